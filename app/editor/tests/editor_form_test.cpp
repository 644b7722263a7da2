#include "app/editor/editor_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QWindow>
#include <QTreeWidget>
#include <QToolButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/editor/editor_rules.h"
#include "app/editor/graph_item_document.h"
#include "app/editor/format_dialogs.h"
#include "graph/dialogs/colour_pickers.h"
#include "app/editor/graph_panel.h"
#include "app/editor/print_dialog.h"
#include "app/start/doc_windows.h"
#include "app/start/program.h"
#include "curves_window/dyndrv_clipboard.h"
#include "curves_window/driver/dyndrv_params.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_picture.h"
#include "platform/qt/paste_guard.h"
#include "style_editors/picture/picture_export.h"
#include "curves_window/window/wekgraph.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "app/main/treeview.h"
#include "curvedata/model/graph_curve.h"
#include "foundation/files/settings.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_drag.h"
#include "graph/style/graph_style_editor.h"
#include "graph_curves/control/qgraph_curves.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/progress_job.h"
#include "foundation/ui/richedit.h"
#include "foundation/files/tests/fifo_let_go.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/richtext/rich_document.h"

using namespace kelo;

namespace {

// ---------------------------------------------------------------- rules without a window

TEST(EditorRules, LinkJumps) {
  struct Case {
    const char* Tag;
    TLinkJumpKind Kind;
    const char* Url;
  };
  // The word Kelo_Command must be spelled with its capitals, while its value may have other letter
  // case and spaces around the equals sign, and other text may stand in front. Web and mail
  // addresses are opened with outer spaces trimmed; a file address or a bare path leads to
  // Nothing, so a link in a document cannot start a local file.
  const Case cases[] = {
      {"Welcome text Kelo_Command  =   skip_welcomescript", TLinkJumpKind::SkipWelcome, ""},
      {"Kelo_Command=Skip_WelcomeScript", TLinkJumpKind::SkipWelcome, ""},
      {"Kelo_Command=Other", TLinkJumpKind::Nothing, ""},  // no known command, and no web address
      {"kelo_command=Skip_WelcomeScript", TLinkJumpKind::Nothing, ""},
      {"http://example.com/a?b=c", TLinkJumpKind::Open, "http://example.com/a?b=c"},
      {"  https://example.com  ", TLinkJumpKind::Open, "https://example.com"},
      {"mailto:someone@example.com", TLinkJumpKind::Open, "mailto:someone@example.com"},
      {"file:///etc/passwd", TLinkJumpKind::Nothing, ""},
      {"/usr/bin/xterm", TLinkJumpKind::Nothing, ""},
      {"", TLinkJumpKind::Nothing, ""},
  };
  for (const Case& c : cases) {
    const TLinkJump j = ClassifyLinkJump(c.Tag);
    EXPECT_EQ(j.Kind, c.Kind) << c.Tag;
    // The Url column counts only for links that open; the other kinds are judged by Kind alone.
    if (c.Kind == TLinkJumpKind::Open) {
      EXPECT_EQ(j.Url.toString().toStdString(), c.Url) << c.Tag;
    }
  }
}

TEST(EditorRules, GraphSizingWidths) {
  struct Case {
    int32_t Base, Choice, Screen, Width;
  };
  // Choice 0 is a third of Base, 1 a half and 2 the whole, cut down to a multiple of ten: 605 / 3
  // = 201 gives 200. The limits come on top: 605 on a screen of 500 gives 500, and 50 / 3 = 16 is
  // raised to 20. A Base of 0 still yields a usable width.
  const Case cases[] = {
      {605, 0, 1920, 200}, {605, 1, 1920, 300}, {605, 2, 1920, 600},  // 201, 302, 605 cut down
      {605, 2, 500, 500},                                              // at most the screen
      {50, 0, 1920, 20},                                               // at least 20
      {0, 2, 1920, 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GraphSizingWidth(c.Base, c.Choice, c.Screen), c.Width) << c.Base << " " << c.Choice;
}

TEST(EditorRules, LargeImportQuestion) {
  // The limit itself passes without a question; one byte more asks.
  EXPECT_FALSE(ImportNeedsSizeQuestion(10'000'000));
  EXPECT_TRUE(ImportNeedsSizeQuestion(10'000'001));
  // The size is counted in units of 1024 * 1024 bytes and cut, not rounded: 10,000,001 / 1,048,576
  // = 9.54 is shown as 9.
  EXPECT_EQ(ImportSizeQuestion(10'000'001, "/data/big.rtf"),
            "Warning - Importing of large file (9 MBytes):\n/data/big.rtf\nAre you sure?");
}

TEST(EditorRules, StylesAreReusedWhenTheyLookTheSame) {
  TRVStyle s;
  TRVTextStyle bold = s.TextStyles[0];
  bold.Style = fsBold;
  bold.StyleName = "first";
  // A new TRVStyle already holds style 0, so the first look that differs from it is appended as
  // number 1.
  EXPECT_EQ(FindOrAddTextStyle(s, bold), 1);
  bold.StyleName = "another name";
  EXPECT_EQ(FindOrAddTextStyle(s, bold), 1);  // names do not count
  EXPECT_EQ(FindOrAddTextStyle(s, s.TextStyles[0]), 0);
  TRVParaStyle centred = s.ParaStyles[0];
  centred.Alignment = rvaCenter;
  EXPECT_EQ(FindOrAddParaStyle(s, centred), 1);
  EXPECT_EQ(FindOrAddParaStyle(s, centred), 1);
  // The default and one centred style: the second call found the entry the first had added.
  // Without this reuse each formatting step would make the list longer.
  EXPECT_EQ(s.ParaStyles.size(), 2u);
}

TEST(EditorRules, PlainTextLinesAreWrapped) {
  // "aaa bbb" is exactly 7 characters and still fits; the space at the break is dropped. A word
  // longer than the width is cut hard, so ten letters at width 4 become 4 + 4 + 2, and empty lines
  // survive.
  EXPECT_EQ(WrapTextLines("aaa bbb ccc", 7), "aaa bbb\nccc");
  EXPECT_EQ(WrapTextLines("abcdefghij\nxy", 4), "abcd\nefgh\nij\nxy");
  EXPECT_EQ(WrapTextLines("short\n\nlines", 1000), "short\n\nlines");
}

// ---------------------------------------------------------------- the window

class EditorFormTest : public kelo::testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    InstallXAxisFactory();
    // Takes the place of the main window. Only the W value of CM_MainFormNotify is kept, and each
    // message is answered with 0.
    SetMainFormHandler([this](uint32_t Msg, intptr_t W, intptr_t) -> intptr_t {
      if (Msg == CM_MainFormNotify) Notices.push_back(W);
      return 0;
    });
    ASSERT_TRUE(Dir.isValid());
  }
  void TearDown() override {
    // Both callbacks hold the address of this fixture and are stored outside it, so they must be
    // taken out before the fixture is destroyed; a later call would otherwise reach a dead object.
    SetEditorFileChooser(nullptr);
    SetMainFormHandler(nullptr);
    ControlsTest::TearDown();
  }
  static void Type(TForm_Editor& W, const std::string& Text) {
    // In a new window the first paragraph leaves no empty line in front of it, so a single Type
    // reads back as exactly its text; each further call starts a new line.
    W.Editor()->AddParagraph(Text, 0, 0);
  }
  static void Select(TForm_Editor& W, int From, int To) {
    QTextCursor c = W.Editor()->textCursor();
    // The anchor goes to From and the caret to To, so the character at To is not included: 0 to 5
    // in "Hello editor" selects "Hello".
    c.setPosition(From);
    c.setPosition(To, QTextCursor::KeepAnchor);
    W.Editor()->setTextCursor(c);
  }
  static std::string Text(TForm_Editor& W) { return W.Editor()->toPlainText().toStdString(); }
  // With KELO_EDITOR_SEED_DIR set, stored blocks become seeds of the block's fuzz target.
  static void WriteSeed(TQStreamer& S, const char* Name) {
    const char* dir = getenv("KELO_EDITOR_SEED_DIR");
    if (!dir) return;
    // Takes the whole memory of the stream, wherever its read position is. The unnamed file object
    // is closed at the end of the statement; a file that cannot be opened is silently left out.
    std::ofstream(std::string(dir) + "/" + Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(S.GetMemory()), static_cast<std::streamsize>(S.GetSize()));
  }
  std::string Path(const char* Name) const { return (Dir.path() + "/" + Name).toStdString(); }
  // Every file dialog answers with Name and Index; Calls counts them.
  void ChooseFile(const std::string& Name, int32_t Index) {
    // Name and Index are captured by value because the chooser outlives this call. It answers for
    // opening and saving alike, since the first two arguments are ignored.
    SetEditorFileChooser([this, Name, Index](bool, const std::string&, int32_t& FilterIndex, std::string& FileName) {
      ++ChooserCalls;
      // An empty name plays the user cancelling the dialog. The call has been counted by then, so
      // a test can tell a cancelled dialog from one that did not open.
      if (Name.empty()) return false;
      FileName = Name;
      FilterIndex = Index;
      return true;
    });
  }

