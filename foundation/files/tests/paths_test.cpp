/*
 * Checks the helpers for paths, folders, file contents, command line and file dialogs on real
 * files and tables of cases. PathsTempFolder supplies a folder to work in, RecordingUI put in
 * place by InstalledUI answers message boxes and keeps what they said, and ScopedEnv points the
 * environment into the folder. UI services, environment and command line belong to the whole
 * process, so the two scope classes put theirs back on destruction and the command-line test
 * empties its arguments at the end.
 */
#include "foundation/files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/core/errors.h"
#include "platform/ui_services.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed afterwards.
class PathsTempFolder : public ::testing::Test {
 protected:
  // Root ends with a slash, and the tests rely on that when they append names to it. mkdtemp fills
  // in the X's in place, hence data() and not c_str().
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kelo_paths_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    Root = tmpl + "/";
  }
  void TearDown() override {
    std::error_code ec;
    // A folder without write permission could not be emptied, so the owner's rights are added back
    // first. Errors go to ec and are ignored, which keeps the clean-up from throwing.
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(Root, ec);
  }
  void Write(const std::string& rel, const std::string& content) {
    // Parent folders are made on the way, so a test can write "sub/deeper/e.Wav" directly.
    fs::create_directories(fs::path(Root + rel).parent_path());
    std::ofstream(Root + rel, std::ios::binary) << content;
  }
  std::string Root;
};

// Records message boxes and answers with a chosen button.
class RecordingUI : public platform::IUIServices {
 public:
  // Returns Answer at once, so no test waits for a user. Text, Type, Buttons and Default describe
  // the latest call only; Calls counts them all.
  int MessageDlg(const std::string& text, platform::TMsgDlgType type, int buttons, int defaultButton) override {
    Text = text;
    Type = type;
    Buttons = buttons;
    Default = defaultButton;
    ++Calls;
    return Answer;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}

  std::string Text;
  platform::TMsgDlgType Type = platform::TMsgDlgType::Custom;
  int Buttons = 0, Default = 0, Calls = 0, Answer = 0;
};

// Puts a RecordingUI in place for one scope. The destructor sets no services at all, not the ones
// set before, so these objects are not meant to be nested. The RecordingUI has to be declared
// first so that it outlives this object.
class InstalledUI {
 public:
  explicit InstalledUI(RecordingUI& ui) { platform::SetUIServices(&ui); }
  ~InstalledUI() { platform::SetUIServices(nullptr); }
};

// Sets a variable, or unsets it when value is null, until the scope ends. Several objects for one
// name may be nested, because they are destroyed in reverse order and each puts back what it
// found.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : Name(name) {
    // The old value is copied, since setenv may invalidate the pointer from getenv. Had tells an
    // empty variable from one that was not set.
    if (const char* old = std::getenv(name)) Old = old, Had = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (Had) ::setenv(Name.c_str(), Old.c_str(), 1);
    else ::unsetenv(Name.c_str());
  }
  std::string Name, Old;
  bool Had = false;
};

