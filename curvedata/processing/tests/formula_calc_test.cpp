/*
 * Checks the routines that apply a parsed formula to curves: to the values of one curve or a list,
 * to several curves combined into one, and to the abscissa. A formula sees its inputs under names
 * declared in the parser, and the same names are passed to the routine so that it can set them for
 * each point. The quantity argument selects which part of a complex value the formula works on,
 * and the rest of the value is kept. Value routines write to a separate target, while the abscissa
 * routines change the curve in place.
 */
#include "curvedata/processing/formula_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "curvedata/model/curve_list.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/tests/phase_fixtures.h"
#include "foundation/formula/parser.h"
#include "foundation/math/complex.h"

namespace kelo {
namespace {

using namespace phasetest;

// The default names are those of the single-curve and list tests: x is the abscissa, z the value
// and y the parameter of the curve. Tests that combine curves declare the curve names instead. In
// calls such as *Parser(F) the temporary owner lives until the call has ended.
std::unique_ptr<TNumParser> Parser(const std::string& Formula, const std::string& Names = "x z y") {
  auto P = std::make_unique<TNumParser>();
  P->DeclareConstants(Names);
  P->AddFormulaText(Formula);
  return P;
}

TComplex Cx(double Re, double Im) { return TComplex{Re, Im}; }

TEST(CalcCurveByFormula, QuantitiesOnComplexAndRealCurves) {
  auto Src = ComplexCurve({1, 2, 3}, [](double x) { return Cx(x, 10 * x); });
  auto Dst = EmptyCurve();
  // All runs write to the same target, so each has to replace the points of the one before.
  auto Run = [&](const std::string& F, int32_t Q) {
    CalcCurveByFormula(*Parser(F), Q, "x", "z", *Src, *Dst);
  };

  Run("z*2", bt_Real);  // only the real parts double
  ASSERT_EQ(Dst->GetPointCount(), 3);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 1).Re, 4.0);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 1).Im, 20.0);

  Run("z*2", bt_Complex);  // the complex values double
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 1).Re, 4.0);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 1).Im, 40.0);

  // At x = 3 the imaginary part 30 becomes 33 and the real part 3 stays.
  Run("z+x", bt_Imag);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 2).Im, 33.0);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 2).Re, 3.0);

  Run("z*3", bt_Ampl);  // magnitude three times, phase kept
  EXPECT_NEAR(PointOf(*Dst, 0).Re, 3.0, 1e-12);
  EXPECT_NEAR(PointOf(*Dst, 0).Im, 30.0, 1e-12);

  Run("z+90", bt_Phase);  // (1, 10) turned by 90 degrees
  EXPECT_NEAR(PointOf(*Dst, 0).Re, -10.0, 1e-12);
  EXPECT_NEAR(PointOf(*Dst, 0).Im, 1.0, 1e-12);

  // For these quantities no point is made. The run before left three points, so the count of 0
  // also shows that the target is cleared.
  for (int32_t Q : {bt_Mag, bt_Ampl_Phase, bt_Mag_Phase, bt_LeveldB_Phase}) {
    Run("z", Q);
    EXPECT_EQ(Dst->GetPointCount(), 0) << Q;
  }

  // Real source: Level dB, real part, and a quantity that copies the value.
  auto R = RealCurve({1, 2}, [](double x) { return -x; });
  CalcCurveByFormula(*Parser("z*x"), bt_Real, "x", "z", *R, *Dst);
  EXPECT_FALSE(Dst->IsComplex());
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 1).Re, -4.0);
  // A phase has no meaning for a real curve, so the value -2 is copied and the factor 100 has no
  // effect.
  CalcCurveByFormula(*Parser("z*100"), bt_Phase, "x", "z", *R, *Dst);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 1).Re, -2.0);
}

