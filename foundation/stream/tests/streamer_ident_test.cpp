// File identification, raw string fields, text decoding and stream files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/codepage.h"
#include "foundation/stream/streamer.h"
#include "foundation/stream/tests/stream_test_util.h"

namespace kelo {
namespace {

using testing::At;
using testing::Bytes;
using testing::Contents;

// Exercises the stream layer end to end: bytes are written by a streamer or laid out by hand with
// Bytes, then read back and compared with expected values, positions or exceptions. Headed
// supplies the canonical stream (file header, a block holding version text and identifier, one
// integer) that the identifier tests and the file tests share. Reads must follow the order of the
// writes, with block begins and ends paired. The later tests run on real files, where scopes
// matter because an open streamer affects who else may open the same file.
TEST(Identifier, ParseTable) {
  // The number columns are compared just for rows with ok set. Maker and Kind are compared in
  // rejected rows too, so the words before the numbers are still stored when a number fails to
  // parse.
  struct Case {
    const char* text;
    bool ok;
    const char *maker, *kind;
    int32_t format, major, minor;
  };
  // Maker is the first word. Each word after it, up to the two numbers, is added to Kind with a
  // space in front, which is why Kind starts with a space. Spaces and commas both separate words
  // and quotes hold a word together. Two commas in a row enclose an empty word that still adds its
  // space, giving two spaces before Graph. With fewer than four words the parser answers true and
  // leaves both texts empty.
  const Case cases[] = {
      {"Tumlex KELO_Project 000 1.000", true, "Tumlex", " KELO_Project", 0, 1, 0},
      {"Tumlex Graph Items 000 1.000", true, "Tumlex", " Graph Items", 0, 1, 0},
      {"  Tumlex,Graph   012 2.034  ", true, "Tumlex", " Graph", 12, 2, 34},
      {"Tumlex \"Two Words\" 001 1.001", true, "Tumlex", " Two Words", 1, 1, 1},
      {"Tumlex Graph 000 1.2.3", false, "Tumlex", " Graph", 0, 0, 0},
      {"Tumlex Graph 0x1 1.000", false, "Tumlex", " Graph", 0, 0, 0},
      {"Tumlex Graph 000 1", false, "Tumlex", " Graph", 0, 0, 0},
      {"Tumlex Graph 000 a.000", false, "Tumlex", " Graph", 0, 0, 0},
      {"Tumlex Graph 000 1.b", false, "Tumlex", " Graph", 0, 1, 0},
      {"Tumlex Graph 99999999999 1.000", false, "Tumlex", " Graph", 0, 0, 0},
      {"Tumlex Graph 000", true, "", "", 0, 0, 0},  // fewer than four words
      {"", true, "", "", 0, 0, 0},
      {"Tumlex,,Graph 000 1.000", true, "Tumlex", "  Graph", 0, 1, 0},  // empty word between commas
  };
  for (const Case& c : cases) {
    TFileVersionClass v;
    // A nonzero start value shows that the parser clears old numbers: the row with the empty text
    // expects 0 here although nothing was parsed.
    v.FormatNumber = 5;  // reset by the parser
    EXPECT_EQ(v.ParseIdentifier(c.text), c.ok) << c.text;
    EXPECT_EQ(v.Maker, c.maker) << c.text;
    EXPECT_EQ(v.Kind, c.kind) << c.text;
    if (c.ok) {
      EXPECT_EQ(v.FormatNumber, c.format) << c.text;
      EXPECT_EQ(v.Major, c.major) << c.text;
      EXPECT_EQ(v.Minor, c.minor) << c.text;
    }
  }
}

// A headed stream: header, block 1 with version text and identifier, one integer.
std::vector<uint8_t> Headed(const std::string& id, int32_t payload = 0) {
  auto s = TQStreamer::CreateInMemory();
  s.WriteFileHeader();
  s.WriteBlockBegin(1);
  s.WriteVersionAndIdentifier(id);
  s.WriteInteger(payload);
  // The block must be closed before the bytes are taken, because closing it goes back and patches
  // what WriteBlockBegin wrote.
  s.WriteBlockEnd();
  return Contents(s);
}

TEST(Identifier, HeaderAndVersionTextAreWrittenAsStrings) {
  const auto b = Headed("Tumlex KELO_Project 000 1.000");
  // The header is an ordinary string field: a 4-byte length, 21, followed by the 21 characters at
  // offsets 4 to 24.
  EXPECT_EQ(At<int32_t>(b, 0), 21);
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 25), "Tumlex File 000 1.000");
  auto s = TQStreamer::CreateInMemory(b);
  EXPECT_TRUE(s.CheckFileHeader(true));
  s.ReadBlockBegin(1);
  // The identifier is compared without regard to case. The call also takes the version text that
  // precedes the identifier and leaves it in WriterVersion.
  EXPECT_TRUE(s.ReadVersionAndCheckIdentifier("TUMLEX kelo_project 000 1.000", 0, 0));
  EXPECT_EQ(s.WriterVersion, StreamerProgramVersionText());
  EXPECT_NE(s.WriterVersion.find(" b"), std::string::npos);
  int32_t payload = -1;
  s.ReadInteger(payload);
  s.ReadBlockEnd();
  EXPECT_EQ(payload, 0);
}

