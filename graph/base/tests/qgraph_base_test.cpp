#include "graph/base/qgraph_base.h"
#include "graph/base/graph_drag_stamp.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/stream/streamer.h"
#include "graph/base/graph_messages.h"
#include "graph/base/graph_server.h"
#include "graph/colour/hsl_color.h"
#include "platform/main_window_sink.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/metafile/metafile_writer.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;
using platform::TRecordingMainWindowSink;

namespace {

// An x axis that keeps its scale type and range and streams them in a block of its own.
class FakeXAxis : public IGraphXAxis {
 public:
  int32_t scale = st_Linear;
  TRange range{1.0, 2.0};
  int32_t builds = 0;
  int32_t GetScaleType() const override { return scale; }
  void SetScaleType(int32_t S) override { scale = S; }
  TRange GetRange() const override { return range; }
  void SetRange(const TRange& R) override { range = R; }
  void UndoRange() override {}
  double GetLigCenter() const override { return 0; }
  void SetLigCenter(double) override {}
  TAxisStepRec GetStep() const override { return {}; }
  void SetStep(const TAxisStepRec&) override {}
  bool GetShiftRange() const override { return false; }
  void SetShiftRange(bool) override {}
  bool GetGridError() const override { return false; }
  void BuildGrid() override { ++builds; }
  void Reset() override {}
  void Update(int32_t) override {}
  void SaveToStream(TQStreamer& S, int32_t) const override {
    S.WriteBlockBegin(1);
    S.WriteInteger(scale);
    S.WriteRange(range);
    S.WriteBlockEnd();
  }
  void LoadFromStream(TQStreamer& S) override {
    S.ReadBlockBegin(1);
    S.ReadInteger(scale);
    S.ReadRange(range);
    S.ReadBlockEnd();
  }
};

// Records what the base asks of its kinds.
class TestGraph : public TQGraph_Base {
 public:
  using TQGraph_Base::TQGraph_Base;
  using TQGraph_Base::SetLayoutSizing;
  std::vector<int32_t> rangeDialogs, layoutDialogs, legendsDialogs;
  bool pastes = false;
  bool leftData = false;
  int32_t legendBlockHeight = 0;
  int32_t span = 0;
  int32_t GetAngleSpanMode() const override { return span; }
  void ShowRangeDialog(int32_t Page) override { rangeDialogs.push_back(Page); }
  void ShowLayoutDialog(int32_t Page) override { layoutDialogs.push_back(Page); }
  void ShowLegendsDialog(int32_t Page) override { legendsDialogs.push_back(Page); }
  bool PasteFromClipboard() override { return pastes; }
  bool HasLeftData(bool) const override { return leftData; }
  bool GetLegendBlockRect(TRect& R, int32_t&, int32_t&) override {
    if (legendBlockHeight == 0) return false;
    R = TRect{0, 0, 100, legendBlockHeight};
    return true;
  }
  FakeXAxis& axis() { return static_cast<FakeXAxis&>(*XAxis()); }
  using TQGraph_Base::CalcFonts;
};

class GraphBase : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    SetXAxisFactory([](TQGraph_Base&) { return std::make_unique<FakeXAxis>(); });
  }
  void TearDown() override { SetXAxisFactory({}); }

  static std::unique_ptr<TestGraph> makeGraph(int w = 300, int h = 200) {
    auto g = std::make_unique<TestGraph>();
    g->SetPpi(96);
    g->Layout().Fonts.DynGraph = false;
    g->Layout().General.Sizing = 0;
    g->resize(w, h);
    return g;
  }
};

QRgb rgbOf(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A graph block as an older program wrote it.
std::vector<uint8_t> oldGraphBlock(int32_t version, uint64_t stamp, int32_t sizing, double aspect) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(version);
  s.WriteStamp(stamp);
  if (version >= 2)
    s.WriteEnum(sizing);
  else
    s.WriteReserved(4);
  s.WriteDouble(aspect);
  s.WriteString("old info");
  FakeXAxis axis;
  axis.scale = st_LogPos;
  axis.SaveToStream(s, 0);
  s.WriteBlockEnd();
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

}  // namespace

TEST_F(GraphBase, ModifiedCycleSendsOncePerCycle) {
  TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  auto g = makeGraph();
  g->SetModified();
  g->SetXScaleType(st_LogPos);  // a setter marks too
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0], (TRecordingMainWindowSink::TMessage{0x9801, 2, 0, false}));
  EXPECT_TRUE(g->IsModified());
  g->ClearModified();
  g->SetGraphKind(gk_Polar);
  EXPECT_EQ(sink.Count(0x9801), 2);
  // A graph being loaded stays quiet and unmarked.
  g->ClearModified();
  g->SetLoading(true);
  g->SetModified();
  EXPECT_EQ(sink.Count(0x9801), 2);
  EXPECT_FALSE(g->IsModified());
}

TEST_F(GraphBase, ModifiedWithoutMainWindowStillMarks) {
  auto g = makeGraph();
  g->SetModified();
  EXPECT_TRUE(g->IsModified());
}

TEST_F(GraphBase, RegistryGivesIdsAndFindsGraphs) {
  auto a = makeGraph();
  auto b = makeGraph();
  EXPECT_EQ(b->Id, a->Id + 1);
  EXPECT_NE(a->Stamp, b->Stamp);
  EXPECT_EQ(GraphServer().FindById(b->Id), b.get());
  EXPECT_EQ(GraphServer().FindByStamp(a->Stamp), a.get());
  const int32_t idB = b->Id;
  const int32_t count = GraphServer().Count();
  b.reset();
  EXPECT_EQ(GraphServer().Count(), count - 1);
  EXPECT_EQ(GraphServer().FindById(idB), nullptr);
  auto c = makeGraph();
  EXPECT_EQ(c->Id, idB + 1);  // identifiers are never reused
}

