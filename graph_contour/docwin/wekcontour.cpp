/*
 * Runs a contour window whose tabs are a notes page, a source page and result pages named by
 * processing kind. Actions, keys and dialogs lead to StartOperation, StartFromDialog or RepeatAll,
 * which each hand a TContourProcThread to the window host; the thread finds or adds pages through
 * the IContourProcPage adapters defined here. The window settings are shared: dialogs are filled
 * from them and write back to them, and a repeated run reads them again. One thread runs at a
 * time, so commands test IsThreadRunning first, and some starts then act as a stop. Construction,
 * loading and copying each go through createSourcePage, so later calls can count on a source page.
 */
#include "graph_contour/docwin/wekcontour.h"

#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>

#include "app/docwin/wekdoc.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "app/names/result_contour_graph.h"
#include "proc_core/core/graph_proc_thread.h"
#include "proc_core/core/repeat_run.h"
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

// The index is the signal number used by FillTestSignal and the text becomes the value axis
// legend. Order therefore matters, and with fewer texts than ContourTestSignalCount the remaining
// entries would be null pointers.
const char* const ContourTestSignalNames[ContourTestSignalCount] = {
    "LP   Kupfmueller", "LP   2nd order", "HP  2nd order",    "AP   2nd order", "Time rect", "Time sin(wo*t)",
    "Time cos(wo*t)",   "Time  exp(-t*wo)", "Rad piston",     "Rad piston2",    "Time rect sym"};

namespace {

// The window's own commands.
enum TCommand { cmd_None, cmd_Close, cmd_Rms, cmd_Projection, cmd_Repeat, cmd_Direct, cmd_Dialog, cmd_Create };

// Ties an action's object name to a command. Kind is read for cmd_Direct and cmd_Dialog only and
// is 0 for the others.
struct TCommandOf {
  const char* Name;
  TCommand Command;
  int32_t Kind;
};
// A direct entry needs nothing but its line here. A dialog entry also needs its kind in
// IsContourDialogKind, OpenCalcDialog and threadFromDialog.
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

// The cast is not checked: the caller's Kind must be the one for which OpenCalcDialog created this
// dialog class.
template <class D>
D& as(TForm_CalcBase& Dialog) {
  return static_cast<D&>(Dialog);
}

}  // namespace

// Gate for OpenCalcDialog and StartFromDialog. A kind missing here is turned away before their
// switches are reached, even if these have a case for it.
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
  // The adapter keeps references into the form and its contour, so it must not outlive the form.
  // The sheet that holds the form owns the adapter.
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
    // Valid because the pages handed out by this window come from adapterOf and are therefore
    // TPageAdapter objects.
    F.CopyContourSettings(static_cast<TPageAdapter&>(Source).F);
  }
  IResultContour& ResultContour() override { return R; }
  uint8_t& RangeFlags() override { return F.AutoRangeFlags; }
  void SetProcessWindowOff() override { F.Contour->SetProcessWindowActive(false); }
  void SetXRange(const TRange& Range) override { F.Contour->SetXRange(Range); }
  bool IsYPeriodic() override { return F.Contour->GetYPeriodic(); }
  void ApplyData(bool Periodic) override {
    // The periodic flag is set before the change is announced and the contour refreshed, so both
    // steps already work with the new value.
    F.Contour->SetYPeriodic(Periodic);
    F.Contour->DoDataChanged();
    F.RefreshContour();
  }
  const TCurveDataGraph* SectionCurve(int32_t Axis, int64_t Stamp) override {
    // Axis 0 selects the x section graph, any other value the y section graph. A stamp of 0, or
    // one whose curve is no longer in the graph, falls back to the current cut of that axis.
    TQGraph_Curves* g = Axis == 0 ? F.Graph_X : F.Graph_Y;
    if (const TCurveDataGraph* c = Stamp != 0 ? g->FindCurve(Stamp) : nullptr) return c;
    return F.CurveOf(Axis == 0 ? TForm_ContourGraph::ds_XCut : TForm_ContourGraph::ds_YCut);
  }
};

IContourProcPage* TForm_WekContour::adapterOf(TForm_ContourGraph* Form) {
  // The sheet is found as the direct parent of the form; without a form or such a parent the
  // result is null.
  auto* s = Form ? dynamic_cast<TTabSheet_ContourProc*>(Form->parentWidget()) : nullptr;
  if (!s) return nullptr;
  // Created at the first request and kept in the sheet, so repeated requests for a page return the
  // same object.
  if (!s->Adapter) s->Adapter = std::make_unique<TPageAdapter>(*Form);
  return s->Adapter.get();
}

