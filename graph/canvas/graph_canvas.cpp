#include "graph/canvas/graph_canvas.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/core/layout.h"
#include "foundation/math/numeric.h"
#include "foundation/ui/canvas.h"

namespace kelo {

// Where one-pixel lines are written straight into the image (an opaque colour
// on an unclipped raster image: the same pixels Qt would set).
struct TDirectPixels {
  uchar* bits = nullptr;
  qsizetype stride = 0;
  int dx = 0, dy = 0;  // device pixel of canvas point (0, 0)
  QRgb value = 0;
};

namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";

// Dash patterns (on, off, ...) of the pen styles: in pixels for one-pixel pens,
// in pen widths for wider ones.
struct DashPattern {
  std::vector<int> lengths;
  int period = 0;
  bool on(int64_t position) const {
    if (period == 0) return true;
    int64_t p = position % period;
    for (size_t i = 0; i < lengths.size(); ++i) {
      if (p < lengths[i]) return i % 2 == 0;
      p -= lengths[i];
    }
    return true;
  }
};

DashPattern pattern(std::vector<int> lengths) {
  DashPattern d;
  for (int l : lengths) d.period += l;
  d.lengths = std::move(lengths);
  return d;
}

const DashPattern& cosmeticPattern(int32_t style) {
  static const DashPattern solid{};
  static const DashPattern dash = pattern({18, 6});
  static const DashPattern dot = pattern({3, 3});
  static const DashPattern dashDot = pattern({9, 6, 3, 6});
  static const DashPattern dashDotDot = pattern({9, 3, 3, 3, 3, 3});
  switch (style) {
    case psDash:
      return dash;
    case psDot:
      return dot;
    case psDashDot:
      return dashDot;
    case psDashDotDot:
      return dashDotDot;
    default:
      return solid;
  }
}

QList<qreal> geometricPattern(int32_t style) {
  switch (style) {
    case psDash:
      return {3, 1};
    case psDot:
      return {1, 1};
    case psDashDot:
      return {3, 1, 1, 1};
    case psDashDotDot:
      return {3, 1, 1, 1, 1, 1};
    default:
      return {};
  }
}

const DashPattern& focusPattern() {
  static const DashPattern p = pattern({1, 1});
  return p;
}

// Pixels gathered into horizontal and vertical runs, drawn as one-pixel lines:
// far fewer paint calls than single points.
class PixelRuns {
 public:
  void add(int x, int y) {
    if (!runs_.empty()) {
      QLine& r = runs_.back();
      const int dx = x - r.x2(), dy = y - r.y2();
      const int rx = r.x2() - r.x1(), ry = r.y2() - r.y1();
      const bool alongX = dy == 0 && ry == 0 && (dx == 1 || dx == -1) && (rx == 0 || (rx > 0) == (dx > 0));
      const bool alongY = dx == 0 && rx == 0 && (dy == 1 || dy == -1) && (ry == 0 || (ry > 0) == (dy > 0));
      if (alongX || alongY) {
        r.setP2(QPoint(x, y));
        return;
      }
    }
    runs_.emplace_back(x, y, x, y);
  }
  void draw(QPainter& painter, const QColor& colour) const {
    if (runs_.empty()) return;
    QPen pen(colour);
    pen.setWidth(0);
    pen.setCapStyle(Qt::SquareCap);  // a run covers both its ends
    painter.setPen(pen);
    painter.drawLines(runs_.data(), int(runs_.size()));
  }
  void run(bool alongX, int from, int to, int minor) {
    const int step = to >= from ? 1 : -1;
    for (int i = from;; i += step) {
      if (alongX)
        add(i, minor);
      else
        add(minor, i);
      if (i == to) break;
    }
  }

