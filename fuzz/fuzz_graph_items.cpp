// The graph-items stream of the clipboard ("YDLib Graph Items"): markers,
// annotations and styles from any program; then the items read are used.
#include <QApplication>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/marker/qgraph_marker.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenApp();
  InstallXAxisFactory();
  {
    TQGraph_Marker graph;
    graph.resize(160, 120);
    graph.RebuildBuffer();
    TGraphItemsClipboardList list(&graph);
    try {
      list.ReadFromBytes(std::vector<uint8_t>(data, data + size));
    } catch (const Exception&) {
    }
    // Whatever was read can be shown, written again and read back.
    std::vector<std::string> lines;
    list.GetTexts(lines);
    list.GetRichText();
    list.RenewStyleStamps();
    {
      TGraphItemsClipboardList styles(&graph);
      styles.ReadFromBytes(list.StreamBytes());
      styles.AnnotationsToStyles();
      styles.StreamBytes();
    }
    const std::vector<uint8_t> again = list.StreamBytes();
    TGraphItemsClipboardList back(&graph);
    back.ReadFromBytes(again);
    if (back.Count() != list.Count()) __builtin_trap();
    RecordingCanvas canvas;
    for (int32_t i = 0; i < list.Count(); ++i)
      if (auto* m = dynamic_cast<TGraphMarkerLine*>(list.Item(i))) {
        m->UpdatePixels();
        m->Draw(canvas, pmCopy);
      }
  }
  SetXAxisFactory({});
  return 0;
}
