/*
 * Computes window rectangles for several arrangements and applies them to the document windows.
 * The functions ending in Bounds work on plain numbers and touch no window, while TileInColumns,
 * PlaceSideBySide and TileStandardWindows collect kinds or sizes, call one of them with the size
 * of the MDI viewport and pass the result to applyBounds. Rectangles and windows are matched by
 * index, so both lists have to keep the same order.
 */
#include "app/main/tiling.h"

#include <QMdiArea>
#include <QWidget>
#include <algorithm>

#include "app/docwin/snapping.h"
#include "app/docwin/wek_base.h"
#include "app/main/mainform.h"
#include "app/prefs/genprefs.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

bool isWide(int32_t Kind) { return Kind == 1 || Kind == 2 || Kind == 4; }

}  // namespace

std::vector<TTileBounds> TileColumnBounds(const std::vector<int32_t>& Kinds, int32_t ClientWidth,
                                          int32_t ClientHeight, int32_t Columns, bool Snap) {
  const int32_t n = static_cast<int32_t>(Kinds.size());
  std::vector<TTileBounds> out(Kinds.size());
  if (n == 0) return out;
  const int32_t columns = std::max(1, Columns);
  const int32_t W = ClientWidth, halfHeight = ClientHeight / 2;
  // With snapping the division drops the remainder before multiplying by 10: a width of 1005 in 2
  // columns gives 1005 / 20 * 10 = 500, without snapping 502.
  const int32_t c = Snap ? W / (columns * 10) * 10 : W / columns;
  const auto widthOf = [&](int32_t Kind) { return columns > 1 && isWide(Kind) ? 2 * c : c; };

  // Horizontal positions; a window at x 0 starts a row.
  int32_t x = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t w = widthOf(Kinds[i]);
    // A window that does not fit in the rest of the row moves to the next. With W = 900 and c =
    // 300, kinds 1, 3 and 2 get widths 600, 300 and 600; the first two fill the row and the third
    // goes back to x 0.
    if (i == 0 || x + w > W) x = 0;
    out[i].X = x;
    out[i].Width = w;
    x += w;
    // Snapped only when snapping is on: cutting always would overlap unsnapped columns.
    if (Snap) x = SnapCoord(x);
  }

  // Vertical positions from the kinds of each row.
  int32_t y = 0, r = 0;
  // A second pass is needed because a row's height depends on the kinds of all its windows, which
  // are known only once the first pass has set the row starts.
  for (int32_t i = 0; i < n; ++i) {
    if (out[i].X == 0) {
      // r still holds the height of the previous row here, and is 0 for the first.
      y += r;
      bool driver = false, polar = false;
      for (int32_t j = i; j < n && (j == i || out[j].X >= 1); ++j) {
        driver = driver || Kinds[j] == 2;
        polar = polar || Kinds[j] == 3;
      }
      const int32_t w = out[i].Width;
      // A driver-parameter window outweighs a polar one in the same row. For w = 300 the height is
      // 600 with kind 2, 400 with kind 3 and otherwise 300, before the cap at half the client
      // height.
      r = driver ? 2 * w : polar ? MulDiv(4, w, 3) : w;
      r = std::min(r, halfHeight);
      if (Snap) {
        y = SnapCoord(y);
        r = SnapCoord(r);
      }
    }
    out[i].Y = y;
    out[i].Height = r;
  }
  return out;
}

std::vector<TTileBounds> SideBySideBounds(const std::vector<TTileBounds>& Sizes, int32_t ClientWidth, bool Snap) {
  std::vector<TTileBounds> out;
  out.reserve(Sizes.size());
  int32_t x = 0, y = 0, r = 0;
  for (const TTileBounds& s : Sizes) {
    // A window may stick out by less than half its width before it wraps. In a client width of
    // 1000, a window 400 wide stays in the row at x 700 but starts a new one at x 800.
    if (x >= ClientWidth - s.Width / 2) {
      x = 0;
      y += r;
      r = 0;
    }
    r = std::max(r, s.Height);
    if (Snap) {
      x = SnapCoord(x);
      y = SnapCoord(y);
    }
    out.push_back({x, y, s.Width, s.Height});
    x += s.Width;
  }
  return out;
}

