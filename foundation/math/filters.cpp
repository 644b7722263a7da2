/*
 * Builds filter transfer functions in s and evaluates them at s = j Omega. A Make function fills a
 * TTransferFun with coefficients, split into even and odd powers, and where the poles are at hand
 * also with gain, zeros and poles. ToHighPass, ToBandPass and ToAllPass then rewrite both forms in
 * place, and Evaluate prefers the factors, falling back to the coefficients. Adding a coefficient
 * invalidates the factors, so SetFactors has to come last in each build. The Bessel roots are the
 * one state shared between calls, a table behind a mutex.
 */
#include "foundation/math/filters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/math/complex.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

constexpr double kPi = std::numbers::pi;

// With no coefficients in either part the result is negative, which callers test to detect a
// missing numerator or denominator.
int32_t PartDegree(const TPolynom2& even, const TPolynom2& odd) { return std::max(even.Degree(), odd.Degree()); }

// Sum c_i (j Omega)^i / Omega^degree for |Omega| > 1, c_i from the two parts.
TComplex ScaledValue(const TPolynom2& even, const TPolynom2& odd, int32_t degree, double omega) {
  // Horner's scheme in 1 / Omega, from the lowest power up: c_i is multiplied by u once for each
  // later step, so it ends with u^(degree - i) and no large power is formed. For degree 2 and
  // Omega = 10 the weights are 0.01, 0.1 and 1.
  const double u = 1.0 / omega;
  TComplex acc{0.0, 0.0};
  for (int32_t i = 0; i <= degree; ++i) {
    const TPolynom2& part = (i % 2 == 0) ? even : odd;
    // The degree comes from the longer part, so the other one may run out earlier; its absent
    // coefficients count as 0.
    const int32_t at = i / 2;
    const double c = at < part.Count() ? part.Coefs()[static_cast<size_t>(at)] : 0.0;
    acc.Re *= u;
    acc.Im *= u;
    // The powers of j repeat as 1, j, -1, -j, so each real coefficient touches just one component.
    switch (i % 4) {
      case 0: acc.Re += c; break;
      case 1: acc.Im += c; break;
      case 2: acc.Re -= c; break;
      default: acc.Im -= c; break;
    }
  }
  return acc;
}

// prod (s - p_k) in ascending powers; the real parts become the denominator.
void SetDenominatorFromPoles(const std::vector<TComplex>& poles, TTransferFun& fun) {
  // The denominator of fun must be empty on entry, since AddDenCoef accepts coefficients just in
  // sequence. An empty pole list leaves fun untouched.
  if (poles.empty()) return;
  if (poles.size() > static_cast<size_t>(MaxPoleFilterOrder)) throw EYDSystem(12701);
  std::vector<TComplex> c;
  c.reserve(poles.size() + 1);
  c.push_back({-poles[0].Re, -poles[0].Im});
  c.push_back({1.0, 0.0});
  for (size_t k = 1; k < poles.size(); ++k) {
    const TComplex p = poles[k];
    c.push_back({1.0, 0.0});
    // Multiplies by (s - p) in place, from the top down so that c[i - 1] is still the old value.
    // Poles -1 and -2: {1, 1} grows to {1, 1, 1}, then c[1] = 1 + 2 * 1 = 3 and c[0] = 2 * 1 = 2,
    // giving s^2 + 3 s + 2.
    for (size_t i = c.size() - 2; i > 0; --i) c[i] = ComplexSub(c[i - 1], ComplexMul(p, c[i]));
    c[0] = ComplexMul({-p.Re, -p.Im}, c[0]);
  }
  // Dropping the imaginary parts is right just for a pole set closed under conjugation, where they
  // cancel up to rounding.
  for (size_t i = 0; i < c.size(); ++i) fun.AddDenCoef(static_cast<int32_t>(i), c[i].Re);
}

