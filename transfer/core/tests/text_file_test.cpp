#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "curvedata/model/curve.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "transfer/core/export_main.h"
#include "transfer/core/tests/same_text_sets.h"
#include "transfer/core/text_file.h"

namespace kelo {
namespace {

std::vector<std::unique_ptr<TWekDataSetText>> Import(const std::string& Text, TWekTextFile* Keep = nullptr,
                                                     const TWekImportCtrlFiles* Files = nullptr) {
  TWekTextFile local(Files, false);
  TWekTextFile& f = Keep ? *Keep : local;
  f.LoadFromText(Text);
  return ReadTextDataSets(f);
}

// Text read with a desktop control file (line and log settings come only from control files).
std::vector<std::unique_ptr<TWekDataSetText>> ImportWith(const std::string& Ctrl, const std::string& Text) {
  const auto files = TWekImportCtrlFiles::CreateDesktop("DesktopCheckWithLinkFilter=false\n" + Ctrl);
  return Import(Text, nullptr, files.get());
}

// The data sets of a file read the fast way against those of the tokenised way: equal to the bit.
void ExpectSameSets(const std::vector<std::unique_ptr<TWekDataSetText>>& Full,
                    const std::vector<std::unique_ptr<TWekDataSetText>>& Fast) {
  EXPECT_EQ(same_sets::SetsDifference(Full, Fast), "");
}

std::string ErrorOf(const std::string& Text, const std::string& Ctrl = "") {
  try {
    if (Ctrl.empty())
      Import(Text);
    else
      ImportWith(Ctrl, Text);
  } catch (const Exception& e) {
    return e.Message.substr(0, e.Message.find("\r\n\r\n"));
  }
  return "";
}

TEST(TextFile, ColumnLayouts) {
  struct Case {
    const char* Text;
    std::vector<double> X;
    std::vector<std::vector<double>> Cols;
  };
  const Case cases[] = {
      // a short line leaves its missing column at 0
      {"1 10 100\n2 20 200\n3 30\n", {1, 2, 3}, {{10, 20, 30}, {100, 200, 0}}},
      {"SkipFirstColumn=true\n9 1 10\n9 2 20\n", {1, 2}, {{10, 20}}},
      {"SkipFirstRow=true\n0 0\n1 10\n2 20\n", {1, 2}, {{10, 20}}},
      {"SingleColDataType=FirstDelta\n0.5\n3 4\n5\n", {0, 0.5, 1}, {{3, 4, 5}}},
      {"SingleColDataType=AutoAbsc\nSkipFirstRow=true\n7 7 7\n1 2\n3\n", {0, 1, 2}, {{1, 2, 3}}},
      {"SingleColDataType=JustAbsc\n5 6\n", {5, 6}, {{0, 0}}},
      {"StartString_Absc=Absc\nEndString_Absc=AbscEnd\nStartString_Data=Data\nAbsc\n1 2\n3\nAbscEnd\nData\n10\n20\n30\n",
       {1, 2, 3},
       {{10, 20, 30}}},
      // a file cut off in a number's exponent: that item is no number (not -7.9183221), as a
      // text would be: the short line's column stays 0, a line beginning with it is no data
      {"1 10\n2 20\n3 -7.9183221e-", {1, 2, 3}, {{10, 20, 0}}},
      {"1 10\n2 20\n3e-", {1, 2}, {{10, 20}}},
      // unsorted with a nan point
      {"2 20\nnan 5\n1 10\n", {1, 2}, {{10, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    auto sets = Import(c.Text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    ASSERT_EQ(d.PointCount, static_cast<int32_t>(c.X.size()));
    ASSERT_EQ(d.ColumnCount, static_cast<int32_t>(c.Cols.size()));
    for (size_t i = 0; i < c.X.size(); ++i) {
      EXPECT_DOUBLE_EQ(d.Abscissa[i], c.X[i]);
      for (size_t k = 0; k < c.Cols.size(); ++k) EXPECT_DOUBLE_EQ(d.ValueColumns[k][i], c.Cols[k][i]);
    }
  }
}

TEST(TextFile, Errors) {
  EXPECT_EQ(ErrorOf(""), "Could not locate data-values in import-file.");
  // One number a line is a column of samples (TextHeading.ColumnOfSamples) unless settings say otherwise.
  EXPECT_EQ(ErrorOf("SkipFirstColumn=true\n1\n2\n3\n"), "Missing ordinate values.");
  EXPECT_EQ(ErrorOf("Data_Format=Real\n1\n2\n3\n"), "Missing ordinate values.");
  EXPECT_EQ(ErrorOf("StartString_Absc=Absc\nEndString_Absc=AbscEnd\nAbsc\n1 2\nAbscEnd\n1 1\n2 2\n3 3\n"),
            "Number of abscissa points does not fit number of values.");
  EXPECT_EQ(ErrorOf("StartString_Absc=Absc\nEndString_Absc=AbscEnd\nAbscEnd\n1 2\nAbsc\n"),
            "Error with separate abscissa block-identifiers.");
  EXPECT_EQ(ErrorOf("SingleColDataType=FirstDelta\n0.5\n"), "Missing ordinate values.");
}

// Points whose value is "nan" or "inf" are dropped and counted, as those of such an abscissa
// are: never shown as a value of 0.
TEST(TextFile, ValuesThatAreNoNumberDropTheirPoint) {
  for (const char* text : {"Freq SPL\n100 80\n200 nan\n300 inf\n400 83\n500 84\n",
                           "SingleColDataType=AutoAbsc\n80 nan inf 83 84\n"}) {
    auto sets = Import(text);
    ASSERT_EQ(sets.size(), 1u) << text;
    const TWekDataSetText& d = *sets[0];
    ASSERT_EQ(d.PointCount, 3) << text;
    EXPECT_EQ(d.ValueColumns[0][0], 80.0) << text;
    EXPECT_EQ(d.ValueColumns[0][1], 83.0) << text;
    EXPECT_NE(d.Settings->Report.find("Number of removed \"NaN\" and \"Inf\" points: 2"), std::string::npos)
        << d.Settings->Report;
  }
}

// Rows that begin with a date and no time of day are data, the date read as it is read when a
// time follows.
TEST(TextFile, DatedRowsWithoutTimeAreData) {
  const std::string iso = "DateSeparator=-\nDateFormat=YMD\n";
  auto dated = Import(iso + "2024-03-01 12.5\n2024-03-02 13.5\n2024-03-04 14\n");
  auto timed = Import(iso + "2024-03-01 00:00:00 12.5\n2024-03-02 00:00:00 13.5\n2024-03-04 00:00:00 14\n");
  ASSERT_EQ(dated.size(), 1u);
  ASSERT_EQ(timed.size(), 1u);
  ASSERT_EQ(dated[0]->PointCount, 3);
  ASSERT_EQ(timed[0]->PointCount, 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dated[0]->Abscissa[i], timed[0]->Abscissa[i]) << i;
    EXPECT_EQ(dated[0]->ValueColumns[0][i], timed[0]->ValueColumns[0][i]) << i;
  }
  EXPECT_EQ(dated[0]->Abscissa[2] - dated[0]->Abscissa[0], 3.0);  // days
  EXPECT_EQ(dated[0]->Settings->Data.IsDateAbscissa, timed[0]->Settings->Data.IsDateAbscissa);
  EXPECT_EQ(dated[0]->Settings->Graph.Axes[0].Type, timed[0]->Settings->Graph.Axes[0].Type);
}

// Quoted text keeps every byte: one that is no UTF-8 is read as Windows-1252.
TEST(TextFile, QuotedTextKeepsBytesOfWindowsPrograms) {
  auto sets = Import("Graph_Caption=\"p\xB5x \x80 5\xB0\"\n1 2\n2 3\n3 4\n");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->Settings->Graph.Caption, "p\xC2\xB5x \xE2\x82\xAC 5\xC2\xB0");
  auto utf8 = Import("Graph_Caption=\"p\xC2\xB5x\"\n1 2\n2 3\n3 4\n");
  EXPECT_EQ(utf8[0]->Settings->Graph.Caption, "p\xC2\xB5x");
}

// The heading line of a log table is its abscissa row: its first word names the parameter
// column, not the abscissa, which is guessed from its numbers.
TEST(TextFile, LogTableHeadingNamesNoAbscissa) {
  const std::string ctrl = "Log_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n";
  auto sets = ImportWith(ctrl,
                         "Time Info 100 200 400\n"
                         "01.03.2024 10:00:00 80 81 82\n"
                         "01.03.2024 11:00:00 83 84 85\n");
  ASSERT_EQ(sets.size(), 1u);
  const TWekDataSetText& d = *sets[0];
  ASSERT_EQ(d.PointCount, 3);
  EXPECT_EQ(d.Abscissa[0], 100.0);
  EXPECT_EQ(d.Abscissa[2], 400.0);
  EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Frequency);
  EXPECT_TRUE(d.Settings->IsKeyDerived(wk_Data_Format));
  EXPECT_NE(d.Settings->Graph.Axes[0].Units, ut_Time);
}

// A frequency response published as "frequency,raw" with values below zero is a level in dB,
// never a power (a power axis cannot show negative values).
TEST(TextFile, UnnamedValuesBelowZeroAreLevels) {
  auto sets = Import("frequency,raw\n20,-14\n100,-10.5\n1000,0\n10000,2\n20000,-3\n");
  ASSERT_EQ(sets.size(), 1u);
  const TWekCtrlImport& s = *sets[0]->Settings;
  EXPECT_EQ(s.Data.Format, df_LeveldB);
  EXPECT_NE(s.Data.DataKind.DBLevelType, dbl_Power);
  EXPECT_NE(s.Data.BaseUnit, ut_Power);
  EXPECT_NEAR(20 * std::log10(sets[0]->CurveValue(0, 0).Re / s.LevelReference()), -14, 1e-9);
}

TEST(TextFile, SingleLineIsCommaTextAndStreamStopsAtZero) {
  const std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / "kelo_one_line.txt";
  std::ofstream(p) << "Data_Format=Complex, StartLine=1";
  TWekTextFile f(nullptr, true);
  f.LoadFromFile(p.string());
  ASSERT_EQ(f.LineObjects.size(), 2u);
  EXPECT_EQ(f.LineObjects[0].Key(), wk_Data_Format);
  EXPECT_EQ(f.LineObjects[1].Key(), wk_StartLine);
  std::filesystem::remove(p);

  TWekTextFile s(nullptr, false);
  const std::string bytes("1 10\n2 20\n\0" "3 30\n", 15);
  s.LoadFromStream(std::vector<char>(bytes.begin(), bytes.end()));
  auto sets = ReadTextDataSets(s);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->PointCount, 2);
  EXPECT_EQ(sets[0]->Settings->SourceName(), "(From stream)");
}

// A word of over 16 megabytes (no blank, line break or separator in it) is no measurement text:
// refused at once with the line it is on. One line of 200 MB of digits once took half a minute
// to read as a single "number". A long line of short numbers parted by commas still reads.
TEST(TextFile, WordOfMegabytesIsRefused) {
  const std::string word(size_t{16} << 20 | 1, '7');
  const std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / "kelo_long_word.txt";
  struct Case {
    std::string Text;
    bool File;
    std::string Error;  // empty: the text reads
  };
  const std::string tail = " holds a word of more than 16777216 characters: this is no text of measurements";
  const Case cases[] = {
      {word, true, "Line 1 of \"" + p.string() + "\"" + tail},
      {word + "\n", false, "Line 1" + tail},
      {"Freq dB\n20 1\n" + std::string(word.size(), 'x') + "\n30 2\n", true, "Line 3 of \"" + p.string() + "\"" + tail},
      {"1 2 3\n4 5 6\n" + word + ",5\n", false, "Line 3" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 20));
    TWekTextFile f(nullptr, false);
    std::string error;
    try {
      if (c.File) {
        std::ofstream(p, std::ios::binary) << c.Text;
        f.LoadFromFile(p.string());
      } else {
        f.LoadFromText(c.Text);
      }
    } catch (const Exception& e) {
      error = e.Message;
    }
    EXPECT_EQ(error, c.Error);
  }
  std::string commas;
  for (int i = 0; i < 200000; ++i) commas += std::to_string(i % 100) + ".5,";
  commas += "1.5\n";
  std::ofstream(p, std::ios::binary) << commas;
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(p.string());
  const auto sets = ReadTextDataSets(f);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->PointCount, 200001);
  std::filesystem::remove(p);
}

