/*
 * Drives a real worker thread against a fake window and checks the order of its steps, its status
 * texts and its progress. TRecordingThread notes each hook as a letter and the operation number,
 * so that a whole run can be compared as one list: P prepare, R run, A apply, D discard, F
 * finished. The test body plays the main thread: waiting for the worker and processing pending
 * calls is what lets the handed-over steps and the queued progress through. In each test the host
 * is declared before the thread and so outlives it.
 */
#include "proc_core/core/base_proc_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "proc_core/core/tests/fake_host.h"
#include "foundation/core/errors.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

using testing::TFakeHost;

// Records its steps; RunOperation of FailAt raises.
class TRecordingThread : public TBaseProcThread {
 public:
  using TBaseProcThread::TBaseProcThread;
  // The worker calls the hooks overridden here and writes to Steps, so it must have ended before
  // this part of the object is destroyed; waiting in the base destructor would be too late.
  ~TRecordingThread() override {
    Terminate();
    WaitFor();
  }
  // Needs no lock although two threads write it: the worker waits while a step it handed over runs
  // on the main thread.
  std::vector<std::string> Steps;
  int32_t FailAt = -1;
  std::function<void(TRecordingThread&, int32_t)> OnRun;

 protected:
  void PrepareOperation(int32_t Op) override { Steps.push_back("P" + std::to_string(Op)); }
  void RunOperation(int32_t Op) override {
    Steps.push_back("R" + std::to_string(Op));
    // Runs before the FailAt check, so a test can report progress and still have the operation
    // fail.
    if (OnRun) OnRun(*this, Op);
    if (Op == FailAt) throw Exception("Failed here");
  }
  void ApplyOperation(int32_t Op) override { Steps.push_back("A" + std::to_string(Op)); }
  void DiscardResults(int32_t Op) override { Steps.push_back("D" + std::to_string(Op)); }
  void RunFinished() override {
    Steps.push_back("F");
    TBaseProcThread::RunFinished();
  }
};

// Terminations must outlive the run, as the handler writes through the pointer. The handler
// replaces one set earlier.
void runToEnd(TMyThread& T, int* Terminations = nullptr) {
  T.OnTerminate = [Terminations](TMyThread&) {
    if (Terminations) ++*Terminations;
  };
  T.Start();
  T.WaitFor();
  platform::ProcessPendingCalls();  // queued progress
}

TEST(BaseProcThreadTest, RunsOperationsInAscendingKindOrder) {
  TFakeHost host;
  TRecordingThread t(&host);
  t.AddOperation(21);
  t.AddOperation(6);
  t.AddOperation(13);
  int ends = 0;
  runToEnd(t, &ends);
  // Added as 21, 6, 13 but run as 6, 13, 21, each operation applied before the next is prepared.
  EXPECT_EQ(t.Steps, (std::vector<std::string>{"P6", "R6", "A6", "P13", "R13", "A13", "P21", "R21", "A21", "F"}));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(t.CurrentOperation(), 21);
}

TEST(BaseProcThreadTest, EmptySetEndsOnceWithEmptyStatusAndProgressZero) {
  TFakeHost host;
  TRecordingThread t(&host);
  int ends = 0;
  runToEnd(t, &ends);
  EXPECT_EQ(t.Steps, std::vector<std::string>{"F"});
  EXPECT_EQ(host.Statuses, std::vector<std::string>{""});
  EXPECT_EQ(host.Progresses, std::vector<int32_t>{0});
  EXPECT_EQ(ends, 1);
}

// Operation 6 runs before 21 and fails, so its results are discarded, 21 is not even prepared, and
// the finishing step still comes.
TEST(BaseProcThreadTest, AFailureStopsTheRunAndLeavesLaterOperationsUnrun) {
  TFakeHost host;
  TRecordingThread t(&host);
  t.AddOperation(21);
  t.AddOperation(6);
  t.FailAt = 6;
  runToEnd(t);
  EXPECT_EQ(t.Steps, (std::vector<std::string>{"P6", "R6", "D6", "F"}));
  EXPECT_EQ(t.StatusText(), "Failed here");
  ASSERT_FALSE(host.Statuses.empty());
  EXPECT_EQ(host.Statuses.back(), "Failed here");
}

// Unlike the empty set, a run terminated before its start skips the finishing step too, so the
// window gets no status text.
TEST(BaseProcThreadTest, TerminatedBeforeStartRunsNothingButTheTerminationHandler) {
  TFakeHost host;
  TRecordingThread t(&host);
  t.AddOperation(8);
  t.Terminate();
  int ends = 0;
  runToEnd(t, &ends);
  EXPECT_TRUE(t.Steps.empty());
  EXPECT_TRUE(host.Statuses.empty());
  EXPECT_EQ(ends, 1);
}

