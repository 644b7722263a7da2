#include "foundation/formula/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "foundation/formula/tests/formula_test_util.h"
#include "foundation/math/complex.h"
#include "platform/ui_services.h"

namespace kelo {
namespace {

using formula_test::Outcome;
using formula_test::RunFormula;

struct ValueCase {
  const char* text;
  double re, im;
};

void CheckValues(const std::vector<ValueCase>& cases) {
  for (const auto& c : cases) {
    const auto o = RunFormula(c.text);
    ASSERT_EQ(o.error, "") << c.text;
    EXPECT_NEAR(o.value.Re, c.re, 1e-12 * std::max(1.0, std::fabs(c.re))) << c.text;
    EXPECT_NEAR(o.value.Im, c.im, 1e-12 * std::max(1.0, std::fabs(c.im))) << c.text;
  }
}

TEST(FormulaParser, PrecedenceAndAssociativity) {
  CheckValues({
      {"2+3*4", 14, 0},
      {"(2+3)*4", 20, 0},
      {"2^3^2", 64, 0},  // '^' groups from the left
      {"-2^2", 4, 0},    // the sign binds to the operand
      {"10-4-3", 3, 0},
      {"8/2/2", 2, 0},
      {"2^-1", 0.5, 0},
      {"2*3^2", 18, 0},
      {"1+2*3^2-4/2", 17, 0},
      {"2^3*2", 16, 0},
      {"-(2)^2", 4, 0},
      {"-(1+2)*3", -9, 0},
      {"((((1))))+((2))", 3, 0},
      {"3 - -2", 5, 0},
      {"  7  ", 7, 0},
      {"1.5e2+.5", 150.5, 0},
      {"1e-3+1", 1.001, 0},
      {"2E+2", 200, 0},
      {"5.", 5, 0},
      {"Pi", std::numbers::pi, 0},
      {"-pi", -std::numbers::pi, 0},
  });
}

TEST(FormulaParser, ImaginaryUnitRules) {
  CheckValues({
      {"j*j", -1, 0},
      {"j", 0, 1},
      {"-j", 0, -1},
      {"j2", 0, 2},
      {"-j2", 0, -2},
      {"jj3", -3, 0},  // j times j
      {"-j3", 0, -3},
      {"2+j3", 2, 3},
      {"(1+j)*(1-j)", 2, 0},
      {"j(2+j)", -1, 2},  // the bracket takes the sign kind of its prefix
      {"1/(1e-300)", 1e300, 0},
      {"1/(j*1e-300)", 0, -1e300},
      {"(1e300+j1e300)/(1e300+j1e300)", 1, 0},
  });
  // 'jx' is j times x: an identifier cannot begin with a lower-case j.
  auto o = RunFormula("jx", {{"x", {3, 0}}});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.value.Im, 3.0);
  o = RunFormula("-jx", {{"x", {0, 1}}});
  EXPECT_EQ(o.value.Re, 1.0);
  // The imaginary unit stands in front of the number.
  EXPECT_EQ(RunFormula("2j").error, "Formula: Reference not found (2j)");
}

TEST(FormulaParser, StatementsAndVariables) {
  // Statements read earlier ones by name; the last one is the result.
  EXPECT_EQ(RunFormula("a = 2; b = a^3; b/4").value.Re, 2.0);
  EXPECT_EQ(RunFormula("A = 2; 3*a").value.Re, 6.0);  // names ignore case

  // A statement that assigns a declared variable is skipped.
  EXPECT_EQ(RunFormula("x = 5; 2*x", {{"x", {3, 0}}}).value.Re, 6.0);
  EXPECT_EQ(RunFormula("x = 5; 2*x").value.Re, 10.0);

  TNumParser p;
  p.DeclareConstants(" f  z ");
  p.AddFormulaText("w = 2*Pi*f; z*w");
  ASSERT_EQ(p.FormulaCount(), 2);
  EXPECT_EQ(p.FormulaName(0), "w");
  EXPECT_EQ(p.FormulaName(1), "$_1");
  EXPECT_TRUE(p.SetConstantReal("F", 0.5));
  EXPECT_TRUE(p.SetConstantComplex("z", {0, 2}));
  EXPECT_FALSE(p.SetConstantReal("q", 1));
  TComplex r;
  p.EvaluateComplex(r);
  EXPECT_NEAR(r.Im, 2 * std::numbers::pi, 1e-14);
  EXPECT_NEAR(p.FormulaValue(0).Re, std::numbers::pi, 1e-14);
  // Variables keep their values; the fast path through the variable itself.
  p.FindConstant("f")->Value = {1, 0};
  EXPECT_NEAR(p.EvaluateComplex().Im, 4 * std::numbers::pi, 1e-14);
  EXPECT_EQ(p.FindConstant("nope"), nullptr);

  // Unnamed statements are "$_<index>" and can be referenced.
  EXPECT_EQ(RunFormula("3; $_0*2").value.Re, 6.0);
}

TEST(FormulaParser, CommentsLineEndsAndBlocks) {
  CheckValues({
      {"| comment | 1+1 | another", 2, 0},
      {"1+1 |x", 2, 0},
      {"a = 1 | note\nb = a+1 | more\r\na+b", 3, 0},  // LF and CR LF end statements and comments
      {"a = 1\rb = 2\r\n\n a*b ;;", 2, 0},
      {"a := 3\nb:= a+1; a*b", 12, 0},  // the assignment written ":="
      {"1 +\t2", 3, 0},  // tabs are blanks
      {"2 \xC2\xB0 ", 2, 0},  // bytes from 128 up are blanks
  });
  const std::string three = "1\n___\n2";
  EXPECT_EQ(RunFormula(three, {}, 7).value.Re, 2.0);  // caret on the third line
  EXPECT_EQ(RunFormula(three, {}, 1).value.Re, 1.0);  // caret on the first line
  EXPECT_EQ(RunFormula(three, {}, 999).value.Re, 2.0);  // clamped to the end
  EXPECT_EQ(RunFormula(three).error, "Formula: Reference not found (___)");
  const std::string blocks = "a = 1; a\n______\nb = 5; b*2\n___\n7";
  EXPECT_EQ(RunFormula(blocks, {}, 20).value.Re, 10.0);
  EXPECT_EQ(RunFormula(blocks, {}, static_cast<int32_t>(blocks.size())).value.Re, 7.0);
}

TEST(FormulaParser, ErrorTexts) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"a =", "Formula: Missing value of formula (a)"},
      {"a = 1; A = 2", "Formula: Identifier used twice (A)"},
      {"Sin = 2", "Formula: Reserved expression used as function name (Sin)"},
      {"dB = 2", "Formula: Reserved expression used as function name (dB)"},
      {"12 = 2", "Formula: Reserved expression used as function name (12)"},
      {"Sin(1", "Formula: Some brackets do not fit"},
      {"(", "Formula: Some brackets do not fit"},
      {"Sin(0)Cos(0)", "Formula: Missing operator after closing bracket"},
      {"(1)(2)", "Formula: Missing operator after closing bracket"},
      {"Sin()", "Formula: Argument missing ()"},
      {"if( , )", "Formula: Argument missing (,)"},
      {"b + 1; b = 2", "Formula: Reference not found (b)"},
      {"y*2", "Formula: Reference not found (y)"},
      {"Number*2", "Formula: Reference not found (Number)"},
      {"2+", "Formula: Operator error"},
      {"*3", "Formula: Operator error"},
      {"2**3", "Formula: Operator error"},
      {"2^j", "Formula: Exponent is complex"},
      {"2^(1e301)", "Formula: Numerical overflow"},
      // Issue decisions: no silently meaningless values.
      {"1, 2", "Formula: Format error ($_0)"},
      {"a = (1, 2)", "Formula: Format error (a)"},
      {"Sin(1, 2)", "Formula: Format error ($_0)"},
      {"2(3)", "Formula: Format error ($_0)"},
      {"Sin+1", "Formula: Format error ($_0)"},
      {"", "Formula: Format error ($_0)"},
      {" ;\n; | only a comment", "Formula: Format error ($_0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunFormula(c.text).error, c.error) << c.text;

  // A quoted text of any length shows its first 60 bytes, never a cut character.
  const std::string longName = "y" + std::string(5000, 'q');
  EXPECT_EQ(RunFormula(longName + "*2").error, "Formula: Reference not found (y" + std::string(59, 'q') + "...)");
  const std::string umlauts = std::string(59, 'a') + "\xC3\xA4\xC3\xA4";
  EXPECT_EQ(ENumParser("(%s)", umlauts).Message, "Formula: (" + std::string(59, 'a') + "...)");
  EXPECT_EQ(ENumParser("(%s)", std::string(60, 'a')).Message, "Formula: (" + std::string(60, 'a') + ")");
}

