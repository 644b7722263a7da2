#include "transfer/graphs/import_targets.h"
#include "transfer/graphs/create_graphs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_server.h"
#include "graph/range/axis_records.h"
#include "foundation/core/errors.h"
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

namespace {

TCurveDataGraph* AddCurve(TQGraph_Curves& G, int32_t Side, const std::string& Link, int32_t Points = 5) {
  TCurveDataGraph* c = Side == 1 ? G.NewCurveZR(Points, false, "old", false) : G.NewCurveZL(Points, false, "old", false);
  for (int32_t i = 0; i < Points; ++i) c->AddComplexPoint(TComplex{-1.0 - i, 0.0}, 50.0 + i);
  c->UpdateXRange();
  c->Status = cst_Interfaced;
  c->LinkName = Link;
  c->History = "old history";
  return c;
}

void Transfer(TWekGraphBase& T) {
  T.ArrangeSides();
  T.Fill();
  T.Finish();
  T.Refresh();
}

}  // namespace

TEST(ImportTargets, AxisRuleFollowsTheStyleSwitches) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const std::string head =
      "Graph_zAxis_Legend=Level\nGraph_zAxis_Range=0 5\nGraph_BodeType=Real\nGraph_xAxis_Type=Linear\n";
  struct Case {
    bool EnforceLegends, EnforceRanges;
    TRange StyleRange;
    std::string Legend;
    TRange Range;
  };
  const Case cases[] = {
      {false, false, {0, 0}, "Level", {0, 5}},
      {true, false, {0, 0}, "", {0, 5}},
      // the style's range wins only when enforced
      {false, false, {0.5, 3}, "Level", {0, 5}},
      {false, true, {0.5, 3}, "Level", {0.5, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.EnforceLegends) + std::to_string(c.EnforceRanges));
    Imported im = Import(head + ColumnsText(10, 1, 100.0, 10.0));
    TQGraph_Curves g;
    g.Layout().Legends.EnforceLegends = c.EnforceLegends;
    g.Layout().DefRanges.EnforceRanges = c.EnforceRanges;
    g.Layout().DefRanges.CartesianZLeft.RangeMin = c.StyleRange.Min;
    g.Layout().DefRanges.CartesianZLeft.RangeMax = c.StyleRange.Max;
    g.Layout().DefRanges.CartesianZLeft.BodeType = bt_Real;
    TWekGraph t(true, true, static_cast<int64_t>(g.Stamp));
    t.AddDataSet(&im[0]);
    Transfer(t);
    std::string legend;
    g.GetAxisLegendText(ai_Left, legend);
    EXPECT_EQ(legend == "Level", c.Legend == "Level");
    EXPECT_EQ(g.GetZLRange(), c.Range);
    // x: no range given, so the data's
    EXPECT_EQ(g.GetXScaleType(), st_Linear);
    EXPECT_NEAR(g.GetXRange().Min, 100.0, 1e-9);
    EXPECT_NEAR(g.GetXRange().Max, 190.0, 1e-9);
  }
}

// A transfer that set a graph's axes ends by resetting them (the curve lists re-apply their
// shared settings, which also renews the curves' stored stamps); a target that left the axes
// alone does not reset them.
TEST(ImportTargets, AxesSetByTheImportAreReset) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  for (bool apply : {true, false}) {
    Imported im = Import(ColumnsText(10, 2));
    TQGraph_Curves g;
    TWekGraph t(apply, apply, static_cast<int64_t>(g.Stamp));
    t.AddDataSet(&im[0]);
    t.ArrangeSides();
    t.Fill();
    ASSERT_EQ(g.GetCurvesZL().GetCount(), 2);
    for (int32_t i = 0; i < 2; ++i) g.GetCurvesZL().GetCurve(i)->StoredId = 12345;
    g.ClearModified();
    t.Finish();
    for (int32_t i = 0; i < 2; ++i) {
      const TCurveDataGraph* c = g.GetCurvesZL().GetCurve(i);
      EXPECT_EQ(c->StoredId, apply ? c->Id : 12345) << apply;
    }
    if (apply) {
      EXPECT_TRUE(g.IsModified());
    }
  }
}

