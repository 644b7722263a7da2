/*
 * Implements the balloon window, a set of tabs with the Doc page first and then balloon pages,
 * each tagged with the processing kind that produced it. The Original page holds the source
 * balloon; results get pages of their own. Commands are recognised by the object name of their
 * QAction and lead to a dialog or to a start method, which checks its conditions and obtains a
 * thread from a replaceable maker. Formulas and assembler settings belong to the window and are
 * saved after the pages. A new window is completed by AfterCreate, a stored one by LoadFromStream
 * and then AfterLoad.
 */
#include "graph_balloon/docwin/wekballon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>

#include "app/docwin/wekdoc.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "proc_core/core/base_proc_thread.h"
#include "proc_core/core/repeat_run.h"
#include "foundation/core/global.h"
#include "foundation/formula/parser.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/procs.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/docwin/ballon_assembler_form.h"
#include "graph_balloon/docwin/ballon_assembler_thread.h"
#include "graph_balloon/docwin/ballon_proc_thread.h"
#include "graph_balloon/docwin/create_ballon.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/actions/graph_actions.h"

namespace kelo {

namespace {

// The window's own commands: a processing kind (-1 for none) and when they are offered.
enum TCommand {
  cmd_None,
  cmd_Repeat,
  cmd_Close,
  cmd_CreateCurve,
  cmd_Assembler,
  cmd_Rms,
  cmd_Projection,
  cmd_Kind  // the processing kinds of the table below
};

struct TKindAction {
  const char* Name;
  int32_t Kind;
};
// Of the kinds only logarithmic resampling and smoothing is offered here; the
// others run when a stored page of theirs is processed again.
constexpr TKindAction KindActions[] = {
    {"Action_Proc_LogSamSmo", pk_SmoothingResponse}, {"Action_Proc_ProcWinPart", pk_WindowedPart},
    {"Action_Proc_Fourier", pk_FourierGeneral},      {"Action_Proc_FourierResponse", pk_FourierResponse},
    {"Action_Proc_Resampling", pk_Resampling},       {"Action_Proc_Smoothing", pk_Smoothing},
    {"Action_Proc_Etc", pk_EnergyTimeCurve},         {"Action_Proc_MinPhase", pk_MinimumPhase},
    {"Action_Proc_GDelay", pk_GroupDelay},           {"Action_Proc_ContPhase", pk_ContinuousPhase},
    {"Action_Proc_CalcNToN", pk_CalcCurvesNToN},     {"Action_Proc_CalcXAxis", pk_CalcAbscissa},
    {"Action_Proc_CalcCoord", pk_CalcCoordinates},   {"Action_Proc_Norm", pk_Normalization},
    {"Action_Proc_Mirror", pk_MirrorData}};

// Kind is set for cmd_Kind and is -1 for the other results. A null action or an unknown name gives
// cmd_None, which both callers answer with false, leaving the action untouched.
TCommand commandOf(const QAction* A, int32_t& Kind) {
  Kind = -1;
  if (!A) return cmd_None;
  const QString n = A->objectName();
  if (n == "Action_Proc_Repeat") return cmd_Repeat;
  if (n == "Action_Proc_Close") return cmd_Close;
  if (n == "Action_Graph_CreateCurve") return cmd_CreateCurve;
  if (n == "Action_Graph_BallonAssembler") return cmd_Assembler;
  if (n == "Action_Proc_Rms") return cmd_Rms;
  if (n == "Action_Graph_Projection") return cmd_Projection;
  for (const TKindAction& k : KindActions)
    if (n == k.Name) {
      Kind = k.Kind;
      return cmd_Kind;
    }
  return cmd_None;
}

// Test balloons of the digit keys "0" .. "9".
constexpr int32_t TestOfDigit[10] = {0, 0, 1, 2, 3, 4, 6, 7, 8, 0};

}  // namespace

// One maker serves all balloon windows. It is created on first use and stays empty until
// installed, so it has to be tested before it is called.
TForm_WekBallon::TProcThreadMaker& TForm_WekBallon::ProcThreadMaker() {
  static TProcThreadMaker maker;
  return maker;
}

// Shared and initially empty like the maker. While it is empty the kind action stays disabled,
// even with data present.
TForm_WekBallon::TKindDialogOpener& TForm_WekBallon::KindDialogOpener() {
  static TKindDialogOpener opener;
  return opener;
}

// ---------------------------------------------------------------- the page

TTabSheet_BallonProc::TTabSheet_BallonProc(QTabWidget* PageControl, int32_t AKind, TForm_BallonGraph* AForm)
    : TTabSheet_Paged(AKind, QString("tshb_%1").arg(AKind), AForm, PageControl), Form(AForm) {
  PageControl->addTab(this, QString::fromStdString(ProcessingKindName(AKind)));
}

void TTabSheet_BallonProc::ClearModified() { Form->ClearModified(); }
void TTabSheet_BallonProc::SaveToStream(TQStreamer& S) { Form->SaveToStream(S); }
void TTabSheet_BallonProc::AfterLoad(bool Flag) { Form->AfterLoad(Flag); }
bool TTabSheet_BallonProc::OwnsGraph(TQGraph_Base* G) const { return Form->OwnsGraph(G); }
bool TTabSheet_BallonProc::ShowsGraphId(uint64_t Id) const { return Form->HasGraphWithStamp(Id); }

// ---------------------------------------------------------------- construction

TForm_WekBallon::TForm_WekBallon(QWidget* MainWindow, int32_t CreateMode)
    : TForm_WekPagedHost(MainWindow, CreateMode, wk_Balloon, TPageTabs::Below) {
  // A window being loaded gets its pages from the stream; an Original page made here would only
  // have to be cleared again.
  if (CreateMode != cm_Loading) createOriginalPage();
  WatchCtrlShiftKeys();
  resize(860, 680);
}

// The page forms hold title callbacks that capture this window, so the pages are released while
// this class's part of the object still exists.
TForm_WekBallon::~TForm_WekBallon() { ReleasePages(); }

void TForm_WekBallon::createOriginalPage() {
  // Repeated calls do nothing once the page exists, so construction, copying and loading can each
  // ask for it.
  if (!OriginalForm()) CreatePage(pk_Original);
}

TForm_BallonGraph* TForm_WekBallon::CreatePage(int32_t Kind) { return createPage(Kind, false); }

// Builds a form, puts it on a new last tab and makes that tab current. Loading leaves the graph
// settings to the stream instead of copying them from the Original page. Whether a page of this
// kind already exists is not checked here; createOriginalPage does that for its own.
TForm_BallonGraph* TForm_WekBallon::createPage(int32_t Kind, bool Loading) {
  const bool loading = Loading;
  // Stays null for the Original page itself and also when no Original page exists yet, so it is
  // tested before use.
  TForm_BallonGraph* original = Kind != pk_Original ? OriginalForm() : nullptr;
  auto* form = new TForm_BallonGraph(nullptr, loading);
  form->SetPopupMenus(Menus().Contour, Menus().Ballon, Menus().Curves, Menus().Graph);
  // Both callbacks capture this window, so the form must not outlive it.
  form->SetTitleCallbacks([this](TQGraph_Base* G, std::string& Text) { HandleGetTitle(G, Text); },
                          [this](TQGraph_Base* G, const std::string& Text) { HandleSetTitle(G, Text); });
  auto* sheet = new TTabSheet_BallonProc(PageControl(), Kind, form);
  form->setFont(font());
  if (Kind != pk_Original) {
    const std::string kindName = ProcessingKindName(Kind);
    // A result is shown the way the Original page shows its balloon.
    if (original && !loading) form->AssignGraphSettings(*original);
    // For a window titled "Box", the data name becomes "Box, " followed by the name of the kind.
    form->SetDataName(Title() + ", " + kindName);
    form->AddHistory(kindName);
  } else {
    form->SetDataName("Balloon");
  }
  // Doc and Original are the two pages that cannot be closed; the close command uses the same
  // limit with index > 1.
  KeepFirstPages(PageControl(), 2);
  PageControl()->setCurrentWidget(sheet);
  form->show();
  return form;
}

// Null for the Doc page, which holds no balloon. Callers use this to tell whether a balloon page
// is in front.
TTabSheet_BallonProc* TForm_WekBallon::sheetAt(int32_t Index) const {
  return dynamic_cast<TTabSheet_BallonProc*>(PageSheet(Index));
}

// Searches in tab order from page 1 and returns the first match, or null when no page has this
// kind.
TForm_BallonGraph* TForm_WekBallon::GetPageForm(int32_t Kind) const {
  for (int i = 1; i < PageCount(); ++i)
    if (TTabSheet_BallonProc* s = sheetAt(i))
      if (TForm_BallonGraph* p = s->GetFormFor(Kind)) return p;
  return nullptr;
}

TTabSheet_BallonProc* TForm_WekBallon::ActiveSheet() const { return sheetAt(PageControl()->currentIndex()); }

TForm_BallonGraph* TForm_WekBallon::GetActiveForm() const {
  TTabSheet_BallonProc* s = ActiveSheet();
  return s ? s->Form : nullptr;
}

// Unlike GetActiveForm, this falls back to the Original page while Doc is in front, for callers
// that need some graph to work with.
TForm_BallonGraph* TForm_WekBallon::pageForm() const {
  TForm_BallonGraph* p = GetActiveForm();
  return p ? p : OriginalForm();
}

TCurveDataListBallon& TForm_WekBallon::List() const {
  if (TForm_BallonGraph* p = OriginalForm()) return p->BallonList();
  // A window being loaded has its pages only after the load.
  static TCurveDataListBallon none;
  return none;
}

TQGraph_Ballon* TForm_WekBallon::Graph() const {
  TForm_BallonGraph* p = OriginalForm();
  return p ? p->Graph_Ballon : nullptr;
}

bool TForm_WekBallon::originalHasValidCurve() const {
  TForm_BallonGraph* p = OriginalForm();
  if (!p) return false;
  // The result is computed before the guard is destroyed, so the whole check runs under the global
  // lock.
  TGlobalLockGuard lock;
  return p->BallonList().HasValidCurve(false);
}

// ---------------------------------------------------------------- status and keys

void TForm_WekBallon::ShowProcessingStatus(int32_t Kind) { ShowKindStatus(Kind, true); }

// True means the key was used, false leaves it to others. Digits go through TestOfDigit: 5 loads
// test balloon 4, 6 loads 6, and 0, 1 and 9 all load 0.
bool TForm_WekBallon::HandleTestKey(int Key) {
  if (IsThreadRunning()) return false;
  const int digit = DigitOfKey(Key);
  TForm_BallonGraph* p = OriginalForm();
  if (digit < 0 || !p) return false;
  // Override cursors are stacked, so each one set needs one restore. An exception from loading is
  // stopped below before it could skip that.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    p->LoadTestBalloon(TestOfDigit[digit]);
  } catch (...) {
  }
  QApplication::restoreOverrideCursor();
  return true;
}

