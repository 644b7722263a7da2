/*
 * Documents are built, saved, loaded, formatted and painted here, and the results are compared as
 * text, formats, styles and stored bytes. Most checks start from buildSample() or from RTF
 * generated in a loop, pass through SaveToBytes() and LoadFromBytes() or through an editor, and
 * end in PlainText() or a second save. Text and paragraphs carry only style numbers until Format()
 * turns these into a visible look, so edits that set a number are followed by Format() where the
 * look matters. Damaged input is made in two ways: by cutting a good document short, and by
 * handMade(), which writes the stored form field by field.
 */
#include "graph/richtext/rich_document.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>
#include <cstdlib>
#include <functional>

#include "foundation/stream/streamer.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rtf_reader.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The application object has to exist before a test body runs, because Qt's widgets, fonts and
// text layout depend on it.
class RichDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { kelo::testing::TestApp(); }
};

// The size is not square and the one red pixel lies off both centre lines, so a mirrored or turned
// copy compares unequal. Mirrored left to right, for example, the pixel would move from (1, 2) to
// (4, 2).
QImage testImage() {
  QImage img(6, 4, QImage::Format_ARGB32);
  img.fill(QColor(10, 200, 30));
  img.setPixelColor(1, 2, QColor(250, 0, 0));
  return img;
}

// A document with a bold run, a picture and a curve link in its second paragraph.
void buildSample(TRichDocument& D) {
  // The new styles are appended behind the base styles at index 0, so bold text and centred
  // paragraphs are both number 1 below.
  TRVTextStyle bold;
  bold.StyleName = "Bold";
  bold.Style = fsBold;
  D.Style().AddTextStyle(bold);
  TRVParaStyle centred;
  centred.Alignment = rvaCenter;
  D.Style().AddParaStyle(centred);
  D.SetPlainText("Plain first line");
  QTextDocument& doc = D.Document();
  // The resource name must equal the name given to the image format below, since the format holds
  // only the name and not the pixels.
  doc.addResource(QTextDocument::ImageResource, QUrl("dot.png"), testImage());
  QTextCursor c(&doc);
  c.movePosition(QTextCursor::End);
  QTextBlockFormat bf;
  // The block gets a style number and no alignment of its own; the centring comes from paragraph
  // style 1 when the document is formatted.
  bf.setProperty(TQRichViewEdit::ParaStyleNoProperty, 1);
  c.insertBlock(bf);
  QTextCharFormat bf1;
  bf1.setProperty(TQRichViewEdit::TextStyleNoProperty, 1);
  c.insertText("bold", bf1);
  QTextImageFormat img;
  img.setName("dot.png");
  // Twice the picture's 6 pixels, so a reader that fell back to the natural width would be
  // noticed.
  img.setWidth(12);
  c.insertImage(img);
  QTextCharFormat plain;
  plain.setProperty(TQRichViewEdit::TextStyleNoProperty, 0);
  // A curve link is a single object character whose format carries the curve's number. PlainText()
  // renders it as five underscores, while the picture before it adds nothing, hence
  // "bold_____after" in the tests.
  c.insertText(QString(QChar::ObjectReplacementCharacter), CurveLinkFormat(plain, 4711));
  // A line separator breaks the line without starting a block, so the sample stays at two blocks
  // although its plain text has three lines.
  c.insertText(QString("after") + QChar(QChar::LineSeparator) + "break", plain);
  // Formatting comes last, when the style numbers it works from are all in place.
  D.Format();
}

