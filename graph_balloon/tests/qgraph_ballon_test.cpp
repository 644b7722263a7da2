// The balloon graph control: a new graph, the value axis and its undo history,
// the undo message, data from a balloon list, rotation by mouse, the stored
// block and the mesh export. Runs without OpenGL (the offscreen platform).
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/stream/streamer.h"
#include "graph/axes/record_streams.h"
#include "graph/base/graph_messages.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/qgraph_ballon.h"
#include "platform/qt/tests/qt_test_app.h"

namespace kelo {
namespace {

// Each test starts from a new graph of 400 by 400 pixels that no earlier test has touched. The
// graph sits behind a pointer because it is a QWidget, which may be built only once the
// application object exists; a plain member would be constructed before SetUp runs.
class BallonGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    // The application from TestApp has to come first, as Qt aborts when a widget is created
    // without one.
    Graph = std::make_unique<TQGraph_Ballon>();
    Graph->resize(400, 400);
  }
  std::unique_ptr<TQGraph_Ballon> Graph;
};

TEST_F(BallonGraphTest, ANewGraphShowsTheIcosahedronWithZeros) {
  EXPECT_EQ(Graph->GetGraphKind(), gk_Balloon);
  EXPECT_FALSE(Graph->IsModified());
  EXPECT_EQ(Graph->Data().GetPointCount(), 12);
  EXPECT_EQ(Graph->Data().GetTriangleCount(), 20);
  EXPECT_EQ(Graph->GLWindow().Contours.Triangles.size(), 20u);
  EXPECT_EQ(Graph->GetViewFlags(), bvf_Contour);
  // The icosahedron's zeros are real values, not gaps: after the rebuild below, each contour point
  // must still count as valid.
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(Graph->Data().GetDisplayValue(bt_Real, i).Re, 0.0);
  EXPECT_TRUE(Graph->HasData());
  EXPECT_FALSE(Graph->HasLegendListbox(false));
  Graph->RebuildBuffer();
  for (const TBallonContourPoint& p : Graph->GLWindow().Contours.Points) EXPECT_TRUE(p.Valid);
}

TEST_F(BallonGraphTest, ScaleTypesOfTheValueAxis) {
  // ArSinh is not one of the three scale types this axis takes, so the setter stores 0, which is
  // Linear, instead of refusing the call.
  Graph->SetScaleType(st_ArSinh);
  EXPECT_EQ(Graph->GetScaleType(), st_Linear);
  Graph->SetScaleType(st_LinearBinary);
  EXPECT_EQ(Graph->GetScaleType(), st_LinearBinary);
  EXPECT_TRUE(Graph->IsModified());
  // Each display type keeps its own.
  Graph->SetDisplayType(bt_LeveldB);
  // This change belongs to the dB level alone. Going back to bt_Real must bring up Linear binary
  // again, and returning here must find Linear zero.
  Graph->SetScaleType(st_LinearZero);
  Graph->SetDisplayType(bt_Real);
  EXPECT_EQ(Graph->GetScaleType(), st_LinearBinary);
  Graph->SetDisplayType(bt_LeveldB);
  EXPECT_EQ(Graph->GetScaleType(), st_LinearZero);
}

TEST_F(BallonGraphTest, ElevenChangesAndTenUndos) {
  // Each change pushes the range it replaces, so after the call with 110 the ten history places
  // hold 0..10 up to 0..100, with 0..100 the newest.
  for (int i = 1; i <= 11; ++i) Graph->SetValueRange(TRange{0.0, 10.0 * i});
  EXPECT_EQ(Graph->GetReadout(), (TRange{0, 110}));
  Graph->SetValueRange(TRange{5, 5});  // not valid: ignored, nothing pushed
  EXPECT_EQ(Graph->GetReadout(), (TRange{0, 110}));
  // The ten undos walk back through the ten earlier ranges.
  for (int k = 1; k <= 10; ++k) {
    Graph->UndoValueRange();
    // With k = 1 this expects 0..100, with k = 10 it expects 0..10, the oldest range kept.
    EXPECT_EQ(Graph->GetReadout(), (TRange{0, 10.0 * (11 - k)})) << k;
  }
  // The history turned round: the next undo starts over at the newest one.
  Graph->UndoValueRange();
  EXPECT_EQ(Graph->GetReadout(), (TRange{0, 100}));
}

