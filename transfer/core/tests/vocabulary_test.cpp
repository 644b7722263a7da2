/*
 * Pins down how the import turns text into coded values and back: word lists, numbers, dates,
 * quoting, the derived fields of settings records and the file description. Most checks compare
 * one call with one expected result, so a failure points at a single rule. Two tests touch state
 * that outlives them: the number test changes the process locale, and the records test changes the
 * preferences behind ImportPrefs(). Both put it back at their end.
 */
#include "transfer/core/vocabulary.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

TEST(TransferVocabulary, WordListParsers) {
  EXPECT_EQ(ParseDataFormat("ampl", false), df_Real);
  EXPECT_EQ(ParseDataFormat("Ampl_Phase", false), df_Ampl_Phase);
  // The flag decides what an unknown word does: false gives 0, true throws. 0 also lies in the
  // range of formats the next test walks, so the result alone does not tell a caller that the word
  // was unknown.
  EXPECT_EQ(ParseDataFormat("xyz", false), 0);
  EXPECT_THROW(ParseDataFormat("xyz", true), Exception);
  EXPECT_EQ(ParseCommand("Delete", true), cmd_Delete);
  EXPECT_EQ(ParseGraphTypeChoice("contour", true), 3);
  // A plain try block, because the message is checked too; ADD_FAILURE is reached only when
  // nothing was thrown.
  try {
    ParseGraphTypeChoice("Balloon", true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "WekGraphType");
  }
  EXPECT_EQ(DataFormatLongName(df_Ampl_Rms_Phase), "Ampl + Phase (rms)");
  EXPECT_EQ(DataFormatName(9), "");
  EXPECT_EQ(ExportFormatName(2), "MatLab");
  EXPECT_EQ(DateFormatPattern(dfmt_YMD), "yyyy/mm/dd");
  EXPECT_EQ(DateFormatPattern(3), "");
}

TEST(TransferVocabulary, FormatPredicatesAndDisplayTypes) {
  // The predicates rest on the numeric order of the formats: 5 is complex but not polar, 6 is
  // both. A format inserted in the middle would shift these limits.
  for (int32_t f = 0; f < DataFormatCount; ++f) {
    EXPECT_EQ(IsComplexFormat(f), f >= 4) << f;
    EXPECT_EQ(IsPolarFormat(f), f >= 6) << f;
  }
  // The display type drops the rms property, so the way back needs it as a second argument.
  EXPECT_EQ(FormatToDisplayType(df_Complex_Rms), bt_Complex);
  EXPECT_EQ(FormatToDisplayType(df_Real_Rms), bt_Real);
  EXPECT_EQ(DisplayTypeToFormat(bt_Mag_Phase, true), df_Ampl_Rms_Phase);
  EXPECT_EQ(DisplayTypeToFormat(bt_Imag, true), df_Real_Rms);
  EXPECT_EQ(DisplayTypeToFormat(bt_Phase, true), df_Real);  // a phase is never rms
  EXPECT_EQ(DisplayTypeToFormat(bt_Complex, true), df_Complex_Rms);
  EXPECT_EQ(DisplayTypeToFormat(bt_Complex, false), df_Complex);
  EXPECT_EQ(NumberSizeOf(1), 4);
  EXPECT_EQ(NumberSizeOf(2), 0);
}

