// Names, records and pure helpers of the curve vocabulary.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"

namespace kelo {
namespace {

// Exercises the small helpers of the curve model: name lookups, default records, scaling
// arithmetic, active flags, axis and angle rules, grid sizes, text rules and date texts. Most
// tests run a table of inputs and expected results through one or two helpers. MessageOf turns a
// raised Exception into its text so that error wording can be compared like any other value. The
// defaults test changes state shared by the whole process and puts it back through the init
// functions.
std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message;
  }
  // A text of its own for the case without an error, so a call that wrongly succeeds fails the
  // comparison visibly.
  return "<no exception>";
}

// The second argument chooses what an unknown name does: false falls back to kind 0, true raises.
// The fallback equals a real kind, so only the strict form can tell a bad name from kind 0.
TEST(Vocabulary, GraphKindsByNameIgnoringCase) {
  EXPECT_EQ(GraphKindOfName("polar", false), 1);
  EXPECT_EQ(GraphKindOfName("BALLOON", false), 3);
  EXPECT_EQ(GraphKindOfName("Contour", true), 2);
  // The whole name has to match; a known name with a letter added is unknown.
  EXPECT_EQ(GraphKindOfName("Polarx", false), 0);
  EXPECT_EQ(GraphKindOfName("", false), 0);
  EXPECT_EQ(MessageOf([] { GraphKindOfName("Radar", true); }), "Formatting error Graph type");
  // The strict lookup makes this round trip raise if a kind's name is not recognised.
  for (int32_t k = 0; k < GraphKindCount; ++k) EXPECT_EQ(GraphKindOfName(GraphKindName(k), true), k);
  EXPECT_EQ(GraphKindName(4), "");
  EXPECT_EQ(GraphKindName(-1), "");
  EXPECT_TRUE(IsCurveGraphKind(gk_Polar));
  EXPECT_FALSE(IsCurveGraphKind(gk_Contour));
}

// An index outside the named entries, 0 included, answers with an empty text instead of an error.
TEST(Vocabulary, StatusAndRoundingNames) {
  EXPECT_EQ(CurveStatusName(0), "");
  EXPECT_EQ(CurveStatusName(4), "Interfaced");
  EXPECT_EQ(CurveStatusName(5), "");
  EXPECT_EQ(RoundingModeName(0), "");
  EXPECT_EQ(RoundingModeName(2), "1, 2, 5, ...");
  EXPECT_EQ(RoundingModeName(8), "Octave 1/24");
  EXPECT_EQ(RoundingModeName(9), "");
}

