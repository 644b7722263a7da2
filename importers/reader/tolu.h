#pragma once
// Reader library "Gravik.so": reads measurement files of other firms' systems and
// hands each file's description and data to the program in flat records
// (transfer/core/reader_abi.h). Every file is read in two steps: a header step fills
// a ToluHeader from the file's own head, a data step converts the samples into the
// values and the x axis of the data record.
//
// Adding a format (or a family of formats):
//  1. Detection: its signature rows go into kSignatures (tolu_detect.cpp; the first
//     matching row wins, so mind the order) and its texts into the name tables there.
//  2. Reading: one file per family, format_<family>.cpp, with a header step and a data
//     step per format code (signatures below). A header step begins with
//     ToluBeginHeader, reads what it needs through ToluFile (never past Size()),
//     checks every count, offset and divisor before it fills n, m and the data
//     offset, and gives up (returns 1) on a file it cannot trust: a header with no
//     points or no curves yields no data. A data step writes only through ToluOut
//     (m x n x d values, n abscissa values) and returns 0 on failure.
//  3. Registration: add the steps to kFormatSteps in format_table.cpp; mark them
//     FillsRecord only when the data step writes every value and abscissa value of a
//     record it returns (tests/heap_reuse_test.cpp checks it over every seed).
//  4. Tests: a writer of the format in tests/fixtures_<family>.h (on the byte builder of
//     tests/fixture_writer.h), a table test in tests/format_<family>_test.cpp, and its
//     seeds in the list of fuzz/seedgen/make_reader_seeds.cpp (the fuzz target
//     fuzz_reader runs every export on each seed).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::tolu {

// ---------------------------------------------------------------- codes

enum ToluFormat : int16_t {
  tf_ReadFailed = 0,
  tf_Unsupported = 1,
  tf_MlssaTim = 2,
  tf_MlssaFrq = 3,
  tf_SysId = 4,
  tf_Uff58b = 5,
  tf_Uff58 = 6,
  tf_Clio4Mls = 7,
  tf_Clio4Fft = 8,
  tf_Clio4Frs = 9,
  tf_Clio4Imp = 10,
  tf_Clio4Spe = 11,
  tf_Clio4Rta = 12,
  tf_Clio6Mls = 13,
  tf_Clio6Sin = 14,
  tf_Clio6Fft = 15,
  tf_Bk2012 = 16,
  tf_Wave = 17,
  tf_RoomToolsTim = 18,
  tf_RoomToolsFrq = 19,
  tf_EaseraEtm = 20,
  tf_EaseraEfr = 21,
  tf_WinMls1 = 22,
  tf_WinMls3 = 23,
  tf_WinMls4 = 24,
  tf_Arta = 25,
  tf_MonkeySpk = 26,
  tf_MonkeyDat = 27,
};
constexpr int32_t ToluLastFormat = 27;

enum ToluErrorCode : int32_t {
  te_None = 0,
  te_NoError = 200,
  te_CannotOpen = 201,
  te_NotSupported = 202,
  te_WrongDomain = 203,
  te_ReadError = 204,
  te_Supported = 205,
  te_NoDomain = 206,
  te_ParseString = 300,
  te_TooManyFiles = 301,
  te_Memory = 302,
  te_FileCount = 303,
  te_DiffFormat = 304,
  te_DiffSamples = 305,
  te_DiffDomain = 306,
  te_DiffBode = 308,
  te_DiffDataFormat = 309,
  te_DiffUpper = 310,
  te_FreeFailed = 311,
  te_NoResources = 312,
  te_HeapCreate = 313,
  te_Internal = 314,
  te_DataRead = 315,
  te_DiffAcquisition = 316,
  te_NotInitialised = 317,
};

// Domains of the header and of the requested data.
enum : int16_t { td_Time = 1, td_Frequency = 2, td_Both = 3 };

