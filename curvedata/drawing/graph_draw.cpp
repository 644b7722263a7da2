/*
 * Paints the small parts of a chart: point symbols, legend samples, rectangular and polar frames,
 * aligned text and user icons. Polar figures for a painter and for a 32-bit bitmap share one path:
 * an angle range becomes a list of rounded vertices, which are then joined by straight segments.
 * Rectangular frames and the diameter of a half polar frame take their 3-D colours from the same
 * table, so a change there shows in both. Routines that set up their own pen or brush mostly save
 * the painter state first and restore it on exit, while others draw with whatever pen, brush and
 * font the caller has set.
 */
#include "curvedata/drawing/graph_draw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"

namespace kelo {

namespace {

// Multiplying by this turns degrees into radians; dividing by it goes back, as ArcStepDegrees
// does.
constexpr double kDeg = std::numbers::pi / 180.0;

QColor qcolor(TColor c) {
  const TColor v = ColorToRGB(c);
  // Red sits in the lowest byte and blue in the third, so the shifts run opposite to a QRgb value.
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

const QColor kGrey(128, 128, 128);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// A rectangle with Left == Right counts as empty, although the fill and text routines treat Right
// and Bottom as inclusive. One that is a single pixel wide is therefore skipped.
bool emptyRect(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

// Coordinates are pixels; a result leaving 32 bits is a program error.
int32_t add(int32_t a, int64_t b) {
  // The sum is formed in 64 bits so that it can be tested before it is narrowed; adding in 32 bits
  // would already have overflowed.
  const int64_t v = int64_t(a) + b;
  if (v < INT32_MIN || v > INT32_MAX) throw EIntOverflow();
  return static_cast<int32_t>(v);
}

// Pairs save with restore on every way out of a scope, early returns and exceptions included. It
// keeps only a reference, so the painter must outlive it and still be active when the scope ends.
class Saved {
 public:
  explicit Saved(QPainter& p) : p_(p) { p_.save(); }
  ~Saved() { p_.restore(); }

 private:
  QPainter& p_;
};

void hline(QPainter& p, int x1, int x2, int y) { p.drawLine(x1, y, x2, y); }
void vline(QPainter& p, int x, int y1, int y2) { p.drawLine(x, y1, x, y2); }

QPen solidPen(const QColor& c) {
  QPen pen(c);
  pen.setWidth(0);  // cosmetic: one pixel
  pen.setStyle(Qt::SolidLine);
  return pen;
}

// Angle 0 is the left end of the horizontal diameter, and angles grow through the top (90) to the
// right end (180), because y grows downwards. With centre (100, 100) and r = 200, angle 0 gives
// (-100, 100) and angle 90 gives (100, -100).
TPoint arcPoint(const TCircleRec& c, double r, double deg) {
  return TPoint{static_cast<int32_t>(std::nearbyint(c.CX - r * std::cos(deg * kDeg))),
                static_cast<int32_t>(std::nearbyint(c.CY - r * std::sin(deg * kDeg)))};
}

std::vector<TPoint> arcPoints(const TCircleRec& c, double r, double start, double end) {
  std::vector<TPoint> pts;
  // No radius means no vertices; callers take an empty list as nothing to draw.
  if (r <= 0) return pts;
  // Both angles are reduced before they are compared, so an end of 360 becomes 0. The range
  // 180..360 turns into 180..0 and then, by the shift below, into -180..0.
  start = std::fmod(start, 360.0);
  end = std::fmod(end, 360.0);
  // Equal angles also land here, which is what makes 0..360 a whole turn (-360..0) instead of a
  // single point. A range across zero such as 350..370 becomes 350..10 and then -10..10.
  if (start >= end) start -= 360.0;
  const double step = ArcStepDegrees(static_cast<int32_t>(std::nearbyint(r)));
  // The loop stops before the end angle, which is then added exactly, so the last step may be
  // shorter. From 0 to 90 in steps of 4 the vertices are 0, 4, ..., 88 and 90.
  for (double a = start; a < end; a += step) pts.push_back(arcPoint(c, r, a));
  pts.push_back(arcPoint(c, r, end));
  return pts;
}

void polyline(QPainter& p, const std::vector<TPoint>& pts) {
  for (size_t i = 1; i < pts.size(); ++i) p.drawLine(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y);
  // One vertex makes no segment, so it is drawn as a dot.
  if (pts.size() == 1) p.drawPoint(pts[0].X, pts[0].Y);
}

// Leaves its pen on the painter; drawStyledPolar holds a Saved around its calls.
void arcOn(QPainter& p, const TCircleRec& c, double r, double start, double end, const QColor& colour) {
  p.setPen(solidPen(colour));
  polyline(p, arcPoints(c, r, start, end));
}

// The angle range of a half mode.
void halfRange(int32_t mode, double& start, double& end) {
  // The upper half runs from the left end over the top to the right end, and the lower half goes
  // back underneath. Any other mode is taken as the full circle.
  switch (mode) {
    case hm_Upper:
      start = 0;
      end = 180;
      break;
    case hm_Lower:
      start = 180;
      end = 360;
      break;
    default:
      start = 0;
      end = 360;
      break;
  }
}

// Which of the four edge pairs of a frame are drawn, and in what colour; a colour has meaning only
// when its flag is set. The outer lines lie one pixel outside the rectangle. With wholeOuter the
// outer top-left colour runs round all four sides, and outerBR is painted over it afterwards.
struct FrameColours {
  bool outerTL = false, innerTL = false, innerBR = false, outerBR = false, wholeOuter = false;
  QColor oTL, iTL, iBR, oBR;
};

// Only styles 2 to 5 have edges here. Any other style returns with every flag false, so a caller
// that tests the flags draws nothing.
FrameColours frameColours(int32_t style, const QColor& c) {
  FrameColours f;
  switch (style) {
    case 2:
      f.outerTL = true, f.oTL = kGrey, f.innerTL = true, f.iTL = c, f.outerBR = true, f.oBR = kWhite;
      break;
    case 3:
      f.innerTL = true, f.iTL = kWhite, f.innerBR = true, f.iBR = kGrey, f.outerBR = true, f.oBR = c;
      break;
    case 4:
      f.outerTL = f.wholeOuter = true, f.oTL = c, f.innerTL = true, f.iTL = kWhite, f.outerBR = true, f.oBR = kWhite;
      break;
    case 5:
      f.outerTL = f.wholeOuter = true, f.oTL = kWhite, f.innerTL = true, f.iTL = c, f.outerBR = true, f.oBR = c;
      break;
    default:
      break;
  }
  return f;
}

// Arcs of the 3-D polar styles: upper-left (315..135) and lower-right (135..315)
// parts at r and r + 1, cut to the half mode.
struct ArcPart {
  // Angles in degrees. The start may be larger than the end, as in 315..135, which arcPoints turns
  // into -45..135.
  double start, end;
};

// The light and dark sides change at 135 and 315 degrees. A half mode keeps only what lies in its
// own range: the upper half is 0..135 plus 135..180, the lower half 180..315 plus 315..360.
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

// Style 0 is a plain line, style 1 draws nothing and 2 to 5 are the 3-D styles. The canvasTwin
// flag matters in one case only: style 2 on a half circle, where the inner upper-left arc takes
// the given colour instead of black.
void drawStyledPolar(QPainter& p, const TCircleRec& c, int32_t style, TColor colour, bool canvasTwin) {
  if (style == 1 || c.Radius <= 0) return;
  const QColor col = qcolor(colour);
  Saved s(p);
  p.setBrush(Qt::NoBrush);
  double start, end;
  halfRange(c.HalfMode, start, end);
  if (style == 0) {
    arcOn(p, c, c.Radius, start, end, col);
    // The half arc is closed along its diameter; a full circle has no open side.
    if (c.HalfMode != hm_Full) hline(p, c.CX - c.Radius, c.CX + c.Radius, c.CY);
    return;
  }
  if (style < 2 || style > 5) return;
  struct Cols {
    bool ulIn, ulOut, lrIn, lrOut;
    QColor ulInC, ulOutC, lrInC, lrOutC;
  } k{};
  // Each row lists the four flags first and then the four colours in the same order. An empty {}
  // stands where the flag is false, so that colour is never used.
  switch (style) {
    case 2:
      k = {true, true, false, true, kBlack, kGrey, {}, kWhite};
      // This is the same colour that frameColours gives the inner top-left line of style 2.
      if (canvasTwin && c.HalfMode != hm_Full) k.ulInC = col;
      break;
    case 3:
      k = {true, false, true, true, kWhite, {}, kGrey, col};
      break;
    case 4:
      k = {true, true, true, true, kWhite, col, col, kWhite};
      break;
    case 5:
      k = {true, true, true, true, col, kWhite, kWhite, col};
      break;
  }
  std::vector<ArcPart> ul, lr;
  styledParts(c.HalfMode, ul, lr);
  // The outer ring is one pixel further out. It is drawn after the inner one, so it wins wherever
  // rounding puts both on the same pixel.
  const double r = c.Radius, r1 = c.Radius + 1.0;
  for (const ArcPart& a : ul) {
    if (k.ulIn) arcOn(p, c, r, a.start, a.end, k.ulInC);
    if (k.ulOut) arcOn(p, c, r1, a.start, a.end, k.ulOutC);
  }
  // Drawn second, so the lower-right colour takes the pixel where the two parts meet.
  for (const ArcPart& a : lr) {
    if (k.lrIn) arcOn(p, c, r, a.start, a.end, k.lrInC);
    if (k.lrOut) arcOn(p, c, r1, a.start, a.end, k.lrOutC);
  }
  if (c.HalfMode == hm_Full) return;
  // The diameter in the colours of the matching edge of the rectangular frame:
  // the bottom edge for the upper half, the top edge for the lower half.
  const FrameColours f = frameColours(style, col);
  const int x1 = c.CX - c.Radius, x2 = c.CX + c.Radius;
  // The outer line lies on the diameter itself and the inner one a pixel towards the arc: up (CY -
  // 1) for the upper half, down (CY + 1) for the lower.
  if (c.HalfMode == hm_Upper) {
    if (f.outerBR) p.setPen(solidPen(f.oBR)), hline(p, x1, x2, c.CY);
    if (f.innerBR) p.setPen(solidPen(f.iBR)), hline(p, x1, x2, c.CY - 1);
  } else {
    if (f.outerTL) p.setPen(solidPen(f.oTL)), hline(p, x1, x2, c.CY);
    if (f.innerTL) p.setPen(solidPen(f.iTL)), hline(p, x1, x2, c.CY + 1);
  }
}

}  // namespace

// ---------------------------------------------------------------- symbols

void DrawPointSymbol(QPainter& Canvas, int32_t Symbol, const TPoint& P, int32_t Size) {
  // Symbols are numbered 1 to 11; any other number leaves the canvas untouched.
  if (Symbol <= 0 || Symbol > 11) return;
  Saved s(Canvas);
  QPen pen = Canvas.pen();
  // The caller's colour and width stay, but a dashed pen would leave gaps in such small outlines.
  pen.setStyle(Qt::SolidLine);
  Canvas.setPen(pen);
  // Half the side of a square whose corners lie Size away from the point, since 0.707 is about 1 /
  // sqrt(2). Size 10 gives b = 7.
  const int32_t b = static_cast<int32_t>(std::nearbyint(0.707 * Size));
  const int32_t x = P.X, y = P.Y;
  // Filled by the brush; the outline is drawn edge by edge so that every
  // vertex of the table is part of it.
  auto poly = [&](std::initializer_list<QPoint> pts) {
    const QPolygon polygon{QList<QPoint>(pts)};
    const QPen outline = Canvas.pen();
    // The fill is made without a pen, so the edges come only from the lines below; the caller's
    // pen has to be put back before they are drawn.
    Canvas.setPen(Qt::NoPen);
    Canvas.drawPolygon(polygon);
    Canvas.setPen(outline);
    // The modulo joins the last vertex to the first.
    for (qsizetype i = 0; i < polygon.size(); ++i) Canvas.drawLine(polygon[i], polygon[(i + 1) % polygon.size()]);
  };
  // Lines end one pixel short of their end point, as the outline tables give them.
  auto cross = [&] {
    Canvas.drawLine(x - b, y - b, x + b, y + b);
    Canvas.drawLine(x - b, y + b, x + b, y - b);
  };
  // Without the horizontal stroke this is the plain vertical bar of symbol 9.
  auto plus = [&](bool horizontal) {
    if (horizontal) Canvas.drawLine(x - Size, y, x + Size, y);
    Canvas.drawLine(x, y + Size, x, y - Size);
  };
  switch (Symbol) {
    case 1:
      // An outlined ellipse covers one pixel more than its rectangle, so a box of 2 * b reaches
      // from x - b to x + b.
      Canvas.drawEllipse(QRect(x - b, y - b, 2 * b, 2 * b));
      break;
    case 2:
      poly({{x - b, y + b}, {x + b, y + b}, {x, y - Size}});
      break;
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
      // The upper half of the square of symbol 4; symbol 11 is the lower half.
      poly({{x - b, y - b}, {x + b, y - b}, {x + b, y}, {x - b, y}});
      break;
    case 11:
      poly({{x - b, y + b}, {x + b, y + b}, {x + b, y}, {x - b, y}});
      break;
  }
}

// Returns the x coordinate where the sample ends, so a caller can place text after it. With
// MeasureOnly the same value comes back before the painter is touched, which keeps layout and
// drawing in step. Coordinates too large for 32 bits raise EIntOverflow through add.
int32_t DrawCurveLegendSample(QPainter& Canvas, const TRect& Rect, const TCurveSampleStyle& Style, bool MeasureOnly,
                              bool Bar, int32_t FontWidth, bool WithSymbol) {
  const TRect in{add(Rect.Left, 1), add(Rect.Top, 1), add(Rect.Right, -1), add(Rect.Bottom, -1)};
  const int32_t x0 = add(in.Left, 2);
  const int32_t y = static_cast<int32_t>((int64_t(in.Top) + in.Bottom) / 2);
  // With a font width the sample is two characters long, whatever the width of the rectangle.
  // Otherwise it fills the inner rectangle less two pixels on each side: Rect 0..100 gives 1..99
  // inside, x0 = 3 and len = 94.
  const int32_t len = FontWidth > 0 ? add(0, 2 * int64_t(FontWidth)) : add(in.Right - in.Left, -4);
  const int32_t right = add(x0, len);
  if (MeasureOnly) return right;
  Saved s(Canvas);
  const QColor colour = qcolor(Style.Color);
  Canvas.setPen(Qt::NoPen);
  int32_t symbolSize;
  if (Bar) {
    // The shadow goes first so that the bar covers most of it. With x0 = 3, len = 16 and y = 10
    // the shadow spans 5..21 by 10..15 and the bar 3..19 by 8..13. The returned end, 19, does not
    // include the shadow.
    Canvas.fillRect(QRect(x0 + 2, y, len + 2, 6), kGrey);
    Canvas.fillRect(QRect(x0, y - 2, len + 1, 6), colour);
    symbolSize = 6;
  } else if (in.Bottom - in.Top < 5) {
    // Too low for a four-pixel line, so the line is one pixel high and its symbol shrinks with it.
    Canvas.fillRect(QRect(x0, y, len, 1), colour);
    symbolSize = 2;
  } else {
    Canvas.fillRect(QRect(x0, y - 2, len, 4), colour);
    symbolSize = 4;
  }
  if (WithSymbol) {
    Canvas.setPen(solidPen(colour));
    Canvas.setBrush(colour);
    DrawPointSymbol(Canvas, Style.Symbol, TPoint{x0 + len / 2, y}, symbolSize);
  }
  return right;
}

void DrawCircleSwatch(QPainter& Canvas, const TRect& Rect, TColor Colour) {
  if (emptyRect(Rect)) return;
  Saved s(Canvas);
  // Half the smaller side, but at least 3. DrawPointSymbol then scales it by 0.707, so a 40 x 20
  // rectangle gives size 10 and a circle reaching 7 pixels from the centre.
  const int32_t size = std::max(3, std::min(Rect.Right - Rect.Left, Rect.Bottom - Rect.Top) / 2);
  Canvas.setPen(solidPen(qcolor(ContrastTextColor(Colour))));
  Canvas.setBrush(Qt::NoBrush);
  DrawPointSymbol(Canvas, 1, TPoint{(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2}, size);
}

// Directions 0 to 3 point left, right, up and down; any other value draws nothing. The caller's
// pen and brush are used as they are.
void DrawArrowTriangle(QPainter& Canvas, const TRect& Rect, int32_t Direction) {
  if (emptyRect(Rect)) return;
  const int l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
  const int mx = (l + r) / 2, my = (t + b) / 2;
  QPolygon poly;
  switch (Direction) {
    case 0:
      poly << QPoint(r, t) << QPoint(r, b) << QPoint(l, my);
      break;
    case 1:
      poly << QPoint(l, t) << QPoint(l, b) << QPoint(r, my);
      break;
    case 2:
      poly << QPoint(l, b) << QPoint(r, b) << QPoint(mx, t);
      break;
    case 3:
      poly << QPoint(l, t) << QPoint(r, t) << QPoint(mx, b);
      break;
    default:
      return;
  }
  Canvas.drawPolygon(poly);
}

// ---------------------------------------------------------------- frames

void DrawFrame(QPainter& Canvas, const TRect& Rect, int32_t Style, TColor Colour) {
  // Style 1 means no frame, and styles outside 0..5 are ignored in the same way.
  if (emptyRect(Rect) || Style == 1 || Style > 5 || Style < 0) return;
  Saved s(Canvas);
  Canvas.setBrush(Qt::NoBrush);
  const QColor c = qcolor(Colour);
  const int l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
  if (Style == 0) {
    Canvas.setPen(solidPen(c));
    // With a one-pixel pen drawRect also paints the column at Right and the row at Bottom, so the
    // width is not enlarged by one.
    Canvas.drawRect(QRect(l, t, r - l, b - t));
    return;
  }
  const FrameColours f = frameColours(Style, c);
  // The outer rectangle must come before outerBR, which recolours its right and bottom sides. The
  // corner pixels at top right and bottom left keep the first colour.
  if (f.wholeOuter) {
    Canvas.setPen(solidPen(f.oTL));
    Canvas.drawRect(QRect(l - 1, t - 1, r - l + 2, b - t + 2));
  } else if (f.outerTL) {
    Canvas.setPen(solidPen(f.oTL));
    vline(Canvas, l - 1, t - 1, b + 1);
    hline(Canvas, l - 1, r + 1, t - 1);
  }
  if (f.innerTL) {
    Canvas.setPen(solidPen(f.iTL));
    vline(Canvas, l, t, b);
    hline(Canvas, l, r, t);
  }
  if (f.innerBR) {
    Canvas.setPen(solidPen(f.iBR));
    // Starting one pixel in leaves the corners at (r, t) and (l, b) to the inner top-left lines.
    vline(Canvas, r, t + 1, b);
    hline(Canvas, l + 1, r, b);
  }
  if (f.outerBR) {
    Canvas.setPen(solidPen(f.oBR));
    vline(Canvas, r + 1, t, b + 1);
    hline(Canvas, l, r + 1, b + 1);
  }
}

void DrawRectOutline(QPainter& Canvas, const TRect& Rect) {
  if (emptyRect(Rect)) return;
  Saved s(Canvas);
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top));
}

// The pen colour stays changed after the call, since the state is saved only inside
// DrawRectOutline.
void DrawRectOutlineColor(QPainter& Canvas, const TRect& Rect, TColor Colour) {
  if (emptyRect(Rect)) return;
  QPen pen = Canvas.pen();
  pen.setColor(qcolor(Colour));
  Canvas.setPen(pen);
  DrawRectOutline(Canvas, Rect);
}

void FillRectInclusive(QPainter& Canvas, const TRect& Rect) {
  if (emptyRect(Rect)) return;
  // The added ones bring in the last column and row: 10..12 by 10..11 fills 3 x 2 pixels.
  Canvas.fillRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left + 1, Rect.Bottom - Rect.Top + 1), Canvas.brush());
}

