/*
 * These tests drive the main window's filer against real files in a folder made for each test,
 * with the user's answers scripted in fields of the test main window and the shared UI double. A
 * typical test fills a project, saves it, changes the file or the state, and acts again through
 * the filer. It then checks the windows, tree text, file name and modified flag together, since a
 * failed step must leave all of them as they were. Messages posted to the test window are
 * recorded, not dispatched, so a test that needs their effect hands them to HandleMainMessage
 * itself. The fixture's set-up and tear-down must enclose each test, because they redirect the
 * user's configuration folder through the environment.
 */
#include "app/main/filer.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <filesystem>
#include <fstream>

#include "app/main/tests/main_test_support.h"
#include "foundation/files/inifile.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/recent.h"

using namespace kelo;
using namespace kelo::testing;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps each byte as stored, so results can be compared with stream memory. A file
// that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// file is complete when the function returns. A failure to open or write is silent.
void writeFile(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Name, std::ios::binary) << Bytes;
}
// Sets access and modification time to the same whole second, which lets a test make a file newer
// without waiting for the clock.
void setMtime(const std::string& Name, time_t Seconds) {
  struct timeval tv[2] = {{Seconds, 0}, {Seconds, 0}};
  utimes(Name.c_str(), tv);
}

// Gives each test its own folder, its own configuration location and a fresh main window holding
// an empty project.
class FilerTest : public MainTest {
 protected:
  void SetUp() override {
    MainTest::SetUp();
    // Process id and test name together keep apart test programs running at the same time and
    // tests within one program.
    Dir = fs::temp_directory_path() / ("kelo_filer_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run with the same process id would otherwise mix its files into
    // this test.
    fs::remove_all(Dir);
    fs::create_directories(Dir / "config");
    // The text is copied before setenv, which may invalidate the pointer that getenv returned.
    // HadConfig separates a variable that was unset from one that was set but empty, so that
    // TearDown restores exactly the former state.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    OldConfig = old ? old : "";
    HadConfig = old != nullptr;
    // Done before the main window exists, so a lookup through this variable, even during
    // construction, ends in the test's folder and not in the user's own settings.
    setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
    Main = std::make_unique<TTestMain>();
    Main->Filer().NewProject();
  }
  void TearDown() override {
    // The window goes first, while the redirected variable and the folder still exist, in case its
    // destruction touches either of them.
    Main.reset();
    if (HadConfig)
      setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(Dir);
    MainTest::TearDown();
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

  // A project with two windows in a folder and two views.
  void FillProject() {
    // Both windows get the same folder text and so share one folder node, which makes three tree
    // nodes in all.
    Main->AddWindow(NewTestWindow("Sweep"), "Driver $$$D$$$");
    Main->AddWindow(NewTestWindow("Impedance", {40, 40, 239, 189}), "Driver $$$D$$$");
    AddView(Main->Tabs, 3, 0, nullptr, false);
    Main->Filer().SetModified();
  }
  // Writes the whole project, envelope included, to memory. The streamer owns that memory, so the
  // bytes are copied out before it goes out of scope. The result can be compared byte for byte or
  // cut to make a damaged file.
  std::string ProjectBytes() {
    TQStreamer s = TQStreamer::CreateInMemory();
    Main->Filer().SaveProject(s);
    return std::string(reinterpret_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize()));
  }
  TMainFiler& Filer() { return Main->Filer(); }

  fs::path Dir;
  std::string OldConfig;
  bool HadConfig = false;
  std::unique_ptr<TTestMain> Main;
};

// Everything compared after the open is noted before the save: the tree text and the id of the
// second window, which must survive the file and not be assigned anew.
TEST_F(FilerTest, SaveAndOpenRoundTrip) {
  FillProject();
  const std::string tree = TreeText(Main->Tree);
  const uint64_t id = Main->Windows[1]->WindowId();
  EXPECT_TRUE(Filer().IsModified());
  EXPECT_EQ(Filer().GetProjectName(), "(new)");

  Main->SaveAnswer = Path("first");  // the extension is added
  ASSERT_TRUE(Filer().SaveProjectFile());
  EXPECT_EQ(Main->SavePrompts, 1);
  EXPECT_EQ(Filer().FileName, Path("first.kelo"));
  EXPECT_EQ(Filer().GetProjectName(), "first");
  EXPECT_FALSE(Filer().IsModified());
  EXPECT_GT(Filer().FileAge, 0);
  EXPECT_EQ(Filer().InitialDir, Path("") );
  EXPECT_TRUE(Filer().IsProjectFile(Path("first.kelo")));

  // Emptying the project first proves that what is found after the open came from the file.
  Filer().NewProject();
  EXPECT_TRUE(Main->Windows.empty());
  EXPECT_EQ(Main->Tabs->count(), 1);
  // Drops the messages of the steps before, so that the counts below belong to this open alone.
  Main->Posted.clear();
  ASSERT_TRUE(Filer().OpenProject(Path("first.kelo")));
  EXPECT_EQ(TreeText(Main->Tree), tree);
  ASSERT_EQ(Main->Windows.size(), 2u);
  EXPECT_EQ(Main->Windows[1]->WindowId(), id);
  EXPECT_EQ(Main->Windows[1]->GetStoredBounds(), (TRect{40, 40, 239, 189}));
  EXPECT_EQ(Main->Tabs->count(), 2);
  EXPECT_EQ(Main->Tabs->currentIndex(), 1);
  EXPECT_FALSE(Filer().IsModified());
  EXPECT_FALSE(Filer().Loading);
  // A successful open announces itself once and refreshes the caption once. The open notice is
  // left out because reading had nothing to remark.
  EXPECT_EQ(Main->PostedCount(CM_MainProjectRead), 1);
  EXPECT_EQ(Main->PostedCount(CM_MainCaption), 1);
  EXPECT_EQ(Main->PostedCount(CM_MainOpenNotice), 0);

  // A second save goes to the same file without asking.
  Filer().SetModified();
  ASSERT_TRUE(Filer().SaveProjectFile());
  // Still the one prompt from the first save, as the file name is known by now.
  EXPECT_EQ(Main->SavePrompts, 1);
}

// A project must be found behind another program's stream and in the older block layout too, with
// the same tree and windows as a result.
TEST_F(FilerTest, EnvelopeVariants) {
  FillProject();
  const std::string project = ProjectBytes();
  const std::string tree = TreeText(Main->Tree);

  // A foreign stream, then the project as a stream of its own.
  TQStreamer foreign = TQStreamer::CreateInMemory();
  // This stream is complete and well formed but carries a different identifier, so the reader has
  // to step over it to reach the project behind it.
  foreign.WriteFileHeader();
  foreign.WriteBlockBegin(1);
  foreign.WriteVersionAndIdentifier("Tumlex Other_Kind 000 1.000");
  foreign.WriteString("payload");
  foreign.WriteBlockEnd();
  writeFile(Path("combined.kelo"),
            std::string(reinterpret_cast<const char*>(foreign.GetMemory()), foreign.GetSize()) + project);

  // The older layout: identifier, a version-2 block with the version text, the project block.
  TQStreamer older = TQStreamer::CreateInMemory();
  older.WriteIdentifier("HV Wek 000 1.000");
  older.WriteBlockBegin(2);
  older.WriteString("1.2.3 b4");
  // The main window's SaveProject writes the project block into the surrounding block, whereas the
  // filer's own SaveProject, used by ProjectBytes, adds an envelope around it.
  Main->SaveProject(older);
  older.WriteBlockEnd();
  writeFile(Path("older.kelo"), std::string(reinterpret_cast<const char*>(older.GetMemory()), older.GetSize()));

  for (const char* name : {"combined.kelo", "older.kelo"}) {
    SCOPED_TRACE(name);
    // Without this the second round could pass on the windows left by the first.
    Filer().NewProject();
    ASSERT_TRUE(Filer().OpenProject(Path(name)));
    EXPECT_EQ(TreeText(Main->Tree), tree);
    EXPECT_EQ(Main->Windows.size(), 2u);
  }
  EXPECT_TRUE(Filer().IsProjectFile(Path("combined.kelo")));
}

TEST_F(FilerTest, FailedOpenChangesNothing) {
  FillProject();
  Main->SaveAnswer = Path("kept.kelo");
  ASSERT_TRUE(Filer().SaveProjectFile());
  // Starts the failed opens from a modified project, so that a flag cleared on the way would be
  // noticed. The end of the test repeats the check from an unmodified one.
  Filer().SetModified();
  const std::string tree = TreeText(Main->Tree);
  // Used twice: shortened for the damaged file, and whole at the end to show that the project in
  // memory is unchanged to the byte.
  const std::string project = ProjectBytes();

  // Damaged project block: the envelope is right, the content is cut.
  std::string cut = project.substr(0, project.size() - 40);
  writeFile(Path("cut.kelo"), cut);
  // Another program's stream, and plain text.
  TQStreamer other = TQStreamer::CreateInMemory();
  other.WriteFileHeader();
  other.WriteBlockBegin(1);
  other.WriteVersionAndIdentifier("Tumlex KELO_Form 000 1.000");
  other.WriteBlockEnd();
  writeFile(Path("form.kelf"), std::string(reinterpret_cast<const char*>(other.GetMemory()), other.GetSize()));
  writeFile(Path("text.kelo"), "hello");

  // Four ways to fail: content that ends 40 bytes early, a valid stream of another kind, text
  // without an envelope, and no file at all. Each must give exactly one message.
  for (const char* name : {"cut.kelo", "form.kelf", "text.kelo", "missing.kelo"}) {
    SCOPED_TRACE(name);
    UI.Messages.clear();
    EXPECT_FALSE(Filer().OpenProject(Path(name)));
    ASSERT_EQ(UI.Messages.size(), 1u);
    // A search with rfind from position 0 can match only at the start, so this means "begins
    // with". The reason for the failure follows after the blank line.
    EXPECT_EQ(UI.Messages[0].rfind(std::string(SUnableToOpen) + Path(name) + "\n\n", 0), 0u) << UI.Messages[0];
    EXPECT_EQ(TreeText(Main->Tree), tree);
    EXPECT_EQ(Main->Windows.size(), 2u);
    EXPECT_EQ(Filer().FileName, Path("kept.kelo"));
    EXPECT_TRUE(Filer().IsModified());
    EXPECT_FALSE(Filer().Loading);
  }
  UI.Messages.clear();
  Filer().OpenProject(Path("form.kelf"));
  EXPECT_NE(UI.Messages[0].find(SFileVersionError), std::string::npos);

  // A project as it was saved comes back from its file.
  ASSERT_TRUE(Filer().SaveProjectFile());
  ASSERT_FALSE(Filer().IsModified());
  UI.Messages.clear();
  EXPECT_FALSE(Filer().OpenProject(Path("cut.kelo")));
  EXPECT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(TreeText(Main->Tree), tree);
  EXPECT_EQ(Main->Windows.size(), 2u);
  EXPECT_EQ(Filer().FileName, Path("kept.kelo"));
  EXPECT_FALSE(Filer().IsModified());
  // Equal bytes cover what the checks above do not look at, such as window bounds and views.
  EXPECT_EQ(ProjectBytes(), project);
}

// Chosen in the open dialog or the recent list, a file that is neither a readable
// project nor a form says why instead of doing nothing.
TEST_F(FilerTest, ChosenUnreadableFileIsReported) {
  FillProject();
  Main->SaveAnswer = Path("kept.kelo");
  ASSERT_TRUE(Filer().SaveProjectFile());
  const std::string project = ProjectBytes();
  writeFile(Path("cut.kelo"), project.substr(0, project.size() / 2));
  writeFile(Path("text.kelo"), "hello");
  // The main window declines the file as a form, which leaves it to the filer to report the error.
  Main->FormAnswer = false;
  for (const char* name : {"cut.kelo", "text.kelo"}) {
    // Both routes to a file, the recent list and the open dialog, must report the failure in the
    // same words.
    for (const bool recent : {false, true}) {
      SCOPED_TRACE(std::string(name) + (recent ? " recent" : " dialog"));
      UI.Messages.clear();
      if (recent) {
        std::string newName;
        Filer().RecentFileOpen(nullptr, Path(name), newName);
      } else {
        Main->OpenAnswer = Path(name);
        // True here although the open fails: the result tells that a file was chosen, not that it
        // could be read. A cancelled prompt gives false.
        EXPECT_TRUE(Filer().OpenProjectDialog({}));
      }
      ASSERT_EQ(UI.Messages.size(), 1u);
      EXPECT_EQ(UI.Messages[0].rfind(std::string(SUnableToOpen) + Path(name) + "\n\n", 0), 0u) << UI.Messages[0];
      EXPECT_EQ(Main->Windows.size(), 2u);
      EXPECT_EQ(Filer().FileName, Path("kept.kelo"));
    }
  }
  // A form file that is taken says nothing more here.
  Main->FormAnswer = true;
  UI.Messages.clear();
  Main->OpenAnswer = Path("text.kelo");
  EXPECT_TRUE(Filer().OpenProjectDialog({}));
  EXPECT_TRUE(UI.Messages.empty());
}

// The dialog's filters list their patterns as Qt reads them (blank-separated).
TEST_F(FilerTest, OpenDialogFiltersMatchProjectsAndForms) {
  QStringList filters;
  // Notes the filters of the dialog and rejects it at once, so nothing waits for a user. The
  // lambda refers to the local list, so the runner must be taken out again before the test ends.
  SetModalRunner([&filters](QDialog& D) {
    if (auto* f = qobject_cast<QFileDialog*>(&D)) filters = f->nameFilters();
    return int(QDialog::Rejected);
  });
  int32_t index = 1;
  // The qualified call runs the base frame's real file dialog instead of the scripted answer. In
  // its filter text, "*.kelo;*.kelf" between the bars has to reach Qt as "(*.kelo *.kelf)".
  EXPECT_EQ(Main->TForm_MainBase::PromptOpenFileName(
                "KELO all (*.kelo;*.kelf)|*.kelo;*.kelf|KELO projects (*.kelo)|*.kelo", Dir.string(), {}, index),
            "");
  SetModalRunner(nullptr);
  EXPECT_EQ(filters, QStringList({"KELO all (*.kelo *.kelf)", "KELO projects (*.kelo)"}));
}

TEST_F(FilerTest, UnknownWindowKindIsSkipped) {
  FillProject();
  // Changed before the project is written, so the file names a kind for which no maker is
  // registered when it is opened.
  Main->Windows[0]->Settings().WindowKind = 5;  // nobody makes editors here
  const std::string project = ProjectBytes();
  writeFile(Path("kinds.kelo"), project);
  Filer().NewProject();
  ASSERT_TRUE(Filer().OpenProject(Path("kinds.kelo")));
  ASSERT_EQ(Main->Windows.size(), 1u);
  EXPECT_EQ(Main->Windows[0]->Title(), "Impedance");
  // The node of the skipped window stays an orphan.
  EXPECT_EQ(TreeNodes(Main->Tree).size(), 3u);
  // A skipped window is told with the value 1, while remarks noted during reading come with 3 in
  // the next test.
  EXPECT_EQ(Main->PostedCount(CM_MainOpenNotice, 1), 1);
}

// What the windows noted while being read (a part kept in a simpler form) is told once the
// project is open.
TEST_F(FilerTest, RemarksOfReadingAreToldAfterTheOpen) {
  // Leaves a warning on the stream and then reads as the plain test window does, so the open
  // succeeds and still has something to tell.
  class TRemarkingWindow : public TTestWindow {
   public:
    TRemarkingWindow() : TTestWindow(TestWindowKind) {}
    bool LoadFromStream(TQStreamer& S, bool ApplyIds) override {
      S.AddWarning("Annotation \"x\": its formatted text could not be read; the plain text is shown.");
      return TTestWindow::LoadFromStream(S, ApplyIds);
    }
  };
  FillProject();
  writeFile(Path("remarks.kelo"), ProjectBytes());
  // The file was written by ordinary windows. Only the maker changes, so the same stored kind now
  // creates windows that add a remark on reading.
  RegisterWindowKind(TestWindowKind, [](QWidget*, int32_t) -> TForm_Wek_Base* { return new TRemarkingWindow; });
  Filer().NewProject();
  Main->Posted.clear();
  ASSERT_TRUE(Filer().OpenProject(Path("remarks.kelo")));
  EXPECT_EQ(Main->PostedCount(CM_MainOpenNotice, 3), 1);
  ASSERT_EQ(Filer().OpenWarnings.size(), 2u);  // one per window
  EXPECT_NE(Filer().OpenWarnings[0].find("plain text is shown"), std::string::npos);
}

TEST_F(FilerTest, FailedOrKilledSaveLeavesTheOldFile) {
  FillProject();
  Main->SaveAnswer = Path("p.kelo");
  ASSERT_TRUE(Filer().SaveProjectFile());
  const std::string before = readFile(Path("p.kelo"));
  Main->AddWindow(NewTestWindow("Third"));
  Filer().SetModified();

  // The exception stops the save after it has begun. The old file must keep its bytes and the
  // project must stay modified, or the user's changes would seem to be saved.
  SetSaveBeforeReplaceHook([](const std::string&) { throw Exception("killed"); });
  EXPECT_FALSE(Filer().SaveProjectFile());
  // The hook stays set until it is replaced, and would make later saves fail too.
  SetSaveBeforeReplaceHook(nullptr);
  EXPECT_EQ(readFile(Path("p.kelo")), before);
  EXPECT_TRUE(Filer().IsModified());
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0].rfind(std::string(SUnableToSave) + Path("p.kelo"), 0), 0u);

  // The folder does not exist. A failed save under a new name must not adopt that name, or the
  // next plain save would go to the wrong place.
  Main->SaveAnswer = Path("no/such/folder/x.kelo");
  EXPECT_FALSE(Filer().SaveProjectAs());
  EXPECT_EQ(Filer().FileName, Path("p.kelo"));
  EXPECT_TRUE(Filer().IsModified());
}

