#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <numbers>

#include "foundation/core/errors.h"
#include "foundation/math/numeric.h"
#include "foundation/core/utils.h"
#include "foundation/math/acoustics.h"
#include "foundation/text/units.h"
#include "transfer/core/data_set.h"

namespace kelo {
namespace {

std::unique_ptr<TWekDataSetBase> Make(const std::vector<double>& X, const std::vector<std::vector<double>>& Cols) {
  auto d = std::make_unique<TWekDataSetBase>(ft_Text, 0, nullptr);
  d->AllocAbscissa(static_cast<int64_t>(X.size()));
  d->AllocColumns(static_cast<int64_t>(Cols.size()));
  for (size_t i = 0; i < X.size(); ++i) d->Abscissa[i] = X[i];
  for (size_t c = 0; c < Cols.size(); ++c)
    for (size_t i = 0; i < X.size(); ++i) d->ValueColumns[c][i] = Cols[c][i];
  return d;
}

TEST(DataSet, FinishRemovesInvalidSortsAndMerges) {
  auto d = Make({3, 1, InvalidNumberValue, 1, 1, 2, 5}, {{0, 10, 99, 20, 30, 40, NAN}});
  d->Finish();
  ASSERT_EQ(d->PointCount, 3);
  EXPECT_EQ(d->Abscissa[0], 1.0);
  EXPECT_EQ(d->ValueColumns[0][0], 20.0);
  EXPECT_EQ(d->Abscissa[1], 2.0);
  EXPECT_EQ(d->ValueColumns[0][1], 40.0);
  EXPECT_EQ(d->Abscissa[2], 3.0);
  EXPECT_NE(d->Settings->Report.find("Number of removed \"NaN\" and \"Inf\" points: 2"), std::string::npos);
  EXPECT_NE(d->Settings->Report.find("Number of combined non-unique abscissa points: 2"), std::string::npos);
  EXPECT_FALSE(d->Settings->HasWarnings());

  auto keep = Make({1, 1, 2}, {{1, 2, 3}});
  keep->KeepNonUniqueAbscissa = true;
  keep->Finish();
  EXPECT_EQ(keep->PointCount, 3);

  auto onlyNan = Make({InvalidNumberValue}, {{1}});
  EXPECT_NO_THROW(onlyNan->Finish());
  EXPECT_EQ(onlyNan->PointCount, 0);
  TWekDataSetBase empty(ft_Text, 0, nullptr);
  try {
    empty.Finish();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "No data-values found.");
  }
}

// A log grid printed as whole hertz repeats its frequencies at the low end (1/48 octave below some 70 Hz,
// 1/96 below 140 Hz): the repeated points were merged, their levels averaged and the grid left uneven.
// Where the whole column lies on one grid within its rounding, each point keeps its own place on it.
TEST(DataSet, RepeatedFrequenciesOfAGridPrintedAsWholeHertzKeepTheirPoints) {
  struct Case {
    int PerOctave;
    const char* Format;
  } Cases[] = {{24, "%.0f"}, {48, "%.0f"}, {96, "%.0f"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Format) + " at 1/" + std::to_string(C.PerOctave));
    std::vector<double> X, True, V;
    for (int k = 0; 20.0 * std::exp2(k / double(C.PerOctave)) <= 20000.0; ++k) {
      True.push_back(20.0 * std::exp2(k / double(C.PerOctave)));
      char B[32];
      std::snprintf(B, sizeof B, C.Format, True.back());
      X.push_back(std::strtod(B, nullptr));
      V.push_back(static_cast<double>(k));
    }
    ASSERT_NE(std::adjacent_find(X.begin(), X.end()), X.end());  // repeats
    auto d = Make(X, {V});
    d->Finish();
    ASSERT_EQ(d->PointCount, static_cast<int32_t>(X.size()));
    for (size_t i = 0; i < X.size(); ++i) {
      ASSERT_NEAR(d->Abscissa[i], True[i], 1e-4 * True[i]) << "point " << i;
      ASSERT_EQ(d->ValueColumns[0][i], V[i]);
    }
    EXPECT_NE(d->Settings->Report.find("Repeated abscissa values taken on the grid they were rounded from"), std::string::npos);
  }
  // Points repeated off any such grid (a measurement given twice, frequencies to six digits) are merged.
  std::vector<double> X, V;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int k = 0; k < 100; ++k) {
      char B[32];
      std::snprintf(B, sizeof B, "%.6g", 20.0 * std::exp2(k / 12.0));
      X.push_back(std::strtod(B, nullptr));
      V.push_back(Pass);
    }
  auto d = Make(X, {V});
  d->Finish();
  EXPECT_EQ(d->PointCount, 100);
  EXPECT_EQ(d->ValueColumns[0][0], 0.5);
}

