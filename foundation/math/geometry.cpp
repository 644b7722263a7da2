/*
 * Converts points between three coordinate systems, multiplies rotation matrices and vectors, and
 * measures, splits and tests triangles. Results go to reference parameters; the conversion, vector
 * and matrix functions finish them in temporaries first, so an output may be the same object as an
 * input. The triangle functions are built on the vector ones: areas, normals and edge tests all
 * come from cross products. The last function supplies an icosahedron whose faces can be halved
 * with TriangleLongestEdge and SplitTriangle and pushed out to a radius with
 * ProjectTriangleToSphere.
 */
#include "foundation/math/geometry.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "foundation/math/numeric.h"

namespace kelo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kDegToRad = kPi / 180.0;

// Formulas here work in radians; these two helpers convert only at entry and exit, and only when
// InDegrees is set.
double AngleIn(double A, bool InDegrees) { return InDegrees ? A * kDegToRad : A; }
double AngleOut(double A, bool InDegrees) { return InDegrees ? A * kRadToDeg : A; }

T3Vector Sub(const T3Vector& A, const T3Vector& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }

T3Vector Cross(const T3Vector& A, const T3Vector& B) {
  T3Vector c;
  Vec3Cross(A, B, c);
  return c;
}

T3Vector Midpoint(const T3Vector& A, const T3Vector& B) {
  T3Vector m;
  Vec3Midpoint(A, B, m);
  return m;
}

}  // namespace

// ---------------------------------------------------------------- coordinate systems

void CartesianToSpherical(const T3Vector& V, bool InDegrees, T3Vector& S) {
  const double rho2 = V.X * V.X + V.Y * V.Y;
  T3Vector r;
  r.X = std::sqrt(rho2 + V.Z * V.Z);
  if (rho2 > 0) {
    // The elevation above the XY plane is taken from a quarter turn to get the angle from +Z. For
    // (1, 0, 1) that is 90 - 45 = 45 degrees, with r = sqrt(2) and azimuth 0.
    r.Y = kPi / 2 - SafeArcTanRatio(V.Z, std::sqrt(rho2));
    r.Z = ArcTan2Positive(V.Y, V.X);
  } else {
    // On the Z axis: the negative half lies at theta = pi, so it converts back.
    r.Y = V.Z < 0 ? kPi : 0.0;
    r.Z = 0.0;
  }
  S = {r.X, AngleOut(r.Y, InDegrees), AngleOut(r.Z, InDegrees)};
}

void SphericalToCartesian(const T3Vector& S, bool InDegrees, T3Vector& V) {
  const double theta = AngleIn(S.Y, InDegrees);
  const double phi = AngleIn(S.Z, InDegrees);
  const double st = std::sin(theta);
  V = {S.X * st * std::cos(phi), S.X * st * std::sin(phi), S.X * std::cos(theta)};
}

void CartesianToCylindrical(const T3Vector& V, bool InDegrees, T3Vector& C) {
  C = {std::sqrt(V.X * V.X + V.Y * V.Y), AngleOut(ArcTan2Positive(V.Y, V.X), InDegrees), V.Z};
}

void CylindricalToCartesian(const T3Vector& C, bool InDegrees, T3Vector& V) {
  const double phi = AngleIn(C.Y, InDegrees);
  V = {C.X * std::cos(phi), C.X * std::sin(phi), C.Z};
}

void SphericalToCylindrical(const T3Vector& S, bool InDegrees, T3Vector& C) {
  const double theta = AngleIn(S.Y, InDegrees);
  // The azimuth is the same angle in both systems and keeps its unit, so it is passed on without
  // conversion.
  C = {S.X * std::sin(theta), S.Z, S.X * std::cos(theta)};
}

void CylindricalToSpherical(const T3Vector& C, bool InDegrees, T3Vector& S) {
  const double theta = kPi / 2 - SafeArcTanRatio(C.Z, C.X);
  S = {std::sqrt(C.X * C.X + C.Z * C.Z), AngleOut(theta, InDegrees), C.Y};
}