TEST_F(FilerTest, ReloadWhenTheFileGotNewer) {
  FillProject();
  Main->SaveAnswer = Path("r.kelo");
  ASSERT_TRUE(Filer().SaveProjectFile());
  // A fixed time, stored as the known age, replaces the moment of the save. The steps of 100
  // seconds below are then clearly newer on file systems with coarse times as well.
  setMtime(Path("r.kelo"), 1000000000);
  Filer().StoreFileAge();

  Filer().ReloadIfChanged();  // unchanged: nothing asked
  EXPECT_TRUE(UI.Messages.empty());

  setMtime(Path("r.kelo"), 1000000100);
  // Tells the two outcomes apart: three windows mean that the project in memory was kept, two that
  // it was read again from the file.
  Main->AddWindow(NewTestWindow("Unsaved"));
  UI.Answer = platform::mbCancel;
  Filer().ReloadIfChanged();
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find("Possibly by another"), std::string::npos);
  EXPECT_EQ(Main->Windows.size(), 3u);
  // Cancel also settles the question for this file time, so the same change is not asked about
  // again. Only the next new time brings a second message.
  Filer().ReloadIfChanged();  // asked once per change
  EXPECT_EQ(UI.Messages.size(), 1u);

  setMtime(Path("r.kelo"), 1000000200);
  UI.Answer = platform::mbOK;
  Filer().ReloadIfChanged();
  EXPECT_EQ(UI.Messages.size(), 2u);
  EXPECT_EQ(Main->Windows.size(), 2u);

  // The type is 64 bits wide because a value such as 0xFF534D42 does not fit a signed 32-bit
  // number and would turn negative there.
  struct {
    int64_t Type;
    TDriveKind Kind;
  } kinds[] = {{0xEF53, TDriveKind::Fixed},       {0x01021994, TDriveKind::Fixed},
               {0x6969, TDriveKind::Network},     {0xFF534D42, TDriveKind::Network},
               {0x9660, TDriveKind::Removable},   {0x15013346, TDriveKind::Removable}};
  for (const auto& k : kinds) EXPECT_EQ(DriveKindOfFsType(k.Type), k.Kind) << std::hex << k.Type;
}

