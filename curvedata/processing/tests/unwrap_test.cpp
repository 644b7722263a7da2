#include "curvedata/processing/unwrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/tests/phase_fixtures.h"

namespace kelo {
namespace {

using namespace phasetest;

struct Parts {
  std::vector<double> Re, Im;
  void Add(double Mag, double Deg) {
    Re.push_back(Mag * std::cos(Deg * kDeg));
    Im.push_back(Mag * std::sin(Deg * kDeg));
  }
  // Exact parts, for values on the axes.
  void AddExact(double R, double I) {
    Re.push_back(R);
    Im.push_back(I);
  }
  std::vector<double> Unwrap() const {
    std::vector<double> P(Re.size(), -999.0);
    EXPECT_TRUE(UnwrapPhaseDeg(static_cast<int32_t>(Re.size()), Re, Im, P));
    return P;
  }
};

void ExpectPhases(const std::vector<double>& Got, const std::vector<double>& Want, double Tol = 1e-9) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t i = 0; i < Want.size(); ++i) EXPECT_NEAR(Got[i], Want[i], Tol) << "point " << i;
}

TEST(UnwrapPhaseDeg, FollowsThreeTurnsInBothDirections) {
  for (double Dir : {1.0, -1.0}) {
    Parts P;
    for (int k = 0; k <= 108; ++k) P.Add(1.0 + 0.001 * k, Dir * 10.0 * k);
    const auto Ph = P.Unwrap();
    for (size_t k = 0; k < Ph.size(); ++k) EXPECT_NEAR(Ph[k], Dir * 10.0 * static_cast<double>(k), 1e-9) << k;
  }
}

TEST(UnwrapPhaseDeg, StepsOfUpToHalfATurnGoTheShorterWay) {
  // A delay between the points of a log grid turns the phase by more than a
  // quarter turn per point; crossing 0 it must not count a turn. (Counting one
  // whenever such a step ends in the left half-plane made it a jump of more
  // than half a turn the other way, and the result of a walk depended on where
  // it started: 150-degree steps from 0.5 degrees jumped back by 210 at 1200.5.)
  for (double Step : {100.0, -100.0, 150.0, -150.0, 179.0, -179.0}) {
    for (double Start : {-60.0, 0.5, 60.0}) {
      SCOPED_TRACE(testing::Message() << "step " << Step << ", start " << Start);
      Parts P;
      for (int k = 0; k < 12; ++k) P.Add(1.0, Start + Step * k);
      const auto Ph = P.Unwrap();
      for (size_t k = 0; k < Ph.size(); ++k) ASSERT_NEAR(Ph[k], Start + Step * static_cast<double>(k), 1e-9) << k;
    }
  }
  // So does a run of zeros between two such points.
  Parts Z;
  for (auto [M, D] : std::vector<std::pair<double, double>>{{1, 40}, {0, 0}, {1, -100}, {1, -200}}) Z.Add(M, D);
  const auto Ph = Z.Unwrap();
  EXPECT_NEAR(Ph[2], -100.0, 1e-9);
  EXPECT_NEAR(Ph[3], -200.0, 1e-9);
}

