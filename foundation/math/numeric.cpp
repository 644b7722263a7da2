/*
 * Scalar numeric helpers: rounding, decimal decades, comparisons, clamping, levels, angles, value
 * ranges, nominal band series, and the mapping between axis positions and values. The functions
 * hold no mutable state; the only shared data are two constant band tables, and results leave
 * through the return value or reference parameters. The decade helpers feed the rounding to
 * significant digits and the 1-2-5 tick steps, while the band functions turn an index into a
 * mantissa and a power of ten. Scale mapping reduces a position to a fraction of its range,
 * applies the curve of the scale and expands it over the value range; the inverse runs the same
 * steps backwards.
 */
#include "foundation/math/numeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"

namespace kelo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTiny30 = 1e-30;

double sgn(double X) { return X > 0.0 ? 1.0 : (X < 0.0 ? -1.0 : 0.0); }

// Narrows with a range test first, so a value outside 32 bits raises EIntOverflow instead of
// wrapping.
int32_t checkedInt(int64_t V) {
  if (V < std::numeric_limits<int32_t>::min() || V > std::numeric_limits<int32_t>::max())
    throw EIntOverflow();
  return static_cast<int32_t>(V);
}

int32_t logSign(int32_t Scale) { return ScaleLogSign(Scale); }
bool linearRangeValid(const TRange& R) { return IsRangeValidForScale(R, st_Linear); }
bool rangeValidForScale(const TRange& R, int32_t Scale) { return IsRangeValidForScale(R, Scale); }

bool isLinearLike(int32_t Scale) {
  return Scale == st_Linear || Scale == st_LinearBinary || Scale == st_LinearZero || Scale == st_Date;
}

bool isDistortion(int32_t Scale) { return Scale == st_DistortionBegin || Scale == st_DistortionEnd; }

// 10^E for an integer exponent, exact for the powers that doubles hold exactly.
double pow10i(int32_t E) { return std::pow(10.0, static_cast<double>(E)); }

// One decade of mantissas in ascending order, 80 per decade. The coarser series share this table
// by taking every 2nd, 4th or 8th entry, so inserting or removing an entry shifts all of them.
const int16_t kR80[80] = {100, 103, 106, 109, 112, 115, 118, 122, 125, 128, 132, 136, 140, 145,
                          150, 155, 160, 165, 170, 175, 180, 185, 190, 195, 200, 206, 212, 218,
                          224, 230, 236, 243, 250, 258, 265, 272, 280, 290, 300, 307, 315, 325,
                          335, 345, 355, 365, 375, 387, 400, 412, 425, 437, 450, 462, 475, 487,
                          500, 515, 530, 545, 560, 580, 600, 615, 630, 650, 670, 690, 710, 730,
                          750, 775, 800, 825, 850, 875, 900, 925, 950, 975};

const double kOctaveBands[13] = {8,    16,   31.5, 63,   125,  250,  500,
                                 1000, 2000, 4000, 8000, 16000, 31500};

}  // namespace

// ---------------------------------------------------------------- parity and rounding

bool IsEven(int64_t N) { return (N & 1) == 0; }
bool IsOdd(int64_t N) { return (N & 1) != 0; }

// Rounds toward minus infinity for negative input too: -3 gives -4. The sum is formed in 64 bits
// before it is narrowed.
int32_t RoundDownToEven(int32_t N) { return IsOdd(N) ? checkedInt(int64_t(N) - 1) : N; }
int32_t RoundUpToOdd(int32_t N) { return IsOdd(N) ? N : checkedInt(int64_t(N) + 1); }

// The bound lies 10000 below the largest 32-bit integer, which leaves headroom for small additions
// after a conversion. NaN compares false and so does not fit.
bool FitsInInteger(double X) { return std::fabs(X) < 2147473647.0; }

// std::round takes halves away from zero without the error of adding 0.5 first
// (0.49999999999999994 + 0.5 rounds up to 1 in binary).
double RoundHalfAway(double X) { return std::round(X); }

// The product is formed in 64 bits, where two 32-bit factors cannot overflow. Rounding works on
// magnitudes and the sign is put back afterwards, so 7 * 1 / 2 gives (7 + 1) / 2 = 4 and -7 * 1 /
// 2 gives -4. A zero denominator or a result beyond 32 bits returns -1, which a caller cannot tell
// from a true quotient of -1.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  if (Denominator == 0) return -1;
  const int64_t P = int64_t(Number) * Numerator;
  const int64_t D = Denominator;
  const int64_t AbsP = P < 0 ? -P : P;
  const int64_t AbsD = D < 0 ? -D : D;
  const int64_t Q = (AbsP + AbsD / 2) / AbsD;  // halves away from zero
  const int64_t R = ((P < 0) != (D < 0)) ? -Q : Q;
  if (R > INT32_MAX || R < INT32_MIN) return -1;
  return int32_t(R);
}