// Indices 0 to 2 change their meaning with the coordinate system: index 2 is Z in system 0, an
// axial angle in 1 and an axial position in 2. Unknown systems such as 7 or -1 give an empty name,
// ut_SCI and no angle.
TEST(Vocabulary, CurveParameterTable) {
  struct Case {
    int32_t Index, Coord;
    const char* Name;
    int32_t Unit;
    bool Angle;
  };
  const Case cases[] = {
      {0, 0, "X", ut_Distance, false},          {1, 0, "Y", ut_Distance, false},
      {2, 0, "Z", ut_Distance, false},          {0, 1, "Distance", ut_Distance, false},
      {1, 1, "Polar angle", ut_Degree, true},   {2, 1, "Axial angle", ut_Degree, true},
      {0, 2, "Axial distance", ut_Distance, false}, {1, 2, "Axial angle", ut_Degree, true},
      {2, 2, "Axial position", ut_Distance, false}, {3, 1, "Driving", ut_SCI, false},
      {4, 2, "Parameter", ut_SCI, false},       {0, 7, "", ut_SCI, false},
      {2, -1, "", ut_SCI, false},               {5, 0, "", ut_Time, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetCurveParamName(c.Index, c.Coord, false), c.Name) << c.Index << "/" << c.Coord;
    EXPECT_EQ(GetCurveParamUnitType(c.Index, c.Coord), c.Unit) << c.Index << "/" << c.Coord;
    EXPECT_EQ(IsCurveParamAngle(c.Index, c.Coord), c.Angle) << c.Index << "/" << c.Coord;
  }
  // The date is named only when the third argument asks for it; the table's row for index 5 passes
  // false and expects an empty name.
  EXPECT_EQ(GetCurveParamName(5, 0, true), "Date");
  EXPECT_EQ(CurveParamIndexOfKeyword("DRV", false), 3);
  EXPECT_EQ(CurveParamIndexOfKeyword("date", false), 5);
  // Without the strict flag an unknown keyword yields 0, which is also the index of the first
  // coordinate.
  EXPECT_EQ(CurveParamIndexOfKeyword("x4", false), 0);
  EXPECT_EQ(MessageOf([] { CurveParamIndexOfKeyword("x4", true); }),
            "Formatting error Parameter type");
  EXPECT_EQ(GetCurveParamKeyword(4), "Param");

  TCurveExtParamRec R;
  // The defaults are spherical: front at polar angle 90, top at polar angle 0. Y parameter 2 is
  // then the axial angle, which is why the angle check below holds.
  InitCurveParamRec(R);
  EXPECT_EQ(R.CoordSystem, 1);
  EXPECT_EQ(R.FrontDirection, (T3Vector{1.0, 90.0, 0.0}));
  EXPECT_EQ(R.TopDirection, (T3Vector{1.0, 0.0, 0.0}));
  EXPECT_EQ(R.YParamIndex, 2);
  EXPECT_TRUE(IsCurveYParamAngle(R));
  R.YParamIndex = 5;
  EXPECT_TRUE(IsCurveYParamDate(R));
  EXPECT_FALSE(IsCurveYParamAngle(R));
}

TEST(Vocabulary, FormattedParameters) {
  TCurveExtParamRec R;
  InitCurveParamRec(R);
  // One value for each of the indices 0 to 4; the date is kept apart in R.Date and formatted as
  // index 5.
  R.ParamValues = {0.25, 45.0, 1500.0, 2.0, 0.5};
  EXPECT_EQ(FormatCurveParam(0, R), "Distance=25cm");
  EXPECT_EQ(FormatCurveParam(1, R), "Polar angle=45deg");
  EXPECT_EQ(FormatCurveParam(3, R), "Driving=2");
  // Index 2 now means Z, so the same 1500 reads as a length and is shortened to 1.5km.
  R.CoordSystem = cs_Cartesian;
  EXPECT_EQ(FormatCurveParam(2, R), "Z=1.5km");
  R.Date = 2.5;  // 1 January 1900, noon
  EXPECT_EQ(FormatCurveParam(5, R), "Date=1900-01-01 12:00:00");
  EXPECT_EQ(FormatCurveParam(6, R), "");
  R.CoordSystem = cs_Spherical;
  // Each component takes the unit of its coordinate: distance, angle, angle here, but distance,
  // angle, distance in the cylindrical case below. A zero is written without a unit.
  R.FrontDirection = {2.0, 90.0, 0.0};
  EXPECT_EQ(FormatFrontDirection(R), "2m, 90deg, 0");
  R.CoordSystem = cs_Cylindrical;
  R.TopDirection = {0.5, 30.0, 0.05};
  EXPECT_EQ(FormatTopDirection(R), "50cm, 30deg, 5cm");
}

