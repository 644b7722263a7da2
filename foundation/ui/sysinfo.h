#pragma once
// Version and system texts for the About box and bug reports.
#include <string>

namespace kelo {

// The operating system and its version, e.g. "Debian GNU/Linux 12 (bookworm)
// (Linux 6.1.0)"; "(unknown)" when it cannot be read. (The name is kept from
// the program's other platforms.)
std::string GetWindowsVersionText();
// The memory text is GetMemoryStatusText of foundation/core/utils.h.
// Program, version, system and memory lines for a bug report; names the
// project only.
std::string GetSystemInfoText();

}  // namespace kelo
