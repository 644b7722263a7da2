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
#include "app/names/result_contour_graph.h"
#include "proc_core/core/create_thread_base.h"
#include "proc_core/core/graph_proc_thread.h"
#include "proc_core/dialogs/formula_dialogs.h"
#include "proc_core/dialogs/fourier_norm_dialogs.h"
#include "proc_core/dialogs/samsmo_dialogs.h"
#include "foundation/formula/parser.h"
#include "foundation/ui/procs.h"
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

// The window's own commands.
enum TCommand { cmd_None, cmd_Close, cmd_Rms, cmd_Projection, cmd_Repeat, cmd_Direct, cmd_Dialog, cmd_Create };

struct TCommandOf {
  const char* Name;
  TCommand Command;
  int32_t Kind;
};
constexpr TCommandOf Commands[] = {
    {"Action_Proc_Close", cmd_Close, 0},
    {"Action_Proc_Rms", cmd_Rms, 0},
    {"Action_Graph_Projection", cmd_Projection, 0},
    {"Action_Graph_CreateCurve", cmd_Create, 0},
    {"Action_Proc_Repeat", cmd_Repeat, 0},
    {"Action_Proc_ProcWinPart", cmd_Direct, pk_WindowedPart},
    {"Action_Proc_CalcXAxis", cmd_Dialog, pk_CalcXAxis},
    {"Action_Proc_LogSamSmo", cmd_Dialog, pk_SmoothingResponse},
    {"Action_Proc_Fourier", cmd_Dialog, pk_FourierGeneral},
    {"Action_Proc_Etc", cmd_Direct, pk_EnergyTimeCurve},
    {"Action_Proc_MinPhase", cmd_Direct, pk_MinimumPhase},
    {"Action_Proc_GDelay", cmd_Direct, pk_GroupDelay},
    {"Action_Proc_ContPhase", cmd_Direct, pk_ContinuousPhase},
    {"Action_Proc_CalcNToN", cmd_Dialog, pk_CalcCurvesNToN},
    {"Action_Proc_Mirror", cmd_Direct, pk_MirrorData},
    {"Action_Proc_Norm", cmd_Dialog, pk_Normalization},
    {"Action_Proc_FourierResponse", cmd_Direct, pk_FourierResponse},
    {"Action_Proc_CalcYAxis", cmd_Dialog, pk_CalcYAxis},
    {"Action_Proc_Resampling", cmd_Dialog, pk_Resampling},
    {"Action_Proc_Smoothing", cmd_Dialog, pk_Smoothing},
};

std::string withKind(const char* Format, const std::string& A, const std::string& B) {
  std::string s = Format;
  const size_t p = s.find("%s");
  if (p != std::string::npos) s.replace(p, 2, A);
  const size_t q = s.find("%s", p == std::string::npos ? 0 : p + A.size());
  if (q != std::string::npos) s.replace(q, 2, B);
  return s;
}

template <class D>
D& as(TForm_CalcBase& Dialog) {
  return static_cast<D&>(Dialog);
}

// The formula of a dialog, parsed with its variable names; a parse error is
// shown in the dialog's message pane and nothing starts.
template <class D>
std::unique_ptr<TNumParser> parseIn(D& Dialog, const std::string& Formula) {
  try {
    std::unique_ptr<TNumParser> p = ParseFormulaWith(Dialog.GetVariableNames(), Formula);
    Dialog.ShowParserMessage("");
    return p;
  } catch (const std::exception& e) {
    Dialog.ShowParserMessage(e.what());
    return nullptr;
  }
}

}  // namespace