// The roots s_k of the reverse Bessel polynomial theta_n. Their sensitivity to
// the polynomial's coefficients grows by about half a decade per order, so no
// root finder on the coefficients (or on a recurrence) in double or extended
// precision gets beyond order 25 or so. theta_n solves s y'' - 2 (s + n) y' +
// 2 n y = 0, which at each root gives the well-conditioned system
//   F_k = sum_(j != k) 1 / (s_k - s_j) - 1 - n / s_k = 0.
// Newton's method on it, continued order by order from the roots of order
// n - 1 (interpolated along their curve and stretched by n / (n - 1)), settles
// in a few steps for every order up to 100.
using DComplex = std::complex<double>;

// Solves A x = b (row-major n x n) by elimination with partial pivoting; b becomes x.
bool SolveLinear(std::vector<DComplex>& a, std::vector<DComplex>& b, size_t n) {
  // Both arguments are overwritten: a is reduced to its upper triangle. A column whose best pivot
  // is exactly 0 ends the solve with false, and b then holds no solution.
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::abs(a[r * n + c]) > std::abs(a[p * n + c])) p = r;
    if (a[p * n + c] == DComplex(0)) return false;
    if (p != c) {
      for (size_t k = 0; k < n; ++k) std::swap(a[p * n + k], a[c * n + k]);
      std::swap(b[p], b[c]);
    }
    for (size_t r = c + 1; r < n; ++r) {
      const DComplex f = a[r * n + c] / a[c * n + c];
      for (size_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
      b[r] -= f * b[c];
    }
  }
  for (size_t r = n; r-- > 0;) {
    DComplex v = b[r];
    for (size_t k = r + 1; k < n; ++k) v -= a[r * n + k] * b[k];
    b[r] = v / a[r * n + r];
  }
  return true;
}

// Refines the guesses in z in place. They must be distinct and nonzero, because the differences
// z[k] - z[j] and z[k] itself are divisors. On false z holds the last iterate, which is not a
// result.
bool NewtonBesselRoots(std::vector<DComplex>& z) {
  const size_t n = z.size();
  std::vector<DComplex> a(n * n), f(n);
  for (int it = 0; it < 50; ++it) {
    for (size_t k = 0; k < n; ++k) {
      DComplex sum = 0, diag = 0;
      for (size_t j = 0; j < n; ++j) {
        if (j == k) continue;
        const DComplex q = 1.0 / (z[k] - z[j]);
        sum += q;
        // Jacobian entries: dF_k / ds_j = 1 / (s_k - s_j)^2 off the diagonal; on it the negated
        // sum of these plus n / s_k^2, completed below.
        a[k * n + j] = q * q;
        diag -= q * q;
      }
      f[k] = sum - 1.0 - static_cast<double>(n) / z[k];
      a[k * n + k] = diag + static_cast<double>(n) / (z[k] * z[k]);
    }
    // The solve turns f from residuals into the Newton steps, which are subtracted from the roots
    // next.
    if (!SolveLinear(a, f, n)) return false;
    double largest = 0;
    for (size_t k = 0; k < n; ++k) {
      z[k] -= f[k];
      largest = std::max(largest, std::abs(f[k]) / std::abs(z[k]));
    }
    if (!std::isfinite(largest)) return false;
    // Settled once the largest step, relative to its root, is at the level of double rounding.
    if (largest < 1e-15) return true;
  }
  return false;
}

// This order puts neighbours on the root curve side by side for the interpolation, and a root and
// its conjugate at k and n - 1 - k.
auto ByImag = [](const DComplex& a, const DComplex& b) { return a.imag() < b.imag(); };