// ---------------------------------------------------------------- actions

bool TForm_WekBallon::UpdateAction(QAction* A) {
  int32_t kind = -1;
  const TCommand cmd = commandOf(A, kind);
  if (cmd == cmd_None) return false;
  // A running thread disables everything except the assembler command.
  const bool idle = !IsThreadRunning();
  bool on = false;
  switch (cmd) {
    case cmd_Repeat: on = idle && originalHasValidCurve() && bool(ProcThreadMaker()); break;
    // Index 0 is Doc and 1 is Original, so closing starts with the first result page.
    case cmd_Close: on = idle && PageControl()->currentIndex() > 1; break;
    case cmd_CreateCurve: on = idle && OriginalForm() != nullptr; break;
    // Always on, because OpenAssembler itself checks for a running thread and then opens nothing.
    case cmd_Assembler: on = true; break;
    case cmd_Rms:
    case cmd_Projection: on = idle && GetActiveForm() != nullptr; break;
    case cmd_Kind:
      // Logarithmic resampling and smoothing is the one operation offered.
      on = kind == pk_SmoothingResponse && idle && originalHasValidCurve() && bool(ProcThreadMaker()) &&
           bool(KindDialogOpener());
      break;
    default: break;
  }
  A->setEnabled(on);
  return true;
}

