#pragma once
// One temporary file per fuzz target and process, rewritten with each input:
// for targets whose reader takes a file name (settings files and the like).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kelo::fuzz {

// "/tmp/kelo_fuzz_<Tag>_XXXXXX", created on the first call, removed at exit.
inline const std::string& TempFilePath(const char* Tag) {
  static const std::string path = [Tag] {
    std::string name = std::string("/tmp/kelo_fuzz_") + Tag + "_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    static struct Remover {
      std::string Path;
      ~Remover() { std::remove(Path.c_str()); }
    } remover{name};
    return name;
  }();
  return path;
}

// The input as the whole content of the target's temporary file; its path.
inline const std::string& WriteTempFile(const char* Tag, const uint8_t* Data, size_t Size) {
  const std::string& path = TempFilePath(Tag);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (Size > 0) std::fwrite(Data, 1, Size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace kelo::fuzz