// Picks the angle whose arc is about 5 pixels long, kept within 4 to 10 degrees. Radius 50 gives
// 5.73, rounded to 6; radius 200 gives 1.43, raised to 4; radius 10 gives 28.6, cut to 10. The
// result is never zero, which the loop in arcPoints needs in order to end.
int32_t ArcStepDegrees(int32_t Radius) {
  if (Radius <= 0) return 10;
  const double d = std::nearbyint(5.0 / Radius / kDeg);
  return static_cast<int32_t>(std::clamp(d, 4.0, 10.0));
}

std::vector<TPoint> ArcPolyline(const TCircleRec& Circle, double StartAngle, double EndAngle) {
  return arcPoints(Circle, Circle.Radius, StartAngle, EndAngle);
}

// Closing stands between the two angles, and bool and double convert silently into each other, so
// swapped arguments would still compile.
void DrawArc32(TBitmap32& Bitmap, const TCircleRec& Circle, double StartAngle, bool Closing, double EndAngle) {
  const std::vector<TPoint> pts = ArcPolyline(Circle, StartAngle, EndAngle);
  if (pts.empty() || Bitmap.Image.isNull()) return;
  // Qt allows one active painter per image, so the caller must not have another one open on this
  // bitmap.
  QPainter p(&Bitmap.Image);
  p.setPen(solidPen(Bitmap.PenColor));
  polyline(p, pts);
  if (Closing && pts.size() > 1) p.drawLine(pts.back().X, pts.back().Y, pts.front().X, pts.front().Y);
}

