/*
 * Tests how editor records are stored in a stream, read back and merged. The storage tests write
 * to a memory stream, rewind it and read, either with the matching writer or with blocks put
 * together by hand to imitate other counts and an older version. The merge tests use three
 * records: the old settings, the new ones and a target that takes a new value where it still
 * equals the old one. The fields are read in the order they were written, so reader and writer
 * have to change together.
 */
#include "foundation/ui/editorrecords.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QStringList>
#include <functional>

#include "foundation/stream/streamer.h"
#include "foundation/ui/editorstyle.h"

using namespace kelo;

namespace {

// A setup whose neighbouring fields differ, so that two fields swapped in the stream would show.
// The margins are exact in binary, which lets the tests compare with equality. Options 0x55 sets
// bits 0, 2, 4 and 6; Flags 0x2A5 sets bits 0, 2, 5, 7 and 9.
TEditorPrintSetupRec oddPrintSetup() {
  TEditorPrintSetupRec r;
  r.Unit = lu_Inch;
  r.LeftMargin = 0.5, r.RightMargin = 0.75, r.TopMargin = 1.25, r.BottomMargin = 2;
  r.Options = 0x55;
  r.HeaderFont = {"DejaVu Serif", 9, fsItalic, 0x123456, clNone};
  r.FooterFont = {"Liberation Mono", 7, fsBold | fsUnderline, clWindowText, 0xFFFFFF};
  r.Text1 = "Printer";
  r.PaperSize = 1;
  r.Orientation = 2;
  r.Text2 = "Firm", r.Text3 = "Street 1", r.Text4 = "Town";
  r.Flags = 0x2A5;
  return r;
}

// Writes a record, reads it into a default one and returns that for comparison. The end-of-stream
// check catches a reader that takes fewer bytes than the writer produced, even when the fields
// agree.
template <class T>
T roundTrip(const T& In, const std::function<void(TQStreamer&, const T&)>& W,
            const std::function<void(TQStreamer&, T&)>& R) {
  TQStreamer s = TQStreamer::CreateInMemory();
  W(s, In);
  s.Rewind();
  T out{};
  R(s, out);
  EXPECT_TRUE(s.AtEnd());
  return out;
}

TEST(EditorRecords, BlocksRoundTrip) {
  const TEditorPrintSetupRec p = oddPrintSetup();
  // The type is named explicitly because the compiler can't deduce it from a plain function passed
  // for a std::function.
  EXPECT_EQ(roundTrip<TEditorPrintSetupRec>(p, WriteEditorPrintSetup, ReadEditorPrintSetup), p);
  const TEditorGraphSetupRec g{lu_Pixel, "Documents"};
  EXPECT_EQ(roundTrip<TEditorGraphSetupRec>(g, WriteEditorGraphSetup, ReadEditorGraphSetup), g);

  TEditorParaParamClass a;
  a.StyleName = "Body";
  a.Alignment = rvaJustify;
  a.LayoutUnit = lu_Inch;
  // The negative first indent checks that the sign survives.
  a.LeftIndent = 0.25, a.RightIndent = 0.5, a.FirstIndent = -0.125;
  a.SpaceBefore = 3, a.SpaceAfter = 4, a.LineSpacing = 150;
  a.Font = {"DejaVu Sans", 12, fsBold, 0x00FF00, 0x0000FF};
  a.Text1 = "one", a.Text2 = "two";
  TQStreamer s = TQStreamer::CreateInMemory();
  a.SaveToStream(s);
  s.Rewind();
  TEditorParaParamClass b;
  b.LoadFromStream(s);
  EXPECT_EQ(b, a);
}

TEST(EditorRecords, ParagraphDefaults) {
  TEditorParaParamClass p;
  p.Reset(lu_Inch);
  EXPECT_EQ(p.StyleName, "Normal");
  EXPECT_EQ(p.LayoutUnit, lu_Inch);
  EXPECT_EQ(p.LineSpacing, 100);
  EXPECT_EQ(p.Font, (TEditorFontRec{"Verdana", 10, 0, clWindowText, clNone}));
}

// Writes a version-1 block of an int32 count and Count Booleans.
void writeCountedBools(TQStreamer& s, int32_t Count, int32_t Booleans) {
  s.WriteBlockBegin(1);
  s.WriteInteger(Count);
  for (int i = 0; i < Booleans; ++i) s.WriteBoolean(true);
  s.WriteBlockEnd();
}

TEST(EditorRecords, SetBlocksWithAnotherCountReadEmpty) {
  struct Case {
    int32_t Count;
    uint16_t Option7, Flag10;
  };
  // A count of 7 fits the first reader and gives seven set bits, 0x7F; 10 fits the second and
  // gives 0x3FF. The other reader must answer 0 to the same block, and both do for 5 and 0.
  for (const Case c : {Case{7, 0x7F, 0}, Case{10, 0, 0x3FF}, Case{5, 0, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.Count);
    TQStreamer s = TQStreamer::CreateInMemory();
    // One block for each of the two readers. A reader that refuses the count must still skip its
    // whole block, or the next one would start in the middle of it.
    writeCountedBools(s, c.Count, c.Count);
    writeCountedBools(s, c.Count, c.Count);
    s.Rewind();
    // Nonzero start values show that a refused block clears the result instead of leaving it
    // alone.
    uint8_t o = 0x11;
    uint16_t f = 0x11;
    ReadOptionSet7(s, o);
    ReadFlagSet10(s, f);
    EXPECT_EQ(o, c.Option7);
    EXPECT_EQ(f, c.Flag10);
    EXPECT_TRUE(s.AtEnd());
  }
  // A font record whose style block counts 5: skipped, the style is empty, the rest is read.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  s.WriteString("Font");
  s.WriteInteger(11);
  writeCountedBools(s, 5, 5);
  s.WriteColor(0x010203);
  s.WriteColor(0x040506);
  s.WriteBlockEnd();
  s.Rewind();
  TEditorFontRec r;
  // Bold is set beforehand to prove that the skipped style block resets the style to 0.
  r.Style = fsBold;
  ReadFontRec(s, r);
  EXPECT_EQ(r, (TEditorFontRec{"Font", 11, 0, 0x010203, 0x040506}));
}

// Writes the version 1 layout by hand: orientation comes before paper size, and there are no flags
// at the end. The reader must leave the flags of the record it is given, here 0x101, which differs
// from the 0x2A5 of the source.
TEST(EditorRecords, VersionOnePrintSetupKeepsTheFlags) {
  TQStreamer s = TQStreamer::CreateInMemory();
  const TEditorPrintSetupRec p = oddPrintSetup();
  s.WriteBlockBegin(1);
  s.WriteInteger(p.Unit);
  for (double m : {p.LeftMargin, p.RightMargin, p.TopMargin, p.BottomMargin}) s.WriteDouble(m);
  WriteOptionSet7(s, p.Options);
  WriteFontRec(s, p.HeaderFont);
  WriteFontRec(s, p.FooterFont);
  s.WriteString(p.Text1);
  s.WriteInteger(p.Orientation);
  s.WriteInteger(p.PaperSize);
  s.WriteString(p.Text2);
  s.WriteString(p.Text3);
  s.WriteString(p.Text4);
  s.WriteBlockEnd();
  s.Rewind();
  TEditorPrintSetupRec r;
  r.Flags = 0x101;
  ReadEditorPrintSetup(s, r);
  TEditorPrintSetupRec expected = p;
  expected.Flags = 0x101;
  EXPECT_EQ(r, expected);
}

TEST(EditorRecords, FontMergeTakesWhatWasNotChanged) {
  const TEditorFontRec old{"Verdana", 10, 0, clWindowText, clNone};
  const TEditorFontRec now{"Arial", 12, fsBold, 0x0000FF, 0xFFFFFF};
  struct Case {
    const char* Name;
    TEditorFontRec Target, Expected;
  };
  // The fields are decided one by one. With size 9 against an old 10 the target keeps its 9, while
  // its name still equals the old "Verdana" and becomes "Arial". Names are compared without case,
  // so "VERDANA" counts as unchanged.
  const Case cases[] = {
      {"untouched", old, now},
      {"name in other case", {"VERDANA", 10, 0, clWindowText, clNone}, now},
      {"own name", {"Serif", 10, 0, clWindowText, clNone}, {"Serif", 12, fsBold, 0x0000FF, 0xFFFFFF}},
      {"own size and style", {"Verdana", 9, fsItalic, clWindowText, clNone}, {"Arial", 9, fsItalic, 0x0000FF, 0xFFFFFF}},
      {"own colours", {"Verdana", 10, 0, 0x00FF00, 0x00FF00}, {"Arial", 12, fsBold, 0x00FF00, 0x00FF00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditorFontRec t = c.Target;
    MergeFontRec(now, old, t);
    EXPECT_EQ(t, c.Expected);
  }
  QFont f;
  // QFont holds no colour, so the colour comes back through a separate pointer.
  TColor col = 0;
  ApplyFontRecToFont(now, f, &col);
  EXPECT_EQ(f.families().value(0), "Arial");
  EXPECT_EQ(f.pointSize(), 12);
  EXPECT_TRUE(f.bold());
  EXPECT_FALSE(f.italic());
  EXPECT_EQ(col, TColor(0x0000FF));
}

TEST(EditorRecords, ParagraphMerge) {
  TEditorParaParamClass old, now, target;
  now.StyleName = "New name";
  now.LayoutUnit = lu_Inch;
  now.Alignment = rvaCenter;
  now.LeftIndent = 5;
  now.SpaceAfter = 6;
  now.Text1 = "t1";
  now.Text2 = "t2";
  now.Font.Size = 14;
  target.RightIndent = 3;  // changed on its own
  target.SpaceAfter = 2;
  old.Text1 = "x";
  target.Text1 = "X";  // text compared with case: counts as changed
  target.MergeChanges(now, old);
  // The style name, the layout unit and the second text stay as they are although the target had
  // not changed them: they take no part in the merge.
  EXPECT_EQ(target.StyleName, "Normal");
  EXPECT_EQ(target.LayoutUnit, old.LayoutUnit);
  EXPECT_EQ(target.Text2, "");
  EXPECT_EQ(target.Alignment, rvaCenter);
  // The left indent still equalled the old one and takes the new 5; the right indent of 3 was the
  // target's own and stays.
  EXPECT_EQ(target.LeftIndent, 5);
  EXPECT_EQ(target.RightIndent, 3);
  EXPECT_EQ(target.SpaceAfter, 2);
  EXPECT_EQ(target.Text1, "X");
  EXPECT_EQ(target.Font.Size, 14);
}

TEST(EditorRecords, PrintSetupMerge) {
  const TEditorPrintSetupRec old;
  const TEditorPrintSetupRec now = oddPrintSetup();
  TEditorPrintSetupRec t;
  t.Unit = lu_Pixel;
  t.TopMargin = 7;
  t.Text2 = "Own firm";
  t.Text3 = "";  // same as old: follows
  t.Flags = uint16_t(old.Flags ^ (1u << 3) ^ (1u << 0));  // bit 3 changed on its own; bit 0 is never merged
  MergeEditorPrintSetup(now, old, t);
  EXPECT_EQ(t.Unit, lu_Pixel);
  EXPECT_EQ(t.LeftMargin, now.LeftMargin);
  EXPECT_EQ(t.TopMargin, 7);
  EXPECT_EQ(t.Options, now.Options);
  EXPECT_EQ(t.HeaderFont, now.HeaderFont);
  EXPECT_EQ(t.Text1, now.Text1);
  EXPECT_EQ(t.Text2, "Own firm");
  EXPECT_EQ(t.Text3, now.Text3);
  EXPECT_EQ(t.PaperSize, now.PaperSize);
  EXPECT_EQ(t.Orientation, now.Orientation);
  // These three bits follow the new flags: in 0x2A5 bits 2 and 9 are set and bit 4 is clear.
  for (int bit : {2, 4, 9}) EXPECT_EQ((t.Flags >> bit) & 1, (now.Flags >> bit) & 1) << bit;
  EXPECT_EQ((t.Flags >> 3) & 1, ((old.Flags >> 3) & 1) ^ 1);
  // Bits outside the merge keep the target's value, so bit 0 stays flipped against the old flags.
  for (int bit : {0, 1, 5, 6, 7, 8}) EXPECT_EQ((t.Flags >> bit) & 1, ((old.Flags ^ 1u) >> bit) & 1) << bit;
}

}  // namespace
