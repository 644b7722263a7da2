/*
 * Registers, for each processing kind handled here, how its dialog is made, filled and turned into
 * a thread. A record stored in the window goes into the dialog, is written back when a run starts,
 * and is then handed from the window to a new thread. Kinds with a plain record share
 * recordDialog; the formula kinds and the decay spectrum spell out their callbacks, because they
 * parse a formula first or need another constructor and thread type.
 */
#include "curves_window/window/standard_dialogs.h"

#include "app/names/names.h"
#include "proc_core/core/create_thread_base.h"
#include "proc_core/core/graph_proc_thread.h"
#include "curves_window/dialogs/combine_dialogs.h"
#include "curves_window/dialogs/decay_dialog.h"
#include "proc_core/dialogs/formula_dialogs.h"
#include "proc_core/dialogs/fourier_norm_dialogs.h"
#include "proc_core/dialogs/samsmo_dialogs.h"
#include "curves_window/window/decay_thread.h"
#include "curves_window/window/wekgraph.h"
#include "foundation/formula/parser.h"

namespace kelo {

namespace {

// The cast is unchecked and relies on a kind's callbacks being given the dialog its own Create
// made, so the types named in them must be kept in step.
template <class D>
D& as(TForm_CalcBase& Dialog) {
  return static_cast<D&>(Dialog);
}

std::unique_ptr<TGraphProcThread> newThread(TForm_WekGraph& W) { return std::make_unique<TGraphProcThread>(&W); }

// The common shape of a dialog that shows and edits one record of the window
// (Rec picks it) and starts a graph thread with it (Start hands it over).
// Form is the dialog made, Params the class whose SetParams/GetParams serve.
template <class Form, class Params = Form, class RecFn, class StartFn>
TCurvesCalcDialogKind recordDialog(RecFn Rec, StartFn Start, bool NeedsDomain = false) {
  return {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new Form(&W, T); },
          .Fill = [Rec](TForm_WekGraph& W, TForm_CalcBase& D) { as<Params>(D).SetParams(Rec(W)); },
          .MakeThread = [Rec, Start](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
            // Rec must return a reference, so that the dialog's values land in the window's own
            // record. Start gets no dialog and reads that record, so this line has to come first.
            as<Params>(D).GetParams(Rec(W));
            auto t = newThread(W);
            Start(*t, W);
            return t;
          },
          .NeedsDomain = NeedsDomain};
}

}  // namespace

