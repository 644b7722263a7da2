// Wide and long texts read into curves graphs as an import does (file, data sets, graph
// creation, every curve's values and texts), with the time and the memory it takes.
// A heading and two rows of values over 10 000 and 50 000 columns (as many curves), into the
// contour graph the data suggest (second argument 0) or a Cartesian graph (1): goal seconds,
// and memory linear in the columns: bytes_per_column the same at both widths.
// One line of numbers (a 100 MB line with KELO_BENCH_LARGE=1, else 10 MB), read as one
// column of samples without graph (argument 0), as many bytes of short lines that each hold
// a word, which the tokeniser reads line by line (argument 1), and of short lines of three
// numbers, a measurement log's columns (argument 2); goal: peak memory a small multiple of the
// file (ratio_peak_to_file <= 12 for the line of numbers, <= 15 for short lines), where 50 to
// 110 times its size were taken (20 for short lines of words); a text beyond the memory limit
// is refused before its lines are made.
// Texts beyond their allowance: see BM_TextBeyondItsAllowance.
// peak_MB counts from base_MB, resident before the import.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/peak_memory.h"
#include "foundation/core/global.h"
#include "platform/qt/offscreen_app.h"
#include "transfer/core/text_file.h"
#include "transfer/graphs/tests/import_fixtures.h"

