/*
 * Exercises the stream forms of the axis records in two ways: a record written by the current
 * writer must come back equal, and blocks of older or newer versions, put together by hand field
 * by field, must be read to their end with the right values. The sample builders spread different
 * numbers over the fields, so that a swapped or shifted field fails a comparison. In several tests
 * the target is filled beforehand, and a field the old version lacks must keep that value. Streams
 * are rewound between writing and reading, and AtEnd checks that nothing is left over.
 */
#include "graph/axes/axis_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {

// Runs Fill on an empty in-memory stream and rewinds it, so the caller gets it ready to read. Fill
// has finished before this returns, so lambdas may capture the caller's locals by reference.
TQStreamer Built(const std::function<void(TQStreamer&)>& Fill) {
  TQStreamer S = TQStreamer::CreateInMemory();
  Fill(S);
  S.Rewind();
  return S;
}

// Order of the values: linear step, ratio, log step kind, iso band kind, rounding mode. Step(7) is
// {7.5, 8.25, 2, 6, 1}; the kinds stay within 1 to 3 and 4 to 8, the rounding mode within 0 to 2.
TAxisStepRec Step(int i) {
  return TAxisStepRec{0.5 + i, 1.25 + i, 1 + i % 3, 4 + i % 5, i % 3};
}

TAxisIsoRec Iso(int i) { return TAxisIsoRec{i % 4, 1.0 + i, 2.0 + i, 3.0 + i, 4.0 + i}; }

// Numbered(100) runs from 100..100.5 to 109..109.5. Halves are exact in binary, so the lists can
// be compared with plain equality.
TRangeList10 Numbered(double Base) {
  TRangeList10 L;
  for (int i = 0; i < 10; ++i) L[i] = TRange{Base + i, Base + i + 0.5};
  return L;
}

TXAxisStoredRec SampleX() {
  TXAxisStoredRec R;
  R.Step = Step(3);
  R.LinRange = TRange{-5, 25};
  R.LinHistory = Numbered(100);
  R.LogEnds = TAxisLogEnds{-0.001, 0.002};
  R.LogHistory = Numbered(200);
  return R;
}

TValueAxisStoredRec SampleValue() {
  TValueAxisStoredRec R;
  R.DisplayType = bt_LeveldB;
  // The display types get ranges and histories of their own, so one stored under a wrong type
  // shows: type 3 has the range -4..4, a linear history from 30 to 39.5 and a log history from -30
  // to -20.5.
  for (int t = 0; t < 10; ++t) {
    R.Steps[t] = Step(t);
    R.LinRanges[t] = TRange{-t - 1.0, t + 1.0};
    R.LinHistories[t] = Numbered(10.0 * t);
    R.AxisTypes[t] = t;
    R.LogEnds[t] = TAxisLogEnds{-1.0 / (t + 2), 1.0 / (t + 2)};
    R.LogHistories[t] = Numbered(-10.0 * t);
    R.Isos[t] = Iso(t);
  }
  return R;
}

void ExpectSame(const TXAxisStoredRec& A, const TXAxisStoredRec& B) {
  EXPECT_EQ(A.Step, B.Step);
  EXPECT_EQ(A.LinRange, B.LinRange);
  EXPECT_EQ(A.LinHistory, B.LinHistory);
  EXPECT_EQ(A.LogEnds, B.LogEnds);
  EXPECT_EQ(A.LogHistory, B.LogHistory);
}

// The content of a current x-axis block, written into a block opened by the caller.
void PutCurrentXFields(TQStreamer& s) {
  // The linear step and rounding mode go out twice, first on their own where older versions have
  // them and again in the step record at the end. The two log ends share one range, NegMax as Min
  // and PosMin as Max.
  const TXAxisStoredRec R = SampleX();
  s.WriteDouble(R.Step.LinStep);
  s.WriteInteger(R.Step.RoundingMode);
  s.WriteRange(R.LinRange);
  WriteCountedRangeList(R.LinHistory, s);
  s.WriteRange(TRange{R.LogEnds.NegMax, R.LogEnds.PosMin});
  WriteCountedRangeList(R.LogHistory, s);
  WriteStepRec(R.Step, s);
}

