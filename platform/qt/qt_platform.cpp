/*
 * Connects the platform layer to Qt and disconnects it again; repeated installs reuse the one
 * services object.
 */
#include "platform/qt/qt_platform.h"

#include "platform/qt/modal_return.h"
#include "platform/qt/paste_guard.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/qt/qt_ui_services.h"

namespace kelo::platform {

namespace {
TQtUIServices* g_services = nullptr;
}

void InstallQtPlatform() {
  if (!g_services) {
    g_services = new TQtUIServices;
    g_services->InstallEventFilter();
  }
  SetUIServices(g_services);
  InstallQtDispatcher();
  InstallModalReturn();
  InstallPasteGuard();
}

void UninstallQtPlatform() {
  // Has to come before the delete below, as the platform layer was given this very pointer.
  SetUIServices(nullptr);
  UninstallQtDispatcher();
  UninstallModalReturn();
  UninstallPasteGuard();
  delete g_services;
  g_services = nullptr;
}

TQtUIServices* QtUIServices() { return g_services; }

}  // namespace kelo::platform
