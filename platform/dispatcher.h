#pragma once
// Calls into the main thread. Worker threads hand work to the main thread
// through the one installed dispatcher: Synchronize waits until the call has
// run there, Queue returns at once. The headless default keeps the calls in a
// queue that the main thread pumps (ProcessPendingCalls); the Qt program
// installs a dispatcher that also wakes its event loop.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kelo::platform {

using TMainThreadCall = std::function<void()>;

class IMainThreadDispatcher {
 public:
  virtual ~IMainThreadDispatcher() = default;
  // Runs Call on the main thread and returns when it has run; an exception
  // Call raises is raised again in the caller. On the main thread Call runs at once.
  virtual void Synchronize(TMainThreadCall Call) = 0;
  // Leaves Call for the main thread and returns at once (on the main thread too).
  virtual void Queue(TMainThreadCall Call) = 0;
  // Main thread: runs the calls pending now (not those they leave in turn);
  // returns how many ran. Exceptions of queued calls are swallowed.
  virtual int ProcessPendingCalls() = 0;
  // Main thread: runs pending calls as they arrive until Done() answers true.
  // Whoever makes Done() true calls Wake() afterwards.
  virtual void WaitServing(const std::function<bool()>& Done) = 0;
  // Wakes a WaitServing so that it asks Done() again.
  virtual void Wake() = 0;
};

// The queue of pending main-thread calls; the headless dispatcher.
class TQueueDispatcher : public IMainThreadDispatcher {
 public:
  void Synchronize(TMainThreadCall Call) override;
  void Queue(TMainThreadCall Call) override;
  int ProcessPendingCalls() override;
  void WaitServing(const std::function<bool()>& Done) override;
  void Wake() override;
  // Calls waiting to run.
  size_t PendingCount();

 protected:
  // Called after a call was added (from the adding thread, outside the queue's
  // lock); an event-loop dispatcher posts a ProcessPendingCalls here.
  virtual void CallPending() {}

 private:
  struct Entry {
    TMainThreadCall Call;
    bool Waited = false;  // Synchronize: someone waits for Done
    bool Done = false;
    std::exception_ptr Error;
  };
  void push(const std::shared_ptr<Entry>& e);
  std::mutex Mutex_;
  std::condition_variable Changed_;
  std::deque<std::shared_ptr<Entry>> Pending_;
  uint64_t WakeCount_ = 0;
};

// The installed dispatcher; never null (a process-wide TQueueDispatcher when
// nothing is installed).
IMainThreadDispatcher& MainThreadDispatcher();
// Installs a dispatcher (nullptr restores the default). Not owned.
void SetMainThreadDispatcher(IMainThreadDispatcher* Dispatcher);

// The main thread is the thread that loaded the program unless set otherwise.
bool IsMainThread();
void SetMainThread();  // makes the calling thread the main thread

// Shorthands for the installed dispatcher.
inline void Synchronize(TMainThreadCall Call) { MainThreadDispatcher().Synchronize(std::move(Call)); }
inline void QueueMainThreadCall(TMainThreadCall Call) { MainThreadDispatcher().Queue(std::move(Call)); }
inline int ProcessPendingCalls() { return MainThreadDispatcher().ProcessPendingCalls(); }

}  // namespace kelo::platform
