// CLIO files of software versions 6 and 7: MLS (impulse response and spectrum),
// sinusoidal measurements (SIN, with up to four further blocks) and FFT power spectra.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

constexpr int32_t kSinRecords = 601;
// 7212 bytes. The frequency comes first in these records, whereas CLIO 4 puts it last.
constexpr int32_t kSinBlock = kSinRecords * 12;  // records of f32 frequency, re, im
constexpr int64_t kSinMain = 12984;
// The four blocks follow one another, 7212 bytes apart, and the last one ends at 57256, which is
// kSinHead. The main block ends at 20196 and does not touch them.
constexpr int64_t kSinFurther[4] = {28408, 35620, 42832, 50044};
constexpr size_t kSinHead = 57256;

// Reads the fields that the three formats here share. The comment lies at 516 rather than at the
// 265 of CLIO 4, so the function of the same name there cannot stand in for it.
std::vector<uint8_t> Begin(ToluHeader& H, ToluFile& F, const char* Path, int16_t Code, size_t HeadSize) {
  ToluBeginHeader(H, F, Path, Code);
  std::vector<uint8_t> head = F.ReadBlock(0, HeadSize);
  const ToluBytes b{head};
  ToluSetText(H.Version, b.Counted(21));
  ToluSetText(H.Comment, b.Counted(516));
  H.BytesPerSample = 4;
  return head;
}

// Further blocks present: the real part of their second record is not zero and the file holds
// the block's N records (one that the file cuts short would give zeros for the records it lacks).
std::vector<int32_t> FurtherBlocks(const ToluBytes& B, int64_t FileSize, int32_t N) {
  // Holds indices into kSinFurther in rising order without gaps: if blocks 0 and 2 are present
  // they become curves 1 and 2. Header and data step must pass the same N, or the curve count and
  // the curves could differ.
  std::vector<int32_t> present;
  for (int32_t j = 0; j < 4; ++j)
    if (B.F32(static_cast<size_t>(kSinFurther[j]) + 12 + 4) != 0 && kSinFurther[j] + 12 * int64_t{N} <= FileSize)
      present.push_back(j);
  return present;
}

}  // namespace

// ---------------------------------------------------------------- MLS

int Clio6MlsHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain) {
  // Domain selects the impulse response or the spectrum of the same file. Both share the sample
  // count n at 808 and the rate at 812.
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio6Mls, 956);
  const ToluBytes b{head};
  H.Domain = static_cast<int16_t>(Domain);
  const uint8_t kind = b.U8(815);
  H.SubCode = kind;
  H.CurveCount = 1;
  H.AbscissaScale = 0;
  H.AcquisitionVoltage = 1.0;
  H.ReferenceVoltage = 1.0;
  if (Domain != td_Time && Domain != td_Frequency) return 1;
  // Held in 64 bits so that 4 * n and 16 * n in the size tests cannot overflow.
  const int64_t n = b.I32(808);
  const uint16_t rate = b.U16(812);
  H.SamplingFrequency = rate;
  if (Domain == td_Time) {
    ToluSetKind(H, {td_Time, 1, 1, "Clio MLS impulse response", ut_Pressure, 0, 1, 1});
    H.DataOffset = 956;
    H.SensitivityA = 1.0;
    H.SensitivityB = 0;
    // Refuses an empty response, a zero rate that would be divided by, and a file that ends before
    // the last sample.
    if (n < 1 || rate == 0 || 956 + 4 * n > F.Size()) return 1;
    H.SamplesToRead = H.PointCount = static_cast<int32_t>(n);
    H.Resolution = 1.0f / static_cast<float>(rate);
    H.RangeStart = 0;
    H.RangeEnd = static_cast<double>(n - 1) * H.Resolution;
    return 0;
  }
  if (kind == 3)
    ToluSetKind(H, {td_Frequency, 2, 2, "Clio MLS SPL", ut_Pressure, 5, 2, 1});
  else if (kind == 5)
    ToluSetKind(H, {td_Frequency, 2, 2, "Clio MLS impedance", ut_Resistance, 5, 1, 0});
  else
    ToluSetKind(H, {td_Frequency, 2, 2, "Clio MLS input voltage", ut_Voltage, 5, 2, 0});
  H.SensitivityA = H.SensitivityB = 1.0;
  // The spectrum's N real and N imaginary parts lie behind 8N bytes of samples.
  if (n < 2 || rate == 0 || 956 + 16 * n > F.Size()) return 1;
  // Keeps the full n although fewer points are shown, because the data step uses it as the
  // distance from the real to the imaginary parts.
  H.SamplesToRead = static_cast<int32_t>(n);
  // For n = 16384 the spectrum starts at 956 + 131072 = 132028, and the size test above asks for
  // 263100 bytes.
  H.DataOffset = static_cast<int32_t>(956 + 8 * n);
  H.Resolution = static_cast<double>(rate) / static_cast<double>(n);
  H.RangeStart = H.Resolution;
  // Points from 0 up to half the rate: n = 16384 at 48000 gives 8193 points 2.9296875 Hz apart,
  // ending at 24000.
  H.PointCount = static_cast<int32_t>(n / 2 + 1);
  H.RangeEnd = static_cast<double>(n / 2) * H.Resolution;
  return 0;
}

