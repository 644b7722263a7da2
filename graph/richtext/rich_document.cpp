/*
 * Converts rich text between a Qt text document with its style table and a block-structured binary
 * stream, and also handles plain text, range copies and painting. Characters and paragraphs carry
 * only style numbers as format properties; FormatDocument turns these into looks from the table,
 * so document and table must change together. Loading runs in two stages: the stream is parsed
 * into plain structures with bad values repaired or refused, and only then is the target document
 * cleared and filled. Saving walks the document twice, first for the picture table and then for
 * the paragraphs that refer to it by index. Every fill or copy installs the curve link and control
 * item handlers on its target.
 */
#include "graph/richtext/rich_document.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "foundation/core/abort.h"
#include "foundation/stream/streamer.h"
#include "graph/richtext/control_items.h"
#include "graph/richtext/curve_links.h"

namespace kelo {

// Written ahead of the first block and checked before anything else is read, so other data is
// recognised without being parsed.
const char* const SRichDocIdentifier = "Tumlex KeloRichText 000 1.000";

namespace {

// Paragraphs filled or copied between two polls for an abort: each takes 5 to 15 microseconds.
constexpr int64_t kPollParagraphs = int64_t{1} << 10;

// Version of the outermost block only; the blocks nested in it carry their own number, 1.
constexpr int32_t kDocVersion = 1;
// These numbers are stored in the stream, so existing ones must keep their meaning. A reader that
// meets a kind it does not know drops the item with a warning.
constexpr int32_t kItemText = 0, kItemPicture = 1, kItemCurveLink = 2, kItemControl = 3;
constexpr int64_t kMinBlockBytes = 16;  // header, end position, trailer
// 67,108,864 pixels, tested on top of the limit for each side.
constexpr int64_t kMaxPicturePixels = 64LL << 20;
constexpr int32_t kMaxNameLength = 1000;

// ---------------------------------------------------------------- the parsed form

struct Item {
  // Kind decides which of the later fields count: Text for text, Picture with Width and Height for
  // pictures, Record for control items. A curve link uses only TextStyle and Tag.
  int32_t Kind = kItemText;
  int32_t TextStyle = 0;
  std::string Tag;
  QString Text;
  // Index into Parsed::Pictures, not a name, so pictures can be renamed while reading without
  // touching the items.
  int32_t Picture = -1;
  // 0 leaves the dimension unset in the image format.
  double Width = 0, Height = 0;
  std::vector<uint8_t> Record;  // control items
};

// After parsing, ParaStyle and each item's TextStyle are valid indexes, which lets the filling
// code use them unchecked. An empty paragraph has no items.
struct Paragraph {
  int32_t ParaStyle = 0;
  std::vector<Item> Items;
};

struct Picture {
  std::string Name;
  QImage Image;  // null: not readable
};

// An image resource may be held as a QImage, a QPixmap or encoded bytes, so the forms are tried in
// turn. A null result makes saving leave the picture out.
QImage imageOf(const QVariant& V) {
  if (V.canConvert<QImage>()) {
    QImage i = V.value<QImage>();
    if (!i.isNull()) return i;
  }
  if (V.canConvert<QPixmap>()) return V.value<QPixmap>().toImage();
  if (V.typeId() == QMetaType::QByteArray) return QImage::fromData(V.toByteArray());
  return {};
}

QByteArray pngBytes(const QImage& I) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  I.save(&buf, "PNG");
  return bytes;
}

// Decodes stored PNG bytes within the size limits; a null image when they do not decode.
QImage decodePng(const QByteArray& Bytes) {
  QBuffer buf;
  buf.setData(Bytes);
  buf.open(QIODevice::ReadOnly);
  QImageReader r(&buf, "png");
  r.setDecideFormatFromContent(false);
  // The size comes from the image header, before any pixels are decoded, so an oversized picture
  // is refused without allocating memory for it.
  const QSize s = r.size();
  // The product is taken in 64 bits because two int sides could overflow. For example, 10000 by
  // 10000 gives 100,000,000 pixels and is refused even where each side passes.
  if (!s.isValid() || s.width() > MaxRichDocPictureSide || s.height() > MaxRichDocPictureSide ||
      int64_t(s.width()) * s.height() > kMaxPicturePixels)
    return {};
  QImage img;
  if (!r.read(&img)) return {};
  return img;
}

// Text of a stored text item: breaks become line breaks; paragraph and object marks go.
QString cleanText(const QString& S) {
  // The text must stay inside one block and hold no object marks: a paragraph separator or one of
  // Qt's frame marks (U+FDD0, U+FDD1) would break the block structure on insertion. "a\r\nb"
  // becomes a, one line separator, b.
  QString out;
  out.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    const QChar c = S[i];
    if (c == u'\r') {
      // Skips the line feed of a CR LF pair, which would otherwise give a second break.
      if (i + 1 < S.size() && S[i + 1] == u'\n') ++i;
      out += QChar(QChar::LineSeparator);
    } else if (c == u'\n') {
      out += QChar(QChar::LineSeparator);
    } else if (c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFDD0 ||
               c.unicode() == 0xFDD1 || c.unicode() == 0) {
      continue;
    } else {
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------- writing

void writeParaStyle(TQStreamer& S, const TRVParaStyle& P) {
  // The fields have no tags in the stream, so their order and types must match readParaStyle
  // exactly.
  S.WriteBlockBegin(1);
  S.WriteString(P.StyleName);
  S.WriteInteger(P.Alignment);
  S.WriteInteger(P.LeftIndent);
  S.WriteInteger(P.RightIndent);
  S.WriteInteger(P.FirstIndent);
  S.WriteInteger(P.SpaceBefore);
  S.WriteInteger(P.SpaceAfter);
  S.WriteInteger(P.LineSpacingType);
  S.WriteInteger(P.LineSpacing);
  S.WriteInteger(P.DefStyleNo);
  S.WriteBlockEnd();
}

// Same rule as for paragraph styles: readTextStyle takes these fields back in this order.
void writeTextStyle(TQStreamer& S, const TRVTextStyle& T) {
  S.WriteBlockBegin(1);
  S.WriteString(T.StyleName);
  S.WriteString(T.FontName);
  S.WriteInteger(T.Size);
  S.WriteInteger(T.Style);
  S.WriteColor(T.Color);
  S.WriteColor(T.BackColor);
  S.WriteBlockEnd();
}

// ---------------------------------------------------------------- reading

void readParaStyle(TQStreamer& S, TRVParaStyle& P, TRVReadWarnings& W) {
  // Values out of range are replaced and reported through W instead of failing the load; only a
  // broken stream raises.
  S.ReadBlockBegin(1);
  S.ReadString(P.StyleName, 0, 0, kMaxNameLength);
  int32_t a = 0;
  S.ReadInteger(a);
  // Checked as a 32-bit value before the narrowing below, since 256 would become 0 in a uint8_t
  // and pass as valid.
  if (a < 0 || a > rvaJustify) {
    W |= rvfwUnknownStyleProps;
    a = rvaLeft;
  }
  P.Alignment = uint8_t(a);
  S.ReadInteger(P.LeftIndent);
  S.ReadInteger(P.RightIndent);
  S.ReadInteger(P.FirstIndent);
  S.ReadInteger(P.SpaceBefore);
  S.ReadInteger(P.SpaceAfter);
  S.ReadInteger(P.LineSpacingType);
  S.ReadInteger(P.LineSpacing);
  S.ReadInteger(P.DefStyleNo);
  // Percent is the one spacing type accepted. Another type, or a value outside 0 to 1000, resets
  // both fields to 100 percent, as a number meant for another unit makes no sense as a percentage.
  if (P.LineSpacingType != rvlsPercent || P.LineSpacing < 0 || P.LineSpacing > 1000) {
    W |= rvfwUnknownStyleProps;
    P.LineSpacingType = rvlsPercent;
    P.LineSpacing = 100;
  }
  if (ClampParaStyleLengths(P)) W |= rvfwUnknownStyleProps;
  S.ReadBlockEnd();
}

void readTextStyle(TQStreamer& S, TRVTextStyle& T, TRVReadWarnings& W) {
  S.ReadBlockBegin(1);
  S.ReadString(T.StyleName, 0, 0, kMaxNameLength);
  S.ReadString(T.FontName, 0, 0, kMaxNameLength);
  S.ReadInteger(T.Size);
  int32_t st = 0;
  S.ReadInteger(st);
  // Unknown style bits are masked off without a warning.
  T.Style = TFontStyles(st & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
  S.ReadColor(T.Color);
  S.ReadColor(T.BackColor);
  if (T.Size < 1 || T.Size > 1000) {
    W |= rvfwUnknownStyleProps;
    T.Size = 10;
  }
  S.ReadBlockEnd();
}

// A count of blocks that must all fit in what remains.
int32_t readCount(TQStreamer& S, int32_t Max) {
  int32_t n = 0;
  S.ReadInteger(n);
  if (n < 0 || n > Max) RaiseStreamReadError();
  // Callers size their vectors by this count, so it is held against the bytes left first: a count
  // of 1000 needs at least 16,000 bytes. The product is 64-bit because a large count times 16
  // exceeds 32 bits.
  S.CheckReadable(int64_t(n) * kMinBlockBytes);
  return n;
}

// The whole stream is decoded into this before the target document is touched, so a read error
// part way leaves that document as it was.
struct Parsed {
  TRVStyle Style;
  std::vector<Picture> Pictures;
  std::vector<Paragraph> Paragraphs;
};

// Reads the sections in the order SaveRichDocument writes them. Counts and lengths that cannot be
// right raise a read error; bad style numbers, pictures and items are repaired or dropped and
// noted in W.
void parse(TQStreamer& S, Parsed& D, TRVReadWarnings& W) {
  S.ReadBlockBegin(kDocVersion);
  const int32_t np = readCount(S, MaxRichDocStyles);
  // Style 0 is the replacement for every invalid style number, so both tables need at least one
  // entry.
  if (np < 1) RaiseStreamReadError();
  D.Style.ParaStyles.assign(size_t(np), TRVParaStyle{});
  for (auto& p : D.Style.ParaStyles) readParaStyle(S, p, W);
  const int32_t nt = readCount(S, MaxRichDocStyles);
  if (nt < 1) RaiseStreamReadError();
  D.Style.TextStyles.assign(size_t(nt), TRVTextStyle{});
  for (auto& t : D.Style.TextStyles) readTextStyle(S, t, W);
  // Paragraph styles precede the text styles in the stream, so their default text style can only
  // be checked here, once nt is known. -1 is allowed and means no default.
  for (auto& p : D.Style.ParaStyles)
    if (p.DefStyleNo < -1 || p.DefStyleNo >= nt) {
      W |= rvfwUnknownStyle;
      p.DefStyleNo = 0;
    }

  const int32_t npic = readCount(S, 1 << 20);
  D.Pictures.resize(size_t(npic));
  std::set<std::string> names;
  for (int32_t i = 0; i < npic; ++i) {
    Picture& pic = D.Pictures[size_t(i)];
    S.ReadBlockBegin(1);
    S.ReadString(pic.Name, 0, 0, kMaxNameLength);
    std::string format;
    S.ReadString(format, 0, 0, 16);
    int64_t n = 0;
    S.ReadInt64(n);
    if (n < 0 || n > MaxRichDocPictureBytes) RaiseStreamReadError();
    S.CheckReadable(n);
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    S.ReadBuffer(bytes.data(), n);
    // The whole picture block is consumed before the format is judged, so an unsupported picture
    // costs only itself and reading goes on at the next block.
    S.ReadBlockEnd();
    // Names become resource keys in the document, where a second picture of the same name would
    // replace the first. An empty or repeated name on the third picture becomes "picture3".
    if (pic.Name.empty() || !names.insert(pic.Name).second) pic.Name = "picture" + std::to_string(i + 1);
    // Registers a generated name too, so a later stored picture with that name is renamed in turn.
    names.insert(pic.Name);
    if (format != "PNG") {
      W |= rvfwUnknownPicture;
      continue;
    }
    pic.Image = decodePng(bytes);
    if (pic.Image.isNull()) W |= rvfwInvalidPicture;
  }

  // No fixed ceiling on paragraphs; the bytes remaining in the stream set the limit.
  const int32_t npara = readCount(S, std::numeric_limits<int32_t>::max());
  D.Paragraphs.reserve(size_t(npara));
  for (int32_t i = 0; i < npara; ++i) {
    Paragraph para;
    S.ReadBlockBegin(1);
    S.ReadInteger(para.ParaStyle);
    if (para.ParaStyle < 0 || para.ParaStyle >= np) {
      W |= rvfwUnknownStyle;
      para.ParaStyle = 0;
    }
    const int32_t ni = readCount(S, std::numeric_limits<int32_t>::max());
    para.Items.reserve(size_t(ni));
    for (int32_t k = 0; k < ni; ++k) {
      Item it;
      const int32_t v = S.ReadBlockBegin(1);
      (void)v;
      S.ReadInteger(it.Kind);
      S.ReadInteger(it.TextStyle);
      S.ReadString(it.Tag, 0, 0, 0);
      if (it.TextStyle < 0 || it.TextStyle >= nt) {
        W |= rvfwUnknownStyle;
        it.TextStyle = 0;
      }
      // A rejected item is still read to the end of its block, to keep the stream in step, and is
      // only then left out of the paragraph.
      bool keep = true;
      switch (it.Kind) {
        case kItemText: {
          std::string text;
          S.ReadString(text, 0, 0, -1);
          it.Text = cleanText(QString::fromUtf8(text));
          // Text can become empty by cleaning, and an empty run would add nothing to the
          // paragraph.
          keep = !it.Text.isEmpty();
          break;
        }
        case kItemPicture:
          S.ReadInteger(it.Picture);
          S.ReadDouble(it.Width);
          S.ReadDouble(it.Height);
          // Not finite, negative or above 100,000 counts as not given, so the size falls back to 0
          // and the image format gets none.
          if (!std::isfinite(it.Width) || it.Width < 0 || it.Width > 1e5) it.Width = 0;
          if (!std::isfinite(it.Height) || it.Height < 0 || it.Height > 1e5) it.Height = 0;
          if (it.Picture < 0 || it.Picture >= npic) {
            W |= rvfwUnknownSymbol;
            keep = false;
          } else if (D.Pictures[size_t(it.Picture)].Image.isNull()) {
            keep = false;  // reported with the picture
          }
          break;
        // Nothing follows the common head here; a curve link is stored as just its text style and
        // tag.
        case kItemCurveLink:
          break;
        case kItemControl: {
          int64_t n = 0;
          S.ReadInt64(n);
          // The length is bounded and compared with the remaining bytes before the vector is sized
          // by it.
          if (n < 0 || n > MaxControlItemRecordBytes) RaiseStreamReadError();
          S.CheckReadable(n);
          it.Record.resize(size_t(n));
          if (n > 0) S.ReadBuffer(it.Record.data(), n);
          break;
        }
        default:
          // The payload of an unknown kind is not read; getting past it is left to ReadBlockEnd.
          W |= rvfwUnknownGraph;
          keep = false;
      }
      S.ReadBlockEnd();
      if (keep) para.Items.push_back(std::move(it));
    }
    S.ReadBlockEnd();
    D.Paragraphs.push_back(std::move(para));
  }
  S.ReadBlockEnd();
}

// Sets no font or colour, only the style number that FormatDocument later resolves. The tag
// property is left off when empty, so untagged runs do not differ by an empty tag.
QTextCharFormat runFormat(int32_t TextStyle, const std::string& Tag) {
  QTextCharFormat f;
  f.setProperty(TQRichViewEdit::TextStyleNoProperty, TextStyle);
  if (!Tag.empty()) f.setProperty(TagProperty, QString::fromStdString(Tag));
  return f;
}

// The paragraphs and their formats, as one change of the document.
void fillParagraphs(const Parsed& D, QTextDocument& Doc, TRVReadWarnings& W) {
  const TDocumentFill edit(Doc);
  QTextCursor c(&Doc);
  bool first = true;
  int64_t polls = 0;
  for (const Paragraph& para : D.Paragraphs) {
    // The mask makes this poll at paragraphs 0, 1024, 2048 and so on, which at 5 to 15
    // microseconds each is about every 5 to 15 milliseconds.
    if ((polls++ & (kPollParagraphs - 1)) == 0) PollAbort();
    QTextBlockFormat bf;
    bf.setProperty(TQRichViewEdit::ParaStyleNoProperty, para.ParaStyle);
    // A paragraph style without a default (-1) gives its block text style 0.
    const int32_t def = D.Style.ParaStyles[size_t(para.ParaStyle)].DefStyleNo;
    const QTextCharFormat bcf = runFormat(def < 0 ? 0 : def, "");
    // A cleared document already has one block, so the first paragraph takes that one over.
    // Inserting a block for it as well would leave an empty paragraph at the top.
    if (first) {
      c.setBlockFormat(bf);
      c.setBlockCharFormat(bcf);
    } else {
      c.insertBlock(bf, bcf);
    }
    first = false;
    for (const Item& it : para.Items) {
      QTextCharFormat f = runFormat(it.TextStyle, it.Tag);
      switch (it.Kind) {
        case kItemText: c.insertText(it.Text, f); break;
        case kItemPicture: {
          QTextImageFormat img;
          // Brings the style number and tag into the image format. The run format has no object
          // type of its own, so the image type stays.
          img.merge(f);
          img.setName(QString::fromStdString(D.Pictures[size_t(it.Picture)].Name));
          if (it.Width > 0) img.setWidth(it.Width);
          if (it.Height > 0) img.setHeight(it.Height);
          c.insertImage(img);
          break;
        }
        case kItemCurveLink: {
          f.setObjectType(CurveLinkObjectType);
          // An object occupies a single U+FFFC character; the object type in its format is what
          // makes it a curve link.
          c.insertText(QString(QChar::ObjectReplacementCharacter), f);
          break;
        }
        case kItemControl: {
          // A record that yields no item inserts no character, so no object mark is left without
          // its object.
          if (TRichControlItemPtr item = ReadControlItem(Doc, it.Record))
            c.insertText(QString(QChar::ObjectReplacementCharacter), ControlItemFormat(f, std::move(item)));
          else
            W |= rvfwUnknownGraph;
          break;
        }
      }
    }
  }
  // Runs while the edit object above is still alive, so applying the styles belongs to the same
  // document change.
  TQRichViewEdit::FormatDocument(Doc, D.Style);
}

void fill(const Parsed& D, QTextDocument& Doc, TRVReadWarnings& W) {
  {
    const TUndoOff undo(Doc);
    Doc.clear();
    InstallCurveLinkHandler(Doc);
    InstallControlItemHandler(Doc);
    // Added after the clearing, which drops the document's resources, and before the text, so
    // images find their data when they are inserted.
    for (const Picture& p : D.Pictures)
      if (!p.Image.isNull())
        Doc.addResource(QTextDocument::ImageResource, QUrl(QString::fromStdString(p.Name)), p.Image);
    fillParagraphs(D, Doc, W);
  }
  // Comes after the inner scope has ended, so a freshly loaded document counts as unmodified.
  Doc.setModified(false);
}

}  // namespace

// ---------------------------------------------------------------- stored form

bool IsRichDocumentData(const std::vector<uint8_t>& Bytes) {
  if (Bytes.empty()) return false;
  TQStreamer s = TQStreamer::CreateInMemory(Bytes);
  try {
    // Looks at the identifier only, so true does not promise that the rest can be read. An
    // exception from the check is taken as "not ours".
    return s.CheckIdentifier(SRichDocIdentifier, false);
  } catch (const std::exception&) {
    return false;
  }
}

void SaveRichDocument(const QTextDocument& Doc, const TRVStyle& Style, TQStreamer& S) {
  // Pictures first: a table of the images the document shows, by name.
  std::map<QString, int32_t> picIndex;
  std::vector<std::pair<QString, QByteArray>> pics;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      const QString name = f.toImageFormat().name();
      // A picture shown several times under one name is stored once and shared by index.
      if (picIndex.count(name)) continue;
      const QImage img = imageOf(Doc.resource(QTextDocument::ImageResource, QUrl(name)));
      // Without an entry in picIndex, the items showing this picture are skipped in the second
      // walk as well.
      if (img.isNull()) continue;
      picIndex[name] = int32_t(pics.size());
      pics.emplace_back(name, pngBytes(img));
    }

  // From here the order is fixed by parse: identifier, document block, paragraph styles, text
  // styles, pictures, paragraphs.
  S.WriteIdentifier(SRichDocIdentifier);
  S.WriteBlockBegin(kDocVersion);
  S.WriteInteger(int32_t(Style.ParaStyles.size()));
  for (const auto& p : Style.ParaStyles) writeParaStyle(S, p);
  S.WriteInteger(int32_t(Style.TextStyles.size()));
  for (const auto& t : Style.TextStyles) writeTextStyle(S, t);
  S.WriteInteger(int32_t(pics.size()));
  for (const auto& [name, bytes] : pics) {
    S.WriteBlockBegin(1);
    S.WriteString(name.toStdString());
    S.WriteString("PNG");
    S.WriteInt64(bytes.size());
    S.WriteBuffer(bytes.constData(), bytes.size());
    S.WriteBlockEnd();
  }
  S.WriteInteger(Doc.blockCount());
  const int32_t nText = int32_t(Style.TextStyles.size());
  // A missing property reads as 0 and a number outside the table becomes 0, so no stored item
  // refers to a style that is not in the stream.
  auto textStyleOf = [&](const QTextFormat& f) {
    const int32_t t = f.intProperty(TQRichViewEdit::TextStyleNoProperty);
    return t >= 0 && t < nText ? t : 0;
  };
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
    // Items of the paragraph, collected first for the count.
    std::vector<std::function<void()>> items;
    // Opens the item's block and leaves it open: each closure adds its payload and then calls
    // WriteBlockEnd. The closures are deferred because the item count precedes the items and is
    // known only once the skipped fragments have been left out.
    auto itemHead = [&S](int32_t Kind, int32_t TextStyle, const std::string& Tag) {
      S.WriteBlockBegin(1);
      S.WriteInteger(Kind);
      S.WriteInteger(TextStyle);
      S.WriteString(Tag);
    };
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      const int32_t t = textStyleOf(f);
      const std::string tag = f.property(TagProperty).toString().toStdString();
      if (f.isImageFormat()) {
        const QTextImageFormat img = f.toImageFormat();
        auto p = picIndex.find(img.name());
        if (p == picIndex.end()) continue;
        // Qt joins neighbouring characters of equal format into one fragment, so two identical
        // pictures side by side arrive as one fragment of length 2 and need two items. The
        // closures run after this loop, hence the captures by value of everything local to it.
        for (int k = 0; k < fr.length(); ++k)
          items.push_back([&, t, tag, idx = p->second, w = img.width(), h = img.height()] {
            itemHead(kItemPicture, t, tag);
            S.WriteInteger(idx);
            S.WriteDouble(w);
            S.WriteDouble(h);
            S.WriteBlockEnd();
          });
      } else if (f.objectType() == CurveLinkObjectType) {
        for (int k = 0; k < fr.length(); ++k)
          items.push_back([&, t, tag] {
            itemHead(kItemCurveLink, t, tag);
            S.WriteBlockEnd();
          });
      } else if (IsControlItemFormat(f)) {
        const TRichControlItemPtr item = ControlItemOf(f);
        // The record is made now and not in the closure, because an item that cannot write itself
        // must be dropped before the count is taken. The shared pointer lets the copies of the
        // closure use one buffer.
        auto record = std::make_shared<std::vector<uint8_t>>();
        if (!item || !item->WriteRecord(*record)) continue;
        for (int k = 0; k < fr.length(); ++k)
          items.push_back([&, t, record] {
            itemHead(kItemControl, t, "");
            S.WriteInt64(int64_t(record->size()));
            if (!record->empty()) S.WriteBuffer(record->data(), int64_t(record->size()));
            S.WriteBlockEnd();
          });
      } else if (f.objectType() != QTextFormat::NoObject) {
        continue;  // objects of other kinds are not stored here
      } else {
        // Line separators in the text are written as they are; cleanText lets them through on
        // loading.
        items.push_back([&, t, tag, text = fr.text().toStdString()] {
          itemHead(kItemText, t, tag);
          S.WriteString(text);
          S.WriteBlockEnd();
        });
      }
    }
    S.WriteBlockBegin(1);
    const int32_t p = b.blockFormat().intProperty(TQRichViewEdit::ParaStyleNoProperty);
    S.WriteInteger(p >= 0 && size_t(p) < Style.ParaStyles.size() ? p : 0);
    S.WriteInteger(int32_t(items.size()));
    // Runs the deferred writers now that their number is in the stream.
    for (auto& w : items) w();
    S.WriteBlockEnd();
  }
  S.WriteBlockEnd();
}

