/*
 * Checks how B&K 2012 files are read: header fields, values, the x axis of each abscissa format
 * and the refusal of inconsistent input. Each test fills a TBk2012, lets Make turn it into bytes,
 * writes them to a file and passes the path to the Tolu functions. A record comes back as a raw
 * pointer that TRecord only views, so the values are compared or copied before ToluFree gets the
 * pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "importers/reader/tests/fixtures_bk2012.h"
#include "foundation/core/types.h"
#include "importers/reader/tests/reader_test_support.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;

class Bk2012Test : public ReaderTest {
 protected:
  // As a member, this Header hides other functions of that name inside the tests, which therefore
  // pass a TBk2012 and not a path.
  std::unique_ptr<ToluHeader> Header(const TBk2012& K) { return ToluParseHeader(Write("m.dat", Make(K)).c_str(), 0); }
  // The x axis of a file, or empty when it gives no data.
  std::vector<double> Axis(const TBk2012& K) {
    void* r = ToluReadData(Write("x.dat", Make(K)).c_str(), 999, 0);
    if (!r) return {};
    const TRecord rec(r);
    // The copy has to be made before ToluFree, since rec looks into the memory of r.
    std::vector<double> x(rec.X(), rec.X() + rec.N());
    ToluFree(r);
    return x;
  }
};

TEST_F(Bk2012Test, HeaderTextsUnitsAndPlaces) {
  TBk2012 k;
  k.Points = Bk2012Points(4);
  const auto h = Header(k);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->FormatCode, tf_Bk2012);
  EXPECT_STREQ(h->Title, "Frequency Response: B&K 2012 TSR");
  EXPECT_STREQ(h->Comment, "Data Label       :Response");
  EXPECT_STREQ(h->Version, "Version 1.0");
  EXPECT_STREQ(h->YLabel, "B&K 2012 TSR");
  EXPECT_STREQ(h->XName, "Frequency");
  EXPECT_EQ(h->XUnitKind, ut_Frequency);
  EXPECT_EQ(h->YUnitKind, ut_SCI);
  EXPECT_EQ(h->LevelCode, 2);
  EXPECT_EQ(h->Domain, td_Frequency);
  EXPECT_EQ(h->ValueKind, 2);
  EXPECT_EQ(h->DisplayCode, 5);
  // The digit 4 puts the record at 19 and the data at 461.
  EXPECT_EQ(h->DataOffset, 461);
  EXPECT_EQ(h->PointCount, 4);
  EXPECT_DOUBLE_EQ(h->RangeEnd, 20000.0);
  EXPECT_DOUBLE_EQ(h->SamplingFrequency, 40000.0);
  // Four points leave three intervals, so the step is 19980 / 3 = 6660. The expected value is
  // computed in float and then widened, as a double calculation need not give the same bits.
  EXPECT_DOUBLE_EQ(h->Resolution, static_cast<double>((20000.0f - 20.0f) / 3.0f));
  EXPECT_DOUBLE_EQ(h->ReferenceVoltage, 2.04e-5);

  struct Case {
    const char* Label;
    int32_t Unit;
    int16_t Level;
  };
  // The label decides the unit and level, in English or German and with a small first letter too.
  // Response comes last and shows that the same k goes back to the ordinary unit.
  for (const Case c : {Case{"Impedance", ut_Resistance, 1}, Case{"Impedanz", ut_Resistance, 1},
                       Case{"impedance", ut_Resistance, 1}, Case{"Response", ut_SCI, 2}}) {
    k.Label = c.Label;
    const auto g = Header(k);
    EXPECT_EQ(g->YUnitKind, c.Unit) << c.Label;
    EXPECT_EQ(g->LevelCode, c.Level) << c.Label;
  }
  // Unknown function and mode numbers still parse and get substitute texts. Without the four
  // digits the data start four bytes earlier, 461 - 4 = 457.
  k.Function = 7, k.Mode = 11, k.Digits = 0;
  const auto odd = Header(k);
  EXPECT_STREQ(odd->Title, "Illegal Memory Function: Illegal Measurment Mode");
  EXPECT_EQ(odd->DataOffset, 457);
}

TEST_F(Bk2012Test, ValuesAreSwappedPairs) {
  TBk2012 k;
  k.Points = {{1.5f, -2.25f}, {3e-5f, 7e6f}, {0, 0}, {-1, 1}};
  void* r = ToluReadData(Write("v.dat", Make(k)).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  const TRecord rec(r);
  EXPECT_EQ(rec.N(), 4);
  EXPECT_EQ(rec.M(), 1);
  EXPECT_EQ(rec.V(0, 0, 0), 1.5);
  EXPECT_EQ(rec.V(0, 0, 1), -2.25);
  // Every float fits a double without loss, so exact comparison works, but the expected value
  // needs the f suffix: 3e-5 as a double is a different number.
  EXPECT_EQ(rec.V(0, 1, 0), static_cast<double>(3e-5f));
  EXPECT_EQ(rec.V(0, 1, 1), 7e6);
  ToluFree(r);
}

TEST_F(Bk2012Test, AbscissaFormats) {
  TBk2012 lin;
  // Indices 0 to 3 span 300 Hz, which gives 100 Hz for each index.
  lin.Start = 100, lin.End = 400, lin.First = 0, lin.Last = 3, lin.LastPoint = 3, lin.Points = Bk2012Points(4);
  EXPECT_EQ(Axis(lin), (std::vector<double>{100, 200, 300, 400}));

  TBk2012 log;
  // A decade has 320 indices: 416 / 320 = 1.3 and 420 / 320 = 1.3125 are the exponents. Step 4
  // makes (420 - 416) / 4 + 1 = 2 points.
  log.Format = 1, log.Step = 4, log.First = 416, log.Last = 420, log.Points = Bk2012Points(2);
  std::vector<double> x = Axis(log);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_DOUBLE_EQ(x[0], std::pow(10.0, 1.3));
  EXPECT_DOUBLE_EQ(x[1], std::pow(10.0, 1.3125));

  TBk2012 iso = log;
  // The same 320 indices make a decade, but the frequencies are rounded series values: 324 is
  // 10.3, where the plain power would give about 10.29.
  iso.Format = 3, iso.First = 324, iso.Last = 328;
  x = Axis(iso);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_DOUBLE_EQ(x[0], 10.3);
  EXPECT_DOUBLE_EQ(x[1], 1.06 * 10);
  // Indices below 0 step down the series: -4 is 9.75 a decade lower.
  iso.First = -4, iso.Last = 0;
  x = Axis(iso);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_DOUBLE_EQ(x[0], 0.975);
  EXPECT_DOUBLE_EQ(x[1], 1.0);

  TBk2012 list;
  list.Format = 2, list.First = 0, list.Last = 2, list.List = {31.5f, 63, 125}, list.Points = Bk2012Points(3);
  EXPECT_EQ(Axis(list), (std::vector<double>{31.5, 63, 125}));

  // Level files name no frequency per point: the range is spread over them.
  TBk2012 level = lin;
  level.Format = 4, level.Function = 2;
  EXPECT_EQ(Axis(level), (std::vector<double>{100, 200, 300, 400}));
}

TEST_F(Bk2012Test, UntrustedFieldsGiveNoData) {
  struct Case {
    const char* What;
    TBk2012 File;
  };
  TBk2012 good;
  good.Points = Bk2012Points(4);
  std::vector<Case> cases;
  // Each case starts again from good, so that only the fields set here can be the reason for the
  // refusal.
  TBk2012 k = good;
  k.Format = 1, k.Step = 0;
  cases.push_back({"index step 0", k});
  k = good;
  // The file gets 51 points to match indices 0 to 50, which leaves the length of the list as the
  // only thing wrong.
  k.Format = 2, k.First = 0, k.Last = 50, k.Points = Bk2012Points(51);
  cases.push_back({"user list of 51 points", k});
  k = good;
  k.Format = 1, k.Step = 1, k.First = 10, k.Last = 0;
  cases.push_back({"last index before the first", k});
  k = good;
  k.LastPoint = 30000;
  cases.push_back({"more points than the file holds", k});
  k = good;
  // Equal first and last indices leave a span of 0, over which no frequency step can be computed.
  k.First = 5, k.Last = 5;
  cases.push_back({"linear axis over no index span", k});
  k = good;
  k.Format = 9;
  cases.push_back({"unknown abscissa format", k});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string p = Write("bad.dat", Make(c.File));
    // The format must still be recognised, which shows that the refusal comes from reading the
    // data and not from detection.
    EXPECT_EQ(ToluCheckFile(p.c_str()), tf_Bk2012);
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
    EXPECT_EQ(Error(), "Error when reading data !");
  }
  // A digit count that is no digit, and a file cut inside its record.
  std::vector<uint8_t> bytes = Make(good);
  bytes[5] = 'x';
  EXPECT_EQ(ToluReadData(Write("d.dat", bytes).c_str(), 999, 0), nullptr);
  bytes = Make(good);
  // 200 bytes end after the start of the record but well before the data at 461.
  bytes.resize(200);
  EXPECT_EQ(ToluReadData(Write("c.dat", bytes).c_str(), 999, 0), nullptr);
}

}  // namespace
}  // namespace kelo::tolu::testing
