/*
 * Checks scalar helpers for rounding, comparison, clamping, levels, angles, ranges, tick steps and
 * standard frequency bands, and the mapping between values and positions on a scale. Many tests
 * walk a local table of inputs and expected outputs and stream the input into the message, so a
 * failure names its row. The short decimal forms are compared with what std::to_chars prints, and
 * the two scale mappings with known positions and with each other as inverses. Random inputs come
 * from a fixed seed, so a failure repeats.
 */
#include "foundation/math/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// ---------------------------------------------------------------- parity and rounding

TEST(NumericRounding, ParityAndOddEven) {
  struct Case {
    int32_t N, Down, Up;
  } Cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 2, 3}, {-1, -2, -1}, {-2, -2, -1}, {kIntMax, kIntMax - 1, kIntMax},
               {kIntMin, kIntMin, kIntMin + 1}, {kIntMax - 1, kIntMax - 1, kIntMax}};
  // The results are those of clearing or setting the lowest bit, so -1 gives -2 and -1. Neither
  // direction can overflow: the smallest int is even and the largest is odd.
  for (const auto& C : Cases) {
    EXPECT_EQ(RoundDownToEven(C.N), C.Down) << C.N;
    EXPECT_EQ(RoundUpToOdd(C.N), C.Up) << C.N;
    EXPECT_TRUE(IsEven(C.Down)) << C.N;
    EXPECT_TRUE(IsOdd(C.Up)) << C.N;
    EXPECT_NE(IsEven(C.N), IsOdd(C.N));
  }
  EXPECT_TRUE(IsOdd(-3));
  EXPECT_TRUE(IsEven(int64_t(1) << 40));
}

TEST(NumericRounding, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int32_t N, Num, Den, Want;
  } Cases[] = {{10, 96, 72, 13},  {9, 96, 72, 12},       {3, 1, 2, 2},          {-3, 1, 2, -2},
               {3, -1, 2, -2},    {5, 1, 4, 1},          {7, 1, 4, 2},          {1, 1, 0, -1},
               {kIntMax, 2, 2, kIntMax}, {kIntMax, 3, 2, -1}, {kIntMin, 1, 1, kIntMin}, {kIntMin, -1, 1, -1}};
  // The product needs more than 32 bits: the largest int times 2 over 2 must return itself. 3 * 1
  // / 2 = 1.5 goes to 2 and -1.5 to -2. A zero divisor or a quotient that does not fit, such as
  // the smallest int over -1, gives -1, which looks the same as a true -1.
  for (const auto& C : Cases) EXPECT_EQ(MulDiv(C.N, C.Num, C.Den), C.Want) << C.N << "*" << C.Num << "/" << C.Den;
}

TEST(NumericRounding, FitsInIntegerKeepsItsMargin) {
  // The limit lies 10000 below the largest int and is itself excluded, so 2147473647 already
  // fails. NaN fails as well.
  EXPECT_TRUE(FitsInInteger(2147473646.9));
  EXPECT_TRUE(FitsInInteger(-2147473646.9));
  EXPECT_FALSE(FitsInInteger(2147473647.0));
  EXPECT_FALSE(FitsInInteger(2147483647.0));
  EXPECT_FALSE(FitsInInteger(std::nan("")));
}