// Hand-built x-axis fields of an old block version.
void PutOldXFields(TQStreamer& s, int32_t Version) {
  // These values differ from SampleX, 2.5 against a step of 3.5 and 1..9 against -5..25, so a
  // field that was read can be told from one left alone.
  s.WriteDouble(2.5);  // LinStep
  s.WriteInteger(1);   // RoundingMode
  s.WriteRange(TRange{1, 9});
  WriteCountedRangeList(Numbered(1), s);
  if (Version == 2) s.WriteReserved(4);
  if (Version >= 4) {
    s.WriteRange(TRange{-0.5, 0.25});
    WriteCountedRangeList(Numbered(2), s);
  }
}

// A value-axis block of Version with field 1 (display type), field 2 and the distortion flag.
TQStreamer OldValueBlock(int32_t Version, int32_t Display, int32_t Mode, bool Distortion,
                         const TValueAxisStoredRec& R) {
  return Built([&](TQStreamer& s) {
    s.WriteBlockBegin(Version);
    s.WriteInteger(Display);
    s.WriteInteger(Mode);
    WriteValueAxisRec(R.Steps, s);
    WriteRangeHistory(R.LinRanges, s);
    WriteRangeHistoryTable(R.LinHistories, s);
    if (Version >= 2) s.WriteBoolean(Distortion);
    if (Version == 3) s.WriteReserved(48);
    if (Version >= 6) {
      WriteValueAxisModes(R.AxisTypes, s);
      TRangeList10 Ends{};
      WriteRangeHistory(Ends, s);
      WriteRangeHistoryTable(R.LogHistories, s);
    }
    if (Version >= 7) s.WriteInteger(R.DisplayType);
    s.WriteBlockEnd();
  });
}

}  // namespace

TEST(AxisStreams, RecordRoundTrips) {
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteStepRec(Step(7), S);
  WriteIsoRec(Iso(2), S);
  TAxisIsoRecs Isos;
  TAxisStepRecs Steps;
  for (int t = 0; t < 10; ++t) {
    Isos[t] = Iso(t);
    Steps[t] = Step(t);
  }
  WriteIsoRecs(Isos, S);
  WriteValueAxisRec(Steps, S);
  S.Rewind();
  TAxisStepRec St;
  TAxisIsoRec Is;
  TAxisIsoRecs Isos2{};
  TAxisStepRecs Steps2{};
  // Marks outside the 0 to 2 that Step produces, put in the slots of bt_Mag and bt_Mag_Phase; they
  // must survive, because the reader has no stored rounding mode for those two types.
  Steps2[2].RoundingMode = 9;
  Steps2[8].RoundingMode = 8;
  ReadStepRec(S, St);
  ReadIsoRec(S, Is);
  ReadIsoRecs(S, Isos2);
  ReadValueAxisRec(S, Steps2);
  EXPECT_TRUE(S.AtEnd());
  EXPECT_EQ(St, Step(7));
  EXPECT_EQ(Is, Iso(2));
  EXPECT_EQ(Isos2, Isos);
  // Everything but the rounding modes of the two Amplitude log types, which are not stored.
  for (int t = 0; t < 10; ++t) {
    TAxisStepRec Expected = Steps[t];
    if (t == bt_Mag || t == bt_Mag_Phase) Expected.RoundingMode = t == bt_Mag ? 9 : 8;
    EXPECT_EQ(Steps2[t], Expected) << t;
  }
}

