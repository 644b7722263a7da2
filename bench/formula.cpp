// Formula evaluation: one million points per run of our parser, beside
// muparser on the real-valued formulas when it is available.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "foundation/formula/parser.h"

#ifdef KELO_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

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
void RunMu(benchmark::State& state, const char* text) {
  mu::Parser p;
  double z = 0, a = 0, b = 0, c = 0, d = 0;
  p.DefineVar("z", &z);
  p.DefineVar("a", &a);
  p.DefineVar("b", &b);
  p.DefineVar("c", &c);
  p.DefineVar("d", &d);
  p.SetExpr(text);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kPoints; ++i) {
      z = 1.0 + i * 1e-6;
      sum += p.Eval();
    }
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
#endif

}  // namespace

BENCHMARK_MAIN();
