/*
 * Drives the balloon import dialog without a user: file and folder choices come from a test
 * subclass, message answers from a queued UI, and modal runs from a scripted runner. Each test
 * gets a fresh folder tree with data files and its own settings folder, both removed afterwards.
 * The usual path is to open the dialog, fill in the folder, extension and control text, read the
 * files, and then check the grid, the OK button and the result. The reader and modal runner hooks
 * are program-wide, so they have to be put back after use.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"
#include "foundation/ui/dialogs.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "transfer/ui/tests/ui_test_support.h"
#include "transfer/core/prefs.h"
#include "transfer/core/stream_file.h"
#include "transfer/ui/balloon_file_dialog.h"
#include "transfer/ui/ctrl_styler.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

using ScriptedUI = kelo::testing::TQueuedAnswerUI;

// Replaces the two chooser calls of the dialog, so no real file dialog opens and the tests can see
// what was asked for.
class TestDialog : public TForm_BallonFileDialog {
 public:
  using TForm_BallonFileDialog::TForm_BallonFileDialog;
  // Each file request takes one name from the front. NextFolder, by contrast, stays set and
  // answers repeated folder requests.
  std::vector<std::string> NextFiles;
  std::string NextFolder;
  struct Request {
    bool Save;
    std::string Filter, Folder, Ext;
  };
  std::vector<Request> Requests;

 protected:
  bool ExecuteFileDialog(bool Save, const std::string& Filter, const std::string& Folder, const std::string& Ext,
                         std::string& Name) override {
    // Recorded before the queue is looked at, so a request that ends as cancelled is kept too.
    Requests.push_back({Save, Filter, Folder, Ext});
    // An empty queue plays the user pressing Cancel; Name is left alone.
    if (NextFiles.empty()) return false;
    Name = NextFiles.front();
    NextFiles.erase(NextFiles.begin());
    return true;
  }
  bool ExecuteFolderDialog(std::string& Folder) override {
    if (NextFolder.empty()) return false;
    Folder = NextFolder;
    return true;
  }
};

// Creates missing parent folders, so a name such as "sub1/v_10.dat" also makes its sub-folder.
// Binary mode keeps line ends exactly as given.
void WriteFile(const fs::path& P, const std::string& S) {
  fs::create_directories(P.parent_path());
  std::ofstream out(P, std::ios::binary);
  out << S;
}

const char* const kData = "100 1\n200 2\n400 3\n800 4\n";

class BalloonDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    // The process id keeps test processes running at the same time out of each other's folder; the
    // removal below clears what an aborted run with the same id left behind.
    dir = fs::temp_directory_path() / ("kelo_balloon_dialog_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Kept apart from the text, since a variable set to an empty string must be restored as empty
    // and not unset. The value is copied before setenv, which may invalidate the pointer from
    // getenv.
    hadConfig = old != nullptr;
    if (old) oldConfig = old;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    previousUI = &platform::UIServices();
    platform::SetUIServices(&ui);
    // Three files in the root, two in each of two sub-folders, and some that never count.
    root = dir / "balloon";
    for (const char* N : {"h_0.dat", "h_30.DAT", "h_60.dat", "sub1/v_10.dat", "sub1/v_20.dat", "sub2/v_30.dat",
                          "sub2/v_40.dat", "notes.txt", ".hidden.dat", "sub1/.h.dat", ".hid/x.dat"})
      WriteFile(root / N, kData);
    // A folder whose name matches the extension: the walker must not list it as a file.
    fs::create_directories(root / "folder.dat");
  }
  void TearDown() override {
    // The dialog goes first, while the UI services, the settings folder and the files it was
    // opened with are still in place.
    dialog.reset();
    SetBalloonFilesReader(nullptr);
    platform::SetUIServices(previousUI == &ui ? nullptr : previousUI);
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
  }
  TestDialog& Open() {
    // The new dialog is built before the assignment destroys the old one. A test that wants to see
    // the old dialog's settings come back must therefore reset it before calling Open again, and
    // references from an earlier Open are dead afterwards.
    dialog = std::make_unique<TestDialog>();
    dialog->Init();
    dialog->resize(620, 500);
    // Shown for real, because isVisible is false for every child of a hidden window.
    dialog->show();
    return *dialog;
  }
  void Prepare(TestDialog& D, const std::string& Ext, bool Sub, const std::string& Icf) {
    D.RootFolderEdit()->setText(QString::fromStdString(root.string()));
    D.Ed_Extension()->setText(QString::fromStdString(Ext));
    D.Check_SubFolders()->setChecked(Sub);
    D.Memo_ICF_Editor()->setPlainText(QString::fromStdString(Icf));
    D.PageControl()->setCurrentIndex(TForm_BallonFileDialog::pg_ReadFiles);
  }
  std::string Cell(TestDialog& D, int R, int C) {
    // A missing item reads as an empty string, so the tests do not tell it from an item without
    // text.
    const QTableWidgetItem* I = D.StringGrid_Files()->item(R, C);
    return I ? I->text().toStdString() : "";
  }

  fs::path dir, root;
  ScriptedUI ui;
  platform::IUIServices* previousUI = nullptr;
  bool hadConfig = false;
  std::string oldConfig;
  std::unique_ptr<TestDialog> dialog;
};

}  // namespace

TEST_F(BalloonDialogTest, WalkerCountsRootOrSubFolderFiles) {
  struct Case {
    const char* Ext;
    bool Sub;
    std::vector<std::string> Names;
  };
  // The order of the names counts in the comparison. "dat" also finds "h_30.DAT"; with sub-folders
  // on, the three files of the root are left out; "*" adds "notes.txt" but still no hidden file;
  // no match gives an empty list.
  const Case Cases[] = {
      {"dat", false, {"h_0.dat", "h_30.DAT", "h_60.dat"}},
      {"dat", true, {"sub1/v_10.dat", "sub1/v_20.dat", "sub2/v_30.dat", "sub2/v_40.dat"}},
      {"*", false, {"h_0.dat", "h_30.DAT", "h_60.dat", "notes.txt"}},
      {"wav", true, {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(FindBalloonFiles(root.string(), C.Ext, C.Sub), C.Names) << C.Ext;
}

TEST_F(BalloonDialogTest, ReadingShowsEachFilesCoordinatesAndEnablesOk) {
  TestDialog& D = Open();
  EXPECT_FALSE(D.OkButton()->isEnabled());
  // An extension typed with star, dot and capitals matches in any case.
  Prepare(D, " *.DAT ", false, "Param_Coord_Type=Spherical\nParam_Coord_x2={filename#1}\n");
  // No reader is set in this test, so the files go through the dialog's default one.
  D.ReadFiles();
  ASSERT_TRUE(ui.Messages.empty()) << ui.Messages[0];
  ASSERT_EQ(D.StringGrid_Files()->rowCount(), 3);
  EXPECT_EQ(Cell(D, 0, 0), "1");
  EXPECT_EQ(Cell(D, 1, 1), "h_30.DAT");
  // {filename#1} takes the number from the file name: "h_30.DAT" gives 30. Grid rows count from 0,
  // while the first column shows numbers from 1.
  EXPECT_NE(Cell(D, 1, 2).find("=30"), std::string::npos) << Cell(D, 1, 2);
  EXPECT_NE(Cell(D, 2, 2).find("=60"), std::string::npos) << Cell(D, 2, 2);
  EXPECT_FALSE(D.NeedsReading());
  EXPECT_TRUE(D.OkButton()->isEnabled());
  EXPECT_FALSE(D.Label_PressEscKey()->isVisible());
  EXPECT_EQ(D.ProgressBar()->value(), 100);

  TStringVector Files;
  std::string Text;
  D.GetResult(Files, Text);
  EXPECT_EQ(Files, (TStringVector{(root / "h_0.dat").string(), (root / "h_30.DAT").string(),
                                  (root / "h_60.dat").string()}));
  // The fixed head uses CR LF, the editor's own lines are joined with LF, and the line break typed
  // at the end of the control text is gone.
  EXPECT_EQ(Text,
            "ICF_Filename='(unknown file)'\r\n\r\nDesktopCheckWithLinkFilter=false\r\n"
            "Param_Coord_Type=Spherical\nParam_Coord_x2={filename#1}");
  if (const char* Snap = std::getenv("KELO_UI_SNAPSHOTS")) D.grab().save(QString(Snap) + "/balloon_read.png");

  // A change of the text asks for a new reading; the single-file page needs none.
  // A stream-data file among them brings its own coordinates.
  {
    TWekBytes B;
    AppendStreamInt32(B, 25, false);
    const std::string Id = StreamDataIdentLE;
    B.insert(B.end(), Id.begin(), Id.end());
    AppendStreamString(B, "Stream_NumFormat=Double\r\nParam_Coord_Type=Spherical\r\nParam_Coord_x2=45\r\n", false);
    AppendStreamString(B, "Data_Format=Real\r\n", false);
    const std::vector<double> Rows{100, 1, 200, 2, 400, 3};
    // The length in front of the numbers is in bytes: three rows of two doubles are 6 * 8 = 48.
    AppendStreamInt32(B, static_cast<int32_t>(Rows.size() * 8), false);
    AppendStreamNumbers(B, Rows, false, false);
    WriteFile(root / "h_45.dat", std::string(B.begin(), B.end()));
  }
  D.ReadFiles();
  ASSERT_EQ(D.StringGrid_Files()->rowCount(), 4);
  // The new file takes its sorted place between "h_30.DAT" and "h_60.dat", which moves the latter
  // to row 3.
  EXPECT_EQ(Cell(D, 2, 1), "h_45.dat");
  EXPECT_NE(Cell(D, 2, 2).find("=45"), std::string::npos) << Cell(D, 2, 2);
  EXPECT_TRUE(D.OkButton()->isEnabled());

  // One added space is enough to make the reading stale: OK goes off and the progress returns to
  // 0. isHidden looks at the label's own state, so the check does not depend on which page is in
  // front.
  D.Memo_ICF_Editor()->insertPlainText(" ");
  EXPECT_FALSE(D.Label_ICF_Modified()->isHidden());
  EXPECT_FALSE(D.OkButton()->isEnabled());
  EXPECT_EQ(D.ProgressBar()->value(), 0);
  D.PageControl()->setCurrentIndex(TForm_BallonFileDialog::pg_BallonFile);
  EXPECT_TRUE(D.OkButton()->isEnabled());
  D.accept();
  EXPECT_EQ(D.result(), QDialog::Accepted);
  // Files still holds the three names from the first call, so this also proves that GetResult
  // empties the list it is given.
  D.GetResult(Files, Text);
  EXPECT_TRUE(Files.empty());  // goes on to the single-file dialog
}

TEST_F(BalloonDialogTest, SubFoldersWithoutParametersListTheNames) {
  TestDialog& D = Open();
  Prepare(D, "dat", true, "");
  TStringVector Seen;
  std::string SeenText;
  // This reader fills in no parameters, which is why the third column stays empty below. It refers
  // to locals of the test, so it must not outlive it; TearDown takes it out.
  SetBalloonFilesReader([&](const TStringVector& Files, const std::string& Text, std::vector<TCurveExtParamObj>&,
                            const TBalloonReadProgress&) {
    Seen = Files;
    SeenText = Text;
  });
  D.ReadFiles();
  ASSERT_EQ(Seen.size(), 4u);
  EXPECT_EQ(Seen[0], (root / "sub1" / "v_10.dat").string());
  // With an empty control text only the fixed head is passed on.
  EXPECT_EQ(SeenText, "ICF_Filename='(unknown file)'\r\n\r\nDesktopCheckWithLinkFilter=false\r\n");
  ASSERT_EQ(D.StringGrid_Files()->rowCount(), 4);
  EXPECT_EQ(Cell(D, 3, 1), "sub2/v_40.dat");
  EXPECT_EQ(Cell(D, 3, 2), "");
  EXPECT_TRUE(D.OkButton()->isEnabled());

  // No file found: one empty row and OK stays off.
  D.Ed_Extension()->setText("wav");
  D.ReadFiles();
  EXPECT_EQ(D.StringGrid_Files()->rowCount(), 1);
  EXPECT_EQ(Cell(D, 0, 1), "");
  EXPECT_FALSE(D.OkButton()->isEnabled());
}

TEST_F(BalloonDialogTest, EscAbortsTheReading) {
  TestDialog& D = Open();
  Prepare(D, "dat", true, "");
  int Calls = 0;
  // The loop ignores whatever Progress returns, so an abort can end it only by an exception thrown
  // out of Progress.
  SetBalloonFilesReader([&](const TStringVector& Files, const std::string&, std::vector<TCurveExtParamObj>&,
                            const TBalloonReadProgress& Progress) {
    for (size_t i = 0; i < Files.size(); ++i) {
      EXPECT_TRUE(D.Label_PressEscKey()->isVisible());
      EXPECT_FALSE(D.PageControl()->isEnabled());
      D.reject();  // Esc does not close the dialog while reading
      ++Calls;
      Progress(static_cast<int64_t>(Files.size()), static_cast<int64_t>(i));
    }
  });
  ui.EscapeAfter = 1;
  D.ReadFiles();
  // Calls rises before Progress is called: the call for file 0 came back, the one for file 1
  // threw, and the last two of the four files were not reached.
  EXPECT_EQ(Calls, 2);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], "The process has been aborted");
  // An abort counts as no reading at all: the page control is usable again, OK stays off and
  // GetResult gives no files.
  EXPECT_TRUE(D.NeedsReading());
  EXPECT_FALSE(D.OkButton()->isEnabled());
  EXPECT_TRUE(D.PageControl()->isEnabled());
  EXPECT_FALSE(D.Label_PressEscKey()->isVisible());
  EXPECT_TRUE(D.isVisible());
  TStringVector Files;
  std::string Text;
  D.GetResult(Files, Text);
  EXPECT_TRUE(Files.empty());
}

TEST_F(BalloonDialogTest, ValidationNamesThePageAtFault) {
  TestDialog& D = Open();
  struct Case {
    std::string Root;
    const char* Icf;
    int Page;
    const char* Message;
  };
  // An empty root, a folder that does not exist, and a good root with a faulty control text.
  // Messages are compared as parts, so the second case needs just the beginning of the sentence.
  const Case Cases[] = {
      {"", "", TForm_BallonFileDialog::pg_FileWalker, "Please, specify (root) folder of data-files"},
      {(dir / "none").string(), "", TForm_BallonFileDialog::pg_FileWalker, "Please, specify (root) folder"},
      {root.string(), "Data_Format=Nonsense", TForm_BallonFileDialog::pg_Icf, "Format error in \"Data_Format\""},
  };
  for (const Case& C : Cases) {
    ui.Messages.clear();
    D.RootFolderEdit()->setText(QString::fromStdString(C.Root));
    D.Memo_ICF_Editor()->setPlainText(C.Icf);
    // Back to the reading page each time. The first two cases end on the same page, so without
    // this the second would pass even if ReadFiles did not switch.
    D.PageControl()->setCurrentIndex(TForm_BallonFileDialog::pg_ReadFiles);
    D.ReadFiles();
    EXPECT_EQ(D.PageControl()->currentIndex(), C.Page) << C.Message;
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].find(C.Message), std::string::npos) << ui.Messages[0];
    EXPECT_FALSE(D.OkButton()->isEnabled());
    if (const char* Snap = std::getenv("KELO_UI_SNAPSHOTS"))
      D.grab().save(QString(Snap) + "/balloon_page" + QString::number(C.Page) + ".png");
  }
  // A data file the import refuses: its error, and nothing to import.
  WriteFile(root / "h_0.dat", "no numbers here\n");
  // Also clears the faulty control text of the last case, which leaves the overwritten file as the
  // only cause of an error. One bad file among three is enough to keep OK off.
  Prepare(D, "dat", false, "");
  ui.Messages.clear();
  D.ReadFiles();
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_FALSE(D.OkButton()->isEnabled());
}

TEST_F(BalloonDialogTest, SettingsAndControlFileComeBack) {
  const fs::path Icf = root / "coords.keli";
  WriteFile(Icf, "Param_Coord_x2={filename#1}\r\n");
  {
    TestDialog& D = Open();
    // Browsing to a folder with one control file offers to load it.
    D.NextFolder = root.string();
    // Queued beforehand, because the question is asked inside BrowseRootFolder.
    ui.Answers = {platform::mbOK};
    D.BrowseRootFolder();
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].find("Do you want to load found ICF-file as well?"), std::string::npos);
    EXPECT_EQ(D.IcfFileName(), Icf.string());
    EXPECT_EQ(D.Memo_ICF_Editor()->toPlainText().toStdString(), "Param_Coord_x2={filename#1}");
    // Loading a control file is not an edit, so the text counts as unmodified.
    EXPECT_FALSE(D.Modified());
    // Typed with a star and dot, but comes back in the next dialog as plain "dat".
    D.Ed_Extension()->setText("*.dat");
    D.Check_SubFolders()->setChecked(true);
    D.ReadFiles();
    // Changed after the reading, so the second dialog can open on this page only if the last page
    // shown is what gets stored.
    D.PageControl()->setCurrentIndex(TForm_BallonFileDialog::pg_Icf);
    // Destroyed before the next Open, so the second dialog must take its values from the stored
    // settings and the control file. The block ends here as well, which keeps the dead reference
    // from being used.
    dialog.reset();
  }
  TestDialog& D = Open();
  EXPECT_EQ(D.RootFolderEdit()->text().toStdString(), root.string());
  EXPECT_EQ(D.Ed_Extension()->text().toStdString(), "dat");
  EXPECT_TRUE(D.Check_SubFolders()->isChecked());
  EXPECT_EQ(D.IcfFileName(), Icf.string());
  EXPECT_EQ(D.Memo_ICF_Editor()->toPlainText().toStdString(), "Param_Coord_x2={filename#1}");
  EXPECT_EQ(D.PageControl()->currentIndex(), TForm_BallonFileDialog::pg_Icf);
  // The inputs are kept but the reading is not: a reopened dialog has to read the files again.
  EXPECT_TRUE(D.NeedsReading());
  if (const char* Snap = std::getenv("KELO_UI_SNAPSHOTS")) D.grab().save(QString(Snap) + "/balloon_icf.png");

  // Save as: "keli" added, the file written with CR LF; a modified text asks before New.
  D.Memo_ICF_Editor()->setPlainText("Param_Coord_x1=1");
  D.NextFiles = {(root / "other").string()};
  ASSERT_TRUE(D.SaveIcfAs());
  EXPECT_EQ(D.Requests.back().Ext, "keli");
  EXPECT_EQ(D.IcfFileName(), (root / "other.keli").string());
  std::ifstream in(root / "other.keli", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string Saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Saved, "Param_Coord_x1=1\r\n");
  // Saving made the text unmodified, so it takes another edit before CanDiscard asks. Cancel keeps
  // the text and gives false; No gives it up and gives true.
  D.Memo_ICF_Editor()->insertPlainText("0");
  ui.Answers = {platform::mbCancel};
  EXPECT_FALSE(D.CanDiscard());
  ui.Answers = {platform::mbNo};
  EXPECT_TRUE(D.CanDiscard());
}

TEST_F(BalloonDialogTest, ModalRunAnswersWhatFollows) {
  // ExecuteBallonFileDialog builds its own dialog, so the inputs can reach it only through the
  // settings.
  WriteBallonImportSettings(root.string(), "dat", "", false);
  struct Case {
    const char* What;
    int32_t Expected;
    size_t Files;
  };
  // The answers are 0 for cancel, 1 for going on to the single-file dialog and 2 for files that
  // were read, here the three of the root.
  const Case Cases[] = {{"cancel", 0, 0}, {"single", 1, 0}, {"read", 2, 3}};
  for (const Case& C : Cases) {
    // As a std::string the comparisons below look at the text; with const char* they would compare
    // addresses.
    const std::string What = C.What;
    SetModalRunner([&](QDialog& Dlg) {
      // Cast to the base form, since the dialog made by ExecuteBallonFileDialog is not a
      // TestDialog.
      auto& D = static_cast<TForm_BallonFileDialog&>(Dlg);
      if (What == "cancel") return static_cast<int>(QDialog::Rejected);
      if (What == "single") {
        D.PageControl()->setCurrentIndex(TForm_BallonFileDialog::pg_BallonFile);
      } else {
        D.PageControl()->setCurrentIndex(TForm_BallonFileDialog::pg_ReadFiles);
        D.ReadFiles();
      }
      D.accept();
      return D.result();
    });
    TStringVector Files;
    std::string Text;
    EXPECT_EQ(ExecuteBallonFileDialog(nullptr, Files, Text), C.Expected) << What;
    EXPECT_EQ(Files.size(), C.Files) << What;
  }
  // The runner refers to a local of the loop that is gone by now, so it is removed before anything
  // else can run a modal dialog.
  SetModalRunner(nullptr);
  EXPECT_TRUE(ui.Messages.empty());
}
