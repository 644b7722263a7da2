// The stored block of one curve.
#include <cstdint>

#include "curvedata/model/curve.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    TCurveDataBase curve;
    curve.LoadFromStream(s, (size & 1) != 0);
    // A loaded curve must be usable and storable again.
    TComplex v;
    for (int32_t i = 0; i < curve.Count; ++i) curve.GetPoint(i, v);
    TQStreamer out = TQStreamer::CreateInMemory();
    curve.SaveToStream(out);
    // Copies size themselves from what was loaded, not from stored claims.
    TCurveDataBase copy;
    copy.Assign(curve, true, false);
    copy.Assign(curve, false, false);
  } catch (const Exception&) {
  }
  return 0;
}
