/*
 * Hands calls from other threads to whichever thread runs ProcessPendingCalls. Synchronize blocks
 * until its call has run and rethrows its exception, while Queue returns without waiting for a
 * result. Mutex_ guards the pending list, the entries' results and the wake counter; Changed_
 * announces changes to any of them.
 */
#include "platform/dispatcher.h"

#include <atomic>
#include <thread>

namespace kelo::platform {

namespace {
// Starts as the thread that initialises this variable; SetMainThread replaces it.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};
std::atomic<IMainThreadDispatcher*> g_dispatcher{nullptr};

TQueueDispatcher& defaultDispatcher() {
  // Never destroyed: worker threads may still hand in calls while the process ends.
  static auto* d = new TQueueDispatcher;
  return *d;
}
}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == g_mainThread.load(); }
void SetMainThread() { g_mainThread.store(std::this_thread::get_id()); }

IMainThreadDispatcher& MainThreadDispatcher() {
  IMainThreadDispatcher* d = g_dispatcher.load();
  // Setting a null dispatcher brings the default one back.
  return d ? *d : defaultDispatcher();
}

void SetMainThreadDispatcher(IMainThreadDispatcher* Dispatcher) { g_dispatcher.store(Dispatcher); }

void TQueueDispatcher::push(const std::shared_ptr<Entry>& e) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Pending_.push_back(e);
  }
  Changed_.notify_all();
  // Called with the lock released, as Mutex_ cannot be locked twice by one thread.
  CallPending();
}

void TQueueDispatcher::Synchronize(TMainThreadCall Call) {
  // Waiting here would block the very thread meant to serve the queue, so the call runs at once
  // and its exceptions pass straight through.
  if (IsMainThread()) {
    Call();
    return;
  }
  auto e = std::make_shared<Entry>();
  e->Call = std::move(Call);
  e->Waited = true;
  push(e);
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(Mutex_);
    Changed_.wait(lock, [&] { return e->Done; });
    error = std::move(e->Error);
  }
  if (error) std::rethrow_exception(error);
}

void TQueueDispatcher::Queue(TMainThreadCall Call) {
  auto e = std::make_shared<Entry>();
  e->Call = std::move(Call);
  push(e);
}

int TQueueDispatcher::ProcessPendingCalls() {
  std::deque<std::shared_ptr<Entry>> batch;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    // Calls run without the lock and may queue more; those land in the emptied list and wait for
    // the next round.
    batch.swap(Pending_);
  }
  int ran = 0;
  for (auto& e : batch) {
    std::exception_ptr error;
    try {
      e->Call();
    } catch (...) {
      error = std::current_exception();
    }
    ++ran;
    // Nobody waits for a queued call, so its exception is dropped and the batch goes on.
    if (e->Waited) {
      {
        std::lock_guard<std::mutex> lock(Mutex_);
        e->Error = std::move(error);  // the waiting thread becomes its only holder
        e->Done = true;
      }
      Changed_.notify_all();
    }
  }
  return ran;
}

void TQueueDispatcher::WaitServing(const std::function<bool()>& Done) {
  for (;;) {
    ProcessPendingCalls();
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(Mutex_);
      // Read before Done() so that no wake is lost: if seen is 4 and Wake() makes it 5 while
      // Done() returns false, the wait below ends at once.
      seen = WakeCount_;
    }
    // Done() is asked outside our lock: it may take locks of its own.
    if (Done()) return;
    std::unique_lock<std::mutex> lock(Mutex_);
    Changed_.wait(lock, [&] { return !Pending_.empty() || WakeCount_ != seen; });
  }
}

void TQueueDispatcher::Wake() {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    ++WakeCount_;
  }
  Changed_.notify_all();
}

size_t TQueueDispatcher::PendingCount() {
  std::lock_guard<std::mutex> lock(Mutex_);
  return Pending_.size();
}

}  // namespace kelo::platform
