/*
 * Runs a document window whose tabs hold a notes page, a page of unprocessed curves and one page
 * for each result. An action is looked up in a fixed table and either starts a thread at once or
 * opens a dialog whose OK builds the thread; the thread then reaches the result pages through
 * adapters that the window hands out. Dialog makers and hooks sit in tables shared by all windows
 * and have to be registered before the matching actions can work. Tab 0 is the notes page and tab
 * 1 the unprocessed curves, and much of the index arithmetic relies on that order.
 */
#include "curves_window/window/wekgraph.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <map>

#include "app/docwin/wekdoc.h"
#include "app/editor/graph_panel.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "app/names/result_curves_graph.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/normalise.h"
#include "curvedata/processing/formula_calc.h"
#include "proc_core/core/create_thread_base.h"
#include "proc_core/core/repeat_run.h"
#include "proc_core/core/graph_proc_thread.h"
#include "curves_window/window/create_curve.h"
#include "proc_core/dialogs/formula_dialogs.h"
#include "curves_window/window/standard_dialogs.h"
#include "foundation/core/errors.h"
#include "foundation/formula/parser.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/procs.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/main_window_sink.h"

namespace kelo {

namespace {

// The table is a function-local static, so it is built on first use and registration works at any
// point of program start, whatever the order in which modules are initialised.
std::map<int32_t, TCurvesCalcDialogKind>& dialogTable() {
  static std::map<int32_t, TCurvesCalcDialogKind> table;
  return table;
}

TCreateCurveDialogHook& createCurveHook() {
  static TCreateCurveDialogHook hook;
  return hook;
}

TDecayRerunHook& decayRerunHook() {
  static TDecayRerunHook hook;
  return hook;
}

// What the processing actions of a curves window start.
enum TActionUse { au_Direct, au_Dialog, au_Repeat, au_Close, au_CreateCurve };
struct TProcAction {
  const char* Name;
  TActionUse Use;
  // Read for au_Direct and au_Dialog only; the other uses carry 0 here, which does not mean
  // processing kind 0.
  int32_t Kind;
};
// UpdateAction and ExecuteAction both search this table, so an action that is not listed is left
// to other targets. An au_Dialog entry also needs a registered dialog of its kind, or it stays
// disabled.
constexpr TProcAction ProcActions[] = {
    {"Action_Proc_Repeat", au_Repeat, 0},
    {"Action_Proc_Close", au_Close, 0},
    {"Action_Graph_CreateCurve", au_CreateCurve, 0},
    {"Action_Proc_ProcWinPart", au_Direct, pk_WindowedPart},
    {"Action_Proc_Fourier", au_Dialog, pk_FourierGeneral},
    {"Action_Proc_FourierResponse", au_Direct, pk_FourierResponse},
    {"Action_Proc_Resampling", au_Dialog, pk_Resampling},
    {"Action_Proc_Smoothing", au_Dialog, pk_Smoothing},
    {"Action_Proc_LogSamSmo", au_Dialog, pk_SmoothingResponse},
    {"Action_Proc_Etc", au_Direct, pk_EnergyTimeCurve},
    {"Action_Proc_MinPhase", au_Direct, pk_MinimumPhase},
    {"Action_Proc_GDelay", au_Direct, pk_GroupDelay},
    {"Action_Proc_ContPhase", au_Direct, pk_ContinuousPhase},
    {"Action_Proc_DecaySpectrum", au_Dialog, pk_DecaySpectrum},
    {"Action_Proc_CalcNTo1", au_Dialog, pk_CalcCurvesNTo1},
    {"Action_Proc_CalcNToN", au_Dialog, pk_CalcCurvesNToN},
    {"Action_Proc_CalcXAxis", au_Dialog, pk_CalcXAxis},
    {"Action_Proc_CombineCurves", au_Dialog, pk_CombiningCurves},
    {"Action_Proc_SpliceCurves", au_Dialog, pk_Splicing},
    {"Action_Proc_MakeComplex", au_Dialog, pk_MakeComplex},
    {"Action_Proc_MakeScalar", au_Dialog, pk_MakeScalar},
    {"Action_Proc_Norm", au_Dialog, pk_Normalization},
    {"Action_Proc_Trend", au_Dialog, pk_TrendAnalysis},
};

}  // namespace

void RegisterCurvesCalcDialog(int32_t Kind, TCurvesCalcDialogKind Entry) {
  // A kind outside 0 .. MaxProcessingKind is dropped silently and leaves the table as it was.
  if (Kind < 0 || Kind > MaxProcessingKind) return;
  // An entry without Create withdraws the kind: the lookup then gives null and the action of that
  // kind goes grey. A second registration of a kind replaces the first.
  if (!Entry.Create)
    dialogTable().erase(Kind);
  else
    dialogTable()[Kind] = std::move(Entry);
}

// The pointer leads into the map's node. Registering other kinds leaves it valid, but withdrawing
// this kind ends it, so callers look it up again rather than keep it.
const TCurvesCalcDialogKind* FindCurvesCalcDialog(int32_t Kind) {
  auto it = dialogTable().find(Kind);
  return it == dialogTable().end() ? nullptr : &it->second;
}

void SetCreateCurveDialogHook(TCreateCurveDialogHook Hook) { createCurveHook() = std::move(Hook); }
void SetDecayRerunHook(TDecayRerunHook Hook) { decayRerunHook() = std::move(Hook); }

// ---------------------------------------------------------------- sheets and the target

TTabSheet_Proc::TTabSheet_Proc(int32_t AKind, TPanel_GraphBase* APanel, QWidget* Parent)
    : TTabSheet_Paged(AKind, QString("tbsg_%1").arg(AKind), APanel, Parent), Panel(APanel) {}

TTabSheet_Proc::~TTabSheet_Proc() = default;

void TTabSheet_Proc::ClearModified() { Panel->ClearModified(); }
void TTabSheet_Proc::SaveToStream(TQStreamer& S) { Panel->SaveToStream(S); }

// The legend list exists for curves panels only, so a contour panel gets just the view update.
void TTabSheet_Proc::AfterLoad(bool) {
  Panel->UpdateView(0);
  if (auto* p = dynamic_cast<TPanel_Graph*>(Panel)) p->GetCurvesGraph()->UpdateLegendListbox();
}

bool TTabSheet_Proc::OwnsGraph(TQGraph_Base* G) const { return Panel->GetGraph() == G; }
bool TTabSheet_Proc::ShowsGraphId(uint64_t Id) const { return Panel->GetGraph()->Stamp == Id; }

int32_t TCurvePanelTarget::GraphKind() const {
  TPanel_Graph* p = Panel();
  return p ? p->GetGraphKind() : 0;
}

// The panel is looked up on each call and not kept, because loading a document clears the pages
// and makes new ones. Null while there is no main page; the methods below then answer with 0, null
// or an empty list.
TPanel_Graph* TCurvePanelTarget::Panel() const { return Window_.MainPanel(); }

std::vector<TCurveDataGraph*> TCurvePanelTarget::Curves() const {
  std::vector<TCurveDataGraph*> list;
  if (TPanel_Graph* p = Panel()) p->CollectCurves(list);
  return list;
}

void TCurvePanelTarget::PreviewCurves(std::vector<TCurveDataGraph*>& List) const {
  if (TPanel_Graph* p = Panel()) p->CollectCurves(List);
}

TQGraph_Base* TCurvePanelTarget::TargetGraph() const {
  TPanel_Graph* p = Panel();
  return p ? p->GetGraph() : nullptr;
}

// One complex curve is enough for true; without curves the answer is false.
bool TCurvePanelTarget::HasComplexData() const {
  for (const TCurveDataGraph* c : Curves())
    if (c->IsComplex()) return true;
  return false;
}

// ---------------------------------------------------------------- a page for the thread

class TForm_WekGraph::TPageAdapter : public ICurvesProcPage {
 public:
  // Both members refer to the panel and its graph without owning them, so an adapter must not be
  // used after its page is gone. The sheet holds the adapter for that reason.
  explicit TPageAdapter(TPanel_Graph& Panel) : Panel_(Panel), Result_(*Panel.GetCurvesGraph()) {}
  TQGraph_Curves& g() const { return *Panel_.GetCurvesGraph(); }

