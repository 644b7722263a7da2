#pragma once
// TBaseProcThread: the base of the processing threads of the document windows.
//
// A window creates the thread, copies the chosen parameter records into it
// (each setter also adds its operation, a processing kind 0 .. 27), makes it
// its processing thread and starts it. The thread runs the operations in
// ascending kind order; each one is prepared on the main thread (sources and
// result curves taken and marked busy), worked in the thread, and applied on
// the main thread (results handed over, graph refreshed). A failing operation
// stops the run: its half-made results are discarded, those of earlier
// operations stay, and the message becomes the window's status text.
//
// Concrete threads fill in the four step hooks; the base runs the loop, the
// progress-and-abort callback and the end step:
//
//   class TMyProcThread : public TBaseProcThread {
//     void PrepareOperation(int32_t Op) override;  // main thread
//     void RunOperation(int32_t Op) override;      // worker
//     void ApplyOperation(int32_t Op) override;    // main thread
//     void DiscardResults(int32_t Op) override;    // main thread, after a failure
//     void RunFinished() override;                 // main thread; call the base last
//   };
//
// Steps that reach into the window do nothing once the window detached the
// thread (Finish(), see Detached()). Abort is cooperative: Terminate() makes
// the next progress call report abort, and the work raises "The process has
// been aborted".
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/docwin/winblock.h"
#include "proc_core/core/proc_host.h"
#include "foundation/core/thread.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataListGraph;
class TNumParser;

// Kinds a processing thread may run (bits 0 .. 27 of the operation set).
constexpr int32_t MaxProcessingKind = 27;

// The percent shown for Done of Total steps: 0 for a total of 0 or less, else
// Done * 100 / Total rounded half to even, at most 100.
int32_t ProgressPercent(int32_t Done, int32_t Total);

class TBaseProcThread : public TMyThread {
 public:
  explicit TBaseProcThread(IProcThreadHost* Owner);
  ~TBaseProcThread() override;

  // ---- parameters (before Start); each copies its record and adds its operation
  void SetAbscissaFormula(std::unique_ptr<TNumParser> Parser);      // 3
  void SetCalcAbscissaFormula(std::unique_ptr<TNumParser> Parser);  // 25
  void SetOrdinateFormula(std::unique_ptr<TNumParser> Parser, const TWekFormulaParamOrdiRec& Rec);  // 15
  void SetSamSmoParams(const TWekSamSmoParamRec& Rec);              // 6
  void SetFourierParams(const TWekFourierParamRec& Rec);            // 8
  void SetNormParams(const TWekNormParamRec& Rec);                  // 18
  void SetResamplingParams(const TWekResamplingParamRec& Rec);      // 21
  void SetSmoothingParams(const TWekSmoothingParamRec& Rec);        // 22
  // Sets bit N for 0 <= N <= 31 (others change nothing); returns N.
  int32_t AddOperation(int32_t N);

  uint32_t Operations() const { return FOperations; }
  int32_t CurrentOperation() const { return FCurrentOperation.load(); }
  const std::string& StatusText() const { return FStatusText; }
  int32_t Percent() const { return FPercent.load(); }
  IProcThreadHost* Owner() const { return FOwner; }
  // The window let the thread go: main-thread steps leave the window alone.
  bool Detached() const { return Finished(); }

  // The progress-and-abort callback of the engines: Steps more steps done;
  // Abort when the thread is terminated. Never raises.
  void Progress(int32_t Steps, bool& Abort) override;
  // Every operation starts its count: Total steps, none done yet.
  void SetStepsTotal(int32_t Total);
  // Abort without counting steps (for the engines' own polls).
  TProcessProgressEvent AbortEvent() {
    return [this](int32_t, bool& Abort) { Abort = Abort || AbortRequested(); };
  }
  // One step done; raises "The process has been aborted" when asked to stop.
  void StepDone(int32_t Steps = 1);

  // The window detaches the thread: no queued progress reaches it any more.
  void Finish() override;

 protected:
  void Execute() override;
  // Runs the set operations in ascending order with the step hooks, then the
  // end step; a failure takes the error path (see the file comment).
  virtual void ProcessJob();

  // Worker, once before the first operation, inside the run's error handling:
  // sources too big to be taken in one main-thread step are copied here.
  virtual void PrepareRun() {}
  virtual void PrepareOperation(int32_t Op) { (void)Op; }
  virtual void RunOperation(int32_t Op) { (void)Op; }
  virtual void ApplyOperation(int32_t Op) { (void)Op; }
  virtual void DiscardResults(int32_t Op) { (void)Op; }
  // The end of the run (main thread): unless detached, the status text to the
  // window (an empty one clears it) and its progress back to 0.
  virtual void RunFinished();

  // Main-thread steps (progress is queued, never waited for).
  void SyncProgress();
  void SyncStatus();
  // Runs Step on the main thread and waits, not while a project is being
  // written from the curves. Exceptions of Step come back here.
  void SyncStep(const std::function<void()>& Step);

  // Replaces the operation set and copies the records every kind of thread
  // reads; takes the parsers over (either may be null).
  void SetCommonRecords(uint32_t Operations, const TWekProcParamRec& Proc, const TWekFormulaParamOrdiRec& Ordinate,
                        std::unique_ptr<TNumParser> OrdinateParser, std::unique_ptr<TNumParser> XParser,
                        const TWekNormParamRec& Norm);

  void SetStatusText(const std::string& Text) { FStatusText = Text; }
  // Every abort check of the run asks this (the terminated flag).
  virtual bool AbortRequested() { return Terminated(); }
  // The result x range of the running operation, widened by the transforms.
  void AccumulateXRange(const TRange& Range);
  TRange ResultXRange() const { return FResultXRange; }
  void SetResultXRange(const TRange& Range) { FResultXRange = Range; FXRangeStarted = true; }
  bool HasResultXRange() const { return FXRangeStarted; }

  // ---- copied parameters
  uint32_t FOperations = 0;
  TWekProcParamRec FProcParams;
  TWekNormParamRec FNormParams;
  TWekFormulaParamOrdiRec FFormulaOrdi;
  std::unique_ptr<TNumParser> FParserX;
  std::unique_ptr<TNumParser> FParserOrdi;

  // ---- gathered from the sources by the concrete thread
  bool FAnyInWindow = false;
  uint8_t FDomains = 0;  // bit n: a source of domain n (0 none, 1 time, 2 frequency)
  bool FAnyComplex = false;

 private:
  struct TLink {
    std::atomic<IProcThreadHost*> Host{nullptr};
  };
  IProcThreadHost* FOwner;
  std::shared_ptr<TLink> FLink;
  std::atomic<int32_t> FCurrentOperation{0};
  std::string FStatusText;
  TRange FResultXRange{0.0, 0.0};
  bool FXRangeStarted = false;
  std::atomic<int32_t> FStepsDone{0};
  std::atomic<int32_t> FStepsTotal{0};
  std::atomic<int32_t> FPercent{0};
  std::atomic<int32_t> FLastSynced{0};
};

// Sets each curve's parameter value to the formula's value with VariableName
// holding the old one, one progress step per curve; then, also after an
// error, the list recomputes its parameter range and becomes periodic where
// its values allow it.
void CalcParamValuesByFormula(const std::string& VariableName, TNumParser& Parser, TCurveDataListGraph& List,
                              TBaseProcThread& Thread);

}  // namespace kelo
