/*
 * Draws the point symbols, legend samples, frames, arcs, aligned text and user icons of graphs.
 * Rectangles arrive with inclusive edges and pass through exclusive before calls that leave out
 * the right and bottom edges. Arcs become vertex lists in arcPoints, and the styled polar frames
 * meet in drawStyledPolar, which takes its diameter colours from the same frameColours table as
 * DrawFrame. Pens, brushes and text alignment changed on the way are put back by Saved or by hand,
 * except that DrawRectOutlineColor leaves its pen colour set.
 */
#include "graph/drawing/graph_draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"

namespace kelo {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// An inclusive rectangle with Left == Right is one pixel wide but still counts as empty here, so
// the routines that ask draw nothing for it.
bool emptyRect(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

// Coordinates are pixels; a result leaving 32 bits is a program error.
int32_t add(int32_t a, int64_t b) {
  // The sum is formed in 64 bits so that the range test sees the true value; INT32_MAX plus 1
  // throws instead of wrapping.
  const int64_t v = int64_t(a) + b;
  if (v < INT32_MIN || v > INT32_MAX) throw EIntOverflow();
  return static_cast<int32_t>(v);
}

// The rectangle GDI calls take for the inclusive R.
TRect exclusive(const TRect& r) { return TRect{r.Left, r.Top, add(r.Right, 1), add(r.Bottom, 1)}; }

// Keeps the canvas state for the length of a routine.
class Saved {
 public:
  explicit Saved(GraphCanvas& c) : c_(c) { c_.SaveState(); }
  // Restoring in the destructor covers early returns and exceptions alike, so each SaveState keeps
  // its matching RestoreState.
  ~Saved() { c_.RestoreState(); }

 private:
  GraphCanvas& c_;
};

// With centre (100, 100) and r 50, 0 degrees gives (50, 100) and 90 degrees gives (100, 50), since
// screen y grows downwards.
TPoint arcPoint(const TCircleRec& c, double r, double deg) {
  return TPoint{static_cast<int32_t>(std::nearbyint(c.CX - r * std::cos(deg * kDeg))),
                static_cast<int32_t>(std::nearbyint(c.CY - r * std::sin(deg * kDeg)))};
}

// Walks from start to end in steps of ArcStepDegrees and returns the rounded vertices, both ends
// included. A radius of zero or less gives an empty list, which callers must check before using
// front or back.
std::vector<TPoint> arcPoints(const TCircleRec& c, double r, double start, double end) {
  std::vector<TPoint> pts;
  if (r <= 0) return pts;
  start = std::fmod(start, 360.0);
  end = std::fmod(end, 360.0);
  // Keeps the sweep rising. A full circle 0..360 becomes 0..0 after fmod and then -360..0; the
  // lower half 180..360 becomes -180..0; 315..135 becomes -45..135.
  if (start >= end) start -= 360.0;
  const double step = ArcStepDegrees(static_cast<int32_t>(std::nearbyint(r)));
  for (double a = start; a < end; a += step) pts.push_back(arcPoint(c, r, a));
  // The loop stops below end, so the exact end angle is added once here, however short the last
  // step turns out.
  pts.push_back(arcPoint(c, r, end));
  return pts;
}

void hline(GraphCanvas& c, int32_t x1, int32_t x2, int32_t y, TColor colour) { c.LineInclusive(x1, y, x2, y, colour); }
void vline(GraphCanvas& c, int32_t x, int32_t y1, int32_t y2, TColor colour) { c.LineInclusive(x, y1, x, y2, colour); }

void arcOn(GraphCanvas& c, const TCircleRec& circle, double r, double start, double end, TColor colour) {
  c.PolylineInclusive(arcPoints(circle, r, start, end), colour);
}

// The angle range of a half mode.
void halfRange(int32_t mode, double& start, double& end) {
  switch (mode) {
    case hm_Upper:
      start = 0;
      end = 180;
      break;
    case hm_Lower:
      start = 180;
      end = 360;
      break;
    // Any mode other than the two halves, hm_Full included, is treated as the full circle.
    default:
      start = 0;
      end = 360;
      break;
  }
}

// Which edges of a 3-D frame are drawn and in what colour: TL is left and top, BR is right and
// bottom, inner lies on the rectangle and outer one pixel outside it. A colour counts only while
// its flag is set.
struct FrameColours {
  bool outerTL = false, innerTL = false, innerBR = false, outerBR = false, wholeOuter = false;
  TColor oTL = clBlack, iTL = clBlack, iBR = clBlack, oBR = clBlack;
};

FrameColours frameColours(int32_t style, TColor c) {
  FrameColours f;
  switch (style) {
    case 2:
      f.outerTL = true, f.oTL = clGray, f.innerTL = true, f.iTL = c, f.outerBR = true, f.oBR = clWhite;
      break;
    case 3:
      f.innerTL = true, f.iTL = clWhite, f.innerBR = true, f.iBR = clGray, f.outerBR = true, f.oBR = c;
      break;
    case 4:
      // wholeOuter makes DrawFrame draw the outer edge as a complete rectangle in oTL, over which
      // the outer BR lines are then painted.
      f.outerTL = f.wholeOuter = true, f.oTL = c, f.innerTL = true, f.iTL = clWhite, f.outerBR = true,
      f.oBR = clWhite;
      break;
    case 5:
      f.outerTL = f.wholeOuter = true, f.oTL = clWhite, f.innerTL = true, f.iTL = c, f.outerBR = true, f.oBR = c;
      break;
    default:
      // Other styles leave all flags off, so no edge is drawn.
      break;
  }
  return f;
}

// Arcs of the 3-D polar styles: upper-left (315..135) and lower-right (135..315)
// parts at r and r + 1, cut to the half mode.
struct ArcPart {
  // start may be greater than end, as in 315 to 135; arcPoints then sweeps through 0 degrees.
  double start, end;
};

// Splits the outline at 135 and 315 degrees, where light and shadow change sides. A half mode
// keeps only its own share: the upper half is 0..135 and 135..180, the lower half 180..315 and
// 315..360.
void styledParts(int32_t mode, std::vector<ArcPart>& upperLeft, std::vector<ArcPart>& lowerRight) {
  switch (mode) {
    case hm_Upper:
      upperLeft = {{0, 135}};
      lowerRight = {{135, 180}};
      break;
    case hm_Lower:
      upperLeft = {{315, 360}};
      lowerRight = {{180, 315}};
      break;
    default:
      upperLeft = {{315, 135}};
      lowerRight = {{135, 315}};
      break;
  }
}

// One-pixel lines in explicit colours: the canvas state is left alone.
void drawStyledPolar(GraphCanvas& c, const TCircleRec& circle, int32_t style, TColor col, bool canvasTwin) {
  if (style == 1 || circle.Radius <= 0) return;
  double start, end;
  halfRange(circle.HalfMode, start, end);
  if (style == 0) {
    arcOn(c, circle, circle.Radius, start, end, col);
    if (circle.HalfMode != hm_Full) hline(c, circle.CX - circle.Radius, circle.CX + circle.Radius, circle.CY, col);
    return;
  }
  if (style < 2 || style > 5) return;
  // Flags and colours for the upper-left (ul) and lower-right (lr) parts, In at the radius and Out
  // one pixel further out. A colour whose flag is false is a mere placeholder, such as the black
  // ulOutC of style 3.
  struct Cols {
    bool ulIn, ulOut, lrIn, lrOut;
    TColor ulInC, ulOutC, lrInC, lrOutC;
  } k{};
  switch (style) {
    case 2:
      k = {true, true, false, true, clBlack, clGray, clBlack, clWhite};
      // The one place where canvas and bitmap differ: for a half circle in style 2 the canvas
      // draws the inner upper-left arc in the given colour, the bitmap in black.
      if (canvasTwin && circle.HalfMode != hm_Full) k.ulInC = col;
      break;
    case 3:
      k = {true, false, true, true, clWhite, clBlack, clGray, col};
      break;
    case 4:
      k = {true, true, true, true, clWhite, col, col, clWhite};
      break;
    case 5:
      k = {true, true, true, true, col, clWhite, clWhite, col};
      break;
  }
  std::vector<ArcPart> ul, lr;
  styledParts(circle.HalfMode, ul, lr);
  const double r = circle.Radius, r1 = circle.Radius + 1.0;
  for (const ArcPart& a : ul) {
    if (k.ulIn) arcOn(c, circle, r, a.start, a.end, k.ulInC);
    if (k.ulOut) arcOn(c, circle, r1, a.start, a.end, k.ulOutC);
  }
  // Both parts contain the vertices at 135 and 315 degrees, so where both are drawn at one radius
  // the later lower-right colour wins at the joint.
  for (const ArcPart& a : lr) {
    if (k.lrIn) arcOn(c, circle, r, a.start, a.end, k.lrInC);
    if (k.lrOut) arcOn(c, circle, r1, a.start, a.end, k.lrOutC);
  }
  if (circle.HalfMode == hm_Full) return;
  // The diameter in the colours of the matching edge of the rectangular frame:
  // the bottom edge for the upper half, the top edge for the lower half.
  const FrameColours f = frameColours(style, col);
  const int32_t x1 = circle.CX - circle.Radius, x2 = circle.CX + circle.Radius;
  if (circle.HalfMode == hm_Upper) {
    if (f.outerBR) hline(c, x1, x2, circle.CY, f.oBR);
    // The inner line goes to the side where the half circle lies: one row up for the upper half,
    // one row down for the lower.
    if (f.innerBR) hline(c, x1, x2, circle.CY - 1, f.iBR);
  } else {
    if (f.outerTL) hline(c, x1, x2, circle.CY, f.oTL);
    if (f.innerTL) hline(c, x1, x2, circle.CY + 1, f.iTL);
  }
}

}  // namespace

// ---------------------------------------------------------------- symbols

void DrawPointSymbol(GraphCanvas& Canvas, int32_t Symbol, const TPoint& P, int32_t Size) {
  // Unknown symbols return before the pen is touched. Otherwise only the pen style changes, to
  // solid, and is put back at the end; colour, width and brush are the caller's.
  if (Symbol <= 0 || Symbol > 11) return;
  const int32_t penStyle = Canvas.Pen.Style;
  Canvas.Pen.Style = psSolid;
  // Half the side of a square whose corners lie about Size from the centre, so boxes and diamonds
  // look equally large; Size 6 gives 4.
  const int32_t b = static_cast<int32_t>(std::nearbyint(0.707 * Size));
  const int32_t x = P.X, y = P.Y;
  auto poly = [&](std::initializer_list<TPoint> pts) { Canvas.Polygon(std::vector<TPoint>(pts)); };
  // The end points of the outline table lie one pixel beyond the drawn lines.
  auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Canvas.MoveTo(x1, y1);
    Canvas.LineTo(x2, y2);
  };
  auto cross = [&] {
    line(x - b, y - b, x + b + 1, y + b + 1);
    line(x - b, y + b, x + b + 1, y - b - 1);
  };
  auto plus = [&](bool horizontal) {
    if (horizontal) line(x - Size, y, x + Size + 1, y);
    // Drawn upwards, so the extra pixel for the end that LineTo leaves out is subtracted: Size 4
    // at y 10 runs from 14 to 5 and paints 14 to 6.
    line(x, y + Size, x, y - Size - 1);
  };
  switch (Symbol) {
    case 1:
      Canvas.Ellipse(TRect{x - b, y - b, x + b + 1, y + b + 1});
      break;
    case 2:
      poly({{x - b, y + b}, {x + b, y + b}, {x, y - Size}});
      break;
    // Points down, the mirror image of symbol 2, with the tip one pixel further from the centre.
    case 3:
      poly({{x - b, y - b}, {x + b, y - b}, {x, y + Size + 1}});
      break;
    case 4:
      poly({{x - b, y - b}, {x + b, y - b}, {x + b, y + b}, {x - b, y + b}});
      break;
    case 5:
      poly({{x - Size, y}, {x, y - Size}, {x + Size, y}, {x, y + Size}});
      break;
    case 6:
      cross();
      break;
    // Upright and diagonal cross together make a star with eight rays.
    case 7:
      plus(true);
      cross();
      break;
    case 8:
      plus(true);
      break;
    case 9:
      plus(false);
      break;
    case 10:
      poly({{x - b, y - b}, {x + b, y - b}, {x + b, y}, {x - b, y}});
      break;
    case 11:
      poly({{x - b, y + b}, {x + b, y + b}, {x + b, y}, {x - b, y}});
      break;
  }
  Canvas.Pen.Style = penStyle;
}