  int64_t GraphId() const override { return static_cast<int64_t>(g().Stamp); }
  // Side 0 is the left curve list; any other value means the right one, here and in NewCurve.
  TCurveDataListGraph& CurveList(int32_t Side) override { return Side == 0 ? g().GetCurvesZL() : g().GetCurvesZR(); }
  void CollectCurves(std::vector<TCurveDataGraph*>& List) override { Panel_.CollectCurves(List); }
  TCurveDataGraph* NewCurve(int32_t Side, bool IsComplex, const std::string& Name) override {
    return Side == 0 ? g().NewCurveZL(0, IsComplex, Name, false) : g().NewCurveZR(0, IsComplex, Name, false);
  }
  TCurveDataGraph* FindCurveByStamp(int32_t Occurrence, int32_t TagIndex, int64_t Stamp, int32_t Value) override {
    return g().FindCurveByStamp(Occurrence, TagIndex, Stamp, Value);
  }
  TCurveDataGraph* FindCurve(int64_t Stamp) override { return g().FindCurve(Stamp); }
  void DeleteCurve(TCurveDataGraph* Curve) override { g().DeleteCurve(Curve, true); }
  void DeleteMarkedCurves() override { g().DeleteMarkedCurves(); }
  uint8_t& RangeFlags() override { return Panel_.RangeFlags; }
  IResultCurvesGraph& ResultGraph() override { return Result_; }
  void AssignGraphFrom(ICurvesProcPage& Source) override {
    // The cast is unchecked: Source has to be an adapter of this class. The pages given out by
    // FindProcessingPage and AddProcessingPage are.
    g().AssignGraph(static_cast<TPageAdapter&>(Source).g());
  }
  void SetProcessWindowOff() override { g().SetProcessWindowActive(false); }
  void SetXRange(const TRange& Range) override { g().SetXRange(Range); }
  void Refresh(int32_t Flags) override {
    g().UpdateLegendListbox();
    g().Refresh(Flags);
  }
  bool HasValidCurves() const override { return g().HasDataFor(1); }
  void InvalidateLegend() override { g().InvalidateLegend(); }

