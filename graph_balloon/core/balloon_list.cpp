/*
 * Adds the program-wide lock to the base list's storing, loading, clearing and creating of curves,
 * and turns a curve's stored parameters into a Cartesian measuring position.
 */
#include "graph_balloon/core/balloon_list.h"

#include "curvedata/processing/groupdelay.h"
#include "foundation/core/global.h"
#include "foundation/math/geometry.h"

namespace kelo {

T3Vector CurvePosition(const TCurveDataBase& Curve) {
  const TCurveExtParamRec& p = Curve.ExtParams;
  // The first three parameter values are coordinates in the curve's own CoordSystem, so they mean
  // nothing until converted.
  const T3Vector stored{p.ParamValues[0], p.ParamValues[1], p.ParamValues[2]};
  T3Vector v = stored;
  ConvertCoordinates(p.CoordSystem, cs_Cartesian, stored, v, true);
  return v;
}

void TCurveDataListBallon::SaveToStream(TQStreamer& Streamer) const {
  TGlobalLockGuard lock;
  TCurveDataListBase::SaveToStream(Streamer);
}

void TCurveDataListBallon::LoadFromStream(TQStreamer& Streamer, bool KeepIds) {
  TGlobalLockGuard lock;
  TCurveDataListBase::LoadFromStream(Streamer, KeepIds);
}

void TCurveDataListBallon::ApplySharedSettings() {
  TGlobalLockGuard lock;
  TCurveDataListBase::ApplySharedSettings();
}

void TCurveDataListBallon::Clear() {
  TGlobalLockGuard lock;
  TCurveDataListBase::Clear();
}

void TCurveDataListBallon::CreateCurves(int32_t PointCount, int32_t CurveCount, const TDataKindRec& DataKind,
                                        bool AIsComplex, int32_t AXUnit, int32_t AYUnit) {
  TGlobalLockGuard lock;
  TCurveDataListBase::CreateCurves(PointCount, CurveCount, DataKind, AIsComplex, AXUnit, AYUnit);
}

// Can change the curves: once the base check passes, complex frequency data whose phase is not yet
// continuous are converted in place. The result remains the base check's.
bool TCurveDataListBallon::CheckCurves() {
  const bool r = TCurveDataListBase::CheckCurves();
  if (r && IsComplex() && GetDomainType() == dom_Frequency && !IsContinuousPhase())
    ContinuousPhaseListInPlace(*this, nullptr);
  return r;
}

// Index must name an existing curve, because the pointer is dereferenced at once.
TCurveDataGraph* TCurveDataListBallon::GetCurveWithPosition(int32_t Index, T3Vector& Position) const {
  TCurveDataGraph* c = GetCurve(Index);
  Position = CurvePosition(*c);
  return c;
}

void TCurveDataListBallon::CopyParamRecords(TCurveDataListBase& Destination, const TCurveDataListBase& Source) {
  TGlobalLockGuard lock;
  // Records are paired by index, so lists of different length, say 3 and 4 curves, leave
  // Destination untouched without any report.
  if (Destination.GetCount() != Source.GetCount()) return;
  for (int32_t i = 0; i < Source.GetCount(); ++i) Destination.GetCurve(i)->ExtParams = Source.GetCurve(i)->ExtParams;
}

}  // namespace kelo