// A value within 1e-15 of a whole number is that number on either side, so that
// quotients like 0.3 / 0.1 = 2.9999999999999996 round as the 3 they stand for.
double CeilEps(double X) {
  double N = std::round(X);
  if (std::fabs(X - N) <= 1e-15) return N;
  return std::ceil(X);
}

// The tolerance is absolute. From 8 upward neighbouring doubles lie more than 1e-15 apart, so
// there only exact whole numbers match and the function acts as plain floor.
double FloorEps(double X) {
  double N = std::round(X);
  if (std::fabs(X - N) <= 1e-15) return N;
  return std::floor(X);
}

// Finds E with 10^E <= |X| < 10^(E+1). Zero, infinities and NaN give 0, so callers that care must
// test for them first.
int32_t DecadeExponent(double X) {
  if (X == 0.0 || !std::isfinite(X)) return 0;
  double A = std::fabs(X);
  int32_t E = static_cast<int32_t>(std::floor(std::log10(A)));
  // log10 may land one off next to an exact power of ten.
  double P = pow10i(E);
  // Corrects the estimate by comparing with the actual power: if log10(1000) came out just under
  // 3, E would be 2, and 100 * 10 <= 1000 raises it to 3.
  if (P > A) {
    --E;
  } else if (P * 10.0 <= A && std::isfinite(P * 10.0)) {
    ++E;
  }
  return E;
}

// Keeps the sign, so -250 gives -2.5. For very small X both sides are scaled by 1e300 first:
// 3e-310 becomes 3e-10 / 1e-10 = 3, which avoids dividing by a power that has lost precision.
double DecadeMantissa(double X) {
  if (X == 0.0) return 0.0;
  int32_t E = DecadeExponent(X);
  // Divide by the same power that DecadePower gives, so that a power of ten has mantissa 1.
  if (E < -300) return (X * 1e300) / pow10i(E + 300);  // 10^E is subnormal there
  return X / pow10i(E);
}

double DecadePower(double X) { return X == 0.0 ? 1.0 : pow10i(DecadeExponent(X)); }

// Rounds up to a multiple of a power of ten B. Because trunc cuts toward zero, two digits are kept
// from 10 upward and one below: 1234 has B = 100 and gives 1300, while 0.0123 has B = 0.01 and
// gives 0.02. Negative values move toward zero, as with ceil.
double CeilSignificant(double X) {
  if (X == 0.0) return 0.0;
  double B = Pow10(std::trunc(SafeLog10(std::fabs(X)) - 1.0));
  return B * CeilEps(X / B);
}

double FloorSignificant(double X) {
  if (X == 0.0) return 0.0;
  double B = Pow10(std::trunc(SafeLog10(std::fabs(X)) - 1.0));
  return B * FloorEps(X / B);
}

// Rounds X / 5 up and multiplies back, which gives steps of five: 1234 becomes 246.8, then 250,
// then 1250.
double CeilSignificant5(double X) { return 5.0 * CeilSignificant(X * 0.2); }

// A tolerance of exactly 0 selects the default 1e-100. The comparison is strict, so a value equal
// to the tolerance is kept.
double ZeroIfTiny(double X, double Tol) {
  if (Tol == 0.0) Tol = 1e-100;
  return std::fabs(X) < Tol ? 0.0 : X;
}

// Takes the whole part and the sign from B and the size of the fraction from A: A = 2.25 and B =
// -7.9 give -7.25.
double JoinIntFrac(double A, double B) {
  double F = std::fabs(A - std::trunc(A));
  return B >= 0.0 ? std::trunc(B) + F : std::trunc(B) - F;
}

// ---------------------------------------------------------------- comparisons

int32_t CompareDoubles(double X, double Y) {
  if (X > Y) return 1;
  if (X < Y) return -1;
  return 0;
}

bool EqualToSignificantDigits(int32_t Digits, double X, double Y) {
  double P = pow10i(Digits - DecadeExponent(X));
  return std::trunc(X * P) == std::trunc(Y * P);
}

// Returns the number of decimal digits and the exponent of the leading one. Zero and non-finite
// input return the default record. The integer form is tried first; otherwise the shortest text
// that reads back as the same double is counted.
TShortestDecimal ShortestDecimal(double X) {
  TShortestDecimal R;
  if (X == 0.0 || !std::isfinite(X)) return R;
  int64_t Significand = 0;
  int32_t Power = 0;
  if (ShortDecimalForm(X, Significand, Power)) {
    const uint64_t N = static_cast<uint64_t>(Significand < 0 ? -Significand : Significand);
    int32_t Digits = 1;
    for (uint64_t Ten = 10; Digits < 15 && N >= Ten; Ten *= 10) ++Digits;
    R.Digits = Digits;
    // Power belongs to the last digit of the significand and Exponent to the first: 125 with Power
    // -2 has three digits and Exponent 0, that is 1.25.
    R.Exponent = Power + Digits - 1;
    return R;
  }
  char Buf[64];
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::scientific);
  if (Res.ec != std::errc()) return R;
  const char* E = std::find(Buf, Res.ptr, 'e');
  R.Digits = static_cast<int32_t>(std::count_if(static_cast<const char*>(Buf), E, [](char C) { return C >= '0' && C <= '9'; }));
  // from_chars rejects a leading plus sign, so parsing starts after it; a minus sign must stay in
  // the text to be read.
  std::from_chars(E + (E + 1 < Res.ptr && E[1] == '+' ? 2 : 1), Res.ptr, R.Exponent);
  return R;
}

