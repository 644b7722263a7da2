/*
 * Turns a document and its style table into one RTF string. Run first gathers the fonts and
 * colours of the text styles, because those tables stand at the head of the output and the runs
 * refer to them by number. It then writes the style sheet and the paragraphs in document order; a
 * fragment becomes text, pictures or a curve link, and is wrapped in a field when it carries an
 * ordinary tag. A font or colour first met after the header is written would get a number that no
 * table entry backs.
 */
#include "graph/richtext/rtf_writer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "foundation/core/layout.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/control_items.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rich_document.h"

namespace kelo {

namespace {

// A twip is 1/1440 inch, so 1440 / 96 = 15.
constexpr int kTwipsPerPixel = 15;  // at 96 pixels per inch

std::string escape(const QString& S) {
  std::string out;
  out.reserve(size_t(S.size()));
  for (const QChar ch : S) {
    const char16_t c = ch.unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += char(c);
    } else if (c == u'\t') {
      // The blank ends the control word and is swallowed by the reader; without it a following
      // letter would be read as part of the word.
      out += "\\tab ";
    } else if (c == QChar::LineSeparator || c == u'\n') {
      out += "\\line ";
    } else if (c < 0x20) {
      continue;
    } else if (c < 0x80) {
      out += char(c);
    } else {
      out += "\\u" + std::to_string(int(int16_t(c))) + "?";
    }
  }
  return out;
}

// Breaks the line after each 64 bytes (128 digits); RTF readers skip line breaks inside picture
// data.
std::string hex(const QByteArray& Bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size_t(Bytes.size()) * 2 + size_t(Bytes.size()) / 64 + 1);
  for (qsizetype i = 0; i < Bytes.size(); ++i) {
    const auto b = uint8_t(Bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    if (i % 64 == 63) out += '\n';
  }
  return out;
}

// \picw and \pich give the stored pixels, the goals the size on the page in twips. A width or
// height of 0 or less means the image's own: 40.4 rounds to 40 pixels and gives a goal of 600.
std::string pictGroup(const QImage& Image, double Width, double Height) {
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  Image.save(&buf, "PNG");
  const int w = Width > 0 ? int(std::lround(Width)) : Image.width();
  const int h = Height > 0 ? int(std::lround(Height)) : Image.height();
  return "{\\pict\\pngblip\\picw" + std::to_string(Image.width()) + "\\pich" + std::to_string(Image.height()) +
         "\\picwgoal" + std::to_string(w * kTwipsPerPixel) + "\\pichgoal" + std::to_string(h * kTwipsPerPixel) +
         "\n" + hex(png) + "}";
}

// An image resource may be held as QImage or QPixmap; the result is null when it is neither, which
// the caller must check.
QImage imageOf(const QVariant& V) {
  if (V.canConvert<QImage>()) {
    QImage i = V.value<QImage>();
    if (!i.isNull()) return i;
  }
  if (V.canConvert<QPixmap>()) return V.value<QPixmap>().toImage();
  return {};
}

// Keeps references to the document and the style table, so both must outlive it. Host may be null.
class Writer {
 public:
  Writer(const QTextDocument& D, const TRVStyle& S, const TCurveLinkHost* H) : Doc(D), Style(S), Host(H) {}

  std::string Run() {
    collectTables();
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
    for (size_t i = 0; i < Fonts.size(); ++i)
      out += "{\\f" + std::to_string(i) + "\\fnil " + escape(QString::fromStdString(Fonts[i])) + ";}";
    out += "}\n{\\colortbl ;";
    for (TColor c : Colours) {
      // The lowest byte is red: 0x0000FF becomes \red255\green0\blue0.
      const TColor rgb = ColorToRGB(c);
      out += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
             std::to_string((rgb >> 16) & 0xFF) + ";";
    }
    out += "}\n{\\stylesheet";
    for (size_t i = 0; i < Style.ParaStyles.size(); ++i)
      out += "{" + paraProps(int32_t(i)) + " " + escape(QString::fromStdString(Style.ParaStyles[i].StyleName)) + ";}";
    out += "}\n";
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
      const int32_t p = paraNo(b.blockFormat().intProperty(TQRichViewEdit::ParaStyleNoProperty));
      // The reset is needed because paraProps leaves out zero values; without it an indent of the
      // previous paragraph would carry on into this one.
      out += "\\pard\\plain" + paraProps(p) + " ";
      for (auto it = b.begin(); !it.atEnd(); ++it) out += fragment(it.fragment());
      // \par goes between paragraphs; one after the last would add an empty paragraph on reading.
      if (b.next().isValid()) out += "\\par\n";
    }
    out += "\n}";
    return out;
  }

