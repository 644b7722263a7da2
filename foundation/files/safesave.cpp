/*
 * Replaces a file's contents in one step by writing a temporary file beside the target and
 * renaming it over. The stream, single-buffer and parts entry points all end in
 * SaveFileSafelyFrom, which follows links, clears leftovers, creates the temporary file, lets a
 * producer write it, flushes, runs the hook, polls for an abort and renames. A failed create,
 * write, flush or rename is thrown as ESaveFileError, and TempFile cleans up while the stack
 * unwinds. The hook, the unnamed-file switch and the name counter are shared by the whole process,
 * behind a mutex or as atomics.
 */
#include "foundation/files/safesave.h"

#include "foundation/core/abort.h"
#include "foundation/stream/streamer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kelo {

namespace {

std::mutex g_hookMutex;
std::function<void(const std::string&)> g_beforeReplace;
std::atomic<bool> g_unnamedAllowed{true};
std::atomic<uint64_t> g_counter{0};

// Callers pass errno as an argument, so it is read before the string building here could change
// it.
[[noreturn]] void fail(const char* what, const std::string& name, int err) {
  throw ESaveFileError(std::string(what) + " file \"" + name + "\". " + std::strerror(err), err);
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x".
std::string folderOf(const std::string& path) {
  const size_t p = path.rfind('/');
  if (p == std::string::npos) return ".";
  return p == 0 ? "/" : path.substr(0, p);
}

std::string baseOf(const std::string& path) {
  const size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A link is followed, so that a settings file kept elsewhere stays where it is.
std::string resolveTarget(const std::string& FileName) {
  struct stat st {};
  if (::lstat(FileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return FileName;
  char buf[PATH_MAX];
  if (::realpath(FileName.c_str(), buf) == nullptr) return FileName;
  return buf;
}

// Signal 0 tests for existence without delivering anything. EPERM means the process exists but
// belongs to someone else, so it counts as alive. Zero and negative values are refused because
// kill() would address process groups.
bool processAlive(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Temporary files "<prefix><pid>-<n>" of processes that are gone.
void removeStale(const std::string& folder, const std::string& prefix) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  const long self = static_cast<long>(::getpid());
  while (const dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    char* end = nullptr;
    // In ".a.ini.saving-812-0" the number read is 812 and end stops at the second '-'. Names
    // without digits or without that '-' are left alone.
    const long pid = std::strtol(name + prefix.size(), &end, 10);
    if (end == name + prefix.size() || *end != '-') continue;
    // Files with our own pid may belong to a save running in another thread.
    if (pid == self || processAlive(pid)) continue;
    (void)::unlinkat(::dirfd(d), name, 0);
  }
  ::closedir(d);
}

void writeAll(int fd, std::string_view Bytes, const std::string& name) {
  size_t done = 0;
  while (done < Bytes.size()) {
    // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write", name, errno);
    }
    done += static_cast<size_t>(n);
  }
}

// Closes the descriptor and removes a named temporary file unless released.
struct TempFile {
  int fd = -1;
  std::string name;  // empty while the file has no name
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
  }
};

void syncFolder(const std::string& folder) {
  // After the rename: a failure here cannot undo the save, and some file
  // systems refuse to flush folders at all.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

void SaveStreamSafely(const std::string& FileName, TQStreamer& Streamer) {
  if (!Streamer.IsMemory()) fail("Cannot write", FileName, EINVAL);  // a file streamer holds no bytes to hand over
  const uint8_t* Data = Streamer.GetMemory();
  const size_t Size = Data != nullptr ? static_cast<size_t>(Streamer.GetSize()) : 0;
  SaveFileSafely(FileName, std::string_view(reinterpret_cast<const char*>(Data), Size));
}

std::string SaveTempPrefix(const std::string& FileName) { return "." + baseOf(FileName) + ".saving-"; }

void SetSaveBeforeReplaceHook(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> g(g_hookMutex);
  g_beforeReplace = std::move(hook);
}

// Not in the header: tests take the named route on file systems that have the unnamed one.
void SetSaveUnnamedTempAllowed(bool Allowed) { g_unnamedAllowed = Allowed; }

void SaveFileSafely(const std::string& FileName, std::string_view Bytes) {
  SaveFilePartsSafely(FileName, std::span<const std::string_view>(&Bytes, 1));
}

void SaveFilePartsSafely(const std::string& FileName, std::span<const std::string_view> Parts) {
  SaveFileSafelyFrom(FileName, [Parts](const TSaveWrite& Write) {
    for (std::string_view part : Parts) Write(part);
  });
}

void SaveFileSafelyFrom(const std::string& FileName, const std::function<void(const TSaveWrite& Write)>& Produce) {
  if (FileName.empty()) fail("Cannot create", FileName, ENOENT);
  const std::string target = resolveTarget(FileName);
  const std::string folder = folderOf(target);
  // Built from the resolved target, so a save through a link puts its temporary file in the real
  // file's folder, where the rename stays within one folder.
  const std::string prefix = SaveTempPrefix(target);
  removeStale(folder, prefix);
  const std::string tempName = joinPath(folder, prefix + std::to_string(::getpid()) + "-" +
                                                    std::to_string(g_counter.fetch_add(1)));

  TempFile temp;
  if (g_unnamedAllowed) temp.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // Reached with -1 when unnamed files are switched off or the open failed; both take the named
  // route.
  if (temp.fd < 0) {
    temp.fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temp.fd < 0) fail("Cannot create", FileName, errno);
    temp.name = tempName;
  }
  Produce([&temp, &FileName](std::string_view Bytes) { writeAll(temp.fd, Bytes, FileName); });
  struct stat st {};
  // Must come before the rename so the new file appears with the old permissions. For a new target
  // stat() fails and the mode from open() stays.
  if (::stat(target.c_str(), &st) == 0) (void)::fchmod(temp.fd, st.st_mode & 07777);
  if (::fsync(temp.fd) != 0) fail("Cannot write", FileName, errno);

  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> g(g_hookMutex);
    // Copied under the lock but called outside it, so a hook may replace itself without a
    // deadlock.
    hook = g_beforeReplace;
  }
  const std::string procPath = "/proc/self/fd/" + std::to_string(temp.fd);
  if (hook) hook(temp.name.empty() ? procPath : temp.name);
  // A save cancelled while the bytes went to disk still leaves the old file.
  PollAbort();

  if (temp.name.empty()) {
    // A name only for the rename: link() cannot replace an existing file.
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, tempName.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        ::linkat(temp.fd, "", AT_FDCWD, tempName.c_str(), AT_EMPTY_PATH) != 0)
      fail("Cannot create", FileName, errno);
    // From here on the destructor removes the name if close or rename fails.
    temp.name = tempName;
  }
  const int fd = temp.fd;
  // Given up before close(), so the destructor cannot close the same number twice, even when
  // close() reports an error.
  temp.fd = -1;
  if (::close(fd) != 0) fail("Cannot write", FileName, errno);
  if (::rename(temp.name.c_str(), target.c_str()) != 0) fail("Cannot create", FileName, errno);
  temp.name.clear();
  syncFolder(folder);
}

}  // namespace kelo
