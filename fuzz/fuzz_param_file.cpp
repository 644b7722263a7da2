// Curve parameter files in both layouts. The first byte chooses the reader (bit 0: one
// column instead of all, bit 1: the older ini layout), the second the number of curves
// and the column; the rest is the file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_tempfile.h"
#include "transfer/core/param_file.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  const uint8_t mode = data[0];
  const int32_t count = data[1] & 0x0f;
  const int32_t column = (data[1] >> 4) % ParamColumnCount;
  const std::string& path = fuzz::WriteTempFile("param_file", data + 2, size - 2);
  std::vector<TCurveExtParamRec> params(static_cast<size_t>(count));
  int32_t system = 0;
  try {
    switch (mode & 3) {
      case 0: ReadCurveParamFile(path, params, system); break;
      case 1: ReadCurveParamColumn(path, params, column); break;
      case 2: ReadOldCurveParamFile(path, params, system); break;
      default: ReadOldCurveParamColumn(path, params, column); break;
    }
  } catch (const std::exception&) {
  }
  return 0;
}