TEST_F(BallonGraphTest, UndoMessageWithoutSiblings) {
  Graph->SetValueRange(TRange{0, 10});
  Graph->SetValueRange(TRange{0, 20});
  std::vector<int32_t> changed, siblings;
  // The callbacks are installed after both range changes, so the lists record only what the
  // messages cause. They refer to local vectors while the graph lives on in the fixture, so no
  // range may change once the body has ended.
  Graph->OnRangeChanged = [&](TQGraph_Base*, int32_t Code) { changed.push_back(Code); };
  Graph->OnRangeToSiblings = [&](TQGraph_Base*, int32_t Code) { siblings.push_back(Code); };
  // The last argument is lParam: 1 undoes the range on this graph only, 0 also tells the siblings.
  // sendEvent delivers before it returns, so Result and the new range can be read straight away.
  TGraphMessageEvent undo(wm_GraphAxisReset, ai_Value, 1);
  QCoreApplication::sendEvent(Graph.get(), &undo);
  EXPECT_EQ(undo.Result, 1);
  EXPECT_EQ(Graph->GetReadout(), (TRange{0, 10}));
  EXPECT_EQ(changed, (std::vector<int32_t>{7}));
  EXPECT_TRUE(siblings.empty());
  TGraphMessageEvent withSiblings(wm_GraphAxisReset, ai_Value, 0);
  QCoreApplication::sendEvent(Graph.get(), &withSiblings);
  EXPECT_EQ(siblings, (std::vector<int32_t>{7}));
}

TEST_F(BallonGraphTest, DataFromABalloonList) {
  TCurveDataListBallon list;
  MakeTestBalloonList(bmt_IcosahedronCentres, list, 1);
  ASSERT_TRUE(Graph->SetData(list));
  // The 12 corners and 20 faces of the icosahedron add up to 32.
  EXPECT_EQ(Graph->Data().GetPointCount(), 32);
  Graph->UpdateValues(list, true, 5000.0);
  // The type is chosen before Refresh because every display type has its own range, and the
  // automatic range goes to the current one.
  Graph->SetDisplayType(bt_LeveldB);
  Graph->Refresh(rf_BallonRebuildMesh | 16);
  const TRange r = Graph->GetReadout();
  EXPECT_LT(r.Min, r.Max);
  TRange data;
  ASSERT_TRUE(Graph->Data().GetDisplayRange(bt_LeveldB, data));
  // The automatic range may reach beyond the data but must not cut any of it off.
  EXPECT_LE(r.Min, data.Min);
  EXPECT_GE(r.Max, data.Max);
  EXPECT_GT(Graph->Levels().Count, 1);
  EXPECT_EQ(Graph->GLWindow().Contours.Triangles.size(), static_cast<size_t>(Graph->Data().GetTriangleCount()));
  std::string title, value;
  Graph->GetAbscissaReadout(title, value);
  EXPECT_EQ(title, "Parameter");
  EXPECT_NE(value.find("5"), std::string::npos);
  // Pictures without OpenGL: everything but the scene.
  QImage picture;
  Graph->PaintToBitmap32(picture, 0, 0);
  EXPECT_FALSE(picture.isNull());
}