TEST(TransferVocabulary, NumericHeadAndNumbers) {
  EXPECT_EQ(NumericHead(" -.5e3Hz"), "-.5e3");
  EXPECT_EQ(NumericHead("Hz12"), "");
  EXPECT_EQ(NumericHead("+x"), "");
  // The head is not yet a valid number: this text comes back whole, and TryReadNumber refuses it
  // below.
  EXPECT_EQ(NumericHead("12a3"), "12a3");
  // A lone comma is a decimal mark, so "1,034" is 1.034; with a point after it, it groups
  // thousands, so "1,034.91" is 1034.91. Groups must be complete: "1,03.5" and "1234,567.8" are
  // refused, as is "1e999", which overflows a double.
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  } cases[] = {{"12.5", true, 12.5}, {"1,5", true, 1.5},    {"+3", true, 3},     {"-.5e3", true, -500},
               {"1.5,2", false, 0},  {"1,5,2", false, 0},   {"12a3", false, 0},  {"1e999", false, 0},
               {"inf", false, 0},    {"", false, 0},        {"+-1", false, 0},   {"1.", true, 1},
               // thousands grouped before a decimal mark of the other kind, read whole
               {"1,034.91", true, 1034.91}, {"-12,345,678.5", true, -12345678.5}, {"1.034,91", true, 1034.91},
               {"1,03.5", false, 0},        {"1234,567.8", false, 0},             {"1,034.5,6", false, 0},
               {"1,034", true, 1.034}};
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(TryReadNumber(c.Text, v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    }
  }
  // Items: the numeric head, unless the item was cut off in its exponent.
  const std::pair<const char*, double> items[] = {{"12.5Hz", 12.5}, {"1e5", 1e5},  {"2E-3V", 2e-3}, {"1.5ex", 1.5},
                                                  {"1,5e3", 1500},  {"1e", NAN},   {"1e-", NAN},    {"1e+", NAN},
                                                  {"1.5E", NAN},    {"1,5e-", NAN}, {"-", NAN},     {"x1", NAN},
                                                  // a band's frequency in thousands; other letters stay units
                                                  {"1k", 1000},     {"1.25k", 1250}, {"2kHz", 2000}, {"3,15K", 3150},
                                                  {"2kg", 2},       {"5kohm", 5},   {"-1.#INF", NAN}};
  // NAN in the table means the item must be refused. It equals nothing, itself included, hence the
  // isnan tests.
  for (const auto& [text, value] : items) {
    double v = 0;
    EXPECT_EQ(TryReadItemNumber(text, v), !std::isnan(value)) << text;
    if (!std::isnan(value)) {
      EXPECT_DOUBLE_EQ(v, value) << text;
    }
  }
  // The user's locale plays no part.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  double v = 0;
  EXPECT_TRUE(TryReadNumber("2.25", v));
  EXPECT_DOUBLE_EQ(v, 2.25);
  // setlocale returns null where the system lacks the locale, and then nothing has changed.
  // Otherwise old names the locale just set, not the one before, so "C" is restored by name.
  if (old) std::setlocale(LC_NUMERIC, "C");
}

// A line of angles over groups of columns is titles though it begins with a number; rows of
// numbers, with empty cells or values in a unit, stay rows.
TEST(TransferVocabulary, AngleTitleLines) {
  // Titles need at least two marked angles with empty cells between them. The mark may be the
  // degree sign in UTF-8 (C2 B0) or as the single byte B0, the similar-looking C2 BA, or "deg".
  const struct {
    const char* Line;
    bool Titles;
  } cases[] = {
      {"0\xC2\xB0\t\t\t10\xC2\xB0\t\t\t-10\xC2\xB0", true},
      {"\"0\xC2\xB0\"\t\t\"10\xC2\xB0\"", true},
      {"0\xB0\t\t10\xB0", true},
      {"0 deg,,10 deg,,-10 deg", true},
      {"0\xC2\xBA;;10\xC2\xBA", true},
      {"0\xC2\xB0\t10\xC2\xB0\t20\xC2\xB0", false},  // one heading over one column each: as before
      {"0\xC2\xB0\t\t", false},
      {"0\t\t10\t\t20", false},          // numbers with empty cells: a row
      {"20\t85.3\t\t120", false},
      {"20 dB\t\t30 dB", false},
      {"10\xC2\xB0\t\tSPL", false},
      {"On Axis\t\t10\xC2\xB0", false},  // no number first: text anyway
  };
  for (const auto& c : cases) EXPECT_EQ(IsAngleTitleLine(c.Line), c.Titles) << c.Line;
}

