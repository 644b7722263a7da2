// Throughput of TQStreamer for curve-sized raw blocks (360 curves, about 50 MB)
// beside plain memcpy / fwrite / fread of the same bytes, and a curve list
// written and read through its own stream API beside copies of its curves'
// bytes. Goals: every ratio <= 1.2; writing to memory and the curve lists'
// ratios <= 1.1.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "foundation/core/global.h"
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

// The yardstick of writing: the curves' bytes copied into one fresh block of
// their total size (the stream grows its block as it goes; this one need not).
void CopyCurvesInto(uint8_t* Buf) {
  size_t at = 0;
  for (const Curve& c : Curves()) {
    std::memcpy(Buf + at, c.x.data(), kPoints * 8);
    std::memcpy(Buf + at + kPoints * 8, c.y.data(), kPoints * 16);
    at += kPoints * 24;
  }
  benchmark::DoNotOptimize(Buf);
}

void CopyIntoFresh(std::unique_ptr<uint8_t[]>& Buf) {
  Buf.reset(new uint8_t[static_cast<size_t>(PayloadBytes())]);
  CopyCurvesInto(Buf.get());
}

void BM_Plain_MemcpyWrite(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> buf;
    CopyIntoFresh(buf);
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

using kelo::bench::ThreadSeconds;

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
  state.counters["goal"] = 1.2;
}

void PlainWrite(const std::string& Name) {
  std::FILE* f = std::fopen(Name.c_str(), "wb");
  for (const Curve& c : Curves()) {
    std::fwrite(c.x.data(), 8, kPoints, f);
    std::fwrite(c.y.data(), 16, kPoints, f);
  }
  std::fflush(f);
  std::fclose(f);
}

void PlainRead(const std::string& Name, std::vector<Curve>& Out) {
  std::FILE* f = std::fopen(Name.c_str(), "rb");
  for (Curve& c : Out) {
    c.x.resize(kPoints);
    c.y.resize(2 * kPoints);
    benchmark::DoNotOptimize(std::fread(c.x.data(), 8, kPoints, f));
    benchmark::DoNotOptimize(std::fread(c.y.data(), 16, kPoints, f));
  }
  std::fclose(f);
  benchmark::DoNotOptimize(Out.data());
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
  for (auto _ : state) PlainWrite(name);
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
  PlainWrite(name);
  std::vector<Curve> out(kCurves);
  for (auto _ : state) PlainRead(name, out);
  std::filesystem::remove(name);
  state.SetBytesProcessed(state.iterations() * PayloadBytes());
}

// Medians of Runs alternating runs of A and B; each returns the seconds it
// timed (thread CPU time), so that what it prepares or frees stays out.
std::pair<double, double> Alternate(int Runs, const std::function<double()>& A, const std::function<double()>& B) {
  return kelo::bench::AlternateTimed(A, B, Runs);
}

template <typename F>
double Timed(F&& Run) {
  const double t0 = ThreadSeconds();
  Run();
  return ThreadSeconds() - t0;
}

void Report(benchmark::State& state, const char* A, const char* B, std::pair<double, double> T, double Goal = 1.2) {
  state.counters[A] = T.first * 1e3;
  state.counters[B] = T.second * 1e3;
  state.counters["ratio"] = T.first / T.second;
  state.counters["goal"] = Goal;
}

// Bytes copied into one fresh block of whole huge pages (as a memory stream
// gets its big blocks; the tail of a block would otherwise come in 4 KiB
// pages), timed without the mapping and its release: Copy(Block).
template <typename F>
double CopiedIntoFreshPages(size_t Bytes, F&& Copy) {
  const size_t huge = size_t{2} << 20;
  const size_t bytes = (Bytes + huge - 1) / huge * huge;
  void* area = mmap(nullptr, bytes + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) std::abort();
  auto* fresh = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(area) + huge - 1) & ~(huge - 1));
  madvise(fresh, bytes, MADV_HUGEPAGE);
  const double t = Timed([&] {
    Copy(fresh);
    benchmark::DoNotOptimize(fresh);
    benchmark::ClobberMemory();
  });
  munmap(area, bytes + huge);
  return t;
}