TEST(IsTextBuffer, Ratios) {
  // The share of text bytes has to be above 0.7: 71 of 100 passes and 70 of 100 does not. The last
  // case has only 100 letters in 500 bytes and still passes. Strings with a zero byte are given
  // their length, because a plain literal would end at it.
  const struct {
    std::string Bytes;
    bool AsciiOnly;
    bool Expected;
  } cases[] = {
      {std::string("ab\0", 3), true, false},  // 2 of 3 is not above 0.7
      {"abc", true, true},
      {std::string("\0abc", 4), true, false},  // a leading zero byte ends the test
      {"", true, false},
      {"line 1\r\n\tline 2\n", true, true},
      {"\xC3\xA4\xC3\xB6\xC3\xBC", true, false},  // UTF-8 umlauts are not ASCII
      {"\xC3\xA4\xC3\xB6\xC3\xBC", false, true},
      {std::string(71, 'a') + std::string(29, '\x01'), true, true},
      {std::string(70, 'a') + std::string(30, '\x01'), true, false},
      // only the first 100 bytes count
      {std::string(100, 'a') + std::string(400, '\x01'), true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsTextBuffer(c.Bytes.data(), c.Bytes.size(), c.AsciiOnly), c.Expected) << c.Bytes.size();
}

TEST(IsTextStream, ReadsFromTheCurrentPositionAndRestoresIt) {
  // The first half is no text and the second half is. From the start the share is 50 of 100, too
  // low; from position 50 it is 50 of 50.
  std::istringstream in(std::string(50, '\x01') + std::string(50, 'x'));
  EXPECT_FALSE(IsTextStream(in, true));
  in.seekg(50);
  EXPECT_TRUE(IsTextStream(in, true));
  // tellg gives -1 on a failed stream, so 50 also shows that reading up to the end left no failure
  // behind.
  EXPECT_EQ(in.tellg(), 50);
  std::istringstream empty;
  EXPECT_FALSE(IsTextStream(empty, true));

  TMemoryStream mem;
  const std::string bytes = std::string(50, '\x01') + std::string(50, 'x');
  mem.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  mem.SetPosition(0);
  EXPECT_FALSE(IsTextStream(mem, true));
  mem.SetPosition(50);
  EXPECT_TRUE(IsTextStream(mem, true));
  EXPECT_EQ(mem.GetPosition(), 50);
  // At position 100 nothing is left to read, which counts as no text, just like the empty stream
  // above.
  mem.SetPosition(100);
  EXPECT_FALSE(IsTextStream(mem, true));
}

TEST_F(PathsTempFolder, FileTests) {
  Write("a.txt", "hello world\n");
  Write("b.bin", std::string("\0\1\2", 3));
  EXPECT_TRUE(IsTextFile(Root + "a.txt", true));
  EXPECT_FALSE(IsTextFile(Root + "b.bin", false));
  EXPECT_FALSE(IsTextFile(Root + "missing.txt", false));
  EXPECT_FALSE(IsTextFile(Root, false));  // a folder is no text file

  EXPECT_TRUE(IsDirectory(Root));
  EXPECT_TRUE(IsDirectory(Root.substr(0, Root.size() - 1)));
  EXPECT_FALSE(IsDirectory(Root + "a.txt"));
  EXPECT_FALSE(IsDirectory(Root + "nowhere"));
  EXPECT_FALSE(IsDirectory(""));

  // "hello world" and its line end make 12 bytes.
  EXPECT_EQ(GetFileSize64(Root + "a.txt"), 12);
  EXPECT_EQ(GetFileSize64(Root + "*.bin"), 3);
  // The name may be a mask. No match, an empty name and a folder all give 0, so a size of 0 does
  // not prove that a file is there.
  EXPECT_EQ(GetFileSize64(Root + "*.none"), 0);
  EXPECT_EQ(GetFileSize64(""), 0);
  Write("m[1].dat", "12345");  // brackets are plain characters of a mask
  EXPECT_EQ(GetFileSize64(Root + "m[1].dat"), 5);
  EXPECT_EQ(GetFileSize64(Root + "m[1]*"), 5);
  EXPECT_EQ(GetFileSize64(Root), 0);

  EXPECT_FALSE(IsFileReadOnly(Root + "a.txt"));
  EXPECT_TRUE(SetReadOnly(Root + "a.txt"));
  EXPECT_TRUE(IsFileReadOnly(Root + "a.txt"));
  // False here although the file did become writable, as the next line shows. A missing file gives
  // false as well, so the result cannot be read as success.
  EXPECT_FALSE(ClearReadOnly(Root + "a.txt"));
  EXPECT_FALSE(IsFileReadOnly(Root + "a.txt"));
  EXPECT_FALSE(SetReadOnly(Root + "missing"));
  EXPECT_FALSE(ClearReadOnly(Root + "missing"));
}

TEST(IsSimpleName, Characters) {
  // The second argument decides about blanks: "Box_1 (left)..." passes with false, while "Box 1"
  // fails with true. Dots, slashes and letters outside ASCII are refused.
  EXPECT_TRUE(IsSimpleName("Box_1 (left)+<=>;-", false));
  EXPECT_FALSE(IsSimpleName("Box 1", true));
  EXPECT_TRUE(IsSimpleName("Box_1", true));
  EXPECT_FALSE(IsSimpleName("", false));
  EXPECT_FALSE(IsSimpleName("a.b", false));
  EXPECT_FALSE(IsSimpleName("a/b", false));
  EXPECT_FALSE(IsSimpleName("\xC3\xA4", false));
}

TEST(PathNames, TableOfOperations) {
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("C:\\a", "b\\c.txt"), "C:/a/b/c.txt");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(BackslashesToSlashes("a\\b\\c"), "a/b/c");
  EXPECT_EQ(SlashesToBackslashes("a/b/c"), "a\\b\\c");

  // Only the last dot of the file name itself starts the extension: "left.tar.gz" gives "gz", and
  // the dot in the folder "meas.v2" does not count. A name that begins with its only dot is all
  // extension.
  const struct {
    const char* Path;
    const char* NoExt;
    const char* Ext;
    const char* LastFolder;
  } names[] = {
      {"a.", "a", "", ""},
      {"a", "a", "", ""},
      {".ini", "", "ini", ""},
      {"/data/meas.v2/left.dat", "left", "dat", "meas.v2"},
      {"/data/meas.v2/left", "left", "", "meas.v2"},
      {"box/left.tar.gz", "left.tar", "gz", ""},
      {"/left.dat", "left", "dat", ""},
  };
  for (const auto& n : names) {
    EXPECT_EQ(ExtractFileNameNoExt(n.Path), n.NoExt) << n.Path;
    EXPECT_EQ(ExtractFileExtNoDot(n.Path), n.Ext) << n.Path;
    EXPECT_EQ(ExtractLastFolderName(n.Path), n.LastFolder) << n.Path;
  }
  EXPECT_EQ(ExtractFilePath("/data/x.txt"), "/data/");
  EXPECT_EQ(ExtractFileName("/data/x.txt"), "x.txt");
  EXPECT_TRUE(HasFileExt("/data/x.WAV", "wav"));
  EXPECT_FALSE(HasFileExt("/data/x.wave", "wav"));

  EXPECT_EQ(MakeNumberedFileName("/data/meas.txt", 7), "/data/meas_007.txt");
  // Three digits are the least, not the most: 7 is padded to 007 and 1234 stays whole.
  EXPECT_EQ(MakeNumberedFileName("/data/meas.txt", 1234), "/data/meas_1234.txt");
  EXPECT_EQ(SetFileExt("/data/a.txt", "dat"), "/data/a.dat");
  EXPECT_EQ(SetFileExt("/data/a.txt", ".dat"), "/data/a.dat");
  EXPECT_EQ(SetFileExt("/data/a", "dat"), "/data/a.dat");
  // The dot belongs to the folder, so the extension is added at the end instead of replacing
  // everything after "/da".
  EXPECT_EQ(SetFileExt("/da.ta/a", "dat"), "/da.ta/a.dat");
  // An empty extension still leaves the dot.
  EXPECT_EQ(SetFileExt("/data/a.txt", ""), "/data/a.");

  EXPECT_EQ(RelativeToFolder("/Data", "/data/sub/x.wav"), "sub/x.wav");
  EXPECT_EQ(RelativeToFolder("/data/", "/data/x.wav"), "x.wav");
  // "/data" is a prefix of the text "/database/x.wav" but not a folder above it, so the path comes
  // back unchanged. Case is ignored, as the first line of this group shows.
  EXPECT_EQ(RelativeToFolder("/data", "/database/x.wav"), "/database/x.wav");
  EXPECT_EQ(RelativeToFolder("/", "/x.wav"), "/x.wav");

  // The start, the last folder and the file name stay, and what lies between becomes "..". With a
  // single folder there is nothing to leave out and the path stays as it is.
  EXPECT_EQ(ShortenPath("C:/Data/Measure/2019/Box/left.dat"), "C:/../Box/left.dat");
  EXPECT_EQ(ShortenPath("/home/ann/data/box/left.dat"), "/../box/left.dat");
  EXPECT_EQ(ShortenPath("//server/share/a/b/left.dat"), "//../b/left.dat");
  EXPECT_EQ(ShortenPath("/home/left.dat"), "/home/left.dat");
  EXPECT_EQ(ShortenPath("C:/Box/left.dat"), "C:/Box/left.dat");
  EXPECT_EQ(ShortenPath("left.dat"), "left.dat");
  EXPECT_EQ(ShortenPath(""), "");
}

