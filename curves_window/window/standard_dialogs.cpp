#include "curves_window/window/standard_dialogs.h"

#include "app/names/names.h"
#include "curves_window/core/create_thread_base.h"
#include "curves_window/core/graph_proc_thread.h"
#include "curves_window/dialogs/combine_dialogs.h"
#include "curves_window/dialogs/decay_dialog.h"
#include "curves_window/dialogs/formula_dialogs.h"
#include "curves_window/dialogs/fourier_norm_dialogs.h"
#include "curves_window/dialogs/samsmo_dialogs.h"
#include "curves_window/window/decay_thread.h"
#include "curves_window/window/wekgraph.h"
#include "foundation/formula/parser.h"

namespace kelo {

namespace {

template <class D>
D& as(TForm_CalcBase& Dialog) {
  return static_cast<D&>(Dialog);
}

std::unique_ptr<TGraphProcThread> newThread(TForm_WekGraph& W) { return std::make_unique<TGraphProcThread>(&W); }

// The formula of a dialog, parsed with its variable names; a parse error is
// shown in the dialog's message pane and nothing starts.
template <class D>
std::unique_ptr<TNumParser> parseIn(D& Dialog, const std::string& Formula) {
  try {
    std::unique_ptr<TNumParser> p = ParseFormulaWith(Dialog.GetVariableNames(), Formula);
    Dialog.ShowParserMessage("");
    return p;
  } catch (const std::exception& e) {
    Dialog.ShowParserMessage(e.what());
    return nullptr;
  }
}

}  // namespace

void RegisterStandardCurvesDialogs() {
  RegisterCurvesCalcDialog(
      pk_SmoothingResponse,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_SamSmo(&W, T); },
       .Fill = [](TForm_WekGraph& W, TForm_CalcBase& D) { as<TForm_SamSmo>(D).SetParams(W.ProcParams().SamSmo); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_SamSmo>(D).GetParams(W.ProcParams().SamSmo);
         auto t = newThread(W);
         t->SetSamSmoParams(W.ProcParams().SamSmo);
         return t;
       },
       .NeedsDomain = true});
  RegisterCurvesCalcDialog(
      pk_Resampling,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_Resampling(&W, T); },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_Resampling>(D).SetParams(W.ProcParams().Resampling); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_Resampling>(D).GetParams(W.ProcParams().Resampling);
         auto t = newThread(W);
         t->SetResamplingParams(W.ProcParams().Resampling);
         return t;
       }});
  RegisterCurvesCalcDialog(
      pk_Smoothing,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_Smoothing(&W, T); },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_Smoothing>(D).SetParams(W.ProcParams().Smoothing); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_Smoothing>(D).GetParams(W.ProcParams().Smoothing);
         auto t = newThread(W);
         t->SetSmoothingParams(W.ProcParams().Smoothing);
         return t;
       }});
  RegisterCurvesCalcDialog(
      pk_FourierGeneral,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_CalcFourier(&W, T); },
       .Fill = [](TForm_WekGraph& W, TForm_CalcBase& D) { as<TForm_CalcFourier>(D).SetParams(W.ProcParams().Fourier); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_CalcFourier>(D).GetParams(W.ProcParams().Fourier);
         auto t = newThread(W);
         t->SetFourierParams(W.ProcParams().Fourier);
         return t;
       }});
  RegisterCurvesCalcDialog(
      pk_Normalization,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_CalcNorm(&W, T); },
       .Fill = [](TForm_WekGraph& W, TForm_CalcBase& D) { as<TForm_CalcNorm>(D).SetParams(W.Settings().NormParams); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_CalcNorm>(D).GetParams(W.Settings().NormParams);
         auto t = newThread(W);
         t->SetNormParams(W.Settings().NormParams);
         return t;
       }});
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
                 d.GetParams(rec);
                 std::unique_ptr<TNumParser> p = parseIn(d, rec.Formula);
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
         W.Settings().FormulaXAxis = d.GetFormula();
         std::unique_ptr<TNumParser> p = parseIn(d, W.Settings().FormulaXAxis);
         if (!p) return nullptr;
         auto t = newThread(W);
         t->SetAbscissaFormula(std::move(p));
         return t;
       }});
  RegisterCurvesCalcDialog(
      pk_CombiningCurves,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_CalcCombine(&W, T); },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_CalcCombine>(D).SetParams(W.Settings().CombineParams); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_CalcCombine>(D).GetParams(W.Settings().CombineParams);
         auto t = newThread(W);
         t->SetCombineParams(pk_CombiningCurves, W.Settings().CombineParams);
         return t;
       }});
  for (int32_t kind : {pk_MakeComplex, pk_MakeScalar})
    RegisterCurvesCalcDialog(
        kind, {.Create = [kind](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* {
                 if (kind == pk_MakeScalar) return new TForm_CalcMakeScalar(&W, T);
                 return new TForm_CalcMakeComplex(&W, T);
               },
               .Fill = [](TForm_WekGraph& W,
                          TForm_CalcBase& D) { as<TForm_CalcComplexForm>(D).SetParams(W.Settings().CombineParams); },
               .MakeThread = [kind](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
                 as<TForm_CalcComplexForm>(D).GetParams(W.Settings().CombineParams);
                 auto t = newThread(W);
                 t->SetCombineParams(kind, W.Settings().CombineParams);
                 return t;
               }});
  RegisterCurvesCalcDialog(
      pk_Splicing,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_CalcSplicing(&W, T); },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_CalcSplicing>(D).SetParams(W.Settings().SplicingParams); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_CalcSplicing>(D).GetParams(W.Settings().SplicingParams);
         auto t = newThread(W);
         t->SetSplicingParams(W.Settings().SplicingParams);
         return t;
       }});
  RegisterCurvesCalcDialog(
      pk_DecaySpectrum,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* {
         return new TForm_CalcDecaySpectrum(&W, T, W.MainPanel());
       },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_CalcDecaySpectrum>(D).SetParams(W.Settings().DecayParams); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_CalcDecaySpectrum>(D).GetParams(W.Settings().DecayParams);
         auto t = std::make_unique<TGraphContourProcThread>(&W);
         t->SetDecaySpectrumParams(W.Settings().DecayParams);
         return t;
       }});
  // "Process again" runs the decay spectrum after the other pages, with the stored record.
  SetDecayRerunHook([](TForm_WekGraph& W) -> std::unique_ptr<TBaseProcThread> {
    auto t = std::make_unique<TGraphContourProcThread>(&W);
    t->SetDecaySpectrumParams(W.Settings().DecayParams);
    return t;
  });
  RegisterCurvesCalcDialog(
      pk_TrendAnalysis,
      {.Create = [](TForm_WekGraph& W, TCalcTarget* T) -> TForm_CalcBase* { return new TForm_CalcTrend(&W, T); },
       .Fill = [](TForm_WekGraph& W,
                  TForm_CalcBase& D) { as<TForm_CalcTrend>(D).SetParams(W.Settings().TrendParams.Flags); },
       .MakeThread = [](TForm_WekGraph& W, TForm_CalcBase& D) -> std::unique_ptr<TBaseProcThread> {
         as<TForm_CalcTrend>(D).GetParams(W.Settings().TrendParams.Flags);
         auto t = newThread(W);
         t->SetTrendParams(W.Settings().TrendParams);
         return t;
       }});
}

}  // namespace kelo
