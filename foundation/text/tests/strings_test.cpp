/*
 * Checks the string utilities with GoogleTest, mostly through tables of cases run in a loop that
 * streams the input into the failure message. Outputs are often preset to "stale" or a marker
 * number, which shows whether a function overwrites, clears or leaves them. Two helpers set the
 * scene: one supplies writable buffers for the functions that cut in place, the other switches to
 * a locale with a decimal comma and restores the former one when its scope ends.
 */
#include "foundation/text/strings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kelo {
namespace {

// A writable zero-terminated copy for the in-place scanners.
struct Buffer {
  // The range constructor copies the characters without a terminator, so one is added here.
  explicit Buffer(const std::string& S) : Data(S.begin(), S.end()) { Data.push_back('\0'); }
  // Points into Data, so it is valid only while the Buffer lives. Scanners may move a copy of this
  // pointer; P() still gives the start.
  char* P() { return Data.data(); }
  std::vector<char> Data;
};

// Switches LC_ALL to a locale with a decimal comma for one scope.
class CommaLocale {
 public:
  CommaLocale() {
    const char* Old = std::setlocale(LC_ALL, nullptr);
    // setlocale returns storage that a later call may overwrite, so the name is copied before the
    // locale changes.
    Saved = Old ? Old : "C";
    // The same locale goes by different names on different systems; the first one installed wins.
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
      if (std::setlocale(LC_ALL, Name)) {
        Active = true;
        break;
      }
  }
  // Running in the destructor restores the locale even when an ASSERT or a skip leaves the test
  // early.
  ~CommaLocale() { std::setlocale(LC_ALL, Saved.c_str()); }
  // Stays false when none of the names is installed; a test must look at it first, as the locale
  // is then unchanged.
  bool Active = false;

