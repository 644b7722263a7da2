/*
 * Checks the helpers that connect a range dialog's edits, combos, labels and buttons with the axis
 * range behind them. A typical test fills a TAxisRangeRec, lets a Setup or Fill helper load the
 * widgets, sets texts as a user would and takes the result back through a Read helper. A rejected
 * read has to leave the caller's range as it was. Button modes, captions, span texts and change
 * codes need no widgets and are checked by plain calls.
 */
#include "graph/dialogs/range_controls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>

#include "foundation/ui/edits.h"
#include "graph/range/range_change_codes.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The application exists before the first widget member is made (a test may run alone).
struct AppFirst {
  AppFirst() { kelo::testing::TestApp(); }
};

// Holds a pair of edits already set up for one scale type and range, with a shared label for their
// error messages. The label is declared before the edits, so it is destroyed after them.
struct Edits : AppFirst {
  QLabel pane;
  TYDNEdit min, max;
  Edits(int32_t ScaleType, TRange R) {
    TAxisRangeRec rec;
    rec.ScaleType = ScaleType;
    rec.Range = R;
    min.SetAA_ErrMsgPanel(&pane);
    max.SetAA_ErrMsgPanel(&pane);
    SetupRangeEdits(rec, &min, &max);
  }
  // A failed read is reported as a test failure but still returns 0, so the calling test runs on.
  double value(TYDNEdit& E) {
    double v = 0;
    EXPECT_TRUE(E.TryGetValue(v, true));
    return v;
  }
};

std::vector<std::string> items(const QComboBox& C) {
  std::vector<std::string> out;
  for (int i = 0; i < C.count(); ++i) out.push_back(C.itemText(i).toStdString());
  return out;
}

}  // namespace

// Entries 1 and 2 change places for st_LogNeg, so an index means nothing without the scale type.
// Refilling the same combo also shows that old items are replaced, not added to.
TEST(RangeControls, AnchorItemsNameTheEndModeOneKeeps) {
  kelo::testing::TestApp();
  QComboBox c;
  FillRangeAnchorCombo(st_LogNeg, &c);
  EXPECT_EQ(items(c), (std::vector<std::string>{"Off", "Min anchored", "Max anchored", "Centered"}));
  for (int32_t t : {st_Linear, st_LogPos, st_LogConstRatioPos}) {
    FillRangeAnchorCombo(t, &c);
    EXPECT_EQ(items(c), (std::vector<std::string>{"Off", "Max anchored", "Min anchored", "Centered"})) << t;
  }
}

TEST(RangeControls, EditLimitsBySignAndLevel) {
  kelo::testing::TestApp();
  // On a linear scale BodeType 3 and 9 narrow the limits to -800..800, while 1 keeps the wide
  // ones. On st_LogPos the type 3 has no such effect: the limits stay positive, from 1e-15 to
  // 1e15.
  struct Case {
    int32_t Scale, Bode;
    double Lo, Hi;
  } Cases[] = {{st_LogNeg, 0, -1e15, -1e-15}, {st_Linear, 3, -800, 800}, {st_Linear, 9, -800, 800},
               {st_Linear, 1, -1e15, 1e15},    {st_LogPos, 3, 1e-15, 1e15}};
  for (const auto& C : Cases) {
    TAxisRangeRec rec;
    rec.ScaleType = C.Scale;
    rec.BodeType = C.Bode;
    // The range must have the sign of the scale, so the negative log scale gets a negative one.
    rec.Range = C.Scale == st_LogNeg ? TRange{-100, -1} : TRange{1, 100};
    TYDNEdit lo, hi;
    SetupRangeEdits(rec, &lo, &hi);
    EXPECT_EQ(lo.AA_MinLimit(), C.Lo) << C.Scale << "/" << C.Bode;
    EXPECT_EQ(hi.AA_MaxLimit(), C.Hi) << C.Scale << "/" << C.Bode;
  }
}

