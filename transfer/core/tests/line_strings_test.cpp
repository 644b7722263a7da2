/*
 * Tests the tokeniser that turns a text line into a key, items, numbers, dates and flags, and then
 * the functions that work over many lines: ungrouping thousands, splitting at semicolons, finding
 * blocks and marking breaks between data sets. Single lines go through Tok, which starts from a
 * fresh state. Lines reads a whole text and passes the open blocks from one line to the next. Date
 * settings and block strings likewise reach another line when the caller hands them over, and that
 * must happen before Tokenise.
 */
#include "transfer/core/line_strings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

std::vector<std::string> Items(const TWekLineStrings& L) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < L.ItemCount(); ++i) out.emplace_back(L.Item(i));
  return out;
}

// With false an invalid number reads as 0, so "nan 3" gives {0, 3}; with true it would come back
// as NaN.
std::vector<double> Values(const TWekLineStrings& L) {
  std::vector<double> out;
  for (int32_t i = 0; i < L.ValueCount(); ++i) out.push_back(L.ValueAt(i, false));
  return out;
}

// A new line object with no key prefix, no markers and default date settings, so the result
// depends on the text alone.
TWekLineStrings Tok(std::string_view Line) {
  TWekLineStrings l(0);
  l.Tokenise(Line);
  return l;
}

