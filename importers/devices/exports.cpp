/*
 * Offers the converter to a host program as plain C functions that report failures as result
 * codes. The host can check a path, ask for a buffer size, place its settings in the buffer and
 * have them replaced by the converted block. The functions that open files catch every exception,
 * because one leaving a noexcept function would terminate the host.
 */
#include "importers/devices/exports.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "importers/devices/clio10.h"

// Keeps the symbol visible to the dynamic linker even when the library is built with hidden
// visibility.
#define KELO_EXPORT __attribute__((visibility("default")))

using namespace kelo::devices;

namespace {

constexpr const char* kFilter = "Audiomatica - Clio files (*.sin)|*.sin";

// Copies Text cut to MaxLen characters and a zero; -2 when it was cut.
int32_t CopyText(const char* Text, char* Buffer, int32_t MaxLen) {
  if (!Buffer || MaxLen < 0) return dr_CharBuffer;
  const size_t len = std::strlen(Text);
  const size_t n = std::min(len, static_cast<size_t>(MaxLen));
  std::memcpy(Buffer, Text, n);
  Buffer[n] = '\0';
  // The cut text is still copied and terminated, so the buffer is usable despite the error code.
  return len > n ? dr_CharBuffer : dr_Ok;
}

}  // namespace

extern "C" {

KELO_EXPORT int32_t Dll_Init() noexcept { return dr_Ok; }

KELO_EXPORT int32_t Dll_Finalize() noexcept { return dr_Ok; }

KELO_EXPORT const char* Dll_GetErrorStr(int32_t Code) noexcept {
  static thread_local char text[1024];
  std::strncpy(text, DllErrorText(Code), sizeof text - 1);
  // strncpy adds no zero when the text fills the space.
  text[sizeof text - 1] = '\0';
  return text;
}

KELO_EXPORT int32_t Dll_FileFilters(char* Buffer, int32_t MaxLen) noexcept { return CopyText(kFilter, Buffer, MaxLen); }

KELO_EXPORT int32_t Dll_IsFileSupported(const char* Path, int32_t* Supported) noexcept {
  if (!Supported) return dr_OpenFile;
  *Supported = 0;
  // An empty path counts as "not supported", not as a failure.
  if (!Path || !*Path) return dr_Ok;
  try {
    if (IsClio10FileName(Path)) *Supported = -1;
    return dr_Ok;
  } catch (...) {
    return dr_OpenFile;
  }
}

KELO_EXPORT int32_t Dll_FileInfo(const char*, char* Buffer, int32_t MaxLen) noexcept {
  // The result is dropped on purpose: a null buffer is left alone and the call still succeeds.
  CopyText("", Buffer, MaxLen);
  return dr_Ok;
}

KELO_EXPORT int32_t Dll_GetWorkMemSize(const char* Path, int32_t* Size) noexcept {
  if (!Size) return dr_MemSize;
  *Size = 0;
  try {
    if (!Path || !*Path || !IsClio10FileName(Path)) return dr_MemSize;
    struct stat st {};
    if (::stat(Path, &st) != 0) return dr_MemSize;
    // A file of 10000 bytes asks for 21000. The 64-bit sum cannot wrap, and sizes above 1073741323
    // bytes are refused below.
    const int64_t need = 2 * static_cast<int64_t>(st.st_size) + 1000;
    if (need > INT32_MAX) return dr_MemSize;
    *Size = static_cast<int32_t>(need);
    return dr_Ok;
  } catch (...) {
    return dr_MemSize;
  }
}

KELO_EXPORT int32_t Dll_ReadAndConvert(const char* Path, void* Buffer, int32_t Size, int32_t* Written) noexcept {
  if (Written) *Written = 0;
  if (!Buffer || Size <= 0) return dr_Memory;
  if (!Written || !Path) return dr_Convert;
  try {
    auto* buffer = static_cast<uint8_t*>(Buffer);
    TDeviceSettings settings;
    // Must come before the conversion, whose output overwrites the same bytes.
    LoadDeviceSettings(buffer, Size, settings);
    const DeviceGeneralSettings general = ReadGeneralSettings(settings);
    const TDeviceFile file(Path);
    TDeviceOutput out(buffer, Size);
    if (!IsClio10File(file)) return dr_Convert;
    const Clio10Options options = ReadClio10Options(settings);
    int32_t written = 0;
    const int32_t result = ConvertClio10File(file, Path, general, out, options, written);
    if (written > Size) return dr_Convert;
    *Written = written;
    // Written is set on success alone; after a failure it stays 0, although the buffer may already
    // hold part of the output.
    return result;
  } catch (...) {
    return dr_Convert;
  }
}

}  // extern "C"
