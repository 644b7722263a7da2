// Reading curves: index search and ranges, steps, the scaling pipeline, display
// values and their inverse, interpolation, extremes and the own processing window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <numbers>
#include <vector>

#include "curvedata/model/curve.h"
#include "curvedata/model/tests/support/curve_fixtures.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/numeric.h"

namespace kelo {
namespace {

constexpr double Pi = std::numbers::pi;

using testsupport::SystemErrorCode;

// A real curve through the given abscissae (value = 10 x).
void FillReal(TCurveDataBase& C, const std::vector<double>& Xs) {
  // The capacity matches the list exactly, because AddPoint raises an error once the curve is
  // full. The 0 makes the curve real whatever it was before, so a curve can be refilled.
  C.Init(static_cast<int32_t>(Xs.size()), 0);
  for (double x : Xs) C.AddPoint(x, 10 * x, 0);
  // Adding points doesn't establish the stored range, which the searches and interpolations rely
  // on. This call does, and it also sorts the points.
  C.UpdateXRange();
}

// Takes the expected value first. The parts are compared separately, so a failure tells which one
// is off.
void ExpectComplexNear(const TComplex& Expected, const TComplex& Actual, double Tol = 1e-9) {
  EXPECT_NEAR(Actual.Re, Expected.Re, Tol);
  EXPECT_NEAR(Actual.Im, Expected.Im, Tol);
}

// ---------------------------------------------------------------------------
// Index search and ranges

TEST(CurveIndex, IndexAtFindsEqualOrLowerNeighbour) {
  TCurveDataBase C;
  FillReal(C, {1, 2, 3});
  // An abscissa between two points gives the lower one, 2.9999 still giving index 1. Outside the
  // curve the result is limited to the end points: 0.5 gives 0 and 7 gives 2.
  const struct {
    double X;
    int32_t Index;
  } Cases[] = {{2, 1}, {2.5, 1}, {0.5, 0}, {7, 2}, {1, 0}, {3, 2}, {2.9999, 1}, {1.0001, 0}};
  for (const auto& c : Cases) EXPECT_EQ(C.IndexAt(c.X), c.Index) << c.X;
  // In contrast to IndexAt, the raw search reports an abscissa before the first point as -1.
  // Callers that index with the result have to handle that.
  EXPECT_EQ(C.FindIndexRaw(0.5), -1);
  EXPECT_EQ(C.FindIndexScaled(2.0), 1);

  TCurveDataBase Empty;
  EXPECT_EQ(SystemErrorCode([&] { Empty.IndexAt(1.0); }), 984);
}

TEST(CurveIndex, XScalingMovesTheSearchButNotTheStoredRange) {
  TCurveDataBase C;
  FillReal(C, {1, 2, 3, 4});
  // Shown abscissae are 2 * raw + 1. The points thus appear at 3, 5, 7 and 9, while the stored
  // abscissae and XRange stay at 1 to 4. A search for 6.0 corresponds to raw 2.5 and finds index
  // 1.
  C.Scaling.XScaling = {true, 2.0, 1.0};
  EXPECT_EQ(C.IndexAt(7.0), 2);  // x = 3 shows at 2 * 3 + 1
  EXPECT_EQ(C.IndexAt(6.0), 1);
  TRange R;
  C.GetXRange(R);
  EXPECT_EQ(R, (TRange{3, 9}));
  EXPECT_EQ(C.XRange, (TRange{1, 4}));
  EXPECT_EQ(C.GetX(3), 9.0);
  EXPECT_EQ(C.GetRawX(3), 4.0);
}

TEST(CurveIndex, FindIndexRangeClipsAndSnapsToPoints) {
  TCurveDataBase C;
  FillReal(C, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // In is the range passed and Out what it becomes: the abscissae of the first and last point
  // inside it. For 2.5 to 6.5 these are points 3 and 6. A range between two neighbours still
  // succeeds but holds no point, which shows as First = Last + 1; loops from First to Last then
  // run zero times. A range that misses the curve, or has no width, fails and is left as it was.
  const struct {
    TRange In;
    bool Ok;
    int32_t First, Last;
    TRange Out;
  } Cases[] = {
      {{2.5, 6.5}, true, 3, 6, {3, 6}},
      {{6.5, 2.5}, true, 3, 6, {3, 6}},            // reversed
      {{-5, 50}, true, 0, 9, {0, 9}},              // wider than the curve
      {{3 + 3e-13, 6}, true, 3, 6, {3, 6}},        // a rounding error above a point keeps it
      {{3 + 1e-9, 6}, true, 4, 6, {4, 6}},         // a real distance does not
      {{3, 6 - 3e-13}, true, 3, 5, {3, 5}},        // only the lower end snaps
      {{3.2, 3.8}, true, 4, 3, {4, 3}},            // between two neighbours
      {{20, 30}, false, -1, -1, {20, 30}},         // outside
      {{4, 4}, false, -1, -1, {4, 4}},             // no width
  };
  for (const auto& c : Cases) {
    TRange R = c.In;
    // Seeded with 7, which is not expected for any of the four, so an output that was left
    // unwritten can't pass by chance.
    int32_t First = 7, Last = 7, Lo = 7, Hi = 7;
    EXPECT_EQ(C.FindIndexRange(R, First, Last, Lo, Hi), c.Ok) << c.In.Min << " " << c.In.Max;
    EXPECT_EQ(First, c.First) << c.In.Min;
    EXPECT_EQ(Last, c.Last) << c.In.Max;
    // The last two outputs are the first and last index of the whole curve, and they are set even
    // when the range misses it.
    EXPECT_EQ(Lo, 0);
    EXPECT_EQ(Hi, 9);
    EXPECT_EQ(R, c.Out) << c.In.Min;
  }
  // The const forms leave the range alone.
  const TRange R{2.5, 6.5};
  int32_t First = 0, Last = 0;
  EXPECT_TRUE(C.FindIndexBounds(R, First, Last));
  EXPECT_EQ(First, 3);
  EXPECT_EQ(Last, 6);

  TCurveDataBase Empty;
  TRange E{0, 1};
  int32_t Lo = 0, Hi = 0;
  // An empty curve gives false here, whereas IndexAt raises an error for it.
  EXPECT_FALSE(Empty.FindIndexRange(E, First, Last, Lo, Hi));
}

TEST(CurveIndex, LogarithmicEndsAndClipping) {
  // A logarithmic axis can't show zero, so each sign has its own inner end: GetLogXMin gives the
  // lowest positive abscissa and GetLogXMax the highest negative one. These curves have zero on a
  // point, between two points and at either end.
  TCurveDataBase Through;  // a point on zero
  FillReal(Through, {-2, -1, 0, 1, 2});
  EXPECT_EQ(Through.GetLogXMin(), 1.0);
  EXPECT_EQ(Through.GetLogXMax(), -1.0);

  TCurveDataBase Across;  // zero between two points
  FillReal(Across, {-3, -2, -1, 1, 2});
  EXPECT_EQ(Across.GetLogXMin(), 1.0);
  EXPECT_EQ(Across.GetLogXMax(), -1.0);

  TCurveDataBase FromZero;
  FillReal(FromZero, {0, 0.5, 1});
  EXPECT_EQ(FromZero.GetLogXMin(), 0.5);
  TCurveDataBase ToZero;
  FillReal(ToZero, {-1, -0.5, 0});
  EXPECT_EQ(ToZero.GetLogXMax(), -0.5);

  TCurveDataBase Positive;
  FillReal(Positive, {10, 20, 40});
  EXPECT_EQ(Positive.GetLogXMin(), 10.0);
  TRange R;
  // A positive logarithmic scale runs from the lowest positive abscissa to the upper end, a
  // negative one from the lower end to the highest negative abscissa. A linear scale takes the
  // whole range.
  EXPECT_TRUE(Positive.GetXRangeForScale(st_LogPos, R));
  EXPECT_EQ(R, (TRange{10, 40}));
  EXPECT_TRUE(Through.GetXRangeForScale(st_LogIsoBandsPos, R));
  EXPECT_EQ(R, (TRange{1, 2}));
  EXPECT_TRUE(Through.GetXRangeForScale(st_LogNeg, R));
  EXPECT_EQ(R, (TRange{-2, -1}));
  EXPECT_TRUE(Through.GetXRangeForScale(st_Linear, R));
  EXPECT_EQ(R, (TRange{-2, 2}));

  // A single point spans no range, so the logarithmic end is 0.0 and no logarithmic range is
  // given.
  TCurveDataBase One;
  FillReal(One, {5});
  EXPECT_EQ(One.GetLogXMin(), 0.0);
  EXPECT_FALSE(One.GetXRangeForScale(st_LogPos, R));

  // Clipping to the positive side moves the lower end to the first positive point, x = 1 at index
  // 3. The negative case below mirrors it with x = -1 at index 1. A range already on the wanted
  // side gives false and stays unchanged, even if its end lies between points.
  TRange Clip{-2, 2};
  int32_t First = 0, Last = 0;
  EXPECT_TRUE(Through.ClipRangeToPositive(Clip, First));
  EXPECT_EQ(First, 3);
  EXPECT_EQ(Clip, (TRange{1, 2}));
  Clip = TRange{-2, 2};
  EXPECT_TRUE(Through.ClipRangeToNegative(Clip, Last));
  EXPECT_EQ(Last, 1);
  EXPECT_EQ(Clip, (TRange{-2, -1}));
  Clip = TRange{0.5, 2};
  EXPECT_FALSE(Through.ClipRangeToPositive(Clip, First));
  EXPECT_EQ(Clip, (TRange{0.5, 2}));
}

// A curve under an x scaling reads as the plain curve of its scaled points in
// rising order, whichever way the stretch turns them (a zero stretch is none).
TEST(CurveIndex, XScalingReadsAsTheCurveOfItsScaledPoints) {
  // Unevenly spaced and on both sides of zero, so that a shift or a negative stretch changes which
  // points are positive and in which order the steps come.
  const std::vector<double> Raw{-2, -0.5, 0, 1, 2.5, 4, 8};
  const struct {
    double Stretch, Shift;
  } Scalings[] = {{2, 0}, {2, 1}, {-2, 0}, {-2, 1}, {-0.5, -3}, {0, 3}};
  for (const auto& s : Scalings) {
    SCOPED_TRACE(testing::Message() << "stretch " << s.Stretch << " shift " << s.Shift);
    TCurveDataBase C;
    C.Init(static_cast<int32_t>(Raw.size()), 1);
    for (double x : Raw) C.AddPoint(x, 10 * x, x * x);
    C.UpdateXRange();
    C.Scaling.XScaling = {true, s.Stretch, s.Shift};
    // the reference: the scaled points, unscaled and sorted
    std::vector<std::pair<double, double>> Pts;
    // Pairs the shown abscissa with the raw one and sorts by the shown. The raw x travels along
    // because the values are computed from it. A zero stretch counts as 1: with shift 3, raw -2
    // shows at 1.
    for (double x : Raw) Pts.push_back({x * (s.Stretch != 0 ? s.Stretch : 1.0) + s.Shift, x});
    std::sort(Pts.begin(), Pts.end());
    TCurveDataBase Ref;
    Ref.Init(static_cast<int32_t>(Pts.size()), 1);
    for (const auto& [X, x] : Pts) Ref.AddPoint(X, 10 * x, x * x);
    Ref.UpdateXRange();

    EXPECT_EQ(C.GetXMin(), Ref.GetXMin());
    EXPECT_EQ(C.GetXMax(), Ref.GetXMax());
    // Must hold for a negative stretch too, where the last raw point is the lowest shown one and
    // the ends have to change places.
    EXPECT_LT(C.GetXMin(), C.GetXMax());
    EXPECT_EQ(C.GetLogXMin(), Ref.GetLogXMin());
    EXPECT_EQ(C.GetLogXMax(), Ref.GetLogXMax());
    EXPECT_EQ(C.GetFirstStep(), Ref.GetFirstStep());
    EXPECT_EQ(C.GetPointsPerOctave(), Ref.GetPointsPerOctave());
    TRange RC, RR;
    C.GetStepRange(false, RC);
    Ref.GetStepRange(false, RR);
    EXPECT_EQ(RC, RR);

    const double Lo = Ref.GetXMin(), Hi = Ref.GetXMax(), W = Hi - Lo;
    // Steps by a fortieth of the width and goes two steps beyond either end. An evenly stepped
    // position may miss the points, so k = 7, 17, 27 and 37 are replaced by the exact abscissae of
    // reference points 0, 3, 6 and 2.
    for (int k = -2; k <= 42; ++k) {
      const double X = k % 10 == 7 ? Ref.GetX(k % static_cast<int>(Pts.size())) : Lo + W * k / 40.0;
      SCOPED_TRACE(X);
      // the interval that holds X: its ends are those of the reference
      const int32_t i = C.IndexAt(X), j = Ref.IndexAt(X);
      // Exactly on a point both curves must name that point, though its index may differ between
      // them. Strictly inside, i + 1 exists, and the two neighbours are compared without regard to
      // order, because a negative stretch makes the shown abscissa fall as the index rises.
      if (X == Ref.GetX(j)) {
        EXPECT_EQ(C.GetX(i), X);
      } else if (X > Lo && X < Hi) {
        const double A = C.GetX(i), B = C.GetX(i + 1);
        EXPECT_EQ(std::min(A, B), Ref.GetX(j));
        EXPECT_EQ(std::max(A, B), Ref.GetX(j + 1));
      }
      for (bool Clamp : {false, true}) {
        TComplex V, E;
        C.GetScaledValueAtX(false, Clamp, X, V);
        Ref.GetScaledValueAtX(false, Clamp, X, E);
        ExpectComplexNear(E, V, 1e-12);
        C.GetValueAt(Clamp, V, X);
        Ref.GetValueAt(Clamp, E, X);
        ExpectComplexNear(E, V, 1e-12);
        C.GetDisplayValueAtX(bt_LeveldB_Phase, false, X, Clamp, V);
        Ref.GetDisplayValueAtX(bt_LeveldB_Phase, false, X, Clamp, E);
        ExpectComplexNear(E, V, 1e-9);
        EXPECT_NEAR(C.GetMagnitudeAtX(Clamp, X), Ref.GetMagnitudeAtX(Clamp, X), 1e-12);
      }
    }
    // ranges snap to the same points; First .. Last hold them
    const TRange Ranges[] = {{Lo - 1, Hi + 1}, {Lo + 0.3 * W, Hi - 0.2 * W}, {Hi, Lo + W / 3},
                             {Ref.GetX(2), Ref.GetX(4)}, {Lo - 5, Lo - 1}};
    // The ranges are wider than the curve, inside it, reversed, ending exactly on points, and
    // wholly below it.
    for (const TRange& R0 : Ranges) {
      TRange R = R0, E = R0;
      int32_t F = 0, L = 0, FE = 0, LE = 0, Lo2 = 0, Hi2 = 0;
      const bool Inside = Ref.FindIndexRange(E, FE, LE, Lo2, Hi2);
      EXPECT_EQ(C.FindIndexRange(R, F, L, Lo2, Hi2), Inside);
      EXPECT_EQ(R, E);
      if (!Inside) continue;
      // First and Last index the raw order, so with a negative stretch they differ from those of
      // the reference. What must agree is the number of points and, once sorted, their shown
      // abscissae.
      EXPECT_EQ(L - F, LE - FE);
      std::vector<double> In, InRef;
      for (int32_t n = F; n <= L; ++n) In.push_back(C.GetX(n));
      for (int32_t n = FE; n <= LE; ++n) InRef.push_back(Ref.GetX(n));
      std::sort(In.begin(), In.end());
      EXPECT_EQ(In, InRef);
    }
  }

  // The same in figures: x 1 .. 5 stretched by -2 and shifted by 1 shows -1 .. -9.
  TCurveDataBase C;
  FillReal(C, {1, 2, 3, 4, 5});
  C.Scaling.XScaling = {true, -2.0, 1.0};
  TRange R;
  C.GetXRange(R);
  EXPECT_EQ(R, (TRange{-9, -1}));
  // Each X leads back to raw (X - 1) / -2: -4 gives 2.5, hence index 1 and the value 25, and -8.5
  // gives 4.75 and 47.5. 0 and -10 lead to raw 0.5 and 5.5, outside the curve, so the index is
  // limited to an end and the value is 0.
  const struct {
    double X;
    int32_t Index;
    double Value;
  } Cases[] = {{-1, 0, 10}, {-4, 1, 25}, {-5, 2, 30}, {-8.5, 3, 47.5}, {-9, 4, 50}, {0, 0, 0}, {-10, 4, 0}};
  for (const auto& c : Cases) {
    EXPECT_EQ(C.IndexAt(c.X), c.Index) << c.X;
    TComplex V;
    C.GetScaledValueAtX(false, false, c.X, V);
    EXPECT_DOUBLE_EQ(V.Re, c.Value) << c.X;
  }
  // 0.0 lies above all shown abscissae, yet it counts as before the first point because the search
  // follows the raw order, where it is 0.5.
  EXPECT_EQ(C.FindIndexScaled(0.0), -1);  // before the first point
  // Corresponds to raw 1.5 to 4.25, which holds the raw points 2, 3 and 4 at indices 1 to 3. They
  // show at -3, -5 and -7, so the range snaps to -7 .. -3.
  TRange Part{-7.5, -2};
  int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
  EXPECT_TRUE(C.FindIndexRange(Part, First, Last, Lo, Hi));
  EXPECT_EQ(Part, (TRange{-7, -3}));
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Last, 3);
  Part = TRange{-4.5, -3.5};  // between two points
  EXPECT_TRUE(C.FindIndexRange(Part, First, Last, Lo, Hi));
  EXPECT_GT(First, Last);
}

TEST(CurveSteps, SpacingTests) {
  // Points per octave is ln 2 divided by the mean logarithmic step: 100 to 800 spans three octaves
  // in three steps, which gives 1. It is -1 where there is no such step, for a curve starting at 0
  // or a single point. Two points are both linearly and logarithmically equidistant, having just
  // one step. A repeated abscissa is enough to make the abscissae not distinct.
  const struct {
    std::vector<double> Xs;
    bool Equidistant, LogEquidistant, Distinct;
    double PointsPerOctave;
  } Cases[] = {
      {{1, 2, 3, 4}, true, false, true, std::log(2.0) / (std::log(4.0) / 3)},
      {{1, 2, 3.5}, false, false, true, std::log(2.0) / (std::log(3.5) / 2)},
      {{100, 200, 400, 800}, false, true, true, 1.0},
      {{100, 200}, true, true, true, 1.0},
      {{0, 1, 2}, true, false, true, -1.0},
      {{1, 1, 2}, false, false, false, std::log(2.0) / (std::log(2.0) / 2)},
      {{5}, true, false, false, -1.0},
  };
  for (const auto& c : Cases) {
    TCurveDataBase C;
    FillReal(C, c.Xs);
    EXPECT_EQ(C.IsEquidistant(), c.Equidistant) << c.Xs.size() << " " << c.Xs.back();
    EXPECT_EQ(C.IsLogEquidistant(), c.LogEquidistant) << c.Xs.back();
    EXPECT_EQ(C.HasDistinctAbscissae(), c.Distinct) << c.Xs.back();
    EXPECT_NEAR(C.GetPointsPerOctave(), c.PointsPerOctave, 1e-12) << c.Xs.back();
  }

  TCurveDataBase C;
  // The steps are 0, 1, 0 and 3. Passing true leaves out zero steps, except for the first one,
  // which starts the search for minimum and maximum.
  FillReal(C, {1, 1, 2, 2, 5});
  TRange R;
  C.GetStepRange(false, R);
  EXPECT_EQ(R, (TRange{0, 3}));
  C.GetStepRange(true, R);
  EXPECT_EQ(R, (TRange{0, 3}));  // the first step seeds the range even when zero
  // The steps are 2, 0 and 1. The zero is no longer the first step, so leaving zeros out now gives
  // 1 to 2.
  FillReal(C, {1, 3, 3, 4});
  C.GetStepRange(true, R);
  EXPECT_EQ(R, (TRange{1, 2}));
  // UpdateXRange is deliberately not called, as it would sort the points. The step range then
  // shows 1 - 3 = -2, while GetFirstStep gives the size of the step without its sign.
  C.Init(2, 0);  // two unsorted points keep the sign of their step
  C.AddPoint(3, 0, 0);
  C.AddPoint(1, 0, 0);
  C.GetStepRange(false, R);
  EXPECT_EQ(R, (TRange{-2, -2}));
  EXPECT_EQ(C.GetFirstStep(), 2.0);
}

// ---------------------------------------------------------------------------
// The scaling pipeline

struct ScaleCase {
  const char* Name;
  bool Complex, Polar;
  int32_t LevelType;
  double Factor, GainDB, Offset, ValueFactor;
  bool Invert;
  // Delay is in seconds, the distance in the length unit of the speed of sound and the phase
  // offset in degrees.
  double Delay, Distance, PhaseOffset;
  TComplex Raw;
  TComplex Expected;  // (re, im), or (magnitude, phase) for polar curves
};

// Builds a curve with one point at X. The caller owns the returned curve and has to delete it. The
// polar flag is set before the point is added, since it decides whether Raw means real and
// imaginary part or magnitude and phase.
TCurveDataBase* MakeScaled(const ScaleCase& c, double X) {
  auto* C = new TCurveDataBase(1, c.Complex);
  C->SetContinuousPhase(c.Polar);
  C->SetLevelType(c.LevelType);
  C->AddComplexPoint(c.Raw, X);
  C->Scaling.ValueFactor = c.ValueFactor;
  C->Scaling.Amplification.Factor = c.Factor;
  C->Scaling.Amplification.GainDB = c.GainDB;
  C->Scaling.Amplification.Offset = c.Offset;
  C->Scaling.PhaseCorrection.InvertPhase = c.Invert;
  C->Scaling.PhaseCorrection.Delay = c.Delay;
  C->Scaling.PhaseCorrection.Distance = c.Distance;
  C->Scaling.PhaseCorrection.PhaseOffset = c.PhaseOffset;
  // The settings were written straight into the fields, so the state that tells whether the
  // scaling is active has to be brought up to date before values are read.
  UpdateCurveLevelActive(C->Scaling);
  return C;
}

// The order matters: the offset is added after the gain and before the phase, and the inversion
// precedes the rotation. Inverting (1, 2) gives (1, -2), and turning that by 90 degrees gives (2,
// 1); the other way round it would be (-2, -1).
TEST(CurveScaling, PipelineInOrder) {
  const double X = 250.0;  // delay 1 ms turns by 90 degrees here
  // The distance that sound covers in a quarter period at X. It turns the phase back by 90
  // degrees, the opposite direction to the delay.
  const double QuarterWave = AirSpeedOfSound() / (4 * X);
  // The real case is 5 * 2 + 3 = 13; complex and polar curves ignore the offset. A gain of 20 dB
  // is a factor of 10 for amplitude types, and so is 10 dB for power types. The power case
  // multiplies by 2 * 10 * 3 * 3 = 180, because the value factor enters squared. For polar curves
  // the gain acts on the magnitude and the corrections on the phase: 2 * 3 = 6 and -30 + 10 = -20.
  const ScaleCase Cases[] = {
      {"real offset", false, false, dbl_Peak, 2, 0, 3, 1, false, 0, 0, 0, {5, 0}, {13, 0}},
      {"complex ignores offset", true, false, dbl_Peak, 2, 0, 3, 1, false, 0, 0, 0, {1, 2}, {2, 4}},
      {"20-log gain", true, false, dbl_Peak, 2, 20, 0, 1, false, 0, 0, 0, {1, 2}, {20, 40}},
      {"10-log gain", true, false, dbl_Impedance10, 1, 10, 0, 1, false, 0, 0, 0, {1, 2}, {10, 20}},
      {"power squares the weight", true, false, dbl_Power, 2, 10, 0, 3, false, 0, 0, 0, {1, 2}, {180, 360}},
      {"value factor", true, false, dbl_Rms, 1, 0, 0, 4, false, 0, 0, 0, {1, 2}, {4, 8}},
      {"invert", true, false, dbl_Peak, 1, 0, 0, 1, true, 0, 0, 0, {1, 2}, {1, -2}},
      {"invert then phase", true, false, dbl_Peak, 1, 0, 0, 1, true, 0, 0, 90, {1, 2}, {2, 1}},
      {"delay", true, false, dbl_Peak, 1, 0, 0, 1, false, 1e-3, 0, 0, {1, 2}, {-2, 1}},
      {"distance", true, false, dbl_Peak, 1, 0, 0, 1, false, 0, QuarterWave, 0, {1, 2}, {2, -1}},
      {"offset before phase", false, false, dbl_Peak, 1, 0, 3, 1, false, 0, 0, 180, {5, 0}, {-8, 0}},
      {"polar invert and phase", true, true, dbl_Peak, 3, 0, 0, 1, true, 0, 0, 10, {2, 30}, {6, -20}},
      {"polar delay, no offset", true, true, dbl_Peak, 1, 0, 5, 1, false, 1e-3, 0, 0, {2, 30}, {2, 120}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TCurveDataBase> C(MakeScaled(c, X));
    TComplex V;
    C->GetScaledValue(0, true, V);
    ExpectComplexNear(c.Expected, V);
    if (c.Polar) {
      // Without KeepPolar the value arrives as (re, im).
      C->GetScaledValue(0, false, V);
      const double a = c.Expected.Im * Pi / 180;
      ExpectComplexNear({c.Expected.Re * std::cos(a), c.Expected.Re * std::sin(a)}, V);
    } else {
      // Scaling a value handed in must give the same result as reading the stored point. The index
      // is still needed, since the delay and distance depend on the abscissa.
      C->ScaleComplexValue(0, c.Raw, V);
      ExpectComplexNear(c.Expected, V);
    }
  }
}

TEST(CurveScaling, ScaledMagnitudeTakesOnlyTheAmplification) {
  TCurveDataBase C(2, true);
  C.AddPoint(0, 3, 4);
  C.AddPoint(1, 0, 1);
  C.UpdateXRange();
  C.Scaling.Amplification = {false, 2.0, 20.0, 7.0};
  C.Scaling.PhaseCorrection.PhaseOffset = 45;
  C.ProcessWindow = {true, 0, 0.5, 0.5, 0, 0, false, false};  // weight 0 at point 0
  UpdateCurveLevelActive(C.Scaling);
  // The magnitude of (3, 4) is 5, and factor 2 with 20 dB makes 20, hence 100. The offset of 7,
  // the phase and the window have no part in it.
  EXPECT_NEAR(C.GetScaledMagnitude(0), 5 * 20.0, 1e-9);
  TComplex V;
  C.GetScaledValue(0, false, V);
  EXPECT_EQ(V, TComplex{});  // the window takes part in the value itself
}

TEST(CurveScaling, UncorrectPhaseIsTheInverse) {
  TCurveDataBase C(1, true);
  C.SetContinuousPhase(true);
  C.AddPoint(300, 1, 0);
  C.Scaling.PhaseCorrection = {false, true, 2e-3, 0.4, 33};
  UpdateCurveLevelActive(C.Scaling);
  // Both orders are tried, so each function must undo the other. One takes the index and the other
  // the abscissa, so 300 has to be the abscissa of point 0. The phase 400 must come back as 400
  // and not as 40: nothing is wrapped on the way.
  for (double P : {-170.0, 0.0, 45.0, 400.0}) {
    EXPECT_NEAR(C.CorrectPhaseDeg(0, C.UncorrectPhaseDeg(P, 300)), P, 1e-9);
    EXPECT_NEAR(C.UncorrectPhaseDeg(C.CorrectPhaseDeg(0, P), 300), P, 1e-9);
  }
}

// ---------------------------------------------------------------------------
// Writing display values

struct WriteCase {
  // Part selects the half of a two-part quantity that is written: 1 the first, 2 the second.
  int32_t Quantity, Part;
  double Value;
};

// Reads back the written half of a display quantity.
double ShownPart(const TCurveDataBase& C, int32_t Q, int32_t Part) {
  TComplex V;
  C.GetDisplayValue(Q, 0, true, V);
  // Relies on the order of the quantity constants: those from bt_Ampl_Phase on are taken as pairs
  // with the phase in Im. A quantity with a single value, bt_Phase included, is read from Re.
  const bool Second = (Q == bt_Complex || Q >= bt_Ampl_Phase) && Part == 2;
  return Second ? V.Im : V.Re;
}

TEST(CurveDisplay, SetDisplayValueReadsBack) {
  const WriteCase Writable[] = {
      {bt_Real, 1, -1.5}, {bt_Ampl, 1, 2.5},     {bt_Mag, 1, 0.25},      {bt_LeveldB, 1, -12},
      {bt_Imag, 1, 0.75}, {bt_Complex, 1, 3.25}, {bt_Complex, 2, -0.5},  {bt_Ampl_Phase, 1, 4},
      {bt_Mag_Phase, 1, 1.5}, {bt_LeveldB_Phase, 1, 6}, {bt_Phase, 1, 37},
      {bt_Ampl_Phase, 2, -60}, {bt_LeveldB_Phase, 2, 120},
  };
  struct Kind {
    const char* Name;
    bool Complex, Polar;
    int32_t LevelType;
  };
  const Kind Kinds[] = {{"real", false, false, dbl_Peak},
                        {"complex", true, false, dbl_Peak},
                        {"complex power", true, false, dbl_Power},
                        {"polar", true, true, dbl_SoundPressure}};
  for (const Kind& k : Kinds) {
    for (bool Scaled : {false, true}) {
      for (const WriteCase& w : Writable) {
        const bool PhaseWrite = w.Quantity == bt_Phase || (w.Quantity >= bt_Ampl_Phase && w.Part == 2);
        const bool PartWrite = w.Quantity == bt_Real || w.Quantity == bt_Imag || w.Quantity == bt_Complex;
        if (PhaseWrite && !k.Polar) continue;  // phases are written only into polar curves
        if (PartWrite && k.Polar) continue;
        // A real curve stores no imaginary part that could be read back.
        if (!k.Complex && (w.Quantity == bt_Imag || (w.Quantity == bt_Complex && w.Part == 2))) continue;
        SCOPED_TRACE(std::string(k.Name) + (Scaled ? " scaled q" : " q") + std::to_string(w.Quantity) +
                     " p" + std::to_string(w.Part));
        TCurveDataBase C(1, k.Complex);
        C.SetContinuousPhase(k.Polar);
        C.SetLevelType(k.LevelType);
        // The polar point starts almost two turns round, so the write has to cope with a stored
        // phase outside +-180 degrees.
        C.AddPoint(100, 0.8, k.Polar ? 700 : 0.3);
        if (Scaled) {
          C.Scaling.ValueFactor = 1.5;
          // Complex curves ignore the offset, so it is set for the real kind, where the write has
          // to subtract it again.
          C.Scaling.Amplification = {false, 2.0, 6.0, k.Complex ? 0.0 : 0.5};
          C.Scaling.PhaseCorrection = {false, true, 1e-3, k.Complex ? 0.2 : 0.0, k.Complex ? 25.0 : 0.0};
          UpdateCurveLevelActive(C.Scaling);
        }
        // The point moves from 100 to 120 in the same call. The inverse phase correction must use
        // the new abscissa: a delay of 1 ms turns by 36 degrees at 100 but by 43.2 at 120, and
        // using the old one would miss the written phase by 7.2 degrees.
        C.SetDisplayValue(w.Quantity, w.Part, 0, 120, w.Value);
        EXPECT_EQ(C.GetRawX(0), 120.0);
        const double Shown = ShownPart(C, w.Quantity, w.Part);
        // Phases are compared modulo 360, as whole turns make no difference to what was written.
        // Other quantities get a tolerance that grows with the value above 1.
        if (PhaseWrite)
          EXPECT_NEAR(std::remainder(Shown - w.Value, 360.0), 0.0, 1e-9);
        else
          EXPECT_NEAR(Shown, w.Value, 1e-9 * std::max(1.0, std::fabs(w.Value)));
      }
    }
  }
}

TEST(CurveDisplay, SetDisplayValueSpecialCases) {
  // A level written onto a zero value gives a real point with phase 0.
  TCurveDataBase C(1, true);
  C.AddPoint(1, 0, 0);
  C.Scaling.Amplification.Factor = 2;
  UpdateCurveLevelActive(C.Scaling);
  // 20 dB is a shown magnitude of 10, and the factor 2 is divided out again, so 5 is stored. A
  // zero value has no phase to keep.
  C.SetDisplayValue(bt_LeveldB, 1, 0, 1, 20);
  TComplex V;
  C.GetPoint(0, V);
  ExpectComplexNear({5, 0}, V);

  // The magnitude is changed by keeping the phase.
  C.SetValue(0, 3, 4);
  // The shown magnitude 20 is a stored one of 10. The old value (3, 4) has magnitude 5, so both
  // parts are doubled.
  C.SetDisplayValue(bt_Mag, 1, 0, 1, 20);
  C.GetPoint(0, V);
  ExpectComplexNear({6, 8}, V);

  // Polar curves keep real and imaginary parts; others keep phases.
  TCurveDataBase P(1, true);
  P.SetContinuousPhase(true);
  P.AddPoint(1, 2, 30);
  P.SetDisplayValue(bt_Real, 1, 0, 5, 9);
  P.GetPoint(0, V);
  EXPECT_EQ(V, (TComplex{2, 30}));
  // An ignored write leaves the abscissa alone as well: it stays 1 although 5 was passed.
  EXPECT_EQ(P.GetRawX(0), 1.0);
  C.SetDisplayValue(bt_Phase, 1, 0, 5, 9);
  C.GetPoint(0, V);
  ExpectComplexNear({6, 8}, V);

  // Part 0 of the complex quantity stores the zero value.
  C.SetDisplayValue(bt_Complex, 0, 0, 2, 9);
  C.GetPoint(0, V);
  EXPECT_EQ(V, TComplex{});
  // Unlike the ignored writes above, this one does move the point to the new abscissa.
  EXPECT_EQ(C.GetRawX(0), 2.0);

  EXPECT_EQ(SystemErrorCode([&] { C.SetDisplayValue(bt_Real, 1, 5, 2, 1); }), 612);
}

TEST(CurveDisplay, RealCurveShowsOffsetComplexDoesNot) {
  for (bool Complex : {false, true}) {
    TCurveDataBase C(1, Complex);
    C.AddPoint(1, 4, 0);
    C.Scaling.Amplification.Offset = 3;
    UpdateCurveLevelActive(C.Scaling);
    TComplex V;
    C.GetDisplayValue(bt_Real, 0, false, V);
    // The real curve shows 4 + 3 = 7. The raw read-out below skips the scaling and gives 4 for
    // both kinds.
    EXPECT_EQ(V.Re, Complex ? 4.0 : 7.0);
    C.GetRawDisplayValue(bt_Real, 0, false, V);
    EXPECT_EQ(V.Re, 4.0);
  }
}

// ---------------------------------------------------------------------------
// Interpolation

TEST(CurveInterpolation, RawValuesInsideOutsideAndAtTheEnds) {
  TCurveDataBase C(3, true);
  C.AddPoint(1, 10, -1);
  C.AddPoint(2, 20, -2);
  C.AddPoint(4, 40, -4);
  C.UpdateXRange();
  // The points are unevenly spaced, so 3 lies halfway between 2 and 4 and gives (30, -3). An
  // abscissa just past the end, 4.001, gives zero or, when extrapolating, the last value
  // unchanged; the slope isn't continued.
  const struct {
    double X;
    bool Extrapolate;
    TComplex V;
  } Cases[] = {{1.5, false, {15, -1.5}}, {3, false, {30, -3}},  {4, false, {40, -4}},
               {4.001, false, {}},       {4.001, true, {40, -4}}, {0.5, false, {}},
               {0.5, true, {10, -1}},    {1, false, {10, -1}}};
  for (const auto& c : Cases) {
    TComplex V;
    C.GetValueAt(c.Extrapolate, V, c.X);
    ExpectComplexNear(c.V, V);
  }

  TCurveDataBase Empty;
  TComplex V;
  // An empty curve raises an error when a value inside is asked for, but gives zero when
  // extrapolation is allowed.
  EXPECT_EQ(SystemErrorCode([&] { Empty.GetValueAt(false, V, 0.0); }), 984);
  Empty.GetValueAt(true, V, 1.0);
  EXPECT_EQ(V, TComplex{});

  TCurveDataBase One(1, false);  // not valid: its range is empty, so X = 0 reads point 0
  One.AddPoint(5, 7, 0);
  EXPECT_FALSE(One.UpdateXRange());
  One.GetValueAt(false, V, 0.0);
  EXPECT_EQ(V, (TComplex{7, 0}));
  // The curve's own abscissa lies outside that empty range at 0, so the point isn't found there
  // and the result is zero.
  One.GetValueAt(false, V, 5.0);
  EXPECT_EQ(V, TComplex{});
}

TEST(CurveInterpolation, PolarCurvesInterpolateMagnitudeAndContinuousPhase) {
  TCurveDataBase C(2, true);
  C.SetContinuousPhase(true);
  C.AddPoint(0, 1, 0);
  // The phase of 340 is meant as a continuous rise from 0, so the midpoint is 170 and not the -10
  // that the short way round would give.
  C.AddPoint(1, 3, 340);
  C.UpdateXRange();
  TComplex V;
  C.GetScaledValueAtX(true, false, 0.5, V);
  ExpectComplexNear({2, 170}, V);
  // The conversion to real and imaginary part comes after the interpolation, so the magnitude is
  // still 2. Interpolating the converted parts would give a smaller one.
  C.GetScaledValueAtX(false, false, 0.5, V);
  ExpectComplexNear({2 * std::cos(170 * Pi / 180), 2 * std::sin(170 * Pi / 180)}, V);
  // Clamped ends honour KeepPolar at both ends.
  C.GetScaledValueAtX(false, true, 5, V);
  ExpectComplexNear({3 * std::cos(340 * Pi / 180), 3 * std::sin(340 * Pi / 180)}, V);
  C.GetScaledValueAtX(false, true, -5, V);
  ExpectComplexNear({1, 0}, V);
  C.GetScaledValueAtX(true, false, 5, V);
  EXPECT_EQ(V, TComplex{});

  // Display phases are interpolated unwrapped; a point itself shows wrapped
  // unless KeepContinuous.
  C.GetDisplayValueAtX(bt_Phase, false, 0.5, false, V);
  EXPECT_NEAR(V.Re, 170, 1e-9);
  // Exactly on a point the phase 340 is shown wrapped, as 340 - 360 = -20. A position clamped to
  // the end reads like that point.
  C.GetDisplayValueAtX(bt_Mag_Phase, false, 1, false, V);
  ExpectComplexNear({3, -20}, V);
  C.GetDisplayValueAtX(bt_Mag_Phase, true, 1, false, V);
  ExpectComplexNear({3, 340}, V);
  C.GetDisplayValueAtX(bt_Mag_Phase, false, 2, true, V);
  ExpectComplexNear({3, -20}, V);
  C.GetDisplayValueAtX(bt_Mag_Phase, false, 2, false, V);
  EXPECT_EQ(V, TComplex{});

  // A quarter of the way from 1 to 3 gives 1.5. Outside the curve the result is the end magnitude
  // when clamping and 0 otherwise.
  EXPECT_NEAR(C.GetMagnitudeAtX(false, 0.25), 1.5, 1e-12);
  EXPECT_EQ(C.GetMagnitudeAtX(true, -1), 1.0);
  EXPECT_EQ(C.GetMagnitudeAtX(false, -1), 0.0);
}

// Phases of a real/imaginary curve are read wrapped; between points either side of
// the +-180 deg step the read-out takes the short way round.
TEST(CurveInterpolation, WrappedPhasesInterpolateAcrossTheStep) {
  TCurveDataBase C(3, true);
  auto Polar = [](double Mag, double Deg) {
    return TComplex{Mag * std::cos(Deg * Pi / 180), Mag * std::sin(Deg * Pi / 180)};
  };
  C.AddComplexPoint(Polar(1, 170), 100);
  C.AddComplexPoint(Polar(3, -170), 200);
  C.AddComplexPoint(Polar(1, -150), 400);
  C.UpdateXRange();
  // From 170 to -170 the short way is 20 degrees across the step, so 125 gives 175 and 175 gives
  // 185, shown as -175. Averaging the wrapped numbers directly would give 0 at 150. Between 200
  // and 400 no step is crossed.
  const struct {
    double X, Phase;
  } Cases[] = {{100, 170}, {125, 175}, {150, 180}, {175, -175}, {200, -170}, {300, -160}, {350, -155}};
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.X);
    for (int32_t Q : {bt_Phase, bt_Mag_Phase, bt_Ampl_Phase, bt_LeveldB_Phase}) {
      TComplex V;
      C.GetDisplayValueAtX(Q, false, c.X, false, V);
      // The phase on its own arrives in Re; in the pair quantities it is the second part.
      const double P = Q == bt_Phase ? V.Re : V.Im;
      EXPECT_LE(std::fabs(P), 180.0) << Q;
      // At 150 the result may be 180 or -180, which are the same angle. Wrapping the difference
      // accepts both, while the limit above makes sure that the read-out itself is wrapped.
      EXPECT_NEAR(WrapAngle(P - c.Phase, 180.0), 0.0, 1e-9) << Q << " read " << P;
    }
  }
  // The magnitude between the points is untouched.
  TComplex V;
  C.GetDisplayValueAtX(bt_Mag_Phase, false, 150, false, V);
  EXPECT_NEAR(V.Re, 2.0, 1e-12);
}

// Between two points of a continuous-phase curve the read-out of a magnitude-and-phase
// quantity is wrapped like the read-out at a point, unless KeepContinuous.
TEST(CurveInterpolation, ContinuousPhaseReadOutWrappedLikeThePoints) {
  TCurveDataBase C(3, true);
  C.SetContinuousPhase(true);
  C.AddPoint(0, 1, 0);
  C.AddPoint(1, 3, -700);
  C.AddPoint(2, 3, -740);
  C.UpdateXRange();
  // Halfway from 0 to -700 is -350, shown as 10 once wrapped. Halfway from -700 to -740 is -720,
  // shown as 0, and -740 itself shows as -20. The phase on its own stays unwrapped between points:
  // -350 even without Keep.
  const struct {
    int32_t Quantity;
    bool Keep;
    double X, Phase;
  } Cases[] = {
      {bt_Mag_Phase, false, 0.5, 10},     {bt_Mag_Phase, true, 0.5, -350},   {bt_LeveldB_Phase, false, 0.5, 10},
      {bt_Ampl_Phase, false, 1.5, -0},    {bt_Ampl_Phase, true, 1.5, -720},  {bt_Mag_Phase, false, 2, -20},
      {bt_Mag_Phase, false, 0.25, -175},  {bt_Phase, false, 0.5, -350},
  };
  for (const auto& c : Cases) {
    TComplex V;
    C.GetDisplayValueAtX(c.Quantity, c.Keep, c.X, false, V);
    EXPECT_NEAR(c.Quantity == bt_Phase ? V.Re : V.Im, c.Phase, 1e-9) << c.Quantity << " " << c.Keep << " " << c.X;
  }
}

TEST(CurveInterpolation, CallerArrays) {
  TCurveDataBase C;
  FillReal(C, {0, 2, 4});
  // The array supplies the values and the curve the abscissae: 3 lies halfway between 2 and 4, so
  // the result is (3 + 7) / 2 = 5. Past the end it is 0. The array must have one entry for each
  // point, and a shorter one raises ERangeError instead of being read past its end.
  EXPECT_EQ(C.InterpolateArrayAtX({1, 3, 7}, 3), 5.0);
  EXPECT_EQ(C.InterpolateArrayAtX({1, 3, 7}, 4), 7.0);
  EXPECT_EQ(C.InterpolateArrayAtX({1, 3, 7}, 9), 0.0);
  EXPECT_THROW(C.InterpolateArrayAtX({1, 3}, 1), ERangeError);
}

// ---------------------------------------------------------------------------
// Extremes

// Normalizing to the maximum and the alignment of phases search whole curves
// of millions of points in a running job: the search answers an abort, and
// the checks change nothing of what it finds.
TEST(CurveExtremes, LongSearchAnswersAnAbortAndFindsTheSame) {
  // Long enough for the search to ask for an abort several times; at least four calls are expected
  // below.
  constexpr int32_t N = 5 * 65536 + 17;
  TCurveDataBase C(N, false);
  // The sine stays within +-1, so the 5.0 at index 200000 is the one maximum, well inside the
  // searched range.
  for (int32_t i = 0; i < N; ++i) C.AddPoint(i, i == 200000 ? 5.0 : std::sin(i * 0.001), 0.0);
  C.UpdateXRange();
  int32_t Plain = -1;
  ASSERT_TRUE(C.FindExtremumAll(bt_Real, ExtremumMax, Plain));
  EXPECT_EQ(Plain, 200000);
  int Checks = 0;
  {
    // Counts the calls and leaves the abort flag alone, so the search runs to its end. The
    // enclosing block removes this handler before the aborting one is installed.
    const TAbortScope Scope([&](int32_t, bool&) { ++Checks; });
    int32_t Index = -1;
    ASSERT_TRUE(C.FindExtremumAll(bt_Real, ExtremumMax, Index));
    EXPECT_EQ(Index, Plain);
  }
  EXPECT_GE(Checks, 4);
  const TAbortScope Scope([](int32_t, bool& Abort) { Abort = true; });
  int32_t Index = -1;
  // The handler asks for the abort on its first call, so the search ends with an exception instead
  // of returning an index.
  EXPECT_THROW(C.FindExtremum(1, N - 1, Index, ExtremumMin, bt_Mag), Exception);
}

TEST(CurveExtremes, MinimumMaximumAndRanges) {
  TCurveDataBase C(5, true);
  // The magnitudes are 1, 5, 6, 5 and 6, so points 2 and 4 tie for the maximum.
  const TComplex Vs[] = {{1, 0}, {-3, 4}, {0, -6}, {5, 0}, {0, -6}};
  for (int i = 0; i < 5; ++i) C.AddComplexPoint(Vs[i], i * 10.0);
  C.UpdateXRange();
  int32_t Index = 0;
  EXPECT_TRUE(C.FindExtremumAll(bt_Mag, ExtremumMax, Index));
  EXPECT_EQ(Index, 4);  // a tie moves to the later point
  EXPECT_TRUE(C.FindExtremumAll(bt_Real, ExtremumMin, Index));
  EXPECT_EQ(Index, 1);
  EXPECT_TRUE(C.FindExtremum(2, 3, Index, ExtremumMax, bt_Real));
  EXPECT_EQ(Index, 3);
  EXPECT_TRUE(C.FindExtremum(1, 99, Index, ExtremumMax, bt_Mag));  // the end is limited to the points
  EXPECT_EQ(Index, 4);
  // A negative start is refused, whereas an end beyond the last point is merely limited.
  EXPECT_FALSE(C.FindExtremum(-1, 3, Index, ExtremumMax, bt_Real));

  TRange VR, At;
  C.GetValueRange(bt_Real, false, VR, At);
  EXPECT_EQ(VR, (TRange{-3, 5}));
  // The second range holds the abscissae where the minimum and the maximum were found, not an
  // interval. Its first number can be the larger one, as the 40 and 30 for the complex quantity
  // below show.
  EXPECT_EQ(At, (TRange{10, 30}));
  C.GetValueRange(bt_Complex, false, VR, At);  // both parts take part
  EXPECT_EQ(VR, (TRange{-6, 5}));
  EXPECT_EQ(At, (TRange{40, 30}));
  // Restricted to the points 1 to 2, with magnitudes 5 and 6.
  C.GetValueRangeOf(bt_Mag, 1, VR, At, false, 2);
  EXPECT_EQ(VR, (TRange{5, 6}));
  EXPECT_EQ(At, (TRange{10, 20}));
  TRange Kept{1, 2};
  // With an invalid start the caller's range keeps its contents, so it has to be given a
  // meaningful value beforehand.
  C.GetValueRangeOf(bt_Mag, -1, Kept, At, false, 2);
  EXPECT_EQ(Kept, (TRange{1, 2}));
}

// Exact zeros have no level: a dB range comes from the points that have one.
TEST(CurveValues, LevelRangeLeavesOutZeros) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  // With abscissae 10, 20 and so on, the value 1 is 0 dB at 20, -0.1 is -20 dB and 0.01 is -40 dB
  // at 50. The minimum is thus the smallest nonzero magnitude, while for bt_Real it is the
  // negative value at 30.
  struct Case {
    std::vector<double> Values;
    int32_t Quantity;
    TRange Want, WantAt;
  } Cases[] = {
      {{0, 1, -0.1, 0, 0.01}, bt_LeveldB, {-40, 0}, {50, 20}},
      {{0, 1, -0.1, 0, 0.01}, bt_LeveldB_Phase, {-40, 0}, {50, 20}},
      {{0, 1, -0.1, 0, 0.01}, bt_Real, {-0.1, 1}, {30, 20}},
      {{0, 0, 0}, bt_LeveldB, {NoLevelDB, NoLevelDB}, {10, 10}},  // nothing but zeros: the floor
      // A gap (NaN) anywhere, first point included, leaves the range to the numbers.
      {{kNaN, 1, -0.1, kNaN, 0.01}, bt_Real, {-0.1, 1}, {30, 20}},
      {{kNaN, 1, -0.1, kNaN, 0.01}, bt_LeveldB, {-40, 0}, {50, 20}},
  };
  for (const auto& c : Cases) {
    TCurveDataBase C;
    C.Init(static_cast<int32_t>(c.Values.size()), 0);
    for (size_t i = 0; i < c.Values.size(); ++i) C.AddPoint(10.0 * (i + 1), c.Values[i], 0);
    C.UpdateXRange();
    TRange VR, At;
    C.GetValueRange(c.Quantity, false, VR, At);
    EXPECT_NEAR(VR.Min, c.Want.Min, 1e-9) << c.Quantity;
    EXPECT_NEAR(VR.Max, c.Want.Max, 1e-9) << c.Quantity;
    EXPECT_EQ(At, c.WantAt) << c.Quantity;
  }
}

