#include "graph_balloon/docwin/ballon_assembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"

namespace kelo {
namespace {

// A contour plot's data: Curves real curves of constant magnitude Value over
// Points frequencies from F0 to F1, at distance 1, polar angle Theta and the
// azimuths 0, 10, 20, ... degrees.
std::unique_ptr<TCurveDataListGraph> Plot(int32_t Curves, double Theta, double F0, double F1, double Value = 2.0,
                                          int32_t Points = 11) {
  auto l = std::make_unique<TCurveDataListGraph>(nullptr);
  l->CreateCurves(Points, Curves, TDataKindRec{dom_Frequency, 0, 1.0}, true, ut_Frequency, ut_Pressure);
  for (int32_t i = 0; i < Curves; ++i) {
    TCurveDataGraph& c = *l->GetCurve(i);
    c.ExtParams.ParamValues = {1.0, Theta, i * 10.0, 0.0, 0.0};
    c.UpdateParamValue();
    for (int32_t k = 0; k < Points; ++k) c.AddComplexPoint({Value, 0.0}, F0 + (F1 - F0) * k / (Points - 1));
  }
  l->CheckCurves();
  l->Title = "Plot at " + std::to_string(static_cast<int>(Theta));
  l->History = "measured";
  return l;
}

std::string RunError(const std::vector<TCurveDataListGraph*>& Copies, const TBallonAssemblySettings& S) {
  TCurveDataListBallon result;
  try {
    AssembleBallon(Copies, S, result, {});
  } catch (const std::exception& E) {
    return E.what();
  }
  return "";
}

TEST(BallonAssembly, StraightKeepsEveryCurveAtItsPosition) {
  auto a = Plot(37, 90.0, 100.0, 1100.0);
  auto b = Plot(37, 45.0, 200.0, 2200.0);
  TBallonAssemblySettings s;
  s.AssemblingType = bat_Straight;
  TCurveDataListBallon result;
  AssembleBallon({a.get(), b.get()}, s, result, {});
  ASSERT_EQ(result.GetCount(), 74);
  for (int32_t i = 0; i < 74; ++i) {
    const TCurveDataGraph& src = *(i < 37 ? a : b)->GetCurve(i % 37);
    const TCurveDataGraph& c = *result.GetCurve(i);
    EXPECT_EQ(c.ExtParams.ParamValues, src.ExtParams.ParamValues) << i;
    EXPECT_DOUBLE_EQ(c.ParamValue, src.ParamValue);
    // The common abscissae only: 200 .. 1100 Hz.
    ASSERT_GE(c.GetPointCount(), 2);
    EXPECT_DOUBLE_EQ(c.GetX(0), 200.0);
    EXPECT_DOUBLE_EQ(c.GetX(c.GetPointCount() - 1), 1100.0);
  }
  EXPECT_EQ(result.Title, a->Title);
  EXPECT_EQ(result.History, a->History);
  TComplex v;
  result.GetItemScaledValue(3, 40, true, v);
  EXPECT_NEAR(v.Re, 2.0, 1e-9);  // magnitude, continuous phase
}

TEST(BallonAssembly, Failures) {
  auto good = Plot(5, 90.0, 100.0, 1000.0);
  auto shortCurve = Plot(5, 90.0, 100.0, 1000.0);
  shortCurve->GetCurve(2)->Count = 1;
  auto disjoint = Plot(5, 45.0, 2000.0, 3000.0);
  const std::string invalid = "Invalid curve encountered (probably less than 2 data points)";
  for (const int32_t type : {bat_Straight, bat_Distance}) {
    TBallonAssemblySettings s;
    s.AssemblingType = type;
    EXPECT_EQ(RunError({}, s), invalid);
    EXPECT_EQ(RunError({good.get(), shortCurve.get()}, s), invalid);
    EXPECT_EQ(RunError({good.get(), disjoint.get()}, s), "There are no values to process");
  }
}

TEST(BallonAssembly, MeshWithArcLengthZeroUsesTheResolution) {
  TBallonAssemblerData data;
  data.AssemblingType = bat_Distance;
  data.MeshType = bmt_Cube;
  data.AngularResolution = 15.0;
  data.ArcLength = 0.0;
  const TBallonAssemblySettings s = TBallonAssemblySettings::From(data);
  EXPECT_DOUBLE_EQ(s.ArcLength, 15.0);
  auto equator = Plot(36, 90.0, 100.0, 1000.0, 3.0);
  TCurveDataListBallon result;
  int32_t total = 0;
  AssembleBallon({equator.get()}, s, result, {}, [&](int32_t N) { total = N; });
  TBallonMesher mesher;
  mesher.Generate(bmg_CubeGrid, 0, 15.0, 1.0);
  ASSERT_EQ(result.GetCount(), static_cast<int32_t>(mesher.Points.size()));
  EXPECT_EQ(total, result.GetCount());
  int32_t nearEquator = 0, nearPole = 0;
  for (int32_t k = 0; k < result.GetCount(); ++k) {
    const TCurveDataGraph& c = *result.GetCurve(k);
    EXPECT_EQ(c.ExtParams.CoordSystem, cs_Cartesian);
    const double z = c.ExtParams.ParamValues[2];
    TComplex v;
    result.GetItemScaledValue(0, k, true, v);
    if (std::fabs(z) < 0.15) {
      // Curves measured within 15 degrees (at most about 10 here): their mean.
      EXPECT_NEAR(v.Re, 3.0, 1e-9) << k;
      ++nearEquator;
    } else if (std::fabs(z) > 0.9) {
      EXPECT_EQ(v.Re, 0.0) << k;
      ++nearPole;
    }
  }
  EXPECT_GT(nearEquator, 0);
  EXPECT_GT(nearPole, 0);
}

TEST(BallonAssembly, PotentialSynthesisAndAbort) {
  auto a = Plot(36, 90.0, 100.0, 1000.0, 1.5);
  TBallonAssemblySettings s;
  s.AssemblingType = bat_Potential;
  s.MeshType = bmt_PolarScanLines;
  s.AngularResolution = 10.0;
  s.Sharpness = 2.0;
  TCurveDataListBallon result;
  AssembleBallon({a.get()}, s, result, {});
  // A direction facing the measured ring takes their weighted mean.
  TComplex v;
  result.GetItemScaledValue(0, 0, true, v);
  EXPECT_GT(result.GetCount(), 100);
  int32_t steps = 0;
  const std::string msg = [&] {
    try {
      AssembleBallon({a.get()}, s, result, [&](int32_t N, bool& Abort) {
        steps += N;
        Abort = steps > 100;
      });
    } catch (const std::exception& E) {
      return std::string(E.what());
    }
    return std::string();
  }();
  EXPECT_EQ(msg, "The process has been aborted");
}

// ---------------------------------------------------------------- the list

TEST(BallonAssemblerData, AddOrUpdateKeepsOneEntryPerStamp) {
  auto a = Plot(37, 90.0, 100.0, 1000.0);
  TBallonAssemblerData d;
  d.AddOrUpdate(7, "first", a.get());
  auto b = Plot(5, 30.0, 10.0, 20.0);
  TBallonAssemblerDatum& e = d.AddOrUpdate(7, "again", b.get());
  ASSERT_EQ(d.Count(), 1);
  EXPECT_EQ(e.Caption, "again");
  EXPECT_EQ(e.ThetaRange.Min, 30.0);
  EXPECT_EQ(e.PhiRange.Max, 40.0);
  EXPECT_EQ(e.XRange.Min, 10.0);
  EXPECT_EQ(e.XUnit, ut_Frequency);
  EXPECT_EQ(e.State, 1);
  d.AddOrUpdate(9, "other", a.get());
  d.AddOrUpdate(11, "third", nullptr);
  EXPECT_EQ(d.Items(2).State, 0);
  d.ClearRemoveMarks();
  d.Items(0).RemoveMark = 1;
  d.Items(2).RemoveMark = 1;
  d.DeleteMarked();
  ASSERT_EQ(d.Count(), 1);
  EXPECT_EQ(d.Items(0).Stamp, 9u);
  EXPECT_EQ(d.FindByStamp(7), nullptr);
}

TEST(BallonAssemblerData, BlockRoundTripLeavesEntriesDisconnected) {
  auto a = Plot(37, 90.0, 100.0, 1000.0);
  TBallonAssemblerData d;
  d.AddOrUpdate(0x1122334455667788ULL, "Plot \xc3\xa4", a.get()).OriginText = "line 1\r\nline 2";
  d.AssemblingType = 7;  // beyond the last type: kept as stored
  d.MeshType = bmt_PolarScanLines;
  d.AngularResolution = 7.5;
  d.ArcLength = 12.0;
  d.Sharpness = 3.25;
  d.PolarHarmonics = 9;
  TBallonAssemblerData copy;
  copy.Assign(d);
  ASSERT_EQ(copy.Count(), 1);
  const TBallonAssemblerDatum& e = copy.Items(0);
  EXPECT_EQ(e.Stamp, 0x1122334455667788ULL);
  EXPECT_EQ(e.Caption, "Plot \xc3\xa4");
  EXPECT_EQ(e.OriginText, "line 1\r\nline 2");
  EXPECT_EQ(e.HistoryText, "measured");
  EXPECT_EQ(e.PhiRange.Max, 360.0);
  EXPECT_EQ(e.State, 0);  // "Disconnected" until the next Update
  EXPECT_EQ(copy.AssemblingType, 7);
  EXPECT_EQ(copy.MeshType, bmt_PolarScanLines);
  EXPECT_EQ(copy.AngularResolution, 7.5);
  EXPECT_EQ(copy.ArcLength, 12.0);
  EXPECT_EQ(copy.Sharpness, 3.25);
  EXPECT_EQ(copy.PolarHarmonics, 9);
  // Defaults.
  TBallonAssemblerData fresh;
  EXPECT_EQ(fresh.AssemblingType, bat_Distance);
  EXPECT_EQ(fresh.MeshType, bmt_Cube);
  EXPECT_EQ(fresh.AngularResolution, 5.0);
  EXPECT_EQ(fresh.ArcLength, 0.0);
  EXPECT_EQ(fresh.Sharpness, 2.0);
  EXPECT_EQ(fresh.PolarHarmonics, 5);
}

TEST(BallonAssemblerData, DamagedBlocksAreRefused) {
  TBallonAssemblerData d;
  d.AddOrUpdate(1, "a", nullptr);
  TQStreamer s = TQStreamer::CreateInMemory();
  d.SaveToStream(s);
  std::vector<uint8_t> bytes;
  s.ForEachPart([&](const uint8_t* P, int64_t N) { bytes.insert(bytes.end(), P, P + N); });
  auto load = [](const std::vector<uint8_t>& B) {
    TQStreamer r = TQStreamer::CreateInMemory(B);
    TBallonAssemblerData out;
    out.LoadFromStream(r);
    return out.Count();
  };
  EXPECT_EQ(load(bytes), 1);
  // Every truncation fails cleanly.
  for (size_t n = 0; n < bytes.size(); n += 3) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_ANY_THROW(load(cut)) << n;
  }
  // A huge entry count is refused before anything is made.
  for (const int32_t count : {-1, MaxAssemblerEntries + 1, 1000}) {
    TQStreamer h = TQStreamer::CreateInMemory();
    h.WriteBlockBegin(1);
    h.WriteInteger(count);
    h.WriteBlockEnd();
    h.Rewind();
    TBallonAssemblerData out;
    EXPECT_ANY_THROW(out.LoadFromStream(h)) << count;
    EXPECT_EQ(out.Count(), 0);
  }
  // A resolution that is no number.
  TBallonAssemblerData nan;
  nan.AngularResolution = std::nan("");
  TQStreamer n = TQStreamer::CreateInMemory();
  nan.SaveToStream(n);
  n.Rewind();
  TBallonAssemblerData out;
  EXPECT_ANY_THROW(out.LoadFromStream(n));
  // Out-of-range resolutions are brought into the dialog's range for a run.
  TBallonAssemblerData tiny;
  tiny.AngularResolution = 1e-9;
  EXPECT_EQ(TBallonAssemblySettings::From(tiny).AngularResolution, 1.0);
}

}  // namespace
}  // namespace kelo
