// Raised-cosine window weights, one at a time and in bulk with the same bits.
// The cosine is a polynomial of our own: a weight the transforms compute for a
// whole edge at once must equal the one the curve shows for a single point,
// and the system's cosine cannot be had in vectors. This file is built without
// contraction into fused multiply-adds, so that the vector widths the bulk
// forms are built for all give the bits of the single form.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
// is computed and one chosen, so that the loops below vectorise; a ramp's
// fraction is a product with its length's reciprocal (a division per point
// cost more than the rest of the weight).
struct TRamps {
  bool CosBegin, CosEnd;
  double A1, A2, B1, B2, InvA, InvB;
  TRamps(int32_t ShapeBegin, int32_t ShapeEnd, double a1, double a2, double b1, double b2) {
    CosBegin = ShapeBegin == we_Cosine && std::fabs(a2 - a1) >= 1e-100;
    CosEnd = ShapeEnd == we_Cosine && std::fabs(b2 - b1) >= 1e-100;
    A1 = std::min(a1, a2), A2 = std::max(a1, a2), B1 = std::min(b1, b2), B2 = std::max(b1, b2);
    // a NaN edge keeps its place, as the swaps of the single form leave it
    if (std::isnan(a1) || std::isnan(a2)) A1 = a1, A2 = a2;
    if (std::isnan(b1) || std::isnan(b2)) B1 = b1, B2 = b2;
    InvA = 1.0 / (A2 - A1), InvB = 1.0 / (B2 - B1);
  }
  double At(double X) const { return rampsAt(CosBegin, CosEnd, A1, A2, B1, B2, InvA, InvB, X); }
  // Without control flow (a loop of it vectorises).
  static double rampsAt(bool CosBegin, bool CosEnd, double A1, double A2, double B1, double B2, double InvA,
                        double InvB, double X) {
    const bool onFalling = CosEnd & (X > B1), onRising = CosBegin & (X < A2);
    // one raised cosine, of the ramp that is chosen (the same bits as both
    // computed and one taken, at half the cost)
    const double c = raisedCosine(onFalling ? (B2 - X) * InvB : (A2 - X) * InvA);
    const double w = onFalling ? 1 - c : onRising ? c : 1.0;
    return ((X < A1) | (X > B2)) ? 0.0 : w;
  }
};