TEST(Identifier, VersionTextOutsideTheRangeIsNotRead) {
  auto w = TQStreamer::CreateInMemory();
  w.WriteBlockBegin(1);
  w.WriteIdentifier("Tumlex Old 000 1.000");  // version 1 had no version text
  w.WriteBlockEnd();
  auto s = TQStreamer::CreateInMemory(Contents(w));
  // A leftover value from an earlier read must not survive: the call clears WriterVersion even
  // when it reads no version text.
  s.WriterVersion = "stale";
  s.ReadBlockBegin(1);
  // The block has version 1 and the version text is expected from 2 on, so the next string is
  // taken directly as the identifier. Reading a version text here would swallow the identifier.
  EXPECT_TRUE(s.ReadVersionAndCheckIdentifier("Tumlex Old 000 1.000", 2, 0));
  EXPECT_EQ(s.WriterVersion, "");
}

TEST(Identifier, MatchComparesMakerAndKindAndReportsTheStoredNumbers) {
  struct Case {
    const char *stored, *wanted;
    bool match;
    int32_t format, major, minor;  // expected IdInfo
  };
  // Maker and kind decide the match, while the numbers never do: stored 003 2.010 matches wanted
  // 000 1.000, and info reports 3, 2 and 10 from the stored text. A mismatch in maker or kind
  // still reports the stored numbers, as the KELO_Form row shows with 0, 1, 0.
  const Case cases[] = {
      {"Tumlex KELO_Project 003 2.010", "tumlex kelo_project 000 1.000", true, 3, 2, 10},
      {"Tumlex KELO_Form 000 1.000", "Tumlex KELO_Proj 000 1.000", false, 0, 1, 0},
      {"Other KELO_Project 000 1.000", "Tumlex KELO_Project 000 1.000", false, 0, 1, 0},
      // Rejected paths (too long, numbers that do not parse) leave (0, 0, 0).
      {"Tumlex KELO_Project 000 1.000 extra words here", "Tumlex KELO_Project 000 1.000", false, 0, 0, 0},
      {"Tumlex KELO_Project xxx 1.000", "Tumlex KELO_Project 000 1.000", false, 0, 0, 0},
      {"Tumlex KELO_Project 000 1.000", "Tumlex KELO_Project 000 one", false, 0, 0, 0},
      {"", "Tumlex KELO_Project 000 1.000", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto w = TQStreamer::CreateInMemory();
    w.WriteString("9.9.9 b9");
    w.WriteString(c.stored);
    auto s = TQStreamer::CreateInMemory(Contents(w));
    // Starting from -1 makes it visible that info is overwritten on the failing paths as well,
    // since those rows expect 0 and not -1.
    TFileIdInfo info{-1, -1, -1};
    EXPECT_EQ(s.ReadVersionAndMatchIdentifier(c.wanted, info), c.match) << c.stored;
    EXPECT_EQ(s.WriterVersion, "9.9.9 b9");
    EXPECT_EQ(info.FormatNumber, c.format) << c.stored;
    EXPECT_EQ(info.Major, c.major) << c.stored;
    EXPECT_EQ(info.Minor, c.minor) << c.stored;
  }
  // The stream holds nothing but the version text, so an attempt to read an identifier after it
  // would run past the end.
  auto s = TQStreamer::CreateInMemory(Bytes{}.str("v").b);
  TFileIdInfo info;
  EXPECT_TRUE(s.ReadVersionAndMatchIdentifier("", info));  // empty id: nothing more read
  EXPECT_TRUE(s.AtEnd());
}

TEST(Identifier, ChecksReadQuietlyAndConsumeOnlyTheLengthOfOverlongTexts) {
  // A stored header longer than 1000 characters: false, only the length consumed.
  Bytes b;
  b.str(std::string(1001, 'x'));
  auto s = TQStreamer::CreateInMemory(b.b);
  EXPECT_FALSE(s.CheckFileHeader(false));
  EXPECT_EQ(s.GetPosition(), 4);

  // The stored text has 31 characters and the wanted one 22. The length alone rules out a match,
  // so the characters stay unread and the position is 4, just behind the length.
  auto t = TQStreamer::CreateInMemory(Bytes{}.str("Tumlex Graph 000 1.000 and more").b);
  EXPECT_FALSE(t.CheckIdentifier("Tumlex Graph 000 1.000", true));
  EXPECT_EQ(t.GetPosition(), 4);
  EXPECT_FALSE(t.CheckIdentifier("", true));
  EXPECT_EQ(t.GetPosition(), 4);  // an empty id reads nothing, not even the rewind

  auto u = TQStreamer::CreateInMemory(Bytes{}.str("tumlex graph 000 1.000").b);
  EXPECT_TRUE(u.CheckIdentifier("Tumlex Graph 000 1.000", true));

  // A lying length answers false; a stream that ends inside the length or the
  // text is damaged and raises the file-reading error.
  auto lying = TQStreamer::CreateInMemory(Bytes{}.i32(-1).b);
  // Both calls pass true, which rewinds first, so the second check sees the same length of -1 and
  // not the end of the stream.
  EXPECT_FALSE(lying.CheckFileHeader(true));
  EXPECT_FALSE(lying.CheckIdentifier("Tumlex Graph 000 1.000", true));
  // The four streams end at different points: before the length, inside it, right after it, and
  // inside the text.
  for (const auto& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{21, 0}, Bytes{}.i32(21).b, Bytes{}.str("Tumlex").b}) {
    auto v = TQStreamer::CreateInMemory(bytes);
    // This applies to the last stream alone. Its 10 bytes (length 6 plus "Tumlex") shrink to 8, so
    // the length promises 6 characters and 4 are left.
    if (bytes.size() > 4) v.SetSize(bytes.size() - 2);  // the text cut short
    EXPECT_THROW(v.CheckFileHeader(true), EStreamReadError) << bytes.size();
    EXPECT_THROW(v.CheckIdentifier("Tumlex Graph 000 1.000", true), EStreamReadError) << bytes.size();
    TFileIdInfo info{7, 7, 7};
    // ReadVersionAndMatchIdentifier has no rewind argument and reads from the current position, so
    // the earlier checks have to be undone by hand.
    v.Rewind();
    EXPECT_THROW(v.ReadVersionAndMatchIdentifier("Tumlex Graph 000 1.000", info), EStreamReadError);
  }
  // Behind a whole version text, a truncated identifier raises too.
  Bytes cut;
  cut.str("1.0").str("Tumlex Graph 000 1.000");
  // The version text stays whole and the identifier keeps 19 of its 22 characters, so the failure
  // comes from the second string.
  cut.b.resize(cut.b.size() - 3);
  auto w = TQStreamer::CreateInMemory(cut.b);
  TFileIdInfo info{7, 7, 7};
  EXPECT_THROW(w.ReadVersionAndMatchIdentifier("Tumlex Graph 000 1.000", info), EStreamReadError);
  // The numbers are cleared before the exception leaves, so a caller that catches it finds zeros
  // and not the 7s it passed in.
  EXPECT_EQ(info.FormatNumber, 0);
  EXPECT_EQ(info.Major, 0);
  EXPECT_EQ(info.Minor, 0);
}

