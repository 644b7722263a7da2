#include "curvedata/processing/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/tests/phase_fixtures.h"

namespace kelo {
namespace {

using namespace phasetest;

TEST(MergeAbscissaValues, CommonAndTotalRanges) {
  auto A = RealCurve({1, 2, 3}, [](double) { return 0.0; });
  auto B = RealCurve({2.5, 3, 4}, [](double) { return 0.0; });
  TZahlVector V;
  MergeAbscissaValuesOfTwo(mm_Common, *A, *B, V);
  EXPECT_EQ(V, (TZahlVector{2.5, 3}));
  MergeAbscissaValuesOfTwo(mm_Total, *A, *B, V);
  EXPECT_EQ(V, (TZahlVector{1, 2, 2.5, 3, 4}));

  // Values within 1e-12 relative become one (the higher stays).
  auto C = RealCurve({999, 1000, 1001}, [](double) { return 0.0; });
  auto D = RealCurve({999.5, 1000 + 1e-10, 1001}, [](double) { return 0.0; });
  MergeAbscissaValuesOfTwo(mm_Total, *C, *D, V);
  EXPECT_EQ(V, (TZahlVector{999, 999.5, 1000 + 1e-10, 1001}));

  // Disjoint ranges have no common part.
  auto E = RealCurve({5, 6}, [](double) { return 0.0; });
  EXPECT_EQ(MessageOf([&] { MergeAbscissaValuesOfTwo(mm_Common, *A, *E, V); }), SNoValuesToProcess);
  MergeAbscissaValuesOfTwo(mm_Total, *A, *E, V);
  EXPECT_EQ(V, (TZahlVector{1, 2, 3, 5, 6}));
}

TEST(MergeAbscissaValues, WindowsAndCurvesWithoutRange) {
  EdgeGraph G(1.5, 3.5);
  auto A = RealCurve({1, 2, 3, 4}, [](double) { return 0.0; }, &G);
  auto B = RealCurve({0, 2.2, 5}, [](double) { return 0.0; });
  TZahlVector V;
  MergeAbscissaValuesOfTwo(mm_Common, *A, *B, V);
  EXPECT_EQ(V, (TZahlVector{1.5, 2, 2.2, 3, 3.5}));

  // A first curve without points does not pull the total range to zero.
  auto Empty = EmptyCurve();
  auto C = RealCurve({10, 11, 12}, [](double) { return 0.0; });
  MergeAbscissaValues(mm_Total, {Empty.get(), C.get()}, V);
  EXPECT_EQ(V, (TZahlVector{10, 11, 12}));
  EXPECT_EQ(MessageOf([&] { MergeAbscissaValues(mm_Common, {Empty.get()}, V); }), SNoValuesToProcess);

  // Many curves, interleaved: sorted and unique.
  std::vector<std::unique_ptr<TCurveDataGraph>> Own;
  std::vector<const TCurveDataGraph*> Ptrs;
  for (int k = 0; k < 7; ++k) {
    Own.push_back(RealCurve(Axis(50, 0.1 * k, 0.7), [](double) { return 0.0; }));
    Ptrs.push_back(Own.back().get());
  }
  MergeAbscissaValues(mm_Total, Ptrs, V);
  EXPECT_TRUE(std::is_sorted(V.begin(), V.end()));
  EXPECT_TRUE(std::adjacent_find(V.begin(), V.end()) == V.end());
  EXPECT_DOUBLE_EQ(V.front(), 0.0);
  EXPECT_DOUBLE_EQ(V.back(), 0.6 + 49 * 0.7);
}

// Long curves pass through the merge in slices (with abort checks between them): runs
// checked, merged and moved to the front across slice ends give the same values.
TEST(MergeAbscissaValues, LongCurvesAcrossSlices) {
  constexpr int N = 3 * (1 << 16) + 1234;
  std::vector<double> xa, xb;
  for (int i = 0; i < N; ++i) {
    xa.push_back(i);        // 0, 1, 2, ...
    xb.push_back(0.5 * i);  // every second one falls on an integer of A: duplicates to drop
  }
  auto A = RealCurve(xa, [](double) { return 0.0; });
  auto B = RealCurve(xb, [](double) { return 0.0; });
  std::vector<double> want(xa);
  want.insert(want.end(), xb.begin(), xb.end());
  std::sort(want.begin(), want.end());
  want.erase(std::unique(want.begin(), want.end()), want.end());
  TZahlVector V;
  MergeAbscissaValues(mm_Total, {A.get(), B.get()}, V);
  EXPECT_EQ(V.size(), want.size());
  EXPECT_TRUE(V == TZahlVector(want.begin(), want.end()));
  // Common part: B's range, where B's half steps hold A's integers.
  MergeAbscissaValuesOfTwo(mm_Common, *B, *A, V);
  EXPECT_TRUE(V == TZahlVector(xb.begin(), xb.end())) << V.size() << " " << xb.size();
}

TEST(WindowedPart, CurveWithAndWithoutWindow) {
  EdgeGraph G(1.5, 3.5);
  auto Src = ComplexCurve({1, 2, 3, 4}, [](double x) { return TComplex{x, -x}; }, &G);
  auto Dst = EmptyCurve();
  WindowedPartCurve(*Src, *Dst);
  EXPECT_EQ(Abscissae(*Dst), (std::vector<double>{1.5, 2, 3, 3.5}));
  EXPECT_TRUE(Dst->IsComplex());
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 0).Im, -1.5);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 3).Re, 3.5);
  EXPECT_EQ(Dst->History, "Windowed part");

  // Edges on points within 1e-12: no extra points.
  G.Lower = 2.0 * (1 - 1e-14);
  G.Upper = 3.0;
  WindowedPartCurve(*Src, *Dst);
  EXPECT_EQ(Abscissae(*Dst), (std::vector<double>{2, 3}));

  // A window over all points still writes the history line.
  G.Lower = 0.0;
  G.Upper = 10.0;
  auto Dst2 = EmptyCurve();
  WindowedPartCurve(*Src, *Dst2);
  EXPECT_EQ(Dst2->GetPointCount(), 4);
  EXPECT_EQ(Dst2->History, "Windowed part");

  // Without a window: a plain copy, no history; continuous phase travels along.
  auto P = PolarCurve({1, 2, 3}, [](double) { return 1.0; }, [](double x) { return 400.0 * x; });
  auto Dst3 = EmptyCurve();
  WindowedPartCurve(*P, *Dst3);
  EXPECT_TRUE(Dst3->IsPolarComplex());
  EXPECT_DOUBLE_EQ(PointOf(*Dst3, 2).Im, 1200.0);
  EXPECT_EQ(Dst3->History, "");
}