TEST(AxisStreams, OldStepRecords) {
  // Step record v1: no ratio.
  TQStreamer S = Built([](TQStreamer& s) {
    s.WriteBlockBegin(1);
    s.WriteDouble(2.0);
    s.WriteInteger(2);
    s.WriteInteger(5);
    s.WriteReserved(4);
    s.WriteInteger(1);
    s.WriteBlockEnd();
  });
  TAxisStepRec R;
  R.Ratio = 1.5;
  ReadStepRec(S, R);
  EXPECT_EQ(R, (TAxisStepRec{2.0, 1.5, 2, 5, 1}));

  // Value-axis steps whose second block is v1: rounding modes only.
  TQStreamer V = Built([](TQStreamer& s) {
    s.WriteBlockBegin(1);
    for (int i = 0; i < 10; ++i) s.WriteDouble(i + 0.5);
    s.WriteBlockEnd();
    s.WriteBlockBegin(1);
    // Eight integers for ten types: the two Amplitude log types have none, which is why bt_Mag
    // keeps the 0 it is given below. Ratio 3.0 and band kind 4 survive too, since a v1 second
    // block stores neither.
    for (int i = 0; i < 8; ++i) s.WriteInteger(2);
    s.WriteBlockEnd();
  });
  TAxisStepRecs Steps;
  for (auto& St : Steps) St = TAxisStepRec{0, 3.0, 1, 4, 0};
  ReadValueAxisRec(V, Steps);
  EXPECT_TRUE(V.AtEnd());
  EXPECT_EQ(Steps[bt_Imag].LinStep, 1.5);  // second in Bode order
  EXPECT_EQ(Steps[bt_Imag].RoundingMode, 2);
  EXPECT_EQ(Steps[bt_Mag].RoundingMode, 0);
  EXPECT_EQ(Steps[bt_Phase].Ratio, 3.0);
  EXPECT_EQ(Steps[bt_Phase].IsoBandKind, 4);
}

TEST(AxisStreams, AxisBaseBlock) {
  TAxisBaseStoredRec R{2, 1, st_LogIsoBandsNeg, true, 12.5, 4, 6, 2, "Freq"};
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteAxisBaseBlock(R, S);
  S.Rewind();
  TAxisBaseStoredRec Back;
  EXPECT_EQ(ReadAxisBaseBlock(S, Back), AxisBaseBlockVersion);
  EXPECT_EQ(std::tie(Back.GraphKind, Back.AngleSpanMode, Back.ScaleType, Back.ShiftRange, Back.LigCenter,
                     Back.LegacyDecimals, Back.LegacyUnitType, Back.LegacyGridStyle, Back.LegacyLegendText),
            std::tie(R.GraphKind, R.AngleSpanMode, R.ScaleType, R.ShiftRange, R.LigCenter, R.LegacyDecimals,
                     R.LegacyUnitType, R.LegacyGridStyle, R.LegacyLegendText));

  // Field 3 is the legacy log flag; a block before version 5 takes its scale type from it.
  for (int32_t Type : {st_LogConstRatioPos, st_DistortionBegin}) {
    TQStreamer W = TQStreamer::CreateInMemory();
    TAxisBaseStoredRec T;
    T.ScaleType = Type;
    WriteAxisBaseBlock(T, W);
    // The fields begin 12 bytes into the stream, after the block header, and the graph kind and
    // angle span take 4 bytes each, which puts the log flag at byte 20.
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(W.GetMemory() + 12 + 8), IsLogScaleType(Type) ? 1 : 0);
  }
  for (int32_t Version : {1, 2, 4}) {
    TQStreamer Old = Built([&](TQStreamer& s) {
      s.WriteBlockBegin(Version);
      s.WriteInteger(1);  // graph kind
      s.WriteInteger(2);  // angle span
      s.WriteInteger(1);  // log
      s.WriteInteger(5);  // decimals
      s.WriteBoolean(true);
      s.WriteInteger(6);  // unit type
      if (Version >= 2) s.WriteReserved(1);
      s.WriteInteger(3);  // grid style
      s.WriteString("Level");
      if (Version >= 4) s.WriteDouble(7.5);
      s.WriteBlockEnd();
    });
    TAxisBaseStoredRec B;
    // A start value that a log flag of 1 does not lead to, so ending at st_LogPos shows that the
    // flag replaced it.
    B.ScaleType = st_Date;
    EXPECT_EQ(ReadAxisBaseBlock(Old, B), Version);
    EXPECT_TRUE(Old.AtEnd());
    EXPECT_EQ(B.ScaleType, st_LogPos);
    EXPECT_EQ(B.GraphKind, 1);
    EXPECT_EQ(B.AngleSpanMode, 2);
    EXPECT_EQ(B.LegacyDecimals, 5);
    EXPECT_EQ(B.LegacyUnitType, 6);
    EXPECT_EQ(B.LegacyGridStyle, 3);
    EXPECT_EQ(B.LegacyLegendText, "Level");
    // A block before version 4 ends at the legend text, so the centre stays at its initial 0.
    EXPECT_EQ(B.LigCenter, Version >= 4 ? 7.5 : 0.0);
  }
}

