#pragma once
// 3-D vectors, coordinate systems, rotation matrices and the triangle
// operations behind the sphere mesh of directivity balloons. Pure functions.
//
// One T3Vector carries the coordinates of each system:
//   0 Cartesian   (X, Y, Z)
//   1 Spherical   (distance r, polar angle theta from +Z in [0, pi], azimuth phi in [0, 2 pi))
//   2 Cylindrical (axial distance rho, azimuth phi, axial position z)
// Angles are radians, or degrees (read and written) when InDegrees is set.
#include <array>
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

constexpr int32_t cs_Cartesian = 0;
constexpr int32_t cs_Spherical = 1;
constexpr int32_t cs_Cylindrical = 2;

// Row-major: M[row][column]; applied to a column vector.
using T3Matrix = std::array<std::array<double, 3>, 3>;

// Vertices V[0], V[1], V[2]. Edge codes 12, 13 and 23 name V0-V1, V0-V2 and V1-V2.
struct T3Triangle {
  T3Vector V[3];
};

constexpr int32_t SphereBaseVertexCount = 12;
constexpr int32_t SphereBaseFaceCount = 20;
using TSphereBaseVertices = std::array<T3Vector, SphereBaseVertexCount>;
using TSphereBaseFaces = std::array<std::array<int32_t, 3>, SphereBaseFaceCount>;

// ---------------------------------------------------------------- coordinate systems

// Points on the Z axis get azimuth 0 and polar angle 0 (z >= 0) or pi (z < 0).
void CartesianToSpherical(const T3Vector& V, bool InDegrees, T3Vector& S);
void SphericalToCartesian(const T3Vector& S, bool InDegrees, T3Vector& V);
void CartesianToCylindrical(const T3Vector& V, bool InDegrees, T3Vector& C);
void CylindricalToCartesian(const T3Vector& C, bool InDegrees, T3Vector& V);
void SphericalToCylindrical(const T3Vector& S, bool InDegrees, T3Vector& C);
void CylindricalToSpherical(const T3Vector& C, bool InDegrees, T3Vector& S);
// Same system, or an unknown To: copies Src. An unknown From leaves Dst untouched.
void ConvertCoordinates(int32_t From, int32_t To, const T3Vector& Src, T3Vector& Dst, bool InDegrees);
void SphericalRadToDeg(const T3Vector& Src, T3Vector& Dst);

// ---------------------------------------------------------------- matrices

void RotationMatrixX(T3Matrix& M, double A);
void RotationMatrixY(T3Matrix& M, double A);
void RotationMatrixZ(T3Matrix& M, double A);
void MatMul3(const T3Matrix& A, const T3Matrix& B, T3Matrix& C);                        // C = A B
void MatMul3Triple(const T3Matrix& P, const T3Matrix& M, const T3Matrix& Q, T3Matrix& C);  // P (M Q)
void MatVecMul3(const T3Matrix& M, const T3Vector& V, T3Vector& W);                     // W = M V

// ---------------------------------------------------------------- vectors

void Vec3Add(const T3Vector& A, const T3Vector& B, T3Vector& C);
void Vec3Sub(const T3Vector& A, const T3Vector& B, T3Vector& C);
void Vec3MulScalar(const T3Vector& V, T3Vector& W, double S);
void Vec3DivScalar(const T3Vector& V, T3Vector& W, double S);  // no guard for S = 0
double Vec3Dot(const T3Vector& A, const T3Vector& B);
void Vec3Cross(const T3Vector& A, const T3Vector& B, T3Vector& C);
double Vec3Length(const T3Vector& V);
double Vec3Distance(const T3Vector& A, const T3Vector& B);
bool Vec3WithinDistanceSqr(const T3Vector& A, const T3Vector& B, double D2);
void Vec3Midpoint(const T3Vector& A, const T3Vector& B, T3Vector& M);
void Vec3Lerp(const T3Vector& A, const T3Vector& B, T3Vector& C, double T);      // A + (B - A) T
void Vec3AddScaled(const T3Vector& A, const T3Vector& D, T3Vector& C, double T);  // A + T D
void Vec3Normalize(const T3Vector& V, T3Vector& W);  // W = V when |V| <= 1e-30
void Vec3ScaleToLength(const T3Vector& V, T3Vector& W, double L);
// Intersection of the ray P + t Dir with the plane through Q with normal N.
// Returns Dir . N; 0 (X untouched) when the ray runs parallel to the plane.
double RayPlaneIntersection(const T3Vector& P, const T3Vector& Dir, const T3Vector& Q, T3Vector& X,
                            const T3Vector& N);

// ---------------------------------------------------------------- triangles

int32_t TriangleLongestEdge(const T3Triangle& T, double& MaxLen);  // 12, 13 or 23
// Splits at the midpoint of edge Code keeping the vertex order; another code writes nothing.
void SplitTriangle(int32_t Code, const T3Triangle& T, T3Triangle& T1, T3Triangle& T2);
void TriangleCentroid(const T3Triangle& T, T3Vector& C);
void TriangleNormal(const T3Triangle& T, T3Vector& N);      // (V1 - V0) x (V2 - V0)
void TriangleUnitNormal(const T3Triangle& T, T3Vector& N);  // zero vector when degenerate
void ProjectTriangleToSphere(const T3Triangle& T, T3Triangle& T2, double R);
double TriangleArea(const T3Triangle& T);
double TripleProduct(const T3Triangle& T);  // (V0 x V1) . V2
bool TriangleEdge(int32_t K, const T3Triangle& T, T3Vector& A, T3Vector& B);  // K 0, 1, 2
// Unsigned area weights of V0, V1, V2 for P (sum 1 inside the triangle).
void TriangleWeights(const T3Vector& P, const T3Triangle& T, T3Vector& W);
bool SameSideOfEdge(const T3Vector& P, const T3Vector& A, const T3Vector& B, const T3Vector& C);
bool PointInTriangle(const T3Vector& P, const T3Triangle& T);

// The base icosahedron of the sphere mesh: 12 vertices of length sqrt(1 + 1/g^2)
// (g the golden ratio) and 20 faces oriented counter-clockwise seen from outside.
void InitSphereBaseVertices(TSphereBaseFaces& Mesh, TSphereBaseVertices& Vertices);

}  // namespace kelo
