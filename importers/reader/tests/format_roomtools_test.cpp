/*
 * Runs small generated .tim, .frq, .etm and .efr files through the reader and compares what comes
 * back with the fixtures' own formulas. A test sets the fields of a fixture struct, turns it into
 * bytes with Make and stores them with Write. The path then goes to ToluCheckFile for the type,
 * ToluParseHeader for the description and ToluReadData for the values, which TRecord gives access
 * to. A block that was read is released with ToluFree. The damage tests expect a null block and
 * the reader's error text instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "importers/reader/tests/fixtures_roomtools.h"
#include "foundation/core/types.h"
#include "importers/reader/tests/reader_test_support.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;

class RoomToolsTest : public ReaderTest {};

TEST_F(RoomToolsTest, ImpulseResponseVersionsAndSelectors) {
  // 3.2 with selector 2 and two channels: 262144 doubles from 208 + 131072, curve 1 from the
  // 131072nd of them.
  TRoomToolsTim t;
  t.D = 6;
  const std::string p = Write("a.tim", Make(t));
  EXPECT_EQ(ToluCheckFile(p.c_str()), tf_RoomToolsTim);
  const auto h = ToluParseHeader(p.c_str(), 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->DataOffset, 208 + 131072);
  EXPECT_EQ(h->SamplesToRead, 262144);
  EXPECT_EQ(h->CurveCount, 2);
  EXPECT_EQ(h->PointCount, 6);
  EXPECT_EQ(h->VersionMajor, 3);
  EXPECT_EQ(h->VersionMinor, 2);
  EXPECT_STREQ(h->Version, "3.2");
  EXPECT_STREQ(h->Comment, "Hall, seat 12");
  EXPECT_EQ(h->FullPath, p);
  EXPECT_DOUBLE_EQ(h->SamplingFrequency, 44100);
  // Computed in double, 1/44100 is about 2.26757370e-05, which differs from this in the ninth
  // significant digit, so a step recalculated from the rate would fail here.
  EXPECT_DOUBLE_EQ(h->Resolution, 2.2675736545352265e-05);
  // The range ends one step after the last point: with 6 points it is 6 steps, while the last
  // abscissa checked below is 5 steps.
  EXPECT_DOUBLE_EQ(h->RangeEnd, 6 * 2.2675736545352265e-05);
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  const TRecord rec(r);
  EXPECT_EQ(rec.Domain(), td_Time);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rec.V(k, i), RoomToolsSample(k, i)) << k << " " << i;
  EXPECT_DOUBLE_EQ(rec.X()[5], 5 * 2.2675736545352265e-05);
  ToluFree(r);

  struct Case {
    const char* Version;
    int32_t Selector, Channels;
    int32_t Offset, Curves;
  };
  // The data offset depends on both version and selector. Versions 3.0 and 3.1 start at 208; 3.2
  // starts 65536 later for selectors 0 and 1, and 131072 later for selector 2 as above. Five
  // channels with selector 0 still give two curves.
  for (const Case c : {Case{"3.0", 2, 1, 208, 1}, Case{"3.1", 0, 5, 208, 2}, Case{"3.2", 0, 2, 208 + 65536, 2},
                       Case{"3.2", 1, 1, 208 + 65536, 1}}) {
    TRoomToolsTim v;
    v.Version = c.Version, v.Selector = c.Selector, v.Channels = c.Channels, v.Stored = 8;
    const std::string q = Write("v.tim", Make(v));
    const auto g = ToluParseHeader(q.c_str(), 0);
    EXPECT_EQ(g->DataOffset, c.Offset) << c.Version << " " << c.Selector;
    EXPECT_EQ(g->CurveCount, c.Curves) << c.Version << " " << c.Selector;
    void* s = ToluReadData(q.c_str(), 999, 0);
    ASSERT_NE(s, nullptr) << c.Version << " " << c.Selector;
    // The last curve is the one that shows a wrong distance between channels, so it is checked
    // rather than curve 0.
    EXPECT_EQ(TRecord(s).V(c.Curves - 1, 7), RoomToolsSample(c.Curves - 1, 7));
    ToluFree(s);
  }
}

TEST_F(RoomToolsTest, FrequencyResponseLevelsAndPhases) {
  TRoomToolsFrq f;
  // Half of D is the point count, 16384, and the step is 44100 / 32768 = 1.3458251953125, so the
  // range ends at 16384 steps = 22050.
  f.D = 32768;
  const std::string p = Write("a.frq", Make(f));
  EXPECT_EQ(ToluCheckFile(p.c_str()), tf_RoomToolsFrq);
  const auto h = ToluParseHeader(p.c_str(), 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->PointCount, 16384);
  EXPECT_DOUBLE_EQ(h->Resolution, 1.3458251953125);
  EXPECT_EQ(h->CurveCount, 2);
  EXPECT_DOUBLE_EQ(h->RangeEnd, 22050);
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  const TRecord rec(r);
  // 20 dB at phase 0 is (10, 0).
  EXPECT_DOUBLE_EQ(rec.V(0, 0, 0), 10.0);
  EXPECT_DOUBLE_EQ(rec.V(0, 0, 1), 0.0);
  for (int k = 0; k < 2; ++k)
    for (int i : {1, 100, 16383}) {
      // Levels are in dB and phases in radians; the record holds real and imaginary parts. The
      // factor 0.05 divides by 20, so 20 dB becomes 10^1 = 10.
      const double a = std::pow(10.0, 0.05 * TRoomToolsFrq::Level(k, i)), ph = TRoomToolsFrq::Phase(k, i);
      EXPECT_DOUBLE_EQ(rec.V(k, i, 0), a * std::cos(ph));
      EXPECT_DOUBLE_EQ(rec.V(k, i, 1), a * std::sin(ph));
    }
  EXPECT_DOUBLE_EQ(rec.X()[16383], 16383 * 1.3458251953125);
  ToluFree(r);

  // Selectors 1 and 2 hold one curve; a file holding only the numbers its curve uses reads too.
  f.D = 8, f.Selector = 1, f.CutAt = 208 + (32768 + 4) * 8;
  // D = 8 means 4 points. The phases start 32768 doubles after byte 208, so the cut keeps exactly
  // the four phases needed.
  const std::string q = Write("b.frq", Make(f));
  r = ToluReadData(q.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).M(), 1);
  EXPECT_EQ(TRecord(r).N(), 4);
  ToluFree(r);
}

TEST_F(RoomToolsTest, UnknownTablesAndDamagedFilesGiveNoData) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
    const char* Ext;
  };
  std::vector<Case> cases;
  TRoomToolsTim t;
  // One struct serves all the .tim cases. Make takes its bytes before the next change, and each
  // later step first puts the previous fault right, so a case fails for its own reason.
  t.Version = "3.5", t.Stored = 8;
  cases.push_back({"version minor 5", Make(t), ".tim"});
  t.Version = "3.2", t.Selector = 3;
  cases.push_back({"selector 3", Make(t), ".tim"});
  t.Selector = -1;
  cases.push_back({"selector -1", Make(t), ".tim"});
  // A channel has room for 131072 values, so 140000 would run into the next one.
  t.Selector = 0, t.D = 140000;
  cases.push_back({"more points than a channel holds", Make(t), ".tim"});
  t.D = 8, t.Channels = 0;
  cases.push_back({"no channel", Make(t), ".tim"});
  t.Channels = 2, t.Stored = 4;
  cases.push_back({"second channel cut short", Make(t), ".tim"});
  TRoomToolsFrq f;
  f.Selector = 3;
  cases.push_back({"frequency selector 3", Make(f), ".frq"});
  // 40000 halves to 20000 points, above the 16384 a curve can hold.
  f.Selector = 0, f.D = 40000;
  cases.push_back({"more than 16384 points", Make(f), ".frq"});
  f.D = 0;
  cases.push_back({"no points", Make(f), ".frq"});
  // The file ends exactly where the phases begin, so the levels are complete but no phase is left.
  f.D = 16, f.CutAt = 208 + 32768 * 8;
  cases.push_back({"phases missing", Make(f), ".frq"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string p = Write(std::string("bad") + c.Ext, c.Bytes);
    // The type check still gives a result above 1 for these files; the refusal comes from reading
    // the data.
    EXPECT_GT(ToluCheckFile(p.c_str()), 1);
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
    EXPECT_EQ(Error(), "Error when reading data !");
  }
}

class EaseraTest : public ReaderTest {};

TEST_F(EaseraTest, ImpulseResponses) {
  TEasera e;
  e.Channels = 2, e.N = 5, e.Rate = 32000;
  const std::string p = Write("a.etm", Make(e));
  EXPECT_EQ(ToluCheckFile(p.c_str()), tf_EaseraEtm);
  const auto h = ToluParseHeader(p.c_str(), 0);
  ASSERT_TRUE(h);
  EXPECT_STREQ(h->FileName, "");
  EXPECT_STREQ(h->Comment, "");
  EXPECT_EQ(h->CurveCount, 2);
  // The count covers both channels: 2 * 5 = 10.
  EXPECT_EQ(h->SamplesToRead, 10);
  EXPECT_DOUBLE_EQ(h->Resolution, 1.0 / 32000);
  EXPECT_DOUBLE_EQ(h->RangeEnd, 5.0 / 32000);
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).V(1, 4), TEasera::Value(1, 4, 0));
  EXPECT_DOUBLE_EQ(TRecord(r).X()[4], 4.0 / 32000);
  ToluFree(r);
}

TEST_F(EaseraTest, FrequencyResponses) {
  TEasera e;
  e.Frequency = true, e.N = 8193, e.Rate = 48000, e.Channels = 2;
  const std::string p = Write("a.efr", Make(e));
  EXPECT_EQ(ToluCheckFile(p.c_str()), tf_EaseraEfr);
  const auto h = ToluParseHeader(p.c_str(), 0);
  ASSERT_TRUE(h);
  // The points include both 0 and half the sampling rate, so 8193 points span 8192 steps: 24000 /
  // 8192 = 2.9296875. Here the range ends on the last point, not one step after it.
  EXPECT_DOUBLE_EQ(h->Resolution, 2.9296875);
  EXPECT_DOUBLE_EQ(h->RangeEnd, 24000);
  EXPECT_EQ(h->CurveCount, 2);
  EXPECT_STREQ(h->Comment, "Stage left");
  EXPECT_STREQ(h->Title, "Easera frequency response - [dB SPL]");
  EXPECT_EQ(h->YUnitKind, ut_Pressure);
  EXPECT_EQ(h->AcousticFlag, 1);
  EXPECT_DOUBLE_EQ(h->SensitivityA, std::numbers::sqrt2);
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  const TRecord rec(r);
  // The stored value is multiplied by the sensitivity from the header, the square root of 2, in
  // the real and the imaginary part alike.
  EXPECT_DOUBLE_EQ(rec.V(1, 8192, 0), std::numbers::sqrt2 * TEasera::Value(1, 8192, 0));
  EXPECT_DOUBLE_EQ(rec.V(1, 8192, 1), std::numbers::sqrt2 * TEasera::Value(1, 8192, 1));
  EXPECT_DOUBLE_EQ(rec.X()[2], 2 * 2.9296875);
  ToluFree(r);

  // A comment beginning with "AAA" is not copied; a length beyond the head is cut to it.
  e.N = 3, e.Channels = 1, e.Comment = "AAA placeholder";
  EXPECT_STREQ(ToluParseHeader(Write("b.efr", Make(e)).c_str(), 0)->Comment, "");
  e.Comment = std::string(154, 'c'), e.CommentLength = 30000;
  const auto g = ToluParseHeader(Write("c.efr", Make(e)).c_str(), 0);
  EXPECT_EQ(std::string(g->Comment), std::string(154, 'c'));
  // A negative length gives an empty comment even though text is stored.
  e.CommentLength = -5;
  e.Comment = "x";
  EXPECT_STREQ(ToluParseHeader(Write("d.efr", Make(e)).c_str(), 0)->Comment, "");
}

TEST_F(EaseraTest, DamagedFilesGiveNoData) {
  struct Case {
    const char* What;
    TEasera File;
    size_t Cut;
  };
  std::vector<Case> cases;
  TEasera e;
  e.Rate = 0;
  cases.push_back({"sampling frequency 0", e, 0});
  // Starting from a fresh struct keeps the previous fault out of the next case.
  e = TEasera{};
  e.Rate = std::nan("");
  cases.push_back({"sampling frequency NaN", e, 0});
  e = TEasera{};
  e.N = 0;
  cases.push_back({"no points", e, 0});
  e = TEasera{};
  e.Channels = 0;
  cases.push_back({"no channels", e, 0});
  e = TEasera{};
  e.Frequency = true;
  e.Channels = 2;
  cases.push_back({"cut inside the second curve", e, 256 + 5 * 8 * 3});
  e = TEasera{};
  // The count still fits a signed 32-bit integer, but just 5 points are written, so it has to be
  // held against the file's size.
  e.N = 2000000000, e.Written = 5;
  cases.push_back({"huge point count", e, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> bytes = Make(c.File);
    // A Cut of 0 leaves the file whole.
    if (c.Cut) bytes.resize(c.Cut);
    const std::string p = Write(c.File.Frequency ? "bad.efr" : "bad.etm", bytes);
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
    EXPECT_EQ(Error(), "Error when reading data !");
  }
}

}  // namespace
}  // namespace kelo::tolu::testing
