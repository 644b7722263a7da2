/*
 * Tests the settings record behind a layout style without any stream: reset values, lookup by
 * graph kind and axis, transfer between kinds, comparison, merging with a changed ancestor and
 * decoding of user icons. Kind and axis numbers select the legend formats and scalings, and the
 * two pair tables list the valid combinations that several tests run through. The merge tests work
 * with three states, the old ancestor, the new ancestor and the descendant, since only the old one
 * shows what the descendant changed itself.
 */
#include "graph/style/layout_settings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <functional>
#include <map>

#include "foundation/core/layout.h"
#include "graph/drawing/graph_draw.h"
#include "platform/metafile/metafile_writer.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Kinds 0 to 3 are Cartesian, polar, contour and balloon. Axis 0 is x, 1 the contour y, 2 and 3
// the left and right z, and 4 the single z or value axis of contours and balloons.
struct Pair {
  int32_t Kind, Axis;
  // Orders by kind, then axis, which std::map needs for its keys.
  bool operator<(const Pair& O) const { return Kind != O.Kind ? Kind < O.Kind : Axis < O.Axis; }
};
// Two pairs fewer than the formats: the polar x axis (1, 0) and the first balloon legend (3, 0)
// have a legend format but no scaling.
const Pair cScalingPairs[] = {{0, 0}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 4}, {3, 4}};
const Pair cFormatPairs[] = {{0, 0}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 4}, {3, 0}, {3, 4}};

// Every legend format and scaling marked with a number of its own: decimals and RangeMax.
TLayoutStyleSettings markedStyle() {
  // The formats get 100 to 110 and the scalings 111 to 119 in table order, so the contour z axis
  // (2, 4) has format 108 and scaling 118. No number occurs twice, which lets a test tell where a
  // value came from.
  TLayoutStyleSettings S;
  int32_t Mark = 100;
  for (const Pair& P : cFormatPairs) S.LegendFormat(P.Kind, P.Axis)->Decimals = Mark++;
  for (const Pair& P : cScalingPairs) S.AxisScaling(P.Kind, P.Axis)->RangeMax = Mark++;
  S.General.GridStyle = {10, 11, 12, 13, 14};
  return S;
}

TEST(LayoutStyleSettings, ResetRestoresTheFactoryValues) {
  TLayoutStyleSettings S;
  S.General.GridStyle[2] = 7;
  S.General.Areas[4] = {1, {1, 1, 1}};
  S.Legends.Polar.X.UnitType = 0;
  S.RangeLevels.FixedDB = 10;
  S.DefRanges.EnforceRanges = true;
  S.Fonts.FontName = "Arial";
  S.Fonts.Groups[1].SizeDiff = 7;
  S.Curves.Colors[0] = {};
  S.Curves.PenStylePhase = 0;
  S.BalloonMergeAngle = 5;
  S.Contours.ContourType = 2;
  S.UserIcons.ShowIcon = true;
  S.LegacyValues.Present = true;
  // Reset takes the spacing unit from this global setting. It is set to inches only around the
  // call and then put back, so that other tests find millimetres.
  SetCurrentLayoutUnit(lu_Inch);
  S.Reset();
  SetCurrentLayoutUnit(lu_Millimeter);

  EXPECT_EQ(S.General.GridStyle, (std::array<int32_t, 5>{0, 0, 1, 0, 1}));
  EXPECT_EQ(S.General.Areas[4], (TStyleAreaColorRec{0, {40, 240, 120}}));
  EXPECT_EQ(S.General.Areas[5], (TStyleAreaColorRec{0, {0, 0, 160}}));
  EXPECT_EQ(S.General.GridLines[3], (TStyleGridLineRec{2, 0, {0, 0, 140}}));
  EXPECT_EQ(S.General.GridLines[8], TStyleGridLineRec{});
  EXPECT_EQ(S.General.LayoutColors[1], (THSLColor{160, 240, 120}));
  EXPECT_EQ(S.General.Sizing, 1);
  EXPECT_EQ(S.General.AspectRatio, 0.5);
  EXPECT_EQ(S.General.UnitBrackets, 2);
  EXPECT_EQ(S.Legends.Polar.X, (TGraphLegendFormatRec{3, ut_Degree, "", false}));
  EXPECT_EQ(S.Legends.Balloon.First.UnitType, ut_Degree);
  EXPECT_EQ(S.Legends.Balloon.Second, (TGraphLegendFormatRec{3, ut_SCI, "", false}));
  EXPECT_EQ(S.RangeLevels, (TStyleRangeLevelsRec{50.0, 2.5}));
  EXPECT_EQ(S.DefRanges, TStyleDefRangesRec{});
  EXPECT_EQ(S.Spacing.Unit, lu_Inch);
  EXPECT_EQ(S.Fonts.FontName, "Verdana");
  // The base size of 8 plus the header's reset difference of 2. The 7 put into one group above is
  // gone.
  EXPECT_EQ(S.GetFontSizeOfGroup(fg_Header), 10);
  EXPECT_EQ(S.Curves.PenStylePhase, 1);
  EXPECT_EQ(S.Curves.Colors[0], (TStyleCurveColorRec{1, {0, 160, 120}}));
  EXPECT_EQ(S.BalloonMergeAngle, 2.0);
  EXPECT_EQ(S.Contours.ContourType, 0);
  EXPECT_TRUE(S.UserIcons.ShowIcon);  // icons and legacy values are left alone
  EXPECT_TRUE(S.LegacyValues.Present);
}

