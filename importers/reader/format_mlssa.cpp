// MLSSA impulse responses (.tim), MLSSA frequency responses (.frq) and SysID FFT
// files (.bsd): little-endian heads, float samples, texts and parameters behind them.
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

// Stands behind the texts in both MLSSA files, after 140 bytes of text in a .tim and 60 in a .frq.
constexpr int64_t kTrailerSize = 728;

// One row of the table below, which is indexed by the mode number from the trailer, so the order
// of the rows is fixed. MlssaFrqData also treats modes 2, 8 and 10 by number. Title goes to the
// header's title and Label to its value label.
struct FftMode {
  const char* Title;
  int32_t Unit;
  int16_t Display, Level, Acoustic;
  const char* Label;
};

// clang-format off
constexpr FftMode kFftModes[] = {
  {"Normal - [dB volt]", ut_Voltage, 5, 2, 0, " Normal"},
  {"Transfer-Function mode - [dB volts/volts]", ut_SCI, 5, 2, 0, " Transfer Function"},
  {"Impedance mode - [Ohms]", ut_Resistance, 5, 1, 0, " Impedance"},
  {"Power Spectrum Density mode - [dB volts/Hz]", ut_Voltage, 5, 2, 0, " PSD"},
  {"Response-Function mode - [dB volts/volts]", ut_SCI, 5, 2, 0, " Response Function"},
  {"Power Spectrum mode - [dB volts]", ut_Voltage, 5, 2, 0, " Power Spectrum"},
  {"Coherence mode - [volts/volts]", ut_SCI, 5, 1, 0, " Coherence Function"},
  {"Incoherence mode - [volts/volts]", ut_SCI, 5, 1, 0, " Incoherence Function"},
  {"Sensitivity mode - [dB SPL]", ut_Pressure, 5, 2, 1, " Sensitivity Function"},
  {"Complex Modulation Transfer Function mode - [volts/volts]", ut_SCI, 5, 1, 0, " CMTF"},
  {"Voltage-Sensitivity mode - [dB SPL]", ut_Pressure, 5, 2, 1, " Voltage Sensitivity"},
};
// clang-format on
constexpr FftMode kIllegalMode = {"", ut_SCI, 0, 0, 0, " Illegal FFT mode"};

// False for zero, negative numbers, infinity and NaN, so an accepted value can be used as a
// divisor.
bool Positive(double V) { return std::isfinite(V) && V > 0; }

// Sensitivity, reference and acquisition voltage from the trailer, shared by both MLSSA files.
void MlssaLevels(ToluHeader& H, const ToluBytes& T) {
  // T must start at the trailer, not at the texts before it.
  const double s = T.F32(604), g = T.F32(608), ref = T.F32(612), acq = T.F32(34);
  // g is a gain in decibels: s = 50 and g = 20 give 10 * 50 * 0.001 = 0.5. Without a sensitivity
  // above 0 the factor is 1 and leaves the data as they are.
  const double a = s <= 0 ? 1.0 : std::pow(10.0, 0.05 * g) * s * 0.001;
  // Also catches a NaN or an overflow to infinity, which the test on s lets through.
  H.SensitivityA = Positive(a) ? a : 1.0;  // the data are divided by it
  H.ReferenceVoltage = ref > 0 ? ref : ToluRefVoltage;
  H.AcquisitionVoltage = acq > 0 ? acq : 1.0;
}

}  // namespace

// ---------------------------------------------------------------- impulse responses

int MlssaTimHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  // The sample count at 10 locates everything behind the samples, so it is checked against the
  // file size before the texts and the trailer are read.
  ToluBeginHeader(H, F, Path, tf_MlssaTim);
  const std::vector<uint8_t> head = F.ReadBlock(0, 14);
  const ToluBytes b{head};
  const double t = b.F32(6);
  const int64_t n = b.I32(10);
  const int64_t textAt = 14 + 4 * n;
  // With n = 1024 the texts start at 4110 and the file needs at least 4978 bytes. The time step
  // must be positive as well.
  if (n < 1 || textAt + 140 + kTrailerSize > F.Size() || !Positive(t)) return 1;
  const std::vector<uint8_t> tail = F.ReadBlock(textAt, 140 + kTrailerSize);
  const ToluBytes x{tail};
  // Copied out so that the offsets used in MlssaLevels count from the trailer's start, as they do
  // for the .frq file.
  const std::vector<uint8_t> trailer(tail.begin() + 140, tail.end());
  const ToluBytes tr{trailer};

  ToluSetKind(H, {td_Time, 1, 1, "MLSSA impulse response", ut_Pressure, 0, 0, 1});
  ToluSetText(H.Title, x.Text(0, 80));
  ToluSetText(H.Comment, x.Text(80, 60));
  ToluSetText(H.Version, "Version 10.0C");
  H.DataOffset = 14;
  H.SamplesToRead = static_cast<int32_t>(n);
  H.BytesPerSample = 4;
  MlssaLevels(H, tr);
  H.SensitivityB = 0;
  H.CurveCount = 1;
  H.PointCount = static_cast<int32_t>(n);
  H.AbscissaScale = 0;
  // The step is stored in milliseconds and the trailer's rate in kHz; both are converted to
  // seconds and Hz.
  H.Resolution = t * 0.001;
  H.RangeStart = 0;
  H.RangeEnd = static_cast<double>(n - 1) * H.Resolution;
  H.SamplingFrequency = tr.F32(6) * 1000.0;
  return 0;
}

