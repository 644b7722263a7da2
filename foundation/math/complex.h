#pragma once
// Complex arithmetic and the elementary complex functions on TComplex.
// Pure functions; most have a value form and an in-place form.
//
// Guards: Z is "real" when |Im| < 1e-100 and "zero" when |Z| < 1e-100.
// Division by a zero complex value (ComplexDiv, ComplexInv and what builds on
// them) is deliberately unguarded: callers avoid it or get the IEEE result.
#include "foundation/core/types.h"

namespace kelo {

inline constexpr TComplex ComplexOne{1.0, 0.0};

// Arithmetic
TComplex ComplexAdd(const TComplex& A, const TComplex& B);
TComplex ComplexAdd3(const TComplex& A, const TComplex& B, const TComplex& C);
void ComplexAddInPlace(TComplex& Z, double Re, double Im);
TComplex ComplexAddReal(const TComplex& Z, double X);
TComplex ComplexSub(const TComplex& A, const TComplex& B);
TComplex ComplexMul(const TComplex& A, const TComplex& B);
void ComplexMulInPlace(TComplex& Z, double Re, double Im);
TComplex ComplexMulReal(const TComplex& Z, double X);
TComplex ComplexMulImag(const TComplex& Z, double X);  // Z * jX
TComplex ComplexDiv(const TComplex& A, const TComplex& B);
// Smith's division: never squares the divisor's magnitude (1/1e-300 is 1e300).
// A real zero divisor gives the IEEE result.
TComplex ComplexDivScaled(const TComplex& A, const TComplex& B);
void ComplexDivInPlace(TComplex& Z, double Re, double Im);
TComplex ComplexDivReal(const TComplex& Z, double D);
TComplex ComplexDivImag(const TComplex& Z, double D);  // Z / (jD)
TComplex ComplexInv(const TComplex& Z);
void ComplexInvInPlace(TComplex& Z);
TComplex ComplexConj(const TComplex& Z);
TComplex ComplexNormalize(const TComplex& Z);  // ComplexOne for a zero Z
TComplex ComplexNormalizeNonZero(const TComplex& Z);
TComplex ComplexSqr(const TComplex& Z);
TComplex ComplexSqrt(const TComplex& Z);  // principal root
TComplex ComplexPowReal(const TComplex& Z, double X);
void ComplexPowRealInPlace(TComplex& Z, double X);
TComplex ComplexExp(const TComplex& Z);
void ComplexExpInPlace(TComplex& Z);
TComplex ComplexExpJ(double X);  // (cos X, sin X)
TComplex ComplexLn(const TComplex& Z);
void ComplexLnInPlace(TComplex& Z);
// True complex base-10 logarithm: (log10 |Z|, arg(Z) / ln 10).
TComplex ComplexLog10(const TComplex& Z);
void ComplexLog10InPlace(TComplex& Z);

// Magnitudes, phases, predicates
double ComplexAbs(const TComplex& Z);  // overflow-safe hypotenuse
double ComplexAbs(double Re, double Im);
double ComplexAbsSqr(const TComplex& Z);
double ComplexAbsSqr(double Re, double Im);
double ComplexArg(const TComplex& Z);  // in (-pi, pi]; +-pi/2 when |Re| < 1e-30
double ComplexLevelDB(const TComplex& Z);  // 20 log10 |Z|, -400 at or below 1e-20
bool ComplexIsZero(const TComplex& Z);
bool ComplexIsReal(const TComplex& Z);
void ComplexToPolarDeg(const TComplex& Z, double& Mag, double& AngleDeg);
TComplex ComplexFromPolarDeg(double Mag, double AngleDeg);
// Polar record: Re holds the magnitude, Im the angle in degrees.
TComplex PolarDegToComplex(const TComplex& Polar);
void SinCos(double X, double& S, double& C);

// Elementary functions. For a real Z they return the real function of Re as a
// real complex value unless the function's comment says otherwise.
TComplex ComplexSinc(const TComplex& Z);  // sin(Z) / Z; ComplexOne at a (nearly real) zero
TComplex ComplexSin(const TComplex& Z);
TComplex ComplexCos(const TComplex& Z);
TComplex ComplexTan(const TComplex& Z);
TComplex ComplexCot(const TComplex& Z);
TComplex ComplexSec(const TComplex& Z);
TComplex ComplexCsc(const TComplex& Z);
TComplex ComplexSinh(const TComplex& Z);
TComplex ComplexCosh(const TComplex& Z);
TComplex ComplexTanh(const TComplex& Z);
TComplex ComplexCoth(const TComplex& Z);
// The inverse circular functions take the complex formula for real Z too.
TComplex ComplexArcSin(const TComplex& Z);
TComplex ComplexArcCos(const TComplex& Z);
TComplex ComplexArcTan(const TComplex& Z);
TComplex ComplexArcCot(const TComplex& Z);
TComplex ComplexArSinh(const TComplex& Z);
TComplex ComplexArCosh(const TComplex& Z);  // real short cut for Re >= 1
TComplex ComplexArTanh(const TComplex& Z);  // real short cut for |Re| < 1
TComplex ComplexArCoth(const TComplex& Z);  // real short cut for |Re| > 1

}  // namespace kelo