TEST(LineTokeniser, LinesAsATable) {
  // Some rows differ in a single detail. A tab makes the comma a decimal comma: "1,5 2" is 1, 5,
  // 2, but "1,5" and "2,25" parted by a tab are 1.5 and 2.25. Quoted text is split again for keys
  // that take numbers, so Param_Coord_x1 '0 10 20' has three items while Graph_Caption '0 10'
  // keeps one. Braces make a formula outside quotes and are dropped; inside quotes they stay as
  // text.
  struct Case {
    const char* Line;
    int32_t Key;
    std::vector<std::string> Items;
    std::vector<double> Values;
    // All of these must be set and none of FlagsClear; a flag named in neither is not checked.
    uint32_t FlagsSet;
    uint32_t FlagsClear;
  } cases[] = {
      {"", 0, {}, {}, lf_Empty, lf_Comment},
      {"   \t ", 0, {}, {}, lf_Empty, 0},
      {"// note", 0, {}, {}, lf_Comment, 0},
      {"; note", 0, {}, {}, lf_Comment, 0},
      {"|x| Data_Domain Time", 0, {}, {}, lf_Comment, lf_Key},
      {"Data_Domain = Time", wk_Data_Domain, {"Time"}, {}, lf_Key, lf_HasText},
      {"Data_Domain Time", wk_Data_Domain, {"Time"}, {}, lf_Key, 0},
      {"data_domain=Time", wk_Data_Domain, {"Time"}, {}, lf_Key, 0},
      {"Graph_Caption Left box front", wk_Graph_Caption, {"Left", "box", "front"}, {}, lf_Key, 0},
      {"Graph_Caption \"Left box \"\"A\"\"\"", wk_Graph_Caption, {"Left box \"A\""}, {}, lf_Key, 0},
      {"Graph_Caption 'it''s'", wk_Graph_Caption, {"it's"}, {}, lf_Key, 0},
      {"Graph_Caption [a b] c", wk_Graph_Caption, {"a b", "c"}, {}, lf_Key, 0},
      {"Graph_Caption \"a // b\" // gone", wk_Graph_Caption, {"a // b"}, {}, lf_Key, 0},
      {"Graph_Caption a |hidden| b", wk_Graph_Caption, {"a", "b"}, {}, lf_Key, 0},
      {"-0.5 nan 3", 0, {"-0.5", "nan", "3"}, {-0.5, 0, 3}, lf_HasNumbers | lf_HasInvalid | lf_FirstIsNumber,
       lf_FirstIsInvalid | lf_Key},
      {"nan 3", 0, {"nan", "3"}, {0, 3}, lf_FirstIsInvalid | lf_FirstIsNumber, lf_Key},
      {"12.5Hz 12a3", 0, {"12.5Hz", "12a3"}, {12.5}, lf_HasNumbers | lf_HasText, lf_FirstIsText},
      // a number cut off in its exponent (a file cut short) is a text, not its head's value
      {"1000 -7.9183221e-", 0, {"1000", "-7.9183221e-"}, {1000}, lf_HasNumbers | lf_HasText | lf_FirstIsNumber,
       lf_FirstIsText},
      {"1e+ 2", 0, {"1e+", "2"}, {2}, lf_HasNumbers | lf_HasText | lf_FirstIsText, lf_FirstIsNumber},
      {"f 1", 0, {"f", "1"}, {1}, lf_HasText | lf_FirstIsText | lf_HasNumbers, lf_FirstIsNumber},
      {"1,5 2", 0, {"1", "5", "2"}, {1, 5, 2}, lf_HasNumbers, 0},
      {"1,5\t2,25", 0, {"1,5", "2,25"}, {1.5, 2.25}, lf_HasNumbers, 0},
      {"1 // 2", 0, {"1"}, {1}, lf_HasNumbers, 0},
      {"1.5e3;", 0, {"1.5e3;"}, {1500}, lf_HasNumbers, 0},
      {"Data_Legend \xC2\xB5Pa \x80x", wk_Data_Legend, {"\xC2\xB5Pa", "x"}, {}, lf_Key, 0},
      {"Param_Coord_x1 {filename#1*10}", wk_Param_Coord_x1, {"filename#1*10"}, {}, lf_Key | lf_Formula, 0},
      {"Proc_Formula \"{z*2}\"", wk_Proc_Formula, {"{z*2}"}, {}, lf_Key, lf_Formula},
      {"Param_Coord_x1 '0 10 20'", wk_Param_Coord_x1, {"0", "10", "20"}, {0, 10, 20}, lf_Key | lf_HasNumbers, 0},
      {"Graph_xAxis_Range \"20, 20000\"", wk_Graph_xAxis_Range, {"20", "20000"}, {20, 20000}, lf_Key, 0},
      {"Graph_Caption '0 10'", wk_Graph_Caption, {"0 10"}, {}, lf_Key, lf_HasNumbers},
      {"Unknown_Key 5", 0, {"Unknown_Key", "5"}, {5}, lf_HasText | lf_FirstIsText, lf_Key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    const TWekLineStrings l = Tok(c.Line);
    EXPECT_EQ(l.Key(), c.Key);
    EXPECT_EQ(Items(l), c.Items);
    EXPECT_EQ(Values(l), c.Values);
    // Comparing with the whole mask demands every listed bit; a plain non-zero test would pass
    // with one of them.
    EXPECT_EQ(l.Flags() & c.FlagsSet, c.FlagsSet);
    EXPECT_EQ(l.Flags() & c.FlagsClear, 0u);
  }
}

TEST(LineTokeniser, ColumnsCountEmptyItems) {
  TWekLineStrings l = Tok("1\t\t3\t\tx");
  // Five columns but three items: columns 1 and 3 are empty and count just for the numbering.
  EXPECT_EQ(l.RawItemCount(), 5);
  ASSERT_EQ(l.ValueCount(), 2);
  EXPECT_EQ(l.Value(1).Column, 2);
  EXPECT_EQ(l.ColumnValue(2, false), 3);
  // A column that holds no number reads as 0, not as an error.
  EXPECT_EQ(l.ColumnValue(1, false), 0);
  // Negative numbers count back from the end: 5 columns - 3 = column 2.
  EXPECT_EQ(l.ColumnFromEnd(-3), 2);
  // A span of one column from 0 holds the 1; a span of two takes in the empty column 1 and fails;
  // an empty span is not numeric.
  EXPECT_TRUE(l.ColumnsNumeric(0, 1));
  EXPECT_FALSE(l.ColumnsNumeric(0, 2));
  EXPECT_FALSE(l.ColumnsNumeric(0, 0));

  l = Tok("a,,3");
  // Item 1 is the "3"; its column is 2 because the empty field between the commas counts.
  EXPECT_EQ(l.Attachment(1).Column, 2);
  EXPECT_TRUE(l.ColumnTextEquals(0, "A"));
  EXPECT_FALSE(l.ColumnTextEquals(1, "A"));
  // An empty column equals the empty text, so it can be told from a column holding other text.
  EXPECT_TRUE(l.ColumnTextEquals(1, ""));
  EXPECT_EQ(l.TextItems(), "a");
  // Items 0 and 1 exist, and the line has a single value, so both calls go one past the end.
  EXPECT_THROW(l.Item(2), EYDSystem);
  EXPECT_THROW(l.Value(1), EYDSystem);
  l = Tok("nan");
  EXPECT_TRUE(std::isnan(l.ValueAt(0, true)));
}

// Unquoted braces mean a formula, which this key does not take. The same text in quotes is
// accepted, as the table above shows.
TEST(LineTokeniser, FormulaOnAWrongKeyIsRefused) {
  try {
    Tok("Proc_Formula {z*2}");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Formula is not permissible with this parameter (Proc_Formula)");
  }
}

TEST(LineTokeniser, DatesTimesAndTheirJoining) {
  // A time and a date side by side become one value, whichever comes first. It takes the column of
  // the first of them, and the 7 stays a value of its own.
  TWekLineStrings l = Tok("10:30:00 12.05.2020 7");
  ASSERT_EQ(l.ValueCount(), 2);
  EXPECT_EQ(l.Value(0).Kind, ik_DateTime);
  EXPECT_EQ(l.Value(0).Column, 0);
  TDateTime date = 0;
  TryParseDate("12.05.2020", TWekDateSettings{}, date);
  // A date counts in days, so half past ten adds 10.5 / 24 of a day.
  EXPECT_NEAR(l.Value(0).Value, date + 10.5 / 24, 1e-9);
  EXPECT_TRUE(l.Flags() & lf_HasDateTimes);
  EXPECT_TRUE(l.Flags() & lf_FirstIsDateTime);
  // Joining also clears the flags of the separate parts; a line whose dates and times all paired
  // up reports date-times alone.
  EXPECT_FALSE(l.Flags() & (lf_HasDates | lf_HasTimes | lf_FirstIsTime));
  EXPECT_TRUE(l.StartsWithData());
  EXPECT_TRUE(l.IsDateTimeColumn(0));

  // Two dates are no pair, so both stay plain dates.
  l = Tok("12.05.2020 13.05.2020");
  ASSERT_EQ(l.ValueCount(), 2);
  EXPECT_EQ(l.Value(0).Kind, ik_Date);
  EXPECT_EQ(l.Value(1).Kind, ik_Date);
  EXPECT_TRUE(l.Flags() & lf_FirstIsDate);

  l = Tok("12.05.2020 10:00 11:00");  // a time next to a time ends the pairing
  ASSERT_EQ(l.ValueCount(), 3);
  EXPECT_EQ(l.Value(0).Kind, ik_Date);
  EXPECT_EQ(l.Value(2).Kind, ik_Time);
  EXPECT_TRUE(l.Flags() & lf_HasTimes);

  // Pairs may follow one another. Columns are not renumbered: the first pair takes columns 1 and
  // 2, so the second starts at 3.
  l = Tok("1 10:00 12.05.2020 11:00 13.05.2020");
  ASSERT_EQ(l.ValueCount(), 3);
  EXPECT_EQ(l.Value(1).Kind, ik_DateTime);
  EXPECT_EQ(l.Value(1).Column, 1);
  EXPECT_EQ(l.Value(2).Kind, ik_DateTime);
  EXPECT_EQ(l.Value(2).Column, 3);

  l = Tok("\"12.05.2020 10:00\"\t1");  // one field holding both
  ASSERT_EQ(l.ValueCount(), 2);
  EXPECT_EQ(l.Value(0).Kind, ik_DateTime);

  // A date-format key acts on the lines after it.
  TWekLineStrings k(0);
  k.Tokenise("DateFormat YMD");
  // The second Tokenise replaces the line's contents but keeps the date format set by the first,
  // so both settings arrive together below.
  k.Tokenise("DateSeparator -");
  EXPECT_EQ(k.GetDateSettings(), (TWekDateSettings{'-', ':', dfmt_YMD}));
  TWekLineStrings next(1);
  // Has to come before Tokenise, since the dates are recognised while the line is being split.
  next.SetDateSettings(k.GetDateSettings());
  next.Tokenise("Param_Date 2020-05-12");
  EXPECT_TRUE(next.HasDateValues());
  EXPECT_EQ(DateText(next.ValueNumber()), "12-May-2020");
}

TEST(LineTokeniser, KeyValues) {
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  EXPECT_EQ(Tok("Line 2.5").ValueInteger(), 2);
  EXPECT_EQ(Tok("Line 3.5").ValueInteger(), 4);
  EXPECT_EQ(Tok("Line -2.5").ValueInteger(), -2);
  // Text and an invalid number both read as 0 without an error, but 3e9 exceeds the 32-bit range
  // (2147483647) and throws.
  EXPECT_EQ(Tok("Line abc").ValueInteger(), 0);
  EXPECT_EQ(Tok("Line nan").ValueInteger(), 0);
  EXPECT_THROW(Tok("Line 3e9").ValueInteger(), Exception);
  EXPECT_EQ(Tok("Data_LevelRef 2e-3").ValueNumber(), 2e-3);
  // The ends are put in order, so 20000 20 becomes 20 to 20000; a single number makes no range.
  EXPECT_EQ(Tok("Graph_xAxis_Range 20000 20").ValueRange(), (TRange{20, 20000}));
  EXPECT_EQ(Tok("Graph_xAxis_Range 20").ValueRange(), InvalidRange());
  struct FlagCase {
    const char* Line;
    bool Value;
  } flags[] = {{"Graph_New true", true}, {"Graph_New TRUE", true}, {"Graph_New 1", true},
               {"Graph_New 0", false},   {"Graph_New False", false}};
  for (const FlagCase& f : flags) EXPECT_EQ(Tok(f.Line).ValueFlag(), f.Value) << f.Line;
  try {
    Tok("Graph_New yes").ValueFlag();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Formatting error false true");
  }
  EXPECT_EQ(Tok("Data_BaseUnit m/s2").ValueUnits(), ut_Acceleration);
  EXPECT_EQ(Tok("Data_BaseUnit W").ValueUnits(), ut_Power);
  EXPECT_EQ(Tok("Graph_xAxis_Type \"Logarithmic (+)\"").ValueAxisType(), st_LogPos);
  EXPECT_EQ(Tok("Graph_BodeType Mag").ValueDisplayType(false), bt_Ampl);
  EXPECT_EQ(Tok("Graph_BodeType Imag").ValueDisplayType(true), bt_Real);
  EXPECT_EQ(Tok("Data_Domain frequency").ValueWord(), dom_Frequency);
  // The commands come back as a bit set with one bit per command. One unknown word makes the whole
  // list throw, even after a valid one.
  EXPECT_EQ(Tok("Command Delete, Reset").Commands(), (1 << cmd_Delete) | (1 << cmd_Reset));
  EXPECT_THROW(Tok("Command Delete Now").Commands(), Exception);
  EXPECT_EQ(Tok("Param_Coord_x1 {a}").ValueTextNoBraces(), "a");
  EXPECT_EQ(Tok("Graph_Info").ValueText(), "");
  EXPECT_FALSE(Tok("Graph_Info").HasKeyValue());
}

TEST(LineTokeniser, KeyPrefixAndBlockMarkers) {
  TWekBlockStrings b;
  b.Prefix = "%";
  // The order is that of the bm_ constants: abscissa start, abscissa end, data start, data end.
  b.Markers = {"AbscStart", "AbscEnd", "DATA", "END"};
  TWekLineStrings l(0);
  l.SetBlockState(b, 0);
  l.Tokenise("%LastLine 5");  // the longest key, not "Line"
  EXPECT_EQ(l.Key(), wk_LastLine);
  // Other characters may stand between the prefix and the key, which is found at the end of the
  // word. The next line shows that the prefix may also be missing.
  l.Tokenise("%xx_Data_Format Real");
  EXPECT_EQ(l.Key(), wk_Data_Format);
  l.Tokenise("Data_Format Real");
  EXPECT_EQ(l.Key(), wk_Data_Format);
  l.Tokenise("%DATA 1 2");  // start marker at the end of the first word, with the prefix
  EXPECT_TRUE(l.HasMarker(bm_DataStart));
  EXPECT_EQ(Values(l), (std::vector<double>{1, 2}));
  // The data block is still open after this line; the returned bit is what the following line must
  // be given.
  EXPECT_EQ(l.CarriedBlocksAfter(), 1 << bm_DataStart);

  b.Prefix.clear();
  l.SetBlockState(b, 1 << bm_DataStart);
  l.Tokenise("DATA");  // carried: the start marker is not looked for again
  EXPECT_FALSE(l.HasMarker(bm_DataStart));
  // The end marker is taken out of the items and closes the block, so nothing is carried on.
  l.Tokenise("x END");
  EXPECT_TRUE(l.HasMarker(bm_DataEnd));
  EXPECT_EQ(Items(l), (std::vector<std::string>{"x"}));
  EXPECT_EQ(l.CarriedBlocksAfter(), 0);
  l.SetBlockState(b, 0);
  // Both markers on one line open and close the block at once, and neither remains as an item.
  l.Tokenise("AbscStart AbscEnd");
  EXPECT_TRUE(l.HasMarker(bm_AbscStart));
  EXPECT_TRUE(l.HasMarker(bm_AbscEnd));
  EXPECT_EQ(l.ItemCount(), 0);

  // Marker keys change the state for the following lines.
  TWekLineStrings k(0);
  k.Tokenise("StartString_Data 'Begin'");
  k.Tokenise("MatLab_DatasetDesc %%");
  EXPECT_EQ(k.GetBlockStrings().Markers[bm_DataStart], "Begin");
  EXPECT_EQ(k.GetBlockStrings().Prefix, "%%");

  // Lines share their block strings; a marker key changes only its own line's.
  const auto shared = std::make_shared<const TWekBlockStrings>(b);
  TWekLineStrings before(0), changing(1);
  before.SetBlockState(shared, 0);
  changing.SetBlockState(shared, 0);
  changing.Tokenise("StartString_Data Other");
  EXPECT_EQ(changing.GetBlockStrings().Markers[bm_DataStart], "Other");
  EXPECT_EQ(before.GetBlockStrings().Markers[bm_DataStart], "DATA");
  EXPECT_EQ(shared->Markers[bm_DataStart], "DATA");
}

TEST(LineTokeniser, CopiesKeepItemsAndValuesOfTheirOwn) {
  TWekLineStrings a = Tok("\"a b\"\t12.05.2020 10:00\t1.5\tnan");
  TWekLineStrings b = a;
  TWekLineStrings c(7);
  c = b;
  // The source is overwritten and one copy extended after copying, so storage shared by mistake
  // would show in the checks of b and c.
  a.Tokenise("other 9");
  b.AddValue(ik_Number, 9, false, 3.0);
  for (const TWekLineStrings* l : {&b, &c}) {
    EXPECT_EQ(Items(*l), (std::vector<std::string>{"a b", "12.05.2020 10:00", "1.5", "nan"}));
    EXPECT_EQ(l->Attachment(1).Kind, ik_DateTime);
    EXPECT_EQ(l->Attachment(3).Column, 3);
    EXPECT_EQ(l->Value(0).Kind, ik_DateTime);
    EXPECT_TRUE(l->Value(2).Invalid);
  }
  // The three values are the joined date-time, 1.5 and the invalid nan; the added one reaches b
  // but not c.
  EXPECT_EQ(b.ValueCount(), 4);
  EXPECT_EQ(b.Value(3).Value, 3.0);
  EXPECT_EQ(c.ValueCount(), 3);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"other", "9"}));
  TWekLineStrings moved = std::move(c);
  EXPECT_EQ(moved.ItemCount(), 4);
  EXPECT_EQ(moved.Item(0), "a b");
}