void RegisterStandardCurvesDialogs() {
  // The one kind registered here with NeedsDomain set. The first four kinds keep their record in
  // ProcParams, those from normalization on in Settings.
  RegisterCurvesCalcDialog(pk_SmoothingResponse,
                           recordDialog<TForm_SamSmo>([](TForm_WekGraph& W) -> auto& { return W.ProcParams().SamSmo; },
                                                      [](TGraphProcThread& T, TForm_WekGraph& W) {
                                                        T.SetSamSmoParams(W.ProcParams().SamSmo);
                                                      },
                                                      true));
  RegisterCurvesCalcDialog(
      pk_Resampling, recordDialog<TForm_Resampling>(
                         [](TForm_WekGraph& W) -> auto& { return W.ProcParams().Resampling; },
                         [](TGraphProcThread& T, TForm_WekGraph& W) { T.SetResamplingParams(W.ProcParams().Resampling); }));
  RegisterCurvesCalcDialog(
      pk_Smoothing, recordDialog<TForm_Smoothing>(
                        [](TForm_WekGraph& W) -> auto& { return W.ProcParams().Smoothing; },
                        [](TGraphProcThread& T, TForm_WekGraph& W) { T.SetSmoothingParams(W.ProcParams().Smoothing); }));
  RegisterCurvesCalcDialog(
      pk_FourierGeneral, recordDialog<TForm_CalcFourier>(
                             [](TForm_WekGraph& W) -> auto& { return W.ProcParams().Fourier; },
                             [](TGraphProcThread& T, TForm_WekGraph& W) { T.SetFourierParams(W.ProcParams().Fourier); }));
  RegisterCurvesCalcDialog(
      pk_Normalization, recordDialog<TForm_CalcNorm>(
                            [](TForm_WekGraph& W) -> auto& { return W.Settings().NormParams; },
                            [](TGraphProcThread& T, TForm_WekGraph& W) { T.SetNormParams(W.Settings().NormParams); }));
  // Both kinds share a dialog class but keep separate formula records; kind is captured by value
  // because the callbacks outlive the loop.
  for (int32_t kind : {pk_CalcCurvesNTo1, pk_CalcCurvesNToN})
    RegisterCurvesCalcDialog(
        kind, {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_CalcOrdi(&W, T); },
               .Fill =
                   [kind](TForm_WekGraph& W, TForm_CalcBase& D) {
                     const TWekWindowSettings& s = W.Settings();
                     as<TForm_CalcOrdi>(D).SetParams(kind, kind == pk_CalcCurvesNTo1 ? s.FormulaNTo1 : s.FormulaNToN);
                   },
               .MakeThread = [kind](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
                 auto& d = as<TForm_CalcOrdi>(D);
                 TWekFormulaParamOrdiRec& rec =
                     kind == pk_CalcCurvesNTo1 ? W.Settings().FormulaNTo1 : W.Settings().FormulaNToN;
                 // The input is stored before it is parsed, so a formula that gives no parser
                 // still shows up at the next fill; the null result then means that no thread is
                 // made.
                 d.GetParams(rec);
                 std::unique_ptr<TNumParser> p = ParseDialogFormula(d, rec.Formula);
                 if (!p) return nullptr;
                 auto t = newThread(W);
                 if (kind == pk_CalcCurvesNTo1)
                   t->SetFormulaN1(std::move(p), rec);
                 else
                   t->SetOrdinateFormula(std::move(p), rec);
                 return t;
               }});
  RegisterCurvesCalcDialog(
      pk_CalcXAxis,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_CalcAbsc(&W, T); },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_CalcAbsc>(D).SetParams(W.Settings().FormulaXAxis, "x", pk_CalcXAxis); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         auto& d = as<TForm_CalcAbsc>(D);
         // This kind keeps just the formula text; as above, it is stored before parsing, so a
         // rejected text is kept too.
         W.Settings().FormulaXAxis = d.GetFormula();
         std::unique_ptr<TNumParser> p = ParseDialogFormula(d, W.Settings().FormulaXAxis);
         if (!p) return nullptr;
         auto t = newThread(W);
         t->SetAbscissaFormula(std::move(p));
         return t;
       }});
  // Combining, make complex and make scalar edit this one record, so values entered in one of the
  // three dialogs appear in the others when they are next filled.
  auto combineRec = [](TForm_WekGraph& W) -> auto& { return W.Settings().CombineParams; };
  RegisterCurvesCalcDialog(pk_CombiningCurves,
                           recordDialog<TForm_CalcCombine>(combineRec, [](TGraphProcThread& T, TForm_WekGraph& W) {
                             T.SetCombineParams(pk_CombiningCurves, W.Settings().CombineParams);
                           }));
  // Makes the Start function for one kind. Kind is captured by value because the inner lambda
  // outlives this call; it tells the thread which operation the shared record is for.
  auto complexStart = [](int32_t Kind) {
    return [Kind](TGraphProcThread& T, TForm_WekGraph& W) { T.SetCombineParams(Kind, W.Settings().CombineParams); };
  };
  // The dialog made is TForm_CalcMakeComplex, while SetParams and GetParams are called through
  // TForm_CalcComplexForm, which serves the make-scalar dialog as well.
  RegisterCurvesCalcDialog(pk_MakeComplex, recordDialog<TForm_CalcMakeComplex, TForm_CalcComplexForm>(
                                               combineRec, complexStart(pk_MakeComplex)));
  RegisterCurvesCalcDialog(pk_MakeScalar, recordDialog<TForm_CalcMakeScalar, TForm_CalcComplexForm>(
                                              combineRec, complexStart(pk_MakeScalar)));
  RegisterCurvesCalcDialog(
      pk_Splicing, recordDialog<TForm_CalcSplicing>(
                       [](TForm_WekGraph& W) -> auto& { return W.Settings().SplicingParams; },
                       [](TGraphProcThread& T, TForm_WekGraph& W) { T.SetSplicingParams(W.Settings().SplicingParams); }));
  RegisterCurvesCalcDialog(
      pk_DecaySpectrum,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* {
         // The constructor takes the main panel as a third argument, which the Create of
         // recordDialog does not pass.
         return new TForm_CalcDecaySpectrum(&W, T, W.MainPanel());
       },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_CalcDecaySpectrum>(D).SetParams(W.Settings().DecayParams); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_CalcDecaySpectrum>(D).GetParams(W.Settings().DecayParams);
         auto t = std::make_unique<TGraphContourProcThread>(&W);
         // The thread copies the record, so later changes to the settings do not reach a run in
         // progress.
         t->SetDecaySpectrumParams(W.Settings().DecayParams);
         return t;
       }});
  // "Process again" runs the decay spectrum after the other pages, with the stored record.
  SetDecayRerunHook([](TForm_WekGraph& W) -> std::unique_ptr<TBaseProcThread> {
    // No dialog is read here: the run takes what the settings hold, so a NumCurves changed from 12
    // to 5 gives 5 spectra. Being a new thread, it also looks up the selected curve afresh.
    auto t = std::make_unique<TGraphContourProcThread>(&W);
    t->SetDecaySpectrumParams(W.Settings().DecayParams);
    return t;
  });
  // The dialog edits just the Flags of the trend record, while the thread receives the whole
  // record, with its other fields as they stand in the settings.
  RegisterCurvesCalcDialog(
      pk_TrendAnalysis, recordDialog<TForm_CalcTrend>(
                            [](TForm_WekGraph& W) -> auto& { return W.Settings().TrendParams.Flags; },
                            [](TGraphProcThread& T, TForm_WekGraph& W) { T.SetTrendParams(W.Settings().TrendParams); }));
}

}  // namespace kelo
