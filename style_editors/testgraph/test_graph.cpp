/*
 * Builds a window with a Cartesian, a polar and a contour example graph and fills them with sinc
 * data spread over the default ranges of their layout style. The constructor creates the widgets,
 * then the curves, then the first data; later fills reuse the same curve objects through
 * TestCurves. Applying a style first changes the graphs and then fills them again, because the
 * ranges are read from each graph's own layout. The shown tab decides which graph receives range,
 * marker and annotation commands, while styles and the view mode go to all three. The graph
 * caption is shared by all windows of this type.
 */
#include "style_editors/testgraph/test_graph.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/procs.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_layout.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"

namespace kelo {

namespace {

// Points in each curve, including each curve of the contour grid.
constexpr int kCurvePoints = 30;
constexpr int kContourCurves = 19;
// The window colour of the picture view.
const QColor kExportColour(247, 246, 245);

// The status of the example curves while they are moved (0) and otherwise (1).
struct TCurveStatusScope {
  std::array<TCurveDataGraph*, 24>& Curves;
  explicit TCurveStatusScope(std::array<TCurveDataGraph*, 24>& C) : Curves(C) {
    for (TCurveDataGraph* c : Curves)
      if (c) c->Status = cst_None;
  }
  // Sets cst_System without remembering an earlier status, which agrees with what createTestData
  // assigns. As a destructor it also runs when the move throws.
  ~TCurveStatusScope() {
    for (TCurveDataGraph* c : Curves)
      if (c) c->Status = cst_System;
  }
};

QToolButton* toolButton(QWidget* Parent, QAction* Action, const QString& Text) {
  auto* b = new QToolButton(Parent);
  // A tool button shows the iconText of its default action, so the menu can keep the longer text
  // of the same action.
  Action->setIconText(Text);  // the buttons' short captions
  b->setDefaultAction(Action);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

std::string& TForm_TestGraph::SharedCaption() {
  // One string for the whole process: a caption edited in one window is also what the graphs of
  // another window get when they next ask.
  static std::string caption = "Test Graph";
  return caption;
}

TRange TForm_TestGraph::GetTestRange(const TGraphStyle_Layout& Style, int32_t GraphKind, int32_t Axis) {
  // The angle axis spans the full circle whatever the style says.
  if (GraphKind == gk_Polar && Axis == ai_X) return TRange{-180.0, 180.0};
  TAxisScalingRec rec;
  InitAxisScalingRec(rec);
  if (Style.GetAxisScaling(GraphKind, Axis, rec)) {
    TRange r{rec.RangeMin, rec.RangeMax};
    // The check sees the range as stored, before any dB conversion. An invalid range drops through
    // to -1..1.
    if (IsRangeValidForScale(r, st_Linear)) {
      // The data are amplitudes, so level ends are converted: -20..0 dB becomes 0.1..1.
      if (IsLevelDBBodeType(rec.BodeType)) r = TRange{DBToAmplitudeRatio(r.Min), DBToAmplitudeRatio(r.Max)};
      return r;
    }
  }
  return TRange{-1.0, 1.0};
}

// Adds points without clearing, so the caller has to Init the curve first. A Y range of zero width
// gives a flat line at its centre.
void TForm_TestGraph::FillTestCurve(const TRange& X, const TRange& Y, TCurveDataBase& Curve, double Shift) {
  const int32_t n = Curve.Values.Count;
  // The absolute value keeps the half width positive for a range that runs from high to low.
  const double cx = RangeMiddle(X), hx = std::abs(RangeWidth(X)) / 2;
  const double cy = RangeMiddle(Y), hy = std::abs(RangeWidth(Y)) / 2;
  // Without any X extent all points would coincide; the curve is left as it came.
  if (hx == 0) return;
  for (int32_t k = 0; k < n; ++k) {
    const double u = ScaleSampleValue(st_Linear, k, n, 0.0, 0.0, -1.0, 1.0);
    // Sinc peaks at 1 where its argument is 0, that is at u = -Shift / (2 pi). For Y = 0..10 the
    // centre and half height are both 5, so the peak reaches 10, while the lowest side lobe, about
    // -0.22, stays near 3.9.
    Curve.AddPoint(cx + hx * u, cy + hy * Sinc(2 * std::numbers::pi * u + Shift), 0.0);
  }
}

void TForm_TestGraph::FillTestContour(const TRange& X, const TRange& Y, const TRange& Z, TCurveDataListGraph& List) {
  const int32_t m = List.GetCount();
  const double cx = RangeMiddle(X), hx = std::abs(RangeWidth(X)) / 2;
  const double cy = RangeMiddle(Y), hy = std::abs(RangeWidth(Y)) / 2;
  const double cz = RangeMiddle(Z), hz = std::abs(RangeWidth(Z)) / 2;
  // Returns before the first curve is touched, so the list keeps its former data. A Z range of
  // zero width is accepted and gives a flat surface.
  if (hx == 0 || hy == 0) return;
  for (int32_t j = 0; j < m; ++j) {
    TCurveDataGraph* c = List.GetCurve(j);
    c->Status = cst_System;
    // Comes ahead of the AddPoint calls because the same curves are filled again after each style
    // change.
    c->Init(-1, -1);
    const double v = ScaleSampleValue(st_Linear, j, m, 0.0, 0.0, -1.0, 1.0);
    // The parameter is the curve's position on the Y axis; the Z value goes into the points
    // instead.
    c->SetParamValue(cy + hy * v);
    const int32_t n = c->Values.Count;
    for (int32_t k = 0; k < n; ++k) {
      const double u = ScaleSampleValue(st_Linear, k, n, 0.0, 0.0, -1.0, 1.0);
      // The product is 1 where u and v are both 0, so for Z = 0..10 the surface peaks at 5 + 5 * 1
      // = 10 in the middle of the X and Y ranges.
      c->AddPoint(cx + hx * u, cz + hz * Sinc(2 * std::numbers::pi * u) * Sinc(2 * std::numbers::pi * v), 0.0);
    }
  }
}

// The order must match the graph kinds 0, 1 and 2, because shownGraph uses the kind as index.
std::array<TQGraph_Marker*, 3> TForm_TestGraph::graphs() const { return {Graph_Cartesian, Graph_Polar, Graph_Contour}; }

// Qt::Window makes this a window of its own even with an Owner. The graphs have to exist before
// the first use of graphs(), and the connections rely on the actions made at the top.
TForm_TestGraph::TForm_TestGraph(QWidget* Owner, TStyleRequest StyleRequest)
    : TTestGraphWindow(Owner, Qt::Window), FStyleRequest(std::move(StyleRequest)) {
  setObjectName("Form_TestGraph");
  setWindowTitle("Test Graph");
  SetHelpContext(2190);
  setModal(false);

  // ---- actions
  auto action = [this](const char* Name, const char* Caption, const char* Shortcut, const char* Hint) {
    auto* a = new QAction(Caption, this);
    a->setObjectName(Name);
    if (Shortcut && *Shortcut) a->setShortcut(QKeySequence(Shortcut));
    if (Hint && *Hint) {
      a->setToolTip(Hint);
      a->setStatusTip(Hint);
    }
    a->setShortcutContext(Qt::WindowShortcut);
    // Attaching the action to the window keeps its shortcut alive while the menu is closed. The
    // range command has no button, so Ctrl+R would otherwise depend on the pop-up menu.
    addAction(a);
    return a;
  };
  QActionRange = action("QActionRange", "&Range...", "Ctrl+R", "Adjust the range");
  Action_ShowRightCurves = action("Action_ShowRightCurves", "Toggle show right ordinate", "Ctrl+Shift+R",
                                  "Show right ordinate as well (on/off)");
  Action_ViewScreen = action("Action_ViewScreen", "View for screen", "", "Show appearance as on working-desktop");
  Action_ViewExport = action("Action_ViewExport", "View for copy and editor", "",
                             "Show appearance of Export as Picture, Editor and Printouts");
  Action_NewMarker = action("Action_NewMarker", "&New marker...", "Ctrl+M", "Add a new marker");
  Action_NewAnnotation = action("Action_NewAnnotation", "&New annotation...", "Ctrl+Shift+A", "Add an annotation");
  Action_Help = action("Action_Help", "Help...", "", "");
  Action_ShowRightCurves->setCheckable(true);
  Action_ViewScreen->setCheckable(true);
  Action_ViewExport->setCheckable(true);
  // An action group is exclusive by default: checking one view unchecks the other, so
  // SetExportView needs to check just one.
  auto* views = new QActionGroup(this);
  views->addAction(Action_ViewScreen);
  views->addAction(Action_ViewExport);
  Action_ViewScreen->setChecked(true);
  // Matches the start state, in which createTestData puts the second six curves on the right axis.
  Action_ShowRightCurves->setChecked(true);

  // ---- buttons and pages
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel_Buttons");
  auto* bl = new QHBoxLayout(panel);
  bl->setContentsMargins(0, 0, 0, 0);
  Btn_ViewScreen = toolButton(panel, Action_ViewScreen, "Screen");
  Btn_ViewExport = toolButton(panel, Action_ViewExport, "Picture");
  Btn_RightOrdi = toolButton(panel, Action_ShowRightCurves, "Right ordinate");
  Btn_NewMarker = toolButton(panel, Action_NewMarker, "Marker");
  Btn_NewAnnotation = toolButton(panel, Action_NewAnnotation, "Annotation");
  for (QToolButton* b : {Btn_ViewScreen, Btn_ViewExport, Btn_RightOrdi, Btn_NewMarker, Btn_NewAnnotation})
    bl->addWidget(b);
  bl->addStretch(1);
  top->addWidget(panel);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setTabPosition(QTabWidget::West);
  top->addWidget(PageControl, 1);
  auto curvesPage = [this](TQGraph_Curves*& Graph, TQGListbox*& List, const char* Name) {
    auto* split = new QSplitter(Qt::Horizontal, PageControl);
    // The graph is created before its list, which takes it as an argument. This also makes it the
    // splitter's first child, the one that gets the stretch below.
    Graph = new TQGraph_Curves(split);
    Graph->setObjectName(QString("Graph_") + Name);
    List = new TQGListbox(Graph, split);
    List->setObjectName(QString("Legends_") + Name);
    split->setStretchFactor(0, 1);
    // The graph starts with three quarters of the width; the list has no stretch and keeps its
    // share when the window grows.
    split->setSizes({420, 140});
    return split;
  };
  // The tabs stand in reverse order, as written down the side.
  TabSheet_Polar = curvesPage(Graph_Polar, Legends_Polar, "Polar");
  TabSheet_Cartesian = curvesPage(Graph_Cartesian, Legends_Cartesian, "Cartesian");
  TabSheet_Contour = new QWidget(PageControl);
  auto* cl = new QVBoxLayout(TabSheet_Contour);
  cl->setContentsMargins(0, 0, 0, 0);
  Graph_Contour = new TQGraph_Contour(TabSheet_Contour);
  Graph_Contour->setObjectName("Graph_Contour");
  cl->addWidget(Graph_Contour);
  PageControl->addTab(TabSheet_Contour, "Contour");
  PageControl->addTab(TabSheet_Polar, "Polar");
  PageControl->addTab(TabSheet_Cartesian, "Cartesian");
  // The first tab added becomes current, which would be the contour page.
  PageControl->setCurrentWidget(TabSheet_Cartesian);

  PopMenu_Graph = new QMenu(this);
  PopMenu_Graph->setObjectName("PopMenu_Graph");
  PopMenu_Graph->addAction(QActionRange);
  PopMenu_Graph->addSeparator();
  PopMenu_Graph->addAction(Action_NewMarker);
  PopMenu_Graph->addAction(Action_NewAnnotation);
  PopMenu_Graph->addSeparator();
  PopMenu_Graph->addAction(Action_ShowRightCurves);
  PopMenu_Graph->addSeparator();
  PopMenu_Graph->addAction(Action_ViewScreen);
  PopMenu_Graph->addAction(Action_ViewExport);
  PopMenu_Graph->addSeparator();
  PopMenu_Graph->addAction(Action_Help);
  for (TQGraph_Marker* g : graphs()) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the graph's own coordinates, while the menu needs screen
    // coordinates.
    connect(g, &QWidget::customContextMenuRequested, this,
            [this, g](const QPoint& P) { PopMenu_Graph->popup(g->mapToGlobal(P)); });
  }

  connect(QActionRange, &QAction::triggered, this, [this] {
    if (TQGraph_Marker* g = shownGraph()) g->ShowRangeDialog(IsContourShown() ? 0 : 6);
  });
  connect(Action_ShowRightCurves, &QAction::triggered, this, [this] { ToggleRightCurves(); });
  // The views listen to triggered, which setChecked does not emit, so SetExportView can set the
  // check mark without calling itself again.
  connect(Action_ViewScreen, &QAction::triggered, this, [this] { SetExportView(false); });
  connect(Action_ViewExport, &QAction::triggered, this, [this] { SetExportView(true); });
  connect(Action_NewMarker, &QAction::triggered, this, [this] { NewMarker(); });
  connect(Action_NewAnnotation, &QAction::triggered, this, [this] { NewAnnotation(); });
  connect(Action_Help, &QAction::triggered, this, [this] { ShowHelpFor(4, this); });

  // Has to come before FillGraphs, which uses the TestCurves pointers without a null check.
  createTestData();
  FillGraphs();
  resize(640, 460);
}

// Qt deletes children in the order they were added, which would destroy each graph before the list
// made after it. A widget deleted here leaves its parent's child list, so it is not deleted twice.
TForm_TestGraph::~TForm_TestGraph() {
  // The lists go first: they are bound to their graphs.
  delete Legends_Cartesian;
  delete Legends_Polar;
}

// Runs once, from the constructor. The curves made here stay in use for the life of the window;
// later fills replace just their points.
void TForm_TestGraph::createTestData() {
  for (TQGraph_Marker* g : graphs()) {
    g->OnGetCaption = [](TQGraph_Base*, std::string& Text) { Text = SharedCaption(); };
    // Capturing this is sound because the graphs are children of the window.
    g->OnSetCaption = [this](TQGraph_Base*, const std::string& Text) { setCaption(Text); };
    g->SetProcessWindowActive(true);
  }
  Graph_Cartesian->SetGraphKind(gk_Cartesian);
  Graph_Polar->SetGraphKind(gk_Polar);
  char name[16];
  for (int i = 0; i < 12; ++i) {
    std::snprintf(name, sizeof name, "Curve%d", i + 1);
    for (int g = 0; g < 2; ++g) {
      TQGraph_Curves* graph = g == 0 ? Graph_Cartesian : Graph_Polar;
      TCurveDataGraph* c = i < 6 ? graph->NewCurveZL(kCurvePoints, true, name, false)
                                 : graph->NewCurveZR(kCurvePoints, true, name, false);
      c->Status = cst_System;
      c->SetDomainType(dom_Other);
      // The third right curve of the polar graph has g = 1 and i = 8 and so gets index 20.
      TestCurves[size_t(g * 12 + i)] = c;  // left 0..5, right 6..11
    }
  }
  Graph_Contour->ShowLevelLegend = true;
  // Fixes the grid at 19 curves of 30 points; FillTestContour reads both counts back from the
  // list.
  Graph_Contour->CreateDataGrid(kCurvePoints, kContourCurves, true, TDataKindRec{dom_Other, 0, 1.0});
  // The example graphs never ask to be saved.
  for (TQGraph_Marker* g : graphs()) g->ClearModified();
}

// First is the graph's offset in TestCurves, 0 or 12. The axes are updated before the layout is
// read, and the modified mark is cleared last so that the fill leaves none behind.
void TForm_TestGraph::fillCurvesGraph(TQGraph_Curves& G, int32_t Kind, int32_t First) {
  G.UpdateAxes();
  const TGraphStyle_Layout& style = G.Layout();
  const TRange x = GetTestRange(style, Kind, ai_X);
  for (int side = 0; side < 2; ++side) {
    // The range follows the half of the array, not the axis a curve is on at the moment: curves
    // moved by ToggleRightCurves still get the right axis range.
    const TRange y = GetTestRange(style, Kind, side == 0 ? ai_Left : ai_Right);
    for (int i = 0; i < 6; ++i) {
      TCurveDataGraph* c = TestCurves[size_t(First + side * 6 + i)];
      c->Init(-1, -1);
      // Left shifts run from -0.5 to -3 and right ones from 0.5 to 3, so the peaks spread to
      // opposite sides: u = 0.08 for the first left curve, -0.08 for the first right one. This
      // keeps the twelve curves apart.
      FillTestCurve(x, y, *c, (side == 0 ? -1 : 1) * (i + 1) * 0.5);
      c->UpdateXRange();
    }
  }
  G.DataChanged();
  G.RefreshAll();
  G.ClearModified();
}

void TForm_TestGraph::fillContourGraph() {
  TQGraph_Contour& G = *Graph_Contour;
  G.UpdateAxes();
  const TGraphStyle_Layout& style = G.Layout();
  TCurveDataListGraph& list = G.GetData();
  FillTestContour(GetTestRange(style, gk_Contour, ai_X), GetTestRange(style, gk_Contour, ai_Y),
                  GetTestRange(style, gk_Contour, ai_Value), list);
  list.CheckCurves();
  G.DataChanged();
  G.RefreshAll();
  G.ClearModified();
}

void TForm_TestGraph::FillGraphs() {
  fillCurvesGraph(*Graph_Cartesian, gk_Cartesian, 0);
  fillCurvesGraph(*Graph_Polar, gk_Polar, 12);
  fillContourGraph();
}

// Null with no request function, or with no selected style, returns before anything is changed, as
// does a style of another kind.
void TForm_TestGraph::ApplyStyle(const TGraphStyle_Base* Style) {
  if (Style == nullptr && FStyleRequest) {
    Style = FStyleRequest(gst_Layout);
    // The annotation style is asked for only when the owner has no layout style selected.
    if (Style == nullptr) Style = FStyleRequest(gst_Annot);
  }
  if (Style == nullptr) return;
  if (const auto* layout = dynamic_cast<const TGraphStyle_Layout*>(Style)) {
    for (TQGraph_Marker* g : graphs()) CopyFrom(g->Layout(), *layout, false);
    // The angle span is set on the polar graph separately from the layout copy.
    Graph_Polar->SetAngleSpanMode(layout->DefRanges.PolarRange);
  } else if (const auto* annot = dynamic_cast<const TGraphStyle_Annot*>(Style)) {
    for (TQGraph_Marker* g : graphs()) g->ApplyAnnotationStyle(*annot, true);
  } else {
    return;
  }
  // Must follow the copy above, since the fill takes its ranges from the graphs' layouts.
  FillGraphs();
  for (TQGraph_Marker* g : graphs()) g->Changed();
  // The three graphs received the same layout, so the Cartesian one can supply the name. After an
  // annotation style the title still names the layout.
  setWindowTitle(QString::fromStdString("Style: " + Graph_Cartesian->Layout().Name));
}

// GraphKind only picks the tab; the style goes to all three graphs.
void TForm_TestGraph::ShowStyle(int32_t GraphKind, const TGraphStyle_Layout& Style) {
  SetGraphKind(GraphKind);
  ApplyStyle(&Style);
}

TQGraph_Base& TForm_TestGraph::Graph() {
  TQGraph_Marker* g = shownGraph();
  return g ? static_cast<TQGraph_Base&>(*g) : static_cast<TQGraph_Base&>(*Graph_Cartesian);
}

void TForm_TestGraph::SetGraphKind(int32_t Kind) {
  if (Kind == gk_Cartesian) PageControl->setCurrentWidget(TabSheet_Cartesian);
  else if (Kind == gk_Polar) PageControl->setCurrentWidget(TabSheet_Polar);
  else if (Kind == gk_Contour) PageControl->setCurrentWidget(TabSheet_Contour);
}

int32_t TForm_TestGraph::GetGraphKind() const {
  const QWidget* w = PageControl->currentWidget();
  // Any other page counts as Cartesian, which keeps the index in shownGraph within 0..2.
  return w == TabSheet_Polar ? gk_Polar : w == TabSheet_Contour ? gk_Contour : gk_Cartesian;
}

bool TForm_TestGraph::IsContourShown() const { return PageControl->currentWidget() == TabSheet_Contour; }

TQGraph_Marker* TForm_TestGraph::shownGraph() const { return graphs()[size_t(GetGraphKind())]; }

void TForm_TestGraph::ShowWindow() {
  // Comes before the walk through the tabs, because pages get their real size only in a visible
  // window.
  show();
  raise();
  // Later calls just bring the window forward and keep the view and title the user has by then.
  if (FShown) return;
  FShown = true;
  // Every tab once, so that each graph lays itself out at its size.
  QWidget* current = PageControl->currentWidget();
  // Ends on index 0, the contour page, hence the return to the remembered page afterwards.
  for (int i = PageControl->count() - 1; i >= 0; --i) PageControl->setCurrentIndex(i);
  PageControl->setCurrentWidget(current);
  SetExportView(false);
  setWindowTitle(QString::fromStdString("Style: " + Graph_Cartesian->Layout().Name));
}

void TForm_TestGraph::SetExportView(bool Export) {
  FExportView = Export;
  (Export ? Action_ViewExport : Action_ViewScreen)->setChecked(true);
  QPalette pal = palette();
  // The else branch uses a default palette, which drops the export colour and lets the inherited
  // colours show again.
  if (Export) pal.setColor(QPalette::Window, kExportColour);
  else pal = QPalette();
  setPalette(pal);
  setAutoFillBackground(Export);
  // The pages get the colour and the background fill themselves, as a child widget does not paint
  // its background by default.
  for (QWidget* tab : {TabSheet_Cartesian, TabSheet_Polar, TabSheet_Contour}) {
    tab->setPalette(pal);
    tab->setAutoFillBackground(Export);
  }
  for (TQGraph_Marker* g : graphs()) {
    g->SetShowCaption(Export);
    g->UsePlainColour = Export ? 1 : 0;
    g->PlainColour = FromQColor(kExportColour);
    g->RefreshAll();
  }
}

// Moves the curves away from the axis they are on without looking at the check mark, which the
// action flips itself when triggered. The contour graph takes no part.
void TForm_TestGraph::ToggleRightCurves() {
  {
    TCurveStatusScope scope(TestCurves);
    for (int g = 0; g < 2; ++g) {
      TQGraph_Curves* graph = g == 0 ? Graph_Cartesian : Graph_Polar;
      // Takes entries 6..11 for the Cartesian graph and 18..23 for the polar one.
      std::vector<TCurveDataGraph*> right(TestCurves.begin() + g * 12 + 6, TestCurves.begin() + g * 12 + 12);
      graph->MoveCurvesToOtherAxis(right, true);
      graph->ClearModified();
    }
  }
  // Outside the block, so the curves have their cst_System status back before the graphs are told
  // of the change.
  Graph_Cartesian->Changed();
  Graph_Polar->Changed();
}

void TForm_TestGraph::NewMarker() {
  if (TQGraph_Marker* g = shownGraph()) g->AddMarker();
}

void TForm_TestGraph::NewAnnotation() {
  const TGraphStyle_Base* s = FStyleRequest ? FStyleRequest(gst_Annot) : nullptr;
  // The cast yields null for a missing style and for one of another kind, so AddAnnotation may be
  // given null.
  if (TQGraph_Marker* g = shownGraph()) g->AddAnnotation(dynamic_cast<const TGraphStyle_Annot*>(s));
}

void TForm_TestGraph::setCaption(const std::string& Text) {
  SharedCaption() = Text;
  // Tells the three graphs of this window; those of other windows are not notified.
  for (TQGraph_Marker* g : graphs()) g->Changed();
}

void InstallStyleTestGraph() {
  SetTestGraphWindowFactory([](QWidget* Parent) -> std::unique_ptr<TTestGraphWindow> {
    // Built without a style request, so in such a window ApplyStyle does nothing when given null,
    // and NewAnnotation passes no style.
    return std::make_unique<TForm_TestGraph>(Parent);
  });
}

}  // namespace kelo
