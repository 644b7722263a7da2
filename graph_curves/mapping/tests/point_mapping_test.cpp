#include "graph_curves/mapping/point_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "curvedata/model/graph_curve.h"

using namespace kelo;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TPointVector clipAll(const TRect& Clip, const TPointVector& In) {
  TPointVector Out;
  TClipState S;
  for (const auto& P : In) AddClippedPoint(Clip, P, S, Out);
  return Out;
}

TCartesianMapping square100() {
  TCartesianMapping M;
  M.MapRect = M.ClipRect = TRect{0, 0, 100, 100};
  M.XRange = {0, 100};
  M.ZRange = {0, 100};
  return M;
}
}  // namespace

TEST(PointMapping, ValueToPixelTable) {
  const TRect R{10, 20, 110, 120};
  struct Case {
    int32_t Scale;
    TRange Range;
    double V;
    int32_t X, Y;
  } Cases[] = {
      {st_Linear, {0, 100}, 50, 60, 70},
      {st_Linear, {0, 100}, 0, 10, 120},
      {st_Linear, {0, 100}, 1e6, 32000, -32000},      // fits 32 bits: clamped to +-32000
      {st_Linear, {0, 100}, -1e6, -32000, 32000},
      {st_Linear, {0, 100}, 1e12, 10, 120},           // beyond 32 bits: left / bottom
      {st_Linear, {0, 100}, NaN, 10, 120},
      {st_Linear, {0, 100}, Inf, 10, 120},
      {st_Linear, {0, 100}, -Inf, 10, 120},
      {st_LogPos, {10, 1000}, 100, 60, 70},
      {st_LogPos, {10, 1000}, 0, 10, 120},            // no logarithm: the axis start
      {st_LogPos, {10, 1000}, -5, 10, 120},
      {st_Linear, {5, 5}, 5, 10, 120},                // empty range
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(MapValueToX(C.Scale, C.Range, R, C.V, 0), C.X) << C.V;
    EXPECT_EQ(MapValueToY(C.Scale, C.Range, R, C.V, 0), C.Y) << C.V;
  }
  EXPECT_EQ(MapValueToWidth(st_Linear, {0, 10}, {200, 50}, 2.5, 0), 50);
  EXPECT_EQ(MapValueToHeight(st_Linear, {0, 10}, {200, 50}, 2, 0), 40);
  EXPECT_EQ(MapValueToHeight(st_Linear, {0, 10}, {200, 50}, NaN, 0), 50);
  // The phase of level-and-phase display types spans -200..200 degrees: +180 at 95 %.
  EXPECT_EQ(MapValueToY(st_Linear, SecondPartRange(8, {-60, 20}), TRect{0, 0, 100, 400}, 180, 0), 20);
  EXPECT_EQ(SecondPartRange(3, {-60, 20}), (TRange{-60, 20}));
}

TEST(PointMapping, OriginClampedIntoRect) {
  const TRect R{10, 20, 110, 120};
  EXPECT_EQ(MapOrigin(R, {-50, 50}, {-50, 50}, 0, 0, st_Linear, st_Linear), (TPoint{60, 70}));
  EXPECT_EQ(MapOrigin(R, {10, 1000}, {10, 20}, 0, 0, st_LogPos, st_Linear), (TPoint{10, 120}));
  EXPECT_EQ(MapOrigin(R, {-100, -50}, {-100, -50}, 0, 0, st_Linear, st_Linear), (TPoint{110, 20}));
}

TEST(PointMapping, PartsOfDisplayValues) {
  EXPECT_EQ(PartValue(1, {3, 4}), 3);
  EXPECT_EQ(PartValue(2, {3, 4}), 4);
  EXPECT_TRUE(UsesRealPart(0, 2));
  EXPECT_TRUE(UsesRealPart(6, 1));
  EXPECT_FALSE(UsesRealPart(6, 2));
  EXPECT_FALSE(UsesRealPart(4, 1));
}