TEST_F(FilerTest, ReadOnlyFileAndFileProtection) {
  FillProject();
  Main->SaveAnswer = Path("ro.kelo");
  ASSERT_TRUE(Filer().SaveProjectFile());
  chmod(Path("ro.kelo").c_str(), 0444);
  Main->Posted.clear();
  ASSERT_TRUE(Filer().OpenProject(Path("ro.kelo")));
  EXPECT_TRUE(Filer().ReadOnly);
  EXPECT_EQ(Main->PostedCount(CM_MainFileProtection), 1);

  // A protected file is not overwritten: Save asks for another name.
  Main->SaveAnswer.clear();
  // The cleared answer acts as a cancelled prompt, so the save fails. The prompt count goes from 1
  // to 2, which shows that the known file name was not simply used.
  EXPECT_FALSE(Filer().SaveProjectFile());
  EXPECT_EQ(Main->SavePrompts, 2);

  Main->HandleMainMessage(CM_MainFileProtection, 0, 0);
  EXPECT_EQ(Main->ProtectionShown, 1);
  EXPECT_TRUE(Filer().ReadOnly);
  Main->ClaimOwnership = true;
  Main->HandleMainMessage(CM_MainFileProtection, 0, 0);
  // Claiming ownership lifts only the filer's own flag. The file keeps its read-only permission on
  // disk, as the next check shows.
  EXPECT_FALSE(Filer().ReadOnly);
  EXPECT_TRUE(FileIsReadOnly(Path("ro.kelo")));
  chmod(Path("ro.kelo").c_str(), 0644);
}