// The value legend and the abscissa read-out share the line above the plot:
// in a narrow graph they are cut to their own parts of it, never overlaid.
TEST_F(BallonGraphTest, ValueLegendAndReadoutShareTheirLine) {
  TCurveDataListBallon list;
  MakeTestBalloonList(bmt_IcosahedronCentres, list, 1);
  ASSERT_TRUE(Graph->SetData(list));
  Graph->UpdateValues(list, true, 5000.0);
  Graph->SetDisplayType(bt_LeveldB);
  for (const int width : {160, 260, 400, 900}) {
    Graph->resize(width, 400);
    // Legends are laid out for the current width, so each resize needs a Refresh before their
    // records are looked up again.
    Graph->Refresh(rf_BallonRebuildMesh | 16);
    const TGraphLegendDrawRec *legend = nullptr, *readout = nullptr;
    for (int32_t i = 0; i < Graph->AxisLegendList().Count(); ++i) {
      const TGraphLegendDrawRec& r = Graph->AxisLegendList().Items(i).Rec;
      if (r.AxisKind == alk_BallonValue) legend = &r;
      if (r.AxisKind == alk_BallonAbscissa) readout = &r;
    }
    ASSERT_TRUE(legend && readout) << width;
    // With anchor 2 the read-out's X is its right edge and the text extends to the left. At X =
    // 390 and a width of 120 it begins at 270, and the value legend has to end before that.
    ASSERT_EQ(readout->Anchor, 2);
    EXPECT_LT(legend->X + legend->Width, readout->X - readout->Width) << width;
    EXPECT_GT(readout->Width, 0) << width;
    if (width >= 400) {
      EXPECT_GE(legend->Width, 100) << width;
    }
  }
}

TEST_F(BallonGraphTest, DraggingInThePlotTurnsTheBalloon) {
  // The plot rectangle is valid only after a layout, so the buffer is rebuilt before the mouse
  // points are derived from it.
  Graph->RebuildBuffer();
  const TRect p = Graph->Areas().Plot;
  const TGLMatrix before = Graph->ArcBall().GetMatrix();
  const TPoint centre{(p.Left + p.Right) / 2, (p.Top + p.Bottom) / 2};
  EXPECT_FALSE(Graph->BeginKindDrag(TPoint{p.Right + 5, centre.Y}, false));  // outside the plot
  ASSERT_TRUE(Graph->BeginKindDrag(centre, false));
  Graph->KindDragMove(centre, TPoint{centre.X + 40, centre.Y + 10}, false);
  Graph->EndKindDrag(TPoint{centre.X + 40, centre.Y + 10});
  EXPECT_NE(Graph->ArcBall().GetMatrix(), before);
  // The rotation is saved with the graph, so turning the balloon counts as a change to it.
  EXPECT_TRUE(Graph->IsModified());
}

TEST_F(BallonGraphTest, StoredBlockRoundTrip) {
  TCurveDataListBallon list;
  MakeTestBalloonList(bmt_IcosahedronCentres, list, 1);
  Graph->SetData(list);
  Graph->UpdateValues(list, true, 2000.0);
  // Order matters here: scale type and range are kept per display type, and a range is accepted
  // only if it is valid for the scale type.
  Graph->SetDisplayType(bt_LeveldB);
  Graph->SetScaleType(st_LinearZero);
  Graph->SetValueRange(TRange{-30, 0});
  Graph->SetShiftRange(ai_Value, true);
  Graph->SetViewFlags(bvf_Mesh | bvf_Points);
  Graph->ReservedValue = 2.5;
  Graph->SetUserBlob("host", 3)[1] = 7;
  Graph->RebuildBuffer();
  const TRect p = Graph->Areas().Plot;
  Graph->BeginKindDrag(TPoint{p.Left + 20, p.Top + 20}, false);
  Graph->KindDragMove(TPoint{}, TPoint{p.Left + 90, p.Top + 60}, false);
  Graph->EndKindDrag(TPoint{});
  TQStreamer s = TQStreamer::CreateInMemory();
  Graph->SaveToStream(s);
  // Writing leaves the position at the end of the block; loading has to start at its beginning.
  s.Rewind();

  TQGraph_Ballon back;
  back.LoadFromStream(s, true);
  EXPECT_EQ(back.GetDisplayType(), bt_LeveldB);
  EXPECT_EQ(back.GetScaleType(), st_LinearZero);
  EXPECT_EQ(back.GetReadout(), (TRange{-30, 0}));
  EXPECT_TRUE(back.GetShiftRange(ai_Value));
  EXPECT_EQ(back.GetViewFlags(), bvf_Mesh | bvf_Points);
  EXPECT_EQ(back.ReservedValue, 2.5);
  EXPECT_EQ(back.UserBlob().Name, "host");
  ASSERT_EQ(back.UserBlob().Size, 3);
  EXPECT_EQ(back.UserBlob().Data[1], 7);
  EXPECT_EQ(back.ArcBall().GetMatrix(), Graph->ArcBall().GetMatrix());
  EXPECT_EQ(back.Data().GetPointCount(), Graph->Data().GetPointCount());
  EXPECT_EQ(back.Data().Stamp, Graph->Data().Stamp);
  // Loaded points find their curves again only through this call. Attaching the same list must
  // lead to the very curves the source graph uses.
  back.AttachList(list);
  EXPECT_EQ(back.Data().Points[0]->Curves, Graph->Data().Points[0]->Curves);
}