 private:
  TPanel_Graph& Panel_;
  TResultCurvesGraph Result_;
};

// ---------------------------------------------------------------- construction

TForm_WekGraph::TForm_WekGraph(QWidget* MainWindow, int32_t CreateMode, bool Polar)
    : TForm_WekPagedHost(MainWindow, CreateMode, Polar ? wk_Polar : wk_Cartesian, TPageTabs::AboveTakingDrops),
      FPolar(Polar),
      FMainTarget(*this) {
  // A window made for loading starts without a main page, since readPage or loadOldSingleGraph
  // supplies it. LoadFromStream and AfterLoad fill the gap when the stream brought none.
  if (CreateMode != cm_Loading) createStartPages();
  resize(760, 460);
}

TForm_WekGraph::~TForm_WekGraph() {
  // The thread's last steps still reach the pages: it goes while they are whole.
  FChainedRun = nullptr;
  // The follow-up run is emptied before this call, so a thread that ends during it finds nothing
  // to start in a dying window.
  ReleasePages();
}

// May be called from several places; FPagesMade lets the first call make the main page and turns
// later ones into no-ops. LoadFromStream resets the flag together with the pages, and readPage
// sets it when the main page comes from the stream.
void TForm_WekGraph::createStartPages() {
  if (FPagesMade) return;
  FPagesMade = true;
  AddPage(pk_Original);
}

TPanel_GraphBase* TForm_WekGraph::AddPage(int32_t Kind) {
  TPanel_GraphBase* panel = nullptr;
  // A decay spectrum gets a contour panel and therefore no adapter below, so the thread's host
  // functions give null for this kind.
  if (Kind == pk_DecaySpectrum) {
    panel = new TPanel_Contour();
    panel->SetPopupMenus(Menus().Contour, Menus().Curves, false);
  } else {
    auto* p = new TPanel_Graph();
    p->SetPopupMenus(Menus().Graph, Menus().Curves, false);
    if (Menus().Curves) p->GetLegendList()->SetPopupMenu(Menus().Curves);
    panel = p;
  }
  panel->setFrameShape(QFrame::NoFrame);
  auto* sheet = new TTabSheet_Proc(Kind, panel, PageControl());
  panel->setFont(font());
  TQGraph_Base* g = panel->GetGraph();
  // A new graph of kind 0 is switched to kind 1 in a polar window; a graph that already has
  // another kind is left alone.
  if (FPolar && g->GetGraphKind() == 0) g->SetGraphKind(1);
  // Every curves page names its curves by identifier, also a result page read from a project (the setting is
  // not stored with the graph).
  if (auto* curves = dynamic_cast<TQGraph_Curves*>(g)) curves->ShowIdentifiers = true;
  const std::string kindName = ProcessingKindName(Kind);
  // A result page takes its data name from the window title at the moment it is made, as title,
  // comma, kind name. The page of unprocessed curves gets no such name and has its events
  // connected instead.
  if (Kind != pk_Original) {
    panel->SetDataName(Title() + ", " + kindName);
    panel->AddHistory(kindName);
  } else if (auto* curves = dynamic_cast<TQGraph_Curves*>(g)) {
    wireMainGraph(*curves);
  }
  g->OnGetCaption = [this](TQGraph_Base* G, std::string& Text) { HandleGetTitle(G, Text); };
  g->OnSetCaption = [this](TQGraph_Base* G, const std::string& Text) { HandleSetTitle(G, Text); };
  if (auto* p = dynamic_cast<TPanel_Graph*>(panel)) sheet->Adapter = std::make_unique<TPageAdapter>(*p);
  const int index = PageControl()->addTab(sheet, QString::fromStdString(kindName));
  // Two pages are kept: notes at index 0 and unprocessed curves at index 1. The close action
  // agrees with this and is enabled from index 2 on.
  KeepFirstPages(PageControl(), 2);
  PageControl()->setCurrentIndex(index);
  panel->show();
  return panel;
}

// Called again after loading and after copying, because the incoming graph can bring other
// settings. The handlers are assigned and not added, so repeated calls do not multiply the
// notifications. Deleting and cutting both lead to RemoveOrphans, which informs the dialogs
// itself.
void TForm_WekGraph::wireMainGraph(TQGraph_Curves& G) {
  G.OnCurvesDeleted = [this](TQGraph_Curves*) { RemoveOrphans(); };
  G.OnCurvesCut = [this](TQGraph_Curves*) { RemoveOrphans(); };
  G.OnLegendsChanged = [this](TQGraph_Curves*) { NotifyCalcDialogs(); };
  G.OnRefresh = [this](TQGraph_Base*) { NotifyCalcDialogs(); };
  G.ShowIdentifiers = true;
  // A polar graph admits no process window.
  G.SetProcessWindowActive(!FPolar);
  G.GetCurvesZL().SetTitle("Graph");
}

TTabSheet_Proc* TForm_WekGraph::sheetAt(int32_t Index) const {
  return dynamic_cast<TTabSheet_Proc*>(PageSheet(Index));
}

// The search begins at 1 to pass over the notes page and returns the first match in tab order.
TTabSheet_Proc* TForm_WekGraph::FindProcessingSheet(int32_t Kind) const {
  for (int i = 1; i < PageCount(); ++i)
    if (TTabSheet_Proc* s = sheetAt(i); s && s->Kind == Kind) return s;
  return nullptr;
}

TPanel_GraphBase* TForm_WekGraph::FindProcessingPanel(int32_t Kind) const {
  TTabSheet_Proc* s = FindProcessingSheet(Kind);
  return s ? s->Panel : nullptr;
}

TPanel_Graph* TForm_WekGraph::MainPanel() const { return dynamic_cast<TPanel_Graph*>(FindProcessingPanel(0)); }

TQGraph_Curves* TForm_WekGraph::Graph() const {
  TPanel_Graph* p = MainPanel();
  return p ? p->GetCurvesGraph() : nullptr;
}

TQGListbox* TForm_WekGraph::Legend() const {
  TPanel_Graph* p = MainPanel();
  return p ? p->GetLegendList() : nullptr;
}

// Null while the notes page is in front, because sheetAt accepts processing sheets only.
TTabSheet_Proc* TForm_WekGraph::ActiveSheet() const { return sheetAt(PageControl()->currentIndex()); }

void TForm_WekGraph::ShowProcessingStatus(int32_t Kind) { ShowKindStatus(Kind, false); }

// ---------------------------------------------------------------- the thread's host

ICurvesProcPage* TForm_WekGraph::FindProcessingPage(int32_t Kind) {
  TTabSheet_Proc* s = FindProcessingSheet(Kind);
  return s ? s->Adapter.get() : nullptr;
}

ICurvesProcPage* TForm_WekGraph::AddProcessingPage(int32_t Kind) {
  // AddPage returns the panel, and the sheet is found as its direct parent. Putting another widget
  // between the two would make this cast fail and the thread would get null.
  auto* s = dynamic_cast<TTabSheet_Proc*>(AddPage(Kind)->parentWidget());
  return s ? s->Adapter.get() : nullptr;
}

void TForm_WekGraph::StartThread(std::unique_ptr<TBaseProcThread> Thread) { StartWindowThread(std::move(Thread)); }

void TForm_WekGraph::ThreadTerminated(TMyThread& Sender) {
  TForm_Wek_Base::ThreadTerminated(Sender);
  // A closing window drops the follow-up instead of starting new work on pages that are about to
  // go.
  if (!FChainedRun || ClosePending()) {
    FChainedRun = nullptr;
    return;
  }
  // The second run of "process again" follows the first, never beside it.
  auto next = std::move(FChainedRun);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
  // the end of the second run might find it filled and start again.
  FChainedRun = nullptr;
  // The zero timer lets the handler of the ended thread return before the next one starts. Having
  // this as context object cancels the call if the window is destroyed first.
  QTimer::singleShot(0, this, [this, next] {
    // Another operation or a close may have come in before the timer fired; the queued run is then
    // given up, not postponed.
    if (IsThreadRunning() || ClosePending()) return;
    StartThread(next());
  });
}

// An empty curve list gives false without a message. The first curve with dom_Other shows one
// error box and ends the check, so several such curves do not produce several boxes.
bool TForm_WekGraph::CheckDomains() {
  const std::vector<TCurveDataGraph*> curves = FMainTarget.Curves();
  if (curves.empty()) return false;
  for (const TCurveDataGraph* c : curves)
    if (c->GetDomainType() == dom_Other) {
      ShowErrorMessage(SDomainNotSpecified);
      return false;
    }
  return true;
}

void TForm_WekGraph::StartDirect(int32_t Kind) {
  // A call during a run only stops that run; the requested operation is not started afterwards and
  // has to be asked for again.
  if (IsThreadRunning()) {
    TerminateThread();
    return;
  }
  if (ProcessingKindNeedsDomain(Kind) && !CheckDomains()) return;
  if (!ConfirmProcessingHere(Kind)) return;
  auto t = std::make_unique<TGraphProcThread>(this);
  t->AddOperation(Kind);
  StartThread(std::move(t));
}

TForm_CalcBase* TForm_WekGraph::OpenCalcDialog(int32_t Kind) {
  const TCurvesCalcDialogKind* entry = FindCurvesCalcDialog(Kind);
  if (!entry || IsThreadRunning()) return nullptr;
  // The checks come before the search for an open dialog, so an open dialog is not raised either
  // when they fail. pk_SmoothingResponse needs domains whatever its entry says.
  if (!ConfirmProcessingHere(Kind)) return nullptr;
  if ((entry->NeedsDomain || Kind == pk_SmoothingResponse) && !CheckDomains()) return nullptr;
  if (TForm_CalcBase* open = RaiseCalcDialog(Kind)) return open;
  TForm_CalcBase* d = entry->Create(*this, &FMainTarget);
  if (!d) return nullptr;
  // The dialog is adopted before it is filled and shown, because StartFromDialog accepts only the
  // dialog that CalcDialog knows for the kind. The handler keeps Kind and not the entry pointer,
  // so the entry is looked up afresh on OK.
  AdoptCalcDialog(Kind, d, [this, Kind](TForm_CalcBase* D) { StartFromDialog(Kind, D); });
  if (entry->Fill) entry->Fill(*this, *d);
  ShowCalcDialog(d);
  return d;
}

void TForm_WekGraph::StartFromDialog(int32_t Kind, TForm_CalcBase* Dialog) {
  const TCurvesCalcDialogKind* entry = FindCurvesCalcDialog(Kind);
  if (!entry || !Dialog || CalcDialog(Kind) != Dialog || IsThreadRunning()) {
    // OK reads "Stop" while an operation runs.
    TerminateThread();
    return;
  }
  std::unique_ptr<TBaseProcThread> t = entry->MakeThread ? entry->MakeThread(*this, *Dialog) : nullptr;
  if (!t) return;
  // Reached only with a thread in hand: when MakeThread gives null the dialog keeps its OK button
  // and can be corrected.
  Dialog->ShowStopButton();
  StartThread(std::move(t));
}

void TForm_WekGraph::ProcessAgain() {
  if (IsThreadRunning()) return;
  // The decay spectra run apart from the curve operations.
  TRepeatRun run(ResultPageKinds(2, MaxProcessingKind));
  const bool decay = (run.Kinds & (1u << pk_DecaySpectrum)) != 0;
  run.Kinds &= ~(1u << pk_DecaySpectrum);
  std::unique_ptr<TBaseProcThread> curvesRun;
  const std::vector<TCurveDataGraph*> curves = FMainTarget.Curves();
  if (run.Kinds != 0 && !curves.empty()) {
    const TWekWindowSettings& w = Settings();
    std::unique_ptr<TNumParser> px, pn1, pnn;
    run.Parse(pk_CalcXAxis, "x", w.FormulaXAxis, px);
    // The variable names of this formula depend on the curves present now, so it is parsed anew
    // for each run and not kept from the dialog.
    run.Parse(pk_CalcCurvesNTo1, CurveFormulaVariables(curves), w.FormulaNTo1.Formula, pn1);
    run.Parse(pk_CalcCurvesNToN, "x, z", w.FormulaNToN.Formula, pnn);
    // Tested a second time because the Parse calls work on run and may leave no kind to calculate.
    if (run.Kinds != 0) {
      auto t = std::make_unique<TGraphProcThread>(this);
      t->SetAllParams(run.Kinds, w.ProcParams, w.FormulaNToN, w.FormulaNTo1, std::move(pnn), std::move(pn1),
                      std::move(px), w.TrendParams, w.NormParams, w.SplicingParams, w.CombineParams);
      curvesRun = std::move(t);
    }
  }
  // With both sorts of work the decay run waits in FChainedRun until ThreadTerminated starts it.
  // Its thread is made only then, through the hook, so it is built from the window's state after
  // the first run. Without curve work it takes the first place itself.
  if (decay && decayRerunHook()) {
    if (curvesRun)
      FChainedRun = [this] { return decayRerunHook()(*this); };
    else
      curvesRun = decayRerunHook()(*this);
  }
  StartThread(std::move(curvesRun));
  run.ShowMessages();
}

// ---------------------------------------------------------------- orphans, test curves

void TForm_WekGraph::RemoveOrphans() {
  TQGraph_Curves* main = Graph();
  if (!main) return;
  // Results start at tab 2, after the notes and the unprocessed curves.
  for (int i = 2; i < PageCount(); ++i) {
    TTabSheet_Proc* s = sheetAt(i);
    if (!s) continue;
    // A contour page is emptied as a whole on any deletion, without comparing sources.
    if (auto* contour = dynamic_cast<TPanel_Contour*>(s->Panel)) {
      contour->GetGraph()->Clear();
      contour->RefreshGraph();
      continue;
    }
    auto* p = dynamic_cast<TPanel_Graph*>(s->Panel);
    if (!p) continue;
    TQGraph_Curves& g = *p->GetCurvesGraph();
    bool any = false;
    TCurveDataListGraph& left = g.GetCurvesZL();
    for (int32_t c = 0; c < left.GetCount(); ++c) {
      TCurveDataGraph* r = left.GetCurve(c);
      // A result is an orphan when its SourceId is no longer a stamp in the main graph's left
      // list. If stamps 5 and 9 were there and 5 is deleted, results with SourceId 5 are marked,
      // those with 9 stay, and so do curves with SourceId 0, which name no source.
      if (r->SourceId > 0 && !main->GetCurvesZL().FindByStamp(r->SourceId)) {
        r->MarkedForDelete = true;
        any = true;
      }
    }
    // Deletion waits until the loop is over, since removing curves inside it would shift the
    // indexes still to be visited.
    if (any) g.DeleteMarkedCurves();
  }
  NotifyCalcDialogs();
}

void TForm_WekGraph::AddTestCurve(int32_t Number) {
  TQGraph_Curves* g = Graph();
  if (!g || Number < 0 || Number > 10) return;
  try {
    static const char* const names[] = {"LP   Kupfmueller", "LP   2nd order", "HP  2nd order", "AP   2nd order",
                                        "Time rect",        "Time sin(wo*t)", "Time cos(wo*t)", "Time  exp(-t*wo)",
                                        "Rad piston",       "Rad piston2",    "Time rect sym"};
    // Numbers 8 and 9 depend on the window: over -180 .. 180 in a polar one, over the default
    // frequency range in a Cartesian one.
    const bool polarPiston = FPolar && (Number == 8 || Number == 9);
    // These defaults serve numbers 1 to 3, and 8 and 9 in a Cartesian window; the branches below
    // replace what differs.
    int32_t count = 200;
    bool complex = true;
    TRange range{20.0, 20000.0};
    int32_t domain = dom_Frequency, unit = ut_Frequency;
    if (Number == 0) {
      count = 1024;
      range = {0.0, 2048.0};
    } else if (Number >= 4 && Number <= 7) {
      count = 513;
      complex = false;
      range = {0.0, 2.0};
      domain = dom_Time;
      unit = ut_Time;
    } else if (Number == 10) {
      count = 1000;
      complex = false;
      range = {-2.0, 2.0};
      domain = dom_Other;
      unit = ut_SCI;
    } else if (polarPiston) {
      count = 144;
      range = {-180.0, 180.0};
      domain = dom_Other;
      unit = ut_SCI;
    }
    TCurveDataGraph* c = g->NewCurveZL(count, complex, names[Number], false);
    if (!c) return;
    c->Init(count, complex ? 1 : 0);
    // Init has prepared the curve for count points; the count goes back to 0 so that the fill
    // functions start from an empty curve.
    c->Count = 0;
    // The order of the tests matters. Numbers 8 and 9 of a Cartesian window are taken here, so the
    // next branch sees only 4 to 7 and the last one only the polar pistons.
    if (Number <= 3 || (Number >= 8 && !polarPiston))
      FillTestResponseFreq(Number, range, *c, 1000.0);
    else if (Number <= 7)
      FillTestResponseTime(Number, range, *c, 2.0);
    else if (Number == 10)
      FillTestResponseTimeSym(Number, range, *c);
    else
      FillTestDirectivity(Number, range, *c);
    // Follows the filling because the range has to cover the points just written.
    c->UpdateXRange();
    c->SetDomainType(domain);
    c->XUnit = unit;
    const std::string text = std::string("Test, ") + names[Number];
    c->Info = text;
    c->History = text;
    g->RefreshAll();
  } catch (...) {
  }
}

void TForm_WekGraph::keyReleaseEvent(QKeyEvent* E) {
  const Qt::KeyboardModifiers m = E->modifiers();
  if ((m & Qt::ShiftModifier) && (m & Qt::ControlModifier) && ActiveSheet() && !IsThreadRunning()) {
    const int key = E->key();
    // The digits 0 .. 9, and the key after them (":") for number 10.
    if (key >= Qt::Key_0 && key <= Qt::Key_Colon) {
      // Qt's codes run on without a gap: Key_0 is 0x30 and Key_Colon 0x3A, so the difference
      // reaches 10, the highest number AddTestCurve accepts.
      AddTestCurve(key - Qt::Key_0);
      E->accept();
      return;
    }
  }
  TForm_Wek_Base::keyReleaseEvent(E);
}

void TForm_WekGraph::showEvent(QShowEvent* E) {
  TForm_Wek_Base::showEvent(E);
}

// ---------------------------------------------------------------- actions

bool TForm_WekGraph::UpdateAction(QAction* A) {
  const TProcAction* p = FindActionEntry(ProcActions, A);
  // False tells the caller that the action is not one of this table; true means handled, even when
  // the action ends up disabled.
  if (!p) return false;
  const bool idle = !IsThreadRunning();
  TQGraph_Curves* g = Graph();
  const bool data = g && g->HasData();
  bool on = false;
  switch (p->Use) {
    case au_Repeat: on = idle && data; break;
    case au_Close: on = idle && PageControl()->currentIndex() > 1; break;
    case au_CreateCurve: on = idle && static_cast<bool>(createCurveHook()); break;
    case au_Direct:
      on = idle && data;
      // The graph pointer may be null here. It is used only after on has proved true, which
      // includes data and so a graph.
      if (p->Kind == pk_WindowedPart) on = on && g->IsProcessWindowBusy();
      break;
    case au_Dialog: on = idle && data && FindCurvesCalcDialog(p->Kind) != nullptr; break;
  }
  A->setEnabled(on);
  return true;
}

bool TForm_WekGraph::ExecuteAction(QAction* A) {
  const TProcAction* p = FindActionEntry(ProcActions, A);
  if (!p) return false;
  // Cleared after the lookup, so an action meant for another target leaves the status text alone.
  ClearStatus();
  switch (p->Use) {
    case au_Repeat: ProcessAgain(); break;
    case au_Close: ClosePage(PageControl()->currentIndex()); break;
    case au_CreateCurve: ShowCreateCurveDialog(); break;
    case au_Direct: StartDirect(p->Kind); break;
    case au_Dialog: OpenCalcDialog(p->Kind); break;
  }
  return true;
}

bool TForm_WekGraph::UpdateGraphAction(QAction* Action) {
  // After a dialog the focus may be nowhere in the window: the shown graph answers.
  QWidget* focus = QApplication::focusWidget();
  // A focused widget inside the window is left to the normal focus routing; answering here as well
  // would take the action away from it.
  if (focus && isAncestorOf(focus)) return false;
  TQGraph_Base* g = GetActiveGraph();
  // With the notes page in front GetActiveGraph falls back to the main graph, which is then
  // hidden. The visibility test keeps graph actions from working on a graph the user does not see.
  return g && g->isVisible() && RouteFocusUpdate(Action, g, this);
}

bool TForm_WekGraph::ExecuteGraphAction(QAction* Action) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && isAncestorOf(focus)) return false;
  TQGraph_Base* g = GetActiveGraph();
  return g && g->isVisible() && RouteFocusExecute(Action, g, this);
}