// Writing the curves into a memory stream against copying their bytes into
// one fresh block of their size in huge pages, as the stream gets its big
// blocks (goal: ratio <= 1.1). Both pay the system's faults of fresh memory;
// the stream besides grows its block as it goes.
void BM_MemoryWriteOverMemcpy(benchmark::State& state) {
  kelo::InitMemoryLimit();
  std::pair<double, double> t;
  for (auto _ : state) {
    t = Alternate(
        7,
        [] {
          auto s = TQStreamer::CreateInMemory();
          return Timed([&] {
            WriteCurves(s);
            benchmark::DoNotOptimize(s.GetMemory());
          });
        },
        [] { return CopiedIntoFreshPages(static_cast<size_t>(PayloadBytes()), CopyCurvesInto); });
  }
  Report(state, "stream_ms", "memcpy_ms", t, 1.1);
}

// Writing and reading a stream file against fwrite / fread of the same bytes
// (CPU time of the thread: the page cache's copies; goal: ratio <= 1.2).
void BM_FileWriteOverFwrite(benchmark::State& state) {
  const std::string a = TempFile("_aw"), b = TempFile("_bw");
  std::pair<double, double> t;
  for (auto _ : state) {
    t = Alternate(
        11,
        [&] {
          return Timed([&] {
            auto s = TQStreamer::CreateForWrite(a);
            WriteCurves(s);
            s.Flush();
          });
        },
        [&] { return Timed([&] { PlainWrite(b); }); });
  }
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  Report(state, "stream_ms", "fwrite_ms", t);
}

void BM_FileReadOverFread(benchmark::State& state) {
  const std::string a = TempFile("_ar"), b = TempFile("_br");
  {
    auto s = TQStreamer::CreateForWrite(a);
    WriteCurves(s);
  }
  {
    // In one piece: the system keeps such a file in large pages, and fread
    // reads it at its fastest.
    std::unique_ptr<uint8_t[]> all;
    CopyIntoFresh(all);
    std::FILE* f = std::fopen(b.c_str(), "wb");
    std::fwrite(all.get(), 1, static_cast<size_t>(PayloadBytes()), f);
    std::fclose(f);
  }
  std::vector<Curve> outA, outB(kCurves);
  {
    auto s = TQStreamer::CreateForRead(a);
    ReadCurves(s, outA);
  }
  PlainRead(b, outB);
  std::pair<double, double> t;
  for (auto _ : state) {
    t = Alternate(
        11,
        [&] {
          return Timed([&] {
            auto s = TQStreamer::CreateForRead(a);
            ReadCurves(s, outA);
            benchmark::DoNotOptimize(outA.data());
          });
        },
        [&] { return Timed([&] { PlainRead(b, outB); }); });
  }
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  Report(state, "stream_ms", "fread_ms", t);
}

// A curve list as a project holds it: Curves complex curves of Points points,
// each with its own abscissa.
std::unique_ptr<kelo::TCurveDataListBase> MakeList(int32_t Curves, int32_t Points) {
  auto l = std::make_unique<kelo::TCurveDataListBase>(nullptr);
  for (int32_t i = 0; i < Curves; ++i) {
    kelo::TCurveDataGraph* c = l->AddCurve(nullptr, Points, true, "c" + std::to_string(i));
    for (int32_t p = 0; p < Points; ++p) c->AddPoint(p * 0.5 + i, p, -p);
    c->UpdateXRange();
  }
  return l;
}

