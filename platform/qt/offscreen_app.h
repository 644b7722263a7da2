#pragma once
// One QApplication for the fuzz targets and benchmarks that need widgets: off-screen
// unless a platform is set, created on first use, with an optional set-up run once.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelo {

namespace detail {

// Without a runtime folder Qt makes one of its own in the temporary folder and
// leaves it there: such processes get a private one that goes when they end.
inline void UsePrivateRuntimeDir() {
  if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelo-runtime-XXXXXX";
    return mkdtemp(name.data()) != nullptr ? name : std::string();
  }();
  if (dir.empty()) return;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
}

}  // namespace detail

template <typename Setup>
QApplication& OffscreenApp(Setup&& AfterCreate) {
  static QApplication* app = [&] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    detail::UsePrivateRuntimeDir();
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