TEST_F(GraphBase, GraphBlockRoundTripAndStamp) {
  auto a = makeGraph();
  a->Info = "measured in room 2";
  a->SetGraphKind(gk_Polar);
  a->axis().range = TRange{20.0, 20000.0};
  a->Layout().General.FrameType = 3;
  a->Layout().Fonts.FontSize = 11;
  TQStreamer s = TQStreamer::CreateInMemory();
  a->SaveToStream(s);

  for (bool keep : {false, true}) {
    auto b = makeGraph();
    const uint64_t own = b->Stamp;
    s.Rewind();
    b->LoadFromStream(s, keep);
    EXPECT_EQ(b->Info, "measured in room 2");
    EXPECT_EQ(b->GetGraphKind(), gk_Polar);
    EXPECT_EQ(b->GetXRange(), (TRange{20.0, 20000.0}));
    EXPECT_EQ(b->Stamp, keep ? a->Stamp : own);
    EXPECT_EQ(b->Layout().General.FrameType, 3);  // the layout style travels with the graph
    EXPECT_EQ(b->Layout().Fonts.FontSize, 11);
  }
}

TEST_F(GraphBase, OldGraphBlocksCarryTheirSizing) {
  struct Case {
    int32_t version, sizing;
    double aspect;
    int32_t wantSizing;
  };
  for (const Case& c : {Case{1, 1, 0.75, 0}, Case{2, 1, 0.75, 1}, Case{2, 0, 0.3, 0}}) {
    auto g = makeGraph();
    g->SetGraphKind(gk_Contour);
    g->Layout().General.FrameType = 4;
    TQStreamer s = TQStreamer::CreateInMemory(oldGraphBlock(c.version, 77, c.sizing, c.aspect));
    g->LoadFromStream(s, true);
    EXPECT_EQ(g->Layout().General.Sizing, c.wantSizing) << c.version;
    EXPECT_EQ(g->Layout().General.AspectRatio, c.aspect);
    EXPECT_EQ(g->GetGraphKind(), gk_Contour);  // no kind before version 4
    EXPECT_EQ(g->GetXScaleType(), st_LogPos);
    EXPECT_EQ(g->Stamp, 77u);
    EXPECT_EQ(g->Info, "old info");
    EXPECT_EQ(g->Layout().General.FrameType, 4);  // the rest of the style stays
  }
}

TEST_F(GraphBase, DamagedGraphBlockChangesNothing) {
  auto a = makeGraph();
  a->Info = "source";
  TQStreamer s = TQStreamer::CreateInMemory();
  a->SaveToStream(s);
  std::vector<uint8_t> bytes(s.GetMemory(), s.GetMemory() + s.GetSize());
  bytes.resize(bytes.size() - 6);
  auto b = makeGraph();
  b->Info = "mine";
  b->Layout().General.FrameType = 5;
  const uint64_t stamp = b->Stamp;
  TQStreamer r = TQStreamer::CreateInMemory(bytes);
  EXPECT_THROW(b->LoadFromStream(r, true), EStreamReadError);
  EXPECT_EQ(b->Info, "mine");
  EXPECT_EQ(b->Stamp, stamp);
  EXPECT_EQ(b->Layout().General.FrameType, 5);
}

TEST_F(GraphBase, AssignKeepsKindAndStamp) {
  auto src = makeGraph();
  src->SetGraphKind(gk_Contour);
  src->Info = "contour info";
  src->axis().range = TRange{5.0, 6.0};
  auto dst = makeGraph();
  dst->ClearModified();
  dst->AssignGraph(*src);
  EXPECT_EQ(dst->GetGraphKind(), gk_Cartesian);
  EXPECT_TRUE(dst->IsModified());
  EXPECT_EQ(dst->Info, "contour info");
  EXPECT_EQ(dst->GetXRange(), (TRange{5.0, 6.0}));

  auto copy = makeGraph();
  const uint64_t own = copy->Stamp;
  copy->AssignFromRecord(*src);
  EXPECT_EQ(copy->Stamp, own);
  EXPECT_EQ(copy->GetGraphKind(), gk_Contour);
  EXPECT_FALSE(copy->IsModified());
}

TEST_F(GraphBase, AreaPaintOfTransparentAreas) {
  auto g = makeGraph();
  auto& areas = g->Layout().General.Areas;
  areas[0] = {0, THSLColor{160, 240, 120}};  // opaque blue background
  const TColor blue = HSLtoColor(areas[0].Color);
  EXPECT_EQ(g->GetAreaPaint(0), (TAreaPaint{0, blue}));
  EXPECT_EQ(g->GetAreaPaint(1), (TAreaPaint{1, blue}));  // graph area shows the background
  const TColor control = g->GetAreaPaint(2).Colour;      // the legend list does not
  EXPECT_NE(control, blue);
  areas[0].PaintType = 1;
  EXPECT_EQ(g->GetAreaPaint(1).Colour, control);
  g->UsePlainColour = 1;
  g->PlainColour = 0x00445566;
  EXPECT_EQ(g->GetAreaPaint(1).Colour, 0x00445566u);
  EXPECT_EQ(g->GetAreaPaint(0).Colour, 0x00445566u);
}

