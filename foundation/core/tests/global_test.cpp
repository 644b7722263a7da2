#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"

using namespace kelo;

TEST(EYDSystem, MessageQuotesCode) {
  EXPECT_STREQ(EYDSystem::CreateCode(1560).what(), "System error at \"1560\"");
  EXPECT_EQ(EYDSystem(7).Code, 7);
}

TEST(UniqueId, SeedLayoutAndIncrement) {
  // 1 January of year 1 is day 1.
  EXPECT_EQ(UniqueIdSeedFor(1, 1, 1, 0), uint64_t(1) << 32);
  EXPECT_EQ(UniqueIdSeedFor(1, 1, 2, 5), (uint64_t(2) << 32) | 5);
  const uint64_t seed = SeedUniqueId();
  EXPECT_EQ(NextUniqueId(), seed + 1);
  EXPECT_EQ(NextUniqueId(), seed + 2);
}

TEST(UniqueId, DistinctAcrossThreads) {
  constexpr int kThreads = 8, kPerThread = 100000;
  std::vector<std::vector<uint64_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      got[t].reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) got[t].push_back(NextUniqueId());
    });
  for (auto& th : threads) th.join();
  std::set<uint64_t> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), size_t(kThreads) * kPerThread);
}

TEST(GlobalLock, ReentrantAndReleasedOnException) {
  // The other thread notes the stage at which it got in: only after the second
  // leave may it get in, whatever the scheduling. The bounded waits only give a
  // faulty lock the chance to let it in early; they decide nothing.
  EnterGlobalLock();
  EnterGlobalLock();
  std::atomic<int> stage{0};
  std::atomic<int> seen{-1};
  std::latch trying(1);
  std::thread other([&] {
    trying.count_down();
    TGlobalLockGuard g;
    seen = stage.load();
  });
  auto giveChance = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (seen.load() < 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  trying.wait();
  giveChance();
  stage = 1;
  LeaveGlobalLock();
  giveChance();
  stage = 2;
  LeaveGlobalLock();
  other.join();
  EXPECT_EQ(seen.load(), 2);

  try {
    TGlobalLockGuard g;
    throw Exception("x");
  } catch (const Exception&) {
  }
  std::thread third([&] { TGlobalLockGuard g; });
  third.join();
}

namespace {
uint64_t g_fakeCommitted = 0;
uint64_t fakeProbe() { return g_fakeCommitted; }
}  // namespace

TEST(MemoryLimit, ChecksAbove2GiB) {
  SetCommittedMemoryProbe(fakeProbe);
  const uint64_t limit = uint64_t(6) << 30;
  SetMemoryLimit(limit);
  g_fakeCommitted = uint64_t(3) << 30;
  EXPECT_NO_THROW(CheckMemoryLimit(limit - g_fakeCommitted));  // exactly at the limit
  try {
    CheckMemoryLimit(limit - g_fakeCommitted + 1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "Process allocates more memory than specified in Preferences.\n"
              "Current allocation = 3072 MBytes\nSecified limit = 6144 MBytes");
  }
  EXPECT_NO_THROW(CheckMemoryForPoints(0));
  EXPECT_NO_THROW(CheckMemoryForPoints(-5));
  g_fakeCommitted = limit + 1;
  EXPECT_EQ(RemainingMemoryAllowance(), 0u);
  EXPECT_THROW(CheckMemoryForPoints(1), Exception);
  EXPECT_NO_THROW(CheckMemoryForPoints(0));
  EXPECT_EQ(MBToBytes(4096), uint64_t(4096) << 20);
  EXPECT_EQ(BytesToMB(MBToBytes(4096) + (uint64_t(1) << 20) - 1), 4096u);
  EXPECT_THROW(MBToBytes(uint64_t(1) << 44), EIntOverflow);
  SetCommittedMemoryProbe(nullptr);
  InitMemoryLimit();
}

// Blocks for writing whole start on a cache line (the FFT's wide loads would
// straddle two lines from malloc's 16-byte offset), big ones on a huge page.
TEST(AllocForWriting, CacheLineAndHugePageAlignment) {
  struct Case {
    size_t Bytes, Align;
  };
  for (const Case& K : {Case{0, 64}, Case{1000, 64}, Case{(size_t{3} << 20) + 8, 64}, Case{size_t{4} << 20, size_t{2} << 20},
                        Case{(size_t{5} << 20) + 8, size_t{2} << 20}}) {
    void* P = AllocForWriting(K.Bytes);
    ASSERT_NE(P, nullptr) << K.Bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(P) % K.Align, 0u) << K.Bytes;
    if (K.Bytes > 0) static_cast<char*>(P)[K.Bytes - 1] = 1;  // the whole block is there
    std::free(P);
  }
}