 private:
  std::string Saved;
};

// ---------------------------------------------------------------- tests

TEST(Strings, EmptinessAndBlankness) {
  EXPECT_TRUE(IsEmptyStr(""));
  EXPECT_TRUE(IsNotEmptyStr(" "));
  EXPECT_TRUE(IsEmptyPChar(nullptr));
  EXPECT_TRUE(IsEmptyPChar(""));
  EXPECT_TRUE(IsNotEmptyPChar("x"));
  // A line feed and a two-byte UTF-8 character are both content here, although trimming would
  // remove the line feed.
  struct Case {
    const char* S;
    bool Blank;
  } Cases[] = {{"", true}, {" \t ", true}, {" a ", false}, {"\n", false}, {"\xC2\xA0", false}};
  for (const auto& C : Cases) {
    EXPECT_EQ(IsBlankStr(C.S), C.Blank) << C.S;
    EXPECT_EQ(IsBlankPChar(C.S), C.Blank) << C.S;
  }
  // Kept out of the table because IsBlankStr has no null counterpart.
  EXPECT_TRUE(IsBlankPChar(nullptr));
  EXPECT_TRUE(ContainsTab("a\tb"));
  EXPECT_FALSE(ContainsTab("a b"));
}

TEST(Strings, EqualTextFoldsOnlyAsciiCase) {
  EXPECT_TRUE(EqualText("Hz", "hZ"));
  EXPECT_TRUE(EqualText("", ""));
  // Different lengths are unequal at once; nothing is trimmed before comparing.
  EXPECT_FALSE(EqualText("Hz", "Hz "));
  EXPECT_FALSE(EqualText("\xC3\xA4", "\xC3\x84"));  // ä and Ä are different bytes
  EXPECT_FALSE(EqualText("[", "{"));                 // 0x5B and 0x7B differ by the case bit but are no letters
}

// ---------------------------------------------------------------- trimming and cleaning

TEST(Strings, Trimming) {
  EXPECT_EQ(TrimSeparators(" ;a, b;| "), "a, b");
  // With nothing but separators the two scans meet and the result is empty.
  EXPECT_EQ(TrimSeparators(",;|"), "");
  EXPECT_EQ(TrimSeparators("\xC3\xA4;"), "\xC3\xA4");  // bytes of UTF-8 letters are kept
  EXPECT_EQ(TrimText("\t x y \r\n"), "x y");
  // The explicit length is needed: built from the bare literal, the string would end at its first
  // zero byte and be empty.
  EXPECT_EQ(TrimText(std::string("\0a\0", 3)), "a");
  // The literal holds an 'a' and three backslashes; the whole run at the end goes, not just one.
  EXPECT_EQ(TrimRightChar("a\\\\\\", '\\'), "a");
  EXPECT_EQ(TrimRightChar("\\\\", '\\'), "");
  EXPECT_EQ(TrimRightChar("ab", '\\'), "ab");
}

TEST(Strings, CollapseMaskAndRemove) {
  // Holds three runs of blanks: at the start, in the middle with a tab and line feed, and at the
  // end.
  const std::string S = "  a \t\n b  ";
  EXPECT_EQ(CollapseBlanks(S, ';'), ";a;b;");  // a visible replacement survives the final trim
  EXPECT_EQ(CollapseBlanks(S, ' '), "a b");
  EXPECT_EQ(CollapseBlanks("", ' '), "");

  EXPECT_EQ(MaskChars("a,b;c", MakeCharSet(",;")), "a b c");
  // An empty set masks nothing, unlike in RemoveChars, where it stands for blank and tab.
  EXPECT_EQ(MaskChars("abc", TCharSet()), "abc");
  EXPECT_EQ(RemoveChars("a b\tc", TCharSet()), "abc");  // the empty set means blank and tab
  EXPECT_EQ(RemoveChars("a-b_c d", MakeCharSet("-_")), "abc d");
  EXPECT_EQ(RemoveChars("\xC3\xA4x", MakeCharSet("x")), "\xC3\xA4");
}

TEST(Strings, TrimTrailingZeros) {
  // Covers three paths: fractions that lose zeros and perhaps the point, texts that shrink to
  // nothing or a bare sign and become "0", and texts without a point or with an exponent that come
  // back as they are.
  struct Case {
    const char* In;
    const char* Out;
  } Cases[] = {{"12.500", "12.5"}, {"12.000", "12"}, {"0.000", "0"},   {"1200", "1200"}, {"", "0"},
               {".000", "0"},      {"-.0", "0"},     {"-1.50", "-1.5"}, {"1.5E+20", "1.5E+20"},
               {"2.50e-10", "2.50e-10"}};
  for (const auto& C : Cases) EXPECT_EQ(TrimTrailingZeros(C.In), C.Out) << C.In;
}

TEST(Strings, FormatFixedTrimmed) {
  // The rows aim at single steps of the rounding. 0.125 keeps "12" and rounds on the following '5'
  // to 0.13; 9.999 carries through all its kept nines to 10; 1e-5 with 4 digits keeps nothing,
  // while 6 digits need zeros padded in front. 123456789012345.6 has exactly 15 integer digits,
  // the most that fixed notation is used for.
  struct Case {
    int32_t Digits;
    double X;
    const char* Out;
  } Cases[] = {
      {2, 3.14159, "3.14"},
      {3, 2.5, "2.5"},
      {0, 2.5, "3"},      // halves away from zero
      {0, -2.5, "-3"},
      {2, 0.125, "0.13"},
      {2, 0.995, "1"},    // rounded on the 15 significant digits, not on the binary value
      {2, 9.999, "10"},
      {2, -0.001, "0"},   // no negative zero
      {4, 1e-5, "0"},
      {6, 1e-5, "0.00001"},
      {15, 0.1, "0.1"},   // at most 15 significant digits: no binary noise
      {18, 1.0 / 3, "0.333333333333333"},
      {3, 1234567.891, "1234567.891"},
      {2, -1234.5, "-1234.5"},
      {0, 123456789012345.6, "123456789012346"},
      {-3, 7.25, "7"},
      {5, 0.0, "0"},
      {2, std::nan(""), "NAN"},
      {2, -HUGE_VAL, "-INF"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FormatFixedTrimmed(C.Digits, C.X), C.Out) << C.X;
  // Beyond 15 integer digits fixed notation would invent digits.
  EXPECT_EQ(FormatFixedTrimmed(2, 1e20), "1e+20");
}

TEST(Strings, NumberTextIgnoresTheLocale) {
  CommaLocale L;
  // Without a decimal comma in force the checks below would pass even for code that depends on the
  // locale, so the test is skipped instead.
  if (!L.Active) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(FormatFixedTrimmed(2, 3.14159), "3.14");
  TStringVector List;
  // Plain printf formatting would write "1,50" under this locale.
  AddFormatted(List, "%.2f|%d|%s", 1.5, 42, "x");
  // ASSERT rather than EXPECT, because the next line indexes the list and must not run on an empty
  // one.
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0], "1.50|42|x");
  TZahlVector V;
  // The comma must still separate items here and not be read as a decimal sign.
  EXPECT_EQ(ParseFloatList("1.5, 2.25", 5, V), 2);
  EXPECT_EQ(V[1], 2.25);
  std::string Name;
  double X = 0;
  EXPECT_TRUE(SplitTrailingNumber("Curve 1.5", Name, X));
  EXPECT_EQ(X, 1.5);
}

