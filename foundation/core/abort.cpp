/*
 * Keeps, for each thread, a pointer to the progress callback that polls ask, and hands big blocks
 * to a detached thread that frees them. Scopes and pauses save the pointer when built and put it
 * back when destroyed, so they must end in reverse order of their start and on the same thread. An
 * abort travels as an exception, whose unwinding restores the pointer on the way out.
 */
#include "foundation/core/abort.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/core/errors.h"

namespace kelo {

namespace {

thread_local const TProcessProgressEvent* tCallback = nullptr;

struct TReleaser {
  std::mutex Lock;
  std::condition_variable Wake;
  std::vector<std::unique_ptr<detail::TReleased>> Queue;
  pid_t Owner = 0;  // the process whose thread serves the queue (a forked child starts its own)
};

// Never destroyed: the thread may still be freeing when the program ends.
TReleaser& Releaser() {
  static TReleaser* R = new TReleaser;
  return *R;
}

void ServeReleases(TReleaser& R) {
  for (;;) {
    std::vector<std::unique_ptr<detail::TReleased>> Batch;
    {
      std::unique_lock<std::mutex> L(R.Lock);
      R.Wake.wait(L, [&R] { return !R.Queue.empty(); });
      // Taking the whole queue under the lock lets the blocks be freed without it, so threads
      // queueing more do not wait for the freeing.
      Batch.swap(R.Queue);
    }
    Batch.clear();
  }
}

}  // namespace

namespace detail {

void QueueRelease(std::unique_ptr<TReleased> Block) {
  TReleaser& R = Releaser();
  std::unique_lock<std::mutex> L(R.Lock);
  // Owner starts at 0, so the first call starts the thread too.
  if (R.Owner != ::getpid()) {
    try {
      std::thread(ServeReleases, std::ref(R)).detach();
    } catch (...) {
      // Owner is left as it was, so the next call tries to start the thread again.
      L.unlock();
      Block.reset();
      return;
    }
    R.Owner = ::getpid();
  }
  R.Queue.push_back(std::move(Block));
  R.Wake.notify_one();
}

}  // namespace detail

TAbortScope::TAbortScope(TProcessProgressEvent Callback) : callback_(std::move(Callback)), previous_(tCallback) {
  if (callback_) tCallback = &callback_;
}

TAbortScope::~TAbortScope() { tCallback = previous_; }

TAbortPause::TAbortPause() : previous_(tCallback) { tCallback = nullptr; }

TAbortPause::~TAbortPause() { tCallback = previous_; }

void PollAbort() {
  const TProcessProgressEvent* C = tCallback;
  if (C == nullptr) return;
  bool Abort = false;
  (*C)(0, Abort);
  if (Abort) RaiseProcessAborted();
}

void ZeroFillPolled(void* P, uint64_t Bytes) {
  constexpr uint64_t Chunk = uint64_t{2} << 20;  // one huge page: a few milliseconds of page faults
  auto* B = static_cast<unsigned char*>(P);
  for (uint64_t Done = 0; Done < Bytes;) {
    const uint64_t N = std::min(Chunk, Bytes - Done);
    std::memset(B + Done, 0, N);
    Done += N;
    // No poll follows the last chunk: 5 MiB is filled as 2, 2 and 1 with two polls.
    if (Done < Bytes) PollAbort();
  }
}

}  // namespace kelo
