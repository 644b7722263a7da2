#pragma once
// When a modal window closes, the window that was active before it may be left without the
// activation (no window manager hands it back, or one hands it elsewhere): its commands and
// shortcuts would then stay dead until a click. This filter gives that window the activation
// and its focused widget back, unless something else became active meanwhile.
namespace kelo::platform {

// Installs the filter on the running QApplication (idempotent).
void InstallModalReturn();
void UninstallModalReturn();

}  // namespace kelo::platform
