#pragma once
// The "Contours" page of the layout style editor: what contour graphs draw
// (colours, outlines, both, none), the outline colours and pen widths, the
// colour map with its number of colours, and the contour colour-map file
// (".ccc") whose maps the style carries.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/colour/contour_color.h"
#include "style_editors/layout/layout_base.h"

class QButtonGroup;
class QCheckBox;
class QSlider;
class QTabWidget;

namespace kelo {

class TForm_Style_LayoutContourOutlineColors;
class TOwnerDrawListBox;

class TForm_Style_LayoutContour : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutContour(QWidget* Parent = nullptr);
  ~TForm_Style_LayoutContour() override;
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;
  void LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine) override;
  static int& RememberedTab();

  // "&Select": the current map takes the selected row's map.
  void SelectMap();
  // "&Open...": asks for a colour-map file and reads it.
  void OpenMapFile();
  // "Reset" on "CCM files": the installed "CCC.ccc" of the program's folder.
  void ResetMapFile();
  // Reads FileName's maps as the page's file maps; an error box and no change when it fails.
  bool LoadMapFile(const std::string& FileName);
  // The open dialog (tests replace it): Folder in and out, the chosen file out.
  static std::function<bool(QWidget* Owner, std::string& Folder, std::string& FileName)>& MapFileDialog();

  const TContourColor* CurrentMap() const { return FCurrent.get(); }
  const TContourColorList& FileMaps() const { return FFileMaps; }
  const TContourColorList& BuiltInMaps() const { return FBuiltIn; }
  const std::string& MapFileName() const { return FFileName; }

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_Style = nullptr;
  QWidget* TabSheet_Colors = nullptr;
  QButtonGroup* Radio_ContourType = nullptr;
  QCheckBox* Check_ShowLevelNumbers = nullptr;
  TOwnerDrawListBox* Listbox_Colors = nullptr;
  QSlider* Track_NumColors = nullptr;
  QLabel* Label_NumColors = nullptr;
  QPushButton* Button_Select = nullptr;
  QLabel* Label_CCM_Filename = nullptr;
  QPushButton* Button_OpenCCM = nullptr;
  QPushButton* Button_ResetCCM = nullptr;
  TForm_Style_LayoutContourOutlineColors* Outlines = nullptr;

 protected:
  void ResetPage() override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  void refreshMapList();
  void applySlider();
  const TContourColor* rowMap(int Row) const;
  std::unique_ptr<TContourColor> FCurrent;
  TContourColorList FBuiltIn;
  TContourColorList FFileMaps;
  std::string FFileName;
  bool FFileLoaded = false;
  std::vector<const TContourColor*> FRowMaps;  // the map of each list row, or null
};

}  // namespace kelo
