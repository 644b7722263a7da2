// The axis blocks of a graph (base, x, contour y and value axis blocks) and the
// small records written through the shared routines, read in a row.
#include <cstdint>

#include "foundation/stream/streamer.h"
#include "graph/axes/axis_streams.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data + 1, static_cast<int64_t>(size - 1));
    TAxisBaseStoredRec base;
    const int32_t v = ReadAxisBaseBlock(s, base);
    TXAxisStoredRec x;
    const int32_t xv = ReadXAxisBlock(s, x);
    ConvertOldXAxisScale(xv, (flags & 1) != 0, (flags >> 1) & 7, base.ScaleType, x.Step);
    TAxisIsoRec iso;
    ReadYAxisBlock(s, x, iso);
    TValueAxisStoredRec z;
    ReadValueAxisBlock(s, TValueAxisReadContext{(flags & 16) != 0, (flags & 32) != 0, (flags >> 6) & 1, 5.0 * v}, z);
    TContourTopRules rules;
    ReadContourTopRules(s, rules);
    TViewSettingsRec view;
    ReadViewSettingsRec(s, view);
    uint8_t set = 0;
    ReadFlagSet8(s, set);
  } catch (const Exception&) {
  }
  return 0;
}
