/*
 * Checks the formula functions mostly from the outside: a formula text goes through RunFormula,
 * which parses and evaluates it in a fresh parser and hands back either a value or an error text.
 * Most tests are tables of such texts with the expected value, magnitude or message, so a new case
 * is usually one more row. The filter cache test keeps its own parsers instead, because the build
 * counter and the cached entries live in the parser and must survive from point to point. The last
 * test calls the evaluation helpers directly, without a parser.
 */
#include "foundation/formula/functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/formula/parser.h"
#include "foundation/formula/tests/formula_test_util.h"
#include "foundation/math/complex.h"

namespace kelo {
namespace {

using formula_test::RunFormula;
constexpr double kPi = std::numbers::pi;

TEST(FormulaFunctions, NameTable) {
  EXPECT_EQ(FunctionIndex("abs"), ffAbs);
  EXPECT_EQ(FunctionIndex("ABS"), ffAbs);
  EXPECT_EQ(FunctionIndex("if"), ffIf);
  EXPECT_EQ(FunctionIndex("DB"), ffdB);
  EXPECT_EQ(FunctionIndex("Const"), ffConst);
  EXPECT_EQ(FunctionIndex("nothing"), 0);
  EXPECT_EQ(FunctionIndex(""), 0);
  // Starts at 1 because 0 is the answer for an unknown name. The round trip also fails for an
  // empty table entry, or for two entries sharing a name, since one of them would come back with
  // the other's index.
  for (int32_t i = 1; i < FormulaFunctionCount; ++i) EXPECT_EQ(FunctionIndex(FunctionName(i)), i) << i;
  EXPECT_STREQ(FunctionName(ffPistonDir), "PistonDir");
  EXPECT_STREQ(FunctionName(99), "");
}

// A tol of 0 demands an exact result, though EXPECT_NEAR still takes -0 for 0; a NaN fails with
// any tolerance.
struct ValueCase {
  const char* text;
  double re, im, tol;
};

TEST(FormulaFunctions, Values) {
  // Some rows pin down conventions that are easy to reverse. The if function picks its second
  // argument when the first is zero and the third otherwise, so if(5, 1, 2) is 2, and 1e-101 still
  // counts as zero. sign(0) is 0 but signum(0) is 1. Round takes halves away from zero: 2.5 gives
  // 3 and -2.5 gives -3. APToRI reads amplitude and degrees, so 2+j90 becomes j2.
  const std::vector<ValueCase> cases = {
      {"abs(3+j4)", 5, 0, 0},
      {"ABS(-2)", 2, 0, 0},
      {"Re(2+j3)", 2, 0, 0},
      {"Im(2+j3)", 3, 0, 0},
      {"Conj(2+j3)", 2, -3, 0},
      {"Deg(Pi)", 180, 0, 1e-12},
      {"Rad(180)", kPi, 0, 1e-15},
      {"Deg(j)", 0, 0, 0},
      {"Dirac(0)", 1, 0, 0},
      {"Dirac(1e-20)", 0, 0, 0},
      {"sign(-3)", -1, 0, 0},
      {"sign(0)", 0, 0, 0},
      {"-sign(2)", -1, 0, 0},
      {"j*sign(2)", 0, 1, 0},
      {"signum(0)", 1, 0, 0},
      {"signum(-j2)", 0, -1, 1e-15},
      {"LPToRI(20+j0)", 10, 0, 1e-12},
      {"dB(20)", 10, 0, 1e-12},
      {"APToRI(2+j90)", 0, 2, 1e-12},
      {"Sqr(1+j)", 0, 2, 1e-15},
      {"Sqrt(-4)", 0, 2, 1e-15},
      {"Exp(0)+Ln(1)+Log(100)", 3, 0, 1e-15},
      {"Sinc(0)", 1, 0, 0},
      {"Frac(2.75-j1.5)", 0.75, -0.5, 0},
      {"Int(2.75-j1.5)", 2, -1, 0},
      {"Round(2.5-j2.5)", 3, -3, 0},
      {"Ceil(2.1)", 3, 0, 0},
      {"Floor(-2.5)", -3, 0, 0},
      {"Mantissa(-1234)", -1.234, 0, 1e-12},
      {"Expo(1234+j0.01)", 3, -2, 0},
      {"ArcTan4(1, 0)", kPi / 2, 0, 1e-15},
      {"ArcTan4(j)", kPi / 2, 0, 1e-15},
      {"ArcTan4(-1, -1)", -3 * kPi / 4, 0, 1e-15},
      {"if(0, 1, 2)", 1, 0, 0},
      {"if(5, 1, 2)", 2, 0, 0},
      {"if(1e-101, 1, 2)", 1, 0, 0},
      {"-if(0, j, 2)", 0, -1, 0},
      {"Window(0.5, 1)", 1, 0, 1e-15},
      {"Window(1.5)", 0, 0, 0},
      {"Window(0.5)", 1, 0, 0},
      {"Window(0, 2)", 0.08, 0, 1e-15},
      {"dBA(1000)", 1, 0, 1e-3},
      {"dBC(1000)", 1, 0, 1e-3},
      {"PistonDir(0)", 1, 0, 0},
      {"Cos(0)*Cosh(0)+Tan(0)+ArcSin(0)", 1, 0, 1e-15},
  };
  for (const auto& c : cases) {
    const auto o = RunFormula(c.text);
    // The error is checked first because a failed formula has no result to compare. ASSERT leaves
    // the whole test, so later rows and the checks after the loop do not run.
    ASSERT_EQ(o.error, "") << c.text;
    EXPECT_NEAR(o.value.Re, c.re, c.tol) << c.text;
    EXPECT_NEAR(o.value.Im, c.im, c.tol) << c.text;
  }
  // A weighting below 1 kHz: the A curve at 100 Hz is -19.1 dB.
  EXPECT_NEAR(20 * std::log10(RunFormula("dBA(100)").value.Re), -19.14, 0.01);
  // Piston impedance at small ka: resistance near (ka)^2/2, reactance near 8ka/(3 pi).
  const TComplex z = RunFormula("PistonRadImp(0.01)").value;
  // For ka = 0.01 the expected resistance is 0.00005 and the reactance about 0.00849. The
  // tolerances leave room for the higher terms that the small-ka formulas drop.
  EXPECT_NEAR(z.Re, 0.5e-4, 1e-6);
  EXPECT_NEAR(z.Im, 8 * 0.01 / (3 * kPi), 1e-5);
}

TEST(FormulaFunctions, ErrorTexts) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Messages are compared whole, including the "Formula: " prefix, which calculation errors and
  // the Linkwitz Riley text do not carry. The order 1e20 must end in the range error, so a value
  // too large for an integer may not wrap round into 0 ... 100.
  const std::vector<Case> cases = {
      {"dBA(1000+j1)", "Formula: Argument should be real (dBA)"},
      {"PistonDir(j)", "Formula: Argument should be real (PistonDir)"},
      {"Exp(1e301)", "Formula: Numerical overflow (Exp)"},
      {"Sin(j*2e300)", "Formula: Numerical overflow (Sin)"},
      {"Ln(0)", "Calculation error (Ln)"},
      {"Exp(1000)", "Calculation error (Exp)"},
      {"ArcTan4(1, 2, 3)", "Formula: ArcTan4(,) number of arguments"},
      {"ArcTan4(j, 1)", "Formula: Argument should be real (ArcTan4)"},
      {"if(1, 2)", "Formula: if(,,) number of arguments"},
      {"Window(0.5, 4)", "Formula: Window Type parameter out of bounds."},
      {"Window(0.5, -1)", "Formula: Window Type parameter out of bounds."},
      {"Window(0.5, 1, 2)", "Formula: Window(,) function should have two parameters."},
      {"Filter(1, 2, 1)", "Formula: Filter(,,,,,) number of arguments"},
      {"Filter(1, 2, 6, 0)", "Formula: Filter type index out of range"},
      {"Filter(1, 101, 1, 0)", "Formula: Filter order out of range (0 ... 100)"},
      {"Filter(1, -1, 1, 0)", "Formula: Filter order out of range (0 ... 100)"},
      {"Filter(1, 1e20, 1, 0)", "Formula: Filter order out of range (0 ... 100)"},
      {"Filter(1, 2, 0, 0, 0)", "Formula: Filter factor should be d > 0"},
      {"Filter(1, 3, 4, 0, -1)", "Formula: Chebychev parameter should be >= 0dB"},
      {"Filter(1, 2, 4, 0, -1)", "Formula: Chebychev parameter should be >= 0dB"},
      {"Filter(1, 2, 1, 4)", "Formula: Filter transformation index out of range"},
      {"Filter(1, 2, 1, 2, 0, 0)", "Formula: Bandpass transformation parameter Param2 > 0"},
      {"Filter(0, 2, 1, 1)", "Formula: Filter frequency should be > 0"},
      {"Filter(1, 0, 1, 1)", "Formula: Filter transformation index out of range"},
      {"Filter(1, 3, 3, 0)",
       "The order of the Linkwitz Riley transfer function is always even numbered (2, 4, 6, ...)"},
      {"Filter(1, 2, 1, j)", "Formula: Argument should be real (Filter)"},
      {"Filter(1, 2, -1, 1, 1)", "Formula: Number of Filter coefficients should be larger than Order."},
      {"Filter(0, 1, -1, 1, 1, 1)", "Formula: Filter frequency should be > 0"},
      {"Filter(1, 200, -1, 1, 1, 1)", "Formula: Filter order out of range (0 ... 100)"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunFormula(c.text).error, c.error) << c.text;
}

// Traps are masked: every operator and function reports a result that is not
// finite, whether the formula folds it while compiling or meets it per point.
TEST(FormulaFunctions, ResultsThatAreNotFiniteAreErrors) {
  const double Inf = std::numeric_limits<double>::infinity();
  // An empty error means the text must evaluate. Variables are set only after parsing, so rows
  // with vars meet their values during evaluation; RunFormula catches errors from both stages
  // alike.
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, TComplex>> vars;
    const char* error;
  };
  // The innermost failing operation is the one named: Sin(0/0) reports the division, not Sin. With
  // x = j1e200, x*x has the real part -1e400, beyond the range of a double. The failing filter
  // with x = 1 has the denominator 1 + 0s + s^2, which is 1 - 1 = 0 at s = j.
  const std::vector<Case> cases = {
      {"1/0", {}, "Calculation error (/)"},
      {"0/0", {}, "Calculation error (/)"},
      {"x/y", {{"x", {1, 0}}, {"y", {0, 0}}}, "Calculation error (/)"},
      {"1/(j*x)", {{"x", {0, 0}}}, "Calculation error (/)"},
      {"Sin(0/0)", {}, "Calculation error (/)"},
      {"1/(1/x)", {{"x", {0, 0}}}, "Calculation error (/)"},
      {"1e200*1e200", {}, "Calculation error (*)"},
      {"x*x", {{"x", {0, 1e200}}}, "Calculation error (*)"},
      {"1e308+1e308", {}, "Calculation error (+)"},
      {"x-1e308", {{"x", {-1e308, 0}}}, "Calculation error (-)"},
      {"2^2000", {}, "Calculation error (^)"},
      {"0^-1", {}, "Calculation error (^)"},
      {"x^y", {{"x", {0, 0}}, {"y", {-1, 0}}}, "Calculation error (^)"},
      {"Sqr(1e200)", {}, "Calculation error (Sqr)"},
      {"Sqr(x)", {{"x", {1e200, 0}}}, "Calculation error (Sqr)"},
      {"Filter(1, 2, -1, 1, 0, 0, 0)", {}, "Calculation error (Filter)"},
      {"Filter(x, 1, -1, 1, 1, 0)", {{"x", {1, 0}}}, ""},
      {"Filter(1, 10, 5, 0, 50)", {}, "Calculation error (Filter)"},
      {"Filter(1, 100, 5, 0, 0.5)", {}, ""},
      {"Filter(x, 2, -1, 1, 1, 0, 1)", {{"x", {1, 0}}}, "Calculation error (Filter)"},
      // Values that only look dangerous.
      {"Sinc(j*1e-101)", {}, ""},
      {"Coth(1e-200)", {}, ""},
      {"1/1e-300", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RunFormula(c.text, c.vars).error, c.error) << c.text;
  EXPECT_EQ(RunFormula("Sinc(j*1e-101)").value, ComplexOne);
  EXPECT_EQ(RunFormula("Coth(1e-200)").value.Re, 1e200);
  // A quotient formed through the squared modulus would fail here, because 1e-300 squared
  // underflows to 0.
  EXPECT_DOUBLE_EQ(RunFormula("1/1e-300").value.Re, 1e300);
  // A variable that is not finite already passes through, as the functions let it.
  EXPECT_TRUE(std::isinf(RunFormula("x+1", {{"x", {Inf, 0}}}).value.Re));
}

TEST(FormulaFunctions, FilterResponses) {
  // A negative mag asks only for a finite response. Phase is not compared in this table.
  struct Case {
    const char* text;
    double mag;
  };
  // With type -1 the last order + 1 numbers are the denominator coefficients and those before them
  // the numerator, both from the constant term upwards. For order 2, the list 0, 1, 1, 1.414..., 1
  // splits into 0, 1 and 1, 1.414..., 1.
  const std::vector<Case> cases = {
      {"Filter(0, 2, 1, 0)", 1.0},  // a low-pass at f = 0 is allowed
      {"Filter(1, 4, 1, 0)", 1 / std::sqrt(2.0)},
      {"Filter(1, 4, 3, 0)", 0.5},
      {"Filter(1, 4, 3, 1)", 0.5},
      {"Filter(1, 2, 1, 2, 0, 1)", 1.0},   // band-pass centre
      {"Filter(3, 6, 2, 3)", 1.0},         // all-pass
      {"Filter(1, 3, 0, 0, 1)", 0.0},       // no plain section above order 2
      {"Filter(1, 0, 2, 0)", 1.0},         // order 0 is the constant 1
      {"Filter(1, 2, 0, 0, 1.4142135623730951)", 1 / std::sqrt(2.0)},
      {"Filter(1, 1, -1, 1, 1, 1)", 1 / std::sqrt(2.0)},          // 1 / (1 + s)
      {"Filter(1, 2, -1, 0, 1, 1, 1.4142135623730951, 1)", 1 / std::sqrt(2.0)},  // s / (1 + sqrt2 s + s^2)
      {"Filter(1, 100, 2, 0)", -1},  // Bessel of the highest order: finite
  };
  for (const auto& c : cases) {
    const auto o = RunFormula(c.text);
    ASSERT_EQ(o.error, "") << c.text;
    const double m = std::hypot(o.value.Re, o.value.Im);
    if (c.mag < 0)
      EXPECT_TRUE(std::isfinite(m)) << c.text;
    else
      EXPECT_NEAR(m, c.mag, 1e-12) << c.text;
  }
  // Sign and j of the function term apply to the response.
  const TComplex a = RunFormula("Filter(2, 1, 1, 0)").value;
  const TComplex b = RunFormula("-jFilter(2, 1, 1, 0)").value;
  // Multiplying a.Re + j a.Im by -j gives a.Im - j a.Re. The comparison is exact because only a
  // swap and a sign change are involved.
  EXPECT_EQ(b.Re, a.Im);
  EXPECT_EQ(b.Im, -a.Re);
}

TEST(FormulaFunctions, FilterIsBuiltOncePerParameterSet) {
  TNumParser p;
  p.DeclareConstants("x");
  p.AddFormulaText("Filter(x, 4, 1, 0) + Filter(x, 2, 2, 1)");
  // Only the frequency x changes here, and it is not part of what identifies a cached filter. It
  // starts above 0 because transformation 1 rejects a frequency of 0.
  for (int i = 1; i <= 1000; ++i) {
    p.SetConstantReal("x", i * 0.01);
    p.EvaluateComplex();
  }
  EXPECT_EQ(p.TransferFuns().BuildCount(), 2);
  EXPECT_EQ(p.TransferFuns().Count(), 2);

  // Parameters that change per point: the cache stays small.
  TNumParser q;
  q.DeclareConstants("x");
  q.AddFormulaText("Filter(1, 2, 0, 0, x)");
  // Here x is the filter factor, so each of the 500 points needs a new filter. Starting at 1 keeps
  // the factor above 0, as the function requires.
  for (int i = 1; i <= 500; ++i) {
    q.SetConstantReal("x", i * 0.01);
    q.EvaluateComplex();
  }
  EXPECT_EQ(q.TransferFuns().BuildCount(), 500);
  EXPECT_LE(q.TransferFuns().Count(), TFormulaTransferFuns::MaxEntries);
  // The most recently used entries stay: going back to the last few builds nothing.
  for (int i = 500; i > 500 - TFormulaTransferFuns::MaxEntries; --i) {
    // The same product i * 0.01 yields the same double as before, so the lookup can match. The
    // loop needs MaxEntries to be at most 500, or x would reach 0.
    q.SetConstantReal("x", i * 0.01);
    q.EvaluateComplex();
  }
  EXPECT_EQ(q.TransferFuns().BuildCount(), 500);
}

TEST(FormulaFunctions, DirectInterface) {
  TComplex top{0.0, 0.0};
  // The one TComplex is both argument and result: cos 0 = 1 is turned into j and then negated.
  EvalFunction(ffCos, -1, true, &top);  // -j cos 0
  EXPECT_EQ(top.Re, 0.0);
  EXPECT_EQ(top.Im, -1.0);
  TFormulaTransferFuns cache;
  // The array has one element only because C++ has no empty arrays; the count passed is 0.
  const TComplex none[1] = {};
  try {
    EvalMultiArgFunction(ffWindow, 1, false, none, 0, cache);
    // Reached only when nothing was thrown. The try block is used rather than EXPECT_THROW so that
    // the message can be compared too.
    ADD_FAILURE();
  } catch (const ENumParser& e) {
    EXPECT_EQ(e.Message, "Formula: Window(,) function should have two parameters.");
  }
  // An imaginary part of 1e-101 is ignored as rounding residue, while 1e-99 is already an error,
  // so the limit lies between them.
  EXPECT_EQ(RealArgument(ffRe, {2.0, 1e-101}), 2.0);
  EXPECT_THROW(RealArgument(ffRe, {2.0, 1e-99}), ENumParser);
  // Halves go to the even neighbour, unlike the Round function: 2.5 gives 2 and 3.5 gives 4. NaN
  // becomes INT32_MIN, which a range check with a lower bound of 0 rejects.
  EXPECT_EQ(IntegerArgument(ffRe, {2.5, 0}), 2);
  EXPECT_EQ(IntegerArgument(ffRe, {3.5, 0}), 4);
  EXPECT_EQ(IntegerArgument(ffRe, {NAN, 0}), INT32_MIN);
  EXPECT_EQ(ENumParser("Text %s here", "x").Message, "Formula: Text x here");
  // Without an argument the text is kept as it stands, percent signs included.
  EXPECT_EQ(ENumParser("100% %s").Message, "Formula: 100% %s");
}

}  // namespace
}  // namespace kelo
