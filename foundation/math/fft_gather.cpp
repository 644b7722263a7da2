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

// An index of the permutation is split into high, middle and low bit fields
// (a, b, c) of h, lg - 2h and h bits; rev(a, b, c) = (rev c, rev b, rev a).
// The tile of middle value b (rows a, columns c) goes transposed to middle
// value rev b.
constexpr int h = 4;
constexpr int64_t H = int64_t{1} << h;
constexpr int64_t kRevH[H] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// One tile, an element at a time: Out row a, column c = In row rev c, column
// rev a, times F plus Off; rows Stride doubles apart on both sides.
void gatherTile(const double* In, double F, double Off, double* Out, int64_t Stride) {
  for (int64_t a = 0; a < H; ++a) {
    double* row = Out + a * Stride;
    for (int64_t c = 0; c < H; ++c) {
      const double* s = In + kRevH[c] * Stride + 2 * kRevH[a];
      row[2 * c] = s[0] * F + Off;
      row[2 * c + 1] = s[1] * F + Off;
    }
  }
}

#if KELO_GATHER_AVX512
// GCC 12 takes the placeholder of the lane shuffles' unused operand for an
// uninitialised value.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The same in registers of four complex values (one per 128-bit lane). With
// the indices split into 2-bit digits, rev(4p + q) = 4 rev(q) + rev(p): Out
// row 4 oh + ol, lane group G, lane L takes In row 4 rev(L) + rev(G), group
// rev(ol), lane rev(oh), one 4 x 4 lane transpose for each (G, ol). Stream:
// whole lines stored past the caches (Out must lie on a line).
template <bool Stream>
__attribute__((target("avx512f"))) void gatherTileWide(const double* In, double F, double Off, double* Out,
                                                        int64_t Stride) {
  constexpr int kRev2[4] = {0, 2, 1, 3};
  const __m512d f = _mm512_set1_pd(F), o = _mm512_set1_pd(Off);
  for (int G = 0; G < 4; ++G)
    for (int ol = 0; ol < 4; ++ol) {
      __m512d I[4];
      for (int L = 0; L < 4; ++L)
        I[L] = _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(In + (4 * kRev2[L] + kRev2[G]) * Stride + 8 * kRev2[ol]), f),
                             o);
      const __m512d t0 = _mm512_shuffle_f64x2(I[0], I[1], 0x88), t1 = _mm512_shuffle_f64x2(I[0], I[1], 0xDD);
      const __m512d t2 = _mm512_shuffle_f64x2(I[2], I[3], 0x88), t3 = _mm512_shuffle_f64x2(I[2], I[3], 0xDD);
      // T[k] lane L = I[L] lane k
      const __m512d T[4] = {_mm512_shuffle_f64x2(t0, t2, 0x88), _mm512_shuffle_f64x2(t1, t3, 0x88),
                            _mm512_shuffle_f64x2(t0, t2, 0xDD), _mm512_shuffle_f64x2(t1, t3, 0xDD)};
      for (int k = 0; k < 4; ++k) {
        double* d = Out + (4 * kRev2[k] + ol) * Stride + 8 * G;
        if constexpr (Stream)
          _mm512_stream_pd(d, T[k]);
        else
          _mm512_store_pd(d, T[k]);
      }
    }
}
// The same in registers of two complex values. Out row a (bit 3 clear) and
// row a + 8 take In column rev a and rev a + 1: In rows rev(2m) and rev(2m) + 8
// at those columns are one 2 x 2 lane transpose from Out columns 2m, 2m + 1 of
// both rows.
template <bool Stream>
__attribute__((target("avx2"))) void gatherTileAvx2(const double* In, double F, double Off, double* Out,
                                                    int64_t Stride) {
  const __m256d f = _mm256_set1_pd(F), o = _mm256_set1_pd(Off);
  for (int64_t a = 0; a < H / 2; ++a) {
    double* row = Out + a * Stride;
    double* row8 = row + (H / 2) * Stride;
    for (int64_t m = 0; m < H / 2; ++m) {
      const double* s = In + kRevH[2 * m] * Stride + 2 * kRevH[a];
      const __m256d X = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(s), f), o);
      const __m256d Y = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(s + (H / 2) * Stride), f), o);
      const __m256d lo = _mm256_permute2f128_pd(X, Y, 0x20), hi = _mm256_permute2f128_pd(X, Y, 0x31);
      if constexpr (Stream) {
        _mm256_stream_pd(row + 4 * m, lo);
        _mm256_stream_pd(row8 + 4 * m, hi);
      } else {
        _mm256_store_pd(row + 4 * m, lo);
        _mm256_store_pd(row8 + 4 * m, hi);
      }
    }
  }
}