  // The W values of the notifications to the main window, in order of arrival.
  std::vector<intptr_t> Notices;
  int ChooserCalls = 0;
  // The directory and the files in it are deleted when the fixture is destroyed.
  QTemporaryDir Dir;
};

TEST_F(EditorFormTest, BlockRoundTripKeepsDocumentAndSettings) {
  TForm_Editor a(nullptr, cm_Ready);
  Type(a, "Hello editor");
  Select(a, 0, 5);
  a.Btn_Bold->click();
  a.Btn_Size2->click();
  // An odd value, so that the loaded window cannot match by having the same default.
  a.PrintSetup().LeftMargin = 31;
  TQStreamer s = TQStreamer::CreateInMemory();
  a.SaveToStream(s);
  WriteSeed(s, "bold_text");
  s.Rewind();
  // The receiving window is created with cm_Loading and filled from the rewound stream; without
  // Rewind the reading would begin behind the data just written.
  TForm_Editor b(nullptr, cm_Loading);
  b.LoadFromStream(s, true);
  EXPECT_TRUE(s.Warnings.empty());
  EXPECT_EQ(Text(b), "Hello editor");
  // The choices count from 0, so the second size button is choice 1.
  EXPECT_EQ(b.GraphSizing(), 1);
  EXPECT_EQ(b.PrintSetup().LeftMargin, 31);
  EXPECT_EQ(b.LoadApply(), 0);  // only while reading
  // Position 1 lies inside "Hello", the part made bold. A number above 0 shows that the text came
  // back with a style of its own, and the number must be looked up in the style list of window b,
  // not in that of a.
  const int32_t no = b.Editor()->TextStyleNoAt(1);
  ASSERT_GT(no, 0);
  EXPECT_TRUE(b.Editor()->Style().TextStyles[static_cast<size_t>(no)].Style & fsBold);
  EXPECT_FALSE(b.Editor()->document()->isModified());
}

// Writes the base block and an editor block of the given version by hand.
void writeOldBlock(TForm_Editor& W, TQStreamer& S, int32_t Version, const std::string& Identifier,
                   const std::vector<uint8_t>& Document, const TEditorPrintSetupRec* Setup) {
  // The qualified name calls the base class version directly. A plain W.SaveToStream would write
  // the current editor block as well, and the hand-made one would follow it.
  W.TForm_Wek_Base::SaveToStream(S);
  S.WriteBlockBegin(Version);
  S.WriteString("old.rtf");
  S.WriteInteger(0);
  S.WriteString(Identifier);
  // The document sits in an inner block of its own, with its byte count in front of the bytes.
  S.WriteBlockBegin(1);
  S.WriteInteger(static_cast<int32_t>(Document.size()));
  S.WriteBuffer(Document.data(), static_cast<int64_t>(Document.size()));
  S.WriteBlockEnd();
  // Setup is read only from version 2 on, so a caller writing version 1 may pass nullptr.
  if (Version >= 2) WritePageSetupBlock(S, *Setup);
  S.WriteBlockEnd();
}

TEST_F(EditorFormTest, OlderBlocksLeaveWhatTheyDoNotCarry) {
  TRichDocument doc;
  doc.SetPlainText("stored text");
  const std::vector<uint8_t> bytes = doc.SaveToBytes();
  TEditorPrintSetupRec setup;
  // The two values to look for after loading; version 1 has no place for them and version 2
  // carries them.
  setup.TopMargin = 12;
  setup.Orientation = 2;
  for (int32_t version : {1, 2}) {
    TForm_Editor source(nullptr, cm_Ready);
    TQStreamer s = TQStreamer::CreateInMemory();
    writeOldBlock(source, s, version, "tumlex keloeditor 000 1.000", bytes, &setup);  // letter case ignored
    WriteSeed(s, version == 1 ? "version1" : "version2");
    s.Rewind();
    TForm_Editor w(nullptr, cm_Loading);
    // Marks the window's own editor style before the load. Neither version stores a style, so the
    // 7 has to be there afterwards; a loader that reset the style first would lose it.
    w.Editor()->EditorStyle().ParaParam().SpaceBefore = 7;
    // Taken before loading, since a version 1 block must leave exactly this set-up in place.
    const TEditorPrintSetupRec before = w.PrintSetup();
    w.LoadFromStream(s, false);
    EXPECT_TRUE(s.Warnings.empty()) << version;
    EXPECT_EQ(Text(w), "stored text");
    EXPECT_EQ(w.FileName(), "old.rtf");
    EXPECT_EQ(w.GraphSizing(), 0);
    EXPECT_EQ(w.Editor()->EditorStyle().ParaParam().SpaceBefore, 7) << version;  // the style is untouched
    if (version == 1) {
      EXPECT_EQ(w.PrintSetup(), before);
    } else {
      EXPECT_EQ(w.PrintSetup().TopMargin, 12);
      EXPECT_EQ(w.PrintSetup().Orientation, 2);
    }
  }
}

