#pragma once
// Installs the Qt platform services (message boxes and key state, the Escape
// filter, the main-thread dispatcher). Call once after QApplication exists.
namespace kelo::platform {

class TQtUIServices;

void InstallQtPlatform();
void UninstallQtPlatform();
// The installed services (nullptr before InstallQtPlatform).
TQtUIServices* QtUIServices();

}  // namespace kelo::platform
