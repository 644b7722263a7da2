#include "graph_balloon/docwin/wekballon.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/docwin/wekdoc.h"
#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "curves_window/core/base_proc_thread.h"
#include "curves_window/window/wekgraph.h"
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
#include "platform/main_window_sink.h"

namespace kelo {

namespace {

std::string formatted(const char* Format, const std::string& A, const std::string& B) {
  std::string f = Format;
  const size_t first = f.find("%s");
  f.replace(first, 2, A);
  const size_t second = f.find("%s", first + A.size());
  f.replace(second, 2, B);
  return f;
}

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

TForm_WekBallon::TProcThreadMaker& TForm_WekBallon::ProcThreadMaker() {
  static TProcThreadMaker maker;
  return maker;
}

TForm_WekBallon::TKindDialogOpener& TForm_WekBallon::KindDialogOpener() {
  static TKindDialogOpener opener;
  return opener;
}

// ---------------------------------------------------------------- the page

TTabSheet_BallonProc::TTabSheet_BallonProc(QTabWidget* PageControl, int32_t AKind, TForm_BallonGraph* AForm)
    : QWidget(PageControl), Kind(AKind), Form(AForm) {
  setObjectName(QString("tshb_%1").arg(AKind));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  AForm->setParent(this);
  lay->addWidget(AForm);
  PageControl->addTab(this, QString::fromStdString(ProcessingKindName(AKind)));
}

// ---------------------------------------------------------------- construction

TForm_WekBallon::TForm_WekBallon(QWidget* MainWindow, int32_t CreateMode)
    : TForm_Wek_Base(MainWindow, CreateMode, wk_Balloon) {
  AssignLinkIds();
  FPages = AddPageControl(this, FStatus);
  connect(FPages, &QTabWidget::tabCloseRequested, this, [this](int I) { ClosePage(I); });
  connect(FPages, &QTabWidget::currentChanged, this, [this](int I) { pageChanged(I); });
  if (auto* main = dynamic_cast<TForm_WekMain*>(MainWindow); main && main->Actions)
    SetMenus(main->Actions->PopMenu_Doc, main->Actions->PopMenu_Curves, main->Actions->PopMenu_Graph,
             main->Actions->PopMenu_Ballon, main->Actions->PopMenu_Contour);
  createDocPage();
  if (CreateMode != cm_Loading) createOriginalPage();
  // The Ctrl+Shift keys reach the window from whichever of its controls has the focus.
  qApp->installEventFilter(this);
  resize(860, 680);
}

TForm_WekBallon::~TForm_WekBallon() {
  qApp->removeEventFilter(this);
  StopProcThread();
  clearPages();
}

void TForm_WekBallon::SetMenus(QMenu* DocMenu, QMenu* LegendMenu, QMenu* CurveGraphMenu, QMenu* BallonMenu,
                               QMenu* ContourMenu) {
  FDocMenu = DocMenu;
  FLegendMenu = LegendMenu;
  FCurveGraphMenu = CurveGraphMenu;
  FBallonMenu = BallonMenu;
  FContourMenu = ContourMenu;
}

void TForm_WekBallon::createDocPage() {
  FDoc = AddNotesPage(FPages, FDocMenu, FDocSheet);
  KeepFirstPages(FPages, 2);
}

void TForm_WekBallon::createOriginalPage() {
  if (!OriginalForm()) CreatePage(pk_Original);
}

void TForm_WekBallon::clearPages() { DeletePagesFrom(FPages, 1); }

TForm_BallonGraph* TForm_WekBallon::CreatePage(int32_t Kind) { return createPage(Kind, false); }

TForm_BallonGraph* TForm_WekBallon::createPage(int32_t Kind, bool Loading) {
  const bool loading = Loading;
  TForm_BallonGraph* original = Kind != pk_Original ? OriginalForm() : nullptr;
  auto* form = new TForm_BallonGraph(nullptr, loading);
  form->SetPopupMenus(FContourMenu, FBallonMenu, FLegendMenu, FCurveGraphMenu);
  form->SetTitleCallbacks([this](TQGraph_Base* G, std::string& Text) { HandleGetTitle(G, Text); },
                          [this](TQGraph_Base* G, const std::string& Text) { HandleSetTitle(G, Text); });
  auto* sheet = new TTabSheet_BallonProc(FPages, Kind, form);
  form->setFont(font());
  if (Kind != pk_Original) {
    const std::string kindName = ProcessingKindName(Kind);
    // A result is shown the way the Original page shows its balloon.
    if (original && !loading) form->AssignGraphSettings(*original);
    form->SetDataName(Title() + ", " + kindName);
    form->AddHistory(kindName);
  } else {
    form->SetDataName("Balloon");
  }
  KeepFirstPages(FPages, 2);
  FPages->setCurrentWidget(sheet);
  form->show();
  return form;
}

TTabSheet_BallonProc* TForm_WekBallon::sheetAt(int32_t Index) const {
  return dynamic_cast<TTabSheet_BallonProc*>(FPages->widget(Index));
}

int32_t TForm_WekBallon::PageCount() const { return FPages->count(); }

TForm_BallonGraph* TForm_WekBallon::GetPageForm(int32_t Kind) const {
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_BallonProc* s = sheetAt(i))
      if (TForm_BallonGraph* p = s->GetFormFor(Kind)) return p;
  return nullptr;
}

TTabSheet_BallonProc* TForm_WekBallon::ActiveSheet() const { return sheetAt(FPages->currentIndex()); }

TForm_BallonGraph* TForm_WekBallon::GetActiveForm() const {
  TTabSheet_BallonProc* s = ActiveSheet();
  return s ? s->Form : nullptr;
}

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

bool TForm_WekBallon::HasCloseButton(int32_t Index) const { return HasTabCloseButton(FPages, Index); }

bool TForm_WekBallon::ClosePage(int32_t Index) {
  if (Index <= 1 || Index >= FPages->count() || IsThreadRunning()) return false;
  QWidget* w = FPages->widget(Index);
  FPages->removeTab(Index);
  delete w;
  notifyMain();
  return true;
}

void TForm_WekBallon::pageChanged(int32_t) { ClearStatus(); }

void TForm_WekBallon::notifyMain() {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink()) sink->PostMessage(CM_WekWindowChanged, 0, 0);
}