TEST_F(EditorFormTest, UnknownOrDamagedDocumentWarnsAndStaysEmpty) {
  TRichDocument doc;
  doc.SetPlainText("x");
  const std::vector<uint8_t> good = doc.SaveToBytes();
  std::vector<uint8_t> damaged = good;
  // Only the document is cut short. writeOldBlock writes the count of the shortened bytes, so the
  // enclosing blocks remain well formed and the fault shows up in the document reader, not in the
  // stream.
  damaged.resize(good.size() - 3);
  struct Case {
    const char* Identifier;
    std::vector<uint8_t> Bytes;
  };
  // An unknown identifier in front of good bytes, a known one in front of bytes that are no
  // document, and a known one in front of a truncated document: three ways to fail with the same
  // result.
  const Case cases[] = {{"Other Editor 001", good}, {SEditorDocumentIdentifier, {1, 2, 3}}, {SEditorDocumentIdentifier, damaged}};
  for (const Case& c : cases) {
    TForm_Editor source(nullptr, cm_Ready);
    TQStreamer s = TQStreamer::CreateInMemory();
    writeOldBlock(source, s, 1, c.Identifier, c.Bytes, nullptr);
    s.Rewind();
    TForm_Editor w(nullptr, cm_Loading);
    // Text put in beforehand shows that a failed load empties the editor and does not leave the
    // old content under the name of the new one.
    Type(w, "before");
    w.setWindowTitle("Editor 3");
    w.LoadFromStream(s, false);
    // Stops here on a wrong count, because the lines below read element 0.
    ASSERT_EQ(s.Warnings.size(), 1u) << c.Identifier;
    EXPECT_NE(s.Warnings[0].find(" Unknown format"), std::string::npos);
    // A search backwards from position 0 can only match at the very start, so this asks whether
    // the warning begins with these words.
    EXPECT_EQ(s.Warnings[0].rfind("On reading editor file \"", 0), 0u);
    EXPECT_EQ(Text(w), "");
    EXPECT_TRUE(s.AtEnd());  // the whole block was read: what follows the window still reads
  }
}

TEST_F(EditorFormTest, StyleConversionReusesEqualStyles) {
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "one two three");
  // Counted after typing, so that the differences below come from the Bold button alone.
  const size_t start = w.Editor()->Style().TextStyles.size();
  Select(w, 0, 3);
  w.Btn_Bold->click();
  EXPECT_EQ(w.Editor()->Style().TextStyles.size(), start + 1);
  Select(w, 8, 13);
  w.Btn_Bold->click();  // the same look again: the same style
  EXPECT_EQ(w.Editor()->Style().TextStyles.size(), start + 1);
  // Position 0 is in "one" and 9 in "three": two separate selections share one style number.
  EXPECT_EQ(w.Editor()->TextStyleNoAt(0), w.Editor()->TextStyleNoAt(9));
  // Across runs of two styles: each converted once, plain text gets the bold style back.
  Select(w, 0, 13);
  // The selection mixes bold and plain text, so the state the button shows is not relied on.
  // Clicking toggles a checkable button, and starting from unchecked makes the click mean "bold
  // on".
  w.Btn_Bold->setChecked(false);
  w.Btn_Bold->click();  // checks it: everything bold
  EXPECT_EQ(w.Editor()->Style().TextStyles.size(), start + 1);
  // Position 5 is in "two", which was plain until now and takes over the existing bold style.
  EXPECT_EQ(w.Editor()->TextStyleNoAt(5), w.Editor()->TextStyleNoAt(0));
  // Back to the default font.
  w.Btn_Normal->click();
  EXPECT_EQ(w.Editor()->TextStyleNoAt(9), 0);
  EXPECT_GE(Notices.size(), 1u);
}

TEST_F(EditorFormTest, FontSizeBoxAndAlignment) {
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "sized text");
  Select(w, 0, 5);
  w.SetPendingFontSizeText("18");
  EXPECT_EQ(w.Editor()->Style().TextStyles[static_cast<size_t>(w.Editor()->TextStyleNoAt(1))].Size, 18);
  Select(w, 6, 10);
  w.SetPendingFontSizeText("big");  // not a number: 10
  EXPECT_EQ(w.Editor()->Style().TextStyles[static_cast<size_t>(w.Editor()->TextStyleNoAt(7))].Size, 10);
  // The count before the empty entry; as no style is added, clearing the size box cannot change
  // the text to some fallback size.
  const size_t count = w.Editor()->Style().TextStyles.size();
  w.SetPendingFontSizeText("");  // nothing
  EXPECT_EQ(w.Editor()->Style().TextStyles.size(), count);
  w.Btn_CenterJustify->click();
  EXPECT_EQ(w.Editor()->Style().ParaStyles[static_cast<size_t>(w.Editor()->ParaStyleNoOf(0))].Alignment, rvaCenter);
  w.Btn_DefaultPara->click();
  // Style 0 is the default paragraph style, so the centred one is left behind and not altered.
  EXPECT_EQ(w.Editor()->ParaStyleNoOf(0), 0);
  EXPECT_TRUE(w.Btn_LeftJustify->isChecked());  // the tool bar follows
}

TEST_F(EditorFormTest, SymbolGetsItsStyleAndTheCaretKeepsThePrevious) {
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "ab");
  w.Editor()->moveCursor(QTextCursor::End);
  w.InsertSymbol(QChar(0xB1));
  EXPECT_EQ(Text(w), "ab\u00B1");
  // The caret now stands behind the symbol. Its format must name the style from before, or the
  // letters typed next would carry on in the style of the symbol.
  EXPECT_EQ(w.Editor()->currentCharFormat().intProperty(TQRichViewEdit::TextStyleNoProperty), 0);
}

// The tool bar's symbols are those of a symbol font (a Greek alpha, not a
// Latin "a"), and its colour button applies the colour picked and, on a
// click, the current one again: the pickers of the annotation dialog.
TEST_F(EditorFormTest, ToolbarPickersInsertSymbolsAndColourText) {
  TForm_Editor w(nullptr, cm_Ready);
  QString offered;
  // In the text of a button a single "&" marks a shortcut key, so the character itself is written
  // "&&". It is turned back before comparing, and the comparison covers the order of the symbols
  // too.
  for (QToolButton* b : w.CharacterSelector->menu()->findChildren<QToolButton*>())
    offered += b->text() == "&&" ? QString("&") : b->text();
  EXPECT_EQ(offered, SymbolPickerCharacters());
  Type(w, "ab");
  w.Editor()->moveCursor(QTextCursor::End);
  QToolButton* alpha = nullptr;
  for (QToolButton* b : w.CharacterSelector->menu()->findChildren<QToolButton*>())
    if (b->text() == QString(QChar(0x3B1))) alpha = b;
  // Without the button the click below would go through a null pointer.
  ASSERT_NE(alpha, nullptr);
  alpha->click();
  EXPECT_EQ(Text(w), "ab\u03B1");

  // Goes from a position to its style number and from there to the colour, as the text holds only
  // the number.
  const auto colourAt = [&w](int Pos) {
    const int32_t no = w.Editor()->TextStyleNoAt(Pos);
    return w.Editor()->Style().TextStyles[static_cast<size_t>(no)].Color;
  };
  Select(w, 0, 1);
  w.ColorSelector->Pick(0xFF0000);  // blue, as 0x00BBGGRR
  EXPECT_EQ(colourAt(0), TColor(0xFF0000));
  // Only the selected "a" was coloured; the "b" is still to be done by the plain click.
  EXPECT_NE(colourAt(1), TColor(0xFF0000));
  Select(w, 1, 2);
  w.ColorSelector->click();  // the button itself: the current colour again
  EXPECT_EQ(colourAt(1), TColor(0xFF0000));
}