std::vector<TTileBounds> StandardTileBounds(int32_t Count, int32_t ClientWidth, int32_t ClientHeight) {
  std::vector<TTileBounds> out;
  if (Count <= 0) return out;
  const int32_t W = std::max(ClientWidth, 1), H = std::max(ClientHeight, 1);
  // Finds the largest number of columns whose square does not exceed Count, for example 3 for 11
  // windows.
  int32_t columns = 1;
  while ((columns + 1) * (columns + 1) <= Count) ++columns;
  const int32_t rows = Count / columns, extra = Count % columns;
  out.reserve(static_cast<size_t>(Count));
  for (int32_t c = 0; c < columns; ++c) {
    // The right edge of a column uses the same formula as the left edge of the next, so rounding
    // leaves neither gap nor overlap. The rows below work the same way.
    const int32_t x0 = MulDiv(c, W, columns), x1 = MulDiv(c + 1, W, columns);
    // The last extra columns take one window more: 11 windows in 3 columns give rows = 3 and extra
    // = 2, thus 3 + 4 + 4.
    const int32_t n = rows + (c >= columns - extra ? 1 : 0);
    for (int32_t r = 0; r < n; ++r) {
      const int32_t y0 = MulDiv(r, H, n), y1 = MulDiv(r + 1, H, n);
      out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  }
  return out;
}

namespace {

void applyBounds(const std::vector<TForm_Wek_Base*>& List, const std::vector<TTileBounds>& Bounds) {
  for (size_t i = 0; i < List.size() && i < Bounds.size(); ++i) {
    QWidget* f = List[i]->Frame();
    // Restoring comes first, so that the geometry is set on a normal window and not on a maximized
    // or minimized one.
    f->showNormal();
    const TTileBounds& b = Bounds[i];
    f->setGeometry(b.X, b.Y, b.Width, b.Height);
  }
}

}  // namespace

void TileInColumns(TForm_WekMain& Main, const std::vector<TForm_Wek_Base*>& List, int32_t Columns) {
  std::vector<int32_t> kinds;
  for (TForm_Wek_Base* w : List) kinds.push_back(w->WindowKind());
  const QSize area = Main.MdiArea->viewport()->size();
  applyBounds(List, TileColumnBounds(kinds, area.width(), area.height(), Columns, GeneralPrefs().SnapToGrid));
}

void PlaceSideBySide(TForm_WekMain& Main, const std::vector<TForm_Wek_Base*>& List) {
  std::vector<TTileBounds> sizes;
  for (TForm_Wek_Base* w : List) {
    // Maximized windows keep their normal size.
    const QRect g = w->Frame()->isMaximized() ? w->Frame()->normalGeometry() : w->Frame()->geometry();
    sizes.push_back({0, 0, g.width(), g.height()});
  }
  applyBounds(List, SideBySideBounds(sizes, Main.MdiArea->viewport()->width(), GeneralPrefs().SnapToGrid));
}

void TileStandardWindows(TForm_WekMain& Main) {
  std::vector<TForm_Wek_Base*> list;
  for (TForm_Wek_Base* w : Main.DocWindows())
    if (w->Frame()->isVisible() && !w->Frame()->isMinimized()) list.push_back(w);
  const QSize area = Main.MdiArea->viewport()->size();
  const std::vector<TTileBounds> bounds = StandardTileBounds(static_cast<int32_t>(list.size()), area.width(), area.height());
  for (size_t i = 0; i < list.size(); ++i) {
    QWidget* f = list[i]->Frame();
    const QSize need = f->minimumSizeHint().expandedTo(f->minimumSize());
    const QSize tile(bounds[i].Width, bounds[i].Height);
    // The minimum has to be lowered before applyBounds, because setGeometry does not go below it.
    // A window needing 300 x 200 in a tile of 250 x 400 gets the minimum 250 x 200.
    if (need.width() > tile.width() || need.height() > tile.height()) f->setMinimumSize(need.boundedTo(tile));
  }
  applyBounds(list, bounds);
}

TTileBounds CascadeBounds(const TTileBounds* Previous, int32_t Width, int32_t Height, int32_t ClientWidth,
                          int32_t ClientHeight, int32_t Step) {
  TTileBounds b{0, 0, std::max(Width, 1), std::max(Height, 1)};
  if (ClientWidth > 0) b.Width = std::min(b.Width, ClientWidth);
  if (ClientHeight > 0) b.Height = std::min(b.Height, ClientHeight);
  if (!Previous) return b;
  // A previous window moved out past the left or top edge counts as standing at 0, so the new one
  // does not start outside.
  b.X = std::max(Previous->X, 0) + Step;
  b.Y = std::max(Previous->Y, 0) + Step;
  const bool outX = ClientWidth > 0 && b.X + b.Width > ClientWidth;
  const bool outY = ClientHeight > 0 && b.Y + b.Height > ClientHeight;
  // Leaving the area in one direction resets both coordinates. With client width 1000, width 600
  // and Step 20, a previous X of 400 gives 420 + 600 = 1020, so the window goes to the top-left
  // corner.
  if (outX || outY) b.X = b.Y = 0;
  return b;
}

}  // namespace kelo