// BoundWindowWeight with its shape decided, likewise.
struct TBounds {
  TBoundWindow W;
  bool SoftLower, SoftUpper;
  double InvLower, InvUpper;  // reciprocals of the edges' lengths (inner to outer); 0 for an edge of no length
  explicit TBounds(const TBoundWindow& B) : W(B) {
    SoftLower = W.LowerSoft && W.X10 < W.X11;
    SoftUpper = W.UpperSoft && W.X20 > W.X21;
    InvLower = std::fabs(W.X10 - W.X11) <= 1e-100 ? 0.0 : 1.0 / (W.X10 - W.X11);
    InvUpper = std::fabs(W.X20 - W.X21) <= 1e-100 ? 0.0 : 1.0 / (W.X20 - W.X21);
  }
  double At(double X) const {
    double w = 0.0;
    Many(&X, &w, 1);
    return w;
  }
  // The rule with its choices as numbers: a vectorised select takes its mask
  // from a comparison of numbers, not from a flag.
  struct TRule {
    double lowerE, upperE, image, softL, softU, k0, k1, k2, x10, x11, x21, x20, invL, invU, start, keepL, keepU;
    // One raised cosine, of the edge whose rule takes it (the upper one's
    // overrides the lower one's): the same bits as both computed and each
    // taken where its rule takes it, at half the cost.
    bool OnUpper(double x) const { return upperE != 0.0 && softU != 0.0 && x >= x21; }
    double Fraction(double x) const { return OnUpper(x) ? (x - x21) * invU : (x - x11) * invL; }
    // The weight at x, c the raised cosine of Fraction(x). Every test on x
    // is one of x < x10, x < x11, x <= x11, x < x21, x <= x21 and x <= x20.
    double Weight(double x, double c) const {
      const double lower = c * keepL, upper = c * keepU;
      // the lower bound's rule, then the upper one's over it
      const double ls0 = x <= x11 ? lower : start, ls = x < x10 ? 0.0 : ls0;
      const double li = x == x11 ? 0.5 : start, lh = x <= x11 ? 1.0 : start;
      const double lr = image != 0.0 ? li : lh, l = softL != 0.0 ? ls : lr, w1 = lowerE != 0.0 ? l : start;
      const double us0 = x >= x21 ? upper : w1, us = x > x20 ? 0.0 : us0;
      const double ui = x == x21 ? 0.5 : w1, uh = x >= x21 ? 1.0 : w1;
      const double ur = image != 0.0 ? ui : uh, u = softU != 0.0 ? us : ur, w = upperE != 0.0 ? u : w1;
      const double o0 = k0 != 0.0 && x > x11 ? 1.0 : w, o1 = k1 != 0.0 && x < x21 ? 1.0 : o0;
      return k2 != 0.0 && x11 < x && x < x21 ? 1.0 : o1;
    }
  };
  TRule Rule() const {
    const auto on = [](bool B) { return B ? 1.0 : 0.0; };
    // an edge of no length weighs 0 (times 0 in Weight)
    return {on(W.Lower), on(W.Upper), on(W.ImageMode), on(SoftLower), on(SoftUpper), on(W.Kind == 0),
            on(W.Kind == 1), on(W.Kind == 2), W.X10, W.X11, W.X21, W.X20, InvLower, InvUpper,
            W.ImageMode ? 0.0 : 1.0, InvLower == 0.0 ? 0.0 : 1.0, InvUpper == 0.0 ? 0.0 : 1.0};
  }
  // At over X[0 .. N), the rule taken into a local and every value computed
  // before one is chosen (so that the loop vectorises).
  void Many(const double* X, double* Out, int64_t N) const {
    const TRule R = Rule();
    for (int64_t i = 0; i < N; ++i) Out[i] = R.Weight(X[i], raisedCosine(R.Fraction(X[i])));
  }
};

}  // namespace

double RaisedCosine(double T) { return raisedCosine(T); }

__attribute__((target_clones("avx512f", "avx2", "default"))) void RaisedCosines(const double* T, double* W,
                                                                                int64_t N) {
  for (int64_t i = 0; i < N; ++i) W[i] = raisedCosine(T[i]);
}

double CosineRamp(double A, double B, double X) {
  const double T = (B - X) * (1.0 / (B - A));
  if (T >= 0.0 && T <= 1.0) return raisedCosine(T);
  // Outside its interval the ramp is the formula itself, not clamped: the edge weights clamp before
  // they ask for it, and a caller outside them gets the cosine's value.
  return 0.5 * (1.0 + std::cos(std::numbers::pi * T));
}

double WindowWeight(int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2,
                    double X) {
  return TRamps(ShapeBegin, ShapeEnd, A1, A2, B1, B2).At(X);
}