// Expects the file at H.DataOffset. Returns the samples read, which can be fewer than Out.N, or 0
// when the file does not deliver them.
int64_t MlssaTimData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t want = std::min<int64_t>(Out.N, H.SamplesToRead);
  // The division is valid because MlssaLevels replaces a sensitivity that is not positive with 1.
  const int64_t got = ToluReadFloats(F, want, 1, 1, Out.Values, 1, 1.0 / H.SensitivityA);
  if (got < want || got < 1) return 0;
  // An output longer than the stored response is filled up with zeros.
  std::fill(Out.Values + got, Out.Values + Out.N, 0.0);
  Out.LinearX(H.Resolution);
  return got;
}

// ---------------------------------------------------------------- frequency responses

int MlssaFrqHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_MlssaFrq);
  const std::vector<uint8_t> head = F.ReadBlock(0, 12);
  const int64_t stored = ToluBytes{head}.I32(8);
  // A stored point is a complex pair of floats, 8 bytes, and the texts follow the last one.
  const int64_t textAt = 12 + 8 * stored;
  if (stored < 1 || textAt + 60 + kTrailerSize > F.Size()) return 1;
  const std::vector<uint8_t> tail = F.ReadBlock(textAt, 60 + kTrailerSize);
  const ToluBytes x{tail};
  const std::vector<uint8_t> trailer(tail.begin() + 60, tail.end());
  const ToluBytes tr{trailer};
  const int32_t fftLength = tr.I32(0);
  const float rate = tr.F32(6), upper = tr.F32(10);
  // Both values are divisors in the steps below.
  if (fftLength < 1 || !Positive(rate)) return 1;

  const int16_t mode = tr.I16(92);
  // An unknown mode is not refused; it gets neutral codes and a label that says so.
  const FftMode& m = mode >= 0 && mode < static_cast<int16_t>(std::size(kFftModes)) ? kFftModes[mode] : kIllegalMode;
  ToluSetKind(H, {td_Frequency, 2, 2, m.Label, m.Unit, m.Display, m.Level, m.Acoustic});
  ToluSetText(H.Comment, x.Text(0, 60));
  ToluSetText(H.Version, "Version 10.0 C");
  ToluSetText(H.Title, m.Title);
  H.DataOffset = 12;
  H.SamplesToRead = static_cast<int32_t>(stored);
  H.BytesPerSample = 4;
  H.SubCode = mode;
  // For an impedance this field carries the resistance R that the data step needs, not a
  // sensitivity.
  H.SensitivityB = mode == 2 ? tr.F32(168) : 0.0;
  MlssaLevels(H, tr);
  H.CurveCount = 1;
  H.AbscissaScale = 0;
  // The rate is in kHz: 64 over a length of 16384 gives 3.90625 Hz.
  H.Resolution = static_cast<double>(rate / static_cast<float>(fftLength)) * 1000.0;
  // Points up to the upper frequency, never more than the file holds.
  const double wanted = std::ceil((static_cast<double>(upper) / rate) * fftLength) + 1.0;
  // The comparison is made in double before the cast, because converting NaN or a number that is
  // too large to an integer is undefined. Such values select the stored count, and results below 1
  // select one point.
  const int64_t n = std::isfinite(wanted) && wanted >= 1.0 && wanted < static_cast<double>(stored)
                        ? static_cast<int64_t>(wanted)
                        : (std::isfinite(wanted) && wanted < 1.0 ? 1 : stored);
  H.PointCount = static_cast<int32_t>(n);
  H.RangeStart = 0;
  H.RangeEnd = static_cast<double>(n) * H.Resolution - 1.0;
  H.SamplingFrequency = rate * 1000.0;
  return 0;
}

