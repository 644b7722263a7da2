/*
 * Implements the framed widgets that host a graph: one pairs a curves graph with a legend list,
 * the other holds a contour graph alone. The base class reaches the graph through GetGraph(), so
 * the derived constructors create it first and then call ConnectGraph for the callbacks and click
 * tracking. Panels are copied by streaming the source to memory and loading it back. The factory
 * functions at the end create a panel, install menus and handlers, then copy a source graph and
 * apply a layout style. Sizes pass through two pure functions that reserve room for the legend.
 */
#include "app/editor/graph_panel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/docwin/snapping.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/editorrecords.h"
#include "graph/axes/record_streams.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/range/range_change_codes.h"
#include "graph/style/graph_style_editor.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/style_manager.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"

namespace kelo {

namespace {

// The index is the panel kind. Names and numbers both end up in stored records, so the order must
// stay.
const char* const kPanelTypeNames[PanelTypeCount] = {"Panel_Graph", "Panel_Contour", "Panel_ContourGraph"};

TGraphSize screenSize() {
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QSize z = s->size();
    if (z.width() > 0 && z.height() > 0) return {z.width(), z.height()};
  }
  // Used when there is no primary screen or it reports no size.
  return {1920, 1080};
}

std::string trimmed(const std::string& S) {
  const auto b = S.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = S.find_last_not_of(" \t\r\n");
  return S.substr(b, e - b + 1);
}

bool sameText(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// Rounds up for non-negative A, e.g. 25000 / 400 = 62.5 gives 63; a divisor of zero or less gives
// 0.
int32_t ceilDiv(int64_t A, int64_t B) { return B <= 0 ? 0 : int32_t((A + B - 1) / B); }

}  // namespace

// ====================================================================== names

std::string PanelTypeName(int32_t Kind) {
  return Kind >= 0 && Kind < PanelTypeCount ? kPanelTypeNames[Kind] : std::string();
}

// Kind is left unchanged when no name matches.
bool PanelKindOfName(const std::string& Name, int32_t& Kind) {
  for (int32_t i = 0; i < PanelTypeCount; ++i)
    if (sameText(Name, kPanelTypeNames[i])) {
      Kind = i;
      return true;
    }
  return false;
}

// ====================================================================== sizing

TGraphSize PanelSizeFor(const TPanelSizeArgs& A, bool Contour) {
  int32_t w = A.Width, h = A.Height;
  const int32_t legend = Contour ? 0 : A.LegendMin;
  if (A.FixedAspect) {
    // With a fixed aspect the height follows from the width, which is passed through without
    // snapping or clamping.
    h = SnapCoord(A.FittedHeight) + legend + 10;
  } else {
    // A missing height makes the graph part square: width 400, height 0 and LegendMin 36 give 436
    // before snapping.
    if (h <= 0) h = w;
    h += legend;
    w = SnapCoord(w);
    h = SnapCoord(h);
    w = std::clamp(w, 20, std::max(20, A.Screen.Width));
  }
  // The outer max keeps the upper limit from dropping below 20, which std::clamp requires.
  h = std::clamp(h, 20, std::max(20, A.Screen.Height));
  return {w, h};
}

// Shares H between graph and legend list. If snapping changes nothing, H 300, Wanted 290 and
// LegendMin 40 give 260 and 40. With LegendMin 15 the list would get 15, below the minimum of 20,
// so the graph takes all 300.
TPanelSplit SplitPanelHeight(int32_t H, int32_t Wanted, int32_t LegendMin) {
  if (H <= 20) return {std::max(0, H), 0};
  int32_t g = std::clamp(SnapCoord(Wanted), 10, H);
  if (H - g < LegendMin) g = std::max(0, SnapCoord(H - LegendMin));
  int32_t list = std::max(0, H - g);
  if (list < 20) {
    g = H;
    list = 0;
  }
  return {g, list};
}

// ====================================================================== base panel

TPanel_GraphBase::TPanel_GraphBase(int32_t Kind, QWidget* Parent) : QFrame(Parent), PanelKind(Kind) {
  setFrameShape(QFrame::NoFrame);
  setLineWidth(0);
  setAttribute(Qt::WA_StaticContents, false);
  QFont f(QStringLiteral("Verdana"));
  f.setPointSize(8);
  setFont(f);
  // The derived part does not exist yet, so no derived resizeEvent can run from here.
  resize(300, 300);
  // Passed to the graph on each RefreshGraph and saved with the panel; the starting value depends
  // on the kind.
  RangeFlags = Kind == pk_Contour ? 16 : 4;
}

TPanel_GraphBase::~TPanel_GraphBase() = default;

void TPanel_GraphBase::SetCaption(const std::string& Text) { Caption = trimmed(Text); }

int32_t TPanel_GraphBase::GetGraphKind() const { return GetGraph()->GetGraphKind(); }

void TPanel_GraphBase::ConnectGraph(TQGraph_Base& G) {
  // The graph reports range changes as codes; they are applied together with the panel's own
  // flags.
  G.OnRangeChanged = [this](TQGraph_Base*, int32_t Code) { ApplyRangeChangeCode(Code, RangeFlags); };
  G.OnGetCaption = [this](TQGraph_Base*, std::string& Text) { Text = Caption; };
  G.OnSetCaption = [this](TQGraph_Base*, const std::string& Text) {
    // An empty text is ignored, so the graph cannot erase the panel's caption.
    if (!Text.empty()) SetCaption(Text);
  };
  // Host_ is looked up at call time, so SetHandlers may run after the graph has been connected.
  G.OnGetEditor = [this](TQGraph_Base*, QObject*& Editor) { Editor = Host_ ? Host_() : nullptr; };
  G.installEventFilter(this);
}

void TPanel_GraphBase::UpdateView(int32_t Flag) {
  (void)Flag;
  // Caption can also be assigned directly, so it is trimmed again here. Flag has no effect.
  SetCaption(Caption);
  TQGraph_Base* g = GetGraph();
  g->ResetView();
  g->Refresh(0);
}

void TPanel_GraphBase::SetPopupMenus(QMenu* GraphMenu, QMenu* LegendMenu, bool ShowCaption) {
  GraphMenu_ = GraphMenu;
  LegendMenu_ = LegendMenu;
  TQGraph_Base* g = GetGraph();
  g->SetShowCaption(ShowCaption);
  if (GraphMenu) {
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // Call this once per panel, as each call adds a connection. The guarded pointer lets the menu
    // be deleted before the panel.
    QObject::connect(g, &QWidget::customContextMenuRequested, g, [g, menu = QPointer<QMenu>(GraphMenu)](const QPoint& P) {
      if (menu) menu->popup(g->mapToGlobal(P));
    });
  }
}

void TPanel_GraphBase::ApplyLayoutStyle(const TGraphStyle_Layout* Style) {
  if (Style == nullptr) return;
  // Copies the style's values into the graph's own layout, so the style object is not needed
  // afterwards; Changed() then tells the graph.
  CopyFrom(GetGraph()->Layout(), *Style, false);
  GetGraph()->Changed();
}

bool TPanel_GraphBase::IsModified() const { return GetGraph()->IsModified(); }
void TPanel_GraphBase::ClearModified() { GetGraph()->ClearModified(); }

void TPanel_GraphBase::RefreshGraph() { GetGraph()->Refresh(RangeFlags); }

void TPanel_GraphBase::RebuildGraph() {
  // Clearing the draw lists first makes the refresh build them anew.
  GetGraph()->ClearDrawLists();
  RefreshGraph();
}

void TPanel_GraphBase::SetDataName(const std::string& Text) {
  // A graph without a data list drops the text; AddHistory does the same.
  if (TCurveDataListGraph* l = GetGraph()->GetDataList()) l->SetTitle(Text);
}

void TPanel_GraphBase::AddHistory(const std::string& Text) {
  if (TCurveDataListGraph* l = GetGraph()->GetDataList()) l->AddHistory(Text);
}

void TPanel_GraphBase::SetHandlers(TPanelHostHandler Host, TPanelClickHandler Click) {
  Host_ = std::move(Host);
  Click_ = std::move(Click);
}

void TPanel_GraphBase::SetOutputMode(int32_t Mode) {
  OutputMode_ = Mode;
  // Any nonzero mode switches the plain colour on, e.g. the 2 set by CreateGraphPanel.
  GetGraph()->UsePlainColour = Mode != 0 ? 1 : 0;
}

void TPanel_GraphBase::TakeNoKeys() {
  // Two separate measures: the policy stops the widget taking focus, the second call turns off the
  // graph's own key handling.
  GetGraph()->setFocusPolicy(Qt::NoFocus);
  GetGraph()->DisableKeyboard();
}

bool TPanel_GraphBase::GraphHasFocus() const { return GetGraph()->IsFocusedGraph(); }

// The colour is kept in the graph alone, so panel and graph cannot disagree about it.
void TPanel_GraphBase::SetHostBackground(TColor Colour) { GetGraph()->PlainColour = Colour; }
TColor TPanel_GraphBase::HostBackground() const { return GetGraph()->PlainColour; }

QImage TPanel_GraphBase::RenderPicture(uint16_t Flags, double Scale) {
  TQGraph_Base* g = GetGraph();
  QPicture pic;
  g->PaintToMetafile(pic, Flags, 12);
  const TGraphSize sz = g->PictureSize(Flags);
  // Written as !(Scale > 0) so that NaN is caught along with zero and negatives; the second test
  // catches infinity.
  if (!(Scale > 0) || !std::isfinite(Scale)) Scale = 1.0;
  const int w = std::clamp(int(std::lround(sz.Width * Scale)), 1, 16384);
  const int h = std::clamp(int(std::lround(sz.Height * Scale)), 1, 16384);
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the picture need not cover them all.
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Scales by the final image size instead of Scale, so a clamped image still holds the whole
  // picture: width 10000 at scale 2 becomes 16384, a factor of 1.6384.
  p.scale(double(w) / sz.Width, double(h) / sz.Height);
  PlayPicture(p, pic);
  // The painter has to finish before the image is handed out.
  p.end();
  return img;
}

bool TPanel_GraphBase::eventFilter(QObject* Watched, QEvent* Event) {
  // Reports the press without consuming it, so the graph or legend still handles it.
  if (Event->type() == QEvent::MouseButtonPress) ClickFrom(Watched);
  return QFrame::eventFilter(Watched, Event);
}

// Presses the graph and the legend leave unhandled end here: passed on, they
// would reach the document's text control, whose caret would replace the
// selection of the item the click has just made.
void TPanel_GraphBase::mousePressEvent(QMouseEvent* Event) {
  // A press on the panel itself does not pass its event filter, so it is reported here with the
  // panel as sender.
  ClickFrom(this);
  Event->accept();
}

void TPanel_GraphBase::ClickFrom(QObject* Sender) {
  if (Click_) Click_(this, Sender);
}

void TPanel_GraphBase::SaveGraphBlock(TQStreamer& S) {
  // This order is the stored format: flags, graph, caption. LoadGraphBlock stops before the
  // caption, which each derived LoadFromStream reads itself.
  WriteFlagSet8(RangeFlags, S);
  GetGraph()->SaveToStream(S);
  S.WriteString(Caption);
}

void TPanel_GraphBase::LoadGraphBlock(TQStreamer& S, bool Apply) {
  // Read through a local because the reader takes a uint8_t reference.
  uint8_t flags = RangeFlags;
  ReadFlagSet8(S, flags);
  RangeFlags = flags;
  GetGraph()->LoadFromStream(S, Apply);
}

// ====================================================================== curves panel

TPanel_Graph::TPanel_Graph(QWidget* Parent)
    : TPanel_GraphBase(pk_Graph, Parent), LegendItemHeight(TQGListbox::LineHeight) {
  Graph_ = new TQGraph_Curves(this);
  // The list is built on the graph, which therefore has to exist first.
  List_ = new TQGListbox(Graph_, this);
  List_->setFrameShape(QFrame::NoFrame);
  Graph_->setFocusPolicy(Qt::StrongFocus);
  List_->setFocusPolicy(Qt::StrongFocus);
  setTabOrder(Graph_, List_);
  List_->installEventFilter(this);
  // Mouse presses inside a scroll area go to its viewport, so watching the list alone would miss
  // them.
  List_->viewport()->installEventFilter(this);
  ConnectGraph(*Graph_);
  // The user ends a drag of the graph's bottom edge: lay out again.
  Graph_->SetResizeHook(
      true, 1,
      [this](void*, TQGraph_Base*, int32_t Dimension, const TGraphSize& Size) { LayoutChildren(true, Dimension, Size); },
      nullptr, 8);
  LayoutChildren(false, 0, {});
}

TPanel_Graph::~TPanel_Graph() {
  // The list goes first: it is bound to the graph.
  delete List_;
  List_ = nullptr;
}

TQGraph_Base* TPanel_Graph::GetGraph() const { return Graph_; }

void TPanel_Graph::SetPopupMenus(QMenu* GraphMenu, QMenu* LegendMenu, bool ShowCaption) {
  TPanel_GraphBase::SetPopupMenus(GraphMenu, LegendMenu, ShowCaption);
  List_->SetPopupMenu(LegendMenu);
}

void TPanel_Graph::SetHandlers(TPanelHostHandler Host, TPanelClickHandler Click) {
  TPanel_GraphBase::SetHandlers(std::move(Host), std::move(Click));
}

void TPanel_Graph::TakeNoKeys() {
  TPanel_GraphBase::TakeNoKeys();
  // The legend list is a second focus target besides the graph, so it needs the same treatment.
  List_->setFocusPolicy(Qt::NoFocus);
}

TCurveDataGraph* TPanel_Graph::GetSelectedCurve() const { return List_->GetSelectedCurve(); }

void TPanel_Graph::CollectCurves(std::vector<TCurveDataGraph*>& List) const {
  List_->GetVisibleCurves(List);
}

void TPanel_Graph::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  LayoutChildren(false, 0, {});
}