TEST(ImportTargets, KeepsTheAxesOfTheSideThatHoldsData) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import("Graph_Caption=New caption\nGraph_zAxis_Range=-1 2\n" + ColumnsText(10, 1));
  TQGraph_Curves g;
  AddCurve(g, 0, "");
  g.SetZLRange(TRange{-10.0, 0.0});
  g.SetXRange(TRange{40.0, 60.0});
  TWekGraph t(false, true, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&im[0], 1);
  Transfer(t);
  EXPECT_EQ(g.GetZLRange(), (TRange{-10.0, 0.0}));
  EXPECT_EQ(g.GetXRange(), (TRange{40.0, 60.0}));
  EXPECT_EQ(g.GetZRRange(), (TRange{-1.0, 2.0}));
  EXPECT_EQ(g.GetCurvesZR().GetCount(), 1);
}

TEST(ImportTargets, CurveTexts) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import("Graph_Info=Notes\nData_Legend=Woofer\n" + ColumnsText(6, 2));
  TQGraph_Curves g;
  TWekGraph t(true, true, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&im[0]);
  Transfer(t);
  EXPECT_EQ(g.Info, "Notes");
  ASSERT_EQ(g.GetCurvesZL().GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const TCurveDataGraph& c = *g.GetCurvesZL().GetCurve(i);
    EXPECT_EQ(c.GetLegend(), "Woofer");
    EXPECT_EQ(c.SourceIndex, i);
    EXPECT_EQ(c.History.rfind("Imported from Clipboard\r\nWoofer", 0), 0u) << c.History;
    EXPECT_EQ(c.Info.rfind("Imported from Clipboard\r\nWoofer\r\n\r\nFile type = ", 0), 0u) << c.Info;
    EXPECT_EQ(c.Count, 6);
  }
  // Without names and legend a curve is named after its source and number.
  Imported plain = Import(ColumnsText(6, 2));
  TQGraph_Curves g2;
  TWekGraph t2(true, true, static_cast<int64_t>(g2.Stamp));
  t2.AddDataSet(&plain[0]);
  Transfer(t2);
  EXPECT_EQ(g2.GetCurvesZL().GetCurve(1)->GetLegend(), plain[0].Settings->SourceName() + ", 2");
}

namespace {

// 30 rows of a frequency and the columns Row gives for it, the items Sep apart.
std::string HeadedRows(const std::string& Sep, int32_t Columns, bool Phase = false, bool DecimalComma = false) {
  std::string t;
  for (int32_t i = 0; i < 30; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / 29.0);
    t += Num(f);
    for (int32_t k = 0; k < Columns; ++k) {
      const bool phase = Phase && k % 2 == 1;
      t += Sep + Num(phase ? 170.0 - 2.0 * std::atan(f / 60.0) * 57.3 : 85.0 - k - 3.0 * std::log10(1.0 + 1e4 / (f * f)));
    }
    t += "\n";
  }
  if (DecimalComma)
    for (char& c : t)
      if (c == '.') c = ',';
  return t;
}

// Rows of a circuit simulator's AC analysis (LTspice's text export) of Traces traces, in polar
// cells "(-3.01dB,-45°)".
std::string SpiceRows(int32_t Traces) {
  std::string t;
  for (int32_t i = 0; i < 30; ++i) {
    t += Num(20.0 * std::pow(1000.0, i / 29.0));
    for (int32_t k = 0; k < Traces; ++k) t += "\t(" + Num(-0.1 * i - k) + "dB," + Num(-3.0 * i) + "\xC2\xB0)";
    t += "\n";
  }
  return t;
}

