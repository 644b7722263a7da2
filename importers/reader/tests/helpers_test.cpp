#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu.h"
#include "importers/reader/tolu_heap.h"

namespace kelo::tolu::testing {
namespace {

using HelpersTest = ReaderTest;

TEST_F(HelpersTest, ReadOrSkipReportsEndAndCounts) {
  const std::string p = Write("three.bin", std::vector<uint8_t>(3000, 7));
  ToluFile f;
  ASSERT_TRUE(f.Open(p.c_str()));
  EXPECT_EQ(ToluReadOrSkip(f, nullptr, 1, 5000), 2);  // skipping past the end
  ASSERT_TRUE(f.Rewind());
  EXPECT_EQ(ToluReadOrSkip(f, nullptr, 100, 25), 2500);
  uint8_t buf[600] = {};
  EXPECT_EQ(ToluReadOrSkip(f, buf, 4, 125), 500);
  EXPECT_EQ(buf[499], 7);
  EXPECT_EQ(ToluReadOrSkip(f, buf, 4, 0), 0);
  EXPECT_EQ(ToluReadOrSkip(f, buf, 1, 1), 2);
  EXPECT_EQ(ToluReadOrSkip(f, nullptr, int64_t{1} << 40, int64_t{1} << 40), 2);  // no overflow
}

// Reads in any order, short or long, in the buffer, across its end or past the file's,
// give the file's bytes and keep the position as the reads move it.
TEST_F(HelpersTest, FileReadsInAnyOrderGiveTheFilesBytes) {
  std::vector<uint8_t> bytes(300000);
  std::mt19937 gen(7);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(gen());
  const std::string p = Write("bytes.bin", bytes);
  const auto size = static_cast<int64_t>(bytes.size());
  ToluFile f;
  ASSERT_TRUE(f.Open(p.c_str()));
  EXPECT_EQ(f.Size(), size);
  int64_t at = 0;  // where the file should stand
  std::vector<uint8_t> got;
  // Reads Size bytes from Pos (-1: where it stands) and checks them and the position.
  const auto readAndCheck = [&](int64_t Pos, size_t Size) {
    if (Pos >= 0) {
      ASSERT_TRUE(f.Seek(Pos));
      at = Pos;
    }
    got.assign(Size + 1, 0xEE);
    const size_t want = static_cast<size_t>(std::clamp<int64_t>(size - at, 0, static_cast<int64_t>(Size)));
    ASSERT_EQ(f.ReadSome(got.data(), Size), want) << "at " << at << " size " << Size;
    for (size_t i = 0; i < want; ++i) ASSERT_EQ(got[i], bytes[static_cast<size_t>(at) + i]) << "at " << at << " + " << i;
    ASSERT_EQ(got[want], 0xEE);  // nothing written beyond what was read
    at += static_cast<int64_t>(want);
    ASSERT_EQ(f.Tell(), at);
    ASSERT_EQ(f.Remaining(), std::max<int64_t>(size - at, 0));
  };
  // Reads in order, of one byte to a whole buffer and more, through several fills.
  struct Case {
    int64_t Pos;
    size_t Size;
  };
  const Case inOrder[] = {{0, 1},  {-1, 7},     {-1, 200},   {-1, 4096},  {-1, 3},    {-1, 5000},
                          {-1, 1}, {-1, 60000}, {-1, 16384}, {-1, 20000}, {-1, 65536}, {-1, 131072}};
  for (const Case& c : inOrder) readAndCheck(c.Pos, c.Size);
  // Backwards into the buffer, across its end, past the file's end, from beyond it.
  const Case jumps[] = {{100, 50},          {4000, 200},  {4090, 20},         {size - 10, 100}, {size, 5},
                        {size + 1000, 10},  {0, 300000},  {1, 299999},        {150000, 1},      {149999, 70000},
                        {size - 70000, 80000}, {5, 0},    {200000, 65535},    {200001, 65537}};
  for (const Case& c : jumps) readAndCheck(c.Pos, c.Size);
  // A read of nothing into no buffer (an empty record's data) inside the buffer
  // or past it: nothing read, nothing copied, the position kept.
  for (const int64_t Pos : {int64_t{100}, size - 1, size}) {
    readAndCheck(Pos, 1);
    EXPECT_EQ(f.ReadSome(nullptr, 0), 0u);
    EXPECT_TRUE(f.Read(nullptr, 0));
    EXPECT_EQ(f.Tell(), at);
  }
  // Random reads: small ones mostly, now and then a long one or a jump.
  for (int i = 0; i < 3000; ++i) {
    const int64_t pos = gen() % 4 == 0 ? static_cast<int64_t>(gen() % (bytes.size() + 100)) : -1;
    const size_t n = gen() % 16 == 0 ? gen() % 150000 : gen() % 300;
    readAndCheck(pos, n);
  }
  // A read at a place leaves the position where it stands.
  ASSERT_TRUE(f.Seek(1234));
  uint8_t four[4] = {};
  ASSERT_TRUE(f.ReadAt(size - 4, four, 4));
  EXPECT_EQ(std::memcmp(four, bytes.data() + size - 4, 4), 0);
  EXPECT_FALSE(f.ReadAt(size - 3, four, 4));
  EXPECT_EQ(f.Tell(), 1234);
  const std::vector<uint8_t> block = f.ReadBlock(size - 2, 6);
  ASSERT_EQ(block.size(), 6u);
  EXPECT_EQ(block[1], bytes.back());
  EXPECT_EQ(block[2], 0);
  EXPECT_FALSE(f.HasError());
  EXPECT_FALSE(f.Seek(-1));
  f.Close();
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_EQ(f.ReadSome(four, 4), 0u);
  // Not a regular file: not opened (a fifo without waiting for a writer).
  const std::string fifo = (Dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(f.Open(fifo.c_str()));
  EXPECT_FALSE(f.Open(Dir.string().c_str()));
  EXPECT_FALSE(f.Open((Dir / "none").string().c_str()));
}

TEST_F(HelpersTest, CountedText) {
  char t[16] = "unchanged";
  const uint8_t abc[] = {3, 'A', 'B', 'C'};
  ToluCountedText(abc, sizeof abc, t, sizeof t);
  EXPECT_STREQ(t, "ABC");
  const uint8_t early[] = {5, 'A', 0, 'x', 'y', 'z'};
  ToluCountedText(early, sizeof early, t, sizeof t);
  EXPECT_STREQ(t, "A");
  const uint8_t none[] = {0, 'Q'}, big[] = {200, 'Q'};
  ToluCountedText(none, sizeof none, t, sizeof t);
  ToluCountedText(big, sizeof big, t, sizeof t);
  EXPECT_STREQ(t, "A");
  // In place, and never past the source or the target.
  char same[8] = {4, 'w', 'x', 'y', 'z', 0, 0, 0};
  ToluCountedText(reinterpret_cast<uint8_t*>(same), sizeof same, same, sizeof same);
  EXPECT_STREQ(same, "wxyz");
  const uint8_t longer[] = {100, 'a', 'b'};
  char small[3] = {};
  ToluCountedText(longer, sizeof longer, small, sizeof small);
  EXPECT_STREQ(small, "ab");
}

TEST_F(HelpersTest, ComplexDivideReplacesAZeroDivisor) {
  double a[] = {1, 0, 4, 2};
  double b[] = {0, 0, 2, 0};
  double out[4];
  ToluComplexDivide(a, b, out, 1, 1, 1, 2);
  EXPECT_DOUBLE_EQ(out[0], 5e9);
  EXPECT_DOUBLE_EQ(out[1], -5e9);
  EXPECT_EQ(b[0], 1e-10);
  EXPECT_EQ(b[1], 1e-10);
  EXPECT_DOUBLE_EQ(out[2], 2);
  EXPECT_DOUBLE_EQ(out[3], 1);
}

// The contiguous quotient of float pairs (run on the widest vectors the
// processor has) gives the bits of the general one on the same values: zero
// divisors, huge, tiny and subnormal values, signed zeros, infinities, NaN, every length
// around the vector width. The abscissa written with it has the bits of i * Step from
// the point number it starts at; without one nothing beside the quotients is written.
TEST_F(HelpersTest, ComplexDivideOfFloatsGivesTheSameBits) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-60, 60);
  const float odd[] = {0.0f, -0.0f, INFINITY, -INFINITY, 3.4e38f, -1e-45f, 1.2e-38f, NAN};
  const auto same = [](double Got, double Want) {
    return std::bit_cast<uint64_t>(Got) == std::bit_cast<uint64_t>(Want);
  };
  for (size_t count : {size_t(1), size_t(7), size_t(8), size_t(9), size_t(16), size_t(23), size_t(64), size_t(1001)}) {
    std::vector<float> a(2 * count), b(2 * count);
    for (size_t i = 0; i < 2 * count; ++i) {
      a[i] = i % 13 == 3 ? odd[i % 8] : std::ldexp(u(rng), e(rng));
      b[i] = i % 10 < 2 ? 0.0f : i % 11 == 4 ? odd[i % 8] : std::ldexp(u(rng), e(rng));  // whole and half zero divisors
    }
    std::vector<double> da(a.begin(), a.end()), db(b.begin(), b.end()), want(2 * count), got(2 * count + 1, -7.0);
    ToluComplexDivide(da.data(), db.data(), want.data(), 1, 1, 1, count);
    ToluComplexDivideFloats(a.data(), b.data(), got.data(), count);
    for (size_t i = 0; i < 2 * count; ++i) ASSERT_TRUE(same(got[i], want[i])) << count << " " << i;
    EXPECT_EQ(got[2 * count], -7.0);

    std::vector<double> x(count + 1, -7.0);
    const int64_t from = 65536 * 3;
    const double step = 0.1 * 3;
    std::fill(got.begin(), got.end(), -7.0);
    ToluComplexDivideFloats(a.data(), b.data(), got.data(), count, x.data(), from, step);
    for (size_t i = 0; i < 2 * count; ++i) ASSERT_TRUE(same(got[i], want[i])) << count << " " << i;
    for (size_t i = 0; i < count; ++i)
      ASSERT_EQ(x[i], static_cast<double>(from + static_cast<int64_t>(i)) * step) << count << " " << i;
    EXPECT_EQ(x[count], -7.0);
  }
}

// The x axis of ToluOut has the bits of i * Step (Start + i * Step) at every length
// around the vector widths, and stops at N.
TEST_F(HelpersTest, LinearAxisGivesThePlainBits) {
  for (int32_t n : {1, 2, 3, 15, 16, 17, 33, 1000}) {
    std::vector<double> x(static_cast<size_t>(n) + 1, -7.0);
    ToluOut out;
    out.X = x.data();
    out.N = n;
    out.LinearX(0.1);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(x[i], i * 0.1) << n << " " << i;
    EXPECT_EQ(x[n], -7.0);
    out.LinearX(-3.3, 0.7);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(x[i], -3.3 + i * 0.7) << n << " " << i;
    EXPECT_EQ(x[n], -7.0);
  }
}

TEST_F(HelpersTest, SmallHelpers) {
  EXPECT_EQ(ToluPointsPerOctave(20, 20000, 601), 60);
  EXPECT_EQ(ToluPointsPerOctave(0, 20000, 601), 0);
  EXPECT_EQ(ToluPointsPerOctave(100, 100, 601), 0);
  EXPECT_EQ(ToluFileNamePart("C:\\a\\b/c.tim"), "c.tim");
  EXPECT_EQ(ToluFileNamePart("plain"), "plain");
  EXPECT_EQ(ToluExtension("/x/y.z/NAME.MLS"), ".mls");
  EXPECT_EQ(ToluExtension("/x/y.z/noext"), "");
  int16_t major = 0, minor = 0;
  ToluParseVersion("3.2x", major, minor);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 2);
  ToluParseVersion("bad", major, minor);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(ToluTrim(" \r\n Seconds \f\n"), "Seconds");
  char t[] = "  a b \r\n";
  ToluTrimInPlace(t);
  EXPECT_STREQ(t, "a b");
  uint32_t v = 0x11223344;
  ToluSwap4(&v);
  EXPECT_EQ(v, 0x44332211u);
  uint16_t w = 0x1122;
  ToluSwap2(&w);
  EXPECT_EQ(w, 0x2211);
  double s[3] = {1, 2, 3};
  ToluScaleVector(s, 2, s, 3);
  EXPECT_EQ(s[2], 6);
}

