/*
 * Checks that an axis record counts as valid only with both a range and a usable step, and that
 * initialising a used record returns its scale, range, step, ratio and polar circle to their
 * defaults.
 */
#include "graph/range/axis_records.h"

#include <gtest/gtest.h>

using namespace kelo;

TEST(AxisRecords, InitClearsEverythingAndValidityNeedsRangeAndStep) {
  TAxisRangeRec Rec;
  Rec.ScaleType = st_LogPos;
  Rec.Range = {10, 1000};
  Rec.Step.LogStepKind = ask_125;
  Rec.Iso.AnchorMode = iam_Centre;
  Rec.PolarCircle.Radius = 40;
  EXPECT_TRUE(IsAxisRangeValid(Rec));
  Rec.Step.LogStepKind = ask_None;  // no usable step
  EXPECT_FALSE(IsAxisRangeValid(Rec));

  InitAxisRangeRec(Rec);
  EXPECT_EQ(Rec.ScaleType, st_Linear);
  EXPECT_EQ(Rec.Range, TRange{});
  EXPECT_EQ(Rec.Step, TAxisStepRec{});
  EXPECT_EQ(Rec.Iso, TAxisIsoRec{});
  EXPECT_EQ(Rec.PolarCircle, TPolarCircleRec{});
  EXPECT_FALSE(IsAxisRangeValid(Rec));
}