#pragma GCC diagnostic pop
#endif

// The lines of a tile's rows into the caches before they are read (Write:
// to be written).
template <bool Write>
inline void prefetchTile(const double* Rows, int64_t Stride) {
  for (int64_t a = 0; a < H; ++a)
    for (int64_t c = 0; c < 2 * H; c += 8) __builtin_prefetch(Rows + a * Stride + c, Write ? 1 : 0, 3);
}

// b reversed over Bits bits.
int64_t reverseBits(int64_t b, int Bits) {
  int64_t r = 0;
  for (int bit = 0; bit < Bits; ++bit)
    if (b & (int64_t{1} << bit)) r |= int64_t{1} << (Bits - 1 - bit);
  return r;
}

// rb to the reverse of b + 1, given the reverse of b over the 2^Bits tiles B.
inline void reversedIncrement(int64_t& rb, int64_t B) {
  int64_t m = B >> 1;
  while (m >= 1 && (rb & m)) {
    rb ^= m;
    m >>= 1;
  }
  rb |= m;
}

}  // namespace

// The source of the next tile and the destination of the next tile are
// fetched ahead: the destination rows lie far apart, and waiting for each
// line to be read before it is written would take most of the time. Lines
// stored past the caches are not fetched.
void BitReverseScaled(const double* Src, double F, double Off, double* Dst, int64_t M, int64_t From, int64_t To,
                      int Lanes) {
  int lg = 0;
  while ((int64_t{1} << lg) < M) ++lg;
  const int mid = lg - 2 * h;
  const int64_t B = int64_t{1} << mid;
  const int64_t Stride = 2 * (M >> h);  // doubles between rows a and a + 1
  const auto tile = [Src](int64_t b) { return Src + 2 * (b << h); };
  int64_t rb = reverseBits(From, mid);
#if KELO_GATHER_AVX512
  if (reinterpret_cast<uintptr_t>(Dst) % 64 != 0) Lanes = 0;
  const bool Wide = Lanes == 8, Half = Lanes == 4;
  const bool Stream = (Wide || Half) && M >= kStreamedGatherFrom;
#else
  (void)Lanes;
  const bool Wide = false, Half = false, Stream = false;
#endif
  To = To < B ? To : B;
  for (int64_t b = From; b < To; ++b) {
    int64_t next = rb;
    reversedIncrement(next, B);
    if (b + 1 < To) {
      prefetchTile<false>(tile(b + 1), Stride);
      if (!Stream) prefetchTile<true>(Dst + 2 * (next << h), Stride);
    }
    double* out = Dst + 2 * (rb << h);
#if KELO_GATHER_AVX512
    if (Wide && Stream)
      gatherTileWide<true>(tile(b), F, Off, out, Stride);
    else if (Wide)
      gatherTileWide<false>(tile(b), F, Off, out, Stride);
    else if (Half && Stream)
      gatherTileAvx2<true>(tile(b), F, Off, out, Stride);
    else if (Half)
      gatherTileAvx2<false>(tile(b), F, Off, out, Stride);
    else
#endif
      gatherTile(tile(b), F, Off, out, Stride);
    rb = next;
  }
#if KELO_GATHER_AVX512
  if (Stream) _mm_sfence();
#endif
}

void ScaledCopy(const double* Src, double F, double Off, double* Dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) Dst[i] = Src[i] * F + Off;
}

}  // namespace kelo::fftk
