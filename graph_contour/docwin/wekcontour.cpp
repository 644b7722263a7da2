#include "graph_contour/docwin/wekcontour.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/docwin/page_parts.h"
#include "app/docwin/wekdoc.h"
#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/normalise.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/create_contour.h"
#include "graph_contour/window/contour_form.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/main_window_sink.h"

namespace kelo {

const char* const ContourTestSignalNames[ContourTestSignalCount] = {
    "LP   Kupfmueller", "LP   2nd order", "HP  2nd order",    "AP   2nd order", "Time rect", "Time sin(wo*t)",
    "Time cos(wo*t)",   "Time  exp(-t*wo)", "Rad piston",     "Rad piston2",    "Time rect sym"};

namespace {

// The window's own commands (the processing operations are not among them yet).
enum TCommand { cmd_None, cmd_Close, cmd_Rms, cmd_Projection, cmd_Create };

TCommand commandOf(const QAction* A) {
  if (!A) return cmd_None;
  const QString n = A->objectName();
  if (n == "Action_Proc_Close") return cmd_Close;
  if (n == "Action_Proc_Rms") return cmd_Rms;
  if (n == "Action_Graph_Projection") return cmd_Projection;
  if (n == "Action_Graph_CreateCurve") return cmd_Create;
  return cmd_None;
}

}  // namespace

// ---------------------------------------------------------------- the page

TTabSheet_ContourProc::TTabSheet_ContourProc(int32_t AKind, TForm_ContourGraph* AForm, QWidget* Parent)
    : QWidget(Parent), Kind(AKind), Form(AForm) {
  setObjectName(QString("tshc_%1").arg(AKind));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  AForm->setParent(this);
  AForm->setWindowFlags(Qt::Widget);
  lay->addWidget(AForm);
}

// ---------------------------------------------------------------- construction

TForm_WekContour::TForm_WekContour(QWidget* MainWindow, int32_t CreateMode)
    : TForm_Wek_Base(MainWindow, CreateMode, wk_Contour) {
  AssignLinkIds();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  FPages->setDocumentMode(true);
  FPages->setTabPosition(QTabWidget::South);
  FPages->setTabsClosable(true);
  lay->addWidget(FPages, 1);
  FStatus = std::make_unique<TDocStatusLine>(this);
  lay->addWidget(FStatus->Bar());
  connect(FPages, &QTabWidget::tabCloseRequested, this, [this](int I) { ClosePage(I); });
  connect(FPages, &QTabWidget::currentChanged, this, [this](int I) { pageChanged(I); });
  if (auto* main = dynamic_cast<TForm_WekMain*>(MainWindow); main && main->Actions)
    SetMenus(main->Actions->PopMenu_Doc, main->Actions->PopMenu_Curves, main->Actions->PopMenu_Graph,
             main->Actions->PopMenu_Slider, main->Actions->PopMenu_Contour);
  createDocPage();
  if (CreateMode != cm_Loading) createSourcePage();
  // The Ctrl+Shift keys reach the window from whichever of its controls has the focus.
  qApp->installEventFilter(this);
  resize(760, 520);
}

TForm_WekContour::~TForm_WekContour() {
  qApp->removeEventFilter(this);
  StopProcThread();
  clearPages();
}

void TForm_WekContour::SetMenus(QMenu* DocMenu, QMenu* CurvesMenu, QMenu* GraphMenu, QMenu* SliderMenu,
                                QMenu* ContourMenu) {
  FDocMenu = DocMenu;
  FCurvesMenu = CurvesMenu;
  FGraphMenu = GraphMenu;
  FSliderMenu = SliderMenu;
  FContourMenu = ContourMenu;
}

void TForm_WekContour::createDocPage() {
  FDoc = AddNotesPage(FPages, FDocMenu, FDocSheet);
  updateCloseButtons();
}

void TForm_WekContour::createSourcePage() {
  if (!SourceForm()) AddProcessingPage(pk_Original);
}

void TForm_WekContour::clearPages() {
  DeletePagesFrom(FPages, 1);
}

TForm_ContourGraph* TForm_WekContour::AddProcessingPage(int32_t Kind) {
  auto* form = new TForm_ContourGraph(nullptr, CreateMode() == cm_Loading || CreateMode() == cm_Copy);
  form->SetPopupMenus(FContourMenu, FSliderMenu, FCurvesMenu, FGraphMenu);
  auto* sheet = new TTabSheet_ContourProc(Kind, form, FPages);
  form->setFont(font());
  const std::string kindName = ProcessingKindName(Kind);
  if (Kind != pk_Original) {
    form->SetDataTitle(Title() + ", " + kindName);
    form->AddHistoryLine(kindName);
  } else {
    form->Contour->SetProcessWindowActive(true);
    // Open calculation dialogs follow the source page's cross-sections.
    for (TQGraph_Curves* g : {form->Graph_X, form->Graph_Y}) {
      g->OnCurvesDeleted = [this](TQGraph_Curves*) { NotifyCalcDialogs(); };
      g->OnLegendsChanged = [this](TQGraph_Curves*) { NotifyCalcDialogs(); };
      g->OnRefresh = [this](TQGraph_Base*) { NotifyCalcDialogs(); };
    }
  }
  form->SetTitleHandlers([this](TQGraph_Base* G, std::string& Text) { HandleGetTitle(G, Text); },
                         [this](TQGraph_Base* G, const std::string& Text) { HandleSetTitle(G, Text); });
  const int index = FPages->addTab(sheet, QString::fromStdString(kindName));
  updateCloseButtons();
  FPages->setCurrentIndex(index);
  form->show();
  return form;
}

TTabSheet_ContourProc* TForm_WekContour::sheetAt(int32_t Index) const {
  return dynamic_cast<TTabSheet_ContourProc*>(FPages->widget(Index));
}

int32_t TForm_WekContour::PageCount() const { return FPages->count(); }

TForm_ContourGraph* TForm_WekContour::FindForm(int32_t Kind) const {
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i); s && s->Kind == Kind) return s->Form;
  return nullptr;
}