 private:
  std::vector<QLine> runs_;
};

// The pixels stored straight into the image.
struct DirectPixels {
  uchar* bits;  // of canvas point (0, 0)
  qsizetype stride;
  QRgb value;
  explicit DirectPixels(const TDirectPixels& t)
      : bits(t.bits + qsizetype(t.dy) * t.stride + qsizetype(t.dx) * 4), stride(t.stride), value(t.value) {}
  QRgb* at(int x, int y) const { return reinterpret_cast<QRgb*>(bits + qsizetype(y) * stride) + x; }
  void add(int x, int y) const { *at(x, y) = value; }
  // Pixels From..To (either order) along x (or y) at Minor.
  void run(bool alongX, int from, int to, int minor) const {
    if (from > to) std::swap(from, to);
    if (alongX) {
      std::fill_n(at(from, minor), to - from + 1, value);
      return;
    }
    uchar* p = reinterpret_cast<uchar*>(at(minor, from));
    for (int i = from; i <= to; ++i, p += stride) *reinterpret_cast<QRgb*>(p) = value;
  }
};

// floor(a / b) for b > 0.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Appends the pixels of the line from a to b, without b, that lie in bounds and
// on the pattern. The minor coordinate is rounded half up from the end with the
// smaller major coordinate, so a line has the same pixels in both directions.
template <class Sink>
void linePixels(TPoint a, TPoint b, const QRect& bounds, const DashPattern& dash, int64_t& phase, Sink& out) {
  const int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  if (n == 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // Major and minor coordinates of the start, the canonical origin and the bounds.
  const int64_t aMaj = xMajor ? a.X : a.Y;
  const int64_t dMaj = xMajor ? dx : dy, dMin = xMajor ? dy : dx;
  const int64_t step = dMaj > 0 ? 1 : -1;
  const int64_t oMaj = dMaj > 0 ? aMaj : aMaj + dMaj;
  const int64_t oMin = dMaj > 0 ? (xMajor ? a.Y : a.X) : (xMajor ? a.Y : a.X) + dMin;
  const int64_t D = std::llabs(dMaj), M = dMaj > 0 ? dMin : -dMin;
  const int64_t loMaj = xMajor ? bounds.left() : bounds.top(), hiMaj = xMajor ? bounds.right() : bounds.bottom();
  const int64_t loMin = xMajor ? bounds.top() : bounds.left(), hiMin = xMajor ? bounds.bottom() : bounds.right();
  int64_t iLo, iHi;
  if (step > 0) {
    iLo = std::max<int64_t>(0, loMaj - aMaj);
    iHi = std::min<int64_t>(n - 1, hiMaj - aMaj);
  } else {
    iLo = std::max<int64_t>(0, aMaj - hiMaj);
    iHi = std::min<int64_t>(n - 1, aMaj - loMaj);
  }
  if (iLo > iHi) {
    phase += n;
    return;
  }
  const bool solid = dash.period == 0;
  if (M == 0 && solid) {  // along an axis: one run
    if (oMin >= loMin && oMin <= hiMin) out.run(xMajor, int(aMaj + step * iLo), int(aMaj + step * iHi), int(oMin));
    phase += n;
    return;
  }
  if (M == 0) {  // dashed along an axis (a grid line): one run per dash
    if (oMin >= loMin && oMin <= hiMin) {
      for (int64_t i = iLo; i <= iHi;) {
        int64_t p = (phase + i) % dash.period;
        size_t k = 0;
        while (p >= dash.lengths[k]) p -= dash.lengths[k++];
        const int64_t len = std::min<int64_t>(dash.lengths[k] - p, iHi - i + 1);
        if (k % 2 == 0) out.run(xMajor, int(aMaj + step * i), int(aMaj + step * (i + len - 1)), int(oMin));
        i += len;
      }
    }
    phase += n;
    return;
  }
  // minor = oMin + floor((2 * (maj - oMaj) * M + D) / (2 * D)), kept as quotient
  // and remainder while maj moves by one step (|M| <= D: one carry at most).
  const int64_t twoD = 2 * D, stepNum = 2 * M * step;
  int64_t maj = aMaj + step * iLo;
  int64_t num = 2 * (maj - oMaj) * M + D;
  int64_t q = floorDiv(num, twoD);
  int64_t r = num - q * twoD;
  if constexpr (std::is_same_v<Sink, DirectPixels>) {
    if (solid) {
      // The same steps as below, walked through the image by byte offsets (a
      // curve's trace is mostly such lines; no multiply and no pattern per pixel).
      const qsizetype majBytes = xMajor ? qsizetype(sizeof(QRgb)) : out.stride;
      const qsizetype minBytes = xMajor ? out.stride : qsizetype(sizeof(QRgb));
      const qsizetype majStep = step > 0 ? majBytes : -majBytes;
      int64_t minor = oMin + q;
      qsizetype off = qsizetype(maj) * majBytes + qsizetype(minor) * minBytes;
      for (int64_t i = iLo; i <= iHi; ++i) {
        if (minor >= loMin && minor <= hiMin) *reinterpret_cast<QRgb*>(out.bits + off) = out.value;
        off += majStep;
        r += stepNum;
        if (r >= twoD) {
          r -= twoD;
          ++minor;
          off += minBytes;
        } else if (r < 0) {
          r += twoD;
          --minor;
          off -= minBytes;
        }
      }
      phase += n;
      return;
    }
  }
  for (int64_t i = iLo; i <= iHi; ++i) {
    if (solid || dash.on(phase + i)) {
      const int64_t minor = oMin + q;
      if (minor >= loMin && minor <= hiMin) {
        if (xMajor)
          out.add(int(maj), int(minor));
        else
          out.add(int(minor), int(maj));
      }
    }
    maj += step;
    r += stepNum;
    if (r >= twoD) {
      r -= twoD;
      ++q;
    } else if (r < 0) {
      r += twoD;
      --q;
    }
  }
  phase += n;
}

QRect exclusiveRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
// The rectangle QPainter outlines through the pixels Left..Right - 1, Top..Bottom - 1.
QRect outlineRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1); }
TRect normalised(const TRect& r) {
  return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
               std::max(r.Top, r.Bottom)};
}
bool emptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

QPolygon qpolygon(std::span<const TPoint> points) {
  QPolygon p;
  p.reserve(qsizetype(points.size()));
  for (const TPoint& pt : points) p << QPoint(pt.X, pt.Y);
  return p;
}