// A time column printed with too few decimals repeats its times: to four decimals of seconds at 48 kHz
// "0.0000" stands for three samples and every later time for four or five. The points were merged into
// their mean (an impulse response kept a fifth of its samples) because the grid test refused zeros and
// times before 0; each sample now keeps its own place on the grid, pre-delay and all.
TEST(DataSet, RepeatedTimesOfAColumnPrintedWithFewDecimalsKeepTheirSamples) {
  struct Case {
    const char* Format;
    double Rate;
    int Before;  // samples before t = 0
  } Cases[] = {{"%.4f", 48000, 0}, {"%.4f", 48000, 96}, {"%.4f", 44100, 441}, {"%.5f", 192000, 10}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Format) + " at " + std::to_string(C.Rate) + ", " + std::to_string(C.Before));
    const double Dt = 1.0 / C.Rate;
    std::vector<double> X, V;
    for (int k = 0; k < 4096; ++k) {
      char B[32];
      std::snprintf(B, sizeof B, C.Format, (k - C.Before) * Dt);
      X.push_back(std::strtod(B, nullptr));
      V.push_back(k);
    }
    ASSERT_NE(std::adjacent_find(X.begin(), X.end()), X.end());  // repeats
    auto d = Make(X, {V});
    d->Finish();
    ASSERT_EQ(d->PointCount, 4096);
    for (int k = 0; k < 4096; ++k) {
      const size_t i = static_cast<size_t>(k);
      ASSERT_NEAR(d->Abscissa[i], (k - C.Before) * Dt, 0.25 * Dt) << "point " << k;
      ASSERT_EQ(d->ValueColumns[0][i], V[i]);
    }
    EXPECT_NE(d->Settings->Report.find("Repeated abscissa values taken on the grid they were rounded from"),
              std::string::npos);
  }
  // The same record given twice, its times to eight decimals: each time once, its values' mean.
  std::vector<double> X, V;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int k = 0; k < 4096; ++k) {
      char B[32];
      std::snprintf(B, sizeof B, "%.8f", (k - 96) / 48000.0);
      X.push_back(std::strtod(B, nullptr));
      V.push_back(Pass);
    }
  auto d = Make(X, {V});
  d->Finish();
  ASSERT_EQ(d->PointCount, 4096);
  EXPECT_EQ(d->ValueColumns[0][100], 0.5);
  EXPECT_NE(d->Settings->Report.find("Number of combined non-unique abscissa points: 4096"), std::string::npos);
}

// Columns in one shared block (as a log file's rows come) clean, range and convert exactly as
// columns of their own: invalid points out, sorted, repeated abscissas merged, in every column.
TEST(DataSet, ColumnsInOneBlockCleanAsOwnColumns) {
  const std::vector<double> x = {3, 1, InvalidNumberValue, 1, 1, 2, 5, 4};
  const std::vector<std::vector<double>> cols = {{0, 10, 99, 20, 30, 40, NAN, 7},
                                                 {1, 11, 98, 21, 31, 41, 51, InvalidNumberValue},
                                                 {-3, -2, -1, 0, 1, 2, 3, 4}};
  auto own = Make(x, cols);
  auto shared = Make(x, {});
  const size_t n = x.size();
  // Two numbers of room before the columns, as the log reader keeps for line objects' curves.
  shared->ColumnBlock = TNumberBlock(2 + cols.size() * n);
  shared->ColumnBase = shared->ColumnBlock.data() + 2;
  for (size_t c = 0; c < cols.size(); ++c) std::copy(cols[c].begin(), cols[c].end(), shared->ColumnBase + c * n);
  shared->ColumnCount = shared->ColumnCapacity = static_cast<int32_t>(cols.size());
  own->Finish();
  shared->Finish();
  own->Convert();
  shared->Convert();
  ASSERT_EQ(own->PointCount, shared->PointCount);
  ASSERT_EQ(own->PointCount, 3);
  for (int32_t c = 0; c < own->ColumnCount; ++c)
    for (int32_t i = 0; i < own->PointCount; ++i) {
      EXPECT_EQ(own->Column(c)[static_cast<size_t>(i)], shared->Column(c)[static_cast<size_t>(i)]) << c << " " << i;
      EXPECT_EQ(own->CurveValue(i, c).Re, shared->CurveValue(i, c).Re);
    }
  TRange a, b, a2, b2;
  own->ValueRanges(a, b);
  shared->ValueRanges(a2, b2);
  EXPECT_EQ(a.Min, a2.Min);
  EXPECT_EQ(b.Max, b2.Max);
  EXPECT_EQ(own->Settings->Report, shared->Settings->Report);
  // Big blocks come in huge pages and still take every number; moving one keeps its place.
  TNumberBlock big(size_t{3} << 20);
  double* const at = big.data();
  for (size_t i = 0; i < big.size(); i += 4096) at[i] = static_cast<double>(i);
  TNumberBlock moved = std::move(big);
  EXPECT_EQ(moved.data(), at);
  EXPECT_EQ(moved.data()[4096 * 7], 4096.0 * 7);
  EXPECT_EQ(big.data(), nullptr);
  shared->FreeArrays();
  EXPECT_EQ(shared->ColumnBase, nullptr);
}