bool TForm_WekBallon::ExecuteAction(QAction* A) {
  int32_t kind = -1;
  const TCommand cmd = commandOf(A, kind);
  if (cmd == cmd_None) return false;
  // Reached for recognised commands only, so an action that belongs elsewhere does not wipe the
  // status text.
  ClearStatus();
  switch (cmd) {
    case cmd_Repeat: RepeatAll(); break;
    case cmd_Close: ClosePage(PageControl()->currentIndex()); break;
    case cmd_CreateCurve: OpenCreateByFormula(); break;
    case cmd_Assembler: OpenAssembler(); break;
    case cmd_Rms:
      // The Doc page has no balloon form, so the command does nothing there.
      if (TForm_BallonGraph* f = GetActiveForm()) f->ShowRmsDialog();
      break;
    case cmd_Projection:
      if (TForm_BallonGraph* f = GetActiveForm()) f->ShowScanDialog();
      break;
    case cmd_Kind:
      if (kind == pk_SmoothingResponse && KindDialogOpener()) KindDialogOpener()(*this, kind);
      break;
    default: break;
  }
  return true;
}

// "Scaling..." on a balloon graph opens its scaling dialog; the other graph commands reach
// the focused graph (or, with the focus outside, the active page's) through the router.
bool TForm_WekBallon::UpdateGraphAction(QAction* Action) {
  if (GraphActionKindOf(Action) != TGraphActionKind::Scale) return false;
  // The cast also fails for a contour or curve graph that has the focus. False is then returned
  // and the action is left to the other handlers.
  auto* g = dynamic_cast<TQGraph_Ballon*>(GetActiveGraph());
  if (!g) return false;
  Action->setEnabled(g->isVisible() && g->HasData());
  return true;
}

