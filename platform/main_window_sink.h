#pragma once
// Requests that graphs and other controls send to the main window. The main
// window installs its sink when it has a window; without one the requests are
// dropped (as messages to a window that does not exist). Tests install
// TRecordingMainWindowSink.
#include <cstdint>
#include <vector>

namespace kelo::platform {

// Message numbers of the main window.
enum : uint32_t {
  wm_MainModified = 0x9801,    // sent; wParam 2: a graph was changed, 0: styles were applied
  wm_GraphImportHere = 0x880A,  // posted; wParam drop area (6 none), lParam graph id
  wm_GraphPasteHere = 0x880B,
  wm_GraphExport = 0x880C,      // wParam 0
};

class IMainWindowSink {
 public:
  virtual ~IMainWindowSink() = default;
  // Handled before the call returns.
  virtual void SendMessage(uint32_t Msg, int64_t WParam, int64_t LParam) = 0;
  // Handled later, in the main window's event loop.
  virtual void PostMessage(uint32_t Msg, int64_t WParam, int64_t LParam) = 0;
};

// The installed sink, or null while there is no main window.
IMainWindowSink* MainWindowSink();
// Installs Sink (not owned); nullptr removes it.
void SetMainWindowSink(IMainWindowSink* Sink);

// Keeps every request in order.
class TRecordingMainWindowSink : public IMainWindowSink {
 public:
  struct TMessage {
    uint32_t Msg = 0;
    int64_t WParam = 0;
    int64_t LParam = 0;
    bool Posted = false;
    friend bool operator==(const TMessage&, const TMessage&) = default;
  };
  void SendMessage(uint32_t Msg, int64_t WParam, int64_t LParam) override {
    Messages.push_back({Msg, WParam, LParam, false});
  }
  void PostMessage(uint32_t Msg, int64_t WParam, int64_t LParam) override {
    Messages.push_back({Msg, WParam, LParam, true});
  }
  int Count(uint32_t Msg) const {
    int n = 0;
    for (const TMessage& m : Messages) n += m.Msg == Msg;
    return n;
  }
  std::vector<TMessage> Messages;
};

// Installs a sink for a scope and puts the previous one back.
class TMainWindowSinkScope {
 public:
  explicit TMainWindowSinkScope(IMainWindowSink* Sink) : previous_(MainWindowSink()) { SetMainWindowSink(Sink); }
  ~TMainWindowSinkScope() { SetMainWindowSink(previous_); }
  TMainWindowSinkScope(const TMainWindowSinkScope&) = delete;
  TMainWindowSinkScope& operator=(const TMainWindowSinkScope&) = delete;

 private:
  IMainWindowSink* previous_;
};

}  // namespace kelo::platform
