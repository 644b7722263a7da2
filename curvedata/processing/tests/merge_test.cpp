/*
 * Checks how the x values of several curves are merged into one sorted list, and how routines that
 * work on a curve's shown range read it: windowed parts, integrals, searches, phase, group delay,
 * means and Fourier transforms. Small curves are held against literal lists. Curves with a
 * negative x stretch are held against a twin that stores the shown points directly in rising
 * order. A window comes from an EdgeGraph passed as the curve's owner, so a test can move the
 * edges after the curve is built.
 */
#include "curvedata/processing/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/processing/combine.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/statistics.h"
#include "curvedata/processing/tests/phase_fixtures.h"
#include "foundation/math/complex.h"

namespace kelo {
namespace {

using namespace phasetest;

TEST(MergeAbscissaValues, CommonAndTotalRanges) {
  auto A = RealCurve({1, 2, 3}, [](double) { return 0.0; });
  auto B = RealCurve({2.5, 3, 4}, [](double) { return 0.0; });
  TZahlVector V;
  // The common range runs from the larger lower end to the smaller upper end, here max(1, 2.5) to
  // min(3, 4). Only 2.5 and 3 lie in it, and the 3 held by both curves appears once.
  MergeAbscissaValuesOfTwo(mm_Common, *A, *B, V);
  EXPECT_EQ(V, (TZahlVector{2.5, 3}));
  // V still holds the previous result here; the merge must replace it, not append to it.
  MergeAbscissaValuesOfTwo(mm_Total, *A, *B, V);
  EXPECT_EQ(V, (TZahlVector{1, 2, 2.5, 3, 4}));

  // Values within 1e-12 relative become one (the higher stays).
  auto C = RealCurve({999, 1000, 1001}, [](double) { return 0.0; });
  // 1e-10 on 1000 is a relative distance of 1e-13, below the limit, so 1000 disappears. The 1001
  // held by both is an exact duplicate.
  auto D = RealCurve({999.5, 1000 + 1e-10, 1001}, [](double) { return 0.0; });
  MergeAbscissaValuesOfTwo(mm_Total, *C, *D, V);
  EXPECT_EQ(V, (TZahlVector{999, 999.5, 1000 + 1e-10, 1001}));

  // Disjoint ranges have no common part.
  auto E = RealCurve({5, 6}, [](double) { return 0.0; });
  // A ends at 3 and E starts at 5. The common merge reports this with a message instead of
  // returning an empty list, while the total merge below simply bridges the gap.
  EXPECT_EQ(MessageOf([&] { MergeAbscissaValuesOfTwo(mm_Common, *A, *E, V); }), SNoValuesToProcess);
  MergeAbscissaValuesOfTwo(mm_Total, *A, *E, V);
  EXPECT_EQ(V, (TZahlVector{1, 2, 3, 5, 6}));
}

TEST(MergeAbscissaValues, WindowsAndCurvesWithoutRange) {
  EdgeGraph G(1.5, 3.5);
  auto A = RealCurve({1, 2, 3, 4}, [](double) { return 0.0; }, &G);
  auto B = RealCurve({0, 2.2, 5}, [](double) { return 0.0; });
  TZahlVector V;
  // The window edges 1.5 and 3.5 are points of neither curve, yet they enter the result as its
  // ends. The points 1 and 4 of A and 0 and 5 of B fall outside.
  MergeAbscissaValuesOfTwo(mm_Common, *A, *B, V);
  EXPECT_EQ(V, (TZahlVector{1.5, 2, 2.2, 3, 3.5}));

  // A first curve without points does not pull the total range to zero.
  auto Empty = EmptyCurve();
  auto C = RealCurve({10, 11, 12}, [](double) { return 0.0; });
  // The empty curve comes first on purpose: a range started from it as 0 to 0 would stretch the
  // result down to zero.
  MergeAbscissaValues(mm_Total, {Empty.get(), C.get()}, V);
  EXPECT_EQ(V, (TZahlVector{10, 11, 12}));
  EXPECT_EQ(MessageOf([&] { MergeAbscissaValues(mm_Common, {Empty.get()}, V); }), SNoValuesToProcess);

  // Many curves, interleaved: sorted and unique.
  std::vector<std::unique_ptr<TCurveDataGraph>> Own;
  std::vector<const TCurveDataGraph*> Ptrs;
  // Curve k starts at 0.1 * k with a step of 0.7, so the seven curves fill each other's gaps and
  // neighbours in the result come from different curves. Ptrs points at the curves themselves, so
  // it stays valid when Own grows.
  for (int k = 0; k < 7; ++k) {
    Own.push_back(RealCurve(Axis(50, 0.1 * k, 0.7), [](double) { return 0.0; }));
    Ptrs.push_back(Own.back().get());
  }
  MergeAbscissaValues(mm_Total, Ptrs, V);
  EXPECT_TRUE(std::is_sorted(V.begin(), V.end()));
  // Neighbours are enough to look at because the list has just been checked to be sorted.
  EXPECT_TRUE(std::adjacent_find(V.begin(), V.end()) == V.end());
  EXPECT_DOUBLE_EQ(V.front(), 0.0);
  EXPECT_DOUBLE_EQ(V.back(), 0.6 + 49 * 0.7);
}

// Long curves pass through the merge in slices (with abort checks between them): runs
// checked, merged and moved to the front across slice ends give the same values.
TEST(MergeAbscissaValues, LongCurvesAcrossSlices) {
  // 197842 points, which is no whole multiple of 65536, so a run does not end on such a boundary.
  constexpr int N = 3 * (1 << 16) + 1234;
  std::vector<double> xa, xb;
  for (int i = 0; i < N; ++i) {
    xa.push_back(i);        // 0, 1, 2, ...
    xb.push_back(0.5 * i);  // every second one falls on an integer of A: duplicates to drop
  }
  auto A = RealCurve(xa, [](double) { return 0.0; });
  auto B = RealCurve(xb, [](double) { return 0.0; });
  // The expected list comes from plain sort and unique. Exact comparison is enough, since whole
  // and half numbers of this size are exact in a double.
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

// A curve whose negative x stretch turns its points round takes part with the
// points it shows: in the range of a merge, and in processing as the same points
// in rising order with no stretch would.
TEST(MergeAbscissaValues, CurveWithNegativeXStretch) {
  // x 1 .. 5 under stretch -2 and shift 12 shows 10, 8, 6, 4, 2
  auto N = RealCurve({1, 2, 3, 4, 5}, [](double x) { return 10 * x; });
  N->Scaling.XScaling = {true, -2.0, 12.0};
  auto B = RealCurve({3, 5, 7, 9, 11}, [](double) { return 0.0; });
  TZahlVector V;
  MergeAbscissaValuesOfTwo(mm_Common, *N, *B, V);
  // N shows 2 to 10 and B spans 3 to 11, so 3 to 10 is common. The even values come from N and the
  // odd ones from B.
  EXPECT_EQ(V, (TZahlVector{3, 4, 5, 6, 7, 8, 9, 10}));
  MergeAbscissaValuesOfTwo(mm_Total, *B, *N, V);
  EXPECT_EQ(V, (TZahlVector{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // The window is given in shown x. 3 to 9 corresponds to stored x from 4.5 down to 1.5, so the
  // edges change places when carried back to the stored points.
  EdgeGraph G(3, 9);
  auto NW = RealCurve({1, 2, 3, 4, 5}, [](double x) { return 10 * x; }, &G);
  NW->Scaling.XScaling = {true, -2.0, 12.0};
  MergeAbscissaValuesOfTwo(mm_Common, *NW, *B, V);
  EXPECT_EQ(V, (TZahlVector{3, 4, 5, 6, 7, 8, 9}));
}

// N stores rising x and turns it by a stretch of -2, M stores the turned points sorted. Each
// routine runs on both and the results must agree, for real and complex values.
TEST(MergeAbscissaValues, NegativeXStretchProcessesAsTheMirroredCurve) {
  const std::vector<double> Raw{1, 1.5, 2.5, 3, 4.5, 5, 6};
  // Shift 0 shows the points at -12 to -2, Shift 20 at 8 to 18, so negative and positive abscissae
  // are both covered.
  for (const double Shift : {0.0, 20.0}) {
    SCOPED_TRACE(Shift);
    EdgeGraph G(Shift - 10.3, Shift - 3.6);  // inside, between points at both ends
    // The widest gap in Raw, 3 to 4.5, turns the phase by 150 degrees. That is below half a turn,
    // so the continuous phase can be followed without ambiguity.
    const auto Phase = [](double x) { return 100.0 * x; };
    auto Make = [&](bool Mirrored, ICurveOwnerGraph* Owner, bool Complex) {
      std::vector<double> X;
      for (double x : Raw) X.push_back(Mirrored ? -2 * x + Shift : x);
      std::sort(X.begin(), X.end());
      // the value of the stored x whichever way it is shown
      auto Of = [&](double x) { return Mirrored ? (Shift - x) / 2 : x; };
      auto C = Complex ? ComplexCurve(X, [&](double x) { return ComplexFromPolarDeg(1 + Of(x), Phase(Of(x))); }, Owner)
                       : RealCurve(X, [&](double x) { return 3 * Of(x) * Of(x); }, Owner);
      if (!Mirrored) C->Scaling.XScaling = {true, -2.0, Shift};
      return C;
    };
    const auto Points = [](const TCurveDataBase& C) {
      std::vector<std::pair<double, TComplex>> P;
      for (int32_t i = 0; i < C.GetPointCount(); ++i) P.push_back({C.GetX(i), PointOf(C, i)});
      return P;
    };
    // An ASSERT here leaves only this lambda; the calling test goes on with its next check.
    const auto ExpectSame = [&](const TCurveDataBase& A, const TCurveDataBase& E, const char* What) {
      const auto PA = Points(A), PE = Points(E);
      ASSERT_EQ(PA.size(), PE.size()) << What;
      for (size_t i = 0; i < PA.size(); ++i) {
        // Tolerances rather than equality, because the two curves reach the same x and value
        // through different arithmetic.
        EXPECT_NEAR(PA[i].first, PE[i].first, 1e-12) << What << " " << i;
        EXPECT_NEAR(PA[i].second.Re, PE[i].second.Re, 1e-9) << What << " " << i;
        EXPECT_NEAR(PA[i].second.Im, PE[i].second.Im, 1e-9) << What << " " << i;
      }
    };
    for (const bool Complex : {false, true}) {
      SCOPED_TRACE(Complex);
      auto N = Make(false, &G, Complex), M = Make(true, &G, Complex);
      auto DN = EmptyCurve(), DM = EmptyCurve();
      WindowedPartCurve(*N, *DN);
      WindowedPartCurve(*M, *DM);
      ExpectSame(*DN, *DM, "windowed part");
      // integrals and searches over a range with ends between points
      const TRange R{Shift - 10.3, Shift - 3.6};
      TComplex SN, SM;
      double WN = 0, WM = 0, XN = 0, XM = 0;
      IntegrateCurveComplex(*N, R, false, SN, WN);
      IntegrateCurveComplex(*M, R, false, SM, WM);
      EXPECT_NEAR(WN, WM, 1e-12);
      EXPECT_NEAR(SN.Re, SM.Re, 1e-9);
      EXPECT_NEAR(SN.Im, SM.Im, 1e-9);
      IntegrateCurveMagnitudeArSinh(*N, R, WN, SN.Re);
      IntegrateCurveMagnitudeArSinh(*M, R, WM, SM.Re);
      EXPECT_NEAR(WN, WM, 1e-9);
      EXPECT_NEAR(SN.Re, SM.Re, 1e-9);
      // The magnitude grows with stored x, so the maximum lies toward the low end of the shown
      // range: late in N's storage, early in M's. Both must still name the identical x.
      EXPECT_TRUE(FindMaxMagnitude(*N, R, XN, SN));
      EXPECT_TRUE(FindMaxMagnitude(*M, R, XM, SM));
      EXPECT_EQ(XN, XM);
      // The crossing search is handed XN and SN as the maximum search left them, so the order of
      // these calls matters.
      EXPECT_EQ(FindMagnitudeLevelCrossing(*N, R, XN, SN, 20.0), FindMagnitudeLevelCrossing(*M, R, XM, SM, 20.0));
      EXPECT_NEAR(XN, XM, 1e-12);
      if (Complex) {
        EXPECT_EQ(FindImagZeroCrossing(*N, R, 0, SN, XN), FindImagZeroCrossing(*M, R, 0, SM, XM));
        EXPECT_NEAR(XN, XM, 1e-12);
        ContinuousPhaseCurveCopy(*N, *DN, true);
        ContinuousPhaseCurveCopy(*M, *DM, true);
        ExpectSame(*DN, *DM, "continuous phase");
        // The phase rises 100 degrees per stored unit but falls 50 per shown unit. A delay taken
        // over stored x would differ in sign and size.
        GroupDelayCurve(*N, *DN);
        GroupDelayCurve(*M, *DM);
        ExpectSame(*DN, *DM, "group delay");
      }
      // with a plain curve over the merged abscissae
      auto Other = RealCurve(Axis(9, Shift - 13, 1.25), [](double x) { return x; });
      TZahlVector VN, VM;
      auto N0 = Make(false, nullptr, Complex), M0 = Make(true, nullptr, Complex);
      MergeAbscissaValuesOfTwo(mm_Common, *N0, *Other, VN);
      MergeAbscissaValuesOfTwo(mm_Common, *M0, *Other, VM);
      EXPECT_EQ(VN, VM);
      if (Complex) {
        CalcMeanStdComplex(VN, {N0.get(), Other.get()}, false, DN.get(), nullptr, nullptr);
        CalcMeanStdComplex(VM, {M0.get(), Other.get()}, false, DM.get(), nullptr, nullptr);
        ExpectSame(*DN, *DM, "complex deviation");
      } else {
        CalcMeanStdReal(VN, {N0.get(), Other.get()}, DN.get(), nullptr, nullptr);
        CalcMeanStdReal(VM, {M0.get(), Other.get()}, DM.get(), nullptr, nullptr);
        ExpectSame(*DN, *DM, "mean");
      }
    }
  }
}

// The transforms sample the shown points: a time signal under a negative x
// stretch transforms as the same samples stored in rising order, alone or in a list
// that shares its abscissa.
TEST(MergeAbscissaValues, NegativeXStretchTransformsAsTheMirroredCurve) {
  const std::vector<double> T = Axis(64, -63e-3, 1e-3);  // shown as 0 .. 126 ms under stretch -2
  const auto Signal = [](double t) { return std::cos(900.0 * t) + 0.3 * t; };
  const auto Make = [&](bool Mirrored) {
    std::vector<double> X;
    for (double t : T) X.push_back(Mirrored ? -2 * t : t);
    std::sort(X.begin(), X.end());
    // Takes the shown time back to the stored one, 126 ms to -63 ms, so both curves carry the same
    // value at the same shown time.
    auto C = RealCurve(X, [&](double x) { return Signal(Mirrored ? -x / 2 : x); });
    if (!Mirrored) C->Scaling.XScaling = {true, -2.0, 0.0};
    return C;
  };
  auto N = Make(false), M = Make(true);
  auto DN = EmptyCurve(true), DM = EmptyCurve(true);
  TRange ON, OM;
  FourierCurveTimeToFreq(TFourierParamRec{}, *N, *DN, ON, {});
  FourierCurveTimeToFreq(TFourierParamRec{}, *M, *DM, OM, {});
  EXPECT_EQ(ON, OM);
  ASSERT_EQ(DN->GetPointCount(), DM->GetPointCount());
  // Keeps the loop below from passing on empty spectra.
  ASSERT_GT(DN->GetPointCount(), 2);
  for (int32_t i = 0; i < DN->GetPointCount(); ++i) {
    EXPECT_EQ(DN->GetX(i), DM->GetX(i));
    EXPECT_NEAR(PointOf(*DN, i).Re, PointOf(*DM, i).Re, 1e-12) << i;
    EXPECT_NEAR(PointOf(*DN, i).Im, PointOf(*DM, i).Im, 1e-12) << i;
  }
  EXPECT_EQ(N->Scaling.XScaling.Stretch, -2.0);  // the source stays as it was

  TCurveDataListBase LN(nullptr), LM(nullptr), RN(nullptr), RM(nullptr);
  const int32_t Count = static_cast<int32_t>(T.size());
  for (TCurveDataListBase* L : {&LN, &LM}) {
    const bool Mirrored = L == &LM;
    L->CreateCurves(Count, 2, TDataKindRec{dom_Time, dbl_Peak, 1.0}, false, ut_Time, ut_Voltage);
    // For the mirrored list the times are filled from the back: p = 0 takes the last stored time,
    // near 0, and p = 63 takes -63 ms, shown as 126 ms. The values below use the same reversed
    // index, or they would belong to other times.
    for (int32_t p = 0; p < Count; ++p)
      L->SharedAbscissa.Data[p] = Mirrored ? -2 * T[static_cast<size_t>(Count - 1 - p)] : T[static_cast<size_t>(p)];
    for (int k = 0; k < 2; ++k) {
      TCurveDataGraph& C = *L->GetCurve(k);
      C.Count = Count;
      for (int32_t p = 0; p < Count; ++p) {
        const double t = T[static_cast<size_t>(Mirrored ? Count - 1 - p : p)];
        C.SetValue(p, (k + 1) * Signal(t), 0.0);
      }
      // The stretch belongs to the curve and not to the shared abscissa, so both curves need it.
      if (!Mirrored) C.Scaling.XScaling = {true, -2.0, 0.0};
    }
    L->CheckCurves();
  }
  RN.Add(EmptyCurve(true));
  RN.Add(EmptyCurve(true));
  RM.Add(EmptyCurve(true));
  RM.Add(EmptyCurve(true));
  FourierListTimeToFreq(TFourierParamRec{}, LN, RN, ON, {});
  FourierListTimeToFreq(TFourierParamRec{}, LM, RM, OM, {});
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(RN.GetCurve(k)->GetPointCount(), RM.GetCurve(k)->GetPointCount());
    for (int32_t i = 0; i < RN.GetCurve(k)->GetPointCount(); ++i)
      EXPECT_NEAR(PointOf(*RN.GetCurve(k), i).Re, PointOf(*RM.GetCurve(k), i).Re, 1e-12) << k << " " << i;
  }
  // -63 ms times -2: the first point still shows the largest time, so the list transform has not
  // turned its source round.
  EXPECT_EQ(LN.GetCurve(0)->GetX(0), 126e-3);
}

TEST(WindowedPart, CurveWithAndWithoutWindow) {
  EdgeGraph G(1.5, 3.5);
  auto Src = ComplexCurve({1, 2, 3, 4}, [](double x) { return TComplex{x, -x}; }, &G);
  auto Dst = EmptyCurve();
  WindowedPartCurve(*Src, *Dst);
  EXPECT_EQ(Abscissae(*Dst), (std::vector<double>{1.5, 2, 3, 3.5}));
  EXPECT_TRUE(Dst->IsComplex());
  // Real and imaginary parts are linear in x, so interpolation at the edges gives exactly the edge
  // value and its negative.
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 0).Im, -1.5);
  EXPECT_DOUBLE_EQ(PointOf(*Dst, 3).Re, 3.5);
  EXPECT_EQ(Dst->History, "Windowed part");

  // Edges on points within 1e-12: no extra points.
  G.Lower = 2.0 * (1 - 1e-14);
  // Src refers to G, so moving the edges changes what the next call copies. The lower edge lies
  // 2e-14 below the point 2, and the result keeps the point's own x.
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
  // 400 * 3 = 1200 must survive as it is; a wrapped phase would read 120.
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
  // The callback asks for an abort at its first call. By then the first curve is complete with its
  // four points, the second is untouched, and the list's history line has not been written.
  EXPECT_EQ(MessageOf([&] { WindowedPartList(Src, Dst2, [](int32_t, bool& A) { A = true; }); }), SProcessAborted);
  EXPECT_EQ(Dst2.GetCurve(0)->GetPointCount(), 4);
  EXPECT_EQ(Dst2.GetCurve(1)->GetPointCount(), 0);
  EXPECT_EQ(Dst2.History, "");
}

}  // namespace
}  // namespace kelo
