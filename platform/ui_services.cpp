/*
 * Holds one process-wide atomic pointer to the installed services and answers with a static
 * headless object while that pointer is null.
 */
#include "platform/ui_services.h"

#include <atomic>

namespace kelo::platform {

namespace {
THeadlessUIServices g_headless;
std::atomic<IUIServices*> g_services{nullptr};
}  // namespace

IUIServices& UIServices() {
  IUIServices* s = g_services.load();
  return s ? *s : g_headless;
}

// A reference obtained from UIServices earlier keeps naming the previous object.
void SetUIServices(IUIServices* services) { g_services.store(services); }

int THeadlessUIServices::MessageDlg(const std::string&, TMsgDlgType, int, int defaultButton) {
  return defaultButton;
}
bool THeadlessUIServices::IsKeyDown(TKey) { return false; }
bool THeadlessUIServices::IsEscapePressed() { return false; }
void THeadlessUIServices::ClearEscape() {}

}  // namespace kelo::platform
