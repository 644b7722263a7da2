// Reading a curve: abscissa, ranges and steps, index search, the value layers
// (raw, scaled, display), interpolation, extremes, the curve's own processing
// window and writing a value given in a display quantity.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "curvedata/model/curve.h"
#include "curvedata/model/quantities.h"
#include "curvedata/model/window_edges.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/math/complex.h"
#include "foundation/math/fft.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

// CalcPhaseCorrection yields radians, as its results go straight into std::cos and ComplexExpJ,
// while polar points hold their phase in degrees.
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kSnapTol = 1e-12;   // relative tolerance of abscissa comparisons
constexpr double kLogZero = 1e-30;   // what counts as zero on a logarithmic axis

// The pairs of a magnitude or level with a phase count here too, because their first part is a
// magnitude. SetDisplayValue therefore has to sort out part 2, the phase, before it asks this.
bool IsMagnitudeQuantity(int32_t Q) {
  return Q == bt_Ampl || Q == bt_Mag || Q == bt_LeveldB || Q == bt_Ampl_Phase || Q == bt_Mag_Phase ||
         Q == bt_LeveldB_Phase;
}

bool IsDualPhaseQuantity(int32_t Q) {
  return Q == bt_Ampl_Phase || Q == bt_Mag_Phase || Q == bt_LeveldB_Phase;
}

// Binary search over N abscissae XAt(i), rising (or with Rising false,
// falling): the index of X itself, else of the last abscissa before it; -1
// when X lies before every abscissa.
template <bool Rising = true, class XAtFn>
int32_t indexAtOrBefore(int32_t N, const XAtFn& XAt, double X) {
  // With abscissae 1, 2, 4 and X = 3, Mid is first 1 (2 lies before 3 and becomes the candidate),
  // then 2 (4 lies after it), and 1 is returned. With N = 0 the loop never starts and -1 comes
  // back.
  int32_t Lo = 0, Hi = N - 1, Candidate = -1;
  while (Lo <= Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    const double A = XAt(Mid);
    if (Rising ? A < X : A > X) {
      Candidate = Mid;
      Lo = Mid + 1;
    } else if (A == X) {
      return Mid;
    } else {
      Hi = Mid - 1;
    }
  }
  return Candidate;
}

}  // namespace

// ---------------------------------------------------------------------------
// Abscissa and ranges

bool TCurveDataBase::XRangeOverlaps(const TRange& R) const {
  if (!IsValid()) return false;
  TRange C;
  GetXRange(C);
  return RangesOverlap(R, C);
}

// Gives the lower limit for a logarithmic axis of positive abscissae. When the range spans zero,
// the point after the last one at or below zero is taken: for -2, -1, 0.5, 3 the search gives
// position 1 and the result is 0.5.
double TCurveDataBase::GetLogXMin() const {
  if (!IsValid()) return 0.0;
  TRange R;
  GetXRange(R);
  if (R.Min > 0.0) return R.Min;
  if (R.Min == 0.0) return sortedX(1);
  if (R.Max >= 0.0) {
    const int32_t k = sortedAtOrBelow(0.0);
    if (k != -1 && k < Count - 1) return sortedX(k + 1);
  }
  return R.Max * 0.1;
}

// Mirror of GetLogXMin for an axis of negative abscissae: for -3, -1, 0, 2 the search stops at the
// zero in position 2, one step back leads to position 1, and the result is -1.
double TCurveDataBase::GetLogXMax() const {
  if (!IsValid()) return 0.0;
  TRange R;
  GetXRange(R);
  if (R.Max < 0.0) return R.Max;
  if (R.Max == 0.0) return sortedX(Count - 2);
  if (R.Min <= 0.0) {
    // The largest abscissa below zero: the point at or below zero, or the one
    // before it when that point lies on zero itself.
    int32_t k = sortedAtOrBelow(0.0);
    if (k >= 0 && k < Count && sortedX(k) >= 0.0) --k;
    if (k >= 0 && k < Count - 1 && sortedX(k) < 0.0) return sortedX(k);
  }
  return R.Min * 10.0;
}

// Replaces only the end next to zero: the upper one for a negative logarithmic scale, the lower
// one for a positive. The result is then checked as a linear range.
bool TCurveDataBase::GetXRangeForScale(int32_t ScaleType, TRange& R) const {
  switch (ScaleLogSign(ScaleType)) {
    case -1: R = TRange{GetXMin(), GetLogXMax()}; break;
    case 1: R = TRange{GetLogXMin(), GetXMax()}; break;
    default: GetXRange(R); break;
  }
  return IsRangeValidForScale(R, st_Linear);
}

