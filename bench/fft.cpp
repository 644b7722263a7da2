// Our FFT beside FFTW 3 (FFTW_ESTIMATE plans; FFTW_MEASURE in the ratio entries)
// at the same sizes on the same machine. FFTW is a reference here only; the program does not use it.
//   bench_fft --benchmark_filter=Complex
// The Accuracy entries report the largest error of sampled bins against a
// long-double direct sum, relative to the rms of the spectrum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/math/fft.h"

#ifdef KELO_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

// CPU time of this thread: the ratios below compare two runs in one process,
// and time the thread spends waiting for a processor counts for neither.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}


std::vector<double> RandomData(int64_t n, uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = u(rng);
  return v;
}

void SetCounters(benchmark::State& state, int64_t points) {
  // the usual 5 N log2 N flop estimate of a complex transform
  const double lg = std::log2(static_cast<double>(points));
  state.counters["MFlops"] = benchmark::Counter(5.0 * static_cast<double>(points) * lg * 1e-6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_KeloComplexFFT(benchmark::State& state) {
  const int64_t m = state.range(0);
  auto data = RandomData(2 * m, 1);
  for (auto _ : state) {
    kelo::ComplexFFT(m, 1, data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, m);
}

// 2N real samples: range(0) is the number of real samples.
void BM_KeloRealFFT(benchmark::State& state) {
  const int64_t n = state.range(0) / 2;
  auto data = RandomData(2 * n, 2);
  for (auto _ : state) {
    kelo::RealFFT(n, 1, data.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, state.range(0) / 2);
}

#ifdef KELO_HAVE_FFTW
void BM_FftwComplex(benchmark::State& state) {
  const int64_t m = state.range(0);
  auto* buf = fftw_alloc_complex(static_cast<size_t>(m));
  fftw_plan p = fftw_plan_dft_1d(static_cast<int>(m), buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
  const auto src = RandomData(2 * m, 1);
  for (int64_t i = 0; i < m; ++i) {
    buf[i][0] = src[2 * i];
    buf[i][1] = src[2 * i + 1];
  }
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(p);
  fftw_free(buf);
  SetCounters(state, m);
}

void BM_FftwReal(benchmark::State& state) {
  const int64_t n = state.range(0);
  double* in = fftw_alloc_real(static_cast<size_t>(n));
  auto* out = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
  fftw_plan p = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
  const auto src = RandomData(n, 2);
  for (int64_t i = 0; i < n; ++i) in[i] = src[i];
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  SetCounters(state, n / 2);
}

// Our transforms over FFTW with FFTW_MEASURE plans, the better of its in-place
// and out-of-place plans. Each candidate runs enough calls to take about 2 ms;
// 9 rounds take turns between the candidates (so that a busy spell on the
// machine hits all alike) and each keeps its best round. Goal: ratio <= 1.2 at
// every size; the larger sizes are left out here because FFTW_MEASURE plans
// them for minutes.
template <typename F>
int64_t CallsFor2ms(F& Call) {
  int64_t reps = 1;
  for (;;) {
    const double t0 = ThreadSeconds();
    for (int64_t r = 0; r < reps; ++r) Call();
    if ((ThreadSeconds() - t0) > 2e-3 || reps > (1 << 24)) return reps;
    reps *= 2;
  }
}

template <typename... F>
std::array<double, sizeof...(F)> BestPerCallInTurns(F&&... Calls) {
  const std::array<int64_t, sizeof...(F)> reps{CallsFor2ms(Calls)...};
  std::array<double, sizeof...(F)> best;
  best.fill(1e300);
  for (int round = 0; round < 9; ++round) {
    size_t i = 0;
    auto one = [&](auto& Call) {
      const double t0 = ThreadSeconds();
      for (int64_t r = 0; r < reps[i]; ++r) Call();
      best[i] = std::min(best[i], (ThreadSeconds() - t0) / static_cast<double>(reps[i]));
      ++i;
    };
    (one(Calls), ...);
  }
  return best;
}

void BM_RatioComplexToFftwMeasure(benchmark::State& state) {
  const int64_t m = state.range(0);
  auto data = RandomData(2 * m, 1);
  auto* a = fftw_alloc_complex(static_cast<size_t>(m));
  auto* b = fftw_alloc_complex(static_cast<size_t>(m));
  fftw_plan in = fftw_plan_dft_1d(static_cast<int>(m), a, a, FFTW_FORWARD, FFTW_MEASURE);
  fftw_plan out = fftw_plan_dft_1d(static_cast<int>(m), a, b, FFTW_FORWARD, FFTW_MEASURE);
  for (int64_t i = 0; i < m; ++i) {
    a[i][0] = data[2 * i];
    a[i][1] = data[2 * i + 1];
  }
  double ours = 0, fftw = 0;
  for (auto _ : state) {
    // forward then inverse keeps the values bounded over many calls
    const auto t = BestPerCallInTurns(
        [&] {
          kelo::ComplexFFT(m, 1, data.data());
          kelo::ComplexFFT(m, -1, data.data());
          benchmark::ClobberMemory();
        },
        [&] {
          fftw_execute(in);
          fftw_execute(in);
          benchmark::ClobberMemory();
        },
        [&] {
          fftw_execute(out);
          fftw_execute_dft(out, b, a);
          benchmark::ClobberMemory();
        });
    ours = t[0];
    fftw = std::min(t[1], t[2]);
  }
  state.counters["ours_us"] = ours / 2 * 1e6;
  state.counters["fftw_us"] = fftw / 2 * 1e6;
  state.counters["ratio"] = ours / fftw;
  fftw_destroy_plan(in);
  fftw_destroy_plan(out);
  fftw_free(a);
  fftw_free(b);
}

// n real samples: r2c followed by c2r on both sides.
void BM_RatioRealToFftwMeasure(benchmark::State& state) {
  const int64_t n = state.range(0);
  auto data = RandomData(n, 2);
  double* r = fftw_alloc_real(static_cast<size_t>(n + 2));
  auto* c = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
  fftw_plan fo = fftw_plan_dft_r2c_1d(static_cast<int>(n), r, c, FFTW_MEASURE);
  fftw_plan bo = fftw_plan_dft_c2r_1d(static_cast<int>(n), c, r, FFTW_MEASURE);
  auto* ci = reinterpret_cast<fftw_complex*>(r);
  fftw_plan fi = fftw_plan_dft_r2c_1d(static_cast<int>(n), r, ci, FFTW_MEASURE);
  fftw_plan bi = fftw_plan_dft_c2r_1d(static_cast<int>(n), ci, r, FFTW_MEASURE);
  for (int64_t i = 0; i < n; ++i) r[i] = data[i];
  double ours = 0, fftw = 0;
  for (auto _ : state) {
    const auto t = BestPerCallInTurns(
        [&] {
          kelo::RealFFT(n / 2, 1, data.data());
          kelo::RealFFT(n / 2, -1, data.data());
          benchmark::ClobberMemory();
        },
        [&] {
          fftw_execute(fo);
          fftw_execute(bo);
          benchmark::ClobberMemory();
        },
        [&] {
          fftw_execute(fi);
          fftw_execute(bi);
          benchmark::ClobberMemory();
        });
    ours = t[0];
    fftw = std::min(t[1], t[2]);
  }
  state.counters["ours_us"] = ours / 2 * 1e6;
  state.counters["fftw_us"] = fftw / 2 * 1e6;
  state.counters["ratio"] = ours / fftw;
  for (fftw_plan p : {fo, bo, fi, bi}) fftw_destroy_plan(p);
  fftw_free(r);
  fftw_free(c);
}
#endif

// Largest error of 16 sampled bins against a long-double direct sum.
void BM_Accuracy(benchmark::State& state) {
  const int64_t m = state.range(0);
  const auto src = RandomData(2 * m, 3);
  std::vector<double> data;
  for (auto _ : state) {
    data = src;
    kelo::ComplexFFT(m, 1, data.data());
  }
  long double rms = 0;
  for (int64_t i = 0; i < 2 * m; ++i) rms += static_cast<long double>(data[i]) * data[i];
  rms = std::sqrt(rms / m);
  // e^(-2 pi j i / m) as coarse times fine factors in long double
  std::vector<long double> fr(4096), fi(4096), cr(m / 4096 + 1), ci(m / 4096 + 1);
  const long double w = -2.0L * 3.14159265358979323846264338327950288L / m;
  for (int64_t i = 0; i < 4096; ++i) {
    fr[i] = std::cos(w * i);
    fi[i] = std::sin(w * i);
  }
  for (int64_t i = 0; i <= m / 4096; ++i) {
    cr[i] = std::cos(w * (i * 4096));
    ci[i] = std::sin(w * (i * 4096));
  }
  std::mt19937_64 rng(4);
  double worst = 0;
  for (int b = 0; b < 16; ++b) {
    const int64_t k = b == 0 ? 0 : static_cast<int64_t>(rng() % static_cast<uint64_t>(m));
    long double sr = 0, si = 0;
    int64_t idx = 0;
    for (int64_t n = 0; n < m; ++n) {
      const int64_t hi = idx >> 12, lo = idx & 4095;
      const long double c = cr[hi] * fr[lo] - ci[hi] * fi[lo];
      const long double s = cr[hi] * fi[lo] + ci[hi] * fr[lo];
      sr += src[2 * n] * c - src[2 * n + 1] * s;
      si += src[2 * n] * s + src[2 * n + 1] * c;
      idx += k;
      if (idx >= m) idx -= m;
    }
    const double err = static_cast<double>(
        std::hypot(static_cast<long double>(data[2 * k]) - sr, static_cast<long double>(data[2 * k + 1]) - si) /
        rms);
    worst = std::max(worst, err);
  }
  state.counters["MaxRelError"] = worst;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int lg : {9, 13, 16, 20, 24}) b->Arg(int64_t{1} << lg);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_KeloComplexFFT)->Apply(Sizes);
BENCHMARK(BM_KeloRealFFT)->Apply(Sizes);
#ifdef KELO_HAVE_FFTW
BENCHMARK(BM_FftwComplex)->Apply(Sizes);
BENCHMARK(BM_FftwReal)->Apply(Sizes);
void RatioSizes(benchmark::internal::Benchmark* b) {
  for (int lg = 6; lg <= 18; ++lg) b->Arg(int64_t{1} << lg);
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_RatioComplexToFftwMeasure)->Apply(RatioSizes);
BENCHMARK(BM_RatioRealToFftwMeasure)->Apply(RatioSizes);
#endif
BENCHMARK(BM_Accuracy)->Arg(1 << 20)->Arg(1 << 24)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
