#pragma once
// The settings of a graph layout style: grid styles, sizing, axis legends and
// units, default axis ranges, spacing, fonts, colours, curve pens and colours,
// contour colours and user icons, with their reset values, the equality test,
// the three-way merge from an ancestor style and the accessors that graphs,
// axes and style editors use. Plain C++: the style class (TGraphStyle_Layout)
// adds identity and streams on top of TLayoutStyleSettings.
#include <array>
#include <cstdint>
#include <string>

#include "curvedata/model/vocabulary.h"  // TAxisStepRec, TGraphLegendFormatRec, TGraphUserIconsRec
#include "foundation/core/types.h"
#include "graph/colour/contour_color.h"
#include "graph/colour/hsl_color.h"
#include "graph/range/axis_records.h"  // TAxisIsoRec

namespace kelo {

struct TUserIconPicture;

// Display names of the colour entries, in record order (the grid lines end with two spares).
extern const std::array<const char*, 6> LayoutAreaNames;
extern const std::array<const char*, 9> LayoutGridLineNames;
extern const std::array<const char*, 5> LayoutColorNames;

// 1. The general layout record.
struct TStyleGraphLayoutRec {
  // [0] Cartesian, [1] Polar, [2] Contour, [3] kept but never stored or merged, [4] Balloon.
  std::array<int32_t, 5> GridStyle = {0, 0, 1, 0, 1};
  bool BalloonAxes = true;
  bool LogDensityAbscissa = true;
  bool LogDensityOrdinates = true;
  int32_t RightOrdinateMode = 0;  // 0 "Coupled to left ordinate", 1 "Detached - full length", 2 lower half, 3 upper half
  int32_t Sizing = 1;             // 0 "To window", 1 "Aspect ratio"
  double AspectRatio = 0.5;       // height to width
  int32_t LegendOrientation = 0;
  int32_t HeaderAlignment = 0;
  int32_t UnitBrackets = 2;       // 0 "Hide units", 1 "Just units", 2 "Parentheses", 3 "Square brackets"
  bool ShowBodeType = true;
  bool XLegendsCentered = false;
  int32_t FrameWidth = 1;
  int32_t FrameType = 0;          // 0 "Line" .. 5 "Bump"
  std::array<TStyleAreaColorRec, 6> Areas = {{
      {1, {0, 0, 120}}, {1, {0, 0, 120}}, {1, {0, 0, 120}}, {0, {0, 0, 120}}, {0, {40, 240, 120}}, {0, {0, 0, 160}}}};
  std::array<TStyleGridLineRec, 9> GridLines = {{{0, 0, {0, 0, 100}},
                                                 {0, 0, {0, 0, 140}},
                                                 {0, 0, {0, 0, 140}},
                                                 {2, 0, {0, 0, 140}},
                                                 {0, 1, {80, 0, 80}},
                                                 {0, 1, {0, 0, 120}},
                                                 {0, 1, {80, 0, 120}},
                                                 {},
                                                 {}}};
  std::array<THSLColor, 5> LayoutColors = {{{0, 0, 80}, {160, 240, 120}, {0, 240, 120}, {40, 240, 120}, {80, 240, 120}}};
  friend bool operator==(const TStyleGraphLayoutRec&, const TStyleGraphLayoutRec&) = default;
};

// 2. Axis legends: eleven formats.
struct TStyleLegendCartesianRec {
  TGraphLegendFormatRec X, ZLeft, ZRight;
  friend bool operator==(const TStyleLegendCartesianRec&, const TStyleLegendCartesianRec&) = default;
};
struct TStyleLegendPolarRec {
  TGraphLegendFormatRec X, ZLeft, ZRight;
  friend bool operator==(const TStyleLegendPolarRec&, const TStyleLegendPolarRec&) = default;
};
struct TStyleLegendContourRec {
  TGraphLegendFormatRec X, Y, Z;
  friend bool operator==(const TStyleLegendContourRec&, const TStyleLegendContourRec&) = default;
};
struct TStyleLegendBallonRec {
  TGraphLegendFormatRec First, Second;
  friend bool operator==(const TStyleLegendBallonRec&, const TStyleLegendBallonRec&) = default;
};
// Decimals 3, unit type as given, empty text, not shown always.
TGraphLegendFormatRec ResetLegendFormat(int32_t UnitType = ut_SCI);
struct TStyleLegendsRec {
  bool EnforceLegends = false;  // "Enforce Units and Legends"
  TStyleLegendCartesianRec Cartesian{ResetLegendFormat(), ResetLegendFormat(), ResetLegendFormat()};
  TStyleLegendPolarRec Polar{ResetLegendFormat(ut_Degree), ResetLegendFormat(), ResetLegendFormat()};
  TStyleLegendContourRec Contour{ResetLegendFormat(), ResetLegendFormat(), ResetLegendFormat()};
  TStyleLegendBallonRec Balloon{ResetLegendFormat(ut_Degree), ResetLegendFormat()};
  friend bool operator==(const TStyleLegendsRec&, const TStyleLegendsRec&) = default;
};

// 3. Range levels.
struct TStyleRangeLevelsRec {
  double FixedDB = 50.0;       // "Fixed dB range"
  double FixedDecades = 2.5;   // "Fixed decades"
  friend bool operator==(const TStyleRangeLevelsRec&, const TStyleRangeLevelsRec&) = default;
};

// The default scaling of one axis.
struct TAxisScalingRec {
  int32_t BodeType = 0;    // display type of a value axis
  int32_t AxisType = 0;    // scale type; 0 none
  TAxisStepRec Step;
  double LigCenter = 0.0;  // "Lig center"
  double RangeMin = 0.0;
  double RangeMax = 0.0;
  friend bool operator==(const TAxisScalingRec&, const TAxisScalingRec&) = default;
};
void InitAxisScalingRec(TAxisScalingRec& Rec);
// Under enforced default ranges, the auto-range bit of an axis of scale type
// Scale: 0 when Default's range suits the scale (the style's range stays),
// else Bit (the data decide).
uint8_t EnforcedRangeAutoBit(const TAxisScalingRec& Default, int32_t Scale, uint8_t Bit);

// 4. Default ranges.
struct TStyleDefRangesRec {
  bool EnforceRanges = false;  // "Enforce Default Ranges"
  TAxisScalingRec CartesianX, CartesianZLeft, CartesianZRight;
  TAxisIsoRec CartesianZLeftIso, CartesianZRightIso;
  int32_t PolarRange = 0;      // 0 "Full", 1 first half, 2 second half
  TAxisScalingRec PolarZLeft, PolarZRight, ContourX, ContourY, ContourZ;
  TAxisIsoRec ContourYIso;
  TAxisScalingRec BalloonValue;
  friend bool operator==(const TStyleDefRangesRec&, const TStyleDefRangesRec&) = default;
};

// 5. Spacing; lengths in Unit, 0 = automatic.
struct TStyleSpacingRec {
  int32_t Unit = lu_Millimeter;
  double Spacer = 0.0;            // "Size of spacer"
  double LeftSpace = 0.0;         // number legends of the left axis
  double RightSpace = 0.0;        // the same for the right axis (Cartesian)
  double LevelLegendWidth = 0.0;  // contour level legend
  double TopSpace = 0.0;
  double BottomSpace = 0.0;
  friend bool operator==(const TStyleSpacingRec&, const TStyleSpacingRec&) = default;
};

// 6. Fonts. Groups: 0 numbers, 1 header, 2 axis legends, 3 marker, 4 curve legend list.
enum : int32_t { fg_Numbers = 0, fg_Header = 1, fg_AxisLegends = 2, fg_Marker = 3, fg_CurveLegends = 4 };
struct TStyleFontGroupRec {
  int32_t SizeDiff = 0;  // points added to the font size (not for the numbers)
  TFontStyles Style = 0;
  TColor Color = clBlack;
  bool AutoColor = true;  // "Automatic"
  friend bool operator==(const TStyleFontGroupRec&, const TStyleFontGroupRec&) = default;
};
struct TStyleGraphFontRec {
  std::string FontName = "Verdana";
  int32_t FontSize = 8;  // points
  bool DynGraph = true;          // size follows the graph size
  bool DynCurveLegends = true;   // the same for the curve legend list
  std::array<TStyleFontGroupRec, 5> Groups = {{{}, {2, 0, clBlack, true}, {}, {}, {}}};
  friend bool operator==(const TStyleGraphFontRec&, const TStyleGraphFontRec&) = default;
};

// 7. Curves.
const std::array<TStyleCurveColorRec, 12>& DefaultCurveColors();
struct TStyleCurveRec {
  int32_t PenStyleMain = 0;   // solid
  int32_t PenStylePhase = 1;  // dashed
  int32_t LineWidth = 1;
  bool ShowSymbols = false;
  int32_t SymbolDensity = 0;  // 0 "Narrow" .. 6 "Right"
  int32_t Outline = 0;        // 0 "Curve", 1 "Spikes", 2 "Bars", 3 "Editing"
  int32_t BarType = 0;        // 0 "Filled", 1 "Outlined"
  int32_t SpikeType = 0;
  bool BarsFromBottom = false;
  bool DimUnselected = false;
  std::array<TStyleCurveColorRec, 12> Colors = DefaultCurveColors();  // curve n takes entry n mod 12
  friend bool operator==(const TStyleCurveRec&, const TStyleCurveRec&) = default;
};

// 11. Values of a layout block of the oldest version, for the axes that upgrade old files.
struct TStyleLegacyValuesRec {
  bool Present = false;
  double OldRangeValue = 0.0;
  int32_t OldXAxisType = 0;
  int32_t OldZMode = 0;
  friend bool operator==(const TStyleLegacyValuesRec&, const TStyleLegacyValuesRec&) = default;
};

class TLayoutStyleSettings {
 public:
  TStyleGraphLayoutRec General;
  TStyleLegendsRec Legends;
  TStyleRangeLevelsRec RangeLevels;
  TStyleDefRangesRec DefRanges;
  TStyleSpacingRec Spacing;
  TStyleGraphFontRec Fonts;
  TStyleCurveRec Curves;
  double BalloonMergeAngle = 2.0;  // degrees
  TStyleContours Contours;
  TGraphUserIconsRec UserIcons;
  TStyleLegacyValuesRec LegacyValues;