// ResetCurveScaling keeps Domain, LevelType and LevelRef and clears the rest, while
// InitCurveLevelRec returns these three to their defaults too. Every field starts away from its
// default so that one left behind shows.
TEST(Vocabulary, ScalingInitialisers) {
  TCurveScalingRec S;
  S.Domain = dom_Time;
  S.LevelType = dbl_Power;
  S.LevelRef = 3.0;
  S.ValueFactor = 9.0;
  S.PhaseCorrection = {true, true, 1, 2, 3};
  S.Amplification = {true, 5, 6, 7};
  S.XScaling = {true, 8, 9};
  ResetCurveScaling(S);
  TCurveScalingRec Expected;
  Expected.Domain = dom_Time;
  Expected.LevelType = dbl_Power;
  Expected.LevelRef = 3.0;
  EXPECT_EQ(S, Expected);
  InitCurveLevelRec(S);
  EXPECT_EQ(S, TCurveScalingRec{});
  EXPECT_EQ(S.LevelRef, 1.0);
  EXPECT_EQ(S.Amplification.Factor, 1.0);
  EXPECT_EQ(S.XScaling.Stretch, 1.0);

  TGraphLegendFormatRec L;
  L.LegendText = "x";
  InitGraphLegendFormat(L, ut_Pressure);
  EXPECT_EQ(L, (TGraphLegendFormatRec{3, ut_Pressure, "", false}));
}

TEST(Vocabulary, AmplificationTable) {
  // Factor 2: power types square X; 10 log types take GainDB/10, others GainDB/20.
  struct Case {
    int32_t Type;
    double Gain, X, Expected;
  };
  // Worked rows: dbl_Power with 20 dB and X 1 gives 2 * 10^2 * 1 = 200, dbl_Rms gives 2 * 10 * 1 =
  // 20. dbl_Impedance10 takes the gain as 10 log but does not square X: 2 * 10 * 3 = 60. Squaring
  // loses the sign (-2 gives 8), whereas dbl_SoundPressure keeps it.
  const Case cases[] = {
      {dbl_Power, 0, 3, 18},         {dbl_Rms, 0, 3, 6},
      {dbl_Power, 20, 1, 200},       {dbl_Rms, 20, 1, 20},
      {dbl_SoundPower, 10, 2, 80},   {dbl_Intensity1m, 0, -2, 8},
      {dbl_Impedance10, 10, 3, 60},  {dbl_Impedance20, 20, 3, 60},
      {dbl_SoundPressure, 20, -1, -20},
  };
  for (const Case& c : cases) {
    TCurveScalingRec S;
    S.LevelType = c.Type;
    TAmplificationRec A{true, 2.0, c.Gain, 0.0};
    EXPECT_NEAR(ApplyAmplification(A, S, c.X), c.Expected, 1e-9) << c.Type << " " << c.Gain;
  }
  TAmplificationRec A{true, 2.0, 20.0, 0.0};
  EXPECT_NEAR(AmplificationFactor(A, {0, dbl_Power, 1.0}), 200.0, 1e-9);
  EXPECT_NEAR(AmplificationFactor(A, {0, dbl_Peak, 1.0}), 20.0, 1e-9);
  // Without gain the factor has to come back exactly, hence no tolerance.
  A.GainDB = 0;
  EXPECT_EQ(AmplificationFactor(A, {0, dbl_Power, 1.0}), 2.0);
}

TEST(Vocabulary, PhaseCorrection) {
  TPhaseCorrectionRec P{true, false, 0.001, 0.0, 90.0};
  // A delay of 1 ms at 250 Hz is a quarter turn, and the offset of 90 degrees adds another, so the
  // result is pi. Offsets are given in degrees, the result is in radians.
  EXPECT_NEAR(CalcPhaseCorrection(P, 250.0), 2 * M_PI * 0.25 + M_PI / 2, 1e-12);
  P = {true, false, 0.0, 1.0, 0.0};
  // Speed of sound at 20 degrees Celsius, about 343.3 m/s. A distance of 1 m turns the phase the
  // opposite way to a delay, here about -18.3 rad, and the result is not wrapped.
  const double c = 331.4 * std::sqrt(1.0 + 20.0 / 273.15);
  EXPECT_NEAR(CalcPhaseCorrection(P, 1000.0), -2 * M_PI * 1000.0 / c, 1e-9);
}

