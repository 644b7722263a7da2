/*
 * Stores and loads the settings of a layout style as one versioned block made of nested blocks,
 * one for each group of settings. Every Write function has a reader that takes the fields in the
 * same order; fields added later stand at the end of their block and are read only from the
 * version that introduced them. Settings from version 1 are completed from a legacy record, which
 * is still written to hold its place in the stream. Loading works on a copy of the settings, so
 * the style takes them over only after the last block has been read.
 */
#include "graph/style/graph_style_layout.h"

#include <algorithm>
#include <cmath>

#include "foundation/stream/streamer.h"
#include "graph/axes/axis_streams.h"

namespace kelo {

namespace {

constexpr int32_t AreaCountWritten = 5;  // the sixth area follows the five on its own

// ---- colours

void WriteHSL(const THSLColor& C, TQStreamer& S) {
  S.WriteByte(C.Hue);
  S.WriteByte(C.Saturation);
  S.WriteByte(C.Lightness);
}

void ReadHSL(TQStreamer& S, THSLColor& C) {
  S.ReadByte(C.Hue);
  S.ReadByte(C.Saturation);
  S.ReadByte(C.Lightness);
}

void WriteArea(const TStyleAreaColorRec& A, TQStreamer& S) {
  S.WriteInteger(A.PaintType);
  WriteHSL(A.Color, S);
}

void ReadArea(TQStreamer& S, TStyleAreaColorRec& A, int32_t MinVer = 0) {
  // A block older than MinVer does not hold this area; nothing is read and A keeps its value.
  if (!S.IsBlockVersionInRange(MinVer, 0)) return;
  S.ReadInteger(A.PaintType);
  ReadHSL(S, A.Color);
}

// A stored count clamped to 0..Capacity; the block end skips the entries beyond.
int32_t ReadCapacityCount(TQStreamer& S, int32_t Capacity) {
  int32_t Count = 0;
  S.ReadInteger(Count);
  // With room for 16 entries, a stored 40 becomes 16 and a stored -3 becomes 0, so the loops of
  // the callers stay inside their arrays.
  return std::clamp(Count, 0, Capacity);
}

// ---- general record

void WriteGeneral(const TStyleGraphLayoutRec& G, TQStreamer& S) {
  // A new field belongs at the end of this block, with a higher version here and the same number
  // in ReadGeneral; a field put in between would shift all that follows in older streams.
  S.WriteBlockBegin(6);
  S.WriteInteger(G.GridStyle[0]);
  S.WriteInteger(G.GridStyle[1]);
  S.WriteInteger(G.GridStyle[2]);
  S.WriteInteger(G.Sizing);
  S.WriteDouble(G.AspectRatio);
  S.WriteInteger(G.FrameType);
  S.WriteInteger(G.FrameWidth);
  S.WriteInteger(G.LegendOrientation);
  S.WriteInteger(G.HeaderAlignment);

  // The areas have a block of their own with its own version, so they can grow without touching
  // the fields after them.
  S.WriteBlockBegin(2);
  S.WriteInteger(AreaCountWritten);
  for (int32_t i = 0; i < AreaCountWritten; ++i) WriteArea(G.Areas[i], S);
  // Not included in the count of five: it came with version 2 of this inner block, and the reader
  // asks for that version.
  WriteArea(G.Areas[5], S);
  S.WriteBlockEnd();

  S.WriteBlockBegin(1);
  // The count goes in front of the entries so that a reader with a smaller or larger array can
  // still find its way.
  S.WriteInteger(static_cast<int32_t>(G.GridLines.size()));
  for (const TStyleGridLineRec& L : G.GridLines) {
    S.WriteInteger(L.LineStyle);
    S.WriteInteger(L.PaintType);
    WriteHSL(L.Color, S);
  }
  S.WriteBlockEnd();

  S.WriteBlockBegin(1);
  S.WriteInteger(static_cast<int32_t>(G.LayoutColors.size()));
  for (const THSLColor& C : G.LayoutColors) WriteHSL(C, S);
  S.WriteBlockEnd();

  S.WriteInteger(G.UnitBrackets);
  S.WriteBoolean(G.ShowBodeType);
  S.WriteBoolean(G.LogDensityAbscissa);
  S.WriteBoolean(G.LogDensityOrdinates);
  S.WriteInteger(G.RightOrdinateMode);
  S.WriteBoolean(G.XLegendsCentered);
  S.WriteInteger(G.GridStyle[4]);
  S.WriteBoolean(G.BalloonAxes);
  S.WriteBlockEnd();
}

void ReadGeneral(TQStreamer& S, TStyleGraphLayoutRec& G) {
  S.ReadBlockBegin(6);
  S.ReadInteger(G.GridStyle[0]);
  S.ReadInteger(G.GridStyle[1]);
  S.ReadInteger(G.GridStyle[2]);
  S.ReadInteger(G.Sizing);
  S.ReadDouble(G.AspectRatio);
  S.ReadInteger(G.FrameType);
  S.ReadInteger(G.FrameWidth);
  S.ReadInteger(G.LegendOrientation);
  S.ReadInteger(G.HeaderAlignment);

  S.ReadBlockBegin(2);
  S.SkipReserved(4);  // the count: always five entries, then the sixth by version
  for (int32_t i = 0; i < AreaCountWritten; ++i) ReadArea(S, G.Areas[i]);
  ReadArea(S, G.Areas[5], 2);
  S.ReadBlockEnd();

  S.ReadBlockBegin(1);
  const int32_t Lines = ReadCapacityCount(S, static_cast<int32_t>(G.GridLines.size()));
  // When fewer entries are stored than the array holds, the rest keep the values they had before
  // loading.
  for (int32_t i = 0; i < Lines; ++i) {
    S.ReadInteger(G.GridLines[i].LineStyle);
    S.ReadInteger(G.GridLines[i].PaintType);
    ReadHSL(S, G.GridLines[i].Color);
  }
  S.ReadBlockEnd();

  S.ReadBlockBegin(1);
  const int32_t Colors = ReadCapacityCount(S, static_cast<int32_t>(G.LayoutColors.size()));
  for (int32_t i = 0; i < Colors; ++i) ReadHSL(S, G.LayoutColors[i]);
  S.ReadBlockEnd();

  // The number behind each field is the block version from which it is stored. A version 3 stream,
  // for instance, holds the fields up to LogDensityOrdinates, and the later ones are not read from
  // it.
  S.ReadInteger(G.UnitBrackets, 2);
  S.ReadBoolean(G.ShowBodeType, 2);
  S.ReadBoolean(G.LogDensityAbscissa, 3);
  S.ReadBoolean(G.LogDensityOrdinates, 3);
  S.ReadInteger(G.RightOrdinateMode, 4);
  S.ReadBoolean(G.XLegendsCentered, 5);
  S.ReadInteger(G.GridStyle[4], 6);
  S.ReadBoolean(G.BalloonAxes, 6);
  S.ReadBlockEnd();
}

// ---- legacy layout record

TStyleLegacyLayoutRec LegacyOf(const TLayoutStyleSettings& L) {
  // Rebuilds the old record from the present settings at each save. Members not set here are
  // written with the record's default values.
  TStyleLegacyLayoutRec R;
  R.LogDensityAbscissa = L.General.LogDensityAbscissa;
  R.LogDensityOrdinates = L.General.LogDensityOrdinates;
  // The old record has one number of decimals for each axis letter, so a single format speaks for
  // all: Cartesian for X and Z, contour for Y.
  R.XDecimals = L.Legends.Cartesian.X.Decimals;
  R.ZDecimals = L.Legends.Cartesian.ZLeft.Decimals;
  R.YDecimals = L.Legends.Contour.Y.Decimals;
  // One decade is 20 dB, so 3 decades are stored as 60; ConvertFromLegacy turns them back with the
  // factor 0.05.
  R.RangeValue = L.RangeLevels.FixedDecades * 20.0;
  return R;
}

void WriteLegacy(const TStyleLegacyLayoutRec& R, TQStreamer& S) {
  S.WriteBlockBegin(1);
  // The range values form a block inside the record's block, and ReadLegacy has to open and close
  // both at the same places.
  S.WriteBlockBegin(1);
  S.WriteInteger(R.LegacyA);
  S.WriteInteger(R.LegacyB);
  S.WriteInteger(R.LegacyC);
  S.WriteDouble(R.RangeValue);
  S.WriteDouble(R.OldRangeValue);
  S.WriteBlockEnd();
  S.WriteInteger(R.OldXAxisType);
  S.WriteInteger(R.OldZMode);
  S.WriteBoolean(R.LogDensityAbscissa);
  S.WriteBoolean(R.LogDensityOrdinates);
  // LegacyFlag2 stands before LegacyFlag1 in the stream; swapping them on one side would exchange
  // their values.
  S.WriteBoolean(R.LegacyFlag2);
  S.WriteBoolean(R.LegacyFlag1);
  S.WriteInteger(R.XDecimals);
  S.WriteInteger(R.YDecimals);
  S.WriteInteger(R.ZDecimals);
  S.WriteBlockEnd();
}

void ReadLegacy(TQStreamer& S, TStyleLegacyLayoutRec& R) {
  S.ReadBlockBegin(1);
  S.ReadBlockBegin(1);
  S.ReadInteger(R.LegacyA);
  S.ReadInteger(R.LegacyB);
  S.ReadInteger(R.LegacyC);
  S.ReadDouble(R.RangeValue);
  S.ReadDouble(R.OldRangeValue);
  S.ReadBlockEnd();
  S.ReadInteger(R.OldXAxisType);
  S.ReadInteger(R.OldZMode);
  S.ReadBoolean(R.LogDensityAbscissa);
  S.ReadBoolean(R.LogDensityOrdinates);
  S.ReadBoolean(R.LegacyFlag2);
  S.ReadBoolean(R.LegacyFlag1);
  S.ReadInteger(R.XDecimals);
  S.ReadInteger(R.YDecimals);
  S.ReadInteger(R.ZDecimals);
  S.ReadBlockEnd();
}

// Spreads the few old values over the newer settings: one X value goes to the Cartesian, polar and
// contour formats, one Z value to five formats. Everything else in L stays as it is.
void ConvertFromLegacy(const TStyleLegacyLayoutRec& R, TLayoutStyleSettings& L) {
  L.General.LogDensityAbscissa = R.LogDensityAbscissa;
  L.General.LogDensityOrdinates = R.LogDensityOrdinates;
  for (TGraphLegendFormatRec* F : {&L.Legends.Cartesian.X, &L.Legends.Polar.X, &L.Legends.Contour.X})
    F->Decimals = R.XDecimals;
  for (TGraphLegendFormatRec* F : {&L.Legends.Cartesian.ZLeft, &L.Legends.Cartesian.ZRight, &L.Legends.Polar.ZLeft,
                                   &L.Legends.Polar.ZRight, &L.Legends.Contour.Z})
    F->Decimals = R.ZDecimals;
  L.Legends.Contour.Y.Decimals = R.YDecimals;
  // The old range is in dB and is kept in both units, so 50 gives FixedDB 50 and FixedDecades 2.5.
  L.RangeLevels.FixedDB = R.RangeValue;
  L.RangeLevels.FixedDecades = R.RangeValue * 0.05;
  // The remaining old values are not converted here but carried along, and Present tells that they
  // were really read from a stream.
  L.LegacyValues.Present = true;
  L.LegacyValues.OldRangeValue = R.OldRangeValue;
  L.LegacyValues.OldXAxisType = R.OldXAxisType;
  L.LegacyValues.OldZMode = R.OldZMode;
}

// ---- spacing, fonts, removed record

void WriteSpacing(const TStyleSpacingRec& P, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteInteger(P.Unit);
  S.WriteDouble(P.Spacer);
  S.WriteDouble(P.LeftSpace);
  S.WriteDouble(P.TopSpace);
  S.WriteDouble(P.RightSpace);
  S.WriteDouble(P.BottomSpace);
  S.WriteDouble(P.LevelLegendWidth);
  S.WriteBlockEnd();
}

void ReadSpacing(TQStreamer& S, TStyleSpacingRec& P) {
  S.ReadBlockBegin(1);
  S.ReadInteger(P.Unit);
  S.ReadDouble(P.Spacer);
  S.ReadDouble(P.LeftSpace);
  S.ReadDouble(P.TopSpace);
  S.ReadDouble(P.RightSpace);
  S.ReadDouble(P.BottomSpace);
  S.ReadDouble(P.LevelLegendWidth);
  S.ReadBlockEnd();
  // A damaged spacing would overflow the pixel arithmetic of every layout pass.
  for (double v : {P.Spacer, P.LeftSpace, P.TopSpace, P.RightSpace, P.BottomSpace, P.LevelLegendWidth})
    if (!(std::fabs(v) <= 1.0e5)) RaiseStreamReadError();
}

void WriteFontGroup(const TStyleFontGroupRec& G, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteInteger(G.SizeDiff);
  WriteFontStyles(G.Style, S);
  S.WriteBoolean(G.AutoColor);
  S.WriteColor(G.Color);
  S.WriteBlockEnd();
}

void ReadFontGroup(TQStreamer& S, TStyleFontGroupRec& G) {
  S.ReadBlockBegin(1);
  S.ReadInteger(G.SizeDiff);
  ReadFontStyles(S, G.Style);
  S.ReadBoolean(G.AutoColor);
  S.ReadColor(G.Color);
  S.ReadBlockEnd();
  // A size difference of 100 or more counts as none: 99 stays, 100 becomes 0. Negative differences
  // are not touched.
  if (G.SizeDiff >= 100) G.SizeDiff = 0;
}

void WriteFonts(const TStyleGraphFontRec& F, TQStreamer& S) {
  S.WriteBlockBegin(2);
  S.WriteString(F.FontName);
  S.WriteInteger(F.FontSize);
  S.WriteBoolean(F.DynGraph);
  S.WriteBoolean(F.DynCurveLegends);
  // Groups are stored in array order, while the reader takes all those before fg_CurveLegends
  // first and then that one by version, so fg_CurveLegends must remain the last group.
  for (const TStyleFontGroupRec& G : F.Groups) WriteFontGroup(G, S);
  S.WriteBlockEnd();
}

void ReadFonts(TQStreamer& S, TStyleGraphFontRec& F) {
  const int32_t v = S.ReadBlockBegin(2);
  S.ReadString(F.FontName);
  S.ReadInteger(F.FontSize);
  S.ReadBoolean(F.DynGraph);
  S.ReadBoolean(F.DynCurveLegends);
  for (int32_t g = 0; g < fg_CurveLegends; ++g) ReadFontGroup(S, F.Groups[g]);
  // Must come after the loop, because an older stream gets this group as a copy of the axis
  // legends group just read.
  if (v >= 2)
    ReadFontGroup(S, F.Groups[fg_CurveLegends]);
  else
    F.Groups[fg_CurveLegends] = F.Groups[fg_AxisLegends];  // the list used the axis legends' font
  S.ReadBlockEnd();
}

// Fills the place of a record that has no settings any more: twice 4 reserved bytes and a block of
// 32, that is 72 reserved bytes besides the block marks. The sizes must match those in
// SkipRemovedRecord, or the curves after it would be misread.
void WriteRemovedRecord(TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteReserved(4);
  S.WriteBlockBegin(1);
  S.WriteReserved(32);
  S.WriteBlockEnd();
  S.WriteReserved(4);
  S.WriteBlockBegin(1);
  S.WriteReserved(32);
  S.WriteBlockEnd();
  S.WriteBlockEnd();
}

// Read through field by field: skipping the block whole would count as newer data.
void SkipRemovedRecord(TQStreamer& S) {
  S.ReadBlockBegin(1);
  S.SkipReserved(4);
  S.ReadBlockBegin(1);
  S.SkipReserved(32);
  S.ReadBlockEnd();
  S.SkipReserved(4);
  S.ReadBlockBegin(1);
  S.SkipReserved(32);
  S.ReadBlockEnd();
  S.ReadBlockEnd();
}

// ---- curves, user icons

void WriteCurves(const TStyleCurveRec& C, TQStreamer& S) {
  S.WriteBlockBegin(3);
  S.WriteInteger(C.PenStyleMain);
  S.WriteInteger(C.PenStylePhase);
  S.WriteInteger(C.LineWidth);
  S.WriteBoolean(C.ShowSymbols);
  S.WriteInteger(C.Outline);
  // The colour list sits in an inner block, so surplus entries can be passed over without losing
  // SymbolDensity and the fields behind it.
  S.WriteBlockBegin(1);
  S.WriteInteger(static_cast<int32_t>(C.Colors.size()));
  for (const TStyleCurveColorRec& E : C.Colors) {
    S.WriteInteger(E.Symbol);
    WriteHSL(E.Color, S);
  }
  S.WriteBlockEnd();
  S.WriteInteger(C.SymbolDensity);
  S.WriteBoolean(C.DimUnselected);
  S.WriteInteger(C.BarType);
  S.WriteInteger(C.SpikeType);
  S.WriteBoolean(C.BarsFromBottom);
  S.WriteBlockEnd();
}

void ReadCurves(TQStreamer& S, TStyleCurveRec& C) {
  S.ReadBlockBegin(3);
  S.ReadInteger(C.PenStyleMain);
  S.ReadInteger(C.PenStylePhase);
  S.ReadInteger(C.LineWidth);
  S.ReadBoolean(C.ShowSymbols);
  S.ReadInteger(C.Outline);
  S.ReadBlockBegin(1);
  const int32_t Count = ReadCapacityCount(S, static_cast<int32_t>(C.Colors.size()));
  for (int32_t i = 0; i < Count; ++i) {
    S.ReadInteger(C.Colors[i].Symbol);
    ReadHSL(S, C.Colors[i].Color);
  }
  S.ReadBlockEnd();
  // Symbol density and dimming came with version 2, the bar and spike settings with version 3.
  S.ReadInteger(C.SymbolDensity, 2);
  S.ReadBoolean(C.DimUnselected, 2);
  S.ReadInteger(C.BarType, 3);
  S.ReadInteger(C.SpikeType, 3);
  S.ReadBoolean(C.BarsFromBottom, 3);
  S.ReadBlockEnd();
}

void WriteIconData(const std::vector<uint8_t>& Data, TQStreamer& S) {
  S.WriteInteger(static_cast<int32_t>(Data.size()));
  // Empty data is stored as a zero count alone; there is no buffer to hand over then.
  if (!Data.empty()) S.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

void ReadIconData(TQStreamer& S, std::vector<uint8_t>& Data) {
  int32_t Size = 0;
  S.ReadInteger(Size);
  // A negative size would become a huge number in the cast to size_t below.
  if (Size < 0) RaiseStreamReadError();
  // Asked before the vector is sized, so that a damaged count is met before up to 2 GB are
  // allocated for it.
  S.CheckReadable(Size);
  Data.assign(static_cast<size_t>(Size), 0);
  if (Size > 0) S.ReadBuffer(Data.data(), Size);
}

void WriteUserIcons(const TGraphUserIconsRec& U, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteBoolean(U.ShowIcon);
  S.WriteBoolean(U.Transparent);
  S.WriteInteger(U.Corner);
  S.WriteString(U.FileName1);
  S.WriteInteger(U.Kind1);
  WriteIconData(U.Data1, S);
  S.WriteString(U.FileName2);
  S.WriteInteger(U.Kind2);
  WriteIconData(U.Data2, S);
  S.WriteBlockEnd();
}

void ReadUserIcons(TQStreamer& S, TGraphUserIconsRec& U) {
  S.ReadBlockBegin(1);
  S.ReadBoolean(U.ShowIcon);
  S.ReadBoolean(U.Transparent);
  S.ReadInteger(U.Corner);
  S.ReadString(U.FileName1);
  S.ReadInteger(U.Kind1);
  ReadIconData(S, U.Data1);
  S.ReadString(U.FileName2);
  S.ReadInteger(U.Kind2);
  ReadIconData(S, U.Data2);
  S.ReadBlockEnd();
}

// ---- legends

void WriteLegendFormat(const TGraphLegendFormatRec& F, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteInteger(F.UnitType);
  S.WriteInteger(F.Decimals);
  S.WriteString(F.LegendText);
  S.WriteBoolean(F.ShowAlways);
  S.WriteBlockEnd();
}

void ReadLegendFormat(TQStreamer& S, TGraphLegendFormatRec& F) {
  S.ReadBlockBegin(1);
  S.ReadInteger(F.UnitType);
  S.ReadInteger(F.Decimals);
  S.ReadString(F.LegendText);
  S.ReadBoolean(F.ShowAlways);
  S.ReadBlockEnd();
}

// The nine formats stored first, in their stored order.
template <class TLegends>
auto NineFormats(TLegends& L) {
  // Writer and reader share this one list, so their orders cannot drift apart. A const record
  // yields const pointers for writing, any other yields pointers that can be read into. Reordering
  // the list would make existing streams load into the wrong formats.
  return std::array{&L.Cartesian.X, &L.Cartesian.ZLeft, &L.Cartesian.ZRight, &L.Polar.X, &L.Polar.ZLeft,
                    &L.Polar.ZRight, &L.Contour.X,     &L.Contour.Y,        &L.Contour.Z};
}

void WriteLegends(const TStyleLegendsRec& L, TQStreamer& S) {
  S.WriteBlockBegin(3);
  for (const TGraphLegendFormatRec* F : NineFormats(L)) WriteLegendFormat(*F, S);
  // The balloon formats stand behind this flag and not in NineFormats, because they were added in
  // version 3 and older streams end before them.
  S.WriteBoolean(L.EnforceLegends);
  WriteLegendFormat(L.Balloon.First, S);
  WriteLegendFormat(L.Balloon.Second, S);
  S.WriteBlockEnd();
}

void ReadLegends(TQStreamer& S, TStyleLegendsRec& L) {
  const int32_t v = S.ReadBlockBegin(3);
  for (TGraphLegendFormatRec* F : NineFormats(L)) ReadLegendFormat(S, *F);
  // Older streams set the flag to false explicitly: the record starts as a copy of the style's
  // present settings, where it may be true.
  if (v >= 2)
    S.ReadBoolean(L.EnforceLegends);
  else
    L.EnforceLegends = false;
  // Before version 3 the balloon formats are not stored and keep the values from before loading.
  if (v >= 3) {
    ReadLegendFormat(S, L.Balloon.First);
    ReadLegendFormat(S, L.Balloon.Second);
  }
  S.ReadBlockEnd();
}

// ---- default ranges

void WriteScaling(const TAxisScalingRec& A, TQStreamer& S) {
  S.WriteBlockBegin(2);
  S.WriteInteger(A.BodeType);
  S.WriteInteger(A.AxisType);
  S.WriteDouble(A.RangeMin);
  S.WriteDouble(A.RangeMax);
  // 16 bytes are held free in the middle of the block; the reader must skip the same number or
  // LigCenter would be read from the wrong place.
  S.WriteReserved(16);
  S.WriteDouble(A.LigCenter);
  WriteStepRec(A.Step, S);
  S.WriteReserved(1);
  S.WriteBlockEnd();
}

void ReadScaling(TQStreamer& S, TAxisScalingRec& A) {
  S.ReadBlockBegin(2);
  S.ReadInteger(A.BodeType);
  S.ReadInteger(A.AxisType);
  S.ReadDouble(A.RangeMin);
  S.ReadDouble(A.RangeMax);
  S.SkipReserved(16);
  S.ReadDouble(A.LigCenter);
  ReadStepRec(S, A.Step);
  // This closing byte exists from version 2 on; in a version 1 block there is nothing to skip.
  S.SkipReserved(1, 2);
  S.ReadBlockEnd();
}

void WriteDefRanges(const TStyleDefRangesRec& D, TQStreamer& S) {
  S.WriteBlockBegin(4);
  WriteScaling(D.CartesianX, S);
  WriteScaling(D.CartesianZLeft, S);
  WriteScaling(D.CartesianZRight, S);
  WriteIsoRec(D.CartesianZLeftIso, S);
  WriteIsoRec(D.CartesianZRightIso, S);
  S.WriteInteger(D.PolarRange);
  // The order of this list is the stored order and has to be the same in ReadDefRanges.
  for (const TAxisScalingRec* A : {&D.PolarZLeft, &D.PolarZRight, &D.ContourX, &D.ContourY, &D.ContourZ})
    WriteScaling(*A, S);
  WriteIsoRec(D.ContourYIso, S);
  S.WriteReserved(1);
  S.WriteBoolean(D.EnforceRanges);
  WriteScaling(D.BalloonValue, S);
  S.WriteBlockEnd();
}

void ReadDefRanges(TQStreamer& S, TStyleDefRangesRec& D) {
  const int32_t v = S.ReadBlockBegin(4);
  ReadScaling(S, D.CartesianX);
  ReadScaling(S, D.CartesianZLeft);
  ReadScaling(S, D.CartesianZRight);
  ReadIsoRec(S, D.CartesianZLeftIso);
  ReadIsoRec(S, D.CartesianZRightIso);
  S.ReadInteger(D.PolarRange);
  for (TAxisScalingRec* A : {&D.PolarZLeft, &D.PolarZRight, &D.ContourX, &D.ContourY, &D.ContourZ})
    ReadScaling(S, *A);
  ReadIsoRec(S, D.ContourYIso);
  // The end of the block grew in steps: the reserved byte in version 2, EnforceRanges in version 3
  // and the balloon scaling in version 4.
  S.SkipReserved(1, 2);
  // As with the legends, an older stream switches the flag off instead of leaving the value from
  // before loading.
  if (v >= 3)
    S.ReadBoolean(D.EnforceRanges);
  else
    D.EnforceRanges = false;
  if (v >= 4) ReadScaling(S, D.BalloonValue);
  S.ReadBlockEnd();
}

// ---- the layout block

void WriteLayout(const TLayoutStyleSettings& L, TQStreamer& S) {
  S.WriteBlockBegin(LayoutBlockVersion);
  WriteGeneral(L.General, S);
  // Still written in the present version because the reader expects the record between the general
  // and the spacing blocks, whatever the version.
  WriteLegacy(LegacyOf(L), S);
  WriteSpacing(L.Spacing, S);
  WriteFonts(L.Fonts, S);
  WriteRemovedRecord(S);
  WriteCurves(L.Curves, S);
  L.Contours.SaveToStream(S);
  WriteUserIcons(L.UserIcons, S);
  WriteLegends(L.Legends, S);
  WriteDefRanges(L.DefRanges, S);
  // Range levels and the balloon angle each get a block of their own, which lets either gain
  // fields later without a new version of the whole layout block.
  S.WriteBlockBegin(1);
  S.WriteDouble(L.RangeLevels.FixedDB);
  S.WriteDouble(L.RangeLevels.FixedDecades);
  S.WriteBlockEnd();
  S.WriteBlockBegin(1);
  S.WriteDouble(L.BalloonMergeAngle);
  S.WriteBlockEnd();
  S.WriteBlockEnd();
}

void ReadLayout(TQStreamer& S, TLayoutStyleSettings& L) {
  // Always read, since the record is in every version, but used for version 1 alone.
  TStyleLegacyLayoutRec Legacy;
  const int32_t v = S.ReadBlockBegin(LayoutBlockVersion);
  ReadGeneral(S, L.General);
  ReadLegacy(S, Legacy);
  ReadSpacing(S, L.Spacing);
  ReadFonts(S, L.Fonts);
  SkipRemovedRecord(S);
  ReadCurves(S, L.Curves);
  L.Contours.LoadFromStream(S);
  ReadUserIcons(S, L.UserIcons);
  // A version 1 stream ends after the user icons. Its default ranges and balloon angle therefore
  // stay as they were in L, while decimals and range levels come from the legacy record.
  if (v > 1) {
    ReadLegends(S, L.Legends);
    ReadDefRanges(S, L.DefRanges);
    S.ReadBlockBegin(1);
    S.ReadDouble(L.RangeLevels.FixedDB);
    S.ReadDouble(L.RangeLevels.FixedDecades);
    S.ReadBlockEnd();
  }
  if (v > 2) {
    S.ReadBlockBegin(1);
    S.ReadDouble(L.BalloonMergeAngle);
    S.ReadBlockEnd();
  }
  S.ReadBlockEnd();
  // Done last and for version 1 only: later versions have just read these settings in full, and
  // the coarser old values would overwrite them.
  if (v == 1) ConvertFromLegacy(Legacy, L);
}

}  // namespace

TGraphStyle_Layout::TGraphStyle_Layout(std::string AName) : TGraphStyle_Base(gst_Layout, std::move(AName)) {}

void TGraphStyle_Layout::Reset() {
  TGraphStyle_Base::Reset();
  TLayoutStyleSettings::Reset();
}

void TGraphStyle_Layout::MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) {
  TGraphStyle_Base::MergeFromAncestor(New, Old, Partial);
  const auto* N = dynamic_cast<const TGraphStyle_Layout*>(&New);
  const auto* O = dynamic_cast<const TGraphStyle_Layout*>(&Old);
  // The base has merged the names by now. The settings follow only if both ancestor states are
  // layout styles; otherwise they stay unchanged.
  if (N != nullptr && O != nullptr) TLayoutStyleSettings::MergeFromAncestor(*N, *O, Partial);
}

// Names, stamps and ancestors do not count: two layouts with different names are the same if their
// settings agree.
bool TGraphStyle_Layout::IsSameAs(const TGraphStyle_Base& Other) const {
  if (!TGraphStyle_Base::IsSameAs(Other)) return false;
  const auto* O = dynamic_cast<const TGraphStyle_Layout*>(&Other);
  return O != nullptr && TLayoutStyleSettings::IsSameAs(*O);
}

void TGraphStyle_Layout::SaveToStream(TQStreamer& S) const {
  TGraphStyle_Base::SaveToStream(S);
  // The style is passed as its settings base, so WriteLayout sees none of the identity;
  // SaveToStream of the base has already dealt with that.
  WriteLayout(*this, S);
}

void TGraphStyle_Layout::LoadFromStream(TQStreamer& S) {
  // Read into a copy so that a damaged stream leaves the style whole.
  const TIdentity Kept = GetIdentity();
  // Starts from the present settings, not from defaults, so whatever an older stream does not hold
  // keeps its current value.
  TLayoutStyleSettings Settings = *this;
  try {
    TGraphStyle_Base::LoadFromStream(S);
    ReadLayout(S, Settings);
  } catch (...) {
    SetIdentity(Kept);
    throw;
  }
  // Replaces the settings part alone. The identity needs no such step, as the base has read it
  // directly into this style.
  static_cast<TLayoutStyleSettings&>(*this) = std::move(Settings);
}

}  // namespace kelo