// Works out the graph height wanted and lets SplitPanelHeight make room for the legend. When the
// panel was resized, the height comes from the fixed aspect or the stored percentage; when the
// user dragged the graph, it comes from Size and the percentage is updated afterwards.
void TPanel_Graph::LayoutChildren(bool FromGraph, int32_t Mode, const TGraphSize& Size) {
  const int32_t H = contentsRect().height();
  const int32_t W = contentsRect().width();
  const int32_t L = LegendMinHeight();
  int32_t wanted = 0;
  if (!FromGraph) {
    if (Graph_->HasFixedAspect()) {
      TGraphSize out{W, 0};
      Graph_->FitSizes(0, TGraphSize{0, 0}, out);
      wanted = std::clamp(out.Height, 10, std::max(10, H));
    } else {
      wanted = std::clamp(ceilDiv(int64_t(H) * GraphHeightPercent, 100), 10, std::max(10, H));
      // Stores the share really used after clamping: H 200 at 2 percent asks for 4, is raised to
      // 10, and becomes 5 percent.
      if (H > 0) GraphHeightPercent = ceilDiv(int64_t(wanted) * 100, H);
    }
  } else if (!Graph_->HasFixedAspect()) {
    // Taken as dragged; SplitPanelHeight limits it.
    wanted = Size.Height;
  } else {
    TGraphSize out{Graph_->GetOutputWidth(), Graph_->GetOutputHeight()};
    Graph_->FitSizes(Mode, TGraphSize{0, 0}, out);
    if (Mode == 1) {
      // In mode 1 the dragged width, limited to the fitted one, determines the height.
      TGraphSize fit{std::clamp(Size.Width, 10, std::max(10, out.Width)), 0};
      Graph_->FitSizes(0, TGraphSize{0, 0}, fit);
      wanted = fit.Height;
    } else {
      wanted = std::clamp(Size.Height, 10, std::max(10, out.Height));
    }
  }
  const TPanelSplit s = SplitPanelHeight(H, wanted, L);
  const QRect c = contentsRect();
  Graph_->setGeometry(c.left(), c.top(), W, s.Graph);
  List_->setGeometry(c.left(), c.top() + s.Graph, W, s.List);
  // A zero-height list is hidden so that it takes no focus or painting.
  List_->setVisible(s.List > 0);
  // Keeps the dragged proportion for later resizes: a graph of 250 in 400 is stored as 63 percent.
  if (FromGraph && H > 0) GraphHeightPercent = ceilDiv(int64_t(s.Graph) * 100, H);
}

