/*
 * Checks the export preferences dialog from its controls to the ini file. LoadControls fills the
 * pages from a TExportPrefRec, UpdateEnabling matches the enabled state to the check boxes,
 * Validate reports the first fault and turns to its page, and StoreControls writes the controls
 * back into a record. ShowExportPreferences runs the whole dialog, with OnModal standing in for
 * the user. The preferences are shared by the whole program, so the fixture supplies
 * ResetExportPreferences as its reset.
 */
#include "transfer/ui/export_prefs_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <filesystem>
#include <functional>

#include "foundation/files/inifile.h"
#include "foundation/ui/dialogs.h"
#include "transfer/core/export_list.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "transfer/ui/tests/ui_test_support.h"

using namespace kelo;

namespace {

namespace fs = std::filesystem;

class ExportPrefsDialogTest : public kelo::testing::TSettingsDialogTest {
 protected:
  void ResetPreferences() override { ResetExportPreferences(); }


};

// With KELO_RENDER_DIR set, every page as a picture there (<Name>_<page>.png).
void Render(TForm_Pref_Export& D, const char* Name) {
  const char* dir = getenv("KELO_RENDER_DIR");
  if (!dir) return;
  const int current = D.PageControl->currentIndex();
  D.adjustSize();
  for (int i = 0; i < D.PageControl->count(); ++i) {
    D.PageControl->setCurrentIndex(i);
    ASSERT_TRUE(D.grab().save(QString("%1/%2_%3.png").arg(dir, Name).arg(i)));
  }
  // Goes back to the page that was open, so that taking pictures does not change what the rest of
  // the test sees.
  D.PageControl->setCurrentIndex(current);
}

TEST_F(ExportPrefsDialogTest, ValidationStopsAtTheFirstFaultOnItsPage) {
  using F = TForm_Pref_Export;
  struct TCase {
    const char* Name;
    std::function<void(F&)> Edit;
    std::string Message;  // empty: accepted
    int32_t Page;
  };
  // The reference return type is needed: a lambda without it would return by value, and the edits
  // have to reach the dialog's own controls.
  const auto text = [](F& D) -> F::TFormatControls& { return D.Formats[ef_Text]; };
  // Extensions and block strings are trimmed before they are judged: "  m " passes, and " 1Data"
  // is faulted for its digit. The message quotes the raw input, so a single blank leaves two
  // blanks before the full stop.
  const TCase cases[] = {
      {"extension with blanks around", [&](F& D) { text(D).FileExt->setText("  m "); }, "", 0},
      {"blank inside the extension", [&](F& D) { D.Formats[ef_Stream].FileExt->setText("my ext"); },
       "Problem with extension format my ext.\r\nExamples: txt, m, etc.", epKeloStream},
      {"empty plain extension", [&](F& D) { D.Formats[ef_Plain].FileExt->setText(" "); },
       "Problem with extension format  .\r\nExamples: txt, m, etc.", epPlainText},
      {"path in the extension", [&](F& D) { text(D).FileExt->setText("a/b"); },
       "Problem with extension format a/b.\r\nExamples: txt, m, etc.", epKeloText},
      {"block string starting with a digit", [&](F& D) { D.Formats[ef_MatLab].StartString_Data->setText(" 1Data"); },
       "First character of Block-Identifier should not be a number.", epMatLab},
      {"end string without start string", [&](F& D) { text(D).StartString_Data->setText(""); },
       "Block-Identifier start-string missing", epKeloText},
      {"abscissa end without start", [&](F& D) { D.Formats[ef_Stream].StartString_Absc->setText("  "); },
       "Block-Identifier start-string missing", epKeloStream},
      {"both strings empty",
       [&](F& D) {
         text(D).StartString_Absc->setText("");
         text(D).EndString_Absc->setText("");
       },
       "", 0},
      {"unused block strings are not checked",
       [&](F& D) {
         text(D).BlockIdent->setChecked(false);
         text(D).StartString_Data->setText("1Data");
       },
       "", 0},
      {"descriptor missing", [&](F& D) { D.Check_MatLab_DatasetDesc->setChecked(true); },
       "Dataset descriptor is missing", epMatLab},
      {"first failing page wins",
       [&](F& D) {
         // Plain text is edited first, yet the stream page is reported: pages are checked in a
         // fixed order and checking ends at the first fault.
         D.Formats[ef_Plain].FileExt->setText("");
         D.Formats[ef_Stream].EndString_Data->setText("9");
       },
       "First character of Block-Identifier should not be a number.", epKeloStream},
  };
  for (const TCase& c : cases) {
    // Messages from earlier cases would otherwise spoil the count of exactly one below.
    UI.Messages.clear();
    F d;
    d.LoadControls(ExportPrefs());
    d.PageControl->setCurrentIndex(0);
    c.Edit(d);
    // setChecked does not emit clicked as a user's click would, so the enabled state is refreshed
    // by hand before validating.
    d.UpdateEnabling();
    EXPECT_EQ(d.Validate(), c.Message.empty()) << c.Name;
    if (c.Message.empty()) {
      EXPECT_TRUE(UI.Messages.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(UI.Messages.size(), 1u) << c.Name;
    EXPECT_EQ(UI.Messages[0], c.Message) << c.Name;
    EXPECT_EQ(d.PageControl->currentIndex(), c.Page) << c.Name;
  }
}

TEST_F(ExportPrefsDialogTest, StoringTrimsAndKeepsUnusedBlockStrings) {
  TForm_Pref_Export d;
  d.LoadControls(ExportPrefs());
  d.Formats[ef_MatLab].FileExt->setText(" m ");
  // Unchecked identifiers keep their strings for later.
  d.Formats[ef_Text].BlockIdent->click();
  // A disabled field still accepts setText, which lets the test show that storing passes over
  // "Other" and keeps "Data".
  d.Formats[ef_Text].StartString_Data->setText("Other");
  EXPECT_FALSE(d.Formats[ef_Text].StartString_Data->isEnabled());
  d.Formats[ef_Stream].StartString_Data->setText("  Block ");
  d.Ed_MatLab_DataDesc->setText("ignored");
  EXPECT_FALSE(d.Ed_MatLab_DataDesc->isEnabled());
  // Starts as a copy of the current preferences, so fields that StoreControls skips keep their
  // earlier values instead of becoming empty.
  TExportPrefRec p = ExportPrefs();
  d.StoreControls(p);
  EXPECT_EQ(p.Extension[ef_MatLab], "m");
  EXPECT_FALSE(p.HasBlockIdent[ef_Text]);
  EXPECT_EQ(p.DataStartStr[ef_Text], "Data");
  EXPECT_EQ(p.DataStartStr[ef_Stream], "Block");
  EXPECT_EQ(p.MatLab_DatasetDesc, "");

  d.Check_MatLab_DatasetDesc->click();
  EXPECT_TRUE(d.Ed_MatLab_DataDesc->isEnabled());
  d.Ed_MatLab_DataDesc->setText(" s ");
  d.StoreControls(p);
  EXPECT_TRUE(p.MatLab_HasDatasetDesc);
  EXPECT_EQ(p.MatLab_DatasetDesc, "s");
}

TEST_F(ExportPrefsDialogTest, ExampleFollowsTheNumberControlsOnly) {
  TForm_Pref_Export d;
  d.LoadControls(ExportPrefs());
  Render(d, "export_prefs");
  // Numbers are right-aligned in 15 characters with one blank between columns: 3.141593E+003 has
  // 13 characters and gets two blanks in front, -3.141593E-003 has 14 and gets one.
  const std::string line = "  3.141593E+003   3.141593E-003  -3.141593E-003";
  EXPECT_EQ(d.Label_NumExample->text().toStdString(), line + "\n" + line);
  d.Spinner_NumPrecision->setValue(3);
  d.Radio_ColumnSep->button(2)->click();
  d.Radio_NumFormat->button(0)->click();
  d.Spinner_NumWidth->setValue(0);
  // Precision 3 means three significant digits here. 3141.593 needs an exponent and becomes
  // 3.14E+003, while 0.003141593 stays 0.00314; width 0 removes the padding.
  EXPECT_EQ(d.Label_NumExample->text().toStdString(), "3.14E+003,0.00314,-0.00314\n3.14E+003,0.00314,-0.00314");
  // The program-wide values stay as they were.
  EXPECT_EQ(ExportPrefs(), TExportPrefRec{});
}

TEST_F(ExportPrefsDialogTest, OkStoresAndWritesCancelChangesNothing) {
  OnModal = [](QDialog& D) {
    auto& d = dynamic_cast<TForm_Pref_Export&>(D);
    d.Spinner_NumWidth->setValue(20);
    d.Formats[ef_Text].FileExt->setText("dat");
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(ShowExportPreferences());
  EXPECT_EQ(ExportPrefs(), TExportPrefRec{});
  // Cancel must not even create the ini file, not just leave the values in memory alone.
  EXPECT_FALSE(fs::exists(UserIni()));

  OnModal = [](QDialog& D) {
    auto& d = dynamic_cast<TForm_Pref_Export&>(D);
    d.Spinner_NumWidth->setValue(20);
    d.Formats[ef_Text].FileExt->setText("dat");
    d.PageControl->setCurrentIndex(epMatLab);
    d.accept();
    // The result is Accepted only if accept() let the input through, so a validation fault would
    // make ShowExportPreferences return false.
    return d.result();
  };
  EXPECT_TRUE(ShowExportPreferences());
  EXPECT_EQ(ExportPrefs().NumWidth, 20);
  EXPECT_EQ(ExportPrefs().Extension[ef_Text], "dat");
  // Clears the values in memory first, so the ones checked next can only come from the ini file.
  ResetExportPreferences();
  ReadExportPrefs(TIniFile(UserIni()));
  EXPECT_EQ(ExportPrefs().NumWidth, 20);
  EXPECT_EQ(ExportPrefs().Extension[ef_Text], "dat");
  // The page shown last comes back.
  TForm_Pref_Export again;
  EXPECT_EQ(again.PageControl->currentIndex(), epMatLab);
}

}  // namespace
