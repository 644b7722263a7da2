// Frames that outside programs send through the copy-data socket, fed in pieces
// whose sizes come from the input's first byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/automation/copydata.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = size_t(data[0] % 13) + 1;
  ++data;
  --size;
  TCopyDataFrameReader r(4096);
  for (size_t off = 0; off < size; off += step) {
    const auto state = r.Feed(data + off, std::min(step, size - off));
    if (state == TCopyDataFrameReader::TState::Refused) return 0;
  }
  if (r.State() == TCopyDataFrameReader::TState::Complete) {
    const std::string text = r.Text();
    if (text.size() > 4096) std::abort();
  } else if (!r.Text().empty()) {
    std::abort();
  }
  return 0;
}
