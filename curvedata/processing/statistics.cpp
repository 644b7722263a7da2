/*
 * Computes trapezoidal integrals, deviations, crossings and extremes of curves, plus index and
 * interpolation helpers for plain ascending arrays. The public integral functions only pair an
 * integrand (what is summed) with a measure (how abscissa distance is counted) and hand both to
 * one of two templates. The abscissa-range template clips the range, lets the index template sum
 * the whole intervals inside it and then adds the partial ones at the ends. The curve searches and
 * integrals step through rising positions, so ascending and descending curves give results in the
 * same direction. Index bounds stay in storage order until risingBounds converts them, which must
 * happen exactly once per use.
 */
#include "curvedata/processing/statistics.h"

#include <algorithm>
#include <cmath>

#include "curvedata/model/curve.h"
#include "curvedata/model/graph_curve.h"
#include "foundation/core/abort.h"
#include "foundation/math/complex.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

// How the distance between two abscissae is counted; it becomes the trapezoid's width. m_NegLog is
// the logarithmic measure for negative abscissae.
enum TMeasure { m_Linear, m_ArSinh, m_Log, m_NegLog };

// Signed distance from X1 to X2, positive for rising abscissae in the domain the measure is meant
// for. A logarithm across or at zero comes out as NaN or infinite and is left for AddInterval to
// drop.
double Measure(TMeasure M, double X1, double X2) {
  switch (M) {
    case m_ArSinh: return ArSinhDistance(X2, X1);
    case m_Log: return std::log(X2 / X1);
    // Among negative abscissae the ratio falls as X rises, so the sign is turned: from -10 to -1
    // the ratio is 0.1, its logarithm about -2.303 and the distance +2.303.
    case m_NegLog: return -std::log(X2 / X1);
    default: return X2 - X1;
  }
}

// Integrands: the value at a point and the value at an abscissa.
struct ComplexIntegrand {
  // Held by reference: the curve must outlive the integrand, which the callers below build as a
  // temporary for a single call.
  const TCurveDataBase& C;
  bool KeepPolar;
  using T = TComplex;
  TComplex At(int32_t i) const {
    TComplex V;
    C.GetScaledValue(i, KeepPolar, V);
    return V;
  }
  TComplex AtX(double X) const {
    TComplex V;
    C.GetScaledValueAtX(KeepPolar, false, X, V);
    return V;
  }
};

// Squares at the points, before the trapezoid is formed, so the mean is a mean of squares.
// Magnitudes 1 and 3 over a width of 2 give (1 + 9) / 2 * 2 = 10 and a mean of 5, where squaring
// the mean magnitude would give 4.
struct MagnitudeIntegrand {
  const TCurveDataBase& C;
  bool Squared;
  using T = double;
  double At(int32_t i) const {
    const double M = C.GetScaledMagnitude(i);
    return Squared ? M * M : M;
  }
  double AtX(double X) const {
    const double M = C.GetMagnitudeAtX(false, X);
    return Squared ? M * M : M;
  }
};

inline void AddTrapezoid(double A, double B, double D, double& Sum) { Sum += (A + B) / 2.0 * D; }
inline void AddTrapezoid(const TComplex& A, const TComplex& B, double D, TComplex& Sum) {
  Sum.Re += (A.Re + B.Re) / 2.0 * D;
  Sum.Im += (A.Im + B.Im) / 2.0 * D;
}

template <class I>
void AddInterval(TMeasure M, double X1, double X2, const typename I::T& A, const typename I::T& B,
                 typename I::T& Sum, double& Width) {
  const double D = Measure(M, X1, X2);
  // Leaving before either total changes keeps Sum and Width covering the same intervals, so their
  // quotient stays a proper mean.
  if (!std::isfinite(D)) return;
  AddTrapezoid(A, B, D, Sum);
  Width += D;
}

// Index bounds First .. Last as positions in the rising order of the scaled
// abscissae (RisingPoint): the integrals and searches walk from the lowest up.
void risingBounds(const TCurveDataBase& C, int32_t& First, int32_t& Last) {
  // On a descending curve the bounds are mirrored and swapped: with 10 points, 2 .. 5 becomes 4 ..
  // 7. Last - First is unchanged, so tests for an empty or single-point range give the same answer
  // before and after. A second call would undo the first.
  if (!C.XDescending()) return;
  const int32_t N1 = C.GetPointCount() - 1, F = First;
  First = N1 - Last;
  Last = N1 - F;
}

