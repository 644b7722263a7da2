#include "curvedata/model/curve_array.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/abort.h"
#include "foundation/core/global.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

constexpr int32_t CurveArrayBlockVersion = 2;
constexpr int32_t CurvePenBlockVersion = 1;

// Hoare quicksort on the abscissa X[0..n), middle pivot, calling Swap(i, j)
// for every exchange. Recurses into the smaller part only, so the depth stays
// logarithmic whatever the data.
template <class SwapFn>
void QuickSortByAbscissa(double* X, int64_t Lo, int64_t Hi, SwapFn&& Swap) {
  while (Lo < Hi) {
    int64_t i = Lo, j = Hi;
    const double Pivot = X[(Lo + Hi) / 2];
    do {
      while (X[i] < Pivot) ++i;
      while (X[j] > Pivot) --j;
      if (i <= j) {
        if (i != j) {
          std::swap(X[i], X[j]);
          Swap(i, j);
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - Lo < Hi - i) {
      if (Lo < j) QuickSortByAbscissa(X, Lo, j, Swap);
      Lo = i;
    } else {
      if (i < Hi) QuickSortByAbscissa(X, i, Hi, Swap);
      Hi = j;
    }
  }
}

void SortShared(TCurveArrayRec& Abscissa, const std::vector<TCurveArrayRec*>& ValueArrays,
                bool Complex, int32_t ErrorCode) {
  const int32_t n = Abscissa.Count;
  if (n <= 1 || Abscissa.Data == nullptr) throw EYDSystem(ErrorCode);
  for (const TCurveArrayRec* V : ValueArrays)
    if (V != nullptr && (V->Count < n || V->Data == nullptr)) throw EYDSystem(ErrorCode);
  if (std::is_sorted(Abscissa.Data, Abscissa.Data + n)) return;
  const int width = Complex ? 2 : 1;
  QuickSortByAbscissa(Abscissa.Data, 0, n - 1, [&](int64_t i, int64_t j) {
    for (TCurveArrayRec* V : ValueArrays) {
      if (V == nullptr) continue;
      for (int k = 0; k < width; ++k) std::swap(V->Data[i * width + k], V->Data[j * width + k]);
    }
  });
}

constexpr size_t kHugeBlockBytes = size_t{16} << 20;
constexpr int64_t kReadPart = int64_t{4} << 20;
constexpr int64_t kReadAlignedBytes = int64_t{4} << 20;  // where AllocForWriting takes huge pages

}  // namespace

void ClearValueArray(TCurveArrayRec& Arr) {
  if (Arr.Data != nullptr && Arr.Count > 0) ZeroFillPolled(Arr.Data, static_cast<uint64_t>(Arr.ByteSize()));
}

void ReallocValueArray(TCurveArrayRec& Arr) {
  if (Arr.Count <= 0) {
    std::free(Arr.Data);
    Arr.Data = nullptr;
    Arr.Count = 0;
    return;
  }
  void* p = std::realloc(Arr.Data, static_cast<size_t>(Arr.ByteSize()));
  if (p == nullptr) {
    std::free(Arr.Data);
    Arr.Data = nullptr;
    Arr.Count = 0;
    throw Exception("Out of memory");
  }
  Arr.Data = static_cast<double*>(p);
}

void AllocZeroedValueArray(TCurveArrayRec& Arr) {
  // The old contents are not kept: a fresh zeroed block spares realloc's copy
  // and a separate clearing pass (large blocks come zeroed from the system).
  std::free(Arr.Data);
  Arr.Data = nullptr;
  if (Arr.Count <= 0) {
    Arr.Count = 0;
    return;
  }
  const size_t bytes = static_cast<size_t>(Arr.ByteSize());
  void* p = nullptr;
  if (bytes >= kHugeBlockBytes) {
    // Big result curves are written right away: huge pages (AllocForWriting)
    // make filling them cost a few hundred page faults instead of tens of thousands.
    p = AllocForWriting(bytes);
    if (p != nullptr) {
      try {
        ZeroFillPolled(p, bytes);  // an abort leaves no block, capacity 0
      } catch (...) {
        std::free(p);
        Arr.Count = 0;
        throw;
      }
    }
  } else {
    p = std::calloc(bytes, 1);
  }
  if (p == nullptr) {
    Arr.Count = 0;
    throw Exception("Out of memory");
  }
  Arr.Data = static_cast<double*>(p);
}

void AllocZeroedValueArrayLazily(TCurveArrayRec& Arr) {
  std::free(Arr.Data);
  Arr.Data = nullptr;
  if (Arr.Count <= 0) {
    Arr.Count = 0;
    return;
  }
  // Big blocks are fresh mappings of zero pages: calloc does not clear them.
  Arr.Data = static_cast<double*>(std::calloc(static_cast<size_t>(Arr.ByteSize()), 1));
  if (Arr.Data == nullptr) {
    Arr.Count = 0;
    throw Exception("Out of memory");
  }
}

void AllocValueArrayForOverwrite(TCurveArrayRec& Arr, int64_t OldBytes) {
  if (Arr.Data != nullptr && Arr.Count > 0 && OldBytes == Arr.ByteSize()) return;
  std::free(Arr.Data);
  Arr.Data = nullptr;
  if (Arr.Count <= 0) {
    Arr.Count = 0;
    return;
  }
  // Written whole right away and transformed: cache-line aligned (the FFT's
  // wide loads would straddle lines) and, from a few MB on, on huge pages.
  void* p = AllocForWriting(static_cast<size_t>(Arr.ByteSize()));
  if (p == nullptr) {
    Arr.Count = 0;
    throw Exception("Out of memory");
  }
  Arr.Data = static_cast<double*>(p);
}

void ZeroValueArrayFrom(TCurveArrayRec& Arr, int32_t From) {
  if (Arr.Shared || Arr.Data == nullptr || From >= Arr.Count) return;
  From = std::max(From, 0);
  const int64_t W = Arr.IsComplex ? 2 : 1;
  std::memset(Arr.Data + W * From, 0, static_cast<size_t>(W * (int64_t{Arr.Count} - From)) * sizeof(double));
}

void FreeValueArray(TCurveArrayRec& Arr) {
  if (!Arr.Shared) std::free(Arr.Data);
  Arr.Data = nullptr;
  Arr.Count = 0;
  Arr.Shared = false;
}

void ReleaseValueArray(TCurveArrayRec& Arr) {
  if (!Arr.Shared && Arr.Data != nullptr) {
    struct FreeBlock {
      void operator()(double* P) const { std::free(P); }
    };
    const uint64_t Bytes = static_cast<uint64_t>(std::max<int64_t>(Arr.ByteSize(), 0));
    std::unique_ptr<double, FreeBlock> Block(Arr.Data);
    Arr.Data = nullptr;
    try {
      ReleaseInBackground(std::move(Block), Bytes);
    } catch (...) {
      // No memory to hand it over: Block (if it is still held) frees it here.
    }
  }
  FreeValueArray(Arr);
}

double TAbscissaLine::At(int64_t I) const { return Start + static_cast<double>(I) * Step; }

TAbscissaLine AbscissaLineOf(const double* X) { return {X[0], X[1] - X[0]}; }

namespace {

// Whether X[First..Last] lie on the line, bit for bit, a point at a time.
bool onLine(const double* X, int32_t First, int32_t Last) {
  const TAbscissaLine L = AbscissaLineOf(X);
  for (int32_t i = First; i <= Last; ++i) {
    const double P = L.At(i);
    if (std::memcmp(&P, X + i, sizeof P) != 0) return false;
  }
  return true;
}

}  // namespace

#if defined(__SSE2__)
namespace {

// Two steps per instruction; maxpd / minpd keep the running value exactly
// where the comparisons of AbscissaStepsOf do (a NaN step changes nothing),
// and the scaled abscissa is rounded as X[i] * Stretch + Shift rounds it.
template <bool Scaled, bool FindOrder>
TAbscissaSteps stepsSse2(const double* X, int32_t First, int32_t Last, double St, double Sh) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  const __m128d st = _mm_set1_pd(St), sh = _mm_set1_pd(Sh), zero = _mm_setzero_pd(), inf = _mm_set1_pd(Inf);
  auto raw = [&](int32_t i) { return _mm_loadu_pd(X + i); };
  auto at = [&](__m128d v) { return Scaled ? _mm_add_pd(_mm_mul_pd(v, st), sh) : v; };
  auto one = [&](int32_t i) { return Scaled ? X[i] * St + Sh : X[i]; };
  bool Descending = FindOrder && X[First + 1] < X[First];
  bool Ordered = FindOrder && X[First + 1] >= X[First];
  __m128d mx0 = _mm_set1_pd(one(First + 1) - one(First)), mx1 = mx0;
  __m128d mn0 = inf, mn1 = inf, down = _mm_setzero_pd(), unordered = _mm_setzero_pd();
  auto take = [&](__m128d hi, __m128d lo, __m128d& mx, __m128d& mn) {
    if (FindOrder) {
      down = _mm_or_pd(down, _mm_cmplt_pd(hi, lo));
      unordered = _mm_or_pd(unordered, _mm_cmpnge_pd(_mm_sub_pd(hi, lo), zero));
    }
    const __m128d d = _mm_sub_pd(at(hi), at(lo));
    mx = _mm_max_pd(d, mx);
    const __m128d pos = _mm_cmpgt_pd(d, zero);
    mn = _mm_min_pd(_mm_or_pd(_mm_and_pd(pos, d), _mm_andnot_pd(pos, inf)), mn);
  };
  int32_t i = First + 2;
  for (; i + 3 <= Last; i += 4) {
    take(raw(i), raw(i - 1), mx0, mn0);
    take(raw(i + 2), raw(i + 1), mx1, mn1);
  }
  alignas(16) double a[2], b[2], c[2], d[2];
  _mm_store_pd(a, mx0);
  _mm_store_pd(b, mx1);
  _mm_store_pd(c, mn0);
  _mm_store_pd(d, mn1);
  double Mx = std::max(std::max(a[0], a[1]), std::max(b[0], b[1]));
  double Mn = std::min(std::min(c[0], c[1]), std::min(d[0], d[1]));
  for (; i <= Last; ++i) {
    const double D = one(i) - one(i - 1);
    Mx = D > Mx ? D : Mx;
    Mn = (D > 0.0 && D < Mn) ? D : Mn;
    if (FindOrder && X[i] < X[i - 1]) Descending = true;
    if (FindOrder && !(X[i] - X[i - 1] >= 0.0)) Ordered = false;
  }
  if (FindOrder && _mm_movemask_pd(down) != 0) Descending = true;
  if (FindOrder && _mm_movemask_pd(unordered) != 0) Ordered = false;
  return {Mx, Mn, Descending, Ordered};
}

}  // namespace
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELO_STEPS_AVX2 1
#include <immintrin.h>
namespace {

// The same as stepsSse2, four steps per instruction. Without FMA the scaled
// abscissa rounds as it does there.
template <bool Scaled>
__attribute__((target("avx2"))) inline __m256d scaledAt(const double* X, int32_t i, __m256d St, __m256d Sh) {
  const __m256d v = _mm256_loadu_pd(X + i);
  return Scaled ? _mm256_add_pd(_mm256_mul_pd(v, St), Sh) : v;
}

// The running results of stepsAvx2 and the steps X[i .. i + 7] - X[i - 1 .. i + 6] taken into them.
template <bool Scaled, bool FindOrder, bool FindLine = false>
struct TStepsAvx2 {
  __m256d st, sh, zero, inf, mx0, mx1, mn0, mn1, down, unordered;
  __m256d lineStart, lineStep;
  __m256i offLine;  // lanes where some X[i] is not the line's point
  __attribute__((target("avx2"))) inline void Eight(const double* X, int32_t i) {
    // a page ahead: the processor's own prefetch stops at every page boundary;
    // non-temporal, so that a long abscissa scanned once does not push the
    // values a transform reads next out of the caches
    _mm_prefetch(reinterpret_cast<const char*>(X + i + 512), _MM_HINT_NTA);
    const __m256d d0 = _mm256_sub_pd(scaledAt<Scaled>(X, i, st, sh), scaledAt<Scaled>(X, i - 1, st, sh));
    const __m256d d1 = _mm256_sub_pd(scaledAt<Scaled>(X, i + 4, st, sh), scaledAt<Scaled>(X, i + 3, st, sh));
    if (FindOrder && !Scaled) {
      // the raw steps tell the order themselves; a descent is looked for only where some step
      // is no number >= 0 (below)
      unordered = _mm256_or_pd(unordered, _mm256_or_pd(_mm256_cmp_pd(d0, zero, _CMP_NGE_UQ),
                                                       _mm256_cmp_pd(d1, zero, _CMP_NGE_UQ)));
      if constexpr (FindLine) {
        // the line's points i .. i + 7, each bit for bit against X[i]
        const __m256d k0 = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(i)), _mm256_set_pd(3, 2, 1, 0));
        const __m256d k1 = _mm256_add_pd(k0, _mm256_set1_pd(4.0));
        const __m256d p0 = _mm256_add_pd(lineStart, _mm256_mul_pd(k0, lineStep));
        const __m256d p1 = _mm256_add_pd(lineStart, _mm256_mul_pd(k1, lineStep));
        const __m256i e0 = _mm256_cmpeq_epi64(_mm256_castpd_si256(p0), _mm256_castpd_si256(_mm256_loadu_pd(X + i)));
        const __m256i e1 = _mm256_cmpeq_epi64(_mm256_castpd_si256(p1), _mm256_castpd_si256(_mm256_loadu_pd(X + i + 4)));
        offLine = _mm256_or_si256(offLine, _mm256_xor_si256(_mm256_and_si256(e0, e1), _mm256_set1_epi64x(-1)));
      }
    } else if (FindOrder) {
      const __m256d h0 = _mm256_loadu_pd(X + i), l0 = _mm256_loadu_pd(X + i - 1);
      const __m256d h1 = _mm256_loadu_pd(X + i + 4), l1 = _mm256_loadu_pd(X + i + 3);
      down = _mm256_or_pd(down, _mm256_cmp_pd(h0, l0, _CMP_LT_OQ));
      down = _mm256_or_pd(down, _mm256_cmp_pd(h1, l1, _CMP_LT_OQ));
      unordered = _mm256_or_pd(unordered, _mm256_cmp_pd(_mm256_sub_pd(h0, l0), zero, _CMP_NGE_UQ));
      unordered = _mm256_or_pd(unordered, _mm256_cmp_pd(_mm256_sub_pd(h1, l1), zero, _CMP_NGE_UQ));
    }
    // max keeps its second operand when the step is NaN; a NaN or non-positive
    // step offers infinity to the minimum
    mx0 = _mm256_max_pd(d0, mx0);
    mx1 = _mm256_max_pd(d1, mx1);
    mn0 = _mm256_min_pd(_mm256_blendv_pd(inf, d0, _mm256_cmp_pd(d0, zero, _CMP_GT_OQ)), mn0);
    mn1 = _mm256_min_pd(_mm256_blendv_pd(inf, d1, _mm256_cmp_pd(d1, zero, _CMP_GT_OQ)), mn1);
  }
};

