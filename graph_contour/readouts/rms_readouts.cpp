/*
 * Turns the view settings and cut positions into integration ranges, runs the calculation into a
 * target curve and words the legend. In the two Rms read-outs the requested range is kept in r
 * while a copy u goes into the calculation, which may narrow it. The legend functions take both
 * and add a note when they differ. The three Calc functions share one error path, SetReadoutError,
 * which replaces the result with an empty curve and a message.
 */
#include "graph_contour/readouts/rms_readouts.h"

#include <cmath>
#include <exception>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/math/numeric.h"
#include "graph_contour/core/contour_calcs.h"

namespace kelo {

const char* const SRmsCalcError = "Error in Rms calculation: %s";
const char* const SPowerCalcError = "Error in A-Power calculation: %s";

namespace {

constexpr const char* SOutOfRange = "(out of range)";

// Exact comparison is enough here: U starts as a copy of R, so the two differ only if the
// calculation changed a limit.
bool differs(const TRange& A, const TRange& B) { return A.Min != B.Min || A.Max != B.Max; }

// Replaces the first %s and nothing else, so percent signs inside Text are harmless. A Format
// without %s comes back as it is and the message is dropped.
std::string replaceS(const char* Format, const std::string& Text) {
  std::string f = Format;
  const size_t at = f.find("%s");
  if (at == std::string::npos) return f;
  return f.replace(at, 2, Text);
}

}  // namespace

TViewSettingsRec DefaultViewSettings() {
  TViewSettingsRec s;
  s.YIntegration = false;
  s.YRangeType = yrt_Full;
  s.YRangeWidth = 30.0;
  s.XIntegration = false;
  s.XRangeType = xrt_Dynamic;
  s.XRangeWidth = 1000.0;
  s.XOctaveFraction = 3.0;
  s.PowerOn = false;
  s.PowerAdjust = false;
  return s;
}

// The test !(x > 0.0) also catches NaN, which x <= 0.0 would let through; isfinite then rejects
// infinity. The y type check relies on the yrt_ values being contiguous from yrt_Full to
// yrt_Specified.
void BoundViewSettings(TViewSettingsRec& S) {
  const TViewSettingsRec d = DefaultViewSettings();
  if (S.YRangeType < yrt_Full || S.YRangeType > yrt_Specified) S.YRangeType = d.YRangeType;
  if (S.XRangeType != xrt_Constant && S.XRangeType != xrt_Dynamic) S.XRangeType = d.XRangeType;
  if (!(S.YRangeWidth > 0.0) || !std::isfinite(S.YRangeWidth)) S.YRangeWidth = d.YRangeWidth;
  if (!(S.XRangeWidth > 0.0) || !std::isfinite(S.XRangeWidth)) S.XRangeWidth = d.XRangeWidth;
  if (!(S.XOctaveFraction > 0.0) || !std::isfinite(S.XOctaveFraction)) S.XOctaveFraction = d.XOctaveFraction;
}

// The default branch serves yrt_Full and also an unknown type, both giving the y range of the
// data. Front and rear are fixed angles in degrees, whatever the list covers; the difference shows
// up later as a narrowed range.
TRange YIntegrationRange(const TViewSettingsRec& S, const TCurveDataListGraph& List, const TRange& DisplayedY,
                         double YCut) {
  switch (S.YRangeType) {
    case yrt_Front: return TRange{-90.0, 90.0};
    case yrt_Rear: return TRange{90.0, 270.0};
    case yrt_Displayed: return DisplayedY;
    case yrt_Specified: return TRange{YCut - S.YRangeWidth / 2.0, YCut + S.YRangeWidth / 2.0};
    default: {
      TRange r{};
      List.GetYRange(r);
      return r;
    }
  }
}

// A type other than xrt_Constant is treated as dynamic. With a cut at 1000 and a fraction of 3 the
// band is 1000 * 2^(-1/6) .. 1000 * 2^(1/6), about 890.9 .. 1122.5.
TRange XIntegrationRange(const TViewSettingsRec& S, double XCut) {
  if (S.XRangeType == xrt_Constant) return TRange{XCut - S.XRangeWidth / 2.0, XCut + S.XRangeWidth / 2.0};
  TRange r{};
  RangeFromOctaveBand(r, XCut, S.XOctaveFraction);
  return r;
}

// The widths shown come from U, the range really used. For R = 70 .. 100 and U = 70 .. 90 the
// specified type reads +/-10 and gets the note.
std::string YIntegrationLegend(const TViewSettingsRec& S, double YCut, const TRange& R, const TRange& U,
                               const TValueFormatRec& YFormat) {
  std::string text;
  if (S.YRangeType == yrt_Specified)
    text = "Rms at " + FormatValueWithUnitRec(YFormat, false, false, YCut) +
           ", range = +/-" + FormatValueWithUnitRec(YFormat, false, false, (U.Max - U.Min) / 2.0);
  else
    text = "Rms, range = " + FormatRangeWithUnitRec(U, YFormat, false, false) +
           ", delta = " + FormatValueWithUnitRec(YFormat, false, false, U.Max - U.Min);
  if (differs(R, U)) text += std::string(" ") + SOutOfRange;
  return text;
}

// As in the y legend the width is that of U. The blank before the tail is written even when the
// tail is empty, so the text then ends in a space.
std::string XIntegrationLegend(const TViewSettingsRec& S, double XCut, const TRange& R, const TRange& U,
                               const TValueFormatRec& XFormat) {
  const std::string at = FormatValueWithUnitRec(XFormat, false, false, XCut);
  const std::string width = FormatValueWithUnitRec(XFormat, false, false, U.Max - U.Min);
  const std::string tail = differs(R, U) ? SOutOfRange : "";
  if (S.XRangeType == xrt_Constant) return "Rms at " + at + ", const range = " + width + " " + tail;
  return "Rms at " + at + ", dyn range = " + width + ", oct = 1/" +
         FormatValueWithUnit(3, ut_SCI, S.XOctaveFraction) + " " + tail;
}

std::string PowerLegend(double Distance, bool Adjust) {
  return "A-Power, measurement distance = " + FormatValueWithUnit(2, ut_Distance, Distance) + " " +
         (Adjust ? "(adjusted to SPL)" : "");
}

// Init(-1, -1) empties the curve but keeps its kind; UpdateXRange must follow so that the x range
// no longer describes the removed points.
void SetReadoutError(TCurveDataGraph& Target, const char* Format, const std::string& Message) {
  Target.Init(-1, -1);
  Target.UpdateXRange();
  Target.SetLegendDefault(replaceS(Format, Message));
}

// The range is worked out inside the try block too, so a failure there also ends in the legend.
// RmsOverY has to run before the legend is built, because it settles u.
void CalcYIntegration(const TViewSettingsRec& S, const TCurveDataListGraph& List, const TRange& DisplayedY,
                      double YCut, const TValueFormatRec& YFormat, TCurveDataGraph& Target) {
  try {
    const TRange r = YIntegrationRange(S, List, DisplayedY, YCut);
    TRange u = r;
    RmsOverY(List, u, Target);
    Target.SetLegendDefault(YIntegrationLegend(S, YCut, r, u, YFormat));
  } catch (const std::exception& E) {
    SetReadoutError(Target, SRmsCalcError, E.what());
  }
}

void CalcXIntegration(const TViewSettingsRec& S, const TCurveDataListGraph& List, double XCut,
                      const TValueFormatRec& XFormat, TCurveDataGraph& Target) {
  try {
    const TRange r = XIntegrationRange(S, XCut);
    TRange u = r;
    RmsOverX(List, u, Target);
    Target.SetLegendDefault(XIntegrationLegend(S, XCut, r, u, XFormat));
  } catch (const std::exception& E) {
    SetReadoutError(Target, SRmsCalcError, E.what());
  }
}

// CheckAcousticPower comes first so that unsuitable data, such as a y that is no angle, raise
// before Target is filled. The distance is an output of AcousticPower, hence the legend last.
void CalcPowerReadout(bool Adjust, const TCurveDataListGraph& List, TCurveDataGraph& Target) {
  try {
    CheckAcousticPower(List);
    double distance = 0.0;
    AcousticPower(Adjust, List, Target, distance);
    Target.SetLegendDefault(PowerLegend(distance, Adjust));
  } catch (const std::exception& E) {
    SetReadoutError(Target, SPowerCalcError, E.what());
  }
}

}  // namespace kelo
