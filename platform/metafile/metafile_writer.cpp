/*
 * Records what a QPainter draws as a list of operations in device units and writes that list as an
 * EMF or WMF when painting ends. The engine maps shapes through the transform in force at the call
 * and stores them with copies of the GDI pen, brush and font, so the writers need nothing from the
 * painter. Clip changes are entries of the same list, which makes its order matter. Both writers
 * replay it through their draw overloads, create and select GDI objects as they are needed, and go
 * back to fill in sizes and counts that are known only at the end.
 */
#include "platform/metafile/metafile_writer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <map>
#include <variant>

#include "platform/codepage.h"
#include "platform/metafile/metafile_format.h"

namespace kelo::platform {

using namespace metafile;

namespace {

// ---------------------------------------------------------------- drawing state in GDI terms

uint32_t colorRef(const QColor& C) {
  // Red ends up in the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives
  // 0x000080FF. Alpha is dropped, so a translucent pen or brush is written opaque.
  const QRgb v = C.rgb();
  return uint32_t(qRed(v)) | (uint32_t(qGreen(v)) << 8) | (uint32_t(qBlue(v)) << 16);
}

// A pen as the writers' object maps see it. A new field must go into key() too, or two different
// pens would share one object.
struct GdiPen {
  bool Null = false;
  uint32_t Style = PS_SOLID;  // dash style and, for EMF, cap and join
  int32_t Width = 1;          // device units
  uint32_t Colour = 0;
  std::vector<uint32_t> Dashes;  // PS_USERSTYLE
  // The tuple holds references to the fields, so it must not outlive the pen.
  auto key() const { return std::tie(Null, Style, Width, Colour, Dashes); }
  bool operator<(const GdiPen& O) const { return key() < O.key(); }
  bool operator==(const GdiPen& O) const { return key() == O.key(); }
};

struct GdiBrush {
  bool Null = false;
  uint32_t Colour = 0;
  auto key() const { return std::tie(Null, Colour); }
  bool operator<(const GdiBrush& O) const { return key() < O.key(); }
  bool operator==(const GdiBrush& O) const { return key() == O.key(); }
};

struct GdiFont {
  int32_t Height = -12;      // negative: the character height in device units
  int32_t Escapement = 0;    // tenths of a degree, counter-clockwise
  int32_t Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  QString Face;
  auto key() const { return std::tie(Height, Escapement, Weight, Italic, Underline, StrikeOut, Face); }
  bool operator<(const GdiFont& O) const { return key() < O.key(); }
  bool operator==(const GdiFont& O) const { return key() == O.key(); }
};

// One drawing operation in device units.
struct OpPoly {
  std::vector<std::vector<QPoint>> Rings;
  bool Closed = false;   // polygon (filled with the brush) or polyline
  bool Winding = false;  // fill rule of a polygon
};
struct OpRect {
  QRect R;  // left, top inclusive; right, bottom exclusive
  bool Ellipse = false;
};
// Dx has one advance per UTF-16 unit of Text; the writers take a missing one as 0.
struct OpText {
  QPoint At;  // on the baseline
  QString Text;
  std::vector<int32_t> Dx;
  uint32_t Colour = 0;
};
struct OpImage {
  QRect Dest;
  QImage Image;  // ARGB32
};
struct OpPixel {
  QPoint At;
  uint32_t Colour = 0;
};
// With On false the clip is lifted and Rects is not read. With On true, syncClip puts at least one
// rectangle in, an empty one when nothing is visible.
struct OpClip {
  bool On = false;
  std::vector<QRect> Rects;  // device rectangles, right and bottom exclusive
};

// A complete copy of what one record needs, because the writers run after the painter has moved
// on. Pen, Brush and Font stay at their defaults where the operation does not use them.
struct Op {
  std::variant<OpPoly, OpRect, OpText, OpImage, OpPixel, OpClip> What;
  GdiPen Pen;
  GdiBrush Brush;
  GdiFont Font;
};

// ---------------------------------------------------------------- byte output

class Bytes {
 public:
  void u8(uint8_t V) { B.push_back(V); }
  void u16(uint32_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
  }
  // Out-of-range values stick at the limit instead of wrapping: 40000 becomes 32767, not -25536.
  void i16(int32_t V) { u16(uint32_t(uint16_t(int16_t(std::clamp(V, -32768, 32767))))); }
  void u32(uint32_t V) {
    for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
  }
  void i32(int32_t V) { u32(uint32_t(V)); }
  // Stores the bit pattern of the float, so 1.0 becomes the bytes 00 00 80 3F.
  void f32(float V) {
    uint32_t u;
    std::memcpy(&u, &V, 4);
    u32(u);
  }
  // Counts from the start of the buffer, not of the record. That comes to the same thing only
  // because the records themselves start on such a multiple.
  void pad(size_t Multiple) {
    while (B.size() % Multiple != 0) B.push_back(0);
  }
  // Overwrites four bytes already written; the caller must have put a placeholder there.
  void put32(size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i) B[At + i] = uint8_t(V >> (8 * i));
  }
  void put16(size_t At, uint32_t V) {
    B[At] = uint8_t(V);
    B[At + 1] = uint8_t(V >> 8);
  }
  void append(const std::vector<uint8_t>& V) { B.insert(B.end(), V.begin(), V.end()); }
  size_t size() const { return B.size(); }
  std::vector<uint8_t> B;
};

bool fits16(const QPoint& P) { return P.x() >= -32768 && P.x() <= 32767 && P.y() >= -32768 && P.y() <= 32767; }

// The bounds of points, inclusive.
QRect boundsOf(const std::vector<std::vector<QPoint>>& Rings) {
  // The limits start inside out, so the first point sets all four; if there was no point, l is
  // still greater than r and an empty rectangle goes back.
  int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
  for (const auto& ring : Rings)
    for (const QPoint& p : ring) {
      l = std::min(l, p.x()), t = std::min(t, p.y());
      r = std::max(r, p.x()), b = std::max(b, p.y());
    }
  if (l > r) return QRect(0, 0, 0, 0);
  return QRect(QPoint(l, t), QPoint(r, b));
}

// A device-independent bitmap of Image: bottom-up rows, 24 bits (alpha laid on
// white) or 32 bits premultiplied; the 40-byte header first.
void writeDib(Bytes& Out, const QImage& Image, bool Alpha) {
  const int w = Image.width(), h = Image.height();
  const int bpp = Alpha ? 32 : 24;
  // Rows are filled up to a multiple of four bytes: 3 pixels of 24 bits are 9 bytes and take 12.
  const uint32_t stride = uint32_t(((w * bpp + 31) / 32) * 4);
  Out.u32(40);
  Out.i32(w);
  Out.i32(h);
  Out.u16(1);
  Out.u16(uint32_t(bpp));
  Out.u32(BI_RGB);
  Out.u32(stride * uint32_t(h));
  Out.i32(0);
  Out.i32(0);
  Out.u32(0);
  Out.u32(0);
  // The 24-bit branch multiplies by alpha itself and needs plain colours; the 32-bit branch stores
  // the pixels as they are and needs them premultiplied.
  const QImage src = Image.convertToFormat(Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  // The positive height in the header means bottom-up, so the last row goes first.
  for (int y = h - 1; y >= 0; --y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    const size_t start = Out.size();
    for (int x = 0; x < w; ++x) {
      QRgb c = line[x];
      if (Alpha) {
        Out.u8(uint8_t(qBlue(c)));
        Out.u8(uint8_t(qGreen(c)));
        Out.u8(uint8_t(qRed(c)));
        Out.u8(uint8_t(qAlpha(c)));
      } else {
        const int a = qAlpha(c);
        // Blends with white, and the 127 rounds to the nearest value: black at alpha 128 gives (0
        // + 32385 + 127) / 255 = 127. At alpha 255 the colour comes back unchanged.
        auto over = [a](int v) { return uint8_t((v * a + 255 * (255 - a) + 127) / 255); };
        Out.u8(over(qBlue(c)));
        Out.u8(over(qGreen(c)));
        Out.u8(over(qRed(c)));
      }
    }
    while (Out.size() - start < stride) Out.u8(0);
  }
}

// The EMF image records state the size before the pixels are written, so this must use the same
// row formula as writeDib. A 3 by 2 image of 24 bits takes 40 + 2 * 12 = 64 bytes.
size_t dibSize(const QImage& Image, bool Alpha) {
  const size_t stride = size_t(((Image.width() * (Alpha ? 32 : 24) + 31) / 32) * 4);
  return 40 + stride * size_t(Image.height());
}

// An alpha channel in the format is not enough; a pixel must really be less than opaque. Fully
// opaque images can then use the plain 24-bit record.
bool hasAlpha(const QImage& I) {
  if (!I.hasAlphaChannel()) return false;
  const QImage a = I.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if (qAlpha(line[x]) != 255) return true;
  }
  return false;
}

// ---------------------------------------------------------------- object slots

// GDI objects by what they are, so a pen or font used again is selected, not
// made again. Slots are numbered from First; freed slots are taken again.
template <typename Key>
struct ObjectCache {
  std::map<Key, uint32_t> Slots;
  // False while a stock object is selected or before the first selection; Selected then means
  // nothing.
  bool HasSelected = false;
  Key Selected{};
};

// Hands out the lowest free number from First on. High_ is one past the highest number ever taken
// and does not fall on release: starting at 1, two takes give 1 and 2, after release(1) the next
// take gives 1 again, and high() stays 3.
class SlotTable {
 public:
  explicit SlotTable(uint32_t First) : First_(First) {}
  uint32_t take() {
    uint32_t i = First_;
    while (used_.count(i)) ++i;
    used_.insert({i, true});
    High_ = std::max(High_, i + 1);
    return i;
  }
  void release(uint32_t I) { used_.erase(I); }
  size_t live() const { return used_.size(); }
  uint32_t high() const { return High_; }