TEST(FormulaParser, ManyStatementsFindEachOtherIgnoringCase) {
  std::string text = "V0 = 1\n";
  for (int i = 1; i < 3000; ++i) text += "v" + std::to_string(i) + " = V" + std::to_string(i - 1) + " + 1\n";
  EXPECT_EQ(RunFormula(text + "V2999 + v0").value.Re, 3001.0);
  EXPECT_EQ(RunFormula(text + "v17 = 2").error, "Formula: Identifier used twice (v17)");
}

TEST(FormulaParser, EvaluationErrorsComeFromEvaluation) {
  // Parse errors come from AddFormulaText, evaluation errors from the evaluation,
  // and the parser stays usable after an evaluation error.
  TNumParser p;
  p.DeclareConstants("x");
  EXPECT_NO_THROW(p.AddFormulaText("Ln(x) + 2^x"));
  p.SetConstantComplex("x", {0, 1});
  EXPECT_THROW(p.EvaluateComplex(), ENumParser);
  p.SetConstantReal("x", 1);
  EXPECT_NEAR(p.EvaluateReal(), 2.0, 1e-15);

  TNumParser q;
  EXPECT_NO_THROW(q.AddFormulaText("2+"));
  EXPECT_THROW(q.EvaluateReal(), ENumParser);
  EXPECT_THROW(q.AddFormulaText("Sin(1"), ENumParser);
}

