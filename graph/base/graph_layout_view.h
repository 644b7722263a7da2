#pragma once
// What the graph base reads of its layout style, as plain values. The graph
// never keeps copies of layout settings: it builds this view afresh from its
// own layout style whenever it lays out or draws (TQGraph_Base::LayoutView).
#include <array>
#include <cstdint>
#include <string>

#include "foundation/core/types.h"

namespace kelo {

// Paint of one layout area: 0 opaque, 1 transparent (areas), 2 transparent (grid lines).
struct TAreaPaint {
  int32_t PaintType = 0;
  TColor Colour = clWhite;
  friend bool operator==(const TAreaPaint&, const TAreaPaint&) = default;
};

struct TGraphLayoutView {
  // Fonts
  std::string FontName = "Verdana";
  int32_t FontSize = 8;                                 // points, numbers group
  bool DynGraph = true;                                 // font size follows the graph size
  std::array<int32_t, 5> GroupSizeDiff{0, 2, 0, 0, 0};  // points added per font group (not group 0)
  // Spacing, pixels; 0 automatic
  int32_t SpacerPixels = 0;
  TRect LegendMargins{};  // left, top, right, bottom legend spaces
  int32_t LevelLegendWidth = 0;
  // General
  std::array<int32_t, 5> GridStyle{0, 0, 1, 0, 1};  // per kind; [4] balloon
  int32_t RightOrdinateMode = 0;
  int32_t Sizing = 1;  // 0 "To window", 1 "Aspect ratio"
  double AspectRatio = 0.5;
  int32_t LegendOrientation = 0;  // 0 horizontal, 1 vertical
  int32_t HeaderAlignment = 0;    // 0 left, 1 centred
  int32_t FrameWidth = 1;
  int32_t FrameType = 0;
  // Colours, converted to RGB
  std::array<TAreaPaint, 6> Areas{};  // "Background", "Graph Area", "Legend List", "Handles", "Moving Labels",
                                      // "Contour Background"
  std::array<TColor, 5> LayoutColours{};  // "Frame - Graph-area", "Markers (graph)", proc-window colours
  // User icons
  bool ShowIcon = false;
  bool IconTransparent = false;
  int32_t IconCorner = 0;  // 0 top left, 1 top right, 2 bottom right, 3 bottom left

  // Grid style of a graph kind (the balloon's sits at index 4).
  int32_t GridStyleOf(int32_t Kind) const { return GridStyle[Kind == 3 ? 4 : (Kind >= 0 && Kind < 3 ? Kind : 0)]; }
  // Points of font group 0..4.
  int32_t FontSizeOfGroup(int32_t Group) const;
};

// The reset values of a new layout style, converted.
TGraphLayoutView DefaultLayoutView();

}  // namespace kelo