bool TForm_WekBallon::ExecuteGraphAction(QAction* Action) {
  if (GraphActionKindOf(Action) != TGraphActionKind::Scale) return false;
  // Repeats the test of UpdateGraphAction, since the focus may have moved after the action was
  // last updated.
  auto* g = dynamic_cast<TQGraph_Ballon*>(GetActiveGraph());
  if (!g) return false;
  g->ShowScalingDialog(this);
  return true;
}

bool TForm_WekBallon::ShowCreateCurveDialog() { return OpenCreateByFormula(); }

// ---------------------------------------------------------------- starting operations

void TForm_WekBallon::startThread(std::unique_ptr<TMyThread> Thread) {
  // A null thread is accepted: the maker may return none, and the assembler passes none when it
  // has no windows. The main form is notified in both cases.
  if (Thread) StartProcThread(std::move(Thread));
  SendToMainForm(0);
}

// Decides whether Kind may start: first the domain where it is needed, then the page in front, and
// last the confirmation.
bool TForm_WekBallon::ConfirmStart(int32_t Kind) {
  // Kinds that are refused while the domain type of the original curve is 0, meaning unspecified.
  static constexpr int32_t needDomain[] = {6, 9, 10, 11, 12, 14, 19};
  if (std::find(std::begin(needDomain), std::end(needDomain), Kind) != std::end(needDomain)) {
    int32_t domain = 0;
    {
      // The inner scope releases the global lock before the error message appears; otherwise it
      // would be held for as long as the message stays open.
      TGlobalLockGuard lock;
      domain = List().GetDomainType();
    }
    if (domain == 0) {
      ShowErrorMessage(
          "For this type of processings the Domain of the original curve needs to be specified. Please see "
          "Scaling/x-axis.");
      return false;
    }
  }
  // The balloon of the Original page is processed: that page must be the one shown.
  return GetActiveProcPage(1u << pk_Original) && ConfirmProcessingHere(Kind);
}

// Works as a toggle: while a thread runs, the call stops it and starts nothing new.
void TForm_WekBallon::StartOperation(int32_t Kind) {
  if (IsThreadRunning()) {
    TerminateThread();
    return;
  }
  if (!ConfirmStart(Kind) || !ProcThreadMaker()) return;
  // The maker takes a bit mask of kinds, here with one bit: kind 22 becomes 1u << 22. The three
  // null parsers mean that no formula is involved.
  startThread(ProcThreadMaker()(*this, 1u << Kind, nullptr, nullptr, nullptr));
}