QColor qcolor(TColor c) { return ToQColor(c); }

// Advances of texts in one font, kept per thread: a graph measures the same
// labels at every redraw, and shaping them is most of the cost of a label.
// FontKey: the font's key, made here on first use.
int32_t cachedAdvance(std::string& FontKey, const QFont& Font, const QFontMetrics& Metrics, const std::string& Text) {
  thread_local std::unordered_map<std::string, int32_t> known;
  if (FontKey.empty()) {
    FontKey = Font.key().toStdString();
    FontKey.push_back('\0');
  }
  // The key is made in a kept string: a font key and a label take a heap block.
  thread_local std::string key;
  key.assign(FontKey);
  key += Text;
  if (auto it = known.find(key); it != known.end()) return it->second;
  const int32_t w = Metrics.horizontalAdvance(QString::fromStdString(Text));
  if (known.size() >= 8192) known.clear();
  known.emplace(key, w);
  return w;
}


// What is kept per thread of fonts and laid-out texts. These hold font
// engines: once the application is gone (the main thread's caches end after
// it), freeing them may touch font data that is already freed, so they are
// left as they are then.
template <class Map>
struct TFontDataCache {
  Map Known;
  ~TFontDataCache() {
    static auto* left = new std::vector<Map*>;  // reachable: no leak reported
    if (!QCoreApplication::instance()) left->push_back(new Map(std::move(Known)));
  }
};

// Laid-out texts per font, kept per thread: a graph draws the same labels at
// every redraw, and laying them out again is most of the cost of drawing one.
using TLayouts = std::unordered_map<std::string, QStaticText>;
using TLayoutCache = TFontDataCache<TLayouts>;

const QStaticText& cachedLayout(const std::string& FontKey, const QFont& Font, const std::string& Text) {
  thread_local TLayoutCache cache;
  TLayouts& known = cache.Known;
  thread_local std::string key;  // as in cachedAdvance
  key.assign(FontKey);
  key += Text;
  if (auto it = known.find(key); it != known.end()) return it->second;
  if (known.size() >= 2048) known.clear();
  QStaticText t(QString::fromStdString(Text));
  t.setTextFormat(Qt::PlainText);
  t.setPerformanceHint(QStaticText::AggressiveCaching);
  t.prepare(QTransform(), Font);
  return known.emplace(key, std::move(t)).first->second;
}

}  // namespace

struct GraphCanvas::State {
  TCanvasDrawState draw;
  TPoint origin;
  TPoint penPos;
  std::optional<TRect> clip;
};

// The Qt font of the last font used and its metrics.
struct GraphCanvas::Cache {
  bool valid = false;
  TCanvasFont font;
  int32_t ppi = 0;
  QFont qfont;
  std::shared_ptr<const QFontMetrics> metrics;
  double ascentF = 0.0;  // unrounded, where kept layouts put their baseline
  std::string key;  // of qfont, for the advances kept
  bool directImage = false;  // one-pixel lines may be stored into the image itself
};

// ---------------------------------------------------------------- set-up

GraphCanvas::GraphCanvas() { init(nullptr); }

GraphCanvas::GraphCanvas(QPaintDevice& Device) {
  ownPainter_ = std::make_unique<QPainter>(&Device);
  init(ownPainter_->isActive() ? ownPainter_.get() : nullptr);
}

GraphCanvas::GraphCanvas(QPainter& Painter) { init(Painter.isActive() ? &Painter : nullptr); }

GraphCanvas::~GraphCanvas() {
  if (painter_) {
    painter_->restore();  // the base state
    painter_->restore();  // the state the painter came with
  }
  if (ownPainter_) ownPainter_->end();
}

void GraphCanvas::init(QPainter* painter) {
  ppi_ = GetScreenPixelsPerInch();
  cache_ = std::make_unique<Cache>();
  painter_ = painter;
  if (!painter_) return;
  QPaintDevice* device = painter_->device();
  const int type = device ? device->devType() : 0;
  if (type == QInternal::Image) image_ = static_cast<QImage*>(device);
  const QTransform t = painter_->transform();
  const bool integralShift = t.type() <= QTransform::TxTranslate && t.dx() == std::trunc(t.dx()) &&
                             t.dy() == std::trunc(t.dy());
  raster_ = (type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget) && integralShift &&
            device->devicePixelRatioF() == 1.0;
  // The device's pixels in the coordinates the canvas draws in (before the origin).
  if (device) surface_ = t.inverted().mapRect(QRect(0, 0, device->width(), device->height()));
  const QImage::Format format = image_ ? image_->format() : QImage::Format_Invalid;
  cache_->directImage = raster_ && image_ && !painter_->hasClipping() && painter_->paintEngine() &&
                 painter_->paintEngine()->type() == QPaintEngine::Raster &&
                 (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                  format == QImage::Format_ARGB32_Premultiplied);
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_->setBackgroundMode(Qt::TransparentMode);
  painter_->save();
}

void GraphCanvas::SetPpi(int32_t Ppi) {
  if (Ppi > 0) ppi_ = Ppi;
}