TEST(DataSet, AllocationChecksSizes) {
  TWekDataSetBase d(ft_Text, 0, nullptr);
  EXPECT_THROW(d.AllocAbscissa(-1), Exception);
  EXPECT_THROW(d.AllocAbscissa(int64_t{1} << 40), Exception);
  d.AllocAbscissa(4);
  EXPECT_THROW(d.AllocColumns(int64_t{1} << 40), Exception);
  d.AddCurveName("a");
  d.AllocColumns(2);
  EXPECT_TRUE(d.CurveNames.empty());
  EXPECT_EQ(d.CurveName(5), "");
}

TEST(DataSet, CurveValueConversions) {
  struct Case {
    int32_t Format;
    double First, Second;
    bool Conjugate;
    double Angle;
    TComplex Expected;
  };
  const double r2 = std::numbers::sqrt2;
  const Case cases[] = {
      {df_Ampl_Rms_Phase, 1, 90, false, 0, {0, r2}},
      {df_Ampl_Phase, 2, 180, false, 0, {-2, 0}},
      {df_Complex_Rms, 1, 2, false, 0, {r2, 2 * r2}},
      {df_Ampl_Phase, 1, 30, true, 10, {std::cos(-20 * std::numbers::pi / 180), std::sin(-20 * std::numbers::pi / 180)}},
      {df_Complex, 1, 0, true, 0, {1, 0}},  // conjugation alone keeps the phase correction off
      {df_LeveldB_Phase, 20, 0, false, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    auto d = Make({100, 200}, {{c.First, c.First}, {c.Second, c.Second}});
    TWekCtrlImport& s = *d->Settings;
    s.Data.Format = c.Format;
    s.Data.IsComplex = true;
    s.DataScaling.Phase.Conjugate = c.Conjugate;
    s.DataScaling.Phase.Angle = c.Angle;
    s.DataScaling.Phase.Active = c.Angle != 0;
    TComplex e = c.Expected;
    if (c.Format == df_LeveldB_Phase) e = {10.0 * s.LevelReference(), 0};
    const TComplex v = d->CurveValue(1, 0);
    EXPECT_NEAR(v.Re, e.Re, 1e-9) << c.Format;
    EXPECT_NEAR(v.Im, e.Im, 1e-9) << c.Format;
  }
}

// A shift given without a stretch moves the data: the missing stretch is 1, not 0.
TEST(DataSet, ShiftWithoutStretchMovesTheData) {
  auto d = Make({100, 200, 400}, {{1, 2, 3}});
  TWekScalingRec& s = d->Settings->DataScaling;
  s.X.Shift = 10;
  s.V.Shift = 0.5;
  NormalizeScalingRecord(s);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d->AbscissaAt(i), d->Abscissa[static_cast<size_t>(i)] + 10) << i;
    EXPECT_EQ(d->CurveValue(i, 0).Re, d->ValueColumns[0][static_cast<size_t>(i)] + 0.5) << i;
  }
  const TRange x = d->AbscissaRange();
  EXPECT_EQ(x.Min, 110);
  EXPECT_EQ(x.Max, 410);
  TRange v, unused;
  d->ValueRanges(v, unused);  // point 0 left out
  EXPECT_EQ(v.Min, 2.5);
  EXPECT_EQ(v.Max, 3.5);
  // A stretch that is given still applies.
  s.X.Scale = 2;
  NormalizeScalingRecord(s);
  EXPECT_EQ(d->AbscissaAt(2), 810);
}