// ---------------------------------------------------------------------------
// Steps and spacing

double TCurveDataBase::GetFirstStep() const { return IsValid() ? std::fabs(sortedX(1) - sortedX(0)) : 0.0; }

// Steps are taken in rising order, so they stay at zero or above even when scaling turns the
// abscissae round; 0, 1, 3 gives 1 ... 2. Fewer than two points leave R as a default TRange.
void TCurveDataBase::GetStepRange(bool IgnoreZero, TRange& R) const {
  R = TRange{};
  if (Count > 2) {
    const double First = GetFirstStep();
    R = TRange{First, First};
    for (int32_t i = 2; i < Count; ++i) {
      const double d = sortedX(i) - sortedX(i - 1);
      if (IgnoreZero && std::fabs(d) < 1e-100) continue;
      RangeInclude(R, d);
    }
  } else if (Count == 2) {
    const double d = sortedX(1) - sortedX(0);
    R = TRange{d, d};
  }
}

// In rising order equal abscissae are neighbours, so a single repeat pulls the smallest step down
// to zero. Zero steps must therefore not be ignored here.
bool TCurveDataBase::HasDistinctAbscissae() const {
  TRange R;
  GetStepRange(false, R);
  return !SameValueRel(kSnapTol, R.Min, 0.0);
}

// Comparing the first step with the smallest and the largest covers all steps between them. 0, 1,
// 2.5 has steps 1 and 1.5 and fails; fewer than three points have at most one step and pass.
bool TCurveDataBase::IsEquidistant() const {
  if (Count < 3) return true;
  TRange R;
  GetStepRange(false, R);
  const double First = GetFirstStep();
  return EqualToSignificantDigits(3, First, R.Min) && EqualToSignificantDigits(3, First, R.Max);
}

// Works as IsEquidistant does, but on quotients of neighbours: 1, 2, 4, 8 gives 2 throughout. The
// smallest abscissa must lie above zero, or a quotient could divide by zero or change its sign.
bool TCurveDataBase::IsLogEquidistant() const {
  if (!IsValid() || GetXMin() <= 0.0) return false;
  const double First = sortedX(1) / sortedX(0);
  TRange R{First, First};
  for (int32_t i = 2; i < Count; ++i) RangeInclude(R, sortedX(i) / sortedX(i - 1));
  return EqualToSignificantDigits(3, First, R.Min) && EqualToSignificantDigits(3, First, R.Max);
}

// Divides intervals, not points, by octaves: five points from 100 to 400 make four intervals over
// two octaves, hence 2. A curve without such a figure gets -1.
double TCurveDataBase::GetPointsPerOctave() const {
  if (!IsValid() || GetXMin() <= 0.0) return -1.0;
  return std::log(2.0) / (std::log(GetXMax() / GetXMin()) / (Count - 1));
}

// ---------------------------------------------------------------------------
// Index search

int32_t TCurveDataBase::IndexAt(double X) const {
  // The index is in storage order, and X beyond an end is held to that end. With falling abscissae
  // 8, 4, 2 and X = 5 the result is 0, the point above X, so points i and i + 1 enclose X in
  // either direction; the interpolating methods depend on that.
  if (Count <= 0) throw EYDSystem(984);
  if (!Scaling.XScaling.Active) {
    if (X <= XRange.Min) return 0;
    if (X >= XRange.Max) return Count - 1;
    return FindIndexRaw(X);
  }
  if (XDescending()) {
    if (X >= GetXMax()) return 0;
    if (X <= GetXMin()) return Count - 1;
  } else {
    if (X <= GetXMin()) return 0;
    if (X >= GetXMax()) return Count - 1;
  }
  return FindIndexScaled(X);
}

int32_t TCurveDataBase::FindIndexScaled(double X) const {
  const int32_t N = std::min(Count, Abscissa.Count);
  const auto XAt = [this](int32_t i) { return GetX(i); };
  return XDescending() ? indexAtOrBefore<false>(N, XAt, X) : indexAtOrBefore(N, XAt, X);
}