bool IsTiny(double X) { return std::fabs(X) < 1e-100; }

// Two ranges overlap when their middles are closer than half the sum of their widths, which also
// works with swapped ends. Ranges that only touch do not count: [0, 2] and [2, 4] have middles 2
// apart, and 2 < 2 fails. A range without width, or with NaN, overlaps nothing.
bool RangesOverlap(const TRange& A, const TRange& B) {
  double WA = std::fabs(A.Max - A.Min);
  double WB = std::fabs(B.Max - B.Min);
  if (!(WA > 1e-100 && WB > 1e-100)) return false;
  return std::fabs(RangeMiddle(A) - RangeMiddle(B)) < (WA + WB) / 2.0;
}

bool RangesEqual(const TRange& A, const TRange& B) { return A.Min == B.Min && A.Max == B.Max; }

// ---------------------------------------------------------------- swaps, clamps, extrema

void SwapDouble(double& A, double& B) { std::swap(A, B); }
void SwapInt(int32_t& A, int32_t& B) { std::swap(A, B); }
void SwapPointer(void*& A, void*& B) { std::swap(A, B); }
void SwapIntPair(TIntRange& A, TIntRange& B) { std::swap(A, B); }
void SwapComplex(TComplex& A, TComplex& B) { std::swap(A, B); }
void SwapRanges(TRange& A, TRange& B) { std::swap(A, B); }
void SwapVec3(T3Vector& A, T3Vector& B) { std::swap(A, B); }

void RangeSwapEnds(TRange& R) { std::swap(R.Min, R.Max); }

bool RangeClampValue(const TRange& R, double& X) {
  if (X > R.Max) {
    X = R.Max;
    return true;
  }
  if (X < R.Min) {
    X = R.Min;
    return true;
  }
  return false;
}

// The lower limit is tested last, so it wins if Lo > Hi. ClampInt tests in the other order and
// lets the upper limit win. NaN passes through unchanged.
bool ClampDouble(double& X, double Lo, double Hi) {
  bool Changed = false;
  if (X > Hi) {
    X = Hi;
    Changed = true;
  }
  if (X < Lo) {
    X = Lo;
    Changed = true;
  }
  return Changed;
}

bool ClampInt(int32_t Lo, int32_t Hi, int32_t& N) {
  bool Changed = false;
  if (N < Lo) {
    N = Lo;
    Changed = true;
  }
  if (N > Hi) {
    N = Hi;
    Changed = true;
  }
  return Changed;
}

// The two tests are independent, so a range started as Min = +infinity, Max = -infinity takes the
// first value at both ends. NaN changes nothing.
bool RangeInclude(TRange& R, double X) {
  bool Changed = false;
  if (X < R.Min) {
    R.Min = X;
    Changed = true;
  }
  if (X > R.Max) {
    R.Max = X;
    Changed = true;
  }
  return Changed;
}

bool RangeIncludeRange(const TRange& Src, TRange& Dst) {
  // Both calls must run before the results are combined; joining them directly with || would skip
  // Src.Max whenever Src.Min had widened the range.
  bool A = RangeInclude(Dst, Src.Min);
  bool B = RangeInclude(Dst, Src.Max);
  return A || B;
}

// Reduces Dst to its intersection with Src. Disjoint ranges leave Dst inverted: Src [5, 6] and Dst
// [0, 2] give Min = 5, Max = 2, which the caller has to detect.
bool RangeRestrictTo(const TRange& Src, TRange& Dst) {
  bool Changed = false;
  if (Src.Min > Dst.Min) {
    Dst.Min = Src.Min;
    Changed = true;
  }
  if (Src.Max < Dst.Max) {
    Dst.Max = Src.Max;
    Changed = true;
  }
  return Changed;
}

bool UpdateIntMinMax(int32_t N, int32_t& Min, int32_t& Max) {
  bool Changed = false;
  if (N < Min) {
    Min = N;
    Changed = true;
  }
  if (N > Max) {
    Max = N;
    Changed = true;
  }
  return Changed;
}

bool UpdateMax(double& M, double X) {
  if (X > M) {
    M = X;
    return true;
  }
  return false;
}

bool UpdateMaxInt(int32_t& M, int32_t X) {
  if (X > M) {
    M = X;
    return true;
  }
  return false;
}

