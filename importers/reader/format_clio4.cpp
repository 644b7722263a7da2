// CLIO files of software version 4: MLS, FFT, sinusoidal frequency response (FRS) and
// impedance (IMP), scope recordings (SPE) and third-octave analyses (RTA). A fixed head
// with length-prefixed texts and the measurement settings at offset 316, then the data.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

// One block takes 536 * 12 = 6432 bytes. The head sizes below are built on it, 368 + 3 * 6432 =
// 19664 for FRS and 342 + 6432 = 6774 for IMP, so they must change with it.
constexpr int32_t kFrsRecords = 536;
constexpr int32_t kRecordBytes = 12;  // f32 re, f32 im, f32 frequency

// An unknown index gives 0, which the headers store as the resolution without refusing the file.
double OctaveFraction(int32_t Index) {
  switch (Index) {
    case 0: return 1.0 / 3;
    case 1: return 1.0 / 6;
    case 2: return 1.0 / 12;
    case 3: return 1.0 / 24;
    case 4: return 1.0 / 48;
    default: return 0;
  }
}

// Needs a head that reaches byte 333. Codes 0, 1 and 2 at 333, 318 and 327 append "A - pressure
// [dBspl/V] " to the prefix. Unknown codes put a message into the title and do not fail.
std::string Title(const char* Prefix, const ToluBytes& B) {
  std::string t = Prefix;
  switch (B.U8(333)) {
    case 0: t += "A"; break;
    case 1: t += "B"; break;
    case 3: t += "Illegal acquisition mode"; break;
    default: t += "A-B"; break;
  }
  t += " - ";
  switch (B.U8(318)) {
    case 0: t += "volts "; break;
    case 1: t += "pressure "; break;
    default: t += "Illegal measuring mode "; break;
  }
  switch (B.U8(327)) {
    case 0: t += "[mV/Pa] "; break;
    case 1: t += "[dBV/Pa] "; break;
    case 2: t += "[dBspl/V] "; break;
    default: t += "Illegal sensitivity unit"; break;
  }
  return t;
}

// The head of HeadSize bytes (zeros past the end of a short file) and the fields every
// CLIO 4 format shares.
std::vector<uint8_t> Begin(ToluHeader& H, ToluFile& F, const char* Path, int16_t Code, size_t HeadSize) {
  ToluBeginHeader(H, F, Path, Code);
  std::vector<uint8_t> head = F.ReadBlock(0, HeadSize);
  const ToluBytes b{head};
  ToluSetText(H.Version, b.Counted(21));
  ToluSetText(H.Comment, b.Counted(265));
  // A first value that the FRS, IMP and SPE headers replace with their own code; the other headers
  // keep it.
  H.SubCode = b.U8(333);
  H.BytesPerSample = 4;
  return head;
}

// Leading records of a block whose frequency (third f32) is above 0.
int32_t LeadingFrequencies(const ToluBytes& B, size_t Offset, int32_t Records) {
  // The count stops at the first frequency that is zero, negative or not a number. The zeros that
  // pad the head of a short file end it too.
  int32_t n = 0;
  while (n < Records && B.F32(Offset + n * kRecordBytes + 8) > 0) ++n;
  return n;
}

// N must be at least 1, or the last record's offset would fall before the block. Both callers
// refuse a smaller count first.
void LogRange(ToluHeader& H, const ToluBytes& B, size_t Offset, int32_t N) {
  H.AbscissaScale = 1;
  H.RangeStart = B.F32(Offset + 8);
  H.RangeEnd = B.F32(Offset + (N - 1) * kRecordBytes + 8);
}

const char* DomainText(int32_t Domain) {
  switch (Domain) {
    case 1: return " - impulse response";
    case 2: return " - frequency response";
    case 3: return " - impulse- & frequency response";
    default: return "unknown domain";
  }
}

}  // namespace