TEST_F(EditorFormTest, SkipCommandLinkSilencesTheStartDocument) {
  TForm_Editor w(nullptr, cm_Ready);
  w.FollowLink("Click here: Kelo_Command = skip_welcomescript");
  // The link spells the name in small letters, but the hint is stored under its fixed spelling.
  // Whoever asks for the hint by that name finds it, however the document wrote it.
  EXPECT_TRUE(IsHintFormShown("Skip_WelcomeScript"));
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], "Confirmed. Next time this script will be skipped");
}

TEST_F(EditorFormTest, ImportAsksOnlyOverModifiedText) {
  ChooseFile("", 1);  // the file dialog is cancelled
  struct Case {
    const char* Text;
    bool Modified;
    bool Asks;
  };
  // The question needs both text and unsaved changes. Modified but empty text has nothing to lose
  // and goes straight to the file dialog.
  const Case cases[] = {{"kept text", false, false}, {"kept text", true, true}, {"", true, false}};
  for (const Case& c : cases) {
    TForm_Editor w(nullptr, cm_Ready);
    if (*c.Text) Type(w, c.Text);
    // Set after Type, because inserting text changes the flag itself.
    w.Editor()->document()->setModified(c.Modified);
    UI.Messages.clear();
    UI.Answer = platform::mbCancel;
    // The counter belongs to the fixture and would otherwise run on through the three windows.
    ChooserCalls = 0;
    w.ImportCommand();
    EXPECT_EQ(UI.Messages.size(), c.Asks ? 1u : 0u) << c.Text << c.Modified;
    // The order matters: the question comes before the file dialog, so a refusal leaves the count
    // at 0.
    EXPECT_EQ(ChooserCalls, c.Asks ? 0 : 1);  // refused: no file dialog
  }
}

TEST_F(EditorFormTest, LargeImportAsksWithTheSizeInMBytes) {
  for (int64_t size : {int64_t{10'000'000}, int64_t{10'000'001}}) {
    const std::string name = Path("big.txt");
    { std::ofstream(name, std::ios::binary | std::ios::trunc); }
    // Only the length matters for the question, so the file is stretched to size without writing
    // its content. The truncation above makes each round start from an empty file.
    std::filesystem::resize_file(name, static_cast<uintmax_t>(size));
    ChooseFile(name, 2);
    TForm_Editor w(nullptr, cm_Ready);
    UI.Messages.clear();
    UI.Answer = platform::mbCancel;
    w.ImportCommand();  // the deferred load is never run here: no events are processed
    if (size == 10'000'000) {
      EXPECT_TRUE(UI.Messages.empty());
    } else {
      ASSERT_EQ(UI.Messages.size(), 1u);
      EXPECT_NE(UI.Messages[0].find("(9 MBytes)"), std::string::npos);
    }
  }
}

TEST_F(EditorFormTest, ExportAndImportRtfAndText) {
  TForm_Editor a(nullptr, cm_Ready);
  Type(a, "First line");
  Type(a, "Second line");
  Select(a, 0, 5);
  a.Btn_Italics->click();
  struct Case {
    const char* Name;
    int32_t Index;
  };
  // Index is the filter chosen in the file dialog: 1 goes with RTF and 2 with plain text, and both
  // directions use the same pair.
  for (const Case& c : {Case{"doc.rtf", 1}, Case{"doc.txt", 2}}) {
    ChooseFile(Path(c.Name), c.Index);
    // Set by hand for each round so that the check below shows the export clearing it; after the
    // first export the flag is already false.
    a.Editor()->document()->setModified(true);
    a.ExportCommand();
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists(Path(c.Name))) << c.Name;
    EXPECT_FALSE(a.Editor()->document()->isModified());
    EXPECT_EQ(a.FileName(), Path(c.Name));

    TForm_Editor b(nullptr, cm_Ready);
    Type(b, "to be replaced");
    b.ImportCommand();
    // The command only schedules the load, which runs when events are processed. Without this line
    // the old text would still be there.
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(b), "First line\nSecond line") << c.Name;
    // Plain text carries no styles, so italics are looked for only after the RTF round.
    if (c.Index == 1) {
      const int32_t no = b.Editor()->TextStyleNoAt(1);
      EXPECT_TRUE(b.Editor()->Style().TextStyles[static_cast<size_t>(no)].Style & fsItalic);
    }
  }
}

// A fifo chosen in the import dialog held the read until someone wrote to it (the program
// stood still); now it is refused at once with the reason. A read that waits is let go by
// opening the fifo for writing.
TEST_F(EditorFormTest, ImportRefusesAFifo) {
  const std::string fifo = Path("doc.rtf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Set up before the import, so that a read stuck on the fifo can be released and the test ends
  // with a failure instead of hanging.
  test::TFifoLetGo letGo(fifo);
  ChooseFile(fifo, 1);
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "kept text");
  // Unmodified text raises no question about overwriting, so the one message counted below is the
  // refusal.
  w.Editor()->document()->setModified(false);
  UI.Messages.clear();
  w.ImportCommand();
  QCoreApplication::processEvents();
  EXPECT_FALSE(letGo.Stop()) << "the read waited on the fifo";
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find("Not a regular file"), std::string::npos) << UI.Messages[0];
  EXPECT_EQ(Text(w), "kept text");
}