// ---------------------------------------------------------------------------
// The curve's own processing window

TEST(CurveProcessWindow, WeightsByKind) {
  TCurveDataBase C;
  // Kind 0 has a lower edge, kind 1 an upper edge and kind 2 both; an unknown kind such as 7
  // weights nothing and gives 1. A hard edge switches at its abscissa, which still belongs to the
  // window: 2 gives 1 and 1.9 gives 0. A soft edge passes 0.5 halfway between its two abscissae,
  // so 2 gives 0.5 on an edge from 1 to 3.
  const struct {
    TProcWinRec W;
    double X, Weight;
  } Cases[] = {
      {{false, 0, 5, 5, 0, 0, false, false}, 0, 1},
      {{true, 0, 2, 2, 0, 0, false, false}, 1.9, 0},
      {{true, 0, 2, 2, 0, 0, false, false}, 2, 1},
      {{true, 0, 1, 3, 0, 0, true, false}, 2, 0.5},
      {{true, 0, 3, 1, 0, 0, true, false}, 2, 0.5},  // the soft edge orders its two ends
      {{true, 0, 1, 3, 0, 0, true, false}, 1, 0},
      {{true, 1, 0, 0, 4, 4, false, false}, 4.1, 0},
      {{true, 1, 0, 0, 4, 6, false, true}, 5, 0.5},
      {{true, 1, 0, 0, 4, 6, false, true}, 3, 1},
      {{true, 2, 0, 2, 10, 8, true, true}, 1, 0.5},
      {{true, 2, 0, 2, 10, 8, true, true}, 9, 0.5},
      {{true, 2, 0, 2, 10, 8, true, true}, 5, 1},
      {{true, 2, 0, 2, 10, 8, true, true}, 10.5, 0},
      {{true, 7, 0, 2, 10, 8, true, true}, -100, 1},
  };
  for (const auto& c : Cases) {
    C.SetProcessWindow(c.W);
    // The second argument is the value to be weighted, so the result is twice the weight.
    EXPECT_NEAR(C.ProcessWindowWeight(c.X, 2.0), 2.0 * c.Weight, 1e-12) << int(c.W.Kind) << " " << c.X;
  }
}

