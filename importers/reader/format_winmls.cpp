// WinMLS impulse responses (.wmb, file versions 1, 3 and 4), ARTA impulse responses (.pir)
// and Monkey Forest spectra (.spk) and time data (.dat): little-endian heads, float or
// double samples.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

bool Positive(double V) { return std::isfinite(V) && V > 0; }

// Levels every format of this file shares.
void UnitLevels(ToluHeader& H, double SensitivityA, double SensitivityB) {
  H.SensitivityA = SensitivityA;
  H.SensitivityB = SensitivityB;
  H.ReferenceVoltage = ToluRefVoltage;
  H.AcquisitionVoltage = 1.0;
}

// One curve of N float samples from the data offset at Rate samples a second.
void FloatImpulse(ToluHeader& H, int64_t N, double Rate) {
  H.SamplesToRead = static_cast<int32_t>(N);
  H.PointCount = static_cast<int32_t>(N);
  H.BytesPerSample = 4;
  H.CurveCount = 1;
  H.AbscissaScale = 0;
  H.SamplingFrequency = Rate;
  H.RangeStart = 0;
}

int64_t FloatImpulseData(const ToluHeader& H, ToluFile& F, const ToluOut& Out, double Scale) {
  const int64_t got = ToluReadFloats(F, Out.N, 1, 1, Out.Values, 1, Scale);
  if (got < Out.N) return 0;
  // i / fs, as i times the reciprocal (within an ulp; a division per point costs more
  // than the rest of the read).
  Out.LinearX(1.0 / H.SamplingFrequency);
  return got;
}

}  // namespace

// ---------------------------------------------------------------- WinMLS

namespace {

int WinMlsHeader(ToluHeader& H, ToluFile& F, const char* Path, int16_t code) {
  ToluBeginHeader(H, F, Path, code);
  int64_t n = 0, dataAt = 0;
  double rate = 0, sensitivity = 1.0;
  if (code == tf_WinMls1) {
    const std::vector<uint8_t> head = F.ReadBlock(0, 40);
    const ToluBytes b{head};
    const int32_t order = b.I32(12), length = b.I32(36);
    rate = b.I32(16);
    // 2^order samples: an order of 31 or more has no such count.
    if (F.Size() < 41 || order < 0 || order > 30 || length < 0 || length > F.Size() - 41) return 1;
    const std::vector<uint8_t> comment = F.ReadBlock(40, static_cast<size_t>(std::min(length, 256)));
    ToluSetText(H.Comment, std::string_view(reinterpret_cast<const char*>(comment.data()), comment.size()));
    n = int64_t{1} << order;
    dataAt = 41 + int64_t{length};
    ToluSetText(H.Version, "V1.0");
  } else {
    const int64_t headSize = code == tf_WinMls4 ? 928 : 876;
    if (F.Size() < headSize) return 1;
    const std::vector<uint8_t> head = F.ReadBlock(0, static_cast<size_t>(headSize));
    const ToluBytes b{head};
    ToluSetText(H.Comment, b.Text(88, 256));
    rate = b.F32(180);
    n = b.I32(184);
    if (code == tf_WinMls4) sensitivity = b.F32(252);
    dataAt = headSize;
    ToluSetText(H.Version, code == tf_WinMls4 ? "V4.0" : "V3.0");
  }
  ToluSetKind(H, {td_Time, 1, 1, "WinMLS impulse response", ut_SCI, 0, 0, 1});
  ToluSetText(H.Title, "WinMLS impulse response - [volts]");
  if (n < 1 || !Positive(rate) || n > (F.Size() - dataAt) / 4) return 1;
  FloatImpulse(H, n, rate);
  H.DataOffset = static_cast<int32_t>(dataAt);
  UnitLevels(H, sensitivity, 0);
  H.Resolution = static_cast<double>(1.0f / static_cast<float>(rate));
  H.RangeEnd = code == tf_WinMls1 ? static_cast<double>(n) / rate
                                  : static_cast<double>(static_cast<float>(n) / static_cast<float>(rate));
  return 0;
}

}  // namespace

