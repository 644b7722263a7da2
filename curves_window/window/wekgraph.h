#pragma once
// TForm_WekGraph: the curves document window (window kinds 0 Cartesian and 3
// polar). Its pages: the notes page "Doc", the page of unprocessed curves
// ("Original", processing kind 0) and one page for each processing kind that
// was run, each a curves graph panel (a contour panel for the decay spectrum).
// It starts the processing operations from the main window's actions, owns
// the calculation dialogs it opens, keeps their records and stores its pages
// with a project or form file.
//
//   auto* w = new TForm_WekGraph(Main, cm_Ready, false);
//   w->AfterCreate();                 // notes and main page are there
//   w->StartDirect(pk_MinimumPhase);  // as the "Minimum phase" action does
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/docwin/paged_window.h"
#include "proc_core/core/proc_host.h"
#include "proc_core/dialogs/calc_dialog_base.h"
#include "platform/qt/action_router.h"

namespace kelo {

class TBaseProcThread;
class TForm_WekDoc;
class TPanel_Contour;
class TPanel_Graph;
class TPanel_GraphBase;
class TQGListbox;
class TQGraph_Curves;
class TForm_WekGraph;

// Version of the block the window writes after the base block. A block of
// version 1 without a notes block (the single-graph curves window of earlier
// versions of the program) is read as the main page's graph.
constexpr int32_t WekGraphBlockVersion = 2;
// At most this many pages of each of the two page lists are read.
constexpr int32_t MaxStoredPages = 64;

// A processing page: its kind, its panel, and the panel as the thread sees it
// (curves panels only).
class TTabSheet_Proc : public TTabSheet_Paged {
 public:
  TTabSheet_Proc(int32_t Kind, TPanel_GraphBase* Panel, QWidget* Parent);
  ~TTabSheet_Proc() override;
  TPanel_GraphBase* const Panel;
  std::unique_ptr<ICurvesProcPage> Adapter;

  void ClearModified() override;
  void SaveToStream(TQStreamer& S) override;
  // Views of annotations, markers and shared curve settings follow the loaded data.
  void AfterLoad(bool Flag) override;
  bool OwnsGraph(TQGraph_Base* Graph) const override;
  bool ShowsGraphId(uint64_t Id) const override;
};

// What a calculation dialog of a curves window works on: the window's page of
// unprocessed curves.
class TCurvePanelTarget : public TCalcTarget, public ICalcTargetData {
 public:
  explicit TCurvePanelTarget(TForm_WekGraph& Window) : Window_(Window) {}
  TKind TargetKind() const override { return tkCurvePanel; }
  int32_t GraphKind() const override;
  bool HasComplexData() const override;
  TPanel_Graph* Panel() const;
  // The curves calculations use.
  std::vector<class TCurveDataGraph*> Curves() const;
  void PreviewCurves(std::vector<TCurveDataGraph*>& List) const override;
  TQGraph_Base* TargetGraph() const override;

 private:
  TForm_WekGraph& Window_;
};

// ---- the table of calculation dialogs (one entry per processing kind)
//
// An entry makes the dialog, fills it from the window's records, and on OK
// reads it back into the records and makes the thread that runs the
// operation (null: nothing starts, the dialog says why). Modules register
// their kinds once at start-up:
//
//   RegisterCurvesCalcDialog(pk_Splicing, {
//       .Create = [](TForm_WekGraph& W, TCalcTarget* T) { return new TForm_CalcSplicing(&W, T); },
//       .Fill = [](TForm_WekGraph& W, TForm_CalcBase& D) { ... SetParams(W.Settings().SplicingParams); },
//       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) { ... return thread; }});
struct TCurvesCalcDialogKind {
  std::function<TForm_CalcBase*(TForm_WekGraph& Window, TCalcTarget* Target)> Create;
  std::function<void(TForm_WekGraph& Window, TForm_CalcBase& Dialog)> Fill;
  std::function<std::unique_ptr<TBaseProcThread>(TForm_WekGraph& Window, TForm_CalcBase& Dialog)> MakeThread;
  // The curves must have a domain (time or frequency) before the dialog opens.
  bool NeedsDomain = false;
};
void RegisterCurvesCalcDialog(int32_t Kind, TCurvesCalcDialogKind Entry);
const TCurvesCalcDialogKind* FindCurvesCalcDialog(int32_t Kind);

// The create-curve dialog of curves windows (none registered: the command is off).
using TCreateCurveDialogHook = std::function<bool(TForm_WekGraph& Window)>;
void SetCreateCurveDialogHook(TCreateCurveDialogHook Hook);
// Re-running a decay spectrum (kind 14) with the window's stored record; the
// thread it gives runs as the window's thread (none registered: not re-run).
using TDecayRerunHook = std::function<std::unique_ptr<TBaseProcThread>(TForm_WekGraph& Window)>;
void SetDecayRerunHook(TDecayRerunHook Hook);

class TForm_WekGraph : public TForm_WekPagedHost<ICurvesProcHost>, public IActionTarget {
 public:
  // Polar: a polar curves window (kind 3). The menus come from the main
  // window's action module when MainWindow is the main window.
  TForm_WekGraph(QWidget* MainWindow, int32_t CreateMode, bool Polar);
  ~TForm_WekGraph() override;