int32_t TCurveDataBase::FindIndexRaw(double X) const {
  // A missing block counts as no points, so the search gives -1 and users of IndexAt must be ready
  // for it.
  const int32_t N = Abscissa.Data != nullptr ? std::min(Count, Abscissa.Count) : 0;
  return indexAtOrBefore(N, [this](int32_t i) { return Abscissa.Data[i]; }, X);
}

// Gives a position in rising order, not a storage index; RisingPoint leads back from it. For
// falling 8, 4, 2 and X = 5 the search stops at index 0, the point below X is index 1, and 3 - 1 -
// 1 = 1 is the place of 4 in 2, 4, 8.
int32_t TCurveDataBase::sortedAtOrBelow(double X) const {
  if (!XDescending()) return IndexAt(X);
  if (Count <= 0) throw EYDSystem(984);
  if (X <= GetXMin()) return 0;
  if (X >= GetXMax()) return Count - 1;
  // The point at X, else the last one above it: the one below X follows it.
  const int32_t i = std::max(FindIndexScaled(X), 0);
  const int32_t Below = GetX(i) == X ? i : std::min(i + 1, Count - 1);
  return Count - 1 - Below;
}

// Cuts R down to the curve, then moves its ends to the outermost points inside. First and Last are
// the storage indices of these points; Lo and Hi span the whole curve and are set even on failure,
// when First and Last are -1.
bool TCurveDataBase::FindIndexRange(TRange& R, int32_t& First, int32_t& Last, int32_t& Lo,
                                    int32_t& Hi) const {
  Lo = 0;
  Hi = Count - 1;
  First = Last = -1;
  TRange C;
  GetXRange(C);
  if (Count < 1 || !RangesOverlap(R, C)) return false;
  if (R.Min > R.Max) std::swap(R.Min, R.Max);
  R.Min = std::max(R.Min, GetXMin());
  R.Max = std::min(R.Max, GetXMax());
  // Positions in the rising order of the scaled abscissae.
  int32_t Low = 0;
  if (R.Min > GetXMin()) {
    Low = sortedAtOrBelow(R.Min);
    // A lower end that rounding has put a hair above a point still takes that point in: 0.1 + 0.2
    // against a point at 0.3 would otherwise start at the next one.
    if (Low < 0 || (sortedX(Low) < R.Min && !SameValueRel(kSnapTol, sortedX(Low), R.Min))) ++Low;
    Low = std::clamp(Low, 0, Count - 1);
  }
  R.Min = sortedX(Low);
  // There may be no point between the ends. For 0, 1, 2, 3 and R from 1.2 to 1.8, Low becomes 2
  // and High 1, so First exceeds Last and the result is still true; callers must read Last < First
  // as an empty selection.
  const int32_t High = std::max(sortedAtOrBelow(R.Max), 0);
  R.Max = sortedX(High);
  // Falling abscissae hold the points inside at the indices from High's down to Low's.
  First = XDescending() ? RisingPoint(High) : Low;
  Last = XDescending() ? RisingPoint(Low) : High;
  return true;
}

bool TCurveDataBase::FindIndexRangeOf(const TRange& R, int32_t& First, int32_t& Last, int32_t& Lo,
                                      int32_t& Hi) const {
  // The copy lets the caller keep the ends it asked for, where FindIndexRange would hand back the
  // abscissae of points.
  TRange Copy = R;
  return FindIndexRange(Copy, First, Last, Lo, Hi);
}

bool TCurveDataBase::FindIndexBounds(const TRange& R, int32_t& First, int32_t& Last) const {
  int32_t Lo = 0, Hi = 0;
  return FindIndexRangeOf(R, First, Last, Lo, Hi);
}

// Acts only on a range that starts at or below zero and ends above it; any other is left alone,
// with First = -1 and false. For points 0, 0.1, 0.2 the range 0 ... 0.2 becomes 0.1 ... 0.2 and
// First is 1.
bool TCurveDataBase::ClipRangeToPositive(TRange& R, int32_t& First) const {
  First = -1;
  if (!(R.Min <= kLogZero && kLogZero < R.Max) || Count < 1) return false;
  int32_t k = std::max(sortedAtOrBelow(GetLogXMin()), 0);
  if (sortedX(k) <= kLogZero && k < Count - 1) ++k;
  R.Min = sortedX(k);
  First = RisingPoint(k);
  return true;
}

