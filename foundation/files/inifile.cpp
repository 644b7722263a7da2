#include "foundation/files/inifile.h"

#include "foundation/files/safesave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace kelo {

namespace {

// One line of a settings file: the stored text, and where its name and value lie in it
// (trimmed). Only the text is allocated: a large file costs little more than its size.
struct Line {
  enum Kind { Other, Section, Pair } kind = Other;
  std::string raw;  // the line as stored (without line end)
  uint32_t nameAt = 0, nameLen = 0, valueAt = 0, valueLen = 0;
  std::string_view name() const { return std::string_view(raw).substr(nameAt, nameLen); }
  std::string_view value() const { return std::string_view(raw).substr(valueAt, valueLen); }
};

std::string_view trimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string trim(const std::string& s) { return std::string(trimView(s)); }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x < 128) x = static_cast<unsigned char>(std::tolower(x));
    if (y < 128) y = static_cast<unsigned char>(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}

// The kind, name and value of a line from its stored text.
Line makeLine(std::string raw) {
  Line l;
  l.raw = std::move(raw);
  const std::string_view all(l.raw);
  const auto at = [&all](std::string_view part) { return static_cast<uint32_t>(part.data() - all.data()); };
  const std::string_view t = trimView(all);
  if (t.empty() || t[0] == ';' || t[0] == '#') return l;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    const std::string_view n = trimView(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    l.kind = Line::Section;
    l.nameAt = at(n);
    l.nameLen = static_cast<uint32_t>(n.size());
    return l;
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return l;
  const std::string_view n = trimView(t.substr(0, eq)), v = trimView(t.substr(eq + 1));
  l.kind = Line::Pair;
  l.nameAt = at(n);
  l.nameLen = static_cast<uint32_t>(n.size());
  l.valueAt = at(v);
  l.valueLen = static_cast<uint32_t>(v.size());
  return l;
}

std::vector<Line> parse(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // byte-order mark
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    pos = end + 1;
    lines.push_back(makeLine(std::string(raw)));
  }
  return lines;
}

// The size of a file, -1 when it cannot be had.
int64_t fileSize(const std::string& fileName) {
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// A file larger than any settings file is read as empty: it is damaged or no settings file, and
// parsing it would take memory many times its size. So is what is not a regular file: a fifo
// would hold the open until a writer comes, a device would be read without end.
std::vector<Line> load(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= IniFileSizeLimit) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  return parse(text);
}

// The lines of a file about to be changed; a file too large to be a settings file, or one that
// is no regular file, is left as it is and the change fails.
std::vector<Line> loadForWrite(const std::string& fileName) {
  if (IniNotRegular(fileName))
    throw EIniFileException("Unable to write to " + fileName + ". " + IniNotRegularText);
  const int64_t size = fileSize(fileName);
  if (size >= 0 && static_cast<uint64_t>(size) > IniFileSizeLimit)
    throw EIniFileException("Unable to write to " + fileName + ". " + IniOversizeText(static_cast<uint64_t>(size)));
  return load(fileName);
}

// Parsed files by name with the identity of what was read (device, inode, size,
// change times). Settings are read key by key: parsing the whole file for each
// of hundreds of keys took seconds for a file of some ten kilobytes. A file
// changed within the last seconds is parsed again on every read, since a change
// within the same clock tick would keep its times.
struct Parsed {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  std::shared_ptr<const std::vector<Line>> lines;
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::shared_ptr<const std::vector<Line>> loadShared(const std::string& fileName) {
  static std::mutex mutex;
  static std::map<std::string, Parsed> parsed;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > IniFileSizeLimit)
    return std::make_shared<const std::vector<Line>>();
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = parsed.find(fileName);
    if (it != parsed.end()) {
      const Parsed& p = it->second;
      if (p.dev == st.st_dev && p.ino == st.st_ino && p.size == st.st_size && sameTime(p.mtime, st.st_mtim) &&
          sameTime(p.ctime, st.st_ctim))
        return p.lines;
      parsed.erase(it);
    }
  }
  auto lines = std::make_shared<const std::vector<Line>>(load(fileName));
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - st.st_mtim.tv_sec >= 3) {
    std::lock_guard<std::mutex> lock(mutex);
    if (parsed.size() >= 16) parsed.clear();
    parsed[fileName] = Parsed{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, lines};
  }
  return lines;
}

// Index range [first, last) of a section's body; first = npos when absent.
struct SectionSpan {
  size_t header = std::string::npos;
  size_t first = std::string::npos;
  size_t last = std::string::npos;
};

SectionSpan findSection(const std::vector<Line>& lines, const std::string& section) {
  SectionSpan s;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::Section) continue;
    if (s.header != std::string::npos) {
      s.last = i;
      return s;
    }
    if (sameName(lines[i].name(), section)) {
      s.header = i;
      s.first = i + 1;
    }
  }
  if (s.header != std::string::npos) s.last = lines.size();
  return s;
}