// The angle format and the phase correction concern phase columns: a single real column keeps
// its numbers.
TEST(DataSet, RealValuesPassThePhaseSettingsUnchanged) {
  auto d = Make({100, 200}, {{1, 0.5}});
  TWekCtrlImport& s = *d->Settings;
  s.Data.Format = df_Real;
  s.Data.PhaseAngularFormat = 1;  // radian
  s.DataScaling.Phase.Delay = 0.001;
  NormalizeScalingRecord(s.DataScaling);
  EXPECT_EQ(d->CurveValue(0, 0).Re, 1.0);
  EXPECT_EQ(d->CurveValue(1, 0).Re, 0.5);
}

// A level read in shows as the level written, for every dB-level type and reference.
TEST(DataSet, LevelsReadShowAsWritten) {
  for (int32_t type : {dbl_Peak, dbl_Rms, dbl_Power, dbl_SoundPressure, dbl_SoundPower, dbl_Impedance10,
                       dbl_Impedance20, dbl_Intensity1m}) {
    for (double ref : {1.0, 0.5}) {
      auto d = Make({100, 200}, {{-10, 93.5}});
      TWekCtrlImport& s = *d->Settings;
      s.Data.Format = df_LeveldB;
      s.Data.DataKind.DBLevelType = type;
      s.Data.DataKind.Reference = ref;
      for (int32_t i = 0; i < 2; ++i) {
        const double v = d->CurveValue(i, 0).Re;
        const double shown =
            (IsDBLevelType10Log(type) ? 10 : 20) * std::log10(v) - DataKindLevelOffset(s.Data.DataKind);
        EXPECT_NEAR(shown, d->ValueColumns[0][static_cast<size_t>(i)], 1e-12) << type << " " << ref;
      }
    }
  }
}

TEST(DataSet, RangesAndIdentifiers) {
  auto d = Make({1, 2, 3}, {{100, 1, 2}});
  TRange a, b;
  d->ValueRanges(a, b);
  EXPECT_EQ(a.Min, 1.0);
  EXPECT_EQ(a.Max, 2.0);
  EXPECT_EQ(d->AbscissaRange().Max, 3.0);
  // Scaled point by point: a negative scale turns the range round.
  d->Settings->DataScaling.X = {true, 2.0, 1.0};
  d->Settings->DataScaling.V = {true, -1.0, 0.0, 0.5};
  d->ValueRanges(a, b);
  EXPECT_EQ(a.Min, -1.5);
  EXPECT_EQ(a.Max, -0.5);
  EXPECT_EQ(d->AbscissaRange().Min, 3.0);
  EXPECT_EQ(d->AbscissaRange().Max, 7.0);
  d->CurveIds = {"a", "b", "c"};
  EXPECT_EQ(d->CurveIdentifierText(1), "b");
  EXPECT_THROW(d->CurveIdentifierText(3), Exception);
  d->CurveIds = {"one"};
  EXPECT_EQ(d->CurveIdentifierText(7), "one");

  std::vector<std::unique_ptr<TWekDataSetBase>> list;
  list.push_back(Make({1, 2, 3}, {{1, 2, 3}}));
  list.push_back(Make({1, 2, 3.0000001}, {{1, 2, 3}}));
  EXPECT_TRUE(HaveCommonAbscissa(list));
  list.push_back(Make({1, 2, 4}, {{1, 2, 3}}));
  int32_t points = 0;
  try {
    CheckCommonAbscissa(list, points);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Abscissa values in data set (2) not consistant to other data sets.");
  }
  EXPECT_EQ(points, 3);
  EXPECT_EQ(TotalCurveCount(list), 3);
}