// Offsets, lengths and columns are kept one, two or four bytes wide, as wide as the line
// needs: items past each width's end keep their texts, columns and kinds, in copies too.
TEST(LineTokeniser, ItemsPastEachWidthKeepTextsAndColumns) {
  // The rows go past the one-byte limit of 255 and the two-byte limit of 65535 in turn: 300 and
  // 70000 items for the columns, words of 300 and 70000 letters for the lengths.
  struct Case {
    int32_t Items;
    size_t WordLength;
  } cases[] = {{3, 2}, {250, 1}, {300, 1}, {40, 300}, {2, 70000}, {70000, 1}};
  for (const Case& c : cases) {
    std::string line;
    std::vector<std::string> words;
    for (int32_t i = 0; i < c.Items; ++i) {
      // Numbers and words in turn, each word of its own letters.
      std::string w = i % 2 == 0 ? std::to_string(i) + ".5" : std::string(c.WordLength, static_cast<char>('a' + i % 26));
      line += (i ? " " : "") + w;
      words.push_back(std::move(w));
    }
    TWekLineStrings l = Tok(line);
    TWekLineStrings copy(1);
    // Assigned to an existing line rather than constructed from l, so the assignment has to take
    // over the widths as well.
    copy = l;
    for (const TWekLineStrings* x : {&l, &copy}) {
      ASSERT_EQ(x->ItemCount(), c.Items) << c.Items << " " << c.WordLength;
      // Words at even positions are numbers, so an odd count has one more number than texts: 3
      // items give 2 values.
      ASSERT_EQ(x->ValueCount(), (c.Items + 1) / 2);
      for (int32_t i : {0, 1, c.Items / 2, c.Items - 2, c.Items - 1}) {
        if (i < 0) continue;
        EXPECT_EQ(x->Item(i), words[static_cast<size_t>(i)]) << c.Items << " " << i;
        EXPECT_EQ(x->Attachment(i).Column, i);
        EXPECT_EQ(x->Attachment(i).Kind, i % 2 == 0 ? ik_Number : ik_Text);
      }
      // The last even position: for 300 items 299 / 2 * 2 = 298, whose word is "298.5".
      const int32_t last = (c.Items - 1) / 2 * 2;
      EXPECT_EQ(x->ColumnValue(last, false), last + 0.5);
    }
  }
}