// Takes First and Last in storage order and mirrors them itself. The outputs come as Width, Sum,
// while IntegrateRange takes Sum, Width; with a double integrand both have the same type, so a
// swapped call still compiles.
template <class I>
void IntegrateIdx(const I& F, TMeasure M, int32_t First, int32_t Last, double& Width, typename I::T& Sum) {
  Width = 0.0;
  Sum = typename I::T{};
  const TCurveDataBase& C = F.C;
  // Bounds beyond the curve are cut to it. An empty curve gives Last = -1 and leaves with zeros at
  // the next test.
  First = std::max(First, 0);
  Last = std::min(Last, C.GetPointCount() - 1);
  if (First >= Last) return;
  risingBounds(C, First, Last);
  // The previous value and abscissa are carried along, so each point is evaluated once although it
  // borders two intervals.
  typename I::T Prev = F.At(C.RisingPoint(First));
  double XPrev = C.GetX(C.RisingPoint(First));
  for (int32_t k = First + 1; k <= Last; ++k) {
    // Lets a long integral be aborted part-way; Sum and Width then hold only the intervals added
    // so far.
    PollAbortAt(k);
    const int32_t i = C.RisingPoint(k);
    const typename I::T V = F.At(i);
    const double X = C.GetX(i);
    AddInterval<I>(M, XPrev, X, Prev, V, Sum, Width);
    Prev = V;
    XPrev = X;
  }
}

// Splits the range into whole intervals between points, summed by IntegrateIdx, and partial
// intervals at its ends. With points at 0, 1, 2, 3 and a range of 0.5 .. 2.5, the inner interval
// adds a width of 1 and each end 0.5, together 2.
template <class I>
void IntegrateRange(const I& F, TMeasure M, const TRange& Range, typename I::T& Sum, double& Width) {
  Sum = typename I::T{};
  Width = 0.0;
  const TCurveDataBase& C = F.C;
  const int32_t N = C.GetPointCount();
  if (N < 2) return;
  double Min = std::min(Range.Min, Range.Max), Max = std::max(Range.Min, Range.Max);
  Min = std::max(Min, C.GetXMin());
  Max = std::min(Max, C.GetXMax());
  // The logarithm needs a positive lower end. With points at -1, 0, 1, 2 and a range of -1 .. 2,
  // Min moves up to 1. The negated comparison also catches NaN.
  if (M == m_Log && !(Min > 0.0)) {
    // From the first positive abscissa on.
    int32_t k = 0;
    while (k < N && !(C.GetX(C.RisingPoint(k)) > 0.0)) ++k;
    if (k >= N) return;
    Min = C.GetX(C.RisingPoint(k));
  } else if (M == m_NegLog && !(Max < 0.0)) {
    // The mirror case: walks down from the highest point to the last negative abscissa, which
    // becomes the upper end.
    int32_t k = N - 1;
    while (k >= 0 && !(C.GetX(C.RisingPoint(k)) < 0.0)) --k;
    if (k < 0) return;
    Max = C.GetX(C.RisingPoint(k));
  }
  // Clipping leaves Min above Max when the range misses the curve: 20 .. 30 on a curve over 0 ..
  // 10 becomes 20 .. 10. The totals are still zero here.
  if (!(Max > Min)) return;
  TRange R{Min, Max};
  int32_t First = -1, Last = -1, Lo = 0, Hi = 0;
  if (!C.FindIndexRange(R, First, Last, Lo, Hi)) return;
  if (First < Last) {
    // Must come first: it resets both totals, so end intervals added earlier would be lost, and it
    // expects storage-order bounds, so they may be mirrored only afterwards.
    IntegrateIdx(F, M, First, Last, Width, Sum);
    risingBounds(C, First, Last);
    const int32_t PF = C.RisingPoint(First), PL = C.RisingPoint(Last);
    const double XF = C.GetX(PF), XL = C.GetX(PL);
    // An end interval is added only if the range reaches past the outermost inner point and the
    // curve has a neighbour there to interpolate towards.
    if (XF > Min && First > 0) AddInterval<I>(M, Min, XF, F.AtX(Min), F.At(PF), Sum, Width);
    if (XL < Max && Last < N - 1) AddInterval<I>(M, XL, Max, F.At(PL), F.AtX(Max), Sum, Width);
  } else if (Last < First) {
    // No point lies inside: the range sits between two neighbours and forms one trapezoid from two
    // interpolated values.
    AddInterval<I>(M, Min, Max, F.AtX(Min), F.AtX(Max), Sum, Width);
  } else {
    // Exactly one point lies inside and splits the range in two. The bounds have not been mirrored
    // in this branch, so First is used directly as a storage index.
    const double XF = C.GetX(First);
    const typename I::T V = F.At(First);
    if (XF > Min) AddInterval<I>(M, Min, XF, F.AtX(Min), V, Sum, Width);
    if (Max > XF) AddInterval<I>(M, XF, Max, V, F.AtX(Max), Sum, Width);
  }
}

}  // namespace

