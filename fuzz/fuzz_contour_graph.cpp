// The stored block of a contour graph (graph files, projects, forms, document
// panels): the graph and marker blocks, then the contour block of any version.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph_contour/control/qgraph_contour.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp([] { InstallXAxisFactory(); }); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  TQGraph_Contour graph;
  graph.ShowLevelLegend = (size & 2) != 0;
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    graph.LoadFromStream(s, (size & 1) != 0);
    graph.ResetView();
  } catch (const Exception&) {
  }
  // Whatever was read, the graph ranges, renders its image and stores again.
  graph.resize(160, 120);
  graph.CheckXRange(1 | 2 | 16);
  graph.RebuildBuffer();
  TQStreamer out = TQStreamer::CreateInMemory();
  graph.SaveToStream(out);
  return 0;
}
