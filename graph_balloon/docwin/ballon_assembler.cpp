/*
 * Keeps a stored list of contour plots with their assembly settings and builds the curves of a
 * balloon from copies of those plots' curves. An entry is tied to its plot by a stamp; ReadFrom
 * fills it from live data, and the stream methods keep it while the plot is closed. For a run,
 * TBallonAssemblySettings::From takes the usable settings out of the list, and AssembleBallon then
 * checks the curves, converts their phase and finds the common abscissa values. After that it
 * either samples each source curve where it was measured or computes one curve for each mesh
 * direction that is reached.
 */
#include "graph_balloon/docwin/ballon_assembler.h"

#include <algorithm>
#include <cmath>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/balloon_mesher.h"

namespace kelo {

const char* const SBallonAssemblyFailed = "Ballon assembly failed";

namespace {

const char* const SInvalidCurve = "Invalid curve encountered (probably less than 2 data points)";

// Rejects infinities and NaN while reading. A NaN would pass through later limits unnoticed, since
// std::clamp compares and each comparison with NaN is false.
void readFinite(TQStreamer& S, double& V) {
  S.ReadDouble(V);
  if (!std::isfinite(V)) RaiseStreamReadError();
}

void readRange(TQStreamer& S, TRange& R) {
  readFinite(S, R.Min);
  readFinite(S, R.Max);
}

}  // namespace

// ---------------------------------------------------------------- one entry

void TBallonAssemblerDatum::ReadFrom(const std::string& ACaption, const TCurveDataListBase* List) {
  // The reset comes first so that the early returns below leave zero ranges and state 0. A list
  // without curves still hands over its caption and texts.
  DistanceRange = ThetaRange = PhiRange = XRange = TRange{0.0, 0.0};
  XUnit = 0;
  State = 0;
  if (!List) return;
  Caption = ACaption;
  // Held to the end of the function, so texts, parameters and abscissa range are read under one
  // lock and belong together.
  TGlobalLockGuard lock;
  OriginText = List->GetOriginInfoText();
  HistoryText = List->History;
  if (List->GetCount() == 0) return;
  TRange* ranges[3] = {&DistanceRange, &ThetaRange, &PhiRange};
  for (int32_t i = 0; i < List->GetCount(); ++i) {
    const TCurveDataGraph* c = List->GetCurve(i);
    for (int k = 0; k < 3; ++k) {
      const double v = c->ExtParams.ParamValues[static_cast<size_t>(k)];
      // The first curve sets the range instead of widening it. Starting from 0..0, distances of 1
      // and 2 would give 0..2 and not 1..2.
      if (i == 0)
        *ranges[k] = TRange{v, v};
      else
        RangeInclude(*ranges[k], v);
    }
  }
  List->GetXRange(XRange);
  XUnit = List->GetXUnit();
  State = 1;
}

// The order of the fields here has to match LoadFromStream exactly, since the block holds values
// without names.
void TBallonAssemblerDatum::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(1);
  S.WriteStamp(Stamp);
  S.WriteString(Caption);
  for (const TRange* r : {&DistanceRange, &ThetaRange, &PhiRange, &XRange}) {
    S.WriteDouble(r->Min);
    S.WriteDouble(r->Max);
  }
  S.WriteEnum(XUnit);
  S.WriteString(OriginText);
  S.WriteString(HistoryText);
  S.WriteBlockEnd();
}

void TBallonAssemblerDatum::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(1);
  S.ReadStamp(Stamp);
  S.ReadString(Caption);
  for (TRange* r : {&DistanceRange, &ThetaRange, &PhiRange, &XRange}) readRange(S, *r);
  S.ReadEnum(XUnit);
  S.ReadString(OriginText);
  S.ReadString(HistoryText);
  S.ReadBlockEnd();
  // A loaded entry shows its stored ranges but counts as disconnected until ReadFrom has seen the
  // plot again.
  State = 0;
  RemoveMark = 0;
}

// ---------------------------------------------------------------- the list

void TBallonAssemblerData::SetDefaults() {
  AssemblingType = bat_Distance;
  MeshType = bmt_Cube;
  AngularResolution = 5.0;
  ArcLength = 0.0;
  Sharpness = 2.0;
  PolarHarmonics = 5;
}

void TBallonAssemblerData::Assign(const TBallonAssemblerData& Other) {
  if (&Other == this) return;
  Clear();
  // The copy goes through the stored form, so a field added to both stream methods is copied with
  // no change here. It also passes the checks of loading. Clear has to come first because
  // LoadFromStream appends.
  TQStreamer S = TQStreamer::CreateInMemory();
  Other.SaveToStream(S);
  S.Rewind();
  LoadFromStream(S);
}

TBallonAssemblerDatum* TBallonAssemblerData::FindByStamp(uint64_t Stamp) const {
  for (const auto& d : FItems)
    if (d->Stamp == Stamp) return d.get();
  return nullptr;
}

