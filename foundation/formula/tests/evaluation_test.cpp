// Evaluation properties callers rely on: no allocation per point, and parsers
// that run side by side in worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "foundation/formula/parser.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting replacements of the plain allocation functions of this test program
// (the compiler cannot tell that our delete matches our new).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kelo {
namespace {

const char* const kScript =
    "a = Sin(x)*2 + Filter(x, 4, 1, 0)*j; | a comment |\n"
    "b = a^2 - Ln(x + 1) + Filter(x, 1, -1, 1, 1, 1);\n"
    "c = if(Re(b) - 1, a, b) + Window(x/10, 1) + ArcTan4(b) + Abs(x*j - 1)/(x + 2);\n"
    "c * Conj(a) - Sqrt(-x)";

TEST(FormulaEvaluation, AllocatesNothingPerPoint) {
  TNumParser p;
  p.DeclareConstants("x");
  p.AddFormulaText(kScript);
  p.SetConstantReal("x", 0.5);
  p.EvaluateComplex();  // builds the filters
  const long before = g_allocations.load();
  TComplex sum{};
  for (int i = 1; i <= 2000; ++i) {
    p.SetConstantReal("x", i * 0.005);
    const TComplex r = p.EvaluateComplex();
    sum.Re += r.Re;
    sum.Im += r.Im;
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_TRUE(std::isfinite(sum.Re) && std::isfinite(sum.Im));
}

TEST(FormulaEvaluation, ParsersInSeveralThreads) {
  auto run = [](std::vector<TComplex>& out) {
    TNumParser p;
    p.DeclareConstants("x");
    p.AddFormulaText(kScript);
    for (int i = 0; i < 3000; ++i) {
      p.SetConstantReal("x", (i + 1) * 0.003);
      out.push_back(p.EvaluateComplex());
    }
  };
  std::vector<TComplex> expected;
  run(expected);
  std::vector<std::vector<TComplex>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back(run, std::ref(r));
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
}  // namespace kelo
