#pragma once
// Private to the FFT: the table of stage kernels of one instruction set.
#include <cstdint>

namespace kelo::fftk {

// The stage kernels of one instruction set.
struct Kernels {
  void (*Radix2First)(double* x, int64_t n);
  void (*Radix4First[2])(double* x, int64_t n);  // [0] forward, [1] inverse
  void (*Radix4Stage[2])(double* x, int64_t n, int64_t L, const double* tw);
  void (*Radix4StageSplit[2])(double* x, int64_t n, int64_t L, const double* fine, const double* coarse,
                              int64_t F);
  int64_t (*RealSplit[2])(double* x, int64_t N, const double* tw);
  // RealSplit for long lengths (twiddles as fine times coarse factors) from k on, stopping before kEnd.
  int64_t (*RealSplitProduct[2])(double* x, int64_t N, const double* fine, const double* coarse, int lgF, int64_t k,
                                 int64_t kEnd);
  // The first two stages fused (groups of 16, or of 8 for odd lengths), in place.
  void (*Radix16First[2])(double* x, int64_t n, const double* tw);
  void (*Radix8First[2])(double* x, int64_t n, const double* tw);
  // Two stages in one pass (Radix4x2Stage); null where registers are too few.
  void (*Radix4x2Stage[2])(double* dst, const double* src, int64_t n, int64_t L, const double* tw,
                           const double* tw4);
  // Self-sorting passes (SortFirstPass, SortPass) of radix 4, 8 and 16 ([..][0 .. 2]).
  void (*SortFirst[2][3])(double* dst, const double* src, int64_t n, const double* tw);
  void (*SortPass[2][3])(double* dst, const double* src, int64_t n, int64_t B, const double* tw);
};

// Kernels for AVX2 + FMA, or null when the processor or the build lacks them.
const Kernels* Avx2Kernels();
// Kernels for AVX-512 (F, DQ, VL) with AVX2 + FMA, or null likewise.
const Kernels* Avx512Kernels();

// Bit-reversal permutation of the M = 2^lg complex values (lg >= 9) of Src, each
// double times F plus Off, into Dst (no overlap); tiles From .. To - 1 of the
// 2^(lg - 8). Lanes: 8 in AVX-512 registers, 4 in AVX2 registers (past the
// caches from kStreamedGatherFrom values on), 0 a value at a time.
void BitReverseScaled(const double* Src, double F, double Off, double* Dst, int64_t M, int64_t From, int64_t To,
                      int Lanes);
// From this many complex values on (16 MB), vector gathers store past the
// caches: a block that large would not stay cached for the passes after.
constexpr int64_t kStreamedGatherFrom = int64_t{1} << 20;
// Dst[i] = Src[i] * F + Off for i < n, the product and the sum rounded apart.
void ScaledCopy(const double* Src, double F, double Off, double* Dst, int64_t n);

// Tests run every kernel set the processor has: the widest (the default), at
// most AVX2, or the generic kernels.
enum class KernelChoice { Widest, Avx2, Generic };
void UseKernelsForTesting(KernelChoice Choice);

}  // namespace kelo::fftk
