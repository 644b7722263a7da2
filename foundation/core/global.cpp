#include "foundation/core/global.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "foundation/core/errors.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELO_ASAN 1
#endif
#endif
#ifndef KELO_ASAN
#define KELO_ASAN 0
#endif
#if KELO_ASAN
// Exported by the sanitizer run-time (its header is not installed everywhere).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kelo {

namespace {
std::atomic<uint64_t> g_uniqueId{0};

// Never destroyed: worker threads may still hold it while the process ends.
std::recursive_mutex& globalLock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

std::atomic<uint64_t> g_memoryLimit{uint64_t(1) << 31};
std::atomic<uint64_t (*)()> g_committedProbe{nullptr};

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Days since 1970-01-01 of a proleptic Gregorian date.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::string memoryMessage(uint64_t committed, uint64_t limit) {
  return "Process allocates more memory than specified in Preferences.\nCurrent allocation = " +
         std::to_string(BytesToMB(committed)) + " MBytes\nSecified limit = " +
         std::to_string(BytesToMB(limit)) + " MBytes";
}
}  // namespace

uint64_t UniqueIdSeedFor(int year, int month, int day, int64_t msSinceMidnight) {
  const int64_t day1 = daysFromCivil(1, 1, 1);
  const int64_t dayNumber = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - day1 + 1;
  return (static_cast<uint64_t>(dayNumber) << 32) | static_cast<uint32_t>(msSinceMidnight);
}

uint64_t SeedUniqueId() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const int64_t ms = (int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 +
                     duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const uint64_t seed = UniqueIdSeedFor(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, ms);
  g_uniqueId.store(seed);
  return seed;
}

void SetUniqueIdSeed(uint64_t seed) { g_uniqueId.store(seed); }

uint64_t NextUniqueId() { return g_uniqueId.fetch_add(1) + 1; }

void EnterGlobalLock() { globalLock().lock(); }
void LeaveGlobalLock() { globalLock().unlock(); }

namespace {
// A "<Key>: <n> kB" line of /proc/meminfo in bytes; 0 when absent.
uint64_t meminfoBytes(const char* key) {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  uint64_t result = 0;
  const size_t keyLen = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
      unsigned long long kb = 0;
      if (std::sscanf(line + keyLen + 1, "%llu", &kb) == 1) result = static_cast<uint64_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return result;
}

std::atomic<uint64_t> g_availableAtStart{0};
}  // namespace

uint64_t PhysicalMemoryBytes() {
  if (const uint64_t total = meminfoBytes("MemTotal")) return total;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return uint64_t(1) << 32;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

void InitMemoryLimit() {
#if !KELO_ASAN
  // Freed blocks stay with the heap for the next ones instead of going back to
  // the system at once: memory the system hands out anew costs a page fault
  // per 4 KiB (tens of microseconds each under a hypervisor), which made
  // reading a list of curves again take up to 50 times a copy of its bytes.
  // Blocks up to 32 MiB come from the heap, and up to a sixteenth of the
  // memory (256 MiB to 1 GiB) may lie free in it: past that bound the heap
  // gives back all but its top pad at once, and a list of 200 MB of long
  // curves read again (a project reopened) found most of its pages gone.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::clamp<uint64_t>(PhysicalMemoryBytes() / 16, uint64_t{256} << 20,
                                                                   uint64_t{1} << 30)));
  // A worker thread's heap gives its pages back as soon as its top is free, whatever the
  // threshold above: each import job on a fresh thread then faulted its memory in anew (an
  // import of 20000 blocks took three times as long threaded as inline). Kept up to 64 MiB.
  mallopt(M_TOP_PAD, 64 << 20);
#endif
  g_memoryLimit.store(PhysicalMemoryBytes() / 2);
  g_availableAtStart.store(meminfoBytes("MemAvailable") + meminfoBytes("SwapFree"));
}
uint64_t AvailableMemoryAtStart() { return g_availableAtStart.load(); }

