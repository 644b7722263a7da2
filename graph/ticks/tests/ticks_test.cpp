/*
 * Checks the tick collectors and BuildAxisTicks against known tick lists, and then against general
 * properties of random ranges. The helpers below form two paths: linear() calls the linear
 * collector directly on fresh arrays, while axis() rounds a record that pass() then sends through
 * BuildAxisTicks. Expected lists are written in the order of collection, which starts near zero
 * (or near 1 for ratios) and is not sorted by value. Tests that need ascending values sort them
 * first. Pixels run from 0 to 600 unless a test passes its own ends.
 */
#include "graph/ticks/ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "graph/range/range_rounding.h"

using namespace kelo;

namespace {

// A copy of the filled part of the tick arrays, so that a test can compare whole vectors without
// the unused tail.
struct Collected {
  std::vector<double> Values;
  std::vector<int32_t> Pixels, Levels, Indices;
  int32_t Count = 0;
  bool GridError = false;
};

// Reads four of the parallel arrays up to Count, so A must have been made with pixels, levels and
// indices. A Count of 0 gives empty vectors.
Collected take(const TTickArrays& A, int32_t Count, bool GridError) {
  Collected C;
  C.Count = Count;
  C.GridError = GridError;
  for (int32_t i = 0; i < Count; ++i) {
    C.Values.push_back(A.Values[size_t(i)]);
    C.Pixels.push_back(A.Pixels[size_t(i)]);
    C.Levels.push_back(A.Levels[size_t(i)]);
    C.Indices.push_back(A.Indices[size_t(i)]);
  }
  return C;
}

// Range sets the pixels per unit and TickRange bounds the candidates, so the two may differ. Count
// and Err start with wrong values on purpose: a collector that returned early without resetting
// them would fail the checks for empty results.
Collected linear(int32_t Scale, TRange Range, TRange TickRange, double Step, double Lo = 0, double Hi = 500) {
  TTickArrays A = TTickArrays::Make(TickCapacity);
  int32_t Count = -1;
  bool Err = true;
  CollectLinearTicks(Scale, Range, TickRange, Step, Lo, Hi, 0, A, Count, Err);
  return take(A, Count, Err);
}

// Rounding happens once, here. Step fields that a test sets on the returned record afterwards are
// used by pass() as they stand.
TAxisRangeRec axis(int32_t Scale, TRange Range) {
  TAxisRangeRec R;
  R.ScaleType = Scale;
  R.Range = Range;
  AutoRoundAxisRange(R);
  return R;
}

// Runs the pass at orientation 0 with a LinLogWidth of 0. The grid error is dropped unless Err is
// given.
std::vector<TAxisTick> pass(const TAxisRangeRec& R, bool* Err = nullptr, double Lo = 0, double Hi = 600) {
  std::vector<TAxisTick> T;
  bool E = false;
  BuildAxisTicks(R, Lo, Hi, 0, 0, T, E);
  if (Err) *Err = E;
  return T;
}

std::vector<double> values(const std::vector<TAxisTick>& T) {
  std::vector<double> V;
  for (const auto& t : T) V.push_back(t.Value);
  return V;
}

// Day number with 30 December 1899 as day 0, the same epoch that the date collector uses, so 1
// January 1900 gives 2.
double serial(int Y, unsigned M, unsigned D) {
  using namespace std::chrono;
  return double((sys_days{year{Y} / month{M} / day{D}} - sys_days{year{1899} / December / 30}).count());
}

// Compares in order, position by position. The absolute 1e-12 is there for a wanted 0, where the
// relative part vanishes. A size mismatch leaves only this helper, because ASSERT returns from the
// function it stands in; the calling test goes on.
void expectValues(const std::vector<double>& Got, const std::vector<double>& Want, const char* What) {
  ASSERT_EQ(Got.size(), Want.size()) << What;
  for (size_t i = 0; i < Want.size(); ++i) EXPECT_NEAR(Got[i], Want[i], 1e-9 * std::fabs(Want[i]) + 1e-12) << What << " " << i;
}

}  // namespace

