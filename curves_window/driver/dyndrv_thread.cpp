/*
 * Runs the driver-parameter fit on a worker thread and passes its results to the owner on the main
 * thread. A job flows from SetJob through the optional estimate into Start, which samples the
 * curve; Execute then picks the run up and runPass steps the fitter. State_, Generation_ and
 * IdlePending_ carry control between the threads: the state says what to do, the generation which
 * run a result belongs to, and the flag that an end is still to be reported. Mutex_ guards the job
 * and the results, and is released before each call to the owner.
 */
#include "curves_window/driver/dyndrv_thread.h"

#include "curves_window/driver/dyndrv_estimate.h"

namespace kelo {

TDynDrvThread::TDynDrvThread(IDynDrvThreadOwner* Owner) : Owner_(Owner) {}

TDynDrvThread::~TDynDrvThread() {
  // Quit comes before WaitFor because a worker asleep on Wake_ has to be woken to see the end.
  // Waiting here keeps the members alive until Execute has returned.
  Quit();
  Terminate();
  WaitFor();
}

void TDynDrvThread::SetJob(const TCurveDataBase* Curve, const TDynDrvParams& P, uint16_t VarySet) {
  std::lock_guard<std::mutex> l(Mutex_);
  Curve_ = Curve;
  Params_ = P;
  VarySet_ = VarySet;
  // A new job has not converged yet (an estimate alone never does).
  Converged_ = false;
  FitError_ = 0.0;
  AtLowerBandEnd_ = false;
}

void TDynDrvThread::EstimateStartValues() {
  std::lock_guard<std::mutex> l(Mutex_);
  // Works in place on Params_, so an estimate that throws can leave some values already filled in.
  if (Curve_) EstimateDynDrvStartValues(*Curve_, Params_);
}

void TDynDrvThread::Start() {
  {
    std::lock_guard<std::mutex> l(Mutex_);
    // Also refuses after Quit: nothing here leads out of ds_Terminating.
    if (State_.load() != ds_Idle) return;
    Data_ = Curve_ ? PrepareDynDrvFitData(*Curve_) : TDynDrvFitData{};
    ErrorText_.clear();
    Converged_ = false;
    FitError_ = 0.0;
    AtLowerBandEnd_ = false;
    IdlePending_ = false;
    // Tells a restarted run from the one before. If run 1 is stopped and run 2 started during a
    // step, the state reads ds_Running again, but current(1) is false and the old pass gives up.
    ++Generation_;
    State_.store(ds_Running);
  }
  Wake_.notify_all();
  TMyThread::Start();
}

void TDynDrvThread::Stop() {
  {
    std::lock_guard<std::mutex> l(Mutex_);
    if (State_.load() == ds_Running) {
      State_.store(ds_Idle);
      // The run ends here, whether or not the worker has taken it up yet.
      IdlePending_ = true;
    }
  }
  Wake_.notify_all();
}

void TDynDrvThread::Quit() {
  {
    std::lock_guard<std::mutex> l(Mutex_);
    State_.store(ds_Terminating);
  }
  Wake_.notify_all();
}

bool TDynDrvThread::HasNoError() const {
  std::lock_guard<std::mutex> l(Mutex_);
  return ErrorText_.empty();
}

std::string TDynDrvThread::ErrorText() const {
  std::lock_guard<std::mutex> l(Mutex_);
  return ErrorText_;
}

TDynDrvParams TDynDrvThread::Params() const {
  std::lock_guard<std::mutex> l(Mutex_);
  return Params_;
}

bool TDynDrvThread::Converged() const {
  std::lock_guard<std::mutex> l(Mutex_);
  return Converged_;
}

double TDynDrvThread::FitError() const {
  std::lock_guard<std::mutex> l(Mutex_);
  return FitError_;
}

bool TDynDrvThread::ResonanceAtLowerBandEnd() const {
  std::lock_guard<std::mutex> l(Mutex_);
  return AtLowerBandEnd_;
}

bool TDynDrvThread::current(uint64_t Generation) const {
  return State_.load() == ds_Running && Generation_.load() == Generation && !Terminated();
}

void TDynDrvThread::Execute() {
  std::unique_lock<std::mutex> lk(Mutex_);
  for (;;) {
    const int32_t state = State_.load();
    if (state == ds_Terminating || Terminated()) return;
    if (state == ds_Running) {
      const uint64_t generation = Generation_.load();
      // runPass locks Mutex_ itself, and the mutex is not recursive.
      lk.unlock();
      runPass(generation);
      lk.lock();
    } else if (IdlePending_) {
      IdlePending_ = false;
      lk.unlock();
      // Dropped when a new run or the end came first.
      Synchronize([this] {
        if (State_.load() == ds_Idle) Owner_->DynDrvIdle();
      });
      lk.lock();
    } else {
      Wake_.wait(lk);
    }
  }
}

void TDynDrvThread::runPass(uint64_t Generation) {
  TDynDrvParams params;
  uint16_t vary = 0;
  TDynDrvFitData data;
  {
    std::lock_guard<std::mutex> l(Mutex_);
    if (!current(Generation)) return;
    params = Params_;
    vary = VarySet_;
    data = Data_;
  }
  std::string error;
  bool converged = false;
  double fitError = 0.0;
  bool atLowerEnd = false;
  try {
    TDynDrvFitter fit(params, vary, data);
    while (!fit.Done() && current(Generation)) {
      if (!fit.Step()) continue;
      if (!current(Generation)) break;
      // Stored only when shown, so that Params() after a stop is what the owner saw last.
      Synchronize([this, Generation, found = fit.Params()] {
        {
          std::lock_guard<std::mutex> l(Mutex_);
          // Checked again on the main thread, as a Stop or a new Start may have come while the
          // call was waiting.
          if (!current(Generation)) return;
          Params_ = found;
        }
        ++Improvements_;
        Owner_->DynDrvImproved();
      });
    }
    converged = fit.Done() && current(Generation);
    fitError = fit.Error();
    atLowerEnd = fit.ResonanceAtLowerBandEnd();
  } catch (const std::exception& E) {
    error = E.what();
    // HasNoError takes an empty text as success.
    if (error.empty()) error = "Unknown error";
  }
  std::lock_guard<std::mutex> l(Mutex_);
  if (Generation_.load() != Generation || State_.load() == ds_Terminating) return;
  // Stored before the state check, so a run that failed while being stopped still leaves its text.
  if (!error.empty()) ErrorText_ = error;
  // A run stopped meanwhile has already been ended by Stop.
  if (State_.load() != ds_Running) return;
  Converged_ = converged && error.empty();
  FitError_ = fitError;
  AtLowerBandEnd_ = atLowerEnd && error.empty();
  State_.store(ds_Idle);
  IdlePending_ = true;
}

}  // namespace kelo
