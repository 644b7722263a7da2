/*
 * Works out how curve legends look and where they go, without drawing anything.
 * LegendBlockGeometry picks the columns and the height of the block, and LegendBlockSlots then
 * walks the entries down those columns. Both rely on the block being one line taller than its
 * rows. Sums are done in 64 bits so that large coordinates do not overflow on the way.
 */
#include "graph_curves/layout/curve_legends.h"

#include <algorithm>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"

namespace kelo {

TCurveLegendLook CurveLegendLookOf(const TStyleFontGroupRec& Rec, int32_t Size, const std::string& FontName,
                                   TColor Background) {
  TCurveLegendLook look;
  look.Background = Background;
  look.Font.Name = FontName;
  look.Font.Size = Size;
  look.Font.Style = FontStylesWithoutStrikeOut(Rec.Style);
  look.Font.Color = Rec.AutoColor || Rec.Color == Background ? ContrastTextColor(Background) : Rec.Color;
  return look;
}

TLegendBlockGeometry LegendBlockGeometry(int32_t Count, int32_t LineHeight, int32_t Widest, const TRect& Plot,
                                         const TRect& Output, int32_t Spacer, int32_t DrawLimit) {
  TLegendBlockGeometry g;
  g.LineHeight = LineHeight;
  const int64_t plotWidth = int64_t(Plot.Right) - Plot.Left;
  int32_t mode = 0;
  if (2 * int64_t(Widest) + 2 * int64_t(LineHeight) < plotWidth)
    mode = 2;
  else if (Widest < plotWidth)
    mode = 1;
  // A limit of the largest integer must not wrap when one is added.
  int64_t lines = std::min<int64_t>(std::max(Count, 0), int64_t(std::max(DrawLimit, 0)) + 1);
  if (mode == 2) {
    // An odd count is rounded up so that the division into rows does not lose the last entry: 5
    // entries make 6 lines and 3 rows.
    if (lines % 2 != 0) ++lines;
    g.Columns = 2;
  } else {
    g.Columns = 1;
  }
  // An empty legend still gets one row.
  const int64_t rows = std::max<int64_t>(1, lines / g.Columns);
  const int64_t bottom = int64_t(LineHeight) * rows + LineHeight;
  g.Rect.Top = 0;
  g.Rect.Bottom = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, INT32_MAX));
  if (mode == 0) {
    g.Rect.Left = Output.Left + Spacer;
    g.Rect.Right = Output.Right - Spacer;
  } else {
    g.Rect.Left = Plot.Left;
    g.Rect.Right = Plot.Right;
  }
  return g;
}

bool LegendBlockSlots(int32_t Count, const TRect& Rect, int32_t LineHeight, int32_t Columns,
                      std::vector<TLegendBlockSlot>& Places) {
  Places.assign(static_cast<size_t>(std::max(Count, 0)), TLegendBlockSlot{});
  // The block's last line is kept free. With lines of 20 and a bottom of 80 the limit is 60, so
  // tops 0, 20 and 40 are used and the next entry changes column.
  const int64_t limit = int64_t(Rect.Bottom) - LineHeight;
  int64_t left = Rect.Left;
  int64_t row = 0;
  int32_t column = 1;
  for (TLegendBlockSlot& slot : Places) {
    int64_t top = int64_t(LineHeight) * row + Rect.Top;
    ++row;
    if (top >= limit) {
      left = (left + Rect.Right) / 2;
      top = Rect.Top;
      row = 1;
      // Entries placed so far keep their slots; the rest stay with Placed false.
      if (++column > Columns) return false;
    }
    slot.Rect = TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), Rect.Right,
                      static_cast<int32_t>(top + LineHeight)};
    slot.Placed = true;
  }
  return true;
}

}  // namespace kelo
