#pragma once
// "Balloon Layout": legend layout, grid style, coordinate axes, decimals of the
// values, view type (contour, mesh, points), colour map, contour drawing, user
// icon and markers of a balloon graph. No OK: every change goes to the graph or
// its layout style at once. Shown modally by the graph, or non-modally beside a
// "Balloon Range" dialog that owns it.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/forms.h"
#include "graph/colour/contour_color.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kelo {

class TQGraph_Ballon;
class TForm_BallonRange;

class TForm_BallonLayout : public TForm_HelpBase {
 public:
  enum : int32_t { tab_Legends = 0, tab_Axis, tab_Values, tab_Colors, tab_Contours, tab_Misc };

  // A Range owner makes the dialog the range dialog's non-modal companion.
  TForm_BallonLayout(QWidget* Owner, TQGraph_Ballon& Graph);
  ~TForm_BallonLayout() override;

  TQGraph_Ballon& Graph() const { return G_; }
  TForm_BallonRange* RangeDialog() const { return Range_; }
  // Fills the controls again from the graph (not the colour list and style label).
  void Reload();
  void ShowNonModal();
  // The colour map of the selected list row into the style and the graph.
  void SelectColorMap();
  const TContourColor& WorkingMap() const { return Working_; }
  static int32_t& LastPage();

  QTabWidget* PageControl = nullptr;
  QLabel* Label_Style = nullptr;
  QLabel* Label_Err = nullptr;
  QPushButton* Button_Range = nullptr;
  QPushButton* Button_Legends = nullptr;
  QPushButton* Button_Styles = nullptr;
  QButtonGroup* Radio_LegendLayout = nullptr;
  QButtonGroup* Radio_HeaderAlign = nullptr;
  QComboBox* Combo_UnitBrackets = nullptr;
  QCheckBox* Check_ShowBodeType = nullptr;
  QComboBox* Combo_GridStyle = nullptr;
  QCheckBox* Check_ShowCoordAxis = nullptr;
  QSpinBox* Spinner_ValuesDecimals = nullptr;
  QCheckBox* Check_Mesh[3] = {};  // "Contour", "Mesh", "Points"
  QPushButton* Button_ExportMesh = nullptr;
  QListWidget* Listbox_Colors = nullptr;
  QPushButton* Button_Select = nullptr;
  QButtonGroup* Radio_ContourType = nullptr;
  QCheckBox* Check_ShowLevelNumbers = nullptr;
  QCheckBox* Check_ShowIcon = nullptr;
  QCheckBox* Check_UserIconTransparent = nullptr;
  QComboBox* ComboBox_UserIconCorner = nullptr;
  QCheckBox* Check_ShowMarkers = nullptr;
  QCheckBox* Check_ShowAnnotations = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;

 private:
  void build();
  void fillControls();
  void fillColorList();
  void enableIcons();
  void layoutClicked();
  void legendFormatClicked();
  void viewFlagsChanged();
  void legendsClicked();
  void rangeClicked();
  void stylesClicked();

  TQGraph_Ballon& G_;
  TForm_BallonRange* Range_ = nullptr;
  bool Updating_ = true;
  TContourColor Working_;
  TContourColorList Internal_, FileMaps_;
  std::string FileName_;
  std::vector<const TContourColor*> ItemMaps_;
};

}  // namespace kelo
