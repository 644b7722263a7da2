/*
 * Drives a processing run on a worker thread and moves every step that touches the window to the
 * main thread. ProcessJob walks the operation bits, and for each set bit prepares, runs and
 * applies the operation, waiting for the main-thread steps in between. Progress takes another
 * route: it is queued without waiting and reaches the host through a shared link that is cleared
 * on detach or destruction. An exception from any step ends the loop, becomes the status text and
 * leads to one final clean-up visit to the main thread.
 */
#include "proc_core/core/base_proc_thread.h"

#include <cmath>
#include <new>

#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/formula/parser.h"
#include "platform/dispatcher.h"

namespace kelo {

// The product is formed in double, so large step counts do not overflow int32_t. Examples: 1 of 8
// is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38, and 199 of 200 is 99.5 and already gives 100.
int32_t ProgressPercent(int32_t Done, int32_t Total) {
  if (Total <= 0) return 0;
  // nearbyint rounds half to even in the default rounding mode.
  const double p = std::nearbyint(static_cast<double>(Done) * 100.0 / static_cast<double>(Total));
  if (!(p < 100.0)) return 100;
  return p < 0.0 ? 0 : static_cast<int32_t>(p);
}

TBaseProcThread::TBaseProcThread(IProcThreadHost* Owner) : FOwner(Owner), FLink(std::make_shared<TLink>()) {
  FLink->Host.store(Owner);
}

TBaseProcThread::~TBaseProcThread() {
  // Progress calls still in the queue share the link and may run after this object is gone; the
  // null host turns them into no-ops.
  FLink->Host.store(nullptr);
  // Execute reads this object's members: stop it before they go.
  Terminate();
  WaitFor();
}

void TBaseProcThread::Finish() {
  FLink->Host.store(nullptr);
  TMyThread::Finish();
}

// ---------------------------------------------------------------- parameters

void TBaseProcThread::SetAbscissaFormula(std::unique_ptr<TNumParser> Parser) {
  FParserX = std::move(Parser);
  AddOperation(3);
}

void TBaseProcThread::SetCommonRecords(uint32_t Operations, const TWekProcParamRec& Proc,
                                       const TWekFormulaParamOrdiRec& Ordinate,
                                       std::unique_ptr<TNumParser> OrdinateParser, std::unique_ptr<TNumParser> XParser,
                                       const TWekNormParamRec& Norm) {
  // Assigns the whole set, so operations added by earlier setter calls are lost; setters have to
  // come after this call.
  FOperations = Operations;
  FProcParams = Proc;
  FFormulaOrdi = Ordinate;
  FParserOrdi = std::move(OrdinateParser);
  FParserX = std::move(XParser);
  FNormParams = Norm;
}

void TBaseProcThread::SetCalcAbscissaFormula(std::unique_ptr<TNumParser> Parser) {
  FParserX = std::move(Parser);
  AddOperation(25);
}

void TBaseProcThread::SetOrdinateFormula(std::unique_ptr<TNumParser> Parser, const TWekFormulaParamOrdiRec& Rec) {
  FParserOrdi = std::move(Parser);
  FFormulaOrdi = Rec;
  AddOperation(15);
}

void TBaseProcThread::SetSamSmoParams(const TWekSamSmoParamRec& Rec) {
  FProcParams.SamSmo = Rec;
  AddOperation(6);
}

void TBaseProcThread::SetFourierParams(const TWekFourierParamRec& Rec) {
  FProcParams.Fourier = Rec;
  AddOperation(8);
}

void TBaseProcThread::SetNormParams(const TWekNormParamRec& Rec) {
  FNormParams = Rec;
  AddOperation(18);
}

void TBaseProcThread::SetResamplingParams(const TWekResamplingParamRec& Rec) {
  FProcParams.Resampling = Rec;
  AddOperation(21);
}

void TBaseProcThread::SetSmoothingParams(const TWekSmoothingParamRec& Rec) {
  FProcParams.Smoothing = Rec;
  AddOperation(22);
}

int32_t TBaseProcThread::AddOperation(int32_t N) {
  // The range check keeps the shift defined. Bits 28 to 31 can be stored, but the loop in
  // ProcessJob stops at MaxProcessingKind.
  if (N >= 0 && N <= 31) FOperations |= uint32_t{1} << N;
  return N;
}

// ---------------------------------------------------------------- progress

void TBaseProcThread::SetStepsTotal(int32_t Total) {
  FStepsTotal.store(Total);
  FStepsDone.store(0);
  // Every operation's bar runs from 0 to 100.
  if (FPercent.exchange(0) != 0) SyncProgress();
}

// Posts to the main thread only when the whole percent rises, which keeps the queue short: with
// 1000 steps, steps 1 to 5 still round to 0 and step 6 posts 1. Abort is set before the counting,
// so it survives an exception caught below.
void TBaseProcThread::Progress(int32_t Steps, bool& Abort) {
  try {
    const int32_t before = FPercent.load();
    Abort = AbortRequested();
    const int32_t done = FStepsDone.fetch_add(Steps) + Steps;
    const int32_t now = ProgressPercent(done, FStepsTotal.load());
    FPercent.store(now);
    // The second condition resets a bar that still shows an older value although the percent is
    // back at 0.
    if (now > before || (now == 0 && FLastSynced.load() != 0)) SyncProgress();
  } catch (...) {
    FPercent.store(0);
  }
}

void TBaseProcThread::StepDone(int32_t Steps) {
  bool abort = false;
  Progress(Steps, abort);
  // Raised here and not inside Progress, whose catch-all would swallow it.
  if (abort) RaiseProcessAborted();
}

void TBaseProcThread::SyncProgress() {
  const int32_t percent = FPercent.load();
  FLastSynced.store(percent);
  // Queued, not waited for: an engine may report progress while it holds the
  // program-wide lock, which the main thread may be waiting for.
  platform::QueueMainThreadCall([link = FLink, percent] {
    if (IProcThreadHost* host = link->Host.load()) host->SetProgress(percent);
  });
}

void TBaseProcThread::SyncStatus() {
  if (Detached() || !FOwner) return;
  FOwner->SetStatusText(FStatusText, false);
}

void TBaseProcThread::SyncStep(const std::function<void()>& Step) { SynchronizeDataChange(Step); }

void TBaseProcThread::AccumulateXRange(const TRange& Range) {
  // The first range replaces the initial 0..0 instead of being merged with it: 20..100 and then
  // 50..200 give 20..200, where a plain merge would give 0..200.
  if (!FXRangeStarted) {
    FResultXRange = Range;
    FXRangeStarted = true;
    return;
  }
  FResultXRange.Min = std::min(FResultXRange.Min, Range.Min);
  FResultXRange.Max = std::max(FResultXRange.Max, Range.Max);
}

// ---------------------------------------------------------------- the run

void TBaseProcThread::Execute() {
  if (Terminated()) return;
  // Long loops of the engines without a callback of their own poll this.
  const TAbortScope scope(AbortEvent());
  ProcessJob();
}

namespace {

// Rethrows to sort by type; bad_alloc has to be caught before std::exception, its base class.
std::string messageOf(std::exception_ptr E) {
  try {
    std::rethrow_exception(E);
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

void TBaseProcThread::ProcessJob() {
  // Declared outside the try block so that the handler knows which operation failed. A failure in
  // PrepareRun leaves it at 0, and DiscardResults is then called with 0.
  int32_t op = 0;
  try {
    PrepareRun();
    for (op = 0; op <= MaxProcessingKind; ++op) {
      // With FOperations 0x48, for instance, only kinds 3 and 6 pass this test, in that order.
      if ((FOperations & (uint32_t{1} << op)) == 0) continue;
      FCurrentOperation.store(op);
      FResultXRange = TRange{0.0, 0.0};
      FXRangeStarted = false;
      SetStepsTotal(0);
      SyncStep([this, op] { PrepareOperation(op); });
      RunOperation(op);
      SyncStep([this, op] { ApplyOperation(op); });
    }
    SyncStep([this] { RunFinished(); });
    return;
  } catch (...) {
    FStatusText = messageOf(std::current_exception());
  }
  // The error path: nothing of it may leave the thread. One visit to the main
  // thread for all three steps: each visit waits for both threads to be
  // scheduled, which on a busy machine holds a stop up.
  try {
    // Each step has its own catch, so a failing clean-up cannot keep the window from getting its
    // end step and message.
    SyncStep([this, op] {
      try {
        DiscardResults(op);
      } catch (...) {
      }
      try {
        RunFinished();
      } catch (...) {
      }
      try {
        // Delivers the message even when an override of RunFinished threw before sending it.
        SyncStatus();
      } catch (...) {
      }
    });
  } catch (...) {
  }
}

void TBaseProcThread::RunFinished() {
  if (Detached() || !FOwner) return;
  FOwner->SetStatusText(FStatusText, false);
  FOwner->SetProgress(0);
}

// ---------------------------------------------------------------- parameter values by formula

void CalcParamValuesByFormula(const std::string& VariableName, TNumParser& Parser, TCurveDataListGraph& List,
                              TBaseProcThread& Thread) {
  // A destructor does the closing work so that it also happens when the formula or an abort
  // throws. It swallows its own errors, because an exception leaving it during unwinding would end
  // the program.
  struct TFinally {
    TCurveDataListGraph& L;
    ~TFinally() {
      try {
        L.CheckCurves();
        L.SetPeriodic(true);
      } catch (...) {
      }
    }
  } finally{List};
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    TCurveDataGraph* c = List.GetCurve(i);
    // With the formula 2*t and VariableName "t", a curve at 3 ends at 6. An abort raised by
    // StepDone leaves the curves handled so far with new values and the rest with old ones.
    Parser.SetConstantReal(VariableName, c->GetParamValue());
    c->SetParamValue(Parser.EvaluateReal());
    c->StoreParamValue();
    Thread.StepDone();
  }
}

}  // namespace kelo
