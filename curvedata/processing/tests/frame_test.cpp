#include "curvedata/processing/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "curvedata/processing/formula_calc.h"
#include "curvedata/processing/tests/transform_fixtures.h"
#include "foundation/core/abort.h"
#include "foundation/math/fft.h"
#include "foundation/formula/parser.h"
#include "foundation/stream/streamer.h"

namespace kelo {
namespace {

using test::Axis;
using test::MessageOf;
using test::RealCurve;

void Prepare(const TCurveDataGraph& C, const TFourierParamRec& P, TTransformPrep& Prep) {
  TRange R;
  C.GetXRange(R);
  PrepareTransform(C, 0, C.GetPointCount() - 1, P, R, Prep);
}

TEST(PrepareTransform, SampleCountStepAndModeOfEquidistantData) {
  struct Case {
    int32_t Count;
    int32_t N;
    double Dx;
    int32_t Mode;
    int32_t OutCount;
  } Cases[] = {
      {1024, 1024, 1.0, sm_Direct, 1024},
      {1025, 1024, 1024.0 / 1023.0, sm_Convolved, 1024},  // G - 1 a power of two: G = 1024
      {1000, 1024, 999.0 / 1023.0, sm_Interpolated, 1000},
      {300, 512, 299.0 / 511.0, sm_Interpolated, 300},  // below LinNmin
  };
  for (const Case& T : Cases) {
    SCOPED_TRACE(T.Count);
    auto C = RealCurve(Axis(T.Count, 0.0, 1.0), [](double) { return 1.0; });
    TTransformPrep P;
    Prepare(*C, TFourierParamRec{}, P);
    EXPECT_EQ(P.N, T.N);
    EXPECT_NEAR(P.Dx, T.Dx, 1e-12);
    EXPECT_EQ(P.Mode, T.Mode);
    EXPECT_EQ(P.OutCount, T.OutCount);
    EXPECT_TRUE(P.Equidistant);
    EXPECT_FALSE(P.Grounded);
  }
}

TEST(PrepareTransform, AxisBuiltFromRoundedStepsIsEquidistant) {
  // i * 0.001 is not exactly equidistant in binary; it must still be taken directly.
  auto C = RealCurve(Axis(1024, 0.0, 0.001), [](double) { return 1.0; });
  TTransformPrep P;
  Prepare(*C, TFourierParamRec{}, P);
  EXPECT_TRUE(P.Equidistant);
  EXPECT_EQ(P.Mode, sm_Direct);
  EXPECT_EQ(P.N, 1024);
}

// A uniform axis printed to some digits and read back, as a text file gives it.
std::vector<double> Printed(const std::vector<double>& X, std::chars_format Form, int Precision) {
  std::vector<double> Out;
  for (double x : X) {
    char Buf[64];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, x, Form, Precision);
    double V = 0;
    std::from_chars(Buf, R.ptr, V);
    Out.push_back(V);
  }
  return Out;
}

// Printed to eight or six digits, the steps of a 0.41 s record at 48 kHz differ by far
// more than rounding in binary does; the axis is still the grid it was printed from and
// is sampled as such (not onto the 8192 points of uneven data). An axis whose points
// lie off the grid by more than its printing could move them stays uneven.
TEST(PrepareTransform, AxisPrintedToFewDigitsIsEquidistant) {
  const int32_t n = 19680;
  const double dt = 1.0 / 48000;
  const std::vector<double> exact = Axis(n, 0.0, dt);
  std::vector<double> late = Axis(n, 20.0, dt);  // 20 s into a recording
  // Five decimals move a point by up to a quarter step at 48 kHz and by half a step at 96 kHz, the ends
  // too: no line through the ends holds them all.
  const std::vector<double> early = Axis(n, -0.01, dt), fast = Axis(n, 0.0, dt / 2);
  std::vector<double> jittered = exact, missing = exact;
  for (int32_t i = 1; i < n - 1; i += 2) jittered[static_cast<size_t>(i)] += 2e-3 * dt;
  missing.erase(missing.begin() + n / 2);
  struct Case {
    const char* Name;
    const std::vector<double>& Grid;  // what an even axis is prepared like
    std::vector<double> X;
    bool Even;
  } cases[] = {
      {"8 digits", exact, Printed(exact, std::chars_format::scientific, 7), true},
      {"6 decimals", exact, Printed(exact, std::chars_format::fixed, 6), true},
      {"late, 11 digits", late, Printed(late, std::chars_format::scientific, 10), true},
      {"jittered", exact, jittered, false},
      {"jittered, 8 digits", exact, Printed(jittered, std::chars_format::scientific, 7), false},
      {"a point missing, 8 digits", exact, Printed(missing, std::chars_format::scientific, 7), false},
      {"5 decimals", exact, Printed(exact, std::chars_format::fixed, 5), true},
      {"from -10 ms, 5 decimals", early, Printed(early, std::chars_format::fixed, 5), true},
      {"96 kHz, 5 decimals", fast, Printed(fast, std::chars_format::fixed, 5), true},
      {"a point missing, 5 decimals", exact, Printed(missing, std::chars_format::fixed, 5), false},
      {"log, 8 digits", exact, Printed(testsupport::LogAxis(200, 20.0, 1.035), std::chars_format::scientific, 7),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto C = RealCurve(c.X, [](double) { return 1.0; });
    TTransformPrep p;
    Prepare(*C, TFourierParamRec{}, p);
    EXPECT_EQ(p.Equidistant, c.Even);
    if (!c.Even) {
      EXPECT_LE(p.N, GetSampleCountLimits().WarpedNmax);
      continue;
    }
    TTransformPrep want;
    Prepare(*RealCurve(c.Grid, [](double) { return 1.0; }), TFourierParamRec{}, want);
    ASSERT_TRUE(want.Equidistant);
    EXPECT_EQ(p.N, want.N);
    EXPECT_EQ(p.Mode, want.Mode);
    EXPECT_EQ(p.OutCount, want.OutCount);
    EXPECT_NEAR(p.Dx, want.Dx, 1e-5 * want.Dx);  // the printed ends set the width
    // through an x stretch as well
    C->Scaling.XScaling = TStretchShiftRec{true, 2.0, 1.0};
    TRange r;
    C->GetXRange(r);
    PrepareTransform(*C, 0, n - 1, TFourierParamRec{}, r, p);
    EXPECT_TRUE(p.Equidistant);
    EXPECT_EQ(p.N, want.N);
  }
}

// The printed digits absorb what rounding to them moves, never a missing row or a point a tenth of a step
// off the grid, however few digits the column was printed with.
TEST(PrepareTransform, PrintedDigitsAbsorbNoMissingRowNorAPointOffTheGrid) {
  using enum std::chars_format;
  const std::vector<double> Ms = Axis(64, 0.0, 1e-3);
  std::vector<double> RowMissing = Ms, TenthOff = Ms, TenthOffLate = Ms;
  RowMissing.erase(RowMissing.begin() + 20);  // the row of 20 ms
  TenthOff[20] = 0.0201;
  TenthOffLate[40] = 0.0401;
  std::vector<double> Units = Axis(64, 0.0, 1.0);
  Units[20] = 20.1;
  const std::vector<double> Fast = Axis(2000, 0.0, 1.0 / 96000);
  std::vector<double> FastMissing = Fast;
  FastMissing.erase(FastMissing.begin() + 700);
  struct Case {
    const char* Name;
    std::vector<double> X;
    bool Even;
  } Cases[] = {
      {"1 ms, the 20 ms row missing", Printed(RowMissing, general, 6), false},
      {"1 ms to three decimals, the 20 ms row missing", Printed(RowMissing, fixed, 3), false},
      {"0, 2, 3, 4, 5, 6", {0.0, 2.0, 3.0, 4.0, 5.0, 6.0}, false},
      {"1 ms to four decimals, one point a tenth of a step off", Printed(TenthOff, fixed, 4), false},
      {"1 ms, one point a tenth of a step off", Printed(TenthOffLate, general, 6), false},
      {"whole units, one a tenth off", Units, false},
      {"96 kHz to five decimals, a row missing", Printed(FastMissing, fixed, 5), false},
      {"1 ms to three decimals", Printed(Ms, fixed, 3), true},
      {"1 ms", Printed(Ms, general, 6), true},
      {"0 to 5", {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, true},
      {"96 kHz to five decimals", Printed(Fast, fixed, 5), true},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    auto C = RealCurve(c.X, [](double) { return 1.0; });
    TTransformPrep p;
    Prepare(*C, TFourierParamRec{}, p);
    EXPECT_EQ(p.Equidistant, c.Even);
    if (!c.Even) {
      EXPECT_NE(p.Mode, sm_Direct);
    }
  }
}

TEST(PrintedGrid, PositionsOfAGridPrintedWithFewDigits) {
  auto logGrid = [](int32_t n, double F0, double PerOctave) {
    std::vector<double> X;
    for (int32_t k = 0; k < n; ++k) X.push_back(F0 * std::exp2(k / PerOctave));
    return X;
  };
  using enum std::chars_format;
  const std::vector<double> Log = logGrid(480, 20.0, 48), Log96 = logGrid(960, 20.0, 96);
  std::vector<double> Uneven, Gap, FromZero = Log, Twice = Log;
  for (int32_t k = 0; k < 300; ++k) Uneven.push_back(20.0 * std::exp2((k + 0.5 * (k % 2)) / 30.0));
  for (double F : Log)
    if (F < 1000.0 || F > 2000.0) Gap.push_back(F);
  FromZero.insert(FromZero.begin(), 0.0);
  Twice.insert(Twice.begin() + 100, Twice[100]);
  const std::vector<double> Even = Axis(1000, 7.32421875, 0.3662109375);
  // Times at 48 kHz, from 0 and from 2 ms before it: to four decimals each printed time stands for some
  // five samples ("0.0000" three times, "-0.0000" as well); a record given twice lies on no grid.
  const double Dt = 1.0 / 48000.0;
  const std::vector<double> Times = Axis(4096, 0.0, Dt), Early = Axis(4096, -96 * Dt, Dt);
  std::vector<double> TimesTwice = Times;
  TimesTwice.insert(TimesTwice.end(), Times.begin(), Times.end());
  std::sort(TimesTwice.begin(), TimesTwice.end());
  struct Case {
    const char* Name;
    std::vector<double> Grid;  // the true positions
    std::vector<double> X;     // as read
    bool On;
    double Within = 0.0;  // the largest miss of the true positions; 0: 1e-4 of them (at least 1e-4)
  } Cases[] = {
      {"1/48 octave, one decimal", Log, Printed(Log, fixed, 1), true},
      {"1/96 octave, whole hertz (repeated)", Log96, Printed(Log96, fixed, 0), true},
      {"1/48 octave, four digits", Log, Printed(Log, general, 4), true},
      {"0 Hz, then one decimal", FromZero, Printed(FromZero, fixed, 1), true},
      {"0.37 Hz steps, two decimals", Even, Printed(Even, fixed, 2), true},
      {"exact", Log, Log, false},
      {"uneven, one decimal", Uneven, Printed(Uneven, fixed, 1), false},
      {"a gap, one decimal", Gap, Printed(Gap, fixed, 1), false},
      {"a frequency twice, one decimal", Twice, Printed(Twice, fixed, 1), false},
      {"seven points", logGrid(7, 20.0, 3), Printed(logGrid(7, 20.0, 3), fixed, 1), false},
      {"48 kHz from 0, four decimals", Times, Printed(Times, fixed, 4), true, 0.2 * Dt},
      {"48 kHz from -2 ms, four decimals", Early, Printed(Early, fixed, 4), true, 0.2 * Dt},
      {"48 kHz from -2 ms, three decimals", Early, Printed(Early, fixed, 3), true, 2.0 * Dt},
      {"48 kHz from 0, four digits", Times, Printed(Times, scientific, 3), true, 0.2 * Dt},
      {"48 kHz given twice, eight decimals", TimesTwice, Printed(TimesTwice, fixed, 8), false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int32_t N = static_cast<int32_t>(C.X.size());
    std::vector<double> Grid(C.X.size(), -1.0);
    ASSERT_EQ(PrintedGridPositions(C.X.data(), N, Grid.data()), C.On);
    if (!C.On) continue;
    // far closer to the true positions than the printed values are
    for (int32_t i = 0; i < N; ++i) {
      const size_t k = static_cast<size_t>(i);
      const double Within = C.Within > 0.0 ? C.Within : 1e-4 * std::max(C.Grid[k], 1.0);
      ASSERT_NEAR(Grid[k], C.Grid[k], Within) << "point " << i;
    }
  }
}

// Smallest positive and largest step at every place of short and longer
// abscissae (the scan takes several steps at a time and ends one by one):
// the first interval counts for the largest step only, zero and NaN steps for
// neither; the same through a curve's x stretch and shift.
TEST(PrepareTransform, StepExtremesAtEveryPlace) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> X;
    double Min, Max;
  };
  std::vector<Case> cases = {
      {{0, 3}, 3, 3},
      {{0, 5, 6, 7, 8}, 1, 5},
      {{0, 1, 1, 2, 4, 4, 5}, 1, 2},
      {{0, 1, 2, nan, 4, 5, 6, 7, 8}, 1, 1},
      {{0, 1, 3, 2, 5, 6}, 1, 3},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9.5}, 0.5, 1},
  };
  for (int32_t n : {12, 13, 14, 15}) {
    for (int32_t k = 1; k < n; ++k) {
      std::vector<double> small, large;
      for (int32_t i = 0; i < n; ++i) {
        small.push_back(i + (i >= k ? -0.75 : 0.0));  // step k is 0.25
        large.push_back(i + (i >= k ? 2.0 : 0.0));    // step k is 3
      }
      cases.push_back({small, k == 1 ? 1.0 : 0.25, 1.0});
      cases.push_back({large, 1.0, 3.0});
    }
  }
  for (const Case& c : cases) {
    const int32_t last = static_cast<int32_t>(c.X.size()) - 1;
    SCOPED_TRACE(::testing::PrintToString(c.X));
    TTransformPrep p;
    PrepareTransformOnAbscissa(c.X.data(), 0, last, TFourierParamRec{}, TRange{0, c.X.back()}, p);
    EXPECT_EQ(p.Steps.Min, c.Min);
    EXPECT_EQ(p.Steps.Max, c.Max);
    if (!std::is_sorted(c.X.begin(), c.X.end())) continue;  // a curve keeps its points in order
    auto curve = RealCurve(c.X, [](double) { return 1.0; });
    curve->Scaling.XScaling = TStretchShiftRec{true, 2.0, 1.0};
    PrepareTransform(*curve, 0, last, TFourierParamRec{}, TRange{1, 2 * c.X.back() + 1}, p);
    EXPECT_EQ(p.Steps.Min, 2 * c.Min);
    EXPECT_EQ(p.Steps.Max, 2 * c.Max);
  }
}