namespace {

__attribute__((target_clones("avx2", "default"))) void rampsMany(const TRamps& R, const double* X, double* W,
                                                                 int64_t N) {
  const bool cb = R.CosBegin, ce = R.CosEnd;
  const double a1 = R.A1, a2 = R.A2, b1 = R.B1, b2 = R.B2, ia = R.InvA, ib = R.InvB;
  for (int64_t i = 0; i < N; ++i) W[i] = TRamps::rampsAt(cb, ce, a1, a2, b1, b2, ia, ib, X[i]);
}

#if defined(__x86_64__)
// GCC 12 takes the placeholder that max and min pass for their unused masked
// lanes for an uninitialised value.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// rampsAt's operations lane by lane, eight points at a time: the compiler's own
// vectorisation of it spends a third more on selects and masks, and a window's
// edges weigh a hundred thousand points in a transform.
__attribute__((target("avx512f"))) void rampsAvx512(const TRamps& R, const double* X, double* W, int64_t N) {
  const __m512d a1 = _mm512_set1_pd(R.A1), a2 = _mm512_set1_pd(R.A2), b1 = _mm512_set1_pd(R.B1),
                b2 = _mm512_set1_pd(R.B2), ia = _mm512_set1_pd(R.InvA), ib = _mm512_set1_pd(R.InvB);
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0), half = _mm512_set1_pd(0.5);
  const __mmask8 cosBegin = R.CosBegin ? 0xFF : 0, cosEnd = R.CosEnd ? 0xFF : 0;
  static constexpr double kSin[] = {7.6978267682241906e-7,  -2.1903497074626017e-5, 4.6629981618983938e-4,
                                    -7.3704305059169434e-3, 8.2145886573102895e-2,  -5.9926452931894468e-1,
                                    2.5501640398773005,     -5.1677127800499696,    3.1415926535897932};
  int64_t i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m512d x = _mm512_loadu_pd(X + i);
    const __mmask8 falling = _mm512_cmp_pd_mask(x, b1, _CMP_GT_OQ) & cosEnd;
    const __mmask8 rising = _mm512_cmp_pd_mask(x, a2, _CMP_LT_OQ) & cosBegin;
    // the chosen ramp's fraction, clamped to [0, 1] (max and min keep a NaN and -0 as the single form does)
    __m512d t = _mm512_mul_pd(_mm512_sub_pd(_mm512_mask_blend_pd(falling, a2, b2), x),
                              _mm512_mask_blend_pd(falling, ia, ib));
    t = _mm512_min_pd(one, _mm512_max_pd(zero, t));
    // raisedCosine: 0.5 (1 - sinPiHalf(t - 0.5))
    const __m512d u = _mm512_sub_pd(t, half), v = _mm512_mul_pd(u, u);
    __m512d p = _mm512_set1_pd(kSin[0]);
    for (int k = 1; k < 9; ++k) p = _mm512_add_pd(_mm512_mul_pd(p, v), _mm512_set1_pd(kSin[k]));
    const __m512d c = _mm512_mul_pd(half, _mm512_sub_pd(one, _mm512_mul_pd(u, p)));
    __m512d w = _mm512_mask_sub_pd(_mm512_mask_blend_pd(rising, one, c), falling, one, c);
    const __mmask8 outside = _mm512_cmp_pd_mask(x, a1, _CMP_LT_OQ) | _mm512_cmp_pd_mask(x, b2, _CMP_GT_OQ);
    _mm512_storeu_pd(W + i, _mm512_mask_mov_pd(w, outside, zero));
  }
  for (; i < N; ++i) W[i] = R.At(X[i]);
}
// raisedCosine of three vectors of clamped fractions T, their u = T - 1/2
// given: 0.5 (1 - u p(u^2)) with sinPiHalf's polynomial. The three chains of
// the polynomial go step by step in turn: the compiler would otherwise put
// each whole after the other, and the processor, which runs them in the order
// of their instructions, would wait on each.
__attribute__((target("avx2"))) inline void raisedCosines3Avx2(const __m256d (&U)[3], __m256d (&C)[3]) {
  static constexpr double kSin[] = {7.6978267682241906e-7,  -2.1903497074626017e-5, 4.6629981618983938e-4,
                                    -7.3704305059169434e-3, 8.2145886573102895e-2,  -5.9926452931894468e-1,
                                    2.5501640398773005,     -5.1677127800499696,    3.1415926535897932};
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  __m256d v[3], p[3];
#pragma GCC unroll 3
  for (int q = 0; q < 3; ++q) v[q] = _mm256_mul_pd(U[q], U[q]), p[q] = _mm256_set1_pd(kSin[0]);
#pragma GCC unroll 8
  for (int k = 1; k < 9; ++k) {
    const __m256d c = _mm256_set1_pd(kSin[k]);
#pragma GCC unroll 3
    for (int q = 0; q < 3; ++q) p[q] = _mm256_add_pd(_mm256_mul_pd(p[q], v[q]), c);
    asm("" : "+x"(p[0]), "+x"(p[1]), "+x"(p[2]));
  }
#pragma GCC unroll 3
  for (int q = 0; q < 3; ++q) C[q] = _mm256_mul_pd(half, _mm256_sub_pd(one, _mm256_mul_pd(U[q], p[q])));
}

