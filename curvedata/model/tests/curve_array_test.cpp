// Curve arrays: stored blocks, pen blocks and point sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_array.h"
#include "curvedata/model/tests/curve_bytes.h"
#include "curvedata/model/tests/support/curve_fixtures.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "foundation/stream/tests/stream_test_util.h"

namespace kelo {
namespace {

using testing_bytes::ByteBuilder;

// An own array over a malloc'ed copy of Data (the array routines use malloc/free).
TCurveArrayRec MakeArray(const std::vector<double>& Data, bool Complex) {
  TCurveArrayRec A;
  A.IsComplex = Complex;
  A.Count = static_cast<int32_t>(Data.size() / (Complex ? 2 : 1));
  ReallocValueArray(A);
  std::copy(Data.begin(), Data.end(), A.Data);
  return A;
}

std::vector<double> Elements(const TCurveArrayRec& A) {
  return std::vector<double>(A.Data, A.Data + A.Count * (A.IsComplex ? 2 : 1));
}

using testsupport::SystemErrorCode;

TEST(CurveArrayBlock, WrittenBytesAndRoundTrip) {
  struct Case {
    std::vector<double> Data;
    bool Complex, Shared, Continuous;
  };
  const Case cases[] = {
      {{1.5, -2.5, 3.0}, false, false, false},
      {{1, 2, 3, 4}, true, false, true},
      {{1, 2}, false, true, false},  // shared: header only
      {{}, false, false, false},
  };
  for (const Case& c : cases) {
    TCurveArrayRec A = MakeArray(c.Data, c.Complex);
    A.ContinuousPhase = c.Continuous;
    A.Shared = c.Shared;
    TQStreamer S = TQStreamer::CreateInMemory();
    WriteCurveArray(A, S);
    ByteBuilder B;
    B.Array(A.Count, c.Shared, c.Complex, c.Continuous, c.Shared ? std::vector<double>{} : c.Data);
    EXPECT_EQ(testing::Contents(S), B.Bytes);

    S.Rewind();
    TCurveArrayRec R;
    ReadCurveArray(S, R);
    EXPECT_EQ(R.Count, A.Count);
    EXPECT_EQ(R.Shared, c.Shared);
    EXPECT_EQ(R.IsComplex, c.Complex);
    EXPECT_EQ(R.ContinuousPhase, c.Continuous);
    if (c.Shared || A.Count == 0) {
      EXPECT_EQ(R.Data, nullptr);
    } else {
      EXPECT_EQ(Elements(R), c.Data);
    }
    A.Shared = false;
    FreeValueArray(A);
    FreeValueArray(R);
  }
}

TEST(CurveArrayBlock, Version1BlockHasNoContinuousPhaseFlag) {
  ByteBuilder B;
  B.Array(2, false, false, true, {7.0, 8.0}, 1);
  TQStreamer S = TQStreamer::CreateInMemory(B.Bytes);
  TCurveArrayRec R;
  ReadCurveArray(S, R);
  EXPECT_FALSE(R.ContinuousPhase);
  EXPECT_EQ(Elements(R), (std::vector<double>{7.0, 8.0}));
  EXPECT_EQ(S.GetPosition(), S.GetSize());
  FreeValueArray(R);
}

TEST(CurveArrayBlock, DamagedCapacityRaisesBeforeAllocating) {
  for (int32_t Capacity : {-1, 3, 0x7FFFFFFF}) {
    ByteBuilder B;
    B.Array(Capacity, false, true, false, {1, 2, 3, 4});  // two complex elements stored
    TQStreamer S = TQStreamer::CreateInMemory(B.Bytes);
    TCurveArrayRec R;
    EXPECT_THROW(ReadCurveArray(S, R), EStreamReadError) << Capacity;
    EXPECT_EQ(R.Data, nullptr);
    EXPECT_EQ(R.Count, 0);
  }
}

TEST(CurvePenBlock, BytesAndRoundTrip) {
  TCurvePenRec P{17, true, 3, true};
  TQStreamer S = TQStreamer::CreateInMemory();
  WriteCurvePen(P, S);
  ByteBuilder B;
  B.Begin(1);
  B.Zeros(4);
  B.I32(17);
  B.Bool(true);
  B.I32(3);
  B.Bool(true);
  B.End();
  EXPECT_EQ(testing::Contents(S), B.Bytes);
  S.Rewind();
  TCurvePenRec R;
  ReadCurvePen(S, R);
  EXPECT_EQ(R, P);

  // A newer pen block with one more field: read, rest skipped.
  ByteBuilder N;
  N.Begin(2);
  N.Zeros(4);
  N.I32(5);
  N.Bool(false);
  N.I32(1);
  N.Bool(true);
  N.F64(1.0);
  N.End();
  TQStreamer S2 = TQStreamer::CreateInMemory(N.Bytes);
  ReadCurvePen(S2, R);
  EXPECT_EQ(R, (TCurvePenRec{5, false, 1, true}));
  EXPECT_TRUE(S2.NewerData);
  EXPECT_EQ(S2.GetPosition(), S2.GetSize());
}

TEST(CurvePointSort, SortsPointsAndCarriesValues) {
  TCurveArrayRec X = MakeArray({3, 1, 2, 5, 4}, false);
  TCurveArrayRec V = MakeArray({30, -3, 10, -1, 20, -2, 50, -5, 40, -4}, true);
  SortCurvePoints(4, X, V);  // the fifth point stays where it is
  EXPECT_EQ(Elements(X), (std::vector<double>{1, 2, 3, 5, 4}));
  EXPECT_EQ(Elements(V), (std::vector<double>{10, -1, 20, -2, 30, -3, 50, -5, 40, -4}));
  SortCurvePoints(99, X, V);  // limited to the capacities
  EXPECT_EQ(Elements(X), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(V.Data[6], 40.0);
  FreeValueArray(X);
  FreeValueArray(V);
}

TEST(CurvePointSort, LargeInputsMatchAStableReference) {
  std::mt19937 Rng(7);
  for (int Pattern = 0; Pattern < 4; ++Pattern) {
    const int n = 5000;
    std::vector<double> Xs(n);
    for (int i = 0; i < n; ++i) {
      switch (Pattern) {
        case 0: Xs[i] = static_cast<double>(Rng() % 100000); break;
        case 1: Xs[i] = i; break;               // sorted
        case 2: Xs[i] = n - i; break;           // reversed
        default: Xs[i] = (i % 2) ? 1.0 : 0.0;  // many equal keys
      }
    }
    std::vector<double> Vs(Xs.size());
    for (int i = 0; i < n; ++i) Vs[i] = Xs[i] * 2 + 1;  // value tied to its abscissa
    TCurveArrayRec X = MakeArray(Xs, false), V = MakeArray(Vs, false);
    SortCurvePoints(n, X, V);
    std::sort(Xs.begin(), Xs.end());
    EXPECT_EQ(Elements(X), Xs) << Pattern;
    for (int i = 0; i < n; ++i) ASSERT_EQ(V.Data[i], X.Data[i] * 2 + 1) << Pattern;
    FreeValueArray(X);
    FreeValueArray(V);
  }
}

TEST(CurvePointSort, SharedAbscissaSortsEveryCurve) {
  TCurveArrayRec X = MakeArray({2, 0, 1}, false);
  TCurveArrayRec A = MakeArray({20, 0, 10}, false);
  TCurveArrayRec B = MakeArray({-2, 0, -1, 4}, false);  // longer is fine
  SortSharedAbscissaReal(X, {&A, &B});
  EXPECT_EQ(Elements(X), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Elements(A), (std::vector<double>{0, 10, 20}));
  EXPECT_EQ(Elements(B), (std::vector<double>{0, -1, -2, 4}));

  TCurveArrayRec C = MakeArray({5, 6, 1, 2, 3, 4}, true);
  X.Data[0] = 9;  // 9, 1, 2
  SortSharedAbscissaComplex(X, {&C});
  EXPECT_EQ(Elements(X), (std::vector<double>{1, 2, 9}));
  EXPECT_EQ(Elements(C), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  TCurveArrayRec One = MakeArray({1}, false);
  EXPECT_EQ(SystemErrorCode([&] { SortSharedAbscissaReal(One, {}); }), 1877);
  EXPECT_EQ(SystemErrorCode([&] { SortSharedAbscissaComplex(One, {}); }), 1910);
  TCurveArrayRec Short = MakeArray({1, 2}, false);
  EXPECT_EQ(SystemErrorCode([&] { SortSharedAbscissaReal(X, {&Short}); }), 1877);
  for (TCurveArrayRec* R : {&X, &A, &B, &C, &One, &Short}) FreeValueArray(*R);
}

// The block kernels (two and four steps per instruction, long runs in four
// quarters side by side) against the plain loop, bit for bit, raw and scaled,
// with a descent, a zero step, a NaN and an infinity at every place; the
// order found as std::is_sorted finds it, whether every step is a number
// >= 0 (a NaN breaks it), and whether the raw abscissae lie on the line through
// the first two (abscissae written as Start + i * Step, and each of them a
// unit in the last place off, or a descent, at every place).
TEST(AbscissaSteps, BlockKernelAgreesWithThePlainLoop) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> U(0.1, 2.0);
  std::vector<std::vector<double>> Cases;
  std::vector<int32_t> Lengths;
  for (int32_t n = 2; n <= 27; ++n) Lengths.push_back(n);
  Lengths.insert(Lengths.end(), {33, 34, 35, 41, 66, 67, 99});
  for (const int32_t n : Lengths) {
    std::vector<double> X(static_cast<size_t>(n));
    double x = -3.0;
    for (double& v : X) v = (x += U(Rng));
    Cases.push_back(X);
    for (size_t k = 1; k < X.size(); ++k) {
      for (double V : {X[k - 1] - 0.5, X[k - 1], std::nan(""), kInf, -kInf}) {
        Cases.push_back(X);
        Cases.back()[k] = V;
      }
    }
    // on lines: steps whose products round, from 0 and from elsewhere
    for (const auto& [Start, Step] : {std::pair{0.0, 1e-5}, std::pair{0.25, 0.5}, std::pair{-3.1, 0.7}}) {
      const TAbscissaLine L{Start, Step};
      for (int32_t i = 0; i < n; ++i) X[static_cast<size_t>(i)] = i == 0 ? Start : L.At(i);
      X[1] = Start + Step;  // the line's own second point
      Cases.push_back(X);
      for (size_t k = 0; k < X.size(); ++k) {
        for (double V : {std::nextafter(X[k], kInf), std::nextafter(X[k], -kInf), X[k] - 4 * Step}) {
          Cases.push_back(X);
          Cases.back()[k] = V;
        }
      }
    }
  }
  auto Same = [](double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); };
  for (const std::vector<double>& X : Cases) {
    SCOPED_TRACE(::testing::PrintToString(X));
    const int32_t Last = static_cast<int32_t>(X.size()) - 1;
    for (int32_t First = 0; First < std::min(Last, 2); ++First) {
      for (bool Scaled : {false, true}) {
        const double St = Scaled ? 1.7 : 1.0, Sh = Scaled ? -0.3 : 0.0;
        const TAbscissaSteps Want =
            Scaled ? AbscissaStepsOf([&](int32_t i) { return X[static_cast<size_t>(i)] * St + Sh; }, First, Last)
                   : AbscissaStepsOf([&](int32_t i) { return X[static_cast<size_t>(i)]; }, First, Last);
        for (bool Wide : {false, true}) {
          UseWideAbscissaSteps(Wide);
          for (bool FindOrder : {false, true}) {
            const TAbscissaSteps Got = AbscissaSteps(X.data(), First, Last, Scaled, St, Sh, FindOrder);
            EXPECT_TRUE(Same(Got.Max, Want.Max)) << Got.Max << " " << Want.Max << " wide " << Wide;
            EXPECT_TRUE(Same(Got.Min, Want.Min)) << Got.Min << " " << Want.Min << " wide " << Wide;
            EXPECT_EQ(Got.Descending, FindOrder && !std::is_sorted(X.begin() + First, X.end())) << Wide;
            bool Ordered = FindOrder;
            for (int32_t i = First + 1; i <= Last; ++i)
              if (!(X[static_cast<size_t>(i)] - X[static_cast<size_t>(i) - 1] >= 0.0)) Ordered = false;
            EXPECT_EQ(Got.Ordered, Ordered) << Wide;
            bool OnLine = FindOrder && !Scaled && Ordered;
            const TAbscissaLine L = AbscissaLineOf(X.data());
            for (int32_t i = First; i <= Last; ++i)
              if (std::bit_cast<uint64_t>(L.At(i)) != std::bit_cast<uint64_t>(X[static_cast<size_t>(i)])) OnLine = false;
            EXPECT_EQ(Got.OnLine, OnLine) << Wide;
          }
        }
      }
    }
  }
  UseWideAbscissaSteps(true);
}

// Sorting a long curve finds the step statistics of its abscissa on the way
// and keeps them; points out of order are sorted and keep none.
TEST(AbscissaSteps, SortingALongCurveKeepsThem) {
  constexpr int32_t kN = 5000;
  for (bool Reversed : {false, true}) {
    SCOPED_TRACE(Reversed);
    TCurveDataBase C(kN);
    for (int32_t i = 0; i < kN; ++i) {
      const int32_t k = Reversed ? kN - 1 - i : i;
      C.AddPoint(0.5 * k + (k == 7 ? 0.125 : 0.0), k, 0.0);
    }
    C.UpdateXRange();
    ASSERT_TRUE(std::is_sorted(C.Abscissa.Data, C.Abscissa.Data + kN));
    EXPECT_EQ(C.Values.Data[7], 7.0);
    double Max = 0.0, Min = 0.0;
    const bool Kept = C.FindStepStats(TCurveDataBase::TStepStatsKey{0, kN - 1, false, 1.0, 0.0}, Max, Min);
    EXPECT_EQ(Kept, !Reversed);
    if (Kept) {
      EXPECT_EQ(Max, 0.625);
      EXPECT_EQ(Min, 0.375);
    }
  }
}

TEST(CurveArrayMemory, ClearReallocAndFree) {
  TCurveArrayRec A = MakeArray({1, 2, 3, 4}, true);
  ClearValueArray(A);
  EXPECT_EQ(Elements(A), (std::vector<double>(4, 0.0)));
  A.Count = 3;
  ReallocValueArray(A);
  EXPECT_NE(A.Data, nullptr);
  A.Count = -2;
  ReallocValueArray(A);
  EXPECT_EQ(A.Data, nullptr);
  EXPECT_EQ(A.Count, 0);
  ClearValueArray(A);  // nothing to clear

  double Outside[2] = {1, 2};
  TCurveArrayRec Shared;
  Shared.Shared = true;
  Shared.Count = 2;
  Shared.Data = Outside;
  FreeValueArray(Shared);  // must not free a block it does not own
  EXPECT_EQ(Shared.Data, nullptr);
  EXPECT_EQ(Outside[1], 2.0);
}

}  // namespace
}  // namespace kelo
