#pragma once
// Small helpers shared by the formula tests.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/formula/parser.h"

namespace kelo::formula_test {

struct Outcome {
  TComplex value;
  std::string error;  // empty when the text evaluated
};

// Parses Text (with the given variables declared and set) and evaluates it once.
inline Outcome RunFormula(std::string_view text, const std::vector<std::pair<std::string, TComplex>>& vars = {},
                   int32_t caret = 0) {
  Outcome o;
  try {
    TNumParser p;
    std::string names;
    for (const auto& v : vars) names += v.first + " ";
    p.DeclareConstants(names);
    p.AddFormulaText(text, caret);
    for (const auto& v : vars) p.SetConstantComplex(v.first, v.second);
    p.EvaluateComplex(o.value);
  } catch (const Exception& e) {
    o.error = e.Message;
  }
  return o;
}

}  // namespace kelo::formula_test