void TPanel_Graph::SetSize(int32_t Width, int32_t Height) {
  TPanelSizeArgs a;
  a.Width = Width;
  a.Height = Height;
  a.FixedAspect = Graph_->HasFixedAspect();
  a.LegendMin = LegendMinHeight();
  a.Screen = screenSize();
  if (a.FixedAspect) {
    TGraphSize out{Width, 0};
    Graph_->FitSizes(0, TGraphSize{0, 0}, out);
    a.FittedHeight = out.Height;
  }
  const TGraphSize s = PanelSizeFor(a, false);
  resize(s.Width, s.Height);
  // Called directly because Qt holds back the resize event of a hidden widget.
  LayoutChildren(false, 0, {});
  // At 100 the next layout asks for the full height and SplitPanelHeight takes back just what the
  // legend needs.
  GraphHeightPercent = 100;
}

void TPanel_Graph::SaveToStream(TQStreamer& S) {
  S.WriteBlockBegin(2);
  S.WriteInteger(GraphHeightPercent);
  SaveGraphBlock(S);
  S.WriteBlockEnd();
}

void TPanel_Graph::LoadFromStream(TQStreamer& S, bool Apply) {
  S.ReadBlockBegin(2);
  int32_t pct = GraphHeightPercent;
  S.ReadInteger(pct, 1);
  LoadGraphBlock(S, Apply);
  std::string caption = Caption;
  S.ReadString(caption, 2);
  S.ReadBlockEnd();
  // Percentage and caption are set after the block has been read to its end, and a damaged
  // percentage is forced into 0 to 100.
  GraphHeightPercent = std::clamp(pct, 0, 100);
  SetCaption(caption);
  // The loaded graph may hold other curves than the list shows.
  Graph_->UpdateLegendListbox();
}

