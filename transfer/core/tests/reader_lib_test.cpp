/*
 * Tests binding the file reader library at run time, and what its callers get when it is missing,
 * broken or good. Subfolders of kFakes hold variants of Gravik.so that work or fail at a given
 * point. The loader keeps its state between calls, both a bound library and a failure, so the
 * fixture unloads before and after each test. It also routes messages to a RecordingUI, whose
 * count of texts shows whether a failure was reported.
 */
#include <unistd.h>
#include "transfer/core/reader_lib.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "platform/dynlib.h"
#include "platform/ui_services.h"
#include "transfer/core/vocabulary.h"

namespace kelo {
namespace {

const std::string kFakes = KELO_FAKE_READER_DIR;

class RecordingUI : public platform::IUIServices {
 public:
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int def) override {
    Texts.push_back(text);
    return def;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
  std::vector<std::string> Texts;
};

class ReaderLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnloadReaderLibrary();
    platform::SetUIServices(&UI);
  }
  void TearDown() override {
    UnloadReaderLibrary();
    platform::SetUIServices(nullptr);
  }
  // Counters of the fake library (the loader hands back the same instance).
  int Counter(const std::string& Variant, const char* Name) {
    platform::TDynamicLibrary lib;
    EXPECT_TRUE(lib.Open(kFakes + "/" + Variant + "/Gravik.so")) << lib.LastError();
    // The cast is unchecked: it suits only functions without parameters that return int. A missing
    // symbol gives -1, which cannot pass for a count.
    auto f = reinterpret_cast<int (*)()>(lib.Symbol(Name));
    return f ? f() : -1;
  }
  RecordingUI UI;
};

TEST_F(ReaderLibTest, MissingLibraryIsSilent) {
  EXPECT_FALSE(LoadReaderLibraryFrom(kFakes));  // the folder holds only the variant folders
  EXPECT_FALSE(IsReaderLibraryLoaded());
  EXPECT_TRUE(UI.Texts.empty());
  // Without a library the given filter comes back minus its trailing bars, and checking a file
  // gives 1, as it does for a.txt with the good library.
  EXPECT_EQ(ReaderFilter("Text files (*.txt)|*.txt||"), "Text files (*.txt)|*.txt");
  EXPECT_EQ(ReaderCheckFile("/any/file.fak"), 1);
  EXPECT_THROW(ReaderGetSetup("/any/file.fak", 0), EYDSystem);
}

TEST_F(ReaderLibTest, BadLibrariesAreReportedOnceAndStayOff) {
  struct Case {
    const char* Variant;
    const char* Text;
  } cases[] = {{"nofree", "BinaryFree() not found"}, {"initfail", "Licence file of the reader missing"}};
  for (const Case& c : cases) {
    UI.Texts.clear();
    EXPECT_FALSE(LoadReaderLibraryFrom(kFakes + "/" + c.Variant));
    EXPECT_FALSE(IsReaderLibraryLoaded());
    ASSERT_EQ(UI.Texts.size(), 1u) << c.Variant;
    EXPECT_EQ(UI.Texts[0], c.Text);
    // Not retried: a later good library is not taken either.
    EXPECT_FALSE(LoadReaderLibraryFrom(kFakes + "/good"));
    EXPECT_EQ(UI.Texts.size(), 1u);
    // Clears the remembered failure; without it the next variant would be refused without a
    // message and the expected count of 1 would not be met.
    UnloadReaderLibrary();
  }
  // A file that is no library.
  const std::string dir = ::testing::TempDir() + "kelo_reader_junk_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/Gravik.so") << "not a library";
  UI.Texts.clear();
  EXPECT_FALSE(LoadReaderLibraryFrom(dir));
  ASSERT_EQ(UI.Texts.size(), 1u);
  EXPECT_EQ(UI.Texts[0], dir + "/Gravik.so loading error (0)\r\nPlease contact author.");
  std::filesystem::remove_all(dir);
}

