// The bit-reversal permutation of a long transform taken from another block,
// each value scaled on the way: the copy of a curve's samples into the
// transform's block and the FFT's first pass become one pass. Built without
// contraction into fused multiply-adds: every sample is S * F + Off with the
// product and the sum rounded apart, as a plain copy loop gives it.
#include <cstdint>

#include "foundation/math/fft_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELO_GATHER_AVX512 1
#endif

namespace kelo::fftk {
namespace {

constexpr int h = 4;
constexpr int64_t H = int64_t{1} << h;
constexpr int64_t kRevH[H] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// The tile of middle value b of Src, scaled, into buf (row a at 2 H a).
inline void loadScaled(const double* Src, int64_t b, int64_t rowStride, double F, double Off, double* buf) {
  const double* base = Src + 2 * (b << h);
  for (int64_t a = 0; a < H; ++a) {
    const double* row = base + a * rowStride;
    double* d = buf + 2 * H * a;
    for (int64_t c = 0; c < 2 * H; ++c) d[c] = row[c] * F + Off;
  }
}

// Row a of the tile written at rb: tile[a][c] = buf[rev c][rev a].
inline void transposedRow(const double* buf, int64_t a, double* row) {
  const double* col = buf + 2 * kRevH[a];
  for (int64_t c = 0; c < H; ++c) {
    const double* s = col + 2 * H * kRevH[c];
    row[2 * c] = s[0];
    row[2 * c + 1] = s[1];
  }
}

#if KELO_GATHER_AVX512
// Rows go out as whole cache lines past the caches: nothing of the block is
// read before it is written, so a store needs no read of its line first.
__attribute__((target("avx512f"))) void gatherWide(const double* Src, double F, double Off, double* Dst,
                                                    int64_t rowStride, int64_t b, int64_t rb) {
  alignas(64) double buf[2 * H * H];
  alignas(64) double row[2 * H];
  const __m512d f = _mm512_set1_pd(F), o = _mm512_set1_pd(Off);
  const double* base = Src + 2 * (b << h);
  for (int64_t a = 0; a < H; ++a) {
    const double* r = base + a * rowStride;
    double* d = buf + 2 * H * a;
    for (int64_t c = 0; c < 2 * H; c += 8)
      _mm512_store_pd(d + c, _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(r + c), f), o));
  }
  double* out = Dst + 2 * (rb << h);
  for (int64_t a = 0; a < H; ++a) {
    transposedRow(buf, a, row);
    double* d = out + a * rowStride;
    for (int64_t c = 0; c < 2 * H; c += 8) _mm512_stream_pd(d + c, _mm512_load_pd(row + c));
  }
}
#endif

}  // namespace

void BitReverseScaled(const double* Src, double F, double Off, double* Dst, int64_t M, int64_t From, int64_t To,
                      bool Wide) {
  int lg = 0;
  while ((int64_t{1} << lg) < M) ++lg;
  const int mid = lg - 2 * h;
  const int64_t B = int64_t{1} << mid;
  const int64_t rowStride = 2 * (M >> h);
  // rb: b reversed over mid bits
  auto reverseMid = [mid](int64_t b) {
    int64_t r = 0;
    for (int bit = 0; bit < mid; ++bit)
      if (b & (int64_t{1} << bit)) r |= int64_t{1} << (mid - 1 - bit);
    return r;
  };
  int64_t rb = reverseMid(From);
#if KELO_GATHER_AVX512
  Wide = Wide && reinterpret_cast<uintptr_t>(Dst) % 64 == 0;
#else
  Wide = false;
#endif
  alignas(64) double buf[2 * H * H];
  for (int64_t b = From; b < To && b < B; ++b) {
#if KELO_GATHER_AVX512
    if (Wide) {
      gatherWide(Src, F, Off, Dst, rowStride, b, rb);
    } else
#endif
    {
      loadScaled(Src, b, rowStride, F, Off, buf);
      double* out = Dst + 2 * (rb << h);
      for (int64_t a = 0; a < H; ++a) transposedRow(buf, a, out + a * rowStride);
    }
    int64_t m = B >> 1;
    while (m >= 1 && (rb & m)) {
      rb ^= m;
      m >>= 1;
    }
    rb |= m;
  }
#if KELO_GATHER_AVX512
  if (Wide) _mm_sfence();
#endif
}

void ScaledCopy(const double* Src, double F, double Off, double* Dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) Dst[i] = Src[i] * F + Off;
}

}  // namespace kelo::fftk
