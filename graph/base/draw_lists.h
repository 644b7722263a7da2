#pragma once
// The draw lists of a graph. While a graph lays itself out its axes do not
// draw: they add grid lines, tick marks, polar circles (TDrawGridList, one per
// grid level) and tick labels, axis legends and the header (TDrawAxisLegendList)
// to lists the graph owns, and the graph draws the lists afterwards. The label
// list decides at drawing time which labels show: finer levels give way to
// coarser ones and a label that would overlap the previous one of its level is
// dropped. The grid lists also remember where each grid value lies, so markers
// can convert between pixels and values by the nearest grid lines.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph/range/axis_records.h"
#include "graph/style/layout_settings.h"

namespace kelo {

class GraphCanvas;
struct TBitmap32;
class TQGraph_Base;

// One grid item: a line, a tick mark or a polar circle.
class TGridLine {
 public:
  std::vector<double> Values;  // 0, 1 or 2 (left and right value axis)
  TPoint P1{}, P2{};           // a circle: P1 the centre, P2 (radius, span mode)
  bool IsCircle = false;
  bool IsLabelledTick = false;
  bool Solid = false;

  // Orientation 0 vertical (same x), 1 horizontal (same y); false for oblique lines.
  bool IsStraight(int32_t& Orientation) const;
  int32_t ValueCount() const { return static_cast<int32_t>(Values.size()); }
  double GetValue(int32_t Index) const;
};

class TDrawGridList {
 public:
  explicit TDrawGridList(TQGraph_Base& Graph) : Graph_(&Graph) {}

  void SetGridKind(int32_t Kind) { GridKind = Kind; }
  // Empties the list and takes tick length, pen and paint type from the graph.
  void Prepare();

  void AddLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid);
  void AddLineWithValue(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid, double Value);
  void AddLineWith2Values(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid, double LeftValue,
                          double RightValue);
  // A horizontal tick from (X, Y) to (X - TickLength, Y) carrying a labelled value.
  void AddTickWithValue(int32_t X, int32_t Y, bool Solid, double Value);
  // Mode 0 the circle, 1 tick marks where the circle meets the axes.
  void AddPolarMark(const TPoint& Centre, int32_t Radius, int32_t Mode, int32_t SpanMode);
  // A radial line of the angle grid from the inner to the outer offsets (above
  // the centre, mirrored below as the span mode asks), or with Ticks only a tick
  // at the rim pointing inwards along (Cos, Sin).
  void AddAngularLine(const TPolarCircleRec& Circle, int32_t InnerDX, int32_t InnerDY, int32_t OuterDX,
                      int32_t OuterDY, bool Ticks, double Sin, double Cos);

  // Draws every item; onto Bitmap when given where the line is a plain one.
  void Draw(GraphCanvas& Canvas, TBitmap32* Bitmap) const;

  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }
  const TGridLine& Items(int32_t Index) const { return *Items_.at(static_cast<size_t>(Index)); }
  void Clear() { Items_.clear(); }

  int32_t GridKind = 0;
  int32_t TickLength = 1;
  int32_t LineStyle = 0;
  int32_t PaintType = 0;  // 0 "Opaque", 1 "Merge", 2 "Transparent"
  TColor Colour = clBlack;
  int32_t PenWidth = 1;

 private:
  TGridLine& add(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Solid);
  // The segment, or its two inward tick marks; answers the first item.
  TGridLine& addSegment(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid);

  TQGraph_Base* Graph_;
  std::vector<std::unique_ptr<TGridLine>> Items_;
};

using TGridListSet = std::array<const TDrawGridList*, 3>;

// Brackets around (P1, P2) among the grid items with values: Positions and
// Values (lower, upper), each pair ascending. False when no candidate exists
// (the outputs then stay).
bool FindVerticalBrackets(int32_t P1, int32_t P2, const TGridListSet& Lists, std::array<int32_t, 2>& Positions,
                          std::array<double, 2>& Values);
// Side 0 the left, 1 the right value axis.
bool FindHorizontalBrackets(int32_t Side, int32_t P1, int32_t P2, const TGridListSet& Lists,
                            std::array<int32_t, 2>& Positions, std::array<double, 2>& Values);
