/*
 * Turns a data range into the range an axis shows, by combining it with the previous range,
 * applying a full-range mode or rounding its ends outward to a step. AutoRoundAxisRange ties the
 * rounding together: by scale type it goes to RoundLinearRange or RoundNonLinearRange, which first
 * settle the step and then round with it, and it writes the step back into the record. The helpers
 * for logarithmic scales work on magnitudes and reverse the direction below zero, so one set
 * serves both signs. No state is kept between calls; results leave through reference parameters.
 */
#include "graph/range/range_rounding.h"

#include <array>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

// Indexed by the rm_ code, so the order must follow the enum.
const std::array<const char*, RangeModeCount> kRangeModeNames = {
    "Full",      "Min",       "Max",           "Shift",          "Range (sym)",
    "RangeMin",  "RangeMax",  "Min+shift",     "Max+shift",      "Full-symmetric",
    "Full-zero based", "Full-fixed level", "Full-fixed decades"};

const std::array<const char*, 3> kRoundingModeNames = {"Auto", "Headroom", "On value"};

// Starts at kind 1, as ask_None has no name; the lookup subtracts one.
const std::array<const char*, 8> kStepKindNames = {"1, 2, 3, ...", "1, 2, 5, ...", "1, 10, 100, ...",
                                                   "Octave",       "Octave 1/3",   "Octave 1/6",
                                                   "Octave 1/12",  "Octave 1/24"};

bool validLinear(const TRange& R) { return IsRangeValidForScale(R, st_Linear); }
bool usableStep(double Step) { return std::isfinite(Step) && Step > 0.0; }
double width(const TRange& R) { return std::fabs(R.Max - R.Min); }

// q = A / B when B is a usable divisor.
bool safeDiv(double A, double B, double& Q) {
  if (B == 0.0 || !std::isfinite(B) || !std::isfinite(A)) return false;
  Q = A / B;
  return std::isfinite(Q);
}

// A step pattern needs a kind and a constant-ratio scale needs a ratio. Other scale types pass,
// since they use neither.
bool stepUsable(int32_t ScaleType, int32_t Kind, double Ratio) {
  if (IsPlainLogScaleType(ScaleType) || IsIsoBandScaleType(ScaleType)) return Kind != 0;
  if (IsConstRatioScaleType(ScaleType)) return Ratio != 0.0;
  return true;
}

}  // namespace

std::string RangeModeName(int32_t Mode) {
  return (Mode >= 0 && Mode < RangeModeCount) ? kRangeModeNames[size_t(Mode)] : "";
}

std::string AxisRoundingModeName(int32_t Mode) {
  return (Mode >= 0 && Mode < 3) ? kRoundingModeNames[size_t(Mode)] : "";
}

std::string AxisStepKindName(int32_t Kind) {
  return (Kind >= 1 && Kind <= 8) ? kStepKindNames[size_t(Kind - 1)] : "";
}

// Series 0 is both the answer for ask_Octave and the fallback, so a caller cannot tell an
// unrelated kind from octaves.
int32_t IsoKindToSeries(int32_t Kind) { return (Kind >= ask_Octave && Kind <= ask_TwentyFourth) ? Kind - 4 : 0; }

// ---------------------------------------------------------------- range modes

void ApplyRangeMode(int32_t Mode, int32_t ScaleType, const TRange& O, TRange& N) {
  // The mode names the end that follows the new range; the other end comes from the old one. This
  // needs no width, so it is settled before the linear and logarithmic cases part.
  if (Mode == rm_Min) {
    N.Max = O.Max;
    return;
  }
  if (Mode == rm_Max) {
    N.Min = O.Min;
    return;
  }
  if (Mode < rm_Shift || Mode > rm_MaxShift) return;
  if (ScaleLogSign(ScaleType) == 0) {
    const double wO = width(O), wN = width(N);
    switch (Mode) {
      // With the old range 0..10 and the new 20..24, Shift keeps the new centre and the old width,
      // giving 17..27, while Range (sym) keeps the old centre and the new width, giving 3..7.
      case rm_Shift: {
        const double c = (N.Min + N.Max) * 0.5;
        N = {c - 0.5 * wO, c + 0.5 * wO};
        break;
      }
      case rm_RangeSym: {
        const double c = (O.Min + O.Max) * 0.5;
        N = {c - 0.5 * wN, c + 0.5 * wN};
        break;
      }
      case rm_RangeMin: N = {O.Min, O.Min + wN}; break;
      case rm_RangeMax: N = {O.Max - wN, O.Max}; break;
      case rm_MinShift: N.Max = N.Min + wO; break;
      case rm_MaxShift: N.Min = N.Max - wO; break;
      default: break;
    }
    return;
  }
  // Logarithmic: widths are ratios of like ends. A zero end leaves N as it is.
  double q = 0.0;
  switch (Mode) {
    case rm_RangeMin:
      // The new range's ratio is laid on the old lower end: old 2..50 with new 10..1000 has q =
      // 100 and gives 2..200.
      if (safeDiv(N.Max, N.Min, q)) N = {O.Min, O.Min * std::fabs(q)};
      break;
    case rm_RangeMax:
      if (safeDiv(N.Min, N.Max, q)) N = {std::fabs(q) * O.Max, O.Max};
      break;
    case rm_MinShift:
      // Here the old ratio is laid on the new lower end: old 1..100 with a new Min of 5 gives a
      // Max of 500.
      if (safeDiv(O.Max, O.Min, q)) N.Max = N.Min * std::fabs(q);
      break;
    case rm_MaxShift:
      if (safeDiv(O.Min, O.Max, q)) N.Min = N.Max * std::fabs(q);
      break;
    default: break;  // Shift and Range (sym) do not apply to log scales
  }
}

