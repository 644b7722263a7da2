#pragma once
// The library's exports (plain C names; the only names Gravik.so exports) and the
// pieces of them that tests call directly.
#include <cstdint>
#include <memory>

#include "importers/reader/tolu.h"

extern "C" {
int32_t InitToluDll() noexcept;
int32_t EndToluDll() noexcept;
const char* ToluGetFilter() noexcept;
int32_t ToluCheckFile(const char* Path) noexcept;
int32_t ToluCompareFiles(const void* A, const void* B) noexcept;
const char* ToluFileInfo(const char* Path, int32_t Domain) noexcept;
const char* ToluMeasInfo(const char* Path, int32_t Domain) noexcept;
const char* ToluDataInfo(const char* Path, int32_t Domain) noexcept;
void* ToluGetSetup(const char* Path, int32_t Domain) noexcept;
void* ToluReadData(const char* Path, int32_t WithX, int32_t Domain) noexcept;
const char* ToluGetError(const char* Extra) noexcept;
int32_t ToluFree(void* Record) noexcept;
}

namespace kelo::tolu {

// Parses a file's header for the requested domain (caller holds the library lock):
// null with the error code set when the file cannot be opened, read or is not supported.
std::unique_ptr<ToluHeader> ToluParseHeader(const char* Path, int32_t Domain);
// The same, leaving the file open in F (its position anywhere).
std::unique_ptr<ToluHeader> ToluParseHeader(const char* Path, int32_t Domain, ToluFile& F);
// Doubles of a data record's payload for the header, or -1 when it holds no data or
// would pass the payload limit.
int64_t ToluPayloadDoubles(const ToluHeader& H);

}  // namespace kelo::tolu
