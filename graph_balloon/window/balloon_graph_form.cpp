/*
 * Runs a window of four linked graphs over one set of balloon curves: a contour, the balloon
 * itself, a Cartesian cut and a polar cut. List_ holds the curves; dataChanged builds the balloon
 * from them, the contour is interpolated from the balloon along a great circle, and
 * ContourDataChanged cuts the two curve graphs out of the contour. The slow part can be done
 * beforehand: PrepareDerivedData copies the settings, DeriveBallonData computes from them, and
 * DataChangedFrom takes the result. New data needs DataChanged and then NotifyGraphsChanged; a
 * load needs AfterLoad to end the Loading state. Scan holds the cut position that builders, cross
 * lines and scan dialog share.
 */
#include "graph_balloon/window/balloon_graph_form.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/abort.h"
#include "foundation/ui/form_parts.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/procs.h"
#include "graph/range/range_change_codes.h"
#include "graph_balloon/core/balloon_direction_index.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_balloon/window/balloon_rms_dialog.h"
#include "graph_balloon/window/balloon_scan_dialog.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/core/contour_calcs.h"
#include "graph_contour/readouts/rms_readouts.h"
#include "graph_contour/window/cut_views.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/action_router.h"
#include "platform/ui_services.h"

namespace kelo {

namespace {

constexpr int32_t BallonFormHelpContext = 1320;
constexpr double PowerToPointSource = 0.07957747154594767;  // 1 / (4 pi)

// Gives the first pane's share of both panes, rounded: sizes 297 and 603 give 33. A splitter with
// fewer than two panes counts as 50. Panes without any extent, as before layout, give -1, which
// SplitterChanged skips so that the stored percentage survives.
int32_t percentOf(const QSplitter* S) {
  const QList<int> sizes = S->sizes();
  if (sizes.size() < 2) return 50;
  const int total = sizes[0] + sizes[1];
  if (total <= 0) return -1;
  return static_cast<int32_t>(std::lround(100.0 * sizes[0] / total));
}

// The inverse of percentOf. A splitter 905 wide with a 5 pixel bar has 900 to share out, so 33
// percent gives 297 and 603. The second pane takes the remainder, so integer division loses no
// pixel. The floor of 100 keeps a usable ratio while the splitter has no real size yet.
void setPercent(QSplitter* S, int32_t Percent) {
  const int total = std::max(100, (S->orientation() == Qt::Horizontal ? S->width() : S->height()) - S->handleWidth());
  const int first = total * std::clamp(Percent, 0, 100) / 100;
  S->setSizes({first, total - first});
}

}  // namespace

// Returns a reference to one function shared by the whole process, so a caller can assign another
// runner and ShowRmsDialog will use it in place of the modal exec. The result tells whether the
// settings are to be taken.
std::function<bool(TForm_Ballon_Rms&)>& BallonRmsDialogRunner() {
  static std::function<bool(TForm_Ballon_Rms&)> runner = [](TForm_Ballon_Rms& D) {
    return D.exec() == QDialog::Accepted;
  };
  return runner;
}

// Replaceable in the same way as the RMS runner. ApplyScanValues sends its exception texts here,
// by default to a message box.
std::function<void(const std::string&)>& BallonScanErrorSink() {
  static std::function<void(const std::string&)> sink = [](const std::string& Text) { ShowErrorMessage(Text); };
  return sink;
}

// ====================================================================== shared splitter handle

// On the background panel: a widget made inside a splitter would become one of its panes.
TBallonSplitterHandle::TBallonSplitterHandle(TForm_BallonGraph& Form) : QWidget(Form.Panel_BkGround), F_(Form) {
  setObjectName("SplitterHandle");
  setCursor(Qt::SplitHCursor);
  setToolTip("Drag to move both upright splitters");
}

// Centres the handle on the mean of the two upright bars. With panes of 400 and 420 and a bar
// width of 6, x is (400 + 420 + 6) / 2 = 413, and the handle covers 407 to 419. The splitters set
// its position but do not lay it out, so this must run again whenever a bar or a size changes.
void TBallonSplitterHandle::Place() {
  QSplitter* m = F_.Splitter_Main;
  if (m->count() < 2) return;
  QSplitterHandle* bar = m->handle(1);
  const int w = std::max(4, F_.Splitter_Top->handleWidth());
  const int topPos = F_.Splitter_Top->sizes().value(0);
  const int bottomPos = F_.Splitter_Bottom->sizes().value(0);
  const int x = (topPos + bottomPos + w) / 2;
  const int h = std::max(4, bar->height());
  const QPoint at = m->mapTo(F_.Panel_BkGround, QPoint(x - w, bar->y()));
  setGeometry(at.x(), at.y(), 2 * w, h);
  // The handle is a sibling of the main splitter on the panel and would be covered by it if not
  // raised.
  raise();
  show();
}

void TBallonSplitterHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(128, 128, 128));
  p.setPen(QColor(80, 80, 80));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Converts a screen position to a column of the main splitter. Offset_ is how far from the
// handle's centre it was grabbed, so the line starts at the centre and does not jump to the mouse.
// The result stays within the splitter even when the mouse leaves it.
int32_t TBallonSplitterHandle::lineX(int32_t GlobalX) const {
  const int x = F_.Splitter_Main->mapFromGlobal(QPoint(GlobalX, 0)).x() - Offset_;
  return std::clamp(x, 0, std::max(0, F_.Splitter_Main->width() - 1));
}

// Starts a drag that shows just a line; the panes keep their sizes until the button is released,
// so the graphs are not laid out again for each mouse move. DragX_ carries the position from here
// to the release.
void TBallonSplitterHandle::mousePressEvent(QMouseEvent* E) {
  if (E->button() != Qt::LeftButton) return QWidget::mousePressEvent(E);
  Dragging_ = true;
  Offset_ = static_cast<int32_t>(E->position().x()) - width() / 2;
  // Made at the first drag and then reused. The panel owns it, and its coordinates are the
  // panel's, hence the mapTo calls.
  if (!Line_) Line_ = new QRubberBand(QRubberBand::Line, F_.Panel_BkGround);
  DragX_ = lineX(static_cast<int32_t>(E->globalPosition().x()));
  const int w = std::max(2, F_.Splitter_Top->handleWidth());
  const QPoint at = F_.Splitter_Main->mapTo(F_.Panel_BkGround, QPoint(DragX_ - w / 2, F_.Splitter_Top->y()));
  Line_->setGeometry(at.x(), at.y(), w, F_.Splitter_Main->height() - F_.Splitter_Top->y());
  Line_->show();
}

void TBallonSplitterHandle::mouseMoveEvent(QMouseEvent* E) {
  if (!Dragging_) return QWidget::mouseMoveEvent(E);
  DragX_ = lineX(static_cast<int32_t>(E->globalPosition().x()));
  // Only the column follows the mouse; the height and the top edge stay as the press set them.
  const QPoint at = F_.Splitter_Main->mapTo(F_.Panel_BkGround, QPoint(DragX_ - Line_->width() / 2, 0));
  Line_->move(at.x(), Line_->y());
}