void TPanel_Graph::AssignFrom(QWidget* Control) {
  RebuildGraph();
  if (auto* other = dynamic_cast<TPanel_Graph*>(Control)) {
    TQStreamer s = TQStreamer::CreateInMemory();
    other->SaveToStream(s);
    // After writing, the position is at the end; without the rewind there would be nothing to
    // read.
    s.Rewind();
    LoadFromStream(s, false);
  } else if (auto* g = dynamic_cast<TQGraph_Base*>(Control)) {
    auto* contour = dynamic_cast<TQGraph_Contour*>(g);
    // A contour graph's stream does not fit a curves graph, so its data and view settings are
    // carried over one by one.
    if (g->IsContour() && contour != nullptr) {
      CopyContourView(*contour);
    } else {
      TQStreamer s = TQStreamer::CreateInMemory();
      g->SaveToStream(s);
      s.Rewind();
      Graph_->LoadFromStream(s, false);
    }
    std::string caption;
    g->GetGraphCaption(caption);
    SetCaption(caption);
    Graph_->UpdateLegendListbox();
  } else {
    throw EYDSystem(114);
  }
  UpdateView(0);
}

void TPanel_Graph::CopyContourView(TQGraph_Contour& Contour) {
  // The curves go in before the view settings that are applied to them.
  Graph_->CopyCurvesFrom(Contour.GetData());
  Graph_->AssignGraph(Contour);
  // The display type first: range settings and range belong to it.
  Graph_->SetZLBodeType(Contour.GetZBodeType());
  Graph_->SetZRangeSettings(0, Contour.GetZRangeSettings());
  Graph_->SetZLRange(Contour.GetZRange());
  TGraphLegendFormatRec f;
  Contour.GetLegendFormat(4, false, f);
  Graph_->SetLegendFormat(2, f);
  // Comes last, as it works on the settings and range set above.
  Graph_->ApplyZLRangeMode(0);
}

