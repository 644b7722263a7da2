/*
 * Checks the helpers around the rich-text editor: warning texts, page width, tags on selections,
 * font reset, typing and clicking at links, caret placement, pictures from files and the symbol
 * list. The tests drive real editor widgets and look at the resulting document. Printer, file
 * chooser, link opener and message boxes are replaced through process-wide setters, which the
 * fixture clears after each test.
 */
#include "graph/richtext/editor_helpers.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include "curvedata/model/curve.h"
#include "foundation/core/layout.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/curve_links.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

using namespace kelo;

namespace {

// Answers a message box at once with its default button, so no test waits for a user, and keeps
// the text for checking.
class RecordingUI : public platform::IUIServices {
 public:
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int defaultButton) override {
    Messages.push_back(text);
    return defaultButton;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
  std::vector<std::string> Messages;
};

class EditorHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    platform::SetUIServices(&ui);
  }
  // The replacements may refer to locals of the test, and ui dies with the fixture, so none of
  // them may stay installed.
  void TearDown() override {
    platform::SetUIServices(nullptr);
    SetPrinterICProvider({});
    SetPictureFileChooser({});
    SetLinkOpener({});
  }
  RecordingUI ui;
};

// Gives the tag of the character at Pos, counted from 0; the cursor has to stand behind that
// character to report its format.
std::string tagAt(QTextDocument& Doc, int Pos) {
  QTextCursor c(&Doc);
  c.setPosition(Pos + 1);
  return TagOf(c.charFormat());
}

TEST_F(EditorHelpersTest, ReadingWarningsText) {
  EXPECT_EQ(ReadingWarningsText(0, "On reading"), "");
  // Each set bit adds its own line, so two bits with the same wording give the line twice.
  EXPECT_EQ(ReadingWarningsText(rvfwCharToUnicode | rvfwCharFromUnicode, "P"),
            "P\nCharacter problem\nCharacter problem\n");
  EXPECT_EQ(ReadingWarningsText(0xFF, "P"),
            "P\nUnknown picture\nUnknown graph\nUnknown style\nUnknown symbol\nCharacter problem\n"
            "Character problem\nInvalid picture\nUnknown style\n");
}

TEST_F(EditorHelpersTest, EmptyDocuments) {
  QTextDocument d;
  EXPECT_TRUE(IsDocumentEmpty(d));
  d.setPlainText("x");
  EXPECT_FALSE(IsDocumentEmpty(d));
  // A line break makes two empty paragraphs, which already counts as content; so does a picture
  // without a name.
  d.setPlainText("\n");
  EXPECT_FALSE(IsDocumentEmpty(d));
  d.clear();
  QTextCursor(&d).insertImage(QTextImageFormat());
  EXPECT_FALSE(IsDocumentEmpty(d));
}

TEST_F(EditorHelpersTest, PageWidthFromThePrinter) {
  SetScreenPixelsPerInch(96);
  TQRichViewEdit e;
  TEditorPrintSetupRec p;  // 25 mm margins
  p.Unit = lu_Millimeter;
  std::optional<TPrinterMetrics> printer = TPrinterMetrics{600, 100, 5100};
  // Captured by reference, so the later reset of printer reaches the provider without installing
  // it again.
  SetPrinterICProvider([&printer](const TEditorPrintSetupRec&) { return printer; });
  const int32_t margins = LayoutUnitToPixels(lu_Millimeter, 25) * 2;
  // 5000 printer dots at 600 per inch are 800 screen pixels at 96 per inch. Both margins come off,
  // 5 percent is added and the result is rounded up.
  const int32_t expected = int32_t(std::ceil(1.05 * (96.0 * 5000 / 600 - margins)));

  ApplyEditorPageSetup(e, 1, p);
  EXPECT_EQ(e.lineWrapMode(), QTextEdit::FixedPixelWidth);
  EXPECT_EQ(e.lineWrapColumnOrWidth(), expected);
  ApplyEditorPageSetup(e, 7, p);  // other modes change nothing
  EXPECT_EQ(e.lineWrapMode(), QTextEdit::FixedPixelWidth);
  ApplyEditorPageSetup(e, 0, p);
  EXPECT_EQ(e.lineWrapMode(), QTextEdit::WidgetWidth);
  printer.reset();  // no printer: page layout falls back to the screen's
  ApplyEditorPageSetup(e, 1, p);
  EXPECT_EQ(e.lineWrapMode(), QTextEdit::WidgetWidth);
}