int WinMls1Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t) { return WinMlsHeader(H, F, Path, tf_WinMls1); }
int WinMls3Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t) { return WinMlsHeader(H, F, Path, tf_WinMls3); }
int WinMls4Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t) { return WinMlsHeader(H, F, Path, tf_WinMls4); }

int64_t WinMlsData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  return FloatImpulseData(H, F, Out, H.SensitivityA);
}

// ---------------------------------------------------------------- ARTA

int ArtaHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_Arta);
  if (F.Size() < 80) return 1;
  const std::vector<uint8_t> head = F.ReadBlock(0, 80);
  const ToluBytes b{head};
  const int32_t length = b.I32(8), kind = b.I32(32);
  const double rate = b.I32(24);
  const int64_t n = b.I32(28);
  const float gain = b.F32(36);
  ToluSetText(H.Version, "V1.0");
  struct Kind {
    const char* Title;
    int32_t Unit;
    int16_t Acoustic;
  };
  constexpr Kind kinds[] = {{"ARTA impulse response - [V/V]", ut_Eng, 0},
                            {"ARTA microphone IR - [Pa/V]", ut_Pressure, 1},
                            {"ARTA accelerometer IR - [V/V]", ut_Acceleration, 0}};
  const bool known = kind >= 0 && kind <= 2;
  ToluSetKind(H, {td_Time, 1, 1, known ? "ARTA impulse response" : "", known ? kinds[kind].Unit : ut_SCI, 0, 0,
                  known ? kinds[kind].Acoustic : int16_t{0}});
  if (known) ToluSetText(H.Title, kinds[kind].Title);
  if (n < 0 || !Positive(rate) || n > (F.Size() - 80) / 4) return 1;
  // The comment follows the samples. A file of no samples is described as it is; it has no data.
  if (length > 0) {
    const std::vector<uint8_t> comment = F.ReadBlock(80 + 4 * n, static_cast<size_t>(std::min(length, 255)));
    const size_t have = static_cast<size_t>(std::min<int64_t>(std::min(length, 255), F.Size() - 80 - 4 * n));
    ToluSetText(H.Comment, ToluFieldText(comment.data(), have));
  }
  FloatImpulse(H, n, rate);
  H.DataOffset = 80;
  // A gain of 0 (or none at all) would turn every sample infinite: taken as no gain.
  UnitLevels(H, std::isfinite(gain) && gain != 0 ? 1.0 / static_cast<double>(gain) : 1.0, 0);
  H.Resolution = static_cast<double>(1.0f / static_cast<float>(rate));
  H.RangeEnd = static_cast<double>(n) / rate;
  return n > 0 ? 0 : 1;
}

int64_t ArtaData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  return FloatImpulseData(H, F, Out, H.SensitivityA == 1.0 ? 1.0 : H.SensitivityA);
}

// ---------------------------------------------------------------- Monkey Forest

namespace {

// The fields both Monkey Forest files share; false when the counts cannot be trusted. B is the
// size of one stored number as the file's size gives it (0 when it does not divide evenly).
bool MonkeyCommon(ToluHeader& H, ToluFile& F, const ToluBytes& B, int64_t Components, int64_t& N, int64_t& C,
                  double& Rate, int64_t& Bytes) {
  char text[256] = {};
  ToluCountedText(&B.B[0] + 103, B.B.size() - 103, text, sizeof text);  // read, not used
  ToluCountedText(&B.B[0] + 163, B.B.size() - 163, text, sizeof text);
  char comment[256] = {};
  ToluCountedText(&B.B[0] + 184, B.B.size() - 184, comment, sizeof comment);
  ToluSetText(H.Comment, comment);
  ToluSetText(H.Version, std::to_string(B.U8(29)));
  N = B.I32(0);
  Rate = B.F64(4);
  C = B.U8(14);
  H.AbscissaScale = 0;
  H.DataOffset = 256;
  // The stored number's size comes from the file's size; no points or channels give none.
  if (N < 1 || C < 1 || !Positive(Rate)) return false;
  const int64_t payload = F.Size() - 256;
  Bytes = payload / (C * N * Components);
  if (Bytes < 1) return false;  // not even one byte per number: the counts lie
  H.SamplesToRead = static_cast<int32_t>(std::min<int64_t>(C * N, INT32_MAX));
  H.BytesPerSample = static_cast<int16_t>(std::min<int64_t>(Bytes, INT16_MAX));
  H.CurveCount = static_cast<int16_t>(C);
  H.PointCount = static_cast<int32_t>(N);
  H.SamplingFrequency = Rate;
  H.RangeStart = 0;
  return true;
}

}  // namespace

int MonkeySpkHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_MonkeySpk);
  if (F.Size() < 256) return 1;
  const std::vector<uint8_t> head = F.ReadBlock(0, 256);
  const ToluBytes b{head};
  char unit[256] = {};
  ToluCountedText(head.data() + 107, head.size() - 107, unit, sizeof unit);
  struct Unit {
    const char* Text;
    int32_t Kind;
    int16_t Level, Acoustic;
    const char* Title;
    const char* Label;
    double Sensitivity;
  };
  constexpr Unit units[] = {
      {"Pa", ut_Pressure, 2, 1, "SPL spectrum", "Monkey Forest SPL spectrum", std::numbers::sqrt2},
      {"\xEA", ut_Resistance, 1, 0, "Impedance mode", "Monkey Forest impedance spectrum", 1.0},
      {"V", ut_Voltage, 2, 0, "Voltage spectrum", "Monkey Forest voltage spectrum", 1.0},
  };
  Unit u{"", ut_Eng, 2, 0, "Spectrum", "Monkey Forest spectrum", 1.0};
  for (const Unit& k : units)
    if (std::strcmp(unit, k.Text) == 0) u = k;
  ToluSetKind(H, {td_Frequency, 2, 2, u.Label, u.Kind, 5, u.Level, u.Acoustic});
  ToluSetText(H.Title, u.Title);
  int64_t n = 0, c = 0, bytes = 0;
  double rate = 0;
  if (!MonkeyCommon(H, F, b, 2, n, c, rate, bytes)) return 1;
  UnitLevels(H, u.Sensitivity, 1.0);
  H.Resolution = n > 1 ? (rate / 2) / static_cast<double>(n - 1) : 0.0;
  H.RangeEnd = rate / 2;
  return 0;
}

int64_t MonkeySpkData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t b = H.BytesPerSample;
  if (b != 4 && b != 8) return 0;
  const int64_t n = Out.N;
  std::vector<uint8_t> part(static_cast<size_t>(2 * n * b));
  for (int32_t k = 0; k < Out.M; ++k) {
    if (!F.Read(part.data(), part.size())) return 0;
    double* v = Out.Curve(k);
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j < 2; ++j) {
        const uint8_t* p = part.data() + (j * n + i) * b;
        double x;
        if (b == 4) {
          float f;
          std::memcpy(&f, p, 4);
          x = f;
        } else {
          std::memcpy(&x, p, 8);
        }
        v[2 * i + j] = H.SensitivityA * x;
      }
  }
  Out.LinearX(H.Resolution);
  return n * Out.M;
}

int MonkeyDatHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_MonkeyDat);
  if (F.Size() < 256) return 1;
  const std::vector<uint8_t> head = F.ReadBlock(0, 256);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Time, 1, 1, "Monkey Forest time data", ut_Eng, 0, 0, 0});
  ToluSetText(H.Title, "Monkey Forest time data");
  int64_t n = 0, c = 0, bytes = 0;
  double rate = 0;
  if (!MonkeyCommon(H, F, b, 1, n, c, rate, bytes)) return 1;
  UnitLevels(H, std::numbers::sqrt2, 1.0);
  H.Resolution = 1.0 / rate;
  H.RangeEnd = static_cast<double>(n) / rate;
  return 0;
}

// How the samples are coded is not known: the step reads nothing and fails, so the caller is
// told there are no data rather than given zeros.
int64_t MonkeyDatData(ToluHeader&, ToluFile&, const ToluOut&) { return 0; }

}  // namespace kelo::tolu