// For points -0.2, -0.1, 0 a range ending at 0 is cut to end at -0.1, and Last names that point by
// its storage index.
bool TCurveDataBase::ClipRangeToNegative(TRange& R, int32_t& Last) const {
  Last = -1;
  if (!(R.Min < -kLogZero && -kLogZero <= R.Max) || Count < 1) return false;
  int32_t k = std::max(sortedAtOrBelow(GetLogXMax()), 0);
  if (sortedX(k) >= -kLogZero && k > 0) --k;
  R.Max = sortedX(k);
  Last = RisingPoint(k);
  return true;
}

// ---------------------------------------------------------------------------
// Value layers

double TCurveDataBase::ProcessWindowWeight(double X, double Factor) const {
  // Folds the weight of the curve's own window into Factor. The owner graph's window is a
  // different one, which TCurveDataGraph lays over the points in GetPoint.
  const TProcWinRec& W = ProcessWindow;
  if (!W.Active) return Factor;
  const int32_t LowerShape = W.LowerSoft ? we_Cosine : we_Hard;
  const int32_t UpperShape = W.UpperSoft ? we_Cosine : we_Hard;
  double w = 1.0;
  // Kind 0 has a lower edge only, 1 an upper edge only and 2 both; for another kind the weight
  // stays 1. Kind 2 passes UpperB before UpperA, the reverse of kind 1.
  switch (W.Kind) {
    case 0: w = WindowEdgeWeight(ws_Begin, LowerShape, W.LowerA, W.LowerB, X); break;
    case 1: w = WindowEdgeWeight(ws_End, UpperShape, W.UpperA, W.UpperB, X); break;
    case 2: w = WindowWeight(LowerShape, UpperShape, W.LowerA, W.LowerB, W.UpperB, W.UpperA, X); break;
    default: break;
  }
  return Factor * w;
}

// Steps 4 to 7 of the scaling with the factor F at the scaled abscissa X.
TComplex TCurveDataBase::scaleAt(double X, double F, const TComplex& Raw) const {
  TComplex V{Raw.Re * F, Raw.Im * F};
  // The offset comes after the factor, so it is not amplified, and before the rotation. unscaleAt
  // relies on this order.
  if (!Values.IsComplex && Scaling.Amplification.Offset != 0.0) V.Re += Scaling.Amplification.Offset;
  // Conjugating has to come before rotating: a phase of 20 degrees with a correction of 30 gives
  // -20 + 30 = 10, while the other order would give -50.
  if (Scaling.PhaseCorrection.InvertPhase) V.Im = -V.Im;
  if (Scaling.PhaseCorrection.Active) V = ComplexMul(V, ComplexExpJ(CalcPhaseCorrection(Scaling.PhaseCorrection, X)));
  return V;
}

// The inverse of scaleAt. A real curve shows only the real part, so its value
// is found from S.Re alone.
TComplex TCurveDataBase::unscaleAt(double X, double F, const TComplex& S) const {
  const TPhaseCorrectionRec& PC = Scaling.PhaseCorrection;
  if (!Values.IsComplex) {
    // The shown value is (raw * F + Offset) * c, undone from the outside in. With raw 3, F 2,
    // Offset 1 and 60 degrees it is 3.5; back again, 3.5 / 0.5 = 7, 7 - 1 = 6, 6 / 2 = 3. F must
    // not be zero, which SetDisplayValue rules out.
    double c = PC.Active ? std::cos(CalcPhaseCorrection(PC, X)) : 1.0;
    if (std::fabs(c) < 1e-12) c = 1.0;  // the point shows 0 whatever it holds
    return TComplex{(S.Re / c - Scaling.Amplification.Offset) / F, 0.0};
  }
  TComplex U = PC.Active ? ComplexMul(S, ComplexExpJ(-CalcPhaseCorrection(PC, X))) : S;
  if (PC.InvertPhase) U.Im = -U.Im;
  return TComplex{U.Re / F, U.Im / F};
}

// Raw must be real and imaginary parts; a polar point has to pass PolarDegToComplex first, as
// GetScaledValue sees to. Window and phase correction are both taken at the scaled abscissa.
void TCurveDataBase::ScaleComplexValue(int32_t Index, const TComplex& Raw, TComplex& V) const {
  const double X = GetX(Index);
  const double W = ProcessWindowWeight(X, Scaling.ValueFactor);
  const double F = ApplyAmplification(Scaling.Amplification, Scaling, W);
  V = scaleAt(X, F, Raw);
}