TEST(LayoutStyleSettings, FontSizesCurveColoursAndPixels) {
  TLayoutStyleSettings S;
  EXPECT_EQ(S.GetFontSizeOfGroup(fg_Numbers), 8);
  S.Fonts.Groups[fg_Numbers].SizeDiff = 50;  // not used for the numbers
  EXPECT_EQ(S.GetFontSizeOfGroup(fg_Numbers), 8);
  S.Fonts.Groups[fg_Marker].SizeDiff = -3;
  // 8 - 3 = 5: a difference may be negative.
  EXPECT_EQ(S.GetFontSizeOfGroup(fg_Marker), 5);
  EXPECT_THROW(S.GetFontSizeOfGroup(-1), ERangeError);
  EXPECT_THROW(S.GetFontSizeOfGroup(5), ERangeError);
  // The header adds its difference of 2 to the base size, which no longer fits an int32_t. The sum
  // must throw and not wrap to a negative size.
  S.Fonts.FontSize = INT32_MAX;
  EXPECT_THROW(S.GetFontSizeOfGroup(fg_Header), EIntOverflow);

  // Twelve colours serve any number of curves by starting again: curve 12 gets entry 0 and curve
  // 23 gets entry 11.
  EXPECT_EQ(S.CurveColorOf(12), S.Curves.Colors[0]);
  EXPECT_EQ(S.CurveColorOf(23), S.Curves.Colors[11]);

  // The four distances in use all differ, so a field read in place of another shows. The spacer of
  // 25.4 mm is one inch and must give exactly the screen's pixels per inch.
  S.Spacing = {lu_Millimeter, 25.4, 2.54, 0.0, 12.7, 0.0, 254.0};
  EXPECT_EQ(S.GetSpacerPixels(), 96 * GetScreenPixelsPerInch() / 96);
  TRect M;
  S.GetLegendMarginsPixels(M);
  EXPECT_EQ(M, (TRect{LayoutUnitToPixels(lu_Millimeter, 2.54), 0, 0, LayoutUnitToPixels(lu_Millimeter, 254.0)}));
  EXPECT_EQ(S.GetLevelLegendWidthPixels(), LayoutUnitToPixels(lu_Millimeter, 12.7));
}

