/*
 * Gives the point size of a font group and the start values of a layout view.
 */
#include "graph/base/graph_layout_view.h"

#include <limits>

#include "foundation/core/errors.h"

namespace kelo {

int32_t TGraphLayoutView::FontSizeOfGroup(int32_t Group) const {
  if (Group < 0 || Group > 4) throw ERangeError();
  if (Group == 0) return FontSize;
  // Summed in 64 bits so that an overflow raises an error instead of wrapping; with the defaults
  // group 1 gives 8 + 2 = 10.
  const int64_t s = int64_t(FontSize) + GroupSizeDiff[Group];
  if (s > std::numeric_limits<int32_t>::max() || s < std::numeric_limits<int32_t>::min()) throw EIntOverflow();
  return static_cast<int32_t>(s);
}

TGraphLayoutView DefaultLayoutView() {
  TGraphLayoutView v;
  // Grey 120 of 240 is RGB 128; lightness 160 -> 170; "Moving Labels" hue 40 -> yellow.
  const TColor grey = 0x00808080;
  v.Areas = {TAreaPaint{1, grey}, TAreaPaint{1, grey}, TAreaPaint{1, grey}, TAreaPaint{0, grey},
             TAreaPaint{0, 0x0000FFFF}, TAreaPaint{0, 0x00AAAAAA}};
  v.LayoutColours = {0x00555555, 0x00FF0000, 0x000000FF, 0x0000FFFF, 0x0000FF00};
  return v;
}

}  // namespace kelo
