#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

// What libsndfile reads from a file: its frames deinterleaved, channel by channel.
std::vector<std::vector<double>> SndfileChannels(const std::string& Path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(Path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<double> all(static_cast<size_t>(info.frames * info.channels));
  const sf_count_t got = sf_readf_double(f, all.data(), info.frames);
  sf_close(f);
  std::vector<std::vector<double>> ch(static_cast<size_t>(info.channels));
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < info.channels; ++c) ch[size_t(c)].push_back(all[size_t(i * info.channels + c)]);
  return ch;
}

// Plain integer and float samples (read by the library itself) give libsndfile's
// values bit for bit: every sample width, one to three channels, the extended
// format, the 64-bit RF64 container, a chunk of odd length before the data, chunks
// after it, a data chunk claiming more than the file holds; the same RF64 files as BW64; AIFF
// and FLAC files, which libsndfile reads; big-endian RIFX files; WAVE and FLAC files behind an ID3 tag.
TEST_F(WaveTest, PlainSamplesReadAsLibsndfileReadsThem) {
  const int subtypes[] = {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                          SF_FORMAT_PCM_32, SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE};
  std::vector<std::string> files;
  for (const int major : {int{SF_FORMAT_WAV}, int{SF_FORMAT_WAVEX}, int{SF_FORMAT_RF64}, int{SF_FORMAT_AIFF},
                          int{SF_FORMAT_FLAC}, SF_FORMAT_WAV | SF_ENDIAN_BIG})
    for (const int sub : subtypes)
      for (const int channels : {1, 2, 3}) {
        const bool aiff = major == SF_FORMAT_AIFF, flac = major == SF_FORMAT_FLAC;
        // FLAC keeps integers of 8 to 24 bits only
        if (flac && sub != SF_FORMAT_PCM_16 && sub != SF_FORMAT_PCM_24) continue;
        const std::string p =
            (Dir / ("w" + std::to_string(files.size()) + (aiff ? ".aif" : flac ? ".flac" : ".wav"))).string();
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = channels;
        info.format = major | ((aiff || flac) && sub == SF_FORMAT_PCM_U8 ? SF_FORMAT_PCM_S8 : sub);
        SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        sf_set_string(f, SF_STR_TITLE, "a title for a chunk");
        std::vector<double> v(size_t(777 * channels));
        for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(double(i) * 0.37) * (i % 5 == 0 ? 1.0 : 0.3);
        v[0] = -1.0, v[1] = 0.999999;
        sf_writef_double(f, v.data(), 777);
        sf_close(f);
        files.push_back(p);
      }
  // Hand-made: an odd "junk" chunk (with its pad byte) before the data, and data
  // claiming 1000 frames where 300 are.
  TWave w;
  w.Channels = 2;
  w.Frames = 300;
  std::vector<uint8_t> b = Make(w);
  const uint8_t junk[] = {'j', 'u', 'n', 'k', 3, 0, 0, 0, 1, 2, 3, 0};
  b.insert(b.begin() + 36, std::begin(junk), std::end(junk));
  files.push_back(Write("junk.wav", b));
  w.ClaimedFrames = 1000;
  files.push_back(Write("short.wav", Make(w)));
  // The broadcast BW64 container, RF64 under another name, read as the RF64 file it copies.
  std::map<std::string, std::string> copies;
  for (size_t k = 0, n = files.size(); k < n; ++k) {
    std::ifstream in(files[k], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "RF64", 4) != 0) continue;
    std::memcpy(bytes.data(), "BW64", 4);
    files.push_back(Write("bw64_" + std::to_string(k) + ".wav", bytes));
    copies[files.back()] = files[k];
  }
  ASSERT_EQ(copies.size(), 18u);
  // The WAVE and FLAC files behind an ID3 tag as taggers put it, read as the files without it.
  for (size_t k = 0, n = files.size(); k < n; ++k) {
    if (files[k].ends_with(".aif")) continue;
    std::ifstream in(files[k], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string ext = files[k].substr(files[k].rfind('.'));
    files.push_back(Write("tagged_" + std::to_string(k) + ext, WithId3(bytes, 300 + uint32_t(k) * 50, k % 2)));
    copies[files.back()] = copies.count(files[k]) ? copies[files[k]] : files[k];
  }
  // a hand-made AIFF file (big-endian samples, an 80-bit rate), as the fuzzer's seed has it
  std::vector<TSeed> seeds;
  WaveSeeds(seeds);
  const auto seed = std::find_if(seeds.begin(), seeds.end(), [](const TSeed& S) { return S.Name == "aiff_stereo16"; });
  ASSERT_NE(seed, seeds.end());
  void* a = ToluReadData(Write("seed.aif", seed->Bytes).c_str(), 999, 0);
  ASSERT_NE(a, nullptr) << ToluLastError();
  const TRecord ar(a);
  ASSERT_EQ(ar.M(), 2);
  ASSERT_EQ(ar.N(), 3);
  EXPECT_EQ(ar.X()[1], 1.0 / 48000);
  const double want[2][3] = {{0.5, 0.25, 1.0 / 32768}, {-0.5, -0.25, -1.0 / 32768}};
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ar.V(c, i), want[c][i]) << c << " " << i;
  ToluFree(a);
  // an AIFF file names its own kind in the file information
  const auto aiff = std::find_if(files.begin(), files.end(), [](const std::string& P) { return P.ends_with(".aif"); });
  ASSERT_NE(aiff, files.end());
  const auto h = ToluParseHeader(aiff->c_str(), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->Program, "AIFF");
  EXPECT_STREQ(h->Title, "AIFF impulse response");
  for (const std::string& p : files) {
    const auto want = SndfileChannels(copies.count(p) ? copies[p] : p);
    ASSERT_FALSE(want.empty()) << p;
    void* r = ToluReadData(p.c_str(), 999, 0);
    ASSERT_NE(r, nullptr) << p;
    const TRecord rec(r);
    ASSERT_EQ(rec.M(), int32_t(want.size())) << p;
    ASSERT_EQ(rec.N(), int32_t(want[0].size())) << p;
    for (int32_t c = 0; c < rec.M(); ++c)
      for (int32_t i = 0; i < rec.N(); ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(rec.V(c, i)), std::bit_cast<uint64_t>(want[size_t(c)][size_t(i)]))
            << p << " channel " << c << " frame " << i;
    ToluFree(r);
  }
}