bool UpdateMin(double& M, double X) {
  if (X < M) {
    M = X;
    return true;
  }
  return false;
}

bool UpdateMinInt(int32_t& M, int32_t X) {
  if (X < M) {
    M = X;
    return true;
  }
  return false;
}

bool UpdateMaxAbs(double& M, double X) { return UpdateMax(M, std::fabs(X)); }

namespace {
// Equality counts as an improvement, so among equal extremes the last one visited is recorded. An
// unknown mode takes nothing.
bool takesExtremum(int32_t Mode, double Best, double X) {
  if (Mode == ExtremumMin) return X <= Best;
  if (Mode == ExtremumMax) return X >= Best;
  return false;
}
}  // namespace

bool UpdateExtremum(int32_t Mode, int32_t Index, int32_t& BestIndex, double& Best, double X) {
  if (!takesExtremum(Mode, Best, X)) return false;
  BestIndex = Index;
  Best = X;
  return true;
}

bool UpdateExtremumAt(int32_t Mode, double& BestAt, double& Best, double X, double At) {
  if (!takesExtremum(Mode, Best, X)) return false;
  BestAt = At;
  Best = X;
  return true;
}

// ---------------------------------------------------------------- logarithms, levels, angles

double SafeLog10(double X) {
  // Written as a negated test so that NaN takes this branch along with zero and negative input.
  if (!(X > 0.0)) return NoLevelDB;
  double L = std::log10(X);
  return std::isnan(L) ? NoLevelDB : L;
}

double Pow10(double X) { return std::pow(10.0, X); }

// The sign is ignored. Magnitudes up to 1e-10, which is -100 dB, and NaN give NoLevelDB instead of
// a huge negative level.
double PowerToDB(double X) {
  double A = std::fabs(X);
  return A > 1e-10 ? 10.0 * std::log10(A) : NoLevelDB;
}

double AmplitudeToDB(double X) {
  double A = std::fabs(X);
  return A > 1e-20 ? 20.0 * std::log10(A) : NoLevelDB;
}

double DBToPowerRatio(double X) { return std::pow(10.0, X / 10.0); }
double DBToAmplitudeRatio(double X) { return std::pow(10.0, X / 20.0); }

double DecadesToOctaves(double X) { return X * std::numbers::ln10 / std::numbers::ln2; }

// Multiplies exactly up to 64 and uses Stirling's formula beyond, whose relative error is about 1
// / (12 N), or 0.13 % at 65. N below 2, including negative N, gives 1.
double Factorial(int32_t N) {
  if (N > 64) {
    double n = N;
    return std::pow(n / std::numbers::e, n) * std::sqrt(2.0 * kPi * n);
  }
  double R = 1.0;
  for (int32_t I = 2; I <= N; ++I) R *= I;
  return R;
}

double Sinc(double X) { return X == 0.0 ? 1.0 : std::sin(X) / X; }

// Input at or beyond 1 in magnitude, often from rounding, is pinned to a quarter turn; the formula
// below would otherwise divide by zero or take the root of a negative number.
double SafeArcSin(double X) {
  if (std::fabs(X) >= 1.0) return sgn(X) * kPi / 2.0;
  return std::atan(X / std::sqrt(1.0 - X * X));
}

double SafeArcCos(double X) { return kPi / 2.0 - SafeArcSin(X); }

// Works on the magnitude and restores the sign, because A + sqrt(1 + A^2) would cancel for large
// negative arguments. Above 1e10 the 1 under the root no longer matters, and leaving out the
// square avoids overflow.
double ArSinh(double X) {
  if (X == 0.0) return 0.0;
  double A = std::fabs(X);
  double L;
  if (A > 1e10) {
    L = std::log(2.0 * A);
  } else if (A < 1e-10) {
    L = std::log1p(A);  // ln(1 + a) without losing a to the rounding of 1 + a
  } else {
    L = std::log(A + std::sqrt(1.0 + A * A));
  }
  return sgn(X) * L;
}

// Needs |X| > 1. Between -1 and 1 the ratio is negative and its logarithm is NaN.
double ArCoth(double X) { return 0.5 * std::log((X + 1.0) / (X - 1.0)); }

double ArSinhDistance(double A, double B) {
  double SA = A == 0.0 ? 0.0 : ArSinh(A);
  double SB = B == 0.0 ? 0.0 : ArSinh(B);
  return SA - SB;
}

double SafeArcTan2(double Y, double X) {
  if (std::fabs(X) < 1e-30) {
    if (Y > 0.0) return kPi / 2.0;
    if (Y < 0.0) return -kPi / 2.0;
    return 0.0;
  }
  return std::atan2(Y, X);
}

// Shifts negative angles up by a full turn, so Y = -1, X = 1 gives 7/4 pi. The test on Y comes
// first: a tiny negative Y with positive X would otherwise come out as 2 pi instead of 0.
double ArcTan2Positive(double Y, double X) {
  if (std::fabs(Y) < 1e-30) return X >= 0.0 ? 0.0 : kPi;
  if (std::fabs(X) < 1e-30) return Y >= 0.0 ? kPi / 2.0 : 1.5 * kPi;
  double A = std::atan2(Y, X);
  if (Y < 0.0) A += 2.0 * kPi;
  return A;
}

