/*
 * Answers questions about files, folders and drives with plain POSIX calls, takes path strings
 * apart and puts them together, lists folders by extension, and shows the standard file dialogs.
 * Most path functions work on the text alone and never touch the disk. Both extension searches are
 * built on one sorted folder listing, and drive types come from the file system's magic number,
 * with the mount table consulted for FUSE. Known folders are resolved from the environment, then
 * from the password entry or the XDG settings, and failures there are raised as exceptions. The
 * only state kept between calls is the argument list, which is loaded on first use and guarded by
 * a mutex.
 */
#include "foundation/files/paths.h"

#include "foundation/files/safesave.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <mutex>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/text/strings.h"
#include "platform/ui_services.h"

namespace kelo {

namespace {

bool StatPath(const std::string& path, struct stat& st) { return !path.empty() && ::stat(path.c_str(), &st) == 0; }

std::string WithTrailingSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// Unset, empty and relative values all give "", so callers need a single test before they use
// their fallback. The XDG rules also want relative paths ignored.
std::string EnvAbsolute(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return "";
  return v;
}

// HOME wins over the password entry, so a user or a test can redirect every folder derived from
// it. The entry lives in static storage of the C library; returning a std::string copies it before
// another call can overwrite it.
std::string HomeFolder() {
  std::string home = EnvAbsolute("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return "";
}

std::string ConfigHome(const std::string& home) {
  std::string config = EnvAbsolute("XDG_CONFIG_HOME");
  if (!config.empty()) return config;
  return home.empty() ? "" : home + "/.config";
}

// A user folder from user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"); fallback when absent.
std::string XdgUserDir(const std::string& home, const char* key, const std::string& fallback) {
  // A file that cannot be opened makes the loop end at once, which leads to the fallback just as a
  // missing key does.
  std::ifstream in(ConfigHome(home) + "/user-dirs.dirs");
  std::string line;
  const std::string prefix = std::string(key) + "=";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    // The key must follow the leading blanks directly, so commented lines starting with "#" do not
    // match.
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is expanded: with home "/home/ann", "$HOME/Documents" becomes
    // "/home/ann/Documents". No other variable is known here.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // A value that is still not absolute is passed over and the search goes on, so the first
    // usable line decides.
    if (!value.empty() && value[0] == '/') {
      while (value.size() > 1 && value.back() == '/') value.pop_back();
      return value;
    }
  }
  return fallback;
}

// Creates missing parents first by calling itself on the shortened path, until it meets an
// existing entry or the topmost name. An existing entry that is no folder makes the whole call
// fail. The mode applies to every folder created on the way, less the process umask.
bool MakeFolders(const std::string& path, mode_t mode) {
  struct stat st{};
  if (StatPath(path, st)) return S_ISDIR(st.st_mode);
  // Starting at size - 2 steps over a trailing slash: for "/a/b/" the search begins at index 3 and
  // finds the slash at 2, so the parent is "/a" and not "/a/b" again.
  const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode)) return false;
  if (::mkdir(path.c_str(), mode) == 0) return true;
  // Another process may have created the folder between the test above and mkdir; that counts as
  // success as long as it really is a folder.
  return errno == EEXIST && StatPath(path, st) && S_ISDIR(st.st_mode);
}

// The id is cut to 16 bits and padded to four hex digits, so 0x000D reads "($000D)".
[[noreturn]] void RaiseFolderError(int32_t id) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Error of GetFolderPath ($%4.4X)", static_cast<unsigned>(id) & 0xFFFFu);
  throw Exception(buf);
}