TEST(LayoutStyleSettings, AccessorsTakeOnlyValidKindAxisPairs) {
  const TLayoutStyleSettings S = markedStyle();
  std::map<Pair, double> Seen;
  // Runs one step below and beyond the valid numbers for both arguments, so the gaps inside the
  // tables and the values outside them are both covered.
  for (int32_t Kind = -1; Kind <= 5; ++Kind)
    for (int32_t Axis = -1; Axis <= 5; ++Axis) {
      TAxisScalingRec R;
      // No scaling is marked with -1, so finding it again proves that a refused call wrote
      // nothing.
      R.RangeMax = -1;
      const bool Valid = S.GetAxisScaling(Kind, Axis, R);
      if (Valid) Seen[{Kind, Axis}] = R.RangeMax;
      else EXPECT_EQ(R.RangeMax, -1) << Kind << "," << Axis;  // left unchanged
    }
  ASSERT_EQ(Seen.size(), std::size(cScalingPairs));
  for (const Pair& P : cScalingPairs) EXPECT_TRUE(Seen.count(P));

  TLayoutStyleSettings T;
  T.DefRanges.CartesianZRightIso.RatioLinLog = 4;
  T.DefRanges.ContourYIso.AnchorMode = 3;
  TAxisIsoRec I;
  EXPECT_TRUE(T.GetIsoGrid(0, 3, I));
  EXPECT_EQ(I.RatioLinLog, 4);
  EXPECT_TRUE(T.GetIsoGrid(2, 1, I));
  EXPECT_EQ(I.AnchorMode, 3);
  EXPECT_FALSE(T.GetIsoGrid(1, 2, I));
  EXPECT_EQ(I.AnchorMode, 3);

  int32_t Formats = 0;
  for (int32_t Kind = -1; Kind <= 5; ++Kind)
    for (int32_t Axis = -1; Axis <= 5; ++Axis) {
      // Unlike GetAxisScaling, this getter overwrites its output for an invalid pair too, with the
      // reset format. The odd starting values make that visible.
      TGraphLegendFormatRec F{9, 9, "x", true};
      S.GetLegendFormat(Kind, Axis, F);
      // The marks start at 100, far above the reset decimals, so this recognises a valid pair.
      if (F.Decimals >= 100) ++Formats;
      else EXPECT_EQ(F, ResetLegendFormat()) << Kind << "," << Axis;
    }
  EXPECT_EQ(Formats, int32_t(std::size(cFormatPairs)));

  TLayoutStyleSettings U;
  // Neither (1, 1) nor (5, 0) is a valid pair. Setting them must be ignored without touching a
  // neighbour, hence the comparison with a fresh record.
  U.SetLegendFormat(1, 1, {1, 2, "y", true});
  U.SetLegendFormat(5, 0, {1, 2, "y", true});
  EXPECT_TRUE(U.IsSameAs(TLayoutStyleSettings()));
  U.SetLegendFormat(3, 4, {1, 2, "y", true});
  EXPECT_EQ(U.Legends.Balloon.Second.LegendText, "y");
}

TEST(LayoutStyleSettings, TransferKindSettingsCarriesTheSourceKindsSettings) {
  // (source kind, target kind): (source axis, target axis) of the formats, then of the scalings.
  using Moves = std::vector<std::pair<int32_t, int32_t>>;
  // In the row 0 to 2 the Cartesian x goes to the contour x and the left z to the contour z, so
  // format (2, 4) changes from 108 to 101 while the contour y keeps 107. From 1 to 2 the x format
  // moves without a scaling, as polar x has none.
  struct Row {
    int32_t Source, Target;
    Moves Formats, Scalings;
  } const Rows[] = {
      {0, 1, {{2, 2}, {3, 3}}, {{2, 2}, {3, 3}}}, {0, 2, {{0, 0}, {2, 4}}, {{0, 0}, {2, 4}}},
      {0, 3, {{2, 4}}, {{2, 4}}},                 {1, 0, {{2, 2}, {3, 3}}, {{2, 2}, {3, 3}}},
      {1, 2, {{0, 0}, {2, 4}}, {{2, 4}}},         {1, 3, {{2, 4}}, {{2, 4}}},
      {2, 0, {{0, 0}, {4, 2}}, {{0, 0}, {4, 2}}}, {2, 1, {{0, 0}, {4, 2}}, {{4, 2}}},
      {2, 3, {{4, 4}}, {{4, 4}}},                 {3, 0, {{4, 2}}, {{4, 2}}},
      {3, 1, {{4, 2}}, {{4, 2}}},                 {3, 2, {{4, 4}}, {{4, 4}}},
  };
  const TLayoutStyleSettings Before = markedStyle();
  for (const Row& R : Rows) {
    TLayoutStyleSettings S = Before;
    S.TransferKindSettings(R.Source, R.Target);
    const std::string Where = std::to_string(R.Source) + "->" + std::to_string(R.Target);
    for (const Pair& P : cFormatPairs) {
      // Expected values come from Before, not from S, and change only for the target kind. This
      // also checks that the source kind and the two others stay as they were.
      int32_t Expected = Before.LegendFormat(P.Kind, P.Axis)->Decimals;
      if (P.Kind == R.Target)
        for (const auto& [From, To] : R.Formats)
          if (To == P.Axis) Expected = Before.LegendFormat(R.Source, From)->Decimals;
      EXPECT_EQ(S.LegendFormat(P.Kind, P.Axis)->Decimals, Expected) << Where << " format " << P.Kind << "," << P.Axis;
    }
    for (const Pair& P : cScalingPairs) {
      double Expected = Before.AxisScaling(P.Kind, P.Axis)->RangeMax;
      if (P.Kind == R.Target)
        for (const auto& [From, To] : R.Scalings)
          if (To == P.Axis) Expected = Before.AxisScaling(R.Source, From)->RangeMax;
      EXPECT_EQ(S.AxisScaling(P.Kind, P.Axis)->RangeMax, Expected) << Where << " scaling " << P.Kind << "," << P.Axis;
    }
    std::array<int32_t, 5> Grid = Before.General.GridStyle;
    // For kinds 0 to 2 the kind is also the index of its grid style: 0 to 2 turns entry 2 from 12
    // into 10. Transfers to or from balloons leave the grid styles alone.
    if (R.Source != 3 && R.Target != 3) Grid[size_t(R.Target)] = Grid[size_t(R.Source)];
    EXPECT_EQ(S.General.GridStyle, Grid) << Where;
  }
  TLayoutStyleSettings Same = Before;
  // A transfer from a kind to itself changes nothing.
  Same.TransferKindSettings(2, 2);
  EXPECT_TRUE(Same.IsSameAs(Before));
}

