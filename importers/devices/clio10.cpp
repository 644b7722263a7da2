/*
 * Recognises a measurement file by its leading bytes and turns it into a stream-data block of one
 * or more curves. ConvertClio10File takes the point count, channel selection and quantity codes
 * from the head, then for each curve reads one block into frequency and value vectors and writes
 * text info lines followed by binary rows. Block reads go through ForEachRecord, which checks the
 * block against the file size before it allocates or reads. The extra curves reuse the main
 * curve's buffers, so a curve has to be written before the next block is loaded.
 */
#include "importers/devices/clio10.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "foundation/core/types.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"

namespace kelo::devices {

const uint8_t Clio10Signature[Clio10SignatureSize] = {0x0B, 'A', 'U', 'D', 'I', 'O', 'M', 'A', 'T', 'I',
                                                      'C',  'A', 0x04, 'C', 'L', 'I', 'O', 0,   0,   0,
                                                      0,    0x05, '1', '0', '.', '0', '0', 0};

namespace {

// Bounds the working buffers: a read handles at most 16384 x 20 = 327680 bytes however many points
// there are.
constexpr int64_t kChunkRecords = 16384;

// Assembled byte by byte, so neither host byte order nor alignment matters. Each byte is widened
// to uint32_t first, because shifting a promoted int by 24 could run into the sign bit. Bytes 00
// 00 80 3F give 0x3F800000, which GetF32 turns into 1.0.
uint32_t GetU32(const uint8_t* P) {
  return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24;
}
float GetF32(const uint8_t* P) { return std::bit_cast<float>(GetU32(P)); }
void PutF32(uint8_t* P, float V) {
  const uint32_t u = std::bit_cast<uint32_t>(V);
  for (int i = 0; i < 4; ++i) P[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Signed overflow is undefined in C++, so the builtin has to detect it. It can really happen here:
// a huge harmonics setting gives a huge block number, which is multiplied by the block's byte
// size.
int64_t CheckedMul(int64_t A, int64_t B) {
  int64_t r = 0;
  if (__builtin_mul_overflow(A, B, &r)) throw EDeviceConvert("Arithmetic overflow");
  return r;
}
int64_t CheckedAdd(int64_t A, int64_t B) {
  int64_t r = 0;
  if (__builtin_add_overflow(A, B, &r)) throw EDeviceConvert("Arithmetic overflow");
  return r;
}

// Reads block Block record by record and hands each record to Take(index, bytes).
template <class F>
void ForEachRecord(const TDeviceFile& File, int32_t N, int64_t Block, F&& Take) {
  if (N < 0) throw EDeviceConvert("Negative point count");
  const int64_t bytes = CheckedMul(N, Clio10RecordSize);
  // With N = 100 a block takes 2000 bytes, so block 2 starts at 960 + 4000 = 4960 and the file
  // must hold at least 6960 bytes.
  const int64_t pos = CheckedAdd(Clio10HeadSize, CheckedMul(Block, bytes));
  // With no points there is nothing to read, so an empty block passes wherever it would start, and
  // Take is not called.
  if (bytes > 0 && CheckedAdd(pos, bytes) > File.Size()) throw EDeviceConvert("A data block lies beyond the end of the file");
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(N, kChunkRecords) * Clio10RecordSize));
  for (int64_t first = 0; first < N; first += kChunkRecords) {
    const int64_t count = std::min<int64_t>(kChunkRecords, N - first);
    File.ReadExactAt(pos + first * Clio10RecordSize, chunk.data(), count * Clio10RecordSize);
    for (int64_t r = 0; r < count; ++r) Take(static_cast<size_t>(first + r), chunk.data() + r * Clio10RecordSize);
  }
}

// The legend stands in double quotes on one info line: a line break in a file name would start
// a line of its own and a double quote would end the legend early.
std::string LegendText(std::string S) {
  for (char& c : S) {
    // Without the cast, bytes above 0x7F would be negative where char is signed, and the letters
    // of a UTF-8 name would turn into spaces.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (c == '"') c = '\'';
  }
  return S;
}

// Optional sign, digits with an optional "." and fraction, optional exponent: the whole word.
bool WordToNumber(std::string_view W, double& X) {
  // The grammar is checked by hand because from_chars alone would also accept words such as "inf"
  // and "nan". "5." and ".5" pass; "-", "." and "1e" do not.
  size_t i = 0;
  const auto digits = [&] {
    const size_t s = i;
    while (i < W.size() && W[i] >= '0' && W[i] <= '9') ++i;
    return i - s;
  };
  if (i < W.size() && (W[i] == '+' || W[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < W.size() && W[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < W.size() && (W[i] == 'e' || W[i] == 'E')) {
    ++i;
    if (i < W.size() && (W[i] == '+' || W[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != W.size()) return false;
  // from_chars rejects a leading plus, so it is skipped. W[0] exists, since at least one mantissa
  // digit was found.
  const size_t from = (W[0] == '+') ? 1 : 0;
  double v = 0;
  const auto r = std::from_chars(W.data() + from, W.data() + W.size(), v);
  // A well-formed word can still be out of range, such as "1e999"; X then keeps its old value.
  if (r.ec != std::errc() || r.ptr != W.data() + W.size()) return false;
  X = v;
  return true;
}

}  // namespace

int32_t Clio10QuantityUnit(int32_t Quantity) {
  switch (Quantity) {
    case 0: case 1: case 2: case 4: return ut_Voltage;
    case 3: return ut_Pressure;
    case 5: return ut_Resistance;
    case 10: return ut_Distance;
    case 11: return ut_Acceleration;
    case 14: return ut_Velocity;
    default: return ut_SCI;
  }
}

// Codes 3 and 5 set the flags from which WriteCurveInfo picks the level type; 3 also brings in the
// coordinate lines.
Clio10ChannelDescriptor MakeClio10ChannelDescriptor(int32_t Quantity, int32_t Points) {
  Clio10ChannelDescriptor d;
  d.SoundPressure = Quantity == 3;
  d.Impedance = Quantity == 5;
  d.UnitKind = Clio10QuantityUnit(Quantity);
  d.Points = Points;
  return d;
}

// With no settings stored, these defaults leave just the main curves.
Clio10Options ReadClio10Options(const TDeviceSettings& Settings) {
  Clio10Options o;
  o.RubBuzz = Settings.ReadBool("Clio_10", "RubBuzz", false);
  o.THD = Settings.ReadBool("Clio_10", "THD", false);
  o.Harmonics = Settings.ReadInteger("Clio_10", "Harmonics", 0);
  return o;
}

bool IsClio10Signature(const TDeviceFile& File) {
  uint8_t b[Clio10SignatureSize];
  // The length test must come first: after a short read the rest of b is uninitialised and must
  // not be compared.
  return File.ReadAt(0, b, Clio10SignatureSize) == Clio10SignatureSize &&
         std::memcmp(b, Clio10Signature, Clio10SignatureSize) == 0;
}

// A file that passes can still be shorter than the 960-byte head, so ConvertClio10File makes its
// own size check.
bool IsClio10File(const TDeviceFile& File) { return File.Size() > 220 && IsClio10Signature(File); }

bool IsClio10FileName(const std::string& Path) {
  // The TDeviceFile constructor throws for a missing file; this test turns that case into a plain
  // false.
  if (!DeviceFileExists(Path)) return false;
  const TDeviceFile f(Path);
  return IsClio10File(f);
}

void ReadClio10Block(const TDeviceFile& File, int32_t N, int64_t Block, TClio10Values& Values,
                     std::vector<float>& Frequencies, int32_t Channel) {
  // A negative N cast to size_t would ask for an enormous vector. It is clamped to 0 here, and
  // ForEachRecord then raises the error.
  Values.resize(static_cast<size_t>(std::max(N, 0)));
  Frequencies.resize(Values.size());
  const int off = Channel == 0 ? 4 : 12;
  ForEachRecord(File, N, Block, [&](size_t R, const uint8_t* P) {
    Frequencies[R] = GetF32(P);
    Values[R] = {GetF32(P + off), GetF32(P + off + 4)};
  });
}

// Reads block 0 once for both channels. ValuesB comes before ValuesA in the parameter list and
// both have the same type, so swapped arguments would compile unnoticed.
void ReadClio10BothChannels(const TDeviceFile& File, int32_t N, std::vector<float>& Frequencies,
                            TClio10Values& ValuesB, TClio10Values& ValuesA) {
  const size_t n = static_cast<size_t>(std::max(N, 0));
  Frequencies.resize(n);
  ValuesA.resize(n);
  ValuesB.resize(n);
  ForEachRecord(File, N, 0, [&](size_t R, const uint8_t* P) {
    Frequencies[R] = GetF32(P);
    ValuesA[R] = {GetF32(P + 4), GetF32(P + 8)};
    ValuesB[R] = {GetF32(P + 12), GetF32(P + 16)};
  });
}

// Works from the right, so the last word is X3 and the one before it X2. "Woofer 4500" sets X3 to
// 45 and leaves X2 alone; if the last word is no number, neither changes.
void CoordinatesFromFileName(const std::string& Path, double& X2, double& X3) {
  std::string name = TrimText(ExtractFileNameNoExt(Path));
  size_t p = name.rfind(' ');
  if (p == std::string::npos) return;
  double v = 0;
  if (!WordToNumber(std::string_view(name).substr(p + 1), v)) return;
  X3 = v * 0.01;
  name = TrimText(std::string_view(name).substr(0, p));
  // The X2 word needs a space before it: "9000 4500" sets X3 = 45 and leaves X2 as it was.
  p = name.rfind(' ');
  if (p == std::string::npos) return;
  if (WordToNumber(std::string_view(name).substr(p + 1), v)) X2 = v * 0.01;
}

void WriteCurveInfo(const Clio10ChannelDescriptor& D, int32_t Kind, int32_t Harmonic, bool NewGraph, TStream& Out,
                    const std::string& Path) {
  const std::string file = LegendText(ExtractFileName(Path));
  std::string legend = file;
  if (Kind == ck_RubBuzz) legend += " - Rub & Buzz";
  if (Kind == ck_THD) legend += " - THD";
  if (Kind == ck_Harmonic) legend += " - Harmonic " + std::to_string(Harmonic);
  std::string s;
  const auto line = [&s](const std::string& L) { s += L + "\r\n"; };
  line("Data_Format=Complex");
  line("Data_LevelType=" + DBLevelTypeKeyword(DBLevelTypeFromFlags(false, D.Impedance, D.SoundPressure, dbl_Rms)));
  line("Data_Domain=Frequency");
  line("Data_BaseUnit=" + UnitSymbolText(D.UnitKind, false, 1));
  line("Data_Legend=\"" + legend + "\"");
  if (D.SoundPressure) {
    // These values stand when the file name carries no coordinates.
    double x2 = 90, x3 = 0;
    CoordinatesFromFileName(Path, x2, x3);
    line("Param_CoordType=Spherical");
    line("Param_Coord_x1=1");
    line("Param_Coord_x2=" + DeviceNumberText(x2));
    line("Param_Coord_x3=" + DeviceNumberText(x3));
  }
  if (Kind == ck_Harmonic) line("Param_Param=" + std::to_string(Harmonic));
  if (NewGraph) line("Graph_New=true");
  WriteStreamString(Out, s);
}

// Writes the "Data" tag, a little-endian 32-bit byte length, the rows of frequency, real and
// imaginary part, and "Data_End". D.Points decides the row count, so the vectors may be longer but
// not shorter.
void WriteCurveData(const Clio10ChannelDescriptor& D, const std::vector<float>& Frequencies,
                    const TClio10Values& Values, TStream& Out) {
  const int64_t n = std::max(D.Points, 0);
  if (static_cast<int64_t>(Frequencies.size()) < n || static_cast<int64_t>(Values.size()) < n)
    throw EDeviceConvert("Curve buffers shorter than the point count");
  // Three 4-byte floats make a row, so 100 points give a length of 1200. The limit below keeps the
  // length within a signed 32-bit field, at most 178956970 points.
  const int64_t bytes = CheckedMul(n, 12);
  if (bytes > INT32_MAX) throw EDeviceConvert("Arithmetic overflow");
  WriteStreamString(Out, "Data");
  uint8_t count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>(static_cast<uint32_t>(bytes) >> (8 * i));
  Out.Write(count, 4);
  std::vector<uint8_t> rows(static_cast<size_t>(std::min<int64_t>(n, kChunkRecords) * 12));
  for (int64_t first = 0; first < n; first += kChunkRecords) {
    const int64_t m = std::min<int64_t>(kChunkRecords, n - first);
    for (int64_t r = 0; r < m; ++r) {
      const size_t i = static_cast<size_t>(first + r);
      uint8_t* p = rows.data() + r * 12;
      PutF32(p, Frequencies[i]);
      PutF32(p + 4, Values[i].real());
      PutF32(p + 8, Values[i].imag());
    }
    Out.Write(rows.data(), m * 12);
  }
  WriteStreamString(Out, "Data_End");
}

int32_t ConvertClio10File(const TDeviceFile& File, const std::string& Path, const DeviceGeneralSettings& General,
                          TDeviceOutput& Out, const Clio10Options& Options, int32_t& Written) {
  Written = 0;
  const bool newGraph = General.LastFileCode == 1;
  const bool mainOnly = General.PreSelGraphTyp == 3;
  WriteDeviceStreamHeader(Out, dev_Clio_10, nf_Single);

  // Zero-filled because ReadAt may return less than the whole head; fields beyond the end of a
  // short file then read as 0.
  uint8_t head[Clio10HeadSize] = {};
  File.ReadAt(0, head, Clio10HeadSize);
  const int32_t n = static_cast<int32_t>(GetU32(head + Clio10PointCount));
  const Clio10ChannelDescriptor a = MakeClio10ChannelDescriptor(head[Clio10QuantityA], n);
  const Clio10ChannelDescriptor b = MakeClio10ChannelDescriptor(head[Clio10QuantityB], n);
  // The point count must fit the file before any buffer is sized by it.
  if (n < 0) throw EDeviceConvert("Negative point count");
  // Dividing the space after the head avoids a multiplication that could overflow: a file of 2960
  // bytes allows (2960 - 960) / 20 = 100 points. This covers block 0; later blocks are checked
  // when they are read.
  if (n > 0 && (File.Size() < Clio10HeadSize || n > (File.Size() - Clio10HeadSize) / Clio10RecordSize))
    throw EDeviceConvert("The point count exceeds the file");
  std::vector<float> freq(static_cast<size_t>(n));
  TClio10Values values(static_cast<size_t>(n));

  // TDeviceOutput does not complain when it runs past its end, so this is tested after every curve
  // to stop early.
  const auto checkRoom = [&Out] {
    if (Out.Overflowed()) throw EDeviceConvert("The work buffer is too small");
  };
  const auto writeCurve = [&](const Clio10ChannelDescriptor& D, int32_t Kind, int32_t Harmonic, bool NewG,
                              const std::vector<float>& F, const TClio10Values& V) {
    WriteCurveInfo(D, Kind, Harmonic, NewG, Out, Path);
    WriteCurveData(D, F, V, Out);
    checkRoom();
  };
  bool extra = false;
  // Overwrites values and freq, so the main curve held in them must already be written.
  const auto writeExtras = [&] {
    if (mainOnly) return;
    const bool rubBuzz = head[Clio10HasRubBuzz] == 1;
    if (rubBuzz && Options.RubBuzz) {
      ReadClio10Block(File, n, 1, values, freq, 0);
      writeCurve(a, ck_RubBuzz, 0, false, freq, values);
      extra = true;
    }
    if (head[Clio10HasDistortion] != 1) return;
    // Block numbers follow what the file contains, not what the options ask for. With Rub & Buzz
    // stored, THD is block 2 and the second harmonic block 3, even if Rub & Buzz is not wanted;
    // without it they are blocks 1 and 2.
    const int64_t t = rubBuzz ? 2 : 1;
    if (Options.THD) {
      ReadClio10Block(File, n, t, values, freq, 0);
      writeCurve(a, ck_THD, 0, false, freq, values);
      extra = true;
    }
    // Options.Harmonics = 3 yields harmonics 2, 3 and 4 from blocks t + 1 to t + 3. When there are
    // points, asking for a block the file lacks raises EDeviceConvert and ends the whole
    // conversion. The 64-bit counter cannot wrap at the largest setting.
    for (int64_t k = 1; k <= Options.Harmonics; ++k) {
      ReadClio10Block(File, n, t + k, values, freq, 0);
      writeCurve(a, ck_Harmonic, static_cast<int32_t>(std::min<int64_t>(k + 1, INT32_MAX)), false, freq, values);
      extra = true;
    }
  };

  // 0 is channel A, 1 channel B and 2 both; the first two values also serve as the channel
  // argument of ReadClio10Block.
  const uint8_t selection = head[Clio10ChannelSelection];
  if (selection == 0 || selection == 1) {
    ReadClio10Block(File, n, 0, values, freq, selection);
    writeCurve(selection == 0 ? a : b, ck_Main, 0, newGraph, freq, values);
    writeExtras();
  } else if (selection == 2) {
    // Needs its own vector, because values is reused by the extra curves before channel B is
    // written.
    TClio10Values valuesB;
    ReadClio10BothChannels(File, n, freq, valuesB, values);
    writeCurve(a, ck_Main, 0, newGraph, freq, values);
    // Channel B was measured at block 0's frequencies, whatever the extra blocks hold.
    const std::vector<float> freqB = freq;
    writeExtras();
    writeCurve(b, ck_Main, 0, false, freqB, valuesB);
  }
  // Repeated for the case where no curve was written and the header alone may have overrun the
  // buffer.
  checkRoom();
  if (Out.GetPosition() > INT32_MAX) throw EDeviceConvert("Output too large");
  Written = static_cast<int32_t>(Out.GetPosition());
  return extra ? 1 : 0;
}

}  // namespace kelo::devices
