#pragma once
// Data export of a curves graph: the graph's view and curves as export sources for
// the export engine, the clipboard the engine copies to, and the export renderings
// that the curves clipboard copy hands to programs asking for text or stream data.
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/export_main.h"

namespace kelo {

class TQGraph_Curves;
class TCurveDataGraph;

// The graph's kind, caption and x axis.
TExportGraphInfo CurvesGraphExportInfo(const TQGraph_Curves& Graph);
// The value axis a curve is drawn on (its side's display type, unit, range and legend).
TExportAxisInfo CurveValueAxisInfo(const TQGraph_Curves& Graph, int32_t Side);

// An export engine over a curves graph with its sources.
class TCurvesGraphExport {
 public:
  explicit TCurvesGraphExport(TQGraph_Curves& Graph);
  // Curves of the graph to export; empty: all curves, the left axis' first.
  void Setup(const std::vector<TCurveDataGraph*>& Curves = {});
  TExport_Main& Engine() { return FEngine; }

 private:
  TQGraph_Curves& FGraph;
  TExportGraphInfo FInfo;
  std::vector<std::unique_ptr<TExportCurveData>> FSources;
  TExport_Main FEngine;
};

// All curves of Graph as the export settings of the user write them: as stream data
// (AsStream) or as text (the stream format then gives the text format).
std::string RenderCurvesExportText(TQGraph_Curves& Graph);
std::vector<uint8_t> RenderCurvesExportStream(TQGraph_Curves& Graph);

// The MIME type of the program's stream-data clipboard format.
std::string StreamDataClipboardFormatName();  // "KELO_Clipboard_Data_Stream"

// Makes the export copy to the system clipboard and the stream-data import read from it
// (idempotent).
void InstallExportClipboard();

}  // namespace kelo
