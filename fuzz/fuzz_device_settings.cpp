// The device-settings block written into work buffers of any size, then the buffer
// read back as the stream-data block a plug-in would leave in it.
#include <cstdint>
#include <cstring>

#include "transfer/core/plugin_host.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 1 << 16) return 0;
  int32_t graph = 0, last = 0;
  std::memcpy(&graph, data, 4);
  std::memcpy(&last, data + 4, 4);
  TWekBytes buffer(data + 8, data + size);
  const size_t before = buffer.size();
  WriteDeviceSettings(graph, last, buffer);
  if (buffer.size() < before) __builtin_trap();
  try {
    TWekStreamFile f(nullptr, false);
    f.LoadFromBuffer("/nonexistent/device.dat", std::move(buffer));
    ReadStreamDataSets(f);
  } catch (const std::exception&) {
  }
  return 0;
}