// ---------------------------------------------------------------- by index range

void IntegrateCurveComplexIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                              double& Width, TComplex& Sum) {
  // The wrappers in this section differ only in integrand and measure; clamping, direction and
  // skipped intervals are handled in IntegrateIdx.
  IntegrateIdx(ComplexIntegrand{Curve, KeepPolar}, m_Linear, First, Last, Width, Sum);
}
void IntegrateCurveComplexArSinhIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                                    double& Width, TComplex& Sum) {
  IntegrateIdx(ComplexIntegrand{Curve, KeepPolar}, m_ArSinh, First, Last, Width, Sum);
}
void IntegrateCurveComplexLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                                 double& Width, TComplex& Sum) {
  IntegrateIdx(ComplexIntegrand{Curve, KeepPolar}, m_Log, First, Last, Width, Sum);
}
void IntegrateCurveComplexNegLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                                    double& Width, TComplex& Sum) {
  IntegrateIdx(ComplexIntegrand{Curve, KeepPolar}, m_NegLog, First, Last, Width, Sum);
}
void IntegrateCurvePowerIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width, double& Sum) {
  // True selects squared magnitudes; the magnitude functions below pass false.
  IntegrateIdx(MagnitudeIntegrand{Curve, true}, m_Linear, First, Last, Width, Sum);
}
void IntegrateCurveMagnitudeIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                double& Sum) {
  IntegrateIdx(MagnitudeIntegrand{Curve, false}, m_Linear, First, Last, Width, Sum);
}
void IntegrateCurveMagnitudeArSinhIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                      double& Sum) {
  IntegrateIdx(MagnitudeIntegrand{Curve, false}, m_ArSinh, First, Last, Width, Sum);
}
void IntegrateCurveMagnitudeLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                   double& Sum) {
  IntegrateIdx(MagnitudeIntegrand{Curve, false}, m_Log, First, Last, Width, Sum);
}
void IntegrateCurveMagnitudeNegLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                      double& Sum) {
  IntegrateIdx(MagnitudeIntegrand{Curve, false}, m_NegLog, First, Last, Width, Sum);
}

// ---------------------------------------------------------------- by abscissa range

void IntegrateCurveComplex(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                           double& Width) {
  // These wrappers follow the same pattern through IntegrateRange, with Sum before Width.
  IntegrateRange(ComplexIntegrand{Curve, KeepPolar}, m_Linear, Range, Sum, Width);
}
void IntegrateCurveComplexArSinh(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                                 double& Width) {
  IntegrateRange(ComplexIntegrand{Curve, KeepPolar}, m_ArSinh, Range, Sum, Width);
}
void IntegrateCurveComplexLog(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                              double& Width) {
  IntegrateRange(ComplexIntegrand{Curve, KeepPolar}, m_Log, Range, Sum, Width);
}
void IntegrateCurveComplexNegLog(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                                 double& Width) {
  IntegrateRange(ComplexIntegrand{Curve, KeepPolar}, m_NegLog, Range, Sum, Width);
}
void IntegrateCurvePower(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width) {
  IntegrateRange(MagnitudeIntegrand{Curve, true}, m_Linear, Range, Sum, Width);
}
void IntegrateCurveMagnitude(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width) {
  IntegrateRange(MagnitudeIntegrand{Curve, false}, m_Linear, Range, Sum, Width);
}
void IntegrateCurveMagnitudeArSinh(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width) {
  IntegrateRange(MagnitudeIntegrand{Curve, false}, m_ArSinh, Range, Sum, Width);
}
void IntegrateCurveMagnitudeLog(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width) {
  IntegrateRange(MagnitudeIntegrand{Curve, false}, m_Log, Range, Sum, Width);
}
void IntegrateCurveMagnitudeNegLog(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width) {
  IntegrateRange(MagnitudeIntegrand{Curve, false}, m_NegLog, Range, Sum, Width);
}

