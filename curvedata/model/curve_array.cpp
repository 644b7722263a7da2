#include "curvedata/model/curve_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/core/abort.h"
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

constexpr size_t kHugePageBytes = size_t{2} << 20;
constexpr size_t kHugeBlockBytes = size_t{16} << 20;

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
    // Big result curves are written right away: ask for huge pages so that
    // filling them costs a few hundred page faults instead of tens of thousands.
    const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    p = std::aligned_alloc(kHugePageBytes, rounded);
    if (p != nullptr) {
      madvise(p, rounded, MADV_HUGEPAGE);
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

void AllocValueArrayForOverwrite(TCurveArrayRec& Arr, int64_t OldBytes) {
  if (Arr.Data != nullptr && Arr.Count > 0 && OldBytes == Arr.ByteSize()) return;
  std::free(Arr.Data);
  Arr.Data = nullptr;
  if (Arr.Count <= 0) {
    Arr.Count = 0;
    return;
  }
  const size_t bytes = static_cast<size_t>(Arr.ByteSize());
  void* p = nullptr;
  if (bytes >= kHugeBlockBytes) {
    const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    p = std::aligned_alloc(kHugePageBytes, rounded);
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
  } else {
    p = std::malloc(bytes);
  }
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
      Streamer.WriteBuffer(Arr.Data, Arr.ByteSize());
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
  Streamer.ReadBlockBegin(CurveArrayBlockVersion);
  int32_t Capacity = 0;
  bool Shared = false, IsComplex = false, Continuous = false;
  Streamer.ReadInteger(Capacity);
  Streamer.ReadBoolean(Shared);
  Streamer.ReadBoolean(IsComplex);
  Streamer.ReadBoolean(Continuous, 2, 0);
  if (Capacity < 0) RaiseStreamReadError();
  TCurveArrayRec R;
  R.Shared = Shared;
  R.IsComplex = IsComplex;
  R.ContinuousPhase = Continuous;
  R.Count = Capacity;
  if (Capacity > 0 && !Shared) {
    const int64_t Bytes = R.ByteSize();
    Streamer.CheckReadable(Bytes);
    void* p = std::malloc(static_cast<size_t>(Bytes));
    if (p == nullptr) throw Exception("Out of memory");
    R.Data = static_cast<double*>(p);
    try {
      Streamer.ReadBuffer(R.Data, Bytes);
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
  Streamer.ReadBlockBegin(CurvePenBlockVersion);
  Streamer.SkipReserved(4);
  Streamer.ReadInteger(Pen.Number);
  Streamer.ReadBoolean(Pen.SolidLine);
  Streamer.ReadEnum(Pen.LayoutKind);
  Streamer.ReadBoolean(Pen.Hidden);
  Streamer.ReadBlockEnd();
}

}  // namespace kelo
