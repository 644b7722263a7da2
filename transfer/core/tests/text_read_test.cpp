// Text data read as users' files mean them: numbers that are no finite value, log tables whose
// rows give a date alone or that describe themselves, tables over dates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "transfer/core/tests/same_text_sets.h"
#include "transfer/core/tests/wide_texts.h"
#include "transfer/core/text_file.h"
#include "transfer/core/vocabulary.h"

namespace kelo {
namespace {

using TSets = std::vector<std::unique_ptr<TWekDataSetText>>;

TSets Import(const std::string& Text, const TWekImportCtrlFiles* Files = nullptr) {
  TWekTextFile f(Files, false);
  f.LoadFromText(Text);
  return ReadTextDataSets(f);
}

TSets ImportWith(const std::string& Ctrl, const std::string& Text) {
  const auto files = TWekImportCtrlFiles::CreateDesktop("DesktopCheckWithLinkFilter=false\n" + Ctrl);
  return Import(Text, files.get());
}

// The text as a file, read the way the program reads files (the direct readers first).
TSets ImportFile(const std::string& Text, const std::string& Ctrl = "", bool Fast = true) {
  const std::filesystem::path p =
      std::filesystem::path(::testing::TempDir()) / ("kelo_text_read_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(p, std::ios::binary) << Text;
  // The file information holds the file's date to the second: every write of the test's file gets one
  // date, so two reads compare equal even when a second passes between them.
  static const std::filesystem::file_time_type stamp = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(p, stamp);
  const auto files = TWekImportCtrlFiles::CreateDesktop("DesktopCheckWithLinkFilter=false\n" + Ctrl);
  TWekTextFile f(files.get(), false);
  f.FastNumberLines = Fast;
  f.LoadFromFile(p.string());
  TSets sets = ReadTextDataSets(f);
  std::filesystem::remove(p);
  return sets;
}

// A file read with and without the direct readers gives the same sets, or the same error.
void ExpectSameBothWays(const std::string& Text, const std::string& Ctrl, std::string* Error = nullptr,
                        TSets* Sets = nullptr) {
  std::string errors[2];
  TSets sets[2];
  for (const bool fast : {false, true}) {
    try {
      sets[fast] = ImportFile(Text, Ctrl, fast);
    } catch (const Exception& e) {
      errors[fast] = e.Message;
    }
  }
  EXPECT_EQ(errors[1], errors[0]);
  EXPECT_EQ(same_sets::SetsDifference(sets[0], sets[1]), "");
  if (Error) *Error = errors[1];
  if (Sets) *Sets = std::move(sets[1]);
}

std::vector<double> Abscissa(const TWekDataSetText& D) { return {D.Abscissa.begin(), D.Abscissa.begin() + D.PointCount}; }

std::vector<double> Values(const TWekDataSetText& D, int32_t Column) {
  const auto c = D.Column(Column);
  return {c.begin(), c.begin() + D.PointCount};
}

// Every spelling that the number reader knows as no finite value drops its point, as "nan"
// and "inf" do: in a level column it never becomes 0 dB, in the abscissa never a point at 0.
TEST(TextRead, NonFiniteNumbersDropTheirPoint) {
  for (const char* word :
       {"nan", "inf", "-inf", "+inf", "Infinity", "-INFINITY", "+Infinity", "-nan", "+NaN", "nan(1)", "1e999",
        "-1.5E+400", "0.0001e313",
        // as old Windows C runtimes print them: never -1 or 1 with a remark after it
        "-1.#INF", "1.#INF00", "-1.#IND00", "1.#QNAN0", "1.#SNAN", "-1.#IND00e+000"}) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(IsNonFiniteNumberText(word));
    for (const char* format : {"Real", "LeveldB"}) {
      SCOPED_TRACE(format);
      const std::string head = std::string("Data_Format=") + format + "\n";
      for (const std::string& text : {head + "100 80\n200 " + word + "\n300 83\n400 84\n",
                                      head + "100 80\n" + word + " 81\n300 83\n400 84\n"}) {
        for (const bool file : {false, true}) {
          const TSets sets = file ? ImportFile(text) : Import(text);
          ASSERT_EQ(sets.size(), 1u);
          const TWekDataSetText& d = *sets[0];
          ASSERT_EQ(d.PointCount, 3);
          EXPECT_EQ(Abscissa(d), (std::vector<double>{100, 300, 400}));
          EXPECT_EQ(Values(d, 0), (std::vector<double>{80, 83, 84}));
          EXPECT_NE(d.Settings->Report.find("Number of removed \"NaN\" and \"Inf\" points: 1"), std::string::npos)
              << d.Settings->Report;
        }
      }
    }
  }
  // Words and numbers that are none of them.
  for (const char* word : {"in", "nanometre", "info", "-", "+-inf", "--nan", "1e-999", "12", "Inf5", "1.#", "1.#INFO",
                           "#INF", "1.#5", ".#INF"})
    EXPECT_FALSE(IsNonFiniteNumberText(word)) << word;
}

// Marks that tables write in place of a value they have not drop their point as "nan" does,
// never becoming a phase or level of 0. A last column that holds no value at all is left out:
// a magnitude exported beside a phase column of such marks stays a level curve.
TEST(TextRead, MarksOfNoValueDropTheirPoint) {
  for (const char* mark : {"N/A", "n/a", "#N/A", "--", "#DIV/0!", "#VALUE!", "#NUM!", "******", "**************"}) {
    SCOPED_TRACE(mark);
    EXPECT_TRUE(IsNoValueMark(mark));
    for (const char* sep : {",", " ", "\t"}) {
      const std::string s = sep;
      std::string text = "Freq" + s + "SPL" + s + "Phase\n";
      for (int i = 1; i <= 30; ++i)
        text += std::to_string(100 * i) + s + std::to_string(80 + i % 7) + s +
                (i == 4 ? std::string(mark) : std::to_string(-i)) + "\n";
      TSets sets;
      ExpectSameBothWays(text, "", nullptr, &sets);
      ASSERT_EQ(sets.size(), 1u);
      const TWekDataSetText& d = *sets[0];
      ASSERT_EQ(d.PointCount, 29);
      EXPECT_EQ(d.Abscissa[3], 500.0);
      EXPECT_EQ(Values(d, 1)[2], -3.0);
      EXPECT_EQ(Values(d, 1)[3], -5.0);
    }
  }
  // What stays a word: a lone dash or question mark, longer dashes, words in a heading.
  for (const char* word : {"-", "?", "---", "NA", "N/A/B", "*", "#N/B", "Hz"}) EXPECT_FALSE(IsNoValueMark(word)) << word;
  const TSets heading = Import("Freq N/A SPL\n100 80\n200 81\n300 82\n");
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_EQ(heading[0]->PointCount, 3);

  for (const char* mark : {"N/A", "nan", "--"}) {
    SCOPED_TRACE(mark);
    std::string text = "Frequency (Hz),Magnitude (dB),Phase (deg)\n";
    for (int i = 1; i <= 30; ++i) text += std::to_string(100 * i) + "," + std::to_string(80 + i % 7) + "," + mark + "\n";
    TSets sets;
    ExpectSameBothWays(text, "", nullptr, &sets);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    ASSERT_EQ(d.PointCount, 30);
    ASSERT_EQ(d.ColumnCount, 1);
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB);
    EXPECT_EQ(Values(d, 0)[5], 86.0);
    EXPECT_NE(d.Settings->Report.find("Columns without any value left out: 1"), std::string::npos)
        << d.Settings->Report;
  }
  // A single column without values still has no data, as one of "nan"; a column of zeros is kept.
  for (const char* mark : {"N/A", "nan"}) {
    const std::string m = mark;
    const TSets none = Import("Freq SPL\n100 " + m + "\n200 " + m + "\n300 " + m + "\n");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0]->PointCount, 0) << mark;
  }
  const TSets zeros = Import("Freq SPL Phase\n100 80 0\n200 81 0\n300 82 0\n");
  ASSERT_EQ(zeros.size(), 1u);
  EXPECT_EQ(zeros[0]->ColumnCount, 2);
}

