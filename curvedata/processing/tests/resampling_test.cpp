// Triangular-weight resampling: kernels on arrays, the grids on single
// curves, and the list routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/resampling.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/math/numeric.h"
#include "transform_fixtures.h"

namespace kelo {
namespace {

using test::Axis;
using test::MessageOf;
using test::PointOf;
using test::RealCurve;

std::vector<double> Abscissae(const TCurveDataBase& C) {
  std::vector<double> X;
  for (int32_t i = 0; i < C.GetPointCount(); ++i) X.push_back(C.GetX(i));
  return X;
}

double ValueOf(const TCurveDataBase& C, int32_t i) {
  TComplex V;
  C.GetScaledValue(i, true, V);
  return V.Re;
}

TResamplingRec Defaults() {
  TResamplingRec R;
  InitResamplingRec(R);
  return R;
}

TEST(ResamplingKernel, SegmentWeightsInClosedForm) {
  // y = 1 + x on [0, 2] against the interval [0, 4]: falling weight (4 - x)/4, rising x/4.
  TComplex F, R;
  IntegrateSegmentWeights({1.0, 2.0}, {3.0, 6.0}, 0.0, 2.0, 0.0, 4.0, F, R);
  // integral (1 + x)(4 - x)/4 over [0, 2] = (8 + 6 - 8/3)/4; the imaginary part is twice y.
  EXPECT_NEAR(F.Re, (8.0 + 6.0 - 8.0 / 3.0) / 4.0, 1e-14);
  EXPECT_NEAR(R.Re, (2.0 + 8.0 / 3.0) / 4.0, 1e-14);
  EXPECT_NEAR(F.Im, 2.0 * F.Re, 1e-14);
  EXPECT_NEAR(R.Im, 2.0 * R.Re, 1e-14);
}

TEST(ResamplingKernel, WeightAreas) {
  EXPECT_DOUBLE_EQ(HalfSpan(2.0, 5.0), 1.5);
  // Unclipped: the full half on the clipped side as well.
  EXPECT_DOUBLE_EQ(HatAreaRightClipped(100.0, 6.0, 4.0, 2.0), 2.0);
  EXPECT_DOUBLE_EQ(HatAreaLeftClipped(-100.0, 2.0, 4.0, 6.0), 2.0);
  // Clipped at the point itself: only the inner half.
  EXPECT_DOUBLE_EQ(HatAreaRightClipped(4.0, 6.0, 4.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(HatAreaLeftClipped(4.0, 2.0, 4.0, 6.0), 1.0);
  // Clipped half way: the outer part from 4 to 5 under the weight (6 - x)/2 is 0.75.
  EXPECT_DOUBLE_EQ(HatAreaRightClipped(5.0, 6.0, 4.0, 2.0), 1.75);
  EXPECT_DOUBLE_EQ(HatAreaLeftClipped(3.0, 2.0, 4.0, 6.0), 1.75);
}

// The fast grid walk against a point-by-point integration over every data segment.
TEST(ResamplingKernel, GridWalkEqualsPointByPointIntegration) {
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> U(-1.0, 1.0);
  for (int Trial = 0; Trial < 20; ++Trial) {
    const int32_t N = 50 + Trial * 37;
    std::vector<double> X(static_cast<size_t>(N));
    TPairVector Y(static_cast<size_t>(N));
    double x = 10.0 * U(Rng);
    for (int32_t i = 0; i < N; ++i) {
      x += 0.01 + std::fabs(U(Rng));
      X[static_cast<size_t>(i)] = x;
      Y[static_cast<size_t>(i)] = TComplex{U(Rng), U(Rng)};
    }
    // A grid finer or coarser than the data, reaching past the data on both sides.
    const int32_t M = 3 + (Trial * 13) % 150;
    const double G0 = X.front() - 2.0 * std::fabs(U(Rng)), G1 = X.back() + 2.0 * std::fabs(U(Rng));
    std::vector<double> G(static_cast<size_t>(M));
    for (int32_t i = 0; i < M; ++i) G[static_cast<size_t>(i)] = G0 + (G1 - G0) * i / (M - 1);
    const double Step = (G1 - G0) / (M - 1);
    const TRange Range{G0 + 0.3 * Step, G1 - 0.6 * Step};
    const THatData Data(X.data(), Y.data(), N);
    for (bool Leftwards : {false, true}) {
      TPairVector Fast(static_cast<size_t>(M));
      ResampleOnGrid(Data, Range, G.data(), M, G0 - Step, G1 + Step, Leftwards,
                     [&](int32_t i, const TComplex& V) { Fast[static_cast<size_t>(i)] = V; });
      const TPairVector Ref = ResampleOnGridNaive(X.data(), Y.data(), N, Range, G, G0 - Step, G1 + Step);
      for (int32_t i = 0; i < M; ++i) {
        EXPECT_NEAR(Fast[static_cast<size_t>(i)].Re, Ref[static_cast<size_t>(i)].Re, 1e-12) << Trial << " " << i;
        EXPECT_NEAR(Fast[static_cast<size_t>(i)].Im, Ref[static_cast<size_t>(i)].Im, 1e-12) << Trial << " " << i;
      }
    }
  }
}

TEST(ResampleCurve, StraightLineOnALinearGrid) {
  // 1001 points at spacing 1 to 11 points: dx = 100, each value the mean over +-100.
  const double A = 3.0, B = 0.5;
  auto C = RealCurve(Axis(1001, 0.0, 1.0), [&](double x) { return A + B * x; });
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 11;
  ResampleCurveLinear(R, *C, TRange{0.0, 1000.0}, nullptr);
  ASSERT_EQ(C->GetPointCount(), 11);
  for (int32_t i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(C->GetX(i), 100.0 * i);
  for (int32_t i = 1; i < 10; ++i) EXPECT_NEAR(ValueOf(*C, i), A + B * C->GetX(i), 1e-9) << i;
  // The end points see one half of the weight: the mean lies a third of dx inside.
  EXPECT_NEAR(ValueOf(*C, 0), A + B * (0.0 + 100.0 / 3.0), 1e-9);
  EXPECT_NEAR(ValueOf(*C, 10), A + B * (1000.0 - 100.0 / 3.0), 1e-9);
  EXPECT_EQ(C->History, "Resampling, linear to N=11, dx=100");
}

TEST(ResampleCurve, GridBeyondTheDataFallsToZero) {
  auto C = RealCurve(Axis(51, 0.0, 1.0), [](double) { return 1.0; });
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 11;
  ResampleCurveLinear(R, *C, TRange{0.0, 100.0}, nullptr);
  ASSERT_EQ(C->GetPointCount(), 11);
  EXPECT_NEAR(ValueOf(*C, 4), 1.0, 1e-12);
  EXPECT_NEAR(ValueOf(*C, 5), 0.5, 1e-12);  // the data end at this grid point
  for (int32_t i = 6; i < 11; ++i) EXPECT_EQ(ValueOf(*C, i), 0.0) << i;
}

// A constant that covers the whole range stays that constant on every grid.
TEST(ResampleCurve, ConstantStaysConstantOnEveryGrid) {
  struct Case {
    const char* Name;
    int32_t Type;
    int32_t SpecType;
    bool Zero;
    TRange Range;
    double Start;
  } Cases[] = {
      {"linear", rat_Linear, lst_NumPoints, false, {-30.0, 900.0}, 0.0},
      {"linear by interval", rat_Linear, lst_Interval, false, {-30.0, 900.0}, 0.0},
      {"zero symmetric", rat_Linear, lst_NumPoints, true, {-30.0, 900.0}, 0.0},
      {"log", rat_Log, gst_NumPoints, false, {20.0, 900.0}, 20.0},
      {"log by points per octave", rat_Log, gst_PtsPerOct, false, {-900.0, 900.0}, 5.0},
      {"iso", rat_Log, gst_IsoBars, false, {20.0, 900.0}, 20.0},
      {"arsinh", rat_ArSinh, 0, false, {-30.0, 900.0}, 0.0},
  };
  for (const Case& K : Cases) {
    auto C = RealCurve(Axis(2001, -1000.0, 1.0), [](double) { return 2.5; });
    TResamplingRec R = Defaults();
    R.AbscType = K.Type;
    R.LinSpecType = K.Type == rat_Linear ? K.SpecType : 0;
    R.LogSpecType = K.Type == rat_Log ? K.SpecType : 0;
    R.Interval_Lin = 7.0;
    R.Zero_Lin = K.Zero;
    R.NumPoints_Lin = 40;
    R.NumPoints_Log = 30;
    R.NumPoints_Lig = 30;
    ResampleCurve(R, *C, K.Range, K.Start, nullptr);
    ASSERT_GT(C->GetPointCount(), 2) << K.Name;
    const std::vector<double> X = Abscissae(*C);
    for (size_t i = 1; i < X.size(); ++i) EXPECT_LT(X[i - 1], X[i]) << K.Name;
    for (int32_t i = 0; i < C->GetPointCount(); ++i) {
      // The zero-symmetric grid's short side reaches past the range: its points
      // there and the one whose weight the range cuts keep full areas.
      if (K.Zero && C->GetX(i) - (X[1] - X[0]) < K.Range.Min) continue;
      EXPECT_NEAR(ValueOf(*C, i), 2.5, 1e-9) << K.Name << " at " << C->GetX(i);
    }
  }
}

TEST(ResampleCurve, ZeroSymmetricGridLaidOutFromZero) {
  auto C = RealCurve(Axis(111, -1.0, 0.1), [](double x) { return 1.0 + x; });
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 11;
  R.Zero_Lin = true;
  ASSERT_TRUE(ResampleIsZeroSymmetric(R, C.get()));
  ResampleCurveLinearZeroSym(R, *C, TRange{-1.0, 10.0}, nullptr);
  ASSERT_EQ(C->GetPointCount(), 21);
  for (int32_t i = 0; i < 21; ++i) EXPECT_NEAR(C->GetX(i), i - 10.0, 1e-12);
  for (int32_t i = 0; i <= 8; ++i) EXPECT_EQ(ValueOf(*C, i), 0.0) << C->GetX(i);  // -2 and below: no data
  EXPECT_NE(ValueOf(*C, 9), 0.0);
  for (int32_t i = 10; i < 20; ++i) EXPECT_NEAR(ValueOf(*C, i), 1.0 + C->GetX(i), 1e-9);
  EXPECT_EQ(C->History, "Resampling, linear to N=21, dx=1 (zero sym)");
}

TEST(ResampleCurve, LogGridOnBothSidesWithAndWithoutZero) {
  for (bool Zero : {false, true}) {
    auto C = RealCurve(Axis(2001, -1000.0, 1.0), [](double x) { return 5.0 + 0.001 * x; });
    TResamplingRec R = Defaults();
    R.AbscType = rat_Log;
    R.NumPoints_Log = 3;
    R.Zero_Log = Zero;
    ResampleCurveLog(R, *C, TRange{-1000.0, 1000.0}, 10.0, nullptr);
    std::vector<double> Want{-1000.0, -100.0, -10.0, 10.0, 100.0, 1000.0};
    if (Zero) Want.insert(Want.begin() + 3, 0.0);
    const std::vector<double> X = Abscissae(*C);
    ASSERT_EQ(X.size(), Want.size());
    for (size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(X[i], Want[i], 1e-9);
    if (Zero) {
      EXPECT_NEAR(ValueOf(*C, 3), 5.0, 1e-12);  // the value at zero, interpolated
    }
    EXPECT_EQ(C->History, Zero ? "Resampling, log to N=7, PtsPerOct=0.301 (zero point added)"
                               : "Resampling, log to N=6, PtsPerOct=0.301");
  }
  // Neither side in the range.
  auto C = RealCurve(Axis(11, 0.0, 1.0), [](double) { return 1.0; });
  TResamplingRec R = Defaults();
  R.AbscType = rat_Log;
  EXPECT_EQ(MessageOf([&] { ResampleCurveLog(R, *C, TRange{0.0, 5.0}, 5.0, nullptr); }), SNoValuesToProcess);
  EXPECT_EQ(C->GetPointCount(), 11);
  EXPECT_TRUE(C->History.empty());
}

// Complex data of real and imaginary parts whose phase turns little from point to point are resampled
// part by part, as a real curve of each part is, however coarse the grid: the grid's wide intervals
// are no reason to take a flight time out of them (it turned z = 1 + 0.001 x + 0.5j to 0.18..0.76 in
// its imaginary part, and a 21-point curve never above 3 to 4.5 beyond its ends).
TEST(ResampleCurve, DenseComplexDataAreResampledPartByPart) {
  struct Case {
    const char* Name;
    std::vector<double> X;
    std::function<TComplex(double)> F;
    int32_t Type;
    int32_t Points;
    bool Zero;
    TRange Range;
    double Start;
    std::vector<TComplex> Want;  // empty: only part by part
  } Cases[] = {
      {"1 + 0.001x + 0.5j, log to +-10, +-100, +-1000",
       Axis(2001, -1000.0, 1.0),
       [](double x) { return TComplex{1.0 + 0.001 * x, 0.5}; },
       rat_Log,
       3,
       false,
       {-1000.0, 1000.0},
       10.0,
       {{0.3, 0.5}, {0.63, 0.5}, {0.963, 0.5}, {1.037, 0.5}, {1.37, 0.5}, {1.7, 0.5}}},
      {"the same with the point at 0",
       Axis(2001, -1000.0, 1.0),
       [](double x) { return TComplex{1.0 + 0.001 * x, 0.5}; },
       rat_Log,
       3,
       true,
       {-1000.0, 1000.0},
       10.0,
       {{0.3, 0.5}, {0.63, 0.5}, {0.963, 0.5}, {1.0, 0.5}, {1.037, 0.5}, {1.37, 0.5}, {1.7, 0.5}}},
      {"21 points widened to a log grid from 0.5 to 200",
       Axis(21, 1.0, 1.0),
       [](double x) { return TComplex{1.9 + 0.05 * x, 0.4 - 0.03 * x}; },
       rat_Log,
       12,
       false,
       {0.5, 200.0},
       0.5,
       {}},
      {"21 points widened to a linear grid from -40 to 60",
       Axis(21, 1.0, 1.0),
       [](double x) { return TComplex{2.0 + std::sin(0.2 * x), 1.0 + 0.5 * std::cos(0.3 * x)}; },
       rat_Linear,
       9,
       false,
       {-40.0, 60.0},
       0.0,
       {}},
      {"a slow turn of the phase onto 5 log points",
       Axis(4000, 1.0, 5.0),
       [](double x) { return TComplex{std::cos(x / 4000.0), -std::sin(x / 4000.0)}; },
       rat_Log,
       5,
       false,
       {1.0, 19996.0},
       1.0,
       {}},
  };
  for (const Case& K : Cases)
    for (bool AsList : {false, true}) {
      SCOPED_TRACE(testing::Message() << K.Name << (AsList ? ", list" : ""));
      TResamplingRec R = Defaults();
      R.AbscType = K.Type;
      R.NumPoints_Log = K.Points;
      R.NumPoints_Lin = K.Points;
      R.Zero_Log = K.Zero;
      double Top = 0.0;
      for (double x : K.X) Top = std::max(Top, std::fabs(K.F(x).Re));
      // The complex curve, and each of its parts as a real curve.
      auto Run = [&](std::unique_ptr<TCurveDataGraph> C) {
        TCurveDataListBase L(nullptr);
        if (AsList) {
          TCurveDataGraph* D = L.AddCurve(nullptr, C->GetPointCount(), C->IsComplex(), "c");
          for (int32_t i = 0; i < C->GetPointCount(); ++i) D->AddComplexPoint(PointOf(*C, i), C->GetX(i));
          D->UpdateXRange();
          ResampleList(R, L, K.Range, nullptr);
        } else {
          ResampleCurve(R, *C, K.Range, K.Start, nullptr);
        }
        std::vector<std::pair<double, TComplex>> Out;
        const TCurveDataBase& D = AsList ? *L.GetCurve(0) : *C;
        for (int32_t i = 0; i < D.GetPointCount(); ++i) {
          TComplex V;
          D.GetScaledValue(i, false, V);
          Out.emplace_back(D.GetX(i), V);
        }
        return Out;
      };
      const auto Got = Run(test::ComplexCurve(K.X, K.F));
      const auto Re = Run(RealCurve(K.X, [&](double x) { return K.F(x).Re; }));
      const auto Im = Run(RealCurve(K.X, [&](double x) { return K.F(x).Im; }));
      ASSERT_EQ(Got.size(), Re.size());
      ASSERT_GT(Got.size(), 4u);
      if (!K.Want.empty() && !AsList) {
        ASSERT_EQ(Got.size(), K.Want.size());
      }
      for (size_t i = 0; i < Got.size(); ++i) {
        const double X = Got[i].first;
        const TComplex V = Got[i].second;
        EXPECT_DOUBLE_EQ(X, Re[i].first);
        EXPECT_NEAR(V.Re, Re[i].second.Re, 1e-12) << "at " << X;
        EXPECT_NEAR(V.Im, Im[i].second.Re, 1e-12) << "at " << X;
        EXPECT_LE(std::fabs(V.Re), Top + 1e-12) << "at " << X;
        if (K.Want.empty() || AsList) continue;  // a list's log grid starts at its lowest positive point
        EXPECT_NEAR(V.Re, K.Want[i].Re, 1e-9) << "at " << X;
        EXPECT_NEAR(V.Im, K.Want[i].Im, 1e-9) << "at " << X;
      }
    }
}

// The quick look at dense data says "the polyline" only where reading every interval adds no point to
// the phasor path: over grids from dense to sparse, linear and log, and phases that stand, drift, turn
// with a flight time of up to several turns per step or by nearly as much as a straight line may at every
// step, walk at random or pass through zero.
TEST(ResamplingKernel, QuickLookAtThePhasorPathAgreesWithReadingEveryInterval) {
  std::mt19937 Rng(17);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  int32_t Polyline = 0, Path = 0;
  for (int32_t Case = 0; Case < 400; ++Case) {
    const bool Log = Case % 2 == 1;
    const int32_t N = 3 + static_cast<int32_t>(std::pow(10.0, 1.0 + 3.0 * U(Rng)));
    const double Top = 20000.0;
    std::vector<double> X(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i)
      X[static_cast<size_t>(i)] =
          Log ? 20.0 * std::pow(Top / 20.0, double(i) / (N - 1)) : 20.0 + (Top - 20.0) * i / (N - 1);
    const int32_t Kind = Case % 9;
    const double Tau = std::pow(10.0, -7.0 + 4.5 * U(Rng)) * (U(Rng) < 0.5 ? -1.0 : 1.0);
    if (Kind == 8) {
      // A gap before the last point over which the flight time turns the phase by whole turns and a
      // little: the shorter way looks small, the delay foretells the turns.
      for (int32_t i = 0; i + 1 < N; ++i) X[static_cast<size_t>(i)] = 20.0 + 980.0 * i / (N - 2);
      X[static_cast<size_t>(N - 1)] = 1000.0 + (1.0 + std::floor(3.0 * U(Rng))) / std::fabs(Tau) + 1.0;
    }
    const double Walk = 20.0 * U(Rng);  // degrees, the largest random step
    double Phase = 360.0 * U(Rng);
    TPairVector Y(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
      const double F = X[static_cast<size_t>(i)];
      double Deg = Phase;
      switch (Kind) {
        case 0: break;                                        // standing
        case 1: Deg += 90.0 * std::atan(F / 1000.0); break;  // a filter's turn
        case 2:
        case 3: Deg -= 360.0 * F * Tau; break;  // a flight time
        case 4: Phase += Walk * (2.0 * U(Rng) - 1.0); Deg = Phase; break;
        case 5: Deg -= 360.0 * F * Tau + 60.0 * std::sin(F / 300.0); break;
        case 7: Deg -= (4.0 + Walk / 4.0) * i; break;  // a steady turn of 4 to 9 degrees a point
        default: Deg -= 360.0 * F * Tau; break;
      }
      const double Mag = Kind == 6 && i == N / 2 ? 0.0 : 1.0 + 0.5 * std::sin(0.01 * i);
      const double Rad = Deg * test::kPi / 180.0;
      Y[static_cast<size_t>(i)] = TComplex{Mag * std::cos(Rad), Mag * std::sin(Rad)};
    }
    TZahlVector PX;
    TPairVector PY;
    const bool Full = PhasorPathPoints(X.data(), Y.data(), N, PX, PY, false);
    if (PolylineIsThePath(X.data(), Y.data(), N)) {
      ++Polyline;
      EXPECT_FALSE(Full) << "case " << Case << ": " << N << " points, kind " << Kind << ", " << Tau << " s";
    } else if (Full) {
      ++Path;
    }
  }
  // Both answers come up often enough to mean something.
  EXPECT_GT(Polyline, 60);
  EXPECT_GT(Path, 60);
}

TEST(ResampleCurve, IsoBandsOfTheThirdOctaveSeries) {
  auto C = RealCurve(Axis(3001, 0.0, 10.0), [](double) { return 1.0; });
  TResamplingRec R = Defaults();
  R.AbscType = rat_Log;
  R.LogSpecType = gst_IsoBars;
  ResampleCurveLogIsoBars(R, *C, TRange{20.0, 20000.0}, 20.0, nullptr);
  ASSERT_EQ(C->GetPointCount(), 31);
  EXPECT_DOUBLE_EQ(C->GetX(0), 20.0);
  EXPECT_DOUBLE_EQ(C->GetX(30), 20000.0);
  EXPECT_DOUBLE_EQ(C->GetX(10), 200.0);
  EXPECT_EQ(C->History, "Resampling, log ISO bars to N=31, 1/3 (R10)");
  auto D = RealCurve(Axis(11, -10.0, 1.0), [](double) { return 1.0; });
  EXPECT_EQ(MessageOf([&] { ResampleCurveLogIsoBars(R, *D, TRange{-10.0, 0.0}, 1.0, nullptr); }),
            SNoValuesToProcess);
}

TEST(ResampleCurve, PolarCurveIsResampledOnMagnitudeAndUnwrappedPhase) {
  // Magnitude 2, phase falling by 10 degrees per unit: far past +-180 degrees.
  auto C = test::ComplexCurve(Axis(201, 0.0, 1.0), [](double x) { return TComplex{2.0, -10.0 * x}; });
  C->SetContinuousPhase(true);
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 21;
  ResampleCurveLinear(R, *C, TRange{0.0, 200.0}, nullptr);
  ASSERT_TRUE(C->IsPolarComplex());
  for (int32_t i = 1; i < 20; ++i) {
    TComplex V;
    C->GetScaledValue(i, true, V);
    EXPECT_NEAR(V.Re, 2.0, 1e-12);
    EXPECT_NEAR(V.Im, -10.0 * C->GetX(i), 1e-9);
  }
}

// Unscaled curves are read in place, scaled ones through their scaled values:
// a neutral window that forces the second way must not change the result.
TEST(ResampleCurve, InPlaceReadEqualsScaledRead) {
  const auto X = Axis(301, 1.0, 1.0);
  using TMake = std::function<std::unique_ptr<TCurveDataGraph>()>;
  const std::vector<TMake> Kinds = {
      [&] { return RealCurve(X, [](double x) { return std::sin(x / 9.0); }); },
      [&] { return test::ComplexCurve(X, [](double x) { return TComplex{std::cos(x / 7.0), x / 50.0}; }); },
      [&] { return testsupport::PolarCurve(X, [](double x) { return 1.0 + x / 100.0; }, [](double x) { return -x; }); },
  };
  TResamplingRec R = Defaults();
  R.AbscType = rat_Log;
  R.NumPoints_Log = 40;
  for (size_t k = 0; k < Kinds.size(); ++k) {
    auto Plain = Kinds[k]();
    auto Scaled = Kinds[k]();
    Scaled->ProcessWindow.Active = true;  // a window of weight 1 everywhere
    Scaled->ProcessWindow.Kind = 3;
    ResampleCurveLog(R, *Plain, TRange{2.0, 250.0}, 2.0, nullptr);
    ResampleCurveLog(R, *Scaled, TRange{2.0, 250.0}, 2.0, nullptr);
    ASSERT_EQ(Plain->GetPointCount(), 40) << k;
    ASSERT_EQ(Scaled->GetPointCount(), 40) << k;
    for (int32_t i = 0; i < 40; ++i) {
      TComplex A, B;
      Plain->GetPoint(i, A);
      Scaled->GetPoint(i, B);
      EXPECT_EQ(Plain->GetX(i), Scaled->GetX(i)) << k << " " << i;
      EXPECT_EQ(A, B) << k << " " << i;
    }
  }
  // A real window is applied: nothing passes below its lower edge.
  auto W = Kinds[0]();
  W->ProcessWindow = TProcWinRec{true, 2, 100.0, 100.0, 200.0, 200.0, false, false};
  ResampleCurveLog(R, *W, TRange{2.0, 250.0}, 2.0, nullptr);
  TComplex V;
  W->GetPoint(10, V);
  EXPECT_LT(W->GetX(10), 90.0);
  EXPECT_EQ(V.Re, 0.0);
}

TEST(ResampleCurve, AbortKeepsHistoryAndScaling) {
  auto C = RealCurve(Axis(101, 0.0, 1.0), [](double x) { return x; });
  C->Scaling.ValueFactor = 2.0;
  const TCurveScalingRec Before = C->Scaling;
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 5000;
  int32_t Calls = 0;
  const std::string M = MessageOf([&] {
    ResampleCurveLinear(R, *C, TRange{0.0, 100.0}, [&](int32_t, bool& Abort) { Abort = ++Calls >= 2; });
  });
  EXPECT_EQ(M, SProcessAborted);
  EXPECT_EQ(C->Scaling, Before);
  EXPECT_EQ(C->History, "Resampling, linear to N=5000, dx=0.02");
  EXPECT_GT(C->GetPointCount(), 0);
  EXPECT_LT(C->GetPointCount(), 5000);
  // The values were read without the scaling and are written back as such.
  auto D = RealCurve(Axis(101, 0.0, 1.0), [](double x) { return x; });
  D->Scaling.ValueFactor = 2.0;
  R.NumPoints_Lin = 11;
  ResampleCurveLinear(R, *D, TRange{0.0, 100.0}, nullptr);
  TComplex V;
  D->GetPoint(5, V);
  EXPECT_NEAR(V.Re, 50.0, 1e-9);
  EXPECT_EQ(D->Scaling.ValueFactor, 2.0);
}

// Stopped by the thread's own check (the callback installed for the thread, as the processing threads
// run), the curve keeps the points written so far on its grid: making room for a grid of a million
// points asked for the stop again and left none. Real and complex curves, linear and log grids.
TEST(ResampleCurve, StopKeepsThePointsWrittenSoFar) {
  for (bool Complex : {false, true})
    for (int32_t Type : {int32_t{rat_Linear}, int32_t{rat_Log}}) {
      SCOPED_TRACE(testing::Message() << (Complex ? "complex" : "real") << (Type == rat_Log ? ", log" : ""));
      const std::vector<double> X = Axis(1 << 18, 1.0, 1.0);
      auto C = Complex ? test::ComplexCurve(X, [](double x) { return TComplex{x, -x}; })
                       : RealCurve(X, [](double x) { return x; });
      TResamplingRec R = Defaults();
      R.AbscType = Type;
      R.NumPoints_Lin = 1 << 20;
      R.NumPoints_Log = 1 << 20;
      int32_t Calls = 0;
      const TProcessProgressEvent Stop = [&](int32_t, bool& Abort) { Abort = ++Calls >= 300; };
      const TAbortScope Scope(Stop);
      const TRange Range{1.0, static_cast<double>(1 << 18)};
      EXPECT_EQ(MessageOf([&] { ResampleCurve(R, *C, Range, 1.0, Stop); }), SProcessAborted);
      const int32_t Kept = C->GetPointCount();
      ASSERT_GT(Kept, 1000);
      EXPECT_LT(Kept, 1 << 20);
      for (int32_t i = 1; i < Kept; ++i) ASSERT_LT(C->GetX(i - 1), C->GetX(i));
      EXPECT_EQ(C->GetX(0), 1.0);
      EXPECT_NEAR(ValueOf(*C, Kept / 2), C->GetX(Kept / 2), 1e-6 * C->GetX(Kept / 2));
    }
}

TEST(ResampleCurve, EmptyCurveIsLeftAlone) {
  auto C = test::EmptyCurve();
  ResampleCurveLinear(Defaults(), *C, TRange{0.0, 1.0}, nullptr);
  EXPECT_EQ(C->GetPointCount(), 0);
  EXPECT_TRUE(C->History.empty());
}

// ---------------------------------------------------------------- lists

void FillList(TCurveDataListBase& L, int32_t Curves, const std::vector<double>& X) {
  for (int32_t c = 0; c < Curves; ++c) {
    TCurveDataGraph* C = L.AddCurve(nullptr, static_cast<int32_t>(X.size()), false, "c" + std::to_string(c));
    for (double x : X) C->AddPoint(x, (c + 1) * (1.0 + 0.01 * x), 0.0);
    C->UpdateXRange();
  }
}

TEST(ResampleList, EveryCurveOnTheSameGrid) {
  TCurveDataListBase L(nullptr);
  FillList(L, 3, Axis(1001, 0.0, 1.0));
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 11;
  ResampleListLinear(R, L, TRange{}, nullptr);  // no valid range: the first curve's
  for (int32_t c = 0; c < 3; ++c) {
    const TCurveDataGraph* C = L.GetCurve(c);
    ASSERT_EQ(C->GetPointCount(), 11);
    for (int32_t i = 1; i < 10; ++i) EXPECT_NEAR(ValueOf(*C, i), (c + 1) * (1.0 + 0.01 * C->GetX(i)), 1e-9);
  }
  EXPECT_EQ(L.History, "Resampling, linear to N=11, dx=100");
}

TEST(ResampleList, LogListOnARangeAcrossZeroTakesTheLowestPositiveAbscissa) {
  TCurveDataListBase L(nullptr);
  FillList(L, 2, Axis(2001, -1000.0, 1.0));
  TResamplingRec R = Defaults();
  R.AbscType = rat_Log;
  R.NumPoints_Log = 4;
  ResampleListLog(R, L, TRange{-1000.0, 1000.0}, nullptr);
  const std::vector<double> X = Abscissae(*L.GetCurve(1));
  std::vector<double> Want{-1000.0, -100.0, -10.0, -1.0, 1.0, 10.0, 100.0, 1000.0};
  ASSERT_EQ(X.size(), Want.size());
  for (size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(X[i], Want[i], 1e-9);
}

TEST(ResampleList, IsoListNeedsAPositiveRange) {
  TCurveDataListBase L(nullptr);
  FillList(L, 2, Axis(101, -100.0, 1.0));
  TResamplingRec R = Defaults();
  R.AbscType = rat_Log;
  R.LogSpecType = gst_IsoBars;
  EXPECT_EQ(MessageOf([&] { ResampleListLogIsoBars(R, L, TRange{}, nullptr); }), SNoValuesToProcess);
  TCurveDataListBase P(nullptr);
  FillList(P, 2, Axis(1000, 1.0, 1.0));
  ResampleListLogIsoBars(R, P, TRange{}, nullptr);
  EXPECT_EQ(P.GetCurve(0)->GetPointCount(), 31);  // 1 Hz .. 1 kHz
  EXPECT_EQ(P.History, "Resampling, log ISO bars to N=31, 1/3 (R10)");
}

TEST(ResampleList, AbortRestoresTheScalingOfEveryCurve) {
  TCurveDataListBase L(nullptr);
  FillList(L, 4, Axis(101, 0.0, 1.0));
  for (int32_t c = 0; c < 4; ++c) L.GetCurve(c)->Scaling.ValueFactor = 3.0;
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 21;
  int32_t Calls = 0;
  EXPECT_EQ(MessageOf([&] {
              ResampleListLinear(R, L, TRange{0.0, 100.0}, [&](int32_t, bool& Abort) { Abort = ++Calls >= 2; });
            }),
            SProcessAborted);
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(L.GetCurve(c)->Scaling.ValueFactor, 3.0);
  EXPECT_EQ(L.History, "Resampling, linear to N=21, dx=5");
  EXPECT_EQ(L.GetCurve(1)->GetPointCount(), 21);
  EXPECT_EQ(L.GetCurve(2)->GetPointCount(), 0);
}

TEST(ResampleList, EmptyListRaisesBeforeAnythingChanges) {
  TCurveDataListBase L(nullptr);
  EXPECT_THROW(ResampleListLinear(Defaults(), L, TRange{0.0, 1.0}, nullptr), EYDSystem);
  EXPECT_TRUE(L.History.empty());
}

TEST(ResampleList, SharedAbscissaListKeepsOneAbscissa) {
  TCurveDataListBase L(nullptr);
  const std::vector<double> X = Axis(201, 0.0, 0.5);
  L.AllocSharedAbscissa(static_cast<int32_t>(X.size()));
  for (size_t i = 0; i < X.size(); ++i) L.SharedAbscissa.Data[i] = X[i];
  for (int32_t c = 0; c < 2; ++c) {
    auto C = std::make_unique<TCurveDataGraph>(nullptr, L.SharedAbscissa, false);
    for (int32_t i = 0; i < static_cast<int32_t>(X.size()); ++i) C->SetValue(i, c + X[static_cast<size_t>(i)], 0.0);
    C->Count = static_cast<int32_t>(X.size());
    C->UpdateXRange();
    L.Add(std::move(C));
  }
  TResamplingRec R = Defaults();
  R.NumPoints_Lin = 11;
  ResampleListLinear(R, L, TRange{}, nullptr);
  ASSERT_TRUE(L.HasSharedAbscissa());
  for (int32_t c = 0; c < 2; ++c) {
    const TCurveDataGraph* C = L.GetCurve(c);
    ASSERT_EQ(C->GetPointCount(), 11);
    EXPECT_TRUE(C->IsAbscissaSharedWith(L.SharedAbscissa));
    for (int32_t i = 1; i < 10; ++i) EXPECT_NEAR(ValueOf(*C, i), c + C->GetX(i), 1e-9);
  }
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// Odd parameters and ranges: either a sorted grid of finite values or one of
// the program's messages, never a crash or a NaN.
TEST(ResampleCurve, OddParametersGiveAGridOrAMessage) {
  std::mt19937 Rng(99);
  std::uniform_real_distribution<double> U(-1.0, 1.0);
  std::uniform_int_distribution<int> Pick(0, 5);
  const double Ends[] = {-1000.0, -1.0, 0.0, 1e-9, 2.0, 500.0};
  int Grids = 0;
  for (int Trial = 0; Trial < 300; ++Trial) {
    auto C = test::RealCurve(test::Axis(50, -20.0 + 40.0 * U(Rng), 0.5 + std::fabs(U(Rng))),
                             [](double x) { return std::sin(x); });
    TResamplingRec R;
    InitResamplingRec(R);
    R.AbscType = Pick(Rng) % 3;
    R.LinSpecType = Pick(Rng) % 2;
    R.LogSpecType = Pick(Rng) % 3;
    R.NumPoints_Lin = Pick(Rng) * 7 - 3;
    R.NumPoints_Log = Pick(Rng) * 5 - 2;
    R.NumPoints_Lig = Pick(Rng) * 9;
    R.Interval_Lin = Ends[Pick(Rng)];
    R.PtsPerOct_Log = Ends[Pick(Rng)];
    R.Zero_Lin = Pick(Rng) % 2;
    R.Zero_Log = Pick(Rng) % 2;
    R.Stretch_Lig = Ends[Pick(Rng)];
    R.Shift_Lig = Ends[Pick(Rng)];
    R.IsoBarType = Pick(Rng);
    const TRange Range{Ends[Pick(Rng)], Ends[Pick(Rng)]};
    const double Start = std::fabs(Ends[Pick(Rng)]);
    try {
      ResampleCurve(R, *C, Range, Start, nullptr);
    } catch (const Exception&) {
      continue;
    }
    ++Grids;
    for (int32_t i = 0; i < C->GetPointCount(); ++i) {
      ASSERT_TRUE(std::isfinite(C->GetX(i))) << Trial;
      TComplex V;
      C->GetScaledValue(i, true, V);
      ASSERT_TRUE(std::isfinite(V.Re)) << Trial << " at " << C->GetX(i);
      if (i > 0) {
        ASSERT_LE(C->GetX(i - 1), C->GetX(i)) << Trial;
      }
    }
  }
  EXPECT_GT(Grids, 60);
}

}  // namespace
}  // namespace kelo