int32_t DefaultFullRangeMode(int32_t ScaleType, int32_t BodeType) {
  // The log test comes first, so BodeType matters on non-logarithmic scales only.
  if (IsLogScaleType(ScaleType)) return rm_FullFixedDecades;
  switch (BodeType) {
    case bt_Real:
    case bt_Imag:
    case bt_Phase:
    case bt_Complex: return rm_FullSymmetric;
    case bt_Ampl:
    case bt_Ampl_Phase: return rm_FullZeroBased;
    case bt_LeveldB:
    case bt_LeveldB_Phase: return rm_FullFixedLevel;
    default: return rm_Full;
  }
}

void ApplyFullRangeMode(int32_t Mode, const TAxisRangeRec& Rec, TRange& Out, double& Step) {
  if (!validLinear(Rec.Range)) return;
  Out = Rec.Range;
  const bool round = Rec.Step.RoundingMode != arm_OnValue;
  switch (Mode) {
    case rm_FullSymmetric: {
      // The larger magnitude serves both sides: -3..5 has M = 5, the step is chosen for the full
      // width of 10, and a step of 2 rounds the result to -6..6.
      const double M = std::max(std::fabs(Rec.Range.Min), std::fabs(Rec.Range.Max));
      ChooseLinearStep(Rec.Step.RoundingMode, Rec.UnitType, Step, Rec.Step.LinStep, 2.0 * M);
      Out = {-M, M};
      if (round) RoundRangeToStep(Out, Step);
      break;
    }
    case rm_FullZeroBased:
      ChooseLinearStep(Rec.Step.RoundingMode, Rec.UnitType, Step, Rec.Step.LinStep, std::fabs(Rec.Range.Max));
      Out.Min = 0.0;
      if (round) RoundZeroBasedRange(Out, Step);
      break;
    case rm_FullFixedLevel: {
      const double L = Rec.LevelSpan;
      ChooseLinearStep(Rec.Step.RoundingMode, Rec.UnitType, Step, Rec.Step.LinStep, L);
      // Only the top is rounded, and Min is derived from it afterwards, so the span stays exactly
      // L. A top of 83 with step 10 and L = 50 gives 40..90; rounding both ends could widen the
      // span.
      if (round) RoundUpToStep(Out.Max, Step);
      Out.Min = Out.Max - L;
      break;
    }
    default: break;
  }
}

void ApplyFixedDecadesRange(int32_t ScaleType, TRange& R, double Decades) {
  if (!IsRangeValidForScale(R, ScaleType) || !std::isfinite(Decades) || Decades <= 0.0) return;
  const double f = std::pow(10.0, Decades);
  // The end far from zero is Max on (+) scales and Min on (-) scales: with 3 decades, Max 5000
  // gives Min 5, and Min -5000 gives Max -5.
  switch (ScaleLogSign(ScaleType)) {
    case 1: R.Min = R.Max / f; break;
    case -1: R.Max = R.Min / f; break;
    default: break;
  }
}

// ---------------------------------------------------------------- building blocks