TEST_F(FilerTest, ModifiedStateAndMessages) {
  // While a project is being read, its windows may report changes that are no edits, so
  // SetModified has no effect during that time.
  Filer().Loading = true;
  Filer().SetModified();
  EXPECT_FALSE(Filer().IsModified());
  Filer().Loading = false;
  // The first parameter carries the state: the positive values used here, 1 and 2, set the flag
  // and -1 clears it.
  Main->HandleMainMessage(CM_MainModified, 2, 0);
  EXPECT_TRUE(Filer().IsModified());
  Main->HandleMainMessage(CM_MainModified, -1, 0);
  EXPECT_FALSE(Filer().IsModified());

  // Windows reach the frame through the platform sink.
  TMainFormSink sink(Main.get());
  {
    // Installs the sink for this block only. The sink is declared outside, so it outlives the
    // scope that makes it globally reachable.
    platform::TMainWindowSinkScope scope(&sink);
    platform::MainWindowSink()->SendMessage(CM_MainModified, 2, 0);
  }
  EXPECT_TRUE(Filer().IsModified());
  sink.SendMessage(CM_MainModified, -1, 0);
  EXPECT_FALSE(Filer().IsModified());

  Main->HandleMainMessage(CM_MainCaption, 0, 0);
  EXPECT_TRUE(Main->windowTitle().endsWith(" - (new)"));

  // The frame's own posting waits for the event loop.
  TForm_MainBase plain;
  // A plain base frame is needed here, since the test window only records what is posted. The flag
  // changes once processEvents has delivered the message, not before.
  plain.PostMainMessage(CM_MainModified, 1, 0);
  EXPECT_FALSE(plain.Filer().IsModified());
  QApplication::processEvents();
  EXPECT_TRUE(plain.Filer().IsModified());

  // CanClose asks only for a modified project.
  EXPECT_TRUE(Filer().CanClose());
  Filer().SetModified();
  EXPECT_FALSE(Filer().CanClose());
  // One question after two calls: the first, on an unmodified project, was answered without
  // asking.
  EXPECT_EQ(Main->DiscardQuestions, 1);
}

