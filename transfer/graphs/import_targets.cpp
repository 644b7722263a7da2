#include "transfer/graphs/import_targets.h"

#include <algorithm>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "graph/base/graph_server.h"
#include "graph/base/qgraph_base.h"
#include "graph_curves/control/qgraph_curves.h"
#include "transfer/core/data_set.h"
#include "transfer/core/keywords.h"

namespace kelo {

bool ResolveCurveIdentifier(const TWekDataSetBase& DataSet, int32_t Curve, TGraphLinkIDClass& Id) {
  Id = TGraphLinkIDClass{};
  Id.LinkName = DataSet.CurveIdentifierText(Curve);
  return GraphServer().FindLinkTarget(&Id);
}

void TWekGraphBase::AddDataSet(TWekDataSetBase* DataSet) {
  DataSets.push_back(DataSet);
  Current = nullptr;
}

void TWekGraphBase::AddDataSet(TWekDataSetBase* DataSet, int32_t Side) {
  DataSet->Side = Side;
  AddDataSet(DataSet);
}

TQGraph_Base* TWekGraphBase::FindGraph() const {
  return TargetStamp > 0 ? GraphServer().FindByStamp(static_cast<uint64_t>(TargetStamp)) : nullptr;
}

TWekDataSetBase* TWekGraphBase::FindDataSetBySide(int32_t Side) const {
  for (TWekDataSetBase* ds : DataSets)
    if (ds->Side == Side) return ds;
  return nullptr;
}

bool TWekGraphBase::ContainsDataSet(const TWekDataSetBase* DataSet) const {
  return std::find(DataSets.begin(), DataSets.end(), DataSet) != DataSets.end();
}

void TWekGraphBase::ApplyTitles(TQGraph_Base& Graph) {
  const TWekCtrlImport& s = *Current->Settings;
  if (s.IsKeyKnown(wk_Graph_Caption)) Graph.SetGraphCaption(s.Graph.Caption);
}

void TWekGraphBase::ApplyXAxis(TQGraph_Base& Graph) {
  TWekCtrlImport& s = *Current->Settings;
  const TWekAxisViewRec& x = s.Graph.Axes[0];
  if (s.IsKeyKnown(wk_Graph_xAxis_Legend)) Graph.SetAxisLegendText(0, x.Legend);
  if (s.IsKeyKnown(wk_Graph_xAxis_Units)) Graph.SetAxisUnitType(0, x.Units);
  const TRange data = Current->AbscissaRange();
  // Exactly 360 degrees still fits a polar graph.
  if (Graph.GetGraphKind() == gk_Polar && std::fabs(data.Max - data.Min) > 360.0) {
    Graph.SetGraphKind(gk_Cartesian);
    s.AddMessage("Graph type switched to Cartesian because of x-axis range > 360 deg.");
  }
  if (Graph.GetGraphKind() == gk_Polar) return;
  Graph.SetXScaleType(x.Type);  // its default is linear
}

void TWekGraphBase::Release() {
  TargetStamp = 0;
  DataSets.clear();
  Current = nullptr;
}

void TWekGraphBase::Finish() {
  Current = FirstDataSet();
  TQGraph_Base* g = FindGraph();
  if (g && Current && ApplySettings) {
    ApplyTitles(*g);
    ApplyXAxis(*g);
  }
}

TQGraph_Curves* TWekGraph::FindCurves() const { return dynamic_cast<TQGraph_Curves*>(FindGraph()); }

void TWekGraph::Fill() {
  TQGraph_Curves* g = FindCurves();
  if (!g) return;
  for (size_t d = 0; d < DataSets.size(); ++d) {
    TWekDataSetBase& ds = *DataSets[d];
    Current = &ds;
    const TWekCtrlImport& s = *ds.Settings;
    const int32_t curves = ds.NumberOfCurves();
    for (int32_t i = 0; i < curves; ++i) {
      TCurveDataGraph* c = ds.Side == 1 ? g->NewCurveZR(ds.PointCount, s.Data.IsComplex, "", false)
                                         : g->NewCurveZL(ds.PointCount, s.Data.IsComplex, "", false);
      AddedCurves.push_back(c->Id);
      c->Status = cst_Imported;
      c->SetDomainLevelUnits(s.CurveScaling.DataKind, s.CurveScaling.AbscUnits, s.CurveScaling.BaseUnits);
      c->SetContinuousPhase(s.Data.IsContPhase);
      for (int32_t k = 0; k < ds.PointCount; ++k) c->AddComplexPoint(ds.CurveValue(k, i), ds.AbscissaAt(k));
      c->UpdateXRange();
      std::string name = ds.CurveName(i);
      if (name.empty()) name = s.Data.Legend;
      c->SetLegendDefault(name);
      CheckMemoryLimit(0);
    }
  }
}

void TWekGraph::ApplyValueAxis(TQGraph_Curves& Graph, int32_t Side) {
  TWekDataSetBase* ds = FindDataSetBySide(Side);
  if (!ds) return;
  const TWekCtrlImport& s = *ds->Settings;
  const TWekAxisViewRec& z = s.Graph.Axes[2];
  if (s.IsKeyKnown(wk_Graph_zAxis_Legend)) Graph.SetAxisLegendText(2 + Side, z.Legend);
  if (s.IsKeyKnown(wk_Graph_zAxis_Units)) Graph.SetAxisUnitType(2 + Side, z.Units);
  Graph.SetZBodeType(Side, s.Graph.BodeType);
  Graph.SetZAxisType(Side, z.Type);
}

void TWekGraph::ArrangeSides() {
  if (!ApplySettings || DataSets.empty()) return;
  int32_t left = 0, right = 0;
  bool rightAcoustic = true, leftOther = true;
  for (const TWekDataSetBase* ds : DataSets) {
    const bool acoustic = IsDBLevelTypeAcoustic(ds->Settings->Data.DataKind.DBLevelType);
    if (ds->Side == 1) {
      ++right;
      rightAcoustic = rightAcoustic && acoustic;
    } else {
      ++left;
      leftOther = leftOther && !acoustic;
    }
  }
  if (left > 0 && right > 0 && rightAcoustic && leftOther)
    for (TWekDataSetBase* ds : DataSets) ds->Side = ds->Side == 1 ? 0 : 1;
  if (DataSets.size() < 2 || left == 0 || right == 0) return;
  std::stable_partition(DataSets.begin(), DataSets.end(), [](const TWekDataSetBase* ds) { return ds->Side != 1; });
}

void TWekGraph::Finish() {
  TWekGraphBase::Finish();
  TQGraph_Curves* g = FindCurves();
  if (!g || !Current) return;
  if (ApplyLeft) ApplyValueAxis(*g, 0);
  if (ApplyRight) ApplyValueAxis(*g, 1);
  if (!ApplySettings && !ApplyLeft && !ApplyRight) return;
  // Automatic ranges first; ranges the settings give and that a linear scale can show win.
  // (the automatic x range would also reset the scale type, so the x range comes from the data sets)
  g->Refresh((ApplyLeft ? 4 : 0) | (ApplyRight ? 8 : 0));
  const TWekCtrlImport& s = *Current->Settings;
  if (ApplySettings && g->GetGraphKind() != gk_Polar) {
    if (s.IsKeyGiven(wk_Graph_xAxis_Range) && IsRangeValidForScale(s.Graph.Axes[0].Range, 0)) {
      g->SetXRange(s.Graph.Axes[0].Range);
    } else {
      TRange x = Current->AbscissaRange();
      for (TWekDataSetBase* ds : DataSets) {
        const TRange r = ds->AbscissaRange();
        x = {std::min({x.Min, r.Min, r.Max}), std::max({x.Max, r.Min, r.Max})};
      }
      if (x.Max > x.Min) g->SetXRange(x);
    }
  }
  for (int32_t side = 0; side < 2; ++side) {
    TWekDataSetBase* ds = FindDataSetBySide(side);
    if (!ds || !(side == 0 ? ApplyLeft : ApplyRight)) continue;
    const TWekCtrlImport& z = *ds->Settings;
    if (z.IsKeyGiven(wk_Graph_zAxis_Range) && IsRangeValidForScale(z.Graph.Axes[2].Range, 0)) {
      g->SetZRange(side, z.Graph.Axes[2].Range);
      continue;
    }
    TRange r{};
    const TCurveDataListGraph& list = side == 0 ? g->GetCurvesZL() : g->GetCurvesZR();
    if (list.GetValueRange(z.Graph.BodeType, false, r) && std::isfinite(r.Min) && std::isfinite(r.Max) && r.Max > r.Min) {
      const double pad = 0.05 * (r.Max - r.Min);
      g->SetZRange(side, TRange{r.Min - pad, r.Max + pad});
    }
  }
}

void TWekGraph::Refresh() {
  if (TQGraph_Base* g = FindGraph(); g && !DataSets.empty()) g->Refresh(0);
}

void TWekGraph::Revert(bool Refresh) {
  TQGraph_Curves* g = FindCurves();
  if (!g) return;
  for (auto it = AddedCurves.rbegin(); it != AddedCurves.rend(); ++it) g->DeleteCurveByStamp(true, *it);
  AddedCurves.clear();
  if (Refresh) g->Refresh(0);
}

void TWekGraph::Release() {
  TWekGraphBase::Release();
  AddedCurves.clear();
}

void TWekGraph::ShowParamDialog() {
  TQGraph_Base* g = FindCurves();
  if (!g || DataSets.empty() || !g->HasData()) return;
  const TWekDataSetBase* ds = Current ? Current : FirstDataSet();
  if (ImportPrefs().WantsParamDialogAlwaysGraph || ds->Settings->WantsParamDialog) g->ShowParamDialog();
}

}  // namespace kelo
