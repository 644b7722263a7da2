// An import control file and a text data file (separated by a zero byte) through
// the whole text import: blocks, the four layouts, cleaning and completion.
#include <cstdint>
#include <string>

#include "transfer/core/text_file.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t zero = all.find('\0');
  const std::string icf = all.substr(0, zero);
  std::string text = zero == std::string::npos ? std::string() : all.substr(zero + 1);
  try {
    const auto files = TWekImportCtrlFiles::CreateDesktop(icf);
    TWekTextFile f(files.get(), false);
    f.LoadFromString(std::move(text));
    auto sets = ReadTextDataSets(f);
    for (auto& d : sets)
      for (int32_t i = 0; i < d->PointCount && i < 64; ++i)
        for (int32_t c = 0; c < d->NumberOfCurves() && c < 8; ++c) d->CurveValue(i, c);
  } catch (const std::exception&) {
  }
  return 0;
}