TEST(TextFile, KnownExportAndCommandOnlyBlocks) {
  auto sets = Import("Freq dB Phase\n100 80 10\n200 81 20\n300 82 30\n400 83 40\n500 84 50\n");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->Settings->Data.Format, df_LeveldB_Phase);
  EXPECT_TRUE(sets[0]->Settings->Data.IsComplex);
  EXPECT_EQ(sets[0]->NumberOfCurves(), 1);

  TWekTextFile f(nullptr, false);
  auto cmd = Import("Command=Delete\nParam_Identifier=a\nParam_Identifier=b\nParam_Identifier=c\n", &f);
  ASSERT_EQ(cmd.size(), 3u);
  EXPECT_EQ(cmd[2]->CurveIdentifierText(0), "c");
}

TEST(TextFile, LogFile) {
  const std::string ctrl = "Log_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n";
  const std::string text =
      "x x 100 200 300\n"
      "01.02.2024 10:00:00 1 2 3\n"
      "01.02.2024 11:00:00 4 5 6\n"
      "nodate here 7 8 9\n"
      "02.02.2024 10:00:00 1 nan 3\n";
  auto sets = ImportWith(ctrl, text);
  ASSERT_EQ(sets.size(), 1u);
  const TWekDataSetText& d = *sets[0];
  ASSERT_EQ(d.ColumnCount, 3);
  ASSERT_EQ(d.PointCount, 3);
  EXPECT_EQ(d.Abscissa[2], 300.0);
  EXPECT_EQ(d.ValueColumns[1][0], 4.0);
  EXPECT_EQ(d.ValueColumns[2][1], 0.0);  // invalid value read as 0
  EXPECT_EQ(d.CurveName(0).substr(0, 16), "2024-02-01 10:00");
  const std::string& r = d.Settings->Report;
  EXPECT_NE(r.find("Total = 4\r\n    Read = 3\r\n    NaNs set to zero = 1"), std::string::npos) << r;
  EXPECT_NE(r.find("Missing parameter = 1"), std::string::npos) << r;

  EXPECT_EQ(ErrorOf("1 2 3\n4 5 6\n", "Log_ParamType=Date\nLog_RowNo_Start=-2\n"),
            "Log-file row-numbers are out of range.");
  EXPECT_EQ(ErrorOf("1 2 3\n", "Log_ParamType=Date\nLog_RowNo_Absc=40\n"),
            "Specified log-file-abscissa-row not found (Log_RowNo_Absc).");
  EXPECT_EQ(ErrorOf("1 2\nnone 1\n", "Log_ParamType=Date\nLog_RowNo_Absc=1\n").substr(0, 37),
            "Log-file: No valid data-values found.");
}

// Log lines "<date> <time> <values>" from 1 Feb 2024, 00:00, every Step minutes (midnight is
// crossed every 1440/Step lines). Form 0 "dd.mm.yyyy hh:mm:ss", 1 "m/d/yy h.mm.ss",
// 2 "yyyy-mm-dd hh:mm:ss.fff", 3 "dd.mm.yyyy hh:mm". Every 13th line holds a "nan".
std::string LogLines(int N, int Form, int Step = 7, const char* Eol = "\n", int First = 0) {
  std::string t;
  char buf[256];
  for (int i = First; i < First + N; ++i) {
    const int minutes = i * Step, day = 1 + minutes / 1440, h = minutes / 60 % 24, m = minutes % 60;
    int n = 0;
    if (Form == 0)
      n = std::snprintf(buf, sizeof buf, "%02d.02.2024 %02d:%02d:%02d", day, h, m, i % 60);
    else if (Form == 1)
      n = std::snprintf(buf, sizeof buf, "2/%d/24 %d.%02d.%02d", day, h, m, i % 60);
    else if (Form == 3)
      n = std::snprintf(buf, sizeof buf, "%02d.02.2024 %02d:%02d", day, h, m);
    else if (Form == 4)
      n = std::snprintf(buf, sizeof buf, "%02d.02.2024", day);  // a date without a time
    else
      n = std::snprintf(buf, sizeof buf, "2024-02-%02d %02d:%02d:%02d.%03d", day, h, m, i % 60, (i * 37) % 1000);
    for (int k = 0; k < 4; ++k) {
      if (i % 13 == 5 && k == 2)
        n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), " nan");
      else
        n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), " %.6g", (k - 1.5) * 0.731 * (i % 17 + 1) * 1e-3);
    }
    t += std::string(buf, static_cast<size_t>(n)) + Eol;
  }
  return t;
}

// Log lines of 34 bytes each, "dd.02.2024 hh:mm:ss vv.vvv vv.vvv", every 7 minutes from
// 1 Feb 2024 (midnight after line 205).
std::string FixedLogLines(int N, int First = 0) {
  std::string t;
  char buf[64];
  for (int i = First; i < First + N; ++i) {
    const int minutes = i * 7;
    std::snprintf(buf, sizeof buf, "%02d.02.2024 %02d:%02d:%02d %06.3f %06.3f\n", 1 + minutes / 1440, minutes / 60 % 24,
                  minutes % 60, i % 60, (i % 97) * 0.731, (i % 13) * 1.25);
    t += buf;
  }
  return t;
}

// Log lines of 1 to 6 numbers, the count changing from line to line.
std::string VaryingLogLines(int N) {
  std::string t;
  char buf[160];
  for (int i = 0; i < N; ++i) {
    const int minutes = i * 7;
    int n = std::snprintf(buf, sizeof buf, "%02d.02.2024 %02d:%02d:%02d", 1 + minutes / 1440, minutes / 60 % 24,
                          minutes % 60, i % 60);
    for (int k = 0; k < 1 + (i * 7 + i / 5) % 6; ++k)
      n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), k == 1 && i % 11 == 4 ? " nan" : " %.5g",
                         (k + 1) * 0.37 * (i % 23));
    t += std::string(buf, static_cast<size_t>(n)) + "\n";
  }
  return t;
}

