// The document-window block of project and form files, with its parameter
// sub-blocks, each also read on its own from the start of the data.
#include <cstdint>
#include <functional>

#include "app/docwin/winblock.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {
void readWith(const uint8_t* data, size_t size, const std::function<void(TQStreamer&)>& Read) {
  TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
  try {
    Read(s);
  } catch (const Exception&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  TWekWindowSettings w;
  InitWindowSettings(w, 0);
  readWith(data, size, [&](TQStreamer& s) { ReadWindowBlock(s, w, true); });
  readWith(data, size, [&](TQStreamer& s) { ReadProcParamBlock(s, w.ProcParams); });
  readWith(data, size, [&](TQStreamer& s) { ReadNormBlock(s, w.NormParams, false); });
  readWith(data, size, [&](TQStreamer& s) { ReadFormulaBlock(s, w.FormulaNToN); });
  readWith(data, size, [&](TQStreamer& s) { ReadTrendBlock(s, w.TrendParams); });
  readWith(data, size, [&](TQStreamer& s) { ReadDecayBlock(s, w.DecayParams); });
  readWith(data, size, [&](TQStreamer& s) { ReadCombineBlock(s, w.CombineParams); });
  readWith(data, size, [&](TQStreamer& s) { ReadSplicingBlock(s, w.SplicingParams); });
  return 0;
}
