#pragma once
// The Rms and acoustic-power read-outs of a contour: the range each read-out
// integrates over (from the view settings and the cut positions), the
// calculation into its curve and the curve's legend. Contour and balloon
// windows show them next to their cross-sections.
//
// A read-out never raises: a failing calculation empties its curve (the kind
// is kept) and writes the error into the curve's legend, so that the other
// read-outs go on.
#include <cstdint>
#include <string>

#include "foundation/core/types.h"
#include "foundation/text/units.h"
#include "graph/axes/record_streams.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListGraph;

// y range types of the y-integration.
enum : int32_t {
  yrt_Full = 0,
  yrt_Front = 1,      // -90 .. 90
  yrt_Rear = 2,       // 90 .. 270
  yrt_Displayed = 3,  // as displayed in the contour
  yrt_Specified = 4   // centred on the y cut position
};
// x range types of the x-integration.
enum : int32_t { xrt_Constant = 0, xrt_Dynamic = 1 };

// Defaults of a new window's view settings.
TViewSettingsRec DefaultViewSettings();
// Settings read from a file: types and widths the read-outs cannot use become the defaults.
void BoundViewSettings(TViewSettingsRec& S);

extern const char* const SRmsCalcError;     // "Error in Rms calculation: %s"
extern const char* const SPowerCalcError;   // "Error in A-Power calculation: %s"

// The y range the y-integration asks for.
TRange YIntegrationRange(const TViewSettingsRec& S, const TCurveDataListGraph& List, const TRange& DisplayedY,
                         double YCut);
// The x range the x-integration asks for (a 1/n octave band for the dynamic type).
TRange XIntegrationRange(const TViewSettingsRec& S, double XCut);

// Legends for a requested range R and the range U the calculation used.
std::string YIntegrationLegend(const TViewSettingsRec& S, double YCut, const TRange& R, const TRange& U,
                               const TValueFormatRec& YFormat);
std::string XIntegrationLegend(const TViewSettingsRec& S, double XCut, const TRange& R, const TRange& U,
                               const TValueFormatRec& XFormat);
std::string PowerLegend(double Distance, bool Adjust);

// The read-outs. Each fills Target and sets its default legend; errors end in
// the legend as described above.
void CalcYIntegration(const TViewSettingsRec& S, const TCurveDataListGraph& List, const TRange& DisplayedY,
                      double YCut, const TValueFormatRec& YFormat, TCurveDataGraph& Target);
void CalcXIntegration(const TViewSettingsRec& S, const TCurveDataListGraph& List, double XCut,
                      const TValueFormatRec& XFormat, TCurveDataGraph& Target);
void CalcPowerReadout(bool Adjust, const TCurveDataListGraph& List, TCurveDataGraph& Target);

// Empties a read-out curve after a failure and puts Format (with %s) and Message into its legend.
void SetReadoutError(TCurveDataGraph& Target, const char* Format, const std::string& Message);

}  // namespace kelo
