// The stored curve block: exact bytes, old versions with their conversions,
// newer blocks, damaged blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "curvedata/model/curve.h"
#include "curvedata/model/tests/curve_bytes.h"
#include "foundation/stream/streamer.h"
#include "foundation/stream/tests/stream_test_util.h"

namespace kelo {
namespace {

using testing_bytes::BuildCurveBlock;
using testing_bytes::ByteBuilder;
using testing_bytes::CurveFields;

// A curve whose every stored field differs from its default, matching F.
void FillCurve(TCurveDataBase& C, const CurveFields& F) {
  // The fields must describe the same curve that BuildCurveBlock writes from F, because tests
  // compare the saved bytes of this curve with the bytes built from F.
  C.Id = F.Stamp;
  C.Init(F.ValCapacity, F.ValComplex ? 1 : 0);
  // Values is read as pairs, real then imaginary part, so F must hold 2 * Count numbers even for a
  // real curve. Point 2 takes Values[4] and Values[5]. The record from OldFields has one number
  // per point and would be read past its end here.
  for (int i = 0; i < F.Count; ++i)
    C.AddPoint(F.Abscissa[i], F.Values[2 * i], F.Values[2 * i + 1]);
  C.CircularCompleted = F.CircularCompleted;
  C.Aborted = F.Aborted;
  C.Scaling.Domain = F.Domain;
  C.Scaling.LevelType = F.LevelType;
  C.Scaling.LevelRef = F.LevelRef;
  C.Scaling.ValueFactor = F.ValueFactor;
  // The active flags set here and in the next two records are not stored in the block. They are
  // true so that they match what loading recomputes from the values, which the comparison of
  // Scaling in the round trip relies on.
  C.Scaling.PhaseCorrection = {true, F.InvertPhase, F.Delay, F.Distance, F.PhaseOffset};
  C.Scaling.Amplification = {true, F.Factor, F.GainDB, F.Offset};
  C.Scaling.XScaling = {true, F.Stretch, F.Shift};
  C.XUnit = F.XUnit;
  C.YUnit = F.YUnit;
  C.XRange = {F.XMin, F.XMax};
  C.ValueRange = {F.VMin, F.VMax};
  C.ParamValue = F.ParamValue;
  C.ProcSlot = F.ProcSlot;
  C.Reserved2 = F.Int2;
  C.Reserved3 = F.Int3;
  C.LegendOrder = F.LegendOrder;
  C.ExtParams.CoordSystem = F.CoordSystem;
  C.ExtParams.YParamIndex = F.YParamIndex;
  for (int i = 0; i < 5; ++i) C.ExtParams.ParamValues[i] = F.Params[i];
  C.ExtParams.DrvIsRms = F.DrvIsRms;
  C.ExtParams.FrontDirection = {F.Front[0], F.Front[1], F.Front[2]};
  C.ExtParams.TopDirection = {F.Top[0], F.Top[1], F.Top[2]};
  C.ExtParams.Date = F.Date;
  C.LinkName = F.LinkName;
  // SetUserParam returns the buffer that the copy fills, so UserBlock must not be longer than
  // UserSize. With a size of 0 the block has to be empty too, and then nothing is written through
  // p.
  uint8_t* p = C.SetUserParam(F.UserName, F.UserSize);
  std::copy(F.UserBlock.begin(), F.UserBlock.end(), p);
}

CurveFields FullFields() {
  CurveFields F;
  F.LevelType = dbl_SoundPressure;
  F.OldAcoustic = true;
  F.OldPower = false;
  F.OldImpedance = false;
  F.LevelRef = 2.0;
  F.OldRefIsOne = false;
  return F;
}

std::vector<uint8_t> SavedBytes(const TCurveDataBase& C) {
  TQStreamer S = TQStreamer::CreateInMemory();
  C.SaveToStream(S);
  return testing::Contents(S);
}

// Loads a block into a fresh curve; returns the streamer state for checks.
struct Loaded {
  // Position equal to Size means the load consumed exactly what was given. A smaller value shows
  // how many bytes were left behind the block.
  bool NewerData = false;
  int64_t Position = 0;
  int64_t Size = 0;
};
// With KeepId false the curve gets a fresh Id and the stamp from the block is found only in
// StoredId. With true both hold the stamp, which tests need when they compare saved bytes, because
// the Id is written as the stamp.
Loaded LoadBytes(TCurveDataBase& C, const std::vector<uint8_t>& Bytes, bool KeepId = false) {
  TQStreamer S = TQStreamer::CreateInMemory(Bytes);
  C.LoadFromStream(S, KeepId);
  return {S.NewerData, S.GetPosition(), S.GetSize()};
}

// The expected bytes come from the test's own builder and not from a load, so a changed order,
// width or value is caught even if reader and writer were changed together.
TEST(CurveBlock, Version13BytesEqualTheFieldByFieldLayout) {
  CurveFields F = FullFields();
  TCurveDataBase C;
  FillCurve(C, F);
  ByteBuilder B;
  BuildCurveBlock(B, 13, F);
  EXPECT_EQ(SavedBytes(C), B.Bytes);
}

TEST(CurveBlock, LegacyFlagsAreWrittenFromTheLevelType) {
  struct Case {
    int32_t Type;
    double Ref;
    bool Power, Impedance, Acoustic, RefIsOne;
  };
  // Reference 1.0 sets the last flag whatever the type, as the rows show: dbl_Impedance20 with 3.0
  // gives impedance true and the last flag false. The sound power and intensity rows need the
  // power and acoustic flags together.
  const Case cases[] = {
      {dbl_Peak, 1.0, false, false, false, true},
      {dbl_Power, 1.0, true, false, false, true},
      {dbl_SoundPressure, 0.5, false, false, true, false},
      {dbl_SoundPower, 1.0, true, false, true, true},
      {dbl_Impedance10, 1.0, false, true, false, true},
      {dbl_Impedance20, 3.0, false, true, false, false},
      {dbl_Intensity1m, 1.0, true, false, true, true},
  };
  for (const Case& c : cases) {
    // An empty curve without user data keeps the block down to the fields under test. Counts,
    // capacities and vectors are cleared together because the builder and FillCurve both work from
    // them.
    CurveFields F;
    F.Count = 0;
    F.AbsCapacity = F.ValCapacity = 0;
    F.Abscissa.clear();
    F.Values.clear();
    F.UserSize = 0;
    F.UserBlock.clear();
    F.UserName.clear();
    F.LevelType = c.Type;
    F.LevelRef = c.Ref;
    F.OldPower = c.Power;
    F.OldImpedance = c.Impedance;
    F.OldAcoustic = c.Acoustic;
    F.OldRefIsOne = c.RefIsOne;
    TCurveDataBase C;
    FillCurve(C, F);
    ByteBuilder B;
    BuildCurveBlock(B, 13, F);
    EXPECT_EQ(SavedBytes(C), B.Bytes) << "level type " << c.Type;
  }
}

TEST(CurveBlock, RoundTripKeepsEveryField) {
  CurveFields F = FullFields();
  TCurveDataBase A;
  FillCurve(A, F);
  TCurveDataBase B;
  Loaded L = LoadBytes(B, SavedBytes(A));
  EXPECT_FALSE(L.NewerData);
  EXPECT_EQ(L.Position, L.Size);
  EXPECT_EQ(B.StoredId, A.Id);
  EXPECT_NE(B.Id, A.Id);
  EXPECT_EQ(B.Count, 3);
  EXPECT_TRUE(B.IsComplex());
  for (int i = 0; i < 3; ++i) {
    TComplex V;
    B.GetPoint(i, V);
    EXPECT_EQ(B.GetRawX(i), F.Abscissa[i]);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside TComplex{...} would otherwise split the macro argument.
    EXPECT_EQ(V, (TComplex{F.Values[2 * i], F.Values[2 * i + 1]}));
  }
  EXPECT_EQ(B.Scaling, A.Scaling);  // active flags recomputed to the same values
  EXPECT_EQ(B.ExtParams, A.ExtParams);
  EXPECT_EQ(B.UserParam, A.UserParam);
  EXPECT_EQ(B.LinkName, A.LinkName);
  EXPECT_EQ(B.XRange, A.XRange);
  EXPECT_EQ(B.ValueRange, A.ValueRange);
  EXPECT_EQ(B.ParamValue, A.ParamValue);
  EXPECT_EQ(B.XUnit, A.XUnit);
  EXPECT_EQ(B.YUnit, A.YUnit);
  EXPECT_EQ(B.ProcSlot, A.ProcSlot);
  EXPECT_EQ(B.Reserved2, A.Reserved2);
  EXPECT_EQ(B.Reserved3, A.Reserved3);
  EXPECT_EQ(B.LegendOrder, A.LegendOrder);
  EXPECT_EQ(B.CircularCompleted, A.CircularCompleted);
  EXPECT_EQ(B.Aborted, A.Aborted);
  // Saving the loaded curve again gives the same bytes, apart from nothing:
  // the stamp written is the fresh Id, so compare with KeepId instead.
  TCurveDataBase K;
  LoadBytes(K, SavedBytes(A), true);
  EXPECT_EQ(K.Id, A.Id);
  EXPECT_EQ(K.StoredId, A.Id);
  EXPECT_EQ(SavedBytes(K), SavedBytes(A));
}

// Both flags are set against their values before saving. A gain of 3 dB must come back active and
// an unchanged x scaling inactive, so neither wrong flag can have travelled through the block.
TEST(CurveBlock, ActiveFlagsAreRecomputedNotStored) {
  TCurveDataBase A(0, false);
  A.Scaling.Amplification.Active = false;  // inconsistent with a gain
  A.Scaling.Amplification.GainDB = 3.0;
  A.Scaling.XScaling.Active = true;  // inconsistent with the identity
  TCurveDataBase B;
  LoadBytes(B, SavedBytes(A));
  EXPECT_TRUE(B.Scaling.Amplification.Active);
  EXPECT_FALSE(B.Scaling.XScaling.Active);
  EXPECT_FALSE(B.Scaling.PhaseCorrection.Active);
}

TEST(CurveBlock, SharedAbscissaIsNotStoredAndLoadsWithoutBlock) {
  TCurveArrayRec Shared;
  std::vector<double> X{1.0, 2.0, 4.0};
  Shared.Count = 3;
  // The record only points into the vector, so X must stay alive and must not be resized while a
  // curve reads its abscissa through it.
  Shared.Data = X.data();
  TCurveDataBase A;
  A.SetAbscissa(Shared, false, false);
  for (int i = 0; i < 3; ++i) A.AddPoint(X[i], 10.0 * i, 0.0);
  std::vector<uint8_t> Bytes = SavedBytes(A);
  TCurveDataBase B;
  LoadBytes(B, Bytes);
  // The loaded curve knows that its abscissa is shared and how many points it has, but Data stays
  // null until ShareAbscissa is called. Values can be read before that, while the raw x is read
  // here only after the link is back.
  EXPECT_TRUE(B.Abscissa.Shared);
  EXPECT_EQ(B.Abscissa.Data, nullptr);
  EXPECT_EQ(B.Abscissa.Count, 3);
  EXPECT_EQ(B.Count, 3);
  TComplex V;
  B.GetPoint(2, V);
  EXPECT_EQ(V.Re, 20.0);
  // The list restores the link afterwards.
  B.ShareAbscissa(Shared);
  EXPECT_TRUE(B.IsAbscissaSharedWith(Shared));
  EXPECT_EQ(B.GetRawX(2), 4.0);
}

// ---------------------------------------------------------------------------
// Older blocks

CurveFields OldFields() {
  // This is a real curve, so two points need just two values. The reference of 1.0 goes with the
  // flags the callers set, and fields not assigned here keep the CurveFields defaults.
  CurveFields F;
  F.Count = 2;
  F.AbsCapacity = F.ValCapacity = 2;
  F.Abscissa = {100.0, 200.0};
  F.ValComplex = false;
  F.Values = {0.5, 0.25};
  F.UserSize = 0;
  F.UserBlock.clear();
  F.UserName = "";
  F.LevelRef = 1.0;
  return F;
}

TEST(CurveBlockLegacy, EveryOldVersionLoadsItsFieldsAndKeepsDefaultsForTheRest) {
  for (int32_t v = 0; v <= 12; ++v) {
    for (bool legacyHeader : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "version " << v << (legacyHeader ? " legacy" : ""));
      CurveFields F = OldFields();
      F.OldAcoustic = false;
      F.OldRefIsOne = true;
      ByteBuilder B;
      BuildCurveBlock(B, v, F, legacyHeader);
      B.I32(0x77);  // something after the block must stay unread
      TCurveDataBase C;
      // The defaults are copied from the curve before loading, so the checks below compare with
      // what the constructor really set and not with repeated constants.
      TCurveExtParamRec Defaults = C.ExtParams;
      Loaded L = LoadBytes(C, B.Bytes);
      // The four bytes appended after the block must remain, so a reader that takes one field too
      // many or too few for a version shows up here.
      EXPECT_EQ(L.Position, L.Size - 4);
      EXPECT_FALSE(L.NewerData);
      EXPECT_EQ(C.Count, 2);
      EXPECT_EQ(C.GetRawX(1), 200.0);
      TComplex V;
      C.GetPoint(1, V);
      EXPECT_EQ(V.Re, 0.25);
      EXPECT_EQ(C.Scaling.LevelType, dbl_Peak);
      EXPECT_EQ(C.Scaling.LevelRef, 1.0);
      // The number in each condition is the first version whose block holds that field. Version 6,
      // for example, must load the front direction, which exists from 5, but leave LegendOrder at
      // 0, which is stored from 7.
      EXPECT_EQ(C.ExtParams.CoordSystem, v >= 3 ? F.CoordSystem : Defaults.CoordSystem);
      EXPECT_EQ(C.ExtParams.DrvIsRms, v >= 3 ? F.DrvIsRms : Defaults.DrvIsRms);
      EXPECT_EQ(C.ExtParams.FrontDirection.Z, v >= 5 ? F.Front[2] : Defaults.FrontDirection.Z);
      EXPECT_EQ(C.LegendOrder, v >= 7 ? F.LegendOrder : 0);
      EXPECT_EQ(C.LinkName, v >= 8 ? F.LinkName : "");
      EXPECT_EQ(C.Scaling.Amplification.Offset, v >= 10 ? F.Offset : 0.0);
      // Below 12 the parameter index is the limited one of field 33 (or the default).
      EXPECT_EQ(C.ExtParams.YParamIndex, v >= 12 ? 5 : (v >= 3 ? 4 : 2));
      // Below 4 the domain comes from the x unit (frequency here).
      EXPECT_EQ(C.Scaling.Domain, dom_Frequency);
      if (v < 3) {
        // The stored ParamValue went into the parameter record at the default index 2.
        EXPECT_EQ(C.ExtParams.ParamValues[2], F.ParamValue);
      } else {
        EXPECT_EQ(C.ExtParams.ParamValues[2], F.Params[2]);
      }
    }
  }
}

TEST(CurveBlockLegacy, EveryVersionReadsTheSameAtOnceAsFieldByField) {
  for (int32_t v = 0; v <= CurveBlockVersion; ++v) {
    for (bool legacyHeader : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "version " << v << (legacyHeader ? " legacy" : ""));
      CurveFields F = v == CurveBlockVersion ? FullFields() : OldFields();
      // The array blocks inside carry their own version, so the older array layout is paired with
      // the legacy header to cover both in the same loop.
      F.ArrayVersion = legacyHeader ? 1 : 2;
      ByteBuilder B;
      BuildCurveBlock(B, v, F, legacyHeader);
      TCurveDataBase AtOnce, OneByOne;
      // The same bytes are read through two kinds of stream, and both must stop at the same
      // position and give the same curve. A field added to only one way of reading fails here.
      TQStreamer S1 = TQStreamer::CreateInMemory(B.Bytes), S2 = testing::FieldByFieldStream(B.Bytes);
      // The stamp is kept in both curves, because fresh Ids would differ and make the saved bytes
      // unequal.
      AtOnce.LoadFromStream(S1, true);
      OneByOne.LoadFromStream(S2, true);
      EXPECT_EQ(S1.GetPosition(), S2.GetPosition());
      // Blocks before version 12 keep the time the curve was made.
      if (v < 12) OneByOne.ExtParams.Date = AtOnce.ExtParams.Date;
      EXPECT_EQ(SavedBytes(AtOnce), SavedBytes(OneByOne));
    }
  }
}

