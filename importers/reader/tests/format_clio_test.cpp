/*
 * Checks the reading of CLIO 4 and CLIO 6 files, from detection and header fields to scaled
 * values, axes and damaged input. The Make functions build the bytes from settings and simple
 * ramps, so an expected value also tells which stored point it came from. MLS files hold two sets
 * of data, and the last argument of ToluReadData picks one: 1 for the impulse response, 2 for the
 * frequency response. Pressure spectra and sweeps are scaled by 1.4425, while impulse responses
 * and impedances keep their stored values. Each record read must go to ToluFree, and two tests end
 * by checking that no heap block is left.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "importers/reader/tests/fixtures_clio.h"
#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu_heap.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;

using ClioTest = ReaderTest;

std::vector<std::complex<float>> Points(size_t N) {
  std::vector<std::complex<float>> p;
  // Point i is (i, -i/2): the real part names the index, and the negative imaginary part shows up
  // swapped parts or a lost sign.
  for (size_t i = 0; i < N; ++i) p.emplace_back(static_cast<float>(i), -static_cast<float>(i) / 2);
  return p;
}

TEST_F(ClioTest, Clio4MlsDomains) {
  TClio4 c;
  c.Rate = 51200;
  c.SensitivityA = 6.0f;
  std::vector<float> impulse(16383);
  for (size_t i = 0; i < impulse.size(); ++i) impulse[i] = static_cast<float>(i % 10) / 10;
  const std::string p = Write("m.mls", MakeClio4Mls(c, impulse, Points(4096)));
  ASSERT_EQ(ToluCheckFile(p.c_str()), tf_Clio4Mls);
  const auto h = Header(p, 1);
  ASSERT_TRUE(h);
  EXPECT_STREQ(h->Title, "MLS mode chan. A - pressure [mV/Pa] ");
  EXPECT_STREQ(h->Description, "binary MLS file - impulse response");
  EXPECT_STREQ(h->Version, "4.02");
  EXPECT_STREQ(h->Comment, "Woofer, 1 m");
  // 6 dB is a factor of 10^0.3, about 1.995, so the result is about 25060. The 0.05f is deliberate
  // in the comparison: widened to double it differs from 0.05 by more than EXPECT_DOUBLE_EQ
  // allows.
  EXPECT_DOUBLE_EQ(h->SensitivityA, 1.0 / (std::pow(10.0, static_cast<double>(0.05f) * 6.0) * 2e-05));

  void* t = ToluReadData(p.c_str(), 999, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TRecord(t).N(), 16383);
  EXPECT_EQ(TRecord(t).ValueKind(), 1);
  // The last sample has index 16382, and 16382 % 10 = 2 gives 0.2, unscaled.
  EXPECT_FLOAT_EQ(TRecord(t).V(0, 16382), 0.2f);
  EXPECT_DOUBLE_EQ(TRecord(t).X()[1], static_cast<double>(1.0f / 51200));
  ToluFree(t);
  void* f = ToluReadData(p.c_str(), 999, 2);
  ASSERT_NE(f, nullptr);
  const TRecord rec(f);
  EXPECT_EQ(rec.N(), 4096);
  EXPECT_EQ(rec.ValueKind(), 2);
  EXPECT_DOUBLE_EQ(rec.X()[0], 0.0);
  // The 4096 points belong to a transform of 8192, so the step is 51200 / 8192 = 6.25 Hz and the
  // axis starts at 0.
  EXPECT_DOUBLE_EQ(rec.X()[1], 51200 / 8192.0);
  EXPECT_DOUBLE_EQ(rec.V(0, 4095, 0), 4095 * 1.4425);
  EXPECT_DOUBLE_EQ(rec.V(0, 4095, 1), -4095 / 2.0 * 1.4425);
  ToluFree(f);

  EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);  // no domain named
  EXPECT_EQ(ToluLastError(), te_NoDomain);
  // Domain 3 reports both parts in one text, the impulse response and the frequency response.
  const std::string both = ToluMeasInfo(p.c_str(), 3);
  EXPECT_NE(both.find("  Impulse response :\t1\n  No. of samples :\t\t16383\n"), std::string::npos) << both;
  EXPECT_NE(both.find("  Frequency response :\t1\n  No. of samples :\t\t4096\n  Abscissa type :\t\tLINEAR\n"),
            std::string::npos)
      << both;
}

TEST_F(ClioTest, Clio4FftFrsImp) {
  TClio4 c;
  c.Channel = 1;
  c.FftSizeOrK = 1024;
  void* r = ToluReadData(Write("a.fft", MakeClio4Fft(c, Points(6))).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  // The six stored points are split into two channels of three, the first channel's points
  // standing before the second's.
  EXPECT_EQ(TRecord(r).M(), 2);
  EXPECT_EQ(TRecord(r).N(), 3);
  EXPECT_DOUBLE_EQ(TRecord(r).V(1, 0, 0), 3 * 1.4425);  // the second channel's first point
  // Index 2 lies at 2 * 51200 / 1024 = 100 Hz.
  EXPECT_DOUBLE_EQ(TRecord(r).X()[2], 2 * 51200 / 1024.0);
  ToluFree(r);

  // FRS: blocks A and C give two curves, the second from the third block.
  c.OctaveIndex = 2;
  const std::vector<std::vector<TSineRecord>> blocks = {Sweep(100), Sweep(100, 2), Sweep(100, 3)};
  const std::string frs = Write("a.frs", MakeClio4Frs(c, blocks, true, false, true));
  const auto h = Header(frs);
  EXPECT_DOUBLE_EQ(h->Resolution, 1.0 / 12);
  EXPECT_EQ(h->AbscissaScale, 1);
  EXPECT_STREQ(h->Title, "Sinusoidal frequency response mode chan. B - pressure [mV/Pa] ");
  r = ToluReadData(frs.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).M(), 2);
  EXPECT_EQ(TRecord(r).N(), 100);
  // Record 4 is the fifth of its sweep and the third block has scale 3, so 3 * 5 = 15 is stored.
  // The factor here is the float 1.4425f widened to double, unlike the double 1.4425 of the MLS
  // and FFT checks, and the two are not interchangeable at this precision.
  EXPECT_DOUBLE_EQ(TRecord(r).V(1, 4, 0), 15.0 * static_cast<double>(1.4425f));
  EXPECT_FLOAT_EQ(TRecord(r).X()[99], blocks[0][99].Frequency);
  ToluFree(r);
  // Only block A: one curve.
  r = ToluReadData(Write("b.frs", MakeClio4Frs(c, {Sweep(100)}, false, false, false)).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).M(), 1);
  ToluFree(r);

  const std::string imp = Write("z.imp", MakeClio4Imp(c, Sweep(50, 8)));
  r = ToluReadData(imp.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).N(), 50);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 0, 0), 8.0);  // impedances are not scaled
  ToluFree(r);
}

TEST_F(ClioTest, Clio4ScopeAndRta) {
  TClio4 c;
  std::vector<int16_t> s(1022);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i);
  const std::string spe = Write("a.spe", MakeClio4Spe(c, 4, s));
  void* r = ToluReadData(spe.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).M(), 2);
  EXPECT_EQ(TRecord(r).N(), 511);
  // The 1022 samples make two curves of 511, so the second starts at sample 511. Its sign is
  // inverted on reading.
  EXPECT_DOUBLE_EQ(TRecord(r).V(1, 0), -511.0);
  // The axis is in milliseconds: 510 / 51200 s = 9.9609375 ms.
  EXPECT_DOUBLE_EQ(TRecord(r).X()[510], 9.9609375);
  ToluFree(r);
  void* setup = ToluGetSetup(spe.c_str(), 0);
  EXPECT_FLOAT_EQ(TSetup(setup).F32(abi::SetupRangeEnd), 9.9609375f);  // milliseconds, not cut to a tenth
  ToluFree(setup);
  // The same samples with 2 in place of 4 give no data.
  EXPECT_EQ(ToluReadData(Write("b.spe", MakeClio4Spe(c, 2, s)).c_str(), 999, 0), nullptr);

  c.FftSizeOrK = 10;
  const std::string rta = Write("a.rta", MakeClio4Rta(c, {0.0f, 200.0f}));  // 10^(0.1 * 200 / 20)
  r = ToluReadData(rta.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  // The record has 31 points although only two values are passed to the fixture, so the last
  // frequency, 20000, is at index 30.
  EXPECT_EQ(TRecord(r).N(), 31);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 0), 1.7408813301121012e-09);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 1), 10.0 * 1.7408813301121012e-09);
  EXPECT_DOUBLE_EQ(TRecord(r).X()[30], 20000);
  ToluFree(r);
  // A zero here is refused with a data error and does not lead to infinite or NaN values.
  c.FftSizeOrK = 0;
  EXPECT_EQ(ToluReadData(Write("b.rta", MakeClio4Rta(c, {0.0f})).c_str(), 999, 0), nullptr);
  EXPECT_EQ(ToluLastError(), te_DataRead);
}

TEST_F(ClioTest, Clio6Mls) {
  TClio6 c;
  c.Rate = 48000;
  std::vector<float> impulse(16384, 0.0f);
  impulse[3] = 1.0f;
  const std::string p = Write("a.mls", MakeClio6Mls(c, impulse, Points(16384)));
  ASSERT_EQ(ToluCheckFile(p.c_str()), tf_Clio6Mls);
  const auto h = Header(p, 2);
  // Of the 16384 stored points only 16384 / 2 + 1 = 8193 are used. The step is 48000 / 16384 =
  // 2.9296875 Hz, and 8192 steps reach 24000 Hz.
  EXPECT_EQ(h->PointCount, 8193);
  EXPECT_DOUBLE_EQ(h->Resolution, 2.9296875);
  EXPECT_DOUBLE_EQ(h->RangeEnd, 24000);
  EXPECT_STREQ(h->YLabel, "Clio MLS SPL");
  void* r = ToluReadData(p.c_str(), 999, 2);
  ASSERT_NE(r, nullptr);
  // Point 8192 is stored with the imaginary part -8192 / 2 = -4096.
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 8192, 1), -4096 * 1.4425);
  ToluFree(r);
  r = ToluReadData(p.c_str(), 999, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).N(), 16384);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 3), 1.0);
  ToluFree(r);

  // A short impulse response is raised to 4096 points: its samples, then zeros.
  const std::string s = Write("s.mls", MakeClio6Mls(c, {0.5f, 0.25f, 0.125f}, Points(3)));
  r = ToluReadData(s.c_str(), 999, 1);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(TRecord(r).N(), 4096);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 2), 0.125);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 3), 0.0);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 4095), 0.0);
  ToluFree(r);
}

TEST_F(ClioTest, Clio6SinCurvesByKind) {
  TClio6 c;
  const std::vector<std::vector<TSineRecord>> blocks = {Sweep(601), Sweep(601, 2), {}, Sweep(601, 3)};
  // The loop leaves c.Kind at 1, the kind that the header check after it is made with.
  for (uint8_t kind : {3, 5, 1}) {
    c.Kind = kind;
    const std::string p = Write("a.sini", MakeClio6Sin(c, blocks));
    ASSERT_EQ(ToluCheckFile(p.c_str()), tf_Clio6Sin);
    void* r = ToluReadData(p.c_str(), 999, 0);
    ASSERT_NE(r, nullptr);
    const TRecord rec(r);
    EXPECT_EQ(rec.N(), 601);
    // Kind 5 gives the main block alone. The others give the main block and the further blocks
    // that have records: the empty one is skipped without leaving a gap, so curve 2 comes from
    // blocks[3] and its tenth record is 3 * 10 = 30.
    EXPECT_EQ(rec.M(), kind == 5 ? 1 : 3) << int(kind);
    // Only kind 3 is scaled here.
    const double scale = kind == 3 ? 1.4425 : 1.0;
    EXPECT_DOUBLE_EQ(rec.V(0, 0, 0), scale);
    if (kind != 5) {
      EXPECT_DOUBLE_EQ(rec.V(2, 9, 0), 30.0 * scale);  // the third further block, present
    }
    EXPECT_FLOAT_EQ(rec.X()[600], 20000.0f);
    ToluFree(r);
  }
  const auto h = Header(Write("b.sin", MakeClio6Sin(c, blocks)));
  EXPECT_DOUBLE_EQ(h->Resolution, 1.0 / ToluPointsPerOctave(20, 20000, 601));
  EXPECT_EQ(h->AbscissaScale, 1);
}

// A sine file cut inside a further block: the main block and the further blocks the file holds
// are read, the one cut short stays out (its missing records once read as zeros).
TEST_F(ClioTest, Clio6SinFurtherBlockCutShortStaysOut) {
  TClio6 c;
  const std::vector<uint8_t> whole = MakeClio6Sin(c, {Sweep(601), Sweep(601, 2), Sweep(601, 3)});
  const std::vector<std::vector<TSineRecord>> shorter = {Sweep(300), Sweep(300, 2), Sweep(300, 3)};
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
    int32_t Points, Curves;
  };
  // Unlike a plain truncation, resize would pad with zeros if n were past the end, so n must stay
  // within the built file.
  const auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // The further blocks start at 28408 and 35620, which are 7212 = 601 * 12 bytes apart: room for
  // 601 records of 12 bytes. With 300 records the places stay the same, so a file may end after
  // the 300th record of its last block and still be complete.
  const Case cases[] = {
      {"whole", whole, 601, 3},
      {"first further block cut", cut(whole, 28408 + 12 * 300), 601, 1},
      {"second further block cut after a record", cut(whole, 35620 + 12 + 8), 601, 2},
      {"second further block ends with its last record", cut(whole, 35620 + 12 * 601), 601, 3},
      {"300 records: the blocks' unused ends cut", cut(MakeClio6Sin(c, shorter), 35620 + 12 * 300), 300, 3},
      {"300 records: the second further block cut", cut(MakeClio6Sin(c, shorter), 35620 + 12 * 299 + 4), 300, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    void* r = ToluReadData(Write("cut.sin", k.Bytes).c_str(), 999, 0);
    ASSERT_NE(r, nullptr);
    const TRecord rec(r);
    EXPECT_EQ(rec.N(), k.Points);
    EXPECT_EQ(rec.M(), k.Curves);
    // The last point of every curve is the block's own: Scale * n times the sine scale.
    for (int32_t m = 0; m < rec.M(); ++m) EXPECT_FLOAT_EQ(rec.V(m, k.Points - 1, 0), (m + 1) * k.Points * 1.4425f);
    ToluFree(r);
  }
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

TEST_F(ClioTest, Clio6FftPowers) {
  TClio6 c;
  c.Version = "7.00";
  // Powers are stored, and the curve is their square root times 1442.5 over the reference: the
  // square root of 25 times 1 is 5. A transform of 8 gives 8 / 2 + 1 = 5 points, 6000 Hz apart.
  const std::string p = Write("a.fft", MakeClio6Fft(c, 8, 1442.5f, {1, 4, 9, 16, 25}));
  ASSERT_EQ(ToluCheckFile(p.c_str()), tf_Clio6Fft);
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).N(), 5);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 4), 5.0);
  EXPECT_DOUBLE_EQ(TRecord(r).X()[4], 4 * 6000.0);
  ToluFree(r);
  // Twice the reference halves the values: the square root of 4 times 1442.5 / 2885 is 1.
  r = ToluReadData(Write("b.fft", MakeClio6Fft(c, 8, 2885.0f, {1, 4, 9, 16, 25})).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 1), 1.0);
  ToluFree(r);
  // The reference is a divisor, so zero must give no data.
  EXPECT_EQ(ToluReadData(Write("c.fft", MakeClio6Fft(c, 8, 0.0f, {1, 4, 9, 16, 25})).c_str(), 999, 0), nullptr);
}

TEST_F(ClioTest, DamagedFilesGiveNoData) {
  TClio4 c4;
  TClio6 c6;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  const auto cut = [](std::vector<uint8_t> b, size_t n) {
    // The minimum keeps a file that is already shorter from being padded with zeros.
    b.resize(std::min(b.size(), n));
    return b;
  };
  cases.push_back({"a.mls", cut(MakeClio4Mls(c4, {1}, Points(4)), 60000)});
  cases.push_back({"a.fft", cut(MakeClio4Fft(c4, Points(64)), 500)});
  cases.push_back({"a.frs", cut(MakeClio4Frs(c4, {Sweep(100), Sweep(100)}, true, true, false), 7000)});
  cases.push_back({"a.imp", MakeClio4Imp(c4, {})});
  cases.push_back({"a.spe", cut(MakeClio4Spe(c4, 4, {}), 1000)});
  cases.push_back({"a.rta", cut(MakeClio4Rta(c4, {}), 400)});
  TBytes huge = Clio6Head(c6, 1200);
  // The largest signed and unsigned 32-bit values go into one short head, which serves below both
  // as .mls and as .fft. Sizes computed from them must neither overflow nor lead to reads past the
  // 1200 bytes.
  huge.At<int32_t>(808, 0x7fffffff).At<uint16_t>(812, 48000).At(788, 0xffffffffu).At<uint16_t>(792, 48000);
  cases.push_back({"huge.mls", huge.B});
  cases.push_back({"huge.fft", huge.B});
  cases.push_back({"rate.mls", MakeClio6Mls(TClio6{.Rate = 0}, {1, 2, 3, 4}, Points(4))});
  cases.push_back({"a.sin", cut(MakeClio6Sin(c6, {Sweep(601)}), 15000)});
  cases.push_back({"b.sin", MakeClio6Sin(c6, {})});
  for (const auto& [name, bytes] : cases) {
    const std::string p = Write(name, bytes);
    // Domain 0 is left out because an MLS file refuses it even when undamaged, which would prove
    // nothing.
    for (int32_t domain : {1, 2}) {
      EXPECT_EQ(ToluReadData(p.c_str(), 999, domain), nullptr) << name << " " << domain;
      // The set-up is requested even for damaged files and released at once, so that the count
      // below covers this path too.
      ToluFree(ToluGetSetup(p.c_str(), domain));
    }
  }
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

}  // namespace
}  // namespace kelo::tolu::testing