TEST_F(FilerTest, FileActions) {
  QAction newAct, openAct, saveAct, saveAsAct, exitAct, other;
  Filer().Action_File_NewProject = &newAct;
  Filer().Action_File_OpenProject = &openAct;
  Filer().Action_File_SaveProject = &saveAct;
  Filer().Action_File_SaveAsProject = &saveAsAct;
  Filer().Action_File_Exit = &exitAct;
  // Starts as true, so the false below proves that the filer wrote it for an action that is not
  // its own.
  bool handled = true;
  Filer().ActionUpdate(&other, handled);
  EXPECT_FALSE(handled);

  FillProject();
  Main->DiscardAnswer = false;
  Filer().ActionExecute(&newAct, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Main->Windows.size(), 2u);  // the user kept the project
  Main->DiscardAnswer = true;
  Filer().ActionExecute(&newAct, handled);
  EXPECT_TRUE(Main->Windows.empty());

  Filer().ActionExecute(&openAct, handled);
  EXPECT_EQ(Main->OpenPrompts.size(), 1u);

  Filer().Closing = true;
  // Each action is enabled first, so that finding it disabled is the filer's doing. While closing,
  // the filer still claims its actions but carries none out, which the unchanged prompt counts
  // confirm.
  for (QAction* a : {&newAct, &openAct, &saveAct, &saveAsAct, &exitAct}) {
    a->setEnabled(true);
    Filer().ActionUpdate(a, handled);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(a->isEnabled());
    Filer().ActionExecute(a, handled);
    EXPECT_TRUE(handled);
  }
  EXPECT_EQ(Main->OpenPrompts.size(), 1u);
  EXPECT_EQ(Main->SavePrompts, 0);
}