bool LoadRichDocument(TQStreamer& S, QTextDocument& Doc, TRVStyle& Style, TRVReadWarnings& Warnings) {
  Warnings = 0;
  const int64_t start = S.GetPosition();
  if (!S.CheckIdentifier(SRichDocIdentifier, false)) {
    // Puts the stream back where it was, so the caller can try another format on the same data.
    S.SetPosition(start);
    return false;
  }
  Parsed d;
  TRVReadWarnings w = 0;
  // May raise; Style and Doc are assigned only afterwards and so keep their old content on a read
  // error.
  parse(S, d, w);
  Style = d.Style;
  fill(d, Doc, w);
  Warnings = w;
  return true;
}

std::string RichDocumentPlainText(const QTextDocument& Doc) {
  QString out;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
    // The break goes before each paragraph but the first, so two paragraphs "a" and "b" give
    // "a\nb" with nothing trailing.
    if (b != Doc.begin()) out += u'\n';
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      // A curve link is replaced by a fixed text, once per character of the fragment. Pictures and
      // other objects contribute nothing.
      if (f.objectType() == CurveLinkObjectType) {
        for (int k = 0; k < fr.length(); ++k) out += QString::fromLatin1(SCurveLinkText);
      } else if (f.objectType() == QTextFormat::NoObject) {
        QString t = fr.text();
        t.replace(QChar(QChar::LineSeparator), u'\n');
        out += t;
      }
    }
  }
  return out.toStdString();
}