// The spectrum of a CLIO MLS file: N real parts, then N imaginary parts, of which the first
// n are used, scaled by 1.4425 (also used by CLIO 6 and 7 MLS files).
int64_t ClioMlsSpectrum(ToluFile& F, int64_t StoredN, double Resolution, const ToluOut& Out) {
  const int64_t n = Out.N;
  // With more points than stored, the read of the real parts would run on into the imaginary ones.
  if (n > StoredN) return 0;
  // The file keeps the two parts in separate runs while Out.Values wants them in pairs, so both
  // are buffered before they are merged.
  std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
  const int64_t at = F.Tell();
  if (ToluReadFloats(F, n, 1, 1, re.data(), 1) < n) return 0;
  // The distance depends on the stored count, not on n: with StoredN = 4096 the imaginary parts
  // start 16384 bytes behind the real ones, however few points are wanted.
  if (!F.Seek(at + 4 * StoredN) || ToluReadFloats(F, n, 1, 1, im.data(), 1) < n) return 0;
  for (int64_t i = 0; i < n; ++i) {
    Out.Values[2 * i] = re[i] * ToluClioScale;
    Out.Values[2 * i + 1] = im[i] * ToluClioScale;
  }
  Out.LinearX(Resolution);
  return n;
}

// ---------------------------------------------------------------- MLS

int Clio4MlsHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain) {
  // Domain chooses which half of the file is described, the impulse response at 346 or the
  // spectrum at 65881. The data step reads the choice back from H.Domain.
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio4Mls, 346);
  const ToluBytes b{head};
  H.Domain = static_cast<int16_t>(Domain);
  std::string description = H.Description;
  description += DomainText(Domain);
  ToluSetText(H.Description, description);
  ToluSetText(H.Title, Title("MLS mode chan. ", b));
  H.CurveCount = 1;
  H.AbscissaScale = 0;
  // The texts are already set here, so a refused domain still leaves a title and description in H.
  if (Domain != td_Time && Domain != td_Frequency) return 1;
  const uint16_t rate = b.U16(316);
  const double a = b.F32(319), bdB = b.F32(323);
  H.AcquisitionVoltage = 1.0;
  H.SamplingFrequency = rate;
  if (Domain == td_Time) {
    ToluSetKind(H, {td_Time, 1, 1, "Clio impulse response", ut_Pressure, 0, 0, 1});
    H.DataOffset = 346;
    // Turns the channel's decibel value into a linear factor, which the sensitivity and the
    // reference voltage then divide by.
    const double level = std::pow(10.0, ToluDbFactorSingle * a);
    H.SensitivityA = 1.0 / (level * 2e-05);
    H.ReferenceVoltage = 1.0 / level;
    H.SensitivityB = 0;
    // The rate is a divisor below, and the samples need 16383 * 4 bytes behind the head, 65878
    // bytes in total.
    if (rate == 0 || F.Size() < 346 + 16383 * 4) return 1;
    H.SamplesToRead = H.PointCount = 16383;
    // Divided in single precision and then widened, so the last digits differ from those of a
    // double division; the time axis is built from this value.
    H.Resolution = 1.0f / static_cast<float>(rate);
    H.RangeStart = 0;
    // 16383 samples span 16382 steps.
    H.RangeEnd = 16382 * H.Resolution;
    return 0;
  }
  ToluSetKind(H, {td_Frequency, 2, 2, "Clio frequency response", ut_Pressure, 5, 2, 1});
  H.DataOffset = 65881;
  // For a = -40 the factor is 0.01, which makes the reference voltage 100 and SensitivityA about
  // 4.9 million.
  const double levelA = std::pow(10.0, 0.05 * a), levelB = std::pow(10.0, 0.05 * bdB);
  H.SensitivityA = 1.0 / (levelA * 2.04e-05);
  H.SensitivityB = 1.0 / (levelB * 2.04e-05);
  H.ReferenceVoltage = 1.0 / levelA;
  // 4096 real and 4096 imaginary floats take 32768 bytes, so the file needs at least 98649.
  if (rate == 0 || F.Size() < 65881 + 8 * 4096) return 1;
  H.SamplesToRead = H.PointCount = 4096;
  // Spacing of an 8192-point transform: a rate of 51200 gives 6.25 Hz, and the range then runs
  // from 6.25 to 4095 * 6.25 = 25593.75 Hz.
  H.Resolution = rate / 8192.0;
  H.RangeStart = H.Resolution;
  H.RangeEnd = 4095 * H.Resolution;
  return 0;
}