TEST(Strings, RepeatStr) {
  EXPECT_EQ(RepeatStr("ab", 3), "ababab");
  EXPECT_EQ(RepeatStr("ab", 0), "");
  EXPECT_EQ(RepeatStr("ab", -2), "");
  // An empty text returns before the size is computed, so a huge count costs nothing.
  EXPECT_EQ(RepeatStr("", 1000000000), "");
  // The limit is tested before memory is reserved, so the test does not allocate 3e9 bytes.
  EXPECT_THROW(RepeatStr("abc", 1000000000), EIntOverflow);  // 3e9 characters
}

TEST(Strings, AddFormattedAppendsLines) {
  TStringVector List{"first"};
  AddFormatted(List, "%s = %g", "x", 0.25);
  // Formatting to nothing still appends a line; the count of 4 below relies on it.
  AddFormatted(List, "%s", "");
  // Long enough to show that the result is sized by measuring: the line has 5002 characters with
  // its brackets.
  std::string Long(5000, 'y');
  AddFormatted(List, "<%s>", Long.c_str());
  ASSERT_EQ(List.size(), 4u);
  EXPECT_EQ(List[1], "x = 0.25");
  EXPECT_EQ(List[2], "");
  EXPECT_EQ(List[3], "<" + Long + ">");
}

// ---------------------------------------------------------------- in-place buffer operations

TEST(StringBuffers, TrimAndSkip) {
  Buffer B(" \t abc \r\n");
  char* P = B.P();
  TrimPChar(P);
  EXPECT_STREQ(P, "abc");
  // The pointer moved over the blank, tab and blank; the text itself was not shifted to the start
  // of the buffer.
  EXPECT_EQ(P, B.P() + 3);

  // Skipping already ends at the terminator here, so there is no tail left to cut.
  Buffer Blank("   ");
  P = Blank.P();
  TrimPChar(P);
  EXPECT_STREQ(P, "");

  // A single character is the boundary of the tail loop, which stops at length 1.
  Buffer One(" x ");
  P = One.P();
  TrimPChar(P);
  EXPECT_STREQ(P, "x");

  // A named variable is needed, as the functions take the pointer by reference.
  char* Null = nullptr;
  TrimPChar(Null);
  SkipLeadingBlanksPChar(Null);
  EXPECT_EQ(Null, nullptr);

  const char* C = "\n\t x y ";
  SkipLeadingBlanksPChar(C);
  // Only the front is skipped; the trailing blank remains.
  EXPECT_STREQ(C, "x y ");
}

TEST(StringBuffers, RemoveAndMask) {
  Buffer B(" a\tb  c\n");
  RemoveBlanksPChar(B.P());
  // The line feed stays because only blanks and tabs are removed.
  EXPECT_STREQ(B.P(), "abc\n");
  Buffer M("a;b,c");
  MaskCharsPChar(M.P(), MakeCharSet(";,"));
  EXPECT_STREQ(M.P(), "a b c");
  // Nothing to compare: these two calls pass by returning without touching the null pointer.
  RemoveBlanksPChar(nullptr);
  MaskCharsPChar(nullptr, MakeCharSet(";"));
}