TEST(AxisStreams, XAndYAxisBlocks) {
  const TXAxisStoredRec X = SampleX();
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteXAxisBlock(X, S);
  WriteYAxisBlock(X, Iso(3), S);
  S.Rewind();
  TXAxisStoredRec Bx, By;
  TAxisIsoRec I;
  EXPECT_EQ(ReadXAxisBlock(S, Bx), XAxisBlockVersion);
  EXPECT_EQ(ReadYAxisBlock(S, By, I), XAxisBlockVersion);
  EXPECT_TRUE(S.AtEnd());
  EXPECT_FALSE(S.NewerData);
  ExpectSame(Bx, X);
  ExpectSame(By, X);
  EXPECT_EQ(I, Iso(3));

  // Old versions: v2 has 4 extra bytes after the linear history; v2 and v3 have no
  // log ends (kept) and no step record (step from the first two fields only); v4 has log ends.
  for (int32_t Version : {2, 3, 4}) {
    TQStreamer Old = Built([&](TQStreamer& s) {
      s.WriteBlockBegin(Version);
      PutOldXFields(s, Version);
      s.WriteBlockEnd();
    });
    // Starts from the full sample, so the fields a version does not store can be checked against
    // X: for version 3 that is the ratio, both kinds, the log ends and the log history.
    TXAxisStoredRec R = SampleX();
    EXPECT_EQ(ReadXAxisBlock(Old, R), Version);
    EXPECT_TRUE(Old.AtEnd());
    EXPECT_FALSE(Old.NewerData) << Version;
    EXPECT_EQ(R.Step, (TAxisStepRec{2.5, X.Step.Ratio, X.Step.LogStepKind, X.Step.IsoBandKind, 1}));
    EXPECT_EQ(R.LinRange, (TRange{1, 9}));
    EXPECT_EQ(R.LinHistory, Numbered(1));
    EXPECT_EQ(R.LogEnds, (Version >= 4 ? TAxisLogEnds{-0.5, 0.25} : X.LogEnds));
    EXPECT_EQ(R.LogHistory, Version >= 4 ? Numbered(2) : X.LogHistory);
  }

  // A y-axis block of version 4 has no iso record.
  TQStreamer OldY = Built([](TQStreamer& s) {
    s.WriteBlockBegin(4);
    PutOldXFields(s, 4);
    s.WriteBlockEnd();
  });
  TAxisIsoRec Kept = Iso(1);
  TXAxisStoredRec R;
  ReadYAxisBlock(OldY, R, Kept);
  EXPECT_EQ(Kept, Iso(1));
}

TEST(AxisStreams, OldLogarithmicXAxisBecomesIsoBands) {
  struct Case {
    int32_t Version;
    bool Legacy;
    int32_t OldType;
    int32_t Scale;
    int32_t ScaleAfter, BandAfter;
  };
  // The two rows that convert give OldType + 3, so 1 becomes band 4 and 5 becomes band 8. The
  // other rows each break one condition: the old type lies outside 1..5, Legacy is false, the
  // scale is not st_LogPos, or the version is already 5.
  for (const Case& c : {Case{4, true, 1, st_LogPos, st_LogIsoBandsPos, 4},
                        Case{3, true, 5, st_LogPos, st_LogIsoBandsPos, 8},
                        Case{4, true, 0, st_LogPos, st_LogPos, 0},
                        Case{4, true, 6, st_LogPos, st_LogPos, 0},
                        Case{4, false, 2, st_LogPos, st_LogPos, 0},
                        Case{4, true, 2, st_Linear, st_Linear, 0},
                        Case{5, true, 2, st_LogPos, st_LogPos, 0}}) {
    int32_t Scale = c.Scale;
    TAxisStepRec St;
    ConvertOldXAxisScale(c.Version, c.Legacy, c.OldType, Scale, St);
    EXPECT_EQ(Scale, c.ScaleAfter) << c.Version << " " << c.OldType;
    EXPECT_EQ(St.IsoBandKind, c.BandAfter) << c.Version << " " << c.OldType;
  }
}

