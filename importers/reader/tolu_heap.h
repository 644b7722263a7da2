#pragma once
// The library's heap: a registry of the blocks it handed out. The program gives records
// back through ToluFree; a pointer the registry does not know is refused and its memory
// left untouched. A few large blocks given back are kept for reuse (cleared before they
// are handed out again). Ending the library releases every block, live or kept.
#include <cstddef>
#include <cstdint>

namespace kelo::tolu {

// Creates the heap; true also when it exists.
bool ToluHeapCreate();
bool ToluHeapExists();
// Releases every live block and the heap.
void ToluHeapDestroy();
// A zero-filled block, or null with 302 (also when the heap does not exist). Without
// Clear a reused block may hold what an earlier block held: the caller writes every byte.
void* ToluHeapAlloc(size_t Size, bool Clear = true);
// Zeroes bytes From .. To - 1 of a block just handed out without Clear, before its owner
// writes any byte of it, and keeps them known as zeros while the owner writes only outside
// them: where the same room was so kept in the block's last use (a series of records of one
// layout) or lies in memory the system zeroed, nothing is written.
void ToluHeapZeroRange(void* Block, size_t From, size_t To);
// Releases a block of the heap; a null pointer is a no-op (true). A pointer the heap does
// not know gives false with 311.
bool ToluHeapFree(void* Block);
// The size of a live block, or 0 when Block is none.
size_t ToluHeapBlockSize(const void* Block);
size_t ToluHeapLiveBlocks();
// Freed blocks kept for reuse, and those of them given to the system as free to take back
// (all but the newest beyond the plain share).
size_t ToluHeapCachedBlocks();
size_t ToluHeapLazyBlocks();
// The bytes of kept blocks left as they are (0: the default share); tests lower it.
void ToluHeapSetPlainBound(size_t Bytes);
// Blocks from this size on are mapped (and kept for reuse when freed); tests lower it.
void ToluHeapSetMapFrom(size_t Bytes);

}  // namespace kelo::tolu
