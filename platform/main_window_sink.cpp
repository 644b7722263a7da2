/*
 * Keeps the one process-wide sink pointer, atomic so that threads read it whole.
 */
#include "platform/main_window_sink.h"

#include <atomic>

namespace kelo::platform {

namespace {
std::atomic<IMainWindowSink*> installed{nullptr};
}

IMainWindowSink* MainWindowSink() { return installed.load(); }
void SetMainWindowSink(IMainWindowSink* Sink) { installed.store(Sink); }

}  // namespace kelo::platform