int32_t GraphCanvas::FontPixelHeight() const {
  // a damaged style's size of -2^31 has no positive counterpart
  const int32_t size = Font.Size == INT32_MIN ? INT32_MAX : Font.Size < 0 ? -Font.Size : Font.Size;
  return std::max(1, MulDiv(size, ppi_, 72));
}

std::string GraphCanvas::ResolveFontFamily(const std::string& Name) {
  static std::mutex lock;
  static std::map<std::string, std::string> resolved;
  const std::lock_guard<std::mutex> guard(lock);
  auto it = resolved.find(Name);
  if (it != resolved.end()) return it->second;
  std::string family = kFallbackFamily;
  if (!Name.empty() && QFontDatabase::hasFamily(QString::fromStdString(Name))) family = Name;
  resolved.emplace(Name, family);
  return family;
}

namespace {

// A Qt font with its metrics and key, kept per thread: every canvas of a
// redraw asks for the same few fonts, and making one (font engine, metrics,
// key text) cost more than measuring all labels.
struct TFontEntry {
  QFont Font;
  std::shared_ptr<const QFontMetrics> Metrics;
  double AscentF = 0.0;
  std::string Key;
};
using TFonts = std::unordered_map<std::string, TFontEntry>;

const TFontEntry& cachedFont(const std::string& Family, int32_t PixelHeight, TFontStyles Style) {
  thread_local TFontDataCache<TFonts> cache;
  std::string key = Family;
  key.push_back('\0');
  key += std::to_string(PixelHeight);
  key.push_back('/');
  key += std::to_string(int(Style));
  if (auto it = cache.Known.find(key); it != cache.Known.end()) return it->second;
  if (cache.Known.size() >= 256) cache.Known.clear();  // canvases hold what they use
  QFont f(QString::fromStdString(Family));
  f.setPixelSize(PixelHeight);
  f.setWeight((Style & fsBold) ? QFont::Bold : QFont::Normal);
  f.setItalic(Style & fsItalic);
  f.setUnderline(Style & fsUnderline);
  f.setStrikeOut(Style & fsStrikeOut);
  f.setKerning(false);  // advances add up as in the original measurements
  TFontEntry e;
  e.Font = f;
  e.Metrics = std::make_shared<const QFontMetrics>(f);
  e.AscentF = QFontMetricsF(f).ascent();
  e.Key = f.key().toStdString();
  e.Key.push_back('\0');
  return cache.Known.emplace(std::move(key), std::move(e)).first->second;
}

}  // namespace

QFont GraphCanvas::QtFont() const {
  Cache& c = *cache_;
  TCanvasFont key = Font;
  key.Color = clBlack;  // colour and turn are applied when drawing
  key.Orientation = 0;
  if (!c.valid || c.font != key || c.ppi != ppi_) {
    const TFontEntry& e = cachedFont(ResolveFontFamily(Font.Name), FontPixelHeight(), Font.Style);
    c.qfont = e.Font;
    c.metrics = e.Metrics;
    c.ascentF = e.AscentF;
    c.key = e.Key;
    c.font = key;
    c.ppi = ppi_;
    c.valid = true;
  }
  return c.qfont;
}

// ---------------------------------------------------------------- geometry and state

void GraphCanvas::applyGeometry() {
  if (!painter_) return;
  painter_->restore();
  painter_->save();
  painter_->translate(-origin_.X, -origin_.Y);
  if (clip_) {
    const TRect c = *clip_;
    const QRect r(c.Left + origin_.X, c.Top + origin_.Y, std::max(0, c.Right - c.Left), std::max(0, c.Bottom - c.Top));
    painter_->setClipRect(r, Qt::IntersectClip);
  }
}

void GraphCanvas::SetWindowOrigin(int32_t X, int32_t Y) {
  if (origin_ == TPoint{X, Y}) return;
  origin_ = TPoint{X, Y};
  applyGeometry();
}

void GraphCanvas::SetClipRect(const TRect& R) {
  clip_ = TRect{R.Left - origin_.X, R.Top - origin_.Y, R.Right - origin_.X, R.Bottom - origin_.Y};
  applyGeometry();
}

void GraphCanvas::IntersectClipRect(const TRect& R) {
  const TRect r{R.Left - origin_.X, R.Top - origin_.Y, R.Right - origin_.X, R.Bottom - origin_.Y};
  if (clip_)
    clip_ = TRect{std::max(clip_->Left, r.Left), std::max(clip_->Top, r.Top), std::min(clip_->Right, r.Right),
                  std::min(clip_->Bottom, r.Bottom)};
  else
    clip_ = r;
  applyGeometry();
}

void GraphCanvas::ClearClip() {
  if (!clip_) return;
  clip_.reset();
  applyGeometry();
}

std::optional<TRect> GraphCanvas::ClipRect() const {
  if (!clip_) return std::nullopt;
  return TRect{clip_->Left + origin_.X, clip_->Top + origin_.Y, clip_->Right + origin_.X, clip_->Bottom + origin_.Y};
}

