#include "foundation/math/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

double Mag(const TTransferFun& f, double w) {
  const TComplex h = f.Evaluate(w);
  return std::hypot(h.Re, h.Im);
}

TZahlVector Den(const TTransferFun& f) {
  TZahlVector d;
  for (int32_t i = 0; i <= f.DenDegree(); ++i) d.push_back(f.DenCoef(i));
  return d;
}

void ExpectCoefs(const TZahlVector& got, const TZahlVector& want, double tol, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i])))
      << what << " coefficient " << i;
}

// Direct complex evaluation of the coefficient lists as a reference.
std::complex<double> Reference(const TTransferFun& f, double w) {
  std::complex<double> n, d, s(0, w), p(1);
  for (int32_t i = 0; i <= std::max(f.NumDegree(), f.DenDegree()); ++i, p *= s) {
    n += f.NumCoef(i) * p;
    d += f.DenCoef(i) * p;
  }
  return n / d;
}

TEST(TPolynom2, DegreeAndEvaluation) {
  TPolynom2 even(1), odd(-1);
  EXPECT_EQ(even.Degree(), -2);
  EXPECT_EQ(odd.Degree(), -1);
  EXPECT_EQ(even.EvaluateAtJOmega(3.0), 0.0);
  for (double c : {1.0, 2.0, 3.0}) {
    even.AddCoef(c);
    odd.AddCoef(c);
  }
  EXPECT_EQ(even.Degree(), 4);
  EXPECT_EQ(odd.Degree(), 5);
  // 1 + 2 s^2 + 3 s^4 at s = 2j: 1 - 8 + 48; odd: 2 (1 - 8 + 48) as imaginary part.
  EXPECT_EQ(even.EvaluateAtJOmega(2.0), 41.0);
  EXPECT_EQ(odd.EvaluateAtJOmega(2.0), 82.0);
  even.RemoveLast();
  EXPECT_EQ(even.Degree(), 2);
  EXPECT_THROW(even.Coef(2), EYDSystem);
}

TEST(TransferFun, CoefficientsGoToTheirParts) {
  TTransferFun f;
  EXPECT_LT(f.DenDegree(), 0);
  f.AddNumCoef(0, 3.0);
  f.AddNumCoef(1, 4.0);
  // Without denominator the numerator itself: 3 + 4 s at s = 2j.
  const TComplex n = f.Evaluate(2.0);
  EXPECT_EQ(n.Re, 3.0);
  EXPECT_EQ(n.Im, 8.0);
  EXPECT_THROW(f.AddNumCoef(4, 1.0), EYDSystem);  // skipping s^2
  EXPECT_EQ(f.NumCoef(7), 0.0);
}

TEST(Filters, FamilyCoefficients) {
  TTransferFun f;
  const double r2 = std::sqrt(2.0);
  MakeButterworth(2, f);
  ExpectCoefs(Den(f), {1, r2, 1}, 1e-14, "Butterworth 2");
  MakeButterworth(3, f);
  ExpectCoefs(Den(f), {1, 2, 2, 1}, 1e-14, "Butterworth 3");
  MakeBessel(3, f);
  ExpectCoefs(Den(f), {15, 15, 6, 1}, 0, "Bessel 3");
  EXPECT_EQ(f.NumCoef(0), 15.0);
  MakeLinkwitzRiley(4, f, 0);
  ExpectCoefs(Den(f), {1, 2 * r2, 4, 2 * r2, 1}, 1e-14, "Linkwitz-Riley 4");
  EXPECT_NEAR(Mag(f, 1.0), 0.5, 1e-14);
  f.MakeSecondOrder(0.5);
  ExpectCoefs(Den(f), {1, 0.5, 1}, 0, "second order");
}

TEST(Filters, ButterworthCornerForEveryOrder) {
  TTransferFun f;
  for (int32_t n = 1; n <= 100; ++n) {
    MakeButterworth(n, f);
    EXPECT_NEAR(Mag(f, 1.0), 1 / std::sqrt(2.0), 1e-9) << n;
    EXPECT_NEAR(Mag(f, 0.0), 1.0, 1e-12) << n;
  }
}