TEST(RawFields, StreamStringLimitsQuietAndLoud) {
  struct Case {
    int32_t stored, maxLen;
    bool accepted;
  };
  // The limit is inclusive: 20 characters pass a limit of 20 and 21 do not. A negative limit means
  // no limit, as does 0 in the calls further down.
  const Case cases[] = {{20, 20, true}, {21, 20, false}, {0, 5, true}, {6, -1, true}};
  for (const Case& c : cases) {
    for (bool quiet : {false, true}) {
      Bytes b;
      b.i32(c.stored);
      // Bytes wrote just the length, so the characters are appended here to make a complete field.
      // The rejected row is therefore refused for its limit and not for missing data.
      b.b.resize(b.b.size() + static_cast<size_t>(c.stored), 'q');
      TMemoryStream m(b.b);
      std::string s = "old";
      if (c.accepted) {
        EXPECT_TRUE(ReadStreamString(m, c.maxLen, quiet, s));
        EXPECT_EQ(s, std::string(static_cast<size_t>(c.stored), 'q'));
        EXPECT_EQ(m.GetPosition(), 4 + c.stored);
      } else if (quiet) {
        // A quiet refusal empties the result and leaves the stream behind the length, at 4, with
        // the characters unread. A caller that wants to go on must reposition the stream itself.
        EXPECT_FALSE(ReadStreamString(m, c.maxLen, quiet, s));
        EXPECT_EQ(s, "");
        EXPECT_EQ(m.GetPosition(), 4);
      } else {
        EXPECT_THROW(ReadStreamString(m, c.maxLen, quiet, s), EStreamReadError);
      }
    }
  }
  TMemoryStream m(Bytes{}.str("abc").str("defg").b);
  // Skipping has to pass over the length and the characters together, 4 + 3 bytes, or the next
  // read would take "abc" for a length.
  SkipStreamString(m, 0);
  std::string s;
  ReadStreamString(m, 0, false, s);
  EXPECT_EQ(s, "defg");
  TMemoryStream longer(Bytes{}.str("abcdef").b);
  EXPECT_THROW(SkipStreamString(longer, 5), EStreamReadError);
}

