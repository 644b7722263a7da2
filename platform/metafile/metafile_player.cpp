/*
 * Replays the records of a parsed metafile on a QPainter, scaled to a target rectangle. Player
 * walks the record list once: setUpTarget fixes the mapping, then emf or wmf decodes each record,
 * and the result either changes the drawing state dc_ or draws at once. The painter's transform,
 * clip, pen and brush are derived from dc_, so code that changes those parts must call apply or
 * applyTransformOnly afterwards. Each record handler checks the record's length before it reads a
 * field. MetafileToPicture runs the whole path from bytes to a QPicture.
 */
#include "platform/metafile/metafile_player.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/metafile/metafile_format.h"

namespace kelo::platform {

using namespace metafile;

namespace {

// Limits on what a file can make the player allocate: saved states, and the pixels and side length
// of one bitmap. The pixel limit is 16 * 1048576 = 16777216, so 4096 x 4096 still passes.
constexpr size_t MaxSavedStates = 1000;
constexpr int64_t MaxImagePixels = int64_t(16) << 20;
constexpr int MaxImageSide = 32768;

// Red is in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
// 255.
QColor fromColorRef(uint32_t C) { return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)); }

// A GDI object of the handle table.
struct Obj {
  enum Kind { None, Pen, Brush, Font } K = None;
  QPen P;
  QBrush B;
  QFont F;
  int32_t FontHeight = 0, Escapement = 0;
};

// Everything that a save record keeps and a restore record brings back, copied as a whole. A new
// piece of drawing state belongs here if it has to follow save and restore; the members start with
// the values that hold before the first record.
struct DcState {
  QPen Pen{QColor(Qt::black), 0};
  QBrush Brush{Qt::white};
  QFont Font;
  int32_t FontHeight = 12, Escapement = 0;
  QColor TextColour{Qt::black}, BkColour{Qt::white};
  int32_t BkMode = BK_OPAQUE;
  uint32_t TextAlign = 0;
  Qt::FillRule Fill = Qt::OddEvenFill;
  int32_t MapMode = MM_TEXT;
  QPointF WinOrg{0, 0}, WinExt{1, 1}, VpOrg{0, 0}, VpExt{1, 1};
  bool HasWinExt = false;
  bool Clipped = false;
  QPainterPath Clip;  // in target coordinates
  QPointF Current{0, 0};
};

// Splits Style into dash, cap and join bits. For example 0x12201 has dash 1 (PS_DASH), cap 0x200
// (flat) and join 0x2000 (miter). Entries matters for PS_USERSTYLE alone, and with fewer than two
// entries such a pen stays solid.
QPen penOf(uint32_t Style, int32_t Width, uint32_t Colour, const std::vector<uint32_t>& Entries) {
  const uint32_t dash = Style & PS_STYLE_MASK;
  if (dash == PS_NULL) return QPen(Qt::NoPen);
  QPen p(fromColorRef(Colour));
  // Widths of 0 and 1 are one device pixel; wider pens are in logical units.
  if (Width <= 1) {
    // A cosmetic pen ignores the painter's transform, which keeps the line one pixel wide at any
    // scale. Zero and negative widths from a file end up here too.
    p.setWidth(0);
    p.setCosmetic(true);
  } else {
    p.setWidthF(std::min(Width, 32000));
  }
  const uint32_t cap = Style & 0xF00, join = Style & 0xF000;
  p.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
  p.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
  switch (dash) {
    case PS_DASH: p.setStyle(Qt::DashLine); break;
    case PS_DOT: p.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
    case PS_USERSTYLE:
      if (Entries.size() >= 2) {
        // Qt counts dash lengths in pen widths, so the entries are divided by the width: width 4
        // with entries 12 and 4 gives 3 and 1. The floor of 0.5 keeps a zero entry from becoming
        // an empty dash.
        const double unit = std::max(1, Width);
        QList<qreal> d;
        for (size_t i = 0; i + 1 < Entries.size() + (Entries.size() % 2 == 0 ? 1 : 0) && i < 16; ++i)
          d.push_back(std::max(0.5, Entries[i] / unit));
        if (d.size() % 2 != 0) d.push_back(d.back());
        p.setDashPattern(d);
      }
      break;
    default: break;
  }
  return p;
}

QBrush brushOf(uint32_t Style, uint32_t Colour, uint32_t Hatch) {
  if (Style == BS_NULL) return QBrush(Qt::NoBrush);
  if (Style == 2) {  // BS_HATCHED
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // A hatch number beyond the six known patterns falls back to a solid fill instead of reading
    // past the array.
    return QBrush(fromColorRef(Colour), Hatch < 6 ? hatches[Hatch] : Qt::SolidPattern);
  }
  return QBrush(fromColorRef(Colour));
}

// Leaves the size unset, because it depends on the transform in force when text is drawn; text()
// sets it then. Weight 0 means "no preference" and becomes 400, and the clamp keeps other values
// within the 1 to 1000 that QFont accepts.
QFont fontOf(int32_t Weight, bool Italic, bool Underline, bool StrikeOut, const QString& Face) {
  QFont f(Face.isEmpty() ? QStringLiteral("DejaVu Sans") : Face);
  f.setWeight(QFont::Weight(std::clamp(Weight == 0 ? 400 : Weight, 1, 1000)));
  f.setItalic(Italic);
  f.setUnderline(Underline);
  f.setStrikeOut(StrikeOut);
  return f;
}

// An index not listed here yields kind None, which selectObject ignores, so selecting such a stock
// object keeps the current pen, brush and font.
Obj stockObject(uint32_t Index) {
  Obj o;
  switch (Index) {
    case WHITE_BRUSH: o.K = Obj::Brush, o.B = QBrush(Qt::white); break;
    case 1: o.K = Obj::Brush, o.B = QBrush(QColor(192, 192, 192)); break;
    case 2: o.K = Obj::Brush, o.B = QBrush(QColor(128, 128, 128)); break;
    case 3: o.K = Obj::Brush, o.B = QBrush(QColor(64, 64, 64)); break;
    case BLACK_BRUSH: o.K = Obj::Brush, o.B = QBrush(Qt::black); break;
    case NULL_BRUSH: o.K = Obj::Brush, o.B = QBrush(Qt::NoBrush); break;
    case WHITE_PEN: o.K = Obj::Pen, o.P = QPen(QColor(Qt::white), 0); break;
    case BLACK_PEN: o.K = Obj::Pen, o.P = QPen(QColor(Qt::black), 0); break;
    case NULL_PEN: o.K = Obj::Pen, o.P = QPen(Qt::NoPen); break;
    default: break;
  }
  return o;
}

