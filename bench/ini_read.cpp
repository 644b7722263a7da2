// Settings read key by key from a settings file of about 64 KB that has not
// changed for a while (the program's start): 300 reads should cost about as
// much as one parse, not 300.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <ctime>
#include <fstream>
#include <string>

#include "foundation/files/inifile.h"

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

}  // namespace

BENCHMARK_MAIN();
