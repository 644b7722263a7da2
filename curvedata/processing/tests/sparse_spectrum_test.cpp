// Transforms of a sparse level-and-phase spectrum, as published measurements
// come: 180 points spread logarithmically from 20 Hz to 20 kHz, the phase
// turning by up to about 100 degrees from point to point at the top because
// of the acoustic delay. The resampling onto the transform's grid must keep
// their level.
#include <gtest/gtest.h>

#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/tests/transform_fixtures.h"
#include "foundation/math/interpolation.h"

namespace kelo {
namespace {

using test::ComplexCurve;
using test::EmptyCurve;
using testsupport::LogAxis;

constexpr double kDelay = 0.3e-3;

double PhaseDeg(const TComplex& V) { return std::atan2(V.Im, V.Re) * 180.0 / test::kPi; }

// A two-way loudspeaker in a box: second-order high-pass at 55 Hz, a gentle
// presence rise, first-order roll-off at 18 kHz, 0.3 ms of flight time.
TComplex Speaker(double F) {
  const TComplex S{0.0, F};
  auto div = [](const TComplex& A, const TComplex& B) {
    const double D = B.Re * B.Re + B.Im * B.Im;
    return TComplex{(A.Re * B.Re + A.Im * B.Im) / D, (A.Im * B.Re - A.Re * B.Im) / D};
  };
  auto mul = [](const TComplex& A, const TComplex& B) {
    return TComplex{A.Re * B.Re - A.Im * B.Im, A.Re * B.Im + A.Im * B.Re};
  };
  const double F0 = 55.0, Q = 0.8;
  const TComplex S2 = mul(S, S);
  const TComplex Hp = div(S2, TComplex{S2.Re + F0 * F0, S2.Im + S.Im * F0 / Q});
  const TComplex Rise = div(TComplex{1.0, F / 2000.0}, TComplex{1.0, F / 3000.0});
  const TComplex Lp = div(TComplex{1.0, 0.0}, TComplex{1.0, F / 18000.0});
  const double W = -2.0 * test::kPi * F * kDelay;
  return mul(mul(mul(Hp, Rise), Lp), TComplex{2.0 * std::cos(W), 2.0 * std::sin(W)});
}

std::unique_ptr<TCurveDataGraph> SparseSpectrum() {
  auto C = ComplexCurve(LogAxis(180, 20.0, std::pow(1000.0, 1.0 / 179.0)), Speaker);
  C->SetDomainType(dom_Frequency);
  return C;
}

double LevelAt(const TCurveDataBase& C, double F) {
  TComplex V;
  C.GetDisplayValueAtX(bt_LeveldB, false, F, false, V);
  return V.Re;
}

// The largest level difference of Result's points from Source's level, 100 Hz to 10 kHz.
double WorstLevelError(const TCurveDataBase& Result, const TCurveDataBase& Source) {
  double Worst = 0.0;
  int32_t Compared = 0;
  for (int32_t i = 0; i < Result.GetPointCount(); ++i) {
    const double F = Result.GetX(i);
    if (F < 100.0 || F > 10000.0) continue;
    TComplex V;
    Result.GetDisplayValue(bt_LeveldB, i, false, V);
    Worst = std::max(Worst, std::fabs(V.Re - LevelAt(Source, F)));
    ++Compared;
  }
  EXPECT_GT(Compared, 1000);
  return Worst;
}

// The program's defaults: natural norming, grounded both ways.
TFourierParamRec Defaults() {
  TFourierParamRec P;
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  return P;
}

TEST(SparseSpectrum, MinimumPhaseKeepsTheLevel) {
  auto Src = SparseSpectrum();
  // The phase really turns fast between points at the top.
  TComplex A, B;
  Src->GetScaledValue(178, false, A);
  Src->GetScaledValue(179, false, B);
  ASSERT_GT(std::fabs(std::remainder(PhaseDeg(B) - PhaseDeg(A), 360.0)), 80.0);
  auto Dst = EmptyCurve();
  TRange Out;
  HilbertCurveFromSpectrum(Defaults(), *Src, *Dst, Out, {});
  EXPECT_LT(WorstLevelError(*Dst, *Src), 0.1);
}

TEST(SparseSpectrum, FourierResponseAndBackKeepsTheLevel) {
  auto Src = SparseSpectrum();
  auto Time = EmptyCurve();
  auto Back = EmptyCurve();
  TRange Out;
  FourierCurveFreqToTime(Defaults(), *Src, *Time, Out, {});
  Time->SetDomainType(dom_Time);
  FourierCurveTimeToFreq(Defaults(), *Time, *Back, Out, {});
  EXPECT_LT(WorstLevelError(*Back, *Src), 0.1);
  // The flight time is still there: the impulse peaks at 0.3 ms.
  int32_t Peak = 0;
  for (int32_t i = 1; i < Time->GetPointCount(); ++i)
    if (std::fabs(test::PointOf(*Time, i).Re) > std::fabs(test::PointOf(*Time, Peak).Re)) Peak = i;
  EXPECT_NEAR(Time->GetX(Peak), kDelay, 0.05e-3);
}

TEST(SparseSpectrum, DenseDataAreSampledAsBefore) {
  // An equidistant spectrum whose phase turns 4 degrees per point: the transform
  // grid lies between its points, which are interpolated in real and imaginary part.
  auto Src = ComplexCurve(testsupport::Axis(300, 0.0, 7.0), [](double F) {
    const double P = 4.0 / 7.0 * F * test::kPi / 180.0;
    return TComplex{(1.0 + F / 500.0) * std::cos(P), (1.0 + F / 500.0) * std::sin(P)};
  });
  TTransformPrep Prep;
  TFourierParamRec P = Defaults();
  P.DoInverse = 1;
  PrepareTransform(*Src, 0, 299, P, TRange{0.0, 299 * 7.0}, Prep);
  ASSERT_EQ(Prep.Mode, sm_Interpolated);
  std::vector<double> Work(2 * static_cast<size_t>(Prep.N));
  SampleCurve(*Src, Prep.N, Prep, wl_Complex, Work.data());
  for (int32_t i = 1; i + 1 < Prep.N; i += 37) {
    const double X = Prep.Start + i * Prep.Dx;
    const int32_t k = Src->IndexAt(X);
    const TComplex Want =
        InterpolateComplexLinear(test::PointOf(*Src, k), test::PointOf(*Src, k + 1), X, Src->GetX(k), Src->GetX(k + 1));
    EXPECT_DOUBLE_EQ(Work[2 * static_cast<size_t>(i)], Want.Re) << X;
    EXPECT_DOUBLE_EQ(Work[2 * static_cast<size_t>(i) + 1], Want.Im) << X;
  }
}

}  // namespace
}  // namespace kelo