TEST_F(GraphBase, FontsFollowThePpi) {
  auto g = makeGraph();
  g->CalcFonts(TGraphSize{300, 200});
  EXPECT_EQ(g->GetFontSize(0), 8);
  EXPECT_EQ(g->GetFontSize(1), 10);  // header: two points more
  EXPECT_EQ(g->GetFontHeight(0), 11);  // MulDiv(8, 96, 72)
  EXPECT_EQ(g->GetFontHeight(1), 13);
  g->SetPpi(144);
  g->CalcFonts(TGraphSize{300, 200});
  EXPECT_EQ(g->GetFontHeight(0), 16);
  // Dynamic fonts shrink in a small graph, never below 2 points.
  g->Layout().Fonts.DynGraph = true;
  EXPECT_LT(g->CalcFonts(TGraphSize{60, 40}), 8);
  EXPECT_GE(g->GetFontSize(0), 2);
  EXPECT_EQ(g->CalcFonts(TGraphSize{3000, 2000}), 8);
}

// A stored style with font sizes at the ends of 32 bits (a damaged graph, style or project
// file) loads and paints: the group sizes are clamped, not raised as an overflow in the paint.
TEST_F(GraphBase, DamagedFontSizesPaint) {
  constexpr int32_t kMax = 2147483647, kMin = -kMax - 1;
  for (const auto& [size, diff] : {std::pair{kMax, 99}, std::pair{kMin, -5}, std::pair{kMin, kMin}}) {
    SCOPED_TRACE(std::to_string(size) + " " + std::to_string(diff));
    auto a = makeGraph();
    a->Layout().Fonts.FontSize = size;
    for (auto& g : a->Layout().Fonts.Groups) g.SizeDiff = diff;
    TQStreamer s = TQStreamer::CreateInMemory();
    a->SaveToStream(s);
    s.Rewind();
    for (const bool dynamic : {false, true}) {
      auto b = makeGraph();
      s.Rewind();
      b->LoadFromStream(s, true);
      EXPECT_EQ(b->Layout().Fonts.FontSize, size);
      b->Layout().Fonts.DynGraph = dynamic;
      EXPECT_NO_THROW(b->RebuildBuffer());
      for (int32_t g = 0; g < 5; ++g) {
        EXPECT_GE(b->GetFontSize(g), 2);
        EXPECT_LE(b->GetFontSize(g), 32767);
      }
    }
  }
}

TEST_F(GraphBase, PlotRectAndFitSizes) {
  auto g = makeGraph(300, 200);
  g->CalcPlotRect();
  // Bands at 96 ppi without dynamic fonts: S 13, T 9, H 6, Q 3; fonts 11 px.
  EXPECT_EQ(g->Areas().Plot, (TRect{22, 30, 300 - 22, 200 - 34}));
  EXPECT_EQ(g->PlotCentre(), (TPoint{150, 98}));
  g->leftData = true;
  g->CalcPlotRect();
  EXPECT_EQ(g->Areas().Labels.Left, 5 * 11);  // three decimals: five number heights

  TGraphSize outer;
  g->leftData = false;
  const TGraphAreasRec before = g->Areas();
  g->FitSizes(0, TGraphSize{10, 10}, outer);
  EXPECT_EQ(outer, (TGraphSize{10 + 44, 10 + 64}));
  outer = TGraphSize{0, 0};
  g->FitSizes(0, TGraphSize{0, 0}, outer);
  EXPECT_EQ(outer, (TGraphSize{30, 30}));  // no fixed aspect: nothing more
  // A polar graph fits the outer size to its circle.
  g->SetGraphKind(gk_Polar);
  outer = TGraphSize{400, 400};
  g->FitSizes(0, TGraphSize{0, 0}, outer);
  // Plot 319 wide (labels of 3 number heights each side) and 336 high: the height gives way.
  EXPECT_EQ(outer, (TGraphSize{400, 383}));
  EXPECT_EQ(g->Areas(), before);  // the graph's own layout stays

  // A Cartesian graph with a fixed aspect keeps a given width and derives the height from it, at any width.
  g->SetGraphKind(gk_Cartesian);
  g->SetLayoutSizing(1, 0.5);
  for (int32_t w : {150, 310, 620}) {
    outer = TGraphSize{w, 0};
    g->FitSizes(0, TGraphSize{0, 0}, outer);
    EXPECT_EQ(outer.Width, w);
    EXPECT_GE(outer.Height, (w - 44) / 2) << w;  // at least the plot, half as high as wide
    EXPECT_LT(outer.Height, w / 2 + 100) << w;
  }
}

TEST_F(GraphBase, ThreeResizesRebuildOnce) {
  auto g = makeGraph(300, 200);
  g->show();
  QCoreApplication::sendPostedEvents(g.get());
  const int32_t before = g->RebuildCount();
  g->resize(310, 200);
  g->resize(320, 210);
  g->resize(330, 220);
  QCoreApplication::sendPostedEvents(g.get());
  EXPECT_EQ(g->RebuildCount(), before + 1);
  EXPECT_EQ(g->Bitmap().size(), QSize(330, 220));
  EXPECT_FALSE(g->IsRebuilding());
  // While a host loads the graph a resize rebuilds at once and posts nothing.
  g->SetLoading(true);
  g->resize(200, 150);
  EXPECT_EQ(g->RebuildCount(), before + 2);
  EXPECT_EQ(g->Bitmap().size(), QSize(200, 150));
  g->SetLoading(false);
  QCoreApplication::sendPostedEvents(g.get());
  EXPECT_EQ(g->RebuildCount(), before + 2);
}

