/*
 * Builds new curves out of existing ones: mean and deviation, a complex curve from two sources or
 * two scalar curves from one, and two curves spliced at an abscissa; it also picks the extreme
 * curves of a set by their integral. The averaging, complex and splicing functions walk a merged
 * list of abscissae supplied by the caller, while the split into scalar curves follows the
 * source's own process slice. Wherever a result is filled, a source that is also a result is set
 * apart first, because sizing the result clears it. Results are brought up to date on both the
 * normal and the exception path.
 */
#include "curvedata/processing/combine.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/statistics.h"
#include "curvedata/processing/unwrap.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/math/complex.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

inline size_t sz(int32_t I) { return static_cast<size_t>(I); }

// Decides per abscissa whether a curve takes part, so the number of curves behind a mean can
// change along the x axis.
inline bool contributes(const TCurveDataGraph& C, double X) {
  return C.GetPointCount() > 0 && C.IsInProcessWindowAt(X);
}

// Clears a result and gives it room for the merged abscissae; Complex -1
// keeps its kind.
void sizeResult(TCurveDataGraph* R, const TZahlVector& Merged, int32_t Complex) {
  if (R != nullptr) R->Init(static_cast<int32_t>(Merged.size()), Complex);
}

// Accepts null because either statistic may be left out. It is also called while an exception
// passes through, so that a partly filled result still has an x range that matches its points.
void finishResult(TCurveDataGraph* R) {
  if (R == nullptr) return;
  R->Changed();
  R->UpdateXRange();
}

// Sample standard deviation of Values around Mean.
double deviation(const std::vector<double>& Values, double Mean) {
  double Q = 0.0;
  for (double v : Values) Q += (v - Mean) * (v - Mean);
  // Divides by n - 1, so callers must pass at least two values. For 1 and 3 around mean 2, Q is 2
  // and the result is sqrt(2 / 1) = 1.41.
  return std::sqrt(Q / static_cast<double>(Values.size() - 1));
}

// Magnitude and phase (degrees) of a curve at X, clamped; a real curve gives
// its signed value as magnitude.
TComplex polarAt(const TCurveDataGraph& C, double X) {
  TComplex V;
  C.GetScaledValueAtX(true, true, X, V);
  // A polar curve's value is passed on as it is, a real one gets phase 0, and only a Cartesian
  // complex value needs the conversion below.
  if (C.IsPolarComplex() || !C.IsComplex()) return C.IsComplex() ? V : TComplex{V.Re, 0.0};
  return TComplex{ComplexAbs(V), SafeArcTan2(V.Im, V.Re) * kRadToDeg};
}

// Index of the reference curve for the phase alignment: the first curve of two
// or more points, replaced by any later one whose processing range widens the
// union of the ranges seen so far; -1 when none.
int32_t alignmentReference(const std::vector<const TCurveDataGraph*>& Sources) {
  int32_t Ref = -1;
  TRange Union;
  for (size_t k = 0; k < Sources.size(); ++k) {
    const TCurveDataGraph& C = *Sources[k];
    TRange R;
    if (C.GetPointCount() < 2 || !C.GetProcessRange(R)) continue;
    if (Ref < 0) {
      Ref = static_cast<int32_t>(k);
      Union = R;
    } else if (RangeIncludeRange(R, Union)) {
      // With ranges 100..1000, 200..500 and 50..800, the second adds nothing, but the third
      // extends the lower end and so becomes the reference, although the first is wider.
      Ref = static_cast<int32_t>(k);
    }
  }
  return Ref;
}