// Each offset is measured from one end of a plot from 100 to 200. Offset 10.5 gives 110.5 from the
// low end and 189.5 from the high end, which round to the even pixels 110 and 190. The (-) log
// scale swaps the two ends.
TEST(Ticks, PixelOfOffsetByOrientationAndSign) {
  struct Case {
    int32_t Scale, Orientation;
    double Off;
    bool Ok;
    int32_t Pixel;
  } Cases[] = {{st_Linear, 0, 10.5, true, 110},  // ties to even
               {st_Linear, 1, 10.5, true, 190},
               {st_LogNeg, 0, 10, true, 190},
               {st_LogNeg, 1, 10, true, 110},
               {st_Linear, 0, 100.4, true, 200},
               {st_Linear, 0, 100.6, false, 201},
               {st_Linear, 0, -0.6, false, 99},
               {st_Linear, 2, 10, true, 150},  // unknown orientation: pixel kept
               {st_Linear, 0, 1e300, false, 150}};
  for (const auto& C : Cases) {
    // 150 lies inside the plot, so an untouched pixel can be told from a written one. The pixels
    // 201 and 99 are written although the call returns false, while 1e300 fits no integer and
    // leaves 150.
    int32_t P = 150;
    EXPECT_EQ(TickPixel(C.Scale, C.Orientation, 100, 200, C.Off, P), C.Ok) << C.Off;
    EXPECT_EQ(P, C.Pixel) << C.Off;
  }
}

TEST(Ticks, LinearCollections) {
  Collected C = linear(st_Linear, {0, 10}, {0, 10}, 1);
  expectValues(C.Values, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "0..10");
  EXPECT_FALSE(C.GridError);
  // Zero comes first, then the negative side, then the positive one. At 50 pixels per unit the
  // candidate -6 has the offset -50 and is dropped by the plot check, as is 6 at offset 550.
  C = linear(st_Linear, {-5, 5}, {-6, 6}, 2);
  expectValues(C.Values, {0, -2, -4, 2, 4}, "-5..5 step 2");
  // The multiplier doubles instead of counting up: after 64 the next candidate is 128, which is
  // past 100 and ends the run.
  C = linear(st_LinearBinary, {0, 100}, {0, 100}, 1);
  expectValues(C.Values, {0, 1, 2, 4, 8, 16, 32, 64}, "binary");
  C = linear(st_Linear, {12, 18}, {12, 18}, 2);
  expectValues(C.Values, {12, 14, 16, 18}, "positive range");
  C = linear(st_Linear, {-18, -12}, {-18, -12}, 2);
  expectValues(C.Values, {-12, -14, -16, -18}, "negative range runs from its upper end");
  // 0.1 steps: 0.1 * 3 > 0.3 must not lose the end tick.
  C = linear(st_Linear, {0.1, 0.3}, {0.1, 0.3}, 0.1);
  EXPECT_EQ(C.Count, 3);
  // A step far below the width: 210 ticks and the grid error.
  C = linear(st_Linear, {1, 1 + 1e-9}, {1, 1 + 1e-9}, 1e-15);
  // About a million candidates fit here. The pass stops at the tick that takes the last slot, so a
  // full array and the error appear together.
  EXPECT_EQ(C.Count, TickCapacity);
  EXPECT_TRUE(C.GridError);
  // Unusable input: nothing, and no error.
  for (double Step : {0.0, -1.0, double(NAN)}) {
    C = linear(st_Linear, {0, 10}, {0, 10}, Step);
    EXPECT_EQ(C.Count, 0);
    EXPECT_FALSE(C.GridError);
  }
  // A range without width has no pixels per unit, so the collector returns before the first tick.
  C = linear(st_Linear, {3, 3}, {3, 3}, 1);
  EXPECT_EQ(C.Count, 0);
}

