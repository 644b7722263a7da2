#pragma once
// TThreadCreateCurve: fills a curve of a curves window's page of unprocessed
// curves from the formula system of its creation descriptor, one point per
// sample of the descriptor's x range. The window has stored the descriptor in
// the curve and sized it; the thread reads it back, evaluates in the worker
// into a private twin and hands the points over on the main thread, so the
// graph never draws a half-made curve and a failed run leaves the curve as
// it was.
#include <cstdint>
#include <memory>

#include "proc_core/core/create_descriptors.h"
#include "proc_core/core/create_thread_base.h"

namespace kelo {

class TCurveDataGraph;

class TThreadCreateCurve : public TThreadCreateBase {
 public:
  // TargetStamp: the stamp of the curve on the window's main page.
  TThreadCreateCurve(ICurvesProcHost* Owner, int64_t TargetStamp);
  ~TThreadCreateCurve() override;
  TCurveDataGraph* Target() const { return FTarget; }

 protected:
  void PrepareOperation(int32_t Op) override;
  void Compute() override;
  void ApplyOperation(int32_t Op) override;
  void RunFinished() override;

 private:
  ICurvesProcHost* host() const { return static_cast<ICurvesProcHost*>(Owner()); }
  int64_t FStamp;
  ICurvesProcPage* FPage = nullptr;
  TCurveDataGraph* FTarget = nullptr;
  std::unique_ptr<TCurveDataGraph> FWork;
  TWekCreateCurveObject FDesc;
};

}  // namespace kelo
