#pragma once
// The program's entry: identity, application set-up, the shell's start-up
// registrations, the main window and its message loop, and the teardown order.
#include <functional>
#include <string>
#include <vector>

class QIcon;

namespace kelo {

class TForm_WekMain;

// The program's icon at the usual sizes, for every window.
QIcon KeloIcon();

// What runs before the main window exists (after QApplication): program
// identity, numbers with ".", the platform services, the graph framework,
// processing and import defaults, and the window makers of every kind. Runs once.
void StartKeloShell();
// The part of StartKeloShell that needs no platform services (fuzz targets and
// tools use it alone): graph framework, defaults, window makers. Runs once.
void InitKeloShellUnits();
// The main window for the command-line parameters Params (program name left out).
TForm_WekMain* CreateMainWindow(const std::vector<std::string>& Params);
// What the copy-data socket does with a text an outside program handed over: it goes
// straight into graphs of Main; a text that fails to import is reported to the user
// (the sender was released before).
std::function<void(const std::string&)> CopyDataTextHandler(TForm_WekMain* Main);
// The command line before any window: a request for help, options the program
// does not know (Qt's own are taken out before), and the parameters that go on
// (file names made absolute against StartDir, known switches as typed).
struct TKeloCommandLine {
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Unknown;
  std::vector<std::string> Params;
};
TKeloCommandLine ParseKeloCommandLine(const std::vector<std::string>& Args, const std::string& StartDir);
// What "kelo --help" prints.
std::string KeloUsageText();
// The whole program: returns the exit code.
int RunKelo(int argc, char** argv);

}  // namespace kelo
