/*
 * Tests how a layout style is written to a binary stream and read back, working directly on the
 * bytes. The helpers write a style into a byte vector, walk its nested blocks by their stored end
 * positions and patch versions, counts or sizes in place, so the present writer supplies older,
 * newer and damaged input as well. Loading those bytes into a style that holds telltale values
 * then shows which settings came from the stream and which were kept.
 */
#include "graph/style/graph_style_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {

// ---- navigating written bytes: every part of the layout block is a block of
// its own, so a part is found by skipping its older siblings.

using Bytes = std::vector<uint8_t>;

// Goes through memcpy because a field in the stream need not be aligned for T. Nothing checks the
// bounds: At plus the size of T must lie inside B.
template <class T>
T Get(const Bytes& B, size_t At) {
  T V;
  std::memcpy(&V, B.data() + At, sizeof V);
  return V;
}
// Overwrites in place and never grows B, so the stored end positions stay valid after a patch. The
// callers name T, which fixes the number of bytes written.
template <class T>
void Put(Bytes& B, size_t At, T V) {
  std::memcpy(B.data() + At, &V, sizeof V);
}

constexpr size_t BlockHeader = 12;  // int32 version + 100, int64 end position
// The stored end is an absolute position in front of a four-byte trailer, hence the + 4: a block
// whose end field holds 96 has its next sibling at 100.
size_t NextBlock(const Bytes& B, size_t Start) { return static_cast<size_t>(Get<int64_t>(B, Start + 4)) + 4; }
// The K-th block inside the block at Parent, after Skip bytes of plain fields.
size_t ChildBlock(const Bytes& B, size_t Parent, int K, size_t Skip = 0) {
  // K counts from zero: 0 gives the first child, right behind the header and plain fields, and 2
  // takes two hops. Nothing checks that the parent has that many children.
  size_t At = Parent + BlockHeader + Skip;
  for (int i = 0; i < K; ++i) At = NextBlock(B, At);
  return At;
}
// Changes only the version. The fields behind it stay as written, so a reader that goes by a
// lowered version has to leave the surplus bytes alone and continue at the block end.
void SetVersion(Bytes& B, size_t Block, int32_t Version) { Put<int32_t>(B, Block, Version + 100); }

// Parts of the layout block.
enum Part { General, Legacy, Spacing, Fonts, Removed, Curves, Contours, Icons, Legends, DefRanges, Levels, Merge };
constexpr size_t GeneralFieldBytes = 40;  // the nine plain fields before the areas block

Bytes Written(const TGraphStyle_Layout& L) {
  TQStreamer S = TQStreamer::CreateInMemory();
  L.SaveToStream(S);
  return Bytes(S.GetMemory(), S.GetMemory() + S.GetSize());
}
// The layout block is the second one at the top level. The block at position 0 is passed over by
// its end position, whatever its length.
size_t LayoutBlock(const Bytes& B) { return NextBlock(B, 0); }
// The enum value is used as the child index, so Part has to list the parts in the order in which
// they are written.
size_t PartAt(const Bytes& B, Part P) { return ChildBlock(B, LayoutBlock(B), P); }

// The AtEnd check matters for patched bytes: it fails if the reader continues from the last field
// it knew instead of from the end of the block.
void Load(const Bytes& B, TGraphStyle_Layout& L) {
  TQStreamer S = TQStreamer::CreateInMemory(B);
  L.LoadFromStream(S);
  EXPECT_TRUE(S.AtEnd());
}

