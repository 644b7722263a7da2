// Formula evaluation: one million points per run of our parser, beside
// muparser on the real-valued formulas when it is available, in its bulk mode
// on one thread (its fastest form for the same work).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/formula/parser.h"

#ifdef KELO_HAVE_MUPARSER
#include "bench/muparser_bulk.h"
#endif

namespace {

// CPU time of this thread: the ratios below compare two runs in one process,
// and time the thread spends waiting for a processor counts for neither.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}


constexpr int kPoints = 1000000;

void RunKelo(benchmark::State& state, const char* text, const char* vars) {
  kelo::TNumParser p;
  p.DeclareConstants(vars);
  p.AddFormulaText(text);
  kelo::TConstTerm* z = p.FindConstant("z");
  kelo::TConstTerm* x = p.FindConstant("x");
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kPoints; ++i) {
      if (z) z->Value = {1.0 + i * 1e-6, 0.0};
      if (x) x->Value = {1.0 + i * 0.02, 0.0};
      sum += p.EvaluateReal();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Kelo_Mul(benchmark::State& s) { RunKelo(s, "z*2", "z"); }
void BM_Kelo_LogAbs(benchmark::State& s) { RunKelo(s, "20*Log(Abs(z))", "z"); }
void BM_Kelo_Filter(benchmark::State& s) { RunKelo(s, "Filter(x/1000,4,1,0)*z", "x z"); }
void BM_Kelo_Script(benchmark::State& s) {
  RunKelo(s, "a = z*2; b = a+1; c = b*b; d = Sqrt(c); d - a", "z");
}
BENCHMARK(BM_Kelo_Mul)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kelo_LogAbs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kelo_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kelo_Script)->Unit(benchmark::kMillisecond);

#ifdef KELO_HAVE_MUPARSER
// z runs as in RunKelo; a .. d are the script's own variables (arrays in bulk mode).
void RunMu(benchmark::State& state, const char* text) {
  kelo::bench::MuBulk p({"z", "a", "b", "c", "d"}, text, kPoints);
  for (int i = 0; i < kPoints; ++i) p.Var(0)[size_t(i)] = 1.0 + i * 1e-6;
  for (auto _ : state) {
    double sum = 0;
    for (const double v : p.Run()) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_MuParser_Mul(benchmark::State& s) { RunMu(s, "z*2"); }
void BM_MuParser_LogAbs(benchmark::State& s) { RunMu(s, "20*log10(abs(z))"); }
void BM_MuParser_Script(benchmark::State& s) { RunMu(s, "a = z*2, b = a+1, c = b*b, d = sqrt(c), d - a"); }
BENCHMARK(BM_MuParser_Mul)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuParser_LogAbs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuParser_Script)->Unit(benchmark::kMillisecond);

// Our parser over arrays (EvaluateMany) and muparser (bulk mode, one thread)
// on the same formula and points, timed alternately in one process (best of 5 runs each); goal:
// ratio <= 1.2.
struct TPair {
  const char* Kelo;
  const char* Mu;
};
constexpr TPair kPairs[] = {
    {"(x+1)*(x-2)/(x*x+3) - 0.5*x", "(x+1)*(x-2)/(x*x+3) - 0.5*x"},
    {"Exp(-x/1000)*Sqrt(x)^3 + ArcTan(x/100)", "exp(-x/1000)*sqrt(x)^3 + atan(x/100)"},
    {"20*Log(Abs(Sin(x)+2)) + Cos(x/7)", "20*log10(abs(sin(x)+2)) + cos(x/7)"},
    {"x*2", "x*2"},
    {"20*Log(Abs(x))", "20*log10(abs(x))"},
    {"a = x*2; b = a+1; c = b*b; d = Sqrt(c); d - a", "a = x*2, b = a+1, c = b*b, d = sqrt(c), d - a"},
};

template <typename F>
double BestSeconds(F&& Run) {
  double Best = 1e300;
  for (int r = 0; r < 5; ++r) {
    const double T0 = ThreadSeconds();
    Run();
    Best = std::min(Best, (ThreadSeconds() - T0));
  }
  return Best;
}

void BM_RatioToMuParser(benchmark::State& state) {
  const TPair& F = kPairs[state.range(0)];
  kelo::TNumParser kp;
  kp.DeclareConstants("x");
  kp.AddFormulaText(F.Kelo);
  kelo::bench::MuBulk mp({"x", "a", "b", "c", "d"}, F.Mu, kPoints);
  for (int i = 0; i < kPoints; ++i) mp.Var(0)[size_t(i)] = 1.0 + i * 0.02;
  // Ours over the same array of x, as the program's creation threads evaluate.
  const kelo::TFormulaColumn kx{kp.FindConstant("x"), mp.Var(0).data(), nullptr};
  std::vector<kelo::TComplex> out(kPoints);
  double ks = 0, ms = 0, kSum = 0, mSum = 0;
  auto RunKeloLoop = [&] {
    kp.EvaluateMany({&kx, 1}, kPoints, out.data());
    benchmark::DoNotOptimize(out.data());
  };
  auto RunMuLoop = [&] { benchmark::DoNotOptimize(mp.Run().data()); };
  for (auto _ : state) {
    ks = BestSeconds(RunKeloLoop);
    ms = BestSeconds(RunMuLoop);
  }
  // Both computed the same values (a wrong formula pair would compare nothing).
  const std::vector<double>& mu = mp.Run();
  for (int i = 0; i < kPoints; ++i) kSum += out[size_t(i)].Re, mSum += mu[size_t(i)];
  if (!(std::fabs(kSum - mSum) <= 1e-9 * std::fabs(mSum))) state.SkipWithError("the two parsers disagree");
  state.SetLabel(F.Kelo);
  state.counters["kelo_ms"] = ks * 1e3;
  state.counters["muparser_ms"] = ms * 1e3;
  state.counters["ratio"] = ks / ms;
  state.counters["goal"] = 1.2;
}
BENCHMARK(BM_RatioToMuParser)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