 private:
  uint32_t First_;
  uint32_t High_ = 0;
  std::map<uint32_t, bool> used_;
};

// Objects kept before the ones not selected are deleted.
constexpr size_t MaxLiveObjects = 48;

// ---------------------------------------------------------------- EMF

class EmfWriter {
 public:
  EmfWriter(QSize Size, int Dpi, const std::u16string& Description)
      : size_(Size), dpi_(Dpi), description_(Description) {}

  // Good for one call, as the buffer is moved out at the end. The four records after the header
  // set the state that the drawing records rely on; the fill mode among them matches the initial
  // fillMode_, so the first change is noticed correctly.
  std::vector<uint8_t> write(const std::vector<Op>& Ops) {
    header();
    rec(EMR_SETMAPMODE, {MM_TEXT});
    rec(EMR_SETBKMODE, {BK_TRANSPARENT});
    rec(EMR_SETTEXTALIGN, {TA_BASELINE});
    rec(EMR_SETPOLYFILLMODE, {ALTERNATE});
    for (const Op& op : Ops) std::visit([&](const auto& w) { draw(op, w); }, op.What);
    // Every object goes before the end.
    selectStock(true, NULL_PEN);
    // The stock pen and brush take the place of the program's own ones, so that deleteAll does not
    // delete an object still in use.
    selectStock(false, NULL_BRUSH);
    deleteAll();
    begin(EMR_EOF);
    // No palette entries, their offset, and the record's size once more: 8 bytes of head and three
    // fields make 20.
    out_.u32(0);
    out_.u32(16);
    out_.u32(20);
    end();
    finishHeader();
    return std::move(out_.B);
  }

 private:
  // ---- records
  void begin(uint32_t Type) {
    // There is one recStart_, so records cannot nest. This is why the draw methods select pens,
    // brushes and fonts, which may write records of their own, before they call begin.
    recStart_ = out_.size();
    out_.u32(Type);
    out_.u32(0);
  }
  void end() {
    // The padding comes first because the size field has to include it; EMF records are multiples
    // of four bytes.
    out_.pad(4);
    out_.put32(recStart_ + 4, uint32_t(out_.size() - recStart_));
    ++records_;
  }
  void rec(uint32_t Type, std::initializer_list<uint32_t> Values) {
    begin(Type);
    for (uint32_t v : Values) out_.u32(v);
    end();
  }
  void rect(const QRect& R) {  // RECTL, inclusive
    out_.i32(R.left());
    out_.i32(R.top());
    out_.i32(R.right());
    out_.i32(R.bottom());
  }

  void header() {
    begin(EMR_HEADER);
    // Written inclusive by rect(): a picture 100 units wide gets 0 to 99.
    rect(QRect(0, 0, size_.width(), size_.height()));
    // The frame is in hundredths of a millimetre: 96 pixels at 96 dots per inch give 2540.
    const auto mm100 = [this](int Px) { return int32_t(std::lround(Px * 2540.0 / dpi_)); };
    out_.i32(0);
    out_.i32(0);
    out_.i32(mm100(size_.width()));
    out_.i32(mm100(size_.height()));
    out_.u32(EmfSignature);
    out_.u32(EmfVersion);
    out_.u32(0);  // nBytes, filled in at the end
    out_.u32(0);  // nRecords
    out_.u16(0);  // nHandles
    out_.u16(0);
    const bool described = !description_.empty();
    out_.u32(uint32_t(description_.size()));
    // The description follows the fixed header directly, so EmfHeaderSize must equal the bytes
    // written up to the loop that outputs it.
    out_.u32(described ? EmfHeaderSize : 0);
    out_.u32(0);  // palette entries
    // A reference device of A4 paper at the picture's resolution.
    out_.i32(int32_t(std::lround(210 / 25.4 * dpi_)));
    out_.i32(int32_t(std::lround(297 / 25.4 * dpi_)));
    // The same sheet in millimetres. At 96 dots per inch the pixel pair before it is 794 by 1123,
    // and players get the resolution from the ratio of the two.
    out_.i32(210);
    out_.i32(297);
    out_.u32(0);  // no pixel format
    out_.u32(0);
    out_.u32(0);  // no OpenGL records
    // The same size again in micrometres.
    out_.i32(210000);
    out_.i32(297000);
    for (char16_t c : description_) out_.u16(c);
    end();
  }
  void finishHeader() {
    // These offsets count from the start of the buffer, where the header record lies. The handle
    // count is at least 1 because handle 0 is reserved.
    out_.put32(48, uint32_t(out_.size()));
    out_.put32(52, records_);
    out_.put16(56, std::max<uint32_t>(1, slots_.high()));
  }