TEST(PointMapping, BandClipping) {
  const TRect Clip{0, 0, 100, 100};
  struct Case {
    const char* What;
    TPointVector In, Want;
  } Cases[] = {
      {"all above", {{0, -10}, {10, -20}, {20, -5}}, {}},
      {"all below", {{0, 110}, {10, 500}}, {}},
      {"inside", {{0, 10}, {10, 90}}, {{0, 10}, {10, 90}}},
      {"leaves upwards and comes back", {{0, 50}, {10, -50}, {20, -50}, {30, 50}},
       {{0, 50}, {5, 0}, {25, 0}, {30, 50}}},
      {"jumps from above to below", {{0, 50}, {10, -50}, {20, 150}, {30, 50}},
       {{0, 50}, {5, 0}, {12, 0}, {18, 100}, {25, 100}, {30, 50}}},
      {"starts above", {{0, -100}, {10, 0}, {20, 50}}, {{10, 0}, {10, 0}, {20, 50}}},
      {"vertical crossing", {{5, 50}, {5, 300}}, {{5, 50}, {5, 100}}},
      {"far outside", {{0, 50}, {1, 32000}, {2, -32000}, {3, 50}},
       {{0, 50}, {0, 100}, {1, 100}, {2, 0}, {3, 0}, {3, 50}}},
  };
  for (const auto& C : Cases) EXPECT_EQ(clipAll(Clip, C.In), C.Want) << C.What;
}

TEST(PointMapping, ColumnSpans) {
  const TRect Clip{0, 0, 100, 100};
  struct Case {
    int32_t Lo, Hi;
    bool Outside;
    TPoint Mid;
    TPointVector Want;
  } Cases[] = {
      {20, 80, false, {5, 50}, {{5, 80}, {5, 20}, {5, 50}}},
      {50, 80, false, {5, 50}, {{5, 80}, {5, 50}}},
      {20, 40, false, {5, 50}, {}},
      {40, 40, false, {5, 40}, {}},
      {-20, -10, false, {5, -15}, {}},              // both above the band
      // Midpoint beyond an edge: the part inside still shows, as an excursion from that edge.
      {-50, 30, true, {5, -10}, {{5, 0}, {5, 30}, {5, 0}}},
      {60, 500, true, {5, 280}, {{5, 100}, {5, 60}, {5, 100}}},
  };
  for (const auto& C : Cases) {
    TPointVector Out;
    AddColumnSpan(Clip, 5, C.Lo, C.Hi, C.Outside, C.Mid, Out);
    EXPECT_EQ(Out, C.Want) << C.Lo << ".." << C.Hi;
  }
}

TEST(PointMapping, DecimatedDenseColumn) {
  // Three samples in column 10 at Y 50, 20 and 80.
  const TMapSamples S{{0, 10, 10.2, 10.4, 20}, {50, 50, 80, 20, 50}};
  TPointVector Out;
  MapSamplesDecimated(square100(), S, Out);
  const TPointVector Want{{0, 50}, {10, 50}, {10, 50}, {10, 80}, {10, 20}, {10, 50}, {20, 50}};
  EXPECT_EQ(Out, Want);
}

TEST(PointMapping, DecimatedEndsAndGaps) {
  TPointVector Out;
  // The visible range lies between two samples: one segment between the interpolated ends.
  auto M = square100();
  M.XRange = {400, 600};
  MapSamplesDecimated(M, TMapSamples{{0, 1000}, {0, 100}}, Out);
  EXPECT_EQ(Out, (TPointVector{{0, 60}, {100, 40}}));

  // Samples beyond both ends: the ends are interpolated at the range's edges.
  TMapSamples Wide;
  for (int I = -10; I <= 110; ++I) Wide.X.push_back(I), Wide.V.push_back(I);
  Out.clear();
  MapSamplesDecimated(square100(), Wide, Out);
  ASSERT_FALSE(Out.empty());
  EXPECT_EQ(Out.front(), (TPoint{0, 100}));
  EXPECT_EQ(Out.back(), (TPoint{100, 0}));

  // No overlap, no samples, broken range: nothing.
  for (const auto& R : {TRange{200, 300}, TRange{50, 50}, TRange{NaN, 10}}) {
    M = square100();
    M.XRange = R;
    Out.clear();
    MapSamplesDecimated(M, Wide, Out);
    EXPECT_TRUE(Out.empty());
  }
  Out.clear();
  MapSamplesDecimated(square100(), TMapSamples{}, Out);
  EXPECT_TRUE(Out.empty());
}

