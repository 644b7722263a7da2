#include "graph_balloon/docwin/ballon_assembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/normalise.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/balloon_data.h"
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
  // The mesh directions within 15 degrees of the measured ring get a curve;
  // those beyond, near the poles, none (no curve of zeros).
  int32_t reached = 0;
  for (const TMeshPoint& p : mesher.Points) {
    const T3Vector& q = p.Position;
    const double len = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z);
    bool near = false;
    for (int32_t i = 0; i < 36; ++i) {
      const double phi = i * 10.0 * M_PI / 180.0;
      near = near || (q.X * std::cos(phi) + q.Y * std::sin(phi)) / len > std::cos(15.0 * M_PI / 180.0);
    }
    reached += near;
  }
  ASSERT_GT(reached, 0);
  ASSERT_LT(reached, static_cast<int32_t>(mesher.Points.size()));
  ASSERT_EQ(result.GetCount(), reached);
  EXPECT_EQ(total, result.GetCount());
  for (int32_t k = 0; k < result.GetCount(); ++k) {
    const TCurveDataGraph& c = *result.GetCurve(k);
    EXPECT_EQ(c.ExtParams.CoordSystem, cs_Cartesian);
    TComplex v;
    result.GetItemScaledValue(0, k, true, v);
    // Curves measured within 15 degrees (at most about 10 here): their mean.
    EXPECT_NEAR(v.Re, 3.0, 1e-9) << k;
  }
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

// A loudspeaker measured in two planes through its axis (+x): a baffled
// piston's response every 30 degrees around, 12 curves per plane, as the two
// contour plots of a horizontal and a vertical series hold them.
std::unique_ptr<TCurveDataListGraph> PistonPlane(bool Vertical) {
  constexpr int32_t Points = 25;
  auto l = std::make_unique<TCurveDataListGraph>(nullptr);
  l->CreateCurves(Points, 12, TDataKindRec{dom_Frequency, dbl_SoundPressure, 1.0}, true, ut_Frequency, ut_Pressure);
  for (int32_t i = 0; i < 12; ++i) {
    const double angle = 30.0 * i;
    TCurveDataGraph& c = *l->GetCurve(i);
    // Spherical: distance, polar angle from +z, azimuth from +x.
    c.ExtParams.CoordSystem = cs_Spherical;
    c.ExtParams.ParamValues = {2.0, Vertical ? 90.0 - angle : 90.0, Vertical ? 0.0 : angle, 0.0, 0.0};
    c.UpdateParamValue();
    for (int32_t k = 0; k < Points; ++k) {
      const double f = 200.0 * std::pow(2.0, k / 5.0);
      c.AddComplexPoint(PistonTestResponse(f, angle), f);
    }
  }
  l->CheckCurves();
  return l;
}

// A probe for the balloon's interpolation: a curve measured in Direction.
std::unique_ptr<TCurveDataGraph> Probe(const T3Vector& Direction) {
  auto c = std::make_unique<TCurveDataGraph>(nullptr, 0, true, "probe");
  const double l = std::sqrt(Direction.X * Direction.X + Direction.Y * Direction.Y + Direction.Z * Direction.Z);
  c->ExtParams.CoordSystem = cs_Cartesian;
  c->ExtParams.ParamValues = {Direction.X / l, Direction.Y / l, Direction.Z / l, 0.0, 0.0};
  return c;
}

double Magnitude(const TCurveDataBase& C, int32_t I) {
  TComplex v;
  C.GetScaledValue(I, true, v);
  return C.IsPolarComplex() ? v.Re : std::hypot(v.Re, v.Im);
}

// A balloon assembled from the two planes shows the measured values at the
// measured directions and between them values in their range: no white area,
// no null that no curve has, whether the curves are taken straight or a mesh
// is made of them.
TEST(BallonAssembly, TwoMeasuredPlanesGiveAWholeBalloon) {
  auto horizontal = PistonPlane(false);
  auto vertical = PistonPlane(true);
  for (const int32_t type : {bat_Straight, bat_Distance}) {
    SCOPED_TRACE(type);
    TBallonAssemblySettings s;
    s.AssemblingType = type;
    s.MeshType = bmt_Cube;
    s.AngularResolution = s.ArcLength = 5.0;
    TCurveDataListBallon result;
    AssembleBallon({horizontal.get(), vertical.get()}, s, result, {});
    TBallonData balloon;
    ASSERT_TRUE(balloon.Build(result, 1.0));
    ASSERT_GT(balloon.GetTriangleCount(), 0);
    const TCurveDataGraph& first = *result.GetCurve(0);
    const int32_t samples = first.GetPointCount();
    ASSERT_EQ(samples, 25);
    // Every direction of the mesh has a level to colour.
    for (const int32_t q : {0, 12, 24}) {
      balloon.UpdateValues(result, true, first.GetX(q));
      for (int32_t i = 0; i < balloon.GetPointCount(); ++i) {
        if (balloon.Points[i]->Direction == T3Vector{}) continue;
        EXPECT_TRUE(std::isfinite(balloon.GetDisplayValue(bt_LeveldB, i).Re)) << "point " << i << " at sample " << q;
      }
    }
    // The smallest measured magnitude per sample bounds the balloon from below.
    std::vector<double> least(static_cast<size_t>(samples), 1e300);
    for (const TCurveDataListGraph* plane : {horizontal.get(), vertical.get()})
      for (int32_t c = 0; c < plane->GetCount(); ++c) {
        const TCurveDataGraph& curve = *plane->GetCurve(c);
        // At its own direction the balloon gives the curve's values.
        auto probe = Probe(CurvePosition(curve));
        balloon.InterpolateCurve(result, *probe);
        ASSERT_EQ(probe->GetPointCount(), samples);
        for (int32_t q = 0; q < samples; ++q) {
          const double m = Magnitude(curve, q);
          least[static_cast<size_t>(q)] = std::min(least[static_cast<size_t>(q)], m);
          EXPECT_NEAR(Magnitude(*probe, q), m, 1e-9 * m) << "curve " << c << " sample " << q;
        }
      }
    // A polar cut through the unmeasured quadrants, as the polar view draws it.
    for (int32_t deg = 0; deg < 360; deg += 5) {
      const double t = deg * M_PI / 180.0;
      auto probe = Probe({std::cos(t) * 0.3, std::sin(t), std::cos(t)});
      balloon.InterpolateCurve(result, *probe);
      for (int32_t q = 0; q < samples; ++q)
        EXPECT_GE(Magnitude(*probe, q), least[static_cast<size_t>(q)] * (1.0 - 1e-9)) << deg << " deg, sample " << q;
    }
  }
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
