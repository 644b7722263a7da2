/*
 * Reduces a list of curves, each a row at its own y, to one result curve, and crops such lists in
 * place. Values at a free y come from enclosing(), which picks the neighbouring rows, and lerp(),
 * which blends them; the cut templates share that path and differ only in the value functor they
 * receive. The Rms over y, the power and the list crop take their x positions from
 * processPositions() on the first curve, so the other rows must fit that abscissa. Fillers call
 * Init, then AddPoint in x order, then finish(). CheckAcousticPower is a separate step to run
 * before AcousticPower.
 */
#include "graph_contour/core/contour_calcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/statistics.h"
#include "curvedata/processing/unwrap.h"
#include "foundation/core/errors.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/geometry.h"
#include "foundation/math/numeric.h"
#include "platform/ui_services.h"

namespace kelo {

const char* const SPowerNeedsAngularY =
    "For acoustic power calculation y-axis needs to be set to an angular parameter. Please go to Parameter "
    "function. Set coordinate system= spherical and select an angular parameter.";
const char* const SPowerNeedsEqualDistances =
    "For acoustic power calculation distances need to be equal. Please go to Parameter function - Equalize.";

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr double kDeg = std::numbers::pi / 180.0;
// Both crops write this text to a history and a test searches for it, so wording changes must be
// made together.
const char* const kWindowedPart = "Windowed part";

[[noreturn]] void noValues() { throw Exception(SNoValuesToProcess); }

// Y is not clamped, so a Y outside Ya..Yb extrapolates: Y = -5 between 0 and 10 with values 1 and
// 101 gives 1 - 0.5 * 100 = -49. Equal ends would divide by zero and return Va instead.
double lerp(double Y, double Ya, double Yb, double Va, double Vb) {
  return Ya == Yb ? Va : Va + (Y - Ya) / (Yb - Ya) * (Vb - Va);
}

// The curves enclosing a y value: A alone (B < 0) or the pair A, B with their
// raw y values; Y is the raw y asked for.
struct TEnclosing {
  int32_t A = 0, B = -1;
  double Y = 0.0, Ya = 0.0, Yb = 0.0;
};

// Needs a list with at least one curve, which callers test first. With 36 rows 10 degrees apart in
// a periodic list, y = 355 gives A = 35, B = 36, Ya = 350 and Yb = 360.
TEnclosing enclosing(const TCurveDataListGraph& List, double Y) {
  TEnclosing e;
  const int32_t n = List.GetCount();
  List.FindCurveIndexAtY(Y, e.A);
  // A negative index becomes row 0, so a y below the first row is extrapolated from rows 0 and 1.
  e.A = std::max(e.A, 0);
  e.Y = Y;
  e.Ya = List.GetYValue(e.A, false);
  if (e.A + 1 < n) {
    e.B = e.A + 1;
  } else if (List.Periodic) {
    // B may thus equal the curve count. Callers pass it unchanged to GetCurve and GetYValue, which
    // have to accept that index for a periodic list.
    e.B = n;  // the first curve one turn up
  }
  if (e.B >= 0) e.Yb = List.GetYValue(e.B, false);
  return e;
}

// Where a routine evaluates along x: the first curve's points inside its
// process window, with an extra point at an end of the window that is no point.
struct TXPos {
  double X = 0.0;
  int32_t Index = -1;  // -1: interpolate at X
};

// For points at 0, 1, 2, ... and a window of 1.5 to 3 the result is 1.5 (interpolated), 2 and 3.
// Without a window it is empty, and callers decide whether that is an error.
std::vector<TXPos> processPositions(const TCurveDataGraph& Curve) {
  std::vector<TXPos> out;
  TRange r;
  int32_t first = 0, last = 0, lo = 0, hi = 0;
  if (!Curve.GetProcessIndexRange(r, first, last, lo, hi)) return out;
  first = std::max(first, 0);
  last = std::min(last, Curve.GetPointCount() - 1);
  // The window lies between two neighbouring points, so only its ends remain, or a single position
  // when it has no width.
  if (first > last) {
    out.push_back({r.Min, -1});
    if (r.Max != r.Min) out.push_back({r.Max, -1});
    return out;
  }
  // The relative tolerance keeps an end that matches a point up to rounding from being added as a
  // second, nearly equal x.
  if (!SameValueRel(1e-12, r.Min, Curve.GetX(first))) out.push_back({r.Min, -1});
  for (int32_t p = first; p <= last; ++p) out.push_back({Curve.GetX(p), p});
  if (!SameValueRel(1e-12, r.Max, Curve.GetX(last))) out.push_back({r.Max, -1});
  return out;
}

// The index was found on the first curve. Using it on another row is right only while both rows
// share the abscissa.
double magnitudeAt(const TCurveDataGraph& C, const TXPos& P) {
  return P.Index >= 0 ? C.GetScaledMagnitude(P.Index) : C.GetMagnitudeAtX(true, P.X);
}

// The magnitude at a shown y, between the enclosing curves.
double magnitudeAtY(const TCurveDataListGraph& List, double Y, const TXPos& P) {
  const TEnclosing e = enclosing(List, Y);
  const double a = magnitudeAt(*List.GetCurve(e.A), P);
  if (e.B < 0) return a;
  return lerp(e.Y, e.Ya, e.Yb, a, magnitudeAt(*List.GetCurve(e.B), P));
}

// Real and imaginary parts are blended separately, so opposite values cancel: halfway between 1
// and -1 lies 0.
TComplex lerpC(double Y, double Ya, double Yb, const TComplex& A, const TComplex& B) {
  return {lerp(Y, Ya, Yb, A.Re, B.Re), lerp(Y, Ya, Yb, A.Im, B.Im)};
}

void finish(TCurveDataBase& Target) { Target.UpdateXRange(); }

// Cuts along x: Value(curve, point) gives what is interpolated between the curves.
template <typename ValueFn>
void cutAtY(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y, bool Complex, ValueFn Value) {
  // Must come before enclosing(), which reads a curve's y without testing for an empty list.
  if (List.GetCount() == 0) return;
  const TEnclosing e = enclosing(List, Y);
  const TCurveDataGraph* a = List.GetCurve(e.A);
  const TCurveDataGraph* b = e.B >= 0 ? List.GetCurve(e.B) : nullptr;
  // The count is taken from the first curve but x and the values from the enclosing rows, so those
  // need at least as many points.
  const int32_t n = List.GetCurve(0)->GetPointCount();
  Target.Init(n, Complex ? 1 : 0);
  for (int32_t p = 0; p < n; ++p) {
    const TComplex va = Value(*a, p);
    const TComplex v = b ? lerpC(e.Y, e.Ya, e.Yb, va, Value(*b, p)) : va;
    Target.AddPoint(a->GetX(p), v.Re, v.Im);
  }
  finish(Target);
}

// Cuts along y: one point per curve at its shown y, a periodic list closing the turn.
template <typename ValueFn>
void cutAtX(const TCurveDataListGraph& List, TCurveDataBase& Target, bool Complex, ValueFn Value) {
  const int32_t n = List.GetCount();
  if (n == 0) return;
  // The extra point is the repeated first value: 36 rows over a full turn give 37 points.
  Target.Init(n + (List.Periodic ? 1 : 0), Complex ? 1 : 0);
  TComplex first;
  for (int32_t i = 0; i < n; ++i) {
    const TComplex v = Value(*List.GetCurve(i));
    if (i == 0) first = v;
    Target.AddPoint(List.GetYValue(i, true), v.Re, v.Im);
  }
  // Index n asks for the first row's y one turn up, 360 for a list starting at 0. Reusing the
  // stored value makes both ends exactly equal.
  if (List.Periodic) Target.AddPoint(List.GetYValue(n, true), first.Re, first.Im);
  finish(Target);
}

// The vector is sized to the point count before the call, so later indexing by point number stays
// in range even for an empty curve.
void continuousPhase(const TCurveDataGraph& C, TZahlVector& Phase) {
  Phase.assign(size_t(std::max(C.GetPointCount(), 0)), 0.0);
  GetContinuousPhaseVector(C, Phase, 0.0);
}

// Outside the curve the phase of the nearest end is held, not extrapolated. Expects x to rise from
// point to point.
double phaseAtX(const TCurveDataGraph& C, const TZahlVector& Phase, double X) {
  const int32_t n = C.GetPointCount();
  if (n <= 0) return 0.0;
  if (X <= C.GetX(0)) return Phase[0];
  if (X >= C.GetX(n - 1)) return Phase[size_t(n - 1)];
  // Limiting the index to n - 2 guarantees a point i + 1. With finite values a one-point curve has
  // already returned through one of the end tests.
  const int32_t i = std::clamp(C.IndexAt(X), 0, n - 2);
  return lerp(X, C.GetX(i), C.GetX(i + 1), Phase[size_t(i)], Phase[size_t(i + 1)]);
}

// The shown y values of the curves in a periodic or plain list, by list index
// (periodic lists continue beyond 0..Count-1 one turn per Count).
struct TYIndexRange {
  // HasBelow and HasAbove tell whether a row exists beyond the ones inside, to interpolate a
  // partial interval with. The two list-end flags stay false for periodic lists, whose range is
  // therefore not narrowed afterwards.
  int32_t First = 0, Last = -1;  // First > Last: no curve inside
  bool HasBelow = false, HasAbove = false;
  bool FirstIsListStart = false, LastIsListEnd = false;
};

// Clips Range to the data (plain lists) and finds the curves inside it.
bool curvesInYRange(const TCurveDataListGraph& List, TRange& Range, TYIndexRange& Out) {
  const int32_t n = List.GetCount();
  if (n == 0) return false;
  if (Range.Min > Range.Max) std::swap(Range.Min, Range.Max);
  const auto y = [&](int32_t i) { return List.GetYValue(i, true); };
  if (!List.Periodic) {
    const double lo = std::min(y(0), y(n - 1)), hi = std::max(y(0), y(n - 1));
    Range.Min = std::max(Range.Min, lo);
    Range.Max = std::min(Range.Max, hi);
    // A range wholly beside the data crosses over when clipped: 30..40 on rows 0..20 becomes
    // 30..20.
    if (Range.Min > Range.Max) return false;
    // A range between two rows still succeeds, with First one above Last: 2..4 on rows 0, 10, 20
    // gives First = 1 and Last = 0.
    int32_t f = 0;
    while (f < n && y(f) < Range.Min) ++f;
    int32_t l = n - 1;
    while (l >= 0 && y(l) > Range.Max) --l;
    Out.First = f;
    Out.Last = l;
    Out.HasBelow = f > 0;
    Out.HasAbove = l < n - 1;
    Out.FirstIsListStart = f == 0;
    Out.LastIsListEnd = l == n - 1;
    return true;
  }
  // One turn per n indices: start near the right turn, then step (a few turns at most).
  const double turns = std::floor((Range.Min - y(0)) / 360.0);
  // Limits the size of the turn number before it is converted to an integer. The negated
  // comparison also turns away a width that is NaN.
  if (!std::isfinite(turns) || std::fabs(turns) > 1e6 || !(Range.Max - Range.Min < 1e6)) return false;
  // For 36 rows from 0 in steps of 10 and a range of -50..50, turns is -1 and f starts at -36 (y =
  // -360). Stepping up ends at f = -5, and l then runs to 6 and goes back to 5, so eleven rows are
  // inside.
  int32_t f = n * int32_t(turns);
  // Caps the steps so that the search ends even if the y values do not rise as expected.
  const int32_t limit = 4 * n + 4;
  for (int32_t k = 0; k < limit && y(f) < Range.Min; ++k) ++f;
  for (int32_t k = 0; k < limit && y(f - 1) >= Range.Min; ++k) --f;
  int32_t l = f;
  const int32_t far = n * (int32_t((Range.Max - Range.Min) / 360.0) + 2) + 2;
  for (int32_t k = 0; k < far && y(l) <= Range.Max; ++k) ++l;
  // The loop stops one past the last row inside. With no row inside, this leaves Last = First - 1,
  // the same empty form as for plain lists.
  --l;
  Out.First = f;
  Out.Last = l;
  Out.HasBelow = Out.HasAbove = true;
  return true;
}

}  // namespace

