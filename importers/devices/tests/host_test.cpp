// The plug-in as the program meets it: its block read by the stream-data reader, and files
// imported through the host's import job.
#include <gtest/gtest.h>

#include <filesystem>

#include "importers/devices/device_base.h"
#include "importers/devices/exports.h"
#include "importers/devices/tests/clio10_fixture.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/prefs.h"
#include "transfer/core/stream_file.h"
#include "transfer/core/vocabulary.h"
#include "transfer/thread/wek_thread.h"

namespace kelo::devices {
namespace {

namespace fs = std::filesystem;
using testing::TClio10Fixture;
using testing::TTempFolder;

// Appends a string with its length in front. With false the number goes low byte first, the order
// the plug-in writes.
void Str(TWekBytes& B, const std::string& S) { AppendStreamString(B, S, false); }
// Shifts instead of a memory copy give the same byte order on any machine.
void F32(TWekBytes& B, float V) {
  const uint32_t u = std::bit_cast<uint32_t>(V);
  for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Holds the format from both sides: the bytes are compared with a block put together by hand, then
// the program's own reader has to find the same curve in them. A change made to writer and reader
// alike would pass the second half but not the first.
TEST(DeviceBlock, GoldenBytesReadBackByTheStreamReader) {
  TTempFolder folder("devgolden");
  // Channel A measures impedance: two points, no coordinates.
  TClio10Fixture f{.QuantityA = 5, .Points = 2};
  const std::string path = folder.Write("g.sin", f.Bytes());
  TWekBytes buffer(4096);
  int32_t written = 0;
  ASSERT_EQ(Dll_ReadAndConvert(path.c_str(), buffer.data(), 4096, &written), 0);
  // The rest of the 4096 bytes is not part of the block; left in, it would break the comparison
  // and reach the reader as data.
  buffer.resize(static_cast<size_t>(written));

  TWekBytes expected;
  Str(expected, "KELO StreamData 000 1.000");
  Str(expected, "SourceDesc=\"Kelo Import Driver for Clio_10\"\r\nAuthor=\"Driver: " + PluginFileName() +
                    "\"\r\nVersion=\"" + PluginVersionText() +
                    "\"\r\nStream_NumFormat=Single\r\nStream_MatrixFormat=Rows\r\nCommand=NoInheritance\r\n"
                    "StartString_Data=Data\r\nEndString_Data=Data_End\r\n");
  Str(expected,
      "Data_Format=Complex\r\nData_LevelType=Impedance10\r\nData_Domain=Frequency\r\nData_BaseUnit=ohm\r\n"
      "Data_Legend=\"g.sin\"\r\n");
  Str(expected, "Data");
  // The count is in bytes: 2 points * 3 floats * 4 bytes = 24.
  AppendStreamInt32(expected, 24, false);
  // Frequency, real and imaginary part of records 0 and 1 of channel A.
  for (float v : {100.0f, 0.0f, -0.5f, 101.0f, 1.0f, -1.5f}) F32(expected, v);
  Str(expected, "Data_End");
  EXPECT_EQ(buffer, expected);

  TWekStreamFile file(nullptr, false);
  // The buffer is moved away here, so the comparison with the expected bytes has to come before.
  file.LoadFromBuffer(path, std::move(buffer));
  auto sets = ReadStreamDataSets(file);
  ASSERT_EQ(sets.size(), 1u);
  TWekDataSetStream& d = *sets[0];
  EXPECT_EQ(d.PointCount, 2);
  ASSERT_EQ(d.NumberOfCurves(), 1);
  EXPECT_EQ(d.AbscissaAt(1), 101.0);
  // Point 1 of curve 0, the second record: 1 and -1.5.
  const TComplex v = d.CurveValue(1, 0);
  EXPECT_EQ(v.Re, 1.0);
  EXPECT_EQ(v.Im, -1.5);
  EXPECT_EQ(d.Settings->Data.Legend, "g.sin");
  EXPECT_EQ(d.Settings->Data.BaseUnit, ut_Resistance);
  EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_Impedance10);
  EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Frequency);
}

// Runs the built plug-in inside the program's host. Host and preferences are shared by the whole
// process, so both are set up and cleared around each test.
class DeviceImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options left behind by another test would add or drop curves here.
    ResetImportPreferences();
    // The plug-in in a program folder of its own, as the program finds it.
    fs::copy_file(KELO_DEVICES_MODULE, Program.Path() / "KeloImport_Devices.so");
    // The copy has to be in place before the host is created for that folder.
    ASSERT_TRUE(CreatePluginHost(Program.Path().string()));
  }
  void TearDown() override {
    // The host goes before the folder: Program is a member and is removed after TearDown, when
    // nothing should use the plug-in in it any more.
    FreePluginHost();
    ResetImportPreferences();
  }
  TTempFolder Program{"devprogram"};
  TTempFolder Data{"devdata"};
};