TEST(ProgramPath, FolderOfTheTestExecutable) {
  const std::string path = GetProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '/');
  EXPECT_TRUE(IsDirectory(path));
}

TEST_F(PathsTempFolder, DriveTypes) {
  EXPECT_EQ(GetPathDriveType(""), dt_Unknown);
  EXPECT_EQ(GetPathDriveType("relative/file"), dt_Unknown);
  const int32_t t = GetPathDriveType(Root);
  // The temporary folder may lie on a disk, in memory or on the network depending on the machine,
  // so the checks below compare with t and not with one fixed type.
  EXPECT_TRUE(t == dt_Fixed || t == dt_RamDisk || t == dt_Remote) << t;
  // A file not yet written takes the type of the folder it would live in.
  EXPECT_EQ(GetPathDriveType(Root + "not/yet/there.dat"), t);
  if (IsDirectory("/dev/shm")) {
    EXPECT_EQ(GetPathDriveType("/dev/shm/x"), dt_RamDisk);
  }
  // A RAM disk counts as neither local nor network drive.
  EXPECT_EQ(IsLocalOrNetworkDrive(Root), t == dt_Fixed || t == dt_Remote);
}

TEST_F(PathsTempFolder, ModifiedByOtherAsksOnlyWhenNewerOnAFixedOrRemoteDrive) {
  Write("p.kelo", "x");
  const std::string file = Root + "p.kelo";
  const int64_t age = GetFileAgeStamp(file);
  ASSERT_GT(age, 0);
  EXPECT_EQ(GetFileAgeStamp(Root + "missing"), -1);

  RecordingUI ui;
  InstalledUI installed(ui);
  // With OK as the answer, a question asked by mistake would return true. The four false results
  // and the zero calls show that an equal stamp, a stamp of 0, an empty name and a missing file
  // end the check before any question.
  ui.Answer = platform::mbOK;
  EXPECT_FALSE(CheckFileModifiedByOther(file, age));
  EXPECT_FALSE(CheckFileModifiedByOther(file, 0));
  EXPECT_FALSE(CheckFileModifiedByOther("", age));
  EXPECT_FALSE(CheckFileModifiedByOther(Root + "missing", age));
  EXPECT_EQ(ui.Calls, 0);

  const int32_t drive = GetPathDriveType(file);
  const bool asks = drive == dt_Fixed || drive == dt_Remote;
  // A stamp one lower than the file's makes the file look changed since it was loaded. On a drive
  // type that is not asked about, the result has to be false.
  EXPECT_EQ(CheckFileModifiedByOther(file, age - 1), asks);
  // GTEST_SKIP leaves the test here, after the result without a question has been checked; the
  // rest needs a dialog.
  if (!asks) GTEST_SKIP() << "temporary folder on drive type " << drive;
  EXPECT_EQ(ui.Calls, 1);
  EXPECT_EQ(ui.Buttons, platform::mbOK | platform::mbCancel);
  const std::string reason = drive == dt_Remote ? "Possibly by another user on the network."
                                                : "Possibly by another instance of the application.";
  EXPECT_EQ(ui.Text, "Attention !\nThe file has been modified. " + reason +
                         "\n\n  OK:     Reload project file (current data are lost).\n"
                         "  CANCEL: Keep project (save later under different filename)");
  // The file is still newer, so the false below comes from the user's Cancel.
  ui.Answer = platform::mbCancel;
  EXPECT_FALSE(CheckFileModifiedByOther(file, age - 1));
}