// ====================================================================== envelope and cuts

void MaxMagnitudeEnvelope(const TCurveDataListGraph& List, int32_t From, int32_t To, TCurveDataBase& Target) {
  const int32_t n = List.GetCount();
  if (n == 0) return;
  if (To < From) std::swap(From, To);
  Target.Init(To - From + 1, 1);
  for (int32_t k = From; k <= To; ++k) {
    const TCurveDataGraph* best = nullptr;
    // Starting below zero lets a magnitude of 0 win at first. A NaN magnitude fails the comparison
    // and is passed over.
    double m = -1.0;
    for (int32_t i = 0; i < n; ++i) {
      const TCurveDataGraph* c = List.GetCurve(i);
      // Rows may differ in length; one that has no point k simply takes no part there.
      if (k < 0 || k >= c->GetPointCount()) continue;
      const double v = c->GetScaledMagnitude(k);
      if (v >= m) {
        m = v;
        best = c;
      }
    }
    // No row reaches this index, so no point is written and the target ends up with fewer than To
    // - From + 1 points.
    if (best == nullptr) continue;
    TComplex v;
    // The magnitude served only to choose the row. The value is read anew so that its sign or
    // phase survives: a winner of -3 is stored as -3, not 3.
    best->GetDisplayValue(bt_Complex, k, true, v);
    Target.AddPoint(best->GetX(k), v.Re, v.Im);
  }
  finish(Target);
}