// A long document is read under a progress dialog: Cancel while it is read or while the editor
// takes it leaves the editor's text as it was; run to its end, the whole document arrives.
TEST_F(EditorFormTest, LongImportCanBeCancelledAndKeepsTheText) {
  constexpr int kParagraphs = 20000;
  const std::string name = Path("long.rtf");
  {
    // The inner scope closes the file before the import reads it; buffered text could otherwise be
    // missing at the end.
    std::ofstream f(name, std::ios::binary);
    f << "{\\rtf1\\ansi ";
    for (int i = 0; i < kParagraphs; ++i) f << "\\par ";
    f << "end}";
  }
  ChooseFile(name, 1);
  TProgressJobTestScope scope;
  SetProgressJobDelay(0);
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "kept text");
  w.Editor()->document()->setModified(false);
  struct Stage {
    const char* Name;
    std::function<bool()> Now;  // true at the first poll of the stage to cancel in
  };
  // The first stage cancels at the very first poll. The second waits until the document has more
  // than one block, so part of the new text is already in and has to be taken out again.
  const Stage stages[] = {
      {"while reading", [] { return true; }},
      {"while the editor takes it", [&w] { return w.Editor()->document()->blockCount() > 1; }},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.Name);
    bool cancelled = false;
    // The hook may be called many times, and the flag limits it to one Cancel. It refers to
    // variables of this loop round, so it must be replaced or removed before it is called again
    // after the round.
    SetProgressJobPollHook([&](TProgressJobControl& Job) {
      if (!cancelled && stage.Now()) cancelled = true, Job.Cancel();
    });
    Notices.clear();
    w.ImportCommand();
    QCoreApplication::processEvents();
    // Guards the checks below: if the stage had not been reached, the import would have run
    // without being cancelled.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(w.Editor()->document()->blockCount(), 1);
    // Cut to 40 characters to keep a failure readable, since the text could be 20,000 lines long.
    EXPECT_EQ(Text(w).substr(0, 40), "kept text");
    EXPECT_TRUE(Notices.empty());
  }
  // Must come before the last import, because the hook still refers to variables that ended with
  // the loop.
  SetProgressJobPollHook(nullptr);
  w.ImportCommand();
  QCoreApplication::processEvents();
  // Each \par ends a paragraph, so 20,000 of them leave 20,000 empty blocks and one more holding
  // "end".
  EXPECT_EQ(w.Editor()->document()->blockCount(), kParagraphs + 1);
  EXPECT_EQ(w.Editor()->document()->lastBlock().text().toStdString(), "end");
  EXPECT_FALSE(Notices.empty());
}

// Whatever the program puts on the clipboard (curves, markers, annotations, a style, a
// picture of a graph, driver parameters) or an empty clipboard, pasted with the keys into a
// document or into a window's notes page, inserts what it offers as text or nothing; the
// program goes on.
TEST_F(EditorFormTest, PastingWhatTheProgramCopiesNeverEndsTheProgram) {
  InitKeloShellUnits();
  platform::InstallPasteGuard();
  QWidget host;
  // The host widget owns the graph and its legend and deletes them at the end of the test.
  auto* graph = new TQGraph_Curves(&host);
  auto* legends = new TQGListbox(graph, &host);
  (void)legends;
  TCurveDataGraph* c = graph->NewCurveZL(3, false, "Woofer", false);
  for (int i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), 1.0 + i, 0.0);
  c->UpdateXRange();
  graph->resize(300, 200);
  graph->RefreshAll();
  TGraphStyle_Picture pictureStyle;
  TDynDrvParams driver;
  InitDynDrvParams(driver, true);
  const char* const picture = "\xEF\xBF\xBC";  // the object character a picture stands on
  struct Kind {
    const char* Name;
    std::function<void()> Copy;
    // A piece of what the document and the notes get after their text; nullptr: nothing.
    const char* Document;
    const char* Notes;
  };
  // The kinds work on the same graph one after another, so the marker and the annotation are still
  // on it when the picture is taken. Copying takes the selection, hence the select calls in front
  // of the copies of curves and markers.
  const Kind kinds[] = {
      {"nothing at all", [] { QGuiApplication::clipboard()->setMimeData(new QMimeData); }, nullptr, nullptr},
      {"curves", [&] {
         graph->SelectAllCurves();
         graph->CopySelectedCurves();
       }, "Woofer", "Woofer"},
      {"a marker", [&] {
         graph->NewMarker();
         graph->SelectAllMarkers();
         graph->CopySelectedMarkers(false);
       }, "", ""},
      {"an annotation", [&] {
         graph->AddAnnotation();
         graph->CopySelectedAnnotations(false);
       }, "1", "1"},
      {"an annotation style", [] {
         TGraphStyle_Annot style("Note style");
         CopyStyleToClipboard(style);
       }, nullptr, nullptr},
      {"a picture of the graph", [&] { CopyPictureToClipboard(pictureStyle, *graph); }, picture, nullptr},
      {"driver parameters", [&] { CopyDynDrvParamsAndText(driver, DynDrvCopySettings()); }, "Re\t5", "Re"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.Name);
    // If a kind put nothing on the clipboard, the content of the kind before it would be pasted
    // and pass for its own.
    QGuiApplication::clipboard()->clear();
    k.Copy();
    TForm_Editor document(nullptr, cm_Ready);
    Type(document, "Text:");
    document.Editor()->moveCursor(QTextCursor::End);
    QPlainTextEdit notes;
    notes.setPlainText("Notes:");
    notes.moveCursor(QTextCursor::End);
    for (QWidget* target : {static_cast<QWidget*>(document.Editor()), static_cast<QWidget*>(&notes)}) {
      // Built anew for each target, because a receiver changes the accepted state of the event.
      // sendEvent delivers at once, so the result can be read right after the loop.
      QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
      QApplication::sendEvent(target, &paste);
    }
    const std::string text = Text(document), note = notes.toPlainText().toStdString();
    EXPECT_EQ(text.rfind("Text:", 0), 0u) << text;
    EXPECT_EQ(note.rfind("Notes:", 0), 0u) << note;
    if (k.Document) {
      // The search starts at 5, behind "Text:", so that only what was pasted can match; for the
      // notes it starts at 6, behind "Notes:".
      EXPECT_NE(text.find(k.Document, 5), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "Text:");
    }
    if (k.Notes) {
      EXPECT_NE(note.find(k.Notes, 6), std::string::npos) << note;
    } else {
      EXPECT_EQ(note, "Notes:");
    }
  }
  // The clipboard is shared by the whole process, so neither its content nor the guard is left to
  // the tests that follow.
  QGuiApplication::clipboard()->clear();
  platform::UninstallPasteGuard();
}

TEST_F(EditorFormTest, ReadOnlyStartDocument) {
  const std::string name = Path("welcome.rtf");
  std::ofstream(name) << "{\\rtf1\\ansi Welcome to {\\b Kelo}\\par}";
  TForm_Editor w(nullptr, cm_Ready);
  w.OpenReadOnly(name);
  EXPECT_TRUE(w.IsReadOnly());
  // The \par at the end closes the paragraph and adds no empty line.
  EXPECT_EQ(Text(w), "Welcome to Kelo");
  // isHidden asks for an explicit hide. The window is not shown here, so isVisible would be false
  // for a tool bar that was not hidden as well.
  EXPECT_TRUE(w.Toolbar->isHidden());
  EXPECT_FALSE(w.Btn_Bold->isEnabled());
  EXPECT_TRUE(w.ConfirmClose());  // closes without a question
  EXPECT_TRUE(UI.Messages.empty());
  QAction import("import");
  import.setObjectName("Action_RV_ImportFile");
  // The window knows the action by its object name and must answer that it deals with it; only
  // then does the disabled state below mean anything.
  ASSERT_TRUE(w.UpdateAction(&import));
  EXPECT_FALSE(import.isEnabled());

  TForm_Editor missing(nullptr, cm_Ready);
  missing.OpenReadOnly(Path("none.rtf"));  // no file: an empty read-only window
  EXPECT_TRUE(missing.IsReadOnly());
  EXPECT_EQ(Text(missing), "");
}

}  // namespace