// In a log table such values count as zeroed (the curve keeps its point), whatever their spelling.
TEST(TextRead, NonFiniteNumbersOfLogRowsAreZeroed) {
  const std::string ctrl = "Log_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n";
  const TSets sets = ImportWith(ctrl,
                                "x x 100 200 400\n"
                                "01.03.2024 10:00:00 80 -inf 82\n"
                                "01.03.2024 11:00:00 83 84 Infinity\n"
                                "01.03.2024 12:00:00 86 87 88\n");
  ASSERT_EQ(sets.size(), 1u);
  const TWekDataSetText& d = *sets[0];
  ASSERT_EQ(d.ColumnCount, 3);
  EXPECT_EQ(Values(d, 0), (std::vector<double>{80, 0, 82}));
  EXPECT_EQ(Values(d, 1), (std::vector<double>{83, 84, 0}));
  EXPECT_NE(d.Settings->Report.find("Number of lines with value NaNs set to zero = 2"), std::string::npos)
      << d.Settings->Report;
}

// Rows that give the day alone are read as rows that give a time of day too: the date is the
// curve's parameter. Files of more rows go through the direct log reader first.
TEST(TextRead, LogRowsWithDateAlone) {
  const std::string ctrl = "Log_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\nLog_ColNo_Values=";
  for (const int rows : {3, 40}) {
    SCOPED_TRACE(rows);
    std::string dated = "Date 100 200 400\n", timed = "Date Time 100 200 400\n";
    for (int r = 0; r < rows; ++r) {
      char day[32], values[64];
      std::snprintf(day, sizeof day, "%02d.%02d.2024", r % 28 + 1, r / 28 + 1);
      std::snprintf(values, sizeof values, " %d %d.5 %d", 80 + r, 81 + r, 82 + r);
      dated += std::string(day) + values + "\n";
      timed += std::string(day) + " 00:00:00" + values + "\n";
    }
    for (const bool file : {false, true}) {
      SCOPED_TRACE(file);
      const TSets a = file ? ImportFile(dated, ctrl + "2\n") : ImportWith(ctrl + "2\n", dated);
      const TSets b = file ? ImportFile(timed, ctrl + "3\n") : ImportWith(ctrl + "3\n", timed);
      ASSERT_EQ(a.size(), 1u);
      ASSERT_EQ(b.size(), 1u);
      ASSERT_EQ(a[0]->ColumnCount, rows);
      ASSERT_EQ(a[0]->PointCount, 3);
      EXPECT_EQ(Abscissa(*a[0]), Abscissa(*b[0]));
      EXPECT_EQ(a[0]->Settings->Params->Values[CurveParamDateIndex], b[0]->Settings->Params->Values[CurveParamDateIndex]);
      for (int32_t c = 0; c < rows; ++c) {
        EXPECT_EQ(Values(*a[0], c), Values(*b[0], c)) << c;
        EXPECT_EQ(a[0]->CurveName(c), b[0]->CurveName(c)) << c;
      }
      TDateTime first = 0;
      ASSERT_TRUE(EncodeDateChecked(2024, 1, 1, first));
      EXPECT_EQ(a[0]->Settings->Params->Values[CurveParamDateIndex][0], first);
      EXPECT_EQ(Values(*a[0], 1), (std::vector<double>{81, 82.5, 83}));
    }
  }
}

