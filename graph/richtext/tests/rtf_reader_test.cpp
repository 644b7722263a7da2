/*
 * RTF text goes through LoadRichDocumentFromRTF(), and the resulting document is checked for its
 * text, formats, curve links and reading warnings. One test builds a document and has
 * SaveRichDocumentAsRTF() write the RTF, with Host deciding which curve is drawn; the other two
 * use hand-written strings, well formed and damaged. itemFormats() flattens a document into
 * formats by character, so the tests can look for a property without knowing how the runs were
 * split.
 */
#include "graph/richtext/rtf_reader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include "curvedata/model/curve.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rtf_writer.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class RtfReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { kelo::testing::TestApp(); }
};

// Knows curve 5 only, so the writer can draw that link as a picture and has to write any other as
// underscores. The solid red fill stands for the legend.
class Host : public TCurveLinkHost {
 public:
  bool HasCurve(int64_t S) const override { return S == 5; }
  void DrawCurveLegend(QPainter& P, int64_t, const QRect& R, bool) const override { P.fillRect(R, Qt::red); }
};

// One entry for each character and not for each fragment: Qt joins neighbours of equal format into
// one fragment, so two equal pictures side by side would otherwise count once.
std::vector<QTextCharFormat> itemFormats(const QTextDocument& D) {
  std::vector<QTextCharFormat> out;
  for (QTextBlock b = D.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      for (int k = 0; k < it.fragment().length(); ++k) out.push_back(it.fragment().charFormat());
  return out;
}

// What our writer writes comes back: paragraphs and their alignment, bold
// text, line breaks, a picture, a hyperlink and curve links drawn as
// pictures or as underscores.
TEST_F(RtfReaderTest, ReadsWhatTheWriterWrites) {
  TRichDocument a;
  TRVTextStyle bold;
  bold.Style = fsBold;
  bold.Size = 14;
  // The low byte is red, so this is the QColor(255, 0, 0) expected after reading.
  bold.Color = 0x0000FF;
  a.Style().AddTextStyle(bold);
  TRVParaStyle centred;
  centred.Alignment = rvaCenter;
  centred.LeftIndent = 20;
  a.Style().AddParaStyle(centred);
  // The euro sign lies outside ASCII, and braces are RTF's own group marks, so both have to be
  // escaped by the writer to come back as text.
  a.SetPlainText("Title \xE2\x82\xAC {x}");
  QTextDocument& d = a.Document();
  QImage img(5, 4, QImage::Format_ARGB32);
  img.fill(QColor(0, 128, 255));
  d.addResource(QTextDocument::ImageResource, QUrl("i.png"), img);
  QTextCursor c(&d);
  c.movePosition(QTextCursor::End);
  QTextBlockFormat bf;
  bf.setProperty(TQRichViewEdit::ParaStyleNoProperty, 1);
  c.insertBlock(bf);
  QTextCharFormat b1;
  b1.setProperty(TQRichViewEdit::TextStyleNoProperty, 1);
  c.insertText(QString("bold") + QChar(QChar::LineSeparator) + "line", b1);
  QTextImageFormat f;
  f.setName("i.png");
  c.insertImage(f);
  QTextCharFormat l;
  // A tag holding a web address makes the run a hyperlink; curve links use the same property with
  // a "CDID=" tag.
  l.setProperty(TagProperty, QString("https://example.org"));
  c.insertText("site", l);
  TCurveDataBase drawn, plain;
  // Host has curve 5 but not 6, so one link is written as a picture and the other as underscores;
  // both must be read back as links.
  drawn.Id = 5;
  plain.Id = 6;
  AddCurveLegend(a, drawn, "d");
  AddCurveLegend(a, plain, "p");
  a.Format();
  Host host;
  const std::string rtf = SaveRichDocumentAsRTF(d, a.Style(), &host);

  TRichDocument b;
  TRVReadWarnings w = 0xFF;
  ASSERT_TRUE(LoadRichDocumentFromRTF(rtf, b, w));
  EXPECT_EQ(w, 0);
  // The link written as a picture must again give five underscores here, and the image count of 1
  // below confirms that it did not stay a picture.
  EXPECT_EQ(b.PlainText(), a.PlainText());
  ASSERT_EQ(b.Document().blockCount(), 2);
  const QTextBlock second = b.Document().findBlockByNumber(1);
  EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(second.blockFormat().leftMargin(), 20);
  const auto links = CurveLinks(b.Document());
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].Tag, "CDID=5");
  EXPECT_EQ(links[1].Tag, "CDID=6");
  int images = 0;
  bool sawBold = false, sawLink = false;
  for (const QTextCharFormat& cf : itemFormats(b.Document())) {
    if (cf.isImageFormat()) {
      ++images;
      EXPECT_EQ(b.Document().resource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name())).value<QImage>(),
                img);
    }
    if (cf.fontWeight() == QFont::Bold) {
      sawBold = true;
      EXPECT_EQ(cf.fontPointSize(), 14);
      EXPECT_EQ(cf.foreground().color(), QColor(255, 0, 0));
    }
    if (TagOf(cf) == "https://example.org") sawLink = true;
  }
  EXPECT_EQ(images, 1);
  EXPECT_TRUE(sawBold);
  EXPECT_TRUE(sawLink);
}

