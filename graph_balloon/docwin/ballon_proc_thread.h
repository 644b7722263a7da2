#pragma once
// TBallonProcThread: the processing thread of a balloon window. Its source is
// the balloon of the window's Original page; every operation writes into the
// page of its own kind (made on first use) as many curves as the source, each
// keeping its source curve's measuring position. The operations are those of
// the contour windows' work table, run on a copy of the balloon list; the
// result is made aside and handed to the page whole.
//
//   auto t = std::make_unique<TBallonProcThread>(&window);
//   t->AddOperation(pk_SmoothingResponse);
//   window.StartProcThread(std::move(t));
#include <cstdint>
#include <memory>

#include "app/docwin/winblock.h"
#include "curves_window/core/base_proc_thread.h"

namespace kelo {

class TForm_BallonGraph;
class TCurveDataListGraph;
class TForm_WekBallon;
class TNumParser;

class TBallonProcThread : public TBaseProcThread {
 public:
  explicit TBallonProcThread(TForm_WekBallon* Window);
  ~TBallonProcThread() override;

  // Takes the parser over and adds operation 26.
  void SetCoordinatesFormula(std::unique_ptr<TNumParser> Parser);
  // Replaces the operation set, copies the records and takes the parsers over (any may be null).
  void SetAllParams(uint32_t Operations, const TWekProcParamRec& Proc, const TWekFormulaParamOrdiRec& Formula,
                    std::unique_ptr<TNumParser> Ordinate, std::unique_ptr<TNumParser> Coordinates,
                    std::unique_ptr<TNumParser> Abscissa, const TWekNormParamRec& Norm);

 protected:
  void ProcessJob() override;
  void PrepareRun() override;
  void PrepareOperation(int32_t Op) override;
  void RunOperation(int32_t Op) override;
  void ApplyOperation(int32_t Op) override;
  void DiscardResults(int32_t Op) override;

 private:
  TForm_WekBallon* FWindow;
  TForm_BallonGraph* FResultForm = nullptr;
  bool FSourceValid = false;
  std::unique_ptr<TCurveDataListGraph> FSource;  // the Original page's balloon, copied before the first step
  std::unique_ptr<TCurveDataListGraph> FWork;
  std::unique_ptr<TNumParser> FParserCoord;
};

// Makes the balloon window's processing run through TBallonProcThread (the
// window's thread maker and its log-resampling-and-smoothing dialog).
void InstallBallonProcessing();

}  // namespace kelo