TEST(LayoutStyleSettings, IsSameAsComparesEveryRecord) {
  const TLayoutStyleSettings A;
  using Change = std::function<void(TLayoutStyleSettings&)>;
  // Each entry makes a single change, so a failure names the field that the comparison overlooks.
  // The aspect ratio differs by only 0.0000001, which must already count.
  const std::pair<const char*, Change> Differences[] = {
      {"grid style", [](auto& S) { S.General.GridStyle[4] = 0; }},
      {"aspect", [](auto& S) { S.General.AspectRatio = 0.5000001; }},
      {"area", [](auto& S) { S.General.Areas[2].PaintType = 0; }},
      {"grid line", [](auto& S) { S.General.GridLines[7].LineStyle = 1; }},
      {"layout colour", [](auto& S) { S.General.LayoutColors[4].Hue = 1; }},
      {"legend text", [](auto& S) { S.Legends.Contour.Y.LegendText = "a"; }},
      {"show always", [](auto& S) { S.Legends.Cartesian.ZRight.ShowAlways = true; }},
      {"enforce legends", [](auto& S) { S.Legends.EnforceLegends = true; }},
      {"levels", [](auto& S) { S.RangeLevels.FixedDecades = 3; }},
      {"step", [](auto& S) { S.DefRanges.ContourZ.Step.LogStepKind = 2; }},
      {"iso", [](auto& S) { S.DefRanges.CartesianZLeftIso.RatioLogLog = 1; }},
      {"polar range", [](auto& S) { S.DefRanges.PolarRange = 1; }},
      {"spacing", [](auto& S) { S.Spacing.BottomSpace = 1; }},
      {"font group", [](auto& S) { S.Fonts.Groups[4].AutoColor = false; }},
      {"font size", [](auto& S) { S.Fonts.FontSize = 9; }},
      {"curve colour", [](auto& S) { S.Curves.Colors[11].Symbol = 3; }},
      {"dimmed", [](auto& S) { S.Curves.DimUnselected = true; }},
      {"merge angle", [](auto& S) { S.BalloonMergeAngle = 3; }},
      {"corner", [](auto& S) { S.UserIcons.Corner = 2; }},
      {"icon", [](auto& S) { S.UserIcons = {false, false, 0, uik_PNG, 0, {1}, {}, "a.png", ""}; }},
      {"contours", [](auto& S) { S.Contours.Pens[0].Width = 2; }},
  };
  for (const auto& [Name, Apply] : Differences) {
    TLayoutStyleSettings B = A;
    Apply(B);
    // Tested in both directions, because a comparison that skips something depending on one side
    // only could answer differently when turned round.
    EXPECT_FALSE(B.IsSameAs(A)) << Name;
    EXPECT_FALSE(A.IsSameAs(B)) << Name;
  }
  TLayoutStyleSettings B = A;
  B.General.GridStyle[3] = 9;  // never stored, never compared
  // Font names are compared without regard to case.
  B.Fonts.FontName = "VERDANA";
  B.UserIcons.Data2 = {1, 2, 3};  // unassigned (no kind, no name): as empty
  EXPECT_TRUE(B.IsSameAs(A));

  TLayoutStyleSettings C = A, D = A;
  // The two icons differ in their bytes and in the case of the name and still count as the same.
  // Changing the kind alone is enough to make them differ.
  C.UserIcons = {false, false, 0, uik_PNG, 0, {1, 2}, {}, "Logo.png", ""};
  D.UserIcons = {false, false, 0, uik_PNG, 0, {7, 8}, {}, "logo.PNG", ""};
  EXPECT_TRUE(C.IsSameAs(D));  // same size, kind and name (case ignored)
  D.UserIcons.Kind1 = uik_JPEG;
  EXPECT_FALSE(C.IsSameAs(D));
}