// ---------------------------------------------------------------- statistics and searches

void CurveDeviation(const TCurveDataBase& Curve, const TRange& Range, int32_t Quantity, TComplex& Deviation,
                    const TComplex& Reference) {
  int32_t First = -1, Last = -1;
  if (!Curve.FindIndexBounds(Range, First, Last) || First < 0 || Last < First) {
    // A root is never negative, so -1 cannot be mistaken for a computed deviation.
    Deviation = TComplex{-1.0, 0.0};
    return;
  }
  const int32_t N = Last - First + 1;
  // A single point would make the divisor N - 1 zero.
  if (N < 2) {
    Deviation = TComplex{};
    return;
  }
  double SRe = 0.0, SIm = 0.0;
  for (int32_t i = First; i <= Last; ++i) {
    TComplex V;
    Curve.GetDisplayValue(Quantity, i, true, V);
    // Deviations are taken from the caller's Reference, not from a mean computed here. Values 1
    // and 3 around 2 sum to 2 and give sqrt(2 / 1), about 1.414. Storage order is good enough, as
    // the sum does not depend on direction.
    SRe += (Reference.Re - V.Re) * (Reference.Re - V.Re);
    SIm += (Reference.Im - V.Im) * (Reference.Im - V.Im);
  }
  Deviation = TComplex{std::sqrt(SRe / (N - 1)), std::sqrt(SIm / (N - 1))};
}

namespace {

// The neighbouring pairs of a range search in ascending abscissa: the pair
// reaching in from below, the pairs inside, the pair reaching out above.
template <class Visit>
bool ForRangePairs(const TCurveDataBase& C, const TRange& Range, const Visit& V) {
  // V receives two storage indices, the lower abscissa first, and returns true to end the walk.
  // The result tells whether some pair was accepted, so the searches find the lowest match. A pair
  // needs at least two points.
  const int32_t N = C.GetPointCount();
  if (N < 2) return false;
  const double Min = std::min(Range.Min, Range.Max), Max = std::max(Range.Min, Range.Max);
  TRange R{Min, Max};
  int32_t First = -1, Last = -1, Lo = 0, Hi = 0;
  if (!C.FindIndexRange(R, First, Last, Lo, Hi)) return false;
  risingBounds(C, First, Last);
  const auto P = [&C](int32_t K) { return C.RisingPoint(K); };
  // The index guards keep the neighbour within the curve. The abscissa test leaves this pair out
  // when the range starts exactly on its first inner point.
  if (First > 0 && First < N && Min < C.GetX(P(First)) && V(P(First - 1), P(First))) return true;
  for (int32_t k = std::max(First, 0); k < Last; ++k)
    if (V(P(k), P(k + 1))) return true;
  if (Last >= 0 && Last + 1 < N && Max > C.GetX(P(Last)) && V(P(Last), P(Last + 1))) return true;
  return false;
}

int Sign(double X) { return X > 0.0 ? 1 : (X < 0.0 ? -1 : 0); }

}  // namespace

bool FindImagZeroCrossing(const TCurveDataBase& Curve, const TRange& Range, int32_t Direction, TComplex& Value,
                          double& X) {
  Value = TComplex{};
  X = 0.0;
  return ForRangePairs(Curve, Range, [&](int32_t P, int32_t Q) {
    TComplex A, B;
    Curve.GetScaledValue(P, false, A);
    Curve.GetScaledValue(Q, false, B);
    // Only signs are compared. For direction 1 the start must be strictly negative, so -1 to 0
    // matches but 0 to 2 does not; for direction 0 a zero at either end is enough.
    const int SP = Sign(A.Im), SQ = Sign(B.Im);
    bool Match;
    if (Direction == 1)
      Match = SP < 0 && SQ >= 0;
    else if (Direction == -1)
      Match = SP > 0 && SQ <= 0;
    else
      Match = SP * SQ <= 0;
    if (!Match) return false;
    const double XP = Curve.GetX(P), XQ = Curve.GetX(Q);
    // Interpolates with the roles exchanged: the imaginary part is the argument and the abscissa
    // the result. Imaginary parts -1 at 10 and 3 at 20 cross at 10 + 1/4 * 10 = 12.5.
    X = InterpolateLinear(0.0, A.Im, B.Im, XP, XQ);
    Value = InterpolateComplexLinear(A, B, X, XP, XQ);
    return true;
  });
}