// The same toggle as StartOperation, but without the domain check of ConfirmStart.
void TForm_WekBallon::StartMirror() {
  if (IsThreadRunning()) {
    TerminateThread();
    return;
  }
  if (!GetActiveProcPage(1u << pk_Original) || !ConfirmProcessingHere(pk_MirrorData)) return;
  if (!ProcThreadMaker()) return;
  startThread(ProcThreadMaker()(*this, 1u << pk_MirrorData, nullptr, nullptr, nullptr));
}

// Processes all result pages again in one run. Their kinds are gathered as bits, the formulas are
// compiled, and a kind whose formula fails loses its bit. Unlike StartOperation, a call during a
// running thread is ignored and does not stop it.
void TForm_WekBallon::RepeatAll() {
  if (IsThreadRunning()) return;
  // Starting at 1 leaves out the Original page, whose kind is 0.
  TRepeatRun run(ResultPageKinds(1, MaxProcessingKind));
  if (run.Kinds == 0) return;
  std::unique_ptr<TNumParser> px, pn, pc;
  // The names the dialogs declare and the thread sets: a formula accepted there compiles here.
  run.Parse(pk_CalcAbscissa, "x", AbscissaFormula, px);
  run.Parse(pk_CalcCurvesNToN, "x, y, z", Settings().FormulaNToN.Formula, pn);
  // The names of the coordinates dialog and those of a measuring position.
  run.Parse(pk_CalcCoordinates, "y, r, theta, phi", CoordinatesFormula, pc);
  // Tested again because failed formulas may have cleared the last bits. The maker expects
  // ordinate, coordinates, abscissa; as the types are equal, the compiler would not notice a swap.
  if (run.Kinds != 0 && ProcThreadMaker())
    startThread(ProcThreadMaker()(*this, run.Kinds, std::move(pn), std::move(pc), std::move(px)));
  // Shown after the start, so a faulty formula is reported without holding up the kinds that could
  // run.
  run.ShowMessages();
}

bool TForm_WekBallon::OpenCreateByFormula() { return ShowCreateBallonDialog(*this); }

// ---------------------------------------------------------------- balloon assembler

TForm_BallonAssembler* TForm_WekBallon::AssemblerDialog() const {
  return dynamic_cast<TForm_BallonAssembler*>(CalcDialog(pk_BallonAssembler));
}

// Keeps at most one assembler dialog per window. An open one is raised with its current entries,
// without loading the stored settings into it again.
TForm_BallonAssembler* TForm_WekBallon::OpenAssembler() {
  if (IsThreadRunning()) return nullptr;
  if (TForm_BallonAssembler* open = AssemblerDialog()) {
    RaiseCalcDialog(pk_BallonAssembler);
    return open;
  }
  auto* d = new TForm_BallonAssembler(this, nullptr);
  // The dialog has to be registered under its kind, because StartAssembler accepts only the dialog
  // that AssemblerDialog finds there.
  AdoptCalcDialog(pk_BallonAssembler, d, [this](TForm_CalcBase* D) { StartAssembler(D); });
  d->SetParams(FAssembler);
  ShowCalcDialog(d);
  return d;
}

// Serves the dialog's start and stop: with a thread running, or for a dialog that is not the
// registered one, it terminates instead of starting.
void TForm_WekBallon::StartAssembler(TForm_CalcBase* Dialog) {
  auto* d = dynamic_cast<TForm_BallonAssembler*>(Dialog);
  if (!d || d != AssemblerDialog() || IsThreadRunning()) {
    TerminateThread();
    return;
  }
  // Written back to the window first, so the entries are remembered and saved even when no thread
  // is started.
  d->GetParams(FAssembler);
  const std::vector<TForm_Wek_Base*> windows = AssemblerWindowList()();
  std::unique_ptr<TMyThread> thread;
  // Without source windows the thread stays null and startThread merely notifies the main form.
  if (!windows.empty()) {
    d->ShowStopButton();
    TForm_BallonGraph* result = OriginalForm();
    auto t = std::make_unique<TBallonAssemblerProcThread>(this, result);
    // Setup belongs to the concrete thread type, so it is called before the pointer is moved into
    // the general one. Without an Original page the contour passed is null.
    t->Setup(windows, FAssembler, result ? result->Graph_Contour : nullptr);
    thread = std::move(t);
  }
  startThread(std::move(thread));
}