const Line* findPair(const std::vector<Line>& lines, const std::string& section, const std::string& key) {
  const SectionSpan s = findSection(lines, section);
  if (s.header == std::string::npos) return nullptr;
  for (size_t i = s.first; i < s.last; ++i)
    if (lines[i].kind == Line::Pair && sameName(lines[i].name(), key)) return &lines[i];
  return nullptr;
}

std::string unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

void save(const std::string& fileName, const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines) {
    text += l.raw;
    text += '\n';
  }
  try {
    SaveFileSafely(fileName, text);
  } catch (const ESaveFileError& e) {
    // The system's reason (read-only folder, full disk) is what the user can act on.
    throw EIniFileException("Unable to write to " + fileName + ". " +
                            (e.ErrorCode ? std::string(std::strerror(e.ErrorCode)) : e.Message));
  }
}

bool parseInt64(std::string t, int64_t& out) {
  t = trim(t);
  if (t.empty()) return false;
  bool neg = false;
  size_t p = 0;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    p = 1;
  }
  int base = 10;
  if (t.size() > p + 2 && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
    base = 16;
    p += 2;
  } else if (t.size() > p + 1 && t[p] == '$') {
    base = 16;
    p += 1;
  }
  uint64_t u = 0;
  const char* b = t.data() + p;
  const char* e = t.data() + t.size();
  auto r = std::from_chars(b, e, u, base);
  if (r.ec != std::errc() || r.ptr != e || b == e) return false;
  if (base == 16) {
    // Hexadecimal texts give the bit pattern (as stored colours do).
    out = static_cast<int64_t>(u);
    if (neg) out = -out;
    return true;
  }
  if (neg) {
    if (u > uint64_t(INT64_MAX) + 1) return false;
    out = u == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(u);
  } else {
    if (u > uint64_t(INT64_MAX)) return false;
    out = static_cast<int64_t>(u);
  }
  return true;
}

// ---- the lock between writers

// One entry per settings file: threads of this process wait on its mutex (a
// kernel file lock does not keep apart two threads that share it), and the first
// level on a thread takes the file lock that keeps other processes out.
struct LockEntry {
  std::recursive_timed_mutex mutex;
  int depth = 0;
  int fd = -1;
  std::string lockPath;
};

LockEntry& lockEntryFor(const std::string& fileName) {
  static std::mutex mapMutex;
  static std::map<std::string, std::unique_ptr<LockEntry>> entries;
  std::lock_guard<std::mutex> guard(mapMutex);
  std::unique_ptr<LockEntry>& e = entries[fileName];
  if (!e) {
    e = std::make_unique<LockEntry>();
    e->lockPath = IniLockFileName(fileName);
  }
  return *e;
}

// The locked descriptor of the lock file, or -1 when it cannot be had by Deadline
// (or the folder takes no lock file: then nothing can be saved there anyway).
int lockFile(const std::string& lockPath, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The holder before removes the file on release: a lock on the removed file
    // keeps nobody out, so the file by that name is locked anew.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
  }
}

}  // namespace

std::string IniOversizeText(uint64_t Size) {
  return "The file holds " + std::to_string((Size + (1u << 20) - 1) >> 20) + " MB, more than a settings file holds (at most " +
         std::to_string(IniFileSizeLimit >> 20) + " MB).";
}

bool IniNotRegular(const std::string& FileName) {
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string IniLockFileName(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  return folder + "." + name + ".lock";
}

TIniFileLock::TIniFileLock(const TIniFile& Ini, int WaitMs) : TIniFileLock(Ini.FileName(), WaitMs) {}

TIniFileLock::TIniFileLock(const std::string& FileName, int WaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(WaitMs, 0));
  LockEntry& e = lockEntryFor(FileName);
  if (!e.mutex.try_lock_until(deadline)) return;
  FEntry = &e;
  if (e.depth++ == 0) e.fd = lockFile(e.lockPath, deadline);
  FHeld = e.fd >= 0;
}

TIniFileLock::~TIniFileLock() {
  auto* e = static_cast<LockEntry*>(FEntry);
  if (!e) return;
  if (--e->depth == 0 && e->fd >= 0) {
    ::unlink(e->lockPath.c_str());
    ::close(e->fd);
    e->fd = -1;
  }
  e->mutex.unlock();
}

