#pragma once
// Handing many curve-sized blocks back at once: a dropped list of hundreds of
// long curves, or the working vectors of a list job, go to the releasing
// thread together (see ReleaseInBackground) and do not hold up a stop.
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/core/abort.h"

namespace kelo {

struct TCurveArrayRec;
class TCurveDataBase;
class TCurveDataListBase;

// Blocks of many arrays, freed together: many blocks of a megabyte each cost
// as much to hand back as one big one.
class TValueArrayBatch {
 public:
  TValueArrayBatch() = default;
  ~TValueArrayBatch();
  TValueArrayBatch(const TValueArrayBatch&) = delete;
  TValueArrayBatch& operator=(const TValueArrayBatch&) = delete;
  // Takes the array's own block (the descriptor is emptied as FreeValueArray does).
  void Take(TCurveArrayRec& Arr) noexcept;
  // Frees what was taken, on the releasing thread when it is big.
  void Release() noexcept;

 private:
  std::vector<double*> Blocks_;
  uint64_t Bytes_ = 0;
};

// Hands the curve's own blocks to Batch; the curve is left without points (a
// shared abscissa is only let go of, the curve still marked as sharing it).
void ReleaseCurveArrays(TCurveDataBase& Curve, TValueArrayBatch& Batch) noexcept;
// Leaves every curve of the list without points and hands all blocks (the
// shared abscissa too) back at once; the curves stay and can be filled again.
void ReleaseListArrays(TCurveDataListBase& List);

// Frees one vector's block, on the releasing thread when it is big.
template <class V>
void ReleaseVectorInBackground(V&& Vec) noexcept {
  const uint64_t Bytes = Vec.capacity() * sizeof(typename std::decay_t<V>::value_type);
  try {
    ReleaseInBackground(std::move(Vec), Bytes);
  } catch (...) {
    // No memory to hand it over: it was freed here.
  }
}

// Frees the vectors of Vecs (left empty) as one block of their summed size.
template <class V>
void ReleaseVectorsInBackground(std::vector<V>& Vecs) noexcept {
  uint64_t Bytes = 0;
  for (const V& Vec : Vecs) Bytes += Vec.capacity() * sizeof(typename V::value_type);
  try {
    ReleaseInBackground(std::move(Vecs), Bytes);
  } catch (...) {
    // No memory to hand them over: they were freed here.
  }
  Vecs.clear();
}

// Hands the vectors it watches to ReleaseVectorsInBackground when it goes (a
// job's work vectors, at its end or when it is stopped).
template <class V>
class TReleaseOnExit {
 public:
  TReleaseOnExit(std::initializer_list<V*> Watched) : Watched_(Watched) {}
  ~TReleaseOnExit() {
    std::vector<V> All;
    try {
      All.reserve(Watched_.size());
      for (V* P : Watched_) All.push_back(std::move(*P));
    } catch (...) {
      // What was not taken is freed by its owner.
    }
    ReleaseVectorsInBackground(All);
  }
  TReleaseOnExit(const TReleaseOnExit&) = delete;
  TReleaseOnExit& operator=(const TReleaseOnExit&) = delete;

 private:
  std::vector<V*> Watched_;
};

}  // namespace kelo
