#include "platform/qt/qt_dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kelo::platform {

void TQtDispatcher::CallPending() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // the queue is still pumped by waiting callers
  QMetaObject::invokeMethod(app, [this] { ProcessPendingCalls(); }, Qt::QueuedConnection);
}

namespace {
TQtDispatcher* g_dispatcher = nullptr;
}

void InstallQtDispatcher() {
  SetMainThread();
  if (!g_dispatcher) g_dispatcher = new TQtDispatcher;
  SetMainThreadDispatcher(g_dispatcher);
}

void UninstallQtDispatcher() {
  SetMainThreadDispatcher(nullptr);
  // Queued invocations may still name it: it stays alive for the process.
}

}  // namespace kelo::platform
