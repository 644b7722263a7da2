// Long file work on a worker thread under a progress dialog: results, errors,
// Cancel and Esc, the delay before the dialog, and the safe save and the read
// that run under it (a cancelled save leaves the old file and no temporary file).
#include "foundation/ui/progress_job.h"

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/files/safesave.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/tests/dialogs_test_support.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes that show a misplaced or repeated part.
std::string patternBytes(size_t N) {
  std::string s(N, '\0');
  for (size_t i = 0; i < N; ++i) s[i] = static_cast<char>((i * 131 + i / 7919) & 0xFF);
  return s;
}

class ProgressJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    Dir = fs::temp_directory_path() / ("kelo_progress_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    OldDelay = ProgressJobDelay();
  }
  void TearDown() override {
    SetProgressJobDelay(OldDelay);
    SetProgressJobShownHook(nullptr);
    SetProgressJobPollHook(nullptr);
    SetSaveBeforeReplaceHook(nullptr);
    fs::remove_all(Dir);
  }
  // The dialog at once; Act runs on it before the work starts.
  void ShowAtOnce(std::function<void(QProgressDialog&, TProgressJobControl&)> Act) {
    SetProgressJobDelay(0);
    SetProgressJobShownHook([this, Act](QProgressDialog& D, TProgressJobControl& J) {
      ++Shown;
      Label = D.labelText().toStdString();
      Title = D.windowTitle().toStdString();
      Modal = D.windowModality() == Qt::ApplicationModal && D.isVisible();
      if (Act) Act(D, J);
    });
  }
  bool leftTemporaryFiles() const {
    for (const auto& e : fs::directory_iterator(Dir))
      if (e.path().filename().string().find(".saving-") != std::string::npos) return true;
    return false;
  }
  fs::path Dir;
  int OldDelay = 500;
  int Shown = 0;
  bool Modal = false;
  std::string Label, Title;
};

