#pragma once
// Curves computed from a contour's curve list, where each curve is one row at
// its y value (its parameter, for directivity data an angle): cross-sections
// along x at a y ("x cuts") and along y at an x ("y cuts"), the envelope of the
// largest magnitude, the Rms over a y range for every x and over an x range for
// every y, the acoustic power radiated through a sphere, the regular-grid test
// and the crops to the process window.
//
// The routines run on the caller's thread and take no lock: a caller that
// shares the list with a worker holds the program-wide lock. A routine that
// fills a target curve re-initialises it first, adds the points in order and
// updates its x range; an empty list leaves the target untouched. Failures are
// Exceptions with the user's text; a target may then be partly filled.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataListGraph;

// "For acoustic power calculation y-axis needs to be set ..." and "... distances need to be equal ...".
extern const char* const SPowerNeedsAngularY;
extern const char* const SPowerNeedsEqualDistances;

// For each point index From..To the complex value of the curve with the
// largest scaled magnitude there (ties: the later curve), at that curve's x.
void MaxMagnitudeEnvelope(const TCurveDataListGraph& List, int32_t From, int32_t To, TCurveDataBase& Target);

// The parameter record of an x cut at y: positions interpolated between the
// two enclosing curves in spherical coordinates, the two values after the
// position linearly, the rest taken from the lower curve.
void CutParamsAtY(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y);

// x cuts: one point per point of the first curve, interpolated between the two
// curves enclosing y (below the first curve: extrapolated from the first two;
// beyond the last curve of a periodic list: towards the first curve one turn
// up; of another list: the last curve itself).
void CutAtYReal(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y);
void CutAtYComplex(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y);
// Magnitude and continuous phase interpolated; the target holds them as a
// continuous-phase curve. Raises the abscissa text when x repeats.
void CutAtYPolar(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y);

// y cuts: one point per curve at its y, a periodic list closing with the first
// value again one turn up.
void CutAtXReal(const TCurveDataListGraph& List, TCurveDataBase& Target, double X);
void CutAtXComplex(const TCurveDataListGraph& List, TCurveDataBase& Target, double X);
void CutAtXPolar(const TCurveDataListGraph& List, TCurveDataBase& Target, double X);

// Rms over y (trapezoid rule on |v|^2, partial intervals at the ends with
// values interpolated between curves) for every x of the first curve's process
// window. Range is narrowed to the data where it reached beyond it. "There are
// no values to process" when no curve or point lies in the ranges.
void RmsOverY(const TCurveDataListGraph& List, TRange& Range, TCurveDataBase& Target);
// Rms over the x range for every curve, at the curves' y values.
void RmsOverX(const TCurveDataListGraph& List, TRange& Range, TCurveDataBase& Target);

// Raises unless the list allows a power calculation: not empty, the y axis an
// angle of the curves' coordinate system, every curve at the same distance.
void CheckAcousticPower(const TCurveDataListGraph& List);
// The power through a sphere of the first curve's distance (Distance), or with
// Adjust the power per area, for every x of the first curve's process window
// (Simpson's rule over the polar angle). Polls Escape every 50 x positions.
void AcousticPower(bool Adjust, const TCurveDataListGraph& List, TCurveDataBase& Target, double& Distance);
// The angular sample count of AcousticPower for a largest angle and a curve
// spacing (both in radians): odd, 7..541; 0 when the spacing is not positive.
int32_t AcousticPowerSampleCount(double ThetaMax, double Spacing);

// More than one curve, each of at least two points, all on the first curve's
// abscissa (inside the process windows, relative 1e-12) and of its kind.
bool IsRegularGrid(const TCurveDataListGraph* List);

// Every curve (the selected ones only with SelectedOnly) with points in its
// process window is cut to that window, with interpolated end points;
// AddHistory appends "Windowed part" to its history.
void CropCurvesToProcessWindow(bool SelectedOnly, bool AddHistory, TCurveDataListGraph& List);
// All curves put on the first curve's abscissa inside its process window.
void CropListToProcessWindow(bool AddHistory, TCurveDataListGraph& List);

}  // namespace kelo