bool TForm_WekGraph::ShowCreateCurveDialog() {
  if (IsThreadRunning() || !createCurveHook()) return false;
  return createCurveHook()(*this);
}

// ---------------------------------------------------------------- graphs of the window

TQGraph_Base* TForm_WekGraph::GetActiveGraph() {
  if (TTabSheet_Proc* s = ActiveSheet()) return s->Panel->GetGraph();
  return Graph();
}

// Differs from GetActiveGraph in that the notes page gives null here and not the main graph, so
// AfterLoad does not move the focus to a hidden graph.
TQGraph_Base* TForm_WekGraph::GetGraphControl() {
  TTabSheet_Proc* s = ActiveSheet();
  return s ? s->Panel->GetGraph() : nullptr;
}

void TForm_WekGraph::CollectGraphControls(std::vector<TQGraph_Base*>& List) {
  if (TQGraph_Base* g = GetActiveGraph()) List.push_back(g);
}

TQGraph_Base* TForm_WekGraph::GetMainGraph() { return Graph(); }
bool TForm_WekGraph::IsMainGraph(TQGraph_Base* G) { return G && G == Graph(); }

bool TForm_WekGraph::IsShownGraphControl(QWidget* Control) {
  TTabSheet_Proc* s = ActiveSheet();
  return s && Control && Control == s->Panel->GetGraph();
}

