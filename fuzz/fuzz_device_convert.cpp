// One device file converted into a work buffer of any size that starts with a settings
// block: [u16 buffer size][u16 settings length][settings text][file bytes].
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_tempfile.h"
#include "importers/devices/exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1 << 20)) return 0;
  const size_t bufferSize = data[0] | size_t{data[1]} << 8;
  size_t textSize = data[2] | size_t{data[3]} << 8;
  data += 4;
  size -= 4;
  if (textSize > size) textSize = size;
  // The buffer as the program fills it: exactly its size, so a write past it is caught.
  std::vector<uint8_t> buffer(bufferSize, 0);
  const char* ident = "KeloDeviceControlSettingsIdentifier";
  if (bufferSize >= 39 + 4 + textSize) {
    const uint32_t lengths[2] = {35, static_cast<uint32_t>(textSize)};
    std::memcpy(buffer.data(), lengths, 4);
    std::memcpy(buffer.data() + 4, ident, 35);
    std::memcpy(buffer.data() + 39, lengths + 1, 4);
    if (textSize) std::memcpy(buffer.data() + 43, data, textSize);
  }
  const std::string& path = kelo::fuzz::WriteTempFile("device_convert", data + textSize, size - textSize);
  int32_t written = -1;
  const int32_t r = Dll_ReadAndConvert(path.c_str(), buffer.empty() ? nullptr : buffer.data(),
                                       static_cast<int32_t>(bufferSize), &written);
  if (written < 0 || static_cast<size_t>(written) > bufferSize || (r < 0 && written != 0)) __builtin_trap();
  if (r < 0 && Dll_GetErrorStr(r)[0] == '\0') __builtin_trap();
  return 0;
}
