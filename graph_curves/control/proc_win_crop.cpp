// Replacing the curves of a curves graph by their part inside the process window.
#include <algorithm>
#include <limits>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "graph/marker/proc_win.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

// Shortens curves to the samples between two abscissae by copying out the part to keep and filling
// the curve again. CropToProcessWindow takes the limits from the process window, runs this over
// both value axes' lists and refreshes once if a curve changed. What is kept is one run of indices
// from the first to the last sample inside, so samples between them stay even if their own
// abscissa lies outside.
bool CropCurveToAbscissae(TCurveDataBase& Curve, double Lo, double Hi) {
  const int32_t n = Curve.GetPointCount();
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < n; ++i) {
    const double x = Curve.GetX(i);
    if (x < Lo || x > Hi) continue;
    if (first < 0) first = i;
    last = i;
  }
  // Curves without samples inside are left whole rather than emptied.
  if (first < 0 || (first == 0 && last == n - 1)) return false;
  struct TPt {
    double X;
    TComplex V;
  };
  // The samples are copied out before Init below, which starts the curve anew for the shorter
  // count.
  std::vector<TPt> kept;
  kept.reserve(static_cast<size_t>(last - first + 1));
  for (int32_t i = first; i <= last; ++i) {
    TPt p{Curve.GetRawX(i), {}};
    Curve.GetPoint(i, p.V);
    kept.push_back(p);
  }
  // A shared abscissa belongs to the other curves of the list too.
  if (Curve.Abscissa.Shared) {
    // A copy, because SetAbscissa replaces the very member it would otherwise be reading from.
    const TCurveArrayRec shared = Curve.Abscissa;
    Curve.SetAbscissa(shared, Curve.IsComplex(), true);
  }
  Curve.Init(static_cast<int32_t>(kept.size()), -1);
  for (const TPt& p : kept) Curve.AddPoint(p.X, p.V.Re, p.V.Im);
  Curve.UpdateXRange();
  return true;
}

void TQGraph_Curves::CropToProcessWindow() {
  TGlobalLockGuard lock;
  const TGraphProcWin& w = ProcWin();
  double lo = 0.0, hi = 0.0;
  const bool hasLower = w.GetLowerLimit(lo), hasUpper = w.GetUpperLimit(hi);
  if (!hasLower && !hasUpper) return;
  // An infinite bound excludes no sample, so one limit alone crops only its own side.
  if (!hasLower) lo = -std::numeric_limits<double>::infinity();
  if (!hasUpper) hi = std::numeric_limits<double>::infinity();
  const std::vector<TCurveDataGraph*> selected = SelectedCurves();
  // An empty selection counts as no restriction.
  const bool onlySelected = w.GetOnlySelected() && !selected.empty();
  bool any = false;
  for (TCurveDataListGraph* list : {&GetCurvesZL(), &GetCurvesZR()})
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TCurveDataGraph* c = list->GetCurve(i);
      if (onlySelected && std::find(selected.begin(), selected.end(), c) == selected.end()) continue;
      if (!CropCurveToAbscissae(*c, lo, hi)) continue;
      c->AddHistory("Cropped to process window");
      any = true;
    }
  if (any) Refresh(0);
}

}  // namespace kelo
