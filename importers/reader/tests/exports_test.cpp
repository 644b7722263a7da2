// The library's exports as the program meets them: records, texts, errors, ownership.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <future>
#include <string>
#include <thread>
#include <tuple>

#include "importers/reader/tests/fixtures_mlssa.h"
#include "importers/reader/tests/fixtures_wave.h"
#include "importers/reader/tests/fixtures_winmls.h"
#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu_heap.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;

// Adds a ready-made MLSSA impulse file to the shared reader fixture, so that a test needs only a
// name and a sample count.
class ExportsTest : public ReaderTest {
 protected:
  // Returns the path of the written file. Sample i is i / 2, which a float holds exactly, so tests
  // can compare single values: the last of 5 samples is 2.0, the last of 2000 is 999.5.
  std::string Tim(const std::string& Name = "a.tim", size_t Count = 8) {
    TMlssaTim t;
    for (size_t i = 0; i < Count; ++i) t.Samples.push_back(0.5f * i);
    return Write(Name, Make(t));
  }
};

// A plain TEST without the fixture of the tests below: its calls must run while the library is not
// yet initialised.
TEST(ExportsBeforeInit, FailWithMemoryError) {
  EXPECT_EQ(ToluReadData("/nonexistent.tim", 999, 0), nullptr);
  EXPECT_STREQ(ToluGetError(""), "Memory allocation error.");
  EXPECT_EQ(ToluGetSetup("/nonexistent.tim", 0), nullptr);
  EXPECT_EQ(ToluGetFilter(), nullptr);
  EXPECT_STREQ(ToluGetError(nullptr), "Gravik-DLL not initialised !");
  // Freeing null counts as success even now, so callers may free a failed read's result unchecked.
  EXPECT_EQ(ToluFree(nullptr), 1);
}

TEST_F(ExportsTest, FilterHasSixteenPairs) {
  const std::string f = ToluGetFilter();
  // Sixteen pairs are 32 texts, which need 31 separators between them; the next check makes sure
  // none follows the last text.
  EXPECT_EQ(std::count(f.begin(), f.end(), '|'), 31);
  EXPECT_NE(f.back(), '|');
  EXPECT_EQ(f.rfind("MLSSA/RoomTools impulse responses (*.tim)|*.tim|", 0), 0u);
  EXPECT_NE(f.find("|UFF type 58 (*.frf, *.uff, *.unv)|*.frf; *.uff; *.unv|"), std::string::npos);
  // Both sides are pointers, so this compares addresses and not characters.
  EXPECT_EQ(ToluGetFilter(), ToluGetFilter());  // built once, kept
}

TEST_F(ExportsTest, ErrorsAndTheirTexts) {
  // The results have three ranges: 0 when the path cannot be opened, 1 when the file opens but no
  // format matches, and the format's code above that.
  EXPECT_EQ(ToluCheckFile((Dir / "missing.tim").c_str()), 0);
  EXPECT_EQ(Error(), "Unable to open file.");
  EXPECT_EQ(Error("x.mls"), "Unable to open file.\nx.mls");
  EXPECT_EQ(ToluCheckFile(Write("a.txt", {'1', ' ', '2', '\n'}).c_str()), 1);
  EXPECT_EQ(Error(), "Format of file not supported.");
  EXPECT_EQ(ToluCheckFile(Dir.c_str()), 0);  // a folder is no file
  // A successful check sets the text as well, replacing the one the failure before it left.
  EXPECT_EQ(ToluCheckFile(Tim().c_str()), tf_MlssaTim);
  EXPECT_EQ(Error(), "Supported file format.");
  EXPECT_EQ(ToluCheckFile(nullptr), 0);
  EXPECT_EQ(ToluReadData(Write("b.txt", {'x'}).c_str(), 999, 0), nullptr);
  EXPECT_EQ(Error(), "Format of file not supported.");
}