TEST(StringBuffers, SplitAt) {
  // A separator of two characters, present twice: the cut is at the first one, and Rest must step
  // over both of its characters.
  Buffer B("key::value::more");
  char* Rest = nullptr;
  EXPECT_TRUE(SplitPCharAt(B.P(), Rest, "::"));
  EXPECT_STREQ(B.P(), "key");
  EXPECT_STREQ(Rest, "value::more");

  Buffer N("plain");
  // True although no separator was found: the result only says that there was something to split.
  EXPECT_TRUE(SplitPCharAt(N.P(), Rest, ","));
  EXPECT_STREQ(N.P(), "plain");
  EXPECT_EQ(Rest, N.P() + 5);  // at the terminator

  Buffer E("");
  EXPECT_FALSE(SplitPCharAt(E.P(), Rest, ","));
  EXPECT_EQ(Rest, E.P());
  Buffer S("a,b");
  // A missing separator must leave the buffer uncut, and the next check uses the same S again.
  EXPECT_FALSE(SplitPCharAt(S.P(), Rest, nullptr));
  EXPECT_EQ(Rest, S.P());
  EXPECT_FALSE(SplitPCharAt(S.P(), Rest, ""));
  EXPECT_FALSE(SplitPCharAt(nullptr, Rest, ","));
  EXPECT_EQ(Rest, nullptr);
}

TEST(StringBuffers, Brackets) {
  struct Case {
    const char* In;
    bool Curly;
    const char* Text;
    const char* After;
  } Cases[] = {
      {"[Section]rest", false, "Section", "rest"},
      {"[]x", false, "", "x"},
      {"[open", false, "", ""},  // no closing bracket: to the end
      {"x[a]", false, "", "x[a]"},
      {"{a[b]}c", true, "a[b]", "c"},
      {"[a]", true, "", "[a]"},
      {"", false, "", ""},
  };
  for (const auto& C : Cases) {
    // Preset so that the rows without an opening bracket show that Text is cleared even when P
    // does not move.
    std::string Text = "stale";
    const char* P = C.In;
    if (C.Curly) {
      ExtractCurlyBracket(P, Text);
    } else {
      ExtractSquareBracket(P, Text);
    }
    EXPECT_EQ(Text, C.Text) << C.In;
    EXPECT_STREQ(P, C.After) << C.In;
  }
  // The table goes through the const char* overloads; this part covers the one for writable
  // buffers.
  Buffer B("[k]v");
  char* P = B.P();
  std::string Text;
  ExtractSquareBracket(P, Text);
  EXPECT_EQ(Text, "k");
  EXPECT_STREQ(P, "v");
  const char* Null = nullptr;
  ExtractCurlyBracket(Null, Text);
  EXPECT_EQ(Text, "");
  EXPECT_EQ(Null, nullptr);
}

// ---------------------------------------------------------------- searching and splitting

TEST(Strings, LastPos) {
  // The row "aa" in "aaa" has overlapping matches: the last one starts at the second character, so
  // 2 is expected.
  struct Case {
    const char* Sub;
    const char* S;
    int32_t Pos;
  } Cases[] = {{".", "a.b.", 4}, {"ab", "xabab", 4}, {"ab", "xab", 2}, {"", "abc", 0},
               {"a", "", 0},     {"abcd", "abc", 0}, {"z", "abc", 0},  {"aa", "aaa", 2}};
  for (const auto& C : Cases) EXPECT_EQ(LastPos(C.Sub, C.S), C.Pos) << C.Sub << " in " << C.S;
}

