/*
 * Checks how lines of key=value text are split into tokens, coloured and completed. ScanIcfLine
 * yields the tokens, TMemoStyler_IC puts character formats on a QTextDocument and supplies
 * completion lists, and TIcfMemo shows such lists in a popup while the user types. Completion runs
 * in steps that share state: BeforeAutoCompletion takes the current line and settles the key, then
 * GetAutoCompletionList and InsertAutoCompletionEntry answer for that key. Tests with a document
 * or a widget call TestApp first, because Qt widgets need a running application object.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QPalette>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "platform/qt/tests/qt_test_app.h"
#include "transfer/ui/ctrl_styler.h"

using namespace kelo;

namespace {

// One letter per byte: c comment, n number, k key, s delimiter, q quoted, u unknown key, '.' plain.
std::string Kinds(const std::string& Line) {
  // Bytes that no token covers keep the dot, so an unquoted text value shows up as a gap:
  // "Data_Format=Real" ends in "....".
  std::string Out(Line.size(), '.');
  for (const TIcfToken& T : ScanIcfLine(Line)) {
    // The kind's numeric value is the index into the string, so the letters must stay in the order
    // of the enum; reordering TIcfTokenKind would change every expected string.
    const char L = "cnksqu"[static_cast<int>(T.Kind)];
    for (int32_t i = T.Start; i < T.Start + T.Length; ++i) Out[static_cast<size_t>(i)] = L;
  }
  return Out;
}

}  // namespace

TEST(IcfStyler, LinesAreColouredByTheirParts) {
  struct Case {
    const char* Line;
    const char* Expected;
  };
  // The same character can change its role with its place. A ";" that starts a statement opens a
  // comment, but after a value it is a delimiter and the next word is a key again. "|" comments
  // out the rest when it opens a statement, and only up to its partner in "Line=3 |skip| 4". A
  // doubled quote stays inside the quoted text, and an unclosed one runs to the end of the line.
  const Case Cases[] = {
      {"; a comment", "ccccccccccc"},
      {"  ;x=1", "sscccc"},
      {"/ also", "cccccc"},
      {"|x| Data_Format=Real", "cccccccccccccccccccc"},  // "|" opening a statement: all of it
      {"Data_Format=Real", "kkkkkkkkkkks...."},
      {"data_format = 'a b'", "kkkkkkkkkkksssqqqqq"},
      {"Scaling_x=12.5e-3", "kkkkkkkkksnnnnnnn"},
      {"Nokey=5", "uuuuusn"},
      {"Comment1=a; Comment2=b", "kkkkkkkks.sskkkkkkkks."},
      {"Param_Coord_x1=[1 2] // x", "kkkkkkkkkkkkkksqqqqqscccc"},
      {"Graph_Caption=\"it\"\"s\"", "kkkkkkkkkkkkksqqqqqqq"},
      {"Extension=$1F", "kkkkkkkkksnnn"},
      {"Line=3 |skip| 4", "kkkksnsccccccsn"},
      {"Author='open", "kkkkkksqqqqq"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Kinds(C.Line), C.Expected) << C.Line;
}

TEST(IcfStyler, DocumentGetsTheStyles) {
  kelo::testing::TestApp();
  QTextDocument Doc;
  TMemoStyler_IC Styler;
  Styler.Attach(&Doc);
  Doc.setPlainText("; note\nData_Format=Real\nBadKey=1");
  // Formats the blocks immediately, so the layouts can be read below without waiting for the event
  // loop.
  Styler.rehighlight();
  auto formatAt = [&](int Block, int Pos) {
    for (const QTextLayout::FormatRange& R : Doc.findBlockByNumber(Block).layout()->formats())
      if (Pos >= R.start && Pos < R.start + R.length) return R.format;
    // No range covers the position: a default format comes back, which is neither bold nor italic,
    // so the checks fail instead of reading a neighbour's style.
    return QTextCharFormat();
  };
  const QTextCharFormat Comment = formatAt(0, 2);
  EXPECT_TRUE(Comment.fontItalic());
  EXPECT_EQ(Comment.foreground().color(), QColor(Qt::gray));
  const QTextCharFormat Key = formatAt(1, 0);
  EXPECT_EQ(Key.fontWeight(), QFont::Bold);
  EXPECT_EQ(Key.foreground().color(), QColor(128, 0, 0));
  EXPECT_EQ(formatAt(1, 11).foreground().color(), QColor(Qt::red));  // "="
  EXPECT_EQ(formatAt(2, 0).underlineStyle(), QTextCharFormat::SpellCheckUnderline);
  EXPECT_EQ(formatAt(2, 7).foreground().color(), QColor(0, 0, 128));  // the number
}

TEST(IcfStyler, KeywordListsCoverTheTable) {
  const auto& Lower = TMemoStyler_IC::KeywordList();
  const auto& Own = TMemoStyler_IC::HintParameters();
  // Both lists hold the same names in the same order, one in lower case and one in display
  // spelling; their equal length and matching first entries guard that pairing.
  ASSERT_EQ(Lower.size(), 117u);
  ASSERT_EQ(Own.size(), 117u);
  EXPECT_EQ(Own.front(), "ICF_Filename");
  EXPECT_EQ(Lower.front(), "icf_filename");
  EXPECT_EQ(Own.back(), "Graph_Param_AsYAxis");
}

TEST(IcfStyler, CompletionOffersTheValuesOfTheKey) {
  struct Case {
    const char* Line;
    bool Show;
    size_t Count;
    const char* First;
    const char* Last;
  };
  // Text after "=" does not narrow the list: "Fr" still gets all three domains. Show and the list
  // are independent, as Stream_NumFormat shows with no entries and SourceDesc hides although it
  // has one.
  const Case Cases[] = {
      {"data_format=", true, 8, "Real", "LeveldB_Phase"},
      {"  Data_Domain = Fr", true, 3, "Other", "Frequency"},
      {"Scaling_LevelType=", true, 8, "Peak", "Intensity1m"},
      {"Data_AbscUnit=", true, 40, "", "N/m"},
      {"Graph_xAxis_Type=", true, 8, "lin", "date"},
      {"Graph_BodeType=", true, 10, "Real", "LeveldB_Phase"},
      {"Graph_Param_AsXAxis=", true, 6, "x1", "Date"},
      {"Param_Coord_Type=", true, 3, "Cartesian", "Cylindrical"},
      {"Param_Coord_AngularFormat=", true, 2, "degree", "radiant"},
      {"Log_ParamType=", true, 5, "", "Date"},
      {"WantsDialog=", true, 2, "true", "false"},
      {"Graph_ShowRms", true, 2, "true", "false"},
      {"Stream_NumFormat=", true, 0, "", ""},
      {"SourceDesc=", false, 1, "KELO_ImportControlFile", "KELO_ImportControlFile"},
      {"Scaling_x=", false, 0, "", ""},
      {"NoKey=", false, 0, "", ""},
  };
  for (const Case& C : Cases) {
    TMemoStyler_IC S;
    // Starts as the opposite of the expected value, so the case passes only if the call really
    // writes Show.
    bool Show = !C.Show;
    S.BeforeAutoCompletion(C.Line, Show);
    EXPECT_EQ(Show, C.Show) << C.Line;
    std::vector<std::string> List;
    S.GetAutoCompletionList("", List);
    ASSERT_EQ(List.size(), C.Count) << C.Line;
    // front() and back() are undefined on an empty vector.
    if (C.Count == 0) continue;
    EXPECT_EQ(List.front(), C.First) << C.Line;
    EXPECT_EQ(List.back(), C.Last) << C.Line;
  }
}

TEST(IcfStyler, InsertedEntryCarriesTheKeyInItsOwnSpelling) {
  TMemoStyler_IC S;
  bool Show = false;
  S.BeforeAutoCompletion("data_format=Co", Show);
  std::string Entry = "Complex";
  S.InsertAutoCompletionEntry(Entry);
  EXPECT_EQ(Entry, "Data_Format=Complex");
  // An unknown key replaces the remembered Data_Format, so the next entry is inserted without any
  // prefix.
  S.BeforeAutoCompletion("whatever=", Show);
  Entry = "Complex";
  S.InsertAutoCompletionEntry(Entry);
  EXPECT_EQ(Entry, "Complex");
}

TEST(IcfStyler, MemoCompletesAfterKeyAndEquals) {
  kelo::testing::TestApp();
  TIcfMemo Memo;
  Memo.resize(400, 300);
  Memo.show();
  Memo.setPlainText("Comment1=x\n");
  Memo.moveCursor(QTextCursor::End);
  QTest::keyClicks(&Memo, "data_format");
  QTest::keyClick(&Memo, '=');
  EXPECT_TRUE(Memo.Completer()->popup()->isVisible());
  EXPECT_EQ(Memo.Completer()->completionCount(), 8);
  Memo.InsertCompletion("Ampl_Phase");
  EXPECT_EQ(Memo.toPlainText().toStdString(), "Comment1=x\nData_Format=Ampl_Phase");
  Memo.Completer()->popup()->hide();

  // Without a key, Ctrl+Space offers the key names and puts the chosen one in place of the word.
  QTest::keyClick(&Memo, Qt::Key_Return);
  QTest::keyClicks(&Memo, "Graph_Cap");
  EXPECT_TRUE(Memo.StartCompletion(true));
  EXPECT_EQ(Memo.Completer()->currentCompletion().toStdString(), "Graph_Caption");
  Memo.InsertCompletion("Graph_Caption");
  EXPECT_EQ(Memo.toPlainText().toStdString(), "Comment1=x\nData_Format=Ampl_Phase\nGraph_Caption");
  Memo.Completer()->popup()->hide();
}

TEST(IcfStyler, SyntaxColoursFollowADarkPage) {
  kelo::testing::TestApp();
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  dark.setColor(QPalette::Base, QColor(35, 35, 35));
  dark.setColor(QPalette::Text, Qt::white);
  // The palette belongs to the whole application, so it is put back at the end; the checks are
  // EXPECT rather than ASSERT so that a failure still reaches that line.
  QApplication::setPalette(dark);
  TMemoStyler_IC S;
  for (const TIcfTokenKind k : {TIcfTokenKind::Comment, TIcfTokenKind::Number, TIcfTokenKind::Keyword,
                                TIcfTokenKind::Symbol, TIcfTokenKind::Quoted}) {
    // No white boxes behind the words, and light letters on the dark page.
    EXPECT_FALSE(S.Format(k).hasProperty(QTextFormat::BackgroundBrush)) << int(k);
    // Lightness runs from 0 to 255. The dark red (128, 0, 0) used for keys on a light page has
    // only 64 and would fail here.
    EXPECT_GE(S.Format(k).foreground().color().lightness(), 128) << int(k);
  }
  QApplication::setPalette(saved);
}