TEST(Ticks, LinearLevelsAlternate) {
  std::vector<TAxisTick> T = pass(axis(st_Linear, {0, 10}));
  // Eleven ticks mean that rounding chose a step of 1 for 0..10; the parity test below relies on
  // that step.
  ASSERT_EQ(T.size(), 11u);
  for (const auto& t : T) {
    const bool even = std::fmod(std::fabs(t.Value), 2.0) == 0.0;
    EXPECT_EQ(t.Level, even ? glt_Main : glt_Sub1) << t.Value;
    EXPECT_TRUE(t.Label);
  }
  // Half the step count decides: 0.3 / 0.1 / 2 is close to 1.5, a sub line, and -0.4 gives -2, a
  // main line. A step of 0 has no grid and falls back to the sub level.
  EXPECT_EQ(LinearTickLevel(0.3, 0.1), glt_Sub1);
  EXPECT_EQ(LinearTickLevel(0.6000000000000001, 0.1), glt_Main);  // 2.9999999999999996 + rounding
  EXPECT_EQ(LinearTickLevel(-0.4, 0.1), glt_Main);
  EXPECT_EQ(LinearTickLevel(5, 0), glt_Sub1);
}

TEST(Ticks, LogCollectionsAndRescaling) {
  // The range covers three decades. Each decade after the first starts at its mantissa 2, because
  // the 10 of the decade before has already given the shared value; otherwise 100 and 1000 would
  // come twice.
  TAxisRangeRec R = axis(st_LogPos, {10, 10000});
  R.Step.LogStepKind = ask_125;
  R.Step.RoundingMode = arm_Headroom;
  std::vector<TAxisTick> T = pass(R);
  expectValues(values(T), {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000}, "1-2-5");
  EXPECT_EQ(T[0].Level, glt_Main);
  EXPECT_EQ(T[1].Level, glt_Sub1);

  // A range that starts below 1 is collected in scaled units: 0.001 turns it into 2..500, and the
  // collected 2, 5, 10 and so on are moved back by three decades.
  R = axis(st_LogPos, {0.002, 0.5});
  R.Step.LogStepKind = ask_125;
  T = pass(R);
  expectValues(values(T), {0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5}, "rescaled");
  EXPECT_EQ(values(T)[0], 0.002);  // exact, not 10^(log10 2 - 3)

  R = axis(st_LogNeg, {-1000, -10});
  R.Step.LogStepKind = ask_Decade;
  // Collection starts at the end nearest to zero, so -10 comes first although it is the largest
  // value.
  T = pass(R);
  expectValues(values(T), {-10, -100, -1000}, "negative");
  EXPECT_GT(T[0].Pixel, T[2].Pixel);  // -10 lies right of -1000

  // Kind 1 on one decade: the half mantissas are sub-sub lines with three decimals at most.
  R = axis(st_LogPos, {1, 10});
  R.Step.LogStepKind = ask_123;
  T = pass(R);
  ASSERT_EQ(T.size(), 14u);
  EXPECT_EQ(T[1].Value, 1.5);
  EXPECT_EQ(T[1].Level, glt_Sub2);
  // Without rescaling, Decimals carries the class of the mantissa, which is 3 for the halves.
  EXPECT_EQ(T[1].Decimals, 3);
  EXPECT_FALSE(T[1].Label);  // density 4 on one decade labels the whole mantissas only
  EXPECT_TRUE(T[2].Label);

  // Too narrow for the dynamic density: only decades, all labelled.
  R = axis(st_LogPos, {1, 1e4});
  R.Step.LogStepKind = ask_123;
  R.LogDensityDynamic = true;
  R.SpacerSize = 10;
  T = pass(R, nullptr, 0, 100);  // 25 pixels per decade < 3 * 10
  expectValues(values(T), {1, 10, 100, 1000, 10000}, "decades only");
  for (const auto& t : T) EXPECT_TRUE(t.Label && t.Level == glt_Main);
}

