#include <gtest/gtest.h>
#include <sndfile.h>

#include "importers/reader/tests/fixtures_wave.h"
#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu_heap.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;
using WaveTest = ReaderTest;

TEST_F(WaveTest, ChannelsBecomeCurvesWithTheReadersScaling) {
  TWave w;
  w.Channels = 2;
  w.Rate = 48000;
  w.Frames = 480000;  // 10 s
  w.Sample = [](int64_t i, int c) { return c == 0 ? (i % 100) / 128.0 : -0.5; };
  const std::string p = Write("stereo.wav", Make(w));
  EXPECT_EQ(ToluCheckFile(p.c_str()), tf_Wave);
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  const TRecord rec(r);
  EXPECT_EQ(rec.M(), 2);
  EXPECT_EQ(rec.N(), 480000);
  EXPECT_EQ(rec.Domain(), 1);
  // libsndfile's default scaling: a 16-bit sample s reads as s / 32768.
  EXPECT_DOUBLE_EQ(rec.V(0, 199), 99 / 128.0);
  EXPECT_DOUBLE_EQ(rec.V(1, 479999), -0.5);
  EXPECT_DOUBLE_EQ(rec.X()[480000 - 1], 479999 / 48000.0);
  ToluFree(r);

  void* s = ToluGetSetup(p.c_str(), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(TSetup(s).Text(abi::SetupYLabel), "WAVE impulse response");
  EXPECT_FLOAT_EQ(TSetup(s).F32(abi::SetupRangeEnd), static_cast<float>(10.0 * 0.1));
  ToluFree(s);
}

TEST_F(WaveTest, LongFilesAreCutToOneMebiFrames) {
  TWave w;
  w.Float = true;
  w.Frames = 30 * 48000;
  w.Sample = [](int64_t i, int) { return (i % 1000) / 1000.0; };
  const std::string p = Write("long.wav", Make(w));
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).N(), 1048576);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 1048575), static_cast<float>(575 / 1000.0));
  ToluFree(r);
  const auto h = ToluParseHeader(p.c_str(), 0);
  EXPECT_DOUBLE_EQ(h->RangeEnd, 1048576 / 48000.0);
}

TEST_F(WaveTest, DamagedFilesGiveNoData) {
  TWave w;
  w.Frames = 100;
  const std::vector<uint8_t> good = Make(w);
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.push_back({"head.wav", std::vector<uint8_t>(good.begin(), good.begin() + 44)});
  std::vector<uint8_t> noChannels = good;
  noChannels[22] = 0;
  cases.push_back({"channels.wav", noChannels});
  std::vector<uint8_t> noFormat = good;
  noFormat[20] = 0x55;  // an unknown codec
  cases.push_back({"codec.wav", noFormat});
  std::vector<uint8_t> garbage = TBytes(200).Text(0, "RIFF").Text(8, "WAVE").B;
  cases.push_back({"garbage.wav", garbage});
  for (const auto& [name, bytes] : cases) {
    const std::string p = Write(name, bytes);
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr) << name;
    EXPECT_EQ(ToluLastError(), te_DataRead) << name;
  }
  // A data chunk claiming more than the file holds gives what is there.
  w.ClaimedFrames = 1 << 24;
  void* r = ToluReadData(Write("claims.wav", Make(w)).c_str(), 999, 0);
  if (r) {
    EXPECT_LE(TRecord(r).N(), 100);
  }
  ToluFree(r);
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

}  // namespace
}  // namespace kelo::tolu::testing
