#pragma once
// One temporary file per fuzz target and process, rewritten with each input:
// for targets whose reader takes a file name (settings files and the like).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelo::fuzz {

// The temporary folder: TMPDIR, else /tmp.
inline std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// "<TempFolder>/kelo_fuzz_<Tag>_XXXXXX", created on the first call, removed at exit.
inline const std::string& TempFilePath(const char* Tag) {
  static const std::string path = [Tag] {
    std::string name = TempFolder() + "/kelo_fuzz_" + Tag + "_XXXXXX";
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

// The same, the file then dated in the past, a second apart for each input: settings files
// are parsed once and kept while their dates stay, except files changed in the last seconds
// (parsed again on every read, as a change within one clock tick would keep their dates).
// Readers of settings meet each input as a file a user saved earlier.
inline const std::string& WriteOldTempFile(const char* Tag, const uint8_t* Data, size_t Size) {
  static time_t age = 1000000000;
  const std::string& path = WriteTempFile(Tag, Data, Size);
  const timespec times[2] = {{++age, 0}, {age, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  return path;
}

}  // namespace kelo::fuzz
