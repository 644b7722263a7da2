// The graph block of a graph control (graph files, projects, forms).
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/base/qgraph_base.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  TQGraph_Base graph;
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    graph.LoadFromStream(s, (size & 1) != 0);
  } catch (const Exception&) {
  }
  // Whatever was read, the graph lays out, renders and stores again.
  graph.resize(120, 90);
  graph.RebuildBuffer();
  TQStreamer out = TQStreamer::CreateInMemory();
  graph.SaveToStream(out);
  return 0;
}
