#pragma once
// The part of curves inside their processing window, with exact end points at
// the window's edges, and the merged abscissa grid of several curves over
// their common or total processing range.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListBase;

// The points of a curve inside a range: First .. Last, plus an interpolated
// point at Range.Min (AddStart) when a point lies below the lowest of them
// and differs from Range.Min by more than 1e-12 relative, and likewise at
// Range.Max. On falling abscissae (a negative x stretch) Last is the lowest:
// Point(K) walks the points upwards either way.
struct TProcessSlice {
  TRange Range;
  int32_t First = -1;
  int32_t Last = -1;
  bool AddStart = false;
  bool AddEnd = false;
  bool Falling = false;
  int32_t Points() const { return Last - First + 1; }
  int32_t Point(int32_t K) const { return Falling ? Last - K : First + K; }
  // the neighbours outside: the point below the lowest and above the highest inside
  int32_t Below() const { return Falling ? Last + 1 : First - 1; }
  int32_t Above() const { return Falling ? First - 1 : Last + 1; }
  int32_t Count() const { return Points() + (AddStart ? 1 : 0) + (AddEnd ? 1 : 0); }
};

// The slice of the curve's processing range; false when no point lies inside.
bool GetProcessSlice(const TCurveDataGraph& Curve, TProcessSlice& Slice);
// The slice of the curve over a given range; false when no point lies inside.
bool GetSliceOfRange(const TCurveDataBase& Curve, const TRange& Range, TProcessSlice& Slice);

// The slice of curve Index of a list for the range of the first curve Ref:
// curves sharing Ref's abscissa take RefSlice as it is, curves with their own
// abscissa their own indices over RefSlice.Range. False when none lies inside.
bool GetListCurveSlice(const TCurveDataGraph& Ref, const TProcessSlice& RefSlice, const TCurveDataGraph& Curve,
                       int32_t Index, TProcessSlice& Slice);
// Re-initialises a destination with its own abscissa for Count points when its
// capacity or kind differs; a shared destination is left as the list sized it.
void FitDestCurve(TCurveDataBase& Dest, int32_t Count, bool Complex);

// Copies the part of Source inside its processing window into Dest (values
// with KeepPolar, the continuous-phase flag along) and adds the history line
// "Windowed part"; without a window all points and no history line.
void WindowedPartCurve(const TCurveDataGraph& Source, TCurveDataGraph& Dest);
// Every curve of a list into the curve of the same index of Dest.
void WindowedPartList(const TCurveDataListBase& Source, TCurveDataListBase& Dest,
                      const TProcessProgressEvent& Callback);

enum : int32_t { mm_Common = 0, mm_Total = 1 };

// The abscissae of Curves inside their common (mm_Common) or total (mm_Total)
// processing range, with the range's ends, ascending, values within 1e-12
// relative merged into one. "There are no values to process" when the range is
// empty.
void MergeAbscissaValues(int32_t Mode, const std::vector<const TCurveDataGraph*>& Curves, TZahlVector& Values);
void MergeAbscissaValuesOfTwo(int32_t Mode, const TCurveDataGraph& A, const TCurveDataGraph& B,
                              TZahlVector& Values);
// Ascending order: 1, -1 or 0.
int32_t CompareNumberValues(double A, double B);

}  // namespace kelo
