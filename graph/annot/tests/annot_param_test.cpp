/*
 * Checks how annotation parameters are reset, stored, read back and merged. Blocks of older
 * versions are written by hand: a TOldBlock holds the values, writeOldBlock turns them into bytes
 * and readBlock loads those into fresh parameters. The tests then compare single fields, or whole
 * sets through IsSame, and cut or alter the bytes to see that a failed load changes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "graph/annot/annot_param.h"
#include "graph/annot/annot_text.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// What the old writers could put into a parameter block of a given version.
struct TOldBlock {
  // The defaults describe the fullest block; a test lowers Version to leave out the trailing
  // fields. Flags and stored modes are set separately, so they can contradict each other and show
  // which one the reader follows.
  int32_t Version = 5;
  std::string Text = "Old text";
  bool TransparentFlag = false, GraphColourFlag = false, FrameFlag = true;
  std::string Ident = AnnotDocumentIdent;
  std::vector<uint8_t> Document;
  int32_t BackMode = 1, FrameMode = 1, Shape = 2;
  double RelWidth = 0.3;
  std::string StyleName = "Labels";
};

// The order of the writes is the stored format, so it must not be rearranged. Each later version
// only appends: the document from 2, the back mode from 3, frame mode and shape from 4, the style
// name from 5.
std::vector<uint8_t> writeOldBlock(const TOldBlock& B) {
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(B.Version);
  s.WriteString(B.Text);
  s.WriteBlockBegin(1);
  s.WriteInteger(4);
  for (int i = 0; i < 4; ++i) s.WriteBoolean(true);  // old font flags, never used
  s.WriteBlockEnd();
  s.WriteEnum(2);  // HAlign right
  s.WriteEnum(0);  // VAlign top
  s.WriteReserved(1);
  s.WriteInteger(150);
  s.WriteBoolean(true);
  s.WriteString("DejaVu Serif");
  s.WriteReserved(4);
  s.WriteBoolean(true);
  s.WriteColor(0x00FF00);
  s.WriteBoolean(B.TransparentFlag);
  s.WriteBoolean(B.GraphColourFlag);
  s.WriteBoolean(B.FrameFlag);
  s.WriteColor(0x0000FF);
  s.WriteInteger(3);
  s.WriteDouble(B.RelWidth);
  s.WriteDouble(0.25);
  if (B.Version >= 2) {
    s.WriteString(B.Ident);
    // The document sits in a block of its own, with its length ahead of the bytes. An empty one is
    // written as length 0 with no buffer.
    s.WriteBlockBegin(1);
    s.WriteInteger(static_cast<int32_t>(B.Document.size()));
    if (!B.Document.empty()) s.WriteBuffer(B.Document.data(), static_cast<int64_t>(B.Document.size()));
    s.WriteBlockEnd();
  }
  if (B.Version >= 3) s.WriteEnum(B.BackMode);
  if (B.Version >= 4) {
    s.WriteEnum(B.FrameMode);
    s.WriteEnum(B.Shape);
  }
  if (B.Version >= 5) s.WriteString(B.StyleName);
  s.WriteBlockEnd();
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

// An exception from the load passes through to the caller.
TAnnotParamClass readBlock(const std::vector<uint8_t>& Bytes) {
  TAnnotParamClass p;
  TQStreamer s = TQStreamer::CreateInMemory(Bytes);
  p.LoadFromStream(s);
  return p;
}

std::vector<uint8_t> docBytes(const std::string& Text) {
  // The test application is set up before the view is made.
  kelo::testing::TestApp();
  TAnnotTextView v;
  v.SetPlainText(Text);
  return v.SaveDocument();
}

}  // namespace

TEST(AnnotParam, ResetGivesTheDefaultsAndKeepsTheStyleName) {
  TAnnotParamClass p("");
  EXPECT_EQ(p.Text, "1");
  EXPECT_EQ(p.HAlign, ah_Center);
  EXPECT_EQ(p.VAlign, av_Center);
  EXPECT_EQ(p.FontScale, 100);
  EXPECT_EQ(p.BackMode, abm_Graph);
  EXPECT_EQ(p.FrameMode, afm_Graph);
  EXPECT_EQ(p.FrameWidth, 1);
  EXPECT_DOUBLE_EQ(p.RelWidth, 0.2);
  EXPECT_DOUBLE_EQ(p.RelHeight, 0.2);
  // Shape and document get values that Reset must clear, the style name one that it must leave.
  p.StyleName = "Mine";
  p.Shape = ash_Circle;
  p.Document = {1, 2, 3};
  p.Reset("Note");
  EXPECT_EQ(p.Text, "Note");
  EXPECT_EQ(p.StyleName, "Mine");
  EXPECT_EQ(p.Shape, ash_Rectangle);
  EXPECT_TRUE(p.Document.empty());
}

TEST(AnnotParam, CurrentBlockRoundTripsEveryField) {
  TAnnotParamClass a("Peak at 1 kHz");
  a.StyleName = "Red box";
  a.Document = docBytes("Peak at 1 kHz");
  // The fields from here on avoid the defaults checked in the test above, so one that is not
  // stored would come back different and fail IsSame.
  a.HAlign = ah_Left;
  a.VAlign = av_Bottom;
  a.FontScale = 80;
  a.UseOwnFont = true;
  a.FontName = "DejaVu Serif";
  a.BackColor = 0x123456;
  a.BackMode = abm_Transparent;
  a.FrameMode = afm_Own;
  a.Shape = ash_Ellipse;
  a.FrameColor = 0x0000FF;
  a.FrameWidth = 3;
  a.RelWidth = 0.35;
  a.RelHeight = 0.15;
  TQStreamer s = TQStreamer::CreateInMemory();
  a.SaveToStream(s);
  s.Rewind();
  TAnnotParamClass b;
  b.LoadFromStream(s);
  EXPECT_TRUE(b.IsSame(a));
  // A block of the current version must not be taken for newer data.
  EXPECT_FALSE(s.NewerData);

  TAnnotParamClass c;
  c.Assign(a);
  EXPECT_TRUE(c.IsSame(a));
}

TEST(AnnotParam, OlderBlocksTakeTheModesFromTheirFlags) {
  struct Case {
    const char* name;
    TOldBlock block;
    int32_t backMode, frameMode, shape;
    const char* styleName;
  };
  auto with = [](int32_t v, bool transparent, bool graphColour, bool frame) {
    TOldBlock b;
    b.Version = v;
    b.TransparentFlag = transparent;
    b.GraphColourFlag = graphColour;
    b.FrameFlag = frame;
    return b;
  };
  // Up to version 2 the flags decide: transparent wins over graph colour, and neither means the
  // own colour. Version 3 uses the stored back mode, here 1 despite a set transparent flag, but
  // still takes the frame from its flag. From version 4 the stored frame mode wins, here 1
  // although the flag is false. Style names stay empty below version 5, where the field is not
  // written.
  const Case cases[] = {
      {"v1 transparent", with(1, true, true, true), abm_Transparent, afm_Own, ash_Rectangle, ""},
      {"v2 transparent flag", with(2, true, false, true), abm_Transparent, afm_Own, ash_Rectangle, ""},
      {"v2 graph colour flag", with(2, false, true, true), abm_Graph, afm_Own, ash_Rectangle, ""},
      {"v2 own colour", with(2, false, false, true), abm_Own, afm_Own, ash_Rectangle, ""},
      {"v3 frame flag false", with(3, true, false, false), 1, afm_None, ash_Rectangle, ""},
      {"v4 stored modes", with(4, true, true, false), 1, 1, ash_Ellipse, ""},
      {"v5 style name", with(5, false, false, false), 1, 1, ash_Ellipse, "Labels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TAnnotParamClass p = readBlock(writeOldBlock(c.block));
    EXPECT_EQ(p.Text, "Old text");
    EXPECT_EQ(p.HAlign, ah_Right);
    EXPECT_EQ(p.VAlign, av_Top);
    EXPECT_EQ(p.FontScale, 150);
    EXPECT_EQ(p.FontName, "DejaVu Serif");
    EXPECT_EQ(p.FrameWidth, 3);
    EXPECT_EQ(p.BackMode, c.backMode);
    EXPECT_EQ(p.FrameMode, c.frameMode);
    EXPECT_EQ(p.Shape, c.shape);
    EXPECT_EQ(p.StyleName, c.styleName);
  }
}

TEST(AnnotParam, DocumentUnderAnotherIdentifierIsDroppedAndTheTextKept) {
  TOldBlock b;
  b.Document = docBytes("Old text");
  b.Ident = "TUMLEX keloeditor 000 1.000";  // letter case does not matter
  EXPECT_EQ(readBlock(writeOldBlock(b)).Document, b.Document);
  b.Ident = "Tumlex OtherEditor 000 1.000";
  const TAnnotParamClass p = readBlock(writeOldBlock(b));
  EXPECT_TRUE(p.Document.empty());
  EXPECT_EQ(p.Text, "Old text");
  kelo::testing::TestApp();
  TAnnotTextView v;
  // With the document gone, the view is filled from the stored plain text.
  p.LoadIntoView(v);
  EXPECT_EQ(v.PlainText(), "Old text");
}

TEST(AnnotParam, StoredSizesAreClampedAndDamageChangesNothing) {
  TOldBlock b;
  // The parameters allow relative sizes from 0 to 2, wider than the limit of 1 a box applies when
  // it is laid out.
  b.RelWidth = 7.5;
  EXPECT_DOUBLE_EQ(readBlock(writeOldBlock(b)).RelWidth, 2.0);
  b.RelWidth = -1.0;
  EXPECT_DOUBLE_EQ(readBlock(writeOldBlock(b)).RelWidth, 0.0);

  b.RelWidth = 0.3;
  b.Document = docBytes("x");
  std::vector<uint8_t> bytes = writeOldBlock(b);
  // One object goes through all the failing loads, so a load that changed fields before throwing
  // would lose "Kept".
  TAnnotParamClass p("Kept");
  // The cuts fall near the start, further in, halfway and just before the end, so that different
  // reads run out of data.
  for (size_t cut : {size_t(3), size_t(40), bytes.size() / 2, bytes.size() - 5}) {
    SCOPED_TRACE(cut);
    TQStreamer s = TQStreamer::CreateInMemory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    EXPECT_THROW(p.LoadFromStream(s), Exception);
    EXPECT_EQ(p.Text, "Kept");
  }
  // A document length beyond what the block holds is refused before anything is allocated.
  TOldBlock huge;
  huge.Document = {1, 2, 3, 4};
  bytes = writeOldBlock(huge);
  // The document's length, 4 as a little-endian integer, followed by its bytes; searching for the
  // whole run finds the length field.
  const std::vector<uint8_t> four{4, 0, 0, 0, 1, 2, 3, 4};
  auto at = std::search(bytes.begin(), bytes.end(), four.begin(), four.end());
  ASSERT_NE(at, bytes.end());
  // Sets the top byte of the length, which turns 4 into 0x7F000004, over two thousand million
  // bytes.
  at[3] = 0x7F;
  TQStreamer s = TQStreamer::CreateInMemory(bytes);
  EXPECT_THROW(p.LoadFromStream(s), Exception);
  EXPECT_EQ(p.Text, "Kept");
}

TEST(AnnotParam, MergeTakesTheStyleChangesTheParametersDidNotOverride) {
  // A three-way merge: old and now are the style before and after, own is the box. A field is
  // taken from now where own still equals old, as with colour and font scale.
  TAnnotParamClass old("Old"), now("New"), own("Mine");
  now.FrameColor = 0x0000FF;
  now.Shape = ash_RoundRect;
  now.FontScale = 120;
  now.RelWidth = 0.5;
  own.Shape = ash_Ellipse;  // changed here: stays
  own.Document = {9};
  own.MergeChanges(now, old, true);
  EXPECT_EQ(own.FrameColor, 0x0000FFu);
  EXPECT_EQ(own.FontScale, 120);
  EXPECT_EQ(own.Shape, ash_Ellipse);
  EXPECT_EQ(own.Text, "Mine");
  EXPECT_EQ(own.Document, std::vector<uint8_t>{9});
  // The size stays although own had not changed it: the style's 0.5 is not carried over, so boxes
  // keep their sizes when a style is edited.
  EXPECT_DOUBLE_EQ(own.RelWidth, 0.2);
}
