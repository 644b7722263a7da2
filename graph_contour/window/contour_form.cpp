/*
 * Shows a contour together with cuts through it at XCutPos and YCutPos, which two sliders or a
 * small dialog set. New data marks the axes for copying, and the next contour refresh centres the
 * cut positions, recalculates cuts and read-outs and lets the views follow. Slider moves go
 * through a timer and recalculate one side only. Layout takes two passes: ApplyLayout sizes the
 * graphs at once, and a queued DeferredLayout places sliders and legends by the plot area the
 * contour has by then. While Initialising is set most notifications are ignored; AfterLoad ends
 * that state.
 */
#include "graph_contour/window/contour_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "curvedata/processing/frame.h"
#include "foundation/ui/form_parts.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/procs.h"
#include "graph/range/range_change_codes.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/core/contour_calcs.h"
#include "graph_contour/readouts/rms_readouts.h"
#include "graph_contour/window/cut_views.h"
#include "graph_contour/window/rms_dialog.h"
#include "graph_contour/window/slider_dialog.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/action_router.h"
#include "platform/ui_services.h"

namespace kelo {

namespace {

constexpr int32_t ContourFormHelpContext = 1320;
constexpr int32_t SliderPageSize = 10;

// The index is the view type and also the button id in ViewTypeButtons. The padding is trimmed
// when the buttons are made.
const char* const ViewTypeCaptions[5] = {"Contour   ", "X Graph  ", "Y Graph    ", "Contour + X ", "Contour + Y"};

// Sets a flag for the scope, released on every way out.
class TFlagScope {
 public:
  // Scopes on the same flag must not nest, because the inner one would clear the flag while the
  // outer still needs it. UpdateSliderRanges therefore closes its scope before it calls
  // SetSliderVFromValue.
  explicit TFlagScope(bool& Flag) : flag_(Flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
};

// The thumb's length: the slider spans the plot with half of it to spare at each end.
int32_t sliderHandleLength(QSlider* Slider) {
  QStyleOptionSlider o;
  o.initFrom(Slider);
  o.orientation = Slider->orientation();
  // The lower limit of 2 keeps half a thumb at 1 pixel or more when a style reports no length.
  return std::max(2, Slider->style()->pixelMetric(QStyle::PM_SliderLength, &o, Slider));
}

// The view-type labels follow the contour's legend font. The contour sizes its
// fonts when it lays itself out, after the form's resize: the deferred layout
// fits them again, or they would keep the size of the contour's previous (at
// first tiny) layout. True when the font changed.
bool fitViewTypeFont(TForm_ContourGraph& F) {
  QFont f = F.Radio_ViewType->font();
  // The legend size is held between 4 and the form's own point size: with a form font of 9, a
  // legend of 12 gives 9 and one of 2 gives 4. A form font set in pixels reports -1, which leaves
  // 4 as the only size.
  const int32_t size = std::clamp(F.Contour->GetFontSize(fg_AxisLegends), 4, std::max(4, F.font().pointSize()));
  if (f.pointSize() == size || size <= 0) return false;
  f.setPointSize(size);
  F.Radio_ViewType->setFont(f);
  return true;
}

}  // namespace

std::function<bool(TForm_RmsCtrl&)>& RmsDialogRunner() {
  // The runner is a static handed out by reference, so a caller can replace the modal exec with a
  // function of its own.
  static std::function<bool(TForm_RmsCtrl&)> runner = [](TForm_RmsCtrl& D) { return D.exec() == QDialog::Accepted; };
  return runner;
}

// ====================================================================== layout

TContourLayout CalcContourLayout(const TContourLayoutInput& In) {
  // Both rectangles start as the whole client area below the panel. The view type then divides
  // them: c is for the contour, s for the curve view that is shown.
  TRect c{0, In.PanelHeight, In.ClientWidth, In.ClientHeight};
  TRect s = c;
  // Space for three legend rows and 2 pixels more; a row of 16 gives 50.
  const int32_t legend = 3 * In.LegendItemHeight + 2;
  // Lets a graph with a fixed aspect set its own height for the width it has. A negative answer
  // means that the graph is free, and the rectangle stays as it is.
  const auto fit = [&](int32_t Graph, TRect& R) {
    if (!In.FitHeight) return;
    const int32_t h = In.FitHeight(Graph, std::max(0, R.Right - R.Left), std::max(0, R.Bottom - R.Top));
    if (h < 0) return;
    // The bottom stays within the client area. With Top 20, a height of 300 and a client height of
    // 250, the height is clamped to 250 and the bottom to 250, not 270.
    R.Bottom = std::min(R.Top + std::clamp(h, 10, std::max(10, In.ClientHeight)), In.ClientHeight);
  };
  switch (In.ViewType) {
    case vt_XGraph:
      s.Left = In.SliderVWidth;
      fit(1, s);
      s.Bottom = std::min(s.Bottom, In.ClientHeight - legend);
      break;
    case vt_YGraph:
      s.Left = 0;
      fit(2, s);
      s.Bottom = std::min(s.Bottom, In.ClientHeight - (In.SliderHHeight + legend));
      break;
    case vt_ContourX:
      // The slider stands between two halves of equal width. A client width of 800 and a slider of
      // 20 give c.Right = 390 and s.Left = 410, so both graphs are 390 wide.
      c.Right = (c.Right - In.SliderVWidth) / 2;
      s.Left = c.Right + In.SliderVWidth;
      // A contour taller than wide decides the height, and the curve view ends level with it
      // unless the legend needs the space. Otherwise the curve view is fitted and the contour
      // keeps the full height.
      if (In.ContourNarrow) {
        fit(0, c);
        s.Bottom = std::min(c.Bottom, In.ClientHeight - legend);
      } else {
        fit(1, s);
        s.Bottom = std::min(s.Bottom, In.ClientHeight - legend);
      }
      break;
    case vt_ContourY:
      c.Right = c.Right / 2;
      s.Left = c.Right;
      fit(0, c);
      // The horizontal slider lies directly below the contour, so its height is kept free there.
      c.Bottom = std::min(c.Bottom, In.ClientHeight - In.SliderHHeight);
      fit(2, s);
      s.Bottom = std::min(s.Bottom, In.ClientHeight - legend);
      break;
    default:
      // The contour has the full width here, which leaves s with no width. ApplyLayout skips the
      // curve views because they are hidden.
      s.Left = c.Right;
      fit(0, c);
      s.Bottom = c.Bottom;
      break;
  }
  return TContourLayout{c, s};
}

// ====================================================================== construction

TForm_ContourGraph::TForm_ContourGraph(QWidget* Owner, bool AInitialising) : TForm_ContourCuts(Owner) {
  setWindowFlags(Qt::Widget);
  setObjectName("Form_ContourGraph");
  setWindowTitle("Contour");
  SetHelpContext(ContourFormHelpContext);
  Initialising = AInitialising;
  AutoRangeFlags = 16;

  Panel_BkGround = new QWidget(this);
  Panel_BkGround->setObjectName("Panel_BkGround");
  Panel_BkGround->setAutoFillBackground(true);

  Panel_ViewType = new QWidget(Panel_BkGround);
  Panel_ViewType->setObjectName("Panel_ViewType");
  Panel_ViewType->setAutoFillBackground(true);
  Radio_ViewType = new QWidget(Panel_ViewType);
  Radio_ViewType->setObjectName("Radio_ViewType");
  Radio_ViewType->setAutoFillBackground(true);
  auto* radios = new QHBoxLayout(Radio_ViewType);
  radios->setContentsMargins(4, 0, 4, 0);
  radios->setSpacing(12);
  ViewTypeButtons = new QButtonGroup(this);
  for (int32_t i = 0; i < 5; ++i) {
    auto* r = new QRadioButton(QString(ViewTypeCaptions[i]).trimmed(), Radio_ViewType);
    r->setObjectName(QString("Radio_ViewType_%1").arg(i));
    r->setFocusPolicy(Qt::TabFocus);
    ViewTypeButtons->addButton(r, i);
    radios->addWidget(r);
  }
  radios->addStretch(1);
  ViewTypeButtons->button(0)->setChecked(true);
  // idClicked comes only from the user's clicks, so the setChecked calls elsewhere do not lead
  // back into SetViewType.
  connect(ViewTypeButtons, &QButtonGroup::idClicked, this, [this](int Id) {
    if (!Initialising) SetViewType(Id);
  });

  Contour = new TQGraph_Contour(Panel_BkGround);
  Contour->setObjectName("Contour");
  Contour->ShowLevelLegend = true;
  Graph_X = new TQGraph_Curves(Panel_BkGround);
  Graph_X->setObjectName("Graph_X");
  Graph_Y = new TQGraph_Curves(Panel_BkGround);
  Graph_Y->setObjectName("Graph_Y");
  Graph_X_Legends = new TQGListbox(Graph_X, Panel_BkGround);
  Graph_X_Legends->setObjectName("Graph_X_Legends");
  Graph_Y_Legends = new TQGListbox(Graph_Y, Panel_BkGround);
  Graph_Y_Legends->setObjectName("Graph_Y_Legends");
  // Has to come before connectContour, because ConnectCutViews uses the contour stored here.
  SetCutGraphs(Contour, {Contour, Graph_X, Graph_Y});

  Slider_H = new QSlider(Qt::Horizontal, Panel_BkGround);
  Slider_H->setObjectName("Slider_H");
  Slider_V = new QSlider(Qt::Vertical, Panel_BkGround);
  Slider_V->setObjectName("Slider_V");
  for (QSlider* s : {Slider_H, Slider_V}) {
    // An empty range marks a slider as not ready: sliderToValue and CanShowSliderDialog refuse it
    // until UpdateSliderRanges has set a maximum.
    s->setRange(0, 0);
    s->setPageStep(SliderPageSize);
    s->setTickPosition(QSlider::NoTicks);
    // The event filter catches the double click that opens the slider dialog.
    s->installEventFilter(this);
  }
  connect(Slider_H, &QSlider::valueChanged, this, [this] { SliderChanged(false); });
  connect(Slider_V, &QSlider::valueChanged, this, [this] { SliderChanged(true); });

  TimerSlider = new QTimer(this);
  TimerSlider->setObjectName("TimerSlider");
  TimerSlider->setInterval(200);
  TimerSlider->setSingleShot(true);
  connect(TimerSlider, &QTimer::timeout, this, [this] { TimerSliderTimer(); });

  connectContour();
  for (QWidget* w : std::initializer_list<QWidget*>{Slider_H, Slider_V, Graph_X, Graph_X_Legends, Graph_Y,
                                                    Graph_Y_Legends})
    w->hide();
  // A form about to be loaded gets its curves in AfterLoad instead, where they are looked up among
  // the loaded ones first.
  if (!Initialising) CreateCutCurves();
  resize(760, 480);
}

TForm_ContourGraph::~TForm_ContourGraph() {
  // The dialog goes first, as its OnApply captures this form.
  freeSliderDialog();
  // The graphs go with their children: nothing may call back into the form meanwhile.
  DetachGraphs();
}

void TForm_ContourGraph::connectContour() {
  Contour->OnRangeChanged = [this](TQGraph_Base*, int32_t Code) { ApplyRangeChangeCode(Code, AutoRangeFlags); };
  ConnectCutViews();
  // A changed contour may need another size. The layout runs at once, and the deferred pass with 1
  // also refreshes the contour.
  Contour->OnChange = [this](TQGraph_Base*) {
    if (Initialising) return;
    ApplyLayout();
    PostDeferredLayout(1);
  };
  Contour->OnRefresh = [this](TQGraph_Base*) { ContourRefreshed(); };
  Contour->OnDataChanged = [this](TQGraph_Contour*) { ContourDataChanged(); };
  Contour->OnGetCrossLines = [this](TQGraph_Contour*, bool& Vertical, bool& Horizontal, double& X, double& Y) {
    // A cross line is shown for each slider that is not hidden. isHidden looks at the slider's own
    // state only, so the answer also holds while the whole form is off screen.
    Vertical = !Slider_H->isHidden();
    Horizontal = !Slider_V->isHidden();
    X = XCutPos;
    Y = YCutPos;
  };
  for (TQGraph_Base* g : std::initializer_list<TQGraph_Base*>{Contour, Graph_X, Graph_Y})
    g->OnGetContourHost = [this](TQGraph_Base*, QObject*& Host) { Host = this; };
}

// ====================================================================== host operations

void TForm_ContourGraph::SetPopupMenus(QMenu* ContourMenu, QMenu* SliderMenu, QMenu* LegendMenu,
                                       QMenu* CurveGraphMenu) {
  AttachContextMenu(Contour, ContourMenu);
  AttachContextMenu(Slider_H, SliderMenu);
  AttachContextMenu(Slider_V, SliderMenu);
  AttachCutViewMenus(CurveGraphMenu, LegendMenu);
}

void TForm_ContourGraph::AddHistoryLine(const std::string& Text) {
  TGlobalLockGuard lock;
  Contour->GetData().AddHistory(Text);
}

void TForm_ContourGraph::SetDataTitle(const std::string& Text) {
  TGlobalLockGuard lock;
  Contour->GetData().SetTitle(Text);
}

void TForm_ContourGraph::RefreshContour() { Contour->Refresh(AutoRangeFlags); }

void TForm_ContourGraph::ClearDataKeepCurves() {
  {
    TGlobalLockGuard lock;
    Contour->GetData().Clear();
    // The curves stay in their views with slots and stamps and lose only their points. Cuts and
    // read-outs are reset with different second arguments.
    for (int32_t slot = 0; slot < 5; ++slot)
      if (TCurveDataGraph* c = CurveOf(slot)) {
        const bool cut = slot == ds_XCut || slot == ds_YCut;
        c->Init(-1, cut ? 0 : -1);
        c->UpdateXRange();
      }
  }
  // Refreshed after the block, when the lock has been released.
  RefreshContour();
}

void TForm_ContourGraph::CopyContourSettings(TForm_ContourGraph& Source) {
  Contour->AssignGraph(*Source.Contour);
  // Set again after the copy, because the level legend depends on this form's view type and not on
  // the source's.
  Contour->ShowLevelLegend = ViewType == vt_Contour;
}

// ---------------------------------------------------------------- graphs of the form

TQGraph_Base* TForm_ContourGraph::GetActiveGraph() const {
  // Focus in a legend list counts as focus in its graph. Without such focus the contour is the
  // answer, even in the views that hide it.
  const auto focused = [](QWidget* A, QWidget* B) { return A->hasFocus() || B->hasFocus(); };
  if ((ViewType == vt_XGraph || ViewType == vt_ContourX) && focused(Graph_X, Graph_X_Legends)) return Graph_X;
  if ((ViewType == vt_YGraph || ViewType == vt_ContourY) && focused(Graph_Y, Graph_Y_Legends)) return Graph_Y;
  return Contour;
}

TQGraph_Base* TForm_ContourGraph::GetFocusGraph() const {
  // Goes by the view type and not by the present focus. Null means that the graph cannot take the
  // focus now because it is invisible or disabled.
  TQGraph_Base* g = ViewType == vt_XGraph ? static_cast<TQGraph_Base*>(Graph_X)
                    : ViewType == vt_YGraph ? static_cast<TQGraph_Base*>(Graph_Y)
                                            : static_cast<TQGraph_Base*>(Contour);
  return g->isVisible() && g->isEnabled() ? g : nullptr;
}

void TForm_ContourGraph::GetVisibleGraphs(std::vector<TQGraph_Base*>& List) const {
  if (ViewType == vt_Contour || ViewType == vt_ContourX || ViewType == vt_ContourY) List.push_back(Contour);
  if (ViewType == vt_XGraph || ViewType == vt_ContourX) List.push_back(Graph_X);
  if (ViewType == vt_YGraph || ViewType == vt_ContourY) List.push_back(Graph_Y);
}

TQGraph_Base* TForm_ContourGraph::GraphAtScreenPoint(const QPoint& Point) const {
  // In the single views the point is not tested. In the combined views a point outside the contour
  // counts as the curve view, including points on the slider or the panel.
  switch (ViewType) {
    case vt_XGraph: return Graph_X;
    case vt_YGraph: return Graph_Y;
    case vt_ContourX:
    case vt_ContourY: {
      const QRect r(Contour->mapToGlobal(QPoint(0, 0)), Contour->size());
      if (r.contains(Point)) return Contour;
      return ViewType == vt_ContourX ? Graph_X : Graph_Y;
    }
    default: return Contour;
  }
}

bool TForm_ContourGraph::ActionUpdateTarget(QAction* Action, QWidget* Control) {
  return RouteGraphAction(Action, Control, false);
}

bool TForm_ContourGraph::ActionExecuteTarget(QAction* Action, QWidget* Control) {
  return RouteGraphAction(Action, Control, true);
}

// ====================================================================== derived curves

void TForm_ContourGraph::CreateCutCurves() { TForm_ContourCuts::CreateCutCurves(ds_XCut, ds_YCut); }

// ====================================================================== cuts

void TForm_ContourGraph::CalcXCut() {
  TCurveDataGraph* c = CurveOf(ds_XCut);
  // The x cut has to exist by now. ContourRefreshed and the slider handlers catch the error, other
  // callers get it.
  if (!c) throw EYDSystem(894);
  CutContourAlongX(*Contour, *c, YCutPos, ComplexData, AlternativeCut);
}

void TForm_ContourGraph::CalcYCut() {
  TCurveDataGraph* c = CurveOf(ds_YCut);
  if (!c) throw EYDSystem(918);
  CutContourAlongY(*Contour, *c, XCutPos, ComplexData, AlternativeCut, true);
}

// ====================================================================== read-outs

void TForm_ContourGraph::CalcXRms() { CalcXRmsAt(YCutPos); }

void TForm_ContourGraph::CalcYRms() { CalcYRmsAt(XCutPos); }

void TForm_ContourGraph::CalcPower() {
  TCurveDataGraph* c = EnsureReadoutCurve(ds_Power, RmsSettings.PowerOn);
  // Tested before the busy cursor and the wait, so that a switched-off power read-out costs
  // nothing.
  if (!c) return;
  TBusyCursor busy;
  WaitForEscapeRelease();
  TGlobalLockGuard lock;
  CalcPowerReadout(RmsSettings.PowerAdjust, Contour->GetData(), *c);
}

void TForm_ContourGraph::ShowRmsDialog() {
  TForm_RmsCtrl d(this);
  TRmsDialogInput in;
  in.YUnit = Contour->GetAxisUnitType(ai_Y, 0);
  in.XUnit = Contour->GetAxisUnitType(ai_X, 0);
  in.YAngular = in.YUnit == ut_Degree;
  // Power needs degrees along y and frequency along x; with other units the check below is not
  // even tried.
  in.PowerPossible = in.YAngular && in.XUnit == ut_Frequency;
  in.ViewType = ViewType;
  {
    // The lock covers only the look at the data and is released before the dialog runs, or it
    // would be held for as long as the user keeps the dialog open.
    TGlobalLockGuard lock;
    const TCurveDataListGraph& list = Contour->GetData();
    TRange y{};
    list.GetYRange(y);
    in.YDataSpan = std::fabs(y.Max - y.Min);
    if (in.PowerPossible) {
      try {
        // Reports unsuitable data by throwing. The text is handed to the dialog, which still opens
        // for the other settings.
        CheckAcousticPower(list);
      } catch (const std::exception& E) {
        in.PowerError = E.what();
      }
    }
  }
  d.Fill(RmsSettings, in);
  PlaceFormNextToControl(Contour, &d, 3);
  if (!RmsDialogRunner()(d)) return;
  d.ReadBack(RmsSettings);
  // These calls also create or remove the curves, so a read-out switched on or off in the dialog
  // appears or vanishes here.
  CalcXRms();
  CalcPower();
  CalcYRms();
  Graph_X->Refresh(0);
  Graph_Y->Refresh(0);
  Contour->SetModified();
}

// ====================================================================== notifications

void TForm_ContourGraph::ContourDataChanged() {
  // The dialog was set up for the old data, so it is dropped and built again when next asked for.
  freeSliderDialog();
  TCurveScalingInfoRec info;
  Contour->GetScalingInfo(info);
  ComplexData = info.IsComplex;
  ViewsTakeContourFormats(ScalingDataKind(info.Scaling));
  // The axes are not copied yet. ContourRefreshed does that, after UpdateSliderRanges has used the
  // same flag to centre the cut positions.
  AxisCopyPending = true;
}

void TForm_ContourGraph::ContourRefreshed() {
  if (Initialising) return;
  try {
    applyBackground();
    // Without data the flag AxisCopyPending stays set and is served by the first refresh that has
    // some.
    if (!Contour->HasData()) return;
    // Comes before the cuts, because it may move XCutPos and YCutPos, at which they are taken.
    UpdateSliderRanges();
    CalcXCut();
    CalcXRms();
    CalcPower();
    FollowOrRedrawX(AxisCopyPending);
    CalcYCut();
    CalcYRms();
    if (AxisCopyPending) {
      // The kind of Graph_Y is chosen only for new data: a y axis in degrees makes it polar. It is
      // set before the view follows the axes.
      const bool polar = Contour->GetAxisUnitType(ai_Y, 0) == ut_Degree;
      if (Graph_Y->IsPolar() != polar) Graph_Y->SetGraphKind(polar ? gk_Polar : gk_Cartesian);
    }
    FollowOrRedrawY(AxisCopyPending);
    // Cleared only after both views have followed. If a step above throws, the flag stays set and
    // the next refresh tries again.
    AxisCopyPending = false;
    if (SliderDialog_) SliderDialog_->SetValues(XCutPos, YCutPos, ViewType, isEnabled());
  } catch (const std::exception&) {
    // A refresh never fails because of its cross-sections: their legends tell.
  }
}

void TForm_ContourGraph::CopyScalingToXGraph(int32_t Code) { FollowContourX(*Contour, *Graph_X, Code); }

void TForm_ContourGraph::CopyScalingToYGraph(int32_t Code) { FollowContourY(*Contour, *Graph_Y, Code); }

// ====================================================================== sliders

void TForm_ContourGraph::setSliderFromValue(bool Vertical) {
  // setValue emits valueChanged; the guard keeps SliderChanged from taking this for a move by the
  // user.
  TFlagScope guard(SliderGuard);
  QSlider* slider = Vertical ? Slider_V : Slider_H;
  try {
    const int32_t max = slider->maximum();
    const double p = Vertical ? ScaleValueToPos(Contour->GetYAxisType(), so_Normal, Contour->GetYRange(), 0.1,
                                                Contour->GetYLigCenter(), TRange{0.0, double(max)}, YCutPos)
                              : ScaleValueToPos(Contour->GetXScaleType(), so_Normal, Contour->GetXRange(), 0.1,
                                                Contour->GetXLigCenter(), TRange{0.0, double(max)}, XCutPos);
    // A cut outside the visible range puts the thumb at the nearer end: 412.3 with a maximum of
    // 400 gives 400. A position that is not finite leaves the slider where it is.
    if (std::isfinite(p)) slider->setValue(int32_t(std::lround(std::clamp(p, 0.0, double(max)))));
  } catch (const std::exception&) {
  }
}

void TForm_ContourGraph::SetSliderVFromValue() { setSliderFromValue(true); }
void TForm_ContourGraph::SetSliderHFromValue() { setSliderFromValue(false); }

// Sets each maximum from the plot's size in pixels and then puts the thumb back at the cut
// position. The maximum comes first because the position is scaled to it.
void TForm_ContourGraph::UpdateSliderRanges() {
  const TRect& p = Contour->Areas().Plot;
  {
    TFlagScope guard(SliderGuard);
    // Rounded down to an even number so that the middle is a whole step: 301 pixels give 300, with
    // the middle at 150. Lowering the maximum can move the thumb, hence the guard.
    Slider_V->setMaximum(std::max(0, (p.Bottom - p.Top) / 2 * 2));
  }
  if (AxisCopyPending) {
    const TRange y = Contour->GetYRange();
    YCutPos = (y.Min + y.Max) / 2.0;
  }
  SetSliderVFromValue();
  {
    TFlagScope guard(SliderGuard);
    Slider_H->setMaximum(std::max(0, (p.Right - p.Left) / 2 * 2));
  }
  if (AxisCopyPending) {
    const TRange x = Contour->GetXRange();
    const int32_t type = Contour->GetXScaleType();
    // A logarithmic x axis is centred at the geometric mean, with a minus sign on a negative one.
    // A range of 20 to 20000 gives about 632 and not 10010.
    const int32_t sign = ScaleLogSign(type);
    if (sign < 0)
      XCutPos = -std::sqrt(std::fabs(x.Min * x.Max));
    else if (sign > 0)
      XCutPos = std::sqrt(std::fabs(x.Min * x.Max));
    else
      XCutPos = (x.Min + x.Max) / 2.0;
  }
  SetSliderHFromValue();
}

// Turns the thumb's position into a cut position and stores it. True means that the position
// changed and the caller has to recalculate that side.
bool TForm_ContourGraph::sliderToValue(bool Vertical, bool Shift, bool Ctrl) {
  QSlider* slider = Vertical ? Slider_V : Slider_H;
  const int32_t max = slider->maximum();
  if (max <= 0) return false;
  const int32_t scale = Vertical ? Contour->GetYAxisType() : Contour->GetXScaleType();
  const TRange r = Vertical ? Contour->GetYRange() : Contour->GetXRange();
  // Positions 0 to max are max + 1 samples, so a maximum of 400 makes 401 and the last one falls
  // on the end of the range.
  double v = ScaleSampleValueInRange(scale, slider->value(), max + 1, 0.1, 0.0, r);
  // With Shift the value stays as the slider gives it; otherwise it is snapped through its pixel,
  // and Ctrl changes how. A value that has no pixel is not snapped.
  if (!Shift) {
    int32_t pixel = 0;
    if (Vertical ? Contour->YToPixel(v, pixel) : Contour->XToPixel(v, pixel))
      Contour->SnapToGridStep(Vertical ? 1 : 0, pixel, !Ctrl, v);
  }
  double& stored = Vertical ? YCutPos : XCutPos;
  // Several thumb positions can snap to the same value. Stopping here saves a recalculation that
  // would change nothing.
  if (v == stored) return false;
  stored = v;
  Contour->update();
  if (SliderDialog_) SliderDialog_->SetValues(XCutPos, YCutPos, ViewType, isEnabled());
  return true;
}

bool TForm_ContourGraph::SliderVToValue(bool Shift, bool Ctrl) { return sliderToValue(true, Shift, Ctrl); }
bool TForm_ContourGraph::SliderHToValue(bool Shift, bool Ctrl) { return sliderToValue(false, Shift, Ctrl); }

void TForm_ContourGraph::SliderChanged(bool Vertical) {
  if (SliderGuard) return;
  LastSlider = Vertical ? 1 : 0;
  // A running timer is not restarted. During a long drag the cuts therefore follow every 200 ms,
  // where a restart would hold them back until the thumb rests.
  if (!TimerSlider->isActive()) TimerSlider->start();
}

void TForm_ContourGraph::RecalcXSide() {
  CalcXCut();
  // For the other range types the Rms curve stays as last calculated. The power is left alone too,
  // since its calculation takes no cut position.
  if (RmsSettings.YRangeType == yrt_Specified) CalcXRms();
  Graph_X->RedrawCurves();
  Contour->SetModified();
}

void TForm_ContourGraph::RecalcYSide() {
  CalcYCut();
  CalcYRms();
  Graph_Y->RedrawCurves();
  Contour->SetModified();
}

void TForm_ContourGraph::TimerSliderTimer() {
  TimerSlider->stop();
  try {
    // The keys are asked for when the timer fires, so what counts is whether they are held then
    // and not when the thumb moved.
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    const bool shift = (m & Qt::ShiftModifier) != 0, ctrl = (m & Qt::ControlModifier) != 0;
    if (LastSlider == 1) {
      if (SliderVToValue(shift, ctrl)) RecalcXSide();
    } else {
      if (SliderHToValue(shift, ctrl)) RecalcYSide();
    }
  } catch (const std::exception&) {
  }
}

void TForm_ContourGraph::ApplySliderValues(double X, double Y) {
  try {
    // Only a coordinate whose slider belongs to the current view is taken, and only if it is
    // finite and new.
    if ((ViewType == vt_XGraph || ViewType == vt_ContourX) && std::isfinite(Y) && Y != YCutPos) {
      YCutPos = Y;
      // The thumb is moved under the guard, so no timer starts and the exact value from the dialog
      // is not replaced by the slider's coarser one.
      SetSliderVFromValue();
      RecalcXSide();
    }
    if ((ViewType == vt_YGraph || ViewType == vt_ContourY) && std::isfinite(X) && X != XCutPos) {
      XCutPos = X;
      SetSliderHFromValue();
      RecalcYSide();
    }
    Contour->update();
  } catch (const std::exception&) {
  }
}

bool TForm_ContourGraph::CanShowSliderDialog() const {
  return Slider_H->maximum() > 0 && Slider_V->maximum() > 0 && (!Slider_H->isHidden() || !Slider_V->isHidden());
}

void TForm_ContourGraph::ShowSliderDialog() {
  // An open dialog is reused; its title, callbacks and place are set only when it is made.
  if (!SliderDialog_) {
    SliderDialog_ = new TForm_ContourGraphSlider(this);
    PlaceFormNextToControl(Panel_ViewType, SliderDialog_, 3);
    SliderDialog_->OnApply = [this](double X, double Y) { ApplySliderValues(X, Y); };
    SliderDialog_->OnClosed = [] {};
    std::string title;
    if (Contour->OnGetCaption) Contour->OnGetCaption(Contour, title);
    SliderDialog_->setWindowTitle(QString("%1  [%2]").arg(SliderDialog_->windowTitle(),
                                                          QString::fromStdString(title)));
  }
  // Repeated at each call, before the values, so that a reused dialog is set up for the contour as
  // it is now.
  SliderDialog_->SetUp(*Contour);
  SliderDialog_->SetValues(XCutPos, YCutPos, ViewType, isEnabled());
  SliderDialog_->show();
  SliderDialog_->raise();
}

void TForm_ContourGraph::freeSliderDialog() {
  if (SliderDialog_) {
    // Callbacks are taken off before the deletion, so that closing cannot call back into the form.
    SliderDialog_->OnApply = nullptr;
    SliderDialog_->OnClosed = nullptr;
    delete SliderDialog_.data();
  }
  SliderDialog_ = nullptr;
}

void TForm_ContourGraph::ToggleAlternativeCut() {
  if (ViewType == vt_Contour) return;
  AlternativeCut = !AlternativeCut;
  try {
    RecalcXSide();
    RecalcYSide();
  } catch (const std::exception&) {
  }
  QPalette pal = Radio_ViewType->palette();
  if (AlternativeCut)
    pal.setColor(QPalette::Window, QColor(255, 0, 0));
  else
    pal = Panel_ViewType->palette();
  Radio_ViewType->setPalette(pal);
}

// ====================================================================== view and layout

void TForm_ContourGraph::SetViewType(int32_t Type) {
  if (Type < vt_Contour || Type > vt_ContourY || Type == ViewType) return;
  ViewType = Type;
  if (QAbstractButton* b = ViewTypeButtons->button(Type)) b->setChecked(true);
  // Visibility comes before the layout, because ApplyLayout gives a size only to graphs that are
  // not hidden.
  ApplyVisibility();
  ApplyLayout();
  PostDeferredLayout(0);
  if (SliderDialog_) SliderDialog_->SetValues(XCutPos, YCutPos, ViewType, isEnabled());
}

void TForm_ContourGraph::ApplyVisibility() {
  setUpdatesEnabled(false);
  const bool contour = ViewType == vt_Contour || ViewType == vt_ContourX || ViewType == vt_ContourY;
  const bool x = ViewType == vt_XGraph || ViewType == vt_ContourX;
  const bool y = ViewType == vt_YGraph || ViewType == vt_ContourY;
  const bool legend = ViewType == vt_Contour;
  Contour->setVisible(contour);
  // The vertical slider picks the y value at which the x cut is taken, so it is shown with
  // Graph_X. In the same way the horizontal one belongs to Graph_Y.
  for (QWidget* w : std::initializer_list<QWidget*>{Graph_X, Graph_X_Legends, Slider_V}) w->setVisible(x);
  for (QWidget* w : std::initializer_list<QWidget*>{Graph_Y, Graph_Y_Legends, Slider_H}) w->setVisible(y);
  const bool legendChanged = Contour->ShowLevelLegend != legend;
  Contour->ShowLevelLegend = legend;
  setUpdatesEnabled(true);
  // The level legend is part of the contour's buffered picture, so switching it needs a rebuild.
  // Otherwise a repaint is enough.
  if (!Initialising && legendChanged) Contour->RebuildBuffer();
  else if (!Initialising) Contour->update();
}

int32_t TForm_ContourGraph::panelHeight() const { return std::max(18, Radio_ViewType->sizeHint().height()); }

TContourLayout TForm_ContourGraph::CalcLayout() const {
  TContourLayoutInput in;
  in.ViewType = ViewType;
  in.ClientWidth = width();
  in.ClientHeight = height();
  in.PanelHeight = panelHeight();
  in.LegendItemHeight = TQGListbox::LineHeight;
  in.SliderVWidth = Slider_V->sizeHint().width();
  in.SliderHHeight = Slider_H->sizeHint().height();
  in.ContourNarrow = Contour->HasFixedAspect() && Contour->GetAspectRatio() < 1.0;
  // The order has to match the numbers CalcContourLayout passes to fit: 0 contour, 1 Graph_X, 2
  // Graph_Y.
  TQGraph_Base* graphs[3] = {Contour, Graph_X, Graph_Y};
  in.FitHeight = [graphs](int32_t G, int32_t W, int32_t H) {
    TQGraph_Base* g = graphs[std::clamp(G, 0, 2)];
    // A graph without a fixed aspect answers -1, which fit reads as "leave the rectangle alone".
    if (!g->HasFixedAspect()) return -1;
    TGraphSize out{W + 1, H + 1};
    g->FitSizes(0, TGraphSize{0, 0}, out);
    return out.Height;
  };
  return CalcContourLayout(in);
}

void TForm_ContourGraph::ApplyLayout() {
  Panel_BkGround->setGeometry(0, 0, width(), height());
  const int32_t ph = panelHeight();
  Panel_ViewType->setGeometry(0, 0, width(), ph);
  Radio_ViewType->setGeometry(0, 0, width(), ph);
  // Places the panel and the graphs only. Sliders and legends depend on the plot area and wait for
  // DeferredLayout.
  const TContourLayout l = CalcLayout();
  const auto bounds = [](QWidget* W, const TRect& R) {
    W->setGeometry(R.Left, R.Top, std::max(1, R.Right - R.Left), std::max(1, R.Bottom - R.Top));
  };
  if (!Contour->isHidden()) bounds(Contour, l.C);
  if (!Graph_X->isHidden()) bounds(Graph_X, l.S);
  if (!Graph_Y->isHidden()) bounds(Graph_Y, l.S);
}

void TForm_ContourGraph::PostDeferredLayout(int32_t Param) {
  // The call is queued and runs from the event loop, when the graphs have had their resize. The
  // guarded pointer covers a form deleted in between.
  QPointer<TForm_ContourGraph> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, Param] {
        if (self) self->DeferredLayout(Param);
      },
      Qt::QueuedConnection);
}

