#pragma once
// What the threaded text readers share: a job runner that leaves abort polling to the
// calling thread, and a file read at given offsets from any thread.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/abort.h"

namespace kelo {

// Runs Job(0) .. Job(Count - 1) on up to Threads threads, the calling one among them, each
// taking the next job not yet taken; Job(K, Worker) learns which of them it runs on. Only the
// calling thread can poll for an abort (the callback is its own): it does so between its jobs,
// and an abort lets the others end their current job and is raised once they have. False when
// a job failed; the rest are skipped. Stop is raised then too: a job that waits for another
// one watches it.
template <class Fn>
bool RunTextJobs(size_t Count, int32_t Threads, bool& Aborted, std::atomic<bool>& Stop, const Fn& Job) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  Stop.store(false);
  const auto runOne = [&](size_t Worker) -> bool {
    if (Stop.load(std::memory_order_relaxed)) return false;
    const size_t k = next.fetch_add(1, std::memory_order_relaxed);
    if (k >= Count) return false;
    try {
      Job(k, Worker);
    } catch (...) {
      failed.store(true);
      Stop.store(true);
    }
    return true;
  };
  std::vector<std::thread> workers;
  struct TJoin {
    std::vector<std::thread>& Workers;
    ~TJoin() {
      for (std::thread& t : Workers) t.join();
    }
  } join{workers};
  const size_t extra = std::min(Count, static_cast<size_t>(std::max(Threads, 1))) - (Count > 0 ? 1 : 0);
  for (size_t i = 1; i <= extra; ++i) {
    try {
      workers.emplace_back([&runOne, i] {
        while (runOne(i)) {
        }
      });
    } catch (...) {
      break;  // no more threads to be had: fewer do the work
    }
  }
  for (;;) {
    try {
      PollAbort();
    } catch (...) {
      Stop.store(true);
      Aborted = true;
      throw;
    }
    if (!runOne(0)) break;
  }
  return !failed.load();
}

// A file read with pread, so that threads share one descriptor.
class TPreadFile {
 public:
  explicit TPreadFile(const std::string& Path) : Fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TPreadFile() {
    if (Fd >= 0) ::close(Fd);
  }
  TPreadFile(const TPreadFile&) = delete;
  TPreadFile& operator=(const TPreadFile&) = delete;
  bool IsOpen() const { return Fd >= 0; }
  // Exactly N bytes at Offset; a file cut short meanwhile raises.
  void Read(char* To, size_t N, uint64_t Offset) const {
    while (N > 0) {
      const ssize_t got = ::pread(Fd, To, N, static_cast<off_t>(Offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw std::runtime_error("file changed");
      To += got;
      N -= static_cast<size_t>(got);
      Offset += static_cast<uint64_t>(got);
    }
  }

 private:
  int Fd;
};

}  // namespace kelo
