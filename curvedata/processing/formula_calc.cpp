/*
 * Evaluates a parsed formula over measured curves: on the points of one curve or of a list, on
 * several curves at merged abscissae with one result curve, or on the abscissae themselves. The
 * parser's variables are the shared state: the code finds their terms by name, writes abscissa and
 * values into them, evaluates, and appends the result to the destination. A destination that is
 * also a source is read from a copy, since sizing it discards its points; the abscissa routines
 * work in place instead. A run that throws midway still brings its destination up to date before
 * passing the exception on, so the points made so far remain. Two further routines probe a formula
 * with made-up values to find how its result scales with the curves.
 */
#include "curvedata/processing/formula_calc.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/vocabulary.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/unwrap.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/formula/parser.h"
#include "foundation/math/complex.h"
#include "foundation/math/interpolation.h"

namespace kelo {

namespace {

// Inverse of the level display: the offset comes from the source whose level was read, the divisor
// from the curve that stores the result. A level of 14 dB with an offset of 6 gives 10^(20/20) =
// 10, or 10^(20/10) = 100 for a power level.
double levelToAmplitude(double Level, const TCurveDataBase& Source, const TCurveDataBase& Dest) {
  return std::pow(10.0, (Level + Source.GetLevelOffsetDB()) / (Dest.IsPowerLevel() ? 10.0 : 20.0));
}

// The values of one point, or interpolated at an abscissa (unclamped).
struct PointReader {
  // AtX picks the way of reading: Index counts only without it, X only with it, so callers pass 0
  // for the other one.
  const TCurveDataBase& S;
  bool AtX;
  int32_t Index;
  double X;
  void Scaled(TComplex& V) const {
    if (AtX)
      S.GetScaledValueAtX(false, false, X, V);
    else
      S.GetScaledValue(Index, false, V);
  }
  void Display(int32_t Quantity, TComplex& V) const {
    if (AtX)
      S.GetDisplayValueAtX(Quantity, true, X, false, V);
    else
      S.GetDisplayValue(Quantity, Index, true, V);
  }
};

// The variables of a point formula, looked up once per run rather than by name per point.
struct PointVars {
  // Null when the parser has no variable of that name, which setVar then passes over, so a formula
  // need not use both.
  TConstTerm* X;
  TConstTerm* Value;
  PointVars(TNumParser& P, const std::string& XName, const std::string& ValueName)
      : X(P.FindConstant(XName)), Value(P.FindConstant(ValueName)) {}
};

inline void setVar(TConstTerm* V, const TComplex& Value) {
  if (V != nullptr) V->Value = Value;
}
// Clears the imaginary part too, so nothing of an earlier complex value stays in the variable.
inline void setVar(TConstTerm* V, double Value) { setVar(V, TComplex{Value, 0.0}); }

// Makes at most one point at X: reads the quantity, puts it into the value variable, evaluates and
// converts the result back to what the curve stores. The quantity decides which part of a complex
// value the formula sees.
void calcPoint(const PointReader& R, double X, TCurveDataBase& Dest, int32_t Quantity, const PointVars& Vars,
               TNumParser& P) {
  setVar(Vars.X, X);
  TComplex V;
  if (R.S.IsComplex()) {
    switch (Quantity) {
      case bt_Real:
      case bt_Imag: {
        R.Scaled(V);
        // A reference into V: the formula's result replaces this part and the other is stored as
        // read. With 3 + 4j, bt_Real and a formula doubling the value, the point becomes 6 + 4j.
        double& Part = Quantity == bt_Real ? V.Re : V.Im;
        setVar(Vars.Value, Part);
        Part = P.EvaluateReal();
        Dest.AddComplexPoint(V, X);
        return;
      }
      case bt_Ampl:
      case bt_Phase: {
        R.Display(bt_Ampl_Phase, V);  // (amplitude, phase in degrees)
        // The same in polar form: a formula on the phase keeps the amplitude and the other way
        // round. The pair must go back to real and imaginary part before it is stored.
        double& Part = Quantity == bt_Ampl ? V.Re : V.Im;
        setVar(Vars.Value, Part);
        Part = P.EvaluateReal();
        Dest.AddComplexPoint(PolarDegToComplex(V), X);
        return;
      }
      case bt_LeveldB: {
        R.Display(bt_LeveldB_Phase, V);
        setVar(Vars.Value, V.Re);
        // Only the level passes through the formula; V.Im still holds the phase in degrees that
        // PolarDegToComplex needs.
        V.Re = levelToAmplitude(P.EvaluateReal(), R.S, Dest);
        Dest.AddComplexPoint(PolarDegToComplex(V), X);
        return;
      }
      case bt_Complex:
        R.Scaled(V);
        setVar(Vars.Value, V);
        Dest.AddComplexPoint(P.EvaluateComplex(), X);
        return;
      default:
        return;  // no point for the other quantities
    }
  }
  switch (Quantity) {
    case bt_LeveldB:
      R.Display(bt_LeveldB, V);
      setVar(Vars.Value, V.Re);
      Dest.AddPoint(X, levelToAmplitude(P.EvaluateReal(), R.S, Dest), 0.0);
      return;
    case bt_Real:
    case bt_Ampl:
    case bt_Complex:
      R.Display(Quantity, V);
      setVar(Vars.Value, V.Re);
      Dest.AddPoint(X, P.EvaluateReal(), 0.0);
      return;
    default:
      // A real curve has nothing to offer for the remaining quantities, so its value is copied
      // without the formula, whereas a complex curve gets no point there.
      R.Scaled(V);
      Dest.AddPoint(X, V.Re, 0.0);
      return;
  }
}

// Appends a slice in the order start, points, end. The slice's ends may lie between two points;
// AddStart and AddEnd then ask for a point interpolated exactly there. The variables are looked up
// here, so once for a whole slice.
void calcSlice(const TCurveDataBase& S, const TProcessSlice& Sl, TCurveDataBase& D, int32_t Quantity,
               const std::string& XName, const std::string& ValueName, TNumParser& P) {
  const PointVars Vars(P, XName, ValueName);
  if (Sl.AddStart) calcPoint(PointReader{S, true, 0, Sl.Range.Min}, Sl.Range.Min, D, Quantity, Vars, P);
  for (int32_t k = 0; k < Sl.Points(); ++k) {
    PollAbortAt(k);
    const int32_t i = Sl.Point(k);
    calcPoint(PointReader{S, false, i, 0.0}, S.GetX(i), D, Quantity, Vars, P);
  }
  if (Sl.AddEnd) calcPoint(PointReader{S, true, 0, Sl.Range.Max}, Sl.Range.Max, D, Quantity, Vars, P);
}

// The variables of the sources, in their order (null: not used by the formula).
std::vector<TConstTerm*> curveVariables(const std::vector<const TCurveDataGraph*>& Sources, TNumParser& P) {
  // Entry k belongs to source k, and the callers index both alike, so a null must keep its place.
  // Sources need different names to be separate variables.
  std::vector<TConstTerm*> Vars;
  Vars.reserve(Sources.size());
  for (const TCurveDataGraph* C : Sources) Vars.push_back(P.FindConstant(FormulaCurveName(*C)));
  return Vars;
}

// The range ends count as inside, so a curve from 20 to 100 still contributes at 20 and at 100.
inline bool outside(const TCurveDataBase& C, double X) { return X < C.GetXMin() || X > C.GetXMax(); }

// New abscissae of one curve's points; the raw value is stored so that the
// shown abscissa is the formula's result.
void transformAbscissa(TCurveDataBase& C, const std::string& XName, TNumParser& P) {
  // Bounded by the block's own size as well, as the loop writes straight into it.
  const int32_t N = std::min(C.GetPointCount(), C.Abscissa.Count);
  TConstTerm* XVar = P.FindConstant(XName);
  C.AbscissaChanged();
  for (int32_t i = 0; i < N; ++i) {
    // Point i is read before it is overwritten, so the formula sees the old abscissa.
    setVar(XVar, C.GetX(i));
    const double Y = P.EvaluateReal();
    C.Abscissa.Data[i] = C.UnscaleX(Y);
  }
}

}  // namespace

// The name under which a formula refers to the curve; the legend stands in only when the
// identifier is empty. Whoever enters curves as variables into the parser must use this same name,
// or the lookup misses them.
std::string FormulaCurveName(const TCurveDataGraph& Curve) {
  return MakeIdentifier(Curve.Identifier.empty() ? Curve.GetLegend() : Curve.Identifier);
}

// For single points: it appends to Dest without clearing or sizing it, and looks up both variables
// by name on every call. Whole curves go through calcSlice, which does that once.
void CalcPointByFormula(const TCurveDataBase& Source, TCurveDataBase& Dest, int32_t Index, int32_t Quantity,
                        const std::string& XName, const std::string& ValueName, TNumParser& Parser) {
  calcPoint(PointReader{Source, false, Index, 0.0}, Source.GetX(Index), Dest, Quantity,
            PointVars(Parser, XName, ValueName), Parser);
}

void CalcPointByFormulaAtX(const TCurveDataBase& Source, TCurveDataBase& Dest, int32_t Quantity, double X,
                           const std::string& XName, const std::string& ValueName, TNumParser& Parser) {
  calcPoint(PointReader{Source, true, 0, X}, X, Dest, Quantity, PointVars(Parser, XName, ValueName), Parser);
}

void CalcListByFormula(TNumParser& Parser, int32_t Quantity, const std::string& XName, TCurveDataListBase& Dest,
                       const TCurveDataListBase& Source, const std::string& ValueName, const std::string& ParamName,
                       const TProcessProgressEvent& Callback) {
  if (&Source == &Dest) {
    // The copy is a temporary that lives until the inner call returns, long enough for the whole
    // run.
    CalcListByFormula(Parser, Quantity, XName, Dest, *CopyOfList(Source), ValueName, ParamName, Callback);
    return;
  }
  if (Source.GetCount() == 0) throw Exception(SNoValuesToProcess);
  // The first curve sets the pattern: its slice gives the size of the destination curves and its
  // kind decides whether all of them are complex.
  const TCurveDataGraph& Ref = *Source.GetCurve(0);
  TProcessSlice RefSlice;
  if (!GetProcessSlice(Ref, RefSlice)) throw Exception(SNoValuesToProcess);
  const int32_t N = std::min(Source.GetCount(), Dest.GetCount());
  const bool Complex = Ref.IsComplex();
  auto finish = [&] {
    Dest.SetContinuousPhase(false);
    Dest.CheckCurves();
  };
  try {
    CheckMemoryForPoints(int64_t{RefSlice.Count()} * N);
    Dest.AllocateAll(RefSlice.Count(), Complex);
    for (int32_t i = 0; i < N; ++i) {
      const TCurveDataGraph& S = *Source.GetCurve(i);
      TCurveDataGraph& D = *Dest.GetCurve(i);
      // Set before calcSlice, so the formula sees the parameter of the curve it is working on.
      Parser.SetConstantReal(ParamName, S.GetParamValue());
      TProcessSlice Sl;
      // A curve without a slice of its own adds no points, and the run goes on with the next.
      // Otherwise the destination is fitted to this slice, whose count may differ from the
      // reference's.
      if (GetListCurveSlice(Ref, RefSlice, S, i, Sl)) {
        FitDestCurve(D, Sl.Count(), Complex);
        calcSlice(S, Sl, D, Quantity, XName, ValueName, Parser);
      }
      CheckProcessAborted(i, 1, Callback);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void CalcCurveByFormula(TNumParser& Parser, int32_t Quantity, const std::string& XName, const std::string& ValueName,
                        const TCurveDataGraph& Source, TCurveDataGraph& Dest) {
  if (&Source == &Dest) {
    CalcCurveByFormula(Parser, Quantity, XName, ValueName, *CopyOfCurve(Source), Dest);
    return;
  }
  TProcessSlice Sl;
  // With nothing to process Dest stays as it was and no exception is raised, unlike in the list
  // routine.
  if (!GetProcessSlice(Source, Sl)) return;
  auto finish = [&] {
    Dest.SetContinuousPhase(false);
    Dest.UpdateXRange();
  };
  try {
    CheckMemoryForPoints(Sl.Count());
    Dest.Init(Sl.Count(), Source.IsComplex() ? 1 : 0);
    calcSlice(Source, Sl, Dest, Quantity, XName, ValueName, Parser);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void CalcCurvesToOneComplex(const TZahlVector& Merged, const std::vector<const TCurveDataGraph*>& AllSources,
                            const std::string& XName, TCurveDataGraph& Dest, TNumParser& Parser,
                            const TProcessProgressEvent& Callback) {
  // Owns the copies that Sources may point to, so it has to live as long as Sources.
  std::vector<std::unique_ptr<TCurveDataGraph>> Copies;
  const auto Sources = SourcesApartFrom(AllSources, {&Dest}, Copies);
  Dest.Init(static_cast<int32_t>(Merged.size()), 1);
  auto finish = [&] {
    Dest.Changed();
    Dest.UpdateXRange();
  };
  try {
    // Must come before the phase vectors, which take Merged.back() as their upper limit; Merged
    // therefore has to be ascending.
    if (Merged.empty()) {
      finish();
      return;
    }
    const size_t S = Sources.size();
    std::vector<TZahlVector> Phases(S);
    std::vector<TPointSpan> Used(S);  // the points each phase vector covers
    for (size_t k = 0; k < S; ++k) {
      // Real sources keep an empty phase vector and span; the point loop does not touch them for
      // these.
      if (!Sources[k]->IsComplex()) continue;
      GetContinuousPhaseVector(*Sources[k], Phases[k], Merged.back());
      Used[k] = PointsUpTo(*Sources[k], Merged.back());
    }
    const std::vector<TConstTerm*> Vars = curveVariables(Sources, Parser);
    TConstTerm* XVar = Parser.FindConstant(XName);
    for (size_t m = 0; m < Merged.size(); ++m) {
      const double X = Merged[m];
      if (XVar != nullptr) XVar->Value = TComplex{X, 0.0};
      bool Skip = false;
      for (size_t k = 0; k < S && !Skip; ++k) {
        const TCurveDataGraph& C = *Sources[k];
        // The formula needs a value from every source, so one that does not reach X drops the
        // point. Curves over 1 to 10 and 5 to 20 give a result from 5 to 10. Without sources
        // nothing is dropped and a formula of the abscissa alone is evaluated throughout.
        if (C.GetPointCount() <= 0 || outside(C, X)) {
          Skip = true;
          break;
        }
        TComplex V;
        if (C.IsComplex()) {
          double Mag, Phase;
          // Interpolates magnitude and continuous phase, not the wrapped phase: halfway between
          // 170 and -170 degrees the wrapped values would average to 0, the continuous ones, 170
          // and 190, give 180.
          PolarValueAtX(C, Phases[k], Used[k], X, Mag, Phase);
          V = ComplexFromPolarDeg(Mag, Phase);
        } else {
          C.GetScaledValueAtX(false, true, X, V);
        }
        if (Vars[k] != nullptr) Vars[k]->Value = V;
      }
      if (!Skip) Dest.AddComplexPoint(Parser.EvaluateComplex(), X);
      CheckProcessAborted(static_cast<int32_t>(m), 20, Callback);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void CalcCurvesToOneReal(int32_t Quantity, const TZahlVector& Merged,
                         const std::vector<const TCurveDataGraph*>& AllSources, TCurveDataGraph& Dest,
                         TNumParser& Parser, const std::string& XName, const TProcessProgressEvent& Callback) {
  std::vector<std::unique_ptr<TCurveDataGraph>> Copies;
  const auto Sources = SourcesApartFrom(AllSources, {&Dest}, Copies);
  Dest.Init(static_cast<int32_t>(Merged.size()), -1);
  // Of a combined quantity only the first part counts, as the result is a single real value.
  const int32_t Q = BodeTypeMagToAmpl(BodeTypePart(Quantity, 1));
  const bool Level = IsLevelDBBodeType(Q);
  auto finish = [&] {
    Dest.Changed();
    Dest.UpdateXRange();
  };
  try {
    const std::vector<TConstTerm*> Vars = curveVariables(Sources, Parser);
    TConstTerm* XVar = Parser.FindConstant(XName);
    const double Offset = Dest.GetLevelOffsetDB();
    const double Divisor = Dest.IsPowerLevel() ? 10.0 : 20.0;
    for (size_t m = 0; m < Merged.size(); ++m) {
      const double X = Merged[m];
      if (XVar != nullptr) XVar->Value = TComplex{X, 0.0};
      bool Skip = false;
      for (size_t k = 0; k < Sources.size(); ++k) {
        const TCurveDataGraph& C = *Sources[k];
        if (C.GetPointCount() <= 0 || outside(C, X)) {
          Skip = true;
          break;
        }
        TComplex V;
        C.GetDisplayValueAtX(Q, true, X, false, V);
        if (Vars[k] != nullptr) Vars[k]->Value = V;
      }
      if (!Skip) {
        double R = Parser.EvaluateReal();
        // The formula worked on levels, so its result is one too and is turned into the stored
        // value with the offset and divisor of Dest: 34 dB with an offset of 6 and a divisor of 20
        // gives 100.
        if (Level) R = std::pow(10.0, (R + Offset) / Divisor);
        Dest.AddPoint(X, R, 0.0);
      }
      CheckProcessAborted(static_cast<int32_t>(m), 20, Callback);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Tests whether scaling all curves by s scales the result by s to the power Degree, by evaluating
// at a base and at two further scales that must agree. A product of two curves gives log 4 / log 2
// = 2 and log 13.69 / log 3.7 = 2, so degree 2; a quotient gives 0. The probe values stay in the
// parser's variables, so set these anew before the next real evaluation.
bool FormulaCurveDegree(TNumParser& Parser, const std::vector<std::string>& CurveNames, const std::string& XName,
                        double X, bool Levels, double& Degree) {
  Degree = 0.0;
  std::vector<TConstTerm*> Vars;
  for (const std::string& N : CurveNames) Vars.push_back(Parser.FindConstant(N));
  // Distinct values of the size of measured data, each variable its own.
  auto evaluate = [&](double Scale, double ShiftDB, TComplex& Value) {
    for (size_t k = 0; k < Vars.size(); ++k) {
      // Variable k gets 60, 67.3, 74.6 dB and so on, or 0.8, 1.17, 1.54; with equal values a
      // difference of two curves would vanish and hide its scaling.
      const double V = Levels ? 60.0 + 7.3 * static_cast<double>(k) + ShiftDB : (0.8 + 0.37 * static_cast<double>(k)) * Scale;
      setVar(Vars[k], V);
    }
    setVar(Parser.FindConstant(XName), X);
    Value = Parser.EvaluateComplex();
    return std::isfinite(Value.Re) && std::isfinite(Value.Im);
  };
  try {
    TComplex Base, A, B;
    if (!evaluate(1.0, 0.0, Base)) return false;
    double D1, D2;
    if (Levels) {
      if (!evaluate(1.0, 6.0, A) || !evaluate(1.0, 17.0, B)) return false;
      // For levels a scaling is a shift, so the degree is the result's change per dB: the mean of
      // two levels gives 1, their difference 0.
      D1 = (A.Re - Base.Re) / 6.0;
      D2 = (B.Re - Base.Re) / 17.0;
    } else {
      // The ratios below divide by the base value; a result of 0 tells nothing of the scaling.
      if (Base.Re == 0.0 && Base.Im == 0.0) return false;
      if (!evaluate(2.0, 0.0, A) || !evaluate(3.7, 0.0, B)) return false;
      const TComplex RA = ComplexDiv(A, Base), RB = ComplexDiv(B, Base);
      // A homogeneous value only grows: its ratio is real and positive.
      for (const TComplex& R : {RA, RB})
        if (!(R.Re > 0.0) || std::fabs(R.Im) > 1e-9 * R.Re) return false;
      D1 = std::log(RA.Re) / std::log(2.0);
      D2 = std::log(RB.Re) / std::log(3.7);
    }
    // One scale alone would give a number for nearly any formula. Curve plus 1 goes from 1.8 to
    // 2.6 and 3.96, which makes 0.53 and 0.60: no common degree, so false.
    if (!std::isfinite(D1) || std::fabs(D1 - D2) > 1e-6 * (1.0 + std::fabs(D1))) return false;
    Degree = D1;
    return true;
  } catch (const std::exception&) {
    // A formula that cannot be evaluated at the probe values counts as having no degree.
    return false;
  }
}

bool FormulaCurvesDegree(TNumParser& Parser, const std::vector<const TCurveDataGraph*>& Curves, int32_t Mode,
                         double& Degree) {
  // This 1 remains only for the phase, which is turned down at once; otherwise FormulaCurveDegree
  // overwrites it, with 0 when it finds no degree.
  Degree = 1.0;
  if (Mode == bt_Phase) return false;
  std::vector<std::string> Names;
  for (const TCurveDataGraph* C : Curves) Names.push_back(FormulaCurveName(*C));
  double X = 1.0;
  if (!Curves.empty() && Curves.front()->IsValid()) {
    TRange R;
    // Probes at an abscissa typical of the data: the geometric middle of a range above 0 (20 to
    // 20000 gives about 632), else the arithmetic one (-1 to 3 gives 1). Without a valid first
    // curve it stays 1.
    Curves.front()->GetXRange(R);
    X = R.Min > 0.0 ? std::sqrt(R.Min * R.Max) : 0.5 * (R.Min + R.Max);
  }
  // The abscissa goes by the fixed name x here, not by a name from the caller.
  return FormulaCurveDegree(Parser, Names, "x", X, IsLevelDBBodeType(Mode), Degree);
}

void CalcListXAxisByFormula(const std::string& XName, TNumParser& Parser, TCurveDataListBase& List) {
  if (List.GetCount() == 0) return;
  try {
    int64_t Total = 0;
    for (int32_t i = 0; i < List.GetCount(); ++i) Total += List.GetCurve(i)->GetPointCount();
    CheckMemoryForPoints(Total);
    // A block shared by several curves is changed once, through its first curve.
    std::set<const double*> Done;
    for (int32_t i = 0; i < List.GetCount(); ++i) {
      TCurveDataGraph& C = *List.GetCurve(i);
      // The insertion fails for a block already seen. Without this test, doubling the abscissa of
      // two curves on one block would multiply it by 4.
      if (C.Abscissa.Data == nullptr || !Done.insert(C.Abscissa.Data).second) continue;
      transformAbscissa(C, XName, Parser);
    }
  } catch (...) {
    // Nothing is rolled back: abscissae already converted keep their new values, so the curves
    // have to be checked here too.
    List.CheckCurves();
    throw;
  }
  List.CheckCurves();
}

void CalcCurveXAxisByFormula(const std::string& XName, TNumParser& Parser, TCurveDataGraph& Curve) {
  if (Curve.GetPointCount() <= 0) return;
  try {
    transformAbscissa(Curve, XName, Parser);
  } catch (...) {
    Curve.UpdateXRange();
    throw;
  }
  Curve.UpdateXRange();
}

}  // namespace kelo