TEST(Strings, SplitAtSeparator) {
  // "=x" and "abc" differ only in the result: an empty Left with a separator present is still a
  // split. The last row has an empty separator, which never splits.
  struct Case {
    const char* S;
    bool Last;
    const char* Sep;
    bool Found;
    const char* Left;
    const char* Right;
  } Cases[] = {
      {"key = value", false, "=", true, "key", "value"},
      {" abc ", false, "=", false, "abc", ""},
      {"a=b=c", false, "=", true, "a", "b=c"},
      {"a=b=c", true, "=", true, "a=b", "c"},
      {"path -> target", false, "->", true, "path", "target"},
      {"=x", false, "=", true, "", "x"},
      {"", false, "=", false, "", ""},
      {"a=b", false, "", false, "a=b", ""},
  };
  for (const auto& C : Cases) {
    // Both outputs must be replaced in every row, also where nothing is found.
    std::string L = "stale", R = "stale";
    EXPECT_EQ(SplitAtSeparator(C.S, L, R, C.Last, C.Sep), C.Found) << C.S;
    EXPECT_EQ(L, C.Left) << C.S;
    EXPECT_EQ(R, C.Right) << C.S;
  }
}

TEST(Strings, ListItemIndex) {
  // "a,b" is not found in the list "a,b" because items are cut out before they are compared. An
  // empty Text gives 0 even where the list has an empty item.
  struct Case {
    const char* Text;
    const char* List;
    const char* Sep;
    bool CaseSensitive;
    int32_t Index;
  } Cases[] = {
      {"ft", "cm,m,ft", ",", true, 3},  {"FT", "cm,m,ft", ",", true, 3},  // the last item ignores case
      {"CM", "cm,m,ft", ",", true, 0},  {"CM", "cm,m,ft", ",", false, 1},
      {"m", "cm,m,ft", ",", true, 2},   {"x", "cm,m,ft", ",", false, 0},
      {"", "cm,m", ",", false, 0},      {"cm", "", ",", false, 0},
      {"cm", "cm,m", "", false, 0},     {"b", "a||b||c", "||", true, 2},
      {"", "a,,b", ",", true, 0},       {"a,b", "a,b", ",", false, 0},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ListItemIndex(C.Text, C.List, C.Sep, C.CaseSensitive), C.Index) << C.Text << " in " << C.List;
}

// ---------------------------------------------------------------- numbers inside texts

TEST(StringNumbers, StartsAndIsNumber) {
  // The columns part where blanks lead or a word stands for the value: "  -.5" and "inf" are
  // number texts but do not start with a number. "." passes both, since only the beginning is
  // examined.
  struct Case {
    const char* S;
    bool Starts, IsNumber;
  } Cases[] = {
      {"1", true, true},      {".5", true, true},     {"-.5", true, true},  {"  -.5", false, true},
      {"+3", true, true},     {"-x", false, false},   {"e5", false, false}, {"inf", false, true},
      {" NaN", false, true},  {"info", false, false}, {"", false, false},   {"-", false, false},
      {"\t\n7", false, true}, {".", true, true},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(StartsNumber(C.S), C.Starts) << C.S;
    // The cast picks the string_view overload; the line above uses the pointer one.
    EXPECT_EQ(StartsNumber(std::string_view(C.S)), C.Starts) << C.S;
    EXPECT_EQ(IsNumberText(C.S), C.IsNumber) << C.S;
  }
  // Null is answered before a string_view is built from it, which would be undefined.
  EXPECT_FALSE(StartsNumber(static_cast<const char*>(nullptr)));
}

