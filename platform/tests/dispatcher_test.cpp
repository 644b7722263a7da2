/*
 * Exercises the queue that hands calls from worker threads to the main thread. The test body acts
 * as the main thread and pumps the queue through WaitServing or ProcessPendingCalls, while
 * std::thread workers block inside Synchronize. Flags that both sides touch concurrently are
 * atomic; plain variables are compared once the worker has been joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"

using namespace kelo::platform;

TEST(Dispatcher, SynchronizeOnMainThreadRunsAtOnce) {
  ASSERT_TRUE(IsMainThread());
  TQueueDispatcher d;
  int ran = 0;
  d.Synchronize([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(d.PendingCount(), 0u);
}

TEST(Dispatcher, WorkerWaitsForTheMainThreadAndGetsItsError) {
  TQueueDispatcher d;
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  std::string error;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    EXPECT_FALSE(IsMainThread());
    d.Synchronize([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
    try {
      d.Synchronize([] { throw std::runtime_error("from main"); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // The flag is set before Wake, so the predicate already holds when the woken main thread tests
    // it again.
    finished = true;
    d.Wake();
  });
  // Nothing runs until the main thread pumps.
  while (d.PendingCount() == 0) std::this_thread::yield();
  // The worker's first call is still pending here, so its Synchronize cannot have returned.
  EXPECT_FALSE(returned.load());
  d.WaitServing([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(error, "from main");
}

TEST(Dispatcher, QueuedCallsRunInOrderAndLaterAdditionsWait) {
  TQueueDispatcher d;
  std::vector<int> order;
  d.Queue([&] { order.push_back(1); });
  d.Queue([&] {
    order.push_back(2);
    d.Queue([&] { order.push_back(4); });  // left for the next round
    throw std::runtime_error("swallowed");
  });
  d.Queue([&] { order.push_back(3); });
  EXPECT_EQ(order.size(), 0u);
  // The throwing call counts too: three calls were queued before this round, and the one added
  // during it waits for the next.
  EXPECT_EQ(d.ProcessPendingCalls(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(d.ProcessPendingCalls(), 1);
  EXPECT_EQ(order.back(), 4);
  EXPECT_EQ(d.ProcessPendingCalls(), 0);
}

TEST(Dispatcher, WaitServingReturnsOnWake) {
  TQueueDispatcher d;
  std::atomic<bool> done{false};
  std::atomic<int> served{0};
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) d.Synchronize([&] { ++served; });
    done = true;
    d.Wake();
  });
  d.WaitServing([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(served.load(), 50);
}

namespace {
struct CountingDispatcher : TQueueDispatcher {
  std::atomic<int> Notified{0};
  // Counts the notification without running anything, so the queued call stays pending until
  // ProcessPendingCalls.
  void CallPending() override { ++Notified; }
};
}  // namespace

TEST(Dispatcher, InstalledDispatcherIsUsedAndNotified) {
  CountingDispatcher mine;
  SetMainThreadDispatcher(&mine);
  EXPECT_EQ(&MainThreadDispatcher(), &mine);
  int ran = 0;
  QueueMainThreadCall([&] { ++ran; });
  EXPECT_EQ(mine.Notified.load(), 1);
  EXPECT_EQ(ProcessPendingCalls(), 1);
  EXPECT_EQ(ran, 1);
  // The dispatcher is a local object and must be uninstalled before it goes out of scope.
  SetMainThreadDispatcher(nullptr);
  EXPECT_NE(&MainThreadDispatcher(), &mine);
}
