#pragma once
// Grid snapping of document windows while the user moves or sizes them.
// Rectangles here are in the main window's client coordinates with Right and
// Bottom exclusive (Right = Left + Width). Plain C++.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Edge codes of an interactive resize.
enum : int32_t {
  se_Left = 1,
  se_Right = 2,
  se_Top = 3,
  se_TopLeft = 4,
  se_TopRight = 5,
  se_Bottom = 6,
  se_BottomLeft = 7,
  se_BottomRight = 8,
};

constexpr int32_t SnapGrid = 10;
// Cut down to a multiple of 10 towards zero: -15 gives -10.
inline int32_t SnapCoord(int32_t V) { return V / SnapGrid * SnapGrid; }

// Moving: the top-left corner goes to the snapped (cursor - GrabTopLeft); the size stays.
TRect SnapMovingRect(const TRect& Proposed, TPoint Cursor, TPoint GrabTopLeft);
// Sizing by Edge: the dragged point (cursor minus the grab offsets that belong
// to the edge) is snapped and replaces the coordinates of the dragged edges.
TRect SnapSizingRect(const TRect& Proposed, int32_t Edge, TPoint Cursor, TPoint GrabTopLeft,
                     TPoint GrabBottomRight);

}  // namespace kelo
