#pragma once
// Creates a style of any kind by its number.
#include <cstdint>
#include <memory>
#include <string>

#include "graph/style/graph_style_base.h"

namespace kelo {

// A style of Kind (0..3) named Name: with Template a content copy of it that
// inherits from it, without one in its reset state. Any other kind raises
// EYDSystem 84.
// A fresh style of Kind to be read from a stream (not reset); EYDSystem 84 for
// an unknown kind.
std::unique_ptr<TGraphStyle_Base> NewStyleOfKind(int32_t Kind, const std::string& Name = "");
std::unique_ptr<TGraphStyle_Base> CreateGraphStyle(int32_t Kind, const std::string& Name,
                                                   const TGraphStyle_Base* Template = nullptr);

}  // namespace kelo