namespace {

// With KELO_RENDER_DIR set the window is also written there as editor_window.png.
TEST_F(EditorFormTest, ShownWindowDrawsTextAndTools) {
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "Loudspeaker report");
  Type(w, "The woofer was measured at 1 m in half space.");
  Select(w, 0, 11);
  w.Btn_Bold->click();
  w.SetPendingFontSizeText("16");
  TForm_WekGraph source(nullptr, cm_Ready, 0);
  source.resize(420, 260);
  TCurveDataGraph& curve = *source.Graph()->NewCurveZL(31, false, "On axis", false);
  for (int32_t i = 0; i <= 30; ++i) {
    // 31 points, ten to a decade, from 20 at i = 0 to 20 * 1000 = 20,000 at i = 30. The value
    // starts near 2, is 2 / 1.41 = 1.41 at 1000 and falls to about 0.1 at the end, so there is a
    // real curve to draw.
    const double f = 20.0 * std::pow(10.0, i / 10.0);
    curve.AddPoint(f, 2.0 / std::sqrt(1.0 + std::pow(f / 1000.0, 2)), 0.0);
  }
  curve.UpdateXRange();
  source.show();
  QApplication::processEvents();
  source.Graph()->RefreshAll();
  w.Editor()->moveCursor(QTextCursor::End);
  // Gives the graph a paragraph of its own below the text.
  w.Editor()->textCursor().insertBlock();
  w.InsertGraphsOfWindow(&source);
  w.resize(640, 420);
  w.show();
  QApplication::processEvents();
  std::vector<TPanel_GraphBase*> panels;
  ASSERT_TRUE(w.CollectGraphPanels(0, false, panels));
  EXPECT_TRUE(panels[0]->isVisible());  // the live graph over its item
  // Handling one round of events can post new ones, such as a layout followed by a repaint, so
  // several rounds are run before measuring.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // Only graphs inside the selection are sized.
  w.Editor()->selectAll();
  w.SizeGraphs(1);  // screen layout without a printer: half the viewport
  w.Editor()->moveCursor(QTextCursor::Start);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // Half the text width, less the spacing on both sides.
  EXPECT_EQ(panels[0]->width(), GraphSizingWidth(w.Editor()->viewport()->width(), 1, 10000) - 10);
  // A graph of fixed aspect gets the height its width asks for (the plot was squeezed to the middle before).
  {
    TGraphSize fit{panels[0]->width(), 0};
    panels[0]->GetGraph()->FitSizes(0, TGraphSize{0, 0}, fit);
    // Asked to fit the width of the panel, the graph must give that width back unchanged; a
    // smaller one would mean that the height holds the plot in.
    EXPECT_EQ(fit.Width, panels[0]->width());
    EXPECT_GE(panels[0]->GetGraph()->height(), panels[0]->width() / 2);
  }
  EXPECT_TRUE(w.Btn_Size3->isChecked());  // the stored choice, full width at first
  EXPECT_TRUE(w.Btn_Bold->isEnabled());
  const QImage img = w.grab().toImage();
  ASSERT_FALSE(img.isNull());
  if (const char* dir = getenv("KELO_RENDER_DIR")) img.save(QString(dir) + "/editor_window.png");
  // Some dark pixels of text below the tool bar.
  int dark = 0;
  // Starts at the top of the editor panel, so that the icons and labels of the tool bar do not
  // count as text.
  for (int y = w.Panel_Editor->y(); y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
  // A low bar on purpose of the count: fonts differ between systems, but an editor that draws no
  // text stays below it.
  EXPECT_GT(dark, 50);
}

}  // namespace

namespace {

TEST_F(EditorFormTest, GraphsOfTreeNodesInTreeOrder) {
  TForm_WekGraph a(nullptr, cm_Ready, 0), b(nullptr, cm_Ready, 3);
  TForm_Editor notAGraph(nullptr, cm_Ready);
  // Declared after the windows and therefore destroyed before them, while the Form pointers in its
  // nodes are still valid.
  QTreeWidget tree;
  auto node = [&](QTreeWidgetItem* Parent, TForm_Wek_Base* Window) {
    auto* n = new TWekTreeItem;
    // A node without a window is a folder. The parent or the tree takes ownership of the item, so
    // the pointer returned is only for further use here.
    n->Data.SetFolder(Window == nullptr);
    n->Data.Form = Window;
    if (Parent)
      Parent->addChild(n);
    else
      tree.addTopLevelItem(n);
    return n;
  };
  // The folder holds window a, an editor and a subfolder with window b. The editor has no graph to
  // give and must be skipped without an empty entry.
  QTreeWidgetItem* folder = node(nullptr, nullptr);
  QTreeWidgetItem* nodeA = node(folder, &a);
  node(folder, &notAGraph);
  QTreeWidgetItem* sub = node(folder, nullptr);
  QTreeWidgetItem* nodeB = node(sub, &b);
  std::vector<TQGraph_Base*> graphs;
  CollectGraphsOfTreeNodes({folder}, graphs);
  // The subfolder is walked at its place in the order, so b comes after a although it lies one
  // level deeper.
  EXPECT_EQ(graphs, (std::vector<TQGraph_Base*>{a.Graph(), b.Graph()}));
  graphs.clear();
  CollectGraphsOfTreeNodes({nodeB, nodeA}, graphs);
  // For nodes named one by one the order of the list counts, not their order in the tree.
  EXPECT_EQ(graphs, (std::vector<TQGraph_Base*>{b.Graph(), a.Graph()}));
}

}  // namespace

namespace {

TEST_F(EditorFormTest, DialogConversionsTakeDefaultOrValues) {
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "styled words");
  Select(w, 0, 6);
  // The choice is stored first and used by the conversion that follows. With false the function
  // edits the style and leaves the properties it does not set; with true the text goes back to
  // style 0 and no function is needed.
  w.SetFontChoice({false, [](TRVTextStyle& S) { S.Size = 20; S.FontName = "DejaVu Serif"; }});
  w.ApplyStyleConversion(4);
  const int32_t styled = w.Editor()->TextStyleNoAt(1);
  EXPECT_EQ(w.Editor()->Style().TextStyles[static_cast<size_t>(styled)].Size, 20);
  w.SetFontChoice({true, nullptr});
  w.ApplyStyleConversion(4);
  EXPECT_EQ(w.Editor()->TextStyleNoAt(1), 0);
  w.SetParaChoice({false, [](TRVParaStyle& S) { S.SpaceBefore = 12; S.Alignment = rvaRight; }});
  w.ApplyParaStyleConversion(2);
  // This refers into the style list, which a later conversion may enlarge and move, so it is not
  // used after the next choice is applied.
  const TRVParaStyle& p = w.Editor()->Style().ParaStyles[static_cast<size_t>(w.Editor()->ParaStyleNoOf(0))];
  EXPECT_EQ(p.SpaceBefore, 12);
  // The paragraph is now right-aligned, so none of the buttons for left, centred or justified may
  // stay down.
  EXPECT_FALSE(w.Btn_LeftJustify->isChecked() || w.Btn_CenterJustify->isChecked() || w.Btn_Justify->isChecked());
  w.SetParaChoice({true, nullptr});
  w.ApplyParaStyleConversion(2);
  EXPECT_EQ(w.Editor()->ParaStyleNoOf(0), 0);
}

}  // namespace