  bool Polar() const { return FPolar; }

  // ---- pages
  // A new page of the kind, made the active page; its panel (AddProcessingPage of the Part).
  TPanel_GraphBase* AddPage(int32_t Kind);
  // The first page of the kind (0: the page of unprocessed curves); null when none.
  TPanel_GraphBase* FindProcessingPanel(int32_t Kind) const;
  TTabSheet_Proc* FindProcessingSheet(int32_t Kind) const;
  TPanel_Graph* MainPanel() const;
  TQGraph_Curves* Graph() const;  // the main graph
  TQGListbox* Legend() const;     // the main graph's legend list
  // The active page when it is a processing page (the main page included).
  TTabSheet_Proc* ActiveSheet() const;
  TCurvePanelTarget& MainTarget() { return FMainTarget; }

  // ---- processing
  // Starts an operation without dialog (kinds 1, 9, 10, 12, 13, 19); a running thread is stopped instead.
  void StartDirect(int32_t Kind);
  // Opens the calculation dialog of Kind (shown again when it is open).
  TForm_CalcBase* OpenCalcDialog(int32_t Kind);
  // The dialog's OK: stores its settings and starts the operation.
  void StartFromDialog(int32_t Kind, TForm_CalcBase* Dialog);
  // Process again: every processing page's operation once more.
  void ProcessAgain();
  // The domain check of the operations that need time or frequency data: the
  // error box, and false, when a curve has none; false without curves.
  bool CheckDomains();
  // Runs Thread as the window's thread and tells the main window.
  void StartThread(std::unique_ptr<TBaseProcThread> Thread);
  // Test curves 0 .. 10 into the main graph.
  void AddTestCurve(int32_t Number);
  // Deleting curves of the main page deletes their results on the other pages.
  void RemoveOrphans();

  // ---- ICurvesProcHost
  ICurvesProcPage* FindProcessingPage(int32_t Kind) override;
  ICurvesProcPage* AddProcessingPage(int32_t Kind) override;
  void ShowProcessingStatus(int32_t Kind) override;

  // ---- IActionTarget (the processing actions)
  bool UpdateAction(QAction* Action) override;
  bool ExecuteAction(QAction* Action) override;

  // ---- TForm_Wek_Base
  TQGraph_Base* GetActiveGraph() override;
  TQGraph_Base* GetGraphControl() override;
  void ThreadTerminated(TMyThread& Sender) override;
  void SaveToStream(TQStreamer& S) override;
  bool LoadFromStream(TQStreamer& S, bool ApplyIds) override;
  void AfterLoad(bool Flag) override;
  void AfterCreate() override;
  void CollectGraphControls(std::vector<TQGraph_Base*>& List) override;
  TQGraph_Base* GetMainGraph() override;
  bool IsMainGraph(TQGraph_Base* Graph) override;
  bool IsShownGraphControl(QWidget* Control) override;
  void AssignFrom(QWidget* Source, const std::string& Notes) override;
  void ShowProperties(TPoint ScreenPoint) override;
  bool ShowCreateCurveDialog() override;
  bool UpdateGraphAction(QAction* Action) override;
  bool ExecuteGraphAction(QAction* Action) override;

 protected:
  void keyReleaseEvent(QKeyEvent* E) override;
  void showEvent(QShowEvent* E) override;
  // Curves dragged from a legend onto a tab go into that page's graph.
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  class TPageAdapter;
  void createStartPages();
  TTabSheet_Proc* sheetAt(int32_t Index) const;
  void wireMainGraph(TQGraph_Curves& Graph);
  void loadOldSingleGraph(TQStreamer& S, bool ApplyIds);
  void readPage(TQStreamer& S, bool ApplyIds, bool Decay);

  bool FPolar;
  TCurvePanelTarget FMainTarget;
  // A second run queued behind the running thread (process again with a decay spectrum).
  std::function<std::unique_ptr<TBaseProcThread>()> FChainedRun;
  bool FPagesMade = false;
};

// Registers the makers of window kinds 0 and 3 and the standard calculation dialogs.
void RegisterCurvesWindowKinds();

}  // namespace kelo
