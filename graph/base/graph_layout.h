#pragma once
// The layout arithmetic of a graph: the seven rectangles of TGraphAreasRec for
// the four graph kinds, the aspect fit of the plot, the spacing units and the
// polar circle. Plain integer arithmetic on the metrics the graph computed from
// its layout style (fonts, spacer, legend spaces); no drawing.
#include <array>
#include <cstdint>

#include "curvedata/model/axis_mapping.h"  // TGraphSize
#include "curvedata/model/vocabulary.h"    // graph kinds
#include "foundation/core/types.h"
#include "graph/range/axis_records.h"  // TPolarCircleRec

namespace kelo {

// Graph coordinates stay far inside 32 bits (beyond any screen or page), so the
// sums of a few of them made while drawing (handles, zones, legends) cannot overflow
// whatever a damaged style asks for.
inline constexpr int32_t kGraphCoordLimit = int32_t{1} << 28;

// The seven rectangles of a graph's layout.
struct TGraphAreasRec {
  TRect Plot;         // the plot area
  TRect Labels;       // Left: right end of the left tick labels; Top: top of the band above the
                      // plot; Right: start of the right tick labels; Bottom: top of the bottom labels
  TRect Legends;      // Left: left legend column; Top: bottom of the top legend line; Right: right
                      // end; Bottom: top of the bottom axis-legend line (the x legend)
  TRect Header;       // Top: bottom of the header line; Bottom: bottom of the label band below the plot
  TRect Edges;        // the output edges
  TRect Outer;        // the output rectangle after the aspect fit
  TRect LevelLegend;  // level legend of contour and balloon graphs
  friend bool operator==(const TGraphAreasRec&, const TGraphAreasRec&) = default;
};

void InitGraphAreas(const TRect& Rect, TGraphAreasRec& Areas);

// Spacing units of the spacer S: S, H = S div 2, T = MulDiv(2, S, 3), Q = (S div 2) div 2.
struct TSpacingUnits {
  int32_t S = 0, H = 0, T = 0, Q = 0;
  friend bool operator==(const TSpacingUnits&, const TSpacingUnits&) = default;
};
TSpacingUnits SpacingUnitsOf(int32_t S);
// The spacer when the layout gives none: 10 points at Ppi.
int32_t DefaultSpacerPixels(int32_t Ppi);

// Size fitted to the height-to-width Ratio: Mode 0 the side that is too long
// shrinks, 1 the width follows the height, 2 the height follows the width.
// Ratio <= 0 leaves Size.
TGraphSize AdjustSizeToAspect(const TGraphSize& Size, int32_t Mode, double Ratio);

// Resizes the plot to Requested (width + height > 0) or to the plot fitted to
// Ratio; the right and bottom edges of every rectangle but the level legend move
// with it. Without a requested size, a graph narrower than Rect is centred.
void FitGraphAreasToAspect(int32_t Mode, const TRect& Rect, const TGraphSize& Requested, TGraphAreasRec& Areas,
                           double Ratio);

// What one layout pass needs to know of the graph, in pixels.
struct TGraphLayoutMetrics {
  int32_t Kind = gk_Cartesian;
  TSpacingUnits Units;
  std::array<int32_t, 5> FontHeights{};  // numbers, header, axis legends, marker, curve legend list
  bool CaptionShown = false;
  bool VerticalLegends = false;          // legend orientation 1
  int32_t LeftSpace = 0;                 // layout legend spaces; 0 automatic
  int32_t RightSpace = 0;
  bool GridOutside = true;               // grid style 0 or 1
  std::array<int32_t, 5> Decimals{};     // per axis selector
  bool HasLeftNumberLegends = false;
  bool HasRightNumberLegends = false;
  bool RightOrdinateDetached = false;
  bool HasLevelLegend = false;           // contour and balloon graphs
  int32_t LevelLegendWidth = 0;          // 0 automatic
  double AspectRatio = 0.0;              // height to width the plot keeps; 0 none
};

// One layout pass of Metrics.Kind into Rect (Mode and Requested as for
// FitGraphAreasToAspect). A control too small for its bands gets a plot of
// zero size at the place where the bands meet, never an inverted one.
void LayoutGraphAreas(const TGraphLayoutMetrics& Metrics, int32_t Mode, const TRect& Rect,
                      const TGraphSize& Requested, TGraphAreasRec& Areas);

// Plot width and height as Right - Left + 1 and Bottom - Top + 1, at least 1.
int32_t PlotWidthOf(const TGraphAreasRec& Areas);
int32_t PlotHeightOf(const TGraphAreasRec& Areas);
TPoint PlotCentreOf(const TGraphAreasRec& Areas);
// Centre and radius of a polar plot for the angle span mode (0 full, 1 upper, 2 lower half).
TPolarCircleRec PolarCircleOf(const TGraphAreasRec& Areas, int32_t SpanMode);
// Marker symbols and handles: (d, 2d), d = max(2, min(MulDiv(1, S, 3), min(plot w, h) div 30)).
TPoint MarkerSizeOf(const TGraphAreasRec& Areas, int32_t S);

}  // namespace kelo