// The same lines with tabs for blanks.
std::string Tabbed(std::string Text) {
  std::replace(Text.begin(), Text.end(), ' ', '\t');
  return Text;
}

// The same lines with tabs for blanks but the first of each line: date and time in one tab field.
std::string TabbedAfterTime(std::string Text) {
  bool first = true;
  for (char& c : Text) {
    if (c == '\n') first = true;
    if (c != ' ') continue;
    if (!first) c = '\t';
    first = false;
  }
  return Text;
}

constexpr const char* kLogCtrl =
    "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n";
// Rows of one item before their values (a date alone, or date and time in one tab field).
constexpr const char* kLogValuesCtrl =
    "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=2\n";

// Log files whose date lines are read into rows directly give what the tokeniser gives.
TEST(TextFile, LogRowsReadDirectlyEqualTheTokenisedPath) {
  struct Case {
    const char* Name;
    std::string Text;
    bool Direct;  // rows are read directly
    const char* Ctrl = kLogCtrl;
    bool Reads = false;  // the file reads without an error
  };
  const Case cases[] = {
      {"log, midnight crossed", "x x 1 2 3 4\n" + LogLines(300, 0), true, kLogCtrl},
      {"log, settings in the head, two-digit years",
       "DateSeparator=/\nDateFormat=MDY\nTimeSeparator=.\nx x 1 2 3 4\n" + LogLines(300, 1, 11), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=4\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n"},
      {"log, settings in the control file, fractional seconds, crlf",
       "x x 1 2 3 4\r\n" + LogLines(300, 2, 3, "\r\n") + "\r\n \r\n", true,
       "DesktopCheckWithLinkFilter=false\nDateSeparator=-\nDateFormat=YMD\nLog_ParamType=Date\nLog_RowNo_Absc=1\n"
       "Log_ColNo_Param=1\nLog_ColNo_Values=3\n"},
      // a line that is no data line splits the file into blocks: the later block misses its abscissa line
      {"log, impossible date in the middle",
       "x x 1 2 3 4\n" + LogLines(150, 0) + "30.02.2024 10:00:00 1 2 3 4\n" + LogLines(150, 0, 7, "\n", 150), true,
       kLogCtrl},
      {"log, other lines in the middle: tabs, no date, text, comment, blank line",
       "x x 1 2 3 4\n" + LogLines(50, 0) + "01.02.2024\t10:00:00\t1\t2\t3\t4\n" + LogLines(50, 0, 7, "\n", 50) +
           "7 10:00:00 1 2 3 4\n" + LogLines(50, 0, 7, "\n", 100) + "01.02.2024 10:00:00 1 2 x 4\n" +
           LogLines(50, 0, 7, "\n", 150) + "// note\n" + LogLines(50, 0, 7, "\n", 200) + "\n" +
           LogLines(50, 0, 7, "\n", 250),
       true, kLogCtrl},
      // the rows of the first long run are read as it is found, and dropped where it is not the last
      {"log, an earlier run ended by text",
       "x x 1 2 3 4\n" + LogLines(200, 0) + "// note\n" + LogLines(100, 0, 7, "\n", 200), true, kLogCtrl, true},
      {"log, an earlier run ended by a blank line",
       "x x 1 2 3 4\n" + LogLines(200, 0) + " \t\n" + LogLines(100, 0, 7, "\n", 200), true, kLogCtrl, true},
      {"log, date settings between the runs",
       "x x 1 2 3 4\n" + LogLines(200, 0) + "DateSeparator=-\nDateFormat=YMD\n" + LogLines(100, 2, 7, "\n", 200),
       true, kLogCtrl},
      {"log, dates without a time, an earlier run of timed rows",
       "x 1 2 3 4\n" + LogLines(200, 0) + "// note\n" + LogLines(100, 4, 97, "\n", 200), true, kLogValuesCtrl},
      {"log, an earlier run of dates without a time, then timed rows",
       "x x 1 2 3 4\n" + LogLines(200, 4, 97) + "// note\n" + LogLines(100, 0, 7, "\n", 200), true, kLogCtrl},
      {"log, no date or stray text in the last run",
       "x x 1 2 3 4\n" + LogLines(50, 0) + "7 10:00:00 1 2 3 4\n" + LogLines(5, 0, 7, "\n", 50) +
           "01.02.2024 10:00:00 1 2 x 4\n" + LogLines(50, 0, 7, "\n", 55),
       true, kLogCtrl},
      {"log, the count of values changes, no seconds", "x x 1 2 3\n" + LogLines(100, 3) + "01.02.2024 10:00:00 1 2 3\n" +
                                               "01.02.2024 10:00:01 1 2 3\n" + LogLines(100, 3, 7, "\n", 100),
       true, "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\n"
             "Log_ColNo_Values=3\n"},
      {"log, tab-separated", "x\tx\t1\t2\t3\t4\n" + Tabbed(LogLines(300, 0, 7, "\r\n")), true, kLogCtrl},
      // date and time in one tab field; a date without a time; each among rows of the other forms
      {"log, date and time in one tab field", "x\t1\t2\t3\t4\n" + TabbedAfterTime(LogLines(300, 0, 7, "\r\n")), true,
       kLogValuesCtrl, true},
      {"log, date and time in one tab field, some without seconds",
       "x\t1\t2\t3\t4\n" + TabbedAfterTime(LogLines(100, 0) + LogLines(100, 3, 7, "\n", 100)), true, kLogValuesCtrl,
       true},
      {"log, date and time in one tab field, ISO dates, fractional seconds",
       "x\t1\t2\t3\t4\n" + TabbedAfterTime(LogLines(300, 2)), true,
       "DesktopCheckWithLinkFilter=false\nDateSeparator=-\nDateFormat=YMD\nLog_ParamType=Date\nLog_RowNo_Absc=1\n"
       "Log_ColNo_Param=1\nLog_ColNo_Values=2\n", true},
      {"log, date and time in one tab field, other forms among the rows",
       "x\t1\t2\t3\t4\n" + TabbedAfterTime(LogLines(100, 0)) + LogLines(20, 0, 7, "\n", 100) +
           Tabbed(LogLines(20, 4, 7, "\n", 120)) + "01.02.2024  10:00:00\t1\t2\t3\t4\n" +
           TabbedAfterTime(LogLines(100, 0, 7, "\n", 140)),
       true, kLogValuesCtrl, true},
      {"log, dates without a time", "x 1 2 3 4\n" + LogLines(300, 4, 97), true, kLogValuesCtrl, true},
      {"log, dates without a time, tab-separated, crlf", "x\t1\t2\t3\t4\n" + Tabbed(LogLines(300, 4, 97, "\r\n")),
       true, kLogValuesCtrl, true},
      {"log, dates without a time, timed rows among them",
       "x 1 2 3 4\n" + LogLines(100, 4, 97) + LogLines(20, 0, 7, "\n", 100) + LogLines(100, 4, 97, "\n", 120), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\n"
       "Log_ColNo_Values=2\n", true},
      {"log, dates without a time, the date range", "x 1 2 3 4\n" + LogLines(300, 4, 97), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\n"
       "Log_ColNo_Values=2\nLog_DateTime_Range=45323.5,45330\n", true},
      {"log, tab-separated and blank-separated lines mixed",
       "x x 1 2 3 4\n" + LogLines(100, 0) + Tabbed(LogLines(100, 0, 7, "\n", 100)) + LogLines(100, 0, 7, "\n", 200),
       true, kLogCtrl},
      // rows of fewer numbers than the abscissa are left out, longer ones give their first
      // (or, counted from the end, their last) numbers
      {"log, rows of varying length", "x x 1 2 3 4\n" + VaryingLogLines(400), true, kLogCtrl},
      {"log, rows of varying length, values counted from the end", "x x 1 2 3\n" + VaryingLogLines(400), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\n"
       "Log_ColNo_Values=-3\n"},
      {"log, rows of varying length, abscissa row among them", "x x 1 2 3\n" + VaryingLogLines(400), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=30\nLog_RowNo_Start=31\n"
       "Log_ColNo_Param=1\nLog_ColNo_Values=3\nLog_DateTime_Range=45323.4,45324.2\n"},
      {"log, abscissa line among the rows", "x x 1 2 3 4\n" + LogLines(300, 0), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=40\nLog_RowNo_Start=60\n"
       "Log_ColNo_Param=1\nLog_ColNo_Values=4\n"},
      {"log, lines 60 to 209 and a date and time range", "x x 1 2 3\n" + LogLines(300, 0), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_RowNo_Start=60\n"
       "Log_NumRows=150\nLog_ColNo_Param=1\nLog_ColNo_Values=4\nLog_DateTime_Range=45323.4,45324.2\n"},
      {"log, parameter column counted from the end", "x x 1 2 3 4\n" + LogLines(300, 0), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=-6\n"
       "Log_ColNo_Values=3\n"},
      {"log, values missing from every line", "x x 1 2 3 4 5 6\n" + LogLines(300, 0), true, kLogCtrl},
      {"log, impossible date near the end",
       "x x 1 2 3 4\n" + LogLines(300, 0) + "30.02.2024 10:00:00 1 2 3 4\n" + LogLines(5, 0, 7, "\n", 300), false,
       kLogCtrl},
      {"log, query", "x x 1 2 3 4\n" + LogLines(300, 0), false,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\n"
       "Log_ColNo_Values=3\nLog_ColNo_Query=1\nLog_Query=01.02.2024\n"},
      // larger than the piece read at a time, with a head line longer than a piece
      {"log, long head line, lines across pieces",
       "// " + std::string(1500000, 'x') + "\nx x 1 2 3 4\n" + LogLines(30000, 0, 1, "\r\n"), true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=2\nLog_ColNo_Param=1\n"
       "Log_ColNo_Values=3\n"},
      {"log, markers", "StartString_Data=Data\nx x 1 2 3 4\nData\n" + LogLines(300, 0), false, kLogCtrl},
      // data settings apply to the block they stand in, read either way
      {"log, data settings in the head", "Data_Domain=Frequency\nData_AbscUnit=Hz\nx x 1 2 3 4\n" + LogLines(300, 0),
       true,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=3\nLog_ColNo_Param=1\n"
       "Log_ColNo_Values=3\n", true},
      {"log, data settings between the rows",
       "x x 1 2 3 4\n" + LogLines(150, 0) + "Data_AbscUnit=kHz\nData_vScale=2\nData_IsDateAbscissa=1\n" +
           LogLines(150, 0, 7, "\n", 150),
       true, kLogCtrl},

      // lines of 34 bytes: on threads in pieces of 34 every line begins a piece, midnight among them
      {"log, piece borders at line ends", std::string("x x 1 2").append(26, ' ') + "\n" + FixedLogLines(400), true,
       kLogCtrl},
      {"log, count of values changes in a later piece",
       std::string("x x 1 2").append(26, ' ') + "\n" + FixedLogLines(100) + "01.02.2024 10:00:00 1 2 3\n" +
           FixedLogLines(30, 100) + "01.02.2024 10:00:00 1\n" + FixedLogLines(5, 130) + "01.02.2024 10:00:00 1 2 3\n" +
           FixedLogLines(200, 135),
       true, kLogCtrl},
  };
  struct Result {
    std::vector<std::unique_ptr<TWekDataSetText>> Sets;
    std::string Error;
    bool Direct = false;
  };
  // Pieces > 0: on three threads in pieces of that many bytes. Scan > 0: one thread reads that
  // many bytes at a time.
  const auto load = [](const std::string& Path, bool Direct, const TWekImportCtrlFiles* Files, size_t Pieces = 0,
                       size_t Scan = 0) {
    Result r;
    try {
      TWekTextFile f(Files, false);
      f.FastNumberLines = Direct;
      f.Parallel.ScanBytes = Scan;
      if (Pieces > 0) f.Parallel = {0, 3, Pieces};
      f.LoadFromFile(Path);
      r.Direct = f.LogRows.Count() > 0;
      r.Sets = ReadTextDataSets(f);
    } catch (const Exception& e) {
      r.Error = e.Message;
    }
    return r;
  };
  const auto dir = std::filesystem::temp_directory_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = (dir / ("kelo_log_rows_" + std::to_string(::getpid()) + "_" + std::to_string(&c - cases) + ".txt")).string();
    std::ofstream(path, std::ios::binary) << c.Text;
    const auto files = TWekImportCtrlFiles::CreateDesktop(c.Ctrl);
    const Result full = load(path, false, files.get());
    if (c.Reads) {
      EXPECT_EQ(full.Error, "");
    }
    std::vector<std::pair<std::string, Result>> direct;
    direct.emplace_back("one thread", load(path, true, files.get()));
    direct.emplace_back("one thread, reads of 7 bytes", load(path, true, files.get(), 0, 7));
    // On three threads: pieces of one byte (every border), of one line, and larger.
    for (const size_t piece : {size_t{1}, size_t{34}, size_t{4099}})
      if (piece > 1 || c.Text.size() < 100000)
        direct.emplace_back("pieces of " + std::to_string(piece), load(path, true, files.get(), piece));
    std::filesystem::remove(path);
    for (const auto& [mode, d] : direct) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(d.Direct, c.Direct);
      EXPECT_EQ(d.Error, full.Error);
      ExpectSameSets(full.Sets, d.Sets);
    }
  }
}