TEST(CurveBlockLegacy, DomainOfOldBlocksFollowsTheXUnit) {
  const std::pair<int32_t, int32_t> cases[] = {
      {ut_Time, dom_Time}, {ut_Frequency, dom_Frequency}, {ut_Distance, dom_Other}};
  for (auto [unit, domain] : cases) {
    CurveFields F = OldFields();
    F.XUnit = unit;
    F.Domain = 2;  // ignored: not in a version-3 block
    ByteBuilder B;
    BuildCurveBlock(B, 3, F);
    TCurveDataBase C;
    LoadBytes(C, B.Bytes);
    EXPECT_EQ(C.Scaling.Domain, domain) << unit;
  }
  // Unit and stored domain disagree on purpose: deriving the domain from the unit would give
  // dom_Time, so dom_Other proves that the stored value was used.
  CurveFields F = OldFields();
  F.XUnit = ut_Time;
  F.Domain = dom_Other;
  ByteBuilder B;
  BuildCurveBlock(B, 4, F);  // from 4 on the stored domain holds
  TCurveDataBase C;
  LoadBytes(C, B.Bytes);
  EXPECT_EQ(C.Scaling.Domain, dom_Other);
}

TEST(CurveBlockLegacy, LevelTypeAndReferenceFromLegacyFlags) {
  const double SplRef = std::sqrt(2.0) * 2e-5;
  struct Case {
    int32_t Version;
    bool Power, Impedance, Acoustic, RefIsOne;
    double StoredRef;  // field 42 (versions 11 and 12)
    int32_t Type;
    double Ref;
  };
  // In version 12 acoustic references are converted to relative ones: the stored pressure SplRef
  // becomes 1.0, and a sound power of 2e-12 becomes 2e-12 / 1e-12 = 2.0. Plain power keeps its
  // 5.0. The version 11 row keeps 7.0 unconverted although its type is sound pressure, and both
  // version 10 rows end at 1.0 whichever way the flag is set.
  const Case cases[] = {
      {12, false, false, true, false, SplRef, dbl_SoundPressure, 1.0},
      {12, true, false, true, false, 1e-12, dbl_SoundPower, 1.0},
      {12, true, false, true, false, 2e-12, dbl_SoundPower, 2.0},
      {12, true, false, false, false, 5.0, dbl_Power, 5.0},      // not converted
      {12, false, true, true, false, 1.0, dbl_Impedance10, 1.0},  // impedance wins
      {12, false, false, false, false, 0.0, dbl_Peak, 1.0},       // reference 0 reads as 1
      {11, false, false, true, true, 7.0, dbl_SoundPressure, 7.0},  // flag only up to 10
      {10, false, false, true, true, 0.0, dbl_SoundPressure, 1.0},
      {10, false, false, true, false, 0.0, dbl_SoundPressure, 1.0},
  };
  for (const Case& c : cases) {
    CurveFields F = OldFields();
    F.OldPower = c.Power;
    F.OldImpedance = c.Impedance;
    F.OldAcoustic = c.Acoustic;
    F.OldRefIsOne = c.RefIsOne;
    F.LevelRef = c.StoredRef;
    ByteBuilder B;
    BuildCurveBlock(B, c.Version, F);
    TCurveDataBase C;
    LoadBytes(C, B.Bytes);
    EXPECT_EQ(C.Scaling.LevelType, c.Type) << c.Version << " " << c.StoredRef;
    // The converted reference results from floating-point arithmetic, so it is compared with a
    // small tolerance instead of bit by bit.
    EXPECT_DOUBLE_EQ(C.Scaling.LevelRef, c.Ref) << c.Version << " " << c.StoredRef;
  }
}

