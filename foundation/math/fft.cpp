#include "foundation/math/fft.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/math/fft_kernels.h"
#include "foundation/math/fft_stages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelo {

namespace {

constexpr double kPi = std::numbers::pi;

// EYDSystem codes of this unit
constexpr int32_t kErrFftLength = 1231;
constexpr int32_t kErrDftLength = 1232;
constexpr int32_t kErrSign = 1233;
constexpr int32_t kErrShortVector = 1234;
constexpr int32_t kErrHugeSize = 1235;
constexpr int32_t kErrWindowSide = 224;

// Without a callback of its own a transform still stops when the job it
// runs in is aborted (TAbortScope).
void Poll(const TProcessProgressEvent& Callback) {
  if (!Callback) {
    PollAbort();
    return;
  }
  bool abort = false;
  Callback(0, abort);
  if (abort) RaiseProcessAborted();
}

void CheckSign(int32_t Sign) {
  if (Sign != 1 && Sign != -1) throw EYDSystem(kErrSign);
}

bool IsPow2OrOne(int64_t n) { return n >= 1 && (n & (n - 1)) == 0; }

int Log2(int64_t n) { return std::countr_zero(static_cast<uint64_t>(n)); }

// ---------------------------------------------------------------- element ops

#if defined(__SSE2__)
struct SseOps {
  static constexpr int W = 1;
  using V = __m128d;
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V a) { _mm_storeu_pd(p, a); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V w) {
    const V wr = _mm_unpacklo_pd(w, w);
    const V wi = _mm_unpackhi_pd(w, w);
    const V as = _mm_shuffle_pd(a, a, 1);  // (im, re)
    const V sign = _mm_set_pd(0.0, -0.0);  // negate the low lane
    return _mm_add_pd(_mm_mul_pd(a, wr), _mm_xor_pd(_mm_mul_pd(as, wi), sign));
  }
  // times -j (forward) or +j (inverse)
  template <bool Inv>
  static V RotQ(V a) {
    const V as = _mm_shuffle_pd(a, a, 1);
    return _mm_xor_pd(as, Inv ? _mm_set_pd(0.0, -0.0) : _mm_set_pd(-0.0, 0.0));
  }
  template <bool Inv>
  static V LoadTw(const double* p) {
    const V w = _mm_loadu_pd(p);
    return Inv ? _mm_xor_pd(w, _mm_set_pd(-0.0, 0.0)) : w;
  }
  template <bool Inv>
  static V BroadcastTw(const double* p) {
    return LoadTw<Inv>(p);
  }
  static V Conj(V a) { return _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0)); }
  static V Half(V a) { return _mm_mul_pd(a, _mm_set1_pd(0.5)); }
  static V Scale(V a, double c) { return _mm_mul_pd(a, _mm_set1_pd(c)); }
  template <bool Inv>
  static V MulSplit(V a, V wr, V wi) {
    const V sign = Inv ? _mm_set_pd(-0.0, 0.0) : _mm_set_pd(0.0, -0.0);
    const V t = _mm_xor_pd(_mm_mul_pd(_mm_shuffle_pd(a, a, 1), wi), sign);
    return _mm_add_pd(_mm_mul_pd(a, wr), t);
  }
  static V Broadcast2(const double* p) { return Load(p); }
  static void Transpose(V*) {}
  static V Reverse(V a) { return a; }
  static V Load1(const double* p) { return Load(p); }
  static void Store1(double* p, V a) { Store(p, a); }
  static V Add1(V a, V b) { return Add(a, b); }
  static V Sub1(V a, V b) { return Sub(a, b); }
  template <bool Inv>
  static V RotQ1(V a) {
    return RotQ<Inv>(a);
  }
  using V1 = V;
  static V Mul1(V a, V w) { return Mul(a, w); }
  template <bool Inv>
  static V LoadTw1(const double* p) {
    return LoadTw<Inv>(p);
  }
};
using GenericOps = SseOps;
#else
struct ScalarOps {
  static constexpr int W = 1;
  struct V {
    double re, im;
  };
  static V Load(const double* p) { return {p[0], p[1]}; }
  static void Store(double* p, V a) {
    p[0] = a.re;
    p[1] = a.im;
  }
  static V Add(V a, V b) { return {a.re + b.re, a.im + b.im}; }
  static V Sub(V a, V b) { return {a.re - b.re, a.im - b.im}; }
  static V Mul(V a, V w) { return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re}; }
  template <bool Inv>
  static V RotQ(V a) {
    return Inv ? V{-a.im, a.re} : V{a.im, -a.re};
  }
  template <bool Inv>
  static V LoadTw(const double* p) {
    return Inv ? V{p[0], -p[1]} : V{p[0], p[1]};
  }
  template <bool Inv>
  static V BroadcastTw(const double* p) {
    return LoadTw<Inv>(p);
  }
  static V Conj(V a) { return {a.re, -a.im}; }
  static V Half(V a) { return {0.5 * a.re, 0.5 * a.im}; }
  static V Scale(V a, double c) { return {c * a.re, c * a.im}; }
  template <bool Inv>
  static V MulSplit(V a, V wr, V wi) {
    return Inv ? V{a.re * wr.re + a.im * wi.re, a.im * wr.re - a.re * wi.re}
               : V{a.re * wr.re - a.im * wi.re, a.im * wr.re + a.re * wi.re};
  }
  static V Broadcast2(const double* p) { return Load(p); }
  static void Transpose(V*) {}
  static V Reverse(V a) { return a; }
  static V Load1(const double* p) { return Load(p); }
  static void Store1(double* p, V a) { Store(p, a); }
  static V Add1(V a, V b) { return Add(a, b); }
  static V Sub1(V a, V b) { return Sub(a, b); }
  template <bool Inv>
  static V RotQ1(V a) {
    return RotQ<Inv>(a);
  }
  using V1 = V;
  static V Mul1(V a, V w) { return Mul(a, w); }
  template <bool Inv>
  static V LoadTw1(const double* p) {
    return LoadTw<Inv>(p);
  }
};
using GenericOps = ScalarOps;
#endif

