// Parameter formulas of import control files, evaluated with the numbers of a
// data file's name and folder name.
#include <cstdint>
#include <string>

#include "foundation/core/errors.h"
#include "transfer/core/line_strings.h"
#include "transfer/core/params.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // First line: the data file's path; the rest: one parameter line.
  const size_t nl = text.find('\n');
  const std::string path = text.substr(0, nl);
  const std::string line = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  ParseNumbers(path);
  TWekParamObj params;
  TWekLineStrings l(0);
  try {
    l.Tokenise(line);
  } catch (const Exception&) {
    return 0;
  }
  const int32_t index = l.IsKeyLine() && l.Key() >= wk_Param_Coord_x1 && l.Key() <= wk_Param_Date
                            ? l.Key() - wk_Param_Coord_x1
                            : 0;
  params.ParseParamLine(l, index);
  params.ParseTop(l);
  params.ParseIdentifiers(l);
  try {
    params.EvaluateFormulas(path);
  } catch (const Exception&) {
  }
  params.ValuesText(index);
  params.TopText();
  params.Compact();
  return 0;
}