template <bool Scaled, bool FindOrder, bool FindLine = false>
__attribute__((target("avx2"))) TAbscissaSteps stepsAvx2(const double* X, int32_t First, int32_t Last, double St,
                                                         double Sh) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  const __m256d zero = _mm256_setzero_pd(), inf = _mm256_set1_pd(Inf);
  const double D0 = Scaled ? (X[First + 1] * St + Sh) - (X[First] * St + Sh) : X[First + 1] - X[First];
  bool Descending = FindOrder && X[First + 1] < X[First];
  bool Ordered = FindOrder && X[First + 1] >= X[First];
  const __m256d d0 = _mm256_set1_pd(D0);
  const TAbscissaLine Line = FindLine ? AbscissaLineOf(X) : TAbscissaLine{};
  TStepsAvx2<Scaled, FindOrder, FindLine> S{_mm256_set1_pd(St), _mm256_set1_pd(Sh),
                                            zero,                inf,
                                            d0,                  d0,
                                            inf,                 inf,
                                            zero,                zero,
                                            _mm256_set1_pd(Line.Start), _mm256_set1_pd(Line.Step),
                                            _mm256_setzero_si256()};
  int32_t i = First + 2;
  // Four quarters of the steps read side by side: a single stream from memory
  // keeps too few lines under way to reach its speed. The results do not
  // depend on the order of the steps.
  const int32_t Quarter = (Last - i + 1) / 32 * 8;
  for (int32_t k = 0; k < Quarter; k += 8) {
    S.Eight(X, i + k);
    S.Eight(X, i + Quarter + k);
    S.Eight(X, i + 2 * Quarter + k);
    S.Eight(X, i + 3 * Quarter + k);
  }
  i += 4 * Quarter;
  for (; i + 7 <= Last; i += 8) S.Eight(X, i);
  const __m256d mx0 = S.mx0, mx1 = S.mx1, mn0 = S.mn0, mn1 = S.mn1, down = S.down, unordered = S.unordered;
  alignas(32) double a[4], b[4], c[4], d[4];
  _mm256_store_pd(a, mx0);
  _mm256_store_pd(b, mx1);
  _mm256_store_pd(c, mn0);
  _mm256_store_pd(d, mn1);
  double Mx = a[0], Mn = c[0];
  for (int k = 0; k < 4; ++k) {
    Mx = std::max({Mx, a[k], b[k]});
    Mn = std::min({Mn, c[k], d[k]});
  }
  const int32_t Tail = i;  // the points the blocks left: the first two and these
  for (; i <= Last; ++i) {
    const double D = Scaled ? (X[i] * St + Sh) - (X[i - 1] * St + Sh) : X[i] - X[i - 1];
    Mx = D > Mx ? D : Mx;
    Mn = (D > 0.0 && D < Mn) ? D : Mn;
    if (FindOrder && X[i] < X[i - 1]) Descending = true;
    if (FindOrder && !(X[i] - X[i - 1] >= 0.0)) Ordered = false;
  }
  if (FindOrder && _mm256_movemask_pd(down) != 0) Descending = true;
  if (FindOrder && _mm256_movemask_pd(unordered) != 0) {
    Ordered = false;
    if (!Scaled && !Descending) Descending = !std::is_sorted(X + First, X + Last + 1);
  }
  bool OnLine = false;
  if constexpr (FindLine) {
    OnLine = Ordered && _mm256_testz_si256(S.offLine, S.offLine) && onLine(X, First, First + 1) &&
             onLine(X, Tail, Last);
  }
  return {Mx, Mn, Descending, Ordered, OnLine};
}