TEST(PointMapping, DecimatedPointsPerColumnBounded) {
  TMapSamples S;
  const int N = 200000;
  for (int I = 0; I < N; ++I) {
    const double X = 100.0 * I / (N - 1);
    S.X.push_back(X);
    S.V.push_back(50 + 80 * std::sin(X * 7.3) + (I % 7 == 0 ? 1e9 : 0));  // runs out of the band
  }
  TPointVector Out;
  MapSamplesDecimated(square100(), S, Out);
  EXPECT_LE(Out.size(), 101u * 8);
  for (const auto& P : Out) {
    EXPECT_TRUE(P.X >= 0 && P.X <= 100 && P.Y >= 0 && P.Y <= 100) << P.X << "," << P.Y;
  }
}

TEST(PointMapping, PlainOnePointPerColumnClampedIntoBand) {
  TMapSamples S;
  for (double X = -20; X <= 120; X += 0.25) S.X.push_back(X), S.V.push_back(2 * X - 50);
  TPointVector Out;
  MapSamplesPlain(square100(), S, Out);
  // The last sample is kept even when it shares the previous point's column.
  ASSERT_EQ(Out.size(), 102u);
  std::set<int32_t> Columns;
  for (const auto& P : Out) {
    Columns.insert(P.X);
    EXPECT_TRUE(P.Y >= 0 && P.Y <= 100);
  }
  EXPECT_EQ(Columns.size(), 101u);
  EXPECT_EQ(Out.front(), (TPoint{0, 100}));
  EXPECT_EQ(Out.back(), (TPoint{100, 0}));
  EXPECT_EQ(Out[50], (TPoint{50, 51}));  // column 50 starts at x = 49.5 (ties to even)
  // A single sample still gives its bar.
  Out.clear();
  MapSamplesPlain(square100(), TMapSamples{{30}, {70}}, Out);
  EXPECT_EQ(Out, (TPointVector{{30, 30}}));
}

TEST(PointMapping, PolarPlacementAndClamps) {
  const TRect Plot{0, 0, 200, 150};
  const TPolarGeometry G{100, 100, 100, 0};
  struct Case {
    double Angle, V;
    TPoint Want;
  } Cases[] = {
      {90, 10, {0, 100}},     // 90 degrees lies left of the centre
      {0, 0, {100, 98}},      // range minimum at 2 % of the radius
      {0, -5, {100, 100}},    // below the minimum: stops at the centre
      {0, 1000, {100, 0}},    // above the maximum: full radius
      {-90, 10, {200, 100}},
  };
  for (const auto& C : Cases) {
    TPointVector Out;
    MapSamplesPolar(Plot, G, {0, 10}, 0, st_Linear, TMapSamples{{C.Angle}, {C.V}}, Out);
    ASSERT_EQ(Out.size(), 1u);
    EXPECT_EQ(Out[0], C.Want) << C.Angle << " " << C.V;
  }
  // Half circles stop at the plot edge; a bad value stops the mapping, keeping the points so far.
  TPointVector Out;
  MapSamplesPolar(Plot, G, {0, 10}, 0, st_Linear, TMapSamples{{180, 0, 10}, {10, NaN, 10}}, Out);
  EXPECT_EQ(Out, (TPointVector{{100, 150}}));
  Out.clear();
  MapSamplesPolar(Plot, TPolarGeometry{100, 100, 100, 2}, {0, 10}, 0, st_Linear, TMapSamples{{0}, {10}}, Out);
  EXPECT_EQ(Out, (TPointVector{{100, 0}}));
  Out.clear();
  MapSamplesPolar(TRect{0, 50, 200, 150}, TPolarGeometry{100, 100, 100, 2}, {0, 10}, 0, st_Linear,
                  TMapSamples{{0}, {10}}, Out);
  EXPECT_EQ(Out, (TPointVector{{100, 50}}));
}