void GraphCanvas::SaveState() {
  saved_.push_back(State{*this, origin_, penPos_, clip_});
}

void GraphCanvas::RestoreState() {
  if (saved_.empty()) return;
  const State s = saved_.back();
  saved_.pop_back();
  static_cast<TCanvasDrawState&>(*this) = s.draw;
  penPos_ = s.penPos;
  if (s.origin != origin_ || s.clip != clip_) {
    origin_ = s.origin;
    clip_ = s.clip;
    applyGeometry();
  }
}

// ---------------------------------------------------------------- recording

void GraphCanvas::record(TCanvasOp op, std::vector<TPoint> points, const TRect& rect, const std::string& text,
                         TColor color, TTextSize imageSize) {
  if (!recording_) return;
  TCanvasCall c;
  c.Op = op;
  c.Points = std::move(points);
  c.Rect = rect;
  c.Text = text;
  c.Color = color;
  c.ImageSize = imageSize;
  static_cast<TCanvasDrawState&>(c) = *this;
  c.Clip = ClipRect();
  c.WindowOrigin = origin_;
  recording_->push_back(std::move(c));
}

std::vector<TCanvasCall> RecordingCanvas::CallsOf(TCanvasOp Op) const {
  std::vector<TCanvasCall> out;
  for (const TCanvasCall& c : calls_)
    if (c.Op == Op) out.push_back(c);
  return out;
}

// ---------------------------------------------------------------- pens and brushes

bool GraphCanvas::penVisible() const { return Pen.Style != psClear; }
bool GraphCanvas::brushVisible() const { return Brush.Style != bsClear; }
bool GraphCanvas::thinPen() const { return Pen.Width <= 1; }

void GraphCanvas::applyPen() {
  if (!penVisible()) {
    painter_->setPen(Qt::NoPen);
    return;
  }
  QPen p(qcolor(Pen.Color));
  if (thinPen()) {
    thinWidth(p);
    p.setCapStyle(Qt::SquareCap);
    const DashPattern& d = cosmeticPattern(Pen.Style);
    if (d.period) p.setDashPattern(QList<qreal>(d.lengths.begin(), d.lengths.end()));
  } else {
    p.setWidth(Pen.Width);
    p.setJoinStyle(Qt::RoundJoin);
    const QList<qreal> d = geometricPattern(Pen.Style);
    p.setCapStyle(d.isEmpty() ? Qt::RoundCap : Qt::FlatCap);
    if (!d.isEmpty()) p.setDashPattern(d);
  }
  painter_->setPen(p);
}

// One pixel of the canvas' own coordinates. A cosmetic pen (one device pixel)
// would shrink to a hairline wherever the drawing is scaled to a finer device:
// a picture played on a printer, a PDF or an image at twice the size.
void GraphCanvas::thinWidth(QPen& Pen) const {
  if (raster_)
    Pen.setWidth(0);
  else
    Pen.setWidthF(1.0);
}

void GraphCanvas::applyNoPen() { painter_->setPen(Qt::NoPen); }

void GraphCanvas::applyBrush() {
  if (brushVisible())
    painter_->setBrush(qcolor(Brush.Color));
  else
    painter_->setBrush(Qt::NoBrush);
}

namespace {

// Pixels may be stored straight into the image when Qt would only replace them:
// an RGB32/ARGB32 image without a clip of the painter's own (ours is in the
// bounds), a plain integral shift, full opacity and source-over (the colours
// are opaque). Bounds must lie on the image.
bool directTarget(QPainter* painter, const QImage* image, bool direct, TColor color, const QRect& bounds,
                  TDirectPixels& out) {
  if (!direct || painter->opacity() != 1.0 ||
      painter->compositionMode() != QPainter::CompositionMode_SourceOver)
    return false;
  const QTransform t = painter->transform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
    return false;
  out.dx = int(t.dx());
  out.dy = int(t.dy());
  const QRect onImage = bounds.translated(out.dx, out.dy);
  if (!QRect(0, 0, image->width(), image->height()).contains(onImage)) return false;
  // constBits: the painter holds the image's pixels; no detach behind its back.
  out.bits = const_cast<uchar*>(image->constBits());
  out.stride = image->bytesPerLine();
  out.value = qcolor(color).rgba() | 0xFF000000u;
  return true;
}

}  // namespace

// Lines of one-pixel pens drawn pixel by pixel, so that end points are left out
// or drawn exactly and the dashes follow the pen styles.
void GraphCanvas::rasterLines(std::span<const TPoint> points, bool closed, bool withEnd, TColor color, bool styled) {
  if (points.empty()) return;
  QRect bounds = surface_;
  if (clip_) bounds &= exclusiveRect(*clip_);
  bounds.translate(origin_.X, origin_.Y);
  if (bounds.isEmpty()) return;
  const DashPattern& dash = styled ? cosmeticPattern(Pen.Style) : cosmeticPattern(psSolid);
  auto run = [&](auto& px) {
    int64_t phase = 0;
    for (size_t i = 1; i < points.size(); ++i) linePixels(points[i - 1], points[i], bounds, dash, phase, px);
    if (closed && points.size() > 1) linePixels(points.back(), points.front(), bounds, dash, phase, px);
    if (withEnd && !closed) {
      const TPoint& e = points.back();
      if (dash.on(phase) && bounds.contains(e.X, e.Y)) px.add(e.X, e.Y);
    }
  };
  TDirectPixels direct;
  if (directTarget(painter_, image_, cache_->directImage, color, bounds, direct)) {
    DirectPixels px(direct);
    run(px);
    return;
  }
  PixelRuns px;
  run(px);
  px.draw(*painter_, qcolor(color));
}