bool TForm_WekBallon::originalHasValidCurve() const {
  TForm_BallonGraph* p = OriginalForm();
  if (!p) return false;
  TGlobalLockGuard lock;
  return p->BallonList().HasValidCurve(false);
}

// ---------------------------------------------------------------- status

void TForm_WekBallon::SetStatusText(const std::string& Text, bool RefreshNow) { FStatus->SetText(Text, RefreshNow); }
void TForm_WekBallon::SetProgress(int32_t Percent) { FStatus->SetProgress(Percent); }
void TForm_WekBallon::ClearStatus() { FStatus->Clear(); }

void TForm_WekBallon::ShowProcessingStatus(int32_t Kind) {
  SetStatusText("Processing: " + ProcessingKindName(Kind), true);
}

// ---------------------------------------------------------------- keys

bool TForm_WekBallon::eventFilter(QObject* Watched, QEvent* E) {
  if (int key = 0; IsCtrlShiftKeyRelease(this, Watched, E, key) && HandleTestKey(key)) return true;
  return TForm_Wek_Base::eventFilter(Watched, E);
}

bool TForm_WekBallon::HandleTestKey(int Key) {
  if (IsThreadRunning()) return false;
  const int digit = DigitOfKey(Key);
  TForm_BallonGraph* p = OriginalForm();
  if (digit < 0 || !p) return false;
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
  const bool idle = !IsThreadRunning();
  bool on = false;
  switch (cmd) {
    case cmd_Repeat: on = idle && originalHasValidCurve() && bool(ProcThreadMaker()); break;
    case cmd_Close: on = idle && FPages->currentIndex() > 1; break;
    case cmd_CreateCurve: on = idle && OriginalForm() != nullptr; break;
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
  ClearStatus();
  switch (cmd) {
    case cmd_Repeat: RepeatAll(); break;
    case cmd_Close: ClosePage(FPages->currentIndex()); break;
    case cmd_CreateCurve: OpenCreateByFormula(); break;
    case cmd_Assembler: OpenAssembler(); break;
    case cmd_Rms:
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
  auto* g = dynamic_cast<TQGraph_Ballon*>(GetActiveGraph());
  if (!g) return false;
  Action->setEnabled(g->isVisible() && g->HasData());
  return true;
}

bool TForm_WekBallon::ExecuteGraphAction(QAction* Action) {
  if (GraphActionKindOf(Action) != TGraphActionKind::Scale) return false;
  auto* g = dynamic_cast<TQGraph_Ballon*>(GetActiveGraph());
  if (!g) return false;
  g->ShowScalingDialog(this);
  return true;
}

bool TForm_WekBallon::ShowCreateCurveDialog() { return OpenCreateByFormula(); }

// ---------------------------------------------------------------- starting operations

void TForm_WekBallon::startThread(std::unique_ptr<TMyThread> Thread) {
  if (Thread) StartProcThread(std::move(Thread));
  SendToMainForm(0);
}

bool TForm_WekBallon::ConfirmStart(int32_t Kind) {
  static constexpr int32_t needDomain[] = {6, 9, 10, 11, 12, 14, 19};
  if (std::find(std::begin(needDomain), std::end(needDomain), Kind) != std::end(needDomain)) {
    int32_t domain = 0;
    {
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

void TForm_WekBallon::StartOperation(int32_t Kind) {
  if (IsThreadRunning()) {
    TerminateThread();
    return;
  }
  if (!ConfirmStart(Kind) || !ProcThreadMaker()) return;
  startThread(ProcThreadMaker()(*this, 1u << Kind, nullptr, nullptr, nullptr));
}

void TForm_WekBallon::StartMirror() {
  if (IsThreadRunning()) {
    TerminateThread();
    return;
  }
  if (!GetActiveProcPage(1u << pk_Original) || !ConfirmProcessingHere(pk_MirrorData)) return;
  if (!ProcThreadMaker()) return;
  startThread(ProcThreadMaker()(*this, 1u << pk_MirrorData, nullptr, nullptr, nullptr));
}

void TForm_WekBallon::RepeatAll() {
  if (IsThreadRunning()) return;
  uint32_t kinds = 0;
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_BallonProc* s = sheetAt(i); s && s->Kind > 0 && s->Kind <= MaxProcessingKind) kinds |= 1u << s->Kind;
  if (kinds == 0) return;
  std::vector<std::string> messages;
  std::unique_ptr<TNumParser> px, pn, pc;
  // The names the dialogs declare and the thread sets: a formula accepted there compiles here.
  auto tryParse = [&](int32_t Kind, const std::string& Names, const std::string& Formula,
                      std::unique_ptr<TNumParser>& Into) {
    if ((kinds & (1u << Kind)) == 0) return;
    try {
      Into = ParseFormulaWith(Names, Formula);
    } catch (const std::exception& e) {
      kinds &= ~(1u << Kind);
      messages.push_back(formatted(SInterpretationError, ProcessingKindName(Kind), e.what()));
    }
  };
  tryParse(pk_CalcAbscissa, "x", AbscissaFormula, px);
  tryParse(pk_CalcCurvesNToN, "x, y, z", Settings().FormulaNToN.Formula, pn);
  // The names of the coordinates dialog and those of a measuring position.
  tryParse(pk_CalcCoordinates, "y, r, theta, phi", CoordinatesFormula, pc);
  if (kinds != 0 && ProcThreadMaker())
    startThread(ProcThreadMaker()(*this, kinds, std::move(pn), std::move(pc), std::move(px)));
  if (!messages.empty()) {
    std::string text;
    for (const std::string& m : messages) text += (text.empty() ? "" : "\r\n") + m;
    ShowErrorMessage(text);
  }
}

bool TForm_WekBallon::OpenCreateByFormula() { return ShowCreateBallonDialog(*this); }

// ---------------------------------------------------------------- balloon assembler

TForm_BallonAssembler* TForm_WekBallon::AssemblerDialog() const {
  return dynamic_cast<TForm_BallonAssembler*>(CalcDialog(pk_BallonAssembler));
}

TForm_BallonAssembler* TForm_WekBallon::OpenAssembler() {
  if (IsThreadRunning()) return nullptr;
  if (TForm_BallonAssembler* open = AssemblerDialog()) {
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* d = new TForm_BallonAssembler(this, nullptr);
  SetCalcDialog(pk_BallonAssembler, d);
  d->SetHandlers([this](TForm_CalcBase* D) { UnregisterCalcDialog(D); },
                 [this](TForm_CalcBase* D) { StartAssembler(D); });
  d->UpdateCaption(Title());
  d->SetParams(FAssembler);
  PlaceFormNextToControl(this, d, 3);
  d->show();
  return d;
}

void TForm_WekBallon::StartAssembler(TForm_CalcBase* Dialog) {
  auto* d = dynamic_cast<TForm_BallonAssembler*>(Dialog);
  if (!d || d != AssemblerDialog() || IsThreadRunning()) {
    TerminateThread();
    return;
  }
  d->GetParams(FAssembler);
  const std::vector<TForm_Wek_Base*> windows = AssemblerWindowList()();
  std::unique_ptr<TMyThread> thread;
  if (!windows.empty()) {
    d->ShowStopButton();
    TForm_BallonGraph* result = OriginalForm();
    auto t = std::make_unique<TBallonAssemblerProcThread>(this, result);
    t->Setup(windows, FAssembler, result ? result->Graph_Contour : nullptr);
    thread = std::move(t);
  }
  startThread(std::move(thread));
}

// ---------------------------------------------------------------- graphs of the window

TQGraph_Base* TForm_WekBallon::GetActiveGraph() {
  TForm_BallonGraph* p = pageForm();
  return p ? p->GetFocusedGraph() : nullptr;
}

TQGraph_Base* TForm_WekBallon::GetGraphControl() {
  TForm_BallonGraph* p = GetActiveForm();
  return p ? p->Graph_Ballon : nullptr;
}

bool TForm_WekBallon::GetActiveProcPage(uint32_t Kinds) {
  TTabSheet_BallonProc* s = ActiveSheet();
  return s && s->Kind >= 0 && s->Kind < 32 && (Kinds & (1u << s->Kind)) != 0;
}

void TForm_WekBallon::CollectGraphControls(std::vector<TQGraph_Base*>& List) {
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

TQGraph_Base* TForm_WekBallon::GraphAtPoint(TPoint ScreenPoint) {
  TForm_BallonGraph* p = GetActiveForm();
  if (!p || !ContainsScreenPoint(ScreenPoint)) return nullptr;
  std::vector<TQGraph_Base*> shown;
  p->AddGraphsToList(shown);
  for (TQGraph_Base* g : shown)
    if (g->isVisible() && g->rect().contains(g->mapFromGlobal(QPoint(ScreenPoint.X, ScreenPoint.Y)))) return g;
  return nullptr;
}

bool TForm_WekBallon::IsProcPageGraph(TQGraph_Base* G) {
  if (!G) return false;
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_BallonProc* s = sheetAt(i); s && s->Form->OwnsGraph(G)) return true;
  return false;
}

bool TForm_WekBallon::ShowsGraphId(uint64_t Id) {
  if (Id == 0) return false;
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_BallonProc* s = sheetAt(i); s && s->Form->HasGraphWithStamp(Id)) return true;
  return false;
}

void TForm_WekBallon::SetNotes(const std::string& Text) { FDoc->SetText(Text); }
std::string TForm_WekBallon::GetNotes() { return FDoc->Text(); }

void TForm_WekBallon::AfterCreate() {
  createOriginalPage();
  TForm_Wek_Base::AfterCreate();
  if (TForm_BallonGraph* p = OriginalForm()) {
    {
      TGlobalLockGuard lock;
      p->BallonList().ResetLinkStatus();
    }
    if (isVisible()) p->GetFocusedGraph()->setFocus();
  }
}

void TForm_WekBallon::ClearModified() {
  TForm_Wek_Base::ClearModified();
  FDoc->ClearModified();
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_BallonProc* s = sheetAt(i)) s->Form->ClearModified();
}

// ---------------------------------------------------------------- copying

void TForm_WekBallon::AssignFrom(QWidget* Source, const std::string& Notes) {
  (void)Notes;
  createOriginalPage();
  auto* other = dynamic_cast<TForm_WekBallon*>(Source);
  TForm_BallonGraph* to = OriginalForm();
  if (!other || other == this || !to) return;
  TForm_BallonGraph* from = other->GetActiveForm() ? other->GetActiveForm() : other->OriginalForm();
  if (!from) return;
  to->AssignFrom(from);
  SetNotes(other->GetNotes());
  to->AddHistory("Copied");
  std::string title;
  MakeCopyCaption(other->Title(), title);
  if (!title.empty()) SetDocTitle(title);
}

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
  S.WriteBlockBegin(BallonWindowBlockVersion);
  FDoc->SaveToStream(S);
  WriteStoredPages(
      S, FPages, [this](int I) { return sheetAt(I)->Kind; }, [this, &S](int I) { sheetAt(I)->Form->SaveToStream(S); });
  S.WriteString(AbscissaFormula);
  S.WriteString(CoordinatesFormula);
  FAssembler.SaveToStream(S);
  S.WriteBlockEnd();
}

bool TForm_WekBallon::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  clearPages();
  const int32_t version = S.ReadBlockBegin(BallonWindowBlockVersion);
  if (version < 2) {
    // The first balloon window: its balloon alone.
    createPage(pk_Original, true)->LoadBalloonOnly(S, ApplyIds);
    S.ReadBlockEnd();
    return minimized;
  }
  FDoc->LoadFromStream(S);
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
  TBallonAssemblerData assembler;
  assembler.LoadFromStream(S);
  S.ReadBlockEnd();
  FAssembler.Clear();
  FAssembler.SetDefaults();
  FAssembler.Assign(assembler);
  createOriginalPage();
  if (active >= 0 && active < FPages->count()) FPages->setCurrentIndex(active);
  return minimized;
}

void TForm_WekBallon::AfterLoad(bool Flag) {
  createOriginalPage();
  FDoc->AfterLoad();
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_BallonProc* s = sheetAt(i)) s->Form->AfterLoad(Flag);
  TForm_Wek_Base::AfterLoad(Flag);
  if (TForm_BallonGraph* p = pageForm(); p && isVisible()) p->GetFocusedGraph()->setFocus();
}

// ---------------------------------------------------------------- registration

void RegisterBalloonWindowKind() {
  InstallBallonProcessing();
  RegisterWindowKind(wk_Balloon, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    return new TForm_WekBallon(Main, Mode);
  });
}

}  // namespace kelo
