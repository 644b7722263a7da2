#pragma once
// The number texts of the marker read-outs: a value, a difference with its
// ratio, a point, and the relation of two values of a display type. A ratio
// has the digits of its format, no unit and no blank.
#include <string>

#include "foundation/core/types.h"
#include "foundation/text/units.h"

namespace kelo {

// "x= %s" (with a blank before prefix and unit).
std::string FormatXReadout(const TValueFormatRec& Format, double X);
// "dx=%s" with X2 - X1; ", rx=%s" with X2 / X1 appended when X1 is not 0.
std::string FormatXDifference(const TValueFormatRec& Format, double X2, double X1);
// "x= %s,  y= %s".
std::string FormatXYReadout(double X, double Y, const TValueFormatRec& XFormat, const TValueFormatRec& YFormat);
// The same with the y position given as text (a date).
std::string FormatXYReadout(double X, const TValueFormatRec& XFormat, const std::string& YText);
// "dx=%s, dy=%s" with (X2, Y2) - (X1, Y1); ", rx=%s" with X2 / X1 when X1 is not 0.
std::string FormatXYDifference(double X1, double Y1, double X2, double Y2, const TValueFormatRec& XFormat,
                               const TValueFormatRec& YFormat);
// "z= %s" (no blank).
std::string FormatZReadout(const TValueFormatRec& Format, double Z);
// "rz=%s": the ratio Z2 / Z1 for real, amplitude, log amplitude and imaginary
// displays ("rz=oo" for Z1 = 0), the difference for level and phase, empty for
// the two-part display types.
std::string FormatZRelation(int32_t BodeType, const TValueFormatRec& Format, double Z2, double Z1);

}  // namespace kelo
