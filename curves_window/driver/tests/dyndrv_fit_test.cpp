#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "curves_window/driver/dyndrv_estimate.h"
#include "curves_window/driver/dyndrv_fit.h"
#include "curves_window/driver/tests/synthetic_curve.h"

namespace kelo {
namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

uint16_t bits(std::initializer_list<int32_t> Ids) {
  uint16_t s = 0;
  for (int32_t i : Ids) s |= static_cast<uint16_t>(1u << i);
  return s;
}

// Runs a fit to its end; every step that reports an improvement must lower the error of its
// stage, and no other step may change the values. Stages: the bits of the stages run.
TDynDrvParams fitToEnd(TDynDrvFitter& Fit, int32_t* Improvements = nullptr, uint32_t* Stages = nullptr) {
  int32_t improved = 0;
  uint32_t stages = 0;
  for (int32_t i = 0; i < 10000 && !Fit.Done(); ++i) {
    const double before = Fit.StageError();
    const int32_t stage = Fit.Stage();
    stages |= 1u << stage;
    const TDynDrvParams was = Fit.Params();
    if (Fit.Step()) {
      ++improved;
      EXPECT_EQ(Fit.Stage(), stage);
      EXPECT_LT(Fit.StageError(), before);
    } else {
      EXPECT_EQ(Fit.Params(), was);
      if (Fit.Stage() == stage) {
        EXPECT_EQ(Fit.StageError(), before);
      }
    }
  }
  EXPECT_TRUE(Fit.Done());
  if (Improvements) *Improvements = improved;
  if (Stages) *Stages = stages;
  return Fit.Params();
}

TEST(DynDrvFit, DataAreLogSpacedOverTheProcessingRange) {
  auto curve = test::MakeDriverCurve(test::DefaultDriver(), 600, 10.0, 20000.0);
  TDynDrvFitData d = PrepareDynDrvFitData(*curve);
  ASSERT_EQ(d.Size(), 600u);
  EXPECT_TRUE(d.Complex);
  EXPECT_DOUBLE_EQ(d.Band.Min, 10.0);
  EXPECT_DOUBLE_EQ(d.Band.Max, 20000.0);
  EXPECT_NEAR(d.Omega.front(), TwoPi * 10.0, 1e-9);
  EXPECT_NEAR(d.Omega.back(), TwoPi * 20000.0, 1e-6);
  const double step = std::log(d.Omega[1] / d.Omega[0]);
  for (size_t i = 1; i < d.Size(); ++i) EXPECT_NEAR(std::log(d.Omega[i] / d.Omega[i - 1]), step, 1e-9);
  // At the curve's own frequencies the values are the measured ones.
  TComplex z;
  curve->GetPoint(300, z);
  EXPECT_NEAR(d.Measured[300].Re, z.Re, 1e-9 * std::abs(z.Re));
  EXPECT_NEAR(d.InvMagnitude[300], 1.0 / std::hypot(z.Re, z.Im), 1e-12);

  // Many points are thinned; a magnitude-only curve says so.
  auto dense = test::MakeDriverCurve(test::DefaultDriver(), 5000, 10.0, 20000.0, false);
  d = PrepareDynDrvFitData(*dense);
  EXPECT_EQ(d.Size(), static_cast<size_t>(DynDrvMaxFitPoints));
  EXPECT_FALSE(d.Complex);

  // A range from 0 Hz starts at the first positive abscissa; zero values are left out.
  TCurveDataBase g(101, true);
  for (int32_t i = 0; i <= 100; ++i) {
    const bool zero = i >= 40 && i <= 60;
    g.AddPoint(10.0 * i, zero ? 0.0 : 8.0, zero ? 0.0 : 1.0);
  }
  g.UpdateXRange();
  d = PrepareDynDrvFitData(g);
  EXPECT_DOUBLE_EQ(d.Band.Min, 10.0);
  // The curve's own points nearest to 100 log-spaced frequencies from 10 Hz to
  // 1 kHz: every one up to about 200 Hz, every second to fifth above, less those
  // from 400 to 600 Hz with their shares.
  EXPECT_EQ(d.Size(), 46u);
  for (double w : d.InvMagnitude) EXPECT_LT(w, 1.0);
  double total = 0.0, lowerDecade = 0.0;
  for (size_t i = 0; i < d.Size(); ++i) {
    const double f = d.Omega[i] / TwoPi;
    EXPECT_NEAR(f, 10.0 * std::round(f / 10.0), 1e-9);
    total += d.Weight[i];
    if (f < 100.0) lowerDecade += d.Weight[i];
  }
  EXPECT_NEAR(total, 1.0, 1e-12);
  // Half of the log band, of the 91 frequencies that found a value.
  EXPECT_NEAR(lowerDecade, 50.0 / 91.0, 1.5 / 91.0);
  // 10 Hz stands for the frequencies up to its log-midpoint with 20 Hz.
  EXPECT_GT(d.Weight.front(), 5.0 * d.Weight.back());
  TCurveDataBase empty(0, true);
  EXPECT_EQ(PrepareDynDrvFitData(empty).Size(), 0u);
}

TEST(DynDrvFit, RmsErrorIsRelativeAndRefusesAModelThatIsNotFinite) {
  const TDynDrvParams truth = test::DefaultDriver();
  const TDynDrvFitData d = PrepareDynDrvFitData(*test::MakeDriverCurve(truth, 400));
  EXPECT_LT(DynDrvRmsError(truth, d), 1e-12);
  // 1 % more everywhere (Rg adds to the real part only) reads as 1 %.
  TDynDrvFitData scaled = d;
  for (TComplex& z : scaled.Measured) z = TComplex{z.Re / 1.01, z.Im / 1.01};
  for (double& w : scaled.InvMagnitude) w *= 1.01;
  EXPECT_NEAR(DynDrvRmsError(truth, scaled), 0.01, 1e-9);
  TDynDrvParams broken = truth;
  broken.Re = 0.0;
  EXPECT_TRUE(std::isinf(DynDrvRmsError(broken, d)));
  EXPECT_EQ(DynDrvRmsError(truth, TDynDrvFitData{}), 0.0);
}

TEST(DynDrvFit, FindsTheDriverOfEachModelFromTheEstimate) {
  struct TCase {
    TDynDrvParams Truth;
    uint16_t Vary;
    bool Complex;
  };
  TDynDrvParams zeltor = test::FreshRecord();
  zeltor.Re = 6.2;
  zeltor.Le = 0.48e-3;
  zeltor.ExpoLe = 0.74;
  zeltor.fre = 3000.0;
  zeltor.ExpoRe = 0.55;
  zeltor.fs = 38.0;
  zeltor.Qms = 4.2;
  zeltor.Qes = 0.45;
  TDynDrvParams klippel = test::SecondDriver();
  klippel.VoiceCoilModel = vcm_Klippel;
  TDynDrvParams low = zeltor;
  low.VoiceCoilModel = vcm_LowFrequency;
  low.Le = 0.1e-3;
  const TCase cases[] = {
      {zeltor, test::ZeltorVarySet, true},
      {zeltor, bits({ve_fs, ve_Qms, ve_Qes, ve_Re, ve_Le, ve_ExpoLe}), false},
      {klippel, bits({ve_fs, ve_Qms, ve_Qes, ve_Re, ve_Le, ve_Re2, ve_Le2}), true},
      {low, 0x3FF, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.Truth.VoiceCoilModel << (c.Complex ? " complex" : " magnitude"));
    auto curve = test::MakeDriverCurve(c.Truth, 400, 10.0, 20000.0, c.Complex);
    TDynDrvParams start = test::FreshRecord(c.Truth.Rg);
    start.VoiceCoilModel = c.Truth.VoiceCoilModel;
    if (!c.Complex) start.fre = c.Truth.fre, start.ExpoRe = c.Truth.ExpoRe;
    EstimateDynDrvStartValues(*curve, start);
    const TDynDrvFitData d = PrepareDynDrvFitData(*curve);
    TDynDrvFitter fit(start, c.Vary, d);
    ASSERT_TRUE(fit.HasActiveEntry());
    int32_t improvements = 0;
    uint32_t stages = 0;
    const TDynDrvParams r = fitToEnd(fit, &improvements, &stages);
    EXPECT_GT(improvements, 0);
    // Magnitudes alone keep the whole band's fit; complex curves fit the resonance band and the
    // voice coil again.
    EXPECT_EQ(stages, c.Complex ? 7u : 1u);
    EXPECT_LT(fit.Error(), 1e-6);
    EXPECT_EQ(fit.Error(), DynDrvRmsError(r, d));
    for (int32_t id = 0; id < DynDrvEntryCount; ++id) {
      if (!((c.Vary >> id) & 1) || (c.Truth.VoiceCoilModel == vcm_LowFrequency && id != ve_Le && id > ve_Re)) continue;
      const int32_t p = DynDrvEntryParam(id);
      EXPECT_NEAR(DynDrvParamValue(r, p), DynDrvParamValue(c.Truth, p), 1e-4 * DynDrvParamValue(c.Truth, p))
          << DynDrvParamName(p);
    }
    // What is not ticked, or not part of the model, stays.
    for (int32_t p : {dp_Rg, dp_Bl, dp_Mms})
      EXPECT_EQ(DynDrvParamValue(r, p), DynDrvParamValue(start, p)) << DynDrvParamName(p);
    if (c.Truth.VoiceCoilModel == vcm_LowFrequency) {
      EXPECT_EQ(r.ExpoLe, start.ExpoLe);
      EXPECT_EQ(r.Le2, start.Le2);
    }
  }
}

// An analyser's linear grid puts few points on a low resonance. The fit must
// take them as measured: values interpolated between them lie on chords below
// the peak, which reads as a broader resonance, a lower Qms.
TEST(DynDrvFit, LinearGridsAreFittedOnTheirOwnPoints) {
  auto driver = [](double Re, double Fs, double Qms, double Qes, double Le) {
    TDynDrvParams p = test::FreshRecord();
    p.Re = Re, p.fs = Fs, p.Qms = Qms, p.Qes = Qes, p.Le = Le, p.ExpoLe = 0.7, p.fre = 3000.0, p.ExpoRe = 0.6;
    return p;
  };
  const TDynDrvParams sub = driver(3.3, 18.0, 8.0, 0.3, 2e-3), woofer = driver(5.5, 25.0, 6.0, 0.35, 1.5e-3);
  const struct {
    TDynDrvParams Truth;
    double Step, Noise, Tolerance;
  } cases[] = {
      {sub, 1.0, 0.0, 0.002}, {woofer, 1.0, 0.0, 0.002}, {sub, 2.0, 0.0, 0.002}, {sub, 1.0, 0.01, 0.03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fs " << c.Truth.fs << ", " << c.Step << " Hz grid, noise " << c.Noise);
    auto curve = test::MakeMeasuredFile(c.Truth, {.PerOctave = 0, .Noise = c.Noise, .Step = c.Step, .Seed = 4});
    TDynDrvParams start = test::FreshRecord();
    EstimateDynDrvStartValues(*curve, start);
    TDynDrvFitter fit(start, test::ZeltorVarySet, PrepareDynDrvFitData(*curve));
    const TDynDrvParams r = fitToEnd(fit);
    if (c.Noise == 0.0) {
      EXPECT_LT(fit.Error(), 1e-6);
    }
    for (int32_t p : {dp_fs, dp_Re, dp_Qms, dp_Qes})
      EXPECT_NEAR(DynDrvParamValue(r, p), DynDrvParamValue(c.Truth, p), c.Tolerance * DynDrvParamValue(c.Truth, p))
          << DynDrvParamName(p);
  }
}

// A woofer's voice coil richer than the fitted model, rising steeply to the
// top of the band: the model cannot follow it there, and that misfit must not
// pull the resonance. A fit of the whole band alone left Qms, Qes or Re more
// than 2 % off in 20 of these 20 cases (Qms up to 60 %, Qes up to 110 %, Re
// up to 70 %); fs, Qms, Qes and Re of the Zeltor model must come back within
// 2 % in every one.
TEST(DynDrvFit, ASemiInductiveVoiceCoilDoesNotPullTheResonance) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    double rise = 0.0;
    const TDynDrvParams truth = test::SemiInductiveDriver(seed, &rise);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ": fs " << truth.fs << " Qms " << truth.Qms << " Qes "
                                    << truth.Qes << " Re " << truth.Re << ", rising to " << rise << " Re");
    const TComplex top = VoiceCoilImpedance(truth, TwoPi * 20000.0);
    ASSERT_NEAR(std::hypot(top.Re, top.Im), rise * truth.Re, 1e-6 * rise * truth.Re);
    auto curve = test::SemiInductiveDriverCurve(seed);
    TDynDrvParams start = test::FreshRecord();
    EstimateDynDrvStartValues(*curve, start);
    const TDynDrvFitData d = PrepareDynDrvFitData(*curve);
    TDynDrvFitter fit(start, test::ZeltorVarySet, d);
    const TDynDrvParams r = fitToEnd(fit);
    for (int32_t p : {dp_fs, dp_Qms, dp_Qes, dp_Re})
      EXPECT_NEAR(DynDrvParamValue(r, p), DynDrvParamValue(truth, p), 0.02 * DynDrvParamValue(truth, p))
          << DynDrvParamName(p);
    // The record keeps a voice coil fitted to the whole band.
    EXPECT_LT(fit.Error(), DynDrvRmsError(start, d));
    TDynDrvFitter again(start, test::ZeltorVarySet, d);
    EXPECT_EQ(fitToEnd(again), r);
  }
}

