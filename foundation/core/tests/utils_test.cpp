/*
 * Checks the general helpers: version numbers, ranges, rectangles, vectors, units, the classes of
 * level, scale and display types, and global memory. The type classes are tested with one table
 * row per type holding the answer of each predicate, so a new type needs a new row with its
 * columns filled. Functions that write through references get preset values to prove that they
 * write. Rectangles are inclusive here, which puts a +1 or -1 into most of the size arithmetic.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <cstring>
#include <limits>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "kelo_version.h"

using namespace kelo;

TEST(Version, ProgramNumbersAndText) {
  // Starts with nines, so that the call has to overwrite the four numbers.
  TFileVersionNumbers v{9, 9, 9, 9};
  ASSERT_TRUE(GetFileVersionNumbers(v, ""));
  EXPECT_EQ(v, (TFileVersionNumbers{KELO_VERSION_MAJOR, KELO_VERSION_MINOR, KELO_VERSION_PATCH, KELO_VERSION_BUILD}));
  TFileVersionNumbers own{};
  // On Linux this path names the running test program, so reading its file must give the same
  // numbers as above.
  EXPECT_TRUE(GetFileVersionNumbers(own, "/proc/self/exe"));
  EXPECT_EQ(own, v);

  // Nonzero at first, to prove that a failed read clears the numbers instead of leaving old ones
  // behind.
  TFileVersionNumbers other{1, 2, 3, 4};
  EXPECT_FALSE(GetFileVersionNumbers(other, "/etc/hostname"));
  EXPECT_EQ(other, TFileVersionNumbers{});  // zeroed on failure
  EXPECT_FALSE(GetFileVersionNumbers(other, "/no/such/file"));

  EXPECT_EQ(FileVersionText({2, 10, 3, 77}, false), "2.10.3");
  EXPECT_EQ(FileVersionText({2, 10, 3, 77}, true), "2.10.3 b77");
}

TEST(Version, MemoryStatusText) {
  InitMemoryLimit();
  // Shifting right by 20 divides by 1048576 and drops the fraction, so the text shows whole
  // megabytes.
  const std::string expected = std::to_string(AvailableMemoryAtStart() >> 20) + " / " +
                               std::to_string(PhysicalMemoryBytes() >> 20) + " MBytes";
  EXPECT_EQ(GetMemoryStatusText(), expected);
}

TEST(Iif, PicksFirstWhenTrue) {
  EXPECT_EQ(IifStr(true, "a", "b"), "a");
  EXPECT_EQ(IifStr(false, "a", "b"), "b");
  EXPECT_EQ(IifInt64(false, INT64_MAX, -1), -1);
  EXPECT_EQ(IifDouble(true, 1.5, 2.5), 1.5);
  EXPECT_EQ(IifUnitType(false, ut_Time, ut_Frequency), ut_Frequency);
  EXPECT_EQ(IifBodeType(true, bt_Phase, bt_Real), bt_Phase);
}

TEST(Ranges, NormalizeAndContains) {
  TRange r{5, 1};
  // False means that the ends had to be swapped. A range already in order returns true, and so
  // does a single point.
  EXPECT_FALSE(NormalizeRange(r));
  EXPECT_EQ(r, (TRange{1, 5}));
  TRange p = MakePointRange(3);
  EXPECT_TRUE(NormalizeRange(p));
  EXPECT_TRUE(RangeContains(r, 1));
  // Both ends belong to the range, and there is no tolerance beyond them.
  EXPECT_TRUE(RangeContains(r, 5));
  EXPECT_FALSE(RangeContains(r, 5.0000001));
  TIntRange ir{7, -2};
  EXPECT_FALSE(NormalizeIntRange(ir));
  EXPECT_EQ(ir, (TIntRange{-2, 7}));
  SetIntRange(4, 4, ir);
  EXPECT_TRUE(NormalizeIntRange(ir));
}

TEST(Rects, InclusiveGeometry) {
  // Right and bottom are the last pixels inside, so the width is 19 - 10 + 1 = 10 and the height
  // 24 - 20 + 1 = 5.
  const TRect r = RectFromCoords(10, 20, 19, 24);
  EXPECT_EQ(RectWidth(r), 10);
  EXPECT_EQ(RectHeight(r), 5);
  // In the bounds form the last two fields hold width and height instead of right and bottom. Both
  // forms share the type TRect, so the compiler cannot catch a mix-up.
  EXPECT_EQ(RectToBounds(r), (TRect{10, 20, 10, 5}));
  EXPECT_EQ(BoundsToRect(RectToBounds(r)), r);
  EXPECT_EQ(RectFromSize({640, 480}), (TRect{0, 0, 639, 479}));
  // The exclusive form moves right and bottom one pixel out, from 19 and 24 to 20 and 25.
  EXPECT_EQ(RectExclusive(r), (TRect{10, 20, 20, 25}));
  EXPECT_EQ(RectSize(r), (TPoint{10, 5}));
  // (10 + 19) / 2 = 14.5 is cut to 14. Below, -5 / 2 = -2.5 becomes -2, so halves drop toward zero
  // and not downwards.
  EXPECT_EQ(RectCenter(r), (TPoint{14, 22}));
  EXPECT_EQ(RectCenter(TRect{-5, -5, 0, 0}), (TPoint{-2, -2}));  // toward zero
  EXPECT_TRUE(PointInRect(r, {10, 24}));
  EXPECT_TRUE(PointInRect(r, {19, 20}));
  EXPECT_FALSE(PointInRect(r, {20, 20}));
  // The last pixel inside is 10 + 10 - 1 = 19, so 20 is already outside.
  EXPECT_TRUE(PointInBounds({10, 20, 10, 5}, {19, 24}));
  EXPECT_FALSE(PointInBounds({10, 20, 10, 5}, {20, 24}));
  TPoint p;
  PointAdd({1, 2}, {10, 20}, p);
  EXPECT_EQ(p, (TPoint{11, 22}));
  // The second point is taken from the first: 1 - 10 = -9 and 2 - 20 = -18.
  PointSubtract({1, 2}, {10, 20}, p);
  EXPECT_EQ(p, (TPoint{-9, -18}));
}

TEST(Rects, ResultsOutside32BitsRaiseOverflow) {
  constexpr int32_t mx = std::numeric_limits<int32_t>::max();
  constexpr int32_t mn = std::numeric_limits<int32_t>::min();
  TPoint p;
  // The full span has 2147483647 + 2147483648 + 1 = 4294967296 pixels. The other cases leave the
  // range through the inclusive +1 or -1, or by a plain sum.
  EXPECT_THROW(RectWidth({mn, 0, mx, 0}), EIntOverflow);
  EXPECT_THROW(RectHeight({0, -10, 0, mx}), EIntOverflow);
  EXPECT_THROW(RectExclusive({0, 0, mx, 0}), EIntOverflow);
  EXPECT_THROW(RectFromSize({mn, 1}), EIntOverflow);
  EXPECT_THROW(BoundsToRect({mx, 0, 2, 1}), EIntOverflow);
  EXPECT_THROW(PointAdd({mx, 0}, {1, 0}, p), EIntOverflow);
  EXPECT_THROW(PointSubtract({0, mn}, {0, 1}, p), EIntOverflow);
  // The sum of two such edges does not fit in 32 bits but their mean does, so the centre must be
  // computed without an overflowing sum.
  EXPECT_EQ(RectCenter({mx, mx, mx, mx}), (TPoint{mx, mx}));  // never overflows
  // The largest width that still fits: 2147483646 - 0 + 1.
  EXPECT_EQ(RectWidth({0, 0, mx - 1, 0}), mx);
}

TEST(Records, BytesAndPairs) {
  const char a[] = "abcdef", b[] = "abcxyz";
  EXPECT_TRUE(SameBytes(a, b, 3));
  EXPECT_FALSE(SameBytes(a, b, 4));
  // With a length of zero or less nothing is compared, so the result is true even for a null
  // pointer.
  EXPECT_TRUE(SameBytes(a, nullptr, 0));
  EXPECT_TRUE(SameBytes(nullptr, b, -1));
  EXPECT_TRUE(SameDoublePair(TComplex{1, 2}, TComplex{1, 2}));
  // The comparison is exact, without a tolerance: a difference of 1e-10 makes the pairs unequal.
  EXPECT_FALSE(SameDoublePair(TRange{1, 2}, TRange{1, 2.0000000001}));
  int x = 1, y = 2;
  int *px = &x, *py = &y;
  // Just the pointers change places; x stays 1 and y stays 2.
  SwapPointers(px, py);
  EXPECT_EQ(*px, 2);
  EXPECT_EQ(*py, 1);
  EXPECT_EQ(FontStylesWithoutStrikeOut(fsBold | fsStrikeOut | fsUnderline), fsBold | fsUnderline);
}

TEST(Vectors, ZeroAndShift) {
  TZahlVector v{1, 2, 3};
  // Zeroing keeps the length, so the vector still has three elements afterwards.
  ZeroZahlVector(v);
  EXPECT_EQ(v, (TZahlVector{0, 0, 0}));
  TComplexVector c{{1, 2}, {3, 4}};
  ZeroComplexVector(c);
  EXPECT_EQ(c[1], (TComplex{0, 0}));
  std::vector<TRange> r{{1, 2}};
  ZeroVector16(r);
  EXPECT_EQ(r[0], (TRange{0, 0}));

  struct Case {
    int64_t k;
    TZahlVector expected;
  };
  // A positive K moves the values toward the end, a negative one toward the front, and freed
  // places become 0. Values pushed out are lost, not wrapped round: K = -3 leaves 4 and 5 in
  // front, and from K = 5 on nothing remains of five values.
  const Case cases[] = {
      {-3, {4, 5, 0, 0, 0}}, {2, {0, 0, 1, 2, 3}}, {0, {1, 2, 3, 4, 5}}, {-1, {2, 3, 4, 5, 0}},
      {4, {0, 0, 0, 0, 1}},  {5, {0, 0, 0, 0, 0}}, {-9, {0, 0, 0, 0, 0}},
  };
  for (const auto& cs : cases) {
    TZahlVector s{1, 2, 3, 4, 5};
    ShiftVector(s, cs.k);
    EXPECT_EQ(s, cs.expected) << "K = " << cs.k;
  }
  TZahlVector empty;
  // An empty vector has no place to shift from or to and must simply stay empty.
  ShiftVector(empty, 3);
  EXPECT_TRUE(empty.empty());
}

TEST(Units, AnglesLengthsFrequencies) {
  // Each row holds the resolution and the two expected counts. The second count is half the first
  // plus one: 36 / 2 + 1 = 19. An unknown resolution gives 0 and therefore 1.
  const int32_t steps[][3] = {{0, 36, 19}, {1, 72, 37}, {2, 180, 91}, {3, 360, 181}, {4, 0, 1}, {-1, 0, 1}};
  for (const auto& s : steps) {
    // Preset to -7, a value in no row, so both outputs must be written even for an unknown
    // resolution.
    int32_t n = -7, h = -7;
    AngleStepsOfResolution(s[0], n, h);
    EXPECT_EQ(n, s[1]) << s[0];
    EXPECT_EQ(h, s[2]) << s[0];
  }
  EXPECT_DOUBLE_EQ(MmToInch(25.4), 1.0);
  EXPECT_DOUBLE_EQ(InchToMm(1.0), 25.4);
  // The angular frequency is 2 * pi times the frequency, so there and back gives 1000 again, up to
  // rounding.
  EXPECT_DOUBLE_EQ(OmegaToFreq(FreqToOmega(1000.0)), 1000.0);
  EXPECT_DOUBLE_EQ(FreqToOmega(1.0), 2 * std::numbers::pi);
}

TEST(DataKind, DefaultsAndUnitTypes) {
  TDataKindRec k;
  // Sets the three fields to values other than the defaults, so that InitDataKind has to reset
  // each of them.
  SetDataKind(k, dom_Time, dbl_Rms, 2e-5);
  EXPECT_EQ(k, (TDataKindRec{dom_Time, dbl_Rms, 2e-5}));
  InitDataKind(k);
  EXPECT_EQ(k, (TDataKindRec{dom_Other, dbl_Peak, 1.0}));
  EXPECT_EQ(DomainToUnitType(dom_Time), ut_Time);
  EXPECT_EQ(DomainToUnitType(dom_Frequency), ut_Frequency);
  // A domain that is neither time nor frequency falls back to the general unit.
  EXPECT_EQ(DomainToUnitType(7), ut_SCI);

  // dB-level type: y unit, default display (real, complex), predicates
  // 10log 20log acoustic impedance power amplitude rms.
  struct Row {
    int32_t t;
    TUnitTypes y;
    int32_t bodeReal, bodeComplex;
    bool l10, l20, acou, imp, pow, ampl, rms;
  };
  // Power-like types use 10 log and have the same default display for real and complex data, as
  // they carry no phase. The two impedance types differ just in the logarithm. Sound pressure and
  // rms are the rows that set the rms flag.
  const Row rows[] = {
      {dbl_Peak, ut_SCI, bt_Real, bt_Complex, 0, 1, 0, 0, 0, 1, 0},
      {dbl_Rms, ut_SCI, bt_Real, bt_Complex, 0, 1, 0, 0, 0, 1, 1},
      {dbl_Power, ut_Power, bt_Real, bt_Real, 1, 0, 0, 0, 1, 0, 0},
      {dbl_SoundPressure, ut_Pressure, bt_LeveldB, bt_LeveldB_Phase, 0, 1, 1, 0, 0, 1, 1},
      {dbl_SoundPower, ut_Power, bt_LeveldB, bt_LeveldB, 1, 0, 1, 0, 1, 0, 0},
      {dbl_Impedance10, ut_Resistance, bt_Real, bt_Complex, 1, 0, 0, 1, 0, 0, 0},
      {dbl_Impedance20, ut_Resistance, bt_Real, bt_Complex, 0, 1, 0, 1, 0, 0, 0},
      {dbl_Intensity1m, ut_Intensity, bt_LeveldB, bt_LeveldB, 1, 0, 1, 0, 1, 0, 0},
  };
  for (const Row& r : rows) {
    const TDataKindRec kind{dom_Frequency, r.t, 1.0};
    EXPECT_EQ(DataKindYUnitType(kind), r.y) << r.t;
    EXPECT_EQ(DataKindDefaultBodeType(kind, false), r.bodeReal) << r.t;
    EXPECT_EQ(DataKindDefaultBodeType(kind, true), r.bodeComplex) << r.t;
    EXPECT_EQ(IsDBLevelType10Log(r.t), r.l10) << r.t;
    EXPECT_EQ(IsDBLevelType20Log(r.t), r.l20) << r.t;
    // A level type belongs to exactly one of the two logarithms, so a new type has to be added to
    // one of them.
    EXPECT_NE(IsDBLevelType10Log(r.t), IsDBLevelType20Log(r.t)) << r.t;
    EXPECT_EQ(IsDBLevelTypeAcoustic(r.t), r.acou) << r.t;
    EXPECT_EQ(IsDBLevelTypeImpedance(r.t), r.imp) << r.t;
    EXPECT_EQ(IsDBLevelTypePower(r.t), r.pow) << r.t;
    EXPECT_EQ(IsDBLevelTypeAmplitude(r.t), r.ampl) << r.t;
    EXPECT_EQ(IsDBLevelTypeRms(r.t), r.rms) << r.t;
    // Left without a value on purpose of the call: DBLevelTypeFlags fills them and also returns
    // the acoustic flag.
    bool a, p, i;
    EXPECT_EQ(DBLevelTypeFlags(r.t, a, p, i), r.acou);
    EXPECT_EQ(p, r.pow);
    EXPECT_EQ(i, r.imp);
  }

  // Runs over the whole enumeration, so a unit added later is expected to give dbl_Peak unless it
  // is listed here. The mapping does not reverse DataKindYUnitType: ut_Intensity leads to
  // dbl_Power, whose own unit is ut_Power.
  for (int u = 0; u < UnitTypeCount; ++u) {
    const auto ut = static_cast<TUnitTypes>(u);
    int32_t expected = dbl_Peak;
    if (ut == ut_Power || ut == ut_VAPower || ut == ut_Intensity || ut == ut_EDensity) expected = dbl_Power;
    if (ut == ut_Resistance || ut == ut_Conductance || ut == ut_MechResistance || ut == ut_AcouResistance)
      expected = dbl_Impedance10;
    EXPECT_EQ(DBLevelTypeOfUnitType(ut), expected) << u;
  }

  // Flags of old stored data: impedance wins, then power with acoustic.
  EXPECT_EQ(DBLevelTypeFromFlags(true, true, true, dbl_Rms), dbl_Impedance10);
  // The flags come in the order power, impedance, acoustic. The last argument is the fallback,
  // returned when none of them is set.
  EXPECT_EQ(DBLevelTypeFromFlags(true, false, true, dbl_Rms), dbl_SoundPower);
  EXPECT_EQ(DBLevelTypeFromFlags(false, false, true, dbl_Rms), dbl_SoundPressure);
  EXPECT_EQ(DBLevelTypeFromFlags(true, false, false, dbl_Rms), dbl_Power);
  EXPECT_EQ(DBLevelTypeFromFlags(false, false, false, dbl_Rms), dbl_Rms);
}

TEST(ScaleTypes, Classes) {
  // sign, non-log, linear, log, plain, const ratio, iso, date, positive twin, negative twin
  struct Row {
    int32_t s, sign;
    bool nonLog, linear, log, plain, ratio, iso, date;
    int32_t pos, neg;
  };
  // The sign column separates the log types: 1 for positive axes, -1 for negative ones, 0
  // otherwise. Each log type is exactly one of plain, constant ratio or iso bands, and its twin
  // stays in that family. The two distortion types are non-log but not linear either.
  const Row rows[] = {
      {st_Linear, 0, 1, 1, 0, 0, 0, 0, 0, st_Linear, st_Linear},
      {st_LogPos, 1, 0, 0, 1, 1, 0, 0, 0, st_LogPos, st_LogNeg},
      {st_ArSinh, 0, 1, 1, 0, 0, 0, 0, 0, st_ArSinh, st_ArSinh},
      {st_LogNeg, -1, 0, 0, 1, 1, 0, 0, 0, st_LogPos, st_LogNeg},
      {st_LogConstRatioPos, 1, 0, 0, 1, 0, 1, 0, 0, st_LogConstRatioPos, st_LogConstRatioNeg},
      {st_LogConstRatioNeg, -1, 0, 0, 1, 0, 1, 0, 0, st_LogConstRatioPos, st_LogConstRatioNeg},
      {st_LogIsoBandsPos, 1, 0, 0, 1, 0, 0, 1, 0, st_LogIsoBandsPos, st_LogIsoBandsNeg},
      {st_LogIsoBandsNeg, -1, 0, 0, 1, 0, 0, 1, 0, st_LogIsoBandsPos, st_LogIsoBandsNeg},
      {st_DistortionBegin, 0, 1, 0, 0, 0, 0, 0, 0, st_DistortionBegin, st_DistortionBegin},
      {st_DistortionEnd, 0, 1, 0, 0, 0, 0, 0, 0, st_DistortionEnd, st_DistortionEnd},
      {st_LinearBinary, 0, 1, 1, 0, 0, 0, 0, 0, st_LinearBinary, st_LinearBinary},
      {st_LinearZero, 0, 1, 1, 0, 0, 0, 0, 0, st_LinearZero, st_LinearZero},
      {st_Date, 0, 1, 1, 0, 0, 0, 0, 1, st_Date, st_Date},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ScaleLogSign(r.s), r.sign) << r.s;
    EXPECT_EQ(IsNegativeLogScale(r.s), r.sign == -1) << r.s;
    EXPECT_EQ(IsNonLogScaleType(r.s), r.nonLog) << r.s;
    EXPECT_EQ(IsLinearScaleType(r.s), r.linear) << r.s;
    EXPECT_EQ(IsLogScaleType(r.s), r.log) << r.s;
    EXPECT_NE(IsLogScaleType(r.s), IsNonLogScaleType(r.s)) << r.s;
    EXPECT_EQ(IsPlainLogScaleType(r.s), r.plain) << r.s;
    EXPECT_EQ(IsConstRatioScaleType(r.s), r.ratio) << r.s;
    EXPECT_EQ(IsIsoBandScaleType(r.s), r.iso) << r.s;
    EXPECT_EQ(IsDateScaleType(r.s), r.date) << r.s;
    // The twin functions are safe to call with any type of the table: a type without a sign comes
    // back unchanged.
    EXPECT_EQ(PositiveLogScaleType(r.s), r.pos) << r.s;
    EXPECT_EQ(NegativeLogScaleType(r.s), r.neg) << r.s;
  }
  // 13 matches no row. Its sign is 0 as for the non-log types, yet it does not count as one, so a
  // sign of 0 alone does not prove a non-log scale.
  EXPECT_EQ(ScaleLogSign(13), 0);
  EXPECT_FALSE(IsNonLogScaleType(13));
}

TEST(ScaleTypes, RangeValidity) {
  // Comparisons with NaN are false, so a validity test has to be written such that a failed
  // comparison means invalid.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    TRange r;
    int32_t s;
    bool valid;
  };
  // Dates count in days, and a day has 86400000 milliseconds.
  const double ms = 1.0 / 86400000.0;
  const Case cases[] = {
      {{0, 1}, st_LogPos, false},          // Min not above 1e-30
      {{-10, -1}, st_LogNeg, true},
      {{1, 1}, st_Linear, false},
      {{1, 2}, st_Linear, true},
      {{2, 1}, st_Linear, false},
      {{1e-31, 1}, st_LogConstRatioPos, false},
      {{1e-29, 1}, st_LogIsoBandsPos, true},
      {{-1, 1e-31}, st_LogNeg, false},     // Max not below -1e-30
      {{-1, -1e-29}, st_LogIsoBandsNeg, true},
      {{-5, 5}, st_ArSinh, true},
      {{0, 5e-31}, st_Linear, false},      // within the zero tolerance
      {{nan, 1}, st_Linear, false},
      {{0, nan}, st_LogPos, false},
      {{45000.0, 45000.0 + 0.5 * ms}, st_Date, false},  // same within a millisecond
      {{45000.0, 45000.0 + 2 * ms}, st_Date, true},
      {{45001.0, 45000.0}, st_Date, false},
      {{-3, -2}, st_Date, true},           // dates before the epoch are date-times too
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsRangeValidForScale(c.r, c.s), c.valid) << c.r.Min << ".." << c.r.Max << " scale " << c.s;
}

TEST(ScaleTypes, AdaptLogScaleToRange) {
  struct Case {
    TRange r;
    int32_t s, expected;
    bool switched;
  };
  // A switch keeps the family: constant ratio stays constant ratio, and iso bands stay iso bands.
  // A range across zero fits neither sign, and the two rows for it show a switch in both
  // directions. A reversed range or a non-log scale is left alone.
  const Case cases[] = {
      {{1, 10}, st_LogNeg, st_LogPos, true},
      {{-10, -1}, st_LogPos, st_LogNeg, true},
      {{-10, 10}, st_LogConstRatioPos, st_LogConstRatioNeg, true},  // Min below zero
      {{-10, 10}, st_LogIsoBandsNeg, st_LogIsoBandsPos, true},      // Max above zero
      {{1, 10}, st_LogPos, st_LogPos, false},
      {{-10, -1}, st_LogNeg, st_LogNeg, false},
      {{10, 1}, st_LogNeg, st_LogNeg, false},  // invalid range
      {{-10, -1}, st_Linear, st_Linear, false},
      {{-10, -1}, st_Date, st_Date, false},
  };
  for (const auto& c : cases) {
    // A copy, because the function changes the type in place.
    int32_t s = c.s;
    EXPECT_EQ(AdaptLogScaleToRange(c.r, s), c.switched) << c.s;
    EXPECT_EQ(s, c.expected) << c.s;
  }
}

TEST(BodeTypes, Classes) {
  // single, dual, phase, ampl, mag, level, mag->ampl, ampl->mag, part1, part2, amplitude part
  struct Row {
    int32_t t;
    bool single, dual, phase, ampl, mag, level;
    int32_t magToAmpl, amplToMag, part1, part2, amplPart;
  };
  // Single types are their own first and second part, while dual types split into two. The
  // amplitude part is the first part with magnitude turned into amplitude: bt_Mag_Phase gives
  // bt_Mag and then bt_Ampl. bt_Phase has a phase but still counts as single.
  const Row rows[] = {
      {bt_Real, 1, 0, 0, 0, 0, 0, bt_Real, bt_Real, bt_Real, bt_Real, bt_Real},
      {bt_Ampl, 1, 0, 0, 1, 0, 0, bt_Ampl, bt_Mag, bt_Ampl, bt_Ampl, bt_Ampl},
      {bt_Mag, 1, 0, 0, 0, 1, 0, bt_Ampl, bt_Mag, bt_Mag, bt_Mag, bt_Ampl},
      {bt_LeveldB, 1, 0, 0, 0, 0, 1, bt_LeveldB, bt_LeveldB, bt_LeveldB, bt_LeveldB, bt_LeveldB},
      {bt_Imag, 1, 0, 0, 0, 0, 0, bt_Imag, bt_Imag, bt_Imag, bt_Imag, bt_Imag},
      {bt_Phase, 1, 0, 1, 0, 0, 0, bt_Phase, bt_Phase, bt_Phase, bt_Phase, bt_Phase},
      {bt_Complex, 0, 1, 0, 0, 0, 0, bt_Complex, bt_Complex, bt_Real, bt_Imag, bt_Real},
      {bt_Ampl_Phase, 0, 1, 1, 1, 0, 0, bt_Ampl_Phase, bt_Mag_Phase, bt_Ampl, bt_Phase, bt_Ampl},
      {bt_Mag_Phase, 0, 1, 1, 0, 1, 0, bt_Ampl_Phase, bt_Mag_Phase, bt_Mag, bt_Phase, bt_Ampl},
      {bt_LeveldB_Phase, 0, 1, 1, 0, 0, 1, bt_LeveldB_Phase, bt_LeveldB_Phase, bt_LeveldB, bt_Phase, bt_LeveldB},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IsSingleBodeType(r.t), r.single) << r.t;
    EXPECT_EQ(IsDualBodeType(r.t), r.dual) << r.t;
    EXPECT_EQ(BodeTypeHasPhase(r.t), r.phase) << r.t;
    EXPECT_EQ(IsAmplBodeType(r.t), r.ampl) << r.t;
    EXPECT_EQ(IsMagBodeType(r.t), r.mag) << r.t;
    EXPECT_EQ(IsLevelDBBodeType(r.t), r.level) << r.t;
    EXPECT_EQ(BodeTypeMagToAmpl(r.t), r.magToAmpl) << r.t;
    EXPECT_EQ(BodeTypeAmplToMag(r.t), r.amplToMag) << r.t;
    EXPECT_EQ(BodeTypePart(r.t, 1), r.part1) << r.t;
    EXPECT_EQ(BodeTypePart(r.t, 2), r.part2) << r.t;
    EXPECT_EQ(BodeTypePart(r.t, 0), r.part2) << r.t;  // any part other than 1
    EXPECT_EQ(BodeTypeAmplitudePart(r.t), r.amplPart) << r.t;
  }
  // Type before, type after, and whether it changed. Amplitude, magnitude and level have a partner
  // with phase; a type that already has a phase, or bt_Real, stays as it is and returns false.
  const int32_t addPhase[][3] = {{bt_Ampl, bt_Ampl_Phase, 1}, {bt_Mag, bt_Mag_Phase, 1},
                                 {bt_LeveldB, bt_LeveldB_Phase, 1}, {bt_Real, bt_Real, 0},
                                 {bt_Ampl_Phase, bt_Ampl_Phase, 0}, {bt_Phase, bt_Phase, 0}};
  for (const auto& a : addPhase) {
    int32_t t = a[0];
    EXPECT_EQ(AddPhaseToBodeType(t), a[2] != 0) << a[0];
    EXPECT_EQ(t, a[1]) << a[0];
  }
}

TEST(ProcessState, EditorFontDefaultsAndTables) {
  const TEditorFontRec f;
  EXPECT_EQ(f.Name, "Courier New");
  EXPECT_EQ(f.Size, 10);
  EXPECT_EQ(f.Style, 0);
  EXPECT_EQ(f.Color, clWindowText);
  EXPECT_EQ(f.BkColor, TColor(0x1FFFFFFF));
  // The name tables are indexed by the stored number, so the order of their entries must not
  // change.
  EXPECT_STREQ(CoordSystemNames[2], "Cylindrical");
  EXPECT_STREQ(AngleUnitNames[1], "radiant");
  EXPECT_STREQ(LayoutUnitNames[0], "Millimeter");
  EXPECT_STREQ(NoYesNames[1], "yes");
  EXPECT_DOUBLE_EQ(cMinPowerDB, std::sqrt(cMinAmplitudeDB));
  EXPECT_DOUBLE_EQ(cGoldenRatio, (1 + std::sqrt(5.0)) / 2);
  EXPECT_DOUBLE_EQ(cSqrtHalf, std::sqrt(0.5));
}

TEST(ProcessState, DotDecimalFormat) {
  // Whatever numeric locale is set, the C library formats with "." afterwards.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // Tries locales that write a decimal comma and stops at the first one installed. If none is, the
  // locale stays as it was and the check below still holds.
  for (const char* loc : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, loc)) break;
  SetDotDecimalFormat();
  char buf[32];
  // printf functions follow LC_NUMERIC, so a comma locale left in force would give "1,5".
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  EXPECT_STREQ(buf, "1.5");
  // The locale belongs to the whole process, so it is put back for the tests that follow. It was
  // saved as a string because a later setlocale call may overwrite the text it returned.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GlobalMemory, AllocatesOrRaises1560) {
  TGlobalMemory m = AllocGlobalMemory(4096, false);
  ASSERT_TRUE(m);
  EXPECT_EQ(m.Size, 4096u);
  // Writes the block to its last byte, so that a block shorter than its stated size could show up.
  std::memset(m.Data.get(), 0xAB, 4096);
  // Zero bytes are a valid request and must not look like a failure.
  EXPECT_TRUE(AllocGlobalMemory(0, false));
  // About 9.2e18 bytes, far beyond what can be allocated, so the failure does not depend on the
  // machine.
  const uint64_t huge = UINT64_MAX / 2;
  // With true as second argument a failure gives an empty result. With false, as below, it raises
  // EYDSystem with code 1560.
  EXPECT_FALSE(AllocGlobalMemory(huge, true));
  try {
    AllocGlobalMemory(huge, false);
    // Reached just when nothing was thrown; without it the test would pass in silence.
    FAIL() << "no error";
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 1560);
  }
}
