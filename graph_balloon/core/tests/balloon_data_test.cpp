// The balloon data: building from a list (merging, joining, triangulating), the
// values and their scaling, interpolation, the sphere integral with its
// quadrature rules, and the stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/errors.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/geometry.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/sphere_predicates.h"

namespace kelo {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A curve measured at (theta, phi) degrees with the values Value(x) at x = 1..Points.
TCurveDataGraph* AddCurve(TCurveDataListBase& L, double Theta, double Phi,
                          const std::function<TComplex(double)>& Value, bool Complex = false,
                          int32_t Points = 4) {
  TCurveDataGraph* c = L.AddCurve(nullptr, Points, Complex, "c");
  for (int32_t i = 1; i <= Points; ++i) {
    const TComplex v = Value(i);
    c->AddPoint(i, v.Re, v.Im);
  }
  c->UpdateXRange();
  c->ExtParams.CoordSystem = cs_Spherical;
  c->ExtParams.ParamValues[0] = 1.0;
  c->ExtParams.ParamValues[1] = Theta;
  c->ExtParams.ParamValues[2] = Phi;
  return c;
}

TComplex Const(double V) { return {V, 0}; }

// A grid of curves every Step degrees with the constant value Value.
void FillGrid(TCurveDataListBase& L, double Step, double Value = 1.0) {
  for (double th = 0; th <= 180 + 1e-9; th += Step)
    for (double ph = 0; ph < 360 - 1e-9; ph += Step) AddCurve(L, th, ph, [=](double) { return Const(Value); });
}

TEST(BallonData, BuildMergesPointsWithinTheAngle) {
  TCurveDataListBallon list;
  TCurveDataGraph* a = AddCurve(list, 90, 10, Const);
  TCurveDataGraph* b = AddCurve(list, 90, 10.5, Const);
  AddCurve(list, 90, 40, Const);
  TBallonData d;
  d.Notes = "old";
  ASSERT_TRUE(d.Build(list, 1.0));
  ASSERT_GE(d.Points.Count(), 2);
  const TBallonDataPoint& p = *d.Points[0];
  ASSERT_EQ(p.Curves.size(), 2u);
  EXPECT_EQ(p.Curves[0], a);
  EXPECT_EQ(p.Curves[1], b);
  T3Vector mean{}, u;
  for (double ph : {10.0, 10.5}) {
    SphericalToCartesian({1, 90, ph}, true, u);
    mean = {mean.X + u.X, mean.Y + u.Y, mean.Z + u.Z};
  }
  Vec3Normalize(mean, mean);
  EXPECT_NEAR(p.Direction.X, mean.X, 1e-15);
  EXPECT_NEAR(p.Direction.Y, mean.Y, 1e-15);
  EXPECT_EQ(d.Notes, "Number of points merged: 1");
  EXPECT_GT(d.GetTriangleCount(), 0);
}

TEST(BallonData, MergingTakesEachCurveOnce) {
  // B lies within reach of A and of C, which are out of each other's reach.
  TCurveDataListBallon list;
  AddCurve(list, 90, 0, Const);
  AddCurve(list, 90, 1.6, Const);
  AddCurve(list, 90, 0.8, Const);
  TBallonData d;
  for (int32_t i = 0; i < list.GetCount(); ++i) d.AddPoint(list.GetCurve(i));
  EXPECT_EQ(d.MergePoints(1.0), 1);
  ASSERT_EQ(d.Points.Count(), 2);
  EXPECT_EQ(d.Points[0]->Curves.size() + d.Points[1]->Curves.size(), 3u);
}

TEST(BallonData, CloseDirectionsAreJoinedInsteadOfLost) {
  // 0.3 degrees apart: closer than the triangulation's minimum distance, and no merging asked.
  TCurveDataListBallon list;
  FillGrid(list, 30);
  TCurveDataGraph* extra = AddCurve(list, 90, 30.3, Const);
  TBallonData d;
  ASSERT_TRUE(d.Build(list, 0.0));
  int32_t holders = 0;
  size_t curves = 0;
  for (const TBallonDataPoint* p : d.Points) {
    curves += p->Curves.size();
    for (const TCurveDataGraph* c : p->Curves) holders += c == extra;
  }
  EXPECT_EQ(holders, 1);
  // The 12 duplicates of each pole and the extra curve are joined; no curve is lost.
  EXPECT_EQ(curves, static_cast<size_t>(list.GetCount()));
  EXPECT_EQ(d.Notes, "Number of points merged: 23");
  for (const TSphereTriangle& t : d.Triangles)
    for (int32_t v : {t.V0, t.V1, t.V2}) EXPECT_LT(v, d.Points.Count());
}

TEST(BallonData, SingleCurveAndZeroPositions) {
  TCurveDataListBallon one;
  AddCurve(one, 30, 60, Const);
  TBallonData d;
  ASSERT_TRUE(d.Build(one, 1.0));
  EXPECT_EQ(d.Points[0]->Curves.size(), 1u);
  EXPECT_GT(d.Points.Count(), 1);  // the kept auxiliary vertices
  EXPECT_EQ(d.GetTriangleCount(), 2 * d.Points.Count() - 4);
  EXPECT_TRUE(d.Notes.empty());

  TCurveDataListBallon zero;
  TCurveDataGraph* c = AddCurve(zero, 0, 0, Const);
  c->ExtParams.ParamValues[0] = 0.0;  // radius 0
  AddCurve(zero, 90, 0, Const);
  TBallonData z;
  ASSERT_TRUE(z.Build(zero, 1.0));
  bool sawZero = false;
  for (const TBallonDataPoint* p : z.Points)
    if (!p->Curves.empty() && p->Curves[0] == c) {
      sawZero = true;
      EXPECT_EQ(p->Direction, (T3Vector{}));
    }
  EXPECT_TRUE(sawZero);
  EXPECT_GT(z.GetTriangleCount(), 0);

  TCurveDataListBallon empty;
  TBallonData e;
  EXPECT_FALSE(e.Build(empty, 1.0));
}

TEST(BallonData, IcosahedronIsTheDefaultBalloon) {
  TBallonData d;
  d.MakeIcosahedron();
  EXPECT_EQ(d.Points.Count(), 12);
  EXPECT_EQ(d.GetTriangleCount(), 20);
  for (int32_t k = 0; k < 20; ++k) {
    T3Vector v[3];
    d.GetTriangleVertices(k, v);
    EXPECT_GT(OrientSignOrigin(v[0], v[1], v[2]), 0);
  }
  EXPECT_EQ(d.GetDisplayValue(bt_Real, 3).Re, 0.0);
  TRange r;
  EXPECT_TRUE(d.GetDisplayRange(bt_Real, r));
  EXPECT_EQ(r, (TRange{0, 0}));
  TSphereTriangle t;
  T3Vector v[3];
  EXPECT_THROW(d.GetTriangle(20, t, v), Exception);
}

TEST(BallonData, ValuesAndTheirScaling) {
  TCurveDataListBallon list;
  AddCurve(list, 0, 0, [](double x) { return Const(x); });
  AddCurve(list, 90, 0, [](double x) { return Const(-2 * x); });
  AddCurve(list, 180, 0, [](double x) { return Const(3 * x); });
  TBallonData d;
  ASSERT_TRUE(d.Build(list, 1.0));
  d.UpdateValues(list, true, 2.5);
  EXPECT_EQ(d.GetAbscissa(), 2.5);
  EXPECT_FALSE(d.IsComplex());
  EXPECT_EQ(d.GetRawValue(0).Re, 2.5);
  EXPECT_EQ(d.GetRawValue(1).Re, -5.0);
  // Real data: the imaginary part is 0 and the offset is added.
  TBalloonScalingRec s = d.GetScaling();
  s.Amplification.Offset = 1.0;
  s.Amplification.Factor = 2.0;
  d.SetScaling(s);
  EXPECT_TRUE(d.GetScaling().Amplification.Active);
  EXPECT_EQ(d.GetScaledValue(0).Re, 6.0);
  EXPECT_EQ(d.GetScaledValue(0).Im, 0.0);
  TRange r;
  ASSERT_TRUE(d.GetDisplayRange(bt_Real, r));
  EXPECT_EQ(r, (TRange{-9.0, 16.0}));  // the auxiliary points (value 0) do not count
  // The curves' own gain is in their values once, not twice.
  TCurveDataListBallon gained;
  AddCurve(gained, 0, 0, Const)->Scaling.Amplification = {true, 1.0, 6.0, 0.0};
  AddCurve(gained, 180, 0, Const)->Scaling.Amplification = {true, 1.0, 6.0, 0.0};
  TBallonData g;
  ASSERT_TRUE(g.Build(gained, 1.0));
  g.UpdateValues(gained, true, 1.0);
  EXPECT_NEAR(g.GetScaledValue(0).Re, std::pow(10.0, 6.0 / 20.0), 1e-12);
}

TEST(BallonData, ComplexValuesAndTheirDisplayRange) {
  TCurveDataListBallon list;
  AddCurve(list, 0, 0, [](double) { return TComplex{1, -3}; }, true);
  AddCurve(list, 180, 0, [](double) { return TComplex{2, 5}; }, true);
  TBallonData d;
  ASSERT_TRUE(d.Build(list, 1.0));
  d.UpdateValues(list, true, 1.0);
  EXPECT_TRUE(d.IsComplex());
  TRange r;
  ASSERT_TRUE(d.GetDisplayRange(bt_Complex, r));
  EXPECT_EQ(r, (TRange{-3, 5}));
  ASSERT_TRUE(d.GetDisplayRange(bt_Real, r));
  EXPECT_EQ(r, (TRange{1, 2}));
  // The conjugate flag and a complex offset (not applied to complex data).
  TBalloonScalingRec s = d.GetScaling();
  s.PhaseCorrection.InvertPhase = true;
  s.Amplification.Offset = 10;
  d.SetScaling(s);
  EXPECT_EQ(d.GetScaledValue(0).Im, 3.0);
  EXPECT_EQ(d.GetScaledValue(0).Re, 1.0);
  // Held as magnitude and phase, the raw value is turned back into (re, im).
  d.Points[0]->Value = {2.0, 90.0};
  d.SetComplex(true, true);
  EXPECT_NEAR(d.GetRawValue(0).Re, 0.0, 1e-15);
  EXPECT_NEAR(d.GetRawValue(0).Im, 2.0, 1e-15);
}

// A curve at the Cartesian position P.
TCurveDataGraph* AddCurveAt(TCurveDataListBase& L, const T3Vector& P, const std::function<TComplex(double)>& Value,
                            int32_t Points = 4) {
  TCurveDataGraph* c = AddCurve(L, 0, 0, Value, false, Points);
  c->ExtParams.CoordSystem = cs_Cartesian;
  c->ExtParams.ParamValues[0] = P.X;
  c->ExtParams.ParamValues[1] = P.Y;
  c->ExtParams.ParamValues[2] = P.Z;
  return c;
}

// An auxiliary direction that the triangulation keeps between two measured
// planes takes its value from the measured directions around it; one in a
// region that nothing measured keeps showing no value.
TEST(BallonData, GapsBetweenMeasuredDirectionsAreFilled) {
  TCurveDataListBallon planes;
  for (double a = 0; a < 360 - 1e-9; a += 30) {
    AddCurve(planes, 90, a, [](double) { return Const(1.0); });  // the equator
    if (a != 0 && a != 180) AddCurve(planes, a, 0, [](double) { return Const(3.0); });  // a meridian
  }
  TBallonData d;
  ASSERT_TRUE(d.Build(planes, 1.0));
  d.UpdateValues(planes, true, 2.0);
  int32_t filled = 0;
  for (int32_t i = 0; i < d.GetPointCount(); ++i) {
    const TBallonDataPoint& p = *d.Points[i];
    const double v = d.GetScaledValue(i).Re;
    EXPECT_GE(v, 1.0 - 1e-12) << i;
    EXPECT_LE(v, 3.0 + 1e-12) << i;
    filled += p.Curves.empty();
  }
  EXPECT_GT(filled, 0);  // the gaps' auxiliary directions are there, and filled
  // The scaled magnitudes the integral and the cuts use agree with the values.
  for (int32_t t = 0; t < d.GetTriangleCount(); ++t) {
    double m[3];
    d.GetTriangleMagnitudesAt(t, 2.0, m);
    for (double v : m) EXPECT_GE(v, 1.0 - 1e-12) << t;
  }

  TCurveDataListBallon cap;
  for (double th = 0; th <= 60 + 1e-9; th += 15)
    for (double ph = 0; ph < 360 - 1e-9; ph += 30) AddCurve(cap, th, ph, [](double) { return Const(2.0); });
  TBallonData h;
  ASSERT_TRUE(h.Build(cap, 1.0));
  h.UpdateValues(cap, true, 2.0);
  int32_t empty = 0;
  for (int32_t i = 0; i < h.GetPointCount(); ++i)
    if (h.Points[i]->Curves.empty()) {
      EXPECT_EQ(h.GetScaledValue(i).Re, 0.0) << i;
      ++empty;
    }
  EXPECT_GT(empty, 0);
}

// The icosahedron's directions with values (i + 1) x at direction i: a mesh of its 20 faces.
struct TIcosahedronBalloon {
  TSphereBaseFaces Faces;
  TSphereBaseVertices Base;
  TCurveDataListBallon List;
  TBallonData Data;
  bool Built = false;
  TIcosahedronBalloon() {
    InitSphereBaseVertices(Faces, Base);
    for (int i = 0; i < 12; ++i)
      AddCurveAt(List, Base[static_cast<size_t>(i)], [i](double x) { return Const((i + 1) * x); });
    Built = Data.Build(List, 1.0);
  }
};

TEST(BallonData, InterpolationOnVertexEdgeAndWithoutHit) {
  TIcosahedronBalloon ico;
  auto& [faces, base, list, d, built] = ico;
  ASSERT_TRUE(built);
  ASSERT_EQ(d.GetTriangleCount(), 20);
  auto at = [&](const T3Vector& P) {
    TCurveDataListBallon scratch;
    TCurveDataGraph* c = AddCurveAt(scratch, P, Const, 1);
    d.InterpolateCurve(list, *c);
    std::vector<double> v;
    for (int32_t i = 0; i < c->Count; ++i) {
      TComplex p;
      c->GetPoint(i, p);
      v.push_back(p.Re);
    }
    EXPECT_EQ(c->Count, 4);
    EXPECT_EQ(c->GetX(3), 4.0);
    return v;
  };
  EXPECT_NEAR(at(base[4])[1], 10.0, 1e-9);  // vertex 4 (value 5 x) at x = 2
  // Vertices 0 (1, q, 0) and 1 (1, -q, 0) share an edge: (1, 0, 0) lies on it.
  EXPECT_NEAR(at({1, 0, 0})[0], 1.5, 1e-9);
  // A face centre weighs its three corners alike.
  const auto& f = faces[0];
  T3Vector centre{};
  for (int k = 0; k < 3; ++k) {
    const T3Vector& b = base[static_cast<size_t>(f[static_cast<size_t>(k)])];
    centre = {centre.X + b.X, centre.Y + b.Y, centre.Z + b.Z};
  }
  EXPECT_NEAR(at(centre)[0], (f[0] + f[1] + f[2] + 3) / 3.0, 1e-9);
  // A balloon without triangles gives zeros.
  TBallonData none;
  none.AddPoint(list.GetCurve(0));
  {
    TCurveDataListBallon scratch;
    TCurveDataGraph* c = AddCurve(scratch, 10, 10, Const, false, 1);
    none.InterpolateCurve(list, *c);
    ASSERT_EQ(c->Count, 4);
    TComplex p;
    c->GetPoint(2, p);
    EXPECT_EQ(p.Re, 0.0);
  }
  TCurveDataListBallon emptyList;
  TCurveDataGraph scratch(nullptr);
  EXPECT_THROW(d.InterpolateCurve(emptyList, scratch), Exception);
}

// A rotated balloon shows at R v what it measured at v, with R = Rx(a) Ry(b) Rz(c); a turn
// about one axis alone counts as much as any other.
TEST(BallonData, RotationMovesEveryMeasuredDirection) {
  TIcosahedronBalloon ico;
  auto& [faces, base, list, d, built] = ico;
  ASSERT_TRUE(built);
  const auto turn = [](const T3Vector& V, int Axis, double Deg) {
    const double c = std::cos(Deg * kPi / 180), s = std::sin(Deg * kPi / 180);
    switch (Axis) {
      case 0: return T3Vector{V.X, c * V.Y - s * V.Z, s * V.Y + c * V.Z};
      case 1: return T3Vector{c * V.X + s * V.Z, V.Y, -s * V.X + c * V.Z};
      default: return T3Vector{c * V.X - s * V.Y, s * V.X + c * V.Y, V.Z};
    }
  };
  const T3Vector cases[] = {{0, 0, 90}, {0, 0, -37}, {0, 0, 720.5}, {90, 0, 0}, {0, 45, 0}, {30, -45, 100}, {0, 0, 0}};
  for (const T3Vector& a : cases) {
    SCOPED_TRACE(::testing::Message() << "rotation " << a.X << " " << a.Y << " " << a.Z);
    d.SetRotation({a, false});
    EXPECT_EQ(d.GetRotation().Active, a.X != 0 || a.Y != 0 || a.Z != 0);
    for (int i = 0; i < 12; ++i) {
      const T3Vector p = turn(turn(turn(base[static_cast<size_t>(i)], 2, a.Z), 1, a.Y), 0, a.X);
      TCurveDataListBallon scratch;
      TCurveDataGraph* c = AddCurveAt(scratch, p, Const, 1);
      d.InterpolateCurve(list, *c);
      ASSERT_EQ(c->Count, 4);
      TComplex v;
      c->GetPoint(0, v);
      EXPECT_NEAR(v.Re, i + 1.0, 1e-9) << "vertex " << i;
    }
    // The mesh's own vertices turn alike.
    T3Vector tri[3];
    TSphereTriangle t;
    d.GetTriangle(0, t, tri);
    const T3Vector want = turn(turn(turn(d.Points[t.V0]->Direction, 2, a.Z), 1, a.Y), 0, a.X);
    EXPECT_NEAR(tri[0].X, want.X, 1e-12);
    EXPECT_NEAR(tri[0].Y, want.Y, 1e-12);
    EXPECT_NEAR(tri[0].Z, want.Z, 1e-12);
  }
  // The stored block keeps a turn about z alone in force.
  d.SetRotation({{0, 0, 90}, false});
  TQStreamer s = TQStreamer::CreateInMemory();
  d.SaveToStream(s);
  s.Rewind();
  TBallonData back;
  back.LoadFromStream(s, true);
  EXPECT_TRUE(back.GetRotation().Active);
  ASSERT_EQ(back.GetTriangleCount(), d.GetTriangleCount());
  T3Vector a[3], b[3];
  TSphereTriangle t;
  d.GetTriangle(0, t, a);
  back.GetTriangle(0, t, b);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(b[k].X, a[k].X, 1e-12);
    EXPECT_NEAR(b[k].Y, a[k].Y, 1e-12);
  }
}

