#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "platform/dispatcher.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/reader_lib.h"
#include "transfer/core/vocabulary.h"
#include "transfer/thread/wek_thread.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// One stream-data container: a header, then blocks of one real curve x = 1, 2, 3 with
// values Scale * x, each block with its own settings text.
TWekBytes MakeContainer(const std::vector<std::string>& BlockTexts, const std::string& Header = "") {
  TWekBytes out;
  AppendStreamInt32(out, 25, false);
  const std::string id = StreamDataIdentLE;
  out.insert(out.end(), id.begin(), id.end());
  AppendStreamString(out, "Stream_NumFormat=Double\r\nStream_MatrixFormat=Rows\r\n" + Header, false);
  double scale = 1;
  for (const std::string& text : BlockTexts) {
    AppendStreamString(out, text, false);
    std::vector<double> d;
    for (double x = 1; x <= 3; ++x) {
      d.push_back(x);
      d.push_back(scale * x);
    }
    AppendStreamInt32(out, static_cast<int32_t>(d.size() * 8), false);
    AppendStreamNumbers(out, d, false, false);
    scale *= 10;
  }
  return out;
}

const char* const kText = "1 10\n2 20\n3 30\n";

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("kelo_thread_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    ResetImportPreferences();
  }
  void TearDown() override {
    UnloadReaderLibrary();
    FreePluginHost();
    ResetImportPreferences();
    fs::remove_all(Root);
  }
  std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path p = Root / Name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << Text;
    return p.string();
  }
  std::string WriteBytes(const std::string& Name, const TWekBytes& B) {
    return Write(Name, std::string(B.begin(), B.end()));
  }
  static void LoadReaders() {
    ASSERT_TRUE(LoadReaderLibraryFrom(KELO_FAKE_READER_DIR "/good"));
    ASSERT_TRUE(CreatePluginHost(KELO_FAKE_PLUGIN_DIR "/two"));
  }
  fs::path Root;
};

TEST_F(ThreadTest, ReadersTakeFilesInOrderAndNeverShareOne) {
  LoadReaders();
  // The library claims "a.fak" although it is text; "b.pa" goes to a plug-in; the stream-data
  // file and the text file go to their own readers.
  const std::string lib = Write("a.fak", kText);
  const std::string plug = Write("b.pa", "device bytes");
  const std::string text = Write("c.txt", kText);
  const std::string stream = WriteBytes("d.wuxs", MakeContainer({"Data_Format=Real\r\n"}));
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({text, stream, lib, plug}, false);
  t->RunInline();
  ASSERT_EQ(t->FailureText, "");
  ASSERT_EQ(t->DataSets.size(), 4u);
  EXPECT_NE(dynamic_cast<TWekDataSetOldBin*>(t->DataSets[0].get()), nullptr);
  EXPECT_EQ(t->DataSets[0]->Settings->FileName, lib);
  // plug-ins and stream-data files in the job's file order, then text
  EXPECT_NE(dynamic_cast<TWekDataSetStream*>(t->DataSets[1].get()), nullptr);
  EXPECT_EQ(t->DataSets[1]->Settings->FileName, stream);
  EXPECT_EQ(t->DataSets[2]->Settings->FileName, plug);
  EXPECT_NE(dynamic_cast<TWekDataSetText*>(t->DataSets[3].get()), nullptr);
  EXPECT_EQ(t->DataSets[3]->Settings->FileName, text);
  EXPECT_EQ(t->DataSets[3]->PointCount, 3);
  EXPECT_TRUE(t->Files.empty());
}

// A file the reader library takes but cannot read names the library's reason.
TEST_F(ThreadTest, LibraryFileWithoutDataSaysWhy) {
  LoadReaders();
  const std::string bad = Write("empty.fak", kText);
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({bad}, false);
  t->RunInline();
  EXPECT_EQ(t->FailureText, "No data present\r\nData block cut short");
}

TEST_F(ThreadTest, UnknownFileEndsTheJobNamingIt) {
  const std::string a = Write("a.txt", kText);
  const std::string bin = Write("m.bin", std::string("\0\1\2\3\4\5", 6));
  const std::string c = Write("c.txt", kText);
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({a, bin, c}, false);
  t->RunInline();
  EXPECT_EQ(t->FailureText, "Some files with unknown format: " + bin);
  EXPECT_TRUE(t->HasError());
  // An empty file is named as empty.
  const std::string empty = Write("empty.txt", "");
  auto e = TWekThread::CreateInline("");
  e->AssignFiles({a, empty}, false);
  e->RunInline();
  EXPECT_EQ(e->FailureText, "The file is empty: " + empty);
}