TEST_F(BallonGraphTest, PictureCopyShowsTheSourcesValuesWithoutItsList) {
  // The list is on the heap so that it can be destroyed while the copy is still in use.
  auto list = std::make_unique<TCurveDataListBallon>();
  MakeTestBalloonList(bmt_IcosahedronCentres, *list, 1);
  Graph->SetData(*list);
  Graph->UpdateValues(*list, true, 2000.0);
  Graph->SetDisplayType(bt_LeveldB);
  Graph->ShowLevelLegend = true;
  Graph->Refresh(rf_BallonRebuildMesh | 16);
  TQGraph_Ballon copy;
  copy.resize(300, 300);
  copy.AssignPictureCopy(*Graph);
  list.reset();  // the copy must not need the source's curves
  EXPECT_TRUE(copy.ShowLevelLegend);
  EXPECT_EQ(copy.GetDisplayType(), bt_LeveldB);
  ASSERT_EQ(copy.Data().GetPointCount(), Graph->Data().GetPointCount());
  for (int32_t i = 0; i < copy.Data().GetPointCount(); ++i) {
    // The comparison is exact because the values travel in the stored block and are not computed
    // again.
    EXPECT_EQ(copy.Data().Points[i]->Value.Re, Graph->Data().Points[i]->Value.Re);
    EXPECT_EQ(copy.Data().Points[i]->Value.Im, Graph->Data().Points[i]->Value.Im);
  }
  // No Refresh is called on the copy, so AssignPictureCopy itself must have built the contours,
  // range and levels.
  EXPECT_EQ(copy.GLWindow().Contours.Triangles.size(), static_cast<size_t>(copy.Data().GetTriangleCount()));
  EXPECT_EQ(copy.GetReadout(), Graph->GetReadout());
  EXPECT_EQ(copy.Levels().Count, Graph->Levels().Count);
}

TEST_F(BallonGraphTest, MeshExportPutsEveryCornerAtRadius30) {
  TCurveDataListBallon list;
  MakeTestBalloonList(bmt_IcosahedronCentres, list, 1);
  Graph->SetData(list);
  // The process id keeps test runs going on at the same time from writing to one file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("kelo-mesh-" + std::to_string(::getpid()) + ".txt")).string();
  ASSERT_TRUE(Graph->ExportMeshTo(file));
  std::ifstream in(file);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // Quotes are dropped and commas become spaces, so "30,0,0" in quotes reads as 30 0 0.
    std::string digits;
    for (char c : line)
      if (c != '"') digits += c == ',' ? ' ' : c;
    std::istringstream nums(digits);
    // The classic locale fixes the point as decimal sign, whatever the global locale is.
    nums.imbue(std::locale::classic());
    for (int k = 0; k < 3; ++k) {
      double x, y, z;
      // A line holds nine numbers, x, y and z for each of the three corners of one triangle.
      ASSERT_TRUE(nums >> x >> y >> z) << line;
      EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 30.0, 1e-9);
    }
  }
  // One line per triangle and nothing else: a heading or blank line would already fail the parsing
  // above.
  EXPECT_EQ(lines, Graph->Data().GetTriangleCount());
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kelo