TQGraph_Contour* TForm_WekContour::SourceContour() const {
  TForm_ContourGraph* f = SourceForm();
  return f ? f->Contour : nullptr;
}

TTabSheet_ContourProc* TForm_WekContour::ActiveSheet() const { return sheetAt(FPages->currentIndex()); }

TForm_ContourGraph* TForm_WekContour::ActiveForm() const {
  TTabSheet_ContourProc* s = ActiveSheet();
  return s ? s->Form : nullptr;
}

TForm_ContourGraph* TForm_WekContour::pageForm() const {
  TForm_ContourGraph* f = ActiveForm();
  return f ? f : SourceForm();
}

bool TForm_WekContour::HasCloseButton(int32_t Index) const {
  if (Index < 0 || Index >= FPages->count()) return false;
  return FPages->tabBar()->tabButton(Index, QTabBar::RightSide) != nullptr ||
         FPages->tabBar()->tabButton(Index, QTabBar::LeftSide) != nullptr;
}

void TForm_WekContour::updateCloseButtons() {
  // The notes page and the source page stay.
  KeepFirstPages(FPages, 2);
}

bool TForm_WekContour::ClosePage(int32_t Index) {
  if (Index <= 1 || Index >= FPages->count() || IsThreadRunning()) return false;
  QWidget* w = FPages->widget(Index);
  FPages->removeTab(Index);
  delete w;
  notifyMain();
  return true;
}

void TForm_WekContour::pageChanged(int32_t) { ClearStatus(); }

void TForm_WekContour::notifyMain() {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink()) sink->PostMessage(CM_WekWindowChanged, 0, 0);
}

// ---------------------------------------------------------------- status

void TForm_WekContour::SetStatusText(const std::string& Text, bool RefreshNow) { FStatus->SetText(Text, RefreshNow); }

void TForm_WekContour::SetProgress(int32_t Percent) { FStatus->SetProgress(Percent); }

void TForm_WekContour::ClearStatus() { FStatus->Clear(); }

// ---------------------------------------------------------------- keys

bool TForm_WekContour::eventFilter(QObject* Watched, QEvent* E) {
  if (E->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(E);
    auto* w = qobject_cast<QWidget*>(Watched);
    const Qt::KeyboardModifiers m = k->modifiers();
    // Key events pass the filter once per widget they travel through: only the first counts.
    if (w && (w == this || isAncestorOf(w)) && w == QApplication::focusWidget() && !k->isAutoRepeat() &&
        (m & Qt::ShiftModifier) && (m & Qt::ControlModifier) && !IsThreadRunning() && handleKey(k->key()))
      return true;
  }
  return TForm_Wek_Base::eventFilter(Watched, E);
}