// RTF as other programs write it: tables we skip, fields, Unicode with
// fallbacks, hex characters, the curves clipboard's hidden tags.
TEST_F(RtfReaderTest, ReadsCommonRtf) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman{\\*\\panose 02020603}"
      ";}{\\f1\\fswiss Arial;}}\n{\\colortbl;\\red0\\green0\\blue255;}"
      "{\\stylesheet{\\s0 Normal;}}{\\info{\\author Someone}}{\\*\\generator Writer 1.0;}"
      "\\pard\\qr\\sb240\\f1\\fs20 Caf\\'e9 \\uc1\\u8364?\\u-10179?\\u-8704? {\\b\\cf1 blue}\\par\n"
      "{\\field{\\*\\fldinst{HYPERLINK \"http://a.b/\"}}{\\fldrslt{\\ul link}}} after\\line x\\tab y\\par\n"
      "{\\cf1\\b _____}{\\v CDID=42} legend\\par\n"
      "{\\*\\unknowndest secret} shown{\\nonshppict{\\pict\\wmetafile8 0102}}\\par}";
  TRichDocument d;
  TRVReadWarnings w = 0;
  ASSERT_TRUE(LoadRichDocumentFromRTF(rtf, d, w));
  EXPECT_EQ(d.PlainText(),
            "Caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 blue\nlink after\nx\ty\n_____ legend\n shown");
  const QTextBlock first = d.Document().firstBlock();
  EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // \sb counts twips, 15 to a pixel at 96 dpi: 240 / 15 = 16.
  EXPECT_EQ(first.blockFormat().topMargin(), 16);
  const auto links = CurveLinks(d.Document());
  ASSERT_EQ(links.size(), 1u);
  // The tag comes from the hidden run behind the underscores; that run itself is missing from the
  // plain text above.
  EXPECT_EQ(links[0].Tag, "CDID=42");
  bool blue = false, link = false;
  for (const QTextCharFormat& cf : itemFormats(d.Document())) {
    if (cf.fontWeight() == QFont::Bold && cf.foreground().color() == QColor(0, 0, 255)) blue = true;
    if (TagOf(cf) == "http://a.b/") {
      link = true;
      EXPECT_TRUE(cf.fontUnderline());
    }
    // Pictures and curve links are left out; the rest must be Arial throughout, because \f1 is set
    // once and \par does not reset character formatting.
    if (!cf.isImageFormat() && !IsCurveLinkFormat(cf)) {
      EXPECT_EQ(cf.fontFamilies().toStringList().value(0), "Arial");
    }
  }
  EXPECT_TRUE(blue);
  EXPECT_TRUE(link);
  EXPECT_NE(w & rvfwUnknownStyleProps, 0);  // the unknown destination
}

// Damaged and hostile RTF: no crash, no hang, no huge allocation.
TEST_F(RtfReaderTest, MalformedRtf) {
  struct Case {
    const char* Name;
    std::string Rtf;
    bool IsRtf;
    const char* Text;
    TRVReadWarnings Warnings;
  };
  // Far more open groups than a reader could follow by recursion without risking its stack. The
  // "x" in the innermost group is expected to be dropped, while the braces are still counted, so
  // that "b" lands in the outer group.
  const std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "x" + std::string(100000, '}') + "b}";
  const Case cases[] = {
      {"not rtf", "hello", false, "", 0},
      {"empty", "", false, "", 0},
      {"cut short", "{\\rtf1 abc{\\b def", true, "abcdef", 0},
      {"extra braces", "{\\rtf1 a}}}} b", true, "a", 0},
      {"deep nesting", deep, true, "ab", 0},
      {"huge bin", "{\\rtf1 a{\\pict\\pngblip\\bin999999999999 xyz}b}", true, "a", rvfwInvalidPicture},
      {"bin outside pictures", "{\\rtf1 a\\bin3 xyzb}", true, "ab", 0},
      {"negative bin", "{\\rtf1 a\\bin-5 b}", true, "ab", 0},
      {"bad hex", "{\\rtf1 a\\'zzb\\'4}", true, "azzb4", 0},
      {"odd unicode", "{\\rtf1 \\u99999999999?\\u-99999?x\\uc99\\u65 abc}", true, "\xEF\xBF\xBD\xEF\xBF\xBDx""A", 0},
      {"broken png", "{\\rtf1 {\\pict\\pngblip 89504e470d0a1a0a00}x}", true, "x", rvfwInvalidPicture},
      {"metafile", "{\\rtf1 {\\pict\\wmetafile8 0102}x}", true, "x", rvfwUnknownPicture},
      {"control word soup", "{\\rtf1\\fs-5\\f99999\\cf77\\li-99999999999\\sl999999 t\\par}", true, "t", 0},
      {"object marks", "{\\rtf1 a\\u65532?\\u8233?b}", true, "ab", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRichDocument d;
    // Earlier content shows both outcomes: refused input must leave it alone, and accepted input
    // must replace it completely.
    d.SetPlainText("before");
    TRVReadWarnings w = 0;
    EXPECT_EQ(LoadRichDocumentFromRTF(c.Rtf, d, w), c.IsRtf);
    EXPECT_EQ(d.PlainText(), c.IsRtf ? c.Text : "before");
    EXPECT_EQ(w, c.Warnings);
  }
}

}  // namespace
