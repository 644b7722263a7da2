/*
 * Checks how physical quantities are turned into text and read back. Most tests loop over literal
 * rows, so a row holds both the input and the exact text, code or number expected. The unit kind
 * ties the functions together: it selects the prefixes and symbol when formatting, and the
 * accepted units and factors when parsing. A round-trip test joins the two directions by feeding
 * formatter output to the parser. Plain float texts, durations and symbol lookup are checked
 * separately. The locale test is the one that changes process-wide state, and it puts the old
 * setting back.
 */
#include "foundation/text/units.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

// One row of the formatter table. Rows are filled by position and the first five fields follow the
// argument order of FormatValueWithUnit, so swapping the two integers or the two flags here would
// still compile and silently change what the rows mean.
struct FormatCase {
  // The sign is ignored, so -3 behaves like 3. The row with the smallest int32_t matters because
  // that number has no positive counterpart in the same type, and a plain negation would overflow.
  int32_t Digits;
  int32_t Kind;
  bool Blank;
  double Value;
  // Decides whether trailing zeros survive: 2 V with two digits gives "2.00V" when set and "2V"
  // when not.
  bool KeepZeros;
  const char* Expected;
};

TEST(FormatValueWithUnit, TableOfCases) {
  // The number is scaled so that the prefix carries the magnitude: 1500 Hz becomes 1.5 with "k".
  // The switch is not at 1, since 0.2 V stays "0.2V" while 0.1 V becomes "100mV". Outside a kind's
  // prefixes an exponent divisible by three takes over, as in 5e-14 W giving "50e-15 W". Area and
  // volume change to whole units instead, so 0.002 m3 reads "2L". A value too small to show gives
  // a bare "0" without unit, and one too large gives "xxx" without sign.
  const FormatCase cases[] = {
      // prefix kinds
      {3, ut_Frequency, false, 1500, false, "1.5kHz"},
      {3, ut_Frequency, true, 1500, false, "1.5 kHz"},
      {3, ut_Frequency, false, -1500, false, "-1.5kHz"},
      {3, ut_Voltage, false, 0.5, false, "0.5V"},
      {1, ut_Voltage, false, 2, false, "2.0V"},
      {2, ut_Voltage, false, 2, false, "2V"},
      {2, ut_Voltage, false, 2, true, "2.00V"},
      {3, ut_Power, true, 2e-13, false, "0.2 pW"},
      {3, ut_Power, true, 5e-14, false, "50e-15 W"},
      {3, ut_Current, false, 0.05, false, "50mA"},
      {3, ut_Current, false, 0.00005, false, "50uA"},
      {3, ut_Force, false, 1234, false, "1.234kN"},
      {-3, ut_Force, false, 1234, false, "1.234kN"},  // digits taken as magnitude
      // exact decades must not slip to the lower prefix
      {3, ut_Frequency, false, 1000, false, "1kHz"},
      {3, ut_Frequency, false, 1e6, false, "1MHz"},
      {3, ut_Frequency, false, 1e9, false, "1GHz"},
      {3, ut_Frequency, false, 1e12, false, "1THz"},
      {3, ut_Voltage, false, 0.001, false, "1mV"},
      {3, ut_Voltage, false, 1e-6, false, "1uV"},
      {3, ut_Voltage, false, 0.1, false, "100mV"},
      {3, ut_Voltage, false, 0.2, false, "0.2V"},
      {3, ut_Resistance, false, 4.7e3, false, "4.7kohm"},
      // special ranges
      {3, ut_Distance, false, 0.25, false, "25cm"},
      {3, ut_Distance, false, 0.005, false, "5mm"},
      {3, ut_Distance, false, 2500, false, "2.5km"},
      {3, ut_Area, false, 5e-6, false, "5mm2"},
      {3, ut_Area, false, 0.002, false, "20cm2"},
      {3, ut_Area, false, 2, false, "2m2"},
      {3, ut_Area, false, 2000, false, "2e3m2"},
      {3, ut_Volume, false, 5e-9, false, "5mm3"},
      {3, ut_Volume, false, 0.0005, false, "500cm3"},
      {3, ut_Volume, false, 0.002, false, "2L"},
      {3, ut_Volume, false, 3, false, "3m3"},
      {3, ut_Time, false, 0.002, false, "2ms"},
      {3, ut_Time, false, 120, false, "120s"},
      {3, ut_Time, false, 1500, false, "1.5e3s"},
      {3, ut_Time, true, 1500, false, "1.5e3 s"},
      {3, ut_Time, true, 0.5, false, "0.5 s"},
      {3, ut_MechMass, false, 5e-9, false, "5ug"},
      {3, ut_MechMass, false, 5e-5, false, "50mg"},
      {3, ut_MechMass, false, 0.002, false, "2g"},
      {3, ut_MechMass, false, 12, false, "12kg"},
      {3, ut_MechMass, false, 12000, false, "12e3kg"},
      {3, ut_MechMass, false, 1e-10, false, "100e-12kg"},
      {3, ut_MassDensity, true, 1.2, false, "1.2 kg/m3"},
      {3, ut_MassDensity, false, 0.5, false, "0.5kg/m3"},
      {3, ut_MassDensity, false, 20000, false, "20e3kg/m3"},
      {3, ut_MassAreaDensity, false, 0.08, false, "0.08kg/m2"},
      // exponent kinds
      {3, ut_Degree, false, 45, false, "45deg"},
      {3, ut_Degree, false, 0.05, false, "50e-3deg"},
      {3, ut_Prozent, true, 12.5, false, "12.5 %"},
      {3, ut_VAPower, false, 2500, false, "2.5e3W"},
      // SCI
      {2, ut_SCI, false, 12500, false, "12.5e3"},
      {3, ut_SCI, false, 0.5, false, "0.5"},
      {3, ut_SCI, true, 0.5, false, "0.5"},
      {3, ut_SCI, true, 12500, false, "12.5e3 "},
      {0, ut_SCI, false, 1234567, false, "1234567"},
      {3, ut_SCI, false, 1000, false, "1000"},
      {3, ut_SCI, false, 0.0001, false, "100e-6"},
      {3, ut_Eng, false, 2500, false, "2.5k"},
      // limits
      {3, ut_Frequency, false, 1e-16, false, "0"},
      {3, ut_Frequency, false, 0, false, "0"},
      {3, ut_Frequency, false, 2e15, false, "xxx"},
      {3, ut_Frequency, false, -2e15, false, "xxx"},
      {3, ut_Frequency, false, std::numeric_limits<double>::infinity(), false, "xxx"},
      {3, ut_Frequency, false, -std::numeric_limits<double>::infinity(), false, "xxx"},
      {3, ut_Frequency, false, std::numeric_limits<double>::quiet_NaN(), false, "NaN"},
      {3, ut_SCI, false, std::numeric_limits<double>::quiet_NaN(), false, "NaN"},
      {std::numeric_limits<int32_t>::min(), ut_Voltage, false, 2, false, "2V"},
      {3, 99, false, 1500, false, "1.5e3"},  // unknown kind: no symbol, exponent
  };
  for (const auto& c : cases) {
    // The inputs are added to the message because rows have no names and a failure would otherwise
    // not show which one it was.
    EXPECT_EQ(FormatValueWithUnit(c.Digits, c.Kind, c.Blank, c.Value, c.KeepZeros), c.Expected)
        << "digits " << c.Digits << " kind " << c.Kind << " value " << c.Value;
  }
}