  // Reset values; the spacing in the current layout unit; no colour-map file read.
  TLayoutStyleSettings();

  // Records 1 to 8 to their reset values (spacing in the current layout unit),
  // then the contour settings' reset. User icons and legacy values stay.
  void Reset();

  // Valid (kind, axis) pairs copy the record into Out and answer true; others leave Out.
  bool GetAxisScaling(int32_t GraphKind, int32_t Axis, TAxisScalingRec& Out) const;
  bool GetIsoGrid(int32_t GraphKind, int32_t Axis, TAxisIsoRec& Out) const;
  // The stored scaling of a pair, or null.
  TAxisScalingRec* AxisScaling(int32_t GraphKind, int32_t Axis);
  const TAxisScalingRec* AxisScaling(int32_t GraphKind, int32_t Axis) const {
    return const_cast<TLayoutStyleSettings*>(this)->AxisScaling(GraphKind, Axis);
  }
  TAxisIsoRec* IsoGrid(int32_t GraphKind, int32_t Axis);
  const TAxisIsoRec* IsoGrid(int32_t GraphKind, int32_t Axis) const {
    return const_cast<TLayoutStyleSettings*>(this)->IsoGrid(GraphKind, Axis);
  }
  // Set ignores an invalid pair; Get gives the reset format for one.
  void SetLegendFormat(int32_t GraphKind, int32_t Axis, const TGraphLegendFormatRec& Format);
  void GetLegendFormat(int32_t GraphKind, int32_t Axis, TGraphLegendFormatRec& Out) const;
  TGraphLegendFormatRec* LegendFormat(int32_t GraphKind, int32_t Axis);
  const TGraphLegendFormatRec* LegendFormat(int32_t GraphKind, int32_t Axis) const {
    return const_cast<TLayoutStyleSettings*>(this)->LegendFormat(GraphKind, Axis);
  }

