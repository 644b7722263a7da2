#include "curves_window/window/create_curve.h"

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/create_curve_thread.h"
#include "curves_window/dialogs/create_curve_dialog.h"
#include "curves_window/window/wekgraph.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "graph/range/axis_records.h"
#include "graph/style/graph_style_layout.h"
#include "foundation/ui/procs.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

// A graph without curves (or a side without curves) takes its axes from the
// new curve, unless the layout style enforces its units and legends or its
// default ranges: an enforced range stays when it suits the axis' scale.
void adaptEmptyGraph(TQGraph_Curves& G, const TWekCreateCurveObject& Desc, bool HadData, bool SideWasEmpty,
                     bool Complex, uint8_t& Flags) {
  const TLayoutStyleSettings& style = G.Layout();
  const bool enforceLegends = style.Legends.EnforceLegends;
  const bool enforceRanges = style.DefRanges.EnforceRanges;
  const bool polar = G.GetGraphKind() != 0;
  auto decide = [&Flags](uint8_t Bit, const TAxisScalingRec& Default, int32_t Scale) {
    Flags = static_cast<uint8_t>((Flags & ~Bit) | EnforcedRangeAutoBit(Default, Scale, Bit));
  };
  if (!HadData) {
    if (enforceRanges) {
      // Polar graphs keep their angular axis: no default range of the style decides it.
      decide(1, polar ? TAxisScalingRec{} : style.DefRanges.CartesianX, G.GetXScaleType());
    } else {
      Flags |= 1;
      // A negative range under a logarithmic type shows on the negative scale.
      int32_t scale = Desc.XAxisType;
      AdaptLogScaleToRange(Desc.XRange, scale);
      if (!polar) G.SetXScaleType(scale);
    }
    if (!enforceLegends && !polar) G.SetAxisUnitType(ai_X, DomainToUnitType(Desc.DataKind.Domain));
  }
  if (!SideWasEmpty) return;
  const int32_t side = Desc.OrdinateSide == 1 ? 1 : 0;
  const uint8_t bit = side == 1 ? 8 : 4;
  if (!enforceLegends) G.SetAxisUnitType(side == 1 ? ai_Right : ai_Left, DataKindYUnitType(Desc.DataKind));
  if (enforceRanges) {
    const TStyleDefRangesRec& d = style.DefRanges;
    const TAxisScalingRec& def =
        polar ? (side == 1 ? d.PolarZRight : d.PolarZLeft) : (side == 1 ? d.CartesianZRight : d.CartesianZLeft);
    decide(bit, def, def.AxisType);
  } else {
    G.SetZBodeType(side, DataKindDefaultBodeType(Desc.DataKind, Complex));
    Flags |= bit;
  }
}

// The dialog's OK: stores the entries in the target curve (a new one when the
// dialog names none) and starts the thread that fills it.
void startCreation(TForm_WekGraph& W, TForm_CreateCurve* D) {
  if (!D || W.ExtraDialog() != D || W.IsThreadRunning()) {
    W.TerminateThread();  // OK reads "Stop" while the curve is made
    return;
  }
  TQGraph_Curves* g = W.Graph();
  ICurvesProcPage* page = W.FindProcessingPage(0);
  if (!g || !page) return;
  const bool hadData = g->HasData();
  TWekCreateCurveObject desc;
  D->GetParams(desc);
  const bool complex = !desc.ForceReal;
  const int32_t side = desc.OrdinateSide == 1 ? 1 : 0;
  int64_t stamp = 0;
  TCurveDataGraph* target = D->GetTarget(stamp) ? g->FindCurve(stamp) : nullptr;
  bool sideWasEmpty = false;
  std::string caption, legend;
  D->GetTexts(nullptr, caption, legend);
  if (target) {
    if (target->IsInProcess()) return;
    if (target->AxisSide != side) {
      g->MoveCurvesToOtherAxis({target}, true);
      target = g->FindCurve(stamp);
      if (!target) return;
    }
    TGlobalLockGuard lock;
    target->Init(desc.NumPoints, complex ? 1 : 0);
  } else {
    sideWasEmpty = (side == 1 ? g->GetCurvesZR() : g->GetCurvesZL()).GetCount() == 0;
    target = side == 1 ? g->NewCurveZR(desc.NumPoints, complex, legend, false)
                       : g->NewCurveZL(desc.NumPoints, complex, legend, false);
    target->Status = cst_Created;
  }
  target->SetDataKind(desc.DataKind);
  target->Info = FormulaInfoText(desc.Formula);
  target->History = "Created by formula";
  desc.StoreToCurve(*target);
  D->GetTexts(target, caption, legend);
  if (!caption.empty()) W.HandleSetTitle(g, caption);
  D->SetTarget(target, W.Title());
  D->UpdateCaption(W.Title());
  adaptEmptyGraph(*g, desc, hadData, sideWasEmpty, complex, page->RangeFlags());
  g->UpdateLegendListbox();
  D->ShowStopButton();
  W.StartThread(std::make_unique<TThreadCreateCurve>(&W, target->Id));
}

}  // namespace

bool ShowCreateCurveDialog(TForm_WekGraph& W) {
  if (W.IsThreadRunning()) return false;
  auto* d = dynamic_cast<TForm_CreateCurve*>(W.ExtraDialog());
  if (!d) {
    d = new TForm_CreateCurve(&W, &W.MainTarget(), W.Graph());
    W.SetExtraDialog(d);
    d->SetHandlers([&W](TForm_CalcBase* D) { W.UnregisterCalcDialog(D); },
                   [&W](TForm_CalcBase* D) { startCreation(W, dynamic_cast<TForm_CreateCurve*>(D)); });
    PlaceFormNextToControl(&W, d, 3);
  }
  d->UpdateCaption(W.Title());
  d->LoadFromGraph(W.Title());
  d->show();
  d->raise();
  d->activateWindow();
  return true;
}

void RegisterCreateCurveDialog() { SetCreateCurveDialogHook([](TForm_WekGraph& W) { return ShowCreateCurveDialog(W); }); }

}  // namespace kelo
