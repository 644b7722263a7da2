/*
 * Writes and reads the axis records as nested, versioned blocks whose fields carry no names, so a
 * reader must take them in exactly the writer's order. Small step, iso and range routines build up
 * the x, y and value axis blocks, and the pair routines combine whole blocks. Writers produce the
 * current layout only; readers use the stored version to pass over what an older block lacks,
 * which leaves the caller's values in place. The value axis reader converts old settings after
 * closing its block, because those steps combine fields from several places in it.
 */
#include "graph/axes/axis_streams.h"

#include <cmath>

#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

// Display types whose rounding mode is stored (the Amplitude log types are not).
constexpr std::array<int32_t, 8> RoundingStoreOrder{0, 4, 1, 5, 3, 6, 7, 9};

// The pair only borrows the stream form of a range: Min carries NegMax and Max carries PosMin, so
// it is not an interval to test or sort.
TRange LogEndsPair(const TAxisLogEnds& E) { return TRange{E.NegMax, E.PosMin}; }
TAxisLogEnds PairLogEnds(const TRange& R) { return TAxisLogEnds{R.Min, R.Max}; }

// LinStep and RoundingMode go out twice: first on their own, where blocks before version 5 hold
// them, then again inside the step record.
void WriteXAxisFields(const TXAxisStoredRec& R, TQStreamer& S) {
  S.WriteDouble(R.Step.LinStep);
  S.WriteInteger(R.Step.RoundingMode);
  S.WriteRange(R.LinRange);
  WriteCountedRangeList(R.LinHistory, S);
  S.WriteRange(LogEndsPair(R.LogEnds));
  WriteCountedRangeList(R.LogHistory, S);
  WriteStepRec(R.Step, S);
}

void ReadXAxisFields(TQStreamer& S, int32_t v, TXAxisStoredRec& R) {
  S.ReadDouble(R.Step.LinStep);
  S.ReadInteger(R.Step.RoundingMode);
  S.ReadRange(R.LinRange);
  ReadCountedRangeList(S, R.LinHistory);
  S.SkipReserved(4, 2, 2);
  // Older blocks hold no log ends or log history; reading them anyway would consume bytes that
  // belong to whatever follows.
  if (v >= 4) {
    TRange Ends = LogEndsPair(R.LogEnds);
    S.ReadRange(Ends);
    R.LogEnds = PairLogEnds(Ends);
    ReadCountedRangeList(S, R.LogHistory);
  }
  // Being read last, the step record replaces the LinStep and RoundingMode taken at the start;
  // below version 5 those first two values stand.
  if (v >= 5) ReadStepRec(S, R.Step);
}

}  // namespace

// ---- records

void WriteStepRec(const TAxisStepRec& R, TQStreamer& S) {
  S.WriteBlockBegin(2);
  S.WriteDouble(R.LinStep);
  S.WriteInteger(R.LogStepKind);
  S.WriteInteger(R.IsoBandKind);
  S.WriteReserved(4);
  S.WriteInteger(R.RoundingMode);
  S.WriteDouble(R.Ratio);
  S.WriteBlockEnd();
}

void ReadStepRec(TQStreamer& S, TAxisStepRec& R) {
  S.ReadBlockBegin(2);
  S.ReadDouble(R.LinStep);
  S.ReadInteger(R.LogStepKind);
  S.ReadInteger(R.IsoBandKind);
  S.SkipReserved(4);
  S.ReadInteger(R.RoundingMode);
  S.ReadDouble(R.Ratio, 2);
  S.ReadBlockEnd();
}

void WriteIsoRec(const TAxisIsoRec& R, TQStreamer& S) {
  S.WriteBlockBegin(1);
  S.WriteReserved(1);
  S.WriteInteger(R.AnchorMode);
  S.WriteDouble(R.RatioLinLin);
  S.WriteDouble(R.RatioLinLog);
  S.WriteDouble(R.RatioLogLin);
  S.WriteDouble(R.RatioLogLog);
  S.WriteBlockEnd();
}

void ReadIsoRec(TQStreamer& S, TAxisIsoRec& R) {
  S.ReadBlockBegin(1);
  S.SkipReserved(1);
  S.ReadInteger(R.AnchorMode);
  S.ReadDouble(R.RatioLinLin);
  S.ReadDouble(R.RatioLinLog);
  S.ReadDouble(R.RatioLogLin);
  S.ReadDouble(R.RatioLogLog);
  S.ReadBlockEnd();
}

void WriteIsoRecs(const TAxisIsoRecs& Recs, TQStreamer& S) {
  S.WriteBlockBegin(1);
  for (int32_t t : BodeStoreOrder) WriteIsoRec(Recs[t], S);
  S.WriteBlockEnd();
}

