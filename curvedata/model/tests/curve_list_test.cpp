// The owning curve list: creation, the shared abscissa, list-wide questions,
// ranges, texts, the stored list block and use from two threads under the lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/model/tests/curve_bytes.h"
#include "curvedata/model/tests/support/curve_fixtures.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"

namespace kelo {
namespace {

using testing_bytes::ByteBuilder;

using testsupport::SystemErrorCode;

using testsupport::FakeGraph;

// A real curve with its own abscissa through Xs, value = Scale * x.
std::unique_ptr<TCurveDataGraph> OwnCurve(const std::vector<double>& Xs, double Scale = 1.0,
                                          bool Complex = false) {
  // The capacity is exactly the number of points. Complex curves get -x as imaginary part, so a
  // test can tell the two parts apart.
  auto C = std::make_unique<TCurveDataGraph>(nullptr, static_cast<int32_t>(Xs.size()), Complex, "c");
  for (double x : Xs) C->AddPoint(x, Scale * x, Complex ? -x : 0.0);
  // Points are added one by one, so the x range is brought up to date once at the end; this also
  // puts points given in another order into ascending x.
  C->UpdateXRange();
  return C;
}

// A list of CurveCount curves on one shared abscissa 1..PointCount, values i*100 + point.
void FillShared(TCurveDataListBase& L, int32_t PointCount, int32_t CurveCount, bool Complex = false) {
  // This leaves the curves with room for PointCount points but a Count of 0, and the shared
  // abscissa full of zeros. Both are therefore filled by hand below.
  L.CreateCurves(PointCount, CurveCount, TDataKindRec{dom_Frequency, dbl_Peak, 1.0}, Complex, ut_Frequency,
                 ut_Voltage);
  for (int32_t p = 0; p < PointCount; ++p) L.SharedAbscissa.Data[p] = p + 1.0;
  for (int32_t i = 0; i < CurveCount; ++i) {
    TCurveDataGraph* C = L.GetCurve(i);
    // Values on a shared abscissa are written by index, which goes with a Count set by hand. Curve
    // 2 then holds 200, 201, 202 and so on, so a value names its curve and its point.
    C->Count = PointCount;
    for (int32_t p = 0; p < PointCount; ++p) C->SetValue(p, i * 100.0 + p, Complex ? -p : 0.0);
  }
  // The abscissa was written directly into the block, behind the list's back. CheckCurves brings
  // order and x range in line with it; the tests that ask for ranges rely on this.
  L.CheckCurves();
}

// The bytes are copied out because P points into the memory of the local stream, which ends with
// this function.
std::vector<uint8_t> SaveBytes(const TCurveDataListBase& L) {
  TQStreamer S = TQStreamer::CreateInMemory();
  L.SaveToStream(S);
  const uint8_t* P = S.GetMemory();
  return std::vector<uint8_t>(P, P + S.GetSize());
}

// Only loads. A caller that wants to read curves on a shared abscissa has to call
// ApplySharedSettings afterwards.
void LoadBytes(TCurveDataListBase& L, const std::vector<uint8_t>& Bytes, bool KeepIds) {
  TQStreamer S = TQStreamer::CreateInMemory(Bytes);
  L.LoadFromStream(S, KeepIds);
}

// With no curves, both IsAllScalar and IsAllComplex hold, as nothing speaks against them, while
// IsComplex is false because there is no first curve to ask. Queries on an empty list answer with
// 0 or false; access to a curve and the scaling calls raise instead.
TEST(CurveList, NewListIsEmptyWithFreshIdentity) {
  const double Before = NowDateTime();
  TCurveDataListBase A(nullptr), B(nullptr);
  EXPECT_GT(B.Id, A.Id);
  EXPECT_GE(A.Created, Before - 1e-6);
  EXPECT_LE(A.Created, NowDateTime() + 1e-6);
  EXPECT_EQ(A.GetCount(), 0);
  EXPECT_TRUE(A.IsAllScalar());
  EXPECT_TRUE(A.IsAllComplex());
  EXPECT_FALSE(A.IsComplex());
  EXPECT_FALSE(A.HasSharedAbscissa());
  EXPECT_EQ(A.GetXUnit(), 0);
  EXPECT_EQ(A.GetDomainType(), 0);
  EXPECT_EQ(A.GetPointCount(), 0);
  EXPECT_EQ(A.GetFirstX(3), 0.0);
  EXPECT_FALSE(A.AreCurvesValid(true));
  EXPECT_THROW(A.First(), EListError);
  EXPECT_THROW(A.GetCurve(0), EListError);
  // Both start at 5 so that the zeros below prove that the failing call sets them and does not
  // leave old bounds behind.
  int32_t F = 5, L = 5;
  EXPECT_FALSE(A.GetProcessIndexBounds(F, L));
  EXPECT_EQ(F, 0);
  EXPECT_EQ(L, 0);
  TCurveScalingRec Sc;
  // The two scaling calls raise different codes, so the code alone tells which of them met the
  // empty list.
  EXPECT_EQ(SystemErrorCode([&] { A.GetScaling(Sc); }), 1766);
  EXPECT_EQ(SystemErrorCode([&] { A.TakeScaling(Sc); }), 1779);
}

TEST(CurveList, ClearLeavesHistoryAsOneNulCharacter) {
  TCurveDataListBase L(nullptr);
  FillShared(L, 4, 2);
  L.AddHistory("before");
  L.Clear();
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(L.SharedAbscissa.Count, 0);
  EXPECT_EQ(L.SharedAbscissa.Data, nullptr);
  // The string is built with a length, since a literal holding just a NUL would give an empty
  // string. As the history is not empty after Clear, the next entry is put behind a line break.
  EXPECT_EQ(L.History, std::string(1, '\0'));
  L.AddHistory("step");
  EXPECT_EQ(L.History, std::string(1, '\0') + "\r\nstep");
}

// Separates capacity from content: each curve has room for 100 values but a Count of 0, and its
// parameter value starts as its index.
TEST(CurveList, CreateCurvesSharesOneZeroedBlock) {
  TCurveDataListBase L(nullptr);
  L.CreateCurves(100, 5, TDataKindRec{dom_Time, dbl_Peak, 1.0}, true, ut_Time, ut_Voltage);
  ASSERT_EQ(L.GetCount(), 5);
  ASSERT_NE(L.SharedAbscissa.Data, nullptr);
  EXPECT_EQ(L.SharedAbscissa.Count, 100);
  EXPECT_TRUE(L.HasSharedAbscissa());
  for (int32_t p = 0; p < 100; ++p) EXPECT_EQ(L.SharedAbscissa.Data[p], 0.0);
  for (int32_t i = 0; i < 5; ++i) {
    const TCurveDataGraph* C = L.GetCurve(i);
    EXPECT_EQ(C->GetParamValue(), i);
    EXPECT_EQ(C->Values.Count, 100);
    EXPECT_EQ(C->Count, 0);
    EXPECT_TRUE(C->IsComplex());
    // The addresses are compared, not the contents: the curves have to point into the list's own
    // block, so that one write to it is seen by all of them.
    EXPECT_EQ(C->Abscissa.Data, L.SharedAbscissa.Data);
    EXPECT_EQ(C->XUnit, ut_Time);
    EXPECT_EQ(C->GetDomainType(), dom_Time);
  }
  EXPECT_TRUE(L.IsAllComplex());
  EXPECT_FALSE(L.IsAllScalar());
}

TEST(CurveList, SharedAbscissaRefusesForeignCurves) {
  TCurveDataListBase L(nullptr);
  FillShared(L, 3, 2);
  auto Own = OwnCurve({1, 2, 3});
  TCurveDataGraph* Raw = Own.get();
  // Add has to refuse before it takes the pointer over. If it took the curve first, Own would be
  // empty here and the curve destroyed while the exception passes.
  EXPECT_EQ(SystemErrorCode([&] { L.Add(std::move(Own)); }), 359);
  EXPECT_EQ(Own.get(), Raw);  // the caller keeps the refused curve
  EXPECT_EQ(L.GetCount(), 2);
  // AddCurve would make a curve with an abscissa of its own, which does not fit this list either;
  // it has its own code, 370.
  EXPECT_EQ(SystemErrorCode([&] { L.AddCurve(nullptr, 3, false, "x"); }), 370);

  // A curve on the list's block is accepted; one claiming the block with another count is not.
  auto Good = std::make_unique<TCurveDataGraph>(nullptr, L.SharedAbscissa, false);
  EXPECT_NO_THROW(L.Add(std::move(Good)));
  EXPECT_EQ(L.GetCount(), 3);
  auto Bad = std::make_unique<TCurveDataGraph>(nullptr, L.SharedAbscissa, false);
  // The data pointer still matches the list's block, and just the count differs, 2 against 3.
  // Comparing the pointer alone would let this curve in.
  Bad->Abscissa.Count = 2;
  EXPECT_EQ(SystemErrorCode([&] { L.Add(std::move(Bad)); }), 359);
  // The count is put right again so that the next refusal can come from the shared mark alone. Bad
  // still owns the curve, because the refused Add left it there.
  Bad->Abscissa.Count = 3;

  // A curve marked shared may not join a list of own abscissae either.
  TCurveDataListBase Plain(nullptr);
  Plain.Add(OwnCurve({1, 2}));
  EXPECT_EQ(SystemErrorCode([&] { Plain.Add(std::move(Bad)); }), 359);
  EXPECT_EQ(Plain.GetCount(), 1);
}

TEST(CurveList, AllocateAllAndClearAllValues) {
  TCurveDataListBase Shared(nullptr);
  FillShared(Shared, 4, 3);
  // The shared block is replaced by a larger one, so every curve must be pointed at the new
  // address; a curve left on the old one would read freed memory. The call also turns the real
  // curves into complex ones.
  Shared.AllocateAll(6, true);
  EXPECT_EQ(Shared.SharedAbscissa.Count, 6);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Shared.GetCurve(i)->Abscissa.Data, Shared.SharedAbscissa.Data);
    EXPECT_EQ(Shared.GetCurve(i)->Values.Count, 6);
    EXPECT_TRUE(Shared.GetCurve(i)->IsComplex());
  }