TEST_F(FilerTest, OpenDialogRecentFilesAndStartFile) {
  FillProject();
  Main->SaveAnswer = Path("recent.kelo");
  ASSERT_TRUE(Filer().SaveProjectFile());
  writeFile(Path("data.txt"), "1 2\n");

  // A form or data file goes to the main window.
  Main->OpenAnswer = Path("data.txt");
  EXPECT_TRUE(Filer().OpenProjectDialog({}));
  EXPECT_EQ(Main->FormFiles, std::vector<std::string>{Path("data.txt")});
  Main->OpenAnswer.clear();
  EXPECT_FALSE(Filer().OpenProjectDialog({}));

  // A recent entry that is gone is said; by default it stays as it is (the answers: below).
  std::string newName = "x";
  // A missing file gives false, and the name passed out is the old path, which tells the menu to
  // keep its entry.
  EXPECT_FALSE(Filer().RecentFileOpen(nullptr, Path("gone.kelo"), newName));
  EXPECT_EQ(newName, Path("gone.kelo"));
  EXPECT_NE(UI.Messages.back().find("File not found"), std::string::npos);
  EXPECT_TRUE(Filer().RecentFileOpen(nullptr, Path("recent.kelo"), newName));
  EXPECT_EQ(newName, Path("recent.kelo"));

  // Command line: a project opens, anything else goes to the main window.
  Filer().Params = {Path("data.txt")};
  Main->Posted.clear();
  Filer().OpenStartFile();
  EXPECT_EQ(Main->PostedCount(CM_MainCommandLine), 1);
  // With this switch in front, the project named after it is not opened. The project was emptied
  // beforehand, so a file name found afterwards could only come from the start file.
  Filer().Params = {"-Automation", Path("recent.kelo")};
  Filer().NewProject();
  Filer().OpenStartFile();
  EXPECT_TRUE(Filer().FileName.empty());
  Filer().Params = {Path("recent.kelo")};
  Filer().OpenStartFile();
  EXPECT_EQ(Filer().FileName, Path("recent.kelo"));
}