TEST(CurveBlockLegacy, DateParameterIndexSurvivesOnlyFromVersion12) {
  CurveFields F = OldFields();
  // The two indexes differ so that the result tells which field was read: 4 from the limited
  // field, 5 from the exact one.
  F.YParamIndex = 5;
  F.LimitedYIndex = 4;
  for (int32_t v : {11, 12, 13}) {
    ByteBuilder B;
    BuildCurveBlock(B, v, F);
    TCurveDataBase C;
    LoadBytes(C, B.Bytes);
    EXPECT_EQ(C.ExtParams.YParamIndex, v >= 12 ? 5 : 4) << v;
  }
  // The writer limits field 33 to 4 and keeps the exact index in field 43.
  TCurveDataBase A;
  A.ExtParams.YParamIndex = 5;
  TCurveDataBase C;
  LoadBytes(C, SavedBytes(A));
  EXPECT_EQ(C.ExtParams.YParamIndex, 5);
}

TEST(CurveBlockLegacy, OldArrayBlocksReadWithoutTheContinuousPhaseFlag) {
  CurveFields F = OldFields();
  F.ValComplex = true;
  F.ValContinuous = true;  // not stored in a version-1 array block
  F.Values = {1, 2, 3, 4};
  // The array version is independent of the block version, so a current block can still hold old
  // arrays. If the reader expected the missing flag it would be out of step with all later fields,
  // which the position check would reveal.
  F.ArrayVersion = 1;
  ByteBuilder B;
  BuildCurveBlock(B, 13, F);
  TCurveDataBase C;
  Loaded L = LoadBytes(C, B.Bytes);
  EXPECT_EQ(L.Position, L.Size);
  EXPECT_TRUE(C.IsComplex());
  EXPECT_FALSE(C.IsContinuousPhase());
  TComplex V;
  C.GetPoint(1, V);
  EXPECT_EQ(V, (TComplex{3, 4}));
}