  int32_t GetSpacerPixels() const;
  void GetLegendMarginsPixels(TRect& Out) const;  // left, top, right, bottom spaces
  int32_t GetLevelLegendWidthPixels() const;
  // Group 0: the font size; groups 1..4: plus the group's difference. A group
  // outside 0..4 raises ERangeError, a sum beyond 32 bits EIntOverflow.
  int32_t GetFontSizeOfGroup(int32_t Group) const;
  // The colour entry of curve n (n mod 12).
  const TStyleCurveColorRec& CurveColorOf(int32_t CurveNumber) const;

  // After this style was taken over from a graph of SourceKind by one of
  // TargetKind: the settings the source used for its kind go to the target kind.
  void TransferKindSettings(int32_t SourceKind, int32_t TargetKind);

  // Empties both pictures, then decodes each icon that holds data by its kind
  // (bitmap, icon, JPEG, PNG). A metafile icon keeps its data and kind but gives
  // no picture here; another kind is set to 0. Any decoding failure leaves both
  // pictures empty and is not passed on. (Defined in the Qt part of the library.)
  void LoadUserIconPictures(TUserIconPicture& Picture1, TUserIconPicture& Picture2);

  bool IsSameAs(const TLayoutStyleSettings& Other) const;
  // Three-way merge: a field takes New's value where it equals Old's. Partial
  // false copies the colour fields, spacing, fonts and the balloon merge angle
  // from New outright.
  void MergeFromAncestor(const TLayoutStyleSettings& New, const TLayoutStyleSettings& Old, bool Partial);
};

// A full copy of Style into GraphStyle (CopyFrom with its identity), after
// which GraphStyle's own legends and default ranges are put back unless included.
template <class TStyle>
void AssignStyleKeepingParts(TStyle& GraphStyle, const TStyle& Style, bool IncludeLegends, bool IncludeRanges) {
  const TStyleLegendsRec KeptLegends = GraphStyle.Legends;
  const TStyleDefRangesRec KeptRanges = GraphStyle.DefRanges;
  CopyFrom(GraphStyle, Style, false);
  if (!IncludeLegends) GraphStyle.Legends = KeptLegends;
  if (!IncludeRanges) GraphStyle.DefRanges = KeptRanges;
}

}  // namespace kelo