  TCurveDataListBase Own(nullptr);
  Own.Add(OwnCurve({1, 2, 3}, 2.0));
  // Clearing touches the values alone. Point 1 had the value 4 and reads 0 afterwards, whereas
  // AllocateAll below also drops the points and sets Count to 0.
  Own.ClearAllValues();
  TComplex V;
  Own.GetItemPoint(1, 0, V);
  EXPECT_EQ(V.Re, 0.0);
  Own.AllocateAll(10, false);
  EXPECT_EQ(Own.First()->Count, 0);
  EXPECT_EQ(Own.First()->Values.Count, 10);
}

// Every curve ends as Init (own abscissae) or SetAbscissa on the list's block
// leaves it: empty, with zeroed blocks of the new capacity, of the new kind,
// whatever it held before.
TEST(CurveList, AllocateAllGivesEveryCurveZeroedBlocks) {
  struct Case {
    bool Shared, WasComplex, Complex;
    int32_t Points;
  };
  // The four cases cover shared and own abscissae, each turned from real to complex and back. The
  // small sizes and the 131072 points (1 MB of real values per curve) keep both short and long
  // blocks under test.
  for (const Case& K : {Case{true, false, true, 6}, Case{true, true, false, 1 << 17}, Case{false, false, true, 7},
                        Case{false, true, false, 1 << 17}}) {
    SCOPED_TRACE(testing::Message() << K.Shared << K.WasComplex << K.Complex << " " << K.Points);
    TCurveDataListBase L(nullptr);
    if (K.Shared) {
      FillShared(L, 5, 4, K.WasComplex);
    } else {
      for (int32_t i = 0; i < 4; ++i) L.Add(OwnCurve({1, 2, 3, 4, 5}, 1.0 + i, K.WasComplex));
    }
    L.AllocateAll(K.Points, K.Complex);
    ASSERT_EQ(L.GetCount(), 4);
    if (K.Shared) {
      ASSERT_EQ(L.SharedAbscissa.Count, K.Points);
    }
    for (int32_t i = 0; i < 4; ++i) {
      const TCurveDataGraph& C = *L.GetCurve(i);
      EXPECT_EQ(C.Count, 0);
      EXPECT_EQ(C.IsComplex(), K.Complex);
      EXPECT_EQ(C.Abscissa.Shared, K.Shared);
      if (K.Shared) {
        EXPECT_EQ(C.Abscissa.Data, L.SharedAbscissa.Data);
      }
      ASSERT_EQ(C.Abscissa.Count, K.Points);
      ASSERT_EQ(C.Values.Count, K.Points);
      ASSERT_NE(C.Values.Data, nullptr);
      ASSERT_NE(C.Abscissa.Data, nullptr);
      // A complex value takes two doubles, so 7 complex points mean 14 elements to check. The
      // abscissa stays at one double per point in both kinds.
      const int64_t Elements = int64_t{K.Points} * (K.Complex ? 2 : 1);
      EXPECT_TRUE(std::all_of(C.Values.Data, C.Values.Data + Elements, [](double v) { return v == 0.0; }));
      EXPECT_TRUE(std::all_of(C.Abscissa.Data, C.Abscissa.Data + K.Points, [](double v) { return v == 0.0; }));
      EXPECT_FALSE(C.IsValid());
    }
    // Filled again as a worker fills them.
    TCurveDataGraph& C = *L.GetCurve(3);
    if (K.Shared) {
      for (int32_t p = 0; p < K.Points; ++p) L.SharedAbscissa.Data[p] = p + 1.0;
    }
    for (int32_t p = 0; p < 3; ++p) {
      if (K.Shared) {
        // On a shared abscissa x is already in the list's block, so the curve needs just its Count
        // and the value. AddPoint in the other branch stores x as well, which is right for a
        // curve's own abscissa only.
        C.Count = p + 1;
        C.SetValue(p, 10.0 * p, 1.0);
      } else {
        C.AddPoint(p + 1.0, 10.0 * p, 1.0);
      }
    }
    C.UpdateXRange();
    TComplex V;
    C.GetPoint(2, V);
    EXPECT_EQ(V.Re, 20.0);
    EXPECT_EQ(C.GetX(2), 3.0);
  }
}

