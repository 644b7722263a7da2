#pragma once
// "Annotation": edits the text and look of one annotation box, or the common
// look of several. With one box every change of the format and box controls
// is applied at once; with several, "Apply" applies what was changed, and
// values in which the boxes differ are shown as ambiguous and left untouched.
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"
#include "graph/dialogs/annot_look_controls.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

namespace kelo {

class TAnnotParamClass;
class TChoiceGroup;
class TColourEdit;
class TGraphAnnot;
class TQGraph_Marker;
class TQRichViewEdit;
class TSymbolButton;
class TTextColourButton;
class TRVStyle;
struct TRVTextStyle;

// The error number of the dialog opened without an annotation.
constexpr int32_t AnnotDialogNoAnnotationError = 287;

// The entries of the font-size combo, in per cent.
const std::vector<int32_t>& AnnotFontScales();
// The entry shown for a scale: the first entry at least Percent when it
// equals it, else the one before (none, -1, below the first); "100" when no
// entry reaches it.
int32_t AnnotFontScaleIndex(int32_t Percent);

// The index of a text style equal to Style (name aside) in Table, adding it
// as a new style when there is none.
int32_t FindOrAddTextStyle(TRVStyle& Table, const TRVTextStyle& Style);
// Gives every run of the editor's selection (or the text typed next, without
// a selection) a text style made from its own by Change, reusing equal
// styles; one undo step.
void ConvertSelectionTextStyle(TQRichViewEdit& Editor, const std::function<void(TRVTextStyle&)>& Change);

class TForm_Annot : public TForm_HelpBase, public TAnnotLookControls {
 public:
  explicit TForm_Annot(TQGraph_Marker& Graph, QWidget* Parent = nullptr);
  ~TForm_Annot() override;

  // An empty list raises the internal error 287.
  void SetAnnotations(const std::vector<TGraphAnnot*>& List);
  // A fresh box: its whole text is selected, so what is typed replaces it.
  void SelectTextForTyping();

  void FillStyleCombo();
  void FillControls(const TAnnotParamClass& Params);
  void FillControlsMulti();
  void ReadControls(TAnnotParamClass& Params);
  void ApplySingle();
  void ApplyMulti();
  // "&Apply", and every control change while one box is edited.
  void Apply();
  void ApplyStyleSelection();
  void UpdateEnabling();
  void CleanUpAmbiguous();
  void SameSize();
  // The editor takes the formatting of Params (sized for the editor).
  void FormatEditor(const TAnnotParamClass& Params);
  // Inserts Symbol at the caret.
  void InsertSymbol(const QString& Symbol);
  // Curve legends chosen in the graph's legend picker, at the caret.
  void InsertCurveLegends(const QPoint& ScreenPoint);
  bool CanInsertCurveLegends() const;

  // The page shown when the dialog opens next (0 text, 1 format, 2 box).
  static int32_t& RememberedPage();

  bool Busy = false;
  bool FrameStyleChanged = false;
  bool Single = false;
  // The boxes' style names differ (nothing selected in the style combo).
  bool StyleNamesDiffer = false;
  TQGraph_Marker& Graph;
  std::vector<TGraphAnnot*> Annotations;  // not owned

  QDialogButtonBox* DialogButtons;
  QPushButton* Button_Apply;
  QWidget* Panel_Styles;
  QComboBox* Combo_Style;
  QLabel* Label_MultiHint;
  QTabWidget* PageControl;
  QWidget* TabSheet_Text;
  QWidget* TabSheet_Format;
  QWidget* TabSheet_Box;
  TQRichViewEdit* RichViewEdit;
  QToolButton *BtnInsertCurve, *BtnNormal, *BtnBold, *BtnItalic, *BtnUnderline;
  TTextColourButton* ColorSelector;
  TSymbolButton* CharacterSelector;
  QAction *Action_Undo, *Action_Cut, *Action_Copy, *Action_Paste, *Action_Delete, *Action_SelectAll;
  QAction *Action_Bold, *Action_Italic, *Action_Underline, *Action_InsertPicture, *Action_InsertCurve,
      *Action_ResetFont;
  QGroupBox* Group_Sizing;
  QCheckBox* Check_SameWidth;
  QCheckBox* Check_SameHeight;

 protected:
  void done(int Result) override;

 private:
  void buildTextPage();
  void buildFormatPage();
  void buildBoxPage();
  void controlChanged(bool FromFrameStyle = false);
  void updateStyleActions();
  void toggleStyleBit(uint8_t Bit, bool On);
  void showEditorMenu(const QPoint& Pos);
};

}  // namespace kelo
