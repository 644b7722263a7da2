// The stored block of a curves graph (graph files, projects, forms): the graph
// and marker blocks, then the value axes and both curve lists.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp([] { InstallXAxisFactory(); }); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  TQGraph_Curves graph;
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    graph.LoadFromStream(s, (size & 1) != 0);
    graph.ResetView();
  } catch (const Exception&) {
  }
  // Whatever was read, the graph ranges, lays out, renders and stores again.
  graph.resize(160, 120);
  graph.CheckXRange(1 | 4 | 8);
  graph.RebuildBuffer();
  TQStreamer out = TQStreamer::CreateInMemory();
  graph.SaveToStream(out);
  return 0;
}