// A style with every setting away from its reset value.
void Scramble(TGraphStyle_Layout& L) {
  L.Name = "Report";
  L.AncestorName = "Base";
  TStyleGraphLayoutRec& G = L.General;
  // The fourth entry stays at 0, its value after a reset. It is not stored, so another number
  // would not come back.
  G.GridStyle = {2, 3, 0, 0, 2};
  G.BalloonAxes = false;
  G.LogDensityAbscissa = false;
  G.LogDensityOrdinates = false;
  G.RightOrdinateMode = 3;
  G.Sizing = 0;
  G.AspectRatio = 0.75;
  G.LegendOrientation = 1;
  G.HeaderAlignment = 2;
  G.UnitBrackets = 3;
  G.ShowBodeType = false;
  G.XLegendsCentered = true;
  G.FrameWidth = 3;
  G.FrameType = 4;
  for (int i = 0; i < 6; ++i) G.Areas[i] = TStyleAreaColorRec{i % 2, THSLColor{uint8_t(10 + i), 20, 30}};
  for (int i = 0; i < 9; ++i) G.GridLines[i] = TStyleGridLineRec{i % 3, 2, THSLColor{uint8_t(i), 200, 100}};
  for (int i = 0; i < 5; ++i) G.LayoutColors[i] = THSLColor{uint8_t(100 + i), 0, 240};
  L.Legends.EnforceLegends = true;
  int n = 0;
  // The running number makes each format different, so two formats swapped by reader or writer are
  // noticed. The eighth, Contour.Y, gets n = 7: 1 decimal, unit type 8, "Axis 7" and false.
  for (TGraphLegendFormatRec* F : {&L.Legends.Cartesian.X, &L.Legends.Cartesian.ZLeft, &L.Legends.Cartesian.ZRight,
                                   &L.Legends.Polar.X, &L.Legends.Polar.ZLeft, &L.Legends.Polar.ZRight,
                                   &L.Legends.Contour.X, &L.Legends.Contour.Y, &L.Legends.Contour.Z,
                                   &L.Legends.Balloon.First, &L.Legends.Balloon.Second}) {
    *F = TGraphLegendFormatRec{n % 6, n + 1, "Axis " + std::to_string(n), n % 2 == 0};
    ++n;
  }
  L.RangeLevels = TStyleRangeLevelsRec{60.0, 3.0};
  TStyleDefRangesRec& D = L.DefRanges;
  D.EnforceRanges = true;
  D.PolarRange = 2;
  n = 0;
  // Each scaling again gets values of its own: for PolarZLeft n is 3, which ends the record with
  // 103, -4 and 4.
  for (TAxisScalingRec* A : {&D.CartesianX, &D.CartesianZLeft, &D.CartesianZRight, &D.PolarZLeft, &D.PolarZRight,
                             &D.ContourX, &D.ContourY, &D.ContourZ, &D.BalloonValue}) {
    *A = TAxisScalingRec{n % 10, n % 13, TAxisStepRec{0.5 * n, 1.5, 2, 5, 1}, 100.0 + n, -n - 1.0, n + 1.0};
    ++n;
  }
  D.CartesianZLeftIso = TAxisIsoRec{1, 1, 2, 3, 4};
  D.CartesianZRightIso = TAxisIsoRec{2, 5, 6, 7, 8};
  D.ContourYIso = TAxisIsoRec{3, 9, 10, 11, 12};
  L.Spacing = TStyleSpacingRec{lu_Inch, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  L.Fonts.FontName = "DejaVu Sans";
  L.Fonts.FontSize = 11;
  L.Fonts.DynGraph = false;
  L.Fonts.DynCurveLegends = false;
  for (int g = 0; g < 5; ++g)
    L.Fonts.Groups[g] = TStyleFontGroupRec{g + 1, TFontStyles(g), TColor(0x102030 * (g + 1)), g % 2 == 0};
  TStyleCurveRec& C = L.Curves;
  C.PenStyleMain = 2;
  C.PenStylePhase = 3;
  C.LineWidth = 4;
  C.ShowSymbols = true;
  C.SymbolDensity = 5;
  C.Outline = 2;
  C.BarType = 1;
  C.SpikeType = 1;
  C.BarsFromBottom = true;
  C.DimUnselected = true;
  // Symbols run down from 11 to 0 while hues run up in steps of 20. The last hue is 220, which
  // still fits a uint8_t.
  for (int i = 0; i < 12; ++i) C.Colors[i] = TStyleCurveColorRec{11 - i, THSLColor{uint8_t(i * 20), 240, 60}};
  L.BalloonMergeAngle = 4.5;
  L.Contours.ContourType = 2;
  L.Contours.ShowLevelNumbers = true;
  L.UserIcons.ShowIcon = true;
  L.UserIcons.Transparent = true;
  L.UserIcons.Corner = 2;
  L.UserIcons.Kind1 = uik_PNG;
  // Seven bytes that only begin like a PNG. The stream carries icon data without decoding it, and
  // the damaged-size test relies on this length.
  L.UserIcons.Data1 = {0x89, 'P', 'N', 'G', 1, 2, 3};
  L.UserIcons.FileName1 = "/home/u/logo.png";
  L.UserIcons.Kind2 = uik_Bitmap;
  L.UserIcons.FileName2 = "";
}

// Compares record by record first, so a failure names the part that differs. Icons are compared by
// field, data included, because IsSameAs looks only at the size of the data. Name and stamp are
// left out, which lets copies with another identity pass.
void ExpectSameSettings(const TGraphStyle_Layout& A, const TGraphStyle_Layout& B) {
  EXPECT_EQ(A.General, B.General);
  EXPECT_EQ(A.Legends, B.Legends);
  EXPECT_EQ(A.RangeLevels, B.RangeLevels);
  EXPECT_EQ(A.DefRanges, B.DefRanges);
  EXPECT_EQ(A.Spacing, B.Spacing);
  EXPECT_EQ(A.Fonts, B.Fonts);
  EXPECT_EQ(A.Curves, B.Curves);
  EXPECT_EQ(A.BalloonMergeAngle, B.BalloonMergeAngle);
  EXPECT_TRUE(A.Contours.IsSameAs(B.Contours));
  EXPECT_EQ(A.UserIcons.ShowIcon, B.UserIcons.ShowIcon);
  EXPECT_EQ(A.UserIcons.Transparent, B.UserIcons.Transparent);
  EXPECT_EQ(A.UserIcons.Corner, B.UserIcons.Corner);
  EXPECT_EQ(A.UserIcons.Data1, B.UserIcons.Data1);
  EXPECT_EQ(A.UserIcons.Data2, B.UserIcons.Data2);
  EXPECT_EQ(A.UserIcons.Kind1, B.UserIcons.Kind1);
  EXPECT_EQ(A.UserIcons.Kind2, B.UserIcons.Kind2);
  EXPECT_EQ(A.UserIcons.FileName1, B.UserIcons.FileName1);
  EXPECT_EQ(A.UserIcons.FileName2, B.UserIcons.FileName2);
  EXPECT_TRUE(A.IsSameAs(B));
}

}  // namespace