TEST_F(FilerTest, RecentEntryOfAMissingFileIsSaidAndKeptUnlessRemoved) {
  FillProject();
  Main->SaveAnswer = Path("found.kelo");
  ASSERT_TRUE(Filer().SaveProjectFile());
  Filer().NewProject();
  const std::string gone = Path("share/gone.kelo");
  // Each case lists the answer to the message, the file chosen in the dialog, the names expected
  // to be proposed there, and the recent list that must result.
  const struct {
    const char* name;
    int answer;
    std::string dialogAnswer;
    std::vector<std::string> prompts, list;
  } cases[] = {
      {"cancel keeps the entry", platform::mbCancel, "", {}, {gone, Path("other.kelo")}},
      {"yes removes it", platform::mbYes, "", {}, {Path("other.kelo")}},
      {"no looks for it; cancelled: kept", platform::mbNo, "", {"gone.kelo"}, {gone, Path("other.kelo")}},
      {"no looks for it; found: replaced", platform::mbNo, Path("found.kelo"), {"gone.kelo"},
       {Path("found.kelo"), Path("other.kelo")}},
  };
  for (const auto& c : cases) {
    QMenu menu;
    TQFileRecentMenu2 recent;
    recent.SetFileMenu(&menu);
    // The menu object lives for one round only, so the filer is given null at the end of the
    // round, before the object is destroyed.
    Filer().SetRecentMenu(&recent);
    // The entry added last comes first, so the missing file is at the front and is the one
    // triggered below. When found.kelo is chosen for it, the list {gone, other} becomes {found,
    // other}, with the place kept.
    recent.AddRecentFile1(Path("other.kelo"), Path("other.kelo"));
    recent.AddRecentFile1(gone, gone);
    UI.Messages.clear();
    UI.Answer = c.answer;
    Main->OpenPrompts.clear();
    Main->OpenAnswer = c.dialogAnswer;
    ASSERT_FALSE(recent.MenuItems().empty());
    recent.MenuItems().front()->trigger();
    ASSERT_EQ(UI.Messages.size(), 1u) << c.name;
    EXPECT_NE(UI.Messages[0].find("File not found:\n" + gone), std::string::npos) << UI.Messages[0];
    EXPECT_EQ(Main->OpenPrompts, c.prompts) << c.name;
    EXPECT_EQ(recent.Files1(), c.list) << c.name;
    Filer().SetRecentMenu(nullptr);
  }
}

TEST_F(FilerTest, DamagedSettingsAreToldOnceAtTheStartAndKeptAsACopy) {
  const std::string ini = GetUserIniPath();
  // The length 8 is given explicitly because the damaged part begins with a zero byte, at which a
  // plain C string would end. The readable setting stands before the damage and has to survive it.
  const std::string damaged = "[Program]\nChildsMaximized=1\n" + std::string("\0\x81\xff\n[Pro", 8);
  writeFile(ini, damaged);
  UI.Messages.clear();
  Filer().LoadSettings();
  ASSERT_EQ(UI.Messages.size(), 1u);
  for (const std::string& part : {ini, ini + ".damaged", std::string("could not be read fully")})
    EXPECT_NE(UI.Messages[0].find(part), std::string::npos) << UI.Messages[0];
  EXPECT_TRUE(Filer().ChildsMaximized) << "the settings that could be read are used";
  // The copy must hold the damaged bytes unaltered, so that the user can still recover something
  // from it by hand.
  EXPECT_EQ(readFile(ini + ".damaged"), damaged);
  // The next start finds a sound file and says nothing.
  Filer().LoadSettings();
  EXPECT_EQ(UI.Messages.size(), 1u);
}