// The n Bessel poles by ascending imaginary part, exactly conjugate-symmetric;
// "Cannot find zero" when the iteration fails to settle. Every order found on
// the way is kept for the life of the process.
void BesselPoles(int32_t n, TZahlVector& re, TZahlVector& im) {
  // found[m] holds the sorted roots of order m, seeded with orders 0 and 1. The lock is held
  // through the whole computation, so a second caller waits and then reuses the orders just added.
  static std::mutex guard;
  static std::vector<std::vector<DComplex>> found{{}, {DComplex(-1.0, 0.0)}};
  const std::lock_guard<std::mutex> lock(guard);
  for (int32_t m = static_cast<int32_t>(found.size()); m <= n; ++m) {
    // This refers into found and must not be used after the push_back below, which may reallocate;
    // each turn fetches it afresh.
    const std::vector<DComplex>& z = found.back();
    std::vector<DComplex> g(static_cast<size_t>(m));
    if (m == 2) {
      // Order 1 has a single root, so interpolation would give two equal guesses and a division by
      // zero. These lie near the true roots -1.5 -+ 0.866 j.
      g = {DComplex(-1.5, -0.8), DComplex(-1.5, 0.8)};
    } else {
      const double prev = m - 1.0;
      for (int32_t k = 0; k < m; ++k) {
        // Spreads the m new guesses evenly over the m - 1 old roots. For m = 4, k = 1: u = 2/3, so
        // the guess is (z[0] / 3 + 2 z[1] / 3) * 4/3. The clamp on i2 keeps the last guess inside
        // z.
        const double u = k * (prev - 1.0) / (m - 1.0);
        const size_t i = static_cast<size_t>(u);
        const size_t i2 = std::min(i + 1, z.size() - 1);
        const double t = u - static_cast<double>(i);
        g[static_cast<size_t>(k)] = ((1.0 - t) * z[i] + t * z[i2]) * (m / prev);
      }
    }
    if (!NewtonBesselRoots(g)) throw Exception("Cannot find zero");
    std::sort(g.begin(), g.end(), ByImag);
    found.push_back(std::move(g));
  }
  const std::vector<DComplex>& z = found[static_cast<size_t>(n)];
  re.assign(static_cast<size_t>(n), 0.0);
  im.assign(static_cast<size_t>(n), 0.0);
  for (size_t k = 0; k < z.size(); ++k) {
    const DComplex& lo = z[k];
    const DComplex& hi = z[z.size() - 1 - k];
    // Averaging each root with its mirror makes the pairs exact conjugates; for odd n the middle
    // root meets itself and its imaginary part becomes exactly 0.
    re[k] = (lo.real() + hi.real()) / 2;
    im[k] = (lo.imag() - hi.imag()) / 2;
  }
}

}  // namespace

// --- TPolynom2 ---

int32_t TPolynom2::Degree() const {
  // FKind 0 is a plain polynomial, positive holds even powers, negative odd ones: three
  // coefficients mean degree 2, 4 or 5. Empty gives -1, -2 or -1.
  if (FKind == 0) return Count() - 1;
  return (FKind > 0 ? -2 : -1) + 2 * Count();
}

void TPolynom2::RemoveLast() {
  if (!FCoefs.empty()) FCoefs.pop_back();
}

double TPolynom2::Coef(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EYDSystem(12702);
  return FCoefs[static_cast<size_t>(Index)];
}

// Horner in (j Omega)^2 = -Omega^2. For odd powers the factor j is left off, so the result is the
// imaginary part: 3 s + 2 s^3 at Omega = 2 gives p = 2 * -4 + 3 = -5, then -10.
double TPolynom2::EvaluateAtJOmega(double Omega) const {
  if (FCoefs.empty() || Degree() < 0) return 0.0;
  const double w = Omega * Omega;
  double p = 0.0;
  for (size_t n = FCoefs.size(); n-- > 0;) p = p * -w + FCoefs[n];
  return FKind < 0 ? Omega * p : p;
}

// --- TTransferFun ---

void TTransferFun::Clear() {
  // FGain may keep its old value, as Evaluate reads it just when FFactored is set, and SetFactors
  // sets the two together.
  FFactored = false;
  FZeros.clear();
  FPoles.clear();
  FNumEven.Clear();
  FNumOdd.Clear();
  FDenEven.Clear();
  FDenOdd.Clear();
}