TEST(LayoutStyleStream, FullyChangedStyleRoundTrips) {
  TGraphStyle_Layout Src;
  Scramble(Src);
  const Bytes B = Written(Src);
  TGraphStyle_Layout Dst;
  Dst.LegacyValues.OldZMode = 7;  // never stored: stays
  TQStreamer S = TQStreamer::CreateInMemory(B);
  Dst.LoadFromStream(S);
  EXPECT_TRUE(S.AtEnd());
  EXPECT_FALSE(S.NewerData);
  ExpectSameSettings(Dst, Src);
  EXPECT_EQ(Dst.Name, "Report");
  EXPECT_EQ(Dst.Stamp, Src.Stamp);
  EXPECT_EQ(Dst.LegacyValues.OldZMode, 7);
  EXPECT_FALSE(Dst.LegacyValues.Present);
  EXPECT_EQ(Dst.GetGraphKinds(), 7);

  // Copies go through the same stream.
  TGraphStyle_Layout Copy("Mine");
  // With true as the last argument the target takes the settings but keeps its own name.
  CopyFrom(Copy, Src, true);
  ExpectSameSettings(Copy, Src);
  EXPECT_EQ(Copy.Name, "Mine");
  // The reset style differs from the changed one.
  TGraphStyle_Layout Fresh;
  EXPECT_FALSE(Fresh.IsSameAs(Src));
}

