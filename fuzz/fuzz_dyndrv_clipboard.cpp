// Driver parameters from the clipboard ("Tumlex_DynDrvParameters"): any program
// may put such data there. Read as the whole clipboard stream and as a bare
// parameter block; what was read is turned into every text layout.
#include <cstdint>
#include <vector>

#include "curves_window/driver/dyndrv_formats.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  try {
    if (DynDrvParamsFromClipboardData(data, size, p)) {
      for (int32_t format : {0, 1, 2})
        for (uint8_t flags = 0; flags < 4; ++flags) {
          TStringVector lines;
          DynDrvParamsToText(p, TDynDrvCopySettings{format, flags, '\t'}, lines);
        }
    }
  } catch (const Exception&) {
  }
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    ReadDynDrvParams(s, p);
    DynDrvParamsToPlainText(p, TDynDrvCopySettings{});
  } catch (const Exception&) {
  }
  return 0;
}
