#pragma once
// The controls of an annotation box's look (font size and font, alignments,
// background, frame), shared by the "Annotation" dialog and the style
// manager's annotation style page.
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QWidget;

namespace kelo {

class TAnnotParamClass;
class TChoiceGroup;
class TColourEdit;

// The scalable fonts that write text (symbol-only fonts left out), each shown in its own face.
void FillScalableFontCombo(QComboBox* Combo);

struct TAnnotLookControls {
  QComboBox* Combo_FontMag = nullptr;
  QCheckBox* Check_IndivFont = nullptr;
  QComboBox* Combo_Font = nullptr;
  TChoiceGroup* Radio_VAlign = nullptr;
  TChoiceGroup* Radio_HAlign = nullptr;
  TChoiceGroup* Radio_BkGroundColor = nullptr;
  TColourEdit* ColorEdit_BkGround = nullptr;
  TChoiceGroup* Radio_FrameColor = nullptr;
  TColourEdit* ColorEdit_Frame = nullptr;
  QSpinBox* Spinner_LineWidth = nullptr;
  TChoiceGroup* Radio_FrameStyle = nullptr;

  // The "Format" page: size relative to the graph font, the individual font
  // (scalable fonts that write text) and the alignments. Changed runs after
  // every change the user makes.
  QWidget* BuildAnnotFormatPage(QWidget* Parent, const std::function<void()>& Changed);
  // The "Background" group of the "Box" page.
  QGroupBox* BuildAnnotBackgroundGroup(QWidget* Parent, const std::function<void()>& Changed);
  // The "Frame" group; a change of the shape runs ShapeChanged instead of Changed.
  QGroupBox* BuildAnnotFrameGroup(QWidget* Parent, const std::function<void()>& Changed,
                                  const std::function<void()>& ShapeChanged);

  // Selects the font by name; a font not installed here stays selectable under its name.
  void SelectAnnotFont(const std::string& Name);
  // The entry of the size combo for Percent (AnnotFontScaleIndex); none shows an empty text.
  void SelectFontScale(int32_t Percent);
  // The size combo's integer, or -1 when it shows none.
  int32_t FontScaleInCombo() const;
  // The controls show the look of P; FontName stands for P's when P has none.
  void FillAnnotLook(const TAnnotParamClass& P, const std::string& FontName);
  // Font list only with an individual font; frame controls unless the frame is
  // transparent; the colours only when individual.
  void UpdateAnnotEnabling();
};

}  // namespace kelo
