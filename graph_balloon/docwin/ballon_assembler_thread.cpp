/*
 * Builds one balloon from private copies of contour data and hands it to a result page. Setup has
 * to run first, as it fills FCopies and FSettings. The prepare step then empties the page, the run
 * step assembles into FBallon, and the apply step assigns FBallon to the page under the global
 * lock. FDone tells the apply step that the assembly ran to its end.
 */
#include "graph_balloon/docwin/ballon_assembler_thread.h"

#include <QTabWidget>

#include "app/names/names.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/wekcontour.h"
#include "graph_contour/window/contour_form.h"
#include "transfer/graphs/contour_targets.h"

namespace kelo {

// Stamp 0 matches nothing. The first contour window that shows the stamp settles the search: when
// none of its scanned tabs owns the graph, the result is null and later windows are not tried.
TForm_ContourGraph* FindContourSourcePage(const std::vector<TForm_Wek_Base*>& Windows, uint64_t Stamp) {
  if (Stamp == 0) return nullptr;
  for (TForm_Wek_Base* w : Windows) {
    auto* c = dynamic_cast<TForm_WekContour*>(w);
    if (!c || !c->ShowsGraphId(Stamp)) continue;
    QTabWidget* pages = c->PageControl();
    for (int i = 1; i < pages->count(); ++i)
      if (auto* s = dynamic_cast<TTabSheet_ContourProc*>(pages->widget(i)); s && s->Form->OwnsGraphId(Stamp))
        return s->Form;
    return nullptr;
  }
  return nullptr;
}

// RangeFlags is only added to, so requests already pending survive: 1 comes out as 1 | 2 | 16 =
// 19.
void AdoptContourSettings(TQGraph_Contour& Source, TQGraph_Contour& Result, int32_t& RangeFlags) {
  TGraphLegendFormatRec f;
  Source.GetLegendFormat(ai_X, false, f);
  Result.SetLegendFormat(ai_X, f);
  Result.SetXScaleType(Source.GetXScaleType());
  Result.SetXRange(Source.GetXRange());
  Source.GetLegendFormat(ai_Y, false, f);
  Result.SetLegendFormat(ai_Y, f);
  Result.SetYAxisType(Source.GetYAxisType());
  RangeFlags |= 2;
  Result.SetShiftRange(ai_Y, true);
  Source.GetLegendFormat(ai_Value, false, f);
  Result.SetLegendFormat(ai_Value, f);
  Result.SetZBodeType(Source.GetZBodeType());
  Result.SetZAxisType(Source.GetZAxisType());
  RangeFlags |= 16;
}

TBallonAssemblerProcThread::TBallonAssemblerProcThread(IProcThreadHost* Owner, IBalloonImportWindow* Result)
    : TBaseProcThread(Owner), FResult(Result), FBallon(std::make_unique<TCurveDataListBallon>()) {
  AddOperation(pk_BallonAssembler);
}

TBallonAssemblerProcThread::~TBallonAssemblerProcThread() {
  // Execute uses the members: stop before they go.
  Terminate();
  WaitFor();
}

void TBallonAssemblerProcThread::Setup(const std::vector<TForm_Wek_Base*>& Windows, const TBallonAssemblerData& Data,
                                       TQGraph_Contour* ResultContour) {
  FSettings = TBallonAssemblySettings::From(Data);
  FCopies.clear();
  TForm_ContourGraph* page = nullptr;
  for (int32_t i = 0; i < Data.Count(); ++i) {
    page = FindContourSourcePage(Windows, Data.Items(i).Stamp);
    if (!page) continue;
    auto copy = std::make_unique<TCurveDataListGraph>(nullptr);
    {
      // The lock is taken anew for each plot, so it is free between two copies.
      TGlobalLockGuard lock;
      copy->Assign(page->Contour->GetData());
    }
    FCopies.push_back(std::move(copy));
  }
  if (page && FResult) {
    // The result's value and y ranges follow the new data.
    if (ResultContour)
      AdoptContourSettings(*page->Contour, *ResultContour, FResult->PendingRanges);
    else
      FResult->PendingRanges |= 2 | 16;
  }
}

void TBallonAssemblerProcThread::PrepareOperation(int32_t Op) {
  if (Detached()) return;
  if (Owner()) Owner()->SetStatusText("Processing: " + ProcessingKindName(Op), true);
  if (FResult) FResult->ClearData();
}

void TBallonAssemblerProcThread::RunOperation(int32_t) {
  // The balloon is made aside and handed over whole: the window never shows a half-made one.
  std::vector<TCurveDataListGraph*> copies;
  for (auto& c : FCopies) copies.push_back(c.get());
  if (!FResult) copies.clear();
  // An exception here leaves FDone false, and ApplyOperation then hands nothing over.
  AssembleBallon(copies, FSettings, *FBallon, ProgressEvent(), [this](int32_t N) { SetStepsTotal(N); });
  FDone = true;
}

void TBallonAssemblerProcThread::ApplyOperation(int32_t) {
  if (Detached() || !FResult || !FDone) return;
  {
    TGlobalLockGuard lock;
    FResult->BalloonData().Assign(*FBallon);
  }
  // The lock is released before this call, as the balloon page takes it itself while rebuilding.
  // NotifyGraphsChanged comes last: it redraws what DataChanged prepared and uses up the
  // PendingRanges bits set in Setup.
  FResult->DataChanged();
  FResult->NotifyGraphsChanged();
}

}  // namespace kelo
