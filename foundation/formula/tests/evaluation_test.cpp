// Evaluation properties callers rely on: no allocation per point, and parsers
// that run side by side in worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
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


// Point by point as callers did before EvaluateMany: each point's value, or the
// first error and its point.
struct TPointRun {
  std::vector<TComplex> Values;
  std::string Error;
  std::vector<TComplex> Statements;  // the statements' values at the end
};
TPointRun PointByPoint(const char* Text, const std::vector<double>& X, const std::vector<double>& Y,
                       const std::vector<double>& YIm) {
  TNumParser p;
  p.DeclareConstants("x y");
  p.AddFormulaText(Text);
  TPointRun r;
  try {
    for (size_t i = 0; i < X.size(); ++i) {
      p.SetConstantReal("x", X[i]);
      p.SetConstantComplex("y", {Y[i], YIm[i]});
      r.Values.push_back(p.EvaluateComplex());
    }
  } catch (const Exception& e) {
    r.Error = e.what();
  }
  for (int32_t k = 0; k < p.FormulaCount(); ++k) r.Statements.push_back(p.FormulaValue(k));
  return r;
}

bool SameBits(const TComplex& A, const TComplex& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

TEST(FormulaEvaluation, ManyPointsGiveThePointByPointValuesAndErrors) {
  // 700 points: several blocks, the sign changing, zeros of both signs, a
  // large value, and y complex at some points only.
  const size_t n = 700;
  std::vector<double> x(n), y(n), yIm(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    x[i] = -40.0 + 0.13 * static_cast<double>(i);
    y[i] = 2.5 - 0.01 * static_cast<double>(i);
  }
  x[10] = 0.0, x[11] = -0.0, x[12] = 1e200, x[13] = -1e-310;
  y[20] = 0.0, y[21] = -0.0;
  for (size_t i = 400; i < 420; ++i) yIm[i] = 0.5 - 0.05 * static_cast<double>(i - 400);
  yIm[600] = -0.0;
  std::vector<double> xNaN = x;
  xNaN[300] = NAN;
  std::vector<double> xHit = x;
  xHit[333] = 3.0;

  struct TCase {
    const char* Text;
    const std::vector<double>* X;
  };
  const TCase cases[] = {
      {"(x+1)*(x-2)/(x*x+3) - 0.5*x", &x},
      {"Exp(-x/1000)*Sqrt(x)^3 + ArcTan(x/100)", &x},
      {"20*Log(Abs(Sin(x)+2)) + Cos(x/7)", &x},
      {"2*x - y", &x},
      {"x*y - -y/3 + 2/y", &x},          // division by zero where y is 0
      {"x^2.5 + y^3 - (x*j)^2", &x},      // general power, complex from negative bases
      {"a = x*y; b = a + j*x; c = Sqrt(b - 4); Conj(c)*a/(y+x+100)", &x},
      {"Ln(x) + Log(-x) + Sqrt(y)", &x},  // complex results of real functions
      {"Sinc(x) + Sqr(y) - Re(x*j) + Im(y*j) + Sign(x) + Tanh(y)", &x},
      {"Abs(x)^0.5 * -y + j*Sin(y)", &x},
      {"x*2", &xNaN},                     // a value that is not finite passes through
      {"1/(x - 3)", &xHit},               // division by zero at one point
      {"z = x - 3; 1/z + y", &xHit},
      {"Exp(x*100)", &x},                 // overflow
      {"Filter(x/1000+1, 2, 1, 0)*y", &x},  // a filter runs point by point
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TPointRun expected = PointByPoint(c.Text, *c.X, y, yIm);
    TNumParser p;
    p.DeclareConstants("x y");
    p.AddFormulaText(c.Text);
    const TFormulaColumn columns[] = {{p.FindConstant("x"), c.X->data(), nullptr},
                                      {p.FindConstant("y"), y.data(), yIm.data()}};
    std::vector<TComplex> out(n, TComplex{-7.0, -7.0});
    std::string error;
    try {
      p.EvaluateMany(columns, static_cast<int64_t>(n), out.data());
    } catch (const Exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, expected.Error);
    ASSERT_EQ(p.ManyDone(), static_cast<int64_t>(expected.Values.size()));
    for (size_t i = 0; i < expected.Values.size(); ++i)
      ASSERT_TRUE(SameBits(out[i], expected.Values[i]))
          << "point " << i << ": " << out[i].Re << " " << out[i].Im << " against " << expected.Values[i].Re << " "
          << expected.Values[i].Im;
    // The statements and variables as the last point evaluated left them.
    ASSERT_EQ(p.FormulaCount(), static_cast<int32_t>(expected.Statements.size()));
    for (int32_t k = 0; k < p.FormulaCount(); ++k) EXPECT_TRUE(SameBits(p.FormulaValue(k), expected.Statements[k])) << k;
    const size_t last = expected.Error.empty() ? n - 1 : expected.Values.size();
    EXPECT_TRUE(SameBits(p.FindConstant("x")->Value, TComplex{(*c.X)[last], 0.0}));
    EXPECT_TRUE(SameBits(p.FindConstant("y")->Value, TComplex{y[last], yIm[last]}));
  }
}

TEST(FormulaEvaluation, ManyPointsAllocateNothingOnceUnderWay) {
  TNumParser p;
  p.DeclareConstants("x");
  p.AddFormulaText("a = Sin(x)*2 + x; b = a*a - 1/(x + 3); Sqrt(b) + j*a");
  std::vector<double> x(1000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.001 * static_cast<double>(i);
  std::vector<TComplex> out(x.size());
  const TFormulaColumn column{p.FindConstant("x"), x.data(), nullptr};
  p.EvaluateMany({&column, 1}, 10, out.data());  // plans the run
  const long before = g_allocations.load();
  for (int r = 0; r < 5; ++r) p.EvaluateMany({&column, 1}, static_cast<int64_t>(x.size()), out.data());
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_TRUE(std::isfinite(out.back().Re));
}

}  // namespace
}  // namespace kelo
