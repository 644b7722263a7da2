/*
 * Presents a contour's curve list to the export engine as a table, in which a curve's parameter
 * value gives its row position. The source holds no copy: its getters read the list at the time of
 * the call and so follow later changes of the data. The description of the axes is a snapshot
 * instead, which TContourGraphExport::Setup renews before it hands the source to the engine.
 * Methods that fetch a single curve take the global lock and keep it while they use the curve.
 */
#include "transfer/graphs/export_contour.h"

#include <algorithm>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "transfer/core/keywords.h"
#include "transfer/graphs/contour_targets.h"

namespace kelo {

TExportContourData::TExportContourData(const TCurveDataListGraph& List) : FList(List) {}

bool TExportContourData::IsComplex() const { return FList.IsComplex(); }
bool TExportContourData::IsContPhase() const { return FList.IsContinuousPhase(); }
std::string TExportContourData::Legend() const { return FList.GetTitle(); }
std::vector<std::string> TExportContourData::ColumnLegends() const {
  TGlobalLockGuard lock;
  std::vector<std::string> names;
  for (int32_t i = 0; i < FList.GetCount(); ++i) names.push_back(FList.GetCurve(i)->GetLegend());
  return names;
}
int32_t TExportContourData::XUnit() const { return FList.GetXUnit(); }
// The values' unit (the list's own YUnit is that of the parameter axis).
int32_t TExportContourData::YUnit() const { return FList.TCurveDataListBase::GetYUnit(); }

TDataKindRec TExportContourData::DataKind() const {
  TDataKindRec dk;
  FList.GetDomainLevel(dk);
  return dk;
}

TCurveScalingRec TExportContourData::Scaling() const {
  TGlobalLockGuard lock;
  // The first curve's scaling stands for the whole contour; an empty list gives a default record.
  return FList.GetCount() > 0 ? FList.GetCurve(0)->Scaling : TCurveScalingRec{};
}

bool TExportContourData::YScaling(TStretchShiftRec& Rec) const {
  FList.GetYScaling(Rec);
  return true;
}

int32_t TExportContourData::ColumnCount() const { return FList.GetCount(); }

TCurveExtParamRec TExportContourData::Params(int32_t Column) const {
  TGlobalLockGuard lock;
  const TCurveDataGraph& c = *FList.GetCurve(Column);
  TCurveExtParamRec r = c.ExtParams;
  // The parameter that forms the y axis is taken from GetParamValue(), over what the copied record
  // holds. With YParamIndex 2, below the date index, ParamValues[2] is replaced; the date index
  // replaces Date. A negative or larger index leaves the record as copied.
  const int32_t i = r.YParamIndex;
  if (i >= 0 && i < CurveParamDateIndex) r.ParamValues[static_cast<size_t>(i)] = c.GetParamValue();
  else if (i == CurveParamDateIndex) r.Date = c.GetParamValue();
  return r;
}

int32_t TExportContourData::PointCount() const { return FList.GetPointCount(); }

bool TExportContourData::ProcessWindowRange(int32_t& First, int32_t& Last) const {
  if (!FList.HasProcessWindow(true)) return false;
  // A process window without index bounds still returns true, with the empty range 0 to -1 (length
  // 0). False is kept for a list that has no process window.
  if (!FList.GetProcessIndexBounds(First, Last)) First = 0, Last = -1;
  return true;
}

double TExportContourData::Abscissa(int32_t Index, bool Unscaled) const {
  return Unscaled ? FList.GetFirstRawX(Index) : FList.GetFirstX(Index);
}

TComplex TExportContourData::Value(int32_t Index, int32_t Column, int32_t DisplayType, bool Unscaled,
                                   bool Continuous) const {
  TComplex v;
  if (Unscaled) FList.GetItemRawDisplayValue(DisplayType, Index, Column, Continuous, v);
  else FList.GetItemDisplayValue(DisplayType, Index, Column, Continuous, v);
  return v;
}

// Each row is a curve: read as a curve is read.
void TExportContourData::Abscissas(int32_t First, int32_t Count, bool Unscaled, double* Out) const {
  TGlobalLockGuard lock;
  if (FList.GetCount() == 0) {
    // Out is filled even without a curve, so the caller never reads unset memory. The max keeps a
    // negative Count from putting the end before Out.
    std::fill(Out, Out + std::max(Count, 0), 0.0);
    return;
  }
  TExportCurveData(*FList.GetCurve(0), {}).Abscissas(First, Count, Unscaled, Out);
}

void TExportContourData::Values(int32_t First, int32_t Count, int32_t Column, int32_t DisplayType, bool Unscaled,
                                bool Continuous, TComplex* Out) const {
  TGlobalLockGuard lock;
  // The temporary source covers one curve, so its column index is 0 whatever Column of the contour
  // is read.
  TExportCurveData(*FList.GetCurve(Column), {}).Values(First, Count, 0, DisplayType, Unscaled, Continuous, Out);
}

TExportGraphInfo ContourExportInfo(const TCurveDataListGraph& List, int32_t ZBodeType) {
  TGlobalLockGuard lock;
  TExportGraphInfo info;
  info.Kind = gk_Contour;
  info.Caption = List.GetTitle();
  info.XAxis.Units = List.GetXUnit();
  List.GetXRange(info.XAxis.Range);
  TCurveExtParamRec p;
  List.GetParams(p);
  info.ParamAsYAxis = p.YParamIndex;
  // Two units come from one method name: this call gives that of the parameter axis, the call
  // qualified with the base class below gives that of the values.
  info.YAxis.Units = List.GetYUnit();
  info.YAxis.Legend = GetCurveParamName(p.YParamIndex, p.CoordSystem, true);
  List.GetYRange(info.YAxis.Range);
  info.ZAxis.Units = List.TCurveDataListBase::GetYUnit();
  info.ZAxis.BodeType = ZBodeType;
  TRange z{};
  // Without a value range the axis gets InvalidRange(), as the zeros in z would look like a real
  // range from 0 to 0.
  info.ZAxis.Range = List.GetValueRange(ZBodeType, false, z) ? z : InvalidRange();
  return info;
}

TContourGraphExport::TContourGraphExport(IContourImportGraph& Graph)
    : FGraph(Graph),
      FInfo(ContourExportInfo(Graph.ContourData(), Graph.GetZBodeType())),
      FSource(Graph.ContourData()),
      FEngine(FInfo, true) {}

void TContourGraphExport::Setup() {
  // The axes are assigned into the same FInfo the engine was constructed with, and before its
  // Setup runs; the source itself needs no renewal.
  FInfo = ContourExportInfo(FGraph.ContourData(), FGraph.GetZBodeType());
  FEngine.Setup({&FSource});
}

}  // namespace kelo
