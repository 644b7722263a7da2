#pragma once
// "Edit Legends" of the curve graph: the graph caption, the legend text and unit
// type of each axis, and per curve its colour number, identifier, legend and
// place in the legend list. Nothing is applied on Cancel.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kelo {

class TCurveDataGraph;
class TQGraph_Curves;

// The renumbering question; tests replace it.
std::function<bool(const std::string& Text)>& CurveLegendsConfirm();

void InstallCurveLegendsDialog();

class TForm_CurveLegends : public TForm_HelpBase {
 public:
  enum : int32_t { tab_Graph = 0, tab_xAxis, tab_zLAxis, tab_zRAxis, tab_Curves };
  enum : int32_t { col_Colour = 0, col_Prefix, col_Name, col_Legend };

  TForm_CurveLegends(QWidget* Owner, int32_t Origin, TQGraph_Curves& Graph);
  ~TForm_CurveLegends() override;

  void Setup();
  void Apply();
  // The selected rows one up (-1) or down (+1), taking their curves along.
  void MoveRows(int32_t Direction);
  // Identifiers from row 1's text part and number onwards (asks first).
  void Renumber();
  // The curve of grid row R (1..n).
  TCurveDataGraph* RowCurve(int32_t R) const;
  static int32_t& LastPage();

  QTabWidget* PageControl = nullptr;
  QLineEdit* NEd_GraphCaption = nullptr;
  QLineEdit* Edit_xLegend = nullptr;
  QLineEdit* Edit_zLLegend = nullptr;
  QLineEdit* Edit_zRLegend = nullptr;
  QComboBox* Combo_xUnits = nullptr;
  QComboBox* Combo_zLUnits = nullptr;
  QComboBox* Combo_zRUnits = nullptr;
  QPushButton* Button_xFillLegend = nullptr;
  QPushButton* Button_zLFillLegend = nullptr;
  QPushButton* Button_zRFillLegend = nullptr;
  QLabel* Label_zLdBLevelHint = nullptr;
  QLabel* Label_zRdBLevelHint = nullptr;
  QTableWidget* Grid_Curves = nullptr;
  QPushButton* Button_MoveUp = nullptr;
  QPushButton* Button_MoveDown = nullptr;
  QCheckBox* CheckBox_ShowSymbols = nullptr;
  QPushButton* Button_Rename = nullptr;
  QPushButton* Button_OK = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void build();
  void fillRow(int32_t R, TCurveDataGraph* Curve);
  void pageChanged(int Index);

  TQGraph_Curves& G_;
  int32_t Origin_ = 0;
  bool ShowIdentifiers_ = false;
  bool HasCaptionPage_ = false;
  bool HasCurvesPage_ = false;
  std::vector<TCurveDataGraph*> Curves_;  // by row - 1
};

}  // namespace kelo