// Whether another thread gets the program-wide lock (within a time far
// beyond any scheduling delay). One that does not get it goes on waiting in
// Waiting, until the lock is let go.
bool LockFreeForOthers(std::vector<std::future<void>>& Waiting) {
  // The attempt has to come from another thread. Made on the calling thread, it would say nothing
  // about others if that thread held the lock itself.
  auto F = std::async(std::launch::async, [] { TGlobalLockGuard Lock; });
  if (F.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  // The future of std::async waits in its destructor until its task ends. Dropped here, it would
  // block the calling thread, which may be the one holding the lock, and neither could go on. The
  // caller therefore keeps it until the lock is free.
  Waiting.push_back(std::move(F));
  return false;
}

// Zeroing the blocks of many long curves takes long (seconds the first time
// in a process on a loaded machine): the main thread, which takes the lock
// for its checks of running work, must not wait for it meanwhile. The abort
// checks come while the blocks are made: the lock is free then. A stop keeps
// the new blocks of the curves before it, the old ones of the rest.
TEST(CurveListThreads, AllocateAllMakesTheBlocksWithoutTheLock) {
  for (const bool Shared : {true, false}) {
    SCOPED_TRACE(Shared);
    TCurveDataListBase L(nullptr);
    if (Shared) {
      FillShared(L, 3, 5);
    } else {
      for (int32_t i = 0; i < 5; ++i) L.Add(OwnCurve({1, 2, 3}, 1.0 + i));
    }
    constexpr int32_t kPoints = 1 << 20;  // 16 MB complex: zeroed with checks in between
    // Declared outside the scope of the abort callback and cleared only after AllocateAll has
    // returned, so that waiting for the tasks cannot hold up the call they wait for.
    std::vector<std::future<void>> Waiting;
    int Checks = 0, Free = 0;
    {
      const TAbortScope Scope([&](int32_t, bool&) {
        // Two checks suffice: on a lock held throughout each costs the whole timeout.
        if (++Checks <= 2 && LockFreeForOthers(Waiting)) ++Free;
      });
      L.AllocateAll(kPoints, true);
    }
    // At least one check for each of the five curves. The exact number is left open, since long
    // blocks are zeroed with further checks in between.
    EXPECT_GE(Checks, 5);
    EXPECT_EQ(Free, 2);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(L.GetCurve(i)->Values.Count, kPoints);
    Waiting.clear();

    // Small blocks: one check before each curve; the third stops.
    int Calls = 0;
    const TAbortScope Scope([&](int32_t, bool& Abort) { Abort = ++Calls == 3; });
    EXPECT_THROW(L.AllocateAll(8, false), Exception);
    // The third check comes before curve 2. Curves 0 and 1 are therefore already real with 8
    // values, and curves 2 to 4 still complex with 1048576.
    for (int32_t i = 0; i < 5; ++i) {
      const TCurveDataGraph& C = *L.GetCurve(i);
      EXPECT_EQ(C.Values.Count, i < 2 ? 8 : kPoints);
      EXPECT_EQ(C.IsComplex(), i >= 2);
      // Holds for both groups after the stop: no curve may claim more points than its abscissa has
      // room for, or a later walk over its points would leave the block.
      EXPECT_LE(C.Count, C.Abscissa.Count);
    }
  }
}

// A dropped list hands its blocks back at once (a big batch on the releasing
// thread); its curves stay, empty, and can be filled again.
TEST(CurveList, ReleaseListArraysEmptiesEveryCurve) {
  // 70 complex curves of 65536 points, 16 bytes each, make the big batch; 4 points give the small
  // one. The outcome must be the same for both.
  for (const int32_t points : {4, 1 << 16}) {
    SCOPED_TRACE(points);
    TCurveDataListBase Shared(nullptr);
    FillShared(Shared, points, 70, true);  // 70 MB at the larger size
    ReleaseListArrays(Shared);
    EXPECT_EQ(Shared.SharedAbscissa.Data, nullptr);
    ASSERT_EQ(Shared.GetCount(), 70);
    for (int32_t i = 0; i < 70; ++i) {
      const TCurveDataGraph& C = *Shared.GetCurve(i);
      EXPECT_EQ(C.Count, 0);
      EXPECT_EQ(C.Values.Data, nullptr);
      EXPECT_EQ(C.Abscissa.Data, nullptr);
      // Releasing takes the blocks and the points but not the kind: a complex curve stays complex
      // while it is empty.
      EXPECT_TRUE(C.IsComplex());
      EXPECT_FALSE(C.IsValid());
    }
    Shared.AllocateAll(3, true);
    EXPECT_EQ(Shared.GetCurve(69)->Abscissa.Data, Shared.SharedAbscissa.Data);
  }
  // Two curves with their own abscissae, of different lengths and kinds, so each block has to be
  // released by its own curve's data and not by the first one's.
  TCurveDataListBase Own(nullptr);
  Own.Add(OwnCurve({1, 2, 3}, 2.0));
  Own.Add(OwnCurve({1, 2}, 1.0, true));
  ReleaseListArrays(Own);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Own.GetCurve(i)->Count, 0);
    EXPECT_EQ(Own.GetCurve(i)->Abscissa.Data, nullptr);
    EXPECT_EQ(Own.GetCurve(i)->Values.Data, nullptr);
  }
  Own.AllocateAll(10, false);
  EXPECT_EQ(Own.First()->Values.Count, 10);
}