TEST(CurveProcessWindow, IndexRangeFollowsTheEdges) {
  TCurveDataBase C;
  FillReal(C, {0, 1, 2, 3, 4, 5});
  TRange R;
  int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
  // Without an active window the whole curve is the range.
  EXPECT_TRUE(C.GetProcessWindowIndexRange(R, First, Last, Lo, Hi));
  EXPECT_EQ(R, (TRange{0, 5}));
  EXPECT_EQ(First, 0);
  EXPECT_EQ(Last, 5);

  // Soft edges limit at their outer point, hard ones at the B abscissa.
  C.SetProcessWindow({true, 2, 0.5, 1.5, 4.5, 3.5, true, false});
  EXPECT_TRUE(C.GetProcessWindowIndexRange(R, First, Last, Lo, Hi));
  // The lower edge is soft and limits at 0.5, the upper one is hard and limits at 3.5. Unlike
  // FindIndexRange, the range keeps the edges themselves and isn't moved to the points 1 and 3
  // inside it.
  EXPECT_EQ(R, (TRange{0.5, 3.5}));
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Last, 3);
  EXPECT_EQ(Hi, 5);

  C.SetProcessWindow({true, 2, 2.2, 2.2, 2.8, 2.8, false, false});
  // The window lies between the points 2 and 3. It overlaps the curve, so the call succeeds, but
  // First lies above Last and there is no point to process.
  EXPECT_TRUE(C.GetProcessWindowIndexRange(R, First, Last, Lo, Hi));
  EXPECT_GT(First, Last);

  C.SetProcessWindow({true, 0, 40, 40, 0, 0, false, false});
  EXPECT_FALSE(C.GetProcessWindowIndexRange(R, First, Last, Lo, Hi));  // beyond the curve
}

}  // namespace
}  // namespace kelo