 private:
  const QTextDocument& Doc;
  const TRVStyle& Style;
  const TCurveLinkHost* Host;
  std::vector<std::string> Fonts;
  std::vector<TColor> Colours;

  // Numbers outside the table fall back to style 0, so both tables need at least one entry.
  int32_t paraNo(int32_t P) const { return P >= 0 && size_t(P) < Style.ParaStyles.size() ? P : 0; }
  int32_t textNo(int32_t T) const { return T >= 0 && size_t(T) < Style.TextStyles.size() ? T : 0; }

  int fontIndex(const std::string& Name) {
    auto it = std::find(Fonts.begin(), Fonts.end(), Name);
    if (it != Fonts.end()) return int(it - Fonts.begin());
    Fonts.push_back(Name);
    return int(Fonts.size()) - 1;
  }
  // 1-based (0 is the automatic colour).
  int colourIndex(TColor C) {
    auto it = std::find(Colours.begin(), Colours.end(), C);
    if (it != Colours.end()) return int(it - Colours.begin()) + 1;
    Colours.push_back(C);
    return int(Colours.size());
  }

  // Takes in the whole style table, used or not. As textNo yields numbers within that table,
  // charProps later finds its fonts and colours already listed.
  void collectTables() {
    for (const TRVTextStyle& t : Style.TextStyles) {
      fontIndex(t.FontName);
      if (t.Color != clNone) colourIndex(t.Color);
      if (t.BackColor != clNone) colourIndex(t.BackColor);
    }
  }

  std::string paraProps(int32_t P) const {
    const TRVParaStyle& s = Style.ParaStyles[size_t(P)];
    static const char* align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    // The array follows the order of the alignment values; one beyond rvaJustify is written as
    // left.
    std::string out = "\\s" + std::to_string(P) + align[s.Alignment <= rvaJustify ? s.Alignment : 0];
    auto tw = [](int32_t Px) { return std::to_string(int64_t(Px) * kTwipsPerPixel); };
    if (s.LeftIndent) out += "\\li" + tw(s.LeftIndent);
    if (s.RightIndent) out += "\\ri" + tw(s.RightIndent);
    if (s.FirstIndent) out += "\\fi" + tw(s.FirstIndent);
    if (s.SpaceBefore) out += "\\sb" + tw(s.SpaceBefore);
    if (s.SpaceAfter) out += "\\sa" + tw(s.SpaceAfter);
    // 240 stands for single spacing, and \slmult1 makes the value a multiple of it: 150 percent
    // gives 360. Spacing of other types is not written.
    if (s.LineSpacingType == rvlsPercent && s.LineSpacing > 0 && s.LineSpacing != 100)
      out += "\\sl" + std::to_string(int64_t(s.LineSpacing) * 240 / 100) + "\\slmult1";
    return out;
  }

  std::string charProps(int32_t T) {
    const TRVTextStyle& s = Style.TextStyles[size_t(T)];
    // \fs counts half points, so size 10 gives \fs20; sizes below 1 are written as 1.
    std::string out = "\\f" + std::to_string(fontIndex(s.FontName)) + "\\fs" + std::to_string(2 * std::max(1, s.Size));
    if (s.Style & fsBold) out += "\\b";
    if (s.Style & fsItalic) out += "\\i";
    if (s.Style & fsUnderline) out += "\\ul";
    if (s.Style & fsStrikeOut) out += "\\strike";
    if (s.Color != clNone) out += "\\cf" + std::to_string(colourIndex(s.Color));
    if (s.BackColor != clNone) {
      const std::string n = std::to_string(colourIndex(s.BackColor));
      out += "\\chcbpat" + n + "\\cb" + n;
    }
    return out;
  }

