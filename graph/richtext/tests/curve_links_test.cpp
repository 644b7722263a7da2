/*
 * Checks curve links from their tags up to their drawing: making and parsing "CDID=" tags,
 * inserting legends into documents and editors, rebinding to new stamps, painting through a host
 * and sizing. In a document a link is a single object character, which the plain text shows as
 * five underscores, so positions and text lengths differ in the expectations below.
 */
#include "graph/richtext/curve_links.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <set>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_list.h"
#include "graph/richtext/rich_document.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class CurveLinksTest : public ::testing::Test {
 protected:
  void SetUp() override { kelo::testing::TestApp(); }
};

TEST_F(CurveLinksTest, TagsAreMadeAndRecognised) {
  EXPECT_EQ(MakeCurveLinkTag(42), "CDID=42");
  EXPECT_EQ(MakeCurveLinkTag(-7), "CDID=-7");
  EXPECT_EQ(MakeCurveLinkTag(INT64_MAX), "CDID=9223372036854775807");
  struct Case {
    const char* Tag;
    bool IsLink;
    const char* Value;
    bool HasStamp;
    int64_t Stamp;
  };
  // The prefix matches in either case and the value is what follows the first "=". A tag can be a
  // link and still have no stamp, when the value is not a whole number or does not fit 64 bits.
  const Case cases[] = {
      {"CDID=12", true, "12", true, 12},
      {"cdid=12", true, "12", true, 12},
      {"CdId=-3", true, "-3", true, -3},
      {"CDID=1=2", true, "1=2", false, 0},
      {"CDID=abc", true, "abc", false, 0},
      {"CDID=", true, "", false, 0},
      {"CDID=99999999999999999999", true, "99999999999999999999", false, 0},
      {"CDID", false, "", false, 0},
      {"", false, "", false, 0},
      {"XCDID=1", false, "", false, 0},
      {"http://example.org/a=b", false, "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tag);
    // Preset so that the cases which are no links prove that the value is cleared.
    std::string v = "old";
    EXPECT_EQ(IsCurveLinkTag(c.Tag, v), c.IsLink);
    EXPECT_EQ(v, c.Value);
    int64_t s = 0;
    EXPECT_EQ(CurveLinkStamp(c.Tag, s), c.HasStamp);
    if (c.HasStamp) {
      EXPECT_EQ(s, c.Stamp);
    }
  }
}

TEST_F(CurveLinksTest, LegendsAreAddedAndInserted) {
  TCurveDataBase curve;
  curve.Id = 123;
  TRichDocument d;
  AddCurveLegend(d, curve, "Woofer");
  EXPECT_EQ(d.PlainText(), " _____ Woofer");
  ASSERT_EQ(CurveLinks(d.Document()).size(), 1u);
  EXPECT_EQ(CurveLinks(d.Document())[0].Tag, "CDID=123");

  TQRichViewEdit e;
  e.AddParagraph("ab", 0, 0);
  QTextCursor c = e.textCursor();
  c.setPosition(1);
  e.setTextCursor(c);
  // With a title the legend ends in a paragraph break and the caret moves behind it, so the next
  // insertion lands before "b". With an empty title there is a blank and no break.
  InsertCurveLegend(e, curve, "T");
  EXPECT_EQ(RichDocumentPlainText(*e.document()), "a _____ T\nb");
  InsertCurveLegend(e, curve, "");
  EXPECT_EQ(RichDocumentPlainText(*e.document()), "a _____ T\n _____ b");
  // One undo step per insertion.
  e.document()->undo();
  EXPECT_EQ(RichDocumentPlainText(*e.document()), "a _____ T\nb");
}

// After a project is loaded the curves have new stamps; links follow them,
// links to curves that are gone become plain text.
TEST_F(CurveLinksTest, RebindingAfterLoading) {
  TCurveDataListBase list(nullptr);
  auto* a = list.Curves.AddNew<TCurveDataGraph>(nullptr);
  auto* b = list.Curves.AddNew<TCurveDataGraph>(nullptr);
  // StoredId is the stamp the tags still hold, Id the one they must get: 10 becomes 1010.
  a->StoredId = 10, a->Id = 1010;
  b->StoredId = 20, b->Id = 2020;

  TRichDocument d;
  QTextDocument& doc = d.Document();
  QTextCursor c(&doc);
  QTextCharFormat base;
  for (const char* tag : {"CDID=10", "CDID=30", "CDID=x", "cdid=20"}) {
    QTextCharFormat f = CurveLinkFormat(base, 0);
    f.setProperty(TagProperty, QString(tag));
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.insertText("|", base);
  }
  // All four count: the tags 10 and 20 are rebound, while 30 (no such curve) and x (no number) are
  // turned into text.
  EXPECT_EQ(RebindCurveLinks(list, doc), 4);
  const auto links = CurveLinks(doc);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].Tag, "CDID=1010");
  EXPECT_EQ(links[1].Tag, "CDID=2020");
  EXPECT_EQ(d.PlainText(), "_____|_____|_____|_____|");
  // The unlinked text carries no tag.
  for (QTextBlock bl = doc.begin(); bl.isValid(); bl = bl.next())
    for (auto it = bl.begin(); !it.atEnd(); ++it)
      if (!IsCurveLinkFormat(it.fragment().charFormat())) {
        EXPECT_EQ(TagOf(it.fragment().charFormat()), "");
      }
  // A second pass with the same list: the new stamps are no stored stamps.
  a->StoredId = 1010, b->StoredId = 2020;
  // Stored and current stamps are now equal, so both links already hold the right tag and nothing
  // counts as changed.
  EXPECT_EQ(RebindCurveLinks(list, doc), 0);
}