TEST_F(GraphBase, RenderedBitmapProbes) {
  auto g = makeGraph(300, 200);
  g->show();
  QCoreApplication::sendPostedEvents(g.get());
  g->RebuildBuffer();
  const QImage& img = g->Bitmap();
  const TRect p = g->Areas().Plot;
  const QRgb background = rgbOf(g->GetAreaPaint(0).Colour);
  const QRgb frame = rgbOf(g->GetLayoutColour(0));
  EXPECT_EQ(img.pixel(3, 3), background);
  EXPECT_EQ(img.pixel(p.Left - 5, (p.Top + p.Bottom) / 2), background);
  for (const QPoint& q : {QPoint(p.Left, p.Top + 20), QPoint(p.Right, p.Top + 20), QPoint(p.Left + 30, p.Top),
                          QPoint(p.Left + 30, p.Bottom)})
    EXPECT_EQ(img.pixel(q), frame) << q.x() << "," << q.y();
  EXPECT_EQ(img.pixel(p.Left + 30, p.Top + 20), background);  // nothing inside an empty plot
  g->grab().save(QDir::temp().filePath("kelo_graph_base_empty.png"));
}

TEST_F(GraphBase, PolarFrameFollowsTheCircle) {
  auto g = makeGraph(300, 300);
  g->SetGraphKind(gk_Polar);
  g->show();
  QCoreApplication::sendPostedEvents(g.get());
  g->RebuildBuffer();
  const TPolarCircleRec c = g->GetPolarCircle();
  const QRgb frame = rgbOf(g->GetLayoutColour(0));
  const QImage& img = g->Bitmap();
  EXPECT_EQ(img.pixel(c.CenterX, c.CenterY - c.Radius), frame);
  EXPECT_NE(img.pixel(c.CenterX, c.CenterY), frame);
  g->grab().save(QDir::temp().filePath("kelo_graph_base_polar.png"));

  // The upper half circle: a plot half as high as wide, the centre on its bottom edge.
  g->span = 1;
  g->resize(400, 300);
  QCoreApplication::sendPostedEvents(g.get());
  const TGraphAreasRec& a = g->Areas();
  EXPECT_EQ(a.Plot.Bottom - a.Plot.Top, std::nearbyint(0.5 * (a.Plot.Right - a.Plot.Left)));
  const TPolarCircleRec h = g->GetPolarCircle();
  EXPECT_EQ(h.CenterY, a.Plot.Bottom);
  EXPECT_EQ(g->Bitmap().pixel(h.CenterX, h.CenterY - h.Radius), frame);
  g->grab().save(QDir::temp().filePath("kelo_graph_base_polar_half.png"));
}

TEST_F(GraphBase, PictureOutput) {
  auto g = makeGraph(300, 200);
  g->RebuildBuffer();
  QImage pic;
  g->PaintToBitmap32(pic, 0, 0);
  EXPECT_EQ(pic.size(), QSize(301, 201));  // the outer rectangle counted inclusively
  EXPECT_EQ(pic.pixel(2, 2), qRgb(255, 255, 255));
  const TRect p = g->Areas().Plot;
  EXPECT_EQ(pic.pixel(p.Left, p.Top + 10), rgbOf(g->GetLayoutColour(0)));
  g->legendBlockHeight = 40;
  EXPECT_EQ(g->PictureSize(8).Height, 241);
  EXPECT_EQ(g->PictureSize(0).Height, 201);

  QImage mono;
  g->PaintToBitmap(mono, 9, 0, 0);
  EXPECT_EQ(mono.format(), QImage::Format_Mono);
  QImage rgb;
  g->PaintToBitmap(rgb, 6, 0, 0);
  EXPECT_EQ(rgb.format(), QImage::Format_RGB888);
  // A transparent background stays see-through in a 32-bit picture.
  QImage alpha;
  g->PaintToBitmap(alpha, 7, 0, 0);
  EXPECT_TRUE(alpha.hasAlphaChannel());

  // Any paint device takes the vector picture.
  QPicture vector;
  g->PaintToMetafile(vector, 0, 0);
  QImage replay(301, 201, QImage::Format_RGB32);
  replay.fill(Qt::white);
  {
    QPainter painter(&replay);
    painter.drawPicture(0, 0, vector);
  }
  EXPECT_EQ(replay.pixel(p.Left, p.Top + 10), rgbOf(g->GetLayoutColour(0)));
}

TEST_F(GraphBase, MessagesAndKeys) {
  auto g = makeGraph();
  TGraphMessageEvent range(wm_GraphDialog, 3, 0);
  QCoreApplication::sendEvent(g.get(), &range);
  TGraphMessageEvent layout(wm_GraphDialog, 2, 1);
  QCoreApplication::sendEvent(g.get(), &layout);
  EXPECT_EQ(layout.Result, 1);
  TGraphMessageEvent legends(wm_GraphLegendsDialog, 4, 0);
  QCoreApplication::sendEvent(g.get(), &legends);
  EXPECT_EQ(g->layoutDialogs, std::vector<int32_t>{2});
  EXPECT_EQ(g->legendsDialogs, std::vector<int32_t>{4});

  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
  QCoreApplication::sendEvent(g.get(), &enter);
  QCoreApplication::sendEvent(g.get(), &ctrlEnter);
  EXPECT_EQ(g->rangeDialogs, (std::vector<int32_t>{3, 6}));
  g->DisableKeyboard();
  QCoreApplication::sendEvent(g.get(), &enter);
  EXPECT_EQ(g->rangeDialogs.size(), 2u);
}