const fftk::Kernels kGenericKernels = {
    &fftk::Radix2First<GenericOps>,
    {&fftk::Radix4First<GenericOps, false>, &fftk::Radix4First<GenericOps, true>},
    {&fftk::Radix4Stage<GenericOps, false>, &fftk::Radix4Stage<GenericOps, true>},
    {&fftk::Radix4StageSplit<GenericOps, false>, &fftk::Radix4StageSplit<GenericOps, true>},
    {&fftk::RealSplit<GenericOps, false>, &fftk::RealSplit<GenericOps, true>},
    {&fftk::RealSplitProduct<GenericOps, false>, &fftk::RealSplitProduct<GenericOps, true>},
    {&fftk::Radix16First<GenericOps, false>, &fftk::Radix16First<GenericOps, true>},
    {&fftk::Radix8First<GenericOps, false>, &fftk::Radix8First<GenericOps, true>},
    {nullptr, nullptr},
    {{&fftk::SortFirstPass<GenericOps, false, 4>, &fftk::SortFirstPass<GenericOps, false, 8>,
      &fftk::SortFirstPass<GenericOps, false, 16>},
     {&fftk::SortFirstPass<GenericOps, true, 4>, &fftk::SortFirstPass<GenericOps, true, 8>,
      &fftk::SortFirstPass<GenericOps, true, 16>}},
    {{&fftk::SortPass<GenericOps, false, 4>, &fftk::SortPass<GenericOps, false, 8>,
      &fftk::SortPass<GenericOps, false, 16>},
     {&fftk::SortPass<GenericOps, true, 4>, &fftk::SortPass<GenericOps, true, 8>,
      &fftk::SortPass<GenericOps, true, 16>}},
};

std::atomic<fftk::KernelChoice> gKernelChoice{fftk::KernelChoice::Widest};

const fftk::Kernels& ActiveKernels() {
  static const fftk::Kernels* const avx2 = fftk::Avx2Kernels();
  static const fftk::Kernels* const widest = [] {
    const fftk::Kernels* k = fftk::Avx512Kernels();
    return k ? k : avx2;
  }();
  switch (gKernelChoice.load(std::memory_order_relaxed)) {
    case fftk::KernelChoice::Widest: return widest ? *widest : kGenericKernels;
    case fftk::KernelChoice::Avx2: return avx2 ? *avx2 : kGenericKernels;
    case fftk::KernelChoice::Generic: break;
  }
  return kGenericKernels;
}

// ---------------------------------------------------------------- twiddle tables

