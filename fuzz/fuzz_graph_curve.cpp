// The stored block of one graph curve (curve block, pen, texts).
#include <cstdint>

#include "curvedata/model/graph_curve.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    TCurveDataGraph curve(nullptr);
    curve.LoadFromStream(s, (size & 1) != 0);
    TComplex v;
    for (int32_t i = 0; i < curve.Count; ++i) curve.GetPoint(i, v);
    TQStreamer out = TQStreamer::CreateInMemory();
    curve.SaveToStream(out);
    // Copies size themselves from what was loaded, not from stored claims.
    curve.Clone(true, nullptr);
    curve.Clone(false, nullptr);
    TCurveDataGraph copy(nullptr);
    copy.Assign(curve, true, (size & 2) != 0);
  } catch (const Exception&) {
  }
  return 0;
}