void ChooseLinearStep(int32_t RoundingMode, int32_t UnitType, double& Step, double FixedStep, double Span) {
  // A fixed step counts in every mode but Auto, and only when finite and positive; otherwise a
  // step is derived from the span.
  if (RoundingMode != arm_Auto && usableStep(FixedStep))
    Step = FixedStep;
  else
    Step = NiceTickStep(UnitType == ut_Degree, Span);
  // Callers divide by the step, so one that is zero, negative or not finite is replaced by 1.
  if (!usableStep(Step)) Step = 1.0;
}

void ChooseNonLinearStep(int32_t ScaleType, double& Ratio, int32_t& Kind, double Decades) {
  const double d = Decades;
  if (IsPlainLogScaleType(ScaleType)) {
    // The wider the range, the coarser the pattern: 3 decades take 1, 2, 3, 6 decades take 1, 2,
    // 5, and 9 decades take powers of ten. Only the output that belongs to the scale type is
    // written; the other keeps the caller's value.
    Kind = d <= 4.0 ? ask_123 : (d <= 8.0 ? ask_125 : ask_Decade);
  } else if (IsConstRatioScaleType(ScaleType)) {
    Ratio = d <= 5.0 ? 2.0 : 10.0;
  } else if (IsIsoBandScaleType(ScaleType)) {
    Kind = d <= 3.0 ? ask_Sixth : (d <= 5.0 ? ask_Third : ask_Octave);
  }
}

void RoundRangeToStep(TRange& R, double Step) {
  if (!validLinear(R) || !usableStep(Step)) return;
  // Max goes up and Min goes down, so the old range stays inside: 0.3..9.2 with step 2 becomes
  // 0..10.
  R.Max = Step * CeilEps(R.Max / Step);
  R.Min = Step * FloorEps(R.Min / Step);
}

void RoundUpToStep(double& V, double Step) {
  if (usableStep(Step)) V = Step * CeilEps(V / Step);
}

void RoundZeroBasedRange(TRange& R, double Step) {
  RoundUpToStep(R.Max, Step);
  R.Min = 0.0;
}

void MakeSymmetricRange(TRange& R) {
  double a = std::fabs(R.Min), b = std::fabs(R.Max);
  // Puts the larger magnitude in b, so -3..5 and -5..3 both become -5..5.
  if (b < a) std::swap(a, b);
  R = {-b, b};
}

// Splits the magnitude into a decade b and a mantissa m, rounds m to a mark of the pattern and
// multiplies back. With ask_125, 300 has b = 100 and m = 3, so it goes up to 500 and down to 200.
double RoundLogValue(int32_t Kind, int32_t Direction, double V) {
  const double a = std::fabs(V);
  if (a == 0.0 || !std::isfinite(a)) return a == 0.0 ? 0.0 : V;
  // Upward below zero means a smaller magnitude: -300 rounded up with ask_125 gives -200.
  if (V < 0.0) Direction = -Direction;
  // The decade as an exact power of ten, so that 300 has the mantissa 3 exactly.
  double b = 1.0, m = a;
  // Magnitudes from 1 to 10 are their own mantissa with b = 1, so 10 arrives as m = 10 and the
  // upward tables need an entry for it.
  if (a < 1.0 || a > 10.0) {
    b = DecadePower(a);
    m = std::fabs(DecadeMantissa(a));
  }
  double h = 0.0;
  if (Direction == 1) {
    switch (Kind) {
      case ask_123: h = CeilEps(m); break;
      case ask_125: h = m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : m <= 10 ? 10 : 20; break;
      case ask_Decade: h = m <= 1 ? 1 : m <= 10 ? 10 : 100; break;
      default: break;
    }
  } else if (Direction == -1) {
    switch (Kind) {
      case ask_123: h = FloorEps(m); break;
      case ask_125: h = m <= 1 ? 0.5 : m <= 2 ? 1 : m <= 5 ? 2 : m <= 10 ? 5 : 10; break;
      case ask_Decade: h = m <= 1 ? 0.1 : m <= 10 ? 1 : 10; break;
      default: break;
    }
  }
  return (V < 0.0 ? -1.0 : 1.0) * b * h;
}

double RoundRatioValue(int32_t Direction, double V, double Ratio) {
  const double a = std::fabs(V);
  if (a == 0.0) return 0.0;
  // A ratio that does not grow leaves the value where it is.
  if (!std::isfinite(a) || !std::isfinite(Ratio) || Ratio <= 1.0) return V;
  if (V < 0.0) Direction = -Direction;
  // The exponent of the magnitude to the base Ratio, rounded to a whole number: 5 with ratio 2 has
  // e of about 2.32, giving 8 upward and 4 downward.
  const double e = std::log(a) / std::log(Ratio);
  double r = 0.0;
  if (Direction == 1)
    r = std::pow(Ratio, CeilEps(e));
  else if (Direction == -1)
    r = std::pow(Ratio, FloorEps(e));
  return V < 0.0 ? -r : r;
}

