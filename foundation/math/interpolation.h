#pragma once
// Small kernels shared by the curve engines, filters and root finders:
// five-point smoothing, cubic-spline second derivatives, linear, bilinear and
// barycentric interpolation, sorting, binary search, the quadratic formula and
// binomial coefficients. Pure functions; an index outside an array raises
// ERangeError ("Range check error").
#include <cstdint>
#include <functional>

#include "foundation/core/types.h"

namespace kelo {

// Five-point quadratic least-squares (Savitzky-Golay) smoothing of Y[0 .. N-1]
// in place; every output uses unsmoothed inputs. N <= 4 leaves Y unchanged.
void Smooth5(int64_t N, TZahlVector& Y);

// Second derivatives of the cubic interpolating spline through (X[i], Y[i]),
// i < N; a natural end has zero curvature, otherwise the given slope. Y2 grows
// to N values when shorter. Repeated abscissas divide by zero (unguarded).
void SplineSecondDerivatives(int64_t N, const TZahlVector& X, const TZahlVector& Y, bool NaturalStart,
                             double SlopeStart, bool NaturalEnd, double SlopeEnd, TZahlVector& Y2);

// Y1 when X1 = X2.
double InterpolateLinear(double X, double X1, double X2, double Y1, double Y2);
// V1 when X1 = X2.
TComplex InterpolateComplexLinear(const TComplex& V1, const TComplex& V2, double X, double X1, double X2);
// As InterpolateComplexLinear while the phase turns by at most PhasorStepDeg
// from V1 to V2; a faster turn is followed in magnitude and phase (the shorter
// way round), so that it takes no magnitude away: a level-and-phase spectrum
// sampled sparsely keeps its level between the points. Values of opposite
// sign on the real axis (a sign change, not a turn) stay linear.
inline constexpr double PhasorStepDeg = 10.0;
TComplex InterpolateComplexPhasor(const TComplex& V1, const TComplex& V2, double X, double X1, double X2);
// True where InterpolateComplexPhasor reads from V1 to V2 as the straight line (between two abscissae
// that differ).
bool PhasorStepIsStraight(const TComplex& V1, const TComplex& V2);
// Corners (X1, Y1), (X2, Y1), (X2, Y2), (X1, Y2). No guard for X1 = X2 or Y1 = Y2.
double InterpolateBilinear(double X, double Y, double X1, double X2, double Y1, double Y2, double V11, double V21,
                           double V22, double V12);
TComplex InterpolateComplexBilinear(double X, double Y, double X1, double X2, double Y1, double Y2,
                                    const TComplex& V11, const TComplex& V21, const TComplex& V22,
                                    const TComplex& V12);
// V0 Wx + V1 Wy + V2 Wz, W as from TriangleWeights.
T3Vector InterpolateBarycentric(const T3Vector& V0, const T3Vector& V1, const T3Vector& V2, const T3Vector& W);
TComplex InterpolateComplexBarycentric(const TComplex& C0, const TComplex& C1, const TComplex& C2,
                                       const T3Vector& W);

// Quicksort of A[Lo .. Hi] ascending (middle element as pivot); Lo < 0 sorts the
// whole array. The companion form moves Companion[i] along with Keys[i].
void QuickSortDoubles(TZahlVector& A, int64_t Lo, int64_t Hi);
void QuickSortDoublesWith(TZahlVector& Keys, TZahlVector& Companion, int64_t Lo, int64_t Hi);
// Compare returns < 0, 0 or > 0.
using TListSortCompare = std::function<int32_t(void* A, void* B)>;
void QuickSortList(TPointerVector& Items, int64_t Lo, int64_t Hi, const TListSortCompare& Compare);

// In ascending A[0 .. HighIndex]: the index of an element equal to X when the
// search meets one, else the index of the last element below X (-1 below A[0]).
int64_t BinarySearchDoubles(const TZahlVector& A, int64_t HighIndex, double X);

// Roots of A x^2 + B x + C (A = 0 divides by zero). Root1 takes the + root.
void QuadraticRoots(double A, double B, double C, TComplex& Root1, TComplex& Root2);
// C holds the ascending coefficients C[0] + C[1] x + C[2] x^2.
void QuadraticRootsOfArray(const TZahlVector& C, TComplex& Root1, TComplex& Root2);

// N over K in floating point; 0 when K > N.
double Binomial(int32_t N, int32_t K);

}  // namespace kelo
