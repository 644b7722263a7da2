/*
 * Checks air constants, level references, frequency weightings, special functions and piston
 * radiation against known values. Expected numbers come from closed forms, the standard library's
 * special functions, a power series evaluated here, or literal values with matching tolerances.
 * The tests hold no fixture, but the air constants are shared state behind WaveNumber, AirRho and
 * AirImpedance: one test changes them and puts them back, and the rectangular piston test reads
 * them. Expectations there are computed from the current constants, not from fixed numbers.
 */
#include "foundation/math/acoustics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"

namespace kelo {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Air, StartUpConstants) {
  EXPECT_DOUBLE_EQ(SpeedOfSound(0), 331.4);
  EXPECT_DOUBLE_EQ(AirDensity(0, 101325), 1.293);
  EXPECT_NEAR(AirDensity(0, 2 * 101325), 2.586, 1e-12);
  EXPECT_NEAR(AirSpeedOfSound(), 343.3, 0.05);
  EXPECT_NEAR(AirRho(), 1.2048, 1e-4);
  EXPECT_NEAR(AirImpedance(), 413.6, 0.05);
  EXPECT_NEAR(WaveNumber(1000), 18.30, 0.005);
  EXPECT_DOUBLE_EQ(WaveNumber(1000), 2 * kPi * 1000 / AirSpeedOfSound());

  // The setter changes what later calls read, so the start-up pair is kept and written back at the
  // end. Round inputs make the results exact: 340 * 1.2 = 408, and at 340 Hz the wavelength is 1,
  // which leaves 2 pi.
  const double c = AirSpeedOfSound(), rho = AirRho();
  SetAirConstants(340, 1.2);
  EXPECT_DOUBLE_EQ(AirImpedance(), 408);
  EXPECT_DOUBLE_EQ(WaveNumber(340), 2 * kPi);
  SetAirConstants(c, rho);
}

TEST(Levels, ReferencesAndOffsets) {
  struct Case {
    int32_t type;
    double ref, offset;
  };
  // Code 99 stands for an unknown type, which falls back to reference 1 and offset 0.
  const std::vector<Case> cases = {
      {dbl_Peak, 1, 0},
      {dbl_Rms, std::sqrt(2.0), 3.0103},
      {dbl_Power, 1, 0},
      {dbl_SoundPressure, 2.828427e-5, -90.969},
      {dbl_SoundPower, 1e-12, -120},
      {dbl_Impedance10, 1, 0},
      {dbl_Impedance20, 1, 0},
      {dbl_Intensity1m, 1.2566371e-11, -109.008},
      {99, 1, 0},
  };
  for (const auto& c : cases) {
    // The tolerance is relative because the references go down to 1e-12, where a fixed one would
    // accept nearly anything.
    EXPECT_NEAR(DBLevelTypeReference(c.type), c.ref, c.ref * 1e-6) << c.type;
    EXPECT_NEAR(DBLevelTypeOffset(c.type), c.offset, 1e-3) << c.type;
    // A level read in with the reference shows as the level written.
    const double ref = DBLevelTypeReference(c.type);
    const double exact = IsDBLevelType10Log(c.type) ? 10 * std::log10(ref) : 20 * std::log10(ref);
    EXPECT_NEAR(DBLevelTypeOffset(c.type), exact, 1e-12) << c.type;
  }
  struct KindCase {
    TDataKindRec kind;
    double want;
  };
  // The offset is the type's own plus the reference in dB, by 10 log or 20 log according to the
  // type: 100 as power gives 20, 0.5 as peak gives -6.0206. For 1e-25 the plain formula would give
  // -500, so the floor of -400 shows.
  const std::vector<KindCase> kinds = {
      {{dom_Frequency, dbl_SoundPressure, 1}, -90.969},
      {{dom_Frequency, dbl_Power, 100}, 20},
      {{dom_Time, dbl_Peak, 0.5}, -6.0206},
      {{dom_Time, dbl_Intensity1m, 10}, -109.008 + 10},
      {{dom_Time, dbl_Rms, 0}, 3.0103},   // no reference: type offset only
      {{dom_Time, dbl_Rms, -2}, 3.0103},
      {{dom_Time, dbl_Peak, 1e-25}, -400},  // below the amplitude floor
  };
  for (const auto& k : kinds)
    EXPECT_NEAR(DataKindLevelOffset(k.kind), k.want, 1e-3) << k.kind.DBLevelType << " " << k.kind.Reference;
}

