#pragma once
// "Contour Layout": grid style, sizing, legend layout, decimals, colour map,
// contour drawing kind, user icon and markers of a contour graph. No OK: every
// change goes to the graph's layout style at once and the graph repaints.
// Shown modally by the graph, or non-modally as the form embedded in a
// "Contour range" dialog (its "&Layout..." button).
#include <QPointer>
#include <cstdint>
#include <vector>

#include "foundation/ui/edits.h"
#include "graph/colour/contour_color.h"
#include "graph/dialogs/graph_layout_form.h"

class QListWidget;

namespace kelo {

class TQGraph_Contour;

class TForm_ContourLayout : public TForm_GraphLayoutBase {
 public:
  enum : int32_t { tab_xAxis = 0, tab_yAxis = 1, tab_Grid = 2, tab_Misc = 3, tab_zAxis = 4 };

  // Page 0 x-Axis, 1 y-Axis, 4 z-Axis, any other the page last used. Embedded:
  // the form belongs to a range dialog (its Owner) and is never modal.
  TForm_ContourLayout(QWidget* Owner, int32_t Page, TQGraph_Contour& Graph, bool Embedded = false);

  TQGraph_Contour& Graph() const { return G_; }
  bool IsEmbedded() const { return Embedded_; }
  // Shows the page of the code (0 x, 1 y, 4 z; others keep the page) without modality.
  void ShowOnPage(int32_t Page);
  // Fills every control from the graph's layout style.
  void Reload() override;
  // The colour map of the selected list item into the layout and the graph.
  void SelectColorMap();
  static int32_t& LastPage();

  QPushButton* Button_Select = nullptr;
  QSpinBox* Spinner_yDecimals = nullptr;
  QSpinBox* Spinner_zDecimals = nullptr;
  QCheckBox* Check_NumbersCentered = nullptr;
  QComboBox* Combo_ContourType = nullptr;
  QCheckBox* Check_LevelNumbers = nullptr;
  QListWidget* List_ColorMaps = nullptr;
  QCheckBox* Check_IconTransparent = nullptr;
  QComboBox* Combo_IconCorner = nullptr;

  // The working copy of the colour map and the maps the list offers.
  const TContourColor& WorkingMap() const { return Working_; }

 protected:
  void resizeEvent(QResizeEvent* E) override;

 private:
  void build();
  void enableRules();
  void fillColorList();
  void generalChanged();
  void decimalsChanged(int32_t Axis);
  void legendsClicked();
  void rangeClicked();
  void stylesClicked();

  TQGraph_Contour& G_;
  bool Embedded_ = false;
  TContourColor Working_;
  TContourColorList Internal_, FileMaps_;
  std::string FileName_;
  std::vector<const TContourColor*> ItemMaps_;  // the map of each list row (null for headers)
};

void InstallContourLayoutDialog();

}  // namespace kelo