  // ---- objects
  void selectStock(bool IsPen, uint32_t Stock) {
    // Holds the stock object now selected, or -1 when one of the program's own objects has
    // replaced it.
    auto& cur = IsPen ? stockPen_ : stockBrush_;
    if (cur == int64_t(Stock)) return;
    rec(EMR_SELECTOBJECT, {StockObjectFlag | Stock});
    cur = Stock;
    // Without this, select() would take the earlier pen or brush for still selected and leave out
    // its record.
    if (IsPen) pens_.HasSelected = false;
    else brushes_.HasSelected = false;
  }
  template <typename Key, typename Make>
  void select(ObjectCache<Key>& Cache, const Key& K, Make MakeRecord, int64_t* Stock) {
    // Nothing is written for the object already selected. Otherwise a known one is only selected,
    // and an unknown one gets a slot and a creation record first.
    if (Cache.HasSelected && Cache.Selected == K) return;
    auto it = Cache.Slots.find(K);
    if (it == Cache.Slots.end()) {
      // Trimming before take() lets the new object reuse a slot that has just become free. The
      // selected pen, brush and font survive, so at most three are left.
      if (slots_.live() >= MaxLiveObjects) trim();
      const uint32_t slot = slots_.take();
      MakeRecord(slot);
      it = Cache.Slots.insert({K, slot}).first;
    }
    rec(EMR_SELECTOBJECT, {it->second});
    Cache.HasSelected = true;
    Cache.Selected = K;
    // Fonts pass a null pointer, as no stock font is tracked.
    if (Stock) *Stock = -1;
  }
  template <typename Key>
  void dropUnselected(ObjectCache<Key>& Cache) {
    for (auto it = Cache.Slots.begin(); it != Cache.Slots.end();) {
      if (Cache.HasSelected && it->first == Cache.Selected) {
        ++it;
        continue;
      }
      // The slot is released together with the delete record, so a later creation may use the
      // number again.
      rec(EMR_DELETEOBJECT, {it->second});
      slots_.release(it->second);
      it = Cache.Slots.erase(it);
    }
  }
  void trim() {
    dropUnselected(pens_);
    dropUnselected(brushes_);
    dropUnselected(fonts_);
  }
  void deleteAll() {
    // With nothing marked as selected, trim() deletes every remaining object. That is right only
    // at the end of the picture.
    pens_.HasSelected = brushes_.HasSelected = false;
    // The font cannot be deselected by a stock object we track; it goes last.
    fonts_.HasSelected = false;
    trim();
  }

  void usePen(const GdiPen& P) {
    if (P.Null) return selectStock(true, NULL_PEN);
    select(pens_, P, [&](uint32_t Slot) {
      begin(EMR_EXTCREATEPEN);
      out_.u32(Slot);
      out_.u32(0), out_.u32(0), out_.u32(0), out_.u32(0);  // no brush bitmap
      // A geometric pen takes its width in drawing units and honours the cap and join bits in
      // Style; a cosmetic one would not.
      out_.u32(PS_GEOMETRIC | P.Style);
      out_.u32(uint32_t(P.Width));
      out_.u32(BS_SOLID);
      out_.u32(P.Colour);
      out_.u32(0);
      // The count is 0 for a solid pen, and the dash list is then empty.
      out_.u32(uint32_t(P.Dashes.size()));
      for (uint32_t d : P.Dashes) out_.u32(d);
      end();
    }, &stockPen_);
  }
  void useBrush(const GdiBrush& B) {
    if (B.Null) return selectStock(false, NULL_BRUSH);
    select(brushes_, B, [&](uint32_t Slot) {
      begin(EMR_CREATEBRUSHINDIRECT);
      out_.u32(Slot);
      out_.u32(BS_SOLID);
      out_.u32(B.Colour);
      out_.u32(0);
      end();
    }, &stockBrush_);
  }
  void useFont(const GdiFont& F) {
    select(fonts_, F, [&](uint32_t Slot) {
      begin(EMR_EXTCREATEFONTINDIRECTW);
      out_.u32(Slot);
      out_.i32(F.Height);
      out_.i32(0);
      out_.i32(F.Escapement);
      out_.i32(F.Escapement);
      out_.i32(F.Weight);
      out_.u8(F.Italic), out_.u8(F.Underline), out_.u8(F.StrikeOut);
      out_.u8(1);  // DEFAULT_CHARSET
      out_.u8(0), out_.u8(0);
      out_.u8(4);  // ANTIALIASED_QUALITY
      out_.u8(0);
      // The name field has a fixed length of 32 units. At most 31 are copied, so a terminating
      // zero is left even for a long name.
      for (int i = 0; i < 32; ++i) out_.u16(i < std::min<int>(31, int(F.Face.size())) ? F.Face[i].unicode() : 0);
      end();
    }, nullptr);
  }
  void fillMode(bool Winding) {
    const int32_t m = Winding ? WINDING : ALTERNATE;
    // Written only on a change, since the mode stays in force for later polygons.
    if (m == fillMode_) return;
    rec(EMR_SETPOLYFILLMODE, {uint32_t(m)});
    fillMode_ = m;
  }