namespace {
// Within each parity the powers must arrive in ascending order with no gap or repeat, as the
// position in the part is the power. Even and odd powers may interleave freely; zero coefficients
// have to be added explicitly.
void AddCoefTo(TPolynom2& even, TPolynom2& odd, int32_t i, double value) {
  TPolynom2& part = (i % 2 == 0) ? even : odd;
  if (i < 0 || i / 2 != part.Count()) throw EYDSystem(12703);
  part.AddCoef(value);
}

double CoefOf(const TPolynom2& even, const TPolynom2& odd, int32_t i) {
  if (i < 0) return 0.0;
  const TPolynom2& part = (i % 2 == 0) ? even : odd;
  return i / 2 < part.Count() ? part.Coefs()[static_cast<size_t>(i / 2)] : 0.0;
}
}  // namespace

// The stored factors no longer match once a coefficient changes, so they are switched off until
// the next SetFactors.
void TTransferFun::AddNumCoef(int32_t I, double Value) {
  FFactored = false;
  AddCoefTo(FNumEven, FNumOdd, I, Value);
}
void TTransferFun::AddDenCoef(int32_t I, double Value) {
  FFactored = false;
  AddCoefTo(FDenEven, FDenOdd, I, Value);
}

// The caller vouches that the factors describe the same function as the coefficients; nothing
// compares them. A gain that is infinite or NaN, say from a division by a zero coefficient, leaves
// Evaluate on the coefficients.
void TTransferFun::SetFactors(double Gain, std::vector<TComplex> Zeros, std::vector<TComplex> Poles) {
  FFactored = std::isfinite(Gain);
  FGain = Gain;
  FZeros = std::move(Zeros);
  FPoles = std::move(Poles);
}
double TTransferFun::NumCoef(int32_t I) const { return CoefOf(FNumEven, FNumOdd, I); }
double TTransferFun::DenCoef(int32_t I) const { return CoefOf(FDenEven, FDenOdd, I); }
int32_t TTransferFun::NumDegree() const { return PartDegree(FNumEven, FNumOdd); }
int32_t TTransferFun::DenDegree() const { return PartDegree(FDenEven, FDenOdd); }

TComplex TTransferFun::Evaluate(double Omega) const {
  if (!FFactored) return EvaluateExpanded(Omega);
  // Numerator and denominator products are formed side by side and divided out
  // whenever one of them leaves a safe range, so that order 100 never overflows.
  auto mul = [](TComplex& a, double re, double im) {
    // The new real part waits in r because the imaginary part still needs the old one.
    const double r = a.Re * re - a.Im * im;
    a.Im = a.Im * re + a.Re * im;
    a.Re = r;
  };
  TComplex num{FGain, 0.0}, den{1.0, 0.0};
  TComplex h{1.0, 0.0};
  const size_t n = std::max(FZeros.size(), FPoles.size());
  for (size_t i = 0; i < n; ++i) {
    // The factor j Omega - z has real part -z.Re and imaginary part Omega - z.Im.
    if (i < FZeros.size()) mul(num, -FZeros[i].Re, Omega - FZeros[i].Im);
    if (i < FPoles.size()) mul(den, -FPoles[i].Re, Omega - FPoles[i].Im);
    const double a = std::fabs(num.Re) + std::fabs(num.Im), b = std::fabs(den.Re) + std::fabs(den.Im);
    // The lower bounds also catch a product that is exactly 0, such as a high-pass numerator at
    // Omega = 0; the quotient moves into h and both products restart at 1.
    if (a > 1e100 || b > 1e100 || a < 1e-100 || b < 1e-100) {
      h = ComplexMul(h, ComplexDivScaled(num, den));
      num = den = {1.0, 0.0};
    }
  }
  return ComplexMul(h, ComplexDivScaled(num, den));
}

