#pragma once
// What the threaded text readers share: a job runner that leaves abort polling to the
// calling thread, a file read at given offsets from any thread, and a cursor that reads a
// file's lines through a small buffer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/core/abort.h"

namespace kelo {

// The jobs of one pass: each worker takes the next job not yet taken; a job that fails
// raises Stop, and the rest are skipped.
template <class Fn>
class TTextJobs {
 public:
  TTextJobs(size_t Count, std::atomic<bool>& Stop, const Fn& Job) : FCount(Count), FStop(Stop), FJob(Job) {
    Stop.store(false);
  }
  // Runs the next job on Worker; false when none is left.
  bool RunOne(size_t Worker) {
    if (FStop.load(std::memory_order_relaxed)) return false;
    const size_t k = FNext.fetch_add(1, std::memory_order_relaxed);
    if (k >= FCount) return false;
    try {
      FJob(k, Worker);
    } catch (...) {
      FFailed.store(true);
      FStop.store(true);
    }
    return true;
  }
  void RunAll(size_t Worker) {
    while (RunOne(Worker)) {
    }
  }
  // The calling thread's share, polling for an abort between its jobs.
  void RunPolled(bool& Aborted) {
    for (;;) {
      try {
        PollAbort();
      } catch (...) {
        FStop.store(true);
        Aborted = true;
        throw;
      }
      if (!RunOne(0)) break;
    }
  }
  bool Failed() const { return FFailed.load(); }

 private:
  size_t FCount;
  std::atomic<bool>& FStop;
  const Fn& FJob;
  std::atomic<size_t> FNext{0};
  std::atomic<bool> FFailed{false};
};

// Runs Job(0) .. Job(Count - 1) on up to Threads threads, the calling one among them, each
// taking the next job not yet taken; Job(K, Worker) learns which of them it runs on. Only the
// calling thread can poll for an abort (the callback is its own): it does so between its jobs,
// and an abort lets the others end their current job and is raised once they have. False when
// a job failed; the rest are skipped. Stop is raised then too: a job that waits for another
// one watches it.
template <class Fn>
bool RunTextJobs(size_t Count, int32_t Threads, bool& Aborted, std::atomic<bool>& Stop, const Fn& Job) {
  TTextJobs<Fn> jobs(Count, Stop, Job);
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
      workers.emplace_back([&jobs, i] { jobs.RunAll(i); });
    } catch (...) {
      break;  // no more threads to be had: fewer do the work
    }
  }
  jobs.RunPolled(Aborted);
  return !jobs.Failed();
}

// Helper threads shared by the threaded readers: made once and kept, since a fresh thread may
// take milliseconds before it runs and its end costs as much. Between passes they spin for a
// few milliseconds (a reading's passes follow one another closely), then sleep; a reader wakes
// them when it begins (Prepare), so that they spin again by the time its jobs come. Run works
// as RunTextJobs with the caller and up to Threads - 1 helpers; a Run while another one is
// under way (another reading, or a job's own) has the caller do all jobs.
class TTextTeam {
 public:
  static TTextTeam& Shared() {
    static TTextTeam* team = new TTextTeam();  // never ended: helpers outlive static objects
    return *team;
  }
  TTextTeam(const TTextTeam&) = delete;
  TTextTeam& operator=(const TTextTeam&) = delete;

  // At least Threads - 1 helpers, awake. The first helper makes the others: making a thread
  // costs the caller a fraction of a millisecond.
  void Prepare(int32_t Threads) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FTarget = std::max(FTarget, static_cast<size_t>(std::max(Threads, 1)) - 1);
      if (FCount == 0 && FTarget > 0)
        Spawn();
      else
        while (FCount > 0 && FCount < FTarget && Spawn()) {
        }
      FGeneration.fetch_add(1);
    }
    FWake.notify_all();
  }

  template <class Fn>
  bool Run(size_t Count, int32_t Threads, bool& Aborted, std::atomic<bool>& Stop, const Fn& Job) {
    bool idle = false;
    if (Threads <= 1 || !FBusy.compare_exchange_strong(idle, true)) return RunTextJobs(Count, 1, Aborted, Stop, Job);
    struct TFree {
      std::atomic<bool>& Busy;
      ~TFree() { Busy.store(false); }
    } free{FBusy};
    TTextJobs<Fn> jobs(Count, Stop, Job);
    const std::function<void(size_t)> work = [&jobs](size_t Worker) { jobs.RunAll(Worker); };
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FWork = &work;
      FWanted = std::min(FCount, std::min(Count, static_cast<size_t>(Threads)) - std::min<size_t>(Count, 1));
      FJoined = 0;
      FGeneration.fetch_add(1);
    }
    FWake.notify_all();
    // However the caller leaves, no helper may go on with this pass's jobs.
    struct TClose {
      TTextTeam& T;
      bool Done = false;
      void operator()() {
        if (Done) return;
        Done = true;
        std::unique_lock<std::mutex> lock(T.FMutex);
        T.FWork = nullptr;
        T.FDone.wait(lock, [this] { return T.FActive == 0; });
      }
      ~TClose() { (*this)(); }
    } close{*this};
    jobs.RunPolled(Aborted);
    close();  // the helpers' last jobs may still fail
    return !jobs.Failed();
  }

 private:
  TTextTeam() = default;

  // One more helper (FMutex held); false when no thread can be made.
  bool Spawn() {
    try {
      const size_t index = ++FCount;
      std::thread([this, index] { Helper(index); }).detach();
      return true;
    } catch (...) {
      --FCount;
      return false;
    }
  }

  void Helper(size_t Index) {
    if (Index == 1) {  // the first helper makes the others
      std::lock_guard<std::mutex> lock(FMutex);
      while (FCount < FTarget && Spawn()) {
      }
    }
    uint64_t seen = 0;
    for (;;) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
      for (uint32_t k = 1; FGeneration.load(std::memory_order_acquire) == seen; ++k) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (k % 1024 == 0 && std::chrono::steady_clock::now() >= until) break;
      }
      std::unique_lock<std::mutex> lock(FMutex);
      FWake.wait(lock, [&] { return FGeneration.load() != seen; });
      seen = FGeneration.load();
      if (!FWork || FJoined >= FWanted) continue;
      // The pass knows its workers as 1 .. FWanted, whichever helpers they are.
      const size_t worker = ++FJoined;
      ++FActive;
      const std::function<void(size_t)>* work = FWork;
      lock.unlock();
      (*work)(worker);
      lock.lock();
      if (--FActive == 0) FDone.notify_all();
    }
  }

  size_t FCount = 0;   // helpers made
  size_t FTarget = 0;  // helpers asked for
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  std::atomic<uint64_t> FGeneration{0};
  std::atomic<bool> FBusy{false};  // a Run is under way
  const std::function<void(size_t)>* FWork = nullptr;  // the current pass's jobs on a helper
  size_t FWanted = 0;  // helpers the current pass takes
  size_t FJoined = 0;  // helpers that joined it
  size_t FActive = 0;  // helpers still at it
};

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