// The reference voltage most formats use: the single-precision 2.04e-5, widened.
constexpr double ToluRefVoltage = static_cast<double>(2.04e-5f);
// Scale of MLSSA and SysID spectra.
constexpr double ToluMlssaScale = 2.885e-05;
// Scale of CLIO spectra, as a double and as the single-precision value.
constexpr double ToluClioScale = 1.4425;
constexpr double ToluClioScaleSingle = static_cast<double>(1.4425f);
// 0.05 of the dB-to-factor conversions, single precision where a format says so.
constexpr double ToluDbFactorSingle = static_cast<double>(0.05f);

// Largest payload of one data record (bytes): 2^28 doubles.
constexpr int64_t ToluMaxPayloadBytes = int64_t{1} << 31;

// ---------------------------------------------------------------- header record

struct ToluHeader {
  int16_t FormatCode = 0;
  int16_t Domain = 0;     // 1 time, 2 frequency; CLIO MLS: the requested domain
  int16_t ValueKind = 0;  // doubles per value: 1 real, 2 complex
  char Description[80] = {};
  char Maker[80] = {};
  char Program[80] = {};
  char Version[20] = {};
  int16_t VersionMajor = 0, VersionMinor = 0;
  char Title[256] = {};
  char Comment[256] = {};
  char FileName[256] = {};
  std::string FullPath;  // the whole path, for readers that open the file again by name
  char XName[80] = {};
  int32_t XUnitKind = 0;
  char YLabel[80] = {};
  int32_t YUnitKind = 0;
  int16_t DisplayCode = 0;
  int16_t LevelCode = 0;
  int16_t AcousticFlag = 0;
  int32_t DataOffset = 0;     // 0 or negative: where the header step left the file
  int32_t SamplesToRead = 0;  // items the data step reads
  int16_t SizingFactor = 0;   // k: 1 real, 2 complex, 3 complex with abscissa
  int16_t BytesPerSample = 0;
  int16_t SubCode = 0;
  double SensitivityA = 0, SensitivityB = 0;
  double AcquisitionVoltage = 0, ReferenceVoltage = 0;
  int16_t CurveCount = 0;  // m
  int32_t PointCount = 0;  // n
  double SamplingFrequency = 0, Resolution = 0;
  double RangeStart = 0, RangeEnd = 0;
  int16_t AbscissaScale = 0;    // 0 linear, 1 logarithmic, 2 explicit list
  std::vector<uint8_t> Extra;   // what a header step keeps for its data step
};

// Copies Text into a fixed field, cut to the field and zero-terminated.
template <size_t N>
void ToluSetText(char (&Field)[N], std::string_view Text) {
  const size_t n = Text.size() < N - 1 ? Text.size() : N - 1;
  for (size_t i = 0; i < n; ++i) Field[i] = Text[i];
  Field[n] = '\0';
}
// A fixed-size text of a file (possibly without terminator) up to its first zero.
std::string_view ToluFieldText(const uint8_t* Bytes, size_t Size);

// ---------------------------------------------------------------- files

// A regular file opened for binary reading, else null: opened without waiting, so that a
// fifo (or a device) in the file's place cannot hold the caller until someone writes to it.
FILE* ToluOpenRegular(const char* Path);

// The measurement file, opened for binary reading. Reads never go past the end;
// Size() is the file's size at opening, against which every count is checked.
// The position is kept here and the file read with pread: a seek costs no call, a
// long read goes straight into its destination, and short reads come from a buffer
// that grows as they go on in order (a few calls to the system for a whole record).
class ToluFile {
 public:
  ToluFile() = default;
  ~ToluFile() { Close(); }
  ToluFile(const ToluFile&) = delete;
  ToluFile& operator=(const ToluFile&) = delete;