void ReadIsoRecs(TQStreamer& S, TAxisIsoRecs& Recs) {
  S.ReadBlockBegin(1);
  for (int32_t t : BodeStoreOrder) ReadIsoRec(S, Recs[t]);
  S.ReadBlockEnd();
}

// Each field is stored for all its display types before the next field begins, so the loops can't
// be merged into one per type. The rounding loop omits types 2 and 8, whose modes therefore keep
// the caller's values on reading.
void WriteValueAxisRec(const TAxisStepRecs& Steps, TQStreamer& S) {
  S.WriteBlockBegin(1);
  for (int32_t t : BodeStoreOrder) S.WriteDouble(Steps[t].LinStep);
  S.WriteBlockEnd();
  S.WriteBlockBegin(3);
  for (int32_t t : RoundingStoreOrder) S.WriteInteger(Steps[t].RoundingMode);
  for (int32_t t : BodeStoreOrder) S.WriteInteger(Steps[t].LogStepKind);
  for (int32_t t : BodeStoreOrder) S.WriteInteger(Steps[t].IsoBandKind);
  S.WriteReserved(40);
  for (int32_t t : BodeStoreOrder) S.WriteDouble(Steps[t].Ratio);
  S.WriteBlockEnd();
}

void ReadValueAxisRec(TQStreamer& S, TAxisStepRecs& Steps) {
  S.ReadBlockBegin(1);
  for (int32_t t : BodeStoreOrder) S.ReadDouble(Steps[t].LinStep);
  S.ReadBlockEnd();
  S.ReadBlockBegin(3);
  for (int32_t t : RoundingStoreOrder) S.ReadInteger(Steps[t].RoundingMode);
  for (int32_t t : BodeStoreOrder) S.ReadInteger(Steps[t].LogStepKind, 2);
  for (int32_t t : BodeStoreOrder) S.ReadInteger(Steps[t].IsoBandKind, 2);
  S.SkipReserved(40, 2);
  for (int32_t t : BodeStoreOrder) S.ReadDouble(Steps[t].Ratio, 3);
  S.ReadBlockEnd();
}

// ---- axis base block

void WriteAxisBaseBlock(const TAxisBaseStoredRec& R, TQStreamer& S) {
  S.WriteBlockBegin(AxisBaseBlockVersion);
  S.WriteInteger(R.GraphKind);
  S.WriteInteger(R.AngleSpanMode);
  // Reduces the scale type to log or not for versions that don't know ScaleType; ReadAxisBaseBlock
  // ignores the flag from version 5 on.
  S.WriteInteger(IsLogScaleType(R.ScaleType) ? 1 : 0);
  S.WriteInteger(R.LegacyDecimals);
  S.WriteBoolean(R.ShiftRange);
  S.WriteInteger(R.LegacyUnitType);
  S.WriteReserved(1);
  S.WriteInteger(R.LegacyGridStyle);
  S.WriteString(R.LegacyLegendText);
  S.WriteDouble(R.LigCenter);
  S.WriteInteger(R.ScaleType);
  S.WriteReserved(1);
  S.WriteBlockEnd();
}

int32_t ReadAxisBaseBlock(TQStreamer& S, TAxisBaseStoredRec& R) {
  const int32_t v = S.ReadBlockBegin(AxisBaseBlockVersion);
  S.ReadInteger(R.GraphKind);
  S.ReadInteger(R.AngleSpanMode);
  int32_t LogFlag = 0;
  S.ReadInteger(LogFlag);
  S.ReadInteger(R.LegacyDecimals);
  S.ReadBoolean(R.ShiftRange);
  S.ReadInteger(R.LegacyUnitType);
  S.SkipReserved(1, 2);
  S.ReadInteger(R.LegacyGridStyle);
  S.ReadString(R.LegacyLegendText);
  S.ReadDouble(R.LigCenter, 4);
  S.ReadInteger(R.ScaleType, 5);
  S.SkipReserved(1, 6);
  S.ReadBlockEnd();
  // Replaces whatever type the caller had preset; a flag other than 1 ends as linear.
  if (v < 5) R.ScaleType = LogFlag == 1 ? st_LogPos : st_Linear;
  return v;
}

// ---- x and y axis blocks

void WriteXAxisBlock(const TXAxisStoredRec& R, TQStreamer& S) {
  S.WriteBlockBegin(XAxisBlockVersion);
  WriteXAxisFields(R, S);
  S.WriteBlockEnd();
}

int32_t ReadXAxisBlock(TQStreamer& S, TXAxisStoredRec& R) {
  const int32_t v = S.ReadBlockBegin(XAxisBlockVersion);
  ReadXAxisFields(S, v, R);
  S.ReadBlockEnd();
  return v;
}

