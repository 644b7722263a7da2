// An import job of one stream-data file of many small blocks, run on its own
// thread with the main thread serving its progress and completion, against the
// same job run inline. Goals: us_per_block at 20000 blocks no higher than at 2000
// (nothing grows with the square of the block count) and ratio_to_inline <= 2 (the
// hand-over to the main thread does not dominate; on a loaded machine the wake-ups
// of the two threads add a few milliseconds per job).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "foundation/core/global.h"
#include "platform/dispatcher.h"
#include "transfer/thread/wek_thread.h"

namespace {

std::string MakeFile(int32_t Blocks) {
  kelo::TWekBytes out;
  kelo::AppendStreamInt32(out, 25, false);
  const std::string id = kelo::StreamDataIdentLE;
  out.insert(out.end(), id.begin(), id.end());
  kelo::AppendStreamString(out, "Stream_NumFormat=Double\r\nStream_MatrixFormat=Rows\r\n", false);
  std::vector<double> rows;
  for (int i = 1; i <= 50; ++i) {
    rows.push_back(i);
    rows.push_back(i * 0.5);
  }
  for (int32_t b = 0; b < Blocks; ++b) {
    kelo::AppendStreamString(out, "Data_Format=Real\r\n", false);
    kelo::AppendStreamInt32(out, static_cast<int32_t>(rows.size() * 8), false);
    kelo::AppendStreamNumbers(out, rows, false, false);
  }
  // a folder of its own: the job looks for control files beside its data file
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kelo_bench_job_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string name = (dir / "blocks.wuxs").string();
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return name;
}

double InlineSeconds(const std::string& File) {
  double best = 1e30;
  for (int k = 0; k < 3; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    // the same job, with the control files of its folder, worked on this thread
    std::unique_ptr<kelo::TWekThread> job(kelo::TWekThread::CreateForFiles({File}, "", "", 0, 0, 1));
    job->RunInline();
    // ended as the threaded job ends: its data sets go with it
    job.reset();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void BM_ImportJob(benchmark::State& state) {
  kelo::InitMemoryLimit();  // the heap's policy, as the program sets it at start
  const std::string file = MakeFile(static_cast<int32_t>(state.range(0)));
  const double inlineSeconds = InlineSeconds(file);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    kelo::TWekThread* job = kelo::TWekThread::CreateForFiles({file}, "", "", 0, 0, 1);
    bool ended = false;
    size_t sets = 0;
    job->SetOnProgress([](kelo::TWekThread&, int32_t, int32_t) {});
    job->SetOnDone([&](kelo::TWekThread& T) { sets = T.DataSets.size(); });
    job->OnTerminated = [&](kelo::TWekThread&) { ended = true; };
    job->Start();
    kelo::platform::MainThreadDispatcher().WaitServing([&] { return ended; });
    benchmark::DoNotOptimize(sets);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double perJob = seconds / static_cast<double>(state.iterations());
  state.counters["ratio_to_inline"] = perJob / inlineSeconds;
  state.counters["us_per_block"] = perJob * 1e6 / static_cast<double>(state.range(0));
  std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_ImportJob)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

long residentMb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE) / (1 << 20);
}

// A text file of N lines with data keys at its top (read through the tokeniser:
// many small blocks per line). Goal: once the job has ended and its data sets are
// gone, the process holds no more than a few MB above what it held before.
void BM_TextJobMemory(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelo_bench_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "response.txt").string();
  {
    std::ofstream out(file);
    out << "Data_Format=Real\nData_Domain=Time\n";
    for (int64_t i = 0; i < state.range(0); ++i) out << double(i) / 48000.0 << ' ' << 0.001 * double(i % 977) << '\n';
  }
  long before = 0, after = 0;
  for (auto _ : state) {
    before = residentMb();
    kelo::TWekThread* job = kelo::TWekThread::CreateForFiles({file}, "", "", 0, 0, 1);
    bool ended = false;
    job->SetOnProgress([](kelo::TWekThread&, int32_t, int32_t) {});
    job->OnTerminated = [&](kelo::TWekThread&) { ended = true; };
    job->Start();
    kelo::platform::MainThreadDispatcher().WaitServing([&] { return ended; });
    after = residentMb();
  }
  state.counters["held_MB"] = double(after - before);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TextJobMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