// A device-independent bitmap inside a record: header and bits both in the
// record, sizes checked before anything is allocated. Null when unusable.
QImage decodeDib(const uint8_t* Rec, size_t RecSize, uint64_t OffBmi, uint64_t CbBmi, uint64_t OffBits, uint64_t CbBits) {
  // The offsets and sizes are 64-bit while the callers read them from 32-bit fields, so these sums
  // cannot wrap round and slip past the comparison.
  if (OffBmi + CbBmi > RecSize || OffBits + CbBits > RecSize || CbBmi < 40) return {};
  const uint8_t* h = Rec + OffBmi;
  const uint32_t headSize = LE32(h);
  if (headSize < 40 || headSize > CbBmi) return {};
  const int32_t w = LES32(h + 4), hRaw = LES32(h + 8);
  const uint16_t planes = LE16(h + 12), bpp = LE16(h + 14);
  const uint32_t compression = LE32(h + 16);
  uint32_t used = LE32(h + 32);
  // A negative height marks rows stored from the top down. INT32_MIN is refused because std::abs
  // cannot represent its positive counterpart.
  if (planes != 1 || w <= 0 || hRaw == 0 || hRaw == INT32_MIN) return {};
  const int32_t height = std::abs(hRaw);
  if (w > MaxImageSide || height > MaxImageSide || int64_t(w) * height > MaxImagePixels) return {};
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
  if (compression != BI_RGB && !(compression == 3 && (bpp == 16 || bpp == 32))) return {};
  // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
  // 16 bytes. The next check ensures that every row lies inside the bits before the loop below
  // reads them.
  const uint64_t stride = ((uint64_t(w) * bpp + 31) / 32) * 4;
  if (stride * uint64_t(height) > CbBits) return {};
  std::vector<QRgb> palette;
  if (bpp <= 8) {
    const uint32_t maxColours = 1u << bpp;
    if (used == 0 || used > maxColours) used = maxColours;
    const uint64_t palAt = headSize;
    const uint64_t avail = (CbBmi - palAt) / 4;
    // Reads no more colours than the header block has room for.
    const uint32_t n = uint32_t(std::min<uint64_t>(used, avail));
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* c = h + palAt + 4 * i;
      palette.push_back(qRgb(c[2], c[1], c[0]));
    }
    // Padding to the full 2^bpp entries makes every index a pixel can hold valid. With 4 bits and
    // 10 stored colours, indexes 10 to 15 are black.
    palette.resize(maxColours, qRgb(0, 0, 0));
  }
  QImage img(w, height, QImage::Format_ARGB32);
  if (img.isNull()) return {};
  const bool alpha = bpp == 32;
  bool anyAlpha = false;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = Rec + OffBits + stride * uint64_t(row);
    // With a positive height the first stored row is the bottom one: at height 10, row 0 goes to y
    // = 9.
    const int y = hRaw > 0 ? height - 1 - row : row;
    QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      QRgb c = 0;
      switch (bpp) {
        // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by 7 - 2 =
        // 5. The 4-bit case likewise takes the high half of the byte first.
        case 1: c = palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: c = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: c = palette[src[x]]; break;
        case 16: {
          // Five bits per channel are stretched to eight by * 255 / 31, so 31 becomes 255 and 16
          // becomes 131.
          const uint16_t v = LE16(src + 2 * x);
          c = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        case 24: c = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        default: {
          const uint8_t* s = src + 4 * x;
          c = qRgba(s[2], s[1], s[0], alpha ? s[3] : 255);
          // Remembers whether any pixel uses its fourth byte; if none does, that byte is taken as
          // unused filler, and the loop at the end sets it to opaque, since the bitmap would
          // otherwise be invisible.
          anyAlpha = anyAlpha || s[3] != 0;
          break;
        }
      }
      out[x] = c;
    }
  }
  // A 32-bit bitmap whose alpha bytes are all zero is opaque.
  if (alpha && !anyAlpha) {
    for (int y = 0; y < height; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) line[x] |= 0xFF000000u;
    }
  }
  return img;
}

// Plays one metafile once. It holds references to the caller's info and painter and a view of the
// data, so it must not outlive them; PlayMetafile uses it as a temporary.
class Player {
 public:
  Player(std::span<const uint8_t> Data, const TMetafileInfo& Info, QPainter& P, const QRectF& Target)
      : d_(Data), info_(Info), p_(P), target_(Target) {}

  void run() {
    if (!setUpTarget()) return;
    // Two saves are needed. The outer one gives the caller's painter state back at the end; the
    // inner one is the level that apply() pops and pushes again, so exactly one such level must be
    // open whenever apply() runs.
    p_.save();
    base_ = p_.worldTransform();
    p_.save();
    apply();
    for (const TMetafileRecord& r : info_.Records) {
      // Stops at the first record that does not lie inside the data. Subtracting instead of adding
      // Offset and Size avoids an overflow, and leaving by break still reaches both restores.
      if (r.Offset > d_.size() || r.Size > d_.size() - r.Offset) break;
      const uint8_t* rec = d_.data() + r.Offset;
      // emf() gets the record with its head, so its offsets count from the record's start. wmf()
      // gets only the parameters, after the 6 bytes of size and function number.
      if (info_.Kind == TMetafileKind::Emf) emf(r.Type, rec, r.Size);
      else if (r.Size >= 6) wmf(uint16_t(r.Type), rec + 6, r.Size - 6);
    }
    p_.restore();
    p_.restore();
  }

