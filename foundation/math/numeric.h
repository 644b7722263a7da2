#pragma once
// Numeric base: parity and rounding, tolerances, ranges, running extrema,
// 1-2-5 numbers, logarithms with floors, angles, octave and ISO band series,
// and the position/value mapping of the axis scale types.
// All functions are pure and may run on any thread.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/core/types.h"

namespace kelo {

// Floor of every dB conversion and of SafeLog10: "no level at all".
constexpr double NoLevelDB = -400.0;

// ---------------------------------------------------------------- parity and rounding

bool IsEven(int64_t N);
bool IsOdd(int64_t N);
int32_t RoundDownToEven(int32_t N);  // N - 1 for odd N
int32_t RoundUpToOdd(int32_t N);     // N + 1 for even N
bool FitsInInteger(double X);        // abs(X) < 2147473647 (a margin below the 32-bit maximum)
double RoundHalfAway(double X);      // halves go away from zero
// Number * Numerator / Denominator in 64 bit, halves away from zero; -1 when
// Denominator is 0 or the result leaves the 32-bit range (as the Windows call).
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);
double CeilEps(double X);            // ceiling; within 1e-15 of a whole number counts as it
double FloorEps(double X);           // floor; within 1e-15 of a whole number counts as it
int32_t DecadeExponent(double X);    // floor(log10(abs X)); 0 for 0 (and for non-finite X)
double DecadeMantissa(double X);     // X / 10^DecadeExponent(X): sign kept, magnitude in [1, 10)
double DecadePower(double X);        // 10^DecadeExponent(X); 1 for 0
// Rounded to the step 10^Int(log10|X| - 1): 123 -> 130, 5.5 -> 6, 0.123 -> 0.2.
double CeilSignificant(double X);
double FloorSignificant(double X);   // 123 -> 120, 5.5 -> 5, 0.123 -> 0.1
double CeilSignificant5(double X);   // 5 * CeilSignificant(X / 5)
double ZeroIfTiny(double X, double Tol = 0.0);  // Tol 0 stands for 1e-100
double JoinIntFrac(double A, double B);         // integer part of B with the fraction of A

// ---------------------------------------------------------------- comparisons

int32_t CompareDoubles(double X, double Y);  // -1, 0, 1 (ascending sort order)
// |A - B| under Tol relative to |A| + |B|; true when both are next to zero. Inline: it runs
// once per point in loops over whole curves.
inline bool SameValueRel(double Tol, double A, double B) {
  const double S = std::fabs(A) + std::fabs(B);
  if (S < 1e-20) return true;
  return std::fabs(A - B) / S < Tol;
}
bool EqualToSignificantDigits(int32_t Digits, double X, double Y);
// The shortest decimal form that reads back as X: its number of significant digits and the
// decimal exponent of its first digit (X = d.dd...d * 10^Exponent). 0 and non-finite X: 1, 0.
struct TShortestDecimal {
  int32_t Digits = 1;
  int32_t Exponent = 0;
};
TShortestDecimal ShortestDecimal(double X);
// The same form as an integer and its power of ten (X reads back from Significand * 10^Power, the
// significand without trailing zeros) where it has at most 15 digits and |X| lies within 1e-7 and
// 1e15: found with one product and one division, where printing X costs some 50 ns. False for
// other X (0 too), which only printing tells. Not Trimmed: the significand may keep trailing
// zeros (it has 15 digits or 14), which saves their division where only the number counts.
inline bool ShortDecimalForm(double X, int64_t& Significand, int32_t& Power, bool Trimmed = true);
bool IsTiny(double X);  // abs(X) < 1e-100
bool RangesOverlap(const TRange& A, const TRange& B);
bool RangesEqual(const TRange& A, const TRange& B);

// ---------------------------------------------------------------- swaps, clamps, extrema
// The mutators return whether they changed anything.

void SwapDouble(double& A, double& B);
void SwapInt(int32_t& A, int32_t& B);
void SwapPointer(void*& A, void*& B);
void SwapIntPair(TIntRange& A, TIntRange& B);
void SwapComplex(TComplex& A, TComplex& B);
void SwapRanges(TRange& A, TRange& B);
void SwapVec3(T3Vector& A, T3Vector& B);

