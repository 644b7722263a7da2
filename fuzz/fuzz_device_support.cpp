// The support test and the work size of the device-file plug-in on any file.
#include <cstdint>

#include "fuzz/fuzz_tempfile.h"
#include "importers/devices/exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const std::string& path = kelo::fuzz::WriteTempFile("device_support", data, size);
  int32_t supported = 7;
  const int32_t r = Dll_IsFileSupported(path.c_str(), &supported);
  if (r != 0 || (supported != 0 && supported != -1)) __builtin_trap();
  int32_t work = 7;
  const int32_t w = Dll_GetWorkMemSize(path.c_str(), &work);
  // Supported files get 2 x size + 1000; every other file -4 and 0.
  if (supported ? (w != 0 || work != static_cast<int32_t>(2 * size + 1000)) : (w != -4 || work != 0))
    __builtin_trap();
  return 0;
}