// The file must stand at H.DataOffset. Returns the number of points read, which for an impulse
// response can be smaller than Out.N, or 0 when the file ends too early.
int64_t Clio4MlsData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  if (H.Domain == td_Frequency) return ClioMlsSpectrum(F, 4096, H.Resolution, Out);
  // The impulse response has 16383 samples; a larger n stays zero beyond them.
  const int64_t want = std::min<int64_t>(Out.N, H.SamplesToRead);
  if (ToluReadFloats(F, want, 1, 1, Out.Values, 1) < want) return 0;
  Out.LinearX(H.Resolution);
  return want;
}

// ---------------------------------------------------------------- FFT

int Clio4FftHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio4Fft, 412);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Frequency, 2, 2, "Clio FFT SPL", ut_Pressure, 5, 2, 1});
  ToluSetText(H.Title, Title("FFT mode chan. ", b));
  H.DataOffset = 394;
  H.SensitivityA = H.SensitivityB = 50000.0;
  H.SamplingFrequency = b.U16(316);
  // l is the number of points per curve and size the transform length. The test below refuses
  // values under 1, which also keeps the division by size valid.
  const int32_t l = b.I16(392), size = b.I16(334);
  if (l < 1 || size < 1 || 394 + int64_t{16} * l > F.Size()) return 1;
  // Counts complex values over both curves, whereas PointCount is per curve. One point therefore
  // takes 2 * 2 * 4 = 16 bytes in the size test above.
  H.SamplesToRead = 2 * l;
  H.CurveCount = 2;
  H.PointCount = l;
  H.AbscissaScale = 0;
  H.Resolution = static_cast<double>(b.U16(316)) / size;
  H.RangeStart = H.Resolution;
  H.RangeEnd = (l - 1) * H.Resolution;
  return 0;
}

int64_t Clio4FftData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const int64_t n = Out.N;
  // Both curves come from a single read of 2n complex values, so the output must have two curves,
  // and the return value is 2n as well.
  if (Out.M != 2 || ToluReadFloats(F, 2 * n, 2, 2, Out.Values, 2, ToluClioScale) < 2 * n) return 0;
  Out.LinearX(H.Resolution);
  return 2 * n;
}

// ---------------------------------------------------------------- FRS

int Clio4FrsHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  // The head covers all three blocks, so the frequencies can be counted before the file size is
  // tested.
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio4Frs, 19664);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Frequency, 2, 3, "Clio sinusoidal SPL", ut_Pressure, 5, 2, 1});
  ToluSetText(H.Title, Title("Sinusoidal frequency response mode chan. ", b));
  H.SensitivityA = H.SensitivityB = 50000.0;
  H.DataOffset = 368;
  H.Resolution = OctaveFraction(b.U8(336));
  const int32_t n = LeadingFrequencies(b, 368, kFrsRecords);
  if (n < 1) return 1;
  LogRange(H, b, 368, n);
  H.PointCount = n;
  // Three flags mark which blocks were measured. The point count above comes from block A alone.
  const bool a = b.U8(361) != 0, bb = b.U8(362) != 0, c = b.U8(363) != 0;
  if (a && bb && c) {
    H.CurveCount = 3;
    // SubCode now tells the data step which blocks to use: 0 is A, 3 is A and B, 4 is A and C, 6
    // is all three. Its switch must know each code that is set here.
    H.SubCode = 6;
  } else if (a && (bb || c)) {
    H.CurveCount = 2;
    H.SubCode = bb ? 3 : 4;
  } else {
    // Without a second block (also when only block A is marked): block A alone.
    H.CurveCount = 1;
    H.SubCode = 0;
  }
  // Two curves still need the full three blocks, because block C is found by its fixed place
  // behind B. The file must hold 6800 bytes for one curve and 19664 otherwise.
  H.SamplesToRead = H.CurveCount == 1 ? kFrsRecords : 3 * kFrsRecords;
  if (368 + int64_t{H.SamplesToRead} * kRecordBytes > F.Size()) {
    // Takes back the count set above, so a file that is too short is left with no curves.
    H.CurveCount = 0;
    return 1;
  }
  return 0;
}

