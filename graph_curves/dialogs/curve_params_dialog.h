#pragma once
// "Curve Parameters": the parameter records of all curves of a graph in one
// grid (position in a coordinate system, driving value, free parameter), with
// range filling from the column headers and the full-circle correction. OK
// writes the records back; nothing reaches the curves otherwise.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/ui/forms.h"

class QTableWidget;

namespace kelo {

class TCurveDataGraph;
class TQGraph_Base;

// The Yes/No question of the full-circle correction (replaceable for tests).
std::function<bool(const std::string& Text)>& CurveParamsConfirm();

class TForm_Param : public TForm_HelpBase {
 public:
  TForm_Param(QWidget* Owner, TQGraph_Base& Graph);
  // Reads the cells, checks them and writes the records into the curves.
  bool Apply();
  void accept() override;
  // Opens "Parameter range" for value column Index (0..4).
  void EditRange(int32_t Index);
  // Rows (curves) in grid order and their working records.
  const std::vector<TCurveDataGraph*>& Curves() const { return Curves_; }
  const TCurveExtParamVector& Records() const { return Recs_; }
  int32_t YParam() const { return YParam_; }
  // Makes value column Index (0..4) the y parameter and orders the rows by it.
  void AssignYAxis(int32_t Index);
  // Continues the selected block of value cells (see PerpetuateColumn).
  void Perpetuate();
  // Sorts the curves of the selected rows (all rows when at most one is
  // selected) by legend; each row keeps its record.
  void SortCurves(bool Descending);

  QTableWidget* Grid = nullptr;
  std::function<bool(int32_t Index, TRange& Range, bool& Map)> RangeDialog;  // tests replace the dialog

 private:
  void fillCells();
  bool readCells();
  void orderRows();
  TQGraph_Base& Graph_;
  std::vector<TCurveDataGraph*> Curves_;
  TCurveExtParamVector Recs_;
  int32_t System_ = cs_Spherical;
  int32_t YParam_ = 2;
};

void InstallCurveParamsDialog();

}  // namespace kelo