TEST_F(GraphBase, RequestsToTheMainWindow) {
  TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  auto g = makeGraph();
  g->RequestExport();
  g->PasteIntoGraph(false, QPoint());
  g->RequestImport(false, QPoint());
  g->pastes = true;  // the marker layer pasted graph items itself
  g->PasteIntoGraph(false, QPoint());
  using M = TRecordingMainWindowSink::TMessage;
  EXPECT_EQ(sink.Messages, (std::vector<M>{{0x880C, 0, g->Id, true}, {0x880B, 6, g->Id, true},
                                           {0x880A, 6, g->Id, true}}));
}

TEST_F(GraphBase, HiddenGridLevelsHideFinerOnes) {
  auto g = makeGraph();
  auto& lines = g->Layout().General.GridLines;
  EXPECT_TRUE(g->IsGridLevelVisible(2));
  lines[1].PaintType = 2;  // sub lines hidden
  EXPECT_TRUE(g->IsGridLevelVisible(0));
  EXPECT_FALSE(g->IsGridLevelVisible(1));
  EXPECT_FALSE(g->IsGridLevelVisible(2));
  EXPECT_EQ(g->GetGridLineStyle(2).PaintType, 2);
  EXPECT_EQ(g->GetGridLineStyle(3).PaintType, 0);  // the phase line is its own family
  lines[1].PaintType = 0;
  lines[4].PaintType = 2;  // contour main lines hidden
  EXPECT_TRUE(g->IsGridLevelVisible(1));
  g->SetGraphKind(gk_Contour);
  EXPECT_FALSE(g->IsGridLevelVisible(0));
  EXPECT_FALSE(g->IsGridLevelVisible(2));
  EXPECT_EQ(g->GetGridLineStyle(0).Colour, HSLtoColor(lines[0].Color));
}

TEST_F(GraphBase, LegendFormatsOfTheKind) {
  TRecordingMainWindowSink sink;
  platform::TMainWindowSinkScope scope(&sink);
  auto g = makeGraph();
  EXPECT_TRUE(g->SetAutoAxisLegendText(ai_Left, "Level"));
  std::string text;
  g->GetAxisLegendText(ai_Left, text);
  EXPECT_EQ(text, "Level");
  EXPECT_EQ(sink.Count(0x9801), 1);
  // A text the user typed (marked by a trailing line break) is kept.
  g->SetAxisLegendText(ai_Left, "Mine\r\n");
  EXPECT_FALSE(g->SetAutoAxisLegendText(ai_Left, "Auto"));
  g->GetAxisLegendText(ai_Left, text);
  EXPECT_EQ(text, "Mine");
  TGraphLegendFormatRec f;
  g->GetLegendFormat(ai_Left, false, f);
  EXPECT_EQ(f.LegendText, "Mine\r\n");
  // Units: the display type forces dB for levels and degrees for the phase.
  g->SetAxisUnit(ai_Left, TAxisUnitRec{1, ut_Distance});
  EXPECT_EQ(g->GetAxisUnit(ai_Left, 0), (TAxisUnitRec{1, ut_Distance}));
  EXPECT_EQ(g->GetAxisUnitType(ai_Left, bt_Phase), ut_Degree);
  EXPECT_EQ(g->GetAxisDecimals(ai_Left), 1);
  // The formats belong to the kind: a polar graph has its own.
  g->SetGraphKind(gk_Polar);
  EXPECT_EQ(g->GetAxisDecimals(ai_Left), 3);
  EXPECT_EQ(g->GetAxisUnitType(ai_X, 0), ut_Degree);
  // "Show axis always" gives the right axis its numbers without data.
  g->SetGraphKind(gk_Cartesian);
  EXPECT_FALSE(g->HasRightNumberLegends());
  g->SetAxisShowAlways(ai_Right, true);
  EXPECT_TRUE(g->HasRightNumberLegends());
}

TEST_F(GraphBase, CurveColoursRepeatEveryTwelve) {
  auto g = makeGraph();
  EXPECT_EQ(g->GetCurveColor(12), g->GetCurveColor(0));
  EXPECT_NE(g->GetCurveColor(1), g->GetCurveColor(0));
  EXPECT_EQ(g->GetCurveColor(0).Colour, HSLtoColor(g->Layout().Curves.Colors[0].Color));
}

TEST_F(GraphBase, AssignTransfersTheSourceKindSettings) {
  auto src = makeGraph();
  src->SetGraphKind(gk_Contour);
  src->Layout().General.GridStyle[gk_Contour] = 3;
  auto dst = makeGraph();
  dst->AssignGraph(*src);
  EXPECT_EQ(dst->GetGridStyle(), 3);  // the contour grid style became the Cartesian one
  EXPECT_EQ(dst->GetGraphKind(), gk_Cartesian);
}

namespace {
// Keeps what the base hands to the draw lists and the read-out.
class LegendGraph : public TestGraph {
 public:
  struct Entry {
    int32_t kind;
    TLegendPlace place;
    std::string text;
  };
  std::vector<Entry> entries;
  TLegendPlace hint;
  void AddAxisLegend(int32_t Kind, const TLegendPlace& Place, const std::string& Text) override {
    entries.push_back({Kind, Place, Text});
  }
  void SetHintPlace(int32_t X, int32_t Y, int32_t Anchor, int32_t Width) override { hint = {X, Y, Anchor, Width}; }
};
}  // namespace

