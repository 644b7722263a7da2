/*
 * Provides arithmetic and elementary functions for TComplex as free functions without shared
 * state. Many functions first ask ComplexIsReal and then use the real formula, which returns an
 * imaginary part of exactly 0; where the real function has a limited domain, inputs outside it go
 * on to the complex formula. Roots, powers and logarithms rest on ComplexAbs and ComplexArg, and
 * the inverse functions on ComplexLn, so the angle range of ComplexArg decides which branch they
 * return. Division by zero and overflow raise nothing here but come out as infinity or NaN, which
 * callers must test for.
 */
#include "foundation/math/complex.h"

#include <cmath>
#include <numbers>

#include "foundation/math/numeric.h"

namespace kelo {

namespace {

// Magnitudes below this count as zero in ComplexNormalize and ComplexIsZero.
constexpr double kTiny = 1e-100;

TComplex Real(double X) { return {X, 0.0}; }

// Numerator and denominator of the tangent, scaled so that neither overflows
// for a large imaginary part: tan = N / M, cot = M / N.
void TanParts(const TComplex& Z, TComplex& N, TComplex& M) {
  // N and M are sine and cosine times 2 e^(-|Im|), a factor that cancels in the quotient. For Im =
  // 800 cosh would overflow, but here e is 0 and the tangent comes out as j.
  double s, c;
  SinCos(Z.Re, s, c);
  if (Z.Im >= 0) {
    const double e = std::exp(-2 * Z.Im);
    N = {s * (1 + e), c * (1 - e)};
    M = {c * (1 + e), -s * (1 - e)};
  } else {
    const double e = std::exp(2 * Z.Im);
    N = {s * (1 + e), c * (e - 1)};
    M = {c * (1 + e), -s * (e - 1)};
  }
}

// 2d / (a, b)
TComplex RealOver(double R, const TComplex& W) { return ComplexMulReal(ComplexInv(W), R); }

}  // namespace

TComplex ComplexAdd(const TComplex& A, const TComplex& B) { return {A.Re + B.Re, A.Im + B.Im}; }

TComplex ComplexAdd3(const TComplex& A, const TComplex& B, const TComplex& C) {
  return {A.Re + B.Re + C.Re, A.Im + B.Im + C.Im};
}

void ComplexAddInPlace(TComplex& Z, double Re, double Im) {
  Z.Re += Re;
  Z.Im += Im;
}

TComplex ComplexAddReal(const TComplex& Z, double X) { return {Z.Re + X, Z.Im}; }

TComplex ComplexSub(const TComplex& A, const TComplex& B) { return {A.Re - B.Re, A.Im - B.Im}; }

TComplex ComplexMul(const TComplex& A, const TComplex& B) {
  return {A.Re * B.Re - A.Im * B.Im, A.Im * B.Re + A.Re * B.Im};
}

// ComplexMul returns a new value, so Z is overwritten only after both of its parts have been used.
void ComplexMulInPlace(TComplex& Z, double Re, double Im) { Z = ComplexMul(Z, {Re, Im}); }

TComplex ComplexMulReal(const TComplex& Z, double X) { return {X * Z.Re, X * Z.Im}; }

// Multiplies by jX: the parts change places and the new real part takes the minus sign.
TComplex ComplexMulImag(const TComplex& Z, double X) { return {-X * Z.Im, X * Z.Re}; }

// Squares the divisor, so a |B| of 1e-200 underflows to 0 and one of 1e200 overflows. Use
// ComplexDivScaled where such sizes can occur.
TComplex ComplexDiv(const TComplex& A, const TComplex& B) {
  const double d = B.Re * B.Re + B.Im * B.Im;
  return {(A.Re * B.Re + A.Im * B.Im) / d, (A.Im * B.Re - A.Re * B.Im) / d};
}

// Dividing by the larger part of B first keeps |r| at most 1 and avoids squares. For 1 / (j
// 1e-300), r is 0 and d is 1e-300, giving -j 1e300.
TComplex ComplexDivScaled(const TComplex& A, const TComplex& B) {
  if (std::fabs(B.Re) >= std::fabs(B.Im)) {
    // Re is the larger part, so B is zero altogether. Dividing directly gives infinity for a
    // nonzero part of A, where r = 0/0 would turn both parts into NaN.
    if (B.Re == 0.0) return {A.Re / B.Re, A.Im / B.Re};
    const double r = B.Im / B.Re;
    const double d = B.Re + B.Im * r;
    return {(A.Re + A.Im * r) / d, (A.Im - A.Re * r) / d};
  }
  const double r = B.Re / B.Im;
  const double d = B.Re * r + B.Im;
  return {(A.Re * r + A.Im) / d, (A.Im * r - A.Re) / d};
}

void ComplexDivInPlace(TComplex& Z, double Re, double Im) { Z = ComplexDiv(Z, {Re, Im}); }

TComplex ComplexDivReal(const TComplex& Z, double D) { return {Z.Re / D, Z.Im / D}; }

// Divides by jD, and 1/j is -j, hence the swapped parts and the minus sign.
TComplex ComplexDivImag(const TComplex& Z, double D) { return {Z.Im / D, -Z.Re / D}; }

TComplex ComplexInv(const TComplex& Z) {
  const double d = Z.Re * Z.Re + Z.Im * Z.Im;
  return {Z.Re / d, -Z.Im / d};
}

void ComplexInvInPlace(TComplex& Z) { Z = ComplexInv(Z); }

TComplex ComplexConj(const TComplex& Z) { return {Z.Re, -Z.Im}; }

TComplex ComplexNormalize(const TComplex& Z) {
  const double a = ComplexAbs(Z);
  // A vanishing value has no usable direction, so 1 stands in for it.
  if (a < kTiny) return ComplexOne;
  return {Z.Re / a, Z.Im / a};
}

// The caller must rule out zero, which would give 0/0 in both parts.
TComplex ComplexNormalizeNonZero(const TComplex& Z) {
  const double a = ComplexAbs(Z);
  return {Z.Re / a, Z.Im / a};
}

TComplex ComplexSqr(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(Z.Re * Z.Re);
  return {Z.Re * Z.Re - Z.Im * Z.Im, 2 * Z.Re * Z.Im};
}

// Halving an angle from (-pi, pi] gives the root with a non-negative real part, up to rounding; -4
// has the angle pi and yields about 2j.
TComplex ComplexSqrt(const TComplex& Z) {
  if (ComplexIsReal(Z) && Z.Re >= 0) return Real(std::sqrt(Z.Re));
  return ComplexMulReal(ComplexExpJ(ComplexArg(Z) / 2), std::sqrt(ComplexAbs(Z)));
}

TComplex ComplexPowReal(const TComplex& Z, double X) {
  // Tests for exactly 0 instead of ComplexIsReal, so even a tiny angle is still multiplied by X.
  // Negative bases take the polar path: (-2)^3 has magnitude 8 and angle 3 pi, which is -8 with a
  // rounding residue in Im.
  if (Z.Im == 0.0 && Z.Re >= 0) return Real(std::pow(Z.Re, X));
  return ComplexMulReal(ComplexExpJ(X * ComplexArg(Z)), std::pow(ComplexAbs(Z), X));
}

void ComplexPowRealInPlace(TComplex& Z, double X) { Z = ComplexPowReal(Z, X); }

TComplex ComplexExp(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(std::exp(Z.Re));
  return ComplexMulReal(ComplexExpJ(Z.Im), std::exp(Z.Re));
}

void ComplexExpInPlace(TComplex& Z) { Z = ComplexExp(Z); }

TComplex ComplexExpJ(double X) {
  TComplex r;
  // SinCos writes the sine first, so the imaginary part is passed before the real one.
  SinCos(X, r.Im, r.Re);
  return r;
}

TComplex ComplexLn(const TComplex& Z) {
  // Zero is kept out of the shortcut along with the negative numbers. Below, -1 gives j pi and 0
  // gives a real part of minus infinity.
  if (ComplexIsReal(Z) && Z.Re > 0) return Real(std::log(Z.Re));
  return {std::log(ComplexAbs(Z)), ComplexArg(Z)};
}

void ComplexLnInPlace(TComplex& Z) { Z = ComplexLn(Z); }

TComplex ComplexLog10(const TComplex& Z) {
  if (ComplexIsReal(Z) && Z.Re > 0) return Real(std::log10(Z.Re));
  // The angle is divided by ln 10 because log10(Z) is ln(Z) / ln(10).
  return {std::log10(ComplexAbs(Z)), ComplexArg(Z) / std::numbers::ln10};
}

void ComplexLog10InPlace(TComplex& Z) { Z = ComplexLog10(Z); }

double ComplexAbs(double Re, double Im) {
  const double a = std::fabs(Re);
  const double b = std::fabs(Im);
  // Without this exit, zero would reach b / a as 0/0.
  if (a == 0.0 && b == 0.0) return 0.0;
  // Factoring out the larger part keeps the squares from overflowing: 3 and 4 give r = 0.75 and 4
  // * 1.25 = 5.
  if (a >= b) {
    const double r = b / a;
    return a * std::sqrt(1 + r * r);
  }
  const double r = a / b;
  return b * std::sqrt(1 + r * r);
}

double ComplexAbs(const TComplex& Z) { return ComplexAbs(Z.Re, Z.Im); }

double ComplexAbsSqr(double Re, double Im) { return Re * Re + Im * Im; }

double ComplexAbsSqr(const TComplex& Z) { return ComplexAbsSqr(Z.Re, Z.Im); }

double ComplexArg(const TComplex& Z) {
  // A negative zero imaginary part would give -pi; the range is (-pi, pi].
  const double a = SafeArcTan2(Z.Im, Z.Re);
  return a == -std::numbers::pi ? std::numbers::pi : a;
}

double ComplexLevelDB(const TComplex& Z) { return AmplitudeToDB(ComplexAbs(Z)); }

bool ComplexIsZero(const TComplex& Z) { return ComplexAbs(Z) < kTiny; }

// Looks at Im alone, without relating it to Re. Functions that take the real shortcut drop such an
// imaginary part entirely.
bool ComplexIsReal(const TComplex& Z) { return IsTiny(Z.Im); }

void ComplexToPolarDeg(const TComplex& Z, double& Mag, double& AngleDeg) {
  Mag = ComplexAbs(Z);
  AngleDeg = ComplexArg(Z) * (180.0 / std::numbers::pi);
}

TComplex ComplexFromPolarDeg(double Mag, double AngleDeg) {
  return ComplexMulReal(ComplexExpJ(AngleDeg * (std::numbers::pi / 180.0)), Mag);
}

// Re of the argument holds the magnitude and Im the angle in degrees.
TComplex PolarDegToComplex(const TComplex& Polar) { return ComplexFromPolarDeg(Polar.Re, Polar.Im); }

void SinCos(double X, double& S, double& C) {
  S = std::sin(X);
  C = std::cos(X);
}

TComplex ComplexSinc(const TComplex& Z) {
  // A tiny imaginary part counts as real; the real part alone may then be zero.
  if (ComplexIsReal(Z)) return Z.Re == 0.0 ? ComplexOne : Real(std::sin(Z.Re) / Z.Re);
  // The divisor may be very small, so its square must not be formed.
  return ComplexDivScaled(ComplexSin(Z), Z);
}

TComplex ComplexSin(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(std::sin(Z.Re));
  return {std::sin(Z.Re) * std::cosh(Z.Im), std::cos(Z.Re) * std::sinh(Z.Im)};
}

TComplex ComplexCos(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(std::cos(Z.Re));
  return {std::cos(Z.Re) * std::cosh(Z.Im), -std::sin(Z.Re) * std::sinh(Z.Im)};
}

TComplex ComplexTan(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(std::sin(Z.Re) / std::cos(Z.Re));
  TComplex n, m;
  TanParts(Z, n, m);
  return ComplexDiv(n, m);
}

TComplex ComplexCot(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(std::cos(Z.Re) / std::sin(Z.Re));
  TComplex n, m;
  TanParts(Z, n, m);
  return ComplexDiv(m, n);
}

TComplex ComplexSec(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(1 / std::cos(Z.Re));
  double s, c;
  SinCos(Z.Re, s, c);
  if (Z.Im >= 0) {
    const double d = std::exp(-Z.Im);
    // Numerator and denominator of 1 / cos are both scaled by 2d with d = e^(-|Im|), so no cosh or
    // sinh can overflow. For Im = 800, d is 0 and so is the result.
    return RealOver(2 * d, {c * (1 + d * d), -s * (1 - d * d)});
  }
  const double d = std::exp(Z.Im);
  // With d = e^Im the scaled sinh is d^2 - 1, which carries the negative sign of Im.
  return RealOver(2 * d, {c * (1 + d * d), -s * (d * d - 1)});
}

TComplex ComplexCsc(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(1 / std::sin(Z.Re));
  double s, c;
  SinCos(Z.Re, s, c);
  if (Z.Im >= 0) {
    const double d = std::exp(-Z.Im);
    // Same scaling as in ComplexSec, applied to sin = (s cosh, c sinh).
    return RealOver(2 * d, {s * (1 + d * d), c * (1 - d * d)});
  }
  const double d = std::exp(Z.Im);
  return RealOver(2 * d, {s * (1 + d * d), c * (d * d - 1)});
}

TComplex ComplexSinh(const TComplex& Z) {
  const double e = std::exp(Z.Re);
  const double sh = (e - 1 / e) / 2;
  if (ComplexIsReal(Z)) return Real(sh);
  const double ch = (e + 1 / e) / 2;
  return {std::cos(Z.Im) * sh, std::sin(Z.Im) * ch};
}

TComplex ComplexCosh(const TComplex& Z) {
  const double e = std::exp(Z.Re);
  const double ch = (e + 1 / e) / 2;
  if (ComplexIsReal(Z)) return Real(ch);
  const double sh = (e - 1 / e) / 2;
  return {std::cos(Z.Im) * ch, std::sin(Z.Im) * sh};
}

TComplex ComplexTanh(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(std::tanh(Z.Re));
  // The sign of the exponent is chosen so that w decays: for Re = 800 it is 0 and the result 1,
  // where a growing exponential would end in infinity over infinity.
  if (Z.Re >= 0) {
    const TComplex w = ComplexExp(ComplexMulReal(Z, -2));
    return ComplexDiv({1 - w.Re, -w.Im}, {1 + w.Re, w.Im});
  }
  const TComplex w = ComplexExp(ComplexMulReal(Z, 2));
  return ComplexDiv({w.Re - 1, w.Im}, {w.Re + 1, w.Im});
}

// Scaled division: 1 / tanh(1e-200) is 1e200, the squared divisor would underflow.
TComplex ComplexCoth(const TComplex& Z) { return ComplexDivScaled(ComplexOne, ComplexTanh(Z)); }

TComplex ComplexArcSin(const TComplex& Z) {
  // -j ln(jZ + sqrt(1 - Z^2))
  const TComplex root = ComplexSqrt(ComplexSub(ComplexOne, ComplexSqr(Z)));
  const TComplex l = ComplexLn(ComplexAdd(ComplexMulImag(Z, 1), root));
  // For Z = 2 the root is about 1.732j and the logarithm 1.317 + j pi/2, so the result is pi/2 -
  // 1.317j.
  return ComplexMulImag(l, -1);
}

TComplex ComplexArcCos(const TComplex& Z) {
  // -j ln(Z + j sqrt(1 - Z^2))
  const TComplex root = ComplexSqrt(ComplexSub(ComplexOne, ComplexSqr(Z)));
  const TComplex l = ComplexLn(ComplexAdd(Z, ComplexMulImag(root, 1)));
  // For Z = 2 the logarithm is taken of 2 - 1.732 = 0.268, giving about 1.317j, which adds up to
  // pi/2 with the arc sine.
  return ComplexMulImag(l, -1);
}

TComplex ComplexArcTan(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(std::atan(Z.Re));
  // ln((1 + jZ) / (1 - jZ)) / (2j)
  const TComplex jz = ComplexMulImag(Z, 1);
  const TComplex q = ComplexDiv(ComplexAddReal(jz, 1), ComplexSub(ComplexOne, jz));
  // For nearly real Z the logarithm is almost purely imaginary, and dividing by 2j turns half its
  // angle into the real part.
  return ComplexDivImag(ComplexLn(q), 2);
}

TComplex ComplexArcCot(const TComplex& Z) {
  // For real Z this runs continuously from pi down to 0: -1 gives 3 pi / 4, whereas the arc
  // tangent of 1 / Z would give -pi / 4.
  return ComplexSub(Real(std::numbers::pi / 2), ComplexArcTan(Z));
}

TComplex ComplexArSinh(const TComplex& Z) {
  if (ComplexIsReal(Z)) return Real(ArSinh(Z.Re));
  return ComplexLn(ComplexAdd(Z, ComplexSqrt(ComplexAddReal(ComplexSqr(Z), 1))));
}

TComplex ComplexArCosh(const TComplex& Z) {
  // Below 1 the result is complex, so the general formula takes over: 0 leads to ln(j) = j pi/2.
  if (ComplexIsReal(Z) && Z.Re >= 1) return Real(std::acosh(Z.Re));
  return ComplexLn(ComplexAdd(Z, ComplexSqrt(ComplexAddReal(ComplexSqr(Z), -1))));
}

TComplex ComplexArTanh(const TComplex& Z) {
  // Real values beyond 1 make q negative: 2 gives q = -3 and the result 0.549 + j pi/2.
  if (ComplexIsReal(Z) && std::fabs(Z.Re) < 1) return Real(std::atanh(Z.Re));
  const TComplex q = ComplexDiv(ComplexAddReal(Z, 1), ComplexSub(ComplexOne, Z));
  return ComplexMulReal(ComplexLn(q), 0.5);
}

TComplex ComplexArCoth(const TComplex& Z) {
  // The real range is the outside of [-1, 1], the reverse of ComplexArTanh: 2 gives 0.5 ln 3 =
  // 0.549, while 0 goes on to q = -1 and j pi/2.
  if (ComplexIsReal(Z) && std::fabs(Z.Re) > 1)
    return Real(0.5 * std::log((Z.Re + 1) / (Z.Re - 1)));
  const TComplex q = ComplexDiv(ComplexAddReal(Z, 1), ComplexAddReal(Z, -1));
  return ComplexMulReal(ComplexLn(q), 0.5);
}

}  // namespace kelo
