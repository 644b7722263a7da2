/*
 * Tests the reading of binary data containers by building them in memory and comparing the decoded
 * abscissas and columns with the numbers put in. A container is a length-prefixed identifier, a
 * header string with the layout, and then blocks, each with a settings string, the abscissa if it
 * is separate, and the data, both preceded by a byte count. MakeContainer writes that sequence,
 * Read decodes it and ErrorOf turns a failure into its text. Further tests cover file recognition,
 * the clipboard interface and the memory limit, which applies to text files too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "transfer/core/stream_file.h"

namespace kelo {
namespace {

// The tests fill this by position, so the order of the flags must stay as it is. With all flags
// off the container is little-endian, in doubles, by rows, with the abscissa inside the data and
// no start or end strings.
struct Layout {
  bool BigEndian = false, Single = false, Columns = false, SepAbscissa = false, Framing = false;
};

// A container of one block with one complex curve of three points: x = 1, 2, 3; re = 10x; im = -x.
TWekBytes MakeContainer(const Layout& L, const std::string& Extra = "") {
  TWekBytes out;
  // The identifier's length is little-endian even in a big-endian container, because the byte
  // order is known only once the identifier has been read; everything after it follows
  // L.BigEndian.
  AppendStreamInt32(out, 25, false);
  const std::string id = L.BigEndian ? StreamDataIdentBE : StreamDataIdentLE;
  out.insert(out.end(), id.begin(), id.end());
  std::string header = std::string("Stream_NumFormat=") + (L.Single ? "Single" : "Double") +
                       "\r\nStream_MatrixFormat=" + (L.Columns ? "Columns" : "Rows") +
                       "\r\nStream_SepAbscissa=" + (L.SepAbscissa ? "true" : "false") + "\r\n";
  // an abscissa start string implies a separate abscissa
  if (L.Framing && L.SepAbscissa) header += "StartString_Absc=Abscissa\r\nEndString_Absc=Abscissa_End\r\n";
  if (L.Framing) header += "StartString_Data=Data\r\nEndString_Data=Data_End\r\n";
  AppendStreamString(out, header + Extra, L.BigEndian);
  AppendStreamString(out, "Data_Format=Complex\r\n", L.BigEndian);
  const std::vector<double> x{1, 2, 3}, re{10, 20, 30}, im{-1, -2, -3};
  const size_t nb = L.Single ? 4 : 8;
  if (L.SepAbscissa) {
    if (L.Framing) AppendStreamString(out, "Abscissa", L.BigEndian);
    // Counts are in bytes, not numbers: 12 for three singles, 24 for three doubles.
    AppendStreamInt32(out, static_cast<int32_t>(3 * nb), L.BigEndian);
    AppendStreamNumbers(out, x, L.Single, L.BigEndian);
    if (L.Framing) AppendStreamString(out, "Abscissa_End", L.BigEndian);
  }
  std::vector<double> d;
  // By columns the data is 1, 2, 3, 10, 20, 30, -1, -2, -3; by rows it is 1, 10, -1, 2, 20, -2, 3,
  // 30, -3. A separate abscissa takes the 1, 2, 3 out.
  if (L.Columns) {
    if (!L.SepAbscissa) d.insert(d.end(), x.begin(), x.end());
    d.insert(d.end(), re.begin(), re.end());
    d.insert(d.end(), im.begin(), im.end());
  } else {
    for (size_t i = 0; i < 3; ++i) {
      if (!L.SepAbscissa) d.push_back(x[i]);
      d.push_back(re[i]);
      d.push_back(im[i]);
    }
  }
  if (L.Framing) AppendStreamString(out, "Data", L.BigEndian);
  AppendStreamInt32(out, static_cast<int32_t>(d.size() * nb), L.BigEndian);
  AppendStreamNumbers(out, d, L.Single, L.BigEndian);
  if (L.Framing) AppendStreamString(out, "Data_End", L.BigEndian);
  return out;
}

std::vector<std::unique_ptr<TWekDataSetStream>> Read(TWekBytes B) {
  TWekStreamFile f(nullptr, false);
  f.LoadFromStream(std::move(B));
  // The sets outlive f, so they must not depend on it.
  return ReadStreamDataSets(f);
}

// An empty result means that nothing was thrown. Exceptions of other types pass through and fail
// the test.
std::string ErrorOf(TWekBytes B) {
  try {
    Read(std::move(B));
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

TEST(StreamFile, LayoutMatrix) {
  for (int bits = 0; bits < 32; ++bits) {
    // Each bit switches one flag: 10 is 2 + 8, single precision with a separate abscissa.
    const Layout l{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
    SCOPED_TRACE(bits);
    std::vector<std::unique_ptr<TWekDataSetStream>> sets;
    try {
      sets = Read(MakeContainer(l));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetStream& d = *sets[0];
    ASSERT_EQ(d.PointCount, 3);
    ASSERT_EQ(d.ColumnCount, 2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(d.Abscissa[i], i + 1.0);
      EXPECT_EQ(d.ValueColumns[0][i], 10.0 * (i + 1));
      EXPECT_EQ(d.ValueColumns[1][i], -(i + 1.0));
    }
  }
}

// Decoding straight into the arrays against reading each number alone, for widths that take
// the one-pass row split and widths beyond it, in every byte order and number size.
TEST(StreamFile, DecodingMatchesNumberByNumber) {
  for (const int32_t curves : {1, 8, 9, 20}) {
    for (int bits = 0; bits < 16; ++bits) {
      const bool be = (bits & 1) != 0, single = (bits & 2) != 0, columns = (bits & 4) != 0, sep = (bits & 8) != 0;
      SCOPED_TRACE(testing::Message() << curves << " curves, layout " << bits);
      TWekDataSetStream d(nullptr, 0);
      d.Settings->Data.Format = df_Complex;
      d.Settings->Data.IsComplex = true;
      d.Settings->Interpreter.NumFormat = single ? 1 : 0;  // Single : Double
      d.Settings->Interpreter.MatrixFormat = columns ? 1 : 0;
      d.Settings->Interpreter.SepAbscissa = sep;
      for (int32_t c = 0; c < curves; ++c) d.Settings->Params->AddValue(0, c);
      d.Settings->SetKeyState(wk_Param_Coord_x1, ks_CtrlFile);
      ASSERT_EQ(d.Settings->CurveCount(), curves);
      const size_t points = 37, m = 2 * static_cast<size_t>(curves), width = sep ? m : m + 1;
      std::vector<double> numbers(points * width);
      // Multiples of 0.375, here at most 531.375, are exact in single precision too, so the values
      // can be compared for equality after the round trip.
      for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = (static_cast<double>(i) - 100.0) * 0.375;
      if (sep) {
        std::vector<double> x(points, 1.0);
        TWekBytes absc;
        AppendStreamNumbers(absc, x, single, be);
        d.DecodeAbscissa(&absc, be);
      }
      TWekBytes block;
      AppendStreamNumbers(block, numbers, single, be);
      d.DecodeData(&block, be);
      ASSERT_EQ(d.ValueColumns.size(), m);
      // number k of point i
      const auto at = [&](size_t i, size_t k) { return numbers[columns ? k * points + i : i * width + k]; };
      for (size_t i = 0; i < points; ++i) {
        if (!sep) {
          ASSERT_EQ(d.Abscissa[i], at(i, 0));
        }
        // The 1 skips the abscissa at the head of the data. With one curve and no separate
        // abscissa the width is 3, so c = 1 at point 5 is number 2 * 37 + 5 = 79 by columns and 5
        // * 3 + 2 = 17 by rows.
        for (size_t c = 0; c < m; ++c) ASSERT_EQ(d.ValueColumns[c][i], at(i, c + (sep ? 0 : 1)));
      }
    }
  }
}

TEST(StreamFile, EdgeCases) {
  const Layout single{false, true, false, false, false};
  // The container ends in a four-byte count and the numbers it counts, 3 * 3 * 4 = 36 bytes, so
  // the low byte of the count lies 40 bytes from the end.
  TWekBytes b = MakeContainer(single);
  // 3 complex points with their abscissas, single precision: 36 bytes of numbers
  EXPECT_EQ(b[b.size() - 40], 36);
  b.push_back(0);
  EXPECT_EQ(Read(b).size(), 1u);  // one trailing byte is ignored
  b.push_back(0);
  EXPECT_NE(ErrorOf(b), "");      // two start another block

  // identifier and header only: no data set
  TWekBytes head;
  AppendStreamInt32(head, 25, false);
  head.insert(head.end(), StreamDataIdentLE, StreamDataIdentLE + 25);
  AppendStreamString(head, "", false);
  EXPECT_TRUE(Read(head).empty());

  TWekBytes wrong = head;
  // Byte 4 is the first letter of the identifier, after its four-byte length; byte 0, changed
  // below, is the low byte of that length.
  wrong[4] = 'X';
  EXPECT_EQ(ErrorOf(wrong), "Kelo-Stream-Identifier not present (KELO StreamData 000 1.000)");
  TWekBytes longId = head;
  longId[0] = 26;
  EXPECT_EQ(ErrorOf(longId), SFileReadingError);

  // framing compared without case; a length beyond the bound fails
  TWekBytes framed = MakeContainer({false, false, false, false, true});
  // The explicit size is needed because the text contains zero bytes. Searching with the length in
  // front finds the framing string and not the same word in the header.
  const std::string data("\x04\0\0\0Data", 8);  // the length-prefixed start string
  auto at = std::search(framed.begin(), framed.end(), data.begin(), data.end());
  ASSERT_NE(at, framed.end());
  at += 4;
  std::copy_n("DATA", 4, at);
  EXPECT_EQ(Read(framed).size(), 1u);
  *(at - 4) = 5;
  EXPECT_EQ(ErrorOf(framed), SFileReadingError);
}

TEST(StreamFile, UntrustedCountsAndCommands) {
  // byte count beyond the container, negative count, count not a multiple of the values
  for (int32_t count : {1 << 30, -8, 0, 40}) {
    TWekBytes b;
    AppendStreamInt32(b, 25, false);
    b.insert(b.end(), StreamDataIdentLE, StreamDataIdentLE + 25);
    AppendStreamString(b, "", false);
    AppendStreamString(b, "", false);
    // The five doubles below make 40 bytes, so a count of 40 is covered by the container and fails
    // on the number layout instead.
    AppendStreamInt32(b, count, false);
    AppendStreamNumbers(b, std::vector<double>(5, 1.0), false, false);
    const std::string e = ErrorOf(b);
    const std::string expected = count == 1 << 30 ? std::string(SFileReadingError)
                                 : count <= 0     ? "Data stream is empty"
                                                  : "Number format problem in data block of import stream.";
    EXPECT_EQ(e, expected) << count;
  }
  TWekBytes cmd;
  AppendStreamInt32(cmd, 25, false);
  cmd.insert(cmd.end(), StreamDataIdentLE, StreamDataIdentLE + 25);
  // With this command the blocks consist of their settings string alone, so three strings make
  // three sets.
  AppendStreamString(cmd, "Command=Delete", false);
  for (const char* id : {"Param_Identifier=a", "Param_Identifier=b", "Param_Identifier=c"}) AppendStreamString(cmd, id, false);
  auto sets = Read(cmd);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[1]->CurveIdentifierText(0), "b");
}

TEST(StreamFile, FileRecognition) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kelo_stream_files";
  fs::create_directories(dir);
  const TWekBytes good = MakeContainer({true, false, false, false, false});
  // 29 bytes are the four-byte length and the 25 characters of the identifier, enough to be
  // recognised; the 28 of the next file lack the last character.
  std::ofstream(dir / "a.dat", std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 29);
  std::ofstream(dir / "short.dat", std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 28);
  std::ofstream(dir / "full.wuxs", std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                                          static_cast<std::streamsize>(good.size()));
  EXPECT_TRUE(IsStreamDataFile((dir / "a.dat").string()));
  EXPECT_FALSE(IsStreamDataFile((dir / "short.dat").string()));
  EXPECT_FALSE(IsStreamDataFile((dir / "missing").string()));
  EXPECT_FALSE(IsStreamDataFile(dir.string()));
  TWekStreamFile f(nullptr, false);
  f.LoadFromFile((dir / "full.wuxs").string());
  EXPECT_TRUE(f.BigEndian);
  EXPECT_EQ(f.BlockCount, 1);
  fs::remove_all(dir);
}

TEST(StreamFile, ClipboardInterface) {
  struct Fake : TWekStreamClipboard {
    TWekBytes Data;
    bool Has = false;
    bool HasStreamData() const override { return Has; }
    TWekBytes StreamData() const override { return Data; }
    void SetStreamData(const TWekBytes& D) override { Data = D, Has = true; }
  } clip;
  TWekBytes got;
  EXPECT_FALSE(ReadClipboardStream(got));
  SetStreamClipboard(&clip);
  CopyStreamToClipboard({});
  EXPECT_FALSE(ReadClipboardStream(got));
  CopyStreamToClipboard({1, 2, 3});
  EXPECT_TRUE(ReadClipboardStream(got));
  EXPECT_EQ(got.size(), 3u);
  // clip is a local object, so it must be unregistered before the test ends.
  SetStreamClipboard(nullptr);
}

}  // namespace
}  // namespace kelo

#include "foundation/core/global.h"
#include "transfer/core/text_file.h"

namespace kelo {
namespace {

TEST(WholeFileReaders, RefuseFilesBeyondTheMemoryLimit) {
  const std::string path = ::testing::TempDir() + "kelo_big_input.txt";
  std::ofstream(path) << std::string(4096, '1') << "\n";
  const uint64_t old = GetMemoryLimit();
  // With committed memory given as 0, the refusal has to come from the file: 4097 bytes against a
  // limit of 1024.
  SetCommittedMemoryProbe([]() -> uint64_t { return 0; });
  SetMemoryLimit(1024);
  TWekTextFile t(nullptr, false);
  EXPECT_THROW(t.LoadFromFile(path), Exception);
  TWekStreamFile s(nullptr, false);
  EXPECT_THROW(s.LoadFromFile(path), Exception);
  // Limit and probe are global; left changed, they could make later tests in this process fail.
  SetMemoryLimit(old);
  SetCommittedMemoryProbe(nullptr);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kelo
