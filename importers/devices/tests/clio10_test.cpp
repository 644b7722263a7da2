/*
 * Writes small CLIO 10 files, runs them through Dll_ReadAndConvert and checks the curves that come
 * back. Settings builds the options text, Convert puts it in the work buffer, calls the plug-in
 * and parses the result, and Value and Source then look into one curve at a time. The fixture
 * gives each block and channel its own numbers, so Source can tell from the rows alone where a
 * curve was read. The buffer carries the settings in and the stream-data block out, so each call
 * needs a freshly filled one. The later tests also call the settings, file name and number
 * routines directly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "importers/devices/clio10.h"
#include "importers/devices/exports.h"
#include "importers/devices/tests/clio10_fixture.h"
#include "kelo_version.h"

namespace kelo::devices {
namespace {

using testing::ParseBlock;
using testing::SettingsBlock;
using testing::TBlockOut;
using testing::TClio10Fixture;
using testing::TCurveOut;
using testing::TTempFolder;

// Switches go in as integers, the form the plug-in reads. Settings(0, 0, 1, 1, 3) asks for Rub &
// Buzz, THD and three harmonics after a file whose code was 0.
std::string Settings(int Last, int PreSel, int RubBuzz, int THD, int Harmonics) {
  return "[General]\r\nLastFileCode=" + std::to_string(Last) + "\r\nPreSelGraphTyp=" + std::to_string(PreSel) +
         "\r\n\r\n[Clio_10]\r\nRubBuzz=" + std::to_string(RubBuzz) + "\r\nTHD=" + std::to_string(THD) +
         "\r\nHarmonics=" + std::to_string(Harmonics) + "\r\n";
}

// Block stays empty with Ok false when the conversion failed, so a test has to check Result before
// it looks at the curves.
struct TRun {
  int32_t Result = 0;
  int32_t Written = 0;
  TBlockOut Block;
  std::vector<uint8_t> Buffer;
};

// An empty text gives a buffer of zeros, which stands for a program that sends no settings at all.
// The default of 65536 bytes leaves ample room; tests about limits pass their own size.
TRun Convert(const std::string& Path, const std::string& SettingsText, size_t Size = 1 << 16) {
  TRun r;
  r.Buffer = SettingsText.empty() ? std::vector<uint8_t>(Size, 0) : SettingsBlock(SettingsText, Size);
  r.Result = Dll_ReadAndConvert(Path.c_str(), r.Buffer.data(), static_cast<int32_t>(r.Buffer.size()), &r.Written);
  // A negative result is an error code and leaves nothing to parse. Both 0 and 1 are successes: 1
  // says that extra curves were written besides the main ones.
  if (r.Result >= 0) r.Block = ParseBlock(r.Buffer.data(), static_cast<size_t>(r.Written));
  return r;
}

// The value of Key in an info text ("" when missing), and whether the key is there.
std::string Value(const std::string& Info, const std::string& Key) {
  size_t at = 0;
  while (at < Info.size()) {
    const size_t end = Info.find("\r\n", at);
    // On a last line without a line break end is npos; end - at is then still a huge count, which
    // substr cuts to the end of the text.
    const std::string line = Info.substr(at, end - at);
    // The key has to stand at the start of the line and be followed by "=", so a key's name inside
    // a legend is not taken for the key itself.
    if (line.rfind(Key + "=", 0) == 0) return line.substr(Key.size() + 1);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  // A text no key would hold, so that a missing key and a key with an empty value, such as the
  // unit of an unknown quantity, stay apart.
  return "<none>";
}

// Where the rows of a curve came from: "<block><A|B>", checked row by row; "?" when the rows
// mix blocks or channels.
std::string Source(const TCurveOut& C, int Points) {
  // Three floats for each point. With no points there is no first row to tell the block from.
  if (static_cast<int>(C.Rows.size()) != 3 * Points || Points == 0) return "?";
  // Row 0 holds 100 + b / 8, so 100.25 gives (100.25 - 100) * 8 = block 2.
  const int b = static_cast<int>(std::lround((C.Rows[0] - 100.0f) * 8));
  // In row 0 channel A's real part is b * 100 and channel B's 1000 + b * 100, so the limit of 1000
  // separates them for blocks 0 to 9. The tests use six at most.
  const char ch = C.Rows[1] >= 1000 ? 'B' : 'A';
  for (int r = 0; r < Points; ++r) {
    const float* p = &C.Rows[static_cast<size_t>(3 * r)];
    const bool a = ch == 'A';
    // Exact comparison is right here: the values are small multiples of 1/8 and 1/2, which a float
    // holds without rounding, and the plug-in has to pass them on unchanged.
    if (p[0] != TClio10Fixture::Freq(b, r) || p[1] != (a ? TClio10Fixture::ARe(b, r) : TClio10Fixture::BRe(b, r)) ||
        p[2] != (a ? TClio10Fixture::AIm(b, r) : TClio10Fixture::BIm(b, r)))
      return "?";
  }
  return std::to_string(b) + ch;
}

// GoogleTest makes a new object for each test, so each one starts with an empty folder that goes
// away when the test ends.
class Clio10Test : public ::testing::Test {
 protected:
  TTempFolder Folder{"clio10"};
};

// The blocks of a file follow a fixed order: main curve, Rub & Buzz if the head names it, THD,
// then the harmonics from the second on. The cases check that an option left off skips its curve
// without shifting the blocks behind it, and that channel B's main curve comes last.
TEST_F(Clio10Test, CurveOrderFollowsTheFileAndTheOptions) {
  struct Case {
    const char* What;
    TClio10Fixture File;
    std::string Settings;
    int32_t Result;
    std::vector<std::string> Legends;  // after the file name
    std::vector<std::string> Sources;
  };
  // Six blocks, read as 0 main, 1 Rub & Buzz, 2 THD and 3 to 5 for harmonics 2 to 4. Without the
  // Rub & Buzz byte, as in noRub, THD moves to block 1 and harmonic 2 to block 2.
  TClio10Fixture both{.Selection = 2, .QuantityA = 3, .QuantityB = 0, .RubBuzz = 1, .Distortion = 1, .Blocks = 6};
  TClio10Fixture noRub{.Selection = 0, .QuantityA = 3, .Distortion = 1, .Blocks = 3};
  TClio10Fixture chanB{.Selection = 1, .QuantityA = 5, .QuantityB = 3, .Distortion = 1, .Blocks = 3};
  const Case cases[] = {
      {"two channels with every extra", both, Settings(0, 0, 1, 1, 3), 1,
       {"", " - Rub & Buzz", " - THD", " - Harmonic 2", " - Harmonic 3", " - Harmonic 4", ""},
       {"0A", "1A", "2A", "3A", "4A", "5A", "0B"}},
      {"graph type 3: main curves only", both, Settings(0, 3, 1, 1, 3), 0, {"", ""}, {"0A", "0B"}},
      {"no settings: main curves only", both, "", 0, {"", ""}, {"0A", "0B"}},
      {"no Rub & Buzz block: THD from block 1", noRub, Settings(0, 0, 1, 1, 1), 1,
       {"", " - THD", " - Harmonic 2"}, {"0A", "1A", "2A"}},
      {"harmonics without THD", noRub, Settings(0, 0, 0, 0, 2), 1,
       {"", " - Harmonic 2", " - Harmonic 3"}, {"0A", "2A", "3A"}},
      {"channel B main, extras from channel A", chanB, Settings(0, 0, 0, 1, 1), 1,
       {"", " - THD", " - Harmonic 2"}, {"0B", "1A", "2A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A copy, because the table is const. The case with two harmonics and no Rub & Buzz reads
    // blocks 2 and 3, one more than its three blocks hold.
    TClio10Fixture f = c.File;
    if (f.Blocks < 4) f.Blocks = 4;  // room for a harmonic block the options do not ask for
    const std::string path = Folder.Write("M.sin", f.Bytes());
    const TRun r = Convert(path, c.Settings);
    ASSERT_EQ(r.Result, c.Result);
    ASSERT_TRUE(r.Block.Ok);
    // The loop below indexes the curves by the expected count, so a different number has to stop
    // the test here.
    ASSERT_EQ(r.Block.Curves.size(), c.Legends.size());
    for (size_t i = 0; i < c.Legends.size(); ++i) {
      EXPECT_EQ(Value(r.Block.Curves[i].Info, "Data_Legend"), "\"M.sin" + c.Legends[i] + "\"") << i;
      EXPECT_EQ(Source(r.Block.Curves[i], f.Points), c.Sources[i]) << i;
    }
  }
}

TEST_F(Clio10Test, ChannelDescriptorsGiveUnitLevelAndCoordinates) {
  // Channel B measures pressure, channel A impedance: every curve written with A's
  // descriptor is an impedance, the B main curve a sound pressure with coordinates.
  TClio10Fixture f{.Selection = 2, .QuantityA = 5, .QuantityB = 3, .Distortion = 1, .Blocks = 3};
  // THD and one harmonic give four curves: A's main curve, THD from block 1, harmonic 2 from block
  // 2 and, at index 3, B's main curve.
  const TRun r = Convert(Folder.Write("Box 9000 4500.sin", f.Bytes()), Settings(0, 0, 0, 1, 1));
  ASSERT_EQ(r.Block.Curves.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Value(r.Block.Curves[i].Info, "Data_LevelType"), "Impedance10");
    EXPECT_EQ(Value(r.Block.Curves[i].Info, "Data_BaseUnit"), "ohm");
    // The file name does carry two numbers, yet an impedance has no place in space, so they are
    // left out.
    EXPECT_EQ(Value(r.Block.Curves[i].Info, "Param_CoordType"), "<none>");
  }
  EXPECT_EQ(r.Block.Curves[3].Info,
            "Data_Format=Complex\r\nData_LevelType=SoundPressure\r\nData_Domain=Frequency\r\nData_BaseUnit=Pa\r\n"
            "Data_Legend=\"Box 9000 4500.sin\"\r\nParam_CoordType=Spherical\r\nParam_Coord_x1=1\r\n"
            "Param_Coord_x2=90\r\nParam_Coord_x3=45\r\n");

  struct Q {
    int Code;
    const char* Unit;
    const char* Level;
  };
  // Codes 7 and 255 stand for quantities without a known unit: the key is still written, with an
  // empty value, and the level falls back to Rms.
  for (const Q q : {Q{0, "V", "Rms"}, Q{1, "V", "Rms"}, Q{2, "V", "Rms"}, Q{4, "V", "Rms"}, Q{3, "Pa", "SoundPressure"},
                    Q{5, "ohm", "Impedance10"}, Q{10, "m", "Rms"}, Q{11, "m/s2", "Rms"}, Q{14, "m/s", "Rms"},
                    Q{7, "", "Rms"}, Q{255, "", "Rms"}}) {
    SCOPED_TRACE(q.Code);
    TClio10Fixture g{.QuantityA = static_cast<uint8_t>(q.Code)};
    const TRun s = Convert(Folder.Write("Q.sin", g.Bytes()), "");
    ASSERT_EQ(s.Block.Curves.size(), 1u);
    EXPECT_EQ(Value(s.Block.Curves[0].Info, "Data_BaseUnit"), q.Unit);
    EXPECT_EQ(Value(s.Block.Curves[0].Info, "Data_LevelType"), q.Level);
  }
}

TEST_F(Clio10Test, HarmonicInfoAndNewGraphFlag) {
  TClio10Fixture f{.Selection = 2, .QuantityA = 3, .Distortion = 1, .Blocks = 4};
  // The leading 1 is the code of the file before, which had extra curves; that makes this file
  // open a new graph. The curves are A's main, harmonics 2 and 3, and B's main, so index 2 is
  // harmonic 3 and carries its number in Param_Param.
  const TRun r = Convert(Folder.Write("M1.sin", f.Bytes()), Settings(1, 0, 0, 0, 2));
  ASSERT_EQ(r.Result, 1);
  ASSERT_EQ(r.Block.Curves.size(), 4u);
  EXPECT_EQ(r.Block.Curves[2].Info,
            "Data_Format=Complex\r\nData_LevelType=SoundPressure\r\nData_Domain=Frequency\r\nData_BaseUnit=Pa\r\n"
            "Data_Legend=\"M1.sin - Harmonic 3\"\r\nParam_CoordType=Spherical\r\nParam_Coord_x1=1\r\n"
            "Param_Coord_x2=90\r\nParam_Coord_x3=0\r\nParam_Param=3\r\n");
  // Only the first main curve starts a new graph; channel B's never does.
  EXPECT_EQ(Value(r.Block.Curves[0].Info, "Graph_New"), "true");
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(Value(r.Block.Curves[i].Info, "Graph_New"), "<none>") << i;
  // The header names the device, the plug-in's file and its version.
  const std::string version = std::to_string(KELO_VERSION_MAJOR) + "." + std::to_string(KELO_VERSION_MINOR) + "." +
                              std::to_string(KELO_VERSION_PATCH) + " b" + std::to_string(KELO_VERSION_BUILD);
  EXPECT_EQ(r.Block.Ident, "KELO StreamData 000 1.000");
  EXPECT_EQ(r.Block.Header, "SourceDesc=\"Kelo Import Driver for Clio_10\"\r\nAuthor=\"Driver: " + PluginFileName() +
                                "\"\r\nVersion=\"" + version +
                                "\"\r\nStream_NumFormat=Single\r\nStream_MatrixFormat=Rows\r\nCommand=NoInheritance\r\n"
                                "StartString_Data=Data\r\nEndString_Data=Data_End\r\n");
  // The plug-in's code is linked into this test, so the file it reports is the test program
  // itself.
  EXPECT_EQ(PluginFileName(), std::filesystem::read_symlink("/proc/self/exe").filename().string());
}

TEST_F(Clio10Test, OddButValidFiles) {
  // No points: every curve with its info and an empty data block.
  TClio10Fixture empty{.Selection = 2, .Points = 0, .Blocks = 0};
  // Just the head of 960 bytes, as there are no blocks to add.
  std::string bytes = empty.Bytes();
  TRun r = Convert(Folder.Write("E.sin", bytes), "");
  ASSERT_EQ(r.Result, 0);
  ASSERT_EQ(r.Block.Curves.size(), 2u);
  EXPECT_EQ(r.Block.Curves[1].Count, 0);
  EXPECT_TRUE(r.Block.Ok);
  // A head cut short reads as zeros: channel A, no points.
  r = Convert(Folder.Write("S.sin", bytes.substr(0, 221)), "");
  ASSERT_EQ(r.Result, 0);
  ASSERT_EQ(r.Block.Curves.size(), 1u);
  // A channel selection other than 0, 1 and 2: the header and no curve.
  TClio10Fixture other{.Selection = 3};
  r = Convert(Folder.Write("O.sin", other.Bytes()), Settings(0, 0, 1, 1, 3));
  EXPECT_EQ(r.Result, 0);
  EXPECT_TRUE(r.Block.Ok);
  EXPECT_TRUE(r.Block.Curves.empty());
  // A line break in the file name stays inside the legend's line.
  TClio10Fixture f;
  // Each of the two line break characters turns into a space. Left as they are, the rest of the
  // name would read as a Graph_New line of its own.
  r = Convert(Folder.Write("a\r\nGraph_New=true.sin", f.Bytes()), "");
  ASSERT_EQ(r.Block.Curves.size(), 1u);
  EXPECT_EQ(Value(r.Block.Curves[0].Info, "Data_Legend"), "\"a  Graph_New=true.sin\"");
  EXPECT_EQ(Value(r.Block.Curves[0].Info, "Graph_New"), "<none>");
}

// A record takes 20 bytes, five floats, and block 0 starts at 960. A cut at 960 + 2 * 20 = 1000
// thus leaves two records of three, and one at 960 + 3 * 20 - 1 = 1019 loses just the last byte.
TEST_F(Clio10Test, DamagedFilesFailWithoutReadingPastTheirEnd) {
  struct Case {
    const char* What;
    TClio10Fixture File;
    std::string Settings;
  };
  const Case cases[] = {
      {"negative point count", {.Points = -1, .Blocks = 0}, ""},
      {"point count beyond the file", {.Points = 3, .CutAt = 960 + 2 * 20}, ""},
      {"block 0 cut inside a record", {.Points = 3, .CutAt = 960 + 3 * 20 - 1}, ""},
      {"huge point count", {.Points = INT32_MAX, .Blocks = 0}, ""},
      {"THD block missing", {.Distortion = 1, .Blocks = 1}, Settings(0, 0, 0, 1, 0)},
      {"harmonic block cut short", {.Distortion = 1, .Blocks = 3, .CutAt = 960 + 3 * 3 * 20 - 5}, Settings(0, 0, 0, 0, 2)},
      {"Rub & Buzz block missing", {.RubBuzz = 1, .Blocks = 1}, Settings(0, 0, 1, 0, 0)},
      {"endless harmonics of no points", {.Distortion = 1, .Points = 0, .Blocks = 0}, Settings(0, 0, 0, 1, INT32_MAX)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Harmonics of no points need no bytes from the file, so the file's end cannot stop their
    // count; with 8192 bytes of buffer the call still has to come back with an error.
    TRun r = Convert(Folder.Write("D.sin", c.File.Bytes()), c.Settings, 8192);
    EXPECT_EQ(r.Result, dr_Convert);
    // Zero even where the main curve could be read, as in the case of the missing THD block: a
    // failed call hands out no partial block.
    EXPECT_EQ(r.Written, 0);
  }
}

TEST_F(Clio10Test, OutputNeverPassesTheBuffer) {
  TClio10Fixture f{.Selection = 2, .QuantityA = 3, .RubBuzz = 1, .Distortion = 1, .Points = 50, .Blocks = 4};
  const std::string path = Folder.Write("B 100 200.sin", f.Bytes());
  const std::string settings = Settings(0, 0, 1, 1, 1);
  const TRun full = Convert(path, settings);
  ASSERT_EQ(full.Result, 1);
  // Five curves of 50 points, 600 bytes of rows each, so the output is far longer than the
  // settings that have to fit into the same buffer.
  const size_t need = static_cast<size_t>(full.Written);
  // Exactly the size it needs, on the heap with nothing behind it: the same bytes.
  {
    std::vector<uint8_t> exact = SettingsBlock(settings, need);
    int32_t written = 0;
    EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), exact.data(), static_cast<int32_t>(need), &written), 1);
    EXPECT_EQ(written, full.Written);
    // Just the first need bytes are compared; the buffer of the full run goes on behind them.
    EXPECT_TRUE(std::equal(exact.begin(), exact.end(), full.Buffer.begin()));
  }
  // One byte less fails, and the guard bytes behind the buffer stay as they were.
  std::vector<uint8_t> small = SettingsBlock(settings, need + 64);
  // The guard starts at the first byte the call may not touch, need - 1, and covers 65 bytes. The
  // settings lie well before it and stay readable.
  std::fill(small.begin() + static_cast<long>(need - 1), small.end(), 0xA5);
  // Not 0, so that the check below proves the call set it.
  int32_t written = 7;
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), small.data(), static_cast<int32_t>(need - 1), &written), dr_Convert);
  EXPECT_EQ(written, 0);
  for (size_t i = need - 1; i < small.size(); ++i) ASSERT_EQ(small[i], 0xA5) << i;
}

TEST_F(Clio10Test, SettingsBlock) {
  TClio10Fixture f{.RubBuzz = 1, .Blocks = 2};
  const std::string path = Folder.Write("R.sin", f.Bytes());
  const std::string on = Settings(0, 0, 1, 0, 0);
  EXPECT_EQ(Convert(path, on).Block.Curves.size(), 2u);
  // Another device's block, in any case of the identifier, or a text beyond the buffer.
  std::vector<uint8_t> other = SettingsBlock(on, 4096, "OtherDeviceControlSettingsIdentifier");
  int32_t written = 0;
  // Result 0 and a single curve: the foreign block is ignored rather than refused, and Rub & Buzz
  // stays off.
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), other.data(), 4096, &written), 0);
  EXPECT_EQ(ParseBlock(other.data(), static_cast<size_t>(written)).Curves.size(), 1u);
  std::vector<uint8_t> lower = SettingsBlock(on, 4096, "keloDEVICEcontrolsettingsidentifier");
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), lower.data(), 4096, &written), 1);
  std::vector<uint8_t> beyond = SettingsBlock(on, 4096);
  // The identifier takes 4 + 35 bytes, so the text's length starts at byte 39, low byte first. The
  // text itself starts at 43, and 43 + 4095 runs past the 4096 bytes of the buffer.
  beyond[39] = 0xFF, beyond[40] = 0x0F;  // the text's length: 4095
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), beyond.data(), 4096, &written), dr_Convert);
  std::vector<uint8_t> huge = SettingsBlock(on, 4096);
  // 0x0F4241 is 1000001.
  huge[39] = 0x41, huge[40] = 0x42, huge[41] = 0x0F;  // beyond a million characters
  EXPECT_EQ(Dll_ReadAndConvert(path.c_str(), huge.data(), 4096, &written), dr_Convert);

  // Buffers of 34 bytes or fewer carry no settings block.
  TDeviceSettings s;
  const std::vector<uint8_t> block = SettingsBlock(Settings(1, 3, 1, 1, 5), 200);
  // The vector is longer, but the size passed says 34, so the settings in it must not be found and
  // LastFileCode keeps its default of 0.
  LoadDeviceSettings(block.data(), 34, s);
  EXPECT_EQ(ReadGeneralSettings(s).LastFileCode, 0);
  LoadDeviceSettings(block.data(), 200, s);
  EXPECT_EQ(ReadGeneralSettings(s).LastFileCode, 1);
  EXPECT_EQ(ReadGeneralSettings(s).PreSelGraphTyp, 3);
  const Clio10Options o = ReadClio10Options(s);
  EXPECT_TRUE(o.RubBuzz && o.THD);
  EXPECT_EQ(o.Harmonics, 5);
  // Booleans are integers: any value but 0 is true; a word keeps the default.
  s.LoadFromText("[clio_10]\r\nrubbuzz=7\r\nTHD=yes\r\n");
  EXPECT_TRUE(ReadClio10Options(s).RubBuzz);
  EXPECT_FALSE(ReadClio10Options(s).THD);
}

TEST(Clio10Names, CoordinatesFromFileName) {
  struct Case {
    const char* Path;
    double X2, X3;
  };
  // Numbers count in hundredths and from the end of the name: two give x2 and x3, a single one
  // gives x3, and "x 4500" stops at the word. A number before a last word, one out of range
  // (1e400) or unfinished (1e), a name that is nothing but a number, and numbers in the folder's
  // name change nothing.
  const Case cases[] = {
      {"/m/Woofer 9000 4500.sin", 90, 45},
      {"/m/Woofer 4500.sin", 90, 45},
      {"/m/Woofer.sin", 90, 0},
      {"/m/Spk final.sin", 90, 0},
      {"/m/Spk 1000 final.sin", 90, 0},
      {"/m/Spk x 4500.sin", 90, 45},
      {"/m/  A  100   200  .sin", 1, 2},
      {"/m/A 12.5 -3e2.sin", 0.125, -3},
      {"/m/A +5.sin", 90, 0.05},
      {"/m/A 1e400.sin", 90, 0},
      {"/m/A 1e.sin", 90, 0},
      {"/m/A -.sin", 90, 0},
      {"/m/4500.sin", 90, 0},
      {"/m 1000/Spk.sin", 90, 0},
  };
  for (const Case& c : cases) {
    // The defaults go in with the call and have to survive where the name gives no number.
    double x2 = 90, x3 = 0;
    CoordinatesFromFileName(c.Path, x2, x3);
    EXPECT_DOUBLE_EQ(x2, c.X2) << c.Path;
    EXPECT_DOUBLE_EQ(x3, c.X3) << c.Path;
  }
  // Written in the shortest form whatever the process locale.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // German writes a decimal comma, which would show up in 0.45 below. Where that locale is not
  // installed the checks still run, under "C".
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(DeviceNumberText(90), "90");
  EXPECT_EQ(DeviceNumberText(0.45), "0.45");
  EXPECT_EQ(DeviceNumberText(4500 * 0.01), "45");
  EXPECT_EQ(DeviceNumberText(1e-7), "1e-07");
  EXPECT_EQ(DeviceNumberText(-2.5), "-2.5");
  // The locale belongs to the whole process, so it has to be put back for the tests that follow.
  std::setlocale(LC_NUMERIC, old.c_str());
}

}  // namespace
}  // namespace kelo::devices