IContourProcPage* TForm_WekContour::FindContourPage(int32_t Kind) { return adapterOf(FindForm(Kind)); }

IContourProcPage* TForm_WekContour::AddContourPage(int32_t Kind) {
  TForm_ContourGraph* f = AddProcessingPage(Kind);
  return adapterOf(f);
}

void TForm_WekContour::ShowProcessingStatus(int32_t Kind) { ShowKindStatus(Kind, true); }

// ---------------------------------------------------------------- the dialogs' target

bool TContourFormTarget::HasComplexData() const {
  // Dialogs look at the source page, whichever page is in front. A window without one counts as
  // not complex.
  TQGraph_Contour* c = Window_.SourceContour();
  return c && c->GetData().IsComplex();
}

void TContourFormTarget::PreviewCurves(std::vector<TCurveDataGraph*>& List) const {
  if (TQGraph_Contour* c = Window_.SourceContour()) c->GetData().AddToList(List);
}

TQGraph_Base* TContourFormTarget::TargetGraph() const { return Window_.SourceContour(); }

// ---------------------------------------------------------------- the page

namespace {
// The form as a plain widget, whatever window flags it had.
QWidget* plainWidget(QWidget* Form) {
  // A form that kept top-level window flags would open as a window of its own instead of filling
  // the tab.
  Form->setWindowFlags(Qt::Widget);
  return Form;
}
}  // namespace

TTabSheet_ContourProc::TTabSheet_ContourProc(int32_t AKind, TForm_ContourGraph* AForm, QWidget* Parent)
    : TTabSheet_Paged(AKind, QString("tshc_%1").arg(AKind), plainWidget(AForm), Parent), Form(AForm) {}

// Defined here and not in the header, because deleting the Adapter needs the complete TPageAdapter
// class.
TTabSheet_ContourProc::~TTabSheet_ContourProc() = default;

void TTabSheet_ContourProc::ClearModified() { Form->ClearModified(); }
void TTabSheet_ContourProc::SaveToStream(TQStreamer& S) { Form->SaveToStream(S); }
void TTabSheet_ContourProc::AfterLoad(bool Flag) { Form->AfterLoad(Flag); }
bool TTabSheet_ContourProc::OwnsGraph(TQGraph_Base* G) const { return Form->OwnsGraph(G); }
bool TTabSheet_ContourProc::ShowsGraphId(uint64_t Id) const { return Form->OwnsGraphId(Id); }

// ---------------------------------------------------------------- construction

TForm_WekContour::TForm_WekContour(QWidget* MainWindow, int32_t CreateMode)
    : TForm_WekPagedHost(MainWindow, CreateMode, wk_Contour, TPageTabs::Below), FTarget(*this) {
  // When loading, LoadFromStream supplies the pages, either stored ones or an empty source page.
  if (CreateMode != cm_Loading) createSourcePage();
  WatchCtrlShiftKeys();
  resize(760, 520);
}

// Pages are released in this destructor because their handlers capture the window; once this body
// has ended, its own members are destroyed.
TForm_WekContour::~TForm_WekContour() { ReleasePages(); }

// Does nothing if a source page exists, so each way of creating or filling a window can call it
// without making a second one.
void TForm_WekContour::createSourcePage() {
  if (!SourceForm()) AddProcessingPage(pk_Original);
}

