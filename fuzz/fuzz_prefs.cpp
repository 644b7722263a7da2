// The preference records read from a settings file edited by hand or by other
// programs, and the preference blocks of project files.
#include <cstdint>
#include <string>

#include "app/prefs/genprefs.h"
#include "app/prefs/procparams.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "foundation/stream/streamer.h"
#include "fuzz/fuzz_tempfile.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const uint64_t limit = GetMemoryLimit();
  InitProcPreferences();
  InitGeneralPrefs();
  const std::string& path = fuzz::WriteTempFile("prefs", data, size);
  const TIniFile ini(path);
  const auto guarded = [](auto&& Read) {
    try {
      Read();
    } catch (const Exception&) {
    }
  };
  TWekDesktopColorsRec desktop;
  guarded([&] { ReadDesktopColors(ini, desktop); });
  guarded([&] { ReadGraphPrefs(ini); });
  guarded([&] { ReadEditorPrefs(ini); });
  guarded([&] { LoadProcParamDefaults(ini); });
  guarded([&] { ReadFourierResponsePrefs(ini); });
  LoadAllPreferences(ini, desktop);

  TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
  guarded([&] {
    ReadFourierResponseBlock(s);
    ReadFFTSamplingLimitsBlock(s);
  });
  SetMemoryLimit(limit);
  return 0;
}
