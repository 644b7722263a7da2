/*
 * Cuts curves down to the points inside a range, adding interpolated points at its edges, and
 * builds one rising abscissa grid out of several curves. A slice is first found as an index range,
 * then sliceFlags decides on the edge points, and copySlice writes the result upwards in x. List
 * copies take their range and kind from the first curve. The grid is built as sorted runs in one
 * vector, which are merged pairwise and then thinned of near-equal values. Long loops poll for a
 * stop, which leaves as an exception.
 */
#include "curvedata/processing/merge.h"

#include <algorithm>
#include <memory>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

constexpr double kSameTol = 1e-12;

// Needs Range, First and Last already filled in. Falling is set before the first call of Point(),
// which depends on it. Example: points at 1, 2, 3, 4 and the range 1.5 to 3 give First 1 and Last
// 2; 2 differs from 1.5, so AddStart is set, while 3 meets the upper edge, so AddEnd is not, and
// Count() is 3.
void sliceFlags(const TCurveDataBase& Curve, TProcessSlice& S) {
  S.Falling = Curve.XDescending();
  const int32_t Lowest = S.Point(0), Highest = S.Point(S.Points() - 1);
  // whether points lie beyond the lowest and the highest point inside
  const bool Below = S.Falling ? Lowest < Curve.GetPointCount() - 1 : Lowest > 0;
  // On a falling abscissa the highest point inside is First, so points above it exist when its
  // index is greater than 0.
  const bool Above = S.Falling ? Highest > 0 : Highest < Curve.GetPointCount() - 1;
  S.AddStart = Below && !SameValueRel(kSameTol, Curve.GetX(Lowest), S.Range.Min);
  S.AddEnd = Above && !SameValueRel(kSameTol, Curve.GetX(Highest), S.Range.Max);
}

// Writes edge point, inner points, edge point in rising x, so a falling source arrives in D with a
// rising abscissa. The number of points added is Sl.Count(), which callers use to size D.
void copySlice(const TCurveDataBase& S, const TProcessSlice& Sl, TCurveDataBase& D) {
  TComplex V;
  if (Sl.AddStart) {
    S.GetScaledValueAtX(true, true, Sl.Range.Min, V);
    D.AddComplexPoint(V, Sl.Range.Min);
  }
  for (int32_t k = 0; k < Sl.Points(); ++k) {
    PollAbortAt(k);
    const int32_t i = Sl.Point(k);
    S.GetScaledValue(i, true, V);
    D.AddComplexPoint(V, S.GetX(i));
  }
  if (Sl.AddEnd) {
    S.GetScaledValueAtX(true, true, Sl.Range.Max, V);
    D.AddComplexPoint(V, Sl.Range.Max);
  }
}

TProcessSlice wholeCurve(const TCurveDataBase& C) {
  TProcessSlice S;
  C.GetXRange(S.Range);
  // An empty curve gives Last = -1 and so Points() 0. AddStart and AddEnd stay false, since the
  // whole curve has no edge to interpolate at.
  S.First = 0;
  S.Last = C.GetPointCount() - 1;
  S.Falling = C.XDescending();
  return S;
}

// Copies and merges in slices of a few milliseconds each, so that a stop is
// seen while 2^24 abscissae pass through.
constexpr size_t kMergeSlice = size_t{1} << 16;

// Copies front to back and returns the end of the output. Out may therefore overlap the source if
// it lies below First, which MergeAbscissaValues relies on when it closes the gap at the front.
double* copyPolled(const double* First, const double* Last, double* Out) {
  while (First != Last) {
    const size_t N = std::min(kMergeSlice, static_cast<size_t>(Last - First));
    Out = std::copy(First, First + N, Out);
    First += N;
    PollAbort();
  }
  return Out;
}