TEST(Filters, ChebyshevZeroRippleIsButterworth) {
  TTransferFun a, b;
  for (int32_t n = 1; n <= 12; ++n) {
    MakeChebyshev(n, a, 0);
    MakeButterworth(n, b);
    ExpectCoefs(Den(a), Den(b), 1e-12, "Chebyshev 0 dB");
  }
  // With ripple: |H| stays within the ripple band in the pass band, H(0) = 1.
  MakeChebyshev(5, a, 1.0);
  EXPECT_NEAR(Mag(a, 0.0), 1.0, 1e-12);
  for (double w = 0.05; w < 1.0; w += 0.05) EXPECT_GE(20 * std::log10(Mag(a, w)), -1.0 - 1e-9) << w;
  EXPECT_THROW(MakeChebyshev(2, a, -1.0), Exception);
}

TEST(Filters, ButterworthBesselEnds) {
  TTransferFun a, b;
  for (int32_t n = 2; n <= 10; ++n) {
    MakeButterworthBessel(n, a, 0);
    MakeButterworth(n, b);
    ExpectCoefs(Den(a), Den(b), 0, "X = 0");
    MakeButterworthBessel(n, a, 1);
    MakeBessel(n, b);
    ExpectCoefs(Den(a), Den(b), 0, "X = 1");
    // Going through the poles with X very near 1 gives the Bessel polynomial back.
    MakeButterworthBessel(n, a, 1 - 1e-12);
    ExpectCoefs(Den(a), Den(b), 1e-8, "X -> 1");
    MakeButterworthBessel(n, a, 0.5);
    EXPECT_NEAR(Mag(a, 0.0), 1.0, 1e-12);
  }
}

// 1 / theta_n(j w) * theta_n(0), theta_n the reverse Bessel polynomial, summed
// from its coefficients (2n - i)! / (2^(n-i) i! (n-i)!) in extended precision.
std::complex<long double> BesselResponse(int32_t n, double w) {
  std::vector<long double> c(static_cast<size_t>(n) + 1);
  c[static_cast<size_t>(n)] = 1;
  for (int32_t i = n - 1; i >= 0; --i)
    c[static_cast<size_t>(i)] = c[static_cast<size_t>(i) + 1] * (2.0L * n - i) * (i + 1) / (2.0L * (n - i));
  std::complex<long double> d = 0, s(0, w);
  for (int32_t i = n; i >= 0; --i) d = d * s + c[static_cast<size_t>(i)];
  return c[0] / d;
}

TEST(Filters, ButterworthBesselPolesForEveryOrder) {
  TTransferFun f;
  for (int32_t n = 1; n <= MaxPoleFilterOrder; ++n) {
    // Just short of the Bessel end the poles are the Bessel polynomial's roots:
    // the response must be the polynomial's own.
    ASSERT_NO_THROW(MakeButterworthBessel(n, f, 1 - 1e-12)) << n;
    for (double w : {0.3, 1.0, 2.0}) {
      const std::complex<long double> want = BesselResponse(n, w);
      const TComplex got = f.Evaluate(w);
      const double tol = 1e-9 * static_cast<double>(std::abs(want));
      EXPECT_NEAR(got.Re, static_cast<double>(want.real()), tol) << n << " " << w;
      EXPECT_NEAR(got.Im, static_cast<double>(want.imag()), tol) << n << " " << w;
    }
    // A transition: a real filter (conjugate answers at -w), unity at DC, falling off.
    ASSERT_NO_THROW(MakeButterworthBessel(n, f, 0.5)) << n;
    for (double w : {0.4, 0.9, 2.0}) {
      const TComplex a = f.Evaluate(w), b = f.Evaluate(-w);
      EXPECT_NEAR(a.Re, b.Re, 1e-9) << n << " " << w;
      EXPECT_NEAR(a.Im, -b.Im, 1e-9) << n << " " << w;
    }
    EXPECT_NEAR(Mag(f, 0.0), 1.0, 1e-9) << n;
    EXPECT_LT(Mag(f, 4.0), Mag(f, 0.1)) << n;
    for (const TComplex& p : f.Poles()) EXPECT_LT(p.Re, 0.0) << n;
  }
}