TEST(Vocabulary, ActiveFlags) {
  struct SS {
    double Stretch, Shift;
    bool Active;
  };
  for (SS c : {SS{0, 0, false}, SS{1, 0, false}, SS{2, 0, true}, SS{1, 0.1, true}, SS{0, -1, true}}) {
    // The flag starts as the opposite of what is expected, so the function has to write it and not
    // just return the right answer. A stretch of 0 counts as unset, like 1.
    TStretchShiftRec R{!c.Active, c.Stretch, c.Shift};
    EXPECT_EQ(UpdateStretchShiftActive(R), c.Active);
    EXPECT_EQ(R.Active, c.Active);
  }
  struct AA {
    double Factor, Gain, Offset;
    bool Active;
  };
  // A factor of 0 is as neutral as 1; gain or offset alone is enough to switch the record on.
  for (AA c : {AA{1, 0, 0, false}, AA{0, 0, 0, false}, AA{2, 0, 0, true}, AA{1, 1, 0, true},
               AA{1, 0, 1, true}}) {
    TAmplificationRec R{!c.Active, c.Factor, c.Gain, c.Offset};
    EXPECT_EQ(UpdateAmplificationActive(R), c.Active);
  }
  TPhaseCorrectionRec P{true, true, 0, 0, 0};
  EXPECT_FALSE(UpdatePhaseCorrectionActive(P));  // inversion alone does not count
  P.PhaseOffset = 1;
  EXPECT_TRUE(UpdatePhaseCorrectionActive(P));
  bool Active = true;
  EXPECT_FALSE(UpdateTripleActive(Active, {0, 0, 0}));
  EXPECT_TRUE(UpdateTripleActive(Active, {0, 0, -1}));

  TCurveScalingRec S;
  S.XScaling.Shift = 1;
  S.Amplification.GainDB = 2;
  // The call also refreshes the flags of the nested records, which the next two lines read.
  EXPECT_TRUE(UpdateCurveLevelActive(S));
  EXPECT_TRUE(S.Amplification.Active);
  EXPECT_FALSE(S.PhaseCorrection.Active);
  TBalloonScalingRec B;
  B.PhaseCorrection.Delay = 1;
  // Only the phase correction is active here: its own flag is set, but it does not make the result
  // for the balloon true.
  EXPECT_FALSE(UpdateBalloonScalingActive(B));
  EXPECT_TRUE(B.PhaseCorrection.Active);
}

TEST(Vocabulary, ProcessWindowEdges) {
  // Active, kind 2 with both edges, edge points 1, 2 and 8, 9, the lower edge soft and the upper
  // one hard.
  TProcWinRec W{true, 2, 1.0, 2.0, 8.0, 9.0, true, false};
  double X = 0;
  EXPECT_TRUE(ProcWinLowerEdge(W, X));
  EXPECT_EQ(X, 1.0);  // outer point of the soft edge
  EXPECT_TRUE(ProcWinUpperEdge(W, X));
  EXPECT_EQ(X, 9.0);  // hard edge: the edge point B
  // Kind 1 has an upper edge only. Clearing Active below takes that edge away as well.
  W.Kind = 1;
  EXPECT_FALSE(ProcWinLowerEdge(W, X));
  EXPECT_TRUE(ProcWinUpperEdge(W, X));
  W.Active = false;
  EXPECT_FALSE(ProcWinUpperEdge(W, X));
  W.Kind = 0;
  EXPECT_TRUE(ProcWinRecIsActiveKind(W));
  EXPECT_FALSE(ProcWinRecIsWindowKind(W));
}