TEST(NumericRounding, HalvesAndEpsilonCeilings) {
  struct Case {
    double X, Half, Ceil, Floor;
  } Cases[] = {
      {2.5, 3, 3, 2},
      {-2.5, -3, -2, -3},
      {2.1, 2, 3, 2},
      {2.0000000000000004, 2, 2, 2},  // fraction below 1e-15 is ignored
      {-2.0000000000000004, -2, -2, -2},
      {0.3 / 0.1, 3, 3, 3},  // 2.9999999999999996: whole on the lower side too
      {-0.3 / 0.1, -3, -3, -3},
      {0.49999999999999994, 0, 1, 0},  // adding 0.5 first would round up
      {-0.4, -0, -0, -1},
      {0, 0, 0, 0},
      {4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
  };
  // Doubles from 2^52 on have no fraction. For 2^52 + 1, the last row, adding 0.5 would land on a
  // tie and round to the even 2^52 + 2, so such values must pass through untouched.
  for (const auto& C : Cases) {
    EXPECT_EQ(RoundHalfAway(C.X), C.Half) << C.X;
    EXPECT_EQ(CeilEps(C.X), C.Ceil) << C.X;
    EXPECT_EQ(FloorEps(C.X), C.Floor) << C.X;
  }
}

TEST(NumericRounding, DecadeParts) {
  // The value equals mantissa times power, with the sign kept in the mantissa: -0.05 is -5 * 0.01
  // with exponent -2. Zero gets exponent 0, mantissa 0 and power 1.
  struct Case {
    double X;
    int32_t Exp;
    double Mant, Power;
  } Cases[] = {{0, 0, 0, 1},        {1000, 3, 1, 1000},     {999.5, 2, 9.995, 100}, {0.001, -3, 1, 0.001},
               {-0.05, -2, -5, 0.01}, {7, 0, 7, 1},        {1e-310, -310, 1, 1e-310}};
  for (const auto& C : Cases) {
    EXPECT_EQ(DecadeExponent(C.X), C.Exp) << C.X;
    EXPECT_NEAR(DecadeMantissa(C.X), C.Mant, 1e-12) << C.X;
    EXPECT_DOUBLE_EQ(DecadePower(C.X), C.Power) << C.X;
  }
  // Every exact power of ten has mantissa 1, whatever log10 rounds to.
  for (int E = -300; E <= 300; ++E) {
    double X = std::pow(10.0, E);
    double M = DecadeMantissa(X);
    ASSERT_GE(M, 1.0) << E;
    ASSERT_LT(M, 10.0) << E;
    double Y = X * 9.99;
    ASSERT_LT(std::fabs(DecadeMantissa(Y)), 10.0) << E;
    ASSERT_GE(std::fabs(DecadeMantissa(Y)), 1.0) << E;
  }
  EXPECT_EQ(DecadeExponent(HUGE_VAL), 0);
}

TEST(NumericRounding, SignificantCeilingsAndFloors) {
  struct Case {
    double X, Ceil, Floor;
  } Cases[] = {{123, 130, 120},     {0.123, 0.2, 0.1},   {0.0123, 0.02, 0.01}, {-123, -120, -130},
               {0, 0, 0},           {100, 100, 100},     {1.5, 2, 1},          {12345, 13000, 12000},
               {5.5, 6, 5},         {7, 7, 7},           {9.99, 10, 9}};
  // Ceiling and floor go towards plus and minus infinity, so -123 gives -120 and -130. The step
  // depends on size: 10 for 123 and 1000 for 12345, but a full leading digit for 1.5 and 0.123,
  // which go up to 2 and 0.2.
  for (const auto& C : Cases) {
    EXPECT_NEAR(CeilSignificant(C.X), C.Ceil, 1e-12) << C.X;
    EXPECT_NEAR(FloorSignificant(C.X), C.Floor, 1e-12) << C.X;
  }
  // This variant also stops halfway between two steps: 123 goes to 125 instead of 130 and 0.123 to
  // 0.15 instead of 0.2.
  EXPECT_NEAR(CeilSignificant5(123), 125, 1e-12);
  EXPECT_NEAR(CeilSignificant5(0.123), 0.15, 1e-12);
  EXPECT_NEAR(CeilSignificant5(7), 10, 1e-12);
  EXPECT_NEAR(CeilSignificant5(2.2), 2.5, 1e-12);
}

TEST(NumericRounding, TinyAndJoin) {
  EXPECT_EQ(ZeroIfTiny(1e-101), 0.0);
  EXPECT_EQ(ZeroIfTiny(1e-99), 1e-99);
  EXPECT_EQ(ZeroIfTiny(0.001, 0.01), 0.0);
  EXPECT_EQ(ZeroIfTiny(-0.5, 0.01), -0.5);
  // The fraction comes from the first argument, the whole part and the sign from the second: -3.25
  // with 7.9 gives 7 + 0.25, and 3.25 with -7.9 gives -7.25.
  EXPECT_DOUBLE_EQ(JoinIntFrac(3.25, 7.9), 7.25);
  EXPECT_DOUBLE_EQ(JoinIntFrac(-3.25, 7.9), 7.25);
  EXPECT_DOUBLE_EQ(JoinIntFrac(3.25, -7.9), -7.25);
  EXPECT_DOUBLE_EQ(JoinIntFrac(0.5, 0), 0.5);
}

// ---------------------------------------------------------------- comparisons

TEST(NumericCompare, ValuesAndRanges) {
  EXPECT_EQ(CompareDoubles(1, 2), -1);
  EXPECT_EQ(CompareDoubles(2, 1), 1);
  EXPECT_EQ(CompareDoubles(2, 2), 0);

  // The first argument is a relative tolerance. Against 0 the relative difference of 1e-21 would
  // be 1, so values next to zero need their own rule.
  EXPECT_TRUE(SameValueRel(1e-6, 0, 1e-21));  // both next to zero
  EXPECT_TRUE(SameValueRel(1e-3, 1, 1.001));
  EXPECT_FALSE(SameValueRel(1e-4, 1, 1.001));
  EXPECT_FALSE(SameValueRel(0.5, 1, -1));

  // Both numbers are rounded, not cut: at three digits 123.5 becomes 124 while 123.456 becomes
  // 123. Cutting would make them equal.
  EXPECT_TRUE(EqualToSignificantDigits(3, 123.456, 123.4));
  EXPECT_FALSE(EqualToSignificantDigits(3, 123.456, 123.5));
  EXPECT_TRUE(EqualToSignificantDigits(2, 0.01234, 0.01239));

  // The digits a number needs to read back as itself, and the decade of its first one.
  struct Shortest {
    // Exponent belongs to the first digit: 24000 is 2.4e4, so two digits and exponent 4. The sum
    // 0.1 + 0.2 is 0.30000000000000004 and needs 17 digits. Zero counts as one digit.
    double X;
    int32_t Digits, Exponent;
  } Forms[] = {{0.0, 1, 0},       {0.41, 2, -1},          {-2.0833333e-05, 8, -5}, {1.0 / 48000, 17, -5},
               {24000.0, 2, 4},   {9.9999999e-2, 8, -2},  {1e300, 1, 300},         {-5e-324, 1, -324},
               {0.1 + 0.2, 17, -1}};
  for (const auto& F : Forms) {
    EXPECT_EQ(ShortestDecimal(F.X).Digits, F.Digits) << F.X;
    EXPECT_EQ(ShortestDecimal(F.X).Exponent, F.Exponent) << F.X;
  }

  EXPECT_TRUE(IsTiny(-9e-101));
  EXPECT_FALSE(IsTiny(1e-100));

  struct Case {
    TRange A, B;
    bool Overlap;
  } Cases[] = {{{0, 2}, {1, 3}, true},   {{0, 1}, {1, 2}, false},  // touching ends do not overlap
               {{0, 1}, {2, 3}, false},  {{0, 10}, {4, 5}, true},
               {{2, 0}, {1, 3}, true},   {{1, 1}, {0, 2}, false}};  // reversed ends count by width; empty never
  for (const auto& C : Cases) {
    EXPECT_EQ(RangesOverlap(C.A, C.B), C.Overlap) << C.A.Min << ".." << C.A.Max;
    EXPECT_EQ(RangesOverlap(C.B, C.A), C.Overlap);
  }
  EXPECT_TRUE(RangesEqual({1, 2}, {1, 2}));
  EXPECT_FALSE(RangesEqual({1, 2}, {1, 2.0000001}));
}

// ---------------------------------------------------------------- swaps, clamps, extrema

// The form printing X in the shortest way gives (to_chars), which the fast form must equal.
TShortestDecimal PrintedForm(double X, int64_t& Significand, int32_t& Power) {
  char Buf[64];
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::scientific);
  const char* E = std::find(Buf, Res.ptr, 'e');
  std::string Digits;
  for (const char* C = Buf; C < E; ++C)
    if (*C >= '0' && *C <= '9') Digits += *C;
  TShortestDecimal R;
  R.Digits = static_cast<int32_t>(Digits.size());
  // std::from_chars does not accept a leading plus, so it is skipped; a minus stays and is parsed.
  std::from_chars(E + (E[1] == '+' ? 2 : 1), Res.ptr, R.Exponent);
  Significand = std::stoll(Digits) * (X < 0.0 ? -1 : 1);
  // Moves the exponent from the first digit to the last: 24000 prints as 2.4e+04, the digits 24
  // give Digits 2, and Power is 4 - 2 + 1 = 3, since 24 * 10^3 is the number.
  Power = R.Exponent - R.Digits + 1;
  return R;
}