// Moves whole phase vectors by multiples of 360 degrees so that the curves lie on comparable turns
// before their phases are averaged. The comparison is made at one abscissa, the amplitude peak of
// the reference curve.
void alignPhases(const std::vector<const TCurveDataGraph*>& Sources, std::vector<TZahlVector>& Phases,
                 const std::vector<TPointSpan>& Used) {
  const int32_t Ref = alignmentReference(Sources);
  if (Ref < 0) return;
  const TCurveDataGraph& R = *Sources[sz(Ref)];
  int32_t First = 0, Last = 0;
  R.GetProcessIndexBounds(First, Last);
  // Keeps the peak search away from the curve's ends when no window limits it and there are enough
  // points: bounds 0..200 become 10..190.
  if (!R.HasProcessWindow(true) && Last - First > 100) {
    First += 10;
    Last -= 10;
  }
  // The phase vector is valid only for the points in Used, so the peak must be searched inside
  // that span; an empty remainder leaves the phases unaligned.
  First = std::max(First, Used[sz(Ref)].Lo);
  Last = std::min(Last, Used[sz(Ref)].Hi);
  int32_t Peak = First;
  if (Last < First || !R.FindExtremum(First, Last, Peak, 1, bt_Ampl)) return;
  const double XRef = R.GetX(Peak);
  const double PhiRef = Phases[sz(Ref)][sz(Peak)];
  for (size_t k = 0; k < Sources.size(); ++k) {
    if (static_cast<int32_t>(k) == Ref || !contributes(*Sources[k], XRef)) continue;
    const int32_t i = Sources[k]->IndexAt(XRef);
    // The index found for the reference abscissa may lie outside the points this curve's phase
    // vector covers; such a curve stays unshifted.
    if (!Used[k].Holds(i)) continue;
    // Truncation goes towards zero, so a difference below one turn is left alone. Phases 725 and
    // 10 differ by 715, giving a shift of 360 and a new phase of 365; a difference of -400 gives
    // -360 and ends at -40.
    const double Shift = std::trunc((Phases[k][sz(i)] - PhiRef) / 360.0) * 360.0;
    if (Shift != 0.0)
      for (int32_t j = Used[k].Lo; j <= Used[k].Hi; ++j) {
        PollAbortAt(int64_t{j} - Used[k].Lo);
        Phases[k][sz(j)] -= Shift;
      }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Mean and deviation

void CalcMeanStdReal(const TZahlVector& Merged, const std::vector<const TCurveDataGraph*>& AllSources,
                     TCurveDataGraph* Mean, TCurveDataGraph* Deviation, const TProcessProgressEvent& Callback) {
  const int64_t S = static_cast<int64_t>(AllSources.size());
  // Counts one value per source and abscissa plus one per source, in 64 bits: 3 sources and 1000
  // abscissae give 3003. The check comes before the results are cleared.
  CheckMemoryForPoints(S * static_cast<int64_t>(Merged.size()) + S);
  std::vector<std::unique_ptr<TCurveDataGraph>> Copies;
  // Must run before the results are sized, or a source that is also a result would be emptied
  // before it is read. Copies owns the duplicates and has to outlive Sources.
  const auto Sources = SourcesApartFrom(AllSources, {Mean, Deviation}, Copies);
  sizeResult(Mean, Merged, -1);
  sizeResult(Deviation, Merged, -1);
  if (Mean != nullptr) Mean->SetContinuousPhase(false);
  if (Deviation != nullptr) Deviation->SetContinuousPhase(false);
  try {
    std::vector<double> Values;
    Values.reserve(Sources.size());
    TComplex V;
    for (size_t m = 0; m < Merged.size(); ++m) {
      const double X = Merged[m];
      Values.clear();
      double Sum = 0.0;
      for (const TCurveDataGraph* C : Sources) {
        if (!contributes(*C, X)) continue;
        C->GetScaledValueAtX(false, true, X, V);
        Values.push_back(V.Re);
        Sum += V.Re;
      }
      const double M = Values.empty() ? 0.0 : Sum / static_cast<double>(Values.size());
      // Mean gets a point at every merged abscissa, 0 where no curve contributes. Deviation gets
      // one only where two or more contribute, so it can hold fewer points than Mean.
      if (Mean != nullptr) Mean->AddPoint(X, M, 0.0);
      if (Values.size() > 1 && Deviation != nullptr) Deviation->AddPoint(X, deviation(Values, M), 0.0);
      CheckProcessAborted(static_cast<int32_t>(m), 20, Callback);
    }
  } catch (...) {
    finishResult(Mean);
    finishResult(Deviation);
    throw;
  }
  finishResult(Mean);
  finishResult(Deviation);
}

// Averages magnitude and continuous phase separately rather than real and imaginary parts.
// Unwrapped phases of 350 and 370 degrees average to 360, whereas the wrapped pair 350 and 10
// would give 180. Deviation comes before Mean here, the reverse of CalcMeanStdReal; both have the
// same type, so swapped arguments still compile.
void CalcMeanStdComplex(const TZahlVector& Merged, const std::vector<const TCurveDataGraph*>& AllSources,
                        bool AlignPhases, TCurveDataGraph* Deviation, TCurveDataGraph* Mean,
                        const TProcessProgressEvent& Callback) {
  const int64_t S = static_cast<int64_t>(AllSources.size());
  CheckMemoryForPoints(S * static_cast<int64_t>(Merged.size()) + S);
  std::vector<std::unique_ptr<TCurveDataGraph>> Copies;
  const auto Sources = SourcesApartFrom(AllSources, {Mean, Deviation}, Copies);
  sizeResult(Mean, Merged, 1);
  sizeResult(Deviation, Merged, 1);
  if (Mean != nullptr) Mean->SetContinuousPhase(true);
  if (Deviation != nullptr) Deviation->SetContinuousPhase(true);
  try {
    // The phase preparation below reads Merged.back(), which is undefined for an empty list.
    if (Merged.empty()) {
      finishResult(Mean);
      finishResult(Deviation);
      return;
    }
    std::vector<TZahlVector> Phases(Sources.size());
    // Hundreds of megabytes on long curves: freed on the releasing thread, not
    // in the way of a stop.
    struct TReleasePhases {
      std::vector<TZahlVector>& P;
      // Declared after Phases, so this destructor runs while the vectors still exist, on a normal
      // return as well as on an exception.
      ~TReleasePhases() { ReleaseVectorsInBackground(P); }
    } ReleasePhases{Phases};
    std::vector<TPointSpan> Used(Sources.size());  // the points each phase vector covers
    for (size_t k = 0; k < Sources.size(); ++k) {
      CheckAbscissaUnique(*Sources[k]);
      // The phase vector and the span in Used must be built with the same upper limit, because
      // Used tells later code which entries may be read.
      GetContinuousPhaseVector(*Sources[k], Phases[k], Merged.back());
      Used[k] = PointsUpTo(*Sources[k], Merged.back());
    }
    if (AlignPhases && Sources.size() > 1) alignPhases(Sources, Phases, Used);

    std::vector<double> Mags, Phis;
    for (size_t m = 0; m < Merged.size(); ++m) {
      const double X = Merged[m];
      Mags.clear();
      Phis.clear();
      double SumM = 0.0, SumP = 0.0;
      for (size_t k = 0; k < Sources.size(); ++k) {
        const TCurveDataGraph& C = *Sources[k];
        if (!contributes(C, X)) continue;
        double Mag, Phi;
        PolarValueAtX(C, Phases[k], Used[k], X, Mag, Phi);
        Mags.push_back(Mag);
        Phis.push_back(Phi);
        SumM += Mag;
        SumP += Phi;
      }
      const double N = static_cast<double>(Mags.size());
      const double MM = Mags.empty() ? 0.0 : SumM / N, MP = Mags.empty() ? 0.0 : SumP / N;
      if (Mean != nullptr) Mean->AddPoint(X, MM, MP);
      if (Mags.size() > 1 && Deviation != nullptr) Deviation->AddPoint(X, deviation(Mags, MM), deviation(Phis, MP));
      CheckProcessAborted(static_cast<int32_t>(m), 20, Callback);
    }
  } catch (...) {
    finishResult(Mean);
    finishResult(Deviation);
    throw;
  }
  finishResult(Mean);
  finishResult(Deviation);
}

// ---------------------------------------------------------------------------
// Extreme curves

void SelectExtremeCurves(int32_t Flags, const TRange& Range, const std::vector<const TCurveDataGraph*>& Sources,
                         const TCurveDataGraph*& Closest, const TCurveDataGraph*& Maximum,
                         const TCurveDataGraph*& Minimum, double MeanIntegral) {
  // Pointers that are not asked for, or that find no source, stay null. Either extreme flag sets
  // both Maximum and Minimum.
  Closest = Maximum = Minimum = nullptr;
  const bool Extremes = (Flags & (sel_Minimum | sel_Maximum)) != 0;
  const bool Close = (Flags & sel_CloseToMean) != 0;
  double MaxI = 0.0, MinI = 0.0, Best = 0.0;
  for (const TCurveDataGraph* C : Sources) {
    double Sum = 0.0, Width = 0.0;
    IntegrateCurveMagnitude(*C, Range, Sum, Width);
    if (Extremes) {
      // The first curve seeds both extremes, so a single source is returned as both, and ties keep
      // the earlier curve. Integrals 5, 7 and 3 make the second curve the maximum and the third
      // the minimum.
      if (Maximum == nullptr) {
        Maximum = Minimum = C;
        MaxI = MinI = Sum;
      } else if (Sum > MaxI) {
        Maximum = C;
        MaxI = Sum;
      } else if (Sum < MinI) {
        Minimum = C;
        MinI = Sum;
      }
    }
    if (Close) {
      // With integrals 5, 7 and 3 and a mean integral of 5.5, the distances are 0.5, 1.5 and 2.5,
      // so the first curve is the closest.
      const double D = std::fabs(MeanIntegral - Sum);
      if (Closest == nullptr || D < Best) {
        Closest = C;
        Best = D;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Complex and scalar curves

void MakeComplexCurve(bool AmplPhase, bool Conjugate, const TZahlVector& Merged, TCurveDataGraph& Result,
                      const TCurveDataGraph& SecondSource, const TCurveDataGraph& FirstSource) {
  std::vector<std::unique_ptr<TCurveDataGraph>> Copies;
  const auto Src = SourcesApartFrom({&FirstSource, &SecondSource}, {&Result}, Copies);
  const TCurveDataGraph& First = *Src[0];
  const TCurveDataGraph& Second = *Src[1];
  sizeResult(&Result, Merged, 1);
  const bool BothComplex = First.IsComplex() && Second.IsComplex();
  // Polar reading needs continuous phase in both sources; otherwise the real part of one would be
  // paired with the phase of the other.
  const bool BothPolar = BothComplex && First.IsContinuousPhase() && Second.IsContinuousPhase();
  Result.SetContinuousPhase(BothPolar);
  try {
    TComplex A, B;
    for (double X : Merged) {
      // Both sources are needed for a point, so the result can be shorter than Merged.
      if (!contributes(First, X) || !contributes(Second, X)) continue;
      TComplex V;
      if (BothComplex) {
        First.GetScaledValueAtX(BothPolar, true, X, A);
        Second.GetScaledValueAtX(BothPolar, true, X, B);
        V = TComplex{A.Re, B.Im};
      } else {
        First.GetScaledValueAtX(true, false, X, A);
        Second.GetScaledValueAtX(true, false, X, B);
        V = TComplex{A.Re, B.Re};
      }
      // Comes before the polar conversion, where negating the phase equals conjugating the number:
      // magnitude 2 and phase 90 become -90 degrees, thus -2i. Without AmplPhase, 3 and 4 give 3 -
      // 4i.
      if (Conjugate) V.Im = -V.Im;
      if (AmplPhase && !BothComplex) V = ComplexFromPolarDeg(V.Re, V.Im);
      Result.AddComplexPoint(V, X);
    }
  } catch (...) {
    finishResult(&Result);
    throw;
  }
  finishResult(&Result);
}

void MakeScalarCurves(bool AmplPhase, bool Conjugate, const TCurveDataGraph& Source, TCurveDataGraph& Second,
                      TCurveDataGraph& First) {
  if (&Source == &First || &Source == &Second) {
    // The temporary copy lives until the inner call returns, and being distinct from both results
    // it ends the recursion after one level.
    MakeScalarCurves(AmplPhase, Conjugate, *CopyOfCurve(Source), Second, First);
    return;
  }
  TProcessSlice Sl;
  // Without a slice the function leaves before Init, so both results keep their earlier contents.
  if (!GetProcessSlice(Source, Sl)) return;
  const int32_t Q = AmplPhase ? bt_Ampl_Phase : bt_Complex;
  auto finish = [&] {
    First.UpdateXRange();
    Second.UpdateXRange();
  };
  try {
    First.Init(Sl.Count(), 0);
    Second.Init(Sl.Count(), 0);
    auto add = [&](double X, const TComplex& V) {
      First.AddPoint(X, V.Re, 0.0);
      Second.AddPoint(X, Conjugate ? -V.Im : V.Im, 0.0);
    };
    TComplex V;
    // The values at the range limits go before and after the stored points, which keeps the
    // abscissae in order.
    if (Sl.AddStart) {
      Source.GetDisplayValueAtX(Q, true, Sl.Range.Min, true, V);
      add(Sl.Range.Min, V);
    }
    for (int32_t k = 0; k < Sl.Points(); ++k) {
      const int32_t i = Sl.Point(k);
      Source.GetDisplayValue(Q, i, true, V);
      add(Source.GetX(i), V);
    }
    if (Sl.AddEnd) {
      Source.GetDisplayValueAtX(Q, true, Sl.Range.Max, true, V);
      add(Sl.Range.Max, V);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// ---------------------------------------------------------------------------
// Splicing

void SpliceCurves(int32_t Mode, const TZahlVector& Merged, const TCurveDataGraph& LowerSource,
                  TCurveDataGraph& Result, const TCurveDataGraph& UpperSource, double SpliceX) {
  std::vector<std::unique_ptr<TCurveDataGraph>> Copies;
  const auto Src = SourcesApartFrom({&LowerSource, &UpperSource}, {&Result}, Copies);
  const TCurveDataGraph& Lower = *Src[0];
  const TCurveDataGraph& Upper = *Src[1];
  sizeResult(&Result, Merged, -1);
  TComplex A = polarAt(Lower, SpliceX), B = polarAt(Upper, SpliceX);
  // Magnitudes this small count as zero, and then neither side is scaled, which avoids dividing by
  // them. The gains use absolute values, so a negative real curve keeps its sign.
  const double MA = std::fabs(A.Re) <= 1e-100 ? 0.0 : std::fabs(A.Re);
  const double MB = std::fabs(B.Re) <= 1e-100 ? 0.0 : std::fabs(B.Re);
  double GainL = 1.0, OffL = 0.0, GainU = 1.0, OffU = 0.0;
  if (MA > 0.0 && MB > 0.0) {
    const double D = A.Im - B.Im;
    switch (Mode) {
      case sp_UpperScaled:
        // Brings the upper curve onto the lower at the splice. With magnitudes 2 and 4 and phases
        // 30 and 10, the gain is 0.5 and the offset 20, so the upper curve also reads 2 at 30
        // degrees.
        GainU = MA / MB;
        OffU = D;
        break;
      case sp_LowerScaled:
        GainL = MB / MA;
        OffL = -D;
        break;
      case sp_BothScaled: {
        // Both sides meet at the geometric mean of the magnitudes and the average phase. For the
        // same 2 at 30 and 4 at 10 degrees, G is 0.707, and both reach 2.83 at 20 degrees.
        const double G = std::sqrt(MA / MB);
        GainU = G;
        OffU = D / 2.0;
        GainL = 1.0 / G;
        OffL = -D / 2.0;
        break;
      }
      default: break;
    }
  }
  try {
    for (double X : Merged) {
      // A point exactly at the splice abscissa is taken from the lower curve.
      const bool Low = X <= SpliceX;
      const TComplex P = polarAt(Low ? Lower : Upper, X);
      const double Mag = P.Re * (Low ? GainL : GainU);
      const double Phase = P.Im + (Low ? OffL : OffU);
      // The result kept its own kind when it was sized, so that kind decides whether magnitude and
      // phase are stored directly or converted to Cartesian parts first.
      if (Result.IsPolarComplex() || !Result.IsComplex())
        Result.AddPoint(X, Mag, Phase);
      else
        Result.AddComplexPoint(ComplexFromPolarDeg(Mag, Phase), X);
    }
  } catch (...) {
    finishResult(&Result);
    throw;
  }
  finishResult(&Result);
}

}  // namespace kelo
