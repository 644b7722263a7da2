// Built into the shared object only: its own copy of the foundation routines carries the
// plug-in's identity, not the program's.
#include "foundation/core/global.h"

namespace {

struct TPluginIdentity {
  TPluginIdentity() {
    kelo::ProgramIdentity().MakerWord = "Tumlex";
    kelo::ProgramIdentity().ProgramName = "KeloImport_Devices";
  }
} gPluginIdentity;

}  // namespace