// A file mask knows only '*' and '?': every other pattern character is taken literally.
std::string MaskToPattern(std::string_view mask) {
  std::string pattern;
  for (char c : mask) {
    // The backslash makes fnmatch and glob take the character literally: "a[1]*.dat" becomes
    // "a\[1\]*.dat" and finds files whose names really contain "[1]".
    if (c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// Extension of a file name from its last '.', dot included ("" without one).
std::string DottedExt(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

// For a symbolic link, IsDir and IsFile describe the target while IsLink stays true, so a link to
// a folder has both IsDir and IsLink set. Callers use this to decide whether to follow it.
struct DirEntry {
  std::string Name;
  bool IsDir = false;
  bool IsFile = false;
  bool IsLink = false;
};

// Sorted entries of a folder, without "." and "..". False when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<DirEntry>& out) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  const std::string base = folder.empty() ? std::string() : WithTrailingSlash(folder);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.Name = name;
    struct stat lst{};
    // An entry removed since readdir returned it is left out instead of failing the whole listing.
    if (::lstat((base + name).c_str(), &lst) != 0) continue;
    entry.IsLink = S_ISLNK(lst.st_mode);
    struct stat st{};
    if (entry.IsLink) {
      if (::stat((base + name).c_str(), &st) != 0) continue;  // dangling link
    } else {
      st = lst;
    }
    entry.IsDir = S_ISDIR(st.st_mode);
    entry.IsFile = S_ISREG(st.st_mode);
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  // readdir gives no useful order; sorting by byte value makes the search results repeatable.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.Name < b.Name; });
  return true;
}

// The folder must be empty or end in '/', because names are appended to it directly. Files of a
// folder are added before those of its sub-folders. A folder that cannot be read adds nothing and
// does not stop the rest of the search.
void FindByExtIn(const std::string& folder, const std::string& pattern, const std::string& ext, bool recursive,
                 std::vector<std::string>& list) {
  std::vector<DirEntry> entries;
  if (!ListFolder(folder, entries)) return;
  for (const auto& e : entries) {
    if (e.Name[0] == '.' || !e.IsFile) continue;
    if (::fnmatch(pattern.c_str(), e.Name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    // The extension is tested in addition to the pattern, so mask "a*" with ".wav" finds "a1.WAV"
    // but not "a1.txt".
    if (EqualText(DottedExt(e.Name), ext)) list.push_back(folder + e.Name);
  }
  if (!recursive) return;
  for (const auto& e : entries) {
    // Links to folders are skipped because one pointing back to a parent would make the recursion
    // run in circles. Links to files were accepted above.
    if (e.Name[0] == '.' || !e.IsDir || e.IsLink) continue;
    FindByExtIn(folder + e.Name + "/", pattern, ext, true, list);
  }
}

// Drive type from the file-system magic of statfs.
int32_t DriveTypeFromMagic(uint64_t magic, const std::string& path);

// Lock guards both Loaded and Args. Loaded tells "not read yet" from "read, but no arguments".
struct CommandLine {
  std::mutex Lock;
  bool Loaded = false;
  std::vector<std::string> Args;
};

CommandLine& TheCommandLine() {
  // Since it is never destroyed, destructors of other static objects can still ask for switches
  // while the program ends.
  static CommandLine* cl = new CommandLine;  // lives for the whole process
  return *cl;
}

// Returns a copy, so callers can walk through the arguments without holding the lock while
// SetCommandLineArgs replaces them.
std::vector<std::string> CommandLineArgs() {
  CommandLine& cl = TheCommandLine();
  std::lock_guard<std::mutex> guard(cl.Lock);
  if (!cl.Loaded) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    bool first = true;
    // The kernel separates the arguments with NUL bytes, so blanks and line breaks inside an
    // argument survive. The first piece is the program name and is dropped.
    while (std::getline(in, arg, '\0')) {
      if (!first) cl.Args.push_back(arg);
      first = false;
    }
    // Set even when nothing could be read, so the file is tried only once.
    cl.Loaded = true;
  }
  return cl.Args;
}

// The mount type of the longest mount point that holds path ("fuse.sshfs"), from /proc/self/mounts.
std::string MountTypeOf(const std::string& path) {
  std::ifstream in("/proc/self/mounts");
  std::string device, mountPoint, type, rest, best;
  size_t bestLength = 0;
  while (in >> device >> mountPoint >> type && std::getline(in, rest)) {
    // The added '/' keeps a mount at "/mnt/a" from claiming "/mnt/ab/x"; the root needs its own
    // test because "/" + "/" would match no ordinary path.
    const bool holds = mountPoint == "/" || path == mountPoint || path.rfind(mountPoint + "/", 0) == 0;
    // With ">=" the later of two mounts on the same point wins, which is the one that covers the
    // other.
    if (holds && mountPoint.size() >= bestLength) {
      bestLength = mountPoint.size();
      best = type;
    }
  }
  return best;
}

int32_t DriveTypeFromMagic(uint64_t magic, const std::string& path) {
  switch (magic) {
    case 0x6969:       // NFS
    case 0x517B:       // SMB
    case 0xFF534D42:   // CIFS
    case 0xFE534D42:   // SMB2
    case 0x5346414F:   // AFS
    case 0x6B414653:   // kAFS
    case 0x73757245:   // Coda
    case 0x564C:       // NCP
    case 0x00C36400:   // Ceph
    case 0x01021997:   // 9P
    case 0x47504653:   // GPFS
    case 0x013111A8:   // IBRIX
    case 0x0BD00BD0:   // Lustre
      return dt_Remote;
    case 0x01021994:   // tmpfs
    case 0x858458F6:   // ramfs
      return dt_RamDisk;
    case 0x9660:       // ISO 9660
    case 0x15013346:   // UDF
      return dt_CDRom;
    case 0x65735546: {  // FUSE: the mount's subtype tells network file systems apart
      // The magic number is the same for every FUSE mount, local or not, so the type text decides:
      // "fuse.sshfs" contains "sshfs" and is remote, while "fuseblk" matches none of the names and
      // counts as fixed.
      const std::string type = MountTypeOf(path);
      for (const char* remote : {"sshfs", "smb", "nfs", "cifs", "davfs", "ftp", "rclone", "s3fs", "gcsfuse", "gvfs"})
        if (type.find(remote) != std::string::npos) return dt_Remote;
      return dt_Fixed;
    }
    default:
      return dt_Fixed;
  }
}

}  // namespace

// ---- File tests ----

bool IsTextBuffer(const void* Data, size_t Size, bool AsciiOnly) {
  const auto* p = static_cast<const unsigned char*>(Data);
  const size_t n = std::min<size_t>(Size, 100);
  // Must come before the division below, which needs n above 0.
  if (n == 0 || p == nullptr || p[0] == 0) return false;
  const unsigned top = AsciiOnly ? 127 : 255;
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned c = p[i];
    if (c == 9 || c == 10 || c == 13 || (c >= 32 && c <= top)) ++count;
  }
  // The limit itself is not enough: 70 good bytes of 100 give false, 71 give true.
  return static_cast<double>(count) / static_cast<double>(n) > 0.7;
}

bool IsTextStream(std::istream& Stream, bool AsciiOnly) {
  try {
    if (!Stream.good()) return false;
    const std::istream::pos_type start = Stream.tellg();
    char buf[100];
    Stream.read(buf, sizeof buf);
    const auto got = static_cast<size_t>(Stream.gcount());
    // Reading a text shorter than the buffer sets the end and fail bits, and with the fail bit set
    // seekg would do nothing. A stream that cannot tell its position is not moved back.
    Stream.clear();
    if (start != std::istream::pos_type(-1)) Stream.seekg(start);
    return IsTextBuffer(buf, got, AsciiOnly);
  } catch (...) {
    return false;
  }
}

bool IsTextStream(TStream& Stream, bool AsciiOnly) {
  try {
    const int64_t start = Stream.GetPosition();
    char buf[100];
    const int64_t got = Stream.Read(buf, sizeof buf);
    // The position goes back before the result is judged, so an empty read restores it too.
    Stream.SetPosition(start);
    return got > 0 && IsTextBuffer(buf, static_cast<size_t>(got), AsciiOnly);
  } catch (...) {
    return false;
  }
}

bool IsTextFile(const std::string& FileName, bool AsciiOnly) {
  struct stat st{};
  // Tested before opening, because opening a fifo would wait for a writer.
  if (!StatPath(FileName, st) || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  return IsTextStream(in, AsciiOnly);
}

bool IsDirectory(const std::string& Path) {
  struct stat st{};
  return StatPath(Path, st) && S_ISDIR(st.st_mode);
}

// Judges the permission bits alone, not whether this user could write: a file only its owner may
// write is not read-only here, even for others.
bool IsFileReadOnly(const std::string& FileName) {
  struct stat st{};
  return StatPath(FileName, st) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Note the sense of the answer: true means the file is still read-only, so clearing failed. The
// chmod result can be ignored because the final test looks at the file afresh. A file with any
// write bit is left alone; otherwise 0444 becomes 0644.
bool ClearReadOnly(const std::string& FileName) {
  struct stat st{};
  if (StatPath(FileName, st) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    (void)::chmod(FileName.c_str(), (st.st_mode & 07777) | S_IWUSR);
  return IsFileReadOnly(FileName);
}

// Here true means success, the opposite of ClearReadOnly. 0664 becomes 0444; the set-id and sticky
// bits stay as they were.
bool SetReadOnly(const std::string& FileName) {
  struct stat st{};
  if (StatPath(FileName, st) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
    (void)::chmod(FileName.c_str(), (st.st_mode & 07777) & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  return IsFileReadOnly(FileName);
}

int OpenRegularFileForRead(const std::string& FileName, std::string& Error) {
  // O_NONBLOCK lets the open of a fifo return at once. The type is then checked on the descriptor
  // and not on the name, so the file tested is the file opened even if the name is replaced
  // meanwhile. The caller has to close the descriptor.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Error = std::strerror(errno);
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    // Saved before later calls can change errno.
    const int err = errno;
    Error = st.st_mode == 0 ? std::strerror(err) : S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : NotRegularFileText;
    ::close(fd);
    return -1;
  }
  return fd;
}

int64_t GetFileSize64(const std::string& Path) {
  if (Path.empty()) return 0;
  struct stat exact{};
  // A name without wildcards skips glob, which would otherwise have to search for something stat
  // finds directly.
  if (Path.find_first_of("*?") == std::string::npos)
    return (StatPath(Path, exact) && S_ISREG(exact.st_mode)) ? static_cast<int64_t>(exact.st_size) : 0;
  glob_t g{};
  int64_t size = 0;
  if (::glob(MaskToPattern(Path).c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
    // glob sorts its matches, so this is the first by name. If that entry is a folder the answer
    // is 0; later matches are not tried.
    struct stat st{};
    if (::stat(g.gl_pathv[0], &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<int64_t>(st.st_size);
  }
  ::globfree(&g);
  return size;
}

int32_t GetPathDriveType(const std::string& Path) {
  if (Path.empty() || Path[0] != '/') return dt_Unknown;
  std::string probe = Path;
  struct statfs fs{};
  // Climbs to the nearest parent that statfs accepts, so a file not yet saved gets the type of its
  // future place: if only "/data" exists, "/data/new/x.dat" is tried, then "/data/new", then
  // "/data". Each round shortens the path until it is "/", which ends the loop.
  for (;;) {
    if (::statfs(probe.c_str(), &fs) == 0) return DriveTypeFromMagic(static_cast<uint64_t>(fs.f_type), probe);
    if (probe == "/") return dt_NoRootDir;
    const size_t slash = probe.find_last_of('/', probe.size() > 1 ? probe.size() - 2 : 0);
    probe = (slash == 0 || slash == std::string::npos) ? std::string("/") : probe.substr(0, slash);
  }
}

bool IsLocalOrNetworkDrive(const std::string& Path) {
  const int32_t t = GetPathDriveType(Path);
  return t == dt_Fixed || t == dt_Remote;
}

// An unknown program folder comes back empty, which has drive type dt_Unknown and so gives false.
bool IsProgramOnFixedDrive() { return GetPathDriveType(GetProgramPath()) == dt_Fixed; }

int64_t GetFileAgeStamp(const std::string& FileName) {
  struct stat st{};
  if (!StatPath(FileName, st)) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool CheckFileModifiedByOther(const std::string& FileName, int64_t LoadedAge) {
  // A LoadedAge of -1, from a file missing at load time, never leads to a question. Neither does a
  // file deleted since, whose stamp is -1, nor one replaced by a copy with an older time.
  if (FileName.empty() || LoadedAge <= 0 || GetFileAgeStamp(FileName) <= LoadedAge) return false;
  const char* reason = nullptr;
  switch (GetPathDriveType(FileName)) {
    case dt_Remote: reason = "Possibly by another user on the network."; break;
    case dt_Fixed: reason = "Possibly by another instance of the application."; break;
    default: return false;
  }
  const std::string text = std::string("Attention !\nThe file has been modified. ") + reason +
                           "\n\n  OK:     Reload project file (current data are lost).\n"
                           "  CANCEL: Keep project (save later under different filename)";
  using namespace platform;
  // Only the user's choice is returned; reloading is left to the caller.
  return UIServices().MessageDlg(text, TMsgDlgType::Confirmation, mbOK | mbCancel, mbOK) == mbOK;
}

// Dots and slashes are refused, so an accepted name has neither a folder part nor an extension.
// Letters outside ASCII fail as well, since none of their UTF-8 bytes is in the list.
bool IsSimpleName(const std::string& S, bool NoBlanks) {
  if (S.empty()) return false;
  for (char c : S) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("()+-;<=>_").find(c) != std::string_view::npos || (c == ' ' && !NoBlanks);
    if (!ok) return false;
  }
  return true;
}

// ---- Paths and names ----

std::string GetProgramPath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long target without saying so. A completely filled buffer may be such a cut
  // path, so it is treated as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return "";
  buf.resize(static_cast<size_t>(n));
  return ExtractFilePath(buf);
}

std::string BackslashesToSlashes(const std::string& S) {
  std::string r = S;
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

std::string SlashesToBackslashes(const std::string& S) {
  std::string r = S;
  std::replace(r.begin(), r.end(), '/', '\\');
  return r;
}

// Only one slash is dropped or added at the seam: "data/" and "/x" give "data/x". An empty Name
// with a Folder gives the folder with its slash, so "data" becomes "data/".
std::string JoinPath(const std::string& Folder, const std::string& Name) {
  const std::string folder = BackslashesToSlashes(Folder);
  const std::string name = BackslashesToSlashes(Name);
  if (folder.empty()) return name;
  const bool folderSlash = folder.back() == '/';
  const bool nameSlash = !name.empty() && name.front() == '/';
  if (folderSlash && nameSlash) return folder + name.substr(1);
  if (folderSlash || nameSlash) return folder + name;
  return folder + "/" + name;
}

std::string ExtractFilePath(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The folder is removed first so that a dot in it is not taken for the extension: "/a.b/file"
// gives "file". Only the last dot counts: "x.tar.gz" gives "x.tar".
std::string ExtractFileNameNoExt(const std::string& Path) {
  const std::string name = ExtractFileName(Path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtractFileExtNoDot(const std::string& Path) {
  const std::string name = ExtractFileName(Path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Ext comes without its dot here, unlike the Ext of FindFilesByExt. An empty Ext matches names
// without an extension.
bool HasFileExt(const std::string& Path, const std::string& Ext) { return EqualText(ExtractFileExtNoDot(Path), Ext); }

std::string ExtractLastFolderName(const std::string& Path) {
  const size_t last = Path.rfind('/');
  if (last == std::string::npos || last == 0) return "";
  // In "/data/box/left.dat" the last slash is at 9 and the one before at 5, which gives the three
  // characters "box". A relative "box/left.dat" has no second slash and gives "".
  const size_t before = Path.rfind('/', last - 1);
  if (before == std::string::npos) return "";
  return Path.substr(before + 1, last - before - 1);
}

std::string MakeNumberedFileName(const std::string& FileName, int32_t N) {
  char number[16];
  // Three digits are the minimum, not a limit: 7 gives "007" and 1234 stays "1234".
  std::snprintf(number, sizeof number, "%.3d", N);
  return ExtractFilePath(FileName) + ExtractFileNameNoExt(FileName) + "_" + number + "." +
         ExtractFileExtNoDot(FileName);
}

std::string SetFileExt(const std::string& FileName, const std::string& Ext) {
  const std::string ext = (!Ext.empty() && Ext[0] == '.') ? Ext.substr(1) : Ext;
  const size_t slash = FileName.rfind('/');
  const size_t dot = FileName.rfind('.');
  // A dot before the last slash belongs to a folder name: "/a.b/file" with "txt" becomes
  // "/a.b/file.txt" and not "/a.txt".
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? FileName.substr(0, dot) : FileName) + "." + ext;
}

std::string RelativeToFolder(const std::string& Folder, const std::string& FileName) {
  // An empty folder or the root "/" strips nothing, so absolute names stay absolute.
  if (Folder.size() <= 1) return FileName;
  // With the slash added, "/data/box" does not match "/data/box2/x".
  const std::string folder = WithTrailingSlash(Folder);
  if (FileName.size() >= folder.size() && EqualText(std::string_view(FileName).substr(0, folder.size()), folder))
    return FileName.substr(folder.size());
  return FileName;
}

std::string ShortenPath(const std::string& Path) {
  // f: the first separator (the second one of a leading "//"); l: the last; m: the one
  // before l, searched no further back than f.
  size_t f = Path.find('/');
  if (f == std::string::npos) return Path;
  if (Path.size() >= 2 && Path[0] == '/' && Path[1] == '/') f = 1;
  const size_t l = Path.rfind('/');
  if (l <= f) return Path;
  size_t m = l - 1;
  while (m > f && Path[m] != '/') --m;
  // No folder lies between the first separator and the last one but one, so there is nothing to
  // leave out: "/box/left.dat" stays whole.
  if (m <= f) return Path;
  return Path.substr(0, f + 1) + ".." + Path.substr(m);
}

// ---- Known folders and searches ----

std::string GetShellFolder(int32_t FolderId, bool Create) {
  const std::string home = HomeFolder();
  // Only the common folder can be found without a home; all the others are built from it.
  if (home.empty() && FolderId != sf_CommonAppData) RaiseFolderError(FolderId);
  std::string path;
  mode_t mode = 0755;
  switch (FolderId) {
    case sf_Documents: path = XdgUserDir(home, "XDG_DOCUMENTS_DIR", home); break;
    case sf_Music: path = XdgUserDir(home, "XDG_MUSIC_DIR", home); break;
    case sf_Videos: path = XdgUserDir(home, "XDG_VIDEOS_DIR", home); break;
    case sf_Pictures: path = XdgUserDir(home, "XDG_PICTURES_DIR", home); break;
    case sf_Templates: path = XdgUserDir(home, "XDG_TEMPLATES_DIR", home); break;
    case sf_Desktop: path = XdgUserDir(home, "XDG_DESKTOP_DIR", home.empty() ? "" : home + "/Desktop"); break;
    case sf_AppData:
    case sf_LocalAppData:
      path = ConfigHome(home);
      // Settings folders are private to the user, so newly made ones give no access to group or
      // others.
      mode = 0700;
      break;
    case sf_CommonAppData: {
      const char* dirs = std::getenv("XDG_CONFIG_DIRS");
      // The list is separated by ':' and only its first entry is considered: "/etc/xdg/a:/etc/xdg"
      // gives "/etc/xdg/a". If that entry is relative, the default is taken and not the second
      // entry.
      std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
      path = (!first.empty() && first[0] == '/') ? first : "/etc/xdg";
      break;
    }
    case sf_Profile: path = home; break;
    default: RaiseFolderError(FolderId);
  }
  if (path.empty()) RaiseFolderError(FolderId);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (Create && !MakeFolders(path, mode)) RaiseFolderError(FolderId);
  return WithTrailingSlash(path);
}

std::string GetMyDocumentsPath() {
  try {
    return GetShellFolder(sf_Documents, false);
  } catch (const Exception&) {
    return "";
  }
}

// Adds to List without clearing it. A mask without a folder searches the current directory and
// gives names without a folder part; a mask ending in '/' takes every name. An existing folder
// that cannot be read still gives true.
bool FindFilesByExt(const std::string& Mask, const std::string& Ext, bool Recursive, std::vector<std::string>& List) {
  const std::string mask = BackslashesToSlashes(Mask);
  const std::string folder = ExtractFilePath(mask);
  const std::string pattern = ExtractFileName(mask);
  if (!folder.empty() && !IsDirectory(folder)) return false;
  FindByExtIn(folder, pattern.empty() ? "*" : MaskToPattern(pattern), Ext, Recursive, List);
  return true;
}

// Folder is where the files are looked for, while RelFolder is merely put before each name found
// and need not exist as a path.
void FindFilesWithExt(const std::string& Folder, const std::string& RelFolder, const std::string& Ext,
                      std::vector<std::string>& List) {
  std::vector<DirEntry> entries;
  if (Folder.empty() || !ListFolder(Folder, entries)) return;
  for (const auto& e : entries) {
    if (!e.IsFile || e.Name[0] == '.') continue;
    if (Ext == "*" || HasFileExt(e.Name, Ext)) List.push_back(JoinPath(RelFolder, e.Name));
  }
}

void FindFilesInSubfolders(const std::string& Folder, const std::string& Ext, std::vector<std::string>& List) {
  std::vector<DirEntry> entries;
  if (Folder.empty() || !ListFolder(Folder, entries)) return;
  for (const auto& e : entries) {
    // Unlike the recursive search, this accepts links to folders; it goes down a single level, so
    // it cannot run in circles.
    if (!e.IsDir || e.Name[0] == '.') continue;
    FindFilesWithExt(JoinPath(Folder, e.Name), e.Name, Ext, List);
  }
}

// ---- Triangle lists ----

namespace {

void AppendG(std::string& out, double v) {
  char buf[64];
  // to_chars ignores the locale, so the decimal separator stays "." and cannot be confused with
  // the commas between the numbers. Fifteen significant digits with sign and exponent fit well
  // within 64 bytes, so no overflow check is needed.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  out.append(buf, r.ptr);
}

// Corners (0,0,0), (1,0,0) and (0,1.5,0) give the line "0, 0, 0", "1, 0, 0", "0, 1.5, 0", with the
// quotes as part of the text.
std::string TriangleLine(const TTriObj& t) {
  std::string line;
  for (size_t corner = 0; corner < 3; ++corner) {
    if (corner > 0) line += ", ";
    line += '"';
    AppendG(line, t.Tri[corner].X);
    line += ", ";
    AppendG(line, t.Tri[corner].Y);
    line += ", ";
    AppendG(line, t.Tri[corner].Z);
    line += '"';
  }
  line += '\n';
  return line;
}

}  // namespace

bool SaveTriObjListAsText(const std::string& FileName, const TObjList<TTriObj>& List) {
  std::string text;
  // The whole text is built in memory before the file is touched. An empty list saves an empty
  // text.
  for (int32_t i = 0; i < List.Count(); ++i) text += TriangleLine(*List.Items(i));
  try {
    // Only ESaveFileError is turned into a box and false; any other exception passes on to the
    // caller.
    SaveFileSafely(FileName, text);
    return true;
  } catch (const ESaveFileError& e) {
    ShowSaveFileError(e.Message);
    return false;
  }
}

// ---- Command line ----

void SetCommandLineArgs(const std::vector<std::string>& Args) {
  CommandLine& cl = TheCommandLine();
  std::lock_guard<std::mutex> guard(cl.Lock);
  cl.Args = Args;
  // Keeps a later first read of /proc from adding the process's own arguments to the ones set
  // here.
  cl.Loaded = true;
}

bool HasCmdLineSwitch(const std::string& Name) {
  if (Name.empty()) return false;
  for (const std::string& arg : CommandLineArgs()) {
    std::string_view a = arg;
    if (a.size() < 2 || a[0] != '-') continue;
    // Removes one or two dashes, and what remains must equal the whole name: "--regserver" matches
    // "REGSERVER", "-regserver=1" does not.
    a.remove_prefix(a[1] == '-' ? 2 : 1);
    if (EqualText(a, Name)) return true;
  }
  return false;
}

// The order of the tests sets the priority: with both "-automation" and "-regserver" given, the
// answer is 1.
int32_t GetStartMode() {
  if (HasCmdLineSwitch("AUTOMATION") || HasCmdLineSwitch("EMBEDDING")) return 1;
  if (HasCmdLineSwitch("REGSERVER")) return 2;
  if (HasCmdLineSwitch("UNREGSERVER")) return 3;
  return 0;
}

bool IsStartedByCom() { return GetStartMode() != 0; }

// ---- Questions and error boxes ----

std::string SaveChangesText(const std::string& FileName) {
  // Shows the name without its folder; an empty name stands for a document that has never been
  // saved.
  return "Save changes?  To file:\n\n  " + (FileName.empty() ? std::string("(new file)") : ExtractFileName(FileName));
}

int AskSaveChanges(const std::string& FileName) {
  using namespace platform;
  return UIServices().MessageDlg(SaveChangesText(FileName), TMsgDlgType::Warning, mbYes | mbNo | mbCancel, mbYes);
}

int AskSaveChangesWithTitle(const std::string& FileName, const std::string& Title) {
  using namespace platform;
  return UIServices().MessageDlg(Title + "\n" + SaveChangesText(FileName), TMsgDlgType::Warning,
                                 mbYes | mbNo | mbCancel, mbYes);
}

void ShowOpenFileError(const std::string& FileName, const std::string& Reason) {
  using namespace platform;
  UIServices().MessageDlg("Unfortunately unable to open file \n" + FileName + "\n" + Reason, TMsgDlgType::Error,
                          mbOK, mbOK);
}

void ShowSaveFileError(const std::string& FileName) {
  using namespace platform;
  UIServices().MessageDlg("Unfortunately unable to save file \n" + FileName, TMsgDlgType::Error, mbOK, mbOK);
}

}  // namespace kelo
