#pragma once
// The program's main window for the project- and form-file fuzz target and its
// seeds: every window kind, the project tree and the view tabs, without
// message boxes or dialogs (errors only leave the project as it was).
#include <QApplication>
#include <string>
#include <vector>

#include "app/docwin/calcbase.h"
#include "app/main/mainform.h"
#include "app/start/program.h"
#include "foundation/stream/streamer.h"
#include "platform/qt/offscreen_app.h"

namespace kelo::fuzz {

inline void EnsureProjectFuzzApp() {
  OffscreenApp([] { InitKeloShellUnits(); });
}

class TFuzzMain : public TForm_WekMain {
 public:
  // Posted messages would pile up without an event loop.
  void PostMainMessage(uint32_t, int64_t, int64_t) override {}
  std::string PromptFormOpenName(const std::string&, const std::string&) override { return {}; }
  std::string PromptFormSaveName(const std::string&, const std::string&) override { return {}; }
};

}  // namespace kelo::fuzz