bool TForm_WekContour::handleKey(int Key) {
  if (Key == Qt::Key_M) {
    ToggleAlternativeCuts();
    return true;
  }
  // With Shift held the digit keys report their shifted symbols on most layouts.
  static const int shifted[] = {Qt::Key_Exclam, Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
                                Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                Qt::Key_ParenLeft};
  int n = -1;
  if (Key >= Qt::Key_1 && Key <= Qt::Key_Semicolon) n = Key - Qt::Key_1;  // "1" .. "9", ":" and ";"
  for (int i = 0; i < 9; ++i)
    if (Key == shifted[i]) n = i;
  if (n < 0) return false;
  FillTestSignal(n);
  return true;
}

void TForm_WekContour::ToggleAlternativeCuts() {
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i)) s->Form->ToggleAlternativeCut();
}

void TForm_WekContour::FillTestSignal(int32_t Number) {
  TForm_ContourGraph* f = SourceForm();
  if (!f || Number < 0 || Number >= ContourTestSignalCount) return;
  TQGraph_Contour& c = *f->Contour;
  f->ClearDataKeepCurves();
  c.SetAxisLegendText(ai_Value, ContourTestSignalNames[Number]);
  c.SetYRange(TRange{0.0, 360.0});
  if (Number <= 9) {
    const bool time = Number >= 4 && Number <= 7;
    constexpr int32_t curves = 37, points = 1000;
    const TRange range = time ? TRange{0.0, 2.0} : TRange{20.0, 20000.0};
    c.SetAxisLegendText(ai_X, time ? "Time" : "Frequency");
    c.SetAxisUnitType(ai_X, time ? ut_Time : ut_Frequency);
    c.SetXScaleType(time ? st_Linear : st_LogPos);
    c.SetXRange(range);
    const TDataKindRec kind = time ? TDataKindRec{dom_Time, 0, 1.0} : TDataKindRec{dom_Frequency, 3, 1.0};
    TCurveDataListGraph& l = c.CreateDataGrid(points, curves, !time, kind);
    TGlobalLockGuard lock;
    for (int32_t i = 0; i < curves; ++i) {
      TCurveDataGraph& k = *l.GetCurve(i);
      // The piston of number 9 runs over the front half only.
      const double param = Number == 9 ? -90.0 + i * 180.0 / 36.0 : i * 360.0 / curves;
      k.Init(points, time ? 0 : 1);
      k.Count = 0;
      k.ExtParams.ParamValues[2] = param;
      k.SetParamValue(param);
      if (time)
        FillTestResponseTime(Number, range, k, 2.0);
      else
        FillTestResponseFreq(Number, range, k, 1000.0);
      k.UpdateXRange();
    }
    l.CheckCurves();
    l.SetPeriodic(Number != 9);
  }
  c.DoDataChanged();
  f->RefreshContour();
}

// ---------------------------------------------------------------- actions

bool TForm_WekContour::UpdateAction(QAction* A) {
  const TCommand cmd = commandOf(A);
  if (cmd == cmd_None) return false;
  const bool idle = !IsThreadRunning();
  TForm_ContourGraph* f = ActiveForm();
  bool on = false;
  switch (cmd) {
    case cmd_Close: on = idle && FPages->currentIndex() > 1; break;
    case cmd_Rms: on = idle && f; break;
    case cmd_Projection: on = idle && f && f->CanShowSliderDialog(); break;
    case cmd_Create: on = idle; break;
    default: break;
  }
  A->setEnabled(on);
  return true;
}

bool TForm_WekContour::ExecuteAction(QAction* A) {
  const TCommand cmd = commandOf(A);
  if (cmd == cmd_None) return false;
  ClearStatus();
  TForm_ContourGraph* f = ActiveForm();
  switch (cmd) {
    case cmd_Close: ClosePage(FPages->currentIndex()); break;
    case cmd_Rms:
      if (f) f->ShowRmsDialog();
      break;
    case cmd_Projection:
      if (f && f->CanShowSliderDialog()) f->ShowSliderDialog();
      break;
    case cmd_Create: ShowCreateCurveDialog(); break;
    default: break;
  }
  return true;
}

