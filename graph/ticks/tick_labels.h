#pragma once
// Texts of the axes: tick labels (SI prefixes or exponents, dates) and the axis
// legends (title, display type and unit).
#include <cstdint>
#include <string>

#include "curvedata/model/vocabulary.h"  // TGraphLegendFormatRec
#include "graph/range/axis_records.h"

namespace kelo {

// "0" for values negligible against the range (on a linear axis also below 1e-9 of the tick
// Step, when given), "xxx " for a range without extent or a value beyond 1e15 (or not a
// number); otherwise fixed notation with Decimals (0..15) digits, trailing zeros dropped, and
// a prefix of "pnum kMGT" or an exponent: 2.5k, 100m, 20 (with a trailing blank), 1e-15.
// Labels of a linear axis share the prefix of its largest value unless that would take more
// than six decimals. Factor scales the value and the range (not the step). With a Step, a
// linear axis' labels get at least the decimals that the step needs (1e-9 + 1e-15 on a step of
// 1e-15 reads 1.000001n), so neighbouring labels differ.
std::string FormatTickValue(int32_t Decimals, bool UnitUsesPrefixes, int32_t ScaleType, const TRange& Range,
                            double Value, double Factor = 1.0, double Step = 0.0);
// With the record's decimals, or Decimals when it is 0 or more.
std::string FormatAxisTickLabel(const TAxisRangeRec& Rec, double Value, double Factor = 1.0,
                                int32_t Decimals = -1);
// Level 0 the year, 1 the month ("Jan".."Dec"), 2 the day of the month; else empty.
std::string FormatDateTickLabel(int32_t Level, double Value);

extern const char* const GridErrorText;  // "! Grid error !"
std::string GetGridErrorText(bool GridError);
std::string BodeLegendText(int32_t BodeType);
// Title, display-type text and unit of a value axis; UnitStyle 0 none, 1 plain, 2 "(%s)", 3 "[%s]".
std::string BuildAxisLegendText(bool GridError, bool NoUnit, bool UnitFirst, const TGraphLegendFormatRec& Format,
                                int32_t UnitStyle, int32_t BodeType, bool ShowBodeType, bool HideForReal);
void BuildAxisLegendTextParts(bool GridError, bool NoUnit, bool UnitFirst, const TGraphLegendFormatRec& Format,
                              int32_t UnitStyle, int32_t BodeType, bool ShowBodeType, bool HideForReal,
                              std::string& TitleText, std::string& UnitText);
// Title and unit without display type (contour axes); a date axis shows "Date".
std::string BuildUnitLegendText(bool GridError, bool UnitFirst, bool IsDate, const TGraphLegendFormatRec& Format,
                                int32_t UnitStyle);
std::string BuildXAxisLegendText(bool GridError, bool IsDate, int32_t UnitStyle, const TGraphLegendFormatRec& Format);

}  // namespace kelo
