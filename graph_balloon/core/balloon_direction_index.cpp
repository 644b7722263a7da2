#include "graph_balloon/core/balloon_direction_index.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/math/geometry.h"
#include "graph_balloon/core/balloon_data.h"

namespace kelo {

namespace {

constexpr double Pi = std::numbers::pi;
// PointInTriangle accepts a point when each edge's cross-product dot is above -EdgeTolerance.
constexpr double EdgeTolerance = 1e-6;
// Caps wider than this (radians) are never filed: such triangles are tested for every direction.
constexpr double MaxFiledCapRadius = 1.2;
// Nor are caps wider than this many grid cells (slivers, whose edge tolerance spans
// a wide cone, would otherwise fill much of the grid).
constexpr double MaxFiledCapCells = 6.0;

T3Vector sub(const T3Vector& A, const T3Vector& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
T3Vector add(const T3Vector& A, const T3Vector& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
T3Vector mul(const T3Vector& A, double F) { return {A.X * F, A.Y * F, A.Z * F}; }
double dot(const T3Vector& A, const T3Vector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
T3Vector cross(const T3Vector& A, const T3Vector& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double len(const T3Vector& A) { return std::sqrt(dot(A, A)); }
bool finite(const T3Vector& A) { return std::isfinite(A.X) && std::isfinite(A.Y) && std::isfinite(A.Z); }

struct TCap {
  T3Vector Centre;
  double Radius = 0.0;
};

// A cap holding every direction the hit test can accept for the triangle; false
// when the triangle is degenerate, its plane passes close to the centre or the
// cap would be too wide to file.
bool capOf(const T3Vector (&T)[3], double MaxRadius, TCap& Cap) {
  for (const T3Vector& v : T)
    if (!finite(v)) return false;
  const T3Vector normal = cross(sub(T[1], T[0]), sub(T[2], T[0]));
  const double area2 = len(normal);
  if (!(area2 > 1e-14)) return false;
  const T3Vector n = mul(normal, 1.0 / area2);
  const double offset = dot(T[0], n);
  if (!(std::fabs(offset) > 1e-3)) return false;
  // Edge i runs between the other two vertices; the test accepts points up to
  // delta_i outside it (in the plane), so the accepted region is the triangle
  // bounded by the three edges moved outwards by delta_i.
  T3Vector inward[3];
  double delta[3];
  for (int i = 0; i < 3; ++i) {
    const T3Vector& a = T[i];
    const T3Vector& b = T[(i + 1) % 3];
    const T3Vector& c = T[(i + 2) % 3];
    const T3Vector e = sub(c, b);
    const double el = len(e);
    if (!(el > 0)) return false;
    T3Vector u = cross(n, e);
    const double ul = len(u);
    if (!(ul > 0)) return false;
    u = mul(u, 1.0 / ul);
    if (dot(u, sub(a, b)) < 0) u = mul(u, -1.0);
    inward[i] = u;
    // Slightly more than the test's band, for the rounding of both.
    delta[i] = EdgeTolerance / (el * area2) * 1.001 + 1e-12;
  }
  T3Vector dirs[3];
  const double side = offset > 0 ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i) {
    // Vertex i lies on edges j and k.
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double c = dot(inward[j], inward[k]);
    const double d = 1.0 - c * c;
    if (!(d > 1e-9)) return false;
    const double alpha = (-delta[j] + c * delta[k]) / d;
    const double beta = (-delta[k] + c * delta[j]) / d;
    const T3Vector p = add(T[i], add(mul(inward[j], alpha), mul(inward[k], beta)));
    const double pl = len(p);
    if (!(pl > 1e-9)) return false;
    dirs[i] = mul(p, side / pl);
  }
  T3Vector centre = add(dirs[0], add(dirs[1], dirs[2]));
  const double cl = len(centre);
  if (!(cl > 1e-9)) return false;
  centre = mul(centre, 1.0 / cl);
  double r = 0.0;
  for (const T3Vector& v : dirs) r = std::max(r, std::acos(std::clamp(dot(centre, v), -1.0, 1.0)));
  r += 1e-7;
  if (!(r < MaxRadius)) return false;
  Cap = {centre, r};
  return true;
}

}  // namespace

bool BallonRayHitsTriangle(const T3Vector (&Tri)[3], const T3Vector& Dir, T3Vector& Hit) {
  T3Vector a, b, n;
  Vec3Sub(Tri[1], Tri[0], a);
  Vec3Sub(Tri[2], Tri[0], b);
  Vec3Cross(a, b, n);
  Vec3Normalize(n, n);
  const T3Vector origin{};
  const double dn = RayPlaneIntersection(origin, Dir, Tri[0], Hit, n);
  return dn > 0 && PointInTriangle(Hit, T3Triangle{{Tri[0], Tri[1], Tri[2]}});
}

int32_t FindBallonTriangleLinear(const TBallonData& Data, const T3Vector& Dir, T3Vector& Hit,
                                 T3Vector (&Tri)[3]) {
  const int32_t m = static_cast<int32_t>(Data.Triangles.size());
  for (int32_t k = 0; k < m; ++k) {
    Data.GetTriangleVertices(k, Tri);
    if (BallonRayHitsTriangle(Tri, Dir, Hit)) return k;
  }
  return -1;
}

TBallonDirectionIndex::TBallonDirectionIndex(const TBallonData& Data) {
  Triangles_ = static_cast<int32_t>(Data.Triangles.size());
  Rows_ = std::clamp(static_cast<int32_t>(std::sqrt(Triangles_ / 2.0)) + 1, 4, 1024);
  Cols_ = 2 * Rows_;
  const double dTheta = Pi / Rows_, dPhi = 2 * Pi / Cols_;
  struct TSpan {
    int32_t Row0 = 0, Row1 = -1, Col0 = 0, Col1 = -1;  // columns may pass Cols_ (wrapped)
  };
  std::vector<TSpan> spans(static_cast<size_t>(Triangles_));
  Start_.assign(static_cast<size_t>(Rows_) * Cols_ + 1, 0);
  for (int32_t k = 0; k < Triangles_; ++k) {
    T3Vector tri[3];
    Data.GetTriangleVertices(k, tri);
    TCap cap;
    if (!capOf(tri, std::min(MaxFiledCapRadius, MaxFiledCapCells * dTheta), cap)) {
      Always_.push_back(k);
      continue;
    }
    const double theta = std::acos(std::clamp(cap.Centre.Z, -1.0, 1.0));
    double phi = std::atan2(cap.Centre.Y, cap.Centre.X);
    if (phi < 0) phi += 2 * Pi;
    TSpan& s = spans[size_t(k)];
    s.Row0 = std::max(0, static_cast<int32_t>(std::floor((theta - cap.Radius) / dTheta)) - 1);
    s.Row1 = std::min(Rows_ - 1, static_cast<int32_t>(std::floor((theta + cap.Radius) / dTheta)) + 1);
    const double st = std::sin(theta);
    bool allCols = theta - cap.Radius <= dTheta || theta + cap.Radius >= Pi - dTheta || std::sin(cap.Radius) >= st;
    if (!allCols) {
      const double half = std::asin(std::sin(cap.Radius) / st);
      s.Col0 = static_cast<int32_t>(std::floor((phi - half) / dPhi)) - 1;
      s.Col1 = static_cast<int32_t>(std::floor((phi + half) / dPhi)) + 1;
      allCols = s.Col1 - s.Col0 + 1 >= Cols_;
    }
    if (allCols) s.Col0 = 0, s.Col1 = Cols_ - 1;
    for (int32_t r = s.Row0; r <= s.Row1; ++r)
      for (int32_t c = s.Col0; c <= s.Col1; ++c) ++Start_[size_t(r * Cols_ + ((c % Cols_) + Cols_) % Cols_) + 1];
  }
  for (size_t i = 1; i < Start_.size(); ++i) Start_[i] += Start_[i - 1];
  Items_.resize(static_cast<size_t>(Start_.back()));
  std::vector<int32_t> fill(Start_.begin(), Start_.end() - 1);
  for (int32_t k = 0; k < Triangles_; ++k) {
    const TSpan& s = spans[size_t(k)];
    for (int32_t r = s.Row0; r <= s.Row1; ++r)
      for (int32_t c = s.Col0; c <= s.Col1; ++c)
        Items_[size_t(fill[size_t(r * Cols_ + ((c % Cols_) + Cols_) % Cols_)]++)] = k;
  }
}

int32_t TBallonDirectionIndex::cellOf(const T3Vector& Dir) const {
  const double l = len(Dir);
  const double theta = std::acos(std::clamp(Dir.Z / l, -1.0, 1.0));
  double phi = std::atan2(Dir.Y, Dir.X);
  if (phi < 0) phi += 2 * Pi;
  const int32_t row = std::clamp(static_cast<int32_t>(theta / (Pi / Rows_)), 0, Rows_ - 1);
  const int32_t col = std::clamp(static_cast<int32_t>(phi / (2 * Pi / Cols_)), 0, Cols_ - 1);
  return row * Cols_ + col;
}

int32_t TBallonDirectionIndex::Find(const TBallonData& Data, const T3Vector& Dir, T3Vector& Hit,
                                    T3Vector (&Tri)[3]) const {
  if (static_cast<int32_t>(Data.Triangles.size()) != Triangles_ || !finite(Dir) || !(len(Dir) > 1e-150))
    return FindBallonTriangleLinear(Data, Dir, Hit, Tri);
  const int32_t cell = cellOf(Dir);
  const int32_t* a = Items_.data() + Start_[size_t(cell)];
  const int32_t* aEnd = Items_.data() + Start_[size_t(cell) + 1];
  const int32_t* b = Always_.data();
  const int32_t* bEnd = b + Always_.size();
  // Both lists ascend: test in mesh order so that the first hit is the linear scan's.
  while (a != aEnd || b != bEnd) {
    int32_t k;
    if (b == bEnd || (a != aEnd && *a < *b)) k = *a++;
    else k = *b++;
    Data.GetTriangleVertices(k, Tri);
    if (BallonRayHitsTriangle(Tri, Dir, Hit)) return k;
  }
  return -1;
}

}  // namespace kelo