 private:
  // ---- coordinates
  bool setUpTarget() {
    if (!(target_.width() > 0) || !(target_.height() > 0)) return false;
    if (info_.Kind == TMetafileKind::Emf) {
      // Device units of the reference device onto the target.
      QRectF src;
      const TMetafileRect& b = info_.Bounds;
      if (b.Right >= b.Left && b.Bottom >= b.Top && (b.Right > b.Left || b.Bottom > b.Top)) {
        // The bounds include their last pixel, hence the + 1: Left 0 and Right 99 are 100 pixels
        // wide.
        src = QRectF(b.Left, b.Top, double(b.Right) - b.Left + 1, double(b.Bottom) - b.Top + 1);
      } else {
        const TMetafileRect& f = info_.Frame;
        if (info_.DeviceMillimetresX <= 0 || info_.DeviceMillimetresY <= 0) return false;
        // The frame is in hundredths of a millimetre. A device with 1920 pixels over 480 mm gives
        // 1920 / 48000 = 0.04 pixels per unit, so a frame 10000 units wide becomes 400 pixels.
        const double sx = double(info_.DevicePixelsX) / (100.0 * info_.DeviceMillimetresX);
        const double sy = double(info_.DevicePixelsY) / (100.0 * info_.DeviceMillimetresY);
        src = QRectF(f.Left * sx, f.Top * sy, (double(f.Right) - f.Left) * sx, (double(f.Bottom) - f.Top) * sy);
      }
      if (!(src.width() > 0) || !(src.height() > 0)) return false;
      // QTransform products apply from left to right: move the source to the origin, scale, move
      // to the target. With the source at 100 and 200 wide and the target at 0 and 400 wide, x =
      // 150 goes to 50 and then to 100.
      deviceToTarget_ = QTransform::fromTranslate(-src.left(), -src.top()) *
                        QTransform::fromScale(target_.width() / src.width(), target_.height() / src.height()) *
                        QTransform::fromTranslate(target_.left(), target_.top());
      // Pixels per millimetre for the metric and English mapping modes. Without a device size 96
      // dots per inch are assumed.
      devMmX_ = info_.DeviceMillimetresX > 0 ? double(info_.DevicePixelsX) / info_.DeviceMillimetresX : 96 / 25.4;
      devMmY_ = info_.DeviceMillimetresY > 0 ? double(info_.DevicePixelsY) / info_.DeviceMillimetresY : 96 / 25.4;
      return true;
    }
    // A WMF's window is what the target shows: the placeable box, else the
    // window the file sets.
    if (info_.Placeable) {
      const TMetafileRect& b = info_.PlaceableBox;
      dc_.WinOrg = QPointF(b.Left, b.Top);
      dc_.WinExt = QPointF(double(b.Right) - b.Left, double(b.Bottom) - b.Top);
      dc_.HasWinExt = true;
    } else {
      QSizeF s = MetafilePixelSize(d_, info_, 96);
      if (s.isEmpty()) return false;
      dc_.WinExt = QPointF(s.width(), s.height());
      dc_.HasWinExt = true;
    }
    // logical() divides by both extents, so a window without width or height cannot be played.
    return dc_.WinExt.x() != 0 && dc_.WinExt.y() != 0;
  }

  // Logical units to target coordinates.
  QTransform logical() const {
    if (info_.Kind == TMetafileKind::Wmf) {
      if (dc_.WinExt.x() == 0 || dc_.WinExt.y() == 0) return deviceToTarget_;
      return QTransform::fromTranslate(-dc_.WinOrg.x(), -dc_.WinOrg.y()) *
             QTransform::fromScale(target_.width() / dc_.WinExt.x(), target_.height() / dc_.WinExt.y()) *
             QTransform::fromTranslate(target_.left(), target_.top());
    }
    QTransform toDevice;
    double sx = 1, sy = 1;
    switch (dc_.MapMode) {
      // In the fixed modes y grows upwards, hence the negative sy. One unit here is 0.1 mm, so at
      // 96 dots per inch 100 units are 10 mm or about 37.8 pixels.
      case 2: sx = devMmX_ / 10, sy = -devMmY_ / 10; break;     // MM_LOMETRIC
      case 3: sx = devMmX_ / 100, sy = -devMmY_ / 100; break;   // MM_HIMETRIC
      case 4: sx = devMmX_ * 0.254, sy = -devMmY_ * 0.254; break;    // MM_LOENGLISH
      case 5: sx = devMmX_ * 0.0254, sy = -devMmY_ * 0.0254; break;  // MM_HIENGLISH
      // A twip is 1/1440 inch, so at 96 dots per inch 1440 units give 96 pixels.
      case 6: sx = devMmX_ * 25.4 / 1440, sy = -devMmY_ * 25.4 / 1440; break;  // MM_TWIPS
      case 7:  // MM_ISOTROPIC
      case MM_ANISOTROPIC:
        if (dc_.WinExt.x() != 0 && dc_.WinExt.y() != 0) {
          sx = dc_.VpExt.x() / dc_.WinExt.x();
          sy = dc_.VpExt.y() / dc_.WinExt.y();
          if (dc_.MapMode == 7) {
            // Isotropic mode uses the smaller scale for both axes and keeps each axis's direction:
            // 2 and -0.5 become 0.5 and -0.5.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx), sy = std::copysign(m, sy);
          }
        }
        break;
      default: break;
    }
    toDevice = QTransform::fromTranslate(-dc_.WinOrg.x(), -dc_.WinOrg.y()) * QTransform::fromScale(sx, sy) *
               QTransform::fromTranslate(dc_.VpOrg.x(), dc_.VpOrg.y());
    return toDevice * deviceToTarget_;
  }
  // The device-unit transform (EMF clip regions), or logical for WMF.
  QTransform device() const { return info_.Kind == TMetafileKind::Emf ? deviceToTarget_ : logical(); }

  // Applies the clip, then the pen and brush under the logical transform.
  void apply() {
    // QPainter can only narrow a clip with IntersectClip, so the inner saved level is dropped and
    // reopened to get back to the caller's clip. That also discards the transform, pen and brush,
    // which is why all of them are set again below.
    p_.restore();
    p_.save();
    if (dc_.Clipped) {
      // The clip path is in target coordinates, so it is set under base_ alone, before the logical
      // transform takes over.
      p_.setWorldTransform(base_);
      p_.setClipPath(dc_.Clip, Qt::IntersectClip);
    }
    p_.setWorldTransform(logical() * base_);
    // Must follow setWorldTransform: boundedPen reads the painter's current transform to learn how
    // wide the pen will come out.
    p_.setPen(boundedPen());
    p_.setBrush(dc_.Brush);
  }
  // For changes that leave the clip alone. The clip was fixed in target coordinates when it was
  // set, so a new window or viewport does not move it and the costlier rebuild in apply() is not
  // needed.
  void applyTransformOnly() {
    p_.setWorldTransform(logical() * base_);
    p_.setPen(boundedPen());
    p_.setBrush(dc_.Brush);
  }
  // The pen under the painter's transform, no wider on the device than twice the size of the
  // target or device: that covers it wherever a stroke passes it, and Qt takes seconds to fill
  // the strokes of a pen thousands of pixels wide.
  QPen boundedPen() const {
    QPen pen = dc_.Pen;
    if (pen.style() == Qt::NoPen || pen.isCosmetic()) return pen;
    // The square root of the determinant is the mean scale of the two axes. For a 400 x 300 target
    // on a device no larger, the limit is 2 * 700 + 16 = 1416 pixels; at scale 2 a pen of width
    // 1000 would give 2000 and is cut to 708.
    const double scale = std::sqrt(std::fabs(p_.combinedTransform().determinant()));
    double w = std::fabs(target_.width()), h = std::fabs(target_.height());
    if (const QPaintDevice* d = p_.device()) w = std::max(w, double(d->width())), h = std::max(h, double(d->height()));
    const double most = 2 * (w + h) + 16;
    if (scale > 0 && std::isfinite(scale) && pen.widthF() * scale > most) pen.setWidthF(most / scale);
    return pen;
  }