// Uses the magnitude of D, so the result stays within a quarter turn of zero and takes its sign
// from N alone.
double SafeArcTanRatio(double N, double D) {
  if (std::fabs(D) < 1e-30) {
    if (N > 0.0) return kPi / 2.0;
    if (N < 0.0) return -kPi / 2.0;
    return 0.0;
  }
  return std::atan(N / std::fabs(D));
}

// Removes whole turns, symmetrically about zero. With Offset 180, 190 becomes 190 - 360 = -170 and
// -190 becomes 170, while 180 itself maps to -180. With Offset 0 the sign is kept: -370 gives -10.
double WrapAngle(double Angle, double Offset) {
  return Angle - std::trunc((Angle + sgn(Angle) * Offset) / 360.0) * 360.0;
}

double AngleToDegrees(int32_t Unit, double X) {
  switch (Unit) {
    case au_Radians:
      return X * 180.0 / kPi;
    case au_Cycles:
      return X * 360.0;
    default:
      return X;
  }
}

double AngleFromDegrees(int32_t Unit, double X) {
  switch (Unit) {
    case au_Radians:
      return X * kPi / 180.0;
    case au_Cycles:
      return X / 360.0;
    default:
      return X;
  }
}

// ---------------------------------------------------------------- ranges

double RangeWidth(const TRange& R) { return R.Max - R.Min; }
int32_t IntRangeWidth(const TIntRange& R) { return checkedInt(int64_t(R.Max) - int64_t(R.Min)); }
double RangeMiddle(const TRange& R) { return (R.Min + R.Max) / 2.0; }
double RangeGeoMiddle(const TRange& R) { return std::sqrt(std::fabs(R.Min * R.Max)); }

double ScaleRangeMiddle(int32_t Scale, const TRange& R) {
  return logSign(Scale) != 0 ? RangeGeoMiddle(R) : RangeMiddle(R);
}

void RangeNegate(const TRange& Src, TRange& Dst) {
  TRange T{-Src.Max, -Src.Min};  // Src and Dst may be one record
  Dst = T;
}

namespace {
// Divides the end farther from zero by the nearer one, so negative ranges also give a positive
// result: [-100, -1] spans 2 decades. A range that touches or crosses zero has no ratio and yields
// 0.
double rangeLogRatio(const TRange& R, double (*Log)(double)) {
  if (!linearRangeValid(R)) return 0.0;
  if (R.Min > 0.0) return Log(R.Max / R.Min);
  if (R.Max < 0.0) return Log(R.Min / R.Max);
  return 0.0;
}
}  // namespace

double RangeDecades(const TRange& R) {
  return rangeLogRatio(R, [](double X) { return std::log10(X); });
}

double RangeOctaves(const TRange& R) {
  return rangeLogRatio(R, [](double X) { return std::log2(X); });
}

// Divides the width by the number of bands, N per octave: [100, 800] with N = 3 holds 9 bands of
// about 77.8. The range must span a nonzero number of octaves.
double RangeWidthPerBand(const TRange& R, double N) { return (R.Max - R.Min) / (N * RangeOctaves(R)); }

// C is the geometric centre and Max / Min equals 2^(1/N): 1000 with N = 1 gives about 707 to 1414.
void RangeFromOctaveBand(TRange& R, double C, double N) {
  double H = std::pow(2.0, 1.0 / (2.0 * N));
  R.Min = C / H;
  R.Max = C * H;
}

void RangeFromWidth(TRange& R, double C, double W) {
  R.Min = C - W / 2.0;
  R.Max = C + W / 2.0;
}

// Classes: 0 empty, inverted or NaN; 1 positive; 2 negative; 3 starting at zero; 4 ending at zero;
// 5 crossing zero. Ends within 1e-30 of zero count as zero. RangeFitToLogScale depends on these
// codes.
int32_t RangeSignClass(const TRange& R) {
  if (!(R.Max - kTiny30 > R.Min)) return 0;
  if (R.Min > kTiny30) return 1;
  if (R.Min >= 0.0) return 3;
  if (R.Max < -kTiny30) return 2;
  if (R.Max <= 0.0) return 4;
  return 5;
}

// Replaces an end that a logarithmic scale cannot show: [-5, 1000] on a positive scale becomes [1,
// 1000]. False means the range has no usable part on that side of zero, and R is left as it was.
bool RangeFitToLogScale(int32_t Scale, TRange& R) {
  constexpr double kDecades = 1e-3;  // three decades below the far end
  int32_t C = RangeSignClass(R);
  if (C == 0) return false;
  switch (logSign(Scale)) {
    case 1:
      if (C == 1) return true;
      if (C == 3 || C == 5) {
        R.Min = R.Max * kDecades;
        return true;
      }
      return false;
    case -1:
      if (C == 2) return true;
      if (C == 4 || C == 5) {
        R.Max = R.Min * kDecades;
        return true;
      }
      return false;
    default:
      return true;
  }
}