// The same four points a vector with AVX2 (its max and min treat a NaN and
// -0 as AVX-512's do), three vectors a step.
__attribute__((target("avx2"))) void rampsAvx2(const TRamps& R, const double* X, double* W, int64_t N) {
  const __m256d a1 = _mm256_set1_pd(R.A1), a2 = _mm256_set1_pd(R.A2), b1 = _mm256_set1_pd(R.B1),
                b2 = _mm256_set1_pd(R.B2), ia = _mm256_set1_pd(R.InvA), ib = _mm256_set1_pd(R.InvB);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d cosBegin = R.CosBegin ? all : zero, cosEnd = R.CosEnd ? all : zero;
  constexpr int Q = 3;  // vectors a step (see raisedCosines3Avx2)
  int64_t i = 0;
  for (; i + 4 * Q <= N; i += 4 * Q) {
    __m256d x[Q], falling[Q], rising[Q], u[Q], c[Q];
#pragma GCC unroll 3
    for (int q = 0; q < Q; ++q) {
      x[q] = _mm256_loadu_pd(X + i + 4 * q);
      falling[q] = _mm256_and_pd(_mm256_cmp_pd(x[q], b1, _CMP_GT_OQ), cosEnd);
      rising[q] = _mm256_and_pd(_mm256_cmp_pd(x[q], a2, _CMP_LT_OQ), cosBegin);
      __m256d t = _mm256_mul_pd(_mm256_sub_pd(_mm256_blendv_pd(a2, b2, falling[q]), x[q]),
                                _mm256_blendv_pd(ia, ib, falling[q]));
      t = _mm256_min_pd(one, _mm256_max_pd(zero, t));
      u[q] = _mm256_sub_pd(t, half);
    }
    raisedCosines3Avx2(u, c);
#pragma GCC unroll 3
    for (int q = 0; q < Q; ++q) {
      const __m256d w =
          _mm256_blendv_pd(_mm256_blendv_pd(one, c[q], rising[q]), _mm256_sub_pd(one, c[q]), falling[q]);
      const __m256d outside =
          _mm256_or_pd(_mm256_cmp_pd(x[q], a1, _CMP_LT_OQ), _mm256_cmp_pd(x[q], b2, _CMP_GT_OQ));
      _mm256_storeu_pd(W + i + 4 * q, _mm256_blendv_pd(w, zero, outside));
    }
  }
  for (; i < N; ++i) W[i] = R.At(X[i]);
}
// One ramp's weights over points that all lie on it, three vectors a step:
// raisedCosine((Top - x) * Inv), or one minus it (Falling). The same
// operations as rampsAt takes for such a point, without its choices.
template <bool Falling>
__attribute__((target("avx2"))) void rampAvx2(double Top, double Inv, const double* X, double* W, int64_t N) {
  const __m256d top = _mm256_set1_pd(Top), inv = _mm256_set1_pd(Inv);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  constexpr int Q = 3;  // vectors a step (see raisedCosines3Avx2)
  int64_t i = 0;
  for (; i + 4 * Q <= N; i += 4 * Q) {
    __m256d u[Q], c[Q];
#pragma GCC unroll 3
    for (int q = 0; q < Q; ++q) {
      __m256d t = _mm256_mul_pd(_mm256_sub_pd(top, _mm256_loadu_pd(X + i + 4 * q)), inv);
      t = _mm256_min_pd(one, _mm256_max_pd(zero, t));
      u[q] = _mm256_sub_pd(t, half);
    }
    raisedCosines3Avx2(u, c);
#pragma GCC unroll 3
    for (int q = 0; q < Q; ++q) _mm256_storeu_pd(W + i + 4 * q, Falling ? _mm256_sub_pd(one, c[q]) : c[q]);
  }
  for (; i < N; ++i) {
    const double c = raisedCosine((Top - X[i]) * Inv);
    W[i] = Falling ? 1 - c : c;
  }
}