TEST(FormulaParser, DeepNestingIsAnErrorNotACrash) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_EQ(RunFormula(deep).error, "Formula: Format error ($_0)");
  std::string ok(50, '(');
  ok += "1";
  ok += std::string(50, ')');
  EXPECT_EQ(RunFormula(ok).value.Re, 1.0);
  // Too many operands in one bracket.
  std::string wide = "if(1";
  for (int i = 0; i < 1200; ++i) wide += ",1";
  wide += ")";
  EXPECT_EQ(RunFormula(wide).error, "Formula: Format error ($_0)");
}

TEST(FormulaParser, ArbitraryTextNeverCrashes) {
  std::mt19937 rng(7);
  const std::string alphabet = "0123456789.eEjJ+-*/^(),;=|_ \nxXabSinFilterWdowif$";
  for (int trial = 0; trial < 3000; ++trial) {
    std::string s;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    const auto o = RunFormula(s, {{"x", {0.5, 0}}});
    if (o.error.empty()) continue;
    const bool known = o.error.rfind("Formula: ", 0) == 0 || o.error.rfind("Calculation", 0) == 0 ||
                       o.error.rfind("The order", 0) == 0 || o.error.rfind("Cannot", 0) == 0;
    EXPECT_TRUE(known) << s << " -> " << o.error;
  }
}

// Counts Escape clears so we know the evaluation lets go of a pending Escape.
class CountingUI : public platform::THeadlessUIServices {
 public:
  void ClearEscape() override { ++clears; }
  int clears = 0;
};

TEST(FormulaParser, EvaluationClearsPendingEscape) {
  CountingUI ui;
  platform::SetUIServices(&ui);
  TNumParser p;
  p.AddFormulaText("1");
  p.EvaluateReal();
  p.EvaluateReal();
  platform::SetUIServices(nullptr);
  EXPECT_EQ(ui.clears, 2);
}

TEST(FormulaParser, ConstantPartsAreFoldedWithoutChangingResults) {
  TNumParser p;
  p.DeclareConstants("x");
  p.AddFormulaText("2*3+Sin(0)+x");
  const auto& code = static_cast<TFormulaTerms*>(p.Formulae().Items(0))->Code();
  EXPECT_EQ(code.size(), 1u);  // "x + 6" in one operation
  p.SetConstantReal("x", 1);
  EXPECT_EQ(p.EvaluateReal(), 7.0);
  // Folding must not swallow errors: they still come from the evaluation.
  TNumParser q;
  EXPECT_NO_THROW(q.AddFormulaText("Exp(1e301)"));
  EXPECT_THROW(q.EvaluateReal(), ENumParser);
}