TEST(Vocabulary, AxisHelpers) {
  EXPECT_EQ(GetYAxisIndex(1), 3);
  EXPECT_EQ(GetYAxisIndex(0), 2);
  EXPECT_EQ(GetBodeTypeUnitType(bt_LeveldB_Phase, ut_Pressure), ut_Level);
  EXPECT_EQ(GetBodeTypeUnitType(bt_Phase, ut_Pressure), ut_Degree);
  EXPECT_EQ(GetBodeTypeUnitType(bt_Mag, ut_Pressure), ut_Pressure);
  EXPECT_EQ(ReduceLinearAxisType(st_LinearZero), st_Linear);
  EXPECT_EQ(ReduceLinearAxisType(st_LogPos), st_LogPos);

  TAxisStepRec S;
  // Each axis type stores only its own part of the shared record: linear the step 0.5, logarithmic
  // the kind 3, ISO bands the kind 2, constant ratio the value 1.5. The 0.7, 2.0 and 9 passed
  // along must leave no trace.
  SetAxisStep(st_Linear, 3, S, 0.5, 2.0);
  SetAxisStep(st_LogNeg, 3, S, 0.7, 2.0);
  SetAxisStep(st_LogIsoBandsPos, 2, S, 0.7, 2.0);
  SetAxisStep(st_LogConstRatioPos, 9, S, 0.7, 1.5);
  EXPECT_EQ(S, (TAxisStepRec{0.5, 1.5, 3, 2}));
  EXPECT_EQ(GetAxisStepKind(st_LogPos, S), 3);
  EXPECT_EQ(GetAxisStepKind(st_LogIsoBandsNeg, S), 2);
  // Constant ratio axes have a value but no kind, and plain logarithmic ones a kind but no value;
  // the getter that does not apply returns 0. ArSinh shares the linear step.
  EXPECT_EQ(GetAxisStepKind(st_LogConstRatioNeg, S), 0);
  EXPECT_EQ(GetAxisStepValue(st_ArSinh, S), 0.5);
  EXPECT_EQ(GetAxisStepValue(st_LogConstRatioNeg, S), 1.5);
  EXPECT_EQ(GetAxisStepValue(st_LogPos, S), 0.0);
  EXPECT_TRUE(IsAxisStepDefined(st_LogIsoBandsPos, true, 0));
  EXPECT_FALSE(IsAxisStepDefined(st_Linear, true, 1));
  EXPECT_TRUE(IsAxisStepDefined(st_LogConstRatioPos, false, 2));

  TAxisStepRec Empty;
  for (int32_t t : {st_Linear, st_LogPos, st_LogConstRatioPos, st_LogIsoBandsPos})
    EXPECT_FALSE(IsAxisStepSet(t, Empty)) << t;
  for (int32_t t : {st_Linear, st_LogPos, st_LogConstRatioPos, st_LogIsoBandsPos})
    EXPECT_TRUE(IsAxisStepSet(t, S)) << t;
  EXPECT_TRUE(IsAxisRangeValid(st_LogPos, {1, 10}, S));
  // A logarithmic axis cannot start at 0. The linear range below fails for another reason: its
  // record has no step.
  EXPECT_FALSE(IsAxisRangeValid(st_LogPos, {0, 10}, S));
  EXPECT_FALSE(IsAxisRangeValid(st_Linear, {0, 10}, Empty));
}