// Reads from H.DataOffset, where the file must stand, and picks the blocks by the SubCode from the
// header. Returns the points per curve, or 0 on failure.
int64_t Clio4FrsData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  std::vector<float> r(static_cast<size_t>(H.SamplesToRead) * 3);
  if (!F.Read(r.data(), r.size() * sizeof(float))) return 0;
  // Block number for each output curve; curve 0 is block A in all cases.
  int32_t blocks[3] = {0, 0, 0};
  switch (H.SubCode) {
    case 0: break;
    case 3: blocks[1] = 1; break;
    case 4: blocks[1] = 2; break;
    case 6: blocks[1] = 1, blocks[2] = 2; break;
    default: return 0;
  }
  const int32_t n = Out.N;
  for (int32_t c = 0; c < Out.M && c < 3; ++c) {
    // A block is 536 * 3 = 1608 floats, so block 2 starts at float 3216. The step uses the full
    // block size even when fewer points are wanted.
    const float* rec = r.data() + static_cast<size_t>(blocks[c]) * kFrsRecords * 3;
    double* v = Out.Curve(c);
    for (int32_t i = 0; i < n; ++i) {
      v[2 * i] = rec[3 * i] * ToluClioScaleSingle;
      v[2 * i + 1] = rec[3 * i + 1] * ToluClioScaleSingle;
    }
  }
  // Block A's frequencies serve all curves; those stored in the other blocks are not used.
  if (Out.X)
    for (int32_t i = 0; i < n; ++i) Out.X[i] = r[3 * static_cast<size_t>(i) + 2];
  return n;
}

// ---------------------------------------------------------------- IMP

int Clio4ImpHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio4Imp, 6774);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Frequency, 2, 3, "Clio sinusoidal impedance", ut_Resistance, 5, 1, 0});
  H.SubCode = b.U8(337);
  H.SensitivityA = H.SensitivityB = 0;
  H.DataOffset = 342;
  // The size of the stored block. The data step reads just the PointCount records in use.
  H.SamplesToRead = kFrsRecords;
  H.Resolution = OctaveFraction(b.U8(327));
  // The frequency is a record's last float, so both values of a counted record lie before it in
  // the head.
  const int32_t n = LeadingFrequencies(b, 342, kFrsRecords);
  if (n < 1) return 1;
  LogRange(H, b, 342, n);
  H.CurveCount = 1;
  H.PointCount = n;
  return 0;
}

// Reads Out.N records from H.DataOffset and passes the values on unscaled, unlike the FRS data
// step. Nothing is used from the header structure.
int64_t Clio4ImpData(ToluHeader&, ToluFile& F, const ToluOut& Out) {
  const int32_t n = Out.N;
  std::vector<float> r(static_cast<size_t>(n) * 3);
  if (!F.Read(r.data(), r.size() * sizeof(float))) return 0;
  for (int32_t i = 0; i < n; ++i) {
    Out.Values[2 * i] = r[3 * i];
    Out.Values[2 * i + 1] = r[3 * i + 1];
    if (Out.X) Out.X[i] = r[3 * i + 2];
  }
  return n;
}

// ---------------------------------------------------------------- SPE

