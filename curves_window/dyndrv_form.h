#pragma once
// TForm_DynDrv ("Drv Params", window kind 2): identifies the parameters of an
// electro-dynamic loudspeaker from a measured impedance curve. Two curves
// graphs (the measured curve and the "Model Impedance" curve in the upper
// one), the parameter grid, Start (estimation, then the fitting thread) and
// Stop, and the Copy menu with the three text layouts. The fitting thread
// lives as long as the window.
#include <QPointer>
#include <array>
#include <cstdint>
#include <string>

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"
#include "curves_window/driver/dyndrv_formats.h"
#include "curves_window/driver/dyndrv_params.h"
#include "curves_window/driver/dyndrv_thread.h"
#include "platform/qt/action_router.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace kelo {

class TCurveDataGraph;
class TQGListbox;
class TQGraph_Curves;
class TYDNumEditLink;

constexpr int32_t DynDrvWindowBlockVersion = 10;
constexpr int32_t ModelCurveTag = 2000;
constexpr int32_t ModelCurvePoints = 500;
inline constexpr const char* SDynDrvListTitle = "Parameter identification for el-dyn loudspeaker motor";
inline constexpr const char* SModelCurveName = "Model Impedance";
// The status line after a fit has converged, before the rms deviation in percent.
inline constexpr const char* SDynDrvFitDone = "Fit done: rms deviation ";
// After SDynDrvFitDone when the fitted resonance is held at the curve's lowest frequency.
inline constexpr const char* SDynDrvResonanceAtLowestFrequency =
    "; resonance at or below the curve's lowest frequency: fs and Q values uncertain";

// Rows of the parameter grid (the column header is the grid's header row).
enum : int32_t {
  ddr_Model = 0,      // "VC model", the model drop-down
  ddr_FirstParam = 1, // Rg .. Qes: parameters 0 .. 10
  ddr_Empty = 12,
  ddr_Bl = 13,        // Bl, Mms, Cms, Rms: parameters 11 .. 14
  ddr_AddedMassHeader = 17,
  ddr_Mass = 18,      // m, with the added-mass check box
  ddr_Fs2 = 19,
  ddr_RowCount = 20
};
// Columns.
enum : int32_t { ddc_Name = 0, ddc_Check = 1, ddc_Value = 2 };
// Number-editor links: 0..14 the parameters, then m and fs2.
enum : int32_t { ddl_Mass = 15, ddl_Fs2 = 16, DynDrvLinkCount = 17 };

int32_t DynDrvRowOfLink(int32_t Link);
int32_t DynDrvLinkOfRow(int32_t Row);  // -1 for rows without a value editor

class TForm_DynDrv : public TForm_Wek_Base, public IDynDrvThreadOwner, public IActionTarget {
 public:
  TForm_DynDrv(QWidget* MainWindow, int32_t CreateMode);
  ~TForm_DynDrv() override;

  // ---- document-window framework
  TQGraph_Base* GetActiveGraph() override;
  TQGraph_Base* GetGraphControl() override;
  TQGraph_Base* GetMainGraph() override;
  bool IsMainGraph(TQGraph_Base* Graph) override;
  bool IsShownGraphControl(QWidget* Control) override;
  bool ShowsGraphId(uint64_t Id) override;
  TQGraph_Base* GraphAtPoint(TPoint ScreenPoint) override;
  void CollectGraphControls(std::vector<TQGraph_Base*>& List) override;
  void ClearStatus() override;
  void SetStatusText(const std::string& Text, bool RefreshNow) override;
  void SaveToStream(TQStreamer& S) override;
  bool LoadFromStream(TQStreamer& S, bool ApplyIds) override;
  void AfterLoad(bool Flag) override;
  void AfterCreate() override;
  void ClearModified() override;
  bool IsThreadRunning() override;
  void TerminateThread() override;
  void AssignFrom(QWidget* Source, const std::string& Notes) override;
  bool UpdateCopyAction(bool Cut, QAction* Action) override;
  bool ExecuteCopyAction(bool Cut) override;
  bool UpdateDeleteAction(QAction* Action) override;
  bool ExecuteDeleteAction() override;
  void ShowProperties(TPoint ScreenPoint) override;
  // The repeat-processing action (F9) starts the estimation and the fit.
  bool UpdateAction(QAction* Action) override;
  bool ExecuteAction(QAction* Action) override;

  // ---- the fitting thread's notices
  void DynDrvImproved() override { ApplyThreadResult(); }
  void DynDrvIdle() override { FittingStopped(); }

  // ---- commands
  void StartFitting();
  void StopFitting();
  void ApplyThreadResult();
  void FittingStopped();
  // The text of the chosen layout and the private data, together on the clipboard.
  void CopyParams();
  void CreateModelCurve();
  bool FindMeasuredCurve();
  void UpdateModelCurve();
  // Graph1's refresh with its range flags, the ranges taken from the curves
  // other than the model when there are any.
  void RefreshGraph1();