TEST(Ticks, LogDensityAndVisibilityTables) {
  // With 3 decades and a label size of 10 the limits are 90, 120 and 180 pixels, each exclusive:
  // 89 gives 0, 100 gives 1, 170 gives 2 and 180 passes them all. With 0 decades the limits are
  // skipped and only the width counts: 0.3 is under half a decade and gives 3.
  EXPECT_EQ(ChooseLogDensity(false, {0, 3}, 10, 10, 3), 4);
  EXPECT_EQ(ChooseLogDensity(true, {0, 3}, 89, 10, 3), 0);
  EXPECT_EQ(ChooseLogDensity(true, {0, 3}, 100, 10, 3), 1);
  EXPECT_EQ(ChooseLogDensity(true, {0, 3}, 170, 10, 3), 2);
  EXPECT_EQ(ChooseLogDensity(true, {0, 3}, 180, 10, 3), 4);
  EXPECT_EQ(ChooseLogDensity(true, {0, 0.3}, 180, 10, 0), 3);
  struct Case {
    int32_t Density, Class, Decades;
    bool Label, Tick;
  } Cases[] = {{0, 0, 2, true, true},  {0, 1, 2, false, false}, {1, 1, 2, false, true}, {1, 2, 2, false, false},
               {2, 3, 2, false, true}, {3, 3, 2, true, true},   {4, 1, 2, true, true},  {4, 2, 2, false, true},
               {4, 2, 1, true, true},  {4, 3, 1, false, true}};
  for (const auto& C : Cases) {
    // Both flags start as the opposite of the expected result, so a flag that the function leaves
    // unwritten fails the check.
    bool L = !C.Label, T = !C.Tick;
    LogTickVisibility(C.Density, C.Class, 0, L, T, C.Decades);
    EXPECT_EQ(L, C.Label) << C.Density << " " << C.Class;
    EXPECT_EQ(T, C.Tick) << C.Density << " " << C.Class;
  }
  EXPECT_TRUE(IsMantissaIncluded(ask_125, 8));   // 5
  EXPECT_FALSE(IsMantissaIncluded(ask_125, 4));  // 3
  EXPECT_FALSE(IsMantissaIncluded(0, 0));
  EXPECT_FALSE(IsMantissaIncluded(ask_123, 14));
  TRange S;
  double Scale = 0;
  // For negative values the end nearest to zero picks the scale: -0.002 gives 0.001 and the range
  // becomes -500..-2. Its logarithms run from 0.301 to 2.699, whose whole parts lie 2 apart, hence
  // 2 decades.
  NormalizeLogRange({-0.5, -0.002}, S, Scale);
  EXPECT_DOUBLE_EQ(Scale, 0.001);
  TRange L;
  int32_t Dec = 0;
  PrepareLogRange(st_LogNeg, {-0.5, -0.002}, L, Dec, Scale);
  EXPECT_NEAR(L.Min, std::log10(2), 1e-12);
  EXPECT_EQ(Dec, 2);
}

TEST(Ticks, RatioCollections) {
  TAxisRangeRec R = axis(st_LogConstRatioPos, {3, 100});
  std::vector<TAxisTick> T = pass(R);
  expectValues(values(T), {4, 8, 16, 32, 64}, "inside (3, 100)");  // 2 and 128 lie outside the plot
  EXPECT_EQ(T[1].Level, glt_Sub1);
  EXPECT_EQ(T[2].Level, glt_Main);  // 16 = 2^4

  // A range that holds 1 is collected from 1 outwards, first down and then up.
  R = axis(st_LogConstRatioPos, {0.25, 8});
  T = pass(R);
  expectValues(values(T), {1, 0.5, 0.25, 2, 4, 8}, "around 1");

  R = axis(st_LogConstRatioNeg, {-100, -3});
  T = pass(R);
  expectValues(values(T), {-4, -8, -16, -32, -64}, "mirrored");
  EXPECT_GT(T[0].Pixel, T[4].Pixel);

  TTickArrays A = TTickArrays::Make(TickCapacity);
  int32_t Count = 0;
  bool Err = false;
  // Powers of 1.0 would give the start value again and again, so the collector refuses a ratio of
  // 1 or less.
  CollectRatioTicks(st_LogConstRatioPos, {2, 128}, {2, 128}, 1.0, 0, 500, 0, A, Count, Err);
  EXPECT_EQ(Count, 0);  // a ratio that does not grow
  // The (-) type works on mirrored values and stores its values and offsets mirrored; the
  // pixels still count from the axis end.
  CollectRatioTicks(st_LogConstRatioNeg, {-128, -2}, {-128, -2}, 2.0, 0, 600, 0, A, Count, Err);
  // From 2 to 128 there are six doublings over 600 pixels, 100 pixels each. The first tick is -2
  // at pixel 600 and the last one -128 at pixel 0.
  ASSERT_EQ(Count, 7);
  for (int32_t i = 0; i < Count; ++i) {
    EXPECT_NEAR(A.Offsets[size_t(i)], -100.0 * i, 1e-9);
    EXPECT_EQ(A.Pixels[size_t(i)], 600 - 100 * i);
    EXPECT_LT(A.Values[size_t(i)], 0.0);
  }
}

