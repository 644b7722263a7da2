/*
 * Turns the curves of a graph into sources for the export engine and connects the engine to the
 * clipboard. Setup pairs each curve with a description of the value axis on its side. The engine
 * then copies to the system clipboard or, for the two renderings, to a capture object whose text
 * or bytes are returned. InstallExportClipboard registers one object for both export and stream
 * import, and stores the renderings as callbacks for the copying of curves.
 */
#include "transfer/graphs/export_graphs.h"

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/range/axis_records.h"
#include "graph_curves/clipboard/clip_copy.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/qt_clipboard.h"
#include "transfer/core/stream_file.h"

namespace kelo {

std::string StreamDataClipboardFormatName() { return "KELO_Clipboard_Data_Stream"; }

TExportGraphInfo CurvesGraphExportInfo(const TQGraph_Curves& Graph) {
  TExportGraphInfo info;
  info.Kind = Graph.GetGraphKind();
  // The callback takes a non-const graph, hence the cast. Without a callback the caption keeps its
  // default.
  if (Graph.OnGetCaption) Graph.OnGetCaption(const_cast<TQGraph_Curves*>(&Graph), info.Caption);
  TGraphLegendFormatRec f;
  Graph.GetLegendFormat(ai_X, true, f);
  info.XAxis.Units = f.UnitType;
  info.XAxis.Legend = f.LegendText;
  info.XAxis.Range = Graph.GetXRange();
  info.XAxis.ScaleType = Graph.GetXScaleType();
  return info;
}

TExportAxisInfo CurveValueAxisInfo(const TQGraph_Curves& Graph, int32_t Side) {
  TExportAxisInfo a;
  // Side 1 is the right axis; any other value is treated as left.
  const int32_t axis = Side == 1 ? ai_Right : ai_Left;
  // The display type is read first because the unit requested below depends on it.
  a.BodeType = Graph.GetZBodeType(Side);
  TGraphLegendFormatRec f;
  Graph.GetLegendFormat(axis, true, f);
  a.Legend = f.LegendText;
  a.Units = Graph.GetAxisUnitType(axis, a.BodeType);
  a.Range = Graph.GetZRange(Side);
  a.ScaleType = Graph.GetZAxisType(Side);
  return a;
}

TCurvesGraphExport::TCurvesGraphExport(TQGraph_Curves& Graph)
    : FGraph(Graph), FInfo(CurvesGraphExportInfo(Graph)), FEngine(FInfo, false) {}

void TCurvesGraphExport::Setup(const std::vector<TCurveDataGraph*>& Curves) {
  std::vector<TCurveDataGraph*> list = Curves;
  if (list.empty()) {
    for (TCurveDataListGraph* side : {&FGraph.GetCurvesZL(), &FGraph.GetCurvesZR()})
      for (int32_t i = 0; i < side->GetCount(); ++i) list.push_back(side->GetCurve(i));
  }
  FInfo = CurvesGraphExportInfo(FGraph);
  // This frees the sources of an earlier Setup. The engine must not be used between here and its
  // Setup below, which gives it the new pointers.
  FSources.clear();
  std::vector<const TExportSource*> sources;
  for (TCurveDataGraph* c : list) {
    if (!c) continue;
    auto s = std::make_unique<TExportCurveData>(*c, c->GetLegend(), CurveValueAxisInfo(FGraph, c->AxisSide));
    // The pointer stays valid after the move and when FSources grows, since only the owning
    // unique_ptr moves, not the source.
    sources.push_back(s.get());
    FSources.push_back(std::move(s));
  }
  FEngine.Setup(sources);
}

namespace {

// Captures what the engine renders instead of placing it on the clipboard.
struct TCapture : TExportClipboard {
  void SetStreamData(const TWekBytes& D) override { Stream = D; }
  void SetText(const std::string& T) override { Text = T; }
  TWekBytes Stream;
  std::string Text;
};

TCapture Render(TQGraph_Curves& Graph, bool AsStream) {
  TCurvesGraphExport e(Graph);
  TExport_Main& m = e.Engine();
  // The settings must be loaded before the format is changed, or loading would overwrite the
  // choice made for this rendering.
  m.LoadSettings();
  if (AsStream) m.Settings.Format = ef_Stream;
  else if (m.Settings.Format == ef_Stream) m.Settings.Format = ef_Text;
  e.Setup();
  TCapture c;
  // With nothing to describe, no copy is made and the capture is returned empty.
  if (m.DescriptionCount() > 0) m.Copy(&c);
  return c;
}

// The system clipboard for the export, and for reading stream data back (import).
class TQtExportClipboard : public TExportClipboard, public TWekStreamClipboard {
 public:
  void SetStreamData(const TWekBytes& Data) override {
    if (!platform::OpenClipboard()) return;
    // The clipboard is not emptied here, so contents placed before stay beside the stream. SetText
    // does empty it; where both are wanted, the text has to be set first.
    platform::SetClipboardBytes(Format(), Data.data(), Data.size());
    platform::CloseClipboard();
  }
  void SetText(const std::string& Text) override {
    if (!platform::OpenClipboard()) return;
    platform::EmptyClipboard();
    platform::SetClipboardText(Text);
    platform::CloseClipboard();
  }
  bool HasStreamData() const override { return platform::IsClipboardFormatAvailable(Format()); }
  TWekBytes StreamData() const override {
    TWekBytes b;
    platform::GetClipboardBytes(Format(), b);
    return b;
  }

 private:
  // The name is registered on each call, which relies on the same name giving the same format
  // number.
  static uint32_t Format() { return platform::RegisterClipboardFormat(StreamDataClipboardFormatName()); }
};

}  // namespace

std::string RenderCurvesExportText(TQGraph_Curves& Graph) { return Render(Graph, false).Text; }
std::vector<uint8_t> RenderCurvesExportStream(TQGraph_Curves& Graph) { return Render(Graph, true).Stream; }

void InstallExportClipboard() {
  // Created on the first call and kept until the program ends, so the registered pointers stay
  // valid; later calls register the same object again.
  static TQtExportClipboard clipboard;
  SetExportClipboard(&clipboard);
  SetStreamClipboard(&clipboard);
  // Copied curves offer their data as exported text when the preference asks for it.
  CurvesTextExport() = RenderCurvesExportText;
  CurvesStreamExport().MimeType =
      platform::ClipboardFormatMime(platform::RegisterClipboardFormat(StreamDataClipboardFormatName()));
  CurvesStreamExport().Render = RenderCurvesExportStream;
}

}  // namespace kelo