TEST(DynDrvFit, SameDataAndStartGiveTheSameValues) {
  for (uint64_t seed : {3u, 11u}) {
    auto curve = test::RicherDriverCurve(seed);
    TDynDrvParams start = test::FreshRecord();
    EstimateDynDrvStartValues(*curve, start);
    const TDynDrvFitData d = PrepareDynDrvFitData(*curve);
    TDynDrvFitter a(start, test::ZeltorVarySet, d), b(start, test::ZeltorVarySet, d);
    const TDynDrvParams ra = fitToEnd(a);
    EXPECT_EQ(ra, fitToEnd(b));
    EXPECT_EQ(a.Iterations(), b.Iterations());
    // Started again from its result, the fit stays there (to the solver's tolerances: the whole
    // band's stage goes its own way before the resonance band brings the resonance back).
    TDynDrvFitter again(ra, test::ZeltorVarySet, d);
    const TDynDrvParams rr = fitToEnd(again);
    EXPECT_NEAR(again.Error(), a.Error(), 1e-4 * a.Error());
    for (int32_t id = 0; id < DynDrvEntryCount; ++id) {
      const int32_t p = DynDrvEntryParam(id);
      EXPECT_NEAR(DynDrvParamValue(rr, p), DynDrvParamValue(ra, p), 1e-3 * std::fabs(DynDrvParamValue(ra, p)))
          << DynDrvParamName(p);
    }
  }
}

