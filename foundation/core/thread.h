#pragma once
// TMyThread: the base of every worker thread.
//
// A thread object is created suspended and runs Execute on its own std::thread
// after Start. Stopping is cooperative: Terminate sets a flag that Execute and
// the progress callback look at. The owner always frees the thread object;
// destroying it terminates the thread and waits for its end. Because Execute
// is virtual, a descendant whose Execute uses its own members must stop the
// thread in its own destructor (Terminate(); WaitFor();) or be held through
// TMyThreadPtr, which does so before the object is torn down.
//
// Results reach the main thread through Synchronize (wait for the call) and
// Queue (leave the call) of the platform's main-thread dispatcher. WaitFor on
// the main thread keeps running pending main-thread calls, so a thread that
// synchronizes while it is being waited for still finishes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/core/types.h"

namespace kelo {

class TMyThread {
 public:
  TMyThread();
  virtual ~TMyThread();
  TMyThread(const TMyThread&) = delete;
  TMyThread& operator=(const TMyThread&) = delete;

  // Starts Execute on a new thread; later calls do nothing.
  void Start();
  void Resume() { Start(); }
  // Asks Execute to stop (cooperative).
  void Terminate();
  bool Terminated() const { return Terminated_.load(); }
  // Waits until Execute has returned (and OnTerminate has run); returns ReturnValue.
  // Returns at once for a thread never started, and from the thread itself or its
  // OnTerminate handler (which would wait for themselves).
  int32_t WaitFor();
  bool Started() const { return Started_.load(); }
  // Execute and OnTerminate are over.
  bool Ended() const;

  // Stores a window message number.
  virtual void SetMessage(int32_t Msg);
  // Stores the owner window; a change from or to no window (0) resets the message.
  virtual void SetOwnerWindow(TWindowHandle Handle);
  // Progress step of long work: Steps units were done since the last call; sets
  // Abort when the thread is terminated or, with CheckEscape on, Escape was pressed.
  virtual void Progress(int32_t Steps, bool& Abort);
  // The owner takes the thread over: no OnTerminate any more; descendants raise no
  // further events once Finished() is true.
  virtual void Finish();

  // Progress as the callback of the numeric routines.
  TProcessProgressEvent ProgressEvent() {
    return [this](int32_t Steps, bool& Abort) { Progress(Steps, Abort); };
  }

  // The thread object's own re-entrant lock.
  void Lock() { Lock_.lock(); }
  void Unlock() { Lock_.unlock(); }

  bool Finished() const { return Finished_.load(); }
  TWindowHandle OwnerWindow() const { return OwnerWindow_.load(); }
  int32_t Message() const { return Message_.load(); }
  // The exception that ended Execute, if any.
  std::exception_ptr FatalException() const { return FatalException_; }

  // Escape aborts the work (see Progress).
  std::atomic<bool> CheckEscape{false};
  // Runs on the main thread after Execute, unless Finish was called. Set before
  // Start. The handler may free the thread object.
  std::function<void(TMyThread& Sender)> OnTerminate;

 protected:
  virtual void Execute() = 0;
  // Runs Call on the main thread and waits for it; exceptions come back here.
  void Synchronize(std::function<void()> Call);
  // Leaves Call for the main thread.
  void Queue(std::function<void()> Call);
  int32_t ReturnValue = 0;

 private:
  void run();

  std::recursive_mutex Lock_;
  std::atomic<bool> Terminated_{false};
  std::atomic<bool> Started_{false};
  std::atomic<bool> Finished_{false};
  std::atomic<TWindowHandle> OwnerWindow_{0};
  std::atomic<int32_t> Message_{0};
  std::exception_ptr FatalException_;
  std::atomic<bool> InOnTerminate_{false};
  // End-of-run state shared with the running thread, so that the thread can
  // finish even when OnTerminate freed its object.
  struct RunState {
    std::mutex Mutex;
    std::condition_variable EndedCv;
    bool Ended = false;
  };
  std::shared_ptr<RunState> State_ = std::make_shared<RunState>();
  std::mutex StartMutex_;
  std::thread Thread_;
};

// Deleter that stops a thread before its object is destroyed.
struct TMyThreadDeleter {
  void operator()(TMyThread* t) const {
    if (!t) return;
    t->Terminate();
    t->WaitFor();
    delete t;
  }
};
template <class T>
using TMyThreadPtr = std::unique_ptr<T, TMyThreadDeleter>;

// Work aside that reads the program's data in place (a project written from its
// curves) holds this while it runs. Taken and released on the main thread only.
class TDataHold {
 public:
  TDataHold();
  ~TDataHold();
  TDataHold(const TDataHold&) = delete;
  TDataHold& operator=(const TDataHold&) = delete;
};
// Whether a hold is taken (asked on the main thread, where holds change).
bool DataHeld();
// Worker threads: returns once no hold is taken.
void WaitForDataRelease();
// Worker threads: runs Change on the main thread (Synchronize) when no hold is
// taken there, waiting for the release as often as needed.
void SynchronizeDataChange(const std::function<void()>& Change);

}  // namespace kelo