void TForm_WekGraph::ShowProperties(TPoint ScreenPoint) {
  TForm_Wek_Base::ShowProperties(ScreenPoint);
  // The dialog belongs to the main graph, also while a result page is in front.
  if (TQGraph_Curves* g = Graph()) {
    const bool centred = ScreenPoint.X == -1 && ScreenPoint.Y == -1;
    g->ShowPropertiesDialog(centred ? -1 : ScreenPoint.X, centred ? -1 : ScreenPoint.Y);
  }
}

void TForm_WekGraph::AfterCreate() {
  createStartPages();
  TForm_Wek_Base::AfterCreate();
  if (TQGraph_Curves* g = Graph()) {
    g->DataChanged();
    // Focus is taken only in a visible window; a window created hidden leaves it where it is.
    if (isVisible()) g->setFocus();
  }
}

// ---------------------------------------------------------------- copying into the main page

void TForm_WekGraph::AssignFrom(QWidget* Source, const std::string& Notes) {
  TPanel_Graph* main = MainPanel();
  if (!main || !Source) return;
  TQGraph_Curves* g = main->GetCurvesGraph();
  const int32_t kind = FPolar ? 1 : 0;
  std::string title;
  // A curves graph of another kind (Cartesian and polar) keeps this window's
  // kind: its settings carry over, the curves follow.
  auto takeOtherKind = [&](TQGraph_Curves& From) {
    g->AssignGraph(From);
    // AssignGraph can bring the source's graph kind along, so the kind is put back before the
    // curves are copied in.
    if (g->GetGraphKind() != kind) g->SetGraphKind(kind);
    From.CopyCurveListsTo(&g->GetCurvesZL(), &g->GetCurvesZR());
  };
  if (auto* other = dynamic_cast<TForm_WekGraph*>(Source)) {
    if (other == this) return;
    TPanel_GraphBase* from = other->ActiveSheet() ? other->ActiveSheet()->Panel : nullptr;
    auto* fromCurves = dynamic_cast<TPanel_Graph*>(from);
    // The page in front of the source window is copied if it holds curves; with its notes or a
    // contour in front, its main page is taken instead.
    if (!fromCurves) fromCurves = other->MainPanel();
    if (!fromCurves) return;
    if (fromCurves->GetCurvesGraph()->GetGraphKind() == kind) {
      // Windows of the same graph kind copy through a stream in memory, which reuses the saving
      // and loading of the panel. Rewind is needed because writing leaves the position at the end.
      TQStreamer s = TQStreamer::CreateInMemory();
      fromCurves->SaveToStream(s);
      s.Rewind();
      main->LoadFromStream(s, false);
    } else {
      takeOtherKind(*fromCurves->GetCurvesGraph());
    }
    SetNotes(other->GetNotes());
    g->GetCurvesZL().AddHistory("Copied");
    MakeCopyCaption(other->Title(), title);
  } else if (auto* graph = dynamic_cast<TQGraph_Base*>(Source)) {
    std::string caption;
    if (graph->OnGetCaption) graph->OnGetCaption(graph, caption);
    auto* curves = dynamic_cast<TQGraph_Curves*>(graph);
    if (curves && curves->GetGraphKind() != kind)
      takeOtherKind(*curves);
    else
      main->AssignFrom(graph);
    SetNotes(Notes);
    if (graph->IsContour()) {
      g->GetCurvesZL().AddHistory("Converted from Contour to Cartesian");
      AddConvertedFromPrefix(caption, title);
    } else {
      g->GetCurvesZL().AddHistory("Copied");
      MakeCopyCaption(caption, title);
    }
  } else {
    return;
  }
  // Loading or assigning may have changed the kind or the graph's settings, so kind and event
  // connections are set again before the view is rebuilt.
  if (g->GetGraphKind() != kind) g->SetGraphKind(kind);
  wireMainGraph(*g);
  // The copy's view follows what it holds: annotation texts, shared curve settings, markers.
  g->ResetView();
  g->UpdateLegendListbox();
  g->Refresh(0);
  if (!title.empty()) SetDocTitle(title);
}

