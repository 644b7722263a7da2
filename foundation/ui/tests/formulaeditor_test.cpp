/*
 * Drives the formula editor through its public methods, actions and widgets, then compares the
 * results it lists, the messages it shows, the questions it asks and the bytes it saves. The
 * fixture installs a scripted message-box service and a scratch configuration folder before it
 * builds the form, and puts both back after destroying it. Message boxes take their answers from a
 * queue and file dialogs take theirs from one string, so no test waits for a user. Tests share
 * nothing but the process environment and the global UI service, which is why the restoring
 * matters.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/ui/formulaeditor.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Replaces the message boxes of the whole process while a fixture lives. Each text is recorded
// before an answer is chosen, so Messages also counts questions that fell back to the default
// button.
class ScriptedUI : public platform::IUIServices {
 public:
  std::vector<int> Answers;  // taken in order; then the default button
  std::vector<std::string> Messages;
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int defaultButton) override {
    Messages.push_back(text);
    if (Answers.empty()) return defaultButton;
    const int a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
};

// The form with its file dialogs answered by the test.
class Editor : public TForm_NumParser {
 public:
  using TForm_NumParser::TForm_NumParser;
  std::string NextFile;  // empty: the dialog is cancelled
  // Counts open and save dialogs together, cancelled ones included.
  int Dialogs = 0;

 protected:
  bool ExecuteOpenDialog(std::string& Name) override { return answer(Name); }
  bool ExecuteSaveDialog(std::string& Name) override { return answer(Name); }

 private:
  // Name stays untouched on a cancel. NextFile is not used up by an answer, so it serves every
  // later dialog until the test changes it.
  bool answer(std::string& Name) {
    ++Dialogs;
    if (NextFile.empty()) return false;
    Name = NextFile;
    return true;
  }
};

// Reads in binary mode so that CR and LF bytes reach the comparison unchanged. A file that cannot
// be opened gives an empty string, not an error.
std::string readFile(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class FormulaEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    // The process id keeps test programs running at the same time out of each other's folder;
    // remove_all then clears what an earlier run with the same id may have left.
    dir = fs::temp_directory_path() / ("kelo_formula_editor_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // An unset variable and an empty one are different states, so the flag is kept beside the
    // value and TearDown can restore either.
    hadConfig = old != nullptr;
    if (old) oldConfig = old;
    // Must come before the form is built, so that settings are looked up in the scratch folder and
    // not in the user's own.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    previousUI = &platform::UIServices();
    platform::SetUIServices(&ui);
    form = std::make_unique<Editor>();
  }
  void TearDown() override {
    // The form goes first, while the scripted service and the scratch folder still exist for
    // anything its destruction does.
    form.reset();
    // A saved pointer to this fixture's own ui would dangle once the fixture is gone, so null is
    // passed in that case.
    platform::SetUIServices(previousUI == &ui ? nullptr : previousUI);
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
  }

  // Inserts at the caret and replaces a selection if there is one; it does not clear the text.
  // Typing "+1" with the caret at the start of "x = 3" gives "+1x = 3".
  void type(const std::string& Text) { form->Memo_Formula()->insertPlainText(QString::fromStdString(Text)); }
  std::string results() const { return form->Memo_Results()->toPlainText().toStdString(); }
  std::string message() const { return form->StatusPane_Msg()->text().toStdString(); }
  // Pos counts characters from the start of the text, a line break being one. textCursor() returns
  // a copy, so the moved cursor has to be set back.
  void putCaret(int Pos) {
    QTextCursor c = form->Memo_Formula()->textCursor();
    c.setPosition(Pos);
    form->Memo_Formula()->setTextCursor(c);
  }
  // Binary mode keeps the given line ends. The temporary stream closes at the end of its
  // statement, so the file is complete when the path is returned.
  fs::path writeFixture(const std::string& Name, const std::string& Bytes) {
    const fs::path p = dir / Name;
    std::ofstream(p, std::ios::binary) << Bytes;
    return p;
  }

  fs::path dir;
  bool hadConfig = false;
  std::string oldConfig;
  ScriptedUI ui;
  platform::IUIServices* previousUI = nullptr;
  std::unique_ptr<Editor> form;
};

// Nine decimals are the limit, not a fixed width: 1/3 fills them, while 2.25 loses its trailing
// zeros. A part that rounds to zero is dropped, sign included, so -1e-12 gives "0" and 1e-12 + j3
// gives "j3".
TEST(FormatComplexFixed, Parts) {
  const std::vector<std::pair<TComplex, std::string>> cases = {
      {{2, 0}, "2"},           {{1, 1}, "1 + j1"},          {{0, -2}, "-j2"},
      {{0, 2}, "j2"},          {{1.0 / 3, 0}, "0.333333333"}, {{1, -0.5}, "1 - j0.5"},
      {{-1.5, 2.25}, "-1.5 + j2.25"}, {{0, 0}, "0"},        {{-1e-12, 0}, "0"},
      {{1e-12, 3}, "j3"},      {{-250, 0}, "-250"},
  };
  for (const auto& [z, text] : cases) EXPECT_EQ(FormatComplexFixed(9, z), text) << z.Re << " " << z.Im;
}

// An assignment is listed under its name and a bare expression with nothing before the equals
// sign. In the first case the second statement uses the first one's value, 2*3 = 6.
TEST_F(FormulaEditorTest, CalculateListsEveryStatement) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a = 2; a*3", "a = 2\n = 6"},
      {"1+j", " = 1 + j1"},
      {"-j2", " = -j2"},
      {"1/3", " = 0.333333333"},
  };
  for (const auto& [text, expected] : cases) {
    // Empties the memo, since type() would otherwise add to the previous case's text.
    form->New();
    type(text);
    form->Calculate();
    EXPECT_EQ(results(), expected) << text;
    EXPECT_EQ(message(), "") << text;
  }
}

// The line of underscores splits the text into two blocks, and only the block holding the caret is
// calculated.
TEST_F(FormulaEditorTest, CalculateTakesTheBlockAroundTheCaret) {
  const std::string text = "a = 1\na*10\n___\nb = 2\nb*2";
  type(text);
  // The offset is 21: 6 + 5 characters for the first block, 4 for the separator line and 6 for "b
  // = 2", line breaks included. The text is plain ASCII, so the byte offset equals the caret
  // position.
  putCaret(static_cast<int>(text.find("b*2")));
  form->Calculate();
  EXPECT_EQ(results(), "b = 2\n = 4");
  putCaret(1);
  form->Calculate();
  EXPECT_EQ(results(), "a = 1\n = 10");
}

TEST_F(FormulaEditorTest, ErrorsGoToTheMessagePaneAndKeepTheResults) {
  type("2*3");
  form->Calculate();
  ASSERT_EQ(results(), " = 6");
  // Selecting everything makes the next type() replace "2*3" instead of extending it.
  form->Memo_Formula()->selectAll();
  type("q*2");
  form->Calculate();
  EXPECT_EQ(message(), "Formula: Reference not found (q)");
  EXPECT_EQ(results(), " = 6");
  EXPECT_TRUE(ui.Messages.empty());
  // Typing clears the message.
  type(" ");
  EXPECT_EQ(message(), "");
}

TEST_F(FormulaEditorTest, EmptyTextOpensTheMenuInstead) {
  // The form has to be on screen for the visibility check of its menu to mean anything.
  form->show();
  type("  \n ");
  form->Calculate();
  EXPECT_TRUE(form->PopupMenu()->isVisible());
  form->PopupMenu()->hide();
  EXPECT_EQ(results(), "");
  // The menu's order.
  std::vector<std::string> items;
  for (QAction* a : form->PopupMenu()->actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"&Calculate", "-", "&New", "&Open...", "&Save", "Save &as...", "-",
                                             "&Undo", "-", "&Cut", "&Copy", "&Paste", "&Delete", "&Select all", "-",
                                             "Help...", "About"}));
}

TEST_F(FormulaEditorTest, SaveQuestionOnlyForTextsWithAFile) {
  // A new text is discarded without a question.
  type("1+1");
  EXPECT_TRUE(form->IsFormulaModified());
  form->New();
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(form->GetFormulaText(), "");
  EXPECT_FALSE(form->IsFormulaModified());

  // CRLF line ends let the later checks tell an untouched file from one the editor has written.
  const fs::path file = writeFixture("f.txt", "x = 3\r\nx*2\r\n");
  form->NextFile = file.string();
  form->Open();
  EXPECT_EQ(form->GetFormulaText(), "x = 3\nx*2");  // LF line ends
  EXPECT_TRUE(form->HasFile());
  EXPECT_FALSE(form->IsFormulaModified());
  EXPECT_FALSE(form->Action_File_Save()->isEnabled());
  EXPECT_EQ(form->windowTitle().toStdString(), ProgramIdentity().ProgramName + " - " + ShortenPath(file.string()));

  // Cancel keeps the text, No discards it.
  type("+1");
  EXPECT_TRUE(form->Action_File_Save()->isEnabled());
  ui.Answers = {platform::mbCancel};
  form->New();
  // Messages is never cleared in this test, so a count of one also proves that the earlier New and
  // Open asked nothing.
  EXPECT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(form->GetFormulaText(), "+1x = 3\nx*2");
  ui.Answers = {platform::mbCancel};
  form->NextFile = file.string();
  form->Open();
  // The one dialog counted is that of the first Open. The save question comes before the file
  // dialog, and Cancel ends the action there.
  EXPECT_EQ(form->Dialogs, 1);  // the open dialog never came up
  ui.Answers = {platform::mbNo};
  form->New();
  EXPECT_EQ(form->GetFormulaText(), "");
  EXPECT_EQ(form->FileName(), "");
  // The bytes still have CRLF ends, so answering No wrote nothing.
  EXPECT_EQ(readFile(file), "x = 3\r\nx*2\r\n");

  // Yes saves first.
  form->OpenFile(file.string());
  type("y = 1\n");
  ui.Answers = {platform::mbYes};
  form->New();
  // Saving writes LF ends and closes the last line with a line break, although the file came with
  // CRLF and the memo text ends in "x*2".
  EXPECT_EQ(readFile(file), "y = 1\nx = 3\nx*2\n");
  EXPECT_EQ(form->GetFormulaText(), "");

  // Closing the tool window asks too; Cancel refuses the close.
  form->OpenFile(file.string());
  type("z");
  form->show();
  ui.Answers = {platform::mbCancel};
  // close() returns false when the close is refused, and the form stays up with its text.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  ui.Answers = {platform::mbNo};
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(FormulaEditorTest, SaveAsAndFailures) {
  type("a = 1");
  form->NextFile = "";
  EXPECT_FALSE(form->Save());  // no name: the cancelled save dialog
  EXPECT_TRUE(form->IsFormulaModified());

  const fs::path file = dir / "out.txt";
  form->NextFile = file.string();
  EXPECT_TRUE(form->Save());
  EXPECT_EQ(readFile(file), "a = 1\n");
  EXPECT_FALSE(form->IsFormulaModified());
  EXPECT_TRUE(form->HasFile());
  // The folder of the saved file becomes the initial one, kept with a trailing slash.
  EXPECT_EQ(form->InitialDir(), dir.string() + "/");

  // A folder that does not exist: the error box, the text stays modified, no leftovers.
  type("b");
  EXPECT_FALSE(form->SaveToFile((dir / "missing" / "x.txt").string()));
  ASSERT_EQ(ui.Messages.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test. What follows the
  // prefix is printed on failure but not compared.
  EXPECT_EQ(ui.Messages[0].rfind("Unfortunately unable to save file \n", 0), 0u) << ui.Messages[0];
  EXPECT_TRUE(form->IsFormulaModified());

  // An open failure leaves text and name.
  const std::string before = form->GetFormulaText();
  const std::string missing = (dir / "nothing.txt").string();
  EXPECT_FALSE(form->OpenFile(missing));
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_EQ(ui.Messages[1].rfind("Unfortunately unable to open file : \n" + missing + "\n", 0), 0u) << ui.Messages[1];
  EXPECT_EQ(form->GetFormulaText(), before);
  // Still the name from the successful save: neither the failed save nor the failed open replaced
  // it.
  EXPECT_EQ(form->FileName(), file.string());
}

TEST_F(FormulaEditorTest, OpenReadsWindowsTextAndRefusesHugeFiles) {
  // A lone B0 byte is not valid UTF-8, so it has to be read as single-byte Windows text; the memo
  // then returns it as the two UTF-8 bytes C2 B0.
  const fs::path latin = writeFixture("latin.tev", std::string("f = 1 \xB0\r\n"));
  EXPECT_TRUE(form->OpenFile(latin.string()));
  EXPECT_EQ(form->GetFormulaText(), "f = 1 \xC2\xB0");

  const fs::path huge = dir / "huge.txt";
  {
    std::ofstream out(huge, std::ios::binary);
    // Seeking past the end and writing one byte gives a file of 16 MiB + 11 bytes without
    // producing the content in between.
    out.seekp((16 << 20) + 10);
    out.put('x');
  }
  EXPECT_FALSE(form->OpenFile(huge.string()));
  EXPECT_EQ(form->GetFormulaText(), "f = 1 \xC2\xB0");
}

TEST_F(FormulaEditorTest, StatusPanes) {
  form->SetVariableNames("");
  // The form is never shown here, so isVisible() would be false for every pane; isHidden() reports
  // the pane's own state.
  EXPECT_TRUE(form->StatusPane_Vars()->isHidden());
  form->SetVariableNames("x, z");
  EXPECT_FALSE(form->StatusPane_Vars()->isHidden());
  EXPECT_EQ(form->StatusPane_Vars()->text().toStdString(), "Variables: x, z");

  type("ab\ncdef");
  putCaret(5);
  EXPECT_EQ(form->StatusPane_Line()->text().toStdString(), "    2:  3");

  form->ShowParserMessage("Curve too short");
  EXPECT_EQ(message(), "Curve too short");

  // The text is trimmed, belongs to no file and counts as modified until the flag is reset.
  form->SetFormula("  x*2 \n", "x");
  EXPECT_EQ(form->GetFormulaText(), "x*2");
  EXPECT_FALSE(form->HasFile());
  EXPECT_EQ(form->VariableNames(), "x");
  EXPECT_TRUE(form->IsFormulaModified());
  form->ResetFormulaModified();
  EXPECT_FALSE(form->IsFormulaModified());
}

TEST_F(FormulaEditorTest, Modes) {
  EXPECT_EQ(form->windowTitle().toStdString(), ProgramIdentity().ProgramName);
  EXPECT_TRUE(form->OkButton()->isHidden());
  EXPECT_TRUE(form->HelpButton()->isHidden());
  EXPECT_EQ(form->CancelButton()->text().toStdString(), "Close");

  form->SetMode(1, 1234);
  EXPECT_EQ(form->HelpContext(), 1234);
  EXPECT_FALSE(form->OkButton()->isHidden());
  EXPECT_EQ(form->CancelButton()->text().toStdString(), "Cancel");
  EXPECT_FALSE(form->Action_File_About()->isVisible());
  EXPECT_FALSE(form->Action_File_Help()->isVisible());
  EXPECT_TRUE(form->Action_Proc_Calc()->isVisible());

  QWidget host;
  // The host owns this editor and deletes it at the end of the test.
  auto* embedded = new Editor(&host);
  embedded->SetMode(4, -1);
  EXPECT_EQ(embedded->HelpContext(), 0);
  EXPECT_FALSE(embedded->isWindow());
  EXPECT_TRUE(embedded->Memo_Results()->isHidden());
  EXPECT_FALSE(embedded->Action_Proc_Calc()->isVisible());
  EXPECT_EQ(embedded->Splitter()->handleWidth(), 0);
  // Showing the host is enough: the embedded editor appears with it and needs no show() of its
  // own.
  host.show();
  EXPECT_TRUE(embedded->isVisible());
  // Escape and Cancel do nothing to an embedded editor.
  embedded->reject();
  EXPECT_TRUE(embedded->isVisible());
}

TEST_F(FormulaEditorTest, VerifyOnOk) {
  struct Case {
    std::string Text, Vars;
    int Answer;
    bool Accepted;
    std::string Question;  // "" when none is asked
  };
  const std::string err = "Formula: Reference not found (x)";
  // The first case would be refused if a question came up, since its answer is Cancel. The last
  // two differ only in the variable names, which change the wording of the question.
  const std::vector<Case> cases = {
      {"2*3", "", platform::mbCancel, true, ""},
      {"x*3", "", platform::mbCancel, false, "Error in formula. Save anyway or cancel?\n" + err},
      {"x*3", "", platform::mbOK, true, "Error in formula. Save anyway or cancel?\n" + err},
      {"x*3", "x", platform::mbOK, true,
       "Error in formula. Probably because runtime variables are not defined.\nProceed anyway or cancel?\n" + err},
  };
  for (const Case& c : cases) {
    Editor f;
    f.SetMode(1, -1);
    f.VerifyOnOK = true;
    f.SetFormula(c.Text, c.Vars);
    f.show();
    ui.Messages.clear();
    // Assigning replaces the queue, so the answer left over from a case without a question cannot
    // reach the next one.
    ui.Answers = {c.Answer};
    // -1 is neither Accepted nor Rejected, so a later Accepted can only come from the click.
    f.setResult(-1);
    f.OkButton()->click();
    EXPECT_EQ(f.result() == QDialog::Accepted, c.Accepted) << c.Text;
    EXPECT_EQ(f.isVisible(), !c.Accepted) << c.Text;
    EXPECT_EQ(ui.Messages.empty() ? std::string() : ui.Messages.front(), c.Question);
  }
}

TEST_F(FormulaEditorTest, InitialFolderIsRemembered) {
  const fs::path sub = dir / "scripts";
  fs::create_directories(sub);
  const fs::path file = sub / "s.txt";
  std::ofstream(file) << "1";
  form->OpenFile(file.string());
  // The folder is read from the ini file only after the form is gone, and the second editor has to
  // pick it up while it is being built.
  form.reset();
  EXPECT_EQ(OpenUserIniFile()->ReadString("FormulaEditor", "InitialDir", ""), sub.string() + "/");
  Editor again;
  EXPECT_EQ(again.InitialDir(), sub.string() + "/");
}

}  // namespace