TEST_F(DeviceImport, FilesRunThroughTheImportJob) {
  // The plug-in's filter is added behind the one passed in, with "|" between them.
  EXPECT_EQ(PluginFilters("Any files (*.*)|*.*"), "Any files (*.*)|*.*|Audiomatica - Clio files (*.sin)|*.sin");
  ImportPrefs().Clio_SinV10_RubBuzz = true;
  ImportPrefs().Clio_SinV10_NumHarmonics = 2;  // THD and the second harmonic
  // The file holds just the four blocks those options read: main curve, Rub & Buzz, THD and
  // harmonic 2. With channel B's main curve that makes five data sets, and the second file adds
  // the sixth.
  TClio10Fixture withExtras{.Selection = 2, .QuantityA = 3, .QuantityB = 3, .RubBuzz = 1, .Distortion = 1,
                            .Points = 5, .Blocks = 4};
  const std::string first = Data.Write("Woofer 9000 4500.sin", withExtras.Bytes());
  const std::string second = Data.Write("Woofer 9000 9000.sin", TClio10Fixture{.QuantityA = 3}.Bytes());
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({first, second}, false);
  t->RunInline();
  // Checked first, so that a failed job shows its message and not just a wrong count.
  ASSERT_EQ(t->FailureText, "");
  ASSERT_EQ(t->DataSets.size(), 6u);
  const std::vector<std::string> legends{"Woofer 9000 4500.sin", "Woofer 9000 4500.sin - Rub & Buzz",
                                         "Woofer 9000 4500.sin - THD", "Woofer 9000 4500.sin - Harmonic 2",
                                         "Woofer 9000 4500.sin", "Woofer 9000 9000.sin"};
  for (size_t i = 0; i < legends.size(); ++i) {
    const TWekDataSetBase& d = *t->DataSets[i];
    EXPECT_EQ(d.Settings->Data.Legend, legends[i]) << i;
    EXPECT_EQ(d.Settings->Data.BaseUnit, ut_Pressure) << i;
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure) << i;
    EXPECT_EQ(d.Settings->Params->CoordSystem, 1) << i;
    EXPECT_DOUBLE_EQ(d.Settings->Params->Value(1, 0), 90) << i;
    // Index 5 is the second file's curve, whose name ends in 9000 and so gives 90 instead of 45.
    EXPECT_DOUBLE_EQ(d.Settings->Params->Value(2, 0), i < 5 ? 45 : 90) << i;
  }
  EXPECT_EQ(t->DataSets[0]->PointCount, 5);
  // The number of the harmonic, written by the plug-in as Param_Param, arrives as parameter 4.
  EXPECT_DOUBLE_EQ(t->DataSets[3]->Settings->Params->Value(4, 0), 2);
  // The first file wrote extra curves, so the second starts a graph of its own.
  EXPECT_FALSE(t->DataSets[0]->Settings->Graph.NewGraph);
  // The job passes the first file's result, 1, on to the second as LastFileCode, which is what
  // sets Graph_New there.
  EXPECT_TRUE(t->DataSets[5]->Settings->Graph.NewGraph);
  // The code of the last file: it has a main curve and no extras, so its result is 0.
  EXPECT_EQ(t->LastFileCode, 0);
}

TEST_F(DeviceImport, LegendKeepsAFileNameWithQuotesAndCommas) {
  const std::string odd = Data.Write("Spk \"big\", 9000 4500.sin", TClio10Fixture{.QuantityA = 3}.Bytes());
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({odd}, false);
  t->RunInline();
  ASSERT_EQ(t->FailureText, "");
  ASSERT_EQ(t->DataSets.size(), 1u);
  // The legend travels between double quotes, so those in the name become single ones; the comma
  // can stay. The coordinates are still read from the words behind it.
  EXPECT_EQ(t->DataSets[0]->Settings->Data.Legend, "Spk 'big', 9000 4500.sin");
  EXPECT_DOUBLE_EQ(t->DataSets[0]->Settings->Params->Value(2, 0), 45);
}

TEST_F(DeviceImport, DamagedFileEndsTheJobWithThePluginsText) {
  // The file ends at 1000, 40 bytes behind the head, which is two records where the head promises
  // nine.
  const std::string bad = Data.Write("bad.sin", TClio10Fixture{.Points = 9, .CutAt = 1000}.Bytes());
  auto t = TWekThread::CreateInline("");
  t->AssignFiles({bad}, false);
  t->RunInline();
  // The job reports the plug-in's own text for the error and, on the next line, the file of the
  // plug-in it came from.
  EXPECT_NE(t->FailureText.find("Reading file and converting to numbers.\r\nIn KeloImport_Devices.so"),
            std::string::npos)
      << t->FailureText;
  EXPECT_TRUE(t->DataSets.empty());
}

}  // namespace
}  // namespace kelo::devices