TEST(Weighting, StandardCurveValues) {
  struct Case {
    int32_t code;
    double f, dB;
    double tol;
  };
  const std::vector<Case> cases = {
      {fw_A, 1000, 0, 0.01},   {fw_B, 1000, 0, 0.01},     {fw_C, 1000, 0, 0.01},    {fw_A, 100, -19.14, 0.01},
      {fw_A, 31.5, -39.4, 0.2}, {fw_A, 10000, -2.5, 0.1}, {fw_B, 100, -5.6, 0.1},   {fw_B, 31.5, -17.1, 0.1},
      {fw_C, 31.5, -3.0, 0.1},  {fw_C, 8000, -3.0, 0.1},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(20 * std::log10(FrequencyWeighting(c.code, c.f)), c.dB, c.tol) << c.code << " at " << c.f;
  EXPECT_NEAR(FrequencyWeighting(fw_A, 100), 0.1103, 1e-4);
  for (int32_t code : {fw_A, fw_B, fw_C}) EXPECT_NEAR(FrequencyWeighting(code, 1000), 1, 1e-3) << code;
  // Compared as a plain factor, since the logarithm of zero has no finite value.
  EXPECT_EQ(FrequencyWeighting(fw_A, 0), 0.0);
  // Codes other than A, B and C must return exactly 1, even at 0 Hz, where A gives 0.
  for (double f : {0.0, 10.0, 1e4})
    for (int32_t code : {fw_None, 4, -1, 100}) EXPECT_EQ(FrequencyWeighting(code, f), 1.0) << code;
}

TEST(SpecialFunctions, BesselJ1AndJinc) {
  for (double x : {0.0, 0.1, 1.0, 2.5, 3.8317, 5.0, 7.9, 8.0, 8.1, 12.0, 25.0, 100.0}) {
    EXPECT_NEAR(BesselJ1(x), std::cyl_bessel_j(1.0, x), 2e-8) << x;
    EXPECT_EQ(BesselJ1(-x), -BesselJ1(x)) << x;
  }
  // both branches meet at 8
  EXPECT_NEAR(BesselJ1(std::nextafter(8.0, 0.0)), 0.2346363, 1e-7);
  EXPECT_NEAR(BesselJ1(8.0), 0.2346363, 1e-7);
  EXPECT_EQ(Jinc(0), 1.0);
  EXPECT_NEAR(Jinc(1e-8), 1.0, 1e-9);
  // Jinc is 2 J1(x) / x, so at x = 2 the factors cancel and J1(2) itself remains.
  EXPECT_NEAR(Jinc(2.0), std::cyl_bessel_j(1.0, 2.0), 1e-8);
  EXPECT_NEAR(Jinc(3.8317059702), 0, 1e-8);  // first zero of J1
}

// 2 H1(x) / x from the power series of the Struve function.
double StruveRatio(double x) {
  // The terms alternate in sign and grow large before they shrink (x = 20 is the largest argument
  // used), so the sum is kept in long double to limit cancellation. The final division rules out x
  // = 0.
  long double sum = 0, term = 0;
  for (int k = 0; k < 60; ++k) {
    term = std::pow(-1.0L, k) * std::pow(x / 2.0L, 2 * k + 2) / (std::tgamma(k + 1.5L) * std::tgamma(k + 2.5L));
    sum += term;
  }
  return static_cast<double>(2 * sum / x);
}

TEST(SpecialFunctions, PistonReactanceAndImpedance) {
  EXPECT_EQ(PistonReactance(0), 0.0);
  // a truncated series up to 5, a coarse asymptotic form above
  for (double x : {0.1, 1.0, 3.0}) EXPECT_NEAR(PistonReactance(x), StruveRatio(x), 1e-5) << x;
  EXPECT_NEAR(PistonReactance(5.0), StruveRatio(5.0), 1e-3);
  for (double x : {5.5, 8.0, 12.0, 16.0, 16.2, 20.0})
    EXPECT_NEAR(PistonReactance(x), StruveRatio(x), 0.03) << x;
  // and it falls towards zero like 4 / (pi x)
  EXPECT_NEAR(PistonReactance(1000) * kPi * 1000 / 4, 1, 0.03);
  TComplex z;
  const double ka = 0.01;
  PistonRadiationImpedance(z, ka);
  // For small ka the resistance tends to ka^2 / 2 = 5e-5 and the reactance to 8 ka / (3 pi) =
  // 0.00849.
  EXPECT_NEAR(z.Re, ka * ka / 2, 1e-8);
  EXPECT_NEAR(z.Im, 8 * ka / (3 * kPi), 1e-6);
  PistonRadiationImpedance(z, 50);  // large pistons radiate like a plane wave
  EXPECT_NEAR(z.Re, 1, 0.01);
  EXPECT_NEAR(z.Im, 0, 0.02);
}

TEST(SpecialFunctions, AssociatedLegendre) {
  EXPECT_NEAR(AssociatedLegendre(2, 1, 0.5), -1.299038, 1e-6);
  // the standard library's version has no Condon-Shortley phase
  for (int l = 0; l <= 12; ++l)
    for (int m = 0; m <= l; ++m)
      for (double x : {-1.0, -0.7, 0.0, 0.3, 0.99, 1.0}) {
        // The factor (-1)^m adds the phase that the library leaves out; P(2, 1) at 0.5 is thus
        // -1.299, not +1.299.
        const double want = (m % 2 ? -1 : 1) * std::assoc_legendre(l, m, x);
        // Values grow steeply with the order (about 3e11 for l = m = 12 at x = 0), so the
        // tolerance turns relative above 1.
        EXPECT_NEAR(AssociatedLegendre(l, m, x), want, 1e-9 * std::max(1.0, std::fabs(want))) << l << " " << m << " " << x;
        // A negative order returns the value of the positive one, without the factorial ratio of
        // the usual definition.
        EXPECT_EQ(AssociatedLegendre(l, -m, x), AssociatedLegendre(l, m, x));
      }
  struct Bad {
    int32_t l, m;
    double x;
  };
  // Orders beyond the degree on either side, arguments outside -1..1 and a negative degree must
  // each raise.
  for (const auto& b : std::vector<Bad>{{1, 2, 0.5}, {2, -3, 0.1}, {3, 1, 1.0001}, {3, 1, -2}, {-1, 0, 0}}) {
    try {
      AssociatedLegendre(b.l, b.m, b.x);
      ADD_FAILURE() << b.l << " " << b.m << " " << b.x;
    } catch (const EYDSystem& e) {
      EXPECT_EQ(e.Code, 456);
      EXPECT_EQ(e.Message, "System error at \"456\"");
    }
  }
}

TEST(SpecialFunctions, RealSphericalHarmonics) {
  EXPECT_NEAR(SphericalHarmonicReal(0, 0, 1.2, 3.4), 1 / std::sqrt(4 * kPi), 1e-15);
  EXPECT_NEAR(1 / std::sqrt(4 * kPi), 0.2821, 1e-4);
  // Seven orders from -l to l are sampled for each l above 0; the lower bound of 1 keeps the step
  // from being 0 at l = 0, which would never end.
  for (int l = 0; l <= 40; l += 3)
    for (int m = -l; m <= l; m += std::max(1, l / 3)) {
      const double theta = 0.7, phi = 2.1;
      const int am = std::abs(m);
      const double y = std::sph_legendre(l, am, theta);
      const double want = m > 0 ? std::sqrt(2.0) * y * std::cos(am * phi)
                                : (m < 0 ? std::sqrt(2.0) * y * std::sin(am * phi) : y);
      EXPECT_NEAR(SphericalHarmonicReal(l, m, theta, phi), want, 1e-10) << l << " " << m;
    }
  // orthonormal over the sphere (midpoint rule, smooth integrand)
  auto inner = [](int l1, int m1, int l2, int m2) {
    const int nt = 60, np = 120;
    double s = 0;
    for (int i = 0; i < nt; ++i) {
      const double t = (i + 0.5) * kPi / nt;
      for (int j = 0; j < np; ++j) {
        const double p = (j + 0.5) * 2 * kPi / np;
        // The sine is the area weight of the sphere in these angles.
        s += SphericalHarmonicReal(l1, m1, t, p) * SphericalHarmonicReal(l2, m2, t, p) * std::sin(t);
      }
    }
    return s * (kPi / nt) * (2 * kPi / np);
  };
  EXPECT_NEAR(inner(3, 2, 3, 2), 1, 1e-3);
  EXPECT_NEAR(inner(3, -2, 3, -2), 1, 1e-3);
  // Here the sum over the azimuth cancels by itself, so the tolerance can be tight; the different
  // degrees below rely on the coarser polar rule.
  EXPECT_NEAR(inner(3, 2, 3, -2), 0, 1e-6);
  EXPECT_NEAR(inner(2, 1, 4, 1), 0, 1e-3);
}

TEST(Piston, RectangularPiston) {
  const double f = 2000, w = 0.3, h = 0.1;
  TComplex p;
  RectPistonPressure({1, 0, 0}, true, p, f, w, h);
  EXPECT_EQ(p, (TComplex{1, 0}));
  // first zero of the width factor in the horizontal plane
  const double k = WaveNumber(f);
  // The factor sin(u) / u with u = k w / 2 * sin(theta) vanishes at u = pi. This needs k w above 2
  // pi (here about 11), or the arcsine has no real value.
  const double theta0 = std::asin(2 * kPi / (k * w));
  RectPistonPressure({1, theta0, 0}, true, p, f, w, h);
  EXPECT_NEAR(p.Re, 0, 1e-12);
  // in the horizontal plane only the width matters
  const double theta = 0.3;
  const double u = k * w / 2 * std::sin(theta);
  RectPistonPressure({1, theta, 0}, true, p, f, w, h);
  EXPECT_NEAR(p.Re, std::sin(u) / u, 1e-14);
  // An azimuth of pi / 2 turns to the vertical plane, where the height takes the place of the
  // width.
  const double v = k * h / 2 * std::sin(theta);
  RectPistonPressure({1, theta, kPi / 2}, true, p, f, w, h);
  EXPECT_NEAR(p.Re, std::sin(v) / v, 1e-14);
  // far field on axis: rho W H / (2 pi r) with the phase of the travel
  const double r = 2.5;
  RectPistonPressure({r, 0, 0}, false, p, f, w, h);
  const double mag = AirRho() * w * h / (2 * kPi * r);
  EXPECT_NEAR(std::hypot(p.Re, p.Im), mag, 1e-15);
  EXPECT_NEAR(p.Re, mag * std::cos(k * r), 1e-15);
  // Travel over r turns the phase by -k r, hence the minus sign.
  EXPECT_NEAR(p.Im, -mag * std::sin(k * r), 1e-15);
}

}  // namespace
}  // namespace kelo