TEST(AxisStreams, ValueAxisBlockRoundTrip) {
  const TValueAxisStoredRec R = SampleValue();
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteValueAxisBlock(R, S);
  S.Rewind();
  TValueAxisStoredRec B;
  EXPECT_EQ(ReadValueAxisBlock(S, TValueAxisReadContext{}, B), ValueAxisBlockVersion);
  EXPECT_TRUE(S.AtEnd());
  EXPECT_FALSE(S.NewerData);
  EXPECT_EQ(B.DisplayType, R.DisplayType);
  EXPECT_EQ(B.LinRanges, R.LinRanges);
  EXPECT_EQ(B.LinHistories, R.LinHistories);
  EXPECT_EQ(B.AxisTypes, R.AxisTypes);
  EXPECT_EQ(B.LogEnds, R.LogEnds);
  EXPECT_EQ(B.LogHistories, R.LogHistories);
  EXPECT_EQ(B.Isos, R.Isos);
  // Types 2 and 8 are passed over: they are the Amplitude log types, whose rounding modes are not
  // stored.
  for (int t : {0, 1, 3, 4, 5, 6, 7, 9}) EXPECT_EQ(B.Steps[t], R.Steps[t]) << t;

  // Field 1 tells older readers Amplitude log for Amplitude on a logarithmic axis.
  TValueAxisStoredRec A = R;
  A.DisplayType = bt_Ampl_Phase;
  A.AxisTypes[bt_Ampl_Phase] = st_LogConstRatioPos;
  TQStreamer W = TQStreamer::CreateInMemory();
  WriteValueAxisBlock(A, W);
  // Field 1 lies directly behind the 12-byte block header. From version 7 on the real display type
  // is stored separately as well, so the read below still gets bt_Ampl_Phase.
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(W.GetMemory() + 12), bt_Mag_Phase);
  W.Rewind();
  EXPECT_EQ(ReadValueAxisBlock(W, TValueAxisReadContext{}, B), ValueAxisBlockVersion);
  EXPECT_EQ(B.DisplayType, bt_Ampl_Phase);
}

