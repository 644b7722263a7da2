#pragma once
// The eight exports of the device-file import plug-in KeloImport_Devices.so, bound by the
// program by name. No failure crosses them: every failure is a negative result.
#include <cstdint>

extern "C" {
int32_t Dll_Init() noexcept;
int32_t Dll_Finalize() noexcept;
// The text of a result code, in a buffer of the calling thread that keeps it until the
// thread's next call.
const char* Dll_GetErrorStr(int32_t Code) noexcept;
// The filter cut to MaxLen characters and a zero (Buffer holds MaxLen + 1 bytes); -2 when cut.
int32_t Dll_FileFilters(char* Buffer, int32_t MaxLen) noexcept;
// Supported: -1 for a CLIO 10 sinusoidal file, else 0; -1 as result when the file exists
// but cannot be read.
int32_t Dll_IsFileSupported(const char* Path, int32_t* Supported) noexcept;
int32_t Dll_FileInfo(const char* Path, char* Buffer, int32_t MaxLen) noexcept;
// 2 x the file's size + 1000 for a supported file; -4 and 0 otherwise.
int32_t Dll_GetWorkMemSize(const char* Path, int32_t* Size) noexcept;
// Converts the file into one stream-data block at the start of Buffer (a settings block
// there is read first); 1 when extra curves were written, else 0; -3 or -5 on failure.
int32_t Dll_ReadAndConvert(const char* Path, void* Buffer, int32_t Size, int32_t* Written) noexcept;
}