// cos and sin of 2 pi m / n for 0 <= m <= n / 2, from an angle of at most pi / 4
// so that every value is as exact as the sine and cosine of a small angle.
void CosSin2Pi(int64_t m, int64_t n, double& c, double& s) {
  if (4 * m > n) {  // (pi/2, pi]: pi minus 2 pi (n - 2m) / 2n
    CosSin2Pi(n - 2 * m, 2 * n, c, s);
    c = -c;
    return;
  }
  if (8 * m > n) {  // (pi/4, pi/2]: pi/2 minus 2 pi (n - 4m) / 4n
    const double a = 2 * kPi * static_cast<double>(n - 4 * m) / static_cast<double>(4 * n);
    c = std::sin(a);
    s = std::cos(a);
    return;
  }
  const double a = 2 * kPi * static_cast<double>(m) / static_cast<double>(n);
  c = std::cos(a);
  s = std::sin(a);
}

// e^(-2 pi j m / n)
void UnitRoot(int64_t m, int64_t n, double& re, double& im) {
  m %= n;
  if (m < 0) m += n;
  double c, s;
  if (2 * m > n) {
    CosSin2Pi(n - m, n, c, s);
    re = c;
    im = s;
  } else {
    CosSin2Pi(m, n, c, s);
    re = c;
    im = -s;
  }
}

// Stages up to this quarter-length read ready twiddle triples; longer ones form
// each twiddle as a product of a fine and a coarse factor.
constexpr int lgPackedMaxL = 14;
constexpr int lgFine = 10;

// Twiddles of the radix-4 stage with quarter-length L = 2^lg; they depend on L
// only, so every transform size shares them. Built once, kept for the whole run.
struct StageTwiddles {
  std::vector<double> Packed;  // w^k, w^2k, w^3k for k < L (short stages)
  std::vector<double> Fine;    // w^(m lo), lo < F, m = 1, 2, 3 (long stages)
  std::vector<double> Coarse;  // w^(m hi F), hi < L / F, m = 1, 2, 3
  std::vector<double> FineReal;  // w^i, i < F + 4 (the real transforms' last step)
};

const StageTwiddles& TwiddlesFor(int lg) {
  static std::atomic<const StageTwiddles*> cache[64];
  static std::mutex mu;
  if (const StageTwiddles* t = cache[lg].load(std::memory_order_acquire)) return *t;
  std::lock_guard<std::mutex> lock(mu);
  if (const StageTwiddles* t = cache[lg].load(std::memory_order_acquire)) return *t;
  auto* t = new StageTwiddles;  // lives as long as the program
  const int64_t L = int64_t{1} << lg;
  auto fill = [&](std::vector<double>& v, int64_t count, int64_t step) {
    v.resize(6 * count);
    for (int m = 1; m <= 3; ++m)
      for (int64_t i = 0; i < count; ++i)
        UnitRoot(m * i * step, 4 * L, v[2 * (m - 1) * count + 2 * i], v[2 * (m - 1) * count + 2 * i + 1]);
  };
  if (lg <= lgPackedMaxL) {
    fill(t->Packed, L, 1);
  } else {
    const int64_t F = int64_t{1} << lgFine;
    fill(t->Fine, F, 1);
    fill(t->Coarse, L / F, F);
    t->FineReal.resize(2 * (F + 4));
    for (int64_t i = 0; i < F + 4; ++i) UnitRoot(i, 4 * L, t->FineReal[2 * i], t->FineReal[2 * i + 1]);
  }
  cache[lg].store(t, std::memory_order_release);
  return *t;
}

// ---------------------------------------------------------------- complex FFT

// Index pairs (i, rev(i)), i < rev(i), of the bit-reversal permutation of 2^lg
// values, for the short lengths; built once per length, kept for the whole run.
constexpr int lgSwapList = 12;

const std::vector<uint32_t>& SwapPairs(int lg) {
  static std::atomic<const std::vector<uint32_t>*> cache[lgSwapList + 1];
  static std::mutex mu;
  if (const auto* p = cache[lg].load(std::memory_order_acquire)) return *p;
  std::lock_guard<std::mutex> lock(mu);
  if (const auto* p = cache[lg].load(std::memory_order_acquire)) return *p;
  auto* pairs = new std::vector<uint32_t>;  // lives as long as the program
  const uint32_t n = uint32_t{1} << lg;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t r = 0;
    for (int bit = 0; bit < lg; ++bit)
      if (i & (uint32_t{1} << bit)) r |= uint32_t{1} << (lg - 1 - bit);
    if (i < r) {
      pairs->push_back(i);
      pairs->push_back(r);
    }
  }
  cache[lg].store(pairs, std::memory_order_release);
  return *pairs;
}

inline void SwapComplex(double* x, int64_t i, int64_t j) {
  const double r = x[2 * i], m = x[2 * i + 1];
  x[2 * i] = x[2 * j];
  x[2 * i + 1] = x[2 * j + 1];
  x[2 * j] = r;
  x[2 * j + 1] = m;
}