// Makes one paragraph of style 0 per line, so Style needs at least one paragraph style.
// "a\r\nb\rc" gives three paragraphs, and empty text gives one empty paragraph.
void SetRichDocumentPlainText(QTextDocument& Doc, const TRVStyle& Style, const std::string& Text,
                              int32_t TextStyleNo) {
  Parsed d;
  d.Style = Style;
  if (TextStyleNo < 0 || size_t(TextStyleNo) >= Style.TextStyles.size()) TextStyleNo = 0;
  QString all = QString::fromStdString(Text);
  all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  all.replace(u'\r', u'\n');
  for (const QString& line : all.split(u'\n')) {
    Paragraph p;
    Item it;
    it.TextStyle = TextStyleNo;
    it.Text = cleanText(line);
    if (!it.Text.isEmpty()) p.Items.push_back(it);
    d.Paragraphs.push_back(std::move(p));
  }
  TRVReadWarnings w = 0;
  fill(d, Doc, w);
}

// Renumbers the remaining styles without gaps, in the document, the paragraph styles and the table
// alike. With five styles of which 0, 2 and 4 are used, 2 becomes 1 and 4 becomes 2. Style must
// hold at least one text style.
void DeleteUnusedTextStyles(QTextDocument& Doc, TRVStyle& Style) {
  const size_t n = Style.TextStyles.size();
  auto valid = [n](int32_t T) { return T >= 0 && size_t(T) < n ? T : 0; };
  std::vector<bool> used(n, false);
  // Style 0 stays even if nothing names it, since invalid and missing numbers resolve to it; it
  // therefore keeps its number.
  used[0] = true;
  for (const TRVParaStyle& p : Style.ParaStyles)
    if (p.DefStyleNo >= 0) used[size_t(valid(p.DefStyleNo))] = true;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
    if (b.charFormat().hasProperty(TQRichViewEdit::TextStyleNoProperty))
      used[size_t(valid(b.charFormat().intProperty(TQRichViewEdit::TextStyleNoProperty)))] = true;
    for (auto it = b.begin(); !it.atEnd(); ++it)
      used[size_t(valid(it.fragment().charFormat().intProperty(TQRichViewEdit::TextStyleNoProperty)))] = true;
  }
  std::vector<int32_t> map(n, 0);
  std::vector<TRVTextStyle> kept;
  for (size_t i = 0; i < n; ++i)
    if (used[i]) {
      map[i] = int32_t(kept.size());
      kept.push_back(Style.TextStyles[i]);
    }
  if (kept.size() == n) return;
  // Collect first: changing formats merges fragments under the iterator.
  struct Run {
    int Pos, Len;
    int32_t Style;
  };
  std::vector<Run> runs;
  std::vector<std::pair<int, int32_t>> blocks;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
    blocks.emplace_back(b.position(), map[size_t(valid(b.charFormat().intProperty(TQRichViewEdit::TextStyleNoProperty)))]);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      runs.push_back({fr.position(), fr.length(),
                      map[size_t(valid(fr.charFormat().intProperty(TQRichViewEdit::TextStyleNoProperty)))]});
    }
  }
  QTextCursor c(&Doc);
  c.beginEditBlock();
  // The positions collected above stay valid because only formats change from here on, never text.
  for (const auto& [pos, t] : blocks) {
    c.setPosition(pos);
    QTextCharFormat f = c.block().charFormat();
    f.setProperty(TQRichViewEdit::TextStyleNoProperty, t);
    c.setBlockCharFormat(f);
  }
  for (const Run& r : runs) {
    QTextCursor probe(&Doc);
    // A cursor reports the format of the character before it, so one past the start gives the
    // format of the run's first character.
    probe.setPosition(r.Pos + 1);
    QTextCharFormat f = probe.charFormat();
    f.setProperty(TQRichViewEdit::TextStyleNoProperty, r.Style);
    c.setPosition(r.Pos);
    c.setPosition(r.Pos + r.Len, QTextCursor::KeepAnchor);
    // Replaces the whole format of the selection, which is why f is a full copy with one property
    // changed: tags and object data survive.
    c.setCharFormat(f);
  }
  c.endEditBlock();
  // A default of -1 stays; an out-of-range one ends up at 0.
  for (TRVParaStyle& p : Style.ParaStyles)
    if (p.DefStyleNo >= 0) p.DefStyleNo = map[size_t(valid(p.DefStyleNo))];
  Style.TextStyles = std::move(kept);
  TQRichViewEdit::FormatDocument(Doc, Style);
}