void ConvertOldXAxisScale(int32_t StoredVersion, bool LegacyPresent, int32_t OldXAxisType, int32_t& ScaleType,
                          TAxisStepRec& Step) {
  // ScaleType must already come from the base block, and only plain st_LogPos is changed. Old
  // types 1 to 5 give band kinds 4 to 8, so 3 becomes 6; other values leave the axis as it is.
  if (StoredVersion >= 5 || ScaleType != st_LogPos || !LegacyPresent) return;
  if (OldXAxisType < 1 || OldXAxisType > 5) return;
  ScaleType = st_LogIsoBandsPos;
  Step.IsoBandKind = OldXAxisType + 3;
}

void WriteYAxisBlock(const TXAxisStoredRec& R, const TAxisIsoRec& Iso, TQStreamer& S) {
  // The y block shares its version number with the x block, so raising it for one layout raises it
  // for both.
  S.WriteBlockBegin(XAxisBlockVersion);
  WriteXAxisFields(R, S);
  WriteIsoRec(Iso, S);
  S.WriteBlockEnd();
}

int32_t ReadYAxisBlock(TQStreamer& S, TXAxisStoredRec& R, TAxisIsoRec& Iso) {
  const int32_t v = S.ReadBlockBegin(XAxisBlockVersion);
  ReadXAxisFields(S, v, R);
  if (v >= 5) ReadIsoRec(S, Iso);
  S.ReadBlockEnd();
  return v;
}

// ---- value axis block

void WriteValueAxisBlock(const TValueAxisStoredRec& R, TQStreamer& S) {
  // An out-of-range DisplayType borrows entry 0 just for this lookup. It is still stored
  // unchanged, and the reader turns it into bt_Real.
  const int32_t Type = (R.DisplayType >= 0 && R.DisplayType < DisplayTypeCount) ? R.DisplayType : 0;
  const int32_t AxisType = R.AxisTypes[Type];
  // Older readers know Amplitude on a logarithmic axis as the Amplitude log types.
  int32_t Legacy = R.DisplayType;
  if (IsLogScaleType(AxisType)) {
    if (Legacy == bt_Ampl) Legacy = bt_Mag;
    if (Legacy == bt_Ampl_Phase) Legacy = bt_Mag_Phase;
  }
  S.WriteBlockBegin(ValueAxisBlockVersion);
  S.WriteInteger(Legacy);
  // The old mode is written as 0, so the fixed-ratio conversion in ReadValueAxisBlock, which needs
  // 2, does not run for blocks written here.
  S.WriteInteger(0);
  WriteValueAxisRec(R.Steps, S);
  WriteRangeHistory(R.LinRanges, S);
  WriteRangeHistoryTable(R.LinHistories, S);
  S.WriteBoolean(AxisType == st_DistortionBegin);
  WriteValueAxisModes(R.AxisTypes, S);
  TRangeList10 Ends;
  for (int32_t t = 0; t < DisplayTypeCount; ++t) Ends[t] = LogEndsPair(R.LogEnds[t]);
  WriteRangeHistory(Ends, S);
  WriteRangeHistoryTable(R.LogHistories, S);
  // Holds the real type beside the legacy one: Amplitude on a log axis stores bt_Mag at the start
  // and bt_Ampl here. Readers from version 7 on use this value, so the substitution is not seen by
  // them.
  S.WriteInteger(R.DisplayType);
  WriteIsoRecs(R.Isos, S);
  S.WriteBlockEnd();
}