void CutParamsAtY(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y) {
  if (List.GetCount() == 0) return;
  const TEnclosing e = enclosing(List, Y);
  const TCurveExtParamRec& a = List.GetCurve(e.A)->ExtParams;
  // Starts as a copy of the lower row's record; only the five parameter values below are replaced,
  // and only when there is a second row.
  TCurveExtParamRec out = a;
  if (e.B >= 0) {
    const TCurveExtParamRec& b = List.GetCurve(e.B)->ExtParams;
    const T3Vector pa{a.ParamValues[0], a.ParamValues[1], a.ParamValues[2]};
    const T3Vector pb{b.ParamValues[0], b.ParamValues[1], b.ParamValues[2]};
    T3Vector sa = pa, sb = pb, s{};
    // Blending in spherical coordinates keeps the distance: between two positions at radius 1 that
    // are 90 degrees apart the result stays at radius 1, where a Cartesian blend would fall to
    // about 0.71.
    ConvertCoordinates(a.CoordSystem, cs_Spherical, pa, sa, true);
    ConvertCoordinates(b.CoordSystem, cs_Spherical, pb, sb, true);
    s.X = lerp(e.Y, e.Ya, e.Yb, sa.X, sb.X);
    s.Y = lerp(e.Y, e.Ya, e.Yb, sa.Y, sb.Y);
    s.Z = lerp(e.Y, e.Ya, e.Yb, sa.Z, sb.Z);
    T3Vector back = s;
    // The copied record still carries the lower row's coordinate system, so the position must
    // return to that system.
    ConvertCoordinates(cs_Spherical, a.CoordSystem, s, back, true);
    out.ParamValues[0] = back.X;
    out.ParamValues[1] = back.Y;
    out.ParamValues[2] = back.Z;
    for (size_t k = 3; k < 5; ++k) out.ParamValues[k] = lerp(e.Y, e.Ya, e.Yb, a.ParamValues[k], b.ParamValues[k]);
  }
  Target.ExtParams = out;
  // Runs after the assignment so that it works on the new record.
  Target.UpdateParamValue();
}

