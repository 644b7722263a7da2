#pragma once
// One QApplication for the fuzz targets and benchmarks that need widgets: off-screen
// unless a platform is set, created on first use, with an optional set-up run once.
#include <QApplication>
#include <cstdlib>

namespace kelo {

template <typename Setup>
QApplication& OffscreenApp(Setup&& AfterCreate) {
  static QApplication* app = [&] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kelo";
    static char* argv[] = {name, nullptr};
    auto* created = new QApplication(argc, argv);
    AfterCreate();
    return created;
  }();
  return *app;
}

inline QApplication& OffscreenApp() {
  return OffscreenApp([] {});
}

}  // namespace kelo