void DrawPolarFrame32(TBitmap32& Bitmap, const TCircleRec& Circle, bool Closing) {
  double start, end;
  halfRange(Circle.HalfMode, start, end);
  // A full circle already ends on its first vertex, so only a half needs the closing line.
  DrawArc32(Bitmap, Circle, start, Closing && Circle.HalfMode != hm_Full, end);
}

void DrawPolarFrame(QPainter& Canvas, const TCircleRec& Circle, bool Closing) {
  // The same vertices as the bitmap version, so both show the same figure.
  double start, end;
  halfRange(Circle.HalfMode, start, end);
  const std::vector<TPoint> pts = ArcPolyline(Circle, start, end);
  if (pts.empty()) return;
  Saved s(Canvas);
  Canvas.setBrush(Qt::NoBrush);
  polyline(Canvas, pts);
  if (Closing && Circle.HalfMode != hm_Full && pts.size() > 1)
    Canvas.drawLine(pts.back().X, pts.back().Y, pts.front().X, pts.front().Y);
}

void DrawPolarFrameStyled32(TBitmap32& Bitmap, const TCircleRec& Circle, int32_t Style, TColor Colour) {
  if (Bitmap.Image.isNull()) return;
  QPainter p(&Bitmap.Image);
  drawStyledPolar(p, Circle, Style, Colour, false);
}

