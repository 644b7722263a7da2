/*
 * Builds small measurement files from fixture structs, reads them back through the Tolu calls and
 * compares header fields and samples with what went in. The structs start from usable defaults, so
 * a test sets just the fields it is about; Make turns them into bytes, and Write stores these and
 * returns the path. From there ToluCheckFile gives the file kind, ToluParseHeader the fields and
 * ToluReadData a record, which TRecord views and ToluFree must release afterwards. Damaged files
 * are expected to fail at ToluReadData, with a null record and the text Error gives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "importers/reader/tests/fixtures_winmls.h"
#include "foundation/core/types.h"
#include "importers/reader/tests/reader_test_support.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;

class WinMlsTest : public ReaderTest {};

TEST_F(WinMlsTest, ThreeVersions) {
  // Version 1: order 14 at 48 kHz is 16384 points over 0.341333 s.
  TWinMls v1;
  v1.Version = 1, v1.Order = 14, v1.Comment = "Hall";
  const std::string p1 = Write("a.wmb", Make(v1));
  EXPECT_EQ(ToluCheckFile(p1.c_str()), tf_WinMls1);
  const auto h1 = ToluParseHeader(p1.c_str(), 0);
  ASSERT_TRUE(h1);
  EXPECT_EQ(h1->PointCount, 16384);
  EXPECT_DOUBLE_EQ(h1->RangeEnd, 16384.0 / 48000.0);
  // The samples start right behind the comment text: 41 bytes before it and the 4 characters of
  // "Hall" put them at 45, so the offset moves with the comment's length.
  EXPECT_EQ(h1->DataOffset, 41 + 4);
  EXPECT_STREQ(h1->Comment, "Hall");
  EXPECT_STREQ(h1->Version, "V1.0");
  EXPECT_STREQ(h1->Title, "WinMLS impulse response - [volts]");
  EXPECT_STREQ(h1->XName, "Time");
  EXPECT_EQ(h1->AcousticFlag, 1);
  // The step is divided in single precision and then widened, so the expected value must be too:
  // the double quotient differs by more than EXPECT_DOUBLE_EQ allows. RangeEnd above is a double
  // quotient.
  EXPECT_DOUBLE_EQ(h1->Resolution, static_cast<double>(1.0f / 48000.0f));
  void* r = ToluReadData(p1.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  // Point 16383 is the last of 16384, so a wrong offset or a short read would show here.
  EXPECT_EQ(TRecord(r).V(0, 16383), ImpulseSample(16383));
  EXPECT_DOUBLE_EQ(TRecord(r).X()[3], 3.0 / 48000.0);
  ToluFree(r);

  TWinMls v3;
  // Version keeps its default, which the check below expects to be seen as version 3.
  v3.N = 10, v3.Rate = 44100;
  const std::string p3 = Write("b.wmb", Make(v3));
  EXPECT_EQ(ToluCheckFile(p3.c_str()), tf_WinMls3);
  const auto h3 = ToluParseHeader(p3.c_str(), 0);
  EXPECT_EQ(h3->DataOffset, 876);
  EXPECT_STREQ(h3->Version, "V3.0");
  EXPECT_STREQ(h3->Comment, "Room B");
  // Ten points at 44100 Hz end at about 0.00022676 s; unlike in version 1, this quotient is formed
  // in single precision.
  EXPECT_DOUBLE_EQ(h3->RangeEnd, static_cast<double>(10.0f / 44100.0f));

  // Version 4: the sensitivity scales every sample.
  TWinMls v4;
  v4.Version = 4, v4.Sensitivity = 0.5f;
  const std::string p4 = Write("c.wmb", Make(v4));
  EXPECT_EQ(ToluCheckFile(p4.c_str()), tf_WinMls4);
  r = ToluReadData(p4.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  // Scaling by 0.5, a power of two, loses no bits, so the samples can be compared exactly.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(TRecord(r).V(0, i), 0.5 * ImpulseSample(i));
  ToluFree(r);
}

TEST_F(WinMlsTest, UntrustedHeadsGiveNoData) {
  struct Case {
    const char* What;
    TWinMls File;
  };
  // The list takes copies of w while w is changed step by step: a field set for one case stays set
  // for the next until it is put back.
  std::vector<Case> cases;
  TWinMls w;
  // Order 31 means 2^31 points, one more than a signed 32-bit integer holds, with only 4 samples
  // to back them.
  w.Version = 1, w.Order = 31, w.Samples = 4;
  cases.push_back({"order 31", w});
  w.Order = 200;
  cases.push_back({"order 200", w});
  w.Order = -1;
  cases.push_back({"negative order", w});
  // Order 4 promises 2^4 = 16 points, and 15 samples are given.
  w.Order = 4, w.Samples = 15;
  cases.push_back({"one sample short", w});
  w.Samples = -1, w.CommentLength = 1 << 30;
  cases.push_back({"comment beyond the file", w});
  w.CommentLength = -2;
  cases.push_back({"negative comment length", w});
  // The comment length goes back to -1 so that the zero rate, which has no finite time step, is
  // what this case tests.
  w.CommentLength = -1, w.Rate = 0;
  cases.push_back({"version 1 without sampling frequency", w});
  TWinMls v;
  v.N = -3, v.Samples = 4;
  cases.push_back({"negative count", v});
  v.N = 1 << 30;
  cases.push_back({"count beyond the file", v});
  // NaN makes every ordered comparison false, so a test such as Rate <= 0 would let it pass.
  v.N = 16, v.Samples = -1, v.Rate = std::nanf("");
  cases.push_back({"sampling frequency NaN", v});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string p = Write("bad.wmb", Make(c.File));
    // The kind is still recognised, with a code above 1; it is the read that must refuse the file.
    EXPECT_GT(ToluCheckFile(p.c_str()), 1);
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
    EXPECT_EQ(Error(), "Error when reading data !");
  }
}

class ArtaTest : public ReaderTest {};

TEST_F(ArtaTest, KindsGainAndComment) {
  struct Case {
    int32_t Kind;
    const char* Title;
    int32_t Unit;
    int16_t Acoustic;
  };
  // Kind 5 stands for a kind outside the three named ones: the header still parses, but title and
  // label stay empty and the unit falls back to ut_SCI.
  const Case cases[] = {{0, "ARTA impulse response - [V/V]", ut_Eng, 0},
                        {1, "ARTA microphone IR - [Pa/V]", ut_Pressure, 1},
                        {2, "ARTA accelerometer IR - [V/V]", ut_Acceleration, 0},
                        {5, "", ut_SCI, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    TArta a;
    a.Kind = c.Kind;
    const std::string p = Write("a.pir", Make(a));
    EXPECT_EQ(ToluCheckFile(p.c_str()), tf_Arta);
    const auto h = ToluParseHeader(p.c_str(), 0);
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->Title, c.Title);
    EXPECT_STREQ(h->YLabel, c.Kind <= 2 ? "ARTA impulse response" : "");
    EXPECT_EQ(h->YUnitKind, c.Unit);
    EXPECT_EQ(h->AcousticFlag, c.Acoustic);
    EXPECT_STREQ(h->Comment, "Mic 1");
    EXPECT_DOUBLE_EQ(h->RangeEnd, 8.0 / 48000);
  }
  // A gain of 2 halves the samples.
  TArta a;
  // The path is a temporary string that lives until the end of this statement, long enough for the
  // call.
  void* r = ToluReadData(Write("g.pir", Make(a)).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(TRecord(r).V(0, i), 0.5 * ImpulseSample(i));
  ToluFree(r);
  // A gain of 0 would make every sample infinite: taken as no gain.
  a.Gain = 0;
  r = ToluReadData(Write("z.pir", Make(a)).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).V(0, 1), ImpulseSample(1));
  ToluFree(r);
  // Samples cut short, a negative count, no sampling frequency.
  for (TArta bad : {TArta{.Comment = "", .Samples = 7}, TArta{.N = -1, .Samples = 8}, TArta{.Rate = 0}}) {
    // The default count is 8, so 7 samples leave the data one short. In the negative count case
    // the 8 samples are present, and only the count is wrong.
    EXPECT_EQ(ToluReadData(Write("bad.pir", Make(bad)).c_str(), 999, 0), nullptr);
    EXPECT_EQ(Error(), "Error when reading data !");
  }
}

class MonkeyTest : public ReaderTest {};

TEST_F(MonkeyTest, SpectraByUnit) {
  struct Case {
    const char* Unit;
    int32_t Kind;
    int16_t Level, Acoustic;
    const char* Title;
    double Scale;
  };
  // The unit text alone picks kind, level code, title and scale. Only "Pa" values are multiplied
  // by the square root of 2; "mV" is not taken as a voltage and gets the plain title.
  const Case cases[] = {{"Pa", ut_Pressure, 2, 1, "SPL spectrum", std::numbers::sqrt2},
                        {"\xEA", ut_Resistance, 1, 0, "Impedance mode", 1.0},
                        {"V", ut_Voltage, 2, 0, "Voltage spectrum", 1.0},
                        {"mV", ut_Eng, 2, 0, "Spectrum", 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    for (int bytes : {4, 8}) {
      TMonkey m;
      m.Unit = c.Unit, m.Bytes = bytes, m.Channels = 2, m.N = 5;
      const std::string p = Write("a.spk", Make(m));
      EXPECT_EQ(ToluCheckFile(p.c_str()), tf_MonkeySpk);
      const auto h = ToluParseHeader(p.c_str(), 0);
      ASSERT_TRUE(h);
      EXPECT_EQ(h->YUnitKind, c.Kind);
      EXPECT_EQ(h->LevelCode, c.Level);
      EXPECT_EQ(h->AcousticFlag, c.Acoustic);
      EXPECT_STREQ(h->Title, c.Title);
      EXPECT_STREQ(h->Version, "98");
      EXPECT_STREQ(h->Comment, "Driver 2");
      EXPECT_EQ(h->BytesPerSample, bytes);
      // Five points span four steps: 22050 / 4 = 5512.5 Hz, which puts point 4 exactly at 22050.
      EXPECT_DOUBLE_EQ(h->Resolution, 22050.0 / 4);
      void* r = ToluReadData(p.c_str(), 999, 0);
      ASSERT_NE(r, nullptr);
      const TRecord rec(r);
      // Rounds the fixture's value as a 4-byte file does, so that the comparison allows for the
      // precision lost in storage.
      const auto stored = [&](int k, int i, int part) {
        const double v = TMonkey::Value(k, i, part);
        return bytes == 4 ? static_cast<double>(static_cast<float>(v)) : v;
      };
      // The last point of the second channel, both parts: a wrong stride or channel order would
      // miss it.
      EXPECT_DOUBLE_EQ(rec.V(1, 4, 0), c.Scale * stored(1, 4, 0));
      EXPECT_DOUBLE_EQ(rec.V(1, 4, 1), c.Scale * stored(1, 4, 1));
      EXPECT_DOUBLE_EQ(rec.X()[4], 22050.0);
      ToluFree(r);
    }
  }
}

TEST_F(MonkeyTest, SizesThatGiveNoData) {
  // b = 6 is no number size: the data step fails with the library's text.
  TMonkey m;
  m.Bytes = 6;
  std::string p = Write("b6.spk", Make(m));
  ASSERT_TRUE(ToluParseHeader(p.c_str(), 0));
  EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
  EXPECT_EQ(Error(), "Error when reading data !");
  // No points or no channels (c x n = 0 divides the size), and counts beyond the file.
  for (TMonkey bad : {TMonkey{.N = 0}, TMonkey{.Channels = 0}, TMonkey{.N = 1 << 30, .Written = 4}, TMonkey{.Rate = -1}}) {
    p = Write("bad.spk", Make(bad));
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
    EXPECT_EQ(Error(), "Error when reading data !");
  }
  // Time data: the samples' coding is not known, so the file reports no data.
  TMonkey dat;
  dat.Spectrum = false, dat.Bytes = 2, dat.Channels = 2;
  p = Write("t.dat", Make(dat));
  EXPECT_EQ(ToluCheckFile(p.c_str()), tf_MonkeyDat);
  // The header is still complete for time data; only the read below gives nothing.
  const auto h = ToluParseHeader(p.c_str(), 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->BytesPerSample, 2);
  EXPECT_STREQ(h->Title, "Monkey Forest time data");
  EXPECT_DOUBLE_EQ(h->SensitivityA, std::numbers::sqrt2);
  EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
  EXPECT_EQ(Error(), "Error when reading data !");
}

}  // namespace
}  // namespace kelo::tolu::testing