TEST(TransferVocabulary, QuotingAndUnquoting) {
  // Mode 0 quotes empty text and text with blanks, commas or quotes, doubling inner quotes; mode 1
  // leaves its samples bare; mode 2 brackets numbers and quotes the rest, even "abc".
  struct Case {
    const char* Text;
    int32_t Mode;
    const char* Expected;
  } cases[] = {
      {"abc", 0, "abc"},           {"a b", 0, "'a b'"},       {"it's x", 0, "'it''s x'"},
      {"a,b", 0, "'a,b'"},         {"", 0, "''"},             {"a=b", 1, "a=b"},
      {"", 1, ""},                 {"12.5", 2, "[12.5]"},     {"-1e5", 2, "[-1e5]"},
      {"1.2.3", 2, "'1.2.3'"},     {"", 2, "''"},             {"abc", 2, "'abc'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteValueText(c.Text, c.Mode), c.Expected) << c.Text << " " << c.Mode;
  EXPECT_EQ(UnquoteText("'it''s'"), "it's");
  // Reading stops at the closing quote, so " rest" is dropped; a doubled quote stands for one.
  EXPECT_EQ(UnquoteText("\"a\"\"b\" rest"), "a\"b");
  EXPECT_EQ(UnquoteText("plain 'x'"), "plain 'x'");
}

TEST(TransferVocabulary, SmallTextRules) {
  EXPECT_EQ(NormalizeExtension(""), "*");
  EXPECT_EQ(NormalizeExtension(" *.txt "), "txt");
  EXPECT_EQ(NormalizeExtension(" dat "), "dat");
  std::string t;
  AppendWithSeparator(t, "a", ", ");
  AppendWithSeparator(t, "b", ", ");
  EXPECT_EQ(t, "a, b");
  EXPECT_EQ(JoinFirstLines({"x", "y", "z"}, 2), "x\r\ny\r\n...");
  TStringVector one{"a, \"b c\",d e"};
  // Blanks split as commas do, so "d e" gives two items, while quotes keep "b c" together.
  SplitSingleLineAsCommaText(one);
  EXPECT_EQ(one, (TStringVector{"a", "b c", "d", "e"}));
  EXPECT_EQ(HitAreaToImportKind(5), 1);
  EXPECT_EQ(HitAreaToImportKind(3), 2);
  EXPECT_EQ(HitAreaToImportKind(6), 0);
}

TEST(TransferVocabulary, DatesAndTimes) {
  TWekDateSettings dmy;  // "." ":" DMY
  TDateTime d = 0;
  ASSERT_TRUE(TryParseDate("12.05.2020", dmy, d));
  EXPECT_EQ(DateText(d), "12-May-2020");
  // An impossible day is refused, not rolled over into March.
  EXPECT_FALSE(TryParseDate("31.02.2020", dmy, d));
  EXPECT_FALSE(TryParseDate("12/05/2020", dmy, d));
  EXPECT_FALSE(TryParseDate("12.05.2020x", dmy, d));
  ASSERT_TRUE(TryParseDate("29.02.24", dmy, d));
  EXPECT_EQ(DateText(d), "29-Feb-2024");
  TWekDateSettings ymd{'-', ':', dfmt_YMD};
  ASSERT_TRUE(TryParseDate("2020-05-12", ymd, d));
  EXPECT_EQ(DateText(d), "12-May-2020");
  TWekDateSettings mdy{'/', ':', dfmt_MDY};
  ASSERT_TRUE(TryParseDate("05/12/2020", mdy, d));
  EXPECT_EQ(DateText(d), "12-May-2020");
  // Day 0 is 30 December 1899, so 1.0 is the day after.
  EXPECT_EQ(DateText(1.0), "31-Dec-1899");

  TDateTime t = 0;
  ASSERT_TRUE(TryParseTime("12:30:15", dmy, t));
  // A time is a fraction of a day; 12:30:15 is 45015 of 86400 seconds.
  EXPECT_NEAR(t * 86400, 12 * 3600 + 30 * 60 + 15, 1e-6);
  ASSERT_TRUE(TryParseTime("12:30 am", dmy, t));
  EXPECT_NEAR(t * 86400, 30 * 60, 1e-6);
  ASSERT_TRUE(TryParseTime("1:05pm", dmy, t));
  EXPECT_NEAR(t * 86400, 13 * 3600 + 5 * 60, 1e-6);
  ASSERT_TRUE(TryParseTime("00:00:01.5", dmy, t));
  EXPECT_NEAR(t * 86400, 1.5, 1e-6);
  EXPECT_FALSE(TryParseTime("24:00", dmy, t));
  EXPECT_FALSE(TryParseTime("12", dmy, t));
  EXPECT_FALSE(TryParseTime("13:00 pm", dmy, t));
  EXPECT_FALSE(TryParseTime("12.30", dmy, t));
}

TEST(TransferVocabulary, RecordsAndPreferences) {
  ResetImportPreferences();
  ImportPrefs().DateSeparator = '/';
  TWekInterpreterRec r;
  r.StartLine = 7;
  InitInterpreterRecord(r);
  EXPECT_EQ(r.StartLine, 0);
  EXPECT_EQ(r.Date.DateSeparator, '/');
  // Empty text falls back to the preferences' separator, so this must run before the reset below.
  EXPECT_EQ(DateSeparatorChar(""), '/');
  EXPECT_EQ(DateSeparatorChar("-x"), '-');
  ResetImportPreferences();
  EXPECT_EQ(ImportPrefs(), TWekImportPrefRec{});
  EXPECT_EQ(ImportPrefs().Default_xRange, (TRange{20, 20000}));
  EXPECT_EQ(DefaultImpedanceLevelType(), dbl_Impedance10);

  TWekScalingRec s;
  s.X.Scale = 1.0;
  s.Y.Scale = 2.0;
  s.V.dB = 3.0;
  s.Phase.Distance = 0.1;
  s.DataKind.Reference = 0.0;
  // Active is derived: a scale of 1.0 changes nothing and leaves X inactive, while 2.0 activates
  // Y. A reference of 0 becomes 1.0.
  NormalizeScalingRecord(s);
  EXPECT_FALSE(s.X.Active);
  EXPECT_TRUE(s.Y.Active);
  EXPECT_TRUE(s.V.Active);
  EXPECT_TRUE(s.Phase.Active);
  EXPECT_EQ(s.DataKind.Reference, 1.0);

  TWekDataRec d;
  d.Format = df_Complex;
  d.IsContPhase = true;
  NormalizeDataRecord(d);
  EXPECT_TRUE(d.IsComplex);
  EXPECT_FALSE(d.IsContPhase);  // continuous phase needs magnitude and phase
  d.Format = df_LeveldB_Phase;
  // Set again because the call above cleared it.
  d.IsContPhase = true;
  NormalizeDataRecord(d);
  EXPECT_TRUE(d.IsContPhase);
  EXPECT_TRUE(IsAngularRange(TRange{-180, 0}));
  EXPECT_FALSE(IsAngularRange(TRange{0, 360}));
}

TEST(TransferVocabulary, FileInfoText) {
  TWekFileInfoObj info(ft_Text);
  EXPECT_EQ(FileInfoText(info), "File type = Text\r\n");
  info.Slots[3].SourceKind = 3;
  info.Slots[3].Author = "Ann";
  info.Slots[0].SourceDesc = "Box";
  info.HeadText = "h1\r\n...";
  // Sections follow slot order, not the order of filling, and fields left unset are omitted.
  EXPECT_EQ(FileInfoText(info),
            "File type = Text\r\n"
            "\r\nSettings from Data-File\r\n  SourceDesc = Box\r\n"
            "\r\nSettings from Global Import Control File\r\n  Author = Ann\r\n"
            "\r\n\r\nh1\r\n...");
  TWekFileInfoObj copy(ft_Proprietary);
  copy.Assign(info);
  EXPECT_EQ(copy.Slots[3].Author, "Ann");
  // Assign replaces the type given to the constructor as well.
  EXPECT_EQ(copy.FileType, ft_Text);
}

}  // namespace
}  // namespace kelo