  // Target is already in target coordinates. Intersecting while no clip is set simply takes
  // Target, since the unclipped state counts as the whole plane.
  void setClip(const QPainterPath& Target, bool Intersect) {
    if (Intersect && dc_.Clipped) dc_.Clip = dc_.Clip.intersected(Target);
    else dc_.Clip = Target;
    dc_.Clipped = true;
    apply();
  }
  void clearClip() {
    dc_.Clipped = false;
    dc_.Clip = QPainterPath();
    apply();
  }

  // ---- objects
  Obj* object(uint32_t Index) {
    auto it = objects_.find(Index);
    return it == objects_.end() ? nullptr : &it->second;
  }
  // Copies the object into dc_, so deleting or replacing its table slot later does not disturb
  // what is currently selected.
  void selectObject(const Obj& O) {
    switch (O.K) {
      case Obj::Pen: dc_.Pen = O.P; break;
      case Obj::Brush: dc_.Brush = O.B; break;
      case Obj::Font:
        dc_.Font = O.F;
        dc_.FontHeight = O.FontHeight;
        dc_.Escapement = O.Escapement;
        break;
      default: return;
    }
    applyTransformOnly();
  }
  // WMF objects take the lowest free slot of a table of HandleCount slots.
  void wmfCreate(Obj O) {
    uint32_t slot;
    if (!freed_.empty()) {
      slot = *freed_.begin();
      freed_.erase(freed_.begin());
    } else {
      if (next_ >= info_.HandleCount) return;
      slot = next_++;
    }
    objects_[slot] = std::move(O);
  }
  void emfCreate(uint32_t Index, Obj O) {
    // EMF records name their slot themselves. Index 0 stands for the metafile itself and is not
    // available, and an index already in use is overwritten.
    if (Index == 0 || Index >= info_.HandleCount) return;
    objects_[Index] = std::move(O);
  }

  void save() {
    // Beyond the limit a save is ignored, which bounds the memory that a long run of save records
    // can take.
    if (saved_.size() < MaxSavedStates) saved_.push_back(dc_);
  }
  // A negative N counts back from the newest state, a positive one is an absolute level from 1.
  // With three states saved, -1 brings back the third and 2 the second. The restored state and
  // those saved after it are removed; N = 0 or a level that does not exist changes nothing.
  void restore(int32_t N) {
    const int64_t n = saved_.size();
    int64_t keep = -1;
    if (N < 0 && -int64_t(N) <= n) keep = n + N;
    else if (N > 0 && N <= n) keep = N - 1;
    if (keep < 0) return;
    dc_ = saved_[size_t(keep)];
    saved_.resize(size_t(keep));
    apply();
  }

  // ---- drawing
  void polyline(const QPolygonF& Poly) {
    if (Poly.size() >= 2) p_.drawPolyline(Poly);
  }
  void polygon(const QPolygonF& Poly) {
    if (Poly.size() >= 2) p_.drawPolygon(Poly, dc_.Fill);
  }
  void polypolygon(const std::vector<QPolygonF>& Polys) {
    // All outlines go into one path, so the fill rule sees them together: under the alternating
    // rule an outline inside another one becomes a hole, which separate polygons would paint over.
    QPainterPath path;
    path.setFillRule(dc_.Fill);
    for (const QPolygonF& poly : Polys)
      if (poly.size() >= 2) path.addPolygon(poly), path.closeSubpath();
    p_.drawPath(path);
  }
  void box(double L, double T, double R, double B, bool Ellipse) {
    // The corners may come in any order, and mirrored mappings are common, so they are sorted
    // first.
    const QRectF r(QPointF(std::min(L, R), std::min(T, B)), QPointF(std::max(L, R), std::max(T, B)));
    if (Ellipse) p_.drawEllipse(r);
    else p_.drawRect(r);
  }
  // Draws text at its final pixel size under the caller's transform instead of the logical one.
  // That way a mapping whose y axis points upwards moves the anchor point without turning the
  // letters upside down.
  void text(double X, double Y, const QString& Text) {
    if (Text.isEmpty()) return;
    const QTransform full = logical();
    const QPointF at = full.map(QPointF(X, Y));
    // The length that one logical unit of height has on the target. A font height of 200 at scale
    // 0.08 gives 16 pixels; the sign of the height is dropped.
    const double scale = std::hypot(full.m21(), full.m22());
    const double px = std::abs(dc_.FontHeight) * scale;
    // Skips text too small to see or absurdly large; the negated comparison also catches a NaN.
    if (!(px >= 0.5) || px > 100000) return;
    QFont f = dc_.Font;
    f.setPixelSize(std::max(1, int(std::lround(px))));
    p_.save();
    p_.setWorldTransform(base_);
    p_.translate(at);
    // (in double: a damaged record's escapement may be the one int whose negative does not exist)
    if (dc_.Escapement != 0) p_.rotate(-static_cast<double>(dc_.Escapement) / 10.0);
    p_.setFont(f);
    const QFontMetricsF fm(f);
    const double w = fm.horizontalAdvance(Text);
    // drawText takes the baseline's left end, so the offsets lead there from the anchor.
    // Horizontally the anchor is the left edge, centre or right edge; vertically it is the top by
    // default, the bottom for TA_BOTTOM, and with TA_BASELINE dy stays 0.
    double dx = 0, dy = 0;
    const uint32_t h = dc_.TextAlign & 6, v = dc_.TextAlign & 24;
    if (h == TA_CENTER) dx = -w / 2;
    else if (h == TA_RIGHT) dx = -w;
    if (v == 0) dy = fm.ascent();
    else if (v == TA_BOTTOM) dy = -fm.descent();
    // Painted after the rotation and before the text, so the background box turns with the text
    // and lies under it.
    if (dc_.BkMode == BK_OPAQUE) p_.fillRect(QRectF(dx, dy - fm.ascent(), w, fm.height()), dc_.BkColour);
    p_.setPen(dc_.TextColour);
    p_.drawText(QPointF(dx, dy), Text);
    p_.restore();
  }
  void image(const QImage& I, double X, double Y, double W, double H, double SrcX, double SrcY, double SrcW,
             double SrcH) {
    if (I.isNull()) return;
    QRectF src(SrcX, SrcY, SrcW, SrcH);
    // The part of the source rectangle outside the bitmap holds no pixels; if nothing is left,
    // nothing is drawn.
    src = src.intersected(QRectF(I.rect()));
    if (src.isEmpty() || W == 0 || H == 0) return;
    p_.drawImage(QRectF(X, Y, W, H).normalized(), I, src);
  }