TEST(Vocabulary, PolarAngleHelpers) {
  struct Lim {
    int32_t Kind;
    double In, Out;
    bool Changed;
  };
  // Kind 1 is the front half, -90 to 90, and kind 2 the rear half. Angles are wrapped first and
  // then moved to the nearer border: 540 wraps to -180 and ends at -90. Only that move counts as a
  // change, so 370 becoming 10 in the full circle reports false.
  const Lim cases[] = {{2, 45, 90, true},    {1, 120, 90, true},   {0, 370, 10, false},
                       {1, -100, -90, true}, {1, 30, 30, false},   {2, -45, -90, true},
                       {2, 135, 135, false}, {2, -90, -90, false}, {1, 540, -90, true}};
  for (const Lim& c : cases) {
    double A = c.In;
    EXPECT_EQ(LimitAngleForKind(c.Kind, A), c.Changed) << c.Kind << " " << c.In;
    EXPECT_DOUBLE_EQ(A, c.Out) << c.Kind << " " << c.In;
  }
  TRange R;
  InitAngleAxisRange(2, R);
  EXPECT_EQ(R, (TRange{-90, 90}));
  InitAngleAxisRange(0, R);
  EXPECT_EQ(R, (TRange{-180, 180}));
  PolarHalfAngleRange(2, R);
  // The rear half runs from 180 down to 90, so the first value of the range is the larger one.
  EXPECT_EQ(R, (TRange{180, 90}));
  PolarHalfAngleRange(3, R);
  EXPECT_EQ(R, TRange{});
  // Result 1 means the range lies within the front half, 2 within the rear half, and 0 that it
  // needs the full circle, as -10 to 175 does by crossing 90.
  EXPECT_EQ(ClassifyAngleRange({-120, 120}), 0);
  EXPECT_EQ(ClassifyAngleRange({-10, 175}), 0);
  EXPECT_EQ(ClassifyAngleRange({100, 170}), 2);
  EXPECT_EQ(ClassifyAngleRange({-170, -100}), 2);
  EXPECT_EQ(ClassifyAngleRange({-90, 90}), 1);
  EXPECT_EQ(ClassifyAngleRange({0, 120}), 0);

  double Chosen = 0;
  // The flag picks 3.0 or 7.0, which is then tested against the border 5: side 1 accepts values
  // below it, side 2 values above it, and side 0 has no limit.
  EXPECT_TRUE(SelectAndTestSide(true, {1, 5.0}, 3.0, Chosen, 7.0));
  EXPECT_EQ(Chosen, 3.0);
  EXPECT_FALSE(SelectAndTestSide(false, {1, 5.0}, 3.0, Chosen, 7.0));
  EXPECT_TRUE(SelectAndTestSide(false, {2, 5.0}, 3.0, Chosen, 7.0));
  EXPECT_TRUE(SelectAndTestSide(false, {0, 5.0}, 3.0, Chosen, 7.0));
  EXPECT_EQ(AdjustFrameStyle(false, 3), 2);
  EXPECT_EQ(AdjustFrameStyle(true, 3), 3);
  const int32_t anchors[] = {0, 2, 2, 2, 2, 2, 3, 0, 1, 0};
  for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(AxisKindAnchor(k), anchors[k]) << k;
}

TEST(Vocabulary, ContourGridSizesAreChecked) {
  // 8 bytes for each cell, 8 for each column and 4 for each row: 48 + 16 + 12 = 76 for 3 rows of
  // 2.
  EXPECT_EQ(ContourGridBytes(3, 2), 8 * 6 + 16 + 12);
  EXPECT_EQ(ContourGridBytes(0, 0), 0);
  EXPECT_EQ(ContourGridBytes(int64_t{1} << 31, int64_t{1} << 20), (int64_t{1} << 54) + (int64_t{1} << 23) + (int64_t{1} << 33));
  // The cell count 2^62 still fits in 64 bits; the 8 bytes for each cell overflow it. So checking
  // the product of rows and columns alone would not be enough.
  EXPECT_THROW(ContourGridBytes(int64_t{1} << 31, int64_t{1} << 31), EIntOverflow);
  EXPECT_THROW(ContourGridBytes(INT64_MAX / 4, 1), EIntOverflow);

  TContourGridRec G;
  AllocContourGrid(3, 4, G);
  EXPECT_EQ(G.RowCount, 3);
  // ASSERT stops the test here, since the next line indexes the third row.
  ASSERT_EQ(G.Rows.size(), 3u);
  EXPECT_EQ(G.Rows[2].size(), 4u);
  EXPECT_EQ(G.ColumnData.size(), 4u);
  EXPECT_EQ(G.RowData.size(), 3u);
  // With no rows the column data is emptied too, although 4 columns are asked for, and nothing of
  // the earlier grid remains.
  AllocContourGrid(0, 4, G);
  EXPECT_EQ(G.RowCount, 0);
  EXPECT_TRUE(G.Rows.empty() && G.ColumnData.empty() && G.RowData.empty());
}

