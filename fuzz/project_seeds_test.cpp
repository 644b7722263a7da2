// The committed seeds of the project target are files the program writes: each
// must open as what it is, or the fuzzer starts from a file that is refused at
// its first block and never reaches the readers behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/project_fuzz_main.h"

using namespace kelo;
namespace fs = std::filesystem;

TEST(ProjectSeeds, EveryCommittedSeedOpens) {
  fuzz::EnsureProjectFuzzApp();
  fuzz::TFuzzMain main;
  int seeds = 0;
  for (const auto& e : fs::directory_iterator(fs::path(KELO_PROJECT_SEEDS))) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    main.Filer().NewProject();
    // form_*: a form file; the rest projects.
    if (name.rfind("form_", 0) == 0)
      EXPECT_TRUE(main.OpenFormFile(e.path().string()));
    else
      EXPECT_TRUE(main.Filer().OpenProject(e.path().string()));
    ++seeds;
  }
  EXPECT_GE(seeds, 10);
}