// A log table whose own head holds the log keys is read as with the same keys in a control
// file: one curve per row over the abscissa row, dated by the rows.
TEST(TextRead, LogKeysInTheFileItself) {
  const std::string keys = "Log_ParamType=Date\nLog_ColNo_Param=1\nLog_ColNo_Values=3\n";
  for (const int rows : {3, 40}) {
    SCOPED_TRACE(rows);
    std::string table = "Date Time 100 200 400\n";
    for (int r = 0; r < rows; ++r) {
      char line[96];
      std::snprintf(line, sizeof line, "%02d.03.2024 %02d:00:00 %d 81 82\n", r % 28 + 1, r % 24, 70 + r);
      table += line;
    }
    const std::string own = keys + "Log_RowNo_Absc=5\n" + table;
    for (const bool file : {false, true}) {
      SCOPED_TRACE(file);
      const TSets in = file ? ImportFile(own) : Import(own);
      const TSets ctrl = file ? ImportFile(table, keys + "Log_RowNo_Absc=1\n") : ImportWith(keys + "Log_RowNo_Absc=1\n", table);
      ASSERT_EQ(in.size(), 1u);
      ASSERT_EQ(ctrl.size(), 1u);
      const TWekDataSetText& d = *in[0];
      EXPECT_TRUE(d.Settings->HasLogTable());
      ASSERT_EQ(d.ColumnCount, rows);
      EXPECT_EQ(Abscissa(d), (std::vector<double>{100, 200, 400}));
      EXPECT_EQ(Abscissa(d), Abscissa(*ctrl[0]));
      EXPECT_EQ(d.Settings->Params->Values[CurveParamDateIndex], ctrl[0]->Settings->Params->Values[CurveParamDateIndex]);
      for (int32_t c = 0; c < rows; ++c) EXPECT_EQ(Values(d, c), Values(*ctrl[0], c)) << c;
      EXPECT_EQ(d.Settings->Graph.ParamAsYAxis, CurveParamDateIndex);
      EXPECT_EQ(d.Settings->Graph.Axes[1].Type, st_Date);
    }
    // The direct log reader gives what the tokeniser gives.
    EXPECT_EQ(same_sets::SetsDifference(ImportFile(own, "", false), ImportFile(own)), "");
  }
}