TEST_F(GraphBase, XLegendAndHeaderPlaces) {
  LegendGraph g;
  g.SetPpi(96);
  g.Layout().Fonts.DynGraph = false;
  g.resize(300, 200);
  g.SetAxisLegendText(ai_X, "Frequency");
  g.SetAxisUnitType(ai_X, ut_Frequency);
  g.RebuildBuffer();
  const TGraphAreasRec& a = g.Areas();
  ASSERT_EQ(g.entries.size(), 1u);  // no caption shown: no header
  const auto& x = g.entries[0];
  EXPECT_EQ(x.kind, 1);
  EXPECT_EQ(x.text.rfind("Frequency", 0), 0u);
  // Right aligned at the plot's right end; the read-out takes the space left of it.
  EXPECT_EQ(x.place.X, a.Plot.Right);
  EXPECT_EQ(x.place.Y, a.Legends.Bottom);
  EXPECT_EQ(x.place.Anchor, 2);
  EXPECT_EQ(g.hint.X, a.Plot.Right - x.place.Width);
  EXPECT_GT(x.place.Width, 3 * 11);

  // Vertical orientation: centred over the plot, the read-out on the line above.
  g.Layout().General.LegendOrientation = 1;
  g.entries.clear();
  g.RebuildBuffer();
  EXPECT_EQ(g.entries[0].place, (TLegendPlace{g.Areas().Plot.Left, g.Areas().Legends.Bottom, 6,
                                              g.Areas().Plot.Right - g.Areas().Plot.Left}));
  EXPECT_EQ(g.hint.Y, g.Areas().Header.Bottom);
  EXPECT_EQ(g.hint.Anchor, 6);

  // A shown caption: the header text sits one header height above the header line.
  g.Layout().General.LegendOrientation = 0;
  g.OnGetCaption = [](TQGraph_Base*, std::string& t) { t = "Woofer"; };
  g.SetShowCaption(true);
  g.entries.clear();
  g.RebuildBuffer();
  ASSERT_EQ(g.entries.size(), 2u);
  EXPECT_EQ(g.entries[1].kind, 8);
  EXPECT_EQ(g.entries[1].text, "Woofer");
  EXPECT_EQ(g.entries[1].place, (TLegendPlace{g.Areas().Plot.Left, 26 - 13, 0, g.GetPlotWidth()}));
  EXPECT_EQ(g.Areas().Header.Top, 13 + 13);
  // Polar graphs start a left-aligned header at the outer edge; centred headers span the plot.
  g.SetGraphKind(gk_Polar);
  g.entries.clear();
  g.RebuildBuffer();
  EXPECT_EQ(g.entries[1].place, (TLegendPlace{g.Areas().Outer.Left + 3, 13, 0,
                                              g.Areas().Outer.Right - g.Areas().Outer.Left - 3}));
  g.Layout().General.HeaderAlignment = 1;
  g.entries.clear();
  g.RebuildBuffer();
  EXPECT_EQ(g.entries[1].place, (TLegendPlace{g.Areas().Plot.Left, 13, 6, g.GetPlotWidth()}));
}

TEST_F(GraphBase, DrawEventsAndDropAreas) {
  auto g = makeGraph(300, 200);
  std::vector<bool> calls;  // true: with bitmap
  g->OnDraw = [&](TQGraph_Base*, GraphCanvas&, const TPoint&, const TGraphAreasRec&) { calls.push_back(false); };
  g->OnDraw32 = [&](TQGraph_Base*, GraphCanvas&, const TPoint&, const TGraphAreasRec&, TBitmap32* b) {
    calls.push_back(b != nullptr);
  };
  g->RebuildBuffer();
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
  QPicture vector;
  g->PaintToMetafile(vector, 0, 0);
  EXPECT_EQ(calls, (std::vector<bool>{false, true, false, false}));  // no bitmap in a metafile

  const TRect p = g->Areas().Plot;
  auto at = [&](int x, int y) { return g->GetDropArea(g->mapToGlobal(QPoint(x, y))); };
  EXPECT_EQ(at(p.Left + 5, p.Bottom - 2), 0);  // the abscissa band
  EXPECT_EQ(at(p.Left + 5, p.Top + 5), 2);
  EXPECT_EQ(at(p.Right - 5, p.Top + 5), 3);
}