namespace {

std::string TempName(const char* Stem) {
  return (std::filesystem::temp_directory_path() / (std::string(Stem) + std::to_string(::getpid()) + ".txt")).string();
}

void BM_WideTextIntoGraph(benchmark::State& state) {
  kelo::OffscreenApp();
  const int32_t columns = static_cast<int32_t>(state.range(0));
  const std::string path = TempName("kelo_bench_wide_");
  {
    std::string head = "Freq", row = "1000", row2 = "2000";
    for (int32_t c = 0; c < columns; ++c) {
      head += " C" + std::to_string(c);
      row += " " + std::to_string(80 + c % 17) + ".25";
      row2 += " " + std::to_string(81 + c % 13) + ".5";
    }
    std::ofstream(path, std::ios::binary) << head << "\n" << row << "\n" << row2 << "\n";
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  }
  kelo::bench::ResetPeakMemory();
  const double base = kelo::bench::PeakMemoryMB();
  state.counters["base_MB"] = base;
  int32_t curves = 0;
  for (auto _ : state) {
    kelo::testing::Windows w;
    int32_t columnCount = 0;
    // (second argument 1: curves in a Cartesian graph rather than the contour the data suggest)
    curves = kelo::testing::ImportFileIntoGraphs(path, state.range(1) == 1, w, &columnCount);
    state.counters["graphs"] = static_cast<double>(w.graphs.size());
    state.counters["columns"] = columnCount;
    state.counters["peak_MB"] = kelo::bench::PeakMemoryMB() - base;
  }
  state.counters["curves"] = curves;
  state.counters["bytes_per_column"] = state.counters["peak_MB"] * (1 << 20) / columns;
  std::remove(path.c_str());
}
BENCHMARK(BM_WideTextIntoGraph)
    ->Args({10000, 0})
    ->Args({50000, 0})
    ->Args({10000, 1})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LongLine(benchmark::State& state) {
  kelo::InitMemoryLimit();
  const size_t bytes = (std::getenv("KELO_BENCH_LARGE") ? size_t{100} : size_t{10}) << 20;
  const std::string path = TempName("kelo_bench_line_");
  {
    // Written a piece at a time: the memory resident before the import stays small.
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    size_t written = 0;
    const char* const tails[] = {" ", " 80 dB\n", " 80.25 -12.5\n"};
    for (int64_t i = 0; written + piece.size() < bytes; ++i) {
      piece += std::to_string(i % 1000) + "." + std::to_string(i % 7) + tails[state.range(0)];
      if (piece.size() < (size_t{1} << 16)) continue;
      out << piece;
      written += piece.size();
      piece.clear();
    }
    out << piece;
    state.counters["file_MB"] = static_cast<double>(written + piece.size()) / (1 << 20);
  }
  // The samples of one column, as a control file says.
  const auto files = kelo::TWekImportCtrlFiles::CreateDesktop(
      state.range(0) != 0 ? "DesktopCheckWithLinkFilter=false\n"
                          : "DesktopCheckWithLinkFilter=false\nSingleColDataType=AutoAbsc\n");
  kelo::bench::ResetPeakMemory();
  const double base = kelo::bench::PeakMemoryMB();
  for (auto _ : state) {
    kelo::TWekTextFile f(files.get(), false);
    std::string error;
    try {
      f.LoadFromFile(path);
      auto sets = kelo::ReadTextDataSets(f);
      benchmark::DoNotOptimize(sets);
    } catch (const std::exception& e) {
      error = e.what();
    }
    state.counters["peak_MB"] = kelo::bench::PeakMemoryMB() - base;
    state.counters["failed"] = error.empty() ? 0 : 1;
    for (char& c : error) c = c == '\n' || c == '\r' ? ' ' : c;
    if (!error.empty()) state.SetLabel(error.substr(0, 200));
  }
  state.counters["ratio_peak_to_file"] = state.counters["peak_MB"] / state.counters["file_MB"];
  // Short lines each keep a line object: those the memory limit bounds, checked before they are made.
  state.counters["goal_ratio"] = state.range(0) != 0 ? 15 : 12;
  std::remove(path.c_str());
}
BENCHMARK(BM_LongLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Texts whose lines or curves would take hundreds of times their size: one line of 100 MB of
// one-letter words, each read as a line of its own (argument 0), or of words of four to eight
// letters (argument 1: 10 MB, 100 MB with KELO_BENCH_LARGE=1); two lines of 10^6 columns (4 MB),
// each column a curve, into the graph the data suggest (argument 2) or a Cartesian graph (3).
// Goal: peak memory within the text's allowance, kTextImportFactor times the file and
// kTextImportBase more (allowance_MB; its curves kCurveImportFactor times, curve_allowance_MB), the
// import refused early where it would take more, never ended without memory: 5.3 GB were taken
// before the line of words ended so after two minutes, 2.08 GB by the columns.
void BM_TextBeyondItsAllowance(benchmark::State& state) {
  kelo::OffscreenApp();
  kelo::InitMemoryLimit();
  const int64_t kind = state.range(0);
  const std::string path = TempName("kelo_bench_allowance_");
  {
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    if (kind <= 1) {
      const size_t bytes = (kind == 0 || std::getenv("KELO_BENCH_LARGE") ? size_t{100} : size_t{10}) << 20;
      static const char* const words[] = {"level", "phase", "woofer", "delay", "measured", "gain", "tweeter", "near"};
      size_t written = 0;
      for (int64_t i = 0; written + piece.size() < bytes; ++i) {
        if (kind == 0)
          piece += static_cast<char>('a' + i % 26);
        else
          piece += words[i % 8];
        piece += ' ';
        if (piece.size() < (size_t{1} << 16)) continue;
        out << piece;
        written += piece.size();
        piece.clear();
      }
      out << piece;
    } else {
      for (int row = 0; row < 2; ++row) {
        for (int32_t c = 0; c < 1000000; ++c) {
          piece += static_cast<char>('0' + (c + 3 * row) % 10);
          piece += c + 1 < 1000000 ? ' ' : '\n';
        }
      }
      out << piece;
    }
  }
  const double fileMB = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["file_MB"] = fileMB;
  kelo::bench::ResetPeakMemory();
  const double base = kelo::bench::PeakMemoryMB();
  for (auto _ : state) {
    std::string error;
    int32_t curves = 0;
    const auto t0 = std::chrono::steady_clock::now();
    try {
      kelo::testing::Windows w;
      curves = kelo::testing::ImportFileIntoGraphs(path, kind == 3, w);
    } catch (const std::exception& e) {
      error = e.what();
    }
    state.counters["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["peak_MB"] = kelo::bench::PeakMemoryMB() - base;
    state.counters["curves"] = curves;
    state.counters["refused"] = error.find("may take") != std::string::npos ? 1 : 0;
    for (char& c : error) c = c == '\n' || c == '\r' ? ' ' : c;
    if (!error.empty()) state.SetLabel(error.substr(0, 160));
  }
  state.counters["ratio_peak_to_file"] = state.counters["peak_MB"] / fileMB;
  const uint64_t bytes = std::filesystem::file_size(path);
  state.counters["allowance_MB"] = static_cast<double>(kelo::TextImportAllowance(bytes)) / (1 << 20);
  state.counters["curve_allowance_MB"] =
      static_cast<double>(kelo::TextImportAllowance(bytes, kelo::kCurveImportFactor)) / (1 << 20);
  std::remove(path.c_str());
}
BENCHMARK(BM_TextBeyondItsAllowance)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