// Sets looked through in several chunks give what one pass point by point gives, with the
// faults placed where chunks begin.
TEST(DataSet, LargeSetsCleanAndRangeAsPointByPoint) {
  constexpr int32_t n = 400000;  // twelve chunks: at a third and two thirds, chunks begin
  constexpr int32_t b1 = n / 3, b2 = 2 * n / 3;
  struct Point {
    double X, Y;
  };
  struct Case {
    const char* Name;
    std::vector<std::pair<int32_t, Point>> Set;  // points changed
  };
  const double bad = InvalidNumberValue;
  const Case cases[] = {
      {"clean", {}},
      {"invalid points at the borders", {{b1, {b1 + 1.0, NAN}}, {b2 - 1, {bad, 1}}, {n - 1, {n + 0.0, bad}}}},
      {"falls across a border", {{b1 - 1, {b1 + 1.0, 7}}, {b1, {b1 + 0.0, 8}}}},
      {"falls at the end", {{n - 1, {0.5, 9}}}},
      {"equal abscissas across borders and at the end",
       {{b1, {b1 + 0.0, 5}}, {b2, {b2 * (1 + 1e-14), 6}}, {n - 1, {n - 1.0, 4}}}},
      // relative differences just within and beyond 1e-12 (of their sum); two values next to 0
      {"abscissas at the tolerance of equality",
       {{b2, {b2 * (1 + 2.1e-12), 6}}, {n - 1, {(n - 1.0) * (1 + 1.99e-12), 4}}}},
      {"abscissas next to 0", {{0, {1e-22, 1}}, {1, {3e-22, 2}}}},
      // the smallest value twice, the first one kept; NaN first, NaN at a chunk's start
      {"-0 before 0", {{10, {11, -0.0}}, {b1 + 10, {b1 + 11.0, 0.0}}}},
      {"nan first", {{0, {NAN, 1}}, {1, {2, NAN}}}},
      {"nan in front of a chunk", {{b1, {NAN, 1}}, {b1 + 1, {b1 + 2.0, NAN}}}},  // values leave point 0 out
  };
  std::vector<Point> p(n), e, merged;
  std::vector<double> x(n), y(n);
  e.reserve(n);
  merged.reserve(n);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int32_t i = 0; i < n; ++i) p[static_cast<size_t>(i)] = {i + 1.0, 1 + std::sin(i * 0.001)};
    for (const auto& [i, v] : c.Set) p[static_cast<size_t>(i)] = v;
    for (size_t i = 0; i < p.size(); ++i) x[i] = p[i].X, y[i] = p[i].Y;
    auto d = Make(x, {y});

    // Ranges before cleaning: one fold from the first value, NaN passed over after it.
    const auto fold = [](const std::vector<double>& V, size_t From, double Scale) {
      TRange r{V[From] * Scale, V[From] * Scale};
      for (size_t i = From + 1; i < V.size(); ++i) {
        r.Min = std::min(r.Min, V[i] * Scale);
        r.Max = std::max(r.Max, V[i] * Scale);
      }
      return r;
    };
    const auto same = [](TRange A, TRange B) {
      return std::memcmp(&A.Min, &B.Min, sizeof(double)) == 0 && std::memcmp(&A.Max, &B.Max, sizeof(double)) == 0;
    };
    for (const double scale : {1.0, -2.0}) {
      d->Settings->DataScaling.X = {scale != 1.0, scale, 0.0};
      d->Settings->DataScaling.V = {scale != 1.0, scale, 0.0, 0.0};
      TRange first, second;
      d->ValueRanges(first, second);
      EXPECT_TRUE(same(d->AbscissaRange(), fold(x, 0, scale))) << scale;
      EXPECT_TRUE(same(first, fold(y, 1, scale))) << scale;
    }
    d->Settings->DataScaling.X.Active = d->Settings->DataScaling.V.Active = false;

    // Cleaning: invalid points out, a stable sort, runs of equal abscissas merged to means.
    e.clear();
    for (const Point& q : p)
      if (!IsInvalidImportValue(q.X) && !IsInvalidImportValue(q.Y)) e.push_back(q);
    std::stable_sort(e.begin(), e.end(), [](const Point& A, const Point& B) { return A.X < B.X; });
    merged.clear();
    for (size_t i = 0; i < e.size();) {
      size_t j = i + 1;
      while (j < e.size() && SameValueRel(1e-12, e[j - 1].X, e[j].X)) ++j;
      Point m{0, 0};
      for (size_t k = i; k < j; ++k) m.X += e[k].X, m.Y += e[k].Y;
      merged.push_back(j - i == 1 ? e[i] : Point{m.X / static_cast<double>(j - i), m.Y / static_cast<double>(j - i)});
      i = j;
    }
    d->Finish();
    ASSERT_EQ(d->PointCount, static_cast<int32_t>(merged.size()));
    EXPECT_TRUE(std::equal(merged.begin(), merged.end(), d->Abscissa.begin(),
                           [](const Point& A, double B) { return A.X == B; }));
    EXPECT_TRUE(std::equal(merged.begin(), merged.end(), d->ValueColumns[0].begin(),
                           [](const Point& A, double B) { return A.Y == B; }));
  }
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

