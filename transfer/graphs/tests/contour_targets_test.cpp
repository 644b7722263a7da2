#include "transfer/graphs/contour_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "graph/axes/qaxis.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/data_set.h"
#include "transfer/core/vocabulary.h"
#include "transfer/graphs/create_graphs.h"
#include "transfer/graphs/tests/import_fixtures.h"

using namespace kelo;
using namespace kelo::testing;

namespace {

void Transfer(TWekGraphBase& T) {
  T.ArrangeSides();
  T.Fill();
  T.Finish();
  T.Refresh();
}

std::string FillError(TWekGraphBase& T) {
  try {
    T.Fill();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

// The Import Control Dialog's Apply with no graph aimed at: new windows only.
void ApplyWithoutTarget(const Imported& Im, Windows& W) {
  TWekCreateGraphs c;
  c.Setup(0, W.Func(), W.Close(), W.Activate(), 0);
  c.SetDataSets(Im.Refs());
  c.Execute();
  c.FillAll();
}

std::vector<double> ParamValues(const TCurveDataListBase& L) {
  std::vector<double> v;
  for (int32_t i = 0; i < L.GetCount(); ++i) v.push_back(L.GetCurve(i)->GetParamValue());
  return v;
}

}  // namespace

TEST(ContourTargets, FillsTheGridOrderedByParameter) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import("Param_Coord_x1=30 20 10\nGraph_zAxis_Legend=SPL\n" + ColumnsText(8, 3));
  FakeContour g;
  TWekContour t(true, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&im[0]);
  Transfer(t);
  ASSERT_EQ(g.List.GetCount(), 3);
  EXPECT_EQ(ParamValues(g.List), (std::vector<double>{10, 20, 30}));
  // The row of parameter 10 is the data set's third curve.
  const TCurveDataGraph& row = *g.List.GetCurve(0);
  EXPECT_EQ(row.Count, 8);
  EXPECT_DOUBLE_EQ(row.GetX(7), 170.0);
  TComplex v;
  row.GetPoint(1, v);
  EXPECT_DOUBLE_EQ(v.Re, 2.1);
  EXPECT_EQ(row.Status, cst_Imported);
  EXPECT_EQ(g.List.History.rfind("Imported from Clipboard\r\nSPL", 0), 0u) << g.List.History;
  EXPECT_EQ(g.List.OriginInfo.rfind("Imported from Clipboard\r\nSPL\r\n\r\nFile type = ", 0), 0u);
  EXPECT_GT(g.DataChangedCount, 0);
  EXPECT_TRUE(im[0].Settings->Messages().empty());
  // Equal parameters, also when they are not neighbours, are replaced by spread defaults.
  for (const char* params : {"Param_Coord_x1=5\n", "Param_Coord_x1=1 2 1\n", ""}) {
    SCOPED_TRACE(params);
    Imported same = Import(params + ColumnsText(8, 3));
    FakeContour g2;
    TWekContour t2(true, static_cast<int64_t>(g2.Stamp));
    t2.AddDataSet(&same[0]);
    Transfer(t2);
    const std::vector<double> p = ParamValues(g2.List);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_LT(p[0], p[1]);
    EXPECT_LT(p[1], p[2]);
    ASSERT_EQ(same[0].Settings->Messages().size(), 1u);
    EXPECT_EQ(same[0].Settings->Messages()[0].Text,
              "Y-axis parameters not complete or have equal values. Replaced by default");
  }
}

// Directions all round (horizontal angles 0 to 330 degrees) make the contour's y axis periodic;
// angles over part of the circle do not.
TEST(ContourTargets, FullCircleOfAnglesIsPeriodic) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  for (bool full : {true, false}) {
    std::string angles;
    for (int32_t k = 0; k < 12; ++k) angles += " " + Num(full ? 30.0 * k : 5.0 * k);
    Imported im = Import("Param_Coord_Type=Spherical\nParam_Coord_x2=" + angles + "\n" + ColumnsText(8, 12));
    FakeContour g;
    TWekContour t(true, static_cast<int64_t>(g.Stamp));
    t.AddDataSet(&im[0]);
    Transfer(t);
    ASSERT_EQ(g.List.GetCount(), 12);
    EXPECT_EQ(g.List.Periodic, full) << full;
  }
}

