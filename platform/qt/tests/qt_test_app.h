#pragma once
// One QApplication per test program, started under a German locale when the
// system has one, so that tests also see what a comma locale would break.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelo::testing {

inline bool GermanLocaleAvailable() {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  std::setlocale(LC_ALL, saved.c_str());
  return ok;
}

// Settings written by the tests (recent lists, dialog pages) go to a private
// folder that is removed at exit, never into the user's own settings.
inline void UsePrivateConfigFolder() {
  static std::string dir = [] {
    char templ[] = "/tmp/kelo-test-config-XXXXXX";
    const char* made = mkdtemp(templ);
    return std::string(made ? made : "");
  }();
  if (dir.empty()) return;
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
}

inline QApplication& TestApp() {
  static QApplication* app = [] {
    UsePrivateConfigFolder();
    if (GermanLocaleAvailable()) setenv("LC_ALL", "de_DE.UTF-8", 1);
    static int argc = 1;
    static char name[] = "kelo_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace kelo::testing