TEST_F(GraphBase, UserIconDrawnInItsCorner) {
  auto g = makeGraph(400, 300);
  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(qRgb(255, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  TGraphUserIconsRec& icons = g->Layout().UserIcons;
  icons.ShowIcon = true;
  icons.Corner = 1;  // top right
  icons.Kind1 = uik_PNG;
  icons.Data1.assign(png.begin(), png.end());
  icons.FileName1 = "logo.png";
  g->show();
  QCoreApplication::sendPostedEvents(g.get());
  g->RebuildBuffer();
  ASSERT_TRUE(g->HasUserIcons());
  const QImage shot = g->grab().toImage();
  const TRect p = g->Areas().Plot;
  int redRight = 0, redLeft = 0;
  for (int y = p.Top; y < p.Top + 60; ++y)
    for (int x = p.Left; x < p.Right; ++x)
      if (shot.pixel(x, y) == qRgb(255, 0, 0)) ++(x > (p.Left + p.Right) / 2 ? redRight : redLeft);
  EXPECT_EQ(redRight, 16 * 16);
  EXPECT_EQ(redLeft, 0);
  EXPECT_NE(g->Bitmap().pixel(p.Right - 20, p.Top + 20), qRgb(255, 0, 0));  // an overlay, not in the bitmap

  // Pictures carry the icon too, as an image in a metafile.
  const auto redIn = [](const QImage& I) {
    int n = 0;
    for (int y = 0; y < I.height(); ++y)
      for (int x = 0; x < I.width(); ++x) n += I.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  QImage picture;
  g->PaintToBitmap32(picture, 0, 0);
  EXPECT_EQ(redIn(picture), 16 * 16);
  platform::TMetafileDevice emf(platform::TMetafileKind::Emf, QSize(400, 300));
  g->PaintToMetafile(emf, 0, 0);
  const platform::TMetafileInfo info = platform::ReadMetafile(emf.Bytes());
  EXPECT_EQ(std::count_if(info.Records.begin(), info.Records.end(),
                          [](const platform::TMetafileRecord& r) { return r.Type == 81; }),  // stretched DIB
            1);

  // A metafile icon is drawn as a vector picture, on screen and in pictures.
  platform::TMetafileDevice logo(platform::TMetafileKind::Wmf, QSize(40, 20));
  {
    QPainter painter(&logo);
    painter.fillRect(QRect(0, 0, 40, 20), QColor(0, 0, 255));
  }
  icons.Kind1 = uik_Metafile;
  icons.Data1 = logo.Bytes();
  g->LoadUserIcons();
  ASSERT_TRUE(g->UserIcon1().IsMetafile());
  g->PaintToBitmap32(picture, 0, 0);
  int blue = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) blue += picture.pixel(x, y) == qRgb(0, 0, 255);
  EXPECT_GT(blue, 100);

  // Damaged icon data leaves the graph without icons.
  icons.Data1.assign(10, 0x55);
  g->LoadUserIcons();
  EXPECT_FALSE(g->HasUserIcons());
}

TEST_F(GraphBase, DragObjectKnowsItsGraph) {
  auto g = makeGraph();
  const uint64_t startStamp = g->Stamp;
  TGraphDragObj drag(g.get());
  EXPECT_TRUE(IsGraphDragObject(&drag));
  EXPECT_TRUE(drag.hasFormat(GraphDragMimeType));
  EXPECT_EQ(drag.SourceGraph(), g.get());
  g->Stamp = 0x123456789abcULL;
  EXPECT_EQ(DraggedGraphStamp(&drag), startStamp);  // the stamp of the drag's start
  TGraphDragObj again(g.get());
  EXPECT_EQ(DraggedGraphStamp(&again), 0x123456789abcULL);
  QMimeData plain;
  EXPECT_EQ(DraggedGraphStamp(&plain), 0u);
  EXPECT_FALSE(IsGraphDragObject(&plain));
  EXPECT_FALSE(IsGraphDragObject(nullptr));
  QWidget other;
  EXPECT_EQ(TGraphDragObj(&other).SourceGraph(), nullptr);
  g.reset();  // a graph closed during the drag
  EXPECT_EQ(drag.SourceGraph(), nullptr);
}

namespace {
class TickGraph : public TestGraph {
 public:
  std::vector<TGridTickLine> lines;
  std::vector<TTickLabel> labels;
  void AddGridLine(const TGridTickLine& L) override { lines.push_back(L); }
  void AddTickLabel(const TTickLabel& L) override { labels.push_back(L); }
};
}  // namespace

TEST_F(GraphBase, TickOperationsFollowTheGridStyle) {
  TickGraph g;
  g.SetPpi(96);
  g.Layout().Fonts.DynGraph = false;
  g.resize(300, 200);
  g.RebuildBuffer();
  const TGraphAreasRec a = g.Areas();
  TAxisRangeRec rec;
  g.GetXRangeRec(rec);
  rec.Range = TRange{0.0, 100.0};
  g.AddXTick(rec, 100, true, 0, 50.0);
  g.AddXTick(rec, 120, false, 2, 55.0);
  ASSERT_EQ(g.lines.size(), 2u);
  EXPECT_EQ(g.lines[0], (TGridTickLine{0, {100, a.Plot.Bottom}, {100, a.Plot.Top}, 50.0, false}));
  EXPECT_TRUE(g.lines[1].TicksOnly);  // the finest level only ticks
  ASSERT_EQ(g.labels.size(), 1u);
  EXPECT_EQ(g.labels[0].Text, "50");  // trailing blank trimmed
  EXPECT_EQ(g.labels[0].At, (TPoint{100, a.Labels.Bottom}));
  EXPECT_EQ(g.labels[0].Anchor, 0);

  // y ticks: labels right aligned left of the plot, two thirds of a number height up.
  rec.AxisIndex = ai_Left;
  g.AddYTick(rec, 80, true, 0, 20.0);
  EXPECT_EQ(g.labels[1].At, (TPoint{a.Labels.Left, 80 - 7}));
  EXPECT_EQ(g.labels[1].Anchor, 2);
  // An inside grid style has no number labels on y and only ticks with style 3.
  g.Layout().General.GridStyle[gk_Cartesian] = 3;
  g.AddYTick(rec, 90, true, 0, 30.0);
  EXPECT_EQ(g.labels.size(), 2u);
  EXPECT_TRUE(g.lines.back().TicksOnly);
  // A hidden level adds no line but keeps its label.
  g.Layout().General.GridLines[0].PaintType = 2;
  g.Layout().General.XLegendsCentered = true;
  const size_t n = g.lines.size();
  g.AddXTick(rec, 140, true, 0, 70.0);
  EXPECT_EQ(g.lines.size(), n);
  EXPECT_EQ(g.labels.back().Anchor, 6);
}

TEST_F(GraphBase, RepaintCopiesTheBitmapAndDrawsTheFocusOverlay) {
  auto g = makeGraph(200, 150);
  g->RebuildBuffer();
  const int32_t rebuilds = g->RebuildCount();
  RecordingCanvas canvas;
  g->PaintAll(canvas, false, false);
  ASSERT_FALSE(canvas.Calls().empty());
  EXPECT_EQ(canvas.Calls()[0].Op, TCanvasOp::Draw);
  EXPECT_TRUE(canvas.CallsOf(TCanvasOp::FocusRect).empty());
  QFocusEvent in(QEvent::FocusIn);
  QCoreApplication::sendEvent(g.get(), &in);
  canvas.ClearCalls();
  g->PaintAll(canvas, false, false);
  const auto focus = canvas.CallsOf(TCanvasOp::FocusRect);
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].Rect, (TRect{1, 1, 199, 149}));  // the outer rectangle shrunk by one
  EXPECT_EQ(g->RebuildCount(), rebuilds);             // painting never renders
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(g.get(), &out);
  EXPECT_FALSE(g->IsFocusedGraph());
}