TEST(RawFields, ByteOrderAndFloats) {
  TMemoryStream m;
  WriteStreamFloat(0, m, 1.5);
  WriteStreamFloat(1, m, -2.25);
  WriteStreamFloat(2, m, 9.0);  // unknown kind: nothing
  // Kind 0 writes a 4-byte float and kind 1 an 8-byte double, 12 bytes in total, so the unknown
  // kind 2 added nothing.
  EXPECT_EQ(m.GetSize(), 12);
  EXPECT_EQ(At<float>(m.ToVector(), 0), 1.5f);
  EXPECT_EQ(At<double>(m.ToVector(), 4), -2.25);

  // Order 1 takes the most significant byte first: 12 34 56 78 gives 0x12345678, and 0 0 0 2 gives
  // a length of 2. The order affects the length but not the characters, which come out as "hi".
  TMemoryStream be(std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0, 0, 0, 2, 'h', 'i'});
  uint32_t v = 0;
  ReadStreamBytes(be, 1, 4, &v);
  EXPECT_EQ(v, 0x12345678u);
  std::string s;
  EXPECT_TRUE(ReadStreamStringOrdered(be, 1, 0, s, false));
  EXPECT_EQ(s, "hi");
  uint16_t w = 7;
  // The stream is already at its end. The unknown order returns without touching it or w, while
  // the same request with order 0 below does try to read and throws.
  ReadStreamBytes(be, 2, 2, &w);  // unknown order reads nothing
  EXPECT_EQ(w, 7);
  EXPECT_THROW(ReadStreamBytes(be, 0, 2, &w), EStreamReadError);

  TMemoryStream le(std::vector<uint8_t>{0x78, 0x56});
  ReadStreamBytes(le, 0, 2, &w);
  EXPECT_EQ(w, 0x5678);
}

