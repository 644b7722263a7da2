/*
 * Checks saving, choosing and loading curve parameter files, with a modal runner in place of the
 * user. Choice steers each file dialog: a path is selected and accepted, an empty string cancels.
 * StartFolder records where the dialog opened, and message boxes end up in UI.Messages.
 */
#include "transfer/ui/param_file_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFileDialog>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/ui/dialogs.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "transfer/ui/tests/ui_test_support.h"

using namespace kelo;

namespace {

namespace fs = std::filesystem;

using RecordingUI = kelo::testing::TQueuedAnswerUI;

class ParamFileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    // mkdtemp overwrites the six X in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/kelo_paramdlg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    platform::SetUIServices(&UI);
    // The runner captures this and is installed outside the fixture, so TearDown must remove it
    // before the fixture is destroyed.
    SetModalRunner([this](QDialog& d) {
      auto& f = dynamic_cast<QFileDialog&>(d);
      // Read before selectFile, since selecting an absolute path can move the dialog to another
      // folder.
      StartFolder = f.directory().absolutePath().toStdString();
      if (Choice.empty()) return int(QDialog::Rejected);
      f.selectFile(QString::fromStdString(Choice));
      return int(QDialog::Accepted);
    });
  }
  void TearDown() override {
    SetModalRunner(nullptr);
    platform::SetUIServices(nullptr);
    fs::remove_all(Dir);
  }
  std::string Dir, Choice, StartFolder;
  RecordingUI UI;
};

TEST_F(ParamFileDialogsTest, SaveOpenAndLoadByExtension) {
  std::vector<TCurveExtParamRec> recs(2);
  recs[0].ParamValues[0] = 0;
  recs[1].ParamValues[0] = 45;
  std::string folder = Dir, name;
  Choice = Dir + "/p.txt";
  ASSERT_TRUE(SaveCurveParamsDialog(recs, folder, name));
  EXPECT_EQ(StartFolder, Dir);
  EXPECT_EQ(name, Dir + "/p.txt");
  EXPECT_TRUE(UI.Messages.empty());

  QFileDialog open;
  std::string openFolder = Dir, openName;
  ASSERT_TRUE(OpenCurveParamsDialog(open, openFolder, openName));
  EXPECT_EQ(openName, name);
  // Fresh records, so the 45 checked below can only have come from the file.
  std::vector<TCurveExtParamRec> back(2);
  int32_t system = -1;
  LoadCurveParams(openName, back, system);
  EXPECT_EQ(back[1].ParamValues[0], 45.0);
  LoadCurveParamColumn(openName, back, 0);
  // Through the import: a one-column number file, and the count check.
  std::ofstream(Dir + "/single.txt") << "SingleColDataType=AutoAbsc\n7\n8\n";
  // The temporary stream closes the file at the end of its statement, so it is complete here. Its
  // numbers 7 and 8 go to records 0 and 1, in column 4.
  LoadCurveParamColumn(Dir + "/single.txt", back, 4);
  EXPECT_EQ(back[1].ParamValues[4], 8.0);
  std::vector<TCurveExtParamRec> one(1);
  // The file holds two value sets, and a single record does not match that count.
  EXPECT_THROW(LoadCurveParams(openName, one, system), Exception);
  // A formula over the file name's numbers is evaluated once: one value set.
  std::ofstream(Dir + "/pos_30.txt") << "Param_Coord_x2={filename#1}\n";
  std::vector<TCurveExtParamRec> two(2);
  // A marker that must survive: the one set, 30 from pos_30, goes to the first record only.
  two[1].ParamValues[1] = -1;
  LoadCurveParams(Dir + "/pos_30.txt", two, system);
  EXPECT_EQ(two[0].ParamValues[1], 30.0);
  EXPECT_EQ(two[1].ParamValues[1], -1.0);
  EXPECT_THROW(LoadCurveParams(Dir + "/nothing.txt", one, system), Exception) << "a missing file";

  std::ofstream(Dir + "/old.kelp") << "[Control]\nNumParam=2\n[Coordinates]\na=1\nb=2\n[Driving]\na=1\nb=1\n"
                                      "[Parameter]\na=0\nb=0\n";
  LoadCurveParams(Dir + "/old.kelp", back, system);
  EXPECT_EQ(back[1].ParamValues[0], 2.0);
  EXPECT_EQ(system, cs_Cartesian);

  // Cancel changes nothing.
  Choice.clear();
  EXPECT_FALSE(SaveCurveParamsDialog(recs, folder, name));
  EXPECT_EQ(name, Dir + "/p.txt");
}

TEST_F(ParamFileDialogsTest, WriteErrorIsShown) {
  std::vector<TCurveExtParamRec> recs(1);
  std::string folder = Dir, name;
  Choice = Dir + "/missing/p.txt";
  // True even though the folder is missing and nothing can be written: the result tells that a
  // name was chosen, not that the file exists.
  EXPECT_TRUE(SaveCurveParamsDialog(recs, folder, name));
  ASSERT_EQ(UI.Messages.size(), 1u);
  // rfind with position 0 tests for a prefix only, which leaves the rest of the message open.
  EXPECT_EQ(UI.Messages[0].rfind("Unfortunately unable to save file ", 0), 0u);
}

}  // namespace