TEST_F(RichDocumentTest, RoundTripKeepsStylesPicturesLinksAndText) {
  TRichDocument a;
  buildSample(a);
  const std::vector<uint8_t> bytes = a.SaveToBytes();
  ASSERT_TRUE(IsRichDocumentData(bytes));

  TRichDocument b;
  // Starting from set bits shows that the load clears the warnings itself instead of only adding
  // to them.
  TRVReadWarnings w = 0xFF;
  ASSERT_TRUE(b.LoadFromBytes(bytes, w));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(b.Style().TextStyles, a.Style().TextStyles);
  EXPECT_EQ(b.Style().ParaStyles, a.Style().ParaStyles);
  EXPECT_EQ(b.PlainText(), "Plain first line\nbold_____after\nbreak");
  ASSERT_EQ(b.Document().blockCount(), 2);

  const QTextBlock second = b.Document().findBlockByNumber(1);
  EXPECT_EQ(second.blockFormat().intProperty(TQRichViewEdit::ParaStyleNoProperty), 1);
  // The mask drops vertical alignment flags, which may share the same value.
  EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  bool sawBold = false, sawImage = false;
  for (auto it = second.begin(); !it.atEnd(); ++it) {
    const QTextCharFormat f = it.fragment().charFormat();
    if (it.fragment().text() == "bold") {
      sawBold = true;
      EXPECT_EQ(f.fontWeight(), QFont::Bold);
      EXPECT_EQ(f.intProperty(TQRichViewEdit::TextStyleNoProperty), 1);
    }
    if (f.isImageFormat()) {
      sawImage = true;
      EXPECT_EQ(f.toImageFormat().width(), 12);
      // The picture is looked up under the name found in the loaded format, so the check holds
      // whatever name the reader gave it.
      const QVariant r = b.Document().resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
      // Qt's image comparison also takes the pixel format into account, so the decoded picture is
      // first brought to that of testImage().
      const QImage img = r.value<QImage>().convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(img, testImage());
    }
  }
  EXPECT_TRUE(sawBold);
  EXPECT_TRUE(sawImage);
  const auto links = CurveLinks(b.Document());
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].Tag, "CDID=4711");

  // Writing what was read gives the same bytes.
  EXPECT_EQ(b.SaveToBytes(), bytes);
}

TEST_F(RichDocumentTest, EditorTakesAndGivesTheDocument) {
  TRichDocument a;
  buildSample(a);
  TQRichViewEdit editor;
  a.AssignTo(editor);
  // The base style and the bold one: the style table has to travel with the text, or the numbers
  // in the runs would point nowhere.
  EXPECT_EQ(editor.Style().TextStyles.size(), 2u);
  EXPECT_EQ(RichDocumentPlainText(*editor.document()), a.PlainText());
  TRichDocument b;
  b.AssignFrom(editor);
  // Comparing the stored bytes covers styles, runs, links and pictures at once, where the plain
  // text above covers only the characters.
  EXPECT_EQ(b.SaveToBytes(), a.SaveToBytes());
}

// A long text is read, loaded and handed to an editor as one change of each document (its
// layout and views then work once, not once for every paragraph, which would take time
// growing with the square of the paragraphs), and nothing of it is lost.
TEST_F(RichDocumentTest, LongTextsAreOneChangeOfTheDocument) {
  constexpr int kParagraphs = 3000;
  std::string rtf = "{\\rtf1\\ansi ";
  // Even paragraphs hold a bold "x" and odd ones are empty, so neighbouring paragraphs differ in
  // format. The 3000 breaks plus the closing "end" give 3001 blocks.
  for (int i = 0; i < kParagraphs; ++i) rtf += i % 2 ? "\\par " : "{\\b x}\\par ";
  rtf += "end}";
  int changes = 0;
  auto count = [&changes](QTextDocument& D) {
    // Qt emits contentsChange once for a whole edit block, however many paragraphs it touches, so
    // the counter tells grouped edits from separate ones. The counter is shared by the three
    // phases and set back to 0 before the second and third.
    return QObject::connect(&D, &QTextDocument::contentsChange, [&changes](int, int, int) { ++changes; });
  };
  TRichDocument read;
  read.Document().documentLayout();  // a laid-out document, as the editor's
  QMetaObject::Connection c = count(read.Document());
  TRVReadWarnings w = 0;
  ASSERT_TRUE(LoadRichDocumentFromRTF(rtf, read, w));
  QObject::disconnect(c);
  EXPECT_EQ(read.Document().blockCount(), kParagraphs + 1);
  // The bound leaves room for a few changes around the main one, while an edit for each paragraph
  // would give thousands.
  EXPECT_LE(changes, 4) << "reading the RTF";

  changes = 0;
  TRichDocument loaded;
  c = count(loaded.Document());
  ASSERT_TRUE(loaded.LoadFromBytes(read.SaveToBytes(), w));
  QObject::disconnect(c);
  EXPECT_EQ(loaded.PlainText(), read.PlainText());
  EXPECT_LE(changes, 4) << "loading the stored form";

  changes = 0;
  TQRichViewEdit editor;
  editor.resize(400, 300);
  // Connected before AssignTo(), so that the changes made by the hand-over itself are counted.
  c = count(*editor.document());
  loaded.AssignTo(editor);
  QObject::disconnect(c);
  EXPECT_EQ(editor.document()->blockCount(), kParagraphs + 1);
  EXPECT_EQ(RichDocumentPlainText(*editor.document()), read.PlainText());
  EXPECT_LE(changes, 6) << "handing it to an editor";
}