TEST(RawFields, BlockVersionRange) {
  for (int32_t ok : {-1, 0, 1000}) EXPECT_NO_THROW(CheckBlockVersionRange(ok));
  // -2 and 1001 are the nearest values outside the accepted range of -1 to 1000. The two INT32
  // extremes guard against a range check that overflows.
  for (int32_t bad : {-2, 1001, INT32_MIN, INT32_MAX}) EXPECT_THROW(CheckBlockVersionRange(bad), EStreamReadError);
}

TEST(Text, StoredStringsAreUtf8OrWindows1252) {
  struct Case {
    std::string stored, text;
  };
  // The choice is made for the whole string: if it is valid UTF-8 it stays, otherwise each byte is
  // decoded as Windows-1252. ED A0 80 thus becomes three characters: í, a no-break space and €.
  // The literals are split before "e" because a hex escape would otherwise take that letter as
  // another digit.
  const Case cases[] = {
      {"plain", "plain"},
      {"Gr\xC3\xBC\xC3\x9F" "e", "Grüße"},           // valid UTF-8 stays
      {"Gr\xFC\xDF" "e", "Grüße"},                   // Windows-1252
      {"\x80 \x93quoted\x94 \x99", "€ “quoted” ™"},  // the 0x80-0x9F range
      {"\xC3", "Ã"},                                 // truncated UTF-8 sequence
      {"\xED\xA0\x80", "í\xC2\xA0\xE2\x82\xAC"},     // an encoded surrogate is not UTF-8
      {"\xC0\xAF", "À¯"},                            // overlong form
      {"\x81\x8D", "\xC2\x81\xC2\x8D"},              // undefined bytes keep their value
  };
  for (const Case& c : cases) {
    auto w = TQStreamer::CreateInMemory();
    w.WriteBlockBegin(0);
    // WriteString stores the bytes as given, and decoding happens on reading. That is what lets
    // this test put invalid UTF-8 into the stream.
    w.WriteString(c.stored);  // raw bytes as an old program wrote them
    w.WriteBlockEnd();
    w.Rewind();
    w.ReadBlockBegin(0);
    EXPECT_EQ(w.ReadStringValue(), c.text) << c.stored;
    EXPECT_EQ(StoredBytesToText(c.stored.data(), c.stored.size()), c.text);
  }
}