TEST(RangeControls, ReadWithShiftKeepsSpanOrRatio) {
  {
    // A linear shift keeps the span: 10 - 0 = 10, so a new maximum of 25 moves the minimum to 25 -
    // 10 = 15.
    Edits e(st_Linear, {0, 10});
    TRange r{0, 10};
    e.max.setText("25");
    ASSERT_TRUE(ReadRangeEdits(st_Linear, true, true, &e.max, &e.min, &e.max, r));
    EXPECT_DOUBLE_EQ(r.Min, 15);
    EXPECT_DOUBLE_EQ(r.Max, 25);
    EXPECT_DOUBLE_EQ(e.value(e.min), 15);  // shown without a keystroke there
  }
  {
    // A log shift keeps the ratio: 1000 / 10 = 100, so a new minimum of 50 moves the maximum to 50
    // * 100 = 5000.
    Edits e(st_LogPos, {10, 1000});
    TRange r{10, 1000};
    e.min.setText("50");
    ASSERT_TRUE(ReadRangeEdits(st_LogPos, true, true, &e.min, &e.min, &e.max, r));
    EXPECT_DOUBLE_EQ(r.Min, 50);
    EXPECT_DOUBLE_EQ(r.Max, 5000);
  }
  {
    // The partner would leave its limits: nothing is taken.
    Edits e(st_LogPos, {1, 1e10});
    TRange r{1, 1e10};
    // The ratio is 1e10, so the minimum would have to become 1e-6 / 1e10 = 1e-16, which is below
    // the 1e-15 limit of this scale.
    e.max.setText("1e-6");
    EXPECT_FALSE(ReadRangeEdits(st_LogPos, true, true, &e.max, &e.min, &e.max, r));
    EXPECT_EQ(r, (TRange{1, 1e10}));
  }
}

TEST(RangeControls, ReadWithoutShiftRejectsInvertedRange) {
  Edits e(st_Linear, {0, 10});
  TRange r{0, 10};
  // Each value is valid alone; only the pair is wrong, since 10 lies above 5. The message goes to
  // the edit passed as the changed one and to the shared label.
  e.min.setText("10");
  e.max.setText("5");
  EXPECT_FALSE(ReadRangeEdits(st_Linear, false, true, &e.min, &e.min, &e.max, r));
  EXPECT_EQ(e.min.ErrorText(), "Range problem ");
  EXPECT_EQ(e.pane.text().toStdString(), "Range problem ");
  EXPECT_EQ(r, (TRange{0, 10}));
  e.min.setText("abc");
  EXPECT_FALSE(ReadRangeEdits(st_Linear, false, true, &e.min, &e.min, &e.max, r));
  // The maximum edit still holds the 5 typed before, and the accepted range is -3..5. Without
  // shift both edits are read, not just the changed one.
  e.min.setText("-3");
  EXPECT_TRUE(ReadRangeEdits(st_Linear, false, true, &e.min, &e.min, &e.max, r));
  EXPECT_EQ(r, (TRange{-3, 5}));
}

TEST(RangeControls, ButtonModes) {
  // Button 1 stands for the minimum, 2 for the maximum, 0 for the full range and -1 for the
  // special full range that depends on scale and BodeType. Either the shift flag or a fitting
  // anchor gives a shift mode: anchor 2 turns button 2 into rm_MaxShift with the flag off.
  // BodeType 2 has no special range and an unknown button such as 5 has no meaning, so both end at
  // rm_Full.
  struct Case {
    int32_t Scale, Bode, Anchor;
    bool Shift;
    int32_t Button, Mode;
  } Cases[] = {{st_Linear, 0, 0, false, 1, rm_Min},        {st_Linear, 0, 0, true, 1, rm_MinShift},
               {st_Linear, 0, 2, false, 2, rm_MaxShift},   {st_Linear, 0, 0, false, 0, rm_Full},
               {st_Linear, 0, 0, false, -1, rm_FullSymmetric}, {st_Linear, 1, 0, false, -1, rm_FullZeroBased},
               {st_Linear, 3, 0, false, -1, rm_FullFixedLevel}, {st_LogPos, 1, 0, false, -1, rm_FullFixedDecades},
               {st_Linear, 2, 0, false, -1, rm_Full},       {st_Linear, 0, 0, true, 5, rm_Full}};
  for (const auto& C : Cases)
    EXPECT_EQ(ValueRangeButtonMode(C.Scale, C.Bode, C.Anchor, C.Shift, C.Button), C.Mode) << C.Button;
  EXPECT_EQ(XRangeButtonMode(true, 2), rm_MaxShift);
  EXPECT_EQ(XRangeButtonMode(false, 1), rm_Min);
  EXPECT_EQ(XRangeButtonMode(true, 0), rm_Full);
  // The captions go with the modes of button -1 above. The empty caption belongs to BodeType 2,
  // where that button would only give rm_Full.
  EXPECT_EQ(FullRangeButtonCaption(st_Linear, 0), "&Sym");
  EXPECT_EQ(FullRangeButtonCaption(st_Linear, 7), "0..M&ax");
  EXPECT_EQ(FullRangeButtonCaption(st_LogPos, 1), "F&ixed");
  EXPECT_EQ(FullRangeButtonCaption(st_Linear, 2), "");
}