void CutAtYReal(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y) {
  cutAtY(List, Target, Y, false, [](const TCurveDataGraph& C, int32_t P) {
    TComplex v;
    C.GetScaledValue(P, false, v);
    return TComplex{v.Re, 0.0};
  });
  // Clears the flag that the polar cuts set, since a target may be reused from one cut to the
  // next.
  Target.SetContinuousPhase(false);
}

void CutAtYComplex(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y) {
  cutAtY(List, Target, Y, true, [](const TCurveDataGraph& C, int32_t P) {
    TComplex v;
    C.GetScaledValue(P, false, v);
    return v;
  });
}

// Unlike the complex cut, this keeps the level between rows of different phase: halfway between 1
// and -1 the complex cut gives 0, this one magnitude 1 at a quarter turn.
void CutAtYPolar(const TCurveDataListGraph& List, TCurveDataBase& Target, double Y) {
  if (List.GetCount() == 0) return;
  // Checked before Init, so a repeated x leaves the target as it was.
  CheckAbscissaUnique(*List.GetCurve(0));
  const TEnclosing e = enclosing(List, Y);
  const TCurveDataGraph* a = List.GetCurve(e.A);
  const TCurveDataGraph* b = e.B >= 0 ? List.GetCurve(e.B) : nullptr;
  TZahlVector pa, pb;
  // Phase is unwrapped over the whole row, once, because a point's continuous phase depends on the
  // points before it.
  continuousPhase(*a, pa);
  if (b) continuousPhase(*b, pb);
  const int32_t n = List.GetCurve(0)->GetPointCount();
  Target.Init(n, 1);
  Target.SetContinuousPhase(true);
  for (int32_t p = 0; p < n; ++p) {
    double m = a->GetScaledMagnitude(p), ph = p < int32_t(pa.size()) ? pa[size_t(p)] : 0.0;
    if (b) {
      m = lerp(e.Y, e.Ya, e.Yb, m, b->GetScaledMagnitude(p));
      ph = lerp(e.Y, e.Ya, e.Yb, ph, p < int32_t(pb.size()) ? pb[size_t(p)] : 0.0);
    }
    // With the continuous-phase flag set above, the two numbers are magnitude and phase, not real
    // and imaginary part.
    Target.AddPoint(a->GetX(p), m, ph);
  }
  finish(Target);
}

