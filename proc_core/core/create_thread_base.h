#pragma once
// TThreadCreateBase: the common frame of the threads that make curves,
// contours and balloons from a formula system. Each run is one operation of
// the processing thread base: the target and its creation descriptor are
// taken on the main thread, the formula is evaluated in the worker for every
// sample, and the result is shown on the main thread.
//
// The worker holds the thread's own section while it computes (never across a
// step handed to the main thread) and checks for abort at least every 50
// evaluations, so a stop is noticed quickly also in long rows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "proc_core/core/base_proc_thread.h"
#include "foundation/core/errors.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;
class TNumParser;
struct TConstTerm;

extern const char* const SXRangeNotForAxisType;  // "x-axis range does not fit to Axis-Type."
extern const char* const SYRangeNotForAxisType;  // "y-axis range does not fit to Axis-Type."
// What a window says when the formula of a page it runs again does not parse.
extern const char* const SInterpretationError;  // "Interpretation error in formula of %s\r\n%s"

// A parser with the variables of Names (blank, tab, comma or semicolon
// between them) and Formula compiled; raises the parser's message, also for a
// formula without any statement.
std::unique_ptr<TNumParser> ParseFormulaWith(const std::string& Names, const std::string& Formula);

class TThreadCreateBase : public TBaseProcThread {
 public:
  // Evaluations between two abort checks.
  static constexpr int32_t AbortCheckEvery = 50;

  explicit TThreadCreateBase(IProcThreadHost* Owner);

  // The Index-th of Count samples of Range under Scale (Min for Count < 2).
  static double SampleValue(int32_t Index, int32_t Count, int32_t Scale, const TRange& Range);
  // Switches a logarithmic Scale to the variant of the range's sign, then
  // raises Message unless the range is valid for it.
  static void CheckRangeForScale(const TRange& Range, int32_t& Scale, const char* Message);

 protected:
  // The computation (worker), run inside the thread's own section.
  virtual void Compute() = 0;
  void RunOperation(int32_t Op) final;
  // Points a worker evaluates at once (a fraction of a millisecond).
  static constexpr size_t kEvaluateAtOnce = 512;
  // Count evaluations done: once AbortCheckEvery have gathered, asks for abort and raises
  // "The process has been aborted" when the thread was told to stop.
  void Evaluated(int32_t Count = 1) {
    FSinceCheck += Count;
    if (FSinceCheck >= AbortCheckEvery) {
      FSinceCheck = 0;
      if (AbortRequested()) RaiseProcessAborted();
    }
  }
  // A variable the parser must have (declared by ParseFormulaWith).
  static TConstTerm& Variable(TNumParser& Parser, const char* Name);
  // One row: Parser evaluated with X (and Alias, when given) set to each of
  // Xs into Row, then the points appended to Curve under the program-wide
  // lock, and one step reported.
  void FillRow(TNumParser& Parser, TConstTerm& X, TConstTerm* Alias, const std::vector<double>& Xs,
               std::vector<TComplex>& Row, TCurveDataGraph& Curve);

 private:
  int32_t FSinceCheck = 0;
};

}  // namespace kelo