namespace {

// The blocks of Source's range [Start, End) appended to Target.
void copyBlocks(const QTextDocument& Source, int Start, int End, QTextDocument& Target) {
  QTextCursor c(&Target);
  bool first = true;
  int64_t polls = 0;
  // Positions are counted along: asking a block for its own takes time growing with the document.
  QTextBlock b = Source.findBlock(std::max(0, Start));
  // A block's length includes its separator, so adding it gives the next block's position. A block
  // starting exactly at End is still taken: with "ab" in the first paragraph, the range 0 to 3
  // covers its break and gives "ab" plus an empty paragraph.
  for (int pos = b.isValid() ? b.position() : 0; b.isValid() && pos <= End; pos += b.length(), b = b.next()) {
    if ((polls++ & (kPollParagraphs - 1)) == 0) PollAbort();
    if (first) {
      c.setBlockFormat(b.blockFormat());
      c.setBlockCharFormat(b.charFormat());
    } else {
      c.insertBlock(b.blockFormat(), b.charFormat());
    }
    first = false;
    if (b.length() <= 1) continue;  // no text
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      // Clips the fragment to the range. One at position 10 with length 8, cut by the range 12 to
      // 15, gives a = 12 and z = 15, so three characters from offset 2 are copied.
      const int a = std::max(fr.position(), Start), z = std::min(fr.position() + fr.length(), End);
      if (a >= z) continue;
      const QTextCharFormat f = fr.charFormat();
      if (f.isImageFormat()) {
        const QUrl url(f.toImageFormat().name());
        // Pictures live in the document and not in the text, so each must be carried over once; a
        // name the target already resolves is left alone.
        if (!Target.resource(QTextDocument::ImageResource, url).isValid())
          Target.addResource(QTextDocument::ImageResource, url, Source.resource(QTextDocument::ImageResource, url));
      }
      c.insertText(fr.text().mid(a - fr.position(), z - a), f);
    }
  }
}

}  // namespace