void RangeSwapEnds(TRange& R);
bool RangeClampValue(const TRange& R, double& X);
bool ClampDouble(double& X, double Lo, double Hi);
bool ClampInt(int32_t Lo, int32_t Hi, int32_t& N);
bool RangeInclude(TRange& R, double X);
bool RangeIncludeRange(const TRange& Src, TRange& Dst);
bool RangeRestrictTo(const TRange& Src, TRange& Dst);
bool UpdateIntMinMax(int32_t N, int32_t& Min, int32_t& Max);
bool UpdateMax(double& M, double X);
bool UpdateMaxInt(int32_t& M, int32_t X);
bool UpdateMin(double& M, double X);
bool UpdateMinInt(int32_t& M, int32_t X);
bool UpdateMaxAbs(double& M, double X);

// Running extremum: Mode 0 minimum, 1 maximum (other modes never take a sample).
// Ties take the later sample.
constexpr int32_t ExtremumMin = 0;
constexpr int32_t ExtremumMax = 1;
bool UpdateExtremum(int32_t Mode, int32_t Index, int32_t& BestIndex, double& Best, double X);
bool UpdateExtremumAt(int32_t Mode, double& BestAt, double& Best, double X, double At);

// ---------------------------------------------------------------- logarithms, levels, angles

double SafeLog10(double X);  // -400 for X <= 0
double Pow10(double X);
double PowerToDB(double X);      // 10 log10 |X|; -400 for |X| <= 1e-10
double AmplitudeToDB(double X);  // 20 log10 |X|; -400 for |X| <= 1e-20
double DBToPowerRatio(double X);
double DBToAmplitudeRatio(double X);
double DecadesToOctaves(double X);
double Factorial(int32_t N);  // exact product up to 64, Stirling's formula above; 1 for N <= 0
double Sinc(double X);
double SafeArcSin(double X);
double SafeArcCos(double X);
double ArSinh(double X);
double ArCoth(double X);
double ArSinhDistance(double A, double B);
double SafeArcTan2(double Y, double X);
double ArcTan2Positive(double Y, double X);  // in [0, 2 pi)
double SafeArcTanRatio(double N, double D);
double WrapAngle(double Angle, double Offset);  // degrees; Offset 180 folds into -180..180

// Angle unit codes
constexpr int32_t au_Degrees = 0;
constexpr int32_t au_Radians = 1;
constexpr int32_t au_Cycles = 2;
double AngleToDegrees(int32_t Unit, double X);
double AngleFromDegrees(int32_t Unit, double X);

// ---------------------------------------------------------------- ranges

double RangeWidth(const TRange& R);
int32_t IntRangeWidth(const TIntRange& R);  // EIntOverflow past the 32-bit range
double RangeMiddle(const TRange& R);
double RangeGeoMiddle(const TRange& R);
double ScaleRangeMiddle(int32_t Scale, const TRange& R);
void RangeNegate(const TRange& Src, TRange& Dst);
double RangeDecades(const TRange& R);
double RangeOctaves(const TRange& R);
double RangeWidthPerBand(const TRange& R, double N);
void RangeFromOctaveBand(TRange& R, double C, double N);
void RangeFromWidth(TRange& R, double C, double W);
// 0 invalid; 1 positive; 2 negative; 3 from zero up; 4 up to zero; 5 spans zero
int32_t RangeSignClass(const TRange& R);
bool RangeFitToLogScale(int32_t Scale, TRange& R);

// ---------------------------------------------------------------- nice numbers

void NiceCeiling125(double X, double& Nice, double& Decade);
double NiceTickStep(bool AngleMode, double X);

// ---------------------------------------------------------------- octave and ISO band series
// Series: 0 octave, 1 one-third (R10), 2 one-sixth (R20), 3 one-twelfth (R40),
// 4 one-twenty-fourth (R80).

constexpr int32_t iso_Octave = 0;
constexpr int32_t iso_Third = 1;
constexpr int32_t iso_Sixth = 2;
constexpr int32_t iso_Twelfth = 3;
constexpr int32_t iso_TwentyFourth = 4;

int32_t R80Mantissa(int32_t I);  // 100 .. 975; "Range check error" outside 0..79
double OctaveBandFrequency(int32_t I);  // 8 Hz .. 31.5 kHz for I = 0..12 (clamped)
int32_t IsoBandsPerOctave(int32_t S);
int32_t IsoBandMinIndex(int32_t S);
int32_t IsoBandMaxIndex(int32_t S);  // -1 for an unknown series
int32_t IsoBandMantissa(int32_t S, int32_t I);
double IsoBandFrequency(int32_t S, int32_t I);
double IsoBandStep(int32_t S, int32_t I, int32_t D);
int32_t IsoBandIndexOfFrequency(int32_t S, double X);
int32_t IsoBandIndexAtOrAbove(int32_t S, double X);
int32_t IsoBandIndexAtOrBelow(int32_t S, double X);

