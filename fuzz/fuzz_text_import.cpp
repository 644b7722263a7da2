// An import control file and a text data file (separated by a zero byte) through
// the whole text import: blocks, the four layouts, cleaning and completion. The text
// also goes through a file three times, without reading number lines directly, reading
// them directly on one thread and on three threads in small pieces; the results must
// agree bit for bit (the threads' first allocation guessed, or too small for all rows).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_tempfile.h"
#include "transfer/core/tests/same_text_sets.h"
#include "transfer/core/text_file.h"

using namespace kelo;

namespace {

using Result = same_sets::TReadResult;

Result LoadFile(const std::string& Path, const TWekImportCtrlFiles* Files, bool Direct, size_t Pieces = 0,
                size_t FirstRows = 0) {
  return same_sets::ReadTextFile(Path, Files, Direct, 0, Pieces, FirstRows);
}

bool Same(const Result& A, const Result& B) { return same_sets::ReadDifference(A, B).empty(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t zero = all.find('\0');
  const std::string icf = all.substr(0, zero);
  std::string text = zero == std::string::npos ? std::string() : all.substr(zero + 1);
  std::unique_ptr<TWekImportCtrlFiles> files;
  try {
    files = TWekImportCtrlFiles::CreateDesktop(icf);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string& path =
      fuzz::WriteTempFile("text_import", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const Result direct = LoadFile(path, files.get(), true);
  if (!Same(direct, LoadFile(path, files.get(), false))) std::abort();
  if (!Same(direct, LoadFile(path, files.get(), true, 1 + size % 53, size % 3 == 0 ? 0 : 1 + size % 29))) std::abort();
  try {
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