TEST(NumericCompare, ShortDecimalFormAsPrinted) {
  // Where the fast form is taken it is the printed one; both forms agree everywhere: at the ends of
  // its range, next to powers of ten, at 15 digits (taken) and 16 and 17 (printed), and for
  // decimals of 1 to 17 digits and their neighbours over many decades.
  int Taken = 0;
  // ShortDecimalForm may decline a number; then only ShortestDecimal is compared. When it accepts,
  // significand and power must match the printed ones.
  const auto Check = [&](double X) {
    int64_t Printed = 0, Fast = 0;
    int32_t PrintedPower = 0, FastPower = 0;
    const TShortestDecimal P = PrintedForm(X, Printed, PrintedPower), S = ShortestDecimal(X);
    EXPECT_EQ(S.Digits, P.Digits) << X;
    EXPECT_EQ(S.Exponent, P.Exponent) << X;
    if (ShortDecimalForm(X, Fast, FastPower)) {
      ++Taken;
      EXPECT_EQ(Fast, Printed) << X;
      EXPECT_EQ(FastPower, PrintedPower) << X;
      // untrimmed: the same number with its trailing zeros
      int64_t Untrimmed = 0;
      int32_t UntrimmedPower = 0;
      ASSERT_TRUE(ShortDecimalForm(X, Untrimmed, UntrimmedPower, false)) << X;
      ASSERT_LE(UntrimmedPower, FastPower) << X;
      int64_t Scaled = Fast;
      // Untrimmed and trimmed forms differ by a power of ten: if 24000 came back untrimmed with
      // power 0, the trimmed 24 with power 3 would be multiplied by ten three times. A larger
      // untrimmed power would skip the loop, hence the assertion before it.
      for (int32_t K = UntrimmedPower; K < FastPower; ++K) Scaled *= 10;
      EXPECT_EQ(Untrimmed, Scaled) << X;
    }
  };
  struct Case {
    double X;
    bool Taken;
  } Cases[] = {{1e-7, true},          {-1e-7, true},         {9.9999999999999e-8, false}, {1e15, false},
               {999999999999999.0, true}, {999999999999999.9, false}, {0.1 + 0.2, false}, {0.3, true},
               {1.0 / 48000, false},  {-2.0833333e-05, true}, {24000.0, true},       {-10.0, true},
               {123456789012345.0, true}, {0.1234567890123456, false}, {2.0833e-2, true}, {0.0, false},
               {std::numeric_limits<double>::quiet_NaN(), false}, {5e-324, false}};
  // The accepted magnitudes run from 1e-7 up to just below 1e15. 999999999999999.9 lies inside
  // that range but needs 16 digits, so it is declined; zero and NaN are declined too.
  for (const Case& C : Cases) {
    int64_t D = 0;
    int32_t E = 0;
    EXPECT_EQ(ShortDecimalForm(C.X, D, E), C.Taken) << C.X;
    if (C.X != 0.0 && std::isfinite(C.X)) Check(C.X);
  }
  for (int32_t E = -9; E <= 16; ++E)
    for (const double M : {1.0, 9.99999999999999, 9.999999999999999, 99999999999999.9, 1.5}) {
      double X = M * std::pow(10.0, E);
      for (int K = 0; K < 3; ++K, X = std::nextafter(X, 0.0)) Check(X), Check(-X);
      X = M * std::pow(10.0, E);
      for (int K = 0; K < 3; ++K, X = std::nextafter(X, 1e300)) Check(X);
    }
  std::mt19937_64 Random(7);
  for (int I = 0; I < 100000; ++I) {
    const int Digits = 1 + static_cast<int>(Random() % 17);
    const uint64_t Top = static_cast<uint64_t>(std::pow(10.0, Digits));
    const int Exponent = static_cast<int>(Random() % 36) - 24;
    const std::string Text = std::to_string(Random() % Top) + "e" + std::to_string(Exponent);
    double X = 0.0;
    std::from_chars(Text.data(), Text.data() + Text.size(), X);
    if (X == 0.0) continue;
    Check(I % 2 ? -X : X);
    Check(std::nextafter(X, 1e300));
  }
  // Without this a fast form that declined everything would pass, as its results would go
  // uncompared.
  EXPECT_GT(Taken, 30000);
}

TEST(NumericExtrema, SwapsAndClamps) {
  TRange R{1, 2};
  RangeSwapEnds(R);
  EXPECT_EQ(R, (TRange{2, 1}));
  TRange S{5, 6};
  SwapRanges(R, S);
  EXPECT_EQ(R, (TRange{5, 6}));
  T3Vector A{1, 2, 3}, B{4, 5, 6};
  SwapVec3(A, B);
  EXPECT_EQ(A, (T3Vector{4, 5, 6}));

  double X = 7;
  // The result tells whether the value had to move. After the first call it sits on the end, which
  // belongs to the range, so the second call reports no change.
  EXPECT_TRUE(RangeClampValue({0, 5}, X));
  EXPECT_EQ(X, 5);
  EXPECT_FALSE(RangeClampValue({0, 5}, X));
  // Hi is applied first, then Lo: with Lo above Hi the result is Lo.
  X = 3;
  EXPECT_TRUE(ClampDouble(X, 10, 0));
  EXPECT_EQ(X, 10);
  // ClampInt applies Lo first, then Hi.
  int32_t N = 3;
  EXPECT_TRUE(ClampInt(10, 0, N));
  EXPECT_EQ(N, 0);
  N = -4;
  EXPECT_TRUE(ClampInt(-2, 2, N));
  EXPECT_EQ(N, -2);
  EXPECT_FALSE(ClampInt(-2, 2, N));
}

TEST(NumericExtrema, RangeGrowthAndRestriction) {
  TRange R{1, 2};
  EXPECT_TRUE(RangeInclude(R, -1));
  EXPECT_TRUE(RangeInclude(R, 5));
  EXPECT_FALSE(RangeInclude(R, 3));
  EXPECT_EQ(R, (TRange{-1, 5}));
  EXPECT_TRUE(RangeIncludeRange({-3, 0}, R));
  EXPECT_EQ(R, (TRange{-3, 5}));
  EXPECT_TRUE(RangeRestrictTo({0, 4}, R));
  EXPECT_EQ(R, (TRange{0, 4}));
  EXPECT_FALSE(RangeRestrictTo({-10, 10}, R));

  int32_t Lo = 10, Hi = -10;
  // Lo starts above Hi on purpose: the first value, 3, is below 10 and above -10, so it qualifies
  // as a new bound on both sides.
  for (int32_t V : {3, -7, 12, 0}) UpdateIntMinMax(V, Lo, Hi);
  EXPECT_EQ(Lo, -7);
  EXPECT_EQ(Hi, 12);
}

TEST(NumericExtrema, UpdatesAreStrictAndExtremaTakeLaterTies) {
  double M = 1;
  EXPECT_FALSE(UpdateMax(M, 1));
  EXPECT_TRUE(UpdateMax(M, 2));
  EXPECT_FALSE(UpdateMin(M, 2));
  EXPECT_TRUE(UpdateMin(M, -1));
  EXPECT_TRUE(UpdateMaxAbs(M, -3));
  EXPECT_EQ(M, 3);
  int32_t K = 4;
  EXPECT_FALSE(UpdateMaxInt(K, 4));
  EXPECT_TRUE(UpdateMinInt(K, 2));

  // The minimum 1 sits at indices 1 and 3 and the maximum 9 at 5 and 7; the later index wins. Mode
  // 2 is neither minimum nor maximum, so the index must keep its -1.
  const std::vector<double> Samples{3, 1, 4, 1, 5, 9, 2, 9};
  struct Case {
    int32_t Mode, Index;
    double Value;
  } Cases[] = {{ExtremumMin, 3, 1}, {ExtremumMax, 7, 9}, {2, -1, 0}};
  for (const auto& C : Cases) {
    int32_t BestIndex = -1;
    double Best = C.Mode == ExtremumMin ? HUGE_VAL : -HUGE_VAL;
    double BestAt = -1;
    double BestA = Best;
    for (size_t I = 0; I < Samples.size(); ++I) {
      UpdateExtremum(C.Mode, static_cast<int32_t>(I), BestIndex, Best, Samples[I]);
      UpdateExtremumAt(C.Mode, BestAt, BestA, Samples[I], 0.5 * I);
    }
    EXPECT_EQ(BestIndex, C.Index) << C.Mode;
    if (C.Index >= 0) {
      EXPECT_EQ(Best, C.Value);
      EXPECT_EQ(BestAt, 0.5 * C.Index);
    }
  }
}