// Graph commands while the focus is outside the window (after a dialog, say): the
// active page's shown graph answers. With the focus inside, the focus chain has asked.
bool TForm_WekContour::UpdateGraphAction(QAction* Action) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && isAncestorOf(focus)) return false;
  TForm_ContourGraph* f = ActiveForm();
  TQGraph_Base* g = f ? f->GetFocusGraph() : nullptr;
  return g && f->ActionUpdateTarget(Action, g);
}

bool TForm_WekContour::ExecuteGraphAction(QAction* Action) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && isAncestorOf(focus)) return false;
  TForm_ContourGraph* f = ActiveForm();
  TQGraph_Base* g = f ? f->GetFocusGraph() : nullptr;
  return g && f->ActionExecuteTarget(Action, g);
}

bool TForm_WekContour::ShowCreateCurveDialog() { return ShowCreateContourDialog(*this); }

// ---------------------------------------------------------------- graphs of the window

TQGraph_Base* TForm_WekContour::GetActiveGraph() {
  TForm_ContourGraph* f = pageForm();
  return f ? f->GetActiveGraph() : nullptr;
}

TQGraph_Base* TForm_WekContour::GetGraphControl() {
  TForm_ContourGraph* f = ActiveForm();
  return f ? f->Contour : nullptr;
}

bool TForm_WekContour::GetActiveProcPage(uint32_t Kinds) {
  TTabSheet_ContourProc* s = ActiveSheet();
  return s && s->Kind >= 0 && s->Kind < 32 && (Kinds & (1u << s->Kind)) != 0;
}

void TForm_WekContour::CollectGraphControls(std::vector<TQGraph_Base*>& List) {
  if (TForm_ContourGraph* f = ActiveForm())
    f->GetVisibleGraphs(List);
  else if (TQGraph_Contour* c = SourceContour())
    List.push_back(c);
}

TQGraph_Base* TForm_WekContour::GetMainGraph() { return SourceContour(); }

bool TForm_WekContour::IsMainGraph(TQGraph_Base* G) { return G && G == SourceContour(); }

bool TForm_WekContour::IsShownGraphControl(QWidget* Control) {
  TForm_ContourGraph* f = ActiveForm();
  if (!f || !Control) return false;
  std::vector<TQGraph_Base*> shown;
  f->GetVisibleGraphs(shown);
  return std::find(shown.begin(), shown.end(), Control) != shown.end();
}

TQGraph_Base* TForm_WekContour::GraphAtPoint(TPoint ScreenPoint) {
  const QPoint p(ScreenPoint.X, ScreenPoint.Y);
  TForm_ContourGraph* f = ActiveForm();
  if (!f || !rect().contains(mapFromGlobal(p))) return nullptr;
  return f->GraphAtScreenPoint(p);
}

bool TForm_WekContour::IsProcPageGraph(TQGraph_Base* G) {
  if (!G) return false;
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i); s && s->Form->OwnsGraph(G)) return true;
  return false;
}

bool TForm_WekContour::ShowsGraphId(uint64_t Id) {
  if (Id == 0) return false;
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i); s && s->Form->OwnsGraphId(Id)) return true;
  return false;
}

void TForm_WekContour::SetNotes(const std::string& Text) { FDoc->SetText(Text); }
std::string TForm_WekContour::GetNotes() { return FDoc->Text(); }

void TForm_WekContour::ShowProperties(TPoint ScreenPoint) {
  TForm_Wek_Base::ShowProperties(ScreenPoint);
  if (TQGraph_Contour* c = SourceContour()) c->ShowPropertiesDialog(ScreenPoint.X, ScreenPoint.Y);
}

void TForm_WekContour::AfterCreate() {
  createSourcePage();
  TForm_Wek_Base::AfterCreate();
  if (TForm_ContourGraph* f = SourceForm()) {
    {
      TGlobalLockGuard lock;
      f->Contour->GetData().ResetLinkStatus();
    }
    if (isVisible()) f->Contour->setFocus();
  }
}

