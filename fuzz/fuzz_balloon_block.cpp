// The stored block of a balloon (points, curve stamps, triangles, scaling and
// rotation) followed by the block of a view rotation, as a balloon graph stores them.
#include <cstdint>

#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/arcball.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/core/balloon_list.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
  TBallonData d;
  try {
    d.LoadFromStream(s, (size & 1) != 0);
    TCurveDataListBallon list;
    d.RelinkCurves(list);
    for (int32_t k = 0; k < d.GetTriangleCount(); ++k) {
      TSphereTriangle t;
      T3Vector v[3];
      d.GetTriangle(k, t, v);
    }
    TRange r;
    for (int32_t type = 0; type < 10; ++type) d.GetDisplayRange(type, r);
    double sum, area;
    d.IntegrateSquare(false, sum, area, d.GetAbscissa());
    TQStreamer out = TQStreamer::CreateInMemory();
    d.SaveToStream(out);
    TArcBall ball;
    ball.LoadFromStream(s);
    ball.GetMatrix();
  } catch (const Exception&) {
  }
  return 0;
}