// ---------------------------------------------------------------- logarithms, levels, angles

TEST(NumericLevels, FloorsAndConversions) {
  struct Case {
    double X, Log10, PowerDB, AmplDB;
  } Cases[] = {{1000, 3, 30, 60},         {1e-9, -9, -90, -180},        {-10, NoLevelDB, 10, 20},
               {0, NoLevelDB, NoLevelDB, NoLevelDB}, {1e-10, -10, NoLevelDB, -200},  // floors are strict
               {1e-11, -11, NoLevelDB, -220},        {1e-20, -20, NoLevelDB, NoLevelDB},
               {1e-21, -21, NoLevelDB, NoLevelDB}};
  // PowerToDB uses 10 and AmplitudeToDB 20 times the logarithm of the magnitude, so -10 gives 10
  // and 20 while SafeLog10 rejects it. The power floor is 1e-10 and the amplitude floor 1e-20; a
  // value on the floor already gets NoLevelDB.
  for (const auto& C : Cases) {
    EXPECT_NEAR(SafeLog10(C.X), C.X > 0 ? C.Log10 : NoLevelDB, 1e-12) << C.X;
    EXPECT_NEAR(PowerToDB(C.X), C.PowerDB, 1e-9) << C.X;
    EXPECT_NEAR(AmplitudeToDB(C.X), C.AmplDB, 1e-9) << C.X;
  }
  EXPECT_EQ(SafeLog10(std::nan("")), NoLevelDB);
  for (double DB : {-60.0, -3.0, 0.0, 6.0, 120.0}) {
    EXPECT_NEAR(PowerToDB(DBToPowerRatio(DB)), DB, 1e-9);
    EXPECT_NEAR(AmplitudeToDB(DBToAmplitudeRatio(DB)), DB, 1e-9);
  }
  EXPECT_NEAR(DecadesToOctaves(1), 3.321928094887362, 1e-12);
  EXPECT_NEAR(Pow10(-2), 0.01, 1e-18);
}

TEST(NumericLevels, Factorial) {
  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(1), 1);
  EXPECT_EQ(Factorial(5), 120);
  EXPECT_EQ(Factorial(20), 2432902008176640000.0);
  EXPECT_TRUE(std::isfinite(Factorial(64)));
  // Stirling's formula beyond 64: low by about 1/(12 n).
  double Exact65 = Factorial(64) * 65;
  // 1 / (12 * 65) is about 0.0013, so the ratio should be near 0.9987, inside the two bounds
  // below.
  double Ratio = Factorial(65) / Exact65;
  EXPECT_GT(Ratio, 0.998);
  EXPECT_LT(Ratio, 1.0);
}

TEST(NumericAngles, InverseFunctionsAtTheirEdges) {
  EXPECT_EQ(Sinc(0), 1);
  EXPECT_NEAR(Sinc(kPi / 2), 2 / kPi, 1e-15);
  struct Case {
    double X, ASin;
  } Cases[] = {{1.5, kPi / 2}, {1, kPi / 2}, {-1, -kPi / 2}, {-7, -kPi / 2}, {0.5, std::asin(0.5)}, {0, 0}};
  // Arguments beyond 1 in magnitude are clamped, so 1.5 gives pi / 2 where std::asin would give
  // NaN.
  for (const auto& C : Cases) {
    EXPECT_NEAR(SafeArcSin(C.X), C.ASin, 1e-15) << C.X;
    EXPECT_NEAR(SafeArcCos(C.X), kPi / 2 - C.ASin, 1e-15) << C.X;
  }
  // For large negative x the textbook ln(x + sqrt(x^2 + 1)) cancels to ln(0), which -1e12 would
  // show. The tolerance is absolute below 1 and relative above.
  for (double X : {0.0, 1e-12, -1e-12, 0.3, -2.0, 1e9, -1e12, 1e15}) {
    EXPECT_NEAR(ArSinh(X), std::asinh(X), 1e-14 * std::max(1.0, std::fabs(std::asinh(X)))) << X;
  }
  EXPECT_EQ(ArSinhDistance(0, 0), 0);
  EXPECT_NEAR(ArSinhDistance(3, -3), 2 * std::asinh(3.0), 1e-14);
  EXPECT_NEAR(ArCoth(3), 0.5 * std::log(2.0), 1e-15);
}

TEST(NumericAngles, ArcTangentsNearTheAxes) {
  struct Case {
    double Y, X, Safe, Positive;
  } Cases[] = {{1, 0, kPi / 2, kPi / 2},          {-1, 0, -kPi / 2, 1.5 * kPi},
               {0, 0, 0, 0},                      {0, -1, kPi, kPi},
               {0, 1, 0, 0},                      {-1, -1, -0.75 * kPi, 1.25 * kPi},
               {1, -1, 0.75 * kPi, 0.75 * kPi},   {1e-31, -1, std::atan2(1e-31, -1), kPi},
               {-1, 1e-31, -kPi / 2, 1.5 * kPi}};
  // Both functions agree from 0 to pi; for negative angles the positive form adds a full turn, so
  // -pi / 2 becomes 1.5 pi. At the origin both give 0. The result must stay under 2 pi, as a full
  // turn is the same direction as 0.
  for (const auto& C : Cases) {
    EXPECT_NEAR(SafeArcTan2(C.Y, C.X), C.Safe, 1e-15) << C.Y << "," << C.X;
    double P = ArcTan2Positive(C.Y, C.X);
    EXPECT_NEAR(P, C.Positive, 1e-15) << C.Y << "," << C.X;
    EXPECT_GE(P, 0);
    EXPECT_LT(P, 2 * kPi);
  }
  EXPECT_NEAR(SafeArcTanRatio(1, -1), kPi / 4, 1e-15);  // the denominator counts by magnitude
  EXPECT_NEAR(SafeArcTanRatio(-1, 0), -kPi / 2, 1e-15);
  EXPECT_EQ(SafeArcTanRatio(0, 1e-31), 0);
}

