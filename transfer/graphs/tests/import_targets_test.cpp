#include "transfer/graphs/import_targets.h"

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
#include "transfer/core/text_file.h"

using namespace kelo;

namespace {

// A loudspeaker-like response, 10 Hz .. 20 kHz, as "f dB phase" lines.
// Numbers with a decimal point whatever the test process' locale is.
std::string Num(double V) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, 8);
  return std::string(buf, r.ptr);
}

std::string ResponseText(int32_t Points, double Offset) {
  std::string t;
  for (int32_t i = 0; i < Points; ++i) {
    const double f = 10.0 * std::pow(2000.0, i / double(Points - 1));
    const double db = 80.0 + Offset - 12.0 * std::log10(1.0 + std::pow(50.0 / f, 4.0)) / 2.0;
    t += Num(f) + " " + Num(db) + " " + Num(-90.0 * std::atan(f / 2000.0)) + "\n";
  }
  return t;
}

struct Imported {
  std::unique_ptr<TWekTextFile> file;
  std::vector<std::unique_ptr<TWekDataSetText>> sets;
  std::vector<TWekDataSetBase*> Refs() const {
    std::vector<TWekDataSetBase*> r;
    for (auto& s : sets) r.push_back(s.get());
    return r;
  }
};

Imported Import(const std::string& Text) {
  Imported im;
  im.file = std::make_unique<TWekTextFile>(nullptr, false);
  im.file->LoadFromText(Text);
  im.sets = ReadTextDataSets(*im.file);
  return im;
}

// The main window's part: new windows are graphs owned by the test.
struct Windows {
  std::vector<std::unique_ptr<TQGraph_Curves>> graphs;
  std::vector<int32_t> kinds;
  TCreateGraphFunc Func() {
    return [this](int32_t Kind, const std::string&) {
      kinds.push_back(Kind);
      graphs.push_back(std::make_unique<TQGraph_Curves>());
      graphs.back()->resize(640, 420);
      graphs.back()->SetGraphKind(Kind);
      return static_cast<int64_t>(graphs.back()->Stamp);
    };
  }
};

int32_t CurveCount(TQGraph_Curves& G) { return G.GetCurvesZL().GetCount() + G.GetCurvesZR().GetCount(); }

}  // namespace

TEST(ImportTargets, TextFileBecomesCurvesGraph) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import("Data_Format=LeveldB_Phase\nData_Domain=Frequency\nGraph_BodeType=LeveldB\n" + ResponseText(200, 0.0));
  ASSERT_EQ(im.sets.size(), 1u);
  Windows w;
  CreateGraphsFromDataSets(im.Refs(), w.Func());
  ASSERT_EQ(w.graphs.size(), 1u);
  TQGraph_Curves& g = *w.graphs[0];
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
  EXPECT_EQ(t.Sides, (std::vector<int32_t>{0, 0, 1}));
  // Settings are kept for a graph that already holds data: nothing moves.
  TWekGraph kept(false, true, 0);
  kept.AddDataSet(b.sets[0].get(), 1);
  kept.AddDataSet(a.sets[0].get(), 0);
  kept.ArrangeSides();
  EXPECT_EQ(kept.Sides, (std::vector<int32_t>{1, 0}));
}
