/*
 * Compares the TComplex functions with std::complex or the real std functions, and with
 * hand-worked values where a convention or a limit matters. Rounded results are mostly checked
 * through ExpectNear, while exact equality is kept for small integers, guard values and the
 * agreement of in-place with value forms. The wider function checks run from tables that pair one
 * of our functions with a reference, evaluated at shared points off the branch cuts. Separate
 * tests cover arguments near zero, on the real axis or large enough to overflow an exponential.
 */
#include "foundation/math/complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace kelo {
namespace {

using C = std::complex<double>;
constexpr double kPi = std::numbers::pi;

C ToStd(const TComplex& z) { return {z.Re, z.Im}; }

// The tolerance is relative to the modulus of the expected value but never drops below relTol
// itself: for a modulus of 200 and relTol 1e-12 each part may be off by 2e-10, for 0.01 still by
// 1e-12. Both parts share this scale, so a small part beside a large one gets the large one's
// slack.
void ExpectNear(const TComplex& got, C want, double relTol, const std::string& what) {
  const double scale = std::max(1.0, std::abs(want));
  EXPECT_NEAR(got.Re, want.real(), relTol * scale) << what;
  EXPECT_NEAR(got.Im, want.imag(), relTol * scale) << what;
}

TEST(ComplexArithmetic, MatchesStdComplex) {
  // No value is zero, because each one also serves as the divisor b.
  const std::vector<TComplex> values = {{1, 2}, {-3, 0.5}, {0, -4}, {2.5, 0}, {-1e-3, 7}, {1e150, -1e150}};
  for (const auto& a : values) {
    for (const auto& b : values) {
      const std::string tag = "a=(" + std::to_string(a.Re) + "," + std::to_string(a.Im) + ") b=(" +
                              std::to_string(b.Re) + "," + std::to_string(b.Im) + ")";
      const C A = ToStd(a), B = ToStd(b);
      // Same floor of 1 as in ExpectNear, so results near zero are held to an absolute 1e-14.
      auto rel = [](C w) { return std::max(1.0, std::abs(w)); };
      auto near = [&](TComplex g, C w, const char* op) {
        EXPECT_NEAR(g.Re, w.real(), 1e-14 * rel(w)) << op << " " << tag;
        EXPECT_NEAR(g.Im, w.imag(), 1e-14 * rel(w)) << op << " " << tag;
      };
      near(ComplexAdd(a, b), A + B, "add");
      near(ComplexSub(a, b), A - B, "sub");
      // The last value has a modulus of about 1.4e150, so its products and quotients are not
      // compared with std::complex. Its sums and differences are, and the in-place forms below
      // still run for it.
      if (std::abs(A) < 1e100 && std::abs(B) < 1e100) {
        near(ComplexMul(a, b), A * B, "mul");
        near(ComplexDiv(a, b), A / B, "div");
      }
      // z is reloaded from a before each in-place call, since the call overwrites it. The results
      // must be equal, not just close, so both forms have to round alike.
      TComplex z = a;
      ComplexMulInPlace(z, b.Re, b.Im);
      EXPECT_EQ(z, ComplexMul(a, b)) << tag;
      z = a;
      ComplexDivInPlace(z, b.Re, b.Im);
      EXPECT_EQ(z, ComplexDiv(a, b)) << tag;
      z = a;
      ComplexAddInPlace(z, b.Re, b.Im);
      EXPECT_EQ(z, ComplexAdd(a, b)) << tag;
    }
  }
  EXPECT_EQ(ComplexAdd3({1, 2}, {3, 4}, {5, 6}), (TComplex{9, 12}));
  EXPECT_EQ(ComplexAddReal({1, 2}, 3), (TComplex{4, 2}));
  EXPECT_EQ(ComplexMulReal({1, -2}, 3), (TComplex{3, -6}));
  // (1 + 2j) * 3j = 3j - 6, hence {-6, 3}; the division by 3j two lines below undoes it.
  EXPECT_EQ(ComplexMulImag({1, 2}, 3), (TComplex{-6, 3}));
  EXPECT_EQ(ComplexDivReal({3, -6}, 3), (TComplex{1, -2}));
  EXPECT_EQ(ComplexDivImag({-6, 3}, 3), (TComplex{1, 2}));
  EXPECT_EQ(ComplexConj({1, 2}), (TComplex{1, -2}));
  ExpectNear(ComplexInv({3, 4}), 1.0 / C(3, 4), 1e-15, "inv");
  TComplex z{3, 4};
  ComplexInvInPlace(z);
  EXPECT_EQ(z, ComplexInv({3, 4}));
}

TEST(ComplexArithmetic, MagnitudeAndGuards) {
  // No overflow where the naive sum of squares would overflow or underflow.
  EXPECT_DOUBLE_EQ(ComplexAbs(3e200, 4e200), 5e200);
  EXPECT_DOUBLE_EQ(ComplexAbs(TComplex{-3e-200, 4e-200}), 5e-200);
  EXPECT_EQ(ComplexAbs(0, 0), 0.0);
  EXPECT_EQ(ComplexAbsSqr(3, 4), 25.0);
  EXPECT_EQ(ComplexAbsSqr(TComplex{3, 4}), 25.0);

  // Zero has no direction, so it normalizes to 1. The next check extends this to values that
  // merely count as zero, such as 1e-101.
  EXPECT_EQ(ComplexNormalize({0, 0}), ComplexOne);
  EXPECT_EQ(ComplexNormalize({1e-101, 0}), ComplexOne);
  ExpectNear(ComplexNormalize({0, -5}), C(0, -1), 1e-15, "normalize");
  ExpectNear(ComplexNormalizeNonZero({3, 4}), C(0.6, 0.8), 1e-15, "normalize non-zero");

  // These four checks pin the zero threshold for a single part between 9e-101 and 1e-99.
  EXPECT_TRUE(ComplexIsZero({1e-101, -1e-101}));
  EXPECT_FALSE(ComplexIsZero({1e-99, 0}));
  EXPECT_TRUE(ComplexIsReal({5, 9e-101}));
  EXPECT_FALSE(ComplexIsReal({5, 1e-99}));

  EXPECT_DOUBLE_EQ(ComplexLevelDB({0, 10}), 20.0);
  // The level is 20 log10 of the modulus with a floor: 1e-21 would give -420 dB but is held at
  // -400. 1e-20 reaches -400 by itself, so the floor joins the curve without a step.
  EXPECT_EQ(ComplexLevelDB({1e-21, 0}), -400.0);
  EXPECT_EQ(ComplexLevelDB({1e-20, 0}), -400.0);
}

TEST(ComplexArithmetic, PolarForms) {
  double mag = 0, ang = 0;
  ComplexToPolarDeg({0, -2}, mag, ang);
  EXPECT_DOUBLE_EQ(mag, 2.0);
  EXPECT_DOUBLE_EQ(ang, -90.0);
  ComplexToPolarDeg({-1, 0}, mag, ang);
  EXPECT_DOUBLE_EQ(ang, 180.0);  // the argument lies in (-pi, pi]
  ComplexToPolarDeg({1e-31, 1}, mag, ang);
  EXPECT_EQ(ang, 90.0);  // near-zero real part snaps to exactly +-90
  // A plain atan2(-0.0, -1) gives -pi, so the negative zero needs handling to land on +180.
  ComplexToPolarDeg({-1, -0.0}, mag, ang);
  EXPECT_DOUBLE_EQ(ang, 180.0);
  ComplexToPolarDeg({0, 0}, mag, ang);
  EXPECT_EQ(ang, 0.0);

  // The angles stay within (-180, 180], the range the conversion back returns; 190 would come back
  // as -170 and fail the round trip.
  for (double a : {-179.0, -90.0, -30.0, 0.0, 45.0, 120.0, 180.0}) {
    const TComplex z = ComplexFromPolarDeg(2.5, a);
    EXPECT_EQ(PolarDegToComplex({2.5, a}), z);
    ComplexToPolarDeg(z, mag, ang);
    EXPECT_NEAR(mag, 2.5, 1e-14);
    EXPECT_NEAR(ang, a, 1e-12);
  }
  double s = 0, c = 0;
  SinCos(0.3, s, c);
  EXPECT_EQ(s, std::sin(0.3));
  EXPECT_EQ(c, std::cos(0.3));
  ExpectNear(ComplexExpJ(kPi / 3), std::polar(1.0, kPi / 3), 1e-15, "expj");
}

TEST(ComplexFunctions, StatedEdgeValues) {
  // At zero the quotient sin(z)/z is 0/0, so the limit 1 has to be supplied.
  EXPECT_EQ(ComplexSinc({0, 0}), ComplexOne);
  // Tiny arguments: an imaginary part below the real threshold, and values whose squares underflow.
  EXPECT_EQ(ComplexSinc({0, 1e-101}), ComplexOne);
  ExpectNear(ComplexSinc({1e-170, 1e-100}), C(1, 0), 1e-15, "sinc(tiny)");
  EXPECT_EQ(ComplexCoth({1e-200, 0}).Re, 1e200);
  // Near zero coth(z) is about 1/z = conj(z)/|z|^2. Here |z|^2 is 4e-200, giving 1e-200/4e-200 =
  // 0.25 and -2e-100/4e-200 = -0.5e100.
  ExpectNear(ComplexCoth({1e-200, 2e-100}), C(0.25, -0.5e100), 1e-12, "coth(tiny complex)");
  EXPECT_EQ(ComplexSqrt({4, 0}), (TComplex{2, 0}));
  ExpectNear(ComplexSqrt({-4, 0}), C(0, 2), 1e-15, "sqrt(-4)");
  EXPECT_EQ(ComplexPowReal({4, 0}, 0.5), (TComplex{2, 0}));
  ExpectNear(ComplexPowReal({-4, 0}, 0.5), C(0, 2), 1e-15, "(-4)^0.5");
  ExpectNear(ComplexLn({-1, 0}), C(0, kPi), 1e-15, "ln(-1)");
  // The full square would carry an imaginary part of 6e-101. An imaginary part below the threshold
  // takes the real path, so exactly 0 is expected.
  EXPECT_EQ(ComplexSqr({3, 1e-101}), (TComplex{9, 0}));

  for (double re : {1.0, -1.0}) {
    const TComplex t = ComplexTanh({re, 1000});
    EXPECT_TRUE(std::isfinite(t.Re) && std::isfinite(t.Im)) << re;
    ExpectNear(t, std::tanh(C(re, 1000)), 1e-12, "tanh with large Im");
    // cosh(800) exceeds the double range, which ends near e^709.8, so a plain sinh/cosh would be
    // inf/inf. The result has to settle at +1 or -1 instead.
    const TComplex big = ComplexTanh({re * 800, 1});
    ExpectNear(big, C(re, 0), 1e-12, "tanh with large Re");
  }
}

TEST(ComplexFunctions, Log10IsTheTrueComplexLogarithm) {
  for (const TComplex z : std::vector<TComplex>{{-1, 0}, {0, 1}, {-3, -4}, {100, 0}, {2, 5}}) {
    const TComplex l = ComplexLog10(z);
    // Both parts of ln(z) are divided by ln 10: log10(-1) is j pi / ln 10, about 1.364j, not j pi.
    ExpectNear(l, std::log10(ToStd(z)), 1e-14, "log10");
    // 10^l gives z back
    ExpectNear(ComplexExp(ComplexMulReal(l, std::numbers::ln10)), ToStd(z), 1e-13, "10^log10");
    TComplex w = z;
    ComplexLog10InPlace(w);
    EXPECT_EQ(w, l);
  }
}

// One table row: the function under test and the std expression it must match at the same point.
struct FunctionCase {
  const char* name;
  std::function<TComplex(const TComplex&)> ours;
  std::function<C(C)> reference;
};

// Points kept off every branch cut, plus real points that take the real short cuts.
TEST(ComplexFunctions, MatchStdComplexAwayFromBranchCuts) {
  // The arccot reference fixes the branch: pi/2 - atan(z) runs continuously through 0 on the real
  // axis, whereas atan(1/z) would differ by pi for Re < 0. Functions without a std counterpart are
  // built from reciprocals.
  const std::vector<FunctionCase> cases = {
      {"sinc", ComplexSinc, [](C z) { return std::sin(z) / z; }},
      {"sin", ComplexSin, [](C z) { return std::sin(z); }},
      {"cos", ComplexCos, [](C z) { return std::cos(z); }},
      {"tan", ComplexTan, [](C z) { return std::tan(z); }},
      {"cot", ComplexCot, [](C z) { return 1.0 / std::tan(z); }},
      {"sec", ComplexSec, [](C z) { return 1.0 / std::cos(z); }},
      {"csc", ComplexCsc, [](C z) { return 1.0 / std::sin(z); }},
      {"sinh", ComplexSinh, [](C z) { return std::sinh(z); }},
      {"cosh", ComplexCosh, [](C z) { return std::cosh(z); }},
      {"tanh", ComplexTanh, [](C z) { return std::tanh(z); }},
      {"coth", ComplexCoth, [](C z) { return 1.0 / std::tanh(z); }},
      {"exp", ComplexExp, [](C z) { return std::exp(z); }},
      {"ln", ComplexLn, [](C z) { return std::log(z); }},
      {"sqrt", ComplexSqrt, [](C z) { return std::sqrt(z); }},
      {"sqr", ComplexSqr, [](C z) { return z * z; }},
      {"arcsin", ComplexArcSin, [](C z) { return std::asin(z); }},
      {"arccos", ComplexArcCos, [](C z) { return std::acos(z); }},
      {"arctan", ComplexArcTan, [](C z) { return std::atan(z); }},
      {"arccot", ComplexArcCot, [](C z) { return kPi / 2 - std::atan(z); }},
      {"arsinh", ComplexArSinh, [](C z) { return std::asinh(z); }},
      {"artanh", ComplexArTanh, [](C z) { return std::atanh(z); }},
      {"arcoth", ComplexArCoth, [](C z) { return std::atanh(1.0 / z); }},
  };
  // Both parts of every point are non-zero. This keeps the points off the cuts, which lie on the
  // axes, and keeps the references that divide by z defined.
  const std::vector<TComplex> points = {{0.3, 0.4}, {-0.7, 0.2},  {1.5, -2.0}, {-2.2, -0.9},
                                        {0.1, 3.0}, {-0.4, -1.3}, {2.0, 0.5}};
  for (const auto& fc : cases) {
    for (const auto& z : points) {
      ExpectNear(fc.ours(z), fc.reference(ToStd(z)), 1e-12,
                 std::string(fc.name) + "(" + std::to_string(z.Re) + "," + std::to_string(z.Im) + ")");
    }
  }
  // ln(Z + sqrt(Z^2 - 1)) takes the other sign of the inverse cosh for Re < 0;
  // either way cosh of the result gives Z back.
  for (const auto& z : points) {
    const TComplex a = ComplexArCosh(z);
    // cosh is even, so this check holds for either sign of the result.
    ExpectNear(ComplexCosh(a), ToStd(z), 1e-12, "cosh(arcosh)");
    if (z.Re > 0) ExpectNear(a, std::acosh(ToStd(z)), 1e-12, "arcosh");
  }
  // Real arguments inside each function's real domain: real result, no stray imaginary part.
  struct RealCase {
    const char* name;
    std::function<TComplex(const TComplex&)> ours;
    double x;
    double want;
  };
  // Each x lies inside the function's real domain, for example at least 1 for arcosh, within (-1,
  // 1) for artanh and beyond 1 in size for arcoth.
  const std::vector<RealCase> reals = {
      {"sinc", ComplexSinc, 0.5, std::sin(0.5) / 0.5}, {"tan", ComplexTan, 0.5, std::tan(0.5)},
      {"cot", ComplexCot, 0.5, 1 / std::tan(0.5)},     {"sec", ComplexSec, 0.5, 1 / std::cos(0.5)},
      {"csc", ComplexCsc, 0.5, 1 / std::sin(0.5)},     {"sinh", ComplexSinh, -1.5, std::sinh(-1.5)},
      {"cosh", ComplexCosh, -1.5, std::cosh(-1.5)},    {"tanh", ComplexTanh, -1.5, std::tanh(-1.5)},
      {"arsinh", ComplexArSinh, -2, std::asinh(-2.0)}, {"arsinh tiny", ComplexArSinh, 1e-12, 1e-12},
      {"arsinh huge", ComplexArSinh, 1e12, std::asinh(1e12)},
      {"arcosh", ComplexArCosh, 3, std::acosh(3.0)},   {"artanh", ComplexArTanh, -0.5, std::atanh(-0.5)},
      {"arcoth", ComplexArCoth, 3, std::atanh(1 / 3.0)},
      {"exp", ComplexExp, 2, std::exp(2.0)},           {"ln", ComplexLn, 2, std::log(2.0)},
  };
  for (const auto& rc : reals) {
    const TComplex r = rc.ours({rc.x, 0});
    EXPECT_NEAR(r.Re, rc.want, 1e-14 * std::max(1.0, std::fabs(rc.want))) << rc.name;
    // Compared exactly, so even a rounding-sized imaginary part fails; -0.0 passes because it
    // equals 0.0.
    EXPECT_EQ(r.Im, 0.0) << rc.name;
  }
  // Real arguments outside the real domain go through the complex formula.
  ExpectNear(ComplexArCosh({0.5, 0}), std::acosh(C(0.5, 0)), 1e-14, "arcosh(0.5)");
  // 2 lies on the branch cut, where +pi/2 and -pi/2 are both candidates. The written-out value
  // fixes the upper one.
  ExpectNear(ComplexArTanh({2, 0}), C(std::atanh(0.5), kPi / 2), 1e-14, "artanh(2)");
  ExpectNear(ComplexArcSin({0.5, 0}), C(std::asin(0.5), 0), 1e-14, "arcsin(0.5)");
}

// sin and cos grow like e^|Im|/2 and overflow at 800, so quotients of them would be inf/inf. The
// limits are j for tan and -j for cot when Im is positive, with signs swapped when it is negative,
// and 0 for sec and csc.
TEST(ComplexFunctions, CircularFunctionsStayFiniteForLargeImaginaryParts) {
  for (double im : {800.0, -800.0}) {
    const TComplex z{0.7, im};
    const double s = im > 0 ? 1 : -1;
    ExpectNear(ComplexTan(z), C(0, s), 1e-12, "tan");
    ExpectNear(ComplexCot(z), C(0, -s), 1e-12, "cot");
    ExpectNear(ComplexSec(z), C(0, 0), 1e-12, "sec");
    ExpectNear(ComplexCsc(z), C(0, 0), 1e-12, "csc");
  }
}

TEST(ComplexFunctions, InPlaceFormsMatchValueForms) {
  const TComplex z{-1.2, 0.7};
  TComplex w = z;
  ComplexPowRealInPlace(w, 1.7);
  EXPECT_EQ(w, ComplexPowReal(z, 1.7));
  // The argument of z is about 150 degrees, so the power turns it to about 255, past the half
  // circle. The check compares parts, not angles, and so needs no unwrapping.
  ExpectNear(w, std::pow(ToStd(z), 1.7), 1e-14, "pow");
  w = z;
  ComplexExpInPlace(w);
  EXPECT_EQ(w, ComplexExp(z));
  w = z;
  ComplexLnInPlace(w);
  EXPECT_EQ(w, ComplexLn(z));
}

}  // namespace
}  // namespace kelo
