#pragma once
// The Import Control Dialog: the data sets of a finished import job in a grid
// (file, data set, data format, level type, domain, skip, graph kind, warnings),
// where the user corrects how each set is read and shown before its graphs are
// made. Apply creates the graphs with the dialog open and takes back those of the
// previous Apply first; the import engine also applies without showing the dialog.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/combos.h"
#include "foundation/ui/forms.h"
#include "transfer/graphs/create_graphs.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace kelo {

class TForm_Edit;
class TWekDataSetBase;

// Data formats 1..8 by their long names, coloured by group.
class TWekFormatTypeBox : public TYDCustomComboBox {
 public:
  explicit TWekFormatTypeBox(QWidget* Parent = nullptr);
  // Selects the item of type T, else the first item.
  void SelectType(int32_t T);
  // The selected type; 0 when nothing is selected.
  int32_t SelectedType() const;
  void SetDroppedWidth(int32_t Width);
  int32_t DroppedWidth() const { return FDroppedWidth; }
  // Font colour of an item (0x00BBGGRR).
  static TColor ItemColor(int32_t Type, TOwnerDrawState State);

 private:
  int32_t FDroppedWidth = 0;
};

// Grid columns.
enum : int32_t {
  ccFileName = 0,
  ccDataSet,
  ccFormat,
  ccLevel,
  ccDomain,
  ccSkip,
  ccGraph,
  ccWarnings,
  CtrlColumnCount
};

class TForm_Ctrl : public TForm_HelpBase {
 public:
  explicit TForm_Ctrl(QWidget* Owner = nullptr);
  ~TForm_Ctrl() override;

  // ---- used by the import engine, once per job
  // TargetMode: the job's target code (0 none, 1 left, 2 right value axis of the target graph).
  void Setup(int32_t TargetMode, TCreateGraphFunc OnCreateGraph, TCloseGraphWindowsFunc OnCloseGraphWindows,
             TActivateGraphFunc OnActivateGraph, int64_t TargetStamp);
  // Fills one row per data set (not owned; they must live until Reset).
  void SetDataSets(const std::vector<TWekDataSetBase*>& List);
  // Creates the graphs (reading the grid first when the dialog shows). False on an error, whose
  // text then stands in the status bar.
  bool TryApply();
  // Runs the dialog modally (Apply any number of times, Close keeps the last result).
  int ShowModal();
  void ShowParamDialog();
  // Back to two empty rows; the graphs stay, the run forgets them.
  void Reset();

  // ---- the dialog's own operations
  bool CanEdit(int32_t Col, int32_t Row) const;
  // The grid into the data sets' settings.
  void ReadGrid();
  void UpdateWarnings();
  void FitColumnsToTexts();
  // "To all" on the selected cell.
  void ToAll();
  // "View file..." on the selected row.
  void ViewFile();
  // The Apply button: takes back the previous Apply, then applies.
  void Apply();
  // A choice made in a combo cell: nothing when it equals the cell's text (any case).
  void ComboChange(int32_t Col, int32_t Row, const std::string& Selection, int32_t Object);
  // The data set of a row (0-based, job order); null when none.
  TWekDataSetBase* RowDataSet(int32_t Row) const;
  int32_t RowCount() const;

  // Cell helpers: format (col 2) and level (col 3) cells carry their type as the cell object.
  void SetTypeCell(int32_t Col, int32_t Row, int32_t Type);
  bool GetTypeCell(int32_t Col, int32_t Row, int32_t& Type) const;
  std::string CellText(int32_t Col, int32_t Row) const;

  TWekCreateGraphs& Graphs() { return FGraphs; }
  TForm_Edit* EditForm() const { return FEdit; }

  QTableWidget* Grid = nullptr;
  QPushButton* Button_Apply = nullptr;
  QPushButton* Button_Close = nullptr;
  QPushButton* Button_Help = nullptr;
  QPushButton* Button_View = nullptr;
  QPushButton* Button_ToAll = nullptr;
  QCheckBox* Check_OfThisFile = nullptr;
  QLabel* StatusPane_Index = nullptr;
  QLabel* StatusPane_Msg = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;

 private:
  void FillRow(int32_t Row, TWekDataSetBase* DataSet);
  QTableWidgetItem* Cell(int32_t Col, int32_t Row) const;
  void SelectCell(int32_t Row, int32_t Col);
  void CheckBoxClick(QTableWidgetItem* Item);
  bool SameDataFile(int32_t RowA, int32_t RowB) const;
  void SetStatus(const std::string& Text);

  TWekCreateGraphs FGraphs;
  std::vector<TWekDataSetBase*> FRows;
  TForm_Edit* FEdit = nullptr;
  bool FFilling = false;
};

// Level type text of the grid: long display names in mode 0, else the keywords.
std::string LevelCellText(int32_t Mode, int32_t LevelType);
int32_t LevelFromCellText(int32_t Mode, const std::string& Text);

}  // namespace kelo