TEST(Vocabulary, TextRules) {
  EXPECT_EQ(EnsureTrailingLineBreak("a"), "a\r\n");
  EXPECT_EQ(EnsureTrailingLineBreak("a\r\n"), "a\r\n");
  // Only the pair CR LF counts as a line break; a lone LF is ordinary text and gets a full break
  // after it.
  EXPECT_EQ(EnsureTrailingLineBreak("a\n"), "a\n\r\n");
  EXPECT_FALSE(EndsWithLineBreak("\n"));
  EXPECT_TRUE(EndsWithLineBreak("\r\n"));
  // One break is removed for each call, not all of them.
  EXPECT_EQ(RemoveTrailingLineBreak("a\r\n\r\n"), "a\r\n");
  EXPECT_EQ(OneLineText("first\r\nsecond\r\n", "none"), "first; second");
  EXPECT_EQ(OneLineText("", "none"), "none");
  // Only the first inner break becomes "; "; later ones stay in the text.
  EXPECT_EQ(OneLineText("a\r\nb\r\nc", "-"), "a; b\r\nc");

  std::string T;
  AppendTextLine("", T);
  EXPECT_EQ(T, "");
  AppendTextLine("one", T);
  AppendTextLine("two", T);
  EXPECT_EQ(T, "one\r\ntwo");
  // A leading zero character discards the text gathered so far. The length 6 is given because a
  // plain literal would end at that character.
  AppendTextLine(std::string("\0fresh", 6), T);
  EXPECT_EQ(T, "fresh");

  EXPECT_EQ(MakeIdentifier("a b.c,d=e"), "a_b_c_d_e");
  EXPECT_EQ(MakeIdentifier("x\t:;y-z"), "x___y-z");
}

