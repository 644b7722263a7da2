#include "importers/reader/tolu_heap.h"

#include <sys/mman.h>

#include <cstdlib>
#include <unordered_map>

#include "importers/reader/tolu.h"

namespace kelo::tolu {

namespace {

// Large records are mapped on their own, on huge pages where the system has them: a
// record of millions of values then costs a few page faults instead of thousands.
constexpr size_t kMapFrom = size_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

struct Block {
  size_t Size = 0;
  void* Map = nullptr;  // the mapping, or null for a calloc block
  size_t MapSize = 0;
};

struct Heap {
  bool Exists = false;
  std::unordered_map<void*, Block> Blocks;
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
  return reinterpret_cast<void*>(aligned);
}

void Release(void* P, const Block& B) {
  if (B.Map)
    ::munmap(B.Map, B.MapSize);
  else
    std::free(P);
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
  h.Exists = false;
}

void* ToluHeapAlloc(size_t Size) {
  Heap& h = TheHeap();
  if (!h.Exists || Size == 0) {
    ToluSetError(te_Memory);
    return nullptr;
  }
  Block b;
  b.Size = Size;
  void* p = Size >= kMapFrom ? MapZeroed(Size, b) : std::calloc(1, Size);
  if (!p) {
    ToluSetError(te_Memory);
    return nullptr;
  }
  try {
    h.Blocks.emplace(p, b);
  } catch (...) {
    Release(p, b);
    ToluSetError(te_Memory);
    return nullptr;
  }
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
  Release(it->first, it->second);
  h.Blocks.erase(it);
  return true;
}

size_t ToluHeapBlockSize(const void* Block) {
  Heap& h = TheHeap();
  const auto it = h.Blocks.find(const_cast<void*>(Block));
  return it == h.Blocks.end() ? 0 : it->second.Size;
}

size_t ToluHeapLiveBlocks() { return TheHeap().Blocks.size(); }

}  // namespace kelo::tolu