  // The link as a picture of the legend sample (or "_____"), followed by its
  // tag as hidden text, from which our reader makes the link again.
  std::string curveLink(const QTextCharFormat& F) {
    int64_t stamp = 0;
    // A tag without a usable number, such as "CDID=abc", leaves bare underscores and no hidden
    // text.
    if (!CurveLinkStamp(TagOf(F), stamp)) return SCurveLinkText;
    return curveLinkLook(F, stamp) + "{\\v " + MakeCurveLinkTag(stamp) + "}";
  }

  std::string curveLinkLook(const QTextCharFormat& F, int64_t stamp) {
    if (Host && Host->HasCurve(stamp)) {
      const QSizeF e = CurveLinkExtent(F);
      // Rounded up and kept at 1 or more, since an image with a zero side would be null.
      const int w = std::max(1, int(std::ceil(e.width()))), h = std::max(1, int(std::ceil(e.height())));
      QImage img(w, h, QImage::Format_ARGB32);
      img.fill(Qt::transparent);
      {
        // The inner block ends the painter before the image is encoded.
        QPainter p(&img);
        Host->DrawCurveLegend(p, stamp, QRect(0, 0, w, h), false);
      }
      return pictGroup(img, w, h);
    }
    return SCurveLinkText;
  }

  std::string fragment(const QTextFragment& Fr) {
    const QTextCharFormat f = Fr.charFormat();
    const int32_t t = textNo(f.intProperty(TQRichViewEdit::TextStyleNoProperty));
    std::string body;
    if (f.isImageFormat()) {
      const QTextImageFormat img = f.toImageFormat();
      const QImage i = imageOf(Doc.resource(QTextDocument::ImageResource, QUrl(img.name())));
      if (i.isNull()) return {};
      // Neighbouring objects with equal formats share one fragment, so its length tells how many
      // pictures to write.
      for (int k = 0; k < Fr.length(); ++k) body += pictGroup(i, img.width(), img.height());
    } else if (IsCurveLinkFormat(f)) {
      for (int k = 0; k < Fr.length(); ++k) body += curveLink(f);
    } else if (IsControlItemFormat(f)) {
      // Live controls (graphs) become pictures at twice their size for print quality.
      const TRichControlItemPtr item = ControlItemOf(f);
      const QImage i = item ? item->Picture(2.0) : QImage();
      if (i.isNull()) return {};
      for (int k = 0; k < Fr.length(); ++k) body += pictGroup(i, i.width() / 2.0, i.height() / 2.0);
    } else if (f.objectType() != QTextFormat::NoObject) {
      return {};
    } else {
      body = escape(Fr.text());
    }
    // The braces confine the character settings to this run, and the blank separates the last
    // control word from the text.
    std::string run = "{" + charProps(t) + " " + body + "}";
    const std::string tag = TagOf(f);
    std::string value;
    if (!tag.empty() && !IsCurveLinkTag(tag, value)) {
      QString url = QString::fromStdString(tag);
      // A bare quote would end the quoted address early.
      url.replace(u'"', QLatin1String("%22"));
      run = "{\\field{\\*\\fldinst{HYPERLINK \"" + escape(url) + "\"}}{\\fldrslt" + run + "}}";
    }
    return run;
  }
};

}  // namespace

std::string SaveRichDocumentAsRTF(const QTextDocument& Doc, const TRVStyle& Style, const TCurveLinkHost* Host) {
  return Writer(Doc, Style, Host).Run();
}

std::string RtfEscape(const std::string& Utf8Text) { return escape(QString::fromStdString(Utf8Text)); }

}  // namespace kelo