double RoundIsoBandValue(int32_t Kind, int32_t Direction, double V) {
  const double a = std::fabs(V);
  if (a == 0.0 || std::isnan(a)) return 0.0;
  if (V < 0.0) Direction = -Direction;
  const int32_t s = IsoKindToSeries(Kind);
  const int32_t first = IsoBandMinIndex(s), last = IsoBandMaxIndex(s);
  int32_t i = -1;
  if (Direction == -1) {
    i = IsoBandIndexAtOrBelow(s, a);
    // A negative index means that no band lies on that side. The nearest end of the series is used
    // instead, so the result need not enclose V there.
    if (i < 0) i = first;  // below the first band
  } else if (Direction == 1) {
    i = IsoBandIndexAtOrAbove(s, a);
    if (i < 0) i = last;  // above the last band
  } else {
    i = first;
  }
  i = std::clamp(i, first, last);
  const double f = IsoBandFrequency(s, i);
  return V < 0.0 ? -f : f;
}

void RoundNonLinearRangeValues(int32_t ScaleType, int32_t Kind, TRange& R, double Ratio) {
  // Tested before the range, so an unusable step raises even when the range itself would be
  // skipped. RoundNonLinearRange replaces such a step before it calls here.
  if (!stepUsable(ScaleType, Kind, Ratio)) throw EYDSystem(29);
  if (!IsRangeValidForScale(R, ScaleType)) return;
  if (IsPlainLogScaleType(ScaleType)) {
    R.Max = RoundLogValue(Kind, 1, R.Max);
    R.Min = RoundLogValue(Kind, -1, R.Min);
  } else if (IsConstRatioScaleType(ScaleType)) {
    R.Max = RoundRatioValue(1, R.Max, Ratio);
    R.Min = RoundRatioValue(-1, R.Min, Ratio);
  } else if (IsIsoBandScaleType(ScaleType)) {
    R.Max = RoundIsoBandValue(Kind, 1, R.Max);
    R.Min = RoundIsoBandValue(Kind, -1, R.Min);
  }
}

// ---------------------------------------------------------------- rounding of an axis

void RoundLinearRange(const TAxisRangeRec& Rec, TRange& Out, double& LinStep) {
  // Checked as a linear range whatever the scale type: a date range spans days, and a part of
  // a millisecond is still a range.
  if (!IsRangeValidForScale(Rec.Range, st_Linear)) {
    Out = EmptyRange;
    LinStep = Rec.Step.LinStep;
    return;
  }
  const TRange R = Rec.Range;  // Out may be Rec.RoundedRange
  Out = R;
  ChooseLinearStep(Rec.Step.RoundingMode, Rec.UnitType, LinStep, Rec.Step.LinStep, width(R));
  // Dates get a step but keep their ends, as does the On value mode.
  if (Rec.Step.RoundingMode != arm_OnValue && Rec.ScaleType != st_Date) RoundRangeToStep(Out, LinStep);
}

void RoundNonLinearRange(const TAxisRangeRec& Rec, TRange& Out, double& Ratio, int32_t& Kind, int32_t Mode) {
  // Set before the range is tested, so an invalid range hands the stored step back unchanged.
  Kind = GetAxisStepKind(Rec.ScaleType, Rec.Step);
  Ratio = Rec.Step.Ratio;
  if (!IsRangeValidForScale(Rec.Range, Rec.ScaleType)) {
    Out = EmptyRange;
    return;
  }
  Out = Rec.Range;
  // A missing kind or ratio forces the automatic choice in any rounding mode, which keeps
  // RoundNonLinearRangeValues from raising.
  const bool automatic = Rec.Step.RoundingMode == arm_Auto || !stepUsable(Rec.ScaleType, Kind, Ratio);
  double d = 3.0;
  // The decades steer only the step, not the range. Data over 2 decades with FixedDecades 6 gets
  // the 1, 2, 5 pattern that suits the wider display, not 1, 2, 3.
  if (Mode == rm_FullFixedDecades && Rec.FixedDecades > 0.0)
    d = Rec.FixedDecades;
  else
    d = RangeDecades(Rec.Range);
  if (automatic) ChooseNonLinearStep(Rec.ScaleType, Ratio, Kind, d);
  if (Rec.Step.RoundingMode != arm_OnValue) RoundNonLinearRangeValues(Rec.ScaleType, Kind, Out, Ratio);
}