TEST(ContourTargets, ErrorsLeaveTheGraphAsItWas) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  struct Case {
    std::string Text;
    bool Balloon;
    std::string Error;
  };
  const Case cases[] = {
      {ColumnsText(8, 1) + "\n\n" + ColumnsText(7, 1), false,
       "Number of points in data set (1) not consistant to other data sets."},
      {ColumnsText(8, 1) + "\n\n" + ColumnsText(8, 1, 100.0, 10.5), false,
       "Abscissa values in data set (1) not consistant to other data sets."},
      {ColumnsText(8, 1), false, "There are not enough ordinates for displaying a contour plot"},
      {ColumnsText(8, 1), true, "There are not enough ordinates for displaying a balloon plot"},
      // two sets of one curve each are enough
      {ColumnsText(8, 1) + "\n\n" + ColumnsText(8, 1), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Error);
    Imported im = Import(c.Text);
    FakeBalloonWindow w;
    FakeContour& g = w.Projection;
    Imported before = Import(ColumnsText(4, 2));
    TWekContour first(true, static_cast<int64_t>(g.Stamp));
    first.AddDataSet(&before[0]);
    Transfer(first);
    ASSERT_EQ(g.List.GetCount(), 2);
    std::unique_ptr<TWekGraphBase> t;
    if (c.Balloon)
      t = std::make_unique<TWekBallon>(true, static_cast<int64_t>(g.Stamp));
    else
      t = std::make_unique<TWekContour>(true, static_cast<int64_t>(g.Stamp));
    for (auto& d : im.sets) t->AddDataSet(d.get());
    EXPECT_EQ(FillError(*t), c.Error);
    if (!c.Error.empty()) {
      EXPECT_EQ(g.List.GetCount(), 2);
    }
  }
}

TEST(ContourTargets, RevertGivesBackWhatTheContourHeld) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  FakeContour g;
  Imported old = Import(ColumnsText(4, 2));
  TWekContour first(true, static_cast<int64_t>(g.Stamp));
  first.AddDataSet(&old[0]);
  Transfer(first);
  Imported im = Import(ColumnsText(6, 5));
  TWekContour t(false, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&im[0]);
  Transfer(t);
  EXPECT_EQ(g.List.GetCount(), 5);  // replaced
  t.Revert(true);
  ASSERT_EQ(g.List.GetCount(), 2);
  EXPECT_EQ(g.List.GetCurve(0)->Count, 4);
  EXPECT_DOUBLE_EQ(g.List.GetCurve(1)->GetX(3), 130.0);
  // Into an empty contour: taking back leaves it empty.
  first.Revert(true);
  EXPECT_EQ(g.List.GetCount(), 0);
  // A target whose graph is not a contour does nothing.
  TQGraph_Curves curves;
  TWekContour wrong(true, static_cast<int64_t>(curves.Stamp));
  wrong.AddDataSet(&im[0]);
  Transfer(wrong);
  wrong.Revert(true);
  EXPECT_FALSE(curves.HasData());
}

TEST(ContourTargets, AxesFromTheSettings) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import("Param_Coord_x1=1 2 3\nGraph_yAxis_Range=0 4\nGraph_zAxis_Range=0 10\nGraph_yAxis_Type=Linear\n" +
                       ColumnsText(8, 3));
  FakeContour g;
  TWekContour t(true, static_cast<int64_t>(g.Stamp));
  t.AddDataSet(&im[0]);
  Transfer(t);
  EXPECT_EQ(g.YRange, (TRange{0, 4}));
  EXPECT_EQ(g.ZRange, (TRange{0, 10}));
  EXPECT_EQ(g.YType, st_Linear);
  EXPECT_TRUE(g.YShift);
  // Nothing given: the y axis ranges itself.
  Imported plain = Import("Param_Coord_x1=1 2 3\n" + ColumnsText(8, 3));
  FakeContour g2;
  TWekContour t2(true, static_cast<int64_t>(g2.Stamp));
  t2.AddDataSet(&plain[0]);
  Transfer(t2);
  EXPECT_EQ(g2.AutoYCount, 1);
}