namespace {

TEST_F(EditorFormTest, FindWrapsAndReplaceKeepsFormat) {
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "driver one, Driver two");
  // One handler serves both dialogs. Only the replace dialog has the second field, hence the check
  // for null there.
  OnModal = [](QDialog& D) {
    D.findChild<QLineEdit*>("Edit_Find")->setText("driver");
    if (auto* r = D.findChild<QLineEdit*>("Edit_Replace")) r->setText("woofer");
    return int(QDialog::Accepted);
  };
  w.Editor()->moveCursor(QTextCursor::End);
  w.FindCommand();  // from the end: on from the start
  EXPECT_EQ(w.Editor()->textCursor().selectionStart(), 0);
  w.FindNextCommand();  // letter case ignored
  // "driver one, " is 12 characters long, so the second hit starts at 12; it is written with a
  // capital D.
  EXPECT_EQ(w.Editor()->textCursor().selectionStart(), 12);
  Select(w, 0, 6);
  // Makes the first word bold so that the replacement has a format to keep.
  w.Btn_Bold->click();
  w.ReplaceCommand();
  // Both occurrences are replaced, also the one outside the selected word.
  EXPECT_EQ(Text(w), "woofer one, woofer two");
  EXPECT_TRUE(w.Editor()->Style().TextStyles[static_cast<size_t>(w.Editor()->TextStyleNoAt(1))].Style & fsBold);
  EXPECT_EQ(UI.Messages.back(), "2 occurrences replaced.");
  // Both replacements form one undo step; one step each would leave the first of them in the text
  // here.
  w.Editor()->undo();  // one step
  EXPECT_EQ(Text(w), "driver one, Driver two");
}

}  // namespace

