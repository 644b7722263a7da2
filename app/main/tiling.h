#pragma once
// The main window's own arrangements of its document windows: tiling in a
// number of columns (widths from the column width, row heights from the
// window kinds of the row) and placing side by side keeping the sizes.
#include <cstdint>
#include <vector>

namespace kelo {

class TForm_WekMain;
class TForm_Wek_Base;

struct TTileBounds {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TTileBounds&, const TTileBounds&) = default;
};

// Bounds of windows of the given kinds, in list order, tiled in Columns (at least 1)
// columns of a client area ClientWidth x ClientHeight. Contour (1), driver-parameter (2)
// and balloon (4) windows take two columns when there are more than one; a row is as
// high as its first window is wide, twice that with a driver-parameter window in it,
// 4/3 of it with a polar window (3), at most half the client height. Snap cuts positions,
// the column width and row heights down to multiples of 10.
std::vector<TTileBounds> TileColumnBounds(const std::vector<int32_t>& Kinds, int32_t ClientWidth,
                                          int32_t ClientHeight, int32_t Columns, bool Snap);

// Bounds of windows of the given sizes (Width, Height as X, Y unused) placed in rows from
// the left; a row ends when the next window's left edge would pass the client width minus
// half that window's width.
std::vector<TTileBounds> SideBySideBounds(const std::vector<TTileBounds>& Sizes, int32_t ClientWidth, bool Snap);

// Bounds of Count windows tiled over the whole client area: floor(sqrt(Count)) columns
// of equal width, the rows of a column sharing its height; the last columns take one
// window more when Count does not divide evenly. Edges meet exactly at the client size.
std::vector<TTileBounds> StandardTileBounds(int32_t Count, int32_t ClientWidth, int32_t ClientHeight);

// Where a new document window of Width x Height goes: Step right and down from the
// last placed window (Previous, none: the top-left corner), back to the top-left
// corner when it would leave the client area; a window larger than the client
// area shrinks to it. A client size of 0 or less sets no limit in that direction.
TTileBounds CascadeBounds(const TTileBounds* Previous, int32_t Width, int32_t Height, int32_t ClientWidth,
                          int32_t ClientHeight, int32_t Step);

// Apply the bounds to the windows in the main window's client area; the grid preference
// "SnapToGrid" decides the snapping.
void TileInColumns(TForm_WekMain& Main, const std::vector<TForm_Wek_Base*>& List, int32_t Columns);
void PlaceSideBySide(TForm_WekMain& Main, const std::vector<TForm_Wek_Base*>& List);
// The standard tiling of the shown, not minimized windows; a window whose contents ask
// for more room than its tile is let shrink to it rather than stick out of the area.
void TileStandardWindows(TForm_WekMain& Main);

}  // namespace kelo