TBallonAssemblerDatum& TBallonAssemblerData::AddOrUpdate(uint64_t Stamp, const std::string& Caption,
                                                         const TCurveDataListBase* List) {
  TBallonAssemblerDatum* d = FindByStamp(Stamp);
  if (!d) {
    // Entries are held by pointer, so the references given out by this method and by Items stay
    // valid when the vector grows. They end with DeleteMarked for a marked entry, or with Clear.
    FItems.push_back(std::make_unique<TBallonAssemblerDatum>());
    d = FItems.back().get();
    d->Stamp = Stamp;
  }
  d->ReadFrom(Caption, List);
  return *d;
}

void TBallonAssemblerData::ClearRemoveMarks() {
  for (auto& d : FItems) d->RemoveMark = 0;
}

void TBallonAssemblerData::DeleteMarked() {
  // The remaining entries keep their order, which the assembler window relies on when it takes a
  // table row as an index.
  std::erase_if(FItems, [](const std::unique_ptr<TBallonAssemblerDatum>& D) { return D->RemoveMark == 1; });
}

void TBallonAssemblerData::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(BallonAssemblerBlockVersion);
  S.WriteInteger(Count());
  for (const auto& d : FItems) d->SaveToStream(S);
  S.WriteEnum(AssemblingType);
  S.WriteEnum(MeshType);
  S.WriteDouble(AngularResolution);
  S.WriteDouble(ArcLength);
  S.WriteDouble(Sharpness);
  S.WriteInteger(PolarHarmonics);
  S.WriteBlockEnd();
}

void TBallonAssemblerData::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(BallonAssemblerBlockVersion);
  int32_t n = 0;
  S.ReadInteger(n);
  // Each entry takes at least its block frame, stamp, two strings' lengths and the ranges.
  if (n < 0 || n > MaxAssemblerEntries) RaiseStreamReadError();
  // Checked before an entry is created, so a damaged count cannot start a long run of allocations.
  // The eight range values alone take 64 of the 80 bytes; the highest count, 4096, asks for 327680
  // bytes.
  S.CheckReadable(int64_t{n} * 80);
  for (int32_t i = 0; i < n; ++i) {
    // An entry joins the list after it has been read in full. When reading raises an error, the
    // entries before it stay.
    auto d = std::make_unique<TBallonAssemblerDatum>();
    d->LoadFromStream(S);
    FItems.push_back(std::move(d));
  }
  S.ReadEnum(AssemblingType);
  S.ReadEnum(MeshType);
  readFinite(S, AngularResolution);
  readFinite(S, ArcLength);
  readFinite(S, Sharpness);
  S.ReadInteger(PolarHarmonics);
  S.ReadBlockEnd();
}

// ---------------------------------------------------------------- assembly

TBallonAssemblySettings TBallonAssemblySettings::From(const TBallonAssemblerData& Data) {
  TBallonAssemblySettings s;
  s.AssemblingType = Data.AssemblingType;
  s.MeshType = Data.MeshType;
  // A stored resolution outside the dialog's range would make a mesh of no or of
  // countless points.
  s.AngularResolution = std::clamp(Data.AngularResolution, 1.0, 15.0);
  // Uses the resolution after the clamp: a stored resolution of 40 with an arc length of 0 gives
  // 15 for both.
  s.ArcLength = Data.ArcLength == 0.0 ? s.AngularResolution : Data.ArcLength;
  s.Sharpness = Data.Sharpness;
  return s;
}

