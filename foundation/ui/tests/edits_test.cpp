/*
 * Tests a numeric edit control from its text format up to its behaviour in a window. The first
 * tests call the formatting and range helpers directly; the others put text into an edit and read
 * it, spin it, send it keys and wheel events or provoke errors. A failed read leaves the caller's
 * variable alone and stores an error code, and unless the read is quiet the edit also takes the
 * focus or opens a dialog. The fixture catches those dialogs, so no test waits for a user.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/text/units.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/tests/dialogs_test_support.h"

using namespace kelo;
using kelo::testing::ControlsTest;

namespace {

// ---------------------------------------------------------------- formatting

struct FormatCase {
  int32_t Decimals;
  int32_t Units;
  double Value;
  const char* Text;
};

// Exponents go in steps of three: 12345.678 becomes 12.345678e3 and is rounded to "12.346e3".
// Distance, area, volume and mass use their own sub-units instead of prefixes: 0.5 square metres
// are "5000cm2", 0.002 cubic metres are "2L" and 0.0123 kilograms are "12.3g". A value too small
// for the format gives "0", one too large "xxx".
TEST(FormatNumEditText, EngineeringSubUnitsAndExponents) {
  const FormatCase cases[] = {
      {3, ut_SCI, 12.5, "12.5"},
      {3, ut_SCI, 12345.678, "12.346e3"},
      {3, ut_SCI, 0.00005, "50e-6"},
      {3, ut_SCI, 1000, "1000"},           // SCI keeps plain text up to 1000.001
      {3, ut_SCI, -1234, "-1.234e3"},
      {0, ut_SCI, 12345678, "12345678"},    // no decimals: never an exponent
      {1, ut_SCI, 2.0, "2.0"},              // one decimal keeps its zero
      {3, ut_SCI, 1e-16, "0"},
      {3, ut_SCI, 2e15, "xxx"},
      {3, ut_Frequency, 2500, "2.5k"},
      {3, ut_Eng, 1000, "1k"},              // exact decades get their prefix
      {3, ut_Eng, 1e6, "1M"},
      {3, ut_Eng, 1e-3, "1m"},
      {3, ut_Time, 0.05, "50m"},
      {3, ut_Time, 0.5, "0.5"},
      {3, ut_Eng, 1e15, "1e15"},            // no prefix letter above T
      {3, ut_Distance, 0.25, "25cm"},
      {3, ut_Distance, 0.0042, "4.2mm"},
      {3, ut_Distance, 5e-6, "5um"},
      {3, ut_Distance, 1500, "1.5e3"},
      {3, ut_Distance, 1, "1"},
      {3, ut_Area, 0.5, "5000cm2"},
      {3, ut_Area, 5e-5, "50mm2"},
      {3, ut_Area, 2, "2"},
      {3, ut_Volume, 0.002, "2L"},
      {3, ut_Volume, 5e-6, "5cm3"},
      {3, ut_Volume, 5e-7, "500mm3"},
      {3, ut_MechMass, 0.0123, "12.3g"},
      {3, ut_MechMass, 5e-4, "500mg"},
      {3, ut_MechMass, 5e-7, "500ug"},
      {3, ut_MechMass, 12, "12"},
      {3, ut_Degree, 1500, "1.5e3"},        // later kinds: exponent form
      {3, ut_Degree, 45, "45"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumEditText(c.Decimals, c.Units, c.Value), c.Text) << c.Units << " " << c.Value;
}

TEST(FormatNumEditText, DiffersFromTheUnitFormatterOnlyWhereMeant) {
  // The edit shows no base unit; the unit formatter appends it.
  EXPECT_EQ(FormatNumEditText(3, ut_Frequency, 2500), "2.5k");
  EXPECT_EQ(FormatValueWithUnit(3, ut_Frequency, 2500), "2.5kHz");
  EXPECT_EQ(FormatNumEditText(3, ut_Pressure, 0.002), "2m");
  EXPECT_EQ(FormatValueWithUnit(3, ut_Pressure, 0.002), "2mPa");
  // A metre and more: the edit gives an exponent, the formatter a prefix and the metre.
  EXPECT_EQ(FormatNumEditText(3, ut_Distance, 1500), "1.5e3");
  EXPECT_EQ(FormatValueWithUnit(3, ut_Distance, 1500), "1.5km");
  EXPECT_EQ(FormatNumEditText(3, ut_MechMass, 12), "12");
  EXPECT_EQ(FormatValueWithUnit(3, ut_MechMass, 12), "12kg");
  // Whatever the edit writes, it reads back as the same value.
  for (int32_t u : {ut_SCI, ut_Eng, ut_Distance, ut_Area, ut_Volume, ut_MechMass, ut_Frequency, ut_Time}) {
    // Covers sub-units, prefixes, exponents and a negative value. For example 0.0042 as a distance
    // is written "4.2mm" and must be read as 0.0042 again.
    for (double v : {0.0042, 0.25, 1.5, 2500.0, 5e-7, -0.0123}) {
      double back = 0;
      const std::string t = FormatNumEditText(6, u, v);
      // Zero means the text was understood. The test stops here otherwise, because the number
      // would have no meaning.
      ASSERT_EQ(ParseValueWithUnit(t, u, false, back), 0) << t;
      // The tolerance scales with the value; a fixed one would accept anything for 5e-7.
      EXPECT_NEAR(back, v, std::fabs(v) * 1e-6) << u << " " << t;
    }
  }
}

TEST(FormatNumEditText, IsLocaleIndependentAndBounded) {
  EXPECT_EQ(FormatNumEditText(3, ut_SCI, 0.5), "0.5");
  // Asks for far more decimals than fit. The length matters because a read refuses a text of 41
  // characters as badly formatted.
  EXPECT_LE(FormatNumEditText(30, ut_SCI, 123456789012345.0).size(), 40u);
}

// A zero range still gives a resolution of 1, so a caller may divide by it. The log start is above
// zero even when the range begins at zero, because a logarithmic spin could never leave zero by
// multiplying.
TEST(RangeHelpers, ResolutionAndLogStart) {
  EXPECT_DOUBLE_EQ(GetRangeResolution({0, 0}), 1.0);
  EXPECT_DOUBLE_EQ(GetRangeResolution({-2, 500}), 1.0);
  EXPECT_DOUBLE_EQ(GetRangeResolution({0, 1000}), 1.0);
  EXPECT_DOUBLE_EQ(GetRangeResolution({0, 20}), 0.1);
  EXPECT_DOUBLE_EQ(GetRangeLogSpinMin({10, 100}), 0.01);
  EXPECT_DOUBLE_EQ(GetRangeLogSpinMin({0, 100}), 1e-7);
  EXPECT_DOUBLE_EQ(GetRangeLogSpinMin({0, 0}), 1e-9);
  EXPECT_DOUBLE_EQ(GetRangeLogSpinMinPlusOne({10, 100}), 1.01);
}

// Codes 5 and 6, below and above the limits, share one text. The trailing blank belongs to it,
// since details may be appended; an unknown code such as 9 gives an empty text.
TEST(EditErrorText, Codes) {
  EXPECT_EQ(EditErrorText(0), "");
  EXPECT_EQ(EditErrorText(3), "Entry is missing ");
  EXPECT_EQ(EditErrorText(4), "Formatting error ");
  EXPECT_EQ(EditErrorText(5), "Entered values are out of range ");
  EXPECT_EQ(EditErrorText(6), "Entered values are out of range ");
  EXPECT_EQ(EditErrorText(7), "Range problem ");
  EXPECT_EQ(EditErrorText(8), "Info");
  EXPECT_EQ(EditErrorText(9), "");
}

// ---------------------------------------------------------------- reading and writing

class NEditTest : public ControlsTest {};

struct ReadCase {
  int32_t Units;
  bool BlankAsZero;
  const char* Text;
  bool Ok;
  double Value;  // expected value; unchanged (-999) on failure
  int32_t Code;
};

// Both limits belong to the allowed range of 0 to 10. Blank text gives code 3, malformed text 4, a
// value below the range 5 and one above it 6. A comma counts as a decimal point, "2m" without a
// distance unit means 0.002, and "6in" is 6 times 0.0254, or 0.1524.
TEST_F(NEditTest, ReadsWithUnitsLimitsAndBlanks) {
  const ReadCase cases[] = {
      {ut_SCI, false, "", false, -999, 3},
      {ut_SCI, true, "  ", true, 0, 0},
      {ut_SCI, false, "10", true, 10, 0},  // both limits included
      {ut_SCI, false, "0", true, 0, 0},
      {ut_SCI, false, "10.0001", false, -999, 6},
      {ut_SCI, false, "-1", false, -999, 5},
      {ut_SCI, false, " 1,5 ", true, 1.5, 0},
      {ut_SCI, false, "2m", true, 0.002, 0},
      {ut_SCI, false, "abc", false, -999, 4},
      {ut_SCI, false, "11111111111111111111111111111111111111111", false, -999, 4},  // 41 characters
      {ut_Distance, false, "60cm", true, 0.6, 0},
      {ut_Distance, false, "6in", true, 0.1524, 0},
      {ut_MechMass, false, "600g", true, 0.6, 0},
  };
  for (const auto& c : cases) {
    TYDNEdit e;
    e.Setup(3, c.Units, 0, 0, 10);
    e.SetAA_BlankAsZero(c.BlankAsZero);
    e.setText(c.Text);
    // The odd start value shows that a failed read does not touch the variable.
    double v = -999;
    EXPECT_EQ(e.TryGetValue(v, true), c.Ok) << c.Text;
    EXPECT_NEAR(v, c.Value, 1e-12) << c.Text;
    EXPECT_EQ(e.ErrorCode(), c.Code) << c.Text;
    EXPECT_EQ(e.IsValid(true), c.Ok) << c.Text;
    EXPECT_EQ(e.text().toStdString(), c.Text) << "a read never rewrites the text";
  }
  EXPECT_TRUE(Modals.empty()) << "quiet reads open no dialog";
}

// Integer reads accept blanks around the number and one sign. A fraction is refused rather than
// rounded, and a number too large for 32 bits is a format error, code 4, not a range error like
// 101.
TEST_F(NEditTest, IntegerReads) {
  struct {
    const char* Text;
    bool BlankAsZero;
    bool Ok;
    int32_t Value;
    int32_t Code;
  } cases[] = {
      {"42", false, true, 42, 0},     {" +7 ", false, true, 7, 0},  {"-5", false, false, -1, 5},
      {"101", false, false, -1, 6},   {"", false, false, -1, 3},    {"", true, true, 0, 0},
      {"4.5", false, false, -1, 4},   {"+-3", false, false, -1, 4}, {"99999999999", false, false, -1, 4},
  };
  for (const auto& c : cases) {
    TYDNEdit e;
    e.SetAA_IsInteger(true);
    e.SetLimits(0, 100);
    e.SetAA_BlankAsZero(c.BlankAsZero);
    e.setText(c.Text);
    int32_t v = -1;
    EXPECT_EQ(e.TryGetInteger(v, true), c.Ok) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
    EXPECT_EQ(e.ErrorCode(), c.Code) << c.Text;
  }
}

// Reading a real edit as an integer, or the reverse, is a programming error and throws instead of
// returning false. The two directions have separate codes.
TEST_F(NEditTest, ReadOfTheWrongKindIsASystemError) {
  TYDNEdit real, integer;
  integer.SetAA_IsInteger(true);
  double d = 0;
  int32_t i = 0;
  try {
    integer.TryGetValue(d, true);
    FAIL() << "no exception";
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 1317);
  }
  try {
    real.TryGetInteger(i, true);
    FAIL() << "no exception";
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 1330);
  }
  EXPECT_THROW(integer.GetValueOrZero(), EYDSystem);
  EXPECT_THROW(real.GetIntegerOrZero(), EYDSystem);
  real.SetLimits(0, 10);
  integer.SetLimits(0, 10);
  real.setText("2.5");
  integer.setText("4");
  EXPECT_EQ(real.GetValueOrZero(), 2.5);
  EXPECT_EQ(integer.GetIntegerOrZero(), 4);
  // For text that is out of range or malformed the "or zero" reads return 0 and open no dialog, so
  // a caller can't tell this from a real 0.
  real.setText("11");
  integer.setText("x");
  EXPECT_EQ(real.GetValueOrZero(), 0.0);
  EXPECT_EQ(integer.GetIntegerOrZero(), 0);
  EXPECT_TRUE(Modals.empty());
}

// SetValue writes the number even when it breaks the limits, and its result tells whether it was
// inside them: 1500 against a maximum of 1000 returns false but shows "1.5k".
TEST_F(NEditTest, SetValueWritesUnclampedAndTellsTheLimits) {
  TYDNEdit e;
  e.Setup(3, ut_Frequency, 2500, 0, 1000);
  EXPECT_EQ(e.text(), "2.5k");
  EXPECT_FALSE(e.Modified());
  EXPECT_TRUE(e.SetValue(1000));
  EXPECT_FALSE(e.SetValue(1500));
  EXPECT_EQ(e.text(), "1.5k");
  // With blank standing for zero, a zero is written as empty text, which a read turns back into 0.
  e.SetAA_BlankAsZero(true);
  EXPECT_TRUE(e.SetValue(0));
  EXPECT_EQ(e.text(), "");

  TYDNEdit n;
  n.SetAA_IsInteger(true);
  n.SetLimits(0, 10);
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values too large stop at
  // 2147483647 on either side of zero.
  struct {
    double In;
    const char* Text;
  } ints[] = {{2.5, "2"}, {3.5, "4"}, {-2.5, "-2"}, {1e12, "2147483647"}, {-1e12, "-2147483647"}};
  for (const auto& c : ints) {
    n.SetValue(c.In);
    EXPECT_EQ(n.text(), c.Text) << c.In;
  }
}

TEST_F(NEditTest, AssignFormatCopiesTheWholeRecordAndTheUnitLabel) {
  QLabel unit;
  TYDNEdit a, b;
  // The label belongs to the edit and not to the format, so b keeps its own and must refresh it
  // when the unit arrives with the copied format.
  b.SetAA_UnitLabel(&unit);
  TNumEditFormat f;
  f.Units = ut_Frequency;
  f.MinLimit = 1;
  f.MaxLimit = 2;
  f.Decimals = 5;
  f.BlankAsZero = true;
  f.Spin = sed_log;
  f.SpinLogMin = 0.5;
  // The sign of the step is dropped: it reads back as 3, and the direction comes from the spin
  // call.
  f.SpinLinStep = -3;
  a.AssignFormat(f);
  b.AssignFormatFrom(a);
  EXPECT_EQ(b.AA_Units(), ut_Frequency);
  EXPECT_EQ(b.AA_Decimals(), 5);
  EXPECT_TRUE(b.AA_BlankAsZero());
  EXPECT_EQ(b.AA_Spin(), sed_log);
  EXPECT_DOUBLE_EQ(b.AA_SpinLinStep(), 3);
  EXPECT_EQ(unit.text(), "Hz");
  b.SetAA_Units(ut_Distance);
  EXPECT_EQ(unit.text(), "m");
}

// The maximum is a length of 1000 millimetres, about 39.37 in inches, and the step changes with
// the unit from 1 to 0.1.
TEST_F(NEditTest, LengthLimitsFollowTheLayoutUnit) {
  TYDNEdit e, copy;
  e.SetupLengthLimits(lu_Millimeter);
  EXPECT_DOUBLE_EQ(e.AA_MaxLimit(), 1000);
  EXPECT_DOUBLE_EQ(e.AA_SpinLinStep(), 1);
  e.SetupLengthLimits(lu_Inch);
  EXPECT_NEAR(e.AA_MaxLimit(), 1000 / 25.4, 0.01);
  EXPECT_DOUBLE_EQ(e.AA_SpinLinStep(), 0.1);
  copy.CopyLengthLimits(e);
  EXPECT_DOUBLE_EQ(copy.AA_MaxLimit(), e.AA_MaxLimit());
  EXPECT_DOUBLE_EQ(copy.AA_SpinLinStep(), 0.1);
}

TEST_F(NEditTest, RangeChecks) {
  TYDNEdit e;
  // Limits in the wrong order are swapped in the caller's variable; a range of no width is refused
  // with code 7.
  TRange r{5, 1};
  EXPECT_TRUE(e.ValidateRange(r, true));
  EXPECT_EQ(r, (TRange{1, 5}));
  r = {2, 2};
  EXPECT_FALSE(e.ValidateRange(r, true));
  EXPECT_EQ(e.ErrorCode(), 7);
  // The message joins the text of the code, with its trailing blank, and the detail.
  EXPECT_EQ(e.ErrorText(), "Range problem  --> Range is zero");

  // The axis type is passed by reference and corrected to the sign of the range: 1 to 10 turns a
  // negative log axis into a positive one. A range that crosses zero fits neither log type and is
  // refused, while a linear axis accepts it.
  int32_t axis = st_LogNeg;
  r = {1, 10};
  EXPECT_TRUE(e.ValidateAxisRange(r, axis, true));
  EXPECT_EQ(axis, st_LogPos);
  axis = st_LogPos;
  r = {-1, 10};
  EXPECT_FALSE(e.ValidateAxisRange(r, axis, true));
  EXPECT_EQ(e.ErrorText(), "Range problem  --> On log-scale numbers should not include zero ");
  axis = st_Linear;
  EXPECT_TRUE(e.ValidateAxisRange(r, axis, true));
}

// ---------------------------------------------------------------- spinning

struct SpinCase {
  const char* Name;
  bool Integer;
  // Chooses linear or logarithmic steps. The linear step below is also where a blank edit starts.
  int32_t Spin;
  double Step;
  double Min, Max;
  const char* Text;
  int32_t Direction;
  bool Coarse;
  bool Result;
  double Expected;
};

TEST_F(NEditTest, SpinSteps) {
  // A linear spin first rounds to a multiple of the step: 3.7 becomes 4, then 5 going up or 3
  // going down. Coarse uses ten steps, so 3.7 becomes 0 and then 10. A log spin moves by a
  // hundredth of the decade: 0.05 lies above 0.01 and goes to 0.0501. On an exact decade the finer
  // step of the decade below applies, so 1 goes down to 0.999. Integers move by 1 or 10 without
  // rounding first; a blank one starts at the step, 5, and shows 6.
  const SpinCase cases[] = {
      {"snap then step up", false, sed_lin, 1, -100, 100, "3.7", +1, false, true, 5},
      {"snap then step down", false, sed_lin, 1, -100, 100, "-3.7", -1, false, true, -5},
      {"down from 3.7", false, sed_lin, 1, -100, 100, "3.7", -1, false, true, 3},
      {"blank starts at the step", false, sed_lin, 1, -100, 100, "", +1, false, true, 2},
      {"coarse is ten steps", false, sed_lin, 1, -100, 100, "3.7", +1, true, true, 10},
      {"log from 0.05", false, sed_log, 1, 0, 1, "0.05", +1, false, true, 0.0501},
      {"log coarse", false, sed_log, 1, 0, 1, "0.05", +1, true, true, 0.051},
      {"log at a decade", false, sed_log, 1, 0, 10, "1", -1, false, true, 0.999},
      {"log from zero starts at its minimum", false, sed_log, 1, 0, 1, "0", +1, false, true, 0.01001},
      {"above the limit starts at it", false, sed_lin, 1, 0, 100, "200", +1, false, true, 100},
      {"below the limit starts at it", false, sed_lin, 1, 0, 100, "-5", -1, false, true, 0},
      {"limits in the wrong order: the lower wins", false, sed_lin, 1, 10, 0, "5", +1, false, false, 10},
      {"default limits end at zero", false, sed_lin, 1, 0, 0, "7", +1, false, true, 0},
      {"integer by one", true, sed_lin, 5, 0, 100, "7", +1, false, true, 8},
      {"integer coarse by ten", true, sed_lin, 5, 0, 100, "7", +1, true, true, 17},
      {"integer blank starts at the rounded step", true, sed_lin, 5, 0, 100, "", +1, false, true, 6},
      {"integer small step does not move", true, sed_lin, 0.4, 0, 100, "7", +1, false, true, 7},
      {"integer clamped", true, sed_lin, 1, 0, 100, "100", +1, true, true, 100},
  };
  for (const auto& c : cases) {
    TYDNEdit e;
    e.SetAA_IsInteger(c.Integer);
    // Six decimals keep small log steps such as 0.00001 from being rounded away in the text.
    e.SetAA_Decimals(6);
    e.SetAA_Spin(c.Spin);
    e.SetAA_SpinLinStep(c.Step);
    // The limits are set before the text, and the start value is pulled inside them before the
    // step is made: 200 starts at 100 and stays there.
    e.SetLimits(c.Min, c.Max);
    e.setText(c.Text);
    // Stays at -999 when the event does not run, which is expected whenever the spin returns
    // false.
    double fired = -999;
    e.AA_OnSpinValue = [&](TYDNEdit*, double x) { fired = x; };
    EXPECT_EQ(e.Spin(c.Direction, c.Coarse, true), c.Result) << c.Name;
    double shown = 0;
    // The text is parsed rather than compared, because small values may be shown with an exponent.
    ASSERT_EQ(ParseValueWithUnit(e.text().toStdString(), ut_SCI, false, shown), 0) << c.Name;
    EXPECT_NEAR(shown, c.Expected, 1e-9) << c.Name;
    if (c.Result) {
      EXPECT_NEAR(fired, c.Expected, 1e-9) << c.Name;
    } else {
      EXPECT_EQ(fired, -999) << c.Name;
    }
  }
}

// Without a valid number there is nothing to step from, so the text is kept and the spin reports
// false. The disregarded state blocks spinning as well, even with a valid 5.
TEST_F(NEditTest, SpinLeavesInvalidAndDisregardedTextAlone) {
  TYDNEdit e;
  e.SetLimits(0, 100);
  e.setText("abc");
  EXPECT_FALSE(e.Spin(+1, false, true));
  EXPECT_EQ(e.text(), "abc");
  e.setText("5");
  e.SetDisregarded(true);
  EXPECT_FALSE(e.Spin(+1, false, true));
  EXPECT_EQ(e.text(), "5");
}

TEST_F(NEditTest, ChangeEventsOfSpinsAndTyping) {
  TYDNEdit e;
  e.SetLimits(0, 100);
  e.setText("1");
  std::vector<std::string> events;
  // Both handlers write to one list, which checks their order too: the spin value is reported
  // before the change that it caused.
  e.AA_OnSpinValue = [&](TYDNEdit*, double x) { events.push_back("spin " + std::to_string(int(x))); };
  e.AA_OnChangeEx = [&](TYDNEdit*, bool b) { events.push_back(b ? "change spin" : "change"); };
  e.Spin(+1, false, true);
  EXPECT_EQ(events, (std::vector<std::string>{"spin 2", "change spin"}));
  events.clear();
  e.setText("7");  // the first change after a spin is reported too
  EXPECT_EQ(events, (std::vector<std::string>{"change"}));
  events.clear();
  // The text still moves here; the last argument suppresses the events alone.
  e.Spin(+1, false, false);  // no events without Fire
  EXPECT_TRUE(events.empty());
}

// The keys build on each other: 1 goes up to 2 and back to 1. Control with Up is coarse, so 1 is
// rounded to 0 and becomes 10. Page Up and Page Down are coarse without Control.
TEST_F(NEditTest, KeysAndWheelSpin) {
  QWidget w;
  auto* e = new TYDNEdit(&w);
  e->SetLimits(-1000, 1000);
  e->SetValue(1);
  struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    const char* After;
  } keys[] = {{Qt::Key_Up, Qt::NoModifier, "2"},       {Qt::Key_Down, Qt::NoModifier, "1"},
              {Qt::Key_Up, Qt::ControlModifier, "10"}, {Qt::Key_PageUp, Qt::NoModifier, "20"},
              {Qt::Key_PageDown, Qt::NoModifier, "10"}};
  for (const auto& k : keys) {
    QTest::keyClick(e, k.Key, k.Mods);
    EXPECT_EQ(e->text().toStdString(), k.After);
  }
  auto wheel = [&](int delta) {
    // An angle of 120 is one notch of a common wheel. The event carries no modifier, so the coarse
    // step further down can come from the scripted key state alone.
    QWheelEvent ev(QPointF(5, 5), e->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e, &ev);
  };
  wheel(120);
  EXPECT_EQ(e->text(), "11");
  UI.Ctrl = true;  // the wheel asks the key state
  wheel(-120);  // coarse: snaps 11 to 10, then one step of 10
  EXPECT_EQ(e->text(), "0");
  UI.Ctrl = false;

  e->SetAA_Show_Buttons(false);
  // Asked relative to the window, because the window is not shown and isVisible would be false in
  // any case.
  EXPECT_FALSE(e->SpinControl()->isVisibleTo(&w));
  QTest::keyClick(e, Qt::Key_Up);
  wheel(120);
  EXPECT_EQ(e->text(), "0") << "without buttons the keys and wheel do not spin";
}

TEST_F(NEditTest, SpinButtonsStep) {
  QWidget w;
  auto* e = new TYDNEdit(&w);
  e->SetLimits(0, 100);
  e->SetValue(5);
  auto buttons = e->SpinControl()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // Clicks both buttons without assuming which is up: the two steps cancel out. The single click
  // afterwards may go either way, so the test asks for a change and not for a value.
  for (QToolButton* b : buttons) {
    b->click();
  }
  EXPECT_EQ(e->text(), "5");  // one up, one down
  buttons[0]->click();
  EXPECT_NE(e->text(), "5");

  // Focused (or hot) edits show their buttons in the flat-button colour.
  auto* other = new QLineEdit(&w);
  e->move(100, 100);  // away from the pointer
  w.resize(300, 200);
  w.show();
  w.activateWindow();
  // The focus colours need an active window; without one the focus changes below would not arrive.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  e->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(e->SpinControl()->palette().color(QPalette::Button), ToQColor(e->FlatButtonColor));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(e->SpinControl()->palette().color(QPalette::Button), e->palette().color(QPalette::Base));
}

// The filter judges one character at a time by the unit and drops what does not fit. The "L" is
// lost in a distance but kept in a volume. An integer edit drops the point and the "e", so typing
// "-1.5e3" leaves "-153", a different number.
TEST_F(NEditTest, KeyFilter) {
  struct {
    int32_t Units;
    bool Integer;
    const char* Typed;
    const char* Result;
  } cases[] = {
      {ut_SCI, false, "1x2.5k", "12.5k"},
      {ut_SCI, false, "1,5", "1,5"},
      {ut_Distance, false, "6in", "6in"},
      {ut_Distance, false, "60cmL", "60cm"},
      {ut_Volume, false, "2L", "2L"},
      {ut_MechMass, false, "600g", "600g"},
      {ut_Frequency, false, "1ci", "1"},
      {ut_SCI, true, "-1.5e3", "-153"},
  };
  for (const auto& c : cases) {
    TYDNEdit e;
    e.SetAA_Units(c.Units);
    e.SetAA_IsInteger(c.Integer);
    QTest::keyClicks(&e, c.Typed);
    EXPECT_EQ(e.text().toStdString(), c.Result) << c.Typed;
  }
}

TEST_F(NEditTest, DisabledEditorStillSpinsButTakesNoText) {
  QWidget w;
  auto* e = new TYDNEdit(&w);
  e->SetLimits(0, 100);
  e->SetValue(5);
  e->SetAA_EditorEnabled(false);
  QTest::keyClicks(e, "12");
  // End before Backspace and Home before Delete make sure that either key would have a character
  // to remove.
  QTest::keyClick(e, Qt::Key_End);
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClick(e, Qt::Key_Home);
  QTest::keyClick(e, Qt::Key_Delete);
  EXPECT_EQ(e->text(), "5");
  QGuiApplication::clipboard()->setText("77");
  QTest::keySequence(e, QKeySequence::Paste);
  // With everything selected a cut would empty the edit and replace the "77" on the clipboard; the
  // paste at the end finds it still there.
  e->selectAll();
  QTest::keySequence(e, QKeySequence::Cut);
  EXPECT_EQ(e->text(), "5");
  // Turning the editor off blocks typing and the clipboard, not stepping with the arrow keys.
  QTest::keyClick(e, Qt::Key_Up);
  EXPECT_EQ(e->text(), "6");

  e->SetAA_EditorEnabled(true);
  e->selectAll();
  QTest::keySequence(e, QKeySequence::Paste);
  EXPECT_EQ(e->text(), "77");
}

// ---------------------------------------------------------------- disregarded state and errors

TEST_F(NEditTest, DisregardedState) {
  QWidget w;
  auto* e = new TYDNEdit(&w);
  e->SetLimits(0, 100);
  e->SetValue(5);
  QTest::keyClick(e, Qt::Key_F4);
  EXPECT_FALSE(e->Disregarded()) << "F4 is inert until the program once set the state";

  e->SetDisregarded(true);
  EXPECT_TRUE(e->CanDisregard());
  EXPECT_EQ(e->palette().color(QPalette::Base), QColor(0xFD, 0xFC, 0xD7));
  // A disregarded edit reports success without writing the variable. A caller has to check the
  // state or start with a usable value, as true does not mean that a number was read.
  double v = -1;
  EXPECT_TRUE(e->TryGetValue(v, false));
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(e->IsValid(false));
  // Writes report success too, but the text stays at "5" until the state ends.
  EXPECT_TRUE(e->SetValue(50));
  EXPECT_TRUE(e->SetEditText("x"));
  EXPECT_EQ(e->text(), "5");
  // Errors are swallowed in this state: no dialog follows even though the call is not quiet.
  EXPECT_FALSE(e->SetError(4, "", false));
  EXPECT_TRUE(Modals.empty());

  // Now that the program has used the state, F4 switches it off and on again.
  QTest::keyClick(e, Qt::Key_F4);
  EXPECT_FALSE(e->Disregarded());
  QTest::keyClick(e, Qt::Key_F4);
  EXPECT_TRUE(e->Disregarded());
  QTest::keyClicks(e, "7");
  EXPECT_FALSE(e->Disregarded()) << "typing ends the state";
  EXPECT_NE(e->palette().color(QPalette::Base), QColor(0xFD, 0xFC, 0xD7));
}

TEST_F(NEditTest, ErrorPanelTakesTheTextAndTheEditTheFocus) {
  QWidget w;
  auto* layout = new QVBoxLayout(&w);
  auto* other = new QLineEdit(&w);
  auto* e = new TYDNEdit(&w);
  auto* panel = new QLabel(&w);
  layout->addWidget(other);
  layout->addWidget(e);
  layout->addWidget(panel);
  e->SetAA_ErrMsgPanel(panel);
  e->SetLimits(0, 10);
  w.show();
  w.activateWindow();
  // Focus can be tested in an active window alone, so the test stops here if it never becomes
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  other->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(other->hasFocus());

  e->setText("");
  double v = 0;
  // A quiet read still puts its message on the panel; what it leaves out is moving the focus.
  EXPECT_FALSE(e->TryGetValue(v, true));
  EXPECT_EQ(panel->text(), "Entry is missing ");
  EXPECT_TRUE(other->hasFocus()) << "a quiet read leaves the focus";
  e->setText("12");
  // The same read without the quiet flag takes the focus from the other edit, so the user can
  // correct the entry at once.
  EXPECT_FALSE(e->TryGetValue(v, false));
  EXPECT_EQ(panel->text(), "Entered values are out of range ");
  EXPECT_TRUE(e->hasFocus());
  EXPECT_TRUE(Modals.empty()) << "a panel takes the place of the dialog";
  e->setText("5");
  EXPECT_TRUE(e->TryGetValue(v, false));
  EXPECT_EQ(e->ErrorCode(), 0);
}

TEST_F(NEditTest, ErrorWithoutPanelOpensThePropertiesDialog) {
  QWidget w;
  auto* header = new QLabel("Axis", &w);
  auto* caption = new QLabel("Minimum", &w);
  auto* e = new TYDNEdit(&w);
  e->SetAA_HeaderLabel(header);
  e->SetAA_CaptionLabel(caption);
  // The part behind the bar is the long description, which the dialog shows as the parameter line.
  e->setToolTip("Min|Lower limit of the axis");
  e->Setup(3, ut_Distance, 0.5, 0, 2);
  EXPECT_EQ(caption->buddy(), e);
  std::vector<std::string> lines;
  // The dialog exists during this call alone, so its lines are copied here for the checks that
  // follow.
  OnModal = [&](QDialog& d) {
    auto* prop = dynamic_cast<TForm_EditProp*>(&d);
    EXPECT_NE(prop, nullptr);
    if (prop) lines = prop->Lines();
    return int(QDialog::Rejected);
  };
  double v = 0;
  // The same wrong text is read three times. A hidden edit and a quiet read each stay silent; the
  // visible edit with a loud read opens one dialog.
  e->setText("abc");
  EXPECT_FALSE(e->TryGetValue(v, false));
  EXPECT_TRUE(Modals.empty()) << "a hidden edit shows no dialog";
  w.show();
  EXPECT_FALSE(e->TryGetValue(v, true));
  EXPECT_TRUE(Modals.empty()) << "a quiet read shows no dialog";
  EXPECT_FALSE(e->TryGetValue(v, false));
  ASSERT_EQ(Modals.size(), 1u);
  EXPECT_EQ(ModalTitles[0], "Properties of input field");
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "Axis - Minimum");
  EXPECT_EQ(lines[1], "------------------");
  EXPECT_EQ(lines[3], "Formatting error ");
  EXPECT_EQ(lines[6], "Parameter: Lower limit of the axis");
  EXPECT_EQ(lines[8], "Format: " + UnitTypeName(ut_Distance) + ", m");
  // A search that may match at position 0 alone is a test for the beginning of the line; the
  // limits behind it are not checked.
  EXPECT_EQ(lines[10].rfind("Range: ", 0), 0u);
  EXPECT_EQ(lines[12], "Enter distance with unit or sub-unit such as:");
  EXPECT_EQ(lines.back(), "Default unit is metre: SCI  (1.6e-6, 1.6e-3, 1.6, 1.6e3, 1.6e6,..)");
  EXPECT_EQ(e->ErrorText(), "") << "cleared once shown";
  // Showing the dialog uses up the message but not the code, so the caller can still ask what went
  // wrong.
  EXPECT_EQ(e->ErrorCode(), 4);
}

TEST_F(NEditTest, PropertiesLinesByFormat) {
  TYDNEdit e;
  // No decimals are enough for the integer wording, although the edit was never switched to
  // integer.
  e.SetAA_Decimals(0);
  auto lines = e.PropertiesLines("");
  EXPECT_EQ(lines[0], "Format: Integer");
  EXPECT_EQ(lines.back(), "Enter integer numbers such as 1, 2, 100, etc.");
  e.SetAA_Decimals(-1);
  e.SetLimits(-2.6, 7.4);
  lines = e.PropertiesLines("");
  // With whole-number limits the range is rounded for display: -2.6 shows as -3 and 7.4 as 7.
  EXPECT_EQ(lines[2], "Range: -3 ... 7");
  e.SetAA_Units(ut_Eng);
  e.SetAA_Decimals(3);
  lines = e.PropertiesLines("");
  EXPECT_EQ(lines[0], "Format: ENG  (1.6u, 1.6m, 1.6, 1.6k, 1.6M,..)");
  // Counted from the end, because the number of lines before the hint depends on the format.
  EXPECT_EQ(lines[lines.size() - 3], "Enter floating point numbers such as:");
  e.SetAA_Units(ut_Degree);
  lines = e.PropertiesLines("");
  EXPECT_EQ(lines[lines.size() - 3], "Enter floating point numbers without the unit such as:");
  // The disregard hint shows once the state was used.
  e.SetDisregarded(true);
  lines = e.PropertiesLines("");
  EXPECT_EQ(lines[0], "This field is disregarded because of ambiguous data. Enter a value or press F4 to toggle state");
  // A text passed by the caller comes first, ahead of the hint about the disregarded state.
  lines = e.PropertiesLines("Own text");
  EXPECT_EQ(lines[0], "Own text");
}

TEST_F(NEditTest, F3OpensThePropertiesLaterAndReturnHasItsEvent) {
  QWidget w;
  auto* e = new TYDNEdit(&w);
  w.show();
  QTest::keyClick(e, Qt::Key_F3);
  EXPECT_TRUE(Modals.empty()) << "posted, not opened inside the key press";
  // The key press merely queues the dialog; this call delivers it to the fixture's recorder.
  QApplication::processEvents();
  EXPECT_EQ(Modals.size(), 1u);

  int returns = 0;
  e->AA_OnReturnPressed = [&](TYDCustomEdit* s) {
    EXPECT_EQ(s, e);
    ++returns;
  };
  QTest::keyClick(e, Qt::Key_Return);
  EXPECT_EQ(returns, 1);
}

TEST_F(NEditTest, LabelsFollowEnabledAndVisible) {
  QWidget w;
  auto* caption = new QLabel("c", &w);
  auto* unit = new QLabel(&w);
  auto* e = new TYDNEdit(&w);
  e->SetAA_CaptionLabel(caption);
  e->SetAA_UnitLabel(unit);
  // A hidden window makes its children count as invisible. The labels must follow the edit's own
  // setting, not that, or they would stay hidden once the window appears.
  e->setEnabled(false);  // before the form is shown: the labels still show with it
  w.show();
  EXPECT_TRUE(caption->isVisible());
  EXPECT_TRUE(unit->isVisible());
  EXPECT_FALSE(caption->isEnabled());
  EXPECT_FALSE(unit->isEnabled());
  e->setVisible(false);
  EXPECT_FALSE(caption->isVisible());
  EXPECT_FALSE(unit->isVisible());
  e->setEnabled(true);
  e->setVisible(true);
  EXPECT_TRUE(caption->isVisible());
  EXPECT_TRUE(unit->isEnabled());
  // Labels belong to the form and may go first. The edit has to notice that, since it uses the
  // caption for its title, which is now empty.
  delete caption;  // the reference is cleared, not left dangling
  EXPECT_EQ(e->AA_CaptionLabel(), nullptr);
  EXPECT_EQ(e->GetTitleText(), "");
}

// Makes the protected drop handler public so that the test can call it without a real drag.
struct PageControl : TYDPageControl {
  using TYDPageControl::dropEvent;
};

TEST_F(NEditTest, PageControlPassesDropsWhenTabDraggingIsOff) {
  PageControl pc;
  pc.addTab(new QWidget, "a");
  int drops = 0;
  pc.OnDragDrop = [&](TYDPageControl* s, QObject*, int32_t x, int32_t y) {
    EXPECT_EQ(s, &pc);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    ++drops;
  };
  // The drop event keeps a pointer to this data and does not own it, so it is declared outside the
  // lambda and outlives both drops.
  QMimeData data;
  data.setText("x");
  auto drop = [&] {
    QDropEvent ev(QPointF(3, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    pc.dropEvent(&ev);
  };
  drop();
  EXPECT_EQ(drops, 1);
  // With tab dragging on, the control keeps the drop to itself and the count stays at 1.
  pc.SetTabDragging(true);
  drop();
  EXPECT_EQ(drops, 1);
}

}  // namespace