bool FindMagnitudeLevelCrossing(const TCurveDataBase& Curve, const TRange& Range, double& X, TComplex& Value,
                                double Level) {
  Value = TComplex{};
  X = 0.0;
  return ForRangePairs(Curve, Range, [&](int32_t P, int32_t Q) {
    const double MP = Curve.GetScaledMagnitude(P), MQ = Curve.GetScaledMagnitude(Q);
    // Both limits are inclusive, so a point exactly on Level matches, as does a flat stretch at
    // Level. A falling pair such as 3 to 1 around 2 does not, and neither does a NaN magnitude.
    if (!(MP <= Level && Level <= MQ)) return false;
    TComplex A, B;
    Curve.GetScaledValue(P, false, A);
    Curve.GetScaledValue(Q, false, B);
    const double XP = Curve.GetX(P), XQ = Curve.GetX(Q);
    X = InterpolateLinear(Level, ComplexAbs(A), ComplexAbs(B), XP, XQ);
    Value = InterpolateComplexLinear(A, B, X, XP, XQ);
    return true;
  });
}

namespace {

// Compares the points inside the range and, where an end falls between points, the interpolated
// value at that end. One point is enough, unlike in the pair searches.
bool FindExtremeMagnitude(const TCurveDataBase& C, const TRange& Range, bool Maximum, double& X, TComplex& Value) {
  X = 0.0;
  Value = TComplex{};
  const int32_t N = C.GetPointCount();
  if (N < 1) return false;
  const double Min = std::min(Range.Min, Range.Max), Max = std::max(Range.Min, Range.Max);
  TRange R{Min, Max};
  int32_t First = -1, Last = -1, Lo = 0, Hi = 0;
  if (!C.FindIndexRange(R, First, Last, Lo, Hi)) return false;
  risingBounds(C, First, Last);
  const auto P = [&C](int32_t K) { return C.RisingPoint(K); };
  // Accepting equality while walking upwards moves ties to the higher abscissa: magnitudes 2, 5, 5
  // at 1, 2, 3 give a maximum at 3.
  auto Better = [&](double M, double Best) { return Maximum ? M >= Best : M <= Best; };
  double Best = 0.0;
  // The search starts from a real candidate, as a starting value of 0 would win every minimum
  // search. That candidate is the interpolated value at Min if Min lies on the curve below the
  // first inner point, otherwise that point itself.
  if (Min >= C.GetXMin() && First >= 0 && First < N && Min < C.GetX(P(First))) {
    Best = C.GetMagnitudeAtX(false, Min);
    X = Min;
    C.GetScaledValueAtX(false, false, Min, Value);
  } else {
    Best = C.GetScaledMagnitude(P(First));
    X = C.GetX(P(First));
    C.GetScaledValue(P(First), false, Value);
  }
  for (int32_t k = std::max(First, 0); k <= Last; ++k) {
    const int32_t i = P(k);
    const double M = C.GetScaledMagnitude(i);
    if (Better(M, Best)) {
      Best = M;
      X = C.GetX(i);
      C.GetScaledValue(i, false, Value);
    }
  }
  // The upper end counts only if the curve goes on past the last inner point. Best is not updated
  // because nothing is compared afterwards.
  if (Last >= 0 && Last + 1 < N && Max > C.GetX(P(Last))) {
    const double M = C.GetMagnitudeAtX(false, Max);
    if (Better(M, Best)) {
      X = Max;
      C.GetScaledValueAtX(false, false, Max, Value);
    }
  }
  return true;
}

}  // namespace

bool FindMaxMagnitude(const TCurveDataBase& Curve, const TRange& Range, double& X, TComplex& Value) {
  return FindExtremeMagnitude(Curve, Range, true, X, Value);
}

bool FindMinMagnitude(const TCurveDataBase& Curve, const TRange& Range, double& X, TComplex& Value) {
  return FindExtremeMagnitude(Curve, Range, false, X, Value);
}