TEST_F(GraphBase, EventsFireOnlyWhenAssigned) {
  auto g = makeGraph();
  g->DoRangeChanged(1);  // nothing assigned: nothing happens
  g->DoScalingToSiblings(TScalingToSiblingsRec{});
  std::string caption = "stale";
  g->GetGraphCaption(caption);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(g->GetHostEditor(), nullptr);
  EXPECT_FALSE(g->HasCaptionEvents() || g->HasHostWindow() || g->HasRangeToSiblings());

  std::vector<int32_t> codes;
  g->OnRangeChanged = [&](TQGraph_Base* s, int32_t c) {
    EXPECT_EQ(s, g.get());
    codes.push_back(c);
  };
  g->OnRangeToSiblings = [&](TQGraph_Base*, int32_t c) { codes.push_back(100 + c); };
  g->DoRangeChanged(7);
  g->DoRangeToSiblings(3);
  EXPECT_EQ(codes, (std::vector<int32_t>{7, 103}));
  EXPECT_TRUE(g->HasRangeToSiblings());

  g->OnGetCaption = [](TQGraph_Base*, std::string& t) { t = "Tweeter"; };
  EXPECT_FALSE(g->HasCaptionEvents());  // both caption events are needed
  EXPECT_FALSE(g->IsCaptionShown());
  g->SetShowCaption(true);
  EXPECT_TRUE(g->IsCaptionShown());
  g->OnSetCaption = [](TQGraph_Base*, const std::string&) {};
  EXPECT_TRUE(g->HasCaptionEvents());

  QObject host;
  g->OnGetBalloonHost = [&](TQGraph_Base*, QObject*& h) { h = &host; };
  EXPECT_EQ(g->GetBalloonHost(), &host);
  EXPECT_TRUE(g->HasHostWindow());
  EXPECT_FALSE(g->CanImportContour());  // only a contour graph imports from its balloon host
  g->SetGraphKind(gk_Contour);
  EXPECT_TRUE(g->CanImportContour());
  EXPECT_FALSE(g->HasContourHost());
}

TEST_F(GraphBase, SettingsBlockCarriesInfoAxisAndStyle) {
  auto a = makeGraph();
  a->Info = "settings";
  a->axis().scale = st_LogPos;
  a->Layout().General.GridStyle[gk_Cartesian] = 2;
  const uint64_t stampA = a->Stamp;
  TQStreamer s = TQStreamer::CreateInMemory();
  a->SaveSettingsToStream(s);
  s.Rewind();
  auto b = makeGraph();
  b->SetGraphKind(gk_Polar);
  const uint64_t stampB = b->Stamp;
  b->LoadSettingsFromStream(s);
  EXPECT_EQ(b->Info, "settings");
  EXPECT_EQ(b->GetXScaleType(), st_LogPos);
  EXPECT_EQ(b->Layout().General.GridStyle[gk_Cartesian], 2);
  EXPECT_EQ(b->GetGraphKind(), gk_Polar);  // no stamp and no kind in the settings
  EXPECT_EQ(b->Stamp, stampB);
  EXPECT_NE(stampA, stampB);
}

TEST_F(GraphBase, DynamicFontsFollowTheFittedGraph) {
  // A wide, low control with a fixed aspect: the fitted graph is narrower than
  // the control, and the fonts end up computed for it.
  auto g = makeGraph(1200, 160);
  g->Layout().Fonts.DynGraph = true;
  g->Layout().General.Sizing = 1;
  g->Layout().General.AspectRatio = 0.5;
  g->CalcPlotRect();
  const TRect o = g->Areas().Outer;
  EXPECT_LT(o.Right - o.Left, 1200);
  const int32_t inForce = g->GetFontSize(0);
  auto probe = makeGraph();
  probe->Layout().Fonts.DynGraph = true;
  EXPECT_EQ(inForce, probe->CalcFonts(TGraphSize{o.Right - o.Left + 1, o.Bottom - o.Top + 1}));
  EXPECT_LT(inForce, 8);
}