TEST(DataSet, LibraryRecords) {
  struct Case {
    int32_t Domain;
    double FirstX;
    int32_t Points;
  };
  for (const Case& c : {Case{2, 0.0, 2}, Case{2, 1e-300, 3}, Case{0, 0.0, 3}}) {
    TWekDataSetOldBin d(nullptr, "/data/m.bin");
    TReaderDataCopy r;
    r.Domain = c.Domain;
    r.NumbersPerValue = 2;
    r.Points = 3;
    r.Curves = 2;
    r.Abscissa = {c.FirstX, 5, 5};
    // curve after curve, (re, im) per point
    r.Values = {1, -1, 2, -2, 3, -3, 10, -10, 20, -20, 30, -30};
    d.FillFromRecord(r);
    d.Finish();
    ASSERT_EQ(d.PointCount, c.Points);  // repeated abscissas stay
    ASSERT_EQ(d.ColumnCount, 4);
    EXPECT_EQ(d.ValueColumns[2][c.Points - 1], 30.0);
    EXPECT_EQ(d.ValueColumns[3][c.Points - 1], -30.0);
  }
  TWekDataSetOldBin bad(nullptr, "/data/m.bin");
  TReaderDataCopy r;
  r.Points = 4;
  r.Curves = 1;
  r.Abscissa = {1, 2, 3, 4};
  r.Values = {1, 2};  // shorter than the counts say
  EXPECT_THROW(bad.FillFromRecord(r), Exception);

  // Samples a recorder stored as NaN or infinite (float WAVE files) are points the import drops
  // with its note, as in text files, never values of the curve.
  TWekDataSetOldBin wave(nullptr, "/data/ir.wav");
  r.Points = 6;
  r.Curves = 2;
  r.Abscissa = {0, 1, 2, 3, 4, 5};
  r.Values = {0.5, NAN, 3.5, INFINITY, -7, 0.25, 1, 2, -INFINITY, 4, 5, 6};
  wave.FillFromRecord(r);
  wave.Finish();
  ASSERT_EQ(wave.PointCount, 3);
  EXPECT_EQ(wave.Abscissa[1], 4.0);
  EXPECT_EQ(wave.ValueColumns[0][1], -7.0);
  EXPECT_EQ(wave.ValueColumns[1][2], 6.0);
  EXPECT_NE(wave.Settings->Report.find("Number of removed \"NaN\" and \"Inf\" points: 3"), std::string::npos);

  TWekDataSetOldBin clio(nullptr, "/data/sine.bin");
  clio.CheckCode = 14;
  clio.AllocAbscissa(2);
  clio.AllocColumns(10);
  ImportPrefs().Clio_SinV6_NumHarmonics = 2;
  clio.LimitHarmonicColumns();
  EXPECT_EQ(clio.ColumnCount, 6);
  ResetImportPreferences();
}

TEST(DataSet, SharingAGraphNeedsOverlappingAbscissas) {
  auto a = Make({1, 10}, {{1, 1}});
  auto b = Make({5, 50}, {{1, 1}});
  auto c = Make({100, 1000}, {{1, 1}});
  EXPECT_TRUE(a->CanShareGraph(*b));
  EXPECT_FALSE(a->CanShareGraph(*c));
  // The x ranges the files ask for do not matter; the other x-axis keys do.
  a->Settings->Graph.Axes[0].Range = TRange{1, 20};
  a->Settings->SetKeyState(wk_Graph_xAxis_Range, ks_DataFile);
  b->Settings->Graph.Axes[0].Range = TRange{2, 100};
  b->Settings->SetKeyState(wk_Graph_xAxis_Range, ks_DataFile);
  EXPECT_TRUE(a->CanShareGraph(*b));
  a->Settings->Graph.Axes[0].Type = st_LogPos;
  a->Settings->SetKeyState(wk_Graph_xAxis_Type, ks_DataFile);
  EXPECT_FALSE(a->CanShareGraph(*b));
}

}  // namespace
}  // namespace kelo