TEST(CurveList, FindingCurves) {
  TCurveDataListBase L(nullptr);
  // Gives sources 42, 42, 42, 43, slots 0 to 3, Reserved2 values 10, 11, 10, 11 and Reserved3
  // values 0 to -3. Each search below has a single right answer from these.
  for (int32_t i = 0; i < 4; ++i) {
    TCurveDataGraph* C = L.Add(OwnCurve({1, 2}));
    C->SourceId = i < 3 ? 42 : 43;
    C->ProcSlot = i;
    C->Reserved2 = 10 + i % 2;
    C->Reserved3 = -i;
  }
  L.GetCurve(2)->Status = cst_Interfaced;
  L.GetCurve(2)->LinkName = "Port A";
  L.GetCurve(1)->Status = cst_Interfaced;
  L.GetCurve(1)->LinkName = "port a";
  L.GetCurve(1)->IsCopy = true;

  EXPECT_EQ(L.FindByStamp(L.GetCurve(3)->Id), L.GetCurve(3));
  EXPECT_EQ(L.FindByStamp(-1), nullptr);
  EXPECT_EQ(L.FindLinked("PORT A"), L.GetCurve(2));  // the copy is passed over
  EXPECT_EQ(L.FindLinked("B"), nullptr);

  struct Case {
    int32_t N, Field;
    int64_t Source;
    int32_t Value;
    int32_t Expected;  // index, -1 for none
  };
  // N counts the matches from 1, and 0 also means the first. Field -1 compares the source alone,
  // while 0, 1 and 2 add ProcSlot, Reserved2 and Reserved3. For {2, 1, 42, 10} the curves 0 and 2
  // match, and the second of them is index 2. {0, 0, 43, 0} finds none, as the one curve of source
  // 43 has slot 3.
  const Case Cases[] = {
      {0, -1, 42, 0, 0}, {2, -1, 42, 0, 1}, {3, -1, 42, 0, 2}, {4, -1, 42, 0, -1}, {0, 0, 42, 2, 2},
      {0, 1, 42, 11, 1}, {2, 1, 42, 10, 2}, {0, 2, 43, -3, 3}, {0, 0, 43, 0, -1},
  };
  for (const Case& C : Cases) {
    TCurveDataGraph* R = L.FindResultCurve(C.N, C.Field, C.Source, C.Value);
    EXPECT_EQ(R, C.Expected < 0 ? nullptr : L.GetCurve(C.Expected)) << C.N << " " << C.Field;
  }
  EXPECT_EQ(L.FindByIntField(2, -2), L.GetCurve(2));
  EXPECT_EQ(L.FindByIntField(1, 12), nullptr);

  L.LinkText = "Source";
  EXPECT_TRUE(L.IsLinkedTo("SOURCE"));
  L.GetCurve(0)->Status = cst_System;
  L.GetCurve(0)->LinkName = "sys";
  // Undoes the link on all levels at once: the status and link name of system and interfaced
  // curves alike, and the list's own link text, as the last check shows.
  L.ResetLinkStatus();
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(L.GetCurve(i)->Status, cst_None);
    EXPECT_TRUE(L.GetCurve(i)->LinkName.empty());
  }
  EXPECT_FALSE(L.IsLinkedTo("Source"));
}

TEST(CurveList, ValidityAndKinds) {
  TCurveDataListBase L(nullptr);
  L.Add(OwnCurve({1}));                 // one point: not valid
  L.Add(OwnCurve({1, 2, 3}, 1, true));  // valid, complex
  // An index outside the list counts as not valid and raises nothing, unlike GetCurve, so callers
  // may ask without checking the bounds first.
  EXPECT_FALSE(L.IsCurveValid(0, false));
  EXPECT_TRUE(L.IsCurveValid(1, false));
  EXPECT_FALSE(L.IsCurveValid(2, false));
  EXPECT_FALSE(L.IsCurveValid(-1, false));
  EXPECT_TRUE(L.HasValidCurve(true));
  L.GetCurve(1)->SetHidden(true);
  EXPECT_FALSE(L.HasValidCurve(true));
  EXPECT_TRUE(L.HasValidCurve(false));
  // With true, hidden curves are passed over, and curve 1 is the only valid one. The next line
  // shows that one valid curve is enough: curve 0 with its single point does not spoil the answer.
  EXPECT_FALSE(L.AreCurvesValid(true));
  EXPECT_TRUE(L.AreCurvesValid(false));
  // The valid curve covers 1 to 3, so 2.5 to 10 meets it in part and 4 to 10 not at all.
  EXPECT_TRUE(L.CurvesOverlapRange(TRange{2.5, 10}, false));
  EXPECT_FALSE(L.CurvesOverlapRange(TRange{2.5, 10}, true));
  EXPECT_FALSE(L.CurvesOverlapRange(TRange{4, 10}, false));
  EXPECT_FALSE(L.IsAllScalar());
  EXPECT_FALSE(L.IsAllComplex());
  EXPECT_FALSE(L.IsComplex());  // the first curve's flag

  L.SetContinuousPhase(true);
  EXPECT_TRUE(L.GetCurve(1)->IsContinuousPhase());
  L.SetDomainLevel(TDataKindRec{dom_Frequency, dbl_SoundPressure, 2.0});
  TDataKindRec DK;
  L.GetDomainLevel(DK);
  EXPECT_EQ(DK.Domain, dom_Frequency);
  EXPECT_EQ(DK.DBLevelType, dbl_SoundPressure);
  EXPECT_EQ(L.GetDomainType(), dom_Frequency);
}

TEST(CurveList, ScalingOfAllCurves) {
  TCurveDataListBase L(nullptr);
  L.Add(OwnCurve({1, 2}));
  L.Add(OwnCurve({1, 2}));
  TCurveScalingRec S;
  S.ValueFactor = 3.0;
  S.XScaling = TStretchShiftRec{true, 2.0, 1.0};
  L.SetScaling(S);
  EXPECT_EQ(L.GetCurve(1)->Scaling, S);
  TCurveScalingRec Got;
  L.GetScaling(Got);
  EXPECT_EQ(Got, S);
  EXPECT_EQ(L.GetFirstRawX(1), 2.0);
  // The raw x of 2.0 is stretched by 2 and shifted by 1, giving 5.0. GetFirstRawX must not see the
  // scaling.
  EXPECT_EQ(L.GetFirstX(1), 5.0);

  TCurveScalingRec Taken;
  // Hands out the scaling and takes it off every curve. Left in place, it would be applied a
  // second time by a caller who works it into the values.
  L.TakeScaling(Taken);
  EXPECT_EQ(Taken, S);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(L.GetCurve(i)->Scaling.ValueFactor, 1.0);
    EXPECT_FALSE(L.GetCurve(i)->Scaling.XScaling.Active);
  }
}