TEST_F(PathsTempFolder, FindFilesByExtension) {
  Write("a.wav", "");
  Write("B.WAV", "");
  Write("c.txt", "");
  Write(".hidden.wav", "");
  Write("sub/d.wav", "");
  Write("x[1].wav", "");
  Write("sub/deeper/e.Wav", "");
  Write(".hid/f.wav", "");
  // A folder whose name ends in .wav must not be listed as a file, and a recursive search that
  // followed the link in sub back to Root would go round in circles.
  fs::create_directories(Root + "dir.wav");
  fs::create_symlink(Root, Root + "sub/loop");

  std::vector<std::string> list;
  EXPECT_TRUE(FindFilesByExt(Root + "*.*", ".wav", false, list));
  // The extension matches in any case and hidden files are left out. The order goes by byte value,
  // which puts "B" before "a".
  EXPECT_EQ(list, (std::vector<std::string>{Root + "B.WAV", Root + "a.wav", Root + "x[1].wav"}));

  list.clear();
  // With true the sub-folders are searched too, after the files of the folder itself. The hidden
  // folder .hid is skipped.
  EXPECT_TRUE(FindFilesByExt(Root + "*", ".WAV", true, list));
  EXPECT_EQ(list, (std::vector<std::string>{Root + "B.WAV", Root + "a.wav", Root + "x[1].wav", Root + "sub/d.wav",
                                            Root + "sub/deeper/e.Wav"}));

  list.clear();
  EXPECT_TRUE(FindFilesByExt(Root + "a*", ".wav", true, list));
  EXPECT_EQ(list, (std::vector<std::string>{Root + "a.wav"}));
  list.clear();
  // Brackets stand for themselves in a mask, and "?" matches the dot.
  EXPECT_TRUE(FindFilesByExt(Root + "x[1]?wav", ".wav", false, list));
  EXPECT_EQ(list, (std::vector<std::string>{Root + "x[1].wav"}));
  EXPECT_FALSE(FindFilesByExt(Root + "nowhere/*.wav", ".wav", true, list));

  list.clear();
  FindFilesWithExt(Root, "rel", "wav", list);
  // The given prefix takes the place of Root in the results; an empty one, as below, leaves the
  // bare names.
  EXPECT_EQ(list, (std::vector<std::string>{"rel/B.WAV", "rel/a.wav", "rel/x[1].wav"}));
  list.clear();
  FindFilesWithExt(Root, "", "WAV", list);
  EXPECT_EQ(list, (std::vector<std::string>{"B.WAV", "a.wav", "x[1].wav"}));
  list.clear();
  FindFilesWithExt(Root, "", "*", list);
  EXPECT_EQ(list, (std::vector<std::string>{"B.WAV", "a.wav", "c.txt", "x[1].wav"}));

  list.clear();
  FindFilesInSubfolders(Root, "wav", list);
  // One level deep, by sub-folder name; hidden folders skipped; the link leads back to Root.
  EXPECT_EQ(list, (std::vector<std::string>{"sub/d.wav"}));
}