  // ---- EMF
  QPolygonF points(const uint8_t* P, uint64_t N, bool Small) const {
    QPolygonF poly;
    poly.reserve(qsizetype(N));
    for (uint64_t i = 0; i < N; ++i)
      poly.push_back(Small ? QPointF(LES16(P + 4 * i), LES16(P + 4 * i + 2)) : QPointF(LES32(P + 8 * i), LES32(P + 8 * i + 4)));
    return poly;
  }

  // R points at the record's head and N is its full length. A record too short for its fields is
  // skipped and play goes on with the next one.
  void emf(uint32_t T, const uint8_t* R, size_t N) {
    // The argument is 64-bit, and counts read from the file are widened before they are
    // multiplied, so 28 + n * 8 cannot wrap even for the largest 32-bit n.
    auto has = [N](uint64_t Bytes) { return Bytes <= N; };
    switch (T) {
      case EMR_POLYLINE16:
      case EMR_POLYGON16:
      case EMR_POLYLINE:
      case EMR_POLYGON:
      case EMR_POLYBEZIER:
      case 85: {  // EMR_POLYBEZIER16
        if (!has(28)) return;
        const bool small = T == EMR_POLYLINE16 || T == EMR_POLYGON16 || T == 85;
        const uint64_t n = LE32(R + 24);
        if (!has(28 + n * (small ? 4 : 8))) return;
        const QPolygonF poly = points(R + 28, n, small);
        if (T == EMR_POLYGON16 || T == EMR_POLYGON) polygon(poly);
        else polyline(poly);
        return;
      }
      case EMR_POLYPOLYLINE:
      case EMR_POLYPOLYGON:
      case EMR_POLYPOLYLINE16:
      case EMR_POLYPOLYGON16: {
        if (!has(32)) return;
        const bool small = T == EMR_POLYPOLYLINE16 || T == EMR_POLYPOLYGON16;
        const uint64_t polys = LE32(R + 24), total = LE32(R + 28);
        // Covers both the list of counts and the points after it. With 2 outlines and 7 small
        // points the record needs 32 + 8 + 28 = 68 bytes.
        if (!has(32 + polys * 4 + total * (small ? 4 : 8))) return;
        const uint8_t* pts = R + 32 + polys * 4;
        std::vector<QPolygonF> list;
        uint64_t used = 0;
        for (uint64_t i = 0; i < polys; ++i) {
          const uint64_t c = LE32(R + 32 + 4 * i);
          // The counts must not add up to more than total, which is all that the length check
          // covered. As used never exceeds total, the subtraction cannot wrap, and a bad count
          // drops the whole record before anything is drawn.
          if (c > total - used) return;
          list.push_back(points(pts + used * (small ? 4 : 8), c, small));
          used += c;
        }
        if (T == EMR_POLYPOLYGON || T == EMR_POLYPOLYGON16) polypolygon(list);
        else
          for (const QPolygonF& poly : list) polyline(poly);
        return;
      }
      case EMR_RECTANGLE:
      case EMR_ELLIPSE:
        if (has(24)) box(LES32(R + 8), LES32(R + 12), LES32(R + 16), LES32(R + 20), T == EMR_ELLIPSE);
        return;
      case EMR_MOVETOEX:
        if (has(16)) dc_.Current = QPointF(LES32(R + 8), LES32(R + 12));
        return;
      case EMR_LINETO:
        if (has(16)) {
          const QPointF to(LES32(R + 8), LES32(R + 12));
          p_.drawLine(dc_.Current, to);
          dc_.Current = to;
        }
        return;
      case EMR_SETPIXELV:
        if (has(20)) p_.fillRect(QRectF(LES32(R + 8), LES32(R + 12), 1, 1), fromColorRef(LE32(R + 16)));
        return;
      case EMR_EXTTEXTOUTW: {
        if (!has(76)) return;
        const uint64_t n = LE32(R + 44), off = LE32(R + 48);
        // The text's offset counts from the record's start, so a value below 8 would point into
        // the record's own head. Each character takes two bytes.
        if (n == 0 || off < 8 || !has(off + 2 * n)) return;
        QString s;
        s.reserve(qsizetype(std::min<uint64_t>(n, 1 << 20)));
        for (uint64_t i = 0; i < n; ++i) s.push_back(QChar(LE16(R + off + 2 * i)));
        text(LES32(R + 36), LES32(R + 40), s);
        return;
      }
      case EMR_EXTCREATEFONTINDIRECTW: {
        if (!has(12 + 92)) return;
        const uint8_t* lf = R + 12;
        QString face;
        // The face name has up to 32 UTF-16 units and need not end with a zero when it fills them
        // all.
        for (int i = 0; i < 32; ++i) {
          const char16_t c = LE16(lf + 28 + 2 * i);
          if (c == 0) break;
          face.push_back(QChar(c));
        }
        Obj o;
        o.K = Obj::Font;
        o.F = fontOf(LES32(lf + 16), lf[20] != 0, lf[21] != 0, lf[22] != 0, face);
        o.FontHeight = LES32(lf);
        o.Escapement = LES32(lf + 8);
        emfCreate(LE32(R + 8), std::move(o));
        return;
      }
      case EMR_CREATEPEN:
        if (has(28)) {
          Obj o;
          o.K = Obj::Pen;
          o.P = penOf(LE32(R + 12), LES32(R + 16), LE32(R + 24), {});
          emfCreate(LE32(R + 8), std::move(o));
        }
        return;
      case EMR_EXTCREATEPEN:
        if (has(52)) {
          const uint64_t entries = LE32(R + 48);
          std::vector<uint32_t> e;
          // If the dash entries do not fit in the record the list stays empty, and a user-styled
          // pen is drawn solid. Sixteen entries are the most that penOf uses.
          if (has(52 + 4 * entries))
            for (uint64_t i = 0; i < std::min<uint64_t>(entries, 16); ++i) e.push_back(LE32(R + 52 + 4 * i));
          Obj o;
          o.K = Obj::Pen;
          const uint32_t style = LE32(R + 28);
          // Only a geometric pen has a width in logical units; for the others 0 is passed, which
          // makes penOf return a one-pixel pen.
          o.P = penOf(style, (style & PS_GEOMETRIC) ? LES32(R + 32) : 0, LE32(R + 40), e);
          emfCreate(LE32(R + 8), std::move(o));
        }
        return;
      case EMR_CREATEBRUSHINDIRECT:
        if (has(24)) {
          Obj o;
          o.K = Obj::Brush;
          o.B = brushOf(LE32(R + 12), LE32(R + 16), LE32(R + 20));
          emfCreate(LE32(R + 8), std::move(o));
        }
        return;
      case EMR_SELECTOBJECT:
        if (has(12)) {
          const uint32_t h = LE32(R + 8);
          // With the top bit set, the rest is a stock object's index and the handle table is not
          // consulted. A handle without an object leaves the selection as it was.
          if (h & StockObjectFlag) selectObject(stockObject(h & ~StockObjectFlag));
          else if (Obj* o = object(h)) selectObject(*o);
        }
        return;
      case EMR_DELETEOBJECT:
        if (has(12)) objects_.erase(LE32(R + 8));
        return;
      case EMR_SETTEXTCOLOR:
        if (has(12)) dc_.TextColour = fromColorRef(LE32(R + 8));
        return;
      case EMR_SETBKCOLOR:
        if (has(12)) dc_.BkColour = fromColorRef(LE32(R + 8));
        return;
      case EMR_SETBKMODE:
        if (has(12)) dc_.BkMode = LES32(R + 8);
        return;
      case EMR_SETTEXTALIGN:
        if (has(12)) dc_.TextAlign = LE32(R + 8);
        return;
      case EMR_SETPOLYFILLMODE:
        if (has(12)) dc_.Fill = LE32(R + 8) == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
        return;
      case EMR_SETMAPMODE:
        // The comma keeps apply() inside the if, so a record that is too short neither changes the
        // mode nor touches the painter.
        if (has(12)) dc_.MapMode = LES32(R + 8), apply();
        return;
      case EMR_SETWINDOWEXTEX:
      case EMR_SETWINDOWORGEX:
      case EMR_SETVIEWPORTEXTEX:
      case EMR_SETVIEWPORTORGEX: {
        if (!has(16)) return;
        const QPointF v(LES32(R + 8), LES32(R + 12));
        if (T == EMR_SETWINDOWEXTEX) dc_.WinExt = v;
        else if (T == EMR_SETWINDOWORGEX) dc_.WinOrg = v;
        else if (T == EMR_SETVIEWPORTEXTEX) dc_.VpExt = v;
        else dc_.VpOrg = v;
        applyTransformOnly();
        return;
      }
      case EMR_SAVEDC: save(); return;
      case EMR_RESTOREDC:
        if (has(12)) restore(LES32(R + 8));
        return;
      case EMR_INTERSECTCLIPRECT:
        if (has(24)) {
          QPainterPath path;
          path.addRect(QRectF(QPointF(LES32(R + 8), LES32(R + 12)), QPointF(LES32(R + 16), LES32(R + 20))).normalized());
          // The rectangle is in logical units and is mapped now, with the mapping in force at this
          // record; later mapping changes leave the clip where it is.
          setClip(logical().map(path), true);
        }
        return;
      case EMR_EXTSELECTCLIPRGN: {
        if (!has(16)) return;
        const uint64_t cb = LE32(R + 8);
        const uint32_t mode = LE32(R + 12);
        // Without region data RGN_COPY removes the clip; the other modes then do nothing.
        if (cb == 0 || !has(16 + cb)) {
          if (mode == RGN_COPY) clearClip();
          return;
        }
        if (cb < 32) return;
        const uint8_t* rgn = R + 16;
        const uint64_t count = LE32(rgn + 8);
        // The region data is a 32-byte head followed by 16 bytes per rectangle, so two rectangles
        // need 64 bytes.
        if (32 + count * 16 > cb) return;
        QPainterPath path;
        for (uint64_t i = 0; i < count; ++i) {
          const uint8_t* q = rgn + 32 + 16 * i;
          path.addRect(QRectF(QPointF(LES32(q), LES32(q + 4)), QPointF(LES32(q + 8), LES32(q + 12))).normalized());
        }
        // Region rectangles are in device units, not logical ones, so they skip the window and
        // viewport mapping.
        if (mode == RGN_COPY) setClip(device().map(path), false);
        else if (mode == RGN_AND) setClip(device().map(path), true);
        return;
      }
      case EMR_STRETCHDIBITS:
        if (has(80)) {
          // The bitmap's offsets count from the record's start, so the whole record is passed and
          // decodeDib checks them against N.
          const QImage im = decodeDib(R, N, LE32(R + 48), LE32(R + 52), LE32(R + 56), LE32(R + 60));
          image(im, LES32(R + 24), LES32(R + 28), LES32(R + 72), LES32(R + 76), LES32(R + 32), LES32(R + 36),
                LES32(R + 40), LES32(R + 44));
        }
        return;
      case EMR_ALPHABLEND:
        if (has(108)) {
          const QImage im = decodeDib(R, N, LE32(R + 84), LE32(R + 88), LE32(R + 92), LE32(R + 96));
          image(im, LES32(R + 24), LES32(R + 28), LES32(R + 32), LES32(R + 36), LES32(R + 44), LES32(R + 48),
                LES32(R + 100), LES32(R + 104));
        }
        return;
      default: return;
    }
  }

