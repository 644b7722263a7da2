// Raised-cosine window weights, one at a time and in bulk with the same bits.
// The cosine is a polynomial of our own: a weight the transforms compute for a
// whole edge at once must equal the one the curve shows for a single point,
// and the system's cosine cannot be had in vectors. This file is built without
// contraction into fused multiply-adds, so that the vector widths the bulk
// forms are built for all give the bits of the single form.
#include <algorithm>
#include <cmath>

#include "foundation/math/fft.h"

namespace kelo {

namespace {

// sin(pi u) for |u| <= 1/2: u times a polynomial in u^2 (Chebyshev fit,
// relative error 7e-19 before rounding).
inline double sinPiHalf(double U) {
  const double v = U * U;
  double p = 7.6978267682241906e-7;
  p = p * v - 2.1903497074626017e-5;
  p = p * v + 4.6629981618983938e-4;
  p = p * v - 7.3704305059169434e-3;
  p = p * v + 8.2145886573102895e-2;
  p = p * v - 5.9926452931894468e-1;
  p = p * v + 2.5501640398773005;
  p = p * v - 5.1677127800499696;
  p = p * v + 3.1415926535897932;
  return U * p;
}

// (1 + cos(pi T)) / 2 = (1 - sin(pi (T - 1/2))) / 2, T clamped to [0, 1].
inline double raisedCosine(double T) {
  T = T < 0.0 ? 0.0 : T > 1.0 ? 1.0 : T;
  return 0.5 * (1.0 - sinPiHalf(T - 0.5));
}

// WindowWeight with its edges in order and their shapes decided. Every branch
// is computed and one chosen, so that the loops below vectorise.
struct TRamps {
  bool CosBegin, CosEnd;
  double A1, A2, B1, B2;
  TRamps(int32_t ShapeBegin, int32_t ShapeEnd, double a1, double a2, double b1, double b2) {
    CosBegin = ShapeBegin == we_Cosine && std::fabs(a2 - a1) >= 1e-100;
    CosEnd = ShapeEnd == we_Cosine && std::fabs(b2 - b1) >= 1e-100;
    A1 = std::min(a1, a2), A2 = std::max(a1, a2), B1 = std::min(b1, b2), B2 = std::max(b1, b2);
    // a NaN edge keeps its place, as the swaps of the single form leave it
    if (std::isnan(a1) || std::isnan(a2)) A1 = a1, A2 = a2;
    if (std::isnan(b1) || std::isnan(b2)) B1 = b1, B2 = b2;
  }
  double At(double X) const {
    const double rising = raisedCosine((A2 - X) / (A2 - A1));
    const double falling = 1 - raisedCosine((B2 - X) / (B2 - B1));
    const double w = CosEnd && X > B1 ? falling : CosBegin && X < A2 ? rising : 1.0;
    return X < A1 || X > B2 ? 0.0 : w;
  }
};

// BoundWindowWeight, likewise.
inline double boundWeight(const TBoundWindow& W, double X) {
  const auto hann = [](double Outer, double Inner, double X) {
    const double r = raisedCosine((X - Inner) / (Outer - Inner));
    return std::fabs(Outer - Inner) <= 1e-100 ? 0.0 : r;
  };
  const double lower = hann(W.X10, W.X11, X), upper = hann(W.X20, W.X21, X);
  double w = W.ImageMode ? 0.0 : 1.0;
  if (W.Lower) {
    if (W.LowerSoft && W.X10 < W.X11)
      w = X < W.X10 ? 0.0 : X <= W.X11 ? lower : w;
    else if (W.ImageMode)
      w = X == W.X11 ? 0.5 : w;
    else
      w = X <= W.X11 ? 1.0 : w;
  }
  if (W.Upper) {
    if (W.UpperSoft && W.X20 > W.X21)
      w = X > W.X20 ? 0.0 : X >= W.X21 ? upper : w;
    else if (W.ImageMode)
      w = X == W.X21 ? 0.5 : w;
    else
      w = X >= W.X21 ? 1.0 : w;
  }
  const bool inside =
      (W.Kind == 0 && X > W.X11) || (W.Kind == 1 && X < W.X21) || (W.Kind == 2 && W.X11 < X && X < W.X21);
  return inside ? 1.0 : w;
}

}  // namespace

double RaisedCosine(double T) { return raisedCosine(T); }

__attribute__((target_clones("avx512f", "avx2", "default"))) void RaisedCosines(const double* T, double* W,
                                                                                int64_t N) {
  for (int64_t i = 0; i < N; ++i) W[i] = raisedCosine(T[i]);
}

double CosineRamp(double A, double B, double X) { return raisedCosine((B - X) / (B - A)); }

double WindowWeight(int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2,
                    double X) {
  return TRamps(ShapeBegin, ShapeEnd, A1, A2, B1, B2).At(X);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void WindowWeights(
    int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2, const double* X, double* W,
    int64_t N) {
  const TRamps R(ShapeBegin, ShapeEnd, A1, A2, B1, B2);
  for (int64_t i = 0; i < N; ++i) W[i] = R.At(X[i]);
}

double BoundWindowWeight(const TBoundWindow& W, double X) { return boundWeight(W, X); }

__attribute__((target_clones("avx512f", "avx2", "default"))) void BoundWindowWeights(const TBoundWindow& W,
                                                                                     const double* X, double* Out,
                                                                                     int64_t N) {
  const TBoundWindow S = W;
  for (int64_t i = 0; i < N; ++i) Out[i] = boundWeight(S, X[i]);
}

}  // namespace kelo
