/*
 * Draws shapes, text, handles, focus frames and inverted areas on a painter the caller supplies.
 * Incoming rectangles count their right and bottom pixels, while QRect takes a width and height,
 * so small helpers convert them: one size for outlines, one pixel more for fills. Routines that
 * change the painter's state hold a guard object that puts it back on every way out. What a
 * routine does not set itself, such as the outline pen or the text font, comes from the caller's
 * painter.
 */
#include "foundation/ui/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "foundation/core/layout.h"

namespace kelo {

namespace {

// Saves and restores the painter's pen, brush, font and composition.
class PainterState {
 public:
  // QPainter::save also covers the clip and the transformation, which the text routines below rely
  // on.
  explicit PainterState(QPainter& p) : p_(p) { p_.save(); }
  ~PainterState() { p_.restore(); }

 private:
  QPainter& p_;
};

// The rectangle drawn for an inclusive R (outline through both edges).
QRect outlineRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
// The area filled for an inclusive R.
QRect fillRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left + 1, R.Bottom - R.Top + 1); }

// Draws with the pen and brush already set, so callers prepare them first. An unknown Shape draws
// nothing.
void shape(QPainter& p, const TRect& R, int32_t Shape, bool fill) {
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  const QRect r = fill ? fillRect(R) : outlineRect(R);
  switch (Shape) {
    case 0:
      if (fill)
        p.fillRect(r, p.brush());
      else
        p.drawRect(r);
      break;
    case 1: {
      // c is the corner diameter, hence the halved radii: a 100 by 40 span gives c = 4 and radius
      // 2. Below a span of 10 the corners are square.
      const int c = std::min(w, h) / 10;
      p.drawRoundedRect(r, c / 2.0, c / 2.0);
      break;
    }
    case 2:
      p.drawEllipse(r);
      break;
    case 3: {
      // Spans of 30 and 10 give diameter 20, so the circle can reach beyond the shorter side of R.
      const int d = (w + h) / 2;
      p.drawEllipse(fill ? QRect(R.Left, R.Top, d + 1, d + 1) : QRect(R.Left, R.Top, d, d));
      break;
    }
    default:
      break;
  }
}

// Sorts the edges and gives the outline size: Left 30, Right 10 becomes left 10, width 20. When
// either extent is zero it answers false and leaves out untouched.
bool normalised(const TRect& R, QRect& out) {
  const int l = std::min(R.Left, R.Right), r = std::max(R.Left, R.Right);
  const int t = std::min(R.Top, R.Bottom), b = std::max(R.Top, R.Bottom);
  if (l == r && t == b) return false;
  if (l == r || t == b) return false;
  out = QRect(l, t, r - l, b - t);
  return true;
}

}  // namespace

QColor ToQColor(TColor Color) {
  // System colours must be resolved before the bytes are split; red is the lowest byte.
  const TColor c = ColorToRGB(Color);
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& Color) { return RGBColor(uint8_t(Color.red()), uint8_t(Color.green()), uint8_t(Color.blue())); }

void DrawOutlineShape(QPainter& Canvas, const TRect& R, int32_t Shape) {
  PainterState s(Canvas);
  Canvas.setBrush(Qt::NoBrush);
  shape(Canvas, R, Shape, false);
}

void FillShape(QPainter& Canvas, TColor Color, const TRect& R, int32_t Shape) {
  PainterState s(Canvas);
  // Without this the caller's pen would add an edge around filled ellipses and rounded rectangles.
  Canvas.setPen(Qt::NoPen);
  Canvas.setBrush(ToQColor(Color));
  shape(Canvas, R, Shape, true);
}

