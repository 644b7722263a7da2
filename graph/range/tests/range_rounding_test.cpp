/*
 * Checks the choice of axis steps and the rounding of ranges to them, on linear, date, log, iso
 * band and constant ratio scales. Automatic rounding first picks a step from the span, then moves
 * the ends outward to multiples or marks of that step; the rounding mode decides whether a stored
 * step is used and whether the ends move at all. Further tests combine an old and a new range by
 * mode, derive full ranges, and cover the helpers for degenerate, oversized and reversed ranges.
 * Most cases are tables of input and expected output.
 */
#include "graph/range/range_rounding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/errors.h"

using namespace kelo;

namespace {

void expectRange(const TRange& R, double Min, double Max, const char* What) {
  EXPECT_NEAR(R.Min, Min, 1e-9 * std::max(1.0, std::fabs(Min))) << What;
  EXPECT_NEAR(R.Max, Max, 1e-9 * std::max(1.0, std::fabs(Max))) << What;
}

// Builds a record with only scale, range and rounding mode set; the step fields keep their
// defaults, so a test that needs a stored step sets it afterwards.
TAxisRangeRec rec(int32_t ScaleType, TRange Range, int32_t RoundingMode = arm_Auto) {
  TAxisRangeRec R;
  R.ScaleType = ScaleType;
  R.Range = Range;
  R.Step.RoundingMode = RoundingMode;
  return R;
}

}  // namespace

TEST(RangeRounding, LinearStepChoice) {
  struct Case {
    int32_t Unit;
    double Span, Step;
  } Cases[] = {{ut_SCI, 7, 1},       {ut_SCI, 250, 50},    {ut_SCI, 0.3, 0.05}, {ut_Degree, 360, 30},
               {ut_Degree, 100, 15}, {ut_Degree, 30, 5},   {ut_Degree, 10, 1},  {ut_SCI, 0, 1},
               {ut_SCI, NAN, 1},     {ut_SCI, -5, 1}};
  for (const auto& C : Cases) {
    // The start value -1 shows that a step is written even for an unusable span: 0, NAN and -5 all
    // give 1.
    double Step = -1;
    ChooseLinearStep(arm_Auto, C.Unit, Step, 0.0, C.Span);
    EXPECT_NEAR(Step, C.Step, 1e-12) << C.Span;
  }
  double Step = 0;
  // With Headroom the stored step wins over the span: 0.25 stays although it divides 100 into 400
  // steps.
  ChooseLinearStep(arm_Headroom, ut_SCI, Step, 0.25, 100);
  EXPECT_EQ(Step, 0.25);
  ChooseLinearStep(arm_Headroom, ut_SCI, Step, -3, 100);  // unusable fixed step: automatic
  EXPECT_EQ(Step, 10);
}

TEST(RangeRounding, AutoRoundLinearAndDate) {
  TAxisRangeRec R = rec(st_Linear, {0.13, 9.7});
  // The span 9.57 gives step 1, so 0.13 goes down to 0 and 9.7 up to 10.
  AutoRoundAxisRange(R);
  expectRange(R.RoundedRange, 0, 10, "auto");
  EXPECT_EQ(R.Step.LinStep, 1);

  R = rec(st_Linear, {0.13, 9.7}, arm_OnValue);
  AutoRoundAxisRange(R);
  expectRange(R.RoundedRange, 0.13, 9.7, "on value");
  // On value leaves the ends alone, but the step is still computed from the span.
  EXPECT_EQ(R.Step.LinStep, 1);

  R = rec(st_Date, {45000.3, 45020.7});
  AutoRoundAxisRange(R);
  expectRange(R.RoundedRange, 45000.3, 45020.7, "date never rounded");

  // Under a millisecond the range is still a range for the linear rounding.
  const double halfMs = 0.5 / 86400000.0;
  R = rec(st_Date, {45000.0, 45000.0 + halfMs});
  TRange out;
  double step = 0;
  RoundLinearRange(R, out, step);
  expectRange(out, 45000.0, 45000.0 + halfMs, "date under a millisecond");

  // (0.3, 0.7) with step 0.1: 0.3 / 0.1 is 2.9999999999999996 and still floors to 3.
  R = rec(st_Linear, {0.3, 0.7}, arm_Headroom);
  R.Step.LinStep = 0.1;
  // Without the tolerance the quotient would floor to 2 and the axis would start a full step too
  // low, at 0.2.
  AutoRoundAxisRange(R);
  expectRange(R.RoundedRange, 0.3, 0.7, "tolerant floor");

  R = rec(st_Linear, {5, 5});
  R.Step.LinStep = 0.5;
  AutoRoundAxisRange(R);
  // A range without a span gives the empty range, and the stored step is not overwritten.
  EXPECT_EQ(R.RoundedRange, EmptyRange);
  EXPECT_EQ(R.Step.LinStep, 0.5);
}