  // ---- WMF (P: the parameters after the record head, N their bytes)
  void wmf(uint16_t F, const uint8_t* P, size_t N) {
    auto has = [N](uint64_t Bytes) { return Bytes <= N; };
    auto w = [P](size_t I) { return LES16(P + 2 * I); };
    auto pts = [&](const uint8_t* At, uint64_t Count) {
      QPolygonF poly;
      poly.reserve(qsizetype(Count));
      for (uint64_t i = 0; i < Count; ++i) poly.push_back(QPointF(LES16(At + 4 * i), LES16(At + 4 * i + 2)));
      return poly;
    };
    switch (F) {
      case META_SETWINDOWORG:
        if (has(4)) dc_.WinOrg = QPointF(w(1), w(0)), applyTransformOnly();
        return;
      case META_SETWINDOWEXT:
        // A zero extent is ignored and the previous window stays, because logical() divides by
        // both values.
        if (has(4) && w(0) != 0 && w(1) != 0) dc_.WinExt = QPointF(w(1), w(0)), applyTransformOnly();
        return;
      case META_CREATEPENINDIRECT:
        if (has(10)) {
          Obj o;
          o.K = Obj::Pen;
          o.P = penOf(LE16(P), w(1), LE32(P + 6), {});
          wmfCreate(std::move(o));
        } else {
          // A damaged record still takes its slot. Otherwise the objects created after it would
          // move down one number and later select records would pick the wrong ones.
          wmfCreate(Obj{});
        }
        return;
      case META_CREATEBRUSHINDIRECT:
        if (has(8)) {
          Obj o;
          o.K = Obj::Brush;
          o.B = brushOf(LE16(P), LE32(P + 2), LE16(P + 6));
          wmfCreate(std::move(o));
        } else {
          wmfCreate(Obj{});
        }
        return;
      case META_CREATEFONTINDIRECT:
        if (has(18)) {
          std::string face;
          // The face name is whatever follows the 18 fixed bytes, up to 32 characters or the first
          // zero, in Windows-1252.
          for (size_t i = 18; i < std::min<size_t>(N, 18 + 32) && P[i] != 0; ++i) face.push_back(char(P[i]));
          Obj o;
          o.K = Obj::Font;
          o.F = fontOf(w(4), P[10] != 0, P[11] != 0, P[12] != 0, QString::fromStdString(Windows1252ToUtf8(face)));
          o.FontHeight = w(0);
          o.Escapement = w(2);
          wmfCreate(std::move(o));
        } else {
          wmfCreate(Obj{});
        }
        return;
      case META_CREATEPALETTE:
      case META_CREATEPATTERNBRUSH:
      case META_DIBCREATEPATTERNBRUSH:
      // These kinds are not drawn, but they take a slot so that the numbering of the others stays
      // right.
      case META_CREATEREGION: wmfCreate(Obj{}); return;
      case META_SELECTOBJECT:
        if (has(2))
          if (Obj* o = object(LE16(P))) selectObject(*o);
        return;
      case META_DELETEOBJECT:
        // The slot is released only if an object was really there. Deleting an empty or unknown
        // slot must not put it on the free list, or wmfCreate would hand out a number that the
        // file never had in use.
        if (has(2) && objects_.erase(LE16(P)) > 0) freed_.insert(LE16(P));
        return;
      case META_MOVETO:
        if (has(4)) dc_.Current = QPointF(w(1), w(0));
        return;
      case META_LINETO:
        if (has(4)) {
          const QPointF to(w(1), w(0));
          p_.drawLine(dc_.Current, to);
          dc_.Current = to;
        }
        return;
      case META_POLYLINE:
      case META_POLYGON: {
        if (!has(2)) return;
        const uint64_t n = LE16(P);
        if (!has(2 + 4 * n)) return;
        if (F == META_POLYGON) polygon(pts(P + 2, n));
        else polyline(pts(P + 2, n));
        return;
      }
      case META_POLYPOLYGON: {
        if (!has(2)) return;
        const uint64_t polys = LE16(P);
        if (!has(2 + 2 * polys)) return;
        uint64_t total = 0;
        // The counts are added up first, so one length check covers all the points before the
        // pointer below starts to move through them.
        for (uint64_t i = 0; i < polys; ++i) total += LE16(P + 2 + 2 * i);
        if (!has(2 + 2 * polys + 4 * total)) return;
        std::vector<QPolygonF> list;
        const uint8_t* at = P + 2 + 2 * polys;
        for (uint64_t i = 0; i < polys; ++i) {
          const uint64_t c = LE16(P + 2 + 2 * i);
          list.push_back(pts(at, c));
          at += 4 * c;
        }
        polypolygon(list);
        return;
      }
      case META_RECTANGLE:
      case META_ELLIPSE:
        if (has(8)) box(w(3), w(2), w(1), w(0), F == META_ELLIPSE);
        return;
      case META_SETPIXEL:
        if (has(8)) p_.fillRect(QRectF(w(3), w(2), 1, 1), fromColorRef(LE32(P)));
        return;
      case META_TEXTOUT: {
        if (!has(2)) return;
        const uint64_t n = LE16(P);
        // The text is padded to an even length before the position. With n = 5 it takes 6 bytes,
        // so y is at byte 8 and x at byte 10, and the record needs 12 bytes.
        const uint64_t padded = (n + 1) / 2 * 2;
        if (!has(2 + padded + 4)) return;
        const std::string s(reinterpret_cast<const char*>(P + 2), size_t(n));
        const uint8_t* xy = P + 2 + padded;
        text(LES16(xy + 2), LES16(xy), QString::fromStdString(Windows1252ToUtf8(s)));
        return;
      }
      case META_EXTTEXTOUT: {
        if (!has(8)) return;
        const uint64_t n = LE16(P + 4);
        const uint16_t options = LE16(P + 6);
        // If either of these option bits is set, an 8-byte rectangle stands before the text, which
        // then starts at 16 instead of 8. The rectangle itself is skipped.
        const uint64_t at = 8 + ((options & 6) ? 8 : 0);
        if (!has(at + n)) return;
        const std::string s(reinterpret_cast<const char*>(P + at), size_t(n));
        text(w(1), w(0), QString::fromStdString(Windows1252ToUtf8(s)));
        return;
      }
      case META_SETTEXTCOLOR:
        if (has(4)) dc_.TextColour = fromColorRef(LE32(P));
        return;
      case META_SETBKCOLOR:
        if (has(4)) dc_.BkColour = fromColorRef(LE32(P));
        return;
      case META_SETBKMODE:
        if (has(2)) dc_.BkMode = LE16(P);
        return;
      case META_SETTEXTALIGN:
        if (has(2)) dc_.TextAlign = LE16(P);
        return;
      case META_SETPOLYFILLMODE:
        if (has(2)) dc_.Fill = LE16(P) == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
        return;
      case META_SAVEDC: save(); return;
      case META_RESTOREDC:
        if (has(2)) restore(w(0));
        return;
      case META_INTERSECTCLIPRECT:
        if (has(8)) {
          QPainterPath path;
          path.addRect(QRectF(QPointF(w(3), w(2)), QPointF(w(1), w(0))).normalized());
          setClip(logical().map(path), true);
        }
        return;
      case META_STRETCHDIB:
        // The bitmap follows the 22 bytes of fixed parameters. The two cases below have shorter
        // fixed parts, 20 and 16 bytes, so their word numbers and the bitmap's start move
        // accordingly.
        if (has(22)) image(withBits(P, N, 22), w(10), w(9), w(8), w(7), w(6), w(5), w(4), w(3));
        return;
      case 0x0B41:  // META_DIBSTRETCHBLT with a bitmap
        if (has(20)) image(withBits(P, N, 20), w(9), w(8), w(7), w(6), w(5), w(4), w(3), w(2));
        return;
      case 0x0940:  // META_DIBBITBLT with a bitmap
        // This record has a single size, used for both source and destination: the bitmap is not
        // stretched in logical units.
        if (has(16)) image(withBits(P, N, 16), w(7), w(6), w(5), w(4), w(3), w(2), w(5), w(4));
        return;
      default: return;
    }
  }
  // A packed DIB (header, colours, bits) at At of a WMF record's parameters.
  static QImage withBits(const uint8_t* P, size_t N, size_t At) {
    if (N < At + 40) return {};
    const uint8_t* h = P + At;
    const uint32_t headSize = LE32(h);
    const uint16_t bpp = LE16(h + 14);
    uint32_t used = LE32(h + 32);
    if (headSize < 40 || headSize > N - At) return {};
    uint64_t colours = 0;
    if (bpp <= 8) colours = (used == 0 || used > (1u << bpp)) ? (1u << bpp) : used;
    else if (LE32(h + 16) == 3) colours = 3;  // bit masks
    const uint64_t bmi = headSize + 4 * colours;
    if (bmi > N - At) return {};
    return decodeDib(P, N, At, bmi, At + bmi, N - At - bmi);
  }