TComplex TTransferFun::EvaluateExpanded(double Omega) const {
  const int32_t dd = DenDegree();
  // A function without denominator coefficients is taken as its numerator alone.
  if (dd < 0) return {FNumEven.EvaluateAtJOmega(Omega), FNumOdd.EvaluateAtJOmega(Omega)};
  if (std::fabs(Omega) <= 1.0) {
    const TComplex n{FNumEven.EvaluateAtJOmega(Omega), FNumOdd.EvaluateAtJOmega(Omega)};
    const TComplex d{FDenEven.EvaluateAtJOmega(Omega), FDenOdd.EvaluateAtJOmega(Omega)};
    return ComplexDivScaled(n, d);
  }
  // Far above the corner Omega^degree overflows for high orders: divide it out of both.
  const int32_t nd = NumDegree();
  if (nd < 0) return {0.0, 0.0};
  const TComplex n = ScaledValue(FNumEven, FNumOdd, nd, Omega);
  const TComplex d = ScaledValue(FDenEven, FDenOdd, dd, Omega);
  const TComplex r = ComplexDivScaled(n, d);
  // Puts back the power taken out of both sums. The exponent is an integer, so negative Omega
  // keeps its sign: -10 with degrees 0 and 3 gives -0.001.
  const double f = std::pow(Omega, nd - dd);
  return {r.Re * f, r.Im * f};
}

void TTransferFun::MakeFirstOrder() {
  Clear();
  AddDenCoef(0, 1.0);
  AddDenCoef(1, 1.0);
  AddNumCoef(0, 1.0);
  SetFactors(1.0, {}, {{-1.0, 0.0}});
}

// Sets no factors, so Evaluate works from the coefficients of 1 / (s^2 + P s + 1).
void TTransferFun::MakeSecondOrder(double P) {
  Clear();
  AddDenCoef(0, 1.0);
  AddDenCoef(1, P);
  AddDenCoef(2, 1.0);
  AddNumCoef(0, 1.0);
}

namespace {
// The factors of an all-pole function (constant numerator) after a transformation.
bool AllPole(bool factored, const std::vector<TComplex>& zeros) { return factored && zeros.empty(); }
}  // namespace

// Replaces s by 1 / s and multiplies through by s^n, which reverses the denominator: 3 / (3 + 3 s
// + s^2) becomes 3 s^2 / (1 + 3 s + 3 s^2). Just the constant numerator term is used, by
// magnitude. What is needed of the old function is copied before Clear.
void TTransferFun::ToHighPass() {
  const int32_t n = DenDegree();
  if (n < 0) return;
  const bool factored = AllPole(FFactored, FZeros);
  std::vector<TComplex> poles = FPoles;
  const double d0 = DenCoef(0);
  TZahlVector d(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; ++i) d[static_cast<size_t>(i)] = DenCoef(n - i);
  const double b = std::fabs(NumCoef(0));
  Clear();
  for (int32_t i = 0; i <= n; ++i) AddDenCoef(i, d[static_cast<size_t>(i)]);
  // The lower powers are written as zeros because AddNumCoef refuses gaps.
  for (int32_t i = 0; i < n; ++i) AddNumCoef(i, 0.0);
  AddNumCoef(n, b);
  if (factored && static_cast<int32_t>(poles.size()) == n) {
    // |N0| s^n / (D[0] prod(s - 1/p))
    for (TComplex& p : poles) p = ComplexDivScaled({1.0, 0.0}, p);
    SetFactors(b / d0, std::vector<TComplex>(static_cast<size_t>(n), TComplex{0.0, 0.0}), std::move(poles));
  }
}