TEST(RangeRounding, LogRatioAndIsoValues) {
  struct Case {
    int32_t Kind;
    double Min, Max, RMin, RMax;
  } LogCases[] = {{ask_123, 30, 7000, 30, 7000},     {ask_125, 30, 7000, 20, 10000},
                  {ask_Decade, 30, 7000, 10, 10000}, {ask_125, 100, 150, 50, 200},
                  {ask_123, 0.3, 0.7, 0.3, 0.7},     {ask_125, 0.0021, 0.0049, 0.002, 0.005}};
  for (const auto& C : LogCases) {
    TRange R{C.Min, C.Max};
    RoundNonLinearRangeValues(st_LogPos, C.Kind, R, 0);
    expectRange(R, C.RMin, C.RMax, "log");
  }
  // Negative values round their magnitude: the range keeps its sign and grows outward.
  TRange N{-7000, -30};
  // The magnitude 7000 goes up to 10000 and 30 goes down to 20, so on the signed axis both ends
  // still move outward.
  RoundNonLinearRangeValues(st_LogNeg, ask_125, N, 0);
  expectRange(N, -10000, -20, "negative log");

  TRange Q{3, 100};
  // The ends go to powers of the ratio: 3 lies between 2 and 4, 100 between 64 and 128. The kind
  // argument is 0 here, as this scale works from the ratio alone.
  RoundNonLinearRangeValues(st_LogConstRatioPos, 0, Q, 2.0);
  expectRange(Q, 2, 128, "ratio");
  Q = {8, 64};  // ln 8 / ln 2 is not exactly 3
  RoundNonLinearRangeValues(st_LogConstRatioPos, 0, Q, 2.0);
  expectRange(Q, 8, 64, "ratio on powers");
  EXPECT_EQ(RoundRatioValue(1, 5, 1.0), 5);  // a ratio that does not grow rounds nothing
  EXPECT_EQ(RoundRatioValue(1, 5, NAN), 5);

  EXPECT_EQ(RoundIsoBandValue(ask_Third, 1, 900), 1000);
  EXPECT_EQ(RoundIsoBandValue(ask_Third, -1, 900), 800);
  // The direction refers to the signed axis, not to the magnitude: -1 takes -900 to -1000, while
  // it takes 900 to 800.
  EXPECT_EQ(RoundIsoBandValue(ask_Third, -1, -900), -1000);
  // At the ends of the band table the direction gives way to a clamp, so rounding up can return
  // less than the input.
  EXPECT_EQ(RoundIsoBandValue(ask_Octave, 1, 100000), 31500);  // above the top band: the top band
  EXPECT_EQ(RoundIsoBandValue(ask_Octave, -1, 2), 8);          // below the first: the first

  TRange Bad{1, 10};
  // A step that does not fit the scale raises an error and gives no rounded range, so a step has
  // to be chosen before this call.
  EXPECT_THROW(RoundNonLinearRangeValues(st_LogPos, 0, Bad, 0), EYDSystem);
  EXPECT_THROW(RoundNonLinearRangeValues(st_LogConstRatioNeg, 3, Bad, 0), EYDSystem);
}