// A file of short lines keeps one line object per line: a line of two numbers and a word (12
// bytes in the file) takes its object, its values and its items in under 130 bytes.
TEST(LineTokeniser, AShortLineTakesLittleMemory) {
  const TWekLineStrings l = Tok("123.4 80 dB");
  ASSERT_EQ(l.ValueCount(), 2);
  EXPECT_LE(l.AllocatedBytes(), 130u);
  // An empty line takes no memory beyond the object itself.
  EXPECT_EQ(Tok("").AllocatedBytes(), sizeof(TWekLineStrings));
}

// Tab rows that group thousands ("1,034.91", "1.034,91", or "1,250" beside "85.3" in one row):
// each grouped number, and one of whole thousands ("12,126", "12.126"), loses its group marks;
// without such a row a comma stays a decimal comma, and rows of other separators stay as they
// are.
TEST(LineTokeniser, ThousandsGroupedInTabRowsReadWhole) {
  const struct {
    TStringVector In, Out;
  } cases[] = {
      {{"\"Frequency [Hz]\"\t\"SPL\"", "999.756\t92.5", "1,034.91\t92.1", "12,126 \t 92.3", "-1,000,000\t1"},
       {"\"Frequency [Hz]\"\t\"SPL\"", "999.756\t92.5", "1034.91\t92.1", "12126 \t 92.3", "-1000000\t1"}},
      {{"20,5\t47,5", "1.034,91\t92,1", "12.126\t92,3"}, {"20,5\t47,5", "1034,91\t92,1", "12126\t92,3"}},
      {{"20,5\t47,5", "12,126\t92,3"}, {"20,5\t47,5", "12,126\t92,3"}},
      {{"1,034.91\t92.1", "12,126 92,3", "1,2345\t5", "12,126.5.5\t1"},
       {"1034.91\t92.1", "12,126 92,3", "1,2345\t5", "12,126.5.5\t1"}},
      // a spreadsheet's formatted columns copied: whole thousands beside decimals of the other mark
      {{"800\t85.3", "1,000\t86.1", "20,000\t-3.5"}, {"800\t85.3", "1000\t86.1", "20000\t-3.5"}},
      {{"800\t85,3", "1.000\t86,1"}, {"800\t85,3", "1000\t86,1"}},
      {{"1,250\t85", "1.250\t3"}, {"1,250\t85", "1.250\t3"}},
  };
  for (const auto& c : cases) {
    TStringVector lines = c.In;
    // The lines are judged together, in place. "12,126" becomes 12126 beside "1,034.91" but stays
    // as it is beside "20,5". "1,2345" has no group of three, "12,126.5.5" is no number and
    // "12,126 92,3" has no tab, so these stay too. "1,250" and "1.250" with whole numbers beside
    // them give no hint and are left alone.
    UngroupThousands(lines);
    EXPECT_EQ(lines, c.Out) << c.In[1];
  }
}

