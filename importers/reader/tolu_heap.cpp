#include "importers/reader/tolu_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "importers/reader/tolu.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KELO_HEAP_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define KELO_HEAP_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define KELO_HEAP_POISON(P, N) ((void)(P), (void)(N))
#define KELO_HEAP_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace kelo::tolu {

namespace {

// Large records are mapped on their own, on huge pages where the system has them: a
// record of millions of values then costs a few page faults instead of thousands.
constexpr size_t kMapFromDefault = size_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

// Mapped blocks given back are kept for the next records: a program reading file after
// file gets warm memory back, which costs a clear of the bytes used before instead of
// new pages the system must map and zero (for a record of hundreds of MB the zeroing
// alone takes longer than reading it). The cache is bounded in blocks and in bytes: a
// sixteenth of the memory, between 64 MB and 1 GB.
// Kept blocks beyond the newest one and a sixty-fourth of the memory (between 16 and
// 256 MB) are given to the system as free to take back whenever it runs short (their
// pages read as zeros then). The newest block and those within that share are not: the
// advice costs a walk of the block's pages at once and the next owner's first write to
// each page again, which made a series of reads of small records up to twice as slow.
constexpr size_t kCacheBlocks = 4;

size_t MemoryShare(size_t Divisor, size_t Lo, size_t Hi) {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return Lo;
  const size_t share = static_cast<size_t>(pages) / Divisor * static_cast<size_t>(page);
  return share < Lo ? Lo : share > Hi ? Hi : share;
}

size_t CacheBytesBound() {
  static const size_t bound = MemoryShare(16, size_t{64} << 20, size_t{1} << 30);
  return bound;
}

size_t PlainBytesDefault() {
  static const size_t bound = MemoryShare(64, size_t{16} << 20, size_t{256} << 20);
  return bound;
}

struct Block {
  size_t Size = 0;
  void* Map = nullptr;  // the mapping, or null for a calloc block
  size_t MapSize = 0;
  size_t Capacity = 0;  // usable bytes from the block's address (mapped blocks)
  size_t Dirty = 0;     // bytes from the address that may have been written since the mapping
  // Bytes ZeroFrom .. ZeroTo - 1 hold zeros (system-zeroed memory, or room its owner kept as
  // zeros through ToluHeapZeroRange); ZeroKept: the owner of the block said so.
  size_t ZeroFrom = 0, ZeroTo = 0;
  bool ZeroKept = false;
  bool Lazy = false;  // kept, and given to the system as free to take back
};

struct Spare {
  void* P;
  Block B;
};

struct Heap {
  bool Exists = false;
  size_t MapFrom = kMapFromDefault;
  std::unordered_map<void*, Block> Blocks;
  std::vector<Spare> Cache;  // oldest first
  size_t CacheBytes = 0;
  size_t PlainBound = 0;  // 0: PlainBytesDefault()
};

void* MapZeroed(size_t Size, Block& B) {
  const size_t span = (Size + kHugePage - 1) & ~(kHugePage - 1);
  void* m = ::mmap(nullptr, span + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(m) + kHugePage - 1) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(aligned), span, MADV_HUGEPAGE);
#endif
  B.Map = m;
  B.MapSize = span + kHugePage;
  B.Capacity = span;
  B.Dirty = 0;
  B.ZeroFrom = 0, B.ZeroTo = span;
  return reinterpret_cast<void*>(aligned);
}

void Release(void* P, const Block& B) {
  if (B.Map) {
    KELO_HEAP_UNPOISON(B.Map, B.MapSize);
    ::munmap(B.Map, B.MapSize);
  } else {
    std::free(P);
  }
}

// Under the address sanitizer a mapped block is usable only up to its size, and a kept
// block not at all: reads past a record or of a freed one are reported as for malloc.
void Expose(void* P, const Block& B) {
  if (!B.Map) return;
  KELO_HEAP_UNPOISON(P, B.Size);
  KELO_HEAP_POISON(static_cast<uint8_t*>(P) + B.Size, B.Capacity - B.Size);
}

// The smallest cached block that holds Size bytes, with Clear cleared up to Size, or null.
void* FromCache(Heap& H, size_t Size, bool Clear, Block& B) {
  size_t best = H.Cache.size();
  for (size_t i = 0; i < H.Cache.size(); ++i)
    if (H.Cache[i].B.Capacity >= Size && (best == H.Cache.size() || H.Cache[i].B.Capacity < H.Cache[best].B.Capacity))
      best = i;
  if (best == H.Cache.size()) return nullptr;
  void* p = H.Cache[best].P;
  B = H.Cache[best].B;
  H.CacheBytes -= B.MapSize;
  H.Cache.erase(H.Cache.begin() + static_cast<std::ptrdiff_t>(best));
  KELO_HEAP_UNPOISON(p, Size);
  // Beyond what was ever handed out the mapping is still as the system zeroed it.
  if (Clear) {
    std::memset(p, 0, Size < B.Dirty ? Size : B.Dirty);
    B.ZeroFrom = 0, B.ZeroTo = B.Capacity;
  } else if (!B.ZeroKept) {
    B.ZeroFrom = B.ZeroTo = 0;  // written anywhere by its last owner, but above Dirty
    if (B.Dirty < B.Capacity) B.ZeroFrom = B.Dirty, B.ZeroTo = B.Capacity;
  }
  return p;
}