void TForm_ContourGraph::DeferredLayout(int32_t Param) {
  // By now the contour has laid itself out at its new size.
  if (!Initialising && fitViewTypeFont(*this)) ApplyLayout();
  const TContourLayout l = CalcLayout();
  const TRect& c = l.C;
  const TRect& s = l.S;
  const int32_t client = height();
  const TQGraph_Base* first = ViewType == vt_XGraph   ? static_cast<TQGraph_Base*>(Graph_X)
                              : ViewType == vt_YGraph ? static_cast<TQGraph_Base*>(Graph_Y)
                                                      : static_cast<TQGraph_Base*>(Contour);
  const TRect& p = first->Areas().Plot;
  const int32_t plotH = p.Bottom - p.Top + 1, plotW = p.Right - p.Left + 1;
  // The legend list starts 3 pixels below the curve view and takes the rest of the client height,
  // at least 1 pixel.
  const int32_t b = s.Bottom + 3;
  const int32_t vw = Slider_V->sizeHint().width(), hh = Slider_H->sizeHint().height();
  switch (ViewType) {
    case vt_XGraph:
      // With no contour beside it the slider runs along the whole graph and not only its plot.
      Slider_V->setGeometry(0, s.Top, vw, Graph_X->height());
      Graph_X_Legends->setGeometry(0, b, vw + Graph_X->width(), std::max(1, client - b));
      break;
    case vt_YGraph:
      Slider_H->setGeometry(s.Left, s.Bottom, Graph_Y->width(), hh);
      Graph_Y_Legends->setGeometry(s.Left, hh + b, Graph_Y->width(), std::max(1, client - (hh + b)));
      break;
    case vt_ContourX: {
      const int32_t m = sliderHandleLength(Slider_V) / 2;
      // Half a thumb is added at each end so that the thumb's centre travels exactly over the
      // plot. With p.Top 20, c.Top 30, a half thumb of 5 and a plot of 300, the slider starts at
      // 45 and is 310 long, so the centre runs from 50 to 350.
      Slider_V->setGeometry(c.Right, p.Top + c.Top - m, vw, plotH + 2 * m);
      Graph_X_Legends->setGeometry(Graph_X->x(), b, Graph_X->width(), std::max(1, client - b));
      break;
    }
    case vt_ContourY: {
      const int32_t m = sliderHandleLength(Slider_H) / 2;
      // The same along x: the plot's left edge is relative to the contour, so c.Left is added
      // before half a thumb is taken off.
      Slider_H->setGeometry(p.Left + c.Left - m, c.Bottom, plotW + 2 * m, hh);
      Graph_Y_Legends->setGeometry(s.Left, b, Graph_Y->width(), std::max(1, client - b));
      break;
    }
    default: break;
  }
  // The slider range counts plot pixels, so a new size needs a new maximum and a new thumb
  // position.
  UpdateSliderRanges();
  if (Param == 1) RefreshContour();
}

