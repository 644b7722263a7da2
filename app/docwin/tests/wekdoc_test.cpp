/*
 * Tests the notes page: its text in a stream block, its modified state, its keys and its font.
 * Edits are observed in two places, the page's own flag and the notices in the fixture's Sink, and
 * loading must not add a notice. The last test writes pictures for a person to look at and is
 * skipped unless an environment variable is set.
 */
#include "app/docwin/wekdoc.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/docwin/calcbase.h"
#include "app/docwin/tests/docwin_test_support.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {

// The default editor font is shared by all pages of the process and tests overwrite it, so it is
// saved before and put back after each test.
class NotesTest : public kelo::testing::DocWinTest {
 protected:
  void SetUp() override {
    DocWinTest::SetUp();
    FFont = EditorFontDefault();
  }
  void TearDown() override {
    EditorFontDefault() = FFont;
    DocWinTest::TearDown();
  }
  // Counts only notices that were sent directly with WParam 0; posted ones are left out.
  size_t ModifiedNotices() const {
    size_t n = 0;
    for (const auto& m : Sink.Messages) n += m.Msg == platform::wm_MainModified && m.WParam == 0 && !m.Posted;
    return n;
  }
  // With KELO_RENDER_DIR set, renders a widget to <dir>/<Name>.png for looking at it.
  static void Render(QWidget& W, const char* Name) {
    const char* dir = getenv("KELO_RENDER_DIR");
    if (!dir) return;
    // A failed save ends only this helper, as ASSERT returns from the function it stands in; the
    // calling test goes on.
    ASSERT_TRUE(W.grab().save(QString("%1/%2.png").arg(dir, Name)));
  }

 private:
  TEditorFontRec FFont;
};

}  // namespace

TEST_F(NotesTest, TextTravelsInItsBlockAndEditsMarkTheProjectModified) {
  TForm_WekDoc page(nullptr, nullptr);
  EXPECT_EQ(page.windowTitle(), "Editor");
  page.Memo()->insertPlainText("Measured at 1 m\n\tgated 5 ms\nä");
  EXPECT_GE(ModifiedNotices(), 1u);
  EXPECT_TRUE(page.IsModified());
  page.ClearModified();
  EXPECT_FALSE(page.IsModified());

  TQStreamer s = TQStreamer::CreateInMemory();
  page.SaveToStream(s);
  // A marker behind the block: reading it back as 0x33 proves that loading stopped exactly at the
  // block's end.
  s.WriteInteger(0x33);
  s.Rewind();
  Sink.Messages.clear();
  TForm_WekDoc other(nullptr, nullptr);
  other.LoadFromStream(s);
  EXPECT_EQ(other.Text(), "Measured at 1 m\n\tgated 5 ms\nä");
  EXPECT_EQ(ModifiedNotices(), 0u);  // loading is no edit
  int32_t after = 0;
  s.Stream().Read(&after, 4);
  EXPECT_EQ(after, 0x33);
}

TEST_F(NotesTest, EscapeInTheMemoKeepsThePage) {
  QWidget host;
  auto* page = new TForm_WekDoc(&host, nullptr);
  host.show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent to the memo, which has the focus when a user types, and not to the page itself.
  QApplication::sendEvent(page->Memo(), &press);
  EXPECT_TRUE(page->isVisible());
}

TEST_F(NotesTest, NewerBlocksGiveTheirTextAndSkipTheRest) {
  TQStreamer s = TQStreamer::CreateInMemory();
  // A block of a later version with two fields after the text. The reader takes the text and has
  // to jump to the block's end, or the marker 0x44 would not be read.
  s.WriteBlockBegin(2);
  s.WriteString("notes");
  s.WriteDouble(1.5);
  s.WriteString("later field");
  s.WriteBlockEnd();
  s.WriteInteger(0x44);
  s.Rewind();
  TForm_WekDoc page(nullptr, nullptr);
  page.LoadFromStream(s);
  EXPECT_EQ(page.Text(), "notes");
  int32_t after = 0;
  s.Stream().Read(&after, 4);
  EXPECT_EQ(after, 0x44);
  // A damaged block raises the reading error and keeps the text.
  TQStreamer bad = TQStreamer::CreateInMemory();
  bad.WriteBlockBegin(1);
  // The block holds an integer but no characters where the text is read, so reading has to fail.
  bad.WriteInteger(1000);
  bad.WriteBlockEnd();
  bad.Rewind();
  EXPECT_THROW(page.LoadFromStream(bad), Exception);
  // The failed load must not have cleared or half replaced the text loaded before.
  EXPECT_EQ(page.Text(), "notes");
}