TEST(RangeRounding, AutoRoundNonLinearChoosesStep) {
  TAxisRangeRec R = rec(st_LogPos, {30, 7000});
  // The step gets coarser with the number of decades: about 2.4 decades give ask_123, 6 give
  // ask_125 and 9 give ask_Decade.
  AutoRoundAxisRange(R);
  EXPECT_EQ(R.Step.LogStepKind, ask_123);
  expectRange(R.RoundedRange, 30, 7000, "log auto");

  R = rec(st_LogPos, {1, 1e6});  // 6 decades
  AutoRoundAxisRange(R);
  EXPECT_EQ(R.Step.LogStepKind, ask_125);
  R = rec(st_LogPos, {1, 1e9});
  AutoRoundAxisRange(R);
  EXPECT_EQ(R.Step.LogStepKind, ask_Decade);

  R = rec(st_LogIsoBandsPos, {25, 16000});
  AutoRoundAxisRange(R);
  EXPECT_EQ(R.Step.IsoBandKind, ask_Sixth);
  EXPECT_GT(R.RoundedRange.Max, 16000 - 1e-9);
  R = rec(st_LogIsoBandsNeg, {-16000, -25});
  AutoRoundAxisRange(R);
  // On a negative scale the rounded range must stay below zero and still cover -16000.
  EXPECT_LT(R.RoundedRange.Max, 0);
  EXPECT_LE(R.RoundedRange.Min, -16000);

  R = rec(st_LogConstRatioPos, {3, 100});
  AutoRoundAxisRange(R);
  EXPECT_EQ(R.Step.Ratio, 2);
  expectRange(R.RoundedRange, 2, 128, "ratio auto");
  // Seven decades would take more than 23 steps of ratio 2, so the automatic choice goes to 10.
  R = rec(st_LogConstRatioPos, {1, 1e7});
  AutoRoundAxisRange(R);
  EXPECT_EQ(R.Step.Ratio, 10);

  // A stored step is kept in "Headroom"; the fixed decade count can choose the automatic step.
  R = rec(st_LogPos, {30, 7000}, arm_Headroom);
  R.Step.LogStepKind = ask_Decade;
  AutoRoundAxisRange(R);
  expectRange(R.RoundedRange, 10, 10000, "headroom");
  R = rec(st_LogPos, {30, 7000});
  R.FixedDecades = 9;
  double Ratio = 0;
  int32_t Kind = 0;
  TRange Out;
  // The data span of 2.4 decades alone would give ask_123; this mode chooses by the 9 fixed
  // decades. The results go to the output arguments, not into the record.
  RoundNonLinearRange(R, Out, Ratio, Kind, rm_FullFixedDecades);
  EXPECT_EQ(Kind, ask_Decade);
  // A log range that reaches below zero has no logarithm at that end and comes back empty.
  RoundNonLinearRange(rec(st_LogPos, {-1, 10}), Out, Ratio, Kind, 0);
  EXPECT_EQ(Out, EmptyRange);
}

