#pragma once
// "Graph Layout" of the curve graph: edits the graph's layout style live. Every
// change is written into the style at once and the graph redrawn; Cancel undoes
// nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "graph/dialogs/graph_layout_form.h"

namespace kelo {

class TQGraph_Curves;
class TYDNEdit;

// The one-time note about the right ordinate; tests replace it.
std::function<void(const std::string& Text)>& CurvesLayoutInfoMessage();

void InstallCurvesLayoutDialog();

class TForm_CurvesLayout : public TForm_GraphLayoutBase {
 public:
  enum : int32_t { tab_Grid = 0, tab_Legends, tab_xAxis, tab_zLAxis, tab_zRAxis, tab_Curves, tab_Misc };

  // Owner is the graph, or the "Graph range" dialog that then owns this one.
  TForm_CurvesLayout(QWidget* Owner, int32_t PageCode, TQGraph_Curves& Graph, bool OwnedByRangeDialog = false);

  TQGraph_Curves& Graph() const { return G_; }
  bool IsOwnedByRangeDialog() const { return OwnedByRange_; }
  // Shows the page of the axis code (0 x, 2 zL, 3 zR) without modality.
  void ShowOnPage(int32_t AxisCode);
  // Fills every control from the graph's layout.
  void Reload() override;
  // The page index last shown, kept for the program run.
  static int32_t& LastPage();

  // Grid
  QCheckBox* Check_LogDynOrdinates = nullptr;
  // axes
  QCheckBox* Check_HorizLegendCentered = nullptr;
  QButtonGroup* Radio_GraphType = nullptr;
  QWidget* Group_GraphType = nullptr;
  QSpinBox* Spinner_zLDecimals = nullptr;
  QSpinBox* Spinner_zRDecimals = nullptr;
  QButtonGroup* Radio_RightOrdi = nullptr;
  // Curves
  QButtonGroup* Radio_Symbols = nullptr;
  QComboBox* Combo_SymbolDensity = nullptr;
  QCheckBox* Check_DrawDimmed = nullptr;
  QComboBox* Combo_Outline = nullptr;
  QComboBox* Combo_BarSpikeType = nullptr;
  QCheckBox* Check_BarFromBottom = nullptr;
  // Misc
  QCheckBox* Check_UserIconTransparent = nullptr;
  QComboBox* ComboBox_UserIconCorner = nullptr;

 private:
  void build();
  void fillGridStyles();
  void fillBarSpikeTypes();
  void enableRules();
  void generalChanged();
  void legendFormatChanged(int32_t Axis);
  void graphTypeChanged();
  void outlineChanged();
  void rightOrdinateChanged();
  void legendsClicked();
  void rangeClicked();
  void stylesClicked();

  TQGraph_Curves& G_;
  bool OwnedByRange_ = false;
  bool RightNoteShown_ = false;
};

}  // namespace kelo
