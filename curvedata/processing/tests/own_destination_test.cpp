// Every routine that reads a source and fills a destination gives the same
// result when both are the same object as when the destination is fresh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/normalise.h"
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

// One routine under test, wrapped so that Check can call it with any source and destination. List
// and Curve are its two forms; one of them may be null, and Check then skips that form.
struct Case {
  std::string Name;
  bool SpectrumSource;  // a complex spectrum, else a real time signal
  ListFn List;
  CurveFn Curve;
};

// Adds two curves of 512 points, the second with twice the values of the first, so that mixing
// them up shows. The values depend only on the arguments, so two lists filled alike hold identical
// data.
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
  // Two empty results would agree without proving anything, so the fresh result must hold points.
  ASSERT_GT(B.GetPointCount(), 0);
  ASSERT_EQ(A.GetPointCount(), B.GetPointCount());
  EXPECT_EQ(A.IsComplex(), B.IsComplex());
  EXPECT_EQ(A.IsContinuousPhase(), B.IsContinuousPhase());
  EXPECT_EQ(A.History, B.History);
  for (int32_t i = 0; i < A.GetPointCount(); ++i) {
    // Exact equality: the same steps on the same input must give the same bits, and a tolerance
    // could hide a value read after it was overwritten. ASSERT stops at the first differing point
    // instead of reporting hundreds.
    ASSERT_EQ(A.GetX(i), B.GetX(i)) << i;
    ASSERT_EQ(PointOf(A, i).Re, PointOf(B, i).Re) << i;
    ASSERT_EQ(PointOf(A, i).Im, PointOf(B, i).Im) << i;
  }
}

// A second source next to S over a shifted abscissa, of S's kind.
std::unique_ptr<TCurveDataGraph> Partner(const TCurveDataGraph& S) {
  // The points 55, 65, ... fall halfway between those of the source at 0, 10, 20, ..., so a merged
  // abscissa makes both curves interpolate. The range ends at 4045, inside the source's 5110.
  if (S.IsComplex())
    return ComplexCurve(Axis(400, 55.0, 10.0), [](double x) { return TComplex{0.5 + x * 1e-3, 0.25 - x * 1e-4}; },
                        nullptr, "partner");
  // Starts 5e-6 after the source with the same step of 1e-4, so no points coincide, and ends at
  // 39.905 ms against the source's 51.1 ms.
  return RealCurve(Axis(400, 5e-6, 1e-4), [](double t) { return 0.5 - t * 100.0; }, nullptr, "partner");
}

// Sources of a routine that makes one curve out of two: the curve under test
// in the given place, its partner in the other.
std::vector<const TCurveDataGraph*> Pair(const TCurveDataGraph& S, const TCurveDataGraph& P, bool SFirst) {
  // The vector holds bare pointers, so the caller must keep both curves alive while it is in use.
  return SFirst ? std::vector<const TCurveDataGraph*>{&S, &P} : std::vector<const TCurveDataGraph*>{&P, &S};
}

// Returns the abscissa as a vector of its own, finished before the routine under test starts.
// Overwriting a source therefore cannot change the x values the routine works on.
TZahlVector Merged(int32_t Mode, const std::vector<const TCurveDataGraph*>& Sources) {
  TZahlVector M;
  MergeAbscissaValues(Mode, Sources, M);
  return M;
}

// Builds first * 2 + second + x for exactly two sources. The factor 2 makes the order of the
// sources count, and x makes the abscissa count. The names are taken from the curves while both
// are still unchanged.
std::unique_ptr<TNumParser> SumOf(const std::vector<const TCurveDataGraph*>& Sources) {
  auto P = std::make_unique<TNumParser>();
  const std::string A = FormulaCurveName(*Sources[0]), B = FormulaCurveName(*Sources[1]);
  P->DeclareConstants("x " + A + " " + B);
  P->AddFormulaText(A + "*2+" + B + "+x");
  return P;
}

