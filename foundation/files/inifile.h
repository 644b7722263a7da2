#pragma once
// Settings file in the classic ini syntax: "[Section]" lines and "Key=Value"
// lines; lines starting with ";" or "#" are comments. Section and key names
// compare without regard to case. Nothing is cached: every read opens and
// parses the file, every write reads it, changes it and saves it through a
// temporary file that is renamed into place. A write holds the file's lock
// (TIniFileLock) from its read to its rename, so that running copies of the
// program do not write over each other's changes.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/text/strings.h"  // EConvertError

namespace kelo {

// A write could not be saved.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile() = default;

  const std::string& FileName() const { return FFileName; }

  // Strings: the text after the first "=", blanks trimmed; one pair of matching
  // quotes around the whole value is removed. A missing key gives Default.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

  // Integers as decimal text (a "0x" prefix is accepted on reading); a missing
  // key or a text that is not a number gives Default.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  int64_t ReadInt64(const std::string& section, const std::string& key, int64_t defaultValue) const;
  void WriteInt64(const std::string& section, const std::string& key, int64_t value);

  // Booleans as "1" and "0"; any other number reads as true.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Floating point with "." (a "," typed by hand is accepted on reading).
  double ReadFloat(const std::string& section, const std::string& key, double defaultValue) const;
  void WriteFloat(const std::string& section, const std::string& key, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  // Keys of a section in file order.
  void ReadSection(const std::string& section, std::vector<std::string>& keys) const;
  // All section names in file order.
  void ReadSections(std::vector<std::string>& sections) const;
  // "Key=Value" lines of a section in file order.
  void ReadSectionValues(const std::string& section, std::vector<std::string>& lines) const;
  // Every section in file order with its pairs (values as ReadString gives them),
  // from one read of the file: for files with many sections.
  struct TSectionPairs {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Pairs;
    // The value of the first pair named Key (case ignored), else Default.
    std::string Value(const std::string& key, const std::string& defaultValue) const;
  };
  void ReadAllSections(std::vector<TSectionPairs>& sections) const;

  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

 private:
  std::string FFileName;
};

// Holds a settings file against the writes of other running copies and of
// other threads for its lifetime: a series of reads and writes that forms one
// change (read, merge, write) is made whole. The lock lives in a file beside
// the settings file (".<name>.lock", removed again on release) and is a kernel
// lock, so a copy that dies leaves no stale lock. A lock that is not granted
// within WaitMs (a copy that hangs) is gone without: the settings are still
// saved. Nesting on one thread is allowed.
class TIniFileLock {
 public:
  explicit TIniFileLock(const TIniFile& Ini, int WaitMs = 10000);
  explicit TIniFileLock(const std::string& FileName, int WaitMs = 10000);
  ~TIniFileLock();
  TIniFileLock(const TIniFileLock&) = delete;
  TIniFileLock& operator=(const TIniFileLock&) = delete;
  // False when the wait ran out (or the lock file could not be made).
  bool Held() const { return FHeld; }

 private:
  void* FEntry = nullptr;
  bool FHeld = false;
};

// Settings files hold some kilobytes. A larger file is damaged or no settings file: it reads as
// empty and writes to it fail (it is left as it is), so that it never takes memory many times
// its size.
inline constexpr uint64_t IniFileSizeLimit = uint64_t{16} << 20;
// Why a file of Size bytes is no settings file.
std::string IniOversizeText(uint64_t Size);

// A name that stands for a fifo, a device or a folder is no settings file either: it reads as
// empty (a fifo would hold the read until a writer comes, a device would be read without end)
// and writes to it fail. A missing file is no such name.
bool IniNotRegular(const std::string& FileName);
inline constexpr const char* IniNotRegularText = "Not a regular file (a fifo, a device or a folder).";

// The name of the lock file of a settings file.
std::string IniLockFileName(const std::string& FileName);

// The sections of an ini text held in memory, as TIniFile::ReadAllSections gives
// those of a file: for ini texts that come from elsewhere than a file.
void ParseIniText(const std::string& text, std::vector<TIniFile::TSectionPairs>& sections);
// A signed 32-bit integer (decimal, or hexadecimal after "0x" or "$"); Default otherwise.
int32_t IniTextToInt(const std::string& text, int32_t defaultValue);

// Strict integer conversion used where a wrong text must be reported.
int64_t StrToInt64(const std::string& text);

}  // namespace kelo