// ---------------------------------------------------------------- nice numbers

void NiceCeiling125(double X, double& Nice, double& Decade) {
  if (!(X > 0.0)) {
    Nice = 0.0;
    Decade = 1.0;
    return;
  }
  double A = X;
  // Values from 1 to 10 skip the split, so 10 gives Nice 10 with Decade 1. Others are scaled
  // first: 0.03 gives Decade 0.01 and Nice 5.
  if (A < 1.0 || A > 10.0) {
    Decade = DecadePower(A);
    A = A / Decade;
  } else {
    Decade = 1.0;
  }
  if (A <= 1.0) {
    Nice = 1.0;
  } else if (A <= 2.0) {
    Nice = 2.0;
  } else if (A <= 5.0) {
    Nice = 5.0;
  } else if (A <= 10.0) {
    Nice = 10.0;
  } else {
    Nice = 20.0;
  }
}

// A tenth of the 1-2-5 ceiling divides a finite positive span into 4 to 10 steps: 30 gives 5.
// Angle mode uses steps that divide a full turn instead, such as 30 for 360 and 15 for 90.
double NiceTickStep(bool AngleMode, double X) {
  if (!(X > 0.0)) return 0.0;
  if (AngleMode && X >= 20.0 && X <= 720.0) {
    if (X > 200.0) return 30.0;
    if (X >= 70.0) return 15.0;
    return 5.0;
  }
  double Nice, Decade;
  NiceCeiling125(X, Nice, Decade);
  return 0.1 * Nice * Decade;
}

// ---------------------------------------------------------------- octave and ISO band series

int32_t R80Mantissa(int32_t I) {
  if (I < 0 || I > 79) throw ERangeError();
  return kR80[I];
}

double OctaveBandFrequency(int32_t I) { return kOctaveBands[std::clamp(I, 0, 12)]; }

int32_t IsoBandsPerOctave(int32_t S) {
  switch (S) {
    case iso_Third:
      return 3;
    case iso_Sixth:
      return 6;
    case iso_Twelfth:
      return 12;
    case iso_TwentyFourth:
      return 24;
    default:
      return 1;
  }
}

int32_t IsoBandMinIndex(int32_t) { return 0; }

// The fractional series cover five decades, so third octaves have 5 * 10 bands and end at 49. The
// -1 for an unknown series keeps the search loops from running.
int32_t IsoBandMaxIndex(int32_t S) {
  switch (S) {
    case iso_Octave:
      return 12;
    case iso_Third:
      return 49;
    case iso_Sixth:
      return 99;
    case iso_Twelfth:
      return 199;
    case iso_TwentyFourth:
      return 399;
    default:
      return -1;
  }
}

namespace {
// Bands per decade of the R series: 10, 20, 40, 80 for S = 1..4.
int32_t bandsPerDecade(int32_t S) { return 10 << (S - 1); }
}  // namespace

// The stride 1 << (4 - S) picks every 8th entry for S = 1 and every entry for S = 4. This relies
// on the series constants running from 1 to 4.
int32_t IsoBandMantissa(int32_t S, int32_t I) {
  if (S < iso_Third || S > iso_TwentyFourth) return 0;
  int32_t N = bandsPerDecade(S);
  return R80Mantissa((1 << (4 - S)) * (I % N));
}

double IsoBandFrequency(int32_t S, int32_t I) {
  if (S == iso_Octave) return OctaveBandFrequency(I);
  if (S < iso_Third || S > iso_TwentyFourth) return 0.0;
  int32_t N = bandsPerDecade(S);
  // Third-octave index 17 has decade 17 / 10 = 1, so E = -1, and table entry 56 = 500, which gives
  // 50.
  int32_t E = I / N - 2;  // the mantissa holds two decades
  double M = IsoBandMantissa(S, I);
  // Multiply for non-negative exponents so that the table values stay exact.
  return E >= 0 ? M * pow10i(E) : M / pow10i(-E);
}

double IsoBandStep(int32_t S, int32_t I, int32_t D) {
  int32_t Max = IsoBandMaxIndex(S);
  if ((D > 0 && I >= 0 && I < Max) || (D < 0 && I > 0 && I <= Max))
    return IsoBandFrequency(S, checkedInt(int64_t(I) + D));
  // A single step past an end extends the series geometrically from the end band: third octaves go
  // from 80000 to about 100794. Any other step that gets here keeps Base at 0 and returns 0.
  double Base = 0.0;
  if (D == -1) {
    Base = IsoBandFrequency(S, 0);
  } else if (D == 1) {
    Base = IsoBandFrequency(S, Max);
  }
  return Base * std::pow(2.0, static_cast<double>(D) / IsoBandsPerOctave(S));
}