void TForm_ContourGraph::applyBackground() {
  const TAreaPaint a = Contour->GetAreaPaint(0);
  const QColor colour = ContourBackground();
  for (QWidget* w : {Panel_BkGround, Panel_ViewType}) {
    QPalette pal = w->palette();
    // Equal colours are skipped, because this runs at each contour refresh and a new palette makes
    // the widget repaint.
    if (pal.color(QPalette::Window) == colour) continue;
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
  }
  if (!AlternativeCut) {
    QPalette pal = Radio_ViewType->palette();
    // White text is used only on a dark colour that the contour really paints. With another paint
    // type the background is the window colour, and the text is black.
    const QColor text = IsDarkColor(a.Colour) && a.PaintType == 0 ? Qt::white : Qt::black;
    if (pal.color(QPalette::Window) != colour || pal.color(QPalette::WindowText) != text) {
      pal.setColor(QPalette::Window, colour);
      pal.setColor(QPalette::WindowText, text);
      pal.setColor(QPalette::ButtonText, text);
      Radio_ViewType->setPalette(pal);
    }
  }
}

// ====================================================================== events

void TForm_ContourGraph::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  // While loading, sizes are not worked out yet; AfterLoad does the layout once the graphs are
  // complete.
  if (Initialising) return;
  fitViewTypeFont(*this);
  ApplyLayout();
  PostDeferredLayout(0);
}

