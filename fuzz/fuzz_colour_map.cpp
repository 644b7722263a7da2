// Colour-map files (".ccc") from users and other installations.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/core/errors.h"
#include "graph/colour/contour_color.h"

using namespace kelo;

namespace {
std::string tempPath() {
  static const std::string path = [] {
    char name[] = "/tmp/kelo_fuzz_ccc_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string path = tempPath();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TContourColorList maps;
  try {
    ReadColorMapFile(path, maps);
  } catch (const Exception&) {
  }
  for (TContourColor* m : maps) {
    m->SetNumColors(33);
    m->SetNumColors(1);
  }
  return 0;
}
