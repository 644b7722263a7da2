/*
 * Tests the import engine without a desktop: a fake control dialog, clipboard and message box
 * record what the engine asks of them. A typical test writes files below Root, starts an import,
 * calls WaitIdle to serve the main thread until no job is left, and then compares the record in
 * Log, Created or UI.Boxes with the expected calls. A job either goes straight into a graph, which
 * shows up in Created, or passes through the control dialog, which shows up in Log. The last two
 * tests check the filter conversion and the percentage calculation on their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <filesystem>
#include <utility>
#include <fstream>

#include "platform/dispatcher.h"
#include "platform/ui_services.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/prefs.h"
#include "transfer/core/reader_lib.h"
#include "transfer/core/vocabulary.h"
#include "transfer/engine/wek_main.h"
#include "transfer/thread/wek_thread.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Names no data format, so a job made from this text alone ends in the shown dialog. Tests that
// want the hidden apply put a Data_Format line in front.
const char* const kText = "1 10\n2 20\n3 30\n";

// Builds a small stream container with the same numbers as kText. The parts are read in sequence,
// so their order matters: leading number, identifier, stream description, control text, byte
// count, values.
TWekBytes MakeContainer() {
  TWekBytes out;
  AppendStreamInt32(out, 25, false);
  const std::string id = StreamDataIdentLE;
  out.insert(out.end(), id.begin(), id.end());
  AppendStreamString(out, "Stream_NumFormat=Double\r\nStream_MatrixFormat=Rows\r\n", false);
  AppendStreamString(out, "Data_Format=Real\r\n", false);
  const std::vector<double> d{1, 10, 2, 20, 3, 30};
  // The count is in bytes, not values: 6 doubles of 8 bytes give 48.
  AppendStreamInt32(out, static_cast<int32_t>(d.size() * 8), false);
  AppendStreamNumbers(out, d, false, false);
  return out;
}

// Answers each message box at once with its default button, so a test cannot block on one, and
// keeps the text for comparison.
struct TRecordingUI : platform::THeadlessUIServices {
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int def) override {
    Boxes.push_back(text);
    return def;
  }
  std::vector<std::string> Boxes;
};

// What the fake dialog saw, shared with the test.
struct TDialogLog {
  std::vector<std::string> Calls;
  std::vector<std::vector<std::string>> Files;  // file names of each job's data sets
  std::vector<std::string> Kinds;               // "stream" / "text" of the first data set
  bool TryApplyResult = true;
  bool TryApplyWarns = false;  // the apply leaves a warning with the first data set
  std::string TryApplyError;
  int Created = 0;
  std::function<void()> OnShow;  // runs inside ShowModal (the dialog's own event loop)
};

// Stands in for the Import Control Dialog. It applies nothing to a graph, so Created stays empty
// for jobs that pass through it.
class TFakeDialog : public IWekCtrlDialog {
 public:
  explicit TFakeDialog(TDialogLog& Log) : FLog(Log) { ++FLog.Created; }
  void Setup(int32_t, const TWekMainCallbacks&, int64_t) override { FLog.Calls.push_back("Setup"); }
  void SetDataSets(const std::vector<TWekDataSetBase*>& D) override {
    FLog.Calls.push_back("SetDataSets");
    std::vector<std::string> names;
    for (TWekDataSetBase* d : D) names.push_back(fs::path(d->Settings->FileName).filename().string());
    FLog.Files.push_back(names);
    // The kind is judged by the first data set alone; a job without data sets records an empty
    // string.
    FLog.Kinds.push_back(D.empty() ? "" : dynamic_cast<TWekDataSetStream*>(D[0]) ? "stream" : "text");
    FDataSets = D;
  }
  bool TryApply() override {
    FLog.Calls.push_back("TryApply");
    if (!FLog.TryApplyError.empty()) throw std::runtime_error(FLog.TryApplyError);
    // The warning is left on the data set while the result can still be true, so the engine has to
    // look at the warnings as well as the result.
    if (FLog.TryApplyWarns && !FDataSets.empty())
      FDataSets[0]->Settings->AddWarning("Y-axis parameters not complete or have equal values. Replaced by default");
    return FLog.TryApplyResult;
  }
  void ShowModal() override {
    FLog.Calls.push_back("ShowModal");
    // OnShow is emptied before it runs, so a dialog shown from inside it does not run it again.
    if (FLog.OnShow) std::exchange(FLog.OnShow, nullptr)();
  }
  bool IsVisible() const override { return false; }
  void ShowParamDialog() override { FLog.Calls.push_back("ShowParamDialog"); }
  void Reset() override { FLog.Calls.push_back("Reset"); }

 private:
  TDialogLog& FLog;
  std::vector<TWekDataSetBase*> FDataSets;
};

// HasFiles is set separately from Files, so a test can offer a file list whose files no longer
// exist.
struct TFakeClipboard : IWekClipboard {
  bool HasFileList() const override { return HasFiles; }
  TStringVector FileList() const override { return Files; }
  bool HasStreamData() const override { return !Stream.empty(); }
  TWekBytes StreamData() const override { return Stream; }
  bool HasText() const override { return !Txt.empty(); }
  std::string Text() const override { return Txt; }
  bool HasFiles = false;
  TStringVector Files;
  TWekBytes Stream;
  std::string Txt;
};

// Gives each test an empty folder, its own configuration directory and a fresh engine. Engine is
// declared last, so even without TearDown it would be destroyed before the log and the UI it
// refers to.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("kelo_engine_" + std::to_string(::getpid()));
    // Clears what an earlier, interrupted run with the same process id may have left.
    fs::remove_all(Root);
    fs::create_directories(Root / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    HadConfig = old != nullptr;
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    OldConfig = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
    // Set before the engine exists, so that its messages end up in UI.Boxes from the start.
    platform::SetUIServices(&UI);
    TWekMainCallbacks cb;
    cb.OnCreateGraph = [this](int32_t Kind, const std::string&) {
      // Lets a test make graph creation fail; the engine is expected to turn the exception into a
      // message box.
      if (!CreateError.empty()) throw std::runtime_error(CreateError);
      Created.push_back(Kind);
      return int64_t{0};
    };
    // The program folder is never created, so no reader library or plug-ins are found there.
    Engine = std::make_unique<TWekMain>(cb, (Root / "empty").string());
    Engine->SetCtrlDialogFactory([this] { return std::make_unique<TFakeDialog>(Log); });
    Engine->SetOnProgress([this](int32_t P) { Percent.push_back(P); });
  }
  void TearDown() override {
    // The engine goes first, while the UI services, plug-in host and reader library it works with
    // still exist.
    Engine.reset();
    platform::SetUIServices(nullptr);
    FreePluginHost();
    UnloadReaderLibrary();
    ResetImportPreferences();
    // A variable that was unset before is removed again rather than set to an empty string.
    if (HadConfig)
      ::setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(Root);
  }
  std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path p = Root / Name;
    fs::create_directories(p.parent_path());
    // Binary mode writes the bytes unchanged, which matters for the contents with zero bytes.
    std::ofstream(p, std::ios::binary) << Text;
    return p.string();
  }
  // Must run on the main thread: jobs hand their completion to it, and a plain wait would leave
  // them waiting for each other.
  void WaitIdle() {
    platform::MainThreadDispatcher().WaitServing([&] { return !Engine->IsImporting(); });
  }

  fs::path Root;
  bool HadConfig = false;
  std::string OldConfig;
  TRecordingUI UI;
  TDialogLog Log;
  std::vector<int32_t> Created;
  std::string CreateError;
  std::vector<int32_t> Percent;
  std::unique_ptr<TWekMain> Engine;
};

TEST_F(EngineTest, DroppedFilesExistingOnlyInCaseBlindOrder) {
  // "B" before "a" in byte order; without regard to case "a" comes first.
  const std::string b = Write("B.txt", kText), a = Write("a.txt", kText), c = Write("c.txt", kText);
  // The missing file is left out without a message, and the remaining three are sorted although
  // they were dropped as c, B, a.
  Engine->ImportDroppedFiles({c, (Root / "gone.txt").string(), b, a}, 0, "", 0);
  WaitIdle();
  ASSERT_EQ(Log.Files.size(), 1u);
  EXPECT_EQ(Log.Files[0], (std::vector<std::string>{"a.txt", "B.txt", "c.txt"}));
  EXPECT_TRUE(UI.Boxes.empty());

  // Nothing importable: no job, nothing reported.
  Engine->ImportDroppedFiles({(Root / "gone.txt").string()}, 0, "", 0);
  EXPECT_FALSE(Engine->IsImporting());
  // The argument starting with a dash is not taken as a file, and the two files are sorted here
  // too.
  Engine->ImportCommandLine({c, "-automation", a}, 0);
  WaitIdle();
  ASSERT_EQ(Log.Files.size(), 2u);
  EXPECT_EQ(Log.Files[1], (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST_F(EngineTest, JobsAreNumberedByRunningJobs) {
  const std::string a = Write("a.txt", kText);
  Engine->ImportFileList({a}, 0, "", 0);
  Engine->ImportFileList({a}, 0, "", 0);
  // Neither job can finish before WaitIdle serves the main thread, so both are still counted here.
  EXPECT_EQ(Engine->JobNumbers(), (std::vector<int32_t>{1, 2}));
  WaitIdle();
  EXPECT_EQ(Log.Files.size(), 2u);
  EXPECT_EQ(Log.Created, 1);  // the one dialog is reused
  Engine->ImportFileList({a}, 0, "", 0);
  // Numbering starts at 1 again once no job is running; it does not continue with 3.
  EXPECT_EQ(Engine->JobNumbers(), (std::vector<int32_t>{1}));
  WaitIdle();
}

TEST_F(EngineTest, CompletionPolicy) {
  // One row of the completion table: the job's text and the settings, then the dialog calls they
  // must lead to. Direct means that the dialog is not used at all and one graph is created.
  struct Case {
    const char* Name;
    std::string Text;
    bool Always, TryApplyWorks;
    std::vector<std::string> Calls;  // after Setup, SetDataSets
    bool Direct;
    std::string Icf = "";
    bool ApplyWarns = false;
  };
  // The three possible courses: the hidden apply succeeds, the dialog is shown at once, or the
  // hidden apply is tried first and the dialog follows.
  const std::vector<std::string> hidden{"TryApply", "ShowParamDialog", "Reset"};
  const std::vector<std::string> shown{"ShowModal", "ShowParamDialog", "Reset"};
  const std::vector<std::string> retried{"TryApply", "ShowModal", "ShowParamDialog", "Reset"};
  // A text that says its data format needs no review; one that does not asks for the dialog.
  const std::string plain = std::string("Data_Format=Real\n") + kText;
  const Case cases[] = {
      {"plain", plain, false, true, hidden, false},
      {"always", plain, true, true, shown, false},
      {"no format", kText, false, true, shown, false},
      {"wants dialog", "WantsDialog=true\n" + plain, false, true, shown, false},
      {"hidden apply fails", plain, false, false, retried, false},
      {"interface", std::string("IsInterface=true\n") + kText, true, true, {}, true},
      // a desktop control file whose link filter misses the file warns
      {"warning", plain, false, true, shown, false, "Extension=dat\nData_Format=Real\n"},
      // the graphs made up values (a contour's angles): the dialog shows why
      {"apply warns", plain, false, true, retried, false, "", true},
  };
  for (const Case& c : cases) {
    // The reused dialog refers to Log itself, so assigning a new value clears the record without
    // breaking that reference.
    Log = TDialogLog();
    Log.TryApplyResult = c.TryApplyWorks;
    Log.TryApplyWarns = c.ApplyWarns;
    Created.clear();
    // The preference is global and is set anew for each case; TearDown resets it after the last
    // one.
    ImportPrefs().WantsDialogAlways = c.Always;
    Engine->ImportFileList({Write("job.txt", c.Text)}, 0, c.Icf, 0);
    WaitIdle();
    std::vector<std::string> expected;
    if (!c.Direct) {
      expected = {"Setup", "SetDataSets"};
      expected.insert(expected.end(), c.Calls.begin(), c.Calls.end());
    }
    EXPECT_EQ(Log.Calls, expected) << c.Name;
    // Only the interface case creates a graph here, even with the preference to show the dialog
    // switched on.
    EXPECT_EQ(Created.size(), c.Direct ? 1u : 0u) << c.Name;
  }
  EXPECT_TRUE(UI.Boxes.empty());
}

TEST_F(EngineTest, JobEndingWhileTheDialogShowsGetsADialogOfItsOwn) {
  const std::string first = Write("first.txt", kText);  // no data format: the dialog shows
  const std::string second = Write("second.txt", std::string("Data_Format=Real\n") + kText);
  // Runs inside the first dialog's ShowModal. The first job still counts while its dialog is open,
  // so a JobCount of 1 means that the second has ended; waiting for 0 here would never return.
  Log.OnShow = [&] {
    Engine->ImportFileList({second}, 0, "", 0);
    platform::MainThreadDispatcher().WaitServing([&] { return Engine->JobCount() == 1; });
  };
  Engine->ImportFileList({first}, 0, "", 0);
  WaitIdle();
  // The first dialog is busy, so the second job needs another one instead of replacing the data
  // sets being shown.
  EXPECT_EQ(Log.Created, 2);
  ASSERT_EQ(Log.Files.size(), 2u);
  EXPECT_EQ(Log.Files[1], std::vector<std::string>{"second.txt"});
  EXPECT_EQ(std::count(Log.Calls.begin(), Log.Calls.end(), "Reset"), 2);
  // Afterwards the first dialog is free again and reused.
  Engine->ImportFileList({second}, 0, "", 0);
  WaitIdle();
  EXPECT_EQ(Log.Created, 2);
}

TEST_F(EngineTest, ErrorsOfApplyingAreShown) {
  CreateError = "No window for the graph";
  // An interface job skips the dialog, so this error comes from creating the graph; the next one
  // comes from the dialog's hidden apply.
  Engine->ImportFileList({Write("i.txt", std::string("IsInterface=true\n") + kText)}, 0, "", 0);
  WaitIdle();
  Log.TryApplyError = "Graph is locked";
  Engine->ImportFileList({Write("p.txt", std::string("Data_Format=Real\n") + kText)}, 0, "", 0);
  WaitIdle();
  EXPECT_EQ(UI.Boxes, (std::vector<std::string>{"No window for the graph", "Graph is locked"}));
  // After the exception the dialog is not shown, but Reset still runs, which frees it for the next
  // job.
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"Setup", "SetDataSets", "TryApply", "Reset"}));
  // The dialog is free for the next job.
  Log.TryApplyError.clear();
  Engine->ImportFileList({Write("p.txt", std::string("Data_Format=Real\n") + kText)}, 0, "", 0);
  WaitIdle();
  EXPECT_EQ(Log.Created, 1);
}

TEST_F(EngineTest, BalloonFilesJobCarriesTheDialogsControlText) {
  EXPECT_EQ(Engine->ImportBalloonFiles(0, 0), 0);  // no dialog installed
  int32_t answer = 0;
  TStringVector chosen;
  Engine->SetBalloonFileDialog([&](TStringVector& Files, std::string& Icf) {
    Files = chosen;
    // The link check is switched off because this control text has no filter matching the files; a
    // warning would bring up the dialog instead of the hidden apply.
    Icf = "DesktopCheckWithLinkFilter=false\nData_Format=Real\n";
    return answer;
  });
  // The callback fills in the control text even here, but an answer of 0 means that nothing is
  // imported.
  EXPECT_EQ(Engine->ImportBalloonFiles(0, 0), 0);
  answer = 2;
  EXPECT_EQ(Engine->ImportBalloonFiles(0, 0), 1);  // confirmed without files: no job
  EXPECT_FALSE(Engine->IsImporting());
  chosen = {Write("h_30.txt", kText), Write("h_0.txt", kText)};
  EXPECT_EQ(Engine->ImportBalloonFiles(1, 0), 2);
  WaitIdle();
  ASSERT_EQ(Log.Files.size(), 1u);
  EXPECT_EQ(Log.Files[0], (std::vector<std::string>{"h_30.txt", "h_0.txt"}));  // the dialog's order
  // Indexes 0 and 1 are Setup and SetDataSets, so index 2 tells whether the job was applied hidden
  // or shown.
  EXPECT_EQ(Log.Calls[2], "TryApply");  // the control text gave the data format
}

TEST_F(EngineTest, OutsideDataGoesStraightIntoGraphs) {
  // Both calls do their work before they return, so no WaitIdle is needed.
  Engine->ImportTextDirect(kText);
  Engine->ImportStreamDirect(MakeContainer());
  EXPECT_EQ(Created.size(), 2u);
  EXPECT_TRUE(Log.Calls.empty());  // no dialog, no job
  EXPECT_FALSE(Engine->IsImporting());
  try {
    // Unlike a job, a direct import reports its error to the caller as an exception, not in a
    // message box.
    Engine->ImportStreamDirect(TWekBytes{0, 1, 2, 200});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Stream is of unknown format.");
  }
  EXPECT_EQ(Created.size(), 2u);
}

TEST_F(EngineTest, UnknownFileFailsTheWholeJob) {
  const std::string a = Write("a.txt", kText), c = Write("c.txt", kText);
  // The length of 4 keeps the leading zero byte, which makes the content unreadable as text.
  const std::string bin = Write("b.dat", std::string("\0\1\2\3", 4));
  Engine->ImportDroppedFiles({a, bin, c}, 0, "", 0);
  WaitIdle();
  EXPECT_EQ(UI.Boxes, (std::vector<std::string>{"Some files with unknown format: " + bin}));
  // The two good files are not imported either: a job completes as a whole or not at all.
  EXPECT_TRUE(Log.Calls.empty());
  EXPECT_TRUE(Created.empty());
  // The last reported progress is 0, so a failed job does not leave the display at a partial
  // percentage.
  EXPECT_EQ(Percent.back(), 0);
}

TEST_F(EngineTest, PastePrefersStreamData) {
  auto clip = std::make_shared<TFakeClipboard>();
  Engine->SetClipboard(clip);
  // An empty clipboard makes the paste return false, and no job starts.
  EXPECT_FALSE(Engine->PasteData(0, "", 0));
  clip->Txt = kText;
  clip->Stream = MakeContainer();
  // Text and stream are both present now; the recorded kinds below show that the stream was taken.
  EXPECT_TRUE(Engine->PasteData(0, "", 0));
  WaitIdle();
  // With the stream removed, the same paste falls back to the text.
  clip->Stream.clear();
  EXPECT_TRUE(Engine->PasteData(0, "", 0));
  WaitIdle();
  EXPECT_EQ(Log.Kinds, (std::vector<std::string>{"stream", "text"}));

  // A file list whose files are gone: true, but no job.
  EXPECT_FALSE(Engine->PasteFiles(0, "", 0));
  clip->HasFiles = true;
  clip->Files = {(Root / "gone.txt").string()};
  EXPECT_TRUE(Engine->PasteFiles(0, "", 0));
  EXPECT_FALSE(Engine->IsImporting());
}

TEST_F(EngineTest, AbortAndCloseWhileJobsRun) {
  const std::string a = Write("a.txt", kText);
  // The jobs wait for the main thread, which has not served them yet.
  Engine->ImportFileList({a}, 0, "", 0);
  Engine->ImportFileList({a}, 0, "", 0);
  EXPECT_TRUE(Engine->IsImporting());
  Engine->AbortImport();
  EXPECT_FALSE(Engine->IsImporting());
  // Aborting two jobs reports 0 once, not once for each job.
  EXPECT_EQ(Percent, std::vector<int32_t>{0});
  // Serves any calls the aborted jobs left behind; they must not reach the dialog or create a
  // graph.
  platform::ProcessPendingCalls();
  EXPECT_TRUE(Log.Calls.empty());
  EXPECT_TRUE(Created.empty());

  Engine->ImportFileList({a}, 0, "", 0);
  Engine.reset();  // closing the program with a job running neither hangs nor completes it
  platform::ProcessPendingCalls();
  EXPECT_TRUE(Log.Calls.empty());
}

TEST_F(EngineTest, OpenDialogFilterAndFolder) {
  // The reader library and plug-ins of one program folder add their filters.
  const fs::path prog = Root / "prog";
  fs::create_directories(prog);
  fs::copy_file(KELO_FAKE_READER_DIR "/good/Gravik.so", prog / "Gravik.so");
  fs::copy_file(KELO_FAKE_PLUGIN_DIR "/two/KeloImport_A.so", prog / "KeloImport_A.so");
  // The fixture's engine is released first, so the new one starts with the program folder that now
  // holds the libraries.
  Engine.reset();
  Engine = std::make_unique<TWekMain>(TWekMainCallbacks{}, prog.string());
  // The built-in filters come first, then the reader library's and then the plug-in's.
  EXPECT_EQ(Engine->OpenDialogFilter(),
            "Any files (*.*)|*.*|Text files (*.txt)|*.txt|Fake files (*.fak)|*.fak|Fake pa (*.pa)|*.pa");

  struct TFakeOpen : IWekOpenDialog {
    bool Execute(const std::string& Title, const std::string& Filter, const std::string& Dir,
                 TStringVector& Files) override {
      // Only the length of the filter is kept, since its text contains the same separator and
      // would make Seen hard to split.
      Seen = Title + "|" + Dir + "|" + std::to_string(Filter.size());
      Files = Result;
      return true;
    }
    std::string Seen;
    TStringVector Result;
  };
  auto open = std::make_unique<TFakeOpen>();
  // The engine owns the dialog after the move; this pointer stays usable as long as the engine
  // keeps it.
  TFakeOpen* o = open.get();
  Engine->SetOpenDialog(std::move(open));
  // Accepting the dialog is not enough: Result is still empty, so the engine reports false.
  EXPECT_FALSE(Engine->ExecuteOpenDialog());  // confirmed without a file
  o->Result = {(Root / "data/x.txt").string(), (Root / "data/y.txt").string()};
  ASSERT_TRUE(Engine->ExecuteOpenDialog());
  EXPECT_EQ(o->Seen.substr(0, o->Seen.find('|')), "Open Data Files");
  // With several files chosen, the first one is the open file name.
  EXPECT_EQ(Engine->GetOpenFileName(), (Root / "data/x.txt").string());
  // This step derives the folder from the chosen file and saves it. The two files need not exist
  // for that.
  Engine->AfterOpenDialog();
  EXPECT_EQ(Engine->OpenDialogFolder(), (Root / "data").string());
  std::string saved;
  ReadImportDirectory(saved);
  EXPECT_EQ(saved, (Root / "data").string());

  // The whole command: every chosen file in the dialog's order, the next opening starts there.
  o->Result = {Write("data/z.txt", kText), Write("data/y.txt", kText)};
  // The replaced engine took its dialog factory with it, so the new one needs its own before a job
  // can complete.
  Engine->SetCtrlDialogFactory([this] { return std::make_unique<TFakeDialog>(Log); });
  ASSERT_TRUE(Engine->OpenAndImportFiles(0, "", 0));
  // The folder saved above is passed to the dialog as its starting folder.
  EXPECT_NE(o->Seen.find("|" + (Root / "data").string() + "|"), std::string::npos);
  WaitIdle();
  ASSERT_EQ(Log.Files.size(), 1u);
  // Chosen files keep the dialog's order, z before y, whereas dropped files are sorted.
  EXPECT_EQ(Log.Files[0], (std::vector<std::string>{"z.txt", "y.txt"}));
  EXPECT_EQ(Engine->GetOpenFileName(), o->Result[0]);
}

// The input alternates names and patterns separated by bars. Patterns are moved into brackets
// after the name, replacing any already there, and *.* becomes *. A pair lacking its name or its
// pattern is left out, so "|*.x|Ok (*.y)|*.y" keeps only the second pair.
TEST(OpenFilter, QtForm) {
  struct Case {
    const char* In;
    const char* Out;
  };
  const Case cases[] = {
      {"Any files (*.*)|*.*|Text files (*.txt)|*.txt", "Any files (*);;Text files (*.txt)"},
      {"Fake files (*.fak)|*.fak|", "Fake files (*.fak)"},
      {"Measurements|*.a;*.B", "Measurements (*.a *.B)"},
      {"", ""},
      {"Broken|", ""},
      {"|*.x|Ok (*.y)|*.y", "Ok (*.y)"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFilterForQt(c.In), c.Out) << c.In;
}

TEST(OpenFilter, ProgressPercent) {
  struct Case {
    int32_t Total, Position, Percent;
  };
  // A total of zero or less gives 0 instead of a division by zero. Results are rounded to the
  // nearest whole number: 2 of 3 is 66.7 and gives 67, while the tie at 1 of 8, 12.5, gives 12.
  for (const Case& c : {Case{0, 5, 0}, Case{-1, 1, 0}, Case{3, 1, 33}, Case{3, 2, 67}, Case{8, 1, 12}, Case{4, 4, 100}})
    EXPECT_EQ(TWekMain::ProgressPercent(c.Total, c.Position), c.Percent) << c.Total << "/" << c.Position;
}

}  // namespace
}  // namespace kelo