// The writer still fills the old record, deriving it from the present settings. These checks pin
// the position of each derived value.
TEST(LayoutStyleStream, WrittenLegacyRecord) {
  TGraphStyle_Layout L;
  L.RangeLevels = TStyleRangeLevelsRec{70.0, 3.0};
  L.Legends.Cartesian.X.Decimals = 5;
  L.Legends.Cartesian.ZLeft.Decimals = 4;
  L.Legends.Contour.Y.Decimals = 2;
  L.General.LogDensityOrdinates = false;
  const Bytes B = Written(L);
  const size_t Inner = ChildBlock(B, PartAt(B, Legacy), 0);
  // The 3.0 fixed decades give 3.0 x 20 = 60.0. FixedDB is set to 70.0 so that a writer using it
  // instead would be caught.
  EXPECT_EQ(Get<double>(B, Inner + BlockHeader + 12), 60.0);  // fixed decades x 20, whatever fixedDB is
  // The version 1 test below expects this 5.0 back as the second value of LegacyValues.
  EXPECT_EQ(Get<double>(B, Inner + BlockHeader + 20), 5.0);
  const size_t After = NextBlock(B, Inner);
  EXPECT_EQ(Get<int32_t>(B, After), 0);  // old x-axis type
  EXPECT_EQ(B[After + 8], 1);            // log density abscissa
  EXPECT_EQ(B[After + 9], 0);            // log density ordinates
  // Three decimals follow in the order x, y, z, taken from Cartesian.X, Contour.Y and
  // Cartesian.ZLeft.
  EXPECT_EQ(Get<int32_t>(B, After + 12), 5);
  EXPECT_EQ(Get<int32_t>(B, After + 16), 2);
  EXPECT_EQ(Get<int32_t>(B, After + 20), 4);
}

TEST(LayoutStyleStream, LayoutBlockVersion1ConvertsTheLegacyRecord) {
  TGraphStyle_Layout Src;
  Src.Legends.Cartesian.X.Decimals = 5;
  Src.Legends.Cartesian.ZLeft.Decimals = 4;
  Src.Legends.Contour.Y.Decimals = 1;
  Src.General.LogDensityAbscissa = false;
  Bytes B = Written(Src);
  SetVersion(B, LayoutBlock(B), 1);
  // The general record of such files predates the log-density fields.
  SetVersion(B, PartAt(B, General), 2);
  const size_t After = NextBlock(B, ChildBlock(B, PartAt(B, Legacy), 0));
  Put<int32_t>(B, After, 3);      // old x-axis type
  Put<int32_t>(B, After + 4, 1);  // old z mode

  TGraphStyle_Layout L;
  // None of these three values is a reset value, so the checks can tell a converted setting from
  // an untouched one.
  L.RangeLevels = TStyleRangeLevelsRec{1.0, 1.0};
  L.BalloonMergeAngle = 9.0;
  L.Legends.EnforceLegends = true;
  Load(B, L);
  // The source has the reset levels, so the old record holds 2.5 x 20 = 50.0. Reading gives 50.0
  // dB and 50.0 / 20 = 2.5 decades.
  EXPECT_EQ(L.RangeLevels.FixedDB, 50.0);
  EXPECT_EQ(L.RangeLevels.FixedDecades, 2.5);
  EXPECT_EQ(L.BalloonMergeAngle, 9.0);
  EXPECT_TRUE(L.Legends.EnforceLegends);  // the legends block is not there
  // A reset style has true here, so false can only have come through the legacy record.
  EXPECT_FALSE(L.General.LogDensityAbscissa);
  EXPECT_TRUE(L.General.LogDensityOrdinates);
  EXPECT_EQ(L.LegacyValues, (TStyleLegacyValuesRec{true, 5.0, 3, 1}));
  // One old number serves several formats: the x decimals go to three of them, the z decimals to
  // five, and the y decimals to Contour.Y alone.
  for (const TGraphLegendFormatRec* F : {&L.Legends.Cartesian.X, &L.Legends.Polar.X, &L.Legends.Contour.X})
    EXPECT_EQ(F->Decimals, 5);
  for (const TGraphLegendFormatRec* F : {&L.Legends.Cartesian.ZLeft, &L.Legends.Cartesian.ZRight,
                                         &L.Legends.Polar.ZLeft, &L.Legends.Polar.ZRight, &L.Legends.Contour.Z})
    EXPECT_EQ(F->Decimals, 4);
  EXPECT_EQ(L.Legends.Contour.Y.Decimals, 1);
}

