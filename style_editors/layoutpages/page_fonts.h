#pragma once
// The "Font" and "User icons" pages of the layout style editor. Font: the
// main font of a graph (name and size), the size differences of header, axis
// legends, marker and curve legend list, their bold, italic and colour, and
// whether sizes follow the graph's size. User icons: up to two pictures a
// graph shows in a chosen corner.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "style_editors/layout/layout_base.h"

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace kelo {

class TEditorColorEdit;

class TForm_Style_LayoutFont : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutFont(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;
  static int& RememberedTab();

  // The controls of one text kind (numbers, header, axis legends, marker, curve legends).
  struct TPartControls {
    TYDNEdit* NEd_SizeDiff = nullptr;  // none for the numbers
    QCheckBox* Check_Bold = nullptr;
    QCheckBox* Check_Italic = nullptr;
    QCheckBox* Check_ColorAuto = nullptr;
    TEditorColorEdit* ColorEdit = nullptr;
  };
  std::array<TPartControls, 5> Parts;

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_Main = nullptr;
  QWidget* TabSheet_Legends = nullptr;
  QComboBox* Combo_FontName = nullptr;
  TYDNEdit* NEd_FontSize = nullptr;
  QCheckBox* Check_SizeGraphDyn = nullptr;
  QCheckBox* Check_SizeLegendDyn = nullptr;

 protected:
  void ResetPage() override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  // The first text kind (1..4) whose size would be 1 point or less, or 0.
  int32_t firstTooSmallPart();
  void changed();
};

class TForm_Style_LayoutUserIcon : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutUserIcon(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;

  // "Open..." for icon 1 or 2: asks for a picture file and loads it.
  void OpenIcon(int Which);
  // Loads a picture file as icon 1 or 2; an error box when it cannot be read.
  bool LoadIconFile(int Which, const std::string& FileName);
  void ClearIcon(int Which);
  // The picture dialog (tests replace it): folder and filter index in and out, the file out.
  static std::function<bool(QWidget* Owner, std::string& Folder, int32_t& FilterIndex, std::string& FileName)>&
  PictureDialog();

  // What the page shows of an icon.
  struct TIconState {
    int32_t Kind = 0;
    std::string Name;
    std::vector<uint8_t> Data;  // the picture as loaded (written back when changed)
    bool HasPicture = false;     // the image shows a picture
    QImage Picture;              // raster pictures
  };
  const TIconState& Icon(int Which) const { return FIcons.at(size_t(Which - 1)); }
  int32_t ChangedMask() const { return FChanged; }

  QCheckBox* Check_ShowIcon = nullptr;
  QCheckBox* Check_UserIconTransparent = nullptr;
  QComboBox* ComboBox_UserIconCorner = nullptr;
  std::array<QLabel*, 2> Image_UserIcon{};
  std::array<QPushButton*, 2> Button_LoadUserIcon{};
  std::array<QPushButton*, 2> Button_ClearUserIcon{};

 protected:
  void ResetPage() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  void showIcon(int Which);
  void markChanged(int Which);
  std::array<TIconState, 2> FIcons;
  int32_t FChanged = 0;
};

}  // namespace kelo
