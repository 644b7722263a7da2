#pragma once
// Binding of the optional reader library "Gravik.so" for binary measurement
// files of other measurement systems. The library is loaded once from the
// program's own folder by absolute path; without it the program runs on and its
// formats are simply not offered. Everything the library hands back is checked
// before use: texts are bounded, records must be present and well-formed.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "transfer/core/reader_abi.h"

namespace kelo {

constexpr const char* ReaderLibraryFileName = "Gravik.so";
constexpr size_t ReaderSetupSize = reader_abi::SetupSize;
constexpr int32_t ReaderReadConstant = reader_abi::ReadWithX;

// A data record of the library as the program reads it (64-bit layout): byte 1 the domain
// code (2 = frequency), byte 3 numbers per value (1 real, 2 complex), int32 at 4 the point
// count, int32 at 8 the curve count, pointers at 16 (abscissa) and 24 (values).
struct TReaderData {
  int32_t Domain = 0;
  int32_t NumbersPerValue = 1;
  int32_t Points = 0;
  int32_t Curves = 0;
  std::span<const double> Abscissa;  // Points values
  std::span<const double> Values;    // Curves * Points * NumbersPerValue, curve after curve
};

// The bytes of the set-up record that the import reads.
struct TReaderSetup {
  uint8_t DataType = 0;      // byte 2
  uint8_t XAxisType = 0;     // byte 12
  uint8_t AbscUnitKind = 0;  // byte 13
  std::string AbscText;      // from byte 14, zero-terminated
  uint8_t ValueUnitKind = 0; // byte 95
  std::string ValueText;     // from byte 96, zero-terminated
  uint8_t DisplayType = 0;   // byte 176
  uint8_t LevelCode = 0;     // byte 177
  bool WantsDialog = false;  // byte 178
};
// Reads the fields from a raw 180-byte record; texts end at their field's end at the latest.
TReaderSetup DecodeReaderSetup(std::span<const uint8_t, ReaderSetupSize> Raw);

// True when the library is (now) bound. A missing file gives false silently; a library that
// fails to load, lacks an export or fails its initialisation is reported once in an error
// box and stays off until the program is started again.
bool LoadReaderLibrary();
// The same from a given folder (tests, and callers that know the program's folder).
bool LoadReaderLibraryFrom(const std::string& Folder);
// Ends and unloads the library. After this a new load is possible (tests).
void UnloadReaderLibrary();
bool IsReaderLibraryLoaded();

// Filter without its trailing '|', then the library's filter joined with one '|'.
std::string ReaderFilter(const std::string& Filter);
// The format code of a file: 0 read error, 1 not supported, 2..27 supported. 1 without library.
int32_t ReaderCheckFile(const std::string& FileName);
// The set-up record; raises when the library is not bound or gives none.
TReaderSetup ReaderGetSetup(const std::string& FileName, int32_t DomainCode);
// The data record copied out and given back to the library; false when the library found no
// data. Raises when the library is not bound or the record is malformed.
struct TReaderDataCopy {
  int32_t Domain = 0;
  int32_t NumbersPerValue = 1;
  int32_t Points = 0;
  int32_t Curves = 0;
  std::vector<double> Abscissa;
  std::vector<double> Values;
};
bool ReaderReadData(const std::string& FileName, int32_t DomainCode, TReaderDataCopy& Data);
// The library's error text with Extra appended.
std::string ReaderError(const std::string& Extra);

// Code tables of the set-up record.
int32_t DataTypeToFormat(int32_t DataType);
int32_t DisplayCodeToBodeType(int32_t Code);

}  // namespace kelo