// Paths that are no regular files give "Unable to open file." at once: a fifo without a
// writer once held every export in its open (a test that hangs is let go by writing to it).
TEST_F(ExportsTest, FifosAndDevicesAreNoFiles) {
  const std::string fifo = (Dir / "fifo.tim").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The devices and the folder take the same route as the fifo: each exists, so a mere test for
  // existence would let it through.
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null"), Dir.string()}) {
    SCOPED_TRACE(path);
    // The calls run on a second thread so that this one can notice when they block. The lambda
    // hands back plain values, and the checks follow on the test's own thread.
    auto calls = std::async(std::launch::async, [&] {
      const int32_t check = ToluCheckFile(path.c_str());
      // Read directly after the check, before the next export can set another error.
      const std::string error = Error();
      void* data = ToluReadData(path.c_str(), 999, 0);
      void* setup = ToluGetSetup(path.c_str(), 0);
      const bool info = ToluFileInfo(path.c_str(), 0) != nullptr;
      ToluFree(data);
      ToluFree(setup);
      return std::tuple(check, error, data != nullptr, setup != nullptr, info);
    });
    // Giving up after the first timeout would not help: the destructor of a future from std::async
    // waits for its thread. So the loop records a failure every five seconds and tries to release
    // the reader until the calls return.
    while (calls.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the calls wait on the path";
      // Opening the write end lets a reader blocked in open go on, and closing it gives that
      // reader end of file. O_NONBLOCK keeps this thread from blocking in turn; without a waiting
      // reader the open fails and the loop tries again.
      const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
    const auto [check, error, data, setup, info] = calls.get();
    EXPECT_EQ(check, 0);
    EXPECT_EQ(error, "Unable to open file.");
    EXPECT_FALSE(data);
    EXPECT_FALSE(setup);
    EXPECT_FALSE(info);
  }
}

TEST_F(ExportsTest, DataRecordLayout) {
  const std::string p = Tim("a.tim", 5);
  void* with = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(with, nullptr);
  const TRecord r(with);
  EXPECT_EQ(r.Format(), tf_MlssaTim);
  EXPECT_EQ(r.Domain(), 1);
  EXPECT_EQ(r.P[abi::DataDisplayType], 0);
  EXPECT_EQ(r.ValueKind(), 1);
  EXPECT_EQ(r.N(), 5);
  EXPECT_EQ(r.M(), 1);
  EXPECT_EQ(r.Values(), reinterpret_cast<const double*>(r.P + abi::DataPayload));
  // k = 1: the payload holds m*n*2 doubles, the x axis its last n.
  EXPECT_EQ(r.X(), r.Values() + 2 * 5 - 5);
  // Five values and five x positions make 10 doubles, so the block is the head plus 80 bytes with
  // no slack.
  EXPECT_EQ(ToluHeapBlockSize(with), abi::DataPayload + 10 * sizeof(double));
  EXPECT_DOUBLE_EQ(r.V(0, 4), 2.0);
  // The interval is stored as a float in milliseconds. The expected value widens that same float
  // before scaling to seconds, because 0.02 written as a double differs from 0.02f by more than
  // EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(r.X()[4], 4 * static_cast<double>(0.02f) * 0.001);

  // With 0 as the second argument the record carries no x axis, but its values are the same.
  void* without = ToluReadData(p.c_str(), 0, 0);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(TRecord(without).X(), nullptr);
  EXPECT_EQ(TRecord(without).Values(), reinterpret_cast<const double*>(TRecord(without).P + 32));
  EXPECT_DOUBLE_EQ(TRecord(without).V(0, 3), 1.5);

  // The two records differ only in the x axis, which the comparison leaves out.
  EXPECT_EQ(ToluCompareFiles(with, without), 1);
  EXPECT_EQ(ToluFree(with), 1);
  EXPECT_EQ(ToluFree(without), 1);
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

TEST_F(ExportsTest, FreeOfAForeignPointerTouchesNothing) {
  std::vector<uint8_t> mine(64, 0xAB);
  // The return value is 1 even for a refused pointer; only the error tells a refusal from a
  // release.
  EXPECT_EQ(ToluFree(mine.data()), 1);
  EXPECT_EQ(Error(), "Freeing of Memory failed.");
  EXPECT_EQ(mine[0], 0xAB);
  void* setup = ToluGetSetup(Tim().c_str(), 0);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(ToluFree(setup), 1);
  EXPECT_EQ(ToluFree(setup), 1);  // a second time is refused, not released again
  EXPECT_EQ(ToluLastError(), te_FreeFailed);
}

TEST_F(ExportsTest, CompareFilesInOrder) {
  TMlssaFrq frq;
  frq.Points = Ramp(513);
  void* a = ToluReadData(Tim().c_str(), 999, 0);
  void* b = ToluReadData(Write("b.frq", Make(frq)).c_str(), 999, 0);
  ASSERT_TRUE(a && b);
  // The files differ in format and also in length, 8 samples against 513 points, yet the format is
  // reported.
  EXPECT_EQ(ToluCompareFiles(a, b), 0);
  EXPECT_EQ(ToluLastError(), te_DiffFormat);  // first difference decides
  void* c = ToluReadData(Tim("c.tim", 9).c_str(), 999, 0);
  // Format and layout now agree, so 8 against 9 samples is the difference left to report.
  EXPECT_EQ(ToluCompareFiles(a, c), 0);
  EXPECT_EQ(ToluLastError(), te_DiffSamples);
  int local = 0;
  // The address must be refused before anything is read through it: a record's head would run past
  // the end of this int.
  EXPECT_EQ(ToluCompareFiles(a, &local), 0);  // not a record of the library
  EXPECT_EQ(ToluLastError(), te_Internal);
  for (void* p : {a, b, c}) ToluFree(p);
}

// Every head field takes part, in its fixed order: a record that differs from the field named
// onwards reports that field, and one differing in that field alone reports it too.
TEST_F(ExportsTest, CompareFilesEachHeadFieldCounts) {
  struct Field {
    size_t Offset;
    int32_t Error;
  };
  // The rows stand in the order in which the comparison looks at the fields. The loop below relies
  // on it, so a new field belongs at its place in that order and not simply at the end.
  const Field fields[] = {{abi::DataFormatCode, te_DiffFormat},
                          {abi::DataPoints, te_DiffSamples},
                          {abi::DataValueKind, te_DiffDataFormat},
                          {abi::DataDomain, te_DiffDomain},
                          {abi::DataDisplayType, te_DiffBode}};
  const std::string p = Tim();
  void* a = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(a, nullptr);
  for (size_t first = 0; first < std::size(fields); ++first) {
    // Changing one field alone shows that it is compared at all; changing it with all later ones
    // shows that it is compared before them.
    for (const bool alone : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "field " << first << (alone ? " alone" : " onwards"));
      // Each round takes a fresh record, since the changes below would otherwise pile up. The
      // equality check before them proves that a later difference comes from the changed bytes.
      void* b = ToluReadData(p.c_str(), 999, 0);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(ToluCompareFiles(a, b), 1);
      // Flipping the lowest bit changes a byte whatever it held. For first = 3 and not alone, the
      // domain and the display type both change, and te_DiffDomain is expected.
      for (size_t i = first; i < (alone ? first + 1 : std::size(fields)); ++i)
        static_cast<uint8_t*>(b)[fields[i].Offset] ^= 1;
      EXPECT_EQ(ToluCompareFiles(a, b), 0);
      EXPECT_EQ(ToluLastError(), fields[first].Error);
      // The order of the arguments must not matter.
      EXPECT_EQ(ToluCompareFiles(b, a), 0);
      ToluFree(b);
    }
  }
  ToluFree(a);
}