// The step statistics a curve keeps follow every change of its abscissa: after
// each change the preparation equals that of a fresh curve of the same points.
// The changes keep the first, middle and last abscissa and mostly the block
// itself, so that only the curve's own bookkeeping can notice them. The long
// curve has its statistics kept already by the sorting check.
TEST(PrepareTransform, KeptStepStatisticsFollowEveryChange) {
  for (const int32_t kN : {64, 5000}) {
    SCOPED_TRACE(kN);
    const std::vector<double> Even = Axis(kN, 0.0, 1.0);
    std::vector<double> Moved = Even;
    Moved[5] = 4.5;  // steps 0.5 and 1.5
    std::vector<double> SharedBlock = Moved;
    auto PrepareAll = [kN](const TCurveDataBase& C) {
      TTransformPrep P;
      PrepareTransform(C, 0, C.GetPointCount() - 1, TFourierParamRec{}, TRange{0.0, kN - 1.0}, P);
      return P;
    };
    auto Refill = [](TCurveDataBase& C, const std::vector<double>& X) {
      for (double x : X) C.AddPoint(x, 1.0, 0.0);
    };
    struct Case {
      const char* Name;
      std::function<void(TCurveDataGraph&)> Change;
    };
    const Case Cases[] = {
        {"SetPoint", [](TCurveDataGraph& C) { C.SetPoint(5, 4.5, 1.0, 0.0); }},
        {"SetDisplayValue", [](TCurveDataGraph& C) { C.SetDisplayValue(bt_Real, 1, 5, 4.5, 1.0); }},
        {"Init, AddPoint",
         [&](TCurveDataGraph& C) {
           C.Init(-1, -1);
           Refill(C, Moved);
         }},
        {"InitForOverwrite, result writer",
         [&](TCurveDataGraph& C) {
           C.InitForOverwrite(kN, false);  // keeps the block of the same size
           TResultWriter W(C, kN);
           for (double x : Moved) W.Add(x, 1.0, 0.0);
           C.ZeroTail();
         }},
        {"sorting",
         [&](TCurveDataGraph& C) {
           C.SetPoint(5, 7.5, 1.0, 0.0);
           PrepareAll(C);      // kept for the points out of order
           C.UpdateXRange();  // puts 7.5 after 7
         }},
        {"LoadFromStream",
         [&](TCurveDataGraph& C) {
           auto O = RealCurve(Moved, [](double) { return 1.0; });
           TQStreamer S = TQStreamer::CreateInMemory();
           O->SaveToStream(S);
           S.Rewind();
           C.LoadFromStream(S, false);
         }},
        {"Assign", [&](TCurveDataGraph& C) { C.Assign(*RealCurve(Moved, [](double) { return 1.0; }), true, true); }},
        {"x scaling", [](TCurveDataGraph& C) { C.Scaling.XScaling = TStretchShiftRec{true, 2.0, 1.0}; }},
        {"x stretch",
         [&](TCurveDataGraph& C) {
           C.Scaling.XScaling = TStretchShiftRec{true, 2.0, 1.0};
           PrepareAll(C);
           C.Scaling.XScaling.Stretch = 3.0;
         }},
        {"formula on x",
         [kN](TCurveDataGraph& C) {
           TNumParser P;
           P.DeclareConstants("x");
           // ends and middle stay
           P.AddFormulaText("x+x*(x-" + std::to_string((kN - 1) / 2) + ")*(x-" + std::to_string(kN - 1) + ")*1e-9");
           CalcCurveXAxisByFormula("x", P, C);
         }},
        {"shared block written through another curve",
         [&](TCurveDataGraph& C) {
           C.ShareAbscissa(TCurveArrayRec{kN, false, false, false, SharedBlock.data()});
           PrepareAll(C);
           SharedBlock[5] = 4.25;
         }},
    };
    for (const Case& T : Cases) {
      SCOPED_TRACE(T.Name);
      SharedBlock = Moved;
      auto C = RealCurve(Even, [](double) { return 1.0; });
      const TTransformPrep Before = PrepareAll(*C);
      T.Change(*C);
      const TTransformPrep After = PrepareAll(*C);
      auto Fresh = RealCurve(std::vector<double>(C->Abscissa.Data, C->Abscissa.Data + C->GetPointCount()),
                             [](double) { return 1.0; });
      Fresh->Scaling.XScaling = C->Scaling.XScaling;
      const TTransformPrep Want = PrepareAll(*Fresh);
      EXPECT_TRUE(Want.Steps.Min != Before.Steps.Min || Want.Steps.Max != Before.Steps.Max);  // the case changes them
      EXPECT_EQ(After.Steps.Min, Want.Steps.Min);
      EXPECT_EQ(After.Steps.Max, Want.Steps.Max);
      EXPECT_EQ(After.Equidistant, Want.Equidistant);
      EXPECT_EQ(After.Mode, Want.Mode);
      EXPECT_EQ(After.N, Want.N);
      EXPECT_EQ(After.OutCount, Want.OutCount);
    }
  }
}