TEST(AxisStreams, OldValueAxisBlocks) {
  const TValueAxisStoredRec R = SampleValue();  // current type Level dB, axis types 0..9
  // Version 6 shows the display type of field 1.
  {
    TQStreamer S = OldValueBlock(6, bt_Phase, 0, false, R);
    TValueAxisStoredRec B;
    EXPECT_EQ(ReadValueAxisBlock(S, TValueAxisReadContext{}, B), 6);
    EXPECT_TRUE(S.AtEnd());
    EXPECT_EQ(B.DisplayType, bt_Phase);
    EXPECT_EQ(B.AxisTypes, R.AxisTypes);
  }
  // A stored Amplitude log becomes Amplitude on a log axis; old z mode 1 means constant ratio.
  for (int32_t OldZMode : {0, 1}) {
    TQStreamer S = OldValueBlock(6, bt_Mag, 0, false, R);
    TValueAxisStoredRec B;
    ReadValueAxisBlock(S, TValueAxisReadContext{false, true, OldZMode, 5.0}, B);
    const int32_t Log = OldZMode == 1 ? st_LogConstRatioPos : st_LogPos;
    EXPECT_EQ(B.DisplayType, bt_Ampl);
    EXPECT_EQ(B.AxisTypes[bt_Ampl], Log);
    // Both Amplitude types turn logarithmic although the block shows only bt_Mag. Their PosMin is
    // the Min of the matching Amplitude log type's linear range: -3 from type 2 and -9 from type
    // 8.
    EXPECT_EQ(B.AxisTypes[bt_Ampl_Phase], Log);
    EXPECT_EQ(B.LogEnds[bt_Ampl].PosMin, R.LinRanges[bt_Mag].Min);
    EXPECT_EQ(B.LogEnds[bt_Ampl_Phase].PosMin, R.LinRanges[bt_Mag_Phase].Min);
    EXPECT_EQ(B.Isos[bt_Ampl], TAxisIsoRec{});  // field 2 was 0
  }
  // Field 2 = 2 with legacy values: fixed ratio from the old range value.
  const double F = std::log(10.0) / std::log(2.0);
  {
    TQStreamer S = OldValueBlock(5, bt_LeveldB_Phase, 2, false, R);
    TValueAxisStoredRec B;
    ReadValueAxisBlock(S, TValueAxisReadContext{false, true, 0, 5.0}, B);
    EXPECT_EQ(B.DisplayType, bt_LeveldB_Phase);
    EXPECT_EQ(B.Isos[bt_LeveldB_Phase].AnchorMode, iam_Upper);
    EXPECT_DOUBLE_EQ(B.Isos[bt_LeveldB_Phase].RatioLinLog, F * 5.0);
  }
  {
    TQStreamer S = OldValueBlock(5, bt_Mag_Phase, 2, false, R);
    TValueAxisStoredRec B;
    ReadValueAxisBlock(S, TValueAxisReadContext{false, true, 0, 5.0}, B);
    EXPECT_EQ(B.DisplayType, bt_Ampl_Phase);
    EXPECT_EQ(B.Isos[bt_Ampl_Phase].AnchorMode, iam_Upper);
    EXPECT_DOUBLE_EQ(B.Isos[bt_Ampl_Phase].RatioLogLog, std::pow(10.0, 0.05 * F * 5.0));
    EXPECT_EQ(B.Isos[bt_Ampl_Phase].RatioLinLog, 0.0);
  }
  {  // Phase: only the anchor; without legacy values nothing at all.
    TQStreamer S = OldValueBlock(5, bt_Phase, 2, false, R);
    TValueAxisStoredRec B;
    ReadValueAxisBlock(S, TValueAxisReadContext{false, true, 0, 5.0}, B);
    EXPECT_EQ(B.Isos[bt_Phase], (TAxisIsoRec{iam_Upper, 0, 0, 0, 0}));
    TQStreamer T = OldValueBlock(5, bt_Phase, 2, false, R);
    TValueAxisStoredRec C;
    ReadValueAxisBlock(T, TValueAxisReadContext{}, C);
    EXPECT_EQ(C.Isos[bt_Phase], TAxisIsoRec{});
  }
  // Before version 6 the distortion flag sets the axis type on polar graphs only;
  // version 3 carries 48 reserved bytes.
  for (int32_t Version : {2, 3, 5}) {
    for (bool Polar : {false, true}) {
      TQStreamer S = OldValueBlock(Version, bt_Real, 0, true, R);
      TValueAxisStoredRec B;
      EXPECT_EQ(ReadValueAxisBlock(S, TValueAxisReadContext{Polar}, B), Version);
      EXPECT_TRUE(S.AtEnd());
      EXPECT_FALSE(S.NewerData) << Version;
      // Blocks before version 6 hold no axis types, so the 0 on other graphs is not a stored
      // value; the distortion flag is true in both cases.
      EXPECT_EQ(B.AxisTypes[bt_Real], Polar ? st_DistortionBegin : 0) << Version;
    }
  }
  // A display type outside the table is not used as an index.
  TQStreamer Bad = OldValueBlock(6, 57, 2, false, R);
  TValueAxisStoredRec B;
  // Mode 2 with legacy values present is what makes the reader set the iso record of the shown
  // type, so it is here that 57 could reach the ten-entry tables; the result falls back to
  // bt_Real.
  ReadValueAxisBlock(Bad, TValueAxisReadContext{false, true, 0, 5.0}, B);
  EXPECT_EQ(B.DisplayType, bt_Real);
}