namespace {

TEST_F(EditorFormTest, GraphsAreInsertedSizedAndStored) {
  TForm_WekGraph source(nullptr, cm_Ready, 0);
  source.resize(500, 320);
  TForm_Editor w(nullptr, cm_Ready);
  w.resize(700, 500);
  Type(w, "Response:");
  w.Editor()->moveCursor(QTextCursor::End);
  w.InsertGraphsOfWindow(&source);
  w.InsertGraphsOfWindow(&w);  // an editor shows no graphs of its own
  std::vector<TPanel_GraphBase*> panels;
  ASSERT_TRUE(w.CollectGraphPanels(0, false, panels));
  ASSERT_EQ(panels.size(), 1u);
  // The first argument is a set of bits, one for each kind of graph; the inserted graph is not a
  // contour, so this set finds nothing.
  EXPECT_FALSE(w.HasGraphs(1u << pk_Contour, false));

  // Page layout 605 pixels wide: a third, a half and the whole, each less the spacing.
  w.Editor()->setLineWrapMode(QTextEdit::FixedPixelWidth);
  w.Editor()->setLineWrapColumnOrWidth(605);
  w.Editor()->selectAll();
  // Follows GraphSizingWidth and takes off 10 for the spacing: 605 / 3 = 201, cut to 200, gives
  // 190; 302 becomes 300 and gives 290; 605 becomes 600 and gives 590.
  for (auto [choice, width] : {std::pair{0, 190}, std::pair{1, 290}, std::pair{2, 590}}) {
    w.SizeGraphs(choice);
    EXPECT_EQ(panels[0]->width(), width) << choice;
    EXPECT_EQ(w.GraphSizing(), choice);
  }
  w.Editor()->moveCursor(QTextCursor::Start);  // nothing selected: nothing sized, the main window still hears
  Notices.clear();
  w.SizeGraphs(0);
  EXPECT_EQ(panels[0]->width(), 590);
  EXPECT_FALSE(Notices.empty());

  TQStreamer s = TQStreamer::CreateInMemory();
  w.SaveToStream(s);
  WriteSeed(s, "with_graph");
  s.Rewind();
  TForm_Editor b(nullptr, cm_Loading);
  b.LoadFromStream(s, false);
  // Loading takes two steps: the block is read first, and AfterLoad then completes the window
  // before its graphs are looked at.
  b.AfterLoad(false);
  EXPECT_TRUE(s.Warnings.empty()) << (s.Warnings.empty() ? "" : s.Warnings[0]);
  std::vector<TPanel_GraphBase*> loaded;
  ASSERT_TRUE(b.CollectGraphPanels(0, false, loaded));
  // The size the graph had is restored, not worked out again from the width of the new window.
  EXPECT_EQ(loaded[0]->width(), 590);
  // SizeGraphs(0) without a selection left the graph at 590 but still recorded the choice, and
  // that choice was stored.
  EXPECT_EQ(b.GraphSizing(), 0);
}

// A reopened document shows the start of its lines and the caret there, also where a graph as wide as
// its text is wider than the window (reading left the caret behind the graph, scrolled to).
TEST_F(EditorFormTest, AReopenedDocumentShowsTheStartOfItsLines) {
  TForm_WekGraph source(nullptr, cm_Ready, 0);
  source.resize(500, 320);
  TCurveDataGraph& curve = *source.Graph()->NewCurveZL(2, false, "response", false);
  curve.AddPoint(20.0, 1.0, 0.0);
  curve.AddPoint(20000.0, 2.0, 0.0);
  curve.UpdateXRange();
  TForm_Editor w(nullptr, cm_Ready);
  w.resize(760, 500);
  w.show();
  Type(w, "Response:");
  w.Editor()->moveCursor(QTextCursor::End);
  w.InsertGraphsOfWindow(&source);
  w.Editor()->selectAll();
  // Choice 2 makes the graph as wide as the text of this 760 pixel window; the window opened below
  // is only 420 wide, so the graph must stick out there.
  w.SizeGraphs(2);
  TQStreamer s = TQStreamer::CreateInMemory();
  w.SaveToStream(s);
  s.Rewind();

  TForm_Editor b(nullptr, cm_Loading);
  b.LoadFromStream(s, false);
  b.resize(420, 400);
  b.show();
  b.AfterLoad(false);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  std::vector<TPanel_GraphBase*> panels;
  ASSERT_TRUE(b.CollectGraphPanels(0, false, panels));
  // Checks the condition the test depends on. If the graph fitted into the window, there would be
  // nothing to scroll and the checks below would prove nothing.
  ASSERT_GT(panels[0]->width(), b.Editor()->viewport()->width());  // the case: a graph wider than the window
  EXPECT_EQ(b.Editor()->textCursor().position(), 0);
  EXPECT_EQ(b.Editor()->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(b.Editor()->verticalScrollBar()->value(), 0);
  // A negative x would mean that the view is scrolled to the right and the left edge of the graph
  // is cut off.
  EXPECT_GE(panels[0]->x(), 0);
}

TEST_F(EditorFormTest, DroppedGraphLandsAtTheDropPointInAParagraphOfItsOwn) {
  // Dropped into a line, the graph goes after that paragraph (before it when dropped at
  // its start): inline, the line's text would sit at the foot of the graph.
  const QString g(QChar::ObjectReplacementCharacter);
  struct TCase {
    const char* Name;
    std::vector<const char*> Lines;
    // Block and Offset name the place in the text; BelowText moves the drop point that many pixels
    // down from there, past the last line.
    int Block, Offset, BelowText;
    QString Expected;
  };
  const std::vector<const char*> lines{"first line", "second line", "third line"};
  // "second line" has 11 characters, so offset 11 is its end. On an empty line the graph takes
  // over that paragraph, and no blank line is left above or below it.
  const TCase cases[] = {
      {"inside a line", lines, 1, 6, 0, "first line\nsecond line\n" + g + "\nthird line"},
      {"at the end of a line", lines, 1, 11, 0, "first line\nsecond line\n" + g + "\nthird line"},
      {"at the start of a line", lines, 1, 0, 0, "first line\n" + g + "\nsecond line\nthird line"},
      {"on an empty line", {"first line", "", "third line"}, 1, 0, 0, "first line\n" + g + "\nthird line"},
      {"below the text", lines, 2, 10, 40, "first line\nsecond line\nthird line\n" + g},
  };
  TForm_WekGraph source(nullptr, cm_Ready, 0);
  source.resize(500, 320);
  for (const TCase& c : cases) {
    TForm_Editor w(nullptr, cm_Ready);
    w.resize(700, 500);
    // The window must be shown before the drop, since windowHandle has no native window to return
    // until one has been created.
    w.show();
    for (const char* line : c.Lines) Type(w, line);
    w.Editor()->moveCursor(QTextCursor::Start);
    QApplication::processEvents();
    QTextCursor at(w.Editor()->document());
    at.setPosition(w.Editor()->document()->findBlockByNumber(c.Block).position() + c.Offset);
    // Delivered as the window system delivers a drag: to the window, which finds the widget.
    const QPoint p = w.Editor()->viewport()->mapTo(&w, w.Editor()->cursorRect(at).center() + QPoint(0, c.BelowText));
    // The events only point to this object, so it has to live until the drop has been handled.
    TGraphDragObj data(source.Graph());
    QWindow* win = w.windowHandle();
    ASSERT_NE(win, nullptr);
    // The drag enters near the top edge of the window and reaches the drop point only with the
    // move, as a real drag passes over other parts first.
    QDragEnterEvent enter(QPoint(p.x(), 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win, &enter);
    QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win, &move);
    QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win, &drop);
    QApplication::processEvents();
    // The plain text holds one object character for the graph, so comparing strings also fixes its
    // place among the lines.
    EXPECT_EQ(w.Editor()->toPlainText().toStdString(), c.Expected.toStdString()) << c.Name;
  }
}

TEST_F(EditorFormTest, ExportOfGraphsShowsTheNoteFirst) {
  TForm_WekGraph source(nullptr, cm_Ready, 0);
  TForm_Editor w(nullptr, cm_Ready);
  ChooseFile("", 1);
  w.ExportCommand();  // no graphs: no note
  EXPECT_TRUE(ModalTitles.empty());
  EXPECT_EQ(ChooserCalls, 1);
  w.InsertGraphsOfWindow(&source);
  w.ExportCommand();  // the note, cancelled: no file dialog
  EXPECT_EQ(ModalTitles.size(), 1u);
  // Still 1 from the first export: cancelling the note ends the command before the file dialog.
  EXPECT_EQ(ChooserCalls, 1);
}

TEST_F(EditorFormTest, LinkAttachedAndRemoved) {
  TForm_Editor w(nullptr, cm_Ready);
  Type(w, "see the site");
  Select(w, 4, 12);
  std::string url = "https://example.com";
  // The handler refers to url, so changing the string changes the next answer. An empty one also
  // ticks the box that removes the link.
  OnModal = [&url](QDialog& D) {
    auto* d = dynamic_cast<TForm_AttachURL*>(&D);
    if (!d) return int(QDialog::Rejected);
    d->Edit_URL->setText(QString::fromStdString(url));
    d->Check_Remove->setChecked(url.empty());
    return int(QDialog::Accepted);
  };
  w.AttachURLCommand();
  auto tagAt = [&w](int Pos) {
    QTextCursor c(w.Editor()->document());
    // The format of a cursor is that of the character in front of it, so it has to stand one
    // position further to read the one at Pos.
    c.setPosition(Pos + 1);
    return c.charFormat().stringProperty(TagProperty).toStdString();
  };
  EXPECT_EQ(tagAt(5), "https://example.com");
  EXPECT_EQ(tagAt(1), "");
  const int32_t linkStyle = w.Editor()->TextStyleNoAt(5);
  // The link shows in the text as underlining, by a text style beside the tag.
  EXPECT_TRUE(w.Editor()->Style().TextStyles[static_cast<size_t>(linkStyle)].Style & fsUnderline);
  url.clear();
  Select(w, 4, 12);
  w.AttachURLCommand();
  EXPECT_EQ(tagAt(5), "");
  // Removing the link gives back the style from before as well; clearing only the tag would leave
  // underlined text that leads nowhere.
  EXPECT_EQ(w.Editor()->TextStyleNoAt(5), 0);
}

}  // namespace

namespace {

TEST_F(EditorFormTest, PrintingKeepsTheDialogsPageSetup) {
  TForm_Editor w(nullptr, cm_Ready);
  w.PrintDocument();  // empty: nothing at all
  EXPECT_TRUE(UI.Messages.empty());
  EXPECT_TRUE(ModalTitles.empty());
  Type(w, "Something to print");

  // Printers or none, the dialog opens: without one it prints into a PDF file.
  OnModal = [](QDialog& D) {
    // The dialog works on a copy of the editor style, so the 40 reaches the window only because
    // PrintDocument takes the style back after the dialog has closed.
    if (auto* p = dynamic_cast<TForm_EditorPrint*>(&D)) p->WorkStyle().PrintSetup.LeftMargin = 40;
    return int(QDialog::Rejected);  // cancelled: the set-up stays all the same
  };
  // Typing may have sent notifications already; the one checked below has to come from the changed
  // page set-up.
  Notices.clear();
  w.PrintDocument();
  EXPECT_EQ(ModalTitles.size(), 1u);
  EXPECT_EQ(w.PrintSetup().LeftMargin, 40);
  EXPECT_FALSE(Notices.empty());
  EXPECT_TRUE(UI.Messages.empty());
}

}  // namespace
