// A stream-data container through the reader, block decoding, cleaning and the
// completion of the settings of each data set.
#include <cstdint>
#include <string>

#include "transfer/core/stream_file.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  try {
    TWekStreamFile f(nullptr, false);
    f.LoadFromStream(TWekBytes(data, data + size));
    auto sets = ReadStreamDataSets(f);
    for (auto& d : sets)
      for (int32_t i = 0; i < d->PointCount && i < 64; ++i)
        for (int32_t c = 0; c < d->NumberOfCurves() && c < 8; ++c) d->CurveValue(i, c);
  } catch (const std::exception&) {
  }
  return 0;
}