// A buffer that is not zeroed first: every byte is read into before it is looked at.
struct TTextBuffer {
  std::unique_ptr<char[]> Data;
  size_t Capacity = 0;
  void Reserve(size_t N, size_t Keep) {
    if (N <= Capacity) return;
    std::unique_ptr<char[]> d(new char[N]);
    if (Keep > 0) std::memcpy(d.get(), Data.get(), Keep);
    Data = std::move(d);
    Capacity = N;
  }
};

// The bytes read at a time: small, so that the buffers of all threads stay in memory that is
// already mapped (fresh pages cost more than reading them).
inline constexpr size_t kTextWindow = size_t{64} << 10;

// The text of the line [Begin, End) without a CR before its end, as the line splitter has it.
inline std::string_view TextLine(const char* Begin, const char* End) {
  if (End > Begin && End[-1] == '\r') --End;
  return {Begin, static_cast<size_t>(End - Begin)};
}

// The lines of the file's first End bytes from a given offset on, read forward through one buffer.
class TLineCursor {
 public:
  TLineCursor(const TPreadFile& File, uint64_t End, TTextBuffer& Buffer) : F(File), End(End), B(Buffer) {}

  void Seek(uint64_t Offset) {
    Base = Pos = Offset;
    Loaded = 0;
  }
  // Seeks to Offset and reads the bytes up to Until (at most End) at once.
  void Load(uint64_t Offset, uint64_t Until) {
    Seek(Offset);
    const size_t n = static_cast<size_t>(std::min(Until, End) - Offset);
    B.Reserve(n, 0);
    F.Read(B.Data.get(), n, Offset);
    Loaded = n;
  }
  // The loaded bytes from Offset on (Offset within what Load read).
  const char* At(uint64_t Offset) const { return B.Data.get() + (Offset - Base); }
  uint64_t Position() const { return Pos; }  // offset of the next line
  // The line at Position() with its CR dropped, and Position() moves past its LF; false at End.
  bool Next(std::string_view& Line) {
    if (Pos >= End) return false;
    for (;;) {
      const size_t at = static_cast<size_t>(Pos - Base);
      const char* p = B.Data.get() + at;
      const void* nl = Loaded > at ? std::memchr(p, '\n', Loaded - at) : nullptr;
      if (nl || Base + Loaded == End) {
        const char* e = nl ? static_cast<const char*>(nl) : B.Data.get() + Loaded;
        Line = TextLine(p, e);
        Pos += static_cast<uint64_t>(e - p) + 1;
        return true;
      }
      Refill();
    }
  }

 private:
  // Keeps the unfinished line and reads on; a line longer than the buffer widens it.
  void Refill() {
    const size_t keep = Loaded - static_cast<size_t>(Pos - Base);
    if (keep > 0 && Pos > Base) std::memmove(B.Data.get(), B.Data.get() + (Pos - Base), keep);
    Base = Pos;
    B.Reserve(keep < B.Capacity ? kTextWindow : std::max(kTextWindow, 2 * keep), keep);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(B.Capacity - keep, End - Base - keep));
    F.Read(B.Data.get() + keep, want, Base + keep);
    Loaded = keep + want;
  }

  const TPreadFile& F;
  uint64_t End;
  TTextBuffer& B;
  uint64_t Base = 0;  // offset of B.Data[0]
  uint64_t Pos = 0;
  size_t Loaded = 0;
};

}  // namespace kelo
