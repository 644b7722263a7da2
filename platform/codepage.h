#pragma once
// Windows-1252 (the 8-bit code page of files written on Windows) and UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelo {

// Unicode code point of each Windows-1252 byte. The five bytes the code page
// leaves undefined (81, 8D, 8F, 90, 9D) map to the C1 control of the same value.
extern const uint16_t Windows1252ToUnicode[256];

// True when Bytes is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view Bytes);
// Decodes Windows-1252 bytes into UTF-8.
std::string Windows1252ToUtf8(std::string_view Bytes);
// Encodes UTF-8 text as Windows-1252; characters the code page lacks become '?'.
// Invalid UTF-8 bytes are taken as Windows-1252 already.
std::string Utf8ToWindows1252(std::string_view Text);
// Appends the UTF-8 form of a code point (U+FFFD for invalid values).
void AppendUtf8(std::string& Out, uint32_t CodePoint);

}  // namespace kelo
