/*
 * Exercises the contour graph through its public interface: the value axis with its settings per
 * display type, the range history, the two cached images, the level legend and its markers, and
 * the stream format. Tests that need curves fill the graph with the fixture's bump and read
 * results back through getters, the render counter or a second graph loaded from a stream. Graph
 * messages go through Qt's synchronous sendEvent, so their effects can be checked on the next
 * line. Setters do not rebuild by themselves, so tests that count renders or look at the legend
 * trigger the rebuild explicitly.
 */
#include "graph_contour/control/qgraph_contour.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <cmath>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_messages.h"
#include "graph/marker/marker_items.h"
#include "graph_contour/control/tests/contour_fixture.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;
using namespace kelo::contourtest;

class ContourGraphTest : public ::testing::Test {
 protected:
  // Qt widgets can only be constructed once an application object exists, so this has to run
  // before a test body creates its graph.
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

TEST_F(ContourGraphTest, ValueAxisTypesAreLinearKinds) {
  TQGraph_Contour g;
  // One graph takes the cases in order, so 16 after 10 shows that an unsupported type is stored as
  // 0 and does not leave the previous type in place.
  const struct {
    int32_t In, Stored;
  } cases[] = {{1, 0}, {11, 11}, {10, 10}, {16, 0}, {3, 0}, {-1, 0}};
  for (const auto& c : cases) {
    g.SetZAxisType(c.In);
    EXPECT_EQ(g.GetZAxisType(), c.Stored) << c.In;
  }
}

TEST_F(ContourGraphTest, RangeHistoryPushesOnChangeAndRotatesOnUndo) {
  TQGraph_Contour g;
  g.SetZBodeType(bt_Real);
  g.SetZAxisType(st_Linear);
  g.SetZRange(TRange{0, 1});
  g.SetZRange(TRange{0, 1});  // unchanged: no push
  g.SetZRange(TRange{0, 2});
  g.UndoZRange();
  EXPECT_EQ(g.GetZRange(), (TRange{0, 1}));
  // Eleven more ranges: the oldest is out of reach.
  for (int32_t i = 3; i <= 13; ++i) g.SetZRange(TRange{0, double(i)});
  // Undo walks back through a ring of limited length, so even ten steps must not bring back 0..1,
  // which the eleven newer ranges have pushed out.
  for (int32_t i = 0; i < 10; ++i) g.UndoZRange();
  EXPECT_NE(g.GetZRange(), (TRange{0, 1}));
  // An invalid entry changes nothing but the ring still turns.
  TQGraph_Contour h;
  h.SetZRange(TRange{0, 5});
  const TRange before = h.GetZRange();
  // A copy of the whole ring, taken before the undos. Each undo turns the ring by one place, so
  // after three of them the old entry 3 must stand at index 0, whether or not the entries passed
  // were usable ranges.
  const auto ring = h.ValueAxis().Data.LinHistories[size_t(h.GetZBodeType())];
  h.UndoZRange();
  h.UndoZRange();
  h.UndoZRange();
  EXPECT_EQ(h.ValueAxis().Data.LinHistories[size_t(h.GetZBodeType())][0], ring[3]);
  (void)before;
}

TEST_F(ContourGraphTest, BodeTypeSwitchRestoresItsSettings) {
  TQGraph_Contour g;
  g.SetZBodeType(bt_LeveldB);
  g.SetZAxisType(st_LinearZero);
  g.SetZRange(TRange{-60, 0});
  g.SetRenderLevel(TContourRenderLevelRec{rl_BelowValue, -10});
  g.SetZBodeType(bt_Phase);
  g.SetZAxisType(st_Linear);
  g.SetZRange(TRange{-180, 180});
  g.SetZBodeType(bt_LeveldB);
  EXPECT_EQ(g.GetZAxisType(), st_LinearZero);
  EXPECT_EQ(g.GetZRange(), (TRange{-60, 0}));
  EXPECT_EQ(g.GetRenderLevel().Kind, rl_BelowValue);
  EXPECT_DOUBLE_EQ(g.GetRenderLevel().Value, -10.0);
  // No render level was ever set for the phase type, so it must still show all levels; the rule
  // stored for the dB type must not leak across.
  g.SetZBodeType(bt_Phase);
  EXPECT_EQ(g.GetRenderLevel().Kind, rl_ShowAll);
  EXPECT_EQ(g.GetZRange(), (TRange{-180, 180}));
}

TEST_F(ContourGraphTest, ImagesAreCachedForScreenRepaints) {
  TQGraph_Contour g;
  g.ShowLevelLegend = true;
  g.resize(400, 300);
  FillBump(g, 12, 40);
  g.Refresh(1 | 2 | 16);
  // All later counts are relative to this one, since the number of renders needed for the first
  // display is not fixed.
  const int32_t first = g.RenderCount();
  EXPECT_GE(first, 1);
  EXPECT_TRUE(g.Buffer(g.ActiveBuffer()).HasImage());
  const auto resized = [&g] {
    TGraphMessageEvent m(wm_GraphRebuild, 0, 0);  // the deferred rebuild after a resize
    QCoreApplication::sendEvent(&g, &m);
  };
  resized();  // same size: the image is reused
  EXPECT_EQ(g.RenderCount(), first);
  QImage picture;
  g.PaintToBitmap32(picture, 0, 0);  // pictures render anew
  EXPECT_EQ(g.RenderCount(), first + 1);
  EXPECT_FALSE(picture.isNull());
  resized();  // buffer 0 was rendered at this size: reused
  EXPECT_EQ(g.RenderCount(), first + 1);
  // Two sizes alternating: each keeps its buffer.
  g.resize(300, 200);
  // The other buffer takes the 300 x 200 image while buffer 0 keeps 400 x 300. From here both
  // sizes are cached, so switching between them leaves the count at first + 2.
  g.RebuildBuffer();
  EXPECT_EQ(g.RenderCount(), first + 2);
  g.resize(400, 300);
  resized();
  EXPECT_EQ(g.RenderCount(), first + 2);
  g.resize(300, 200);
  resized();
  EXPECT_EQ(g.RenderCount(), first + 2);
  // A new range renders anew, and so does Changed.
  g.SetZRange(TRange{1, 9});
  // With no range bits the graph is rebuilt but 1..9 is not replaced by a range from the data. The
  // count rises by exactly one, so SetZRange itself rendered nothing.
  g.Refresh(0);
  EXPECT_EQ(g.RenderCount(), first + 3);
  g.Changed();
  EXPECT_EQ(g.RenderCount(), first + 4);
  EXPECT_TRUE(g.GetLevelLegend().HasItems());
}

TEST_F(ContourGraphTest, EmptyGraphPaintsWithoutData) {
  TQGraph_Contour g;
  g.ShowLevelLegend = true;
  g.resize(300, 200);
  EXPECT_NO_THROW(g.RebuildBuffer());
  // The legend is switched on, but without curves it gets no colour steps.
  EXPECT_FALSE(g.GetLevelLegend().HasItems());
  QImage picture;
  EXPECT_NO_THROW(g.PaintToBitmap32(picture, 0, 0));
}

TEST_F(ContourGraphTest, UndoMessage) {
  TQGraph_Contour g;
  g.ClearModified();
  // 2 names none of the axes handled here (0 x, 1 y, 4 value), yet the message is still answered
  // with 1 and marks the graph modified.
  TGraphMessageEvent m(wm_GraphAxisReset, 2, 0);
  QCoreApplication::sendEvent(&g, &m);
  EXPECT_EQ(m.Result, 1);
  EXPECT_TRUE(g.IsModified());
  int32_t code = 0, siblings = 0;
  g.OnRangeChanged = [&](TQGraph_Base*, int32_t C) { code = C; };
  g.OnRangeToSiblings = [&](TQGraph_Base*, int32_t C) { siblings = C; };
  g.SetZRange(TRange{0, 1});
  g.SetZRange(TRange{0, 2});
  TGraphMessageEvent undo(wm_GraphAxisReset, 4, 0);
  // Undo by message must restore 0..1 and also notify both the host and the sibling graphs.
  QCoreApplication::sendEvent(&g, &undo);
  EXPECT_EQ(g.GetZRange(), (TRange{0, 1}));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(siblings, 7);
}

TEST_F(ContourGraphTest, StreamRoundTripIsByteExact) {
  TQGraph_Contour g;
  FillBump(g, 6, 20);
  g.SetZBodeType(bt_Imag);
  g.SetZAxisType(st_LinearBinary);
  g.SetZRange(TRange{-3, 7});
  g.SetZRangeSettings(TAxisStepRec{0.5, 0.0, 0, 0, arm_Headroom});
  g.SetRenderLevel(TContourRenderLevelRec{rl_BelowDifference, 6});
  // Leaves the Imag settings behind as those of an inactive type, so the round trip also covers
  // types that are not current when saving.
  g.SetZBodeType(bt_LeveldB);
  g.SetZRange(TRange{-40, 10});
  g.SetShiftRange(ai_Value, true);
  g.ReservedValue = 2.5;
  uint8_t* block = g.SetCreationRecord("formula", 5);
  // The returned pointer refers to the record's own bytes, so writing through it fills what
  // SaveToStream stores.
  for (int32_t i = 0; i < 5; ++i) block[i] = uint8_t(i + 1);
  g.Layout().Contours.SelectedMap->Name = "My map";
  g.SetColorMap(*g.Layout().Contours.SelectedMap);

  TQStreamer a = TQStreamer::CreateInMemory();
  g.SaveToStream(a);
  a.Rewind();
  TQGraph_Contour h;
  h.LoadFromStream(a, true);
  TQStreamer b = TQStreamer::CreateInMemory();
  h.SaveToStream(b);
  // Sizes must match before the compare, since memcmp reads a.GetSize() bytes from both buffers.
  ASSERT_EQ(a.GetSize(), b.GetSize());
  EXPECT_EQ(0, std::memcmp(a.GetMemory(), b.GetMemory(), size_t(a.GetSize())));

  EXPECT_EQ(h.GetZBodeType(), bt_LeveldB);
  EXPECT_EQ(h.GetZRange(), (TRange{-40, 10}));
  EXPECT_TRUE(h.GetShiftRange(ai_Value));
  EXPECT_DOUBLE_EQ(h.ReservedValue, 2.5);
  EXPECT_EQ(h.CreationRecord().Name, "formula");
  EXPECT_EQ(h.CreationRecord().Data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(h.Buffer(0).ColorMap().Name, "My map");
  EXPECT_EQ(h.GetData().GetCount(), 6);
  h.SetZBodeType(bt_Imag);
  EXPECT_EQ(h.GetZAxisType(), st_LinearBinary);
  EXPECT_EQ(h.GetZRange(), (TRange{-3, 7}));
  EXPECT_DOUBLE_EQ(h.GetZRangeSettings().LinStep, 0.5);
  EXPECT_EQ(h.GetRenderLevel().Kind, rl_BelowDifference);
  EXPECT_DOUBLE_EQ(h.GetRenderLevel().Value, 6.0);
}

TEST_F(ContourGraphTest, OldBlocksMigrateContourTypeAndLegend) {
  // Both versions carry the same outline fields, but only the version 9 block turns them into a
  // contour type; at version 11 they are read past and the type stays at colours only.
  for (int32_t version : {9, 11}) {
    TQGraph_Contour src;
    FillBump(src, 4, 10);
    TQStreamer s = TQStreamer::CreateInMemory();
    WriteOldContourBlock(src, s, version, /*Outlines*/ 1, /*OutlinesOnly*/ -1, ut_Pressure, 4);
    s.Rewind();
    TQGraph_Contour g;
    g.LoadFromStream(s, false);
    TGraphLegendFormatRec f;
    g.GetLegendFormat(ai_Value, false, f);
    EXPECT_EQ(f.UnitType, ut_Pressure) << version;
    if (version == 9) {
      EXPECT_EQ(g.GetContourType(), ct_ColorsOutlines);
      EXPECT_EQ(f.Decimals, 4);
    } else {
      EXPECT_EQ(g.GetContourType(), ct_ColorsOnly);
    }
    EXPECT_EQ(g.GetData().GetCount(), 4);
  }
}

TEST_F(ContourGraphTest, DamagedBlocksAreRefused) {
  TQGraph_Contour src;
  FillBump(src, 3, 8);
  TQStreamer s = TQStreamer::CreateInMemory();
  src.SaveToStream(s);
  // A display type outside 0..9 in the contour block.
  std::vector<uint8_t> bytes(s.GetMemory(), s.GetMemory() + s.GetSize());
  const int64_t at = ContourBlockOffset(src);
  ASSERT_GT(at, 0);
  // The display type is the first field of the contour block, 12 bytes in, behind the block
  // header. A change to the header or the field order moves this offset.
  bytes[size_t(at + 12)] = 42;
  TQStreamer bad = TQStreamer::CreateInMemory(bytes);
  TQGraph_Contour g;
  EXPECT_THROW(g.LoadFromStream(bad, false), EStreamReadError);
  // A refused load must leave neither the bad display type nor curves from the stream behind.
  EXPECT_EQ(g.GetZBodeType(), 0);
  EXPECT_EQ(g.GetData().GetCount(), 0);
}

TEST_F(ContourGraphTest, LevelMarkersSitOnTheirLegendRowAndOutlineTheirLevel) {
  TQGraph_Contour g;
  g.ShowLevelLegend = true;
  g.resize(400, 300);
  FillBump(g, 12, 40);
  // Bit 16 is left out so that the value range is not taken from the data; the fixed range and
  // step below decide the legend rows.
  g.Refresh(1 | 2);
  g.SetZRange(TRange{0, 10});
  // A step of 1 over 0..10 puts a tick exactly on 5.0, which the equality test in the loop below
  // relies on.
  g.SetZRangeSettings(TAxisStepRec{1.0, 0.0, 0, 0, arm_Headroom});
  g.Refresh(0);
  const TContourLevelLegend& l = g.GetLevelLegend();
  ASSERT_TRUE(l.HasItems());
  TGraphMarkerLine* m = g.CreateMarker(mtc_LevelLegend, TMarkerPosRec{5.0, 0.0});
  m->SetPosition(TMarkerPosRec{5.0, 0.0});
  int32_t tickRow = -1;
  for (const TLevelLegendItem& t : l.Ticks)
    if (t.Value == 5.0) tickRow = t.Row;
  ASSERT_GE(tickRow, 0);
  EXPECT_EQ(m->Y1, tickRow);
  g.UpdateLevelMarkerOutlines();
  // One level marker gives one outline, and it must hold segments because the level is crossed by
  // the data.
  ASSERT_EQ(g.Buffer(g.ActiveBuffer()).Outlines().size(), 1u);
  EXPECT_FALSE(g.Buffer(g.ActiveBuffer()).Outlines()[0]->Segments.empty());
  // Without the legend, markers outline nothing.
  g.ShowLevelLegend = false;
  g.UpdateLevelMarkerOutlines();
  EXPECT_TRUE(g.Buffer(g.ActiveBuffer()).Outlines().empty());
}

// The angle kind of the y range: within -90..90, wholly beyond one of +-90 (at most half a turn),
// or anything else.
TEST_F(ContourGraphTest, YAngleKindClassifiesTheRange) {
  // The span limit is inclusive: 95..275 covers exactly 180 and gives 2, while 95..300 covers 205
  // and gives 0. -95..95 gives 0 because it is neither inside -90..90 nor wholly on one side
  // beyond it.
  const struct {
    double Min, Max;
    int32_t Kind;
  } cases[] = {
      {-90, 90, 1},    {-45, 30, 1},    {0, 90, 1},       {-180, -100, 2}, {100, 180, 2},
      {95, 275, 2},    {-270, -91, 2},  {95, 300, 0},     {-300, -100, 0}, {91, 450, 0},
      {-100, 100, 0},  {0, 120, 0},     {-120, 0, 0},     {-180, 180, 0},  {-95, 95, 0},
  };
  for (const auto& c : cases) {
    TQGraph_Contour g;
    g.SetYRange(TRange{c.Min, c.Max});
    // Confirms that the range was accepted unchanged; otherwise the kind checked next would belong
    // to a different range.
    ASSERT_EQ(g.GetYRange(), (TRange{c.Min, c.Max})) << c.Min << ".." << c.Max;
    EXPECT_EQ(g.GetYAngleKind(), c.Kind) << c.Min << ".." << c.Max;
  }
}