TEST(PrepareTransform, NonEquidistantDataAreCappedByTheWarpedLimit) {
  std::vector<double> X;
  for (int32_t i = 0; i < 3000; ++i) X.push_back(20.0 * std::pow(1000.0, i / 2999.0));
  auto C = RealCurve(X, [](double) { return 1.0; });
  TTransformPrep P;
  Prepare(*C, TFourierParamRec{}, P);
  EXPECT_FALSE(P.Equidistant);
  EXPECT_EQ(P.N, 8192);
  EXPECT_LE(P.OutCount, P.N);
  EXPECT_EQ(P.Mode, sm_Convolved);  // the cap makes Dx coarser than the smallest step
}

TEST(PrepareTransform, GroundingStartsAtZeroOnlyForNonNegativeData) {
  TFourierParamRec Gnd;
  Gnd.GndForward = true;
  {
    auto C = RealCurve(Axis(512, 0.005, 1e-4), [](double) { return 1.0; });
    TTransformPrep P;
    Prepare(*C, Gnd, P);
    EXPECT_TRUE(P.Grounded);
    EXPECT_EQ(P.Start, 0.0);
    EXPECT_EQ(P.Mode, sm_Interpolated);
    std::vector<double> W(static_cast<size_t>(P.N));
    SampleCurve(*C, P.N, P, wl_Real, W.data());
    for (int32_t i = 0; i < P.N; ++i) {
      const double T = i * P.Dx;
      if (T < 0.005 - 1e-12) {
        ASSERT_EQ(W[static_cast<size_t>(i)], 0.0) << i;
      } else {
        ASSERT_NEAR(W[static_cast<size_t>(i)], 1.0, 1e-12) << i;
      }
    }
  }
  {
    auto C = RealCurve(Axis(512, -0.001, 1e-4), [](double) { return 1.0; });
    TTransformPrep P;
    Prepare(*C, Gnd, P);
    EXPECT_FALSE(P.Grounded);
    EXPECT_EQ(P.Start, -0.001);
  }
  // The inverse direction grounds only half and positive-cyclic spectra.
  TFourierParamRec Inv;
  Inv.DoInverse = 1;
  Inv.GndInverse = true;
  for (int32_t Format : {sf_Half, sf_NegZeroPos, sf_PosCyclic}) {
    Inv.SpectrumInverse = Format;
    EXPECT_EQ(GroundingApplies(Inv, 100.0), Format != sf_NegZeroPos);
  }
}

TEST(PrepareTransform, LimitsAreProgramWideAndNormalised) {
  test::LimitsGuard Guard;
  SetSampleCountLimits(TSampleCountLimits{3000, 1000, 600, 100});
  const TSampleCountLimits L = GetSampleCountLimits();
  EXPECT_EQ(L.LinNmin, 1024);  // FFTSizeFor(1000), swapped below FFTSizeFor(3000)
  EXPECT_EQ(L.LinNmax, 8192);
  EXPECT_EQ(L.WarpedNmin, 256);
  EXPECT_EQ(L.WarpedNmax, 1024);

  // A maximum below the point count: the result never promises more points than samples.
  SetSampleCountLimits(TSampleCountLimits{512, 1024, 512, 8192});
  auto C = RealCurve(Axis(5000, 0.0, 1.0), [](double) { return 1.0; });
  TTransformPrep P;
  Prepare(*C, TFourierParamRec{}, P);
  EXPECT_EQ(P.N, 1024);
  EXPECT_EQ(P.Mode, sm_Convolved);
  EXPECT_EQ(P.OutCount, 1024);
}

TEST(PrepareTransform, DirectTransformSizeIsEven) {
  TFourierParamRec D;
  D.UseDFT = true;
  auto C = RealCurve(Axis(601, 0.0, 1.0), [](double) { return 1.0; });
  TTransformPrep P;
  Prepare(*C, D, P);
  EXPECT_EQ(P.N, 602);
  EXPECT_EQ(P.N % 2, 0);
  EXPECT_LE(P.OutCount, P.N);
}

TEST(PrepareTransform, RangesWithoutValuesAreRefused) {
  auto C = RealCurve(Axis(10, 0.0, 1.0), [](double) { return 1.0; });
  TTransformPrep P;
  TRange R{0.0, 9.0};
  EXPECT_EQ(MessageOf([&] { PrepareTransform(*C, 3, 3, TFourierParamRec{}, R, P); }), SNoValuesToProcess);
  EXPECT_EQ(MessageOf([&] { PrepareTransform(*C, -1, -1, TFourierParamRec{}, R, P); }), SNoValuesToProcess);
  // Zero width and zero steps: no sample count can come of them.
  auto Flat = RealCurve({2.0, 2.0, 2.0}, [](double) { return 1.0; });
  R = TRange{2.0, 2.0};
  EXPECT_EQ(MessageOf([&] { PrepareTransform(*Flat, 0, 2, TFourierParamRec{}, R, P); }), SNoValuesToProcess);
}

TEST(Samplers, PackedLayoutKeepsTheFullEndValues) {
  auto C = test::ComplexCurve(Axis(513, 0.0, 1.0), [](double x) { return TComplex{x + 1.0, -x}; });
  TTransformPrep P;
  P.First = 0;
  P.Last = 512;
  std::vector<double> W(1024, -7.0);
  SampleDirect(*C, 512, 0, 512, wl_PackedHalf, W.data());
  EXPECT_EQ(W[0], 1.0);    // Re of sample 0, whole
  EXPECT_EQ(W[1], 513.0);  // Re of sample N
  EXPECT_EQ(W[2], 2.0);
  EXPECT_EQ(W[3], -1.0);
  EXPECT_EQ(W[1022], 512.0);
  EXPECT_EQ(W[1023], -511.0);
  // Points past Last are zero.
  std::vector<double> R(8, -7.0);
  SampleDirect(*C, 8, 510, 512, wl_Real, R.data());
  EXPECT_EQ(R[2], 513.0);
  EXPECT_EQ(R[3], 0.0);
  EXPECT_EQ(R[7], 0.0);
}

