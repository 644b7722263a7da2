// Whole text import (lines, settings, tokens, blocks, columns, cleaning) of generated
// files, against a loop that only finds line ends and parses the same numbers with
// std::from_chars on one thread. Goal: ratio_to_floor <= 1.5 (the log file of 20000 dated
// rows: <= 1.2, also pinned to one core), peak memory within 2x the file size plus the result
// arrays. 10^7 lines only with KELO_BENCH_LARGE=1. Loop and import run in turns, each counted
// with its fastest round; cpu_ratio_to_floor compares their CPU time (robust under load).
// The loop touches no fresh memory while the import must fill fresh result arrays;
// ratio_to_floor_and_arrays adds the time of filling arrays of the result's size
// (allocated as the import allocates them) to the loop's. peak_MB counts from the import's
// start, from base_MB resident then: the import's own memory is the difference. KELO_BENCH_THREADS=n reads number lines on n threads (1: on one, as small files).
// KELO_BENCH_LOG_MILLION=1 adds a log file of 10^6 dated rows (10^6 curves).
// BM_OneHugeWordRefused: a line of 200 MB of digits is refused within 3 s.
// BM_TextImportLayouts: files of several long curves and logs of 10^6 rows in the layouts that
// were read line by line: a text export of 4 curves of 10^6 points each (written by the
// export code), and logs with data settings in the head, with date and time in one tab field,
// and with a date without a time; and an impulse response of 10^6 samples whose time column was
// printed to four decimals, of seconds (times repeated) and of ms. Same counters and goals as
// BM_TextImport; for the repeated times 3 (their points are put on their grid: some ten passes
// over the times, one reading the digits of each on threads).
// Kind 3: spaced number lines under a head of data keys, as the program's own export writes.
// Kind 4: the program's own text export whole: key head, number lines between the data
// markers, CR LF, the numbers in its normalised form ("  1.000000E+002").
// Kind 5: one number a line, as a recorder writes its samples, under a comment head and nothing
// that says how to read it; kind 6: the same with the single-column mode given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "curvedata/model/curve.h"
#include "transfer/core/export_main.h"
#include "transfer/core/large_array.h"
#include "transfer/core/prefs.h"
#include "transfer/core/text_file.h"

namespace {

enum Kind { kSpaces = 0, kTabsCommas = 1, kLog = 2, kKeyHead = 3, kOwnExport = 4, kSamples = 5, kSamplesMode = 6 };

// A number as the export writes it: 15 characters, six decimals, an exponent of three digits.
int ExportNumber(char* Out, size_t Size, double V) {
  const int e = V == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(V))));
  return std::snprintf(Out, Size, "%10.6fE%+04d", V / std::pow(10.0, e), e);
}