// As std::is_sorted.
bool sortedPolled(const double* First, const double* Last) {
  while (Last - First > 1) {
    // Neighbouring slices share one element, so the pair across the border is compared too: the
    // first covers indices 0 to 65536, the next starts at 65536.
    const double* End = First + std::min(kMergeSlice, static_cast<size_t>(Last - First - 1)) + 1;
    if (std::is_sorted_until(First, End) != End) return false;
    First = End - 1;
    PollAbort();
  }
  return true;
}

// As std::merge: on a tie the value of the first run comes first.
void mergePolled(const double* A, const double* AEnd, const double* B, const double* BEnd, double* Out) {
  while (A != AEnd && B != BEnd) {
    for (size_t n = 0; n < kMergeSlice && A != AEnd && B != BEnd; ++n) *Out++ = *B < *A ? *B++ : *A++;
    PollAbort();
  }
  Out = copyPolled(A, AEnd, Out);
  copyPolled(B, BEnd, Out);
}

// Merges the sorted runs Values[Bounds[i] .. Bounds[i+1]) pairwise, n log(runs),
// through one scratch block (left uninitialised) that the passes take turns with.
void mergeRuns(TZahlVector& Values, std::vector<size_t> Bounds) {
  // Bounds holds one entry more than there are runs. Example: {0, 2, 5, 9} merges the first two
  // runs, carries the third over and becomes {0, 5, 9}; the next pass leaves {0, 9}, which ends
  // the loop.
  if (Bounds.size() <= 2) return;  // one run: already sorted
  const size_t N = Values.size();
  std::unique_ptr<double[]> Scratch(new double[N]);
  // As big as all runs together: freed on the releasing thread, also when a stop passes.
  struct TReleaseScratch {
    std::unique_ptr<double[]>& P;
    size_t Bytes;
    ~TReleaseScratch() {
      try {
        // Release is declared after Scratch and so destroyed before it, while the reference still
        // holds. Exceptions are swallowed because one leaving a destructor would end the program.
        ReleaseInBackground(std::move(P), Bytes);
      } catch (...) {
      }
    }
  } Release{Scratch, N * sizeof(double)};
  double* Src = Values.data();
  double* Dst = Scratch.get();
  while (Bounds.size() > 2) {
    std::vector<size_t> Next{Bounds[0]};
    size_t i = 0;
    for (; i + 2 < Bounds.size(); i += 2) {
      mergePolled(Src + Bounds[i], Src + Bounds[i + 1], Src + Bounds[i + 1], Src + Bounds[i + 2], Dst + Bounds[i]);
      Next.push_back(Bounds[i + 2]);
    }
    // With an odd number of runs the last has no partner. It must still be copied, as the next
    // pass reads only from the other block.
    if (i + 1 < Bounds.size()) {
      copyPolled(Src + Bounds[i], Src + Bounds[i + 1], Dst + Bounds[i]);
      Next.push_back(Bounds[i + 1]);
    }
    std::swap(Src, Dst);
    Bounds.swap(Next);
  }
  // After an odd number of passes the result lies in the scratch block and has to be brought back.
  if (Src != Values.data()) copyPolled(Src, Src + N, Values.data());
}

}  // namespace

void FitDestCurve(TCurveDataBase& D, int32_t Count, bool Complex) {
  if (D.Abscissa.Shared) return;
  // AllocateAll sized the curve for the first curve's slice; one with its own abscissa may hold
  // more or fewer points.
  if (D.Abscissa.Count != Count || D.IsComplex() != Complex) D.Init(Count, Complex ? 1 : 0);
}

bool GetListCurveSlice(const TCurveDataGraph& Ref, const TProcessSlice& RefSlice, const TCurveDataGraph& C,
                       int32_t Index, TProcessSlice& Sl) {
  // The reference slice is taken over unchecked, edge flags included, so it must already be a
  // valid one.
  if (Index == 0 || C.IsAbscissaSharedWith(Ref.Abscissa)) {
    Sl = RefSlice;
    return true;
  }
  return GetSliceOfRange(C, RefSlice.Range, Sl);
}