bool IsContourDialogKind(int32_t Kind) {
  switch (Kind) {
    case pk_CalcXAxis: case pk_SmoothingResponse: case pk_FourierGeneral: case pk_CalcCurvesNToN:
    case pk_Normalization: case pk_CalcYAxis: case pk_Resampling: case pk_Smoothing: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- the page as the thread sees it

class TForm_WekContour::TPageAdapter : public IContourProcPage {
 public:
  explicit TPageAdapter(TForm_ContourGraph& Form) : F(Form), R(*Form.Contour) {}
  TForm_ContourGraph& F;
  TResultContourGraph R;

  TCurveDataListGraph& Data() override { return F.Contour->GetData(); }
  TCurveDataListGraph& CreateDataGrid(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    return F.Contour->CreateDataGrid(Points, Curves, Complex, Kind);
  }
  bool HasData() const override { return F.Contour->HasData(); }
  void ClearDataKeepCurves() override { F.ClearDataKeepCurves(); }
  void CopyContourSettings(IContourProcPage& Source) override {
    F.CopyContourSettings(static_cast<TPageAdapter&>(Source).F);
  }
  IResultContour& ResultContour() override { return R; }
  uint8_t& RangeFlags() override { return F.AutoRangeFlags; }
  void SetProcessWindowOff() override { F.Contour->SetProcessWindowActive(false); }
  void SetXRange(const TRange& Range) override { F.Contour->SetXRange(Range); }
  bool IsYPeriodic() override { return F.Contour->GetYPeriodic(); }
  void ApplyData(bool Periodic) override {
    F.Contour->SetYPeriodic(Periodic);
    F.Contour->DoDataChanged();
    F.RefreshContour();
  }
  const TCurveDataGraph* SectionCurve(int32_t Axis, int64_t Stamp) override {
    TQGraph_Curves* g = Axis == 0 ? F.Graph_X : F.Graph_Y;
    if (const TCurveDataGraph* c = Stamp != 0 ? g->FindCurve(Stamp) : nullptr) return c;
    return F.CurveOf(Axis == 0 ? TForm_ContourGraph::ds_XCut : TForm_ContourGraph::ds_YCut);
  }
};

TForm_WekContour::TPageAdapter* TForm_WekContour::adapterOf(TForm_ContourGraph* Form) {
  if (!Form) return nullptr;
  for (auto& [form, adapter] : FAdapters)
    if (form == Form) return adapter.get();
  FAdapters.emplace_back(Form, std::make_unique<TPageAdapter>(*Form));
  return FAdapters.back().second.get();
}

IContourProcPage* TForm_WekContour::FindContourPage(int32_t Kind) { return adapterOf(FindForm(Kind)); }

IContourProcPage* TForm_WekContour::AddContourPage(int32_t Kind) {
  TForm_ContourGraph* f = AddProcessingPage(Kind);
  return adapterOf(f);
}

void TForm_WekContour::ShowProcessingStatus(int32_t Kind) {
  SetStatusText("Processing: " + ProcessingKindName(Kind), true);
}

// ---------------------------------------------------------------- the dialogs' target

bool TContourFormTarget::HasComplexData() const {
  TQGraph_Contour* c = Window_.SourceContour();
  return c && c->GetData().IsComplex();
}

void TContourFormTarget::PreviewCurves(std::vector<TCurveDataGraph*>& List) const {
  if (TQGraph_Contour* c = Window_.SourceContour()) c->GetData().AddToList(List);
}

TQGraph_Base* TContourFormTarget::TargetGraph() const { return Window_.SourceContour(); }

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
    : TForm_Wek_Base(MainWindow, CreateMode, wk_Contour), FTarget(*this) {
  AssignLinkIds();
  FPages = AddPageControl(this, FStatus);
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
  FAdapters.clear();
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

bool TForm_WekContour::HasCloseButton(int32_t Index) const { return HasTabCloseButton(FPages, Index); }

void TForm_WekContour::updateCloseButtons() {
  // The notes page and the source page stay.
  KeepFirstPages(FPages, 2);
}

bool TForm_WekContour::ClosePage(int32_t Index) {
  if (Index <= 1 || Index >= FPages->count() || IsThreadRunning()) return false;
  QWidget* w = FPages->widget(Index);
  if (TTabSheet_ContourProc* sheet = sheetAt(Index))
    std::erase_if(FAdapters, [sheet](const auto& A) { return A.first == sheet->Form; });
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
  if (int key = 0; IsCtrlShiftKeyRelease(this, Watched, E, key) && !IsThreadRunning() && handleKey(key)) return true;
  return TForm_Wek_Base::eventFilter(Watched, E);
}

bool TForm_WekContour::handleKey(int Key) {
  if (Key == Qt::Key_M) {
    ToggleAlternativeCuts();
    return true;
  }
  // "1" .. "9" (or their shifted symbols), then ":" and ";".
  int n = -1;
  if (Key == Qt::Key_Colon || Key == Qt::Key_Semicolon) n = Key - Qt::Key_1;
  else if (const int digit = DigitOfKey(Key); digit >= 1) n = digit - 1;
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
  const TCommandOf* cmd = FindActionEntry(Commands, A);
  if (!cmd) return false;
  const bool idle = !IsThreadRunning();
  TForm_ContourGraph* f = ActiveForm();
  TQGraph_Contour* source = SourceContour();
  const bool data = source && source->HasData();
  bool on = false;
  switch (cmd->Command) {
    case cmd_Close: on = idle && FPages->currentIndex() > 1; break;
    case cmd_Rms: on = idle && f; break;
    case cmd_Projection: on = idle && f && f->CanShowSliderDialog(); break;
    case cmd_Create: on = idle; break;
    case cmd_Repeat: on = idle && data; break;
    case cmd_Direct:
      on = idle && (data || cmd->Kind == pk_MirrorData);
      if (cmd->Kind == pk_WindowedPart) on = on && source->IsProcessWindowBusy();
      break;
    case cmd_Dialog: on = idle && data; break;
    default: break;
  }
  A->setEnabled(on);
  return true;
}

bool TForm_WekContour::ExecuteAction(QAction* A) {
  const TCommandOf* cmd = FindActionEntry(Commands, A);
  if (!cmd) return false;
  ClearStatus();
  TForm_ContourGraph* f = ActiveForm();
  switch (cmd->Command) {
    case cmd_Close: ClosePage(FPages->currentIndex()); break;
    case cmd_Rms:
      if (f) f->ShowRmsDialog();
      break;
    case cmd_Projection:
      if (f && f->CanShowSliderDialog()) f->ShowSliderDialog();
      break;
    case cmd_Create: ShowCreateCurveDialog(); break;
    case cmd_Repeat: RepeatAll(); break;
    case cmd_Direct: StartOperation(cmd->Kind); break;
    case cmd_Dialog: OpenCalcDialog(cmd->Kind); break;
    default: break;
  }
  return true;
}

// ---------------------------------------------------------------- processing

bool TForm_WekContour::checkDomain(int32_t Kind) {
  if (!ProcessingKindNeedsDomain(Kind)) return true;
  TQGraph_Contour* c = SourceContour();
  if (c && c->GetData().GetCount() > 0 && c->GetDomainType() == dom_Other) {
    ShowErrorMessage(SDomainNotSpecified);
    return false;
  }
  return true;
}

void TForm_WekContour::startThread(std::unique_ptr<TContourProcThread> Thread) {
  if (!Thread) return;
  StartProcThread(std::move(Thread));
  notifyMain();
}

void TForm_WekContour::ThreadTerminated(TMyThread& Sender) {
  TForm_Wek_Base::ThreadTerminated(Sender);
  notifyMain();
}

void TForm_WekContour::StartOperation(int32_t Kind) {
  if (IsThreadRunning()) {
    TerminateThread();
    return;
  }
  if (!checkDomain(Kind) || !ConfirmProcessingHere(Kind)) return;
  auto t = std::make_unique<TContourProcThread>(this);
  t->AddOperation(Kind);
  startThread(std::move(t));
}

TForm_CalcBase* TForm_WekContour::OpenCalcDialog(int32_t Kind) {
  if (!IsContourDialogKind(Kind) || IsThreadRunning()) return nullptr;
  if (!ConfirmProcessingHere(Kind)) return nullptr;
  if (Kind == pk_SmoothingResponse && !checkDomain(Kind)) return nullptr;
  if (TForm_CalcBase* open = CalcDialog(Kind)) {
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  TForm_CalcBase* d = nullptr;
  const TWekWindowSettings& w = Settings();
  switch (Kind) {
    case pk_CalcXAxis:
    case pk_CalcYAxis: {
      auto* a = new TForm_CalcAbsc(this, &FTarget);
      if (Kind == pk_CalcXAxis)
        a->SetParams(w.FormulaXAxis, "x", pk_CalcXAxis);
      else
        a->SetParams(w.FormulaYAxis, "y", pk_CalcYAxis);
      d = a;
      break;
    }
    case pk_SmoothingResponse: {
      auto* x = new TForm_SamSmo(this, &FTarget);
      x->SetParams(w.ProcParams.SamSmo);
      d = x;
      break;
    }
    case pk_FourierGeneral: {
      auto* x = new TForm_CalcFourier(this, &FTarget);
      x->SetParams(w.ProcParams.Fourier);
      d = x;
      break;
    }
    case pk_CalcCurvesNToN: {
      auto* x = new TForm_CalcOrdi(this, &FTarget);
      x->SetParams(pk_CalcCurvesNToN, w.FormulaNToN);
      d = x;
      break;
    }
    case pk_Normalization: {
      auto* x = new TForm_CalcNorm(this, &FTarget);
      x->SetParams(w.NormParams);
      d = x;
      break;
    }
    case pk_Resampling: {
      auto* x = new TForm_Resampling(this, &FTarget);
      x->SetParams(w.ProcParams.Resampling);
      d = x;
      break;
    }
    case pk_Smoothing: {
      auto* x = new TForm_Smoothing(this, &FTarget);
      x->SetParams(w.ProcParams.Smoothing);
      d = x;
      break;
    }
    default: return nullptr;
  }
  SetCalcDialog(Kind, d);
  d->SetHandlers([this](TForm_CalcBase* D) { UnregisterCalcDialog(D); },
                 [this, Kind](TForm_CalcBase* D) { StartFromDialog(Kind, D); });
  d->UpdateCaption(Title());
  PlaceFormNextToControl(this, d, 3);
  d->show();
  return d;
}

std::unique_ptr<TContourProcThread> TForm_WekContour::threadFromDialog(int32_t Kind, TForm_CalcBase& D) {
  TWekWindowSettings& w = Settings();
  auto t = std::make_unique<TContourProcThread>(this);
  switch (Kind) {
    case pk_CalcXAxis:
    case pk_CalcYAxis: {
      auto& a = as<TForm_CalcAbsc>(D);
      std::string& formula = Kind == pk_CalcXAxis ? w.FormulaXAxis : w.FormulaYAxis;
      formula = a.GetFormula();
      std::unique_ptr<TNumParser> p = parseIn(a, formula);
      if (!p) return nullptr;
      if (Kind == pk_CalcXAxis)
        t->SetAbscissaFormula(std::move(p));
      else
        t->SetYAxisFormula(std::move(p));
      break;
    }
    case pk_SmoothingResponse:
      as<TForm_SamSmo>(D).GetParams(w.ProcParams.SamSmo);
      t->SetSamSmoParams(w.ProcParams.SamSmo);
      break;
    case pk_FourierGeneral:
      as<TForm_CalcFourier>(D).GetParams(w.ProcParams.Fourier);
      t->SetFourierParams(w.ProcParams.Fourier);
      break;
    case pk_CalcCurvesNToN: {
      auto& o = as<TForm_CalcOrdi>(D);
      o.GetParams(w.FormulaNToN);
      std::unique_ptr<TNumParser> p = parseIn(o, w.FormulaNToN.Formula);
      if (!p) return nullptr;
      t->SetOrdinateFormula(std::move(p), w.FormulaNToN);
      break;
    }
    case pk_Normalization:
      as<TForm_CalcNorm>(D).GetParams(w.NormParams);
      t->SetNormParams(w.NormParams);
      break;
    case pk_Resampling:
      as<TForm_Resampling>(D).GetParams(w.ProcParams.Resampling);
      t->SetResamplingParams(w.ProcParams.Resampling);
      break;
    case pk_Smoothing:
      as<TForm_Smoothing>(D).GetParams(w.ProcParams.Smoothing);
      t->SetSmoothingParams(w.ProcParams.Smoothing);
      break;
    default: return nullptr;
  }
  return t;
}

void TForm_WekContour::StartFromDialog(int32_t Kind, TForm_CalcBase* Dialog) {
  if (!IsContourDialogKind(Kind) || !Dialog || CalcDialog(Kind) != Dialog || IsThreadRunning()) {
    // OK reads "Stop" while an operation runs.
    TerminateThread();
    return;
  }
  std::unique_ptr<TContourProcThread> t = threadFromDialog(Kind, *Dialog);
  if (!t) return;
  Dialog->ShowStopButton();
  startThread(std::move(t));
}

void TForm_WekContour::RepeatAll() {
  if (IsThreadRunning()) return;
  uint32_t kinds = 0;
  for (int i = 2; i < FPages->count(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i); s && s->Kind > 0 && s->Kind <= MaxProcessingKind)
      kinds |= 1u << s->Kind;
  if (kinds == 0) return;
  const TWekWindowSettings& w = Settings();
  std::vector<std::string> messages;
  auto tryParse = [&](int32_t Kind, const std::string& Names, const std::string& Formula,
                      std::unique_ptr<TNumParser>& Into) {
    if ((kinds & (1u << Kind)) == 0) return;
    try {
      Into = ParseFormulaWith(Names, Formula);
    } catch (const std::exception& e) {
      kinds &= ~(1u << Kind);
      messages.push_back(withKind(SInterpretationError, ProcessingKindName(Kind), e.what()));
    }
  };
  std::unique_ptr<TNumParser> px, py, pnn;
  tryParse(pk_CalcXAxis, "x", w.FormulaXAxis, px);
  tryParse(pk_CalcYAxis, "y", w.FormulaYAxis, py);
  tryParse(pk_CalcCurvesNToN, "x, y, z", w.FormulaNToN.Formula, pnn);
  if (kinds != 0) {
    auto t = std::make_unique<TContourProcThread>(this);
    t->SetAllOperations(kinds, w.ProcParams, w.FormulaNToN, std::move(pnn), std::move(py), std::move(px),
                        w.NormParams);
    startThread(std::move(t));
  }
  if (!messages.empty()) {
    std::string text;
    for (const std::string& m : messages) text += (text.empty() ? "" : "\r\n") + m;
    ShowErrorMessage(text);
  }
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
  WriteStoredPages(
      S, FPages, [this](int I) { return sheetAt(I)->Kind; }, [this, &S](int I) { sheetAt(I)->Form->SaveToStream(S); });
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
  const int32_t active = ReadStoredPages(S, MaxStoredContourPages, pk_BallonAssembler,
                                         [&](int32_t Kind) { AddProcessingPage(Kind)->LoadFromStream(S, ApplyIds); });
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
