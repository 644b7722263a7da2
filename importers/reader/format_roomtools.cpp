// RoomTools impulse (.tim) and frequency responses (.frq) and Easera impulse (.etm) and
// frequency responses (.efr): little-endian heads of 208 and 256 bytes, then doubles.
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

constexpr int64_t kRoomToolsHead = 208;
constexpr int64_t kEaseraHead = 256;
constexpr double kRoomToolsRate = 44100.0;
// The frequency responses hold 32768 levels, then 32768 phases; a channel has 16384 of each.
constexpr int64_t kRoomToolsHalf = 32768;
constexpr int64_t kRoomToolsChannel = 16384;

// Samples stored per channel of an impulse response and where they start, by version minor
// number v (3.0, 3.1, 3.2) and selector s.
constexpr int64_t kTimPerChannel[3] = {65536, 65536, 131072};
constexpr int64_t kTimOffset[3][3] = {
    {208, 208, 208 + 65536},
    {208, 208, 208 + 65536},
    {208, 208, 208 + 131072},
};

bool Positive(double V) { return std::isfinite(V) && V > 0; }

// Reads Count little-endian doubles into Out.
bool ReadDoubles(ToluFile& F, double* Out, int64_t Count) {
  if (Count <= 0) return Count == 0;
  if (!F.Read(Out, static_cast<size_t>(Count) * 8)) return false;
  if constexpr (std::endian::native == std::endian::big)
    for (int64_t i = 0; i < Count; ++i) Out[i] = std::bit_cast<double>(__builtin_bswap64(std::bit_cast<uint64_t>(Out[i])));
  return true;
}

// The texts and levels both RoomTools files share.
void RoomToolsCommon(ToluHeader& H, const ToluBytes& B) {
  const std::string version = B.Counted(4);
  ToluSetText(H.Version, version);
  ToluSetText(H.Comment, B.Counted(15));
  ToluParseVersion(version, H.VersionMajor, H.VersionMinor);
  H.SensitivityA = 1.0;
  H.SensitivityB = 0;
  H.ReferenceVoltage = ToluRefVoltage;
  H.AcquisitionVoltage = 1.0;
  H.AbscissaScale = 0;
  H.SamplingFrequency = kRoomToolsRate;
}

}  // namespace

// ---------------------------------------------------------------- RoomTools

int RoomToolsTimHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_RoomToolsTim);
  if (F.Size() < kRoomToolsHead) return 1;
  const std::vector<uint8_t> head = F.ReadBlock(0, kRoomToolsHead);
  const ToluBytes b{head};
  H.Domain = td_Time;
  H.ValueKind = 1;
  RoomToolsCommon(H, b);
  H.FullPath = Path ? Path : "";
  // Versions and selectors outside the tables are not known: no data.
  const int v = H.VersionMinor, s = b.I32(200);
  if (H.VersionMajor != 3 || v < 0 || v > 2 || s < 0 || s > 2) return 1;
  const int32_t channels = b.I32(196);
  const int64_t curves = channels > 1 ? 2 : channels;
  const int64_t perChannel = kTimPerChannel[v];
  const int64_t n = b.I32(0);
  const int64_t offset = kTimOffset[s][v];
  // Curve k is n doubles from k x perChannel: only what the curves use must be there.
  if (curves < 1 || n < 1 || n > perChannel || offset + ((curves - 1) * perChannel + n) * 8 > F.Size()) return 1;
  H.CurveCount = static_cast<int16_t>(curves);
  H.SamplesToRead = static_cast<int32_t>(perChannel * curves);
  H.DataOffset = static_cast<int32_t>(offset);
  H.SizingFactor = 1;
  H.BytesPerSample = 8;
  H.PointCount = static_cast<int32_t>(n);
  H.Resolution = static_cast<double>(1.0f / 44100.0f);
  H.RangeStart = 0;
  H.RangeEnd = static_cast<double>(n) * H.Resolution;
  return 0;
}

int64_t RoomToolsTimData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t perChannel = H.SamplesToRead / std::max<int32_t>(Out.M, 1);
  const int64_t start = F.Tell();
  for (int32_t k = 0; k < Out.M; ++k) {
    if (!F.Seek(start + k * perChannel * 8) || !ReadDoubles(F, Out.Curve(k), Out.N)) return 0;
  }
  Out.LinearX(H.Resolution);
  return int64_t{Out.N} * Out.M;
}

int RoomToolsFrqHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_RoomToolsFrq);
  if (F.Size() < kRoomToolsHead) return 1;
  const std::vector<uint8_t> head = F.ReadBlock(0, kRoomToolsHead);
  const ToluBytes b{head};
  H.Domain = td_Frequency;
  H.ValueKind = 2;
  RoomToolsCommon(H, b);
  const int32_t s = b.I32(200);
  if (s < 0 || s > 2) return 1;  // no entry for other selectors
  const int64_t curves = s == 0 ? 2 : 1;
  const int64_t d = b.I32(0);
  const int64_t n = d / 2;
  // Each channel has room for 16384 points; read only what the curves use.
  if (d < 1 || n < 1 || n > kRoomToolsChannel ||
      kRoomToolsHead + (kRoomToolsHalf + (curves - 1) * kRoomToolsChannel + n) * 8 > F.Size())
    return 1;
  H.CurveCount = static_cast<int16_t>(curves);
  H.SamplesToRead = 65536;
  H.DataOffset = kRoomToolsHead;
  H.SizingFactor = 2;
  H.BytesPerSample = 8;
  H.PointCount = static_cast<int32_t>(n);
  H.Resolution = static_cast<double>(44100.0f / static_cast<float>(d));
  H.RangeStart = 0;
  H.RangeEnd = 22050;
  return 0;
}