// Work that runs until it is cancelled (polling as long loops do).
void untilCancelled(TProgressJobControl& Job) {
  Job.SetTotal(100);
  for (;;) {
    PollAbort();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(ProgressJobTest, ResultsErrorsAndTheWaysToCancel) {
  struct TCase {
    const char* Name;
    std::function<void(QProgressDialog&, TProgressJobControl&)> Act;  // on the dialog
    std::function<void(TProgressJobControl&)> Work;
    bool Finished;
    const char* Error;  // raised again by the runner
  };
  const std::vector<TCase> cases = {
      {"finishes", nullptr, [](TProgressJobControl& J) { J.SetDone(1); }, true, nullptr},
      {"fails", nullptr, [](TProgressJobControl&) { throw Exception("disk full"); }, false, "disk full"},
      {"Cancel button", [](QProgressDialog& D, TProgressJobControl&) {
         QTest::mouseClick(D.findChild<QPushButton*>(), Qt::LeftButton);
       }, untilCancelled, false, nullptr},
      {"Esc", [](QProgressDialog& D, TProgressJobControl&) { QTest::keyClick(&D, Qt::Key_Escape); }, untilCancelled,
       false, nullptr},
      // Work that ends before it looks at the flag has done its job.
      {"cancelled too late", [](QProgressDialog&, TProgressJobControl& J) { J.Cancel(); },
       [](TProgressJobControl&) {}, true, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowAtOnce(c.Act);
    bool finished = false;
    std::string error;
    try {
      finished = RunProgressJob(nullptr, "Saving project", "Saving the project", "/data/big.kelo", c.Work);
    } catch (const std::exception& E) {
      error = E.what();
    }
    EXPECT_EQ(finished, c.Finished);
    EXPECT_EQ(error, c.Error ? c.Error : "");
  }
  EXPECT_EQ(Title, "Saving project");
  EXPECT_EQ(Label, "Saving the project\n/data/big.kelo");
  EXPECT_TRUE(Modal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the dialog is gone
}

TEST_F(ProgressJobTest, ShortWorkShowsNoDialogAndTheWindowsKeepPainting) {
  ShowAtOnce(nullptr);
  SetProgressJobDelay(60000);
  // Events of the main thread (here a timer) run while the work waits for them.
  bool ticked = false;
  QTimer::singleShot(0, [&] { ticked = true; });
  ASSERT_TRUE(RunProgressJob(nullptr, "Saving project", "Saving the project", "x", [&](TProgressJobControl&) {
    while (!ticked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  EXPECT_EQ(Shown, 0);
  // A short delay: the dialog appears while the work still runs.
  SetProgressJobDelay(20);
  std::atomic<bool> release{false};
  SetProgressJobShownHook([&](QProgressDialog& D, TProgressJobControl&) {
    ++Shown;
    if (const char* png = std::getenv("KELO_PROGRESS_PNG")) D.grab().toImage().save(png);
    release = true;
  });
  ASSERT_TRUE(RunProgressJob(nullptr, "Opening project", "Reading the project file", "/data/measurements/big.kelo",
                             [&](TProgressJobControl& J) {
                               J.SetTotal(1000);
                               J.SetDone(420);
                               while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             }));
  EXPECT_EQ(Shown, 1);
}

// A stage on the main thread after the work (building windows): one dialog for
// both, the stage's polls serve it, and Cancel stops either stage.
TEST_F(ProgressJobTest, MainThreadStageKeepsTheDialogAndAnswersCancel) {
  struct TCase {
    const char* Name;
    int CancelAtPoll;  // of the main-thread stage; 0: never; -1: in the work
    bool Finished;
    int Polls;  // the stage's polls that ran
  };
  const std::vector<TCase> cases = {
      {"runs through", 0, true, 50},
      {"cancelled while building", 5, false, 5},
      {"cancelled in the work", -1, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Shown = 0;
    ShowAtOnce(nullptr);
    int polls = 0;
    SetProgressJobPollHook([&](TProgressJobControl& J) {
      if (++polls == c.CancelAtPoll) J.Cancel();
    });
    std::thread::id workThread, stageThread;
    const bool finished = RunProgressJob(
        nullptr, "Opening project", "Reading the project file", "big.kelo",
        [&](TProgressJobControl& J) {
          workThread = std::this_thread::get_id();
          if (c.CancelAtPoll < 0) J.Cancel();
        },
        [&](TProgressJobControl&) {
          stageThread = std::this_thread::get_id();
          for (int i = 0; i < 50; ++i) PollAbort();
        });
    SetProgressJobPollHook(nullptr);
    EXPECT_EQ(finished, c.Finished);
    EXPECT_EQ(polls, c.Polls);
    EXPECT_EQ(Shown, 1);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(stageThread, c.CancelAtPoll < 0 ? std::thread::id() : std::this_thread::get_id());
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ProgressJobTest, SaveWritesTheBytesAndACancelledSaveLeavesTheOldFile) {
  const fs::path target = Dir / "p.kelo";
  // Several parts, the last a short one.
  const std::string bytes = patternBytes((size_t{8} << 20) * 2 + 12345);
  ShowAtOnce(nullptr);
  ASSERT_TRUE(SaveFileWithProgress(nullptr, "Saving project", "Saving the project", target.string(), bytes.data(),
                                   static_cast<int64_t>(bytes.size())));
  EXPECT_TRUE(readFile(target) == bytes);
  EXPECT_NE(Label.find(target.string()), std::string::npos);

  // Cancelled after the last byte went to disk, before the file replaces the old one.
  TProgressJobControl* job = nullptr;
  ShowAtOnce([&](QProgressDialog&, TProgressJobControl& J) { job = &J; });
  SetSaveBeforeReplaceHook([&](const std::string&) { job->Cancel(); });
  const std::string other = "other";
  EXPECT_FALSE(SaveFileWithProgress(nullptr, "Saving project", "Saving the project", target.string(), other.data(),
                                    static_cast<int64_t>(other.size())));
  SetSaveBeforeReplaceHook(nullptr);
  EXPECT_TRUE(readFile(target) == bytes);
  EXPECT_FALSE(leftTemporaryFiles());
  // Cancelled before it began.
  ShowAtOnce([](QProgressDialog&, TProgressJobControl& J) { J.Cancel(); });
  EXPECT_FALSE(SaveFileWithProgress(nullptr, "Saving project", "Saving the project", target.string(), other.data(),
                                    static_cast<int64_t>(other.size())));
  EXPECT_TRUE(readFile(target) == bytes);
  EXPECT_FALSE(leftTemporaryFiles());
  // Errors are the safe save's.
  ShowAtOnce(nullptr);
  try {
    SaveFileWithProgress(nullptr, "Saving project", "Saving the project", (Dir / "missing" / "p.kelo").string(),
                         other.data(), static_cast<int64_t>(other.size()));
    ADD_FAILURE() << "no error";
  } catch (const ESaveFileError& E) {
    EXPECT_NE(std::string(E.what()).find("Cannot create"), std::string::npos);
  }
}

TEST_F(ProgressJobTest, ReadTakesTheWholeFileOrNothing) {
  const fs::path name = Dir / "p.kelo";
  // Past 16 MB: the buffer is taken in huge pages.
  const std::string bytes = patternBytes((size_t{17} << 20) + 777);
  std::ofstream(name, std::ios::binary) << bytes;
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteString("left over");
  ShowAtOnce(nullptr);
  ASSERT_TRUE(ReadFileWithProgress(nullptr, "Opening project", "Reading the project file", name.string(), s));
  ASSERT_EQ(s.GetSize(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(s.GetMemory()), bytes.size()) == bytes);

  ShowAtOnce([](QProgressDialog&, TProgressJobControl& J) { J.Cancel(); });
  EXPECT_FALSE(ReadFileWithProgress(nullptr, "Opening project", "Reading the project file", name.string(), s));
  EXPECT_EQ(s.GetSize(), 0);

  ShowAtOnce(nullptr);
  EXPECT_THROW(ReadFileWithProgress(nullptr, "Opening project", "Reading the project file",
                                    (Dir / "missing.kelo").string(), s),
               Exception);
  EXPECT_EQ(s.GetSize(), 0);
}

}  // namespace