// Re is a magnitude and Im a phase in degrees, so only Re takes the factor and the phase is
// corrected by addition. A continuous phase survives this way: 350 with a correction of 20 is 370,
// not 10.
void TCurveDataBase::ScalePolarValue(int32_t Index, const TComplex& Raw, TComplex& V) const {
  const double X = GetX(Index);
  const double W = ProcessWindowWeight(X, Scaling.ValueFactor);
  const double F = ApplyAmplification(Scaling.Amplification, Scaling, W);
  V = TComplex{F * Raw.Re, correctPhaseAt(X, Raw.Im)};
}

double TCurveDataBase::correctPhaseAt(double X, double PhaseDeg) const {
  const TPhaseCorrectionRec& PC = Scaling.PhaseCorrection;
  double P = PC.InvertPhase ? -PhaseDeg : PhaseDeg;
  if (PC.Active) P += CalcPhaseCorrection(PC, X) * kRadToDeg;
  return P;
}

double TCurveDataBase::CorrectPhaseDeg(int32_t Index, double PhaseDeg) const {
  return correctPhaseAt(GetX(Index), PhaseDeg);
}

// Undoes correctPhaseAt in reverse: with inversion and a correction of 30, 20 was turned into 10,
// and 10 - 30 = -20 turned round gives 20 again. Frequency has to be the scaled abscissa.
double TCurveDataBase::UncorrectPhaseDeg(double PhaseDeg, double Frequency) const {
  const TPhaseCorrectionRec& PC = Scaling.PhaseCorrection;
  double P = PhaseDeg;
  if (PC.Active) P -= CalcPhaseCorrection(PC, Frequency) * kRadToDeg;
  return PC.InvertPhase ? -P : P;
}

// KeepPolar matters only for a polar curve, which then yields magnitude and degrees; other curves
// give real and imaginary parts either way.
void TCurveDataBase::GetScaledValue(int32_t Index, bool KeepPolar, TComplex& V) const {
  TComplex Raw;
  GetPoint(Index, Raw);
  if (IsPolarComplex()) {
    if (KeepPolar)
      ScalePolarValue(Index, Raw, V);
    else
      ScaleComplexValue(Index, PolarDegToComplex(Raw), V);
  } else {
    ScaleComplexValue(Index, Raw, V);
  }
}

// Takes the amplification alone: the weight of the curve's own window, the offset and the phase
// correction do not enter.
double TCurveDataBase::GetScaledMagnitude(int32_t Index) const {
  TComplex Raw;
  GetPoint(Index, Raw);
  const double M = IsPolarComplex() ? Raw.Re : ComplexAbs(Raw);
  return M * ApplyAmplification(Scaling.Amplification, Scaling, Scaling.ValueFactor);
}

void TCurveDataBase::GetRawDisplayValue(int32_t Quantity, int32_t Index, bool KeepContinuous,
                                        TComplex& V) const {
  TComplex Raw;
  GetPoint(Index, Raw);
  if (IsPolarComplex())
    PolarValueToQuantity(true, IsPowerLevel(), Quantity, GetLevelOffsetDB(), KeepContinuous, Raw, V);
  else
    ValueToQuantity(IsComplex(), IsPowerLevel(), Quantity, GetLevelOffsetDB(), Raw, V);
}

// A polar curve is scaled in polar form, since a detour through real and imaginary parts would
// lose the whole turns that KeepContinuous is there to preserve.
void TCurveDataBase::GetDisplayValue(int32_t Quantity, int32_t Index, bool KeepContinuous,
                                     TComplex& V) const {
  TComplex S;
  if (IsPolarComplex()) {
    TComplex Raw;
    GetPoint(Index, Raw);
    ScalePolarValue(Index, Raw, S);
    PolarValueToQuantity(true, IsPowerLevel(), Quantity, GetLevelOffsetDB(), KeepContinuous, S, V);
  } else {
    GetScaledValue(Index, false, S);
    ValueToQuantity(IsComplex(), IsPowerLevel(), Quantity, GetLevelOffsetDB(), S, V);
  }
}

// ---------------------------------------------------------------------------
// Interpolation

bool TCurveDataBase::outsideRange(double X) const { return X < GetXMin() || X > GetXMax(); }