TEST(DynDrvFit, BoundsKeepTheParametersPhysical) {
  // Data that pull the exponent beyond what the grid holds and the resonance
  // below the band: the fit ends at the bounds, with finite values.
  TDynDrvParams truth = test::DefaultDriver();
  truth.ExpoLe = 3.6;
  auto curve = test::MakeDriverCurve(truth, 300, 60.0, 20000.0);
  const TDynDrvFitData d = PrepareDynDrvFitData(*curve);
  TDynDrvParams start = truth;
  start.ExpoLe = 2.0;
  start.fs = 70.0;
  TDynDrvFitter fit(start, bits({ve_fs, ve_ExpoLe, ve_Re}), d);
  const TDynDrvParams r = fitToEnd(fit);
  EXPECT_GT(r.ExpoLe, 2.9);
  EXPECT_LE(r.ExpoLe, 3.0);
  EXPECT_GE(r.fs, 60.0);
  EXPECT_GT(r.Re, 0.0);
  for (int32_t id = 0; id < DynDrvEntryCount; ++id) {
    const TRange b = DynDrvEntryBounds(id, d.Band);
    EXPECT_GE(b.Min, 0.0) << id;
    EXPECT_LT(b.Min, b.Max) << id;
    EXPECT_TRUE(std::isfinite(b.Max)) << id;
  }

  // A ticked value of 0 (not estimated) starts from a neutral value and moves.
  truth = test::DefaultDriver();
  start = truth;
  start.fre = 0.0;
  start.ExpoRe = 0.0;
  TDynDrvFitter zero(start, bits({ve_fre, ve_ExpoRe}), PrepareDynDrvFitData(*test::MakeDriverCurve(truth, 400)));
  const TDynDrvParams z = fitToEnd(zero);
  EXPECT_NEAR(z.fre, truth.fre, 1e-3 * truth.fre);
  EXPECT_NEAR(z.ExpoRe, truth.ExpoRe, 1e-3);
}

TEST(DynDrvFit, NothingToDo) {
  const TDynDrvParams p = test::DefaultDriver();
  const TDynDrvFitData d = PrepareDynDrvFitData(*test::MakeDriverCurve(p, 100));
  // Nothing ticked, or only what the model does not use (Klippel terms in Zeltor).
  for (uint16_t vary : {uint16_t{0}, bits({ve_Re2, ve_Le2})}) {
    TDynDrvFitter f(p, vary, d);
    EXPECT_FALSE(f.HasActiveEntry());
    EXPECT_TRUE(f.Done());
    EXPECT_FALSE(f.Step());
    EXPECT_EQ(f.Params(), p);
  }
  // No data.
  TDynDrvFitter none(p, 0x0F, TDynDrvFitData{});
  EXPECT_TRUE(none.Done());
  EXPECT_EQ(none.Params(), p);
  EXPECT_EQ(DynDrvEntryParam(ve_ExpoLe), dp_ExpoLe);
  EXPECT_EQ(DynDrvEntryParam(DynDrvEntryCount), -1);
}

}  // namespace
}  // namespace kelo