// The distinct polar mapper skips exact mapping of samples that cannot leave
// the last pixel: it must give exactly the every-sample points without repeats.
TEST(PointMapping, PolarDistinctEqualsEverySampleWithoutRepeats) {
  struct Case {
    const char* Name;
    int32_t N;
    double (*V)(int32_t I, int32_t N);
    int32_t Scale;
    TRange Z;
    TPolarGeometry G;
    double Span;  // degrees covered
  } Cases[] = {
      {"smooth, dense", 400000, [](int32_t I, int32_t) { return 20 + 5 * std::cos(I * 1e-4); }, st_Linear, {0, 30},
       {400, 400, 350, 0}, 360},
      {"noisy", 50000, [](int32_t I, int32_t) { return 15 + 10 * std::sin(I * 0.7) * std::sin(I * 0.013); },
       st_Linear, {0, 30}, {300, 300, 280, 0}, 360},
      {"beyond the range both ways", 100000, [](int32_t I, int32_t) { return 60 * std::sin(I * 3e-4); }, st_Linear,
       {0, 30}, {300, 300, 280, 0}, 720},
      {"log axis", 100000, [](int32_t I, int32_t) { return 1.0 + 999.0 * (0.5 + 0.5 * std::sin(I * 2e-4)); },
       st_LogPos, {1, 1000}, {300, 300, 280, 0}, 360},
      {"upper half", 100000, [](int32_t I, int32_t) { return 25.0 + std::sin(I * 1e-3); }, st_Linear, {0, 30},
       {300, 300, 280, 1}, 360},
      {"lower half", 100000, [](int32_t I, int32_t) { return 25.0 + std::sin(I * 1e-3); }, st_Linear, {0, 30},
       {300, 300, 280, 2}, 360},
      {"stops at no number", 100000,
       [](int32_t I, int32_t N) { return I == N / 3 ? NaN : 20 + 5 * std::cos(I * 1e-4); }, st_Linear, {0, 30},
       {300, 300, 280, 0}, 360},
      {"tiny circle", 100000, [](int32_t I, int32_t) { return 20 + 5 * std::cos(I * 1e-4); }, st_Linear, {0, 30},
       {5, 5, 3, 0}, 360},
  };
  const TRect Plot{0, 0, 800, 450};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMapSamples S;
    for (int32_t I = 0; I < C.N; ++I) {
      S.X.push_back(-180.0 + C.Span * I / (C.N - 1));
      S.V.push_back(C.V(I, C.N));
    }
    TPointVector Every, Distinct;
    MapSamplesPolar(Plot, C.G, C.Z, 0, C.Scale, S, Every);
    Every.erase(std::unique(Every.begin(), Every.end()), Every.end());
    MapSamplesPolarDistinct(Plot, C.G, C.Z, 0, C.Scale, S, Distinct);
    ASSERT_GT(Every.size(), 3u);
    EXPECT_EQ(Distinct, Every);
  }
}

TEST(PointMapping, MappersAgreeWithValueToPixel) {
  for (int32_t Scale : {st_Linear, st_LogPos, st_ArSinh}) {
    TCartesianMapping M;
    M.MapRect = M.ClipRect = TRect{7, 3, 1906, 603};
    M.XRange = {20, 20000};
    M.XScale = Scale;
    M.ZRange = Scale == st_LogPos ? TRange{1e-3, 10} : TRange{-30, 10};
    M.ZScale = Scale;
    TMapSamples S;
    for (int I = 0; I < 300; ++I) {
      S.X.push_back(20.0 * std::pow(1000.0, I / 299.0));
      S.V.push_back(I % 17 == 0 ? -1.0 : std::fmod(I * 0.37, 9.0) + 1e-3);
    }
    TPointVector Out;
    MapSamplesPlain(M, S, Out);
    std::set<std::pair<int32_t, int32_t>> Expected;
    for (size_t I = 0; I < S.X.size(); ++I)
      Expected.insert({MapValueToX(Scale, M.XRange, M.MapRect, S.X[I], 0),
                       std::clamp(MapValueToY(Scale, M.ZRange, M.MapRect, S.V[I], 0), 3, 603)});
    EXPECT_GT(Out.size(), 100u);
    for (const auto& P : Out) EXPECT_TRUE(Expected.count({P.X, P.Y})) << Scale << " " << P.X << "," << P.Y;
  }
}

namespace {
// A curve without owner over the given abscissae and (re, im) values.
std::unique_ptr<TCurveDataGraph> makeCurve(const std::vector<double>& X, const std::vector<TComplex>& V,
                                           bool Complex, bool Polar = false) {
  auto C = std::make_unique<TCurveDataGraph>(nullptr, int32_t(X.size()), Complex, "c");
  C->SetContinuousPhase(Polar);
  for (size_t I = 0; I < X.size(); ++I) C->AddPoint(X[I], V[I].Re, V[I].Im);
  C->UpdateXRange();
  return C;
}
}  // namespace

