#pragma once
// A text written to a file of the given name (its extension and name count, as the import
// reads them) in the test's temporary folder and read as the import job reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"

namespace kelo::test {

inline std::vector<std::unique_ptr<TWekDataSetText>> ImportTextFile(const std::string& Name,
                                                                     const std::string& Text) {
  const std::filesystem::path p =
      std::filesystem::path(::testing::TempDir()) / ("kelo_text_" + std::to_string(::getpid()) + "_" + Name);
  {
    std::ofstream out(p, std::ios::binary);
    out << Text;
  }
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(p.string());
  auto sets = ReadTextDataSets(f);
  std::filesystem::remove(p);
  return sets;
}

}  // namespace kelo::test