void CopyRichDocumentRange(const QTextDocument& Source, int Start, int End, QTextDocument& Target) {
  // Clearing the target would otherwise wipe the source before it is read.
  if (&Source == &Target) return;
  {
    const TUndoOff undo(Target);
    Target.clear();
    InstallCurveLinkHandler(Target);
    InstallControlItemHandler(Target);
    // Declared after the undo guard and so destroyed before it: the change is closed while undo is
    // still off.
    const TDocumentFill edit(Target);
    copyBlocks(Source, Start, End, Target);
  }
  Target.setModified(false);
}

void CopyRichDocument(const QTextDocument& Source, QTextDocument& Target) {
  CopyRichDocumentRange(Source, 0, std::numeric_limits<int>::max(), Target);
}

// ---------------------------------------------------------------- TRichDocument

TRichDocument::TRichDocument() : FDoc(std::make_unique<TRVDocument>()) {
  InstallCurveLinkHandler(*FDoc);
  InstallControlItemHandler(*FDoc);
  FDoc->setUndoRedoEnabled(false);
}

TRichDocument::~TRichDocument() = default;

// Empties the text only; the style table FStyle stays.
void TRichDocument::Clear() {
  FDoc->clear();
  InstallCurveLinkHandler(*FDoc);
  InstallControlItemHandler(*FDoc);
}