// ---------------------------------------------------------------- graphs of the window

TQGraph_Base* TForm_WekBallon::GetActiveGraph() {
  // Gives a graph even while Doc is in front, whereas GetGraphControl below returns null there.
  TForm_BallonGraph* p = pageForm();
  return p ? p->GetFocusedGraph() : nullptr;
}

TQGraph_Base* TForm_WekBallon::GetGraphControl() {
  TForm_BallonGraph* p = GetActiveForm();
  return p ? p->Graph_Ballon : nullptr;
}

void TForm_WekBallon::CollectGraphControls(std::vector<TQGraph_Base*>& List) {
  // On the Doc page the list receives a single graph, the focused one of the Original page,
  // instead of all graphs of a page.
  if (TForm_BallonGraph* p = GetActiveForm())
    p->AddGraphsToList(List);
  else if (TForm_BallonGraph* o = OriginalForm())
    List.push_back(o->GetFocusedGraph());
}

// Imports reach the balloon through its projection contour (axes, units and value display).
TQGraph_Base* TForm_WekBallon::GetMainGraph() {
  TForm_BallonGraph* p = OriginalForm();
  return p ? p->Graph_Contour : nullptr;
}

bool TForm_WekBallon::IsMainGraph(TQGraph_Base* G) { return G && G == GetMainGraph(); }

bool TForm_WekBallon::IsShownGraphControl(QWidget* Control) {
  TForm_BallonGraph* p = GetActiveForm();
  if (!p || !Control) return false;
  std::vector<TQGraph_Base*> shown;
  p->AddGraphsToList(shown);
  return std::find(shown.begin(), shown.end(), Control) != shown.end();
}

// Finds the graph under a screen position on the page in front. The first visible graph containing
// the point wins; null is returned for the Doc page or a point outside the window.
TQGraph_Base* TForm_WekBallon::GraphAtPoint(TPoint ScreenPoint) {
  TForm_BallonGraph* p = GetActiveForm();
  if (!p || !ContainsScreenPoint(ScreenPoint)) return nullptr;
  std::vector<TQGraph_Base*> shown;
  p->AddGraphsToList(shown);
  for (TQGraph_Base* g : shown)
    if (g->isVisible() && g->rect().contains(g->mapFromGlobal(QPoint(ScreenPoint.X, ScreenPoint.Y)))) return g;
  return nullptr;
}

void TForm_WekBallon::AfterCreate() {
  createOriginalPage();
  TForm_Wek_Base::AfterCreate();
  if (TForm_BallonGraph* p = OriginalForm()) {
    {
      // The scope ends the lock before the focus changes, since setFocus can run event handlers.
      TGlobalLockGuard lock;
      p->BallonList().ResetLinkStatus();
    }
    // A window not yet shown keeps its focus unchanged.
    if (isVisible()) p->GetFocusedGraph()->setFocus();
  }
}

// ---------------------------------------------------------------- copying

void TForm_WekBallon::AssignFrom(QWidget* Source, const std::string& Notes) {
  (void)Notes;
  // Ensures a target page, so a source that is no balloon window still leaves an Original page
  // behind, just an empty one.
  createOriginalPage();
  auto* other = dynamic_cast<TForm_WekBallon*>(Source);
  TForm_BallonGraph* to = OriginalForm();
  if (!other || other == this || !to) return;
  // What the user sees in the source is copied; its Original page is used when Doc is in front.
  TForm_BallonGraph* from = other->GetActiveForm() ? other->GetActiveForm() : other->OriginalForm();
  if (!from) return;
  to->AssignFrom(from);
  SetNotes(other->GetNotes());
  // Added after the assignment, so the entry goes to the copied balloon.
  to->AddHistory("Copied");
  std::string title;
  MakeCopyCaption(other->Title(), title);
  // An empty caption leaves the present title as it is.
  if (!title.empty()) SetDocTitle(title);
}

