#pragma once
// The common decimal number read in one pass, exactly as std::from_chars reads it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelo {

inline bool IsDecimalDigit(char C) { return C >= '0' && C <= '9'; }

// Powers of ten that doubles hold exactly.
inline constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common item "-ddd", "ddd.ddd" or, where Comma, "ddd,ddd", each with an exponent
// ("E+002") or without, from P on, ending at End or at one of the item's ends Stop1/Stop2, read
// in one pass: false (nothing read) for any other form or one too long for the shortcut. The
// value equals std::from_chars's for the same text with a point: with at most 19 digits and an
// integer of at most 2^53 times a power of ten up to 10^22, both numbers are exact and the one
// multiplication or division rounds correctly, as from_chars does.
inline bool ReadShortDecimal(const char*& P, const char* End, char Stop1, char Stop2, bool Comma, double& Value) {
  const char* s = P;
  const bool negative = s < End && *s == '-';
  if (negative) ++s;
  const char* const digits = s;
  uint64_t w = 0;
  while (s < End && IsDecimalDigit(*s)) w = w * 10 + static_cast<uint64_t>(*s++ - '0');
  if (s == digits) return false;
  size_t count = static_cast<size_t>(s - digits), fraction = 0;
  if (s < End && (*s == '.' || (Comma && *s == ','))) {
    const char* const f = ++s;
    while (s < End && IsDecimalDigit(*s)) w = w * 10 + static_cast<uint64_t>(*s++ - '0');
    fraction = static_cast<size_t>(s - f);
    if (fraction == 0) return false;
    count += fraction;
  }
  int32_t scale = 0;
  if (s < End && (*s == 'e' || *s == 'E')) {
    ++s;
    const bool minus = s < End && *s == '-';
    if (s < End && (*s == '+' || *s == '-')) ++s;
    const char* const e = s;
    while (s < End && IsDecimalDigit(*s) && s - e < 4) scale = scale * 10 + (*s++ - '0');
    if (s == e || (s < End && IsDecimalDigit(*s))) return false;  // no exponent digits, or many
    if (minus) scale = -scale;
  }
  if (s < End && *s != Stop1 && *s != Stop2) return false;
  if (count > 19 || w > (uint64_t{1} << 53)) return false;  // w wrapped or is not exact
  scale -= static_cast<int32_t>(fraction);
  if (scale < -22 || scale > 22) return false;
  double v = static_cast<double>(w);
  if (scale > 0) v *= kExactPowersOfTen[static_cast<size_t>(scale)];
  else if (scale < 0) v /= kExactPowersOfTen[static_cast<size_t>(-scale)];
  Value = negative ? -v : v;
  P = s;
  return true;
}

}  // namespace kelo
