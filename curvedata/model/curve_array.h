#pragma once
// The descriptor of one curve array (abscissa or values), its stored block and
// the point sorting shared by curves and curve lists; the stored pen block of a
// graph curve.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace kelo {

class TQStreamer;

// One curve array. Elements are doubles, or (re, im) pairs when IsComplex.
// The descriptor does not own its block by itself: the curve (or list) that
// holds it frees it unless Shared.
struct TCurveArrayRec {
  int32_t Count = 0;             // capacity in elements; 0 means no block
  bool Shared = false;           // the block belongs to another owner
  bool ContinuousPhase = false;  // complex values held as (magnitude, phase in degrees)
  bool IsComplex = false;        // 16 bytes per element instead of 8
  double* Data = nullptr;        // Count elements

  int32_t ElementSize() const { return IsComplex ? 16 : 8; }
  int64_t ByteSize() const { return Count > 0 ? int64_t{Count} * ElementSize() : 0; }
};

// Zeroes the block (capacity x element size bytes), when there is one. Big
// blocks are zeroed in chunks with abort checks (see TAbortScope).
void ClearValueArray(TCurveArrayRec& Arr);
// Reallocates the block to the capacity (0 or less releases it; the capacity
// becomes 0). Existing elements are kept up to the new size; new ones are not
// zeroed. On failure the block is released, the capacity becomes 0 and
// "Out of memory" is raised.
void ReallocValueArray(TCurveArrayRec& Arr);
// Replaces an own block by a zeroed one of Arr.Count elements (contents
// dropped). An abort while a big block is zeroed leaves none (capacity 0).
void AllocZeroedValueArray(TCurveArrayRec& Arr);
// The same for a writer that fills the block slowly, point by point: the
// system hands out zeroed pages as they are first written, so the block costs
// no pass of its own (and no wait for huge pages) up front.
void AllocZeroedValueArrayLazily(TCurveArrayRec& Arr);
// For a writer that fills the whole block itself: keeps an own block of
// OldBytes when that is the size Arr.Count elements need, else replaces it by
// a block whose contents are unspecified. "Out of memory" leaves capacity 0.
void AllocValueArrayForOverwrite(TCurveArrayRec& Arr, int64_t OldBytes);
// Zeroes the elements From .. capacity-1 of an own block (no abort checks).
void ZeroValueArrayFrom(TCurveArrayRec& Arr, int32_t From);
// Releases the block of an array that is not shared and empties the descriptor.
void FreeValueArray(TCurveArrayRec& Arr);
// The same, a big block freed on the releasing thread (see ReleaseInBackground):
// for blocks dropped on the way out of an aborted job.
void ReleaseValueArray(TCurveArrayRec& Arr);

