/*
 * Checks the routines that turn several curves into one result: mean and deviation, choice of
 * extreme curves, building and splitting complex curves, and splicing two curves at an abscissa.
 * Each test builds small curves from formulas, makes the call and compares single points with
 * values worked out by hand. Averaging, building and splicing take a list of abscissae from the
 * caller, and their targets are initialised for as many points as that list has. In a polar result
 * Re holds the magnitude and Im the phase in degrees; otherwise they are the real and imaginary
 * parts.
 */
#include "curvedata/processing/combine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curvedata/processing/frame.h"
#include "curvedata/processing/tests/phase_fixtures.h"
#include "foundation/math/complex.h"

namespace kelo {
namespace {

using namespace phasetest;

std::function<double(double)> Const(double V) {
  return [V](double) { return V; };
}

// N has to match the number of abscissae later passed along with this target. Polar sets the
// continuous phase flag, which decides whether SpliceCurves stores magnitude and phase or re and
// im.
std::unique_ptr<TCurveDataGraph> Result(int32_t N, bool Complex, bool Polar = false) {
  auto R = EmptyCurve(Complex);
  R->Init(N, Complex ? 1 : 0);
  R->SetContinuousPhase(Polar);
  return R;
}

TEST(CalcMeanStdReal, MeanAndDeviationWhereCurvesContribute) {
  auto A = RealCurve(Axis(11, 0.0, 1.0), Const(1.0));
  auto B = RealCurve(Axis(11, 0.0, 1.0), Const(2.0));
  auto C = RealCurve(Axis(6, 0.0, 1.0), Const(6.0));
  auto D = RealCurve(Axis(11, 20.0, 1.0), Const(4.0));
  // At 2 the curves A, B and C contribute, at 7 only A and B because C ends at 5, at 15 none, and
  // at 25 D alone.
  const TZahlVector M{2, 7, 15, 25};
  auto Mean = Result(4, false), Dev = Result(4, false);
  CalcMeanStdReal(M, {A.get(), B.get(), C.get(), D.get()}, Mean.get(), Dev.get(), nullptr);
  ASSERT_EQ(Mean->GetPointCount(), 4);
  EXPECT_DOUBLE_EQ(PointOf(*Mean, 0).Re, 3.0);
  EXPECT_DOUBLE_EQ(PointOf(*Mean, 1).Re, 1.5);
  EXPECT_DOUBLE_EQ(PointOf(*Mean, 2).Re, 0.0);  // none contributes
  EXPECT_DOUBLE_EQ(PointOf(*Mean, 3).Re, 4.0);  // one alone
  // The mean has a point at all four abscissae, but the deviation leaves out those with fewer than
  // two contributing curves.
  EXPECT_EQ(Abscissae(*Dev), (std::vector<double>{2, 7}));
  // The sum of squares is divided by the number of curves less one: for 1, 2 and 6 around 3 that
  // is (4 + 1 + 9) / 2 = 7.
  EXPECT_DOUBLE_EQ(PointOf(*Dev, 0).Re, std::sqrt(7.0));
  EXPECT_DOUBLE_EQ(PointOf(*Dev, 1).Re, std::sqrt(0.5));

  // A processing window keeps a curve out beyond its edge; a missing mean curve is allowed.
  EdgeGraph G(0.0, 3.0);
  auto W = RealCurve(Axis(11, 0.0, 1.0), Const(9.0), &G);
  auto Dev2 = Result(4, false);
  CalcMeanStdReal(M, {A.get(), W.get()}, nullptr, Dev2.get(), nullptr);
  EXPECT_EQ(Abscissae(*Dev2), (std::vector<double>{2}));
}

TEST(CalcMeanStdComplex, PhasesAlignedByWholeTurns) {
  // Magnitude peaks at x = 3; the second curve's phase is 730 degrees ahead.
  auto Mag = [](double x) { return 5.0 - std::fabs(x - 3.0); };
  auto P1 = PolarCurve(Axis(5, 1.0, 1.0), Mag, [](double x) { return 10.0 * x; }, nullptr, "p1");
  auto P2 = PolarCurve(Axis(5, 1.0, 1.0), Mag, [](double x) { return 730.0 + 10.0 * x; }, nullptr, "p2");
  const TZahlVector M{1, 2.5, 5};
  for (bool Align : {true, false}) {
    SCOPED_TRACE(Align);
    auto Mean = Result(3, true), Dev = Result(3, true);
    // The deviation target comes before the mean target here, the reverse of CalcMeanStdReal. Both
    // have the same type, so the compiler does not notice a swap.
    CalcMeanStdComplex(M, {P1.get(), P2.get()}, Align, Dev.get(), Mean.get(), nullptr);
    ASSERT_EQ(Mean->GetPointCount(), 3);
    EXPECT_TRUE(Mean->IsPolarComplex());
    // Aligning takes two whole turns off 730 degrees and leaves 10. At 2.5 the phases are then 25
    // and 35 with mean 30; unaligned they are 25 and 755 with mean 390. The deviation of two
    // values is their gap divided by the square root of 2.
    const double Gap = Align ? 10.0 : 730.0;
    EXPECT_NEAR(PointOf(*Mean, 1).Im, 25.0 + Gap / 2, 1e-9);
    EXPECT_NEAR(PointOf(*Mean, 1).Re, 4.5, 1e-12);
    EXPECT_NEAR(PointOf(*Dev, 1).Im, std::sqrt(2.0) * Gap / 2, 1e-9);
    EXPECT_NEAR(PointOf(*Dev, 1).Re, 0.0, 1e-12);
  }

  // Ordinary complex curves are unwrapped before averaging.
  auto C1 = ComplexCurve(Axis(40, 0.0, 1.0), [](double x) { return ComplexFromPolarDeg(1.0, 20.0 * x); });
  auto Mean = Result(1, true);
  CalcMeanStdComplex({30.0}, {C1.get()}, false, nullptr, Mean.get(), nullptr);
  EXPECT_NEAR(PointOf(*Mean, 0).Im, 600.0, 0.1);  // near the end of the smoothed part

  auto Dup = ComplexCurve({1, 1, 2}, [](double) { return TComplex{1, 0}; });
  // Only the start of the message is compared: rfind from position 0 returns 0 just when the text
  // begins with this prefix.
  EXPECT_EQ(MessageOf([&] { CalcMeanStdComplex({1.5}, {Dup.get()}, false, nullptr, Mean.get(), nullptr); })
                .rfind("Abscissa non-unique in ", 0),
            0u);
}

TEST(SelectExtremeCurves, ByMagnitudeIntegral) {
  auto A = RealCurve(Axis(11, 0.0, 1.0), Const(-1.0));
  auto B = RealCurve(Axis(11, 0.0, 1.0), Const(3.0));
  auto C = RealCurve(Axis(11, 0.0, 1.0), Const(2.0));
  auto D = RealCurve(Axis(11, 0.0, 1.0), Const(2.0));
  const TCurveDataGraph *Close = nullptr, *Max = nullptr, *Min = nullptr;
  // The magnitude integrals are 10, 30, 20 and 20, so C and D both lie 1 away from the mean 19,
  // which the caller supplies. Max is filled here although sel_Maximum is not among the flags.
  SelectExtremeCurves(sel_Minimum | sel_CloseToMean, TRange{0, 10}, {A.get(), B.get(), C.get(), D.get()}, Close,
                      Max, Min, 19.0);
  EXPECT_EQ(Min, A.get());
  EXPECT_EQ(Max, B.get());
  EXPECT_EQ(Close, C.get());  // the first of two equally close
  // With sel_CloseToMean alone, Max is reset to null instead of keeping B from the call before.
  // The distances from 25 are 15 and 5.
  SelectExtremeCurves(sel_CloseToMean, TRange{0, 10}, {A.get(), B.get()}, Close, Max, Min, 25.0);
  EXPECT_EQ(Close, B.get());
  EXPECT_EQ(Max, nullptr);
}

// Among equal integrals the earlier curve is kept, for the minimum, the maximum and the
// curve closest to the mean alike; a curve that raises the maximum is no minimum.
TEST(SelectExtremeCurves, TheEarlierCurveWinsATie) {
  struct TCase {
    std::vector<double> Levels;  // constant magnitudes, integral 10 x level over 0..10
    double Mean;                 // mean integral
    int Min, Max, Close;
  };
  // In {4, 1, 3} the integrals 40, 10 and 30 lie 20, 10 and 10 away from the mean 20, so index 1
  // wins the tie with index 2.
  const TCase cases[] = {
      {{2, 2, 2}, 20, 0, 0, 0},   {{1, 3, 3, 1}, 20, 0, 1, 0}, {{3, 1, 1, 3}, 20, 1, 0, 0},
      {{2, 1, 3, 1, 3}, 20, 1, 2, 0}, {{-2, 2}, 20, 0, 0, 0},   {{4, 1, 3}, 20, 1, 0, 1},
      {{1, 3}, 30, 0, 1, 1},
  };
  for (const TCase& c : cases) {
    // This vector owns the graphs, while list holds plain pointers to them. The results are
    // compared by address, so the owners must live until the checks are done.
    std::vector<std::unique_ptr<TCurveDataGraph>> curves;
    std::vector<const TCurveDataGraph*> list;
    for (double l : c.Levels) {
      curves.push_back(RealCurve(Axis(11, 0.0, 1.0), Const(l)));
      list.push_back(curves.back().get());
    }
    const TCurveDataGraph *Close = nullptr, *Max = nullptr, *Min = nullptr;
    SelectExtremeCurves(sel_Minimum | sel_Maximum | sel_CloseToMean, TRange{0, 10}, list, Close, Max, Min, c.Mean);
    ::testing::Message m;
    for (double l : c.Levels) m << l << " ";
    EXPECT_EQ(Min, list[static_cast<size_t>(c.Min)]) << m;
    EXPECT_EQ(Max, list[static_cast<size_t>(c.Max)]) << m;
    EXPECT_EQ(Close, list[static_cast<size_t>(c.Close)]) << m;
  }
}

TEST(MakeComplexCurve, FromTwoRealCurves) {
  auto Amp = RealCurve(Axis(5, 0.0, 1.0), Const(2.0));
  auto Ph = RealCurve(Axis(4, 1.0, 1.0), Const(90.0));
  auto R = Result(3, true);
  // The phase curve is passed before the amplitude curve. With the first flag set the pair is
  // converted from polar form, so 2 at 90 degrees becomes 0 + 2j.
  MakeComplexCurve(true, false, {0.0, 1.0, 2.5}, *R, *Ph, *Amp);
  ASSERT_EQ(Abscissae(*R), (std::vector<double>{1.0, 2.5}));  // 0 lies outside the phase curve
  EXPECT_NEAR(PointOf(*R, 0).Re, 0.0, 1e-12);
  EXPECT_NEAR(PointOf(*R, 0).Im, 2.0, 1e-12);

  auto R2 = Result(1, true);
  // Without conversion the two values go straight into Re and Im, and the second flag reverses the
  // sign of the second one.
  MakeComplexCurve(false, true, {2.0}, *R2, *Ph, *Amp);
  EXPECT_DOUBLE_EQ(PointOf(*R2, 0).Re, 2.0);
  EXPECT_DOUBLE_EQ(PointOf(*R2, 0).Im, -90.0);

  // Two polar curves: magnitude of the first, phase of the second.
  auto P1 = PolarCurve(Axis(3, 0.0, 1.0), Const(3.0), Const(400.0));
  auto P2 = PolarCurve(Axis(3, 0.0, 1.0), Const(5.0), Const(-20.0));
  auto R3 = Result(1, true);
  MakeComplexCurve(false, false, {1.0}, *R3, *P2, *P1);
  EXPECT_TRUE(R3->IsPolarComplex());
  EXPECT_DOUBLE_EQ(PointOf(*R3, 0).Re, 3.0);
  EXPECT_DOUBLE_EQ(PointOf(*R3, 0).Im, -20.0);
}

TEST(MakeScalarCurves, PartsOfAComplexCurve) {
  EdgeGraph G(0.5, 2.0);
  auto Src = ComplexCurve(Axis(4, 0.0, 1.0), [](double) { return TComplex{3, 4}; }, &G);
  auto First = EmptyCurve(), Second = EmptyCurve();
  // The target of the second part comes before that of the first. The window edge 0.5 lies between
  // two samples and gets a point of its own.
  MakeScalarCurves(true, false, *Src, *Second, *First);
  EXPECT_EQ(Abscissae(*First), (std::vector<double>{0.5, 1, 2}));
  EXPECT_NEAR(PointOf(*First, 1).Re, 5.0, 1e-12);
  EXPECT_NEAR(PointOf(*Second, 1).Re, std::atan2(4.0, 3.0) * 180 / kPi, 1e-9);
  MakeScalarCurves(false, true, *Src, *Second, *First);
  EXPECT_DOUBLE_EQ(PointOf(*First, 0).Re, 3.0);
  EXPECT_DOUBLE_EQ(PointOf(*Second, 0).Re, -4.0);
}

TEST(SpliceCurves, ModesMatchLevelAndPhaseAtTheSplice) {
  auto Lower = PolarCurve(Axis(11, 0.0, 1.0), Const(2.0), Const(30.0));
  auto Upper = PolarCurve(Axis(11, 0.0, 1.0), Const(1.0), Const(10.0));
  // The splice abscissa 5 itself belongs to the lower curve, so index 1 shows the lower part and
  // index 2, at 6, the upper one.
  const TZahlVector M{1, 5, 6, 9};
  struct Case {
    int32_t Mode;
    double LowMag, LowPhase, UpMag, UpPhase;
  } Cases[] = {
      {sp_NoScaling, 2, 30, 1, 10},
      {sp_UpperScaled, 2, 30, 2, 30},
      {sp_LowerScaled, 1, 10, 1, 10},
      {sp_BothScaled, std::sqrt(2.0), 20, std::sqrt(2.0), 20},
  };
  // The levels at the splice are 2 and 1, the phases 30 and 10. Scaling one side multiplies it by
  // the level ratio and turns it by 20 degrees; scaling both lets them meet at the geometric mean
  // of the levels and the mean phase 20.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Mode);
    auto R = Result(4, true, true);
    SpliceCurves(C.Mode, M, *Lower, *R, *Upper, 5.0);
    ASSERT_EQ(R->GetPointCount(), 4);
    EXPECT_NEAR(PointOf(*R, 1).Re, C.LowMag, 1e-12);
    EXPECT_NEAR(PointOf(*R, 1).Im, C.LowPhase, 1e-12);
    EXPECT_NEAR(PointOf(*R, 2).Re, C.UpMag, 1e-12);
    EXPECT_NEAR(PointOf(*R, 2).Im, C.UpPhase, 1e-12);
  }
  // A zero magnitude at the splice leaves both curves unscaled.
  auto Zero = PolarCurve(Axis(11, 0.0, 1.0), Const(0.0), Const(0.0));
  auto R = Result(4, true, true);
  SpliceCurves(sp_BothScaled, M, *Lower, *R, *Zero, 5.0);
  EXPECT_NEAR(PointOf(*R, 1).Re, 2.0, 1e-12);
  EXPECT_NEAR(PointOf(*R, 2).Re, 0.0, 1e-12);

  // An ordinary complex result gets the corrected values as re and im.
  auto RC = Result(4, true, false);
  SpliceCurves(sp_UpperScaled, M, *Lower, *RC, *Upper, 5.0);
  EXPECT_NEAR(PointOf(*RC, 3).Re, 2.0 * std::cos(30 * kDeg), 1e-12);
  EXPECT_NEAR(PointOf(*RC, 3).Im, 2.0 * std::sin(30 * kDeg), 1e-12);
}

}  // namespace
}  // namespace kelo