// ====================================================================== contour panel

TPanel_Contour::TPanel_Contour(QWidget* Parent) : TPanel_GraphBase(pk_Contour, Parent) {
  Graph_ = new TQGraph_Contour(this);
  // This panel has no legend list, so the graph shows the level legend itself.
  Graph_->ShowLevelLegend = true;
  Graph_->setFocusPolicy(Qt::StrongFocus);
  ConnectGraph(*Graph_);
  Graph_->setGeometry(contentsRect());
}

TPanel_Contour::~TPanel_Contour() = default;

TQGraph_Base* TPanel_Contour::GetGraph() const { return Graph_; }

void TPanel_Contour::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  Graph_->setGeometry(contentsRect());
}

void TPanel_Contour::SetSize(int32_t Width, int32_t Height) {
  TPanelSizeArgs a;
  a.Width = Width;
  a.Height = Height;
  a.FixedAspect = Graph_->HasFixedAspect();
  a.Screen = screenSize();
  if (a.FixedAspect) {
    TGraphSize out{Width, 0};
    Graph_->FitSizes(0, TGraphSize{0, 0}, out);
    a.FittedHeight = out.Height;
  }
  // The true flag makes PanelSizeFor ignore LegendMin, which is why it is not filled in.
  const TGraphSize s = PanelSizeFor(a, true);
  resize(s.Width, s.Height);
}