TEST(Samplers, ConvolvedSamplerKeepsSlowSignals) {
  double Sum = 0.0;
  for (int32_t k = -13; k <= 13; ++k) {
    EXPECT_DOUBLE_EQ(ConvolutionTapWeight(k), ConvolutionTapWeight(-k));
    Sum += ConvolutionTapWeight(k);
  }
  EXPECT_EQ(ConvolutionTapWeight(0), 1.0);
  EXPECT_NEAR(ConvolutionTapWeight(13), 0.0, 1e-15);  // sinc(5 pi), halved
  EXPECT_GT(Sum, 0.0);

  // 4097 points of a constant plus a slow sine, sampled down to 1024 points:
  // the weights are normalised, so the constant stays and the sine passes.
  auto F = [](double x) { return 3.0 + std::sin(2.0 * test::kPi * x / 400.0); };
  auto C = RealCurve(Axis(4097, 0.0, 1.0), F);
  TTransformPrep P;
  Prepare(*C, TFourierParamRec{}, P);
  ASSERT_EQ(P.Mode, sm_Convolved);
  std::vector<double> W(static_cast<size_t>(P.N));
  SampleCurve(*C, P.N, P, wl_Real, W.data());
  for (int32_t i = 10; i < P.N - 10; ++i) ASSERT_NEAR(W[static_cast<size_t>(i)], F(i * P.Dx), 2e-3) << i;
}

// Near the ends of the data the 27-tap kernel keeps every tap that lies inside the range, on one side
// of the sample as well, and divides by the weights of the taps it used: 17 points of a parabola onto
// 16 samples, every sample within five of an end.
TEST(Samplers, ConvolvedSamplerKeepsEveryTapInsideTheRange) {
  test::LimitsGuard Guard;
  TSampleCountLimits L = GetSampleCountLimits();
  L.LinNmin = 16;
  SetSampleCountLimits(L);
  auto F = [](double x) { return 0.05 * x * x - x + 2.0; };
  auto C = RealCurve(Axis(17, 0.0, 1.0), F);
  TTransformPrep P;
  Prepare(*C, TFourierParamRec{}, P);
  ASSERT_EQ(P.Mode, sm_Convolved);
  ASSERT_EQ(P.N, 16);
  std::vector<double> W(16);
  SampleCurve(*C, P.N, P, wl_Real, W.data());
  // The curve between its points is the straight line of its neighbours.
  auto Line = [&](double x) {
    const double k = std::min(std::floor(x), 15.0);
    return F(k) + (F(k + 1.0) - F(k)) * (x - k);
  };
  for (int32_t i = 0; i < 16; ++i) {
    double Sum = 0.0, Weights = 0.0;
    for (int32_t k = -13; k <= 13; ++k) {
      const double x = (i + k * 5.0 / 13.0) * P.Dx;
      if (x < -1e-9 || x > 16.0 + 1e-9) continue;
      Sum += ConvolutionTapWeight(k) * Line(std::clamp(x, 0.0, 16.0));
      Weights += ConvolutionTapWeight(k);
    }
    EXPECT_NEAR(W[static_cast<size_t>(i)], Sum / Weights, 1e-12) << i;
  }
}

TEST(Samplers, InterpolatedSamplesLieOnTheLinearInterpolation) {
  auto C = RealCurve(Axis(1000, 0.0, 1.0), [](double x) { return 2.0 * x - 5.0; });
  TTransformPrep P;
  Prepare(*C, TFourierParamRec{}, P);
  ASSERT_EQ(P.Mode, sm_Interpolated);
  std::vector<double> W(static_cast<size_t>(P.N));
  SampleCurve(*C, P.N, P, wl_Real, W.data());
  for (int32_t i = 0; i < P.N; ++i) ASSERT_NEAR(W[static_cast<size_t>(i)], 2.0 * i * P.Dx - 5.0, 1e-9) << i;
  EXPECT_NEAR(W[static_cast<size_t>(P.N - 1)], 2.0 * 999.0 - 5.0, 1e-9);  // the last sample sits on the end
}

TEST(ProcessFrame, AbortCheckReportsStepsAndRaises) {
  int32_t Steps = 0, Calls = 0;
  bool StopNow = false;
  TProcessProgressEvent Cb = [&](int32_t S, bool& Abort) {
    Steps += S;
    ++Calls;
    Abort = StopNow;
  };
  for (int32_t i = 0; i < 10; ++i) CheckProcessAborted(i, 3, Cb);
  EXPECT_EQ(Calls, 4);  // 0, 3, 6, 9
  EXPECT_EQ(Steps, 12);
  StopNow = true;
  EXPECT_EQ(MessageOf([&] { CheckProcessAborted(5, 1, Cb); }), "The process has been aborted");
  EXPECT_NO_THROW(CheckProcessAborted(0, 1, TProcessProgressEvent{}));
}

TEST(ProcessFrame, HistoryTexts) {
  EXPECT_EQ(SamplingHistoryText(1024, sm_Direct), "Sampled with N=1024, directly");
  EXPECT_EQ(SamplingHistoryText(8, sm_Interpolated), "Sampled with N=8, interpolated");
  EXPECT_EQ(SamplingHistoryText(2048, sm_Convolved), "Sampled with N=2048, convolved");
  // The unit is written once, behind the maximum.
  EXPECT_EQ(FreqRangeHistoryText(TRange{20.0, 20000.0}), " range= 20 ... 20kHz");
  EXPECT_EQ(RangeHistoryText(TRange{0.001, 2.5}), " range= 0.001 ... 2.5");
}

TEST(CurveHelpers, CropToRangeAddsInterpolatedEndsOnlyWhereNeeded) {
  auto C = RealCurve({1.0, 2.0, 3.0, 4.0}, [](double x) { return 10.0 * x; });
  TRange R{1.5, 3.0};
  int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
  ASSERT_TRUE(C->FindIndexRangeOf(R, First, Last, Lo, Hi));
  CropCurveToRange(R, First, Last, Lo, Hi, *C);
  ASSERT_EQ(C->GetPointCount(), 3);
  EXPECT_DOUBLE_EQ(C->GetX(0), 1.5);
  EXPECT_DOUBLE_EQ(test::PointOf(*C, 0).Re, 15.0);
  EXPECT_DOUBLE_EQ(C->GetX(1), 2.0);
  EXPECT_DOUBLE_EQ(C->GetX(2), 3.0);
  EXPECT_DOUBLE_EQ(test::PointOf(*C, 2).Re, 30.0);

  CropCurveToRange(R, -1, -1, 0, 2, *C);
  EXPECT_EQ(C->GetPointCount(), 0);
}

// A curve keeps its scaling when cut: the points it shows afterwards are the ones it showed
// inside the range (they were stored scaled and then scaled again), under either sign of stretch.
TEST(CurveHelpers, CropToRangeKeepsWhatAScaledCurveShows) {
  for (const double Stretch : {2.0, -2.0}) {
    SCOPED_TRACE(Stretch);
    auto C = RealCurve({1.0, 2.0, 3.0, 4.0}, [](double x) { return 10.0 * x; });
    C->Scaling.XScaling.Active = true;
    C->Scaling.XScaling.Stretch = Stretch;
    C->Scaling.XScaling.Shift = Stretch > 0 ? 1.0 : 11.0;  // shown at 3, 5, 7, 9 either way
    C->Scaling.Amplification.Factor = 3.0;
    UpdateCurveLevelActive(C->Scaling);
    C->UpdateXRange();
    TRange R{4.0, 7.0};
    int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
    ASSERT_TRUE(C->FindIndexRangeOf(R, First, Last, Lo, Hi));
    CropCurveToRange(R, First, Last, Lo, Hi, *C);
    ASSERT_EQ(C->GetPointCount(), 3);
    std::vector<std::pair<double, double>> Shown;
    for (int32_t i = 0; i < 3; ++i) {
      TComplex V;
      C->GetScaledValue(i, false, V);
      Shown.push_back({C->GetX(i), V.Re});
    }
    std::sort(Shown.begin(), Shown.end());
    const std::pair<double, double> Want[] = {
        {4.0, Stretch > 0 ? 45.0 : 105.0}, {5.0, Stretch > 0 ? 60.0 : 90.0}, {7.0, Stretch > 0 ? 90.0 : 60.0}};
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(Shown[size_t(i)].first, Want[i].first, 1e-12) << i;
      EXPECT_NEAR(Shown[size_t(i)].second, Want[i].second, 1e-12) << i;
    }
    EXPECT_EQ(C->GetXMin(), 4.0);
    EXPECT_EQ(C->GetXMax(), 7.0);
  }
}