int64_t StrToInt64(const std::string& text) {
  int64_t v = 0;
  if (!parseInt64(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
  return v;
}

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const auto held = loadShared(FFileName);
  const auto& lines = *held;
  const Line* l = findPair(lines, section, key);
  return l ? unquote(l->value()) : defaultValue;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  TIniFileLock lock(FFileName);
  auto lines = loadForWrite(FFileName);
  // Line breaks would split the entry; store them as blanks.
  std::string v = value;
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  Line pair = makeLine(trim(key) + "=" + v);
  const SectionSpan s = findSection(lines, section);
  if (s.header == std::string::npos) {
    if (!lines.empty() && !trimView(lines.back().raw).empty()) lines.push_back(Line{});
    lines.push_back(makeLine("[" + section + "]"));
    lines.push_back(std::move(pair));
  } else {
    size_t insertAt = s.first;
    bool replaced = false;
    for (size_t i = s.first; i < s.last; ++i) {
      if (lines[i].kind == Line::Pair) {
        if (sameName(lines[i].name(), key)) {
          lines[i] = makeLine(std::string(lines[i].name()) + "=" + v);  // keep the stored spelling of the key
          replaced = true;
          break;
        }
        insertAt = i + 1;
      }
    }
    if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(pair));
  }
  save(FFileName, lines);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const {
  int64_t v = 0;
  const auto held = loadShared(FFileName);
  const auto& lines = *held;
  const Line* l = findPair(lines, section, key);
  if (!l || !parseInt64(unquote(l->value()), v)) return defaultValue;
  if (v < INT32_MIN || v > INT32_MAX) {
    // Colours and flags written as unsigned 32-bit values keep their bits.
    if (v > INT32_MAX && v <= int64_t(UINT32_MAX)) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return defaultValue;
  }
  return static_cast<int32_t>(v);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

int64_t TIniFile::ReadInt64(const std::string& section, const std::string& key, int64_t defaultValue) const {
  int64_t v = 0;
  const auto held = loadShared(FFileName);
  const auto& lines = *held;
  const Line* l = findPair(lines, section, key);
  if (!l || !parseInt64(unquote(l->value()), v)) return defaultValue;
  return v;
}

void TIniFile::WriteInt64(const std::string& section, const std::string& key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double defaultValue) const {
  const auto held = loadShared(FFileName);
  const auto& lines = *held;
  const Line* l = findPair(lines, section, key);
  if (!l) return defaultValue;
  std::string t = trim(unquote(l->value()));
  for (char& c : t)
    if (c == ',') c = '.';
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double d = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), d);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d)) return defaultValue;
  return d;
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  WriteString(section, key, std::string(buf, r.ptr));
}

bool TIniFile::SectionExists(const std::string& section) const {
  return findSection(*loadShared(FFileName), section).header != std::string::npos;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const auto held = loadShared(FFileName);
  const auto& lines = *held;
  return findPair(lines, section, key) != nullptr;
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& keys) const {
  keys.clear();
  const auto held = loadShared(FFileName);
  const auto& lines = *held;
  const SectionSpan s = findSection(lines, section);
  if (s.header == std::string::npos) return;
  for (size_t i = s.first; i < s.last; ++i)
    if (lines[i].kind == Line::Pair) keys.emplace_back(lines[i].name());
}

void TIniFile::ReadSections(std::vector<std::string>& sections) const {
  sections.clear();
  const auto held = loadShared(FFileName);
  for (const Line& l : *held)
    if (l.kind == Line::Section) sections.emplace_back(l.name());
}

void TIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& out) const {
  out.clear();
  const auto held = loadShared(FFileName);
  const auto& lines = *held;
  const SectionSpan s = findSection(lines, section);
  if (s.header == std::string::npos) return;
  for (size_t i = s.first; i < s.last; ++i)
    if (lines[i].kind == Line::Pair) out.push_back(std::string(lines[i].name()) + "=" + unquote(lines[i].value()));
}

namespace {
void collectSections(const std::vector<Line>& lines, std::vector<TIniFile::TSectionPairs>& sections) {
  sections.clear();
  for (const Line& l : lines) {
    if (l.kind == Line::Section)
      sections.push_back({std::string(l.name()), {}});
    else if (l.kind == Line::Pair && !sections.empty())
      sections.back().Pairs.emplace_back(std::string(l.name()), unquote(l.value()));
  }
}
}  // namespace

void TIniFile::ReadAllSections(std::vector<TSectionPairs>& sections) const { collectSections(*loadShared(FFileName), sections); }

void ParseIniText(const std::string& text, std::vector<TIniFile::TSectionPairs>& sections) {
  collectSections(parse(text), sections);
}

int32_t IniTextToInt(const std::string& text, int32_t defaultValue) {
  int64_t v = 0;
  if (!parseInt64(text, v) || v < INT32_MIN || v > INT32_MAX) return defaultValue;
  return static_cast<int32_t>(v);
}

std::string TIniFile::TSectionPairs::Value(const std::string& key, const std::string& defaultValue) const {
  for (const auto& [k, v] : Pairs)
    if (sameName(k, key)) return v;
  return defaultValue;
}

void TIniFile::EraseSection(const std::string& section) {
  TIniFileLock lock(FFileName);
  auto lines = loadForWrite(FFileName);
  bool changed = false;
  for (;;) {
    const SectionSpan s = findSection(lines, section);
    if (s.header == std::string::npos) break;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(s.header), lines.begin() + static_cast<std::ptrdiff_t>(s.last));
    changed = true;
  }
  if (changed) save(FFileName, lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TIniFileLock lock(FFileName);
  auto lines = loadForWrite(FFileName);
  const SectionSpan s = findSection(lines, section);
  if (s.header == std::string::npos) return;
  for (size_t i = s.first; i < s.last; ++i) {
    if (lines[i].kind == Line::Pair && sameName(lines[i].name(), key)) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      save(FFileName, lines);
      return;
    }
  }
}

}  // namespace kelo