void ConvertCoordinates(int32_t From, int32_t To, const T3Vector& Src, T3Vector& Dst, bool InDegrees) {
  if (From < 0 || From > 2) return;
  if (From == To || To < 0 || To > 2) {
    Dst = Src;
    return;
  }
  // From * 3 + To gives each pair its own number, e.g. spherical to cylindrical is 1 * 3 + 2 = 5.
  // Equal pairs have already been copied above.
  switch (From * 3 + To) {
    case cs_Cartesian * 3 + cs_Spherical: CartesianToSpherical(Src, InDegrees, Dst); break;
    case cs_Cartesian * 3 + cs_Cylindrical: CartesianToCylindrical(Src, InDegrees, Dst); break;
    case cs_Spherical * 3 + cs_Cartesian: SphericalToCartesian(Src, InDegrees, Dst); break;
    case cs_Spherical * 3 + cs_Cylindrical: SphericalToCylindrical(Src, InDegrees, Dst); break;
    case cs_Cylindrical * 3 + cs_Cartesian: CylindricalToCartesian(Src, InDegrees, Dst); break;
    case cs_Cylindrical * 3 + cs_Spherical: CylindricalToSpherical(Src, InDegrees, Dst); break;
    default: break;
  }
}

void SphericalRadToDeg(const T3Vector& Src, T3Vector& Dst) {
  Dst = {Src.X, Src.Y * kRadToDeg, Src.Z * kRadToDeg};
}

// ---------------------------------------------------------------- matrices