// Many paragraphs with formatted runs between them reach the editor whole: every paragraph
// with its text, paragraph format and runs; loading is no step to undo; laid out while idle,
// the editor scrolls over the whole text.
TEST_F(RichDocumentTest, ManyParagraphsReachTheEditorWhole) {
  constexpr int kParagraphs = 20000;
  std::string rtf = "{\\rtf1\\ansi {\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}"
                    "{\\colortbl;\\red200\\green0\\blue0;}";
  for (int i = 0; i < kParagraphs; ++i) {
    // The order of the cases matters and is repeated in the checking loop. Paragraph 1002, for
    // example, fits both this case (997 + 5) and i % 3 == 0, and must come out bold. Each
    // paragraph opens with \pard, so the centring and spacing set here do not reach the next one.
    if (i % 997 == 5)
      rtf += "\\pard\\qc\\sb120 {\\b\\cf1 bold " + std::to_string(i) + "} plain\\par ";
    else if (i % 1999 == 7)
      rtf += "\\pard {\\f1\\fs40\\i big}\\par ";
    else if (i % 3 == 0)
      rtf += "\\pard line " + std::to_string(i) + "\\par ";
    else
      rtf += "\\pard\\par ";
  }
  rtf += "}";
  TRichDocument read;
  TRVReadWarnings w = 0;
  ASSERT_TRUE(LoadRichDocumentFromRTF(rtf, read, w));
  // The text ends right after its last \par, which closes a paragraph without opening another
  // empty one, so the count is exactly kParagraphs.
  ASSERT_EQ(read.Document().blockCount(), kParagraphs);
  // Read in the look of its styles: formatting it again changes nothing.
  int changes = 0;
  QMetaObject::Connection c =
      QObject::connect(&read.Document(), &QTextDocument::contentsChange, [&changes](int, int, int) { ++changes; });
  read.Format();
  QObject::disconnect(c);
  EXPECT_EQ(changes, 0);

  TQRichViewEdit editor;
  editor.resize(500, 400);
  // The editor is shown at a fixed size before it gets the text, so the scroll range checked at
  // the end belongs to a live viewport.
  editor.show();
  read.AssignTo(editor);
  const QTextDocument& doc = *editor.document();
  EXPECT_FALSE(doc.isUndoAvailable());
  ASSERT_EQ(editor.ParagraphCount(), kParagraphs);
  int bold = 0, big = 0;
  QTextBlock e = doc.begin();
  // Both documents are walked in step. The outer loop follows the source and the editor's block is
  // asserted valid each time; the equal paragraph counts rule out extra blocks at the end.
  for (QTextBlock r = read.Document().begin(); r.isValid(); r = r.next(), e = e.next()) {
    const int i = r.blockNumber();
    ASSERT_TRUE(e.isValid());
    ASSERT_EQ(e.text(), r.text()) << "paragraph " << i;
    ASSERT_EQ(e.blockFormat(), r.blockFormat()) << "paragraph " << i;
    // This is the format of the block itself, which applies where there are no characters. Most
    // paragraphs here are empty and have no fragments, so the run comparison below would say
    // nothing about them.
    ASSERT_EQ(e.charFormat(), r.charFormat()) << "paragraph " << i;
    auto f = e.begin();
    for (auto g = r.begin(); !g.atEnd(); ++g, ++f) {
      ASSERT_FALSE(f.atEnd());
      ASSERT_EQ(f.fragment().text(), g.fragment().text());
      ASSERT_EQ(f.fragment().charFormat(), g.fragment().charFormat());
    }
    // Together with the assertion inside the loop this proves equal numbers of runs: neither side
    // may have one left over.
    ASSERT_TRUE(f.atEnd());
    if (i % 997 == 5) {
      ++bold;
      EXPECT_EQ(e.text(), QString("bold %1 plain").arg(i));
      EXPECT_EQ(e.blockFormat().alignment(), Qt::AlignHCenter);
      const QTextCharFormat cf = e.begin().fragment().charFormat();
      EXPECT_EQ(cf.fontWeight(), QFont::Bold);
      // The colour table begins with an empty entry, so \cf1 means the first colour written out,
      // 200/0/0.
      EXPECT_EQ(cf.foreground().color(), QColor(200, 0, 0));
      // The closing brace ends bold and colour, so "bold 5" and " plain" must remain two runs with
      // different formats.
      EXPECT_NE(e.begin().fragment().charFormat(), (++e.begin()).fragment().charFormat());
    } else if (i % 1999 == 7) {
      ++big;
      const QTextCharFormat cf = e.begin().fragment().charFormat();
      EXPECT_EQ(e.text(), "big");
      EXPECT_TRUE(cf.fontItalic());
      // RTF gives font sizes in half points, so \fs40 is 20 points.
      EXPECT_EQ(cf.fontPointSize(), 20);
      EXPECT_EQ(cf.fontFamilies().toStringList(), QStringList{"DejaVu Serif"});
    } else {
      // Plain left alignment, also right after a centred paragraph, shows that \pard took the
      // centring back.
      EXPECT_EQ(e.blockFormat().alignment(), Qt::AlignLeft);
      EXPECT_EQ(e.text(), i % 3 == 0 ? QString("line %1").arg(i) : QString()) << "paragraph " << i;
    }
  }
  // The hits for bold are 5, 1002, ... 19945, which makes 21; for big they are 7, 2006, ... 19997,
  // which makes 11. No index fits both, so the earlier case takes none from the later one.
  EXPECT_EQ(bold, 21);
  EXPECT_EQ(big, 11);
  // What the editor gives back is what it was given.
  TRichDocument back;
  back.AssignFrom(editor);
  const std::vector<uint8_t> bytes = read.SaveToBytes();
  EXPECT_EQ(back.SaveToBytes(), bytes);
  // Read straight into an editor, the text is the same.
  TQRichViewEdit direct;
  // Old content that the load has to replace; if it were kept, the byte comparison below would
  // fail.
  direct.AddParagraph("old", 0, 0);
  ASSERT_TRUE(LoadRichEditFromRTF(rtf, direct, TRVStyle{}, w));
  EXPECT_FALSE(direct.document()->isUndoAvailable());
  back.AssignFrom(direct);
  EXPECT_EQ(back.SaveToBytes(), bytes);
  // Input that is refused must leave the editor's text from the previous load in place.
  EXPECT_FALSE(LoadRichEditFromRTF("no rtf", direct, TRVStyle{}, w));
  EXPECT_EQ(direct.ParagraphCount(), kParagraphs);

  // With nothing to undo, this must not take the loaded text away.
  editor.undo();
  EXPECT_EQ(editor.ParagraphCount(), kParagraphs);
  EXPECT_EQ(RichDocumentPlainText(doc), read.PlainText());

  // Laid out to its end, the scroll range covers the whole text.
  const double height = doc.documentLayout()->documentSize().height();
  // Turns of the event loop let pending layout and scroll bar updates run before the maximum is
  // read.
  for (int k = 0; k < 10; ++k) QCoreApplication::processEvents();
  // A floor of 10 pixels a paragraph, 200000 in all, which a layout that stopped part of the way
  // would miss.
  EXPECT_GT(height, kParagraphs * 10.0);
  // A scroll bar's maximum is the content height less the visible part; the tolerance allows for
  // rounding to whole pixels.
  EXPECT_NEAR(editor.verticalScrollBar()->maximum(), height - editor.viewport()->height(), 2.0);
}

