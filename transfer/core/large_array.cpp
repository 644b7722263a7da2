#include "transfer/core/large_array.h"

#include <cstdint>

#include <sys/mman.h>

namespace kelo {

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr size_t kWorthIt = size_t{4} << 20;
}  // namespace

void AdviseHugePages(const void* Data, size_t Bytes) {
#ifdef MADV_HUGEPAGE
  if (!Data || Bytes < kWorthIt) return;
  const uintptr_t b = (reinterpret_cast<uintptr_t>(Data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t e = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(kHugePage - 1);
  if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Bytes;
#endif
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