// Bit-reversal permutation of the longer lengths in tiles: an index is split
// into high, middle and low bit fields (a, b, c) of 4, lg - 8 and 4 bits, and
// rev(a, b, c) = (rev c, rev b, rev a). The 16 x 16 tile of middle value b trades
// places with the transposed tile of rev b. Both tiles go through buffers, so
// the rows (a power of two apart, fighting over the same cache sets) are only
// ever read and written whole.
void BitReverse(double* x, int64_t M, const TProcessProgressEvent& Callback) {
  const int lg = Log2(M);
  if (lg <= lgSwapList) {
    const std::vector<uint32_t>& pairs = SwapPairs(lg);
    for (size_t p = 0; p < pairs.size(); p += 2) SwapComplex(x, pairs[p], pairs[p + 1]);
    return;
  }
  constexpr int h = 4;
  constexpr int64_t H = int64_t{1} << h;
  int64_t revH[H];
  for (int64_t a = 0; a < H; ++a) {
    int64_t r = 0;
    for (int bit = 0; bit < h; ++bit)
      if (a & (int64_t{1} << bit)) r |= int64_t{1} << (h - 1 - bit);
    revH[a] = r;
  }
  const int mid = lg - 2 * h;
  const int64_t B = int64_t{1} << mid;
  const int64_t rowStride = 2 * (M >> h);  // doubles between rows a and a + 1
  alignas(64) double tb[2 * H * H];
  alignas(64) double tr[2 * H * H];
  // copies the tile of middle value b into buf, row by row (a plain loop: a
  // library copy of 512 bytes spends much of its time starting up)
  auto load = [&](int64_t b, double* buf) {
    const double* base = x + 2 * (b << h);
    for (int64_t a = 0; a < H; ++a) {
      const double* row = base + a * rowStride;
      double* dst = buf + 2 * H * a;
#if defined(__SSE2__)
      for (int64_t c = 0; c < 2 * H; c += 4) {
        const __m128d u = _mm_loadu_pd(row + c), v = _mm_loadu_pd(row + c + 2);
        _mm_store_pd(dst + c, u);
        _mm_store_pd(dst + c + 2, v);
      }
#else
      for (int64_t c = 0; c < 2 * H; ++c) dst[c] = row[c];
#endif
    }
  };
  // writes tile b from buf transposed and reversed: tile[a][c] = buf[rev c][rev a]
  auto store = [&](int64_t b, const double* buf) {
    double* base = x + 2 * (b << h);
    for (int64_t a = 0; a < H; ++a) {
      double* row = base + a * rowStride;
      const double* col = buf + 2 * revH[a];
      for (int64_t c = 0; c < H; ++c) {
        const double* src = col + 2 * H * revH[c];
        row[2 * c] = src[0];
        row[2 * c + 1] = src[1];
      }
    }
  };
  int64_t rb = 0;  // bit reverse of b over mid bits, by a reversed increment
  int64_t done = 0;
  for (int64_t b = 0; b < B; ++b) {
    if (b < rb) {
      load(b, tb);
      load(rb, tr);
      store(b, tr);
      store(rb, tb);
    } else if (b == rb) {
      load(b, tb);
      store(b, tb);
    }
    if (b <= rb && (done += 2 * H * H) >= (int64_t{1} << 16)) {
      done = 0;
      Poll(Callback);
    }
    int64_t m = B >> 1;
    while (m >= 1 && (rb & m)) {
      rb ^= m;
      m >>= 1;
    }
    rb |= m;
  }
}

// Transforms that fit this many complex values run all their stages in one go
// (first-level cache); longer ones recurse on their four quarters first.
constexpr int64_t kBlock = int64_t{1} << 11;

// Longest first quarter-length of two stages in one pass.
constexpr int64_t kMaxPairedL = 64;

struct FftRun {
  const fftk::Kernels& K;
  bool Inv;
  int Lg;  // log2 of the transform length
  const TProcessProgressEvent& Callback;

  // Radix-4 stage combining four transforms of quarter-length L over n values.
  void Stage(double* x, int64_t n, int64_t L) const {
    const int lg = Log2(L);
    const StageTwiddles& t = TwiddlesFor(lg);
    if (lg <= lgPackedMaxL)
      K.Radix4Stage[Inv](x, n, L, t.Packed.data());
    else
      K.Radix4StageSplit[Inv](x, n, L, t.Fine.data(), t.Coarse.data(), int64_t{1} << lgFine);
  }