void CutAtXReal(const TCurveDataListGraph& List, TCurveDataBase& Target, double X) {
  cutAtX(List, Target, false, [X](const TCurveDataGraph& C) {
    TComplex v;
    C.GetScaledValueAtX(false, false, X, v);
    return TComplex{v.Re, 0.0};
  });
  Target.SetContinuousPhase(false);
}

void CutAtXComplex(const TCurveDataListGraph& List, TCurveDataBase& Target, double X) {
  cutAtX(List, Target, true, [X](const TCurveDataGraph& C) {
    TComplex v;
    C.GetScaledValueAtX(false, false, X, v);
    return v;
  });
}

void CutAtXPolar(const TCurveDataListGraph& List, TCurveDataBase& Target, double X) {
  if (List.GetCount() == 0) return;
  CheckAbscissaUnique(*List.GetCurve(0));
  // One buffer serves all rows; continuousPhase resizes and refills it for each. Unwrapping runs
  // along x within a row, not from row to row.
  TZahlVector phase;
  cutAtX(List, Target, true, [&](const TCurveDataGraph& C) {
    continuousPhase(C, phase);
    return TComplex{C.GetMagnitudeAtX(false, X), phaseAtX(C, phase, X)};
  });
  Target.SetContinuousPhase(true);
}

// ====================================================================== Rms

