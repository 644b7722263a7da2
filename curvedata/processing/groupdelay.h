#pragma once
// Group delay (the negative derivative of the phase by angular frequency, in
// seconds) and the conversion of complex spectra to magnitude and continuous
// phase: into a destination (the part inside the processing range, with
// interpolated end points at the range's edges) or in place (whole curves).
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListBase;

// The delay of the curve's points PointsUpTo(XMax), at their indices, from the
// slopes of the natural cubic splines through the real and imaginary parts
// where the phasor turns by at most an eighth of a turn from point to point
// (and for real values). Where it turns farther (a flight time between sparse
// points of a log grid), where the phase was printed to a step that makes much
// of its slope, or where the frequencies lie on a grid printed with few digits,
// the delay comes from the spline through the phase with the curve's mean delay
// taken out (and added to the result), with ends that bend with the phase.
// Points of (nearly) zero magnitude take the delay interpolated from their
// valid neighbours; points of one abscissa count as one point of their mean.
// Delay grows to n when shorter. A curve of fewer than two points (or
// abscissae) raises "There are no values to process".
void GroupDelayFromComplex(const TCurveDataBase& Curve, TZahlVector& Delay, double XMax);
// The same from the spline through the stored continuous phase of a
// magnitude-and-phase curve: natural where the phase turns by at most an
// eighth of a turn from point to point; the smoothest phase within a printed
// rounding and ends that bend with the phase otherwise.
void GroupDelayFromPhase(const TCurveDataBase& Curve, TZahlVector& Delay, double XMax);

// Curve i of Source into curve i of Dest (real curves). The list form raises
// "There are no values to process" when the first curve has no point in its
// processing range; the single-curve form then leaves Dest alone.
void GroupDelayList(const TCurveDataListBase& Source, TCurveDataListBase& Dest, const TProcessProgressEvent& Callback);
void GroupDelayCurve(const TCurveDataGraph& Source, TCurveDataGraph& Dest);
// Every curve replaced by its group delay over all its points; the scaling
// record of the curves is kept. An empty list or curve is left alone.
void GroupDelayListInPlace(TCurveDataListBase& List, const TProcessProgressEvent& Callback);
void GroupDelayCurveInPlace(TCurveDataGraph& Curve);

// Complex sources give magnitude and continuous phase; real sources the
// magnitude (Amplitude) or the real part. Dest takes the continuous-phase flag.
void ContinuousPhaseList(const TCurveDataListBase& Source, TCurveDataListBase& Dest, bool Amplitude,
                         const TProcessProgressEvent& Callback);
void ContinuousPhaseCurveCopy(const TCurveDataGraph& Source, TCurveDataGraph& Dest, bool Amplitude);
// Every point overwritten with (magnitude, continuous phase); scaling kept.
void ContinuousPhaseListInPlace(TCurveDataListBase& List, const TProcessProgressEvent& Callback);
void ContinuousPhaseCurve(TCurveDataGraph& Curve);

}  // namespace kelo
