// Linear and fractional-octave smoothing: window and area, the fast kernel
// against the direct integration, curves and lists.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/smoothing.h"
#include "foundation/core/errors.h"
#include "transform_fixtures.h"

namespace kelo {
namespace {

using test::Axis;
using test::MessageOf;
using test::RealCurve;

TSmoothingRec Linear(double Band) {
  TSmoothingRec S;
  InitSmoothingRec(S);
  S.Lin_Band = Band;
  return S;
}

TSmoothingRec Octave(double N) {
  TSmoothingRec S;
  InitSmoothingRec(S);
  S.SmoothingType = smt_Log;
  S.Log_Oct = N;
  return S;
}

double ValueOf(const TCurveDataBase& C, int32_t i) {
  TComplex V;
  C.GetScaledValue(i, true, V);
  return V.Re;
}

TEST(SmoothingWindow, ThirdOctaveAroundOneKilohertzAndMirroredBelowZero) {
  double Lo = 0.0, Hi = 0.0;
  SmoothingWindow(Octave(3.0), 1000.0, Lo, Hi);
  EXPECT_NEAR(Lo, 1000.0 * std::pow(2.0, -1.0 / 6.0), 1e-9);
  EXPECT_NEAR(Hi, 1000.0 * std::pow(2.0, 1.0 / 6.0), 1e-9);
  EXPECT_NEAR(Lo, 890.9, 0.1);
  EXPECT_NEAR(Hi, 1122.5, 0.1);
  SmoothingWindow(Octave(3.0), -1000.0, Lo, Hi);
  EXPECT_NEAR(Lo, -1122.46, 0.01);
  EXPECT_NEAR(Hi, -890.9, 0.1);
  SmoothingWindow(Octave(3.0), 0.0, Lo, Hi);
  EXPECT_EQ(Lo, 0.0);
  EXPECT_EQ(Hi, 0.0);
  SmoothingWindow(Linear(-4.0), 10.0, Lo, Hi);  // a negative width is the same window
  EXPECT_EQ(Lo, 8.0);
  EXPECT_EQ(Hi, 12.0);
  TSmoothingRec Poly = Linear(1.0);
  Poly.SmoothingType = smt_Polynomial;
  EXPECT_EQ(MessageOf([&] { SmoothingWindow(Poly, 1.0, Lo, Hi); }), "The smoothing type \"polynomial\" has no window");
}

TEST(SmoothingWindow, HatAreaByHowTheDataCoverTheWindow) {
  struct Case {
    TRange Data;
    double Lo, C, Hi, Area;
  } Cases[] = {
      {{0.0, 100.0}, 10.0, 12.0, 16.0, 3.0},   // inside: (Hi - Lo) / 2
      {{0.0, 14.0}, 10.0, 12.0, 16.0, 2.5},   // data end inside the right half: 1 + integral 12..14 of (16-x)/4
      {{0.0, 11.0}, 10.0, 12.0, 16.0, 1.0},   // data end before the peak: the left half only
      {{11.0, 100.0}, 10.0, 12.0, 16.0, 2.75},  // data start inside the left half: 2 + 0.75
      {{13.0, 14.0}, 10.0, 12.0, 16.0, 2.0},  // both sides inside: the right half counts whole
  };
  for (const Case& K : Cases)
    EXPECT_DOUBLE_EQ(SmoothingHatArea(K.Data, K.Lo, K.C, K.Hi), K.Area) << K.Data.Min << " " << K.Data.Max;
}

TEST(SmoothArray, ZeroWidthLeavesEveryValueUnchanged) {
  std::mt19937 Rng(3);
  std::uniform_real_distribution<double> U(-5.0, 5.0);
  std::vector<double> X;
  TPairVector Y;
  for (int i = 0; i < 200; ++i) {
    X.push_back(i * 0.7 - 20.0);
    Y.push_back({U(Rng), U(Rng)});
  }
  TPairVector Out(Y.size());
  SmoothArray(Linear(0.0), X.data(), Y.data(), 200, Out.data());
  for (size_t i = 0; i < Y.size(); ++i) EXPECT_EQ(Out[i], Y[i]);
  // Logarithmic: the point at zero has a window of no width and keeps its value.
  std::vector<double> X0{-2.0, -1.0, 0.0, 1.0, 2.0};
  TPairVector Y0{{1, 0}, {2, 0}, {7, 0}, {2, 0}, {1, 0}};
  TPairVector O0(5);
  SmoothArray(Octave(3.0), X0.data(), Y0.data(), 5, O0.data());
  EXPECT_EQ(O0[2].Re, 7.0);
}

TEST(SmoothArray, ConstantKeepsItsValueWithAOneSidedOverhang) {
  const std::vector<double> X = Axis(101, 0.0, 1.0);
  TPairVector Y(X.size(), TComplex{3.0, -1.0});
  TPairVector Out(X.size());
  SmoothArray(Linear(10.0), X.data(), Y.data(), 101, Out.data());
  for (const TComplex& V : Out) {
    EXPECT_NEAR(V.Re, 3.0, 1e-12);
    EXPECT_NEAR(V.Im, -1.0, 1e-12);
  }
  const std::vector<double> XL = Axis(991, 10.0, 1.0);
  TPairVector YL(XL.size(), TComplex{3.0, 0.0});
  Out.resize(XL.size());
  SmoothArray(Octave(1.0), XL.data(), YL.data(), 991, Out.data());
  for (size_t i = 0; i < XL.size(); ++i) EXPECT_NEAR(Out[i].Re, 3.0, 1e-12) << XL[i];
  // A window wider than the data on both sides is narrowed about its point as well (before, the
  // constant 3 came out near 1.1: the area of a half that the data did not cover still counted).
  Out.resize(X.size());
  SmoothArray(Linear(1000.0), X.data(), Y.data(), 101, Out.data());
  for (const TComplex& V : Out) EXPECT_NEAR(V.Re, 3.0, 1e-12);
}

TEST(SmoothArray, LinearFunctionUnchangedWhereTheWindowLiesInside) {
  const std::vector<double> X = Axis(301, -100.0, 1.0);
  TPairVector Y;
  for (double x : X) Y.push_back({2.0 + 0.25 * x, -x});
  TPairVector Out(X.size());
  SmoothArray(Linear(8.5), X.data(), Y.data(), 301, Out.data());
  for (size_t i = 10; i + 10 < X.size(); ++i) {
    EXPECT_NEAR(Out[i].Re, Y[i].Re, 1e-10);
    EXPECT_NEAR(Out[i].Im, Y[i].Im, 1e-10);
  }
}

// A linear window that would reach past an end of the data is narrowed evenly about its point, so a
// straight line keeps its value at every point, the ends too (a window cut on one side only would take
// the mean of the inner half: the first point of y = 2 + 0.25 x under a band of 8 would rise by
// 0.25 * 8 / 6), and under a window wider than the data on both sides as well.
TEST(SmoothArray, StraightLineKeepsItsValuesAtTheEnds) {
  const std::vector<double> Lin = Axis(301, -100.0, 1.0), Log = testsupport::LogAxis(300, 20.0, 1.02);
  struct Case {
    const char* Name;
    const std::vector<double>& X;
    TSmoothingRec P;
  } Cases[] = {{"band 8", Lin, Linear(8.0)},
               {"band 1000", Lin, Linear(1000.0)},
               {"band 50 over log-spaced points", Log, Linear(50.0)}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    const int32_t N = static_cast<int32_t>(c.X.size());
    TPairVector Y, Out(c.X.size());
    for (double x : c.X) Y.push_back({2.0 + 0.25 * x, -x});
    SmoothArray(c.P, c.X.data(), Y.data(), N, Out.data());
    for (int32_t i = 0; i < N; ++i) {
      const double Tol = 1e-9 * (1.0 + std::fabs(c.X[static_cast<size_t>(i)]));
      ASSERT_NEAR(Out[static_cast<size_t>(i)].Re, Y[static_cast<size_t>(i)].Re, Tol) << c.X[static_cast<size_t>(i)];
      ASSERT_NEAR(Out[static_cast<size_t>(i)].Im, Y[static_cast<size_t>(i)].Im, Tol) << c.X[static_cast<size_t>(i)];
    }
  }
}

// The cumulative-integral kernel against the per-window integration.
TEST(SmoothArray, FastKernelEqualsDirectIntegration) {
  std::mt19937 Rng(11);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  struct Case {
    const char* Name;
    TSmoothingRec Params;
    bool LinearSpacing;
    bool Signed;
    bool Dynamic;  // values over twelve decades
    double Start;
  } Cases[] = {
      {"third octave, linear spacing", Octave(3.0), true, false, false, 0.0},
      {"24th octave, linear spacing", Octave(24.0), true, true, false, 0.0},
      {"sixth octave, random spacing, both signs of x", Octave(6.0), false, true, false, -3000.0},
      {"third octave, wide dynamic range", Octave(3.0), true, false, true, 1.0},
      {"linear window", Linear(37.0), false, true, false, -500.0},
      {"linear window far from zero", Linear(2.5), true, true, false, 1e5},
  };
  for (const Case& K : Cases) {
    const int32_t N = 4000;
    std::vector<double> X(N);
    TPairVector Y(N);
    double x = K.Start;
    for (int32_t i = 0; i < N; ++i) {
      x += K.LinearSpacing ? 1.5 : 0.05 + 3.0 * U(Rng);
      X[i] = x;
      const double Scale = K.Dynamic ? std::pow(10.0, -12.0 * i / N) : 1.0;
      Y[i] = {Scale * (K.Signed ? U(Rng) - 0.5 : 0.5 + U(Rng)), Scale * (U(Rng) - 0.5)};
    }
    TPairVector Fast(N), Ref(N);
    SmoothArray(K.Params, X.data(), Y.data(), N, Fast.data());
    SmoothArrayNaive(K.Params, X.data(), Y.data(), N, Ref.data());
    double Worst = 0.0;
    for (int32_t i = 0; i < N; ++i) {
      const double Mag = std::max(std::hypot(Ref[i].Re, Ref[i].Im), 1e-300);
      const double Err = std::hypot(Fast[i].Re - Ref[i].Re, Fast[i].Im - Ref[i].Im) / Mag;
      Worst = std::max(Worst, Err);
    }
    EXPECT_LT(Worst, 1e-9) << K.Name;
  }
}

TEST(SmoothCurve, SmoothsInPlaceWithHistoryAndScalingRestored) {
  auto C = RealCurve(Axis(101, 0.0, 1.0), [](double x) { return (static_cast<int>(x) % 2) ? 1.0 : 3.0; });
  C->Scaling.ValueFactor = 2.0;
  const TCurveScalingRec Before = C->Scaling;
  SmoothCurve(Linear(4.0), *C, nullptr);
  EXPECT_EQ(C->GetPointCount(), 101);
  EXPECT_EQ(C->Scaling, Before);
  EXPECT_EQ(C->History, "Smoothing, linear by dx=4");
  for (int32_t i = 2; i < 99; ++i) {
    TComplex V;
    C->GetPoint(i, V);
    EXPECT_NEAR(V.Re, 2.0, 0.51) << i;  // the alternating values come together near the mean
    EXPECT_EQ(C->GetX(i), i);
  }
  auto L = RealCurve(Axis(100, 10.0, 10.0), [](double) { return 1.0; });
  SmoothCurve(Octave(3.0), *L, nullptr);
  EXPECT_EQ(L->History, "Smoothing, logarithmic by 3 parts per octave");
}

// A negative band is the window with its ends exchanged: band -6 smooths as band 6 does (it left the
// curve unchanged while the history said "dx=-6"), on an array, a curve of either kind and a list.
TEST(SmoothCurve, NegativeBandSmoothsAsItsWidth) {
  const std::vector<double> X = Axis(120, 0.0, 1.0);
  auto Zigzag = [](double x) {
    return TComplex{(static_cast<int>(x) % 2) ? 1.0 : 3.0, (static_cast<int>(x) % 3) - 1.0};
  };
  TPairVector Y;
  for (double x : X) Y.push_back(Zigzag(x));
  TPairVector Pos(Y.size()), Neg(Y.size());
  SmoothArray(Linear(6.0), X.data(), Y.data(), 120, Pos.data());
  SmoothArray(Linear(-6.0), X.data(), Y.data(), 120, Neg.data());
  for (size_t i = 0; i < Y.size(); ++i) {
    EXPECT_EQ(Neg[i], Pos[i]) << i;
    if (i >= 3 && i + 3 < Y.size()) {
      EXPECT_NEAR(Neg[i].Re, 2.0, 0.2) << i;  // smoothed towards the mean
    }
  }
  for (bool Complex : {false, true})
    for (bool AsList : {false, true}) {
      SCOPED_TRACE(testing::Message() << (Complex ? "complex" : "real") << (AsList ? ", list" : ""));
      auto Make = [&] {
        return Complex ? test::ComplexCurve(X, Zigzag) : RealCurve(X, [&](double x) { return Zigzag(x).Re; });
      };
      auto Smoothed = [&](double Band) {
        auto C = Make();
        TCurveDataListBase L(nullptr);
        if (AsList) {
          TCurveDataGraph* D = L.AddCurve(nullptr, C->GetPointCount(), Complex, "c");
          for (int32_t i = 0; i < C->GetPointCount(); ++i) D->AddComplexPoint(test::PointOf(*C, i), C->GetX(i));
          D->UpdateXRange();
          SmoothList(Linear(Band), L, nullptr);
          EXPECT_EQ(L.History, Band < 0 ? "Smoothing, linear by dx=-6" : "Smoothing, linear by dx=6");
        } else {
          SmoothCurve(Linear(Band), *C, nullptr);
          EXPECT_EQ(C->History, Band < 0 ? "Smoothing, linear by dx=-6" : "Smoothing, linear by dx=6");
        }
        std::vector<TComplex> V;
        const TCurveDataBase& D = AsList ? *L.GetCurve(0) : *C;
        for (int32_t i = 0; i < D.GetPointCount(); ++i) V.push_back(test::PointOf(D, i));
        return V;
      };
      const std::vector<TComplex> Want = Smoothed(6.0), Got = Smoothed(-6.0);
      ASSERT_EQ(Got.size(), X.size());
      for (size_t i = 0; i < X.size(); ++i) {
        EXPECT_EQ(Got[i], Want[i]) << i;
        EXPECT_NEAR(Got[i].Re, Pos[i].Re, 1e-12) << i;
      }
    }
}

TEST(SmoothCurve, PolarCurveIsSmoothedOnMagnitudeAndPhase) {
  auto C = test::ComplexCurve(Axis(201, 0.0, 1.0), [](double x) { return TComplex{1.0 + 0.01 * x, -30.0 * x}; });
  C->SetContinuousPhase(true);
  SmoothCurve(Linear(6.0), *C, nullptr);
  ASSERT_TRUE(C->IsPolarComplex());
  for (int32_t i = 5; i < 195; ++i) {
    TComplex V;
    C->GetScaledValue(i, true, V);
    EXPECT_NEAR(V.Re, 1.0 + 0.01 * i, 1e-10);
    EXPECT_NEAR(V.Im, -30.0 * i, 1e-8);  // unwrapped: no jumps averaged over
  }
}

TEST(SmoothCurve, WindowlessTypesAreRejectedBeforeAnythingChanges) {
  for (int32_t Type : {int32_t{smt_ArSinh}, int32_t{smt_Polynomial}, int32_t{7}}) {
    auto C = RealCurve(Axis(11, 0.0, 1.0), [](double x) { return x; });
    TSmoothingRec S = Linear(2.0);
    S.SmoothingType = Type;
    EXPECT_FALSE(MessageOf([&] { SmoothCurve(S, *C, nullptr); }).empty());
    EXPECT_TRUE(C->History.empty());
    EXPECT_EQ(ValueOf(*C, 7), 7.0);
  }
  auto C = RealCurve(Axis(11, 1.0, 1.0), [](double x) { return x; });
  EXPECT_EQ(MessageOf([&] { SmoothCurve(Octave(0.0), *C, nullptr); }), SOctaveFractionNotPositive);
}

// A curve is smoothed in its own arrays, each value written once no window
// reads the old one: the values equal the array kernel's on copies, for real
// and complex curves and windows from narrow to wider than the curve, and the
// room beyond the points stays zero.
TEST(SmoothCurve, InPlaceEqualsTheArrayKernel) {
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> U(0.5, 1.5);
  for (const bool Complex : {false, true}) {
    for (const TSmoothingRec& P : {Octave(24.0), Octave(1.0), Linear(50.0), Linear(1e6)}) {
      const int32_t N = 20000;
      TCurveDataGraph C(nullptr, N + 100, Complex, "c");
      std::vector<double> X;
      TPairVector Y;
      for (int32_t i = 0; i < N; ++i) {
        X.push_back(1.0 + 0.5 * i);
        Y.push_back({U(Rng), Complex ? U(Rng) - 1.0 : 0.0});
        C.AddPoint(X.back(), Y.back().Re, Y.back().Im);
      }
      C.UpdateXRange();
      TPairVector Want(Y.size());
      SmoothArray(P, X.data(), Y.data(), N, Want.data());
      SmoothCurve(P, C, nullptr);
      ASSERT_EQ(C.GetPointCount(), N);
      for (int32_t i = 0; i < N; ++i) {
        TComplex V;
        C.GetPoint(i, V);
        ASSERT_EQ(V, Want[static_cast<size_t>(i)]) << Complex << " " << i;
      }
      for (int32_t i = N; i < N + 100; ++i) {
        TComplex V;
        C.GetPoint(i, V);
        ASSERT_EQ(V, TComplex{}) << i;
      }
    }
  }
}

TEST(SmoothCurve, AbortLeavesZerosBeyondThePointsDone) {
  auto C = RealCurve(Axis(5000, 1.0, 1.0), [](double) { return 1.0; });
  int32_t Calls = 0;  // progress reports; polls without steps do not count
  EXPECT_EQ(MessageOf([&] {
              SmoothCurve(Linear(3.0), *C, [&](int32_t Steps, bool& Abort) { Abort = Steps > 0 && ++Calls >= 2; });
            }),
            SProcessAborted);
  // The second report comes after 2000 points: those are kept, not one more or less.
  EXPECT_NEAR(ValueOf(*C, 10), 1.0, 1e-12);
  EXPECT_NEAR(ValueOf(*C, 1999), 1.0, 1e-12);
  EXPECT_EQ(ValueOf(*C, 2000), 0.0);
  EXPECT_EQ(ValueOf(*C, 4999), 0.0);
  EXPECT_EQ(C->History, "Smoothing, linear by dx=3");
}

TEST(SmoothList, EveryCurveLikeTheArrayKernelAndAbortRestoresScaling) {
  TCurveDataListBase L(nullptr);
  const std::vector<double> X = Axis(300, 20.0, 3.0);
  for (int32_t c = 0; c < 3; ++c) {
    TCurveDataGraph* C = L.AddCurve(nullptr, 300, false, "c");
    for (double x : X) C->AddPoint(x, std::sin(0.1 * x * (c + 1)), 0.0);
    C->UpdateXRange();
    C->Scaling.ValueFactor = 4.0;
  }
  std::vector<TPairVector> Want;
  for (int32_t c = 0; c < 3; ++c) {
    TPairVector Y;
    for (double x : X) Y.push_back({std::sin(0.1 * x * (c + 1)), 0.0});
    TPairVector O(Y.size());
    SmoothArray(Octave(6.0), X.data(), Y.data(), 300, O.data());
    Want.push_back(O);
  }
  SmoothList(Octave(6.0), L, nullptr);
  for (int32_t c = 0; c < 3; ++c) {
    TComplex V;
    for (int32_t i = 0; i < 300; i += 17) {
      L.GetCurve(c)->GetPoint(i, V);
      EXPECT_NEAR(V.Re, Want[c][i].Re, 1e-14);
    }
    EXPECT_EQ(L.GetCurve(c)->Scaling.ValueFactor, 4.0);
  }
  EXPECT_EQ(L.History, "Smoothing, logarithmic by 6 parts per octave");

  int32_t Calls = 0;
  EXPECT_EQ(MessageOf([&] {
              SmoothList(Linear(9.0), L, [&](int32_t Steps, bool& Abort) { Abort = Steps > 0 && ++Calls >= 2; });
            }),
            SProcessAborted);
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(L.GetCurve(c)->Scaling.ValueFactor, 4.0);
  EXPECT_EQ(ValueOf(*L.GetCurve(2), 100), 0.0);  // never reached
  TCurveDataListBase Empty(nullptr);
  EXPECT_THROW(SmoothList(Linear(1.0), Empty, nullptr), EYDSystem);
}

TEST(LogResampleAndSmooth, ResamplesThenSmoothsWithTwoHistoryLines) {
  TSamSmoRec M;
  InitSamSmoRec(M);
  M.Sam_N = 50;
  auto C = RealCurve(Axis(2000, 10.0, 10.0), [](double x) { return std::sin(x / 50.0); });
  auto D = RealCurve(Axis(2000, 10.0, 10.0), [](double x) { return std::sin(x / 50.0); });
  LogResampleAndSmoothCurve(M, *C, TRange{10.0, 20000.0}, 10.0, nullptr);
  TResamplingRec R;
  MakeLogResampleParams(M, R);
  ResampleCurveLog(R, *D, TRange{10.0, 20000.0}, 10.0, nullptr);
  SmoothCurve(Octave(3.0), *D, nullptr);
  ASSERT_EQ(C->GetPointCount(), 50);
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(ValueOf(*C, i), ValueOf(*D, i));
  EXPECT_EQ(C->History, D->History);
  EXPECT_NE(C->History.find("Resampling, log to N=50"), std::string::npos);
  EXPECT_NE(C->History.find("Smoothing, logarithmic by 3 parts per octave"), std::string::npos);
  M.Smo_Oct = 0.0;  // refused before the curve changes
  auto E = RealCurve(Axis(20, 10.0, 10.0), [](double x) { return x; });
  EXPECT_EQ(MessageOf([&] { LogResampleAndSmoothCurve(M, *E, TRange{10.0, 200.0}, 10.0, nullptr); }),
            SOctaveFractionNotPositive);
  EXPECT_EQ(E->GetPointCount(), 20);
}

}  // namespace
}  // namespace kelo