TEST_F(ExportsTest, SetupRecord) {
  TMlssaTim t;
  t.Samples.assign(11, 0.0f);
  t.IntervalMs = 0.1f;
  void* s = ToluGetSetup(Write("t.tim", Make(t)).c_str(), 0);
  ASSERT_NE(s, nullptr);
  const TSetup r(s);
  EXPECT_EQ(ToluHeapBlockSize(s), 180u);
  EXPECT_EQ(r.P[abi::SetupValueKind], 1);
  EXPECT_EQ(r.P[abi::SetupDisplayCode], 0);
  EXPECT_FLOAT_EQ(r.F32(abi::SetupRangeStart), 0.0f);
  // The range ends at a tenth of the recording: 11 samples span 10 intervals of 0.1 ms, which is
  // 0.001 s, so the end is 0.0001 s. The product is formed in double and rounded to float once.
  EXPECT_FLOAT_EQ(r.F32(abi::SetupRangeEnd), static_cast<float>(10 * static_cast<double>(0.1f) * 0.001 * 0.1));
  EXPECT_EQ(r.P[abi::SetupXAxisType], 0);
  EXPECT_EQ(r.P[abi::SetupXUnitKind], 5);
  EXPECT_EQ(r.Text(abi::SetupXName), "Time");
  EXPECT_EQ(r.P[abi::SetupYUnitKind], 8);
  EXPECT_EQ(r.Text(abi::SetupYLabel), "MLSSA impulse response");
  EXPECT_EQ(r.P[abi::SetupLevelCode], 0);
  EXPECT_EQ(r.P[abi::SetupAcousticFlag], 1);
  EXPECT_EQ(r.P[abi::SetupWantsDialog], 0);
  ToluFree(s);
}