void TRichDocument::Format() { TQRichViewEdit::FormatDocument(*FDoc, FStyle); }

bool TRichDocument::IsEmpty() const {
  // An empty Qt document still has one block and counts one character, its final separator. A
  // single picture already makes two.
  return FDoc->blockCount() <= 1 && FDoc->characterCount() <= 1;
}

std::vector<uint8_t> TRichDocument::SaveToBytes() const {
  TQStreamer s = TQStreamer::CreateInMemory();
  SaveToStream(s);
  const uint8_t* p = s.GetMemory();
  // The memory belongs to the local streamer, so it is copied out before that goes away.
  return std::vector<uint8_t>(p, p + s.GetSize());
}

bool TRichDocument::LoadFromBytes(const std::vector<uint8_t>& Bytes, TRVReadWarnings& Warnings) {
  Warnings = 0;
  if (Bytes.empty()) return false;
  TQStreamer s = TQStreamer::CreateInMemory(Bytes);
  return LoadFromStream(s, Warnings);
}

// Ends with usable content in three ways: the stored form loads; Bytes is empty and the fallback
// text is used with Unknown false; or the bytes are foreign or broken and the fallback is used
// with Unknown true. Exceptions other than EStreamReadError go on to the caller.
void TRichDocument::LoadOrFallBack(const std::vector<uint8_t>& Bytes, const std::string& FallbackText,
                                   TRVReadWarnings& Warnings, bool& Unknown) {
  Warnings = 0;
  Unknown = false;
  if (!Bytes.empty()) {
    try {
      if (LoadFromBytes(Bytes, Warnings)) return;
    } catch (const EStreamReadError&) {
    }
    Unknown = true;
  }
  SetPlainText(FallbackText, 0);
}

