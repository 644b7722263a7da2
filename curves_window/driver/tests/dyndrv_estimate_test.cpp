#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "curves_window/driver/dyndrv_estimate.h"
#include "curves_window/driver/dyndrv_fit.h"
#include "curves_window/driver/tests/synthetic_curve.h"
#include "foundation/core/errors.h"

namespace kelo {
namespace {

TDynDrvParams defaults() { return test::DefaultDriver(); }

TDynDrvParams blankWithRg(double Rg) {
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  p.ExpoRe = 0.0;
  p.ExpoLe = 0.0;
  p.Rg = Rg;
  return p;
}

TEST(DynDrvEstimate, RecoversTheResonance) {
  for (const TDynDrvParams& truth : {defaults(), test::SecondDriver()}) {
    auto curve = test::MakeDriverCurve(truth);
    TDynDrvParams p = blankWithRg(truth.Rg);
    EstimateDynDrvStartValues(*curve, p);
    EXPECT_NEAR(p.fs, truth.fs, 0.005 * truth.fs);
    // Re comes from the lowest frequency, where the resonance still adds a little.
    EXPECT_NEAR(p.Re, truth.Re, 0.05 * truth.Re);
    EXPECT_NEAR(p.Qms, truth.Qms, 0.1 * truth.Qms);
    EXPECT_NEAR(p.Qes, truth.Qes, 0.1 * truth.Qes);
    EXPECT_GT(p.Le, 0.0);
    EXPECT_GT(p.ExpoLe, 0.0);
    EXPECT_GT(p.fMin, p.fs);
    EXPECT_GT(p.fLow, 0.0);
    EXPECT_LT(p.fLow, p.fs);

    // Both ways to the lower band end agree: the level crossing (Q factors
    // unknown) and the closed form from the given Q factors.
    TDynDrvParams q = blankWithRg(truth.Rg);
    q.Re = p.Re;
    q.Qms = p.Qms;
    q.Qes = p.Qes;
    EstimateDynDrvStartValues(*curve, q);
    EXPECT_NEAR(q.fLow, p.fLow, 0.01 * p.fLow);
  }
  // The default driver's band starts near 29 Hz.
  auto curve = test::MakeDriverCurve(defaults());
  TDynDrvParams q = blankWithRg(0);
  q.Re = 5.0;
  q.Qms = 2.0;
  q.Qes = 0.5;
  EstimateDynDrvStartValues(*curve, q);
  EXPECT_NEAR(q.fLow, 29.33, 0.005 * 29.33);  // fs itself comes out 0.4 % high
}

TDynDrvParams driver(double Re, double Fs, double Qms, double Qes, double Le, double ExpoLe) {
  TDynDrvParams p = test::FreshRecord();
  p.Re = Re, p.fs = Fs, p.Qms = Qms, p.Qes = Qes, p.Le = Le, p.ExpoLe = ExpoLe;
  p.fre = 3000.0;
  p.ExpoRe = 0.6;
  return p;
}

// Start on a fresh grid, then the fit, on files as users have them. The noise
// of a tweeter's small reactance far below its resonance, mains hum and the
// inductive rise at the top end are no resonance; a file that starts just
// below a woofer's resonance still has its band; the real part at the lowest
// frequency is no Re where the resonance still adds to it.
TEST(DynDrvEstimate, MeasuredFilesOfRealDrivers) {
  const TDynDrvParams tweeter = driver(4.0, 1000.0, 3.0, 1.2, 0.05e-3, 0.8);
  const TDynDrvParams small = driver(3.2, 1500.0, 4.0, 1.5, 0.03e-3, 0.8);
  const TDynDrvParams woofer = driver(5.5, 25.0, 6.0, 0.35, 1.5e-3, 0.7);
  const TDynDrvParams midbass = driver(3.4, 60.0, 3.0, 0.6, 0.4e-3, 0.75);
  const TDynDrvParams sub = driver(3.3, 18.0, 8.0, 0.3, 2e-3, 0.7);
  const struct {
    const char* Name;
    TDynDrvParams Truth;
    test::TMeasuredFile File;
  } cases[] = {
      {"tweeter, 1/48 octave, 1 % noise", tweeter, {.PerOctave = 48, .Noise = 0.01}},
      {"tweeter at 1.5 kHz, 1/24 octave, 1 % noise", small, {.Noise = 0.01, .Seed = 2}},
      {"tweeter, from 20 Hz, hum", tweeter, {.F0 = 20, .Noise = 0.005, .Hum = true, .Seed = 3}},
      {"woofer, from 20 Hz", woofer, {.F0 = 20}},
      {"woofer, 1/48 octave, magnitude, 1 % noise", midbass, {.PerOctave = 48, .Noise = 0.01, .Complex = false}},
      {"woofer, magnitude, repeated points", midbass, {.PerOctave = 48, .Complex = false, .Repeated = true}},
      {"woofer, 1 Hz grid, 1 % noise", midbass, {.PerOctave = 0, .Noise = 0.01, .Seed = 4}},
      {"subwoofer, 1/24 octave, hum", sub, {.Noise = 0.005, .Hum = true, .Seed = 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDynDrvParams& t = c.Truth;
    auto curve = test::MakeMeasuredFile(t, c.File);
    TDynDrvParams p = test::FreshRecord();
    // A magnitude holds no real part to take the resistance's rise from.
    if (!c.File.Complex) p.fre = t.fre, p.ExpoRe = t.ExpoRe;
    try {
      EstimateDynDrvStartValues(*curve, p);
    } catch (const std::exception& E) {
      ADD_FAILURE() << E.what();
      continue;
    }
    EXPECT_NEAR(p.fs, t.fs, 0.02 * t.fs);
    // Start values: the voice coil's rising resistance still lies in Re and ZRes.
    EXPECT_NEAR(p.Re, t.Re, 0.08 * t.Re);
    EXPECT_NEAR(p.Qms, t.Qms, 0.25 * t.Qms);
    EXPECT_NEAR(p.Qes, t.Qes, 0.25 * t.Qes);
    EXPECT_LE(p.ExpoRe, 3.0);
    TDynDrvFitter fit(p, c.File.Complex ? test::ZeltorVarySet : uint16_t{0x18F}, PrepareDynDrvFitData(*curve));
    for (int32_t i = 0; i < 1000 && !fit.Done(); ++i) fit.Step();
    const TDynDrvParams& r = fit.Params();
    EXPECT_NEAR(r.fs, t.fs, 0.01 * t.fs);
    EXPECT_NEAR(r.Re, t.Re, 0.02 * t.Re);
    EXPECT_NEAR(r.Qms, t.Qms, 0.04 * t.Qms);
    EXPECT_NEAR(r.Qes, t.Qes, 0.04 * t.Qes);
  }
}

// An analyser's bins from 0 Hz: the point at 0 Hz has no reactance but noise, and where the
// resonance lies below the next bin, a positive imaginary part there was taken for the
// resonance's zero crossing (fs of some 0.02 Hz, Qms near 0).
TEST(DynDrvEstimate, BinAtZeroHertzIsNoResonance) {
  const TDynDrvParams sub = driver(5.0, 21.9, 6.8, 1.6, 1e-3, 0.9);
  const double step = 48000.0 / 2048.0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    auto curve = test::MakeMeasuredFile(sub, {.F0 = 0.0, .PerOctave = 0, .Noise = 0.002, .Step = step, .Seed = seed});
    TDynDrvParams p = test::FreshRecord();
    EstimateDynDrvStartValues(*curve, p);
    EXPECT_GE(p.fs, step);
    EXPECT_LT(p.fs, 2.0 * step);
    EXPECT_GT(p.Qms, 0.5);
    EXPECT_GT(p.fLow, 0.0);
  }
}

TEST(DynDrvEstimate, GivenValuesAreKept) {
  auto curve = test::MakeDriverCurve(defaults());
  TDynDrvParams p = blankWithRg(0);
  p.fs = 52.0;
  p.Le = 0.002;
  p.fre = 7000.0;
  p.ExpoRe = 0.5;
  p.Re2 = 1.0;
  p.Le2 = 1e-3;
  EstimateDynDrvStartValues(*curve, p);
  EXPECT_EQ(p.fs, 52.0);
  EXPECT_NEAR(p.ZRes, curve->GetMagnitudeAtX(false, 52.0), 1e-12);
  EXPECT_EQ(p.Le, 0.002);
  EXPECT_EQ(p.fre, 7000.0);
  EXPECT_EQ(p.ExpoRe, 0.5);
  EXPECT_EQ(p.Re2, 1.0);
  EXPECT_EQ(p.Le2, 1e-3);
}

TEST(DynDrvEstimate, MagnitudeOnlyCurves) {
  const TDynDrvParams truth = defaults();
  auto curve = test::MakeDriverCurve(truth, 1000, 10, 20000, false);
  TDynDrvParams p = blankWithRg(0);
  EstimateDynDrvStartValues(*curve, p);
  EXPECT_NEAR(p.fs, truth.fs, 0.005 * truth.fs);
  EXPECT_GT(p.Le, 0.0);
  EXPECT_GT(p.ExpoLe, 0.0);
  EXPECT_EQ(p.fre, 0.0);
  EXPECT_EQ(p.ExpoRe, 0.0);
  EXPECT_EQ(p.Re2, 0.0);
  EXPECT_EQ(p.Le2, 0.0);
}

TEST(DynDrvEstimate, ZeltorTermsOfAComplexCurve) {
  TDynDrvParams truth = defaults();
  truth.fre = 2000.0;
  truth.ExpoRe = 0.8;
  auto curve = test::MakeDriverCurve(truth);
  TDynDrvParams p = blankWithRg(0);
  EstimateDynDrvStartValues(*curve, p);
  EXPECT_GT(p.fre, 0.0);
  EXPECT_GT(p.ExpoRe, 0.0);
  EXPECT_LT(p.ExpoRe, 3.0);
}

// A real part that rises as Rg + Re (1 + (f / fre)^ExpoRe) over the top tenth of the range gives
// back fre (a frequency in Hz) and the exponent.
TEST(DynDrvEstimate, ZeltorFrequencyAndExponentOfAnExactRise) {
  const struct {
    double Re, Rg, fre, ExpoRe, Top;
  } cases[] = {{6.0, 0.0, 2000.0, 0.8, 20000.0}, {3.4, 0.2, 4000.0, 0.7, 20000.0}, {5.0, 0.5, 500.0, 1.2, 5000.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fre " << c.fre << ", exponent " << c.ExpoRe);
    TCurveDataBase curve(100, true);
    for (int32_t i = 1; i <= 100; ++i) {
      const double f = c.Top * i / 100.0;
      curve.AddPoint(f, c.Rg + c.Re * (1.0 + std::pow(f / c.fre, c.ExpoRe)), 2.0 * std::numbers::pi * f * 1e-3);
    }
    curve.UpdateXRange();
    TDynDrvParams p = blankWithRg(c.Rg);
    p.Re = c.Re;
    EstimateVoiceCoilParams(curve, TRange{c.Top / 100.0, c.Top}, p);
    EXPECT_NEAR(p.fre, c.fre, 1e-6 * c.fre);
    EXPECT_NEAR(p.ExpoRe, c.ExpoRe, 1e-9);
  }
}

TEST(DynDrvEstimate, Failures) {
  // A flat curve has no resonance to measure a bandwidth on.
  TCurveDataBase flat(100, true);
  for (int32_t i = 0; i < 100; ++i) flat.AddPoint(10.0 + i * 10.0, 8.0, 0.0);
  flat.UpdateXRange();
  TDynDrvParams p = blankWithRg(0);
  try {
    EstimateDynDrvStartValues(flat, p);
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), SDynDrvResonanceProblem);
  }
  EXPECT_EQ(p.Re, 8.0);  // written before the failure

  // With both Q factors given no crossing is searched; the voice-coil step
  // finds nothing to estimate on the flat curve and fails on nothing.
  p = blankWithRg(0);
  p.Qms = 2;
  p.Qes = 0.5;
  EXPECT_NO_THROW(EstimateDynDrvStartValues(flat, p));
  EXPECT_EQ(p.Le, 0.0);

  // An empty range changes nothing.
  auto curve = test::MakeDriverCurve(defaults());
  p = blankWithRg(0);
  const TDynDrvParams before = p;
  EstimateResonanceParams(*curve, TRange{100, 100}, p);
  EstimateVoiceCoilParams(*curve, TRange{200, 100}, p);
  EXPECT_EQ(p, before);
  TRange r;
  EXPECT_TRUE(DynDrvCurveRange(*curve, r));
  EXPECT_DOUBLE_EQ(r.Min, 10.0);
  EXPECT_DOUBLE_EQ(r.Max, 20000.0);
}

TEST(DynDrvEstimate, CurveEndingAt1kHz) {
  // The voice-coil points sit at 0.9 and 0.8 of the range's end.
  const TDynDrvParams truth = test::SecondDriver();
  auto curve = test::MakeDriverCurve(truth, 400, 10, 1000);
  TDynDrvParams p = blankWithRg(truth.Rg);
  EstimateDynDrvStartValues(*curve, p);
  EXPECT_NEAR(p.fs, truth.fs, 0.005 * truth.fs);
  EXPECT_TRUE(std::isfinite(p.Le));
  EXPECT_TRUE(std::isfinite(p.Le2));
  EXPECT_GE(p.Le2, 0.0);
  EXPECT_GE(p.Re2, 0.0);
}

}  // namespace
}  // namespace kelo
