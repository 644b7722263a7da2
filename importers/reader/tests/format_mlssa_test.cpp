/*
 * Checks the reading of MLSSA time and frequency files and of SysId files, from header fields to
 * scaled values and damaged input. Settings and points go through Make and Write to a file, whose
 * path is given to the header, data and set-up functions. Expected values are computed in the test
 * from the same inputs, in float where the reader's result has float precision. For spectra, half
 * the FFT length plus one gives the number of points, as far as the file holds them. Records and
 * set-ups are released with ToluFree, and the last test checks that no heap block remains.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "importers/reader/tests/fixtures_mlssa.h"
#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu_exports.h"
#include "importers/reader/tolu_heap.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;

using MlssaTest = ReaderTest;

TEST_F(MlssaTest, ImpulseResponseScaling) {
  TMlssaTim t;
  t.Samples = {1.0f, -2.0f, 0.5f};
  t.IntervalMs = 0.02f;
  // S 0: the values are the samples; S 10 mV/Pa at 6 dB gain: divided by 10^0.3 * 0.01.
  for (float s : {0.0f, 10.0f}) {
    // Zero sensitivity cannot be used as a divisor, so it means no scaling. With 10 mV/Pa the
    // divisor is about 1.995 * 0.01 = 0.01995, and the sample -2 becomes about -100.2.
    t.Trailer.Sensitivity = s;
    t.Trailer.GainDb = 6.0f;
    const std::string p = Write("a.tim", Make(t));
    const auto h = Header(p);
    ASSERT_TRUE(h);
    const double a = s == 0 ? 1.0 : std::pow(10.0, 0.3) * 0.01;
    EXPECT_DOUBLE_EQ(h->SensitivityA, a);
    EXPECT_DOUBLE_EQ(h->ReferenceVoltage, ToluRefVoltage);
    EXPECT_DOUBLE_EQ(h->Resolution, static_cast<double>(0.02f) * 0.001);
    // Three samples span two intervals, so the range ends at 2 steps, not 3. The interval is given
    // in milliseconds and the step is in seconds.
    EXPECT_DOUBLE_EQ(h->RangeEnd, 2 * h->Resolution);
    EXPECT_EQ(h->DataOffset, 14);
    void* r = ToluReadData(p.c_str(), 999, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(TRecord(r).V(0, 1), -2.0 / a);
    EXPECT_DOUBLE_EQ(TRecord(r).X()[2], 2 * h->Resolution);
    ToluFree(r);
  }
}

TEST_F(MlssaTest, FrequencyResponseAxisAndModes) {
  TMlssaFrq f;
  f.Points = Ramp(600, 0.001f);
  f.Trailer.RateKHz = 10.0f;
  f.Trailer.FftLength = 1024;
  f.Trailer.UpperKHz = 5.0f;
  f.Trailer.FftMode = 9;
  const std::string p = Write("a.frq", Make(f));
  const auto h = Header(p);
  ASSERT_TRUE(h);
  // 1024 / 2 + 1 = 513 points are used of the 600 stored, and 10 kHz / 1024 gives the step of
  // 9.765625 Hz.
  EXPECT_EQ(h->PointCount, 513);
  EXPECT_DOUBLE_EQ(h->Resolution, 9.765625);
  // The range end is not the last x value: the axis stops at 512 * 9.765625 = 5000, while this
  // field is 5000 + 9.765625 - 1.
  EXPECT_DOUBLE_EQ(h->RangeEnd, 5008.765625);
  EXPECT_STREQ(h->Title, "Complex Modulation Transfer Function mode - [volts/volts]");
  EXPECT_EQ(h->LevelCode, 1);
  EXPECT_STREQ(h->YLabel, " CMTF");
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).ValueKind(), 2);
  // Ramp gives point i the parts i and i + 1 times its scale, so the imaginary part of point 512
  // is 513 * 0.001. Mode 9 leaves it unscaled.
  EXPECT_FLOAT_EQ(TRecord(r).V(0, 512, 1), 0.001f * 513);
  EXPECT_DOUBLE_EQ(TRecord(r).X()[512], 512 * 9.765625);
  ToluFree(r);

  // Modes 8 and 10 are scaled by 2.885e-5 / reference voltage; an unknown mode has no title.
  f.Trailer.FftMode = 10;
  f.Trailer.RefVoltage = 0.5f;
  r = ToluReadData(Write("b.frq", Make(f)).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  // Point 2 holds 0.002 as a float, so the expected value widens the float first and does the
  // scaling in double.
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 2, 0), static_cast<double>(0.002f) * 2.885e-05 / 0.5);
  ToluFree(r);
  f.Trailer.FftMode = 11;
  const auto illegal = Header(Write("c.frq", Make(f)));
  EXPECT_STREQ(illegal->Title, "");
  EXPECT_STREQ(illegal->YLabel, " Illegal FFT mode");
}

TEST_F(MlssaTest, ImpedanceFromReflectionFactor) {
  TMlssaFrq f;
  // With the reference resistance R, a point g becomes R * g / (1 - g). For 0.5 this is 8 * 0.5 /
  // 0.5 = 8, and for 0.25 + 0.25i it is 1.6 + 3.2i. A transform of 4 uses all three points.
  f.Points = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.25f, 0.25f}};
  f.Trailer.FftLength = 4;
  f.Trailer.FftMode = 2;
  f.Trailer.RefResistance = 8.0f;
  void* r = ToluReadData(Write("z.frq", Make(f)).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  const TRecord rec(r);
  EXPECT_EQ(rec.N(), 3);
  EXPECT_DOUBLE_EQ(rec.V(0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(rec.V(0, 1, 0), 8.0);
  EXPECT_DOUBLE_EQ(rec.V(0, 1, 1), 0.0);
  const std::complex<double> g(0.25, 0.25), z = 8.0 * g / (1.0 - g);
  EXPECT_NEAR(rec.V(0, 2, 0), z.real(), 1e-12);
  EXPECT_NEAR(rec.V(0, 2, 1), z.imag(), 1e-12);
  ToluFree(r);
}

TEST_F(MlssaTest, FrequencyPointsNeverPassTheStoredCount) {
  TMlssaFrq f;
  f.Points = Ramp(100);
  f.Trailer.FftLength = 1024;  // would ask for 513 points
  const std::string p = Write("short.frq", Make(f));
  // The header and the record must agree on the smaller count, or a caller that relies on the
  // header would go past the end of the data.
  EXPECT_EQ(Header(p)->PointCount, 100);
  void* r = ToluReadData(p.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TRecord(r).N(), 100);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 99, 1), 100.0);
  ToluFree(r);
}

TEST_F(MlssaTest, SysIdModes) {
  TSysId s;
  s.FftLength = 256;
  s.PeriodUs = 20;
  // The reference voltage is taken from the text of the comment. 0.05 V gives a sensitivity of 1 /
  // 0.05 = 20.
  s.Comment = "front dbref 0.05 V";
  s.Points = Ramp(129);
  const std::string p11 = Write("a.bsd", Make(s));
  const auto h = Header(p11);
  ASSERT_TRUE(h);
  EXPECT_DOUBLE_EQ(h->ReferenceVoltage, static_cast<double>(0.05f));
  EXPECT_NEAR(h->SensitivityA, 20.0, 1e-6);
  EXPECT_STREQ(h->Title, " Channel A measured with MLS");
  EXPECT_EQ(h->PointCount, 129);
  // A period of 20 microseconds is 50000 Hz. Divided by 256 that is 195.3125 Hz, and 128 steps
  // reach 25000 Hz.
  EXPECT_DOUBLE_EQ(h->SamplingFrequency, 50000.0);
  EXPECT_DOUBLE_EQ(h->Resolution, 195.3125);
  EXPECT_DOUBLE_EQ(h->RangeEnd, 25000.0);
  EXPECT_FLOAT_EQ(h->AcquisitionVoltage, 1.5f);
  void* r = ToluReadData(p11.c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(TRecord(r).V(0, 3, 1), 4.0 * h->SensitivityA * 2.885e-05, 1e-15);
  ToluFree(r);

  // A/B is the quotient of the two halves; B/A its inverse; A&B two scaled curves.
  s.Points = Ramp(258);
  s.Comment = "no reference";
  for (int16_t mode : {13, 14, 15}) {
    s.Mode = mode;
    void* q = ToluReadData(Write("m" + std::to_string(mode) + ".bsd", Make(s)).c_str(), 999, 0);
    ASSERT_NE(q, nullptr) << mode;
    const TRecord rec(q);
    const std::complex<double> a(2, 3), b(131, 132);  // points 2 and 129 + 2
    if (mode == 13) {
      ASSERT_EQ(rec.M(), 2);
      // As the comment now names no reference, the default voltage applies. The quotients of modes
      // 14 and 15 are expected without this factor.
      const double f = 2.885e-05 / ToluRefVoltage;
      EXPECT_NEAR(rec.V(0, 2, 0), 2 * f, 1e-12);
      EXPECT_NEAR(rec.V(1, 2, 1), 132 * f, 1e-12);
    } else {
      const std::complex<double> want = mode == 14 ? a / b : b / a;
      EXPECT_NEAR(rec.V(0, 2, 0), want.real(), 1e-12) << mode;
      EXPECT_NEAR(rec.V(0, 2, 1), want.imag(), 1e-12) << mode;
    }
    ToluFree(q);
  }
}

// Long quotients (several runs of the reader and a short last one) have the bits of
// the quotient of the two channels' values, zero divisors included, and their x axis
// the bits of i * resolution. B/A is read into the record A/B left (its memory is
// kept), so a value either step failed to write would show.
TEST_F(MlssaTest, SysIdQuotientsOverManyRuns) {
  TSysId s;
  s.FftLength = 1 << 18;
  const size_t n = s.FftLength / 2 + 1;
  // The fixed seed gives the same points on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  // n is 131073, which leaves 26 when divided by 97. The zeros therefore fall on different points
  // in the two channels: i % 97 is 5 in the first and 76 in the second, so both a zero dividend
  // and a zero divisor occur, but not together.
  for (size_t i = 0; i < 2 * n; ++i) s.Points.push_back(i % 97 == 5 ? 0.0f : std::complex<float>(u(rng), u(rng)));
  for (int16_t mode : {14, 15}) {
    s.Mode = mode;
    void* q = ToluReadData(Write("q" + std::to_string(mode) + ".bsd", Make(s)).c_str(), 999, 0);
    ASSERT_NE(q, nullptr) << mode;
    const TRecord rec(q);
    ASSERT_EQ(rec.N(), int32_t(n));
    std::vector<double> a, b;
    for (size_t i = 0; i < n; ++i) {
      a.insert(a.end(), {s.Points[i].real(), s.Points[i].imag()});
      b.insert(b.end(), {s.Points[n + i].real(), s.Points[n + i].imag()});
    }
    std::vector<double> want(2 * n);
    if (mode == 14)
      ToluComplexDivide(a.data(), b.data(), want.data(), 1, 1, 1, n);
    else
      ToluComplexDivide(b.data(), a.data(), want.data(), 1, 1, 1, n);
    for (size_t i = 0; i < n; ++i)
      for (int j = 0; j < 2; ++j)
        ASSERT_EQ(std::bit_cast<uint64_t>(rec.V(0, int32_t(i), j)), std::bit_cast<uint64_t>(want[2 * i + j]))
            << mode << " " << i;
    // The division is done in float and only its result is widened. Computed in double, the step
    // could differ in its last bits and the exact comparison below would fail.
    const double step = 1e6f / (static_cast<float>(s.PeriodUs) * static_cast<float>(s.FftLength));
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(rec.X()[i], static_cast<double>(i) * step) << mode << " " << i;
    ToluFree(q);
  }
}

TEST_F(MlssaTest, SysIdUnknownModeParsesButHasNoData) {
  TSysId s;
  s.Mode = 9;
  s.Points = Ramp(129);
  const std::string p = Write("x.bsd", Make(s));
  const auto h = Header(p);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->FormatCode, tf_SysId);
  // An unknown mode keeps its format code but gets a point count of 0, so the header can still be
  // shown while reading the data fails.
  EXPECT_EQ(h->PointCount, 0);
  EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr);
  EXPECT_EQ(Error(), "Error when reading data !");
}

TEST_F(MlssaTest, DamagedFilesGiveNoData) {
  TMlssaTim t;
  t.Samples.assign(64, 0.25f);
  const std::vector<uint8_t> good = Make(t);
  TMlssaFrq f;
  f.Points = Ramp(33);
  f.Trailer.FftLength = 64;
  const std::vector<uint8_t> goodFrq = Make(f);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  std::vector<Case> cases;
  // The first file loses its later part, the second ends after 6 bytes, before the samples would
  // start at 14.
  cases.push_back({"cut.tim", std::vector<uint8_t>(good.begin(), good.begin() + 200)});
  cases.push_back({"nohead.tim", std::vector<uint8_t>(good.begin(), good.begin() + 6)});
  // A negative count, none, the largest 32-bit value, and 65, which is just one more than the 64
  // samples stored.
  for (int32_t n : {-5, 0, 0x7fffffff, 65}) {
    TMlssaTim bad = t;
    bad.StoredCount = n;
    cases.push_back({"count.tim", Make(bad)});
    TMlssaFrq badF = f;
    badF.StoredCount = n;
    cases.push_back({"count.frq", Make(badF)});
  }
  TMlssaTim zeroT = t;
  zeroT.IntervalMs = 0;
  cases.push_back({"interval.tim", Make(zeroT)});
  TMlssaFrq zeroF = f;
  zeroF.Trailer.RateKHz = 0;
  cases.push_back({"rate.frq", Make(zeroF)});
  zeroF = f;
  zeroF.Trailer.FftLength = 0;
  cases.push_back({"fft.frq", Make(zeroF)});
  // One missing byte at the end is enough for a refusal.
  cases.push_back({"cut.frq", std::vector<uint8_t>(goodFrq.begin(), goodFrq.end() - 1)});
  TSysId s;
  s.Points = Ramp(129);
  for (int32_t fft : {-256, 0, 1 << 30}) {
    s.FftLength = fft;
    std::vector<uint8_t> b = Make(s);
    // The file is held to 4096 bytes, far below what a transform of 2^30 with its 2^29 + 1 points
    // would need.
    cases.push_back({"fft.bsd", b.size() > 4096 ? std::vector<uint8_t>(b.begin(), b.begin() + 4096) : b});
  }
  s.FftLength = 256;
  // The sampling rate is the inverse of the period, so a period of zero has none.
  s.PeriodUs = 0;
  cases.push_back({"period.bsd", Make(s)});
  for (const Case& c : cases) {
    // Cases may share a name, since each file is written just before it is read.
    const std::string p = Write(c.Name, c.Bytes);
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr) << c.Name;
    // Besides the null result an error code must be set, so that a caller can tell why there is no
    // data.
    EXPECT_NE(ToluLastError(), te_NoError) << c.Name;
    void* s2 = ToluGetSetup(p.c_str(), 0);  // the set-up stays harmless
    ToluFree(s2);
  }
  // Neither the failed reads nor the set-ups may leave memory behind.
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

}  // namespace
}  // namespace kelo::tolu::testing