TEST(NumericAngles, WrapAndUnits) {
  struct Case {
    double Angle, Offset, Result;
  } Cases[] = {{190, 180, -170}, {-190, 180, 170}, {725, 0, 5},     {-725, 0, -5},
               {180, 180, -180}, {-180, 180, 180}, {179, 180, 179}, {0, 180, 0}, {540, 180, -180}};
  // The expected results follow from adding Offset with the sign of the angle, taking the
  // remainder by 360 and removing the offset again: 190 + 180 = 370 leaves 10, and 10 - 180 =
  // -170. Hence 180 turns into -180 and -180 into 180, and -725 keeps its sign as -5.
  for (const auto& C : Cases) EXPECT_DOUBLE_EQ(WrapAngle(C.Angle, C.Offset), C.Result) << C.Angle;

  EXPECT_NEAR(AngleToDegrees(au_Radians, kPi), 180, 1e-12);
  EXPECT_NEAR(AngleToDegrees(au_Cycles, 0.25), 90, 1e-12);
  EXPECT_EQ(AngleToDegrees(au_Degrees, 33), 33);
  EXPECT_EQ(AngleToDegrees(7, 33), 33);
  for (int32_t U : {0, 1, 2, 9}) EXPECT_NEAR(AngleFromDegrees(U, AngleToDegrees(U, 1.25)), 1.25, 1e-14);
}

// ---------------------------------------------------------------- ranges

TEST(NumericRanges, WidthsAndMiddles) {
  EXPECT_EQ(RangeWidth({2, 5}), 3);
  EXPECT_EQ(IntRangeWidth({-5, 5}), 10);
  EXPECT_THROW(IntRangeWidth({kIntMin, kIntMax}), EIntOverflow);
  // Geometric middles are magnitudes: sqrt(-4 * -1) = 2 is positive although the range is
  // negative.
  EXPECT_EQ(RangeGeoMiddle({-4, -1}), 2);
  EXPECT_EQ(ScaleRangeMiddle(st_LogPos, {1, 100}), 10);
  EXPECT_EQ(ScaleRangeMiddle(st_LogIsoBandsNeg, {-100, -1}), 10);
  EXPECT_EQ(ScaleRangeMiddle(st_Linear, {1, 100}), 50.5);
  EXPECT_EQ(ScaleRangeMiddle(st_ArSinh, {1, 100}), 50.5);

  TRange R{1, 3};
  // Negating also swaps the ends. With the same object as source and target, writing Min first
  // would lose the 1 needed for Max, so both ends must be read beforehand.
  RangeNegate(R, R);  // in place
  EXPECT_EQ(R, (TRange{-3, -1}));

  RangeFromOctaveBand(R, 1000, 1);
  EXPECT_NEAR(R.Min, 1000 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(R.Max, 1000 * std::sqrt(2.0), 1e-9);
  RangeFromOctaveBand(R, 1000, 3);
  EXPECT_NEAR(R.Max / R.Min, std::pow(2.0, 1.0 / 3), 1e-12);
  RangeFromWidth(R, 10, 4);
  EXPECT_EQ(R, (TRange{8, 12}));
}

TEST(NumericRanges, DecadesAndOctaves) {
  struct Case {
    TRange R;
    double Decades, Octaves;
  } Cases[] = {{{1, 1000}, 3, std::log2(1000.0)}, {{-1000, -1}, 3, std::log2(1000.0)}, {{100, 400}, std::log10(4.0), 2},
               {{-1, 1}, 0, 0},                   {{0, 10}, 0, 0},                     {{5, 5}, 0, 0},
               {{10, 1}, 0, 0}};
  // Ranges that touch or cross zero, are empty or are reversed have no logarithmic width and give
  // 0. Negative ranges count by magnitude, so -1000 to -1 spans three decades.
  for (const auto& C : Cases) {
    EXPECT_NEAR(RangeDecades(C.R), C.Decades, 1e-12) << C.R.Min << ".." << C.R.Max;
    EXPECT_NEAR(RangeOctaves(C.R), C.Octaves, 1e-12) << C.R.Min << ".." << C.R.Max;
  }
  EXPECT_NEAR(RangeWidthPerBand({100, 400}, 3), 300.0 / 6, 1e-12);
}

TEST(NumericRanges, SignClassAndFitToLogScale) {
  struct Case {
    TRange R;
    int32_t Class;
    bool PosOk;
    TRange PosR;
    bool NegOk;
    TRange NegR;
  } Cases[] = {
      {{1, 2}, 1, true, {1, 2}, false, {1, 2}},
      {{0, 2}, 3, true, {0.002, 2}, false, {0, 2}},
      {{-2, -1}, 2, false, {-2, -1}, true, {-2, -1}},
      {{-2, 0}, 4, false, {-2, 0}, true, {-2, -0.002}},
      {{-4, 2}, 5, true, {0.002, 2}, true, {-4, -0.004}},
      {{2, 2}, 0, false, {2, 2}, false, {2, 2}},
      {{3, 1}, 0, false, {3, 1}, false, {3, 1}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.R.Min << ".." << C.R.Max);
    // Classes: 1 positive, 2 negative, 3 starting at zero, 4 ending at zero, 5 across zero, 0
    // empty or reversed.
    EXPECT_EQ(RangeSignClass(C.R), C.Class);
    for (int32_t Scale : {st_LogPos, st_LogConstRatioPos, st_LogIsoBandsPos}) {
      TRange R = C.R;
      // An end on the wrong side of zero, or on it, is replaced by a thousandth of the other end:
      // 0 to 2 becomes 0.002 to 2, and -4 to 2 on a negative scale becomes -4 to -0.004. When the
      // fit fails the range stays as it was.
      EXPECT_EQ(RangeFitToLogScale(Scale, R), C.PosOk);
      EXPECT_NEAR(R.Min, C.PosR.Min, 1e-15);
      EXPECT_EQ(R.Max, C.PosR.Max);
    }
    for (int32_t Scale : {st_LogNeg, st_LogConstRatioNeg, st_LogIsoBandsNeg}) {
      TRange R = C.R;
      EXPECT_EQ(RangeFitToLogScale(Scale, R), C.NegOk);
      EXPECT_EQ(R.Min, C.NegR.Min);
      EXPECT_NEAR(R.Max, C.NegR.Max, 1e-15);
    }
    TRange R = C.R;
    EXPECT_EQ(RangeFitToLogScale(st_Linear, R), C.Class != 0);
    EXPECT_EQ(R, C.R);
  }
}

// ---------------------------------------------------------------- nice numbers

TEST(NumericNice, Ceiling125AndTickSteps) {
  struct Case {
    double X, Nice, Decade;
  } Cases[] = {{0.03, 5, 0.01}, {7, 10, 1},   {1, 1, 1},      {10, 10, 1},     {1.5, 2, 1},
               {0, 0, 1},       {-3, 0, 1},   {11, 2, 10},    {350, 5, 100},   {0.001, 1, 0.001}};
  // X is rounded up to Nice * Decade with Nice from 1, 2, 5 or 10: 0.03 becomes 5 * 0.01. An exact
  // 10 stays 10 * 1, not 1 * 10. X of zero or less gives Nice 0 and Decade 1.
  for (const auto& C : Cases) {
    double Nice = -1, Decade = -1;
    NiceCeiling125(C.X, Nice, Decade);
    EXPECT_EQ(Nice, C.Nice) << C.X;
    EXPECT_DOUBLE_EQ(Decade, C.Decade) << C.X;
  }
  struct Tick {
    bool Angle;
    double X, Step;
  } Ticks[] = {{true, 90, 15},   {true, 360, 30}, {true, 200, 15}, {true, 69, 5},   {true, 20, 5},
               {true, 19, 2},    {true, 800, 100}, {false, 90, 10}, {false, 0.03, 0.005}, {false, 0, 0}};
  // The angle flag prefers parts of a circle: a span of 90 gives 15 with it and 10 without.
  for (const auto& T : Ticks) EXPECT_NEAR(NiceTickStep(T.Angle, T.X), T.Step, 1e-15) << T.X;
}

// ---------------------------------------------------------------- octave and ISO band series

TEST(NumericIsoBands, SeriesTables) {
  EXPECT_EQ(R80Mantissa(0), 100);
  EXPECT_EQ(R80Mantissa(1), 103);
  EXPECT_EQ(R80Mantissa(79), 975);
  EXPECT_THROW(R80Mantissa(80), ERangeError);
  EXPECT_THROW(R80Mantissa(-1), ERangeError);

  struct Case {
    int32_t S, PerOctave, Max;
    double First, Last;
  } Cases[] = {{0, 1, 12, 8, 31500},     {1, 3, 49, 1, 80000},    {2, 6, 99, 1, 90000},
               {3, 12, 199, 1, 95000},   {4, 24, 399, 1, 97500}};
  // Series 1 to 4 have 10, 20, 40 and 80 bands per decade over five decades, so the last index of
  // series 1 is 5 * 10 - 1 = 49. Series 0 holds 13 octave bands.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.S);
    EXPECT_EQ(IsoBandsPerOctave(C.S), C.PerOctave);
    EXPECT_EQ(IsoBandMinIndex(C.S), 0);
    EXPECT_EQ(IsoBandMaxIndex(C.S), C.Max);
    EXPECT_EQ(IsoBandFrequency(C.S, 0), C.First);
    EXPECT_EQ(IsoBandFrequency(C.S, C.Max), C.Last);
    // Strictly rising, about PerOctave bands per doubling.
    for (int32_t I = 1; I <= C.Max; ++I) {
      // Nominal frequencies are rounded, so the spacing is only roughly even: 1000 to 1250 in
      // series 1 gives log2(1.25) * 3 = 0.97.
      double Ratio = IsoBandFrequency(C.S, I) / IsoBandFrequency(C.S, I - 1);
      ASSERT_GT(Ratio, 1.0) << I;
      ASSERT_NEAR(std::log2(Ratio) * C.PerOctave, 1.0, 0.25) << I;
    }
  }
  EXPECT_EQ(IsoBandMaxIndex(5), -1);
  EXPECT_EQ(IsoBandMaxIndex(-1), -1);
  EXPECT_EQ(IsoBandsPerOctave(9), 1);
  EXPECT_EQ(IsoBandFrequency(5, 3), 0);

  EXPECT_EQ(IsoBandFrequency(1, 49), 80000);
  EXPECT_EQ(IsoBandFrequency(4, 1), 1.03);
  EXPECT_EQ(IsoBandFrequency(1, 30), 1000);
  EXPECT_EQ(IsoBandFrequency(1, 31), 1250);
  EXPECT_EQ(IsoBandFrequency(2, 54), 500);  // R20: 5.00 is the 15th mantissa, two decades up
  EXPECT_NEAR(IsoBandFrequency(2, 27), 22.4, 1e-12);
  EXPECT_EQ(IsoBandFrequency(0, 20), 31500);
  EXPECT_EQ(IsoBandFrequency(0, -3), 8);
  EXPECT_EQ(IsoBandMantissa(3, 41), 106);
  EXPECT_EQ(OctaveBandFrequency(7), 1000);
  EXPECT_THROW(IsoBandFrequency(1, -1), ERangeError);
}