void AutoRoundAxisRange(TAxisRangeRec& Rec) {
  const int32_t t = Rec.ScaleType;
  if (!IsLogScaleType(t)) {
    double LinStep = 0.0;
    RoundLinearRange(Rec, Rec.RoundedRange, LinStep);
    // An automatic step is stored as well, so it acts as the fixed step if the rounding mode later
    // leaves Auto.
    Rec.Step.LinStep = LinStep;
    return;
  }
  double Ratio = 0.0;
  int32_t Kind = 0;
  RoundNonLinearRange(Rec, Rec.RoundedRange, Ratio, Kind, 0);
  // Only the field of the current scale type is written; the steps kept for the other types
  // survive.
  if (IsPlainLogScaleType(t))
    Rec.Step.LogStepKind = Kind;
  else if (IsIsoBandScaleType(t))
    Rec.Step.IsoBandKind = Kind;
  else if (IsConstRatioScaleType(t))
    Rec.Step.Ratio = Ratio;
}

bool AdaptLogScaleToData(const TRange& R, int32_t& S) {
  if (!IsRangeValidForScale(R, st_Linear)) return false;
  switch (ScaleLogSign(S)) {
    case 1:
      // Ends within the tolerance count as zero: -50..-2 switches the type, while -50..3 and data
      // that are all zero do not.
      if (R.Max > cRangeZeroTol || !(R.Min < -cRangeZeroTol)) return false;
      S = NegativeLogScaleType(S);
      return true;
    case -1:
      if (R.Min < -cRangeZeroTol || !(R.Max > cRangeZeroTol)) return false;
      S = PositiveLogScaleType(S);
      return true;
    default:
      return false;
  }
}

void ExpandDegenerateRange(TRange& R) {
  // A NaN at either end also needs repair, and it must be asked for by name because NaN compares
  // unequal to everything.
  if (R.Min != R.Max && !(std::isnan(R.Min) || std::isnan(R.Max))) return;
  const double v = R.Max;
  if (v > 0.0) {
    R = {0.0, CeilSignificant5(v)};
    // If rounding gives 0, both ends would still coincide, so a width of 1 is forced.
    if (R.Max == 0.0) R.Max = 1.0;
  } else if (v < 0.0) {
    R = {-CeilSignificant5(std::fabs(v)), 0.0};
    if (R.Min == 0.0) R.Min = -1.0;
  } else {
    R = {-1.0, 1.0};  // zero, and a range that holds no number
  }
}

void TrimRangeToWholeSteps(const TRange& L, TRange& R, double Step) {
  // Whole steps of the overhang beyond one step; counted in double, so that a tiny
  // step against a wide overhang cannot overflow an integer.
  const bool ok = usableStep(Step);
  auto cut = [&](double Overhang) {
    if (!ok || !std::isfinite(Overhang)) return 0.0;
    // One whole step of overhang is always left: an overhang of 7 with step 2 holds 3 whole steps,
    // so 2 are cut and 3 units remain. Cutting whole steps keeps the end on its tick grid.
    return Step * std::max(FloorEps(Overhang / Step) - 1.0, 0.0);
  };
  // An end that does not reach beyond L is set to the end of L, which need not lie on a step.
  if (R.Min < L.Min)
    R.Min += cut(L.Min - R.Min);
  else
    R.Min = L.Min;
  if (R.Max > L.Max)
    R.Max -= cut(R.Max - L.Max);
  else
    R.Max = L.Max;
}

double RangeDecadesForScale(int32_t ScaleType, const TRange& R) {
  if (!IsRangeValidForScale(R, ScaleType)) return 0.0;
  switch (ScaleLogSign(ScaleType)) {
    case 1: return std::log10(R.Max / R.Min);
    // Below zero Min has the larger magnitude, so the quotient is turned round to keep the count
    // positive: -1000..-10 gives 2.
    case -1: return std::log10(R.Min / R.Max);
    default: return 0.0;
  }
}

// Counts doublings, so 100..800 gives 3; a scale that is not logarithmic gives 0, as does an
// invalid range.
double RangeOctavesForScale(int32_t ScaleType, const TRange& R) {
  if (!IsRangeValidForScale(R, ScaleType)) return 0.0;
  switch (ScaleLogSign(ScaleType)) {
    case 1: return std::log2(R.Max / R.Min);
    case -1: return std::log2(R.Min / R.Max);
    default: return 0.0;
  }
}

}  // namespace kelo