void GraphCanvas::qtLines(std::span<const TPoint> points, bool closed) {
  applyPen();
  const QPolygon poly = qpolygon(points);
  if (closed)
    painter_->drawPolygon(poly);
  else if (poly.size() == 2)
    painter_->drawLine(poly[0], poly[1]);
  else
    painter_->drawPolyline(poly);
}

// ---------------------------------------------------------------- lines and shapes

void GraphCanvas::MoveTo(int32_t X, int32_t Y) { penPos_ = TPoint{X, Y}; }

void GraphCanvas::LineTo(int32_t X, int32_t Y) {
  const TPoint from = penPos_, to{X, Y};
  penPos_ = to;
  record(TCanvasOp::LineTo, {from, to});
  if (!painter_ || !penVisible() || from == to) return;
  const TPoint pts[] = {from, to};
  if (raster_ && thinPen())
    rasterLines(pts, false, false, Pen.Color, true);
  else
    qtLines(pts, false);
}

void GraphCanvas::inclusiveLines(std::span<const TPoint> points, TColor color) {
  if (!painter_ || points.empty()) return;
  if (raster_) {
    rasterLines(points, false, true, color, false);
    return;
  }
  QPen pen(qcolor(color));
  thinWidth(pen);
  pen.setCapStyle(Qt::SquareCap);
  painter_->setPen(pen);
  if (points.size() == 1)
    painter_->drawPoint(points[0].X, points[0].Y);
  else
    painter_->drawPolyline(qpolygon(points));
}

void GraphCanvas::LineInclusive(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color) {
  const TPoint pts[] = {{X1, Y1}, {X2, Y2}};
  record(TCanvasOp::LineInclusive, {pts[0], pts[1]}, {}, {}, Color);
  inclusiveLines(pts, Color);
}

void GraphCanvas::PolylineInclusive(std::span<const TPoint> Points, TColor Color) {
  record(TCanvasOp::PolylineInclusive, {Points.begin(), Points.end()}, {}, {}, Color);
  inclusiveLines(Points, Color);
}

void GraphCanvas::Polyline(std::span<const TPoint> Points) {
  record(TCanvasOp::Polyline, {Points.begin(), Points.end()});
  if (!painter_ || Points.size() < 2 || !penVisible()) return;
  if (raster_ && thinPen())
    rasterLines(Points, false, false, Pen.Color, true);
  else
    qtLines(Points, false);
}

void GraphCanvas::Polygon(std::span<const TPoint> Points) {
  record(TCanvasOp::Polygon, {Points.begin(), Points.end()});
  if (!painter_ || Points.size() < 2) return;
  const QPolygon poly = qpolygon(Points);
  if (raster_ && thinPen()) {
    if (brushVisible()) {
      applyNoPen();
      applyBrush();
      painter_->drawPolygon(poly);
    }
    if (penVisible()) rasterLines(Points, true, false, Pen.Color, true);
  } else {
    applyPen();
    applyBrush();
    painter_->drawPolygon(poly);
  }
}

void GraphCanvas::PolyBezier(std::span<const TPoint> Points) {
  record(TCanvasOp::PolyBezier, {Points.begin(), Points.end()});
  if (!painter_ || Points.size() < 4 || !penVisible()) return;
  QPainterPath path(QPointF(Points[0].X, Points[0].Y));
  for (size_t i = 1; i + 2 < Points.size(); i += 3)
    path.cubicTo(Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y, Points[i + 2].X, Points[i + 2].Y);
  applyPen();
  painter_->setBrush(Qt::NoBrush);
  painter_->drawPath(path);
}