TEST(Filters, LinkwitzRileyNeedsEvenOrder) {
  TTransferFun f;
  for (int32_t n : {0, 1, 3, 5}) {
    try {
      MakeLinkwitzRiley(n, f, 0);
      ADD_FAILURE() << n;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "The order of the Linkwitz Riley transfer function is always even numbered (2, 4, 6, ...)");
    }
  }
  // Every even order: the crossover point lies at -6 dB.
  for (int32_t n = 2; n <= 20; n += 2) {
    MakeLinkwitzRiley(n, f, 0);
    EXPECT_NEAR(Mag(f, 1.0), 0.5, 1e-10) << n;
  }
}

TEST(Filters, Transformations) {
  TTransferFun f;
  f.MakeFirstOrder();
  f.ToHighPass();  // s / (1 + s)
  ExpectCoefs(Den(f), {1, 1}, 0, "high-pass den");
  EXPECT_EQ(f.NumCoef(0), 0.0);
  EXPECT_EQ(f.NumCoef(1), 1.0);

  f.MakeFirstOrder();
  f.ToAllPass();  // (1 - s) / (1 + s)
  EXPECT_EQ(f.NumCoef(0), 1.0);
  EXPECT_EQ(f.NumCoef(1), -1.0);
  for (double w : {0.0, 0.1, 1.0, 7.0, 1e6}) EXPECT_NEAR(Mag(f, w), 1.0, 1e-14) << w;

  f.MakeFirstOrder();
  f.ToBandPass(1);  // s / (1 + s + s^2)
  ExpectCoefs(Den(f), {1, 1, 1}, 0, "band-pass den");
  EXPECT_EQ(f.NumCoef(1), 1.0);
  EXPECT_NEAR(Mag(f, 1.0), 1.0, 1e-14);

  // Band-pass of a higher order agrees with the substitution done numerically.
  TTransferFun lp, bp;
  MakeButterworth(3, lp);
  MakeButterworth(3, bp);
  bp.ToBandPass(0.5);
  EXPECT_EQ(bp.DenDegree(), 6);
  for (double w : {0.3, 0.8, 1.0, 1.7, 4.0}) {
    const double mapped = (1 - w * w) / (0.5 * w);  // (s^2 + 1)/(X s) at s = jw is -j(1-w^2)/(Xw)
    EXPECT_NEAR(Mag(bp, w), Mag(lp, mapped), 1e-12) << w;
  }

  // All-pass of every family keeps |H| = 1.
  for (int32_t n = 1; n <= 12; ++n) {
    MakeBessel(n, f);
    f.ToAllPass();
    for (double w : {0.01, 0.5, 1.0, 3.0, 50.0}) EXPECT_NEAR(Mag(f, w), 1.0, 1e-9) << n << " " << w;
  }

  // Without denominator the transformations change nothing.
  MakeButterworth(0, f);
  f.ToHighPass();
  f.ToBandPass(2);
  f.ToAllPass();
  EXPECT_LT(f.DenDegree(), 0);
  EXPECT_EQ(f.Evaluate(3.0).Re, 1.0);
}