// Strings are taken where they lie (memory, a file's window) or read through
// the general path where they reach past the window: both give the same text,
// and a damaged length fails before anything is taken for it.
TEST(Text, StringsReadAlikeFromMemoryAndFromAFile) {
  // The 5000-character text is longer than the first 4 KiB read ahead, so it cannot lie in that
  // window as a whole.
  std::vector<std::string> texts = {"", "a", std::string(15, 's'), std::string(16, 'l'), "Gr\xFC\xDF" "e",
                                    std::string(5000, 'w'), "", "Gr\xC3\xBC\xC3\x9F" "e"};
  // Short texts across the window's edges (the first read ahead is 4 KiB, then 8).
  for (int i = 0; i < 150; ++i) texts.push_back(std::string(static_cast<size_t>(37 + i % 90), static_cast<char>('A' + i % 26)));
  texts.push_back("\x80 tail");
  const std::string name = (std::filesystem::temp_directory_path() / ("kelo_strings_" + std::to_string(::getpid()))).string();
  {
    // The scope ends the writer before the file is opened for reading. While it is open,
    // CreateForRead is refused, as OpeningErrorsAndSharing shows.
    auto w = TQStreamer::CreateForWrite(name);
    w.WriteBlockBegin(0);
    for (const std::string& t : texts) w.WriteString(t);
    w.WriteBlockEnd();
  }
  // The file is read anew on each call, so the same lambda also serves the damaged files written
  // further down.
  const auto fileBytes = [&] {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  auto f = TQStreamer::CreateForRead(name);
  auto m = TQStreamer::CreateInMemory(fileBytes());
  for (TQStreamer* s : {&f, &m}) {
    s->ReadBlockBegin(0);
    for (const std::string& t : texts) {
      std::string got = "old";
      s->ReadString(got);
      // An assertion that stops the test is used because after one wrong string the later ones
      // would be compared out of step.
      ASSERT_EQ(got, StoredBytesToText(t.data(), t.size())) << t.size() << (s == &f ? " file" : " memory");
    }
    EXPECT_NO_THROW(s->ReadBlockEnd());
  }
  // A length past the end, with and without a limit: the reading error, the text emptied.
  for (int32_t stored : {6, 100000, INT32_MAX}) {
    {
      // f still has this file open for reading, so CreateForWrite would be refused. Plain stdio
      // does the rewriting.
      std::FILE* out = std::fopen(name.c_str(), "wb");
      const std::vector<uint8_t> b = Bytes{}.i32(0).i32(stored).str("x").b;  // a legacy block
      std::fwrite(b.data(), 1, b.size(), out);
      std::fclose(out);
    }
    auto d = TQStreamer::CreateForRead(name);
    auto dm = TQStreamer::CreateInMemory(fileBytes());
    for (TQStreamer* s : {&d, &dm}) {
      s->ReadBlockBegin(0);
      std::string got = "old";
      EXPECT_THROW(s->ReadString(got, 0, 0, -1), EStreamReadError) << stored;
      EXPECT_EQ(got, "");
    }
  }
  std::filesystem::remove(name);
}

TEST(Text, CodePageTableRoundTrips) {
  EXPECT_EQ(Windows1252ToUnicode[0x41], 0x41);
  EXPECT_EQ(Windows1252ToUnicode[0x80], 0x20AC);
  EXPECT_EQ(Windows1252ToUnicode[0x9F], 0x0178);
  EXPECT_EQ(Windows1252ToUnicode[0xFF], 0x00FF);
  std::string all;
  // The round trip covers the bytes that Windows-1252 leaves undefined too. It works for them
  // because they map to the code point of the same value, as 0x81 does to U+0081.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string utf8 = Windows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToWindows1252(utf8), all);
  // A character outside the code page becomes a single question mark, although the snowman takes
  // three bytes in UTF-8. This direction loses information.
  EXPECT_EQ(Utf8ToWindows1252("ok ☃"), "ok ?");
  // These bytes decode to U+110000, the first value past the limit.
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80 0123456789abcdef"));
}

TEST(Notices, Texts) {
  EXPECT_EQ(GetNewerVersionNotice(),
            "This file was saved by a newer version of this application and may contain newer information than "
            "this version can support. \nPlease note, some information may be lost if you save this file. \nIt "
            "is recommended to update to the latest version of this program.");
  EXPECT_EQ(GetPartialReadNotice(),
            "An error occurred during opening the file. However, the data could be read partially. Some "
            "information may be lost.");
  // what() returns a char pointer, so the texts need EXPECT_STREQ. EXPECT_EQ would compare
  // addresses.
  EXPECT_STREQ(EFileVersion().what(),
               "File seems to be created by another program or by a new version of this application.");
  EXPECT_STREQ(EStreamReadError().what(),
               "File reading error. This error usually happens on corrupted data-streams.\nPlease contact us.");
}

// Gives each test a directory of its own, named from the process id and the test name, so that
// parallel runs do not meet in the same files. Tests may leave files behind, since the whole
// directory is removed afterwards.
class StreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kelo_stream_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // Runs after the test body has returned, when the streamers local to it are already destroyed,
  // and also when an ASSERT ended the body early.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::vector<uint8_t>& b) const {
    // The temporary stream is destroyed at the end of this statement, which closes the file. Its
    // content is complete when Put returns.
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  std::filesystem::path dir_;
};

