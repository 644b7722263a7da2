#pragma once
// The program's entry: identity, application set-up, the shell's start-up
// registrations, the main window and its message loop, and the teardown order.
#include <string>
#include <vector>

namespace kelo {

class TForm_WekMain;

// What runs before the main window exists (after QApplication): program
// identity, numbers with ".", the platform services, the graph framework,
// processing and import defaults, and the window makers of every kind. Runs once.
void StartKeloShell();
// The part of StartKeloShell that needs no platform services (fuzz targets and
// tools use it alone): graph framework, defaults, window makers. Runs once.
void InitKeloShellUnits();
// The main window for the command-line parameters Params (program name left out).
TForm_WekMain* CreateMainWindow(const std::vector<std::string>& Params);
// The whole program: returns the exit code.
int RunKelo(int argc, char** argv);

}  // namespace kelo
