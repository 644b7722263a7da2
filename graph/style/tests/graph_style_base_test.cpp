/*
 * Checks the behaviour shared by graph styles, using the picture style as the concrete kind:
 * copying, streaming, inheriting and merging. Changed and SetNames fill a style with recognisable
 * content and names, while OldPictureStream writes older stream layouts by hand. The inheritance
 * tests rest on a three-way comparison between a style, the snapshot of its ancestor taken last
 * time, and the ancestor as it is now. The load tests also cover foreign kinds and truncated data,
 * which must raise an error.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/record_streams.h"
#include "graph/style/graph_style_picture.h"

using namespace kelo;

namespace {

// Content that differs from a freshly reset record, so a copy or load that skips these fields
// shows up. Bit 7 of Include lies outside spi_MergedBits.
TStylePictureRec Changed() {
  TStylePictureRec R;
  R.Unit = lu_Inch;
  R.Width = 3.5;
  R.Height = 2.25;
  R.SizingMode = 1;
  R.Include = spi_ProcWin | spi_CurveLegends | spi_OnlyLegendText | (1u << 7);
  R.Spare = 0;
  R.PixelFormat = 6;
  R.CopyFormat = 2;
  return R;
}

// Each name gets its own suffix, so a test comparing them notices when two fields are swapped or
// one is left out.
void SetNames(TGraphStyle_Picture& P, const std::string& Name) {
  P.Name = Name;
  P.AncestorName = Name + "-anc";
  P.AncestorPath = "Root/" + Name;
  P.PreviousName = Name + "-prev";
  P.AppliedName = Name + "-applied";
}

// The picture style's own stream with a hand-built base block of BaseVersion
// and a picture block of PictVersion holding IncludeCount flags.
TQStreamer OldPictureStream(int32_t BaseVersion, int32_t PictVersion, int32_t IncludeCount) {
  TQStreamer S = TQStreamer::CreateInMemory();
  S.WriteBlockBegin(BaseVersion);
  S.WriteStamp(4242);
  S.WriteInteger(gst_Picture);
  S.WriteReserved(4);
  for (const char* T : {"Print", "", "Print-prev", "Root"}) S.WriteString(T);
  // The applied name joined the base block with version 2; a version 1 block ends after four
  // strings.
  if (BaseVersion >= 2) S.WriteString("Applied");
  S.WriteBlockEnd();
  S.WriteBlockBegin(1);
  S.WriteBlockBegin(PictVersion);
  S.WriteInteger(lu_Inch);
  S.WriteDouble(5.0);
  S.WriteDouble(4.0);
  S.WriteBlockBegin(1);
  S.WriteInteger(IncludeCount);
  // With ten flags, the two set here are read back as spi_CurveLegends and spi_Header.
  for (int i = 0; i < IncludeCount; ++i) S.WriteBoolean(i == 3 || i == 9);
  S.WriteBlockEnd();
  S.WriteInteger(0);
  S.WriteInteger(7);
  S.WriteReserved(4);
  S.WriteInteger(3);
  // The sizing mode is the last value and exists only from picture block version 2 on.
  if (PictVersion >= 2) S.WriteInteger(1);
  S.WriteBlockEnd();
  S.WriteBlockEnd();
  S.Rewind();
  return S;
}

}  // namespace

TEST(GraphStyleBase, ItemAnswers) {
  TGraphStyle_Picture P("Print");
  EXPECT_EQ(P.Kind(), gik_Style);
  EXPECT_EQ(P.StyleKind(), gst_Picture);
  EXPECT_EQ(P.Owner(), nullptr);
  EXPECT_EQ(P.GetGraphKinds(), 0);
  EXPECT_EQ(P.Clone(), nullptr);
  TGraphStyle_Picture Q("Print");
  // Equal names do not make equal stamps: each newly built style gets its own.
  EXPECT_NE(P.Stamp, Q.Stamp);
  const uint64_t Old = Q.Stamp;
  Q.NewStamp();
  EXPECT_NE(Q.Stamp, Old);
}

TEST(GraphStyleBase, CopyFromContentOnlyOrWhole) {
  TGraphStyle_Picture Src;
  SetNames(Src, "Src");
  Src.Picture = Changed();
  TGraphStyle_Picture Dst;
  SetNames(Dst, "Dst");
  const uint64_t DstStamp = Dst.Stamp;

  // With true only the picture content moves; stamp and names, the identity of the target, stay.
  // Neither style may remain in copy mode afterwards.
  TGraphStyle_Base::CopyFrom(Dst, Src, true);
  EXPECT_EQ(Dst.Picture, Src.Picture);
  EXPECT_EQ(Dst.Name, "Dst");
  EXPECT_EQ(Dst.Stamp, DstStamp);
  EXPECT_EQ(Dst.AncestorName, "Dst-anc");
  EXPECT_EQ(Dst.AppliedName, "Dst-applied");
  EXPECT_FALSE(Dst.CopyMode());
  EXPECT_FALSE(Src.CopyMode());

  TGraphStyle_Picture Twin("x");
  // With false the copy takes over the identity as well, including the stamp, so the two styles
  // then share one stamp.
  TGraphStyle_Base::CopyFrom(Twin, Src, false);
  EXPECT_EQ(Twin.Picture, Src.Picture);
  EXPECT_EQ(Twin.Stamp, Src.Stamp);
  EXPECT_EQ(Twin.Name, Src.Name);
  EXPECT_EQ(Twin.AncestorName, Src.AncestorName);
  EXPECT_EQ(Twin.AncestorPath, Src.AncestorPath);
  EXPECT_EQ(Twin.PreviousName, Src.PreviousName);
  EXPECT_EQ(Twin.AppliedName, Src.AppliedName);
}

TEST(GraphStyleBase, StreamRoundTripAndOldBlocks) {
  TGraphStyle_Picture Src;
  SetNames(Src, "Src");
  Src.Picture = Changed();
  TQStreamer S = TQStreamer::CreateInMemory();
  Src.SaveToStream(S);
  S.Rewind();
  TGraphStyle_Picture Dst;
  Dst.LoadFromStream(S);
  // Being at the end proves that the loader read exactly what the saver wrote, with nothing left
  // over.
  EXPECT_TRUE(S.AtEnd());
  EXPECT_FALSE(S.NewerData);
  EXPECT_EQ(Dst.Picture, Src.Picture);
  EXPECT_EQ(std::tie(Dst.Stamp, Dst.Name, Dst.AncestorName, Dst.PreviousName, Dst.AncestorPath, Dst.AppliedName),
            std::tie(Src.Stamp, Src.Name, Src.AncestorName, Src.PreviousName, Src.AncestorPath, Src.AppliedName));

  // Base block v1 gives AppliedName = Name; picture block v1 keeps SizingMode.
  TQStreamer Old = OldPictureStream(1, 1, 10);
  TGraphStyle_Picture P;
  P.Picture.SizingMode = 0;
  P.LoadFromStream(Old);
  EXPECT_EQ(P.Stamp, 4242u);
  EXPECT_EQ(P.Name, "Print");
  EXPECT_EQ(P.AppliedName, "Print");
  EXPECT_EQ(P.PreviousName, "Print-prev");
  EXPECT_EQ(P.Picture.Unit, lu_Inch);
  EXPECT_EQ(P.Picture.Include, spi_CurveLegends | spi_Header);
  EXPECT_EQ(P.Picture.PixelFormat, 7);
  EXPECT_EQ(P.Picture.CopyFormat, 3);
  EXPECT_EQ(P.Picture.SizingMode, 0);

  // P is loaded again without a reset, so the new applied name and the sizing mode of 1 can only
  // come from this stream.
  TQStreamer V2 = OldPictureStream(2, 2, 10);
  P.LoadFromStream(V2);
  EXPECT_EQ(P.AppliedName, "Applied");
  EXPECT_EQ(P.Picture.SizingMode, 1);

  // An include set of another length is skipped and read as empty; the rest follows.
  TQStreamer Odd = OldPictureStream(2, 2, 12);
  P.LoadFromStream(Odd);
  EXPECT_TRUE(Odd.AtEnd());
  EXPECT_EQ(P.Picture.Include, 0);
  EXPECT_EQ(P.Picture.CopyFormat, 3);
}

TEST(GraphStyleBase, LoadingAnotherKindIsRefused) {
  TQStreamer S = TQStreamer::CreateInMemory();
  // A well-formed version 2 base block with all five names; only the layout kind is wrong for a
  // picture style, so the kind check has to raise the error.
  S.WriteBlockBegin(2);
  S.WriteStamp(1);
  S.WriteInteger(gst_Layout);
  S.WriteReserved(4);
  for (int i = 0; i < 5; ++i) S.WriteString("n");
  S.WriteBlockEnd();
  S.Rewind();
  TGraphStyle_Picture P;
  EXPECT_THROW(P.LoadFromStream(S), EStreamReadError);
}

TEST(GraphStyleBase, PictureResetFollowsTheLayoutUnit) {
  // The current unit is shared state that the constructor reads. It goes back to millimetres
  // before the checks, so P must have stored inches: 100 mm becomes about 3.94 inches. The later
  // Reset reads the unit afresh and gives 100.0.
  SetCurrentLayoutUnit(lu_Inch);
  TGraphStyle_Picture P;
  SetCurrentLayoutUnit(lu_Millimeter);
  EXPECT_EQ(P.Picture.Unit, lu_Inch);
  EXPECT_DOUBLE_EQ(P.Picture.Width, ConvertLayoutUnits(lu_Millimeter, lu_Inch, 100.0));
  EXPECT_EQ(P.Picture.Height, P.Picture.Width);
  EXPECT_EQ(P.Picture.Include, spi_Header);
  P.Reset();
  EXPECT_EQ(P.Picture.Unit, lu_Millimeter);
  EXPECT_EQ(P.Picture.Width, 100.0);
  EXPECT_EQ(P.Picture.SizingMode + P.Picture.PixelFormat + P.Picture.CopyFormat + P.Picture.Spare, 0);
}

TEST(GraphStyleBase, InheritFrom) {
  TGraphStyle_Picture Anc;
  SetNames(Anc, "Anc");
  Anc.Picture = Changed();
  TGraphStyle_Picture Child("Child");
  const uint64_t ChildStamp = Child.Stamp;

  // First inheritance copies the whole content and keeps a snapshot.
  Child.InheritFrom(Anc);
  EXPECT_EQ(Child.Picture, Anc.Picture);
  EXPECT_EQ(Child.Name, "Child");
  EXPECT_EQ(Child.Stamp, ChildStamp);
  EXPECT_EQ(Child.AncestorName, "Anc");
  ASSERT_TRUE(Child.HasAncestor());
  EXPECT_EQ(static_cast<const TGraphStyle_Picture*>(Child.AncestorSnapshot())->Picture, Anc.Picture);

  // Then the child changes the width and the ancestor the height, the header and the width:
  // the child keeps its width and takes the rest.
  Child.Picture.Width = 9.0;
  Anc.Picture.Width = 8.0;
  Anc.Picture.Height = 7.0;
  Anc.Picture.Include |= spi_Header;
  Anc.Picture.Unit = lu_Pixel;
  Child.InheritFrom(Anc);
  EXPECT_EQ(Child.Picture.Width, 9.0);
  EXPECT_EQ(Child.Picture.Height, 7.0);
  EXPECT_TRUE(Child.Picture.Include & spi_Header);
  EXPECT_EQ(Child.Picture.Unit, lu_Pixel);
  EXPECT_EQ(Child.Name, "Child");
  // The snapshot moves on to the ancestor's present content, width 8.0 included, even where the
  // child kept its own value. The next merge compares against that.
  EXPECT_EQ(static_cast<const TGraphStyle_Picture*>(Child.AncestorSnapshot())->Picture, Anc.Picture);

  // An ancestor of another kind only clears the link.
  struct OtherKind : TGraphStyle_Base {
    OtherKind() : TGraphStyle_Base(gst_Annot, "Other") {}
    std::unique_ptr<TGraphStyle_Base> CreateEmpty() const override { return std::make_unique<OtherKind>(); }
    void LoadFromStream(TQStreamer& S) override { TGraphStyle_Base::LoadFromStream(S); }
  } Other;
  const TStylePictureRec Before = Child.Picture;
  // The content must survive: losing the link does not undo what was inherited earlier.
  Child.InheritFrom(Other);
  EXPECT_FALSE(Child.HasAncestor());
  EXPECT_EQ(Child.AncestorName, "");
  EXPECT_EQ(Child.Picture, Before);
  EXPECT_FALSE(Child.IsSameAs(Other));
  // Widths are 9.0 and 8.0 and the names differ, yet the answer is true, so neither takes part in
  // this comparison.
  EXPECT_TRUE(Child.IsSameAs(Anc));

  Child.SetAncestorSnapshot(&Anc);
  Child.AncestorName = "Anc";
  EXPECT_TRUE(Child.HasAncestor());
  // Updating with null drops the snapshot, and HasAncestor turns false with it.
  Child.UpdateAncestorSnapshot(nullptr);
  EXPECT_FALSE(Child.HasAncestor());
}

TEST(GraphStyleBase, PictureMerge) {
  // Table of include-bit merges: own, old, new -> result for one merged bit; unmerged bits stay.
  struct Case {
    bool Self, Old, New, Result;
  };
  // A bit equal to the old ancestor's takes the new one's value; otherwise the style keeps its
  // own. For example, own true with old and new false stays true. A single bit has no conflict: if
  // both sides moved away from the old value, they agree.
  for (const Case& c : {Case{false, false, true, true}, Case{true, true, false, false},
                        Case{true, false, false, true}, Case{false, true, true, false}}) {
    TGraphStyle_Picture Self, Old, New;
    Self.Picture.Include = (c.Self ? spi_Header : 0) | (1u << 7);
    Old.Picture.Include = c.Old ? spi_Header : 0;
    New.Picture.Include = (c.New ? spi_Header : 0) | (1u << 0);
    Self.MergeFromAncestor(New, Old, true);
    EXPECT_EQ((Self.Picture.Include & spi_Header) != 0, c.Result);
    // The style's own bit 7 must survive, and bit 0 of the new ancestor must not appear among the
    // unmerged bits.
    EXPECT_EQ(Self.Picture.Include & ~spi_MergedBits, 1u << 7);
  }

  // Partial false also takes the names.
  TGraphStyle_Picture Self, Old, New;
  SetNames(Self, "Self");
  SetNames(Old, "Old");
  SetNames(New, "New");
  Self.MergeFromAncestor(New, Old, true);
  EXPECT_EQ(Self.Name, "Self");
  Self.MergeFromAncestor(New, Old, false);
  // PreviousName and AppliedName both become the new ancestor's Name, "New", and not its
  // "New-prev" and "New-applied".
  EXPECT_EQ(std::tie(Self.Name, Self.AncestorName, Self.AncestorPath, Self.PreviousName, Self.AppliedName),
            std::tie(New.Name, New.AncestorName, New.AncestorPath, New.Name, New.Name));
}

TEST(GraphStyleBase, DamagedStreamLeavesTheStyleWhole) {
  TGraphStyle_Picture Src;
  SetNames(Src, "Src");
  Src.Picture = Changed();
  TQStreamer W = TQStreamer::CreateInMemory();
  Src.SaveToStream(W);
  const std::vector<uint8_t> Good(W.GetMemory(), W.GetMemory() + W.GetSize());
  // Tries prefixes of a good stream from zero bytes upwards in steps of five. Cut stays below the
  // full size, so at least one byte is missing and every load has to throw.
  for (size_t Cut = 0; Cut < Good.size(); Cut += 5) {
    TGraphStyle_Picture P("Kept");
    const uint64_t Stamp = P.Stamp;
    const TStylePictureRec Before = P.Picture;
    TQStreamer S = TQStreamer::CreateInMemory(Good.data(), static_cast<int64_t>(Cut));
    EXPECT_ANY_THROW(P.LoadFromStream(S)) << Cut;
    // Even when the base block was complete and only the picture block is cut, names and stamp
    // must be the old ones. A loader may therefore change the style only after everything has been
    // read.
    EXPECT_EQ(P.Name, "Kept");
    EXPECT_EQ(P.Stamp, Stamp);
    EXPECT_EQ(P.AppliedName, "");
    EXPECT_EQ(P.Picture, Before) << Cut;
  }
}

TEST(GraphStyleBase, SnapshotFromItsOwnSnapshot) {
  TGraphStyle_Picture Anc, Child;
  Anc.Picture = Changed();
  Child.InheritFrom(Anc);
  ASSERT_NE(Child.AncestorSnapshot(), nullptr);
  // The argument points at the snapshot the style itself holds, so the copy has to be made before
  // the old one is released.
  Child.SetAncestorSnapshot(Child.AncestorSnapshot());
  ASSERT_NE(Child.AncestorSnapshot(), nullptr);
  EXPECT_EQ(static_cast<const TGraphStyle_Picture*>(Child.AncestorSnapshot())->Picture, Anc.Picture);
}
