#pragma once
// B&K 2012 analyzer files: "M_D #", a digit count and its digits, nine bytes, the big-endian
// parameter record and the spectrum as big-endian float pairs.
#include <bit>
#include <complex>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

struct TBk2012 {
  int Digits = 4;  // d: the record lies at d + 15, the data at d + 457
  uint8_t Format = 0;
  uint8_t Function = 0;
  uint8_t Mode = 0;
  float Start = 20.0f;
  float End = 20000.0f;
  std::vector<float> List;  // the user list (at most 50 are stored)
  int16_t Step = 1;
  int16_t First = 0;
  int16_t Last = 3;
  int16_t LastPoint = 3;
  std::string Label = "Response";  // at most 10 characters are stored
  std::vector<std::complex<float>> Points;
};

// A value stored most significant byte first.
template <class T>
TBytes& AtBigEndian(TBytes& B, size_t Offset, T Value) {
  using U = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
  const U u = std::bit_cast<U>(Value);
  for (size_t i = 0; i < sizeof(T); ++i) B.At<uint8_t>(Offset + i, static_cast<uint8_t>(u >> (8 * (sizeof(T) - 1 - i))));
  return B;
}

inline std::vector<uint8_t> Make(const TBk2012& K) {
  TBytes b;
  b.Text(0, "M_D #").At<uint8_t>(5, static_cast<uint8_t>('0' + K.Digits));
  for (int i = 0; i < K.Digits; ++i) b.At<uint8_t>(6 + static_cast<size_t>(i), static_cast<uint8_t>('1' + i % 9));
  const size_t r = 15 + static_cast<size_t>(K.Digits);
  b.Resize(r + 442);
  b.At(r + 0, K.Format).At(r + 1, K.Function).At(r + 2, K.Mode).Text(r + 3, "B&K_2012");
  AtBigEndian(b, r + 206, K.Start);
  AtBigEndian(b, r + 210, K.End);
  for (size_t i = 0; i < K.List.size() && i < 50; ++i) AtBigEndian(b, r + 214 + 4 * i, K.List[i]);
  AtBigEndian(b, r + 414, K.Step);
  AtBigEndian(b, r + 416, K.First);
  AtBigEndian(b, r + 418, K.Last);
  AtBigEndian(b, r + 420, K.LastPoint);
  b.Text(r + 432, K.Label.substr(0, 10));
  for (const auto& p : K.Points) {
    AtBigEndian(b, b.Size(), p.real());
    AtBigEndian(b, b.Size(), p.imag());
  }
  return b.B;
}

// Points (k, -k) for k < Count.
inline std::vector<std::complex<float>> Bk2012Points(size_t Count) {
  std::vector<std::complex<float>> p;
  for (size_t k = 0; k < Count; ++k) p.emplace_back(static_cast<float>(k), -static_cast<float>(k));
  return p;
}

inline void Bk2012Seeds(std::vector<TSeed>& Out) {
  TBk2012 lin;
  lin.Points = Bk2012Points(4);
  Out.push_back({"bk2012_linear", ".dat", Make(lin)});
  AddDamaged(Out, Out.back());
  TBk2012 log;
  log.Format = 1, log.Step = 4, log.First = 416, log.Last = 428, log.Label = "Impedance";
  log.Points = Bk2012Points(4);
  Out.push_back({"bk2012_log", ".dat", Make(log)});
  TBk2012 iso = log;
  iso.Format = 3, iso.First = -8, iso.Last = 4, iso.Mode = 9;
  Out.push_back({"bk2012_iso", ".dat", Make(iso)});
  TBk2012 list;
  list.Format = 2, list.Step = 1, list.First = 0, list.Last = 2, list.List = {100, 200, 400};
  list.Points = Bk2012Points(3);
  Out.push_back({"bk2012_list", ".dat", Make(list)});
  TBk2012 level = lin;
  level.Format = 4, level.Function = 2;
  Out.push_back({"bk2012_level", ".dat", Make(level)});
}

}  // namespace kelo::tolu::fixture