// ---------------------------------------------------------------- saving and loading

void TForm_WekGraph::SaveToStream(TQStreamer& S) {
  TForm_Wek_Base::SaveToStream(S);
  S.WriteBlockBegin(WekGraphBlockVersion);
  DocForm()->SaveToStream(S);
  std::vector<TTabSheet_Proc*> pages, decay;
  for (int i = 1; i < PageCount(); ++i)
    if (TTabSheet_Proc* s = sheetAt(i)) (s->Kind == pk_DecaySpectrum ? decay : pages).push_back(s);
  // The count includes the notes page, hence the 1. A window with the main page, one curve result
  // and one decay spectrum writes 3, two pages, the active index, 1 and the decay page.
  S.WriteInteger(static_cast<int32_t>(pages.size()) + 1);
  for (TTabSheet_Proc* s : pages) {
    S.WriteEnum(s->Kind);
    s->Panel->SaveToStream(S);
  }
  S.WriteInteger(PageControl()->currentIndex());
  S.WriteInteger(static_cast<int32_t>(decay.size()));
  for (TTabSheet_Proc* s : decay) {
    S.WriteEnum(s->Kind);
    s->Panel->SaveToStream(S);
  }
  S.WriteBlockEnd();
}

void TForm_WekGraph::readPage(TQStreamer& S, bool ApplyIds, bool Decay) {
  int32_t kind = 0;
  S.ReadEnum(kind);
  // The main page must be the first curves page and must occur once. A result read before it
  // compares false with true, a second main page true with false, and both are refused. The decay
  // list admits its own kind only.
  const bool valid = Decay ? kind == pk_DecaySpectrum
                           : (kind >= 0 && kind <= MaxProcessingKind && kind != pk_DecaySpectrum &&
                              (kind == pk_Original) == (FindProcessingSheet(pk_Original) == nullptr));
  if (!valid) RaiseStreamReadError();
  TPanel_GraphBase* panel = AddPage(kind);
  panel->LoadFromStream(S, ApplyIds);
  if (kind == pk_Original) {
    FPagesMade = true;
    // Connected a second time, after AddPage did so, because the graph's settings have just been
    // read from the stream.
    if (auto* g = dynamic_cast<TQGraph_Curves*>(panel->GetGraph())) wireMainGraph(*g);
  }
}