void TBallonSplitterHandle::mouseReleaseEvent(QMouseEvent* E) {
  if (!Dragging_ || E->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(E);
  Dragging_ = false;
  if (Line_) Line_->hide();
  F_.MoveInnerSplitters(DragX_);
}

// ====================================================================== construction

TForm_BallonGraph::TForm_BallonGraph(QWidget* Owner, bool ALoading)
    : TForm_ContourCuts(Owner), List_(std::make_unique<TCurveDataListBallon>()) {
  // Makes the form a plain child widget that a host can embed, not a window of its own.
  setWindowFlags(Qt::Widget);
  setObjectName("Form_BallonGraph");
  setWindowTitle("Balloon");
  SetHelpContext(BallonFormHelpContext);
  Loading = ALoading;

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  Panel_BkGround = new QWidget(this);
  Panel_BkGround->setObjectName("Panel_BkGround");
  Panel_BkGround->setAutoFillBackground(true);
  lay->addWidget(Panel_BkGround);
  auto* bk = new QVBoxLayout(Panel_BkGround);
  bk->setContentsMargins(0, 0, 0, 0);
  Splitter_Main = new QSplitter(Qt::Vertical, Panel_BkGround);
  Splitter_Main->setObjectName("Splitter_Main");
  Splitter_Main->setChildrenCollapsible(false);
  bk->addWidget(Splitter_Main);
  Splitter_Top = new QSplitter(Qt::Horizontal, Splitter_Main);
  Splitter_Top->setObjectName("Splitter_Top");
  Splitter_Bottom = new QSplitter(Qt::Horizontal, Splitter_Main);
  Splitter_Bottom->setObjectName("Splitter_Bottom");
  for (QSplitter* s : {Splitter_Top, Splitter_Bottom}) s->setChildrenCollapsible(false);

  // The order of creation sets the order of the panes: contour on the left and its Cartesian cut
  // on the right, with the balloon and its polar cut below them.
  Graph_Contour = new TQGraph_Contour(Splitter_Top);
  Graph_Contour->setObjectName("Graph_Contour");
  Graph_Contour->ShowLevelLegend = true;
  Graph_Contour->YAxisTypeFixed = true;
  auto* xPane = new QWidget(Splitter_Top);
  auto* xl = new QVBoxLayout(xPane);
  xl->setContentsMargins(0, 0, 0, 0);
  xl->setSpacing(0);
  Graph_X = new TQGraph_Curves(xPane);
  Graph_X->setObjectName("Graph_X");
  Graph_X_Legends = new TQGListbox(Graph_X, xPane);
  Graph_X_Legends->setObjectName("Graph_X_Legends");
  // Limits the legend to about three lines; the graph has the stretch factor and takes the
  // remaining height.
  Graph_X_Legends->setMaximumHeight(3 * TQGListbox::LineHeight + 4);
  xl->addWidget(Graph_X, 1);
  xl->addWidget(Graph_X_Legends);

  Graph_Ballon = new TQGraph_Ballon(Splitter_Bottom);
  Graph_Ballon->setObjectName("Graph_Ballon");
  Graph_Ballon->ShowLevelLegend = true;
  auto* yPane = new QWidget(Splitter_Bottom);
  auto* yl = new QVBoxLayout(yPane);
  yl->setContentsMargins(0, 0, 0, 0);
  yl->setSpacing(0);
  Graph_Y = new TQGraph_Curves(yPane);
  Graph_Y->setObjectName("Graph_Y");
  Graph_Y->SetGraphKind(gk_Polar);
  Graph_Y_Legends = new TQGListbox(Graph_Y, yPane);
  Graph_Y_Legends->setObjectName("Graph_Y_Legends");
  Graph_Y_Legends->setMaximumHeight(3 * TQGListbox::LineHeight + 4);
  yl->addWidget(Graph_Y, 1);
  yl->addWidget(Graph_Y_Legends);

  SetCutGraphs(Graph_Contour, {Graph_Contour, Graph_Ballon, Graph_X, Graph_Y});
  for (QWidget* g : std::initializer_list<QWidget*>{Graph_Contour, Graph_Ballon, Graph_X, Graph_Y})
    g->setMinimumSize(120, 100);
  // Needs the panel and the splitters to exist, and must itself exist before the signals and the
  // event filter below can lead to a Place call.
  SplitterHandle = new TBallonSplitterHandle(*this);
  for (QSplitter* s : {Splitter_Main, Splitter_Top, Splitter_Bottom}) {
    connect(s, &QSplitter::splitterMoved, this, [this, s] { SplitterChanged(s); });
    s->installEventFilter(this);
  }

  connectGraphs();
  Scan.NumPoints = 72;
  // A form made for loading gets no cut curves here; AfterLoad calls RestoreCutCurves for the same
  // two slots.
  if (!Loading) CreateCutCurves(cs_PolarMain, cs_AbscMain);
  resize(900, 700);
}

// The scan dialog goes first because its callbacks hold this form. The balloon graph is deleted by
// hand because Qt would delete it as a child in the QWidget destructor, which runs after the
// member List_ is already destroyed.
TForm_BallonGraph::~TForm_BallonGraph() {
  freeScanDialog();
  DetachGraphs();
  // The balloon graph's points refer to the list's curves: it goes before the list.
  delete Graph_Ballon;
  Graph_Ballon = nullptr;
}

std::array<TQGraph_Base*, 4> TForm_BallonGraph::Graphs() const {
  return {Graph_Contour, Graph_Ballon, Graph_X, Graph_Y};
}

// Ties the graphs to the form. The contour leads: its data callback rebuilds the cuts, and its
// range callback updates RangeChangeFlags, which later Refresh calls hand on.
void TForm_BallonGraph::connectGraphs() {
  Graph_Contour->OnDataChanged = [this](TQGraph_Contour*) { ContourDataChanged(); };
  Graph_Contour->OnRangeChanged = [this](TQGraph_Base*, int32_t Code) { ApplyRangeChangeCode(Code, RangeChangeFlags); };
  ConnectCutViews();
  Graph_Contour->OnGetCrossLines = [this](TQGraph_Contour*, bool& Vertical, bool& Horizontal, double& X, double& Y) {
    // Both lines are always wanted. They mark where the two cuts are taken, so they are read from
    // Scan at the time of drawing and need no copy kept up to date.
    Vertical = Horizontal = true;
    X = Scan.Abscissa;
    Y = Scan.CurveAngle;
  };
  for (TQGraph_Base* g : Graphs()) g->OnGetBalloonHost = [this](TQGraph_Base*, QObject*& Host) { Host = this; };
}

// Hands a changed data kind back to the source curves and to the balloon, so that they agree with
// the cuts. The lock spans the loop, so another thread that takes it sees no mixture of old and
// new kinds.
void TForm_BallonGraph::CutScalingChanged(const TDataKindRec& Kind) {
  TGlobalLockGuard lock;
  for (int32_t i = 0; i < List_->GetCount(); ++i) List_->GetCurve(i)->SetDataKind(Kind);
  Graph_Ballon->Data().SetDataKind(Kind);
}

// ====================================================================== host operations

void TForm_BallonGraph::SetPopupMenus(QMenu* ContourMenu, QMenu* BallonMenu, QMenu* LegendMenu,
                                      QMenu* CurveGraphMenu) {
  AttachContextMenu(Graph_Contour, ContourMenu);
  AttachContextMenu(Graph_Ballon, BallonMenu);
  AttachCutViewMenus(CurveGraphMenu, LegendMenu);
}

// Written to both lists, because the contour's history is copied from List_ only when the scan
// contour is next built. SetDataName does the same for the title.
void TForm_BallonGraph::AddHistory(const std::string& Text) {
  TGlobalLockGuard lock;
  List_->AddHistory(Text);
  Graph_Contour->GetData().AddHistory(Text);
}

void TForm_BallonGraph::SetDataName(const std::string& Text) {
  TGlobalLockGuard lock;
  List_->SetTitle(Text);
  Graph_Contour->GetData().SetTitle(Text);
}

TCurveDataListBase& TForm_BallonGraph::BalloonData() { return *List_; }

// Appends to what the caller already has. The pointers remain owned by List_ and must not be kept
// past the next clearing or loading of the balloon.
void TForm_BallonGraph::AddBalloonCurvesToList(std::vector<TCurveDataGraph*>& List) const {
  TGlobalLockGuard lock;
  for (int32_t i = 0; i < List_->GetCount(); ++i) List.push_back(List_->GetCurve(i));
}

// Falls back to the balloon graph when none has the focus, so callers need no null check.
// GraphAtScreenPoint has the same fallback.
TQGraph_Base* TForm_BallonGraph::GetFocusedGraph() const {
  for (TQGraph_Base* g : Graphs())
    if (g->IsFocusedGraph()) return g;
  return Graph_Ballon;
}

TQGraph_Base* TForm_BallonGraph::GraphAtScreenPoint(const QPoint& Point) const {
  for (TQGraph_Base* g : Graphs())
    if (QRect(g->mapToGlobal(QPoint(0, 0)), g->size()).contains(Point)) return g;
  return Graph_Ballon;
}

void TForm_BallonGraph::AddGraphsToList(std::vector<TQGraph_Base*>& List) const {
  for (TQGraph_Base* g : Graphs()) List.push_back(g);
}

bool TForm_BallonGraph::UpdateGraphAction(QAction* Action, QWidget* Control) {
  return RouteGraphAction(Action, Control, false);
}

bool TForm_BallonGraph::ExecuteGraphAction(QAction* Action, QWidget* Control) {
  return RouteGraphAction(Action, Control, true);
}

// Covers the balloon and the contour; the two cut graphs are left as they are.
void TForm_BallonGraph::AssignGraphSettings(TForm_BallonGraph& Source) {
  Graph_Ballon->AssignGraph(*Source.Graph_Ballon);
  Graph_Contour->AssignGraph(*Source.Graph_Contour);
}

// Copies through a memory stream, so whatever saving covers is copied as well. A null source or
// one of another type throws before anything is cleared. Apply is false, so the stamps in the
// stream are read past but not taken over. AfterLoad must follow, as it resets Loading.
void TForm_BallonGraph::AssignFrom(QObject* Source) {
  auto* other = dynamic_cast<TForm_BallonGraph*>(Source);
  if (!other) throw EYDSystem(319);
  ClearAll();
  TQStreamer s = TQStreamer::CreateInMemory();
  other->SaveToStream(s);
  s.Rewind();
  Loading = true;
  LoadFromStream(s, false);
  AfterLoad(false);
}

// ====================================================================== clearing and data

void TForm_BallonGraph::ClearData() {
  {
    TGlobalLockGuard lock;
    // The draw lists and the balloon data go before the curves they were made from.
    Graph_Ballon->ClearDrawLists();
    Graph_Ballon->Data().Clear();
    List_->Clear();
    Graph_Contour->GetData().Clear();
    for (int32_t slot = 0; slot < 5; ++slot)
      if (TCurveDataGraph* c = CurveOf(slot)) {
        const bool main = slot == cs_AbscMain || slot == cs_PolarMain;
        c->Init(0, main ? 0 : -1);
        c->UpdateXRange();
      }
  }
  // Called after the lock has been released, so the refresh does not run with it held.
  Graph_Contour->Refresh(RangeChangeFlags);
}

void TForm_BallonGraph::ClearAll() {
  freeScanDialog();
  {
    TGlobalLockGuard lock;
    Graph_Ballon->Clear();
    Graph_Ballon->Data().Clear();
    List_->Clear();
  }
  Graph_Contour->Clear();
  for (int32_t slot : {cs_AbscMain, cs_PolarMain})
    if (TCurveDataGraph* c = CurveOf(slot)) {
      c->Init(0, 0);
      c->UpdateXRange();
    }
  // The read-out curves are optional and are made again on demand; the two main cuts stay and are
  // just emptied.
  for (int32_t slot : {cs_PolarRms, cs_AbscRms, cs_Power}) RemoveCutCurve(slot);
  Graph_Contour->Refresh(RangeChangeFlags);
}

// Replaces the balloon by empty curves in the units of the contour's X and value axes, so these
// must be set first. Nothing is drawn from them yet: the caller fills the curves and then calls
// DataChanged and NotifyGraphsChanged, as LoadTestBalloon does after filling the list.
void TForm_BallonGraph::CreateCurves(int32_t PointCount, int32_t CurveCount, bool Complex,
                                     const TDataKindRec& DataKind) {
  TGlobalLockGuard lock;
  Graph_Ballon->ClearDrawLists();
  Graph_Ballon->Data().Clear();
  List_->Clear();
  List_->CreateCurves(PointCount, CurveCount, DataKind, Complex, Graph_Contour->GetAxisUnitType(ai_X, 0),
                      Graph_Contour->GetAxisUnitType(ai_Value, 0));
}

namespace {

// The scan contour's curves: as many directions as Contour has curves, evenly on the
// great circle through the poles at azimuth Rotation, each the balloon interpolated there.
void fillScanCurves(const TBallonData& Balloon, const TCurveDataListBase& List, TCurveDataListGraph& Contour,
                    double Rotation) {
  const int32_t n = Contour.GetCount();
  // Built once and passed to each interpolation, so the directions need not be indexed again for
  // every curve.
  const TBallonDirectionIndex index(Balloon);
  const double step = 360.0 / n;
  for (int32_t k = 0; k < n; ++k) {
    PollAbort();
    TCurveDataGraph& c = *Contour.GetCurve(k);
    // Runs from -180 up to one step short of 180. With 72 curves the step is 5, so the angles are
    // -180, -175 and so on to 175; +180 would repeat the first direction.
    const double theta = k * step - 180.0;
    c.ExtParams.CoordSystem = cs_Spherical;
    c.ExtParams.ParamValues[0] = 1.0;
    c.ExtParams.ParamValues[1] = theta;
    c.ExtParams.ParamValues[2] = Rotation;
    // Makes theta, parameter 1, the curve's Y value on the contour. It must be set before
    // UpdateParamValue, which the parameter range after the loop then builds on.
    c.ExtParams.YParamIndex = 1;
    c.UpdateParamValue();
    // A balloon without triangles offers nothing to interpolate in; the curves then keep their
    // place and angle but receive no values here.
    if (Balloon.GetTriangleCount() > 0) Balloon.InterpolateCurve(List, c, &index);
    c.UpdateXRange();
  }
  Contour.UpdateParamRange();
}

}  // namespace

// Works on List and D alone and touches no graph, so it can run on a worker thread as long as List
// stays unchanged. Derived turns true on the last line only; an exception on the way, such as an
// abort during the scan curves, leaves it false and DataChangedFrom then ignores the result. An
// empty list still counts as derived, with an empty scan.
void DeriveBallonData(const TCurveDataListBase& List, TBallonDerivedData& D) {
  D.Derived = false;
  if (!D.Prepared) return;
  // Rotation and notes must be in place before the build, which uses them.
  D.Balloon.SetRotation(D.Rotation);
  D.Balloon.Notes = D.Notes;  // the build adds its lines to them
  D.Balloon.BuildAside(List, D.MergeAngle);
  D.Scan.Clear();
  if (List.GetCount() > 0) {
    const TCurveDataGraph& first = *List.GetCurve(0);
    TCurveScalingInfoRec info;
    List.GetScalingInfo(info);
    D.Scan.CreateCurves(first.GetPointCount(), D.ScanPoints, ScalingDataKind(info.Scaling), first.IsComplex(),
                        D.XUnit, D.ValueUnit);
    D.Scan.SetYUnit(D.YUnit);
    fillScanCurves(D.Balloon, List, D.Scan, D.ScanRotation);
    // The ranges the contour's value axis follows, as its automatic range counts them.
    D.ScanRanges.Compute(D.Scan, D.ZQuantity, true);
  }
  D.Derived = true;
}

// Takes a snapshot of the settings from the form and its graphs. It is used twice: before the
// work, and again in DataChangedFrom to see whether the settings have changed meanwhile. The point
// count is clamped exactly as in BuildScanContour, so both routes give the same number of curves.
void TForm_BallonGraph::PrepareDerivedData(TBallonDerivedData& D) const {
  D.MergeAngle = Graph_Ballon->Layout().BalloonMergeAngle;
  D.Rotation = Graph_Ballon->Data().GetRotation();
  {
    TGlobalLockGuard lock;
    D.Notes = Graph_Ballon->Data().Notes;
  }
  D.ScanPoints = std::clamp(Scan.NumPoints, BallonScanMinPoints, BallonScanMaxPoints);
  D.ScanRotation = Scan.RotationAngle;
  D.XUnit = Graph_Contour->GetAxisUnitType(ai_X, 0);
  D.ValueUnit = Graph_Contour->GetAxisUnitType(ai_Value, 0);
  D.YUnit = Graph_Contour->GetAxisUnitType(ai_Y, 0);
  D.ZQuantity = BodeTypePart(Graph_Contour->GetZBodeType(), 1);
  D.Prepared = true;
  D.Derived = false;
}

void TForm_BallonGraph::DataChangedFrom(TBallonDerivedData& D) {
  // What the worker derived fits only the settings it was made with.
  TBallonDerivedData now;
  PrepareDerivedData(now);
  // Exact comparison is right here, since the numbers are copies and not recomputed. A NaN
  // compares unequal and so leads to a full rebuild, which is slower but gives current data.
  const bool fits = D.Derived && now.MergeAngle == D.MergeAngle && now.Rotation == D.Rotation &&
                    now.ScanPoints == D.ScanPoints && now.ScanRotation == D.ScanRotation && now.Notes == D.Notes && now.XUnit == D.XUnit &&
                    now.ValueUnit == D.ValueUnit && now.YUnit == D.YUnit;
  // The contour list is lent a pointer into D, which belongs to the caller. The guard takes it
  // back on every way out, exceptions included, so that it cannot outlive D.
  struct TForget {
    TCurveDataListGraph& L;
    ~TForget() { L.SetKnownValueRanges(nullptr); }
  } forget{Graph_Contour->GetData()};
  dataChanged(fits ? &D : nullptr);
  // After dataChanged, because that replaces the list's contents, and before NotifyGraphsChanged,
  // whose refreshes are the ones to profit from the known ranges.
  if (fits) Graph_Contour->GetData().SetKnownValueRanges(&D.ScanRanges);
  NotifyGraphsChanged();
}

void TForm_BallonGraph::DataChanged() { dataChanged(nullptr); }

// Rebuilds everything that depends on the curves, with D null meaning to compute it here. The
// balloon comes before the contour, which is interpolated from it. The cuts are not made here:
// they follow when NotifyGraphsChanged has the contour report its new data.
void TForm_BallonGraph::dataChanged(TBallonDerivedData* D) {
  // Stays true until ContourDataChanged has run to its end; until then it makes the cut graphs
  // follow as for new data.
  DataNew = true;
  freeScanDialog();
  TCurveScalingInfoRec info;
  TDataKindRec kind;
  {
    TGlobalLockGuard lock;
    List_->GetScalingInfo(info);
    kind = ScalingDataKind(info.Scaling);
  }
  TGraphLegendFormatRec fz;
  // The balloon takes its value format and display type from the contour, before the data is set,
  // so both show values in the same way.
  Graph_Contour->GetLegendFormat(ai_Value, true, fz);
  Graph_Ballon->SetLegendFormat(ai_Value, fz);
  Graph_Ballon->SetDisplayType(Graph_Contour->GetZBodeType());
  Graph_Ballon->Data().SetDataKind(kind);
  if (D)
    Graph_Ballon->TakeData(D->Balloon);
  else
    Graph_Ballon->SetData(*List_);

  // The cuts need one Cartesian and one polar graph, so a kind changed since is set back.
  if (!Graph_X->IsCartesian()) Graph_X->SetGraphKind(gk_Cartesian);
  if (!Graph_Y->IsPolar()) Graph_Y->SetGraphKind(gk_Polar);
  ViewsTakeContourFormats(kind);

  if (D)
    takeScanContour(*D);
  else
    BuildScanContour();

  const TRange y = Graph_Contour->GetYRange();
  // A cut angle inside the new range is kept; otherwise the middle is taken, 0 for -180 to 180.
  // The isfinite test is needed because a NaN fails both comparisons.
  if (Scan.CurveAngle < y.Min || Scan.CurveAngle > y.Max || !std::isfinite(Scan.CurveAngle))
    Scan.CurveAngle = (y.Min + y.Max) / 2.0;
  TRange x{};
  bool haveX = false;
  {
    TGlobalLockGuard lock;
    if (List_->GetCount() > 0 && List_->GetCurve(0)->GetPointCount() > 0) {
      const TCurveDataGraph& first = *List_->GetCurve(0);
      x = {first.GetX(0), first.GetX(first.GetPointCount() - 1)};
      // The abscissa may run downwards, but the range tests below expect Min first.
      if (x.Min > x.Max) std::swap(x.Min, x.Max);
      haveX = true;
    }
  }
  if (haveX && (Scan.Abscissa < x.Min || Scan.Abscissa > x.Max || !std::isfinite(Scan.Abscissa))) {
    // On a logarithmic axis the visual middle is the geometric mean: 20 to 20000 gives about 632,
    // where the linear case gives 10010. On a negative logarithmic axis the product of the two
    // limits is positive, so the sign is put back.
    switch (ScaleLogSign(Graph_Contour->GetXScaleType())) {
      case -1: Scan.Abscissa = -std::sqrt(std::fabs(x.Min * x.Max)); break;
      case 0: Scan.Abscissa = (x.Min + x.Max) / 2.0; break;
      default: Scan.Abscissa = std::sqrt(std::fabs(x.Min * x.Max)); break;
    }
  }
  // Curves without points (a result page whose operation made none) show no values.
  if (haveX) Graph_Ballon->UpdateValues(*List_, true, Scan.Abscissa);
}

// PendingRanges holds range flags to be used once: its low eight bits join this refresh and are
// then cleared. The balloon is told to rebuild its mesh as well. Call it after DataChanged, when
// the graphs hold the new data.
void TForm_BallonGraph::NotifyGraphsChanged() {
  const int32_t flags = RangeChangeFlags | (PendingRanges & 0xFF);
  PendingRanges = 0;
  Graph_Ballon->Refresh(rf_BallonRebuildMesh | flags);
  Graph_Contour->Refresh(flags);
  Graph_Contour->DoDataChanged();
}

// ====================================================================== views

void TForm_BallonGraph::BuildScanContour() {
  ++RebuildCounts.ScanContour;
  const int32_t n = std::clamp(Scan.NumPoints, BallonScanMinPoints, BallonScanMaxPoints);
  TGlobalLockGuard lock;
  // Without balloon curves there is no point count or kind to take, and the contour stays as it
  // is.
  if (List_->GetCount() == 0) return;
  const TCurveDataGraph& first = *List_->GetCurve(0);
  const int32_t points = first.GetPointCount();
  const bool complex = first.IsComplex();
  TCurveScalingInfoRec info;
  List_->GetScalingInfo(info);
  const TDataKindRec kind = ScalingDataKind(info.Scaling);
  TCurveDataListGraph* list = &Graph_Contour->GetData();
  // An unchanged number of curves is reused, which keeps the grid; any other number needs a new
  // one, and the list returned by CreateDataGrid must be used from then on.
  if (list->GetCount() == n) {
    for (int32_t k = 0; k < n; ++k) list->GetCurve(k)->Init(points, complex ? 1 : 0);
  } else {
    Graph_Contour->Clear();
    list = &Graph_Contour->CreateDataGrid(points, n, complex, kind);
  }
  // Reused curves get the kind only with new data. When just the scan moves, they keep the one
  // they have.
  if (DataNew)
    for (int32_t k = 0; k < n; ++k) list->GetCurve(k)->SetDataKind(kind);
  fillScanCurves(Graph_Ballon->Data(), *List_, *list, Scan.RotationAngle);
  // The contour's properties tell where the balloon came from.
  list->Title = List_->Title;
  list->History = List_->History;
  Graph_Ballon->ShowScanLine(Scan.RotationAngle);
}

// Does the work of BuildScanContour with curves that were made beforehand. D.Scan is used up by
// it: after TakeContents it holds the contour's former curves, so D cannot be applied a second
// time.
void TForm_BallonGraph::takeScanContour(TBallonDerivedData& D) {
  ++RebuildCounts.ScanContour;
  {
    TGlobalLockGuard lock;
    if (List_->GetCount() == 0) return;
    TCurveDataListGraph* list = &Graph_Contour->GetData();
    // A grid of another size is made anew but empty, since its curves arrive through TakeContents.
    if (list->GetCount() != D.Scan.GetCount()) {
      const TCurveDataGraph& first = *List_->GetCurve(0);
      TCurveScalingInfoRec info;
      List_->GetScalingInfo(info);
      Graph_Contour->Clear();
      list = &Graph_Contour->CreateDataGrid(0, 0, first.IsComplex(), ScalingDataKind(info.Scaling));
    }
    // The grid keeps its own list settings; the curves come from the worker, the
    // former ones go to the releasing thread.
    int32_t paramKind = 0;
    TStretchShiftRec yScaling;
    bool periodic = false;
    list->GetParamInfo(paramKind, yScaling, periodic);
    D.Scan.SetParamInfo(paramKind, yScaling, periodic);
    D.Scan.ExtraText = list->ExtraText;
    D.Scan.OriginInfo = list->OriginInfo;
    D.Scan.Created = list->Created;
    list->TakeContents(D.Scan);
    ReleaseListArrays(D.Scan);
    list->Title = List_->Title;
    list->History = List_->History;
  }
  Graph_Ballon->ShowScanLine(Scan.RotationAngle);
}

// Cuts the contour at the fixed angle Scan.CurveAngle into the Cartesian main curve, complex if
// the contour's first curve is. A missing curve throws; ContourDataChanged swallows that and
// ApplyScanValues reports it. BuildPolarCurve is the counterpart at the fixed Scan.Abscissa.
void TForm_BallonGraph::BuildAbscissaCurve() {
  ++RebuildCounts.AbscissaCurve;
  TCurveDataGraph* c = CurveOf(cs_AbscMain);
  if (!c) throw EYDSystem(669);
  const TCurveDataListGraph& list = Graph_Contour->GetData();
  const bool complex = list.GetCount() > 0 && list.GetCurve(0)->IsComplex();
  CutContourAlongX(*Graph_Contour, *c, Scan.CurveAngle, complex, false);
}

void TForm_BallonGraph::BuildPolarCurve() {
  ++RebuildCounts.PolarCurve;
  TCurveDataGraph* c = CurveOf(cs_PolarMain);
  if (!c) throw EYDSystem(707);
  const TCurveDataListGraph& list = Graph_Contour->GetData();
  const bool complex = list.GetCount() > 0 && list.GetCurve(0)->IsComplex();
  CutContourAlongY(*Graph_Contour, *c, Scan.Abscissa, complex, false, false);
}

void TForm_BallonGraph::CalcAngularRms() { CalcXRmsAt(Scan.CurveAngle); }

void TForm_BallonGraph::CalcAbscissaRms() { CalcYRmsAt(Scan.Abscissa); }

// Integrates the squared balloon values at each abscissa point of the first curve. An error goes
// into the curve's read-out instead of to the caller, so the remaining views are still updated.
void TForm_BallonGraph::CalcPower() {
  TCurveDataGraph* c = EnsureReadoutCurve(cs_Power, RmsSettings.PowerOn);
  if (!c) return;
  TBusyCursor busy;
  WaitForEscapeRelease();
  try {
    TGlobalLockGuard lock;
    // The level type is read from the main abscissa cut, so BuildAbscissaCurve should have run
    // first. Without that curve the non-acoustic form is used.
    const TCurveDataGraph* main = CurveOf(cs_AbscMain);
    const bool acoustic = main && IsDBLevelTypeAcoustic(main->Scaling.LevelType);
    if (List_->GetCount() == 0) throw EYDSystem(669);
    const TCurveDataGraph& first = *List_->GetCurve(0);
    const int32_t n = first.GetPointCount();
    // With the adjustment a sum of 4 pi, about 12.57, is stored as 1.0; without it the sum is
    // stored unchanged.
    const double f = RmsSettings.PowerAdjust ? PowerToPointSource : 1.0;
    c->Init(n, 0);
    const TBallonData& balloon = Graph_Ballon->Data();
    for (int32_t q = 0; q < n; ++q) {
      const double x = first.GetX(q);
      // Both must start at zero for each abscissa, as they belong to one integration. The area is
      // not used here.
      double sum = 0.0, area = 0.0;
      balloon.IntegrateSquare(acoustic, sum, area, x);
      c->AddPoint(x, sum * f, 0.0);
    }
    c->UpdateXRange();
    c->SetLegendDefault(std::string("A-Power ") + (RmsSettings.PowerAdjust ? "(adjusted to SPL)" : ""));
  } catch (const std::exception& E) {
    SetReadoutError(*c, SPowerCalcError, E.what());
  }
}

void TForm_BallonGraph::applyBackground() {
  const QColor colour = ContourBackground();
  QPalette pal = Panel_BkGround->palette();
  // An unchanged colour returns early, which spares the palette change and the repaint it would
  // cause.
  if (pal.color(QPalette::Window) == colour) return;
  pal.setColor(QPalette::Window, colour);
  Panel_BkGround->setPalette(pal);
}

// Brings both cut graphs up to date with the contour. On each side the main cut comes first, then
// the read-outs, then the redraw, because CalcPower reads the main cut and the redraw should show
// all of them.
void TForm_BallonGraph::ContourDataChanged() {
  // During a load the cuts come from the stream and the parts do not yet fit together.
  if (Loading) return;
  try {
    applyBackground();
    if (!Graph_Contour->HasData()) return;
    BuildAbscissaCurve();
    CalcAngularRms();
    CalcPower();
    FollowOrRedrawX(DataNew);
    BuildPolarCurve();
    CalcAbscissaRms();
    FollowOrRedrawY(DataNew);
    // Reached only when every step has succeeded. After an early return or an exception it stays
    // true, and the next call treats the data as new again.
    DataNew = false;
    if (ScanDialog_) ScanDialog_->SetupAbscissaEdit(*Graph_Contour);
  } catch (const std::exception&) {
    // The views tell their own errors in their legends.
  }
}

void TForm_BallonGraph::FollowContourXAxis(int32_t Code) { FollowContourX(*Graph_Contour, *Graph_X, Code); }

void TForm_BallonGraph::FollowContourYAxis(int32_t Code) { FollowContourY(*Graph_Contour, *Graph_Y, Code); }

// ====================================================================== dialogs

void TForm_BallonGraph::freeScanDialog() {
  if (TForm_BallonScan* d = ScanDialog_.data()) {
    // Cleared before closing, so a callback fired by the close finds no dialog and
    // ApplyScanSettings returns at once.
    ScanDialog_ = nullptr;
    d->close();
    delete d;
  }
}

TForm_BallonScan* TForm_BallonGraph::ScanDialog() const { return ScanDialog_.data(); }

// Reuses an open dialog and fills it with the current scan and rotation at each call. The abscissa
// edit is set up for the contour before it receives its value.
void TForm_BallonGraph::ShowScanDialog() {
  const bool fresh = !ScanDialog_;
  if (fresh) {
    auto* d = new TForm_BallonScan(this);
    ScanDialog_ = d;
    PlaceFormNextToControl(Panel_BkGround, d, 0);
    d->SetCallbacks([this](TForm_BallonScan&) { ApplyScanSettings(); }, [](TForm_BallonScan&) {});
    std::string title;
    if (Graph_Contour->OnGetCaption) Graph_Contour->OnGetCaption(Graph_Contour, title);
    d->SetCaption(title.empty() ? windowTitle().toStdString() : title);
  }
  ScanDialog_->SetupAbscissaEdit(*Graph_Contour);
  ScanDialog_->SetValues(Scan, Graph_Ballon->Data().GetRotation());
  if (fresh) {
    // A new dialog comes to the top without taking the focus from the graphs.
    ScanDialog_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    ScanDialog_->show();
    ScanDialog_->raise();
    // Applies to the first showing only; later calls bring the dialog forward and activate it.
    ScanDialog_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    return;
  }
  ScanDialog_->show();
  ScanDialog_->raise();
  ScanDialog_->activateWindow();
}

void TForm_BallonGraph::ApplyScanSettings() {
  if (!ScanDialog_) return;
  // Starts from the current values, so whatever the dialog does not supply stays as it is.
  TBallonScanRec s = Scan;
  TBallonRotationRec r = Graph_Ballon->Data().GetRotation();
  ScanDialog_->GetValues(s, r);
  ApplyScanValues(s, r);
}

// Redoes just what a change affects. A new abscissa needs balloon values and the polar cut, a new
// curve angle the Cartesian cut. A balloon rotation, scan angle or point count changes the contour
// and therefore both cuts; the balloon's own rotation also rebuilds its mesh.
void TForm_BallonGraph::ApplyScanValues(const TBallonScanRec& NewScan, const TBallonRotationRec& NewRotation) {
  try {
    const TBallonScanRec old = Scan;
    const TBallonRotationRec oldRot = Graph_Ballon->Data().GetRotation();
    // Set before anything is built, because the builders read Scan and not the arguments.
    Scan = NewScan;
    // Clamped before the comparison, so a request beyond the limit that ends at the present count
    // causes no rebuild.
    Scan.NumPoints = std::clamp(Scan.NumPoints, BallonScanMinPoints, BallonScanMaxPoints);
    const TBallonScanChanges ch = CompareScanRecords(old, Scan);
    const bool rot = RotationChanged(oldRot, NewRotation);
    // The values come before the refresh below, so one redraw shows both a new abscissa and a new
    // rotation.
    if (ch.Abscissa && List_->GetCount() > 0) Graph_Ballon->UpdateValues(*List_, false, Scan.Abscissa);
    if (rot) {
      Graph_Ballon->Data().SetRotation(NewRotation);
      Graph_Ballon->Refresh(rf_BallonRebuildMesh);
    } else if (ch.Abscissa) {
      Graph_Ballon->Refresh(0);
    }
    if (ch.RotationAngle || ch.NumPoints) {
      ++RebuildCounts.ScanLine;
      Graph_Ballon->ShowScanLine(Scan.RotationAngle);
      Graph_Ballon->update();
    }
    if (rot || ch.RotationAngle || ch.NumPoints) {
      BuildScanContour();
      Graph_Contour->Refresh(RangeChangeFlags);
      Graph_Contour->SetModified();
    } else if (ch.Abscissa || ch.CurveAngle) {
      // The contour's data is unchanged here; only the cross lines have moved.
      Graph_Contour->Changed();
    }
    if (ch.CurveAngle || rot || ch.RotationAngle || ch.NumPoints) {
      BuildAbscissaCurve();
      if (RmsSettings.YRangeType == yrt_Specified) CalcAngularRms();
      Graph_X->RedrawCurves();
      Graph_Contour->SetModified();
    }
    if (ch.Abscissa || rot || ch.RotationAngle || ch.NumPoints) {
      BuildPolarCurve();
      CalcAbscissaRms();
      Graph_Y->RedrawCurves();
      Graph_Contour->SetModified();
    }
  } catch (const std::exception& E) {
    BallonScanErrorSink()(E.what());
  }
}

void TForm_BallonGraph::ShowRmsDialog() {
  TForm_Ballon_Rms d(this);
  TRange y{};
  {
    TGlobalLockGuard lock;
    Graph_Contour->GetData().GetYRange(y);
  }
  d.SetParams(y, RmsSettings, Graph_Contour->GetAxisUnitType(ai_X, 0));
  if (!BallonRmsDialogRunner()(d)) return;
  // Must be read before GetParams overwrites the settings. A cancelled dialog has already returned
  // with them untouched.
  const bool powerWasShown = RmsSettings.PowerOn;
  d.GetParams(RmsSettings);
  CalcAbscissaRms();
  CalcAngularRms();
  CalcPower();
  // A power level lies well above the pressure levels: a newly shown power curve gets a value range that holds it.
  Graph_X->Refresh(RmsSettings.PowerOn && !powerWasShown ? 4 : 0);
  Graph_Y->Refresh(0);
  Graph_Contour->SetModified();
}

// ====================================================================== test balloons

void TForm_BallonGraph::LoadTestBalloon(int32_t Number) {
  for (auto [axis, unit] : {std::pair{ai_X, ut_Frequency}, std::pair{ai_Y, ut_Degree}, std::pair{ai_Value, ut_Pressure}}) {
    TGraphLegendFormatRec f;
    Graph_Contour->GetLegendFormat(axis, true, f);
    f.UnitType = unit;
    Graph_Contour->SetLegendFormat(axis, f);
  }
  Graph_Contour->SetZBodeType(3);
  Graph_Contour->SetYRange(TRange{-180.0, 180.0});
  // Balloon 2 gets X scale type 0, the others 1, the type LoadBalloonOnly gives to frequency data.
  Graph_Contour->SetXScaleType(Number == 2 ? 0 : 1);
  ClearData();
  {
    TGlobalLockGuard lock;
    MakeTestBalloonList(Number, *List_);
  }
  DataChanged();
  NotifyGraphsChanged();
}

// ====================================================================== stream

void TForm_BallonGraph::SaveToStream(TQStreamer& S) {
  // Before writing, so the stored stamps are current.
  SyncStamps();
  S.WriteBlockBegin(BallonGraphFormBlockVersion);
  {
    TGlobalLockGuard lock;
    List_->SaveToStream(S);
  }
  for (TQGraph_Base* g : Graphs()) g->SaveToStream(S);
  WriteStamps(S);
  S.WriteBlockBegin(BallonScanRecVersion);
  S.WriteDouble(Scan.Abscissa);
  S.WriteDouble(Scan.CurveAngle);
  S.WriteDouble(Scan.RotationAngle);
  S.WriteInteger(Scan.NumPoints);
  S.WriteBlockEnd();
  WriteViewSettingsRec(RmsSettings, S);
  WriteFlagSet8(RangeChangeFlags, S);
  for (int32_t p : SplitterPercents) S.WriteInteger(p);
  S.WriteBlockEnd();
}

// Reads what SaveToStream wrote and leaves Loading true; AfterLoad has to follow. The settings at
// the end go into locals first and are taken over once the whole block has been read, so a stream
// that breaks off leaves the present ones in place.
void TForm_BallonGraph::LoadFromStream(TQStreamer& S, bool Apply) {
  Loading = true;
  S.ReadBlockBegin(BallonGraphFormBlockVersion);
  {
    TGlobalLockGuard lock;
    Graph_Ballon->Data().Clear();
    List_->Clear();
    try {
      List_->LoadFromStream(S, Apply);
    } catch (...) {
      // The curves read before the damage may not fit the list's abscissa: none stay,
      // so that the form still finds, shows and stores its (empty) balloon.
      List_->Clear();
      throw;
    }
  }
  for (TQGraph_Base* g : Graphs()) g->LoadFromStream(S, Apply);
  std::array<uint64_t, 5> stamps{};
  for (int32_t slot : {cs_AbscMain, cs_AbscRms, cs_PolarMain, cs_PolarRms, cs_Power}) S.ReadStamp(stamps[size_t(slot)]);
  // Starting from the present values gives each field a valid fallback.
  TBallonScanRec scan = Scan;
  S.ReadBlockBegin(BallonScanRecVersion);
  S.ReadDouble(scan.Abscissa);
  S.ReadDouble(scan.CurveAngle);
  S.ReadDouble(scan.RotationAngle);
  S.ReadInteger(scan.NumPoints);
  S.ReadBlockEnd();
  TViewSettingsRec rms = RmsSettings;
  ReadViewSettingsRec(S, rms);
  uint8_t flags = RangeChangeFlags;
  ReadFlagSet8(S, flags);
  std::array<int32_t, 3> percents = SplitterPercents;
  for (int32_t& p : percents) S.ReadInteger(p);
  S.ReadBlockEnd();
  // Values the window cannot use keep their defaults.
  BoundViewSettings(rms);
  RmsSettings = rms;
  RangeChangeFlags = flags;
  if (std::isfinite(scan.Abscissa)) Scan.Abscissa = scan.Abscissa;
  if (std::isfinite(scan.CurveAngle)) Scan.CurveAngle = scan.CurveAngle;
  if (std::isfinite(scan.RotationAngle)) Scan.RotationAngle = scan.RotationAngle;
  Scan.NumPoints = std::clamp(scan.NumPoints, BallonScanMinPoints, BallonScanMaxPoints);
  // Each percentage is judged by itself: 135 is dropped, while its neighbours are still taken.
  for (size_t i = 0; i < 3; ++i)
    if (percents[i] >= 0 && percents[i] <= 100) SplitterPercents[i] = percents[i];
  // Stamps are taken over only when the settings are to be applied as well.
  if (Apply)
    for (size_t i = 0; i < 5; ++i) Stamps[i] = int64_t(stamps[i]);
}

// Loads a stream that holds just the curves and the balloon graph. There is no contour and no cut
// in it, so AfterLoad is asked to compute them.
void TForm_BallonGraph::LoadBalloonOnly(TQStreamer& S, bool Apply) {
  Loading = true;
  // Read into a separate list, so a failed read leaves the present curves alone.
  auto list = std::make_unique<TCurveDataListBallon>();
  list->LoadFromStream(S, Apply);
  {
    TGlobalLockGuard lock;
    // The old list is freed by the move below, so whatever the balloon graph made from it must be
    // gone by then.
    Graph_Ballon->ClearDrawLists();
    Graph_Ballon->Data().Clear();
  }
  Graph_Ballon->LoadFromStream(S, Apply);
  List_ = std::move(list);
  // The projection takes the balloon's units and value display; its ranges follow the data.
  TGraphLegendFormatRec f;
  Graph_Contour->GetLegendFormat(ai_X, true, f);
  f.UnitType = List_->GetXUnit();
  Graph_Contour->SetLegendFormat(ai_X, f);
  Graph_Contour->GetLegendFormat(ai_Y, true, f);
  f.UnitType = ut_Degree;
  Graph_Contour->SetLegendFormat(ai_Y, f);
  // Here the value format goes from the balloon to the contour, the reverse of dataChanged. The
  // rebuild in AfterLoad then copies the same format back, and the loaded one survives.
  Graph_Ballon->GetLegendFormat(ai_Value, true, f);
  Graph_Contour->SetLegendFormat(ai_Value, f);
  Graph_Contour->SetZBodeType(Graph_Ballon->GetDisplayType());
  Graph_Contour->SetYRange(TRange{-180.0, 180.0});
  Graph_Contour->SetXScaleType(List_->GetDomainType() == dom_Frequency ? 1 : 0);
  if (const double x = Graph_Ballon->Data().GetAbscissa(); std::isfinite(x)) Scan.Abscissa = x;
  Stamps = {};
  // Adds 17 to the refresh flags of the next NotifyGraphsChanged, once, without altering the
  // lasting RangeChangeFlags.
  PendingRanges |= 1 | 16;
  RebuildAfterLoad_ = true;
}

// Ends either kind of load. The list is attached and the cuts restored before the refreshes draw
// them. Loading is still true meanwhile, so ContourDataChanged does not replace loaded cuts with
// computed ones.
void TForm_BallonGraph::AfterLoad(bool Apply) {
  {
    TGlobalLockGuard lock;
    List_->ApplySharedSettings();
  }
  for (TQGraph_Base* g : {static_cast<TQGraph_Base*>(Graph_Contour), static_cast<TQGraph_Base*>(Graph_X),
                          static_cast<TQGraph_Base*>(Graph_Y)})
    g->ResetView();
  Graph_Ballon->AttachList(*List_);
  RestoreCutCurves(Apply, false, cs_PolarMain, cs_AbscMain);
  Graph_Ballon->ShowScanLine(Scan.RotationAngle);
  Graph_Contour->Refresh(0);
  Graph_Ballon->Refresh(rf_BallonRebuildMesh);
  Graph_X->Refresh(0);
  Graph_Y->Refresh(0);
  ClearModified();
  ApplySplitterPercents();
  Loading = false;
  // Runs after Loading is false, or ContourDataChanged would return without making the cuts. The
  // flag is reset first so that it serves one load. ClearModified is repeated because the rebuild
  // is part of loading and should not count as a change.
  if (RebuildAfterLoad_) {
    RebuildAfterLoad_ = false;
    DataChanged();
    NotifyGraphsChanged();
    ClearModified();
  }
}

// ====================================================================== splitters and painting

void TForm_BallonGraph::SplitterChanged(QSplitter* Splitter) {
  // Sizes set by ApplySplitterPercents are ignored. The panes' minimum sizes can alter them, and
  // storing the result would let a small window overwrite the chosen proportions.
  if (SettingSplitters_) return;
  const QSplitter* all[3] = {Splitter_Main, Splitter_Top, Splitter_Bottom};
  for (size_t i = 0; i < 3; ++i) {
    const int32_t p = percentOf(all[i]);
    if (p >= 0) SplitterPercents[i] = p;
  }
  (void)Splitter;
  SplitterHandle->Place();
}

void TForm_BallonGraph::ApplySplitterPercents() {
  SettingSplitters_ = true;
  setPercent(Splitter_Main, SplitterPercents[0]);
  setPercent(Splitter_Top, SplitterPercents[1]);
  setPercent(Splitter_Bottom, SplitterPercents[2]);
  SettingSplitters_ = false;
  SplitterHandle->Place();
}

// X is a column of the main splitter, and both bars are centred on it. In a splitter 805 wide with
// a 5 pixel bar, X = 300 gives panes of 298 and 502. The direct call to SplitterChanged stores the
// new percentages and moves the handle.
void TForm_BallonGraph::MoveInnerSplitters(int32_t X) {
  for (QSplitter* s : {Splitter_Top, Splitter_Bottom}) {
    const int total = std::max(1, s->width() - s->handleWidth());
    const int first = std::clamp(X - s->handleWidth() / 2, 0, total);
    s->setSizes({first, total - first});
  }
  SplitterChanged(Splitter_Top);
}

void TForm_BallonGraph::paintEvent(QPaintEvent* E) {
  QPainter p(this);
  p.fillRect(rect(), Panel_BkGround->palette().window());
  TForm_HelpBase::paintEvent(E);
}

// The base class goes first; the stored percentages are then applied to the new size, so the
// proportions hold.
void TForm_BallonGraph::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  ApplySplitterPercents();
}

// Catches splitter resizes that do not pass through resizeEvent. PlacePending_ merges several into
// one Place call, and the event itself goes on to the base class unconsumed. With the form as
// context object, a queued call is dropped if the form is destroyed first.
bool TForm_BallonGraph::eventFilter(QObject* Watched, QEvent* E) {
  if (E->type() == QEvent::Resize && !PlacePending_ &&
      (Watched == Splitter_Main || Watched == Splitter_Top || Watched == Splitter_Bottom)) {
    // Queued: the splitter moves its bars only after this event has reached it.
    PlacePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          PlacePending_ = false;
          if (SplitterHandle) SplitterHandle->Place();
        },
        Qt::QueuedConnection);
  }
  return TForm_HelpBase::eventFilter(Watched, E);
}

// The percentages are applied again here because the splitters may not have had their real size
// before the form was shown.
void TForm_BallonGraph::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  applyBackground();
  ApplySplitterPercents();
}

}  // namespace kelo
