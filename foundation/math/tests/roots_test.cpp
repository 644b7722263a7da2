/*
 * Tests a polynomial root finder, with and without its scaling, and two numeric helpers, a
 * quadratic step and a complex evaluation. Coefficients run from the constant term up, so {5, 2}
 * is 5 + 2x. Small polynomials are checked against known roots. Random ones go round trip: roots
 * are drawn, multiplied out, solved, and the found roots multiplied out again for comparison with
 * the first coefficients.
 */
#include "foundation/math/roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

using Cx = std::complex<double>;

struct Roots {
  TZahlVector re, im;
};

// The result arrays are as long as c, one slot more than there are roots, because the degree is
// c.size() - 1.
Roots Solve(const TZahlVector& c, bool scale) {
  Roots r;
  r.re.assign(c.size(), 123.0);  // garbage the routine must overwrite
  r.im.assign(c.size(), 456.0);
  PolynomialRoots(scale, static_cast<int32_t>(c.size()) - 1, c, r.re, r.im);
  return r;
}

// An empty result means that no Exception came; any other exception type passes through and fails
// the test.
std::string Raised(const TZahlVector& c) {
  try {
    Solve(c, false);
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

TEST(PolynomialRoots, ExamplesInStoredOrder) {
  struct Case {
    TZahlVector c;
    std::vector<Cx> expected;  // in stored order
    bool anyOrder;
  };
  const double h = std::sqrt(3.0) / 2;
  const std::vector<Case> cases = {
      {{2, -3, 1}, {{1, 0}, {2, 0}}, false},              // ascending magnitude
      {{-6, 11, -6, 1}, {{1, 0}, {2, 0}, {3, 0}}, true},  // three real roots
      {{0, 0, 1, 1}, {{0, 0}, {0, 0}, {-1, 0}}, false},   // zero test first
      {{5, 2}, {{-2.5, 0}}, false},
  };
  for (bool scale : {false, true}) {
    for (const Case& cs : cases) {
      const Roots r = Solve(cs.c, scale);
      const size_t n = cs.c.size() - 1;
      std::vector<Cx> got;
      for (size_t i = 0; i < n; ++i) got.emplace_back(r.re[i], r.im[i]);
      auto exp = cs.expected;
      if (cs.anyOrder) {
        auto less = [](Cx a, Cx b) { return a.real() < b.real(); };
        std::sort(got.begin(), got.end(), less);
        std::sort(exp.begin(), exp.end(), less);
      }
      for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(got[i].real(), exp[i].real(), 1e-9) << "root " << i << " scale " << scale;
        // Exact on purpose: a real root must carry an imaginary part of zero, not a small residue.
        EXPECT_EQ(got[i].imag(), exp[i].imag()) << "root " << i << " scale " << scale;
      }
      // From degree 3 on, the spare slot behind the last root must be zeroed too, not left at 123
      // or 456.
      if (n >= 3) {
        EXPECT_EQ(r.re[n], 0.0);
        EXPECT_EQ(r.im[n], 0.0);
      }
    }
  }

  // x^3 + 1: -1 and 0.5 +- 0.866j, a pair stored as conjugate then root.
  const Roots r = Solve({1, 0, 0, 1}, false);
  int realAt = -1;
  for (int i = 0; i < 3; ++i)
    if (r.im[i] == 0.0) realAt = i;
  ASSERT_NE(realAt, -1);
  EXPECT_NEAR(r.re[realAt], -1.0, 1e-12);
  // With the real root at 0 the pair sits at 1 and 2, with it at 2 the pair sits at 0 and 1. A
  // real root in the middle would split the pair and fail the checks below.
  const int p = realAt == 0 ? 1 : 0;
  EXPECT_NEAR(r.re[p], 0.5, 1e-12);
  EXPECT_NEAR(r.re[p + 1], 0.5, 1e-12);
  // Either sign may come first, but the two parts must be exact negatives of each other.
  EXPECT_NEAR(std::fabs(r.im[p]), h, 1e-12);
  EXPECT_EQ(r.im[p], -r.im[p + 1]);
}

TEST(PolynomialRoots, Errors) {
  EXPECT_EQ(Raised({3}), "Degree of polynom is zero");
  EXPECT_EQ(Raised({1, 2, 0}), "Highest coefficient of polynom is zero");
  EXPECT_EQ(Raised({1, 2, 3, 0}), "Highest coefficient of polynom is zero");
}

TEST(PolynomialRoots, PureMonomialWithScaling) {
  // Every lower coefficient zero: scaling has nothing to work with and must not divide by 0.
  const Roots r = Solve({0, 0, 0, 0, 7}, true);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.re[i], 0.0);
    EXPECT_EQ(r.im[i], 0.0);
  }
}