// Interpolates stored points rather than those of GetPoint, because TCurveDataGraph::GetValueAt
// weighs the result with the owner's window and weighed points would be weighed twice.
void TCurveDataBase::GetValueAt(bool Extrapolate, TComplex& V, double X) const {
  V = TComplex{};
  if (outsideRange(X)) {
    // Extrapolating means holding the value of the nearer end. RisingPoint turns that end into a
    // storage index, as index 0 holds the largest abscissa when they fall.
    if (Extrapolate && Count > 0) storedPoint(RisingPoint(X < GetXMin() ? 0 : Count - 1), V);
    return;
  }
  const int32_t i = std::max(IndexAt(X), 0);
  if (i >= Count - 1) {
    storedPoint(Count - 1, V);
    return;
  }
  TComplex A, B;
  storedPoint(i, A);
  storedPoint(i + 1, B);
  V = InterpolateComplexLinear(A, B, X, GetX(i), GetX(i + 1));
}

void TCurveDataBase::GetScaledValueAtX(bool KeepPolar, bool Clamp, double X, TComplex& V) const {
  V = TComplex{};
  if (outsideRange(X)) {
    if (Clamp && Count > 0) GetScaledValue(RisingPoint(X < GetXMin() ? 0 : Count - 1), KeepPolar, V);
    return;
  }
  const int32_t i = std::max(IndexAt(X), 0);
  if (i >= Count - 1) {
    GetScaledValue(Count - 1, KeepPolar, V);
    return;
  }
  // Both points are read in polar form, so a polar curve interpolates magnitude and phase: 1 at 0
  // and 1 at 90 degrees give 1 at 45 midway, where real and imaginary parts would shrink the
  // magnitude to 0.707.
  TComplex A, B;
  GetScaledValue(i, true, A);
  GetScaledValue(i + 1, true, B);
  V = InterpolateComplexLinear(A, B, X, GetX(i), GetX(i + 1));
  if (IsPolarComplex() && !KeepPolar) V = PolarDegToComplex(V);
}

void TCurveDataBase::GetDisplayValueAtX(int32_t Quantity, bool KeepContinuous, double X, bool Clamp,
                                        TComplex& V) const {
  V = TComplex{};
  if (outsideRange(X)) {
    if (Clamp && Count > 0) GetDisplayValue(Quantity, RisingPoint(X < GetXMin() ? 0 : Count - 1), KeepContinuous, V);
    return;
  }
  const int32_t i = std::max(IndexAt(X), 0);
  if (i >= Count - 1) {
    GetDisplayValue(Quantity, Count - 1, KeepContinuous, V);
    return;
  }
  TComplex A, B;
  GetDisplayValue(Quantity, i, true, A);
  GetDisplayValue(Quantity, i + 1, true, B);
  // A curve of real and imaginary parts reads its phases wrapped: between two points
  // either side of the +-180 deg step the phase runs the short way round (170 and -170
  // give 180 in the middle, not 0). A curve holding a continuous phase interpolates it
  // as it is and, as at its points, shows the result wrapped unless KeepContinuous.
  const bool PhasePair = Quantity == bt_Ampl_Phase || Quantity == bt_Mag_Phase || Quantity == bt_LeveldB_Phase;
  double* PhaseA = nullptr;
  double* PhaseB = nullptr;
  if (IsComplex() && !IsPolarComplex()) {
    if (Quantity == bt_Phase)
      PhaseA = &A.Re, PhaseB = &B.Re;
    else if (PhasePair)
      PhaseA = &A.Im, PhaseB = &B.Im;
  }
  if (PhaseA) *PhaseB = *PhaseA + WrapAngle(*PhaseB - *PhaseA, 180.0);
  V = InterpolateComplexLinear(A, B, X, GetX(i), GetX(i + 1));
  double* Wrapped = nullptr;
  if (PhaseA)
    Wrapped = PhaseA == &A.Re ? &V.Re : &V.Im;
  else if (IsPolarComplex() && PhasePair && !KeepContinuous)
    Wrapped = &V.Im;
  // The interpolated phase can leave the range again: three quarters of the way from 170 to -170
  // it is 185, shown as -175.
  if (Wrapped && std::fabs(*Wrapped) > 180.0) *Wrapped = WrapAngle(*Wrapped, 180.0);
}