// A table over dates (no log keys) has a date axis: its x axis is labelled as dates, never
// taken for frequencies in Hz.
TEST(TextRead, TableOverDatesHasDateAxis) {
  for (const char* text : {"01.03.2024 80 1\n02.03.2024 81 2\n04.03.2024 83 3\n",
                           "01.03.2024 10:00:00 80\n01.03.2024 11:00:00 81\n01.03.2024 12:00:00 83\n"}) {
    SCOPED_TRACE(text);
    const TSets sets = Import(text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_TRUE(s.Data.IsDateAbscissa);
    EXPECT_EQ(s.Graph.Axes[0].Type, st_Date);
    EXPECT_NE(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_NE(s.Graph.Axes[0].Units, ut_Frequency);
    EXPECT_EQ(s.Data.Format, df_Real);
    EXPECT_TRUE(s.IsKeyKnown(wk_Graph_xAxis_Legend));  // the legend a frequency axis had is replaced
    EXPECT_NE(s.Graph.Axes[0].Legend, "Frequency");
  }
  // Numbers stay numbers.
  const TSets plain = Import("100 80\n200 81\n400 83\n");
  EXPECT_FALSE(plain[0]->Settings->Data.IsDateAbscissa);
  EXPECT_NE(plain[0]->Settings->Graph.Axes[0].Type, st_Date);
}

// The head of a file goes into every curve's information text: a wide file's head lines are
// cut, so that its curves do not each hold its rows (memory growing with the square of the
// columns: 5.3 GB for 50 000 columns).
TEST(TextRead, WideFilesGiveEachCurveAShortHead) {
  std::string head = "Freq", row1 = "100", row2 = "200";
  for (int c = 0; c < 5000; ++c) {
    head += " C" + std::to_string(c);
    row1 += " " + std::to_string(c);
    row2 += " " + std::to_string(c + 1);
  }
  const TSets sets = Import(head + "\n" + row1 + "\n" + row2 + "\n");
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0]->ColumnCount, 5000);
  const std::string info = FileInfoText(*sets[0]->Settings->FileInfo);
  EXPECT_LT(info.size(), 1000u);
  EXPECT_NE(info.find("Freq C0 C1 C2 C3"), std::string::npos) << info;
  EXPECT_NE(info.find("100 0 1 2 3"), std::string::npos) << info;
  // Short heads stay whole.
  const TSets narrow = Import("Freq SPL\n100 80\n200 81\n");
  EXPECT_EQ(narrow[0]->Settings->FileInfo->HeadText, "Freq SPL\r\n100 80\r\n200 81\r\n...");
}

