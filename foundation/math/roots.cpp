#include "foundation/math/roots.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/math/complex.h"
#include "foundation/math/interpolation.h"

namespace kelo {

namespace {

constexpr double kEps = 1e-16;
constexpr double kFZero = kEps * kEps;  // a function value counts as zero
constexpr double kStepLimit = 2 * kEps;
constexpr double kRealTest = 1e-8;    // sqrt(eps)
constexpr int kMaxIterations = 300;  // Muller iterations for one root
constexpr int kMaxHalvings = 20;     // halvings of one step

inline TComplex Add(const TComplex& a, const TComplex& b) { return {a.Re + b.Re, a.Im + b.Im}; }
inline TComplex Sub(const TComplex& a, const TComplex& b) { return {a.Re - b.Re, a.Im - b.Im}; }
inline TComplex Mul(const TComplex& a, const TComplex& b) {
  return {a.Re * b.Re - a.Im * b.Im, a.Im * b.Re + a.Re * b.Im};
}
inline TComplex MulR(const TComplex& a, double x) { return {a.Re * x, a.Im * x}; }

inline double Norm1(const TComplex& z) { return std::fabs(z.Re) + std::fabs(z.Im); }

// sum |C[i]| |X|^(i-K): the size of the terms whose rounding noise makes up P_k(X).
double TermBound(int32_t k, int32_t n, const double* c, const TComplex& x) {
  const double ax = std::hypot(x.Re, x.Im);
  double b = std::fabs(c[n]);
  for (int32_t i = n - 1; i >= k; --i) b = b * ax + std::fabs(c[i]);
  return b;
}

// P_k(X) counts as zero below 1e-32, and below 1e-32 of its terms' size when that is
// smaller: a scaled polynomial can have tiny values far from any root.
bool ValueIsZero(int32_t k, int32_t n, const double* c, const TComplex& x, const TComplex& f) {
  const double v = Norm1(f);
  if (v > kFZero) return false;
  return v <= kFZero * std::min(1.0, TermBound(k, n, c, x));
}

[[noreturn]] void Fail(const char* text) { throw Exception(text); }

}  // namespace

double ComplexNorm1(double Re, double Im) { return std::fabs(Re) + std::fabs(Im); }

TComplex PolyEvalComplex(int32_t K, int32_t N, const double* Coefficients, const TComplex& X) {
  if (X.Im == 0.0) {
    double p = Coefficients[N];
    for (int32_t i = N - 1; i >= K; --i) p = p * X.Re + Coefficients[i];
    return {p, 0.0};
  }
  TComplex p{Coefficients[N], 0.0};
  for (int32_t i = N - 1; i >= K; --i) {
    p = Mul(p, X);
    p.Re += Coefficients[i];
  }
  return p;
}

TComplex MullerStep(const TComplex& F2, const TComplex& B, const TComplex& A) {
  const TComplex d = Sub(Mul(B, B), MulR(Mul(A, F2), 4.0));
  const double absD = std::hypot(d.Re, d.Im);
  // Principal root; a negative real D gives +j sqrt(-D) (sign of Im D taken as + for 0).
  TComplex r{std::sqrt(std::max(0.0, (absD + d.Re) / 2)), std::sqrt(std::max(0.0, (absD - d.Re) / 2))};
  if (d.Im < 0) r.Im = -r.Im;
  if (B.Re * r.Re + B.Im * r.Im < 0) r = {-r.Re, -r.Im};
  const TComplex denom = Add(B, r);
  if (denom.Re == 0.0 && denom.Im == 0.0) return {0.5, 0.0};  // no information: a fixed step
  return ComplexDivScaled(MulR(F2, -2.0), denom);
}

void PolynomialRoots(bool Scale, int32_t N, const double* C, double* Re, double* Im) {
  if (N < 1) Fail("Degree of polynom is zero");
  if (C[N] == 0.0) Fail("Highest coefficient of polynom is zero");
  if (N == 1) {
    Re[0] = -C[0] / C[1];
    Im[0] = 0.0;
    return;
  }
  if (N == 2) {
    TComplex r1, r2;
    QuadraticRoots(C[2], C[1], C[0], r1, r2);
    if (std::hypot(r2.Re, r2.Im) < std::hypot(r1.Re, r1.Im)) std::swap(r1, r2);
    Re[0] = r1.Re;
    Im[0] = r1.Im;
    Re[1] = r2.Re;
    Im[1] = r2.Im;
    return;
  }

  for (int32_t i = 0; i <= N; ++i) {
    Re[i] = C[i];
    Im[i] = 0.0;
  }

  double s = 1.0;
  if (Scale) {
    const double m = std::fabs(C[N]);
    double largest = 0.0;
    for (int32_t i = 0; i < N; ++i) {
      if (Re[i] == 0.0) continue;
      Re[i] /= m;
      largest = std::max(largest, std::pow(std::fabs(Re[i]), 1.0 / (N - i)));
    }
    Re[N] = C[N] / m;
    // All lower coefficients zero (c x^N): nothing to scale, the zero test finds the roots.
    if (largest > 0.0) s = largest;
    if (s != 1.0) {
      double f = s;
      for (int32_t i = N - 1; i >= 0; --i, f *= s) Re[i] /= f;
    }
  }

  int32_t k = 0;
  while (k < N) {
    // The zero test on the coefficient of the unscaled polynomial.
    while (k < N && std::fabs(Re[k]) * std::pow(s, N - k) < kFZero) {
      Re[k] = Im[k] = 0.0;
      ++k;
    }
    if (k >= N) break;
    if (k >= N - 1) {
      Re[N - 1] = -s * Re[N - 1] / Re[N];
      Im[N - 1] = 0.0;
      Re[N] = Im[N] = 0.0;
      return;
    }

    double h = 0.125;
    if (Scale) {
      double largest = 0.0;
      for (int32_t i = k; i < N; ++i) largest = std::max(largest, std::fabs(Re[i]));
      h = largest / 128;
    }
    TComplex x0{-h, 0.0}, x1{h, 0.0}, x2{0.0, 0.0};
    const TComplex f0 = PolyEvalComplex(k, N, Re, x0);
    TComplex f1 = PolyEvalComplex(k, N, Re, x1);
    TComplex f2{Re[k], 0.0};

    TComplex z;
    if (ValueIsZero(k, N, Re, x0, f0)) {
      z = x0;  // a start point is already a root
    } else if (ValueIsZero(k, N, Re, x1, f1)) {
      z = x1;
    } else {
      TComplex h1{2 * h, 0.0}, h2{-h, 0.0};
      TComplex d1 = ComplexDivScaled(Sub(f1, f0), h1);
      int iterations = 0;
      for (;;) {
        const TComplex d2 = ComplexDivScaled(Sub(f2, f1), h2);
        const TComplex a = ComplexDivScaled(Sub(d2, d1), Add(h1, h2));
        const TComplex b = Add(Mul(a, h2), d2);
        h1 = h2;
        if (a.Re == 0.0 && a.Im == 0.0 && b.Re == 0.0 && b.Im == 0.0)
          h2 = {0.5, 0.0};
        else
          h2 = MullerStep(f2, b, a);
        x1 = x2;
        x2 = Add(x2, h2);
        f1 = f2;
        d1 = d2;
        f2 = PolyEvalComplex(k, N, Re, x2);
        for (int halvings = 0; halvings < kMaxHalvings && Norm1(f2) > N * Norm1(f1); ++halvings) {
          h2 = MulR(h2, 0.5);
          x2 = Sub(x2, h2);
          f2 = PolyEvalComplex(k, N, Re, x2);
        }
        if (++iterations > kMaxIterations) Fail("Cannot find zero");
        if (ValueIsZero(k, N, Re, x2, f2)) break;
        if (!(Norm1(x2) * kStepLimit < Norm1(h2))) break;
      }
      z = Norm1(f1) < Norm1(f2) ? x1 : x2;
    }

    bool real = std::fabs(z.Im) <= std::fabs(z.Re) * kRealTest;
    // A real root of an ill-conditioned polynomial can come out with a small imaginary part
    // at the rounding-noise level; deflating it as a pair would invent a second root.
    if (!real && std::fabs(z.Im) <= std::fabs(z.Re) * 1e-4 &&
        Norm1(PolyEvalComplex(k, N, Re, {z.Re, 0.0})) <= Norm1(PolyEvalComplex(k, N, Re, z)))
      real = true;
    if (real) {
      const double r = z.Re;
      for (int32_t i = N - 1; i >= k + 1; --i) Re[i] += r * Re[i + 1];
      Re[k] = r * s;
      Im[k] = 0.0;
      k += 1;
    } else {
      const double twoRe = 2 * z.Re;
      const double abs2 = z.Re * z.Re + z.Im * z.Im;
      Re[N - 1] += twoRe * Re[N];
      for (int32_t i = N - 2; i >= k + 2; --i) Re[i] += twoRe * Re[i + 1] - abs2 * Re[i + 2];
      Re[k + 1] = z.Re * s;
      Im[k + 1] = z.Im * s;
      Re[k] = z.Re * s;
      Im[k] = -z.Im * s;
      k += 2;
    }
  }
  Re[N] = Im[N] = 0.0;
}

void PolynomialRoots(bool Scale, int32_t N, const TZahlVector& C, TZahlVector& Re, TZahlVector& Im) {
  if (N < 1) Fail("Degree of polynom is zero");
  if (C.size() < static_cast<size_t>(N) + 1) throw EYDSystem(12601);
  if (Re.size() < static_cast<size_t>(N) + 1) Re.resize(static_cast<size_t>(N) + 1);
  if (Im.size() < static_cast<size_t>(N) + 1) Im.resize(static_cast<size_t>(N) + 1);
  PolynomialRoots(Scale, N, C.data(), Re.data(), Im.data());
}

}  // namespace kelo
