#pragma once
// The records that cross between the program and the reader library "Gravik.so",
// named by byte offset. Both sides include this one header: the library writes the
// records, the program reads them. All values are little-endian, as the machine's.
#include <cstddef>
#include <cstdint>

namespace kelo::reader_abi {

// Data record (ToluReadData), 64-bit layout:
//   0 u8 format code, 1 u8 domain (1 time, 2 frequency), 2 u8 display type (0),
//   3 u8 doubles per value (1 real, 2 complex), 4 i32 points n, 8 i32 curves m,
//   12 four bytes zero, 16 double* x (null when not asked for), 24 double* values,
//   32 the payload: the values (component j of point r of curve c at (c*n + r)*d + j),
//   then at the payload's end the n abscissa values.
constexpr size_t DataFormatCode = 0;
constexpr size_t DataDomain = 1;
constexpr size_t DataDisplayType = 2;
constexpr size_t DataValueKind = 3;
constexpr size_t DataPoints = 4;
constexpr size_t DataCurves = 8;
constexpr size_t DataX = 16;
constexpr size_t DataValues = 24;
constexpr size_t DataPayload = 32;

// Set-up record (ToluGetSetup), 180 bytes.
constexpr size_t SetupSize = 180;
constexpr size_t SetupValueKind = 1;     // u8 doubles per value
constexpr size_t SetupDisplayCode = 2;   // u8 0 time data and real spectra, 5 complex spectra
constexpr size_t SetupAbscissaScale = 3; // u8 0 linear, 1 logarithmic, 2 explicit list
constexpr size_t SetupRangeStart = 4;    // f32
constexpr size_t SetupRangeEnd = 8;      // f32
constexpr size_t SetupXAxisType = 12;    // u8 0 time data, 1 frequency data
constexpr size_t SetupXUnitKind = 13;    // u8 unit kind of the abscissa
constexpr size_t SetupXName = 14;        // char[80] zero-terminated
constexpr size_t SetupXNameSize = 80;
constexpr size_t SetupYUnitKind = 95;    // u8 unit kind of the values
constexpr size_t SetupYLabel = 96;       // char[80] zero-terminated
constexpr size_t SetupYLabelSize = 80;
constexpr size_t SetupLevelCode = 176;   // u8 0 time signal, 1 linear quantity, 2 level quantity
constexpr size_t SetupAcousticFlag = 177;// u8 1 for sound-pressure data
constexpr size_t SetupWantsDialog = 178; // u8 always 0 from the library

// The with-x flag the program passes to ToluReadData.
constexpr int32_t ReadWithX = 999;

// The twelve exports, plain C names.
extern "C" {
using FInitToluDll = int32_t (*)();
using FToluGetFilter = const char* (*)();
using FToluCompareFiles = int32_t (*)(const void*, const void*);
using FToluCheckFile = int32_t (*)(const char*);
using FToluInfo = const char* (*)(const char*, int32_t);
using FToluReadData = void* (*)(const char*, int32_t, int32_t);
using FToluGetSetup = void* (*)(const char*, int32_t);
using FToluGetError = const char* (*)(const char*);
using FToluFree = int32_t (*)(void*);
using FEndToluDll = int32_t (*)();
}

}  // namespace kelo::reader_abi
