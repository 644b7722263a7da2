// Graph files (".grf"), opened into a fresh graph with its x axis.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/base/graph_files.h"
#include "graph/base/graph_startup.h"
#include "graph/base/qgraph_base.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp([] { InitGraphFramework(); }); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  // Contour graphs take only contour files, the others every other file.
  for (int32_t kind : {gk_Cartesian, gk_Contour}) {
    TQGraph_Base graph;
    graph.SetGraphKind(kind);
    const std::string before = GraphFileBytes(graph);
    bool loaded = false;
    try {
      TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
      LoadGraphFromStream(graph, s);
      loaded = true;
    } catch (const Exception&) {
    }
    // A failed open leaves the graph as it was.
    if (!loaded && GraphFileBytes(graph) != before) std::abort();
    graph.resize(160, 120);
    graph.RebuildBuffer();
    GraphFileBytes(graph);
  }
  return 0;
}
