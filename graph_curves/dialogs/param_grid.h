#pragma once
// Plain arithmetic of the curve parameter dialogs: the range presets of a
// parameter column, the angular-range and full-circle checks, range filling,
// perpetuating a step and the natural order of legends with trailing numbers.
#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

// How the range edits of a parameter column behave.
enum TParamEditKind : int32_t { pek_Distance, pek_PositiveDistance, pek_Angle, pek_Plain };

struct TParamRangePreset {
  double Min = 0, Max = 0;
  std::string Caption;
};

struct TParamRangeSetup {
  TParamEditKind Kind = pek_Plain;
  double AngleMin = 0, AngleMax = 0;  // limits of an angle
  std::string Info;
  std::vector<TParamRangePreset> Presets;  // none, one or three
};

// Index 0..2 the coordinates of CoordSystem (0 Cartesian, 1 spherical,
// 2 cylindrical), 3 the driving value, 4 the omni-purpose parameter; N the
// number of data sets.
TParamRangeSetup ParamRangeSetup(int32_t CoordSystem, int32_t Index, int32_t N);

// An angle range may span at most 360 degrees.
bool ParamAngleRangeOk(double Min, double Max);

// N values evenly from First to Last (one value: First).
std::vector<double> FillParamRange(double First, double Last, int32_t N);

// Whether an angle span D counts as a full circle: its first three
// significant digits are 360.
bool IsFullCircleSpan(double D);
// Values[0] + i * 360 / n.
void CorrectFullCircle(std::vector<double>& Values);

// Continues the selected rows First..Last (0-based) of a column: with three
// or more rows the block is interpolated between its ends; with one or two the
// step between them (0 for one) runs on to the rows above and below.
void PerpetuateColumn(std::vector<double>& Values, int32_t First, int32_t Last);

// Legend order: case ignored, with trailing numbers compared as numbers when
// the text parts agree. Negative, zero or positive.
int32_t CompareLegendsNatural(const std::string& A, const std::string& B);

}  // namespace kelo