TEST_F(FilerTest, ProgramVersionChangeErasesHintForms) {
  const std::string ini = GetUserIniPath();
  {
    TIniFile f(ini);
    f.WriteBool("Hint Forms", "Skip_WelcomeScript", true);
    f.WriteString("Program", "PrgVersion", ProgramVersionText());
    f.WriteBool("Program", "ChildsMaximized", true);
  }
  // The stored version equals the running one, so the skipped hints are kept. With "0.0.1" stored
  // instead, the next load erases the whole section.
  Filer().LoadSettings();
  EXPECT_TRUE(TIniFile(ini).SectionExists("Hint Forms"));
  EXPECT_TRUE(Filer().ChildsMaximized);
  TIniFile(ini).WriteString("Program", "PrgVersion", "0.0.1");
  Filer().LoadSettings();
  EXPECT_FALSE(TIniFile(ini).SectionExists("Hint Forms"));

  Filer().InitialDir = "/some/where/";
  Filer().SaveSettings();
  // Saving leaves the running version in the file in place of "0.0.1".
  EXPECT_EQ(TIniFile(ini).ReadString("Program", "PrgVersion", ""), ProgramVersionText());
  EXPECT_EQ(TIniFile(ini).ReadString("Program", "InitialDir", ""), "/some/where/");
}

}  // namespace

namespace {

TEST_F(FilerTest, FileProtectionDialogShowsTheFileAndTheClaim) {
  TForm_ReadOnly_Form d(nullptr, "/home/user/projects/box.kelo");
  d.adjustSize();
  EXPECT_EQ(d.windowTitle(), "File Protection");
  EXPECT_TRUE(d.Label_Info->text().startsWith("File is in use by another instance of Kelo"));
  EXPECT_EQ(d.Label_Filename->text(), "/home/user/projects/box.kelo");
  // Claiming is a deliberate step: accepting the dialog without touching the box must not take the
  // file over.
  EXPECT_FALSE(d.Check_Claim_Ownership->isChecked());
  const QImage img = d.grab().toImage();
  EXPECT_GT(img.width(), 300);
  if (const char* dir = std::getenv("KELO_RENDER_DIR")) img.save(QDir(dir).filePath("file_protection.png"));

  // The base frame's dialog: OK with the box ticked claims the file.
  OnModal = [](QDialog& Dlg) {
    // The cast is unchecked and holds only because the protection dialog is the sole one run while
    // this handler is in place.
    static_cast<TForm_ReadOnly_Form&>(Dlg).Check_Claim_Ownership->setChecked(true);
    return int(QDialog::Accepted);
  };
  // The base frame runs the real dialog, where the test window would answer from its
  // ClaimOwnership field.
  TForm_MainBase plain;
  EXPECT_TRUE(plain.RunFileProtection("x.kelo"));
  EXPECT_EQ(ModalTitles.back(), "File Protection");
}

}  // namespace

namespace {

TEST_F(FilerTest, StartupAndOpeningFromAStream) {
  Main->show();
  EXPECT_EQ(Main->PostedCount(CM_MainStartup), 1);
  FillProject();
  TQStreamer data = TQStreamer::CreateInMemory();
  Filer().SaveProject(data);
  // The startup message was only recorded when the window was shown, so it is handled here by
  // hand, with a filled project in place to show that startup empties it.
  Main->HandleMainMessage(CM_MainStartup, 0, 0);
  EXPECT_TRUE(Main->Windows.empty());  // a start without parameters gives an empty project
  EXPECT_EQ(Main->PostedCount(CM_MainStartupDone), 1);

  // Writing left the position at the end of the stream, so without going back there would be
  // nothing to read.
  data.Rewind();
  Filer().OpenFromStreamer(data);
  EXPECT_EQ(Main->Windows.size(), 2u);
  EXPECT_FALSE(Filer().IsModified());

  // A stream that is no project leaves an empty new project and reports the error.
  TQStreamer junk = TQStreamer::CreateInMemory(std::vector<uint8_t>{1, 2, 3, 4, 5});
  // Unlike OpenProject, which shows a message and keeps the current project, opening from a stream
  // throws to its caller. The two windows are gone afterwards, and Loading must be reset despite
  // the exception, or later edits would not count as changes.
  EXPECT_THROW(Filer().OpenFromStreamer(junk), Exception);
  EXPECT_TRUE(Main->Windows.empty());
  EXPECT_FALSE(Filer().Loading);
  Main->hide();
}

}  // namespace
