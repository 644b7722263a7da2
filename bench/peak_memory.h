#pragma once
// The peak of the process's resident memory, for benchmarks that report what a step took:
// ResetPeakMemory() makes the present resident size the peak, PeakMemoryMB() reads it.
// Freed memory that the allocator still holds is given back first: a step after a larger one
// would otherwise reuse it without being counted.
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kelo::bench {

inline double PeakMemoryMB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

inline void ResetPeakMemory() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace kelo::bench
