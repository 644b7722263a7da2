// Graph files (".grf"), opened into a fresh graph with its x axis.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/base/graph_files.h"
#include "graph/base/graph_startup.h"
#include "graph/base/qgraph_base.h"

using namespace kelo;

namespace {
QApplication& app() {
  static QApplication* a = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz_graph_file";
    static char* argv[] = {name, nullptr};
    auto* created = new QApplication(argc, argv);
    InitGraphFramework();
    return created;
  }();
  return *a;
}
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