TEST(CurveList, XRangeJoinsCurvesOrTakesTheSharedOne) {
  TCurveDataListBase L(nullptr);
  L.Add(OwnCurve({1, 3, 5}));
  L.Add(OwnCurve({2, 9}));
  TRange R;
  L.GetXRange(R);
  EXPECT_EQ(R, (TRange{1, 9}));

  TCurveDataListBase S(nullptr);
  FillShared(S, 5, 3);
  // Stretched by 10, curve 1 would reach 50. The result stays at 1 to 5 because curves on one
  // shared abscissa are not joined one by one.
  S.GetCurve(1)->Scaling.XScaling = TStretchShiftRec{true, 10.0, 0.0};
  S.GetXRange(R);
  EXPECT_EQ(R, (TRange{1, 5}));  // the first curve only

  TCurveDataListBase E(nullptr);
  E.GetXRange(R);
  // R still held 1 to 5 from the list before, so the zeros show that an empty list overwrites the
  // range.
  EXPECT_EQ(R, (TRange{0, 0}));
}

TEST(CurveList, XRangeForAxis) {
  TCurveDataListBase L(nullptr);
  L.Add(OwnCurve({-4, -1}));
  L.Add(OwnCurve({-3, 0}));
  // Starts with values that belong to no curve. All x are zero or negative, nothing can be shown
  // on a logarithmic axis, and the failing call must still reset the range to 0, 0.
  TRange R{7, 8};
  EXPECT_FALSE(L.GetXRangeForAxis(st_LogPos, R));
  EXPECT_EQ(R, (TRange{0, 0}));
  EXPECT_TRUE(L.GetXRangeLinear(R));
  EXPECT_EQ(R, (TRange{-4, 0}));

  L.Add(OwnCurve({0.5, 2, 20}));
  EXPECT_TRUE(L.GetXRangeForAxis(st_LogPos, R));
  EXPECT_EQ(R.Max, 20.0);
  // Only the sign of the minimum is checked: the curves reaching down to -4 are still in the list,
  // and a logarithmic axis cannot start at or below zero.
  EXPECT_GT(R.Min, 0.0);
}

TEST(CurveList, ValueRangeSkipsHiddenCurves) {
  TCurveDataListBase L(nullptr);
  // Would raise the maximum to 200 if hidden curves counted, as the single point at 5000 would if
  // curves that are not valid did. What remains is 1 to 2 and -4 to -1, joined to -4 to 2.
  L.Add(OwnCurve({1, 2}, 100.0))->SetHidden(true);
  L.Add(OwnCurve({1, 2}, 1.0));
  L.Add(OwnCurve({1, 4}, -1.0));
  L.Add(OwnCurve({5}, 1000.0));  // not valid
  TRange R;
  ASSERT_TRUE(L.GetValueRange(bt_Real, false, R));
  EXPECT_EQ(R, (TRange{-4, 2}));
  L.GetCurve(1)->SetHidden(true);
  L.GetCurve(2)->SetHidden(true);
  EXPECT_FALSE(L.GetValueRange(bt_Real, false, R));
  EXPECT_EQ(R, (TRange{0, 0}));
}

TEST(CurveList, TitleAndTexts) {
  FakeGraph G;
  // The doubled backslashes put a real backslash and letter into the text. Either case of the
  // letter splits the line, and the spaces around it go, so three lines come out.
  G.Origin = "File a.dat \\n Channel 2 \\N end";
  TCurveDataListBase L(&G);
  L.SetTitleDefault("auto");
  EXPECT_EQ(L.Title, "auto");
  // SetTitle ends the text with a line break, SetTitleDefault does not and acts on an empty title
  // only. GetTitle drops the final break and joins several lines with a semicolon, so the stored
  // title and the shown one differ.
  L.SetTitle("Pressure");
  EXPECT_EQ(L.Title, "Pressure\r\n");
  L.SetTitleDefault("other");
  EXPECT_EQ(L.Title, "Pressure\r\n");
  EXPECT_EQ(L.GetTitle(), "Pressure");
  L.SetTitle("Line 1\r\nLine 2");
  EXPECT_EQ(L.GetTitle(), "Line 1; Line 2");
  L.Title.clear();
  EXPECT_EQ(L.GetTitle(), "");

  L.OriginInfo = "Imported\r\nfrom x";
  TStringVector Lines;
  L.GetOriginInfo(Lines);
  ASSERT_GE(Lines.size(), 10u);
  EXPECT_EQ(Lines[0], "Info of origin");
  // Only the start is compared, since the stamp differs from run to run.
  EXPECT_EQ(Lines[3].rfind("Data stamp = ", 0), 0u);
  // With an owner the line shows the owner's id; the list without one, further down, shows its own
  // Id.
  EXPECT_EQ(Lines[4], "ID = 777");
  EXPECT_EQ(Lines[5], "Imported");
  EXPECT_EQ(Lines[6], "from x");
  EXPECT_EQ(Lines[7], "File a.dat");
  EXPECT_EQ(Lines[8], "Channel 2");
  EXPECT_EQ(Lines[9], "end");
  const std::string Text = L.GetOriginInfoText();
  EXPECT_EQ(Text.substr(0, 16), "Info of origin\r\n");
  EXPECT_EQ(Text.substr(Text.size() - 5), "end\r\n");

  TCurveDataListBase NoOwner(nullptr);
  Lines.clear();
  NoOwner.GetOriginInfo(Lines);
  EXPECT_EQ(Lines[4], "ID = " + std::to_string(NoOwner.Id));
}

TEST(CurveList, InfoTextNamesTheStatus) {
  TCurveDataListBase L(nullptr);
  TStringVector Lines;
  L.GetInfoText(Lines);
  EXPECT_TRUE(Lines.empty());
  TCurveDataGraph* C = L.Add(OwnCurve({1, 2, 3}));
  C->Status = cst_Interfaced;
  C->IsCopy = true;
  L.LinkText = "Link";
  L.GetInfoText(Lines);
  auto Has = [&](const std::string& S) { return std::find(Lines.begin(), Lines.end(), S) != Lines.end(); };
  EXPECT_TRUE(Has("Status"));
  // The link text stands on the same line as the status name. The copy mark has its own line, and
  // states that do not apply, such as aborted, leave none.
  EXPECT_TRUE(Has("  " + CurveStatusName(cst_Interfaced) + ", Link"));
  EXPECT_TRUE(Has("  Copied"));
  EXPECT_FALSE(Has("  Aborted"));
}