int32_t DrawCurveLegendSample(GraphCanvas& Canvas, const TRect& Rect, const TCurveSampleStyle& Style,
                              bool MeasureOnly, bool Bar, int32_t FontWidth, bool WithSymbol) {
  const TRect in{add(Rect.Left, 1), add(Rect.Top, 1), add(Rect.Right, -1), add(Rect.Bottom, -1)};
  const int32_t x0 = add(in.Left, 2);
  const int32_t y = static_cast<int32_t>((int64_t(in.Top) + in.Bottom) / 2);
  // For Rect 0..40 the inner edges are 1 and 39, so x0 is 3, the length is 34 and the sample ends
  // at 37, leaving two pixels at either side. With FontWidth 8 the length is 16 and the end 19.
  const int32_t len = FontWidth > 0 ? add(0, 2 * int64_t(FontWidth)) : add(in.Right - in.Left, -4);
  const int32_t right = add(x0, len);
  // Measuring returns before the canvas is touched, so a layout pass can ask for the width without
  // painting.
  if (MeasureOnly) return right;
  const TCanvasPen pen = Canvas.Pen;
  const TCanvasBrush brush = Canvas.Brush;
  Canvas.Pen.Style = psClear;
  int32_t symbolSize;
  if (Bar) {
    // The grey shadow is painted first, shifted right and down; the coloured bar then covers all
    // but its right and lower rim.
    Canvas.Brush = TCanvasBrush{clGray, bsSolid};
    Canvas.FillRect(TRect{add(x0, 2), y, add(x0, int64_t(len) + 4), add(y, 6)});
    Canvas.Brush = TCanvasBrush{Style.Color, bsSolid};
    Canvas.FillRect(TRect{x0, add(y, -2), add(x0, int64_t(len) + 1), add(y, 4)});
    symbolSize = 6;
  } else if (in.Bottom - in.Top < 5) {
    Canvas.Brush = TCanvasBrush{Style.Color, bsSolid};
    Canvas.FillRect(TRect{x0, y, right, add(y, 1)});
    symbolSize = 2;
  } else {
    Canvas.Brush = TCanvasBrush{Style.Color, bsSolid};
    Canvas.FillRect(TRect{x0, add(y, -2), right, add(y, 2)});
    symbolSize = 4;
  }
  if (WithSymbol) {
    // The fills above ran with a clear pen, so the symbol needs its own solid pen for its outline
    // and for the line-only symbols 6 to 9.
    Canvas.Pen = TCanvasPen{Style.Color, 1, psSolid};
    Canvas.Brush = TCanvasBrush{Style.Color, bsSolid};
    DrawPointSymbol(Canvas, Style.Symbol, TPoint{x0 + len / 2, y}, symbolSize);
  }
  Canvas.Pen = pen;
  Canvas.Brush = brush;
  return right;
}

