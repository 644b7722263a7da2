/*
 * Transfers imported data sets into a curves graph and keeps what is needed to take the transfer
 * back. Fill finds or makes a target curve, writes points, scaling, parameters and texts, and
 * leaves a record in AddedCurves. Finish then sets titles and axes, with TWekAxisRule weighing the
 * layout's enforced defaults against the import settings; Revert works from AddedCurves. The graph
 * is known by its stamp and looked up anew in each step, so a missing graph ends the step quietly.
 * ArrangeSides may change the sides and therefore has to run before Fill.
 */
#include "transfer/graphs/import_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "graph/base/graph_server.h"
#include "graph/base/qgraph_base.h"
#include "graph/range/axis_records.h"
#include "graph/style/graph_style_layout.h"
#include "graph_curves/control/qgraph_curves.h"
#include "transfer/core/data_set.h"
#include "transfer/core/keywords.h"

namespace kelo {

bool ResolveCurveIdentifier(const TWekDataSetBase& DataSet, int32_t Curve, TGraphLinkIDClass& Id) {
  // The reset clears results of an earlier lookup. LinkName keeps the identifier text even when
  // the lookup fails, and GetTargetCurve passes it on in that case too.
  Id = TGraphLinkIDClass{};
  Id.LinkName = DataSet.CurveIdentifierText(Curve);
  return GraphServer().FindLinkTarget(&Id);
}

std::string ImportedFromLine(const TWekCtrlImport& Settings) {
  return "Imported from " + DataSourceName(Settings.SourceKind);
}

// ---------------------------------------------------------------- axis rule

TWekAxisRule::TWekAxisRule(TQGraph_Base& Graph, const TWekCtrlImport& Settings, int32_t Axis, int32_t GraphKind)
    : FGraph(Graph), FSettings(Settings), FAxis(Axis), FView(Axis == ai_X ? 0 : Axis == ai_Y ? 1 : 2) {
  // FView is the axis' index in the settings: 0 for x, 1 for y and 2 for any other axis. If the
  // layout has no scaling for this graph kind and axis, Style keeps its defaults.
  const TGraphStyle_Layout& layout = Graph.Layout();
  TAxisScalingRec rec;
  if (layout.GetAxisScaling(GraphKind, Axis, rec)) {
    Style.BodeType = rec.BodeType;
    Style.ScaleType = rec.AxisType;
    Style.Range = TRange{rec.RangeMin, rec.RangeMax};
  }
  Style.EnforceLegends = layout.Legends.EnforceLegends;
  Style.EnforceRanges = layout.DefRanges.EnforceRanges;
}

void TWekAxisRule::ApplyTexts() const {
  // Enforced legends protect the unit as well as the text. For the third axis FView is 2, so its
  // unit key is the x axis' key plus 8 and its legend key is one more.
  if (Style.EnforceLegends) return;
  const int32_t key = wk_Graph_xAxis_Units + 4 * FView;  // units, legend, range, type per axis
  const TWekAxisViewRec& v = FSettings.Graph.Axes[static_cast<size_t>(FView)];
  if (FSettings.IsKeyKnown(key + 1)) FGraph.SetAxisLegendText(FAxis, v.Legend);
  if (FSettings.IsKeyKnown(key)) FGraph.SetAxisUnitType(FAxis, v.Units);
}

// The flag for enforced ranges also decides the display type here and the scale type below.
int32_t TWekAxisRule::BodeType() const { return Style.EnforceRanges ? Style.BodeType : FSettings.Graph.BodeType; }

int32_t TWekAxisRule::ScaleType() const {
  return Style.EnforceRanges ? Style.ScaleType : FSettings.Graph.Axes[static_cast<size_t>(FView)].Type;
}

TRange TWekAxisRule::ChooseRange(const TRange& DataRange) const {
  const int32_t key = wk_Graph_xAxis_Range + 4 * FView;
  // A range in the settings counts only if its key was given. Otherwise an invalid range stands
  // for "none" in the choice between settings, layout and data.
  const TRange own = FSettings.IsKeyKnown(key) ? FSettings.Graph.Axes[static_cast<size_t>(FView)].Range : InvalidRange();
  return ChooseAxisRange(own, Style.Range, DataRange, Style.EnforceRanges);
}

bool TWekAxisRule::Fits(const TRange& R) { return IsRangeValidForScale(R, st_Linear); }

// ---------------------------------------------------------------- base

void TWekGraphBase::AddDataSet(TWekDataSetBase* DataSet) {
  DataSets.push_back(DataSet);
  // The current data set belongs to a run over the former list; Fill and Finish choose it again.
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
  // The first match in list order wins, so the order of the data sets decides which one describes
  // a value axis.
  for (TWekDataSetBase* ds : DataSets)
    if (ds->Side == Side) return ds;
  return nullptr;
}

bool TWekGraphBase::ContainsDataSet(const TWekDataSetBase* DataSet) const {
  return std::find(DataSets.begin(), DataSets.end(), DataSet) != DataSets.end();
}

void TWekGraphBase::ApplyTitles(TQGraph_Base& Graph) {
  // Current must be set; Finish checks this before the call. Texts whose keys were not given leave
  // the graph's own in place.
  const TWekCtrlImport& s = *Current->Settings;
  if (s.IsKeyKnown(wk_Graph_Caption)) Graph.SetGraphCaption(s.Graph.Caption);
  if (s.IsKeyKnown(wk_Graph_Info)) Graph.Info = s.Graph.Info;
}

void TWekGraphBase::ApplyXAxis(TQGraph_Base& Graph) {
  TWekCtrlImport& s = *Current->Settings;
  const TRange data = Current->AbscissaRange();
  TWekAxisRule rule(Graph, s, ai_X, Graph.GetGraphKind());
  rule.ApplyTexts();
  // Exactly 360 degrees still fits a polar graph.
  if (Graph.IsPolar() && std::fabs(data.Max - data.Min) > 360.0) {
    // Data from -10 to 360 span 370 degrees and switch the graph. The absolute value makes a
    // descending range count in the same way.
    Graph.SetGraphKind(gk_Cartesian);
    s.AddMessage("Graph type switched to Cartesian because of x-axis range > 360 deg.");
  }
  // The kind is asked again because the switch above may have changed it. A graph that is still
  // polar takes neither scale type nor range from the rule.
  if (Graph.IsPolar()) {
    Graph.CheckXRange(1);
    return;
  }
  Graph.SetXScaleType(rule.ScaleType());
  const TRange r = rule.ChooseRange(data);
  if (TWekAxisRule::Fits(r))
    Graph.SetXRange(r);
  else
    AutoXRange(Graph);
}

void TWekGraphBase::AutoXRange(TQGraph_Base& Graph) { Graph.CheckXRange(1); }

void TWekGraphBase::Release() {
  // With stamp 0 FindGraph returns null, so later calls on this target no longer reach the graph.
  TargetStamp = 0;
  DataSets.clear();
  Current = nullptr;
}

void TWekGraphBase::Finish() {
  // Titles and x axis settings come from the first data set alone, whichever one Fill handled
  // last.
  Current = FirstDataSet();
  TQGraph_Base* g = FindGraph();
  if (g && Current && ApplySettings) {
    ApplyTitles(*g);
    ApplyXAxis(*g);
  }
}

// ---------------------------------------------------------------- curves graph

TWekGraph::TWekGraph(bool ApplyLeft, bool ApplyRight, int64_t Stamp)
    : TWekGraphBase(ApplyLeft && ApplyRight, Stamp), ApplyLeft(ApplyLeft), ApplyRight(ApplyRight) {}

TWekGraph::~TWekGraph() = default;

// A graph of another class gives null just like a missing one, so callers need a single test.
TQGraph_Curves* TWekGraph::FindCurves() const { return dynamic_cast<TQGraph_Curves*>(FindGraph()); }

// Returns an emptied curve ready for FillCurve: the one the identifier names, if it is in this
// graph and may change, or else a new one on the data set's side. Null tells Fill to skip the
// curve. LinkText is set in each case, and a returned curve has its record in AddedCurves.
TCurveDataGraph* TWekGraph::GetTargetCurve(TQGraph_Curves& Graph, TWekDataSetBase& DataSet, int32_t Curve,
                                           std::string& LinkText) {
  const TWekCtrlImport& s = *DataSet.Settings;
  TGraphLinkIDClass id;
  ResolveCurveIdentifier(DataSet, Curve, id);
  LinkText = id.LinkName;
  TCurveDataGraph* c = nullptr;
  // The lookup's return value is not needed: the id was reset before, so it names a curve only if
  // graph id and stamp are now positive and Handle holds a curves graph kind.
  if (id.GraphId > 0 && id.Stamp > 0 && IsCurveGraphKind(static_cast<int32_t>(id.Handle))) {
    // A curve of another graph is filled by that graph's target.
    if (id.GraphId != TargetStamp) return nullptr;
    c = Graph.FindCurve(id.Stamp);
    // A curve that is being processed is left alone; the data get a curve of their own.
    if (c && !c->CanChange()) c = nullptr;
    // The copy has to be taken before InitForOverwrite below empties the curve, as Revert restores
    // the old contents from it.
    if (c) AddedCurves.push_back({c->Id, c->Clone(true, nullptr)});
  }
  if (!c) {
    c = DataSet.Side == 1 ? Graph.NewCurveZR(0, s.Data.IsComplex, "", false)
                          : Graph.NewCurveZL(0, s.Data.IsComplex, "", false);
    // A null copy marks the curve as new, which makes Revert delete it.
    AddedCurves.push_back({c->Id, nullptr});
  }
  // Empty, sized for the points and not zeroed: FillCurve writes every point.
  c->InitForOverwrite(DataSet.PointCount, s.Data.IsComplex);
  c->Status = cst_Imported;
  c->SetDomainLevelUnits(s.CurveScaling.DataKind, s.CurveScaling.AbscUnits, s.CurveScaling.BaseUnits);
  c->SetContinuousPhase(s.Data.IsContPhase);
  return c;
}

void TWekGraph::FillCurve(TWekDataSetBase& DataSet, int32_t Curve, TCurveDataGraph& Target,
                          const std::string& LinkText) {
  const TWekCtrlImport& s = *DataSet.Settings;
  for (int32_t k = 0; k < DataSet.PointCount; ++k) Target.AddComplexPoint(DataSet.CurveValue(k, Curve), DataSet.AbscissaAt(k));
  s.CopyCurveScaling(Target.Scaling);
  TCurveExtParamRec params;
  InitCurveParamRec(params);
  int32_t angular = 0;
  s.FillCurveParams(Curve, params, angular);
  Target.ExtParams = params;
  // Must follow the assignment of ExtParams. SetCurveTexts later reads the parameter value for the
  // name of a linked curve.
  Target.UpdateParamValue();
  Target.LinkName = LinkText;
  // Replaces the status set in GetTargetCurve. SetCurveTexts chooses the kind of name by it, so it
  // has to run after this method.
  if (!LinkText.empty()) Target.Status = cst_Interfaced;
}

void TWekGraph::SetCurveTexts(TWekDataSetBase& DataSet, int32_t Curve, TCurveDataGraph& Target) {
  const TWekCtrlImport& s = *DataSet.Settings;
  const std::string from = ImportedFromLine(s);
  Target.SetSource(s.SourceName(), Curve);
  // Names are tried in order: the curve's own name, its legend, the block title or column heading,
  // and last a text built from the link parameter or from source and number. Linked curves skip
  // the third step.
  std::string name = DataSet.CurveName(Curve);
  if (name.empty()) name = DataSet.LegendOfCurve(Curve);
  if (name.empty() && Target.Status != cst_Interfaced) {
    // A column heading takes the place of the curve's number; the file's name keeps curves of
    // files with the same headings apart.
    std::string heading = DataSet.HeadingName(Curve);
    std::string own = heading;
    // the block's title before it, or before the curve's number where the heading names none
    // (or only repeats the title's words, the title line being the only line above the data)
    if (!DataSet.BlockTitle.empty() && DataSet.BlockTitle.find(heading) != std::string::npos) heading.clear();
    // With title "Run 5" and heading "Left" the result is "Run 5, Left". The heading "Run" is part
    // of the title and was cleared above, so the second of three curves becomes "Run 5, 2", and a
    // lone curve just "Run 5".
    if (!DataSet.BlockTitle.empty())
      own = DataSet.BlockTitle + (!heading.empty()                ? ", " + heading
                                  : DataSet.NumberOfCurves() > 1 ? ", " + std::to_string(Curve + 1)
                                                                  : std::string());
    if (!own.empty()) name = s.SourceKind == sk_File ? ShortenPath(s.SourceName()) + ", " + own : own;
  }
  if (name.empty()) {
    char buf[256];
    if (Target.Status == cst_Interfaced)
      std::snprintf(buf, sizeof buf, "Linked to: %s=%g",
                    GetCurveParamName(Target.ExtParams.YParamIndex, Target.ExtParams.CoordSystem, true).c_str(),
                    Target.GetParamValue());
    else
      std::snprintf(buf, sizeof buf, "%s, %d", ShortenPath(s.SourceName()).c_str(), Curve + 1);
    name = buf;
  }
  Target.SetLegendDefault(name);
  // The legend is read back from the curve, so History and Info show the text it really carries.
  const std::string legend = Target.GetLegend();
  Target.History = from + "\r\n" + legend;
  const std::string info = FileInfoText(*s.FileInfo);
  if (s.SourceKind != sk_File)
    Target.Info = from + "\r\n" + legend + "\r\n\r\n" + info;
  else
    Target.Info = from + "\r\n" + legend + "\r\nFolder = " + s.SourcePath() + "\r\nFile stamp = " +
                  DateText(s.FileInfo->Date) + "\r\n\r\n" + info;
  // Reports are appended after History was assigned above; the assignment replaces the text of a
  // refilled curve and would wipe them out.
  if (!s.Report.empty()) Target.AddHistory(s.Report);
  Target.AddHistory(s.ScalingReport());
}

void TMemoryLimitPacer::CurveFilled(int64_t Points) {
  // The fixed 256 makes short and empty curves count too. Curves of 1000 points add 1256 each, so
  // the 53rd brings the sum to 66568, past 65536, and triggers a check; with empty curves the
  // 256th does.
  FPoints += Points + 256;
  if (FPoints < (int64_t{1} << 16)) return;
  FPoints = 0;
  CheckMemoryLimit(0);
}

void TWekGraph::Fill() {
  TQGraph_Curves* g = FindCurves();
  if (!g) return;
  // One batch spans all data sets and ends with the function, also when an exception leaves it.
  const TQGraph_Curves::TNewCurvesBatch batch(*g);
  TMemoryLimitPacer memory;
  for (TWekDataSetBase* d : DataSets) {
    TWekDataSetBase& ds = *d;
    Current = &ds;
    const int32_t curves = ds.NumberOfCurves();
    for (int32_t i = 0; i < curves; ++i) {
      std::string link;
      TCurveDataGraph* c = GetTargetCurve(*g, ds, i, link);
      if (!c) continue;
      try {
        FillCurve(ds, i, *c, link);
      } catch (...) {
        // The memory was not zeroed when it was sized, so the unwritten rest is cleared before the
        // exception goes on. The curve stays in the graph, and its record in AddedCurves lets
        // Revert undo it.
        c->ZeroTail();
        throw;
      }
      c->ZeroTail();
      c->UpdateXRange();
      SetCurveTexts(ds, i, *c);
      memory.CurveFilled(ds.PointCount);
    }
  }
}

void TWekGraph::ApplyValueAxis(TQGraph_Curves& Graph, int32_t Side) {
  TWekDataSetBase* ds = FindDataSetBySide(Side);
  // A side that received no data set keeps its axis as it is.
  if (!ds) return;
  const int32_t axis = GetYAxisIndex(Side);
  TWekAxisRule rule(Graph, *ds->Settings, axis, Graph.GetGraphKind());
  rule.ApplyTexts();
  // The display type has to be set before the value range is taken below, since that range is
  // computed for the type the graph then shows.
  Graph.SetZBodeType(Side, rule.BodeType());
  Graph.SetZAxisType(Side, rule.ScaleType());
  TRange data{};
  const TCurveDataListGraph& list = Side == 0 ? Graph.GetCurvesZL() : Graph.GetCurvesZR();
  // The range covers the side's whole curve list, including curves that were there before the
  // import. Constant data have Max equal to Min and count as having no range.
  const bool has = list.GetValueRange(Graph.GetZBodeType(Side), false, data) && std::isfinite(data.Min) &&
                   std::isfinite(data.Max) && data.Max > data.Min;
  const TRange r = rule.ChooseRange(has ? data : InvalidRange());
  if (TWekAxisRule::Fits(r)) {
    Graph.SetZRange(Side, r);
  } else if (has) {
    // The data with a small margin: closer than the graph's own fixed-span automatic range.
    const double pad = 0.05 * (data.Max - data.Min);
    // Data from 0 to 100 give a pad of 5 and a shown range of -5 to 105.
    Graph.SetZRange(Side, TRange{data.Min - pad, data.Max + pad});
  } else {
    Graph.CheckXRange(Side == 0 ? 4 : 8);
  }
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
  // The sides are exchanged when the right one holds acoustic levels only and the left one none,
  // which brings the acoustic data to the left axis.
  if (left > 0 && right > 0 && rightAcoustic && leftOther)
    for (TWekDataSetBase* ds : DataSets) ds->Side = ds->Side == 1 ? 0 : 1;
  if (DataSets.size() < 2 || left == 0 || right == 0) return;
  // Left sets move to the front and the order within each side is kept: A, B, C, D on sides 1, 0,
  // 1, 0 become B, D, A, C. The first data set, which Finish uses for titles and x axis, is then a
  // left one.
  std::stable_partition(DataSets.begin(), DataSets.end(), [](const TWekDataSetBase* ds) { return ds->Side != 1; });
}

void TWekGraph::AutoXRange(TQGraph_Base& Graph) {
  // The graph's own automatic x range would also reset the scale type just chosen.
  TRange x = Current->AbscissaRange();
  for (TWekDataSetBase* ds : DataSets) {
    const TRange r = ds->AbscissaRange();
    // Both ends of each range are compared, so a descending one counts too: 0 to 5 joined with 10
    // to 2 gives 0 to 10.
    x = {std::min({x.Min, r.Min, r.Max}), std::max({x.Max, r.Min, r.Max})};
  }
  if (x.Max > x.Min)
    Graph.SetXRange(x);
  else
    Graph.CheckXRange(1);
}

void TWekGraph::Finish() {
  // Runs first because it chooses Current, which is tested below, and sets the x axis before the
  // value axes.
  TWekGraphBase::Finish();
  TQGraph_Curves* g = FindCurves();
  if (!g || !Current) return;
  if (ApplyLeft) ApplyValueAxis(*g, 0);
  if (ApplyRight) ApplyValueAxis(*g, 1);
  // The constructor grants ApplySettings only when both sides may be set, so an import into one
  // side does not reset the axes.
  if (ApplySettings) g->ResetAxes();
}

void TWekGraph::Refresh() {
  if (TQGraph_Base* g = FindGraph(); g && !DataSets.empty()) g->Refresh(0);
}

void TWekGraph::Revert(bool Refresh) {
  TQGraph_Curves* g = FindCurves();
  if (!g) return;
  // Goes backwards because a curve refilled twice has two records. The older copy is then assigned
  // last, and the state before the import wins.
  for (auto it = AddedCurves.rbegin(); it != AddedCurves.rend(); ++it) {
    if (!it->Before) {
      g->DeleteCurveByStamp(true, it->Stamp);
    } else if (TCurveDataGraph* c = g->FindCurve(it->Stamp)) {
      // The curve is found by its stamp and keeps its place in the graph; one that was deleted
      // meanwhile is passed over.
      c->Assign(*it->Before, true, false);
      c->UpdateXRange();
    }
  }
  // Without records a second Revert changes no curves.
  AddedCurves.clear();
  if (Refresh) g->Refresh(0);
}

void TWekGraph::Release() {
  TWekGraphBase::Release();
  // Dropping the records makes the transfer final: the curves stay, but Revert can no longer undo
  // them.
  AddedCurves.clear();
}

void TWekGraph::ShowParamDialog() {
  TQGraph_Base* g = FindCurves();
  if (!g || DataSets.empty() || !g->HasData()) return;
  // Current is null after a data set was added and before Fill or Finish ran; the first data set
  // then decides.
  const TWekDataSetBase* ds = Current ? Current : FirstDataSet();
  if (ImportPrefs().WantsParamDialogAlwaysGraph || ds->Settings->WantsParamDialog) g->ShowParamDialog();
}

}  // namespace kelo