TEST_F(ReaderLibTest, BoundLibraryServesFiltersChecksAndRecords) {
  ASSERT_TRUE(LoadReaderLibraryFrom(kFakes + "/good"));
  EXPECT_TRUE(LoadReaderLibraryFrom("/nowhere"));  // already bound
  EXPECT_TRUE(UI.Texts.empty());
  // A bar at the end of the given filter is dropped and a single one joins the two parts, so
  // neither a doubled bar nor, for an empty filter, a leading one appears.
  EXPECT_EQ(ReaderFilter("Text (*.txt)|*.txt|"), "Text (*.txt)|*.txt|Fake files (*.fak)|*.fak");
  EXPECT_EQ(ReaderFilter(""), "Fake files (*.fak)|*.fak");
  EXPECT_EQ(ReaderCheckFile("a.fak"), 5);
  EXPECT_EQ(ReaderCheckFile("a.txt"), 1);
  EXPECT_EQ(ReaderCheckFile("a.odd"), 0);  // a code outside 0..27 counts as a read error

  // Only the difference is compared, since the library may still carry counts from earlier use.
  const int freedBefore = Counter("good", "FakeFreeCount");
  const TReaderSetup s = ReaderGetSetup("x.fak", 2);
  EXPECT_EQ(s.DataType, 5);
  EXPECT_EQ(DataTypeToFormat(s.DataType), df_Complex);
  EXPECT_EQ(s.AbscUnitKind, ut_Frequency);
  EXPECT_EQ(s.AbscText, "");
  EXPECT_EQ(s.ValueText, std::string(80, 'v'));  // unterminated text ends at its field
  EXPECT_TRUE(s.WantsDialog);
  EXPECT_THROW(ReaderGetSetup("nosetup.fak", 0), EYDSystem);

  TReaderDataCopy d;
  ASSERT_TRUE(ReaderReadData("x.fak", 2, d));
  EXPECT_EQ(d.Domain, 2);
  EXPECT_EQ(d.Points, 3);
  EXPECT_EQ(d.Curves, 2);
  EXPECT_EQ(d.Abscissa, (std::vector<double>{100, 200, 300}));
  // 3 points times 2 curves times 2 numbers for each complex value.
  ASSERT_EQ(d.Values.size(), 12u);
  EXPECT_EQ(d.Values[11], 11.0);
  EXPECT_FALSE(ReaderReadData("empty.fak", 0, d));
  EXPECT_THROW(ReaderReadData("bad.fak", 0, d), Exception);
  // Every record obtained went back to the library, the damaged one included.
  EXPECT_EQ(Counter("good", "FakeFreeCount") - freedBefore, 3);
  EXPECT_EQ(ReaderError(" (x.fak)"), "no error (x.fak)");

  UnloadReaderLibrary();
  EXPECT_FALSE(IsReaderLibraryLoaded());
}

TEST(ReaderCodes, Tables) {
  const std::array<int32_t, 10> formats{df_Real, df_Real, df_LeveldB, df_Real, df_Real,
                                        df_Complex, df_Ampl_Phase, df_LeveldB_Phase, df_None, df_None};
  for (int32_t t = 0; t < 10; ++t) EXPECT_EQ(DataTypeToFormat(t), formats[static_cast<size_t>(t)]) << t;
  // Codes 8 and 9 and a value far beyond the table all give df_None.
  EXPECT_EQ(DataTypeToFormat(255), df_None);
  // The two tables number things differently: 5 is complex in both, but 3 is an imaginary part
  // here and a real value above, so a code for one function must not be passed to the other.
  const std::array<int32_t, 9> bode{bt_Real, bt_Ampl, bt_LeveldB, bt_Imag, bt_Phase,
                                    bt_Complex, bt_Ampl_Phase, bt_LeveldB_Phase, bt_Real};
  for (int32_t c = 0; c < 9; ++c) EXPECT_EQ(DisplayCodeToBodeType(c), bode[static_cast<size_t>(c)]) << c;
}

}  // namespace
}  // namespace kelo