// Keeps a freed mapped block for reuse, making room by releasing the oldest.
void ToCache(Heap& H, void* P, const Block& B) {
  const size_t bound = CacheBytesBound();
  if (!B.Map || B.MapSize > bound) {
    Release(P, B);
    return;
  }
  while (!H.Cache.empty() && (H.Cache.size() >= kCacheBlocks || H.CacheBytes + B.MapSize > bound)) {
    Release(H.Cache.front().P, H.Cache.front().B);
    H.CacheBytes -= H.Cache.front().B.MapSize;
    H.Cache.erase(H.Cache.begin());
  }
  try {
    H.Cache.push_back({P, B});
  } catch (...) {
    Release(P, B);
    return;
  }
  H.CacheBytes += B.MapSize;
  H.Cache.back().B.Lazy = false;
  KELO_HEAP_POISON(P, B.Capacity);
  // The oldest plain blocks but the newest go to the system while the plain ones exceed their share.
  const size_t plainBound = H.PlainBound ? H.PlainBound : PlainBytesDefault();
  size_t plain = 0;
  for (const Spare& s : H.Cache) plain += s.B.Lazy ? 0 : s.B.MapSize;
  for (size_t i = 0; i + 1 < H.Cache.size() && plain > plainBound; ++i) {
    Block& old = H.Cache[i].B;
    if (old.Lazy) continue;
#ifdef MADV_FREE
    ::madvise(old.Map, old.MapSize, MADV_FREE);
#endif
    old.Lazy = true;
    plain -= old.MapSize;
  }
}

Heap& TheHeap() {
  static Heap h;
  return h;
}

}  // namespace

bool ToluHeapCreate() {
  TheHeap().Exists = true;
  return true;
}

bool ToluHeapExists() { return TheHeap().Exists; }

void ToluHeapDestroy() {
  Heap& h = TheHeap();
  for (auto& [p, b] : h.Blocks) Release(p, b);
  h.Blocks.clear();
  for (const Spare& s : h.Cache) Release(s.P, s.B);
  h.Cache.clear();
  h.CacheBytes = 0;
  h.Exists = false;
}

void* ToluHeapAlloc(size_t Size, bool Clear) {
  Heap& h = TheHeap();
  if (!h.Exists || Size == 0) {
    ToluSetError(te_Memory);
    return nullptr;
  }
  Block b;
  void* p = nullptr;
  if (Size >= h.MapFrom) {
    p = FromCache(h, Size, Clear, b);
    if (!p) p = MapZeroed(Size, b);
  } else {
    p = std::calloc(1, Size);
  }
  if (!p) {
    ToluSetError(te_Memory);
    return nullptr;
  }
  b.Size = Size;
  if (b.Dirty < Size) b.Dirty = Size;
  b.ZeroKept = false;
  if (!b.Map) b.ZeroFrom = b.ZeroTo = 0;  // calloc blocks are not kept
  try {
    h.Blocks.emplace(p, b);
  } catch (...) {
    Release(p, b);
    ToluSetError(te_Memory);
    return nullptr;
  }
  Expose(p, b);
  return p;
}

bool ToluHeapFree(void* Block) {
  if (!Block) return true;
  Heap& h = TheHeap();
  const auto it = h.Blocks.find(Block);
  if (it == h.Blocks.end()) {
    ToluSetError(te_FreeFailed);
    return false;
  }
  void* p = it->first;
  const struct Block b = it->second;
  h.Blocks.erase(it);
  ToCache(h, p, b);
  return true;
}

void ToluHeapZeroRange(void* Block, size_t From, size_t To) {
  Heap& h = TheHeap();
  const auto it = h.Blocks.find(Block);
  if (it == h.Blocks.end() || From >= To) return;
  struct Block& b = it->second;
  if (To > b.Size) To = b.Size;
  if (From >= To) return;
  if (!(b.ZeroFrom <= From && To <= b.ZeroTo)) std::memset(static_cast<uint8_t*>(Block) + From, 0, To - From);
  b.ZeroFrom = From, b.ZeroTo = To, b.ZeroKept = true;
}

size_t ToluHeapBlockSize(const void* Block) {
  Heap& h = TheHeap();
  const auto it = h.Blocks.find(const_cast<void*>(Block));
  return it == h.Blocks.end() ? 0 : it->second.Size;
}

size_t ToluHeapLiveBlocks() { return TheHeap().Blocks.size(); }

size_t ToluHeapCachedBlocks() { return TheHeap().Cache.size(); }

size_t ToluHeapLazyBlocks() {
  size_t n = 0;
  for (const Spare& s : TheHeap().Cache) n += s.B.Lazy ? 1 : 0;
  return n;
}

void ToluHeapSetPlainBound(size_t Bytes) { TheHeap().PlainBound = Bytes; }

void ToluHeapSetMapFrom(size_t Bytes) { TheHeap().MapFrom = Bytes ? Bytes : kMapFromDefault; }

}  // namespace kelo::tolu