TEST_F(StreamFiles, WriteAndReadBackThroughAFile) {
  {
    auto w = TQStreamer::CreateForWrite(Path("a.kelo"));
    EXPECT_FALSE(w.IsMemory());
    EXPECT_EQ(w.GetMemory(), nullptr);
    EXPECT_EQ(w.FileName, Path("a.kelo"));
    w.WriteFileHeader();
    w.WriteBlockBegin(2);
    w.WriteVersionAndIdentifier("Tumlex KELO_Test 000 1.000");
    w.WriteRect({1, 2, 3, 4});
    std::vector<double> values(10000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) * 0.5;
    w.WriteInteger(static_cast<int32_t>(values.size()));
    w.WriteBuffer(values.data(), static_cast<int64_t>(values.size() * 8));
    w.WriteBlockEnd();
    w.SetSize(0);  // file streamers ignore it
    // The size on disk is compared while the writer is still open, so what it has written must be
    // pushed out first.
    w.Flush();
    EXPECT_EQ(w.GetSize(), std::filesystem::file_size(Path("a.kelo")));
  }
  auto r = TQStreamer::CreateForRead(Path("a.kelo"));
  ASSERT_TRUE(r.CheckFileHeader(true));
  EXPECT_EQ(r.ReadBlockBegin(2), 2);
  TFileIdInfo info;
  EXPECT_TRUE(r.ReadVersionAndMatchIdentifier("Tumlex KELO_Test 000 1.000", info));
  TRect rect;
  r.ReadRect(rect);
  int32_t n = 0;
  r.ReadInteger(n);
  ASSERT_EQ(n, 10000);
  // The count comes from the file, so the 80000 bytes it asks for are checked against what is left
  // before memory is allocated for them.
  r.CheckReadable(int64_t{n} * 8);
  std::vector<double> values(static_cast<size_t>(n));
  r.ReadBuffer(values.data(), int64_t{n} * 8);
  r.ReadBlockEnd();
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(rect, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(values[9999], 4999.5);
  // At the end of the file a request for a single byte already raises the error.
  EXPECT_THROW(r.CheckReadable(1), EStreamReadError);
}

TEST_F(StreamFiles, AWriteStreamerReadsBackWhatItWrote) {
  auto s = TQStreamer::CreateForWrite(Path("rw"));
  s.WriteBlockBegin(1);
  s.WriteString("first");
  s.WriteBlockBegin(0);
  s.WriteInteger(3);
  s.WriteBlockEnd();  // seeks back to patch, then on
  s.WriteBlockEnd();
  // The integer occupies bytes 100 to 103, which gives the size of 104 checked below.
  s.SetPosition(100);  // a gap past the end fills with zeros
  s.WriteInteger(-1);
  s.Rewind();
  EXPECT_EQ(s.GetSize(), 104);
  s.ReadBlockBegin(1);
  EXPECT_EQ(s.ReadStringValue(), "first");
  s.ReadBlockBegin(0);
  int32_t v = 0;
  s.ReadInteger(v);
  s.ReadBlockEnd();
  s.ReadBlockEnd();
  EXPECT_EQ(v, 3);
  // The position is just behind the outer block, inside the zero-filled gap, so the integer
  // overwrites four zeros and does not extend the file.
  s.WriteInteger(77);  // writing right after reading
  s.SetPosition(s.GetPosition() - 4);
  uint8_t b[8] = {};
  // Reads the new integer and the four bytes after it. The low byte, 77, comes first, and b[4] is
  // still 0 because the write touched nothing beyond its own four bytes.
  ASSERT_EQ(s.Stream().Read(b, 8), 8);
  EXPECT_EQ(b[0], 77);
  EXPECT_EQ(b[4], 0);
}

TEST_F(StreamFiles, OpeningErrorsAndSharing) {
  EXPECT_THROW(TQStreamer::CreateForRead(Path("missing")), EFOpenError);
  EXPECT_THROW(TQStreamer::CreateForRead(dir_.string()), EFOpenError);
  EXPECT_THROW(TQStreamer::CreateForWrite(Path("no/such/folder/x")), EFCreateError);
  Put("shared", Headed("Tumlex Shared 000 1.000", 5));
  {
    auto r1 = TQStreamer::CreateForRead(Path("shared"));
    auto r2 = TQStreamer::CreateForRead(Path("shared"));  // readers share
    // A writer may not truncate a file that is being read.
    EXPECT_THROW(TQStreamer::CreateForWrite(Path("shared")), EFCreateError);
    // The refused writer must leave the content alone. Headed with payload 0 has the same size as
    // the stored one with 5, since an integer takes the same space whatever its value.
    EXPECT_EQ(std::filesystem::file_size(Path("shared")), Headed("Tumlex Shared 000 1.000").size());
  }
  // Opening for writing succeeds now because both readers went out of scope. From here the writer
  // excludes readers in turn.
  auto w = TQStreamer::CreateForWrite(Path("shared"));
  EXPECT_THROW(TQStreamer::CreateForRead(Path("shared")), EFOpenError);
}

TEST_F(StreamFiles, IsStreamFileOfKind) {
  const std::string id = "Tumlex KELO_Project 000 1.000";
  Put("project", Headed(id));
  auto twoStreams = Headed("Tumlex KELO_Form 000 1.000", 1);
  const auto second = Headed(id, 2);
  // Two complete streams lie one after the other, and the wanted kind is in the second. The search
  // has to go on past a first stream of another kind.
  twoStreams.insert(twoStreams.end(), second.begin(), second.end());
  Put("behind", twoStreams);
  Put("form", Headed("Tumlex KELO_Form 000 1.000"));
  // This layout has no file header and starts directly with the identifier, so it is recognised
  // just when the caller passes the matching legacy text.
  Put("legacy", Bytes{}.str("Tumlex Old_Project 000 1.000").i32(100).b);
  // The first length promises 21 characters, but 8 bytes follow: the length 4 and "junk".
  Put("garbage", Bytes{}.i32(21).str("junk").b);
  Put("empty", {});
  {
    auto h = Headed(id);
    h.resize(h.size() / 2);
    Put("truncated", h);
  }
  struct Case {
    const char* file;
    std::string id, legacy;
    bool is;
  };
  const Case cases[] = {
      {"project", id, "", true},
      {"project", "tumlex kelo_project 000 1.000", "", true},
      {"behind", id, "", true},
      {"form", id, "", false},
      {"legacy", id, "Tumlex Old_Project 000 1.000", true},
      {"legacy", id, "", false},
      {"garbage", id, "Tumlex Old_Project 000 1.000", false},
      {"empty", id, "x", false},
      {"truncated", id, "", false},
      {"missing", id, "", false},
      {"project", "", "", false},
  };
  // Damaged, empty and missing files all answer false here, with no exception reaching the caller,
  // although CreateForRead alone throws for a missing file. An empty id matches nothing, not even
  // a well-formed project file.
  for (const Case& c : cases)
    EXPECT_EQ(IsStreamFileOfKind(Path(c.file), c.id, c.legacy), c.is) << c.file << " " << c.id;
}

}  // namespace
}  // namespace kelo