namespace {

void straightAssembly(const std::vector<TCurveDataGraph*>& Sources, const TZahlVector& X,
                      const TCurveDataListGraph& First, const TDataKindRec& Kind, TCurveDataListBase& Result) {
  const int32_t n = static_cast<int32_t>(X.size());
  // The number of points comes first, then the number of curves. Kind and units are those of the
  // first plot for the whole result.
  Result.CreateCurves(n, static_cast<int32_t>(Sources.size()), Kind, First.IsComplex(), First.GetXUnit(),
                      First.GetYUnit());
  Result.SetContinuousPhase(First.IsContinuousPhase());
  for (size_t i = 0; i < Sources.size(); ++i) {
    const TCurveDataGraph& src = *Sources[i];
    TCurveDataGraph& dst = *Result.GetCurve(static_cast<int32_t>(i));
    for (const double x : X) {
      TComplex v;
      // Each source is evaluated at the common abscissa values and not copied point by point, so
      // plots with different sampling end up with equal abscissas.
      src.GetScaledValueAtX(true, false, x, v);
      dst.AddComplexPoint(v, x);
    }
    dst.ExtParams = src.ExtParams;
    // Runs after the parameters have been replaced, so that it works with the source's position
    // and not with the fresh curve's.
    dst.UpdateParamValue();
  }
}

void meshAssembly(const std::vector<TCurveDataGraph*>& Sources, const TZahlVector& X,
                  const TCurveDataListGraph& First, const TDataKindRec& Kind, const TBallonAssemblySettings& Settings,
                  TCurveDataListBase& Result, const TProcessProgressEvent& Progress,
                  const std::function<void(int32_t)>& StepsTotal) {
  // One buffer serves all directions; it has one value for each abscissa, which the last loop
  // relies on.
  std::vector<TComplex> values(X.size());
  TBallonMesher mesher;
  mesher.Generate(Settings.MeshType, 0, Settings.AngularResolution, 1.0);
  // A direction that no measured curve reaches gets no curve: a curve of zeros
  // there would show as a null that nothing measured, where the balloon can
  // interpolate between the directions that were measured (two planes, say).
  std::vector<const TMeshPoint*> reached;
  // The test has to match the method that computes the values further down: arc length for the
  // distance type, facing curves otherwise. The pointers stay valid because the mesher is not
  // changed again before the function ends.
  for (const TMeshPoint& p : mesher.Points)
    if (Settings.AssemblingType == bat_Distance ? AnyCurveNear(p.Position, Sources, Settings.ArcLength)
                                                : AnyCurveFacing(p.Position, Sources))
      reached.push_back(&p);
  // CreateCurves needs the final number, which is why the directions are collected first and
  // computed in a second pass.
  const int32_t count = static_cast<int32_t>(reached.size());
  Result.CreateCurves(static_cast<int32_t>(X.size()), count, Kind, First.IsComplex(), First.GetXUnit(),
                      First.GetYUnit());
  Result.SetContinuousPhase(First.IsContinuousPhase());
  if (StepsTotal) StepsTotal(count);
  for (int32_t k = 0; k < count; ++k) {
    const TMeshPoint& p = *reached[static_cast<size_t>(k)];
    TCurveDataGraph& c = *Result.GetCurve(k);
    // The mesh gives positions as X, Y and Z, so the coordinate system has to be set along with
    // the three values. Read as distance and angles they would mean another place.
    c.ExtParams.CoordSystem = cs_Cartesian;
    c.ExtParams.ParamValues[0] = p.Position.X;
    c.ExtParams.ParamValues[1] = p.Position.Y;
    c.ExtParams.ParamValues[2] = p.Position.Z;
    c.SetContinuousPhase(true);
    if (Settings.AssemblingType == bat_Distance)
      MeanNearDirection(p.Position, Sources, X, values, Settings.ArcLength);
    else
      AngleWeightedValues(p.Position, Sources, X, values, Settings.Sharpness);
    for (size_t j = 0; j < X.size(); ++j) c.AddComplexPoint(values[j], X[j]);
    // Called once per finished curve, which lets the user abort a fine mesh between two
    // directions.
    CheckProcessAborted(k, 100, Progress);
  }
}

}  // namespace

void AssembleBallon(const std::vector<TCurveDataListGraph*>& Copies, const TBallonAssemblySettings& Settings,
                    TCurveDataListBase& Result, const TProcessProgressEvent& Progress,
                    const std::function<void(int32_t)>& StepsTotal) {
  Result.Clear();
  bool valid = !Copies.empty();
  // An empty list or a bad curve in one plot rejects the whole run. The check on Copies itself
  // also protects the call of front() below.
  for (const TCurveDataListGraph* l : Copies) valid = valid && l->GetCount() > 0 && l->AreCurvesValid(true);
  if (!valid) throw Exception(SInvalidCurve);
  std::vector<TCurveDataGraph*> sources;
  for (const TCurveDataListGraph* l : Copies) l->AddToList(sources);
  // Has to happen before values are taken between points. With wrapped phase, the middle between
  // 179 and -179 degrees would come out as 0, although the true phase there is 180. Curves that
  // are already complex and continuous are left as they are.
  for (TCurveDataGraph* c : sources)
    if (!(c->IsComplex() && c->IsContinuousPhase())) ContinuousPhaseCurve(*c);
  TZahlVector x;
  // Keeps the abscissa values that the sources have in common, so each result value rests on data
  // from all plots.
  MergeAbscissaValues(mm_Common, std::vector<const TCurveDataGraph*>(sources.begin(), sources.end()), x);
  // The first plot decides domain, units and kind of the result, so the order of Copies matters.
  const TCurveDataListGraph& first = *Copies.front();
  TDataKindRec kind;
  first.GetDomainLevel(kind);
  if (Settings.AssemblingType == bat_Straight) {
    straightAssembly(sources, x, first, kind, Result);
    if (!Result.CheckCurves()) throw Exception(SBallonAssemblyFailed);
    // Title and history are taken over for the straight type alone; a mesh result mixes several
    // curves and gets neither here.
    Result.Title = first.Title;
    Result.History = first.History;
  } else {
    meshAssembly(sources, x, first, kind, Settings, Result, Progress, StepsTotal);
    if (!Result.CheckCurves()) throw Exception(SBallonAssemblyFailed);
  }
}

}  // namespace kelo
