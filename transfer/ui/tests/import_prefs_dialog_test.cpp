/*
 * Runs the import preferences dialog with nobody at the screen and checks the outcome in
 * ImportPrefs(), in the ini file and in the controls themselves. Some tests go through
 * ShowImportPrefsDialog, where OnModal plays the user and has to be set before the call. Others
 * fill a TForm_Pref_Import with LoadControls and then call accept, StoreControls or ChooseFolder
 * directly. ImportPrefs() is shared by the tests, so the fixture resets it around each one.
 */
#include "transfer/ui/import_prefs_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/files/inifile.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "transfer/ui/tests/ui_test_support.h"
#include "transfer/core/prefs.h"

using namespace kelo;

namespace {

namespace fs = std::filesystem;

// A settings folder of its own; every modal dialog goes to OnModal.
class ImportPrefsDialogTest : public kelo::testing::TSettingsDialogTest {
 protected:
  // Both calls from the base class happen while XDG_CONFIG_HOME points into the test's own folder:
  // SetUp redirects it first, and TearDown restores it last.
  void ResetPreferences() override { ResetImportPreferences(); }


};

template <class T>
T& as(QDialog& D) {
  auto* t = dynamic_cast<T*>(&D);
  // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function that
  // returns void.
  EXPECT_NE(t, nullptr);
  return *t;
}

TEST_F(ImportPrefsDialogTest, OkWritesTheSectionCancelWritesNothing) {
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  // Cleared in memory first, so that the value true found after OK can only come from the ticked
  // box.
  ImportPrefs().WantsDialogAlways = false;
  EXPECT_FALSE(ShowImportPrefsDialog());
  EXPECT_FALSE(fs::exists(UserIni()));

  OnModal = [this](QDialog& dlg) {
    auto& d = as<TForm_Pref_Import>(dlg);
    EXPECT_TRUE(d.Check_ICF_AllowForText->isChecked());
    EXPECT_EQ(d.Ed_DateSep->text(), ".");
    d.Check_WantsDialogAlways->setChecked(true);
    d.ButtonEdit_ICF_Path->setText(QString::fromStdString(Dir + "/icf"));
    // The button is looked up by its id in the group, and the same number is expected in
    // Default_LevelImpType below.
    d.Radio_LevelImpType->button(1)->setChecked(true);
    d.NEd_XMin->setText("10");
    d.NEd_XMax->setText("40000");
    d.Ed_DateSep->setText("/");
    d.Combo_DateFormat->setCurrentIndex(dfmt_YMD);
    d.Combo_Clio_Sinv10_NumHarmonics->setCurrentIndex(1);
    d.accept();
    // Returns what accept() decided, not a fixed Accepted. A refused input would leave the result
    // at Rejected and fail the test.
    return d.result();
  };
  EXPECT_TRUE(ShowImportPrefsDialog());
  EXPECT_TRUE(ImportPrefs().WantsDialogAlways);
  EXPECT_EQ(ImportPrefs().Default_LevelImpType, 1);
  EXPECT_EQ(ImportPrefs().Default_xRange.Min, 10.0);
  EXPECT_EQ(ImportPrefs().Default_xRange.Max, 40000.0);
  EXPECT_EQ(ImportPrefs().DateSeparator, '/');
  // Reads the file afresh, independent of ImportPrefs(). Each default passed here differs from the
  // expected value, so a missing key fails too.
  TIniFile ini(UserIni());
  EXPECT_TRUE(ini.ReadBool("Wek", "WantsDialogAlways", false));
  EXPECT_EQ(ini.ReadString("Wek", "ImportCtrlDir", ""), Dir + "/icf");
  EXPECT_EQ(ini.ReadString("Wek", "DateSeparator", ""), "/");
  EXPECT_EQ(ini.ReadInteger("Wek", "DateFormat", -1), dfmt_YMD);
  EXPECT_EQ(ini.ReadInteger("Wek", "Clio_SinV10_NumHarmonics", -1), 1);
  EXPECT_EQ(ini.ReadFloat("Wek", "Default_xRange_max", 0), 40000.0);

  // The next opening shows what was stored, the folder included.
  OnModal = [this](QDialog& dlg) {
    auto& d = as<TForm_Pref_Import>(dlg);
    EXPECT_EQ(d.ButtonEdit_ICF_Path->text().toStdString(), Dir + "/icf");
    EXPECT_EQ(d.ButtonEdit_ICF_Path->toolTip(), d.ButtonEdit_ICF_Path->text());
    EXPECT_TRUE(d.Check_WantsDialogAlways->isChecked());
    EXPECT_EQ(d.Combo_DateFormat->currentIndex(), dfmt_YMD);
    return int(QDialog::Rejected);
  };
  ShowImportPrefsDialog();
}

// Calls accept() on a dialog that is never run modally, so staying open shows as an untouched
// result code.
TEST_F(ImportPrefsDialogTest, OkStaysOpenOnBadInput) {
  TForm_Pref_Import d;
  d.LoadControls(ImportPrefs(), "");
  struct Case {
    const char* Min;
    const char* Max;
    const char* DateSep;
    int Page;
    QWidget* Focus;
  };
  const Case cases[] = {
      {"0", "20000", ".", ipImporting, d.NEd_XMin},      // zero on a logarithmic axis
      {"abc", "20000", ".", ipImporting, d.NEd_XMin},    // no number
      {"20", "", ".", ipImporting, d.NEd_XMax},          // blank
      {"20", "20000", " ", ipFormats, d.Ed_DateSep},     // blank separator
  };
  for (const Case& c : cases) {
    // Starts on a page that no case expects, so the page check proves that accept() itself
    // switched to the one with the bad field.
    d.PageControl->setCurrentIndex(ipDialogs);
    d.NEd_XMin->setText(c.Min);
    d.NEd_XMax->setText(c.Max);
    d.Ed_DateSep->setText(c.DateSep);
    // -1 is neither Rejected (0) nor Accepted (1), so finding it again afterwards means accept()
    // did not close the dialog either way.
    d.setResult(-1);
    d.accept();
    EXPECT_EQ(d.result(), -1) << c.Min << " " << c.Max;
    EXPECT_EQ(d.PageControl->currentIndex(), c.Page) << c.Min << " " << c.Max;
  }
  // With the default view off, the limits are not checked.
  d.Check_xEnabled->setChecked(false);
  // Called directly, so the checks below do not depend on setChecked triggering it.
  d.UpdateEnabling();
  EXPECT_FALSE(d.NEd_XMin->isEnabled());
  EXPECT_FALSE(d.Combo_XAxisType->isEnabled());
  d.NEd_XMin->setText("0");
  d.Ed_DateSep->setText("-");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // StoreControls writes into a copy, which leaves ImportPrefs() as the reference. XMin holds "0"
  // at this point, so equal ranges show that the disabled fields were not read.
  TWekImportPrefRec p = ImportPrefs();
  std::string folder;
  d.StoreControls(p, folder);
  EXPECT_FALSE(p.Default_xRange_Enabled);
  EXPECT_EQ(p.Default_xRange, ImportPrefs().Default_xRange) << "limits kept while disabled";
  EXPECT_EQ(p.DateSeparator, '-');
}

// Day 13 cannot pass for a month, so swapped fields would show in the text; minute 5 and second 9
// show the padding to two digits.
TEST_F(ImportPrefsDialogTest, DateTimePreview) {
  struct Case {
    char DateSep, TimeSep;
    int32_t Format;
    const char* Expected;
  };
  const Case cases[] = {
      {'.', ':', dfmt_DMY, "13.12.2026 16:05:09"},
      {'/', ':', dfmt_MDY, "12/13/2026 16:05:09"},
      {'-', '.', dfmt_YMD, "2026-12-13 16.05.09"},
      {'1', ':', dfmt_DMY, "Invalid format"},  // a digit cannot separate
      {'.', '.', dfmt_DMY, "13.12.2026 16.05.09"},
  };
  for (const Case& c : cases) {
    TWekDateSettings s;
    s.DateSeparator = c.DateSep;
    s.TimeSeparator = c.TimeSep;
    s.DateFormat = c.Format;
    EXPECT_EQ(DateTimePreview(s, 2026, 12, 13, 16, 5, 9), c.Expected) << c.DateSep << c.TimeSep;
  }
  TForm_Pref_Import d;
  d.LoadControls(ImportPrefs(), "");
  EXPECT_NE(d.Panel_DateTime->text(), "Invalid format");
  d.Ed_DateSep->setText("0");  // every year of this century holds a 0
  // Nothing is called between setText and this check, so the panel has to follow the edit by
  // itself.
  EXPECT_EQ(d.Panel_DateTime->text(), "Invalid format");
}

TEST_F(ImportPrefsDialogTest, ChoosingAFolderTicksGlobalFiles) {
  const std::string chosen = Dir + "/global";
  fs::create_directories(chosen);
  // Returns Accepted without calling accept() on the file dialog, so the folder is taken from what
  // selectFile marked. Both ChooseFolder calls below use this handler.
  OnModal = [&](QDialog& dlg) {
    auto& f = as<QFileDialog>(dlg);
    f.selectFile(QString::fromStdString(chosen));
    return int(QDialog::Accepted);
  };
  TForm_Pref_Import d;
  TWekImportPrefRec p;
  // Starts unticked and with an empty folder, so the tick seen later comes from ChooseFolder.
  p.EnableGlobalCtrlFiles = false;
  d.LoadControls(p, "");
  d.ChooseFolder();
  EXPECT_EQ(d.ButtonEdit_ICF_Path->text().toStdString(), chosen);
  EXPECT_TRUE(d.Check_Enable_ICF_Global->isChecked());
  // A folder that was already set leaves the tick alone.
  d.Check_Enable_ICF_Global->setChecked(false);
  // The edit already holds a path from the first call, and that is what makes this call differ
  // from it.
  d.ChooseFolder();
  EXPECT_FALSE(d.Check_Enable_ICF_Global->isChecked());
  // Cancel keeps the folder.
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  std::string folder = "/keep";
  EXPECT_FALSE(SelectFolder(nullptr, folder));
  EXPECT_EQ(folder, "/keep");
}

// With KELO_RENDER_DIR set, each page as a picture to look at.
TEST_F(ImportPrefsDialogTest, Render) {
  const char* dir = getenv("KELO_RENDER_DIR");
  // Without the variable the test counts as skipped, not as passed.
  if (!dir) GTEST_SKIP();
  TForm_Pref_Import d;
  d.LoadControls(ImportPrefs(), "/home/user/Measurements/ICF");
  for (int i = 0; i < d.PageControl->count(); ++i) {
    d.PageControl->setCurrentIndex(i);
    // grab() paints the dialog without showing it. With the folder /tmp/out, page 0 goes to
    // /tmp/out/import_prefs_0.png. save() does not create the folder and returns false if it is
    // missing, which ends the test at the first page.
    ASSERT_TRUE(d.grab().save(QString("%1/import_prefs_%2.png").arg(dir).arg(i)));
  }
}

}  // namespace