// Walks the 27 decades from 1e-12 to 1e14. A prefix choice based on a rounded logarithm could land
// just below a whole number and give "1000m" instead of "1".
TEST(FormatValueWithUnit, EveryExactDecadeGetsItsPrefix) {
  // Typed powers of ten (the doubles nearest to them) must land on their own prefix.
  const char* prefixes[] = {"p", "n", "u", "m", "", "k", "M", "G", "T"};
  // The exponent of the prefix steps by three, so (e + 12) / 3 indexes the prefix array: -12 gives
  // 0 for "p", 0 gives 4 for no prefix, 12 gives 8 for "T".
  for (int e = -12; e <= 12; e += 3) {
    // Moves within one prefix: e = 3 and m = 2 make 1e5, expected as "100kV".
    for (int m = 0; m < 3; ++m) {
      // Parsing the text yields the double a typed literal would have. Computing the power by
      // multiplication could be off in the last bit and test a different number.
      const double v = std::strtod(("1e" + std::to_string(e + m)).c_str(), nullptr);
      const std::string expected = std::string(m == 0 ? "1" : m == 1 ? "10" : "100") + prefixes[(e + 12) / 3] + "V";
      EXPECT_EQ(FormatValueWithUnit(3, ut_Voltage, false, v, false), expected);
      // The negative value must choose the same prefix, which shows that the choice depends on the
      // magnitude alone.
      EXPECT_EQ(FormatValueWithUnit(3, ut_Voltage, false, -v, false), "-" + expected);
    }
  }
}