// Directions given one file each, in two planes: the projection's y axis is the polar angle in
// degrees, not the distance that a file of one direction would name as its parameter axis.
TEST(ContourTargets, BalloonProjectionShowsAnglesInDegrees) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im;
  for (int phi : {0, 90})
    for (int theta = 0; theta <= 180; theta += 30)
      im.Add("Graph_Type=Balloon\nParam_Coord_Type=Spherical\nParam_Coord_x2=" + Num(theta) +
             "\nParam_Coord_x3=" + Num(phi) + "\n" + ColumnsText(10, 1));
  ASSERT_EQ(im.sets.size(), 14u);
  FakeBalloonWindow w;
  TWekBallon t(true, static_cast<int64_t>(w.Projection.Stamp));
  for (size_t i = 0; i < im.sets.size(); ++i) t.AddDataSet(&im[i]);
  Transfer(t);
  ASSERT_EQ(w.List.GetCount(), 14);
  EXPECT_EQ(w.Projection.GetAxisUnitType(ai_Y, 0), ut_Degree);
  // A unit the control text names is kept.
  Imported given = Import("Graph_Type=Balloon\nGraph_yAxis_Units=s\nParam_Coord_Type=Spherical\n"
                          "Param_Coord_x2=0 90\n" + ColumnsText(10, 2));
  FakeBalloonWindow w2;
  TWekBallon t2(true, static_cast<int64_t>(w2.Projection.Stamp));
  t2.AddDataSet(&given[0]);
  Transfer(t2);
  EXPECT_EQ(w2.Projection.GetAxisUnitType(ai_Y, 0), ut_Time);
}

TEST(ContourTargets, BalloonFillsTheWindowList) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  Imported im = Import(ColumnsText(10, 2));
  im.Add(ColumnsText(10, 3));
  ASSERT_EQ(im.sets.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    TWekCtrlImport& s = *im[i].Settings;
    s.SourceKind = sk_File;
    s.SetFileName(i == 0 ? "/m/box/a001.txt" : "/m/box/a002.txt");
    s.FileInfo->Date = 45000.0 + static_cast<double>(i);
  }
  FakeBalloonWindow w;
  TWekBallon t(true, static_cast<int64_t>(w.Projection.Stamp));
  ASSERT_EQ(t.GetBalloonWindow(), &w);
  t.AddDataSet(&im[0]);
  t.AddDataSet(&im[1]);
  Transfer(t);
  EXPECT_EQ(w.List.GetCount(), 5);
  EXPECT_EQ(w.List.GetCurve(4)->Count, 10);
  EXPECT_GT(w.Rebuilt, 0);
  EXPECT_GT(w.Notified, 0);
  const std::string stamps = "File stamps = " + DateText(45000.0) + " ... " + DateText(45001.0);
  EXPECT_NE(w.List.OriginInfo.find(stamps), std::string::npos) << w.List.OriginInfo;
  EXPECT_NE(w.List.OriginInfo.find("a001.txt ... a002.txt"), std::string::npos);
  EXPECT_NE(w.List.History.find("a001.txt ... "), std::string::npos);
  // Without a y range the window is asked to range the y axis itself.
  EXPECT_NE(w.PendingRanges & 2, 0);
  t.Revert(true);
  EXPECT_EQ(w.List.GetCount(), 0);
  // A plain contour graph has no balloon window: nothing happens.
  FakeContour lone;
  TWekBallon none(true, static_cast<int64_t>(lone.Stamp));
  none.AddDataSet(&im[0]);
  none.AddDataSet(&im[1]);
  Transfer(none);
  EXPECT_EQ(lone.List.GetCount(), 0);
}

// Files of one series, a curve each: written to a folder and read as an import job reads them.
Imported ImportFiles(const std::vector<std::pair<std::string, std::string>>& NamedTexts) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelo_contour_series";
  std::filesystem::create_directories(dir);
  Imported im;
  for (const auto& [name, text] : NamedTexts) {
    const std::string path = (dir / name).string();
    std::filesystem::create_directories((dir / name).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    im.files.push_back(std::make_unique<TWekTextFile>(nullptr, false));
    im.files.back()->LoadFromFile(path);
    for (auto& set : ReadTextDataSets(*im.files.back())) im.sets.push_back(std::move(set));
    std::filesystem::remove(path);
  }
  return im;
}

