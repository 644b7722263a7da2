// Records are built in reused memory: whatever an earlier block held must not show in a
// record, whether its format clears the record first or writes every value itself.
#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
}  // namespace kelo::tolu::testing
