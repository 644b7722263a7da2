// Block layout, version gating, legacy blocks, base positions and the
// reader's defences against damaged bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "foundation/stream/streamer.h"
#include "foundation/stream/tests/stream_test_util.h"

namespace kelo {
namespace {

using testing::At;
using testing::Bytes;
using testing::Contents;

// A rectangle brings its own block: 4 bytes of version, 8 of end position, 16 of coordinates and 4
// of trailer make 32. The version is stored with 100 added, so 101 at the head and again in the
// trailer means version 1.
TEST(StreamerLayout, RectIsAVersionOneBlockOf32Bytes) {
  auto s = TQStreamer::CreateInMemory();
  // Writing a plain field outside a block is accepted, while reading one back that way is refused
  // with code 243; this is why the read below steps over these 4 bytes with SetPosition.
  s.WriteInteger(7);  // the block starts at offset 4: its end position is absolute
  s.WriteRect(TRect{-1, 2, 300, 40000});
  const auto b = Contents(s);
  ASSERT_EQ(b.size(), 4u + 32u);
  EXPECT_EQ(At<int32_t>(b, 4), 101);
  EXPECT_EQ(At<int64_t>(b, 8), 32);  // position of the trailer
  EXPECT_EQ(At<int32_t>(b, 16), -1);
  EXPECT_EQ(At<int32_t>(b, 20), 2);
  EXPECT_EQ(At<int32_t>(b, 24), 300);
  EXPECT_EQ(At<int32_t>(b, 28), 40000);
  EXPECT_EQ(At<int32_t>(b, 32), 101);

  s.SetPosition(4);
  TRect r;
  // ReadRect opens and closes its block itself, so it works with no block open, and it must leave
  // the position behind the trailer for AtEnd to hold.
  s.ReadRect(r);
  EXPECT_EQ(r, (TRect{-1, 2, 300, 40000}));
  EXPECT_TRUE(s.AtEnd());
}

TEST(StreamerLayout, NestedBlocksStoreAbsoluteEndPositionsAndFieldBytes) {
  auto s = TQStreamer::CreateInMemory();
  // Block ends are not known when the heads are written, so each WriteBlockEnd has to fill in the
  // end of the innermost open block. The inner block closes first, then the outer one, which can
  // still take a field in between.
  s.WriteBlockBegin(2);
  s.WriteInteger(-5);
  s.WriteBlockBegin(0);
  s.WriteDouble(1.5);
  s.WriteBoolean(true);
  s.WriteBlockEnd();
  s.WriteString("ab");
  s.WriteBlockEnd();
  const auto b = Contents(s);
  // outer: 102, end, int32 | inner: 100, end, double, bool, trailer | string | trailer
  ASSERT_EQ(b.size(), 12u + 4 + 12 + 8 + 1 + 4 + 6 + 4);
  EXPECT_EQ(At<int32_t>(b, 0), 102);
  // The end position points at the trailer, not behind it: 12 + 4 + 12 + 8 + 1 + 4 + 6 = 47, while
  // the stream is 51 bytes long.
  EXPECT_EQ(At<int64_t>(b, 4), 12 + 4 + 12 + 8 + 1 + 4 + 6);
  EXPECT_EQ(At<int32_t>(b, 12), -5);
  EXPECT_EQ(At<int32_t>(b, 16), 100);
  // The inner block starts at 16, so its end is 16 + 12 + 8 + 1 = 37, counted from the start of
  // the stream and not from the block.
  EXPECT_EQ(At<int64_t>(b, 20), 16 + 12 + 8 + 1);
  EXPECT_EQ(At<double>(b, 28), 1.5);
  EXPECT_EQ(b[36], 1);
  EXPECT_EQ(At<int32_t>(b, 37), 100);
  EXPECT_EQ(At<int32_t>(b, 41), 2);
  EXPECT_EQ(b[45], 'a');
  EXPECT_EQ(At<int32_t>(b, b.size() - 4), 102);
}

// Writes, size sum and reads must stay in the same order, since the stream holds no field tags: a
// field read with the wrong width shifts everything behind it.
TEST(StreamerLayout, EveryTypedFieldRoundTrips) {
  auto s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(3);
  s.WriteInteger(INT32_MIN);
  s.WriteCardinal(0xFFFFFFFFu);
  s.WriteColor(0x00123456);
  s.WriteEnum(7);
  s.WriteSingle(0.25f);
  s.WriteBoolean(true);
  s.WriteByte(200);
  s.WriteInt64(INT64_MIN + 1);
  s.WriteStamp(0xFEDCBA9876543210ull);
  s.WriteDouble(-1e300);
  s.WriteDateTime(45000.75);
  s.WriteComplex({1, -2});
  s.WriteRange({-3, 4});
  s.WriteVector3({5, 6, 7});
  s.WriteString("grüße");
  s.WriteEmptyString();
  s.WriteReserved(5);
  const uint8_t raw[3] = {9, 8, 7};
  s.WriteBuffer(raw, 3);
  const int32_t quad[4] = {1, 2, 3, 4};
  s.WriteIntegerQuad(quad);
  WriteFontStyles(fsBold | fsStrikeOut, s);
  s.WriteBlockEnd();
  // The sum is 205 bytes. The string takes 4 for its length and 7 for its UTF-8 bytes, as two of
  // its five letters need two bytes each. The raw buffer has no length in front, the quad is a
  // 32-byte block like a rectangle, and the font styles are a block of a count and four flag
  // bytes.
  EXPECT_EQ(s.GetSize(), 12 + 4 + 4 + 4 + 4 + 4 + 1 + 1 + 8 + 8 + 8 + 8 + 16 + 16 + 24 + (4 + 7) + 4 + 5 + 3 +
                             32 + (12 + 4 + 4 + 4) + 4);

  s.Rewind();
  EXPECT_EQ(s.ReadBlockBegin(3), 3);
  int32_t i = 0, e = 0;
  uint32_t c = 0;
  TColor col = 0;
  float f = 0;
  bool bo = false;
  uint8_t by = 0;
  int64_t i64 = 0;
  uint64_t st = 0;
  double d = 0, dt = 0;
  TComplex cx;
  TRange rg;
  T3Vector v3;
  // Both strings start non-empty so that reading the empty one is seen to clear its target rather
  // than leave it alone.
  std::string str = "x", empty = "x";
  uint8_t got[3] = {};
  int32_t q[4] = {};
  TFontStyles fs = 0;
  s.ReadInteger(i);
  s.ReadCardinal(c);
  s.ReadColor(col);
  s.ReadEnum(e);
  s.ReadSingle(f);
  s.ReadBoolean(bo);
  s.ReadByte(by);
  s.ReadInt64(i64);
  s.ReadStamp(st);
  s.ReadDouble(d);
  s.ReadDateTime(dt);
  s.ReadComplex(cx);
  s.ReadRange(rg);
  s.ReadVector3(v3);
  s.ReadString(str);
  s.ReadString(empty);
  // Reserved bytes carry no count, so the reader has to pass the same 5 the writer gave.
  s.SkipReserved(5);
  s.ReadBuffer(got, 3);
  s.ReadIntegerQuad(q);
  ReadFontStyles(s, fs);
  s.ReadBlockEnd();
  EXPECT_TRUE(s.AtEnd());
  EXPECT_FALSE(s.NewerData);
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_EQ(c, 0xFFFFFFFFu);
  EXPECT_EQ(col, 0x00123456u);
  EXPECT_EQ(e, 7);
  EXPECT_EQ(f, 0.25f);
  EXPECT_TRUE(bo);
  EXPECT_EQ(by, 200);
  EXPECT_EQ(i64, INT64_MIN + 1);
  EXPECT_EQ(st, 0xFEDCBA9876543210ull);
  EXPECT_EQ(d, -1e300);
  EXPECT_EQ(dt, 45000.75);
  EXPECT_EQ(cx, (TComplex{1, -2}));
  EXPECT_EQ(rg, (TRange{-3, 4}));
  EXPECT_EQ(v3, (T3Vector{5, 6, 7}));
  EXPECT_EQ(str, "grüße");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(got[0], 9);
  EXPECT_EQ(got[2], 7);
  EXPECT_EQ(q[3], 4);
  EXPECT_EQ(fs, fsBold | fsStrikeOut);
}

TEST(StreamerLayout, IntegerQuadTakesAnyRecordOfFourInts) {
  struct Margins {
    int32_t a, b, c, d;
  };
  auto s = TQStreamer::CreateInMemory();
  // The record is taken as four consecutive 32-bit integers, so member order decides which value
  // lands where: c, the third, becomes the third rectangle coordinate and comes back as 30.
  s.WriteIntegerQuad(Margins{10, 20, 30, 40});
  s.Rewind();
  TRect r;
  s.ReadRect(r);  // same bytes as a rectangle
  EXPECT_EQ(r, (TRect{10, 20, 30, 40}));
  s.Rewind();
  Margins m{};
  s.ReadIntegerQuad(m);
  EXPECT_EQ(m.c, 30);
}

TEST(StreamerLayout, EnumTemplateStoresFourBytes) {
  enum class Shape : int32_t { Round = 0, Square = 3 };
  auto s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(0);
  s.WriteEnum(Shape::Square);
  s.WriteBlockEnd();
  // Head 12, value 4 and trailer 4 give 20 bytes.
  EXPECT_EQ(s.GetSize(), 12 + 4 + 4);
  s.Rewind();
  s.ReadBlockBegin(0);
  Shape sh = Shape::Round;
  s.ReadEnum(sh);
  EXPECT_EQ(sh, Shape::Square);
}

// A block of version 5 with two fields more than version 3 knows, then a second block.
std::vector<uint8_t> WriteVersion5ThenMarker() {
  // The fields stand in the order of the versions that brought them in. An older reader can then
  // read a prefix and leave the rest to the block's end position; a new field put between old ones
  // would break that.
  auto s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(5);
  s.WriteInteger(11);         // since version 0
  s.WriteString("name");      // since version 2
  s.WriteDouble(2.5);         // since version 4
  s.WriteBlockBegin(1);       // since version 5: a nested block
  s.WriteString("newer");
  s.WriteBlockEnd();
  s.WriteBlockEnd();
  s.WriteBlockBegin(0);
  s.WriteInteger(99);
  s.WriteBlockEnd();
  return Contents(s);
}

TEST(StreamerVersions, OldReaderSkipsWhatANewerWriterAdded) {
  auto s = TQStreamer::CreateInMemory(WriteVersion5ThenMarker());
  // The result is the stored version, 5, even though the caller knows only 3. Later version gates
  // compare against this stored number.
  EXPECT_EQ(s.ReadBlockBegin(3), 5);
  EXPECT_TRUE(s.NewerData);  // the version alone tells
  int32_t a = 0;
  std::string name;
  s.ReadInteger(a, 0, 0);
  s.ReadString(name, 2, 0);  // a version-3 reader knows nothing of the version-4/5 fields
  // Closing jumps to the stored end, over the double and the whole nested block, without looking
  // into them. The marker block read next shows that the position came out right.
  s.ReadBlockEnd();
  EXPECT_EQ(a, 11);
  EXPECT_EQ(name, "name");
  int32_t marker = 0;
  s.ReadBlockBegin(0);
  s.ReadInteger(marker);
  s.ReadBlockEnd();
  EXPECT_EQ(marker, 99);
  EXPECT_TRUE(s.AtEnd());
}

TEST(StreamerVersions, UnreadDataAtBlockEndSetsNewerData) {
  auto s = TQStreamer::CreateInMemory(WriteVersion5ThenMarker());
  // Here the reader knows version 5, so the version gives no reason to set the flag; it is the gap
  // between the position and the stored end that sets it at the close.
  EXPECT_EQ(s.ReadBlockBegin(5), 5);
  EXPECT_FALSE(s.NewerData);
  int32_t a = 0;
  s.ReadInteger(a);
  s.ReadBlockEnd();  // the rest was not read
  EXPECT_TRUE(s.NewerData);
}

TEST(StreamerVersions, NewReaderKeepsDefaultsForFieldsAnOldWriterLacks) {
  auto w = TQStreamer::CreateInMemory();
  w.WriteBlockBegin(3);
  w.WriteInteger(1);
  w.WriteString("kept");
  w.WriteBlockEnd();
  // This integer shows whether a gated-out read moved the position: if it did, the block's end or
  // the 77 would be missed.
  w.WriteInteger(77);  // directly behind the block
  auto s = TQStreamer::CreateInMemory(Contents(w));
  EXPECT_EQ(s.ReadBlockBegin(5), 3);
  int32_t a = 0, since4 = -1;
  std::string text, since5 = "default";
  double since4d = 3.25;
  s.ReadInteger(a, 0, 0);
  // Stored version 3 lies within 1 to 5, so the string is read; the next two fields ask for at
  // least 4 and keep the values they were given.
  s.ReadString(text, 1, 5);
  s.ReadInteger(since4, 4, 0);
  s.ReadDouble(since4d, 4, 5);
  s.ReadString(since5, 5, 0);  // strings are emptied when gated out
  // Skips obey the same gates as reads: with a minimum of 4 against a stored 3, neither of these
  // two moves the position.
  s.SkipString(4, 0);
  s.SkipReserved(8, 4, 0);
  s.ReadBlockEnd();
  EXPECT_FALSE(s.NewerData);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(since4, -1);
  EXPECT_EQ(since4d, 3.25);
  EXPECT_EQ(since5, "");
  int32_t tail = 0;
  // The read goes to the underlying stream because no block is open here, and ReadInteger would
  // raise the nesting error.
  s.Stream().Read(&tail, 4);
  EXPECT_EQ(tail, 77);
}

TEST(StreamerVersions, GateTable) {
  struct Case {
    int32_t version, min, max;
    bool in;
  };
  // Both bounds are inclusive, and a maximum of 0 or less means no upper bound. So version 3
  // passes {1, -5} and {3, 3}, but fails {4, 0} by its minimum and {0, 2} by its maximum.
  const Case cases[] = {
      {3, 0, 0, true},  {3, 3, 3, true},  {3, 4, 0, false}, {3, 0, 2, false},
      {3, 2, 0, true},  {3, 1, -5, true}, {0, 1, 0, false}, {1000, 0, 999, false},
  };
  for (const Case& c : cases) {
    auto s = TQStreamer::CreateInMemory();
    s.WriteBlockBegin(c.version);
    s.WriteBlockEnd();
    s.Rewind();
    // Passing 1000 as the known version covers the highest version a block may carry; 1001 is
    // among the damaged cases further down.
    s.ReadBlockBegin(1000);
    EXPECT_EQ(s.IsBlockVersionInRange(c.min, c.max), c.in) << c.version << " " << c.min << " " << c.max;
  }
}

TEST(StreamerVersions, LegacyBlockIsReadFieldByField) {
  Bytes b;
  b.i32(2).i32(42).str("old").i32(2);  // legacy block: version, content, trailer
  b.i32(101).i64(0).i32(5).i32(101);   // a current block behind it
  // The end can be filled in only once the bytes are there: the legacy block takes 19 bytes, so
  // the second block's end field sits at 39 - 16 = 23 and receives 35, where its trailer stands.
  b.patch64(b.size() - 16, b.size() - 4);
  auto s = TQStreamer::CreateInMemory(b.b);
  EXPECT_EQ(s.ReadBlockBegin(2), 2);
  int32_t v = 0;
  std::string text;
  int32_t absent = -1;
  s.ReadInteger(v);
  s.ReadString(text);
  // Version gates hold for legacy blocks too: the stored 2 is below 3, so nothing is read and the
  // trailer is still next. Without an end position to jump to, a field read wrongly here would put
  // the reader out of step.
  s.ReadInteger(absent, 3, 0);
  s.ReadBlockEnd();
  EXPECT_EQ(v, 42);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(absent, -1);
  EXPECT_EQ(s.ReadBlockBegin(1), 1);
  s.ReadInteger(v);
  s.ReadBlockEnd();
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_FALSE(s.NewerData);
}

TEST(StreamerVersions, LegacyBlockNewerThanKnownSetsNewerData) {
  Bytes b;
  b.i32(7).i32(7);
  auto s = TQStreamer::CreateInMemory(b.b);
  // A stored number below 100 is the version itself. With no end position to reveal unread bytes,
  // comparing 7 with the known 6 is what has to set the flag.
  EXPECT_EQ(s.ReadBlockBegin(6), 7);
  EXPECT_TRUE(s.NewerData);
}

std::vector<uint8_t> OneStream(int32_t marker) {
  // Each call builds a complete stream from position 0, so the block ends in it count from its own
  // first byte. Glued behind another stream, they hold only relative to where this one begins.
  auto s = TQStreamer::CreateInMemory();
  s.WriteFileHeader();
  s.WriteBlockBegin(1);
  s.WriteVersionAndIdentifier("Tumlex Test" + std::to_string(marker) + " 000 1.000");
  s.WriteBlockBegin(2);
  s.WriteInteger(marker);
  s.WriteBlockEnd();
  s.WriteBlockEnd();
  return Contents(s);
}

TEST(StreamerBase, SecondStreamBehindTheFirstIsFoundThroughTheBasePosition) {
  auto all = OneStream(1);
  const auto second = OneStream(2);
  const int64_t firstSize = static_cast<int64_t>(all.size());
  all.insert(all.end(), second.begin(), second.end());

  auto read = [](TQStreamer& s, int32_t expect) {
    ASSERT_TRUE(s.CheckFileHeader(false));
    s.ReadBlockBegin(1);
    TFileIdInfo info;
    EXPECT_TRUE(s.ReadVersionAndMatchIdentifier("Tumlex Test" + std::to_string(expect) + " 000 1.000", info));
    s.ReadBlockBegin(2);
    int32_t m = 0;
    s.ReadInteger(m);
    s.ReadBlockEnd();
    s.ReadBlockEnd();
    EXPECT_EQ(m, expect);
  };
  auto s = TQStreamer::CreateInMemory(all);
  read(s, 1);
  EXPECT_EQ(s.GetPosition(), firstSize);
  // The flag is set by hand to show that marking a new base clears it: what was newer in the first
  // stream must not be reported for the second.
  s.MarkNewerData();
  // The current position becomes the base, so this has to be called after the first stream is
  // fully read and before the second one's header.
  s.MarkBasePosition();
  EXPECT_FALSE(s.NewerData);
  EXPECT_EQ(s.GetBasePosition(), firstSize);
  read(s, 2);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_FALSE(s.NewerData);

  // Rewind keeps the base; without the base the second stream's ends are wrong.
  auto t = TQStreamer::CreateInMemory(all);
  t.SetPosition(firstSize);
  ASSERT_TRUE(t.CheckFileHeader(false));
  // The header passes because it stores no position. The first block then fails: both streams have
  // the same size, so the second's outer end, 4 less than that size, lies before the block's own
  // content when counted from 0.
  EXPECT_THROW(
      {
        t.ReadBlockBegin(1);
        t.ReadVersionAndCheckIdentifier("", 0, 0);
        t.ReadBlockBegin(2);
      },
      EStreamReadError);
}

TEST(StreamerState, RewindClearSizeAndMemory) {
  auto s = TQStreamer::CreateInMemory();
  EXPECT_TRUE(s.IsMemory());
  EXPECT_TRUE(s.AtEnd());
  s.WriteBlockBegin(1);
  s.WriteInteger(5);
  s.MarkNewerData();
  s.MarkBasePosition();
  s.Rewind();  // an open block is dropped, the base stays
  EXPECT_EQ(s.BlockDepth(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  // The base was marked behind a 12-byte head and a 4-byte integer, hence 16, and it stays there
  // although the position goes back to 0.
  EXPECT_EQ(s.GetBasePosition(), 16);
  EXPECT_EQ(s.GetSize(), 16);
  ASSERT_NE(s.GetMemory(), nullptr);
  EXPECT_EQ(s.GetMemory()[0], 101);
  s.SetSize(4);
  EXPECT_EQ(s.GetSize(), 4);
  EXPECT_THROW(s.SetSize(-1), Exception);
  // More than the machine has is the range error, and the stream stays as it was.
  EXPECT_THROW(s.SetSize(int64_t{1} << 40), ERangeError);
  EXPECT_EQ(s.GetSize(), 4);
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0);
  // Clear also resets the base, which Rewind does not.
  EXPECT_EQ(s.GetBasePosition(), 0);
  EXPECT_TRUE(s.AtEnd());
}

TEST(StreamerState, NestingErrorsCarryTheirCodes) {
  // A call that raises nothing gives 0, which matches none of the expected codes, so a missing
  // error fails the comparison too.
  auto code = [](auto&& f) {
    try {
      f();
    } catch (const EYDSystem& e) {
      return e.Code;
    }
    return 0;
  };
  auto w = TQStreamer::CreateInMemory();
  // Three codes tell the cases apart: 279 for closing a block when writing with none open, 243 for
  // a field or version gate used outside a block, and 316 for closing one when reading with none
  // open.
  EXPECT_EQ(code([&] { w.WriteBlockEnd(); }), 279);
  w.WriteBlockBegin(1);
  w.WriteBlockEnd();
  // A balanced pair leaves nothing open, so one more close fails just as it did on the fresh
  // stream.
  EXPECT_EQ(code([&] { w.WriteBlockEnd(); }), 279);

  auto r = TQStreamer::CreateInMemory(Contents(w));
  int32_t v = 0;
  EXPECT_EQ(code([&] { r.ReadInteger(v); }), 243);
  EXPECT_EQ(code([&] { r.IsBlockVersionInRange(0, 0); }), 243);
  EXPECT_EQ(code([&] { r.ReadBlockEnd(); }), 316);
  r.ReadBlockBegin(1);
  r.ReadBlockEnd();
  EXPECT_EQ(code([&] { r.ReadBlockEnd(); }), 316);
}

TEST(StreamerState, AfterMarkReadFailedBlockEndNeitherChecksNorMoves) {
  auto w = TQStreamer::CreateInMemory();
  w.WriteBlockBegin(1);
  w.WriteInteger(1);
  w.WriteBlockEnd();
  auto r = TQStreamer::CreateInMemory(Contents(w));
  r.ReadBlockBegin(1);
  r.MarkReadFailed();
  // The position is 12, right behind the head, with the integer unread. A normal close would move
  // it to 20, behind the trailer.
  const int64_t pos = r.GetPosition();
  r.ReadBlockEnd();
  r.ReadBlockEnd();  // not even the missing block is noticed
  EXPECT_EQ(r.GetPosition(), pos);
  EXPECT_TRUE(r.ReadFailed);
}

TEST(StreamerState, WarningsStopAtTenAndDots) {
  auto s = TQStreamer::CreateInMemory();
  // Empty warnings are dropped, before the first real one and between the others, so they take up
  // none of the ten places.
  s.AddWarning("");
  for (int i = 0; i < 12; ++i) {
    s.AddWarning("w" + std::to_string(i));
    s.AddWarning("");
  }
  // Of w0 to w11 the first ten are kept, w10 is replaced by the dots, and w11 adds nothing.
  ASSERT_EQ(s.Warnings.size(), 11u);
  EXPECT_EQ(s.Warnings[0], "w0");
  EXPECT_EQ(s.Warnings[9], "w9");
  EXPECT_EQ(s.Warnings[10], "...");
}

TEST(StreamerState, FontStylesWithAnUnknownCountAreSkipped) {
  Bytes b;
  b.i32(101).i64(0).i32(6).raw({1, 1, 1, 1, 1, 1}).i32(101).i32(12345);
  // The stream is 30 bytes, so the end is 22: 12 for the head, 4 for the count and 6 flag bytes.
  // The trailer stands there, and the control value follows at 26.
  b.patch64(4, b.size() - 8);
  auto s = TQStreamer::CreateInMemory(b.b);
  TFontStyles fs = fsItalic;
  ReadFontStyles(s, fs);
  // An unknown count clears the styles instead of leaving fsItalic in place, and the whole block
  // is passed, so what stands behind it can still be read.
  EXPECT_EQ(fs, 0);
  int32_t after = 0;
  s.Stream().Read(&after, 4);
  EXPECT_EQ(after, 12345);
}

// ---- damaged input: every case is the file-reading error, never a crash or a huge allocation

struct Damaged {
  const char* what;
  Bytes bytes;
  // Holds the calls that must fail on these bytes. The error may come from whichever of them meets
  // the damage first.
  std::function<void(TQStreamer&)> read;
};

// A current-form block header whose end position is `end`.
Bytes Head(int32_t version, int64_t end) {
  // The head is 12 bytes, so content begins at 12 when it opens the stream. An end of 0 is a
  // placeholder that the test loop or the caller fills in.
  Bytes b;
  b.i32(version + 100).i64(end);
  return b;
}

TEST(StreamerDamaged, EveryDamageIsTheFileReadingError) {
  // The version is captured by value because the returned function is stored in the table and runs
  // long after this call has ended.
  auto block = [](int32_t known) { return [known](TQStreamer& s) { s.ReadBlockBegin(known); }; };
  auto stringIn = [](int32_t maxLen) {
    return [maxLen](TQStreamer& s) {
      s.ReadBlockBegin(0);
      std::string t;
      s.ReadString(t, 0, 0, maxLen);
    };
  };
  std::vector<Damaged> cases;
  cases.push_back({"empty stream", Bytes{}, block(1)});
  cases.push_back({"truncated version", Bytes{}.u8(101).u8(0), block(1)});
  cases.push_back({"truncated end position", Bytes{}.i32(101).i32(0), block(1)});
  cases.push_back({"version above 1000", Head(1001, 12).i32(0), block(1)});
  cases.push_back({"legacy version below -1", Bytes{}.i32(-2).i32(-2), block(1)});
  cases.push_back({"end past the stream", Head(1, 1000).i32(101), block(1)});
  // The stream has 16 bytes and a trailer at 13 would need 17, so a check that the end itself lies
  // inside the stream is not enough.
  cases.push_back({"end without room for the trailer", Head(1, 13).i32(0), block(1)});
  cases.push_back({"end before the content", Head(1, 4).i32(101).i32(101), block(1)});
  cases.push_back({"negative end", Head(1, -8).i32(101), block(1)});
  // Adding the 4 trailer bytes to this end would overflow a signed 64-bit number, so the bound has
  // to be compared without forming that sum.
  cases.push_back({"end near INT64_MAX", Head(1, INT64_MAX - 2).i32(101), block(1)});
  {
    // inner block claims to end behind its parent's trailer
    Bytes b = Head(1, 0);
    // The stream is 36 bytes and the inner end 32 leaves room for a trailer, so measured against
    // the stream alone it is valid. Comparing it with the parent's end, 28, is what exposes it.
    b.raw(Head(1, 0).b).i32(0).i32(101).i32(101).i32(101);
    b.patch64(4, 12 + 12 + 4);       // outer trailer right after the inner's "content"
    b.patch64(16, 12 + 12 + 4 + 4);  // inner trailer after it
    cases.push_back({"inner end past the outer end", b, [](TQStreamer& s) {
                       s.ReadBlockBegin(1);
                       s.ReadBlockBegin(1);
                     }});
  }
  cases.push_back({"missing trailer (legacy)", Bytes{}.i32(1).i32(5), [](TQStreamer& s) {
                     s.ReadBlockBegin(1);
                     int32_t v;
                     s.ReadInteger(v);
                     s.ReadBlockEnd();
                   }});
  {
    // The double would cover bytes 12 to 20, and the stream does hold them. The limit that counts
    // is the block's end at 16; otherwise the trailer would be taken as data.
    Bytes b = Head(1, 16);
    b.i32(1).i32(101);
    cases.push_back({"read past the block end", b, [](TQStreamer& s) {
                       s.ReadBlockBegin(1);
                       double d;
                       s.ReadDouble(d);  // 8 bytes where the block holds 4
                       s.ReadBlockEnd();
                     }});
  }
  cases.push_back({"string longer than 1,000,000", Head(0, 0).i32(1000001), stringIn(0)});
  cases.push_back({"string beyond MaxLen", Head(0, 0).str("abcdef"), stringIn(5)});
  // A limit of -1 lifts the length cap, so the stored length has to be held against the bytes that
  // are left before any memory is taken for it.
  cases.push_back({"huge string without limit", Head(0, 0).i32(INT32_MAX).str("x"), stringIn(-1)});
  cases.push_back({"string longer than the rest", Head(0, 0).i32(100).str("x"), stringIn(0)});
  cases.push_back({"negative string length", Head(0, 0).i32(-1).i32(100), stringIn(0)});
  cases.push_back({"skip negative string length", Head(0, 0).i32(-5).i32(100), [](TQStreamer& s) {
                     s.ReadBlockBegin(0);
                     s.SkipString();
                   }});
  cases.push_back({"truncated string length", Head(0, 0).u8(1), stringIn(0)});
  cases.push_back({"skip string past end", Head(0, 0).i32(50), [](TQStreamer& s) {
                     s.ReadBlockBegin(0);
                     s.SkipString(0, 0, -1);
                   }});
  cases.push_back({"skip reserved past end", Head(0, 0).i32(0), [](TQStreamer& s) {
                     s.ReadBlockBegin(0);
                     s.SkipReserved(100);
                   }});
  cases.push_back({"buffer past end", Head(0, 0).i32(0), [](TQStreamer& s) {
                     s.ReadBlockBegin(0);
                     std::vector<uint8_t> buf(64);
                     s.ReadBuffer(buf.data(), 64);
                   }});
  // A range is two doubles, 16 bytes, against the 4 that follow the head.
  cases.push_back({"truncated double", Head(0, 0).i32(0), [](TQStreamer& s) {
                     s.ReadBlockBegin(0);
                     TRange r;
                     s.ReadRange(r);
                   }});
  cases.push_back({"font styles with a negative count", Head(1, 0).i32(-3).i32(101), [](TQStreamer& s) {
                     TFontStyles f;
                     ReadFontStyles(s, f);
                   }});
  cases.push_back({"font styles with a huge count", Head(1, 0).i32(INT32_MAX), [](TQStreamer& s) {
                     TFontStyles f;
                     ReadFontStyles(s, f);
                   }});
  // The cases are changed in place. An end is filled in only where a current-form head has 0
  // there, so the cases about the end itself carry a non-zero one and keep it.
  for (auto& c : cases) {
    // Blocks whose end was left 0 are given a sane end (the stream's last 4 bytes).
    if (c.bytes.size() >= 12 && At<int32_t>(c.bytes.b, 0) >= 100 && At<int64_t>(c.bytes.b, 4) == 0)
      c.bytes.patch64(4, c.bytes.size() >= 16 ? c.bytes.size() - 4 : 12);
    auto s = TQStreamer::CreateInMemory(c.bytes.b);
    try {
      c.read(s);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EStreamReadError& e) {
      // The text is compared as well as the type: whatever the damage, the user sees the same
      // message.
      EXPECT_STREQ(e.what(), SFileReadingError) << c.what;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.what << ": wrong error " << e.what();
    }
  }
}

// Blocks nested 10^6 deep (16 MB): the reader keeps its open blocks in a list, not on the
// stack, so a reader that opens them all reaches the bottom, and one that reads the outer
// block only passes over the rest by its end position. Cut short or with an inner end beyond
// the outer one, they are the file-reading error.
TEST(StreamerDamaged, MillionNestedBlocks) {
  constexpr int32_t kDepth = 1000000;
  auto s = TQStreamer::CreateInMemory();
  for (int32_t i = 0; i < kDepth; ++i) s.WriteBlockBegin(1);
  s.WriteInteger(42);
  for (int32_t i = 0; i < kDepth; ++i) s.WriteBlockEnd();
  // Stands outside all blocks, so closing the outermost one has a place to stop that is not the
  // end of the stream.
  s.WriteInteger(7);
  const std::vector<uint8_t> whole = Contents(s);

  s.Rewind();
  for (int32_t i = 0; i < kDepth; ++i) ASSERT_EQ(s.ReadBlockBegin(1), 1);
  EXPECT_EQ(s.BlockDepth(), kDepth);
  int32_t v = 0;
  s.ReadInteger(v);
  EXPECT_EQ(v, 42);
  for (int32_t i = 0; i < kDepth; ++i) s.ReadBlockEnd();

  s.Rewind();
  s.ReadBlockBegin(1);
  s.ReadBlockEnd();
  EXPECT_TRUE(s.NewerData);
  EXPECT_EQ(s.BlockDepth(), 0);
  // The stream is 16,000,008 bytes: a million heads of 12, a million trailers of 4 and two
  // integers. Closing the outer block must stop at 16,000,004, before the last integer.
  EXPECT_EQ(s.GetPosition(), int64_t(whole.size()) - 4);

  auto readAll = [](const std::vector<uint8_t>& B) {
    auto r = TQStreamer::CreateInMemory(B);
    for (int32_t i = 0; i < kDepth; ++i) r.ReadBlockBegin(1);
  };
  // The outermost block ends at 16,000,000 and only 8,000,004 bytes are left, so the very first
  // head is already refused.
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + int64_t(whole.size()) / 2);
  EXPECT_THROW(readAll(cut), EStreamReadError);
  std::vector<uint8_t> beyond = whole;
  const int64_t far = int64_t(whole.size()) + 100;
  // Heads follow each other every 12 bytes with the end position 4 bytes in, so this changes the
  // block at depth 500,000, at offset 6,000,004. The blocks around it still open; this one's end
  // is past the stream and its parent.
  std::memcpy(&beyond[int64_t(kDepth / 2) * 12 + 4], &far, 8);
  EXPECT_THROW(readAll(beyond), EStreamReadError);
}

TEST(StreamerDamaged, StringLengthLimits) {
  struct Case {
    int32_t stored, maxLen;
    bool ok;
  };
  // A limit of 0 stands for the default of 1,000,000, a positive one is taken as given, and both
  // are inclusive. With -1 a string of 1,000,001 passes, but a negative stored length is refused
  // under any of them.
  const Case cases[] = {{1000000, 0, true}, {1000001, 0, false}, {20, 20, true},
                        {21, 20, false},    {1000001, -1, true}, {-7, 0, false}, {INT32_MIN, -1, false}};
  for (const Case& c : cases) {
    Bytes b = Head(0, 0);
    b.i32(c.stored);
    // The characters are really there, so a refusal of a positive length comes from the limit and
    // not from a stream that is too short.
    if (c.stored > 0) b.b.resize(b.b.size() + static_cast<size_t>(c.stored), 'x');
    b.i32(100);
    b.patch64(4, b.size() - 4);
    auto s = TQStreamer::CreateInMemory(b.b);
    s.ReadBlockBegin(0);
    std::string t = "old";
    if (c.ok) {
      ASSERT_NO_THROW(s.ReadString(t, 0, 0, c.maxLen)) << c.stored;
      EXPECT_EQ(t.size(), static_cast<size_t>(c.stored > 0 ? c.stored : 0));
      // The close checks that exactly the stored number of bytes was consumed and the trailer is
      // next.
      EXPECT_NO_THROW(s.ReadBlockEnd());
    } else {
      EXPECT_THROW(s.ReadString(t, 0, 0, c.maxLen), EStreamReadError) << c.stored;
    }
  }
}

// Random damage to a valid stream (run under the sanitizer build to see memory
// faults): the reader either loads the original object, or a changed value where
// the damage hit a value's own bytes, or recognises another kind of file, or
// raises the file-reading error - nothing else.
TEST(StreamerDamaged, MutatedStreamsLoadTheOriginalOrFailCleanly) {
  struct Loaded {
    std::string Text;
    TRect Rect;
    double Value = 0;
    TFontStyles Styles = 0;
    bool operator==(const Loaded&) const = default;
  };
  const Loaded original{"text", {1, 2, 3, 4}, 1.0, fsBold};
  // Byte ranges [from, to) of the values themselves, noted while writing.
  std::vector<std::pair<int64_t, int64_t>> values;
  auto w = TQStreamer::CreateInMemory();
  // Records the bytes one write produced as a range. The heads and trailers of the three blocks
  // opened directly below stay out of the list, so damage confined to them may not change what is
  // loaded.
  auto note = [&](const std::function<void()>& write) {
    const int64_t from = w.GetPosition();
    write();
    values.emplace_back(from, w.GetPosition());
  };
  note([&] { w.WriteFileHeader(); });
  w.WriteBlockBegin(1);
  note([&] { w.WriteVersionAndIdentifier("Tumlex Mutation 000 1.000"); });
  w.WriteBlockBegin(3);
  note([&] { w.WriteString(original.Text); });
  // The range takes in the rectangle's whole 32-byte block, head and trailer included, so damage
  // to its structure counts as hitting a value; the same goes for the string's length and the font
  // styles' block.
  note([&] { w.WriteRect(original.Rect); });
  w.WriteBlockBegin(0);
  note([&] { w.WriteDouble(original.Value); });
  w.WriteBlockEnd();
  note([&] { WriteFontStyles(original.Styles, w); });
  w.WriteBlockEnd();
  w.WriteBlockEnd();
  const auto good = Contents(w);

  // False for another kind of file.
  auto readAll = [](TQStreamer& s, Loaded& l) {
    if (!s.CheckFileHeader(false)) return false;
    s.ReadBlockBegin(1);
    TFileIdInfo info;
    if (!s.ReadVersionAndMatchIdentifier("Tumlex Mutation 000 1.000", info)) return false;
    s.ReadBlockBegin(3);
    // With the length cap lifted, a damaged length is stopped by the bytes available and not by
    // the default limit.
    s.ReadString(l.Text, 0, 0, -1);
    s.ReadRect(l.Rect);
    s.ReadBlockBegin(0);
    s.ReadDouble(l.Value);
    s.ReadBlockEnd();
    ReadFontStyles(s, l.Styles);
    s.ReadBlockEnd();
    s.ReadBlockEnd();
    return true;
  };
  {
    // The undamaged bytes must load first; otherwise the errors counted below could come from a
    // reader that does not match the writer.
    auto s = TQStreamer::CreateInMemory(good);
    Loaded l;
    ASSERT_TRUE(readAll(s, l));
    ASSERT_EQ(l, original);
  }
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    // Unsigned arithmetic wraps by definition, and the fixed seed makes a failing round
    // repeatable. The low 8 bits are dropped because in a generator of this kind they repeat after
    // short periods.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const uint8_t nasty[] = {0x00, 0xFF, 0x7F, 0x80, 0x64, 0x65, 0xE8, 0x03};
  int errors = 0, loads = 0;
  for (int round = 0; round < 3000; ++round) {
    auto b = good;
    bool valueHit = false;
    const int edits = 1 + static_cast<int>(rnd() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rnd() % b.size();
      // An edit may write the byte that was already there, so a round with edits can still be an
      // undamaged stream and rightly load.
      b[at] = (rnd() & 1) ? nasty[rnd() % sizeof nasty] : static_cast<uint8_t>(rnd());
      for (const auto& [from, to] : values)
        if (static_cast<int64_t>(at) >= from && static_cast<int64_t>(at) < to) valueHit = true;
    }
    const bool truncated = rnd() % 8 == 0;
    // The new size is below the old one, possibly 0, so at least the last byte is lost.
    if (truncated) b.resize(rnd() % b.size());
    auto s = TQStreamer::CreateInMemory(b);
    Loaded l;
    try {
      // Damage to the header or identifier can make the stream look like another kind of file.
      // That is an allowed outcome and counts neither as an error nor as a load.
      if (!readAll(s, l)) continue;
    } catch (const EStreamReadError&) {
      ++errors;
      continue;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "round " << round << ": " << e.what();
      continue;
    }
    ++loads;
    // The outermost trailer is the last thing in the stream, so any cut takes part of it and a
    // full read cannot succeed.
    EXPECT_FALSE(truncated) << "round " << round;
    if (!valueHit) {
      EXPECT_EQ(l, original) << "round " << round;
    }
  }
  // These lower bounds keep the test from passing emptily, for instance if every round ended as
  // another kind of file.
  EXPECT_GT(errors, 100);
  EXPECT_GT(loads, 10);
}


// Big blocks taken by reference give the same bytes as copied ones, however the
// stream is looked at afterwards: handed on in parts, read, written over, cut.
TEST(StreamerState, BlocksTakenByReferenceGiveTheCopiedBytes) {
  // The referencing streams below point into these vectors, 160,000 and 240,000 bytes, so the
  // vectors must outlive them and keep their size.
  std::vector<double> a(20000), b(30000);
  for (size_t i = 0; i < a.size(); ++i) a[i] = 0.5 * double(i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = -1.0 - double(i);
  auto write = [&](TQStreamer& S) {
    S.WriteBlockBegin(2);
    S.WriteInteger(7);
    S.WriteBufferRef(a.data(), int64_t(a.size() * sizeof(double)));
    S.WriteBlockBegin(1);
    S.WriteBufferRef(b.data(), int64_t(b.size() * sizeof(double)));
    S.WriteBufferRef(b.data(), 16);  // small: copied
    S.WriteBlockEnd();
    S.WriteString("end");
    S.WriteBlockEnd();
  };
  TQStreamer copied = TQStreamer::CreateInMemory();
  write(copied);
  const std::vector<uint8_t> expected(copied.GetMemory(), copied.GetMemory() + copied.GetSize());

  auto byReference = [&] {
    TQStreamer s = TQStreamer::CreateInMemory();
    // Must be set before the writes, since each WriteBufferRef decides at the call whether to copy
    // or refer.
    s.WriteByReference = true;
    write(s);
    return s;
  };
  {
    TQStreamer s = byReference();
    std::vector<uint8_t> parts;
    int count = 0;
    s.ForEachPart([&](const uint8_t* P, int64_t N) {
      parts.insert(parts.end(), P, P + N);
      ++count;
    });
    EXPECT_EQ(parts, expected);
    // The head is 16 bytes, and the 12 between the big blocks are the inner block's head. The
    // small copied buffer joins the trailers and the string in one tail of 16 + 4 + 7 + 4 = 31
    // bytes.
    EXPECT_EQ(count, 5);  // head, a, between, b, tail
  }
  {  // read back field by field
    TQStreamer s = byReference();
    s.Rewind();
    EXPECT_EQ(s.ReadBlockBegin(2), 2);
    int32_t v = 0;
    s.ReadInteger(v);
    EXPECT_EQ(v, 7);
    std::vector<double> back(a.size());
    s.ReadBuffer(back.data(), int64_t(back.size() * sizeof(double)));
    EXPECT_EQ(back, a);
  }
  {  // the memory, or a part of it written over
    TQStreamer s = byReference();
    // Offset 116 lies 100 bytes into the first referenced block, halfway through a double, so the
    // write touches two of its elements.
    const int64_t at = 4 + 8 + 4 + 100;
    s.SetPosition(at);
    const double x = 42.0;
    s.WriteBuffer(&x, sizeof x);
    std::vector<uint8_t> over = expected;
    std::memcpy(over.data() + at, &x, sizeof x);
    EXPECT_EQ(std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize()), over);
  }
  {  // cut inside a referenced block
    // This stream refers to the same vector again. Had the overwrite above gone through to the
    // caller's data, bytes 116 to 123 would differ from the expected ones here.
    TQStreamer s = byReference();
    // The first block covers bytes 16 to 160,016, so the cut keeps the head and 984 bytes of it
    // and drops everything behind.
    s.SetSize(1000);
    EXPECT_EQ(std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + 1000),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 1000));
  }
}

}  // namespace
}  // namespace kelo
