#pragma once
// TContourLevelLegend: the colour bar beside a contour plot (and beside the
// balloon graph): stripes in the colour of each level band, value labels at the
// value axis' ticks, tick marks and a frame. It also converts between pixel rows
// of the bar and values, so that a graph can zoom its value range by dragging
// over the bar and place level markers on it.
//
// A graph rebuilds it whenever it prepares its data:
//   Legend.SetLayout(Area, MarkerSize, FontHeight);  // after the layout pass
//   Legend.SetLevels(Levels);                        // of the last rendering
//   Legend.Build(ValueRangeRec);                     // ticks and colour steps
// and draws it with DrawBar, then DrawLabels.
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"
#include "graph/range/axis_records.h"

namespace kelo {

class GraphCanvas;
class TQGraph_Base;
class TValueAxisModel;

// One tick label or one colour step.
struct TLevelLegendItem {
  int32_t Row = 0;      // pixel row
  double Value = 0.0;
  std::string Text;     // empty for colour steps
  TColor Colour = 0;    // 0 for tick labels
};

// The most ticks the legend computes; reaching it sets Overflow.
constexpr int32_t LevelLegendTickCapacity = 210;

class TContourLevelLegend {
 public:
  TContourLevelLegend() = default;

  // ---- state (read by graphs and tests) ----
  TRect Bar{};          // the area less one font height at the top and at the bottom
  TRect Area{};         // given by the graph's layout
  int32_t FontHeight = 0;
  TPoint MarkerSize{};  // width, height
  TZahlVector LevelValues;
  TColorVector LevelColours;
  std::vector<TLevelLegendItem> Ticks;       // sorted by row, top first
  std::vector<TLevelLegendItem> ColourSteps; // sorted by row, top first
  QImage BarPicture;
  bool Overflow = false;  // the tick computation ran out of its places

  // Empties both item lists (levels and bar picture stay).
  void Clear();
  // At least one colour step and a bar of positive height.
  bool HasItems() const;
  void SetLayout(const TRect& AArea, const TPoint& AMarkerSize, int32_t AFontHeight);
  void SetLevels(const TContourLevelsRec& Levels);
  // Tick items and colour steps from the value axis' range record and the
  // stored levels. Never raises: a failure keeps what was built so far.
  void Build(const TAxisRangeRec& RangeRec);

  // The bar's stripes: above the highest level its colour, each band the lower
  // level's colour, below the lowest level the image's background.
  void DrawBar(GraphCanvas& Canvas);
  // LineKind 0 ticks in copy mode, 1 merged, 2 no tick marks.
  void DrawLabels(GraphCanvas& Canvas, int32_t FrameStyle, int32_t LineKind, TColor LineColour, TColor FrameColour,
                  int32_t TickPenWidth);

  // The value at a pixel row (bottom row the range minimum, top row the
  // maximum); the range minimum when the bar has no height, 0 on failure.
  double PixelToValue(int32_t Pixel, const TAxisRangeRec& RangeRec) const;
  // (value at A, value at B) in ascending order; the record's range when the
  // bar has no height. Failed conversions keep the record's values.
  void PixelsToRange(const TAxisRangeRec& RangeRec, int32_t PixelA, TRange& Range, int32_t PixelB) const;
  // The point lies in the area's strip from its left edge to the lesser of its
  // right edge and left edge + Width; Edges gets the bar's left and right.
  bool HitTest(const TPoint& Point, int32_t Width, TPoint& Edges) const;
  // HitTest for a graph's hit query: the bar's left and right go into Rect.
  bool HitBar(const TPoint& Point, int32_t Width, TRect& Rect) const {
    TPoint edges;
    if (!HitTest(Point, Width, edges)) return false;
    Rect.Left = edges.X;
    Rect.Right = edges.Y;
    return true;
  }
  // The value range widened to the ticks enclosing the rows PixelA (above) to
  // PixelB; TickRows the enclosing ticks' rows, BarRows the bar's extent (both
  // ascending). True when there are tick items.
  bool RangeFromPixels(int32_t PixelA, int32_t PixelB, TPoint& TickRows, TPoint& BarRows, TRange& ValueRange) const;
  // The handle rectangle of level markers, 2 pixels larger on every side when selected.
  void GetMarkerRect(bool Selected, TRect& Rect) const;
  // The value range a drag over the bar picked (rows From above To): widened to
  // the enclosing ticks, ends beyond the bar rounded to significant values, an
  // empty result taken from the rows themselves; ascending.
  TRange PickedRange(int32_t From, int32_t To, const TAxisRangeRec& RangeRec) const;
};

// Draws Legend's bar and labels in Graph's number font, its grid-line style 4
// and frame; Back is the colour the frame is drawn against.
void DrawLevelLegend(TContourLevelLegend& Legend, const TQGraph_Base& Graph, GraphCanvas& Canvas, TColor Back);

// The value axis's range record of a graph that shows Z's levels: Z's types and
// step, Range, the axis unit, the rounding; GridError from TooManyLevels and,
// where the graph shows its legend (ShownLegend), the legend's bar and overflow.
void FillLevelRangeRec(const TQGraph_Base& Graph, const TValueAxisModel& Z, int32_t GraphKind, const TRange& Range,
                       bool ShiftRange, bool TooManyLevels, const TContourLevelLegend* ShownLegend,
                       TAxisRangeRec& Rec);

}  // namespace kelo
