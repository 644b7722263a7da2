/*
 * Collects the memory blocks of many curves and frees them in one go. ReleaseListArrays strips
 * each curve through ReleaseCurveArrays into one batch, then hands the batch over. A block has one
 * owner at a time: the array, the batch, or the holder passed to the releasing thread.
 */
#include "curvedata/model/release_arrays.h"

#include <algorithm>
#include <cstdlib>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_array.h"
#include "curvedata/model/curve_list.h"
#include "foundation/core/global.h"

namespace kelo {

TValueArrayBatch::~TValueArrayBatch() {
  for (double* B : Blocks_) std::free(B);
}

void TValueArrayBatch::Take(TCurveArrayRec& Arr) noexcept {
  if (!Arr.Shared && Arr.Data != nullptr) {
    try {
      Blocks_.push_back(Arr.Data);
      Bytes_ += static_cast<uint64_t>(std::max<int64_t>(Arr.ByteSize(), 0));
      // Cleared only after push_back has succeeded, so FreeValueArray below finds the block just
      // when the batch did not take it.
      Arr.Data = nullptr;
    } catch (...) {
      // No room in the batch: FreeValueArray frees it here.
    }
  }
  FreeValueArray(Arr);
}

void TValueArrayBatch::Release() noexcept {
  struct TBlocks {
    std::vector<double*> List;
    explicit TBlocks(std::vector<double*>&& L) : List(std::move(L)) {}
    // Moving empties the source's list, so just the last holder frees the blocks.
    TBlocks(TBlocks&&) = default;
    ~TBlocks() {
      for (double* B : List) std::free(B);
    }
  };
  const uint64_t Bytes = Bytes_;
  Bytes_ = 0;
  try {
    ReleaseInBackground(TBlocks(std::move(Blocks_)), Bytes);
  } catch (...) {
    // No memory to hand them over: the holder freed them here.
  }
  Blocks_.clear();
}

void ReleaseCurveArrays(TCurveDataBase& Curve, TValueArrayBatch& Batch) noexcept {
  Curve.AbscissaChanged();
  Curve.Count = 0;
  Curve.XRange = TRange{};
  Batch.Take(Curve.Values);
  if (Curve.Abscissa.Shared) {
    Curve.Abscissa.Data = nullptr;
    Curve.Abscissa.Count = 0;
  } else {
    Batch.Take(Curve.Abscissa);
  }
}

void ReleaseListArrays(TCurveDataListBase& List) {
  TGlobalLockGuard Lock;
  TValueArrayBatch Batch;
  for (TCurveDataGraph* C : List.Curves) ReleaseCurveArrays(*C, Batch);
  // Taken after the curves have dropped their pointers to it.
  Batch.Take(List.SharedAbscissa);
  Batch.Release();
}

}  // namespace kelo