void GraphCanvas::Rectangle(const TRect& R) {
  record(TCanvasOp::Rectangle, {}, R);
  const TRect r = normalised(R);
  if (!painter_ || emptyRect(r)) return;
  if (!penVisible()) {
    // Without a pen the filled area is one pixel smaller in each direction.
    if (brushVisible()) painter_->fillRect(outlineRect(r), qcolor(Brush.Color));
    return;
  }
  if (raster_ && thinPen()) {
    if (brushVisible()) painter_->fillRect(exclusiveRect(r), qcolor(Brush.Color));
    const TPoint corners[] = {{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
    rasterLines(corners, true, false, Pen.Color, true);
    if (r.Right - r.Left == 1 && r.Bottom - r.Top == 1) rasterLines(std::span(corners, 1), false, true, Pen.Color, true);
    return;
  }
  applyPen();
  applyBrush();
  painter_->drawRect(outlineRect(r));
}

void GraphCanvas::RoundRect(const TRect& R, int32_t CornerWidth, int32_t CornerHeight) {
  record(TCanvasOp::RoundRect, {TPoint{CornerWidth, CornerHeight}}, R);
  const TRect r = normalised(R);
  if (!painter_ || emptyRect(r)) return;
  applyPen();
  applyBrush();
  painter_->drawRoundedRect(outlineRect(r), CornerWidth / 2.0, CornerHeight / 2.0);
}

void GraphCanvas::FillRect(const TRect& R) {
  record(TCanvasOp::FillRect, {}, R);
  if (!painter_ || emptyRect(R) || !brushVisible()) return;
  painter_->fillRect(exclusiveRect(R), qcolor(Brush.Color));
}

void GraphCanvas::FrameRect(const TRect& R) {
  record(TCanvasOp::FrameRect, {}, R);
  if (!painter_ || emptyRect(R) || !brushVisible()) return;
  const QColor c = qcolor(Brush.Color);
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  painter_->fillRect(QRect(R.Left, R.Top, w, 1), c);
  painter_->fillRect(QRect(R.Left, R.Bottom - 1, w, 1), c);
  painter_->fillRect(QRect(R.Left, R.Top, 1, h), c);
  painter_->fillRect(QRect(R.Right - 1, R.Top, 1, h), c);
}

void GraphCanvas::Ellipse(const TRect& R) {
  record(TCanvasOp::Ellipse, {}, R);
  const TRect r = normalised(R);
  if (!painter_ || emptyRect(r)) return;
  applyPen();
  applyBrush();
  painter_->drawEllipse(outlineRect(r));
}

void GraphCanvas::Arc(const TRect& R, const TPoint& Start, const TPoint& End) {
  record(TCanvasOp::Arc, {Start, End}, R);
  const TRect r = normalised(R);
  if (!painter_ || emptyRect(r) || !penVisible()) return;
  const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
  const double a1 = std::atan2(cy - Start.Y, Start.X - cx) * 180.0 / std::numbers::pi;
  const double a2 = std::atan2(cy - End.Y, End.X - cx) * 180.0 / std::numbers::pi;
  double span = a2 - a1;
  while (span <= 0) span += 360.0;
  applyPen();
  painter_->setBrush(Qt::NoBrush);
  painter_->drawArc(outlineRect(r), int(std::lround(a1 * 16)), int(std::lround(span * 16)));
}

void GraphCanvas::DrawFocusRect(const TRect& R) {
  record(TCanvasOp::FocusRect, {}, R);
  const TRect r = normalised(R);
  if (!painter_ || emptyRect(r)) return;
  if (raster_) {
    QRect bounds = surface_;
    if (clip_) bounds &= exclusiveRect(*clip_);
    bounds.translate(origin_.X, origin_.Y);
    const TPoint corners[] = {{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
    PixelRuns px;
    int64_t phase = 0;
    for (size_t i = 0; i < 4; ++i) linePixels(corners[i], corners[(i + 1) % 4], bounds, focusPattern(), phase, px);
    px.draw(*painter_, qcolor(Pen.Color));
    return;
  }
  QPen pen(qcolor(Pen.Color));
  thinWidth(pen);
  pen.setStyle(Qt::DotLine);
  painter_->setPen(pen);
  painter_->setBrush(Qt::NoBrush);
  painter_->drawRect(outlineRect(r));
}

// ---------------------------------------------------------------- pixels and pictures

TColor GraphCanvas::Pixel(int32_t X, int32_t Y) const {
  const int64_t sx = int64_t(X) - origin_.X, sy = int64_t(Y) - origin_.Y;
  if (clip_ && (sx < clip_->Left || sx >= clip_->Right || sy < clip_->Top || sy >= clip_->Bottom))
    return clInvalidPixel;
  const QImage* source = pixelSource_ ? pixelSource_ : pixelProvider_ ? pixelProvider_() : nullptr;
  const QImage* img = source ? source : image_;
  if (!img) return clInvalidPixel;
  int64_t px = sx, py = sy;
  if (!source && painter_) {
    // The device pixel under the point (a borrowed painter may be shifted).
    const QTransform t = painter_->transform();
    px = X + int64_t(t.dx());
    py = Y + int64_t(t.dy());
  }
  if (px < 0 || py < 0 || px >= img->width() || py >= img->height()) return clInvalidPixel;
  const QRgb c = img->pixel(int(px), int(py));
  return RGBColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
}

void GraphCanvas::SetPixel(int32_t X, int32_t Y, TColor Color) {
  record(TCanvasOp::SetPixel, {TPoint{X, Y}}, {}, {}, Color);
  if (!painter_) return;
  painter_->fillRect(QRect(X, Y, 1, 1), qcolor(Color));
}

QImage GraphCanvas::WithTransparentColour(const QImage& Picture, TColor TransparentColour) {
  QImage out = Picture.convertToFormat(QImage::Format_ARGB32);
  const TColor key = ColorToRGB(TransparentColour);
  const QRgb rgb = qRgb(int(key & 0xFF), int((key >> 8) & 0xFF), int((key >> 16) & 0xFF)) & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == rgb) line[x] = 0;
  }
  return out;
}

void GraphCanvas::Draw(int32_t X, int32_t Y, const QImage& Picture, TColor TransparentColour) {
  record(TCanvasOp::Draw, {TPoint{X, Y}}, {}, {}, TransparentColour, TTextSize{Picture.width(), Picture.height()});
  if (!painter_ || Picture.isNull()) return;
  if (TransparentColour == clNone)
    painter_->drawImage(QPoint(X, Y), Picture);
  else
    painter_->drawImage(QPoint(X, Y), WithTransparentColour(Picture, TransparentColour));
}

void GraphCanvas::StretchDraw(const TRect& R, const QImage& Picture, TColor TransparentColour) {
  record(TCanvasOp::StretchDraw, {}, R, {}, TransparentColour, TTextSize{Picture.width(), Picture.height()});
  if (!painter_ || Picture.isNull() || emptyRect(R)) return;
  if (TransparentColour == clNone)
    painter_->drawImage(exclusiveRect(R), Picture);
  else
    painter_->drawImage(exclusiveRect(R), WithTransparentColour(Picture, TransparentColour));
}

void GraphCanvas::DrawPicture(const TRect& R, const QPicture& Picture) {
  record(TCanvasOp::DrawPicture, {}, R);
  const QRect src = Picture.boundingRect();
  if (!painter_ || emptyRect(R) || src.width() <= 0 || src.height() <= 0) return;
  painter_->save();
  painter_->translate(R.Left, R.Top);
  painter_->scale(double(R.Right - R.Left) / src.width(), double(R.Bottom - R.Top) / src.height());
  painter_->translate(-src.topLeft());
  PlayPicture(*painter_, Picture);
  painter_->restore();
}

// ---------------------------------------------------------------- text

void GraphCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  record(TCanvasOp::TextOut, {TPoint{X, Y}}, {}, Text);
  if (!painter_ || Text.empty()) return;
  const QFont f = QtFont();
  const QFontMetrics& fm = *cache_->metrics;
  const int w = cachedAdvance(cache_->key, cache_->qfont, *cache_->metrics, Text);
  const int ascent = fm.ascent(), height = fm.height();
  int dx = 0;
  switch (TextAlign & ta_Center) {
    case ta_Center:
      dx = -w / 2;
      break;
    case ta_Right:
      dx = -w;
      break;
    default:
      break;
  }
  int top = 0;  // the cell's top relative to the reference point
  switch (TextAlign & ta_Baseline) {
    case ta_Baseline:
      top = -ascent;
      break;
    case ta_Bottom:
      top = -height;
      break;
    default:
      break;
  }
  painter_->save();
  painter_->translate(X, Y);
  if (Font.Orientation % 3600 != 0) painter_->rotate(-Font.Orientation / 10.0);
  if (BkMode == bk_Opaque) painter_->fillRect(QRect(dx, top, w, height), qcolor(BkColor));
  painter_->setFont(f);
  painter_->setPen(qcolor(Font.Color));
  if (painter_->paintEngine() && painter_->paintEngine()->type() == QPaintEngine::Raster &&
      !(Font.Style & (fsUnderline | fsStrikeOut))) {
    // The same glyphs at the same baseline, without shaping the text again
    // (kept layouts draw no lines under or through the text).
    const QStaticText& L = cachedLayout(cache_->key, f, Text);
    painter_->drawStaticText(QPointF(dx, top + ascent - cache_->ascentF), L);
  } else {
    painter_->drawText(dx, top + ascent, QString::fromStdString(Text));
  }
  painter_->restore();
}

void GraphCanvas::TextRect(const TRect& R, int32_t X, int32_t Y, const std::string& Text) {
  std::vector<TCanvasCall>* rec = recording_;
  record(TCanvasOp::TextRect, {TPoint{X, Y}}, R, Text);
  recording_ = nullptr;
  const std::optional<TRect> clip = clip_;
  IntersectClipRect(R);
  TextOut(X, Y, Text);
  clip_ = clip;
  applyGeometry();
  recording_ = rec;
}

int32_t GraphCanvas::TextWidth(const std::string& Text) const {
  QtFont();
  return cachedAdvance(cache_->key, cache_->qfont, *cache_->metrics, Text);
}

int32_t GraphCanvas::TextHeight(const std::string& Text) const { return TextExtent(Text).Height; }

TTextSize GraphCanvas::TextExtent(const std::string& Text) const {
  QtFont();
  return TTextSize{cachedAdvance(cache_->key, cache_->qfont, *cache_->metrics, Text), cache_->metrics->height()};
}

TCanvasTextMetric GraphCanvas::TextMetric() const {
  QtFont();
  const QFontMetrics& fm = *cache_->metrics;
  return TCanvasTextMetric{fm.height(), fm.ascent(), fm.descent(), fm.averageCharWidth()};
}

}  // namespace kelo
