// The curve's memory model: allocation, writing points, sharing the abscissa,
// emptying, copying and identity.
#include <gtest/gtest.h>

#include "curvedata/model/curve.h"
#include "curvedata/model/tests/support/curve_fixtures.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"

namespace kelo {
namespace {

using testsupport::SystemErrorCode;

// Returns the point by value, so that a read can stand inside an expectation instead of needing a
// variable for the out-parameter of GetPoint.
TComplex PointOf(const TCurveDataBase& C, int32_t i) {
  TComplex V;
  C.GetPoint(i, V);
  return V;
}

TEST(CurveMemory, NewCurveHasStampDefaultsAndZeroedBlocks) {
  TCurveDataBase Empty;
  EXPECT_EQ(Empty.Abscissa.Data, nullptr);
  EXPECT_EQ(Empty.Values.Data, nullptr);
  EXPECT_EQ(Empty.Count, 0);
  EXPECT_EQ(Empty.StoredId, Empty.Id);

  TCurveDataBase C(4, true);
  // Stamps come from a counter that steps by one for a new curve. The comparison holds because no
  // other curve is constructed between Empty and C; a curve added in between would break it.
  EXPECT_EQ(C.Id, Empty.Id + 1);
  EXPECT_TRUE(C.IsComplex());
  EXPECT_EQ(C.Abscissa.Count, 4);
  EXPECT_EQ(C.Values.Count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(C.Abscissa.Data[i], 0.0);
    EXPECT_EQ(PointOf(C, i), TComplex{});
  }
  EXPECT_EQ(C.Scaling, TCurveScalingRec{});
  EXPECT_EQ(C.ExtParams.YParamIndex, 2);
  EXPECT_GT(C.ExtParams.Date, 40000.0);  // the creation time, not zero
}

TEST(CurveMemory, AddPointFillsToCapacityThenRaises612) {
  TCurveDataBase None;
  // A curve without blocks has capacity 0, so the first point is already one too many. The refused
  // point must not be counted either.
  EXPECT_EQ(SystemErrorCode([&] { None.AddPoint(1, 2, 3); }), 612);
  EXPECT_EQ(None.Count, 0);

  TCurveDataBase C(3, false);
  // Writes (0, 0), (1, 10) and (2, 20). The imaginary part of 99 is passed to show that a real
  // curve drops it.
  for (int i = 0; i < 3; ++i) C.AddPoint(i, 10.0 * i, 99.0);
  EXPECT_EQ(C.Count, 3);
  EXPECT_EQ(SystemErrorCode([&] { C.AddPoint(5, 5, 5); }), 612);
  EXPECT_EQ(C.Count, 3);
  EXPECT_EQ(PointOf(C, 2), (TComplex{20.0, 0.0}));  // Im ignored on a real curve
  EXPECT_EQ(C.GetRawX(2), 2.0);
}

TEST(CurveMemory, IndexErrorsLeaveTheCurveUnchanged) {
  TCurveDataBase C(2, true);
  C.SetPoint(1, 7.0, 1.0, -1.0);
  struct Case {
    std::function<void()> Call;
    int32_t Code;
  };
  // The indices lie just below and just above the valid 0 .. 1. The limit is the capacity of 2,
  // since Count is still 0 here. SetPoint and SetValue report different codes for the same
  // mistake, so callers can't treat them alike.
  const Case cases[] = {
      {[&] { C.SetPoint(-1, 0, 0, 0); }, 612},
      {[&] { C.SetPoint(2, 0, 0, 0); }, 612},
      {[&] { C.SetValue(2, 0, 0); }, 685},
      {[&] { C.SetValue(-1, 0, 0); }, 685},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemErrorCode(c.Call), c.Code);
  // Point 1 still holds what was written before the refused calls, both value and abscissa.
  EXPECT_EQ(PointOf(C, 1), (TComplex{1.0, -1.0}));
  EXPECT_EQ(C.GetRawX(1), 7.0);
  C.SetValueC(0, {3.0, 4.0});
  EXPECT_EQ(PointOf(C, 0), (TComplex{3.0, 4.0}));
  EXPECT_EQ(C.Count, 0);  // writing points by index does not count them
}

TEST(CurveMemory, ChangedTrimsBothArraysToCount) {
  TCurveDataBase C(10, true);
  C.AddPoint(1, 1, 1);
  C.AddPoint(2, 2, 2);
  // Set by hand so that the reset is visible: Changed drops the stored range, and UpdateXRange has
  // to be called again before the range is used.
  C.XRange = {1, 2};
  C.Changed();
  EXPECT_EQ(C.Abscissa.Count, 2);
  EXPECT_EQ(C.Values.Count, 2);
  EXPECT_EQ(C.XRange, TRange{});
  // Trimming from 10 points to 2 keeps the contents of the points that were counted.
  EXPECT_EQ(PointOf(C, 1), (TComplex{2, 2}));
  EXPECT_EQ(C.GetRawX(1), 2.0);
}

TEST(CurveMemory, InitKeepsOrChangesCapacityAndComplexity) {
  TCurveDataBase C(3, false);
  for (int i = 0; i < 3; ++i) C.AddPoint(i + 1, i + 1, 0);
  // A negative argument means "keep": the capacity stays 3 and the curve stays real. Only the
  // contents go, so point 2, which held 3, reads 0 afterwards. It can be read although Count is 0,
  // because reading by index is limited by the capacity.
  C.Init(-1, -1);
  EXPECT_EQ(C.Count, 0);
  EXPECT_EQ(C.Values.Count, 3);
  EXPECT_FALSE(C.IsComplex());
  EXPECT_EQ(C.GetRawX(2), 0.0);
  EXPECT_EQ(PointOf(C, 2).Re, 0.0);

  C.Init(-1, 1);  // same capacity, now complex: the block grows to 16 bytes a point
  EXPECT_TRUE(C.IsComplex());
  EXPECT_EQ(C.Values.Count, 3);
  // Writes the imaginary part of the last point. At 8 bytes a point the block would end after 24
  // bytes, while this point lies in bytes 32 to 47, so a block that had not grown would be
  // overrun.
  C.SetPoint(2, 1.0, 5.0, 6.0);
  EXPECT_EQ(PointOf(C, 2), (TComplex{5.0, 6.0}));

  C.Init(5, 0);
  EXPECT_FALSE(C.IsComplex());
  EXPECT_EQ(C.Abscissa.Count, 5);
  EXPECT_EQ(C.Values.Count, 5);

  C.Init(-7, 1);  // an odd capacity with a new complexity still reallocates
  EXPECT_TRUE(C.IsComplex());
  // Index 4 is accepted because the negative capacity kept the 5 points of the previous Init.
  C.SetPoint(4, 1.0, 2.0, 3.0);
  EXPECT_EQ(PointOf(C, 4), (TComplex{2.0, 3.0}));
}

TEST(CurveMemory, InitForOverwriteReusesBlocksAndZeroTailClearsTheRest) {
  TCurveDataBase C(4, true);
  for (int i = 0; i < 4; ++i) C.AddPoint(i + 1, 7.0, 8.0);
  // Remembered to tell a reused block from a new one. The pointer is just compared, not read
  // through, after the next call.
  const double* OldValues = C.Values.Data;
  C.InitForOverwrite(4, true);  // same size: the block stays, old contents too
  EXPECT_EQ(C.Count, 0);
  EXPECT_EQ(C.Values.Data, OldValues);
  // One point is written again, so Count is 1 and ZeroTail has to clear points 1 to 3 while
  // leaving point 0 alone. Without that call the old 7 and 8 could still be read there.
  C.AddPoint(1.0, 2.0, 3.0);
  C.ZeroTail();
  EXPECT_EQ(PointOf(C, 0), (TComplex{2.0, 3.0}));
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(C.GetRawX(i), 0.0) << i;
    EXPECT_EQ(PointOf(C, i), (TComplex{})) << i;
  }
  C.InitForOverwrite(4, false);  // real now: half the bytes, a new block
  C.ZeroTail();
  EXPECT_FALSE(C.IsComplex());
  EXPECT_EQ(C.Values.Count, 4);
  EXPECT_EQ(PointOf(C, 3).Re, 0.0);
  // Asking for 0 points gives the block back. ZeroTail is then called on a curve without blocks
  // and must simply do nothing.
  C.InitForOverwrite(0, false);
  EXPECT_EQ(C.Values.Data, nullptr);
  C.ZeroTail();
  // A result of a few MB (a spectrum of 2^19 bins) lies on huge-page
  // boundaries, so the transforms that stride across it run on huge pages.
  C.InitForOverwrite(1 << 19, true);
  // 2^19 complex points of 16 bytes make 8 MiB; the address has to be a multiple of 2 MiB.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(C.Values.Data) % (size_t{2} << 20), 0u);
  C.InitForOverwrite(0, false);
}

TEST(CurveSharing, SetAbscissaLinksAndAllocatesValues) {
  std::vector<double> X{1.0, 2.0, 3.0};
  // The record merely points into X, which stays the owner. X must therefore outlive the curves
  // that link to it and must not be resized meanwhile.
  TCurveArrayRec Shared;
  Shared.Count = 3;
  Shared.Data = X.data();

  TCurveDataBase C(5, false);
  // Capacity and complexity both change: the 5 real points give way to the 3 of the shared record,
  // with newly allocated complex values.
  C.SetAbscissa(Shared, true, false);
  EXPECT_TRUE(C.IsAbscissaSharedWith(Shared));
  EXPECT_TRUE(C.IsComplex());
  EXPECT_EQ(C.Values.Count, 3);
  EXPECT_EQ(C.Count, 0);
  EXPECT_EQ(X, (std::vector<double>{1.0, 2.0, 3.0}));  // untouched by allocation

  C.AddPoint(9.0, 1.0, 2.0);  // writes through to the shared block
  EXPECT_EQ(X[0], 9.0);

  // Emptying and trimming never touch the shared block.
  C.Init(10, 0);
  EXPECT_TRUE(C.IsComplex());  // ignored on a shared curve
  EXPECT_EQ(X[0], 9.0);
  // Init has set Count back to 0, so this point lands at index 0 and replaces the 9.0 in X by 9.5.
  C.AddPoint(9.5, 0, 0);
  // With one point counted, the curve's own values shrink to 1, but the abscissa pointer stays,
  // since the block belongs to X.
  C.Changed();
  EXPECT_EQ(C.Abscissa.Data, X.data());
  EXPECT_EQ(C.Values.Count, 1);

  // Detaching leaves the curve with neither abscissa nor values. X keeps the 9.5 that was written
  // through the link.
  C.SetAbscissa(Shared, false, true);  // detach
  EXPECT_FALSE(C.Abscissa.Shared);
  EXPECT_EQ(C.Abscissa.Data, nullptr);
  EXPECT_EQ(C.Values.Count, 0);
  EXPECT_EQ(X[0], 9.5);
}

TEST(CurveSharing, ShareAbscissaChecksTheCount) {
  std::vector<double> X{1.0, 2.0, 3.0};
  TCurveArrayRec Shared;
  Shared.Count = 3;
  Shared.Data = X.data();

  TCurveDataBase C(4, false);
  // The own abscissae are all 0, so a nonzero one read after sharing must come from the shared
  // block.
  C.AddPoint(0, 1, 0);
  C.AddPoint(0, 2, 0);
  // Two counted points don't match three abscissae. The call is refused before anything is
  // changed, and the third point added below makes the same call succeed with the values kept.
  EXPECT_EQ(SystemErrorCode([&] { C.ShareAbscissa(Shared); }), 577);
  EXPECT_FALSE(C.Abscissa.Shared);
  EXPECT_EQ(C.Count, 2);
  C.AddPoint(0, 3, 0);
  C.ShareAbscissa(Shared);
  EXPECT_TRUE(C.IsAbscissaSharedWith(Shared));
  EXPECT_EQ(C.Values.Count, 3);
  EXPECT_EQ(C.GetRawX(1), 2.0);
  EXPECT_EQ(PointOf(C, 2).Re, 3.0);

  // A count without a block is refused with the same code as a count that doesn't match.
  TCurveArrayRec Broken;
  Broken.Count = 3;  // no block
  TCurveDataBase D(3, false);
  EXPECT_EQ(SystemErrorCode([&] { D.SetAbscissa(Broken, false, false); }), 577);
}

TEST(CurveSharing, DestroyingSharersLeavesTheBlockToItsOwner) {
  std::vector<double> X{1.0, 2.0};
  TCurveArrayRec Shared;
  Shared.Count = 2;
  Shared.Data = X.data();
  {
    TCurveDataBase A, B;
    A.SetAbscissa(Shared, false, false);
    B.SetAbscissa(Shared, false, false);
    // Emptying a sharer explicitly must release its own values and leave the shared abscissa
    // alone, just as the destructors do at the end of this scope.
    A.Allocate(0);
  }  // a free of X.data() would be caught by the sanitizer build
  EXPECT_EQ(X[1], 2.0);
}

TEST(CurveCopy, AssignWithAndWithoutOwnAbscissa) {
  std::vector<double> X{1.0, 2.0, 3.0};
  TCurveArrayRec Shared;
  Shared.Count = 3;
  Shared.Data = X.data();
  TCurveDataBase Src;
  Src.SetAbscissa(Shared, true, false);
  // The abscissae are written through the link onto themselves, so X doesn't change.
  for (int i = 0; i < 3; ++i) Src.AddPoint(X[i], i, -i);
  Src.SetUserParam("u", 3)[2] = 7;
  Src.LinkName = "L";

  TCurveDataBase Own;
  Own.Assign(Src, true, false);
  EXPECT_FALSE(Own.Abscissa.Shared);
  EXPECT_NE(Own.Abscissa.Data, X.data());
  EXPECT_EQ(Own.GetRawX(2), 3.0);
  EXPECT_EQ(Own.Count, 3);
  EXPECT_EQ(PointOf(Own, 2), (TComplex{2, -2}));
  EXPECT_EQ(Own.UserParam, Src.UserParam);
  EXPECT_EQ(Own.LinkName, "L");
  EXPECT_NE(Own.Id, Src.Id);
  // The copy has an identity of its own, and StoredId remembers which curve it came from.
  EXPECT_EQ(Own.StoredId, Src.Id);

  TCurveDataBase Linked;
  Linked.Assign(Src, false, false);
  EXPECT_TRUE(Linked.IsAbscissaSharedWith(Shared));
  EXPECT_EQ(Linked.GetRawX(1), 2.0);

  // A curve with an own abscissa copies it in every case.
  TCurveDataBase Plain(2, false);
  Plain.AddPoint(5, 6, 0);
  // Starts larger, complex and with a user parameter, so that anything Assign fails to replace
  // would show in the copy.
  TCurveDataBase Copy(7, true);
  Copy.SetUserParam("gone", 100);
  Copy.Assign(Plain, false, false);
  EXPECT_FALSE(Copy.Abscissa.Shared);
  EXPECT_NE(Copy.Abscissa.Data, Plain.Abscissa.Data);
  EXPECT_FALSE(Copy.IsComplex());
  EXPECT_EQ(Copy.Count, 1);
  EXPECT_EQ(Copy.UserParam.Size, 0);
  EXPECT_TRUE(Copy.UserParam.Name.empty());

  Copy.Assign(Copy, true, false);  // self-assignment keeps the curve
  EXPECT_EQ(Copy.Count, 1);
}

TEST(CurveIdentity, LoadKeepsOrRenewsTheStamp) {
  TCurveDataBase A;
  TQStreamer S = TQStreamer::CreateInMemory();
  A.SaveToStream(S);
  for (bool KeepId : {false, true}) {
    S.Rewind();
    TCurveDataBase B;
    // Taken before loading, because with KeepId the load replaces the stamp of B by that of A.
    const int64_t Fresh = B.Id;
    B.LoadFromStream(S, KeepId);
    EXPECT_EQ(B.StoredId, A.Id);
    EXPECT_EQ(B.Id, KeepId ? A.Id : Fresh);
    B.ResetStoredId();
    EXPECT_EQ(B.StoredId, B.Id);
  }
}

TEST(CurveKind, LevelFlagsSameKindAndTakeScaling) {
  TCurveDataBase A(0, true), B(0, true);
  // Pairs of a level type and whether it counts as power. The two queries below must give opposite
  // answers for each type in the list.
  const std::pair<int32_t, bool> power[] = {
      {dbl_Peak, false},       {dbl_Rms, false},         {dbl_Power, true},
      {dbl_SoundPressure, false}, {dbl_SoundPower, true}, {dbl_Impedance10, true},
      {dbl_Impedance20, false},   {dbl_Intensity1m, true}};
  for (auto [type, isPower] : power) {
    A.SetLevelType(type);
    EXPECT_EQ(A.IsPowerLevel(), isPower) << type;
    EXPECT_EQ(A.IsAmplitudeLevel(), !isPower) << type;
  }
  A.SetDomainLevelUnits({dom_Frequency, dbl_SoundPressure, 1.0}, ut_Frequency, ut_Pressure);
  B.SetDomainLevelUnits({dom_Frequency, dbl_SoundPressure, 1.0}, ut_Frequency, ut_Pressure);
  EXPECT_TRUE(A.HasSameKind(B));
  EXPECT_NEAR(A.GetLevelOffsetDB(), -90.969, 1e-3);
  // A difference in the seventh decimal place already makes another kind, so the reference isn't
  // compared with a coarse tolerance. It is set back to 1.0 next, so that the phase flag alone
  // decides the following comparison.
  B.Scaling.LevelRef = 1.0000001;
  EXPECT_FALSE(A.HasSameKind(B));
  B.Scaling.LevelRef = 1.0;
  B.SetContinuousPhase(true);
  EXPECT_FALSE(A.HasSameKind(B));
  EXPECT_TRUE(B.IsPolarComplex());

  A.Scaling.ValueFactor = 3.0;
  A.Scaling.Amplification = {true, 2.0, 1.0, 0.5};
  TCurveScalingRec Out;
  // Moves the factors out: Out receives them and the curve returns to neutral values, so the same
  // scaling isn't applied twice. Level type and domain describe the curve and stay with it.
  A.TakeScaling(Out);
  EXPECT_EQ(Out.ValueFactor, 3.0);
  EXPECT_EQ(Out.Amplification.Factor, 2.0);
  EXPECT_EQ(A.Scaling.ValueFactor, 1.0);
  EXPECT_FALSE(A.Scaling.Amplification.Active);
  EXPECT_EQ(A.Scaling.LevelType, dbl_SoundPressure);
  EXPECT_EQ(A.Scaling.Domain, dom_Frequency);
}

TEST(CurveKind, ParamValueFollowsTheParameterIndex) {
  TCurveDataBase C;
  // Slot i holds i + 1, so a wrong slot gives a wrong number. Index 5 lies past these five slots
  // and selects the date instead.
  C.ExtParams.ParamValues = {1, 2, 3, 4, 5};
  for (int32_t i = 0; i < 5; ++i) {
    C.ExtParams.YParamIndex = i;
    C.UpdateParamValue();
    EXPECT_EQ(C.ParamValue, i + 1.0);
  }
  C.ExtParams.YParamIndex = 5;
  C.ExtParams.Date = 45000.25;
  C.UpdateParamValue();
  EXPECT_EQ(C.ParamValue, 45000.25);
  C.ExtParams.YParamIndex = 1;
  // The opposite direction: the value is set on the curve and StoreParamValue writes it back into
  // the slot that YParamIndex selects, here slot 1.
  C.SetParamValue(-8.0);
  C.StoreParamValue();
  EXPECT_EQ(C.ExtParams.ParamValues[1], -8.0);
  C.ExtParams.YParamIndex = 99;  // damaged index: nothing happens
  C.StoreParamValue();
  C.UpdateParamValue();
  EXPECT_EQ(C.ParamValue, -8.0);
}

TEST(CurveReadOut, UpdateXRangeSortsAnOwnAbscissa) {
  TCurveDataBase C(4, true);
  const double xs[] = {3, 1, 4, 2};
  // Both value parts are derived from x, so a point whose value did not move along with its
  // abscissa during sorting would be noticed.
  for (double x : xs) C.AddPoint(x, x * 10, -x);
  EXPECT_TRUE(C.UpdateXRange());
  EXPECT_EQ(C.XRange, (TRange{1, 4}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(C.GetRawX(i), i + 1.0);
    EXPECT_EQ(PointOf(C, i), (TComplex{(i + 1) * 10.0, -(i + 1.0)}));
  }
  TComplex V;
  // Halfway between the points 1 and 2, so the parts are the means of 10 and 20 and of -1 and -2.
  // Beyond the ends, the first argument chooses between zero and the value of the nearest end
  // point.
  C.GetValueAt(false, V, 1.5);
  EXPECT_EQ(V, (TComplex{15, -1.5}));
  C.GetValueAt(false, V, 5);
  EXPECT_EQ(V, TComplex{});
  C.GetValueAt(true, V, 5);
  EXPECT_EQ(V, (TComplex{40, -4}));
  C.GetValueAt(true, V, 0);
  EXPECT_EQ(V, (TComplex{10, -1}));
  // Shown abscissae are 2 * raw + 1 from here on, and GetValueAt takes a shown one: 4.0 leads back
  // to (4 - 1) / 2 = 1.5.
  C.Scaling.XScaling = {true, 2.0, 1.0};
  C.GetValueAt(false, V, 4.0);  // raw 1.5
  EXPECT_EQ(V, (TComplex{15, -1.5}));
}

}  // namespace
}  // namespace kelo