void RmsOverY(const TCurveDataListGraph& List, TRange& Range, TCurveDataBase& Target) {
  if (List.GetCount() == 0) return;
  // Clipping works on a copy, so the caller's Range is unchanged if an exception leaves this
  // routine.
  TRange r = Range;
  TYIndexRange in;
  if (!curvesInYRange(List, r, in)) noValues();
  const std::vector<TXPos> xs = processPositions(*List.GetCurve(0));
  if (xs.empty()) noValues();
  const auto y = [&](int32_t i) { return List.GetYValue(i, true); };
  const int32_t inside = in.Last - in.First + 1;
  Target.Init(int32_t(xs.size()), 0);
  for (const TXPos& x : xs) {
    // s gathers mean square times width and w the width. For y = 2..4 with magnitudes 2 and 4, s =
    // 0.5 * (4 + 16) * 2 = 20 and w = 2, so the Rms is the root of 10.
    double s = 0.0, w = 0.0;
    const auto interval = [&](double Ya, double Ma, double Yb, double Mb) {
      const double dy = Yb - Ya;
      s += 0.5 * (Ma * Ma + Mb * Mb) * dy;
      w += dy;
    };
    const auto mc = [&](int32_t i) { return magnitudeAt(*List.GetCurve(i), x); };
    if (inside <= 0) {
      // No row inside: a single trapezoid between two interpolated ends.
      interval(r.Min, magnitudeAtY(List, r.Min, x), r.Max, magnitudeAtY(List, r.Max, x));
    } else if (inside == 1) {
      // A single row inside splits the range in two, and a part of no width is left out.
      const double yc = y(in.First), m = mc(in.First);
      if (r.Min < yc) interval(r.Min, magnitudeAtY(List, r.Min, x), yc, m);
      if (r.Max > yc) interval(yc, m, r.Max, magnitudeAtY(List, r.Max, x));
    } else {
      // Full intervals between rows come first, then the partial ones at either end. For rows 0,
      // 10, 20 and a range of 5..20 these are 10..20 and 5..10.
      for (int32_t i = in.First; i < in.Last; ++i) interval(y(i), mc(i), y(i + 1), mc(i + 1));
      if (r.Min < y(in.First) && in.HasBelow)
        interval(r.Min, magnitudeAtY(List, r.Min, x), y(in.First), mc(in.First));
      if (r.Max > y(in.Last) && in.HasAbove) interval(y(in.Last), mc(in.Last), r.Max, magnitudeAtY(List, r.Max, x));
    }
    // A range of no width leaves w at 0, and the result is then 0 instead of a division by zero.
    Target.AddPoint(x.X, w > 0.0 ? std::sqrt(s / w) : 0.0, 0.0);
  }
  finish(Target);
  // Each end is narrowed only where the list itself ends inside the range: on rows 0..20, a range
  // of -50..50 becomes 0..20 and 5..50 becomes 5..20.
  if (Range.Min > Range.Max) std::swap(Range.Min, Range.Max);
  if (inside > 0) {
    if (in.FirstIsListStart) Range.Min = y(in.First);
    if (in.LastIsListEnd) Range.Max = y(in.Last);
  }
}

void RmsOverX(const TCurveDataListGraph& List, TRange& Range, TCurveDataBase& Target) {
  const int32_t n = List.GetCount();
  if (n == 0) return;
  if (Range.Min > Range.Max) std::swap(Range.Min, Range.Max);
  Target.Init(n + (List.Periodic ? 1 : 0), 0);
  double first = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const TCurveDataGraph* c = List.GetCurve(i);
    TRange proc;
    // One row whose process window misses the range ends the whole calculation; rows are not
    // skipped.
    if (!c->GetProcessRange(proc) || Range.Max < proc.Min || Range.Min > proc.Max) noValues();
    const TRange r{std::max(Range.Min, proc.Min), std::min(Range.Max, proc.Max)};
    double s = 0.0, w = 0.0;
    IntegrateCurvePower(*c, r, s, w);
    // Catches a width of practically zero, and NaN through the negated comparison, before the
    // division.
    if (!(std::fabs(w) > 1e-100)) noValues();
    const double v = std::sqrt(std::max(s / w, 0.0));
    if (i == 0) first = v;
    Target.AddPoint(List.GetYValue(i, true), v, 0.0);
  }
  if (List.Periodic) Target.AddPoint(List.GetYValue(n, true), first, 0.0);
  finish(Target);
  const TCurveDataGraph* c0 = List.GetCurve(0);
  if (c0->GetPointCount() > 0) {
    // Narrowed to the first curve's full x extent, not to its process window, although the
    // integration used the window.
    Range.Min = std::max(Range.Min, c0->GetXMin());
    Range.Max = std::min(Range.Max, c0->GetXMax());
  }
}

// ====================================================================== acoustic power

void CheckAcousticPower(const TCurveDataListGraph& List) {
  const int32_t n = List.GetCount();
  // Raises on an empty list, where AcousticPower would return silently.
  if (n == 0) noValues();
  const TCurveExtParamRec& p0 = List.GetCurve(0)->ExtParams;
  // The axis is judged by the first curve alone and before the distances, so this message wins
  // when both conditions fail.
  if (!IsCurveYParamAngle(p0)) throw Exception(SPowerNeedsAngularY);
  // Six significant digits: the routine keeps Digits digits after the leading one.
  for (int32_t i = 1; i < n; ++i)
    if (!EqualToSignificantDigits(5, List.GetCurve(i)->ExtParams.ParamValues[0], p0.ParamValues[0]))
      throw Exception(SPowerNeedsEqualDistances);
}

