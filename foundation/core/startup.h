#pragma once
// Ordered start-up and shut-down of the program's units.
//
// Each unit registers an init and a done step under a stage; FoundationStartup
// runs the init steps by stage (and, within a stage, in registration order),
// FoundationShutdown runs the done steps of the units that were started, in
// the reverse order. Every step runs at most once per process however often
// these are called. A unit registered after start-up has run is started at once.
#include <cstdint>
#include <functional>
#include <string>

namespace kelo {

enum class TStartupStage : int32_t {
  Core = 1,            // identifiers, number format, memory limit, editor font, lock, constants
  PhysicalUnits = 2,   // quantity kinds (nothing to do today)
  UserInterface = 3,   // screen resolution, UI services (the Qt layer registers here)
  Transforms = 4,      // window and transform constants
  Acoustics = 5,       // air constants and reference levels
  DataTransfer = 6,    // clipboard format "KELO_Clipboard_Data_Stream"
  Formula = 7,         // global list of named formula constants
  CurvesClipboard = 8, // the global curves-copy object
  Program = 9,         // anything of the program itself
};

// Registers a unit; a second registration under the same name is ignored and
// answers false. Either step may be empty.
bool RegisterStartupUnit(TStartupStage stage, const std::string& name, std::function<void()> init,
                         std::function<void()> done);

// Runs every pending init step (once). Returns the identifier seed taken by the core step.
uint64_t FoundationStartup();
// Runs the done steps of the started units in reverse order (once each).
void FoundationShutdown();
bool FoundationStarted();
// The seed drawn from the clock by the core step (0 before start-up).
uint64_t StartupIdSeed();
// Whether the named unit's init step has run and its done step has not.
bool StartupUnitActive(const std::string& name);

}  // namespace kelo
