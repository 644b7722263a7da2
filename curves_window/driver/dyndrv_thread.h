#pragma once
// TDynDrvThread: the fitting thread of a driver-parameter window. The window
// owns one for its whole life. The thread sleeps while idle; once started it
// refines the ticked parameters by the least-squares fit of TDynDrvFitter
// until the fit has converged, Stop, an error or Quit, and hands every
// improvement to the window on the main thread. The window learns that a run
// has ended by the idle notice. A run is deterministic: the same job gives
// the same values.
//
// The job (curve, record, vary set) is set and the start values are estimated
// on the main thread while the thread is idle; Start samples the curve there
// too, so that the worker never reads the curve. A notice that arrives after
// Stop, a newer Start or Quit is dropped on the main thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "curves_window/driver/dyndrv_fit.h"
#include "curves_window/driver/dyndrv_params.h"
#include "foundation/core/thread.h"

namespace kelo {

class TCurveDataBase;

// What the thread tells its window (always on the main thread).
class IDynDrvThreadOwner {
 public:
  virtual ~IDynDrvThreadOwner() = default;
  // A run found better values: Params() holds them.
  virtual void DynDrvImproved() = 0;
  // A run has ended (ErrorText() says why when it failed).
  virtual void DynDrvIdle() = 0;
};

class TDynDrvThread : public TMyThread {
 public:
  enum TState : int32_t { ds_Idle = 0, ds_Running = 1, ds_Terminating = 3 };

  explicit TDynDrvThread(IDynDrvThreadOwner* Owner);
  // Quits and waits for the worker (serving its main-thread calls meanwhile).
  ~TDynDrvThread() override;

  // Main thread, while idle. The curve is not owned and must stay until the
  // next SetJob or the end of the run.
  void SetJob(const TCurveDataBase* Curve, const TDynDrvParams& P, uint16_t VarySet);
  // Fills the missing values of the job's record from the curve; raises the
  // estimation's errors.
  void EstimateStartValues();
  // Main thread: samples the curve and starts a run (nothing while one runs).
  void Start();
  // The worker finishes the step in hand and goes idle.
  void Stop();
  // Ends the worker.
  void Quit();

  bool IsRunning() const { return State_.load() == ds_Running; }
  int32_t State() const { return State_.load(); }
  bool HasNoError() const;
  std::string ErrorText() const;
  // The job's record: the estimated values before a run, the best values in it.
  TDynDrvParams Params() const;
  // Whether the last run ended because the fit had converged (not by Stop or
  // an error), and the rms of its relative deviation then.
  bool Converged() const;
  double FitError() const;
  // The last run's resonance was held at the data's lowest frequency (TDynDrvFitter::ResonanceAtLowerBandEnd).
  bool ResonanceAtLowerBandEnd() const;
  // Improvements handed to the window so far (tests and the benchmark).
  uint64_t ImprovementCount() const { return Improvements_.load(); }

 protected:
  void Execute() override;

 private:
  void runPass(uint64_t Generation);
  bool current(uint64_t Generation) const;

  IDynDrvThreadOwner* Owner_;
  mutable std::mutex Mutex_;
  std::condition_variable Wake_;
  std::atomic<int32_t> State_{ds_Idle};
  std::atomic<uint64_t> Generation_{0};
  std::atomic<uint64_t> Improvements_{0};
  // Guarded by Mutex_:
  const TCurveDataBase* Curve_ = nullptr;
  TDynDrvParams Params_{};
  uint16_t VarySet_ = 0;
  TDynDrvFitData Data_;
  std::string ErrorText_;
  bool Converged_ = false;
  double FitError_ = 0.0;
  bool AtLowerBandEnd_ = false;
  bool IdlePending_ = false;
};

}  // namespace kelo
