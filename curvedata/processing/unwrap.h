#pragma once
// The one unwrapping of phase in degrees that every engine shares: the
// continuous-phase conversion, group delay, formula and statistics engines.
// Points of vanishing magnitude carry no phase information: they neither cause
// nor hide a turn.
#include <cstdint>

#include "foundation/core/types.h"
#include "foundation/math/phase_delay.h"

namespace kelo {

class TCurveDataBase;
struct TPointSpan;

// Phase[0 .. N-1] in degrees from the parts Re[0 .. N-1], Im[0 .. N-1], made
// continuous by whole turns. False for N < 1 (nothing written). All values
// zero give a phase of zeros.
bool UnwrapPhaseDeg(int32_t N, const double* Re, const double* Im, double* Phase);
// The same on vectors; Phase grows to N when shorter, Re and Im must hold N values.
bool UnwrapPhaseDeg(int32_t N, const TZahlVector& Re, const TZahlVector& Im, TZahlVector& Phase);

// MeanPhaseDelay (the mean delay of a phase along sparse points) lives in
// foundation/math/phase_delay.h.

// The continuous phase in degrees of the curve's points PointsUpTo(X) (all
// points for X <= 0), at their indices. A curve holding magnitude and
// continuous phase gives its stored phase (with its phase scaling); a curve of
// one or two points its wrapped phases; any other curve its phase unwrapped
// from the lowest abscissa up, the turns taken from the smoothed values with
// the mean delay (MeanPhaseDelay) taken out (a point without a phase, of zero
// magnitude, takes the smoothed one), shifted by whole turns so that the phase
// there lies in (-360, 360). Phase grows to the point count when shorter;
// entries of the points not used are left alone.
void GetContinuousPhaseVector(const TCurveDataBase& Curve, TZahlVector& Phase, double X);
// Magnitude and continuous phase of the curve at X inside its range, from its
// phase vector over Span (PointsUpTo): interpolated between the two points
// around X, or those of the nearest point of Span when they lie outside it.
void PolarValueAtX(const TCurveDataBase& Curve, const TZahlVector& Phase, const TPointSpan& Span, double X,
                   double& Mag, double& PhaseDeg);

}  // namespace kelo