TEST(AxisStreams, ValueAxisPair) {
  TValueAxisSideRec Left, Right;
  Left.Base.LegacyLegendText = "left";
  Left.Axis = SampleValue();
  Right.Base.LegacyLegendText = "right";
  Right.Base.ShiftRange = true;
  // The sides differ in text, display type and shift flag, so a pair read in the wrong order would
  // fail.
  Right.Axis.DisplayType = bt_Phase;
  Right.Axis.LinRanges[bt_Phase] = TRange{-180, 180};
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteValueAxisPair(Left, Right, S);
  S.Rewind();
  TValueAxisSideRec L2, R2;
  ReadValueAxisPair(S, TValueAxisReadContext{}, L2, R2);
  EXPECT_TRUE(S.AtEnd());
  EXPECT_FALSE(S.NewerData);
  EXPECT_EQ(L2.Base.LegacyLegendText, "left");
  EXPECT_EQ(L2.Axis.DisplayType, bt_LeveldB);
  EXPECT_EQ(L2.Axis.Isos, Left.Axis.Isos);
  EXPECT_EQ(R2.Base.LegacyLegendText, "right");
  EXPECT_TRUE(R2.Base.ShiftRange);
  EXPECT_EQ(R2.Axis.DisplayType, bt_Phase);
  EXPECT_EQ(R2.Axis.LinRanges[bt_Phase], (TRange{-180, 180}));
}

TEST(AxisStreams, CurveListPair) {
  TCurveDataListGraph Left(nullptr), Right(nullptr);
  Left.AddCurve(nullptr, 4, false, "L1");
  Right.AddCurve(nullptr, 2, true, "R1");
  Right.AddCurve(nullptr, 3, false, "R2");
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteCurveListPair(Left, Right, S);
  S.Rewind();
  TCurveDataListGraph L2(nullptr), R2(nullptr);
  ReadCurveListPair(S, true, L2, R2);
  EXPECT_TRUE(S.AtEnd());
  EXPECT_EQ(L2.GetCount(), 1);
  EXPECT_EQ(R2.GetCount(), 2);

  // A version 1 block has 4 reserved bytes between the lists.
  TQStreamer Old = Built([&](TQStreamer& s) {
    s.WriteBlockBegin(1);
    Left.SaveToStream(s);
    // Without skipping these bytes the reader would start the right list four bytes too early.
    s.WriteReserved(4);
    Right.SaveToStream(s);
    s.WriteBlockEnd();
  });
  TCurveDataListGraph L3(nullptr), R3(nullptr);
  ReadCurveListPair(Old, true, L3, R3);
  EXPECT_TRUE(Old.AtEnd());
  EXPECT_EQ(L3.GetCount(), 1);
  EXPECT_EQ(R3.GetCount(), 2);
}

TEST(AxisStreams, NewerBlocksReadAsFarAsKnown) {
  // A step record and an x-axis block from a newer writer with fields appended.
  TQStreamer S = Built([](TQStreamer& s) {
    // In the stream the ratio 1.5 follows the rounding mode although it is second in TAxisStepRec,
    // and the string behind it is unknown to the reader.
    s.WriteBlockBegin(3);
    s.WriteDouble(2.0);
    s.WriteInteger(1);
    s.WriteInteger(6);
    s.WriteReserved(4);
    s.WriteInteger(2);
    s.WriteDouble(1.5);
    s.WriteString("appended");
    s.WriteBlockEnd();
    s.WriteBlockBegin(XAxisBlockVersion + 1);
    PutCurrentXFields(s);
    s.WriteDouble(99.0);
    s.WriteBlockEnd();
  });
  TAxisStepRec R;
  ReadStepRec(S, R);
  EXPECT_EQ(R, (TAxisStepRec{2.0, 1.5, 1, 6, 2}));
  EXPECT_TRUE(S.NewerData);
  TXAxisStoredRec X;
  // The reader returns the version found in the stream, not the one it knows; the appended double
  // is skipped with the block end, which leaves the stream at its end.
  EXPECT_EQ(ReadXAxisBlock(S, X), XAxisBlockVersion + 1);
  ExpectSame(X, SampleX());
  EXPECT_TRUE(S.AtEnd());
}