// Expects the file at H.DataOffset and H.Domain as the header left it. A spectrum returns Out.N,
// an impulse response the samples really read, and a failed read 0.
int64_t Clio6MlsData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  if (H.Domain == td_Frequency) return ClioMlsSpectrum(F, H.SamplesToRead, H.Resolution, Out);
  // A short impulse response raised to 4096 points: its samples, then zeros.
  const int64_t want = std::min<int64_t>(Out.N, H.SamplesToRead);
  if (ToluReadFloats(F, want, 1, 1, Out.Values, 1) < want) return 0;
  Out.LinearX(H.Resolution);
  return want;
}

// ---------------------------------------------------------------- SIN

int Clio6SinHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  // The head takes in the main block and all further blocks, so the tests below work on memory
  // alone.
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio6Sin, kSinHead);
  const ToluBytes b{head};
  const uint8_t kind = b.U8(791);
  H.SubCode = kind;
  if (kind == 3)
    ToluSetKind(H, {td_Frequency, 2, 3, "Clio sinusoidal SPL", ut_Pressure, 5, 2, 1});
  else if (kind == 5)
    ToluSetKind(H, {td_Frequency, 2, 3, "Clio sinusoidal impedance", ut_Resistance, 5, 1, 0});
  else
    ToluSetKind(H, {td_Frequency, 2, 3, "Clio sinusoidal input voltage", ut_Voltage, 5, 2, 0});
  H.SensitivityA = H.SensitivityB = 50000.0;
  H.DataOffset = static_cast<int32_t>(kSinMain);
  H.SamplesToRead = kSinRecords;
  // Holds the size of a whole block here, not the four bytes of a float that Begin has set.
  H.BytesPerSample = kSinBlock;
  // Counts the records before the first frequency that is not above 0; this count becomes the
  // length of each curve.
  int32_t n = 0;
  while (n < kSinRecords && b.F32(static_cast<size_t>(kSinMain) + 12 * n) > 0) ++n;
  // The main block must be complete in the file, 20196 bytes, even when only its first records are
  // used.
  if (n < 1 || kSinMain + kSinBlock > F.Size()) {
    H.CurveCount = 0;
    return 1;
  }
  // Impedance files hold one curve; the others the further blocks (harmonics) as well.
  const int32_t further = static_cast<int32_t>(FurtherBlocks(b, F.Size(), n).size());
  H.CurveCount = static_cast<int16_t>(kind == 5 ? 1 : 1 + further);
  H.PointCount = n;
  H.AbscissaScale = 1;
  H.RangeStart = b.F32(kSinMain);
  H.RangeEnd = b.F32(static_cast<size_t>(kSinMain) + 12 * (n - 1));
  const int32_t perOctave = ToluPointsPerOctave(H.RangeStart, H.RangeEnd, n);
  // A spacing that yields no whole number of points per octave is reported as 0, which must not be
  // divided by.
  H.Resolution = perOctave != 0 ? 1.0 / perOctave : 0.0;
  // Not read from the file but taken as twice the highest measured frequency.
  H.SamplingFrequency = 2 * H.RangeEnd;
  return 0;
}

