#include "curvedata/processing/groupdelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/tests/phase_fixtures.h"

namespace kelo {
namespace {

using namespace phasetest;

// e^(-j 2 pi f T), times a magnitude.
std::function<TComplex(double)> PureDelay(double T, double Mag = 1.0) {
  return [=](double f) { return TComplex{Mag * std::cos(-2 * kPi * f * T), Mag * std::sin(-2 * kPi * f * T)}; };
}

TEST(GroupDelay, PureDelayIsItsDelayEverywhereOnLinearAndLogGrids) {
  struct Case {
    const char* Name;
    std::vector<double> X;
    double T;
    double Mag;
  } Cases[] = {
      {"linear", Axis(201, 0.0, 10.0), 1e-3, 1.0},
      {"logarithmic", LogAxis(960, 20.0, std::pow(2.0, 1.0 / 96.0)), 1e-4, 1.0},
      {"large values", Axis(201, 0.0, 10.0), 1e-3, 1e150},
      {"larger values", Axis(201, 0.0, 10.0), 1e-3, 1e300},
      {"small values", Axis(201, 0.0, 10.0), 1e-3, 1e-12},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Curve = ComplexCurve(C.X, PureDelay(C.T, C.Mag));
    TZahlVector D;
    GroupDelayFromComplex(*Curve, D, 0.0);
    ASSERT_EQ(D.size(), C.X.size());
    for (size_t i = 0; i < D.size(); ++i) ASSERT_NEAR(D[i], C.T, 2e-3 * C.T) << "point " << i;
  }
  // From the stored continuous phase: a straight phase gives the delay exactly.
  auto P = PolarCurve(Axis(50, 100.0, 7.0), [](double) { return 2.0; }, [](double f) { return -360.0 * f * 2e-3; });
  TZahlVector D;
  GroupDelayFromPhase(*P, D, 0.0);
  for (double d : D) EXPECT_NEAR(d, 2e-3, 1e-12);
}

TEST(GroupDelay, PhasorTurningLittleBetweenPointsTakesTheSplinesThroughTheParts) {
  // Where the phasor turns by at most an eighth of a turn from point to point
  // (and was not printed to few digits) the delay is that of the natural
  // splines through the real and imaginary parts: a pure delay within their
  // accuracy (4.6e-4 off its 1.23 ms next to the ends of 10 Hz steps), two
  // points of one chord, a resonance, a low-pass rolling off on a log grid.
  using Cx = std::complex<double>;
  auto Delayed = [](double T) { return [T](double F) { return std::exp(Cx(0.0, -2.0 * kPi * F * T)); }; };
  auto HighPass = [](double F) {
    const Cx S(0.0, F / 100.0);
    return S * S / (S * S + S / 0.707 + 1.0);
  };
  auto LowPass = [](double F) {  // fourth order at 2 kHz
    const Cx S(0.0, F / 2000.0);
    const Cx B = 1.0 / (S * S + S * std::sqrt(2.0) + 1.0);
    return B * B;
  };
  auto Resonance = [](double F) { return 6.0 + 30.0 / (1.0 + Cx(0.0, 4.0 * (F / 50.0 - 50.0 / F))); };
  struct Case {
    std::string Name;
    std::vector<double> X;
    std::function<Cx(double)> H;
  } Cases[] = {
      {"1.23 ms on 10 Hz steps from 0 Hz", Axis(201, 0.0, 10.0), Delayed(1.23e-3)},
      {"1.23 ms on 2.69 Hz steps", Axis(1500, 2.69, 2.69), Delayed(1.23e-3)},
      {"0.1 ms on 1/96 octave", LogAxis(960, 20.0, std::pow(2.0, 1.0 / 96.0)), Delayed(1e-4)},
      {"two points an eighth of a turn apart", {1.0, 2.0}, [](double F) { return F < 1.5 ? Cx(1, 0) : Cx(1, 1); }},
      {"two points", {0.0, 0.5}, [](double F) { return F < 0.25 ? Cx(2, 1) : Cx(1, 2); }},
      {"a resonance on 1 Hz steps", Axis(491, 10.0, 1.0), Resonance},
      {"a zero inside", Axis(101, 0.0, 10.0),
       [&](double F) { return std::fabs(F - 500.0) < 1.0 ? Cx() : Delayed(1e-3)(F); }},
      {"a high-pass on 1/12 octave", LogAxis(132, 10.0, std::pow(2.0, 1.0 / 12.0)), HighPass},
      {"a high-pass on 1 Hz steps", Axis(1981, 20.0, 1.0), HighPass},
      {"a low-pass on 1/12 octave", LogAxis(132, 10.0, std::pow(2.0, 1.0 / 12.0)), LowPass},
      {"a low-pass and 0.3 ms on 10 Hz steps", Axis(2400, 10.0, 10.0),
       [&](double F) { return LowPass(F) * Delayed(0.3e-3)(F); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<Cx> Z;
    for (double F : C.X) Z.push_back(C.H(F));
    auto Curve = ComplexCurve(C.X, [&](double F) {
      const Cx V = C.H(F);
      return TComplex{V.real(), V.imag()};
    });
    TZahlVector D;
    GroupDelayFromComplex(*Curve, D, 0.0);
    const std::vector<double> Want = DelayThroughTheParts(C.X, Z);
    double Largest = 0.0;
    for (double W : Want) Largest = std::max(Largest, std::fabs(W));
    ASSERT_EQ(D.size(), Want.size());
    for (size_t i = 0; i < Want.size(); ++i) ASSERT_NEAR(D[i], Want[i], 1e-9 * Largest) << C.X[i] << ", point " << i;
  }
  // The two points an eighth of a turn apart, worked by hand: re' = 0, im' = 1.
  auto Two = ComplexCurve({1.0, 2.0}, [](double F) { return F < 1.5 ? TComplex{1, 0} : TComplex{1, 1}; });
  TZahlVector D;
  GroupDelayFromComplex(*Two, D, 0.0);
  EXPECT_NEAR(D[0], -1.0 / (2 * kPi), 1e-15);
  EXPECT_NEAR(D[1], -1.0 / (4 * kPi), 1e-15);
  // Real values have no phase to turn: no delay at any point.
  auto Real = RealCurve(Axis(200, 1.0, 1.0), [](double F) { return std::cos(F / 7.0) + 0.1; });
  GroupDelayFromComplex(*Real, D, 0.0);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(D[static_cast<size_t>(i)], 0.0) << i;
}

TEST(GroupDelay, ContinuousPhaseTurningLittleTakesTheNaturalSplineThroughIt) {
  // Two poles' phase and 1 ms on 5 Hz steps and on 1/24 octave up to 640 Hz:
  // the natural spline's slopes, the ends included.
  auto Phase = [](double F) { return -2.0 * std::atan(F / 1000.0) / kDeg - 0.36 * F; };
  for (const std::vector<double>& X : {Axis(800, 5.0, 5.0), LogAxis(121, 20.0, std::pow(2.0, 1.0 / 24.0))}) {
    SCOPED_TRACE(X.size());
    auto P = PolarCurve(X, [](double) { return 1.0; }, Phase);
    std::vector<double> Rad;
    for (double F : X) Rad.push_back(Phase(F) * kDeg);
    const std::vector<double> Slope = NaturalSplineSlopes(X, Rad);
    TZahlVector D;
    GroupDelayFromPhase(*P, D, 0.0);
    for (size_t i = 0; i < X.size(); ++i) ASSERT_NEAR(D[i], -Slope[i] / (2 * kPi), 1e-12) << X[i];
  }
}

TEST(GroupDelay, ZeroMagnitudePointTakesItsNeighboursDelay) {
  auto C = ComplexCurve(Axis(101, 0.0, 10.0), [](double f) {
    return std::fabs(f - 500.0) < 1.0 ? TComplex{} : PureDelay(1e-3)(f);
  });
  TZahlVector D;
  GroupDelayFromComplex(*C, D, 0.0);
  EXPECT_DOUBLE_EQ(D[50], 0.5 * (D[49] + D[51]));
  EXPECT_TRUE(std::isfinite(D[50]));

  // A run of zeros lies on the straight line between its valid neighbours.
  auto R = ComplexCurve(Axis(101, 0.0, 10.0), [](double f) {
    return f > 495.0 && f < 525.0 ? TComplex{} : PureDelay(1e-3, 1.0 + f / 1000.0)(f);
  });
  GroupDelayFromComplex(*R, D, 0.0);
  for (int i = 50; i <= 52; ++i) EXPECT_NEAR(D[static_cast<size_t>(i)], D[49] + (D[53] - D[49]) * (i - 49) / 4.0, 1e-15);

  // Zeros at both ends take the nearest valid delay.
  auto E = ComplexCurve(Axis(21, 0.0, 10.0), [](double f) {
    return f < 15.0 || f > 185.0 ? TComplex{} : PureDelay(1e-3)(f);
  });
  GroupDelayFromComplex(*E, D, 0.0);
  EXPECT_EQ(D[0], D[2]);
  EXPECT_EQ(D[1], D[2]);
  EXPECT_EQ(D[20], D[18]);
}

TEST(GroupDelay, NeedsTwoPoints) {
  auto One = ComplexCurve({5.0}, PureDelay(1e-3));
  TZahlVector D;
  EXPECT_EQ(MessageOf([&] { GroupDelayFromComplex(*One, D, 0.0); }), SNoValuesToProcess);
  EXPECT_EQ(MessageOf([&] { GroupDelayCurveInPlace(*One); }), SNoValuesToProcess);
  auto Two = ComplexCurve({1.0, 2.0}, [](double f) { return TComplex{f, f}; });
  GroupDelayFromComplex(*Two, D, 0.0);  // one interval: the chord slope
  EXPECT_NEAR(D[0], 0.0, 1e-15);
}

TEST(GroupDelay, ProcessingRangeGivesInterpolatedEnds) {
  EdgeGraph G(100.0, 1000.0);
  auto Src = ComplexCurve(Axis(11, 50.0, 100.0), PureDelay(2e-4), &G);
  auto Dst = EmptyCurve();
  GroupDelayCurve(*Src, *Dst);
  std::vector<double> Want{100, 150, 250, 350, 450, 550, 650, 750, 850, 950, 1000};
  ASSERT_EQ(Abscissae(*Dst), Want);
  for (int32_t i = 0; i < Dst->GetPointCount(); ++i) EXPECT_NEAR(PointOf(*Dst, i).Re, 2e-4, 1e-6) << i;
  EXPECT_FALSE(Dst->IsComplex());
  EXPECT_EQ(Dst->History.rfind("Group delay, ", 0), 0u) << Dst->History;

  // Edges on points (within 1e-12 relative) add none.
  G.Lower = 150.0 * (1 + 1e-14);
  G.Upper = 950.0;
  GroupDelayCurve(*Src, *Dst);
  EXPECT_EQ(Dst->GetPointCount(), 9);

  // A window between two points: nothing to do, the destination stays.
  G.Lower = 151.0;
  G.Upper = 152.0;
  GroupDelayCurve(*Src, *Dst);
  EXPECT_EQ(Dst->GetPointCount(), 9);
}

TEST(GroupDelay, ListFormsAndInPlace) {
  TCurveDataListBase Src(nullptr), Dst(nullptr);
  Src.Add(ComplexCurve(Axis(101, 0.0, 10.0), PureDelay(1e-3)));
  Src.Add(ComplexCurve(Axis(51, 0.0, 20.0), PureDelay(2e-3)));  // its own abscissa
  Dst.AddCurve(nullptr, 0, false, "a");
  Dst.AddCurve(nullptr, 0, false, "b");
  int32_t Steps = 0;
  GroupDelayList(Src, Dst, [&](int32_t S, bool&) { Steps += S; });
  EXPECT_EQ(Steps, 2);
  ASSERT_EQ(Dst.GetCurve(1)->GetPointCount(), 51);
  EXPECT_NEAR(PointOf(*Dst.GetCurve(1), 30).Re, 2e-3, 1e-5);
  EXPECT_NEAR(PointOf(*Dst.GetCurve(0), 100).Re, 1e-3, 1e-5);
  EXPECT_EQ(Dst.History.rfind("Group delay, ", 0), 0u);

  // Abort after the first curve: the curves done keep their points.
  TCurveDataListBase Dst2(nullptr);
  Dst2.AddCurve(nullptr, 0, false, "a");
  Dst2.AddCurve(nullptr, 0, false, "b");
  EXPECT_EQ(MessageOf([&] { GroupDelayList(Src, Dst2, [](int32_t, bool& A) { A = true; }); }), SProcessAborted);
  EXPECT_EQ(Dst2.GetCurve(0)->GetPointCount(), 101);

  TCurveDataListBase Empty(nullptr);
  EXPECT_EQ(MessageOf([&] { GroupDelayList(Empty, Dst, nullptr); }), SNoValuesToProcess);

  // In place: raw values used, the scaling record put back unchanged.
  TCurveScalingRec S;
  S.ValueFactor = 3.0;
  S.LevelType = dbl_Power;
  S.Amplification.Offset = 0.0;
  for (int32_t i = 0; i < Src.GetCount(); ++i) Src.GetCurve(i)->Scaling = S;
  GroupDelayListInPlace(Src, nullptr);
  for (int32_t i = 0; i < Src.GetCount(); ++i) {
    const TCurveDataGraph& C = *Src.GetCurve(i);
    EXPECT_FALSE(C.IsComplex());
    EXPECT_EQ(C.Scaling, S);
    EXPECT_NEAR(PointOf(C, 10).Re, i == 0 ? 1e-3 : 2e-3, 1e-5);
  }
  EXPECT_EQ(Src.History, "Group delay");
}

TEST(GroupDelay, ListsWithSharedAbscissae) {
  EdgeGraph G(105.0, 895.0);
  TCurveDataListBase Src(&G), Dst(nullptr);
  TDataKindRec DK;
  Src.CreateCurves(101, 2, DK, true, ut_SCI, ut_SCI);
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i = 0; i < 101; ++i) Src.GetCurve(k)->AddComplexPoint(PureDelay((k + 1) * 1e-3)(10.0 * i), 10.0 * i);
  Src.CheckCurves();
  Dst.CreateCurves(0, 2, DK, false, ut_SCI, ut_SCI);
  GroupDelayList(Src, Dst, nullptr);
  for (int32_t k = 0; k < 2; ++k) {
    const TCurveDataGraph& C = *Dst.GetCurve(k);
    ASSERT_EQ(C.GetPointCount(), 81);  // 110 .. 890 and the two edges
    EXPECT_DOUBLE_EQ(C.GetX(0), 105.0);
    EXPECT_DOUBLE_EQ(C.GetX(80), 895.0);
    EXPECT_NEAR(PointOf(C, 40).Re, (k + 1) * 1e-3, 1e-5);
  }
  EXPECT_TRUE(Dst.GetCurve(1)->IsAbscissaSharedWith(Dst.SharedAbscissa));
}

TEST(ContinuousPhase, CopiesAndConversions) {
  EdgeGraph G(100.0, 1000.0);
  auto Src = ComplexCurve(Axis(11, 50.0, 100.0), PureDelay(1e-3, 2.0), &G);
  auto Dst = EmptyCurve();
  ContinuousPhaseCurveCopy(*Src, *Dst, true);
  ASSERT_EQ(Dst->GetPointCount(), 11);
  EXPECT_TRUE(Dst->IsPolarComplex());
  EXPECT_DOUBLE_EQ(Dst->GetX(0), 100.0);
  // Phase -360 f T continuous over the turn boundaries (within the smoothing of the ends).
  for (int32_t i = 0; i < 11; ++i) {
    EXPECT_NEAR(PointOf(*Dst, i).Re, 2.0, 1e-9);
    EXPECT_NEAR(PointOf(*Dst, i).Im, -360.0 * Dst->GetX(i) * 1e-3, 3.0) << i;
  }
  EXPECT_EQ(Dst->History.rfind("Continuous phase, ", 0), 0u);

  // Real curves: magnitudes with the amplitude flag, "Amplitude, " in the history.
  TCurveDataListBase RSrc(nullptr), RDst(nullptr);
  RSrc.Add(RealCurve(Axis(5, 1.0, 1.0), [](double x) { return -x; }));
  RDst.AddCurve(nullptr, 0, false, "d");
  ContinuousPhaseList(RSrc, RDst, true, nullptr);
  EXPECT_DOUBLE_EQ(PointOf(*RDst.GetCurve(0), 2).Re, 3.0);
  EXPECT_EQ(RDst.History.rfind("Amplitude, ", 0), 0u);
  ContinuousPhaseList(RSrc, RDst, false, nullptr);
  EXPECT_DOUBLE_EQ(PointOf(*RDst.GetCurve(0), 2).Re, -3.0);

  // In place: magnitude and continuous phase, scaling kept.
  auto C = ComplexCurve(Axis(200, 0.0, 10.0), PureDelay(1e-3, 0.5));
  C->Scaling.PhaseCorrection.InvertPhase = true;
  ContinuousPhaseCurve(*C);
  EXPECT_TRUE(C->IsPolarComplex());
  EXPECT_TRUE(C->Scaling.PhaseCorrection.InvertPhase);
  EXPECT_NEAR(PointOf(*C, 150).Re, 0.5, 1e-12);
  EXPECT_NEAR(PointOf(*C, 150).Im, -540.0, 0.5);
  EXPECT_EQ(C->History, "Continuous phase f->f");

  // Equal neighbouring abscissae are refused.
  auto Dup = ComplexCurve({1.0, 2.0, 2.0, 3.0}, PureDelay(1e-3));
  EXPECT_EQ(MessageOf([&] { ContinuousPhaseCurve(*Dup); }).rfind("Abscissa non-unique in ", 0), 0u);
}

}  // namespace
}  // namespace kelo