int Clio4SpeHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio4Spe, 2370);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Time, 1, 1, "Clio scope mode voltage", ut_Voltage, 0, 0, 0});
  H.BytesPerSample = 2;
  // The channel mode shares its byte with the last byte of the MLS channel A sensitivity.
  H.SubCode = b.U8(322);
  // The data step multiplies by these, so a stored 100 comes out as -100.
  H.SensitivityA = H.SensitivityB = -1.0;
  H.DataOffset = 326;
  H.SamplesToRead = 1022;
  H.SamplingFrequency = 51200;
  H.Resolution = 1000.0 / 51200;  // milliseconds
  H.RangeStart = 0;
  // 511 samples span 510 steps of 0.01953125 ms, which ends the range at 9.9609375 ms.
  H.RangeEnd = 510 * H.Resolution;
  H.AbscissaScale = 0;
  if (326 + 1022 * 2 > F.Size()) return 1;
  const int32_t mode = H.SubCode;
  // Mode 4 holds two channels. A mode outside this list gets no curves, and the data step then
  // fills no values.
  H.CurveCount = mode == 0 || mode == 1 || mode == 3 ? 1 : (mode == 4 ? 2 : 0);
  H.PointCount = 511;
  return 0;
}

int64_t Clio4SpeData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  // Two runs of 511 samples, the second belonging to channel B. The modes with one curve take the
  // first run.
  int16_t s[1022];
  if (!F.Read(s, sizeof s) || Out.N != 511) return 0;
  const int32_t mode = H.SubCode;
  if (mode == 4 && Out.M == 2) {
    for (int32_t i = 0; i < 511; ++i) {
      Out.Values[i] = s[i] * H.SensitivityA;
      Out.Values[511 + i] = s[511 + i] * H.SensitivityB;
    }
  } else if (mode == 0 || mode == 1 || mode == 3) {
    for (int32_t i = 0; i < 511; ++i) Out.Values[i] = s[i] * H.SensitivityA;
  }
  Out.LinearX(H.Resolution);
  // Counts the samples read, so the result is the same for one curve and for two.
  return 1022;
}

// ---------------------------------------------------------------- RTA

int Clio4RtaHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  const std::vector<uint8_t> head = Begin(H, F, Path, tf_Clio4Rta, 468);
  const ToluBytes b{head};
  ToluSetKind(H, {td_Frequency, 1, 1, "Clio RTA", ut_Pressure, 0, 2, 1});
  ToluSetText(H.Title, Title("", b));
  H.DataOffset = 336;
  // A stored 0 passes the header; the data step then returns no data, since it divides by this
  // value.
  H.SensitivityA = H.SensitivityB = 2.0 * b.I16(334);
  H.AbscissaScale = 1;
  H.Resolution = 1.0 / 3;
  H.RangeStart = 20;
  H.RangeEnd = 20000;
  // 31 floats behind offset 336 make 460 bytes the smallest file accepted.
  if (336 + 31 * 4 > F.Size()) return 1;
  H.SamplesToRead = H.PointCount = 31;
  H.CurveCount = 1;
  return 0;
}

int64_t Clio4RtaData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  // The file stores levels without frequencies, so the axis comes from this table. Its length must
  // match the 31 points set in the header.
  static constexpr double kCentres[31] = {20,   25,   31,   40,   50,   63,    80,    100,   125,   160,  200,
                                          250,  315,  400,  500,  630,  800,   1000,  1250,  1600,  2000, 2500,
                                          3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
  // Levels are divided by the sensitivity: none gives no data.
  if (H.SensitivityA == 0 || Out.N != 31) return 0;
  float l[31];
  if (!F.Read(l, sizeof l)) return 0;
  for (int32_t i = 0; i < 31; ++i) {
    // Turns a decibel level back into a linear power: a stored 100 with sensitivity 2 is 50 dB, so
    // 10^5 times the constant, about 1.74e-4.
    Out.Values[i] = std::pow(10.0, 0.1 * l[i] / H.SensitivityA) * 1.7408813301121012e-09;
    if (Out.X) Out.X[i] = kCentres[i];
  }
  return 31;
}

}  // namespace kelo::tolu