TEST(CalcCurveByFormula, LevelDBWithAmplitudeAndPowerTypes) {
  for (int32_t LevelType : {dbl_Peak, dbl_Power}) {
    SCOPED_TRACE(LevelType);
    // Adding 6 dB multiplies an amplitude by 10^(6/20), about 2, and a power quantity by
    // 10^(6/10), about 4. Both parts of a complex value get the same factor, so its phase is kept.
    const double Factor = LevelType == dbl_Power ? std::pow(10.0, 0.6) : std::pow(10.0, 0.3);
    auto Src = ComplexCurve({1, 2, 3}, [](double x) { return Cx(x, x); });
    auto Dst = EmptyCurve();
    Src->SetLevelType(LevelType);
    Dst->SetLevelType(LevelType);
    CalcCurveByFormula(*Parser("z+6"), bt_LeveldB, "x", "z", *Src, *Dst);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(PointOf(*Dst, i).Re, Factor * (i + 1), 1e-9 * (i + 1));
      EXPECT_NEAR(PointOf(*Dst, i).Im, Factor * (i + 1), 1e-9 * (i + 1));
    }
    auto R = RealCurve({1, 2}, [](double x) { return 2 * x; });
    R->SetLevelType(LevelType);
    CalcCurveByFormula(*Parser("z+6"), bt_LeveldB, "x", "z", *R, *Dst);
    EXPECT_NEAR(PointOf(*Dst, 1).Re, 4.0 * Factor, 1e-9);
  }
}

TEST(CalcCurveByFormula, WindowEdgesAndParserErrors) {
  // The upper edge lies above the sample at 3 by rounding error only and must not create a second
  // point there. The lower edge lies between two samples and gives an interpolated point, 1.5 * 10
  // = 15.
  EdgeGraph G(1.5, 3.0 * (1 + 1e-14));
  auto Src = RealCurve({1, 2, 3, 4}, [](double x) { return x; }, &G);
  auto Dst = EmptyCurve();
  CalcCurveByFormula(*Parser("z*10"), bt_Real, "x", "z", *Src, *Dst);
  EXPECT_EQ(Abscissae(*Dst), (std::vector<double>{1.5, 2, 3}));
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 0).Re, 15.0);

  // An evaluation error leaves the points made so far, with an updated range.
  auto Bad = Parser("Ln(x-2)");
  EXPECT_THROW(CalcCurveByFormula(*Bad, bt_Real, "x", "z", *Src, *Dst), Exception);
  // The call before left three points, so a count of 1 belongs to the interrupted run alone.
  EXPECT_EQ(Dst->GetPointCount(), 1);
}

TEST(CalcListByFormula, ParameterVariableProgressAndEmptyWindow) {
  TCurveDataListBase Src(nullptr), Dst(nullptr);
  for (int k = 0; k < 3; ++k) {
    Src.Add(RealCurve({1, 2, 3}, [](double x) { return x; }));
    Src.GetCurve(k)->SetParamValue(100.0 * k);
    Dst.AddCurve(nullptr, 0, false, "d");
  }
  Src.Add(RealCurve({0.5, 2.5}, [](double x) { return x; }));  // its own abscissa
  Dst.AddCurve(nullptr, 0, false, "d");
  int32_t Steps = 0;
  // The target list comes before the source list, the reverse of CalcCurveByFormula. The reported
  // steps add up to 4 for the four curves.
  CalcListByFormula(*Parser("z+y"), bt_Real, "x", Dst, Src, "z", "y", [&](int32_t S, bool&) { Steps += S; });
  EXPECT_EQ(Steps, 4);
  // At x = 2 the third curve has the value 2 and the parameter 200.
  EXPECT_DOUBLE_EQ(PointOf(*Dst.GetCurve(2), 1).Re, 202.0);
  // The result begins at 1, where the other curves start, not at the curve's own 0.5, and ends at
  // 2.5 instead of being extended to 3.
  EXPECT_EQ(Abscissae(*Dst.GetCurve(3)), (std::vector<double>{1, 2.5}));  // nothing beyond its end
  EXPECT_FALSE(Dst.GetCurve(0)->IsContinuousPhase());

  // This window lies between the samples at 1 and 2 and contains neither, which counts as having
  // no values.
  EdgeGraph G(1.2, 1.4);
  TCurveDataListBase W(nullptr);
  W.Add(RealCurve({1, 2, 3}, [](double x) { return x; }, &G));
  EXPECT_EQ(MessageOf([&] { CalcListByFormula(*Parser("z"), bt_Real, "x", Dst, W, "z", "y", nullptr); }),
            SNoValuesToProcess);
}