// Reads n complex points from H.DataOffset, then converts them in place according to the mode in
// H.SubCode. Modes other than 2, 8 and 10 keep the stored values.
int64_t MlssaFrqData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t n = Out.N;
  if (ToluReadFloats(F, n, 2, 2, Out.Values, 2) < n) return 0;
  double* v = Out.Values;
  if (H.SubCode == 2) {
    // Impedance R * G / (1 - G) from the reflection factor G = a + ib.
    const double r = H.SensitivityB;
    for (int64_t i = 0; i < n; ++i) {
      // Both parts are copied first because the next lines overwrite them. For G = 0.5 the divisor
      // d is 0.25 and the result is R; for G = i it is R * (-1 + i) / 2.
      const double a = v[2 * i], b = v[2 * i + 1];
      const double d = (1 - a) * (1 - a) + b * b;
      v[2 * i] = (r / d) * ((1 - a) * a - b * b);
      v[2 * i + 1] = (r / d) * b;
    }
  } else if (H.SubCode == 8 || H.SubCode == 10) {
    // MlssaLevels leaves a reference voltage above 0, so the quotient is defined.
    ToluScaleVector(v, ToluMlssaScale / H.ReferenceVoltage, v, static_cast<size_t>(2 * n));
  }
  Out.LinearX(H.Resolution);
  return n;
}

// ---------------------------------------------------------------- SysID

namespace {

const char* AcquisitionText(int32_t Mode) {
  switch (Mode) {
    case 11: return " Channel A";
    case 12: return " Channel B";
    case 13: return " Channel A&B";
    case 14: return " Channel A/B";
    case 15: return " Channel B/A";
    default: return " Undefined acquisition mode";
  }
}

// An unknown stimulus is not refused, unlike an unknown acquisition mode; this text then ends up
// in the title.
const char* StimulusText(int32_t Kind) {
  switch (Kind) {
    case 1: return " Impulse";
    case 2: return " MLS";
    case 3: return " User defined";
    case 4: return " Log. chirp";
    default: return " Undefined stimulus type Chirp";
  }
}

// The number after the word that starts at "dbref" in the comment; 0 without one.
double DbRef(std::string_view Comment) {
  const size_t at = Comment.find("dbref");
  if (at == std::string_view::npos) return 0.0;
  // The rest of the word is skipped up to the first blank, so "dbref= 1.5" gives 1.5, while
  // "dbref=1.5" has no number after the word and gives 0. The search for the word is
  // case-sensitive.
  size_t i = at;
  while (i < Comment.size() && !std::isspace(static_cast<unsigned char>(Comment[i]))) ++i;
  while (i < Comment.size() && std::isspace(static_cast<unsigned char>(Comment[i]))) ++i;
  // std::from_chars does not accept a leading plus sign.
  if (i < Comment.size() && Comment[i] == '+') ++i;
  float v = 0;
  const auto r = std::from_chars(Comment.data() + i, Comment.data() + Comment.size(), v);
  // Text behind the number is ignored. A failed conversion counts as no reference, just like a
  // missing word.
  return r.ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

}  // namespace

int SysIdHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  F.Rewind();
  const std::vector<uint8_t> head = F.ReadBlock(0, 22);
  const ToluBytes b{head};
  const int16_t mode = b.I16(0);
  // Checked before ToluBeginHeader, so a file with another mode leaves H untouched.
  if (mode < 11 || mode > 15) return 1;
  ToluBeginHeader(H, F, Path, tf_SysId);
  const int64_t fft = b.I32(2);
  const int32_t period = b.I32(14);
  // A channel has fft / 2 + 1 complex points of 8 bytes: fft = 4096 gives 2049 * 8 = 16392. Modes
  // 13 to 15 store two channels.
  const int64_t pointBytes = mode <= 12 ? fft * 4 + 8 : fft * 8 + 16;
  if (fft < 2 || period < 1 || 22 + pointBytes + 75 + 8 > F.Size()) return 1;
  // The 75 comment bytes are followed by 8 more, whose second half is the stimulus code at 79.
  const std::vector<uint8_t> tail = F.ReadBlock(22 + pointBytes, 75 + 8);
  const ToluBytes t{tail};
  const std::string_view comment = t.Text(0, 75);
  const double r = DbRef(comment);