// A fifo among the files (dropped, or chosen in the Open dialog) is no file of a known
// format: the job once waited in the text check's open for someone to write to it. A job
// that waits is let go by writing to the fifo.
TEST_F(ThreadTest, FifoEndsTheJobNamingIt) {
  const std::string fifo = (Root / "samples.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto job = std::async(std::launch::async, [&] {
    auto t = TWekThread::CreateInline("");
    t->AssignFiles({fifo}, false);
    t->RunInline();
    return t->FailureText;
  });
  while (job.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the job waits on the fifo";
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  }
  EXPECT_EQ(job.get(), "Some files with unknown format: " + fifo);
}

TEST_F(ThreadTest, PluginResultCodeRunsThroughOneJob) {
  LoadReaders();
  const std::string a = Write("a.pa", "x"), b = Write("b.pa", "y");
  auto first = TWekThread::CreateInline("");
  first->AssignFiles({a, b}, false);
  first->RunInline();
  ASSERT_EQ(first->FailureText, "");
  EXPECT_EQ(first->LastFileCode, 20);  // 0 -> 10 -> 20
  auto second = TWekThread::CreateInline("");
  second->AssignFiles({b}, false);
  second->RunInline();
  EXPECT_EQ(second->LastFileCode, 10);  // a new job starts from 0
}

TEST_F(ThreadTest, ClipboardJobsReadNoControlFiles) {
  const std::string dir = (Root / "icf").string();
  Write("icf/any.keli", "Extension=txt\nData_Domain=Time\n");
  const std::string file = Write("icf/data.txt", kText);
  std::unique_ptr<TWekThread> text(TWekThread::CreateForText(kText, "", dir, 0, 0, 1));
  std::unique_ptr<TWekThread> stream(TWekThread::CreateForStream(MakeContainer({""}), "", dir, 0, 0, 1));
  std::unique_ptr<TWekThread> files(TWekThread::CreateForFiles({file}, "", dir, 0, 0, 1));
  EXPECT_EQ(text->ImportCtrlFiles, nullptr);
  EXPECT_EQ(stream->ImportCtrlFiles, nullptr);
  ASSERT_NE(files->ImportCtrlFiles, nullptr);
  EXPECT_EQ(files->ImportCtrlFiles->Readers.size(), 2u);  // the global and the local folder
  ImportPrefs().EnableLocalCtrlFiles = false;
  std::unique_ptr<TWekThread> globalOnly(TWekThread::CreateForFiles({file}, "", dir, 0, 0, 1));
  EXPECT_EQ(globalOnly->ImportCtrlFiles->Readers.size(), 1u);
  std::unique_ptr<TWekThread> desktop(TWekThread::CreateForFiles({file}, "Extension=txt\n", dir, 0, 0, 1));
  EXPECT_TRUE(desktop->ImportCtrlFiles->IsDesktop());
}

TEST_F(ThreadTest, BlocksInheritSettingsUnlessTold) {
  // The first block names its domain; the second says nothing and inherits it.
  auto run = [](const std::string& Header) {
    auto t = TWekThread::CreateInline("");
    t->ParseStream(MakeContainer({"Data_Domain=Frequency\r\n", ""}, Header));
    return t;
  };
  auto inherited = run("");
  ASSERT_EQ(inherited->DataSets.size(), 2u);
  EXPECT_EQ(inherited->DataSets[1]->Settings->KeyState(wk_Data_Domain), ks_DataFile);
  auto separate = run("Command=NoInheritance\r\n");
  ASSERT_EQ(separate->DataSets.size(), 2u);
  EXPECT_EQ(separate->DataSets[0]->Settings->KeyState(wk_Data_Domain), ks_DataFile);
  EXPECT_NE(separate->DataSets[1]->Settings->KeyState(wk_Data_Domain), ks_DataFile);
}

TEST_F(ThreadTest, OutsideStreamsAreStreamDataOrText) {
  struct Case {
    TWekBytes Bytes;
    const char* Kind;  // "stream", "text" or the error
  };
  const std::string text = kText;
  TWekBytes withZero(text.begin(), text.end());
  withZero.push_back(0);
  withZero.insert(withZero.end(), {'9', ' ', 'x', '\n'});
  const Case cases[] = {
      {MakeContainer({"Data_Format=Real\r\n"}), "stream"},
      {TWekBytes(text.begin(), text.end()), "text"},
      {withZero, "text"},  // the text ends at the zero byte
      {TWekBytes{0, 1, 2, 3, 200, 201, 202}, "Stream is of unknown format."},
  };
  for (const Case& c : cases) {
    auto t = TWekThread::CreateInline("");
    std::string got;
    try {
      t->ImportStream(TWekBytes(c.Bytes));
      ASSERT_EQ(t->DataSets.size(), 1u) << c.Kind;
      got = dynamic_cast<TWekDataSetStream*>(t->DataSets[0].get()) ? "stream" : "text";
      EXPECT_EQ(t->DataSets[0]->PointCount, 3) << c.Kind;
    } catch (const Exception& e) {
      got = e.Message;
    }
    EXPECT_EQ(got, c.Kind);
    EXPECT_FALSE(t->Running);
  }
}