TEST(CurveList, CheckCurvesSortsTheSharedAbscissaWithValues) {
  TCurveDataListBase L(nullptr);
  FillShared(L, 4, 2);
  // Reverse the abscissa: values must follow their points.
  for (int32_t p = 0; p < 4; ++p) L.SharedAbscissa.Data[p] = 10.0 - p;
  EXPECT_TRUE(L.CheckCurves());
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(L.SharedAbscissa.Data[p], 7.0 + p);
    TComplex V;
    L.GetItemPoint(p, 1, V);
    EXPECT_EQ(V.Re, 100.0 + 3 - p);
  }
  TRange R;
  L.GetXRange(R);
  EXPECT_EQ(R, (TRange{7, 10}));

  // Value arrays of another width than the first curve's would be sorted past their end.
  L.GetCurve(1)->SetAbscissa(L.SharedAbscissa, true, false);
  EXPECT_EQ(SystemErrorCode([&] { L.SortSharedAbscissa(); }), 1877);

  TCurveDataListBase E(nullptr);
  EXPECT_FALSE(E.CheckCurves());
}

TEST(CurveList, SortUsesTheCallersOrder) {
  TCurveDataListBase L(nullptr);
  for (double p : {3.0, 1.0, 2.0}) L.Add(OwnCurve({1, 2}))->SetParamValue(p);
  // The function answers like a three-way comparison, and a negative result puts A first. This one
  // is turned round on purpose: descending order can come only from the caller's function and not
  // from a fixed rule in the list.
  L.Sort([](const TCurveDataGraph* A, const TCurveDataGraph* B) {
    return A->GetParamValue() < B->GetParamValue() ? 1 : (A->GetParamValue() > B->GetParamValue() ? -1 : 0);
  });
  std::vector<TCurveDataGraph*> All;
  L.AddToList(All);
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[0]->GetParamValue(), 3.0);
  EXPECT_EQ(All[2]->GetParamValue(), 1.0);
  EXPECT_TRUE(L.Contains(All[1]));
  EXPECT_FALSE(L.Contains(nullptr));
}

TEST(CurveList, DestroyingTellsTheOwnerOfEveryCurve) {
  // Declared before the list and outside its block, because the list's destructor calls back into
  // the owner, which must still exist then.
  FakeGraph G;
  {
    TCurveDataListBase L(&G);
    L.CreateCurves(3, 4, TDataKindRec{}, false, 0, 0);
  }
  EXPECT_EQ(G.Forgotten.size(), 4u);
}

// ---------------------------------------------------------------------------
// The stored block

TEST(CurveListBlock, EmptyListLayoutIsExact) {
  // The expected block is put together field by field. A round trip would not notice a field
  // changed in saving and loading alike, while files stored earlier would no longer load.
  TCurveDataListBase L(nullptr);
  L.AuxId = 99;
  L.Title = "T";
  L.History = "H";
  L.ExtraText = "E";
  L.OriginInfo = "O";
  L.Created = 46000.25;
  L.LinkText = "Lk";
  L.AllocSharedAbscissa(2);
  L.SharedAbscissa.Data[0] = 1.5;
  L.SharedAbscissa.Data[1] = 2.5;

  ByteBuilder B;
  B.Begin(6);
  B.I64(L.Id);
  B.I64(99);
  B.Str("T");
  B.Str("H");
  B.Str("E");
  B.Str("O");
  B.F64(46000.25);
  B.I32(0);  // parameter kind of the base list
  // The list stores the shared abscissa as an ordinary array that is not marked shared, with its
  // data, because the list owns it. It is written even though no curve uses it.
  B.Array(2, false, false, false, {1.5, 2.5});
  B.F64(0.0);  // y shift
  B.F64(0.0);  // y stretch
  B.Bool(false);
  B.I32(0);
  B.Str("Lk");
  B.End();
  EXPECT_EQ(SaveBytes(L), B.Bytes);
}

TEST(CurveListBlock, HundredSharedCurvesRoundTrip) {
  TCurveDataListBase Src(nullptr);
  FillShared(Src, 5, 100);
  Src.AuxId = 5;
  Src.LinkText = "Device";
  Src.Title = "Title\r\n";
  Src.OriginInfo = "from a file";
  const auto Bytes = SaveBytes(Src);

  // The same bytes are loaded both ways. With KeepIds the list takes over Id, AuxId, link text and
  // the ids of the curves; without it, the list keeps its own and the curves get new ones. Title,
  // origin and creation time are taken in both cases.
  for (bool KeepIds : {false, true}) {
    TCurveDataListBase Dst(nullptr);
    Dst.LinkText = "mine";
    const int64_t OwnId = Dst.Id;
    LoadBytes(Dst, Bytes, KeepIds);
    // A curve on a shared abscissa is stored with the header of that array but no data. It has to
    // be pointed at Dst's block before any of its x values is read.
    Dst.ApplySharedSettings();
    ASSERT_EQ(Dst.GetCount(), 100);
    ASSERT_NE(Dst.SharedAbscissa.Data, nullptr);
    EXPECT_NE(Dst.SharedAbscissa.Data, Src.SharedAbscissa.Data);
    EXPECT_TRUE(Dst.HasSharedAbscissa());
    for (int32_t i = 0; i < 100; ++i) {
      const TCurveDataGraph* C = Dst.GetCurve(i);
      ASSERT_EQ(C->Abscissa.Data, Dst.SharedAbscissa.Data);
      ASSERT_EQ(C->Count, 5);
      TComplex V;
      C->GetPoint(4, V);
      ASSERT_EQ(V.Re, i * 100.0 + 4);
      // StoredId follows the id the curve ends up with, also when that is a new one.
      EXPECT_EQ(C->StoredId, C->Id);
      EXPECT_EQ(C->Id == Src.GetCurve(i)->Id, KeepIds);
    }
    EXPECT_EQ(Dst.GetFirstX(4), 5.0);
    EXPECT_EQ(Dst.Title, "Title\r\n");
    EXPECT_EQ(Dst.OriginInfo, "from a file");
    EXPECT_EQ(Dst.Created, Src.Created);
    EXPECT_EQ(Dst.Id, KeepIds ? Src.Id : OwnId);
    EXPECT_EQ(Dst.AuxId, KeepIds ? 5 : 0);
    EXPECT_EQ(Dst.LinkText, KeepIds ? "Device" : "mine");
  }
}