std::string MakeText(int64_t Lines, int Kind) {
  std::string t;
  t.reserve(static_cast<size_t>(Lines) * 32);
  char buf[160];
  if (Kind == kLog) {
    t += "x x";
    for (int k = 0; k < 8; ++k) t += " " + std::to_string(100 * (k + 1));
    t += "\n";
  }
  if (Kind == kKeyHead)
    t += "SourceDesc=KELO_Data_Text\nData_Format=LeveldB_Phase\nData_Domain=Frequency\n"
         "Data_LevelType=SoundPressure\nData_LevelRef=2E-5\nData_Phase_AngularFormat=degree\n"
         "Data_AbscUnit=Hz\nData_BaseUnit=Pa\nData_Legend='Curve A'\n";
  if (Kind == kOwnExport)
    t += "SourceDesc=KELO_Data_Text\r\nVersion='1.0.0 b1'\r\nAuthor='Kelo'\r\n \r\nStartString_Data=Data\r\n"
         "EndString_Data=Data_End\r\n \r\n \r\nData_Format=LeveldB_Phase\r\nData_Domain=Frequency\r\n"
         "Data_LevelType=SoundPressure\r\nData_LevelRef=2E-5\r\nData_Phase_AngularFormat=degree\r\n"
         "Data_AbscUnit=Hz\r\nData_BaseUnit=Pa\r\nData_Legend='Curve A'\r\n \r\nData\r\n";
  if (Kind == kSamples || Kind == kSamplesMode) t += "# Sample rate: 48000\n";
  if (Kind == kSamplesMode) t += "SingleColDataType=AutoAbsc\n";
  for (int64_t i = 0; i < Lines; ++i) {
    const double f = 1.0 + static_cast<double>(i) * 0.01, re = 0.5 + (i % 97) * 0.01, im = -0.25 + (i % 31) * 0.02;
    int n = 0;
    if (Kind == kSamples || Kind == kSamplesMode) {
      n = std::snprintf(buf, sizeof buf, "%.9E\n", re * std::sin(static_cast<double>(i) * 0.01));
    } else if (Kind == kSpaces || Kind == kKeyHead) {
      n = std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", f, re, im);
    } else if (Kind == kOwnExport) {
      n = ExportNumber(buf, sizeof buf, f);
      n += ExportNumber(buf + n, sizeof buf - static_cast<size_t>(n), 80.0 + re * 10);
      n += ExportNumber(buf + n, sizeof buf - static_cast<size_t>(n), im * 700);
      buf[n++] = '\r';
      buf[n++] = '\n';
    } else if (Kind == kTabsCommas) {
      n = std::snprintf(buf, sizeof buf, "%.6f\t%.6f\t%.6f\n", f, re, im);
      for (int k = 0; k < n; ++k)
        if (buf[k] == '.') buf[k] = ',';
    } else {
      n = std::snprintf(buf, sizeof buf, "%02d.%02d.2024 %02d:%02d:%02d", static_cast<int>(i % 28 + 1),
                        static_cast<int>(i / 28 % 12 + 1), static_cast<int>(i / 3600 % 24), static_cast<int>(i / 60 % 60),
                        static_cast<int>(i % 60));
      for (int k = 0; k < 8; ++k) n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), " %.4f", re + k);
      buf[n++] = '\n';
    }
    t.append(buf, static_cast<size_t>(n));
  }
  if (Kind == kOwnExport) t += "Data_End\r\n \r\n";
  return t;
}