// A directivity series of one file per angle: the number each name ends in is the curve's
// angle, the rows go by angle whatever the files' order, and the angles keep their sign.
TEST(ContourTargets, SeriesOfFilesTakeTheirAnglesFromTheNames) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  std::vector<double> angles{-180};
  for (int a = 0; a <= 170; a += 10) angles.push_back(a);
  std::vector<std::pair<std::string, std::string>> files;
  for (double a : angles) files.push_back({"Woofer_H " + Num(a) + ".txt", "Freq dB deg\n" + ResponseText(12, -std::fabs(a) / 10.0)});
  std::sort(files.begin(), files.end());  // the order of the Open dialog: "-180", "0", "10", "100", ...
  Imported im = ImportFiles(files);
  ASSERT_EQ(im.sets.size(), 19u);
  Windows w;
  ApplyWithoutTarget(im, w);
  ASSERT_EQ(w.kinds, std::vector<int32_t>{gwk_Contour});
  FakeContour& g = *w.Contour(0);
  ASSERT_EQ(g.List.GetCount(), 19);
  EXPECT_EQ(ParamValues(g.List), angles);
  // Each row holds its own file's levels: -18 dB at -180, -17 dB at 170.
  TComplex first, last;
  g.List.GetCurve(0)->GetPoint(11, first);
  g.List.GetCurve(18)->GetPoint(11, last);
  EXPECT_NEAR(20 * std::log10(std::abs(std::complex<double>(last.Re, last.Im)) /
                              std::abs(std::complex<double>(first.Re, first.Im))),
              1.0, 1e-6);
  EXPECT_FALSE(im[0].Settings->HasWarnings());
  // The window is named as the series, not after its first file ("Woofer_H -180").
  EXPECT_EQ(g.Caption, "Woofer_H");
  // All round the circle from -180: periodic, shown from -180 to 180.
  EXPECT_TRUE(g.List.Periodic);
  TRange y;
  g.List.GetYRange(y);
  EXPECT_EQ(y, (TRange{-180, 180}));

  // The unit of the angle may follow the number; other numbers of the name that stay the same
  // may follow it too.
  for (const char* unit : {"deg", " deg", "_deg", "\xC2\xB0", "Degrees", "_V0", "deg hor 2024-03-01"}) {
    SCOPED_TRACE(unit);
    files.clear();
    for (double a : angles) files.push_back({"Spk2_H" + Num(a) + unit + ".frd", "Freq dB deg\n" + ResponseText(12, 0)});
    Imported deg = ImportFiles(files);
    Windows dw;
    ApplyWithoutTarget(deg, dw);
    ASSERT_EQ(dw.kinds, std::vector<int32_t>{gwk_Contour});
    EXPECT_EQ(ParamValues(dw.Contour(0)->List), angles);
    EXPECT_FALSE(deg[0].Settings->HasWarnings());
  }

  // A hyphen before every number, before 0 too, parts the name from the angle.
  std::vector<double> half;
  files.clear();
  for (int a = 0; a <= 180; a += 10) {
    half.push_back(a);
    files.push_back({"Spk-" + std::to_string(a) + ".txt", "Freq dB deg\n" + ResponseText(12, 0)});
  }
  Imported hyphen = ImportFiles(files);
  Windows hw;
  ApplyWithoutTarget(hyphen, hw);
  ASSERT_EQ(hw.kinds, std::vector<int32_t>{gwk_Contour});
  EXPECT_EQ(ParamValues(hw.Contour(0)->List), half);
  EXPECT_EQ(hw.Contour(0)->Caption, "Spk");

  // Names of nothing but the angle ("-170.frd" .. "180.frd"): the series is named by its folder.
  files.clear();
  for (int a = -170; a <= 180; a += 10)
    files.push_back({"piston/" + std::to_string(a) + ".frd", "Freq dB deg\n" + ResponseText(12, 0)});
  std::sort(files.begin(), files.end());
  Imported bare = ImportFiles(files);
  Windows bw;
  ApplyWithoutTarget(bare, bw);
  ASSERT_EQ(bw.kinds, std::vector<int32_t>{gwk_Contour});
  EXPECT_EQ(bw.Contour(0)->List.GetCount(), 36);
  EXPECT_EQ(bw.Contour(0)->Caption, "piston");

  // The on-axis file named as such, beside files named by their angles, is the row at 0.
  for (const std::string stem : {"", "Spk_"}) {
    for (const char* axis : {"ON AXIS", "On-Axis", "onaxis"}) {
      SCOPED_TRACE(stem + axis);
      files.clear();
      for (int a = 10; a <= 180; a += 10) files.push_back({stem + std::to_string(a) + ".frd", ResponseText(12, 0)});
      files.push_back({stem + axis + ".frd", ResponseText(12, 3)});
      Imported axial = ImportFiles(files);
      Windows aw;
      ApplyWithoutTarget(axial, aw);
      ASSERT_EQ(aw.kinds, std::vector<int32_t>{gwk_Contour});
      EXPECT_EQ(ParamValues(aw.Contour(0)->List), half);
      EXPECT_FALSE(axial[0].Settings->HasWarnings());
    }
  }

  // Names that give no angle, or two numbers that change together: the rows get default
  // values, and a warning says so.
  for (std::vector<std::string> names : {std::vector<std::string>{"front.txt", "side.txt", "rear.txt"},
                                         {"H0_V0_1.txt", "H10_V10_1.txt", "H20_V20_1.txt"}}) {
    SCOPED_TRACE(names[0]);
    files.clear();
    for (const std::string& name : names) files.push_back({name, "Freq dB deg\n" + ResponseText(12, 0)});
    Imported unnamed = ImportFiles(files);
    FakeContour u;
    TWekContour t(true, static_cast<int64_t>(u.Stamp));
    for (TWekDataSetBase* d : unnamed.Refs()) t.AddDataSet(d);
    Transfer(t);
    ASSERT_EQ(u.List.GetCount(), 3);
    EXPECT_TRUE(unnamed[0].Settings->HasWarnings());
  }
}

