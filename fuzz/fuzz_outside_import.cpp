// Data handed over by an outside program: stream-data blocks or text, told apart
// by the leading identifier, parsed block by block with settings carried over.
#include <cstdint>
#include <string>

#include "transfer/thread/wek_thread.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  try {
    auto t = TWekThread::CreateInline("");
    t->ImportStream(TWekBytes(data, data + size));
    for (auto& d : t->DataSets)
      for (int32_t i = 0; i < d->PointCount && i < 64; ++i)
        for (int32_t c = 0; c < d->NumberOfCurves() && c < 8; ++c) d->CurveValue(i, c);
  } catch (const std::exception&) {
  }
  return 0;
}