TEST(RangeRounding, RangeModes) {
  // Min and Max take one end from the new range and the other from the old. RangeMin, RangeMax and
  // RangeSym keep the old minimum, maximum or centre and take the new span: {2, 4} about the old
  // centre 5 gives {4, 6}. MinShift and MaxShift do the reverse, with the new end and the old
  // span: minimum 2 and span 10 give {2, 12}.
  struct Case {
    int32_t Mode, Scale;
    // On log scales the span is a quotient: {20, 200} has 10, so RangeMin from the old minimum 10
    // ends at 100. On a negative axis -1000 is divided by it to give -100.
    TRange Old, New, Want;
  } Cases[] = {
      {rm_Min, st_LogPos, {10, 1000}, {20, 200}, {20, 1000}},
      {rm_Max, st_Linear, {0, 10}, {2, 7}, {0, 7}},
      {rm_Shift, st_Linear, {0, 10}, {2, 8}, {0, 10}},
      {rm_RangeSym, st_Linear, {0, 10}, {2, 4}, {4, 6}},
      {rm_RangeMin, st_Linear, {0, 10}, {2, 7}, {0, 5}},
      {rm_RangeMax, st_Linear, {0, 10}, {2, 7}, {5, 10}},
      {rm_MinShift, st_Linear, {0, 10}, {2, 7}, {2, 12}},
      {rm_MaxShift, st_Linear, {0, 10}, {2, 7}, {-3, 7}},
      {rm_RangeMin, st_LogPos, {10, 1000}, {20, 200}, {10, 100}},
      {rm_RangeMax, st_LogPos, {10, 1000}, {20, 200}, {100, 1000}},
      {rm_MinShift, st_LogPos, {10, 1000}, {20, 200}, {20, 2000}},
      {rm_MaxShift, st_LogPos, {10, 1000}, {20, 200}, {2, 200}},
      {rm_Shift, st_LogPos, {10, 1000}, {20, 200}, {20, 200}},
      {rm_RangeMin, st_LogNeg, {-1000, -10}, {-200, -20}, {-1000, -100}},
      {rm_RangeMin, st_LogPos, {10, 1000}, {0, 200}, {0, 200}},  // zero end: no division
      {rm_FullSymmetric, st_Linear, {0, 10}, {2, 7}, {2, 7}},
  };
  for (const auto& C : Cases) {
    // ApplyRangeMode changes its argument in place, so each case works on a copy. Modes it does
    // not handle, such as FullSymmetric, leave the new range as it is.
    TRange N = C.New;
    ApplyRangeMode(C.Mode, C.Scale, C.Old, N);
    expectRange(N, C.Want.Min, C.Want.Max, RangeModeName(C.Mode).c_str());
  }
  // The log scale decides by itself; on a linear scale the value type picks the mode.
  EXPECT_EQ(DefaultFullRangeMode(st_LogNeg, bt_Real), rm_FullFixedDecades);
  EXPECT_EQ(DefaultFullRangeMode(st_Linear, bt_Phase), rm_FullSymmetric);
  EXPECT_EQ(DefaultFullRangeMode(st_Linear, bt_Ampl_Phase), rm_FullZeroBased);
  EXPECT_EQ(DefaultFullRangeMode(st_Linear, bt_LeveldB), rm_FullFixedLevel);
  EXPECT_EQ(DefaultFullRangeMode(st_Linear, bt_Mag), rm_Full);
  EXPECT_EQ(RangeModeName(12), "Full-fixed decades");
  EXPECT_EQ(RangeModeName(13), "");
}

TEST(RangeRounding, FullRangeModes) {
  TAxisRangeRec R = rec(st_Linear, {-3, 7.2});
  TRange Out;
  double Step = 0;
  // The larger magnitude 7.2 gives -7.2 to 7.2; that span of 14.4 takes step 2, which rounds the
  // ends to 8.
  ApplyFullRangeMode(rm_FullSymmetric, R, Out, Step);
  expectRange(Out, -8, 8, "symmetric");
  EXPECT_EQ(Step, 2);

  ApplyFullRangeMode(rm_FullZeroBased, R, Out, Step);
  expectRange(Out, 0, 8, "zero based");  // span 7.2: step 1

  R.Range = {20, 93};
  R.LevelSpan = 60;
  // The top is rounded first, 93 to 100, and the bottom then follows from the level span: 100 - 60
  // = 40. With On value the top stays at 93 and the bottom is 33.
  ApplyFullRangeMode(rm_FullFixedLevel, R, Out, Step);
  expectRange(Out, 40, 100, "fixed level");
  EXPECT_EQ(Step, 10);
  R.Step.RoundingMode = arm_OnValue;
  ApplyFullRangeMode(rm_FullFixedLevel, R, Out, Step);
  expectRange(Out, 33, 93, "fixed level on value");

  Out = {1, 2};
  R.Range = {4, 4};
  // Unlike RoundNonLinearRange, which empties its output for a bad range, this call leaves Out
  // untouched.
  ApplyFullRangeMode(rm_FullSymmetric, R, Out, Step);
  expectRange(Out, 1, 2, "invalid range changes nothing");

  TRange D{1, 20000};
  // The end with the larger magnitude is kept and the other one set from it: 20000 / 10^3 = 20. On
  // the negative scale the kept end is therefore the minimum.
  ApplyFixedDecadesRange(st_LogPos, D, 3);
  expectRange(D, 20, 20000, "decades +");
  D = {-20000, -1};
  ApplyFixedDecadesRange(st_LogNeg, D, 3);
  expectRange(D, -20000, -20, "decades -");
  D = {1, 20000};
  ApplyFixedDecadesRange(st_LogPos, D, 0);
  ApplyFixedDecadesRange(st_Linear, D, 3);
  expectRange(D, 1, 20000, "no decades, or linear");
}