void TForm_WekGraph::loadOldSingleGraph(TQStreamer& S, bool ApplyIds) {
  // The single graph of earlier versions becomes the main page.
  createStartPages();
  TQGraph_Curves* g = Graph();
  g->LoadFromStream(S, ApplyIds);
  if (FPolar && g->GetGraphKind() == 0) g->SetGraphKind(1);
  wireMainGraph(*g);
  g->UpdateLegendListbox();
}

bool TForm_WekGraph::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  ClearPages();
  // Reset along with the cleared pages; otherwise createStartPages would believe that the main
  // page still exists.
  FPagesMade = false;
  const int32_t version = S.ReadBlockBegin(WekGraphBlockVersion);
  int32_t activeIndex = 1;
  // A notes block opens with its version mark 101; the old single graph with its graph block's.
  const int64_t at = S.GetPosition();
  int32_t mark = 0;
  S.ReadInteger(mark);
  // The mark was only peeked at. Going back lets whichever reader is chosen below see its block
  // from the start.
  S.SetPosition(at);
  if (version == 1 && mark != 101) {
    loadOldSingleGraph(S, ApplyIds);
  } else {
    DocForm()->LoadFromStream(S);
    int32_t n = 0;
    S.ReadInteger(n);
    // The stored count includes the notes, so 1 is the least and MaxStoredPages + 1 the most. The
    // limit stops a damaged count before it makes pages.
    if (n < 1 || n - 1 > MaxStoredPages) RaiseStreamReadError();
    for (int32_t i = 0; i < n - 1; ++i) readPage(S, ApplyIds, false);
    S.ReadInteger(activeIndex);
    // Blocks of version 1 end after the active index and have no list of decay pages.
    if (version >= 2) {
      int32_t m = 0;
      S.ReadInteger(m);
      if (m < 0 || m > MaxStoredPages) RaiseStreamReadError();
      for (int32_t i = 0; i < m; ++i) readPage(S, ApplyIds, true);
    }
  }
  S.ReadBlockEnd();
  // Supplies the main page when the stream held notes only, and does nothing otherwise.
  createStartPages();
  // The page that was active is active again, wherever the decay spectra went.
  ShowPage(activeIndex);
  return minimized;
}