// Carries over formulas and assembler settings; the balloon itself comes through AssignFrom.
void TForm_WekBallon::CopySettings(TForm_Wek_Base* Source) {
  TForm_Wek_Base::CopySettings(Source);
  if (auto* other = dynamic_cast<TForm_WekBallon*>(Source); other && other != this) {
    AbscissaFormula = other->AbscissaFormula;
    CoordinatesFormula = other->CoordinatesFormula;
    FAssembler.Assign(other->FAssembler);
  }
}

// ---------------------------------------------------------------- saving and loading

void TForm_WekBallon::SaveToStream(TQStreamer& S) {
  TForm_Wek_Base::SaveToStream(S);
  // The order from here on has to match LoadFromStream: pages, abscissa formula, coordinates
  // formula, assembler data. A changed layout needs a new block version and a branch in the
  // reader.
  S.WriteBlockBegin(BallonWindowBlockVersion);
  WritePages(S);
  S.WriteString(AbscissaFormula);
  S.WriteString(CoordinatesFormula);
  FAssembler.SaveToStream(S);
  S.WriteBlockEnd();
}

// Reads three layouts: version 1 with a single balloon, version 2 with pages holding a balloon
// block each, and version 3 onwards with pages in the form's own format. The result is the
// minimized flag from the base class.
bool TForm_WekBallon::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  // Pages already present are dropped, so the stream alone decides which ones exist and in which
  // order.
  ClearPages();
  const int32_t version = S.ReadBlockBegin(BallonWindowBlockVersion);
  // Version 1 has neither notes page, formulas nor assembler data, so it returns early and those
  // members keep their values.
  if (version < 2) {
    // The first balloon window: its balloon alone.
    createPage(pk_Original, true)->LoadBalloonOnly(S, ApplyIds);
    S.ReadBlockEnd();
    return minimized;
  }
  DocForm()->LoadFromStream(S);
  // The lambda runs for each stored page while the stream stands at its content, so it must read
  // exactly that page's data. The returned index is used once all pages exist.
  const int32_t active = ReadStoredPages(S, MaxStoredBallonPages, pk_BallonAssembler, [&](int32_t Kind) {
    TForm_BallonGraph* form = createPage(Kind, true);
    if (version >= 3) {
      form->LoadFromStream(S, ApplyIds);
    } else {
      // The pages of version 2 held a block with the balloon's list and graph.
      S.ReadBlockBegin(1);
      form->LoadBalloonOnly(S, ApplyIds);
      S.ReadBlockEnd();
    }
  });
  S.ReadString(AbscissaFormula);
  S.ReadString(CoordinatesFormula);
  // Read into a local object first: if reading throws, the window's own settings are still
  // unchanged.
  TBallonAssemblerData assembler;
  assembler.LoadFromStream(S);
  S.ReadBlockEnd();
  FAssembler.Clear();
  FAssembler.SetDefaults();
  FAssembler.Assign(assembler);
  // Covers a stream that held no Original page.
  createOriginalPage();
  // Must come last, because each page created above made itself the current one.
  ShowPage(active);
  return minimized;
}

// The pages finish before the base class does, and the focus is set last, when the graphs are
// complete.
void TForm_WekBallon::AfterLoad(bool Flag) {
  createOriginalPage();
  AfterLoadPages(Flag);
  TForm_Wek_Base::AfterLoad(Flag);
  if (TForm_BallonGraph* p = pageForm(); p && isVisible()) p->GetFocusedGraph()->setFocus();
}

// ---------------------------------------------------------------- registration

void RegisterBalloonWindowKind() {
  // Makes the processing available before the window kind is registered, so it is in place for
  // windows created through the factory.
  InstallBallonProcessing();
  // The factory captures nothing and can be kept for any length of time. It returns a newly
  // allocated window.
  RegisterWindowKind(wk_Balloon, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    return new TForm_WekBallon(Main, Mode);
  });
}

}  // namespace kelo