// The direct reading of log rows takes a line only when the tokeniser reads it as a date, a
// time and numbers (in the reader's form of rows), and then gives the same values bit for bit.
TEST(TextFile, LogLineReaderReadsAsTheTokeniser) {
  struct Case {
    const char* Line;
    bool Row;
  };
  struct Group {
    TWekDateSettings Settings;
    std::vector<Case> Cases;
    TWekLogRowForm Form = TWekLogRowForm::DateAndTime;
  };
  const TWekDateSettings dmy, mdy{'/', '.', dfmt_MDY}, ymd{'-', ':', dfmt_YMD};
  using F = TWekLogRowForm;
  const Group groups[] = {
      {dmy,
       {{"01.02.2024 10:00:00 1 2 3", true},
        {"  01.02.2024   10:00 -1.5e3 +2 .5  ", true},
        {"01.02.24 10:00:00.25 1V 2 nan INF", true},
        {"1.2.2024 10:30pm 1 2", true},
        {"01.02.2024 10:00:00 0.1 -0 1e-300 123456789012345678901234567890", true},
        {"01.02 10:00:00 1", false},  // "01.02" reads as a number
        {"31.02.2024 10:00:00 1 2", false},
        {"01.02.2024 24:00:00 1", false},
        {"01.02.2024 10.30 1 2", false},
        {"01.02.2024 10:00:00 1 2 x", false},
        {"01.02.2024 10:00:00 1e999 2 -inf +Infinity", true},  // no finite values, as "nan"
        {"1.2.2024 9:05:07 1", true},
        {"01.02.24 10:00:00 1", true},        // a two-digit year
        {"01.02.0024 10:00:00 1", true},
        {"29.02.2023 10:00:00 1", false},
        {"01.02.2024 10:60:00 1", false},
        {"01.02.2024 1:00:00.5 1", true},
        {"01.02.2024 100:00:00 1", false},
        {"01.02.20241 10:00:00 1", false},
        {"01..2024 10:00:00 1", false},
        {"01.02.2024 10:00:00", false},
        {"01.02.2024 10:00:00 10:00 1", false},
        {"01.02.2024 10:00:00 1,5 2", false},
        {"01.02.2024\t10:00:00 1 2", false},  // a tab field "10:00:00 1 2"
        // tab fields that are the items blanks would give; blanks around them and tabs at the ends
        {"01.02.2024\t10:00:00\t1\t2", true},
        {"\t01.02.2024 \t 10:00:00\t1  \t-2e3\tnan\t", true},
        {"\t01.02.2024 10:00:00 1 2 ", true},
        {"01.02.2024\t10:00:00\t\t1", false},        // an empty field counts as a column
        {"01.02.2024\t10:00:00\t \t1", false},
        {"01.02.2024\t10:00:00\t1 2", false},         // one field "1 2"
        {"01.02.2024 10:00:00\t1\t2", false},         // date and time in one field
        {"01.02.2024\t10:00:00\t1\t//\t2", false},
        {"01.02.2024 10:00:00 1 2 // note", false},
        {"10:00:00 01.02.2024 1 2", false}}},
      {mdy,
       {{"2/1/24 10.30.15 1 2", true},
        {"2/1/2024 10.30 1 2", false},
        {"2/30/2024 10.30.15 1", false},
        {"2/1/2024 10:30:15 1", false}}},
      {ymd,
       {{"2024-02-01 10:00:00 -1 -2", true},
        {"2024-2-1 0:0:0 5", true},
        {"1.2.2024 10:00:00 1", false},
        {"24-02-01 10:00:00 1", true},
        {"2024-02-30 10:00:00 1", false}}},
      // date and time in one tab field
      {dmy,
       {{"01.02.2024 10:00:00\t1\t2", true},
        {"\t01.02.2024 10:00:00 \t 1\t-2e3\tnan\t", true},
        {"01.02.2024 10:00\t1", true},
        {"01.02.2024 1:00:00.5\t1", true},
        {"1.2.2024 10:30pm\t1", true},
        {"01.02.2024 10:00:00 1 2", false},   // no tab: a date item, a time item and numbers
        {"01.02.2024\t10:00:00\t1\t2", false},  // date and time in fields of their own
        {"01.02.2024  10:00:00\t1", false},
        {"01.02.2024 10:00:00 1\t2", false},
        {"01.02.2024 24:00:00\t1", false},
        {"31.02.2024 10:00:00\t1", false},
        {"01.02.2024 10:00:00\t\t1", false},
        {"01.02.2024 10:00:00\t1 2", false},
        {"01.02.2024 x\t1", false},
        {"01.02.2024 10:00:00\t", false},
        {"01.02 10:00:00\t1", false},
        {"01.02.2024 10:00:00\t1\t//\t2", false}},
       F::DateTimeField},
      {ymd, {{"2024-02-01 10:00:00\t-1\t2", true}, {"2024-02-01 10:00:00.125\t3", true}}, F::DateTimeField},
      // a date without a time
      {dmy,
       {{"01.02.2024 1 2 3", true},
        {"  01.02.2024   -1.5e3 +2 .5 nan ", true},
        {"01.02.24 1", true},
        {"01.02.2024\t1\t2", true},
        {"01.02.2024 10:00:00 1", false},
        {"01.02.2024 10:00 1", false},
        {"01.02.2024", false},
        {"31.02.2024 1", false},
        {"01.02 1", false},
        {"01.02.2024 1 x", false},
        {"01.02.2024\t1 2", false},
        {"01.02.2024 1 // note", false}},
       F::DateOnly},
      {ymd, {{"2024-02-01 5 6", true}, {"2024-02-01 10:00:00 5", false}}, F::DateOnly},
      // dates read in turn: days of one month, its end, and the months around it
      {ymd,
       {{"2024-02-28 1", true}, {"2024-02-29 1", true}, {"2024-02-30 1", false}, {"2024-02-00 1", false},
        {"2024-02-01 1", true}, {"2024-03-01 1", true}, {"2024-01-31 1", true}, {"2023-02-29 1", false},
        {"2023-02-28 1", true}, {"1900-02-29 1", false}, {"2000-02-29 1", true}, {"2024-13-01 1", false},
        {"2024-00-01 1", false}, {"0000-01-01 1", false}, {"9999-12-31 1", true}, {"0999-12-31 1", true},
        {"2023-12-31 1", true}, {"2024-01-01 1", true}, {"2024-01-1x 1", false}, {"2024-01-02 1", true},
        {"2024-01-2. 1", false}, {"2024-01-03 1", true}, {"2024-02-3 1", true}, {"2024-02-4 1", true}},
       F::DateOnly},
      {mdy,
       {{"2/1/2024 1", true}, {"2/2/2024 1", true}, {"2/29/2024 1", true}, {"2/30/2024 1", false},
        {"2/9/2024 1", true}, {"2/x/2024 1", false}, {"2/8/2024 1", true}, {"2/10/2024 1", true},
        {"2/10/2025 1", true}, {"12/31/2023 1", true}},
       F::DateOnly},
      {dmy,
       {{"30.04.2024 1", true}, {"31.04.2024 1", false}, {"01.05.2024 1", true}, {"31.05.2024 1", true},
        {"31.12.1899 1", true}, {"30.12.1899 1", true}, {"01.01.0001 1", true}, {"1.1.2024 1", true},
        {"2.1.2024 1", true}, {"0.1.2024 1", false}, {"3.1.2024 1", true}, {"4.1.2024 10:00 1", false},
        {"4.1.2024 1", true}},
       F::DateOnly},
  };
  for (const auto& [settings, cases, form] : groups) {
    TWekLogLineReader reader(settings, form);
    const int32_t lead = LogRowLead(form);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Line);
      TWekLineStrings l;
      l.SetDateSettings(settings);
      l.Tokenise(c.Line);
      double date = 0.0;
      std::vector<double> values;
      const bool ok = reader.Read(c.Line, date, values);
      EXPECT_EQ(ok, c.Row);
      if (!ok) continue;
      ASSERT_EQ(l.ValueCount(), static_cast<int32_t>(values.size()) + 1);
      EXPECT_EQ(l.RawItemCount(), static_cast<int32_t>(values.size()) + lead);
      EXPECT_EQ(l.Value(0).Kind, form == F::DateOnly ? ik_Date : ik_DateTime);
      EXPECT_EQ(l.Value(0).Column, 0);
      EXPECT_EQ(std::memcmp(&l.Value(0).Value, &date, sizeof date), 0);
      for (size_t k = 0; k < values.size(); ++k) {
        const TWekNumValue& v = l.Value(static_cast<int32_t>(k + 1));
        EXPECT_EQ(v.Kind, ik_Number);
        EXPECT_EQ(v.Column, static_cast<int32_t>(k) + lead);
        EXPECT_EQ(v.Invalid, std::isnan(values[k]));
        if (!v.Invalid) {
          EXPECT_EQ(std::memcmp(&v.Value, &values[k], sizeof v.Value), 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// Lines of "f re im" with a chosen separator and decimal mark; every fifth row of
// Unsorted steps back so that sorting and merging have work to do.
std::string NumberLines(int N, const char* Sep, bool Comma, const char* Eol = "\n", bool Unsorted = false) {
  std::string t;
  char buf[128];
  for (int i = 0; i < N; ++i) {
    const double f = Unsorted && i % 5 == 4 ? i - 3.0 : 10.0 + i * 0.37;
    std::snprintf(buf, sizeof buf, "%.6g%s%.9g%s%.4e%s", f, Sep, 0.5 + (i % 7) * 0.123456789, Sep, -1.0 / (i + 1), Eol);
    if (Comma)
      for (char* p = buf; *p; ++p)
        if (*p == '.') *p = ',';
    t += buf;
  }
  return t;
}

std::string WithBlankLine(std::string Text, int After) {
  size_t p = 0;
  for (int i = 0; i < After; ++i) p = Text.find('\n', p) + 1;
  return Text.insert(p, "\n");
}

struct Loaded {
  std::vector<std::unique_ptr<TWekDataSetText>> Sets;
  std::string Error;
  bool Fast = false;
  size_t Runs = 0;  // runs of number lines read directly
};

// Pieces > 0: number lines are looked for on three threads in pieces of that many bytes.
// Scan > 0: one thread reads that many bytes at a time.
Loaded LoadFile(const std::string& Path, bool Fast, const TWekImportCtrlFiles* Files, size_t Pieces = 0,
                size_t Scan = 0) {
  Loaded r;
  try {
    TWekTextFile f(Files, false);
    f.FastNumberLines = Fast;
    f.Parallel.ScanBytes = Scan;
    if (Pieces > 0) f.Parallel = {0, 3, Pieces};
    f.LoadFromFile(Path);
    r.Fast = f.FastWidth() > 0;
    r.Runs = f.FastRuns.size();
    r.Sets = ReadTextDataSets(f);
  } catch (const Exception& e) {
    r.Error = e.Message;
  }
  return r;
}

// Lines of two numbers, 18 bytes each with LF.
std::string FixedLines(int N, const char* Eol = "\n") {
  std::string t;
  char buf[64];
  for (int i = 0; i < N; ++i) {
    std::snprintf(buf, sizeof buf, "%08.3f %08.3f%s", 10.0 + i * 0.5, -0.001 * i, Eol);
    t += buf;
  }
  return t;
}

// Lines of "row a b" where a and b take number forms near the borders of the quick reading
// (19 digits, 2^53, negative zero, rounding) and, with Odd, forms that read in other ways or
// break the line ("1,5e3", "-,5", "1,", several commas). Comma: decimal commas and tabs.
std::string NumberForms(int N, bool Comma, bool Odd, int First = 1) {
  static const char* const plain[] = {
      "9007199254740992", "9007199254740993", "900719925474099.2", "900719925474099.3", "0.000000000000000001",
      "0.1234567890123456789", "1234567890123456789", "12345678901234567890", "-0", "-0.0", "0.1", "-2.675",
      "4503599627370497.5", "159.2973762725282162", "007.50", "1e5", "-1.5e-3", "0.30000000000000004",
      // exponents at the borders of the quick reading (10^22, four digits, 2^53)
      "1E+22", "9007199254740992E-22", "9007199254740993e-5", "1.5E+0002", "1e00005", "4.9e-23",
      "123456789012345678E+5", "-0E+000", "1.7976931348623157E+308", "2.2250738585072014E-308", "5e-324"};
  static const char* const odd[] = {"1,5e3", "-,5", "1,", "1,5,3", ",5", "+1.5", "1.5.3", "--1", "1-2", "1e", "-"};
  static const char* const bare[] = {"5.", ".5", "-.25"};  // a mark without digits on one side
  std::vector<std::string> forms(std::begin(plain), std::end(plain));
  // With commas these break a number line; with points they read as numbers.
  if (Odd || !Comma) forms.insert(forms.end(), std::begin(bare), std::end(bare));
  if (Odd) forms.insert(forms.end(), std::begin(odd), std::end(odd));
  const char* sep = Comma ? "\t" : " ";
  std::string t;
  for (int i = 0; i < N; ++i) {
    std::string a = forms[static_cast<size_t>(i) % forms.size()], b = forms[static_cast<size_t>(i * 5 + 3) % forms.size()];
    if (Comma)
      for (std::string* x : {&a, &b})
        for (char& c : *x)
          if (c == '.') c = ',';
    t += std::to_string(First + i) + sep + a + sep + b + "\n";
  }
  return t;
}

// Lines of Width numbers each.
std::string WideLines(int N, int Width) {
  std::string t;
  for (int i = 0; i < N; ++i) {
    for (int k = 0; k < Width; ++k) t += std::to_string(i + k * 0.5) + (k + 1 < Width ? " " : "\n");
  }
  return t;
}

TEST(TextFile, NumberLinesReadDirectlyEqualTheTokenisedPath) {
  std::string log = "x x 100 200 300\n";
  for (int i = 0; i < 40; ++i)
    log += "0" + std::to_string(i % 9 + 1) + ".02.2024 10:" + std::to_string(10 + i) + ":00 1 2 " + std::to_string(i) + "\n";
  // Date settings from the head of the file apply to every line; lines in other forms
  // (tab fields, a time that reads as a number, the wrong separator) lose their date.
  std::string logSettings = "DateSeparator=/\nDateFormat=MDY\nTimeSeparator=.\nx x 100 200 300\n";
  for (int i = 0; i < 60; ++i) {
    const std::string d = std::to_string(i % 12 + 1), m = "0" + std::to_string(i % 9 + 1), t = std::to_string(i % 24);
    logSettings += i % 3 == 0   ? d + "/" + m + "/2024\t" + t + ".30\t1\tnan\t" + std::to_string(i) + "\n"
                   : i % 3 == 1 ? d + "/" + m + "/24 " + t + ".15.10 1.5 2 " + std::to_string(-i) + "\n"
                                : d + "." + m + ".2024 " + t + ".05 7 8 9\n";
  }
  // A file of one line: its numbers apart by blanks, commas, tabs.
  std::string oneLine = FixedLines(60);
  for (size_t i = 0; i < oneLine.size(); ++i)
    if (oneLine[i] == '\n') oneLine[i] = i % 3 ? ',' : '\t';
  oneLine.pop_back();
  // Heads of data keys as the program's own text export writes them, and keys that change
  // how the values are taken (level type and reference, domain, scaling).
  const std::string levelPhase =
      "SourceDesc=KELO_Data_Text\r\nVersion='1'\r\n \r\nData_Format=LeveldB_Phase\r\nData_Domain=Frequency\r\n"
      "Data_LevelType=SoundPressure\r\nData_LevelRef=2E-5\r\nData_Phase_AngularFormat=degree\r\n"
      "Data_AbscUnit=Hz\r\nData_BaseUnit=Pa\r\nData_Legend='Curve A'\r\n \r\n";
  const std::string complex = "SourceDesc=KELO_Data_Text\nData_Format=Complex\nData_Domain=Frequency\n"
                              "Data_AbscUnit=Hz\nData_BaseUnit=V\nData_Legend='H'\n";
  const std::string impedance = "Data_Format=Ampl_Rms_Phase\nData_Domain=Frequency\nData_IsImpedance=true\n"
                                "Data_LevelType=Impedance20\nData_Phase_AngularFormat=radiant\n"
                                "Data_AbscUnit=Hz\nData_BaseUnit=Ohm\n";
  const std::string changing = "Data_Format=LeveldB\nData_LevelType=Power\nData_LevelRef=0.5\nData_Domain=Time\n"
                               "Data_xScale=2\nData_vScale=3\nData_Phase_t=0.001\nData_Format=Real_Rms\n"
                               "Data_LevelType=Rms\nData_Domain=Other\nData_yShift=-1\n";
  struct Case {
    std::string Name;
    std::string Text;
    bool Fast;  // the direct path takes the file
    const char* Ctrl = nullptr;
  };
  std::vector<Case> cases = {
      {"blanks", NumberLines(50, " ", false), true},
      {"tabs and decimal commas", NumberLines(50, "\t", true), true},
      {"commas between values", NumberLines(50, ", ", false), true},
      {"crlf, unsorted", NumberLines(50, "  ", false, "\r\n", true), true},
      {"head lines", "// measured\nFreq dB Phase\n\"quoted\" text\n" + NumberLines(50, " ", false), true},
      {"blank line, same direction", WithBlankLine(NumberLines(50, " ", false), 20), true},
      {"blank line, abscissa turns back", NumberLines(20, " ", false) + "\n" + NumberLines(30, " ", false), true},
      {"comment and nan inside", NumberLines(20, " ", false) + "; note\nnan 1 2\n" + NumberLines(30, " ", false), true},
      {"skip first column and row", "SkipFirstColumn=true\nSkipFirstRow=true\n" + NumberLines(50, " ", false), true},
      {"skip first column", "SkipFirstColumn=true\n" + NumberLines(50, " ", false), true},
      {"long run broken near the end", NumberLines(300, " ", false) + "end of part\n" + NumberLines(20, " ", false), true},
      {"wide lines before the run", WideLines(3, 300) + NumberLines(30, " ", false), true},
      {"wide lines only", WideLines(30, 300), false},
      // files larger than the piece read at a time: lines across pieces, a line longer than a piece
      {"several pieces", NumberLines(40000, " ", false, "\r\n"), true},
      {"long head line", "// " + std::string(1500000, 'x') + "\n" + NumberLines(20000, "\t", true), true},
      {"units after numbers", NumberLines(30, "V ", false) + "1.5V 2 3\n" + NumberLines(30, " ", false), true},
      {"short line inside", NumberLines(20, " ", false) + "1 2\n" + NumberLines(30, " ", false), true},
      {"cr alone and cr cr lf", NumberLines(20, " ", false, "\r") + NumberLines(30, "\t", false, "\r\r\n") +
                                    NumberLines(30, " ", false, "\n"),
       true},
      {"markers", "StartString_Data=Data\nEndString_Data=End\nData\n" + NumberLines(50, " ", false) + "End\n", true},
      {"single column mode", "SingleColDataType=AutoAbsc\n" + NumberLines(50, " ", false), true},
      {"single column, first delta, first row skipped",
       "SingleColDataType=FirstDelta\nSkipFirstRow=true\n" + NumberLines(50, " ", false), true},
      // a file of one line is comma text, an item a line: read as a run of one-number rows
      {"one line of numbers", oneLine, true, "DesktopCheckWithLinkFilter=false\nSingleColDataType=JustAbsc\n"},
      {"one line of numbers, no column mode", oneLine + "\r\n", true},
      // an item holding ";" is two lines of their own: the tokeniser takes the file
      {"one line with a semicolon in its head", "2,5 2;7 " + oneLine, false},
      {"trailing blank line", NumberLines(50, " ", false) + "\n", true},
      {"trailing blanks, tabs and crlf", NumberLines(50, "\t", false, "\r\n") + "  \r\n\t\r\n\r\n \t", true},
      {"text after trailing blank lines", NumberLines(50, " ", false) + "\n\nend\n", true},
      {"few lines", NumberLines(8, " ", false), false},
      {"date log", log, false,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n"},
      {"date log, settings from the head", logSettings, false,
       "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=4\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n"},
      {"text only", "a b\nc d\n", false},
      // borders of the pieces read on several threads (18 and 4099 bytes, see below)
      {"piece borders at line ends", "Freq Level\n" + FixedLines(99).substr(11) + FixedLines(60), true},
      {"bad line in the third piece", FixedLines(2) + "1 2 x\n" + FixedLines(40), true},
      {"bad lines in several pieces", FixedLines(2) + "1 2 x\n" + FixedLines(500) + "1;2\n" + FixedLines(600), true},
      {"crlf across pieces", "f a\r\n" + FixedLines(700, "\r\n"), true},
      {"last line without lf", FixedLines(40).substr(0, 40 * 18 - 1), true},
      {"last line ended by cr alone", FixedLines(40, "\r\n").substr(0, 40 * 19 - 1), true},
      {"wider line near the end", FixedLines(40) + "1 2 3\n" + FixedLines(5), false},
      {"run too short after a break", FixedLines(40) + "x\n" + FixedLines(10), false},
      {"blank lines only", "\n \n\t\r\n", false},
      {"decimal commas in pieces", "a\tb\tc\n" + NumberLines(400, "\t", true, "\r\n"), true},
      {"number forms", NumberForms(40, false, true) + NumberForms(60, false, false, 41), true},
      {"number forms, decimal commas", NumberForms(40, true, true) + NumberForms(60, true, false, 41), true},
      {"data keys: level and phase", levelPhase + NumberLines(60, "   ", false, "\r\n"), true},
      {"data keys: complex", complex + NumberLines(60, "\t", false), true},
      {"data keys: impedance", impedance + NumberLines(60, " ", false), true},
      {"data keys: changed and repeated", changing + NumberLines(60, " ", false), true},
      {"data keys: bad value", "Data_Format=Sideways\nData_LevelType=Loud\n" + NumberLines(60, " ", false), true},
      {"data key after the first numbers", "Data_Format=Real\n" + NumberLines(5, " ", false) +
                                               "Data_LevelType=Power\n" + NumberLines(60, " ", false),
       true},
      {"data key after a run too short to read directly", NumberLines(60, " ", false) + "Data_Format=Complex\n" +
                                                              NumberLines(5, " ", false),
       false},
      {"data key at the end", NumberLines(60, " ", false) + "Data_Domain=Time\n", true},
      {"blocks each with keys", levelPhase + NumberLines(30, " ", false) + "\n" + complex +
                                    NumberLines(40, " ", false) + impedance + NumberLines(50, " ", false, "\r\n"),
       true},
      {"blocks each with keys, pieces", changing + FixedLines(300) + impedance + FixedLines(700), true},
  };
  // Numbers cut off in their exponent (a file cut short) are no numbers in either path: at the
  // end of the file without a line end, and inside.
  for (const char* cut : {"1e-", "1e+", "-", "1.5e", "1.5E+"}) {
    cases.push_back({std::string("cut off at the end: ") + cut, FixedLines(40) + "1000 " + cut, true});
    cases.push_back({std::string("cut off at the end, abscissa: ") + cut, FixedLines(40) + cut, true});
    cases.push_back({std::string("cut off inside: ") + cut,
                     FixedLines(30) + "1000 " + cut + "\n" + cut + " 5\n" + FixedLines(30, "\r\n"), true});
  }
  // Tab rows with points (the one-pass reading of simple rows) and rows of mixed or doubled
  // separators among simple ones, which only the general way reads.
  std::string tabForms = NumberForms(40, false, true) + NumberForms(60, false, false, 41);
  std::replace(tabForms.begin(), tabForms.end(), ' ', '\t');
  cases.push_back({"number forms, tabs and points", tabForms, true});
  std::string mixed = FixedLines(20);
  for (const char* l : {"1  2\n", "2 3\t\n", " 3 4\n", "4\t 5\n", "5 \t6\n", "6\t\t7\n", "7 8 \n", "8\t9 \n",
                        "9 1e-30\n", "10\t-1.25e+300\n", "11 12345678901234567\n", "12 1e400\n", "13\t1.5e-320\n"})
    mixed += std::string(l) + FixedLines(3).substr(0, 36);
  cases.push_back({"simple rows beside mixed and doubled separators", mixed + FixedLines(20), true});
  cases.push_back({"cut off at the end, decimal commas", "a\tb\tc\n" + NumberLines(40, "\t", true) + "9\t1,5e-", true});
  cases.push_back({"cut off inside, decimal commas",
                   "a\tb\tc\n" + NumberLines(20, "\t", true) + "9\t1,5e-\t2\n" + NumberLines(40, "\t", true), true});
  const auto dir = std::filesystem::temp_directory_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = (dir / ("kelo_fast_text_" + std::to_string(::getpid()) + "_" + std::to_string(&c - cases.data()) + ".txt")).string();
    std::ofstream(path, std::ios::binary) << c.Text;
    const auto files = c.Ctrl ? TWekImportCtrlFiles::CreateDesktop(c.Ctrl) : nullptr;
    const Loaded full = LoadFile(path, false, files.get());
    std::vector<std::pair<std::string, Loaded>> direct;
    direct.emplace_back("one thread", LoadFile(path, true, files.get()));
    direct.emplace_back("one thread, reads of 7 bytes", LoadFile(path, true, files.get(), 0, 7));
    // On several threads: pieces of one byte (many without a line), of one line, and larger.
    for (const size_t piece : {size_t{1}, size_t{18}, size_t{4099}})
      if (piece > 1 || c.Text.size() < 100000)
        direct.emplace_back("pieces of " + std::to_string(piece), LoadFile(path, true, files.get(), piece));
    std::filesystem::remove(path);
    for (const auto& [mode, fast] : direct) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(fast.Fast, c.Fast);
      EXPECT_EQ(fast.Error, full.Error);
      ExpectSameSets(full.Sets, fast.Sets);
    }
  }
}

struct ExportClip : TExportClipboard {
  void SetStreamData(const TWekBytes&) override {}
  void SetText(const std::string& T) override { Text = T; }
  std::string Text;
};

std::unique_ptr<TCurveDataBase> ExportCurve(int N, bool Complex, TDataKindRec Kind, int32_t YUnit, double Step) {
  auto c = std::make_unique<TCurveDataBase>(N, Complex);
  for (int i = 0; i < N; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / (N - 1.0));
    c->AddPoint(f, 1.0 + 0.5 * std::sin(i * Step), Complex ? 0.25 * std::cos(i * Step * 1.7) : 0.0);
  }
  c->UpdateXRange();
  c->SetDomainLevelUnits(Kind, Kind.Domain == dom_Time ? ut_Time : ut_Frequency, YUnit);
  return c;
}

// Files as the program's own text export writes them (key heads, block markers, CR LF), in
// each text format and marker variant, and the same cut off or changed after writing: read
// directly, they give what the tokeniser gives.
TEST(TextFile, OwnTextExportsReadDirectlyEqualTheTokenisedPath) {
  ResetExportPreferences();
  const auto level = ExportCurve(400, true, {dom_Frequency, dbl_SoundPressure, 2e-5}, ut_Pressure, 0.3);
  const auto impedance = ExportCurve(300, true, {dom_Frequency, dbl_Impedance20, 1.0}, ut_Resistance, 0.1);
  const auto real = ExportCurve(350, false, {dom_Time, dbl_Peak, 1.0}, ut_Voltage, 0.05);
  const TExportCurveData sl(*level, "Level"), si(*impedance, "Impedance"), sr(*real, "Real");
  struct Export {
    std::string Name;
    std::vector<const TExportSource*> Sources;
    int32_t Format = ef_Text, Bode = bt_Complex;
    bool Single = false, Matrix = false, SepAbscissa = false;
    std::string Start = {}, End = {};  // other data markers than the format's own
  };
  const Export exports[] = {
      {"level and phase", {&sl}, ef_Text, bt_LeveldB_Phase},
      {"complex", {&sl}, ef_Text, bt_Complex},
      {"impedance", {&si}, ef_Text, bt_Ampl_Phase},
      {"real", {&sr}, ef_Text, bt_Real},
      {"several curves in one file", {&sl, &si, &sr}, ef_Text, bt_Complex, true},
      {"matrix of curves", {&sl, &sl}, ef_Text, bt_Complex, true, true},
      {"separate abscissa", {&si}, ef_Text, bt_Complex, false, false, true},
      {"own markers", {&sl}, ef_Text, bt_LeveldB_Phase, false, false, false, "Begin_Values", "End_Values"},
      {"script", {&sl}, ef_MatLab, bt_Complex},
      {"script, several curves with prefixes", {&sl, &sr}, ef_MatLab, bt_Complex, true},
      {"plain", {&si}, ef_Plain, bt_Ampl_Phase},
  };
  const auto dir = std::filesystem::temp_directory_path();
  const std::string path = (dir / ("kelo_own_export_" + std::to_string(::getpid()) + ".txt")).string();
  for (const Export& x : exports) {
    SCOPED_TRACE(x.Name);
    ResetExportPreferences();
    ExportPrefs().MatLab_HasDatasetDesc = x.Sources.size() > 1;
    ExportPrefs().MatLab_DatasetDesc = "set";
    if (!x.Start.empty()) {
      ExportPrefs().DataStartStr[static_cast<size_t>(x.Format)] = x.Start;
      ExportPrefs().DataEndStr[static_cast<size_t>(x.Format)] = x.End;
    }
    const std::string end = ExportPrefs().DataEndStr[static_cast<size_t>(x.Format)];
    const std::string start = ExportPrefs().DataStartStr[static_cast<size_t>(x.Format)];
    TExportGraphInfo graph;
    TExport_Main e(graph, false);
    e.Settings.Format = x.Format;
    e.Settings.DataBodeType = x.Bode;
    e.Settings.SingleFile = x.Single;
    e.Settings.TryMatrix = x.Matrix;
    e.Settings.Absc_Separat = x.SepAbscissa;
    e.Setup(x.Sources);
    ExportClip clip;
    e.Copy(&clip);
    const std::string text = clip.Text;
    ASSERT_GT(text.size(), 10000u);
    // The last number of the file, in its exponent, and the end of its line.
    const size_t exponent = std::max(text.rfind("E+"), text.rfind("E-") == std::string::npos ? 0 : text.rfind("E-"));
    const size_t lineEnd = text.find("\r\n", exponent);
    ASSERT_NE(lineEnd, std::string::npos);
    const size_t inside = text.rfind("\r\n", exponent - 40 * 30) + 2;  // a line start some 40 lines before
    const std::string endLine = (end.empty() ? "Data_End" : end) + "\r\n";
    const std::pair<std::string, std::string> files[] = {
        {"as written", text},
        {"text after the data", text + "Measured again later\r\n1 2 x\r\n\r\n"},
        {"data end missing (cut off after a line)", text.substr(0, lineEnd + 2)},
        {"cut off in a number", text.substr(0, exponent + 2)},
        {"end marker inside the numbers", text.substr(0, inside) + endLine + text.substr(inside)},
        {"start marker inside the numbers",
         text.substr(0, inside) + (start.empty() ? "Data" : start) + "\r\n" + text.substr(inside)},
    };
    for (const auto& [name, file] : files) {
      SCOPED_TRACE(name);
      std::ofstream(path, std::ios::binary) << file;
      const Loaded full = LoadFile(path, false, nullptr);
      for (const size_t piece : {size_t{0}, size_t{4099}}) {
        SCOPED_TRACE(piece > 0 ? "three threads" : "one thread");
        const Loaded fast = LoadFile(path, true, nullptr, piece);
        EXPECT_TRUE(fast.Fast);
        EXPECT_EQ(fast.Error, full.Error);
        ExpectSameSets(full.Sets, fast.Sets);
      }
    }
  }
  std::filesystem::remove(path);
  ResetExportPreferences();
}

// A text export of several curves holds a block of number lines for each: every curve's
// lines are read directly (the last alone were before), on one thread or several, and give
// what the tokeniser gives.
TEST(TextFile, EveryCurveOfAnExportIsReadDirectly) {
  ResetExportPreferences();
  const auto level = ExportCurve(400, true, {dom_Frequency, dbl_SoundPressure, 2e-5}, ut_Pressure, 0.3);
  const auto impedance = ExportCurve(300, true, {dom_Frequency, dbl_Impedance20, 1.0}, ut_Resistance, 0.1);
  const auto real = ExportCurve(350, false, {dom_Time, dbl_Peak, 1.0}, ut_Voltage, 0.05);
  const auto shortOne = ExportCurve(40, true, {dom_Frequency, dbl_SoundPressure, 2e-5}, ut_Pressure, 0.2);
  // Over a megabyte of lines: the threads leave the file to the scan on one thread.
  const auto longReal = ExportCurve(40000, false, {dom_Time, dbl_Peak, 1.0}, ut_Voltage, 0.001);
  const TExportCurveData sl(*level, "Level"), si(*impedance, "Impedance"), sr(*real, "Real"),
      ss(*shortOne, "Short"), slr(*longReal, "Long real");
  struct Case {
    const char* Name;
    std::vector<const TExportSource*> Sources;
    int32_t Bode;
    size_t Runs;         // read directly
    size_t ThreadRuns;   // read directly on threads: those of the last curve's width
    std::string After = {};  // text after the export
  };
  const Case cases[] = {
      {"four curves, level and phase", {&sl, &si, &sl, &si}, bt_LeveldB_Phase, 4, 4},
      {"three curves, complex", {&sl, &si, &sl}, bt_Complex, 3, 3},
      {"curves of other widths (a real time curve among them)", {&sl, &sr, &si}, bt_Complex, 3, 2},
      {"a long curve of another width before the last", {&slr, &sl}, bt_Complex, 2, 2},
      {"two curves, a short one between", {&sl, &ss, &si}, bt_LeveldB_Phase, 2, 2},
      {"two curves, text after them", {&sl, &si}, bt_Ampl_Phase, 2, 2, "Measured again later\r\n1 2 x\r\n\r\n"},
  };
  const auto dir = std::filesystem::temp_directory_path();
  const std::string path = (dir / ("kelo_export_curves_" + std::to_string(::getpid()) + ".txt")).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TExportGraphInfo graph;
    TExport_Main e(graph, false);
    e.Settings.Format = ef_Text;
    e.Settings.DataBodeType = c.Bode;
    e.Settings.SingleFile = true;
    e.Setup(c.Sources);
    ExportClip clip;
    e.Copy(&clip);
    std::ofstream(path, std::ios::binary) << clip.Text + c.After;
    const Loaded full = LoadFile(path, false, nullptr);
    ASSERT_EQ(full.Error, "");
    ASSERT_EQ(full.Sets.size(), c.Sources.size());
    // As in use (one thread below a megabyte); three threads in pieces of one line or so, and larger.
    for (const size_t piece : {size_t{0}, size_t{40}, size_t{4099}}) {
      SCOPED_TRACE(piece > 0 ? "three threads, pieces of " + std::to_string(piece) : "as in use");
      const Loaded fast = LoadFile(path, true, nullptr, piece);
      EXPECT_EQ(fast.Runs, piece > 0 ? c.ThreadRuns : c.Runs);
      EXPECT_EQ(fast.Error, "");
      ExpectSameSets(full.Sets, fast.Sets);
    }
  }
  std::filesystem::remove(path);
  ResetExportPreferences();
}

// Loading Path with Options is aborted at the poll after the first After ones, and ends there.
void ExpectAbortAfter(const std::string& Path, const TParallelTextOptions& Options, int After) {
  int polls = 0;
  const TProcessProgressEvent stop = [&polls, After](int32_t, bool& Abort) { Abort = Abort || ++polls > After; };
  TWekTextFile f(nullptr, false);
  f.Parallel = Options;
  std::string error;
  try {
    TAbortScope scope(stop);
    f.LoadFromFile(Path);
  } catch (const Exception& e) {
    error = e.Message;
  }
  EXPECT_EQ(error, SProcessAborted);
  EXPECT_EQ(polls, After + 1);
}

TEST(TextFile, AbortEndsTheReadingOfNumberLines) {
  const std::string path = (std::filesystem::temp_directory_path() / ("kelo_fast_text_abort_" + std::to_string(::getpid()) + ".txt")).string();
  std::ofstream(path, std::ios::binary) << FixedLines(20000);  // 360,000 bytes
  struct Case {
    const char* Name;
    TParallelTextOptions Options;
  };
  // Three threads on pieces of 1000 bytes: the calling thread polls before each piece it
  // takes. One thread (a file under the threads' minimum): a poll every 64 KiB scanned.
  // Either way the abort comes at the poll that asks for it, the first one or a later one.
  const Case cases[] = {{"three threads", {0, 3, 1000}}, {"one thread", {}}};
  for (const Case& c : cases)
    for (const int after : {0, 2}) {
      SCOPED_TRACE(std::string(c.Name) + ", polls before the abort: " + std::to_string(after));
      ExpectAbortAfter(path, c.Options, after);
    }
  std::filesystem::remove(path);
}

// A file of several blocks of number lines (each read directly): an abort at any poll, the
// first, one in the middle or the last, ends the reading there, on one thread or three.
TEST(TextFile, AbortEndsTheReadingOfSeveralRuns) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kelo_fast_runs_abort_" + std::to_string(::getpid()) + ".txt")).string();
  {
    std::string t = "StartString_Data=Data\nEndString_Data=Data_End\n";
    for (int k = 0; k < 4; ++k)
      t += "Data_Legend='Curve " + std::to_string(k) + "'\nData\n" + FixedLines(6000) + "Data_End\n";
    std::ofstream(path, std::ios::binary) << t;  // some 430,000 bytes
  }
  struct Case {
    const char* Name;
    TParallelTextOptions Options;
  };
  const Case cases[] = {{"three threads", {0, 3, 1000}}, {"one thread", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The polls of a whole reading, and that it reads every run directly.
    int total = 0;
    {
      const TProcessProgressEvent count = [&total](int32_t, bool&) { ++total; };
      TAbortScope scope(count);
      TWekTextFile f(nullptr, false);
      f.Parallel = c.Options;
      f.LoadFromFile(path);
      EXPECT_EQ(f.FastRuns.size(), 4u);
    }
    ASSERT_GT(total, 3);
    // Threads poll before each piece the calling thread takes: how many it takes varies.
    const bool threads = c.Options.Threads > 1;
    for (const int after : {0, threads ? 2 : total / 2, threads ? 3 : total - 1}) {
      SCOPED_TRACE("polls before the abort: " + std::to_string(after));
      ExpectAbortAfter(path, c.Options, after);
    }
  }
  std::filesystem::remove(path);
}

// One line of 50 MB of words of 50 KB each (no numbers; a dump, or a binary file's text)
// takes the line-by-line path. It polls for an abort all along (at least every megabyte of
// text), so that Abort ends it at once, and its memory stays within a few times the file.
TEST(TextFile, LongWordsOnOneLineCanBeAborted) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kelo_long_words_" + std::to_string(::getpid()) + ".txt")).string();
  constexpr size_t kWords = 1000, kWordBytes = 50000;
  {
    std::ofstream out(path, std::ios::binary);
    std::string word(kWordBytes, 'w');
    for (size_t k = 0; k < kWords; ++k) {
      word[0] = static_cast<char>('a' + k % 26);
      out << word << ' ';
    }
    out << '\n';
  }
  for (const int after : {-1, 3}) {
    SCOPED_TRACE(after < 0 ? "read whole" : "aborted at the fourth poll");
    int polls = 0;
    const TProcessProgressEvent count = [&polls, after](int32_t, bool& Abort) {
      ++polls;
      Abort = Abort || (after >= 0 && polls > after);
    };
    TWekTextFile f(nullptr, false);
    std::string error;
    try {
      TAbortScope scope(count);
      f.LoadFromFile(path);
    } catch (const Exception& e) {
      error = e.Message;
    }
    if (after < 0) {
      EXPECT_GE(polls, static_cast<int>(kWords * kWordBytes >> 20)) << "a poll at least every megabyte";
    } else {
      EXPECT_EQ(error, SProcessAborted);
      EXPECT_EQ(polls, after + 1);
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kelo