// Step statistics of an abscissa over points First..Last (First < Last): the
// largest step, and the smallest positive step from the second interval on
// (infinity if none); a NaN step changes neither. Descending: some X[i] <
// X[i-1] (the order std::is_sorted checks), found only where asked for.
struct TAbscissaSteps {
  double Max = 0.0;
  double Min = 0.0;
  bool Descending = false;
  // Found along with Descending: every step X[i] - X[i-1] is a number >= 0 (so no NaN, nor
  // two equal infinities, which a step cannot measure).
  bool Ordered = false;
  // Found along with Descending on raw abscissae: every X[i] of First..Last is, bit for bit,
  // the point AbscissaLineAt(X, i) of the line through X[0] and X[1] (an abscissa written as
  // Start + i * Step reads so); interpolation can then compute its abscissae.
  bool OnLine = false;
};
// Point I of the line through X[0] and X[1] as the scan checks it: X[0] + I * (X[1] - X[0]),
// the product and the sum rounded apart.
struct TAbscissaLine {
  double Start = 0.0, Step = 0.0;
  double At(int64_t I) const;
};
TAbscissaLine AbscissaLineOf(const double* X);
// X(i) gives abscissa i; four running extremes keep the loop from waiting on
// itself. Descending is not looked for.
template <typename XAt>
TAbscissaSteps AbscissaStepsOf(const XAt& X, int32_t First, int32_t Last) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  double Mx[4] = {X(First + 1) - X(First), -Inf, -Inf, -Inf};
  double Mn[4] = {Inf, Inf, Inf, Inf};
  auto take = [&](int32_t Slot, double D) {
    Mx[Slot] = D > Mx[Slot] ? D : Mx[Slot];
    Mn[Slot] = (D > 0.0 && D < Mn[Slot]) ? D : Mn[Slot];
  };
  int32_t i = First + 2;
  for (; i + 3 <= Last; i += 4) {
    take(0, X(i) - X(i - 1));
    take(1, X(i + 1) - X(i));
    take(2, X(i + 2) - X(i + 1));
    take(3, X(i + 3) - X(i + 2));
  }
  for (; i <= Last; ++i) take(0, X(i) - X(i - 1));
  return {std::max(std::max(Mx[0], Mx[1]), std::max(Mx[2], Mx[3])),
          std::min(std::min(Mn[0], Mn[1]), std::min(Mn[2], Mn[3])), false};
}
// The same straight from a block, each abscissa taken as X[i] * Stretch + Shift
// when Scaled, with the same results; with FindOrder Descending and Ordered
// (of the stored X) are found too, and unless Scaled OnLine (X[0] and X[1] must
// exist, as they do where X is the curve's block).
TAbscissaSteps AbscissaSteps(const double* X, int32_t First, int32_t Last, bool Scaled, double Stretch, double Shift,
                             bool FindOrder = false);
// Off: AbscissaSteps keeps to its two-lane kernel even where the processor
// has wider ones (tests compare both); On: the widest it has (the default).
void UseWideAbscissaSteps(bool On);

// Sorts points 0..Count-1 by abscissa, ascending, exchanging the value elements
// along (not stable). Count is limited to the capacities of both arrays. False
// when the points were in order already (nothing was moved).
bool SortCurvePoints(int32_t Count, TCurveArrayRec& Abscissa, TCurveArrayRec& Values);
// The same on a shared abscissa, exchanging the elements of every value array
// of the list along with it. An abscissa with fewer than two entries, or a value
// array shorter than the abscissa, raises EYDSystem 1877 (real) / 1910 (complex).
void SortSharedAbscissaReal(TCurveArrayRec& Abscissa, const std::vector<TCurveArrayRec*>& ValueArrays);
void SortSharedAbscissaComplex(TCurveArrayRec& Abscissa,
                               const std::vector<TCurveArrayRec*>& ValueArrays);

// A nested version-2 block: int32 capacity, Boolean Shared, Boolean IsComplex,
// Boolean ContinuousPhase, then the raw elements when the capacity is positive
// and the array is not shared.
void WriteCurveArray(const TCurveArrayRec& Arr, TQStreamer& Streamer);
// Reads that block into Arr, which must hold no own block (it is overwritten).
// A shared array or one of capacity 0 gets no block. A negative capacity or a
// capacity beyond the remaining bytes raises the file-reading error before
// anything is allocated.
void ReadCurveArray(TQStreamer& Streamer, TCurveArrayRec& Arr);

// Drawing attributes of a graph curve.
struct TCurvePenRec {
  int32_t Number = 0;      // style number of the owning graph
  bool SolidLine = false;  // solid pen whatever the style's pattern
  int32_t LayoutKind = 0;
  bool Hidden = false;
  friend bool operator==(const TCurvePenRec&, const TCurvePenRec&) = default;
};

// A nested version-1 block: 4 zero bytes, int32 Number, Boolean SolidLine,
// enum LayoutKind, Boolean Hidden.
void WriteCurvePen(const TCurvePenRec& Pen, TQStreamer& Streamer);
void ReadCurvePen(TQStreamer& Streamer, TCurvePenRec& Pen);

}  // namespace kelo
