#pragma once
// A benchmark's own folder under the temporary directory, made once per process: its files go
// there, and its "config" subfolder takes the program's settings (never the user's own).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelo::bench {

inline std::filesystem::path BenchFolder(const std::string& Name) {
  static const std::filesystem::path dir = [&Name] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / (Name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "config");
    setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
    return d;
  }();
  return dir;
}

}  // namespace kelo::bench
