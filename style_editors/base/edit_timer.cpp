/*
 * Runs the edit delay on a single-shot QTimer created as a child of Parent and forwards its
 * timeout to OnTimeout when a handler is set.
 */
#include "style_editors/base/edit_timer.h"

#include <QPointer>
#include <QTimer>

namespace kelo {

namespace {

class TQtEditTimer : public IEditTimer {
 public:
  explicit TQtEditTimer(QObject* Parent) : Timer_(new QTimer(Parent)) {
    Timer_->setSingleShot(true);
    QObject::connect(Timer_, &QTimer::timeout, Timer_, [this] {
      if (OnTimeout) OnTimeout();
    });
  }
  ~TQtEditTimer() override {
    if (Timer_) Timer_->stop();
    delete Timer_.data();
  }
  void Start(int Interval) override {
    if (Timer_) Timer_->start(Interval);
  }
  void Stop() override {
    if (Timer_) Timer_->stop();
  }
  bool IsActive() const override { return Timer_ && Timer_->isActive(); }

 private:
  // Turns null if Parent deletes its child first; Start and Stop then do nothing and IsActive is
  // false.
  QPointer<QTimer> Timer_;
};

}  // namespace

std::unique_ptr<IEditTimer> CreateQtEditTimer(QObject* Parent) { return std::make_unique<TQtEditTimer>(Parent); }

}  // namespace kelo
