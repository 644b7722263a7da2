// FFT stage kernels for processors with AVX2 and FMA: two complex values per
// register. Everything built for those instructions lives in this unit, inside
// an anonymous namespace, and runs only after the processor has been asked.
#include <cstdint>

#include "foundation/math/fft_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KELO_FFT_AVX2 1
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#include "foundation/math/fft_stages.h"
#include "foundation/math/fft_avx2_ops.h"

namespace kelo::fftk {
namespace {

const Kernels kAvx2Kernels = {
    &Radix2First<Avx2Ops>,
    {&Radix4First<Avx2Ops, false>, &Radix4First<Avx2Ops, true>},
    {&Radix4Stage<Avx2Ops, false>, &Radix4Stage<Avx2Ops, true>},
    {&Radix4StageSplit<Avx2Ops, false>, &Radix4StageSplit<Avx2Ops, true>},
    {&RealSplit<Avx2Ops, false>, &RealSplit<Avx2Ops, true>},
    {&RealSplitProduct<Avx2Ops, false>, &RealSplitProduct<Avx2Ops, true>},
    {&FusedFirstPairs<Avx2Ops, false, 16>, &FusedFirstPairs<Avx2Ops, true, 16>},
    {&FusedFirstPairs<Avx2Ops, false, 8>, &FusedFirstPairs<Avx2Ops, true, 8>},
    {nullptr, nullptr},
    {{&SortFirstPass<Avx2Ops, false, 4>, &SortFirstPass<Avx2Ops, false, 8>,
      &SortFirstPass<Avx2Ops, false, 16>},
     {&SortFirstPass<Avx2Ops, true, 4>, &SortFirstPass<Avx2Ops, true, 8>,
      &SortFirstPass<Avx2Ops, true, 16>}},
    {{&SortPass<Avx2Ops, false, 4>, &SortPass<Avx2Ops, false, 8>,
      &SortPass<Avx2Ops, false, 16>},
     {&SortPass<Avx2Ops, true, 4>, &SortPass<Avx2Ops, true, 8>,
      &SortPass<Avx2Ops, true, 16>}},
};

}  // namespace
}  // namespace kelo::fftk

#pragma GCC pop_options
#endif

namespace kelo::fftk {

const Kernels* Avx2Kernels() {
#ifdef KELO_FFT_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return &kAvx2Kernels;
#endif
  return nullptr;
}

}  // namespace kelo::fftk