int32_t AcousticPowerSampleCount(double ThetaMax, double Spacing) {
  // Written as a negated comparison so that a NaN spacing is rejected as well.
  if (!(Spacing > 0.0) || !std::isfinite(Spacing) || !std::isfinite(ThetaMax)) return 0;
  const double q = std::nearbyint(ThetaMax / Spacing);
  // Capped before the conversion, because a tiny spacing could give a quotient beyond the integer
  // range.
  int32_t n = q > 1e6 ? 1000001 : int32_t(q);
  // Simpson's rule takes intervals in pairs, so the number of samples must be odd: a quotient of
  // 20 becomes 21. Both clamp limits are odd too and keep this true.
  if (n % 2 == 0) ++n;
  return std::clamp(n, 7, 541);
}

void AcousticPower(bool Adjust, const TCurveDataListGraph& List, TCurveDataBase& Target, double& Distance) {
  const int32_t count = List.GetCount();
  if (count == 0) return;
  const TCurveDataGraph* c0 = List.GetCurve(0);
  const double r = c0->ExtParams.ParamValues[0];
  Distance = r;
  // A periodic list covers the full turn, so theta runs to 180 degrees. A plain list uses its
  // larger absolute angle and counts missing angles as silent.
  TRange yr{-180.0, 180.0};
  double thetaMax = std::numbers::pi;
  if (!List.Periodic) {
    List.GetYRange(yr);
    thetaMax = std::max(std::fabs(yr.Min), std::fabs(yr.Max)) * kDeg;
  }
  const double span = yr.Max - yr.Min;
  // A single curve, or curves on one y, have no angular extent to integrate over.
  const int32_t n = AcousticPowerSampleCount(thetaMax, 0.3 * List.GetMinYStep() * kDeg);
  // These tests come before Init and leave the target alone, but Distance has been set by then.
  if (!(span > 0.0) || n == 0 || !(thetaMax > 0.0)) noValues();
  // Scales the covered angle up to a full turn: 1 for a periodic list, 2 for one from -90 to 90.
  double f = 360.0 / span;
  if (Adjust) f /= 4.0 * std::numbers::pi * r * r;
  // For rows 10 degrees apart over a full turn the spacing is 0.3 * 10 = 3 degrees, giving 61
  // samples and 60 intervals.
  const double dTheta = thetaMax / (n - 1);
  const std::vector<TXPos> xs = processPositions(*c0);
  if (xs.empty()) noValues();
  const double z0 = AirImpedance();
  Target.Init(int32_t(xs.size()), 0);
  std::vector<double> z(static_cast<size_t>(n), 0.0);
  for (size_t k = 0; k < xs.size(); ++k) {
    if (k % 50 == 0 && platform::UIServices().IsEscapePressed()) RaiseProcessAborted();
    const TXPos& x = xs[k];
    for (int32_t j = 0; j < n; ++j) {
      const double theta = j * dTheta, deg = theta / kDeg;
      const auto at = [&](double Y) {
        return x.Index >= 0 ? List.GetMagnitudeAtY(x.Index, Y) : List.GetMagnitudeAtXY(x.X, Y);
      };
      // Angles the list does not cover count as zero pressure rather than being extrapolated.
      const double pp = deg > yr.Max ? 0.0 : at(deg);
      const double pm = -deg < yr.Min ? 0.0 : at(-deg);
      // The mean square of a magnitude running linearly from pp to pm is (pp² + pp pm + pm²) / 3;
      // times 2 pi it covers the ring at theta, and the sine weights the ring by its radius. A
      // constant p gives 2 pi p² sin(theta).
      z[size_t(j)] = (pp * pp + pp * pm + pm * pm) * (2.0 * std::numbers::pi / 3.0) * std::sin(theta);
    }
    double s = 0.0;
    // Each pass covers two intervals with weights 1, 4, 1. With n = 7 it runs three times and ends
    // exactly at sample 6. The step width is multiplied in afterwards.
    for (int32_t m = 1; m <= n / 2; ++m)
      s += (z[size_t(2 * m - 2)] + 4.0 * z[size_t(2 * m - 1)] + z[size_t(2 * m)]) / 3.0;
    // For a constant p over a full turn dTheta * s is about 4 pi p², so the power is 2 pi r² p² /
    // z0.
    Target.AddPoint(x.X, r * r * 0.5 * f / z0 * dTheta * s, 0.0);
  }
  finish(Target);
}