// Band edges are the geometric means with the neighbours, the lower one included and the upper one
// not. Third-octave band 1 (1.25) runs from about 1.118 to 1.414. The first and last bands lack a
// neighbour and are not searched.
int32_t IsoBandIndexOfFrequency(int32_t S, double X) {
  int32_t Max = IsoBandMaxIndex(S);
  for (int32_t I = 1; I <= Max - 1; ++I) {
    double F = IsoBandFrequency(S, I);
    double Lo = std::sqrt(IsoBandFrequency(S, I - 1) * F);
    double Hi = std::sqrt(F * IsoBandFrequency(S, I + 1));
    if (Lo <= X && X < Hi) return I;
  }
  return -1;
}

int32_t IsoBandIndexAtOrAbove(int32_t S, double X) {
  int32_t Max = IsoBandMaxIndex(S);
  for (int32_t I = 0; I <= Max; ++I)
    if (IsoBandFrequency(S, I) >= X) return I;
  return -1;
}

int32_t IsoBandIndexAtOrBelow(int32_t S, double X) {
  for (int32_t I = IsoBandMaxIndex(S); I >= 0; --I)
    if (IsoBandFrequency(S, I) <= X) return I;
  return -1;
}

// ---------------------------------------------------------------- scales

void ArSinhScaleParams(const TRange& R, double Stretch, double Shift, TRange& Scaled, double& Factor) {
  double W = Stretch > 0.0 ? Stretch : 1.0;
  Factor = 100.0 * W / std::max(std::fabs(R.Min), std::fabs(R.Max));
  Scaled.Min = (R.Min - Shift) * Factor;
  Scaled.Max = (R.Max - Shift) * Factor;
}

// x + sqrt(1 + x^2) cancels for large negative x; exp(ArSinh(x)) is the same
// value without the loss.
void ArSinhBounds(const TRange& Scaled, double& B0, double& B1) {
  B0 = std::exp(ArSinh(Scaled.Min));
  B1 = std::exp(ArSinh(Scaled.Max));
}

void ArSinhBoundsLn(const TRange& Scaled, double& A0, double& A1) {
  A0 = ArSinh(Scaled.Min);
  A1 = ArSinh(Scaled.Max);
}

void ArSinhSamplingParams(const TRange& Scaled, int32_t N, double& B0, double& Step, double& B1) {
  ArSinhBounds(Scaled, B0, B1);
  Step = N > 1 ? (ArSinh(Scaled.Max) - ArSinh(Scaled.Min)) / (N - 1) : 0.0;
}

// Rebuilds a sample from ArSinhSamplingParams: (B - 1/B) / 2 is sinh(ln B), and Factor and Shift
// undo the scaling. Index 0 gives the range minimum and N - 1 the maximum.
double ArSinhScaleValue(double Index, double B0, double Step, double Factor, double Shift) {
  double B = B0 * std::exp(Step * Index);
  return Shift + (B - 1.0 / B) / (2.0 * Factor);
}

// Applies a signed fourth root or fourth power, so negative fractions keep their sign.
// DistortionValueToPos is the inverse and must change together with it.
double DistortionPosToValue(int32_t Scale, double F) {
  if (Scale == st_DistortionBegin) return sgn(F) * std::sqrt(std::sqrt(std::fabs(F)));
  if (Scale == st_DistortionEnd) return F * std::fabs(F) * F * F;
  return F;
}

double DistortionValueToPos(int32_t Scale, double U) {
  if (Scale == st_DistortionBegin) return U * std::fabs(U) * U * U;
  if (Scale == st_DistortionEnd) return sgn(U) * std::sqrt(std::sqrt(std::fabs(U)));
  return U;
}

double ScaleSpan(int32_t Scale, const TRange& R) {
  if (isLinearLike(Scale)) return R.Max - R.Min;
  if (isDistortion(Scale)) return DistortionValueToPos(Scale, R.Max - R.Min);
  if (Scale == st_ArSinh) return ArSinhDistance(R.Max, R.Min);
  switch (logSign(Scale)) {
    case 1:
      return std::log(R.Max / R.Min);
    case -1:
      return std::log(R.Min / R.Max);
    default:
      return 0.0;
  }
}

// For logarithmic scales the step is a natural logarithm to be added per point: 1 to 1000 in 4
// points gives 6.908 / 3 = 2.303, a factor of 10.
double ScaleStep(int32_t Scale, const TRange& R, int32_t N) {
  if (N <= 1) return 0.0;
  return ScaleSpan(Scale, R) / (N - 1);
}

int32_t PointCountForStep(int32_t Scale, const TRange& R, double Step) {
  double Q = std::floor(ScaleSpan(Scale, R) / Step) + 1.0;
  // The limits are checked before the cast, since converting an out-of-range double to an integer
  // is undefined. The negated form also catches NaN, and a zero step ends here as well.
  if (!(Q >= std::numeric_limits<int32_t>::min() && Q <= std::numeric_limits<int32_t>::max()))
    throw EIntOverflow();
  return static_cast<int32_t>(Q);
}