TEST_F(HelpersTest, HeapKnowsItsBlocks) {
  void* a = ToluHeapAlloc(64);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(a)[63], 0);
  EXPECT_EQ(ToluHeapBlockSize(a), 64u);
  int local = 0;
  EXPECT_FALSE(ToluHeapFree(&local));
  EXPECT_EQ(ToluLastError(), te_FreeFailed);
  EXPECT_TRUE(ToluHeapFree(nullptr));
  EXPECT_TRUE(ToluHeapFree(a));
  EXPECT_FALSE(ToluHeapFree(a));  // twice: refused, nothing released again
  void* live = ToluHeapAlloc(16);
  EXPECT_EQ(ToluHeapLiveBlocks(), 1u);
  EndToluDll();  // releases what was not given back
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
  EXPECT_EQ(ToluHeapAlloc(8), nullptr);
  EXPECT_EQ(ToluLastError(), te_Memory);
  (void)live;
  ASSERT_EQ(InitToluDll(), 1);
}

// Freed large blocks come back for the next records: cleared over every byte any earlier
// record used, still refused when given back twice, bounded, and released with the library.
TEST_F(HelpersTest, HeapReusesFreedBlocksCleared) {
  constexpr size_t MiB = size_t{1} << 20;
  const auto allZero = [](const void* P, size_t Size) {
    const auto* b = static_cast<const uint8_t*>(P);
    for (size_t i = 0; i < Size; ++i)
      if (b[i] != 0) return false;
    return true;
  };
  auto* a = static_cast<uint8_t*>(ToluHeapAlloc(3 * MiB));
  ASSERT_NE(a, nullptr);
  std::memset(a, 0xAB, 3 * MiB);
  ASSERT_TRUE(ToluHeapFree(a));
  EXPECT_EQ(ToluHeapCachedBlocks(), 1u);
  EXPECT_FALSE(ToluHeapFree(a));  // a kept block is no live block
  EXPECT_EQ(ToluLastError(), te_FreeFailed);

  // A smaller record gets the block back; it writes only part of it.
  auto* b = static_cast<uint8_t*>(ToluHeapAlloc(3 * MiB / 2));
  ASSERT_EQ(b, a);
  EXPECT_EQ(ToluHeapCachedBlocks(), 0u);
  EXPECT_TRUE(allZero(b, 3 * MiB / 2));
  std::memset(b, 0xCD, MiB);
  ASSERT_TRUE(ToluHeapFree(b));
  // A larger one again: nothing of either earlier record shows.
  auto* c = static_cast<uint8_t*>(ToluHeapAlloc(7 * MiB / 2));
  ASSERT_EQ(c, a);
  EXPECT_TRUE(allZero(c, 7 * MiB / 2));
  EXPECT_EQ(ToluHeapBlockSize(c), 7 * MiB / 2);
  ASSERT_TRUE(ToluHeapFree(c));

  // A record of a few hundred MB is kept too (a sixteenth of the memory, 64 MB at least):
  // the next one of its size comes back warm, cleared where the last one wrote.
  const size_t kept = ToluHeapCachedBlocks();
  auto* big = static_cast<uint8_t*>(ToluHeapAlloc(100 * MiB));
  ASSERT_NE(big, nullptr);
  std::memset(big + 99 * MiB, 0x5A, MiB);
  ASSERT_TRUE(ToluHeapFree(big));
  EXPECT_EQ(ToluHeapCachedBlocks(), kept + 1);
  auto* again = static_cast<uint8_t*>(ToluHeapAlloc(100 * MiB));
  ASSERT_EQ(again, big);
  EXPECT_TRUE(allZero(again + 99 * MiB, MiB));
  ASSERT_TRUE(ToluHeapFree(again));

  // Bounded: many freed blocks keep only a few.
  std::vector<void*> many;
  for (int i = 0; i < 12; ++i) many.push_back(ToluHeapAlloc((2 + i) * MiB));
  for (void* p : many) ASSERT_TRUE(ToluHeapFree(p));
  EXPECT_GE(ToluHeapCachedBlocks(), 1u);
  EXPECT_LE(ToluHeapCachedBlocks(), 4u);
  EndToluDll();
  EXPECT_EQ(ToluHeapCachedBlocks(), 0u);
  ASSERT_EQ(InitToluDll(), 1);
}

