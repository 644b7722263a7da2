// Private to the FFT: the element operations on two complex values per AVX2
// register. Included by the units built for AVX2 or wider, inside their target
// region; the anonymous namespace keeps each copy in its own unit.
#include <immintrin.h>

namespace kelo::fftk {
namespace {

struct Avx2Ops {
  static constexpr int W = 2;
  using V = __m256d;
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V a) { _mm256_storeu_pd(p, a); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V w) {
    const V wr = _mm256_movedup_pd(w);          // (wr, wr)
    const V wi = _mm256_permute_pd(w, 0xF);     // (wi, wi)
    const V as = _mm256_permute_pd(a, 0x5);     // (im, re)
    return _mm256_fmaddsub_pd(a, wr, _mm256_mul_pd(as, wi));
  }
  template <bool Inv>
  static V RotQ(V a) {
    const V as = _mm256_permute_pd(a, 0x5);
    return _mm256_xor_pd(as, Inv ? _mm256_set_pd(0.0, -0.0, 0.0, -0.0) : _mm256_set_pd(-0.0, 0.0, -0.0, 0.0));
  }
  template <bool Inv>
  static V LoadTw(const double* p) {
    const V w = _mm256_loadu_pd(p);
    return Inv ? _mm256_xor_pd(w, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)) : w;
  }
  // one twiddle in both halves
  template <bool Inv>
  static V BroadcastTw(const double* p) {
    const V w = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p));
    return Inv ? _mm256_xor_pd(w, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)) : w;
  }
  static V Conj(V a) { return _mm256_xor_pd(a, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)); }
  static V Half(V a) { return _mm256_mul_pd(a, _mm256_set1_pd(0.5)); }
  // a times the twiddle with real part wr and imaginary part wi, each given in
  // both places of every complex value (conjugated for Inv)
  template <bool Inv>
  static V MulSplit(V a, V wr, V wi) {
    const V t = _mm256_mul_pd(_mm256_permute_pd(a, 0x5), wi);
    return Inv ? _mm256_fmsubadd_pd(a, wr, t) : _mm256_fmaddsub_pd(a, wr, t);
  }
  static V Broadcast2(const double* p) { return _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p)); }
  static V Scale(V a, double c) { return _mm256_mul_pd(a, _mm256_set1_pd(c)); }
  // (a0, a1) and (b0, b1) at a[0], a[1] become (a0, b0) and (a1, b1)
  static void Transpose(V* a) {
    const V lo = _mm256_permute2f128_pd(a[0], a[1], 0x20), hi = _mm256_permute2f128_pd(a[0], a[1], 0x31);
    a[0] = lo;
    a[1] = hi;
  }
  static V Reverse(V a) { return _mm256_permute2f128_pd(a, a, 1); }  // swap the two complex values
  using V1 = __m128d;
  static V1 Load1(const double* p) { return _mm_loadu_pd(p); }
  static void Store1(double* p, V1 a) { _mm_storeu_pd(p, a); }
  static V1 Add1(V1 a, V1 b) { return _mm_add_pd(a, b); }
  static V1 Sub1(V1 a, V1 b) { return _mm_sub_pd(a, b); }
  template <bool Inv>
  static V1 RotQ1(V1 a) {
    const V1 as = _mm_shuffle_pd(a, a, 1);
    return _mm_xor_pd(as, Inv ? _mm_set_pd(0.0, -0.0) : _mm_set_pd(-0.0, 0.0));
  }
  // Mul and LoadTw on one complex value, lane by lane the same operations
  static V1 Mul1(V1 a, V1 w) {
    const V1 wr = _mm_movedup_pd(w);
    const V1 wi = _mm_permute_pd(w, 0x3);
    const V1 as = _mm_permute_pd(a, 0x1);
    return _mm_fmaddsub_pd(a, wr, _mm_mul_pd(as, wi));
  }
  // one complex value from each address, one per half
  static V LoadPair(const double* p0, const double* p1) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0)), _mm_loadu_pd(p1), 1);
  }
  static void StorePair(double* p0, double* p1, V a) {
    _mm_storeu_pd(p0, _mm256_castpd256_pd128(a));
    _mm_storeu_pd(p1, _mm256_extractf128_pd(a, 1));
  }
  template <bool Inv>
  static V1 LoadTw1(const double* p) {
    const V1 w = _mm_loadu_pd(p);
    return Inv ? _mm_xor_pd(w, _mm_set_pd(-0.0, 0.0)) : w;
  }
};

}  // namespace
}  // namespace kelo::fftk