  // ---- operations
  void draw(const Op& O, const OpPoly& P) {
    if (P.Rings.empty()) return;
    usePen(O.Pen);
    if (P.Closed) {
      useBrush(O.Brush);
      fillMode(P.Winding);
    }
    // One point outside the 16-bit range switches the whole record to 32-bit coordinates; the two
    // forms cannot be mixed.
    bool small = true;
    size_t total = 0;
    for (const auto& ring : P.Rings) {
      total += ring.size();
      for (const QPoint& p : ring) small = small && fits16(p);
    }
    const QRect box = boundsOf(P.Rings);
    // A single ring uses the simple record. Several rings need the form that lists the length of
    // each before the points, so that holes are filled by one common rule.
    if (P.Rings.size() == 1) {
      begin(P.Closed ? (small ? EMR_POLYGON16 : EMR_POLYGON) : (small ? EMR_POLYLINE16 : EMR_POLYLINE));
      rect(box);
      out_.u32(uint32_t(total));
    } else {
      begin(P.Closed ? (small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON)
                     : (small ? EMR_POLYPOLYLINE16 : EMR_POLYPOLYLINE));
      rect(box);
      out_.u32(uint32_t(P.Rings.size()));
      out_.u32(uint32_t(total));
      for (const auto& ring : P.Rings) out_.u32(uint32_t(ring.size()));
    }
    for (const auto& ring : P.Rings)
      for (const QPoint& p : ring) {
        if (small) {
          out_.i16(p.x());
          out_.i16(p.y());
        } else {
          out_.i32(p.x());
          out_.i32(p.y());
        }
      }
    end();
  }
  void draw(const Op& O, const OpRect& R) {
    usePen(O.Pen);
    useBrush(O.Brush);
    begin(R.Ellipse ? EMR_ELLIPSE : EMR_RECTANGLE);
    out_.i32(R.R.left());
    out_.i32(R.R.top());
    // QRect::right() is one less than the edge wanted here: with left 10 and width 5 it returns
    // 14, while the record needs 15.
    out_.i32(R.R.left() + R.R.width());
    out_.i32(R.R.top() + R.R.height());
    end();
  }
  void draw(const Op& O, const OpText& T) {
    if (T.Text.isEmpty()) return;
    useFont(O.Font);
    // The comparison starts from 0, black, which is also the text colour a device context begins
    // with.
    if (T.Colour != textColour_) {
      rec(EMR_SETTEXTCOLOR, {T.Colour});
      textColour_ = T.Colour;
    }
    const uint32_t n = uint32_t(T.Text.size());
    // The string is padded to four bytes before the advances: 3 units are 6 bytes and take 8,
    // which puts the advances at offset 84. It must agree with the pad call after the string.
    const uint32_t textBytes = (n * 2 + 3) / 4 * 4;
    begin(EMR_EXTTEXTOUTW);
    rect(QRect(T.At, T.At));
    out_.u32(1);  // GM_COMPATIBLE
    out_.f32(0), out_.f32(0);
    out_.i32(T.At.x());
    out_.i32(T.At.y());
    out_.u32(n);
    // Offsets count from the start of the record; the head and the fixed fields up to the string
    // come to 76 bytes.
    out_.u32(76);               // the string follows the fixed part
    out_.u32(0);                // no clipping or opaque box
    out_.i32(0), out_.i32(0), out_.i32(-1), out_.i32(-1);
    out_.u32(76 + textBytes);   // the advances follow the string
    for (QChar c : T.Text) out_.u16(c.unicode());
    out_.pad(4);
    // The record needs exactly n advances, whatever the length of Dx.
    for (uint32_t i = 0; i < n; ++i) out_.i32(i < T.Dx.size() ? T.Dx[i] : 0);
    end();
  }
  void draw(const Op&, const OpImage& I) {
    if (I.Image.isNull() || I.Dest.isEmpty()) return;
    // Only an image that is really translucent needs the blending record; the other one carries
    // the pixels without alpha.
    const bool alpha = hasAlpha(I.Image);
    const int w = I.Image.width(), h = I.Image.height();
    const uint32_t bmi = 40, bits = uint32_t(dibSize(I.Image, alpha) - 40);
    if (alpha) {
      begin(EMR_ALPHABLEND);
      rect(I.Dest.adjusted(0, 0, -1, -1));
      out_.i32(I.Dest.left()), out_.i32(I.Dest.top()), out_.i32(I.Dest.width()), out_.i32(I.Dest.height());
      out_.u32(0x01FF0000);  // AC_SRC_OVER, constant alpha 255, per-pixel alpha
      out_.i32(0), out_.i32(0);
      out_.f32(1), out_.f32(0), out_.f32(0), out_.f32(1), out_.f32(0), out_.f32(0);  // identity XFORM
      out_.u32(0);           // background colour
      out_.u32(DIB_RGB_COLORS);
      // The bitmap header follows the 108 bytes of fixed fields and the pixels follow the header.
      // With fields added or removed, 108 here or 80 in the other branch has to change too.
      out_.u32(108), out_.u32(bmi), out_.u32(108 + bmi), out_.u32(bits);
      out_.i32(w), out_.i32(h);
    } else {
      begin(EMR_STRETCHDIBITS);
      rect(I.Dest.adjusted(0, 0, -1, -1));
      out_.i32(I.Dest.left()), out_.i32(I.Dest.top());
      out_.i32(0), out_.i32(0), out_.i32(w), out_.i32(h);
      out_.u32(80), out_.u32(bmi), out_.u32(80 + bmi), out_.u32(bits);
      out_.u32(DIB_RGB_COLORS);
      out_.u32(SRCCOPY);
      out_.i32(I.Dest.width()), out_.i32(I.Dest.height());
    }
    writeDib(out_, I.Image, alpha);
    end();
  }
  void draw(const Op&, const OpPixel& P) {
    begin(EMR_SETPIXELV);
    out_.i32(P.At.x());
    out_.i32(P.At.y());
    out_.u32(P.Colour);
    end();
  }
  void draw(const Op&, const OpClip& C) {
    begin(EMR_EXTSELECTCLIPRGN);
    if (!C.On) {
      // A region of size 0 with RGN_COPY takes the clip away.
      out_.u32(0);
      out_.u32(RGN_COPY);
      end();
      return;
    }
    const uint32_t n = uint32_t(C.Rects.size());
    // The region has a 32-byte header and 16 bytes for each rectangle, so two rectangles give 64.
    out_.u32(32 + 16 * n);
    out_.u32(RGN_COPY);
    QRect all;
    // Uniting with the null rectangle returns the other one, so the first step needs no special
    // case.
    for (const QRect& r : C.Rects) all |= r;
    out_.u32(32);  // RGNDATAHEADER
    out_.u32(1);   // RDH_RECTANGLES
    out_.u32(n);
    out_.u32(16 * n);
    out_.i32(all.left()), out_.i32(all.top()), out_.i32(all.left() + all.width()), out_.i32(all.top() + all.height());
    for (const QRect& r : C.Rects) {
      out_.i32(r.left()), out_.i32(r.top()), out_.i32(r.left() + r.width()), out_.i32(r.top() + r.height());
    }
    end();
  }

  QSize size_;
  int dpi_;
  std::u16string description_;
  Bytes out_;
  size_t recStart_ = 0;
  uint32_t records_ = 0;
  // Numbering starts at 1 because handle 0 stands for the metafile itself.
  SlotTable slots_{1};
  ObjectCache<GdiPen> pens_;
  ObjectCache<GdiBrush> brushes_;
  ObjectCache<GdiFont> fonts_;
  // What a fresh device context has selected, so the first null pen or null brush does write a
  // selection.
  int64_t stockPen_ = BLACK_PEN, stockBrush_ = WHITE_BRUSH;
  uint32_t textColour_ = 0;
  int32_t fillMode_ = ALTERNATE;
};

// ---------------------------------------------------------------- WMF

class WmfWriter {
 public:
  WmfWriter(QSize Size, int Dpi) : size_(Size), dpi_(Dpi) {}

  // Writes the placeable header, the standard header with blanks, the starting state, the
  // operations and the end record, then fills in the blanks. Good for one call, as the buffer is
  // moved out.
  std::vector<uint8_t> write(const std::vector<Op>& Ops) {
    // Placeable header: the box in device units at Dpi units per inch.
    out_.u32(WmfPlaceableKey);
    out_.u16(0);
    out_.i16(0), out_.i16(0), out_.i16(size_.width()), out_.i16(size_.height());
    out_.u16(uint32_t(dpi_));
    out_.u32(0);
    uint16_t sum = 0;
    // XOR of the ten words before the checksum, the same sum that the reader forms.
    for (int i = 0; i < 10; ++i) sum ^= uint16_t(out_.B[2 * i] | (out_.B[2 * i + 1] << 8));
    out_.u16(sum);
    headerAt_ = out_.size();
    out_.u16(1), out_.u16(9), out_.u16(0x0300);
    out_.u32(0);  // size in words
    out_.u16(0);  // objects
    out_.u32(0);  // largest record
    out_.u16(0);
    // The window extent counts only in a mapping mode that allows one, so the mode is set first.
    rec(META_SETMAPMODE, {MM_ANISOTROPIC});
    rec(META_SETWINDOWORG, {0, 0});
    // WMF records store their parameters last one first, hence height before width here and y
    // before x in the drawing records.
    rec(META_SETWINDOWEXT, {uint32_t(size_.height()), uint32_t(size_.width())});
    rec(META_SETBKMODE, {BK_TRANSPARENT});
    rec(META_SETTEXTALIGN, {TA_BASELINE});
    for (const Op& op : Ops) std::visit([&](const auto& w) { draw(op, w); }, op.What);
    // A clip still in force has an open saved state; restoring it keeps saves and restores paired.
    if (clipSaved_) rec(META_RESTOREDC, {0xFFFF});
    begin(META_EOF);
    end();
    // The size counts from the standard header on; the placeable bytes before it are left out.
    const size_t words = (out_.size() - headerAt_) / 2;
    out_.put16(headerAt_ + 6, uint32_t(words & 0xFFFF));
    out_.put16(headerAt_ + 8, uint32_t(words >> 16));
    out_.put16(headerAt_ + 10, slots_.high());
    out_.put32(headerAt_ + 12, maxRecord_);
    return std::move(out_.B);
  }

