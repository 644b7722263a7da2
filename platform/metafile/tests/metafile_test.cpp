/*
 * Draws small pictures through TMetafileDevice and checks the resulting bytes: as records listed
 * by ReadMetafile, as pixels or pen widths after PlayMetafile, and after deliberate damage.
 * makeMetafile gives the bytes, play turns them into an image on white, and countTypes and
 * countColour reduce records and pixels to numbers that can be compared. Several tests patch bytes
 * at fixed offsets of the EMF and WMF layouts, taking the start of each record from a
 * TMetafileInfo read before the patch. The application object has to exist before text is drawn,
 * so the helpers and tests that paint call app() first.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>
#include <QPicture>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>

#include "platform/metafile/metafile_format.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/metafile/metafile_writer.h"

using namespace kelo::platform;
using namespace kelo::platform::metafile;

namespace {

// Made on the first call and kept until the process ends. QGuiApplication holds on to argc and
// argv for its whole life, so both are static.
QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "metafile_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* a = new QGuiApplication(argc, argv);
  return *a;
}

// A small drawing with every kind of record: a thick red line, a blue filled
// box with a black outline, a dashed line, a rotated text, an image with and
// without alpha, and a clip.
void drawSample(QPainter& P) {
  P.setPen(QPen(QColor(255, 0, 0), 3));
  P.drawLine(10, 10, 190, 10);
  P.setPen(QPen(Qt::black, 1));
  P.setBrush(QColor(0, 0, 255));
  P.drawRect(20, 30, 60, 40);
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(QColor(0, 128, 0), 1, Qt::DashLine));
  P.drawLine(10, 90, 190, 90);
  P.setPen(Qt::black);
  QFont f("DejaVu Sans");
  f.setPixelSize(12);
  P.setFont(f);
  P.drawText(100, 50, QStringLiteral("Level 90 dB Ω"));
  P.save();
  P.translate(150, 120);
  P.rotate(-90);
  P.drawText(0, 0, QStringLiteral("up"));
  P.restore();
  // The 4 x 3 image is stretched to 8 x 6, the box whose pixels the player test counts; the 2 x 2
  // image with alpha 100 makes the writer take its other path for images.
  QImage opaque(4, 3, QImage::Format_RGB32);
  opaque.fill(QColor(200, 100, 50));
  P.drawImage(QRect(10, 100, 8, 6), opaque);
  QImage clear(2, 2, QImage::Format_ARGB32);
  clear.fill(QColor(0, 0, 0, 100));
  P.drawImage(QPoint(30, 100), clear);
  // Set last, so it cuts nothing drawn before. The clip ends at pixel 49 and the ellipse box
  // starts at 40, which leaves only a 10 x 10 corner of the ellipse visible.
  P.setClipRect(QRect(0, 0, 50, 50));
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(255, 255, 0));
  P.drawEllipse(QRect(40, 40, 30, 30));
}

std::vector<uint8_t> makeMetafile(TMetafileKind Kind, QSize Size = QSize(200, 150), int Dpi = 96,
                                  void (*Draw)(QPainter&) = drawSample) {
  app();
  TMetafileDevice dev(Kind, Size, Dpi);
  dev.SetDescription("Tumlex", "Kelo");
  {
    // The inner block ends the painter before Bytes() is read; until then the device has no
    // finished metafile to give.
    QPainter p(&dev);
    Draw(p);
  }
  return dev.Bytes();
}

// Callers look counts up with at(), which throws for a type that never occurs, so a missing record
// type fails the test too.
std::map<uint32_t, int> countTypes(const TMetafileInfo& Info) {
  std::map<uint32_t, int> n;
  for (const TMetafileRecord& r : Info.Records) ++n[r.Type];
  return n;
}

// The whole metafile is fitted to an image of the given size, so a Size other than the recorded
// one tests scaling. The painter is ended before the image is handed back.
QImage play(const std::vector<uint8_t>& Data, QSize Size) {
  const TMetafileInfo info = ReadMetafile(Data);
  QImage img(Size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  PlayMetafile(Data, info, p, QRectF(QPointF(0, 0), QSizeF(Size)));
  p.end();
  return img;
}

// Pixels of a colour (within a tolerance) in a rectangle.
int countColour(const QImage& I, QColor C, QRect R, int Tol = 40) {
  int n = 0;
  // Parts of the rectangle outside the image are not counted. right() and bottom() of a QRect are
  // the last pixels inside it, hence the <= in both loops.
  R = R.intersected(I.rect());
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x) {
      const QColor p = I.pixelColor(x, y);
      if (std::abs(p.red() - C.red()) <= Tol && std::abs(p.green() - C.green()) <= Tol &&
          std::abs(p.blue() - C.blue()) <= Tol)
        ++n;
    }
  return n;
}

}  // namespace

TEST(MetafileWriter, EmfHeaderAndRecordsCheckOut) {
  const std::vector<uint8_t> emf = makeMetafile(TMetafileKind::Emf, QSize(378, 189), 96);
  const TMetafileInfo info = ReadMetafile(emf);
  EXPECT_EQ(info.Kind, TMetafileKind::Emf);
  EXPECT_EQ(info.HeaderBytes, emf.size());
  EXPECT_EQ(info.HeaderRecords, info.Records.size());
  EXPECT_EQ(info.Records.front().Type, EMR_HEADER);
  EXPECT_EQ(info.Records.front().Size, EmfHeaderSize + 28);  // the description, padded
  EXPECT_EQ(info.Records.back().Type, EMR_EOF);
  for (const TMetafileRecord& r : info.Records) EXPECT_EQ(r.Size % 4, 0u) << r.Type;
  // 378 x 189 pixels at 96 dpi are 100 x 50 mm.
  EXPECT_EQ(info.Bounds, (TMetafileRect{0, 0, 377, 188}));
  // The frame is in hundredths of a millimetre: 378 * 2540 / 96 = 10001.25 and 189 * 2540 / 96 =
  // 5000.6, rounded to 10001 and 5001. The bounds above are in pixels and name the last pixel, so
  // they end at 377 and 188.
  EXPECT_EQ(info.Frame, (TMetafileRect{0, 0, 10001, 5001}));
  // Six letters, a zero, four letters and two zeros are 13 UTF-16 units, or 26 bytes, which
  // padding to a multiple of 4 turns into the 28 expected above. The length is passed because the
  // literal contains zeros.
  EXPECT_EQ(info.Description, std::u16string(u"Tumlex\0Kelo\0\0", 13));
  const auto n = countTypes(info);
  EXPECT_GE(n.at(EMR_EXTCREATEPEN), 3);
  EXPECT_GE(n.at(EMR_EXTTEXTOUTW), 2);
  // The opaque image and the one with alpha must each come out as their own record type, exactly
  // once.
  EXPECT_EQ(n.at(EMR_STRETCHDIBITS), 1);
  EXPECT_EQ(n.at(EMR_ALPHABLEND), 1);
  EXPECT_GE(n.at(EMR_EXTSELECTCLIPRGN), 1);
  EXPECT_EQ(n.at(EMR_ELLIPSE), 1);
  // Every object made is deleted again, and every handle lies in the table.
  int created = 0, deleted = 0;
  for (const TMetafileRecord& r : info.Records) {
    const uint8_t* p = emf.data() + r.Offset;
    if (r.Type == EMR_EXTCREATEPEN || r.Type == EMR_CREATEBRUSHINDIRECT || r.Type == EMR_EXTCREATEFONTINDIRECTW) {
      ++created;
      // The handle follows the record's type and size, four bytes each. It is an index into the
      // handle table, so it must stay below the table's size.
      EXPECT_LT(LE32(p + 8), info.HandleCount);
    }
    if (r.Type == EMR_DELETEOBJECT) ++deleted;
  }
  // Compares totals only; which handle each delete record names is not checked.
  EXPECT_EQ(created, deleted);
}

TEST(MetafileWriter, WmfPlaceableHeaderAndRecordsCheckOut) {
  const std::vector<uint8_t> wmf = makeMetafile(TMetafileKind::Wmf, QSize(300, 200), 96);
  const TMetafileInfo info = ReadMetafile(wmf);
  EXPECT_EQ(info.Kind, TMetafileKind::Wmf);
  EXPECT_TRUE(info.Placeable);
  EXPECT_TRUE(info.ChecksumOk);
  EXPECT_EQ(info.UnitsPerInch, 96);
  EXPECT_EQ(info.PlaceableBox, (TMetafileRect{0, 0, 300, 200}));
  // The size in the WMF header does not include the placeable header in front of it.
  EXPECT_EQ(info.HeaderBytes, wmf.size() - WmfPlaceableSize);
  EXPECT_EQ(info.Records.back().Type, META_EOF);
  uint32_t largest = 0;
  // Size is in bytes and MaxRecordWords in 16-bit words, hence the halving. The entry at
  // info.Start is left out of the maximum.
  for (const TMetafileRecord& r : info.Records)
    if (r.Offset != info.Start) largest = std::max<uint32_t>(largest, uint32_t(r.Size / 2));
  EXPECT_EQ(info.MaxRecordWords, largest);
  const auto n = countTypes(info);
  EXPECT_GE(n.at(META_CREATEPENINDIRECT), 3);
  EXPECT_GE(n.at(META_EXTTEXTOUT), 2);
  // Both images end up as the same record type here, since WMF has no alpha-blend record.
  EXPECT_EQ(n.at(META_STRETCHDIB), 2);
  EXPECT_EQ(n.at(META_SAVEDC), 1);
  // Objects go to the lowest free slot; the table is as large as the slots used.
  uint32_t made = 0;
  for (const TMetafileRecord& r : info.Records)
    if (r.Type == META_CREATEPENINDIRECT || r.Type == META_CREATEBRUSHINDIRECT || r.Type == META_CREATEFONTINDIRECT)
      ++made;
  // Holds as long as the sample takes no slot twice: an object put into a freed slot would raise
  // made but not the table size.
  EXPECT_EQ(info.HandleCount, made);
}

// Pen widths are in device units: a 3-pixel pen drawn at twice the scale is 6 wide.
TEST(MetafileWriter, PenWidthsFollowTheTransform) {
  const auto widths = [](double Scale) {
    app();
    TMetafileDevice dev(TMetafileKind::Emf, QSize(100, 100));
    {
      QPainter p(&dev);
      p.scale(Scale, Scale);
      p.setPen(QPen(Qt::black, 3));
      p.drawLine(0, 0, 10, 10);
      p.setPen(QPen(Qt::red, 0));  // cosmetic: one device unit
      p.drawLine(0, 5, 10, 5);
    }
    const TMetafileInfo info = ReadMetafile(dev.Bytes());
    std::vector<uint32_t> w;
    // The pen description starts at byte 28 of the record with a four-byte style; the width comes
    // next, at byte 32.
    for (const TMetafileRecord& r : info.Records)
      if (r.Type == EMR_EXTCREATEPEN) w.push_back(LE32(dev.Bytes().data() + r.Offset + 32));
    return w;
  };
  EXPECT_EQ(widths(1), (std::vector<uint32_t>{3, 1}));
  EXPECT_EQ(widths(2), (std::vector<uint32_t>{6, 1}));
}

// What the writer records, the player draws where it was drawn.
TEST(MetafilePlayer, PlaysBackWhatWasDrawn) {
  for (TMetafileKind kind : {TMetafileKind::Emf, TMetafileKind::Wmf}) {
    SCOPED_TRACE(kind == TMetafileKind::Emf ? "EMF" : "WMF");
    const QImage img = play(makeMetafile(kind), QSize(200, 150));
    // The thick red line, the blue box inside its outline (left of the
    // ellipse), the ellipse up to its clip.
    EXPECT_GE(countColour(img, QColor(255, 0, 0), QRect(10, 8, 181, 5)), 180 * 3 - 10);
    // Columns 22 to 37 and rows 32 to 67 lie inside the outline, which starts at 20, and left of
    // the ellipse, which starts at 40. Five pixels may miss.
    EXPECT_GE(countColour(img, QColor(0, 0, 255), QRect(22, 32, 16, 36)), 16 * 36 - 5);
    // The circle has radius 15 around (55, 55), so about 55 of the 100 pixels in this corner are
    // yellow. The next check starts at 51, which leaves one row and column of slack behind the
    // clip's edge.
    EXPECT_GT(countColour(img, QColor(255, 255, 0), QRect(40, 40, 10, 10)), 40);
    EXPECT_EQ(countColour(img, QColor(255, 255, 0), QRect(51, 51, 20, 20)), 0);
    // The opaque image and some text ink.
    EXPECT_GE(countColour(img, QColor(200, 100, 50), QRect(10, 100, 8, 6), 10), 40);
    // The wide tolerance accepts the grey of smoothed glyph edges, and the low count keeps the
    // check independent of the font the system really supplies.
    EXPECT_GT(countColour(img, QColor(0, 0, 0), QRect(100, 35, 90, 20), 100), 20);
  }
  // Played at twice the size, the 3-pixel line is 6 pixels thick.
  const QImage big = play(makeMetafile(TMetafileKind::Emf), QSize(400, 300));
  // Column 200 is the drawing's x = 100, near the middle of the line, whose centre moves from y =
  // 10 to 20. Counting red pixels in rows 10 to 39 gives the thickness, with one pixel of slack
  // for the edges.
  int run = 0;
  for (int y = 10; y < 40; ++y) run += big.pixelColor(200, y).red() > 200 && big.pixelColor(200, y).green() < 60;
  EXPECT_NEAR(run, 6, 1);
}

TEST(MetafilePlayer, MetafileBecomesAPictureOfItsSize) {
  const QPicture emf = MetafileToPicture(makeMetafile(TMetafileKind::Emf, QSize(120, 80)));
  ASSERT_FALSE(emf.isNull());
  EXPECT_NEAR(emf.boundingRect().width(), 120, 1);
  EXPECT_NEAR(emf.boundingRect().height(), 80, 1);
  const QPicture wmf = MetafileToPicture(makeMetafile(TMetafileKind::Wmf, QSize(120, 80), 192));
  EXPECT_NEAR(wmf.boundingRect().width(), 60, 1);  // 120 units at 192 per inch
  // Unlike ReadMetafile, which throws, the conversion answers unreadable bytes with a null
  // picture.
  const std::vector<uint8_t> junk(100, 7);
  EXPECT_TRUE(MetafileToPicture(junk).isNull());
}

// Damaged input is refused with a reason, never read past its end.
TEST(MetafileReader, RefusesDamagedMetafiles) {
  const std::vector<uint8_t> emf = makeMetafile(TMetafileKind::Emf);
  const std::vector<uint8_t> wmf = makeMetafile(TMetafileKind::Wmf);
  const TMetafileInfo ei = ReadMetafile(emf), wi = ReadMetafile(wmf);
  // Writes a little-endian value over four existing bytes; the vector does not grow, so At + 3
  // must lie inside it.
  auto put32 = [](std::vector<uint8_t>& D, size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i) D[At + i] = uint8_t(V >> (8 * i));
  };
  struct Case {
    const char* Name;
    std::vector<uint8_t> Data;
  };
  std::vector<Case> cases;
  // Each case changes its own copy, so the good metafiles stay intact and a case carries just the
  // damage it is named for.
  auto damaged = [&](const char* Name, const std::vector<uint8_t>& From, auto Change) {
    std::vector<uint8_t> d = From;
    Change(d);
    cases.push_back({Name, std::move(d)});
  };
  // Record 0 is the header, so this is the first record after it. An EMF record begins with its
  // type, and its size follows four bytes later.
  const size_t second = ei.Records[1].Offset;
  damaged("emf cut", emf, [](auto& d) { d.resize(d.size() / 2); });
  // In the EMF header the signature is at byte 40, the file size at 48 and the offset of the
  // description at 64.
  damaged("emf signature", emf, [&](auto& d) { put32(d, 40, 0x12345678); });
  damaged("emf nBytes past the end", emf, [&](auto& d) { put32(d, 48, uint32_t(d.size() + 4)); });
  damaged("emf record size not a multiple of 4", emf, [&](auto& d) { put32(d, second + 4, 13); });
  // A size of 0 would keep a reader that steps by record size on the same record for ever.
  damaged("emf record size 0", emf, [&](auto& d) { put32(d, second + 4, 0); });
  damaged("emf record past the end", emf, [&](auto& d) { put32(d, second + 4, 0x7FFFFFF0); });
  damaged("emf description outside the header", emf, [&](auto& d) { put32(d, 64, 0xFFFFFF00); });
  // The file size in the header is corrected after the cut, so the missing end record is the only
  // thing left to object to.
  damaged("emf without end record", emf, [&](auto& d) {
    d.resize(ei.Records.back().Offset);
    put32(d, 48, uint32_t(d.size()));
  });
  damaged("emf second header", emf, [&](auto& d) { put32(d, second, EMR_HEADER); });
  // A WMF record begins with its size, counted in 16-bit words, so put32 at its start changes the
  // size and not the type.
  const size_t wrec = wi.Records[1].Offset;
  // 30 bytes hold the 22 bytes of the placeable header and only 8 of the 18 bytes of the header
  // after it.
  damaged("wmf cut", wmf, [](auto& d) { d.resize(30); });
  damaged("wmf units per inch 0", wmf, [](auto& d) { d[14] = d[15] = 0; });
  damaged("wmf header size", wmf, [](auto& d) { d[WmfPlaceableSize + 2] = 7; });
  // The size in words fills bytes 6 to 9 of the header. 0x40 in its third byte makes it at least
  // 0x400000 words, or 8 MiB, far more than the data.
  damaged("wmf size past the end", wmf, [&](auto& d) { d[WmfPlaceableSize + 8] = 0x40; });
  damaged("wmf record size 0", wmf, [&](auto& d) { put32(d, wrec, 0); });
  damaged("wmf record past the end", wmf, [&](auto& d) { put32(d, wrec, 0x00FFFFFF); });
  damaged("nothing", {}, [](auto&) {});
  damaged("text", {}, [](auto& d) { d.assign({'h', 'e', 'l', 'l', 'o'}); });
  for (const Case& c : cases) EXPECT_THROW(ReadMetafile(c.Data), EMetafileError) << c.Name;
  // A wrong checksum is reported, not refused.
  std::vector<uint8_t> sum = wmf;
  // Bytes 20 and 21 of the placeable header hold the checksum; flipping one bit is enough to make
  // it wrong.
  sum[20] ^= 1;
  EXPECT_FALSE(ReadMetafile(sum).ChecksumOk);
}

// Records whose counts, offsets or handles lie are skipped while playing.
TEST(MetafilePlayer, SurvivesDamagedRecords) {
  app();
  // A fixed seed repeats the same damage in each run, so a failing round can be reproduced.
  std::mt19937 rng(87);
  for (TMetafileKind kind : {TMetafileKind::Emf, TMetafileKind::Wmf}) {
    const std::vector<uint8_t> good = makeMetafile(kind);
    const TMetafileInfo info = ReadMetafile(good);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> d = good;
      // Damage inside the records only, so the reader still takes the file.
      const TMetafileRecord& r = info.Records[1 + rng() % (info.Records.size() - 2)];
      // The index drawn above runs from 1 to size - 2, so the header and the end record stay
      // whole. Up to four bytes of the chosen record are changed.
      for (int k = 0; k < 4; ++k) {
        // Skips the type and size, 8 bytes in EMF and 6 in WMF. For a record of just 8 bytes the
        // modulus is 1 and the position falls behind its end; the check below drops it.
        const size_t at = r.Offset + (kind == TMetafileKind::Emf ? 8 : 6) + rng() % std::max<size_t>(1, r.Size - 8);
        if (at < r.Offset + r.Size) d[at] = uint8_t(rng());
      }
      TMetafileInfo di;
      try {
        di = ReadMetafile(d);
      } catch (const EMetafileError&) {
        // Damage the reader refuses is a fair outcome here. For the rest the loop only asks that
        // playing returns; no pixels are compared.
        continue;
      }
      QImage img(50, 40, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      PlayMetafile(d, di, p, QRectF(0, 0, 50, 40));
    }
  }
  // A font turned by the least 32-bit integer (as a fuzzer wrote it): text is drawn, nothing overflows.
  std::vector<uint8_t> d = makeMetafile(TMetafileKind::Emf);
  const TMetafileInfo info = ReadMetafile(d);
  int fonts = 0;
  for (const TMetafileRecord& r : info.Records)
    if (r.Type == EMR_EXTCREATEFONTINDIRECTW) {
      const int32_t least = INT32_MIN;
      // The font description starts at byte 12 of the record, and its escapement angle comes after
      // height and width, at byte 8 of it.
      std::memcpy(d.data() + r.Offset + 12 + 8, &least, 4);
      ++fonts;
    }
  // Without a font record nothing would have been patched, and the playback below would prove
  // nothing.
  ASSERT_GT(fonts, 0);
  QImage img(50, 40, QImage::Format_RGB32);
  QPainter p(&img);
  PlayMetafile(d, ReadMetafile(d), p, QRectF(0, 0, 50, 40));
}

// A device that records each drawing's pen width in device pixels.
class TPenWidthDevice : public QPaintDevice {
 public:
  std::vector<double> Widths;
  QPaintEngine* paintEngine() const override { return &Engine; }

 protected:
  int metric(PaintDeviceMetric M) const override {
    switch (M) {
      case PdmWidth: return 64;
      case PdmHeight: return 48;
      case PdmDepth: return 32;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      // Qt expects this ratio multiplied by its fixed scale factor, so a ratio of 1 is returned as
      // the factor itself.
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 1;
    }
  }

 private:
  struct TEngine : QPaintEngine {
    TPenWidthDevice* Owner = nullptr;
    // Claims every feature, so QPainter hands pens and transforms on instead of emulating them,
    // and record() can read them from the painter.
    TEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override { record(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { record(); }
    void drawLines(const QLineF*, int) override { record(); }
    Type type() const override { return User; }
    // The root of the determinant is the mean scale of the transform: at twice the size it is 4,
    // the root 2, and a pen of 3 counts as 6. fabs keeps mirrored transforms valid. Drawings
    // without a pen add nothing.
    void record() {
      const QPainter* p = painter();
      if (p->pen().style() != Qt::NoPen)
        Owner->Widths.push_back(p->pen().widthF() * std::sqrt(std::fabs(p->combinedTransform().determinant())));
    }
  };
  // Mutable because paintEngine() is const but has to return a pointer through which the engine
  // can be changed.
  mutable TEngine Engine;

 public:
  // record() uses Owner without a check, so it is set before a painter can reach the engine.
  TPenWidthDevice() { Engine.Owner = this; }
};

// A pen of 32000 units (as a fuzzer wrote one) draws no wider than twice the target's size,
// which still covers it: Qt took a second to fill each stroke of the pen itself.
TEST(MetafilePlayer, PenFarWiderThanThePictureIsBounded) {
  std::vector<uint8_t> d = makeMetafile(TMetafileKind::Emf, QSize(200, 150), 96, [](QPainter& P) {
    P.setPen(QPen(QColor(255, 0, 0), 3));
    P.drawLine(10, 10, 30, 12);
  });
  const TMetafileInfo info = ReadMetafile(d);
  int pens = 0;
  for (const TMetafileRecord& r : info.Records)
    if (r.Type == EMR_EXTCREATEPEN) {
      const uint32_t wide = 32000;
      std::memcpy(d.data() + r.Offset + 32, &wide, 4);
      ++pens;
    }
  ASSERT_GT(pens, 0);
  TPenWidthDevice dev;
  {
    QPainter p(&dev);
    // info was read before the patch but still fits, since only width bytes changed and no record
    // moved.
    PlayMetafile(d, info, p, QRectF(0, 0, 64, 48));
  }
  ASSERT_FALSE(dev.Widths.empty());
  // The bound is 2 * (64 + 48) + 16 = 240. Unbounded, the pen would be 32000 * 64 / 200 = 10240
  // pixels wide.
  EXPECT_LE(*std::max_element(dev.Widths.begin(), dev.Widths.end()), 2 * (64 + 48) + 16 + 1e-6);
  const QImage img = play(d, QSize(64, 48));
  // The narrowed pen must still paint all 3072 pixels red, as the full width would.
  EXPECT_EQ(countColour(img, QColor(255, 0, 0), QRect(0, 0, 64, 48)), 64 * 48);
}