// A file of one line of numbers is read as comma text, a line per number: such a line (a
// recorder's samples, 100 MB) is read into one array, never a line object per number (those
// took 53 times the file's size), with what the tokeniser gives to the bit. Single-column
// files of many lines are read directly too.
TEST(TextRead, OneLineOfNumbersIsReadIntoOneArray) {
  std::string line, column;
  for (int i = 0; i < 400; ++i) {
    const std::string v = std::to_string(i + 1) + "." + std::to_string(i % 10);
    line += (i % 50 == 7 ? ", " : i % 3 ? " " : ",") + v;
    column += v + (i % 2 ? "\n" : " 1.5 -2\n");
  }
  line = line.substr(1);
  const std::vector<std::string> controls = {"", "SingleColDataType=AutoAbsc\n", "SingleColDataType=FirstDelta\n",
                                             "SingleColDataType=JustAbsc\nSkipFirstRow=true\n"};
  for (const std::string& text : {line, line + "\r\n", " \t" + line + " \n", column, "Samples, " + line,
                                  "SkipFirstRow=true x " + line}) {
    for (const std::string& ctrl : controls) {
      SCOPED_TRACE(ctrl + text.substr(0, 40));
      std::string error;
      TSets sets;
      ExpectSameBothWays(text, ctrl, &error, &sets);
      // Without settings too: one number a line is a column of samples.
      if (text != column) {
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_GE(sets[0]->PointCount, 398);
      }
    }
  }
  // Read into one array: a few line objects only.
  const std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / "kelo_text_read_line.txt";
  std::ofstream(p, std::ios::binary) << line;
  const auto files = TWekImportCtrlFiles::CreateDesktop("DesktopCheckWithLinkFilter=false\nSingleColDataType=AutoAbsc\n");
  TWekTextFile f(files.get(), false);
  f.LoadFromFile(p.string());
  EXPECT_EQ(f.FastWidth(), 1);
  EXPECT_LE(f.LineObjects.size(), 12u);
  std::filesystem::remove(p);
  // Items the tokeniser reads otherwise leave the line to it.
  for (const char* other : {"1 2 3 4 5 6 7 8 9 10 11 12 13 x", "1,,2 3 4 5 6 7 8 9 10 11 12 13 14",
                            "1 2 3 4 5 6 7 8 9 10 11 12 13 14,", "1 2 3 4 5 6 7 8 9 10 11 12 13 \"14\"",
                            "1 2 3 4 5 6 7 8 9 10 11 12 13 nan", "1 2 3 4 5 6 7 8 9 10 11 12 13 14\n\n"}) {
    SCOPED_TRACE(other);
    ExpectSameBothWays(other, "SingleColDataType=AutoAbsc\n");
  }
}

// A text of many short lines takes some 20 times its size as line objects: one that would not
// fit the memory limit is refused before they are made, with the memory message.
TEST(TextRead, TextBeyondTheMemoryLimitIsRefusedBeforeItsLines) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(i) + " x\n";  // no plain number lines
  const uint64_t limit = GetMemoryLimit();
  SetMemoryLimit(CommittedMemoryBytes() + 8 * text.size());
  TWekTextFile f(nullptr, false);
  std::string error;
  try {
    f.LoadFromText(text);
  } catch (const Exception& e) {
    error = e.Message;
  }
  SetMemoryLimit(limit);
  EXPECT_NE(error.find("more memory than specified"), std::string::npos) << error;
  EXPECT_TRUE(f.LineObjects.empty());
  EXPECT_NO_THROW(f.LoadFromText(text.substr(0, 1000)));
  // A file of one line is comma text, a line per item: counted so.
  std::string line;
  for (int i = 0; i < 100000; ++i) line += std::to_string(i) + " ";
  line += "end";  // no run of numbers to the end: the tokeniser reads it
  const std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / "kelo_text_read_limit.txt";
  std::ofstream(p, std::ios::binary) << line;
  SetMemoryLimit(CommittedMemoryBytes() + 12 * line.size());
  error.clear();
  TWekTextFile g(nullptr, false);
  try {
    g.LoadFromFile(p.string());
  } catch (const Exception& e) {
    error = e.Message;
  }
  SetMemoryLimit(limit);
  std::filesystem::remove(p);
  EXPECT_NE(error.find("more memory than specified"), std::string::npos) << error;
  EXPECT_TRUE(g.LineObjects.empty());
}