// Arithmetic on real operands runs on doubles: the values must be those of
// plain double arithmetic, the errors those of the complex operations, and a
// complex or non-finite operand must still take the complex path.
TEST(FormulaParser, RealArithmeticGivesTheComplexResults) {
  struct Case {
    const char* text;
    double (*want)(double);
  };
  const Case Cases[] = {
      {"(x+1)*(x-2)/(x*x+3) - 0.5*x", [](double x) { return (x + 1) * (x - 2) / (x * x + 3) - 0.5 * x; }},
      {"-x/3 + 2/x - x^3", [](double x) { return -x / 3 + 2 / x - x * x * x; }},
      {"a = x*x - 1; b = 7 - a; a/b", [](double x) { return (x * x - 1) / (7 - (x * x - 1)); }},
  };
  for (const Case& c : Cases)
    for (double x : {-2.5, 0.3, 1.0, 17.0}) {
      const Outcome O = RunFormula(c.text, {{"x", {x, 0.0}}});
      ASSERT_EQ(O.error, "") << c.text << " " << x;
      EXPECT_EQ(O.value.Re, c.want(x)) << c.text << " " << x;
      EXPECT_EQ(O.value.Im, 0.0) << c.text << " " << x;
    }
  EXPECT_EQ(RunFormula("1/(x-2)", {{"x", {2.0, 0.0}}}).error, "Calculation error (/)");
  EXPECT_EQ(RunFormula("x*1e200*1e200", {{"x", {3.0, 0.0}}}).error, "Calculation error (*)");
  EXPECT_EQ(RunFormula("x+1e308+1e308", {{"x", {3.0, 0.0}}}).error, "Calculation error (+)");
  // A complex operand, also through an earlier statement.
  const Outcome C = RunFormula("a = x + 1; a*a - 1", {{"x", {1.0, 2.0}}});
  EXPECT_EQ(C.value.Re, -1.0);
  EXPECT_EQ(C.value.Im, 8.0);
  // A non-finite operand passes through the complex operations unchecked.
  const Outcome N = RunFormula("x*2", {{"x", {HUGE_VAL, 0.0}}});
  EXPECT_EQ(N.error, "");
  EXPECT_TRUE(std::isinf(N.value.Re));
  EXPECT_TRUE(std::isnan(N.value.Im));
}

// Small whole constant exponents are multiplied out; the result must agree
// with the general power to rounding, and a real base stays exactly real.
TEST(FormulaParser, WholePowersAgreeWithTheGeneralPower) {
  const TComplex Bases[] = {{2.5, 0.0}, {-1.75, 0.0}, {0.0, 0.0}, {1e-3, 0.0}, {0.6, -1.3}, {-2.0, 0.5}};
  for (const TComplex& B : Bases) {
    for (int n : {1, 2, 3, 7, 16, 64}) {
      const std::string Text = "z^" + std::to_string(n);
      const Outcome O = RunFormula(Text, {{"z", B}});
      ASSERT_TRUE(O.error.empty()) << Text << " " << O.error;
      const TComplex Want = ComplexPowReal(B, n);
      const double Scale = std::max(std::hypot(Want.Re, Want.Im), 1e-300);
      EXPECT_LT(std::hypot(O.value.Re - Want.Re, O.value.Im - Want.Im) / Scale, 1e-13) << B.Re << " " << B.Im << Text;
      if (B.Im == 0.0) {
        EXPECT_EQ(O.value.Im, 0.0) << Text;
      }
    }
  }
  // Other constant exponents keep the general power and its checks.
  EXPECT_NEAR(RunFormula("z^0.5", {{"z", {4.0, 0.0}}}).value.Re, 2.0, 1e-15);
  EXPECT_EQ(RunFormula("z^0", {{"z", {5.0, 0.0}}}).value.Re, 1.0);
  EXPECT_EQ(RunFormula("z^-2", {{"z", {2.0, 0.0}}}).value.Re, 0.25);
  EXPECT_EQ(RunFormula("z^65", {{"z", {1.0, 0.0}}}).value.Re, 1.0);
  EXPECT_EQ(RunFormula("z^j", {{"z", {2.0, 0.0}}}).error, "Formula: Exponent is complex");
  // Overflow of a multiplied-out power is the power's error, real or complex.
  EXPECT_EQ(RunFormula("z^64", {{"z", {1e10, 0.0}}}).error, "Calculation error (^)");
  EXPECT_EQ(RunFormula("z^33", {{"z", {1e10, -1e10}}}).error, "Calculation error (^)");
  // The real shortcut of ArcTan and the complex formula meet.
  for (double x : {-1e6, -3.0, -0.25, 0.0, 1e-9, 0.7, 42.0}) {
    EXPECT_NEAR(RunFormula("ArcTan(z)", {{"z", {x, 0.0}}}).value.Re, std::atan(x), 1e-15) << x;
    const TComplex Near = ComplexArcTan(TComplex{x, 1e-9});
    EXPECT_NEAR(Near.Re, std::atan(x), 1e-8) << x;
  }
}

}  // namespace
}  // namespace kelo