 private:
  void begin(uint16_t Function) {
    // As in the EMF writer, one record must be ended before the next begins.
    recStart_ = out_.size();
    out_.u32(0);
    out_.u16(Function);
  }
  void end() {
    out_.pad(2);
    // Sizes are in 16-bit words and include the head: a record with one parameter has 4 + 2 + 2
    // bytes, which makes 4 words.
    const uint32_t words = uint32_t((out_.size() - recStart_) / 2);
    out_.put32(recStart_, words);
    maxRecord_ = std::max(maxRecord_, words);
  }
  // Parameters as 16-bit words, in the order the record stores them.
  void rec(uint16_t Function, std::initializer_list<uint32_t> Words) {
    begin(Function);
    for (uint32_t w : Words) out_.u16(w);
    end();
  }
  void ltrb(const QRect& R) {  // stored bottom, right, top, left
    out_.i16(R.top() + R.height());
    out_.i16(R.left() + R.width());
    out_.i16(R.top());
    out_.i16(R.left());
  }

  // Objects are selected again after a restore; none is deleted while a saved
  // state may still hold it.
  struct Selected {
    // Slot numbers of the selected objects, -1 before the first selection. The struct is copied as
    // a whole when a state is saved and put back when it is restored.
    int64_t Pen = -1, Brush = -1, Font = -1;
    uint32_t TextColour = 0;
    int32_t FillMode = ALTERNATE;
  };
  template <typename Key, typename Make>
  void select(std::map<Key, uint32_t>& Cache, const Key& K, int64_t& Current, Make MakeRecord) {
    auto it = Cache.find(K);
    if (it == Cache.end()) {
      // While a state is saved, its objects may come back with the restore, so nothing is deleted
      // and the number of live objects may pass MaxLiveObjects.
      if (slots_.live() >= MaxLiveObjects && !clipSaved_) trim();
      // A WMF creation record carries no slot number: the player puts the object in its lowest
      // free slot. The table has to follow that rule exactly, with one take per creation record
      // and one release per deletion, or later selections would hit the wrong object.
      const uint32_t slot = slots_.take();
      MakeRecord();
      it = Cache.insert({K, slot}).first;
    }
    if (Current == int64_t(it->second)) return;
    rec(META_SELECTOBJECT, {it->second});
    Current = it->second;
  }
  template <typename Key>
  void dropUnselected(std::map<Key, uint32_t>& Cache) {
    for (auto it = Cache.begin(); it != Cache.end();) {
      const int64_t s = it->second;
      // Pens, brushes and fonts share one numbering, so a slot can match only the object that
      // really holds it.
      if (s == cur_.Pen || s == cur_.Brush || s == cur_.Font) {
        ++it;
        continue;
      }
      rec(META_DELETEOBJECT, {it->second});
      slots_.release(it->second);
      it = Cache.erase(it);
    }
  }
  void trim() {
    dropUnselected(pens_);
    dropUnselected(brushes_);
    dropUnselected(fonts_);
  }

  void usePen(const GdiPen& P) {
    // WMF pens know the five dash styles only; a user style becomes dashes or dots.
    uint32_t style = P.Null ? PS_NULL : (P.Style & PS_STYLE_MASK);
    // The first dash decides: at width 3, a dash of 3 units gives dots and one of 12 gives dashes.
    // The 2 keeps short dashes of thin pens on the dotted side.
    if (style == PS_USERSTYLE) style = (!P.Dashes.empty() && P.Dashes[0] <= uint32_t(std::max(2, P.Width))) ? PS_DOT : PS_DASH;
    // The key holds only what the record can express, so pens that differ in cap, join or exact
    // dash lengths share one object, and so do all null pens.
    const GdiPen key{P.Null, style, P.Null ? 0 : P.Width, P.Null ? 0 : P.Colour, {}};
    select(pens_, key, cur_.Pen, [&] {
      begin(META_CREATEPENINDIRECT);
      out_.u16(style);
      out_.i16(key.Width);
      out_.i16(0);
      out_.u32(key.Colour);
      end();
    });
  }
  void useBrush(const GdiBrush& B) {
    // A null brush is created as an object of its own here, where the EMF writer selects a stock
    // one.
    select(brushes_, B, cur_.Brush, [&] {
      begin(META_CREATEBRUSHINDIRECT);
      out_.u16(B.Null ? BS_NULL : BS_SOLID);
      out_.u32(B.Null ? 0 : B.Colour);
      out_.u16(0);
      end();
    });
  }
  void useFont(const GdiFont& F) {
    select(fonts_, F, cur_.Font, [&] {
      begin(META_CREATEFONTINDIRECT);
      out_.i16(F.Height);
      out_.i16(0);
      out_.i16(F.Escapement);
      out_.i16(F.Escapement);
      out_.i16(F.Weight);
      out_.u8(F.Italic), out_.u8(F.Underline), out_.u8(F.StrikeOut);
      out_.u8(0);  // ANSI_CHARSET
      out_.u8(0), out_.u8(0), out_.u8(4), out_.u8(0);
      const std::string face = Utf8ToWindows1252(F.Face.toStdString());
      // At most 31 bytes of the name, so that the last of the 32 stays zero.
      for (size_t i = 0; i < 32; ++i) out_.u8(i < std::min<size_t>(31, face.size()) ? uint8_t(face[i]) : 0);
      end();
    });
  }
  void fillMode(bool Winding) {
    const int32_t m = Winding ? WINDING : ALTERNATE;
    if (m == cur_.FillMode) return;
    rec(META_SETPOLYFILLMODE, {uint32_t(m)});
    cur_.FillMode = m;
  }
  void points(const std::vector<QPoint>& Ring) {
    for (const QPoint& p : Ring) {
      out_.i16(p.x());
      out_.i16(p.y());
    }
  }

