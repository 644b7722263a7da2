#include "transfer/graphs/import_targets.h"
#include "transfer/graphs/create_graphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <charconv>
#include <memory>
#include <string>

#include <QImage>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_server.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/graphs/tests/import_fixtures.h"
#include "transfer/core/text_file.h"

using namespace kelo;

using namespace kelo::testing;

TEST(ImportTargets, TextFileBecomesCurvesGraph) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import("Data_Format=LeveldB_Phase\nData_Domain=Frequency\nGraph_BodeType=LeveldB\n" + ResponseText(200, 0.0));
  ASSERT_EQ(im.sets.size(), 1u);
  Windows w;
  CreateGraphsFromDataSets(im.Refs(), w.Func());
  ASSERT_EQ(w.graphs.size(), 1u);
  TQGraph_Curves& g = *w.Curves(0);
  ASSERT_EQ(CurveCount(g), im.sets[0]->NumberOfCurves());
  TCurveDataGraph* c = g.GetCurvesZL().First();
  EXPECT_EQ(c->Count, im.sets[0]->PointCount);
  EXPECT_EQ(c->Count, 200);
  EXPECT_EQ(c->Status, cst_Imported);
  EXPECT_NEAR(c->XRange.Min, 10.0, 1e-3);
  EXPECT_NEAR(c->XRange.Max, 20000.0, 0.1);
  // The graph takes the derived settings: log frequency axis, a value axis around the data.
  const TWekCtrlImport& s = *im.sets[0]->Settings;
  EXPECT_EQ(g.GetXScaleType(), s.Graph.Axes[0].Type);
  EXPECT_EQ(g.GetXScaleType(), st_LogPos);
  EXPECT_TRUE(c->Values.IsComplex);
  EXPECT_EQ(g.ValueAxis(0).GetBodeType(), s.Graph.BodeType);
  EXPECT_EQ(s.Graph.BodeType, bt_LeveldB);
  const TRange z = g.GetZLRange();
  // The file's levels are dB SPL (63.2 .. 80 dB): the curve carries the sound-pressure kind and
  // the axis spans the response at those levels with a small margin.
  EXPECT_EQ(c->Scaling.LevelType, dbl_SoundPressure);
  EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
  EXPECT_GE(z.Max, 80.0);
  EXPECT_LT(z.Max, 86.0);
  EXPECT_LE(z.Min, 63.2);
  EXPECT_GT(z.Min, 55.0);
  const QImage img = g.grab().toImage();
  EXPECT_FALSE(img.isNull());
  if (const char* out = std::getenv("KELO_IMPORT_PNG")) img.save(out);
}

TEST(ImportTargets, NewGraphStartsAnotherWindow) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import(ResponseText(50, 0.0) + "\n\n" + ResponseText(50, 3.0));
  if (im.sets.size() < 2) GTEST_SKIP() << "one block";
  Windows w;
  CreateGraphsFromDataSets(im.Refs(), w.Func());
  EXPECT_EQ(w.graphs.size(), 1u);
  im.sets[1]->Settings->Graph.NewGraph = true;
  Windows w2;
  CreateGraphsFromDataSets(im.Refs(), w2.Func());
  EXPECT_EQ(w2.graphs.size(), 2u);
}

TEST(ImportTargets, RevertAndGoneGraph) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import(ResponseText(40, 0.0));
  TQGraph_Curves g;
  g.NewCurveZL(3, false, "kept", false);
  TWekGraph t(false, true, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(im.sets[0].get(), 1);
  t.Fill();
  t.Finish();
  t.Refresh();
  EXPECT_EQ(g.GetCurvesZL().GetCount(), 1);
  EXPECT_EQ(g.GetCurvesZR().GetCount(), im.sets[0]->NumberOfCurves());
  t.Revert(true);
  EXPECT_EQ(g.GetCurvesZR().GetCount(), 0);
  EXPECT_EQ(g.GetCurvesZL().GetCount(), 1);
  t.Release();
  // A target whose graph is gone does nothing.
  TWekGraph lost(true, true, 0);
  lost.AddDataSet(im.sets[0].get());
  lost.Fill();
  lost.Finish();
  EXPECT_TRUE(lost.AddedCurves.empty());
}

TEST(ImportTargets, PolarSwitchesAboveFullTurn) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  for (double span : {360.0, 361.0}) {
    std::string t;
    for (int i = 0; i <= 36; ++i) t += Num(span * i / 36.0) + " " + Num(1.0 + i) + "\n";
    Imported im = Import(t);
    TQGraph_Curves g;
    g.SetGraphKind(gk_Polar);
    TWekGraph target(true, true, static_cast<int64_t>(g.Stamp));
    target.AddDataSet(im.sets[0].get());
    target.Fill();
    target.Finish();
    EXPECT_EQ(g.GetGraphKind(), span > 360.0 ? gk_Cartesian : gk_Polar) << span;
  }
}

TEST(ImportTargets, ArrangeSidesPutsAcousticLevelsLeftAndFirst) {
  kelo::testing::TestApp();
  Imported a = Import(ResponseText(20, 0.0)), b = Import(ResponseText(20, 0.0)), c = Import(ResponseText(20, 0.0));
  a.sets[0]->Settings->Data.DataKind.DBLevelType = dbl_Impedance20;
  b.sets[0]->Settings->Data.DataKind.DBLevelType = dbl_SoundPressure;
  c.sets[0]->Settings->Data.DataKind.DBLevelType = dbl_SoundPressure;
  TWekGraph t(true, true, 0);
  t.AddDataSet(a.sets[0].get(), 0);
  t.AddDataSet(b.sets[0].get(), 1);
  t.AddDataSet(c.sets[0].get(), 1);
  t.ArrangeSides();
  EXPECT_EQ(t.DataSets, (std::vector<TWekDataSetBase*>{b.sets[0].get(), c.sets[0].get(), a.sets[0].get()}));
  EXPECT_EQ(b.sets[0]->Side, 0);
  EXPECT_EQ(c.sets[0]->Side, 0);
  EXPECT_EQ(a.sets[0]->Side, 1);
  // Settings are kept for a graph that already holds data: nothing moves.
  TWekGraph kept(false, true, 0);
  kept.AddDataSet(b.sets[0].get(), 1);
  kept.AddDataSet(a.sets[0].get(), 0);
  kept.ArrangeSides();
  EXPECT_EQ(b.sets[0]->Side, 1);
  EXPECT_EQ(a.sets[0]->Side, 0);
}
