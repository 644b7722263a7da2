/*
 * Checks the decay computation on signals whose result is known in advance: an impulse has a flat
 * spectrum, and nothing remains once the edge has passed it. The window helpers are tested on
 * their own first. The full computation then fills a list of curves made by the fixture, from a
 * time response or a spectrum, with and without resampling, and once with an abort. Comparing
 * magnitudes keeps the phase caused by the impulse's position out of the checks.
 */
#include "curves_window/core/decay_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"

namespace kelo {
namespace {

constexpr double Fs = 48000.0;

// A time response of N samples at 48 kHz: a unit impulse at sample At.
std::unique_ptr<TCurveDataGraph> impulseAt(int32_t N, int32_t At) {
  auto c = std::make_unique<TCurveDataGraph>(nullptr, N, false, "Impulse");
  for (int32_t i = 0; i < N; ++i) c->AddPoint(i / Fs, i == At ? 1.0 : 0.0, 0.0);
  c->UpdateXRange();
  c->SetDomainType(dom_Time);
  c->XUnit = ut_Time;
  return c;
}

double magnitude(const TCurveDataGraph& C, int32_t I) {
  TComplex v;
  C.GetPoint(I, v);
  return std::hypot(v.Re, v.Im);
}

// With NumFrequencies at 0 the computation returns before resampling and smoothing, so the tests
// see the plain transform.
TWekDecayParamRec plainRecord(int32_t Slices) {
  TWekDecayParamRec r;
  r.NumCurves = Slices;
  r.RaiseTime = 0.0;
  r.InvertYAxis = false;
  r.NumFrequencies = 0;  // spectra as the transform gives them
  return r;
}

// Preferences are set up before each test. makeGrid has to run before the computation, which fills
// curves the list already holds.
class DecaySpectrumTest : public ::testing::Test {
 protected:
  void SetUp() override { InitProcPreferences(); }
  TCurveDataListGraph list{nullptr};
  void makeGrid(int32_t Curves) { list.CreateCurves(0, Curves, TDataKindRec{}, true, ut_Frequency, ut_SCI); }
};

// Kind 2 and soft flags of 0 and 1 are values that survive both conversions, so the last line can
// demand an equal record.
TEST(DecayWindowRecordTest, RecordsConvertBothWays) {
  TDecayProcessWindow w;
  w.Active = true;
  w.EdgeKind = 2;
  w.A1 = 0.001;
  w.A2 = 0.002;
  w.A3 = 0.09;
  w.A4 = 0.08;
  w.S1 = 1;
  w.S2 = 0;
  w.Further = true;
  const TProcWinRec r = ToProcWinRec(w);
  EXPECT_TRUE(r.Active);
  EXPECT_EQ(r.Kind, 2);
  EXPECT_EQ(r.LowerA, 0.001);  // outer lower edge
  EXPECT_EQ(r.LowerB, 0.002);
  EXPECT_EQ(r.UpperA, 0.09);  // outer upper edge
  EXPECT_EQ(r.UpperB, 0.08);
  EXPECT_TRUE(r.LowerSoft);
  EXPECT_FALSE(r.UpperSoft);
  EXPECT_TRUE(r.OnlyPhase);
  EXPECT_EQ(ToDecayProcessWindow(r), w);
}

TEST(DecayWindowRecordTest, WindowWeightsAndCropsToItsOuterEdges) {
  auto c = std::make_unique<TCurveDataGraph>(nullptr, 100, false, "Ones");
  for (int32_t i = 0; i < 100; ++i) c->AddPoint(i / Fs, 1.0, 0.0);
  c->UpdateXRange();
  TProcWinRec w;
  w.Active = true;
  w.Kind = 2;
  w.LowerA = 10 / Fs;  // hard edges from sample 10 to sample 20, ramp to 40
  w.LowerB = 10 / Fs;
  w.UpperB = 20 / Fs;
  w.UpperA = 40 / Fs;
  w.UpperSoft = true;
  ApplyWindowAndCrop(w, *c);
  // Samples 10 to 40 inclusive make 31 points. Index i is now sample 10 + i, so index 20 is sample
  // 30, midway between the edges at 20 and 40.
  ASSERT_EQ(c->GetPointCount(), 31);
  EXPECT_NEAR(c->GetX(0), 10 / Fs, 1e-12);
  EXPECT_NEAR(magnitude(*c, 0), 1.0, 1e-12);
  EXPECT_NEAR(magnitude(*c, 10), 1.0, 1e-12);
  EXPECT_NEAR(magnitude(*c, 20), 0.5, 1e-9);  // half way down the cosine ramp
  // Sample 40 sits on the outer edge: its weight is 0, yet the crop keeps it, since a point must
  // lie beyond the edge to be dropped.
  EXPECT_NEAR(magnitude(*c, 30), 0.0, 1e-12);
  EXPECT_FALSE(c->ProcessWindow.Active);  // the window is baked in, not left on the curve

  auto d = impulseAt(50, 3);
  ApplyWindowAndCrop(TProcWinRec{}, *d);  // an inactive window changes nothing
  EXPECT_EQ(d->GetPointCount(), 50);
}

// 20 doubled ten times is 20480; -400 to -100 is a factor of 4, so 2 octaves. A range touching or
// crossing 0 has no finite ratio.
TEST(DecayWindowRecordTest, OctavesOfARange) {
  EXPECT_DOUBLE_EQ(DecayRangeOctaves({20.0, 20480.0}), 10.0);
  EXPECT_DOUBLE_EQ(DecayRangeOctaves({-400.0, -100.0}), 2.0);
  EXPECT_EQ(DecayRangeOctaves({0.0, 1000.0}), 0.0);
  EXPECT_EQ(DecayRangeOctaves({-10.0, 10.0}), 0.0);
}

TEST_F(DecaySpectrumTest, AnImpulseGivesAFlatFirstSpectrumAndSilenceBehindIt) {
  constexpr int32_t N = 1024, Slices = 8;
  auto src = impulseAt(N, 5);
  makeGrid(Slices);
  TRange out;
  int32_t steps = 0;
  DecaySpectrumOfCurve(plainRecord(Slices), *src, list, out, [&](int32_t S, bool&) { steps += S; });
  ASSERT_EQ(list.GetCount(), Slices);
  EXPECT_EQ(steps, Slices);
  const double df = Fs / N;
  // The lowest point is the first bin above 0, 48000 / 1024 = 46.875 Hz, and the highest is bin
  // 512 at 24000 Hz, which makes N / 2 points.
  EXPECT_NEAR(out.Min, df, 1e-9);
  EXPECT_NEAR(out.Max, (N / 2) * df, 1e-6);
  // Edge positions spread evenly over the time range, first at its start.
  EXPECT_NEAR(list.GetCurve(0)->GetParamValue(), 0.0, 1e-12);
  for (int32_t i = 1; i < Slices; ++i)
    EXPECT_GT(list.GetCurve(i)->GetParamValue(), list.GetCurve(i - 1)->GetParamValue());
  const TCurveDataGraph& first = *list.GetCurve(0);
  ASSERT_EQ(first.GetPointCount(), N / 2);
  EXPECT_TRUE(first.IsComplex());
  const double m0 = magnitude(first, 0);
  EXPECT_GT(m0, 0.0);
  for (int32_t k = 0; k < first.GetPointCount(); k += 37) EXPECT_NEAR(magnitude(first, k), m0, 1e-9 * m0) << k;
  // Every later edge lies behind the impulse: nothing is left to transform.
  for (int32_t i = 1; i < Slices; ++i)
    for (int32_t k = 0; k < N / 2; k += 51) EXPECT_LT(magnitude(*list.GetCurve(i), k), 1e-9 * m0) << i << " " << k;
}

TEST_F(DecaySpectrumTest, InvertedAxisNegatesPositionsAndResamplingFollowsTheRecord) {
  auto src = impulseAt(2048, 0);
  makeGrid(4);
  TWekDecayParamRec r = plainRecord(4);
  r.InvertYAxis = true;
  r.NumFrequencies = 50;
  r.FreqAxisType = st_LogPos;
  r.FreqRange = TRange{100.0, 10000.0};
  r.Smoothed = true;
  TRange out;
  DecaySpectrumOfCurve(r, *src, list, out, [](int32_t, bool&) {});
  EXPECT_EQ(out, r.FreqRange);
  for (int32_t i = 0; i < 4; ++i) {
    const TCurveDataGraph& c = *list.GetCurve(i);
    // The first edge is at 0 and stays there when negated, so the check cannot be strict.
    EXPECT_LE(c.GetParamValue(), 0.0);
    ASSERT_EQ(c.GetPointCount(), 50) << i;
    EXPECT_NEAR(c.GetX(0), 100.0, 1e-6);
    EXPECT_NEAR(c.GetX(49), 10000.0, 1e-3);
  }
}

TEST_F(DecaySpectrumTest, ASpectrumIsTurnedIntoItsImpulseResponseFirst) {
  // The flat spectrum of a unit impulse: the decay of its impulse response is flat again.
  constexpr int32_t K = 513;
  auto spectrum = std::make_unique<TCurveDataGraph>(nullptr, K, true, "Flat");
  // 512 steps of 46.875 Hz end at 24000 Hz, the grid of a 1024-sample response at 48 kHz.
  for (int32_t k = 0; k < K; ++k) spectrum->AddPoint(k * 46.875, 1.0, 0.0);
  spectrum->UpdateXRange();
  spectrum->SetDomainType(dom_Frequency);
  makeGrid(3);
  TRange out;
  DecaySpectrumOfCurve(plainRecord(3), *spectrum, list, out, [](int32_t, bool&) {});
  const TCurveDataGraph& first = *list.GetCurve(0);
  ASSERT_GT(first.GetPointCount(), 10);
  const double m0 = magnitude(first, 1);
  EXPECT_GT(m0, 0.0);
  // The tolerance is wider than for a time source because the values pass through two transforms.
  for (int32_t k = 1; k < first.GetPointCount(); k += 29) EXPECT_NEAR(magnitude(first, k), m0, 1e-6 * m0) << k;
}

TEST_F(DecaySpectrumTest, AbortStopsWithTheAbortMessage) {
  auto src = impulseAt(4096, 0);
  makeGrid(50);
  TRange out;
  int32_t calls = 0;
  try {
    // The third call asks for the abort and later ones keep asking. Fewer than 10 calls for 50
    // spectra shows that the work stopped early.
    DecaySpectrumOfCurve(plainRecord(50), *src, list, out, [&](int32_t, bool& Abort) { Abort = ++calls >= 3; });
    FAIL() << "no abort";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "The process has been aborted");
  }
  EXPECT_LT(calls, 10);
}

}  // namespace
}  // namespace kelo