void DrawCircleSwatch(GraphCanvas& Canvas, const TRect& Rect, TColor Colour) {
  if (emptyRect(Rect)) return;
  Saved s(Canvas);
  // Size is a radius before DrawPointSymbol scales it by 0.707: a 20 by 20 area gives 10 and a
  // circle reaching 7 pixels from the centre. The minimum of 3 keeps it visible in tiny
  // rectangles, where it may reach past the edges.
  const int32_t size = std::max(3, std::min(Rect.Right - Rect.Left, Rect.Bottom - Rect.Top) / 2);
  Canvas.Pen = TCanvasPen{ContrastTextColor(Colour), 1, psSolid};
  Canvas.Brush.Style = bsClear;
  DrawPointSymbol(Canvas, 1, TPoint{(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2}, size);
}

void DrawArrowTriangle(GraphCanvas& Canvas, const TRect& Rect, int32_t Direction) {
  if (emptyRect(Rect)) return;
  const int32_t l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
  // The middle of the side opposite the base, where the tip goes; r and b serve directly as
  // vertices because the rectangle is inclusive.
  const int32_t mx = (l + r) / 2, my = (t + b) / 2;
  switch (Direction) {
    case 0:
      Canvas.Polygon(std::vector<TPoint>{{r, t}, {r, b}, {l, my}});
      break;
    case 1:
      Canvas.Polygon(std::vector<TPoint>{{l, t}, {l, b}, {r, my}});
      break;
    case 2:
      Canvas.Polygon(std::vector<TPoint>{{l, b}, {r, b}, {mx, t}});
      break;
    case 3:
      Canvas.Polygon(std::vector<TPoint>{{l, t}, {r, t}, {mx, b}});
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- frames

void DrawFrame(GraphCanvas& Canvas, const TRect& Rect, int32_t Style, TColor Colour) {
  // Styles that draw nothing leave before the canvas state is saved.
  if (emptyRect(Rect) || Style == 1 || Style > 5 || Style < 0) return;
  Saved s(Canvas);
  Canvas.Brush.Style = bsClear;
  const int32_t l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
  if (Style == 0) {
    Canvas.Pen.Color = Colour;
    Canvas.Pen.Style = psSolid;
    Canvas.Rectangle(exclusive(Rect));
    return;
  }
  const FrameColours f = frameColours(Style, Colour);
  if (f.wholeOuter) {
    Canvas.Pen = TCanvasPen{f.oTL, 1, psSolid};
    // Rectangle leaves out its right and bottom edges, so + 2 puts the outline on r + 1 and b + 1,
    // one pixel outside Rect on all sides.
    Canvas.Rectangle(add(l, -1), add(t, -1), add(r, 2), add(b, 2));
  } else if (f.outerTL) {
    vline(Canvas, l - 1, t - 1, b + 1, f.oTL);
    hline(Canvas, l - 1, r + 1, t - 1, f.oTL);
  }
  if (f.innerTL) {
    vline(Canvas, l, t, b, f.iTL);
    hline(Canvas, l, r, t, f.iTL);
  }
  if (f.innerBR) {
    // Starts one pixel below the top, and the bottom line one pixel in from the left, so the
    // corners shared with the inner top-left lines keep that colour.
    vline(Canvas, r, t + 1, b, f.iBR);
    hline(Canvas, l + 1, r, b, f.iBR);
  }
  // Must follow the whole outer rectangle, whose right and bottom edges it repaints.
  if (f.outerBR) {
    vline(Canvas, r + 1, t, b + 1, f.oBR);
    hline(Canvas, l, r + 1, b + 1, f.oBR);
  }
}

void DrawRectOutline(GraphCanvas& Canvas, const TRect& Rect) {
  if (emptyRect(Rect)) return;
  const TCanvasBrush brush = Canvas.Brush;
  // A clear brush keeps Rectangle from filling the inside.
  Canvas.Brush.Style = bsClear;
  Canvas.Rectangle(exclusive(Rect));
  Canvas.Brush = brush;
}

void DrawRectOutlineColor(GraphCanvas& Canvas, const TRect& Rect, TColor Colour) {
  // Tested here as well, so that an empty rectangle leaves the pen colour unchanged.
  if (emptyRect(Rect)) return;
  Canvas.Pen.Color = Colour;
  DrawRectOutline(Canvas, Rect);
}

void FillRectInclusive(GraphCanvas& Canvas, const TRect& Rect) {
  if (emptyRect(Rect)) return;
  // An inclusive 2..4 becomes 2..5 and covers three pixels each way.
  Canvas.FillRect(exclusive(Rect));
}

int32_t ArcStepDegrees(int32_t Radius) {
  if (Radius <= 0) return 10;
  // Radius 50 gives 0.1 radian, or 5.7 degrees, rounded to 6. Radius 100 gives 3, raised to 4, and
  // radius 20 gives 14, cut to 10. The lower limit also bounds the number of vertices on large
  // circles.
  const double d = std::nearbyint(5.0 / Radius / kDeg);
  return static_cast<int32_t>(std::clamp(d, 4.0, 10.0));
}

std::vector<TPoint> ArcPolyline(const TCircleRec& Circle, double StartAngle, double EndAngle) {
  return arcPoints(Circle, Circle.Radius, StartAngle, EndAngle);
}

void DrawArc32(TBitmap32& Bitmap, const TCircleRec& Circle, double StartAngle, bool Closing, double EndAngle) {
  const std::vector<TPoint> pts = ArcPolyline(Circle, StartAngle, EndAngle);
  if (pts.empty()) return;
  // The colour comes from the bitmap's PenColor; the pen of its canvas is not consulted here.
  Bitmap.Canvas.PolylineInclusive(pts, Bitmap.PenColor);
  if (Closing && pts.size() > 1)
    Bitmap.Canvas.LineInclusive(pts.back().X, pts.back().Y, pts.front().X, pts.front().Y, Bitmap.PenColor);
}

void DrawPolarFrame32(TBitmap32& Bitmap, const TCircleRec& Circle, bool Closing) {
  double start, end;
  halfRange(Circle.HalfMode, start, end);
  // On a full circle the first and last vertex coincide, so there is no diameter to close with.
  DrawArc32(Bitmap, Circle, start, Closing && Circle.HalfMode != hm_Full, end);
}

void DrawPolarFrame(GraphCanvas& Canvas, const TCircleRec& Circle, bool Closing) {
  // The same vertices as the bitmap version, so both show the same figure.
  double start, end;
  halfRange(Circle.HalfMode, start, end);
  const std::vector<TPoint> pts = ArcPolyline(Circle, start, end);
  if (pts.empty()) return;
  Saved s(Canvas);
  Canvas.Brush.Style = bsClear;
  Canvas.Polyline(pts);
  // Polyline stops short of the last vertex, so the next line starts there and paints it, either
  // as the start of the diameter or as a single pixel.
  Canvas.MoveTo(pts.back().X, pts.back().Y);
  if (Closing && Circle.HalfMode != hm_Full && pts.size() > 1)
    Canvas.LineTo(pts.front().X, pts.front().Y);
  else
    Canvas.LineTo(pts.back().X + 1, pts.back().Y);  // the end point, which Polyline leaves out
}

void DrawPolarFrameStyled32(TBitmap32& Bitmap, const TCircleRec& Circle, int32_t Style, TColor Colour) {
  drawStyledPolar(Bitmap.Canvas, Circle, Style, Colour, false);
}

void DrawPolarFrameStyled(GraphCanvas& Canvas, const TCircleRec& Circle, int32_t Style, TColor Colour) {
  drawStyledPolar(Canvas, Circle, Style, Colour, true);
}

void DrawPolarFrameOn(GraphCanvas& Canvas, TBitmap32* Bitmap, const TCircleRec& Circle, TColor Colour,
                      int32_t Style) {
  if (Bitmap)
    DrawPolarFrameStyled32(*Bitmap, Circle, Style, Colour);
  else
    DrawPolarFrameStyled(Canvas, Circle, Style, Colour);
}

// ---------------------------------------------------------------- text

void TextOutAligned(GraphCanvas& Canvas, const std::string& Text, int32_t X, int32_t Align, int32_t Y) {
  const int32_t align = Canvas.TextAlign;
  Canvas.TextAlign = Align;
  Canvas.TextOut(X, Y, Text);
  Canvas.TextAlign = align;
}

void DrawTextAligned(GraphCanvas& Canvas, const std::string& Text, const TRect& Rect, int32_t Align) {
  if (emptyRect(Rect)) return;
  const TRect r = exclusive(Rect);
  // Drops any vertical code from Align. This relies on the bits of ta_Right being contained in
  // ta_Center; otherwise right alignment would be lost in the mask.
  const int32_t h = Align & ta_Center;
  const int32_t x = h == ta_Center ? static_cast<int32_t>((int64_t(r.Left) + r.Right) / 2) : h == ta_Right ? r.Right
                                                                                                          : r.Left;
  const int32_t align = Canvas.TextAlign;
  Canvas.TextAlign = h | ta_Top;
  Canvas.TextRect(r, x, Rect.Top, Text);
  Canvas.TextAlign = align;
}

int32_t AutoFontSize(const GraphCanvas& Canvas, const TGraphSize& Size) {
  const int32_t f = std::max(1, Canvas.Font.Size);
  // Ten characters, so a tenth of the width is the average character width. The literal is split
  // because a hex escape would otherwise swallow the digits that follow it.
  const TTextSize sample = Canvas.TextExtent("agiWQ\xC3\x84" "123_");
  const double cx = sample.Width, cy = sample.Height;
  int32_t w = Size.Width, h = Size.Height;
  // With both sides given, the smaller one decides and the other is cleared; with only one given,
  // that one is used.
  if (w > 0 && h > 0) {
    if (w <= h)
      h = 0;
    else
      w = 0;
  }
  // Without a usable side or text extent the canvas font size stands. For font size 10, a sample
  // 60 wide and a width of 120, the result is 10 * 120 / 6 / 30, rounded to 7.
  double r = f;
  if (w > 0 && cx > 0)
    r = std::nearbyint(double(f) * w / (0.1 * cx) / 30.0);
  else if (h > 0 && cy > 0)
    r = std::nearbyint(double(f) * h / cy / 20.0);
  // The lower limit is applied last, so a canvas font size of 1 still gives 2.
  return static_cast<int32_t>(std::max(2.0, std::min(r, double(f))));
}

// ---------------------------------------------------------------- user icons

TRect DrawUserIcon(GraphCanvas& Canvas, int32_t HAlign, int32_t VAlign, int32_t MarginX, int32_t MarginY,
                   const TUserIconPicture& Main, const TUserIconPicture& Alternative, const TGraphUserIconsRec& Icons,
                   const TRect& PlotRect) {
  try {
    const int64_t pw = int64_t(PlotRect.Right) - PlotRect.Left, ph = int64_t(PlotRect.Bottom) - PlotRect.Top;
    const int64_t u = std::min(pw, ph) / 20;
    // A plot whose smaller side is under 120 pixels gets no icon, since 119 / 20 is 5.
    if (u <= 5 || !Main.HasGraphic()) return {};
    const TUserIconPicture* pic = &Main;
    if (Alternative.HasGraphic()) {
      const QSize as = Alternative.GraphicSize();
      // The alternative is taken only if it fits in a square of side u, a twentieth of the smaller
      // plot side.
      if (u >= std::max(as.width(), as.height())) pic = &Alternative;
    }
    QSize size = pic->GraphicSize();
    bool background = false;
    if (pic->IsMetafile()) {
      if (size.width() <= 0 || size.height() <= 0) return {};
      const double aspect = double(size.width()) / size.height();
      // A vector picture is scaled to 1/400 of the plot area with its proportions kept: in a 400
      // by 200 plot the area is 200, and at aspect 2 the icon becomes 20 by 10. A raster keeps its
      // own size.
      const double area = double(pw) * double(ph) / 400.0;
      const int h = static_cast<int>(std::nearbyint(std::sqrt(area / aspect)));
      size = QSize(static_cast<int>(std::nearbyint(h * aspect)), h);
      background = !Icons.Transparent;
    }
    // Also catches a very long or flat vector picture whose shorter side was rounded to zero.
    if (size.isEmpty()) return {};
    int64_t x = PlotRect.Left + MarginX, y = PlotRect.Top + MarginY;
    if (HAlign == 1) x = PlotRect.Left + (pw - size.width()) / 2;
    if (HAlign == 2) x = PlotRect.Right - MarginX - size.width();
    if (VAlign == 1) y = PlotRect.Top + (ph - size.height()) / 2;
    if (VAlign == 2) y = PlotRect.Bottom - MarginY - size.height();
    // Positions are worked out in 64 bits; one that leaves 32 bits makes add throw, which ends in
    // the empty result below.
    const TRect target{add(0, x), add(0, y), add(0, x + size.width()), add(0, y + size.height())};
    Saved s(Canvas);
    if (pic->IsMetafile()) {
      if (background) {
        Canvas.Brush = TCanvasBrush{clWhite, bsSolid};
        // An opaque vector picture gets a white backing two pixels larger on each side; the
        // returned area does not include that rim.
        Canvas.FillRect(TRect{target.Left - 2, target.Top - 2, target.Right + 2, target.Bottom + 2});
      }
      Canvas.DrawPicture(target, pic->Metafile);
    } else {
      Canvas.Draw(target.Left, target.Top, pic->Raster);
    }
    // target is exclusive at the right and bottom, the answer is inclusive, hence the - 1.
    return TRect{target.Left, target.Top, target.Right - 1, target.Bottom - 1};
  } catch (...) {
    // Saved has already restored the canvas during unwinding, so the caller only sees an empty
    // area.
    return {};
  }
}

}  // namespace kelo
