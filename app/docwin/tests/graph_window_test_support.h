#pragma once
// Shared pieces of the tests of the document windows with graphs (curves,
// contour and balloon windows): the start-up their graphs and processing
// need, and a wait for the window's processing thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <thread>

#include "app/docwin/wek_base.h"
#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "foundation/ui/tests/dialogs_test_support.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_startup.h"
#include "platform/dispatcher.h"

namespace kelo::testing {

class GraphWindowTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    InitGraphFramework();
    InstallXAxisFactory();
    InitProcPreferences();
    InitGeneralPrefs();
  }
  // Serves the thread's main-thread calls and the events until the window's
  // thread has ended (some seconds at the most), then once more.
  static void WaitIdle(TForm_Wek_Base& W, int MaxWaits = 5000) {
    for (int i = 0; i < MaxWaits && W.IsThreadRunning(); ++i) {
      platform::ProcessPendingCalls();
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::ProcessPendingCalls();
    QApplication::processEvents();
  }
};

}  // namespace kelo::testing