TEST_F(ThreadTest, ParamsOnlyReadsNoValues) {
  const std::string a = Write("a.txt", kText);
  auto t = TWekThread::CreateInline("");
  t->AddFile(a, true);
  t->RunInline();
  ASSERT_EQ(t->FailureText, "");
  ASSERT_EQ(t->DataSets.size(), 1u);
  EXPECT_EQ(t->DataSets[0]->PointCount, 0);
}

// A time column headed in ms or us is read in seconds by the job, as by every other path.
TEST_F(ThreadTest, JobReadsTimeHeadedInMsInSeconds) {
  const std::string ms = Write("ir_ms.txt", "Time [ms]\tAmplitude\n0\t0\n10\t1\n50\t0.5\n");
  const std::string us = Write("ir_us.txt", "Time (us) Amplitude\n0 0\n10 1\n50 0.5\n");
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({ms, us}, false);
  t->RunInline();
  ASSERT_EQ(t->FailureText, "");
  ASSERT_EQ(t->DataSets.size(), 2u);
  EXPECT_DOUBLE_EQ(t->DataSets[0]->AbscissaAt(2), 0.05);
  EXPECT_DOUBLE_EQ(t->DataSets[1]->AbscissaAt(2), 50e-6);
  EXPECT_EQ(t->DataSets[0]->Settings->Data.DataKind.Domain, dom_Time);
}

// A block under a heading of its own (a response, then its impedance) reads by that heading
// in the job too.
TEST_F(ThreadTest, JobReadsEachBlockByItsOwnHeading) {
  const std::string f = Write("woofer.txt",
                              "Freq(Hz)\tSPL(dB)\tPhase(deg)\n20\t70\t170\n200\t88\t40\n2000\t88\t5\n\n"
                              "* Impedance\nFreq(Hz)\tImpedance(Ohm)\tPhase(deg)\n20\t9\t40\n200\t7\t-20\n2000\t12\t30\n");
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({f}, false);
  t->RunInline();
  ASSERT_EQ(t->FailureText, "");
  ASSERT_EQ(t->DataSets.size(), 2u);
  EXPECT_EQ(t->DataSets[0]->Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
  EXPECT_EQ(t->DataSets[1]->Settings->Data.Format, df_Ampl_Phase);
  EXPECT_TRUE(IsDBLevelTypeImpedance(t->DataSets[1]->Settings->Data.DataKind.DBLevelType));
}

TEST_F(ThreadTest, PreselectedGraphTypeWithoutGraph) {
  struct Case {
    int64_t Stamp;
    int32_t Mode, Type;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{0, 2, 1}, Case{123456789, 0, 0}, Case{123456789, 2, 1}})
    EXPECT_EQ(TWekThread::PreselectedGraphType(c.Stamp, c.Mode), c.Type) << c.Stamp << " " << c.Mode;
}

TEST_F(ThreadTest, JobThreadReportsProgressAndDoneOnTheMainThread) {
  // 500 blocks: progress moves by whole percents, not by block.
  const std::string a = Write("a.txt", kText);
  const std::string b = WriteBytes("b.wuxs", MakeContainer(std::vector<std::string>(500, "Data_Format=Real\r\n")));
  TWekThread* t = TWekThread::CreateForFiles({a, b}, "", "", 0, 0, 1);
  std::vector<std::pair<int32_t, int32_t>> progress;
  int done = 0;
  size_t sets = 0;
  bool ended = false;
  const auto mainThread = std::this_thread::get_id();
  t->SetOnProgress([&](TWekThread& T, int32_t Total, int32_t Pos) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    EXPECT_EQ(&T, t);
    progress.emplace_back(Total, Pos);
  });
  t->SetOnDone([&](TWekThread& T) {
    ++done;
    sets = T.DataSets.size();
    EXPECT_EQ(T.FailureText, "");
  });
  t->OnTerminated = [&](TWekThread&) { ended = true; };  // the thread frees itself afterwards
  t->Start();
  platform::MainThreadDispatcher().WaitServing([&] { return ended; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(sets, 501u);
  ASSERT_FALSE(progress.empty());
  EXPECT_LT(progress.size(), 120u);
  EXPECT_NE(std::find(progress.begin(), progress.end(), std::make_pair(500, 500)), progress.end());
  EXPECT_EQ(progress.back(), std::make_pair(0, 0));  // reset at the end
  EXPECT_NE(std::find(progress.begin(), progress.end(), std::make_pair(2, 2)), progress.end());
}

}  // namespace
}  // namespace kelo
