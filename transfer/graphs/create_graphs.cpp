/*
 * Decides which graph each imported data set goes into and records the decision as targets, which
 * are filled in a separate step. The class expects Setup first, then Execute, which applies
 * commands, groups the sets and spreads the groups over the target graph and new windows; FillAll
 * then writes the data, and RevertGraphs undoes it. The steps of Execute share the group list,
 * from which each removes what it places, and the flag TargetUsed, which lets the target graph be
 * claimed once. CreateGraphsFromDataSets is a shorter route without a target graph, led by the
 * curve links in the data sets.
 */
#include "transfer/graphs/create_graphs.h"

#include <algorithm>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/vocabulary.h"
#include "graph/base/graph_server.h"
#include "graph/base/qgraph_base.h"
#include "graph_curves/control/qgraph_curves.h"
#include "transfer/core/data_set.h"
#include "transfer/core/keywords.h"
#include "transfer/graphs/contour_targets.h"
#include "transfer/graphs/import_targets.h"

namespace kelo {

namespace {

// The group must not be empty. GroupDataSets creates a group only together with its first set, and
// steps that take sets out erase a group once it is empty.
TWekDataSetBase* First(const std::vector<TWekDataSetBase*>& Group) { return Group.front(); }

bool GivesNewGraph(const TWekDataSetBase& DataSet) { return DataSet.Settings->IsNewGraph(); }

// Not skipped, and more than commands (which carry no values).
bool GivesCurves(const TWekDataSetBase* DataSet) { return !DataSet->Skip && !DataSet->Settings->IsResetCommandOnly(); }

// Q may share a curves graph with the group whose first set is P.
bool Follows(const TWekDataSetBase& Q, const TWekDataSetBase& P) { return !GivesNewGraph(Q) && Q.CanShareGraph(P); }

// Graphs to refresh, by stamp: a later step may close one.
void AddOnce(std::vector<uint64_t>& List, const TQGraph_Base* Graph) {
  if (std::find(List.begin(), List.end(), Graph->Stamp) == List.end()) List.push_back(Graph->Stamp);
}

// Deletes or resets the curves that the identifiers of a command set name. Delete wins if both
// commands are given; a contour graph is emptied by either. Identifiers that do not resolve, or
// whose graph or curve is gone, are passed over.
void ApplyCommand(TWekDataSetBase& DataSet, std::vector<uint64_t>& RefreshList) {
  const TWekCommands cmds = DataSet.Settings->CommandSet;
  // The command constants are bit positions, not masks: the shift binds tighter than the &, so
  // each test reads one bit of the set.
  const bool del = cmds >> cmd_Delete & 1, reset = cmds >> cmd_Reset & 1;
  if (!del && !reset) return;
  for (int32_t i = 0; i < DataSet.IdentifierCount(); ++i) {
    TGraphLinkIDClass id;
    if (!ResolveCurveIdentifier(DataSet, i, id) || id.GraphId <= 0) continue;
    TQGraph_Base* g = GraphServer().FindByStamp(static_cast<uint64_t>(id.GraphId));
    if (!g) continue;
    if (id.Handle == gk_Contour && g->IsContour()) {
      AddOnce(RefreshList, g);
      ClearContourData(*g);
      continue;
    }
    // A graph of another class gives null here, which leads to a null curve and the next
    // identifier. The graph is noted for refresh only after the CanDelete test, so untouched
    // graphs are not redrawn.
    auto* curves = dynamic_cast<TQGraph_Curves*>(g);
    TCurveDataGraph* c = curves ? curves->FindCurve(id.Stamp) : nullptr;
    if (!c || !c->CanDelete()) continue;
    AddOnce(RefreshList, g);
    if (del) {
      curves->DeleteCurve(c, true);
    } else {
      // Reset keeps the curve in its graph and only initialises it anew; the x range is derived
      // again because it belonged to the former points.
      c->Init(0, -1);
      c->UpdateXRange();
    }
  }
}

// A window for a group of data sets. A balloon request that yields no graph able to take
// balloon data (a host without balloon windows) leaves the data sets unimported, and says so.
int64_t RequestWindow(const TCreateGraphFunc& OnCreate, int32_t Kind, const std::string& Folder,
                      const std::vector<TWekDataSetBase*>& Sets) {
  // Without a callback the stamp is 0. For a balloon, the callback's stamp must lead to a graph
  // that is a contour or can import one, since the balloon is reached through its projection
  // contour. The stamp is returned even when that test fails, so the caller still gets a target.
  const int64_t stamp = OnCreate ? OnCreate(Kind, Folder) : 0;
  if (Kind != gwk_Balloon) return stamp;
  if (const TQGraph_Base* g = stamp > 0 ? GraphServer().FindByStamp(static_cast<uint64_t>(stamp)) : nullptr;
      g && (g->IsContour() || g->CanImportContour()))
    return stamp;
  for (TWekDataSetBase* d : Sets)
    d->Settings->AddMessage("No balloon window is available: the data set is not imported.");
  return stamp;
}

}  // namespace

TWekCreateGraphs::TWekCreateGraphs() = default;
TWekCreateGraphs::~TWekCreateGraphs() = default;

void TWekCreateGraphs::Setup(int32_t Mode, TCreateGraphFunc OnCreate, TCloseGraphWindowsFunc OnClose,
                             TActivateGraphFunc OnActivate, int64_t Stamp) {
  // These defaults hold when no graph has the given stamp: everything counts as free, but stamp 0
  // makes TargetGraph return null, so no step can use the target. The flags are a snapshot taken
  // before the import adds anything.
  TargetEmpty = LeftFree = RightFree = true;
  TargetStamp = 0;
  TargetMode = 0;
  if (TQGraph_Base* g = Stamp > 0 ? GraphServer().FindByStamp(static_cast<uint64_t>(Stamp)) : nullptr) {
    LeftFree = !g->HasLeftData(false);
    RightFree = !g->HasRightData(false);
    TargetEmpty = LeftFree && RightFree;
    TargetStamp = Stamp;
    TargetMode = Mode;
  }
  OnCreateGraph = std::move(OnCreate);
  OnCloseGraphWindows = std::move(OnClose);
  OnActivateGraph = std::move(OnActivate);
}

// The data sets are plain pointers and are not deleted here, while the targets are owned and go,
// together with the earlier data they keep for Revert. After this RevertGraphs has nothing to
// undo.
void TWekCreateGraphs::Clear() {
  DataSets.clear();
  FTargets.clear();
}

bool TWekCreateGraphs::HasActiveDataSets() const { return std::any_of(DataSets.begin(), DataSets.end(), GivesCurves); }

bool TWekCreateGraphs::HasSeveralFiles() const {
  for (size_t i = 0; i < DataSets.size(); ++i)
    for (size_t k = i + 1; k < DataSets.size(); ++k) {
      if (TWekCtrlBase::SourceDiffers(DataSets[i]->Settings.get(), DataSets[k]->Settings.get())) return true;
    }
  return false;
}

// Looked up by stamp on each call instead of keeping a pointer, so a graph closed in the meantime
// gives null.
TQGraph_Base* TWekCreateGraphs::TargetGraph() const {
  return TargetStamp > 0 ? GraphServer().FindByStamp(static_cast<uint64_t>(TargetStamp)) : nullptr;
}

// Splits the active sets into runs of matching neighbours; the order of the sets is kept. Each set
// is compared with the active one before it, not with the first of the group, and skipped sets do
// not break a run. Kinds a, a, b, a give three groups: {a, a}, {b}, {a}.
TWekCreateGraphs::TGroups TWekCreateGraphs::GroupDataSets() {
  TGroups groups;
  if (!HasActiveDataSets()) return groups;
  for (TWekDataSetBase* d : DataSets) d->Side = 0;
  const TWekDataSetBase* p = nullptr;
  for (TWekDataSetBase* q : DataSets) {
    if (!GivesCurves(q)) continue;
    const TWekCtrlImport& s = *q->Settings;
    if (!p || s.IsNewGraph() || !s.SameDataKind(p->Settings->Data) ||
        !s.SameCurveScalingKind(p->Settings->CurveScaling.DataKind) || !s.SameGraphSettings(*p->Settings, true))
      groups.emplace_back();
    groups.back().push_back(q);
    p = q;
  }
  return groups;
}

// The returned pointer stays valid while further targets are added: the list may move its owning
// pointers, but not the targets themselves.
TWekGraphBase* TWekCreateGraphs::AddTarget(std::unique_ptr<TWekGraphBase> Target) {
  FTargets.push_back(std::move(Target));
  return FTargets.back().get();
}

// The window is requested first because the target finds its graph by the stamp. Cartesian and
// polar windows share one target class. The caller still has to add the data sets.
TWekGraphBase* TWekCreateGraphs::NewWindowTarget(int32_t Kind, const TGroup& Group) {
  const int64_t stamp = RequestWindow(OnCreateGraph, Kind, First(Group)->GetGroupName(), Group);
  if (Kind == gwk_Contour) return AddTarget(std::make_unique<TWekContour>(true, stamp));
  if (Kind == gwk_Balloon) return AddTarget(std::make_unique<TWekBallon>(true, stamp));
  return AddTarget(std::make_unique<TWekGraph>(true, true, stamp));
}

// Claims the target graph. Later steps test TargetUsed and open windows instead, so callers must
// check it before coming here.
TWekGraphBase* TWekCreateGraphs::GraphOnTarget() {
  TargetUsed = true;
  return AddTarget(std::make_unique<TWekGraph>(LeftFree, RightFree, TargetStamp));
}

void TWekCreateGraphs::Execute() {
  TQGraph_Base* g = TargetGraph();
  // With no way to open windows all sets go to the target graph, whatever their kind, and neither
  // commands nor grouping take part.
  if (!OnCreateGraph) {
    if (g) AddAllToTarget(*g);
    return;
  }
  TargetUsed = false;
  ApplyCommands();
  TGroups groups = GroupDataSets();
  // Serves only a target that already holds data; an empty one is left for the steps below, which
  // match it to a graph kind.
  AddGroupToTarget(groups, g);
  // Groups whose first set asks for a graph kind, in the order of the kinds; contour and
  // balloon only with equal abscissae (else they are treated as untyped).
  TGroups byKind[4];
  // The kinds index byKind directly, so they must stay within 0 to 3, and contour and balloon must
  // follow the other two for the comparison in the test. A further kind needs a larger array.
  for (int32_t kind = gwk_Cartesian; kind <= gwk_Balloon; ++kind) {
    auto asks = [kind](const TGroup& grp) {
      return First(grp)->Settings->IsGraphType(kind) && (kind < gwk_Contour || HaveCommonAbscissa(grp));
    };
    for (auto it = groups.begin(); it != groups.end();) {
      if (asks(*it)) {
        byKind[kind].push_back(std::move(*it));
        it = groups.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The order sets the priority: the first step whose kind fits an empty target graph claims it.
  CreateCartesianGraphs(byKind[gwk_Cartesian], g);
  CreateKindGraphs(byKind[gwk_Polar], g, gwk_Polar);
  CreateKindGraphs(byKind[gwk_Contour], g, gwk_Contour);
  // Each balloon group gets a balloon window of its own.
  for (TGroup& grp : byKind[gwk_Balloon])
    if (!grp.empty()) {
      TWekGraphBase* t = NewWindowTarget(gwk_Balloon, grp);
      for (TWekDataSetBase* d : grp) t->AddDataSet(d);
    }
  // True means that the remaining groups have been placed as contours, so nothing is left for the
  // steps below.
  if (CreateSingleContour(groups, g)) return;
  CreatePolarFromRange(groups, g);
  AddFirstToTarget(groups, g);
  // The null graph makes each new graph here a window of its own, even if the target is still
  // unclaimed.
  CreateCartesianGraphs(groups, nullptr);
}

// Refreshing waits until all commands are done, so a graph named by several of them is redrawn
// once.
void TWekCreateGraphs::ApplyCommands() {
  std::vector<uint64_t> refresh;
  for (TWekDataSetBase* d : DataSets)
    if (!d->Skip && d->Settings->IsResetCommandOnly()) ApplyCommand(*d, refresh);
  for (uint64_t stamp : refresh)
    if (TQGraph_Base* g = GraphServer().FindByStamp(stamp)) g->Refresh(0);
}

void TWekCreateGraphs::AddAllToTarget(TQGraph_Base& Graph) {
  if (!HasActiveDataSets()) return;
  TWekGraphBase* t;
  // This test comes before IsContour because a balloon's projection may answer to both, and its
  // data belong in the balloon list.
  if (Graph.CanImportContour())
    t = AddTarget(std::make_unique<TWekBallon>(TargetEmpty, TargetStamp));
  else if (Graph.IsContour())
    t = AddTarget(std::make_unique<TWekContour>(TargetEmpty, TargetStamp));
  else
    t = AddTarget(std::make_unique<TWekGraph>(LeftFree, RightFree, TargetStamp));
  for (TWekDataSetBase* d : DataSets)
    if (GivesCurves(d)) t->AddDataSet(d);
}

// Adds the first group to a target that already holds data, provided Setup was given a mode other
// than 0. If a contour or balloon target gets a group without common abscissae, the group stays in
// the list and the later steps place it.
void TWekCreateGraphs::AddGroupToTarget(TGroups& Groups, TQGraph_Base* Graph) {
  if (!HasActiveDataSets() || Groups.empty() || !Graph || TargetEmpty || TargetMode == 0) return;
  TGroup& grp = Groups.front();
  TWekGraphBase* t;
  if (Graph->IsBalloon() && !Graph->CanImportContour()) return;
  if (Graph->IsContour() || Graph->IsBalloon()) {
    if (!HaveCommonAbscissa(grp)) return;
    // The false keeps the import from applying its settings to a graph that already has data.
    if (Graph->CanImportContour())
      t = AddTarget(std::make_unique<TWekBallon>(false, TargetStamp));
    else
      t = AddTarget(std::make_unique<TWekContour>(false, TargetStamp));
    for (TWekDataSetBase* d : grp) t->AddDataSet(d);
  } else {
    t = AddTarget(std::make_unique<TWekGraph>(LeftFree, RightFree, TargetStamp));
    // Mode 2 puts the group on the right value axis (side 1), any other mode on the left.
    for (TWekDataSetBase* d : grp) t->AddDataSet(d, TargetMode == 2 ? 1 : 0);
  }
  TargetUsed = true;
  Groups.erase(Groups.begin());
}

// Two consecutive compatible groups share a graph, the first on the left and the second on
// the right value axis; an incompatible group or a third compatible one starts a new graph.
void TWekCreateGraphs::CreateCartesianGraphs(TGroups& Groups, TQGraph_Base* Graph) {
  const bool usable = Graph && Graph->IsCartesian() && TargetEmpty && !TargetUsed;
  bool newGraph = false;
  TWekGraphBase* current = nullptr;
  for (size_t i = 0; i < Groups.size(); ++i) {
    TGroup& grp = Groups[i];
    int32_t side = 0;
    if (i > 0 && Follows(*First(grp), *First(Groups[i - 1])))
      side = newGraph ? 0 : 1;
    else
      newGraph = true;
    if (i == 0 && usable)
      current = GraphOnTarget();
    else if (newGraph || !current)
      current = NewWindowTarget(gwk_Cartesian, grp);
    for (TWekDataSetBase* d : grp) current->AddDataSet(d, side);
    // Once the right axis is taken, the next group must open a graph. Four compatible groups A, B,
    // C, D thus get sides 0, 1, 0, 1 in two graphs: A with B, C with D.
    newGraph = side == 1;
  }
  Groups.clear();
}

// Only the first group can take the target graph, and only if that is empty, unclaimed and of the
// same kind; each other group gets a window.
void TWekCreateGraphs::CreateKindGraphs(TGroups& Groups, TQGraph_Base* Graph, int32_t Kind) {
  const bool fits = Graph && (Kind == gwk_Polar ? Graph->IsPolar() : Graph->IsContour());
  for (size_t i = 0; i < Groups.size(); ++i) {
    TWekGraphBase* t;
    if (i == 0 && fits && TargetEmpty && !TargetUsed) {
      TargetUsed = true;
      if (Kind == gwk_Contour)
        t = AddTarget(std::make_unique<TWekContour>(TargetEmpty, TargetStamp));
      else
        t = AddTarget(std::make_unique<TWekGraph>(LeftFree, RightFree, TargetStamp));
    } else {
      t = NewWindowTarget(Kind, Groups[i]);
    }
    for (TWekDataSetBase* d : Groups[i]) t->AddDataSet(d);
  }
  Groups.clear();
}

// Turns a single remaining group into contours without being asked for one. Returns false with the
// group untouched if the conditions are not met. An empty, unclaimed target decides by its contour
// host alone, without a minimum number of curves.
bool TWekCreateGraphs::CreateSingleContour(TGroups& Groups, TQGraph_Base* Graph) {
  if (!HasActiveDataSets() || Groups.size() != 1) return false;
  TGroup& grp = Groups.front();
  const bool usable = Graph && TargetEmpty && !TargetUsed;
  if (usable) {
    if (!Graph->HasContourHost()) return false;
  } else {
    // One set counts its curves, several sets count one each: a set of 37 curves passes, 18 sets
    // do not. The count covers the whole group before it is split, so two planes of 10 sets pass
    // with 20.
    const int32_t ordinates = grp.size() == 1 ? First(grp)->NumberOfCurves() : static_cast<int32_t>(grp.size());
    if (ordinates < 19) return false;
  }
  if (!HaveCommonAbscissa(grp)) return false;
  // Planes of a directivity series opened together: a contour each, the first in the target.
  for (const TGroup& plane : SeriesPlanes(grp)) {
    TWekGraphBase* t;
    // TargetUsed is read again because usable was fixed before the loop; without it every plane
    // would land in the target graph.
    if (usable && !TargetUsed) {
      TargetUsed = true;
      t = AddTarget(std::make_unique<TWekContour>(TargetEmpty, TargetStamp));
    } else {
      t = NewWindowTarget(gwk_Contour, plane);
    }
    for (TWekDataSetBase* d : plane) t->AddDataSet(d);
  }
  Groups.clear();
  return true;
}

// With an empty polar target, takes out the sets whose abscissa range is recognised as polar, one
// graph for each set. The first takes the target if it is still unclaimed, the others get windows.
void TWekCreateGraphs::CreatePolarFromRange(TGroups& Groups, TQGraph_Base* Graph) {
  if (!Graph || !Graph->IsPolar() || !TargetEmpty) return;
  for (auto g = Groups.begin(); g != Groups.end();) {
    for (auto it = g->begin(); it != g->end();) {
      TWekDataSetBase* d = *it;
      if (!d->Settings->DetectPolar(d->AbscissaRange())) {
        ++it;
        continue;
      }
      TWekGraphBase* t = TargetUsed ? NewWindowTarget(gwk_Polar, TGroup{d}) : GraphOnTarget();
      t->AddDataSet(d);
      it = g->erase(it);
    }
    // Emptied groups must go, since the following steps read the first set of each group.
    g = g->empty() ? Groups.erase(g) : g + 1;
  }
}

void TWekCreateGraphs::AddFirstToTarget(TGroups& Groups, TQGraph_Base* Graph) {
  if (Groups.empty() || !Graph || !Graph->IsCartesian() || !TargetEmpty || TargetUsed) return;
  TWekGraphBase* t = GraphOnTarget();
  for (TWekDataSetBase* d : Groups.front()) t->AddDataSet(d);
  // Points to the data set, not into the group, so it outlives the erase. A following compatible
  // group goes to the right axis; a third is left for new windows.
  const TWekDataSetBase* head = First(Groups.front());
  Groups.erase(Groups.begin());
  if (!Groups.empty() && Follows(*First(Groups.front()), *head)) {
    for (TWekDataSetBase* d : Groups.front()) t->AddDataSet(d, 1);
    Groups.erase(Groups.begin());
  }
}

// Sides are arranged before Fill, and the redraw comes last, when the data are complete.
void TWekCreateGraphs::FillAll() {
  for (auto& t : FTargets) {
    t->ArrangeSides();
    t->Fill();
    t->Finish();
    t->Refresh();
  }
}

// Restores the target graph if it still exists and closes the windows opened by this import. A
// target with stamp 0 has no window and is only released. The list ends up empty, so a second call
// does nothing.
void TWekCreateGraphs::RevertGraphs() {
  for (auto& t : FTargets) {
    if (TargetStamp > 0 && TargetStamp == t->TargetStamp) {
      if (t->FindGraph()) t->Revert(true);
    } else if (OnCloseGraphWindows && t->TargetStamp > 0) {
      OnCloseGraphWindows(t->TargetStamp);
    }
    t->Release();
  }
  FTargets.clear();
}

void TWekCreateGraphs::ShowParamDialog() {
  if (!FTargets.empty()) FTargets.front()->ShowParamDialog();
}

bool TWekCreateGraphs::ActivateGraphOf(const TWekDataSetBase* DataSet) {
  if (!OnActivateGraph) return false;
  for (auto& t : FTargets)
    if (t->ContainsDataSet(DataSet)) {
      OnActivateGraph(t->TargetStamp);
      return true;
    }
  return false;
}

void TWekCreateGraphs::ResetMessages() {
  for (TWekDataSetBase* d : DataSets) d->Settings->ClearMessages();
}

// ---------------------------------------------------------------- graph factory

namespace {

using TTargets = std::vector<std::unique_ptr<TWekGraphBase>>;

// Finding an existing target keeps one graph from getting two targets and being filled twice.
TWekGraphBase* TargetWithStamp(TTargets& Targets, int64_t Stamp) {
  for (auto& t : Targets)
    if (t->TargetStamp == Stamp) return t.get();
  return nullptr;
}

// Needed because the caller comes here once per linked curve: three curves linked to one graph
// would otherwise add their set three times.
void JoinOnce(TWekGraphBase& Target, TWekDataSetBase& DataSet) {
  if (!Target.ContainsDataSet(&DataSet)) Target.AddDataSet(&DataSet);
}

// One set can join several graphs: with curves 0 and 1 linked to graph 7 and curve 2 to graph 9,
// it is added once to each target. A single link is enough for true, and then no window is opened
// for the unlinked curves.
bool AddToLinkedCurves(TWekDataSetBase& DataSet, TTargets& Targets) {
  if (DataSet.IdentifierCount() == 0) return false;
  bool linked = false;
  const int32_t curves = DataSet.NumberOfCurves();
  for (int32_t i = 0; i < curves; ++i) {
    TGraphLinkIDClass id;
    if (!ResolveCurveIdentifier(DataSet, i, id) || id.Stamp <= 0 || !IsCurveGraphKind(static_cast<int32_t>(id.Handle)))
      continue;
    linked = true;
    TWekGraphBase* t = TargetWithStamp(Targets, id.GraphId);
    if (!t) t = Targets.emplace_back(std::make_unique<TWekGraph>(false, false, id.GraphId)).get();
    JoinOnce(*t, DataSet);
  }
  return linked;
}

// The first identifier alone decides, and the whole set goes to that contour.
bool AddToLinkedContour(TWekDataSetBase& DataSet, TTargets& Targets) {
  TGraphLinkIDClass id;
  if (DataSet.IdentifierCount() == 0 || !ResolveCurveIdentifier(DataSet, 0, id) || id.Stamp <= 0 ||
      id.Handle != gk_Contour)
    return false;
  TWekGraphBase* t = TargetWithStamp(Targets, id.GraphId);
  if (!t) t = Targets.emplace_back(std::make_unique<TWekContour>(false, id.GraphId)).get();
  JoinOnce(*t, DataSet);
  return true;
}

// Target families of the factory: curves, contour, balloon.
enum TFamily { fm_Curves, fm_Contour, fm_Balloon };

// Polar targets count as curves, so a change between Cartesian and polar does not by itself open a
// new window.
TFamily FamilyOf(const TWekGraphBase& T) {
  return T.IsContour() ? fm_Contour : T.IsBalloon() ? fm_Balloon : fm_Curves;
}

// A new window when the set asks for one, when there is no target yet, or when the last
// target is of another family. A balloon window is filled through its projection contour,
// whose stamp the window callback returns.
void AddToNewOrLast(TWekDataSetBase& DataSet, TTargets& Targets, const TCreateGraphFunc& OnCreateGraph,
                    TFamily Family) {
  const TWekCtrlImport& s = *DataSet.Settings;
  if (s.IsNewGraph() || Targets.empty() || FamilyOf(*Targets.back()) != Family) {
    const int32_t kind = s.IsKeyGiven(wk_Graph_Type) ? s.Graph.GraphType : gwk_Cartesian;
    const int64_t stamp = RequestWindow(OnCreateGraph, kind, s.Graph.Group, {&DataSet});
    if (Family == fm_Contour)
      Targets.push_back(std::make_unique<TWekContour>(true, stamp));
    else if (Family == fm_Balloon)
      Targets.push_back(std::make_unique<TWekBallon>(true, stamp));
    else
      Targets.push_back(std::make_unique<TWekGraph>(true, true, stamp));
  }
  // The last target is the one created last, which may be a linked graph: an unlinked set after a
  // linked one joins that graph if the family fits and no new graph is asked for.
  Targets.back()->AddDataSet(&DataSet);
}

}  // namespace

// Handles the sets in list order without grouping them. Commands act at once, but values are
// written only after the loop, so a reset listed after a data set does not wipe what that set
// imports. The targets live only in this call, so this route offers no revert.
void CreateGraphsFromDataSets(const std::vector<TWekDataSetBase*>& DataSets, const TCreateGraphFunc& OnCreateGraph) {
  std::vector<uint64_t> refresh;
  TTargets targets;
  for (TWekDataSetBase* d : DataSets) {
    const TWekCtrlImport& s = *d->Settings;
    if (s.IsResetCommandOnly()) {
      ApplyCommand(*d, refresh);
    } else if (s.IsGraphType(gk_Contour)) {
      if (!AddToLinkedContour(*d, targets)) AddToNewOrLast(*d, targets, OnCreateGraph, fm_Contour);
    } else if (!AddToLinkedCurves(*d, targets)) {
      AddToNewOrLast(*d, targets, OnCreateGraph, s.IsGraphType(gk_Balloon) ? fm_Balloon : fm_Curves);
    }
  }
  for (auto& t : targets) {
    t->Fill();
    t->Finish();
    t->Refresh();
  }
  for (uint64_t stamp : refresh)
    if (TQGraph_Base* g = GraphServer().FindByStamp(stamp)) g->Refresh(0);
}

}  // namespace kelo
