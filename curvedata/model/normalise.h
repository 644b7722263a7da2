#pragma once
// Normalisation of curves by reference values, by their own value at an
// abscissa, by their maximum, or by another curve; and the synthetic test
// curves (ideal and second-order filters, a baffled piston, simple time
// functions) whose kind codes are the indices of TestFunctionNames.
//
// Type selects what is normalised: 1 the magnitude, 5 the phase, 6 both (for a
// real curve: the display quantity Type). Mode 0 normalises (divides by the
// reference magnitude, subtracts the reference phase), Mode 1 reverses it.
// Every routine appends the points First..Last of Self, at the same abscissae,
// to Dest, which the caller has prepared with enough capacity. Dest may be
// Self or the reference curve: the caller then leaves it as it is, and it is
// replaced by just the result, sized here.
#include <cstdint>
#include <string>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/types.h"

namespace kelo {

// Divisors below this are taken as this value.
inline constexpr double NormalizeMinDivisor = 1e-15;

// Ref: (reference magnitude, reference phase in degrees).
void NormalizeCurveToRef(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                         int32_t Mode, int32_t Type, const TComplex& Ref);
// Type 1: Ref (Value1, 0); 5: (1, Value1); 6: the polar form of Value1 + j Value2.
void NormalizeCurveToValues(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                            int32_t Mode, int32_t Type, double Value1, double Value2);
// Ref: Self's magnitude and phase at X. An X outside the curve or its
// processing window gives no reference: NormRefOutsideText is raised.
void NormalizeCurveAtX(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                       int32_t Mode, int32_t Type, double X);
// Ref: Self's magnitude and phase where its magnitude is largest within First..Last.
void NormalizeCurveToMax(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                         int32_t Mode, int32_t Type);
// Ref: RefCurve's magnitude and phase at the abscissa x = Self's parameter value.
void NormalizeCurveToCurveAtParam(const TCurveDataGraph& Self, const TCurveDataGraph& RefCurve,
                                  TCurveDataBase& Dest, int32_t First, int32_t Last, int32_t Mode, int32_t Type);
// Point by point; points of Self outside NormCurve's abscissa range are skipped.
// A null NormCurve raises "Normalizing curve not assigned.".
void NormalizeCurveToCurve(const TCurveDataGraph& Self, const TCurveDataGraph* NormCurve, TCurveDataBase& Dest,
                           int32_t First, int32_t Last, int32_t Mode, int32_t Type);

extern const char* const SNormCurveNotAssigned;  // "Normalizing curve not assigned."
// "The reference x-axis value %s lies outside the curve "%s" (%s ... %s)." with
// X, the legend and the part of the curve inside its processing window.
std::string NormRefOutsideText(const TCurveDataGraph& Curve, double X);

// Test responses: Curve must hold abscissa capacity N; N points are appended,
// sample i placed on Range.
// Kinds 0 (ideal low-pass, linear frequencies), 1 to 3 (second-order low-,
// high- and all-pass), 8 and 9 (piston at the curve's parameter angle); any
// other kind appends zeros. Omega = f / Corner.
void FillTestResponseFreq(int32_t Kind, const TRange& Range, TCurveDataBase& Curve, double Corner);
// Kinds 4 (rectangle over the middle tenth), 5 sin, 6 cos, 7 exp(-t w0); others zeros.
void FillTestResponseTime(int32_t Kind, const TRange& Range, TCurveDataBase& Curve, double Frequency);
// Kind 10: the rectangle of kind 4; others zeros.
void FillTestResponseTimeSym(int32_t Kind, const TRange& Range, TCurveDataBase& Curve);
// The piston over angle (degrees) at 2000 Hz (kind 8) or 5000 Hz (kind 9);
// the curve's parameter value becomes that frequency.
void FillTestDirectivity(int32_t Kind, const TRange& Range, TCurveDataBase& Curve);

// The baffled-piston response (radius 0.15 m, distance 2 m) at F and angle ThetaDeg.
TComplex PistonTestResponse(double F, double ThetaDeg);

}  // namespace kelo