TEST(LineTokeniser, SemicolonSplit) {
  const TStringVector in{"1.5;2.5", "a 'x;y' [p;q];b", "  ; whole; line", "end;", "no semicolon here"};
  // Semicolons inside quotes or brackets do not split. A line that begins with one, after blanks,
  // is a comment and stays whole. The semicolon at the end of "end;" leaves an empty line behind
  // it.
  const TStringVector expected{"1.5", "2.5", "a 'x;y' [p;q]", "b", "  ; whole; line", "end", "", "no semicolon here"};
  EXPECT_EQ(SplitAtSemicolons(in), expected);
  TStringVector moved = in;
  // The call that takes over its argument must give the same result as the one that copies; moved
  // is a separate copy, so in stays intact.
  EXPECT_EQ(SplitAtSemicolons(std::move(moved)), expected);
}

// Gives each line its index as its id, which is why FindLineById(l, 3) below finds &l[3].
std::vector<TWekLineStrings> Lines(const std::vector<std::string>& Text, const TWekBlockStrings& B = {}) {
  std::vector<TWekLineStrings> out;
  TWekBlockSet carried = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    TWekLineStrings l(static_cast<int32_t>(i));
    l.SetBlockState(B, carried);
    l.Tokenise(Text[i]);
    // Read after Tokenise, because the line's own markers decide which blocks stay open for the
    // next.
    carried = l.CarriedBlocksAfter();
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<int32_t> Breaks(const std::vector<TWekLineStrings>& L) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < L.size(); ++i)
    if (L[i].IsBreak()) out.push_back(static_cast<int32_t>(i));
  return out;
}

