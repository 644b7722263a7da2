#pragma once
// Arrays of imported numbers run to tens of megabytes. Touching fresh memory costs one
// page fault per 4 KiB, which on large imports outweighs reading the numbers; asking for
// transparent huge pages before the first touch cuts the faults by a factor of 512.
#include <cstddef>
#include <utility>
#include <vector>

namespace kelo {

// A hint only: large, not yet touched memory gets huge pages where the system allows.
void AdviseHugePages(const void* Data, size_t Bytes);

// V holds N zeros (fresh storage, huge pages when large).
void AssignZeros(std::vector<double>& V, size_t N);

// Room for numbers that never moves, not zeroed: huge pages when large, so that a block of a
// few megabytes costs a page fault or two rather than hundreds. Pages the writing never
// reaches are never mapped: the room may be generous.
class TNumberBlock {
 public:
  TNumberBlock() = default;
  explicit TNumberBlock(size_t N);  // room for N numbers; std::bad_alloc when there is none
  ~TNumberBlock() { Free(); }
  TNumberBlock(TNumberBlock&& Other) noexcept { *this = std::move(Other); }
  TNumberBlock& operator=(TNumberBlock&& Other) noexcept;
  TNumberBlock(const TNumberBlock&) = delete;
  TNumberBlock& operator=(const TNumberBlock&) = delete;
  double* data() const { return FData; }
  size_t size() const { return FSize; }

 private:
  void Free();
  void* FMap = nullptr;  // the mapping of a large block, else null (FData from the heap)
  size_t FMapBytes = 0;
  double* FData = nullptr;
  size_t FSize = 0;
};

// V is empty with room for N numbers (fresh storage when it had less, huge pages when large).
void ReserveEmpty(std::vector<double>& V, size_t N);

}  // namespace kelo
