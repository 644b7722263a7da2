#include "graph/richtext/rich_clipboard.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "curvedata/model/curve.h"
#include "foundation/ui/progress_job.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rich_document.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class RichClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallRichTextClipboard();
  }
  void TearDown() override { TQRichViewEdit::ClipboardHooks() = {}; }
};

int imageCount(const QTextDocument& D) {
  int n = 0;
  for (QTextBlock b = D.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) n += it.fragment().charFormat().isImageFormat();
  return n;
}

// Copying between editors keeps pictures, links and the look of the text;
// the target's table gains the styles it lacks.
TEST_F(RichClipboardTest, CopyAndPasteBetweenEditors) {
  TQRichViewEdit a;
  TRVTextStyle red;
  red.Color = 0x0000FF;
  red.Style = fsItalic;
  a.Style().AddTextStyle(red);
  a.AddParagraph("xx", 0, 0);
  a.AddText("red", 1);
  QImage img(3, 3, QImage::Format_ARGB32);
  img.fill(Qt::yellow);
  a.document()->addResource(QTextDocument::ImageResource, QUrl("y.png"), img);
  QTextCursor c(a.document());
  c.movePosition(QTextCursor::End);
  QTextImageFormat f;
  f.setName("y.png");
  c.insertImage(f);
  TCurveDataBase curve;
  curve.Id = 12;
  AddCurveLegend(*a.document(), a.Style(), curve, "legend");
  c.setPosition(1);
  c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  a.setTextCursor(c);
  a.copy();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->hasFormat(SRichTextMimeType));
  EXPECT_TRUE(m->data("text/rtf").startsWith("{\\rtf1"));
  EXPECT_EQ(m->text(), "xred _____ legend");

  TQRichViewEdit b;
  b.AddParagraph("B", 0, 0);
  b.document()->addResource(QTextDocument::ImageResource, QUrl("y.png"), QImage(1, 1, QImage::Format_ARGB32));
  b.moveCursor(QTextCursor::End);
  b.paste();
  EXPECT_EQ(RichDocumentPlainText(*b.document()), "Bxred _____ legend");
  ASSERT_EQ(b.Style().TextStyles.size(), 2u);
  EXPECT_EQ(b.Style().TextStyles[1], red);
  EXPECT_EQ(b.TextStyleNoAt(3), 1);
  EXPECT_EQ(CurveLinks(*b.document()).size(), 1u);
  ASSERT_EQ(imageCount(*b.document()), 1);
  // The pasted picture kept its pixels under a new name beside b's own "y.png".
  QTextCursor p(b.document());
  p.setPosition(6);
  const QString name = p.charFormat().toImageFormat().name();
  EXPECT_EQ(name, "y.png-2");
  EXPECT_EQ(b.document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>(), img);
  // One undo step takes the paste back.
  b.document()->undo();
  EXPECT_EQ(RichDocumentPlainText(*b.document()), "B");

  // Damaged data of our form falls back to the plain text.
  auto* bad = new QMimeData;
  bad->setData(SRichTextMimeType, QByteArray(m->data(SRichTextMimeType)).left(40));
  bad->setText("plain");
  QGuiApplication::clipboard()->setMimeData(bad);
  b.paste();
  EXPECT_EQ(RichDocumentPlainText(*b.document()), "Bplain");

  // RTF of another program.
  auto* rtf = new QMimeData;
  rtf->setData("text/rtf", "{\\rtf1 {\\b bold}\\par next}");
  rtf->setText("plain text");
  QGuiApplication::clipboard()->setMimeData(rtf);
  b.paste();
  EXPECT_EQ(RichDocumentPlainText(*b.document()), "Bplainbold\nnext");
  QTextCursor bold(b.document());
  bold.setPosition(7);
  EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
}

// A paste of many paragraphs into a short text arrives whole, in the look of its styles, and
// is one step to undo.
TEST_F(RichClipboardTest, PastingManyParagraphsIsOneStep) {
  constexpr int kParagraphs = 5000;
  TRichDocument source;
  TRVTextStyle bold;
  bold.Style = fsBold;
  source.Style().AddTextStyle(bold);
  std::string text;
  for (int i = 0; i < kParagraphs; ++i) text += (i % 2 ? "" : "p" + std::to_string(i)) + "\n";
  source.SetPlainText(text, 1);
  TQRichViewEdit editor;
  editor.resize(400, 300);
  editor.AddParagraph("before", 0, 0);
  editor.document()->clearUndoRedoStacks();
  editor.moveCursor(QTextCursor::End);
  InsertRichDocument(editor, source);
  EXPECT_EQ(editor.ParagraphCount(), kParagraphs + 1);
  EXPECT_EQ(RichDocumentPlainText(*editor.document()), "before" + source.PlainText());
  const QTextBlock last = editor.document()->findBlockByNumber(kParagraphs - 2);
  EXPECT_EQ(last.text(), QString("p%1").arg(kParagraphs - 2));
  EXPECT_EQ(last.begin().fragment().charFormat().fontWeight(), QFont::Bold);
  EXPECT_GT(editor.document()->documentLayout()->documentSize().height(), kParagraphs * 10.0);
  editor.undo();
  EXPECT_EQ(RichDocumentPlainText(*editor.document()), "before");
  EXPECT_FALSE(editor.document()->isUndoAvailable());
}

