// The curves stream of the clipboard and of curve drags: any program may put
// "YDLib Curves" data on the clipboard. Read, pasted into a graph that already
// holds a curve, and into an empty one (which takes the stored settings too).
#include <QApplication>
#include <cstdint>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/clipboard/clip_curves.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp([] { InstallXAxisFactory(); }); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  const std::vector<uint8_t> bytes(data, data + size);
  for (const bool empty : {false, true}) {
    TQGraph_Curves graph;
    if (!empty) {
      TCurveDataGraph* c = graph.NewCurveZL(2, false, "kept", false);
      c->AddPoint(100.0, 1.0, 0.0);
      c->AddPoint(1000.0, 2.0, 0.0);
      c->UpdateXRange();
    }
    TClipCurvesPaste paste;
    paste.LoadFromBytes(bytes);
    try {
      paste.ReadCurves(graph);
      PasteCurves(graph, false, &paste, 6);
    } catch (const Exception&) {
    }
    graph.resize(160, 120);
    graph.CheckXRange(1 | 4 | 8);
    graph.RebuildBuffer();
    TQStreamer out = TQStreamer::CreateInMemory();
    graph.SaveToStream(out);
  }
  return 0;
}
