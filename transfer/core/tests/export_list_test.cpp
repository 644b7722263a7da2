/*
 * Checks how export numbers, byte counts and format names are written, and how the export line
 * list turns its lines into text, stream bytes, files and clipboard contents. Number formatting
 * reads shared preferences, so a test that changes them holds a guard that resets them. The list
 * tests add lines in a fixed order and then compare whole results, because both output forms
 * follow that order. Text form and binary form differ in what they leave out: text drops lines
 * that carry a block, binary drops separators and set numbers without lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/core/errors.h"
#include "transfer/core/export_list.h"

namespace kelo {
namespace {

// Resets at both ends, so a test starts from the defaults whatever ran before it and leaves none
// of its changes behind, even when an ASSERT returns early.
struct PrefsGuard {
  PrefsGuard() { ResetExportPreferences(); }
  ~PrefsGuard() { ResetExportPreferences(); }
};

TEST(ExportNumberText, FormatsByThePreferences) {
  PrefsGuard g;
  struct Case {
    // Width is a minimum filled with blanks on the left, and Prec counts significant digits:
    // format 1 with 7 digits gives 3.141593E+003, 13 characters, so width 15 adds two blanks.
    // Format 0 stays in plain notation while the digits suffice: 1234567 fits seven digits,
    // 12345678 does not and becomes 1.234568E+007. A precision of 0 or an unknown format yields an
    // unpadded "xxx".
    int32_t Format, Width, Prec;
    double Value;
    const char* Text;
  } cases[] = {
      {1, 15, 7, 3141.5926535897934, "  3.141593E+003"},
      {1, 15, 7, -0.0031415926535897933, " -3.141593E-003"},
      {1, 0, 3, 0.0, "0.00E+000"},
      {1, 0, 4, 1.5e-300, "1.500E-300"},
      {0, 15, 7, 1000.0, "           1000"},
      {0, 0, 7, 0.5, "0.5"},
      {0, 0, 7, 0.0, "0"},
      {0, 0, 7, -0.0, "-0"},  // the sign of zero reads back
      {1, 0, 3, -0.0, "-0.00E+000"},
      {0, 0, 7, -2.0, "-2"},
      {0, 0, 7, 123.456789, "123.4568"},
      {0, 0, 7, 1234567.0, "1234567"},
      {0, 0, 7, 12345678.0, "1.234568E+007"},
      {0, 0, 7, 0.00001, "0.00001"},
      {0, 0, 7, 0.000001234, "1.234E-006"},
      {0, 0, 15, 0.1, "0.1"},
      {0, 4, 7, 1.0, "   1"},
      {0, 0, 7, NAN, "NAN"},
      {1, 0, 7, -INFINITY, "-INF"},
      {0, 15, 0, 1.0, "xxx"},
      {2, 15, 7, 1.0, "xxx"},
  };
  for (const auto& c : cases) {
    std::string s;
    AppendNumberText(s, c.Value, c.Format, c.Width, c.Prec);
    EXPECT_EQ(s, c.Text) << c.Value << " format " << c.Format << " prec " << c.Prec;
  }
  // Without explicit arguments the preferences decide, and after a reset they give the same text
  // as format 1, width 15, precision 7.
  EXPECT_EQ(ExportNumberText(3141.5926535897934), "  3.141593E+003");
  ExportPrefs().NumPrec = -1;
  EXPECT_EQ(ExportNumberText(1.0), "xxx");
}

TEST(ExportNumberText, SeparatorsJoinPairsAndTriples) {
  PrefsGuard g;
  ExportPrefs().ColSep = 2;
  ExportPrefs().NumFormat = 0;
  // Each number is padded to width 15 before joining: 11 blanks plus "1000", then 12 blanks plus
  // "0.5", with the comma directly after the first number.
  EXPECT_EQ(ExportPairText(1000, 0.5), std::string(11, ' ') + "1000," + std::string(12, ' ') + "0.5");
  ExportPrefs().NumWidth = 0;
  const struct {
    int32_t ColSep;
    const char* Triple;
  } seps[] = {{0, "1 2 3"}, {1, "1\t2\t3"}, {2, "1,2,3"}, {7, "123"}};
  // Separator 7 is unknown, so the numbers run together with nothing between them.
  for (const auto& s : seps) {
    ExportPrefs().ColSep = s.ColSep;
    EXPECT_EQ(ExportTripleText(1, 2, 3), s.Triple);
  }
}

TEST(ExportByteCount, SizesAndOverflow) {
  TWekBytes b;
  WriteByteCount(0, 3, b);
  WriteByteCount(1, 3, b);
  WriteByteCount(2, 3, b);
  // Three values take 3 * 4 = 12 bytes for kind 0 and 3 * 8 = 24 for kind 1, each count stored low
  // byte first. Kind 2 appends nothing.
  EXPECT_EQ(b, (TWekBytes{12, 0, 0, 0, 24, 0, 0, 0}));
  // The count must fit a signed 32-bit integer: 2^28 * 8 and 2^29 * 4 are both 2^31, one too many,
  // while (2^29 - 1) * 4 = 2^31 - 4 still fits.
  EXPECT_THROW(WriteByteCount(1, int64_t{1} << 28, b), EIntOverflow);
  EXPECT_THROW(WriteByteCount(0, int64_t{1} << 29, b), EIntOverflow);
  EXPECT_NO_THROW(WriteByteCount(0, (int64_t{1} << 29) - 1, b));
}

TEST(ExportFormats, NamesAndFilters) {
  PrefsGuard g;
  ExportPrefs().Extension[1] = "kbin";
  EXPECT_EQ(ExportFormatFilter(1), "Kelo binary format (*.kbin)|*.kbin");
  EXPECT_EQ(ExportFormatFilter(4), "");
  // Bit n of the mask selects format n + 1, so bits 0 and 2 give formats 1 and 3.
  const auto list = ExportFormatList(0b0101);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (std::pair<int32_t, std::string>{1, "Kelo - Binary format"}));
  EXPECT_EQ(list[1].first, 3);
}

std::unique_ptr<TWekBytes> Block(std::initializer_list<uint8_t> B) { return std::make_unique<TWekBytes>(B); }

TEST(ExportList, SeparatorsAndQueries) {
  TWekExportList l;
  l.AddSeparator(false);  // an empty list always gets one
  l.AddSeparator(false);
  l.AddSeparator(true);
  // The second call adds nothing because a separator already ends the list; passing true adds one
  // regardless, which makes two.
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.MaxSetNumber(), 0);
  EXPECT_EQ(l.IdentifierText(), "");
  l.AddHeaderLine("A=1");
  l.AddSetLine("K=3", 3);
  l.AddAbscissaLine("x", 3);
  l.AddDataLine(" ", 3, Block({9}));
  l.AddDataLine(" ", 3, Block({8}));
  EXPECT_EQ(l.MaxSetNumber(), 3);
  std::string t;
  EXPECT_TRUE(l.SetText(3, t));
  EXPECT_EQ(t, "K=3\r\n");
  EXPECT_FALSE(l.SetText(2, t));
  EXPECT_EQ(l.FindAbscissaBlock(3), nullptr);  // the first abscissa line has no block
  ASSERT_NE(l.FindDataBlock(3), nullptr);
  // Set 3 has two data blocks, and the search returns the one added first.
  EXPECT_EQ(*l.FindDataBlock(3), TWekBytes{9});
  // block lines are left out of the text form
  EXPECT_EQ(l.GetText(), " \r\n \r\nA=1\r\nK=3\r\nx\r\n");
}

TEST(ExportList, BinaryFormSkipsMissingSetsAndSeparators) {
  TWekExportList l;
  l.AddIdentifier();
  l.AddSeparator(true);
  l.AddSetLine("S=1", 1);
  l.AddDataLine(" ", 1, Block({1, 2}));
  l.AddSetLine("S=3", 3);
  l.AddAbscissaLine(" ", 3, Block({3}));
  l.AddDataLine(" ", 3, Block({4}));
  TWekBytes expect;
  AppendStreamString(expect, StreamDataIdentLE, false);
  AppendStreamInt32(expect, 0, false);  // no header lines: an empty header string
  AppendStreamString(expect, "S=1\r\n", false);
  // Block bytes follow their set text directly, and set 2, which has no lines, leaves no gap or
  // placeholder between sets 1 and 3.
  expect.insert(expect.end(), {1, 2});
  AppendStreamString(expect, "S=3\r\n", false);
  expect.insert(expect.end(), {3, 4});
  EXPECT_EQ(l.StreamBytes(), expect);
  EXPECT_EQ(l.GetText(), std::string(StreamDataIdentLE) + "\r\n \r\nS=1\r\nS=3\r\n");
}

struct FakeClip : TExportClipboard {
  void SetStreamData(const TWekBytes& D) override { Stream = D, ++Calls; }
  void SetText(const std::string& T) override { Text = T, ++Calls; }
  TWekBytes Stream;
  std::string Text;
  int Calls = 0;
};

TEST(ExportList, FilesAndClipboard) {
  TWekExportList l;
  l.AddIdentifier();
  l.AddHeaderLine("H=1");
  const auto dir = std::filesystem::temp_directory_path() / "kelo_export_list_test";
  std::filesystem::create_directories(dir);
  l.SaveTextFile((dir / "a.txt").string());
  l.SaveStreamFile((dir / "a.wuxs").string());
  // Binary mode keeps the CR LF pairs as written, so the comparison is byte for byte.
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(slurp(dir / "a.txt"), l.GetText());
  const TWekBytes b = l.StreamBytes();
  EXPECT_EQ(slurp(dir / "a.wuxs"), std::string(b.begin(), b.end()));
  EXPECT_ANY_THROW(l.SaveTextFile((dir / "missing" / "b.txt").string()));
  std::filesystem::remove_all(dir);

  FakeClip clip;
  SetExportClipboard(&clip);
  l.CopyToClipboard(true);
  EXPECT_EQ(clip.Stream, b);
  l.CopyToClipboard(false);
  EXPECT_EQ(clip.Text, l.GetText());
  // The registered pointer refers to a local object, so it is cleared before that object goes out
  // of scope.
  SetExportClipboard(nullptr);
  FakeClip sink;
  TWekExportList().RenderTo(false, sink);
  EXPECT_EQ(sink.Calls, 0);  // an empty text places nothing
}

}  // namespace
}  // namespace kelo