  std::span<const uint8_t> d_;
  const TMetafileInfo& info_;
  QPainter& p_;
  QRectF target_;
  // base_ is the transform the painter had on entry; it comes last in every product, so the
  // caller's own scaling and rotation still apply.
  QTransform base_, deviceToTarget_;
  double devMmX_ = 96 / 25.4, devMmY_ = 96 / 25.4;
  DcState dc_;
  std::vector<DcState> saved_;
  // The objects by slot number. For a WMF, freed_ holds the released slots in ascending order and
  // next_ is the first slot never used; an EMF names its slots and uses neither.
  std::map<uint32_t, Obj> objects_;
  std::set<uint32_t> freed_;
  uint32_t next_ = 0;
};

}  // namespace

// The natural size in pixels at Dpi, or an empty size when the file gives none that is usable.
// setUpTarget also calls this to find the window of a WMF without a placeable header.
QSizeF MetafilePixelSize(std::span<const uint8_t> Data, const TMetafileInfo& Info, int Dpi) {
  double w = 0, h = 0;
  if (Info.Kind == TMetafileKind::Emf) {
    const TMetafileRect& f = Info.Frame;
    // Frame units are hundredths of a millimetre, 2540 to the inch: a frame 21000 wide at 96 dots
    // per inch gives about 793.7 pixels.
    w = (double(f.Right) - f.Left) * Dpi / 2540.0;
    h = (double(f.Bottom) - f.Top) * Dpi / 2540.0;
    if (!(w > 0) || !(h > 0)) {
      const TMetafileRect& b = Info.Bounds;
      // Without a usable frame the inclusive bounds serve as the size, already in pixels and so
      // independent of Dpi.
      w = double(b.Right) - b.Left + 1, h = double(b.Bottom) - b.Top + 1;
    }
  } else if (Info.Placeable) {
    const TMetafileRect& b = Info.PlaceableBox;
    // A box 2880 units wide at 1440 units per inch is 2 inches, or 192 pixels at 96 dots per inch.
    // The absolute value allows for mirrored boxes.
    w = std::abs(double(b.Right) - b.Left) * Dpi / Info.UnitsPerInch;
    h = std::abs(double(b.Bottom) - b.Top) * Dpi / Info.UnitsPerInch;
  } else {
    for (const TMetafileRecord& r : Info.Records)
      if (r.Type == META_SETWINDOWEXT && r.Size >= 10 && r.Offset + r.Size <= Data.size()) {
        // The first window extent counts, its units taken as pixels. After the 6-byte record head
        // the height comes first, then the width.
        h = std::abs(LES16(Data.data() + r.Offset + 6));
        w = std::abs(LES16(Data.data() + r.Offset + 8));
        break;
      }
  }
  // Negated comparisons, so that a NaN is refused as well as zero and negative sizes.
  if (!(w > 0) || !(h > 0) || w > 100000 || h > 100000) return {};
  return QSizeF(w, h);
}

// Info must have been read from this same Data, since its records are offsets into it. The
// painter's state is the same afterwards as before.
void PlayMetafile(std::span<const uint8_t> Data, const TMetafileInfo& Info, QPainter& Painter, const QRectF& Target) {
  if (!Painter.isActive()) return;
  Player(Data, Info, Painter, Target).run();
}

// Data that cannot be read, or that has no usable size, gives an empty picture; other exceptions
// pass through to the caller.
QPicture MetafileToPicture(std::span<const uint8_t> Data) {
  try {
    const TMetafileInfo info = ReadMetafile(Data);
    const QSizeF size = MetafilePixelSize(Data, info, 96);
    if (size.isEmpty()) return QPicture();
    QPicture pic;
    {
      // The inner block ends the painter, and with it the recording, before the picture is used
      // further.
      QPainter p(&pic);
      PlayMetafile(Data, info, p, QRectF(QPointF(0, 0), size));
    }
    // States the metafile's own size instead of the extent of what was drawn, with at least one
    // pixel each way: a width of 0.3 rounds to 0 and is raised to 1.
    pic.setBoundingRect(QRect(0, 0, std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height())))));
    return pic;
  } catch (const EMetafileError&) {
    return QPicture();
  }
}

}  // namespace kelo::platform
