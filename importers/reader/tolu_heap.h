#pragma once
// The library's heap: a registry of the blocks it handed out. The program gives records
// back through ToluFree; a pointer the registry does not know is refused and its memory
// left untouched. Ending the library releases every block still live.
#include <cstddef>
#include <cstdint>

namespace kelo::tolu {

// Creates the heap; true also when it exists.
bool ToluHeapCreate();
bool ToluHeapExists();
// Releases every live block and the heap.
void ToluHeapDestroy();
// A zero-filled block, or null with 302 (also when the heap does not exist).
void* ToluHeapAlloc(size_t Size);
// Releases a block of the heap; a null pointer is a no-op (true). A pointer the heap does
// not know gives false with 311.
bool ToluHeapFree(void* Block);
// The size of a live block, or 0 when Block is none.
size_t ToluHeapBlockSize(const void* Block);
size_t ToluHeapLiveBlocks();

}  // namespace kelo::tolu