TEST(WindowedPart, ListAndAbort) {
  EdgeGraph G(1.5, 3.5);
  TCurveDataListBase Src(nullptr), Dst(nullptr);
  Src.Add(RealCurve({1, 2, 3, 4}, [](double x) { return x; }, &G));
  Src.Add(RealCurve({1, 2, 3, 4}, [](double x) { return 10 * x; }, &G));
  Dst.AddCurve(nullptr, 0, false, "a");
  Dst.AddCurve(nullptr, 0, false, "b");
  WindowedPartList(Src, Dst, nullptr);
  EXPECT_EQ(Abscissae(*Dst.GetCurve(1)), (std::vector<double>{1.5, 2, 3, 3.5}));
  EXPECT_DOUBLE_EQ(PointOf(*Dst.GetCurve(1), 0).Re, 15.0);
  EXPECT_EQ(Dst.History, "Windowed part");

  TCurveDataListBase Dst2(nullptr);
  Dst2.AddCurve(nullptr, 0, false, "a");
  Dst2.AddCurve(nullptr, 0, false, "b");
  EXPECT_EQ(MessageOf([&] { WindowedPartList(Src, Dst2, [](int32_t, bool& A) { A = true; }); }), SProcessAborted);
  EXPECT_EQ(Dst2.GetCurve(0)->GetPointCount(), 4);
  EXPECT_EQ(Dst2.GetCurve(1)->GetPointCount(), 0);
  EXPECT_EQ(Dst2.History, "");
}

}  // namespace
}  // namespace kelo
