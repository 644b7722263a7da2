#include "foundation/core/thread.h"

#include "platform/dispatcher.h"
#include "platform/ui_services.h"

namespace kelo {

TMyThread::TMyThread() = default;

TMyThread::~TMyThread() {
  Terminate();
  WaitFor();
}

void TMyThread::Start() {
  std::lock_guard<std::mutex> lock(StateMutex_);
  if (Started_.load()) return;
  Started_.store(true);
  Thread_ = std::thread([this] { run(); });
}

void TMyThread::Terminate() { Terminated_.store(true); }

void TMyThread::run() {
  try {
    Execute();
  } catch (...) {
    FatalException_ = std::current_exception();
  }
  if (OnTerminate && !Finished()) {
    try {
      platform::MainThreadDispatcher().Synchronize([this] {
        if (OnTerminate && !Finished()) OnTerminate(*this);
      });
    } catch (...) {
      // An error of the termination handler does not concern the ended thread.
    }
  }
  {
    std::lock_guard<std::mutex> lock(StateMutex_);
    Ended_.store(true);
  }
  EndedCv_.notify_all();
  platform::MainThreadDispatcher().Wake();
}

int32_t TMyThread::WaitFor() {
  {
    std::lock_guard<std::mutex> lock(StateMutex_);
    if (!Started_.load()) return ReturnValue;
    if (Thread_.get_id() == std::this_thread::get_id()) return ReturnValue;
  }
  if (platform::IsMainThread()) {
    platform::MainThreadDispatcher().WaitServing([this] { return Ended_.load(); });
  } else {
    std::unique_lock<std::mutex> lock(StateMutex_);
    EndedCv_.wait(lock, [this] { return Ended_.load(); });
  }
  std::lock_guard<std::mutex> lock(StateMutex_);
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

}  // namespace kelo
