// The marker layer's block of a graph (graph files, projects, the clipboard):
// markers, the process window and annotations, then the items at work.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/proc_win.h"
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
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    graph.LoadFromStream(s, false);
  } catch (const Exception&) {
  }
  graph.SetProcessWindowActive(true);
  graph.resize(160, 120);
  graph.RebuildBuffer();
  // Whatever was read, the items map, answer hit tests, move, copy and draw.
  const TRect p = graph.Areas().Plot;
  const TPoint inside{(p.Left + p.Right) / 2, (p.Top + p.Bottom) / 2};
  RecordingCanvas canvas;
  for (TGraphMarkerLine* m : graph.Markers) {
    m->HitTest(inside);
    m->SetActive(true);
    m->BeginDrag(inside);
    m->DragTo(TPoint{inside.X + 3, inside.Y - 2}, false, false);
    m->StepToGrid(1, true);
    m->Clone();
    m->Draw(canvas, pmCopy);
  }
  TGraphProcWin& w = graph.ProcWin();
  w.GetWeight(inside.X);
  w.GetHintText();
  if (w.MouseDown(TPoint{p.Left, p.Top - 3}, false)) {
    w.CreateBoundAtButton(true);
    w.BeginDrag(TPoint{p.Left, p.Top - 3});
    w.DragTo(inside, true, false);
    w.StepToGrid(true, false);
    w.EndDrag(p.Right + 50);
  }
  w.Draw(canvas, pmNotXor);
  TQStreamer out = TQStreamer::CreateInMemory();
  graph.SaveToStream(out);
  SetXAxisFactory({});
  return 0;
}