TEST(LineBlocks, FindBlock) {
  TWekBlockStrings b;
  // With no end marker set, the block has to end where the data stops.
  b.Markers = {"", "", "DATA", ""};
  auto l = Lines({"head", "DATA", "1 2", "", "3 4", "text", "5 6"}, b);
  int32_t s = 0, e = 0;
  FindBlock(1 << bm_DataStart, l, s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 4);  // ends before the first line that does not begin with data
  l = Lines({"head", "DATA", "1 2", "3 4"}, b);
  FindBlock(1 << bm_DataStart, l, s, e);
  EXPECT_EQ(e, 3);

  b.Markers = {"X", "XEND", "DATA", "END"};
  l = Lines({"X 1 2 XEND", "DATA", "1 2", "END", "3"}, b);
  FindBlock((1 << bm_AbscStart) | (1 << bm_AbscEnd), l, s, e);
  // Start and end marker stand on one line, so the block is that line alone.
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
  FindBlock((1 << bm_DataStart) | (1 << bm_DataEnd), l, s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 3);
  // Asking for no marker finds no block, and both ends are set to -1 rather than left at their old
  // values.
  FindBlock(0, l, s, e);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(e, -1);
  EXPECT_EQ(FindLineById(l, 3), &l[3]);
  EXPECT_EQ(FindLineById(l, 9), nullptr);
}

