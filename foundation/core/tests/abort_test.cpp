#include "foundation/core/abort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

TEST(AbortScope, PollsTheInnermostCallbackWithoutStepsAndRestores) {
  EXPECT_NO_THROW(PollAbort());  // none installed
  std::vector<int32_t> Seen;
  bool Stop = false;
  const TProcessProgressEvent Outer = [&](int32_t Steps, bool& A) {
    Seen.push_back(Steps);
    A = Stop;
  };
  {
    const TAbortScope S1(Outer);
    PollAbort();
    {
      const TAbortScope S2(TProcessProgressEvent{});  // an empty one keeps the outer
      PollAbort();
      const TProcessProgressEvent Inner = [](int32_t, bool& A) { A = true; };
      const TAbortScope S3(Inner);
      EXPECT_THROW(PollAbort(), Exception);
      {
        const TAbortPause Pause;  // switches every check off
        EXPECT_NO_THROW(PollAbort());
      }
      EXPECT_THROW(PollAbort(), Exception);
    }
    Stop = true;
    try {
      PollAbort();
      FAIL();
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, SProcessAborted);
    }
  }
  EXPECT_NO_THROW(PollAbort());
  EXPECT_EQ(Seen, (std::vector<int32_t>{0, 0, 0}));
}

// A callback made for the call (a lambda, or a function's result as processing threads pass
// theirs) ended with the statement, and the later polls called it after it was gone.
TEST(AbortScope, KeepsACallbackMadeForTheCall) {
  // Counts its living copies; a call asks that one lives.
  struct Counted {
    int* Live;
    explicit Counted(int* L) : Live(L) { ++*Live; }
    Counted(const Counted& C) : Live(C.Live) { ++*Live; }
    ~Counted() { --*Live; }
    void operator()(int32_t, bool& Abort) const {
      EXPECT_GT(*Live, 0) << "the callback was called after it was destroyed";
      Abort = true;
    }
  };
  int Live = 0;
  auto Made = [&Live] { return TProcessProgressEvent(Counted(&Live)); };
  {
    const TAbortScope Scope(Made());
    EXPECT_EQ(Live, 1);
    EXPECT_THROW(PollAbort(), Exception);
  }
  EXPECT_EQ(Live, 0);
  EXPECT_NO_THROW(PollAbort());
}

// Records on which thread it was destroyed.
struct Witness {
  std::atomic<int>* Freed;
  std::atomic<bool>* OnCaller;
  std::thread::id Caller = std::this_thread::get_id();
  Witness(std::atomic<int>* F, std::atomic<bool>* O) : Freed(F), OnCaller(O) {}
  Witness(Witness&& W) noexcept : Freed(W.Freed), OnCaller(W.OnCaller), Caller(W.Caller) { W.Freed = nullptr; }
  ~Witness() {
    if (Freed == nullptr) return;
    *OnCaller = std::this_thread::get_id() == Caller;
    ++*Freed;
  }
};

TEST(ReleaseInBackground, BigBlocksGoOnAnotherThreadSmallOnesAtOnce) {
  std::atomic<int> Freed{0};
  std::atomic<bool> OnCaller{false};
  ReleaseInBackground(Witness(&Freed, &OnCaller), 1024);
  EXPECT_EQ(Freed, 1);
  EXPECT_TRUE(OnCaller);
  ReleaseInBackground(Witness(&Freed, &OnCaller), uint64_t{1} << 30);
  for (int i = 0; i < 500 && Freed < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Freed, 2);
  EXPECT_FALSE(OnCaller);

  std::vector<double> V(1000, 1.0);
  ReleaseInBackground(std::move(V), uint64_t{1} << 30);
  EXPECT_TRUE(V.empty());  // moved away
}

}  // namespace
}  // namespace kelo
