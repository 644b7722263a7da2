#include <gtest/gtest.h>

#include "importers/reader/tests/fixtures_wave.h"
#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu.h"

namespace kelo::tolu::testing {
namespace {

using fixture::TBytes;

// A CLIO head: "CLIO" at 13 and the version at 22, padded to Size bytes.
std::vector<uint8_t> Clio(const char* Version, size_t Size = 120) {
  return TBytes(Size).Counted(12, "CLIO").Counted(21, Version).B;
}

std::vector<uint8_t> Uff(const char* NumberLine, size_t Size = 200) {
  TBytes b;
  b.AddText("    -1\n").AddText(NumberLine).AddText("\n").Resize(Size);
  for (size_t i = 7 + std::strlen(NumberLine) + 1; i < Size; ++i) b.B[i] = 'x';
  return b.B;
}

struct Case {
  const char* Name;
  std::vector<uint8_t> Bytes;
  int Expected;
};

using DetectTest = ReaderTest;

TEST_F(DetectTest, SignatureTable) {
  TBytes wmb = TBytes(100).Text(0, "WMLS").At<uint8_t>(10, 3).At<uint8_t>(20, 1);
  const std::vector<Case> cases = {
      {"a.tim", TBytes(900).Text(0, "\xCD\xAB\xFF\xFF").B, tf_MlssaTim},
      {"a.frq", TBytes(900).Text(0, "\xDE\xBC\xFF\xFF").B, tf_MlssaFrq},
      {"a.bsd", TBytes(3).At<uint8_t>(0, 11).B, tf_SysId},
      {"a.bsd2", TBytes(30).At<uint8_t>(0, 11).B, tf_SysId},  // four characters of the extension count
      {"a.bs", TBytes(30).At<uint8_t>(0, 11).B, tf_Unsupported},
      {"x.MLS", Clio("6.10"), tf_Clio6Mls},                          // case does not matter
      {"x.mls", Clio("4.02"), tf_Clio4Mls},
      {"x.mls", Clio("7.1"), tf_Clio6Mls},
      {"x.fft", Clio("7.1"), tf_Clio6Fft},
      {"x.sini", Clio("6.0"), tf_Clio6Sin},  // ".sini" takes the ".sin" row
      {"x.rta", Clio("4.1"), tf_Clio4Rta},
      {"x.sin", Clio("4.1"), tf_Unsupported},
      {"x.unv", Uff("    58b     1     1"), tf_Uff58b},
      {"x.unv", Uff("    58     1"), tf_Uff58},
      {"x.txt", Uff("    58b"), tf_Uff58b},
      {"x.dat", TBytes(200).Text(0, "M_D #").Text(30, "B&K_2012").B, tf_Bk2012},  // before Monkey Forest
      {"x.dat", TBytes(200).At<uint8_t>(29, 0x61).B, tf_MonkeyDat},
      {"x.spk", TBytes(50).B, tf_Unsupported},  // a 50-byte .spk is never Monkey Forest
      {"x.pir", TBytes(80).Text(0, "PIR").At<uint32_t>(4, 0x100).At<uint8_t>(4, 0).B, tf_Arta},
      {"x.wmb", wmb.B, tf_WinMls1},  // 01 and 03 present: the first row wins
      {"x.wav", TBytes(44).Text(0, "RIFF").Text(8, "WAVEfmt ").B, tf_Wave},
      {"x.wav", TBytes(44).Text(0, "RIFX").Text(8, "WAVEfmt ").B, tf_Wave},
      // behind ID3 tags (the probe reaches past them), with a footer, or two tags
      {"x.wav", fixture::WithId3(TBytes(44).Text(0, "RIFF").Text(8, "WAVEfmt ").B, 300), tf_Wave},
      {"x.wav", fixture::WithId3(TBytes(44).Text(0, "RIFX").Text(8, "WAVEfmt ").B, 80, true), tf_Wave},
      {"x.flac", fixture::WithId3(fixture::WithId3(TBytes(50).Text(0, "fLaC").B, 64, false, 3), 200), tf_Wave},
      {"x.mp3", fixture::WithId3(TBytes(44).Text(0, "RIFF").Text(8, "WAVEfmt ").B, 300), tf_Unsupported},
      {"x.wav", fixture::WithId3(TBytes(44).Text(0, "\xFF\xFB\x90").B, 300), tf_Unsupported},  // an MP3 frame
      {"x.wav", fixture::WithId3({}, 300), tf_Unsupported},
      // a tag of a size in all eight bits of a byte, or running past the end of the file
      {"x.wav", TBytes(200).Text(0, "ID3\x04").At<uint8_t>(9, 0x80).Text(138, "RIFF").Text(146, "WAVE").B,
       tf_Unsupported},
      {"x.wav", TBytes(200).Text(0, "ID3\x04").At<uint8_t>(8, 0x7F).Text(10, "RIFF").Text(18, "WAVE").B,
       tf_Unsupported},
      {"x.tim", TBytes(10).Text(5, "3.1").B, tf_RoomToolsTim},
      {"x.etm", TBytes(300).Text(0, "SDA Easera ").B, tf_EaseraEtm},
      {"x.txt", std::vector<uint8_t>{'2', '0', ' ', '1', '\n'}, tf_Unsupported},
      {"noext", TBytes(900).Text(0, "\xCD\xAB\xFF\xFF").B, tf_Unsupported},
      {"empty.tim", {}, tf_Unsupported},
  };
  for (const Case& c : cases) {
    const std::string p = Write(c.Name, c.Bytes);
    ToluFile f;
    ASSERT_TRUE(f.Open(p.c_str()));
    EXPECT_EQ(ToluDetectFormat(f, p.c_str()), c.Expected) << c.Name;
    EXPECT_EQ(f.Tell(), 0) << c.Name;  // left at the start
  }
}

TEST_F(DetectTest, SearchWindowEndsBeforeTheLastByteRead) {
  const auto ToluCheckFile = [](const std::string& P) {
    ToluFile f;
    return f.Open(P.c_str()) ? ToluDetectFormat(f, P.c_str()) : -1;
  };
  // "4." ending exactly on the last byte of a short file is not found; one byte more is.
  std::vector<uint8_t> b = TBytes(27).Text(13, "CLIO").Text(25, "4.").B;
  EXPECT_EQ(ToluCheckFile(Write("a.fft", b)), 1);
  b.push_back(0);
  EXPECT_EQ(ToluCheckFile(Write("b.fft", b)), tf_Clio4Fft);
  // The same at the end of the 91-byte probe of a long file.
  std::vector<uint8_t> wave = TBytes(200).Text(0, "RIFF").Text(87, "WAVE").B;
  EXPECT_EQ(ToluCheckFile(Write("c.wav", wave)), 1);
  wave = TBytes(200).Text(0, "RIFF").Text(86, "WAVE").B;
  EXPECT_EQ(ToluCheckFile(Write("d.wav", wave)), tf_Wave);
}

TEST_F(DetectTest, NameTables) {
  EXPECT_STREQ(ToluFormatProgram(tf_Wave), "WAVE");
  EXPECT_STREQ(ToluFormatMaker(tf_MlssaTim), "DRA Laboratories");
  EXPECT_STREQ(ToluFormatDescription(tf_Clio6Sin), "binary SIN v6 file");
  EXPECT_EQ(ToluFormatProgram(1), nullptr);
  EXPECT_EQ(ToluFormatProgram(28), nullptr);
  EXPECT_EQ(ToluFormatMaker(-3), nullptr);
}

}  // namespace
}  // namespace kelo::tolu::testing