// As FindHorizontalBrackets for Side 0 over the labelled ticks only.
bool FindTickBrackets(int32_t P1, int32_t P2, const TGridListSet& Lists, std::array<int32_t, 2>& Positions,
                      std::array<double, 2>& Values);

// The resolution values snap to between two grid lines: a per mille (linear
// scales) or a per cent (logarithmic families) of their value span when they
// lie at least a quarter of the plot apart, ten times that when closer.
double GridResolution(int32_t PlotSpanPx, int32_t BracketSpanPx, int32_t ScaleType, double ValueSpan);
// The nearest multiple of Resolution (Value itself below 1e-100).
double RoundToGridResolution(double Resolution, double Value);
// Value rounded to the resolution of the grid lines around Pos (Orientation 0
// x, 1 y); false and Value unchanged without grid lines.
bool SnapToGrid(const TRect& PlotRect, const TRange& Limits, int32_t Pos, double& Value, int32_t ScaleType,
                const TGridListSet& Lists, int32_t Orientation);
// Value moved by one resolution step (Direction 0 left, 1 right, 2 up, 3 down;
// up and right increase it); it takes the step only inside Limits.
bool StepOnGrid(const TRect& PlotRect, const TRange& Limits, int32_t Pos, double& Value, int32_t ScaleType,
                const TGridListSet& Lists, int32_t Direction);

// Axis-legend kinds: 0 tick label, 1 x-axis legend, 8 header; the others belong to the graph kinds.
enum : int32_t { alk_TickLabel = 0, alk_XLegend = 1, alk_Marker = 6, alk_HeaderLine = 8 };
// Order of every axis legend in the sort.
constexpr int32_t AxisLegendOrder = 6;
// The font group of an axis-legend kind.
int32_t FontGroupOfLegendKind(int32_t AxisKind);

struct TGraphLegendDrawRec {
  int32_t AxisKind = 0;
  int32_t FontGroup = 0;
  int32_t X = 0, Y = 0;  // Y is the top of the text
  int32_t Width = 0;
  int32_t FontHeight = 0;
  int32_t Anchor = 0;  // 0 left, 2 right, 6 centre
  int32_t Level = 0;
  int32_t Order = 0;
  bool InPlot = false;
  bool Vertical = false;
  std::string Text;
  TStyleFontGroupRec FontRec{};
  int32_t FontSize = 0;
  int32_t TextWidth = 0, TextHeight = 0;
  TColor Colour = clBlack;  // resolved at creation
};

class TAxisLegend {
 public:
  TGraphLegendDrawRec Rec;
  // The overlap box of a measured label (widened by 2 pixels).
  TRect Box() const;
};

class TDrawAxisLegendList {
 public:
  explicit TDrawAxisLegendList(TQGraph_Base& Graph) : Graph_(&Graph) {}

  void Clear() {
    Items_.clear();
    Measured = false;
  }
  void AddAxisLegend(int32_t X, int32_t Y, int32_t AxisKind, const std::string& Text, int32_t Anchor, int32_t Width,
                     bool InPlot, bool Vertical);
  void AddText(int32_t X, int32_t Y, const std::string& Text, int32_t Level, int32_t Order, int32_t Anchor,
               bool InPlot);
  // Measures and sorts on the first drawing after a change of the list.
  void Draw(GraphCanvas& Canvas);
  // The first axis legend (not a tick label) with text whose rectangle holds Point.
  bool FindLegendAt(const TPoint& Point, int32_t& AxisKind) const;

  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }
  const TAxisLegend& Items(int32_t Index) const { return *Items_.at(static_cast<size_t>(Index)); }

  bool Measured = false;

 private:
  void finish(TAxisLegend& Item);
  void measureAndSort(GraphCanvas& Canvas);
  void drawOne(GraphCanvas& Canvas, const TGraphLegendDrawRec& R) const;

  TQGraph_Base* Graph_;
  std::vector<std::unique_ptr<TAxisLegend>> Items_;
};

}  // namespace kelo