// CPU time of the whole process (all its threads): under load it counts what the work took,
// not the turns other processes had meanwhile.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double FloorSeconds(const std::string& Text) {
  const auto t0 = std::chrono::steady_clock::now();
  double sum = 0;
  const char* p = Text.data();
  const char* e = p + Text.size();
  while (p < e) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)));
    if (!eol) eol = e;
    while (p < eol) {
      double v = 0;
      auto r = std::from_chars(p, eol, v);
      sum += v;
      p = r.ptr == p ? p + 1 : r.ptr;
      while (p < eol && (*p == ' ' || *p == '\t' || *p == ',' || *p == '.' || *p == ':')) ++p;
    }
    p = eol + 1;
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fresh arrays of the result's size (Columns arrays of Rows numbers), filled once.
double ArraySeconds(int64_t Rows, int Columns) {
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::vector<double>> a(static_cast<size_t>(Columns));
  for (auto& c : a) {
    kelo::ReserveEmpty(c, static_cast<size_t>(Rows));
    for (int64_t i = 0; i < Rows; ++i) c.push_back(static_cast<double>(i));
  }
  benchmark::DoNotOptimize(a.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The loop and the import take Rounds turns, and each counts with its fastest round: on a
// busy machine single runs vary widely, and runs in turn meet the same load. Sets the times and
// ratios (arrays_s set before).
template <class Import>
void TurnsWithTheFloor(benchmark::State& state, int Rounds, const std::string& Text, const Import& ImportFile) {
  double floor = 1e30, import = 1e30, floorCpu = 1e30, importCpu = 1e30;
  for (auto _ : state) {
    for (int r = 0; r < Rounds; ++r) {
      double c0 = CpuSeconds();
      floor = std::min(floor, FloorSeconds(Text));
      floorCpu = std::min(floorCpu, CpuSeconds() - c0);
      c0 = CpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      ImportFile();
      import = std::min(import, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      importCpu = std::min(importCpu, CpuSeconds() - c0);
    }
  }
  state.counters["floor_s"] = floor;
  state.counters["import_s"] = import;
  state.counters["ratio_to_floor"] = import / floor;
  state.counters["ratio_to_floor_and_arrays"] = import / (floor + state.counters["arrays_s"]);
  // The same in CPU time (of all the import's threads): the figure to trust on a busy machine,
  // where the import runs on one core (taskset) or its threads are counted with their work.
  state.counters["cpu_ratio_to_floor"] = importCpu / floorCpu;
}

void BM_TextImport(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const int kind = static_cast<int>(state.range(1));
  const std::string path = "/tmp/kelo_bench_text_" + std::to_string(kind) + "_" + std::to_string(lines) + ".txt";
  const std::string text = MakeText(lines, kind);
  std::ofstream(path, std::ios::binary) << text;
  state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["arrays_s"] = ArraySeconds(lines, kind == kLog ? 8 : kind >= kSamples ? 2 : 3);
  const std::string ctrl = "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\n"
                           "Log_ColNo_Param=1\nLog_ColNo_Values=3\n";
  const auto files = kelo::TWekImportCtrlFiles::CreateDesktop(kind == kLog ? ctrl : "");
  const auto importFile = [&] {
    kelo::TWekTextFile f(kind == kLog ? files.get() : nullptr, false);
    f.FastNumberLines = std::getenv("KELO_BENCH_TOKENISED") == nullptr;  // =1: the tokenised path alone
    if (const char* t = std::getenv("KELO_BENCH_THREADS")) f.Parallel.Threads = std::atoi(t);  // 1: one thread
    f.LoadFromFile(path);
    auto sets = kelo::ReadTextDataSets(f);
    benchmark::DoNotOptimize(sets);
  };
  // One import first, untimed: the first in a process pays for the allocator's first large
  // blocks (some 1.5 times the import's time), which later imports of a session do not.
  importFile();
  // The peak counts from here: the import's own memory is what is added to base_MB.
  kelo::bench::ResetPeakMemory();
  state.counters["base_MB"] = kelo::bench::PeakMemoryMB();
  TurnsWithTheFloor(state, kind == kLog ? 9 : 3, text, importFile);
  state.counters["goal_ratio"] = kind == kLog ? 1.2 : 1.5;
  state.counters["peak_MB"] = kelo::bench::PeakMemoryMB();
  std::remove(path.c_str());
}

void Sizes(benchmark::internal::Benchmark* b) {
  const bool large = std::getenv("KELO_BENCH_LARGE") != nullptr;
  for (int kind : {kSpaces, kTabsCommas, kLog, kKeyHead, kOwnExport, kSamples, kSamplesMode}) {
    b->Args({kind == kLog ? 20000 : 1000000, kind});
    if (large) b->Args({kind == kLog ? 200000 : 10000000, kind});
    if (std::getenv("KELO_BENCH_LOG_MILLION") && kind == kLog) b->Args({1000000, kind});
  }
}
BENCHMARK(BM_TextImport)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

enum Layout { kExportCurves = 0, kLogDataKeys = 1, kLogTabField = 2, kLogDateOnly = 3, kTimeRepeats = 4, kTimeMs = 5 };

// The export writes through the program's own code: curves of level and phase.
std::string ExportText(int64_t Points, int Curves) {
  kelo::ResetExportPreferences();
  std::vector<std::unique_ptr<kelo::TCurveDataBase>> curves;
  std::vector<std::unique_ptr<kelo::TExportCurveData>> sources;
  std::vector<const kelo::TExportSource*> list;
  for (int k = 0; k < Curves; ++k) {
    auto c = std::make_unique<kelo::TCurveDataBase>(static_cast<int32_t>(Points), true);
    for (int64_t i = 0; i < Points; ++i) {
      const double f = 1.0 + static_cast<double>(i) * 0.02, a = static_cast<double>(i) * 0.001 + k;
      c->AddPoint(f, 1.0 + 0.5 * std::sin(a), 0.25 * std::cos(a * 1.7));
    }
    c->UpdateXRange();
    c->SetDomainLevelUnits({kelo::dom_Frequency, kelo::dbl_SoundPressure, 2e-5}, kelo::ut_Frequency,
                           kelo::ut_Pressure);
    sources.push_back(std::make_unique<kelo::TExportCurveData>(*c, "Curve " + std::to_string(k + 1)));
    list.push_back(sources.back().get());
    curves.push_back(std::move(c));
  }
  kelo::TExportGraphInfo graph;
  kelo::TExport_Main e(graph, false);
  e.Settings.Format = kelo::ef_Text;
  e.Settings.DataBodeType = kelo::bt_LeveldB_Phase;
  e.Settings.SingleFile = true;
  e.Setup(list);
  const std::string path = "/tmp/kelo_bench_export_curves.txt";
  e.SaveFiles(path);
  std::ifstream in(path, std::ios::binary);
  std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return t;
}

// Log rows of a date (and time) and four values.
std::string LogText(int64_t Rows, int Layout) {
  std::string t;
  t.reserve(static_cast<size_t>(Rows) * 48);
  if (Layout == kLogDataKeys) t += "Data_Domain=Frequency\nData_AbscUnit=Hz\nx x 100 200 300 400\n";
  if (Layout == kLogTabField) t += "x\t100\t200\t300\t400\n";
  if (Layout == kLogDateOnly) t += "x 100 200 300 400\n";
  char buf[160];
  for (int64_t i = 0; i < Rows; ++i) {
    const int day = static_cast<int>(i / 86400), s = static_cast<int>(i % 86400);
    int n = 0;
    if (Layout == kLogDateOnly)
      n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 1900 + static_cast<int>(i / 336),
                        static_cast<int>(i / 28 % 12 + 1), static_cast<int>(i % 28 + 1));
    else
      n = std::snprintf(buf, sizeof buf, "%02d.%02d.2024 %02d:%02d:%02d", day % 28 + 1, day / 28 % 12 + 1, s / 3600,
                        s / 60 % 60, s % 60);
    for (int k = 0; k < 4; ++k)
      n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%c%.4f", Layout == kLogTabField ? '\t' : ' ',
                         0.5 + (i % 97) * 0.01 + k);
    buf[n++] = '\n';
    t.append(buf, static_cast<size_t>(n));
  }
  return t;
}

// An impulse response at 48 kHz with its time column printed to four decimals: of seconds (every
// time repeated four or five times, the points then put on their grid) or of milliseconds (each
// time moved to seconds by its decimal exponent).
std::string TimeText(int64_t Rows, int Layout) {
  std::string t = Layout == kTimeMs ? "Time [ms]\tAmplitude\n" : "Time [s]\tAmplitude\n";
  t.reserve(static_cast<size_t>(Rows) * 28);
  char buf[64];
  for (int64_t i = 0; i < Rows; ++i) {
    const double time = static_cast<double>(i - 480) / 48000.0 * (Layout == kTimeMs ? 1e3 : 1.0);
    const int n = std::snprintf(buf, sizeof buf, "%.4f\t%.9E\n", time, std::exp(-i / 4800.0) * std::sin(i * 0.05));
    t.append(buf, static_cast<size_t>(n));
  }
  return t;
}

void BM_TextImportLayouts(benchmark::State& state) {
  kelo::InitMemoryLimit();  // as the program sets it at its start: the tokenised path needs more than the default
  const int64_t lines = state.range(0);
  const int layout = static_cast<int>(state.range(1));
  const std::string path = "/tmp/kelo_bench_layout_" + std::to_string(layout) + ".txt";
  const std::string text = layout == kExportCurves ? ExportText(lines, 4)
                           : layout >= kTimeRepeats ? TimeText(lines, layout)
                                                    : LogText(lines, layout);
  std::ofstream(path, std::ios::binary) << text;
  state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["arrays_s"] = layout == kExportCurves  ? 4 * ArraySeconds(lines, 3)
                               : layout >= kTimeRepeats ? ArraySeconds(lines, 2)
                                                        : ArraySeconds(lines, 4);
  const char* const ctrls[] = {
      "",
      "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=3\nLog_ColNo_Param=1\n"
      "Log_ColNo_Values=3\n",
      "DesktopCheckWithLinkFilter=false\nLog_ParamType=Date\nLog_RowNo_Absc=1\nLog_ColNo_Param=1\n"
      "Log_ColNo_Values=2\n",
      "DesktopCheckWithLinkFilter=false\nDateSeparator=-\nDateFormat=YMD\nLog_ParamType=Date\nLog_RowNo_Absc=1\n"
      "Log_ColNo_Param=1\nLog_ColNo_Values=2\n",
      "", ""};
  const auto files = kelo::TWekImportCtrlFiles::CreateDesktop(ctrls[layout]);
  size_t sets = 0;
  const auto importFile = [&] {
    kelo::TWekTextFile f(layout == kExportCurves || layout >= kTimeRepeats ? nullptr : files.get(), false);
    f.FastNumberLines = std::getenv("KELO_BENCH_TOKENISED") == nullptr;  // =1: the tokenised path alone
    if (const char* t = std::getenv("KELO_BENCH_THREADS")) f.Parallel.Threads = std::atoi(t);  // 1: one thread
    f.LoadFromFile(path);
    auto s = kelo::ReadTextDataSets(f);
    sets = s.size();
    benchmark::DoNotOptimize(s);
  };
  importFile();  // untimed, as in BM_TextImport
  kelo::bench::ResetPeakMemory();
  state.counters["base_MB"] = kelo::bench::PeakMemoryMB();
  TurnsWithTheFloor(state, 2, text, importFile);
  state.counters["sets"] = static_cast<double>(sets);
  state.counters["goal_ratio"] = layout == kTimeRepeats                     ? 3.0
                                 : layout == kExportCurves || layout == kTimeMs ? 1.5
                                                                                : 1.2;
  state.counters["peak_MB"] = kelo::bench::PeakMemoryMB();
  std::remove(path.c_str());
}
BENCHMARK(BM_TextImportLayouts)
    ->Args({1000000, kExportCurves})
    ->Args({1000000, kLogDataKeys})
    ->Args({1000000, kLogTabField})
    ->Args({1000000, kLogDateOnly})
    ->Args({1000000, kTimeRepeats})
    ->Args({1000000, kTimeMs})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One line of 200 MB of digits, no measurement: refused with its line. Goal: refused_s <= 3 (it
// took half a minute to read as one "number"), peak memory within 2x the file.
void BM_OneHugeWordRefused(benchmark::State& state) {
  const std::string path = "/tmp/kelo_bench_text_word.txt";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string digits(size_t{1} << 20, '7');
    for (int k = 0; k < 200; ++k) out << digits;
  }
  kelo::bench::ResetPeakMemory();
  const double base = kelo::bench::PeakMemoryMB();
  double seconds = 0;
  bool refused = false;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    try {
      kelo::TWekTextFile f(nullptr, false);
      f.LoadFromFile(path);
    } catch (const kelo::Exception& e) {
      refused = e.Message.find("holds a word of more than") != std::string::npos;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["refused"] = refused;
  state.counters["refused_s"] = seconds;
  state.counters["goal_s"] = 3;
  state.counters["file_MB"] = 200;
  state.counters["peak_MB"] = kelo::bench::PeakMemoryMB() - base;
  std::remove(path.c_str());
}
BENCHMARK(BM_OneHugeWordRefused)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