  void draw(const Op& O, const OpPoly& P) {
    usePen(O.Pen);
    if (!P.Closed) {
      // A polyline record holds at most 32767 points.
      for (const auto& ring : P.Rings)
        for (size_t from = 0; from + 1 < ring.size(); from += 32766) {
          // The step is one less than the limit, so a piece starts at the last point of the one
          // before and the line has no gap: 40000 points are written as 32767 and 7234. A ring of
          // a single point writes nothing.
          const size_t n = std::min<size_t>(32767, ring.size() - from);
          begin(META_POLYLINE);
          out_.u16(uint32_t(n));
          points(std::vector<QPoint>(ring.begin() + long(from), ring.begin() + long(from + n)));
          end();
        }
      return;
    }
    useBrush(O.Brush);
    fillMode(P.Winding);
    size_t total = 0;
    for (const auto& ring : P.Rings) total += ring.size();
    if (total > 32767) return;  // beyond what a WMF record counts
    if (P.Rings.size() == 1) {
      begin(META_POLYGON);
      out_.u16(uint32_t(total));
      points(P.Rings[0]);
    } else {
      begin(META_POLYPOLYGON);
      out_.u16(uint32_t(P.Rings.size()));
      // The lengths of all rings come before the first point.
      for (const auto& ring : P.Rings) out_.u16(uint32_t(ring.size()));
      for (const auto& ring : P.Rings) points(ring);
    }
    end();
  }
  void draw(const Op& O, const OpRect& R) {
    usePen(O.Pen);
    useBrush(O.Brush);
    begin(R.Ellipse ? META_ELLIPSE : META_RECTANGLE);
    ltrb(R.R);
    end();
  }
  void draw(const Op& O, const OpText& T) {
    const std::string s = Utf8ToWindows1252(T.Text.toStdString());
    if (s.empty() || s.size() > 32767) return;
    useFont(O.Font);
    if (T.Colour != cur_.TextColour) {
      // The colour takes 32 bits, and rec() would cut it to 16.
      begin(META_SETTEXTCOLOR);
      out_.u32(T.Colour);
      end();
      cur_.TextColour = T.Colour;
    }
    // Advances of the UTF-16 units, added up for each 8-bit character.
    std::vector<int32_t> dx;
    {
      size_t unit = 0;
      const QString& t = T.Text;
      for (int i = 0; i < t.size();) {
        // A surrogate pair is one character and gets one advance, the sum of its two units.
        const int len = (t[i].isHighSurrogate() && i + 1 < t.size()) ? 2 : 1;
        int32_t sum = 0;
        for (int k = 0; k < len; ++k, ++unit) sum += unit < T.Dx.size() ? T.Dx[unit] : 0;
        dx.push_back(sum);
        i += len;
      }
      // The record needs one advance per byte of the string, so the list is cut or filled with
      // zeros to that length.
      dx.resize(s.size(), 0);
    }
    begin(META_EXTTEXTOUT);
    out_.i16(T.At.y());
    out_.i16(T.At.x());
    out_.u16(uint32_t(s.size()));
    out_.u16(0);
    for (char c : s) out_.u8(uint8_t(c));
    // Advances start on a word boundary: a string of 3 bytes gets one byte of padding.
    out_.pad(2);
    for (int32_t d : dx) out_.i16(d);
    end();
  }
  void draw(const Op&, const OpImage& I) {
    if (I.Image.isNull() || I.Dest.isEmpty()) return;
    begin(META_STRETCHDIB);
    out_.u32(SRCCOPY);
    out_.u16(DIB_RGB_COLORS);
    out_.i16(I.Image.height()), out_.i16(I.Image.width()), out_.i16(0), out_.i16(0);
    out_.i16(I.Dest.height()), out_.i16(I.Dest.width()), out_.i16(I.Dest.top()), out_.i16(I.Dest.left());
    // Written without alpha, so translucent pixels are blended with white, whatever lies beneath
    // them.
    writeDib(out_, I.Image, false);
    end();
  }
  void draw(const Op&, const OpPixel& P) {
    begin(META_SETPIXEL);
    out_.u32(P.Colour);
    out_.i16(P.At.y());
    out_.i16(P.At.x());
    end();
  }
  void draw(const Op&, const OpClip& C) {
    // The clip record can only make the clip smaller, so a new clip starts from the state before
    // the old one. The restore also brings back the earlier pen, brush, font, text colour and fill
    // mode, and cur_ has to follow or needed selections would be left out.
    if (clipSaved_) {
      rec(META_RESTOREDC, {0xFFFF});
      cur_ = saved_;
      clipSaved_ = false;
    }
    if (!C.On) return;
    rec(META_SAVEDC, {});
    saved_ = cur_;
    clipSaved_ = true;
    // A WMF clips to one rectangle: the region's bounds.
    QRect all;
    for (const QRect& r : C.Rects) all |= r;
    begin(META_INTERSECTCLIPRECT);
    ltrb(all);
    end();
  }

  QSize size_;
  int dpi_;
  Bytes out_;
  size_t headerAt_ = 0, recStart_ = 0;
  uint32_t maxRecord_ = 0;
  // WMF objects are numbered from 0.
  SlotTable slots_{0};
  std::map<GdiPen, uint32_t> pens_;
  std::map<GdiBrush, uint32_t> brushes_;
  std::map<GdiFont, uint32_t> fonts_;
  Selected cur_, saved_;
  bool clipSaved_ = false;
};

}  // namespace

// ====================================================================== the engine

class TMetafileEngine : public QPaintEngine {
 public:
  // With all features claimed, QPainter hands over transforms, gradients and clips as they are
  // instead of emulating them; the engine reduces them to what GDI records can hold.
  explicit TMetafileEngine(TMetafileDevice& Device) : QPaintEngine(AllFeatures), device_(Device) {}

