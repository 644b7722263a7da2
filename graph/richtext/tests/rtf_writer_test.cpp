/*
 * Builds one rich document with its own text and paragraph styles, escaped and non-ASCII text, a
 * picture, a tagged link and two curve links, saves it as RTF and checks fragments of the result.
 * It is saved a second time without a host to show that curve links then turn into text. The
 * expected numbers rest on the order in which the styles are added, so another style put in front
 * would change them.
 */
#include "graph/richtext/rtf_writer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include "curvedata/model/curve.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rich_document.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class RtfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { kelo::testing::TestApp(); }
};

// Knows the curve with stamp 9 and no other, so of the two legends added below, 9 becomes a
// picture and 10 falls back to text.
class OneCurveHost : public TCurveLinkHost {
 public:
  bool HasCurve(int64_t Stamp) const override { return Stamp == 9; }
  void DrawCurveLegend(QPainter& P, int64_t, const QRect& R, bool) const override { P.fillRect(R, Qt::red); }
};

// Moves on by one character after a hit, so overlapping matches count: a run of six underscores
// would hold "_____" twice. A count of 1 therefore also shows that the run is exactly five long.
size_t count(const std::string& S, const std::string& Part) {
  size_t n = 0;
  for (size_t p = S.find(Part); p != std::string::npos; p = S.find(Part, p + 1)) ++n;
  return n;
}

TEST_F(RtfWriterTest, WritesStylesRunsPicturesAndLinks) {
  TRichDocument d;
  TRVTextStyle bold;
  bold.FontName = "DejaVu Serif";
  bold.Style = fsBold;
  bold.Color = 0x0000FF;  // red in Windows byte order
  d.Style().AddTextStyle(bold);
  TRVParaStyle centred;
  centred.StyleName = "Centred {x}";
  centred.Alignment = rvaCenter;
  centred.LeftIndent = 10;
  d.Style().AddParaStyle(centred);
  d.SetPlainText("a\\b {c} \xC3\xA4\xE2\x82\xAC");  // a\b {c} ä€
  QTextDocument& doc = d.Document();
  QImage img(2, 2, QImage::Format_ARGB32);
  img.fill(Qt::green);
  // The picture is looked up by name, so the resource must carry the same "g.png" that the image
  // format sets below.
  doc.addResource(QTextDocument::ImageResource, QUrl("g.png"), img);
  QTextCursor c(&doc);
  c.movePosition(QTextCursor::End);
  QTextBlockFormat bf;
  bf.setProperty(TQRichViewEdit::ParaStyleNoProperty, 1);
  c.insertBlock(bf);
  QTextCharFormat b1;
  b1.setProperty(TQRichViewEdit::TextStyleNoProperty, 1);
  c.insertText(QString("bold") + QChar(QChar::LineSeparator) + "next", b1);
  QTextImageFormat i;
  i.setName("g.png");
  i.setWidth(20);
  i.setHeight(20);
  c.insertImage(i);
  QTextCharFormat link;
  link.setProperty(TagProperty, QString("https://example.org/?q=\"x\""));
  c.insertText("site", link);
  TCurveDataBase known, gone;
  known.Id = 9;
  gone.Id = 10;
  AddCurveLegend(d, known, "");
  AddCurveLegend(d, gone, "");
  d.Format();

  OneCurveHost host;
  const std::string rtf = SaveRichDocumentAsRTF(doc, d.Style(), &host);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_EQ(rtf.back(), '}');
  // Escaped braces are text and open no group, so they are taken out on both sides before the
  // group braces are compared.
  EXPECT_EQ(count(rtf, "{"), count(rtf, "}") + count(rtf, "\\{") - count(rtf, "\\}"));
  EXPECT_NE(rtf.find("{\\f1\\fnil DejaVu Serif;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos);
  // 10 pixels become 150 twips, 15 to the pixel (1440 per inch at 96 dpi); the 20-pixel picture
  // gives 300 in the same way.
  EXPECT_NE(rtf.find("{\\s1\\qc\\li150 Centred \\{x\\};}"), std::string::npos);
  // RTF takes the decimal code and a substitute character: U+00E4 is 228, U+20AC is 8364, each
  // followed by "?".
  EXPECT_NE(rtf.find("a\\\\b \\{c\\} \\u228?\\u8364?"), std::string::npos);
  EXPECT_NE(rtf.find("\\pard\\plain\\s1\\qc\\li150 "), std::string::npos);
  EXPECT_NE(rtf.find("\\b\\cf2 bold\\line next}"), std::string::npos);
  EXPECT_NE(rtf.find("\\picwgoal300\\pichgoal300"), std::string::npos);
  // A plain quote would end the field's quoted address, hence %22.
  EXPECT_NE(rtf.find("HYPERLINK \"https://example.org/?q=%22x%22\""), std::string::npos);
  // Two pictures: the image and the link whose curve exists; the other link is text.
  EXPECT_EQ(count(rtf, "\\pngblip"), 2u);
  EXPECT_EQ(count(rtf, "_____"), 1u);
  // The newline in the pattern keeps \pard from being counted.
  EXPECT_EQ(count(rtf, "\\par\n"), 1u);

  // Without a host every link is text.
  EXPECT_EQ(count(SaveRichDocumentAsRTF(doc, d.Style()), "_____"), 2u);
}

}  // namespace