TEST(LayoutStyleStream, OlderPartsKeepWhatTheyDoNotHold) {
  TGraphStyle_Layout Src;
  Scramble(Src);

  {  // Layout block v2: no balloon merge angle.
    Bytes B = Written(Src);
    SetVersion(B, LayoutBlock(B), 2);
    TGraphStyle_Layout L;
    Load(B, L);
    // The source has 4.5 and its bytes are still in the block, but at version 2 they are skipped
    // and the reset value 2.0 stays.
    EXPECT_EQ(L.BalloonMergeAngle, 2.0);
    EXPECT_EQ(L.RangeLevels, Src.RangeLevels);
    // From version 2 the legacy record is not taken over, although it is still in the bytes.
    EXPECT_FALSE(L.LegacyValues.Present);
  }
  {  // General record v5: no grid style of balloons, no balloon axes; v1 areas: five only.
    Bytes B = Written(Src);
    SetVersion(B, PartAt(B, General), 5);
    // The areas block carries a version of its own, so it is lowered separately. It is the first
    // child after the plain fields.
    SetVersion(B, ChildBlock(B, PartAt(B, General), 0, GeneralFieldBytes), 1);
    TGraphStyle_Layout L;
    Load(B, L);
    // The reset value; the source has 2. Likewise its BalloonAxes is false, while the loaded style
    // keeps true.
    EXPECT_EQ(L.General.GridStyle[4], 1);
    EXPECT_TRUE(L.General.BalloonAxes);
    EXPECT_EQ(L.General.XLegendsCentered, true);
    EXPECT_EQ(L.General.Areas[4], Src.General.Areas[4]);
    EXPECT_EQ(L.General.Areas[5], TStyleGraphLayoutRec{}.Areas[5]);
  }
  {  // Fonts v1: the curve legend list takes the axis legends' group.
    Bytes B = Written(Src);
    SetVersion(B, PartAt(B, Fonts), 1);
    TGraphStyle_Layout L;
    Load(B, L);
    EXPECT_EQ(L.Fonts.Groups[fg_CurveLegends], Src.Fonts.Groups[fg_AxisLegends]);
    EXPECT_EQ(L.Fonts.Groups[fg_Marker], Src.Fonts.Groups[fg_Marker]);
  }
  {  // Curves v1, legends v1, default ranges v2.
    Bytes B = Written(Src);
    SetVersion(B, PartAt(B, Curves), 1);
    SetVersion(B, PartAt(B, Legends), 1);
    SetVersion(B, PartAt(B, DefRanges), 2);
    TGraphStyle_Layout L;
    // Both flags are true here and in the source, so the false expected below can only come from
    // the rule for old versions: an old legends or ranges block clears its flag, while a block
    // that is not read at all leaves it alone.
    L.Legends.EnforceLegends = true;
    L.DefRanges.EnforceRanges = true;
    Load(B, L);
    EXPECT_EQ(L.Curves.SymbolDensity, 0);
    EXPECT_FALSE(L.Curves.DimUnselected);
    EXPECT_EQ(L.Curves.BarType, 0);
    EXPECT_EQ(L.Curves.Colors, Src.Curves.Colors);
    EXPECT_FALSE(L.Legends.EnforceLegends);
    EXPECT_EQ(L.Legends.Contour.Z, Src.Legends.Contour.Z);
    EXPECT_EQ(L.Legends.Balloon.First.UnitType, ut_Degree);
    EXPECT_FALSE(L.DefRanges.EnforceRanges);
    EXPECT_EQ(L.DefRanges.ContourYIso, Src.DefRanges.ContourYIso);
    EXPECT_EQ(L.DefRanges.BalloonValue, TAxisScalingRec{});
  }
}