std::atomic<bool> gUseAvx2{__builtin_cpu_supports("avx2") != 0};

}  // namespace
#endif

void UseWideAbscissaSteps(bool On) {
#if defined(KELO_STEPS_AVX2)
  gUseAvx2 = On && __builtin_cpu_supports("avx2");
#else
  (void)On;
#endif
}

TAbscissaSteps AbscissaSteps(const double* X, int32_t First, int32_t Last, bool Scaled, double Stretch, double Shift,
                             bool FindOrder) {
#if defined(KELO_STEPS_AVX2)
  if (gUseAvx2.load(std::memory_order_relaxed)) {
    if (Scaled)
      return FindOrder ? stepsAvx2<true, true>(X, First, Last, Stretch, Shift)
                       : stepsAvx2<true, false>(X, First, Last, Stretch, Shift);
    return FindOrder ? stepsAvx2<false, true, true>(X, First, Last, 1.0, 0.0)
                     : stepsAvx2<false, false>(X, First, Last, 1.0, 0.0);
  }
#endif
#if defined(__SSE2__)
  if (Scaled)
    return FindOrder ? stepsSse2<true, true>(X, First, Last, Stretch, Shift)
                     : stepsSse2<true, false>(X, First, Last, Stretch, Shift);
  if (!FindOrder) return stepsSse2<false, false>(X, First, Last, 1.0, 0.0);
  TAbscissaSteps S = stepsSse2<false, true>(X, First, Last, 1.0, 0.0);
#else
  TAbscissaSteps S = Scaled ? AbscissaStepsOf([&](int32_t i) { return X[i] * Stretch + Shift; }, First, Last)
                            : AbscissaStepsOf([&](int32_t i) { return X[i]; }, First, Last);
  if (!FindOrder) return S;
  S.Descending = !std::is_sorted(X + First, X + Last + 1);
  S.Ordered = true;
  for (int32_t i = First + 1; i <= Last; ++i)
    if (!(X[i] - X[i - 1] >= 0.0)) S.Ordered = false;
  if (Scaled) return S;
#endif
  S.OnLine = S.Ordered && onLine(X, First, Last);
  return S;
}

