// Records are built in reused memory: whatever an earlier block held must not show in a
// record, whether its format clears the record first or writes every value itself.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "importers/reader/tests/fixtures_bk2012.h"
#include "importers/reader/tests/fixtures_clio.h"
#include "importers/reader/tests/fixtures_mlssa.h"
#include "importers/reader/tests/fixtures_roomtools.h"
#include "importers/reader/tests/fixtures_uff.h"
#include "importers/reader/tests/fixtures_wave.h"
#include "importers/reader/tests/fixtures_winmls.h"
#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu.h"
#include "importers/reader/tolu_heap.h"

namespace kelo::tolu::testing {
namespace {

class HeapReuseTest : public ReaderTest {
 protected:
  void TearDown() override {
    ToluHeapSetMapFrom(0);
    ReaderTest::TearDown();
  }
};

constexpr size_t kPoisonBytes = size_t{8} << 20;
constexpr uint8_t kPoison = 0xA5;

// A fresh heap whose one kept block is full of the poison; its address.
void* PoisonedHeap() {
  EndToluDll();
  InitToluDll();
  void* p = ToluHeapAlloc(kPoisonBytes);
  std::memset(p, kPoison, kPoisonBytes);
  ToluHeapFree(p);
  return p;
}

// Offset of the first 4-byte word of the poison in the block, or -1.
int64_t PoisonAt(const void* Block) {
  const auto* b = static_cast<const uint8_t*>(Block);
  const size_t size = ToluHeapBlockSize(Block);
  for (size_t i = 0; i + 4 <= size; i += 4)
    if (b[i] == kPoison && b[i + 1] == kPoison && b[i + 2] == kPoison && b[i + 3] == kPoison)
      return static_cast<int64_t>(i);
  return -1;
}

TEST_F(HeapReuseTest, NoRecordShowsAnEarlierBlock) {
  ToluHeapSetMapFrom(1);  // every record in mapped, reused memory
  std::vector<fixture::TSeed> seeds;
  fixture::MlssaSeeds(seeds);
  fixture::WaveSeeds(seeds);
  fixture::UffSeeds(seeds);
  fixture::ClioSeeds(seeds);
  fixture::Bk2012Seeds(seeds);
  fixture::RoomToolsSeeds(seeds);
  fixture::WinMlsSeeds(seeds);
  int read = 0, filledByStep = 0;
  for (const fixture::TSeed& s : seeds) {
    const std::string path = Write(s.Name + "." + s.Extension, s.Bytes);
    for (int32_t domain : {td_Time, td_Frequency})
      for (int32_t withX : {0, 1}) {
        SCOPED_TRACE(s.Name + " domain " + std::to_string(domain) + " x " + std::to_string(withX));
        void* poisoned = PoisonedHeap();
        void* rec = ToluReadData(path.c_str(), withX, domain);
        if (!rec) continue;
        ++read;
        EXPECT_EQ(rec, poisoned);  // the test reaches the reused block
        EXPECT_EQ(PoisonAt(rec), -1);
        const ToluFormatSteps* steps = ToluFindSteps(TRecord(rec).Format());
        if (steps && steps->FillsRecord) ++filledByStep;
        ToluFree(rec);
        void* setup = ToluGetSetup(path.c_str(), domain);
        if (setup) {
          EXPECT_EQ(PoisonAt(setup), -1);
          ToluFree(setup);
        }
      }
  }
  EXPECT_GT(read, 40);
  EXPECT_GT(filledByStep, 15);
}

// A series of records in one reused block: the room a record leaves between its values and
// its x axis (or the payload's end) holds zeros, also where the record before had its values
// or its x axis, and where it is the same room as before (left as it was).
TEST_F(HeapReuseTest, RoomBeyondTheValuesStaysZeroAlongASeries) {
  ToluHeapSetMapFrom(1);
  PoisonedHeap();
  struct Read {
    int64_t Frames;
    int32_t WithX;
  };
  void* block = nullptr;
  for (const Read& r : {Read{4096, 1}, Read{4096, 1}, Read{6144, 1}, Read{6144, 0}, Read{2048, 1}, Read{6144, 1}}) {
    SCOPED_TRACE(std::to_string(r.Frames) + " frames, x " + std::to_string(r.WithX));
    fixture::TWave w;
    w.Channels = 2;
    w.Frames = r.Frames;
    w.Sample = [](int64_t i, int c) { return ((i * 5 + c) % 60 + 1) / 64.0; };  // no zero sample
    void* rec = ToluReadData(Write("series.wav", fixture::Make(w)).c_str(), r.WithX, td_Time);
    ASSERT_NE(rec, nullptr);
    if (block) {
      EXPECT_EQ(rec, block);  // the same block every time
    }
    block = rec;
    const auto* bytes = static_cast<const uint8_t*>(rec);
    const auto* values = reinterpret_cast<const double*>(bytes + 32);
    const int64_t n = r.Frames, payload = 4 * n;  // two real curves: room for four doubles a point
    const int64_t end = r.WithX ? payload - n : payload;
    for (int64_t i = 2 * n; i < end; ++i) ASSERT_EQ(std::bit_cast<uint64_t>(values[i]), 0u) << i;
    EXPECT_NE(values[2 * n - 1], 0.0);
    ToluFree(rec);
  }
}

}  // namespace
}  // namespace kelo::tolu::testing