TEST(CurveListBlock, AssignCopiesThroughTheBlock) {
  TCurveDataListBase Src(nullptr);
  FillShared(Src, 3, 4, true);
  Src.LinkText = "L";
  TCurveDataListBase Dst(nullptr);
  Dst.Add(OwnCurve({1, 2}));
  // Replaces the curve that Dst already holds, although loading into a filled list is refused. Id
  // and link text do not come along, as in a load without KeepIds.
  Dst.Assign(Src);
  ASSERT_EQ(Dst.GetCount(), 4);
  EXPECT_TRUE(Dst.IsAllComplex());
  EXPECT_EQ(Dst.GetCurve(3)->Abscissa.Data, Dst.SharedAbscissa.Data);
  EXPECT_NE(Dst.Id, Src.Id);
  EXPECT_TRUE(Dst.LinkText.empty());
  TComplex V;
  Dst.GetItemPoint(2, 3, V);
  EXPECT_EQ(V.Re, 302.0);
  EXPECT_EQ(V.Im, -2.0);
}

TEST(CurveListBlock, TakeContentsHandsTheCurvesOverWithoutCopyingAndKeepsIdentities) {
  FakeGraph SrcOwner, DstOwner;
  TCurveDataListBase Src(&SrcOwner);
  FillShared(Src, 3, 4, true);
  Src.Title = "Made aside";
  Src.History = "H";
  Src.LinkText = "L";
  TCurveDataListBase Dst(&DstOwner);
  Dst.LinkText = "mine";
  TCurveDataGraph* Former = Dst.Add(OwnCurve({1, 2}));
  // OwnCurve makes curves without an owner, so it is set by hand here. Otherwise the change to the
  // source's owner further down would not show.
  Former->Owner = &DstOwner;
  const int64_t SrcId = Src.Id, DstId = Dst.Id;
  // The addresses are noted before the handover; comparing them afterwards is what proves that
  // neither curves nor abscissa were copied.
  const double* Block = Src.SharedAbscissa.Data;
  std::vector<TCurveDataGraph*> Moved;
  Src.AddToList(Moved);

  Dst.TakeContents(Src);
  ASSERT_EQ(Dst.GetCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Dst.GetCurve(i), Moved[size_t(i)]);  // the same objects: nothing copied
    EXPECT_EQ(Dst.GetCurve(i)->Owner, &DstOwner);
    EXPECT_EQ(Dst.GetCurve(i)->Abscissa.Data, Block);
  }
  EXPECT_EQ(Dst.SharedAbscissa.Data, Block);
  EXPECT_EQ(Dst.Title, "Made aside");
  EXPECT_EQ(Dst.History, "H");
  EXPECT_EQ(Dst.Id, DstId);
  EXPECT_EQ(Dst.LinkText, "mine");
  TComplex V;
  Dst.GetItemPoint(2, 3, V);
  EXPECT_EQ(V.Re, 302.0);
  // The source is left with the former curve, for its owner.
  ASSERT_EQ(Src.GetCount(), 1);
  // The two lists exchange their curves, so the former one is not destroyed inside TakeContents.
  // Its owner changes with it, while Id and link text stay with each list.
  EXPECT_EQ(Src.First(), Former);
  EXPECT_EQ(Former->Owner, &SrcOwner);
  EXPECT_FALSE(Src.HasSharedAbscissa());
  EXPECT_EQ(Src.Id, SrcId);
  EXPECT_EQ(Src.LinkText, "L");
}

TEST(CurveListBlock, AssignInSlicesCopiesAsAssignAndNoticesCurvesExchangedMeanwhile) {
  TCurveDataListBase Src(nullptr);
  FillShared(Src, 5, 6, true);
  Src.Title = "Balloon";
  TCurveDataListBase Whole(nullptr), Sliced(nullptr);
  Whole.Assign(Src);
  ASSERT_TRUE(Sliced.AssignInSlices(Src));
  ASSERT_EQ(Sliced.GetCount(), Whole.GetCount());
  EXPECT_NE(Sliced.SharedAbscissa.Data, Src.SharedAbscissa.Data);
  EXPECT_EQ(Sliced.Title, "Balloon");
  for (int32_t i = 0; i < Whole.GetCount(); ++i) {
    EXPECT_EQ(Sliced.GetCurve(i)->Abscissa.Data, Sliced.SharedAbscissa.Data);
    // The copies are curves in their own right with new ids. Their x values come from a block of
    // the new list, so the source may change or go afterwards.
    EXPECT_NE(Sliced.GetCurve(i)->Id, Src.GetCurve(i)->Id);
    for (int32_t p = 0; p < 5; ++p) {
      TComplex A, B;
      Whole.GetItemPoint(p, i, A);
      Sliced.GetItemPoint(p, i, B);
      EXPECT_EQ(A.Re, B.Re);
      EXPECT_EQ(A.Im, B.Im);
      EXPECT_EQ(Sliced.GetFirstX(p), Whole.GetFirstX(p));
    }
  }

  // Between two curves (where the abort checks are) the source's curves change order.
  int Checks = 0;
  {
    const TAbortScope Scope([&](int32_t, bool&) {
      // Exchanges two curves at the third check, in the middle of the copy. Going on by index
      // would then copy one curve twice and miss another, so the call has to report false and
      // leave it to the caller to try again.
      if (++Checks == 3) Src.Curves.Exchange(0, 4);
    });
    EXPECT_FALSE(Sliced.AssignInSlices(Src));
  }
  // A stop between two curves ends the copy.
  {
    const TAbortScope Scope([&](int32_t, bool& Abort) { Abort = true; });
    EXPECT_THROW(Sliced.AssignInSlices(Src), Exception);
  }
}

TEST(CurveListBlock, LoadingIntoAFilledListIsRefused) {
  TCurveDataListBase Src(nullptr);
  Src.Add(OwnCurve({1, 2}));
  const auto Bytes = SaveBytes(Src);
  TCurveDataListBase Dst(nullptr);
  TCurveDataGraph* Mine = Dst.Add(OwnCurve({4, 5, 6}));
  EXPECT_EQ(SystemErrorCode([&] { LoadBytes(Dst, Bytes, false); }), 224);
  ASSERT_EQ(Dst.GetCount(), 1);
  // The same object is still there, so the refusal comes before the list is emptied or changed.
  EXPECT_EQ(Dst.First(), Mine);
}