// Horizontal and vertical planes opened together, as archives keep them in one folder or in a
// folder each: a contour for each plane, its rows at the plane's angles from its own files, also
// where each plane alone has fewer files than a contour window asks for, and where the two planes
// share the on-axis file.
TEST(ContourTargets, PlanesOpenedTogetherGiveAContourEach) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const auto angles = [](int From, int To, int Step) {
    std::vector<double> v;
    for (int a = From; a <= To; a += Step) v.push_back(a);
    return v;
  };
  const auto signedPadded = [](const char* Pre, double A) {
    char b[16];
    std::snprintf(b, sizeof b, "%s%+04d", Pre, static_cast<int>(A));
    return std::string(b);
  };
  using Namer = std::function<std::string(int Plane, double Angle)>;
  struct Case {
    const char* Layout;
    std::vector<double> Angles;
    Namer Name;  // empty: this plane has no file at that angle
  } cases[] = {
      {"hor 10.frd", angles(0, 180, 10),
       [](int P, double A) { return (P == 0 ? "hor " : "ver ") + Num(A) + ".frd"; }},
      {"H+010.frd", angles(-180, 170, 10),
       [&](int P, double A) { return signedPadded(P == 0 ? "H" : "V", A) + ".frd"; }},
      {"hor/10.frd", angles(0, 180, 10),
       [](int P, double A) { return (P == 0 ? "hor/" : "ver/") + Num(A) + ".frd"; }},
      {"Spk_hor_15.txt", angles(0, 180, 15),
       [](int P, double A) { return (P == 0 ? "Spk_hor_" : "Spk_ver_") + Num(A) + ".txt"; }},
      {"Woofer H10 deg", angles(0, 180, 10),
       [](int P, double A) { return (P == 0 ? "Woofer H" : "Woofer V") + Num(A) + " deg.txt"; }},
      {"H30_V0.txt", angles(-90, 90, 10), [](int P, double A) {
         if (P == 1 && A == 0) return std::string();  // one on-axis file for both planes
         return P == 0 ? "H" + Num(A) + "_V0.txt" : "H0_V" + Num(A) + ".txt";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Layout);
    std::vector<std::pair<std::string, std::string>> files;
    // The vertical plane's levels lie 6 dB below the horizontal's.
    for (int plane : {0, 1})
      for (double a : c.Angles)
        if (const std::string name = c.Name(plane, a); !name.empty())
          files.push_back({name, "Freq dB deg\n" + ResponseText(12, -6.0 * plane - std::fabs(a) / 30.0)});
    std::sort(files.begin(), files.end());
    Imported im = ImportFiles(files);
    Windows w;
    ApplyWithoutTarget(im, w);
    ASSERT_EQ(w.kinds, (std::vector<int32_t>{gwk_Contour, gwk_Contour}));
    for (const auto& d : im.sets) EXPECT_FALSE(d->Settings->HasWarnings()) << d->Settings->SourceName();
    std::vector<double> onAxis;
    for (size_t plane : {0u, 1u}) {
      const TCurveDataListGraph& list = w.Contour(plane)->List;
      EXPECT_EQ(ParamValues(list), c.Angles);
      const auto zero = std::find(c.Angles.begin(), c.Angles.end(), 0.0) - c.Angles.begin();
      ASSERT_LT(zero, list.GetCount());
      TComplex v;
      list.GetCurve(static_cast<int32_t>(zero))->GetPoint(11, v);
      onAxis.push_back(20 * std::log10(std::abs(std::complex<double>(v.Re, v.Im))));
    }
    // Rows from the planes' own files (the shared on-axis file in both).
    EXPECT_NEAR(onAxis[0] - onAxis[1], std::string(c.Layout) == "H30_V0.txt" ? 0.0 : 6.0, 1e-6);
  }
  // A grid of two angles ("H30_V60.frd", a sphere's files) is no set of planes: one contour, whose
  // made-up rows the warning names, not a window for each first angle.
  std::vector<std::pair<std::string, std::string>> grid;
  for (int h = 0; h < 360; h += 30)
    for (int v = 0; v <= 180; v += 30) grid.push_back({"H" + Num(h) + "_V" + Num(v) + ".frd", ResponseText(12, 0)});
  Imported im = ImportFiles(grid);
  Windows w;
  ApplyWithoutTarget(im, w);
  EXPECT_EQ(w.kinds, std::vector<int32_t>{gwk_Contour});
  EXPECT_TRUE(im[0].Settings->HasWarnings());
}