TEST(CurveHelpers, LastIndexUpTo) {
  auto C = RealCurve({0.0, 1.0, 2.0, 3.0}, [](double) { return 0.0; });
  EXPECT_EQ(LastIndexUpTo(*C, 1.5), 2);
  EXPECT_EQ(LastIndexUpTo(*C, 2.0), 3);
  EXPECT_EQ(LastIndexUpTo(*C, 10.0), 3);
  EXPECT_EQ(LastIndexUpTo(*C, 0.0), 3);
  EXPECT_EQ(LastIndexUpTo(*C, -1.0), 3);
}

TEST(CurveHelpers, AbscissaUniqueness) {
  auto Good = RealCurve({0.0, 1.0, 2.0}, [](double) { return 0.0; });
  EXPECT_NO_THROW(CheckAbscissaUnique(*Good));
  auto Twice = RealCurve({0.0, 1.0, 1.0, 2.0}, [](double) { return 0.0; });
  Twice->SetLegend("Mic 1");
  EXPECT_EQ(MessageOf([&] { CheckAbscissaUnique(*Twice); }),
            "Abscissa non-unique in \"Mic 1\". Please, refer to help.");
  auto One = RealCurve({5.0}, [](double) { return 0.0; });
  EXPECT_FALSE(MessageOf([&] { CheckAbscissaUnique(*One); }).empty());
}