TEST(BaseProcThreadTest, AbortTurnsIntoTheAbortMessage) {
  TFakeHost host;
  TRecordingThread t(&host);
  t.AddOperation(22);
  t.AddOperation(23);
  // The second step comes after the request to terminate. Operation 22 is then discarded instead
  // of applied, and 23 is not begun.
  t.OnRun = [](TRecordingThread& T, int32_t) {
    T.SetStepsTotal(10);
    T.StepDone();
    T.Terminate();
    T.StepDone();
  };
  runToEnd(t);
  EXPECT_EQ(t.Steps, (std::vector<std::string>{"P22", "R22", "D22", "F"}));
  EXPECT_EQ(t.StatusText(), "The process has been aborted");
}

TEST(BaseProcThreadTest, ProgressRestartsFromZeroForEachOperation) {
  TFakeHost host;
  TRecordingThread t(&host);
  t.AddOperation(1);
  t.AddOperation(2);
  t.OnRun = [](TRecordingThread& T, int32_t) {
    T.SetStepsTotal(2);
    T.StepDone();
    T.StepDone();
  };
  runToEnd(t);
  // Two steps of a total of two give 50 and 100, and a 0 follows each operation.
  EXPECT_EQ(host.Progresses, (std::vector<int32_t>{50, 100, 0, 50, 100, 0}));
}

// A total of zero or less gives 0 percent, and 25 steps of 10 are held at 100.
TEST(ProgressPercentTest, RoundsHalfToEvenAndClamps) {
  struct Case {
    int32_t Done, Total, Percent;
  } cases[] = {
      {5, 0, 0},    {5, -3, 0},   {0, 10, 0},   {1, 8, 12},  // 12.5 -> 12
      {3, 8, 38},   {5, 8, 62},   {7, 8, 88},   {1, 3, 33},  // 37.5 -> 38, 62.5 -> 62, 87.5 -> 88
      {2, 3, 67},   {10, 10, 100}, {25, 10, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.Done, c.Total), c.Percent) << c.Done << "/" << c.Total;
}

TEST(BaseProcThreadTest, SettersCopyTheirRecordsAndAddTheirOperations) {
  TFakeHost host;
  TRecordingThread t(&host);
  TWekResamplingParamRec r;
  r.ResamplingNumPoints_Lin = 77;
  t.SetResamplingParams(r);
  r.ResamplingNumPoints_Lin = 5;  // the thread keeps its copy
  t.SetSmoothingParams({});
  t.SetSamSmoParams({});
  t.SetFourierParams({});
  t.SetNormParams({});
  // One bit for each setter: 21 resampling, 22 smoothing, 6 sampling with smoothing, 8 Fourier, 18
  // normalising.
  EXPECT_EQ(t.Operations(), (1u << 21) | (1u << 22) | (1u << 6) | (1u << 8) | (1u << 18));
  EXPECT_EQ(t.AddOperation(40), 40);
  EXPECT_EQ(t.AddOperation(31), 31);
  // Kind 31 takes the top bit, so the set has to be unsigned.
  EXPECT_EQ(t.Operations() & 0x80000000u, 0x80000000u);
}

// A window closing mid-run detaches the thread, then frees it (terminate and
// wait, serving its main-thread steps): no step reaches the window afterwards
// and nothing waits forever.
TEST(BaseProcThreadTest, DetachedThreadLeavesTheWindowAlone) {
  TFakeHost host;
  std::atomic<bool> running{false};
  auto t = std::make_unique<TRecordingThread>(&host);
  t->AddOperation(6);
  t->AddOperation(8);
  t->OnRun = [&running](TRecordingThread& T, int32_t) {
    T.SetStepsTotal(1000);
    running = true;
    for (int i = 0; i < 1000; ++i) {
      T.StepDone();
      // A thousand steps of 2 ms keep the worker busy for about two seconds, so the detaching
      // below falls into the middle of the first operation.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  bool terminated = false;
  t->OnTerminate = [&terminated](TMyThread&) { terminated = true; };
  // The main thread has to serve calls while it waits: the prepare step is handed over
  // synchronously, and the worker gets to running only after it was served.
  t->Start();
  while (!running) platform::ProcessPendingCalls();
  const size_t statuses = host.Statuses.size();
  t->Finish();
  // The destructor terminates the worker and waits for it; the pending calls are processed
  // afterwards to show that progress queued earlier does no harm.
  t.reset();
  platform::ProcessPendingCalls();
  EXPECT_EQ(host.Statuses.size(), statuses);
  EXPECT_FALSE(terminated);  // a detached thread has no termination handler
}

}  // namespace
}  // namespace kelo
