#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <fstream>

#include "foundation/core/abort.h"
#include "transfer/core/text_parallel.h"
#include "transfer/core/text_threads.h"

namespace kelo {
namespace {

// Numbers between single blanks, nothing else.
bool ReadBlankSeparated(std::string_view Line, std::vector<double>& Out) {
  while (!Line.empty()) {
    const size_t n = std::min(Line.find(' '), Line.size());
    double v = 0;
    const auto r = std::from_chars(Line.data(), Line.data() + n, v);
    if (n == 0 || r.ec != std::errc() || r.ptr != Line.data() + n) return false;
    Out.push_back(v);
    Line.remove_prefix(std::min(n + 1, Line.size()));
  }
  return !Out.empty();
}

// Line I of a run: "I -I" in 10 bytes before the line end.
std::string RunLines(int From, int Count, const char* Eol = "\n") {
  std::string t;
  char buf[32];
  for (int i = From; i < From + Count; ++i) {
    std::snprintf(buf, sizeof buf, "%04d %05d%s", i, -i, Eol);
    t += buf;
  }
  return t;
}

TEST(TextParallel, FindsTheLastRunOnEveryPieceSize) {
  struct Case {
    const char* Name;
    std::string Text;
    TParallelRead Result;
    size_t Rows = 0, Start = 0, TailLines = 0, LineCount = 0;
    int First = 0;  // first value of the run
  };
  const std::string head = "Freq Level\n", broken = RunLines(0, 40) + "1 2 x\n";
  const Case cases[] = {
      {"head and run", head + RunLines(0, 100), TParallelRead::Taken, 100, head.size(), 0, 101},
      {"run broken, blank lines after", broken + RunLines(40, 50) + "\n \r\n\t", TParallelRead::Taken, 50,
       broken.size(), 3, 94, 40},
      {"two breaks far apart", broken + RunLines(40, 300) + "\n" + RunLines(340, 30), TParallelRead::Taken, 30,
       broken.size() + 300 * 11 + 1, 0, 372, 340},
      {"crlf, no lf at the end", RunLines(0, 30, "\r\n").substr(0, 30 * 12 - 1), TParallelRead::Taken, 30, 0, 0, 30},
      {"wider line", RunLines(0, 40) + "1 2 3\n" + RunLines(40, 20), TParallelRead::Taken, 20, 40 * 11 + 6, 0, 61, 40},
      {"run too short", broken + RunLines(40, 10), TParallelRead::NoRun},
      {"just long enough", broken + RunLines(40, 11), TParallelRead::Taken, 11, broken.size(), 0, 52, 40},
      // the lines after the run are tokenised: the end of a data block, a line cut off
      {"text at the end", RunLines(0, 40) + "end\n \n1 2 x", TParallelRead::Taken, 40, 0, 3, 43},
      {"text at the end too long", RunLines(0, 40) + std::string(kMaxRunTailBytes + 1, 'x'), TParallelRead::NoRun},
      {"blank lines only", "\n  \n\t\n", TParallelRead::NoRun},
  };
  const std::string path = (std::filesystem::temp_directory_path() / ("kelo_text_parallel_" + std::to_string(::getpid()) + ".txt")).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(path, std::ios::binary) << c.Text;
    // Rows allocated first: guessed, or too few for all (the rest read again into larger columns).
    for (const size_t piece : {size_t{1}, size_t{11}, size_t{12}, size_t{500}, size_t{0}})
      for (const size_t firstRows : {size_t{0}, size_t{3}, size_t{60}}) {
        SCOPED_TRACE(std::to_string(piece) + " bytes a piece, rows allocated first: " + std::to_string(firstRows));
        TNumberRun run;
        const TParallelRead r =
            ReadNumberRunParallel(path, c.Text.size(), {0, 3, piece, firstRows}, ReadBlankSeparated, 10, 4, run);
        ASSERT_EQ(r, c.Result);
        if (r != TParallelRead::Taken) continue;
        EXPECT_EQ(run.Width, 2u);
        EXPECT_EQ(run.Rows, c.Rows);
        EXPECT_EQ(run.Start, c.Start);
        size_t cut = c.Start;
        for (int i = 0; i < 10; ++i) cut = c.Text.find('\n', cut) + 1;
        EXPECT_EQ(run.Cut, cut);
        EXPECT_EQ(run.TailLines, c.TailLines);
        EXPECT_EQ(run.LineCount, c.LineCount);
        size_t end = c.Start;  // the run's last two lines
        for (size_t i = 0; i + 2 < c.Rows; ++i) end = c.Text.find('\n', end) + 1;
        EXPECT_EQ(run.EndStart, end);
        EXPECT_EQ(run.LastStart, c.Text.find('\n', end) + 1);
        ASSERT_EQ(run.Columns.size(), 2u);
        std::vector<double> x, y;
        for (size_t i = 0; i < c.Rows; ++i) {
          x.push_back(static_cast<double>(c.First + static_cast<int>(i)));
          y.push_back(-x.back());
        }
        EXPECT_EQ(run.Columns[0], x);
        EXPECT_EQ(run.Columns[1], y);
      }
  }
  std::filesystem::remove(path);
  TNumberRun run;
  EXPECT_EQ(ReadNumberRunParallel(path, 100, {0, 3, 10}, ReadBlankSeparated, 10, 4, run), TParallelRead::Retry);
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// The shared helper threads: every job once, workers numbered below the pass's count of
// threads whatever helpers take part, a job's own pass run by it alone, failures and aborts
// ending a pass, and the team usable after each.
TEST(TextTeam, PassesKeepTheirWorkersAndEndCleanly) {
  TTextTeam& team = TTextTeam::Shared();
  team.Prepare(6);  // more helpers than the passes below take
  for (const int32_t threads : {1, 2, 3, 6}) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{5}, size_t{400}}) {
      std::vector<std::atomic<int>> runs(count);
      std::atomic<size_t> worst{0};
      bool aborted = false;
      std::atomic<bool> stop{false};
      ASSERT_TRUE(team.Run(count, threads, aborted, stop, [&](size_t K, size_t W) {
        ++runs[K];
        size_t w = worst.load();
        while (W > w && !worst.compare_exchange_weak(w, W)) {
        }
      }));
      for (size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << threads << " " << count;
      EXPECT_LT(worst.load(), static_cast<size_t>(threads));
    }
  }
  // A pass begun inside a job runs on that job's thread alone.
  std::atomic<int> inner{0};
  bool aborted = false;
  std::atomic<bool> stop{false};
  ASSERT_TRUE(team.Run(8, 4, aborted, stop, [&](size_t, size_t) {
    bool a = false;
    std::atomic<bool> s{false};
    const std::thread::id self = std::this_thread::get_id();
    EXPECT_TRUE(team.Run(3, 4, a, s, [&](size_t, size_t W) {
      EXPECT_EQ(W, 0u);
      EXPECT_EQ(std::this_thread::get_id(), self);
      ++inner;
    }));
  }));
  EXPECT_EQ(inner.load(), 24);
  // A failed job ends the pass with false; an abort raises on the caller.
  EXPECT_FALSE(team.Run(100, 3, aborted, stop, [](size_t K, size_t) {
    if (K == 7) throw std::runtime_error("bad piece");
  }));
  int polls = 0;
  const TProcessProgressEvent cancel = [&polls](int32_t, bool& Abort) { Abort = ++polls > 2; };
  {
    TAbortScope scope(cancel);
    EXPECT_THROW(team.Run(1000, 3, aborted, stop, [](size_t, size_t) { std::this_thread::sleep_for(std::chrono::microseconds(50)); }),
                 std::exception);
  }
  EXPECT_TRUE(aborted);
  std::atomic<int> after{0};
  EXPECT_TRUE(team.Run(50, 3, aborted, stop, [&](size_t, size_t) { ++after; }));
  EXPECT_EQ(after.load(), 50);
}

}  // namespace
}  // namespace kelo
