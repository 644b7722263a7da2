// The stored block of a balloon graph (marker layer, value axis per display type,
// view flags, view rotation, the balloon and the host's named block).
#include <QApplication>
#include <cstdint>

#include "foundation/stream/streamer.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/qgraph_ballon.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenApp();
  TQGraph_Ballon graph;
  graph.ShowLevelLegend = (size & 2) != 0;
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    graph.LoadFromStream(s, (size & 1) != 0);
  } catch (const Exception&) {
  }
  // Whatever was read, the graph finds (no) curves, lays out, renders and stores again.
  TCurveDataListBallon list;
  graph.AttachList(list);
  graph.resize(160, 120);
  graph.Refresh(rf_BallonRebuildMesh | 16);
  TQStreamer out = TQStreamer::CreateInMemory();
  graph.SaveToStream(out);
  return 0;
}