void DrawPolarFrameStyled(QPainter& Canvas, const TCircleRec& Circle, int32_t Style, TColor Colour) {
  drawStyledPolar(Canvas, Circle, Style, Colour, true);
}

// When a bitmap is given, the canvas is not drawn on at all.
void DrawPolarFrameOn(QPainter& Canvas, TBitmap32* Bitmap, const TCircleRec& Circle, TColor Colour, int32_t Style) {
  if (Bitmap)
    DrawPolarFrameStyled32(*Bitmap, Circle, Style, Colour);
  else
    DrawPolarFrameStyled(Canvas, Circle, Style, Colour);
}

// ---------------------------------------------------------------- text

void TextOutAligned(QPainter& Canvas, const std::string& Text, int32_t X, int32_t Align, int32_t Y) {
  const QString t = QString::fromStdString(Text);
  // Measuring against the canvas's own device keeps the width right for its resolution.
  const QFontMetrics fm(Canvas.font(), Canvas.device());
  const int w = fm.horizontalAdvance(t);
  int x = X;
  if (Align == tal_Center)
    x = X - w / 2;
  else if (Align == tal_Right)
    x = X - w;
  // Y is the top of the text while drawText expects the baseline, hence the ascent.
  Canvas.drawText(x, Y + fm.ascent(), t);
}