  bool Open(const char* Path);
  void Close();
  bool IsOpen() const { return FFd >= 0; }
  int64_t Size() const { return FSize; }
  int64_t Tell() const { return FFd >= 0 ? FPos : -1; }
  bool Seek(int64_t Pos);
  bool Rewind() { return Seek(0); }
  // Bytes from the current position up to the end.
  int64_t Remaining() const;
  // Reads up to Size bytes; the number read.
  size_t ReadSome(void* Buffer, size_t Size) {
    // most short reads: straight from the buffer (a read of nothing, whose
    // buffer may be an empty vector's null data, copies nothing)
    const int64_t left = FBufAt + FBufLen - FPos;
    if (FPos >= FBufAt && left > 0 && Size - 1 < static_cast<size_t>(left)) {
      std::memcpy(Buffer, FBuf.get() + (FPos - FBufAt), Size);
      FPos += static_cast<int64_t>(Size);
      return Size;
    }
    return readSlow(Buffer, Size);
  }
  // Reads exactly Size bytes, else false.
  bool Read(void* Buffer, size_t Size) { return ReadSome(Buffer, Size) == Size; }
  // Reads Size bytes at Pos into a zero-filled block (short at the end of the file).
  std::vector<uint8_t> ReadBlock(int64_t Pos, size_t Size);
  // Reads exactly Size bytes at Pos, leaving the position as it is, else false.
  bool ReadAt(int64_t Pos, void* Buffer, size_t Size);
  // A read failed (not the end of the file).
  bool HasError() const { return FError; }
  // The descriptor of the open file, or -1.
  int Descriptor() const { return FFd; }

 private:
  size_t readSlow(void* Buffer, size_t Size);
  // Up to Size bytes at Pos by as many reads as it takes; the number read.
  size_t readAt(int64_t Pos, uint8_t* To, size_t Size);
  int FFd = -1;
  int64_t FSize = 0;
  int64_t FPos = 0;
  std::unique_ptr<uint8_t[]> FBuf;
  int64_t FBufAt = 0, FBufLen = 0;  // the buffer holds the bytes FBufAt .. FBufAt + FBufLen - 1
  size_t FFill = 0;                 // bytes the last fill asked for
  bool FError = false;
};

// Little-endian fields of a block read from a file; out of range gives 0.
struct ToluBytes {
  const std::vector<uint8_t>& B;
  bool Has(size_t Offset, size_t Size) const { return Offset <= B.size() && Size <= B.size() - Offset; }
  uint8_t U8(size_t Offset) const { return Has(Offset, 1) ? B[Offset] : 0; }
  int8_t I8(size_t Offset) const { return static_cast<int8_t>(U8(Offset)); }
  int16_t I16(size_t Offset) const;
  uint16_t U16(size_t Offset) const { return static_cast<uint16_t>(I16(Offset)); }
  int32_t I32(size_t Offset) const;
  uint32_t U32(size_t Offset) const { return static_cast<uint32_t>(I32(Offset)); }
  float F32(size_t Offset) const;
  double F64(size_t Offset) const;
  // A fixed-size text field up to its first zero.
  std::string_view Text(size_t Offset, size_t Size) const;
  // A length-prefixed text (ToluCountedText rules), empty when the length byte is 0 or above 127.
  std::string Counted(size_t Offset) const;
};

// ---------------------------------------------------------------- steps

// Where a data step writes: component j of point r of curve c at Values[(c*N + r)*D + j];
// X holds N abscissa values, or is null when none was asked for.
struct ToluOut {
  double* Values = nullptr;
  double* X = nullptr;
  int32_t N = 0;
  int32_t M = 0;
  int32_t D = 1;
  double* Curve(int32_t C) const { return Values + static_cast<size_t>(C) * static_cast<size_t>(N) * D; }
  // x[i] = i * Step for i < N.
  void LinearX(double Step) const;
  // x[i] = Start + i * Step for i < N.
  void LinearX(double Start, double Step) const;
};