TEST(Ticks, DateCollections) {
  // Within one month: one tick per day, the first of the month a sub line.
  TAxisRangeRec R;
  R.ScaleType = st_Date;
  // The half day at the end adds no tick, since ticks sit on whole days only.
  R.Range = {serial(2024, 3, 1), serial(2024, 3, 10) + 0.5};
  std::vector<TAxisTick> T = pass(R);
  ASSERT_EQ(T.size(), 10u);
  EXPECT_EQ(T[0].Level, glt_Sub1);
  EXPECT_EQ(T[1].Level, glt_Sub2);

  // Across the end of a month and of a year: still every day.
  R.Range = {serial(2024, 1, 31), serial(2024, 2, 2)};
  T = pass(R);
  expectValues(values(T), {serial(2024, 1, 31), serial(2024, 2, 1), serial(2024, 2, 2)}, "month end");
  R.Range = {serial(2023, 12, 30), serial(2024, 1, 2)};
  T = pass(R);
  ASSERT_EQ(T.size(), 4u);
  EXPECT_EQ(T[2].Level, glt_Main);  // 1 January

  // Longer spans: firsts of the months, of odd months, or January only.
  R.Range = {serial(2020, 1, 15), serial(2020, 6, 15)};
  // Firsts of February to June; 1 January lies before the range. The span of about five months is
  // too long for daily ticks.
  EXPECT_EQ(pass(R).size(), 5u);
  R.Range = {serial(2020, 1, 15), serial(2022, 12, 15)};
  EXPECT_EQ(pass(R).size(), 17u);  // 3 years: months 1, 3, .., 11 (first January not inside)
  R.Range = {serial(1900, 1, 1), serial(2000, 1, 1)};
  // The span touches 101 calendar years, and both end dates are themselves a 1 January.
  EXPECT_EQ(pass(R).size(), 101u);

  // Outside the calendar: no crash, the part inside still ticks.
  R.Range = {-1e9, serial(1, 3, 1)};
  // Pixels are still counted from -1e9, so the 60 days from 1 January to 1 March of year 1 share
  // the last pixel or so of the plot. The span inside the calendar decides on daily ticks, not the
  // full one.
  T = pass(R, nullptr, 0, 1e6);
  ASSERT_FALSE(T.empty());
  EXPECT_EQ(T.front().Value, serial(1, 1, 1));
  R.Range = {serial(9999, 1, 1), 1e12};
  EXPECT_NO_THROW(pass(R));
}

TEST(Ticks, IsoBands) {
  TAxisRangeRec R;
  R.ScaleType = st_LogIsoBandsPos;
  R.Range = {20, 20000};
  R.Step.IsoBandKind = ask_Third;
  std::vector<TAxisTick> T = pass(R, nullptr, 0, 1000);
  // The bands are also found in the iso_Octave series, which makes them main lines with a label of
  // their own.
  ASSERT_EQ(T.size(), 31u);
  for (const auto& t : T) EXPECT_TRUE(t.Label && t.Level == glt_Main && !t.TextOnly) << t.Value;

  // No band in this range is found in the iso_Octave series. Each unlabelled line then gets a
  // second entry that carries only its text, so the two counts must match.
  R.Range = {30000, 100000};
  T = pass(R, nullptr, 0, 1000);
  size_t Lines = 0, Texts = 0;
  for (const auto& t : T) {
    (t.TextOnly ? Texts : Lines)++;
    EXPECT_EQ(t.Level, glt_Sub1);
    EXPECT_EQ(t.Label, t.TextOnly);
  }
  EXPECT_EQ(Lines, Texts);
  EXPECT_GT(Texts, 0u);

  R.ScaleType = st_LogIsoBandsNeg;
  R.Range = {-20000, -20};
  T = pass(R, nullptr, 0, 1000);
  ASSERT_EQ(T.size(), 31u);
  // The (-) type starts at the value nearest to zero, and that value sits at the upper pixel end.
  EXPECT_EQ(T.front().Value, -20);
  EXPECT_EQ(T.front().Pixel, 1000);
}

