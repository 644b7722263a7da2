#pragma once
// Abort checks inside long stretches that have no progress callback of their
// own (zero-filling big blocks, sampling curves, precomputations): a job
// installs its progress callback for the current thread, and such loops poll
// it once per chunk of elements, so that an abort is honoured within a few
// milliseconds without costing anything measurable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "foundation/core/types.h"

namespace kelo {

// Elements a loop handles between two polls.
inline constexpr int64_t kAbortPollChunk = int64_t{1} << 16;

// Installs Callback for the current thread while it lives (an empty one
// installs nothing); the previous one comes back afterwards. The scope keeps
// its own copy: a callback made for the call (a lambda, a function's result)
// ends with the statement, while the polls come later.
class TAbortScope {
 public:
  explicit TAbortScope(TProcessProgressEvent Callback);
  ~TAbortScope();
  TAbortScope(const TAbortScope&) = delete;
  TAbortScope& operator=(const TAbortScope&) = delete;

 private:
  TProcessProgressEvent callback_;
  const TProcessProgressEvent* previous_;
};

// Switches the checks off while it lives: work that must finish once a job
// is aborted (writing back what was done) is not to be cut short again.
class TAbortPause {
 public:
  TAbortPause();
  ~TAbortPause();
  TAbortPause(const TAbortPause&) = delete;
  TAbortPause& operator=(const TAbortPause&) = delete;

 private:
  const TProcessProgressEvent* previous_;
};

// Asks the installed callback (reporting no steps) and raises "The process
// has been aborted" when it wants to stop; nothing when none is installed.
void PollAbort();
// PollAbort once every kAbortPollChunk indices (at 0, the chunk size, ...).
inline void PollAbortAt(int64_t Index) {
  if ((Index & (kAbortPollChunk - 1)) == 0) PollAbort();
}

// Zeroes Bytes bytes at P in chunks, polling between them.
void ZeroFillPolled(void* P, uint64_t Bytes);

// Makes Vec N value-initialised elements (zeros), touching the memory in
// chunks between polls.
template <class V>
void ResizePolled(V& Vec, size_t N) {
  Vec.clear();
  Vec.reserve(N);
  while (Vec.size() < N) {
    PollAbort();
    Vec.resize(std::min(N, Vec.size() + static_cast<size_t>(kAbortPollChunk)));
  }
}

namespace detail {
struct TReleased {
  virtual ~TReleased() = default;
};
template <class T>
struct THeld final : TReleased {
  explicit THeld(T&& V) : Value(std::move(V)) {}
  T Value;
};
// Hands the block to the one releasing thread of the process (started on
// first use); frees it here when that thread cannot be had.
void QueueRelease(std::unique_ptr<TReleased> Block);
}  // namespace detail

// Frees a block (a unique_ptr, a vector) of Bytes bytes. From 64 MB on this
// happens on a helper thread: handing the pages back takes the system tens of
// milliseconds per gigabyte, which an aborted job should not wait for.
template <class T>
void ReleaseInBackground(T&& Block, uint64_t Bytes) {
  using V = std::decay_t<T>;
  if (Bytes >= (uint64_t{64} << 20)) {
    detail::QueueRelease(std::make_unique<detail::THeld<V>>(std::forward<T>(Block)));
    return;
  }
  [[maybe_unused]] const V Dead = std::forward<T>(Block);
}

}  // namespace kelo
