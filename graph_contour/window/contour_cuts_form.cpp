/*
 * Keeps five system curves in two curve views and holds those views in step with the contour they
 * are cut from. A slot number picks a curve: the slots for the y cut and its Rms live in Graph_Y,
 * the other three in Graph_X. For each slot a curve pointer and its stamp are set together, and
 * after loading the pointers are found again by stamp or tag. Callbacks hung on the contour pass
 * its ranges, legends and scaling on to the views. SetCutGraphs has to run before the callbacks
 * are connected or anything is calculated, since both use the contour it stores.
 */
#include "graph_contour/window/contour_cuts_form.h"

#include <QColor>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/form_parts.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/readouts/rms_readouts.h"
#include "graph_contour/window/cut_views.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/action_router.h"

namespace kelo {

namespace {

TValueFormatRec axisFormat(const TQGraph_Base& G, int32_t Axis) {
  return TValueFormatRec{G.GetAxisDecimals(Axis), G.GetAxisUnitType(Axis, 0)};
}

// Decides which view holds a slot's curve. cut_Power gives false, so the power curve goes to
// Graph_X.
bool isYSlot(int32_t Slot) { return Slot == TForm_ContourCuts::cut_YCut || Slot == TForm_ContourCuts::cut_YRms; }

}  // namespace

TForm_ContourCuts::TForm_ContourCuts(QWidget* Owner) : TForm_HelpBase(Owner) { RmsSettings = DefaultViewSettings(); }

TForm_ContourCuts::~TForm_ContourCuts() = default;

void TForm_ContourCuts::keyPressEvent(QKeyEvent* E) {
  if (E->key() == Qt::Key_Escape || E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) {
    // The ignored event goes on to the parent widget. The base class is skipped because its own
    // key handling must not see these keys.
    E->ignore();
    return;
  }
  TForm_HelpBase::keyPressEvent(E);
}

// The tag marks a curve in its ProcSlot, so that FindCutCurves can find it when no stamp fits. The
// default branch serves cut_Power.
int32_t TForm_ContourCuts::CutCurveTag(int32_t Slot) {
  switch (Slot) {
    case cut_XCut: return 1002;
    case cut_XRms: return 1003;
    case cut_YCut: return 1000;
    case cut_YRms: return 1001;
    default: return 1004;
  }
}

// Slots outside 0 to 4 give null here, while the methods that write Curves_ and Stamps index them
// directly and need a valid slot.
TCurveDataGraph* TForm_ContourCuts::CurveOf(int32_t Slot) const {
  return Slot >= 0 && Slot < 5 ? Curves_[size_t(Slot)] : nullptr;
}

void TForm_ContourCuts::SetCutGraphs(TQGraph_Contour* Contour, std::initializer_list<TQGraph_Base*> Graphs) {
  // Only the pointers are kept. The graph list also decides what OwnsGraph, IsModified and
  // RouteGraphAction count as part of the form.
  CutContour_ = Contour;
  Graphs_.assign(Graphs.begin(), Graphs.end());
}

// ====================================================================== graphs of the form

void TForm_ContourCuts::ClearModified() {
  for (TQGraph_Base* g : Graphs_) g->ClearModified();
}

bool TForm_ContourCuts::IsModified() const {
  for (TQGraph_Base* g : Graphs_)
    if (g->IsModified()) return true;
  return false;
}

bool TForm_ContourCuts::OwnsGraph(const TQGraph_Base* Graph) const {
  return Graph && std::find(Graphs_.begin(), Graphs_.end(), Graph) != Graphs_.end();
}

bool TForm_ContourCuts::OwnsGraphId(uint64_t Id) const {
  // Id 0 stands for no graph, so a graph whose Stamp is still 0 must not match it.
  if (Id == 0) return false;
  for (TQGraph_Base* g : Graphs_)
    if (g->Stamp == Id) return true;
  return false;
}

bool TForm_ContourCuts::IsCrossSectionGraph(const TQGraph_Base* Graph) const {
  return Graph && (Graph == Graph_X || Graph == Graph_Y);
}

void TForm_ContourCuts::SetTitleHandlers(std::function<void(TQGraph_Base*, std::string&)> GetTitle,
                                         std::function<void(TQGraph_Base*, const std::string&)> SetTitle) {
  for (TQGraph_Base* g : Graphs_) {
    g->OnGetCaption = GetTitle;
    g->OnSetCaption = SetTitle;
  }
}

void TForm_ContourCuts::ConnectCutViews() {
  // The contour pointer is captured by value, so the callbacks stay tied to this contour even if
  // SetCutGraphs were called again. Graph_X and Graph_Y are read through the form at each call.
  TQGraph_Contour* contour = CutContour_;
  contour->OnRangeToSiblings = [this, contour](TQGraph_Base*, int32_t Code) {
    FollowContourX(*contour, *Graph_X, Code);
    FollowContourY(*contour, *Graph_Y, Code);
    // Code 1 redraws only Graph_X, code 3 only Graph_Y and code 7 both. Both follow calls get the
    // code first, so a view is redrawn with its new range.
    if (Code == 1 || Code == 7) Graph_X->Refresh(0);
    if (Code == 3 || Code == 7) Graph_Y->Refresh(0);
  };
  contour->OnLegendsToSiblings = [this, contour](TQGraph_Base*, int32_t Code) {
    if (Code != ai_X && Code != ai_Y && Code != ai_Value) return;
    TGraphLegendFormatRec f;
    contour->GetLegendFormat(Code, true, f);
    if (Code == ai_X) {
      Graph_X->SetLegendFormat(ai_X, f);
      Graph_X->Refresh(0);
    } else if (Code == ai_Y) {
      // The contour's y values run along the horizontal axis of Graph_Y, hence ai_X as the target
      // of a y legend.
      Graph_Y->SetLegendFormat(ai_X, f);
      Graph_Y->Refresh(0);
    } else if (Code == ai_Value) {
      for (TQGraph_Curves* g : {Graph_X, Graph_Y}) {
        g->SetLegendFormat(ai_Left, f);
        g->Refresh(0);
      }
    }
  };
  contour->OnScalingToSiblings = [this](TQGraph_Base*, const TScalingToSiblingsRec& R) {
    // The new kind goes to the two cuts only. The read-out curves keep their scaling, and the
    // power curve has a level type of its own.
    const TDataKindRec k{R.Domain, R.LevelType, R.LevelRef};
    if (TCurveDataGraph* c = CurveOf(cut_XCut)) c->SetDataKind(k);
    if (TCurveDataGraph* c = CurveOf(cut_YCut)) c->SetDataKind(k);
    Graph_X->Refresh(0);
    Graph_Y->Refresh(0);
    CutScalingChanged(k);
  };
}

void TForm_ContourCuts::CutScalingChanged(const TDataKindRec&) {}

void TForm_ContourCuts::DetachGraphs() {
  // The callbacks capture the form, so they have to be gone before the form's members are
  // destroyed.
  for (TQGraph_Base* g : Graphs_) {
    g->OnRangeChanged = nullptr;
    g->OnRangeToSiblings = nullptr;
    g->OnLegendsToSiblings = nullptr;
    g->OnScalingToSiblings = nullptr;
    g->OnChange = nullptr;
    g->OnRefresh = nullptr;
    g->OnGetContourHost = nullptr;
    g->OnGetBalloonHost = nullptr;
  }
  CutContour_->OnDataChanged = nullptr;
  CutContour_->OnGetCrossLines = nullptr;
}

void TForm_ContourCuts::AttachCutViewMenus(QMenu* CurveGraphMenu, QMenu* LegendMenu) {
  AttachContextMenu(Graph_X, CurveGraphMenu);
  AttachContextMenu(Graph_Y, CurveGraphMenu);
  Graph_X_Legends->SetPopupMenu(LegendMenu);
  Graph_Y_Legends->SetPopupMenu(LegendMenu);
}

bool TForm_ContourCuts::RouteGraphAction(QAction* Action, QWidget* Control, bool Execute) {
  const bool ours = Control == Graph_X_Legends || Control == Graph_Y_Legends ||
                    std::find(Graphs_.begin(), Graphs_.end(), Control) != Graphs_.end();
  // False tells the caller that the control is not one of this form's, so that it can look for
  // another target.
  if (!ours) return false;
  return Execute ? RouteFocusExecute(Action, Control, this) : RouteFocusUpdate(Action, Control, this);
}

// ====================================================================== the form's curves

TCurveDataGraph* TForm_ContourCuts::NewCutCurve(int32_t Slot) {
  TQGraph_Curves* g = isYSlot(Slot) ? Graph_Y : Graph_X;
  // A null result leaves the slot as it was, so the caller must have emptied it. CreateCutCurves
  // does so through RemoveCutCurve.
  TCurveDataGraph* c = g->NewCurveZL(0, true, "", false);
  if (!c) return nullptr;
  c->Status = cst_System;
  c->ProcSlot = CutCurveTag(Slot);
  Curves_[size_t(Slot)] = c;
  Stamps[size_t(Slot)] = c->Id;
  g->UpdateLegendListbox();
  return c;
}

void TForm_ContourCuts::CreateCutCurves(int32_t First, int32_t Second) {
  RemoveCutCurve(First);
  RemoveCutCurve(Second);
  NewCutCurve(First);
  NewCutCurve(Second);
}

void TForm_ContourCuts::RemoveCutCurve(int32_t Slot) {
  TCurveDataGraph* c = CurveOf(Slot);
  // The slot is emptied before the curve is deleted, so a callback during the deletion gets null
  // from CurveOf and not a dying curve.
  Curves_[size_t(Slot)] = nullptr;
  Stamps[size_t(Slot)] = 0;
  if (!c) return;
  TQGraph_Curves* g = isYSlot(Slot) ? Graph_Y : Graph_X;
  g->DeleteCurve(c, true);
  g->UpdateLegendListbox();
}

TCurveDataGraph* TForm_ContourCuts::EnsureReadoutCurve(int32_t Slot, bool On) {
  TCurveDataGraph* c = CurveOf(Slot);
  // Switching a read-out off deletes its curve, and switching it on keeps an existing one. Callers
  // therefore get null both for "off" and for a curve that could not be made.
  if (!On) {
    if (c) RemoveCutCurve(Slot);
    return nullptr;
  }
  if (c) return c;
  TQGraph_Curves* g = isYSlot(Slot) ? Graph_Y : Graph_X;
  c = g->NewCurveZL(0, false, Slot == cut_Power ? "A-Power" : "Rms", false);
  if (!c) return nullptr;
  c->Status = cst_System;
  c->ProcSlot = CutCurveTag(Slot);
  // A new read-out starts with the scaling of the cut in the same view; the power curve takes that
  // of the x cut.
  if (const TCurveDataGraph* cut = CurveOf(isYSlot(Slot) ? cut_YCut : cut_XCut)) c->Scaling = cut->Scaling;
  // Power needs a power level: an acoustic level type becomes dbl_SoundPower, and other types
  // become dbl_Power.
  if (Slot == cut_Power)
    c->Scaling.LevelType = IsDBLevelTypeAcoustic(c->Scaling.LevelType) ? dbl_SoundPower : dbl_Power;
  Curves_[size_t(Slot)] = c;
  Stamps[size_t(Slot)] = c->Id;
  g->UpdateLegendListbox();
  return c;
}

void TForm_ContourCuts::UpdateReadoutCurves() {
  EnsureReadoutCurve(cut_XRms, RmsSettings.YIntegration);
  EnsureReadoutCurve(cut_YRms, RmsSettings.XIntegration);
  EnsureReadoutCurve(cut_Power, RmsSettings.PowerOn);
}

void TForm_ContourCuts::FindCutCurves(bool Apply, bool TagAfterStamp) {
  for (int32_t slot = 0; slot < 5; ++slot) {
    TQGraph_Curves* g = isYSlot(slot) ? Graph_Y : Graph_X;
    const int32_t tag = CutCurveTag(slot);
    TCurveDataGraph* c = nullptr;
    const int64_t stamp = Stamps[size_t(slot)];
    // A stamp of 0 means that none was stored. The current Id is tried first, then the StoredId,
    // because a curve may have been given a new Id on loading.
    if (Apply && stamp != 0) {
      c = g->FindCurve(stamp);
      if (!c)
        for (TCurveDataGraph* x : g->LegendCurves(false))
          if (x->StoredId == stamp) c = x;
    }
    // With Apply and without TagAfterStamp, a curve whose stamp is not found leaves its slot
    // empty.
    if (!c && (!Apply || TagAfterStamp)) c = g->FindCurveByTag(0, tag);
    if (c) {
      // Tag and status are written again, since a curve found by its stamp may carry others.
      c->ProcSlot = tag;
      c->Status = cst_System;
    }
    Curves_[size_t(slot)] = c;
    Stamps[size_t(slot)] = c ? c->Id : 0;
  }
}

void TForm_ContourCuts::RestoreCutCurves(bool Apply, bool TagAfterStamp, int32_t First, int32_t Second) {
  FindCutCurves(Apply, TagAfterStamp);
  if (!CurveOf(cut_XCut) || !CurveOf(cut_YCut)) {
    // The slots are emptied before the views are cleared. Otherwise CreateCutCurves would ask
    // RemoveCutCurve to delete curves that Clear has already taken away.
    for (int32_t slot = 0; slot < 5; ++slot) Curves_[size_t(slot)] = nullptr, Stamps[size_t(slot)] = 0;
    Graph_X->Clear();
    Graph_Y->Clear();
    CreateCutCurves(First, Second);
  }
  UpdateReadoutCurves();
}

void TForm_ContourCuts::SyncStamps() {
  // Empty slots keep the stamp they have; only slots with a curve are brought up to date.
  for (int32_t slot = 0; slot < 5; ++slot)
    if (TCurveDataGraph* c = CurveOf(slot)) Stamps[size_t(slot)] = c->Id;
}

void TForm_ContourCuts::WriteStamps(TQStreamer& S) {
  // Written in slot order, which the reader relies on. An empty slot still takes its place in the
  // stream.
  for (int64_t stamp : Stamps) S.WriteStamp(uint64_t(stamp));
}

// ====================================================================== the views

void TForm_ContourCuts::CalcXRmsAt(double Y) {
  // The curve is created or removed here to match the settings, so a changed setting takes effect
  // with the next calculation. The lock is held while the contour's data is read.
  TCurveDataGraph* c = EnsureReadoutCurve(cut_XRms, RmsSettings.YIntegration);
  if (!c) return;
  TGlobalLockGuard lock;
  CalcYIntegration(RmsSettings, CutContour_->GetData(), CutContour_->GetYRange(), Y, axisFormat(*CutContour_, ai_Y),
                   *c);
}

void TForm_ContourCuts::CalcYRmsAt(double X) {
  TCurveDataGraph* c = EnsureReadoutCurve(cut_YRms, RmsSettings.XIntegration);
  if (!c) return;
  TGlobalLockGuard lock;
  CalcXIntegration(RmsSettings, CutContour_->GetData(), X, axisFormat(*CutContour_, ai_X), *c);
}

void TForm_ContourCuts::ViewsTakeContourFormats(const TDataKindRec& Kind) {
  TGraphLegendFormatRec fx, fy, fz;
  CutContour_->GetLegendFormat(ai_X, true, fx);
  CutContour_->GetLegendFormat(ai_Y, true, fy);
  CutContour_->GetLegendFormat(ai_Value, true, fz);
  if (TCurveDataGraph* c = CurveOf(cut_XCut)) {
    c->SetDataKind(Kind);
    c->XUnit = fx.UnitType;
    c->YUnit = fz.UnitType;
  }
  if (TCurveDataGraph* c = CurveOf(cut_YCut)) {
    c->SetDataKind(Kind);
    // Graph_Y shows y along its horizontal axis, so its cut takes the contour's y unit as XUnit.
    // Both cuts share the value unit as YUnit.
    c->XUnit = fy.UnitType;
    c->YUnit = fz.UnitType;
  }
  Graph_X->SetLegendFormat(ai_X, fx);
  Graph_Y->SetLegendFormat(ai_X, fy);
  Graph_X->SetLegendFormat(ai_Left, fz);
  Graph_Y->SetLegendFormat(ai_Left, fz);
}

// Without Follow the view keeps its own axes, including a range the user has set there.
void TForm_ContourCuts::FollowOrRedrawX(bool Follow) {
  if (!Follow) {
    Graph_X->RedrawCurves();
    return;
  }
  // Code 1 is passed before code 7, and the view is redrawn once after both.
  FollowContourX(*CutContour_, *Graph_X, 1);
  FollowContourX(*CutContour_, *Graph_X, 7);
  Graph_X->Refresh(0);
}

void TForm_ContourCuts::FollowOrRedrawY(bool Follow) {
  if (!Follow) {
    Graph_Y->RedrawCurves();
    return;
  }
  FollowContourY(*CutContour_, *Graph_Y, 3);
  FollowContourY(*CutContour_, *Graph_Y, 7);
  Graph_Y->Refresh(0);
}

QColor TForm_ContourCuts::ContourBackground() const {
  const TAreaPaint a = CutContour_->GetAreaPaint(0);
  // Only paint type 0 has a plain colour to take over; other types fall back to the window colour
  // of the palette.
  return a.PaintType == 0 ? ToQColor(a.Colour) : palette().color(QPalette::Window);
}

}  // namespace kelo