void DrawTextAligned(QPainter& Canvas, const std::string& Text, const TRect& Rect, int32_t Align) {
  if (emptyRect(Rect)) return;
  const QRect r(Rect.Left, Rect.Top, Rect.Right - Rect.Left + 1, Rect.Bottom - Rect.Top + 1);
  Saved s(Canvas);
  // Intersecting keeps any clip the caller has set. This clip does the cutting, so drawText is
  // told not to clip by itself.
  Canvas.setClipRect(r, Qt::IntersectClip);
  const int h = Align == tal_Center ? Qt::AlignHCenter : Align == tal_Right ? Qt::AlignRight : Qt::AlignLeft;
  Canvas.drawText(r, h | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, QString::fromStdString(Text));
}

// Suggests a point size at which about 30 average characters fit the width, or 20 lines the
// height. The result is never above the current size, except that 2 is the lower limit.
int32_t AutoFontSize(QPainter& Canvas, const TGraphSize& Size) {
  const QFont font = Canvas.font();
  // A font sized in pixels reports a point size of -1, so f falls back to 1.
  const int32_t f = font.pointSize() > 0 ? font.pointSize() : std::max(1, qRound(font.pointSizeF()));
  const QFontMetrics fm(font, Canvas.device());
  // Ten characters, so a tenth of the measured width is the average character width.
  const QString sample = QStringLiteral("agiWQ\u00C4123_");
  const double cx = fm.horizontalAdvance(sample), cy = fm.height();
  int32_t w = Size.Width, h = Size.Height;
  // When both sides are given only the smaller one counts, and the width wins a tie.
  if (w > 0 && h > 0) {
    if (w <= h)
      h = 0;
    else
      w = 0;
  }
  double r = f;
  // At 12 points with 8-pixel average characters, a width of 120 gives 12 * 120 / 8 / 30 = 6. With
  // no usable side r stays at f.
  if (w > 0 && cx > 0)
    r = std::nearbyint(f * w / (0.1 * cx) / 30.0);
  else if (h > 0 && cy > 0)
    r = std::nearbyint(f * h / cy / 20.0);
  return static_cast<int32_t>(std::max(2.0, std::min(r, double(f))));
}

