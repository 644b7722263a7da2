// Every routine that reads a source and fills a destination gives the same
// result when both are the same object as when the destination is fresh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "curvedata/processing/combine.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/formula_calc.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/tests/transform_fixtures.h"
#include "foundation/formula/parser.h"

namespace kelo {
namespace {

using test::Axis;
using test::ComplexCurve;
using test::PointOf;
using test::RealCurve;

using ListFn = std::function<void(const TCurveDataListBase&, TCurveDataListBase&)>;
using CurveFn = std::function<void(const TCurveDataGraph&, TCurveDataGraph&)>;

struct Case {
  const char* Name;
  bool SpectrumSource;  // a complex spectrum, else a real time signal
  ListFn List;
  CurveFn Curve;
};

void FillSource(TCurveDataListBase& L, bool Spectrum) {
  for (int32_t c = 0; c < 2; ++c) {
    const double S = c + 1.0;
    if (Spectrum)
      L.Add(ComplexCurve(Axis(512, 0.0, 10.0),
                         [S](double x) { return TComplex{S / (1.0 + x * x * 1e-6), -x * 1e-3 * S}; }));
    else
      L.Add(RealCurve(Axis(512, 0.0, 1e-4), [S](double t) { return S * std::exp(-t * 1e3) * std::cos(t * 5e3); }));
  }
}

void ExpectSameCurve(const TCurveDataGraph& A, const TCurveDataGraph& B) {
  ASSERT_GT(B.GetPointCount(), 0);
  ASSERT_EQ(A.GetPointCount(), B.GetPointCount());
  EXPECT_EQ(A.IsComplex(), B.IsComplex());
  EXPECT_EQ(A.IsContinuousPhase(), B.IsContinuousPhase());
  EXPECT_EQ(A.History, B.History);
  for (int32_t i = 0; i < A.GetPointCount(); ++i) {
    ASSERT_EQ(A.GetX(i), B.GetX(i)) << i;
    ASSERT_EQ(PointOf(A, i).Re, PointOf(B, i).Re) << i;
    ASSERT_EQ(PointOf(A, i).Im, PointOf(B, i).Im) << i;
  }
}

std::vector<Case> Cases() {
  using FList = void (*)(const TFourierParamRec&, const TCurveDataListBase&, TCurveDataListBase&, TRange&,
                         const TProcessProgressEvent&);
  using FCurve = void (*)(const TFourierParamRec&, const TCurveDataGraph&, TCurveDataGraph&, TRange&,
                          const TProcessProgressEvent&);
  auto transform = [](const char* Name, bool Spectrum, FList L, FCurve C) {
    return Case{Name, Spectrum,
                [L](const TCurveDataListBase& S, TCurveDataListBase& D) {
                  TRange Out;
                  L(TFourierParamRec{}, S, D, Out, {});
                },
                [C](const TCurveDataGraph& S, TCurveDataGraph& D) {
                  TRange Out;
                  C(TFourierParamRec{}, S, D, Out, {});
                }};
  };
  auto formula = [](TNumParser& P) {
    P.DeclareConstants("x z p");
    P.AddFormulaText("z*2+x");
  };
  return {
      transform("t->f", false, FourierListTimeToFreq, FourierCurveTimeToFreq),
      transform("f->t", true, FourierListFreqToTime, FourierCurveFreqToTime),
      transform("forward complex", true, FourierListForwardComplex, FourierCurveForwardComplex),
      transform("inverse complex", true, FourierListInverseComplex, FourierCurveInverseComplex),
      transform("etc f", true, EtcListFromSpectrum, EtcCurveFromSpectrum),
      transform("etc t", false, EtcListFromTime, EtcCurveFromTime),
      transform("hilbert f", true, HilbertListFromSpectrum, HilbertCurveFromSpectrum),
      transform("hilbert t", false, HilbertListFromTime, HilbertCurveFromTime),
      {"group delay", true, [](const TCurveDataListBase& S, TCurveDataListBase& D) { GroupDelayList(S, D, {}); },
       [](const TCurveDataGraph& S, TCurveDataGraph& D) { GroupDelayCurve(S, D); }},
      {"continuous phase", true,
       [](const TCurveDataListBase& S, TCurveDataListBase& D) { ContinuousPhaseList(S, D, true, {}); },
       [](const TCurveDataGraph& S, TCurveDataGraph& D) { ContinuousPhaseCurveCopy(S, D, true); }},
      {"windowed part", true, [](const TCurveDataListBase& S, TCurveDataListBase& D) { WindowedPartList(S, D, {}); },
       [](const TCurveDataGraph& S, TCurveDataGraph& D) { WindowedPartCurve(S, D); }},
      {"formula", true,
       [formula](const TCurveDataListBase& S, TCurveDataListBase& D) {
         TNumParser P;
         formula(P);
         CalcListByFormula(P, bt_Complex, "x", D, S, "z", "p", {});
       },
       [formula](const TCurveDataGraph& S, TCurveDataGraph& D) {
         TNumParser P;
         formula(P);
         CalcCurveByFormula(P, bt_Complex, "x", "z", S, D);
       }},
      {"scalar parts", true, nullptr,
       [](const TCurveDataGraph& S, TCurveDataGraph& D) {
         auto Other = test::EmptyCurve();
         MakeScalarCurves(true, false, S, *Other, D);
       }},
  };
}

TEST(OwnDestination, ListsAndCurvesGiveTheResultOfAFreshDestination) {
  for (const Case& T : Cases()) {
    SCOPED_TRACE(T.Name);
    if (T.List) {
      TCurveDataListBase Src(nullptr), Fresh(nullptr), Same(nullptr);
      FillSource(Src, T.SpectrumSource);
      FillSource(Same, T.SpectrumSource);
      test::AddEmptyCurves(Fresh, 2);
      T.List(Src, Fresh);
      T.List(Same, Same);
      EXPECT_EQ(Fresh.History, Same.History);
      for (int32_t c = 0; c < 2; ++c) ExpectSameCurve(*Same.GetCurve(c), *Fresh.GetCurve(c));
    }
    TCurveDataListBase Src(nullptr), Same(nullptr);
    FillSource(Src, T.SpectrumSource);
    FillSource(Same, T.SpectrumSource);
    auto Fresh = test::EmptyCurve();
    T.Curve(*Src.GetCurve(1), *Fresh);
    T.Curve(*Same.GetCurve(1), *Same.GetCurve(1));
    ExpectSameCurve(*Same.GetCurve(1), *Fresh);
  }
}

}  // namespace
}  // namespace kelo
