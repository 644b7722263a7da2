// The ways of reading a text file must agree on any input: line by line through the
// tokeniser (the reference), with plain number lines and log rows read directly on one
// thread, and the same on three threads in pieces of a few bytes, so that piece borders
// fall anywhere in lines, line ends and numbers. The input is an optional import control
// file (for log settings), a zero byte, and the text; without a zero byte all is text.
// Any difference in values, names, settings, report, parameters or error aborts.
// Seeds: fuzz/seedgen/make_text_seeds.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/core/errors.h"
#include "fuzz/fuzz_tempfile.h"
#include "transfer/core/tests/same_text_sets.h"
#include "transfer/core/text_file.h"

using namespace kelo;

namespace {

using Result = same_sets::TReadResult;

void Check(const Result& Full, const Result& Fast, const char* Mode) {
  const std::string d = same_sets::ReadDifference(Full, Fast);
  if (d.empty()) return;
  std::fprintf(stderr, "text read directly (%s) differs from the tokenised reading: %s\n", Mode, d.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32768) return 0;
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t zero = all.find('\0');
  std::string text = zero == std::string::npos ? all : all.substr(zero + 1);
  uint32_t h = 2166136261u;
  for (const uint8_t c : all) h = (h ^ c) * 16777619u;
  // For half the inputs each line stands 11 times: any line the direct reader takes then
  // makes a run long enough to be read directly, odd lines too.
  if (h & 1) {
    std::string lines;
    for (size_t a = 0; a < text.size();) {
      const size_t lf = text.find('\n', a);
      const size_t b = lf == std::string::npos ? text.size() : lf + 1;
      for (int k = 0; k < 11; ++k) {
        lines.append(text, a, b - a);
        if (lf == std::string::npos && k < 10) lines += '\n';  // a last line without its end
      }
      a = b;
    }
    text = std::move(lines);
  }
  std::unique_ptr<TWekImportCtrlFiles> files;
  if (zero != std::string::npos) {
    try {
      files = TWekImportCtrlFiles::CreateDesktop("DesktopCheckWithLinkFilter=false\n" + all.substr(0, zero));
    } catch (const std::exception&) {
      return 0;
    }
  }
  const std::string& path =
      fuzz::WriteTempFile("text_paths", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const Result full = same_sets::ReadTextFile(path, files.get(), false);
  // Sizes vary with the input: small pieces and reads put borders everywhere, a first
  // allocation of one row makes the threads grow their columns.
  const size_t scan = (h >> 16) % 4 == 0 ? 0 : 1 + (h >> 18) % 61;
  Check(full, same_sets::ReadTextFile(path, files.get(), true, scan), "one thread");
  const size_t pieces = 1 + (h >> 1) % 41;
  const size_t firstRows = (h >> 8) % 3 == 0 ? 0 : 1 + (h >> 10) % 37;
  Check(full, same_sets::ReadTextFile(path, files.get(), true, scan, pieces, firstRows), "three threads");
  return 0;
}