TEST(NumericIsoBands, StepsOverTheTableEnds) {
  struct Case {
    int32_t S, I, D;
    double F;
  } Cases[] = {
      {0, 12, 1, 63000},                                // one past the top: doubled
      {0, 0, -1, 4},                                    // one below the bottom: halved
      {0, 3, 2, 250},                                   // inside the table
      {0, 12, 2, 0},                                    // two past the end: nothing
      {1, 49, 1, 80000 * std::pow(2.0, 1.0 / 3)},       //
      {1, 0, -1, std::pow(2.0, -1.0 / 3)},              //
      {1, 10, -1, 8},                                   //
      {1, 10, 0, 0},                                    // no step
      {4, 398, 1, 97500},                               //
  };
  // A single step past either end scales by 2^(1 / bands per octave) instead of reading the table,
  // so above 80000 comes about 100793.7 rather than a rounded nominal value. Index 398 plus 1 is
  // still inside series 4.
  for (const auto& C : Cases) EXPECT_NEAR(IsoBandStep(C.S, C.I, C.D), C.F, 1e-9) << C.S << "/" << C.I << "/" << C.D;
}

TEST(NumericIsoBands, IndexLookups) {
  struct Case {
    int32_t S;
    double X;
    int32_t Of, Above, Below;
  } Cases[] = {
      {1, 1000, 30, 30, 30},
      {1, 999, 30, 30, 29},
      {1, std::sqrt(800.0 * 1000.0), 30, 30, 29},  // a lower band edge belongs to the band
      {1, 0.5, -1, 0, -1},
      {1, 1.0, -1, 0, 0},      // the first band is never returned by the band-of lookup
      {1, 80000, -1, 49, 49},  // nor the last
      {1, 1e6, -1, -1, 49},
      {0, 1000, 7, 7, 7},
      {0, 20000, 11, 12, 11},
      {0, 5, -1, 0, -1},
      {4, 1.03, 1, 1, 1},
      {7, 1000, -1, -1, -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.S << " " << C.X);
    // Band edges are geometric means: between 16000 and 31500 the edge is about 22450, so 20000
    // still belongs to octave band 11. The two other lookups compare with the band frequencies
    // themselves, which is why 999 gives 30 above and 29 below.
    EXPECT_EQ(IsoBandIndexOfFrequency(C.S, C.X), C.Of);
    EXPECT_EQ(IsoBandIndexAtOrAbove(C.S, C.X), C.Above);
    EXPECT_EQ(IsoBandIndexAtOrBelow(C.S, C.X), C.Below);
  }
}

// ---------------------------------------------------------------- scales