void TForm_WekGraph::AfterLoad(bool Flag) {
  createStartPages();
  AfterLoadPages(Flag);
  TForm_Wek_Base::AfterLoad(Flag);
  if (TQGraph_Base* g = GetGraphControl(); g && g->focusPolicy() != Qt::NoFocus && isVisible()) g->setFocus();
}

// ---------------------------------------------------------------- tab drops

bool TForm_WekGraph::eventFilter(QObject* Watched, QEvent* E) {
  if (QTabWidget* pages = PageControl(); pages && Watched == pages->tabBar()) {
    if (E->type() == QEvent::DragEnter || E->type() == QEvent::DragMove) {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast fits both event types.
      auto* d = static_cast<QDragMoveEvent*>(E);
      const int tab = pages->tabBar()->tabAt(d->position().toPoint());
      // The lower bound 1 shuts out the notes tab as well as -1, which tabAt returns beside the
      // tabs.
      if (tab >= 1 && IsCurveDragObject(d->mimeData())) {
        d->acceptProposedAction();
        return true;
      }
      d->ignore();
      return true;
    }
    if (E->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(E);
      const int tab = pages->tabBar()->tabAt(d->position().toPoint());
      // The curves are taken from the drag object itself, so the cast has to find the very object
      // the legend created. Foreign data gives null and the drop is swallowed without effect.
      auto* drag = dynamic_cast<TCurveDragObj*>(const_cast<QMimeData*>(d->mimeData()));
      TTabSheet_Proc* s = sheetAt(tab);
      auto* p = s ? dynamic_cast<TPanel_Graph*>(s->Panel) : nullptr;
      if (tab >= 1 && drag && p && IsCurveDragObject(drag)) {
        // The page comes to the front first, so the user sees where the curves land. The mouse is
        // over the tab and not the graph, so the graph's centre stands in as the drop position.
        pages->setCurrentIndex(tab);
        TQGraph_Curves* g = p->GetCurvesGraph();
        g->DropCurves(*drag, g->mapToGlobal(g->rect().center()));
        d->acceptProposedAction();
      }
      return true;
    }
  }
  return TForm_WekPaged::eventFilter(Watched, E);
}

// ---------------------------------------------------------------- registration

void RegisterCurvesWindowKinds() {
  // Each maker copies kind into its closure, because it is called long after this loop has ended.
  for (int32_t kind : {wk_Cartesian, wk_Polar})
    RegisterWindowKind(kind, [kind](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
      return new TForm_WekGraph(Main, Mode, kind == wk_Polar);
    });
  RegisterStandardCurvesDialogs();
  RegisterCreateCurveDialog();
}

}  // namespace kelo