TEST_F(NotesTest, NotesFont) {
  struct Case {
    TEditorFontRec Font;
    const char* Family;
    int Size;
  };
  // The first case shows the fallbacks: size 0 becomes 10 and clNone leaves the palette colours
  // alone. Strike-out is requested there but never applied, while bold is kept.
  for (const Case& c : {Case{{"", 0, fsStrikeOut | fsBold, clNone, clNone}, "Courier New", 10},
                        Case{{"DejaVu Sans", 14, fsItalic | fsUnderline, 0x0000FF, 0xFFFF00}, "DejaVu Sans", 14}}) {
    EditorFontDefault() = c.Font;
    TForm_WekDoc page(nullptr, nullptr);
    const QFont f = page.Memo()->font();
    EXPECT_EQ(f.family(), c.Family);
    EXPECT_EQ(f.pointSize(), c.Size);
    EXPECT_FALSE(f.strikeOut());
    EXPECT_EQ(f.bold(), bool(c.Font.Style & fsBold));
    EXPECT_EQ(f.italic(), bool(c.Font.Style & fsItalic));
    EXPECT_EQ(f.underline(), bool(c.Font.Style & fsUnderline));
    const QPalette p = page.Memo()->palette();
    if (c.Font.Color == clNone) {
      EXPECT_EQ(p.color(QPalette::Text), QPalette().color(QPalette::Text));
      EXPECT_EQ(p.color(QPalette::Base), QPalette().color(QPalette::Base));
    } else {
      // The lowest byte of a font colour is red: 0x0000FF gives (255, 0, 0) and 0xFFFF00 gives (0,
      // 255, 255).
      EXPECT_EQ(p.color(QPalette::Text), QColor(255, 0, 0));
      EXPECT_EQ(p.color(QPalette::Base), QColor(0, 255, 255));
    }
  }
  // Pages already open keep their font.
  EditorFontDefault() = TEditorFontRec{"DejaVu Sans", 12, 0, clNone, clNone};
  TForm_WekDoc open(nullptr, nullptr);
  EditorFontDefault() = TEditorFontRec{"DejaVu Serif", 9, 0, clNone, clNone};
  // The default is 9 by now, but the page took its font when it was created.
  EXPECT_EQ(open.Memo()->font().pointSize(), 12);
}

TEST_F(NotesTest, RenderedPages) {
  if (!getenv("KELO_RENDER_DIR")) GTEST_SKIP() << "set KELO_RENDER_DIR to look at the pages";
  TForm_WekDoc page(nullptr, nullptr);
  page.resize(420, 220);
  page.SetText("Woofer, near field, 1 cm\n\tgate 5 ms\nTweeter at 1 m, 2.83 V");
  page.show();
  Render(page, "notes_page");

  kelo::testing::TTestWindow w(0);
  w.SetNumberedTitle(2);
  class TSample : public TForm_CalcBase {
   public:
    explicit TSample(TForm_Wek_Base* W) : TForm_CalcBase(W, nullptr) {
      SetTitle("Smoothing");
      auto* lay = new QVBoxLayout(this);
      lay->addWidget(new QLabel("Smoothing parameters go here.", this));
      auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
      lay->addWidget(b);
      BindDialogButtons(b);
    }
  } d(&w);
  d.UpdateCaption(w.Title());
  d.show();
  Render(d, "calc_dialog_apply");
  // Relabels the button, so the picture with the Apply label has to be taken before it.
  d.ShowStopButton();
  Render(d, "calc_dialog_stop");
  TForm_Abort abort;
  abort.adjustSize();
  Render(abort, "abort");
  TForm_SubProcessing sub;
  sub.adjustSize();
  Render(sub, "sub_processing");
}
