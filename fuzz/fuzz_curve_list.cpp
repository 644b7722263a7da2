// The stored block of a curve list (base list or the graph list with its y axis),
// followed by the shared-abscissa hook-up that loading needs.
#include <cstdint>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {
void exercise(TCurveDataListBase& list, const uint8_t* data, size_t size) {
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    list.LoadFromStream(s, (size & 2) != 0);
    list.ApplySharedSettings();
    TComplex v;
    for (int32_t c = 0; c < list.GetCount(); ++c) {
      const TCurveDataGraph* curve = list.GetCurve(c);
      for (int32_t i = 0; i < curve->Count; ++i) curve->GetPoint(i, v);
    }
    TRange r;
    list.GetXRange(r);
    TQStreamer out = TQStreamer::CreateInMemory();
    list.SaveToStream(out);
    if (list.GetCount() > 0) list.GetCurve(0)->Clone(true, nullptr);
  } catch (const Exception&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size & 1) {
    TCurveDataListGraph list(nullptr);
    exercise(list, data, size);
  } else {
    TCurveDataListBase list(nullptr);
    exercise(list, data, size);
  }
  return 0;
}
