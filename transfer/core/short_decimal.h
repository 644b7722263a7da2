#pragma once
// The common decimal number read in one pass, exactly as std::from_chars reads it.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelo {

inline bool IsDecimalDigit(char C) { return C >= '0' && C <= '9'; }

// Powers of ten that doubles hold exactly.
inline constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Eight digits at P (8 bytes readable) as their number, or -1 when any of them is no digit: all
// eight at once (samples and exports print 6 to 16 digits a number).
inline int64_t EightDigits(const char* P) {
  uint64_t v;
  std::memcpy(&v, P, 8);
  if constexpr (std::endian::native != std::endian::little) return -1;
  // a byte is a digit when its high half is 3 and its low half stays below 10 (adding 6 keeps it
  // below 16)
  if (((v & 0xF0F0F0F0F0F0F0F0u) | (((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) != 0x3333333333333333u)
    return -1;
  v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;             // pairs of digits
  v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;         // groups of four
  return static_cast<int64_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);  // all eight
}

// The same for four digits (4 bytes readable).
inline int32_t FourDigits(const char* P) {
  uint32_t v;
  std::memcpy(&v, P, 4);
  if constexpr (std::endian::native != std::endian::little) return -1;
  if (((v & 0xF0F0F0F0u) | (((v + 0x06060606u) & 0xF0F0F0F0u) >> 4)) != 0x33333333u) return -1;
  v = ((v & 0x0F0F0F0Fu) * 2561) >> 8;
  return static_cast<int32_t>(((v & 0x00FF00FFu) * 6553601) >> 16);
}

// Digits from s on (before End) appended to w; s is left after them. Eight and four at a time:
// for the digits after a point, which run long (an integer part is mostly one to three).
inline void ReadFractionDigits(const char*& s, const char* End, uint64_t& w) {
  while (End - s >= 8) {
    const int64_t e = EightDigits(s);
    if (e < 0) break;
    w = w * 100000000u + static_cast<uint64_t>(e);
    s += 8;
  }
  if (End - s >= 4) {
    if (const int32_t e = FourDigits(s); e >= 0) {
      w = w * 10000u + static_cast<uint64_t>(e);
      s += 4;
    }
  }
  while (s < End && IsDecimalDigit(*s)) w = w * 10 + static_cast<uint64_t>(*s++ - '0');
}

// W * 10^Scale (W > 0) as the nearest double, from W times a power of five kept to 128 bits: false
// where those bits cannot tell the rounding (a few in 10^18 of all numbers) and where the result
// is subnormal, infinite or Scale beyond the table (-342 .. 308); the caller then reads the text.
bool ReadScaledDecimal(uint64_t W, int32_t Scale, double& Value);

// ReadShortDecimal's end for those numbers (sign Negative, the item ending at S): called last, so
// that the common numbers pay nothing for it.
bool ReadFarDecimal(const char*& P, const char* S, uint64_t W, int32_t Scale, bool Negative, double& Value);

// The common item "-ddd", "ddd.ddd" or, where Comma, "ddd,ddd", each with an exponent
// ("E+002") or without, from P on, ending at End or at one of the item's ends Stop1/Stop2, read
// in one pass: false (nothing read) for any other form or one too long for the shortcut. The
// value equals std::from_chars's for the same text with a point: with at most 19 digits and an
// integer of at most 2^53 times a power of ten up to 10^22, both numbers are exact and the one
// multiplication or division rounds correctly, as from_chars does. Far: also up to 19 digits
// that make no exact double (the 17 digits of an exported abscissa) and exponents beyond 10^22
// (the tail of an impulse response), by ReadScaledDecimal.
inline bool ReadShortDecimal(const char*& P, const char* End, char Stop1, char Stop2, bool Comma, double& Value,
                             bool Far = false) {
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
    ReadFractionDigits(s, End, w);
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
  if (count > 19) return false;  // w wrapped
  scale -= static_cast<int32_t>(fraction);
  if (w > (uint64_t{1} << 53) || scale < -22 || scale > 22)
    return Far && ReadFarDecimal(P, s, w, scale, negative, Value);
  double v = static_cast<double>(w);
  if (scale > 0) v *= kExactPowersOfTen[static_cast<size_t>(scale)];
  else if (scale < 0) v /= kExactPowersOfTen[static_cast<size_t>(-scale)];
  Value = negative ? -v : v;
  P = s;
  return true;
}

}  // namespace kelo
