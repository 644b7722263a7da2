#pragma once
// Integrals and statistics of curves: trapezoidal integrals of complex values,
// squared magnitudes or magnitudes over an index or abscissa range on four
// abscissa measures (linear, logarithmic, ArSinh, negative logarithmic), the
// standard deviation around a reference, crossings and extremes inside a
// range, and small helpers on plain arrays.
//
// Integral results are a sum and a width (the summed abscissa measure); the
// mean over the range is Sum / Width.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;

// ---------------------------------------------------------------- by index range
// Intervals (i-1, i) for i = First+1 .. Last; First >= Last gives zeros.
// Intervals whose measure is not finite (a logarithmic measure across zero)
// are left out.

void IntegrateCurveComplexIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                              double& Width, TComplex& Sum);
void IntegrateCurveComplexArSinhIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                                    double& Width, TComplex& Sum);
void IntegrateCurveComplexLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                                 double& Width, TComplex& Sum);
void IntegrateCurveComplexNegLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, bool KeepPolar,
                                    double& Width, TComplex& Sum);
void IntegrateCurvePowerIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width, double& Sum);
void IntegrateCurveMagnitudeIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                double& Sum);
void IntegrateCurveMagnitudeArSinhIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                      double& Sum);
void IntegrateCurveMagnitudeLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                   double& Sum);
void IntegrateCurveMagnitudeNegLogIdx(const TCurveDataBase& Curve, int32_t First, int32_t Last, double& Width,
                                      double& Sum);

// ---------------------------------------------------------------- by abscissa range
// The range is clipped to the curve (and to its positive / negative abscissae
// for the logarithmic measures); partial intervals at the ends take values
// interpolated there.

void IntegrateCurveComplex(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                           double& Width);
void IntegrateCurveComplexArSinh(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                                 double& Width);
void IntegrateCurveComplexLog(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                              double& Width);
void IntegrateCurveComplexNegLog(const TCurveDataBase& Curve, const TRange& Range, bool KeepPolar, TComplex& Sum,
                                 double& Width);
void IntegrateCurvePower(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width);
void IntegrateCurveMagnitude(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width);
void IntegrateCurveMagnitudeArSinh(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width);
void IntegrateCurveMagnitudeLog(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width);
void IntegrateCurveMagnitudeNegLog(const TCurveDataBase& Curve, const TRange& Range, double& Sum, double& Width);

// ---------------------------------------------------------------- statistics and searches

// Standard deviation (n - 1) of a display quantity around Reference, real and
// imaginary parts apart. No point in Range: (-1, 0); one point: (0, 0).
void CurveDeviation(const TCurveDataBase& Curve, const TRange& Range, int32_t Quantity, TComplex& Deviation,
                    const TComplex& Reference);

// Direction 1: from negative to non-negative, -1: from positive to
// non-positive, 0: either. False (X = 0, Value = 0) when nothing crosses.
bool FindImagZeroCrossing(const TCurveDataBase& Curve, const TRange& Range, int32_t Direction, TComplex& Value,
                          double& X);
// The first upward crossing or touching of Level by the scaled magnitude.
bool FindMagnitudeLevelCrossing(const TCurveDataBase& Curve, const TRange& Range, double& X, TComplex& Value,
                                double Level);
// Ties go to the higher abscissa. False (X = 0, Value = 0) when Range misses the curve.
bool FindMaxMagnitude(const TCurveDataBase& Curve, const TRange& Range, double& X, TComplex& Value);
bool FindMinMagnitude(const TCurveDataBase& Curve, const TRange& Range, double& X, TComplex& Value);

// Nil for fewer than two curves; else the last curve (of at least two points)
// whose processing range widened the union of those before it.
TCurveDataGraph* CurveWithWidestRange(const std::vector<TCurveDataGraph*>& Curves);

bool SameAbscissa(const TCurveDataBase& Curve1, const TCurveDataBase& Curve2);

// ---------------------------------------------------------------- plain arrays

bool InterpolateComplexInArrays(const TZahlVector& X, const std::vector<TComplex>& V, TComplex& Value,
                                bool Extrapolate, double At);
bool ClipRangeToArray(const TZahlVector& X, TRange& Range, int32_t& First, int32_t& Last);

}  // namespace kelo