TEST_F(EditorHelpersTest, SelectionTagsCoverWholeItems) {
  TQRichViewEdit e;
  e.Style().AddTextStyle(TRVTextStyle{});
  e.AddParagraph("aaa", 0, 0);
  e.AddText("bbb", 1);
  e.AddText("ccc", 0);
  QTextCursor c = e.textCursor();
  // The text is "aaabbbccc" with a run starting at 0, 3 and 6.
  c.setPosition(4);
  c.setPosition(7, QTextCursor::KeepAnchor);  // "bb" and "c"
  e.setTextCursor(c);
  SetSelectionTag(e, "https://example.org");
  QTextDocument& d = *e.document();
  EXPECT_EQ(tagAt(d, 1), "");
  // Positions 3 and 8 lie outside the selection but belong to runs it touches, so they get the tag
  // as well.
  EXPECT_EQ(tagAt(d, 3), "https://example.org");
  EXPECT_EQ(tagAt(d, 8), "https://example.org");
  d.undo();  // one step
  EXPECT_EQ(tagAt(d, 3), "");
  EXPECT_EQ(tagAt(d, 8), "");
  d.redo();
  // An empty tag over the whole text takes the links off again.
  c.setPosition(0);
  c.setPosition(9, QTextCursor::KeepAnchor);
  e.setTextCursor(c);
  SetSelectionTag(e, "");
  for (int p = 0; p < 9; ++p) EXPECT_EQ(tagAt(d, p), "") << p;
}

TEST_F(EditorHelpersTest, ResetToNormalFont) {
  TQRichViewEdit e;
  SetupDocumentEditor(e);
  TRVTextStyle bold;
  bold.Style = fsBold;
  e.Style().AddTextStyle(bold);
  e.AddParagraph("ab", 1, 0);
  TCurveDataBase curve;
  curve.Id = 3;
  InsertCurveLegend(e, curve, "");
  QTextCursor c = e.textCursor();
  // With a selection: the bold run becomes style 0; the link stays a link.
  c.setPosition(1);
  c.setPosition(4, QTextCursor::KeepAnchor);
  e.setTextCursor(c);
  SetSelectionTag(e, "http://x");
  ResetToNormalFont(e);
  // Position 0 is not selected, yet its run is reset as a whole, both style and tag.
  EXPECT_EQ(e.TextStyleNoAt(0), 0);
  EXPECT_EQ(tagAt(*e.document(), 0), "");
  EXPECT_EQ(CurveLinks(*e.document()).size(), 1u);
  EXPECT_EQ(e.textCursor().selectionStart(), 1);
  EXPECT_EQ(e.textCursor().selectionEnd(), 4);
  // Without one, the caret right after the link: a blank keeps typing out of it.
  c.setPosition(4);
  e.setTextCursor(c);
  ResetToNormalFont(e);
  EXPECT_EQ(RichDocumentPlainText(*e.document()), "ab _____  ");
  // The inserted blank moves the caret from 4 to 5.
  EXPECT_EQ(e.textCursor().position(), 5);
}

TEST_F(EditorHelpersTest, TypingAfterALinkOrPictureGivesPlainText) {
  TQRichViewEdit e;
  SetupDocumentEditor(e);
  e.show();
  TCurveDataBase curve;
  curve.Id = 8;
  e.AddParagraph("a", 0, 0);
  AddCurveLegend(*e.document(), e.Style(), curve, "");
  QTextCursor c = e.textCursor();
  c.movePosition(QTextCursor::End);
  // Removes the blank that follows the link. Typed text normally takes over the format of the
  // character before the caret, which here is the link.
  c.deletePreviousChar();  // the caret right behind the link
  e.setTextCursor(c);
  QTest::keyClicks(&e, "xy");
  EXPECT_EQ(CurveLinks(*e.document()).size(), 1u);
  EXPECT_EQ(RichDocumentPlainText(*e.document()), "a _____xy");
  // The characters are a, blank, link, x, y, so 3 is the typed x.
  EXPECT_EQ(tagAt(*e.document(), 3), "");
  QTextCursor x(e.document());
  x.setPosition(4);
  EXPECT_FALSE(IsCurveLinkFormat(x.charFormat()));
}

TEST_F(EditorHelpersTest, CtrlClickFollowsWebAndMailLinks) {
  std::vector<QString> opened;
  SetLinkOpener([&opened](const QUrl& U) { opened.push_back(U.toString()); });
  TQRichViewEdit e;
  SetupDocumentEditor(e);
  e.resize(400, 200);
  e.show();
  const char* targets[] = {"https://example.org/a", "file:///etc/passwd", "mailto:x@example.org"};
  for (const char* t : targets) {
    SCOPED_TRACE(t);
    e.clear();
    e.AddParagraph("link text here", 0, 0);
    e.selectAll();
    SetSelectionTag(e, t);
    QTextCursor c(e.document());
    c.setPosition(2);
    // A point inside the link, in viewport coordinates, as the clicks below need it.
    const QPoint p = e.cursorRect(c).center();
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, p);  // a plain click does not follow
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ControlModifier, p);
  }
  // Three targets are clicked with Ctrl and two are opened: the file address is refused, and the
  // plain clicks add nothing.
  EXPECT_EQ(opened, (std::vector<QString>{"https://example.org/a", "mailto:x@example.org"}));
}