TEST(UnwrapPhaseDeg, WeakPointsTakeTheBoundaryTheyLieOn) {
  struct Case {
    const char* Name;
    std::vector<std::pair<double, double>> Points;  // magnitude, degrees
    std::vector<double> Want;
  } Cases[] = {
      {"zero between a wrap up", {{1, 170}, {0, 0}, {1, -170}}, {170, 180, 190}},
      {"zero between a wrap down", {{1, -170}, {0, 0}, {1, 170}}, {-170, -180, -190}},
      {"run of zeros between a wrap", {{1, 160}, {1, 170}, {0, 0}, {0, 0}, {1, -170}, {1, -160}},
       {160, 170, 180, 180, 190, 200}},
      {"zero without a wrap", {{1, 10}, {0, 0}, {1, 20}}, {10, 0, 20}},
      {"zeros at the start", {{0, 0}, {0, 0}, {1, 100}, {1, 120}}, {0, 0, 100, 120}},
      {"zeros at the end", {{1, 170}, {1, -170}, {0, 0}, {0, 0}}, {170, 190, 360, 360}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Parts P;
    for (auto [M, D] : C.Points) P.Add(M, D);
    ExpectPhases(P.Unwrap(), C.Want);
  }
}

TEST(UnwrapPhaseDeg, ExactHalfTurnsFollowTheLastDirection) {
  // Values on the axes, so that the jumps are exactly 180 degrees.
  struct Case {
    const char* Name;
    std::vector<std::pair<double, double>> Points;  // re, im
    std::vector<double> Want;
  } Cases[] = {
      {"a first step down to -180 counts one turn up", {{1, 0}, {-1, -0.0}}, {0, 180}},
      {"and stays continuous on the way back", {{1, 0}, {-1, -0.0}, {1, 0}}, {0, 180, 360}},
      {"a first step up stays", {{0, -1}, {0, 1}}, {-90, 90}},
      {"after a turn up", {{-1, 0.1}, {-1, -0.1}, {0, 1}, {0, -1}}, {}},
      {"across a zero", {{0, 1}, {0, 0}, {0, -1}}, {90, 180, 270}},
      {"+180 and -180 alternating", {{-1, 0.0}, {-1, -0.0}, {-1, 0.0}, {-1, -0.0}}, {180, 180, 180, 180}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Parts P;
    for (auto [R, I] : C.Points) P.AddExact(R, I);
    const auto Ph = P.Unwrap();
    if (!C.Want.empty()) ExpectPhases(Ph, C.Want);
    for (size_t k = 1; k < Ph.size(); ++k) EXPECT_LE(std::fabs(Ph[k] - Ph[k - 1]), 180.0 + 1e-9) << k;
  }
  // After a turn down, a half turn down from 0 to -180 goes on downwards
  // (with no turn yet it would go up to +180).
  Parts P;
  for (auto [R, I] : std::vector<std::pair<double, double>>{{0, -1}, {-1, -0.0}, {0, 1}, {1, 0}, {-1, -0.0}})
    P.AddExact(R, I);
  ExpectPhases(P.Unwrap(), {-90, -180, -270, -360, -540});
}

TEST(UnwrapPhaseDeg, ZerosAndEmptyInput) {
  std::vector<double> Re(5, 0.0), Im(5, 0.0), Ph(5, 7.0);
  EXPECT_TRUE(UnwrapPhaseDeg(5, Re, Im, Ph));
  for (double p : Ph) EXPECT_EQ(p, 0.0);

  std::vector<double> Untouched{3.0};
  EXPECT_FALSE(UnwrapPhaseDeg(0, Re, Im, Untouched));
  EXPECT_FALSE(UnwrapPhaseDeg(-1, Re.data(), Im.data(), Untouched.data()));
  EXPECT_EQ(Untouched[0], 3.0);

  Parts One;
  One.Add(2, -135);
  ExpectPhases(One.Unwrap(), {-135});

  // A point that is not a number counts as weak and leaves the others alone.
  Parts Nan;
  Nan.Add(1, 170);
  Nan.AddExact(std::nan(""), 0.0);
  Nan.Add(1, -170);
  Nan.Add(1, -150);
  const auto NanPh = Nan.Unwrap();
  EXPECT_NEAR(NanPh[0], 170, 1e-9);
  EXPECT_NEAR(NanPh[2], 190, 1e-9);
  EXPECT_NEAR(NanPh[3], 210, 1e-9);
}

// A random walk of the phase with steps below a quarter turn and scattered runs
// of zeros: every strong point must come out as its true phase, and the weak
// points never a turn away from their neighbours.
TEST(UnwrapPhaseDeg, RandomWalkWithZerosKeepsTheTruePhase) {
  std::mt19937 Rng(12345);
  std::uniform_real_distribution<double> Step(-85.0, 85.0), Mag(0.5, 3.0), U(0.0, 1.0);
  for (int Trial = 0; Trial < 50; ++Trial) {
    Parts P;
    std::vector<double> Truth;
    std::vector<bool> Zero;
    double Phase = 360.0 * U(Rng) - 180.0;
    for (int k = 0; k < 400; ++k) {
      const bool IsZero = k > 0 && U(Rng) < 0.08;  // a zero does not move the phase
      P.Add(IsZero ? 0.0 : Mag(Rng), Phase);
      Truth.push_back(Phase);
      Zero.push_back(IsZero);
      if (!IsZero) Phase += Step(Rng);
    }
    const auto Ph = P.Unwrap();
    const double Shift = Ph[0] - Truth[0];
    EXPECT_NEAR(std::remainder(Shift, 360.0), 0.0, 1e-6);
    for (size_t k = 0; k < Ph.size(); ++k) {
      if (!Zero[k]) {
        ASSERT_NEAR(Ph[k] - Truth[k], Shift, 1e-6) << "trial " << Trial << " point " << k;
      }
      if (k > 0) {
        ASSERT_LE(std::fabs(Ph[k] - Ph[k - 1]), 270.0) << "trial " << Trial << " point " << k;
      }
    }
  }
}

// ---------------------------------------------------------------- curves

TEST(GetContinuousPhaseVector, OrdinaryComplexCurveIsUnwrapped) {
  // e^(-j 2 pi f T) over three turns.
  const double T = 1e-3;
  auto C = ComplexCurve(Axis(301, 0.0, 10.0), [&](double f) {
    return TComplex{std::cos(-2 * kPi * f * T), std::sin(-2 * kPi * f * T)};
  });
  TZahlVector Ph;
  GetContinuousPhaseVector(*C, Ph, 0.0);
  ASSERT_EQ(Ph.size(), 301u);
  for (int i = 0; i < 301; ++i) EXPECT_NEAR(Ph[static_cast<size_t>(i)], -360.0 * i * 10.0 * T, 0.5) << i;
  EXPECT_GT(Ph[0], -360.0);
  EXPECT_LT(Ph[0], 360.0);

  // Up to an abscissa: one point beyond it, the rest untouched.
  TZahlVector Part(301, 42.0);
  GetContinuousPhaseVector(*C, Part, 95.0);
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(Part[static_cast<size_t>(i)], Ph[static_cast<size_t>(i)], 1e-4);  // smoothing ends differ
  EXPECT_EQ(Part[11], 42.0);
}

TEST(GetContinuousPhaseVector, EachPointKeepsItsOwnPhaseWholeTurnsApart) {
  // Unwrapping adds whole turns: the five-point smoothing only decides them.
  // Taken as the phase itself, it turned the ends of a delay by degrees, and
  // the magnitude-and-phase curve no longer held the values it was made from.
  struct Case {
    const char* Name;
    std::vector<double> X;
    std::function<TComplex(double)> Z;
  } Cases[] = {
      {"1 ms on 100 Hz steps", Axis(11, 50.0, 100.0),
       [](double F) { return TComplex{2.0 * std::cos(-2 * kPi * F * 1e-3), 2.0 * std::sin(-2 * kPi * F * 1e-3)}; }},
      {"three turns in steps of 10 degrees, the magnitude swinging", Axis(109, 0.0, 1.0),
       [](double K) {
         const double M = 1.0 + 0.5 * std::sin(K / 5.0);
         return TComplex{M * std::cos(K * 10.0 * kDeg), M * std::sin(K * 10.0 * kDeg)};
       }},
      {"a zero between strong points", Axis(7, 0.0, 1.0), [](double K) {
         if (K == 3.0) return TComplex{};
         const double D = (150.0 + 10.0 * K) * kDeg;
         return TComplex{std::cos(D), std::sin(D)};
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Curve = ComplexCurve(C.X, C.Z);
    TZahlVector Ph;
    GetContinuousPhaseVector(*Curve, Ph, 0.0);
    double Prev = std::nan("");
    for (size_t i = 0; i < C.X.size(); ++i) {
      const TComplex V = C.Z(C.X[i]);
      if (V.Re == 0.0 && V.Im == 0.0) continue;
      const double Own = std::atan2(V.Im, V.Re) / kDeg;
      ASSERT_NEAR(std::remainder(Ph[i] - Own, 360.0), 0.0, 1e-9) << "point " << i;
      if (!std::isnan(Prev)) {
        ASSERT_LT(std::fabs(Ph[i] - Prev), 180.0) << "point " << i;
      }
      Prev = Ph[i];
    }
    // Converted in place and read back: the values it was made from.
    ContinuousPhaseCurve(*Curve);
    for (size_t i = 0; i < C.X.size(); ++i) {
      TComplex Back;
      Curve->GetScaledValue(static_cast<int32_t>(i), false, Back);
      const TComplex V = C.Z(C.X[i]);
      ASSERT_NEAR(Back.Re, V.Re, 1e-12) << "point " << i;
      ASSERT_NEAR(Back.Im, V.Im, 1e-12) << "point " << i;
    }
  }
}

TEST(GetContinuousPhaseVector, PolarCurvesGiveTheirScaledPhaseShortCurvesTheWrappedOne) {
  auto P = PolarCurve(Axis(6, 1.0, 1.0), [](double) { return 2.0; }, [](double f) { return 500.0 * f; });
  TZahlVector Ph;
  GetContinuousPhaseVector(*P, Ph, 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(Ph[static_cast<size_t>(i)], 500.0 * (i + 1));
  P->Scaling.PhaseCorrection.InvertPhase = true;
  GetContinuousPhaseVector(*P, Ph, 0.0);
  EXPECT_DOUBLE_EQ(Ph[2], -1500.0);

  auto Two = ComplexCurve({1.0, 2.0}, [](double f) { return f < 1.5 ? TComplex{-1, 0.01} : TComplex{-1, -0.01}; });
  GetContinuousPhaseVector(*Two, Ph, 0.0);
  EXPECT_NEAR(Ph[0], 179.43, 0.01);
  EXPECT_NEAR(Ph[1], -179.43, 0.01);  // wrapped, not unwrapped

  auto Real = RealCurve({1, 2, 3, 4}, [](double f) { return f < 2.5 ? 1.0 : -1.0; });
  GetContinuousPhaseVector(*Real, Ph, 0.0);
  EXPECT_NEAR(Ph[0], 0.0, 1e-12);
}

}  // namespace
}  // namespace kelo