  H.Domain = td_Frequency;
  H.ValueKind = 2;
  std::string title = AcquisitionText(mode);
  title += " measured with";
  title += StimulusText(t.I32(79));
  ToluSetText(H.Title, title);
  ToluSetText(H.Comment, comment);
  ToluSetText(H.Version, "Version 6.5");
  const float p = static_cast<float>(period);
  // The period is in microseconds: 20 gives a rate of 50000 Hz, a step of about 12.2 Hz at fft =
  // 4096 and a range end of 25000 Hz.
  H.SamplingFrequency = 1e6f / p;
  H.Resolution = 1e6f / (p * static_cast<float>(fft));
  H.RangeStart = H.Resolution;
  H.RangeEnd = 1e6f / (2.0f * p);
  H.DataOffset = 22;
  H.SizingFactor = 2;
  H.SubCode = mode;
  const int64_t n = fft / 2 + 1;
  H.PointCount = static_cast<int32_t>(n);
  H.ReferenceVoltage = r != 0 ? r : ToluRefVoltage;
  H.AcquisitionVoltage = b.F32(6);
  ToluSetText(H.XName, "Frequency");
  H.XUnitKind = ut_Frequency;
  H.BytesPerSample = 4;
  H.DisplayCode = 5;
  H.LevelCode = 2;
  const double inv = 1.0 / H.ReferenceVoltage;
  if (mode <= 13) {
    ToluSetText(H.YLabel, "SysID SPL");
    H.YUnitKind = ut_Pressure;
    H.AcousticFlag = 1;
  } else {
    ToluSetText(H.YLabel, "SysID transfer function");
    H.YUnitKind = ut_SCI;
    H.AcousticFlag = 0;
  }
  if (mode <= 12) {
    H.CurveCount = 1;
    H.SamplesToRead = static_cast<int32_t>(n);
    // Only the channel that was measured gets a factor; the other stays 0.
    H.SensitivityA = mode == 11 ? inv : 0.0;
    H.SensitivityB = mode == 12 ? inv : 0.0;
  } else {
    H.CurveCount = mode == 13 ? 2 : 1;
    // For an even fft this is twice the point count, as both channels are stored.
    H.SamplesToRead = static_cast<int32_t>(fft + 2);
    // A zero tells the data step that the comment names no reference, and it then falls back to
    // H.ReferenceVoltage.
    H.SensitivityA = H.SensitivityB = r != 0 ? inv : 0.0;
  }
  return 0;
}

// Starts at the current file position, which must be H.DataOffset. Out.N must be the stored number
// of points per channel, since channel B is located by it. Returns the points per curve, or 0 on
// failure.
int64_t SysIdData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t n = Out.N;
  const int32_t mode = H.SubCode;
  const double fA = H.SensitivityA * ToluMlssaScale, fB = H.SensitivityB * ToluMlssaScale;
  if (mode == 11 || mode == 12) {
    const double f = mode == 11 ? fA : fB;
    if (ToluReadFloats(F, n, 2, 2, Out.Values, 2, f != 0 ? f : 0.0) < n) return 0;
    Out.LinearX(H.Resolution);
    return n;
  }
  if (mode < 13 || mode > 15) return 0;
  // Channel A's spectrum, then channel B's, n points each.
  if (mode == 13) {
    if (Out.M < 2) return 0;
    // Without a reference in the file each channel is scaled as a single channel would be.
    const double plain = ToluMlssaScale / H.ReferenceVoltage;
    // The second read continues where the first one stopped, so a smaller n would take the rest of
    // channel A for channel B.
    if (ToluReadFloats(F, n, 2, 2, Out.Curve(0), 2, fA != 0 ? fA : plain) < n ||
        ToluReadFloats(F, n, 2, 2, Out.Curve(1), 2, fB != 0 ? fB : plain) < n)
      return 0;
  } else {
    // A / B (14) or B / A (15): both channels read run by run where they lie
    // and divided straight into the record, one pass over its values and x axis.
    // Long runs: every read is a system call, and those cost more than the runs'
    // way through the cache.
    const int64_t start = F.Tell();
    // In points, so a full run takes 512 KiB per channel. With n = 100000 there are two runs, of
    // 65536 and 34464 points.
    constexpr int64_t kRun = 65536;
    const size_t floats = static_cast<size_t>(2 * std::min(n, kRun));
    // Left uncleared: every run is read whole before it is used.
    const std::unique_ptr<float[]> a(new float[floats]), b(new float[floats]);
    for (int64_t at = 0; at < n; at += kRun) {
      const int64_t items = std::min(kRun, n - at);
      const size_t bytes = static_cast<size_t>(items) * 8;
      // Channel B lies n points behind A. A failure in a later run returns 0 although earlier runs
      // have already filled part of the output.
      if (start < 0 || !F.ReadAt(start + at * 8, a.get(), bytes) || !F.ReadAt(start + (n + at) * 8, b.get(), bytes))
        return 0;
      const float* num = mode == 14 ? a.get() : b.get();
      const float* den = mode == 14 ? b.get() : a.get();
      // The index of the run's first point goes along so that the x axis carries on from one run
      // to the next. No scale is applied, because a factor common to both channels cancels in the
      // quotient.
      ToluComplexDivideFloats(num, den, Out.Values + 2 * at, static_cast<size_t>(items), Out.X ? Out.X + at : nullptr,
                              at, H.Resolution);
    }
    // Returns here because the x axis has already been written along with the values.
    return n;
  }
  Out.LinearX(H.Resolution);
  return n;
}

}  // namespace kelo::tolu