void DrawLine(QPainter& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { Canvas.drawLine(X1, Y1, X2, Y2); }

void DrawLineFromRectOrigin(QPainter& Canvas, const TRect& R, const TPoint& P) {
  Canvas.drawLine(R.Left, R.Top, P.X, P.Y);
}

void CalcTextRect(QPainter& Canvas, const std::string& Text, TRect& R) {
  // Metrics for the painter's own device keep the size right where its resolution differs from the
  // screen's.
  const QFontMetrics fm(Canvas.font(), Canvas.device());
  const QString t = QString::fromStdString(Text);
  const int w = fm.horizontalAdvance(t), h = fm.height();
  R.Right = R.Left + w;
  R.Bottom = R.Top + h;
}

void DrawTextEllipsis(QPainter& Canvas, const TRect& R, const std::string& Text) {
  const QRect r = fillRect(R);
  if (r.width() <= 0 || r.height() <= 0) return;
  const QFontMetrics fm(Canvas.font(), Canvas.device());
  const QString t = fm.elidedText(QString::fromStdString(Text), Qt::ElideRight, r.width());
  PainterState s(Canvas);
  // Intersecting keeps a clip the caller has set; the guard then brings it back.
  Canvas.setClipRect(r, Qt::IntersectClip);
  Canvas.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
}

void DrawRotatedText(QPainter& Canvas, int32_t X, int32_t Y, const std::string& Text, int32_t Direction) {
  PainterState s(Canvas);
  // A copy of the canvas font: same name, height, weight (bold or normal), italic, underline.
  QFont f = Canvas.font();
  f.setWeight(Canvas.font().bold() ? QFont::Bold : QFont::Normal);
  Canvas.setFont(f);
  const QFontMetrics fm(f, Canvas.device());
  const QString t = QString::fromStdString(Text);
  const int w = fm.horizontalAdvance(t), h = fm.height();
  // Moving the origin to (X, Y) before rotating makes that point the pivot, and the text box is
  // then centred on it.
  Canvas.translate(X, Y);
  if (Direction == 0)
    Canvas.rotate(-90);
  else if (Direction == 1)
    Canvas.rotate(90);
  Canvas.drawText(QRect(-w / 2, -h / 2, w, h), Qt::AlignCenter | Qt::TextSingleLine, t);
}

void TextOutTabbed(QPainter& Canvas, int32_t X, int32_t Y, const std::string& Text, int32_t TabChars) {
  const QFontMetrics fm(Canvas.font(), Canvas.device());
  // Both factors are at least 1, so the division by stop below cannot be by zero.
  const int stop = std::max(1, TabChars) * std::max(1, fm.averageCharWidth());
  const QString t = QString::fromStdString(Text);
  int x = X;
  for (const QString& part : t.split(QLatin1Char('\t'))) {
    // Y is the top of the text, but drawText at a point expects the baseline.
    Canvas.drawText(x, Y + fm.ascent(), part);
    x += fm.horizontalAdvance(part);
    // Moves to the next stop strictly beyond x: with stop 100, an offset of 40 goes to 100 and an
    // offset of exactly 100 to 200.
    x = X + ((x - X) / stop + 1) * stop;
  }
}

void DrawEightHandles(QPainter& Canvas, const TRect& R, int32_t Size, TColor Color) {
  PainterState s(Canvas);
  const QColor c = ToQColor(Color);
  for (const TPoint& p : EightHandlePoints(R)) {
    TRect h;
    RectAroundPoint(Size, p.X, p.Y, h);  // right and bottom exclusive
    Canvas.fillRect(QRect(h.Left, h.Top, h.Right - h.Left, h.Bottom - h.Top), c);
  }
}

void DrawFocusFrame(QPainter& Canvas, const TRect& R, TColor Color) {
  QRect r;
  if (!normalised(R, r)) return;
  PainterState s(Canvas);
  QPen pen(ToQColor(Color));
  pen.setStyle(Qt::DotLine);
  // Width 0 is a cosmetic pen, one pixel wide under any scaling.
  pen.setWidth(0);
  Canvas.setPen(pen);
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawRect(r);
}

void InvertRectArea(QPainter& Canvas, const TRect& R) {
  QRect r;
  if (!normalised(R, r)) return;
  PainterState s(Canvas);
  // XOR with white flips each colour bit, so a second call on the same area restores it.
  Canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // The normalised size is that of an outline; one more pixel each way covers the right and bottom
  // edges.
  Canvas.fillRect(QRect(r.left(), r.top(), r.width() + 1, r.height() + 1), Qt::white);
}

}  // namespace kelo