TEST(PointMapping, CurveMappersMatchTheArrayMappers) {
  // The same samples read from a curve in place and from copied arrays give the same points.
  TMapSamples S;
  std::vector<TComplex> V;
  for (int I = 0; I < 5000; ++I) {
    const double X = -10.0 + 120.0 * I / 4999.0;
    S.X.push_back(X);
    S.V.push_back(50 + 70 * std::sin(X * 0.9) + 20 * std::sin(I * 1.3));
    V.push_back({S.V.back(), 0});
  }
  const auto C = makeCurve(S.X, V, false);
  for (const TRange& R : {TRange{0, 100}, TRange{40.01, 40.02}, TRange{-50, 200}}) {
    auto M = square100();
    M.XRange = R;
    TPointVector A, B;
    MapSamplesDecimated(M, S, A);
    MapCurveDecimated(M, bt_Real, 1, *C, B);
    EXPECT_EQ(A, B) << R.Min;
    A.clear(), B.clear();
    MapSamplesPlain(M, S, A);
    MapCurvePlain(M, bt_Real, 1, *C, B);
    EXPECT_EQ(A, B) << R.Min;
  }
}

TEST(PointMapping, CurveSecondPartIsPhaseOnALinearScale) {
  // -6 dB at 180 degrees; the phase of a level-and-phase display lies at 95 % of the height.
  const auto C = makeCurve({1, 2, 3}, {{-0.5, 0}, {-0.5, 0}, {-0.5, 0}}, true);
  TCartesianMapping M;
  M.MapRect = M.ClipRect = TRect{0, 0, 100, 400};
  M.XRange = {1, 3};
  M.ZScale = st_LogPos;  // ignored for the phase
  M.ZRange = SecondPartRange(bt_LeveldB_Phase, {1e-3, 1});
  TPointVector Out;
  MapCurvePlain(M, bt_LeveldB_Phase, 2, *C, Out);
  ASSERT_EQ(Out.size(), 3u);
  EXPECT_EQ(Out[1], (TPoint{50, 20}));
  // Handles: one per sample, nothing on a broken x range.
  TPointVector H;
  MapCurveHandles(M, bt_LeveldB_Phase, 2, *C, H);
  EXPECT_EQ(H, (TPointVector{{0, 20}, {50, 20}, {100, 20}}));
  H.clear();
  M.XRange = {3, 3};
  MapCurveHandles(M, bt_LeveldB_Phase, 2, *C, H);
  EXPECT_TRUE(H.empty());
}

TEST(PointMapping, PhaseInterpolationFollowsTheTurningPointer) {
  EXPECT_EQ(PhaseSteps(0, 360, 1), 8);
  EXPECT_EQ(PhaseSteps(10, 20, 1), 1);
  EXPECT_EQ(PhaseSteps(10, 20, 2), 2);
  EXPECT_EQ(PhaseSteps(0, NaN, 1), 1);
  EXPECT_EQ(PhaseSteps(0, 1e12, 1), MaxPhaseSteps);  // garbage phases do not stall the drawing
  EXPECT_EQ(PhaseSteps(-Inf, Inf, 1), MaxPhaseSteps);
  // Magnitude 1, the phase turning a full circle between the samples at 0 and 100:
  // the real part runs cos from 1 down to -1 and back, which a straight line
  // between the sample values (both 1) would miss.
  const auto C = makeCurve({0, 100}, {{1, 0}, {1, 360}}, true, true);
  TCartesianMapping M;
  M.MapRect = M.ClipRect = TRect{0, 0, 400, 200};
  M.XRange = {0, 100};
  M.ZRange = {-1, 1};
  TPointVector Out;
  MapCurvePhaseInterpolated(M, bt_Real, 1, *C, Out);
  const TPointVector Want{{0, 0}, {50, 29}, {100, 100}, {150, 171}, {200, 200},
                          {250, 171}, {300, 100}, {350, 29}, {400, 0}};
  EXPECT_EQ(Out, Want);
  // The imaginary part: sin, half way round at the middle.
  Out.clear();
  MapCurvePhaseInterpolated(M, bt_Imag, 1, *C, Out);
  ASSERT_EQ(Out.size(), 9u);
  EXPECT_EQ(Out[2], (TPoint{100, 0}));
  EXPECT_EQ(Out[6], (TPoint{300, 200}));
  // A visible range between two samples is drawn in at least two steps.
  Out.clear();
  M.XRange = {40, 45};
  const auto Flat = makeCurve({0, 100}, {{1, 0}, {1, 10}}, true, true);
  MapCurvePhaseInterpolated(M, bt_Real, 1, *Flat, Out);
  EXPECT_EQ(Out.size(), 3u);
  EXPECT_EQ(Out.front().X, 0);
  EXPECT_EQ(Out.back().X, 400);
}

