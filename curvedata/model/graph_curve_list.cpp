/*
 * Keeps curves as ordered samples along a y axis and answers questions about that axis: its range,
 * which curves lie at or around a y, and the values interpolated between them. Lookups by y take
 * shown values, turn them into raw ones with UnapplyYScaling and then search by bisection, so the
 * curves must stand in ascending parameter order, which CheckCurves establishes. The searches also
 * rely on YMin, YMax and YBelowZero matching the curves. In periodic mode indices run on past both
 * ends: GetCurve folds them back, while GetYValue adds the whole turns.
 */
#include "curvedata/model/graph_curve_list.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"

namespace kelo {

namespace {

// Equal abscissas give V1 instead of a division by zero. X is not clamped, so a point outside X1
// .. X2 is extrapolated.
double Lerp(double X, double X1, double X2, double V1, double V2) {
  return X1 == X2 ? V1 : V1 + (V2 - V1) * (X - X1) / (X2 - X1);
}

// Real and imaginary parts are interpolated separately, so halfway between 1 and -1 the result is
// 0, not a value of magnitude 1.
TComplex LerpC(double X, double X1, double X2, const TComplex& V1, const TComplex& V2) {
  return TComplex{Lerp(X, X1, X2, V1.Re, V2.Re), Lerp(X, X1, X2, V1.Im, V2.Im)};
}

// Whole turns removed, then into [0, 360).
double ReduceTurn(double Y) {
  // trunc rounds toward zero, so the remainder keeps the sign of Y: 725 leaves 5, -30 stays -30.
  Y -= 360.0 * std::trunc(Y / 360.0);
  // Lifts a negative remainder into the turn, -30 to 330.
  if (Y < 0.0) Y += 360.0;
  return Y;
}

}  // namespace

TCurveDataListGraph::TCurveDataListGraph(ICurveOwnerGraph* AOwner) : TCurveDataListBase(AOwner) {
  InitStretchShift(YScaling);
}

// A periodic axis ignores Stretch, since a stretched turn would no longer be 360 degrees. With an
// offset of 180 and a shift of 10, raw 0 is shown as -170.
double TCurveDataListGraph::ApplyYScaling(double Y) const {
  if (!YScaling.Active) return Y - PeriodicOffset();
  if (Periodic) return Y + YScaling.Shift - PeriodicOffset();
  return Y * YScaling.Stretch + YScaling.Shift;
}

// Inverse of ApplyYScaling, branch by branch. A zero stretch cannot be inverted, so only the shift
// is undone then.
double TCurveDataListGraph::UnapplyYScaling(double Y) const {
  if (!YScaling.Active) return Y + PeriodicOffset();
  if (Periodic) return Y - YScaling.Shift + PeriodicOffset();
  return YScaling.Stretch != 0.0 ? (Y - YScaling.Shift) / YScaling.Stretch : Y - YScaling.Shift;
}

// ---------------------------------------------------------------------------
// Overrides

void TCurveDataListGraph::SetParamInfo(int32_t Kind, const TStretchShiftRec& AYScaling, bool APeriodic) {
  YUnit = Kind;
  YScaling = AYScaling;
  // Taken as given, without the CanBePeriodic test that SetPeriodic makes.
  Periodic = APeriodic;
  UpdateStretchShiftActive(YScaling);
}

void TCurveDataListGraph::GetParamInfo(int32_t& Kind, TStretchShiftRec& AYScaling, bool& APeriodic) const {
  Kind = YUnit;
  AYScaling = YScaling;
  APeriodic = Periodic;
}

void TCurveDataListGraph::SaveToStream(TQStreamer& Streamer) const {
  TGlobalLockGuard Lock;
  TCurveDataListBase::SaveToStream(Streamer);
}

void TCurveDataListGraph::LoadFromStream(TQStreamer& Streamer, bool KeepIds) {
  TGlobalLockGuard Lock;
  try {
    TCurveDataListBase::LoadFromStream(Streamer, KeepIds);
  } catch (...) {
    // A failed load may have changed the curves already, so the range and the sign flag are
    // brought in line with the list before the exception goes on.
    UpdateParamRange();
    updateBelowZero();
    throw;
  }
  UpdateParamRange();
  // Must follow UpdateParamRange, because the flag is derived from YMin.
  updateBelowZero();
}

void TCurveDataListGraph::ApplySharedSettings() {
  TGlobalLockGuard Lock;
  TCurveDataListBase::ApplySharedSettings();
}

void TCurveDataListGraph::Clear() {
  TGlobalLockGuard Lock;
  TCurveDataListBase::Clear();
  YMin = YMax = 0.0;
}

void TCurveDataListGraph::CreateCurves(int32_t PointCount, int32_t CurveCount, const TDataKindRec& DataKind,
                                       bool AIsComplex, int32_t AXUnit, int32_t AYUnit) {
  TGlobalLockGuard Lock;
  TCurveDataListBase::CreateCurves(PointCount, CurveCount, DataKind, AIsComplex, AXUnit, AYUnit);
  // The index of the last curve: 5 curves give 4.
  YMax = CurveCount - 1;
}

// Puts the curves in the ascending order that the binary searches and the neighbour steps depend
// on. A failed base check resets the range to zero; a range unfit for a linear scale leaves the
// order untouched.
bool TCurveDataListGraph::CheckCurves() {
  TGlobalLockGuard Lock;
  const bool Result = TCurveDataListBase::CheckCurves();
  if (!Result) {
    YMin = YMax = 0.0;
  } else if (IsRangeValidForScale(TRange{YMin, YMax}, st_Linear)) {
    Sort([](const TCurveDataGraph* A, const TCurveDataGraph* B) {
      return CompareDoubles(A->GetParamValue(), B->GetParamValue());
    });
  }
  updateBelowZero();
  return Result;
}

void TCurveDataListGraph::UpdateParamRange() {
  if (Curves.Empty()) {
    YMin = YMax = 0.0;
    return;
  }
  // Starts from a real curve rather than from 0, which would wrongly widen a range such as 10 ..
  // 50.
  YMin = YMax = Curves.First()->GetParamValue();
  for (const TCurveDataGraph* C : Curves) {
    YMin = std::min(YMin, C->GetParamValue());
    YMax = std::max(YMax, C->GetParamValue());
  }
}

TCurveDataGraph* TCurveDataListGraph::GetCurve(int32_t Index) const {
  if (!Periodic) return TCurveDataListBase::GetCurve(Index);
  const int32_t N = Curves.Count();
  // Checked first, as the modulo below would divide by zero.
  if (N == 0) throw EListError(Index);
  // The C++ remainder takes the sign of Index, hence the second modulo: with 36 curves, -1 gives
  // (-1 + 36) % 36 = 35, and -36 gives 36 % 36 = 0.
  const int32_t i = Index >= 0 ? Index % N : ((Index % N) + N) % N;
  return Curves.Items(i);
}

void TCurveDataListGraph::GetInfoText(TStringVector& Strings) const {
  if (!HasValidCurve(false)) return;
  TCurveDataListBase::GetInfoText(Strings);
  TRange R;
  GetYRange(R);
  Strings.push_back(" ");
  Strings.push_back("y-axis");
  Strings.push_back("  Number of data sets = " + std::to_string(GetCount()));
  Strings.push_back("  Linear");
  Strings.push_back("  dy = " + FormatValueWithUnit(6, YUnit, GetYStep()));
  Strings.push_back("  Range = " + FormatValueWithUnit(6, YUnit, R.Min) + " ... " +
                    FormatValueWithUnit(6, YUnit, R.Max));
  if (Periodic) Strings.push_back("  Periodic modulo 360 deg");
  Strings.push_back("  Units = " + UnitTypeSymbol(YUnit));
  Strings.push_back("  Scaling");
  Strings.push_back("    Shift = " + FormatValueWithUnit(6, YUnit, YScaling.Shift));
  Strings.push_back("    Stretch = " + FormatValueSci(6, YScaling.Stretch));
}

// ---------------------------------------------------------------------------
// Removing curves

std::unique_ptr<TCurveDataGraph> TCurveDataListGraph::Remove(TCurveDataGraph* Curve) {
  TGlobalLockGuard Lock;
  if (HasSharedAbscissa()) throw EYDSystem(559);
  const int32_t i = Curves.IndexOf(Curve);
  if (i < 0) throw EListError(i);
  auto R = Curves.Delete(i);
  // The curve taken out may have held YMin or YMax.
  UpdateParamRange();
  return R;
}

void TCurveDataListGraph::DeleteCurve(TCurveDataGraph* Curve) {
  TGlobalLockGuard Lock;
  if (HasSharedAbscissa()) throw EYDSystem(470);
  Curves.FreeAndRemove(Curve);
  UpdateParamRange();
}

void TCurveDataListGraph::DeleteMarked() {
  TGlobalLockGuard Lock;
  if (HasSharedAbscissa()) throw EYDSystem(538);
  // Runs backwards so that a deletion shifts only the indices already visited.
  for (int32_t i = Curves.Count() - 1; i >= 0; --i) {
    const TCurveDataGraph* C = Curves.Items(i);
    if (C->CanDelete() && C->MarkedForDelete) Curves.FreeAndDelete(i);
  }
  UpdateParamRange();
}

// ---------------------------------------------------------------------------
// Parameter axis

void TCurveDataListGraph::SetYUnit(int32_t Unit) {
  TGlobalLockGuard Lock;
  YUnit = Unit;
}

int32_t TCurveDataListGraph::GetYUnit() const {
  TGlobalLockGuard Lock;
  return YUnit;
}

bool TCurveDataListGraph::SetYScaling(const TStretchShiftRec& Rec) {
  YScaling = Rec;
  return UpdateStretchShiftActive(YScaling);
}

void TCurveDataListGraph::SetYParamIndex(int32_t Index) {
  TGlobalLockGuard Lock;
  for (TCurveDataGraph* C : Curves) C->ExtParams.YParamIndex = Index;
}

// Tells whether the parameter is an angle whose curves go round nearly a full circle without
// closing it. Both the span and the position of the ends must fit.
bool TCurveDataListGraph::CanBePeriodic() const {
  TGlobalLockGuard Lock;
  if (!AreCurvesValid(false)) return false;
  const TCurveDataGraph* FirstValid = nullptr;
  for (const TCurveDataGraph* C : Curves)
    if (C->IsValid()) {
      FirstValid = C;
      break;
    }
  if (FirstValid == nullptr || !IsCurveYParamAngle(FirstValid->ExtParams)) return false;
  // A span of exactly 360 would hold the same direction twice, at the first and the last curve: 0
  // .. 350 passes, 0 .. 360 does not.
  if (!(std::fabs(YMax - YMin) < 360.0)) return false;
  // The two accepted layouts count from 0 or from -180, and each end may fall short by up to 70 or
  // 80 degrees. So -170 .. 180 passes, while 90 .. 300 fails because its start lies above 80.
  return (0.0 <= YMin && YMin <= 80.0 && 290.0 <= YMax && YMax <= 360.0) ||
         (-180.0 <= YMin && YMin <= -100.0 && 100.0 <= YMax && YMax <= 180.0);
}

void TCurveDataListGraph::GetParams(TCurveExtParamRec& Params) const {
  TGlobalLockGuard Lock;
  if (HasValidCurve(false)) {
    Params = GetCurve(0)->ExtParams;
  } else {
    // Gives callers a defined record when there is no curve to copy from.
    Params = TCurveExtParamRec{0, {}, {}, false, 0, {0.0, 0.0, 0.0, 0.0, 0.0}, 0.0};
  }
}

// Non-periodic values come straight from the curve, since the offset is 0 there. Periodic ones
// grow steadily with Index across turns: for 36 curves at 0 .. 350, index -1 is curve 35 one turn
// down, 350 - 360 = -10, and index 36 is 0 + 360 = 360.
double TCurveDataListGraph::GetYValue(int32_t Index, bool Scaled) const {
  double Y;
  if (!Periodic) {
    Y = GetCurve(Index)->GetParamValue();
  } else {
    // At least 1, to keep the division defined; on an empty list GetCurve then throws EListError.
    const int32_t N = std::max(Curves.Count(), 1);
    // floor, not integer division, so that -1 / 36 counts as turn -1 instead of 0.
    const double Turns = std::floor(static_cast<double>(Index) / N);
    Y = PeriodicOffset() + GetCurve(Index)->GetParamValue() + 360.0 * Turns;
  }
  return Scaled ? ApplyYScaling(Y) : Y;
}

void TCurveDataListGraph::GetRawYRange(TRange& Range) const {
  TGlobalLockGuard Lock;
  Range = TRange{PeriodicOffset() + YMin, PeriodicOffset() + YMax};
}

double TCurveDataListGraph::GetScaledYMin() const {
  TGlobalLockGuard Lock;
  // One turn of raw y, 0 to 360: -180 to 180 for angles below zero, which keep their sign.
  return Periodic ? ApplyYScaling(0.0) : ApplyYScaling(YMin);
}

double TCurveDataListGraph::GetScaledYMax() const {
  TGlobalLockGuard Lock;
  return Periodic ? ApplyYScaling(360.0) : ApplyYScaling(YMax);
}

// Holds the lock while the two getters take it again, so the global lock has to be re-entrant
// within a thread.
void TCurveDataListGraph::GetYRange(TRange& Range) const {
  TGlobalLockGuard Lock;
  Range = TRange{GetScaledYMin(), GetScaledYMax()};
}

// Lower end for a logarithmic axis of positive values: the smallest shown y above zero where there
// is one. A periodic or empty list gives 0.
double TCurveDataListGraph::GetLogYMin() const {
  TGlobalLockGuard Lock;
  if (Periodic || Curves.Empty()) return 0.0;
  const int32_t N = Curves.Count();
  const double a = ApplyYScaling(YMin), b = ApplyYScaling(YMax);
  if (a > 0.0) return a;
  // Zero has no logarithm, so the next curve supplies the limit.
  if (a == 0.0) return N > 1 ? GetYValue(1, true) : 0.0;
  if (b < 0.0) return b * 0.1;
  // The search yields the last curve at or below zero, so its successor is the first above: for
  // curves at -15, -5, 5 and 15 it finds index 1, and the result is 5.
  const int32_t i = CurveIndexAtY(0.0);
  if (i >= 0 && i < N - 1) return GetYValue(i + 1, true);
  return b * 0.1;
}

// Counterpart of GetLogYMin for an axis of negative values: the shown y closest to zero from
// below. A periodic or empty list gives 0.
double TCurveDataListGraph::GetLogYMax() const {
  TGlobalLockGuard Lock;
  if (Periodic || Curves.Empty()) return 0.0;
  const int32_t N = Curves.Count();
  const double a = ApplyYScaling(YMin), b = ApplyYScaling(YMax);
  if (b < 0.0) return b;
  if (b == 0.0) return N > 1 ? GetYValue(N - 2, true) : 0.0;
  if (a > 0.0) return a * 10.0;
  // The largest y below zero: the search gives the curve at zero or the last one below it.
  const int32_t i = CurveIndexAtY(0.0);
  if (i >= 0 && i < N - 1) {
    // A curve exactly at zero does not qualify, so the one before it is taken: for -20, -10, 0 and
    // 10 the search gives index 2 and the result is -10.
    const int32_t j = GetYValue(i, true) < 0.0 ? i : i - 1;
    if (j >= 0) return GetYValue(j, true);
  }
  return a * 10.0;
}

bool TCurveDataListGraph::GetYRangeForScale(int32_t ScaleType, TRange& Range) const {
  TGlobalLockGuard Lock;
  if (Periodic) {
    GetYRange(Range);
  } else {
    // Only the end that could touch or cross zero is replaced; the other stays at the edge of the
    // data.
    switch (ScaleLogSign(ScaleType)) {
      case -1:
        Range = TRange{GetScaledYMin(), GetLogYMax()};
        break;
      case 1:
        Range = TRange{GetLogYMin(), GetScaledYMax()};
        break;
      default:
        GetYRange(Range);
        break;
    }
  }
  // Range is filled in either way, so the result must be checked before it is used.
  return IsRangeValidForScale(Range, ScaleType);
}

// Looks at the first two curves only, so it speaks for the whole axis only when the spacing is
// even. Fewer than two curves give 0.
double TCurveDataListGraph::GetYStep() const {
  if (!AreCurvesValid(false) || Curves.Count() < 2) return 0.0;
  return std::fabs(GetYValue(1, true) - GetYValue(0, true));
}

// Compares every pair of neighbours: curves at 0, 10 and 15 give 5 here, but 10 from GetYStep.
double TCurveDataListGraph::GetMinYStep() const {
  if (!AreCurvesValid(false) || Curves.Count() <= 1) return 0.0;
  double Best = std::fabs(GetYValue(1, true) - GetYValue(0, true));
  for (int32_t i = 2; i < Curves.Count(); ++i)
    Best = std::min(Best, std::fabs(GetYValue(i, true) - GetYValue(i - 1, true)));
  return Best;
}

int32_t TCurveDataListGraph::GetPeriodicCount(const TRange& YRange) const {
  if (!Periodic) return GetCount();
  // Counts one turn more than the whole turns that fit: a width of 350 gives 1, a width of 720
  // gives 3, which is 108 for 36 curves.
  const double Turns = std::floor(std::fabs(YRange.Max - YRange.Min) / 360.0) + 1.0;
  const double N = Turns * GetCount();
  // Converting a double beyond the int32_t range is undefined, hence the comparison before the
  // cast.
  return N > 2147483647.0 ? 2147483647 : static_cast<int32_t>(N);
}

// ---------------------------------------------------------------------------
// Finding curves by y

bool TCurveDataListGraph::FindCurveIndexAtY(double& Y, int32_t& Index) const {
  const int32_t N = Curves.Count();
  if (N == 0) throw EYDSystem(1255);
  Y = UnapplyYScaling(Y);
  if (Periodic) Y = ReduceTurn(Y);
  // Y is raw by now, so the limits get the same offset as the curve values compared below.
  const double RawMin = PeriodicOffset() + YMin, RawMax = PeriodicOffset() + YMax;
  if (Y <= RawMin) {
    Index = 0;
  } else if (Y >= RawMax) {
    Index = N - 1;
  } else {
    // Result remembers the highest curve known to lie below Y. For curves at 0, 10, 20 and Y = 14,
    // Mid 1 is stored, Mid 2 is too high, and the loop ends with 1.
    int32_t Lo = 0, Hi = N - 1, Result = -1;
    while (Lo <= Hi) {
      const int32_t Mid = (Lo + Hi) / 2;
      const double M = PeriodicOffset() + Curves.Items(Mid)->GetParamValue();
      if (M < Y) {
        Result = Mid;
        Lo = Mid + 1;
      } else if (M == Y) {
        Result = Mid;
        break;
      } else {
        Hi = Mid - 1;
      }
    }
    Index = Result;
  }
  return Y >= RawMin && Y <= RawMax;
}

int32_t TCurveDataListGraph::CurveIndexAtY(double Y) const {
  int32_t Index = -1;
  FindCurveIndexAtY(Y, Index);
  return Index;
}

// Converts the shown range to raw and finds the curve at or below each end. True only when both
// ends lie within the curves and differ. On a circle AFirst may exceed ALast, which means the
// range passes the seam.
bool TCurveDataListGraph::FindCurveIndexRange(int32_t& AFirst, int32_t& ALast, TRange& YRange) const {
  if (Curves.Empty()) throw EYDSystem(1255);
  const double Width = YRange.Max - YRange.Min;
  double Lo = UnapplyYScaling(YRange.Min), Hi = UnapplyYScaling(YRange.Max);
  if (Periodic) {
    Lo = ReduceTurn(Lo);
    // Built from Lo and the width, so that both ends refer to the same start: 350 .. 370 becomes
    // Lo = 350 and Hi = 10, and with curves every 10 degrees from 0 to 350 the indices are 35 and
    // 1.
    Hi = WrapAngle(Lo + Width, 0.0);  // whole turns removed
  }
  const double RawMin = PeriodicOffset() + YMin, RawMax = PeriodicOffset() + YMax;
  // The ends are raw already: search with the scaling's identity.
  auto IndexOfRaw = [&](double Y) {
    const int32_t N = Curves.Count();
    if (Y <= RawMin) return 0;
    if (Y >= RawMax) return N - 1;
    int32_t L = 0, H = N - 1, Result = -1;
    while (L <= H) {
      const int32_t Mid = (L + H) / 2;
      const double M = PeriodicOffset() + Curves.Items(Mid)->GetParamValue();
      if (M < Y) {
        Result = Mid;
        L = Mid + 1;
      } else if (M == Y) {
        return Mid;
      } else {
        H = Mid - 1;
      }
    }
    return Result;
  };
  AFirst = IndexOfRaw(Lo);
  ALast = IndexOfRaw(Hi);
  YRange = TRange{Lo, Hi};
  auto Inside = [&](double Y) { return Y >= RawMin && Y <= RawMax; };
  return Lo != Hi && Inside(Lo) && Inside(Hi);
}

// AFirst .. ALast are the curves inside the range, Lo and Hi the ones to draw or read up to.
// YRange is narrowed to the curves found and comes back raw for a periodic list, shown otherwise.
bool TCurveDataListGraph::GetIndexRangeForY(TRange& YRange, int32_t& AFirst, int32_t& ALast, int32_t& Lo,
                                            int32_t& Hi) const {
  const int32_t N = Curves.Count();
  if (Periodic) {
    if (N == 0) return false;
    // Both searches need the shown values, so they run before YRange is made raw.
    const int32_t i = CurveIndexAtY(YRange.Min), j = CurveIndexAtY(YRange.Max);
    YRange.Min = UnapplyYScaling(YRange.Min);
    YRange.Max = UnapplyYScaling(YRange.Max);
    // Number of the turn that holds Y: 375 is in turn 1, -10 in turn -1.
    auto TurnOf = [](double Y) {
      const double t = std::trunc(Y / 360.0);
      return static_cast<int32_t>(Y >= 0.0 ? t : t - 1.0);
    };
    // Moves the index within one turn to the turn asked for. With 36 curves at 0 .. 350 and a
    // range of 345 .. 375, i = 34 stays 34 and j = 1 becomes 37.
    AFirst = i + N * TurnOf(YRange.Min);
    ALast = j + N * TurnOf(YRange.Max);
    // An end below the first curve lies on the circle's way up from the last one, one turn
    // down (angles from -180 whose first curve is at -170): else that strip stays unfilled.
    while (GetYValue(AFirst, false) > YRange.Min) --AFirst;
    while (GetYValue(ALast, false) > YRange.Max) --ALast;
    // Lo keeps the curve at or below the start, while AFirst steps inside. In the same case Lo =
    // 34, AFirst = 35 at 350, ALast = 37 at 370 and Hi = 38.
    Lo = AFirst;
    if (GetYValue(AFirst, false) < YRange.Min) ++AFirst;
    YRange.Min = GetYValue(AFirst, false);
    Hi = GetYValue(ALast, false) >= YRange.Max ? ALast : ALast + 1;
    YRange.Max = GetYValue(ALast, false);
    return true;
  }
  Lo = 0;
  Hi = N - 1;
  TRange P{GetScaledYMin(), GetScaledYMax()};
  // A negative stretch turns the shown axis round, and the overlap test and the clipping need
  // ascending limits.
  if (P.Min > P.Max) std::swap(P.Min, P.Max);
  if (N == 0 || !RangesOverlap(YRange, P)) {
    AFirst = ALast = -1;
    return false;
  }
  if (YRange.Min > YRange.Max) std::swap(YRange.Min, YRange.Max);
  YRange.Min = std::max(YRange.Min, P.Min);
  YRange.Max = std::min(YRange.Max, P.Max);
  if (GetScaledYMin() >= YRange.Min) {
    AFirst = 0;
  } else {
    AFirst = CurveIndexAtY(YRange.Min);
    const double y = GetYValue(std::max(AFirst, 0), true);
    // The search returns a curve at or below the start, so one that is truly below is skipped.
    // Agreement in six digits counts as equal, or rounding in the scaling could drop a curve lying
    // on the edge. For curves at 0, 10, 20, 30 and a range of 12 .. 27, index 1 moves on to 2.
    if (y < YRange.Min && !EqualToSignificantDigits(6, y, YRange.Min)) ++AFirst;
    AFirst = std::clamp(AFirst, Lo, Hi);
    YRange.Min = GetYValue(AFirst, true);
  }
  ALast = CurveIndexAtY(YRange.Max);
  YRange.Max = GetYValue(std::max(ALast, 0), true);
  return true;
}

// ---------------------------------------------------------------------------
// Values in the plane

TCurveDataListGraph::Bracket TCurveDataListGraph::bracketY(double Y) const {
  Bracket B;
  const int32_t N = Curves.Count();
  // Y is the local copy and is raw after this call, matching Y1 and Y2.
  FindCurveIndexAtY(Y, B.I);
  B.Y = Y;
  if (B.I < 0) B.I = 0;
  B.Y1 = GetYValue(B.I, false);
  if (Periodic && Y < B.Y1 && B.I == 0) {
    // Below the first curve the circle continues from the last one, one turn down.
    B.I = -1;
    // For raw positions 10 .. 360 and Y = 4, the pair is the last curve at 360 - 360 = 0 and the
    // first at 10, so the first gets a weight of 0.4.
    B.J = 0;
    B.Y1 = GetYValue(-1, false);
    B.Y2 = GetYValue(0, false);
  } else if (B.I + 1 < N) {
    B.J = B.I + 1;
    B.Y2 = GetYValue(B.J, false);
  } else if (Periodic) {
    // For curves at 0 .. 350 and Y = 355, Y1 = 350 and Y2 = 360, an even mix of last and first.
    B.J = N;  // the first curve one turn up
    B.Y2 = GetYValue(N, false);
  }
  return B;
}

void TCurveDataListGraph::GetValueAtY(int32_t Quantity, int32_t PointIndex, double Y, bool, TComplex& V) const {
  const Bracket B = bracketY(Y);
  TComplex V1;
  GetCurve(B.I)->GetDisplayValue(Quantity, PointIndex, true, V1);
  // No upper neighbour: the value of the single curve stands.
  if (B.J < 0) {
    V = V1;
    return;
  }
  TComplex V2;
  GetCurve(B.J)->GetDisplayValue(Quantity, PointIndex, true, V2);
  V = LerpC(B.Y, B.Y1, B.Y2, V1, V2);
}

// Interpolates along x within each of the two curves, then along y between the results. The point
// index and x positions come from the first curve and are applied to both, so the curves must
// share its abscissa.
void TCurveDataListGraph::GetValueAtXY(int32_t Quantity, bool, double X, double Y, TComplex& V) const {
  const TCurveDataGraph* C0 = GetCurve(0);
  const int32_t p = C0->IndexAt(X);
  // At the last point there is no right neighbour to read, and the value there is used unchanged.
  const bool HasNext = p + 1 < C0->GetPointCount();
  const double X1 = C0->GetX(p), X2 = HasNext ? C0->GetX(p + 1) : X1;
  auto AlongX = [&](const TCurveDataGraph* C) {
    TComplex A, B;
    C->GetDisplayValue(Quantity, p, true, A);
    if (!HasNext) return A;
    C->GetDisplayValue(Quantity, p + 1, true, B);
    return LerpC(X, X1, X2, A, B);
  };
  const Bracket Br = bracketY(Y);
  const TComplex V1 = AlongX(GetCurve(Br.I));
  if (Br.J < 0) {
    V = V1;
    return;
  }
  V = LerpC(Br.Y, Br.Y1, Br.Y2, V1, AlongX(GetCurve(Br.J)));
}

// Interpolates the scaled magnitudes themselves, so phase differences between the curves do not
// lower the result as they can when complex values are mixed.
double TCurveDataListGraph::GetMagnitudeAtY(int32_t PointIndex, double Y) const {
  const Bracket B = bracketY(Y);
  const double M1 = GetCurve(B.I)->GetScaledMagnitude(PointIndex);
  if (B.J < 0) return M1;
  return Lerp(B.Y, B.Y1, B.Y2, M1, GetCurve(B.J)->GetScaledMagnitude(PointIndex));
}

double TCurveDataListGraph::GetMagnitudeAtXY(double X, double Y) const {
  const TCurveDataGraph* C0 = GetCurve(0);
  const int32_t p = C0->IndexAt(X);
  const bool HasNext = p + 1 < C0->GetPointCount();
  const double X1 = C0->GetX(p), X2 = HasNext ? C0->GetX(p + 1) : X1;
  auto AlongX = [&](const TCurveDataGraph* C) {
    const double A = C->GetScaledMagnitude(p);
    return HasNext ? Lerp(X, X1, X2, A, C->GetScaledMagnitude(p + 1)) : A;
  };
  const Bracket Br = bracketY(Y);
  const double M1 = AlongX(GetCurve(Br.I));
  if (Br.J < 0) return M1;
  return Lerp(Br.Y, Br.Y1, Br.Y2, M1, AlongX(GetCurve(Br.J)));
}

// Lists curve indices, all within 0 .. N - 1, for scanning. When the range is invalid or not fully
// inside the curves, the whole list is returned.
std::vector<int32_t> TCurveDataListGraph::curvesInYRange(const TRange& YRange) const {
  const int32_t N = Curves.Count();
  std::vector<int32_t> Order;
  int32_t F = 0, L = N - 1;
  bool Found = false;
  if (N > 0 && IsRangeValidForScale(YRange, st_Linear)) {
    // FindCurveIndexRange overwrites its range, and the caller's must stay as it is.
    TRange Copy = YRange;
    Found = FindCurveIndexRange(F, L, Copy);
  }
  if (!Found) {
    F = 0;
    L = N - 1;
  }
  // The range passes the seam, so the list has two parts: with 36 curves at 0 .. 350, 340 .. 370
  // gives F = 34 and L = 1, hence 0, 1, 34, 35.
  if (Found && Periodic && F >= L) {
    // Here the last index is entered twice, so the list must not be used for counting.
    if (F == L) F = L = N - 1;  // the whole circle
    Order.push_back(0);
    for (int32_t i = 1; i <= L; ++i) Order.push_back(i);
    for (int32_t i = F; i < N; ++i) Order.push_back(i);
  } else {
    for (int32_t i = F; i <= L; ++i) Order.push_back(i);
  }
  return Order;
}

// Takes the extremum of each visible, valid curve in the y range and keeps the best. Both indices
// stay -1 when nothing is found.
bool TCurveDataListGraph::FindExtremumInRanges(int32_t Quantity, int32_t Mode, const TRange& XRange,
                                               const TRange& YRange, int32_t& PointIndex,
                                               int32_t& CurveIndex) const {
  PointIndex = CurveIndex = -1;
  // An x range that misses the curves is ignored, and whole curves are searched instead.
  const bool UseX = CurvesOverlapRange(XRange, false);
  TGlobalLockGuard Lock;
  double Best = 0.0;
  bool Any = false;
  for (const int32_t i : curvesInYRange(YRange)) {
    const TCurveDataGraph* C = Curves.Items(i);
    if (C->IsHidden() || !C->IsValid()) continue;
    int32_t Index = -1;
    bool Ok;
    if (UseX) {
      int32_t F = -1, L = -1;
      Ok = C->FindIndexBounds(XRange, F, L) && C->FindExtremum(F, L, Index, Mode, Quantity);
    } else {
      Ok = C->FindExtremumAll(Quantity, Mode, Index);
    }
    if (!Ok || Index < 0) continue;
    TComplex V;
    C->GetRawDisplayValue(Quantity, Index, false, V);
    // The first hit sets Best directly, as its initial 0 is no measured value and could beat real
    // ones.
    if (!Any) {
      Any = true;
      Best = V.Re;
      PointIndex = Index;
      CurveIndex = i;
    } else {
      int32_t Dummy = -1;
      if (UpdateExtremum(Mode, i, Dummy, Best, V.Re)) {
        PointIndex = Index;
        CurveIndex = i;
      }
    }
  }
  return Any;
}

// Unites the value ranges of the visible, valid curves chosen by curvesInYRange, limited to XRange
// where that overlaps the curves.
bool TCurveDataListGraph::GetValueRange(int32_t Quantity, const TRange& XRange, const TRange& YRange, bool Flag,
                                        TRange& Range) const {
  Range = TRange{};
  const bool UseX = CurvesOverlapRange(XRange, false);
  TGlobalLockGuard Lock;
  bool Any = false, Seam = false;
  if (Periodic && !Curves.Empty() && IsRangeValidForScale(YRange, st_Linear)) {
    int32_t F = 0, L = 0;
    TRange Copy = YRange;
    Seam = FindCurveIndexRange(F, L, Copy) && F >= L;
  }
  for (const int32_t i : curvesInYRange(YRange)) {
    const TCurveDataGraph* C = Curves.Items(i);
    if (C->IsHidden() || !C->IsValid()) continue;
    TRange R, XAt;
    bool Have = true;
    if (UseX) {
      int32_t F = -1, L = -1;
      Have = C->FindIndexBounds(XRange, F, L) && F >= 0;
      // The upper index is kept from falling below F, so at least one point is covered.
      if (Have) C->GetValueRangeOf(Quantity, F, R, XAt, Flag, std::max(F, L));
    } else {
      C->GetValueRange(Quantity, Flag, R, XAt);
    }
    if (!Have) continue;
    if (!Any) {
      Range = R;
      Any = true;
    } else {
      RangeIncludeRange(R, Range);
    }
  }
  // A y range across the seam counts as found even when no curve contributed; Range is then the
  // default one.
  return Seam || Any;
}

void TCurveDataListGraph::UpdateMarkerTexts(bool Show, bool TwoMarkers, double XA, double XB, int32_t Quantity,
                                            int32_t Digits) {
  TGlobalLockGuard Lock;
  if (HasSharedAbscissa()) throw EYDSystem(865);
  for (TCurveDataGraph* C : Curves) C->UpdateMarkerText(Show, TwoMarkers, XA, XB, Quantity, Digits);
}

// ---------------------------------------------------------------------------
// List-wide routines

bool ParamValuesAreDistinct(const TCurveDataListBase& List) {
  TGlobalLockGuard Lock;
  for (int32_t i = 1; i < List.GetCount(); ++i)
    if (SameValueRel(1e-12, List.Curves.Items(i - 1)->GetParamValue(), List.Curves.Items(i)->GetParamValue()))
      return false;
  return true;
}

void SpreadParamValues(TCurveDataListBase& List) {
  TGlobalLockGuard Lock;
  const int32_t N = List.GetCount();
  if (N < 2) return;
  const TCurveExtParamRec& P = List.Curves.First()->ExtParams;
  TRange R{0.0, 1.0};
  if (P.YParamIndex == 1 && P.CoordSystem == cs_Spherical) {
    R = TRange{0.0, 90.0};
  } else if ((P.YParamIndex == 1 && P.CoordSystem == cs_Cylindrical) ||
             (P.YParamIndex == 2 && P.CoordSystem == cs_Spherical)) {
    // From 24 curves on, a full circle is assumed and stops one step short of 360, so that 0 is
    // not repeated: 36 curves span 0 .. 350 in steps of 10. Fewer span a half circle, 19 curves
    // again in steps of 10.
    R = N >= 24 ? TRange{0.0, 360.0 - 360.0 / N} : TRange{-90.0, 90.0};
  }
  for (int32_t i = 0; i < N; ++i) {
    TCurveDataGraph* C = List.Curves.Items(i);
    C->SetParamValue(ScaleSampleValueInRange(st_Linear, i, N, 1.0, 0.0, R));
    C->StoreParamValue();
  }
}

}  // namespace kelo