TEST(RangeControls, IsoRatioCaptionAndEdit) {
  kelo::testing::TestApp();
  // The first scale type belongs to the value axis and the second to x. Each log type reads
  // "Decades" and the linear one "Range", whatever the sign or step kind of the log scale.
  EXPECT_EQ(IsoRatioCaption(ai_Y, st_LogPos, st_Linear), "y-Range/x-Decades");
  EXPECT_EQ(IsoRatioCaption(ai_Left, st_Linear, st_LogNeg), "z-Decades/x-Range");
  EXPECT_EQ(IsoRatioCaption(ai_Right, st_LogIsoBandsPos, st_LogConstRatioPos), "z-Decades/x-Decades");
  TAxisRangeRec rec;
  // A linear value axis over a logarithmic x axis selects RatioLinLog among the ratios. Reading
  // back must fill that same field and leave RatioLinLin at 0.
  rec.ScaleType = st_Linear;
  rec.XScaleType = st_LogPos;
  rec.UnitType = ut_Degree;
  rec.Iso.RatioLinLog = 2.5;
  TYDNEdit e;
  SetupIsoRatioEdit(rec, &e);
  EXPECT_EQ(e.AA_Units(), ut_Degree);  // value units per decade
  double v = 0;
  ASSERT_TRUE(e.TryGetValue(v, true));
  EXPECT_DOUBLE_EQ(v, 2.5);
  e.SetValue(4);
  TAxisIsoRec iso;
  ASSERT_TRUE(ReadIsoRatioEdit(rec, &e, true, iso));
  EXPECT_DOUBLE_EQ(iso.RatioLinLog, 4);
  EXPECT_DOUBLE_EQ(iso.RatioLinLin, 0);
}

TEST(RangeControls, StepControlsFollowScaleType) {
  kelo::testing::TestApp();
  QComboBox combo;
  QLabel label;
  TYDNEdit step;
  TAxisRangeRec rec;
  rec.ScaleType = st_LogIsoBandsPos;
  rec.Step.IsoBandKind = ask_Twelfth;
  // The order matters: the first call gets only the scale type and fills the combo, the second
  // gets the record and selects the item that fits its step. The same widgets are reused below, so
  // leftovers of the former scale type would show.
  SetupRangeStepControls(rec.ScaleType, &label, &combo);
  SetupRangeStepEdit(rec, &step, &combo);
  EXPECT_EQ(label.text(), "Iso band");
  EXPECT_EQ(combo.count(), 5);
  EXPECT_EQ(combo.currentData().toInt(), ask_Twelfth);
  rec.ScaleType = st_LogPos;
  rec.Step.LogStepKind = 0;  // absent: first item
  SetupRangeStepControls(rec.ScaleType, &label, &combo);
  SetupRangeStepEdit(rec, &step, &combo);
  EXPECT_EQ(label.text(), "Log step");
  EXPECT_EQ(combo.currentIndex(), 0);
  rec.ScaleType = st_LogConstRatioPos;
  rec.Step.Ratio = 2;
  SetupRangeStepControls(rec.ScaleType, &label, &combo);
  SetupRangeStepEdit(rec, &step, &combo);
  EXPECT_EQ(label.text(), "Step ratio");
  EXPECT_EQ(combo.count(), 0);
  // A ratio of exactly 1 would never get from one step to the next, so the lower limit has to lie
  // above it.
  EXPECT_GT(step.AA_MinLimit(), 1.0);
  EXPECT_EQ(step.AA_Spin(), sed_log);
}

TEST(RangeControls, SpanTexts) {
  TAxisRangeRec rec;
  rec.ScaleType = st_LogPos;
  rec.Range = {10, 10000};
  // rfind with position 0 tests for a prefix. The span is log10(10000 / 10) = 3 decades.
  EXPECT_EQ(FormatRangeSpanTextOpt(rec, false).rfind("Decades = 3", 0), 0u);
  EXPECT_NE(FormatRangeSpanText(rec).find("\r\nOctaves = "), std::string::npos);
  rec.ScaleType = st_Date;
  // Dates count in days, so the span of 1.5 reads as one day and 12 hours.
  rec.Range = {100, 101.5};
  EXPECT_EQ(FormatRangeSpanText(rec), "1d, 12h");
  EXPECT_EQ(FormatRangeSpanTextOpt(rec, true).rfind("Range = ", 0), 0u);
}