bool SortCurvePoints(int32_t Count, TCurveArrayRec& Abscissa, TCurveArrayRec& Values) {
  Count = std::min({Count, Abscissa.Count, Values.Count});
  if (Count <= 1 || Abscissa.Data == nullptr || Values.Data == nullptr) return false;
  // Engines mostly hand over points in order: skip the sort then.
  if (std::is_sorted(Abscissa.Data, Abscissa.Data + Count)) return false;
  const int width = Values.IsComplex ? 2 : 1;
  double* V = Values.Data;
  QuickSortByAbscissa(Abscissa.Data, 0, Count - 1, [&](int64_t i, int64_t j) {
    for (int k = 0; k < width; ++k) std::swap(V[i * width + k], V[j * width + k]);
  });
  return true;
}

void SortSharedAbscissaReal(TCurveArrayRec& Abscissa, const std::vector<TCurveArrayRec*>& ValueArrays) {
  SortShared(Abscissa, ValueArrays, false, 1877);
}

void SortSharedAbscissaComplex(TCurveArrayRec& Abscissa,
                               const std::vector<TCurveArrayRec*>& ValueArrays) {
  SortShared(Abscissa, ValueArrays, true, 1910);
}

void WriteCurveArray(const TCurveArrayRec& Arr, TQStreamer& Streamer) {
  Streamer.WriteBlockBegin(CurveArrayBlockVersion);
  Streamer.WriteInteger(Arr.Count);
  Streamer.WriteBoolean(Arr.Shared);
  Streamer.WriteBoolean(Arr.IsComplex);
  Streamer.WriteBoolean(Arr.ContinuousPhase);
  if (Arr.Count > 0 && !Arr.Shared) {
    if (Arr.Data != nullptr) {
      Streamer.WriteBufferRef(Arr.Data, Arr.ByteSize());
    } else {
      // A descriptor without block still stores its (zero) elements.
      std::vector<uint8_t> zeros(static_cast<size_t>(Arr.ByteSize()), 0);
      Streamer.WriteBuffer(zeros.data(), Arr.ByteSize());
    }
  }
  Streamer.WriteBlockEnd();
}

