#include "graph_balloon/docwin/ballon_proc_thread.h"

#include <QObject>

#include "app/names/names.h"
#include "app/names/result_adapt.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/smoothing.h"
#include "proc_core/core/graph_proc_thread.h"
#include "proc_core/core/proc_records.h"
#include "proc_core/dialogs/calc_dialog_base.h"
#include "proc_core/dialogs/samsmo_dialogs.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/formula/parser.h"
#include "foundation/ui/procs.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/window/balloon_graph_form.h"
#include "graph_balloon/docwin/wekballon.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_contour/docwin/contour_proc_thread.h"

namespace kelo {

TBallonProcThread::TBallonProcThread(TForm_WekBallon* Window)
    : TContourListThread(Window, pk_CalcAbscissa, pk_CalcCoordinates), FWindow(Window) {}

TBallonProcThread::~TBallonProcThread() {
  // Execute uses the members: stop before they go.
  Terminate();
  WaitFor();
}

void TBallonProcThread::SetCoordinatesFormula(std::unique_ptr<TNumParser> Parser) {
  SetOwnFormula(std::move(Parser));
}

void TBallonProcThread::PrepareRun() {
  // The run works on a copy: the Original page may be repainted or re-imported
  // meanwhile. A big balloon takes seconds to copy, so the copy is made here, a
  // curve at a time, and the main thread only names the list.
  const TCurveDataListBase* original = nullptr;
  SyncStep([&] {
    if (Detached()) return;
    if (TForm_BallonGraph* form = FWindow->OriginalForm()) original = &form->BallonList();
  });
  if (!original) return;
  auto copy = std::make_unique<TCurveDataListGraph>(nullptr);
  // Curves exchanged meanwhile (an import into the page) start the copy again.
  while (!copy->AssignInSlices(*original)) {
  }
  FSource = std::move(copy);
}

void TBallonProcThread::ProcessJob() {
  TBaseProcThread::ProcessJob();
  // The copy of the balloon goes here and now, not with the thread on the main thread.
  if (FSource) ReleaseListArrays(*FSource);
}

void TBallonProcThread::PrepareOperation(int32_t Op) {
  FResultForm = nullptr;
  FWork.reset();
  FDerived.reset();
  FSourceValid = false;
  if (Detached() || !FSource) return;
  TCurveScalingInfoRec info;
  {
    TGlobalLockGuard lock;
    FSourceValid = FSource->GetCount() > 0 && FSource->AreCurvesValid(true) && FSource->HasPointsInProcessWindow();
    if (FSourceValid) FSource->GetScalingInfo(info);
  }
  FAnyInWindow = FSourceValid;
  if (!FSourceValid) return;
  const int32_t domain = info.Scaling.Domain;
  if (domain >= 0 && domain < 8) FDomains = static_cast<uint8_t>(FDomains | (1u << domain));
  FResultForm = FWindow->GetPageForm(Op);
  if (FResultForm) {
    // The points of an earlier result go to the releasing thread.
    ReleaseListArrays(FResultForm->BallonList());
    FResultForm->ClearData();
  } else
    FResultForm = FWindow->CreatePage(Op);
  if (!FResultForm) throw Exception("The page of " + ProcessingKindName(Op) + " could not be made");
  bool complex = info.IsComplex;
  TDataKindRec dk{info.Scaling.Domain, info.Scaling.LevelType, info.Scaling.LevelRef};
  AdaptResultContourParams(Op, domain, FNormParams.CalcType, complex, dk);
  FDerived = std::make_unique<TBallonDerivedData>();
  FResultForm->PrepareDerivedData(*FDerived);
  FWork = std::make_unique<TCurveDataListGraph>(nullptr);
  {
    TGlobalLockGuard lock;
    FWork->CreateCurves(0, FSource->GetCount(), Op == pk_CalcCurvesNToN ? FFormulaOrdi.DataKind : dk, complex,
                        FSource->GetXUnit(), FSource->GetYUnit());
    AdaptResultCurvesCopy(Op, *FSource, *FWork);
    // Every result curve keeps its measuring position.
    TCurveDataListBallon::CopyParamRecords(*FWork, *FSource);
    FWork->SetTitle(FSource->GetTitle());
    FWork->AddHistory(FSource->History);
  }
  FWindow->ShowProcessingStatus(Op);
}

void TBallonProcThread::RunOperation(int32_t Op) {
  runOperation(Op);
  // What the page derives from the result (its mesh, its scan contour) is made here too:
  // the main thread then only swaps it in.
  if (FWork && FDerived) DeriveBallonData(*FWork, *FDerived);
}

void TBallonProcThread::runOperation(int32_t Op) {
  TParserRelease release{*this, Op};
  if (!FSourceValid || !FWork || !FSource) return;
  Lock();
  struct TUnlock {
    TBallonProcThread& T;
    ~TUnlock() { T.Unlock(); }
  } unlock{*this};
  switch (Op) {
    // Mirroring and normalizing do not apply to balloons: the page keeps its empty curves.
    case pk_MirrorData:
    case pk_Normalization: return;
    case pk_Smoothing: {
      // Smoothing of a balloon always goes through magnitude and continuous phase.
      SetStepsTotal(2 * FSource->GetCount());
      ContinuousPhaseList(*FSource, *FWork, true, ProgressEvent());
      SmoothList(ToSmoothingRec(FProcParams.Smoothing), *FWork, ProgressEvent());
      return;
    }
    case pk_CalcCoordinates: {
      // The curves keep their measuring positions: the page holds the windowed part of each.
      if (!FParserOwn) throw Exception(NoFormulaFor(Op));
      SetStepsTotal(FSource->GetCount());
      struct THistory {
        TCurveDataListGraph& L;
        std::string Line;
        ~THistory() { L.AddHistory(Line); }
      } history{*FWork, ProcessingKindName(Op) + " - y-axis"};
      WindowedPartList(*FSource, *FWork, ProgressEvent());
      return;
    }
    default: break;
  }
  const TContourWorkParams p = WorkParams();
  TContourWorkResult out;
  // "Calc abscissa" is the contour windows' x-axis formula.
  const int32_t kind = Op == pk_CalcAbscissa ? pk_CalcXAxis : Op;
  RunContourListOperation(kind, p, *FSource, *FWork, *this, out);
  if (Op == pk_CalcAbscissa) FWork->AddHistory(ProcessingKindName(Op) + " - x-axis");
}

void TBallonProcThread::ApplyOperation(int32_t) {
  std::unique_ptr<TCurveDataListGraph> work = std::move(FWork);
  std::unique_ptr<TBallonDerivedData> derived = std::move(FDerived);
  if (Detached() || !FSourceValid || !FResultForm || !work) return;
  // Handed over whole; the page's former curves (empty since the prepare step) go with the twin.
  FResultForm->BallonList().TakeContents(*work);
  ReleaseListArrays(*work);
  FResultForm->PendingRanges |= 1 | 16;
  if (derived) {
    FResultForm->DataChangedFrom(*derived);
  } else {
    FResultForm->DataChanged();
    FResultForm->NotifyGraphsChanged();
  }
  bool valid = false;
  {
    TGlobalLockGuard lock;
    valid = FResultForm->BallonList().GetCount() > 0 && FResultForm->BallonList().AreCurvesValid(true);
  }
  if (!valid) SetStatusText(SInvalidResultCurve);
}

void TBallonProcThread::DiscardResults(int32_t) {
  // The failed operation's page keeps what the prepare step put there.
  FWork.reset();
  FDerived.reset();
}

// ---------------------------------------------------------------- installing

namespace {

// What the parameter dialogs of a balloon window work on: the Original page's balloon.
class TBallonCalcTarget : public QObject, public TCalcTarget, public ICalcTargetData {
 public:
  TBallonCalcTarget(TForm_WekBallon& Window, QObject* Parent) : QObject(Parent), FWindow(Window) {}
  TKind TargetKind() const override { return tkBalloonForm; }
  bool HasComplexData() const override {
    TGlobalLockGuard lock;
    return FWindow.List().IsComplex();
  }
  void PreviewCurves(std::vector<TCurveDataGraph*>& List) const override { FWindow.List().AddToList(List); }
  TQGraph_Base* TargetGraph() const override { return FWindow.GetMainGraph(); }

