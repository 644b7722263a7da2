// The one-pass reading of common decimal numbers against std::from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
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

}  // namespace
}  // namespace kelo
