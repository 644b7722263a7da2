// Parsing long formula texts: statements that each refer to earlier ones, up
// to 1 MB of text. Name lookups must not grow with the number of statements.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/formula/parser.h"

namespace {

std::string StatementsText(size_t Bytes) {
  std::string t;
  for (int i = 0; t.size() < Bytes; ++i) {
    const std::string n = "value" + std::to_string(i);
    if (i == 0)
      t += n + " = z*2\n";
    else if (i == 1)
      t += n + " = value0+1\n";
    else
      t += n + " = value" + std::to_string(i - 1) + "*0.5+value" + std::to_string(i / 2) + "\n";
  }
  return t;
}

void BM_ParseStatements(benchmark::State& state) {
  const std::string text = StatementsText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    kelo::TNumParser p;
    p.DeclareConstants("z");
    p.AddFormulaText(text);
    benchmark::DoNotOptimize(p.FormulaCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseStatements)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
