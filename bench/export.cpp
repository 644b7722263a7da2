// Export writing speed. Text: two complex curves of 10^6 points as one matrix text
// against a std::to_chars loop writing the same numbers (goal: ratio_to_to_chars <= 1.5).
// Binary: 10^7 doubles as a stream-data file against fwrite of a prepared buffer
// (goal: ratio_to_fwrite <= 1.5). Saves go through the safe save, which syncs the file
// before it replaces the old one, so the yardstick syncs its file too. The export writes
// its number blocks in pieces while it makes them; it never holds the whole block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "curvedata/model/curve.h"
#include "transfer/core/export_main.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point T0) { return std::chrono::duration<double>(Clock::now() - T0).count(); }

std::unique_ptr<kelo::TCurveDataBase> MakeCurve(int32_t N, double F) {
  auto c = std::make_unique<kelo::TCurveDataBase>(N, true);
  for (int32_t i = 0; i < N; ++i) c->AddPoint(1.0 + i, F * std::sin(0.001 * i), F * std::cos(0.001 * i));
  c->UpdateXRange();
  return c;
}

void BM_ExportText(benchmark::State& state) {
  kelo::ResetExportPreferences();
  constexpr int32_t n = 1000000;
  auto a = MakeCurve(n, 1.0), b = MakeCurve(n, 2.0);
  kelo::TExportCurveData sa(*a, "a"), sb(*b, "b");
  kelo::TExportGraphInfo graph;
  // yardstick: the same 5 numbers a row, padded, separated and ended as the export does
  double yard = 1e30;
  for (int k = 0; k < 3; ++k) {
    const auto t0 = Clock::now();
    std::string out;
    char buf[64];
    for (int32_t i = 0; i < n; ++i) {
      kelo::TComplex va, vb;
      a->GetPoint(i, va);
      b->GetPoint(i, vb);
      for (double v : {a->GetRawX(i), va.Re, va.Im, vb.Re, vb.Im}) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
        const auto len = r.ptr - buf;
        if (len < 15) out.append(static_cast<size_t>(15 - len), ' ');
        out.append(buf, r.ptr);
        out.push_back(' ');
      }
      out.append("\r\n");
    }
    benchmark::DoNotOptimize(out.data());
    yard = std::min(yard, Since(t0));
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    kelo::TExport_Main e(graph, false);
    e.Settings.TryMatrix = true;
    e.Setup({&sa, &sb});
    e.BuildPreview();
    std::string text = e.PreviewText();
    seconds += Since(t0);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["ratio_to_to_chars"] = seconds / static_cast<double>(state.iterations()) / yard;
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportStream(benchmark::State& state) {
  kelo::ResetExportPreferences();
  // a complex curve with its abscissa inside: three doubles a point
  constexpr int32_t n = 10000000 / 3;
  auto a = MakeCurve(n, 1.0);
  kelo::TExportCurveData sa(*a, "a");
  kelo::TExportGraphInfo graph;
  const auto dir = std::filesystem::temp_directory_path();
  const std::string yardFile = (dir / "kelo_bench_export_yard.bin").string();
  const std::string file = (dir / "kelo_bench_export.wuxs").string();
  std::vector<double> prepared(static_cast<size_t>(n) * 3, 1.5);
  double yard = 1e30;
  for (int k = 0; k < 3; ++k) {
    const auto t0 = Clock::now();
    FILE* f = std::fopen(yardFile.c_str(), "wb");
    std::fwrite(prepared.data(), sizeof(double), prepared.size(), f);
    std::fflush(f);
    ::fsync(fileno(f));
    std::fclose(f);
    yard = std::min(yard, Since(t0));
  }
  // best of the runs on both sides: the page cache and the disk vary far more than the code
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    kelo::TExport_Main e(graph, false);
    e.Settings.Format = kelo::ef_Stream;
    e.Setup({&sa});
    e.Save(file);
    best = std::min(best, Since(t0));
  }
  std::filesystem::remove(yardFile);
  std::filesystem::remove(file);
  state.counters["ratio_to_fwrite"] = best / yard;
}
BENCHMARK(BM_ExportStream)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
