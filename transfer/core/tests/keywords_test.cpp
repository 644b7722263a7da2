/*
 * Checks the keyword lookup in both directions, the parsing of the words that follow a key, and
 * the choice of an axis range. ParseKeyWord picks the permitted words by key number and throws an
 * Exception whose text depends on that key. Most checks run over tables of cases, so a new rule
 * usually needs just a new row.
 */
#include "transfer/core/keywords.h"

#include <gtest/gtest.h>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"

namespace kelo {
namespace {

TEST(KeywordTable, LookupIsCaseBlindAndSkipsTheEmptyEntries) {
  EXPECT_EQ(FindImportCtrlKeyword("data_format"), wk_Data_Format);
  EXPECT_EQ(FindImportCtrlKeyword("GRAPH_PARAM_ASYAXIS"), 118);
  EXPECT_EQ(FindImportCtrlKeyword("Extention"), wk_Extention);
  EXPECT_EQ(FindImportCtrlKeyword(""), 0);
  EXPECT_EQ(FindImportCtrlKeyword("Data_Formats"), 0);
  // A number without a keyword yields an empty text instead of an error. Index 43 is such a gap
  // inside the table, and since looking up "" gives 0 it cannot lead back to itself; the loop
  // below leaves it out.
  EXPECT_EQ(GetImportCtrlKeyword(43), "");
  EXPECT_EQ(GetImportCtrlKeyword(0), "");
  EXPECT_EQ(GetImportCtrlKeyword(119), "");
  // Every named key finds its own index.
  for (int32_t i = 1; i < ImportCtrlKeyCount; ++i)
    if (i != 43) {
      // The round trip also proves the names distinct without regard to case: of two equal ones,
      // one would come back with the other's index.
      EXPECT_EQ(FindImportCtrlKeyword(GetImportCtrlKeyword(i)), i) << i;
    }
}

// Signs, digits, a decimal point and the comment characters rule a word out by its first
// character, and so does an empty word. "nan" passes, although the tokeniser reads it as an
// invalid number.
TEST(KeywordTable, StartsLikeKeyword) {
  struct Case {
    const char* Item;
    bool Expected;
  } cases[] = {{"Data_Format", true}, {"", false}, {"+x", false},  {"-1", false}, {".5", false},
               {"/x", false},         {"7up", false}, {";c", false}, {"|c", false}, {"nan", true}};
  for (const Case& c : cases) EXPECT_EQ(StartsLikeKeyword(c.Item), c.Expected) << c.Item;
}

TEST(KeywordTable, WordValuesAndTheirErrorTexts) {
  EXPECT_EQ(ParseKeyWord(wk_Data_Format, "complex_rms"), 5);
  // An empty word gives 0 and does not throw, unlike the unknown words further down.
  EXPECT_EQ(ParseKeyWord(wk_Data_Format, ""), 0);
  EXPECT_EQ(ParseKeyWord(wk_Graph_BodeType, "Mag_Phase"), bt_Ampl_Phase);  // stored as Ampl_Phase
  EXPECT_EQ(ParseKeyWord(wk_Graph_Param_AsYAxis, "drv"), 3);
  EXPECT_EQ(ParseKeyWord(wk_Data_BaseUnit, "Pa"), ut_Pressure);
  EXPECT_EQ(ParseKeyWord(wk_Data_BaseUnit, "ENG"), 0);
  // Every symbol of the unit list gives its kind; "W" stands twice and reads as power.
  const char* symbols[] = {"m",    "m2",   "m3",    "s",     "Hz",     "N",   "Pa",  "W",     "V",    "A",
                           "dB",   "ohm",  "S",     "F",     "H",      "kg",  "%",   "deg",   "m/s",  "m/s2",
                           "m/N",  "Ns/m", "kg/m4", "m3/Pa", "Pas/m3", "N/V", "N/A", "kg/m3", "m2/s", "mach",
                           "m3/s", "W",    "W/m2",  "J/m3",  "Nm",     "kg/m2", "C",  "N/m"};
  for (int32_t i = 0; i < 38; ++i) {
    // Kinds count up from 2 in list order: "m" at 0 is 2, "Hz" at 4 is 6. The second "W", at 31,
    // would be 33 but reads as ut_Power, the kind of the first. A symbol inserted in the middle
    // shifts every expectation after it.
    const int32_t expected = i == 31 ? ut_Power : i + 2;
    EXPECT_EQ(UnitKindOfSymbol(symbols[i], true), expected) << symbols[i];
  }
  EXPECT_EQ(UnitKindOfSymbol("hz", true), ut_Frequency);  // other spellings without regard to case
  EXPECT_EQ(ParseKeyWord(wk_Graph_xAxis_Type, "Log iso bands (-)"), st_LogIsoBandsNeg);
  EXPECT_EQ(ParseKeyWord(wk_Graph_xAxis_Type, "Po4"), st_DistortionBegin);

  struct Case {
    int32_t Key;
    const char* Word;
    const char* Error;
  } errors[] = {
      {wk_Data_Format, "xyz", "Formatting error Data Format types"},
      {wk_Data_Domain, "Space", "Formatting error Domain type"},
      {wk_Data_LevelType, "Loud", "Formatting error dB-Level types"},
      {wk_Data_Phase_AngularFormat, "cycles", "Formatting error deg rad"},
      {wk_Param_Coord_Type, "Polar", "Formatting error Coordinate type"},
      {wk_Graph_Type, "Bar", "Formatting error Graph type"},
      {wk_Graph_BodeType, "dB", "Formatting error Bode types"},
      {wk_Graph_Param_AsXAxis, "x4", "Formatting error Parameter type"},
      {wk_Data_AbscUnit, "furlong", "Formatting error units"},
      {wk_Graph_yAxis_Type, "loglog", "Formatting error Axis types"},
      // Keyed sets name the key itself.
      {wk_SingleColDataType, "Auto", "SingleColDataType"},
      {wk_LastLineModus, "Middle", "LastLineModus"},
      {wk_Stream_NumFormat, "Half", "Stream_NumFormat"},
      {wk_Stream_MatrixFormat, "Diagonal", "Stream_MatrixFormat"},
      {wk_DateFormat, "DYM", "DateFormat"},
      {wk_Log_ParamType, "Temp", "Log_ParamType"},
      {wk_Command, "Erase", "Command"},
  };
  for (const Case& c : errors) {
    try {
      ParseKeyWord(c.Key, c.Word);
      // Reached when no exception came, so a wrongly accepted word fails the test too.
      ADD_FAILURE() << c.Word;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.Error);
    }
  }
}

TEST(KeywordTable, ChooseAxisRange) {
  const TRange none{0, 0};
  // With data d, the settings s overlap it (0 to 5 within 0 to 10), while p at 100 to 200 lies
  // wholly outside; far is outside s.
  const TRange s{0, 10}, p{100, 200}, d{0, 5}, far{1000, 2000};
  struct Case {
    // S is the range from the settings, P the previous one, D that of the data; Prefer puts P
    // ahead of S.
    TRange S, P, D;
    bool Prefer;
    TRange Expected;
  } cases[] = {
      {s, p, d, false, s},
      {s, p, d, true, p},
      {none, p, d, false, none},    // previous range outside the data
      {none, p, d, true, p},        // unless preferred
      {none, p, none, false, p},    // no data range to test against
      {none, d, s, false, d},       // overlapping
      {s, none, d, false, s},
      {s, none, far, true, none},   // settings outside the data, whatever the preference
      {none, none, d, false, none},
      {TRange{5, 5}, none, d, false, none},  // a range of no width is invalid
  };
  for (const Case& c : cases) {
    // Without preference a valid S that overlaps D wins, then a P that overlaps D. With preference
    // a valid P is taken even outside D, but S is still tested: s against far gives none.
    const TRange r = ChooseAxisRange(c.S, c.P, c.D, c.Prefer);
    EXPECT_EQ(r, c.Expected) << c.S.Min << " " << c.P.Min << " " << c.D.Min << " " << c.Prefer;
  }
}

}  // namespace
}  // namespace kelo