TEST(LayoutStyleSettings, PartialMergeKeepsTheDescendantsOwnChanges) {
  const TLayoutStyleSettings Old;
  TLayoutStyleSettings New = Old;
  New.General.GridStyle = {1, 1, 0, 5, 0};
  New.General.AspectRatio = 0.75;
  New.General.Areas[0] = {0, {1, 2, 3}};
  New.General.Areas[1] = {0, {4, 5, 6}};
  New.General.FrameWidth = 3;
  New.Legends.EnforceLegends = true;
  New.Legends.Cartesian.X = {5, 6, "Frequency", true};
  New.DefRanges.PolarRange = 2;
  New.RangeLevels.FixedDB = 80;
  New.Spacing.Spacer = 2;
  New.Spacing.LeftSpace = 3;
  New.Fonts.FontName = "Arial";
  New.Fonts.FontSize = 10;
  New.Fonts.Groups[2].Style = fsBold;
  New.Curves.Outline = 2;
  New.Curves.LineWidth = 2;
  New.Curves.Colors[0].Symbol = 9;
  New.Curves.Colors[1].Symbol = 9;
  New.BalloonMergeAngle = 4;

  // Self stands for a descendant of Old with changes of its own. Some fields are changed in both
  // New and Self, and these show which side wins.
  TLayoutStyleSettings Self = Old;
  Self.General.GridStyle[0] = 2;
  Self.General.GridStyle[3] = 7;
  Self.General.Areas[0] = {1, {9, 9, 9}};
  Self.Legends.Cartesian.X.LegendText = "Mine";
  Self.Legends.Cartesian.X.Decimals = 1;
  Self.DefRanges.PolarRange = 1;
  Self.Spacing.Spacer = 7;
  Self.Fonts.FontSize = 12;
  Self.Curves.Colors[0].Symbol = 4;
  Self.Curves.LineWidth = 3;

  TLayoutStyleSettings P = Self;
  P.MergeFromAncestor(New, Old, true);
  // Old is {0, 0, 1, 0, 1} and Self {2, 0, 1, 7, 1}. The first and fourth entries are own changes
  // and stay; the others still equal Old and take 1, 0 and 0 from New.
  EXPECT_EQ(P.General.GridStyle, (std::array<int32_t, 5>{2, 1, 0, 7, 0}));
  EXPECT_EQ(P.General.AspectRatio, 0.75);
  // An area is kept or replaced as a whole: Areas[0] was changed here, Areas[1] was not.
  EXPECT_EQ(P.General.Areas[0], Self.General.Areas[0]);
  EXPECT_EQ(P.General.Areas[1], New.General.Areas[1]);
  EXPECT_EQ(P.General.FrameWidth, 3);
  EXPECT_TRUE(P.Legends.EnforceLegends);
  // Legend formats are merged field by field. Decimals and text are own changes, while the unit
  // type 6 and the last flag come from New.
  EXPECT_EQ(P.Legends.Cartesian.X, (TGraphLegendFormatRec{1, 6, "Mine", true}));
  EXPECT_EQ(P.DefRanges.PolarRange, 2);  // ranges always come from the ancestor
  EXPECT_EQ(P.RangeLevels.FixedDB, 80);
  EXPECT_EQ(P.Spacing.Spacer, 7);
  EXPECT_EQ(P.Spacing.LeftSpace, 3);
  EXPECT_EQ(P.Fonts.FontName, "Arial");
  EXPECT_EQ(P.Fonts.FontSize, 12);
  EXPECT_EQ(P.Fonts.Groups[2].Style, fsBold);
  EXPECT_EQ(P.Curves.Outline, 2);
  EXPECT_EQ(P.Curves.LineWidth, 3);
  // Curve colours are decided entry by entry: the first has its own symbol 4, the second follows
  // the ancestor to 9.
  EXPECT_EQ(P.Curves.Colors[0].Symbol, 4);
  EXPECT_EQ(P.Curves.Colors[1].Symbol, 9);
  EXPECT_EQ(P.BalloonMergeAngle, 2.0);  // kept in a partial merge

  // Without partial the colours, spacing, fonts and merge angle come from the ancestor.
  TLayoutStyleSettings F = Self;
  F.MergeFromAncestor(New, Old, false);
  EXPECT_EQ(F.General.GridStyle[0], 2);  // a changed grid style stays
  EXPECT_EQ(F.General.Areas, New.General.Areas);
  EXPECT_EQ(F.General.LayoutColors, New.General.LayoutColors);
  EXPECT_EQ(F.General.GridLines, New.General.GridLines);
  EXPECT_EQ(F.Curves.Colors, New.Curves.Colors);
  // The own width of 3 is lost here, although the partial merge above kept it.
  EXPECT_EQ(F.Curves.LineWidth, 2);
  EXPECT_EQ(F.Spacing, New.Spacing);
  EXPECT_EQ(F.Fonts, New.Fonts);
  EXPECT_EQ(F.BalloonMergeAngle, 4.0);
  // Legends are still merged field by field, so the own text survives a full merge as well.
  EXPECT_EQ(F.Legends.Cartesian.X.LegendText, "Mine");

  TLayoutStyleSettings NoName = New;
  NoName.Fonts.FontName = "";
  TLayoutStyleSettings G = Self;
  G.MergeFromAncestor(NoName, Old, false);
  EXPECT_EQ(G.Fonts.FontName, "Verdana");
}

