// Colour-map files (".ccc") from users and other installations.
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/core/errors.h"
#include "fuzz/fuzz_tempfile.h"
#include "graph/colour/contour_color.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string& path = fuzz::WriteTempFile("ccc", data, size);
  TContourColorList maps;
  try {
    ReadColorMapFile(path, maps);
  } catch (const Exception&) {
  }
  // Runs after a failed read too, over whatever maps the list then holds.
  for (TContourColor* m : maps) {
    // Each map is taken to 33 colours and then down to a single one, the smallest count tried
    // here.
    m->SetNumColors(33);
    m->SetNumColors(1);
  }
  return 0;
}