TEST(LayoutStyleStream, FontSizeDifferenceAndIcons) {
  TGraphStyle_Layout Src;
  // Too large a difference comes back as 0 instead of being cut to a limit, while 99 still passes.
  Src.Fonts.Groups[fg_Header].SizeDiff = 150;
  Src.Fonts.Groups[fg_Marker].SizeDiff = 99;
  const Bytes B = Written(Src);
  // A user icon with no data stores size 0 and no bytes.
  const size_t IconsAt = PartAt(B, Icons);
  // flags, corner, then per icon an empty name, the kind and size 0, then the trailer
  EXPECT_EQ(NextBlock(B, IconsAt) - IconsAt, BlockHeader + 2 + 4 + 2 * (4 + 4 + 4) + 4);
  TGraphStyle_Layout L;
  // Old data in the target shows that a stored size of 0 empties the icon and does not count as
  // "not stored".
  L.UserIcons.Data1 = {1, 2, 3};
  Load(B, L);
  EXPECT_EQ(L.Fonts.Groups[fg_Header].SizeDiff, 0);
  EXPECT_EQ(L.Fonts.Groups[fg_Marker].SizeDiff, 99);
  EXPECT_TRUE(L.UserIcons.Data1.empty());
}

TEST(LayoutStyleStream, DamagedCounts) {
  TGraphStyle_Layout Src;
  Scramble(Src);
  const Bytes Good = Written(Src);
  const size_t Gen = PartAt(Good, General);
  // The children of the general part are areas, grid lines and layout colours, in that order; each
  // of the last two starts with its count.
  const size_t GridLines = ChildBlock(Good, Gen, 1, GeneralFieldBytes);
  const size_t Colors = ChildBlock(Good, Gen, 2, GeneralFieldBytes);
  // In the curves part 17 bytes of plain fields come before the colours.
  const size_t CurveColors = ChildBlock(Good, PartAt(Good, Curves), 0, 17);

  // Counts above capacity read what fits; the block end skips the rest. A count
  // below the stored entries reads fewer and keeps the others.
  struct Case {
    size_t Block;
    int32_t Count;
  };
  for (const Case& c : {Case{GridLines, 12}, Case{Colors, 7}, Case{CurveColors, 14}, Case{GridLines, -3},
                        Case{Colors, 2}, Case{CurveColors, 0}}) {
    Bytes B = Good;
    // Only the count is altered. The entries and the block end stay, so the positions found in
    // Good hold for B too.
    Put<int32_t>(B, c.Block + BlockHeader, c.Count);
    TGraphStyle_Layout L;
    Load(B, L);
    TGraphStyle_Layout Expected;
    CopyFrom(Expected, Src, true);
    const TGraphStyle_Layout Reset;
    // A count of 2 for the colours expects entries 0 and 1 from the source and 2 to 4 from a reset
    // style. With -3 nothing is read, and with 12 all nine grid lines are.
    const int32_t Read = std::max(c.Count, 0);
    for (int i = Read; i < 9 && c.Block == GridLines; ++i) Expected.General.GridLines[i] = Reset.General.GridLines[i];
    for (int i = Read; i < 5 && c.Block == Colors; ++i)
      Expected.General.LayoutColors[i] = Reset.General.LayoutColors[i];
    for (int i = Read; i < 12 && c.Block == CurveColors; ++i) Expected.Curves.Colors[i] = Reset.Curves.Colors[i];
    EXPECT_EQ(L.General, Expected.General) << c.Count;
    EXPECT_EQ(L.Curves, Expected.Curves) << c.Count;
    EXPECT_EQ(L.Fonts, Src.Fonts) << c.Count;  // what follows is read in place
  }

  // An icon size beyond the stored bytes, or negative, is the file-reading error and changes nothing.
  const size_t IconsAt = PartAt(Good, Icons);
  // Header, two flags, corner, name length, name, kind: 12 + 2 + 4 + 4 + 16 + 4 puts the size
  // field 42 bytes into the block. The assertion below guards this sum.
  const size_t Size1 = IconsAt + BlockHeader + 2 + 4 + 4 + Src.UserIcons.FileName1.size() + 4;
  ASSERT_EQ(Get<int32_t>(Good, Size1), 7);
  for (int32_t Size : {0x7FFFFFF0, -1}) {
    Bytes B = Good;
    Put<int32_t>(B, Size1, Size);
    TGraphStyle_Layout L("Kept");
    // Fonts come before the icons in the stream, so 33 survives only if loading changes the style
    // after everything has been read.
    L.Fonts.FontSize = 33;
    TQStreamer S = TQStreamer::CreateInMemory(B);
    EXPECT_THROW(L.LoadFromStream(S), EStreamReadError);
    EXPECT_EQ(L.Name, "Kept");
    EXPECT_EQ(L.Fonts.FontSize, 33);
  }

  // Cut anywhere: an error, never a crash; the style stays whole.
  for (size_t Cut = 0; Cut < Good.size(); Cut += 7) {
    const Bytes B(Good.begin(), Good.begin() + static_cast<long>(Cut));
    TGraphStyle_Layout L("Kept");
    TQStreamer S = TQStreamer::CreateInMemory(B);
    EXPECT_ANY_THROW(L.LoadFromStream(S)) << Cut;
    EXPECT_EQ(L.Name, "Kept");
    EXPECT_TRUE(L.IsSameAs(TGraphStyle_Layout{})) << Cut;
  }
}

