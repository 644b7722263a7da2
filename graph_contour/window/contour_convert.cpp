// TForm_ContourGraph::ConvertFromCurveGraph: the curves of a curve graph become
// the rows of the contour, each at its parameter value.
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/window/contour_form.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

const char* const SConvertNeedsGrid =
    "For conversion to a contour we need at least two valid curves.\n"
    "All abscissa-values should to be identical.\n"
    "Please use Processing > Resample prior the conversion.";

// The valid curves of the list; all on the first one's abscissa, else the conversion error.
std::vector<TCurveDataGraph*> gridCurves(const TCurveDataListGraph& List) {
  // Null and invalid curves are skipped without an error. The pointers still belong to List and
  // hold only as long as its curves do.
  std::vector<TCurveDataGraph*> out;
  for (int32_t i = 0; i < List.GetCount(); ++i)
    if (TCurveDataGraph* c = List.GetCurve(i); c && c->IsValid()) out.push_back(c);
  if (out.size() < 2) throw Exception(SConvertNeedsGrid);
  const TCurveDataGraph& f = *out.front();
  for (const TCurveDataGraph* c : out) {
    // Equal counts are checked first, so that GetX(k) below stays within both curves.
    if (c->Count != f.Count) throw Exception(SConvertNeedsGrid);
    for (int32_t k = 0; k < f.Count; ++k)
      if (!SameValueRel(1e-12, c->GetX(k), f.GetX(k))) throw Exception(SConvertNeedsGrid);
  }
  return out;
}

}  // namespace

void TForm_ContourGraph::ConvertFromCurveGraph(TQGraph_Curves& Source) {
  ClearDataKeepCurves();
  // Held until the function returns, so it covers both collecting the curve pointers and copying
  // through them.
  TGlobalLockGuard lock;
  const TCurveDataListGraph& from = Source.GetCurvesZL();
  const std::vector<TCurveDataGraph*> curves = gridCurves(from);
  TCurveScalingInfoRec info;
  from.GetScalingInfo(info);
  // One real curve among complex ones makes the whole grid real, as all rows share one data
  // layout.
  bool allComplex = true;
  for (const TCurveDataGraph* c : curves) allComplex = allComplex && c->IsComplex();

  // The axes follow the source graph.
  Contour->SetXScaleType(Source.GetXScaleType());
  Contour->SetXLigCenter(Source.GetXLigCenter());
  Contour->SetShiftRange(ai_X, Source.GetShiftRange(ai_X));
  TGraphLegendFormatRec f;
  Source.GetLegendFormat(ai_X, false, f);
  Contour->SetLegendFormat(ai_X, f);
  Contour->SetXRange(Source.GetXRange());
  TAxisStepRec step;
  Source.GetXStep(step);
  Contour->SetXStep(step);
  Contour->SetAxisUnitType(ai_Y, from.YUnit);
  Contour->SetZBodeType(BodeTypeAmplitudePart(Source.GetZLBodeType()));
  Contour->SetZRange(Source.GetZLRange());
  // The source's left axis supplies the contour's value axis; the contour's own Y axis shows the
  // curve parameter instead.
  Contour->SetShiftRange(ai_Value, Source.GetShiftRange(ai_Left));
  Source.GetLegendFormat(ai_Left, false, f);
  Contour->SetLegendFormat(ai_Value, f);

  // Every row holds its curve's values as shown (factor, amplification and
  // phase correction applied), so the list keeps only the data kind of the
  // first curve and scales no further.
  const TDataKindRec kind = ScalingDataKind(info.Scaling);
  // Points become columns and curves become rows: 30 curves of 200 points give 200 columns and 30
  // rows. This is why gridCurves insists on equal counts.
  TCurveDataListGraph& list =
      Contour->CreateDataGrid(curves.front()->Count, int32_t(curves.size()), allComplex, kind);
  TCurveScalingRec scaling;
  scaling.Domain = kind.Domain;
  scaling.LevelType = kind.DBLevelType;
  scaling.LevelRef = kind.Reference;
  list.SetScaling(scaling);
  list.SetYScaling(from.YScaling);
  for (size_t j = 0; j < curves.size(); ++j) {
    const TCurveDataGraph& s = *curves[j];
    TCurveDataGraph& t = *list.GetCurve(int32_t(j));
    const bool polar = s.IsPolarComplex();
    t.Init(-1, allComplex ? 1 : 0);
    // The same condition is passed to GetScaledValue below, so the row's phase flag matches the
    // form in which its values are fetched.
    t.SetContinuousPhase(polar && allComplex);
    for (int32_t k = 0; k < s.Count; ++k) {
      TComplex v;
      s.GetScaledValue(k, polar && allComplex, v);
      t.AddComplexPoint(v, s.GetX(k));
    }
    t.ExtParams = s.ExtParams;
    // Must follow the copy of ExtParams, so that the row's parameter value belongs to the new
    // parameters.
    t.UpdateParamValue();
    t.SetLegendDefault(Source.CurveLegendText(s));
    t.Status = cst_Created;
  }
  list.CheckCurves();
  // Rows are placed by parameter value, so curves sharing one, say all at 0, would fall on the
  // same line. They are spread apart, and the list is checked again because its values changed.
  if (!ParamValuesAreDistinct(list)) {
    SpreadParamValues(list);
    list.CheckCurves();
  }

  // Read after the spreading, so the range covers the final row positions. A range unfit for a
  // linear scale leaves the axis range untouched.
  TRange y{};
  list.GetYRange(y);
  if (IsRangeValidForScale(y, st_Linear)) Contour->SetYRange(y);
  TCurveExtParamRec p;
  list.GetParams(p);
  // An angle or date parameter replaces the unit only while it is ut_SCI, so any other unit taken
  // over from the source stays.
  if (IsCurveYParamAngle(p)) {
    list.SetPeriodic(true);
    if (Contour->GetAxisUnitType(ai_Y, 0) == ut_SCI) Contour->SetAxisUnitType(ai_Y, ut_Degree);
  } else if (IsCurveYParamDate(p)) {
    if (Contour->GetAxisUnitType(ai_Y, 0) == ut_SCI) Contour->SetAxisUnitType(ai_Y, ut_Time);
    Contour->SetYAxisType(st_Date);
  }
  // Taken back from the axis after the adjustments above, so the list and the axis carry the same
  // unit.
  list.SetYUnit(Contour->GetAxisUnitType(ai_Y, 0));
  list.SetTitle(from.GetTitle());
  list.AddHistory(from.History);
}

}  // namespace kelo