// Cases for routines that make curves out of several sources; the curve under
// test is each source in turn.
void AddCombiningCases(std::vector<Case>& Cases) {
  for (bool SFirst : {true, false}) {
    const char* Place = SFirst ? ", first source" : ", second source";
    auto name = [Place](const char* N) { return std::string(N) + Place; };
    Cases.push_back({name("make complex"), false, nullptr,
                     [SFirst](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       auto P = Partner(S);
                       const auto Src = Pair(S, *P, SFirst);
                       // The pair is handed over as Src[1], Src[0], so S is the last argument when
                       // SFirst is set and the one before it otherwise.
                       MakeComplexCurve(true, false, Merged(mm_Common, Src), D, *Src[1], *Src[0]);
                     }});
    Cases.push_back({name("splice"), false, nullptr,
                     [SFirst](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       auto P = Partner(S);
                       const auto Src = Pair(S, *P, SFirst);
                       // The total range reaches beyond both ends of the partner, unlike the
                       // common range of the other cases in this loop. The value 2e-2 lies inside
                       // both curves' time ranges.
                       SpliceCurves(sp_BothScaled, Merged(mm_Total, Src), *Src[0], D, *Src[1], 2e-2);
                     }});
    Cases.push_back({name("n->1 complex"), true, nullptr,
                     [SFirst](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       auto P = Partner(S);
                       const auto Src = Pair(S, *P, SFirst);
                       // The parser made by SumOf is a temporary that lives until the call has
                       // returned, so passing a reference to it is enough.
                       CalcCurvesToOneComplex(Merged(mm_Common, Src), Src, "x", D, *SumOf(Src), {});
                     }});
    Cases.push_back({name("n->1 real"), false, nullptr,
                     [SFirst](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       auto P = Partner(S);
                       const auto Src = Pair(S, *P, SFirst);
                       CalcCurvesToOneReal(bt_Real, Merged(mm_Common, Src), Src, D, *SumOf(Src), "x", {});
                     }});
  }
  // Mean and deviation: the curve under test is the mean of itself and others.
  Cases.push_back({"mean real", false, nullptr, [](const TCurveDataGraph& S, TCurveDataGraph& D) {
                     auto P = Partner(S);
                     // S is listed twice. When D is S as well, writing the result touches two of
                     // the three sources at once.
                     const std::vector<const TCurveDataGraph*> Src{P.get(), &S, &S};
                     auto Dev = test::EmptyCurve();
                     CalcMeanStdReal(Merged(mm_Common, Src), Src, &D, Dev.get(), {});
                   }});
  Cases.push_back({"deviation complex", true, nullptr, [](const TCurveDataGraph& S, TCurveDataGraph& D) {
                     auto P = Partner(S);
                     const std::vector<const TCurveDataGraph*> Src{&S, P.get()};
                     auto Mean = test::EmptyCurve(true);
                     // D takes the deviation here and the mean goes to a separate curve, the
                     // reverse of the real case above.
                     CalcMeanStdComplex(Merged(mm_Total, Src), Src, true, &D, Mean.get(), {});
                   }});
}

// Normalisation appends to a destination its caller has sized; one that is
// a source is left unsized (sizing would erase it) and the routine sizes it.
void SizedFor(const TCurveDataGraph& Self, const TCurveDataGraph& S, TCurveDataGraph& D) {
  // The size comes from Self, the curve being normalised, and not from S. When S is only the
  // reference, the partner's 400 points count and not the 512 of S.
  if (&D != &S) D.Init(Self.GetPointCount(), Self.IsComplex() ? 1 : 0);
}

// Cases for the normalising routines; the curve under test is the curve
// normalised, the reference curve, or both.
void AddNormalisingCases(std::vector<Case>& Cases) {
  auto Last = [](const TCurveDataGraph& C) { return C.GetPointCount() - 1; };
  for (bool Spectrum : {true, false}) {
    const std::string Kind = Spectrum ? " complex" : " real";
    const int32_t Type = Spectrum ? 6 : 1;
    Cases.push_back({"normalise to values" + Kind, Spectrum, nullptr,
                     [=](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       SizedFor(S, S, D);
                       NormalizeCurveToValues(S, D, 0, Last(S), 0, Type, 2.0, -1.0);
                     }});
    Cases.push_back({"normalise at x" + Kind, Spectrum, nullptr, [=](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       SizedFor(S, S, D);
                       // The x of the eighth point, 70 or 0.7 ms, is read before the call, while S
                       // still holds its source data.
                       NormalizeCurveAtX(S, D, 0, Last(S), 0, Type, S.GetX(7));
                     }});
    Cases.push_back({"normalise to max" + Kind, Spectrum, nullptr, [=](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       SizedFor(S, S, D);
                       // Passes bounds inside the curve, 2 and 508 for 512 points, where the other
                       // cases pass the whole index range.
                       NormalizeCurveToMax(S, D, 2, Last(S) - 3, 1, Type);
                     }});
    Cases.push_back({"normalise by itself" + Kind, Spectrum, nullptr,
                     [=](const TCurveDataGraph& S, TCurveDataGraph& D) {
                       SizedFor(S, S, D);
                       // In the run onto itself, the curve normalised, its reference and the
                       // destination are all one object.
                       NormalizeCurveToCurve(S, &S, D, 0, Last(S), 0, Type);
                     }});
    for (bool Normalised : {true, false}) {
      const std::string Place = Normalised ? ", normalised curve" : ", reference";
      Cases.push_back({"normalise by curve" + Kind + Place, Spectrum, nullptr,
                       [=](const TCurveDataGraph& S, TCurveDataGraph& D) {
                         auto P = Partner(S);
                         // Normalised decides which role S plays. D stands in for S in the run
                         // onto itself, so with Normalised false the routine overwrites its
                         // reference while it works through the partner.
                         const TCurveDataGraph& Self = Normalised ? S : *P;
                         const TCurveDataGraph& Ref = Normalised ? *P : S;
                         SizedFor(Self, S, D);
                         NormalizeCurveToCurve(Self, &Ref, D, 0, Last(Self), 0, Type);
                       }});
      Cases.push_back({"normalise at parameter" + Kind + Place, Spectrum, nullptr,
                       [=](const TCurveDataGraph& S, TCurveDataGraph& D) {
                         auto P = Partner(S);
                         // Gives the partner the x of S's tenth point, 90 or 0.9 ms, as its
                         // parameter. When S is the reference, this value lies on one of its
                         // points.
                         P->SetParamValue(S.GetX(9));
                         const TCurveDataGraph& Self = Normalised ? S : *P;
                         const TCurveDataGraph& Ref = Normalised ? *P : S;
                         SizedFor(Self, S, D);
                         NormalizeCurveToCurveAtParam(Self, Ref, D, 0, Last(Self), 0, Type);
                       }});
    }
  }
}

