// FFT stage kernels for processors with AVX-512 (F and DQ): four complex values
// per register in the long stages, the AVX2 kernels elsewhere. Every lane sees
// the operations of the narrower kernels, so the results are the same bit for
// bit. Built and kept like the AVX2 unit: used only after the processor has
// been asked.
#include <cstdint>

#include "foundation/math/fft_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KELO_FFT_AVX512 1
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx2,fma")
// GCC 12 warns about the deliberately undefined upper parts inside its own headers
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "foundation/math/fft_stages.h"
#include "foundation/math/fft_avx2_ops.h"

namespace kelo::fftk {
namespace {

struct Avx512Ops {
  static constexpr int W = 4;
  using V = __m512d;
  static V SignOdd() { return _mm512_set_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0); }
  static V SignEven() { return _mm512_set_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0); }
  static V Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, V a) { _mm512_storeu_pd(p, a); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V w) {
    const V wr = _mm512_movedup_pd(w);       // (wr, wr)
    const V wi = _mm512_permute_pd(w, 0xFF);  // (wi, wi)
    const V as = _mm512_permute_pd(a, 0x55);  // (im, re)
    return _mm512_fmaddsub_pd(a, wr, _mm512_mul_pd(as, wi));
  }
  template <bool Inv>
  static V RotQ(V a) {
    return _mm512_xor_pd(_mm512_permute_pd(a, 0x55), Inv ? SignEven() : SignOdd());
  }
  template <bool Inv>
  static V LoadTw(const double* p) {
    const V w = _mm512_loadu_pd(p);
    return Inv ? _mm512_xor_pd(w, SignOdd()) : w;
  }
  // one twiddle in all four places
  template <bool Inv>
  static V BroadcastTw(const double* p) {
    const V w = _mm512_broadcast_f64x2(_mm_loadu_pd(p));
    return Inv ? _mm512_xor_pd(w, SignOdd()) : w;
  }
  static V Conj(V a) { return _mm512_xor_pd(a, SignOdd()); }
  static V Half(V a) { return _mm512_mul_pd(a, _mm512_set1_pd(0.5)); }
  static V Scale(V a, double c) { return _mm512_mul_pd(a, _mm512_set1_pd(c)); }
  template <bool Inv>
  static V MulSplit(V a, V wr, V wi) {
    const V t = _mm512_mul_pd(_mm512_permute_pd(a, 0x55), wi);
    return Inv ? _mm512_fmsubadd_pd(a, wr, t) : _mm512_fmaddsub_pd(a, wr, t);
  }
  static V Broadcast2(const double* p) { return _mm512_broadcast_f64x2(_mm_loadu_pd(p)); }
  // the 4 x 4 complex values at a[0..3] transposed: a[l] lane k <- a[k] lane l
  static void Transpose(V* a) {
    const V t0 = _mm512_shuffle_f64x2(a[0], a[1], 0x44), t1 = _mm512_shuffle_f64x2(a[0], a[1], 0xEE);
    const V t2 = _mm512_shuffle_f64x2(a[2], a[3], 0x44), t3 = _mm512_shuffle_f64x2(a[2], a[3], 0xEE);
    a[0] = _mm512_shuffle_f64x2(t0, t2, 0x88);
    a[1] = _mm512_shuffle_f64x2(t0, t2, 0xDD);
    a[2] = _mm512_shuffle_f64x2(t1, t3, 0x88);
    a[3] = _mm512_shuffle_f64x2(t1, t3, 0xDD);
  }
  static V Reverse(V a) { return _mm512_shuffle_f64x2(a, a, 0x1B); }  // the four complex values backwards
};

// Four values at a time, then two, so that the scalar rest covers the same bins
// as with the AVX2 kernels.
template <bool Inv>
int64_t RealSplitWide(double* x, int64_t N, const double* tw) {
  return RealSplitFrom<Avx2Ops, Inv>(x, N, tw, RealSplitFrom<Avx512Ops, Inv>(x, N, tw, 1));
}

template <bool Inv>
int64_t RealSplitProductWide(double* x, int64_t N, const double* fine, const double* coarse, int lgF, int64_t k,
                             int64_t kEnd) {
  k = RealSplitProductFrom<Avx512Ops, Inv>(x, N, fine, coarse, lgF, k, kEnd);
  return RealSplitProductFrom<Avx2Ops, Inv>(x, N, fine, coarse, lgF, k, kEnd);
}

const Kernels kAvx512Kernels = {
    &Radix2First<Avx2Ops>,
    {&Radix4First<Avx2Ops, false>, &Radix4First<Avx2Ops, true>},
    {&Radix4Stage<Avx512Ops, false>, &Radix4Stage<Avx512Ops, true>},
    {&Radix4StageSplit<Avx512Ops, false>, &Radix4StageSplit<Avx512Ops, true>},
    {&RealSplitWide<false>, &RealSplitWide<true>},
    {&RealSplitProductWide<false>, &RealSplitProductWide<true>},
    {&FusedFirstPairs<Avx2Ops, false, 16>, &FusedFirstPairs<Avx2Ops, true, 16>},
    {&FusedFirstPairs<Avx2Ops, false, 8>, &FusedFirstPairs<Avx2Ops, true, 8>},
    {&Radix4x2Stage<Avx512Ops, false>, &Radix4x2Stage<Avx512Ops, true>},
    {{&SortFirstPass<Avx512Ops, false, 4>, &SortFirstPass<Avx512Ops, false, 8>,
      &SortFirstPass<Avx512Ops, false, 16>},
     {&SortFirstPass<Avx512Ops, true, 4>, &SortFirstPass<Avx512Ops, true, 8>,
      &SortFirstPass<Avx512Ops, true, 16>}},
    {{&SortPass<Avx512Ops, false, 4>, &SortPass<Avx512Ops, false, 8>,
      &SortPass<Avx512Ops, false, 16>},
     {&SortPass<Avx512Ops, true, 4>, &SortPass<Avx512Ops, true, 8>,
      &SortPass<Avx512Ops, true, 16>}},
};

}  // namespace
}  // namespace kelo::fftk

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

namespace kelo::fftk {

const Kernels* Avx512Kernels() {
#ifdef KELO_FFT_AVX512
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return &kAvx512Kernels;
#endif
  return nullptr;
}

}  // namespace kelo::fftk
