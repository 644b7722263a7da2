/*
 * Checks how the y range of a plot follows from its x range, the plot's size and a fixed ratio,
 * how that ratio is captured, and how an axis range is kept as a linear range plus two log ends.
 * The ratio is y units per pixel divided by x units per pixel, with decades as the units on log
 * scales. Capture fills the ratio field that the range computation reads, so one test runs the two
 * back to back.
 */
#include "graph/range/axis_ratio.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelo;

namespace {
void expectRange(const TRange& R, double Min, double Max, const char* What) {
  // The tolerance is relative above magnitude 1 and absolute below it: 1e-6 for an expected 1000,
  // 1e-9 for 0.1.
  EXPECT_NEAR(R.Min, Min, 1e-9 * std::max(1.0, std::fabs(Min))) << What;
  EXPECT_NEAR(R.Max, Max, 1e-9 * std::max(1.0, std::fabs(Max))) << What;
}
}  // namespace

TEST(AxisRatio, LinearAnchors) {
  TAxisIsoRec Iso;
  Iso.RatioLinLin = 2;
  struct Case {
    int32_t Anchor;
    TRange Want;
  } Cases[] = {{iam_Upper, {-80, 20}}, {iam_Lower, {-5, 95}}, {iam_Centre, {-42.5, 57.5}}, {iam_Off, {0, 0}}};
  for (const auto& C : Cases) {
    Iso.AnchorMode = C.Anchor;
    // Out starts as {1, 2}, so the iam_Off case passes only if the call resets it. Ratio 2 asks
    // for a y span of 100 / 500 * 250 * 2 = 100: Upper keeps 20, Lower keeps -5, Centre keeps the
    // middle 7.5.
    TRange Out{1, 2};
    ComputeIsoRange(st_Linear, st_Linear, {0, 100}, {-5, 20}, {500, 250}, Iso, Out);
    expectRange(Out, C.Want.Min, C.Want.Max, "anchor");
  }
  // Empty plot: empty range; the ratio of another combination is not used.
  TRange Out{1, 2};
  Iso.AnchorMode = iam_Upper;
  ComputeIsoRange(st_Linear, st_Linear, {0, 100}, {-5, 20}, {0, 250}, Iso, Out);
  EXPECT_EQ(Out, TRange{});
  ComputeIsoRange(st_LogPos, st_Linear, {10, 100}, {-5, 20}, {500, 250}, Iso, Out);
  EXPECT_EQ(Out, TRange{});
  EXPECT_TRUE(IsIsoRatioSet(st_Linear, st_Date, Iso));
  EXPECT_FALSE(IsIsoRatioSet(st_LogIsoBandsPos, st_Linear, Iso));
}

TEST(AxisRatio, LogAnchors) {
  TAxisIsoRec Iso;
  Iso.RatioLogLog = 1;
  Iso.AnchorMode = iam_Upper;
  TRange Out;
  // Three decades in x on a square plot at ratio 1 need three decades in y; keeping 100 puts the
  // lower end at 0.1.
  ComputeIsoRange(st_LogPos, st_LogPos, {10, 10000}, {1, 100}, {300, 300}, Iso, Out);
  expectRange(Out, 0.1, 100, "log upper");
  Iso.AnchorMode = iam_Lower;
  ComputeIsoRange(st_LogPos, st_LogPos, {10, 10000}, {1, 100}, {300, 300}, Iso, Out);
  expectRange(Out, 1, 1000, "log lower");
  Iso.AnchorMode = iam_Upper;
  ComputeIsoRange(st_LogPos, st_LogNeg, {10, 10000}, {-100, -1}, {300, 300}, Iso, Out);
  expectRange(Out, -100, -0.1, "negative: the minimum stays");

  // Negative log axis, centred, t * R = 2: geometric centre 100 kept.
  TAxisIsoRec C;
  C.RatioLogLin = 1;
  C.AnchorMode = iam_Centre;
  ComputeIsoRange(st_Linear, st_LogNeg, {0, 2}, {-1000, -10}, {100, 100}, C, Out);
  expectRange(Out, -1000, -10, "negative centre");
}

TEST(AxisRatio, RatioCaptureRoundTrips) {
  TAxisIsoRec Iso;
  // 60 units over 300 pixels against three decades over 600 pixels: (60 / 300) / (3 / 600) = 40.
  ComputeIsoRatio(st_LogPos, st_Linear, {10, 10000}, {-20, 40}, {600, 300}, Iso);
  EXPECT_NEAR(Iso.RatioLinLog, 60.0 * 2 / 3, 1e-12);
  EXPECT_EQ(Iso.RatioLinLin, 0);
  // The captured ratio gives the same range back.
  Iso.AnchorMode = iam_Upper;
  TRange Out;
  ComputeIsoRange(st_LogPos, st_Linear, {10, 10000}, {-20, 40}, {600, 300}, Iso, Out);
  expectRange(Out, -20, 40, "round trip");

  TAxisIsoRec Same = Iso;
  ComputeIsoRatio(st_Linear, st_Linear, {5, 5}, {0, 1}, {600, 300}, Iso);  // no x span
  ComputeIsoRatio(st_Linear, st_Linear, {0, 5}, {0, 1}, {600, 0}, Iso);   // no height
  EXPECT_EQ(Iso, Same);
}

TEST(AxisRatio, StoredAxisRange) {
  TRange Out;
  // A positive log axis takes its minimum from the second log end and its maximum from the linear
  // range; a negative one mirrors this with the first end.
  ComposeAxisRange(st_LogPos, {-50, 200}, {0, 0.5}, Out);
  expectRange(Out, 0.5, 200, "compose +");
  ComposeAxisRange(st_LogPos, {-50, 200}, {0, 0}, Out);
  EXPECT_EQ(Out, TRange{});
  ComposeAxisRange(st_LogConstRatioNeg, {-50, 200}, {-2, 0}, Out);
  expectRange(Out, -50, -2, "compose -");
  ComposeAxisRange(st_Linear, {-50, 200}, {-2, 3}, Out);
  expectRange(Out, -50, 200, "compose linear");

  TRange Lin{-50, 200};
  TAxisLogEnds Ends{-2, 3};
  // Only the two values this scale uses are written, Lin.Max and the second end, so -50 and -2
  // survive for the other scales.
  SplitAxisRange(st_LogPos, {10, 1000}, Lin, Ends);
  EXPECT_EQ(Lin, (TRange{-50, 1000}));
  EXPECT_EQ(Ends, (TAxisLogEnds{-2, 10}));
  SplitAxisRange(st_LogNeg, {-30, -1}, Lin, Ends);
  EXPECT_EQ(Lin, (TRange{-30, 1000}));
  EXPECT_EQ(Ends, (TAxisLogEnds{-1, 10}));
  SplitAxisRange(st_Linear, {1, 2}, Lin, Ends);
  EXPECT_EQ(Lin, (TRange{1, 2}));

  TAxisLogEnds E;
  UpdateLogEnds({5, 10}, E);
  EXPECT_EQ(E, (TAxisLogEnds{0, 5}));
  UpdateLogEnds({7, 10}, E);  // already a valid pair: kept
  EXPECT_EQ(E, (TAxisLogEnds{0, 5}));
  TAxisLogEnds F;
  UpdateLogEnds({-10, -4}, F);
  EXPECT_EQ(F, (TAxisLogEnds{-4, 0}));
  TAxisLogEnds G;
  UpdateLogEnds({3, 3}, G);
  EXPECT_EQ(G, TAxisLogEnds{});
}