std::vector<Case> Cases() {
  using FList = void (*)(const TFourierParamRec&, const TCurveDataListBase&, TCurveDataListBase&, TRange&,
                         const TProcessProgressEvent&);
  using FCurve = void (*)(const TFourierParamRec&, const TCurveDataGraph&, TCurveDataGraph&, TRange&,
                          const TProcessProgressEvent&);
  // Wraps the list and curve forms that share one parameter shape. The function pointers are
  // captured by value because the cases outlive this call. The output range is received but not
  // compared.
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
  // Prepares a parser for value * 2 + x. Each run gets a parser of its own, so nothing can carry
  // over from the fresh run to the one onto itself.
  auto formula = [](TNumParser& P) {
    P.DeclareConstants("x z p");
    P.AddFormulaText("z*2+x");
  };
  std::vector<Case> All{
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
         // The list form takes the destination before the source, while the curve form below takes
         // the source first.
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
         // The routine fills two curves. The one under test is the last argument, and Other only
         // receives the first part and is not compared.
         MakeScalarCurves(true, false, S, *Other, D);
       }},
      {"decay spectra", false,
       [](const TCurveDataListBase& S, TCurveDataListBase& D) {
         TDecaySpectrumParamRec Decay;
         Decay.RaiseTime = 1e-3;
         // Two spectra, matching the two curves that Check compares. Both come from curve 0 of S,
         // which belongs to the destination list in the run onto itself, so the second must not be
         // computed from a curve already replaced by the first.
         Decay.NumCurves = 2;
         TRange Out;
         DecaySpectrumToList(Decay, TFourierParamRec{}, *S.GetCurve(0), Out, D, {});
       },
       nullptr},
  };
  // The combining and normalising cases have only a curve form, so Check skips the list part for
  // them.
  AddCombiningCases(All);
  AddNormalisingCases(All);
  return All;
}

// One case; a throwing routine ends only its own case.
void Check(const Case& T) {
  if (T.List) {
    TCurveDataListBase Src(nullptr), Fresh(nullptr), Same(nullptr);
    FillSource(Src, T.SpectrumSource);
    // Same starts with the same data as Src and then serves as source and destination, while Src
    // feeds the fresh run.
    FillSource(Same, T.SpectrumSource);
    // Gives Fresh one empty curve for each of the two source curves.
    test::AddEmptyCurves(Fresh, 2);
    // A throw here ends Check as a whole, so the curve form of the same case is not run either.
    ASSERT_NO_THROW(T.List(Src, Fresh));
    ASSERT_NO_THROW(T.List(Same, Same));
    // Compares the history of the lists themselves; those of the curves are compared in
    // ExpectSameCurve.
    EXPECT_EQ(Fresh.History, Same.History);
    for (int32_t c = 0; c < 2; ++c) ExpectSameCurve(*Same.GetCurve(c), *Fresh.GetCurve(c));
  }
  if (!T.Curve) return;
  TCurveDataListBase Src(nullptr), Same(nullptr);
  // Filled anew, since the list run above has overwritten its own copy of the sources.
  FillSource(Src, T.SpectrumSource);
  FillSource(Same, T.SpectrumSource);
  auto Fresh = test::EmptyCurve();
  ASSERT_NO_THROW(T.Curve(*Src.GetCurve(1), *Fresh));
  // Uses the second curve of the list, the one with doubled values, as both arguments. The routine
  // thus writes into a curve that belongs to a list, while the fresh destination stands alone.
  ASSERT_NO_THROW(T.Curve(*Same.GetCurve(1), *Same.GetCurve(1)));
  ExpectSameCurve(*Same.GetCurve(1), *Fresh);
}

TEST(OwnDestination, ListsAndCurvesGiveTheResultOfAFreshDestination) {
  for (const Case& T : Cases()) {
    // Adds the case name to failure messages, which would otherwise only point into the shared
    // helpers.
    SCOPED_TRACE(T.Name);
    Check(T);
  }
}

}  // namespace
}  // namespace kelo