// Interpolates magnitudes, so opposite values do not cancel: with a factor of 1, midway between 1
// and -1 it gives 1, not 0.
double TCurveDataBase::GetMagnitudeAtX(bool Clamp, double X) const {
  if (outsideRange(X)) {
    if (Clamp && Count > 0) return GetScaledMagnitude(RisingPoint(X < GetXMin() ? 0 : Count - 1));
    return 0.0;
  }
  const int32_t i = std::max(IndexAt(X), 0);
  if (i >= Count - 1) return GetScaledMagnitude(Count - 1);
  return InterpolateLinear(X, GetX(i), GetX(i + 1), GetScaledMagnitude(i), GetScaledMagnitude(i + 1));
}

// A runs parallel to the points and may be longer than Count but not shorter. There is no
// clamping: outside the curve the result is 0.
double TCurveDataBase::InterpolateArrayAtX(const TZahlVector& A, double X) const {
  if (static_cast<int64_t>(A.size()) < Count) throw ERangeError();
  if (outsideRange(X)) return 0.0;
  const int32_t i = std::max(IndexAt(X), 0);
  if (i >= Count - 1) return A[static_cast<size_t>(Count - 1)];
  return InterpolateLinear(X, GetX(i), GetX(i + 1), A[static_cast<size_t>(i)], A[static_cast<size_t>(i + 1)]);
}

// ---------------------------------------------------------------------------
// Extremes

bool TCurveDataBase::FindExtremum(int32_t From, int32_t To, int32_t& Index, int32_t Mode,
                                  int32_t Quantity) const {
  // Index = -1 with false tells that From lies outside the curve. To is cut back to the last
  // point, and with To before From only From itself is looked at.
  Index = -1;
  if (From < 0 || Count < 1 || From >= Count) return false;
  To = std::min(To, Count - 1);
  Index = From;
  TComplex V;
  GetDisplayValue(Quantity, From, false, V);
  double Best = V.Re;
  // A long curve takes a while: a running job may stop meanwhile.
  for (int32_t i = From + 1; i <= To; ++i) {
    PollAbortAt(i);
    GetDisplayValue(Quantity, i, false, V);
    UpdateExtremum(Mode, i, Index, Best, V.Re);
  }
  return true;
}

bool TCurveDataBase::FindExtremumAll(int32_t Quantity, int32_t Mode, int32_t& Index) const {
  return FindExtremum(0, Count - 1, Index, Mode, Quantity);
}

void TCurveDataBase::GetValueRangeOf(int32_t Quantity, int32_t From, TRange& ValueRange, TRange& XAt,
                                     bool KeepContinuous, int32_t To) const {
  // An early return leaves ValueRange and XAt untouched, as does a stretch holding nothing but
  // NaN, so callers should preset them.
  if (From < 0 || Count == 0 || From >= Count) return;
  To = std::max(std::min(To, Count - 1), From);
  const bool BothParts = IsComplex() && Quantity == bt_Complex;
  bool Have = false;
  // A gap (NaN) has no value to range over: taken first, it made the whole range NaN.
  auto Take = [&](double v, double x) {
    if (std::isnan(v)) return;
    if (!Have) {
      ValueRange = TRange{v, v};
      XAt = TRange{x, x};
      Have = true;
      return;
    }
    UpdateExtremumAt(ExtremumMin, XAt.Min, ValueRange.Min, v, x);
    UpdateExtremumAt(ExtremumMax, XAt.Max, ValueRange.Max, v, x);
  };
  // Levels of exact zeros (an impulse shown in dB) sit at the -400 dB floor: they would pull
  // the range down there, so they count only when no point has a level.
  const bool Level = Quantity == bt_LeveldB || Quantity == bt_LeveldB_Phase;
  TComplex V, A;
  for (int32_t i = From; i <= To; ++i) {
    if (Level) {
      GetDisplayValue(bt_Ampl, i, KeepContinuous, A);
      // The negated test skips a NaN amplitude as well.
      if (!(A.Re > 1e-20)) continue;
    }
    GetDisplayValue(Quantity, i, KeepContinuous, V);
    const double x = GetX(i);
    Take(V.Re, x);
    if (BothParts) Take(V.Im, x);
  }
  // Takes effect only when the first pass found nothing, and ends at the first value it can take,
  // so zeros alone yield a range of that single value.
  for (int32_t i = From; !Have && i <= To; ++i) {
    GetDisplayValue(Quantity, i, KeepContinuous, V);
    Take(V.Re, GetX(i));
  }
}

