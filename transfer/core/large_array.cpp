/*
 * Provides memory for large runs of numbers, arranged so that first writes land on huge pages. A
 * block under 1 MiB comes from malloc and a larger one from an anonymous mapping; whether FMap is
 * null tells Free which of the two to give back. The vector helpers replace storage that is too
 * small and advise the kernel between reserving and the first write.
 */
#include "transfer/core/large_array.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace kelo {

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr size_t kWorthIt = size_t{4} << 20;
}  // namespace

void AdviseHugePages(const void* Data, size_t Bytes) {
#ifdef MADV_HUGEPAGE
  if (!Data || Bytes < kWorthIt) return;
  // The start rounds up and the end down, so the hint covers whole huge pages inside the buffer: 4
  // MiB beginning 1 MiB past a boundary leaves one page of 2 MiB.
  const uintptr_t b = (reinterpret_cast<uintptr_t>(Data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t e = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(kHugePage - 1);
  if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Bytes;
#endif
}

TNumberBlock::TNumberBlock(size_t N) {
  if (N > (SIZE_MAX >> 4)) throw std::bad_alloc();
  const size_t bytes = std::max<size_t>(N, 1) * sizeof(double);
  if (bytes < (size_t{1} << 20)) {
    FData = static_cast<double*>(std::malloc(bytes));
    if (!FData) throw std::bad_alloc();
    FSize = N;
    return;
  }
  // Whole huge pages, aligned: the kernel maps a huge page only where one fits.
  const size_t span = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  // Room is reserved generously and only the pages written are mapped: no reservation of swap.
  void* m = mmap(nullptr, span + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  FMap = m;
  FMapBytes = span + kHugePage;
  // Rounding up moves the start by less than one huge page, which the extra page in the mapping
  // absorbs.
  const uintptr_t a = (reinterpret_cast<uintptr_t>(m) + kHugePage - 1) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(a), span, MADV_HUGEPAGE);
#endif
  FData = reinterpret_cast<double*>(a);
  FSize = N;
}

TNumberBlock& TNumberBlock::operator=(TNumberBlock&& Other) noexcept {
  if (this != &Other) {
    Free();
    // Free has just emptied this object, so the swaps leave Other empty.
    std::swap(FMap, Other.FMap);
    std::swap(FMapBytes, Other.FMapBytes);
    std::swap(FData, Other.FData);
    std::swap(FSize, Other.FSize);
  }
  return *this;
}

void TNumberBlock::Free() {
  if (FMap)
    munmap(FMap, FMapBytes);
  else
    std::free(FData);
  FMap = nullptr;
  FMapBytes = 0;
  FData = nullptr;
  FSize = 0;
}

void ReserveEmpty(std::vector<double>& V, size_t N) {
  V.clear();
  if (V.capacity() >= N) return;
  std::vector<double>().swap(V);
  V.reserve(N);
  AdviseHugePages(V.data(), N * sizeof(double));
}

void AssignZeros(std::vector<double>& V, size_t N) {
  ReserveEmpty(V, N);
  V.resize(N, 0.0);
}

}  // namespace kelo