  // The stages of quarter-length L (8 and up), 4L, ..., n / 4 on x. Where the
  // kernels can, the short stages go two at a time; longer ones would read 16
  // rows a power of two apart that fight over the same cache sets.
  void Stages(double* x, int64_t n, int64_t L) const {
    if (K.Radix4x2Stage[0] != nullptr)
      for (; L <= kMaxPairedL && 16 * L <= n; L *= 16)
        K.Radix4x2Stage[Inv](x, x, n, L, TwiddlesFor(Log2(L)).Packed.data(), TwiddlesFor(Log2(L) + 2).Packed.data());
    for (; 4 * L <= n; L *= 4) Stage(x, n, L);
  }

  // The first two stages in one pass (lengths 8 and up).
  void First(double* x, int64_t n) const {
    if (Lg % 2)
      K.Radix8First[Inv](x, n, TwiddlesFor(1).Packed.data());
    else
      K.Radix16First[Inv](x, n, TwiddlesFor(2).Packed.data());
  }

  // All stages of the transforms of length n (a stage span) at x.
  void Run(double* x, int64_t n) const {
    if (n <= kBlock) {
      int64_t L = (Lg % 2) ? 8 : 16;  // quarter-length of the first stage after the fused pass
      if (Lg >= 3) {
        First(x, n);
        Stages(x, n, L);
        return;
      } else {
        if (Lg % 2)
          K.Radix2First(x, n);
        else
          K.Radix4First[Inv](x, n);
        L = (Lg % 2) ? 2 : 4;
      }
      for (; 4 * L <= n; L *= 4) Stage(x, n, L);
      return;
    }
    const int64_t q = n / 4;
    for (int i = 0; i < 4; ++i) Run(x + 2 * i * q, q);
    Stage(x, n, q);
    if (n >= (int64_t{1} << 16)) Poll(Callback);
  }
};

// Lengths 2^lgSortedMin .. 2^lgSortedMax run as self-sorting passes of radix
// 4, 8 and 16 (no bit reversal, every pass reads and writes whole vectors).
constexpr int lgSortedMin = 4;
constexpr int lgSortedMax = 13;

struct SortPlan {
  int Passes = 0;
  int LgRadix[4] = {};            // 2, 3 or 4
  // All passes but the last: w^(k i) at (k - 1) m + i. The first pass reads
  // them as complex values (its table is about as long as the data); the later
  // ones as the real parts, each twice, then the imaginary parts likewise.
  std::vector<double> Tw[4];
};

const SortPlan& SortPlanFor(int lg) {
  static std::atomic<const SortPlan*> cache[lgSortedMax + 1];
  static std::mutex mu;
  if (const SortPlan* p = cache[lg].load(std::memory_order_acquire)) return *p;
  std::lock_guard<std::mutex> lock(mu);
  if (const SortPlan* p = cache[lg].load(std::memory_order_acquire)) return *p;
  auto* p = new SortPlan;  // lives as long as the program
  // log2 of the radices, pass by pass, as measured fastest (16-point passes
  // run out of registers, and cost most as the first pass)
  static constexpr int kRadices[lgSortedMax + 1][4] = {{},        {},        {},        {},        {2, 2},
                                                       {2, 3},    {3, 3},    {4, 3},    {4, 4},    {3, 3, 3},
                                                       {3, 3, 4}, {3, 3, 3, 2}, {3, 3, 3, 3}, {4, 3, 3, 3}};
  int rest = lg;
  for (int q = 0; q < 4 && kRadices[lg][q] != 0; ++q) {
    const int r = kRadices[lg][q];
    p->LgRadix[p->Passes++] = r;
    if (rest > r) {  // twiddles of length 2^rest with radix 2^r
      const int64_t L = int64_t{1} << rest, R = int64_t{1} << r, m = L / R;
      std::vector<double>& t = p->Tw[q];
      const size_t half = 2 * static_cast<size_t>((R - 1) * m);
      t.resize(q == 0 ? half : 2 * half);
      for (int64_t k = 1; k < R; ++k)
        for (int64_t i = 0; i < m; ++i) {
          const size_t at = 2 * static_cast<size_t>((k - 1) * m + i);
          if (q == 0) {
            UnitRoot(k * i, L, t[at], t[at + 1]);
            continue;
          }
          UnitRoot(k * i, L, t[at], t[half + at]);
          t[at + 1] = t[at];
          t[half + at + 1] = t[half + at];
        }
    }
    rest -= r;
  }
  cache[lg].store(p, std::memory_order_release);
  return *p;
}