TEST(CalcCurvesToOne, RealAndComplexOverMergedAbscissae) {
  auto A = RealCurve({0, 1, 2, 3}, [](double x) { return x; }, nullptr, "Curve A");
  auto B = RealCurve({1, 2, 3, 4}, [](double x) { return 10 * x; }, nullptr, "b.1");
  TZahlVector M{0.5, 1, 1.5, 2, 3, 3.5};
  auto Dst = EmptyCurve();
  Dst->Init(static_cast<int32_t>(M.size()), 0);
  // Curve names in identifier form; abscissae outside one curve give no point.
  CalcCurvesToOneReal(bt_Real, M, {A.get(), B.get()}, *Dst, *Parser("Curve_A + b_1 + x", "x Curve_A b_1"), "x",
                      nullptr);
  EXPECT_EQ(Abscissae(*Dst), (std::vector<double>{1, 1.5, 2, 3}));
  // At 1.5 curve A gives 1.5, curve B 15 and the abscissa itself 1.5.
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 1).Re, 1.5 + 15 + 1.5);

  // Amplitude log is read as amplitude; Level dB turns the result into an amplitude.
  Dst->Init(static_cast<int32_t>(M.size()), 0);
  CalcCurvesToOneReal(bt_LeveldB_Phase, M, {B.get()}, *Dst, *Parser("b_1 + 20", "x b_1"), "x", nullptr);
  // The first abscissa inside B is 1, where the value 10 is 20 dB. Adding 20 gives 40 dB, which is
  // the amplitude 10^(40/20) = 100.
  EXPECT_NEAR(PointOf(*Dst, 0).Re, 100.0, 1e-9);

  // Complex: magnitude and phase interpolated separately.
  auto C = ComplexCurve({1, 2}, [](double x) { return ComplexFromPolarDeg(2.0, x < 1.5 ? 170.0 : -170.0); },
                        nullptr, "c");
  Dst->Init(3, 1);
  CalcCurvesToOneComplex({1, 1.5, 2}, {C.get(), A.get()}, "x", *Dst, *Parser("c*Curve_A", "x c Curve_A"), nullptr);
  ASSERT_EQ(Dst->GetPointCount(), 3);
  // A two-point curve has wrapped phases: half-way between 170 and -170 lies 0 degrees.
  EXPECT_NEAR(PointOf(*Dst, 1).Re, 2.0 * 1.5, 1e-9);

  // Longer curves are unwrapped: half-way between 190 and 210 lies 200 (-160).
  auto D = ComplexCurve({1, 2, 3, 4, 5}, [](double x) { return ComplexFromPolarDeg(2.0, 150.0 + 20.0 * x); },
                        nullptr, "d");
  Dst->Init(2, 1);
  CalcCurvesToOneComplex({2.5, 4.5}, {D.get()}, "x", *Dst, *Parser("d", "x d"), nullptr);
  ASSERT_EQ(Dst->GetPointCount(), 2);
  EXPECT_NEAR(std::atan2(PointOf(*Dst, 0).Im, PointOf(*Dst, 0).Re) * 180 / kPi, -160.0, 0.5);
  EXPECT_NEAR(std::hypot(PointOf(*Dst, 0).Re, PointOf(*Dst, 0).Im), 2.0, 1e-9);

  // Abort every 20 abscissae.
  TZahlVector Many;
  // All 50 abscissae, 1 to 1.49, lie inside curve A, so none is skipped and the point count shows
  // exactly where the run stopped.
  for (int i = 0; i < 50; ++i) Many.push_back(1 + 0.01 * i);
  Dst->Init(50, 0);
  int32_t Calls = 0;
  EXPECT_EQ(MessageOf([&] {
              CalcCurvesToOneReal(bt_Real, Many, {A.get()}, *Dst, *Parser("x", "x"), "x", [&](int32_t, bool& Ab) {
                Ab = ++Calls == 2;
              });
            }),
            SProcessAborted);
  // The second call of the progress event comes with the 21st abscissa, whose point is still kept.
  EXPECT_EQ(Dst->GetPointCount(), 21);
}

