// Settings files edited by hand or by other programs.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/files/settings_check.h"
#include "fuzz/fuzz_tempfile.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // The check at the start and the text it leaves must agree on what is sound.
  std::string clean;
  IniTextDamage(std::string_view(reinterpret_cast<const char*>(data), size), &clean);
  if (!IniTextDamage(clean).empty()) __builtin_trap();
  const std::string& path = fuzz::WriteTempFile("ini", data, size);
  try {
    TIniFile ini(path);
    std::vector<std::string> sections, keys, lines;
    ini.ReadSections(sections);
    for (size_t i = 0; i < sections.size() && i < 8; ++i) {
      ini.ReadSection(sections[i], keys);
      ini.ReadSectionValues(sections[i], lines);
      for (size_t k = 0; k < keys.size() && k < 8; ++k) {
        ini.ReadInteger(sections[i], keys[k], 0);
        ini.ReadInt64(sections[i], keys[k], 0);
        ini.ReadFloat(sections[i], keys[k], 0.0);
        ini.ReadBool(sections[i], keys[k], false);
      }
    }
    ini.WriteString("Program", "Key", "a=b;c");
    ini.ReadString("Program", "Key", "");
  } catch (const Exception&) {
  }
  return 0;
}