double* SideBuffer() {
  thread_local std::unique_ptr<double[]> side(new double[2 << lgSortedMax]);
  return side.get();
}

void SortedFft(const fftk::Kernels& K, bool Inv, int lg, double* x) {
  const SortPlan& p = SortPlanFor(lg);
  const int64_t n = int64_t{1} << lg;
  double* side = SideBuffer();
  K.SortFirst[Inv][p.LgRadix[0] - 2](side, x, n, p.Tw[0].data());
  const double* src = side;
  int64_t B = int64_t{1} << p.LgRadix[0];
  for (int q = 1; q < p.Passes; ++q) {
    // the passes alternate between the side buffer and x; the last writes x
    // (in place when it reads x)
    double* dst = (q == p.Passes - 1 || src == side) ? x : side;
    K.SortPass[Inv][p.LgRadix[q] - 2](dst, src, n, B, p.Tw[q].data());
    src = dst;
    B <<= p.LgRadix[q];
  }
}

// Samples of a transform in another block: Src[i] * F + Off.
struct ScaledSource {
  const double* Src;
  double F, Off;
};

void FftCore(int64_t M, bool Inv, double* x, const TProcessProgressEvent& Callback,
             const ScaledSource* From = nullptr) {
  const int lg = M >= 2 ? Log2(M) : 0;
  if (From != nullptr && (lg <= lgSwapList || (lg >= lgSortedMin && lg <= lgSortedMax))) {
    // no bit-reversal pass to take the copy in
    fftk::ScaledCopy(From->Src, From->F, From->Off, x, 2 * M);
    From = nullptr;
  }
  if (M < 2) return;
  const FftRun run{ActiveKernels(), Inv, lg, Callback};
  if (run.Lg >= lgSortedMin && run.Lg <= lgSortedMax) {
    SortedFft(run.K, Inv, run.Lg, x);
  } else {
    if (From != nullptr) {
      const int64_t Tiles = M >> 8, Chunk = 256;  // a tile is 256 values: a poll every 2^16
      const int Lanes = &run.K == fftk::Avx512Kernels() ? 8 : &run.K == fftk::Avx2Kernels() ? 4 : 0;
      for (int64_t t = 0; t < Tiles; t += Chunk) {
        fftk::BitReverseScaled(From->Src, From->F, From->Off, x, M, t, std::min(Tiles, t + Chunk), Lanes);
        Poll(Callback);
      }
    } else {
      BitReverse(x, M, Callback);
    }
    run.Run(x, M);
  }
  if (2 * M % 1024 == 0) Poll(Callback);
}

// ---------------------------------------------------------------- real transforms

// Separates the transform of the 2N samples seen as N complex values into the
// spectrum of the real samples (forward), or the reverse (inverse). Tw(k) gives
// e^(-pi j k / N) for 0 < k < N / 2 + 1.
template <class TwFn>
void RealPostProcess(int64_t N, bool Inv, double* x, const TProcessProgressEvent& Callback, TwFn&& Tw,
                     int64_t From = 1) {
  const double c2 = Inv ? 0.5 : -0.5;
  for (int64_t k = From; k < N - k; ++k) {
    if (((k - From) & (kAbortPollChunk - 1)) == 0) Poll(Callback);
    double wr, wi;
    Tw(k, wr, wi);
    if (Inv) wi = -wi;
    double* a = x + 2 * k;
    double* b = x + 2 * (N - k);
    const double h1r = (a[0] + b[0]) / 2, h1i = (a[1] - b[1]) / 2;
    const double h2r = -c2 * (a[1] + b[1]), h2i = c2 * (a[0] - b[0]);
    const double tr = wr * h2r - wi * h2i, ti = wr * h2i + wi * h2r;
    a[0] = h1r + tr;
    a[1] = h1i + ti;
    b[0] = h1r - tr;
    b[1] = -h1i + ti;
  }
  // The middle bin pairs with itself: its value is the conjugate (both ways).
  if (N >= 2 && N % 2 == 0) x[N + 1] = -x[N + 1];
}