TEST(CalcXAxis, CurvesAndListsWithSharedOrOwnAbscissae) {
  auto C = RealCurve(Axis(11, 0.0, 1.0), [](double x) { return 100 + x; });
  CalcCurveXAxisByFormula("x", *Parser("x*2", "x"), *C);
  EXPECT_DOUBLE_EQ(C->GetX(10), 20.0);
  EXPECT_DOUBLE_EQ(PointOf(*C, 10).Re, 110.0);
  // The abscissae 0..20 become -20..0. The value 110, which belonged to 20, has to move to the
  // front together with its abscissa.
  CalcCurveXAxisByFormula("x", *Parser("-x", "x"), *C);  // reversed and re-sorted
  EXPECT_DOUBLE_EQ(C->GetX(0), -20.0);
  EXPECT_DOUBLE_EQ(PointOf(*C, 0).Re, 110.0);
  EXPECT_DOUBLE_EQ(C->GetXMax(), 0.0);

  // A scaled abscissa: the shown abscissa is the formula's result.
  auto S = RealCurve({1, 2, 3}, [](double x) { return x; });
  S->Scaling.XScaling.Active = true;
  S->Scaling.XScaling.Stretch = 2.0;
  S->Scaling.XScaling.Shift = 1.0;  // shown: 3, 5, 7
  // The formula receives the shown 3 and gives 4; working on the stored 1 would give 2.
  CalcCurveXAxisByFormula("x", *Parser("x+1", "x"), *S);
  EXPECT_EQ(Abscissae(*S), (std::vector<double>{4, 6, 8}));

  // Own abscissae: every curve changes.
  TCurveDataListBase Own(nullptr);
  Own.Add(RealCurve({1, 2, 3}, [](double x) { return x; }));
  Own.Add(RealCurve({5, 6}, [](double x) { return x; }));
  CalcListXAxisByFormula("x", *Parser("x*10", "x"), Own);
  EXPECT_EQ(Abscissae(*Own.GetCurve(0)), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(Abscissae(*Own.GetCurve(1)), (std::vector<double>{50, 60}));

  // A shared abscissa changes once and the values move along when it is re-sorted.
  TCurveDataListBase Shared(nullptr);
  TDataKindRec DK;
  Shared.CreateCurves(3, 2, DK, false, ut_SCI, ut_SCI);
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t i = 0; i < 3; ++i) Shared.GetCurve(k)->AddPoint(i + 1, 10.0 * k + i, 0);
  Shared.CheckCurves();
  CalcListXAxisByFormula("x", *Parser("-x*2", "x"), Shared);
  // The formula maps 1, 2, 3 to -2, -4, -6, which are then sorted. Applying it once for each curve
  // would give 4, 8, 12 instead.
  EXPECT_EQ(Abscissae(*Shared.GetCurve(1)), (std::vector<double>{-6, -4, -2}));
  // The value 12 of the second curve stood at x = 3 and now comes first; the 0 of the first curve
  // stood at x = 1 and now comes last.
  EXPECT_DOUBLE_EQ(PointOf(*Shared.GetCurve(1), 0).Re, 12.0);
  EXPECT_DOUBLE_EQ(PointOf(*Shared.GetCurve(0), 2).Re, 0.0);
}

}  // namespace
}  // namespace kelo