TForm_ContourGraph* TForm_WekContour::AddProcessingPage(int32_t Kind) {
  // The form starts without a parent and is put into the sheet, which goes into the tab widget.
  // The flag tells the form that its content will come from a stream or a copy.
  auto* form = new TForm_ContourGraph(nullptr, CreateMode() == cm_Loading || CreateMode() == cm_Copy);
  form->SetPopupMenus(Menus().Contour, Menus().Slider, Menus().Curves, Menus().Graph);
  auto* sheet = new TTabSheet_ContourProc(Kind, form, PageControl());
  form->setFont(font());
  const std::string kindName = ProcessingKindName(Kind);
  if (Kind != pk_Original) {
    // A result in a window titled "Directivity" gets "Directivity, " and the name of its kind as
    // data title, while the source page gets neither title nor history line here.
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
  const int index = PageControl()->addTab(sheet, QString::fromStdString(kindName));
  // The notes page and the source page stay.
  KeepFirstPages(PageControl(), 2);
  // The new page comes to the front. LoadFromStream adds pages one by one and so has to select the
  // stored active page at the end.
  PageControl()->setCurrentIndex(index);
  // Qt can hide a widget when its window flags change, as plainWidget may have done, so the form
  // is shown explicitly.
  form->show();
  return form;
}

TTabSheet_ContourProc* TForm_WekContour::sheetAt(int32_t Index) const {
  // The notes page is a different kind of sheet, so the cast gives null for it, and callers use
  // that to recognise it.
  return dynamic_cast<TTabSheet_ContourProc*>(PageSheet(Index));
}

TForm_ContourGraph* TForm_WekContour::FindForm(int32_t Kind) const {
  // Goes from left to right and returns the first page of the kind, skipping the notes at index 0.
  for (int i = 1; i < PageCount(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i); s && s->Kind == Kind) return s->Form;
  return nullptr;
}

TQGraph_Contour* TForm_WekContour::SourceContour() const {
  TForm_ContourGraph* f = SourceForm();
  return f ? f->Contour : nullptr;
}

TTabSheet_ContourProc* TForm_WekContour::ActiveSheet() const { return sheetAt(PageControl()->currentIndex()); }

TForm_ContourGraph* TForm_WekContour::ActiveForm() const {
  TTabSheet_ContourProc* s = ActiveSheet();
  return s ? s->Form : nullptr;
}

TForm_ContourGraph* TForm_WekContour::pageForm() const {
  // On the notes page the source page stands in. Code that must tell the notes page apart uses
  // ActiveForm, which returns null there.
  TForm_ContourGraph* f = ActiveForm();
  return f ? f : SourceForm();
}

// ---------------------------------------------------------------- keys

bool TForm_WekContour::HandleCtrlShiftKey(int Key) {
  // A test signal would replace the source data while the thread may be reading it. False leaves
  // the key unhandled.
  if (IsThreadRunning()) return false;
  if (Key == Qt::Key_M) {
    ToggleAlternativeCuts();
    return true;
  }
  // "1" .. "9" (or their shifted symbols), then ":" and ";".
  int n = -1;
  // The two characters follow "9" in the character table, so the subtraction continues the digits:
  // ":" gives 9 and ";" gives 10, the last two signals.
  if (Key == Qt::Key_Colon || Key == Qt::Key_Semicolon) n = Key - Qt::Key_1;
  else if (const int digit = DigitOfKey(Key); digit >= 1) n = digit - 1;
  // "0" and keys that are no digit leave n at -1.
  if (n < 0) return false;
  FillTestSignal(n);
  return true;
}

void TForm_WekContour::ToggleAlternativeCuts() {
  // Each page flips its own state, so pages that differed before still differ afterwards.
  for (int i = 1; i < PageCount(); ++i)
    if (TTabSheet_ContourProc* s = sheetAt(i)) s->Form->ToggleAlternativeCut();
}

void TForm_WekContour::FillTestSignal(int32_t Number) {
  TForm_ContourGraph* f = SourceForm();
  // Valid numbers are 0 to ContourTestSignalCount - 1. Anything else returns before the old data
  // is cleared.
  if (!f || Number < 0 || Number >= ContourTestSignalCount) return;
  TQGraph_Contour& c = *f->Contour;
  f->ClearDataKeepCurves();
  c.SetAxisLegendText(ai_Value, ContourTestSignalNames[Number]);
  c.SetYRange(TRange{0.0, 360.0});
  // Number 10 skips the block: the source ends up empty, with the new legend and the y range of 0
  // to 360.
  if (Number <= 9) {
    // Numbers 4 to 7 are real time signals over 0 to 2. The others are complex responses over 20
    // to 20000 on a logarithmic axis.
    const bool time = Number >= 4 && Number <= 7;
    constexpr int32_t curves = 37, points = 1000;
    const TRange range = time ? TRange{0.0, 2.0} : TRange{20.0, 20000.0};
    c.SetAxisLegendText(ai_X, time ? "Time" : "Frequency");
    c.SetAxisUnitType(ai_X, time ? ut_Time : ut_Frequency);
    c.SetXScaleType(time ? st_Linear : st_LogPos);
    c.SetXRange(range);
    const TDataKindRec kind = time ? TDataKindRec{dom_Time, 0, 1.0} : TDataKindRec{dom_Frequency, 3, 1.0};
    TCurveDataListGraph& l = c.CreateDataGrid(points, curves, !time, kind);
    // Held while the curves are filled and checked. It is released at the end of the block, before
    // the graph is told about the change.
    TGlobalLockGuard lock;
    // For number 9 the step is 5 degrees, so curve 18 lies at 0 and curve 36 at 90. The other
    // signals step by 360 / 37, which ends near 350.27 and leaves the first curve as the next
    // neighbour.
    for (int32_t i = 0; i < curves; ++i) {
      TCurveDataGraph& k = *l.GetCurve(i);
      // The piston of number 9 runs over the front half only.
      const double param = Number == 9 ? -90.0 + i * 180.0 / 36.0 : i * 360.0 / curves;
      k.Init(points, time ? 0 : 1);
      k.Count = 0;
      // The angle is stored twice, in the extended parameters and as the curve's parameter value,
      // and both must agree.
      k.ExtParams.ParamValues[2] = param;
      k.SetParamValue(param);
      if (time)
        FillTestResponseTime(Number, range, k, 2.0);
      else
        FillTestResponseFreq(Number, range, k, 1000.0);
      // Comes after the fill, since the range is taken from the points.
      k.UpdateXRange();
    }
    l.CheckCurves();
    // Only a full circle may be joined from its last curve to its first; number 9 covers half of
    // it.
    l.SetPeriodic(Number != 9);
  }
  c.DoDataChanged();
  f->RefreshContour();
}

// ---------------------------------------------------------------- actions

bool TForm_WekContour::UpdateAction(QAction* A) {
  const TCommandOf* cmd = FindActionEntry(Commands, A);
  // False passes the action on as not the window's own, and its enabled state stays untouched.
  if (!cmd) return false;
  const bool idle = !IsThreadRunning();
  TForm_ContourGraph* f = ActiveForm();
  TQGraph_Contour* source = SourceContour();
  const bool data = source && source->HasData();
  bool on = false;
  switch (cmd->Command) {
    // Index 0 is the notes page and 1 the source page, so closing starts at index 2.
    case cmd_Close: on = idle && PageControl()->currentIndex() > 1; break;
    case cmd_Rms: on = idle && f; break;
    case cmd_Projection: on = idle && f && f->CanShowSliderDialog(); break;
    case cmd_Create: on = idle; break;
    case cmd_Repeat: on = idle && data; break;
    case cmd_Direct:
      // Mirroring is offered even when the source page is empty; the other direct commands need
      // data.
      on = idle && (data || cmd->Kind == pk_MirrorData);
      // The test of "on" comes first and protects the pointer: for this kind it can be true only
      // if the source exists and has data.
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
  // An old status text goes only once the action is known to be the window's own.
  ClearStatus();
  TForm_ContourGraph* f = ActiveForm();
  switch (cmd->Command) {
    case cmd_Close: ClosePage(PageControl()->currentIndex()); break;
    case cmd_Rms:
      if (f) f->ShowRmsDialog();
      break;
    case cmd_Projection:
      // Tested again here, because an action can be executed without a preceding UpdateAction.
      if (f && f->CanShowSliderDialog()) f->ShowSliderDialog();
      break;
    case cmd_Create: ShowCreateCurveDialog(); break;
    case cmd_Repeat: RepeatAll(); break;
    // No check for a running thread here: StartOperation treats a start during a run as a stop.
    case cmd_Direct: StartOperation(cmd->Kind); break;
    case cmd_Dialog: OpenCalcDialog(cmd->Kind); break;
    default: break;
  }
  return true;
}

// ---------------------------------------------------------------- processing

bool TForm_WekContour::checkDomain(int32_t Kind) {
  // Kinds that do not depend on the domain pass at once, without a look at the source.
  if (!ProcessingKindNeedsDomain(Kind)) return true;
  TQGraph_Contour* c = SourceContour();
  // An empty source passes as well. The message appears only if there are curves and their domain
  // is dom_Other.
  if (c && c->GetData().GetCount() > 0 && c->GetDomainType() == dom_Other) {
    ShowErrorMessage(SDomainNotSpecified);
    return false;
  }
  return true;
}

void TForm_WekContour::ThreadTerminated(TMyThread& Sender) {
  // The base class deals with the end of the thread first, so whatever NotifyMain sets off meets
  // the state it leaves behind.
  TForm_Wek_Base::ThreadTerminated(Sender);
  NotifyMain();
}

void TForm_WekContour::StartOperation(int32_t Kind) {
  // A start during a run is a request to stop. The new kind is not remembered and has to be
  // started again.
  if (IsThreadRunning()) {
    TerminateThread();
    return;
  }
  // The domain comes first, so that nobody is asked to confirm an operation which cannot run.
  if (!checkDomain(Kind) || !ConfirmProcessingHere(Kind)) return;
  auto t = std::make_unique<TContourProcThread>(this);
  t->AddOperation(Kind);
  // Ownership moves to the window host, and t is empty afterwards.
  StartWindowThread(std::move(t));
}

TForm_CalcBase* TForm_WekContour::OpenCalcDialog(int32_t Kind) {
  if (!IsContourDialogKind(Kind) || IsThreadRunning()) return nullptr;
  if (!ConfirmProcessingHere(Kind)) return nullptr;
  if (Kind == pk_SmoothingResponse && !checkDomain(Kind)) return nullptr;
  // A dialog that is already open comes to the front and keeps its entries; the settings are not
  // loaded into it again.
  if (TForm_CalcBase* open = RaiseCalcDialog(Kind)) return open;
  TForm_CalcBase* d = nullptr;
  const TWekWindowSettings& w = Settings();
  switch (Kind) {
    case pk_CalcXAxis:
    case pk_CalcYAxis: {
      // Both axis formulas share one dialog class and differ in the stored formula, the variable
      // name and the kind.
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
    // Without this return a kind that passed the gate but has no case would go on with a null
    // dialog.
    default: return nullptr;
  }
  // The handler is connected before the dialog is shown. Kind is captured by value, as this
  // function has returned long before OK is pressed.
  AdoptCalcDialog(Kind, d, [this, Kind](TForm_CalcBase* D) { StartFromDialog(Kind, D); });
  ShowCalcDialog(d);
  return d;
}

std::unique_ptr<TContourProcThread> TForm_WekContour::threadFromDialog(int32_t Kind, TForm_CalcBase& D) {
  // Entries go into the settings first and from there into the thread, so a later RepeatAll or a
  // newly opened dialog works with the same values.
  TWekWindowSettings& w = Settings();
  auto t = std::make_unique<TContourProcThread>(this);
  switch (Kind) {
    case pk_CalcXAxis:
    case pk_CalcYAxis: {
      auto& a = as<TForm_CalcAbsc>(D);
      std::string& formula = Kind == pk_CalcXAxis ? w.FormulaXAxis : w.FormulaYAxis;
      // Stored before it is parsed: a formula with an error starts nothing but stays in the
      // settings.
      formula = a.GetFormula();
      std::unique_ptr<TNumParser> p = ParseDialogFormula(a, formula);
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
      // The whole parameter set is stored, then its formula is parsed. The thread gets the parser
      // as its owner, together with the other parameters.
      o.GetParams(w.FormulaNToN);
      std::unique_ptr<TNumParser> p = ParseDialogFormula(o, w.FormulaNToN.Formula);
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
    // Null means that there is nothing to start, just as for a formula that cannot be parsed.
    default: return nullptr;
  }
  return t;
}

void TForm_WekContour::StartFromDialog(int32_t Kind, TForm_CalcBase* Dialog) {
  // Only the dialog registered for its kind may start a thread. In every other case, and during a
  // run, the call ends as a stop.
  if (!IsContourDialogKind(Kind) || !Dialog || CalcDialog(Kind) != Dialog || IsThreadRunning()) {
    // OK reads "Stop" while an operation runs.
    TerminateThread();
    return;
  }
  std::unique_ptr<TContourProcThread> t = threadFromDialog(Kind, *Dialog);
  // The formula failed or the kind is unknown. The button is still OK, so the entry can be
  // corrected and tried again.
  if (!t) return;
  // Switched before the start, because from then on a press means stop.
  Dialog->ShowStopButton();
  StartWindowThread(std::move(t));
}

void TForm_WekContour::RepeatAll() {
  if (IsThreadRunning()) return;
  // Counting from page index 2 leaves out the notes and the source, so the set holds the kinds of
  // the result pages only.
  TRepeatRun run(ResultPageKinds(2, MaxProcessingKind));
  if (run.Kinds == 0) return;
  const TWekWindowSettings& w = Settings();
  std::unique_ptr<TNumParser> px, py, pnn;
  // A formula that cannot be parsed costs only its own kind. With pages for group delay,
  // resampling and "2*(z" for n->n, the first two still run.
  run.Parse(pk_CalcXAxis, "x", w.FormulaXAxis, px);
  run.Parse(pk_CalcYAxis, "y", w.FormulaYAxis, py);
  run.Parse(pk_CalcCurvesNToN, "x, y, z", w.FormulaNToN.Formula, pnn);
  // Tested again because the parse steps can have emptied the set.
  if (run.Kinds != 0) {
    auto t = std::make_unique<TContourProcThread>(this);
    t->SetAllOperations(run.Kinds, w.ProcParams, w.FormulaNToN, std::move(pnn), std::move(py), std::move(px),
                        w.NormParams);
    StartWindowThread(std::move(t));
  }
  // Comes after the start, so the messages do not hold up the other pages, and also when no kind
  // is left to run.
  run.ShowMessages();
}

// Graph commands while the focus is outside the window (after a dialog, say): the
// active page's shown graph answers. With the focus inside, the focus chain has asked.
bool TForm_WekContour::UpdateGraphAction(QAction* Action) {
  QWidget* focus = QApplication::focusWidget();
  // Qt looks for ancestors within one top-level window only, so the focus in a separate dialog
  // counts as outside even if this window is its parent.
  if (focus && isAncestorOf(focus)) return false;
  TForm_ContourGraph* f = ActiveForm();
  TQGraph_Base* g = f ? f->GetFocusGraph() : nullptr;
  // If g is set then f is too, since g was taken from it. On the notes page both are null and the
  // answer is false.
  return g && f->ActionUpdateTarget(Action, g);
}

bool TForm_WekContour::ExecuteGraphAction(QAction* Action) {
  QWidget* focus = QApplication::focusWidget();
  // The same condition as in UpdateGraphAction, so that a command is executed here only where it
  // would also be updated here.
  if (focus && isAncestorOf(focus)) return false;
  TForm_ContourGraph* f = ActiveForm();
  TQGraph_Base* g = f ? f->GetFocusGraph() : nullptr;
  return g && f->ActionExecuteTarget(Action, g);
}

bool TForm_WekContour::ShowCreateCurveDialog() { return ShowCreateContourDialog(*this); }

// ---------------------------------------------------------------- graphs of the window

TQGraph_Base* TForm_WekContour::GetActiveGraph() {
  // Falls back to the source page on the notes page, unlike GetGraphControl below, which returns
  // null there.
  TForm_ContourGraph* f = pageForm();
  return f ? f->GetActiveGraph() : nullptr;
}

TQGraph_Base* TForm_WekContour::GetGraphControl() {
  TForm_ContourGraph* f = ActiveForm();
  return f ? f->Contour : nullptr;
}

void TForm_WekContour::CollectGraphControls(std::vector<TQGraph_Base*>& List) {
  // Lists what the active page shows, which may be several graphs or a section graph alone. On the
  // notes page the source contour is the only entry.
  if (TForm_ContourGraph* f = ActiveForm())
    f->GetVisibleGraphs(List);
  else if (TQGraph_Contour* c = SourceContour())
    List.push_back(c);
}

TQGraph_Base* TForm_WekContour::GetMainGraph() { return SourceContour(); }

// The test of G keeps a null pointer from matching a window without a source page.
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
  // The point is in screen coordinates, so it is mapped into the window first; outside the window
  // no graph is looked for.
  if (!f || !rect().contains(mapFromGlobal(p))) return nullptr;
  return f->GraphAtScreenPoint(p);
}

void TForm_WekContour::ShowProperties(TPoint ScreenPoint) {
  TForm_Wek_Base::ShowProperties(ScreenPoint);
  if (TQGraph_Contour* c = SourceContour()) c->ShowPropertiesDialog(ScreenPoint.X, ScreenPoint.Y);
}

void TForm_WekContour::AfterCreate() {
  // Needed for a window created in loading mode that is completed here without a stream.
  createSourcePage();
  TForm_Wek_Base::AfterCreate();
  if (TForm_ContourGraph* f = SourceForm()) {
    {
      // The inner block limits the lock to the reset; setting the focus can run event handlers and
      // happens after it is released.
      TGlobalLockGuard lock;
      f->Contour->GetData().ResetLinkStatus();
    }
    if (isVisible()) f->Contour->setFocus();
  }
}

// ---------------------------------------------------------------- copying into the source page

void TForm_WekContour::AssignFrom(QWidget* Source, const std::string& Notes) {
  createSourcePage();
  TForm_ContourGraph* f = SourceForm();
  // The source page exists by now, so a missing source or the window itself leaves it as it is.
  if (!f || !Source || Source == this) return;
  std::string title;
  if (auto* other = dynamic_cast<TForm_WekContour*>(Source)) {
    // The page in front is copied, which can be a result page. If the notes are in front, the
    // source page is taken.
    TForm_ContourGraph* from = other->ActiveForm() ? other->ActiveForm() : other->SourceForm();
    if (!from) return;
    f->AssignFrom(from);
    // The other window's own notes win; the Notes argument counts only for a single graph.
    SetNotes(other->GetNotes());
    f->AddHistoryLine("Copied");
    MakeCopyCaption(other->Title(), title);
  } else if (auto* graph = dynamic_cast<TQGraph_Base*>(Source)) {
    std::string caption;
    // Calling an empty handler would throw, so a graph without one gives an empty caption.
    if (graph->OnGetCaption) graph->OnGetCaption(graph, caption);
    f->AssignFrom(graph);
    SetNotes(Notes);
    // A contour is copied as it is, while curves of a Cartesian graph become contour data, which
    // the history line and the title prefix record.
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
  // An empty title leaves the present one in place.
  if (!title.empty()) SetDocTitle(title);
}

// ---------------------------------------------------------------- saving and loading

void TForm_WekContour::SaveToStream(TQStreamer& S) {
  // The base part comes first and the window's own block follows it; LoadFromStream relies on this
  // order.
  TForm_Wek_Base::SaveToStream(S);
  S.WriteBlockBegin(WekContourBlockVersion);
  WritePages(S);
  S.WriteBlockEnd();
}

bool TForm_WekContour::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  ClearPages();
  // A project or form file of a program version without contour windows holds only the
  // window settings: the window opens empty, and what follows stays unread.
  const int64_t at = S.GetPosition();
  int32_t mark = 0;
  // Looks ahead at one integer. With fewer than 4 bytes left, mark stays 0 and cannot match.
  if (S.GetSize() - at >= 4) S.ReadInteger(mark);
  // Put back in every case, so the look ahead consumes nothing.
  S.SetPosition(at);
  bool own = false;
  // A block header starts with 100 plus the version, so version 1 would read as 101.
  if (mark == 100 + WekContourBlockVersion) {
    // The trailer of an enclosing block can read the same: only a whole block header counts.
    try {
      S.ReadBlockBegin(WekContourBlockVersion);
      own = true;
    } catch (const std::exception&) {
      // A failed attempt may have read part of the bytes, and these belong to the enclosing block.
      S.SetPosition(at);
    }
  }
  if (!own) {
    createSourcePage();
    return minimized;
  }
  DocForm()->LoadFromStream(S);
  // Each stored kind gets a page, which then reads its own content. A count or kind that is not
  // acceptable ends in EStreamReadError, which passes through to the caller.
  const int32_t active = ReadStoredPages(S, MaxStoredContourPages, pk_BallonAssembler,
                                         [&](int32_t Kind) { AddProcessingPage(Kind)->LoadFromStream(S, ApplyIds); });
  S.ReadBlockEnd();
  createSourcePage();
  // Must come after the last page is added, since each added page selects itself.
  ShowPage(active);
  return minimized;
}

void TForm_WekContour::AfterLoad(bool Flag) {
  // Pages are completed before the base class, and the source page has to be there for both.
  createSourcePage();
  AfterLoadPages(Flag);
  TForm_Wek_Base::AfterLoad(Flag);
  // The focus moves only in a visible window; with the notes in front it goes to the source page's
  // graph.
  if (TForm_ContourGraph* f = pageForm(); f && isVisible())
    if (TQGraph_Base* g = f->GetFocusGraph()) g->setFocus();
}

// ---------------------------------------------------------------- registration

void RegisterContourWindowKind() {
  // The factory only constructs the window. The caller completes it with AfterCreate, or with
  // LoadFromStream and AfterLoad in loading mode.
  RegisterWindowKind(wk_Contour, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    return new TForm_WekContour(Main, Mode);
  });
}

}  // namespace kelo
