#pragma once
// The drawing list of a curves graph: every visible curve turned into ready
// pixel polylines, one TDrawCurve per drawn trace (a curve of a two-part
// display type has two). The list is rebuilt when data, ranges or the plot
// change; painting only strokes the prepared points with the curve's pen, as
// lines, spikes, bars or editing handles, with symbols.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/types.h"
#include "graph_curves/mapping/point_mapping.h"

namespace kelo {

class GraphCanvas;
class TCurveDataGraph;
class TCurveDataListGraph;
class TQGraph_Curves;
struct TCurveColour;

// Highlight modes of the drawing.
enum : int32_t { hm_Dimmed = -1, hm_Normal = 0, hm_Emphasised = 1 };

// Outline styles of the layout.
enum : int32_t { co_Curve = 0, co_Spikes = 1, co_Bars = 2, co_Editing = 3 };

// Where the mouse touched an editable trace: Kind 1 a handle (First is the
// sample, Second 1 for the main and 2 for the second part), Kind 2 the segment
// between samples First and Second. Handles: the pixels of the samples before,
// at and after the hit handle.
struct TCurveHandleHit {
  TCurveDataGraph* Curve = nullptr;
  int32_t Kind = 0;
  int32_t First = 0;
  int32_t Second = 0;
  std::array<TPoint, 3> Handles{};
};

class TDrawCurve {
 public:
  TDrawCurve(TQGraph_Curves& Graph, const TPoint& Origin, bool MainPart, bool WithHandles, TCurveDataGraph& Curve);

  TPoint Origin;
  bool MainPart;
  bool ThinPen = false;
  bool SymbolsShown = false;
  int32_t SymbolDensity = 0;
  TColor SymbolFillColour = clWhite;
  int32_t SpacerSize = 0;
  TPointVector Points;   // the polyline
  TPointVector Handles;  // one pixel per sample, editable traces only
  bool WithHandles;

  TCurveDataGraph& Curve() const { return *Curve_; }
  // Thin := the layout dims unselected curves, or the trace has more points than the draw limit.
  bool UpdateThinPen();
  bool IsSelected() const;
  bool HasEditHandles() const;
  // Pen and trace state for Mode (hm_*); the pen width drawn is returned.
  int32_t SetupPen(GraphCanvas& Canvas, int32_t Mode, bool Printing, const TCurveColour& Entry);
  void Draw(GraphCanvas& Canvas, int32_t Mode, bool Printing);
  // How Draw outlines the trace (co_*): the layout's, or bars for a lone point,
  // spikes for bars in a polar graph, the plain curve for editing without handles.
  int32_t Outline() const;
  // False without a hit, or when Hit already names a curve.
  bool HitTestHandles(const TPoint& P, TCurveHandleHit& Hit) const;

 private:
  void drawSymbols(GraphCanvas& Canvas, int32_t PenWidth, int32_t Symbol) const;
  void drawBars(GraphCanvas& Canvas, int32_t Mode, TColor Colour) const;
  void drawHandles(GraphCanvas& Canvas, int32_t PenWidth) const;
  TQGraph_Curves& Graph_;
  TCurveDataGraph* Curve_;
};

class TDrawCurveList {
 public:
  explicit TDrawCurveList(TQGraph_Curves& Graph) : Graph_(Graph) {}

  int32_t Count() const { return int32_t(Items_.size()); }
  TDrawCurve& Item(int32_t I) const { return *Items_.at(size_t(I)); }
  void Clear() {
    Items_.clear();
    ++Generation_;
  }
  // Drops the traces of a curve that goes away.
  void RemoveCurve(const TCurveDataGraph* Curve);

  TDrawCurve& AddDrawCurve(const TPoint& Origin, bool MainPart, bool WithHandles, TCurveDataGraph& Curve);
  // The traces of one value axis' curves; M holds the axis' geometry and scales.
  void AddCurvesCartesian(const TCurveDataListGraph& List, const TCartesianMapping& M, int32_t DisplayType,
                          int32_t Outline);
  void AddCurvesPolar(const TCurveDataListGraph& List, const TPolarGeometry& G, const TRange& ZRange, double ZLig,
                      int32_t ZScale, int32_t DisplayType, const TRect& Plot);
  // Plain (a dialog is open) or without a selection: every trace as it is;
  // otherwise unselected traces first, dimmed or normal, the selected ones on top.
  void Draw(GraphCanvas& Canvas, bool Plain, bool HighlightSelection, bool Printing);
  // Everything a screen Draw with these flags depends on: equal keys, equal pixels.
  void AppendDrawKey(std::vector<int64_t>& Key, bool Plain, bool HighlightSelection);
  // The first trace of a selected curve is drawn last.
  void BringSelectedToFront();
  bool HitTest(const TPoint& P, TCurveHandleHit& Hit) const;

 private:
  // Builds, on a few threads, the pixel masks of the traces Draw will paint
  // from masks (Modes: each item's highlight mode) and that are not kept yet.
  void buildMasks(GraphCanvas& Canvas, const std::vector<int32_t>& Modes, bool Printing);
  TQGraph_Curves& Graph_;
  std::vector<std::unique_ptr<TDrawCurve>> Items_;
  int64_t Generation_ = 0;  // counts the changes of Items_
};

}  // namespace kelo