TEST(RangeRounding, DegenerateTrimAndHelpers) {
  // One end becomes 0 and the other a round value beyond the input: 7 gives 10, -2.2 gives -2.5.
  // Zero and NAN have no such side and give {-1, 1}. NAN does not compare equal to itself, so a
  // plain test for equal ends would miss it.
  struct Case {
    double V, Min, Max;
  } Cases[] = {{7, 0, 10}, {-2.2, -2.5, 0}, {0, -1, 1}, {123, 0, 125}, {NAN, -1, 1}};
  for (const auto& C : Cases) {
    TRange R{C.V, C.V};
    ExpandDegenerateRange(R);
    expectRange(R, C.Min, C.Max, "degenerate");
  }
  TRange Keep{1, 2};
  ExpandDegenerateRange(Keep);
  expectRange(Keep, 1, 2, "not degenerate");

  // An end that lies too far out moves in by whole steps, which keeps its offset: -5.5 moves in by
  // 4 to -1.5, not to -1. The last case removes about ten million steps of 0.1 on each side and
  // must still land on 0.2 and 0.8.
  struct Trim {
    TRange L, R;
    double Step;
    TRange Want;
  } Trims[] = {
      {{0, 10}, {-1, 11}, 1, {-1, 11}},      // less than two steps over: stays
      {{0, 10}, {-5, 15}, 1, {-1, 11}},      // cut to one step
      {{0, 10}, {-5.5, 15.5}, 1, {-1.5, 11.5}},
      {{0, 10}, {2, 8}, 1, {0, 10}},         // inside: the visible ends
      {{0, 10}, {-5, 15}, 0, {-5, 15}},      // no usable step: no cut
      {{0.3, 0.7}, {-1e6, 1e6}, 0.1, {0.2, 0.8}},
  };
  for (const auto& T : Trims) {
    TRange R = T.R;
    TrimRangeToWholeSteps(T.L, R, T.Step);
    expectRange(R, T.Want.Min, T.Want.Max, "trim");
  }

  // The ends are given in reverse on purpose: the result depends only on the larger magnitude, 5.
  TRange M{5, -3};
  MakeSymmetricRange(M);
  expectRange(M, -5, 5, "symmetric");
  EXPECT_NEAR(RangeDecadesForScale(st_LogNeg, {-1000, -10}), 2, 1e-12);
  EXPECT_NEAR(RangeOctavesForScale(st_LogPos, {10, 80}), 3, 1e-12);
  // Scales without decades and ranges that are invalid on a log scale count as 0 decades and raise
  // no error.
  EXPECT_EQ(RangeDecadesForScale(st_Linear, {10, 1000}), 0);
  EXPECT_EQ(RangeDecadesForScale(st_LogPos, {-1, 1000}), 0);
  EXPECT_EQ(IsoKindToSeries(ask_Twelfth), 3);
  // 0 stands for a step kind that is no iso band series.
  EXPECT_EQ(IsoKindToSeries(ask_125), 0);
  EXPECT_EQ(AxisStepKindName(ask_Third), "Octave 1/3");
  EXPECT_EQ(AxisRoundingModeName(arm_OnValue), "On value");
}