TEST(LayoutStyleStream, AssignKeepingParts) {
  TGraphStyle_Layout Graph("Graph"), Style("Style");
  Scramble(Style);
  Graph.Legends.Cartesian.X.LegendText = "mine";
  Graph.DefRanges.PolarRange = 1;
  // The first flag is for the legends, the second for the default ranges: false keeps the graph's
  // own, true takes those of the style.
  AssignStyleKeepingParts(Graph, Style, false, true);
  EXPECT_EQ(Graph.Name, "Report");  // a full copy, identity included
  EXPECT_EQ(Graph.Stamp, Style.Stamp);
  EXPECT_EQ(Graph.Legends.Cartesian.X.LegendText, "mine");
  EXPECT_EQ(Graph.DefRanges, Style.DefRanges);
  EXPECT_EQ(Graph.Curves, Style.Curves);
}

TEST(LayoutStyleStream, NewerLayoutBlockIsReadAsFarAsKnown) {
  TGraphStyle_Layout Src;
  Scramble(Src);
  Bytes B = Written(Src);
  SetVersion(B, LayoutBlock(B), LayoutBlockVersion + 1);
  SetVersion(B, PartAt(B, General), 7);
  // Load is not used here because NewerData is a flag of the stream, which must still exist when
  // it is checked.
  TGraphStyle_Layout L;
  TQStreamer S = TQStreamer::CreateInMemory(B);
  L.LoadFromStream(S);
  EXPECT_TRUE(S.NewerData);
  ExpectSameSettings(L, Src);
}
