/*
 * Holds the behaviour of the layout settings: defaults, lookup of per-axis records by graph kind,
 * conversion to pixels and font sizes, comparison, and merging of an ancestor's changes. The
 * lookups return pointers into the settings themselves, and the getters, setters and the transfer
 * between graph kinds are built on them. Merging compares three states, the descendant, the old
 * ancestor and the new one, and Partial decides whether colours, spacing and fonts follow that
 * rule or are simply overwritten. Comparison and merging both leave grid style slot 3 out, so they
 * must be changed together.
 */
#include "graph/style/layout_settings.h"

#include <limits>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/text/strings.h"

namespace kelo {

const std::array<const char*, 6> LayoutAreaNames = {"Background",  "Graph Area",    "Legend List",
                                                    "Handles",     "Moving Labels", "Contour Background"};
const std::array<const char*, 9> LayoutGridLineNames = {
    "Graph - main",   "Graph - sub",   "Graph - sub sub",   "Graph - phase", "Contour - main",
    "Contour - sub",  "Contour - sub sub", "",              ""};
const std::array<const char*, 5> LayoutColorNames = {"Frame - Graph-area", "Markers (graph)", "Proc win - stopband",
                                                     "Proc win - transition", "Proc win - passband"};

namespace {

// The three-way rule: a field the descendant left as the ancestor had it takes the ancestor's new value.
template <class T>
void merge3(T& Self, const T& New, const T& Old) {
  // If the ancestor goes from 3 to 5, a descendant holding 3 becomes 5 and one holding 4 stays at
  // 4. A descendant set on purpose to the old ancestor's value counts as unchanged.
  if (Self == Old) Self = New;
}

// Three-way with Partial, else a plain copy from New.
template <class T>
void mergeColour(T& Self, const T& New, const T& Old, bool Partial) {
  if (!Partial || Self == Old) Self = New;
}

// Elements are decided one by one, so with Partial a descendant that changed one colour still
// receives the ancestor's changes to the others.
template <class T, size_t N>
void mergeEach(std::array<T, N>& Self, const std::array<T, N>& New, const std::array<T, N>& Old, bool Partial) {
  for (size_t I = 0; I < N; ++I) mergeColour(Self[I], New[I], Old[I], Partial);
}

// The four fields are independent: a descendant with its own Decimals still takes a new UnitType
// from the ancestor.
void mergeFormat(TGraphLegendFormatRec& Self, const TGraphLegendFormatRec& New, const TGraphLegendFormatRec& Old) {
  merge3(Self.Decimals, New.Decimals, Old.Decimals);
  merge3(Self.UnitType, New.UnitType, Old.UnitType);
  merge3(Self.LegendText, New.LegendText, Old.LegendText);
  merge3(Self.ShowAlways, New.ShowAlways, Old.ShowAlways);
}

bool sameIcon(const TGraphUserIconsRec& A, const TGraphUserIconsRec& B, int32_t Which) {
  const bool AssignedA = IsUserIconAssigned(A, Which), AssignedB = IsUserIconAssigned(B, Which);
  // At least one icon is unassigned here, so the result is true just when both are. Leftover kind
  // or file name values then play no part.
  if (!AssignedA || !AssignedB) return AssignedA == AssignedB;
  if (Which == 1)
    return A.Data1.size() == B.Data1.size() && A.Kind1 == B.Kind1 && EqualText(A.FileName1, B.FileName1);
  // Two assigned icons are matched by data size, kind and file name; the data bytes are not
  // compared.
  return A.Data2.size() == B.Data2.size() && A.Kind2 == B.Kind2 && EqualText(A.FileName2, B.FileName2);
}

// Which legend formats and scalings carry over from one graph kind to another,
// as (source axis, target axis) pairs; -1 ends a list.
struct TransferRow {
  // Both are gk_* graph kinds; a row holds for this direction, and the way back has its own row.
  int32_t Source, Target;
  int32_t Formats[2][2];
  int32_t Scalings[2][2];
};
// Holds one row for each ordered pair of different kinds. Each axis named here must be known to
// LegendFormat or AxisScaling for its kind, because the transfer dereferences their results
// without a null test. That is why the polar rows move ai_X as a legend format but not as a
// scaling: polar graphs have no scaling record for it.
constexpr TransferRow cTransfers[] = {
    {gk_Cartesian, gk_Polar, {{ai_Left, ai_Left}, {ai_Right, ai_Right}}, {{ai_Left, ai_Left}, {ai_Right, ai_Right}}},
    {gk_Cartesian, gk_Contour, {{ai_X, ai_X}, {ai_Left, ai_Value}}, {{ai_X, ai_X}, {ai_Left, ai_Value}}},
    {gk_Cartesian, gk_Balloon, {{ai_Left, ai_Value}, {-1, -1}}, {{ai_Left, ai_Value}, {-1, -1}}},
    {gk_Polar, gk_Cartesian, {{ai_Left, ai_Left}, {ai_Right, ai_Right}}, {{ai_Left, ai_Left}, {ai_Right, ai_Right}}},
    {gk_Polar, gk_Contour, {{ai_X, ai_X}, {ai_Left, ai_Value}}, {{ai_Left, ai_Value}, {-1, -1}}},
    {gk_Polar, gk_Balloon, {{ai_Left, ai_Value}, {-1, -1}}, {{ai_Left, ai_Value}, {-1, -1}}},
    {gk_Contour, gk_Cartesian, {{ai_X, ai_X}, {ai_Value, ai_Left}}, {{ai_X, ai_X}, {ai_Value, ai_Left}}},
    {gk_Contour, gk_Polar, {{ai_X, ai_X}, {ai_Value, ai_Left}}, {{ai_Value, ai_Left}, {-1, -1}}},
    {gk_Contour, gk_Balloon, {{ai_Value, ai_Value}, {-1, -1}}, {{ai_Value, ai_Value}, {-1, -1}}},
    {gk_Balloon, gk_Cartesian, {{ai_Value, ai_Left}, {-1, -1}}, {{ai_Value, ai_Left}, {-1, -1}}},
    {gk_Balloon, gk_Polar, {{ai_Value, ai_Left}, {-1, -1}}, {{ai_Value, ai_Left}, {-1, -1}}},
    {gk_Balloon, gk_Contour, {{ai_Value, ai_Value}, {-1, -1}}, {{ai_Value, ai_Value}, {-1, -1}}},
};

}  // namespace

TGraphLegendFormatRec ResetLegendFormat(int32_t UnitType) {
  TGraphLegendFormatRec F;
  InitGraphLegendFormat(F, UnitType);
  return F;
}

void InitAxisScalingRec(TAxisScalingRec& Rec) { Rec = TAxisScalingRec{}; }

// Returns Bit when the default range cannot be used on Scale, and 0 when it can. The caller
// chooses which flag Bit stands for.
uint8_t EnforcedRangeAutoBit(const TAxisScalingRec& Default, int32_t Scale, uint8_t Bit) {
  return IsRangeValidForScale(TRange{Default.RangeMin, Default.RangeMax}, Scale) ? 0 : Bit;
}

// The table is built on the first call and then shared, so callers get a reference that stays
// valid and must not expect a fresh copy.
const std::array<TStyleCurveColorRec, 12>& DefaultCurveColors() {
  static const std::array<TStyleCurveColorRec, 12> Colors = [] {
    std::array<TStyleCurveColorRec, 12> C{};
    LoadDefaultCurveColors(C);
    return C;
  }();
  return Colors;
}

// ---------------------------------------------------------------- reset and accessors

TLayoutStyleSettings::TLayoutStyleSettings() { Spacing.Unit = CurrentLayoutUnit(); }

void TLayoutStyleSettings::Reset() {
  General = TStyleGraphLayoutRec{};
  Legends = TStyleLegendsRec{};
  RangeLevels = TStyleRangeLevelsRec{};
  DefRanges = TStyleDefRangesRec{};
  Spacing = TStyleSpacingRec{};
  // The fresh record above has wiped the unit, so it is set again, as in the constructor; the
  // pixel getters depend on it.
  Spacing.Unit = CurrentLayoutUnit();
  Fonts = TStyleGraphFontRec{};
  Curves = TStyleCurveRec{};
  BalloonMergeAngle = 2.0;
  // The constructor does not make this call, so a new object and a reset one can differ in their
  // contours. UserIcons is not touched by a reset.
  Contours.Reset();
}

// Finds the record by graph kind and axis and returns a pointer into DefRanges, so writing through
// it changes the settings. Pairs without a scaling, such as polar with ai_X, give null, which
// callers must test unless they know the pair exists.
TAxisScalingRec* TLayoutStyleSettings::AxisScaling(int32_t GraphKind, int32_t Axis) {
  TStyleDefRangesRec& D = DefRanges;
  switch (GraphKind) {
    case gk_Cartesian:
      if (Axis == ai_X) return &D.CartesianX;
      if (Axis == ai_Left) return &D.CartesianZLeft;
      if (Axis == ai_Right) return &D.CartesianZRight;
      break;
    case gk_Polar:
      if (Axis == ai_Left) return &D.PolarZLeft;
      if (Axis == ai_Right) return &D.PolarZRight;
      break;
    case gk_Contour:
      if (Axis == ai_X) return &D.ContourX;
      if (Axis == ai_Y) return &D.ContourY;
      if (Axis == ai_Value) return &D.ContourZ;
      break;
    case gk_Balloon:
      if (Axis == ai_Value) return &D.BalloonValue;
      break;
  }
  return nullptr;
}

// Three pairs have an iso grid: the two Cartesian ordinates and the contour Y axis. All others
// give null.
TAxisIsoRec* TLayoutStyleSettings::IsoGrid(int32_t GraphKind, int32_t Axis) {
  if (GraphKind == gk_Cartesian && Axis == ai_Left) return &DefRanges.CartesianZLeftIso;
  if (GraphKind == gk_Cartesian && Axis == ai_Right) return &DefRanges.CartesianZRightIso;
  if (GraphKind == gk_Contour && Axis == ai_Y) return &DefRanges.ContourYIso;
  return nullptr;
}

TGraphLegendFormatRec* TLayoutStyleSettings::LegendFormat(int32_t GraphKind, int32_t Axis) {
  switch (GraphKind) {
    case gk_Cartesian:
    case gk_Polar: {
      // Cartesian and polar legends have the same three axes, so one branch serves both and
      // GraphKind picks the record. The references must bind to the settings, not to copies, since
      // their addresses are returned.
      auto& R = GraphKind == gk_Cartesian ? Legends.Cartesian.X : Legends.Polar.X;
      auto& L = GraphKind == gk_Cartesian ? Legends.Cartesian.ZLeft : Legends.Polar.ZLeft;
      auto& Rt = GraphKind == gk_Cartesian ? Legends.Cartesian.ZRight : Legends.Polar.ZRight;
      if (Axis == ai_X) return &R;
      if (Axis == ai_Left) return &L;
      if (Axis == ai_Right) return &Rt;
      break;
    }
    case gk_Contour:
      if (Axis == ai_X) return &Legends.Contour.X;
      if (Axis == ai_Y) return &Legends.Contour.Y;
      if (Axis == ai_Value) return &Legends.Contour.Z;
      break;
    case gk_Balloon:
      // Balloon formats are stored by position: ai_X stands for First and ai_Value for Second.
      if (Axis == ai_X) return &Legends.Balloon.First;
      if (Axis == ai_Value) return &Legends.Balloon.Second;
      break;
  }
  return nullptr;
}

// On false, Out keeps what the caller had in it, so the result must be checked before Out is used.
bool TLayoutStyleSettings::GetAxisScaling(int32_t GraphKind, int32_t Axis, TAxisScalingRec& Out) const {
  const TAxisScalingRec* S = AxisScaling(GraphKind, Axis);
  if (S) Out = *S;
  return S != nullptr;
}

bool TLayoutStyleSettings::GetIsoGrid(int32_t GraphKind, int32_t Axis, TAxisIsoRec& Out) const {
  const TAxisIsoRec* I = IsoGrid(GraphKind, Axis);
  if (I) Out = *I;
  return I != nullptr;
}

// A pair without a legend format is ignored without any sign to the caller.
void TLayoutStyleSettings::SetLegendFormat(int32_t GraphKind, int32_t Axis, const TGraphLegendFormatRec& Format) {
  if (TGraphLegendFormatRec* F = LegendFormat(GraphKind, Axis)) *F = Format;
}

void TLayoutStyleSettings::GetLegendFormat(int32_t GraphKind, int32_t Axis, TGraphLegendFormatRec& Out) const {
  // Unlike the scaling getter, this one reports nothing; an unknown pair leaves Out with the
  // default format.
  Out = ResetLegendFormat();
  if (const TGraphLegendFormatRec* F = LegendFormat(GraphKind, Axis))
    Out = *F;
}

int32_t TLayoutStyleSettings::GetSpacerPixels() const { return LayoutUnitToPixels(Spacing.Unit, Spacing.Spacer); }

// The four margins share Spacing.Unit with the spacer and the level legend width, so changing the
// unit alone changes all the pixel results.
void TLayoutStyleSettings::GetLegendMarginsPixels(TRect& Out) const {
  Out.Left = LayoutUnitToPixels(Spacing.Unit, Spacing.LeftSpace);
  Out.Top = LayoutUnitToPixels(Spacing.Unit, Spacing.TopSpace);
  Out.Right = LayoutUnitToPixels(Spacing.Unit, Spacing.RightSpace);
  Out.Bottom = LayoutUnitToPixels(Spacing.Unit, Spacing.BottomSpace);
}

int32_t TLayoutStyleSettings::GetLevelLegendWidthPixels() const {
  return LayoutUnitToPixels(Spacing.Unit, Spacing.LevelLegendWidth);
}

// Other groups store a difference to the base size: with FontSize 10 and SizeDiff -2 the group
// gets 8. A group outside the table throws ERangeError.
int32_t TLayoutStyleSettings::GetFontSizeOfGroup(int32_t Group) const {
  if (Group < 0 || Group >= static_cast<int32_t>(Fonts.Groups.size())) throw ERangeError();
  // Numbers is the base group, so any SizeDiff stored for it is ignored.
  if (Group == fg_Numbers) return Fonts.FontSize;
  // Added in 64 bits so that a sum outside the 32-bit range is seen and thrown, where a 32-bit
  // addition would overflow undefined.
  const int64_t Sum = int64_t(Fonts.FontSize) + Fonts.Groups[static_cast<size_t>(Group)].SizeDiff;
  if (Sum < std::numeric_limits<int32_t>::min() || Sum > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
  return static_cast<int32_t>(Sum);
}

const TStyleCurveColorRec& TLayoutStyleSettings::CurveColorOf(int32_t CurveNumber) const {
  const int32_t N = static_cast<int32_t>(Curves.Colors.size());
  // Colours repeat after the last one, and negative numbers wrap too, as % keeps the sign in C++.
  // With 12 colours, curve 13 gives index 1, and curve -1 gives -1 + 12 = 11.
  return Curves.Colors[static_cast<size_t>(((CurveNumber % N) + N) % N)];
}

// Copies what the two kinds have in common into the target kind; the source stays as it was. From
// Cartesian to contour, for example, the left ordinate's format and scaling go to the value axis.
void TLayoutStyleSettings::TransferKindSettings(int32_t SourceKind, int32_t TargetKind) {
  if (SourceKind == TargetKind) return;
  for (const TransferRow& Row : cTransfers) {
    if (Row.Source != SourceKind || Row.Target != TargetKind) continue;
    // Transfers to or from a balloon leave the grid style alone; otherwise the kind itself is the
    // index into GridStyle.
    if (SourceKind != gk_Balloon && TargetKind != gk_Balloon)
      General.GridStyle[static_cast<size_t>(TargetKind)] = General.GridStyle[static_cast<size_t>(SourceKind)];
    // Source and target records belong to different kinds, so no pair can read what an earlier
    // pair has just written.
    for (const auto& P : Row.Formats)
      if (P[0] >= 0) *LegendFormat(TargetKind, P[1]) = *LegendFormat(SourceKind, P[0]);
    for (const auto& P : Row.Scalings)
      if (P[0] >= 0) *AxisScaling(TargetKind, P[1]) = *AxisScaling(SourceKind, P[0]);
    return;
  }
}

// ---------------------------------------------------------------- equality and merge

bool TLayoutStyleSettings::IsSameAs(const TLayoutStyleSettings& Other) const {
  TStyleGraphLayoutRec G = General;
  // Done on a copy, so that the whole record can then be compared at once and fields added to it
  // later are included.
  G.GridStyle[3] = Other.General.GridStyle[3];  // never stored, never compared
  if (!(G == Other.General)) return false;
  if (!(Legends == Other.Legends) || !(RangeLevels == Other.RangeLevels) || !(DefRanges == Other.DefRanges))
    return false;
  if (!(Spacing == Other.Spacing)) return false;
  TStyleGraphFontRec F = Fonts;
  // EqualText decides whether the names match; the copy then takes the other spelling so that the
  // exact comparison of the record does not fail on it.
  if (EqualText(F.FontName, Other.Fonts.FontName)) F.FontName = Other.Fonts.FontName;
  if (!(F == Other.Fonts)) return false;
  if (!(Curves == Other.Curves) || BalloonMergeAngle != Other.BalloonMergeAngle) return false;
  const TGraphUserIconsRec& A = UserIcons;
  const TGraphUserIconsRec& B = Other.UserIcons;
  if (A.ShowIcon != B.ShowIcon || A.Transparent != B.Transparent || A.Corner != B.Corner) return false;
  if (!sameIcon(A, B, 1) || !sameIcon(A, B, 2)) return false;
  return Contours.IsSameAs(Other.Contours);
}

void TLayoutStyleSettings::MergeFromAncestor(const TLayoutStyleSettings& New, const TLayoutStyleSettings& Old,
                                             bool Partial) {
  // Merging with itself has nothing to bring in.
  if (&New == this) return;
  // 1. General record.
  {
    TStyleGraphLayoutRec& S = General;
    const TStyleGraphLayoutRec& N = New.General;
    const TStyleGraphLayoutRec& O = Old.General;
    // Slot 3 is skipped, in line with IsSameAs, which ignores it.
    for (size_t I : {0u, 1u, 2u, 4u}) merge3(S.GridStyle[I], N.GridStyle[I], O.GridStyle[I]);
    merge3(S.BalloonAxes, N.BalloonAxes, O.BalloonAxes);
    merge3(S.LogDensityAbscissa, N.LogDensityAbscissa, O.LogDensityAbscissa);
    merge3(S.LogDensityOrdinates, N.LogDensityOrdinates, O.LogDensityOrdinates);
    merge3(S.RightOrdinateMode, N.RightOrdinateMode, O.RightOrdinateMode);
    merge3(S.Sizing, N.Sizing, O.Sizing);
    merge3(S.AspectRatio, N.AspectRatio, O.AspectRatio);
    merge3(S.LegendOrientation, N.LegendOrientation, O.LegendOrientation);
    merge3(S.HeaderAlignment, N.HeaderAlignment, O.HeaderAlignment);
    merge3(S.UnitBrackets, N.UnitBrackets, O.UnitBrackets);
    merge3(S.ShowBodeType, N.ShowBodeType, O.ShowBodeType);
    merge3(S.XLegendsCentered, N.XLegendsCentered, O.XLegendsCentered);
    // From here to the grid lines Partial matters: without it the descendant's own frame, areas
    // and colours are replaced, while the fields above keep their changes in both modes.
    mergeColour(S.FrameWidth, N.FrameWidth, O.FrameWidth, Partial);
    mergeColour(S.FrameType, N.FrameType, O.FrameType, Partial);
    mergeEach(S.Areas, N.Areas, O.Areas, Partial);
    mergeEach(S.LayoutColors, N.LayoutColors, O.LayoutColors, Partial);
    mergeEach(S.GridLines, N.GridLines, O.GridLines, Partial);
  }
  // 2. Legends.
  Legends.EnforceLegends = New.Legends.EnforceLegends;
  {
    TStyleLegendsRec& S = Legends;
    const TStyleLegendsRec& N = New.Legends;
    const TStyleLegendsRec& O = Old.Legends;
    mergeFormat(S.Cartesian.X, N.Cartesian.X, O.Cartesian.X);
    mergeFormat(S.Cartesian.ZLeft, N.Cartesian.ZLeft, O.Cartesian.ZLeft);
    mergeFormat(S.Cartesian.ZRight, N.Cartesian.ZRight, O.Cartesian.ZRight);
    mergeFormat(S.Polar.X, N.Polar.X, O.Polar.X);
    mergeFormat(S.Polar.ZLeft, N.Polar.ZLeft, O.Polar.ZLeft);
    mergeFormat(S.Polar.ZRight, N.Polar.ZRight, O.Polar.ZRight);
    mergeFormat(S.Contour.X, N.Contour.X, O.Contour.X);
    mergeFormat(S.Contour.Y, N.Contour.Y, O.Contour.Y);
    mergeFormat(S.Contour.Z, N.Contour.Z, O.Contour.Z);
    mergeFormat(S.Balloon.First, N.Balloon.First, O.Balloon.First);
    mergeFormat(S.Balloon.Second, N.Balloon.Second, O.Balloon.Second);
  }
  // 3. Range levels and default ranges.
  RangeLevels = New.RangeLevels;
  // Range levels and default ranges are taken whole, whatever Partial says, so a range changed in
  // the descendant does not survive a merge.
  DefRanges = New.DefRanges;
  // 4. Spacing.
  if (Partial) {
    TStyleSpacingRec& S = Spacing;
    const TStyleSpacingRec& N = New.Spacing;
    const TStyleSpacingRec& O = Old.Spacing;
    merge3(S.Unit, N.Unit, O.Unit);
    merge3(S.Spacer, N.Spacer, O.Spacer);
    merge3(S.LeftSpace, N.LeftSpace, O.LeftSpace);
    merge3(S.RightSpace, N.RightSpace, O.RightSpace);
    merge3(S.LevelLegendWidth, N.LevelLegendWidth, O.LevelLegendWidth);
    merge3(S.TopSpace, N.TopSpace, O.TopSpace);
    merge3(S.BottomSpace, N.BottomSpace, O.BottomSpace);
  } else {
    // The whole record is copied, so the lengths arrive together with the unit they are measured
    // in.
    Spacing = New.Spacing;
  }
  // 5. Fonts.
  if (Partial) {
    TStyleGraphFontRec& S = Fonts;
    const TStyleGraphFontRec& N = New.Fonts;
    const TStyleGraphFontRec& O = Old.Fonts;
    merge3(S.FontName, N.FontName, O.FontName);
    merge3(S.FontSize, N.FontSize, O.FontSize);
    merge3(S.DynGraph, N.DynGraph, O.DynGraph);
    merge3(S.DynCurveLegends, N.DynCurveLegends, O.DynCurveLegends);
    // A group keeps its own SizeDiff while the base size may follow the ancestor: if FontSize goes
    // from 10 to 12, a group with -2 moves from 8 to 10.
    for (size_t I = 0; I < S.Groups.size(); ++I) {
      merge3(S.Groups[I].SizeDiff, N.Groups[I].SizeDiff, O.Groups[I].SizeDiff);
      merge3(S.Groups[I].Style, N.Groups[I].Style, O.Groups[I].Style);
      merge3(S.Groups[I].Color, N.Groups[I].Color, O.Groups[I].Color);
      merge3(S.Groups[I].AutoColor, N.Groups[I].AutoColor, O.Groups[I].AutoColor);
    }
  } else {
    Fonts = New.Fonts;
  }
  // Comes after both branches, since either can leave the name empty.
  if (Fonts.FontName.empty()) Fonts.FontName = "Verdana";
  // 6. Curves.
  {
    TStyleCurveRec& S = Curves;
    const TStyleCurveRec& N = New.Curves;
    const TStyleCurveRec& O = Old.Curves;
    merge3(S.ShowSymbols, N.ShowSymbols, O.ShowSymbols);
    merge3(S.SymbolDensity, N.SymbolDensity, O.SymbolDensity);
    merge3(S.Outline, N.Outline, O.Outline);
    merge3(S.BarType, N.BarType, O.BarType);
    merge3(S.SpikeType, N.SpikeType, O.SpikeType);
    merge3(S.BarsFromBottom, N.BarsFromBottom, O.BarsFromBottom);
    merge3(S.DimUnselected, N.DimUnselected, O.DimUnselected);
    // Pens, line width and curve colours are overwritten without Partial; the curve switches above
    // keep the descendant's changes in both modes.
    mergeColour(S.PenStyleMain, N.PenStyleMain, O.PenStyleMain, Partial);
    mergeColour(S.PenStylePhase, N.PenStylePhase, O.PenStylePhase, Partial);
    mergeColour(S.LineWidth, N.LineWidth, O.LineWidth, Partial);
    mergeEach(S.Colors, N.Colors, O.Colors, Partial);
  }
  // 7. Balloon merge angle.
  if (!Partial) BalloonMergeAngle = New.BalloonMergeAngle;
  // 8. Contours.
  Contours.MergeFromAncestor(New.Contours, Old.Contours);
  // 9. User icons: an ancestor's icon always wins; without one the descendant's goes too.
  {
    TGraphUserIconsRec& S = UserIcons;
    const TGraphUserIconsRec& N = New.UserIcons;
    const TGraphUserIconsRec& O = Old.UserIcons;
    // The display options follow the three-way rule, unlike the icons below, for which the old
    // ancestor is not consulted.
    merge3(S.ShowIcon, N.ShowIcon, O.ShowIcon);
    merge3(S.Transparent, N.Transparent, O.Transparent);
    merge3(S.Corner, N.Corner, O.Corner);
    if (IsUserIconAssigned(N, 1)) {
      // Data, kind and file name move together, because sameIcon compares all three.
      S.Data1 = N.Data1;
      S.Kind1 = N.Kind1;
      S.FileName1 = N.FileName1;
    } else {
      S.Data1.clear();
      S.FileName1.clear();
    }
    // The second icon is handled apart from the first, so one can be replaced while the other is
    // cleared.
    if (IsUserIconAssigned(N, 2)) {
      S.Data2 = N.Data2;
      S.Kind2 = N.Kind2;
      S.FileName2 = N.FileName2;
    } else {
      S.Data2.clear();
      S.FileName2.clear();
    }
  }
}

}  // namespace kelo