// Combining and continuous phases check every abscissa of curves of millions
// of points in a running job: the check answers an abort, and finds the same
// with its polls as without.
TEST(CurveHelpers, AbscissaUniquenessOfALongCurveAnswersAnAbort) {
  std::vector<double> X(4 * 65536 + 3);
  for (size_t i = 0; i < X.size(); ++i) X[i] = 20.0 + static_cast<double>(i);
  auto Long = RealCurve(X, [](double) { return 1.0; });
  X[200000] = X[199999];
  auto Twice = RealCurve(X, [](double) { return 1.0; });
  int Checks = 0;
  {
    const TAbortScope Scope([&](int32_t, bool&) { ++Checks; });
    EXPECT_NO_THROW(CheckAbscissaUnique(*Long));
    EXPECT_NE(MessageOf([&] { CheckAbscissaUnique(*Twice); }).find("Abscissa non-unique"), std::string::npos);
  }
  EXPECT_GE(Checks, 6);
  const TAbortScope Scope([](int32_t, bool& Abort) { Abort = true; });
  EXPECT_EQ(MessageOf([&] { CheckAbscissaUnique(*Long); }), "The process has been aborted");
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// The samplers read plain curves straight from the value block; what they
// read must be what the curve's own scaling gives, for every layout.
TEST(Samplers, DirectReadingAgreesWithTheCurveScaling) {
  for (bool Complex : {false, true}) {
    for (int32_t Layout : {wl_Real, wl_Complex, wl_PackedHalf}) {
      SCOPED_TRACE(Complex * 10 + Layout);
      auto C = Complex ? test::ComplexCurve(test::Axis(40, 0.0, 1.0), [](double x) { return TComplex{x - 3.0, 0.5 * x}; })
                       : test::RealCurve(test::Axis(40, 0.0, 1.0), [](double x) { return x - 3.0; });
      C->Scaling.ValueFactor = 2.0;
      C->Scaling.Amplification.Factor = 3.0;
      C->Scaling.Amplification.GainDB = 6.0;
      C->Scaling.Amplification.Offset = 1.5;
      C->Scaling.PhaseCorrection.InvertPhase = true;
      const int32_t N = 32, First = 4, Last = 30;
      std::vector<double> Fast(2 * N + 2, -9.0);
      SampleDirect(*C, N, First, Last, Layout, Fast.data());
      for (int32_t i = 0; i < (Layout == wl_PackedHalf ? N + 1 : N); ++i) {
        TComplex V;
        if (First + i <= Last) C->GetScaledValue(First + i, false, V);
        double Re = 0.0, Im = 0.0;
        if (Layout == wl_Real) {
          Re = Fast[static_cast<size_t>(i)];
          Im = V.Im;
        } else if (Layout == wl_Complex || (i > 0 && i < N)) {
          Re = Fast[2 * static_cast<size_t>(i)];
          Im = Fast[2 * static_cast<size_t>(i) + 1];
        } else {
          Re = Fast[i == 0 ? 0 : 1];
          Im = V.Im;
        }
        ASSERT_NEAR(Re, V.Re, 1e-12) << i;
        ASSERT_NEAR(Im, V.Im, 1e-12) << i;
      }
    }
  }
}

// A real curve read straight from its block, sixteen values at a time or one
// by one: the same bits (NaN, infinities and signed zeros included), for
// lengths around the vector widths, from any first point, then zeros.
TEST(Samplers, DirectCopyIsTheSameWideOrNarrow) {
  const double Nan = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  for (int32_t Points : {1, 2, 7, 8, 15, 16, 17, 31, 33, 64, 1000}) {
    for (int32_t First : {0, 1, 3}) {
      if (First + 1 >= Points) continue;
      auto C = test::RealCurve(test::Axis(Points, 0.0, 1.0), [](double x) { return std::sin(x) * 1e3; });
      for (int32_t i = 0; i < Points; i += 5) C->Values.Data[i] = i % 3 == 0 ? Nan : i % 3 == 1 ? -Inf : -0.0;
      C->Scaling.ValueFactor = 1.7;
      C->Scaling.Amplification.Offset = -0.3;
      const int32_t Last = Points - 1, N = Points + 5;
      for (double Scale : {1.0, 0.125}) {
        SCOPED_TRACE(std::to_string(Points) + " from " + std::to_string(First) + " scale " + std::to_string(Scale));
        std::vector<double> Wide(static_cast<size_t>(N), -9.0), Narrow(Wide), Avx2(Wide);
        SampleDirect(*C, N, First, Last, wl_Real, Wide.data(), Scale);
        UseWideSamplers(true, 4);
        SampleDirect(*C, N, First, Last, wl_Real, Avx2.data(), Scale);
        UseWideSamplers(false);
        SampleDirect(*C, N, First, Last, wl_Real, Narrow.data(), Scale);
        UseWideSamplers(true);
        for (int32_t i = 0; i < N; ++i) {
          ASSERT_EQ(std::bit_cast<uint64_t>(Avx2[i]), std::bit_cast<uint64_t>(Narrow[i])) << i;
          ASSERT_EQ(std::bit_cast<uint64_t>(Wide[i]), std::bit_cast<uint64_t>(Narrow[i])) << i;
          if (First + i > Last) {
            ASSERT_EQ(Wide[i], 0.0) << i;
          } else if (Scale == 1.0 && !std::isnan(Wide[i])) {
            TComplex V;
            C->GetScaledValue(First + i, false, V);
            ASSERT_EQ(Wide[i], V.Re) << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// A graph curve of a class of its own: the samplers read it through the
// curve's own value operations, the reference for the quick paths.
class OwnClassCurve : public TCurveDataGraph {
 public:
  explicit OwnClassCurve(ICurveOwnerGraph* Owner = nullptr) : TCurveDataGraph(Owner, 0, false, "own") {}
};

TEST(Samplers, QuickInterpolationAgreesWithTheCurveOperations) {
  uint64_t Seed = 12345;
  auto Rand = [&Seed]() {
    Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(Seed >> 11) / 9007199254740992.0;
  };
  for (bool Complex : {false, true}) {
    std::vector<double> X;
    double x = 0.0;
    for (int32_t i = 0; i < 3000; ++i) X.push_back(x += 0.05 + Rand() * (i % 500 == 0 ? 40.0 : 1.0));
    std::vector<TComplex> V;
    for (size_t i = 0; i < X.size(); ++i) V.push_back(TComplex{Rand() - 0.5, Complex ? Rand() : 0.0});
    auto Plain = std::make_unique<TCurveDataGraph>(nullptr, static_cast<int32_t>(X.size()), Complex, "plain");
    OwnClassCurve Ref;
    Ref.Init(static_cast<int32_t>(X.size()), Complex ? 1 : 0);
    for (size_t i = 0; i < X.size(); ++i) {
      Plain->AddComplexPoint(V[i], X[i]);
      Ref.AddComplexPoint(V[i], X[i]);
    }
    for (TCurveDataGraph* C : {Plain.get(), static_cast<TCurveDataGraph*>(&Ref)}) {
      C->UpdateXRange();
      C->Scaling.ValueFactor = 1.5;
      C->Scaling.Amplification.Offset = 0.25;
    }
    TFourierParamRec P;
    P.GndForward = true;  // zeros below the first point as well
    for (int32_t Mode : {sm_Interpolated, sm_Convolved}) {
      SCOPED_TRACE(Complex * 10 + Mode);
      TTransformPrep Prep;
      TRange R;
      Plain->GetXRange(R);
      PrepareTransform(*Plain, 0, Plain->GetPointCount() - 1, P, R, Prep);
      Prep.Mode = Mode;
      for (int32_t N : {Prep.N, 333}) {
        Prep.Dx = (R.Max - Prep.Start) / (N - 1);
        std::vector<double> A(2 * static_cast<size_t>(N) + 2), B(A.size());
        SampleCurve(*Plain, N, Prep, wl_Complex, A.data());
        SampleCurve(Ref, N, Prep, wl_Complex, B.data());
        for (size_t i = 0; i < 2 * static_cast<size_t>(N); ++i) ASSERT_NEAR(A[i], B[i], 1e-12) << i;
      }
    }
  }
}

// Curves under a processing window (their graph's, their own, or both) are
// read straight from the value block where the windows weigh nothing and
// through the curve elsewhere: every sample must be the one the curve's own
// operations give, in every mode and layout.
TEST(Samplers, WindowedCurvesAreSampledAsTheCurveGivesThem) {
  constexpr double A1 = 33.3, A2 = 133.7, B1 = 833.2, B2 = 966.9;
  struct Case {
    const char* Name;
    bool GraphWindow, KnownRange, PhaseOnly, OwnWindow, Stretched, Complex;
  };
  const Case Cases[] = {
      {"graph window", true, true, false, false, false, false},
      {"graph window, range unknown", true, false, false, false, false, false},
      {"phase-only graph window", true, true, true, false, false, false},
      {"own window", false, false, false, true, false, false},
      {"both windows, stretched abscissa", true, true, false, true, true, false},
      {"both windows, complex values", true, true, false, true, false, true},
  };
  for (const Case& K : Cases) {
    test::WindowGraph Owner;
    Owner.Lower = A1;
    Owner.Upper = B2;
    Owner.Weight = [](double X) { return WindowWeight(we_Cosine, we_Cosine, A1, A2, B1, B2, X); };
    if (K.KnownRange) Owner.UnitRange = WindowUnitRange(we_Cosine, we_Cosine, A1, A2, B1, B2);
    Owner.PhaseOnly = K.PhaseOnly;
    ICurveOwnerGraph* G = K.GraphWindow ? &Owner : nullptr;
    TCurveDataGraph Quick(G, 0, K.Complex, "quick");
    OwnClassCurve Ref(G);
    for (TCurveDataGraph* C : {&Quick, static_cast<TCurveDataGraph*>(&Ref)}) {
      C->Init(1000, K.Complex ? 1 : 0);
      for (int32_t i = 0; i < 1000; ++i)
        C->AddPoint(i, std::sin(0.01 * i) - 0.2, K.Complex ? std::cos(0.013 * i) : 0.0);
      C->UpdateXRange();
      C->Scaling.ValueFactor = 1.5;
      C->Scaling.Amplification.Offset = 0.25;
      if (K.Stretched) {
        C->Scaling.XScaling = TStretchShiftRec{true, 1.0 + 1.0 / 64, -3.0};
      }
      if (K.OwnWindow) {
        TProcWinRec W;
        W.Active = true;
        W.Kind = 2;
        W.LowerA = 16.0, W.LowerB = 83.5, W.UpperB = 666.0, W.UpperA = 700.0;
        W.LowerSoft = W.UpperSoft = true;
        C->SetProcessWindow(W);
      }
    }
    TRange R;
    int32_t First = 0, Last = 0;
    ASSERT_TRUE(GetCurveProcessRange(Quick, R, First, Last)) << K.Name;
    TFourierParamRec P;
    TTransformPrep Prep;
    PrepareTransform(Quick, First, Last, P, R, Prep);
    for (int32_t Mode : {sm_Direct, sm_Interpolated, sm_Convolved}) {
      for (int32_t Layout : {wl_Real, wl_Complex, wl_PackedHalf}) {
        SCOPED_TRACE(std::string(K.Name) + " mode " + std::to_string(Mode) + " layout " + std::to_string(Layout));
        Prep.Mode = Mode;
        const int32_t N = Mode == sm_Direct ? 512 : Prep.N;
        std::vector<double> A(2 * static_cast<size_t>(N) + 2, -7.0), B(A.size(), -7.0);
        SampleCurve(Quick, N, Prep, Layout, A.data(), 0.5);
        SampleCurve(Ref, N, Prep, Layout, B.data(), 0.5);
        for (size_t i = 0; i < A.size(); ++i) ASSERT_EQ(A[i], B[i]) << i;
      }
    }
  }
}

// A curve under Owner and its twin of a class of its own (the reference, read
// through the curve's own operations): points (i, sin(0.01 i) - 0.2), with the
// imaginary parts cos(0.013 i) when complex, each then set up by Adjust; Prep
// for sampling on the points over the processing range First .. Last.
struct DirectTwins {
  std::unique_ptr<TCurveDataGraph> Quick;
  std::unique_ptr<OwnClassCurve> Ref;
  int32_t First = 0, Last = 0;
  TTransformPrep Prep;
};
DirectTwins MakeDirectTwins(ICurveOwnerGraph& Owner, int32_t Count, bool Complex,
                            const std::function<void(TCurveDataGraph&)>& Adjust) {
  DirectTwins T;
  T.Quick = std::make_unique<TCurveDataGraph>(&Owner, Count, Complex, "quick");
  T.Ref = std::make_unique<OwnClassCurve>(&Owner);
  T.Ref->Init(Count, Complex ? 1 : 0);
  for (TCurveDataGraph* C : {T.Quick.get(), static_cast<TCurveDataGraph*>(T.Ref.get())}) {
    for (int32_t i = 0; i < Count; ++i) C->AddPoint(i, std::sin(0.01 * i) - 0.2, Complex ? std::cos(0.013 * i) : 0.0);
    C->UpdateXRange();
    Adjust(*C);
  }
  TRange R;
  EXPECT_TRUE(GetCurveProcessRange(*T.Quick, R, T.First, T.Last));
  PrepareTransform(*T.Quick, T.First, T.Last, TFourierParamRec{}, R, T.Prep);
  T.Prep.Mode = sm_Direct;
  return T;
}

// Long windowed curves over several abort chunks: with the points known in
// order (kept by the preparation) the points the window leaves alone are
// found by halving, without that by a pass; both must give the samples the
// curve's own operations give, with the window's edges on points and between
// them, hard and soft, and through a stretched abscissa.
TEST(Samplers, LongWindowedCurvesInOrderOrNot) {
  constexpr int32_t kN = 210000;
  struct Case {
    const char* Name;
    int32_t Shape;
    double Off;  // where the edges lie: on points (0) or between them
    bool Stretched;
  };
  const Case Cases[] = {{"hard, on points", we_Hard, 0.0, false},
                        {"hard, between points", we_Hard, 0.37, false},
                        {"soft, between points", we_Cosine, 0.37, false},
                        {"hard, stretched", we_Hard, 0.0, true}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    // four chunks from the window's start: the first holds the rising ramp,
    // two are left alone, the falling ramp crosses the end of the third
    const double A1 = 1000 + K.Off, A2 = 1100 + K.Off, B1 = 197500 + K.Off, B2 = 197700 + K.Off;
    test::WindowGraph Owner;
    Owner.Lower = A1;
    Owner.Upper = B2;
    Owner.Weight = [&](double X) { return WindowWeight(K.Shape, K.Shape, A1, A2, B1, B2, X); };
    Owner.UnitRange = WindowUnitRange(K.Shape, K.Shape, A1, A2, B1, B2);
    auto [QuickCurve, Ref, First, Last, Prep] = MakeDirectTwins(Owner, kN, false, [&](TCurveDataGraph& C) {
      if (K.Stretched) C.Scaling.XScaling = TStretchShiftRec{true, 1.0 + 1.0 / 64, -3.0};
    });
    TCurveDataGraph& Quick = *QuickCurve;
    const int32_t N = Last - First + 1 + 10;  // the last samples are zeros
    std::vector<double> Want(static_cast<size_t>(N), -7.0);
    SampleCurve(*Ref, N, Prep, wl_Real, Want.data(), 0.5);
    for (bool Known : {true, false}) {
      if (!Known) Quick.AbscissaChanged();
      EXPECT_EQ(Quick.KnownOrdered(First, Last), Known);
      std::vector<double> Got(Want.size(), -7.0);
      SampleCurve(Quick, N, Prep, wl_Real, Got.data(), 0.5);
      for (size_t i = 0; i < Got.size(); ++i) ASSERT_EQ(Got[i], Want[i]) << i << (Known ? " known" : " scanned");
    }
  }
}

// A window that weighs its points all at once, as the marker graph's does.
class BulkWindowGraph : public test::WindowGraph {
 public:
  void WeightsAt(const double* X, double* W, int64_t N) const override {
    WindowWeights(Shape, Shape, A1, A2, B1, B2, X, W, N);
  }
  int32_t Shape = we_Cosine;
  double A1 = 0, A2 = 0, B1 = 0, B2 = 0;
};

// Sampling at the curve's own step from a start between its points (a window
// whose edges lie between points) takes eight samples at a time where the
// processor can: the same bits as one by one, and as the curve's own
// operations give them, with and without a window, hard and soft edges
// weighed one by one or all at once, real and complex values, with a factor,
// an offset and a scale (or a factor of 1, whose product the kernels leave
// out), over several abort chunks.
TEST(Samplers, InterpolationAtTheCurvesStepAsTheCurveGivesIt) {
  constexpr int32_t kN = 150000;
  struct Case {
    const char* Name;
    int Window;  // 0 none, 1 weighed one by one, 2 all at once
    int32_t Shape;
    bool Complex;
    double Factor = 1.5, Offset = 0.25;
  };
  const Case Cases[] = {{"no window", 0, we_Hard, false},
                        {"no window, complex", 0, we_Hard, true},
                        {"hard edges", 1, we_Hard, false},
                        {"soft edges", 1, we_Cosine, false},
                        {"soft edges at once", 2, we_Cosine, false},
                        {"soft edges at once, complex", 2, we_Cosine, true},
                        {"soft edges at once, factor 1", 2, we_Cosine, false, 1.0, 0.25},
                        {"no window, complex, factor 1", 0, we_Hard, true, 1.0, 0.0},
                        {"hard edges, plain values", 1, we_Hard, false, 1.0, 0.0}};
  const double A1 = 1000.37, A2 = 3100.37, B1 = 137500.37, B2 = 139700.37;
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    BulkWindowGraph Owner;
    Owner.Shape = K.Shape, Owner.A1 = A1, Owner.A2 = A2, Owner.B1 = B1, Owner.B2 = B2;
    Owner.Lower = A1;
    Owner.Upper = B2;
    Owner.Weight = [&](double X) { return WindowWeight(K.Shape, K.Shape, A1, A2, B1, B2, X); };
    Owner.UnitRange = WindowUnitRange(K.Shape, K.Shape, A1, A2, B1, B2);
    test::WindowGraph OneByOne;
    OneByOne.Lower = A1, OneByOne.Upper = B2, OneByOne.Weight = Owner.Weight, OneByOne.UnitRange = Owner.UnitRange;
    ICurveOwnerGraph* G = K.Window == 0 ? nullptr : K.Window == 1 ? static_cast<ICurveOwnerGraph*>(&OneByOne) : &Owner;
    TCurveDataGraph Quick(G, kN, K.Complex, "quick");
    OwnClassCurve Ref(G);
    Ref.Init(kN, K.Complex ? 1 : 0);
    for (TCurveDataGraph* C : {&Quick, static_cast<TCurveDataGraph*>(&Ref)}) {
      for (int32_t i = 0; i < kN; ++i) C->AddPoint(i, std::sin(0.01 * i) - 0.2, K.Complex ? std::cos(0.013 * i) : 0.0);
      C->UpdateXRange();
      C->Scaling.ValueFactor = K.Factor;
      C->Scaling.Amplification.Offset = K.Offset;
    }
    TRange R{A1, B2};
    int32_t First = 1001, Last = 139700;
    if (G != nullptr) {
      ASSERT_TRUE(GetCurveProcessRange(Quick, R, First, Last));
    }
    TFourierParamRec P;
    TTransformPrep Prep;
    PrepareTransform(Quick, First, Last, P, R, Prep);
    Prep.Mode = sm_Interpolated;
    Prep.Start = R.Min;
    const int32_t N = Last - First + 40;  // the last samples lie beyond the range: zeros
    // the curve's step (every sample lies one point on), and a step a little
    // shorter: the samples drift across the points, two fall in one interval
    const struct {
      double Dx, Scale;
    } Runs[] = {{1.0, 1.0}, {1.0, 0.5}, {1.0 - 2e-5, 0.5}};
    for (const auto& [Dx, Scale] : Runs) {
      Prep.Dx = Dx;
      std::vector<double> Wide(size_t(N), -7.0), Narrow(Wide), Want(Wide), Avx2(Wide);
      SampleCurve(Quick, N, Prep, wl_Real, Wide.data(), Scale);
      UseWideSamplers(true, 4);  // the AVX2 kernels, where AVX-512 would be taken
      SampleCurve(Quick, N, Prep, wl_Real, Avx2.data(), Scale);
      UseWideSamplers(false);
      SampleCurve(Quick, N, Prep, wl_Real, Narrow.data(), Scale);
      UseWideSamplers(true);
      SampleCurve(Ref, N, Prep, wl_Real, Want.data(), Scale);
      for (size_t i = 0; i < Wide.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(Avx2[i]), std::bit_cast<uint64_t>(Narrow[i]))
            << i << " step " << Dx << " scale " << Scale;
        ASSERT_EQ(std::bit_cast<uint64_t>(Wide[i]), std::bit_cast<uint64_t>(Narrow[i]))
            << i << " step " << Dx << " scale " << Scale;
        if (G != nullptr) {
          ASSERT_EQ(Wide[i], Want[i]) << i << " step " << Dx << " scale " << Scale;
        }
      }
    }
  }
}

// Abscissae written as Start + i * Step (as readers and transforms write them)
// are found on their line by the preparation's scan, and the kernels then
// compute them instead of reading them. The samples keep the bits the stored
// abscissae give, also where the line is known over part of the points only
// (kept for a shorter range, with the points just beyond it a unit in the last
// place off) or not at all (one point off it).
TEST(Samplers, AbscissaeOnALineAreSampledAsStored) {
  constexpr int32_t kN = 150000;
  struct Case {
    const char* Name;
    double Start, Step;
    int32_t KeptFrom, KeptTo;  // the points the line is known for, by a scan of their own
    std::vector<int32_t> Off;  // points moved off the line
    bool OnLine;               // as the scan finds the points it scans
  };
  // the window's range holds the points 1001 .. 139700
  const Case Cases[] = {{"steps of 1e-5 from 0", 0.0, 1e-5, 1001, 139700, {}, true},
                        {"steps of 0.7 from -3.1", -3.1, 0.7, 1001, 139700, {}, true},
                        {"known for a part, off beyond it", 0.0, 1e-5, 20001, 100000, {20000, 100001}, true},
                        {"a point off the line", 0.0, 1e-5, 1001, 139700, {70001}, false}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    const TAbscissaLine L{K.Start, (K.Start + K.Step) - K.Start};
    const auto at = [&](double T) { return K.Start + T * L.Step; };
    const double A1 = at(1000.37), A2 = at(3100.37), B1 = at(137500.37), B2 = at(139700.37);
    BulkWindowGraph Owner;
    Owner.Shape = we_Cosine, Owner.A1 = A1, Owner.A2 = A2, Owner.B1 = B1, Owner.B2 = B2;
    Owner.Lower = A1;
    Owner.Upper = B2;
    Owner.Weight = [&](double X) { return WindowWeight(we_Cosine, we_Cosine, A1, A2, B1, B2, X); };
    Owner.UnitRange = WindowUnitRange(we_Cosine, we_Cosine, A1, A2, B1, B2);
    TCurveDataGraph Quick(&Owner, kN, false, "quick");
    OwnClassCurve Ref(&Owner);
    Ref.Init(kN, 0);
    for (TCurveDataGraph* C : {&Quick, static_cast<TCurveDataGraph*>(&Ref)}) {
      for (int32_t i = 0; i < kN; ++i) {
        const double X = L.At(i);
        const bool Off = std::find(K.Off.begin(), K.Off.end(), i) != K.Off.end();
        C->AddPoint(Off ? std::nextafter(X, 1e300) : X, std::sin(0.01 * i) - 0.2, 0.0);
      }
      C->UpdateXRange();
      C->Scaling.ValueFactor = 1.5;
    }
    TRange R;
    int32_t First = 0, Last = 0;
    ASSERT_TRUE(GetCurveProcessRange(Quick, R, First, Last));
    ASSERT_EQ(First, 1001);
    ASSERT_EQ(Last, 139700);
    TTransformPrep Prep, Kept;
    PrepareTransform(Quick, First, Last, TFourierParamRec{}, R, Prep);
    PrepareTransform(Quick, K.KeptFrom, K.KeptTo, TFourierParamRec{}, R, Kept);
    int32_t From = 0, To = 0;
    ASSERT_EQ(Quick.KnownOnLine(From, To), K.OnLine);
    if (K.OnLine) {
      EXPECT_EQ(From, K.KeptFrom);
      EXPECT_EQ(To, K.KeptTo);
    }
    Prep.Mode = sm_Interpolated;
    Prep.Start = R.Min;
    const int32_t N = Last - First + 40;
    for (const double Dx : {L.Step, L.Step * (1.0 - 2e-5)}) {
      Prep.Dx = Dx;
      std::vector<double> Wide(size_t(N), -7.0), Avx2(Wide), Narrow(Wide), Want(Wide);
      SampleCurve(Quick, N, Prep, wl_Real, Wide.data(), 0.5);
      UseWideSamplers(true, 4);
      SampleCurve(Quick, N, Prep, wl_Real, Avx2.data(), 0.5);
      UseWideSamplers(false);
      SampleCurve(Quick, N, Prep, wl_Real, Narrow.data(), 0.5);
      UseWideSamplers(true);
      SampleCurve(Ref, N, Prep, wl_Real, Want.data(), 0.5);
      for (size_t i = 0; i < Wide.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(Wide[i]), std::bit_cast<uint64_t>(Narrow[i])) << i << " step " << Dx;
        ASSERT_EQ(std::bit_cast<uint64_t>(Avx2[i]), std::bit_cast<uint64_t>(Narrow[i])) << i << " step " << Dx;
        ASSERT_EQ(Wide[i], Want[i]) << i << " step " << Dx;
      }
    }
  }
}

// Sampling on the points under a window that weighs many points at once: the
// points of its edges are weighed straight into the work block, a block of
// weights at a time, the others read straight. Edges of lengths around the
// vector widths and the weights' block, inside an abort chunk, across its end
// and ending on its last point, real and complex values, a stretched
// abscissa, scaled or not: every weighed sample the bits the curve's own
// operations give, the points in order (kept by the preparation) or not.
TEST(Samplers, DirectSamplingWeighsEdgesAsTheCurveGivesThem) {
  constexpr int32_t kN = 140000;
  struct Case {
    const char* Name;
    double Rise, B1, B2;  // the rising edge from point 1000 on, the falling one
    bool Complex, Stretched;
  };
  // First = 1000: the first chunk's last point is 66535
  const Case Cases[] = {{"short edges", 7, 40000, 40009, false, false},
                        {"vector widths", 8, 40000, 40017, false, false},
                        {"around a block of weights", 511, 40000, 40513, false, false},
                        {"a block and one", 513, 40000.5, 41025.5, false, false},
                        {"falling edge across a chunk's end", 1025, 66000, 67100, false, false},
                        {"falling edge ends on a chunk's last point", 300, 66000, 66535, false, false},
                        {"complex values", 600, 65900, 66700.25, true, false},
                        {"stretched abscissa", 700, 66000, 67000, false, true}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    BulkWindowGraph Owner;
    Owner.Shape = we_Cosine, Owner.A1 = 1000, Owner.A2 = 1000 + K.Rise, Owner.B1 = K.B1, Owner.B2 = K.B2;
    const double A1 = Owner.A1, A2 = Owner.A2, B1 = K.B1, B2 = K.B2;
    Owner.Lower = A1;
    Owner.Upper = B2;
    Owner.Weight = [=](double X) { return WindowWeight(we_Cosine, we_Cosine, A1, A2, B1, B2, X); };
    Owner.UnitRange = WindowUnitRange(we_Cosine, we_Cosine, A1, A2, B1, B2);
    auto [QuickCurve, Ref, First, Last, Prep] = MakeDirectTwins(Owner, kN, K.Complex, [&](TCurveDataGraph& C) {
      C.Scaling.ValueFactor = 1.5;
      C.Scaling.Amplification.Offset = 0.25;
      // the stretch keeps the window's edges where they were on the points
      if (K.Stretched) C.Scaling.XScaling = TStretchShiftRec{true, 1.0 + 1.0 / 64, -1000.0 / 64};
    });
    TCurveDataGraph& Quick = *QuickCurve;
    const int32_t N = Last - First + 1 + 20;  // the last samples are zeros
    for (double Scale : {1.0, 0.3}) {
      std::vector<double> Want(static_cast<size_t>(N), -7.0);
      SampleCurve(*Ref, N, Prep, wl_Real, Want.data(), Scale);
      for (bool Known : {true, false}) {
        if (!Known) Quick.AbscissaChanged();
        EXPECT_EQ(Quick.KnownOrdered(First, Last), Known);
        std::vector<double> Got(Want.size(), -7.0);
        SampleCurve(Quick, N, Prep, wl_Real, Got.data(), Scale);
        for (size_t i = 0; i < Got.size(); ++i) {
          // the points read straight take the scale into their factor
          const double X = Quick.GetX(First + static_cast<int32_t>(i));
          if (int64_t{First} + static_cast<int64_t>(i) <= Last && Owner.Weight(X) >= 1.0) {
            ASSERT_NEAR(Got[i], Want[i], 1e-15) << i;
            continue;
          }
          ASSERT_EQ(std::bit_cast<uint64_t>(Got[i]), std::bit_cast<uint64_t>(Want[i]))
              << i << " scale " << Scale << (Known ? " known" : " scanned");
        }
      }
      // the order known again
      TRange R;
      GetCurveProcessRange(Quick, R, First, Last);
      PrepareTransform(Quick, First, Last, TFourierParamRec{}, R, Prep);
      Prep.Mode = sm_Direct;
    }
  }
}

// Order is known only where a scan that looked for it found every step
// non-negative, and only for the points it covered, until the abscissa changes.
TEST(StepStats, OrderIsKnownForTheScannedPointsOnly) {
  test::WindowGraph Owner;
  Owner.Lower = 10.0;
  Owner.Upper = 90.0;
  Owner.Weight = [](double X) { return X >= 10.0 && X <= 90.0 ? 1.0 : 0.0; };
  TCurveDataGraph C(&Owner, 100, false, "c");
  for (int32_t i = 0; i < 100; ++i) C.AddPoint(i, 1.0, 0.0);
  C.UpdateXRange();
  TRange R;
  int32_t First = 0, Last = 0;
  ASSERT_TRUE(GetCurveProcessRange(C, R, First, Last));
  TTransformPrep Prep;
  PrepareTransform(C, First, Last, TFourierParamRec{}, R, Prep);
  EXPECT_TRUE(C.KnownOrdered(First, Last));
  EXPECT_TRUE(C.KnownOrdered(First + 1, Last - 1));
  EXPECT_FALSE(C.KnownOrdered(First - 1, Last));
  C.AbscissaChanged();
  EXPECT_FALSE(C.KnownOrdered(First, Last));
  // a NaN among the points: the statistics are kept, the order is not known
  C.Abscissa.Data[50] = std::nan("");
  try {
    PrepareTransform(C, First, Last, TFourierParamRec{}, R, Prep);
  } catch (const Exception&) {
  }
  EXPECT_FALSE(C.KnownOrdered(First, Last));
  // without a window the preparation does not look for the order
  TCurveDataGraph Plain(nullptr, 100, false, "p");
  for (int32_t i = 0; i < 100; ++i) Plain.AddPoint(i, 1.0, 0.0);
  Plain.UpdateXRange();
  Plain.GetXRange(R);
  PrepareTransform(Plain, 0, 99, TFourierParamRec{}, R, Prep);
  EXPECT_FALSE(Plain.KnownOrdered(0, 99));
}

}  // namespace
}  // namespace kelo
