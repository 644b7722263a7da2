// Formula text as users type it: parse, then evaluate a few points.
#include <cstdint>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/formula/parser.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    TNumParser p;
    p.DeclareConstants("x y z");
    // The second argument follows from the input length and stays within 0 to 6: 10 bytes give 3.
    p.AddFormulaText(text, static_cast<int32_t>(size % 7));
    // An exception at one point ends the loop, so the later points are skipped; y is declared but
    // gets no value here.
    for (double x : {-1.0, 0.0, 0.5, 1000.0}) {
      p.SetConstantReal("x", x);
      p.SetConstantComplex("z", TComplex{x, -x});
      p.EvaluateComplex();
    }
  } catch (const Exception&) {
  }
  return 0;
}