uint64_t MBToBytes(uint64_t mb) {
  if (mb > (UINT64_MAX >> 20)) throw EIntOverflow();
  return mb << 20;
}
void* AllocForWriting(size_t bytes) {
  constexpr size_t hugePage = size_t{2} << 20;
  // Cache-line aligned at least: the FFT's wide loads straddle two lines
  // where the data sit 16 bytes past one (as malloc's big blocks do).
  constexpr size_t line = 64;
  void* p = nullptr;
  if (bytes < 2 * hugePage) return posix_memalign(&p, line, bytes == 0 ? 1 : bytes) == 0 ? p : nullptr;
  if (posix_memalign(&p, hugePage, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only the whole huge pages: the tail keeps small ones, so a block takes no
  // more memory than is written to it.
  madvise(p, bytes / hugePage * hugePage, MADV_HUGEPAGE);
#endif
  return p;
}

uint64_t GetMemoryLimit() { return g_memoryLimit.load(); }

namespace {

// mallinfo2 walks every free chunk of every arena: once many small blocks have
// come and gone it takes milliseconds, up to a tenth of a second, and an import
// checks before each of thousands of small blocks. Far below the limit a recent
// reading plus what was checked since serves; within kReadingMargin of the limit,
// or once the reading is old, the allocator is asked again.
constexpr uint64_t kReadingMargin = uint64_t{256} << 20;
constexpr int64_t kReadingMinAgeNs = 20'000'000;     // 20 ms
constexpr int64_t kReadingMaxAgeNs = 1'000'000'000;  // 1 s
std::atomic<int64_t> g_readingAt{0};  // steady-clock ns; 0: no reading to go by
std::atomic<int64_t> g_readingAge{kReadingMinAgeNs};
std::atomic<uint64_t> g_reading{0};
std::atomic<uint64_t> g_checkedSince{0};

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the allocator holds, for a check of Bytes more against Limit.
uint64_t committedForCheck(uint64_t Bytes, uint64_t Limit) {
  const int64_t now = steadyNs();
  const int64_t at = g_readingAt.load(std::memory_order_acquire);
  if (at != 0 && now - at < g_readingAge.load(std::memory_order_relaxed) && g_committedProbe.load() == nullptr) {
    const uint64_t c = g_reading.load(std::memory_order_relaxed) + g_checkedSince.load(std::memory_order_relaxed);
    if (c < Limit && Limit - c > kReadingMargin && Bytes < Limit - c - kReadingMargin) {
      g_checkedSince.fetch_add(Bytes, std::memory_order_relaxed);
      return c;
    }
  }
  const uint64_t c = CommittedMemoryBytes();
  const int64_t done = steadyNs();
  // A reading costs at most about 2 % of the time between readings.
  g_readingAge.store(std::clamp<int64_t>(50 * (done - now), kReadingMinAgeNs, kReadingMaxAgeNs),
                     std::memory_order_relaxed);
  g_reading.store(c, std::memory_order_relaxed);
  g_checkedSince.store(Bytes, std::memory_order_relaxed);  // this check's block is about to be taken
  g_readingAt.store(done, std::memory_order_release);
  return c;
}

}  // namespace

void SetMemoryLimit(uint64_t bytes) {
  g_memoryLimit.store(bytes);
  g_readingAt.store(0);
}

void SetCommittedMemoryProbe(uint64_t (*probe)()) {
  g_committedProbe.store(probe);
  g_readingAt.store(0);
}

uint64_t CommittedMemoryBytes() {
  if (auto probe = g_committedProbe.load()) return probe();
#if KELO_ASAN
  // The sanitizer's allocator replaces malloc; glibc's counters do not see it.
  return static_cast<uint64_t>(__sanitizer_get_current_allocated_bytes());
#endif
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<uint64_t>(mi.uordblks) + static_cast<uint64_t>(mi.hblkhd);
}

void CheckMemoryLimit(uint64_t bytes) {
  const uint64_t limit = GetMemoryLimit();
  const uint64_t c = committedForCheck(bytes, limit);
  if (bytes <= limit && c <= limit - bytes) return;
  throw EMemoryLimit(memoryMessage(c, limit));
}

uint64_t RemainingMemoryAllowance() {
  const uint64_t limit = GetMemoryLimit();
  const uint64_t c = committedForCheck(0, limit);
  return c > limit ? 0 : limit - c;
}

void CheckMemoryForPoints(int64_t count) {
  if (count <= 0) return;
  const uint64_t need = static_cast<uint64_t>(count) > UINT64_MAX / 48 ? UINT64_MAX : static_cast<uint64_t>(count) * 48;
  const uint64_t limit = GetMemoryLimit();
  const uint64_t c = committedForCheck(need, limit);
  const uint64_t remaining = c > limit ? 0 : limit - c;
  if (remaining < need) throw EMemoryLimit(memoryMessage(c, limit));
}

TProgramIdentity& ProgramIdentity() {
  static TProgramIdentity identity;
  return identity;
}

}  // namespace kelo