void RealTransform(int64_t N, int32_t Sign, double* x, const TProcessProgressEvent& Callback, bool Fft,
                   const ScaledSource* From = nullptr) {
  const bool inv = Sign < 0;
  auto complexStep = [&] {
    if (Fft)
      FftCore(N, inv, x, Callback, From);
    else
      ComplexDFT(N, Sign, x, Callback);
  };
  auto post = [&] {
    if (Fft) {
      if (N < 4) {  // no pairs of bins to separate, only the middle one
        RealPostProcess(N, inv, x, Callback, [](int64_t, double& wr, double& wi) {
          wr = 1;
          wi = 0;
        });
        return;
      }
      // e^(-pi j k / N) are the first twiddles of the stage with quarter-length N / 2
      const int lg = Log2(N / 2);
      const StageTwiddles& t = TwiddlesFor(lg);
      if (lg <= lgPackedMaxL) {
        const double* p = t.Packed.data();
        const int64_t from = ActiveKernels().RealSplit[inv](x, N, p);
        RealPostProcess(
            N, inv, x, Callback,
            [p](int64_t k, double& wr, double& wi) {
              wr = p[2 * k];
              wi = p[2 * k + 1];
            },
            from);
      } else {
        const double* f = t.FineReal.data();
        const double* c = t.Coarse.data();
        int64_t from = 1;
        for (;;) {  // whole vectors in chunks, polling in between
          const int64_t end = from + kAbortPollChunk;
          from = ActiveKernels().RealSplitProduct[inv](x, N, f, c, lgFine, from, end);
          if (from < end) break;
          Poll(Callback);
        }
        RealPostProcess(
            N, inv, x, Callback,
            [f, c](int64_t k, double& wr, double& wi) {
              const double* a = f + 2 * (k & ((int64_t{1} << lgFine) - 1));
              const double* b = c + 2 * (k >> lgFine);
              wr = a[0] * b[0] - a[1] * b[1];
              wi = a[0] * b[1] + a[1] * b[0];
            },
            from);
      }
    } else {
      RealPostProcess(N, inv, x, Callback, [&](int64_t k, double& wr, double& wi) {
        const double a = kPi * static_cast<double>(k) / static_cast<double>(N);
        wr = std::cos(a);
        wi = -std::sin(a);
      });
    }
  };
  if (!inv) {
    complexStep();
    post();
    const double d0 = x[0], d1 = x[1];
    x[0] = d0 + d1;
    x[1] = d0 - d1;
  } else {
    const double d0 = x[0], d1 = x[1];
    x[0] = (d0 + d1) / 2;
    x[1] = (d0 - d1) / 2;
    post();
    complexStep();
  }
}

void CheckVector(const TZahlVector& Data, int64_t M) {
  if (M < 0 || static_cast<uint64_t>(Data.size()) < 2 * static_cast<uint64_t>(M)) throw EYDSystem(kErrShortVector);
}

const double kTaperFactor = (std::acos(-0.8) - std::acos(0.8)) / kPi;

}  // namespace

void fftk::UseKernelsForTesting(KernelChoice Choice) { gKernelChoice = Choice; }

// ---------------------------------------------------------------- public

int64_t FFTSizeFor(int64_t N) {
  if (N <= 1) return 1;
  if (N > (int64_t{1} << 56)) throw EYDSystem(kErrHugeSize);  // the doubled size would not fit
  int64_t p = 1;
  while (p < N) p <<= 1;
  const int64_t q = (10 * p) / N;
  return (q >= 11 && q <= 14) ? 2 * p : p;
}

bool IsPowerOfTwo(int64_t N) { return N >= 2 && (N & (N - 1)) == 0; }

void ComplexFFT(int64_t M, int32_t Sign, double* Data, const TProcessProgressEvent& Callback) {
  if (!IsPow2OrOne(M)) throw EYDSystem(kErrFftLength);
  CheckSign(Sign);
  FftCore(M, Sign < 0, Data, Callback);
}

void ComplexDFT(int64_t M, int32_t Sign, double* Data, const TProcessProgressEvent& Callback) {
  if (M < 1) throw EYDSystem(kErrDftLength);
  CheckSign(Sign);
  // e^(-+2 pi j m / M) for every m; n k is reduced modulo M, so no large angles.
  std::vector<double> tab(2 * M);
  for (int64_t m = 0; m < M; ++m) {
    UnitRoot(m, M, tab[2 * m], tab[2 * m + 1]);
    if (Sign < 0) tab[2 * m + 1] = -tab[2 * m + 1];
  }
  std::vector<double> out(2 * M, 0.0);
  for (int64_t k = 0; k < M; ++k) {
    if ((k & 1023) == 0) Poll(Callback);
    double sr = 0, si = 0;
    int64_t idx = 0;
    for (int64_t n = 0; n < M; ++n) {
      const double xr = Data[2 * n], xi = Data[2 * n + 1];
      const double wr = tab[2 * idx], wi = tab[2 * idx + 1];
      sr += xr * wr - xi * wi;
      si += xr * wi + xi * wr;
      idx += k;
      if (idx >= M) idx -= M;
    }
    out[2 * k] = sr;
    out[2 * k + 1] = si;
  }
  std::copy(out.begin(), out.end(), Data);
}