double Monomial(double Xi, double Eta, int A, int B) { return std::pow(Xi, A) * std::pow(Eta, B); }

// The exact mean of xi^a eta^b over the reference triangle: 2 a! b! / (a + b + 2)!.
double ExactMean(int A, int B) { return 2.0 * std::tgamma(A + 1) * std::tgamma(B + 1) / std::tgamma(A + B + 3); }

TEST(BallonQuadrature, RulesSumToOneAndAreExactToTheirDegree) {
  struct TRule {
    int32_t N;
    int32_t Count;
    int Degree;
  };
  for (const TRule& rule : {TRule{9, 9, 4}, TRule{-7, 7, 5}, TRule{-16, 16, 8}, TRule{16, 16, 6}}) {
    SCOPED_TRACE(rule.N);
    SetTriangleQuadrature(rule.N);
    ASSERT_EQ(GetQuadratureCount(), rule.Count);
    double sum = 0;
    for (int32_t k = 0; k < rule.Count; ++k) sum += GetQuadratureWeight(k);
    EXPECT_NEAR(sum, 1.0, 1e-14);
    for (int a = 0; a <= rule.Degree; ++a)
      for (int b = 0; a + b <= rule.Degree; ++b) {
        double q = 0;
        for (int32_t k = 0; k < rule.Count; ++k) {
          double xi, eta;
          GetQuadratureCoords(k, xi, eta);
          q += GetQuadratureWeight(k) * Monomial(xi, eta, a, b);
        }
        EXPECT_NEAR(q, ExactMean(a, b), 1e-12) << "xi^" << a << " eta^" << b;
      }
  }
  SetTriangleQuadrature(9);
  const T3Vector tri[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double xi, eta;
  GetQuadratureCoords(4, xi, eta);
  const T3Vector p = GetQuadraturePoint(4, tri);
  EXPECT_DOUBLE_EQ(p.X, xi);
  EXPECT_DOUBLE_EQ(p.Y, eta);
}

TEST(BallonData, IntegralOfAUnitBalloon) {
  SetTriangleQuadrature(9);
  TCurveDataListBallon list;
  FillGrid(list, 5);
  TBallonData d;
  ASSERT_TRUE(d.Build(list, 0.1));
  double sum, area;
  d.IntegrateSquare(false, sum, area, 2.0);
  EXPECT_NEAR(sum, area * 0.5, 1e-9);
  EXPECT_NEAR(area, 4 * kPi, 0.02);
  double power, area2;
  d.IntegrateSquare(true, power, area2, 2.0);
  EXPECT_NEAR(power, area / (2 * AirImpedance()), 1e-9);
}

std::vector<uint8_t> Bytes(TQStreamer& S) { return {S.GetMemory(), S.GetMemory() + S.GetSize()}; }

TEST(BallonData, StoredBlockRoundTrip) {
  TCurveDataListBallon list;
  FillGrid(list, 45);
  TBallonData d;
  ASSERT_TRUE(d.Build(list, 1.0));
  d.UpdateValues(list, true, 3.0);
  d.Title = "Level";
  d.SetNotes("a note");
  TBalloonScalingRec s;
  s.Domain = dom_Frequency;
  s.LevelRef = 2e-5;
  s.LevelType = 5;
  s.ValueFactor = 3;
  s.PhaseCorrection = {false, true, 0.001, 0.5, 45};
  s.Amplification = {false, 2, 6, 0.25};
  d.SetScaling(s);
  d.SetRotation({{10, 20, 30}, false});
  TQStreamer out = TQStreamer::CreateInMemory();
  d.SaveToStream(out);
  const std::vector<uint8_t> bytes = Bytes(out);

  // The nested scaling block: domain, reference, level type, factor, delay, distance,
  // offset angle, conjugate, gain, factor, offset.
  TQStreamer in = TQStreamer::CreateInMemory(bytes);
  in.ReadBlockBegin(1);
  uint64_t stamp = 0;
  in.ReadStamp(stamp);
  EXPECT_EQ(static_cast<int64_t>(stamp), d.Stamp);
  std::string text;
  for (int i = 0; i < 3; ++i) in.ReadString(text);
  double x;
  in.ReadDateTime(x);
  bool flag;
  in.ReadBoolean(flag);
  in.ReadBoolean(flag);
  int32_t e;
  in.ReadEnum(e);
  in.ReadDouble(x);
  EXPECT_EQ(x, 3.0);
  in.ReadEnum(e);
  in.ReadBlockBegin(1);
  std::vector<double> got;
  in.ReadEnum(e);
  EXPECT_EQ(e, dom_Frequency);
  in.ReadDouble(x);
  got.push_back(x);
  in.ReadEnum(e);
  EXPECT_EQ(e, 5);
  for (int i = 0; i < 4; ++i) {
    in.ReadDouble(x);
    got.push_back(x);
  }
  in.ReadBoolean(flag);
  EXPECT_TRUE(flag);
  for (int i = 0; i < 3; ++i) {
    in.ReadDouble(x);
    got.push_back(x);
  }
  EXPECT_EQ(got, (std::vector<double>{2e-5, 3, 0.001, 0.5, 45, 6, 2, 0.25}));

  TBallonData back;
  TQStreamer again = TQStreamer::CreateInMemory(bytes);
  back.LoadFromStream(again, true);
  EXPECT_EQ(back.Stamp, d.Stamp);
  EXPECT_EQ(back.Title, "Level");
  EXPECT_EQ(back.Notes, d.Notes);
  EXPECT_EQ(back.GetScaling(), d.GetScaling());
  EXPECT_TRUE(back.GetScaling().PhaseCorrection.Active);
  EXPECT_TRUE(back.GetRotation().Active);
  EXPECT_EQ(back.GetAbscissa(), 3.0);
  ASSERT_EQ(back.Points.Count(), d.Points.Count());
  ASSERT_EQ(back.GetTriangleCount(), d.GetTriangleCount());
  for (int32_t k = 0; k < back.GetTriangleCount(); ++k) {
    EXPECT_EQ(back.Triangles[static_cast<size_t>(k)].V0, d.Triangles[static_cast<size_t>(k)].V0);
    EXPECT_EQ(back.Triangles[static_cast<size_t>(k)].Kind, 0);
  }
  back.RelinkCurves(list);
  for (int32_t i = 0; i < back.Points.Count(); ++i) EXPECT_EQ(back.Points[i]->Curves, d.Points[i]->Curves);
  // Without KeepStamp the object keeps its own stamp; a missing curve is dropped.
  TBallonData fresh;
  const int64_t own = fresh.Stamp;
  TQStreamer third = TQStreamer::CreateInMemory(bytes);
  fresh.LoadFromStream(third, false);
  EXPECT_EQ(fresh.Stamp, own);
  TCurveDataListBallon other;
  fresh.RelinkCurves(other);
  for (const TBallonDataPoint* p : fresh.Points) EXPECT_TRUE(p->Curves.empty());
}

TEST(BallonData, DamagedBlocksLeaveTheBalloonAlone) {
  TCurveDataListBallon list;
  FillGrid(list, 90);
  TBallonData d;
  ASSERT_TRUE(d.Build(list, 1.0));
  TQStreamer out = TQStreamer::CreateInMemory();
  d.SaveToStream(out);
  std::vector<uint8_t> bytes = Bytes(out);
  // The last triangle's last index (before the block trailer) pointing past the points.
  const size_t at = bytes.size() - 4 - 4;
  int32_t bad = d.Points.Count();
  std::memcpy(&bytes[at], &bad, 4);
  TBallonData target;
  target.MakeIcosahedron();
  TQStreamer in = TQStreamer::CreateInMemory(bytes);
  EXPECT_THROW(target.LoadFromStream(in, true), EStreamReadError);
  EXPECT_EQ(target.Points.Count(), 12);
  EXPECT_EQ(target.GetTriangleCount(), 20);
  // Truncated anywhere: the file-reading error, never a crash.
  for (size_t n = 0; n < bytes.size(); n += 7) {
    TQStreamer cut = TQStreamer::CreateInMemory(bytes.data(), static_cast<int64_t>(n));
    TBallonData t;
    EXPECT_THROW(t.LoadFromStream(cut, false), Exception) << n;
  }
}

}  // namespace
}  // namespace kelo
