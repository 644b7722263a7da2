#include "transfer/core/text_log_parallel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "transfer/core/text_log_fast.h"

namespace kelo {
namespace {

struct Line {
  std::string Text;  // without its line end
  size_t Begin = 0, After = 0;
};

// The lines of a text as the line splitter has them: ended by LF, a CR before it dropped;
// a last line without LF runs to the end (a CR there dropped too).
std::vector<Line> SplitLines(const std::string& T) {
  std::vector<Line> out;
  size_t p = 0;
  while (p < T.size()) {
    const size_t nl = T.find('\n', p);
    const size_t e = nl == std::string::npos ? T.size() : nl;
    std::string text = T.substr(p, e - p);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    out.push_back({text, p, nl == std::string::npos ? T.size() : nl + 1});
    p = out.back().After;
  }
  return out;
}

bool Blank(const std::string& L) { return L.find_first_not_of(" \t") == std::string::npos; }
bool DigitFirst(const std::string& L) {
  const size_t i = L.find_first_not_of(" \t");
  return i != std::string::npos && L[i] >= '0' && L[i] <= '9';
}

// The threaded passes against the lines taken one by one: the run found, and for each line
// from the run's tenth on its numbers and date, the lines that hold a NaN, and the
// offsets after the lines that are no rows.
TEST(TextLogParallel, PiecesGiveWhatTheLinesGiveOneByOne) {
  std::string log;
  for (int i = 0; i < 60; ++i) {
    const int m = i * 37;
    log += std::to_string(10 + m / 1440) + ".02.2024 " + std::to_string(m / 60 % 24) + ":" +
           std::to_string(10 + m % 50) + ":00 " + std::to_string(i * 0.25) + (i % 11 == 3 ? " nan" : " 7") +
           (i % 17 == 9 ? " 3" : "") + (i % 2 ? "\r\n" : "\n");
  }
  struct Case {
    const char* Name;
    std::string Text;
    bool Run;
  };
  const Case cases[] = {
      {"head, rows, blank tail", "x x 1 2\n// note\n" + log + "\n \r\n\t\n", true},
      {"no line end at the end", "x x 1 2\n" + log.substr(0, log.size() - 1), true},
      {"last line ended by cr", "x x 1 2\n" + log + "01.03.2024 10:00:00 1 2\r", true},
      {"blank line and text inside", log.substr(0, 300) + "\n" + log.substr(300, 400) + "end\n" + log, true},
      {"lines that are no rows inside", log + "01.03.2024\t10:00:00\t1\t2\n7 10:00 1 2\n  " + log, true},
      {"text at the end", log + "end\n\n", false},
      {"blank only", "\n  \n\t\r\n", false},
  };
  const TWekDateSettings dates{};
  const auto path = (std::filesystem::temp_directory_path() / ("kelo_log_parallel_" + std::to_string(::getpid()) + ".txt")).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(path, std::ios::binary) << c.Text;
    const std::vector<Line> lines = SplitLines(c.Text);
    size_t last = lines.size();
    while (last > 0 && Blank(lines[last - 1].Text)) --last;
    size_t first = last;
    while (first > 0 && DigitFirst(lines[first - 1].Text)) --first;
    for (const size_t piece : {1, 2, 7, 33, 100, 4099}) {
      SCOPED_TRACE(piece);
      TLogParallelReader reader(path, c.Text.size(), {0, 3, piece});
      ASSERT_TRUE(reader.Usable());
      uint64_t start = 0, end = 0;
      size_t count = 0;
      const auto found = reader.FindRun(start, count, end);
      if (!c.Run) {
        EXPECT_EQ(found, TLogParallelReader::TFound::NoRun);
        continue;
      }
      ASSERT_EQ(found, TLogParallelReader::TFound::Run);
      EXPECT_EQ(count, last - first);
      EXPECT_EQ(start, lines[first].Begin);
      EXPECT_EQ(end, lines[last - 1].After);
      TLogRunLines got;
      // Room asked for before the numbers: the rows' numbers follow it, closed up.
      ASSERT_TRUE(reader.ReadLines(10, lines[first + 10].Begin, dates, TWekLogRowForm::DateAndTime, 7, got));
      ASSERT_EQ(got.Count(), last - first - 10);
      EXPECT_EQ(got.Values.First, 7u);
      size_t at = got.Values.First;
      std::vector<size_t> nans;
      for (size_t i = 0; i < got.Count(); ++i) {
        const Line& l = lines[first + 10 + i];
        TWekLogLineReader one(dates);
        std::vector<double> values;
        double d = 0.0;
        if (!one.Read(l.Text, d, values)) values.clear();
        ASSERT_EQ(got.Values.Counts[i], values.size()) << l.Text;
        if (values.empty()) continue;
        ASSERT_LE(at + values.size(), got.Values.Block.size());
        EXPECT_EQ(std::memcmp(got.Values.Block.data() + at, values.data(), values.size() * sizeof(double)), 0) << l.Text;
        at += values.size();
        EXPECT_EQ(got.Dates[i], d);
        if (std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) nans.push_back(i);
      }
      for (size_t i = 0; i < got.Count(); ++i) {
        uint64_t after = 0;
        if (got.Values.Counts[i] == 0) {
          EXPECT_TRUE(got.OffsetAfter(i, after) && after == lines[first + 10 + i].After);
        }
      }
      EXPECT_EQ(got.NanLines, nans);
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kelo