// A text whose lines or curves would take hundreds of times its size is refused before they
// are made, with a message that says so: one line of a few million one-letter words (each a
// line of its own, some 100 bytes each: 50 times the text), as many short lines, two rows of a
// million columns (each a curve of some 2 KB). A wide text as users have stays readable, and so
// does a log of a million dated rows, each a curve.
TEST(TextRead, TextBeyondItsAllowanceIsRefusedEarly) {
  constexpr int32_t kItems = 6 << 20;
  const std::string words = kelo::testing::WordsLine(kItems), wide = kelo::testing::MillionColumns(),
                    users = kelo::testing::FiftyThousandColumns();
  std::string lines;
  lines.reserve(2 * kItems);
  for (int32_t i = 0; i < kItems; ++i) {
    lines += static_cast<char>('a' + i % 26);
    lines += '\n';
  }
  const struct {
    const char* Name;
    const std::string& Text;
    const char* Refusal;  // nullptr: read
    bool FileOnly;        // (clipboard text of one line is one line: its items take some 12 times its size)
  } cases[] = {
      {"line of words", words, "6291456 lines (one for each item of its only line)", true},
      {"short lines", lines, "6291457 lines,", false},
      {"million columns", wide, "999999 curves", false},
      {"50000 columns", users, nullptr, false},
  };
  const std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / "kelo_text_read_allowance.txt";
  for (const auto& c : cases)
    for (const bool file : {true, false}) {
      if (!file && c.FileOnly) continue;
      SCOPED_TRACE(std::string(c.Name) + (file ? " as a file" : " as clipboard text"));
      if (file) std::ofstream(p, std::ios::binary) << c.Text;
      TWekTextFile f(nullptr, false);
      std::string error;
      TSets sets;
      try {
        if (file)
          f.LoadFromFile(p.string());
        else
          f.LoadFromText(c.Text);
        sets = ReadTextDataSets(f);
      } catch (const Exception& e) {
        error = e.Message;
      }
      if (!c.Refusal) {
        EXPECT_EQ(error, "");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0]->ColumnCount, 50000);
        continue;
      }
      EXPECT_NE(error.find(std::string("would be read as ") + c.Refusal), std::string::npos) << error.substr(0, 300);
      EXPECT_NE(error.find("more than the import of a text of"), std::string::npos);
      // Lines refused before their objects are made.
      if (std::string_view(c.Refusal).find("lines") != std::string_view::npos) {
        EXPECT_TRUE(f.LineObjects.empty());
      }
    }
  // A log of a million dated rows, each a curve of its own (some 45 bytes a curve), is read.
  {
    std::string log = "x x 100 200 300 400\n";
    log.reserve(48 << 20);
    char row[96];
    for (int32_t i = 0; i < 1000000; ++i) {
      const int32_t day = i / 86400, s = i % 86400;
      const int n = std::snprintf(row, sizeof row, "%02d.%02d.2024 %02d:%02d:%02d %.4f %.4f %.4f %.4f\n", day % 28 + 1,
                                  day / 28 % 12 + 1, s / 3600, s / 60 % 60, s % 60, 0.5 + i % 97 * 0.01, 1.5, 2.5, 3.5);
      log.append(row, static_cast<size_t>(n));
    }
    std::ofstream(p, std::ios::binary) << log;
    std::string().swap(log);
    const auto files = TWekImportCtrlFiles::CreateDesktop(
        "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\n"
        "Log_ColNo_Values=3\n");
    TWekTextFile f(files.get(), false);
    std::string error;
    TSets sets;
    try {
      f.LoadFromFile(p.string());
      sets = ReadTextDataSets(f);
    } catch (const Exception& e) {
      error = e.Message;
    }
    EXPECT_EQ(error.substr(0, 300), "");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->ColumnCount, 1000000);
    EXPECT_EQ(sets[0]->PointCount, 4);
  }
  std::filesystem::remove(p);
}

}  // namespace
}  // namespace kelo
