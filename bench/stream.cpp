// Throughput of TQStreamer for curve-sized raw blocks (360 curves, about 50 MB)
// beside plain memcpy / fwrite / fread of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream/streamer.h"

namespace {

using kelo::TQStreamer;

constexpr int kCurves = 360;
constexpr int kPoints = 6000;  // abscissa 8 bytes + complex value 16 bytes a point

struct Curve {
  std::vector<double> x;
  std::vector<double> y;  // re, im pairs
};

const std::vector<Curve>& Curves() {
  static const std::vector<Curve> curves = [] {
    std::vector<Curve> c(kCurves);
    for (int i = 0; i < kCurves; ++i) {
      c[i].x.resize(kPoints);
      c[i].y.resize(2 * kPoints);
      for (int p = 0; p < kPoints; ++p) {
        c[i].x[p] = p * 0.5 + i;
        c[i].y[2 * p] = p;
        c[i].y[2 * p + 1] = -p;
      }
    }
    return c;
  }();
  return curves;
}

int64_t PayloadBytes() { return int64_t{kCurves} * kPoints * 24; }

void WriteCurves(TQStreamer& s) {
  s.WriteBlockBegin(1);
  s.WriteInteger(kCurves);
  for (const Curve& c : Curves()) {
    s.WriteBlockBegin(2);
    s.WriteInteger(kPoints);
    s.WriteBoolean(false);
    s.WriteBoolean(true);
    s.WriteBuffer(c.x.data(), kPoints * 8);
    s.WriteBuffer(c.y.data(), kPoints * 16);
    s.WriteBlockEnd();
  }
  s.WriteBlockEnd();
}

void ReadCurves(TQStreamer& s, std::vector<Curve>& out) {
  s.ReadBlockBegin(1);
  int32_t n = 0;
  s.ReadInteger(n);
  out.resize(static_cast<size_t>(n));
  for (Curve& c : out) {
    s.ReadBlockBegin(2);
    int32_t points = 0;
    bool shared = false, complex = false;
    s.ReadInteger(points);
    s.ReadBoolean(shared);
    s.ReadBoolean(complex);
    s.CheckReadable(int64_t{points} * 24);
    c.x.resize(static_cast<size_t>(points));
    c.y.resize(2 * static_cast<size_t>(points));
    s.ReadBuffer(c.x.data(), int64_t{points} * 8);
    s.ReadBuffer(c.y.data(), int64_t{points} * 16);
    s.ReadBlockEnd();
  }
  s.ReadBlockEnd();
}

std::string TempFile(const char* tag) {
  return (std::filesystem::temp_directory_path() / ("kelo_bench_" + std::to_string(::getpid()) + tag)).string();
}

void BM_Streamer_MemoryWrite(benchmark::State& state) {
  for (auto _ : state) {
    auto s = TQStreamer::CreateInMemory();
    WriteCurves(s);
    benchmark::DoNotOptimize(s.GetMemory());
  }
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

void BM_Plain_MemcpyWrite(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> buf;
    for (const Curve& c : Curves()) {
      const size_t at = buf.size();
      buf.resize(at + kPoints * 24);
      std::memcpy(buf.data() + at, c.x.data(), kPoints * 8);
      std::memcpy(buf.data() + at + kPoints * 8, c.y.data(), kPoints * 16);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

void BM_Streamer_MemoryRead(benchmark::State& state) {
  auto w = TQStreamer::CreateInMemory();
  WriteCurves(w);
  std::vector<Curve> out;
  for (auto _ : state) {
    w.Rewind();
    ReadCurves(w, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

// The yardstick of reading: the curves' bytes copied out of one block.
void CopyCurves(const std::vector<uint8_t>& buf, std::vector<Curve>& out) {
  size_t at = 0;
  for (Curve& c : out) {
    c.x.resize(kPoints);
    c.y.resize(2 * kPoints);
    std::memcpy(c.x.data(), buf.data() + at, kPoints * 8);
    std::memcpy(c.y.data(), buf.data() + at + kPoints * 8, kPoints * 16);
    at += kPoints * 24;
  }
}

void BM_Plain_MemcpyRead(benchmark::State& state) {
  std::vector<uint8_t> buf(static_cast<size_t>(PayloadBytes()));
  std::vector<Curve> out(kCurves);
  for (auto _ : state) {
    CopyCurves(buf, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

// CPU time of this thread.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Reading the memory stream against memcpy of the same bytes into the same
// arrays, alternately in one process, the median of 21 runs each (goal:
// ratio <= 1.2). The arrays exist before the first run: only the copies count.
void BM_MemoryReadOverMemcpy(benchmark::State& state) {
  auto w = TQStreamer::CreateInMemory();
  WriteCurves(w);
  std::vector<uint8_t> buf(static_cast<size_t>(PayloadBytes()), 1);
  std::vector<Curve> out;
  w.Rewind();
  ReadCurves(w, out);
  std::vector<double> streamed, copied;
  for (auto _ : state) {
    for (int r = 0; r < 21; ++r) {
      double t0 = ThreadSeconds();
      w.Rewind();
      ReadCurves(w, out);
      benchmark::DoNotOptimize(out.data());
      streamed.push_back(ThreadSeconds() - t0);
      t0 = ThreadSeconds();
      CopyCurves(buf, out);
      benchmark::DoNotOptimize(out.data());
      copied.push_back(ThreadSeconds() - t0);
    }
  }
  std::sort(streamed.begin(), streamed.end());
  std::sort(copied.begin(), copied.end());
  const double S = streamed[streamed.size() / 2], C = copied[copied.size() / 2];
  state.counters["stream_ms"] = S * 1e3;
  state.counters["memcpy_ms"] = C * 1e3;
  state.counters["ratio"] = S / C;
}

void BM_Streamer_FileWrite(benchmark::State& state) {
  const std::string name = TempFile("_sw");
  for (auto _ : state) {
    auto s = TQStreamer::CreateForWrite(name);
    WriteCurves(s);
    s.Flush();
  }
  std::filesystem::remove(name);
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

void BM_Plain_FileWrite(benchmark::State& state) {
  const std::string name = TempFile("_pw");
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    for (const Curve& c : Curves()) {
      std::fwrite(c.x.data(), 8, kPoints, f);
      std::fwrite(c.y.data(), 16, kPoints, f);
    }
    std::fflush(f);
    std::fclose(f);
  }
  std::filesystem::remove(name);
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

void BM_Streamer_FileRead(benchmark::State& state) {
  const std::string name = TempFile("_sr");
  {
    auto s = TQStreamer::CreateForWrite(name);
    WriteCurves(s);
  }
  std::vector<Curve> out;
  for (auto _ : state) {
    auto s = TQStreamer::CreateForRead(name);
    ReadCurves(s, out);
    benchmark::DoNotOptimize(out.data());
  }
  std::filesystem::remove(name);
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

void BM_Plain_FileRead(benchmark::State& state) {
  const std::string name = TempFile("_pr");
  {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    for (const Curve& c : Curves()) {
      std::fwrite(c.x.data(), 8, kPoints, f);
      std::fwrite(c.y.data(), 16, kPoints, f);
    }
    std::fclose(f);
  }
  std::vector<Curve> out(kCurves);
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    for (Curve& c : out) {
      c.x.resize(kPoints);
      c.y.resize(2 * kPoints);
      benchmark::DoNotOptimize(std::fread(c.x.data(), 8, kPoints, f));
      benchmark::DoNotOptimize(std::fread(c.y.data(), 16, kPoints, f));
    }
    std::fclose(f);
    benchmark::DoNotOptimize(out.data());
  }
  std::filesystem::remove(name);
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

BENCHMARK(BM_Streamer_MemoryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_MemcpyWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Streamer_MemoryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_MemcpyRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryReadOverMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Streamer_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Streamer_FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_FileRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