const int32_t kAllScales[] = {st_Linear,          st_LogPos,          st_ArSinh,         st_LogNeg,
                              st_LogConstRatioPos, st_LogConstRatioNeg, st_LogIsoBandsPos, st_LogIsoBandsNeg,
                              st_DistortionBegin, st_DistortionEnd,    st_LinearBinary,   st_LinearZero,
                              st_Date};

// Log scales need a range on one side of zero; the other types get one that crosses it or, for
// dates, two and a half days.
TRange rangeFor(int32_t Scale) {
  switch (Scale) {
    case st_LogPos:
    case st_LogConstRatioPos:
    case st_LogIsoBandsPos:
      return {10, 10000};
    case st_LogNeg:
    case st_LogConstRatioNeg:
    case st_LogIsoBandsNeg:
      return {-10000, -10};
    case st_Date:
      return {45000, 45002.5};
    default:
      return {-5, 20};
  }
}

TEST(NumericScales, RoundTripsForAllTypesAndOrientations) {
  const TRange Pos{40, 840};
  for (int32_t Scale : kAllScales) {
    const TRange V = rangeFor(Scale);
    for (int32_t Orientation : {so_Normal, so_Reversed}) {
      SCOPED_TRACE(testing::Message() << "scale " << Scale << " orientation " << Orientation);
      // The ends of the position range hold the ends of the value range.
      double AtMin = ScalePosToValue(Scale, Orientation, Pos, 1, 2, V, Pos.Min);
      // The arguments 1 and 2 are stretch and shift, which the ArSinh scale needs.
      double AtMax = ScalePosToValue(Scale, Orientation, Pos, 1, 2, V, Pos.Max);
      EXPECT_NEAR(AtMin, Orientation == so_Normal ? V.Min : V.Max, 1e-9 * std::fabs(V.Min));
      EXPECT_NEAR(AtMax, Orientation == so_Normal ? V.Max : V.Min, 1e-9 * std::fabs(V.Min));
      double Previous = Orientation == so_Normal ? -HUGE_VAL : HUGE_VAL;
      for (int K = 0; K <= 16; ++K) {
        double P = Pos.Min + K * (Pos.Max - Pos.Min) / 16;
        double X = ScalePosToValue(Scale, Orientation, Pos, 1, 2, V, P);
        EXPECT_NEAR(ScaleValueToPos(Scale, Orientation, V, 1, 2, Pos, X), P, 1e-8) << P;
        // Monotonic in the position.
        if (Orientation == so_Normal) {
          EXPECT_GT(X, Previous) << P;
        } else {
          EXPECT_LT(X, Previous) << P;
        }
        Previous = X;
      }
    }
  }
}

TEST(NumericScales, KnownPositions) {
  const TRange Pos{0, 100};
  struct Case {
    int32_t Scale, Orientation;
    TRange V;
    double Value, Position;
  } Cases[] = {
      {st_Linear, so_Normal, {0, 10}, 2.5, 25},
      {st_Linear, so_Reversed, {0, 10}, 2.5, 75},
      {st_LinearZero, so_Normal, {-10, 10}, 0, 50},
      {st_LogPos, so_Normal, {1, 100}, 10, 50},
      {st_LogPos, so_Reversed, {1, 100}, 10, 50},
      {st_LogPos, so_Normal, {1, 1000}, 10, 100.0 / 3},
      {st_LogNeg, so_Normal, {-1000, -1}, -10, 100.0 * 2 / 3},
      {st_LogNeg, so_Reversed, {-1000, -1}, -10, 100.0 / 3},
      {st_LogIsoBandsPos, so_Normal, {20, 20000}, 632.4555320336759, 50},
      {st_ArSinh, so_Normal, {-10, 10}, 0, 50},
      {st_DistortionBegin, so_Normal, {0, 1}, std::pow(0.5, 0.25), 50},
      {st_DistortionEnd, so_Normal, {0, 1}, 0.0625, 50},
      {st_Date, so_Normal, {45000, 45001}, 45000.25, 25},
  };
  for (const auto& C : Cases) {
    // Positions follow the fraction of the scaled span: -10 lies two of three decades above -1000,
    // so 66.7, and reversing mirrors it to 33.3. The distortion types use a fourth power:
    // 0.5^(1/4) for Begin and 0.5^4 = 0.0625 for End sit in the middle.
    SCOPED_TRACE(testing::Message() << "scale " << C.Scale << " orientation " << C.Orientation);
    EXPECT_NEAR(ScaleValueToPos(C.Scale, C.Orientation, C.V, 1, 0, Pos, C.Value), C.Position, 1e-9);
    EXPECT_NEAR(ScalePosToValue(C.Scale, C.Orientation, Pos, 1, 0, C.V, C.Position), C.Value, 1e-9);
  }
}

TEST(NumericScales, InvalidRangesAndValuesOutsideTheDomain) {
  const TRange Pos{10, 110};
  // A value outside a logarithmic scale's domain lands on the start of the position range.
  struct Case {
    int32_t Scale, Orientation;
    TRange V;
    double Value, Position;
  } Cases[] = {
      {st_LogPos, so_Normal, {1, 100}, 0, 10},
      {st_LogPos, so_Normal, {1, 100}, -5, 10},
      {st_LogPos, so_Reversed, {1, 100}, 0, 110},
      {st_LogNeg, so_Normal, {-100, -1}, 0, 110},
      {st_LogNeg, so_Reversed, {-100, -1}, 3, 10},
      {st_LogPos, so_Normal, {0, 100}, 10, 10},   // range not valid for the log scale
      {st_LogNeg, so_Normal, {-100, 0}, -10, 110},
      {st_Linear, so_Normal, {5, 5}, 5, 10},       // empty range
      {st_Date, so_Normal, {45000, 45000 + 0.4 / 86400000}, 45000, 10},  // less than a millisecond
      {st_Linear, 2, {0, 10}, 5, 10},              // unknown orientation
      {13, so_Normal, {0, 10}, 5, 10},             // unknown scale type
  };
  // The fallback is fraction 0. A positive log scale counts it from the value minimum, a negative
  // one from the end near zero, so a normal negative scale gives 110 where a positive one gives
  // 10, and reversing swaps them.
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "scale " << C.Scale << " value " << C.Value);
    EXPECT_EQ(ScaleValueToPos(C.Scale, C.Orientation, C.V, 1, 0, Pos, C.Value), C.Position);
  }
  // Position to value returns the value range's Min for any invalid range.
  EXPECT_EQ(ScalePosToValue(st_LogPos, so_Normal, Pos, 1, 0, {0, 100}, 60), 0);
  EXPECT_EQ(ScalePosToValue(st_LogNeg, so_Normal, Pos, 1, 0, {-100, 5}, 60), -100);
  EXPECT_EQ(ScalePosToValue(st_Linear, so_Normal, {5, 5}, 1, 0, {1, 2}, 5), 1);
  EXPECT_EQ(ScalePosToValue(st_Linear, so_Normal, {6, 5}, 1, 0, {1, 2}, 5), 1);
  EXPECT_EQ(ScalePosToValue(13, so_Normal, Pos, 1, 0, {1, 2}, 60), 1);
  EXPECT_EQ(ScalePosToValue(st_Linear, 2, Pos, 1, 0, {1, 2}, 60), 1);
  EXPECT_EQ(ScalePosToValue(st_LogNeg, 2, Pos, 1, 0, {-100, -1}, 60), -1);  // fraction 0 from the far end
}