TEST(FormatValueWithUnit, IndependentOfProcessLocale) {
  // A null locale name only queries the current setting and changes nothing.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite the buffer behind the returned
  // pointer.
  const std::string saved = old ? old : "C";
  bool german = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (!german && std::setlocale(LC_NUMERIC, name) != nullptr) german = true;
  // Skipping here leaves nothing to restore, since a setlocale call that fails keeps the locale as
  // it was.
  if (!german) GTEST_SKIP() << "German locale not installed";
  // German uses a decimal comma, so a formatter built on locale-dependent library calls would
  // write "1,5 kHz" here.
  EXPECT_EQ(FormatValueWithUnit(3, ut_Frequency, true, 1500, false), "1.5 kHz");
  EXPECT_EQ(FloatToStrGeneral(false, 1.25), "1.25");
  // The reading side has the same dependency: a parser following the locale would stop at the
  // point and not accept the whole text.
  EXPECT_EQ(StrToFloatOrInvalid("1.25", true), 1.25);
  // The locale belongs to the whole process, so later tests would inherit the German one. The
  // checks above are non-fatal EXPECTs, so a mismatch still reaches this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatVariants, RangeComplexAndRecord) {
  // The first flag merges equal ends into one value and the second sets the blanks, both before
  // the unit and around the dots.
  EXPECT_EQ(FormatRangeWithUnit({1, 1}, 3, ut_Frequency, true, true), "1 Hz");
  EXPECT_EQ(FormatRangeWithUnit({1, 1}, 3, ut_Frequency, false, true), "1 Hz ... 1 Hz");
  // Each end picks its own prefix, so 20 and 20000 appear as Hz and kHz in the same text.
  EXPECT_EQ(FormatRangeWithUnit({20, 20000}, 3, ut_Frequency, true, false), "20Hz...20kHz");
  EXPECT_EQ(FormatRangeWithUnitRec({20, 20000}, TValueFormatRec{3, ut_Frequency}, true, true), "20 Hz ... 20 kHz");
  // The value comes last here, after the blank and keep-zeros flags, unlike in
  // FormatValueWithUnit.
  EXPECT_EQ(FormatValueWithUnitRec(TValueFormatRec{2, ut_Voltage}, false, true, 2), "2.00V");
  EXPECT_EQ(FormatValueSci(2, 12500), "12.5e3");

  // Zero drops the unit here too, even though a blank was asked for.
  EXPECT_EQ(FormatComplexWithUnit({0, 0}, 2, ut_Voltage, true), "0");
  // A zero real part is left out, but the imaginary part keeps its leading sign.
  EXPECT_EQ(FormatComplexWithUnit({0, 2}, 2, ut_Voltage, true), "+j2 V");
  // With both parts present, brackets make the unit apply to the sum.
  EXPECT_EQ(FormatComplexWithUnit({1, -2}, 2, ut_Voltage, false), "(1-j2)V");
  EXPECT_EQ(FormatComplexWithUnit({1, -2}, 2, ut_Voltage, true), "(1-j2) V");
  EXPECT_EQ(FormatComplexWithUnit({1.5, 0}, 2, ut_Voltage, false), "1.5V");
  // Without a unit symbol there is nothing to bracket, and the requested blank leaves no trailing
  // space.
  EXPECT_EQ(FormatComplexWithUnit({1, 2}, 2, ut_SCI, true), "1+j2");
  EXPECT_EQ(FormatComplexWithUnit({-1, -2500}, 2, ut_SCI, false), "-1-j2.5e3");
}