// rampAvx2 eight points a vector, three vectors a step (the chains of the
// polynomial interleaved likewise).
template <bool Falling>
__attribute__((target("avx512f"))) void rampAvx512(double Top, double Inv, const double* X, double* W, int64_t N) {
  static constexpr double kSin[] = {7.6978267682241906e-7,  -2.1903497074626017e-5, 4.6629981618983938e-4,
                                    -7.3704305059169434e-3, 8.2145886573102895e-2,  -5.9926452931894468e-1,
                                    2.5501640398773005,     -5.1677127800499696,    3.1415926535897932};
  const __m512d top = _mm512_set1_pd(Top), inv = _mm512_set1_pd(Inv);
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0), half = _mm512_set1_pd(0.5);
  constexpr int Q = 3;
  int64_t i = 0;
  for (; i + 8 * Q <= N; i += 8 * Q) {
    __m512d u[Q], v[Q], p[Q];
#pragma GCC unroll 3
    for (int q = 0; q < Q; ++q) {
      __m512d t = _mm512_mul_pd(_mm512_sub_pd(top, _mm512_loadu_pd(X + i + 8 * q)), inv);
      t = _mm512_min_pd(one, _mm512_max_pd(zero, t));
      u[q] = _mm512_sub_pd(t, half);
      v[q] = _mm512_mul_pd(u[q], u[q]);
      p[q] = _mm512_set1_pd(kSin[0]);
    }
#pragma GCC unroll 8
    for (int k = 1; k < 9; ++k) {
      const __m512d c = _mm512_set1_pd(kSin[k]);
#pragma GCC unroll 3
      for (int q = 0; q < Q; ++q) p[q] = _mm512_add_pd(_mm512_mul_pd(p[q], v[q]), c);
      asm("" : "+v"(p[0]), "+v"(p[1]), "+v"(p[2]));
    }
#pragma GCC unroll 3
    for (int q = 0; q < Q; ++q) {
      const __m512d c = _mm512_mul_pd(half, _mm512_sub_pd(one, _mm512_mul_pd(u[q], p[q])));
      _mm512_storeu_pd(W + i + 8 * q, Falling ? _mm512_sub_pd(one, c) : c);
    }
  }
  // the rest four or one at a time
  rampAvx2<Falling>(Top, Inv, X + i, W + i, N - i);
}

// True when X[0 .. N) rise or stay (no NaN among them).
__attribute__((target("avx512f"))) bool ascendingAvx512(const double* X, int64_t N) {
  __mmask8 bad = 0;
  int64_t i = 0;
  for (; i + 9 <= N; i += 8)
    bad |= _mm512_cmp_pd_mask(_mm512_loadu_pd(X + i), _mm512_loadu_pd(X + i + 1), _CMP_NLE_UQ);
  bool ok = bad == 0;
  for (; ok && i + 1 < N; ++i) ok = X[i] <= X[i + 1];
  return ok;
}

// True when X[0 .. N) rise or stay (no NaN among them).
__attribute__((target("avx2"))) bool ascendingAvx2(const double* X, int64_t N) {
  __m256d bad = _mm256_setzero_pd();
  int64_t i = 0;
  for (; i + 5 <= N; i += 4)
    bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_loadu_pd(X + i), _mm256_loadu_pd(X + i + 1), _CMP_NLE_UQ));
  bool ok = _mm256_movemask_pd(bad) == 0;
  for (; ok && i + 1 < N; ++i) ok = X[i] <= X[i + 1];
  return ok;
}

// One ramp over points on it (see rampAvx2), with the widest vectors at hand.
template <bool Falling, bool Wide>
void rampOf(double Top, double Inv, const double* X, double* W, int64_t N) {
  if constexpr (Wide)
    rampAvx512<Falling>(Top, Inv, X, W, N);
  else
    rampAvx2<Falling>(Top, Inv, X, W, N);
}

// WindowWeights over ascending points: the points each rule of rampsAt takes
// form runs (every test it makes is a bound on x), found by halving, and each
// run is weighed without the choices.
template <bool Wide>
void rampsSorted(const TRamps& R, const double* X, double* W, int64_t N) {
  const auto first = [&](auto Holds) { return std::partition_point(X, X + N, Holds) - X; };
  const int64_t lo = first([&](double x) { return x < R.A1; });   // below: outside
  const int64_t hi = std::max(lo, first([&](double x) { return !(x > R.B2); }));  // from here: outside
  // falling from fall on (it overrides rising), rising below rise
  const int64_t fall = R.CosEnd ? std::clamp(first([&](double x) { return !(x > R.B1); }), lo, hi) : hi;
  const int64_t rise = R.CosBegin ? std::clamp(first([&](double x) { return x < R.A2; }), lo, fall) : lo;
  std::fill(W, W + lo, 0.0);
  rampOf<false, Wide>(R.A2, R.InvA, X + lo, W + lo, rise - lo);
  std::fill(W + rise, W + fall, 1.0);
  rampOf<true, Wide>(R.B2, R.InvB, X + fall, W + fall, hi - fall);
  std::fill(W + hi, W + N, 0.0);
}

