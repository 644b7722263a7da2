#pragma once
// TGraphProcThread: the processing thread of a curves window. Its sources are
// the curves calculations use on the window's page of unprocessed curves
// (kind 0); every operation writes into the page of its own kind, made on
// first use, and re-uses the result curves of an earlier run (found by their
// reference stamp, the creation stamp of their source).
//
// The work of an operation goes into private twins of the result curves;
// the apply step hands the twins' points over to the result curves under the
// program-wide lock, so a page that repaints meanwhile never reads half-made
// data.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "curves_window/core/base_proc_thread.h"

namespace kelo {

class TCurveDataGraph;

// Result slots of the trend analysis (tag 0 of the result curves).
constexpr int32_t TrendSlotCount = 5;
// "Mean value", "Std deviation", "Minimum", "Maximum", "Close to mean".
extern const std::array<const char*, TrendSlotCount> TrendSlotNames;

extern const char* const SCurveInProcess;        // "Cannot continue. This curve is processed at the moment: "
extern const char* const SDomainNotSpecified;    // "For this type of processings the Domain ..."
extern const char* const SInvalidResultCurve;    // "Invalid curve encountered (probably less than 2 data points)"
extern const char* const STwoCurvesForComplex;   // "For making complex curves there should be at least two ..."
extern const char* const SComplexForScalar;      // "For making scalar curves at leat one complex curve is needed."
extern const char* const STwoCurvesForSplicing;  // "For splicing curves there should be at least two ..."
extern const char* const SEtcRealTimeOnly;       // "ETC processing only possible for real time response data"
extern const char* const SEtcPositiveSpectra;    // "ETC processing only possible for positive spectra."
// A trend over a single curve has no spread: no deviation curve is made.
extern const char* const STrendDeviationNeedsTwo;
// The value-axis legend of an n->1 result that is a ratio of like quantities.
extern const char* const SRatio;  // "Ratio"

// The processing kinds this thread runs.
bool IsCurveThreadOperation(int32_t Kind);

class TGraphProcThread : public TBaseProcThread {
 public:
  explicit TGraphProcThread(ICurvesProcHost* Owner);
  ~TGraphProcThread() override;

  void SetFormulaN1(std::unique_ptr<TNumParser> Parser, const TWekFormulaParamOrdiRec& Rec);  // 2
  // Operation 4, 5 or 17.
  void SetCombineParams(int32_t Operation, const TWekCombineParamRec& Rec);
  void SetSplicingParams(const TWekSplicingParamRec& Rec);  // 24
  // 23; without the mean value there is no close-to-mean curve either.
  void SetTrendParams(const TWekTrendParamRec& Rec);
  // Replaces the operation set and copies everything at once; takes the three
  // parsers over (any may be null).
  void SetAllParams(uint32_t Operations, const TWekProcParamRec& Proc, const TWekFormulaParamOrdiRec& NToN,
                    const TWekFormulaParamOrdiRec& NTo1, std::unique_ptr<TNumParser> ParserNToN,
                    std::unique_ptr<TNumParser> ParserNTo1, std::unique_ptr<TNumParser> ParserX,
                    const TWekTrendParamRec& Trend, const TWekNormParamRec& Norm,
                    const TWekSplicingParamRec& Splicing, const TWekCombineParamRec& Combine);

  const TWekTrendParamRec& TrendParams() const { return FTrend; }
  const TWekNormParamRec& NormParams() const { return FNormParams; }
  const std::vector<TCurveDataGraph*>& Sources() const { return FSources; }
  const std::vector<TCurveDataGraph*>& Results() const { return FResults; }

 protected:
  void PrepareOperation(int32_t Op) override;
  void RunOperation(int32_t Op) override;
  void ApplyOperation(int32_t Op) override;
  void DiscardResults(int32_t Op) override;
  void RunFinished() override;
  // The page takes the result x range as its x range while its flag bit 0 is set.
  void SyncResultXRange();

 private:
  ICurvesProcHost* host() const { return static_cast<ICurvesProcHost*>(Owner()); }
  void collectSources();
  bool findResultPage(int32_t Op, int32_t Variant);
  void addResult(TCurveDataGraph* Result);
  // A found result is checked and emptied; null: make one (then not checked).
  void takeFound(TCurveDataGraph* Found);
  TCurveDataGraph* newResult(const TCurveDataGraph& Source, const std::string& Name, int32_t Side);
  void inherit(TCurveDataGraph& Result, const TCurveDataGraph& Source);

  void preparePerCurve(int32_t Op);
  void prepareNTo1(int32_t Op);
  void followFormulaQuantity(TCurveDataGraph& Result);
  void preparePairs(int32_t Op);
  void prepareScalar(int32_t Op);
  void prepareTrend(int32_t Op);

  TCurveDataGraph& work(size_t I) { return *FWork[I]; }
  void runPerCurve(int32_t Op);
  void runNTo1();
  void runXAxis();
  void runCombine();
  void runMakeComplex();
  void runSmoothingResponse();
  void runFourierGeneral();
  void runEtc();
  void runMinPhase();
  void runGroupDelay(bool ContinuousPhase);
  void runNToN();
  void runMakeScalar();
  void runNormalization();
  void runFourierResponse();
  void runResampling();
  void runSmoothing();
  void runTrend();
  void runSplicing();
  // Resampling over the common or own ranges of Curves (the work twins).
  void resampleCurves(const std::vector<TCurveDataGraph*>& Curves, const struct TResamplingRec& Params,
                      bool RangeJustified);

  std::vector<TCurveDataGraph*> FSources;
  bool FSourcesCollected = false;
  ICurvesProcPage* FSourcePage = nullptr;
  ICurvesProcPage* FResultPage = nullptr;
  std::vector<TCurveDataGraph*> FResults;
  std::vector<std::unique_ptr<TCurveDataGraph>> FWork;
  std::vector<int32_t> FTrendSlots;  // the slot of each result of a trend run
  bool FDeviationLeftOut = false;    // asked for over a single curve
  TCurveDataGraph* FRefCurve = nullptr;  // normalization to a curve, marked busy while held

  std::unique_ptr<TNumParser> FParserN1;
  TWekFormulaParamOrdiRec FFormulaN1;
  TWekTrendParamRec FTrend;
  TWekCombineParamRec FCombine;
  TWekSplicingParamRec FSplicing;
};

// ---- helpers of the result hand-over (exposed for tests)

// A curve without points that carries Result's kind, data kind, units,
// parameters and texts: what an engine writing "into the result" reads of it.
std::unique_ptr<TCurveDataGraph> MakeWorkTwin(const TCurveDataGraph& Result);
// Hands Work's points and what the engines set (data kind, units, parameters,
// history, information, legend) over to Result, under the program-wide lock.
// Work is left with Result's old (empty) arrays.
void TakeWorkResult(TCurveDataGraph& Result, TCurveDataGraph& Work);

}  // namespace kelo