double LnOctaveStep(double N) { return std::numbers::ln2 / N; }

double ScalePosToValue(int32_t Scale, int32_t Orientation, const TRange& PosRange, double Stretch,
                       double Shift, const TRange& ValueRange, double Pos) {
  const double Min = ValueRange.Min;
  const double Max = ValueRange.Max;
  if (!linearRangeValid(PosRange) || !rangeValidForScale(ValueRange, Scale)) return Min;

  const double PW = PosRange.Max - PosRange.Min;
  double F = 0.0;
  const bool Negative = logSign(Scale) == -1;
  if (Orientation == so_Normal) {
    // On a negative logarithmic scale F is measured from Max, the end nearest zero, because the
    // formula below grows from Max toward Min. Position maximum still maps to value maximum in
    // normal orientation.
    F = Negative ? (PosRange.Max - Pos) / PW : (Pos - PosRange.Min) / PW;
  } else if (Orientation == so_Reversed) {
    F = Negative ? (Pos - PosRange.Min) / PW : (PosRange.Max - Pos) / PW;
  }

  if (isLinearLike(Scale)) return Min + F * (Max - Min);
  if (isDistortion(Scale)) return Min + DistortionPosToValue(Scale, F) * (Max - Min);
  if (Scale == st_ArSinh) {
    TRange Scaled;
    double Factor;
    ArSinhScaleParams(ValueRange, Stretch, Shift, Scaled, Factor);
    double A0, A1;
    ArSinhBoundsLn(Scaled, A0, A1);
    // (W - 1/W) / 2 with W = exp(A) is sinh(A).
    return Shift + std::sinh(A0 + F * (A1 - A0)) / Factor;
  }
  switch (logSign(Scale)) {
    case 1:
      return Min * std::exp(F * std::log(Max / Min));
    case -1:
      return Max * std::exp(F * std::log(Min / Max));
    default:
      return Min;
  }
}

double ScaleValueToPos(int32_t Scale, int32_t Orientation, const TRange& ValueRange, double Stretch,
                       double Shift, const TRange& PosRange, double Value) {
  const double Min = ValueRange.Min;
  const double Max = ValueRange.Max;
  const double PW = PosRange.Max - PosRange.Min;
  // D is the distance from the end where the fraction is 0. It stays 0 for invalid ranges and for
  // values whose sign a logarithmic scale cannot show, which pins them to that end.
  double D = 0.0;
  if (rangeValidForScale(ValueRange, Scale) && linearRangeValid(PosRange)) {
    if (isLinearLike(Scale)) {
      D = (Value - Min) / (Max - Min) * PW;
    } else if (isDistortion(Scale)) {
      D = DistortionValueToPos(Scale, (Value - Min) / (Max - Min)) * PW;
    } else if (Scale == st_ArSinh) {
      TRange Scaled;
      double Factor;
      ArSinhScaleParams(ValueRange, Stretch, Shift, Scaled, Factor);
      double A0, A1;
      ArSinhBoundsLn(Scaled, A0, A1);
      D = (ArSinh((Value - Shift) * Factor) - A0) / (A1 - A0) * PW;
    } else if (logSign(Scale) == 1) {
      // A value of 100 in [1, 1000] on positions [0, 300] gives 2/3 * 300 = 200.
      if (Value > 0.0) D = std::log(Value / Min) / std::log(Max / Min) * PW;
    } else if (logSign(Scale) == -1) {
      if (Value < 0.0) D = std::log(Value / Max) / std::log(Min / Max) * PW;
    }
  }
  const bool Negative = logSign(Scale) == -1;
  if (Orientation == so_Normal) return Negative ? PosRange.Max - D : PosRange.Min + D;
  if (Orientation == so_Reversed) return Negative ? PosRange.Min + D : PosRange.Max - D;
  return PosRange.Min;
}

double ScaleSampleValue(int32_t Scale, int32_t Index, int32_t Count, double Stretch, double Shift,
                        double Min, double Max) {
  // A single sample takes the upper end here, whereas ScaleSampleValueInRange returns the lower
  // end.
  if (Count <= 1) return Max;
  return ScalePosToValue(Scale, so_Normal, TRange{0.0, static_cast<double>(Count - 1)}, Stretch, Shift,
                         TRange{Min, Max}, Index);
}

double ScaleSampleValueInRange(int32_t Scale, int32_t Index, int32_t Count, double Stretch, double Shift,
                               const TRange& R) {
  if (Count <= 1) return R.Min;
  return ScalePosToValue(Scale, so_Normal, TRange{0.0, static_cast<double>(Count - 1)}, Stretch, Shift, R,
                         Index);
}

}  // namespace kelo