// BoundWindowWeights over ascending points: the rule's tests cut them into
// runs, each of which takes one branch of every test. A run's weight is then a
// constant, or the raised cosine of one edge, which the rule itself tells
// apart: given two different cosines it gives the same weight or those two.
template <bool Wide>
void boundsSorted(const TBounds& B, const double* X, double* Out, int64_t N) {
  const TBounds::TRule R = B.Rule();
  const auto first = [&](auto Holds) { return std::partition_point(X, X + N, Holds) - X; };
  int64_t Cut[8] = {0,
                    N,
                    first([&](double x) { return x < R.x10; }),
                    first([&](double x) { return x < R.x11; }),
                    first([&](double x) { return x <= R.x11; }),
                    first([&](double x) { return x < R.x21; }),
                    first([&](double x) { return x <= R.x21; }),
                    first([&](double x) { return x <= R.x20; })};
  std::sort(Cut, Cut + 8);
  for (int k = 0; k + 1 < 8; ++k) {
    const int64_t a = Cut[k], b = Cut[k + 1];
    if (a == b) continue;
    const double x = X[a], One = R.Weight(x, 0.25), Other = R.Weight(x, 0.75);
    if (One == Other)
      std::fill(Out + a, Out + b, One);
    else if (One == 0.25 && Other == 0.75)  // (x - t) * inv as (t - x) * -inv: the same bits
      rampOf<false, Wide>(R.OnUpper(x) ? R.x21 : R.x11, -(R.OnUpper(x) ? R.invU : R.invL), X + a, Out + a, b - a);
    else
      B.Many(X + a, Out + a, b - a);
  }
}
#pragma GCC diagnostic pop

int32_t widestLanes() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return 8;
  return __builtin_cpu_supports("avx2") ? 4 : 0;
}
std::atomic<int32_t> gLanes{widestLanes()};
#endif

}  // namespace

void LimitWindowWeightLanes(int32_t MaxLanes) {
#if defined(__x86_64__)
  gLanes = std::min(widestLanes(), MaxLanes);
#else
  (void)MaxLanes;
#endif
}

void WindowWeights(int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2, const double* X,
                   double* W, int64_t N) {
  const TRamps R(ShapeBegin, ShapeEnd, A1, A2, B1, B2);
#if defined(__x86_64__)
  const int32_t Lanes = gLanes.load(std::memory_order_relaxed);
  if (Lanes == 8) {
    // the points of a curve, in order: no choices per point
    if (N >= 16 && ascendingAvx512(X, N))
      rampsSorted<true>(R, X, W, N);
    else
      rampsAvx512(R, X, W, N);
    return;
  }
  if (Lanes == 4) {
    if (N >= 16 && ascendingAvx2(X, N))
      rampsSorted<false>(R, X, W, N);
    else
      rampsAvx2(R, X, W, N);
    return;
  }
#endif
  rampsMany(R, X, W, N);
}

double BoundWindowWeight(const TBoundWindow& W, double X) { return TBounds(W).At(X); }

namespace {

__attribute__((target_clones("avx512f", "avx2", "default"))) void boundsMany(const TBoundWindow& W, const double* X,
                                                                             double* Out, int64_t N) {
  TBounds(W).Many(X, Out, N);
}

}  // namespace

void BoundWindowWeights(const TBoundWindow& W, const double* X, double* Out, int64_t N) {
#if defined(__x86_64__)
  // the points of a curve, in order: no choices per point
  const int32_t Lanes = gLanes.load(std::memory_order_relaxed);
  if (Lanes == 8 && N >= 16 && ascendingAvx512(X, N)) {
    boundsSorted<true>(TBounds(W), X, Out, N);
    return;
  }
  if (Lanes == 4 && N >= 16 && ascendingAvx2(X, N)) {
    boundsSorted<false>(TBounds(W), X, Out, N);
    return;
  }
#endif
  boundsMany(W, X, Out, N);
}

}  // namespace kelo
