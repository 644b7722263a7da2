// Tokenising the lines of a text data file, against a bare from_chars loop over
// the same numbers (the floor any text import can reach).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "transfer/core/line_strings.h"

namespace {

// Each line holds three numbers of at most six significant digits, with trailing zeros dropped:
// the first is "20 80 -180", the last "17018.3 80.74 99".
std::vector<std::string> MakeLines(bool Tabs) {
  std::vector<std::string> lines;
  char buf[128];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(buf, sizeof buf, Tabs ? "%.6g\t%.6g\t%.6g" : "%.6g %.6g %.6g", 20.0 + i * 1.7, 80.0 + (i % 13) * 0.37,
                  -180.0 + (i % 360));
    lines.emplace_back(buf);
  }
  return lines;
}

void BM_TokeniseDataLines(benchmark::State& state) {
  const auto lines = MakeLines(state.range(0) != 0);
  // Built once outside the timed loop, so only the work per line is measured.
  kelo::TWekLineStrings l(0);
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& s : lines) {
      l.Tokenise(s);
      for (int32_t i = 0; i < l.ValueCount(); ++i) sum += l.ValueAt(i, false);
    }
    benchmark::DoNotOptimize(sum);
  }
  // An item is a line of three numbers, here and in the floor, so their items per second compare
  // directly.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_TokeniseDataLines)->Arg(0)->Arg(1);

void BM_FromCharsFloor(benchmark::State& state) {
  const auto lines = MakeLines(false);
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& s : lines) {
      const char* p = s.data();
      const char* e = p + s.size();
      while (p < e) {
        double v = 0;
        auto r = std::from_chars(p, e, v);
        sum += v;
        // On a word that is no number from_chars returns its start and p would stay put; the loop
        // ends because MakeLines writes only numbers, none after a leading blank.
        p = r.ptr;
        while (p < e && (*p == ' ' || *p == '\t')) ++p;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_FromCharsFloor);

}  // namespace

BENCHMARK_MAIN();