void RotationMatrixX(T3Matrix& M, double A) {
  const double c = std::cos(A), s = std::sin(A);
  M = {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

// The minus sign sits below the diagonal here, unlike in the X and Z matrices, because a positive
// turn about Y carries +Z towards +X. With A = pi/2, (0, 0, 1) becomes (1, 0, 0).
void RotationMatrixY(T3Matrix& M, double A) {
  const double c = std::cos(A), s = std::sin(A);
  M = {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

void RotationMatrixZ(T3Matrix& M, double A) {
  const double c = std::cos(A), s = std::sin(A);
  M = {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

void MatMul3(const T3Matrix& A, const T3Matrix& B, T3Matrix& C) {
  T3Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
  C = r;  // C may alias A or B
}

// The inner product goes to a local and P is read only in the second call, so C may be any of the
// three inputs.
void MatMul3Triple(const T3Matrix& P, const T3Matrix& M, const T3Matrix& Q, T3Matrix& C) {
  T3Matrix mq;
  MatMul3(M, Q, mq);
  MatMul3(P, mq, C);
}

void MatVecMul3(const T3Matrix& M, const T3Vector& V, T3Vector& W) {
  W = {M[0][0] * V.X + M[0][1] * V.Y + M[0][2] * V.Z, M[1][0] * V.X + M[1][1] * V.Y + M[1][2] * V.Z,
       M[2][0] * V.X + M[2][1] * V.Y + M[2][2] * V.Z};
}

// ---------------------------------------------------------------- vectors

void Vec3Add(const T3Vector& A, const T3Vector& B, T3Vector& C) { C = {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }

void Vec3Sub(const T3Vector& A, const T3Vector& B, T3Vector& C) { C = Sub(A, B); }

void Vec3MulScalar(const T3Vector& V, T3Vector& W, double S) { W = {S * V.X, S * V.Y, S * V.Z}; }

void Vec3DivScalar(const T3Vector& V, T3Vector& W, double S) { W = {V.X / S, V.Y / S, V.Z / S}; }

double Vec3Dot(const T3Vector& A, const T3Vector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }

void Vec3Cross(const T3Vector& A, const T3Vector& B, T3Vector& C) {
  C = {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

double Vec3Length(const T3Vector& V) { return std::sqrt(Vec3Dot(V, V)); }

double Vec3Distance(const T3Vector& A, const T3Vector& B) { return Vec3Length(Sub(A, B)); }

// D2 is the squared distance, which saves the root; a point exactly at the limit counts as within.
bool Vec3WithinDistanceSqr(const T3Vector& A, const T3Vector& B, double D2) {
  const T3Vector d = Sub(A, B);
  return Vec3Dot(d, d) <= D2;
}

void Vec3Midpoint(const T3Vector& A, const T3Vector& B, T3Vector& M) {
  M = {(A.X + B.X) / 2, (A.Y + B.Y) / 2, (A.Z + B.Z) / 2};
}

// T is not clamped: 0 gives A, 1 gives B, and values outside that range extrapolate along the
// line.
void Vec3Lerp(const T3Vector& A, const T3Vector& B, T3Vector& C, double T) {
  C = {A.X + (B.X - A.X) * T, A.Y + (B.Y - A.Y) * T, A.Z + (B.Z - A.Z) * T};
}

void Vec3AddScaled(const T3Vector& A, const T3Vector& D, T3Vector& C, double T) {
  C = {A.X + T * D.X, A.Y + T * D.Y, A.Z + T * D.Z};
}

void Vec3Normalize(const T3Vector& V, T3Vector& W) {
  const double l = Vec3Length(V);
  // Dividing by a vanishing length would give infinities or NaN, so such a vector is handed back
  // as it is. Callers cannot assume that the result has length 1.
  if (l <= 1e-30) {
    W = V;
    return;
  }
  Vec3DivScalar(V, W, l);
}

// A negative L reverses the direction. A vector too short to normalise is just multiplied by L and
// does not reach that length.
void Vec3ScaleToLength(const T3Vector& V, T3Vector& W, double L) {
  T3Vector n;
  Vec3Normalize(V, n);
  Vec3MulScalar(n, W, L);
}

double RayPlaneIntersection(const T3Vector& P, const T3Vector& Dir, const T3Vector& Q, T3Vector& X,
                            const T3Vector& N) {
  const double d = Vec3Dot(Dir, N);
  // The limit applies to the plain dot product, so it depends on the lengths of Dir and N as well
  // as on their angle.
  if (std::fabs(d) <= 1e-12) return 0.0;
  // For P = (0, 0, 5), Dir = (0, 0, -1), Q at the origin and N = (0, 0, 1), d = -1 and t = -5 / -1
  // = 5, so X is the origin. A negative t is accepted too: the plane then lies behind P.
  const double t = -Vec3Dot(Sub(P, Q), N) / d;
  Vec3AddScaled(P, Dir, X, t);
  return d;
}

// ---------------------------------------------------------------- triangles

int32_t TriangleLongestEdge(const T3Triangle& T, double& MaxLen) {
  const double a = Vec3Distance(T.V[0], T.V[1]);
  const double b = Vec3Distance(T.V[0], T.V[2]);
  const double c = Vec3Distance(T.V[1], T.V[2]);
  // Ties go to the edge tested first, so an equilateral triangle yields 12. Once this test fails,
  // comparing b with c is enough to find the longest.
  if (a >= b && a >= c) {
    MaxLen = a;
    return 12;
  }
  if (b >= c) {
    MaxLen = b;
    return 13;
  }
  MaxLen = c;
  return 23;
}

// Both halves are completed in locals before T1 is written, because v0, v1 and v2 refer into T and
// T may itself be one of the outputs. Keeping the vertex order gives both halves the winding of T.
void SplitTriangle(int32_t Code, const T3Triangle& T, T3Triangle& T1, T3Triangle& T2) {
  const T3Vector& v0 = T.V[0];
  const T3Vector& v1 = T.V[1];
  const T3Vector& v2 = T.V[2];
  switch (Code) {
    case 12: {
      const T3Vector m = Midpoint(v0, v1);
      T3Triangle a{{v0, m, v2}}, b{{m, v1, v2}};
      T1 = a;
      T2 = b;
      break;
    }
    case 13: {
      const T3Vector m = Midpoint(v0, v2);
      T3Triangle a{{v0, v1, m}}, b{{m, v1, v2}};
      T1 = a;
      T2 = b;
      break;
    }
    case 23: {
      const T3Vector m = Midpoint(v1, v2);
      T3Triangle a{{v0, v1, m}}, b{{v0, m, v2}};
      T1 = a;
      T2 = b;
      break;
    }
    default: break;
  }
}

void TriangleCentroid(const T3Triangle& T, T3Vector& C) {
  C = {(T.V[0].X + T.V[1].X + T.V[2].X) / 3, (T.V[0].Y + T.V[1].Y + T.V[2].Y) / 3,
       (T.V[0].Z + T.V[1].Z + T.V[2].Z) / 3};
}

void TriangleNormal(const T3Triangle& T, T3Vector& N) {
  N = Cross(Sub(T.V[1], T.V[0]), Sub(T.V[2], T.V[0]));
}

void TriangleUnitNormal(const T3Triangle& T, T3Vector& N) {
  T3Vector n;
  TriangleNormal(T, n);
  const double l = Vec3Length(n);
  if (l > 0)
    Vec3DivScalar(n, N, l);
  else
    N = {};
}

// Moves each vertex along its ray from the origin to distance R. A vertex at the origin has no
// direction and stays there.
void ProjectTriangleToSphere(const T3Triangle& T, T3Triangle& T2, double R) {
  T3Triangle r;
  for (int i = 0; i < 3; ++i) {
    T3Vector n;
    Vec3Normalize(T.V[i], n);
    Vec3MulScalar(n, r.V[i], R);
  }
  T2 = r;
}

double TriangleArea(const T3Triangle& T) {
  return Vec3Length(Cross(Sub(T.V[0], T.V[1]), Sub(T.V[2], T.V[1]))) / 2;
}

// Positive when the vertices run counter-clockwise seen from the side away from the origin,
// negative for the reverse, and 0 when the triangle's plane contains the origin.
double TripleProduct(const T3Triangle& T) { return Vec3Dot(Cross(T.V[0], T.V[1]), T.V[2]); }

bool TriangleEdge(int32_t K, const T3Triangle& T, T3Vector& A, T3Vector& B) {
  if (K < 0 || K > 2) return false;
  A = T.V[K];
  // The modulo closes the outline: K = 2 gives the edge from V[2] back to V[0].
  B = T.V[(K + 1) % 3];
  return true;
}

// The weight of a vertex is the area of the triangle formed by P and the other two vertices,
// divided by the whole area. Cross product lengths are twice the areas, hence the doubled divisor.
// At P = V[0], d0 is zero, which leaves the weights (1, 0, 0). In the plane but outside the
// triangle, the unsigned areas add up to more than 1.
void TriangleWeights(const T3Vector& P, const T3Triangle& T, T3Vector& W) {
  const double area2 = 2 * TriangleArea(T);
  if (area2 == 0) {
    W = {};
    return;
  }
  const T3Vector d0 = Sub(T.V[0], P), d1 = Sub(T.V[1], P), d2 = Sub(T.V[2], P);
  W = {Vec3Length(Cross(d1, d2)) / area2, Vec3Length(Cross(d2, d0)) / area2,
       Vec3Length(Cross(d0, d1)) / area2};
}

bool SameSideOfEdge(const T3Vector& P, const T3Vector& A, const T3Vector& B, const T3Vector& C) {
  const T3Vector e = Sub(C, B);
  // The two cross products point the same way when P and A lie on the same side of the line B-C,
  // and opposite ways otherwise. The small negative limit lets points on the edge pass despite
  // rounding.
  return !(Vec3Dot(Cross(e, Sub(P, B)), Cross(e, Sub(A, B))) <= -1e-6);
}

// P must lie on the inner side of all three edges. Its distance from the plane is not tested: a
// point off the plane is judged by its perpendicular projection.
bool PointInTriangle(const T3Vector& P, const T3Triangle& T) {
  return SameSideOfEdge(P, T.V[0], T.V[1], T.V[2]) && SameSideOfEdge(P, T.V[1], T.V[0], T.V[2]) &&
         SameSideOfEdge(P, T.V[2], T.V[0], T.V[1]);
}

void InitSphereBaseVertices(TSphereBaseFaces& Mesh, TSphereBaseVertices& Vertices) {
  // The reciprocal of the golden ratio, about 0.618; with it all edges of the solid have the same
  // length, 2 q.
  static const double q = 1.0 / ((1.0 + std::sqrt(5.0)) / 2.0);
  Vertices = {{{1, q, 0},
               {1, -q, 0},
               {-1, q, 0},
               {-1, -q, 0},
               {0, 1, q},
               {0, 1, -q},
               {0, -1, q},
               {0, -1, -q},
               {q, 0, 1},
               {-q, 0, 1},
               {q, 0, -1},
               {-q, 0, -1}}};
  Mesh = {{{0, 1, 8},  {0, 1, 10}, {2, 3, 9},  {2, 3, 11}, {4, 5, 0},  {4, 5, 2},  {6, 7, 1},
           {6, 7, 3},  {8, 9, 4},  {8, 9, 6},  {10, 11, 7}, {10, 11, 5}, {0, 8, 4}, {0, 5, 10},
           {1, 10, 7}, {1, 6, 8},  {2, 4, 9},  {2, 11, 5}, {3, 7, 11}, {3, 9, 6}}};
  for (auto& face : Mesh) {
    const T3Triangle t{{Vertices[face[0]], Vertices[face[1]], Vertices[face[2]]}};
    // Swapping two vertices reverses the winding. Face {0, 1, 8} has the triple product -2 q, so
    // it becomes {1, 0, 8} and faces outwards.
    if (TripleProduct(t) < 0) std::swap(face[0], face[1]);
  }
}

}  // namespace kelo