  // ---- grid
  void WriteParamsToGrid();
  // Parses the value cell of a parameter into the record; with errors shown
  // unless Silent. Zeltor and Klippel values are read only when the model uses them.
  bool ReadParam(int32_t Index, bool Silent);
  bool ReadAddedMass(int32_t Which, bool Silent);  // 0 m, 1 fs2
  bool ReadAllParams(bool Silent);
  bool CanEditCell(int32_t Row, int32_t Col) const;
  // The Delete key: clears the current value cell when it may be edited.
  bool ClearCurrentValueCell();

  // ---- state (tests and the main window)
  const TDynDrvParams& Params() const { return FParams; }
  const TDynDrvDerivation& Derivation() const { return FDerivation; }
  uint16_t VarySet() const { return FVarySet; }
  const TDynDrvCopySettings& CopySettings() const { return FCopySettings; }
  using TForm_Wek_Base::CopySettings;  // the window's own settings from another window
  TQGraph_Curves* Graph1() const { return FGraph1; }
  TQGraph_Curves* Graph2() const { return FGraph2; }
  TQGListbox* Legends1() const { return FLegends1; }
  TCurveDataGraph* ModelCurve() const { return FModelCurve; }
  TCurveDataGraph* MeasuredCurve() const { return FMeasuredCurve; }
  QTableWidget* Grid() const { return FGrid; }
  TYDNumEditLink* EditLink(int32_t Link) const { return FLinks[static_cast<size_t>(Link)]; }
  TDynDrvThread& Thread() { return *FThread; }
  std::string StatusText() const;
  QToolButton* StartButton() const { return FButtonStart; }
  QToolButton* StopButton() const { return FButtonStop; }
  QToolButton* CopyButton() const { return FButtonCopy; }
  QMenu* CopyMenu() const { return FCopyMenu; }
  // The copy menu's items: copy, the three layouts, the two flags.
  QAction* CopyMenuItem(int32_t Index) const;
  int32_t SplitterPercent() const;
  void SetSplitterPercent(int32_t Percent);

  // Programmatic grid edits as the user makes them (tests, and the handlers).
  void SetCellText(int32_t Row, const std::string& Text);
  void SetChecked(int32_t Row, bool Checked);
  bool IsChecked(int32_t Row) const;
  void SetModelName(const std::string& Name);
  std::string CellText(int32_t Row) const;

 protected:
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void buildControls();
  void buildGrid();
  void buildCopyMenu();
  void fillGrid();
  void colourRows();
  void updateCellFlags();
  void showRunState(bool Running);
  void copyMenuChanged(QAction* Item);
  void storeMenuState();
  void applyMenuState();
  void itemChanged(QTableWidgetItem* Item);
  void valueEdited(int32_t Link, bool Final);
  void modelChanged(const std::string& Name);
  void checkBoxClicked(int32_t Row, bool Checked);
  void deriveAndRewrite(int32_t Except);
  void rewriteCell(int32_t Link);
  void notifyMain();
  void releaseMeasuredCurve();
  // The first shown, valid curve of Graph1 other than the model.
  TCurveDataGraph* shownMeasuredCurve() const;
  void writeBlock(TQStreamer& S);
  void readBlock(TQStreamer& S, bool ApplyIds);
  void afterLoadGrid();
  bool paramEditable(int32_t Index) const;
  bool readLink(int32_t Link, bool Silent, double& Value);

  QSplitter* FSplitterGraphs = nullptr;
  QSplitter* FSplitterMain = nullptr;
  TQGraph_Curves* FGraph1 = nullptr;
  TQGraph_Curves* FGraph2 = nullptr;
  TQGListbox* FLegends1 = nullptr;
  TQGListbox* FLegends2 = nullptr;
  QTableWidget* FGrid = nullptr;
  QToolButton* FButtonStart = nullptr;
  QToolButton* FButtonCopy = nullptr;
  QToolButton* FButtonStop = nullptr;
  QMenu* FCopyMenu = nullptr;
  std::array<QAction*, 6> FCopyItems{};
  QActionGroup* FLayoutGroup = nullptr;
  QLabel* FStatusPane = nullptr;
  std::array<TYDNumEditLink*, DynDrvLinkCount> FLinks{};

  uint8_t FRefreshFlags = 4;
  TCurveDataGraph* FModelCurve = nullptr;
  TCurveDataGraph* FMeasuredCurve = nullptr;
  bool FMeasuredMarked = false;  // the measured curve carries our busy mark
  std::unique_ptr<TDynDrvThread> FThread;
  TDynDrvParams FParams{};
  TDynDrvDerivation FDerivation{};
  uint16_t FVarySet = 0;
  TDynDrvCopySettings FCopySettings{};
  int64_t FStoredModelStamp = 0;
  int32_t FStoredSplitter = -1;
  bool FFilling = false;
  bool FShown = false;
  bool FLoaded = false;
  bool FClosing = false;
};

// The maker of window kind 2 for the window factory.
TForm_Wek_Base* CreateDynDrvWindow(QWidget* MainWindow, int32_t CreateMode);

}  // namespace kelo