TEST(Filters, HighOrdersStayFinite) {
  TTransferFun f;
  MakeBessel(100, f);
  for (int32_t i = 0; i <= 100; ++i) ASSERT_TRUE(std::isfinite(f.DenCoef(i))) << i;
  EXPECT_NEAR(Mag(f, 0.0), 1.0, 1e-12);
  for (double w : {0.5, 2.0, 30.0, 1e3, 1e5, 1e300}) {
    const TComplex h = f.Evaluate(w);
    EXPECT_TRUE(std::isfinite(h.Re) && std::isfinite(h.Im)) << w;
  }
  EXPECT_EQ(Mag(f, 1e300), 0.0);
  f.ToHighPass();
  EXPECT_NEAR(Mag(f, 1e300), 1.0, 1e-12);

  // The pole families keep their shape at order 100: corner values and the all-pass.
  MakeLinkwitzRiley(100, f, 0);
  EXPECT_NEAR(Mag(f, 1.0), 0.5, 1e-9);
  MakeButterworth(100, f);
  f.ToHighPass();
  EXPECT_NEAR(Mag(f, 1.0), 1 / std::sqrt(2.0), 1e-9);
  EXPECT_LT(Mag(f, 0.9), 1e-4);
  MakeButterworth(100, f);
  f.ToBandPass(0.5);
  EXPECT_NEAR(Mag(f, 1.0), 1.0, 1e-9);
  MakeChebyshev(100, f, 0.5);
  f.ToAllPass();
  for (double w : {0.3, 1.0, 3.0, 1e4}) EXPECT_NEAR(Mag(f, w), 1.0, 1e-9) << w;
}

TEST(Filters, FactorsAgreeWithCoefficients) {
  // Where the poles are known the response comes from the factors; at low orders
  // the expanded coefficients are exact enough to check every family and transformation.
  using Maker = void (*)(TTransferFun&);
  const std::vector<std::pair<const char*, Maker>> makers = {
      {"first order", [](TTransferFun& g) { g.MakeFirstOrder(); }},
      {"Butterworth 5", [](TTransferFun& g) { MakeButterworth(5, g); }},
      {"Linkwitz-Riley 6 +1 dB", [](TTransferFun& g) { MakeLinkwitzRiley(6, g, 1.0); }},
      {"Chebyshev 4 0.5 dB", [](TTransferFun& g) { MakeChebyshev(4, g, 0.5); }},
      {"Chebyshev 5 2 dB", [](TTransferFun& g) { MakeChebyshev(5, g, 2.0); }},
      {"Butterworth-Bessel 5 0.4", [](TTransferFun& g) { MakeButterworthBessel(5, g, 0.4); }},
  };
  for (const auto& [name, make] : makers) {
    for (int transformation = 0; transformation <= 3; ++transformation) {
      TTransferFun f;
      make(f);
      ASSERT_TRUE(f.HasFactors()) << name;
      if (transformation == 1) f.ToHighPass();
      if (transformation == 2) f.ToBandPass(0.7);
      if (transformation == 3) f.ToAllPass();
      ASSERT_TRUE(f.HasFactors()) << name << " " << transformation;
      for (double w : {0.01, 0.3, 0.9, 1.0, 1.3, 4.0, 100.0}) {
        const TComplex a = f.Evaluate(w), b = f.EvaluateExpanded(w);
        const double tol = 1e-11 * std::max(1.0, std::hypot(b.Re, b.Im));
        EXPECT_NEAR(a.Re, b.Re, tol) << name << " t" << transformation << " w " << w;
        EXPECT_NEAR(a.Im, b.Im, tol) << name << " t" << transformation << " w " << w;
      }
    }
  }
  // Adding coefficients by hand leaves only the coefficients.
  TTransferFun g;
  MakeButterworth(3, g);
  g.AddNumCoef(1, 0.5);
  EXPECT_FALSE(g.HasFactors());
}

TEST(Filters, ScaledEvaluationMatchesDirect) {
  TTransferFun f;
  MakeBessel(6, f);
  f.ToBandPass(0.3);
  for (double w : {-5.0, -1.5, 0.2, 1.0, 1.01, 2.5, 40.0}) {
    const TComplex h = f.Evaluate(w);
    const std::complex<double> r = Reference(f, w);
    EXPECT_NEAR(h.Re, r.real(), 1e-12 * std::abs(r) + 1e-300) << w;
    EXPECT_NEAR(h.Im, r.imag(), 1e-12 * std::abs(r) + 1e-300) << w;
  }
}

}  // namespace
}  // namespace kelo