  // Painting again on the same device starts an empty list, and the new bytes replace the old ones
  // at the end.
  bool begin(QPaintDevice*) override {
    ops_.clear();
    clipOn_ = false;
    setActive(true);
    return true;
  }
  // The bytes come into being here, so they are there only after the painter has ended.
  bool end() override {
    if (device_.Kind_ == TMetafileKind::Emf)
      device_.Bytes_ = EmfWriter(device_.Size_, device_.Dpi_, device_.Description_).write(ops_);
    else
      device_.Bytes_ = WmfWriter(device_.Size_, device_.Dpi_).write(ops_);
    ops_.clear();
    setActive(false);
    return true;
  }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& State) override {
    const DirtyFlags f = State.state();
    if (f & DirtyPen) pen_ = State.pen();
    if (f & DirtyBrush) brush_ = State.brush();
    if (f & DirtyFont) font_ = State.font();
    if (f & DirtyTransform) transform_ = State.transform();
    // The clip is only marked as changed. syncClip works it out before the next drawing, so
    // several changes in a row leave one entry.
    if (f & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) clipDirty_ = true;
  }

  void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override {
    if (Count <= 0) return;
    OpPoly p;
    p.Closed = Mode != PolylineMode;
    p.Winding = Mode == WindingMode;
    p.Rings.push_back(mapPoints(Points, Count));
    const bool closed = p.Closed;
    // A polygon of fewer than three points has no area and is dropped; an open line of two points
    // goes on.
    if (closed && p.Rings[0].size() < 3) return;
    push(std::move(p), closed);
  }
  void drawPolygon(const QPoint* Points, int Count, PolygonDrawMode Mode) override {
    // The max keeps a negative count from forming a reversed range; the other overload then
    // returns at once.
    std::vector<QPointF> f(Points, Points + std::max(0, Count));
    drawPolygon(f.data(), Count, Mode);
  }
  void drawLines(const QLineF* Lines, int Count) override {
    for (int i = 0; i < Count; ++i) {
      const QPointF pts[2] = {Lines[i].p1(), Lines[i].p2()};
      drawPolygon(pts, 2, PolylineMode);
    }
  }
  void drawLines(const QLine* Lines, int Count) override {
    for (int i = 0; i < Count; ++i) {
      const QPointF pts[2] = {Lines[i].p1(), Lines[i].p2()};
      drawPolygon(pts, 2, PolylineMode);
    }
  }
  void drawRects(const QRectF* Rects, int Count) override {
    for (int i = 0; i < Count; ++i) drawBox(Rects[i], false);
  }
  void drawRects(const QRect* Rects, int Count) override {
    for (int i = 0; i < Count; ++i) drawBox(QRectF(Rects[i]), false);
  }
  void drawEllipse(const QRectF& R) override { drawBox(R, true); }
  void drawEllipse(const QRect& R) override { drawBox(QRectF(R), true); }
  void drawPoints(const QPointF* Points, int Count) override {
    if (pen_.style() == Qt::NoPen) return;
    const GdiPen pen = gdiPen();
    for (int i = 0; i < Count; ++i) {
      const QPointF d = transform_.map(Points[i]);
      if (pen.Width <= 1) {
        // Rounded down to the pixel that holds the point: 10.7 lands on 10. Wider points are
        // rounded to the nearest centre instead.
        push(OpPixel{QPoint(int(std::floor(d.x())), int(std::floor(d.y()))), colorRef(pen_.color())}, false);
      } else {
        // At width 5 the box runs from 2 units before the centre to 2 units after it.
        const int h = pen.Width / 2;
        const QPoint c(int(std::lround(d.x())), int(std::lround(d.y())));
        OpRect r{QRect(c.x() - h, c.y() - h, pen.Width, pen.Width), pen_.capStyle() == Qt::RoundCap};
        Op op = makeOp(r, true);
        // The shape is filled with the pen's colour; an outline on top would make it larger than
        // the pen is wide.
        op.Pen.Null = true;
        op.Brush = GdiBrush{false, colorRef(pen_.color())};
        add(std::move(op));
      }
    }
  }
  void drawPoints(const QPoint* Points, int Count) override {
    std::vector<QPointF> f(Points, Points + std::max(0, Count));
    drawPoints(f.data(), Count);
  }
  void drawPath(const QPainterPath& Path) override {
    // Curves become short lines, and the points come back in device units, so they must not be
    // mapped again.
    const QList<QPolygonF> polys = Path.toSubpathPolygons(transform_);
    if (polys.isEmpty()) return;
    const bool filled = brush_.style() != Qt::NoBrush;
    OpPoly p;
    p.Closed = filled;
    p.Winding = Path.fillRule() == Qt::WindingFill;
    for (const QPolygonF& poly : polys) {
      std::vector<QPoint> ring;
      ring.reserve(size_t(poly.size()));
      for (const QPointF& q : poly) ring.push_back(QPoint(int(std::lround(q.x())), int(std::lround(q.y()))));
      if (!ring.empty()) p.Rings.push_back(std::move(ring));
    }
    if (filled) {
      // Filled as a whole; open outlines are drawn as lines after the fill.
      bool allClosed = true;
      for (const QPolygonF& poly : polys) allClosed = allClosed && poly.isClosed();
      // Takes a copy of p, as its rings may be needed again for the outline. If a subpath is open,
      // the fill goes without a pen, because a GDI polygon would draw the closing edge as well.
      Op op = makeOp(p, true);
      if (!allClosed) op.Pen.Null = true;
      add(std::move(op));
      if (allClosed || pen_.style() == Qt::NoPen) return;
      p.Closed = false;
    }
    push(std::move(p), false);
  }
  void drawPixmap(const QRectF& R, const QPixmap& Pm, const QRectF& Sr) override {
    drawImage(R, Pm.toImage(), Sr, Qt::AutoColor);
  }
  void drawImage(const QRectF& R, const QImage& Image, const QRectF& Sr, Qt::ImageConversionFlags) override {
    // Widened to whole pixels, then cut to the image, so that copy() adds no blank border.
    const QRect src = Sr.toAlignedRect().intersected(Image.rect());
    if (src.isEmpty()) return;
    OpImage im;
    // The bounds of the mapped rectangle, widened outwards to whole units.
    im.Dest = transform_.mapRect(R).toAlignedRect();
    im.Image = Image.copy(src).convertToFormat(QImage::Format_ARGB32);
    if (im.Dest.isEmpty() || im.Image.isNull()) return;
    push(std::move(im), false);
  }
  void drawTiledPixmap(const QRectF& R, const QPixmap& Pm, const QPointF& Offset) override {
    if (Pm.isNull() || R.isEmpty()) return;
    // One image of the tiled area.
    QImage tiled(R.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    tiled.fill(Qt::transparent);
    {
      QPainter p(&tiled);
      p.drawTiledPixmap(tiled.rect(), Pm, Offset);
    }
    // The tiles are drawn at their logical size; drawImage then applies the transform to the whole
    // area.
    drawImage(R, tiled, QRectF(tiled.rect()), Qt::AutoColor);
  }
  void drawTextItem(const QPointF& P, const QTextItem& Item) override {
    const QString text = Item.text();
    // Text is drawn in the pen's colour, so without a pen there is nothing to show.
    if (text.isEmpty() || pen_.style() == Qt::NoPen) return;
    const QFont f = Item.font();
    OpText t;
    const QPointF d = transform_.map(P);
    t.At = QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
    t.Text = text;
    t.Colour = colorRef(pen_.color());
    // The length of a horizontal unit after the transform, which holds for turned text too: m11 =
    // 0 and m12 = 2 give 2.
    const double along = std::hypot(transform_.m11(), transform_.m12());
    QFontMetricsF fm(f, &device_);
    double carry = 0, pos = 0;
    for (QChar c : text) {
      const double adv = c.isSurrogate() ? 0 : fm.horizontalAdvance(c) * along;
      // Advances rounded so that their sum follows the exact positions.
      pos += adv;
      const double next = std::round(pos);
      // With advances of 3.4 the ends lie at 3.4, 6.8 and 10.2, which round to 3, 7 and 10, so Dx
      // gets 3, 4, 3. Rounding each advance alone would lose a unit.
      t.Dx.push_back(int32_t(next - carry));
      carry = next;
    }
    Op op = makeOp(t, false);
    op.Font = gdiFont(f);
    add(std::move(op));
  }

 private:
  std::vector<QPoint> mapPoints(const QPointF* Points, int Count) const {
    std::vector<QPoint> out;
    out.reserve(size_t(Count));
    for (int i = 0; i < Count; ++i) {
      const QPointF d = transform_.map(Points[i]);
      out.push_back(QPoint(int(std::lround(d.x())), int(std::lround(d.y()))));
    }
    return out;
  }
  // The mean of both directions by area: a scale of 2 by 8 gives 4. A pen has only one width, so
  // an uneven scale has to be averaged.
  double scale() const { return std::sqrt(std::abs(transform_.determinant())); }

  GdiPen gdiPen() const {
    GdiPen p;
    if (pen_.style() == Qt::NoPen || pen_.brush().style() == Qt::NoBrush) {
      p.Null = true;
      return p;
    }
    p.Colour = colorRef(pen_.color());
    // A cosmetic pen keeps its width under a transform, and its width of 0 means one unit.
    const double w = pen_.isCosmetic() ? std::max(1.0, pen_.widthF()) : pen_.widthF() * scale();
    p.Width = std::max(1, int(std::lround(w)));
    switch (pen_.capStyle()) {
      case Qt::FlatCap: p.Style |= PS_ENDCAP_FLAT; break;
      case Qt::SquareCap: p.Style |= PS_ENDCAP_SQUARE; break;
      default: p.Style |= PS_ENDCAP_ROUND; break;
    }
    switch (pen_.joinStyle()) {
      case Qt::BevelJoin: p.Style |= PS_JOIN_BEVEL; break;
      case Qt::MiterJoin:
      case Qt::SvgMiterJoin: p.Style |= PS_JOIN_MITER; break;
      default: p.Style |= PS_JOIN_ROUND; break;
    }
    if (pen_.style() != Qt::SolidLine) {
      p.Style |= PS_USERSTYLE;
      const double unit = std::max(1.0, double(p.Width));
      // Qt counts dashes in pen widths, GDI in drawing units: at width 3 the pattern 4, 2 becomes
      // 12, 6. A dash is never shorter than one unit.
      for (qreal d : pen_.dashPattern()) p.Dashes.push_back(uint32_t(std::max(1L, std::lround(d * unit))));
      // Repeats the last entry of an odd list so that dashes and gaps come in pairs.
      if (p.Dashes.size() % 2 != 0) p.Dashes.push_back(p.Dashes.back());
      // PS_SOLID is 0, so clearing the bits leaves a solid pen.
      if (p.Dashes.empty()) p.Style &= ~uint32_t(PS_USERSTYLE);
    }
    return p;
  }
  GdiBrush gdiBrush() const {
    GdiBrush b;
    if (brush_.style() == Qt::NoBrush) {
      b.Null = true;
      return b;
    }
    QColor c = brush_.color();
    // A gradient is reduced to the colour of its first stop, and a pattern to its plain colour.
    if (const QGradient* g = brush_.gradient(); g && !g->stops().isEmpty()) c = g->stops().first().second;
    b.Colour = colorRef(c);
    return b;
  }
  GdiFont gdiFont(const QFont& F) const {
    GdiFont g;
    // A font set in points has no pixel size and is converted with the device's resolution: 12
    // points at 96 dots per inch are 16 pixels.
    const double px = F.pixelSize() > 0 ? F.pixelSize() : F.pointSizeF() * device_.Dpi_ / 72.0;
    // The scale across the baseline, which sets the height; drawTextItem uses the one along it for
    // the advances.
    const double up = std::hypot(transform_.m21(), transform_.m22());
    g.Height = -std::max(1, int(std::lround(px * up)));
    const double angle = std::atan2(transform_.m12(), transform_.m11()) * 180.0 / M_PI;
    // Qt turns clockwise for positive angles because y runs downwards, while GDI counts
    // counter-clockwise in tenths: a rotation by 90 degrees gives -900.
    g.Escapement = int32_t(std::lround(-angle * 10));
    g.Weight = std::clamp(int(F.weight()), 1, 1000);
    g.Italic = F.italic();
    g.Underline = F.underline();
    g.StrikeOut = F.strikeOut();
    g.Face = F.family();
    return g;
  }

  template <typename T>
  Op makeOp(T What, bool Filled) {
    Op op;
    op.What = std::move(What);
    op.Pen = gdiPen();
    // Unfilled operations carry a null brush, whatever brush the painter has. The font stays at
    // its default; drawTextItem sets it afterwards.
    op.Brush = Filled ? gdiBrush() : GdiBrush{true, 0};
    return op;
  }
  template <typename T>
  void push(T What, bool Filled) {
    add(makeOp(std::move(What), Filled));
  }
  void add(Op O) {
    // Must come before the drawing is appended, as the writers apply a clip to what follows it in
    // the list.
    syncClip();
    ops_.push_back(std::move(O));
  }
  void drawBox(const QRectF& R, bool Ellipse) {
    // Rotated or sheared boxes go as outlines.
    if (transform_.type() > QTransform::TxScale) {
      QPainterPath path;
      if (Ellipse) path.addEllipse(R);
      else path.addRect(R);
      drawPath(path);
      return;
    }
    const QRectF d = transform_.mapRect(R);
    // QRect takes inclusive corners, hence the -1: edges at 10 and 20 give 10 to 19. With a pen
    // the box grows to 20, the writers store 21, and GDI draws its outline on 20.
    QRect r(QPoint(int(std::lround(d.left())), int(std::lround(d.top()))),
            QPoint(int(std::lround(d.right())) - 1, int(std::lround(d.bottom())) - 1));
    // A Qt outline covers both edges; the GDI box stops one unit short of the far ones.
    if (pen_.style() != Qt::NoPen) r.adjust(0, 0, 1, 1);
    // Without a pen, a box that rounds to no width or height disappears; with one, it is still one
    // unit wide and shows as a line.
    if (r.width() <= 0 || r.height() <= 0) return;
    push(OpRect{r, Ellipse}, true);
  }
  void syncClip() {
    if (!clipDirty_) return;
    clipDirty_ = false;
    QPainter* p = painter();
    OpClip c;
    c.On = p && p->hasClipping();
    if (c.On) {
      // The clip in device units, whatever transform it was set under.
      const QRegion region = p->clipRegion() * p->combinedTransform();
      for (const QRect& r : region) c.Rects.push_back(r);
      // A clip that hides everything has no rectangles; the empty one keeps the writers from
      // getting an empty list.
      if (c.Rects.empty()) c.Rects.push_back(QRect(0, 0, 0, 0));
    }
    // No entry when clipping was off and still is.
    if (!c.On && !clipOn_) return;
    clipOn_ = c.On;
    Op op;
    op.What = std::move(c);
    ops_.push_back(std::move(op));
  }

  TMetafileDevice& device_;
  std::vector<Op> ops_;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  QTransform transform_;
  bool clipDirty_ = false;
  bool clipOn_ = false;
};