void TCurveDataBase::GetValueRange(int32_t Quantity, bool KeepContinuous, TRange& ValueRange,
                                   TRange& XAt) const {
  GetValueRangeOf(Quantity, 0, ValueRange, XAt, KeepContinuous, Count - 1);
}

// ---------------------------------------------------------------------------
// Own processing window

bool TCurveDataBase::GetProcessWindowIndexRange(TRange& R, int32_t& First, int32_t& Last, int32_t& Lo,
                                                int32_t& Hi) const {
  GetXRange(R);
  First = Lo = 0;
  Last = Hi = Count - 1;
  bool Result = Count > 1;
  if (!ProcessWindow.Active) return Result;
  const bool Applied = NarrowToWindowEdges(
      R, [this](double& E) { return ProcWinLowerEdge(ProcessWindow, E); },
      [this](double& E) { return ProcWinUpperEdge(ProcessWindow, E); });
  if (R.Min > R.Max) std::swap(R.Min, R.Max);
  if (Applied) Result = FindIndexRangeOf(R, First, Last, Lo, Hi);
  return Result;
}

// ---------------------------------------------------------------------------
// Writing in a display quantity

void TCurveDataBase::SetDisplayValue(int32_t Quantity, int32_t Part, int32_t Index, double X, double Value) {
  // The amplification without window weight; a zero factor has no inverse.
  const double F0 = ApplyAmplification(Scaling.Amplification, Scaling, Scaling.ValueFactor);
  if (F0 == 0.0 || !std::isfinite(F0)) return;
  const double XS = ScaleX(X);  // the abscissa at which the point will be read
  // Starts from the stored point without window weight, matching F0; a weighed value would write
  // the window into the curve.
  TComplex Cur;
  storedPoint(Index, Cur);
  const bool Polar = IsPolarComplex();

  // Stands before the magnitude test, which the pairs with a phase would pass too. Only a polar
  // curve stores a phase, so on others the value is dropped.
  if (Quantity == bt_Phase || (IsDualPhaseQuantity(Quantity) && Part == 2)) {
    if (Polar) SetPointC(Index, TComplex{Cur.Re, UncorrectPhaseDeg(Value, XS)}, X);
    return;
  }
  if (IsMagnitudeQuantity(Quantity)) {
    double M = Value;
    // Turns a level back into a magnitude: without offset, 40 dB gives 100, or 10000 for a power
    // level.
    if (Quantity == bt_LeveldB || Quantity == bt_LeveldB_Phase)
      M = std::pow(10.0, (Value + GetLevelOffsetDB()) / (IsPowerLevel() ? 10.0 : 20.0));
    if (Polar) {
      SetPointC(Index, TComplex{M / F0, Cur.Im}, X);
      return;
    }
    // Keeps the phase, or the sign of a real curve: S = 3 + 4j shows 5, and a new magnitude of 10
    // doubles both parts to 6 + 8j.
    const TComplex S = scaleAt(XS, F0, Cur);
    const double Shown = IsComplex() ? ComplexAbs(S) : std::fabs(S.Re);
    TComplex N;
    // A point at zero has no direction to keep, so a complex one is put on the real axis.
    if (Shown <= 1e-30)
      N = IsComplex() ? TComplex{M / F0, 0.0} : unscaleAt(XS, F0, TComplex{M, 0.0});
    else
      N = unscaleAt(XS, F0, TComplex{S.Re * (M / Shown), S.Im * (M / Shown)});
    SetPointC(Index, N, X);
    return;
  }
  if (Polar) return;  // real and imaginary parts are not written into magnitude and phase
  // Both parts are scaled, one is replaced and both are scaled back, since a phase correction
  // mixes them: changing one raw part would also move the other part shown.
  TComplex S = scaleAt(XS, F0, Cur);
  switch (Quantity) {
    case bt_Real: S.Re = Value; break;
    case bt_Imag: S.Im = Value; break;
    case bt_Complex:
      if (Part == 1) {
        S.Re = Value;
      } else if (Part == 2) {
        S.Im = Value;
      } else {
        SetPointC(Index, TComplex{}, X);
        return;
      }
      break;
    default: return;
  }
  SetPointC(Index, unscaleAt(XS, F0, S), X);
}

}  // namespace kelo