// ---------------------------------------------------------------------------
// Newer and damaged blocks

TEST(CurveBlockNewer, Version14WithAnExtraFieldLoadsWithTheNewerDataNotice) {
  CurveFields F = FullFields();
  ByteBuilder B;
  // The last argument makes the builder add a field this reader does not know. The value written
  // next lies outside the block and marks where reading has to stop.
  BuildCurveBlock(B, 14, F, false, true);
  B.I32(0x33);
  TCurveDataBase C;
  TQStreamer S = TQStreamer::CreateInMemory(B.Bytes);
  C.LoadFromStream(S, false);
  EXPECT_TRUE(S.NewerData);
  EXPECT_EQ(S.GetPosition(), S.GetSize() - 4);  // the extra field was skipped
  EXPECT_EQ(C.Count, 3);
  EXPECT_EQ(C.Scaling.LevelType, dbl_SoundPressure);
  EXPECT_EQ(C.UserParam.Size, 4);
}

void ExpectFileReadingError(const std::vector<uint8_t>& Bytes) {
  // The curve already holds an allocation and user data, so the failed load is tested on a curve
  // in use and not just on a fresh one.
  TCurveDataBase C(5, true);
  C.SetUserParam("old", 8);
  TQStreamer S = TQStreamer::CreateInMemory(Bytes);
  EXPECT_THROW(C.LoadFromStream(S, false), EStreamReadError);
  // The curve stays consistent and usable.
  EXPECT_LE(C.Count, C.Values.Count);
  EXPECT_LE(C.Count, C.Abscissa.Count);
  // A count of exactly 1 after one AddPoint shows that Allocate starts from an empty curve,
  // whatever the failed load left behind.
  C.Allocate(2);
  C.AddPoint(1.0, 2.0, 3.0);
  EXPECT_EQ(C.Count, 1);
}