// ---------------------------------------------------------------- scales
// Orientation of a position range: 0 normal, 1 reversed. Stretch and Shift are
// the parameters of the ArSinh (lin-log) scale; the other types ignore them.

constexpr int32_t so_Normal = 0;
constexpr int32_t so_Reversed = 1;

double ScalePosToValue(int32_t Scale, int32_t Orientation, const TRange& PosRange, double Stretch,
                       double Shift, const TRange& ValueRange, double Pos);
double ScaleValueToPos(int32_t Scale, int32_t Orientation, const TRange& ValueRange, double Stretch,
                       double Shift, const TRange& PosRange, double Value);
double ScaleSpan(int32_t Scale, const TRange& R);
double ScaleStep(int32_t Scale, const TRange& R, int32_t N);  // 0 for N <= 1
// Floor(span / Step) + 1; EIntOverflow when that is no 32-bit integer (Step 0 included).
int32_t PointCountForStep(int32_t Scale, const TRange& R, double Step);
double LnOctaveStep(double N);
double ScaleSampleValue(int32_t Scale, int32_t Index, int32_t Count, double Stretch, double Shift,
                        double Min, double Max);
double ScaleSampleValueInRange(int32_t Scale, int32_t Index, int32_t Count, double Stretch, double Shift,
                               const TRange& R);
void ArSinhScaleParams(const TRange& R, double Stretch, double Shift, TRange& Scaled, double& Factor);
void ArSinhBounds(const TRange& Scaled, double& B0, double& B1);
void ArSinhBoundsLn(const TRange& Scaled, double& A0, double& A1);
void ArSinhSamplingParams(const TRange& Scaled, int32_t N, double& B0, double& Step, double& B1);
double ArSinhScaleValue(double Index, double B0, double Step, double Factor, double Shift);
double DistortionPosToValue(int32_t Scale, double F);
double DistortionValueToPos(int32_t Scale, double U);

inline bool ShortDecimalForm(double X, int64_t& Significand, int32_t& Power, bool Trimmed) {
  // Any decimal of at most 15 digits reads back as a double that prints as those digits again
  // (DBL_DIG), so no two such decimals read as one double: when the 15-digit decimal nearest to
  // |X| reads back as |X|, the shortest form is that decimal without its trailing zeros.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double A = std::fabs(X);
  if (!(A >= 1e-7 && A < 1e15)) return false;  // NaN too
  // (integer steps where the library's floor and rounding would be calls)
  uint64_t Bits = 0;
  std::memcpy(&Bits, &A, sizeof Bits);
  const int32_t Binary = static_cast<int32_t>(Bits >> 52) - 1023;  // 2^Binary <= A < 2^(Binary + 1)
  // the decade of A's first digit, or the one below it (78913 / 2^18 lies just under log10(2))
  int32_t Decade = (Binary * 78913) >> 18;
  if (Decade < 14 && (Decade >= 0 ? A >= kPowers[Decade + 1] : A * kPowers[-Decade - 1] >= 1.0)) ++Decade;
  // A * 10^K then lies in [10^14, 10^15); exact powers of ten up to 10^22
  int32_t K = 14 - Decade;
  if (K < 0 || K > 22) return false;
  // nearest whole number: adding 2^52 leaves no bits below the units (A * 10^K < 2^52)
  constexpr double kUnits = 4503599627370496.0;
  double W = (A * kPowers[K] + kUnits) - kUnits;
  if (W >= 1e15) {
    if (--K < 0) return false;
    W = (A * kPowers[K] + kUnits) - kUnits;
  }
  // Both operands exact, so the division rounds W * 10^-K as reading its text does.
  if (W >= 1e15 || W / kPowers[K] != A) return false;
  auto N = static_cast<int64_t>(W);
  int32_t P = -K;
  if (N == 0) return false;
  // trailing zeros off, up to 15 of them in four steps
  if (Trimmed) {
    if (N % 100000000 == 0) N /= 100000000, P += 8;
    if (N % 10000 == 0) N /= 10000, P += 4;
    if (N % 100 == 0) N /= 100, P += 2;
    if (N % 10 == 0) N /= 10, ++P;
  }
  Significand = X < 0.0 ? -N : N;
  Power = P;
  return true;
}

}  // namespace kelo
