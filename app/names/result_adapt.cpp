/*
 * Moves the axis settings of a processing result from what its source graph showed to what the
 * operation produced. The routines choose a case by processing kind and write through the result's
 * interface. Where no new range is known, they add the axis to Request and leave the scaling to a
 * later step. Request is only ORed into, so one variable can pass through several calls, but the
 * caller must initialise it. In the axis routines a kind without a case changes nothing.
 */
#include "app/names/result_adapt.h"

#include <algorithm>

#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/utils.h"

namespace kelo {

// The extern declaration in the header gives this constant external linkage; without that include
// a const at namespace scope would be local to this file.
const char* const NormalizedAxisLegend = "Ratio";

namespace {

bool isFourier(int32_t Kind) { return Kind == pk_FourierGeneral || Kind == pk_FourierResponse; }

void bothZBodeTypes(IResultCurvesGraph& G, int32_t Type) {
  G.SetZBodeType(0, Type);
  G.SetZBodeType(1, Type);
}

void resetBothZRanges(IResultCurvesGraph& G) {
  G.ResetZRangeLimits(0);
  G.ResetZRangeLimits(1);
}

}  // namespace

// Fourier kinds compare the whole flag word, since a transform has a definite direction only when
// one domain is present: flags 2 give a logarithmic frequency axis, 4 a linear time axis, 6 a
// plain one. The other kinds test single bits, so an energy time curve from flags 6 keeps its x
// axis.
void AdaptResultXAxis(int32_t Kind, int32_t DomainFlags, const IResultGraph& Source, int32_t& Request,
                      IResultGraph& Result) {
  const bool hasTime = (DomainFlags & 2) != 0, hasFrequency = (DomainFlags & 4) != 0;
  int32_t unit = -1;
  int32_t scale = 0;
  std::string legend;
  if ((IsTimeResultKind(Kind) && !hasTime) || (isFourier(Kind) && DomainFlags == 4)) {
    unit = ut_Time;
    scale = st_Linear;
    legend = "Time";
  } else if ((IsFrequencyResultKind(Kind) && !hasFrequency) || (isFourier(Kind) && DomainFlags == 2)) {
    unit = ut_Frequency;
    scale = st_LogPos;
    legend = "Frequency";
  } else if (isFourier(Kind) && (DomainFlags == 6 || DomainFlags == 1 || DomainFlags == 0)) {
    unit = ut_SCI;  // mixed or unknown domains: a plain axis
  } else {
    return;
  }
  // The step is read before the scale, legend, unit and range are set and written back last, so
  // that it outlasts any effect those setters have on it.
  TAxisStepRec step;
  Result.GetXStep(step);
  Result.SetXScaleType(scale);
  Result.SetAxisLegendText(ra_X, legend);
  Result.SetAxisUnitType(ra_X, unit);
  // With the same unit on both sides the source's range still fits and no rescaling is needed. The
  // plain axis is excluded, because equal plain units do not mean equal quantities.
  if (unit != ut_SCI && Source.GetAxisUnitType(ra_X) == unit) {
    TRange range;
    Source.GetXRange(range);
    Result.SetXRange(range);
  } else {
    Request |= rr_X;
  }
  Result.SetXStep(step);
}

void AdaptResultContourYAxis(int32_t Kind, const IResultContour& Source, IResultContour& Result, int32_t& Request) {
  if (Kind == pk_MirrorData) {
    TRange range;
    Source.GetYRange(range);
    // The mirrored range follows from the source range alone, so no rescaling is requested: 10 ..
    // 50 becomes -50 .. 50.
    Result.SetYRange(MirroredRange(range));
  } else if (Kind == pk_CalcYAxis) {
    Request |= rr_Y;
  }
}

void AdaptResultYAxisTime(int32_t Kind, IResultContour& Result, int32_t& Request) {
  if (Kind != pk_DecaySpectrum) return;
  Result.SetYAxisType(st_Linear);
  Result.SetAxisLegendText(ra_Y, "Time window");
  Result.SetAxisUnitType(ra_Y, ut_Time);
  // This replaces any x range set earlier, including one copied by AdaptResultXAxis, and requests
  // only the y axis.
  Result.SetXRange(TRange{0.0, 1.0});
  Request |= rr_Y;
}

// DomainFlags matters only to the Fourier kinds, CalcType only to normalisation and TrendFlags
// only to the trend analysis. Cases that change the display type do so before clearing ranges,
// because TResultCurvesGraph clears the range of the type current at that moment.
void AdaptResultCurvesZAxes(int32_t Kind, int32_t DomainFlags, int32_t CalcType, int32_t& Request,
                            IResultCurvesGraph& Result, const IResultCurvesGraph& Source, int32_t TrendFlags) {
  constexpr int32_t both = rr_ZLeft | rr_ZRight;
  const int32_t sourceLeft = Source.GetZBodeType(0);
  switch (Kind) {
    case pk_CalcCurvesNTo1:
    case pk_CalcCurvesNToN:
      resetBothZRanges(Result);
      Request |= both;
      break;
    case pk_SmoothingResponse:
    case pk_MinimumPhase:
    case pk_ExcessPhase:
    case pk_ContinuousPhase: {
      // The source's left display type serves both sides if its x axis is already frequency;
      // otherwise the result starts as a dB level. Ranges are requested only when this differs
      // from the source's left type.
      const int32_t left = Source.GetAxisUnitType(ra_X) == ut_Frequency ? sourceLeft : bt_LeveldB;
      bothZBodeTypes(Result, left);
      if (left != sourceLeft) Request |= both;
      break;
    }
    case pk_FourierGeneral:
    case pk_FourierResponse:
      // Time data alone gives a spectrum, shown in dB; any other flags, such as 4 or 6, give real
      // values.
      bothZBodeTypes(Result, DomainFlags == 2 ? bt_LeveldB : bt_Real);
      resetBothZRanges(Result);
      Request |= both;
      break;
    case pk_EnergyTimeCurve:
      bothZBodeTypes(Result, bt_LeveldB);
      Result.ResetZRangeLimits(0);
      Request |= both;
      break;
    case pk_GroupDelay:
      Result.SetAxisLegendText(ra_ZLeft, "Group delay");
      Result.SetAxisLegendText(ra_ZRight, "Group delay");
      Result.SetAxisUnitType(ra_ZLeft, ut_Time);
      Result.SetAxisUnitType(ra_ZRight, ut_Time);
      bothZBodeTypes(Result, bt_Real);
      resetBothZRanges(Result);
      Request |= both;
      break;
    case pk_MakeScalar:
      bothZBodeTypes(Result, bt_Real);
      if (sourceLeft != bt_Real) Request |= both;
      break;
    case pk_Normalization:
      // A quotient of like quantities: no longer a pressure, but a ratio (a relative level in dB),
      // as a formula's quotient of curves is named.
      if (CalcType == 0) {
        // Weighting (CalcType 1) keeps unit and legend, but its values change too, so the ranges
        // are cleared and requested for both types.
        Result.SetAxisUnitType(ra_ZLeft, ut_SCI);
        Result.SetAxisLegendText(ra_ZLeft, NormalizedAxisLegend);
      }
      resetBothZRanges(Result);
      Request |= both;
      break;
    case pk_TrendAnalysis:
      // The standard deviation takes the right axis, so only that side is renamed, while both
      // sides are rescaled.
      if (TrendFlags & 2) {
        Result.SetZBodeType(1, bt_Ampl);
        Result.SetAxisLegendText(ra_ZRight, "Std Deviation");
        Result.SetAxisUnitType(ra_ZRight, ut_SCI);
        Request |= both;
      }
      break;
    default:
      break;
  }
}

// The contour counterpart has one value axis and takes a single source domain instead of flags.
void AdaptResultContourZAxis(int32_t Kind, int32_t SourceDomain, int32_t CalcType, int32_t& Request,
                             IResultContour& Result, const IResultContour& Source) {
  switch (Kind) {
    case pk_SmoothingResponse:
    case pk_MinimumPhase:
    case pk_ContinuousPhase: {
      const int32_t type = Source.GetAxisUnitType(ra_X) == ut_Frequency ? Source.GetZBodeType() : bt_LeveldB;
      Result.SetZBodeType(type);
      if (type != Source.GetZBodeType()) Request |= rr_Z;
      break;
    }
    case pk_FourierGeneral:
    case pk_FourierResponse:
      Result.ResetLevelRanges();
      Result.SetZBodeType(SourceDomain == dom_Time ? bt_LeveldB : bt_Real);
      Request |= rr_Z;
      break;
    case pk_EnergyTimeCurve:
      Result.ResetLevelRanges();
      Result.SetZBodeType(bt_LeveldB);
      Request |= rr_Z;
      break;
    case pk_GroupDelay:
      Result.SetAxisLegendText(ra_Z, "Group delay");
      Result.SetAxisUnitType(ra_Z, ut_Time);
      Result.SetZBodeType(bt_Real);
      Result.ResetLevelRanges();
      Request |= rr_Z;
      break;
    case pk_DecaySpectrum:
    // The display type stays untouched here; for a decay spectrum AdaptResultLevelLegend sets it.
    case pk_CalcCurvesNToN:
      Result.ResetLevelRanges();
      Request |= rr_Z;
      break;
    case pk_Normalization:
      Result.ResetLevelRanges();
      if (CalcType == 0) {
        Result.SetAxisUnitType(ra_Z, ut_SCI);
        Result.SetAxisLegendText(ra_Z, NormalizedAxisLegend);
      }
      Request |= rr_Z;
      break;
    default:
      break;
  }
}

void AdaptResultLevelLegend(int32_t Kind, int32_t SourceDomain, const IResultCurvesGraph& Source,
                            IResultContour& Result) {
  if (Kind != pk_DecaySpectrum) return;
  TGraphLegendFormatRec format;
  Source.GetLegendFormat(ra_ZLeft, format);
  Result.SetLegendFormat(ra_Z, format);
  // A contour has a single value axis, so only part 1 of the source's left display type is taken
  // over.
  Result.SetZBodeType(SourceDomain == dom_Frequency ? BodeTypePart(Source.GetZBodeType(0), 1) : bt_LeveldB);
}

void AdaptResultCurvesCopy(int32_t Kind, const TCurveDataListGraph& Source, TCurveDataListGraph& Result) {
  Result.SetYScaling(Source.YScaling);
  // Curves are paired by position, and surplus ones on either side are skipped: with 3 source and
  // 5 result curves the last two keep their own parameters.
  const int32_t n = std::min(Source.GetCount(), Result.GetCount());
  for (int32_t i = 0; i < n; ++i) {
    const TCurveDataGraph* s = Source.Curves[i];
    TCurveDataGraph* r = Result.Curves[i];
    r->ExtParams = s->ExtParams;
    r->ParamValue = s->ParamValue;
  }
  // Must follow the loop, since the parameter values have just been replaced.
  Result.UpdateParamRange();
  Result.SetPeriodic(Kind == pk_MirrorData || Kind == pk_CalcYAxis ? true : Source.Periodic);
}

// The order of Stamps decides, not the order of the curves: for stamps 7 and 3 with both present,
// the curve stamped 7 is returned.
TCurveDataGraph* FindFirstCurveByStamp(const std::vector<int64_t>& Stamps, const IResultCurvesGraph& Graph) {
  for (int64_t stamp : Stamps)
    if (TCurveDataGraph* c = Graph.FindCurveByStamp(stamp)) return c;
  return nullptr;
}

}  // namespace kelo