TEST_F(PathsTempFolder, KnownFoldersFollowXdg) {
  ScopedEnv home("HOME", Root.substr(0, Root.size() - 1).c_str());
  // Null unsets the variable, so the default .config under HOME applies, whatever the machine
  // running the test has set.
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(GetShellFolder(sf_Profile, false), Root);
  EXPECT_EQ(GetShellFolder(sf_LocalAppData, false), Root + ".config/");
  EXPECT_EQ(GetMyDocumentsPath(), Root);  // no user-dirs file: the home folder
  EXPECT_EQ(GetShellFolder(sf_Desktop, false), Root + "Desktop/");

  Write(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"/srv/music/\"\n");
  EXPECT_EQ(GetMyDocumentsPath(), Root + "Dokumente/");
  // Asked without creation, the folder was only named; the call with true below makes it.
  EXPECT_FALSE(IsDirectory(Root + "Dokumente"));
  EXPECT_EQ(GetShellFolder(sf_Documents, true), Root + "Dokumente/");
  EXPECT_TRUE(IsDirectory(Root + "Dokumente"));
  EXPECT_EQ(GetShellFolder(sf_Music, false), "/srv/music/");

  // Hides the unset state from above until the test ends. The folder functions have to look at the
  // environment anew on each call for this to show.
  ScopedEnv config2("XDG_CONFIG_HOME", (Root + "cfg").c_str());
  EXPECT_EQ(GetShellFolder(sf_AppData, true), Root + "cfg/");
  EXPECT_TRUE(IsDirectory(Root + "cfg"));
  std::string out;
  GetShellFolder(sf_AppData, false, out);
  EXPECT_EQ(out, Root + "cfg/");

  try {
    GetShellFolder(0x0999, false);
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The message gives the folder id as four hex digits, so the id 0x0999 becomes $0999.
    EXPECT_EQ(e.Message, "Error of GetFolderPath ($0999)");
  }
  // A folder that cannot be created.
  Write("file", "x");
  // "file" is a regular file, so no folder can be made below it.
  ScopedEnv config3("XDG_CONFIG_HOME", (Root + "file/cfg").c_str());
  try {
    GetShellFolder(sf_LocalAppData, true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Error of GetFolderPath ($001C)");
  }
}

TEST_F(PathsTempFolder, TriangleListAsText) {
  TObjList<TTriObj> list;
  // The first argument of AddNew does not appear in the saved text. The values cover a negative
  // power of ten and a seven-digit number, which must come out without an exponent.
  list.AddNew<TTriObj>(1, TTriVectors{T3Vector{0, 1, 2}, T3Vector{0.5, -1e-7, 1234567}, T3Vector{3, 4, 5}});
  list.AddNew<TTriObj>(2, TTriVectors{T3Vector{1, 1, 1}, T3Vector{2, 2, 2}, T3Vector{3, 3, 3.25}});
  const std::string file = Root + "tri.txt";
  // The old content has to vanish completely; the comparison below would show anything left over.
  Write("tri.txt", "old content");
  ASSERT_TRUE(SaveTriObjListAsText(file, list));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "\"0, 1, 2\", \"0.5, -1e-07, 1234567\", \"3, 4, 5\"\n"
            "\"1, 1, 1\", \"2, 2, 2\", \"3, 3, 3.25\"\n");
  EXPECT_FALSE(fs::exists(file + ".tmp~"));

  RecordingUI ui;
  InstalledUI installed(ui);
  EXPECT_FALSE(SaveTriObjListAsText(Root + "no/such/folder/tri.txt", list));
  EXPECT_EQ(ui.Calls, 1);
  // rfind from position 0 tests only the start of the text. The reason that follows comes from the
  // system and may differ between machines.
  EXPECT_EQ(ui.Text.rfind("Unfortunately unable to save file \nCannot create file \"" + Root + "no/such/folder/tri.txt\". ", 0),
            0u)
      << ui.Text;
}

