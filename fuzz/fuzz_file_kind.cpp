// The first look at a file named on the command line or dropped on the window:
// is it a project or form file (its header, or a foreign stream followed by one)?
#include <cstdint>

#include "foundation/stream/streamer.h"
#include "fuzz/fuzz_tempfile.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return 0;
  const std::string& path = fuzz::WriteTempFile("file_kind", data, size);
  IsStreamFileOfKind(path, "Tumlex KELO_Form 000 1.000", "HV WekForm 000 1.000");
  IsStreamFileOfKind(path, "Tumlex KELO_Project 000 1.000", "HV Wek 000 1.000");
  return 0;
}