// The legends of the curves a text file gives, read as the import job reads a file.
std::vector<std::string> FileCurveNames(const std::string& Name, const std::string& Text) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelo_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path p = dir / Name;
  {
    std::ofstream out(p, std::ios::binary);
    out << Text;
  }
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(p.string());
  std::filesystem::remove_all(dir);
  std::vector<std::string> names;
  for (auto& set : ReadTextDataSets(f)) {
    TQGraph_Curves g;
    TWekGraph t(true, true, static_cast<int64_t>(g.Stamp));
    t.AddDataSet(set.get());
    Transfer(t);
    for (const TCurveDataListGraph* l : {&g.GetCurvesZL(), &g.GetCurvesZR()})
      for (int32_t i = 0; i < l->GetCount(); ++i) names.push_back(l->GetCurve(i)->GetLegend());
  }
  return names;
}

}  // namespace

// A heading over the columns names each curve after its column, behind the file's name; units,
// the quantity alone or the same heading twice tell no curve apart and keep the curve's number.
TEST(ImportTargets, ColumnHeadingsNameTheCurves) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  using V = std::vector<std::string>;
  struct Case {
    std::string Text;
    V Names;
  } cases[] = {
      {"Frequency (Hz)\tLeft SPL (dB)\tRight SPL (dB)\n" + HeadedRows("\t", 2),
       {"h.txt, Left", "h.txt, Right"}},
      {"freq,mic 1,mic 2,mic 3\n" + HeadedRows(",", 3), {"h.txt, mic 1", "h.txt, mic 2", "h.txt, mic 3"}},
      {"Hz;Woofer;Tweeter;Sum\n" + HeadedRows(";", 3, false, true), {"h.txt, Woofer", "h.txt, Tweeter", "h.txt, Sum"}},
      {"\"Frequency\",\"Left\",\"Right\"\n" + HeadedRows(",", 2), {"h.txt, Left", "h.txt, Right"}},
      {"\"Frequency\",\"0 deg\",\"10 deg\",\"20 deg\"\n" + HeadedRows(",", 3),
       {"h.txt, 0 deg", "h.txt, 10 deg", "h.txt, 20 deg"}},
      {"Freq 0 deg 10 deg 20 deg\n" + HeadedRows(" ", 3), {"h.txt, 0 deg", "h.txt, 10 deg", "h.txt, 20 deg"}},
      {"* Measured 2024-03-01\n* Freq\tWoofer\tTweeter\n" + HeadedRows("\t", 2), {"h.txt, Woofer", "h.txt, Tweeter"}},
      {"# Freq  Left mic  Right mic\n" + HeadedRows(" ", 2), {"h.txt, Left mic", "h.txt, Right mic"}},
      // level and phase pairs: a curve takes the heading of its level column
      {"Freq,Woofer,Woofer phase,Tweeter,Tweeter phase\n" + HeadedRows(",", 4, true), {"h.txt, Woofer", "h.txt, Tweeter"}},
      {"Freq\tLeft [dB]\t[deg]\n" + HeadedRows("\t", 2, true), {"h.txt, Left"}},
      // nothing of a curve's own in the heading: today's names
      {"Hz\tdB\tdB\n" + HeadedRows("\t", 2), {"h.txt, 1", "h.txt, 2"}},
      {"Frequency [Hz]\tSPL [dB]\n" + HeadedRows("\t", 1), {"h.txt, 1"}},
      {"Frequency,Magnitude (dB),Phase (deg)\n" + HeadedRows(",", 2, true), {"h.txt, 1"}},
      {"Freq\tMic\tMic\n" + HeadedRows("\t", 2), {"h.txt, 1", "h.txt, 2"}},
      {"Frequency\n" + HeadedRows("\t", 2), {"h.txt, 1", "h.txt, 2"}},
      {"Freq\t\tRight\n" + HeadedRows("\t", 2), {"h.txt, 1", "h.txt, Right"}},
      {"Freq\t\tLeft\t\tRight\t\t\n" + HeadedRows("\t", 2), {"h.txt, Left", "h.txt, Right"}},
      // a simulator's traces, whatever their words
      {"Freq.\tV(in)\tV(out)\n" + SpiceRows(2), {"h.txt, V(in)", "h.txt, V(out)"}},
      {HeadedRows("\t", 2), {"h.txt, 1", "h.txt, 2"}},
      // names given by settings stay
      {"Data_Legend=Woofer\nFreq\tA\tB\n" + HeadedRows("\t", 2), {"Woofer", "Woofer"}},
      {"SingleColDataType=AutoAbsc\nLeft\n" + HeadedRows("\t", 0), {"h.txt, 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n', c.Text.find('\n') + 1)));
    EXPECT_EQ(FileCurveNames("h.txt", c.Text), c.Names);
  }
  // The heading names the curves of the block under it only.
  const V two = FileCurveNames("h.txt", "Freq\tA\tB\n" + HeadedRows("\t", 2) + "\n\nnext\n" + HeadedRows("\t", 2));
  ASSERT_GE(two.size(), 2u);
  EXPECT_EQ(two[0], "h.txt, A");
  EXPECT_EQ(two[1], "h.txt, B");
  for (size_t i = 2; i < two.size(); ++i) EXPECT_EQ(two[i].rfind("h.txt, ", 0), 0u) << two[i];
  for (size_t i = 2; i < two.size(); ++i) EXPECT_TRUE(two[i] != "h.txt, A" && two[i] != "h.txt, B") << two[i];
  // Text from the clipboard has no file name to tell it apart: the heading alone.
  Imported clip = Import("Freq\tLeft\tRight\n" + HeadedRows("\t", 2));
  TQGraph_Curves g;
  TWekGraph t(true, true, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&clip[0]);
  Transfer(t);
  ASSERT_EQ(g.GetCurvesZL().GetCount(), 2);
  EXPECT_EQ(g.GetCurvesZL().GetCurve(0)->GetLegend(), "Left");
  EXPECT_EQ(g.GetCurvesZL().GetCurve(1)->GetLegend(), "Right");
}

// Blocks of one file, each under a title of its own ("# Woofer", "* Measurement: Tweeter", a
// spreadsheet's row of one cell), name their curves by it; titles that do not tell every block
// apart, or a file of one block, keep the numbers. A program's export of one measurement names
// it in its head ("* Measurement: Woofer near field").
TEST(ImportTargets, BlockTitlesNameTheirCurves) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  using V = std::vector<std::string>;
  const std::string lp = HeadedRows("\t", 2, true), head = "Freq(Hz)\tSPL(dB)\tPhase(deg)\n";
  struct Case {
    std::string Text;
    V Names;
  } cases[] = {
      {"# Woofer\n" + head + lp + "\n# Tweeter\n" + head + lp, {"b.txt, Woofer", "b.txt, Tweeter"}},
      {"* Measurement: Woofer\n" + lp + "\n* Measurement: Tweeter\n" + lp, {"b.txt, Woofer", "b.txt, Tweeter"}},
      {"Woofer,,\nFrequency,SPL,Phase\n" + HeadedRows(",", 2, true) + ",,\nTweeter,,\nFrequency,SPL,Phase\n" +
           HeadedRows(",", 2, true),
       {"b.txt, Woofer", "b.txt, Tweeter"}},
      // the heading's names of the curves follow the title; a block of several curves numbers them
      {"Woofer\nFreq\tLeft\tRight\n" + HeadedRows("\t", 2) + "\nTweeter\nFreq\tLeft\tRight\n" + HeadedRows("\t", 2),
       {"b.txt, Woofer, Left", "b.txt, Woofer, Right", "b.txt, Tweeter, Left", "b.txt, Tweeter, Right"}},
      {"# near field\n" + HeadedRows("\t", 2) + "\n# far field\n" + HeadedRows("\t", 2),
       {"b.txt, near field, 1", "b.txt, near field, 2", "b.txt, far field, 1", "b.txt, far field, 2"}},
      // a simulator's runs of a ".step", each after a line of its step
      {"Freq.\tV(out)\nStep Information: Rload=8  (Run: 1/2)\n" + SpiceRows(1) +
           "Step Information: Rload=4  (Run: 2/2)\n" + SpiceRows(1),
       {"b.txt, Rload=8, V(out)", "b.txt, Rload=4, V(out)"}},
      // no title of its own for every block
      {"# Woofer\n" + lp + "\n# Woofer\n" + lp, {"b.txt, 1", "b.txt, 1"}},
      {"# Woofer\n" + lp + "\n\n" + lp, {"b.txt, 1", "b.txt, 1"}},
      {"# Woofer\n" + head + lp, {"b.txt, 1"}},
      // one measurement's export
      {"* Measurement data measured by REW V5.20.13\n* Source: Speakers, Line out\n* Format: 1/48 octave smoothed\n"
       "* Dated: 17-Dec-2026 10:12:05\n* Measurement: Woofer near field\n* Freq(Hz) SPL(dB) Phase(degrees)\n" + lp,
       {"b.txt, Woofer near field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n', c.Text.find('\n') + 1)));
    EXPECT_EQ(FileCurveNames("b.txt", c.Text), c.Names);
  }
}

TEST(ImportTargets, IdentifiersRefillCurvesInPlaceAndRevertRestoresThem) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  TQGraph_Curves g, other;
  TCurveDataGraph* mine = AddCurve(g, 1, "meas-1");
  AddCurve(g, 0, "");
  TCurveDataGraph* foreign = AddCurve(other, 0, "meas-2");
  const int64_t id = mine->Id;
  g.SetXRange(TRange{20.0, 2000.0});
  const TRange x = g.GetXRange();
  Imported im = Import("Param_Identifier=meas-1\n" + ColumnsText(8, 1));
  Imported two = Import("Param_Identifier=meas-1 meas-2\n" + ColumnsText(8, 2));
  Windows w;
  CreateGraphsFromDataSets(im.Refs(), w.Func());
  EXPECT_TRUE(w.kinds.empty());
  EXPECT_EQ(g.FindCurve(id), mine);
  EXPECT_EQ(mine->Count, 8);
  EXPECT_EQ(mine->AxisSide, 1);
  EXPECT_EQ(mine->Status, cst_Interfaced);
  EXPECT_EQ(mine->History.find("old history"), std::string::npos);
  EXPECT_EQ(CurveCount(g), 2);
  EXPECT_EQ(g.GetXRange(), x);  // titles and axes stay
  // A target on this graph refills its own curve only; the other graph's curve is left alone.
  TWekGraph t(false, false, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&two[0]);
  Transfer(t);
  EXPECT_EQ(CurveCount(g), 2);
  EXPECT_EQ(foreign->Count, 5);
  EXPECT_EQ(mine->Count, 8);
  EXPECT_DOUBLE_EQ(mine->GetX(0), 100.0);
  // Revert gives the refilled curve back what it held before this target.
  TCurveDataGraph before(nullptr);
  before.Assign(*mine, true, false);
  mine->BeginProcess();  // a busy curve is not refilled: the data get a new curve
  TWekGraph busy(false, false, static_cast<int64_t>(g.Stamp));
  busy.AddDataSet(&im[0]);
  Transfer(busy);
  EXPECT_EQ(CurveCount(g), 3);
  busy.Revert(true);
  EXPECT_EQ(CurveCount(g), 2);
  mine->EndProcess();
  Imported again = Import("Param_Identifier=meas-1\n" + ColumnsText(3, 1, 1000.0));
  TWekGraph refill(false, false, static_cast<int64_t>(g.Stamp));
  refill.AddDataSet(&again[0]);
  Transfer(refill);
  EXPECT_EQ(mine->Count, 3);
  refill.Revert(true);
  EXPECT_EQ(g.FindCurve(id), mine);
  EXPECT_EQ(mine->Count, before.Count);
  EXPECT_DOUBLE_EQ(mine->GetX(0), before.GetX(0));
  EXPECT_EQ(mine->History, before.History);
  // Two identifiers for three curves do not fit.
  Imported bad = Import("Param_Identifier=a b\n" + ColumnsText(4, 3));
  TWekGraph t3(false, false, static_cast<int64_t>(g.Stamp));
  t3.AddDataSet(&bad[0]);
  EXPECT_THROW(t3.Fill(), Exception);
}

TEST(ImportTargets, FactoryCommandsDeleteAndResetNamedCurves) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  TQGraph_Curves g;
  TCurveDataGraph* a = AddCurve(g, 0, "a");
  TCurveDataGraph* b = AddCurve(g, 0, "b");
  TCurveDataGraph* busy = AddCurve(g, 0, "busy");
  busy->BeginProcess();
  Imported im = Import("Command=Delete\nParam_Identifier=a\nParam_Identifier=busy\nParam_Identifier=gone\n");
  Imported reset = Import("Command=Reset\nParam_Identifier=b\n");
  ASSERT_GE(im.sets.size(), 1u);
  Windows w;
  CreateGraphsFromDataSets(im.Refs(), w.Func());
  CreateGraphsFromDataSets(reset.Refs(), w.Func());
  EXPECT_TRUE(w.kinds.empty());
  EXPECT_EQ(CurveCount(g), 2);
  EXPECT_EQ(g.FindCurve(busy->Id), busy);
  EXPECT_EQ(b->Count, 0);
  (void)a;
  busy->EndProcess();
}

