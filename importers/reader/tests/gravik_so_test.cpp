// The built Gravik.so as the program loads it: its exports, and the program's binding
// reading WAVE and MLSSA files through it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "importers/reader/tests/fixtures_mlssa.h"
#include "importers/reader/tests/fixtures_wave.h"
#include "importers/reader/tests/reader_test_support.h"
#include "transfer/core/reader_lib.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;
// The directory is fixed at compile time through the macro, so the tests load the library from
// there.
const std::string kGravikDir = KELO_GRAVIK_DIR;

TEST(GravikSo, ExportsOnlyItsTwelveNames) {
  // Opening a library that is already loaded would return the same copy with its state, so the
  // check for no error below needs it unloaded beforehand.
  void* lib = ::dlopen((kGravikDir + "/Gravik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  for (const char* name : {"InitToluDll", "EndToluDll", "ToluGetFilter", "ToluCheckFile", "ToluCompareFiles",
                           "ToluFileInfo", "ToluMeasInfo", "ToluDataInfo", "ToluGetSetup", "ToluReadData",
                           "ToluGetError", "ToluFree"})
    EXPECT_NE(::dlsym(lib, name), nullptr) << name;
  // An internal function under its mangled C++ name must stay hidden. The name encodes namespaces
  // and parameter type, so it has to follow the function's signature.
  EXPECT_EQ(::dlsym(lib, "_ZN4kelo4tolu13ToluHeapAllocEm"), nullptr);
  // A fresh library has no error to tell.
  auto getError = reinterpret_cast<reader_abi::FToluGetError>(::dlsym(lib, "ToluGetError"));
  EXPECT_EQ(getError(""), nullptr);
  ::dlclose(lib);
}

class GravikBinding : public ReaderTest {
 protected:
  // Unloading first makes sure the binding takes the library from kGravikDir and not one loaded
  // earlier. If loading fails, the test body is skipped.
  void SetUp() override {
    ReaderTest::SetUp();
    UnloadReaderLibrary();
    ASSERT_TRUE(LoadReaderLibraryFrom(kGravikDir));
  }
  void TearDown() override {
    UnloadReaderLibrary();
    ReaderTest::TearDown();
  }
};

TEST_F(GravikBinding, ProgramReadsWaveAndMlssaFiles) {
  const std::string filter = ReaderFilter("Text (*.txt)|*.txt|");
  EXPECT_NE(filter.find("|WAVE impulse responses (*.wav)|*.wav|"), std::string::npos);

  TWave w;
  w.Channels = 2;
  w.Frames = 1000;
  const std::string wav = Write("room.wav", Make(w));
  ASSERT_EQ(ReaderCheckFile(wav), tf_Wave);
  TReaderDataCopy d;
  ASSERT_TRUE(ReaderReadData(wav, 0, d));
  EXPECT_EQ(d.Curves, 2);
  EXPECT_EQ(d.Points, 1000);
  EXPECT_EQ(d.NumbersPerValue, 1);
  // Curves lie one after the other: curve 1 starts at index 1000, so 1005 is its point 5.
  EXPECT_DOUBLE_EQ(d.Values[1000 + 5], w.Sample(5, 1));
  EXPECT_DOUBLE_EQ(d.Abscissa[999], 999 / 48000.0);
  const TReaderSetup s = ReaderGetSetup(wav, 0);
  EXPECT_EQ(s.AbscUnitKind, 5);
  EXPECT_EQ(s.AbscText, "Time");
  EXPECT_EQ(s.ValueText, "WAVE impulse response");

  TMlssaFrq f;
  f.Points = Ramp(513, 0.5f);
  const std::string frq = Write("tweeter.frq", Make(f));
  ASSERT_EQ(ReaderCheckFile(frq), tf_MlssaFrq);
  ASSERT_TRUE(ReaderReadData(frq, 0, d));
  EXPECT_EQ(d.Domain, 2);
  EXPECT_EQ(d.NumbersPerValue, 2);
  EXPECT_EQ(d.Points, 513);
  // Each value is a pair of neighbouring numbers, so index 21 is the second number of point 10.
  EXPECT_DOUBLE_EQ(d.Values[2 * 10 + 1], 5.5);
  EXPECT_EQ(ReaderGetSetup(frq, 0).DataType, 5);

  // A damaged file: no data, and the library says why.
  std::vector<uint8_t> cut = Make(f);
  // Ten bytes off the end leave the header whole but the 513 points incomplete.
  cut.resize(cut.size() - 10);
  const std::string bad = Write("cut.frq", cut);
  EXPECT_FALSE(ReaderReadData(bad, 0, d));
  // The binding appends the name it is given on a second line.
  EXPECT_EQ(ReaderError("cut.frq"), "Error when reading data !\ncut.frq");
}

}  // namespace
}  // namespace kelo::tolu::testing