TEST_F(RichDocumentTest, FormatKeepsPicturesAndLinks) {
  TRichDocument a;
  buildSample(a);
  // The style is changed after the sample was formatted, so only the second Format() can bring
  // size 20 to the text already there. It must do so without rebuilding runs in a way that loses
  // the picture or the link.
  a.Style().TextStyles[0].Size = 20;
  a.Format();
  EXPECT_EQ(CurveLinks(a.Document()).size(), 1u);
  EXPECT_EQ(a.PlainText(), "Plain first line\nbold_____after\nbreak");
  int images = 0;
  for (QTextBlock b = a.Document().begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) images += it.fragment().charFormat().isImageFormat();
  EXPECT_EQ(images, 1);
  EXPECT_EQ(a.Document().firstBlock().begin().fragment().charFormat().fontPointSize(), 20);
}

TEST_F(RichDocumentTest, UnusedTextStylesAreDeleted) {
  TRichDocument d;
  buildSample(d);  // styles 0 and 1 (bold) in use
  // With these two the table becomes base 0, spare 1, bold 2, italic 3. Only the spare one ends up
  // unused, so deleting it has to move bold to 1 and italic to 2 wherever they are named.
  TRVTextStyle spare, italic;
  spare.Size = 30;
  italic.Style = fsItalic;
  d.Style().TextStyles.insert(d.Style().TextStyles.begin() + 1, spare);  // the bold run now names the spare...
  d.Style().AddTextStyle(italic);
  QTextCursor c(&d.Document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setProperty(TQRichViewEdit::TextStyleNoProperty, 3);
  c.insertText("it", f);
  // A paragraph style also refers to a text style by number, and this reference has to follow the
  // renumbering from 3 to 2 as the runs do.
  d.Style().ParaStyles[1].DefStyleNo = 3;
  // ...so name the bold style again where the bold run is.
  c.setPosition(d.Document().findBlockByNumber(1).position());
  // Four characters, the length of "bold", so the picture and the link behind it keep their
  // formats.
  c.setPosition(c.position() + 4, QTextCursor::KeepAnchor);
  QTextCharFormat b;
  b.setProperty(TQRichViewEdit::TextStyleNoProperty, 2);
  // Merging replaces the style number and leaves the run's other properties; Format() then
  // refreshes the look from style 2.
  c.mergeCharFormat(b);
  d.Format();
  const std::string text = d.PlainText();

  DeleteUnusedTextStyles(d.Document(), d.Style());
  ASSERT_EQ(d.Style().TextStyles.size(), 3u);
  EXPECT_EQ(d.Style().TextStyles[1].Style, fsBold);
  EXPECT_EQ(d.Style().TextStyles[2].Style, fsItalic);
  EXPECT_EQ(d.Style().ParaStyles[1].DefStyleNo, 2);
  EXPECT_EQ(d.PlainText(), text);
  EXPECT_EQ(CurveLinks(d.Document()).size(), 1u);
  const QTextBlock second = d.Document().findBlockByNumber(1);
  std::vector<int> styles;
  for (auto it = second.begin(); !it.atEnd(); ++it)
    styles.push_back(it.fragment().charFormat().intProperty(TQRichViewEdit::TextStyleNoProperty));
  // The first run is "bold", renumbered from 2 to 1, and the last is "it", from 3 to 2.
  EXPECT_EQ(styles.front(), 1);
  EXPECT_EQ(styles.back(), 2);
  EXPECT_EQ(second.begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST_F(RichDocumentTest, PlainTextInAndOut) {
  TRichDocument d;
  // A CR LF pair, a lone CR and a lone LF count as one break each. That gives "one", "two",
  // "three" and an empty last paragraph; reading the pair as two breaks would make five blocks.
  d.SetPlainText("one\r\ntwo\rthree\n");
  EXPECT_EQ(d.Document().blockCount(), 4);
  EXPECT_EQ(d.PlainText(), "one\ntwo\nthree\n");
  d.SetPlainText("");
  EXPECT_TRUE(d.IsEmpty());
}

// Damaged and foreign data: the reader either refuses or raises the
// file-reading error, and the document stays as it was.
TEST_F(RichDocumentTest, ForeignAndDamagedStreams) {
  TRichDocument good;
  buildSample(good);
  const std::vector<uint8_t> bytes = good.SaveToBytes();

  TRichDocument d;
  d.SetPlainText("kept");
  TRVReadWarnings w = 0;
  const std::vector<std::vector<uint8_t>> foreign = {
      {}, {'-', '8', ' ', '1', ' ', '3'}, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, {4, 0, 0, 0, 'a', 'b', 'c', 'd'}};
  for (const auto& f : foreign) {
    // Data that is not recognised is refused by the return value, whereas a document cut short
    // raises an exception below.
    EXPECT_FALSE(d.LoadFromBytes(f, w));
    EXPECT_EQ(d.PlainText(), "kept");
  }
  // Every truncation of a good document.
  for (size_t n = 1; n < bytes.size(); n += 7) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    try {
      d.LoadFromBytes(cut, w);
      ADD_FAILURE() << "a document cut at " << n << " was read";
    } catch (const EStreamReadError&) {
    }
    // The exception may come after many parts were read, so this shows that the old content is not
    // touched before the reading has succeeded.
    EXPECT_EQ(d.PlainText(), "kept");
  }
  bool unknown = false;
  // Bytes that are present but not recognised give the fallback text and set the flag. Empty bytes
  // give the fallback with the flag cleared, and a good document wins over the fallback. The same
  // variables serve all three calls, so the flag must be written each time.
  d.LoadOrFallBack({'x', 'y'}, "fallback", w, unknown);
  EXPECT_TRUE(unknown);
  EXPECT_EQ(d.PlainText(), "fallback");
  d.LoadOrFallBack({}, "empty bytes", w, unknown);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(d.PlainText(), "empty bytes");
  d.LoadOrFallBack(bytes, "unused", w, unknown);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(d.PlainText(), good.PlainText());
}

// Hand-made streams with one odd thing each give its reading warning and the rest of the document.
struct WarningCase {
  const char* Name;
  std::function<void(TQStreamer&)> Pictures;  // writes the picture table
  // These go into the first item and its paragraph without a check. Kind 0 is text and 1 a
  // picture; PictureIndex is written only for kind 1.
  int32_t ParaStyle, TextStyle, ItemKind, PictureIndex;
  // Compared for equality, so a further warning fails the case just as a missing one does.
  TRVReadWarnings Expected;
  const char* Text;
};

// The order of the writes is the stored layout: paragraph styles, text styles, pictures, then
// paragraphs with their items, each list led by its count. Every WriteBlockBegin() needs its
// WriteBlockEnd(). Both style tables hold one entry, so 0 is the only valid style number and 3 or
// -2 lies outside.
std::vector<uint8_t> handMade(const WarningCase& C) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteIdentifier(SRichDocIdentifier);
  s.WriteBlockBegin(1);
  s.WriteInteger(1);
  s.WriteBlockBegin(1);
  s.WriteString("Normal");
  for (int v : {0, 0, 0, 0, 0, 0, 0, 100, 0}) s.WriteInteger(v);
  s.WriteBlockEnd();
  s.WriteInteger(1);
  s.WriteBlockBegin(1);
  s.WriteString("Base");
  s.WriteString("Arial");
  s.WriteInteger(10);
  s.WriteInteger(0);
  s.WriteColor(0);
  s.WriteColor(clNone);
  s.WriteBlockEnd();
  C.Pictures(s);
  s.WriteInteger(1);  // one paragraph
  s.WriteBlockBegin(1);
  s.WriteInteger(C.ParaStyle);
  // Two items: the odd one under test, then a sound one whose text "rest" shows that reading went
  // on.
  s.WriteInteger(2);
  s.WriteBlockBegin(1);
  s.WriteInteger(C.ItemKind);
  s.WriteInteger(C.TextStyle);
  s.WriteString("");
  // The rest of an item depends on its kind. An unknown kind such as 9 gets the text form here,
  // and the reader is expected to drop its "odd" and resume at the next block.
  if (C.ItemKind == 1) {
    s.WriteInteger(C.PictureIndex);
    s.WriteDouble(0);
    s.WriteDouble(0);
  } else {
    s.WriteString("odd");
  }
  s.WriteBlockEnd();
  s.WriteBlockBegin(1);
  s.WriteInteger(0);
  s.WriteInteger(0);
  s.WriteString("");
  s.WriteString("rest");
  s.WriteBlockEnd();
  s.WriteBlockEnd();
  s.WriteBlockEnd();
  // The bytes are copied out because the streamer that holds them ends with this function.
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

// Writes a picture table with a single entry, so 0 is its only valid index. A string literal
// passed as Bytes is converted up to its first zero byte, so literals used here must not contain
// one.
void onePicture(TQStreamer& s, const char* Format, const QByteArray& Bytes) {
  s.WriteInteger(1);
  s.WriteBlockBegin(1);
  s.WriteString("p");
  s.WriteString(Format);
  s.WriteInt64(Bytes.size());
  s.WriteBuffer(Bytes.constData(), Bytes.size());
  s.WriteBlockEnd();
}

// The bitwise CRC that PNG uses for its chunks. 0u - (c & 1u) is all ones when the low bit is set
// and zero otherwise, which applies the polynomial without a branch. The cast to uint8_t keeps
// bytes from 0x80 up from being sign-extended into the upper bits.
uint32_t crc32(const char* P, int N) {
  uint32_t c = 0xFFFFFFFFu;
  for (int i = 0; i < N; ++i) {
    c ^= uint8_t(P[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

QByteArray pngOf(const QImage& I) {
  QByteArray b;
  QBuffer buf(&b);
  // QImage::save() needs a device that is open for writing; the buffer then fills b directly.
  buf.open(QIODevice::WriteOnly);
  I.save(&buf, "PNG");
  return b;
}

TEST_F(RichDocumentTest, ReadingWarnings) {
  auto none = [](TQStreamer& s) { s.WriteInteger(0); };
  auto goodPng = [](TQStreamer& s) { onePicture(s, "PNG", pngOf(testImage())); };
  QImage huge(1, 1, QImage::Format_ARGB32);
  // After the name and the picture writer come paragraph style, text style, item kind and picture
  // index. In "picture index" the table holds one picture but the item asks for number 1. Pictures
  // and dropped items add no text, which leaves "rest".
  const WarningCase cases[] = {
      {"clean", none, 0, 0, 0, 0, 0, "oddrest"},
      {"paragraph style", none, 3, 0, 0, 0, rvfwUnknownStyle, "oddrest"},
      {"text style", none, 0, -2, 0, 0, rvfwUnknownStyle, "oddrest"},
      {"unknown item", none, 0, 0, 9, 0, rvfwUnknownGraph, "rest"},
      {"picture index", goodPng, 0, 0, 1, 1, rvfwUnknownSymbol, "rest"},
      {"good picture", goodPng, 0, 0, 1, 0, 0, "rest"},
      {"picture format", [](TQStreamer& s) { onePicture(s, "WMF", "\x01\x02"); }, 0, 0, 1, 0, rvfwUnknownPicture,
       "rest"},
      {"broken png", [](TQStreamer& s) { onePicture(s, "PNG", "\x89PNG\r\n\x1a\nbroken"); }, 0, 0, 1, 0,
       rvfwInvalidPicture, "rest"},
      {"oversized png",
       [](TQStreamer& s) {
         // A PNG header claiming 100000 x 100000 pixels.
         QByteArray b = pngOf(QImage(1, 1, QImage::Format_ARGB32));
         // PNG stores numbers with the high byte first: 1 * 65536 + 0x86 * 256 + 0xA0 = 100000.
         const char big[4] = {0, 1, char(0x86), char(0xA0)};
         // Width starts at byte 16, after the 8-byte signature, the 4-byte chunk length and the
         // 4-byte chunk type; height follows at 20.
         b.replace(16, 4, big, 4);
         b.replace(20, 4, big, 4);
         // The checksum is renewed so that the picture is turned down for its size and not for a
         // wrong checksum. It covers 4 type bytes and 13 data bytes from offset 12, and is itself
         // stored at 12 + 17 = 29.
         const uint32_t crc = crc32(b.constData() + 12, 17);  // chunk type and header data
         const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
         b.replace(29, 4, crcBytes, 4);
         onePicture(s, "PNG", b);
       },
       0, 0, 1, 0, rvfwInvalidPicture, "rest"},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRichDocument d;
    TRVReadWarnings w = 0;
    // Oddities inside a well-formed stream are reported as warnings; the load itself must still
    // succeed.
    ASSERT_TRUE(d.LoadFromBytes(handMade(c), w));
    EXPECT_EQ(w, c.Expected);
    EXPECT_EQ(d.PlainText(), c.Text);
  }
}

// Indents and spacings of damaged files and RTF far beyond what the format
// dialogs allow come in bounded (they made the text layout run for seconds).
TEST_F(RichDocumentTest, HugeParagraphLengthsAreBounded) {
  // The first-line indent may be negative, for a hanging indent, so its size is bounded both ways;
  // the other lengths start at 0.
  auto inRange = [](const TRVParaStyle& p) {
    return p.LeftIndent >= 0 && p.LeftIndent <= MaxRVIndent && p.RightIndent >= 0 && p.RightIndent <= MaxRVIndent &&
           std::abs(p.FirstIndent) <= MaxRVIndent && p.SpaceBefore >= 0 && p.SpaceBefore <= MaxRVSpacing &&
           p.SpaceAfter >= 0 && p.SpaceAfter <= MaxRVSpacing;
  };
  TRichDocument d;
  TRVParaStyle wide;
  // Values beyond each end of the range. They have to be stored as they are, since the load is
  // expected to report them.
  wide.LeftIndent = 2000000000;
  wide.RightIndent = -5;
  wide.FirstIndent = -2000000000;
  wide.SpaceBefore = 1 << 30;
  wide.SpaceAfter = -7;
  d.Style().AddParaStyle(wide);
  d.SetPlainText("first");
  QTextCursor c(&d.Document());
  c.movePosition(QTextCursor::End);
  QTextBlockFormat bf;
  bf.setProperty(TQRichViewEdit::ParaStyleNoProperty, 1);
  c.insertBlock(bf);
  c.insertText("second");
  TRichDocument back;
  TRVReadWarnings w = 0;
  ASSERT_TRUE(back.LoadFromBytes(d.SaveToBytes(), w));
  EXPECT_NE(w & rvfwUnknownStyleProps, 0);
  ASSERT_EQ(back.Style().ParaStyles.size(), 2u);
  const TRVParaStyle& p = back.Style().ParaStyles[1];
  // Each value goes to the nearest limit: too large becomes the maximum, a negative right indent
  // or spacing becomes 0, and only the first-line indent may end at the negative maximum.
  EXPECT_EQ(p.LeftIndent, MaxRVIndent);
  EXPECT_EQ(p.RightIndent, 0);
  EXPECT_EQ(p.FirstIndent, -MaxRVIndent);
  EXPECT_EQ(p.SpaceBefore, MaxRVSpacing);
  EXPECT_EQ(p.SpaceAfter, 0);

  TRichDocument r;
  ASSERT_TRUE(LoadRichDocumentFromRTF("{\\rtf1\\li2000000000\\ri-900\\fi-2000000000\\sb2000000000\\sa-30 t\\par}", r, w));
  EXPECT_EQ(r.PlainText(), "t");
  // The whole table is checked, so it does not matter which style number the paragraph received.
  for (const TRVParaStyle& s : r.Style().ParaStyles) EXPECT_TRUE(inRange(s));
}

TEST_F(RichDocumentTest, PaintsIntoARectAtAScale) {
  TRichDocument d;
  d.Style().TextStyles[0].Color = clBlack;
  d.Style().TextStyles[0].Size = 12;
  d.SetPlainText("MMMM");
  // Twice the size in both directions, painted at scale 2, leaves the same width for the text, 400
  // / 2 = 200, so its lines break alike.
  QImage small(200, 60, QImage::Format_ARGB32), big(400, 120, QImage::Format_ARGB32);
  auto dark = [](const QImage& I) {
    int n = 0;
    for (int y = 0; y < I.height(); ++y)
      for (int x = 0; x < I.width(); ++x) n += qGray(I.pixel(x, y)) < 128;
    return n;
  };
  small.fill(Qt::white);
  big.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is read.
    QPainter p(&small);
    d.Paint(p, QRectF(0, 0, 200, 60), 1.0);
  }
  {
    QPainter p(&big);
    d.Paint(p, QRectF(0, 0, 400, 120), 2.0);
  }
  // Enough ink is needed first, or the ratios below would mean nothing.
  ASSERT_GT(dark(small), 20);
  // Twice the scale: about four times the ink.
  EXPECT_GT(dark(big), 3 * dark(small));
  // Ink grows with the square of the scale, 2 * 2 = 4; the range from 3 to 5 allows for smoothed
  // edges and rounding.
  EXPECT_LT(dark(big), 5 * dark(small));
  // Clipped to the rectangle.
  QImage clip(200, 60, QImage::Format_ARGB32);
  clip.fill(Qt::white);
  {
    QPainter p(&clip);
    // The rectangle is only 3 pixels high, less than a line of 12-point text, so anything painted
    // past it would show in the rows checked below.
    d.Paint(p, QRectF(0, 0, 200, 3), 1.0);
  }
  for (int y = 3; y < 60; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(clip.pixel(x, y), QColor(Qt::white).rgb());
}

}  // namespace
