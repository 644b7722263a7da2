#pragma once
// The curve legends of a curves graph: the look of the companion legend list
// (font and colours from the layout style) and the geometry of the legend
// block that pictures and printouts carry below the graph. The drawing of one
// legend entry is TQGraph_Curves::DrawLegendItem; these are the plain parts.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/style/layout_settings.h"

namespace kelo {

// How the legend list shows its lines: its background and its font.
struct TCurveLegendLook {
  TColor Background = clWhite;
  TCanvasFont Font;
  friend bool operator==(const TCurveLegendLook&, const TCurveLegendLook&) = default;
};

// The look for the curve-legend font group Rec at the scaled size Size, on
// Background: the font colour turns to the contrasting one when the group
// asks for an automatic colour or its colour would vanish on the background;
// strike-out is never used.
TCurveLegendLook CurveLegendLookOf(const TStyleFontGroupRec& Rec, int32_t Size, const std::string& FontName,
                                   TColor Background);

// A legend list that can take the graph's look (the list box implements it;
// the graph hands the look over on every layout pass).
class ICurveLegendLookSink {
 public:
  virtual ~ICurveLegendLookSink() = default;
  virtual void ApplyLegendLook(const TCurveLegendLook& Look) = 0;
};

// Geometry of the legend block of a picture.
struct TLegendBlockGeometry {
  TRect Rect{};            // top at 0; moved below the graph by the caller
  int32_t LineHeight = 0;
  int32_t Columns = 0;     // 1 or 2
  friend bool operator==(const TLegendBlockGeometry&, const TLegendBlockGeometry&) = default;
};

// The block for Count entries of LineHeight whose widest ends at Widest:
// two columns when two entries and two line heights fit the plot width, one
// column over the plot when one entry fits, else one column over the output
// less a spacer on each side. At most DrawLimit + 1 lines (an even number in
// two columns); the block is one line taller than its rows.
TLegendBlockGeometry LegendBlockGeometry(int32_t Count, int32_t LineHeight, int32_t Widest, const TRect& Plot,
                                         const TRect& Output, int32_t Spacer, int32_t DrawLimit);

// Where each of Count entries goes in a block (Rect, LineHeight, Columns),
// down the first column and then down the second; answers whether all fit.
// Entries that do not fit are not placed, and the block's last line then
// shows "...".
struct TLegendBlockSlot {
  TRect Rect{};
  bool Placed = false;
};
bool LegendBlockSlots(int32_t Count, const TRect& Rect, int32_t LineHeight, int32_t Columns,
                      std::vector<TLegendBlockSlot>& Places);

}  // namespace kelo