int64_t RoomToolsFrqData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t start = F.Tell();
  const int64_t used = (Out.M - 1) * kRoomToolsChannel + Out.N;  // of each half
  std::vector<double> level(static_cast<size_t>(used)), phase(static_cast<size_t>(used));
  if (!ReadDoubles(F, level.data(), used) || !F.Seek(start + kRoomToolsHalf * 8) || !ReadDoubles(F, phase.data(), used))
    return 0;
  for (int32_t k = 0; k < Out.M; ++k) {
    double* v = Out.Curve(k);
    for (int32_t i = 0; i < Out.N; ++i) {
      const size_t at = static_cast<size_t>(kRoomToolsChannel * k + i);
      const double a = std::pow(10.0, 0.05 * level[at]);
      v[2 * i] = a * std::cos(phase[at]);
      v[2 * i + 1] = a * std::sin(phase[at]);
    }
  }
  Out.LinearX(H.Resolution);
  return int64_t{Out.N} * Out.M;
}

// ---------------------------------------------------------------- Easera

namespace {

// n, sampling frequency and channel count of an Easera head; false when they cannot be trusted.
bool EaseraCounts(const ToluBytes& B, int64_t Size, int64_t Divisor, int64_t& N, double& Rate, int64_t& Curves) {
  N = B.I32(20);
  Rate = B.F64(28);
  const int64_t stored = B.I32(36);
  Curves = stored / Divisor;
  if (N < 1 || Curves < 1 || Curves > INT16_MAX || !Positive(Rate)) return false;
  // values: n doubles per curve and component
  return N <= (Size - kEaseraHead) / 8 / Curves / Divisor;
}

}  // namespace

int EaseraEtmHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_EaseraEtm);
  H.FileName[0] = '\0';  // these files carry no texts at all
  if (F.Size() < kEaseraHead) return 1;
  const std::vector<uint8_t> head = F.ReadBlock(0, kEaseraHead);
  H.Domain = td_Time;
  H.ValueKind = 1;
  int64_t n = 0, curves = 0;
  double rate = 0;
  if (!EaseraCounts(ToluBytes{head}, F.Size(), 1, n, rate, curves)) return 1;
  H.DataOffset = kEaseraHead;
  H.SamplesToRead = static_cast<int32_t>(n * curves);
  H.SizingFactor = 1;
  H.BytesPerSample = 8;
  H.SensitivityA = 1.0;
  H.SensitivityB = 0;
  H.ReferenceVoltage = ToluRefVoltage;
  H.AcquisitionVoltage = 1.0;
  H.CurveCount = static_cast<int16_t>(curves);
  H.PointCount = static_cast<int32_t>(n);
  H.AbscissaScale = 0;
  H.SamplingFrequency = rate;
  H.Resolution = 1.0 / rate;
  H.RangeStart = 0;
  H.RangeEnd = static_cast<double>(n) / rate;
  return 0;
}

int64_t EaseraEtmData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t count = int64_t{Out.N} * Out.M;
  if (!ReadDoubles(F, Out.Values, count)) return 0;
  Out.LinearX(H.Resolution);
  return count;
}

int EaseraEfrHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_EaseraEfr);
  if (F.Size() < kEaseraHead) return 1;
  const std::vector<uint8_t> head = F.ReadBlock(0, kEaseraHead);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Frequency, 2, 2, "Easera frequency response", ut_Pressure, 5, 2, 1});
  // The comment lies in the head: a longer length is cut to what the head holds.
  const int64_t length = std::clamp<int64_t>(b.I16(100), 0, kEaseraHead - 102);
  const std::string_view comment(reinterpret_cast<const char*>(head.data()) + 102, static_cast<size_t>(length));
  if (comment.substr(0, 3) != "AAA") ToluSetText(H.Comment, comment);
  ToluSetText(H.Version, "V1.0");
  ToluSetText(H.Title, "Easera frequency response - [dB SPL]");
  int64_t n = 0, curves = 0;
  double rate = 0;
  if (!EaseraCounts(b, F.Size(), 2, n, rate, curves)) return 1;
  H.DataOffset = kEaseraHead;
  H.SamplesToRead = static_cast<int32_t>(curves * n);
  H.BytesPerSample = 8;
  H.SensitivityA = std::numbers::sqrt2;
  H.SensitivityB = 0;
  H.ReferenceVoltage = ToluRefVoltage;
  H.AcquisitionVoltage = 1.0;
  H.CurveCount = static_cast<int16_t>(curves);
  H.PointCount = static_cast<int32_t>(n);
  H.AbscissaScale = 0;
  H.SamplingFrequency = rate;
  H.Resolution = n > 1 ? rate / (2.0 * static_cast<double>(n - 1)) : 0.0;
  H.RangeStart = 0;
  H.RangeEnd = rate / 2;
  return 0;
}

int64_t EaseraEfrData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  std::vector<double> part(static_cast<size_t>(Out.N) * 2);
  for (int32_t k = 0; k < Out.M; ++k) {
    if (!ReadDoubles(F, part.data(), 2 * int64_t{Out.N})) return 0;
    double* v = Out.Curve(k);
    for (int32_t i = 0; i < Out.N; ++i) {
      v[2 * i] = H.SensitivityA * part[static_cast<size_t>(i)];
      v[2 * i + 1] = H.SensitivityA * part[static_cast<size_t>(Out.N + i)];
    }
  }
  Out.LinearX(H.Resolution);
  return int64_t{Out.N} * Out.M;
}

}  // namespace kelo::tolu
