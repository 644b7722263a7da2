// Numbers with units as users type them, and the formatting of what was read.
#include <cstdint>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"
#include "foundation/text/units.h"

using namespace kelo;

// The first byte holds the options and the rest is the number text. Modulo UnitTypeCount the byte
// picks the unit type, modulo 12 a formatting argument, and bits 0x80 and 0x40 are flags.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int32_t kind = data[0] % UnitTypeCount;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    double v = 0;
    ParseValueWithUnit(text, kind, (data[0] & 0x80) != 0, v);
    FormatValueWithUnit(data[0] % 12, kind, v);
    FormatValueSci(data[0] % 12, v);
  } catch (const Exception&) {
  }
  // A separate try, so text on which ParseValueWithUnit throws still reaches these functions.
  try {
    const double v = StrToFloatOrInvalid(text, true);
    FloatToStrGeneral(true, v);
    std::string t = text;
    NormalizeNumberText(t);
    UnitFactor(text, kind, (data[0] & 0x40) != 0);
    UnitTypeFromSymbol(text, false);
  } catch (const Exception&) {
  }
  return 0;
}
