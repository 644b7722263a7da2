/*
 * Turns a cursor position into a window rectangle whose dragged corner or edges lie on the grid.
 * Both functions subtract the grab offset from the cursor before snapping, so it is the window's
 * edge that meets the grid and not the mouse. No state is kept between calls.
 */
#include "app/docwin/snapping.h"

namespace kelo {

namespace {
TPoint minus(TPoint A, TPoint B) { return TPoint{A.X - B.X, A.Y - B.Y}; }
TPoint snap(TPoint P) { return TPoint{SnapCoord(P.X), SnapCoord(P.Y)}; }
}  // namespace

TRect SnapMovingRect(const TRect& Proposed, TPoint Cursor, TPoint GrabTopLeft) {
  const TPoint p = snap(minus(Cursor, GrabTopLeft));
  return TRect{p.X, p.Y, p.X + (Proposed.Right - Proposed.Left), p.Y + (Proposed.Bottom - Proposed.Top)};
}

TRect SnapSizingRect(const TRect& Proposed, int32_t Edge, TPoint Cursor, TPoint GrabTopLeft,
                     TPoint GrabBottomRight) {
  TPoint grab;
  switch (Edge) {
    case se_Right:
    case se_Bottom:
    // A single edge gets the offset of a whole corner, as only one coordinate of p is used for it.
    case se_BottomRight: grab = GrabBottomRight; break;
    case se_TopRight: grab = TPoint{GrabBottomRight.X, GrabTopLeft.Y}; break;
    case se_BottomLeft: grab = TPoint{GrabTopLeft.X, GrabBottomRight.Y}; break;
    case se_Left:
    case se_Top:
    case se_TopLeft: grab = GrabTopLeft; break;
    // An unknown code sets none of the four flags below, so Proposed is returned unchanged.
    default: grab = TPoint{}; break;
  }
  const TPoint p = snap(minus(Cursor, grab));
  TRect r = Proposed;
  const bool left = Edge == se_Left || Edge == se_TopLeft || Edge == se_BottomLeft;
  const bool right = Edge == se_Right || Edge == se_TopRight || Edge == se_BottomRight;
  const bool top = Edge == se_Top || Edge == se_TopLeft || Edge == se_TopRight;
  const bool bottom = Edge == se_Bottom || Edge == se_BottomLeft || Edge == se_BottomRight;
  if (left) r.Left = p.X;
  if (right) r.Right = p.X;
  if (top) r.Top = p.Y;
  if (bottom) r.Bottom = p.Y;
  return r;
}

}  // namespace kelo