// Fills the given rectangle with red so that a test can count pixels, and records it; Drawn is
// mutable because drawing is const.
class FakeHost : public TCurveLinkHost {
 public:
  std::set<int64_t> Curves;
  mutable std::vector<QRect> Drawn;
  bool HasCurve(int64_t Stamp) const override { return Curves.count(Stamp) != 0; }
  void DrawCurveLegend(QPainter& P, int64_t, const QRect& R, bool) const override {
    Drawn.push_back(R);
    P.fillRect(R, Qt::red);
  }
};

TEST_F(CurveLinksTest, LinksAreDrawnByTheirHost) {
  TCurveDataBase curve;
  curve.Id = 5;
  TRichDocument d;
  d.Style().TextStyles[0].Size = 14;
  d.Format();
  AddCurveLegend(d, curve, "x");
  FakeHost host;
  host.Curves = {5};
  // Paints the document on white and counts the pure red pixels, which can come from the host
  // alone.
  auto render = [&d] {
    QImage img(200, 50, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    d.Paint(p, QRectF(0, 0, 200, 50));
    p.end();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) red += img.pixel(x, y) == QColor(Qt::red).rgb();
    return red;
  };
  EXPECT_EQ(render(), 0);  // no host: underscores
  SetCurveLinkHost(d.Document(), &host);
  EXPECT_GT(render(), 20);
  ASSERT_FALSE(host.Drawn.empty());
  // The host is asked again at each painting, so no reset of the document is needed.
  host.Curves.clear();  // the curve is gone: underscores again
  host.Drawn.clear();
  EXPECT_EQ(render(), 0);
  EXPECT_TRUE(host.Drawn.empty());
  // The host was declared after the document and dies first, so it is detached here.
  SetCurveLinkHost(d.Document(), nullptr);
}

TEST_F(CurveLinksTest, ExtentsFollowTextStyleZero) {
  TCurveDataBase curve;
  TRichDocument d;
  AddCurveLegend(d, curve, "");
  d.Style().TextStyles[0].Size = 30;
  // The size is kept in the link's character format and must be refreshed after the style changes.
  ResetCurveLinkExtents(d.Document(), d.Style());
  QTextCursor c(&d.Document());
  // A cursor reports the format of the character before it, hence the + 1.
  c.setPosition(CurveLinks(d.Document())[0].Position + 1);
  const QSizeF e = CurveLinkExtent(c.charFormat());
  const QFontMetricsF fm(TQRichViewEdit::CharFormatOf(d.Style().TextStyles[0], 0).font());
  EXPECT_DOUBLE_EQ(e.width(), fm.horizontalAdvance("_____"));
  EXPECT_DOUBLE_EQ(e.height(), fm.height() / 2);
}

}  // namespace