TEST(Ticks, ArSinhAndValueAxisMapping) {
  TAxisRangeRec R = axis(st_ArSinh, {-1000, 1000});
  std::vector<TAxisTick> T = pass(R);
  ASSERT_FALSE(T.empty());
  // Collected order is 0, then the negative side, then the positive one, so the pixels can be
  // compared only after sorting.
  std::sort(T.begin(), T.end(), [](const auto& a, const auto& b) { return a.Value < b.Value; });
  for (size_t i = 1; i < T.size(); ++i) EXPECT_LE(T[i - 1].Pixel, T[i].Pixel);
  EXPECT_EQ(T.front().Pixel, 0);
  EXPECT_EQ(T.back().Pixel, 600);

  // A second axis read at pixel offsets: both ends and the inverse of each scale.
  struct Case {
    int32_t First, Scale;
    TRange Range;
  } Cases[] = {{st_Linear, st_Linear, {-5, 20}},          {st_Linear, st_LogPos, {0.01, 1000}},
               {st_LogNeg, st_LogNeg, {-1000, -0.5}},     {st_Linear, st_DistortionBegin, {0, 2}},
               {st_Linear, st_ArSinh, {-100, 300}}};
  for (const auto& C : Cases) {
    TAxisOffsetMapping M;
    // Within each case the two axes are both (-) log scales or neither is, so no offset is flipped
    // here. The flip is checked on its own after the loop.
    PrepareAxisMapping(C.First, C.Scale, C.Range, 400, 0, 0, M);
    ASSERT_TRUE(M.Valid) << C.Scale;
    const bool rev = IsNegativeLogScale(C.Scale);  // (-) types start at their far end
    EXPECT_NEAR(AxisValueAtOffset(M, 0), rev ? C.Range.Max : C.Range.Min, 1e-9 * 1000) << C.Scale;
    EXPECT_NEAR(AxisValueAtOffset(M, 400), rev ? C.Range.Min : C.Range.Max, 1e-9 * 1000) << C.Scale;
  }
  TAxisOffsetMapping M;
  PrepareAxisMapping(st_LogNeg, st_Linear, {0, 10}, 100, 0, 0, M);
  EXPECT_NEAR(AxisValueAtOffset(M, 0), 10, 1e-12);  // exactly one (-) axis: from the other end
  PrepareAxisMapping(st_Linear, st_Linear, {1, 1}, 100, 0, 0, M);
  EXPECT_FALSE(M.Valid);
  // A mapping that is not valid reads as 0 at each offset instead of dividing by a missing scale
  // factor.
  EXPECT_EQ(AxisValueAtOffset(M, 5), 0);
  EXPECT_EQ(TwoThirds(10), 7);
  EXPECT_TRUE(IsTickGridStyle(3));
  EXPECT_FALSE(IsTickGridStyle(4));
}

