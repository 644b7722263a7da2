#pragma once
// Shared pieces of the document-window tests: a concrete window that records
// what the base tells it, a processing thread that keeps calling into the main
// thread, and a fixture that records the main window's messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/docwin/wek_base.h"
#include "app/prefs/genprefs.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "platform/dispatcher.h"
#include "platform/main_window_sink.h"

namespace kelo::testing {

using TEventLog = std::shared_ptr<std::vector<std::string>>;

class TTestWindow : public TForm_Wek_Base {
 public:
  TTestWindow(int32_t Kind, TEventLog Log = nullptr) : TForm_Wek_Base(nullptr, cm_Ready, Kind), FLog(std::move(Log)) {}
  ~TTestWindow() override {
    StopProcThread();
    if (FLog) FLog->push_back("window freed");
  }
  void SetStatusText(const std::string& Text, bool) override { Status.push_back(Text); }
  void SetProgress(int32_t Percent) override { Progress = Percent; }
  bool GetActiveProcPage(uint32_t Kinds) override { return (Kinds >> ShownPage) & 1u; }
  TQGraph_Base* GetGraphControl() override { return Graph; }

  std::vector<std::string> Status;
  int32_t Progress = -1;
  int32_t ShownPage = 0;
  TQGraph_Base* Graph = nullptr;

 private:
  TEventLog FLog;
};

// Calls into the window from the worker until it is told to stop.
class TSyncThread : public TMyThread {
 public:
  TSyncThread(TTestWindow* Window, TEventLog Log, bool Endless = true)
      : FWindow(Window), FLog(std::move(Log)), FEndless(Endless) {}
  ~TSyncThread() override {
    Terminate();
    WaitFor();
    if (FLog) FLog->push_back("thread freed");
  }

 protected:
  void Execute() override {
    int32_t n = 0;
    do {
      Synchronize([this, n] { FWindow->SetProgress(n); });
      ++n;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (FEndless && !Terminated());
  }

 private:
  TTestWindow* FWindow;
  TEventLog FLog;
  bool FEndless;
};

class DocWinTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    InitGeneralPrefs();
    platform::SetMainWindowSink(&Sink);
  }
  void TearDown() override {
    Pump();
    platform::SetMainWindowSink(nullptr);
    InitGeneralPrefs();
    ControlsTest::TearDown();
  }
  // Runs pending main-thread calls, events and deferred deletions.
  static void Pump() {
    platform::ProcessPendingCalls();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Pumps until Done answers true (false after 10 s).
  static bool PumpUntil(const std::function<bool()>& Done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  using TMessage = platform::TRecordingMainWindowSink::TMessage;
  std::vector<TMessage> Messages(uint32_t Msg) const {
    std::vector<TMessage> r;
    for (const TMessage& m : Sink.Messages)
      if (m.Msg == Msg) r.push_back(m);
    return r;
  }
  platform::TRecordingMainWindowSink Sink;
};

}  // namespace kelo::testing