void TRichDocument::AssignTo(TQRichViewEdit& Editor) const {
  // The table goes first, because Format below resolves the copied style numbers against it.
  Editor.Style() = FStyle;
  QTextDocument& doc = *Editor.document();
  // One change that is no step to undo, laid out once at the end.
  const TUndoOff undo(doc);
  const TDocumentFill fill(doc);
  CopyRichDocument(*FDoc, doc);
  Editor.Format();
}

void TRichDocument::AssignFrom(const TQRichViewEdit& Editor) {
  FStyle = Editor.Style();
  CopyRichDocument(*Editor.document(), *FDoc);
}

void TRichDocument::Assign(const TRichDocument& Source) {
  if (&Source == this) return;
  FStyle = Source.FStyle;
  CopyRichDocument(*Source.FDoc, *FDoc);
}

// (a null page size makes Qt's document layout skip its work; a text width ends it)
void TRichDocument::LeaveUnlaid() { FDoc->setPageSize(QSizeF(0, 0)); }

double TRichDocument::HeightForWidth(double Width) const {
  // A width of zero or less becomes -1, which lets lines run without wrapping. The width stays set
  // on the document afterwards, and Paint draws with that layout.
  FDoc->setTextWidth(Width > 0 ? Width : -1);
  return FDoc->size().height();
}

