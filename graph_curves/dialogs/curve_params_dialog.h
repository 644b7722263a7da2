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

class QAction;
class QCheckBox;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace kelo {

class TCurveDataGraph;
class TQGraph_Base;

class TQFileRecentMenu2;
class TYDNEdit;

// Parameter files are handled by the import subsystem, which installs these at
// start-up. Save asks for the file and writes (showing its own errors); PickOpen
// asks for a file to open; Load reads all parameters (Column -1) or one column
// (0..4) into Params and raises on errors.
struct TCurveParamFileHooks {
  std::function<bool(QWidget* Owner, const TCurveExtParamVector& Params, std::string& Folder,
                     std::string& FileName)>
      Save;
  std::function<bool(QWidget* Owner, std::string& Folder, std::string& FileName)> PickOpen;
  std::function<void(const std::string& FileName, TCurveExtParamVector& Params, int32_t& CoordSystem,
                     int32_t Column)>
      Load;
};
TCurveParamFileHooks& CurveParamFileHooks();

// What the dialog asks of a contour graph after OK (the contour control implements it).
class IContourParamHost {
 public:
  virtual ~IContourParamHost() = default;
  // The y axis now shows parameter YParam (0..5) of coordinate system System:
  // the unit, legend, periodic mapping and y range follow it.
  virtual void ApplyYParameter(int32_t YParam, int32_t System) = 0;
};

// "The parameter assigned to the y-axis has zero range.\r\nPlease specify."
extern const char* const SParamZeroRange;
// True when the y parameter values of the rows span a range a contour can use:
// their mean magnitude and smallest step are not negligible (dates: at least a millisecond).
bool ContourParamRangeUsable(const TCurveExtParamVector& Records, int32_t YParam);

// The Yes/No question of the full-circle correction (replaceable for tests).
std::function<bool(const std::string& Text)>& CurveParamsConfirm();

class TForm_Param : public TForm_HelpBase {
 public:
  TForm_Param(QWidget* Owner, TQGraph_Base& Graph);
  ~TForm_Param() override;
  // Reads the cells, checks them and writes the records into the curves.
  bool Apply();
  void accept() override;
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Obj, QEvent* E) override;
  // Opens "Parameter range" for value column Index (0..4).
  void EditRange(int32_t Index);
  // Rows (curves) in grid order and their working records.
  const std::vector<TCurveDataGraph*>& Curves() const { return Curves_; }
  const TCurveExtParamVector& Records() const { return Recs_; }
  int32_t YParam() const { return YParam_; }
  // Moves the selected curves one row up (Direction -1) or down (+1); records stay.
  void MoveCurves(int32_t Direction);
  // Switches the dialog to System; Convert transforms the values, else they are relabelled.
  void ChangeSystem(int32_t System, bool Convert);
  int32_t CoordSystem() const { return System_; }
  // Parameter files through CurveParamFileHooks; Open asks for all (1) or only the y parameter (2).
  bool SaveParams();
  bool OpenParams();
  bool OpenParamFile(const std::string& FileName);
  const std::string& FileName() const { return FileName_; }
  // Makes value column Index (0..5) the y parameter and orders the rows by it.
  void AssignYAxis(int32_t Index);
  // Continues the selected block of value cells (see PerpetuateColumn).
  void Perpetuate();
  // Sorts the curves of the selected rows (all rows when at most one is
  // selected) by legend; each row keeps its record.
  void SortCurves(bool Descending);

  QTableWidget* Grid = nullptr;
  QTabWidget* Pages = nullptr;
  QCheckBox* Check_DrvIsRms = nullptr;
  QCheckBox* Check_ShowDate = nullptr;
  QLabel* Label_NumCurves = nullptr;
  QLabel* Label_Legend = nullptr;
  QLabel* Label_Sample = nullptr;
  QLabel* Label_System = nullptr;
  TYDNEdit* NEd_Top[3] = {};
  TYDNEdit* NEd_Front[3] = {};
  QAction* Action_System[3] = {};
  TQFileRecentMenu2* Recent = nullptr;
  std::function<bool(int32_t Index, TRange& Range, bool& Map)> RangeDialog;  // tests replace the dialog
  std::function<int32_t()> AskOpenMode;                                        // tests replace the question

 private:
  void fillCells();
  bool readCells();
  bool readAll();
  void orderRows();
  void setupHeaders();
  void setupSourceEdits();
  void loadSourceEdits();
  void updateRmsBox();
  void updateLegendPanel();
  void fullCircleCheck();
  std::string Folder_, FileName_;
  bool SourceUndetermined_[6] = {};
  TQGraph_Base& Graph_;
  std::vector<TCurveDataGraph*> Curves_;
  TCurveExtParamVector Recs_;
  int32_t System_ = cs_Spherical;
  int32_t YParam_ = 2;
};

void InstallCurveParamsDialog();

}  // namespace kelo
