/*
 * Ties a value axis to the x axis through a stored ratio, and moves a displayed range in and out
 * of its stored parts. ComputeIsoRatio measures the ratio and ComputeIsoRange turns it back into a
 * range; both pick one of four slots by which axes are logarithmic, so a ratio measured under one
 * combination does not serve another. SplitAxisRange and ComposeAxisRange are counterparts over
 * the same linear range and log ends.
 */
#include "graph/range/axis_ratio.h"

#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

// Both sizes serve as divisors, the width in ComputeIsoRange and the height in ComputeIsoRatio.
bool sizesUsable(const TGraphSize& S) { return S.Width >= 1 && S.Height > 0; }

double& ratioOf(bool ValueLog, bool XLog, TAxisIsoRec& Iso) {
  if (ValueLog) return XLog ? Iso.RatioLogLog : Iso.RatioLogLin;
  return XLog ? Iso.RatioLinLog : Iso.RatioLinLin;
}

double ratioOf(bool ValueLog, bool XLog, const TAxisIsoRec& Iso) {
  return ratioOf(ValueLog, XLog, const_cast<TAxisIsoRec&>(Iso));
}

// Span of an axis in the unit of the ratio: width on linear axes, decades on log axes.
double axisSpan(int32_t ScaleType, const TRange& R) {
  return IsLogScaleType(ScaleType) ? RangeDecades(R) : R.Max - R.Min;
}

}  // namespace

bool IsIsoRatioSet(int32_t XScaleType, int32_t ValueScaleType, const TAxisIsoRec& Iso) {
  return ratioOf(IsLogScaleType(ValueScaleType), IsLogScaleType(XScaleType), Iso) > 0.0;
}

void ComputeIsoRange(int32_t XScaleType, int32_t ValueScaleType, const TRange& XRange, const TRange& Ref,
                     const TGraphSize& Sizes, const TAxisIsoRec& Iso, TRange& Out) {
  // Cleared first so that every early return leaves an empty range; Out must therefore not be the
  // object passed as XRange or Ref.
  Out = TRange{};
  if (!sizesUsable(Sizes)) return;
  const double e = double(Sizes.Height) / double(Sizes.Width);
  // The x span scaled to the plot height: span 10 on 200 x 100 pixels gives t = 5, and a ratio of
  // 2 then gives a value span of 10.
  const double t = std::fabs(axisSpan(XScaleType, XRange) * e);
  const double R = ratioOf(IsLogScaleType(ValueScaleType), IsLogScaleType(XScaleType), Iso);
  // The negated comparison also turns away a NaN ratio.
  if (!(R > 0.0) || !std::isfinite(R) || !std::isfinite(t)) return;
  TRange Res{};
  if (!IsLogScaleType(ValueScaleType)) {
    const double g = t * R;
    switch (Iso.AnchorMode) {
      case iam_Upper: Res = {Ref.Max - g, Ref.Max}; break;
      case iam_Lower: Res = {Ref.Min, Ref.Min + g}; break;
      case iam_Centre: {
        const double c = 0.5 * (Ref.Max + Ref.Min), h = 0.5 * g;
        Res = {c - h, c + h};
        break;
      }
      default: return;
    }
  } else {
    const bool pos = ScaleLogSign(ValueScaleType) > 0;
    switch (Iso.AnchorMode) {
      case iam_Upper: {
        // On log scales t * R counts decades: 2 decades give f = 0.01, so an upper end of 1000
        // gets the lower end 10.
        const double f = std::pow(10.0, -t * R);
        Res = pos ? TRange{Ref.Max * f, Ref.Max} : TRange{Ref.Min, Ref.Min * f};
        break;
      }
      case iam_Lower: {
        const double f = std::pow(10.0, t * R);
        Res = pos ? TRange{Ref.Min, Ref.Min * f} : TRange{Ref.Max * f, Ref.Max};
        break;
      }
      case iam_Centre: {
        const double f = std::pow(10.0, -0.5 * t * R);
        // The centre is the geometric mean: 1..100 has m = 10, and 4 decades around it give
        // 0.1..1000.
        const double m = std::sqrt(std::fabs(Ref.Max * Ref.Min));
        Res = pos ? TRange{m * f, m / f} : TRange{-m / f, -m * f};
        break;
      }
      default: return;
    }
  }
  if (std::isfinite(Res.Min) && std::isfinite(Res.Max)) Out = Res;
}

void ComputeIsoRatio(int32_t XScaleType, int32_t ValueScaleType, const TRange& XRange, const TRange& ValueRange,
                     const TGraphSize& Sizes, TAxisIsoRec& Iso) {
  if (!sizesUsable(Sizes)) return;
  const double e = double(Sizes.Width) / double(Sizes.Height);
  const double xs = axisSpan(XScaleType, XRange);
  if (xs == 0.0 || !std::isfinite(xs)) return;
  const double r = std::fabs(axisSpan(ValueScaleType, ValueRange) * e / xs);
  // A value range without span stores 0, which counts as not set.
  if (!std::isfinite(r)) return;
  ratioOf(IsLogScaleType(ValueScaleType), IsLogScaleType(XScaleType), Iso) = r;
}

void ComposeAxisRange(int32_t ScaleType, const TRange& Lin, const TAxisLogEnds& LogEnds, TRange& Out) {
  switch (ScaleLogSign(ScaleType)) {
    case 1: Out = {LogEnds.PosMin, Lin.Max}; break;
    case -1: Out = {Lin.Min, LogEnds.NegMax}; break;
    default: Out = Lin; return;
  }
  if (!IsRangeValidForScale(Out, ScaleType)) Out = TRange{};
}

// Only the two ends in use are written. Storing 1..100 from a (+) log scale leaves Lin.Min alone,
// so a negative lower end is there again on the linear scale.
void SplitAxisRange(int32_t ScaleType, const TRange& R, TRange& Lin, TAxisLogEnds& LogEnds) {
  switch (ScaleLogSign(ScaleType)) {
    case 1:
      LogEnds.PosMin = R.Min;
      Lin.Max = R.Max;
      break;
    case -1:
      LogEnds.NegMax = R.Max;
      Lin.Min = R.Min;
      break;
    default: Lin = R; break;
  }
}

void UpdateLogEnds(const TRange& R, TAxisLogEnds& LogEnds) {
  if (IsRangeValidForScale(TRange{LogEnds.NegMax, LogEnds.PosMin}, st_Linear)) return;
  if (!IsRangeValidForScale(R, st_Linear)) return;
  // A range across zero fills neither end; 2..50 fills PosMin only.
  if (R.Min > 0.0) LogEnds.PosMin = R.Min;
  if (R.Max < 0.0) LogEnds.NegMax = R.Max;
}

}  // namespace kelo
