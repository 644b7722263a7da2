/*
 * Makes sets of directions on a sphere, fills test balloons from them and averages curves by their
 * angle to a given direction. The grid and random generators append to Points as they go, passing
 * each candidate through AdmitOctant. Refined polyhedra take another path: refine splits flat
 * faces recursively, projects the resulting elements onto the sphere and only then derives Points
 * from their merged corners. Points accumulates over successive calls, whereas Elements and
 * SplitCount start afresh with each refinement. The averaging functions at the end need no mesher
 * and share one angle measure, AngleBetween.
 */
#include "graph_balloon/core/balloon_mesher.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/errors.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/geometry.h"
#include "foundation/math/numeric.h"
#include "graph_balloon/core/balloon_list.h"

namespace kelo {

const char* const SMesherOverflow = "Overflow in ballon Mesh-plot auto-mesher.";

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

T3Vector Scaled(const T3Vector& V, double Length) {
  T3Vector w;
  Vec3ScaleToLength(V, w, Length);
  return w;
}

T3Vector ToSpherical(const T3Vector& V) {
  T3Vector s;
  CartesianToSpherical(V, false, s);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- points

void TBallonMesher::AddPointCartesian(const T3Vector& Position) { AddPoint(Position, ToSpherical(Position)); }

void TBallonMesher::AddPoint(const T3Vector& Position, const T3Vector& Spherical) {
  Points.push_back({Position, Spherical});
}

void TBallonMesher::GridCounts(double Step, int32_t& PhiCount, int32_t& ThetaCount) {
  // A step of zero, below zero or NaN counts as 1 degree, and the bounds apply before the cast so
  // that a tiny step cannot overflow int32. Five degrees give 72 azimuths and 37 polar angles:
  // both poles are sampled, while azimuth 360 would repeat 0. A step of 200 ends at the minimum of
  // 2 and 3.
  const double s = Step > 0 ? Step : 1.0;
  PhiCount = static_cast<int32_t>(std::max(2.0, std::min(1e6, std::floor(360.0 / s))));
  ThetaCount = static_cast<int32_t>(std::max(3.0, std::min(1e6, std::floor(180.0 / s) + 1.0)));
}

// The bit number is the azimuth quadrant, plus 4 from the equator downwards: theta 100 and phi 200
// degrees give quadrant 2 and so bit 6. An empty set returns before the range check; otherwise an
// azimuth outside [0, 2 pi), or NaN, is refused.
bool TBallonMesher::AdmitOctant(uint8_t Octants, const T3Vector& Spherical) {
  if (Octants == 0) return true;
  const double phi = Spherical.Z;
  if (!(phi >= 0.0 && phi < 2.0 * kPi)) return false;
  int32_t q = static_cast<int32_t>(phi / (kPi / 2.0));
  // Should the division round up to 4 just below 2 pi, the direction would spill into the wrong
  // half without this limit.
  q = std::min(q, 3);
  if (Spherical.Y >= kPi / 2.0) q += 4;
  return (Octants >> q) & 1;
}

double TBallonMesher::uniform() {
  // Seeding waits for the first draw, so a seed set beforehand is kept and gives a repeatable
  // sequence.
  if (!Seeded) seedFromClock();
  return std::uniform_real_distribution<double>(0.0, 1.0)(Random);
}

void TBallonMesher::seedFromClock() {
  Random.seed(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  Seeded = true;
}

// ---------------------------------------------------------------- generators

void TBallonMesher::Generate(int32_t Type, uint8_t Octants, double Resolution, double Radius) {
  switch (Type) {
    case bmg_RegularGrid: RegularGrid(Octants, Resolution, Radius); break;
    case bmg_CubeGrid: CubeGrid(Octants, Resolution, Radius); break;
    case bmg_Octahedron: Octahedron(Octants, Resolution, Radius); break;
    case bmg_Icosahedron:
      // Resolution 0 would give refine an edge limit of zero, which no real edge meets, and the
      // run would end in the overflow error. The plain vertices are made instead.
      if (Resolution != 0) Icosahedron(Octants, Resolution, Radius);
      else IcosahedronVertices(Octants, false, Radius);
      break;
    default: break;
  }
}

void TBallonMesher::GenerateByType(int32_t Type, uint8_t Octants, double Resolution, double Radius) {
  switch (Type) {
    case bmt_RegularGrid:
    case bmt_SphericalHarmonics: RegularGrid(Octants, Resolution, Radius); break;
    case bmt_CubeGrid: CubeGrid(Octants, Resolution, Radius); break;
    case bmt_RandomAngles: RandomAngles(Octants, Resolution, Radius); break;
    case bmt_RandomCube: RandomCube(Octants, Resolution, Radius); break;
    case bmt_Octahedron: Octahedron(Octants, Resolution, Radius); break;
    case bmt_Icosahedron: IcosahedronVertices(Octants, false, Radius); break;
    case bmt_IcosahedronCentres: IcosahedronVertices(Octants, true, Radius); break;
    case bmt_SinglePoint: SinglePoint(Radius); break;
    default: break;
  }
}

void TBallonMesher::RegularGrid(uint8_t Octants, double Step, double Radius) {
  int32_t nPhi, nTheta;
  GridCounts(Step, nPhi, nTheta);
  for (int32_t i = 0; i < nTheta; ++i) {
    // Dividing by nTheta - 1 puts the first and last rows on the poles, where the nPhi points of a
    // row share one position and differ in their stored azimuth. The real spacing follows the
    // counts: a step of 7 degrees gives 26 rows, 7.2 degrees apart.
    const double theta = i * kPi / (nTheta - 1);
    for (int32_t j = 0; j < nPhi; ++j) {
      const T3Vector s{Radius, theta, j * 2.0 * kPi / nPhi};
      if (!AdmitOctant(Octants, s)) continue;
      T3Vector v;
      SphericalToCartesian(s, false, v);
      AddPoint(v, s);
    }
  }
}

void TBallonMesher::CubeGrid(uint8_t Octants, double Step, double Radius) {
  // At least two points per edge: one would make the step 1 / (n - 1) infinite.
  const int32_t n = Step > 0 ? static_cast<int32_t>(std::clamp(std::floor(90.0 / Step), 2.0, 10000.0)) : 2;
  // A step of 5 degrees gives 18 points per edge, 1/17 apart on a cube of edge length 1.
  const double d = 1.0 / (n - 1);
  auto add = [&](const T3Vector& c) {
    const T3Vector v = Scaled(c, Radius);
    const T3Vector s = ToSpherical(v);
    if (AdmitOctant(Octants, s)) AddPoint(v, s);
  };
  // The four side faces run around the z axis. Each leaves out its last column, because that is
  // the first column of the next face; including it would duplicate the vertical edges.
  for (int32_t r = 0; r <= n - 2; ++r)
    for (int32_t q = 0; q <= n - 1; ++q) {
      const double u = r * d - 0.5, v = q * d - 0.5;
      add({0.5, u, v});
      add({-u, 0.5, v});
      add({-0.5, -u, v});
      add({u, -0.5, v});
    }
  // The top and bottom faces add only their interior, since the side faces already hold their
  // borders. With n = 3 this makes 24 + 2 = 26 points, with n = 2 just the 8 corners.
  for (int32_t r = 1; r <= n - 2; ++r)
    for (int32_t q = 1; q <= n - 2; ++q) {
      const double u = r * d - 0.5, v = q * d - 0.5;
      add({u, v, 0.5});
      add({u, v, -0.5});
    }
}

void TBallonMesher::RandomAngles(uint8_t Octants, double Step, double Radius) {
  int32_t nPhi, nTheta;
  GridCounts(Step, nPhi, nTheta);
  const int64_t count = static_cast<int64_t>(nPhi) * nTheta;
  for (int64_t i = 0; i < count; ++i) {
    // Theta is uniform in angle rather than in area, so the directions crowd towards the poles.
    // Draws refused by the octant set are not replaced, which leaves fewer points than count.
    const double theta = uniform() * kPi;
    const T3Vector s{Radius, theta, uniform() * 2.0 * kPi};
    if (!AdmitOctant(Octants, s)) continue;
    T3Vector v;
    SphericalToCartesian(s, false, v);
    AddPoint(v, s);
  }
}

void TBallonMesher::RandomCube(uint8_t Octants, double Step, double Radius) {
  int32_t nPhi, nTheta;
  GridCounts(Step, nPhi, nTheta);
  const int64_t count = static_cast<int64_t>(nPhi) * nTheta;
  auto coordinate = [&] {
    // One draw picks the sign and a second the magnitude, so a point consumes six draws. Changing
    // their order changes the balloon that a given seed produces.
    const double sign = uniform() - 0.5 < 0 ? -1.0 : 1.0;
    return sign * uniform();
  };
  for (int64_t i = 0; i < count; ++i) {
    const T3Vector c{coordinate(), coordinate(), coordinate()};
    // The cube's centre has no direction and cannot be scaled to the radius.
    if (c.X == 0 && c.Y == 0 && c.Z == 0) continue;
    const T3Vector v = Scaled(c, Radius);
    const T3Vector s = ToSpherical(v);
    if (AdmitOctant(Octants, s)) AddPoint(v, s);
  }
}

void TBallonMesher::SinglePoint(double Radius) {
  const T3Vector s{Radius, 20.0 * kDegToRad, 20.0 * kDegToRad};
  T3Vector v;
  SphericalToCartesian(s, false, v);
  AddPoint(v, s);
}

void TBallonMesher::IcosahedronVertices(uint8_t Octants, bool FaceCentres, double Radius) {
  TSphereBaseFaces faces;
  TSphereBaseVertices base;
  InitSphereBaseVertices(faces, base);
  auto add = [&](const T3Vector& c) {
    const T3Vector v = Scaled(c, Radius);
    const T3Vector s = ToSpherical(v);
    if (AdmitOctant(Octants, s)) AddPoint(v, s);
  };
  for (const T3Vector& b : base) add(b);
  if (!FaceCentres) return;
  for (const auto& f : faces) {
    const T3Triangle t{{Scaled(base[static_cast<size_t>(f[0])], 1.0), Scaled(base[static_cast<size_t>(f[1])], 1.0),
                        Scaled(base[static_cast<size_t>(f[2])], 1.0)}};
    // The three corners are equally far from the origin, so the normal of their plane runs through
    // the middle of the face. The 20 normals follow the 12 vertices in Points.
    T3Vector n;
    TriangleUnitNormal(t, n);
    add(n);
  }
}

void TBallonMesher::Octahedron(uint8_t Octants, double Resolution, double Radius) {
  const double b = Radius;
  const T3Vector ring[4] = {{b, 0, 0}, {0, b, 0}, {-b, 0, 0}, {0, -b, 0}};
  std::vector<std::array<T3Vector, 3>> faces;
  for (int32_t half = 0; half < 2; ++half)
    for (int32_t q = 0; q < 4; ++q) {
      // The bit numbering is that of AdmitOctant, but whole faces are chosen here instead of
      // points. Bit 6, for example, is q = 2 in the lower half: the face between -x, -y and -z.
      // Corners on the border of a chosen octant are therefore kept.
      const int32_t bit = q + 4 * half;
      if (Octants != 0 && !((Octants >> bit) & 1)) continue;
      faces.push_back({ring[q], ring[(q + 1) % 4], T3Vector{0, 0, half == 0 ? b : -b}});
    }
  refine(faces, Resolution, Radius);
}

void TBallonMesher::Icosahedron(uint8_t, double Resolution, double Radius) {
  TSphereBaseFaces faces;
  TSphereBaseVertices base;
  InitSphereBaseVertices(faces, base);
  std::vector<std::array<T3Vector, 3>> list;
  for (const auto& f : faces)
    list.push_back({base[static_cast<size_t>(f[0])], base[static_cast<size_t>(f[1])], base[static_cast<size_t>(f[2])]});
  refine(list, Resolution, Radius);
}

void TBallonMesher::refine(const std::vector<std::array<T3Vector, 3>>& Faces, double Resolution, double Radius) {
  SplitCount = 0;
  Elements.clear();
  // The limit is an arc length: 5 degrees at radius 1 give 0.0873 x 1.6 = 0.140. It is compared
  // with edges of the flat faces, before the projection stretches them.
  const double threshold = Resolution * kDegToRad * 1.6 * Radius;
  try {
    for (const auto& f : Faces) subdivide(f[0], f[1], f[2], threshold);
  } catch (...) {
    // The points made so far stay.
    for (TMeshElement& e : Elements)
      for (T3Vector& v : e.Vertices) v = Scaled(v, Radius);
    // Merging before the rethrow fills Points and the corner indices from the elements finished so
    // far, so a caller that catches the error still has a matching pair.
    mergeCorners();
    throw;
  }
  // Midpoints lie inside the sphere: the one between (1, 0, 0) and (0, 1, 0) has length 0.707. The
  // projection has to come before the merge, which compares final positions.
  for (TMeshElement& e : Elements)
    for (T3Vector& v : e.Vertices) v = Scaled(v, Radius);
  mergeCorners();
}

void TBallonMesher::subdivide(const T3Vector& P0, const T3Vector& P1, const T3Vector& P2, double Threshold) {
  // Each call counts, including those that end in a finished element: a face split once costs 3
  // calls.
  if (++SplitCount > MaxSplits) throw Exception(SMesherOverflow);
  const double a = Vec3Distance(P0, P1), b = Vec3Distance(P0, P2), c = Vec3Distance(P1, P2);
  const double e = std::max({a, b, c});
  // Whether an edge is halved depends on its length alone, and the cut is at its midpoint. Two
  // faces sharing an edge therefore cut it at the same places, which lets mergeCorners join them
  // without gaps.
  if (e > Threshold) {
    T3Vector m;
    // The exact comparison works because e is a copy of one of the three lengths. On a tie the
    // earlier edge is cut, and both halves keep the corner order of their parent.
    if (a == e) {
      Vec3Midpoint(P0, P1, m);
      subdivide(P0, m, P2, Threshold);
      subdivide(m, P1, P2, Threshold);
    } else if (b == e) {
      Vec3Midpoint(P0, P2, m);
      subdivide(P0, P1, m, Threshold);
      subdivide(m, P1, P2, Threshold);
    } else {
      Vec3Midpoint(P1, P2, m);
      subdivide(P0, P1, m, Threshold);
      subdivide(P0, m, P2, Threshold);
    }
    return;
  }
  TMeshElement el;
  el.Vertices[0] = P0;
  el.Vertices[1] = P1;
  el.Vertices[2] = P2;
  Elements.push_back(el);
}

// One mesh point per distinct corner (corners within 1e-6 are the same point), in
// the order in which the elements first reach them.
void TBallonMesher::mergeCorners() {
  constexpr double kSame = 1e-6;
  // The cells are filled in this run only, so points already in Points from earlier calls are not
  // merged with the new ones.
  std::unordered_map<int64_t, std::vector<int32_t>> cells;
  auto key = [](const T3Vector& v, int64_t dx, int64_t dy, int64_t dz) {
    // The clamp keeps the cast and the products below within int64. Distinct cells may share a
    // key, which costs only extra comparisons because the distance decides.
    auto c = [](double x) { return static_cast<int64_t>(std::clamp(std::floor(x / kSame), -1e9, 1e9)); };
    const int64_t x = c(v.X) + dx, y = c(v.Y) + dy, z = c(v.Z) + dz;
    return (x * 73856093) ^ (y * 19349663) ^ (z * 83492791);
  };
  for (TMeshElement& e : Elements)
    for (int k = 0; k < 3; ++k) {
      const T3Vector& v = e.Vertices[k];
      int32_t found = -1;
      // Two corners closer than the tolerance can fall on either side of a cell border, so the 26
      // neighbouring cells are searched as well.
      for (int64_t dx = -1; dx <= 1 && found < 0; ++dx)
        for (int64_t dy = -1; dy <= 1 && found < 0; ++dy)
          for (int64_t dz = -1; dz <= 1 && found < 0; ++dz) {
            auto it = cells.find(key(v, dx, dy, dz));
            if (it == cells.end()) continue;
            for (int32_t p : it->second) {
              // An element keeps three distinct corners: at a very small radius two of them could
              // come within the tolerance, and the later one then gets a point of its own.
              const bool taken = (k > 0 && e.Corners[0] == p) || (k > 1 && e.Corners[1] == p);
              if (!taken && Vec3Distance(Points[static_cast<size_t>(p)].Position, v) < kSame) {
                found = p;
                break;
              }
            }
          }
      if (found < 0) {
        found = static_cast<int32_t>(Points.size());
        AddPointCartesian(v);
        cells[key(v, 0, 0, 0)].push_back(found);
      }
      e.Corners[k] = found;
    }
}

// ---------------------------------------------------------------- balloon list procedures

void MakeTestBalloonList(int32_t Type, TCurveDataListBallon& List, uint32_t Seed) {
  // The destructor runs the curve check on normal return and on an exception alike. It swallows
  // errors because an exception leaving a destructor would end the program.
  struct TCheckAtEnd {
    TCurveDataListBallon& L;
    ~TCheckAtEnd() {
      try {
        L.CheckCurves();
      } catch (...) {
      }
    }
  } check{List};
  TBallonMesher mesher;
  if (Seed != 0) mesher.SeedRandom(Seed);
  List.Clear();
  mesher.GenerateByType(Type, 0, 5.0, 1.0);
  const bool harmonics = Type == bmt_SphericalHarmonics;
  const int32_t samples = harmonics ? 100 : 200;
  const TDataKindRec dk{dom_Frequency, 0, 1.0};
  List.CreateCurves(samples, static_cast<int32_t>(mesher.Points.size()), dk, !harmonics, ut_Frequency, ut_Pressure);
  std::vector<std::pair<int32_t, int32_t>> lm;
  // The pairs come out at index l * l + l + m, so l = 2, m = -1 is entry 5. Degrees 0 to 9 give
  // 100 pairs, matching the sample count for harmonics.
  for (int32_t l = 0; l <= 9; ++l)
    for (int32_t m = -l; m <= l; ++m) lm.emplace_back(l, m);
  for (size_t i = 0; i < mesher.Points.size(); ++i) {
    const TMeshPoint& p = mesher.Points[i];
    TCurveDataGraph* c = List.GetCurve(static_cast<int32_t>(i));
    c->ExtParams.CoordSystem = cs_Cartesian;
    c->ExtParams.ParamValues[0] = p.Position.X;
    c->ExtParams.ParamValues[1] = p.Position.Y;
    c->ExtParams.ParamValues[2] = p.Position.Z;
    for (int32_t k = 0; k < samples; ++k) {
      if (harmonics) {
        const auto [l, m] = lm[static_cast<size_t>(k)];
        c->AddComplexPoint({SphericalHarmonicReal(l, m, p.Spherical.Y, p.Spherical.Z), 0.0}, k);
      } else {
        const double x = ScaleSampleValue(1, k, samples, 1.0, 0.0, 100.0, 10000.0);
        TComplex v;
        RectPistonPressure(p.Spherical, true, v, x, 0.2, 0.1);
        c->AddComplexPoint(v, x);
      }
    }
  }
}

// Both vectors must have unit length, as the dot product is taken as the cosine; the limits absorb
// rounding beyond 1 and -1. Angle is set even when the result is false, which AnyCurveNear and
// MeanNearDirection rely on.
bool AngleBetween(const T3Vector& A, const T3Vector& B, double& Angle) {
  const double d = Vec3Dot(A, B);
  Angle = d >= 1.0 ? 0.0 : d <= -1.0 ? kPi : std::acos(d);
  return d >= 0.0;
}

namespace {

T3Vector Unit(const T3Vector& V) {
  T3Vector u;
  Vec3Normalize(V, u);
  return u;
}

void ResetValues(const std::vector<double>& Abscissae, std::vector<TComplex>& Values) {
  Values.assign(Abscissae.size(), TComplex{});
}

void AddWeighted(const TCurveDataGraph& C, double W, const std::vector<double>& Abscissae,
                 std::vector<TComplex>& Values) {
  for (size_t r = 0; r < Abscissae.size(); ++r) {
    TComplex v;
    C.GetScaledValueAtX(true, false, Abscissae[r], v);
    Values[r].Re += W * v.Re;
    Values[r].Im += W * v.Im;
  }
}

}  // namespace

bool AnyCurveFacing(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves) {
  const T3Vector d = Unit(Direction);
  double a;
  // This has to stay the same test as in AngleWeightedValues, or the answer would no longer tell
  // whether that function finds a curve.
  for (const TCurveDataGraph* c : Curves)
    if (c && AngleBetween(d, Unit(CurvePosition(*c)), a)) return true;
  return false;
}

bool AnyCurveNear(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves, double Angle) {
  const T3Vector d = Unit(Direction);
  const double limit = Angle * kDegToRad;
  double a;
  for (const TCurveDataGraph* c : Curves) {
    if (!c) continue;
    AngleBetween(d, Unit(CurvePosition(*c)), a);
    // The limit itself is excluded, as in MeanNearDirection, so an Angle of 0 accepts no curve at
    // all.
    if (std::fabs(a) < limit) return true;
  }
  return false;
}

void AngleWeightedValues(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves,
                         const std::vector<double>& Abscissae, std::vector<TComplex>& Values, double Power) {
  ResetValues(Abscissae, Values);
  const T3Vector d = Unit(Direction);
  struct TUse {
    const TCurveDataGraph* Curve;
    double LogDistance;
  };
  std::vector<TUse> used;
  const TCurveDataGraph* hit = nullptr;
  for (const TCurveDataGraph* c : Curves) {
    if (!c) continue;
    double a;
    if (!AngleBetween(d, Unit(CurvePosition(*c)), a)) continue;
    // An angle of zero has no finite logarithm, so such a curve is set aside and later takes the
    // whole weight.
    if (std::fabs(a) < 1e-12) {
      if (!hit) hit = c;
      continue;
    }
    used.push_back({c, Power * std::log(a)});
  }
  if (hit) {
    AddWeighted(*hit, 1.0, Abscissae, Values);
    return;
  }
  if (used.empty()) return;
  // w_i = (1/d_i) / sum(1/d_j), evaluated relative to the nearest curve so that
  // neither the products nor the quotients leave the range of doubles.
  double least = used.front().LogDistance;
  for (const TUse& u : used) least = std::min(least, u.LogDistance);
  double sum = 0.0;
  // The nearest curve contributes 1 and the others at most 1. With Power 2 and angles 0.1 and 0.2
  // the terms are 1 and 0.25, the sum is 1.25 and the weights are 0.8 and 0.2.
  for (const TUse& u : used) sum += std::exp(least - u.LogDistance);
  // An infinite or NaN Power makes the sum unusable; Values then stays at zero.
  if (!(sum > 0.0) || !std::isfinite(sum)) return;
  for (const TUse& u : used) AddWeighted(*u.Curve, std::exp(least - u.LogDistance) / sum, Abscissae, Values);
}

void MeanNearDirection(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves,
                       const std::vector<double>& Abscissae, std::vector<TComplex>& Values, double Angle) {
  ResetValues(Abscissae, Values);
  const T3Vector d = Unit(Direction);
  const double limit = Angle * kDegToRad;
  // The curves are collected first because the common weight needs their final number.
  std::vector<const TCurveDataGraph*> used;
  for (const TCurveDataGraph* c : Curves) {
    if (!c) continue;
    double a;
    AngleBetween(d, Unit(CurvePosition(*c)), a);
    if (std::fabs(a) < limit) used.push_back(c);
  }
  if (used.empty()) return;
  const double w = 1.0 / static_cast<double>(used.size());
  for (const TCurveDataGraph* c : used) AddWeighted(*c, w, Abscissae, Values);
}

}  // namespace kelo