// ---------------------------------------------------------------- user icons

TRect DrawUserIcon(QPainter& Canvas, int32_t HAlign, int32_t VAlign, int32_t MarginX, int32_t MarginY,
                   const TUserIconPicture& Main, const TUserIconPicture& Alternative, const TGraphUserIconsRec& Icons,
                   const TRect& PlotRect) {
  // A failure while drawing an icon ends in an empty rectangle instead of an exception, so it does
  // not stop the rest of the chart.
  try {
    const int64_t pw = int64_t(PlotRect.Right) - PlotRect.Left, ph = int64_t(PlotRect.Bottom) - PlotRect.Top;
    // One twentieth of the smaller plot side. It must be at least 6, so plots under 120 pixels
    // show no icon.
    const int64_t u = std::min(pw, ph) / 20;
    if (u <= 5 || !Main.HasGraphic()) return {};
    const TUserIconPicture* pic = &Main;
    if (Alternative.HasGraphic()) {
      const QSize as = Alternative.GraphicSize();
      // The alternative replaces the main picture only if its longer side fits into u.
      if (u >= std::max(as.width(), as.height())) pic = &Alternative;
    }
    QSize size = pic->GraphicSize();
    bool background = false;
    if (pic->IsMetafile()) {
      if (size.width() <= 0 || size.height() <= 0) return {};
      const double aspect = double(size.width()) / size.height();
      // A vector picture takes 1/400 of the plot area. For a 400 x 300 plot and aspect 2 the area
      // is 300, the height round(sqrt(150)) = 12 and the width 24. The width follows from the
      // rounded height to keep the aspect.
      const double area = double(pw) * double(ph) / 400.0;
      const int h = static_cast<int>(std::nearbyint(std::sqrt(area / aspect)));
      size = QSize(static_cast<int>(std::nearbyint(h * aspect)), h);
      background = Icons.NoWhiteBackground == 0;
    }
    // A very long or flat picture can round to a zero side above.
    if (size.isEmpty()) return {};
    // Left and top are the defaults. Centred positions ignore the margins.
    int64_t x = PlotRect.Left + MarginX, y = PlotRect.Top + MarginY;
    if (HAlign == 1) x = PlotRect.Left + (pw - size.width()) / 2;
    if (HAlign == 2) x = PlotRect.Right - MarginX - size.width();
    if (VAlign == 1) y = PlotRect.Top + (ph - size.height()) / 2;
    if (VAlign == 2) y = PlotRect.Bottom - MarginY - size.height();
    const QRect target(static_cast<int>(x), static_cast<int>(y), size.width(), size.height());
    Saved s(Canvas);
    if (pic->IsMetafile()) {
      if (background) Canvas.fillRect(target.adjusted(-2, -2, 2, 2), Qt::white);
      const QRect src = pic->Metafile.boundingRect();
      // The transforms act on the picture in reverse order: its own origin is moved to zero, then
      // it is scaled, then moved to the target.
      Canvas.translate(target.topLeft());
      Canvas.scale(double(target.width()) / src.width(), double(target.height()) / src.height());
      Canvas.translate(-src.topLeft());
      Canvas.drawPicture(0, 0, pic->Metafile);
    } else {
      Canvas.drawImage(target.topLeft(), pic->Raster);
    }
    // QRect's right and bottom are the last pixels inside, so the result is inclusive and leaves
    // out the white border.
    return TRect{target.left(), target.top(), target.right(), target.bottom()};
  } catch (...) {
    return {};
  }
}

}  // namespace kelo
