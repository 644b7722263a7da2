#pragma once
// How a driver parameter record leaves and enters the program: its versioned
// block inside any stream, the private clipboard data (a whole memory stream
// with header and identifier) and three plain-text layouts. Plain C++: the
// clipboard itself is reached by the callers through the platform layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "curves_window/driver/dyndrv_params.h"
#include "foundation/core/types.h"

namespace kelo {

class TQStreamer;

constexpr int32_t DynDrvParamsBlockVersion = 3;
// The private clipboard format and the identifier inside its stream.
inline constexpr const char* DynDrvClipboardFormatName = "Tumlex_DynDrvParameters";
inline constexpr const char* DynDrvStreamIdentifier = "Tumlex DynDrv 000 1.000";

// Text layouts.
enum : int32_t { dcf_IdentValue = 0, dcf_ValuesOnly = 1, dcf_Zeltor = 2 };
enum : uint8_t { dcf_AsFundamental = 1, dcf_AsQFactors = 2 };

struct TDynDrvCopySettings {
  int32_t Format = dcf_IdentValue;
  uint8_t Flags = dcf_AsFundamental | dcf_AsQFactors;
  char Separator = '=';
  friend bool operator==(const TDynDrvCopySettings&, const TDynDrvCopySettings&) = default;
};

// The program-wide choice (memory only; main thread).
TDynDrvCopySettings& DynDrvCopySettings();

// The block, version 3 (188 bytes).
void WriteDynDrvParams(const TDynDrvParams& P, TQStreamer& S);
// Reads every field the stored version carries; the others keep their values.
// Damaged data raises the file-reading error.
void ReadDynDrvParams(TQStreamer& S, TDynDrvParams& P);

// The private clipboard data: header string, then a version-1 block with the
// program version text, the identifier and the parameter block.
std::vector<uint8_t> DynDrvParamsToClipboardData(const TDynDrvParams& P);
// False (P unchanged) when header or identifier do not match; damaged data
// raises the file-reading error and leaves P unchanged as well.
bool DynDrvParamsFromClipboardData(const uint8_t* Data, size_t Size, TDynDrvParams& P);

// The number without unit, Digits decimals of the mantissa.
std::string FormatPlainValue(double Value, int32_t Digits);

// Appends the lines of the chosen layout.
void DynDrvParamsToText(const TDynDrvParams& P, const TDynDrvCopySettings& S, TStringVector& Lines);
// The lines joined, each ending with CR LF (the plain text of a copy).
std::string DynDrvParamsToPlainText(const TDynDrvParams& P, const TDynDrvCopySettings& S);

}  // namespace kelo
