#include "foundation/core/abort.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/errors.h"

namespace kelo {

namespace {

thread_local const TProcessProgressEvent* tCallback = nullptr;

}  // namespace

TAbortScope::TAbortScope(const TProcessProgressEvent& Callback) : previous_(tCallback) {
  if (Callback) tCallback = &Callback;
}

TAbortScope::~TAbortScope() { tCallback = previous_; }

void PollAbort() {
  const TProcessProgressEvent* C = tCallback;
  if (C == nullptr) return;
  bool Abort = false;
  (*C)(0, Abort);
  if (Abort) RaiseProcessAborted();
}

void ZeroFillPolled(void* P, uint64_t Bytes) {
  constexpr uint64_t Chunk = uint64_t{8} << 20;  // a few milliseconds of page faults
  auto* B = static_cast<unsigned char*>(P);
  for (uint64_t Done = 0; Done < Bytes;) {
    const uint64_t N = std::min(Chunk, Bytes - Done);
    std::memset(B + Done, 0, N);
    Done += N;
    if (Done < Bytes) PollAbort();
  }
}

}  // namespace kelo
