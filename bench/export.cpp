// Export writing speed. Text: two complex curves of 10^6 points as one matrix text
// against a std::to_chars loop writing the same numbers (goal: ratio_to_to_chars <= 1.5).
// Binary: 10^7 doubles as a stream-data file against fwrite of a prepared buffer of the
// same numbers (goal: ratio <= 1.5), both in this process to the same folder, both with
// the safe save's steps (temporary file, fsync, rename, folder sync). ratio_disk is that
// on the disk, where the disk's other load moves it; ratio_mem the same in a memory
// folder, where the syncs cost nothing: the export's own work against the copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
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

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n == 0 ? 0.0 : (n % 2 ? V[n / 2] : 0.5 * (V[n / 2 - 1] + V[n / 2]));
}

void BM_ExportText(benchmark::State& state) {
  kelo::ResetExportPreferences();
  constexpr int32_t n = 1000000;
  auto a = MakeCurve(n, 1.0), b = MakeCurve(n, 2.0);
  kelo::TExportCurveData sa(*a, "a"), sb(*b, "b");
  kelo::TExportGraphInfo graph;
  // yardstick: the same 5 numbers a row, padded, separated and ended as the export does
  auto yardstick = [&] {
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
    return Since(t0);
  };
  auto exportText = [&] {
    const auto t0 = Clock::now();
    kelo::TExport_Main e(graph, false);
    e.Settings.TryMatrix = true;
    e.Setup({&sa, &sb});
    e.BuildPreview();
    std::string text = e.PreviewText();
    benchmark::DoNotOptimize(text.data());
    return Since(t0);
  };
  // alternating rounds, medians: other programs share the machine
  for (auto _ : state) {
    std::vector<double> yard, kelo;
    for (int r = 0; r < 5; ++r) {
      if (r % 2 == 0) yard.push_back(yardstick()), kelo.push_back(exportText());
      else kelo.push_back(exportText()), yard.push_back(yardstick());
    }
    state.counters["ratio_to_to_chars"] = Median(kelo) / Median(yard);
  }
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference does what the safe save does around its bytes: a temporary file in the
// target's folder, fwrite of the prepared buffer, fsync, rename over the target, folder sync.
double ReferenceSave(const std::filesystem::path& Dir, const std::vector<double>& Prepared) {
  const std::string temp = (Dir / ".kelo_bench_export_yard.tmp").string();
  const std::string target = (Dir / "kelo_bench_export_yard.bin").string();
  const auto t0 = Clock::now();
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return 0.0;
  std::fwrite(Prepared.data(), sizeof(double), Prepared.size(), f);
  std::fflush(f);
  ::fsync(fileno(f));
  std::fclose(f);
  std::rename(temp.c_str(), target.c_str());
  const int d = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return Since(t0);
}

bool IsMemoryFolder(const std::filesystem::path& Dir) {
  struct statfs s {};
  return ::statfs(Dir.c_str(), &s) == 0 && s.f_type == TMPFS_MAGIC;
}

void BM_ExportStream(benchmark::State& state) {
  kelo::ResetExportPreferences();
  // a complex curve with its abscissa inside: three doubles a point
  constexpr int32_t n = 10000000 / 3;
  auto a = MakeCurve(n, 1.0);
  kelo::TExportCurveData sa(*a, "a");
  kelo::TExportGraphInfo graph;
  // the same numbers in the order the file holds them
  std::vector<double> prepared;
  prepared.reserve(static_cast<size_t>(n) * 3);
  for (int32_t i = 0; i < n; ++i) {
    kelo::TComplex v;
    a->GetPoint(i, v);
    prepared.insert(prepared.end(), {a->GetRawX(i), v.Re, v.Im});
  }
  auto exportTo = [&](const std::filesystem::path& Dir) {
    const auto t0 = Clock::now();
    kelo::TExport_Main e(graph, false);
    e.Settings.Format = kelo::ef_Stream;
    e.Setup({&sa});
    e.Save((Dir / "kelo_bench_export.wuxs").string());
    return Since(t0);
  };
  // Rounds alternate which side goes first; medians, since other programs share the disk.
  constexpr int kRounds = 7;
  auto measure = [&](const std::filesystem::path& Dir, const char* Name) {
    std::vector<double> ref, kelo;
    for (int r = 0; r < kRounds; ++r) {
      if (r % 2 == 0) {
        ref.push_back(ReferenceSave(Dir, prepared));
        kelo.push_back(exportTo(Dir));
      } else {
        kelo.push_back(exportTo(Dir));
        ref.push_back(ReferenceSave(Dir, prepared));
      }
    }
    std::filesystem::remove(Dir / "kelo_bench_export_yard.bin");
    std::filesystem::remove(Dir / "kelo_bench_export.wuxs");
    const double mr = Median(ref), mk = Median(kelo);
    state.counters[std::string(Name) + "_ref_ms"] = mr * 1e3;
    state.counters[std::string(Name) + "_kelo_ms"] = mk * 1e3;
    state.counters[std::string("ratio_") + Name] = mk / mr;
  };
  // The numbers made and handed on, with nowhere to go: what the export does besides writing.
  auto produce = [&] {
    const auto t0 = Clock::now();
    kelo::TExport_Main e(graph, false);
    e.Settings.Format = kelo::ef_Stream;
    e.Setup({&sa});
    e.BuildPreview();
    size_t bytes = 0;
    e.List.ForEachStreamPart([&bytes](const uint8_t*, size_t N) { bytes += N; });
    benchmark::DoNotOptimize(bytes);
    return Since(t0);
  };
  for (auto _ : state) {
    std::vector<double> made;
    for (int r = 0; r < kRounds; ++r) made.push_back(produce());
    state.counters["produce_ms"] = Median(made) * 1e3;
    // like with like on the disk: both sync their file and its folder
    measure(std::filesystem::temp_directory_path(), "disk");
    // the export's own work: a memory folder, where the syncs cost nothing on either side
    if (IsMemoryFolder("/dev/shm")) measure("/dev/shm", "mem");
  }
}
BENCHMARK(BM_ExportStream)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
