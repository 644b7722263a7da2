#pragma once
// Process-wide state: identifier counter, program-wide lock, memory limit,
// program identity.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelo {

// Identifiers (creation stamps) unique within a run, growing monotonically.
// The counter is seeded from the local date and time: high 32 bits the day
// number from 1 January of year 1 (that day being 1), low 32 bits the
// milliseconds since midnight.
uint64_t SeedUniqueId();               // seeds from the clock, returns the seed
void SetUniqueIdSeed(uint64_t seed);  // for tests and start-up
uint64_t NextUniqueId();
uint64_t UniqueIdSeedFor(int year, int month, int day, int64_t msSinceMidnight);

// The program-wide re-entrant lock. It is never destroyed.
void EnterGlobalLock();
void LeaveGlobalLock();

// Holds the program-wide lock for a scope; releases it when an exception passes.
class TGlobalLockGuard {
 public:
  TGlobalLockGuard() { EnterGlobalLock(); }
  ~TGlobalLockGuard() { LeaveGlobalLock(); }
  TGlobalLockGuard(const TGlobalLockGuard&) = delete;
  TGlobalLockGuard& operator=(const TGlobalLockGuard&) = delete;
};

// Memory limit for large allocations (bytes, 64-bit).
void InitMemoryLimit();                 // half of the physical memory; records the available memory
uint64_t GetMemoryLimit();
void SetMemoryLimit(uint64_t bytes);
uint64_t PhysicalMemoryBytes();         // MemTotal of /proc/meminfo
uint64_t AvailableMemoryAtStart();      // available memory and swap when InitMemoryLimit ran
uint64_t CommittedMemoryBytes();        // what the allocator holds now
void SetCommittedMemoryProbe(uint64_t (*probe)());  // tests replace the measurement; nullptr restores
void CheckMemoryLimit(uint64_t bytes);
void CheckMemoryForPoints(int64_t count);
uint64_t RemainingMemoryAllowance();
inline uint64_t BytesToMB(uint64_t bytes) { return bytes >> 20; }
uint64_t MBToBytes(uint64_t mb);  // raises EIntOverflow when the bytes do not fit 64 bits
// Memory about to be written whole, and transformed: cache-line aligned, and a
// big block (4 MiB on) starts on a huge page and its whole huge pages are
// advised as such, so that filling it costs a page fault per 2 MiB instead of
// one per 4 KiB. Not zeroed; released with std::free; null when there is none.
void* AllocForWriting(size_t bytes);

// Program identity, filled by the program's main block.
struct TProgramIdentity {
  std::string MakerWord = "Tumlex";
  std::string MakerName;
  std::string ProgramName = "Kelo";
  std::string Unused;
  std::string SettingsFileName = "Kelo.ini";
  std::string HelpFile;
  std::string HtmlHelpFile = "Kelo.chm";
  std::string Contact;
};
TProgramIdentity& ProgramIdentity();

}  // namespace kelo
