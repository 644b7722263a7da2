// HSL colours pasted from the clipboard and curve-colour texts pasted into the defaults.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/core/errors.h"
#include "graph/colour/hsl_color.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  THSLObject o;
  try {
    if (o.PasteFromText(text)) (void)o.GetColor();
  } catch (const Exception&) {
  }
  std::array<TStyleCurveColorRec, 12> entries;
  try {
    ParseCurveColorText(text, entries);
  } catch (const Exception&) {
  }
  for (const auto& e : entries) (void)ColorOfEntry(e);
  return 0;
}