TEST(PointMapping, ColumnWithItsMidpointAboveThePlotKeepsItsPartInside) {
  // Column 10 holds samples far above the plot and one inside at Y 30.
  const TMapSamples S{{0, 10, 10.2, 10.4, 20}, {-500, -500, 70, -500, -500}};
  TPointVector Out;
  MapSamplesDecimated(square100(), S, Out);
  bool Reached = false;
  for (const auto& P : Out) Reached = Reached || (P.X == 10 && P.Y == 30);
  EXPECT_TRUE(Reached);
  for (const auto& P : Out) EXPECT_TRUE(P.Y >= 0 && P.Y <= 100);
}

TEST(PointMapping, DenseColumnsHoldExactlyTheirSamplesExtremes) {
  // Samples on and around the column boundaries (x = k + 0.5 on a linear axis, and their
  // log counterparts): every sample's column, as MapValueToX places it, keeps its extremes.
  for (int32_t Scale : {st_Linear, st_LogPos}) {
    TCartesianMapping M;
    M.MapRect = M.ClipRect = TRect{0, 0, 100, 1000};
    M.XScale = Scale;
    M.XRange = Scale == st_Linear ? TRange{0, 100} : TRange{10, 1000};
    M.ZRange = {0, 1000};
    std::vector<double> X;
    for (int32_t K = 0; K < 100; ++K)
      for (double F : {0.0, 0.25, 0.5, 0.5 + 1e-12, 0.75}) {
        const double T = (K + F) / 100.0;
        X.push_back(Scale == st_Linear ? 100.0 * T : 10.0 * std::pow(100.0, T));
      }
    std::sort(X.begin(), X.end());
    std::vector<TComplex> V;
    TMapSamples S;
    for (size_t I = 0; I < X.size(); ++I) {
      S.X.push_back(X[I]);
      S.V.push_back(double((I * 7919) % 1000));
      V.push_back({S.V.back(), 0});
    }
    std::map<int32_t, std::pair<int32_t, int32_t>> Want;
    for (size_t I = 0; I < X.size(); ++I) {
      const int32_t Col = MapValueToX(Scale, M.XRange, M.MapRect, X[I], 0);
      const int32_t Y = MapValueToY(st_Linear, M.ZRange, M.MapRect, S.V[I], 0);
      auto [It, New] = Want.insert({Col, {Y, Y}});
      It->second = {std::min(It->second.first, Y), std::max(It->second.second, Y)};
    }
    const auto C = makeCurve(X, V, false);
    for (int Source = 0; Source < 2; ++Source) {
      TPointVector Out;
      if (Source == 0)
        MapSamplesDecimated(M, S, Out);
      else
        MapCurveDecimated(M, bt_Real, 1, *C, Out);
      std::map<int32_t, std::pair<int32_t, int32_t>> Got;
      for (const auto& P : Out) {
        auto [It, New] = Got.insert({P.X, {P.Y, P.Y}});
        It->second = {std::min(It->second.first, P.Y), std::max(It->second.second, P.Y)};
      }
      EXPECT_EQ(Got, Want) << Scale << " " << Source;
    }
  }
}

TEST(PointMapping, ScaledCurvesMapTheirScaledValues) {
  std::vector<double> X;
  std::vector<TComplex> V;
  TMapSamples S;
  for (int I = 0; I < 300; ++I) {
    X.push_back(I / 3.0);
    V.push_back({20 + 10 * std::sin(I * 0.1), 0});
    S.X.push_back(X.back());
    S.V.push_back(2 * V.back().Re);
  }
  const auto C = makeCurve(X, V, false);
  C->Scaling.ValueFactor = 2.0;
  TPointVector A, B;
  MapSamplesDecimated(square100(), S, A);
  MapCurveDecimated(square100(), bt_Real, 1, *C, B);
  EXPECT_EQ(A, B);
}