TEST(LineBlocks, MarkDataSetBreaks) {
  // Text between runs splits them; the break after the last set is cleared again.
  auto l = Lines({"1 2", "2 3", "label", "1 5", "2 6", "tail"});
  MarkDataSetBreaks(l);
  // The break sits on the label line. "tail" gets none, since no data set follows it.
  EXPECT_EQ(Breaks(l), (std::vector<int32_t>{2}));

  // An empty line where the abscissa turns back starts a new data set.
  l = Lines({"1 1", "2 2", "3 3", "", "1 4", "2 5"});
  MarkDataSetBreaks(l);
  // The abscissa falls from 3 back to 1 across the gap, and the empty line itself carries the
  // break.
  EXPECT_EQ(Breaks(l), (std::vector<int32_t>{3}));

  // The abscissa goes on rising: the empty line is no break.
  l = Lines({"1 1", "2 2", "", "3 3", "4 4"});
  MarkDataSetBreaks(l);
  EXPECT_TRUE(Breaks(l).empty());

  // Explicit data blocks: the line after each end marker is a break.
  TWekBlockStrings b;
  b.Markers = {"", "", "DATA", "END"};
  l = Lines({"DATA", "1 1", "END", "DATA", "1 2", "END", "x"}, b);
  MarkDataSetBreaks(l);
  EXPECT_EQ(Breaks(l), (std::vector<int32_t>{3}));
}

}  // namespace
}  // namespace kelo