// Returns one of the pointers passed in, or null if none is usable. Null entries and curves of
// fewer than two points are skipped, though they count towards the size test. The order matters: 0
// .. 10 followed by 5 .. 20 yields the second, and so does the reverse order.
TCurveDataGraph* CurveWithWidestRange(const std::vector<TCurveDataGraph*>& Curves) {
  if (Curves.size() < 2) return nullptr;
  TCurveDataGraph* Result = nullptr;
  TRange Union;
  for (TCurveDataGraph* C : Curves) {
    if (C == nullptr || C->GetPointCount() < 2) continue;
    TRange R;
    C->GetProcessRange(R);
    if (Result == nullptr) {
      Result = C;
      Union = R;
    } else if (RangeIncludeRange(R, Union)) {
      Result = C;
    }
  }
  return Result;
}

// Compares point by point in storage order with a relative tolerance of 1e-12, so the same
// abscissae stored in opposite directions do not match. Two empty curves do.
bool SameAbscissa(const TCurveDataBase& Curve1, const TCurveDataBase& Curve2) {
  const int32_t N = Curve1.GetPointCount();
  if (N != Curve2.GetPointCount()) return false;
  for (int32_t i = 0; i < N; ++i)
    if (!SameValueRel(1e-12, Curve1.GetX(i), Curve2.GetX(i))) return false;
  return true;
}

// ---------------------------------------------------------------- plain arrays

bool InterpolateComplexInArrays(const TZahlVector& X, const std::vector<TComplex>& V, TComplex& Value,
                                bool Extrapolate, double At) {
  // X must ascend. Only the length common to both arrays is used, and false means just that this
  // is empty: outside X without Extrapolate the call returns true with Value zero.
  Value = TComplex{};
  const int64_t N = static_cast<int64_t>(std::min(X.size(), V.size()));
  if (N == 0) return false;
  if (At >= X[0] && At <= X[static_cast<size_t>(N - 1)]) {
    const int64_t i = std::max<int64_t>(BinarySearchDoubles(X, N - 1, At), 0);
    // At on the last abscissa has no following point to interpolate with, so the last value is
    // taken directly. This also covers arrays of one element.
    if (i >= N - 1) {
      Value = V[static_cast<size_t>(N - 1)];
    } else {
      const size_t k = static_cast<size_t>(i);
      Value = InterpolateComplexLinear(V[k], V[k + 1], At, X[k], X[k + 1]);
    }
  } else if (Extrapolate) {
    // Extrapolation holds the nearest end value rather than continuing the slope.
    Value = At < X[0] ? V[0] : V[static_cast<size_t>(N - 1)];
  }
  return true;
}

// Narrows Range to the points of the ascending X inside it and snaps its ends onto them: X = 1, 2,
// 3, 4, 5 with 1.5 .. 4.5 gives First = 1, Last = 3 and Range 2 .. 4. An empty X returns false
// with 0 and -1, a range off the array false with -1 and -1, both leaving Range as it was.
bool ClipRangeToArray(const TZahlVector& X, TRange& Range, int32_t& First, int32_t& Last) {
  const int32_t N = static_cast<int32_t>(X.size());
  First = 0;
  Last = N - 1;
  if (N == 0) return false;
  if (!RangesOverlap(Range, TRange{X[0], X[static_cast<size_t>(N - 1)]})) {
    First = Last = -1;
    return false;
  }
  if (Range.Min > Range.Max) std::swap(Range.Min, Range.Max);
  Range.Min = std::max(Range.Min, X[0]);
  Range.Max = std::min(Range.Max, X[static_cast<size_t>(N - 1)]);
  if (Range.Min > X[0]) {
    // The search yields the point at or below Range.Min, so First moves up one unless that point
    // equals Range.Min within rounding; otherwise a bound computed a hair above a point would lose
    // it.
    First = static_cast<int32_t>(BinarySearchDoubles(X, N - 1, Range.Min));
    if (First < 0 ||
        (X[static_cast<size_t>(First)] < Range.Min && !SameValueRel(1e-12, X[static_cast<size_t>(First)], Range.Min)))
      ++First;
    First = std::clamp(First, 0, N - 1);
  }
  Range.Min = X[static_cast<size_t>(First)];
  // The point at or below Range.Max is already the wanted one. For a range between two neighbours,
  // such as 2.2 .. 2.8 in 1 .. 5, this gives First = 2 and Last = 1 with a result of true; First
  // above Last means no point lies inside.
  Last = std::clamp(static_cast<int32_t>(BinarySearchDoubles(X, N - 1, Range.Max)), 0, N - 1);
  Range.Max = X[static_cast<size_t>(Last)];
  return true;
}

}  // namespace kelo