TEST(ContourTargets, CreatedFromDataSets) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  // 19 curves of one set: a new contour window with the grid.
  {
    Imported im = Import(ColumnsText(6, 19));
    Windows w;
    ApplyWithoutTarget(im, w);
    ASSERT_EQ(w.kinds, std::vector<int32_t>{gwk_Contour});
    EXPECT_EQ(w.Contour(0)->List.GetCount(), 19);
  }
  // An empty contour window that accepts a single contour import takes even two curves.
  {
    Imported im = Import(ColumnsText(6, 2));
    FakeContour target;
    target.OnGetContourHost = [](TQGraph_Base*, QObject*&) {};
    Windows w;
    TWekCreateGraphs c;
    c.Setup(0, w.Func(), w.Close(), w.Activate(), static_cast<int64_t>(target.Stamp));
    c.SetDataSets(im.Refs());
    c.Execute();
    c.FillAll();
    EXPECT_TRUE(w.kinds.empty());
    EXPECT_EQ(target.List.GetCount(), 2);
    // A contour that holds data takes a group only with a target mode, replacing its data.
    Imported next = Import(ColumnsText(6, 3));
    TWekCreateGraphs c2;
    c2.Setup(1, w.Func(), w.Close(), w.Activate(), static_cast<int64_t>(target.Stamp));
    c2.SetDataSets(next.Refs());
    c2.Execute();
    c2.FillAll();
    EXPECT_EQ(target.List.GetCount(), 3);
    c2.RevertGraphs();
    EXPECT_EQ(target.List.GetCount(), 2);
  }
  // The graph factory: a set that asks for a contour gets a contour window.
  {
    Imported im = Import("Graph_Type=Contour\n" + ColumnsText(6, 4));
    Windows w;
    CreateGraphsFromDataSets(im.Refs(), w.Func());
    ASSERT_EQ(w.kinds, std::vector<int32_t>{gwk_Contour});
    EXPECT_EQ(w.Contour(0)->List.GetCount(), 4);
    // Re-importing with the contour's link text refills that contour, no new window.
    w.Contour(0)->List.LinkText = "grid-7";
    Imported again = Import("Graph_Type=Contour\nParam_Identifier=grid-7\n" + ColumnsText(6, 5));
    CreateGraphsFromDataSets(again.Refs(), w.Func());
    EXPECT_EQ(w.kinds.size(), 1u);
    EXPECT_EQ(w.Contour(0)->List.GetCount(), 5);
    // A reset command empties it.
    Imported reset = Import("Command=Reset\nParam_Identifier=grid-7\n");
    CreateGraphsFromDataSets(reset.Refs(), w.Func());
    EXPECT_EQ(w.Contour(0)->List.GetCount(), 0);
  }
  // Sets that ask for a balloon fill the window the callback makes for them.
  {
    Imported im = Import("Graph_Type=Balloon\n" + ColumnsText(6, 3));
    im.Add("Graph_Type=Balloon\n" + ColumnsText(6, 2));
    std::vector<std::unique_ptr<FakeBalloonWindow>> windows;
    std::vector<int32_t> kinds;
    CreateGraphsFromDataSets(im.Refs(), [&](int32_t Kind, const std::string&) {
      kinds.push_back(Kind);
      windows.push_back(std::make_unique<FakeBalloonWindow>());
      return static_cast<int64_t>(windows.back()->Projection.Stamp);
    });
    ASSERT_EQ(kinds, std::vector<int32_t>{gwk_Balloon});
    EXPECT_EQ(windows[0]->List.GetCount(), 5);
  }
}