bool GetSliceOfRange(const TCurveDataBase& Curve, const TRange& Range, TProcessSlice& Slice) {
  Slice = TProcessSlice{};
  Slice.Range = Range;
  int32_t Lo = 0, Hi = 0;
  if (Curve.GetPointCount() <= 0) return false;
  if (!Curve.FindIndexRangeOf(Range, Slice.First, Slice.Last, Lo, Hi) || Slice.Last < Slice.First) return false;
  sliceFlags(Curve, Slice);
  return true;
}

bool GetProcessSlice(const TCurveDataGraph& Curve, TProcessSlice& Slice) {
  Slice = TProcessSlice{};
  int32_t Lo = 0, Hi = 0;
  if (Curve.GetPointCount() <= 0) return false;
  if (!Curve.GetProcessIndexRange(Slice.Range, Slice.First, Slice.Last, Lo, Hi)) return false;
  if (Slice.First < 0 || Slice.Last < Slice.First) return false;
  sliceFlags(Curve, Slice);
  return true;
}

// ---------------------------------------------------------------------------
// Windowed part

void WindowedPartCurve(const TCurveDataGraph& Source, TCurveDataGraph& Dest) {
  // Init on Dest would discard the points still to be read, so a curve cut into itself is read
  // from a copy.
  if (&Source == &Dest) {
    WindowedPartCurve(*CopyOfCurve(Source), Dest);
    return;
  }
  TProcessSlice Sl;
  if (!GetProcessSlice(Source, Sl)) return;
  const bool Window = Source.HasProcessWindow(true);
  if (!Window) Sl = wholeCurve(Source);
  try {
    Dest.Init(Sl.Count(), Source.IsComplex() ? 1 : 0);
    Dest.SetContinuousPhase(Source.IsContinuousPhase());
    copySlice(Source, Sl, Dest);
    if (Window) Dest.AddHistory("Windowed part");
  } catch (...) {
    // The x range is renewed on failure as well, to match the points copied before a stop.
    Dest.UpdateXRange();
    throw;
  }
  Dest.UpdateXRange();
}

void WindowedPartList(const TCurveDataListBase& Source, TCurveDataListBase& Dest,
                      const TProcessProgressEvent& Callback) {
  if (&Source == &Dest) {
    WindowedPartList(*CopyOfList(Source), Dest, Callback);
    return;
  }
  if (Source.GetCount() == 0) return;
  const TCurveDataGraph& Ref = *Source.GetCurve(0);
  TProcessSlice First;
  const bool Window = Ref.HasProcessWindow(true);
  if (Window && !GetProcessSlice(Ref, First)) return;
  if (!Window) First = wholeCurve(Ref);
  const int32_t N = std::min(Source.GetCount(), Dest.GetCount());
  const bool Complex = Ref.IsComplex();
  try {
    // The product is formed in 64 bits: 2^24 points in 200 curves are about 3.4e9, beyond int32_t.
    CheckMemoryForPoints(int64_t{First.Count()} * N);
    Dest.AllocateAll(First.Count(), Complex);
    Dest.SetContinuousPhase(Source.IsContinuousPhase());
    for (int32_t i = 0; i < N; ++i) {
      const TCurveDataGraph& S = *Source.GetCurve(i);
      TCurveDataGraph& D = *Dest.GetCurve(i);
      // The curves of a list share the abscissa of the first, or have their own.
      TProcessSlice Sl = First;
      if (i > 0 && !S.IsAbscissaSharedWith(Ref.Abscissa)) {
        if (Window) {
          // Marks the slice as empty, so the copy below is skipped for a curve with no point in
          // the range.
          if (!GetSliceOfRange(S, First.Range, Sl)) Sl.Last = Sl.First - 1;
        } else {
          Sl = wholeCurve(S);
        }
      }
      if (Sl.Last >= Sl.First) {
        FitDestCurve(D, Sl.Count(), Complex);
        copySlice(S, Sl, D);
      }
      if (Window) {
        CheckProcessAborted(i, 1, Callback);
      } else if (Callback) {
        bool Abort = false;
        Callback(1, Abort);
      }
    }
    if (Window) Dest.AddHistory("Windowed part");
  } catch (...) {
    Dest.CheckCurves();
    throw;
  }
  Dest.CheckCurves();
}

