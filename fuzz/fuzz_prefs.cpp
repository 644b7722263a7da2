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
  const std::string& path = fuzz::WriteOldTempFile("prefs", data, size);
  const TIniFile ini(path);
  TWekDesktopColorsRec desktop;
  LoadAllPreferences(ini, desktop);  // every group, each failure caught there

  TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
  try {
    ReadFourierResponseBlock(s);
    ReadFFTSamplingLimitsBlock(s);
  } catch (const Exception&) {
  }
  SetMemoryLimit(limit);
  return 0;
}
