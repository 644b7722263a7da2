#pragma once
// One QApplication per test program, started under a German locale when the
// system has one, so that tests also see what a comma locale would break.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <string>

namespace kelo::testing {

inline bool GermanLocaleAvailable() {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  std::setlocale(LC_ALL, saved.c_str());
  return ok;
}

inline QApplication& TestApp() {
  static QApplication* app = [] {
    if (GermanLocaleAvailable()) setenv("LC_ALL", "de_DE.UTF-8", 1);
    static int argc = 1;
    static char name[] = "kelo_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace kelo::testing