TEST(CommandLine, SwitchesAndStartMode) {
  // One or two dashes make a switch, and case does not matter. -Embedding alone sets mode 1 here,
  // as "/regserver" is taken for a path.
  SetCommandLineArgs({"file.kelo", "-Embedding", "--quiet", "/regserver"});
  EXPECT_TRUE(HasCmdLineSwitch("embedding"));
  EXPECT_TRUE(HasCmdLineSwitch("QUIET"));
  EXPECT_FALSE(HasCmdLineSwitch("regserver"));  // "/" is a path, not a switch
  EXPECT_FALSE(HasCmdLineSwitch("file.kelo"));
  EXPECT_FALSE(HasCmdLineSwitch(""));
  EXPECT_EQ(GetStartMode(), 1);
  EXPECT_TRUE(IsStartedByCom());

  // With both switches present -regserver wins even when it comes second, giving mode 2. Dashes
  // without a name are no switch and leave mode 0.
  const struct {
    std::vector<std::string> Args;
    int32_t Mode;
  } modes[] = {{{}, 0}, {{"-automation"}, 1}, {{"-regserver"}, 2}, {{"-unregserver"}, 3},
               {{"-unregserver", "-regserver"}, 2}, {{"-"}, 0}, {{"--"}, 0}};
  for (const auto& m : modes) {
    SetCommandLineArgs(m.Args);
    EXPECT_EQ(GetStartMode(), m.Mode);
  }
  // The arguments outlive the test, so they are emptied for the tests that follow.
  SetCommandLineArgs({});
  EXPECT_FALSE(IsStartedByCom());
}

TEST(FileQuestions, TextsButtonsAndHeadlessDefaults) {
  EXPECT_EQ(SaveChangesText("/data/box.kelo"), "Save changes?  To file:\n\n  box.kelo");
  EXPECT_EQ(SaveChangesText(""), "Save changes?  To file:\n\n  (new file)");

  // Headless: the default button, no dialog.
  EXPECT_EQ(AskSaveChanges("/data/box.kelo"), platform::mbYes);

  RecordingUI ui;
  InstalledUI installed(ui);
  // Cancel differs from the default answer Yes seen above, so the result has to come from the
  // dialog.
  ui.Answer = platform::mbCancel;
  EXPECT_EQ(AskSaveChangesWithTitle("/data/box.kelo", "Graph 1"), platform::mbCancel);
  EXPECT_EQ(ui.Text, "Graph 1\nSave changes?  To file:\n\n  box.kelo");
  EXPECT_EQ(ui.Type, platform::TMsgDlgType::Warning);
  EXPECT_EQ(ui.Buttons, platform::mbYes | platform::mbNo | platform::mbCancel);

  ShowOpenFileError("/data/box.kelo", "Permission denied");
  EXPECT_EQ(ui.Text, "Unfortunately unable to open file \n/data/box.kelo\nPermission denied");
  EXPECT_EQ(ui.Type, platform::TMsgDlgType::Error);
  ShowSaveFileError("/data/box.kelo");
  EXPECT_EQ(ui.Text, "Unfortunately unable to save file \n/data/box.kelo");
  EXPECT_EQ(ui.Buttons, platform::mbOK);
}

}  // namespace
}  // namespace kelo