// ---------------------------------------------------------------------------
// Merged abscissae

int32_t CompareNumberValues(double A, double B) { return CompareDoubles(A, B); }

void MergeAbscissaValues(int32_t Mode, const std::vector<const TCurveDataGraph*>& Curves, TZahlVector& Values) {
  // The first curve with a processing range starts the range (a curve without
  // one must not pull the total range to zero).
  TRange Range{0.0, 0.0};
  bool Started = false;
  for (const TCurveDataGraph* C : Curves) {
    TRange R;
    // The negated comparison also drops ranges with a NaN end. Such a curve has no say in the
    // range, but its points inside the final range still join the grid below.
    if (C == nullptr || !C->GetProcessRange(R) || !(R.Min < R.Max)) continue;
    if (!Started) {
      Range = R;
      Started = true;
    } else if (Mode == mm_Common) {
      // Example: 1 to 10 and 5 to 20 give 5 to 10 in common and 1 to 20 in total. Disjoint ranges
      // leave Min above Max, which raises the exception below, as does having no range at all.
      Range.Min = std::max(Range.Min, R.Min);
      Range.Max = std::min(Range.Max, R.Max);
    } else {
      Range.Min = std::min(Range.Min, R.Min);
      Range.Max = std::max(Range.Max, R.Max);
    }
  }
  if (!(Range.Min < Range.Max)) throw Exception(SNoValuesToProcess);

  Values.clear();
  size_t Total = 2;
  for (const TCurveDataGraph* C : Curves)
    if (C != nullptr) Total += static_cast<size_t>(std::max(C->GetPointCount(), 0));
  Values.reserve(Total);
  Values.push_back(Range.Min);
  Values.push_back(Range.Max);
  // The two range ends form the first sorted run; each curve with points inside adds another.
  std::vector<size_t> Bounds{0, 2};
  for (const TCurveDataGraph* C : Curves) {
    if (C == nullptr || C->GetPointCount() <= 0) continue;
    int32_t First = -1, Last = -1, Lo = 0, Hi = 0;
    if (!C->FindIndexRangeOf(Range, First, Last, Lo, Hi) || Last < First) continue;
    const size_t Start = Values.size();
    for (int32_t i = First; i <= Last; ++i) {
      PollAbortAt(int64_t{i} - First);
      Values.push_back(C->GetX(i));
    }
    // A negative x stretch turns the run round.
    if (C->XDescending()) std::reverse(Values.begin() + static_cast<std::ptrdiff_t>(Start), Values.end());
    if (!sortedPolled(Values.data() + Start, Values.data() + Values.size()))
      std::sort(Values.begin() + static_cast<std::ptrdiff_t>(Start), Values.end());
    Bounds.push_back(Values.size());
  }
  mergeRuns(Values, std::move(Bounds));

  // Duplicates within 1e-12 relative: the highest of a group stays.
  size_t W = Values.size() - 1;  // the last value stays where it is
  double Kept = Values[W];
  for (size_t i = W; i-- > 0;) {
    PollAbortAt(static_cast<int64_t>(i));
    if (SameValueRel(kSameTol, Values[i], Kept)) continue;
    Kept = Values[i];
    Values[--W] = Kept;
  }
  // The kept values move to the front in slices: 2^24 of them take tens of milliseconds.
  if (W > 0) {
    copyPolled(Values.data() + W, Values.data() + Values.size(), Values.data());
    Values.resize(Values.size() - W);
  }
  if (Values.empty()) throw EYDSystem(1384);
}

void MergeAbscissaValuesOfTwo(int32_t Mode, const TCurveDataGraph& A, const TCurveDataGraph& B,
                              TZahlVector& Values) {
  MergeAbscissaValues(Mode, {&A, &B}, Values);
}

}  // namespace kelo