void RealFFT(int64_t N, int32_t Sign, double* Data, const TProcessProgressEvent& Callback) {
  if (!IsPow2OrOne(N)) throw EYDSystem(kErrFftLength);
  CheckSign(Sign);
  RealTransform(N, Sign, Data, Callback, true);
}

void RealFFTScaled(int64_t N, const double* Src, double Scale, double Offset, double* Data,
                   const TProcessProgressEvent& Callback) {
  if (!IsPow2OrOne(N)) throw EYDSystem(kErrFftLength);
  const ScaledSource From{Src, Scale, Offset};
  RealTransform(N, 1, Data, Callback, true, &From);
}

void RealDFT(int64_t N, int32_t Sign, double* Data, const TProcessProgressEvent& Callback) {
  if (N < 1) throw EYDSystem(kErrDftLength);
  CheckSign(Sign);
  RealTransform(N, Sign, Data, Callback, false);
}

void ComplexFFT(int64_t M, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback) {
  CheckVector(Data, M);
  ComplexFFT(M, Sign, Data.data(), Callback);
}

void ComplexDFT(int64_t M, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback) {
  CheckVector(Data, M);
  ComplexDFT(M, Sign, Data.data(), Callback);
}

void RealFFT(int64_t N, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback) {
  CheckVector(Data, N);
  RealFFT(N, Sign, Data.data(), Callback);
}

void RealDFT(int64_t N, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback) {
  CheckVector(Data, N);
  RealDFT(N, Sign, Data.data(), Callback);
}

// ---------------------------------------------------------------- windows

double WindowFunction(int32_t Code, double X) {
  switch (Code) {
    case win_Rectangular: return (X >= 0 && X <= 1) ? 1.0 : 0.0;
    case win_Hann: return (1 - std::cos(2 * kPi * X)) / 2;
    case win_Hamming: return 0.54 - 0.46 * std::cos(2 * kPi * X);
    case win_Blackman: return 0.42 - 0.5 * std::cos(2 * kPi * X) + 0.08 * std::cos(4 * kPi * X);
    default: return 1.0;
  }
}

double ApplyTaperFactor(double X) { return X / kTaperFactor; }

double WindowEdgeWeight(int32_t Side, int32_t Shape, double A, double B, double X) {
  if (Side == 2) throw EYDSystem(kErrWindowSide);
  if (Side != ws_Begin && Side != ws_End) return 1.0;
  bool cosine = Shape == we_Cosine && std::fabs(B - A) >= 1e-100;
  if (cosine && A > B) std::swap(A, B);
  if (Side == ws_Begin) {
    if (!cosine) return X < A ? 0.0 : 1.0;
    if (X <= A) return 0.0;
    if (X >= B) return 1.0;
    return CosineRamp(A, B, X);
  }
  if (!cosine) return X > A ? 0.0 : 1.0;
  if (X <= A) return 1.0;
  if (X >= B) return 0.0;
  return 1 - CosineRamp(A, B, X);
}

TRange WindowEdgeUnitRange(int32_t Side, int32_t Shape, double A, double B) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  if (Side == 2) throw EYDSystem(kErrWindowSide);
  if (Side != ws_Begin && Side != ws_End) return TRange{-Inf, Inf};
  if (std::isnan(A) || std::isnan(B)) return TRange{Inf, -Inf};
  const bool cosine = Shape == we_Cosine && std::fabs(B - A) >= 1e-100;
  // Hard: 1 from A on (rising) or up to A (falling); cosine: beyond the ramp.
  if (Side == ws_Begin) return TRange{cosine ? std::max(A, B) : A, Inf};
  return TRange{-Inf, cosine ? std::min(A, B) : A};
}

TRange WindowUnitRange(int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  if (std::isnan(A1) || std::isnan(A2) || std::isnan(B1) || std::isnan(B2)) return TRange{Inf, -Inf};
  const bool cosBegin = ShapeBegin == we_Cosine && std::fabs(A2 - A1) >= 1e-100;
  const bool cosEnd = ShapeEnd == we_Cosine && std::fabs(B2 - B1) >= 1e-100;
  if (A1 > A2) std::swap(A1, A2);
  if (B1 > B2) std::swap(B1, B2);
  return TRange{cosBegin ? A2 : A1, cosEnd ? B1 : B2};
}

}  // namespace kelo