void TForm_ContourGraph::paintEvent(QPaintEvent* E) { TForm_HelpBase::paintEvent(E); }

void TForm_ContourGraph::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  if (QAbstractButton* b = ViewTypeButtons->button(ViewType)) b->setChecked(true);
  ApplyVisibility();
  applyBackground();
  if (!Initialising) {
    ApplyLayout();
    PostDeferredLayout(0);
  }
}

void TForm_ContourGraph::wheelEvent(QWheelEvent* E) {
  // The wheel works on the vertical slider if it is shown, else on the horizontal one. The plain
  // contour view has neither and passes the event on.
  QSlider* s = !Slider_V->isHidden() ? Slider_V : !Slider_H->isHidden() ? Slider_H : nullptr;
  const int delta = E->angleDelta().y() != 0 ? E->angleDelta().y() : E->angleDelta().x();
  if (!s || delta == 0) {
    E->ignore();
    return;
  }
  // One step per event, whatever the size of the turn. setValue runs without the guard, so the
  // move reaches the cut through SliderChanged and the timer.
  if (delta > 0)
    s->setValue(std::min(s->maximum(), s->value() + 1));
  else
    s->setValue(std::max(s->minimum(), s->value() - 1));
  E->accept();
}

bool TForm_ContourGraph::eventFilter(QObject* Watched, QEvent* E) {
  if ((Watched == Slider_H || Watched == Slider_V) && E->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton) {
    ShowSliderDialog();
    return true;
  }
  return TForm_HelpBase::eventFilter(Watched, E);
}

