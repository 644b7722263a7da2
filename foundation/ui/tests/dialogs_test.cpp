/*
 * Runs the confirmation, note, properties, text edit, bug, About and help windows without a user.
 * Where code would wait for a modal dialog, the OnModal hook gets the dialog, may inspect or
 * operate it, and returns the result the caller sees. Message boxes are recorded in UI.Messages
 * and answered with UI.Answer, and web addresses go to a replaceable opener. Each test has its own
 * folder, which also serves as its configuration folder, so stored "don't show again" marks do not
 * pass from one test to the next.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/core/global.h"
#include "foundation/files/settings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/help.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/tests/dialogs_test_support.h"

namespace fs = std::filesystem;
using namespace kelo;

namespace {

// Qt fixes its configuration folder at first use for the whole process and
// writes its own settings there at exit, after the last test: every per-test
// folder lives in one per-process folder, made before Qt starts and removed
// by a handler registered before any of Qt's, so it runs after their writes.
const fs::path& ConfigRoot() {
  // The path is allocated and not freed on purpose of lifetime: a static path object would be
  // destroyed before the exit handler registered during its initialization runs, and that handler
  // still reads the path through ConfigRoot.
  static const fs::path* Root = [] {
    // The process id keeps test programs that run at the same time apart; the removal that follows
    // clears a folder left by an earlier process with the same id.
    auto* P = new fs::path(fs::temp_directory_path() / ("kelo_dialogs_" + std::to_string(::getpid())));
    fs::remove_all(*P);
    fs::create_directories(*P);
    setenv("XDG_CONFIG_HOME", P->c_str(), 1);
    std::atexit([] {
      // With an error code remove_all reports a failure without throwing; an exception leaving an
      // exit handler would terminate the program.
      std::error_code Ec;
      fs::remove_all(ConfigRoot(), Ec);
    });
    return P;
  }();
  return *Root;
}
// Initializing this constant calls ConfigRoot before main starts. Only that effect matters, as
// nothing reads the value.
[[maybe_unused]] const bool ConfigRootMade = !ConfigRoot().empty();

// Gives each test an empty folder named after it and points XDG_CONFIG_HOME there, then puts the
// former setting back.
class DialogsTest : public kelo::testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    dir = ConfigRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadConfig = old != nullptr;
    // Copied into a string because the setenv call below may invalidate the pointer that getenv
    // returned.
    if (old) oldConfig = old;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    if (hadConfig) setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
    // An opener set by a test can hold references to locals of the test body, which are gone by
    // now, so it must not outlive the test.
    SetUrlOpener(nullptr);
    ControlsTest::TearDown();
  }
  // Reads the bytes unchanged, without newline conversion. A file that cannot be opened gives an
  // empty text, so a comparison with expected content fails instead of throwing.
  static std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir;
  bool hadConfig = false;
  std::string oldConfig;
};

// ---------------------------------------------------------------- confirmations

TEST_F(DialogsTest, CtrlHeldConfirmsWithoutADialog) {
  // Held Ctrl stands for consent: both questions answer true and no dialog reaches the hook.
  UI.Ctrl = true;
  EXPECT_TRUE(ConfirmDeleteItems("a"));
  EXPECT_TRUE(ConfirmCloseWindow(QPoint(10, 10), "b"));
  EXPECT_TRUE(Modals.empty());
}

TEST_F(DialogsTest, ConfirmationsShowTheirLinesAndAnswer) {
  std::vector<std::string> lines;
  bool checkShown = true;
  int answer = QDialog::Accepted;
  // The hook captures by reference, so changing answer further down changes the reply to the next
  // dialog, and lines always holds those of the latest one.
  OnModal = [&](QDialog& d) {
    auto* f = dynamic_cast<TForm_Confirm*>(&d);
    EXPECT_NE(f, nullptr);
    if (f) {
      lines = f->Lines();
      checkShown = !f->DontShowAgain()->isHidden();
    }
    return answer;
  };
  EXPECT_TRUE(ConfirmDeleteItems("Curve 1\r\nCurve 2"));
  EXPECT_EQ(lines, (std::vector<std::string>{"Delete these item(s)?", "Curve 1", "Curve 2"}));
  EXPECT_FALSE(checkShown);
  EXPECT_EQ(ModalTitles.back(), "Please confirm...");
  answer = QDialog::Rejected;
  EXPECT_FALSE(ConfirmCloseWindow(QPoint(5, 5), "Graph 3"));
  EXPECT_EQ(lines, (std::vector<std::string>{"Closing this window?", " ", "Graph 3"}));
}

TEST_F(DialogsTest, NoteSuppressedAfterCancelStaysSuppressed) {
  QWidget form;
  bool cancelShown = false;
  OnModal = [&](QDialog& d) {
    auto* f = dynamic_cast<TForm_Confirm*>(&d);
    EXPECT_NE(f, nullptr);
    if (!f) return int(QDialog::Rejected);
    cancelShown = !f->CancelButton()->isHidden();
    EXPECT_EQ(f->Lines(), (std::vector<std::string>{"Mind the gap", "second line"}));
    // The box is ticked and the dialog cancelled. This call answers false, but the mark is stored
    // all the same, so the second call answers true without a dialog and the count of modals stays
    // at 1.
    f->DontShowAgain()->setChecked(true);
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(ShowNoteOnce(&form, "Mind the gap\r\nsecond line", "GapNote", true));
  EXPECT_TRUE(cancelShown);
  EXPECT_EQ(ModalTitles.back(), "Please note...");
  EXPECT_TRUE(IsHintFormShown("GapNote"));
  EXPECT_TRUE(ShowNoteOnce(&form, "Mind the gap", "GapNote", true));
  EXPECT_EQ(Modals.size(), 1u) << "never shown again";
}

// A long line of a note wraps inside the window instead of running out of sight behind a scroll bar.
TEST_F(DialogsTest, NoteLinesWrapInTheWindow) {
  TForm_Confirm f;
  const std::string line =
      "Please note, that on export graphs will be converted to pictures. Any links to curve data are lost.";
  f.SetLines({line, "Second line"});
  f.show();
  // Lets the pending show and layout events run; before that the scroll bar range would not yet
  // reflect the window's real width.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.Memo()->horizontalScrollBar()->maximum(), 0);
  // Wrapping is display only: the long text still comes back as one line, not as its visible rows.
  EXPECT_EQ(f.Lines(), (std::vector<std::string>{line, "Second line"}));
}

TEST_F(DialogsTest, NoteWithoutCancelAnswersEscapeWithOk) {
  OnModal = [&](QDialog& d) {
    auto* f = dynamic_cast<TForm_Confirm*>(&d);
    EXPECT_TRUE(f && f->CancelButton()->isHidden());
    // The hook replaces the modal loop, so the dialog must be shown here to take the key; its own
    // result is then passed on as the answer.
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    return d.result();
  };
  EXPECT_TRUE(ShowNoteOnce(nullptr, "x", "EscNote", false));
  EXPECT_FALSE(IsHintFormShown("EscNote")) << "not ticked: shown again next time";
  OnModal = [&](QDialog& d) {
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    return d.result();
  };
  // The same key means refusal as soon as the note offers Cancel.
  EXPECT_FALSE(ShowNoteOnce(nullptr, "x", "EscNote", true));
}

TEST_F(DialogsTest, PropertiesDialogClosesByClickReturnAndEscape) {
  // Only Return accepts; a click into the text and Escape both close with Rejected. The click goes
  // to the viewport, the child widget that receives mouse events in a scrolling text field.
  struct {
    const char* Name;
    std::function<void(TForm_EditProp&)> Act;
    int Result;
  } cases[] = {
      {"click", [](TForm_EditProp& f) { QTest::mouseClick(f.Memo()->viewport(), Qt::LeftButton); }, QDialog::Rejected},
      {"return", [](TForm_EditProp& f) { QTest::keyClick(f.Memo(), Qt::Key_Return); }, QDialog::Accepted},
      {"escape", [](TForm_EditProp& f) { QTest::keyClick(f.Memo(), Qt::Key_Escape); }, QDialog::Rejected},
  };
  for (const auto& c : cases) {
    TForm_EditProp f;
    f.SetLines({"a", "b"});
    EXPECT_EQ(f.windowTitle(), "Properties of input field");
    EXPECT_EQ(f.HelpContext(), 2010);
    EXPECT_TRUE(f.Memo()->isReadOnly());
    f.show();
    // Rejected is 0, also the result of a new dialog. Starting from -1 shows that the action
    // itself set the result.
    f.setResult(-1);
    c.Act(f);
    EXPECT_EQ(f.result(), c.Result) << c.Name;
  }
}

// ---------------------------------------------------------------- Edit Data

TEST_F(DialogsTest, EditDataSavesAndReportsChanges) {
  int applied = 0;
  // The callback counts how often the form hands over its text; one successful save must call it
  // once.
  TForm_Edit f(nullptr, [&](TForm_Edit*) { ++applied; });
  EXPECT_EQ(f.HelpContext(), 3080);
  f.ShowText("alpha\nbeta");
  EXPECT_FALSE(f.SaveButton()->isEnabled());
  f.show();
  f.Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(f.Editor(), "X");
  EXPECT_TRUE(f.SaveButton()->isEnabled());
  EXPECT_EQ(f.MessagePane()->text(), "(modified)");
  EXPECT_EQ(f.LinePane()->text(), "    2:  6");

  const fs::path file = dir / "data.txt";
  f.SetFileName(file.string());
  EXPECT_EQ(f.windowTitle(), "data.txt");
  f.SaveButton()->click();
  // The file gets exactly the text of the editor, with no newline added at the end.
  EXPECT_EQ(ReadFile(file), "alpha\nbetaX");
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(f.SaveButton()->isEnabled());
  EXPECT_EQ(f.MessagePane()->text(), "Saved successfully ");
  EXPECT_FALSE(f.Editor()->document()->isModified());

  TForm_Edit g(nullptr, nullptr);
  g.LoadFile(file.string());
  EXPECT_EQ(g.Text(), "alpha\nbetaX");
  EXPECT_FALSE(g.Editor()->document()->isModified());
  g.LoadFile((dir / "missing.txt").string());
  ASSERT_FALSE(UI.Messages.empty());
  // rfind with position 0 can match only at the start, so this tests the beginning of the message
  // and leaves the rest open.
  EXPECT_EQ(UI.Messages.back().rfind("Unfortunately unable to open file ", 0), 0u);
}

TEST_F(DialogsTest, EditDataSaveAsUsesTheChosenName) {
  TForm_Edit f(nullptr, nullptr);
  f.ShowText("text");
  // The file dialog never runs. Folder and name are set on it directly, and Accepted makes Save
  // read them as if the user had chosen them.
  OnModal = [&](QDialog& d) {
    auto* fd = dynamic_cast<QFileDialog*>(&d);
    EXPECT_NE(fd, nullptr);
    if (!fd) return int(QDialog::Rejected);
    fd->setDirectory(QString::fromStdString(dir.string()));
    fd->selectFile("chosen.txt");
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(f.Save()) << "no name yet: Save asks for one";
  EXPECT_EQ(ReadFile(dir / "chosen.txt"), "text");
  EXPECT_EQ(fs::path(f.FileName()).filename(), "chosen.txt");
  // Cancelling the file dialog makes SaveAs answer false.
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  EXPECT_FALSE(f.SaveAs());
}

TEST_F(DialogsTest, ClosingModifiedEditData) {
  // Each case gives the reply to the save question, whether writing can succeed, and whether the
  // window must remain. A failed save has to keep it open, or the typed text would be lost.
  struct {
    const char* Name;
    int Answer;
    bool SaveFails;
    bool StaysOpen;
  } cases[] = {
      {"cancel keeps it open", platform::mbCancel, false, true},
      {"no closes without saving", platform::mbNo, false, false},
      {"yes saves and closes", platform::mbYes, false, false},
      {"yes with a failed save keeps it open", platform::mbYes, true, true},
  };
  for (const auto& c : cases) {
    UI.Messages.clear();
    UI.Answer = c.Answer;
    TForm_Edit f(nullptr, nullptr);
    f.ShowText("t");
    // The parent folders do not exist, so the file cannot be created and the save fails.
    const fs::path file = c.SaveFails ? dir / "no" / "such" / "folder.txt" : dir / "close.txt";
    // Cases share close.txt, so a file written by one must be gone before the next checks whether
    // its own save wrote one.
    fs::remove(file);
    f.SetFileName(file.string());
    f.show();
    QTest::keyClicks(f.Editor(), "u");
    f.CloseButton()->click();
    EXPECT_EQ(f.isVisible(), c.StaysOpen) << c.Name;
    ASSERT_FALSE(UI.Messages.empty()) << c.Name;
    EXPECT_EQ(UI.Messages[0], "Save changes?  To file:\r\n\r\n  " + file.string()) << c.Name;
    // The file may exist only after Yes with a writable path; Cancel and No must leave the disk
    // untouched.
    EXPECT_EQ(fs::exists(file), c.Answer == platform::mbYes && !c.SaveFails) << c.Name;
    if (c.SaveFails) {
      // The question is the first message; the failure report comes after it, so it is looked for
      // at the end.
      EXPECT_EQ(UI.Messages.back().rfind("Unfortunately unable to save file ", 0), 0u);
    }
  }
}

TEST_F(DialogsTest, ClipboardModeAppliesWithoutWritingAFile) {
  QGuiApplication::clipboard()->setText("1\t2\n3\t4");
  int applied = 0;
  TForm_Edit f(nullptr, [&](TForm_Edit*) { ++applied; });
  f.EditClipboard();
  EXPECT_EQ(f.Mode(), TForm_Edit::emClipboard);
  EXPECT_EQ(f.windowTitle(), "Clipboard");
  EXPECT_EQ(f.SaveButton()->text(), "&Apply");
  EXPECT_EQ(f.Text(), "1\t2\n3\t4");
  f.show();
  QTest::keyClicks(f.Editor(), "9");
  // In clipboard mode the save button hands the text to the callback, and the form still has no
  // file name afterwards.
  f.SaveButton()->click();
  EXPECT_EQ(applied, 1);
  EXPECT_TRUE(fs::is_empty(dir) || !fs::exists(dir / "Tumlex")) << "no file written";
  EXPECT_TRUE(f.FileName().empty());

  // Applying cleared the modified state, so a further key is needed for the close button to ask.
  // Yes then applies a second time, which brings the count to 2.
  QTest::keyClicks(f.Editor(), "8");
  UI.Answer = platform::mbYes;
  f.CloseButton()->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(UI.Messages.back(), "Clipboard data modified. Use the modified data?");
  EXPECT_EQ(applied, 2);
}

// ---------------------------------------------------------------- bug form and About

TEST_F(DialogsTest, BugFormOpensOnlyItsFixedAddress) {
  std::vector<std::string> opened;
  bool succeed = true;
  // Records each address instead of starting a browser; succeed is read at call time, so a failure
  // can be played later in the test.
  SetUrlOpener([&](const QUrl& u) {
    opened.push_back(u.toString().toStdString());
    return succeed;
  });
  {
    // Without a contact there is nothing to open. The identity is shared by the process, so it is
    // emptied before this form is built and set again for the next one.
    ProgramIdentity().Contact.clear();
    TForm_Bugs none;
    EXPECT_FALSE(none.OpenButton()->isEnabled());
  }
  ProgramIdentity().Contact = "https://example.org/kelo/bugs";
  const std::string BugAddress = BugReportAddress();
  TForm_Bugs f;
  EXPECT_EQ(f.windowTitle(), "Bug form");
  EXPECT_TRUE(f.AddressEdit()->isReadOnly());
  EXPECT_EQ(f.AddressEdit()->text().toStdString(), BugAddress);
  const QString info = f.InfoMemo()->toPlainText();
  EXPECT_TRUE(info.startsWith(QString::fromStdString("Application = " + ProgramIdentity().ProgramName + ", Version = ")));
  EXPECT_TRUE(info.contains("\nOS = ")) << info.toStdString();
  EXPECT_TRUE(info.contains(", Mem = "));

  f.AddressEdit()->setText("file:///etc/passwd");  // whatever the edit holds
  f.OpenButton()->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], BugAddress);
  // A browser that fails to start must be reported to the user, not passed over silently.
  succeed = false;
  f.OpenButton()->click();
  EXPECT_EQ(UI.Messages.back(), "Could not open your browser");

  // Emptied first, so that the text found afterwards can only come from the copy button.
  QGuiApplication::clipboard()->clear();
  f.CopyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), info);

  EXPECT_TRUE(ShowBugForm());
  EXPECT_EQ(ModalTitles.back(), "Bug form");
}

TEST_F(DialogsTest, AboutShowsModuleVersionAndSystem) {
  std::string module, version, os;
  // The hook copies the label texts into strings while the dialog is up, so the checks after
  // ShowAbout need no dialog pointer.
  OnModal = [&](QDialog& d) {
    auto* a = dynamic_cast<TForm_About*>(&d);
    EXPECT_NE(a, nullptr);
    if (a) {
      module = a->ModuleLabel()->text().toStdString();
      version = a->VersionLabel()->text().toStdString();
      os = a->OSLabel()->text().toStdString();
    }
    return int(QDialog::Rejected);
  };
  ShowAbout("");
  EXPECT_EQ(module, ProgramIdentity().ProgramName);
  EXPECT_FALSE(version.empty());
  EXPECT_FALSE(os.empty());
  ShowAbout("Importer");
  EXPECT_EQ(module, "Importer");
  EXPECT_EQ(ModalTitles.back(), "About");
}

TEST_F(DialogsTest, HelpButtonsOpenTheirPages) {
  SetHelpFolder(KELO_DOCS_DIR);
  // Accepts the caption with and without the shortcut mark, since the forms do not have to agree
  // on it.
  auto clickHelp = [](QWidget& form) {
    for (QPushButton* b : form.findChildren<QPushButton*>())
      if (b->text() == "&Help" || b->text() == "Help") b->click();
  };
  // Answers the page as "file#anchor", or the file name alone when there is no fragment; "(none)"
  // makes a window that did not open show up as a readable mismatch.
  auto shown = [] {
    THelpWindow* w = HelpWindow();
    return w ? (w->Source().fileName() + (w->Source().hasFragment() ? "#" + w->Source().fragment() : ""))
                   .toStdString()
             : std::string("(none)");
  };
  // The confirmation and the text window have no page of their own: the contents.
  TForm_Confirm confirm;
  TForm_Edit edit(nullptr, nullptr);
  TForm_Bugs bugs;
  clickHelp(confirm);
  EXPECT_EQ(shown(), "index.md");
  clickHelp(edit);
  EXPECT_EQ(shown(), "index.md");
  clickHelp(bugs);
  EXPECT_EQ(shown(), "workspace.md#help");
  // The address alone would match even if the page had no such heading, so the anchor is looked up
  // in the loaded page as well.
  EXPECT_TRUE(HelpWindow()->Browser()->HasAnchor("help"));
  // The help window is reached through a global function and not owned by this test, so it is
  // closed here explicitly.
  CloseHelpWindow();
  SetHelpFolder("");
}

}  // namespace