void ReadCurveArray(TQStreamer& Streamer, TCurveArrayRec& Arr) {
  Arr = TCurveArrayRec{};
  const int32_t v = Streamer.ReadBlockBegin(CurveArrayBlockVersion);
  int32_t Capacity = 0;
  bool Shared = false, IsComplex = false, Continuous = false;
  ReadFieldRun(Streamer, v, [&](auto& R) {
    R.Read(Capacity);
    R.Read(Shared);
    R.Read(IsComplex);
    R.Read(Continuous, 2, 0);
  });
  if (Capacity < 0) RaiseStreamReadError();
  TCurveArrayRec R;
  R.Shared = Shared;
  R.IsComplex = IsComplex;
  R.ContinuousPhase = Continuous;
  R.Count = Capacity;
  if (Capacity > 0 && !Shared) {
    const int64_t Bytes = R.ByteSize();
    Streamer.CheckReadable(Bytes);
    // Huge pages for big blocks: a project's long curves are copied in at a
    // fraction of the page faults, in parts between abort polls. Short ones
    // come from malloc as they are: an aligned block costs the allocator a
    // split and a merge, which a list of many short curves pays for each.
    R.Data = static_cast<double*>(Bytes < kReadAlignedBytes ? std::malloc(static_cast<size_t>(Bytes))
                                                           : AllocForWriting(static_cast<size_t>(Bytes)));
    if (R.Data == nullptr) throw Exception("Out of memory");
    try {
      auto* to = reinterpret_cast<uint8_t*>(R.Data);
      for (int64_t at = 0; at < Bytes;) {
        PollAbort();
        const int64_t n = std::min(kReadPart, Bytes - at);
        Streamer.ReadBuffer(to + at, n);
        at += n;
      }
    } catch (...) {
      std::free(R.Data);
      throw;
    }
  }
  Arr = R;
  try {
    Streamer.ReadBlockEnd();
  } catch (...) {
    if (!Arr.Shared) std::free(Arr.Data);
    Arr = TCurveArrayRec{};
    throw;
  }
}

void WriteCurvePen(const TCurvePenRec& Pen, TQStreamer& Streamer) {
  Streamer.WriteBlockBegin(CurvePenBlockVersion);
  Streamer.WriteReserved(4);
  Streamer.WriteInteger(Pen.Number);
  Streamer.WriteBoolean(Pen.SolidLine);
  Streamer.WriteEnum(Pen.LayoutKind);
  Streamer.WriteBoolean(Pen.Hidden);
  Streamer.WriteBlockEnd();
}

void ReadCurvePen(TQStreamer& Streamer, TCurvePenRec& Pen) {
  const int32_t v = Streamer.ReadBlockBegin(CurvePenBlockVersion);
  ReadFieldRun(Streamer, v, [&](auto& R) {
    R.Skip(4);
    R.Read(Pen.Number);
    R.Read(Pen.SolidLine);
    R.Read(Pen.LayoutKind);
    R.Read(Pen.Hidden);
  });
  Streamer.ReadBlockEnd();
}

}  // namespace kelo