// ====================================================================== stream

void TForm_ContourGraph::SaveToStream(TQStreamer& S) {
  // Brings the stamps in line with the curves' present ids before they are written, because
  // RestoreCutCurves finds the curves by them.
  SyncStamps();
  S.WriteBlockBegin(ContourFormBlockVersion);
  Contour->SaveToStream(S);
  Graph_X->SaveToStream(S);
  Graph_Y->SaveToStream(S);
  S.WriteInteger(ContourFormContentVersion);
  // The order from here on is fixed by LoadFromStream. A new field needs a higher content version
  // and a matching test there.
  WriteStamps(S);
  S.WriteDouble(XCutPos);
  S.WriteDouble(YCutPos);
  WriteViewSettingsRec(RmsSettings, S);
  WriteFlagSet8(AutoRangeFlags, S);
  S.WriteInteger(ViewType);
  S.WriteBlockEnd();
}

void TForm_ContourGraph::LoadFromStream(TQStreamer& S, bool Apply) {
  // The block version governs the reserved fields and the form of the view settings, while the
  // content version read later tells which fields are present.
  const int32_t v = S.ReadBlockBegin(ContourFormBlockVersion);
  Contour->LoadFromStream(S, Apply);
  if (v <= 1) S.SkipReserved(4);
  Graph_X->LoadFromStream(S, Apply);
  if (v <= 1) S.SkipReserved(4);
  Graph_Y->LoadFromStream(S, Apply);
  int32_t content = 0;
  S.ReadInteger(content);
  std::array<uint64_t, 5> stamps{};
  for (int32_t i = 0; i < 4; ++i) S.ReadStamp(stamps[size_t(i)]);
  // Older contents hold four stamps. The power stamp then stays 0, and RestoreCutCurves looks for
  // that curve by its tag.
  if (content > 4) S.ReadStamp(stamps[ds_Power]);
  // The locals start with the form's present values, so a field that an older stream lacks leaves
  // the setting unchanged.
  double x = XCutPos, y = YCutPos;
  S.ReadDouble(x);
  S.ReadDouble(y);
  TViewSettingsRec rms = RmsSettings;
  if (v < 2)
    ReadOldViewSettingsRec(S, rms, content);
  else
    ReadViewSettingsRec(S, rms);
  uint8_t flags = AutoRangeFlags;
  if (content > 1) ReadFlagSet8(S, flags);
  int32_t view = ViewType;
  if (content > 3) S.ReadInteger(view);
  if (v == 1) S.SkipReserved(8);
  S.ReadBlockEnd();
  // What was read counts only now; values the window cannot use keep their defaults.
  BoundViewSettings(rms);
  RmsSettings = rms;
  AutoRangeFlags = flags;
  if (view >= vt_Contour && view <= vt_ContourY) ViewType = view;
  // Stamps and cut positions count only when Apply is set. AssignFrom passes false, so the form
  // keeps its own cut positions.
  if (Apply) {
    for (size_t i = 0; i < 5; ++i) Stamps[i] = int64_t(stamps[i]);
    if (std::isfinite(x)) XCutPos = x;
    if (std::isfinite(y)) YCutPos = y;
  }
}