TEST(StringNumbers, IsNumberChar) {
  // Each character of the text against its expected verdict, without and with commas.
  struct Case {
    const char* S;
    // One '1' or '0' for each character of S. "1e" reads "10", as an 'e' with nothing behind it is
    // no number character.
    const char* Plain;
    const char* Comma;
  } Cases[] = {
      {"1.5", "111", "111"},   {"a-2", "011", "011"},   {"-.5", "111", "111"},   {"1e5", "111", "111"},
      {"1e-5", "1111", "1111"}, {"e5", "01", "01"},     {"1e", "10", "10"},     {"5.", "10", "10"},
      {"1,5", "101", "111"},   {",5", "01", "01"},      {"1,", "10", "10"},     {"x.y", "000", "000"},
      {"1E+x", "1000", "1000"},
  };
  for (const auto& C : Cases) {
    const int32_t N = static_cast<int32_t>(std::strlen(C.S));
    for (int32_t I = 1; I <= N; ++I) {
      // Positions count from 1, the verdict strings from 0.
      EXPECT_EQ(IsNumberChar(I, C.S, false), C.Plain[I - 1] == '1') << C.S << " @" << I;
      EXPECT_EQ(IsNumberChar(I, C.S, true), C.Comma[I - 1] == '1') << C.S << " @" << I << " commas";
    }
    // Positions just outside both ends are refused, not read.
    EXPECT_FALSE(IsNumberChar(0, C.S, true));
    EXPECT_FALSE(IsNumberChar(N + 1, C.S, true));
  }
}

TEST(StringNumbers, SplitTrailingNumber) {
  // "Curve 12" and "  abc  " show how Name is treated: behind a found number it keeps its blank,
  // without one the whole text is trimmed.
  struct Case {
    const char* S;
    bool Found;
    const char* Name;
    double Value;
  } Cases[] = {
      {"Curve 12", true, "Curve ", 12},
      {"Curve-5", true, "Curve", -5},
      {"Meas 3 left", true, "Meas ", 3},
      {"1e5", true, "", 100000},
      {"abc", false, "abc", 0},
      {"  abc  ", false, "abc", 0},
      {"Level 1e-3", true, "Level ", 0.001},  // an exponent's sign belongs to the number
      {"a+.5b", true, "a", 0.5},
      {"v1.2.3", false, "v1.2.3", 0},          // no number
      {"Freq 1,5", true, "Freq 1,", 5},         // commas are no number characters here
      {"", false, "", 0},
  };
  for (const auto& C : Cases) {
    std::string Name = "stale";
    double Value = -1;
    EXPECT_EQ(SplitTrailingNumber(C.S, Name, Value), C.Found) << C.S;
    EXPECT_EQ(Name, C.Name) << C.S;
    // Value is compared only for hits.
    if (C.Found) {
      EXPECT_DOUBLE_EQ(Value, C.Value) << C.S;
    }
  }
}

TEST(StringNumbers, SplitTrailingInteger) {
  // Where the float version reads "-5" and "1.25", only the digits count here, so "Curve-" and
  // "x1." are the names. The two long rows lie on either side of the 32-bit limit, and 2147483647
  // is the largest value accepted.
  struct Case {
    const char* S;
    bool Found;
    const char* Name;
    int32_t N;
  } Cases[] = {
      {"Curve 12", true, "Curve ", 12},
      {"Curve-5", true, "Curve-", 5},
      {"Meas 3 left", true, "Meas ", 3},
      {"x1.25", true, "x1.", 25},
      {"Take 99999999999", false, "Take 99999999999", 0},  // beyond 32 bits
      {"Take 2147483647", true, "Take ", 2147483647},
      {" none ", false, "none", 0},
  };
  for (const auto& C : Cases) {
    std::string Name = "stale";
    int32_t N = -1;
    EXPECT_EQ(SplitTrailingInteger(C.S, Name, N), C.Found) << C.S;
    EXPECT_EQ(Name, C.Name) << C.S;
    if (C.Found) {
      EXPECT_EQ(N, C.N) << C.S;
    }
  }
}

TEST(StringNumbers, SplitTaggedCaption) {
  // The first mark opens the tag and the last three characters close it, so "x $$$a$$$b$$$" has
  // the tag "a$$$b". "a$$$$$$" is the shortest form with a caption: both marks touch and the tag
  // is empty.
  struct Case {
    const char* S;
    bool Found;
    const char* Caption;
    const char* Tag;
  } Cases[] = {
      {"Graph 1 $$$C:\\data\\a.kelf$$$", true, "Graph 1", "C:\\data\\a.kelf"},
      {"abc$$$", false, "abc$$$", "stale"},
      {"  Plain caption ", false, "Plain caption", "stale"},
      {"a$$$$$$", true, "a", ""},
      {"abc$$$$", false, "abc$$$$", "stale"},  // the tag must not overlap the closing mark
      {"$$$tag$$$", true, "", "tag"},
      {"x $$$a$$$b$$$", true, "x", "a$$$b"},
  };
  for (const auto& C : Cases) {
    // "stale" in the table means that Tag was left alone, whereas Caption is set in every case.
    std::string Caption, Tag = "stale";
    EXPECT_EQ(SplitTaggedCaption(C.S, Caption, Tag), C.Found) << C.S;
    EXPECT_EQ(Caption, C.Caption) << C.S;
    EXPECT_EQ(Tag, C.Tag) << C.S;
  }
}

