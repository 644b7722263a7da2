#pragma once
// Abort checks inside long stretches that have no progress callback of their
// own (zero-filling big blocks, sampling curves, precomputations): a job
// installs its progress callback for the current thread, and such loops poll
// it once per chunk of elements, so that an abort is honoured within a few
// milliseconds without costing anything measurable.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Elements a loop handles between two polls.
inline constexpr int64_t kAbortPollChunk = int64_t{1} << 16;

// Installs Callback for the current thread while it lives (an empty one
// installs nothing); the previous one comes back afterwards.
class TAbortScope {
 public:
  explicit TAbortScope(const TProcessProgressEvent& Callback);
  ~TAbortScope();
  TAbortScope(const TAbortScope&) = delete;
  TAbortScope& operator=(const TAbortScope&) = delete;

 private:
  const TProcessProgressEvent* previous_;
};

// Asks the installed callback (reporting no steps) and raises "The process
// has been aborted" when it wants to stop; nothing when none is installed.
void PollAbort();

// Zeroes Bytes bytes at P in chunks, polling between them.
void ZeroFillPolled(void* P, uint64_t Bytes);

}  // namespace kelo