// Has to follow LoadFromStream, which leaves the curve slots pointing at nothing reliable until
// RestoreCutCurves has filled them again.
void TForm_ContourGraph::AfterLoad(bool Apply) {
  Contour->ResetView();
  Graph_X->ResetView();
  Graph_Y->ResetView();
  RestoreCutCurves(Apply, true, ds_XCut, ds_YCut);
  TCurveScalingInfoRec info;
  Contour->GetScalingInfo(info);
  ComplexData = info.IsComplex;
  // For a form still initialising, ContourRefreshed returns at once, so these refreshes show the
  // loaded curves without recalculating them.
  Contour->Refresh(0);
  Graph_X->Refresh(0);
  Graph_Y->Refresh(0);
  UpdateSliderRanges();
  if (QAbstractButton* b = ViewTypeButtons->button(ViewType)) b->setChecked(true);
  ApplyVisibility();
  // Comes after the steps above, which may have marked the graphs as changed by drawing and
  // restoring curves.
  ClearModified();
  // From here on notifications take effect, so the layout below and its queued second pass work on
  // a complete form.
  Initialising = false;
  ApplyLayout();
  PostDeferredLayout(0);
}

void TForm_ContourGraph::AssignFrom(QObject* Source) {
  Contour->Clear();
  for (int32_t slot : {ds_YCut, ds_XCut})
    if (TCurveDataGraph* c = CurveOf(slot)) {
      c->Init(-1, -1);
      c->UpdateXRange();
    }
  // Read-out curves are removed altogether; UpdateReadoutCurves makes them again as the settings
  // taken over require.
  for (int32_t slot : {ds_XRms, ds_YRms, ds_Power}) RemoveCutCurve(slot);
  RefreshContour();
  if (auto* form = dynamic_cast<TForm_ContourGraph*>(Source)) {
    // Copies through a stream in memory, so the copy covers just what saving and loading cover.
    // Rewind puts the reading position back to the start.
    TQStreamer m = TQStreamer::CreateInMemory();
    form->SaveToStream(m);
    m.Rewind();
    // Without Apply the source's stamps are not taken over, and AfterLoad finds the copied curves
    // by their tags.
    LoadFromStream(m, false);
    AfterLoad(false);
    return;
  }
  auto* graph = dynamic_cast<TQGraph_Base*>(Source);
  if (!graph) throw EYDSystem(511);
  if (graph->IsContour()) {
    TQStreamer m = TQStreamer::CreateInMemory();
    graph->SaveToStream(m);
    m.Rewind();
    Contour->LoadFromStream(m, false);
    // Cleared before DoDataChanged, so that notifications raised by the new data are no longer
    // ignored.
    Initialising = false;
    CreateCutCurves();
    Contour->DoDataChanged();
    AfterLoad(false);
    return;
  }
  auto* curves = dynamic_cast<TQGraph_Curves*>(graph);
  if (!curves) throw EYDSystem(511);
  // A curve graph has no contour data to copy, so the data is built from its curves. The steps
  // after it match those for a contour source, with one more refresh at the end.
  ConvertFromCurveGraph(*curves);
  CreateCutCurves();
  Contour->DoDataChanged();
  AfterLoad(false);
  RefreshContour();
}

}  // namespace kelo