// Coefficients of prod (x - r_i), scaled by lead.
TZahlVector FromRoots(const std::vector<Cx>& roots, double lead) {
  std::vector<Cx> p{Cx(lead)};
  for (Cx r : roots) {
    std::vector<Cx> q(p.size() + 1);
    for (size_t i = 0; i < p.size(); ++i) {
      // Multiplying by (x - r) moves each coefficient up one power and subtracts r times it in
      // place: {2} with root 3 becomes {-6, 2}.
      q[i + 1] += p[i];
      q[i] -= r * p[i];
    }
    p = q;
  }
  TZahlVector c;
  // Only the real part is kept, so complex roots must come with their conjugates, whose imaginary
  // parts cancel up to rounding.
  for (Cx v : p) c.push_back(v.real());
  return c;
}

TEST(PolynomialRoots, RandomPolynomialsReconstruct) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (bool scale : {false, true}) {
    for (int degree = 3; degree <= 30; ++degree) {
      for (int trial = 0; trial < 4; ++trial) {
        std::vector<Cx> roots;
        while (static_cast<int>(roots.size()) < degree) {
          // A pair needs two free places; with one left a real root is taken, so the count ends
          // exactly at degree.
          if (degree - roots.size() >= 2 && rng() % 2) {
            const Cx z(u(rng), u(rng));
            roots.push_back(z);
            roots.push_back(std::conj(z));
          } else {
            roots.emplace_back(u(rng), 0.0);
          }
        }
        const double lead = scale ? 1000.0 * (1 + trial) : 1.0 + 0.25 * trial;
        const TZahlVector c = FromRoots(roots, lead);
        const Roots r = Solve(c, scale);
        std::vector<Cx> found;
        for (int i = 0; i < degree; ++i) found.emplace_back(r.re[i], r.im[i]);
        const TZahlVector back = FromRoots(found, lead);
        // The tolerance follows the largest coefficient: at 2000 an error of 2e-4 passes.
        // Comparing coefficients also makes the order of the found roots irrelevant.
        double big = 0.0;
        for (double v : c) big = std::max(big, std::fabs(v));
        for (size_t i = 0; i < c.size(); ++i)
          ASSERT_NEAR(back[i], c[i], 1e-7 * big) << "degree " << degree << " trial " << trial << " coef " << i
                                                 << " scale " << scale;
      }
    }
  }
}

TEST(PolynomialRoots, ScalingCopesWithLargeRoots) {
  const std::vector<Cx> roots = {{1e4, 0}, {-3e4, 0}, {2e4, 5e3}, {2e4, -5e3}, {7e3, 0}};
  // The coefficients spread from 2 at the top to about 1.8e21 in the constant term.
  const TZahlVector c = FromRoots(roots, 2.0);
  const Roots r = Solve(c, true);
  std::vector<Cx> found;
  for (size_t i = 0; i < roots.size(); ++i) found.emplace_back(r.re[i], r.im[i]);
  for (Cx expect : roots) {
    // A NaN root never replaces this start value, so it cannot pass as a match.
    double best = 1e300;
    for (Cx f : found) best = std::min(best, std::abs(f - expect));
    EXPECT_LT(best, 1e-6 * std::abs(expect)) << expect;
  }
}

TEST(MullerStep, NearestRootOfQuadratic) {
  // h^2 + 1 = 0 with F2 = 1, B = 0, A = 1: a purely imaginary step must come out.
  const TComplex h = MullerStep({1, 0}, {0, 0}, {1, 0});
  // Both i and -i are equally near, so the sign is left open.
  EXPECT_NEAR(std::fabs(h.Im), 1.0, 1e-15);
  EXPECT_NEAR(h.Re, 0.0, 1e-15);
  // (h - 1)(h - 10) = h^2 - 11 h + 10: nearest root 1.
  const TComplex g = MullerStep({10, 0}, {-11, 0}, {1, 0});
  EXPECT_NEAR(g.Re, 1.0, 1e-14);
  EXPECT_EQ(g.Im, 0.0);
}

TEST(PolyEvalComplex, HornerFromIndexK) {
  const double c[] = {100, 1, 2, 3};  // with K = 1: 1 + 2x + 3x^2
  // Index 1 is the constant term and index 3 the last one read: 1 + 4 + 12 = 17, without the 100
  // at index 0.
  const TComplex r = PolyEvalComplex(1, 3, c, {2, 0});
  EXPECT_EQ(r.Re, 17.0);
  EXPECT_EQ(r.Im, 0.0);
  const TComplex z = PolyEvalComplex(1, 3, c, {0, 1});  // 1 + 2j - 3
  EXPECT_EQ(z.Re, -2.0);
  EXPECT_EQ(z.Im, 2.0);
}

}  // namespace
}  // namespace kelo
