// Level-and-phase responses as measurements come: log-spaced from about 20 Hz
// to 20 kHz at 1/24 or 1/48 octave, from a round or an odd start, with the
// phase turning by up to half a turn between points at the top (the flight
// time). Each result is held against the analytic value of the filter.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/tests/phase_fixtures.h"

namespace kelo {
namespace {

using namespace phasetest;
using Cx = std::complex<double>;
using Response = std::function<Cx(double)>;

// Second-order high-pass at 100 Hz, Q 0.707.
Cx HighPass(double F) {
  const Cx S(0.0, F / 100.0);
  return S * S / (S * S + S / 0.707 + 1.0);
}
// Its phase, continuous from 180 degrees at 0 Hz down to 0.
double HighPassPhaseDeg(double F) {
  const double U = F / 100.0;
  return 180.0 - std::atan2(U / 0.707, 1.0 - U * U) / kDeg;
}
Cx Delay(double F, double T) { return std::exp(Cx(0.0, -2.0 * kPi * F * T)); }

// Points F0 * 2^(k / PerOctave) up to F1.
std::vector<double> LogGrid(double F0, double F1, double PerOctave) {
  std::vector<double> X;
  for (int k = 0;; ++k) {
    const double F = F0 * std::exp2(k / PerOctave);
    if (F > F1 * (1.0 + 1e-12)) break;
    X.push_back(F);
  }
  return X;
}

std::unique_ptr<TCurveDataGraph> Measured(const std::vector<double>& X, const Response& H) {
  return ComplexCurve(X, [&](double F) {
    const Cx V = H(F);
    return TComplex{V.real(), V.imag()};
  });
}

TEST(LogSpacedContinuousPhase, IsTheResponsesOwnPhaseUnwrapped) {
  // Up to 105 degrees from point to point at the top: unwrapped by the shorter
  // way, and each point keeps its own phase (no smoothing of its value).
  struct Case {
    double Start, PerOctave, T;
  } Cases[] = {{20.5078, 24, 0.3e-3}, {20.0, 48, 1e-3}, {20.5078, 48, 1e-3}, {20.0, 96, 2e-3}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Start << " Hz, 1/" << C.PerOctave << " octave, " << C.T << " s");
    auto Src = Measured(LogGrid(C.Start, 20000.0, C.PerOctave), [&](double F) { return HighPass(F) * Delay(F, C.T); });
    auto Dst = EmptyCurve(true);
    ContinuousPhaseCurveCopy(*Src, *Dst, true);
    ASSERT_EQ(Dst->GetPointCount(), Src->GetPointCount());
    EXPECT_TRUE(Dst->IsContinuousPhase());
    for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
      const double F = Dst->GetX(i);
      ASSERT_NEAR(PointOf(*Dst, i).Im, HighPassPhaseDeg(F) - 360.0 * F * C.T, 1e-9) << F << " Hz";
      ASSERT_NEAR(PointOf(*Dst, i).Re, std::abs(HighPass(F)), 1e-12) << F << " Hz";
    }
  }
}

}  // namespace
}  // namespace kelo