// A curve list read through its stream API into a fresh list, from memory
// (range(2) = 0) or from a file (1), against memcpy or fread of its curves'
// bytes into arrays of the same sizes that exist already (goal: ratio <= 1.1):
// the list gets its blocks from the allocator at every read, and they must come
// as cheap as memory already at hand. range(0) curves of range(1) points.
void BM_CurveListReadOverCopy(benchmark::State& state) {
  kelo::InitMemoryLimit();
  const int32_t curves = static_cast<int32_t>(state.range(0)), points = static_cast<int32_t>(state.range(1));
  const bool file = state.range(2) != 0;
  const auto list = MakeList(curves, points);
  auto mem = TQStreamer::CreateInMemory();
  list->SaveToStream(mem);
  const std::string a = TempFile("_la"), b = TempFile("_lb");
  if (file) {
    auto s = TQStreamer::CreateForWrite(a);
    list->SaveToStream(s);
  }
  // The curves' bytes one after the other, in memory and as a file.
  const size_t x = static_cast<size_t>(points), v = 2 * static_cast<size_t>(points);
  std::vector<double> flat;
  flat.reserve((x + v) * static_cast<size_t>(curves));
  for (int32_t i = 0; i < curves; ++i) {
    const kelo::TCurveDataGraph* c = list->GetCurve(i);
    flat.insert(flat.end(), c->Abscissa.Data, c->Abscissa.Data + x);
    flat.insert(flat.end(), c->Values.Data, c->Values.Data + v);
  }
  if (file) {
    std::FILE* f = std::fopen(b.c_str(), "wb");
    std::fwrite(flat.data(), sizeof(double), flat.size(), f);
    std::fclose(f);
  }
  const auto api = [&] {
    std::unique_ptr<kelo::TCurveDataListBase> l = std::make_unique<kelo::TCurveDataListBase>(nullptr);
    const double t = Timed([&] {
      if (file) {
        auto s = TQStreamer::CreateForRead(a);
        l->LoadFromStream(s, false);
      } else {
        mem.Rewind();
        l->LoadFromStream(mem, false);
      }
      benchmark::DoNotOptimize(l->GetCurve(0)->Values.Data);
    });
    l.reset();
    return t;
  };
  std::vector<std::vector<double>> arrays;
  for (int32_t i = 0; i < curves; ++i) {
    arrays.emplace_back(x);
    arrays.emplace_back(v);
  }
  const auto copy = [&] {
    return Timed([&] {
      std::FILE* f = file ? std::fopen(b.c_str(), "rb") : nullptr;
      const double* from = flat.data();
      for (std::vector<double>& a : arrays) {
        if (f)
          benchmark::DoNotOptimize(std::fread(a.data(), sizeof(double), a.size(), f));
        else
          std::memcpy(a.data(), from, a.size() * sizeof(double));
        from += a.size();
      }
      if (f) std::fclose(f);
      benchmark::DoNotOptimize(arrays.back().data());
    });
  };
  api();
  copy();
  std::pair<double, double> t;
  for (auto _ : state) t = Alternate(21, api, copy);
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  Report(state, "list_ms", file ? "fread_ms" : "memcpy_ms", t, 1.1);
}

// A curve list written through its stream API into a memory stream whose
// bytes are then taken whole (as a copy to the clipboard or an undo step takes
// them), against a copy of its curves' bytes into one fresh block of their
// size in huge pages (goal: ratio <= 1.1). range(0) curves of range(1) points.
void BM_CurveListWriteOverCopy(benchmark::State& state) {
  kelo::InitMemoryLimit();
  const int32_t curves = static_cast<int32_t>(state.range(0)), points = static_cast<int32_t>(state.range(1));
  const auto list = MakeList(curves, points);
  const auto api = [&] {
    auto mem = TQStreamer::CreateInMemory();
    return Timed([&] {
      list->SaveToStream(mem);
      benchmark::DoNotOptimize(mem.GetMemory());
    });
  };
  const size_t x = static_cast<size_t>(points) * 8, v = 2 * x;
  const auto copy = [&] {
    return CopiedIntoFreshPages((x + v) * static_cast<size_t>(curves), [&](uint8_t* To) {
      for (int32_t i = 0; i < curves; ++i) {
        const kelo::TCurveDataGraph* c = list->GetCurve(i);
        std::memcpy(To, c->Abscissa.Data, x);
        std::memcpy(To + x, c->Values.Data, v);
        To += x + v;
      }
    });
  };
  api();
  copy();
  std::pair<double, double> t;
  for (auto _ : state) t = Alternate(21, api, copy);
  Report(state, "list_ms", "memcpy_ms", t, 1.1);
}

// The curve list read from memory alone, in a steady loop (for profiles).
void BM_CurveListMemoryRead(benchmark::State& state) {
  kelo::InitMemoryLimit();
  const auto list = MakeList(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  auto mem = TQStreamer::CreateInMemory();
  list->SaveToStream(mem);
  for (auto _ : state) {
    auto l = std::make_unique<kelo::TCurveDataListBase>(nullptr);
    mem.Rewind();
    l->LoadFromStream(mem, false);
    benchmark::DoNotOptimize(l->GetCurve(0)->Values.Data);
  }
}

BENCHMARK(BM_Streamer_MemoryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveListMemoryRead)->Args({360, 6000})->Args({360, 4})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_MemcpyWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Streamer_MemoryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_MemcpyRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryReadOverMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Streamer_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Streamer_FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryWriteOverMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileWriteOverFwrite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReadOverFread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveListWriteOverCopy)
    ->ArgNames({"curves", "points"})
    ->Args({360, 6000})
    ->Args({8, 1 << 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveListReadOverCopy)
    ->ArgNames({"curves", "points", "file"})
    ->ArgsProduct({{360}, {6000}, {0, 1}})
    ->Args({8, 1 << 20, 0})
    ->Args({8, 1 << 20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
