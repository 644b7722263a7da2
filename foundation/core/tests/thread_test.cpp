/*
 * Checks the life cycle of TMyThread from start to release and its calls back to the main thread.
 * The test body acts as the main thread: synchronized and queued calls run there, either while it
 * waits in WaitFor or when it handles pending calls. A loop that waits for such a call must
 * therefore keep handling them, or it would never end. FnThread supplies the body for Execute, and
 * later tests cover the end handler, kept exceptions, aborting, the owner window and the lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "foundation/core/thread.h"
#include "platform/dispatcher.h"
#include "platform/ui_services.h"

using namespace kelo;

namespace {
// Runs a function as its Execute.
class FnThread : public TMyThread {
 public:
  explicit FnThread(std::function<void(FnThread&)> body) : Body(std::move(body)) {}
  // The thread must have ended before this destructor returns. Body is destroyed right after it,
  // ahead of the base class, and a running Execute would still be using it.
  ~FnThread() override {
    Terminate();
    WaitFor();
  }
  using TMyThread::Queue;
  using TMyThread::ReturnValue;
  using TMyThread::Synchronize;
  std::function<void(FnThread&)> Body;

 protected:
  void Execute() override { Body(*this); }
};
}  // namespace

TEST(MyThread, RunsExecuteAndReturnsItsValue) {
  std::thread::id ranOn;
  FnThread t([&](FnThread& self) {
    ranOn = std::this_thread::get_id();
    self.ReturnValue = 42;
  });
  EXPECT_FALSE(t.Started());
  t.Start();
  t.Start();  // a second start does nothing
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(t.Ended());
  // Reading ranOn is free of a race because WaitFor has returned, so the write in the thread is
  // complete.
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(t.FatalException(), nullptr);
  EXPECT_EQ(t.WaitFor(), 42);  // waiting again is harmless
}

TEST(MyThread, NeverStartedThreadIsFreedWithoutWaiting) {
  bool ran = false;
  {
    FnThread t([&](FnThread&) { ran = true; });
    // Without a start there is no thread to wait for, and the return value is still 0.
    EXPECT_EQ(t.WaitFor(), 0);
  }
  EXPECT_FALSE(ran);
}

TEST(MyThread, WaitingOnTheMainThreadServesItsSynchronizedCalls) {
  // The thread keeps synchronizing while the main thread waits for it: no deadlock.
  int onMain = 0;
  FnThread t([&](FnThread& self) {
    for (int i = 0; i < 100; ++i) self.Synchronize([&] {
        EXPECT_TRUE(platform::IsMainThread());
        ++onMain;
      });
    self.Queue([&] { onMain += 1000; });
  });
  t.Start();
  t.WaitFor();
  // A queued call does not hold up the thread, so its 1000 may or may not have been added by now.
  // Handling the pending calls settles it at 1100.
  EXPECT_GE(onMain, 100);
  platform::ProcessPendingCalls();
  EXPECT_EQ(onMain, 1100);
}

TEST(MyThread, FreeingARunningThreadTerminatesAndWaits) {
  std::atomic<int> loops{0};
  {
    TMyThreadPtr<FnThread> t(new FnThread([&](FnThread& self) {
      while (!self.Terminated()) {
        self.Synchronize([&] { ++loops; });
      }
    }));
    // From here the loop below has to handle calls, as the thread blocks in Synchronize until the
    // main thread serves it.
    t->Start();
    while (loops.load() == 0) platform::ProcessPendingCalls();
  }
  EXPECT_GT(loops.load(), 0);
  // No call may be left over from the freed thread, since it would run with references to objects
  // that are gone.
  EXPECT_EQ(platform::ProcessPendingCalls(), 0);
}

TEST(MyThread, OnTerminateRunsOnMainThreadUnlessFinished) {
  int calls = 0;
  {
    FnThread t([](FnThread&) {});
    t.OnTerminate = [&](TMyThread& sender) {
      EXPECT_TRUE(platform::IsMainThread());
      EXPECT_EQ(&sender, &t);
      ++calls;
    };
    t.Start();
    t.WaitFor();
  }
  EXPECT_EQ(calls, 1);

  // Holds the thread in its body until Finish has been called. Otherwise it could end first and
  // run the handler.
  std::atomic<bool> go{false};
  FnThread t([&](FnThread&) {
    while (!go) std::this_thread::yield();
  });
  t.OnTerminate = [&](TMyThread&) { ++calls; };
  t.Start();
  // Finish suppresses OnTerminate, so the count stays at the 1 from the first thread.
  t.Finish();
  go = true;
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(calls, 1);
}

TEST(MyThread, OnTerminateMayFreeTheThread) {
  // The owner's usual end handler: forget and free the thread.
  FnThread* t = new FnThread([](FnThread& self) { self.ReturnValue = 3; });
  std::atomic<bool> freed{false};
  t->OnTerminate = [&](TMyThread& sender) {
    EXPECT_EQ(sender.WaitFor(), 3);  // does not wait for itself
    delete &sender;
    freed = true;
  };
  t->Start();
  while (!freed) platform::ProcessPendingCalls();
}

TEST(MyThread, ExceptionInExecuteIsKept) {
  FnThread t([](FnThread&) { throw std::runtime_error("boom"); });
  t.Start();
  t.WaitFor();
  ASSERT_NE(t.FatalException(), nullptr);
  // The exception does not escape the thread, which would end the program. It is stored and can be
  // thrown again by the owner.
  EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

namespace {
// Replaces the keyboard with a flag, so that the test decides when Escape counts as pressed.
struct EscapeServices : platform::THeadlessUIServices {
  std::atomic<bool> Escape{false};
  bool IsEscapePressed() override { return Escape.load(); }
};
}  // namespace

TEST(MyThread, ProgressAbortsWhenTerminatedOrOnEscape) {
  FnThread t([](FnThread&) {});
  TProcessProgressEvent progress = t.ProgressEvent();
  bool abort = false;
  progress(10, abort);
  EXPECT_FALSE(abort);

  EscapeServices keys;
  platform::SetUIServices(&keys);
  keys.Escape = true;
  progress(1, abort);
  EXPECT_FALSE(abort) << "Escape counts only with the check on";
  t.CheckEscape = true;
  progress(1, abort);
  EXPECT_TRUE(abort);
  keys.Escape = false;
  // Reset by hand, so that the false below shows that the released key no longer aborts.
  abort = false;
  progress(1, abort);
  EXPECT_FALSE(abort);
  // The services object is a local variable and must be unregistered before it goes out of scope.
  platform::SetUIServices(nullptr);

  // Terminate alone is enough to abort: Escape is released, and the thread was never started.
  t.Terminate();
  progress(1, abort);
  EXPECT_TRUE(abort);
}

TEST(MyThread, OwnerWindowAndMessage) {
  FnThread t([](FnThread&) {});
  t.SetMessage(0x9801);
  t.SetOwnerWindow(0x1234);  // from no window: the message is reset
  EXPECT_EQ(t.Message(), 0);
  EXPECT_EQ(t.OwnerWindow(), TWindowHandle(0x1234));
  t.SetMessage(77);
  t.SetOwnerWindow(0x5678);  // window to window keeps it
  EXPECT_EQ(t.Message(), 77);
  t.SetOwnerWindow(0);  // to no window resets it
  EXPECT_EQ(t.Message(), 0);
}

TEST(MyThread, OwnLockIsReentrant) {
  FnThread t([](FnThread& self) {
    self.Lock();
    self.Lock();
    self.Unlock();
    self.Unlock();
  });
  // The main thread locks twice and unlocks twice before the start. One unlock too few would leave
  // the thread blocked in its own Lock and WaitFor would not return.
  t.Lock();
  t.Lock();
  t.Unlock();
  t.Unlock();
  t.Start();
  t.WaitFor();
  EXPECT_EQ(t.FatalException(), nullptr);
}
