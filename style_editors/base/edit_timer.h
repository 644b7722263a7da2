#pragma once
// The single-shot timer of the live-applying editors (500 ms after a spin step,
// 1000 ms after typing), behind an interface so that tests drive time themselves.
#include <functional>
#include <memory>

class QObject;

namespace kelo {

class IEditTimer {
 public:
  virtual ~IEditTimer() = default;
  // (Re)starts the timer; Interval in milliseconds.
  virtual void Start(int Interval) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
  // Called once when a started timer runs out (not after Stop).
  std::function<void()> OnTimeout;
};

// The program's timer: a single-shot QTimer owned by Parent's lifetime.
std::unique_ptr<IEditTimer> CreateQtEditTimer(QObject* Parent);

// A timer that runs out only when told: for tests.
class TManualEditTimer : public IEditTimer {
 public:
  void Start(int Interval) override {
    Active = true;
    LastInterval = Interval;
    ++Starts;
  }
  void Stop() override { Active = false; }
  bool IsActive() const override { return Active; }
  // Runs out now when started.
  void Fire() {
    if (!Active) return;
    Active = false;
    if (OnTimeout) OnTimeout();
  }
  bool Active = false;
  int LastInterval = 0;
  int Starts = 0;
};

}  // namespace kelo