// Replaces s by (s + 1/s) / X and multiplies through by s^n, doubling the degree. X must not be 0.
void TTransferFun::ToBandPass(double X) {
  const int32_t n = DenDegree();
  if (n < 0) return;
  const double b = NumCoef(0);
  const bool factored = AllPole(FFactored, FZeros);
  const std::vector<TComplex> oldPoles = FPoles;
  const double dn = DenCoef(n);
  TZahlVector scaled(static_cast<size_t>(n) + 1);  // D[j] / X^j
  double xp = 1.0;
  for (int32_t j = 0; j <= n; ++j, xp *= X) scaled[static_cast<size_t>(j)] = DenCoef(j) / xp;
  TZahlVector d(2 * static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; ++i) {
    double sum = 0.0;
    for (int32_t k = 0; k <= i / 2; ++k) {
      // Expanding (s + 1/s)^j contributes to s^i where j = n - i + 2 k, and symmetrically to s^(2n
      // - i). For 1 + s and X = 0.5, scaled is {1, 2} and d becomes {2, 1, 2}, so the result is s
      // / (2 s^2 + s + 2).
      const int32_t j = n - i + 2 * k;
      sum += Binomial(j, k) * scaled[static_cast<size_t>(j)];
    }
    d[static_cast<size_t>(i)] = sum;
    d[static_cast<size_t>(2 * n - i)] = sum;
  }
  Clear();
  for (int32_t i = 0; i <= 2 * n; ++i) AddDenCoef(i, d[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < n; ++i) AddNumCoef(i, 0.0);
  AddNumCoef(n, b);
  if (factored && static_cast<int32_t>(oldPoles.size()) == n) {
    // b X^n s^n / (dn prod(s^2 - p X s + 1)): each pole p gives the two roots of its quadratic.
    std::vector<TComplex> poles;
    for (const TComplex& p : oldPoles) {
      const TComplex px = ComplexMulReal(p, X);
      const TComplex root = ComplexSqrt(ComplexSub(ComplexMul(px, px), {4.0, 0.0}));
      poles.push_back(ComplexMulReal(ComplexAdd(px, root), 0.5));
      poles.push_back(ComplexMulReal(ComplexSub(px, root), 0.5));
    }
    // Dividing by dn makes the denominator monic to match the product over the poles: in the
    // example above the gain is 1 * 0.5 / 1, giving 0.5 s / (s^2 + 0.5 s + 1).
    SetFactors(b * std::pow(X, n) / dn, std::vector<TComplex>(static_cast<size_t>(n), TComplex{0.0, 0.0}),
               std::move(poles));
  }
}

// Keeps the denominator and makes D(-s) the numerator, so the magnitude is 1 along the j Omega
// axis: 3 + 3 s + s^2 gets 3 - 3 s + s^2. The former numerator, with its gain, is discarded.
void TTransferFun::ToAllPass() {
  const int32_t n = DenDegree();
  if (n < 0) return;
  // Read before the AddNumCoef calls below, which reset the flag.
  const bool factored = AllPole(FFactored, FZeros);
  std::vector<TComplex> poles = FPoles;
  FNumEven.Clear();
  FNumOdd.Clear();
  for (int32_t i = 0; i <= n; ++i) AddNumCoef(i, (i % 2 == 0 ? 1.0 : -1.0) * DenCoef(i));
  if (factored && static_cast<int32_t>(poles.size()) == n) {
    // D(-s) / D(s) = (-1)^n prod(s + p) / prod(s - p)
    std::vector<TComplex> zeros;
    for (const TComplex& p : poles) zeros.push_back({-p.Re, -p.Im});
    SetFactors(n % 2 == 0 ? 1.0 : -1.0, std::move(zeros), std::move(poles));
  }
}

// --- families ---

TComplex ButterworthPole(int32_t K, int32_t Order) {
  // Angles at the middle of Order equal slices of the half circle; the negated sine puts the poles
  // in the left half plane. Order 2 gives -0.707 +- 0.707 j, the imaginary part falling as K
  // grows.
  const double theta = (kPi / 2) * (2.0 * K + 1) / Order;
  return {-std::fabs(std::sin(theta)), std::cos(theta)};
}

// Two Butterworth sets of half the order, turned in opposite directions by Offset. With Offset 0
// they coincide as double poles; for a positive one the conjugate of a pole lies in the other set.
// Order must be at least 2, as m is a divisor.
TComplex SplitButterworthPole(int32_t K, int32_t Order, double Offset) {
  const int32_t m = Order / 2;
  double theta = (kPi / 2) * (2.0 * (K % m) + 1) / m;
  theta += K < m ? Offset : -std::fabs(Offset);
  return {-std::fabs(std::sin(theta)), std::cos(theta)};
}

void MakeButterworth(int32_t Order, TTransferFun& Fun) {
  Fun.Clear();
  Fun.AddNumCoef(0, 1.0);
  if (Order <= 0) return;
  const double g = kPi / (2.0 * Order);
  Fun.AddDenCoef(0, 1.0);
  double p = 1.0;
  for (int32_t i = 1; i < Order; ++i) {
    // Each coefficient follows from its predecessor: for order 3, g = pi / 6 and the factors 1 /
    // 0.5 = 2 and 0.866 / 0.866 = 1 give 1, 2, 2, 1. The last one is set to exactly 1 instead of
    // being computed.
    p *= std::cos((i - 1) * g) / std::sin(i * g);
    Fun.AddDenCoef(i, p);
  }
  Fun.AddDenCoef(Order, 1.0);
  // The poles on the unit circle: prod(s - p) has D[0] = 1 and D[n] = 1 as above.
  std::vector<TComplex> poles;
  for (int32_t k = 0; k < Order; ++k) poles.push_back(ButterworthPole(k, Order));
  Fun.SetFactors(1.0, {}, std::move(poles));
}

// From order 2 on just coefficients are set, so no root search is needed here and Evaluate uses
// the expanded form. Order 2 gives d = {3, 3, 1}; taking d[0] as numerator makes the gain 1 at
// Omega = 0.
void MakeBessel(int32_t Order, TTransferFun& Fun) {
  if (Order == 1) {
    Fun.MakeFirstOrder();
    return;
  }
  Fun.Clear();
  if (Order <= 0) {
    Fun.AddNumCoef(0, 1.0);
    return;
  }
  // Reverse Bessel polynomial (2n - i)! / (2^(n-i) i! (n-i)!) by the ratio of neighbours,
  // from D[n] = 1 down: the factorials themselves overflow long before order 100.
  const int32_t n = Order;
  TZahlVector d(static_cast<size_t>(n) + 1);
  d[static_cast<size_t>(n)] = 1.0;
  for (int32_t i = n - 1; i >= 0; --i)
    d[static_cast<size_t>(i)] = d[static_cast<size_t>(i) + 1] * (2.0 * n - i) * (i + 1) / (2.0 * (n - i));
  for (int32_t i = 0; i <= n; ++i) Fun.AddDenCoef(i, d[static_cast<size_t>(i)]);
  Fun.AddNumCoef(0, d[0]);
}

void MakeLinkwitzRiley(int32_t Order, TTransferFun& Fun, double Param) {
  if (Order < 2 || Order % 2 != 0)
    throw Exception("The order of the Linkwitz Riley transfer function is always even numbered (2, 4, 6, ...)");
  if (Order > MaxPoleFilterOrder) throw EYDSystem(12704);
  Fun.Clear();
  // Param 0 gives no offset and so double poles. A Param of about 6.02 makes the cosine 0.5 and
  // the angle pi / 3, which for order 4 is an offset of pi / 6.
  const double offset = (2.0 / Order) * SafeArcCos(1.0 / std::pow(10.0, Param / 20));
  std::vector<TComplex> poles;
  for (int32_t k = 0; k < Order; ++k) poles.push_back(SplitButterworthPole(k, Order, offset));
  SetDenominatorFromPoles(poles, Fun);
  // The poles lie on the unit circle, so D[0] is 1 and a numerator of 1 gives unit gain at Omega =
  // 0.
  Fun.AddNumCoef(0, 1.0);
  Fun.SetFactors(1.0, {}, std::move(poles));
}

// A negative order leaves Fun as it was, whereas orders 0 and 1 overwrite it and ignore the
// ripple.
void MakeChebyshev(int32_t Order, TTransferFun& Fun, double RippleDB) {
  if (Order < 0) return;
  if (Order <= 1) {
    if (Order == 1) {
      Fun.MakeFirstOrder();
    } else {
      Fun.Clear();
      Fun.AddNumCoef(0, 1.0);
    }
    return;
  }
  if (Order > MaxPoleFilterOrder) throw EYDSystem(12705);
  if (RippleDB < 0) throw Exception("Chebychev parameter should be >= 0dB");
  // With no ripple t stays 1 and the poles are those of Butterworth; the branch also avoids
  // dividing by e = 0. A ripple of about 3.01 dB gives e = 1, and for order 2 t = tanh(0.881 / 2)
  // = 0.414.
  double t = 1.0;
  if (RippleDB != 0) {
    const double e = std::sqrt(std::pow(10.0, RippleDB / 10) - 1);
    t = std::tanh(ArSinh(1 / e) / Order);
  }
  Fun.Clear();
  std::vector<TComplex> poles;
  for (int32_t k = 0; k < Order; ++k) {
    TComplex p = ButterworthPole(k, Order);
    // Shrinking just the real parts moves the poles from the circle onto an ellipse whose half
    // axis along the imaginary direction stays 1.
    p.Re *= t;
    poles.push_back(p);
  }
  SetDenominatorFromPoles(poles, Fun);
  // Has to follow SetDenominatorFromPoles, which supplies D[0]; the gain at Omega = 0 is then 1.
  Fun.AddNumCoef(0, Fun.DenCoef(0));
  Fun.SetFactors(Fun.DenCoef(0), {}, std::move(poles));
}

// Blends pole by pole from Butterworth at X = 0 to Bessel at X = 1. Both ends return early with
// their own construction; other values of X rebuild the function from blended poles.
void MakeButterworthBessel(int32_t Order, TTransferFun& Fun, double X) {
  if (X == 0 || Order < 2) {
    MakeButterworth(Order, Fun);
    return;
  }
  if (Order > MaxPoleFilterOrder) throw EYDSystem(12706);
  MakeBessel(Order, Fun);
  if (X == 1) return;
  const int32_t n = Order;
  TZahlVector re, im;
  BesselPoles(n, re, im);
  Fun.Clear();

  // Both pole sets by ascending imaginary part, the real parts carried along; paired by rank.
  TZahlVector besselIm(im.begin(), im.begin() + n), besselRe(re.begin(), re.begin() + n);
  TZahlVector butterIm(static_cast<size_t>(n)), butterRe(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const TComplex b = ButterworthPole(k, n);
    butterRe[static_cast<size_t>(k)] = b.Re;
    butterIm[static_cast<size_t>(k)] = b.Im;
  }
  // ButterworthPole delivers falling imaginary parts, so without sorting the ranks would not
  // correspond. Pairing by rank also gives conjugate poles conjugate partners, which keeps the
  // blended set fit for real coefficients.
  QuickSortDoublesWith(besselIm, besselRe, 0, n - 1);
  QuickSortDoublesWith(butterIm, butterRe, 0, n - 1);
  std::vector<TComplex> poles;
  for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
    const TComplex b{butterRe[k], butterIm[k]};
    // Moves geometrically from b towards the Bessel pole, b * (bessel / b)^X: from -1 towards -4,
    // X = 0.5 gives -1 * 4^0.5 = -2.
    poles.push_back(ComplexMul(b, ComplexPowReal(ComplexDivScaled({besselRe[k], besselIm[k]}, b), X)));
  }
  SetDenominatorFromPoles(poles, Fun);
  Fun.AddNumCoef(0, Fun.DenCoef(0));
  Fun.SetFactors(Fun.DenCoef(0), {}, std::move(poles));
}

}  // namespace kelo
