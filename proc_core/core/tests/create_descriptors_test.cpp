/*
 * Stores creation descriptors into curve parameter records and reads them back, for curves,
 * contours and balloons. The three kinds share a base part, which fillBase sets and expectBase
 * checks, and the contour and balloon add fields of their own. Further tests damage the bytes,
 * write a block of an earlier layout by hand, or read one kind's block as another. They fix which
 * fields survive and which fall back to the defaults.
 */
#include "proc_core/core/create_descriptors.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "curvedata/model/curve.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"

namespace kelo {
namespace {

// The 300 points and the formula differ from the defaults (5 points, an example formula), so a
// field that was not stored or not read shows up. The line break and the indent in the formula
// check that its text is kept unchanged.
void fillBase(TWekCreateCurveObject& D) {
  D.XRange = {20.0, 20000.0};
  D.NumPoints = 300;
  D.XAxisType = 2;
  D.DataKind = {2, dbl_SoundPressure, 2e-5};
  D.ForceReal = false;
  D.Formula = "|mine\r\n  x*2";
  D.OrdinateSide = 1;
}

void expectBase(const TWekCreateCurveObject& D) {
  EXPECT_EQ(D.XRange, (TRange{20.0, 20000.0}));
  EXPECT_EQ(D.NumPoints, 300);
  EXPECT_EQ(D.XAxisType, 2);
  // 2e-5 went in and 0.0 comes out, so equal descriptors may differ in this field after a round
  // trip.
  EXPECT_EQ(D.DataKind, (TDataKindRec{2, dbl_SoundPressure, 0.0}));  // the reference is not stored
  EXPECT_FALSE(D.ForceReal);
  EXPECT_EQ(D.Formula, "|mine\r\n  x*2");
  EXPECT_EQ(D.OrdinateSide, 1);
}

TEST(CreateDescriptorsTest, RoundTripsOfTheThreeKinds) {
  TCurveDataBase curve;
  TWekCreateCurveObject c;
  fillBase(c);
  c.StoreToCurve(curve);
  EXPECT_EQ(curve.UserParam.Name, "WekCreateCurve");
  EXPECT_TRUE(IsCurveCreatedByFormula(&curve));
  expectBase(TWekCreateCurveObject(&curve));

  TWekCreateContourObject k;
  fillBase(k);
  k.YRange = {-90.0, 90.0};
  k.NumPointsY = 37;
  k.YAxisType = 1;
  k.AngularY = true;
  TCurveUserParamRec rec;
  k.StoreToRecord(rec);
  TWekCreateContourObject k2(&rec);
  expectBase(k2);
  EXPECT_EQ(k2.YRange, (TRange{-90.0, 90.0}));
  EXPECT_EQ(k2.NumPointsY, 37);
  EXPECT_EQ(k2.YAxisType, 1);
  EXPECT_TRUE(k2.AngularY);

  TWekCreateBallonObject b;
  fillBase(b);
  b.MeshKind = 3;
  b.MeshAngle = 7.5;
  b.MeshFactor = 2.0;
  // The record still holds the contour's block from above; storing replaces it.
  b.StoreToRecord(rec);
  TWekCreateBallonObject b2(&rec);
  expectBase(b2);
  EXPECT_EQ(b2.MeshKind, 3);
  EXPECT_EQ(b2.MeshAngle, 7.5);
  EXPECT_EQ(b2.MeshFactor, 2.0);
}

TEST(CreateDescriptorsTest, RecordsWithoutADescriptorGiveTheDefaults) {
  TCurveDataBase curve;
  EXPECT_FALSE(IsCurveCreatedByFormula(&curve));
  EXPECT_FALSE(IsCurveCreatedByFormula(nullptr));
  EXPECT_EQ(TWekCreateCurveObject(&curve).Formula, "|Example:\r\n  x^2 + x + 1");
  EXPECT_EQ(TWekCreateContourObject(nullptr).Formula, "|Example:\r\n  (x*y)^2 + x*y + 1");
  EXPECT_EQ(TWekCreateBallonObject(nullptr).MeshAngle, 5.0);

  TWekCreateCurveObject stored;
  fillBase(stored);
  stored.StoreToCurve(curve);
  // Only the name changes between the two reads, the bytes stay: 300 points come back under the
  // first name and the default 5 under the second.
  curve.UserParam.Name = "wekcreatecurve";  // the name is compared ignoring case
  EXPECT_EQ(TWekCreateCurveObject(&curve).NumPoints, 300);
  curve.UserParam.Name = "Other";
  EXPECT_EQ(TWekCreateCurveObject(&curve).NumPoints, 5);

  // 1 to 4 bytes: created by formula, but nothing to load.
  for (int32_t n = 1; n <= 4; ++n) {
    AllocCurveUserParam("WekCreateCurve", n, curve.UserParam);
    EXPECT_TRUE(IsCurveCreatedByFormula(&curve)) << n;
    TWekCreateCurveObject d(&curve);
    EXPECT_EQ(d.NumPoints, 5) << n;
    // False tells that there was nothing to load. Damaged blocks of more bytes give true, as the
    // next test shows.
    EXPECT_FALSE(d.ReadFromRecord(curve.UserParam));
  }
}

TEST(CreateDescriptorsTest, DamagedRecordsKeepWhatWasReadAndNeverReadBeyondTheBytes) {
  TWekCreateCurveObject stored;
  fillBase(stored);
  TCurveUserParamRec rec;
  stored.StoreToRecord(rec);
  // A formula whose stored length runs past the block: what came before it is kept.
  TCurveUserParamRec bad = rec;
  const std::string text = "|mine";
  // Finds the formula by its text, so the test does not depend on the offsets of the fields before
  // it.
  auto at = std::search(bad.Data.begin(), bad.Data.end(), text.begin(), text.end());
  ASSERT_NE(at, bad.Data.end());
  // The four bytes before the text hold its length. Filled with 0x7f they give 2139062143, far
  // more than the block has.
  std::fill(at - 4, at, uint8_t{0x7f});
  TWekCreateCurveObject d;
  // True does not mean a complete read: the range and the point count come before the formula and
  // are kept, and the reading stops at the bad length.
  EXPECT_TRUE(d.ReadFromRecord(bad));
  EXPECT_EQ(d.NumPoints, 300);
  EXPECT_EQ(d.XRange.Max, 20000.0);
  // Cut short: the block is refused whole, the defaults stay.
  TCurveUserParamRec cut = rec;
  // Size and Data are cut together, so the record agrees with itself and only the block inside it
  // is incomplete.
  cut.Size = 40;
  cut.Data.resize(40);
  TWekCreateCurveObject e;
  EXPECT_TRUE(e.ReadFromRecord(cut));
  EXPECT_EQ(e.NumPoints, 5);
  // A byte count beyond the bytes held.
  cut.Size = 1 << 30;
  EXPECT_TRUE(TWekCreateCurveObject().ReadFromRecord(cut));
}

// Blocks of versions 0 and 1 carry the level type only as three Booleans.
TEST(CreateDescriptorsTest, OldBaseBlocksRebuildTheLevelTypeFromTheBooleans) {
  for (int32_t type : {dbl_Peak, dbl_SoundPressure, dbl_SoundPower, dbl_Impedance10}) {
    bool acoustic = false, power = false, impedance = false;
    DBLevelTypeFlags(type, acoustic, power, impedance);
    TQStreamer s = TQStreamer::CreateInMemory();
    s.WriteBlockBegin(1);
    s.WriteDouble(1.0);
    s.WriteDouble(2.0);
    s.WriteInteger(10);
    s.WriteInteger(0);
    // The order in the block is power, acoustic, impedance. The two flag helpers each take another
    // order, so the arguments must be matched by name and not by position.
    s.WriteBoolean(power);
    s.WriteBoolean(acoustic);
    s.WriteBoolean(impedance);
    s.WriteInteger(2);
    s.WriteBoolean(true);
    s.WriteString("x");
    s.WriteInteger(0);
    s.WriteReserved(4);
    s.WriteBlockEnd();
    TCurveUserParamRec rec;
    // The record gets exactly the bytes the streamer wrote, block header included, since the
    // reader starts at the block's beginning.
    uint8_t* block = AllocCurveUserParam("WekCreateCurve", static_cast<int32_t>(s.GetSize()), rec);
    std::copy_n(s.GetMemory(), s.GetSize(), block);
    TWekCreateCurveObject d(nullptr);
    ASSERT_TRUE(d.ReadFromRecord(rec));
    // Compared with the type rebuilt from the same flags and not with type itself, because three
    // Booleans cannot tell every level type apart.
    EXPECT_EQ(d.DataKind.DBLevelType, DBLevelTypeFromFlags(power, impedance, acoustic, dbl_Peak)) << type;
    EXPECT_EQ(d.NumPoints, 10);
    EXPECT_EQ(d.Formula, "x");
  }
}

// Earlier balloon windows stored a contour descriptor: the balloon reads its
// base fields and takes the mesh defaults, never the y range as a mesh.
TEST(CreateDescriptorsTest, AContourShapedBalloonBlockGivesTheMeshDefaults) {
  TWekCreateContourObject k;
  fillBase(k);
  // 3 and 9 differ from the mesh defaults 0, 5 and 1, so a y range read as a mesh would be
  // noticed.
  k.YRange = {3.0, 9.0};
  k.NumPointsY = 5;
  TCurveUserParamRec rec;
  k.StoreToRecord(rec);
  TWekCreateBallonObject b(&rec);
  expectBase(b);
  EXPECT_EQ(b.MeshKind, 0);
  EXPECT_EQ(b.MeshAngle, 5.0);
  EXPECT_EQ(b.MeshFactor, 1.0);
}

TEST(CreateDescriptorsTest, InfoText) {
  EXPECT_EQ(FormulaInfoText("y = x"), "Created by formula\r\n\r\ny = x");
}

}  // namespace
}  // namespace kelo
