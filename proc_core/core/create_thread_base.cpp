/*
 * Supplies what the creation runs share: compiling a formula with named variables, checking a
 * range against its axis scale, spacing the samples and filling a curve with a row of values.
 * RunOperation holds the thread's own section around the derived class's Compute, whereas FillRow
 * takes the program-wide lock just for appending the points.
 */
#include "proc_core/core/create_thread_base.h"

#include <algorithm>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/formula/parser.h"
#include "foundation/math/numeric.h"

namespace kelo {

const char* const SXRangeNotForAxisType = "x-axis range does not fit to Axis-Type.";
const char* const SYRangeNotForAxisType = "y-axis range does not fit to Axis-Type.";
const char* const SInterpretationError = "Interpretation error in formula of %s\r\n%s";

std::unique_ptr<TNumParser> ParseFormulaWith(const std::string& Names, const std::string& Formula) {
  std::string names = Names;
  // All separators become blanks before the declaration, so "Absc, x" yields two names.
  for (char& c : names)
    if (c == '\t' || c == ',' || c == ';') c = ' ';
  auto p = std::make_unique<TNumParser>();
  p->DeclareConstants(names);
  p->AddFormulaText(Formula);
  // Refused here, where the caller can still say so, not at the first evaluation.
  if (!p->HasStatements()) throw ENumParser(SFormulaEmpty);
  return p;
}

TThreadCreateBase::TThreadCreateBase(IProcThreadHost* Owner) : TBaseProcThread(Owner) {
  // The one step of a run rides on kind 0, which no processing runs.
  AddOperation(0);
}

double TThreadCreateBase::SampleValue(int32_t Index, int32_t Count, int32_t Scale, const TRange& Range) {
  if (Count < 2) return Range.Min;
  return ScaleSampleValue(Scale, Index, Count, 0.1, 0.0, Range.Min, Range.Max);
}

void TThreadCreateBase::CheckRangeForScale(const TRange& Range, int32_t& Scale, const char* Message) {
  // The adapted scale goes back through the reference; the caller must compute its samples with
  // that value, not with the one it passed in.
  AdaptLogScaleToRange(Range, Scale);
  if (!IsRangeValidForScale(Range, Scale)) throw Exception(Message);
}

void TThreadCreateBase::RunOperation(int32_t) {
  FSinceCheck = 0;
  // Nothing in Compute waits for the main thread (progress is queued).
  struct TOwnSection {
    TMyThread& T;
    explicit TOwnSection(TMyThread& A) : T(A) { T.Lock(); }
    // Runs also when Compute throws, for instance on an abort, so the section is never left
    // locked.
    ~TOwnSection() { T.Unlock(); }
  } own(*this);
  Compute();
}

TConstTerm& TThreadCreateBase::Variable(TNumParser& Parser, const char* Name) {
  TConstTerm* t = Parser.FindConstant(Name);
  if (!t) throw Exception(std::string("Unknown variable ") + Name);
  return *t;
}

void TThreadCreateBase::FillRow(TNumParser& Parser, TConstTerm& X, TConstTerm* Alias, const std::vector<double>& Xs,
                                std::vector<TComplex>& Row, TCurveDataGraph& Curve) {
  const size_t n = Xs.size();
  Row.resize(n);
  const TFormulaColumn Columns[] = {{&X, Xs.data(), nullptr}, {Alias, Xs.data(), nullptr}};
  for (size_t i = 0; i < n; i += kEvaluateAtOnce) {
    const size_t m = std::min(n - i, kEvaluateAtOnce);
    Parser.EvaluateMany(Columns, static_cast<int64_t>(m), Row.data() + i);
    // The count carries over between rows: rows of 20 points gather 60 at the third, which passes
    // 50 and asks for an abort.
    Evaluated(static_cast<int32_t>(m));
  }
  {
    TGlobalLockGuard lock;
    // Appending starts after the whole row is evaluated, so an error or abort during evaluation
    // adds no points to the curve.
    for (size_t i = 0; i < n; ++i) Curve.AddComplexPoint(Row[i], Xs[i]);
  }
  StepDone(1);
}

}  // namespace kelo
