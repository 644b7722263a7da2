// Texts imported into graphs in a child process whose address space may grow by the text's
// allowance only (kTextImportFactor times its size and kTextImportBase more, and room for the
// threads' stacks): each ends with its graphs or with the message that it would take more,
// never without memory. The line of one-letter words took 50 times its size as line objects
// and the two rows of a million columns 500 times as curves, on a machine short of memory
// until the allocation failed.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/tests/wide_texts.h"
#include "transfer/graphs/tests/import_fixtures.h"

using namespace kelo;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

uint64_t VirtualBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) << 10;
  return 0;
}

// In the child: imports Path into graphs (a Cartesian one when asked) under the limit, then
// ends with 0 and "imported N curves" or "refused: ..." on stderr, or with 1 and the failure.
[[noreturn]] void ImportWithinAllowance(const std::string& Path, bool Cartesian) {
  // One heap for every thread: a heap of its own reserves 64 MB of address space per thread.
  mallopt(M_ARENA_MAX, 1);
  const uint64_t vm = VirtualBytes();
  const rlim_t limit = vm + TextImportAllowance(std::filesystem::file_size(Path)) + (uint64_t{128} << 20);
  const rlimit r{limit, limit};
  if (vm == 0 || ::setrlimit(RLIMIT_AS, &r) != 0) {
    std::fprintf(stderr, "no limit\n");
    std::_Exit(1);
  }
  int code = 0;
  try {
    kelo::testing::Windows w;
    const int32_t curves = kelo::testing::ImportFileIntoGraphs(Path, Cartesian, w);
    std::fprintf(stderr, "imported %d curves\n", curves);
  } catch (const std::exception& e) {
    const std::string m = e.what();
    const bool refused = m.find("more than the import of a text of") != std::string::npos;
    std::fprintf(stderr, "%s: %.300s\n", refused ? "refused" : "failed", m.c_str());
    code = refused ? 0 : 1;
  }
  std::fflush(stderr);
  // (the graphs and the application are not torn down: the process ends here)
  std::_Exit(code);
}

// (the child runs the test again up to its case: it writes the same files)
std::string Write(const std::string& Name, const std::string& Text) {
  const std::string p =
      (std::filesystem::path(::testing::TempDir()) / ("kelo_import_memory_" + Name + ".txt")).string();
  std::ofstream(p, std::ios::binary) << Text;
  return p;
}

TEST(ImportMemory, TextsStayWithinTheirAllowance) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than any limit";
  kelo::testing::TestApp();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string words = kelo::testing::WordsLine(10 << 20), wide = kelo::testing::MillionColumns();
  const std::string users = kelo::testing::FiftyThousandColumns();
  const struct {
    const char* Name;
    std::string Path;
    bool Cartesian;
    const char* Outcome;
  } cases[] = {
      {"line of words", Write("words", words), false, "refused: The text would be read as 10485760 lines"},
      {"million columns", Write("wide", wide), false, "refused: The text would be read as 999999 curves"},
      // a wide text as users have: read as before
      {"50000 columns", Write("users", users), false, "imported 50000 curves"},
      {"50000 columns, Cartesian", Write("users", users), true, "imported 50000 curves"},
  };
  std::string().swap(words);
  std::string().swap(wide);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EXIT(ImportWithinAllowance(c.Path, c.Cartesian), ::testing::ExitedWithCode(0), c.Outcome);
  }
  for (const auto& c : cases) std::filesystem::remove(c.Path);
}

}  // namespace
