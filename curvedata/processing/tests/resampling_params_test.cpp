// Parameter records, grid sizing, list helpers, history texts and preferences
// of resampling and smoothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/resampling_params.h"
#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/math/numeric.h"
#include "transform_fixtures.h"

namespace kelo {
namespace {

using test::MessageOf;

// Each initialiser must overwrite the whole record, not just the fields that have a default other
// than zero. Each record is therefore dirtied first, and the dirtied fields are checked as well as
// the defaults.
TEST(ResamplingParams, InitialisersSetTheProgramDefaultsOverAZeroRecord) {
  TResamplingRec R;
  // Without these two values, an initialiser that skipped the shift or the flag could still pass
  // on a record that starts out zeroed.
  R.Shift_Lig = 5.0;
  R.RangeJustified = true;
  InitResamplingRec(R);
  EXPECT_EQ(R.AbscType, 0);
  EXPECT_EQ(R.LinSpecType, 0);
  EXPECT_EQ(R.NumPoints_Lin, 1024);
  EXPECT_EQ(R.NumPoints_Log, 200);
  EXPECT_EQ(R.PtsPerOct_Log, 12.0);
  EXPECT_EQ(R.IsoBarType, 1);
  EXPECT_EQ(R.NumPoints_Lig, 200);
  EXPECT_EQ(R.PtsPerOct_Lig, 12.0);
  EXPECT_EQ(R.Stretch_Lig, 1.0);
  EXPECT_EQ(R.Shift_Lig, 0.0);
  EXPECT_FALSE(R.RangeJustified);
  EXPECT_EQ(R.Interval_Lin, 0.0);

  TSmoothingRec S;
  S.DoComplex = true;
  S.Lin_Band = 4.0;
  InitSmoothingRec(S);
  EXPECT_EQ(S.SmoothingType, 0);
  EXPECT_EQ(S.Lin_Band, 0.0);
  EXPECT_EQ(S.Log_Oct, 3.0);
  EXPECT_FALSE(S.DoComplex);

  TSamSmoRec M;
  M.Sam_Zero = true;
  InitSamSmoRec(M);
  EXPECT_EQ(M.Sam_N, 200);
  EXPECT_FALSE(M.Sam_Zero);
  EXPECT_EQ(M.Smo_Oct, 3.0);
  EXPECT_FALSE(M.Sam_RangeJustified);
}

// The short TSamSmoRec is expanded into the two full records. The makers build their result from
// nothing, so whatever the target held before must not show through.
TEST(ResamplingParams, MakersDeriveTheLogGridAndTheOctaveSmoothing) {
  // In field order: Sam_N, Sam_Zero, Smo_Oct, Sam_RangeJustified. The first two and the last end
  // up in the resampling record, the third in the smoothing record.
  TSamSmoRec M{150, true, 6.0, true};
  TResamplingRec R;
  InitResamplingRec(R);  // every field not set by the maker must be zeroed
  MakeLogResampleParams(M, R);
  EXPECT_EQ(R.AbscType, rat_Log);
  EXPECT_EQ(R.LogSpecType, gst_NumPoints);
  EXPECT_EQ(R.NumPoints_Log, 150);
  EXPECT_TRUE(R.Zero_Log);
  EXPECT_TRUE(R.RangeJustified);
  // These three held 1024, 12 and 1 after InitResamplingRec, so the zeros prove that the maker
  // cleared them.
  EXPECT_EQ(R.NumPoints_Lin, 0);
  EXPECT_EQ(R.PtsPerOct_Log, 0.0);
  EXPECT_EQ(R.Stretch_Lig, 0.0);

  TSmoothingRec S;
  S.Lin_Band = 3.0;
  MakeSmoothingParams(M, S);
  EXPECT_EQ(S.SmoothingType, smt_Log);
  EXPECT_EQ(S.Log_Oct, 6.0);
  EXPECT_EQ(S.Lin_Band, 0.0);
}

// The predicates are tested by changing one field of the same record at a time. Each step relies
// on the settings left by the steps before it.
TEST(ResamplingParams, PredicatesChooseTheRoutine) {
  TResamplingRec R;
  InitResamplingRec(R);
  auto Spanning = test::RealCurve({-1.0, 0.0, 2.0}, [](double) { return 1.0; });
  auto Positive = test::RealCurve({1.0, 2.0}, [](double) { return 1.0; });
  // The curve has points on both sides of 0, but that is not enough: Zero_Lin is still off.
  EXPECT_FALSE(ResampleIsZeroSymmetric(R, Spanning.get()));
  R.Zero_Lin = true;
  EXPECT_TRUE(ResampleIsZeroSymmetric(R, Spanning.get()));
  EXPECT_FALSE(ResampleIsZeroSymmetric(R, Positive.get()));
  EXPECT_FALSE(ResampleIsZeroSymmetric(R, nullptr));
  // Zero_Lin stays on here, so the false below comes from the abscissa type alone.
  R.AbscType = rat_Log;
  EXPECT_FALSE(ResampleIsZeroSymmetric(R, Spanning.get()));
  EXPECT_FALSE(ResampleIsLogIsoBars(R));
  R.LogSpecType = gst_IsoBars;
  EXPECT_TRUE(ResampleIsLogIsoBars(R));
  // LogSpecType still says gst_IsoBars. It counts only while the abscissa type is logarithmic.
  R.AbscType = rat_ArSinh;
  EXPECT_FALSE(ResampleIsLogIsoBars(R));
}

// By count, the step is the range divided by N - 1: 1000 / 10 = 100 for 11 points. By interval,
// the step is kept and the last point may fall short of Max: 0.3 over 0..1 gives 0, 0.3, 0.6, 0.9,
// so N = 4. A grid never has fewer than two points; when the count is raised to two, the step
// becomes the whole range.
TEST(ResamplingParams, LinearGridByCountOrInterval) {
  struct Case {
    int32_t SpecType;
    int32_t Points;
    double Interval;
    TRange Range;
    int32_t N;
    double Dx;
  } Cases[] = {
      {lst_NumPoints, 11, 0.0, {0.0, 1000.0}, 11, 100.0},
      {lst_NumPoints, 0, 0.0, {2.0, 6.0}, 2, 4.0},  // too few points: two over the range
      {lst_NumPoints, 1, 0.0, {2.0, 6.0}, 2, 4.0},
      {lst_Interval, 0, 0.3, {0.0, 1.0}, 4, 0.3},
      {lst_Interval, 0, 5.0, {2.0, 4.0}, 2, 2.0},  // interval wider than the range: Min and Max
  };
  for (const Case& C : Cases) {
    TResamplingRec R;
    InitResamplingRec(R);
    R.LinSpecType = C.SpecType;
    R.NumPoints_Lin = C.Points;
    R.Interval_Lin = C.Interval;
    double Dx = 0.0;
    int32_t N = 0;
    GetLinearGrid(R, C.Range, Dx, N);
    EXPECT_EQ(N, C.N) << C.Points << " " << C.Interval;
    EXPECT_DOUBLE_EQ(Dx, C.Dx) << C.Points << " " << C.Interval;
  }
}

TEST(ResamplingParams, NonPositiveStepsAreRefusedAndHugeGridsHitTheMemoryCheck) {
  TResamplingRec R;
  InitResamplingRec(R);
  double Dx = 0.0, Step = 0.0;
  int32_t N = 0, NNeg = 0, NPos = 0;
  R.LinSpecType = lst_Interval;
  // NaN is in the list because every ordered comparison with it is false: a test for "<= 0" would
  // let it through, while "not > 0" refuses it.
  for (double Bad : {0.0, -1.0, std::nan("")}) {
    R.Interval_Lin = Bad;
    EXPECT_EQ(MessageOf([&] { GetLinearGrid(R, TRange{0.0, 1.0}, Dx, N); }), SIntervalNotPositive);
    EXPECT_EQ(MessageOf([&] { GetLinearZeroSymGrid(R, TRange{-1.0, 1.0}, Dx, NNeg, NPos); }), SIntervalNotPositive);
  }
  R.LogSpecType = gst_PtsPerOct;
  for (double Bad : {0.0, -12.0}) {
    R.PtsPerOct_Log = Bad;
    EXPECT_EQ(MessageOf([&] { GetLogGridOneSide(R, TRange{10.0, 1000.0}, Step, N); }), SPtsPerOctNotPositive);
    EXPECT_EQ(MessageOf([&] { GetLogGridTwoSides(R, TRange{10.0, 100.0}, TRange{-100.0, -10.0}, NNeg, NPos, Step); }),
              SPtsPerOctNotPositive);
  }
  // Far more points than any memory holds: an error before anything is allocated.
  R.Interval_Lin = 1e-12;
  // A step of 1e-12 over 0..1 asks for about 1e12 points, far beyond what the int32_t count can
  // hold, so the size has to be judged before it is converted. The interval itself is positive,
  // hence the check that the message is a different one.
  const std::string Huge = MessageOf([&] { GetLinearGrid(R, TRange{0.0, 1.0}, Dx, N); });
  EXPECT_FALSE(Huge.empty());
  EXPECT_NE(Huge, SIntervalNotPositive);
  // 1 to 1e6 is about 19.9 octaves, so 1e9 points per octave come to some 2e10 points.
  R.PtsPerOct_Log = 1e9;
  EXPECT_FALSE(MessageOf([&] { GetLogGridOneSide(R, TRange{1.0, 1e6}, Step, N); }).empty());
}

// Both sides are laid out from 0 with one common step, and NNeg and NPos each count the point at
// 0. The full grid therefore has NNeg + NPos - 1 points.
TEST(ResamplingParams, ZeroSymmetricGrid) {
  TResamplingRec R;
  InitResamplingRec(R);
  R.NumPoints_Lin = 11;
  double Dx = 0.0;
  int32_t NNeg = 0, NPos = 0;
  // The positive side gives 10 / 10 = 1. The negative side gets the same 11 points although the
  // range ends at -1, so the grid reaches down to -10.
  GetLinearZeroSymGrid(R, TRange{-1.0, 10.0}, Dx, NNeg, NPos);
  EXPECT_DOUBLE_EQ(Dx, 1.0);
  EXPECT_EQ(NNeg, 11);
  EXPECT_EQ(NPos, 11);
  GetLinearZeroSymGrid(R, TRange{-20.0, 10.0}, Dx, NNeg, NPos);  // the wider side sets the step
  EXPECT_DOUBLE_EQ(Dx, 2.0);

  R.LinSpecType = lst_Interval;
  R.Interval_Lin = 2.0;
  // Whole steps that fit, plus the point at 0: 9 / 2 gives 4 + 1 = 5 and 5 / 2 gives 2 + 1 = 3.
  GetLinearZeroSymGrid(R, TRange{-5.0, 9.0}, Dx, NNeg, NPos);
  EXPECT_EQ(NPos, 5);
  EXPECT_EQ(NNeg, 3);
  EXPECT_DOUBLE_EQ(Dx, 2.0);
  // No step of 2 fits into 1, so the negative count is raised to 2. The step is then stretched to
  // end on Max: 9 over the 4 steps of the positive side.
  GetLinearZeroSymGrid(R, TRange{-1.0, 9.0}, Dx, NNeg, NPos);  // the negative side too short
  EXPECT_EQ(NNeg, 2);
  EXPECT_DOUBLE_EQ(Dx, 9.0 / 4.0);
  // Now the positive side is the one raised to 2 points, and its single step of length 1 becomes
  // the step of the grid.
  GetLinearZeroSymGrid(R, TRange{-9.0, 1.0}, Dx, NNeg, NPos);  // the positive side too short
  EXPECT_EQ(NPos, 2);
  EXPECT_DOUBLE_EQ(Dx, 1.0);
}

TEST(ResamplingParams, LogGridPartsAndSizes) {
  TResamplingRec R;
  InitResamplingRec(R);
  R.Zero_Log = true;
  TRange Pos, Neg;
  bool Zero = false, HasNeg = false, HasPos = false;
  // The start value 10 is the smallest magnitude on either side, which leaves 10..1000 and
  // -100..-10. The gap between them can only be filled by the single point at 0.
  GetLogGridParts(R, TRange{-100.0, 1000.0}, 10.0, Pos, Zero, HasNeg, HasPos, Neg);
  EXPECT_TRUE(HasPos);
  EXPECT_TRUE(HasNeg);
  EXPECT_TRUE(Zero);
  EXPECT_EQ(Pos.Min, 10.0);
  EXPECT_EQ(Neg.Max, -10.0);
  GetLogGridParts(R, TRange{20.0, 1000.0}, 20.0, Pos, Zero, HasNeg, HasPos, Neg);
  EXPECT_TRUE(HasPos);
  EXPECT_FALSE(HasNeg);
  EXPECT_FALSE(Zero);  // 0 lies outside the range

  double Step = 0.0;
  int32_t N = 0, NNeg = 0, NPos = 0;
  R.NumPoints_Log = 3;
  // Log steps are natural logarithms of the ratio between neighbours: ln(1000 / 10) over 2
  // intervals is ln 10.
  GetLogGridOneSide(R, TRange{10.0, 1000.0}, Step, N);
  EXPECT_EQ(N, 3);
  EXPECT_NEAR(Step, std::log(10.0), 1e-12);
  GetLogGridOneSide(R, TRange{-1000.0, -10.0}, Step, N);  // the negative side
  EXPECT_NEAR(Step, std::log(10.0), 1e-12);
  // The positive side spans ln 10 and the negative ln 1000, so the 3 points are spread over the
  // negative one.
  GetLogGridTwoSides(R, TRange{10.0, 100.0}, TRange{-10000.0, -10.0}, NNeg, NPos, Step);
  EXPECT_EQ(NNeg, 3);
  EXPECT_NEAR(Step, std::log(1000.0) / 2.0, 1e-12);  // the wider (negative) side

  R.LogSpecType = gst_PtsPerOct;
  R.PtsPerOct_Log = 3.0;
  // 100 to 1600 is 4 octaves; at 3 points each that makes 12 steps and 13 points.
  GetLogGridOneSide(R, TRange{100.0, 1600.0}, Step, N);
  EXPECT_EQ(N, 13);
  EXPECT_NEAR(Step, std::log(2.0) / 3.0, 1e-15);
  // 100 to 800 is 3 octaves, giving 9 steps and 10 points. The ratio 1.1 on the negative side
  // holds less than one step, so its count is raised to 2.
  GetLogGridTwoSides(R, TRange{100.0, 800.0}, TRange{-110.0, -100.0}, NNeg, NPos, Step);
  EXPECT_EQ(NPos, 10);
  EXPECT_EQ(NNeg, 2);
  EXPECT_NEAR(Step, std::log(8.0) / 9.0, 1e-15);
}

TEST(ResamplingParams, IsoBandRangeOfTheThirdOctaveSeries) {
  TResamplingRec R;
  InitResamplingRec(R);
  int32_t First = 0, Count = 0, Last = 0;
  // Series 1 has ten bands per decade, so the three decades from 20 to 20000 hold 30 steps and 31
  // bands, both ends included.
  GetIsoBarsIndexRange(TRange{20.0, 20000.0}, R, First, Count, Last);
  EXPECT_EQ(Count, 31);
  EXPECT_DOUBLE_EQ(IsoBandFrequency(1, First), 20.0);
  EXPECT_DOUBLE_EQ(IsoBandFrequency(1, Last), 20000.0);
  GetIsoBarsIndexRange(TRange{0.1, 1e6}, R, First, Count, Last);  // clamped to the series
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Last, IsoBandMaxIndex(1));
  GetIsoBarsIndexRange(TRange{1001.0, 1100.0}, R, First, Count, Last);  // between two bands
  // A range without a band is reported by a count of 0, not by an exception, so callers have to
  // check Count before using the indices.
  EXPECT_EQ(Count, 0);
  R.IsoBarType = 9;
  EXPECT_EQ(MessageOf([&] { GetIsoBarsIndexRange(TRange{20.0, 200.0}, R, First, Count, Last); }), SIsoSeriesUnknown);
}

// The shift may move the inner points, but the first and last must still land on Min and Max, and
// the values must rise strictly.
TEST(ResamplingParams, ArSinhGridRunsFromMinToMax) {
  TResamplingRec R;
  InitResamplingRec(R);
  R.NumPoints_Lig = 5;
  R.Shift_Lig = 3.0;
  TArSinhGridParams S;
  int32_t N = 0;
  GetArSinhGrid(R, TRange{-100.0, 1000.0}, S, N);
  EXPECT_EQ(N, 5);
  EXPECT_NEAR(S.ValueAt(0), -100.0, 1e-9);
  EXPECT_NEAR(S.ValueAt(4), 1000.0, 1e-9);
  for (int i = 1; i < 5; ++i) EXPECT_GT(S.ValueAt(i), S.ValueAt(i - 1));
}

TEST(ResamplingParams, SmoothingRecordsWithoutAWindowAreRejected) {
  TSmoothingRec S;
  InitSmoothingRec(S);
  // The defaults are linear with a band of 0, which passes: this check does not refuse a zero
  // linear band.
  EXPECT_NO_THROW(CheckSmoothingParams(S));
  S.SmoothingType = smt_Log;
  EXPECT_NO_THROW(CheckSmoothingParams(S));
  S.Log_Oct = 0.0;
  EXPECT_EQ(MessageOf([&] { CheckSmoothingParams(S); }), SOctaveFractionNotPositive);
  // Log_Oct is still 0, yet the message is about the type: the octave fraction matters only for
  // logarithmic smoothing.
  S.SmoothingType = smt_ArSinh;
  EXPECT_EQ(MessageOf([&] { CheckSmoothingParams(S); }), "The smoothing type \"ArSinh\" has no window");
  S.SmoothingType = smt_Polynomial;
  EXPECT_EQ(MessageOf([&] { CheckSmoothingParams(S); }), "The smoothing type \"polynomial\" has no window");
}

// These strings are stored in a curve's or list's History and compared literally by other tests,
// so a change of wording or number format shows up there too.
TEST(ResamplingParams, HistoryTexts) {
  EXPECT_EQ(FormatLinearResampleHistory(ut_Frequency, 11, false, 100.0), "Resampling, linear to N=11, dx=100Hz");
  EXPECT_EQ(FormatLinearResampleHistory(ut_Time, 21, true, 0.001), "Resampling, linear to N=21, dx=1ms (zero sym)");
  // The points per octave are recovered from the log step as ln 2 / step, here 12.
  EXPECT_EQ(FormatLogResampleHistory(200, false, std::log(2.0) / 12.0), "Resampling, log to N=200, PtsPerOct=12");
  EXPECT_EQ(FormatLogResampleHistory(7, true, std::log(2.0) / 3.0),
            "Resampling, log to N=7, PtsPerOct=3 (zero point added)");
  // The arguments are the first and last band index and the series; N = 43 - 13 + 1 = 31.
  EXPECT_EQ(FormatIsoBarsResampleHistory(13, 43, 1), "Resampling, log ISO bars to N=31, 1/3 (R10)");
  EXPECT_EQ(FormatArSinhResampleHistory(200), "Resampling, ArSinh to N=200");
  TSmoothingRec S;
  InitSmoothingRec(S);
  S.Lin_Band = 20.0;
  EXPECT_EQ(FormatSmoothingHistory(S, ut_Frequency), "Smoothing, linear by dx=20Hz");
  S.SmoothingType = smt_Log;
  EXPECT_EQ(FormatSmoothingHistory(S, ut_Frequency), "Smoothing, logarithmic by 3 parts per octave");
  S.SmoothingType = smt_ArSinh;
  // The formatter does not throw for the types that CheckSmoothingParams refuses; it still returns
  // a text.
  EXPECT_EQ(FormatSmoothingHistory(S, ut_Frequency), "Smoothing, ArSinh by ???");
  S.SmoothingType = smt_Polynomial;
  EXPECT_EQ(FormatSmoothingHistory(S, ut_Frequency), "Smoothing, polynomial by 5 points");
  EXPECT_EQ(IsoSeriesName(0), "Octave");
  EXPECT_EQ(IsoSeriesName(4), "1/24 (R80)");
}

TEST(ResamplingParams, ListRangeAndLogStart) {
  auto A = test::RealCurve({-5.0, -2.0, 4.0, 10.0}, [](double) { return 1.0; });
  auto B = test::RealCurve({1.0, 3.0, 6.0}, [](double) { return 1.0; });
  std::vector<TCurveDataGraph*> L{A.get(), B.get()};
  TRange R;
  EXPECT_TRUE(GetListProcessRange(true, false, L, R));
  EXPECT_EQ(R, (TRange{1.0, 6.0}));
  EXPECT_TRUE(GetListProcessRange(false, false, L, R));
  EXPECT_EQ(R, (TRange{-5.0, 10.0}));
  // With the second flag set, the first no longer narrows the range to 1..6.
  EXPECT_TRUE(GetListProcessRange(true, true, L, R));
  EXPECT_EQ(R, (TRange{-5.0, 10.0}));

  double Start = 0.0;
  EXPECT_TRUE(GetListLogStart(true, false, L, Start));
  EXPECT_EQ(Start, 4.0);  // the larger of 4 (A's first positive abscissa) and 1
  std::vector<TCurveDataGraph*> L2{B.get(), A.get()};
  EXPECT_TRUE(GetListLogStart(false, false, L2, Start));
  EXPECT_EQ(Start, 1.0);
  std::vector<TCurveDataGraph*> Empty;
  // An empty list must also reset Start, which still holds 1.0 from the call above.
  EXPECT_FALSE(GetListLogStart(true, false, Empty, Start));
  EXPECT_EQ(Start, 0.0);
}

// The grid reported in advance must agree with the one the resampling routines build, including
// where it reaches beyond the requested range.
TEST(ResamplingParams, GridInfoMatchesTheGrids) {
  TResamplingRec R;
  InitResamplingRec(R);
  R.NumPoints_Lin = 11;
  R.Zero_Lin = true;
  auto C = test::RealCurve({-1.0, 0.0, 10.0}, [](double) { return 1.0; });
  TRange G;
  double Step = 0.0;
  int32_t N = 0;
  GetResampleGridInfo(R, C.get(), TRange{-1.0, 10.0}, G, Step, N, 0.0);
  // 11 points per side sharing the one at 0 make 21, and the short negative side is extended from
  // -1 to -10.
  EXPECT_EQ(N, 21);
  EXPECT_EQ(G, (TRange{-10.0, 10.0}));

  R.AbscType = rat_Log;
  R.NumPoints_Log = 3;
  R.Zero_Log = true;
  GetResampleGridInfo(R, C.get(), TRange{-1000.0, 1000.0}, G, Step, N, 10.0);
  // 10, 100 and 1000 on each side plus the point at 0.
  EXPECT_EQ(N, 7);
  EXPECT_NEAR(G.Min, -1000.0, 1e-9);
  EXPECT_NEAR(G.Max, 1000.0, 1e-9);

  // Zero_Log is still on, but the ISO bands take no extra point at 0: N stays 31.
  R.LogSpecType = gst_IsoBars;
  GetResampleGridInfo(R, C.get(), TRange{20.0, 20000.0}, G, Step, N, 20.0);
  EXPECT_EQ(N, 31);
  EXPECT_EQ(G, (TRange{20.0, 20000.0}));
  EXPECT_NEAR(Step, std::log(2.0) / 3.0, 1e-15);
}

TEST(ResamplingParams, PreferencesRoundTripUnderSuffixedKeys) {
  // The process id keeps test runs going on at the same time from sharing one file.
  const auto Path = std::filesystem::temp_directory_path() / ("kelo_resampling_prefs_" + std::to_string(::getpid()) + ".ini");
  std::filesystem::remove(Path);
  TResamplingRec R;
  InitResamplingRec(R);
  R.AbscType = 2;
  R.Interval_Lin = 0.25;
  R.Zero_Log = true;
  R.Shift_Lig = 7.0;  // not kept
  TSmoothingRec S{1, 2.5, 6.0, true};
  TSamSmoRec M{123, true, 12.0, true};
  {
    // The writing object is gone before the file is opened again, so the values below are read by
    // a second object, not taken from this one's memory.
    TIniFile Ini(Path.string());
    WriteResamplingPrefs(Ini, "_Curves", R);
    WriteSmoothingPrefs(Ini, "_Curves", S);
    WriteSamSmoPrefs(Ini, "_Curves", M);
  }
  TIniFile Ini(Path.string());
  // Section and key are spelled out because they are the stored format: renaming them would lose
  // saved settings, which a pure round trip would not notice. The default of -1 tells a missing
  // key from a stored value.
  EXPECT_EQ(Ini.ReadInteger("WekProcParam", "ResamplingAbscType_Curves", -1), 2);
  TResamplingRec R2;
  InitResamplingRec(R2);
  ReadResamplingPrefs(Ini, "_Curves", R2);
  EXPECT_EQ(R2.AbscType, 2);
  EXPECT_EQ(R2.Interval_Lin, 0.25);
  EXPECT_TRUE(R2.Zero_Log);
  EXPECT_EQ(R2.Shift_Lig, 0.0);
  TSmoothingRec S2;
  ReadSmoothingPrefs(Ini, "_Curves", S2);
  EXPECT_EQ(S2.SmoothingType, 1);
  EXPECT_EQ(S2.Lin_Band, 2.5);
  EXPECT_EQ(S2.Log_Oct, 6.0);
  EXPECT_FALSE(S2.DoComplex);  // not kept
  TSamSmoRec M2;
  ReadSamSmoPrefs(Ini, "_Curves", M2);
  EXPECT_EQ(M2.Sam_N, 123);
  EXPECT_TRUE(M2.Sam_Zero);
  EXPECT_EQ(M2.Smo_Oct, 12.0);
  EXPECT_TRUE(M2.Sam_RangeJustified);
  // Missing keys keep the present values.
  TSamSmoRec M3;
  InitSamSmoRec(M3);
  // Nothing was written under this suffix, so the 200 from the initialiser must survive, and the
  // 123 stored under "_Curves" must not leak in.
  ReadSamSmoPrefs(Ini, "_Other", M3);
  EXPECT_EQ(M3.Sam_N, 200);
  std::filesystem::remove(Path);
}

}  // namespace
}  // namespace kelo