// A long text from another program (an RTF of many empty paragraphs) is pasted as a document is
// opened, under a progress dialog with Cancel: Cancel while it is read or while it goes in
// leaves the editor as it was (its text, styles, modified flag and what there is to undo, with
// nothing to redo); run to its end, the whole text arrives as one step to undo. A short paste
// goes in at once, no dialog.
TEST_F(RichClipboardTest, LongPasteRunsUnderProgressAndCancelLeavesTheEditor) {
  constexpr int kParagraphs = 40000;
  std::string rtf = "{\\rtf1\\ansi {\\b bold}";
  for (int i = 0; i < kParagraphs; ++i) rtf += "\\par ";
  rtf += "end}";
  const auto offer = [](const std::string& Rtf) {
    auto* m = new QMimeData;
    m->setData("text/rtf", QByteArray::fromStdString(Rtf));
    QGuiApplication::clipboard()->setMimeData(m);
  };
  TProgressJobTestScope scope;
  SetProgressJobDelay(0);
  std::vector<std::string> dialogs;
  SetProgressJobShownHook(
      [&](QProgressDialog& D, TProgressJobControl&) { dialogs.push_back(D.windowTitle().toStdString()); });
  TQRichViewEdit e;
  e.resize(400, 300);
  e.AddParagraph("kept", 0, 0);
  e.document()->clearUndoRedoStacks();
  e.moveCursor(QTextCursor::End);
  e.insertPlainText(" text");  // a step to undo
  e.document()->setModified(false);
  const size_t textStyles = e.Style().TextStyles.size();
  offer(rtf);
  struct Stage {
    const char* Name;
    std::function<bool()> Now;  // true at the first poll of the stage to cancel in
  };
  const Stage stages[] = {
      {"while it is read", [] { return true; }},
      {"while it goes in", [&e] { return e.document()->blockCount() > 1; }},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.Name);
    bool cancelled = false;
    SetProgressJobPollHook([&](TProgressJobControl& Job) {
      if (!cancelled && stage.Now()) cancelled = true, Job.Cancel();
    });
    dialogs.clear();
    e.moveCursor(QTextCursor::End);
    e.paste();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogs, std::vector<std::string>{"Pasting"});
    EXPECT_EQ(e.document()->blockCount(), 1);
    EXPECT_EQ(RichDocumentPlainText(*e.document()), "kept text");
    EXPECT_EQ(e.Style().TextStyles.size(), textStyles);
    EXPECT_FALSE(e.document()->isModified());
    EXPECT_FALSE(e.document()->isRedoAvailable());
    EXPECT_TRUE(e.updatesEnabled());
    // The typed text is still the step to undo.
    e.undo();
    EXPECT_EQ(RichDocumentPlainText(*e.document()), "kept");
    e.redo();
    EXPECT_EQ(RichDocumentPlainText(*e.document()), "kept text");
  }
  SetProgressJobPollHook(nullptr);
  dialogs.clear();
  e.moveCursor(QTextCursor::End);
  e.paste();
  EXPECT_EQ(dialogs, std::vector<std::string>{"Pasting"});
  EXPECT_EQ(e.document()->blockCount(), kParagraphs + 1);
  EXPECT_EQ(e.document()->firstBlock().text().toStdString(), "kept textbold");
  EXPECT_EQ(e.document()->lastBlock().text().toStdString(), "end");
  EXPECT_GT(e.Style().TextStyles.size(), textStyles);
  e.undo();
  EXPECT_EQ(RichDocumentPlainText(*e.document()), "kept text");
  // A short text, at once.
  dialogs.clear();
  offer("{\\rtf1\\ansi {\\i short}\\par second}");
  e.moveCursor(QTextCursor::End);
  e.paste();
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(RichDocumentPlainText(*e.document()), "kept textshort\nsecond");
  EXPECT_EQ(e.Style().TextStyles[size_t(e.TextStyleNoAt(11))].Style, fsItalic);
}

}  // namespace