TEST_F(ExportsTest, InformationTextsIgnoreTheProgramsLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string that the first one
  // returned.
  const std::string saved = old ? old : "C";
  // German number format writes a decimal comma, which would show in the rates, ranges and
  // voltages below.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const std::string p = Tim("speaker.tim", 100);
  const std::string file = ToluFileInfo(p.c_str(), 0);
  const std::string meas = ToluMeasInfo(p.c_str(), 0);
  const std::string data = ToluDataInfo(p.c_str(), 0);
  // Restored before the checks, so that they and the later tests run under the program's own
  // locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(file,
            "  Origin:\tDRA Laboratories - MLSSA Version 10.0C\n  Filename :\tspeaker.tim\n"
            "  Description :\tbinary impulse response file\n  Title :\tWoofer on axis\n"
            "  Comment :\t1 m, 2.83 V\n");
  EXPECT_NE(meas.find("  Measurements :\t\t1\n  No. of samples :\t\t100\n  Sampling frequency :\t10000.0000 [Hz]\n"),
            std::string::npos)
      << meas;
  // The last of 100 samples lies at 99 * 0.02 ms = 1.98 ms, which three decimals show as 0.002.
  EXPECT_NE(meas.find("  Measurment range :\t0.000 - 0.002 [sec]\n"), std::string::npos) << meas;
  EXPECT_EQ(data,
            "  0dB reference voltage :\t2.040e-05 [V]\n  Sensitivity :\t\t1 [V/Pa]\n"
            "  Acquisition voltage :\t1 [V]\n");
}

// A valid recording of no samples: its texts give its channels, rate and levels; it has no data.
TEST_F(ExportsTest, EmptyRecordingsAreDescribedAsTheyAre) {
  TWave wave;
  wave.Channels = 2;
  wave.Rate = 44100;
  wave.Frames = 0;
  TArta arta;
  arta.N = 0;
  // The sensitivity in the text is the reciprocal of the gain: 1 / 4 = 0.25 V/Pa.
  arta.Gain = 4.0f;
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Meas;
    const char* Data;
  } cases[] = {
      {"empty.wav", Make(wave),
       "  Measurements :\t\t2\n  No. of samples :\t\t0\n  Sampling frequency :\t44100.0000 [Hz]\n",
       ""},  // a WAVE file names no voltages
      {"empty.pir", Make(arta),
       "  Measurements :\t\t1\n  No. of samples :\t\t0\n  Sampling frequency :\t48000.0000 [Hz]\n",
       "  0dB reference voltage :\t2.040e-05 [V]\n  Sensitivity :\t\t0.25 [V/Pa]\n"
       "  Acquisition voltage :\t1 [V]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string p = Write(c.Name, c.Bytes);
    EXPECT_GT(ToluCheckFile(p.c_str()), 1);
    const char* meas = ToluMeasInfo(p.c_str(), 0);
    ASSERT_NE(meas, nullptr);
    // The measurement text must begin with the expected lines, while the data text below may hold
    // them anywhere.
    EXPECT_EQ(std::string(meas).rfind(c.Meas, 0), 0u) << meas;
    const char* data = ToluDataInfo(p.c_str(), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(std::string(data).find(c.Data), std::string::npos) << data;
    // Being recognised and described does not make the file readable: without samples the read
    // returns null and reports te_DataRead.
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
    EXPECT_EQ(ToluLastError(), te_DataRead);
  }
  // The failed reads must not leave a half-built record behind.
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

TEST_F(ExportsTest, CallsFromSeveralThreadsAreSerialised) {
  const std::string p = Tim("t.tim", 2000);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        void* r = ToluReadData(p.c_str(), 999, 0);
        // The last sample is 1999 * 0.5 = 999.5, so a record cut short or mixed with another
        // thread's is not counted.
        if (r && TRecord(r).N() == 2000 && TRecord(r).V(0, 1999) == 999.5) ++good;
        ToluFree(r);
        // Asks for the error text amid the reads of the other threads, so that this shared state
        // is exercised too.
        ToluGetError(p.c_str());
      }
    });
  for (auto& t : threads) t.join();
  // Four threads with 20 reads each give 80, and every one has to succeed.
  EXPECT_EQ(good, 80);
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

}  // namespace
}  // namespace kelo::tolu::testing