TEST(RangeChangeCodes, SetClearAndIgnore) {
  // Codes 2, 4, 10, 12 and 8 set the bits 1, 2, 4, 8 and 16; 5, 9 and 11 clear 1, 4 and 8.
  // Starting from 0xFF shows that code 9 touches no other bit: 0xFF becomes 0xFB. Codes 13, 0 and
  // -1 leave the flags as they are here.
  struct Case {
    int32_t Code;
    uint8_t Before, After;
  } Cases[] = {{10, 0, 4}, {9, 0xFF, 0xFB}, {13, 0x55, 0x55}, {2, 0, 1}, {5, 1, 0}, {4, 0, 2},
               {8, 0, 16}, {12, 0, 8},    {11, 8, 0},       {0, 7, 7}, {-1, 7, 7}};
  for (const auto& C : Cases) {
    uint8_t f = C.Before;
    ApplyRangeChangeCode(C.Code, f);
    EXPECT_EQ(f, C.After) << C.Code;
  }
}

TEST(RangeControls, RenderLevelFollowsTheTopInModeOne) {
  kelo::testing::TestApp();
  TAxisRangeRec rec;
  rec.BodeType = 3;
  TRenderLevelRec level{1, -20};
  TYDNEdit e;
  SetupLevelEdit(rec, level, &e);
  EXPECT_EQ(e.AA_MaxLimit(), 800);
  // The level moves by the same 6 as the top, from -20 to -14, and the edit must show it too. The
  // result tells whether anything moved, so a shift of 0 or a level in mode 0 gives false.
  EXPECT_TRUE(ShiftLevelWithRange(level, &e, 6));
  EXPECT_DOUBLE_EQ(level.Level, -14);
  double v = 0;
  ASSERT_TRUE(e.TryGetValue(v, true));
  EXPECT_DOUBLE_EQ(v, -14);
  EXPECT_FALSE(ShiftLevelWithRange(level, &e, 0));
  level.Mode = 0;
  EXPECT_FALSE(ShiftLevelWithRange(level, &e, 6));
  EXPECT_DOUBLE_EQ(level.Level, -14);
}

TEST(RangeControls, DateAndTimeRangesKeepTheOtherPart) {
  kelo::testing::TestApp();
  QLabel pane;
  QDateEdit lo, hi;
  // 2020-01-01 06:00 .. 2020-01-03 18:00
  const double jan1 = QDate(1899, 12, 30).daysTo(QDate(2020, 1, 1));
  // Day numbers count from 1899-12-30 and the fraction is the time of day: .25 is 06:00 and .75 is
  // 18:00. A date edit can show only the whole days, so the fractions must come from the range
  // itself.
  TRange r{jan1 + 0.25, jan1 + 2.75};
  lo.setDate(QDate(2020, 1, 2));
  hi.setDate(QDate(2020, 1, 3));
  ASSERT_TRUE(ReadDateRangeEdits(false, &lo, &lo, &hi, &pane, r));
  EXPECT_DOUBLE_EQ(r.Min, jan1 + 1.25);  // time part kept
  EXPECT_DOUBLE_EQ(r.Max, jan1 + 2.75);
  // With shift the other end keeps the span and shows it.
  hi.setDate(QDate(2020, 1, 10));
  // The new end is jan1 + 9.75 and the span 2.75 - 1.25 = 1.5, which puts the start at jan1 +
  // 8.25, or January 9 at 06:00.
  ASSERT_TRUE(ReadDateRangeEdits(true, &hi, &lo, &hi, &pane, r));
  EXPECT_DOUBLE_EQ(r.Min, jan1 + 8.25);  // 1.5 days before Jan 10 18:00
  EXPECT_EQ(lo.date(), QDate(2020, 1, 9));
  // Not ascending: the message, and the range stays.
  const TRange kept = r;
  lo.setDate(QDate(2020, 2, 1));
  EXPECT_FALSE(ReadDateRangeEdits(false, &lo, &lo, &hi, &pane, r));
  EXPECT_EQ(pane.text(), "Please check range");
  EXPECT_EQ(r, kept);

  QTimeEdit t0, t1;
  t0.setTime(QTime(12, 0));
  t1.setTime(QTime(18, 0));
  // The opposite case to the dates: the day comes from the range and the time from the edits,
  // 12:00 as 0.5 and 18:00 as 0.75.
  TRange day{jan1, jan1 + 0.5};
  ASSERT_TRUE(ReadTimeRangeEdits(false, &t0, &t0, &t1, &pane, day));
  EXPECT_DOUBLE_EQ(day.Min, jan1 + 0.5);
  EXPECT_DOUBLE_EQ(day.Max, jan1 + 0.75);
}