// The layouts measuring and recording programs write, each read as an impulse response:
// channel c becomes curve c with the values as stored (integers over 2^(bits - 1) of their
// container), x[i] = i * (1 / fs), and only the frames the file holds.
TEST_F(WaveTest, LayoutsOfRealWritersReadAsStored) {
  const auto chunk = [](const char* Id, size_t Size) {
    TRiffChunk c{Id, std::vector<uint8_t>(Size)};
    for (size_t i = 0; i < Size; ++i) c.Body[i] = static_cast<uint8_t>('a' + i % 26);
    return c;
  };
  const TRiffChunk info{"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 5, 0, 0, 0, 'r', 'o', 'o', 'm', 0, 0}};
  struct Case {
    const char* Name;
    std::function<void(TWave&)> Set;
    int64_t Frames = 300;  // frames the reader must give
    bool Note = false;     // the data chunk's size disagrees with the file: a note in the comment
  };
  const Case cases[] = {
      {"pcm16 mono 44100", [](TWave& w) { w.Rate = 44100; }},
      {"pcm24 stereo 48000", [](TWave& w) { w.Bits = 24, w.Channels = 2; }},
      {"pcm32 4 channels 96000", [](TWave& w) { w.Bits = 32, w.Channels = 4, w.Rate = 96000; }},
      {"float32 mono 192000", [](TWave& w) { w.Float = true, w.Rate = 192000; }},
      {"float64 stereo 8000", [](TWave& w) { w.Float = true, w.Bits = 64, w.Channels = 2, w.Rate = 8000; }},
      {"unsigned 8 mono", [](TWave& w) { w.Bits = 8; }},
      {"pcm24 with an 18-byte fmt", [](TWave& w) { w.Bits = 24, w.CbSize = true; }},
      {"float32 with an 18-byte fmt and fact", [](TWave& w) {
         w.Float = w.CbSize = true, w.Channels = 2;
         w.BeforeData = {{"fact", {44, 1, 0, 0}}};
       }},
      {"unsigned 8 mono odd frames", [](TWave& w) { w.Bits = 8, w.Channels = 1, w.Frames = 301; }, 301},
      {"extensible pcm 20 of 24 stereo",
       [](TWave& w) { w.Extensible = true, w.Bits = 24, w.ValidBits = 20, w.Channels = 2; }},
      {"extensible pcm 16 mono", [](TWave& w) { w.Extensible = true; }},
      {"extensible pcm 24 of 32 4 channels",
       [](TWave& w) { w.Extensible = true, w.Bits = 32, w.ValidBits = 24, w.Channels = 4; }},
      {"extensible float32 4 channels", [](TWave& w) { w.Extensible = true, w.Float = true, w.Channels = 4; }},
      {"extensible float64 mono", [](TWave& w) { w.Extensible = true, w.Float = true, w.Bits = 64; }},
      {"chunks around fmt and data",
       [&](TWave& w) {
         w.Bits = 24, w.Channels = 2;
         w.BeforeFmt = {chunk("JUNK", 28), chunk("bext", 602)};
         w.BeforeData = {chunk("fact", 4), info, chunk("PAD ", 7), chunk("cue ", 28)};
         w.AfterData = {chunk("smpl", 36), info, chunk("id3 ", 13)};
       }},
      {"odd data chunk then a chunk",
       [&](TWave& w) {
         w.Bits = 8, w.Frames = 299;
         w.AfterData = {info};
       },
       299},
      {"data size 0 (recording not closed)", [](TWave& w) { w.DataSize = 0, w.RiffSize = 0; }, 300, true},
      {"data size 0 stereo 24", [](TWave& w) { w.Bits = 24, w.Channels = 2, w.DataSize = 0; }, 300, true},
      {"data size all ones", [](TWave& w) { w.DataSize = 0xFFFFFFFF, w.RiffSize = 0xFFFFFFFF; }, 300, true},
      {"data size all ones float", [](TWave& w) { w.Float = true, w.Channels = 2, w.DataSize = 0xFFFFFFFF; }, 300, true},
      {"data claims more than the file", [](TWave& w) { w.Channels = 2, w.ClaimedFrames = 100000; }, 300, true},
      {"riff size short of the file", [](TWave& w) { w.RiffSize = 36; }},
      {"riff size beyond the file", [](TWave& w) { w.RiffSize = 0x7FFFFFF0; }},
      {"last frame cut", [](TWave& w) { w.Bits = 24, w.Channels = 2, w.Frames = 301, w.CutBytes = 4; }, 300, true},
      {"last frame cut, data size 0",
       [](TWave& w) { w.Bits = 24, w.Channels = 2, w.Frames = 301, w.CutBytes = 4, w.DataSize = 0; }, 300, true},
      // 24-bit samples in 32-bit containers under the plain format tag (block align 4 a channel)
      {"pcm 24 of 32 bits, plain format stereo",
       [](TWave& w) { w.Bits = 32, w.ValidBits = w.FmtBits = 24, w.Channels = 2; }},
      {"pcm 24 of 32 bits, plain format, data size 0",
       [](TWave& w) { w.Bits = 32, w.ValidBits = w.FmtBits = 24, w.DataSize = 0; }, 300, true},
      {"pcm 16 of 24 bits, plain format", [](TWave& w) { w.Bits = 24, w.ValidBits = w.FmtBits = 16; }},
      // odd chunks whose writers left out the pad byte
      {"odd chunks without their pad byte before fmt and data",
       [&](TWave& w) {
         w.Channels = 2;
         w.BeforeFmt = {chunk("JUNK", 27)};
         w.BeforeData = {{"LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 'c'}, true}};
         w.BeforeFmt[0].Padless = true;
       }},
      // the 64-bit containers, their sizes in "ds64"
      {"rf64", [](TWave& w) { w.Magic = "RF64", w.Bits = 24, w.Channels = 2; }},
      {"rf64 ds64 data size 0 (recording not closed)",
       [](TWave& w) { w.Magic = "RF64", w.Ds64DataSize = 0; }, 300, true},
      {"bw64 ds64 data size 0, float stereo",
       [](TWave& w) { w.Magic = "BW64", w.Float = true, w.Channels = 2, w.Ds64DataSize = 0; }, 300, true},
      {"rf64 ds64 data size all ones",
       [](TWave& w) { w.Magic = "RF64", w.Bits = 24, w.Ds64DataSize = ~uint64_t{0}; }, 300, true},
      // "fmt " after "data", which libsndfile refuses
      {"fmt after data", [](TWave& w) { w.FmtAfterData = true; }},
      {"fmt after odd data, unsigned 8", [](TWave& w) { w.FmtAfterData = true, w.Bits = 8, w.Frames = 299; }, 299},
      {"fmt after data, extensible float 4 channels and chunks",
       [&](TWave& w) {
         w.FmtAfterData = w.Extensible = w.Float = true, w.Channels = 4;
         w.BeforeData = {info};
         w.AfterData = {chunk("smpl", 36)};
       }},
      // broadcast and production chunks on either side of the samples
      {"bext, iXML, cue and smpl before data; iXML, ID3 and id3 after",
       [&](TWave& w) {
         w.Bits = 24, w.Channels = 2;
         w.BeforeFmt = {chunk("bext", 603)};
         w.BeforeData = {chunk("iXML", 411), chunk("cue ", 28), chunk("smpl", 60), chunk("JUNK", 4)};
         w.AfterData = {chunk("iXML", 77), chunk("ID3 ", 129), chunk("id3 ", 10), info};
       }},
      // a "fact" chunk (its frame count) that disagrees with the data: plain samples go by the data
      {"fact short of the data", [](TWave& w) { w.BeforeData = {{"fact", {100, 0, 0, 0}}}; }},
      {"fact beyond the data, float stereo",
       [](TWave& w) { w.Float = w.CbSize = true, w.Channels = 2, w.BeforeData = {{"fact", {0, 0, 1, 0}}}; }},
      {"fact of the samples, not the frames",
       [](TWave& w) { w.Bits = 24, w.Channels = 2, w.BeforeData = {{"fact", {88, 2, 0, 0}}}; }},
      // speaker masks with other bits than the front pair, or fewer or more bits than channels
      {"extensible mono, front centre", [](TWave& w) { w.Extensible = true, w.ChannelMask = 0x4; }},
      {"extensible stereo, side pair", [](TWave& w) { w.Extensible = true, w.Channels = 2, w.ChannelMask = 0x600; }},
      {"extensible 3 channels, mask of 2",
       [](TWave& w) { w.Extensible = true, w.Channels = 3, w.Bits = 24, w.ChannelMask = 0x3; }},
      {"extensible 5.1, float", [](TWave& w) { w.Extensible = w.Float = true, w.Channels = 6, w.ChannelMask = 0x3F; }},
      {"extensible stereo, all bits", [](TWave& w) { w.Extensible = true, w.Channels = 2, w.ChannelMask = ~0u; }},
      {"extensible stereo, reserved bit",
       [](TWave& w) { w.Extensible = true, w.Channels = 2, w.Bits = 32, w.ChannelMask = 0x80000000; }},
      // big-endian "RIFX" files: every field and sample reversed
      {"rifx pcm16 mono", [](TWave& w) { w.Magic = "RIFX"; }},
      {"rifx pcm24 stereo", [](TWave& w) { w.Magic = "RIFX", w.Bits = 24, w.Channels = 2; }},
      {"rifx pcm32 3 channels", [](TWave& w) { w.Magic = "RIFX", w.Bits = 32, w.Channels = 3; }},
      {"rifx float32 stereo", [](TWave& w) { w.Magic = "RIFX", w.Float = true, w.Channels = 2; }},
      {"rifx float64 mono", [](TWave& w) { w.Magic = "RIFX", w.Float = true, w.Bits = 64; }},
      {"rifx unsigned 8, odd frames", [](TWave& w) { w.Magic = "RIFX", w.Bits = 8, w.Frames = 301; }, 301},
      {"rifx chunks around, 18-byte fmt",
       [&](TWave& w) {
         w.Magic = "RIFX", w.Bits = 24, w.CbSize = true;
         w.BeforeFmt = {chunk("JUNK", 28)};
         w.BeforeData = {info, chunk("PAD ", 7)};
         w.AfterData = {chunk("id3 ", 13)};
       }},
      {"rifx data size 0", [](TWave& w) { w.Magic = "RIFX", w.Channels = 2, w.DataSize = 0; }, 300, true},
      {"rifx last frame cut", [](TWave& w) { w.Magic = "RIFX", w.Channels = 2, w.Frames = 301, w.CutBytes = 2; },
       300, true},
      // an ID3v2 tag before the file, as taggers put it; its size in seven bits a byte
      {"id3 tag before riff", [](TWave& w) { w.Id3Bytes = 200; }},
      {"id3 tag with a footer before riff, pcm24 stereo",
       [](TWave& w) { w.Id3Bytes = 1000, w.Id3Footer = true, w.Bits = 24, w.Channels = 2; }},
      {"id3 tag before rf64", [](TWave& w) { w.Id3Bytes = 4096, w.Magic = "RF64", w.Float = true; }},
      {"id3 tag before rifx", [](TWave& w) { w.Id3Bytes = 300, w.Id3Footer = true, w.Magic = "RIFX"; }},
      {"id3 tag before riff, data size 0",
       [](TWave& w) { w.Id3Bytes = 130, w.DataSize = w.RiffSize = 0, w.Channels = 2; }, 300, true},
      {"id3 tag before riff, fmt after data", [](TWave& w) { w.Id3Bytes = 64, w.FmtAfterData = true; }},
  };
  for (const Case& k : cases) {
    TWave w;
    w.Frames = 300;
    w.Sample = [](int64_t i, int c) { return ((i * 5 + c * 17) % 64 - 32) / 64.0; };
    k.Set(w);
    const std::string p = Write("layout.wav", Make(w));
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(ToluCheckFile(p.c_str()), tf_Wave);
    void* r = ToluReadData(p.c_str(), 999, 0);
    if (!r) {
      ADD_FAILURE() << "no data, error " << ToluLastError();
      continue;
    }
    const TRecord rec(r);
    EXPECT_EQ(rec.M(), w.Channels);
    EXPECT_EQ(rec.N(), k.Frames);
    const auto firstWrong = [&]() -> std::string {
      for (int c = 0; c < std::min<int>(rec.M(), w.Channels); ++c)
        for (int32_t i = 0; i < std::min<int64_t>(rec.N(), k.Frames); ++i)
          if (rec.V(c, i) != w.Sample(i, c))
            return "channel " + std::to_string(c) + " frame " + std::to_string(i) + ": " +
                   std::to_string(rec.V(c, i)) + " for " + std::to_string(w.Sample(i, c));
      return "";
    };
    EXPECT_EQ(firstWrong(), "");
    const double step = 1.0 / w.Rate;
    EXPECT_EQ(rec.X()[0], 0.0);
    EXPECT_EQ(rec.X()[1], step);
    EXPECT_EQ(rec.X()[rec.N() - 1], (rec.N() - 1) * step);
    ToluFree(r);
    const auto h = ToluParseHeader(p.c_str(), 0);
    EXPECT_EQ(h->SamplingFrequency, w.Rate);
    EXPECT_EQ(h->PointCount, k.Frames);
    EXPECT_EQ(h->RangeEnd, static_cast<double>(k.Frames) * step);
    EXPECT_EQ(std::string(h->Comment).empty(), !k.Note) << h->Comment;
  }
  // A data chunk of size 0 with whole chunks after it is empty: no samples are made of them.
  TWave w;
  w.Frames = 0;
  w.AfterData = {info, chunk("smpl", 36)};
  for (const bool padless : {false, true}) {
    w.AfterData.back().Body.resize(padless ? 35 : 36);
    std::vector<uint8_t> b = Make(w);
    if (padless) b.pop_back();
    EXPECT_EQ(ToluReadData(Write("empty.wav", b).c_str(), 999, 0), nullptr);
    EXPECT_EQ(ToluLastError(), te_DataRead);
  }
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

// AIFF keeps its rate as an 80-bit number, which need not be whole (video rates such as
// 48000 / 1.001): the time axis steps by its reciprocal, in each layout of the chunks.
TEST_F(WaveTest, AiffRatesKeepTheirFraction) {
  struct Case {
    const char* Compression;
    double Rate;
    uint32_t SsndOffset;
    bool CommAfterSsnd;
  };
  const Case cases[] = {
      {"", 44100, 0, false},        {"", 44100 / 1.001, 0, false},    {"", 22.5, 8, false},
      {"sowt", 48000 / 1.001, 0, true}, {"fl32", 96000 / 1.001, 8, true}, {"fl32", 384000, 0, false},
  };
  for (const Case& k : cases) {
    TAiff a;
    a.Compression = k.Compression;
    a.Channels = 2;
    a.Rate = k.Rate;
    a.Frames = 10;
    a.SsndOffset = k.SsndOffset;
    a.CommAfterSsnd = k.CommAfterSsnd;
    // floats keep values beyond +-1, as impulse responses often hold them
    a.Sample = [&](int64_t i, int c) { return (i - 4 + c) * (a.Compression == "fl32" ? 1.5 : 1.0 / 16); };
    const std::string p = Write("rate.aif", Make(a));
    SCOPED_TRACE(std::string(k.Compression) + " " + std::to_string(k.Rate));
    const auto h = ToluParseHeader(p.c_str(), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->SamplingFrequency, k.Rate);
    EXPECT_DOUBLE_EQ(h->RangeEnd, 10 / k.Rate);
    void* r = ToluReadData(p.c_str(), 999, 0);
    ASSERT_NE(r, nullptr);
    const TRecord rec(r);
    ASSERT_EQ(rec.N(), 10);
    EXPECT_EQ(rec.X()[9], 9 * (1.0 / k.Rate));
    for (int c = 0; c < 2; ++c)
      for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(rec.V(c, i), a.Sample(i, c)) << c << " " << i;
    ToluFree(r);
  }
}

// Compressed WAVE samples (ADPCM, GSM 6.10) fill whole blocks; the "fact" chunk tells how many
// frames of them are the recording. Frames past it are the codec's filling, not the response;
// a count that cannot be (before the last block, or beyond the blocks) is passed over. A-law
// and mu-law samples fill no block: their data chunk holds the recording.
TEST_F(WaveTest, CompressedSamplesEndWhereTheFactChunkSays) {
  struct Case {
    const char* Name;
    int Format;
    int Channels;
    int64_t Fact;  // written over libsndfile's own "fact" count; -1: left as written
    int64_t Frames;
  };
  const Case cases[] = {
      {"ms adpcm", SF_FORMAT_MS_ADPCM, 1, -1, 1000},
      {"gsm 6.10", SF_FORMAT_GSM610, 1, -1, 1000},
      {"ima adpcm, a writer's true count", SF_FORMAT_IMA_ADPCM, 2, 1000, 1000},
      // libsndfile writes its frames over the channels there
      {"ima adpcm, libsndfile's count", SF_FORMAT_IMA_ADPCM, 2, -1, 0},
      {"ms adpcm, a count beyond the blocks", SF_FORMAT_MS_ADPCM, 2, 1 << 24, 0},
      {"gsm 6.10, a count short of the last block", SF_FORMAT_GSM610, 1, 10, 0},
      {"mu-law", SF_FORMAT_ULAW, 2, -1, 1000},
      {"a-law", SF_FORMAT_ALAW, 1, -1, 1000},
      // a frame a block, nothing filled up: a count short of the data (a streaming writer's first
      // guess, never mended) does not cut the recording
      {"a-law, a count short of the data", SF_FORMAT_ALAW, 2, 400, 1000},
      {"mu-law, a count of one", SF_FORMAT_ULAW, 1, 1, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const std::string p = (Dir / "packed.wav").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = k.Channels;
    info.format = SF_FORMAT_WAV | k.Format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<double> v(size_t(1000 * k.Channels));
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.5 * std::sin(double(i) * 0.05);
    sf_writef_double(f, v.data(), 1000);
    sf_close(f);
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const auto fact = std::search(bytes.begin(), bytes.end(), std::begin("fact"), std::end("fact") - 1);
    ASSERT_NE(fact, bytes.end());
    if (k.Fact >= 0) {
      const uint32_t n = static_cast<uint32_t>(k.Fact);
      std::memcpy(&*fact + 8, &n, 4);
      Write("packed.wav", bytes);
    }
    const auto want = SndfileChannels(p);  // libsndfile's whole blocks
    ASSERT_EQ(want.size(), size_t(k.Channels));
    const int64_t frames = k.Frames ? k.Frames : int64_t(want[0].size());
    void* r = ToluReadData(p.c_str(), 999, 0);
    ASSERT_NE(r, nullptr);
    const TRecord rec(r);
    EXPECT_EQ(rec.N(), frames);
    for (int32_t c = 0; c < rec.M(); ++c)
      for (int32_t i = 0; i < std::min<int32_t>(rec.N(), int32_t(frames)); ++i)
        ASSERT_EQ(rec.V(c, i), want[size_t(c)][size_t(i)]) << c << " " << i;
    ToluFree(r);
    EXPECT_EQ(Header(p)->PointCount, frames);
  }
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
  // the file information tells that the response was cut
  EXPECT_STREQ(h->Comment, "The file holds 1440000 frames: the first 1048576 were read");
}

// A file cut short by another program between the header's read and the data's (a recorder
// still writing, a copy being replaced): the data step gives the frames that are still there,
// as libsndfile read them from the whole file, and zeros after them (or no data at all), never
// values it did not read. Plain samples are read by the library, the rest through libsndfile.
TEST_F(WaveTest, FileCutBetweenHeaderAndDataGivesTheFramesThatAreThere) {
  struct Case {
    const char* name;
    int format;
    int channels;
  };
  const Case cases[] = {
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},   {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2}, {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1},
      {"pcm24.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2}, {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
      {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 3},
  };
  constexpr sf_count_t kFrames = 20000;
  for (const Case& c : cases) {
    const std::string p = (Dir / c.name).string();
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = c.channels;
    info.format = c.format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << c.name << ": " << sf_strerror(nullptr);
    std::vector<double> v(size_t(kFrames * c.channels));
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.8 * std::sin(double(i) * 0.011) + 0.1 * std::sin(double(i) * 1.3);
    sf_writef_double(f, v.data(), kFrames);
    sf_close(f);
    const std::vector<std::vector<double>> whole = SndfileChannels(p);
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uintmax_t size = bytes.size();
    // within the first block, within a frame, within the last blocks (not in a pad byte after the data)
    for (const uintmax_t cut : {uintmax_t{60}, size / 3 + 1, size * 9 / 10 + 1}) {
      SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(cut) + " of " + std::to_string(size));
      Write(c.name, bytes);
      const std::unique_ptr<ToluHeader> h = Header(p);
      ASSERT_NE(h, nullptr);
      ASSERT_EQ(h->CurveCount, c.channels);
      ASSERT_EQ(h->PointCount, static_cast<int32_t>(whole[0].size())) << "ADPCM pads its last block";
      fs::resize_file(p, cut);
      const int32_t n = h->PointCount, m = h->CurveCount;
      std::vector<double> values(size_t(n) * size_t(m), std::nan("")), x(size_t(n), std::nan(""));
      ToluFile file;
      ASSERT_TRUE(file.Open(p.c_str()));
      if (h->DataOffset > 0) {
        ASSERT_TRUE(file.Seek(h->DataOffset));
      }
      const ToluOut out{values.data(), x.data(), n, m, 1};
      const int64_t got = ToluFindSteps(h->FormatCode)->Data(*h, file, out);
      if (got <= 0) continue;  // no data: the import says the file cannot be read
      EXPECT_EQ(got % m, 0) << "whole frames";
      const int64_t frames = got / m;
      EXPECT_LT(frames, n);
      for (int32_t ch = 0; ch < m; ++ch) {
        const double* curve = out.Curve(ch);
        int64_t wrong = 0;
        for (int64_t i = 0; i < frames; ++i) wrong += curve[i] != whole[size_t(ch)][size_t(i)];
        EXPECT_EQ(wrong, 0) << "channel " << ch << ": frames that differ from the whole file's";
        EXPECT_TRUE(std::all_of(curve + frames, curve + n, [](double d) { return d == 0; })) << "channel " << ch;
      }
    }
  }
}

TEST_F(WaveTest, DamagedFilesGiveNoData) {
  TWave w;
  w.Frames = 100;
  const std::vector<uint8_t> good = Make(w);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  cases.push_back({"head.wav", std::vector<uint8_t>(good.begin(), good.begin() + 44)});
  std::vector<uint8_t> noChannels = good;
  noChannels[22] = 0;
  cases.push_back({"channels.wav", noChannels});
  std::vector<uint8_t> noFormat = good;
  noFormat[20] = 0x55;  // an unknown codec
  cases.push_back({"codec.wav", noFormat});
  std::vector<uint8_t> garbage = TBytes(200).Text(0, "RIFF").Text(8, "WAVE").B;
  cases.push_back({"garbage.wav", garbage});
  // the same in big-endian RIFX files and behind ID3 tags
  TWave x = w;
  x.Magic = "RIFX";
  const std::vector<uint8_t> rifx = Make(x);
  cases.push_back({"rifx_head.wav", std::vector<uint8_t>(rifx.begin(), rifx.begin() + 44)});
  std::vector<uint8_t> rifxChannels = rifx;
  rifxChannels[22] = rifxChannels[23] = 0;
  cases.push_back({"rifx_channels.wav", rifxChannels});
  garbage = TBytes(200).Text(0, "RIFX").Text(8, "WAVE").B;
  cases.push_back({"rifx_garbage.wav", garbage});
  cases.push_back({"id3_head.wav", WithId3(std::vector<uint8_t>(good.begin(), good.begin() + 44), 500, true)});
  cases.push_back({"id3_garbage.wav", WithId3(garbage, 500)});
  // sizes of 2^32 - 1: a chunk before "fmt ", "fmt " itself, a chunk between "fmt " and "data"
  for (const char* where : {"before_fmt", "fmt", "before_data"}) {
    TWave huge = w;
    for (const bool big : {false, true}) {
      huge.Magic = big ? "RIFX" : "RIFF";
      huge.BeforeFmt = {{"LIST", {'I', 'N', 'F', 'O'}}};
      huge.BeforeData = {{"JUNK", {0, 0, 0, 0}}};
      std::vector<uint8_t> b = Make(huge);
      const size_t at = std::string(where) == "before_fmt" ? 16 : std::string(where) == "fmt" ? 28 : 52;
      b[at] = b[at + 1] = b[at + 2] = b[at + 3] = 0xFF;
      cases.push_back({std::string(big ? "rifx_" : "") + "huge_" + where + ".wav", b});
    }
  }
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