TEST(MemoryLimit, DefaultIsHalfThePhysicalMemory) {
  InitMemoryLimit();
  EXPECT_GT(PhysicalMemoryBytes(), uint64_t(64) << 20);
  EXPECT_EQ(GetMemoryLimit(), PhysicalMemoryBytes() / 2);
  EXPECT_GT(AvailableMemoryAtStart(), 0u);
  // The real measurement: a fresh block shows up in the allocator's count.
  const uint64_t before = CommittedMemoryBytes();
  auto block = std::make_unique<char[]>(64 << 20);
  block[0] = 1;
  EXPECT_GE(CommittedMemoryBytes(), before + (uint64_t(60) << 20));
}

// A check far below the limit may go by a recent reading of the allocator (a
// reading walks every free block): checked blocks still count at once, and near
// the limit every check reads again, so the check that would pass it fails.
TEST(MemoryLimit, ChecksBeforeEachBlockStopAtTheLimit) {
  SetCommittedMemoryProbe(nullptr);
  constexpr uint64_t kBlock = uint64_t{100} << 20;
  std::vector<std::unique_ptr<char[]>> blocks;
  blocks.reserve(16);
  const uint64_t start = CommittedMemoryBytes();
  SetMemoryLimit(start + 6 * kBlock + kBlock / 2);
  int32_t refused = -1;
  for (int32_t i = 0; i < 10 && refused < 0; ++i) {
    try {
      CheckMemoryLimit(kBlock);
      blocks.emplace_back(new char[kBlock]);  // not written: the count is of what is taken
    } catch (const Exception&) {
      refused = i;
    }
  }
  EXPECT_EQ(refused, 6);
  // Many small checks far below the limit pass; a big one past it still fails.
  SetMemoryLimit(CommittedMemoryBytes() + 8 * kBlock);
  for (int32_t i = 0; i < 10000; ++i) CheckMemoryLimit(1024);
  EXPECT_THROW(CheckMemoryLimit(9 * kBlock), Exception);
  InitMemoryLimit();
}

// Freed blocks stay with the process for the next ones: a list of curves read
// again after the last one was freed gets memory it already has, not pages the
// system must map and zero one by one (a page fault per 4 KiB).
TEST(MemoryLimit, FreedBlocksComeBackWithoutPageFaults) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own policy";
#endif
  InitMemoryLimit();
  const auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
  };
  // 60 MB in blocks of 96 KiB and of 8 MiB, written whole, freed, then again.
  std::vector<size_t> sizes(600, size_t{96} << 10);
  sizes.insert(sizes.end(), 2, size_t{8} << 20);
  auto fill = [&] {
    std::vector<void*> blocks;
    for (size_t s : sizes) {
      blocks.push_back(AllocForWriting(s));
      std::memset(blocks.back(), 1, s);
    }
    for (void* b : blocks) std::free(b);
  };
  fill();
  // 60 MB of fresh memory would take some 15 000 faults. The fewest of three
  // rounds: on a busy machine the system may move a few pages meanwhile.
  long fewest = std::numeric_limits<long>::max();
  for (int round = 0; round < 3; ++round) {
    const long before = faults();
    fill();
    fewest = std::min(fewest, long(faults() - before));
  }
  EXPECT_LT(fewest, 500);
}
