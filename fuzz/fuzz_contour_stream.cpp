// The contour settings block of a layout style inside graph and style files.
#include <cstdint>

#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "graph/colour/contour_color.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
  TStyleContours c;
  try {
    c.LoadFromStream(s);
  } catch (const Exception&) {
  }
  TQStreamer out = TQStreamer::CreateInMemory();
  c.SaveToStream(out);
  return 0;
}
