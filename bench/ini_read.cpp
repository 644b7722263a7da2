// Settings read key by key from a settings file of about 64 KB that has not
// changed for a while (the program's start): 300 reads should cost about as
// much as one parse, not 300.
// A settings file of 100 MB (4408 sections; damaged or hostile) read, written and rescued as
// the program's start does: peak_MB is the memory that takes above what was resident before
// (goal: a few MB, never a multiple of the file).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "bench/peak_memory.h"
#include "foundation/files/inifile.h"
#include "foundation/files/settings_check.h"

namespace {

const std::string& SettingsFile() {
  static const std::string path = [] {
    char name[] = "/tmp/kelo_bench_ini_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < 5000; ++i) {
      if (i % 20 == 0) out << "[Section" << i / 20 << "]\n";
      out << "Key" << i << "=" << i << "\n";
    }
    out.close();
    const timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    utimensat(AT_FDCWD, name, old, 0);
    return std::string(name);
  }();
  return path;
}

void BM_ReadThreeHundredKeys(benchmark::State& State) {
  const kelo::TIniFile ini(SettingsFile());
  for (auto _ : State) {
    int64_t sum = 0;
    for (int i = 0; i < 300; ++i) sum += ini.ReadInteger("Section" + std::to_string(i / 20), "Key" + std::to_string(i), 0);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadThreeHundredKeys)->Unit(benchmark::kMillisecond);

void BM_HundredMegabyteSettingsFile(benchmark::State& State) {
  char name[] = "/tmp/kelo_bench_ini_large_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  double fileMB = 0;
  {
    std::string text;
    text.reserve(size_t{101} << 20);
    const std::string value(200, 'v');
    for (int s = 0; s < 4408; ++s) {
      text += "[Section" + std::to_string(s) + "]\n";
      for (int k = 0; text.size() < (static_cast<size_t>(s) + 1) * (size_t{100} << 20) / 4408; ++k)
        text += "Key" + std::to_string(k) + "=" + value + "\n";
    }
    fileMB = static_cast<double>(text.size()) / (1 << 20);
    std::ofstream(name, std::ios::binary) << text;
  }
  kelo::bench::ResetPeakMemory();
  const double base = kelo::bench::PeakMemoryMB();
  for (auto _ : State) {
    const kelo::TIniFile ini(name);
    int64_t sum = 0;
    for (int i = 0; i < 50; ++i) sum += ini.ReadInteger("Section" + std::to_string(i), "Key1", 0);
    try {
      kelo::TIniFile(name).WriteString("Program", "Key", "Value");
    } catch (const std::exception&) {
    }
    benchmark::DoNotOptimize(sum);
  }
  // The start's check of the file moves it aside.
  const kelo::TIniRescue rescue = kelo::RescueDamagedIniFile(name);
  State.counters["file_MB"] = fileMB;
  State.counters["peak_MB"] = kelo::bench::PeakMemoryMB() - base;
  State.counters["refused"] = rescue.Damage.empty() ? 0 : 1;
  std::remove(name);
  std::remove((std::string(name) + ".damaged").c_str());
}
BENCHMARK(BM_HundredMegabyteSettingsFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