int32_t ReadValueAxisBlock(TQStreamer& S, const TValueAxisReadContext& C, TValueAxisStoredRec& R) {
  const int32_t v = S.ReadBlockBegin(ValueAxisBlockVersion);
  int32_t Legacy = R.DisplayType, LegacyMode = 0;
  S.ReadInteger(Legacy);
  S.ReadInteger(LegacyMode);
  ReadValueAxisRec(S, R.Steps);
  ReadRangeHistory(S, R.LinRanges);
  ReadRangeHistoryTable(S, R.LinHistories);
  bool Distortion = false;
  S.ReadBoolean(Distortion, 2);
  S.SkipReserved(48, 3, 3);
  if (v >= 6) {
    ReadValueAxisModes(S, R.AxisTypes);
    TRangeList10 Ends;
    // Starting from the current ends means that an entry the read leaves untouched goes back
    // unchanged.
    for (int32_t t = 0; t < DisplayTypeCount; ++t) Ends[t] = LogEndsPair(R.LogEnds[t]);
    ReadRangeHistory(S, Ends);
    for (int32_t t = 0; t < DisplayTypeCount; ++t) R.LogEnds[t] = PairLogEnds(Ends[t]);
    ReadRangeHistoryTable(S, R.LogHistories);
  }
  S.ReadInteger(R.DisplayType, 7);
  if (v >= 8) ReadIsoRecs(S, R.Isos);
  S.ReadBlockEnd();

  if (v < 7) R.DisplayType = Legacy;
  // A stored type outside the table would index past it.
  if (R.DisplayType < 0 || R.DisplayType >= DisplayTypeCount) R.DisplayType = bt_Real;

  // The former Amplitude log types become Amplitude on a logarithmic axis.
  bool WasAmplitudeLog = false;
  if (R.DisplayType == bt_Mag || R.DisplayType == bt_Mag_Phase) {
    WasAmplitudeLog = true;
    R.DisplayType = R.DisplayType == bt_Mag ? bt_Ampl : bt_Ampl_Phase;
    // Both Amplitude entries become logarithmic whichever of the two types was shown. Each takes
    // its PosMin from the linear range of its own former log type, where the lower limit was kept;
    // NegMax stays as read.
    const int32_t LogType = C.LegacyPresent && C.OldZMode == 1 ? st_LogConstRatioPos : st_LogPos;
    R.AxisTypes[bt_Ampl] = LogType;
    R.AxisTypes[bt_Ampl_Phase] = LogType;
    R.LogEnds[bt_Ampl].PosMin = R.LinRanges[bt_Mag].Min;
    R.LogEnds[bt_Ampl_Phase].PosMin = R.LinRanges[bt_Mag_Phase].Min;
  }

  // Old fixed-ratio settings kept in the layout style.
  if (C.LegacyPresent && v <= 8 && LegacyMode == 2) {
    // Scales the old value from per octave to per decade, F being about 3.32. A value of 6 gives
    // about 19.9: the level types store that directly, while a former Amplitude log axis stores
    // the factor 10^(0.05 * 19.9), about 9.9. Other types get just the anchor mode.
    const double F = std::log(10.0) / std::log(2.0);  // octaves per decade
    // Relies on DisplayType having been converted above: a former bt_Mag must set the bt_Ampl
    // entry, which is the one now in use.
    TAxisIsoRec& Iso = R.Isos[R.DisplayType];
    Iso.AnchorMode = iam_Upper;
    if (R.DisplayType == bt_LeveldB || R.DisplayType == bt_LeveldB_Phase)
      Iso.RatioLinLog = F * C.OldRangeValue;
    else if (WasAmplitudeLog)
      Iso.RatioLogLog = std::pow(10.0, 0.05 * F * C.OldRangeValue);
  }

  // From version 6 on AxisTypes itself is stored and the flag is not needed. Coming last, this
  // replaces a log type set by the Amplitude conversion.
  if (v < 6 && Distortion && C.Polar) R.AxisTypes[R.DisplayType] = st_DistortionBegin;
  return v;
}

// ---- value-axis pair, curve-list pair

void WriteValueAxisPair(const TValueAxisSideRec& Left, const TValueAxisSideRec& Right, TQStreamer& S) {
  WriteAxisBaseBlock(Left.Base, S);
  WriteValueAxisBlock(Left.Axis, S);
  S.WriteBlockBegin(1);
  WriteAxisBaseBlock(Right.Base, S);
  WriteValueAxisBlock(Right.Axis, S);
  S.WriteBlockEnd();
}

// One context serves both sides, but each side is converted according to its own block's stored
// version and display type.
void ReadValueAxisPair(TQStreamer& S, const TValueAxisReadContext& C, TValueAxisSideRec& Left,
                       TValueAxisSideRec& Right) {
  ReadAxisBaseBlock(S, Left.Base);
  ReadValueAxisBlock(S, C, Left.Axis);
  S.ReadBlockBegin(1);
  ReadAxisBaseBlock(S, Right.Base);
  ReadValueAxisBlock(S, C, Right.Axis);
  S.ReadBlockEnd();
}

void WriteCurveListPair(const TCurveDataListGraph& Left, const TCurveDataListGraph& Right, TQStreamer& S) {
  S.WriteBlockBegin(2);
  Left.SaveToStream(S);
  Right.SaveToStream(S);
  S.WriteBlockEnd();
}

void ReadCurveListPair(TQStreamer& S, bool KeepIds, TCurveDataListGraph& Left, TCurveDataListGraph& Right) {
  S.ReadBlockBegin(2);
  Left.LoadFromStream(S, KeepIds);
  // Skipped between the lists because that is where version 1 has the gap; otherwise the right
  // list would start 4 bytes too early.
  S.SkipReserved(4, 1, 1);
  Right.LoadFromStream(S, KeepIds);
  S.ReadBlockEnd();
}

}  // namespace kelo