// Bytes of this process's memory given to the system as free to take back (-1: not known).
int64_t LazyFreeBytes() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  int64_t kb = 0;
  while (in >> key) {
    if (key == "LazyFree:" && in >> kb) return kb * 1024;
  }
  return -1;
}

// A freed record kept for the next read stays as it is: given to the system, its pages
// would have to be walked at once and written anew, which made reading small records up to
// twice as slow. Older kept blocks beyond the plain share go to the system, the newest never.
TEST_F(HelpersTest, KeptRecordsStayPlainWithinTheirShare) {
  constexpr size_t MiB = size_t{1} << 20;
  ToluHeapSetPlainBound(8 * MiB);
  const int64_t lazyBefore = LazyFreeBytes();
  auto* a = static_cast<uint8_t*>(ToluHeapAlloc(3 * MiB));
  ASSERT_NE(a, nullptr);
  std::memset(a, 0x11, 3 * MiB);
  ASSERT_TRUE(ToluHeapFree(a));
  EXPECT_EQ(ToluHeapCachedBlocks(), 1u);
  EXPECT_EQ(ToluHeapLazyBlocks(), 0u);
  if (lazyBefore >= 0) {
    EXPECT_LT(LazyFreeBytes() - lazyBefore, static_cast<int64_t>(MiB));
  }
  // Read again, it comes back cleared; a second, larger record makes the two pass the
  // share, and the older one goes to the system.
  auto* again = static_cast<uint8_t*>(ToluHeapAlloc(3 * MiB));
  ASSERT_EQ(again, a);
  EXPECT_EQ(again[3 * MiB - 1], 0);
  auto* b = static_cast<uint8_t*>(ToluHeapAlloc(6 * MiB));
  ASSERT_NE(b, nullptr);
  std::memset(b, 0x22, 6 * MiB);
  ASSERT_TRUE(ToluHeapFree(again));
  ASSERT_TRUE(ToluHeapFree(b));
  EXPECT_EQ(ToluHeapCachedBlocks(), 2u);
  EXPECT_EQ(ToluHeapLazyBlocks(), 1u);
  // The block given to the system still comes back cleared for the next record.
  auto* c = static_cast<uint8_t*>(ToluHeapAlloc(2 * MiB));
  ASSERT_EQ(c, a);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[2 * MiB - 1], 0);
  ASSERT_TRUE(ToluHeapFree(c));
  EXPECT_EQ(ToluHeapLazyBlocks(), 1u);  // now b, the older one
  // The newest block stays plain however large it is.
  ToluHeapSetPlainBound(MiB);
  auto* d = static_cast<uint8_t*>(ToluHeapAlloc(20 * MiB));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(ToluHeapFree(d));
  EXPECT_EQ(ToluHeapLazyBlocks(), ToluHeapCachedBlocks() - 1);
  ToluHeapSetPlainBound(0);
  EndToluDll();
  ASSERT_EQ(InitToluDll(), 1);
}

}  // namespace
}  // namespace kelo::tolu::testing