void TRichDocument::Paint(QPainter& P, const QRectF& R, double Scale, int VAlign) const {
  if (!std::isfinite(Scale) || Scale <= 0) Scale = 1.0;
  if (R.width() <= 0 || R.height() <= 0) return;
  // Layout is done in unscaled units. A rectangle 300 wide at scale 2 is laid out at 150; if that
  // gives a height of 40, h is 80, and centring in a height of 200 puts y 60 below the top.
  const double h = HeightForWidth(R.width() / Scale) * Scale;
  double y = R.top();
  if (VAlign == 1)
    y += (R.height() - h) / 2;
  else if (VAlign == 2)
    y += R.height() - h;
  P.save();
  // Text taller than the rectangle is cut here; when centred or bottom-aligned, y then lies above
  // R.top() and the beginning is hidden.
  P.setClipRect(R, Qt::IntersectClip);
  P.translate(R.left(), y);
  P.scale(Scale, Scale);
  QAbstractTextDocumentLayout::PaintContext ctx;
  // Text without a colour of its own is drawn black, whatever the application's palette says.
  ctx.palette.setColor(QPalette::Text, Qt::black);
  // The visible rectangle in document coordinates, so the layout can skip what lies outside. In
  // the example above it starts at -60 / 2 = -30 and is 100 high.
  ctx.clip = QRectF(0, (R.top() - y) / Scale, R.width() / Scale, R.height() / Scale);
  FDoc->documentLayout()->draw(&P, ctx);
  P.restore();
}

}  // namespace kelo