void TForm_WekContour::ClearModified() {
  TForm_Wek_Base::ClearModified();
  FDoc->ClearModified();
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i)) s->Form->ClearModified();
}

// ---------------------------------------------------------------- copying into the source page

void TForm_WekContour::AssignFrom(QWidget* Source, const std::string& Notes) {
  createSourcePage();
  TForm_ContourGraph* f = SourceForm();
  if (!f || !Source || Source == this) return;
  std::string title;
  if (auto* other = dynamic_cast<TForm_WekContour*>(Source)) {
    TForm_ContourGraph* from = other->ActiveForm() ? other->ActiveForm() : other->SourceForm();
    if (!from) return;
    f->AssignFrom(from);
    SetNotes(other->GetNotes());
    f->AddHistoryLine("Copied");
    MakeCopyCaption(other->Title(), title);
  } else if (auto* graph = dynamic_cast<TQGraph_Base*>(Source)) {
    std::string caption;
    if (graph->OnGetCaption) graph->OnGetCaption(graph, caption);
    f->AssignFrom(graph);
    SetNotes(Notes);
    if (graph->IsContour()) {
      f->AddHistoryLine("Copied");
      MakeCopyCaption(caption, title);
    } else {
      f->AddHistoryLine("Converted from Cartesian to Contour");
      AddConvertedFromPrefix(caption, title);
    }
  } else {
    return;
  }
  f->Contour->SetProcessWindowActive(true);
  if (!title.empty()) SetDocTitle(title);
}

// ---------------------------------------------------------------- saving and loading

void TForm_WekContour::SaveToStream(TQStreamer& S) {
  TForm_Wek_Base::SaveToStream(S);
  S.WriteBlockBegin(WekContourBlockVersion);
  FDoc->SaveToStream(S);
  S.WriteInteger(FPages->count());
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i)) {
      S.WriteEnum(s->Kind);
      s->Form->SaveToStream(S);
    }
  S.WriteInteger(FPages->currentIndex());
  S.WriteBlockEnd();
}

bool TForm_WekContour::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  clearPages();
  // A project or form file of a program version without contour windows holds only the
  // window settings: the window opens empty, and what follows stays unread.
  const int64_t at = S.GetPosition();
  int32_t mark = 0;
  if (S.GetSize() - at >= 4) S.ReadInteger(mark);
  S.SetPosition(at);
  bool own = false;
  if (mark == 100 + WekContourBlockVersion) {
    // The trailer of an enclosing block can read the same: only a whole block header counts.
    try {
      S.ReadBlockBegin(WekContourBlockVersion);
      own = true;
    } catch (const std::exception&) {
      S.SetPosition(at);
    }
  }
  if (!own) {
    createSourcePage();
    return minimized;
  }
  FDoc->LoadFromStream(S);
  int32_t n = 0;
  S.ReadInteger(n);
  if (n < 1 || n - 1 > MaxStoredContourPages) RaiseStreamReadError();
  for (int32_t i = 0; i < n - 1; ++i) {
    int32_t kind = 0;
    S.ReadEnum(kind);
    // One source page, first; result pages of the processing kinds.
    const bool source = FindForm(pk_Original) == nullptr;
    if (kind < 0 || kind > pk_BallonAssembler || (kind == pk_Original) != source) RaiseStreamReadError();
    AddProcessingPage(kind)->LoadFromStream(S, ApplyIds);
  }
  int32_t active = 1;
  S.ReadInteger(active);
  S.ReadBlockEnd();
  createSourcePage();
  if (active >= 0 && active < FPages->count()) FPages->setCurrentIndex(active);
  return minimized;
}

void TForm_WekContour::AfterLoad(bool Flag) {
  createSourcePage();
  FDoc->AfterLoad();
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i)) s->Form->AfterLoad(Flag);
  TForm_Wek_Base::AfterLoad(Flag);
  if (TForm_ContourGraph* f = pageForm(); f && isVisible())
    if (TQGraph_Base* g = f->GetFocusGraph()) g->setFocus();
}

// ---------------------------------------------------------------- registration

void RegisterContourWindowKind() {
  RegisterWindowKind(wk_Contour, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    return new TForm_WekContour(Main, Mode);
  });
}

}  // namespace kelo