int64_t Clio6SinData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  // The offsets below count from the start of the file, so this step does not use H.DataOffset.
  if (!F.Rewind()) return 0;
  const std::vector<uint8_t> all = F.ReadBlock(0, kSinHead);
  const ToluBytes b{all};
  // Curve 0 is the main block, the others the further blocks present, in their order.
  std::vector<int64_t> blocks{kSinMain};
  // The same test as in the header, so the curves come out in the order that was counted there.
  for (int32_t j : FurtherBlocks(b, F.Size(), Out.N)) blocks.push_back(kSinFurther[j]);
  // Kind 3 is the sound pressure measurement; impedances and voltages are passed on as stored.
  const double scale = H.SubCode == 3 ? ToluClioScale : 1.0;
  const int32_t n = Out.N;
  // Bounded by the curves the output has room for and by the blocks found, whichever are fewer.
  for (int32_t c = 0; c < Out.M && c < static_cast<int32_t>(blocks.size()); ++c) {
    double* v = Out.Curve(c);
    for (int32_t i = 0; i < n; ++i) {
      const size_t at = static_cast<size_t>(blocks[c]) + 12 * static_cast<size_t>(i);
      v[2 * i] = b.F32(at + 4) * scale;
      v[2 * i + 1] = b.F32(at + 8) * scale;
    }
  }
  // All curves share the main block's frequencies; those in the further blocks are not read.
  if (Out.X)
    for (int32_t i = 0; i < n; ++i) Out.X[i] = b.F32(static_cast<size_t>(kSinMain) + 12 * static_cast<size_t>(i));
  return n;
}

// ---------------------------------------------------------------- FFT

int Clio6FftHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio6Fft, 1028);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Frequency, 1, 1, "Clio FFT SPL", ut_SCI, 0, 2, 1});
  H.SubCode = b.I8(808);
  H.DataOffset = 1028;
  // The data step divides by this value and returns no data when it is 0.
  H.SensitivityA = H.SensitivityB = b.F32(824) * 0.001;
  H.CurveCount = 1;
  H.AbscissaScale = 0;
  const int64_t size = b.U32(788);
  const uint16_t rate = b.U16(792);
  H.SamplingFrequency = rate;
  // A transform of 4096 gives 2049 points, from 0 to half the rate, and the file must then hold
  // 1028 + 4 * 2049 = 9224 bytes.
  const int64_t n = size / 2 + 1;
  // A size below 2 or a zero rate would give no usable frequency step.
  if (size < 2 || rate == 0 || 1028 + 4 * n > F.Size()) return 1;
  H.SamplesToRead = H.PointCount = static_cast<int32_t>(n);
  H.Resolution = static_cast<double>(rate) / static_cast<double>(size);
  H.RangeStart = H.Resolution;
  H.RangeEnd = static_cast<double>(n - 1) * H.Resolution;
  return 0;
}

int64_t Clio6FftData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  // Levels are divided by the sensitivity: none gives no data.
  if (H.SensitivityA == 0) return 0;
  const int64_t n = Out.N;
  if (ToluReadFloats(F, n, 1, 1, Out.Values, 1) < n) return 0;
  // The root taken below turns a stored power into an amplitude, and this factor applies the
  // sensitivity to that amplitude, not to the power: a stored 0.25 becomes 0.5 * f.
  const double f = ToluClioScale / H.SensitivityA;
  for (int64_t i = 0; i < n; ++i) Out.Values[i] = f == 1.0 ? std::sqrt(Out.Values[i]) : std::sqrt(Out.Values[i]) * f;
  Out.LinearX(H.Resolution);
  return n;
}

}  // namespace kelo::tolu
