/*
 * Drives the import control file editor as a user would: typing, saving, opening, dropping files,
 * closing and using the keyboard. The fixture redirects the user's configuration to a temporary
 * folder, queues the answers to message boxes in a scripted UI and opens a TestEditor, whose file
 * dialogs take their names from a list. Tests then compare the editor's text, its modified state,
 * the recent lists, the files on disk and the text that GetDesktopICFText hands to an import.
 * Settings have to be written before the editor opens, or be followed by an explicit update call.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "foundation/files/inifile.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/ui/recent.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "transfer/ui/tests/ui_test_support.h"
#include "transfer/core/prefs.h"
#include "transfer/ui/ctrl_editor.h"
#include "transfer/ui/ctrl_styler.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

using ScriptedUI = kelo::testing::TQueuedAnswerUI;

// The editor with its file dialogs answered by the test.
class TestEditor : public TForm_ImportCtrl {
 public:
  using TForm_ImportCtrl::TForm_ImportCtrl;
  std::vector<std::string> NextFiles;  // taken in order; none left: cancelled
  std::vector<TIcfFileDialogRequest> Requests;

 protected:
  // The request is recorded before it is answered, so a cancelled dialog can be inspected too. On
  // cancel Name keeps the value the caller gave it.
  bool ExecuteFileDialog(const TIcfFileDialogRequest& R, std::string& Name) override {
    Requests.push_back(R);
    if (NextFiles.empty()) return false;
    Name = NextFiles.front();
    NextFiles.erase(NextFiles.begin());
    return true;
  }
};

std::string ReadFile(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& P, const std::string& S) {
  std::ofstream out(P, std::ios::binary);
  out << S;
}

// Lines are joined by a plain \n whatever the file used, and the text has no break after the last
// line.
std::string Text(const TestEditor& E) { return E.Editor()->toPlainText().toStdString(); }

class CtrlEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    dir = fs::temp_directory_path() / ("kelo_ctrl_editor_" + std::to_string(::getpid()));
    // Clears what an earlier, aborted run with the same process id may have left, since stale
    // settings would change which file the editor opens.
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "global");
    fs::create_directories(dir / "data");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadConfig = old != nullptr;
    if (old) oldConfig = old;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // Has to follow the setenv above, or the setting would go to the user's own configuration
    // instead of the temporary one.
    OpenUserIniFile()->WriteString("Wek", "ImportCtrlDir", (dir / "global").string());
    previousUI = &platform::UIServices();
    platform::SetUIServices(&ui);
  }
  void TearDown() override {
    // An editor that was closed and has freed itself leaves the QPointer null, and deleting null
    // does nothing. This comes first so that the editor is gone before the UI services and the
    // folders it uses.
    delete form.data();
    SetSaveBeforeReplaceHook(nullptr);
    // The services are put back as they were, but a pointer to this fixture's own ui would dangle
    // after the test, so null is set in that case.
    platform::SetUIServices(previousUI == &ui ? nullptr : previousUI);
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
  }
  TestEditor& Open() {
    // The editor has no parent. The QPointer follows its life, so a test can see that closing
    // really destroyed it.
    form = new TestEditor;
    form->resize(640, 600);
    form->show();  // initialises
    return *form;
  }
  // As the user types it (the text counts as modified).
  void SetText(const std::string& T) {
    // Replacing a selection is an ordinary edit. QPlainTextEdit's setPlainText would reset the
    // modified flag that several tests depend on.
    form->Editor()->selectAll();
    form->Editor()->insertPlainText(QString::fromStdString(T));
  }

  fs::path dir;
  ScriptedUI ui;
  platform::IUIServices* previousUI = nullptr;
  bool hadConfig = false;
  std::string oldConfig;
  QPointer<TestEditor> form;
};

// Compared character by character: the lines that look empty hold one space each, and the keys
// appear in the order the editor writes them.
const char* const kTemplate =
    "; ***********************************************************\n"
    "; *\n"
    "; * Tumlex - Import Control File\n"
    "; *\n"
    "; ***********************************************************\n"
    " \n"
    "; Annotation\n"
    "SourceDesc=KELO_ImportControlFile\nAuthor=\nComment1=\nComment2=\n \n"
    "; ICF Specific\n"
    "Extension=*\nSpecifier=\nLine=1\nStartLine=\nLastLine=\nLastLineModus=\n \n"
    "; General Control\n"
    "StartString_Absc=\nEndString_Absc=\nStartString_Data=\nEndString_Data=\nSkipFirstRow=false\n"
    "SkipFirstColumn=false\nSingleColDataType=\nMatLab_DatasetDesc=\nWantsDialog=false\nWantsParameterDialog=false\n \n"
    "; Pre-Scaling\n"
    "Data_xScale=\nData_xShift=\nData_vScale=\nData_vShift=\nData_Phase_t=\nData_Phase_x=\nData_Phase_Angle=\n"
    "Data_Conjugate=false\n \n"
    "; Data Conversion\n"
    "Data_Format=\nData_LevelType=Peak\nData_LevelRef=\nData_Domain=Other\nData_IsContPhase=false\n"
    "Data_Phase_AngularFormat=degree\nData_AbscUnit=\nData_BaseUnit=\nData_Legend=\n \n"
    "; Processing\n"
    "Proc_Formula=\n \n"
    "; Post-Scaling\n"
    "Scaling_x=\nScaling_xShift=\nScaling_y=\nScaling_yShift=\nScaling_v=\nScaling_vdB=\nScaling_vShift=\n"
    "Scaling_Phase_t=\nScaling_Phase_x=\nScaling_Phase_Angle=\nScaling_Conjugate=false\n \n"
    "; Parameters\n"
    "Param_Coord_x1=\nParam_Coord_x2=\nParam_Coord_x3=\nParam_Drv=\nParam_Param=\nParam_Coord_Type=Cartesian\n"
    "Param_Coord_Top=\nParam_Coord_Front=\nParam_Coord_AngularFormat=degree\nParam_DrvIsRms=false\n \n"
    "; Graph View\n"
    "Graph_Type=Cartesian\nGraph_Caption=\nGraph_Info=\nGraph_xAxis_Units=\nGraph_xAxis_Legend=\n"
    "Graph_xAxis_Range=\nGraph_xAxis_Type=Linear\nGraph_yAxis_Units=\nGraph_yAxis_Legend=\nGraph_yAxis_Range=\n"
    "Graph_yAxis_Type=Linear\nGraph_zAxis_Units=\nGraph_zAxis_Legend=\nGraph_zAxis_Range=\nGraph_zAxis_Type=Linear\n"
    "Graph_BodeType=Real\nGraph_Param_AsYAxis=x1\n \n \n";

}  // namespace

TEST_F(CtrlEditorTest, NewEditorShowsTheTemplateUnmodified) {
  TestEditor& E = Open();
  std::string Expected = kTemplate;
  Expected.pop_back();  // the memo's text has no break after its last line
  EXPECT_EQ(Text(E), Expected);
  EXPECT_FALSE(E.Modified());
  EXPECT_EQ(E.FieldStatus()->text().toStdString(), "");
  // Showing the editor is enough to make it the one that the free functions work with.
  EXPECT_EQ(ImportCtrlEditor(), &E);
  // The template is a valid control text as it stands.
  EXPECT_TRUE(E.CheckSyntax());
  EXPECT_TRUE(ui.Messages.empty());
  E.Editor()->insertPlainText("x");
  EXPECT_EQ(E.FieldStatus()->text().toStdString(), "MOD");
  // The picture is taken only when the variable names a folder, and it shows the editor in its
  // modified state, after the x was typed.
  if (const char* Snap = std::getenv("KELO_UI_SNAPSHOTS")) E.grab().save(QString(Snap) + "/ctrl_editor.png");
}

TEST_F(CtrlEditorTest, ControlTextLeadsWithNameAndLinkFilter) {
  TestEditor& E = Open();
  // The blank lines and the spaces around the key check that the text is trimmed at both ends
  // before it is put behind the two header lines.
  SetText("\n  Data_Format=Real \n\n");
  // Without a file name a quoted placeholder is used, while a real name follows unquoted. The
  // header is separated by CR LF, not by the editor's \n.
  EXPECT_EQ(E.GetControlText(),
            "ICF_Filename='(unknown file)'\r\n\r\nDesktopCheckWithLinkFilter=false\r\nData_Format=Real");
  E.SetFileName("/data/box.txt");
  E.Check_WithLinkFilter()->setChecked(true);
  EXPECT_EQ(E.GetControlText(), "ICF_Filename=/data/box.txt\r\n\r\nDesktopCheckWithLinkFilter=true\r\nData_Format=Real");
}

TEST_F(CtrlEditorTest, CheckReportsWrongKeysAndBlocksImports) {
  TestEditor& E = Open();
  struct Case {
    const char* Text;
    bool LinkFilter;
    bool Valid;
    const char* MessagePart;
  };
  // The link filter changes what counts as valid: Graph_Type=Polar alone passes without it and
  // fails with it, because the filter then needs a value such as Extension to match on.
  const Case Cases[] = {
      {"Data_Format=Real\nGraph_Type=Polar", false, true, ""},
      {"Data_Format=Realistic", false, false, "Format error in \"Data_Format\""},
      {"WantsDialog=maybe", false, false, "Format error in \"WantsDialog\""},
      {"Graph_Type=Polar", true, false, "Please specify one of the following values"},
      {"Graph_Type=Polar\nExtension=txt", true, true, ""},
  };
  for (const Case& C : Cases) {
    ui.Messages.clear();
    SetText(C.Text);
    E.Check_WithLinkFilter()->setChecked(C.LinkFilter);
    // A value that is neither empty nor valid shows that the function writes its argument in both
    // outcomes: the control text on success, an empty string on failure.
    std::string T = "stale";
    EXPECT_EQ(GetDesktopICFText(T), C.Valid) << C.Text;
    if (C.Valid) {
      EXPECT_EQ(T, E.GetControlText());
      EXPECT_TRUE(ui.Messages.empty()) << C.Text;
    } else {
      EXPECT_EQ(T, "");
      // ASSERT rather than EXPECT, since the next line reads the first message and would be out of
      // range if none had been shown.
      ASSERT_EQ(ui.Messages.size(), 1u) << C.Text;
      EXPECT_NE(ui.Messages[0].find(C.MessagePart), std::string::npos) << ui.Messages[0];
    }
  }
  // A minimized editor still controls imports; a hidden one does not.
  SetText("Graph_Type=Polar");
  E.Check_WithLinkFilter()->setChecked(false);
  E.showMinimized();
  std::string M;
  EXPECT_TRUE(GetDesktopICFText(M));
  EXPECT_NE(M.find("Graph_Type=Polar"), std::string::npos);
  E.showNormal();
  SetText("Data_Format=Realistic");
  // The text at this point has a wrong format. That the call still succeeds with an empty result
  // shows that a hidden editor's text is not even checked.
  E.hide();
  std::string T = "stale";
  EXPECT_TRUE(GetDesktopICFText(T));
  EXPECT_EQ(T, "");
}

TEST_F(CtrlEditorTest, OpensOverTheMainWindowsMiddle) {
  // The whole screen: the editor is not as tall as it but narrower, so it goes to the middle
  // across and stays inside top to bottom.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Main fills the available screen area, so its middle is known and the expected position doesn't
  // depend on the screen size.
  QWidget Main;
  Main.setGeometry(screen);
  Main.show();
  ShowImportCtrlEditor(&Main);
  TForm_ImportCtrl* E = ImportCtrlEditor();
  ASSERT_NE(E, nullptr);
  ASSERT_LT(E->frameGeometry().width(), screen.width());
  // Two pixels of slack allow for the rounding of both centres when a width is even.
  EXPECT_LE(std::abs(E->frameGeometry().center().x() - Main.frameGeometry().center().x()), 2);
  EXPECT_TRUE(screen.contains(E->frameGeometry().topLeft()));
  // This editor was made by ShowImportCtrlEditor and not by Open, so TearDown doesn't know it and
  // the test has to delete it.
  delete E;
}

TEST_F(CtrlEditorTest, NoEditorMeansNoDesktopText) {
  std::string T = "stale";
  // True with an empty text means that nothing overrides the import. False is kept for a text with
  // errors, which blocks it.
  EXPECT_TRUE(GetDesktopICFText(T));
  EXPECT_EQ(T, "");
  EXPECT_TRUE(QueryCloseImportCtrlEditor());
  // The extension is compared without regard to case, so KeLi counts as keli.
  EXPECT_TRUE(IsAutomaticICFFile("/x/a.KeLi"));
  EXPECT_FALSE(IsAutomaticICFFile("/x/a.txt"));
  EXPECT_FALSE(IsAutomaticICFFile(""));
}

TEST_F(CtrlEditorTest, SaveWritesCrLfAndKeepsTheOldFileOnFailure) {
  TestEditor& E = Open();
  const fs::path F = dir / "data" / "box.txt";
  SetText("Data_Format=Real\nGraph_Type=Polar");
  E.NextFiles = {F.string()};
  ASSERT_TRUE(E.Save());  // no name yet: the desktop save dialog
  ASSERT_EQ(E.Requests.size(), 1u);
  EXPECT_TRUE(E.Requests[0].Save);
  EXPECT_EQ(E.Requests[0].FilterIndex, 1);
  EXPECT_EQ(E.Requests[0].DefaultExt, "txt");
  // The editor's single \n becomes CR LF, and the last line gets an ending it didn't have in the
  // editor.
  EXPECT_EQ(ReadFile(F), "Data_Format=Real\r\nGraph_Type=Polar\r\n");
  EXPECT_EQ(E.FileName(), F.string());
  EXPECT_FALSE(E.Modified());
  // Plain control files go to the second recent list and automatic ones, with the keli extension,
  // to the first.
  EXPECT_EQ(E.FileRecentMenu()->Files2(), std::vector<std::string>{F.string()});

  // A save that fails leaves the file whole, the text modified and an error shown by the caller.
  SetText("Data_Format=Complex");
  // The hook throws before the old file is replaced, so the new content must not have touched it
  // by then.
  SetSaveBeforeReplaceHook([](const std::string&) { throw std::runtime_error("disk full"); });
  EXPECT_THROW(E.Save(), std::exception);
  EXPECT_EQ(ReadFile(F), "Data_Format=Real\r\nGraph_Type=Polar\r\n");
  EXPECT_TRUE(E.Modified());
  SetSaveBeforeReplaceHook(nullptr);

  // Opening reads the file back.
  E.SetModified(false);
  E.LoadFile(F.string());
  // This is the content of the first save, since the failed one wrote nothing. The closing CR LF
  // doesn't come back as an extra empty line.
  EXPECT_EQ(Text(E), "Data_Format=Real\nGraph_Type=Polar");
  // A file that cannot be read leaves text and name as they were.
  SetText("mine");
  EXPECT_THROW(E.LoadFile((dir / "missing.txt").string()), std::exception);
  EXPECT_EQ(Text(E), "mine");
  EXPECT_EQ(E.FileName(), F.string());
}

TEST_F(CtrlEditorTest, SaveKindsChooseExtensionListAndFolders) {
  TestEditor& E = Open();
  WriteImportCtrlDirRecent((dir / "data").string());
  // Automatic file for a data folder: "keli" added, automatic list, recent folder follows.
  fs::create_directories(dir / "other");
  E.NextFiles = {(dir / "other" / "speaker").string()};
  ASSERT_TRUE(E.SaveDialog(icfk_AutoFolder));
  EXPECT_EQ(E.Requests.back().FilterIndex, 2);
  EXPECT_EQ(E.Requests.back().DefaultExt, "keli");
  // The dialog starts in the recent folder set above, not in the folder that the chosen name
  // points to.
  EXPECT_EQ(E.Requests.back().InitialFolder, (dir / "data").string());
  EXPECT_TRUE(fs::exists(dir / "other" / "speaker.keli"));
  EXPECT_EQ(E.FileRecentMenu()->Files1(), std::vector<std::string>{(dir / "other" / "speaker.keli").string()});
  // Choosing other/speaker has moved the recent folder from data to other. The global save further
  // down must then leave it at other.
  std::string Recent;
  ReadImportCtrlDirRecent(Recent);
  EXPECT_EQ(Recent, (dir / "other").string());

  // Automatic file in the global folder: starts there and leaves the recent folder alone.
  E.NextFiles = {(dir / "global" / "all.keli").string()};
  ASSERT_TRUE(E.SaveDialog(icfk_AutoGlobal));
  EXPECT_EQ(E.Requests.back().InitialFolder, (dir / "global").string());
  ReadImportCtrlDirRecent(Recent);
  EXPECT_EQ(Recent, (dir / "other").string());
  std::string Last;
  ReadImportCtrlFilename(Last);
  // The last file name is remembered for a global file too, although the recent folder isn't
  // changed.
  EXPECT_EQ(Last, (dir / "global" / "all.keli").string());
  EXPECT_EQ(E.StatusPane_Text()->text().toStdString(), TForm_ImportCtrl::GlobalFolderText);
}

TEST_F(CtrlEditorTest, GlobalFolderStatusIgnoresTrailingDelimiterAndCase) {
  const std::string Global = (dir / "global").string();
  struct Case {
    std::string Setting;
    std::string File;
    bool Shown;
  };
  // The folder has to match as a whole: a trailing slash or backslash and the case don't count,
  // but a file in a subfolder isn't in the global folder.
  const Case Cases[] = {
      {Global, Global + "/a.keli", true},
      {Global + "/", Global + "/a.keli", true},
      {Global + "\\", Global + "/a.keli", true},
      {Global, (dir / "GLOBAL").string() + "/a.keli", true},
      {Global, Global + "/sub/a.keli", false},
      {Global, "", false},
  };
  TestEditor& E = Open();
  for (const Case& C : Cases) {
    OpenUserIniFile()->WriteString("Wek", "ImportCtrlDir", C.Setting);
    // An open editor has to be told that the setting changed. Without this call the following
    // SetFileName could be judged by the previous case's folder.
    UpdateImportCtrlEditorFolder();
    E.SetFileName(C.File);
    EXPECT_EQ(!E.StatusPane_Text()->text().isEmpty(), C.Shown) << C.Setting << " " << C.File;
  }
}

TEST_F(CtrlEditorTest, ClosingAModifiedEditorAsks) {
  TestEditor& E = Open();
  SetText("Graph_Type=Polar");
  // One answer for the query and one for close(), because each asks for itself. Both are used up,
  // which the count of two messages confirms.
  ui.Answers = {platform::mbCancel, platform::mbCancel};
  EXPECT_FALSE(QueryCloseImportCtrlEditor());
  EXPECT_FALSE(E.close());
  EXPECT_TRUE(E.isVisible());
  ASSERT_EQ(ui.Messages.size(), 2u);
  EXPECT_NE(ui.Messages[0].find("Import Control File (Desktop-ICF)\nSave changes?"), std::string::npos);
  EXPECT_NE(ui.Messages[0].find("(new file)"), std::string::npos);

  // Yes with a cancelled save dialog keeps it open too; No lets it go and frees it.
  ui.Answers = {platform::mbYes};
  EXPECT_FALSE(E.close());
  ui.Answers = {platform::mbNo};
  EXPECT_TRUE(E.close());
  // The closed editor is deleted through a deferred delete event. No event loop runs in the test,
  // so the event is delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(ImportCtrlEditor(), nullptr);
}

TEST_F(CtrlEditorTest, RecentListsAndLastFileSurviveTheEditor) {
  const fs::path A = dir / "data" / "a.txt";
  const fs::path B = dir / "data" / "b.keli";
  WriteFile(A, "Graph_Type=Polar\r\n");
  WriteFile(B, "Extension=txt\r\n");
  {
    TestEditor& E = Open();
    E.NextFiles = {A.string(), B.string()};
    ASSERT_TRUE(E.OpenFileDialog(false));
    ASSERT_TRUE(E.OpenFileDialog(false));
    EXPECT_EQ(E.Requests[0].FilterIndex, 1);
    // The first file was opened from a nameless editor and the second while a.txt was current, and
    // neither selects the automatic filter.
    EXPECT_EQ(E.Requests[1].FilterIndex, 1);
    // No answer is queued because a text just loaded isn't modified and closing it asks nothing.
    ASSERT_TRUE(E.close());
    // The first editor has to be gone before the next Open, so that what the second one shows
    // comes from the stored settings.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TestEditor& E = Open();
  EXPECT_EQ(E.FileName(), B.string());  // the last file opens again
  EXPECT_EQ(Text(E), "Extension=txt");
  EXPECT_EQ(E.FileRecentMenu()->Files1(), std::vector<std::string>{B.string()});
  EXPECT_EQ(E.FileRecentMenu()->Files2(), std::vector<std::string>{A.string()});

  // A recent file that is gone runs the open dialog instead.
  fs::remove(A);
  std::string New = "x";
  E.OpenRecentFile(A.string(), New);
  // The count is 1 because this editor has shown no other dialog. NextFiles is empty, so the
  // dialog is cancelled and New is cleared from its x.
  EXPECT_EQ(E.Requests.size(), 1u);
  EXPECT_EQ(New, "");
  EXPECT_EQ(E.Requests[0].FilterIndex, 2);  // the current file is automatic
}

TEST_F(CtrlEditorTest, DroppedFileIsLoadedAfterAsking) {
  TestEditor& E = Open();
  const fs::path F = dir / "data" / "drop.keli";
  WriteFile(F, "Extension=dat\r\n");
  SetText("unsaved");
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(F.string()))});
  // DropFiles returns true even when the user cancels: the drop counts as handled, so the editor
  // must not insert the file's address as text.
  auto drop = [&] { EXPECT_TRUE(E.Editor()->DropFiles(&Data)); };
  ui.Answers = {platform::mbCancel};
  drop();
  EXPECT_EQ(Text(E), "unsaved");
  ui.Answers = {platform::mbNo};
  drop();
  EXPECT_EQ(Text(E), "Extension=dat");
  EXPECT_EQ(E.FileName(), F.string());
  EXPECT_EQ(E.FileRecentMenu()->Files1(), std::vector<std::string>{F.string()});
}

TEST_F(CtrlEditorTest, MemoMenuAndOtherClipboardKeys) {
  TestEditor& E = Open();
  std::vector<std::string> Captions;
  for (QAction* A : E.PopupMenu_Editor()->actions())
    if (!A->isSeparator()) Captions.push_back(A->text().toStdString());
  EXPECT_EQ(Captions, (std::vector<std::string>{"&Undo", "&Copy", "Copy(Ctrl+Ins)", "Cu&t", "Cut (Ctrl+Del)", "&Paste",
                                                "Paste (Shift+Ins)", "&Delete", "Select al&l"}));
  SetText("Graph_Type=Polar");
  E.Editor()->setFocus();
  E.Editor()->selectAll();
  QTest::keyClick(E.Editor(), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Graph_Type=Polar");
  // Moving the cursor also drops the selection. With everything still selected, Return would
  // replace the text instead of adding a line.
  E.Editor()->moveCursor(QTextCursor::End);
  QTest::keyClick(E.Editor(), Qt::Key_Return);
  QTest::keyClick(E.Editor(), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Text(E), "Graph_Type=Polar\nGraph_Type=Polar");
  E.Editor()->selectAll();
  QTest::keyClick(E.Editor(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Text(E), "");
}