namespace {

// The curves a text file gives a graph, as the import job reads the file: each curve's legend,
// unit and first point as the graph holds it, the left side's first.
struct FileCurve {
  std::string Legend;
  int32_t YUnit;
  TComplex First;
};
std::vector<FileCurve> FileCurves(const std::string& Name, const std::string& Text) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelo_curves_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path p = dir / Name;
  std::ofstream(p, std::ios::binary) << Text;
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(p.string());
  std::filesystem::remove_all(dir);
  std::vector<FileCurve> curves;
  TQGraph_Curves g;
  TWekGraph t(true, true, static_cast<int64_t>(g.Stamp));
  auto sets = ReadTextDataSets(f);
  for (auto& set : sets) t.AddDataSet(set.get());
  Transfer(t);
  for (const TCurveDataListGraph* l : {&g.GetCurvesZL(), &g.GetCurvesZR()})
    for (int32_t i = 0; i < l->GetCount(); ++i) {
      const TCurveDataGraph& c = *l->GetCurve(i);
      TComplex v;
      c.GetPoint(0, v);
      curves.push_back({c.GetLegend(), c.YUnit, v});
    }
  return curves;
}

// Rows of 40 frequencies from 20 Hz (over a column of their own before each curve where OwnX),
// each curve's value Of(curve, f), parted by Sep, lines ended by CR LF.
std::string ExportRows(int32_t Curves, const std::string& Sep, bool OwnX,
                       const std::function<double(int, double)>& Of) {
  std::string t;
  for (int i = 0; i < 40; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / 39.0);
    for (int k = 0; k < Curves; ++k) {
      if (k == 0 || OwnX) t += (k ? Sep : "") + Num(f);
      t += Sep + Num(Of(k, f));
    }
    t += "\r\n";
  }
  return t;
}

}  // namespace

