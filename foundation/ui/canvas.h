#pragma once
// Small drawing routines on a QPainter. Rectangles are inclusive (right and
// bottom edges are drawn); the painter's pen and brush are restored afterwards.
#include <QColor>
#include <string>

#include "foundation/core/types.h"

class QPainter;

namespace kelo {

// 0x00BBGGRR (system colours resolved) to a QColor and back.
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

// Shapes: 0 rectangle, 1 rounded rectangle (corner min(w, h) div 10),
// 2 ellipse, 3 circle of diameter (w + h) div 2 from the top-left corner.
void DrawOutlineShape(QPainter& Canvas, const TRect& R, int32_t Shape);
void FillShape(QPainter& Canvas, TColor Color, const TRect& R, int32_t Shape);
void DrawLine(QPainter& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
void DrawLineFromRectOrigin(QPainter& Canvas, const TRect& R, const TPoint& P);
// Measures single-line text: R keeps its top-left corner and gets the text's size.
void CalcTextRect(QPainter& Canvas, const std::string& Text, TRect& R);
// Single-line, left-aligned, cut with "..." when too long.
void DrawTextEllipsis(QPainter& Canvas, const TRect& R, const std::string& Text);
// Centred at (X, Y): Direction 0 reads upward, 1 downward, others horizontal.
void DrawRotatedText(QPainter& Canvas, int32_t X, int32_t Y, const std::string& Text, int32_t Direction);
// Tab stops every TabChars average character widths.
void TextOutTabbed(QPainter& Canvas, int32_t X, int32_t Y, const std::string& Text, int32_t TabChars);
void DrawEightHandles(QPainter& Canvas, const TRect& R, int32_t Size, TColor Color);
// A dotted frame on the normalised R; nothing when R is empty or a point.
void DrawFocusFrame(QPainter& Canvas, const TRect& R, TColor Color);
// Inverts the pixels of the normalised R (same exceptions).
void InvertRectArea(QPainter& Canvas, const TRect& R);

}  // namespace kelo
