#include <gtest/gtest.h>

#include <cmath>

#include "curves_window/driver/dyndrv_estimate.h"
#include "curves_window/driver/dyndrv_fit.h"
#include "curves_window/driver/tests/synthetic_curve.h"

namespace kelo {
namespace {

TDynDrvParams defaults() { return test::DefaultDriver(); }

uint16_t bits(std::initializer_list<int32_t> Ids) {
  uint16_t s = 0;
  for (int32_t i : Ids) s |= static_cast<uint16_t>(1u << i);
  return s;
}

TEST(DynDrvFit, BandLayout) {
  TDynDrvParams p = defaults();
  p.fLow = 30.0;
  p.fMin = 200.0;
  std::vector<double> b0, b1;
  DynDrvBandFrequencies(TRange{10, 1000}, p, b0, b1);
  ASSERT_EQ(b0.size(), 39u);
  ASSERT_EQ(b1.size(), 20u);
  EXPECT_DOUBLE_EQ(b0[0], 30.0);
  EXPECT_DOUBLE_EQ(b0[19], 50.0);
  EXPECT_DOUBLE_EQ(b0[38], 200.0);
  EXPECT_DOUBLE_EQ(b1[0], 200.0);
  EXPECT_DOUBLE_EQ(b1[19], 1000.0);
  for (size_t i = 1; i < b0.size(); ++i) EXPECT_GT(b0[i], b0[i - 1]);

  // Without fLow the band starts at fs/2; an fMin beyond the range (or none)
  // puts the voice-coil band on the range's end alone.
  p.fLow = 0.0;
  p.fMin = 2000.0;
  DynDrvBandFrequencies(TRange{10, 1000}, p, b0, b1);
  EXPECT_DOUBLE_EQ(b0[0], 25.0);
  EXPECT_DOUBLE_EQ(b0[38], 1000.0);
  for (double f : b1) EXPECT_EQ(f, 1000.0);
}

TEST(DynDrvFit, ErrorMeasures) {
  const TDynDrvParams truth = defaults();
  auto curve = test::MakeDriverCurve(truth);
  TDynDrvParams p = truth;
  p.fLow = 30;
  p.fMin = 300;
  const TDynDrvBands b = PrepareDynDrvBands(*curve, p);
  ASSERT_TRUE(b.Complex);
  EXPECT_EQ(b.Band[0].Size(), 39u);
  EXPECT_EQ(b.Band[1].Size(), 20u);
  for (int32_t kind : {fe_Real, fe_Magnitude, fe_Imag, fe_Both}) {
    EXPECT_LT(DynDrvFitError(truth, b.Band[0], kind), 1e-3) << kind;
    TDynDrvParams off = truth;
    off.fs = 55;
    EXPECT_GT(DynDrvFitError(off, b.Band[0], kind), 1e-2) << kind;
  }
  // The cut-off sum never reports less than the limit it stopped at.
  TDynDrvParams off = truth;
  off.Qms = 5;
  const double full = DynDrvFitError(off, b.Band[0], fe_Real);
  EXPECT_GE(DynDrvFitError(off, b.Band[0], fe_Real, full / 4), full / 4);
  EXPECT_EQ(DynDrvFitError(off, b.Band[0], fe_Real, 2 * full), full);
  EXPECT_EQ(DynDrvFitError(off, b.Band[0], 3), 0.0);
  // A model that is not finite cannot win.
  off.Re = 0.0;
  EXPECT_TRUE(std::isinf(DynDrvFitError(off, b.Band[0], fe_Real)));

  // Outside the curve the measurement is zero: such points are left out.
  p.fLow = 1.0;
  const TDynDrvBands c = PrepareDynDrvBands(*curve, p);
  EXPECT_LT(c.Band[0].Size(), 39u);
  EXPECT_EQ(c.Band[0].Frequency.size(), 39u);
}

TEST(DynDrvFit, MagnitudeCurvesUseTheMagnitudeRatio) {
  auto curve = test::MakeDriverCurve(defaults(), 500, 10, 20000, false);
  const TDynDrvBands b = PrepareDynDrvBands(*curve, defaults());
  EXPECT_FALSE(b.Complex);
  TDynDrvFitter f(defaults(), 0x3FF, b, 1);
  for (const TDynDrvVarEntry& e : f.Entries()) EXPECT_EQ(e.ErrorKind, fe_Magnitude);
}

TEST(DynDrvFit, SeededSearchImprovesAtEveryAcceptedStepAndFindsTheDriver) {
  for (const TDynDrvParams& truth : {defaults(), test::SecondDriver()}) {
    auto curve = test::MakeDriverCurve(truth);
    TDynDrvParams start = truth;
    start.fs *= 1.08;
    start.Qms *= 0.8;
    start.Qes *= 1.15;
    start.Re *= 0.95;
    start.fLow = 0.6 * truth.fs;
    start.fMin = 4 * truth.fs;
    const TDynDrvBands bands = PrepareDynDrvBands(*curve, start);
    TDynDrvFitter fit(start, bits({ve_fs, ve_Qms, ve_Qes, ve_Re}), bands, 12345);
    int32_t improvements = 0;
    // The spread-out draws close in slowly on correlated parameters.
    for (int32_t step = 0; step < 24000; ++step) {
      std::array<double, DynDrvEntryCount> before{};
      for (int32_t id = 0; id < DynDrvEntryCount; ++id) before[id] = fit.EntryError(id);
      if (!fit.Step()) continue;
      ++improvements;
      const int32_t id = fit.EntryIndex();
      ASSERT_LT(fit.EntryError(id), before[id]) << "step " << step;
    }
    EXPECT_GT(improvements, 20);
    const TDynDrvParams& r = fit.Params();
    EXPECT_NEAR(r.fs, truth.fs, 0.01 * truth.fs);
    EXPECT_NEAR(r.Qms, truth.Qms, 0.01 * truth.Qms);
    EXPECT_NEAR(r.Qes, truth.Qes, 0.01 * truth.Qes);
    EXPECT_NEAR(r.Re, truth.Re, 0.01 * truth.Re);
    // Values outside the search stay as they were.
    EXPECT_EQ(r.Le, start.Le);
    EXPECT_EQ(r.Bl, start.Bl);

    // The same seed gives the same run, another seed another one.
    TDynDrvFitter a(start, bits({ve_fs, ve_Qms, ve_Qes, ve_Re}), bands, 5);
    TDynDrvFitter b(start, bits({ve_fs, ve_Qms, ve_Qes, ve_Re}), bands, 5);
    TDynDrvFitter c(start, bits({ve_fs, ve_Qms, ve_Qes, ve_Re}), bands, 6);
    for (int32_t step = 0; step < 200; ++step) a.Step(), b.Step(), c.Step();
    EXPECT_EQ(a.Params(), b.Params());
    EXPECT_NE(a.Params(), c.Params());
  }
}

TEST(DynDrvFit, EntriesVisitedInTurnAndCollapsedRanges) {
  auto curve = test::MakeDriverCurve(defaults());
  TDynDrvParams start = defaults();
  start.Re2 = 0.0;  // a factor range around 0 is 0 .. 0
  const TDynDrvBands bands = PrepareDynDrvBands(*curve, start);
  TDynDrvFitter fit(start, bits({ve_Qms, ve_Re2, ve_Le}), bands, 7);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < 6; ++i) {
    fit.Step();
    order.push_back(fit.EntryIndex());
  }
  EXPECT_EQ(order, (std::vector<int32_t>{ve_Qms, ve_Re2, ve_Le, ve_Qms, ve_Re2, ve_Le}));
  EXPECT_EQ(fit.Entries()[ve_Re2].Range.Min, 0.0);
  EXPECT_EQ(fit.Entries()[ve_Re2].Range.Max, 0.0);
  EXPECT_EQ(fit.Params().Re2, 0.0);

  TDynDrvFitter none(start, 0, bands, 7);
  EXPECT_FALSE(none.HasActiveEntry());
  EXPECT_FALSE(none.Step());
  EXPECT_EQ(none.Params(), start);
}

}  // namespace
}  // namespace kelo