// Header step: fills H from the open file; 0 when done, 1 when it gave up (H keeps what was
// filled). Domain is the requested domain (read only by the CLIO MLS formats).
using ToluHeaderStep = int (*)(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
// Data step: the file stands at the data offset; fills Out; the number of items or points
// read, 0 on failure.
using ToluDataStep = int64_t (*)(ToluHeader& H, ToluFile& F, const ToluOut& Out);

struct ToluFormatSteps {
  int16_t Code;
  ToluHeaderStep Header;
  ToluDataStep Data;
  bool TakesDomain;  // the header step needs a domain of 1, 2 or 3 (else 206)
  // The data step writes every value, and every abscissa value when asked, of each record
  // it returns (also of a short read): its record need not be cleared first.
  bool FillsRecord;
};
// The steps of a format code, or null.
const ToluFormatSteps* ToluFindSteps(int32_t Code);

// What the data are: the domain with its abscissa ("Time" in s, "Frequency" in Hz), doubles per
// value and sizing factor, the values' label and unit kind, display and level code, acoustic flag.
struct ToluKind {
  int16_t Domain;
  int16_t ValueKind;
  int16_t K;
  const char* YLabel;
  int32_t YUnit;
  int16_t Display;
  int16_t Level;
  int16_t Acoustic;
};
void ToluSetKind(ToluHeader& H, const ToluKind& K);

// Start of every header step: rewinds, stores the format code and the format's texts,
// and the path's name part as file name.
void ToluBeginHeader(ToluHeader& H, ToluFile& F, const char* Path, int16_t Code);

// ---------------------------------------------------------------- detection

int16_t ToluDetectFormat(ToluFile& F, const char* Path);
const char* ToluFormatProgram(int32_t Code);
const char* ToluFormatMaker(int32_t Code);
const char* ToluFormatDescription(int32_t Code);
// The extension of a path's name part, lower-cased, from its last '.' (empty without one).
std::string ToluExtension(std::string_view Path);

// ---------------------------------------------------------------- helpers

// Last error code of the library (guarded by the library lock of the exports).
int32_t ToluLastError();
void ToluSetError(int32_t Code);

// Reads Count items of ItemSize into Buffer, or skips them when Buffer is null. The number
// of bytes when all were had; 1 on a stream error, 2 at the end of the file; 0 for Count < 1.
int64_t ToluReadOrSkip(ToluFile& F, void* Buffer, int64_t ItemSize, int64_t Count);
// A length-prefixed text as a zero-terminated one (Source and Target may be the same);
// a length byte of 0 or above 127 leaves Target untouched. SourceSize bounds the read.
void ToluCountedText(const uint8_t* Source, size_t SourceSize, char* Target, size_t TargetSize);
// The part after the last ':', '\' or '/'.
std::string_view ToluFileNamePart(std::string_view Path);
void ToluSwap2(void* Value);
void ToluSwap4(void* Value);
// "M.m": the integer part and the first decimal digit.
void ToluParseVersion(std::string_view Text, int16_t& Major, int16_t& Minor);
// Out[i] = A[i] / B[i] for complex pairs; a divisor of exactly 0 is first set to 1e-10 + 1e-10i.
// Strides are in complex pairs.
void ToluComplexDivide(const double* A, double* B, double* Out, size_t StrideA, size_t StrideB, size_t StrideOut,
                       size_t Count);
// The same quotient of Count pairs of floats (re, im), as doubles into Out; A and B stay.
// With X, also the abscissa of the same points, X[i] = (From + i) * Step (as LinearX).
void ToluComplexDivideFloats(const float* A, const float* B, double* Out, size_t Count, double* X = nullptr,
                             int64_t From = 0, double Step = 0.0);
void ToluScaleVector(const double* A, double Factor, double* Out, size_t Count);
// The integer part of Count * ln 2 / (ln F1 - ln F0), in extended precision; 0 when undefined.
int32_t ToluPointsPerOctave(double F0, double F1, int32_t Count);
// Removes leading and trailing blanks, line feeds, form feeds and carriage returns.
std::string_view ToluTrim(std::string_view Text);
void ToluTrimInPlace(char* Text);

// O[i] = S[i] * Scale for i < Count (the plain widening when Scale is 1).
void ToluWidenFloats(const float* S, double* O, size_t Count, double Scale = 1.0);
// Reads Count little-endian f32 items of Stride floats each (from the file position) and
// stores component j of item i as Out[i*OutStride + j] for j < Components; the items read.
int64_t ToluReadFloats(ToluFile& F, int64_t Count, int32_t Stride, int32_t Components, double* Out,
                       size_t OutStride, double Scale = 1.0);

}  // namespace kelo::tolu
