/*
 * Checks how a rich text editor gets its style, carries it into its style tables and document, and
 * answers style messages. A new editor asks a hook for its style and falls back to a fresh one;
 * applying the style changes the base entries of the tables, then the derived ones that still
 * agreed with them, and then the shown text. The hooks, the main form handler and the list of live
 * editors are shared by the whole process. The fixture therefore clears the hooks around each
 * test, and hooks that shape an editor's style must be set before the editor is created.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "foundation/core/layout.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"
#include "platform/dispatcher.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    EditorStyleHooks() = {};
  }
  // The hooks and the handler hold lambdas that refer to local variables of the test body. Those
  // are gone by now, so a later call through them would touch dead memory.
  void TearDown() override {
    EditorStyleHooks() = {};
    SetMainFormHandler(nullptr);
  }
};

TEST_F(RichEditTest, EditorStyleComesFromTheManagerOrIsAFreshOne) {
  {
    TQRichViewEdit e;
    EXPECT_EQ(GetEditorStyleName(e), "");
    // Without a hook the style equals one reset to the current layout unit, not merely a
    // default-constructed one.
    EXPECT_EQ(e.EditorStyle().ParaParam(), [] {
      TEditorParaParamClass p;
      p.Reset(EditorLayoutUnit());
      return p;
    }());
  }
  int created = 0;
  // Runs once, in the editor's construction: the count is already 1 before the test asks for the
  // style.
  EditorStyleHooks().CreateCurrentEditorStyle = [&] {
    ++created;
    auto s = std::make_unique<TEditorStyleValue>("Report");
    s->ParaParam().LeftIndent = 12;
    return s;
  };
  {
    TQRichViewEdit e;
    EXPECT_EQ(created, 1);
    EXPECT_EQ(GetEditorStyleName(e), "Report");
    EXPECT_EQ(e.EditorStyle().ParaParam().LeftIndent, 12);
  }
  // A hook may return null. The editor then falls back to an unnamed style, as if no hook were
  // set.
  EditorStyleHooks().CreateCurrentEditorStyle = [] { return std::unique_ptr<TEditorStyleValue>(); };
  TQRichViewEdit e;
  EXPECT_EQ(GetEditorStyleName(e), "");
}

TEST_F(RichEditTest, ServerListsExactlyTheLiveEditors) {
  TQRichViewEdit_Server& server = RichViewEditServer();
  // Counts are compared with this start value, so editors that live elsewhere do not disturb the
  // test.
  const int32_t before = server.GetEditorCount();
  auto a = std::make_unique<TQRichViewEdit>();
  {
    QWidget owner;
    new TQRichViewEdit(&owner);  // freed with its owner
    EXPECT_EQ(server.GetEditorCount(), before + 2);
  }
  EXPECT_EQ(server.GetEditorCount(), before + 1);
  EXPECT_EQ(server.Editors().back(), a.get());
  a.reset();
  EXPECT_EQ(server.GetEditorCount(), before);
}

TEST_F(RichEditTest, ApplyEditorStyleKeepsWhatDerivedStylesChanged) {
  TQRichViewEdit e;
  TRVStyle& s = e.Style();
  // Set before the copies are made, so that "Quote" agrees with the base at 5 while "Indented"
  // differs at 40. That difference alone decides which of them follows the base later.
  s.ParaStyles[0].LeftIndent = 5;
  TRVParaStyle follows = s.ParaStyles[0];
  follows.StyleName = "Quote";
  TRVParaStyle own = follows;
  own.StyleName = "Indented";
  own.LeftIndent = 40;
  const int pFollows = s.AddParaStyle(follows);
  const int pOwn = s.AddParaStyle(own);
  TRVTextStyle big = s.TextStyles[0];
  big.Size = 20;
  const int tBig = s.AddTextStyle(big);
  e.AddParagraph("base", 0, 0);
  e.AddParagraph("follows", tBig, pFollows);
  e.AddParagraph("own", 0, pOwn);

  // The indent is given in the style's own unit, here 10 mm, while the paragraph table holds
  // pixels.
  TEditorParaParamClass& E = e.EditorStyle().ParaParam();
  E.LayoutUnit = lu_Millimeter;
  E.LeftIndent = 10;
  E.Font.Name = "Serif";
  E.Font.Size = 11;
  ApplyEditorStyle(e);

  const int px = LayoutUnitToPixels(lu_Millimeter, 10);
  // The base goes from 5 to the pixels for 10 mm, and "Quote" goes with it because it also had 5.
  // "Indented" had 40 and keeps it.
  EXPECT_EQ(s.ParaStyles[0].LeftIndent, px);
  EXPECT_EQ(s.ParaStyles[pFollows].LeftIndent, px);
  EXPECT_EQ(s.ParaStyles[pOwn].LeftIndent, 40);
  EXPECT_EQ(s.ParaStyles[0].DefStyleNo, 0);
  EXPECT_EQ(s.TextStyles[0].Size, 11);
  // The comparison is made for each attribute, not for the style as a whole: the size 20 differed
  // from the base and stays, while the font name agreed and becomes Serif.
  EXPECT_EQ(s.TextStyles[tBig].Size, 20);
  EXPECT_EQ(s.TextStyles[tBig].FontName, "Serif");

  // The document shows the new styles.
  const QTextDocument* doc = e.document();
  ASSERT_EQ(e.ParagraphCount(), 3);
  EXPECT_EQ(doc->findBlockByNumber(1).blockFormat().leftMargin(), px);
  EXPECT_EQ(doc->findBlockByNumber(2).blockFormat().leftMargin(), 40);
  EXPECT_EQ(e.ParaStyleNoOf(2), pOwn);
  const int posFollows = doc->findBlockByNumber(1).position();
  EXPECT_EQ(e.TextStyleNoAt(posFollows), tBig);
  QTextCursor c(doc->findBlockByNumber(0));
  // charFormat describes the character before the cursor, so the cursor steps over the first one.
  c.movePosition(QTextCursor::Right);
  EXPECT_EQ(c.charFormat().fontPointSize(), 11);
  EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), "Serif");
}

TEST_F(RichEditTest, OneStyleOnlyAndStyleToAll) {
  TQRichViewEdit a, b;
  a.EditorStyle().ParaParam().SpaceBefore = 7;
  b.EditorStyle().ParaParam().SpaceBefore = 9;
  a.AddParagraph("x", 0, 0);
  // Applies to each editor its own style, not one style to all: the editors end with 7 and 9. It
  // changes the base entry in place, so the table still has one paragraph style.
  RichViewEditServer().ApplyEditorStyleToAll();
  EXPECT_EQ(a.Style().ParaStyles.size(), 1u);
  EXPECT_EQ(a.Style().ParaStyles[0].SpaceBefore, 7);
  EXPECT_EQ(b.Style().ParaStyles[0].SpaceBefore, 9);
  EXPECT_EQ(a.document()->firstBlock().blockFormat().topMargin(), 7);
}

TEST_F(RichEditTest, TypedTextKeepsItsStyleAndBadIndicesCountAsBase) {
  TQRichViewEdit e;
  TRVTextStyle bold = e.Style().TextStyles[0];
  bold.Style = fsBold;
  const int tBold = e.Style().AddTextStyle(bold);
  e.AddParagraph("plain ", 0, 0);
  e.AddText("bold", tBold);
  QTextCursor c = e.textCursor();
  c.movePosition(QTextCursor::End);
  e.setTextCursor(c);
  e.insertPlainText("er");
  // The character count includes the closing paragraph mark. "plain bolder" has 12 characters and
  // counts as 13, so position 11 is the typed "r", which must have taken over the bold style.
  EXPECT_EQ(e.TextStyleNoAt(e.document()->characterCount() - 2), tBold);

  // A paragraph naming a style the table lacks is shown as the base.
  QTextCursor bc(e.document());
  QTextBlockFormat f;
  // Writes the number straight into the block, past the editor's own methods, so that Format meets
  // an index outside the table.
  f.setProperty(TQRichViewEdit::ParaStyleNoProperty, 99);
  bc.setBlockFormat(f);
  e.Format();
  EXPECT_EQ(e.ParaStyleNoOf(0), 0);
  // An unknown style counts as base 0, but a paragraph that does not exist gives -1.
  EXPECT_EQ(e.ParaStyleNoOf(5), -1);
  EXPECT_EQ(e.TextStyleNoAt(0), 0);
}

TEST_F(RichEditTest, StyleManagerMessageAndAssignDialog) {
  std::vector<std::tuple<bool, int32_t, std::string>> managerCalls;
  int8_t assignAnswer = 0;
  int assignCalls = 0;
  EditorStyleHooks().ShowStyleManager = [&](bool byName, int32_t kind, const std::string& name) {
    managerCalls.emplace_back(byName, kind, name);
    return true;
  };
  EditorStyleHooks().ShowAssignEditorStyles = [&](TQRichViewEdit*) {
    ++assignCalls;
    return assignAnswer;
  };
  std::vector<intptr_t> notices;
  SetMainFormHandler([&](uint32_t msg, intptr_t w, intptr_t) -> intptr_t {
    if (msg == CM_MainFormNotify) notices.push_back(w);
    return 0;
  });

  // Created while no style hook is set; the name given next is the one the manager must be opened
  // with.
  TQRichViewEdit e;
  e.EditorStyle().SetStyleName("Letter");
  // Without a style manager nothing opens.
  EXPECT_EQ(e.Perform(CM_RichEditStyleManager, 0, 2), 1);
  AssignEditorStyleDialog(e);
  EXPECT_TRUE(managerCalls.empty());
  EXPECT_EQ(assignCalls, 0);

  EditorStyleHooks().CreateCurrentEditorStyle = [] { return std::make_unique<TEditorStyleValue>(); };
  // Only the parameter 2 opens the manager. Other values are still answered with 1, whereas a
  // different message number gives 0.
  for (intptr_t lparam : {0, 1, 3, -2}) EXPECT_EQ(e.Perform(CM_RichEditStyleManager, 0, lparam), 1);
  EXPECT_TRUE(managerCalls.empty());
  EXPECT_EQ(e.Perform(CM_RichEditStyleManager + 1, 0, 2), 0);
  EXPECT_EQ(e.Perform(CM_RichEditStyleManager, 0, 2), 1);
  ASSERT_EQ(managerCalls.size(), 1u);
  EXPECT_EQ(managerCalls[0], std::make_tuple(true, 3, std::string("Letter")));

  for (int8_t answer : {0, 1, -1}) {
    assignAnswer = answer;
    AssignEditorStyleDialog(e);
  }
  EXPECT_EQ(assignCalls, 3);
  // The dialog was shown three times but the main form was told only twice, so one of the three
  // answers sends no notice.
  EXPECT_EQ(notices, (std::vector<intptr_t>{0, 0}));
}

TEST_F(RichEditTest, PostedMessagesReachOnlyLiveEditors) {
  std::vector<std::string> opened;
  EditorStyleHooks().CreateCurrentEditorStyle = [] { return std::make_unique<TEditorStyleValue>("Memo"); };
  EditorStyleHooks().ShowStyleManager = [&](bool, int32_t, const std::string& name) {
    opened.push_back(name);
    return false;
  };
  // Empties the queue first, so that calls left by earlier tests cannot add to the result.
  platform::ProcessPendingCalls();
  auto gone = std::make_unique<TQRichViewEdit>();
  TQRichViewEdit live;
  PostToEditor(gone.get(), CM_RichEditStyleManager, 0, 2);
  PostToEditor(&live, CM_RichEditStyleManager, 0, 2);
  // Destroyed between posting and delivery, so its message must be dropped. Both editors bear the
  // name "Memo"; a message that still reached this one would show as a second entry.
  gone.reset();
  EXPECT_TRUE(opened.empty());  // not before the main thread gets to it
  platform::ProcessPendingCalls();
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, std::vector<std::string>{"Memo"});
}

TEST_F(RichEditTest, FormattingMarks) {
  TQRichViewEdit e;
  EXPECT_FALSE(e.ShowFormattingMarks());
  e.SetShowFormattingMarks(true);
  EXPECT_TRUE(e.ShowFormattingMarks());
  // The marks are a flag in the document's text option, so they change how the text is drawn and
  // not its characters.
  EXPECT_TRUE(e.document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
  e.SetShowFormattingMarks(false);
  EXPECT_FALSE(e.document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
}

}  // namespace