TEST(StringNumbers, ParseFloatList) {
  TZahlVector V;
  EXPECT_EQ(ParseFloatList("1.5, 2,3", 2, V), 2);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(V, (TZahlVector{1.5, 2}));
  EXPECT_EQ(ParseFloatList("", 3, V), 0);
  // The list from the call before must be gone: Values is cleared even when nothing is read.
  EXPECT_TRUE(V.empty());
  EXPECT_EQ(ParseFloatList(" -1e3 ,+.5,7.", 9, V), 3);
  EXPECT_EQ(V, (TZahlVector{-1000, 0.5, 7}));
  EXPECT_EQ(ParseFloatList("1,2,", 9, V), 2);  // a trailing comma ends the list
  EXPECT_EQ(ParseFloatList("1, 2", 0, V), 0);
  EXPECT_EQ(ParseFloatList("1e-400", 1, V), 1);  // underflow reads as zero
  EXPECT_EQ(V[0], 0);
  EXPECT_EQ(ParseFloatList("inf, NAN", 2, V), 2);
  EXPECT_TRUE(std::isinf(V[0]));
  EXPECT_TRUE(std::isnan(V[1]));

  // A lone blank throws although "" gives an empty list: the buffer is not empty, so one item is
  // cut out, and it trims to nothing. "infinity" fails because only the three-letter words are
  // accepted.
  for (const char* Bad : {"1,,2", "1, x", "1 2", "0x10", "1e999", "--1", " ", "infinity", "1;2"}) {
    EXPECT_THROW(ParseFloatList(Bad, 3, V), EConvertError) << Bad;
  }
  try {
    ParseFloatList("1,abc", 3, V);
    // Reached only when nothing was thrown, which would otherwise pass unnoticed.
    FAIL();
  } catch (const EConvertError& E) {
    // The message quotes the single item at fault, not the whole list.
    EXPECT_EQ(E.Message, "'abc' is not a valid floating point value");
  }
}

TEST(StringNumbers, ParseIntListAndVector) {
  TIntegerVector N;
  EXPECT_EQ(ParseIntList("1, -2 ,+3", 5, N), 3);
  EXPECT_EQ(N, (TIntegerVector{1, -2, 3}));
  for (const char* Bad : {"1.5", "2147483648", "1,", "1,,2", "- 1"}) {
    // Not an error: the comma at the end closes the list, so this row expects one number and skips
    // the check for an exception.
    if (std::string(Bad) == "1,") {
      EXPECT_EQ(ParseIntList(Bad, 5, N), 1);  // trailing comma
      continue;
    }
    EXPECT_THROW(ParseIntList(Bad, 5, N), EConvertError) << Bad;
  }

  // The nines mark the coordinates that are not given; the call with "4" below must leave two of
  // them.
  T3Vector V{9, 9, 9};
  EXPECT_EQ(ParseVector3("1, 2.5, -3", V), 3);
  EXPECT_EQ(V, (T3Vector{1, 2.5, -3}));
  V = {9, 9, 9};
  EXPECT_EQ(ParseVector3("4", V), 1);
  EXPECT_EQ(V, (T3Vector{4, 9, 9}));
  // The fourth number is ignored and not counted.
  EXPECT_EQ(ParseVector3("1,2,3,4", V), 3);
  EXPECT_THROW(ParseVector3("1,,3", V), EConvertError);
}

}  // namespace
}  // namespace kelo