TEST_F(EditorHelpersTest, CaretPlacedAtAPoint) {
  TQRichViewEdit e;
  e.resize(300, 200);
  e.show();
  e.AddParagraph("first line", 0, 0);
  e.AddParagraph("second line", 0, 0);
  // The lambda builds a cursor three characters into the second paragraph, whose rectangle
  // supplies the point to aim at.
  const QRect second = e.cursorRect([&] {
    QTextCursor c(e.document());
    c.setPosition(e.document()->findBlockByNumber(1).position() + 3);
    return c;
  }());
  QTextFrame* f = PlaceCaretAt(e, second.center().x(), second.center().y());
  // Without tables or other frames the caret lies in the root frame.
  EXPECT_EQ(f, e.document()->rootFrame());
  EXPECT_EQ(e.textCursor().block().blockNumber(), 1);
}

TEST_F(EditorHelpersTest, PicturesFromFiles) {
  QTemporaryDir dir;
  const std::string png = dir.filePath("dot.png").toStdString();
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(QString::fromStdString(png)));
  const std::string broken = dir.filePath("broken.png").toStdString();
  {
    QFile f(QString::fromStdString(broken));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }

  TQRichViewEdit e;
  std::string error;
  ASSERT_TRUE(InsertPictureFile(e, png, error));
  // The same file again: the second picture must not reuse the resource name of the first, so it
  // becomes "dot.png-2".
  ASSERT_TRUE(InsertPictureFile(e, png, error));
  EXPECT_FALSE(InsertPictureFile(e, broken, error));
  EXPECT_FALSE(error.empty());
  std::vector<QString> names;
  for (auto it = e.document()->begin().begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().isImageFormat()) names.push_back(it.fragment().charFormat().toImageFormat().name());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "dot.png");
  EXPECT_EQ(names[1], "dot.png-2");

  // The dialog starts in the remembered folder and remembers where the picture came from.
  std::string seenFolder;
  int32_t seenIndex = -1;
  std::string choose = png;
  // Stands in for the dialog: it receives the remembered folder and filter index, may change the
  // index, and returns false for a cancelled choice.
  SetPictureFileChooser([&](const std::string& Folder, int32_t& Index, std::string& File) {
    seenFolder = Folder;
    seenIndex = Index;
    Index = 3;
    File = choose;
    return !File.empty();
  });
  EXPECT_TRUE(InsertPictureFromFile("Editor", e));
  EXPECT_TRUE(InsertPictureFromFile("Editor", e));
  // These are the values seen by the second call, so they show what the first one stored.
  EXPECT_EQ(seenFolder, dir.path().toStdString());
  EXPECT_EQ(seenIndex, 3);
  std::string folder;
  int32_t index = 0;
  LoadRecentPath("Editor", folder, index, rpkPicture);
  EXPECT_EQ(folder, dir.path().toStdString());
  EXPECT_EQ(index, 3);
  choose = broken;
  // True although the picture cannot be read, because a file was chosen; the failure shows up as a
  // message. A cancelled choice gives false.
  EXPECT_TRUE(InsertPictureFromFile("Editor", e));
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].rfind("Unfortunately unable to open file ", 0), 0u);
  choose.clear();
  EXPECT_FALSE(InsertPictureFromFile("Editor", e));

  // Nothing remembered yet for text files: the documents folder, the index kept.
  index = 2;
  LoadRecentPath("Other", folder, index, rpkText);
  EXPECT_FALSE(folder.empty());
  EXPECT_EQ(index, 2);
  EXPECT_EQ(PictureDialogFilters().size(), 6);
  EXPECT_EQ(PictureDialogFilters()[2], "PNG bitmap (*.png)");
  // The open dialog offers only what can be decoded here.
  const QList<QByteArray> formats = QImageReader::supportedImageFormats();
  const QStringList decodable = DecodablePictureDialogFilters();
  EXPECT_TRUE(decodable.contains("PNG bitmap (*.png)"));
  // Support for these two formats depends on the installed image plugins, so they are checked when
  // the reader lacks them, in the combined "All" entry too.
  for (const QString& f : decodable)
    for (const char* ext : {"wmf", "emf"})
      if (!formats.contains(ext)) {
        EXPECT_FALSE(f.contains(QString("*.") + ext)) << f.toStdString();
      }
  EXPECT_TRUE(decodable.front().startsWith("All ("));
}

TEST_F(EditorHelpersTest, SymbolCharacters) {
  const QString s = GetSymbolCharacters();
  // The lengths fit the codes 32 to 47, 58 to 126 and 161 to 254; the digits 48 to 57 fall in the
  // first gap.
  ASSERT_EQ(s.size(), 16 + 69 + 94);
  EXPECT_EQ(s.front(), QChar(32));
  EXPECT_EQ(s[16], QChar(58));
  EXPECT_EQ(s[16 + 69], QChar(161));
  EXPECT_EQ(s.back(), QChar(254));
  EXPECT_FALSE(s.contains(u'5'));
}

}  // namespace