TEST(CurveListBlock, VersionOneKeepsDefaults) {
  // Both forms of the block are read: the current one with an end position, and the legacy one
  // that has the bare version number and no end to skip to.
  for (bool Legacy : {false, true}) {
  ByteBuilder B;
  B.Begin(1, Legacy);
  B.I64(11);
  B.I64(12);
  B.Str("T");
  B.Str("H");
  B.Str("E");
  B.Array(0, false, false, false, {});
  B.Zeros(16);
  B.Zeros(8);
  B.F64(0.5);
  B.F64(2.0);
  B.Bool(true);
  B.I32(0);
  B.End();
  TCurveDataListBase L(nullptr);
  // Holds a value beforehand because this block has no such field: the old text must not survive
  // the load. The link text, also absent from the block, is kept even with KeepIds.
  L.OriginInfo = "previous";
  L.LinkText = "kept";
  LoadBytes(L, B.Bytes, true);
  EXPECT_EQ(L.Id, 11);
  EXPECT_EQ(L.AuxId, 12);
  EXPECT_EQ(L.Title, "T");
  EXPECT_EQ(L.ExtraText, "E");
  EXPECT_TRUE(L.OriginInfo.empty());
  // Without a stored time the list takes the current date with the time of day cut off.
  EXPECT_EQ(L.Created, std::floor(NowDateTime()));
  EXPECT_EQ(L.LinkText, "kept");
  }
}

TEST(CurveList, ReallocatingTheSharedBlockMovesItsCurves) {
  TCurveDataListBase L(nullptr);
  FillShared(L, 50, 3);
  // The block shrinks from 50 points to 4 while three curves use it. They must move to the new
  // block, and their Count must drop to 4 at most, or they would read past its end.
  L.CreateCurves(4, 1, TDataKindRec{}, false, 0, 0);  // a second call on a filled list
  ASSERT_EQ(L.GetCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const TCurveDataGraph* C = L.GetCurve(i);
    EXPECT_EQ(C->Abscissa.Data, L.SharedAbscissa.Data);
    EXPECT_EQ(C->Abscissa.Count, 4);
    EXPECT_LE(C->Count, 4);
  }
  TComplex V;
  L.GetItemScaledValue(3, 0, false, V);
  EXPECT_EQ(V.Re, 3.0);  // values stay; the abscissa starts anew
  EXPECT_EQ(L.GetFirstRawX(3), 0.0);
  L.CheckCurves();
  TRange R;
  L.GetXRange(R);
  EXPECT_EQ(R, (TRange{0, 0}));
}

TEST(CurveListBlock, SharedCountThatDoesNotFitIsDamage) {
  TCurveDataListBase Src(nullptr);
  FillShared(Src, 5, 3);
  Src.GetCurve(1)->Abscissa.Count = 6;  // claims more than the block holds
  const auto Bytes = SaveBytes(Src);
  // Only the saved bytes are meant to be wrong, so the source gets its true count back at once.
  Src.GetCurve(1)->Abscissa.Count = 5;

  TCurveDataListBase Dst(nullptr);
  EXPECT_THROW(LoadBytes(Dst, Bytes, false), EStreamReadError);
  // A caller that links anyway gets the same error, never a pointer past the block.
  EXPECT_THROW(Dst.ApplySharedSettings(), EStreamReadError);
}

TEST(CurveListBlock, TruncatedOrDamagedBlocksFailCleanly) {
  TCurveDataListBase Src(nullptr);
  FillShared(Src, 4, 3);
  Src.Title = "A title";
  const auto Bytes = SaveBytes(Src);
  // Cuts the block after every possible byte, from nothing at all to all but the last one. Even a
  // missing trailer has to raise.
  for (size_t n = 0; n < Bytes.size(); ++n) {
    std::vector<uint8_t> Cut(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(n));
    TCurveDataListBase Dst(nullptr);
    EXPECT_THROW(LoadBytes(Dst, Cut, false), Exception) << n;
  }
  // Flipped bytes: either a clean load or the file-reading error, and a loaded list is usable.
  for (size_t n = 0; n < Bytes.size(); n += 3) {
    std::vector<uint8_t> Bad = Bytes;
    Bad[n] ^= 0xA5;
    TCurveDataListBase Dst(nullptr);
    try {
      LoadBytes(Dst, Bad, false);
      Dst.ApplySharedSettings();
      TRange R;
      Dst.GetXRange(R);
      for (int32_t i = 0; i < Dst.GetCount(); ++i) {
        TComplex V;
        // Walks over all the points a curve claims to have. A damaged Count that got through the
        // load would lead out of the arrays here, so loading must reject it.
        for (int32_t p = 0; p < Dst.GetCurve(i)->Count; ++p) Dst.GetItemScaledValue(p, i, false, V);
      }
    } catch (const Exception&) {
    }
  }
}

// ---------------------------------------------------------------------------
// Threads

TEST(CurveListThreads, WorkerAndMainThreadUnderTheLock) {
  TCurveDataListBase L(nullptr);
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    for (int32_t i = 0; i < 200; ++i) {
      // Taken anew in each round, so the main thread gets its turn in between. It is held until
      // the range is up to date, so the reader never meets a curve that is half filled.
      TGlobalLockGuard Lock;
      TCurveDataGraph* C = L.AddCurve(nullptr, 3, false, "w");
      C->AddPoint(i, 1, 0);
      C->AddPoint(i + 1, 2, 0);
      C->UpdateXRange();
      // True for i = 19, 39 and so on up to 199, ten times in all, which leaves 200 - 10 = 190
      // curves.
      if (i % 20 == 19) {
        // Walks and deletions of the caller's own go under the lock too.
        L.Curves.FreeAndDelete(0);
      }
    }
    Done = true;
  });
  int64_t Reads = 0;
  do {  // at least once: on a busy machine the worker may be done before this thread runs
    TRange R;
    // No guard is taken on this side: each of these calls has to take the lock itself while the
    // worker adds and deletes curves.
    L.GetXRange(R);
    L.HasValidCurve(true);
    L.GetValueRange(bt_Real, false, R);
    L.FindByStamp(42);
    L.IsAllScalar();
    ++Reads;
  } while (!Done);
  Worker.join();
  EXPECT_EQ(L.GetCount(), 190);
  EXPECT_GT(Reads, 0);
}

TEST(CurveListThreads, LockIsReleasedWhenAnExceptionPasses) {
  TCurveDataListBase L(nullptr);
  FillShared(L, 3, 2);
  EXPECT_EQ(SystemErrorCode([&] { L.Add(OwnCurve({1, 2})); }), 359);
  // Another thread has to try, since this one might get the lock again even if the refused Add had
  // left it held.
  auto F = std::async(std::launch::async, [&] {
    TGlobalLockGuard Lock;
    return L.GetCount();
  });
  // A lock left held would keep the other thread waiting for ever.
  ASSERT_EQ(F.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(F.get(), 2);
}

}  // namespace
}  // namespace kelo