TEST(NumericScales, ArSinhScaleStaysAccurateWithLargeStretch) {
  const TRange Pos{0, 1000};
  // A large stretch produces large negative scaled values, where a plain logarithm formula loses
  // its digits; the round trip must still hold to 1e-6. Stretch 0 has to work too.
  for (double Stretch : {0.0, 1.0, 1e4, 1e8}) {
    for (double Shift : {0.0, 3.0}) {
      const TRange V{-1000, 500};
      for (double X : {-1000.0, -1.0, -1e-3, 0.0, 2.5, 499.0, 500.0}) {
        double P = ScaleValueToPos(st_ArSinh, so_Normal, V, Stretch, Shift, Pos, X);
        EXPECT_NEAR(ScalePosToValue(st_ArSinh, so_Normal, Pos, Stretch, Shift, V, P), X, 1e-6)
            << "stretch " << Stretch << " shift " << Shift << " x " << X;
      }
    }
  }
}

TEST(NumericScales, SpansStepsAndCounts) {
  struct Case {
    int32_t Scale;
    TRange R;
    double Span;
  } Cases[] = {{st_Linear, {2, 12}, 10},
               {st_Date, {45000, 45007}, 7},
               {st_LogPos, {10, 1000}, std::log(100.0)},
               {st_LogIsoBandsNeg, {-1000, -10}, std::log(100.0)},
               {st_ArSinh, {-3, 3}, 2 * std::asinh(3.0)},
               {st_ArSinh, {0, 3}, std::asinh(3.0)},
               {st_DistortionBegin, {0, 2}, 16},
               {st_DistortionEnd, {0, 16}, 2},
               {42, {0, 1}, 0}};
  // Logarithmic spans use the natural logarithm of the end ratio, ln(1000 / 10) = ln(100). The
  // distortion spans are 2^4 = 16 and 16^(1/4) = 2, and an unknown type gives 0.
  for (const auto& C : Cases) EXPECT_NEAR(ScaleSpan(C.Scale, C.R), C.Span, 1e-12) << C.Scale;

  // Eleven points make ten steps. One point or none has no step, so 0 is returned instead of
  // dividing by zero.
  EXPECT_EQ(ScaleStep(st_Linear, {0, 10}, 11), 1);
  EXPECT_EQ(ScaleStep(st_Linear, {0, 10}, 1), 0);
  EXPECT_EQ(ScaleStep(st_Linear, {0, 10}, 0), 0);
  EXPECT_EQ(PointCountForStep(st_Linear, {0, 10}, 1), 11);
  EXPECT_EQ(PointCountForStep(st_Linear, {0, 10}, 3), 4);
  // A zero step and a count beyond 32 bits are both reported as overflow.
  EXPECT_THROW(PointCountForStep(st_Linear, {0, 10}, 0), EIntOverflow);
  EXPECT_THROW(PointCountForStep(st_Linear, {0, 1e12}, 1), EIntOverflow);
  EXPECT_NEAR(LnOctaveStep(12), std::log(2.0) / 12, 1e-16);
}

TEST(NumericScales, SamplingAlongAScale) {
  // With a single sample there is no interval to divide: this form returns the second end, while
  // the range form below returns the minimum.
  EXPECT_EQ(ScaleSampleValue(st_Linear, 0, 1, 1, 0, 3, 7), 7);
  EXPECT_EQ(ScaleSampleValueInRange(st_Linear, 0, 1, 1, 0, {3, 7}), 3);
  EXPECT_NEAR(ScaleSampleValue(st_LogPos, 1, 4, 1, 0, 1, 1000), 10, 1e-12);
  EXPECT_NEAR(ScaleSampleValueInRange(st_LogPos, 2, 4, 1, 0, {1, 1000}), 100, 1e-12);
  EXPECT_NEAR(ScaleSampleValue(st_Linear, 3, 5, 1, 0, 0, 1), 0.75, 1e-15);

  // The precomputed ArSinh sampling gives the same values as the scale itself.
  const TRange V{-50, 200};
  for (double Stretch : {1.0, 20.0}) {
    TRange Scaled;
    double Factor, B0, Step, B1;
    ArSinhScaleParams(V, Stretch, 5, Scaled, Factor);
    // For Stretch 1 the factor is 0.5, and the lower end minus the shift, -50 - 5 = -55, scales to
    // -27.5.
    EXPECT_NEAR(Factor, 100 * Stretch / 200, 1e-15);
    EXPECT_NEAR(Scaled.Min, -55 * Factor, 1e-12);
    ArSinhSamplingParams(Scaled, 11, B0, Step, B1);
    double A0, A1;
    ArSinhBoundsLn(Scaled, A0, A1);
    // B0 and B1 are the exponentials of the arsinh bounds, so their logarithms must give A0 and
    // A1.
    EXPECT_NEAR(std::log(B0), A0, 1e-12);
    EXPECT_NEAR(std::log(B1), A1, 1e-12);
    for (int32_t I = 0; I <= 10; ++I) {
      EXPECT_NEAR(ArSinhScaleValue(I, B0, Step, Factor, 5), ScaleSampleValue(st_ArSinh, I, 11, Stretch, 5, V.Min, V.Max),
                  1e-9)
          << I;
    }
  }
  double B0, Step, B1;
  ArSinhSamplingParams({-1, 1}, 1, B0, Step, B1);
  EXPECT_EQ(Step, 0);
}

TEST(NumericScales, DistortionMappingsAreInverse) {
  for (int32_t Scale : {st_DistortionBegin, st_DistortionEnd}) {
    for (double F : {-1.0, -0.3, 0.0, 0.2, 0.5, 1.0}) {
      double U = DistortionPosToValue(Scale, F);
      // The fourth power and root apply to the magnitude and keep the sign, so -0.5 maps to
      // -0.0625 on the End type; the signbit check also covers 0.0.
      EXPECT_NEAR(DistortionValueToPos(Scale, U), F, 1e-14) << Scale << " " << F;
      EXPECT_EQ(std::signbit(U), std::signbit(F));
    }
  }
  EXPECT_NEAR(DistortionPosToValue(st_DistortionBegin, 0.0625), 0.5, 1e-15);
  EXPECT_NEAR(DistortionPosToValue(st_DistortionEnd, -0.5), -0.0625, 1e-15);
  EXPECT_EQ(DistortionPosToValue(st_Linear, 0.3), 0.3);
  EXPECT_EQ(DistortionValueToPos(st_Linear, 0.3), 0.3);
}

}  // namespace
}  // namespace kelo
