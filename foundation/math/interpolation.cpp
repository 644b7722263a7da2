/*
 * Smooths sampled curves, prepares cubic splines, interpolates real and complex values, sorts and
 * searches arrays, and solves quadratics. The three public sorts share one range check and one
 * quicksort template, and differ in the comparison and swap they pass in. Complex interpolation
 * follows either the straight line between two values or, for larger phase steps, magnitude and
 * phase separately. Bad sizes and indices raise ERangeError where they are checked, while the
 * interpolation formulas leave their interval to the caller.
 */
#include "foundation/math/interpolation.h"

#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"

namespace kelo {

namespace {

void CheckIndex(int64_t I, size_t Size) {
  if (I < 0 || static_cast<uint64_t>(I) >= Size) throw ERangeError();
}

// Resolves the sort range: Lo < 0 means the whole array; an index outside the
// array raises the range error. Returns false when there is nothing to sort.
bool SortRange(size_t Size, int64_t& Lo, int64_t& Hi) {
  // A negative Lo also discards the Hi that was passed in.
  if (Lo < 0) {
    Lo = 0;
    Hi = static_cast<int64_t>(Size) - 1;
  }
  // This comes before the index checks, so an empty range or an array of fewer than two elements
  // returns quietly even with indices outside it.
  if (Size < 2 || Lo >= Hi) return false;
  CheckIndex(Lo, Size);
  CheckIndex(Hi, Size);
  return true;
}

// Hoare partitioning around the middle element; recursion goes into the smaller
// part and the loop continues on the larger one, so the depth stays logarithmic.
template <class Less, class Swap, class PivotT>
void QuickSortRange(int64_t Lo, int64_t Hi, PivotT&& PivotAt, Less&& less, Swap&& swap) {
  while (Lo < Hi) {
    int64_t i = Lo, j = Hi;
    // The pivot is held by value, since the swaps below may move the element it came from.
    const auto p = PivotAt(Lo + (Hi - Lo) / 2);
    do {
      while (less(i, p)) ++i;
      while (less(p, j)) --j;
      // Elements equal to the pivot are swapped too. This keeps both scans inside the range, but
      // the sort does not preserve the order of equal elements.
      if (i <= j) {
        if (i != j) swap(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - Lo < Hi - i) {
      if (Lo < j) QuickSortRange(Lo, j, PivotAt, less, swap);
      Lo = i;
    } else {
      if (i < Hi) QuickSortRange(i, Hi, PivotAt, less, swap);
      Hi = j;
    }
  }
}

}  // namespace

// Replaces each of the first N values by a least-squares cubic fitted through five neighbours, so
// cubic data passes unchanged. The first and last two points use the off-centre values of the
// outermost fits. The input 0, 0, 35, 0, 0 becomes -3, 12, 17, 12, -3. Fewer than five values stay
// as they are.
void Smooth5(int64_t N, TZahlVector& Y) {
  if (N <= 4) return;
  if (static_cast<uint64_t>(N) > Y.size()) throw ERangeError();
  // window of the five unsmoothed values around i
  double w0 = Y[0], w1 = Y[1], w2 = Y[2], w3 = Y[3], w4 = Y[4];
  Y[0] = (69 * w0 + 4 * w1 - 6 * w2 + 4 * w3 - w4) / 70;
  Y[1] = (2 * w0 + 27 * w1 + 12 * w2 - 8 * w3 + 2 * w4) / 35;
  for (int64_t i = 2; i <= N - 3; ++i) {
    PollAbortAt(i);
    Y[i] = (-3 * w0 + 12 * w1 + 17 * w2 + 12 * w3 - 3 * w4) / 35;
    // Y[i + 3] is still unsmoothed at this point. On the last pass the window stays put, because
    // the two end formulas need it.
    if (i + 3 < N) {
      w0 = w1;
      w1 = w2;
      w2 = w3;
      w3 = w4;
      w4 = Y[i + 3];
    }
  }
  // w0 .. w4 now hold the unsmoothed Y[N-5] .. Y[N-1]
  Y[N - 2] = (2 * w0 - 8 * w1 + 12 * w2 + 27 * w3 + 2 * w4) / 35;
  Y[N - 1] = (-w0 + 4 * w1 - 6 * w2 + 4 * w3 + 69 * w4) / 70;
}

// Solves the tridiagonal system for the second derivatives at the nodes: a forward sweep stores
// the elimination factors in Y2 and the right-hand side in u, then back substitution turns Y2 into
// the result. X must be strictly ascending, and Y2 must not be X or Y, which are still read after
// Y2 is written. For X = 0, 1, 2 and Y = 0, 1, 0 with natural ends the result is 0, -3, 0.
void SplineSecondDerivatives(int64_t N, const TZahlVector& X, const TZahlVector& Y, bool NaturalStart,
                             double SlopeStart, bool NaturalEnd, double SlopeEnd, TZahlVector& Y2) {
  if (N <= 0) return;
  if (static_cast<uint64_t>(N) > X.size() || static_cast<uint64_t>(N) > Y.size()) throw ERangeError();
  // Y2 only grows; entries beyond N keep their old content.
  if (Y2.size() < static_cast<uint64_t>(N)) ResizePolled(Y2, static_cast<size_t>(N));
  if (N == 1) {
    Y2[0] = 0;
    return;
  }
  TZahlVector u;
  ResizePolled(u, static_cast<size_t>(N));
  if (NaturalStart) {
    Y2[0] = 0;
    u[0] = 0;
  } else {
    // A given start slope ties the first two second derivatives together: Y2[0] = -0.5 * Y2[1] +
    // u[0], which the last step of the back substitution evaluates.
    Y2[0] = -0.5;
    u[0] = (3 / (X[1] - X[0])) * ((Y[1] - Y[0]) / (X[1] - X[0]) - SlopeStart);
  }
  for (int64_t i = 1; i <= N - 2; ++i) {
    PollAbortAt(i);
    const double sig = (X[i] - X[i - 1]) / (X[i + 1] - X[i - 1]);
    const double p = sig * Y2[i - 1] + 2;
    Y2[i] = (sig - 1) / p;
    u[i] = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]) - (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
    u[i] = (6 * u[i] / (X[i + 1] - X[i - 1]) - sig * u[i - 1]) / p;
  }
  double qn = 0, un = 0;
  if (!NaturalEnd) {
    const double h = X[N - 1] - X[N - 2];
    qn = 0.5;
    un = (3 / h) * (SlopeEnd - (Y[N - 1] - Y[N - 2]) / h);
  }
  Y2[N - 1] = (un - qn * u[N - 2]) / (qn * Y2[N - 2] + 1);
  // Runs downwards because each value needs the finished one above it.
  for (int64_t k = N - 2; k >= 0; --k) {
    PollAbortAt(k);
    Y2[k] = Y2[k] * Y2[k + 1] + u[k];
  }
}

double InterpolateLinear(double X, double X1, double X2, double Y1, double Y2) {
  if (X1 == X2) return Y1;
  return Y1 + (X - X1) / (X2 - X1) * (Y2 - Y1);
}

TComplex InterpolateComplexLinear(const TComplex& V1, const TComplex& V2, double X, double X1, double X2) {
  if (X1 == X2) return V1;
  const double r = (X - X1) / (X2 - X1);
  return {V1.Re + r * (V2.Re - V1.Re), V1.Im + r * (V2.Im - V1.Im)};
}

bool PhasorStepIsStraight(const TComplex& V1, const TComplex& V2) {
  // Comparing squared cosines tests the angle without roots. Squaring loses the sign, so Dot >= 0
  // must be checked as well, or a step of 170 degrees would look like one of 10.
  static const double Cos2Step = std::pow(std::cos(PhasorStepDeg * std::numbers::pi / 180.0), 2);
  const double Dot = V1.Re * V2.Re + V1.Im * V2.Im;
  const double Cross = V1.Re * V2.Im - V1.Im * V2.Re;
  const double Q = (V1.Re * V1.Re + V1.Im * V1.Im) * (V2.Re * V2.Re + V2.Im * V2.Im);
  // Squares spare the roots on the common path. A zero value has no phase; a
  // step of half a turn (within rounding) is a sign change.
  return (Dot >= 0.0 && Dot * Dot >= Cos2Step * Q) || Cross * Cross <= 1e-18 * Q;
}

// Halfway from 1 to j this gives magnitude 1 at 45 degrees, where the straight line would shrink
// to about 0.707.
TComplex InterpolateComplexPhasor(const TComplex& V1, const TComplex& V2, double X, double X1, double X2) {
  if (X1 == X2) return V1;
  if (PhasorStepIsStraight(V1, V2)) return InterpolateComplexLinear(V1, V2, X, X1, X2);
  const double Dot = V1.Re * V2.Re + V1.Im * V2.Im;
  const double Cross = V1.Re * V2.Im - V1.Im * V2.Re;
  const double r = (X - X1) / (X2 - X1);
  const double M1 = std::hypot(V1.Re, V1.Im), M2 = std::hypot(V2.Re, V2.Im);
  const double M = M1 + r * (M2 - M1);
  // atan2 of cross and dot product is the signed turn from V1 to V2 within half a turn, so the
  // phase takes the shorter way and needs no unwrapping: from 170 to -170 degrees it moves by +20.
  const double Phi = std::atan2(V1.Im, V1.Re) + r * std::atan2(Cross, Dot);
  return {M * std::cos(Phi), M * std::sin(Phi)};
}

// The corner values go round the cell: V11, V21, V22, V12. Unlike the linear version there is no
// check for equal bounds, so X1 and X2, and Y1 and Y2, must differ.
double InterpolateBilinear(double X, double Y, double X1, double X2, double Y1, double Y2, double V11, double V21,
                           double V22, double V12) {
  const double r = (X - X1) / (X2 - X1);
  const double t = (Y - Y1) / (Y2 - Y1);
  return (1 - r) * (1 - t) * V11 + r * (1 - t) * V21 + r * t * V22 + (1 - r) * t * V12;
}

TComplex InterpolateComplexBilinear(double X, double Y, double X1, double X2, double Y1, double Y2,
                                    const TComplex& V11, const TComplex& V21, const TComplex& V22,
                                    const TComplex& V12) {
  return {InterpolateBilinear(X, Y, X1, X2, Y1, Y2, V11.Re, V21.Re, V22.Re, V12.Re),
          InterpolateBilinear(X, Y, X1, X2, Y1, Y2, V11.Im, V21.Im, V22.Im, V12.Im)};
}

// W.X, W.Y and W.Z weight V0, V1 and V2, the order TriangleWeights produces. The weights are not
// normalised here.
T3Vector InterpolateBarycentric(const T3Vector& V0, const T3Vector& V1, const T3Vector& V2, const T3Vector& W) {
  return {V0.X * W.X + V1.X * W.Y + V2.X * W.Z, V0.Y * W.X + V1.Y * W.Y + V2.Y * W.Z,
          V0.Z * W.X + V1.Z * W.Y + V2.Z * W.Z};
}

TComplex InterpolateComplexBarycentric(const TComplex& C0, const TComplex& C1, const TComplex& C2,
                                       const T3Vector& W) {
  return {C0.Re * W.X + C1.Re * W.Y + C2.Re * W.Z, C0.Im * W.X + C1.Im * W.Y + C2.Im * W.Z};
}

void QuickSortDoubles(TZahlVector& A, int64_t Lo, int64_t Hi) {
  if (!SortRange(A.size(), Lo, Hi)) return;
  QuickSortRange(
      Lo, Hi, [&](int64_t i) { return A[i]; },
      [&](auto a, auto b) {
        // The template calls less with an index on one side and the pivot value on the other; the
        // argument type tells which is which.
        if constexpr (std::is_same_v<decltype(a), int64_t>)
          return A[a] < b;
        else
          return a < A[b];
      },
      [&](int64_t i, int64_t j) { std::swap(A[i], A[j]); });
}

void QuickSortDoublesWith(TZahlVector& Keys, TZahlVector& Companion, int64_t Lo, int64_t Hi) {
  if (!SortRange(Keys.size(), Lo, Hi)) return;
  // Checked before the first swap, so a Companion that is too short leaves both arrays unchanged.
  CheckIndex(Hi, Companion.size());
  QuickSortRange(
      Lo, Hi, [&](int64_t i) { return Keys[i]; },
      [&](auto a, auto b) {
        if constexpr (std::is_same_v<decltype(a), int64_t>)
          return Keys[a] < b;
        else
          return a < Keys[b];
      },
      [&](int64_t i, int64_t j) {
        std::swap(Keys[i], Keys[j]);
        std::swap(Companion[i], Companion[j]);
      });
}

void QuickSortList(TPointerVector& Items, int64_t Lo, int64_t Hi, const TListSortCompare& Compare) {
  if (!SortRange(Items.size(), Lo, Hi)) return;
  QuickSortRange(
      Lo, Hi, [&](int64_t i) { return Items[i]; },
      [&](auto a, auto b) {
        if constexpr (std::is_same_v<decltype(a), int64_t>)
          return Compare(Items[a], b) < 0;
        else
          return Compare(a, Items[b]) < 0;
      },
      [&](int64_t i, int64_t j) { std::swap(Items[i], Items[j]); });
}

// Expects ascending values. In {1, 3, 5}, X = 4 ends with hi = 1, the index of 3. With duplicates,
// the index of any equal element may be returned.
int64_t BinarySearchDoubles(const TZahlVector& A, int64_t HighIndex, double X) {
  if (HighIndex < 0) return -1;
  CheckIndex(HighIndex, A.size());
  int64_t lo = 0, hi = HighIndex;
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (A[mid] == X) return mid;
    if (A[mid] < X)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return hi;  // the last element below X, -1 when X lies below A[0]
}

// A must not be 0. Complex roots come as a conjugate pair; Root1 has the positive imaginary part
// when A is positive.
void QuadraticRoots(double A, double B, double C, TComplex& Root1, TComplex& Root2) {
  const double d = B * B - 4 * A * C;
  if (d > 0) {
    const double s = std::sqrt(d);
    Root1 = {(-B + s) / (2 * A), 0};
    Root2 = {(-B - s) / (2 * A), 0};
  } else if (d < 0) {
    const double re = -B / (2 * A), im = std::sqrt(-d) / (2 * A);
    Root1 = {re, im};
    Root2 = {re, -im};
  } else {
    Root1 = Root2 = {-B / (2 * A), 0};
  }
}

void QuadraticRootsOfArray(const TZahlVector& C, TComplex& Root1, TComplex& Root2) {
  if (C.size() < 3) throw ERangeError();
  // The array holds ascending powers, constant term first, so {2, -3, 1} gives the roots 2 and 1.
  QuadraticRoots(C[2], C[1], C[0], Root1, Root2);
}

double Binomial(int32_t N, int32_t K) {
  if (K > N || K < 0) return 0;
  // By symmetry N over K equals N over N - K; the larger of the two leaves fewer factors. For N =
  // 10 and K = 3, k = 7 and the result is 8 * 9 * 10 / 6 = 120.
  const int32_t k = K < N / 2 ? N - K : K;
  if (N == 0 || k == N) return 1;
  if (N == k + 1) return N;
  double num = 1;
  for (int32_t i = k + 1; i <= N; ++i) num *= i;
  double den = 1;
  for (int32_t i = 2; i <= N - k; ++i) den *= i;
  return num / den;
}

}  // namespace kelo
