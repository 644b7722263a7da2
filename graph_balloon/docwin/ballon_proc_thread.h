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
#include "graph_contour/docwin/contour_proc_thread.h"

namespace kelo {

class TForm_BallonGraph;
struct TBallonDerivedData;
class TCurveDataListGraph;
class TForm_WekBallon;
class TNumParser;

// SetAllOperations takes the parser of the coordinates formula (26) as its own.
class TBallonProcThread : public TContourListThread {
 public:
  explicit TBallonProcThread(TForm_WekBallon* Window);
  ~TBallonProcThread() override;

  // Takes the parser over and adds operation 26.
  void SetCoordinatesFormula(std::unique_ptr<TNumParser> Parser);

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
  std::unique_ptr<TBallonDerivedData> FDerived;  // made from FWork by the worker

  void runOperation(int32_t Op);
};

// Makes the balloon window's processing run through TBallonProcThread (the
// window's thread maker and its log-resampling-and-smoothing dialog).
void InstallBallonProcessing();

}  // namespace kelo