 private:
  TForm_WekBallon& FWindow;
};

}  // namespace

void InstallBallonProcessing() {
  TForm_WekBallon::ProcThreadMaker() = [](TForm_WekBallon& W, uint32_t Kinds, std::unique_ptr<TNumParser> Ordinate,
                                          std::unique_ptr<TNumParser> Coordinates,
                                          std::unique_ptr<TNumParser> Abscissa) -> std::unique_ptr<TBaseProcThread> {
    auto t = std::make_unique<TBallonProcThread>(&W);
    t->SetAllOperations(Kinds, W.ProcParams(), W.Settings().FormulaNToN, std::move(Ordinate), std::move(Coordinates),
                    std::move(Abscissa), W.Settings().NormParams);
    return t;
  };
  TForm_WekBallon::KindDialogOpener() = [](TForm_WekBallon& W, int32_t Kind) -> TForm_CalcBase* {
    if (Kind != pk_SmoothingResponse || W.IsThreadRunning() || !W.ConfirmStart(Kind)) return nullptr;
    if (TForm_CalcBase* open = W.RaiseCalcDialog(Kind)) return open;
    auto* target = new TBallonCalcTarget(W, nullptr);
    auto* d = new TForm_SamSmo(&W, target);
    target->setParent(d);
    W.AdoptCalcDialog(Kind, d, [&W, Kind](TForm_CalcBase* D) {
      auto* s = dynamic_cast<TForm_SamSmo*>(D);
      if (!s || W.CalcDialog(Kind) != D || W.IsThreadRunning()) {
        W.TerminateThread();
        return;
      }
      s->GetParams(W.ProcParams().SamSmo);
      D->ShowStopButton();
      auto t = std::make_unique<TBallonProcThread>(&W);
      t->SetSamSmoParams(W.ProcParams().SamSmo);
      W.StartProcThread(std::move(t));
      SendToMainForm(0);
    });
    d->SetParams(W.ProcParams().SamSmo);
    W.ShowCalcDialog(d);
    return d;
  };
}

}  // namespace kelo