TEST(PointMapping, DenseColumnWithValuesBeyondThePixelLimits) {
  // Values whose pixel does not fit 32 bits (and no number) are placed at the bottom edge,
  // also amid the column's ordinary values.
  for (double Odd : {1e300, NaN, -Inf}) {
    const TMapSamples S{{0, 10, 10.2, 10.4, 20}, {50, 50, 30, Odd, 50}};
    TPointVector Out;
    MapSamplesDecimated(square100(), S, Out);
    const TPointVector Want{{0, 50}, {10, 50}, {10, 85}, {10, 100}, {10, 70}, {10, 85}, {20, 50}};
    EXPECT_EQ(Out, Want) << Odd;
  }
}

TEST(PointMapping, MagnitudeDisplaysOfDenseCurvesMatchTheirValues) {
  // A dense complex (and a real) curve shown as level, amplitude or amplitude and phase:
  // the points equal those of the display values mapped one by one, zeros and
  // enormous magnitudes included.
  std::vector<double> X;
  std::vector<TComplex> V;
  for (int I = 0; I < 20000; ++I) {
    X.push_back(20.0 * std::pow(1000.0, I / 19999.0));
    const double M = I % 997 == 0    ? 0.0
                     : I % 1499 == 0 ? 1e200
                                     : std::pow(10.0, std::sin(I * 0.01) - 1.0 + 0.3 * std::sin(I * 1.7));
    V.push_back({M * std::cos(I * 0.3), M * std::sin(I * 0.3)});
  }
  struct Case {
    int32_t Display, ZScale;
    TRange Z;
    bool Complex;
  } Cases[] = {
      {bt_LeveldB, st_Linear, {-40, 10}, true},
      {bt_LeveldB_Phase, st_Linear, {-40, 10}, true},
      {bt_Ampl, st_LogPos, {1e-3, 10}, true},
      {bt_Mag, st_Linear, {0, 2}, false},
      {bt_LeveldB, st_Linear, {-40, 10}, false},
  };
  for (const Case& K : Cases) {
    const auto C = makeCurve(X, V, K.Complex);
    TMapSamples S;
    for (int32_t I = 0; I < C->Count; ++I) {
      TComplex D;
      C->GetDisplayValue(K.Display, I, false, D);
      S.X.push_back(C->GetX(I));
      S.V.push_back(D.Re);
    }
    TCartesianMapping M;
    M.MapRect = M.ClipRect = TRect{10, 5, 609, 404};
    M.XRange = {20, 20000};
    M.XScale = st_LogPos;
    M.ZScale = K.ZScale;
    M.ZRange = K.Z;
    TPointVector A, B;
    MapSamplesDecimated(M, S, A);
    MapCurveDecimated(M, K.Display, 1, *C, B);
    EXPECT_GT(A.size(), 600u);
    EXPECT_EQ(A, B) << K.Display << " " << K.Complex;
  }
}

// A range edge between two samples lies on the straight line drawn between them: the phase
// of a level-and-phase display is drawn wrapped, so the edge is interpolated between the
// wrapped sample phases too, for continuous-phase curves and for real/imaginary ones.
TEST(PointMapping, PhaseEdgesLieOnTheDrawnSegment) {
  auto Polar = [](double Deg) {
    return TComplex{std::cos(Deg * 3.141592653589793 / 180), std::sin(Deg * 3.141592653589793 / 180)};
  };
  const struct {
    const char* Name;
    std::unique_ptr<TCurveDataGraph> Curve;
    double First, Last;  // phases drawn at the edges 50 and 250
  } Cases[] = {
      // wrapped samples 0, 60, 120, -150
      {"continuous phase", makeCurve({0, 100, 200, 300}, {{1, 0}, {1, -300}, {1, -600}, {1, -870}}, true, true), 30,
       -15},
      // the segments cross the wrap: 170 -> -170 and -170 -> 170 are drawn through 0
      {"real and imaginary",
       makeCurve({0, 100, 200, 300}, {Polar(170), Polar(-170), Polar(170), Polar(-170)}, true), 0, 0},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TCartesianMapping M;
    M.MapRect = M.ClipRect = TRect{0, 0, 200, 400};
    M.XRange = {50, 250};
    M.ZRange = SecondPartRange(bt_LeveldB_Phase, {0, 1});  // -200..200: y = 200 - phase
    TPointVector Out;
    MapCurveDecimated(M, bt_LeveldB_Phase, 2, *c.Curve, Out);
    ASSERT_GE(Out.size(), 4u);
    EXPECT_EQ(Out.front(), (TPoint{0, int32_t(200 - c.First)}));
    EXPECT_EQ(Out.back(), (TPoint{200, int32_t(200 - c.Last)}));
  }
}