void TPanel_Contour::SaveToStream(TQStreamer& S) {
  // Version 1, with no height percentage, since there is no split to restore.
  S.WriteBlockBegin(1);
  SaveGraphBlock(S);
  S.WriteBlockEnd();
}

void TPanel_Contour::LoadFromStream(TQStreamer& S, bool Apply) {
  S.ReadBlockBegin(1);
  LoadGraphBlock(S, Apply);
  std::string caption = Caption;
  S.ReadString(caption);
  S.ReadBlockEnd();
  SetCaption(caption);
}

void TPanel_Contour::AssignFrom(QWidget* Control) {
  RebuildGraph();
  TQStreamer s = TQStreamer::CreateInMemory();
  if (auto* other = dynamic_cast<TPanel_Contour*>(Control)) {
    other->SaveToStream(s);
    s.Rewind();
    LoadFromStream(s, false);
  } else if (auto* g = dynamic_cast<TQGraph_Contour*>(Control)) {
    g->SaveToStream(s);
    s.Rewind();
    Graph_->LoadFromStream(s, false);
    std::string caption;
    g->GetGraphCaption(caption);
    SetCaption(caption);
  } else {
    // Curves graphs are not accepted here, unlike the curves panel, which takes contour graphs
    // too.
    throw EYDSystem(114);
  }
  UpdateView(0);
}

// ====================================================================== creation

TPanel_GraphBase* CreateGraphPanel(int32_t Kind, TColor Background, QMenu* GraphMenu, QMenu* LegendMenu,
                                   TPanelHostHandler Host, TPanelClickHandler Click) {
  TPanel_GraphBase* p = nullptr;
  if (Kind == pk_Graph)
    p = new TPanel_Graph();
  else if (Kind == pk_Contour)
    p = new TPanel_Contour();
  else
    return nullptr;
  p->SetPopupMenus(GraphMenu, LegendMenu, true);
  p->setFrameShape(QFrame::NoFrame);
  p->setLineWidth(0);
  p->SetHostBackground(Background);
  // The handlers go in last among the connections, which works because the graph callbacks look
  // them up when called.
  p->SetHandlers(std::move(Host), std::move(Click));
  p->SetOutputMode(2);
  if (!p->GetGraph()->IsPolar()) p->GetGraph()->SetProcessWindowActive(true);
  // The panel has no parent yet; the caller owns it until it is given to one.
  return p;
}

TPanel_GraphBase* CreatePanelForGraph(TQGraph_Base& Source, const TGraphStyle_Editor* EditorStyle, TColor Background,
                                      QMenu* LegendMenu, QMenu* GraphMenu, TPanelHostHandler Host,
                                      TPanelClickHandler Click) {
  const int32_t kind = Source.IsContour() ? pk_Contour : pk_Graph;
  // Held by unique_ptr because AssignFrom can throw.
  std::unique_ptr<TPanel_GraphBase> p(
      CreateGraphPanel(kind, Background, GraphMenu, LegendMenu, std::move(Host), std::move(Click)));
  p->AssignFrom(&Source);
  // Asked again after the copy: the new graph was tested before it took over the source's type.
  if (p->GetGraph()->IsPolar()) p->GetGraph()->SetProcessWindowActive(false);
  if (TStyleManager* m = GlobalStyleManager(); m != nullptr && EditorStyle != nullptr) {
    const std::string& name = EditorStyle->GraphSetup.LayoutStyleName;
    // An unknown style name fails the cast, and the panel keeps the layout copied from the source.
    if (auto* s = dynamic_cast<const TGraphStyle_Layout*>(m->FindStyle(gst_Layout, name))) p->ApplyLayoutStyle(s);
  }
  return p.release();
}

// ====================================================================== page set-up block

void WritePageSetupBlock(TQStreamer& S, const TEditorPrintSetupRec& Rec) {
  S.WriteBlockBegin(1);
  WritePrintSetupFields(S, Rec);
  S.WriteBlockEnd();
}

void ReadPageSetupBlock(TQStreamer& S, TEditorPrintSetupRec& Rec) {
  // Reads into a copy, so Rec keeps its old values if the block is damaged.
  TEditorPrintSetupRec r = Rec;
  S.ReadBlockBegin(1);
  ReadPrintSetupFields(S, r);
  S.ReadBlockEnd();
  Rec = r;
}

}  // namespace kelo