TEST(LayoutStyleSettings, MergeTakesTheAncestorsUserIconsOrNone) {
  TLayoutStyleSettings Old;
  TLayoutStyleSettings Self = Old;
  // Both icons are set and differ from Old, yet the merge below does not keep either of them. Own
  // changes do not count for the icon data, even in a partial merge.
  Self.UserIcons = {true, false, 2, uik_PNG, uik_Bitmap, {1, 2}, {3}, "own.png", "own.bmp"};
  TLayoutStyleSettings New = Old;
  New.UserIcons.Kind2 = uik_Metafile;
  New.UserIcons.Data2 = {7, 7, 7};
  New.UserIcons.FileName2 = "logo.emf";
  New.UserIcons.Corner = 1;

  Self.MergeFromAncestor(New, Old, true);
  // The switch and the corner belong to the descendant and stay, although the ancestor has another
  // corner.
  EXPECT_TRUE(Self.UserIcons.ShowIcon);
  EXPECT_EQ(Self.UserIcons.Corner, 2);
  EXPECT_TRUE(Self.UserIcons.Data1.empty());  // the own icon goes: the ancestor has none
  EXPECT_TRUE(Self.UserIcons.FileName1.empty());
  // The kind remains after the data and name are gone, so a kind alone does not mean that there is
  // an icon.
  EXPECT_EQ(Self.UserIcons.Kind1, uik_PNG);
  EXPECT_EQ(Self.UserIcons.Data2, (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(Self.UserIcons.Kind2, uik_Metafile);
  EXPECT_EQ(Self.UserIcons.FileName2, "logo.emf");
}

// A stand-in for the style class: settings plus an identity, copied whole.
struct FakeStyle : TLayoutStyleSettings {
  std::string Name;
};
// Has the parameters of the CopyFrom used with the real style class. The flag is ignored, so the
// name is copied too.
void CopyFrom(FakeStyle& Dst, const FakeStyle& Src, bool) { Dst = Src; }

TEST(LayoutStyleSettings, AssignStyleKeepingPartsPutsBackLegendsAndRanges) {
  FakeStyle Graph, Master;
  Graph.Legends.Contour.Z.LegendText = "Level";
  Graph.DefRanges.ContourZ.RangeMax = 10;
  Master.Name = "Master";
  Master.Legends.Contour.Z.LegendText = "SPL";
  Master.DefRanges.ContourZ.RangeMax = 100;
  Master.Curves.LineWidth = 4;
  const FakeStyle Before = Graph;
  // All four combinations are run, each on a fresh copy of Before, since the call overwrites G.
  // Name and curves come from Master in each case; the flags decide only about legends and ranges.
  for (bool L : {false, true})
    for (bool R : {false, true}) {
      FakeStyle G = Before;
      AssignStyleKeepingParts(G, Master, L, R);
      EXPECT_EQ(G.Name, "Master");
      EXPECT_EQ(G.Curves.LineWidth, 4);
      EXPECT_EQ(G.Legends.Contour.Z.LegendText, L ? "SPL" : "Level");
      EXPECT_EQ(G.DefRanges.ContourZ.RangeMax, R ? 100 : 10);
    }
}

// Encodes a plain 8 x 6 picture in memory. The result of save is not checked here: if Qt cannot
// write the format the vector is empty, which the caller has to test.
std::vector<uint8_t> encoded(const char* Format, QColor Colour) {
  QImage Image(8, 6, QImage::Format_RGB32);
  Image.fill(Colour);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, Format);
  return std::vector<uint8_t>(Bytes.begin(), Bytes.end());
}

TEST(LayoutStyleSettings, LoadsUserIconPicturesByKind) {
  kelo::testing::TestApp();
  struct Case {
    int32_t Kind;
    const char* Format;
  } const Kinds[] = {{uik_Bitmap, "BMP"}, {uik_JPEG, "JPG"}, {uik_PNG, "PNG"}, {uik_Icon, "ICO"}};
  for (const Case& C : Kinds) {
    TLayoutStyleSettings S;
    // Only the second icon is filled, so P1 must stay empty while P2 gets the picture.
    S.UserIcons.Kind2 = C.Kind;
    S.UserIcons.Data2 = encoded(C.Format, Qt::red);
    ASSERT_FALSE(S.UserIcons.Data2.empty()) << C.Format;
    TUserIconPicture P1, P2;
    S.LoadUserIconPictures(P1, P2);
    EXPECT_FALSE(P1.HasGraphic());
    ASSERT_TRUE(P2.HasGraphic()) << C.Format;
    // Only the size is compared, not the colour, because JPEG does not keep pixels exactly.
    EXPECT_EQ(P2.Raster.size(), QSize(8, 6));
  }

  // A metafile icon becomes a vector picture of its size.
  platform::TMetafileDevice emf(platform::TMetafileKind::Emf, QSize(30, 20));
  {
    // The painter has its own scope so that it is finished with the device before Bytes() is read
    // below.
    QPainter p(&emf);
    p.fillRect(QRect(0, 0, 30, 20), Qt::blue);
  }
  TLayoutStyleSettings S;
  // The second icon holds a valid PNG under the unknown kind 9. The kind decides how data is read,
  // so no picture appears, and the call also sets the kind in S to uik_None.
  S.UserIcons = {true, false, 0, uik_Metafile, 9, emf.Bytes(), encoded("PNG", Qt::blue), "a.emf", "b.png"};
  TUserIconPicture P1, P2;
  S.LoadUserIconPictures(P1, P2);
  ASSERT_TRUE(P1.IsMetafile());
  EXPECT_EQ(P1.GraphicSize(), QSize(30, 20));
  EXPECT_FALSE(P2.HasGraphic());
  EXPECT_EQ(S.UserIcons.Kind1, uik_Metafile);
  EXPECT_EQ(S.UserIcons.Kind2, uik_None);  // an unknown kind

  // A damaged metafile is a reading error: no pictures, the data kept.
  TLayoutStyleSettings M;
  M.UserIcons = {true, false, 0, uik_Metafile, uik_PNG, {1, 2, 3}, encoded("PNG", Qt::blue), "a.emf", "b.png"};
  // P1 still holds the metafile from the call before, so it has to be cleared. The second icon is
  // a good PNG but is dropped as well: one failure empties both pictures.
  M.LoadUserIconPictures(P1, P2);
  EXPECT_FALSE(P1.HasGraphic());
  EXPECT_FALSE(P2.HasGraphic());
  EXPECT_EQ(M.UserIcons.Data1.size(), 3u);

  // Damaged data empties both pictures.
  TLayoutStyleSettings D;
  D.UserIcons = {true, false, 0, uik_PNG, uik_PNG, encoded("PNG", Qt::red), {0x89, 'P', 'N', 'G', 1}, "a", "b"};
  // An old picture in P1 and good data for the first icon show that a failure on the second icon
  // also discards the first.
  P1.Raster = QImage(2, 2, QImage::Format_RGB32);
  D.LoadUserIconPictures(P1, P2);
  EXPECT_FALSE(P1.HasGraphic());
  EXPECT_FALSE(P2.HasGraphic());
}

}  // namespace