// Exports of other programs, opened from files: each curve of the graph is named by what the file
// names it (after the file's name), carries the unit of its kind and holds its values in that unit
// (millivolts and millipascals as volts and pascals; rms volts kept as their peak).
TEST(ImportTargets, ExportsOfOtherProgramsNameAndScaleTheirCurves) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const auto spl = [](int K, double F) { return 88.0 - 2.0 * K - 10.0 * std::log10(1.0 + std::pow(55.0 / F, 4.0)); };
  const auto volts = [](int K, double F) { return (0.5 + 0.1 * K) * 1000.0 / (1.0 + F / 1000.0); };
  const double firstVolts = 0.5 * std::sqrt(2.0) / (1.0 + 20.0 / 1000.0);
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<std::string> Legends;
    std::vector<int32_t> Units;
    double FirstRe;  // the first curve's first point, NaN: not checked
  } cases[] = {
      {"woofer.txt",
       "* Measurement data measured by REW V5.20.13\r\n* Measurement: Woofer 1m\r\n* Smoothing: 1/6 octave\r\n"
       "* Freq(Hz), SPL(dB)\r\n" + ExportRows(1, ", ", false, spl),
       {"woofer.txt, Woofer 1m"}, {ut_Pressure}, std::nan("")},
      {"ap.csv", "Frequency Response\r\nCh1,,Ch2,\r\nHz,dBV,Hz,dBV\r\n" +
                     ExportRows(2, ",", true, [&](int K, double F) { return spl(K, F) - 88.0; }),
       {"ap.csv, Ch1", "ap.csv, Ch2"}, {ut_Voltage, ut_Voltage}, std::nan("")},
      {"ap.csv", "RMS Level\r\nCh1,,Ch2,\r\nX,Y,X,Y\r\nHz,mVrms,Hz,mVrms\r\n" + ExportRows(2, ",", true, volts),
       {"ap.csv, Ch1", "ap.csv, Ch2"}, {ut_Voltage, ut_Voltage}, firstVolts},
      {"spin.csv",
       "On Axis,,Listening Window,,Sound Power,,Sound Power DI,\nFreq,dB,Freq,dB,Freq,dB,Freq,dB\n" +
           ExportRows(4, ",", true, [&](int K, double F) { return K < 3 ? spl(K, F) : 2.0 + F / 5000.0; }),
       {"spin.csv, On Axis", "spin.csv, Listening Window", "spin.csv, Sound Power", "spin.csv, Sound Power DI"},
       {ut_Pressure, ut_Pressure, ut_Pressure, ut_SCI}, std::nan("")},
      {"sc.txt", "Freq (Hz)\tLeft (dB SPL)\tRight (dB SPL)\r\n" + ExportRows(2, "\t", false, spl),
       {"sc.txt, Left", "sc.txt, Right"}, {ut_Pressure, ut_Pressure}, std::nan("")},
      {"sc.txt", "Frequency [Hz]\tLeft [dB re 1 V]\r\n" +
                     ExportRows(1, "\t", false, [&](int K, double F) { return spl(K, F) - 88.0; }),
       {"sc.txt, Left"}, {ut_Voltage}, std::nan("")},
      {"p.txt", "f (Hz)\tp (mPa)\r\n" + ExportRows(1, "\t", false, [](int, double F) { return 2000.0 / F; }),
       {"p.txt, 1"}, {ut_Pressure}, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n', c.Text.find('\n') + 1)));
    const std::vector<FileCurve> curves = FileCurves(c.Name, c.Text);
    std::string legends;
    for (const FileCurve& f : curves) legends += "[" + f.Legend + "]";
    ASSERT_EQ(curves.size(), c.Legends.size()) << legends;
    for (size_t k = 0; k < curves.size(); ++k) {
      EXPECT_EQ(curves[k].Legend, c.Legends[k]) << k;
      EXPECT_EQ(curves[k].YUnit, c.Units[k]) << k;
    }
    if (!std::isnan(c.FirstRe)) {
      EXPECT_NEAR(curves[0].First.Re, c.FirstRe, 1e-4 * c.FirstRe);
    }
  }
}