// ====================================================================== the device

TMetafileDevice::TMetafileDevice(TMetafileKind Kind, const QSize& Size, int Dpi)
    : Kind_(Kind), Size_(Size.expandedTo(QSize(1, 1))), Dpi_(std::max(1, Dpi)) {
  // The engine keeps a reference to this device, so the device must stay where it was built. Size
  // and resolution are at least 1 by now, which keeps the divisions by Dpi_ defined.
  Engine_ = std::make_unique<TMetafileEngine>(*this);
}

// Defined here because the engine's type is complete only in this file, and deleting it needs the
// complete type.
TMetafileDevice::~TMetafileDevice() = default;

// Lays the two strings out as an EMF header stores them: "A" and "B" give A, 0, B, 0, 0, five
// units. The WMF writer does not get the description.
void TMetafileDevice::SetDescription(const std::string& Creator, const std::string& Title) {
  Description_ = QString::fromStdString(Creator).toStdU16String();
  Description_.push_back(0);
  Description_ += QString::fromStdString(Title).toStdU16String();
  Description_.push_back(0);
  Description_.push_back(0);
}

QPaintEngine* TMetafileDevice::paintEngine() const { return Engine_.get(); }

// Qt asks here for sizes and resolution, fonts included, so text is measured at the same Dpi_ that
// the writers put in the header. Millimetres are whole numbers: 96 pixels at 96 dots per inch give
// 25.
int TMetafileDevice::metric(PaintDeviceMetric Metric) const {
  switch (Metric) {
    case PdmWidth: return Size_.width();
    case PdmHeight: return Size_.height();
    case PdmWidthMM: return int(std::lround(Size_.width() * 25.4 / Dpi_));
    case PdmHeightMM: return int(std::lround(Size_.height() * 25.4 / Dpi_));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return Dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
  }
}

}  // namespace kelo::platform
