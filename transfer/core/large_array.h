#pragma once
// Arrays of imported numbers run to tens of megabytes. Touching fresh memory costs one
// page fault per 4 KiB, which on large imports outweighs reading the numbers; asking for
// transparent huge pages before the first touch cuts the faults by a factor of 512.
#include <cstddef>
#include <vector>

namespace kelo {

// A hint only: large, not yet touched memory gets huge pages where the system allows.
void AdviseHugePages(const void* Data, size_t Bytes);

// V holds N zeros (fresh storage, huge pages when large).
void AssignZeros(std::vector<double>& V, size_t N);

// V is empty with room for N numbers (fresh storage when it had less, huge pages when large).
void ReserveEmpty(std::vector<double>& V, size_t N);

}  // namespace kelo
