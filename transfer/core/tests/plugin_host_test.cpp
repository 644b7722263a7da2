/*
 * Drives the import plug-in host with fake libraries: loading a folder, choosing a plug-in by file
 * name, and converting a file into a stream from which data sets are read. The host is shared
 * state behind free functions, so CreatePluginHost has to succeed before a conversion, and the
 * fixture frees it after each test. Load failures arrive as recorded dialog texts, later failures
 * as exceptions. The last test needs no host and checks the layout of the settings block written
 * into a work buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "platform/ui_services.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/vocabulary.h"

namespace kelo {
namespace {

const std::string kPlugins = KELO_FAKE_PLUGIN_DIR;

class RecordingUI : public platform::IUIServices {
 public:
  // Answers with the default button at once, so a test never waits for a user, and keeps the text
  // for checking.
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int def) override {
    Texts.push_back(text);
    return def;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
  std::vector<std::string> Texts;
};

class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetUIServices(&UI); }
  // The host is freed while the recorder is still registered. The global pointer is then cleared
  // because UI is a member and dies with the fixture.
  void TearDown() override {
    FreePluginHost();
    platform::SetUIServices(nullptr);
  }
  RecordingUI UI;
};

// Catches only the project's Exception and returns its Message; any other type goes on to the test
// framework and fails the test.
std::string ErrorOf(auto&& F) {
  try {
    F();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

TEST_F(PluginHostTest, LoadsPrefixedLibrariesAndJoinsFilters) {
  ASSERT_TRUE(CreatePluginHost(kPlugins + "/two"));
  EXPECT_TRUE(UI.Texts.empty());
  ASSERT_EQ(PluginCount(), 2);
  // The given filter ends with a bar, which serves as the separator; the joined text has none at
  // its end.
  EXPECT_EQ(PluginFilters("Text (*.txt)|*.txt|"), "Text (*.txt)|*.txt|Fake pa (*.pa)|*.pa|Fake pb (*.pb)|*.pb");
  EXPECT_EQ(FindPlugin("/data/m.pb"), 1);
  EXPECT_EQ(FindPlugin("/data/m.txt"), -1);
  // A file claimed by two plug-ins is an error, not a choice of the first. The library names in
  // the message also show that prefix and extension are matched in any letter case.
  EXPECT_EQ(ErrorOf([] { FindPlugin("/data/x.both"); }),
            "x.both is supported by more than one ImportDll (keloimport_b.SO, KeloImport_A.so)");
  // without a host
  FreePluginHost();
  // Without a host the lookup finds nothing and the filter comes back unchanged, including its
  // trailing bar.
  EXPECT_EQ(FindPlugin("/data/m.pb"), -1);
  EXPECT_EQ(PluginFilters("A|*.a|"), "A|*.a|");
}

TEST_F(PluginHostTest, FileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
  ASSERT_TRUE(CreatePluginHost(kPlugins + "/two"));
  // A plug-in's failed test of a file no one can open is no fault of the plug-in's.
  const std::string missing = ::testing::TempDir() + "/testfail-missing.pa";
  // This path is never created. The message must carry the system's reason and not the plug-in's
  // own text, which the readable file below gets.
  EXPECT_EQ(ErrorOf([&] { FindPlugin(missing); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  const std::string folder = ::testing::TempDir() + "/testfail-folder";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(ErrorOf([&] { FindPlugin(folder); }), "Cannot open file \"" + folder + "\". Is a directory");
  // A file that opens keeps the plug-in's own message.
  const std::string readable = ::testing::TempDir() + "/testfail-readable.pa";
  { std::ofstream(readable) << "x"; }
  EXPECT_EQ(ErrorOf([&] { FindPlugin(readable); }), "Kelo import dll problem:\r\nOpen data file.\r\nIn KeloImport_A.so");
  std::filesystem::remove(readable);
  std::filesystem::remove(folder);
}

TEST_F(PluginHostTest, FailingPluginDisablesAll) {
  // The two folders cover a library lacking a required function and one whose initialisation
  // refuses. Either way no plug-in remains usable and exactly one message is shown.
  const struct {
    const char* Folder;
    const char* Message;
  } cases[] = {
      {"/noinfo", "Problems installing KeloImport_*.so (Cannot find function (Dll_FileInfo) in KeloImport_C.so)"},
      {"/initfail", "Problems installing KeloImport_*.so (Kelo import dll problem:\r\ninit refused\r\nIn KeloImport_D.so)"},
  };
  for (const auto& c : cases) {
    UI.Texts.clear();
    EXPECT_FALSE(CreatePluginHost(kPlugins + c.Folder));
    EXPECT_EQ(PluginCount(), 0);
    ASSERT_EQ(UI.Texts.size(), 1u);
    EXPECT_EQ(UI.Texts[0], c.Message);
  }
}

TEST_F(PluginHostTest, ConversionChainsLastFileCodeAndChecksSizes) {
  ASSERT_TRUE(CreatePluginHost(kPlugins + "/two"));
  int32_t code = 0;
  // The host hands the code from one conversion to the next, so the results run 0+10, 10+10 and
  // 20+10. The order of the calls therefore matters.
  for (int32_t previous : {0, 10, 20}) {  // the fake returns the LastFileCode it read plus 10
    TWekBytes b = PluginConvert(0, "/data/m.pa", 2, code);
    EXPECT_EQ(code, previous + 10);
    TWekStreamFile f(nullptr, false);
    // The returned bytes are moved into the stream and read back as data sets, which shows that
    // the conversion result is a complete stream and not just a buffer of the right length.
    f.LoadFromBuffer("/data/m.pa", std::move(b));
    auto sets = ReadStreamDataSets(f);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->PointCount, 2);
    EXPECT_EQ(sets[0]->ValueColumns[0][1], 6.0);
  }
  EXPECT_EQ(code, 30);
  EXPECT_EQ(ErrorOf([&] { PluginConvert(0, "/data/bad.pa", 0, code); }),
            "Kelo import dll problem:\r\nunreadable device file\r\nIn KeloImport_A.so");
  // Sizes reported by a plug-in are checked in both directions, the buffer it asks for and the
  // length it returns, and the rejected number is named in the message.
  EXPECT_EQ(ErrorOf([&] { PluginConvert(0, "/data/negsize.pa", 0, code); }),
            "Import plug-in asked for an invalid work buffer size (-5)");
  EXPECT_EQ(ErrorOf([&] { PluginConvert(0, "/data/longer.pa", 0, code); }),
            "Import plug-in returned an invalid data length (4097)");
}

TEST(DeviceSettings, BlockAtBufferSizes) {
  // The expected text depends on the import preferences, which other code in the process may have
  // changed, so they are reset first.
  ResetImportPreferences();
  const std::string text =
      "[General]\r\nLastFileCode=7\r\nPreSelGraphTyp=1\r\n\r\n[Clio_10]\r\nRubBuzz=0\r\nTHD=1\r\nHarmonics=3\r\n\r\n";
  // The sizes lie on both sides of each limit. The identifier needs 4+35 = 39 bytes, and the text
  // follows after a 4 byte length at 43. With its 91 characters the whole block needs 134 bytes,
  // so 133 is one too few.
  for (size_t size : {size_t{34}, size_t{35}, size_t{38}, size_t{39}, size_t{42} + text.size(), size_t{43} + text.size(), size_t{4096}}) {
    SCOPED_TRACE(size);
    // The fill value 0xEE marks bytes that were not written; up to 34 bytes the whole buffer must
    // still consist of it.
    TWekBytes b(size, 0xEE);
    WriteDeviceSettings(1, 7, b);
    if (size <= 34) {
      EXPECT_EQ(b, TWekBytes(size, 0xEE));
      continue;
    }
    ASSERT_GE(b.size(), 39u);  // 35..38 grow to hold the identifier
    EXPECT_EQ(b[0], 35);
    EXPECT_EQ(std::memcmp(b.data() + 4, DeviceSettingsIdentifier, 35), 0);
    const bool withText = size >= 43 + text.size();  // the text and its length fit
    if (withText) {
      // Comparing a single byte is enough for the length because the text is shorter than 256
      // characters.
      EXPECT_EQ(b[39], text.size());
      EXPECT_EQ(std::string(b.begin() + 43, b.begin() + 43 + static_cast<std::ptrdiff_t>(text.size())), text);
    } else if (b.size() > 39) {
      // If the text does not fit, its length must not be written either, so a reader never finds a
      // length without the text.
      EXPECT_EQ(b[39], 0xEE);
    }
  }
}

}  // namespace
}  // namespace kelo