// Over random ranges of every scale family: pixels inside the plot, no value twice,
// pixels in the order of the values, and the grid error exactly when the arrays are full.
TEST(Ticks, PropertiesOverRandomRanges) {
  // The fixed seed repeats the same cases on each run with the same standard library; the
  // distribution's algorithm is left to the library, so another one may draw different ranges.
  std::mt19937_64 Rng(20261213);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  const int32_t Scales[] = {st_Linear, st_LinearBinary, st_LinearZero, st_DistortionBegin, st_DistortionEnd,
                            st_ArSinh, st_LogPos, st_LogNeg, st_LogConstRatioPos, st_LogConstRatioNeg,
                            st_LogIsoBandsPos, st_Date};
  int32_t Full = 0;
  for (int32_t n = 0; n < 4000; ++n) {
    const int32_t S = Scales[n % std::size(Scales)];
    const int32_t Sign = ScaleLogSign(S);
    const double Mag = std::pow(10.0, -12 + 24 * U(Rng));
    TRange Range;
    if (Sign == 0) {
      // The width goes down to 1e-10 of the magnitude, which brings in ranges far from zero whose
      // steps come close to the resolution of a double.
      const double a = (U(Rng) - 0.5) * Mag, w = Mag * std::pow(10.0, -10 * U(Rng));
      Range = {a, a + w};
      // Starts from before the first calendar day up to the year 9800 or so, with spans of 1 to
      // 100000 days, so some ranges cross an end of the calendar.
      if (S == st_Date) Range = {-700000 + 3.6e6 * U(Rng), 0}, Range.Max = Range.Min + std::pow(10.0, 5 * U(Rng));
    } else {
      // The added 1e-3 in the exponent keeps b above a even when the random number is 0.
      const double a = Mag, b = a * std::pow(10.0, 8 * U(Rng) + 1e-3);
      Range = Sign > 0 ? TRange{a, b} : TRange{-b, -a};
      if (IsIsoBandScaleType(S)) Range = {0.5 + 1e4 * U(Rng), 0}, Range.Max = Range.Min * (1.01 + 30 * U(Rng));
    }
    if (!IsRangeValidForScale(Range, S)) continue;
    TAxisRangeRec R;
    R.ScaleType = S;
    R.Range = Range;
    R.Step.RoundingMode = n % 3 == 0 ? arm_Headroom : arm_Auto;
    // Steps run from the full width down to a ten-thousandth of it, which is far more steps than
    // the arrays hold.
    R.Step.LinStep = (Range.Max - Range.Min) * std::pow(10.0, -4 * U(Rng));
    R.Step.LogStepKind = 1 + n % 3;
    R.Step.Ratio = 1.5 + 9 * U(Rng);
    R.Step.IsoBandKind = 4 + n % 5;
    R.LogDensityDynamic = n % 2 == 0;
    R.SpacerSize = 10;
    AutoRoundAxisRange(R);
    // A plot that does not start at 0 shows whether the low end is added to the offsets. Both ends
    // are whole numbers, so rounding a pixel cannot carry it over them.
    const double Lo = 37, Hi = 37 + 50 + std::floor(1500 * U(Rng));
    std::vector<TAxisTick> T;
    bool Err = false;
    BuildAxisTicks(R, Lo, Hi, 0, 0, T, Err);
    std::vector<TAxisTick> Lines;
    for (const auto& t : T) {
      ASSERT_GE(t.Pixel, Lo) << S << " " << Range.Min << " " << Range.Max;
      ASSERT_LE(t.Pixel, Hi) << S;
      ASSERT_TRUE(std::isfinite(t.Value)) << S;
      // Text-only entries repeat the value of their band line and would fail the check for
      // distinct values.
      if (!t.TextOnly) Lines.push_back(t);
    }
    // Log passes hide some collected ticks, so only the others show the count.
    if (!IsPlainLogScaleType(S)) {
      ASSERT_EQ(Err, int32_t(Lines.size()) == TickCapacity) << S << " " << Lines.size();
    }
    if (Err) ++Full;
    std::sort(Lines.begin(), Lines.end(), [](const auto& a, const auto& b) { return a.Value < b.Value; });
    for (size_t i = 1; i < Lines.size(); ++i) {
      // Values must grow strictly, but pixels may be equal, since several close ticks can round to
      // the same one.
      ASSERT_LT(Lines[i - 1].Value, Lines[i].Value) << "value twice, scale " << S;
      ASSERT_LE(Lines[i - 1].Pixel, Lines[i].Pixel) << S;  // (-) scales too: -10 lies right of -1000
    }
  }
  EXPECT_GT(Full, 0);  // the capacity was reached at least once
}
