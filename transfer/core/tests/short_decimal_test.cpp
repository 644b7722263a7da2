// The one-pass reading of common decimal numbers against std::from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "transfer/core/short_decimal.h"

namespace kelo {
namespace {

// Text read as a whole item (ending at its end or at a blank): what the shortcut gives, or why
// it differs from from_chars.
void ExpectAsFromChars(const std::string& Text, bool MustRead) {
  SCOPED_TRACE(Text);
  const std::string padded = Text + " tail";  // a stop, then bytes the digits must not run into
  for (const std::string* t : {&Text, &padded}) {
    const char* p = t->data();
    const char* end = t->data() + t->size();
    double v = 0.0;
    const bool read = ReadShortDecimal(p, end, ' ', '\t', false, v);
    if (MustRead) {
      EXPECT_TRUE(read);
    }
    if (!read) continue;
    double want = 0.0;
    const auto r = std::from_chars(t->data(), end, want);
    EXPECT_EQ(r.ptr, p);
    EXPECT_EQ(v, want);
  }
}

TEST(ShortDecimal, ReadsAsFromCharsDoes) {
  for (const char* t : {"0", "7", "-3", "12345678", "123456789", "1234567890123456", "12345678901234567",
                        "9007199254740992", "0.5", "-0.125", "4.567890123E-03", "-1.000000E+002", "20.000000",
                        "1.2345678", "12345678.87654321", "0.00000001", "99999999.99999999", "3.14159265358979",
                        "1e22", "1.5E-22", "6.02214076e+23"})
    ExpectAsFromChars(t, false);
  // digit runs of every length up to 19, split anywhere by the point: read where the digits
  // make an exact integer (at most 2^53) and the exponent stays within 10^22
  for (int n = 1; n <= 19; ++n)
    for (int point = 0; point < n; ++point) {
      std::string t;
      for (int k = 0; k < n; ++k) t += static_cast<char>('1' + (k * 7 + n) % 9);
      if (point > 0) t.insert(static_cast<size_t>(point), ".");
      ExpectAsFromChars(t, n <= 15);
      ExpectAsFromChars("-" + t + "E-05", n <= 15);
    }
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    const double v = u(rng) * std::pow(10.0, static_cast<int>(rng() % 12) - 6);
    for (const char* f : {"%.9E", "%.6f", "%.16g", "%.3f"}) {
      std::snprintf(buf, sizeof buf, f, v);
      ExpectAsFromChars(buf, false);
    }
  }
}

TEST(ShortDecimal, RefusesWhatItCannotReadExactly) {
  for (const char* t : {"", "-", ".5", "5.", "1e", "1e+", "1e12345", "12345678901234567890", "1.5x", "1,5",
                        "1234567a", "12345678a", "1e-23", "+1"}) {
    const std::string s = t;
    const char* p = s.data();
    double v = 0.0;
    EXPECT_FALSE(ReadShortDecimal(p, s.data() + s.size(), ' ', '\t', false, v)) << t;
    EXPECT_EQ(p, s.data()) << t;
  }
  // a decimal comma where asked for
  const std::string c = "20,12345678";
  const char* p = c.data();
  double v = 0.0;
  ASSERT_TRUE(ReadShortDecimal(p, c.data() + c.size(), ';', ';', true, v));
  EXPECT_EQ(v, 20.12345678);
}

// Far: up to 19 digits and exponents beyond 10^22 read by the product with a power of five, bit
// for bit as from_chars reads them, or left to it (subnormal, infinite, a product that cannot
// tell the rounding).
TEST(ShortDecimal, FarNumbersAsFromChars) {
  long read = 0;
  const auto expectSame = [&](const std::string& Text) {
    SCOPED_TRACE(Text);
    const char* p = Text.data();
    double v = 0.0;
    if (!ReadShortDecimal(p, Text.data() + Text.size(), ' ', '\t', false, v, true)) return;
    ++read;
    double want = 0.0;
    const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), want);
    EXPECT_EQ(r.ptr, p);
    EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0) << v << " " << want;
  };
  // Halves between two doubles and the 19-digit numbers next to them; the ends of the range.
  for (const char* t :
       {"9007199254740993", "9007199254740995", "18014398509481985", "18014398509481987", "9223372036854775807",
        "9999999999999999999", "1.0000000000000000E+000", "2.0000619999999999E+004", "1.234567890E-95",
        "-1.234567890E+95", "7.038531e-26", "1.7976931348623157E+308", "1.7976931348623158e308",
        "1.7976931348623159e308", "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9e-324", "1e-342",
        "1e-343", "1e308", "1e309", "8.98846567431158e307", "5.0216813883093446e-13", "4.5035996273704985e15",
        "2.225073858507201136057409796709131975934819546351645648e-308", "3.4028235677973366e38",
        "1.00000000000000011102230246251565404236316680908203125", "9007199254740992.5e-5",
        "1152921504606846977e10", "1152921504606846975e-10"})
    expectSame(t);
  EXPECT_GT(read, 15);
  // random digits of every length at every exponent, and doubles printed to few and many digits
  std::mt19937_64 rng(11);
  char buf[64];
  for (int i = 0; i < 100000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 19);
    uint64_t top = 1;
    for (int k = 0; k < digits; ++k) top *= 10;
    std::snprintf(buf, sizeof buf, "%llue%d", static_cast<unsigned long long>(rng() % top),
                  static_cast<int>(rng() % 700) - 350);
    expectSame(buf);
    const uint64_t bits = rng();
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(rng() % 19), x);
    expectSame(buf);
  }
  EXPECT_GT(read, 150000);
}

}  // namespace
}  // namespace kelo
