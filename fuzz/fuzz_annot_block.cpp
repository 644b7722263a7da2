// The block of one annotation (graphs, projects and the graph-items
// clipboard): its place and its parameters with the stored document, then the
// box at work on a graph.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/annot/graph_annot.h"
#include "graph/axes/qaxis.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/qgraph_marker.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  InstallXAxisFactory();
  TQGraph_Marker graph;
  graph.resize(160, 120);
  auto* a = graph.Annotations.AddNew<TGraphAnnot>(&graph);
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    a->LoadFromStream(s);
  } catch (const Exception&) {
  }
  graph.ResetView();
  graph.RebuildBuffer();
  // Whatever was read, the box places itself, answers hit tests, is dragged, copied and drawn.
  const TRect r = a->Rect;
  const TPoint mid{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  a->SetActive(true);
  for (const TPoint& p : {mid, TPoint{r.Right - 4, r.Bottom - 4}, TPoint{r.Left + 2, r.Top + 2}}) {
    if (!a->HitTest(p)) continue;
    a->BeginDrag(p, true);
    a->BeginMove();
    a->MoveOrResize(TPoint{p.X - 37, p.Y + 23});
    a->EndMove();
  }
  a->Cascade(7);
  std::unique_ptr<TGraphItemBase> copy = a->Clone();
  QImage image(160, 120, QImage::Format_RGB32);
  {
    GraphCanvas canvas(image);
    a->PaintOnScreen(canvas, false);
    a->PaintForOutput(canvas);
  }
  TQStreamer out = TQStreamer::CreateInMemory();
  a->SaveToStream(out);
  SetXAxisFactory({});
  return 0;
}
