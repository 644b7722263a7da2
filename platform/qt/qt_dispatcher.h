#pragma once
// Main-thread dispatcher for the Qt program: the pending-call queue of the
// platform layer, woken by a queued invocation on the application object.
#include "platform/dispatcher.h"

namespace kelo::platform {

class TQtDispatcher : public TQueueDispatcher {
 protected:
  void CallPending() override;
};

// Installs a process-wide TQtDispatcher (after QApplication exists) and marks
// the calling thread as the main thread; UninstallQtDispatcher restores the default.
void InstallQtDispatcher();
void UninstallQtDispatcher();

}  // namespace kelo::platform