// ====================================================================== grid test and crops

bool IsRegularGrid(const TCurveDataListGraph* List) {
  if (List == nullptr || List->GetCount() <= 1 || !List->AreCurvesValid(true)) return false;
  const TCurveDataGraph* c0 = List->GetCurve(0);
  for (int32_t i = 1; i < List->GetCount(); ++i) {
    const TCurveDataGraph* c = List->GetCurve(i);
    if (c->IsComplex() != c0->IsComplex() || !c->HasSameProcessAbscissae(*c0)) return false;
  }
  return true;
}

void CropCurvesToProcessWindow(bool SelectedOnly, bool AddHistory, TCurveDataListGraph& List) {
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    TCurveDataGraph* c = List.GetCurve(i);
    if (SelectedOnly && !c->IsSelected()) continue;
    TRange r;
    int32_t first = 0, last = 0, lo = 0, hi = 0;
    // A curve without points in its window is left unchanged.
    if (!c->GetProcessIndexRange(r, first, last, lo, hi)) continue;
    // Errors are caught per curve, so one that cannot be cropped does not stop the rest. Its x
    // range is still refreshed, but it gets no history entry.
    try {
      CropCurveToRange(r, first, last, lo, hi, *c);
    } catch (const Exception&) {
      c->UpdateXRange();
      continue;
    }
    c->UpdateXRange();
    if (AddHistory) c->AddHistory(kWindowedPart);
  }
}

void CropListToProcessWindow(bool AddHistory, TCurveDataListGraph& List) {
  const int32_t n = List.GetCount();
  if (n == 0) return;
  const TCurveDataGraph* c0 = List.GetCurve(0);
  const std::vector<TXPos> xs = processPositions(*c0);
  // Nothing inside the window: the list stays as it is, without an error.
  if (xs.empty()) return;
  const bool complex = c0->IsComplex();
  const int32_t m = int32_t(xs.size());
  // Every curve's raw values at the new abscissa, read before anything changes.
  std::vector<std::vector<TComplex>> values(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const TCurveDataGraph* c = List.GetCurve(i);
    std::vector<TComplex>& v = values[size_t(i)];
    v.resize(size_t(m));
    for (int32_t k = 0; k < m; ++k) {
      const TXPos& x = xs[size_t(k)];
      // Window ends, and indices a shorter row lacks, are interpolated at x. The qualified calls
      // pick the base class versions, bypassing whatever the graph curve declares under the same
      // names.
      if (x.Index >= 0 && x.Index < c->GetPointCount())
        c->TCurveDataBase::GetPoint(x.Index, v[size_t(k)]);
      else
        c->TCurveDataBase::GetValueAt(true, v[size_t(k)], x.X);
    }
  }
  // The abscissa is stored unscaled: undo the x stretch and shift of the first curve.
  std::vector<double> raw(static_cast<size_t>(m));
  for (int32_t k = 0; k < m; ++k) {
    const TXPos& x = xs[size_t(k)];
    // Stored points use their raw x directly, which avoids rounding from scaling and unscaling.
    // The next loop replaces the entries for interpolated ends. Both loops read the first curve
    // and must finish before AllocateAll.
    raw[size_t(k)] = x.Index >= 0 ? c0->GetRawX(x.Index) : x.X;
  }
  for (int32_t k = 0; k < m; ++k)
    if (xs[size_t(k)].Index < 0) raw[size_t(k)] = c0->UnscaleX(xs[size_t(k)].X);
  // All curves get the first curve's kind, real or complex, together with its new point count.
  List.AllocateAll(m, complex);
  for (int32_t i = 0; i < n; ++i) {
    TCurveDataGraph* c = List.GetCurve(i);
    for (int32_t k = 0; k < m; ++k) {
      const TComplex& v = values[size_t(i)][size_t(k)];
      c->SetPoint(k, raw[size_t(k)], v.Re, v.Im);
    }
    // The count is set explicitly once all m slots have been written by index.
    c->Count = m;
  }
  if (AddHistory) List.AddHistory(kWindowedPart);
  List.CheckCurves();
}

}  // namespace kelo
