#include "foundation/core/thread.h"

#include "platform/dispatcher.h"
#include "platform/ui_services.h"

namespace kelo {

TMyThread::TMyThread() = default;

TMyThread::~TMyThread() {
  if (InOnTerminate_.load() && Thread_.joinable() && Thread_.get_id() != std::this_thread::get_id()) {
    // Freed by its own OnTerminate: the thread is waiting for that call to
    // return and then touches only the shared end-of-run state.
    Thread_.detach();
    return;
  }
  Terminate();
  WaitFor();
}

void TMyThread::Start() {
  std::lock_guard<std::mutex> lock(StartMutex_);
  if (Started_.load()) return;
  Started_.store(true);
  std::shared_ptr<RunState> state = State_;
  Thread_ = std::thread([this, state] {
    run();
    {
      std::lock_guard<std::mutex> l(state->Mutex);
      state->Ended = true;
    }
    state->EndedCv.notify_all();
    platform::MainThreadDispatcher().Wake();
  });
}

void TMyThread::Terminate() { Terminated_.store(true); }

bool TMyThread::Ended() const {
  std::lock_guard<std::mutex> l(State_->Mutex);
  return State_->Ended;
}

void TMyThread::run() {
  try {
    Execute();
  } catch (...) {
    FatalException_ = std::current_exception();
  }
  if (OnTerminate && !Finished()) {
    try {
      // After this call the object may be gone: nothing below may touch it.
      platform::MainThreadDispatcher().Synchronize([this] {
        if (!OnTerminate || Finished()) return;
        InOnTerminate_.store(true);
        auto handler = OnTerminate;  // the handler may free the object and with it OnTerminate
        handler(*this);
      });
    } catch (...) {
      // An error of the termination handler does not concern the ended thread.
    }
  }
}

int32_t TMyThread::WaitFor() {
  {
    std::lock_guard<std::mutex> lock(StartMutex_);
    if (!Started_.load()) return ReturnValue;
    if (Thread_.get_id() == std::this_thread::get_id()) return ReturnValue;
  }
  // Inside OnTerminate Execute has returned; the thread waits for the handler.
  if (InOnTerminate_.load()) return ReturnValue;
  std::shared_ptr<RunState> state = State_;
  if (platform::IsMainThread()) {
    platform::MainThreadDispatcher().WaitServing([state] {
      std::lock_guard<std::mutex> l(state->Mutex);
      return state->Ended;
    });
  } else {
    std::unique_lock<std::mutex> l(state->Mutex);
    state->EndedCv.wait(l, [&] { return state->Ended; });
  }
  std::lock_guard<std::mutex> lock(StartMutex_);
  if (Thread_.joinable()) Thread_.join();
  return ReturnValue;
}

void TMyThread::SetMessage(int32_t Msg) { Message_.store(Msg); }

void TMyThread::SetOwnerWindow(TWindowHandle Handle) {
  if (OwnerWindow_.load() == 0 || Handle == 0) Message_.store(0);
  OwnerWindow_.store(Handle);
}

void TMyThread::Progress(int32_t, bool& Abort) {
  if (Terminated() || (CheckEscape.load() && platform::UIServices().IsEscapePressed())) Abort = true;
}

void TMyThread::Finish() { Finished_.store(true); }

void TMyThread::Synchronize(std::function<void()> Call) {
  platform::MainThreadDispatcher().Synchronize(std::move(Call));
}

void TMyThread::Queue(std::function<void()> Call) { platform::MainThreadDispatcher().Queue(std::move(Call)); }

namespace {
std::mutex g_holdMutex;
std::condition_variable g_holdReleased;
int g_holds = 0;
}  // namespace

TDataHold::TDataHold() {
  std::lock_guard<std::mutex> g(g_holdMutex);
  ++g_holds;
}

TDataHold::~TDataHold() {
  {
    std::lock_guard<std::mutex> g(g_holdMutex);
    --g_holds;
  }
  g_holdReleased.notify_all();
}

bool DataHeld() {
  std::lock_guard<std::mutex> g(g_holdMutex);
  return g_holds > 0;
}

void WaitForDataRelease() {
  std::unique_lock<std::mutex> l(g_holdMutex);
  g_holdReleased.wait(l, [] { return g_holds == 0; });
}

void SynchronizeDataChange(const std::function<void()>& Change) {
  if (platform::IsMainThread()) {
    Change();  // the main thread waits for no one
    return;
  }
  for (;;) {
    WaitForDataRelease();
    // A hold taken between the wait and the call is seen on the main thread.
    bool ran = false;
    platform::MainThreadDispatcher().Synchronize([&] {
      if (DataHeld()) return;
      ran = true;
      Change();
    });
    if (ran) return;
  }
}

}  // namespace kelo