TEST(CurveBlockDamaged, GivesTheFileReadingErrorWithoutAllocating) {
  struct Case {
    const char* Name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one spoils a
    // single aspect of otherwise valid fields, so the error can be traced to that case.
    void (*Damage)(CurveFields&);
  };
  const Case cases[] = {
      {"abscissa capacity far beyond the data",
       [](CurveFields& F) { F.AbsCapacity = 0x7FFFFFF0; }},
      {"value capacity far beyond the data", [](CurveFields& F) { F.ValCapacity = 0x40000000; }},
      {"negative capacity", [](CurveFields& F) { F.ValCapacity = -1; }},
      {"count above the capacity", [](CurveFields& F) { F.Count = 4; }},
      {"negative count", [](CurveFields& F) { F.Count = -1; }},
      {"count above a shared abscissa",
       [](CurveFields& F) {
         // The count stays at 3 while the shared abscissa claims room for 2. Its data is cleared
         // because a shared abscissa is not stored in the block.
         F.AbsShared = true;
         F.AbsCapacity = 2;
         F.Abscissa.clear();
       }},
      {"values marked shared",
       [](CurveFields& F) {
         // Only the abscissa may be borrowed from elsewhere. Values marked as shared have no
         // source to be linked to later, so loading must refuse them.
         F.ValShared = true;
         F.Values.clear();
       }},
      {"negative user size", [](CurveFields& F) { F.UserSize = -5; }},
      {"user size beyond the data", [](CurveFields& F) { F.UserSize = 0x7FFFFFFF; }},
      {"over-long link name", [](CurveFields& F) { F.LinkName = std::string(1000001, 'x'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CurveFields F = FullFields();
    c.Damage(F);
    ByteBuilder B;
    BuildCurveBlock(B, 13, F);
    ExpectFileReadingError(B.Bytes);
  }
}

TEST(CurveBlockDamaged, TruncatedBlocksNeverReadPastTheEnd) {
  CurveFields F = FullFields();
  ByteBuilder B;
  BuildCurveBlock(B, 13, F);
  // The step of 7 moves the cut through the fields instead of hitting the same alignment: 0, 7, 14
  // and 21 leave the remainders 0, 3, 2 and 1 modulo 4. The full length is never used, so each
  // load must throw.
  for (size_t n = 0; n < B.Bytes.size(); n += 7) {
    std::vector<uint8_t> Cut(B.Bytes.begin(), B.Bytes.begin() + static_cast<long>(n));
    TCurveDataBase C;
    TQStreamer S = TQStreamer::CreateInMemory(Cut);
    EXPECT_ANY_THROW(C.LoadFromStream(S, false)) << n;
    EXPECT_LE(C.Count, C.Values.Count);
  }
}

TEST(CurveBlockDamaged, FlippedBytesLoadOrFailCleanly) {
  CurveFields F = FullFields();
  ByteBuilder B;
  BuildCurveBlock(B, 13, F);
  // A fixed seed makes every run damage the same bytes, so a failing round can be repeated. The
  // generator relies on unsigned arithmetic wrapping at 32 bits.
  uint32_t Seed = 12345;
  auto Next = [&] { return Seed = Seed * 1664525u + 1013904223u; };
  for (int Round = 0; Round < 3000; ++Round) {
    std::vector<uint8_t> Bytes = B.Bytes;
    // One to three bytes are replaced per round. The new value is taken from the top bits, since
    // the low bits of such a generator repeat after short periods. The right side of the
    // assignment is evaluated first, so the value uses the earlier draw and the position the later
    // one.
    for (int k = 0; k < 1 + Round % 3; ++k) Bytes[Next() % Bytes.size()] = static_cast<uint8_t>(Next() >> 24);
    TCurveDataBase C;
    TQStreamer S = TQStreamer::CreateInMemory(Bytes);
    // Both outcomes are accepted, because damage may hit a byte whose new value is still valid. An
    // exception of an unrelated type is not caught here and fails the test.
    try {
      C.LoadFromStream(S, false);
    } catch (const Exception&) {
    }
    // These are assertions that end the test, because the loop below trusts Count and would read
    // outside the arrays if it were too large.
    ASSERT_LE(C.Count, C.Values.Count);
    ASSERT_TRUE(C.Abscissa.Shared || C.Count <= C.Abscissa.Count);
    TComplex V;
    for (int32_t i = 0; i < C.Count; ++i) C.GetPoint(i, V);
    TQStreamer Out = TQStreamer::CreateInMemory();
    // Nothing is compared here. Saving only has to work from whatever state the load left,
    // including one it abandoned halfway.
    C.SaveToStream(Out);
  }
}

}  // namespace
}  // namespace kelo