TEST(Vocabulary, UserBlocksAndIcons) {
  TCurveUserParamRec R;
  uint8_t* p = AllocCurveUserParam("n", 3, R);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(R.Size, 3);
  EXPECT_EQ(R.Data, (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(AllocCurveUserParam("m", 0, R), nullptr);
  EXPECT_EQ(R.Name, "m");
  EXPECT_EQ(R.Size, 0);
  EXPECT_TRUE(R.Data.empty());
  // A negative size behaves like 0: null is returned and the record is left with no data, but the
  // name is still taken over.
  EXPECT_EQ(AllocCurveUserParam("k", -4, R), nullptr);
  EXPECT_EQ(R.Size, 0);

  TGraphUserIconsRec I;
  EXPECT_FALSE(IsUserIconAssigned(I, 0));
  I.Data2 = {1, 2};
  I.Kind2 = uik_PNG;
  I.FileName2 = "logo";
  EXPECT_FALSE(IsUserIconAssigned(I, 1));
  EXPECT_TRUE(IsUserIconAssigned(I, 2));
  // Index 0 asks whether either icon is assigned; 1 and 2 ask for one of them.
  EXPECT_TRUE(IsUserIconAssigned(I, 0));
  TGraphUserIconsRec J = I;
  EXPECT_TRUE(SameUserIcon(I, J, 2));
  J.FileName2 = "other";
  EXPECT_FALSE(SameUserIcon(I, J, 2));
  // The changed file name belongs to icon 2, so the comparison of icon 1 is not affected.
  EXPECT_TRUE(SameUserIcon(I, J, 1));
}

TEST(Vocabulary, GlobalDefaults) {
  // Changed beforehand so that the check sees the init function restore the limit; the rotation
  // below is treated the same way.
  CurveDefaults().LegendsDrawLimit = 5;
  InitCurveDefaults();
  EXPECT_EQ(CurveDefaults().CurveNameStub, "G");
  EXPECT_EQ(CurveDefaults().LegendsDrawLimit, 32);
  BalloonInitViewRot() = {1, 2, 3};
  InitBalloonViewRotation();
  EXPECT_EQ(BalloonInitViewRot(), (T3Vector{-60, 0, 0}));
  // Reading the setting changes the one rotation the curves use.
  {
    // The process id keeps test runs in parallel from sharing one file.
    const std::string Name = ::testing::TempDir() + "kelo_balloon_rotation_" + std::to_string(getpid()) + ".ini";
    TIniFile Ini(Name);
    // The key must be spelled exactly as LoadBalloonViewRotation looks it up; otherwise the values
    // are not found and the check below fails.
    Ini.WriteString("Graphs", "BallonInitViewRot", "10, 20, 30");
    LoadBalloonViewRotation(Ini);
    EXPECT_EQ(BalloonInitViewRot(), (T3Vector{10, 20, 30}));
    // Puts the shared rotation back so that tests running later in this process start from the
    // default.
    InitBalloonViewRotation();
    EXPECT_EQ(BalloonInitViewRotation(), (T3Vector{-60, 0, 0}));
    std::remove(Name.c_str());
  }
  TContourLevelsRec L{4, {1.0}, {2}};
  // Clearing empties levels and colours but keeps Kind; InitContourLevels resets Kind as well.
  ClearContourLevels(L);
  EXPECT_EQ(L.Kind, 4);
  EXPECT_TRUE(L.Levels.empty() && L.Colors.empty());
  InitContourLevels(L);
  EXPECT_EQ(L.Kind, 0);
}

// Dates are days since 30 December 1899 with the time as a fraction: .430902777778 is 37230 of
// 86400 seconds, 10:20:30. Negative values count straight back, so -0.25 is 18:00 on the day
// before. Values too far ahead and NAN give an empty text.
TEST(Vocabulary, DateTimeTexts) {
  const std::pair<double, const char*> cases[] = {
      {45323.5, "2024-02-01 12:00:00"},
      {45323.430902777778, "2024-02-01 10:20:30"},
      {0, "1899-12-30 00:00:00"},
      {-0.25, "1899-12-29 18:00:00"},
      {45323.9999999, "2024-02-01 23:59:59"},  // never rounded up to the next day
      {-693593, "0001-01-01 00:00:00"},
      {-700000.5, "-017-06-17 12:00:00"},
      {2958466, "10000-01-01 00:00:00"},
      {3.5e6, ""},
      {NAN, ""},
  };
  for (const auto& [d, text] : cases) EXPECT_EQ(DateTimeText(d), text) << d;
}

// A date named in the words of a date axis: day, month as the axis names it, year; the time of
// day only when there is one, seconds only when not 0.
TEST(Vocabulary, DateLabelTexts) {
  // Unlike DateTimeText, this rounds to the nearest second: 45656.9999999 is about 9 ms before
  // midnight and becomes the next day, while 45656.99999 is 0.86 s before it and stays at
  // 23:59:59. Days outside the years 1 to 9999, NAN and infinity give an empty text.
  const std::pair<double, const char*> cases[] = {
      {45352, "1 Mar 2024"},
      {45352.5, "1 Mar 2024 12:00"},
      {45323.430902777778, "1 Feb 2024 10:20:30"},
      {45657.0000001, "31 Dec 2024"},  // rounding noise is no time of day
      {45656.9999999, "31 Dec 2024"},  // nor a hair before midnight
      {45656.99999, "30 Dec 2024 23:59:59"},
      {0, "30 Dec 1899"},
      {-0.25, "29 Dec 1899 18:00"},
      {-693593, "1 Jan 1"},
      {2958465.5, "31 Dec 9999 12:00"},
      {-693593.5, ""},
      {2958466, ""},
      {NAN, ""},
      {INFINITY, ""},
  };
  for (const auto& [d, text] : cases) EXPECT_EQ(DateLabelText(d), text) << d;
  EXPECT_STREQ(MonthAbbreviation(1), "Jan");
  EXPECT_STREQ(MonthAbbreviation(12), "Dec");
  // Months count from 1; numbers outside 1 to 12 give an empty text, not a null pointer.
  EXPECT_STREQ(MonthAbbreviation(0), "");
  EXPECT_STREQ(MonthAbbreviation(13), "");
}

}  // namespace
}  // namespace kelo