TEST(FloatTexts, GeneralFixedAndPairs) {
  // Precise selects 15 significant digits instead of 7, as the two rows for one third show. Plain
  // notation ends where the digits run out: 1234567 still fits, while 12345678 turns into
  // "1.234568E7". On the small side 0.0001 stays plain and 0.00001 becomes "1E-5". Exponents carry
  // no plus sign or padding.
  const struct {
    bool Precise;
    double X;
    const char* Expected;
  } general[] = {
      {false, 0, "0"},
      {false, 1.5, "1.5"},
      {false, -1.5, "-1.5"},
      {false, 1.0 / 3.0, "0.3333333"},
      {true, 1.0 / 3.0, "0.333333333333333"},
      {false, 1234567, "1234567"},
      {false, 12345678, "1.234568E7"},
      {false, 1e20, "1E20"},
      {false, 0.0001, "0.0001"},
      {false, 0.00001, "1E-5"},
      {false, 1.5e-7, "1.5E-7"},
      {false, 100, "100"},
      {true, 0.1, "0.1"},
      {false, std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const auto& c : general) EXPECT_EQ(FloatToStrGeneral(c.Precise, c.X), c.Expected) << c.X;

  EXPECT_EQ(FloatToStrFixed(2, 1.005), "1.00");  // the binary value lies below 1.005
  EXPECT_EQ(FloatToStrFixed(3, 2.5), "2.500");
  EXPECT_EQ(FloatToStrFixed(0, 2.6), "3");
  // A negative value that rounds to zero loses its sign, so no "-0.00" appears.
  EXPECT_EQ(FloatToStrFixed(2, -0.001), "0.00");
  // Very large values leave fixed notation despite the requested decimals.
  EXPECT_EQ(FloatToStrFixed(2, 1e16), "1E16");
  // Only 15 significant digits are taken from the value and the remaining places are filled with
  // zeros, so 18 decimals give fifteen threes and three zeros.
  EXPECT_EQ(FloatToStrFixed(18, 1.0 / 3.0), "0.333333333333333000");
  EXPECT_EQ(FloatToStrFixed(18, -2.0 / 3.0), "-0.666666666666667000");
  // Twelve digits before the point leave three of the fifteen for the decimals: .34567 rounds to
  // .346 and the fourth place is padded.
  EXPECT_EQ(FloatToStrFixed(4, 123456789012.34567), "123456789012.3460");
  EXPECT_EQ(FloatToStrFixed(16, 1e-3), "0.0010000000000000");
  EXPECT_EQ(FloatToStrFixed(16, 0.0), "0.0000000000000000");
  EXPECT_EQ(FormatRealPair({1.5, -2}, false), "1.5,-2");
}

TEST(DurationText, ComponentsComparedOneByOne) {
  // Date-times as days since 30 December 1899.
  const double day = 45000.0;  // 15 March 2023
  // Builds a date-time from a day number and a clock time, as the milliseconds since midnight
  // divided by the 86400000 of a day. For example 06:00 adds 0.25.
  auto at = [](double d, int h, int m, int s, int ms) {
    return d + (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / 86400000.0;
  };
  // Only two minutes pass, but each component is compared on its own: one day apart, 23 against 0
  // hours, 59 against 1 minutes.
  EXPECT_EQ(DurationText(at(day, 23, 59, 0, 0), at(day + 1, 0, 1, 0, 0)), "1d, 23h, 58min");
  EXPECT_EQ(DurationText(at(day, 10, 0, 0, 0), at(day, 10, 0, 2, 250)), "2s, 250ms");
  EXPECT_EQ(DurationText(day, day), "");
  EXPECT_EQ(DurationText(day, day + 366), "1y");      // 15 Mar 2023 -> 15 Mar 2024 (leap year between)
  EXPECT_EQ(DurationText(day, day + 367), "1y, 1d");
  EXPECT_EQ(DurationText(day, day + 20), "1m, 11d");  // 15 Mar -> 4 Apr: components, not a span
  // The year only counts forwards, the other components by their distance.
  EXPECT_EQ(DurationText(day + 367, day), "1d");
  EXPECT_EQ(DurationText(0.0, 1.0), "1d");  // 30 -> 31 December 1899
  // In a negative date-time the fraction still counts forwards from midnight: -1.25 is day -1 at
  // 06:00, not 18:00 of the day before.
  EXPECT_EQ(DurationText(-1.25, 0.0), "1d, 6h");  // 29 December 1899 06:00 -> 30 December 00:00
  // Less than half a millisecond rounds away, so both times have equal components and the text is
  // empty.
  EXPECT_EQ(DurationText(at(day, 0, 0, 0, 0), at(day, 0, 0, 0, 0) + 0.49999 / 86400000.0), "");
  EXPECT_EQ(DurationText(std::nan(""), 1e300), DurationText(0.0, 1e9));  // defined text for nonsense
}

// The flag selects the failure style: true returns InvalidNumberValue, false throws an Exception.
TEST(StrToFloatOrInvalid, SafeAndRaising) {
  EXPECT_EQ(StrToFloatOrInvalid("1.5", false), 1.5);
  EXPECT_EQ(StrToFloatOrInvalid(" -2e3 ", false), -2000);
  EXPECT_EQ(StrToFloatOrInvalid("+.5", false), 0.5);
  EXPECT_EQ(StrToFloatOrInvalid("5.", false), 5.0);
  // Underflow is accepted as zero, whereas overflow such as 1e400 is among the rejected texts
  // below.
  EXPECT_EQ(StrToFloatOrInvalid("1e-400", false), 0.0);
  // Several of these, such as "nan", "inf" and "0x10", are accepted by strtod, so handing the text
  // straight to it would not be enough.
  for (const char* bad : {"", "abc", "1,5", "1.5x", "nan", "inf", "1e400", "0x10", "1e", "--1", "."}) {
    // EXPECT_EQ compares with ==, so the marker must be an ordinary number; a NaN would not equal
    // itself.
    EXPECT_EQ(StrToFloatOrInvalid(bad, true), InvalidNumberValue) << bad;
    // A try block is used rather than EXPECT_THROW because the message text is checked as well.
    try {
      StrToFloatOrInvalid(bad, false);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, std::string("'") + bad + "' is not a valid floating point value");
    }
  }
}

TEST(NormalizeNumberText, Codes) {
  // The text is rewritten in place: blanks and tabs vanish, also inside the number, and the comma
  // becomes a point.
  std::string s = " 1 , 5\tkHz";
  EXPECT_EQ(NormalizeNumberText(s), 0);
  EXPECT_EQ(s, "1.5kHz");
  // Only the first comma is converted, so the second stays behind for the number parser to reject.
  s = "1,5,6";
  EXPECT_EQ(NormalizeNumberText(s), 0);
  EXPECT_EQ(s, "1.5,6");
  s = " \t ";
  EXPECT_EQ(NormalizeNumberText(s), 3);
  s = std::string(41, '1');
  EXPECT_EQ(NormalizeNumberText(s), 4);
  // The limit of 40 characters applies after blanks are removed, so these 43 characters pass while
  // 41 digits give code 4.
  s = std::string(40, '1') + "   ";
  EXPECT_EQ(NormalizeNumberText(s), 0);
}

TEST(ParseValueWithUnit, TableOfCases) {
  // Code 0 means success, 3 an empty text and 4 anything unreadable. A unit multiplies the number,
  // so "2in" is 2 * 0.0254 = 0.0508. A bare prefix counts only when no unit is required, and zero
  // is accepted without a unit even then.
  const struct {
    const char* Text;
    int32_t Kind;
    bool UnitRequired;
    int32_t Code;
    double Value;
  } cases[] = {
      {"1,5 kHz", ut_Frequency, false, 0, 1500},
      {"2in", ut_Distance, false, 0, 0.0508},
      {"5k", ut_Frequency, false, 0, 5000},
      {"5k", ut_Frequency, true, 4, 0},
      {"5", ut_Frequency, true, 4, 0},
      {"5", ut_Frequency, false, 0, 5},
      {"", ut_Frequency, false, 3, 0},
      {"   ", ut_Frequency, false, 3, 0},
      {"--5", ut_SCI, false, 4, 0},
      {"-+5", ut_SCI, false, 4, 0},
      {"+-5", ut_SCI, false, 4, 0},
      {"-", ut_SCI, false, 4, 0},
      {"+", ut_SCI, false, 4, 0},
      {"0.0", ut_Distance, true, 0, 0},
      {"0", ut_Distance, true, 0, 0},
      {"3um2", ut_Area, false, 0, 3e-12},
      {"-2ms", ut_Time, true, 0, -0.002},
      {"+2ms", ut_Time, true, 0, 0.002},
      {"1.5e3Hz", ut_Frequency, true, 0, 1500},
      {"1.5E-3", ut_SCI, false, 0, 0.0015},
      {"2u", ut_SCI, true, 0, 2e-6},      // kind 0 reads as ENG without unit requirement
      {"2x", ut_SCI, false, 4, 0},
      {"5m", ut_Distance, false, 0, 5},    // metre, not milli
      {"5k", ut_Distance, false, 4, 0},    // a bare prefix is no length
      {"5m", ut_MechMass, false, 4, 0},
      {"5g", ut_MechMass, false, 0, 0.005},
      {"2t", ut_MechMass, false, 0, 2000},
      {"3KG", ut_MechMass, true, 4, 0},    // only the last list item ignores case
      {"2cm", ut_Distance, true, 0, 0.02},
      {"2FT", ut_Distance, true, 0, 0.6096},
      {"2L", ut_Volume, true, 0, 0.002},
      {"2Liter", ut_Volume, true, 0, 0.002},
      {"2cm3", ut_Volume, true, 0, 2e-6},
      {"2dm3", ut_Volume, true, 0, 0.002},
      {"47nF", ut_Capacitance, true, 0, 47e-9},
      {"2kohm", ut_Resistance, true, 0, 2000},
      {"3mm/N", ut_MechCompliance, true, 0, 0.003},
      {"2deg", ut_Degree, true, 0, 2},
      {"20C", ut_Temperature, true, 0, 20},
      {"80gsm", ut_MassAreaDensity, true, 0, 0.08},
      {"5pc", ut_Prozent, true, 4, 0},     // listed but not convertible
      {"5%", ut_Prozent, false, 4, 0},
      {"5k", ut_Prozent, false, 0, 5000},
      {"5W", ut_VAPower, true, 4, 0},
      {"1.5.3", ut_SCI, false, 4, 0},
      {".5k", ut_Frequency, false, 0, 500},
      {"kHz", ut_Frequency, true, 4, 0},
      {"1e999", ut_SCI, false, 4, 0},
      {"1e300T", ut_SCI, false, 4, 0},    // product overflows
      {"1234567890123456789012345678901234567890", ut_SCI, false, 0, 1.2345678901234568e39},
      {"12345678901234567890123456789012345678901", ut_SCI, false, 4, 0},
  };
  for (const auto& c : cases) {
    // No row expects this number, so it reveals whether a failed parse wrote to the output.
    double value = -123.0;
    const int32_t code = ParseValueWithUnit(c.Text, c.Kind, c.UnitRequired, value);
    EXPECT_EQ(code, c.Code) << '"' << c.Text << "\" kind " << c.Kind;
    if (code == 0) {
      // Number times factor, such as 47 * 1e-9, may differ from the literal in the last bits,
      // hence the comparison within a few units in the last place.
      EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    } else {
      EXPECT_EQ(value, -123.0) << "value changed on failure: " << c.Text;
    }
  }
}

TEST(ParseValueWithUnit, ReadsBackWhatTheFormatterWrites) {
  const struct {
    int32_t Kind;
    double Value;
  } cases[] = {{ut_Frequency, 1500},   {ut_Frequency, 1000},   {ut_Voltage, 0.5},     {ut_Voltage, 0.1},
               {ut_Distance, 0.25},    {ut_Distance, 0.005},   {ut_Time, 0.002},      {ut_Time, 120},
               {ut_Volume, 0.0005},    {ut_Volume, 0.002},     {ut_MechMass, 0.002},  {ut_Capacitance, 4.7e-6},
               {ut_Resistance, 8.2},   {ut_Pressure, 2e-5},    {ut_SCI, 12500},       {ut_Eng, 2.2e-9},
               {ut_Level, -6},         {ut_Degree, 45},        {ut_MassDensity, 1.2}, {ut_Power, -3.3e6}};
  for (const auto& c : cases) {
    for (bool blank : {false, true}) {
      // Four digits are enough to show these values without loss, so the formatter adds no
      // rounding of its own.
      const std::string text = FormatValueWithUnit(4, c.Kind, blank, c.Value, false);
      double back = 0;
      // A fatal check, because the number read back means nothing once parsing has failed.
      ASSERT_EQ(ParseValueWithUnit(text, c.Kind, false, back), 0) << text;
      // The tolerance is relative, since the values range from 2.2e-9 to 3.3e6 in magnitude.
      EXPECT_NEAR(back, c.Value, std::fabs(c.Value) * 1e-9) << text;
    }
  }
}

TEST(UnitFactor, GateAndConversion) {
  // An empty unit gives 1 even with the flag set, while 0 is the signal for a unit that cannot be
  // used.
  EXPECT_EQ(UnitFactor("", ut_Frequency, true), 1.0);
  EXPECT_EQ(UnitFactor("anything", ut_SCI, true), 1.0);
  EXPECT_EQ(UnitFactor("k", ut_Frequency, false), 1000.0);
  EXPECT_EQ(UnitFactor("k", ut_Frequency, true), 0.0);
  EXPECT_EQ(UnitFactor("THz", ut_Frequency, true), 1e12);
  EXPECT_EQ(UnitFactor("thz", ut_Frequency, true), 0.0);  // passes the list, fails the conversion
  EXPECT_EQ(UnitFactor("P", ut_Frequency, false), 0.0);
  // The length factor is raised to the power of the unit: km2 is 1000 squared, mm3 is 0.001 cubed
  // and ft3 is 0.3048 cubed.
  EXPECT_DOUBLE_EQ(UnitFactor("km2", ut_Area, true), 1e6);
  EXPECT_DOUBLE_EQ(UnitFactor("mm3", ut_Volume, true), 1e-9);
  EXPECT_DOUBLE_EQ(UnitFactor("ft3", ut_Volume, true), 0.028316846592);
  // Kinds outside the range give 0 here, whereas UnitTypeName throws for them.
  EXPECT_EQ(UnitFactor("Hz", 40, false), 0.0);
  EXPECT_EQ(UnitFactor("Hz", -1, false), 0.0);
}

TEST(UnitKinds, NamesSymbolsAndLookup) {
  EXPECT_EQ(UnitTypeName(ut_SCI), "");
  EXPECT_EQ(UnitTypeName(ut_Eng), "");
  EXPECT_EQ(UnitTypeName(ut_MechMass), "Mass mech");
  EXPECT_EQ(UnitTypeName(ut_MechStiffness), "Stiffness mech");
  EXPECT_THROW(UnitTypeName(40), Exception);
  EXPECT_THROW(UnitTypeName(-1), Exception);

  // The last argument picks the decoration: 0 no text, 1 the bare symbol, 2 round and 3 square
  // brackets.
  EXPECT_EQ(UnitSymbolText(ut_Frequency, false, 0), "");
  EXPECT_EQ(UnitSymbolText(ut_Frequency, false, 1), "Hz");
  EXPECT_EQ(UnitSymbolText(ut_Frequency, false, 2), "(Hz)");
  EXPECT_EQ(UnitSymbolText(ut_Frequency, false, 3), "[Hz]");
  EXPECT_EQ(UnitSymbolText(ut_Frequency, true, 3), "[Date]");
  // A kind without symbol yields an empty text rather than a pair of empty brackets.
  EXPECT_EQ(UnitSymbolText(ut_SCI, false, 2), "");
  EXPECT_EQ(UnitSymbolText(ut_SCI, true, 2), "(Date)");

  // "eng" leads to ut_SCI and not to ut_Eng, so this lookup does not return the kind it seems to
  // name.
  EXPECT_EQ(UnitTypeFromSymbol("eng", false), ut_SCI);
  EXPECT_EQ(UnitTypeFromSymbol("SCI", true), ut_SCI);
  EXPECT_EQ(UnitTypeFromSymbol("", true), ut_SCI);
  EXPECT_EQ(UnitTypeFromSymbol("HZ", false), ut_Frequency);
  EXPECT_EQ(UnitTypeFromSymbol("W", true), ut_Power);
  EXPECT_EQ(UnitTypeFromSymbol("S", true), ut_Time);
  // Unknown symbols fall back to ut_SCI unless the flag asks for an error, so without it a miss
  // looks like a real ut_SCI.
  EXPECT_EQ(UnitTypeFromSymbol("xyz", false), ut_SCI);
  try {
    UnitTypeFromSymbol("xyz", true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Formatting error units");
  }
  // Every kind with a symbol of its own is found again by it.
  for (int32_t k = 2; k < UnitTypeCount; ++k) {
    // Shared symbols give the first kind: "W" Power before Power VA, "S" matches Time's "s".
    if (k == ut_VAPower || k == ut_Conductance) continue;
    EXPECT_EQ(UnitTypeFromSymbol(UnitTypeSymbol(k), true), k) << k;
    // This ties prefix use to the numeric order of the kinds: those up to ut_MechMass take
    // prefixes and later ones do not. A new kind has to be placed on the matching side.
    EXPECT_EQ(UnitTypeUsesPrefixes(k), k <= ut_MechMass) << k;
    EXPECT_FALSE(UnitTypeName(k).empty()) << k;
  }
  // Checked by hand because the loop above starts behind ut_SCI and ut_Eng.
  EXPECT_TRUE(UnitTypeUsesPrefixes(ut_Eng));
  EXPECT_FALSE(UnitTypeUsesPrefixes(ut_SCI));
}

}  // namespace
}  // namespace kelo
