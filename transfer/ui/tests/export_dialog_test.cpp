/*
 * Drives the export dialog without a user: which options are enabled for a format and display
 * type, which curves are exported, and what preview and save produce. TForm_Export works on a
 * TExportTarget, which is either TFakeTarget with preset curve kinds or CurvesExportTarget over
 * real curves and their legend list. Modal dialogs are answered by the OnModal hook and message
 * boxes by UI.Answers, while UI.Messages collects the texts shown. Curves, list and selection have
 * to be ready before the dialog is built.
 */
#include "transfer/ui/export_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <cmath>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "curvedata/model/graph_curve.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"
#include "transfer/core/prefs.h"
#include "transfer/ui/export_prefs_dialog.h"
#include "transfer/ui/view_limit.h"
#include "transfer/ui/tests/ui_test_support.h"

using namespace kelo;

namespace {

namespace fs = std::filesystem;

// An engine without sources whose curve kinds the test sets.
class TFakeTarget : public TExportTarget {
 public:
  TFakeTarget(bool Contour, bool Complex, bool ContPhase) : FEngine(FInfo, Contour), FComplex(Complex), FCont(ContPhase) {}
  TExport_Main& Engine() override { return FEngine; }
  // The flags are set after Setup, so whatever Setup derives from the empty source list cannot
  // replace the kinds the test asked for.
  void SetupEngine() override {
    FEngine.Setup({});
    FEngine.AnyComplex = FComplex;
    FEngine.AnyContPhase = FCont;
  }

 private:
  // Must stay declared before FEngine: members are initialised in declaration order, and the
  // engine's constructor is given FInfo.
  TExportGraphInfo FInfo;
  TExport_Main FEngine;
  bool FComplex, FCont;
};

class ExportDialogTest : public kelo::testing::TSettingsDialogTest {
 protected:
  void ResetPreferences() override { ResetExportPreferences(); }
  void SetUp() override {
    kelo::testing::TSettingsDialogTest::SetUp();
    InstallXAxisFactory();
  }

  // Three points on the left axis.
  static TCurveDataGraph* AddCurve(TQGraph_Curves& G, const std::string& Legend, double Factor) {
    TCurveDataGraph* c = G.NewCurveZL(3, false, Legend, false);
    // x doubles from point to point, 100, 200, 400, while y grows evenly; with Factor 1.5 the
    // values are 1.5, 3 and 4.5. The x range is updated only once all points are in.
    for (int32_t i = 0; i < 3; ++i) c->AddPoint(100.0 * (1 << i), Factor * (i + 1), 0.0);
    c->UpdateXRange();
    c->SetLegend(Legend);
    return c;
  }
  static std::string ReadFile(const std::string& Name) {
    // Binary mode keeps line ends as they were written. A file that cannot be opened gives an
    // empty string, so a search for expected text then fails.
    std::ifstream f(Name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

};

// With KELO_RENDER_DIR set, the widget as a picture there (<Name>.png) for looking at it.
void Render(QWidget& W, const char* Name) {
  const char* dir = getenv("KELO_RENDER_DIR");
  if (!dir) return;
  W.adjustSize();
  // ASSERT leaves only this function, and it compiles here because the function returns void; the
  // calling test goes on after a failed save.
  ASSERT_TRUE(W.grab().save(QString("%1/%2.png").arg(dir, Name)));
}

std::vector<std::string> ComboTexts(const QComboBox* C) {
  std::vector<std::string> r;
  for (int i = 0; i < C->count(); ++i) r.push_back(C->itemText(i).toStdString());
  return r;
}

TEST_F(ExportDialogTest, ControlsFollowTheFormatAndDisplayType) {
  struct TCase {
    int32_t Format, BodeType;
    bool Complex, ContPhase;
    bool ParamsEnabled, ContinuousEnabled, RadEnabled, RmsEnabled;
  };
  // The last four flags are params, continuous, rad and rms. Only the plain format switches the
  // parameter options off. Continuous needs both a phase in the display type and curves with
  // continuous phase: the two bt_Ampl_Phase rows differ in nothing but ContPhase. Rad needs just
  // the phase, so bt_Complex has neither. Rms is off for the dB level types and for phase alone.
  const TCase cases[] = {
      {ef_Text, bt_Real, false, false, true, false, false, true},
      {ef_Plain, bt_Real, false, false, false, false, false, true},
      {ef_Stream, bt_LeveldB, false, false, true, false, false, false},
      {ef_Text, bt_Ampl_Phase, true, true, true, true, true, true},
      {ef_Text, bt_Ampl_Phase, true, false, true, false, true, true},
      {ef_MatLab, bt_LeveldB_Phase, true, true, true, true, true, false},
      {ef_Text, bt_Phase, true, true, true, true, true, false},
      {ef_Text, bt_Complex, true, true, true, false, false, true},
  };
  for (const TCase& c : cases) {
    TForm_Export d(nullptr, std::make_unique<TFakeTarget>(false, c.Complex, c.ContPhase));
    // The format is looked up by its item data, so the test does not depend on the order of the
    // entries in the combo box.
    d.Combo_FileFormat->setCurrentIndex(d.Combo_FileFormat->findData(c.Format));
    SelectBodeTypeInCombo(false, c.BodeType, d.Combo_BodeType, true);
    const std::string at = "format " + std::to_string(c.Format) + " type " + std::to_string(c.BodeType);
    EXPECT_EQ(d.Engine().Settings.Format, c.Format) << at;
    EXPECT_EQ(GetSelectedBodeType(d.Combo_BodeType), c.BodeType) << at;
    for (QCheckBox* b : {d.Check_ExportParams, d.Check_ExportGraphView, d.Check_Absc_Separat})
      EXPECT_EQ(b->isEnabled(), c.ParamsEnabled) << at << " " << b->text().toStdString();
    EXPECT_EQ(d.Check_Continuous->isEnabled(), c.ContinuousEnabled) << at;
    EXPECT_EQ(d.Check_PhaseAsRad->isEnabled(), c.RadEnabled) << at;
    EXPECT_EQ(d.Check_DataAsRms->isEnabled(), c.RmsEnabled) << at;
    // The dialog is never shown, so isVisible would be false for every control; isHidden tells
    // whether this box itself was hidden.
    EXPECT_FALSE(d.Check_TryMatrix->isHidden());
    EXPECT_FALSE(d.Check_SingleFile->isHidden());
  }
}

TEST_F(ExportDialogTest, PlainTextKeepsTheDisabledOptionsAndTheSettingsOutliveTheDialog) {
  {
    // The block destroys this dialog before the next one is built, so the second can only get its
    // state from settings kept outside the dialog.
    TForm_Export d(nullptr, std::make_unique<TFakeTarget>(false, false, false));
    d.Check_ExportParams->click();
    d.Check_ExportGraphView->click();
    d.Combo_FileFormat->setCurrentIndex(d.Combo_FileFormat->findData(ef_Plain));
    EXPECT_FALSE(d.Check_ExportParams->isEnabled());
    // A disabled box does not clear its setting: the choice is still there when the user goes back
    // to a format that supports it.
    EXPECT_TRUE(d.Engine().Settings.ExportParams);
    EXPECT_TRUE(d.Engine().Settings.ExportGraphView);
  }
  // The next dialog starts where the last one ended.
  TForm_Export d(nullptr, std::make_unique<TFakeTarget>(false, false, false));
  EXPECT_EQ(d.Combo_FileFormat->currentData().toInt(), ef_Plain);
  EXPECT_TRUE(d.Check_ExportParams->isChecked());
  EXPECT_TRUE(d.Check_ExportGraphView->isChecked());
}

TEST_F(ExportDialogTest, ContourHidesTheCurveOptionsAndExportsParametersByDefault) {
  TForm_Export d(nullptr, std::make_unique<TFakeTarget>(true, false, false));
  EXPECT_TRUE(d.Check_TryMatrix->isHidden());
  EXPECT_TRUE(d.Check_SingleFile->isHidden());
  // Nothing was clicked, so this is the starting state for a contour; for curves the box starts
  // unchecked, which is why the previous test has to click it.
  EXPECT_TRUE(d.Check_ExportParams->isChecked());
}

TEST_F(ExportDialogTest, DisplayTypesOfferedByCurveKind) {
  TForm_Export real(nullptr, std::make_unique<TFakeTarget>(false, false, false));
  EXPECT_EQ(ComboTexts(real.Combo_BodeType),
            (std::vector<std::string>{BodeTypeText(bt_Real), BodeTypeText(bt_Ampl), BodeTypeText(bt_LeveldB)}));
  // The default type (Complex) shows as its first part for real curves.
  EXPECT_EQ(GetSelectedBodeType(real.Combo_BodeType), bt_Real);

  TForm_Export complex(nullptr, std::make_unique<TFakeTarget>(false, true, false));
  const std::vector<std::string> types = ComboTexts(complex.Combo_BodeType);
  EXPECT_EQ(types.size(), 8u);
  // The count alone would not tell which types are left out, so the two absent ones are checked by
  // name.
  for (int32_t b : {bt_Mag, bt_Mag_Phase})
    EXPECT_EQ(std::count(types.begin(), types.end(), BodeTypeText(b)), 0) << b;
  EXPECT_EQ(GetSelectedBodeType(complex.Combo_BodeType), bt_Complex);
  EXPECT_EQ(ComboTexts(complex.Combo_FileFormat).size(), 4u);
}

TEST_F(ExportDialogTest, ExportsTheSelectedCurvesOrAllOfThem) {
  TQGraph_Curves g;
  AddCurve(g, "Curve A", 1.5);
  AddCurve(g, "Curve B", 2);
  AddCurve(g, "Curve C", 3);
  {
    // Without legend list: nothing to export.
    TForm_Export d(nullptr, CurvesExportTarget(g));
    EXPECT_EQ(d.Engine().DescriptionCount(), 0);
  }
  // With a legend list on the same curves and no line selected, the dialog takes all three; an
  // empty selection therefore means everything, while a missing list means nothing.
  TQGListbox list(&g);
  g.Refresh(0);
  {
    TForm_Export d(nullptr, CurvesExportTarget(g));
    EXPECT_EQ(d.Engine().DescriptionCount(), 3);
  }
  // Lines count from 0, so this selects "Curve B". A new dialog is built afterwards to pick up the
  // selection.
  list.SetLineSelected(1, true);
  TForm_Export d(nullptr, CurvesExportTarget(g));
  ASSERT_EQ(d.Engine().DescriptionCount(), 1);
  Render(d, "export_dialog");

  // View: the preview in the text window.
  d.ViewClicked();
  EXPECT_TRUE(d.Editor->isVisible());
  const std::string shown = d.Editor->Text();
  // The legend is quoted because it contains a blank; a single word such as Long is written
  // without quotes, as the long-curve test expects.
  EXPECT_NE(shown.find("Data_Legend='Curve B'"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Data_Legend='Curve A'"), std::string::npos);
  Render(*d.Editor, "export_view");
  d.Editor->hide();
}

TEST_F(ExportDialogTest, SaveWritesTheChosenFileAndReportsFailures) {
  TQGraph_Curves g;
  TQGListbox list(&g);
  AddCurve(g, "Curve A", 1.5);
  AddCurve(g, "Curve B", 2);
  g.Refresh(0);
  TForm_Export d(nullptr, CurvesExportTarget(g));
  // Turns the option on, so that both curves land in the one chosen file instead of in numbered
  // ones.
  d.Check_SingleFile->click();
  std::string chosen = Dir + "/out.txt";
  std::string offeredFilter;
  // Called in place of running a modal dialog, and its return value serves as the dialog's result.
  // It captures by reference, so assigning a new path to chosen later redirects the next save
  // without a new hook.
  OnModal = [&](QDialog& dlg) {
    auto* f = dynamic_cast<QFileDialog*>(&dlg);
    // ASSERT cannot be used in a lambda that returns int, because it expands to a plain return;
    // hence EXPECT followed by an explicit check.
    EXPECT_NE(f, nullptr);
    if (!f) return int(QDialog::Rejected);
    offeredFilter = f->nameFilters().join(";").toStdString();
    f->selectFile(QString::fromStdString(chosen));
    return int(QDialog::Accepted);
  };
  d.SaveClicked();
  EXPECT_EQ(offeredFilter, "Kelo text format (*.txt)");
  const std::string text = ReadFile(chosen);
  EXPECT_NE(text.find("Data_Legend='Curve A'"), std::string::npos);
  EXPECT_NE(text.find("Data_Legend='Curve B'"), std::string::npos);
  EXPECT_EQ(d.RememberedFileName(), chosen);
  EXPECT_EQ(d.Engine().Settings.RecentFolder, Dir);
  EXPECT_TRUE(UI.Messages.empty());

  // A folder that does not exist: the save error, and nothing else changes.
  chosen = Dir + "/missing/out.txt";
  d.SaveClicked();
  ASSERT_EQ(UI.Messages.size(), 1u);
  // rfind with position 0 can only match at the very start, so this is a prefix test that leaves
  // the rest of the message open.
  EXPECT_EQ(UI.Messages[0].rfind("Unfortunately unable to save file \n", 0), 0u) << UI.Messages[0];
  EXPECT_FALSE(fs::exists(chosen));

  // Cancel leaves everything as it was.
  OnModal = [](QDialog&) { return int(QDialog::Rejected); };
  d.SaveClicked();
  // Messages accumulate, so a count still at 1 means that cancelling added none.
  EXPECT_EQ(UI.Messages.size(), 1u);

  // A new extension from the preferences is offered at once.
  OnModal = [](QDialog& D) {
    auto* p = dynamic_cast<TForm_Pref_Export*>(&D);
    EXPECT_NE(p, nullptr);
    if (!p) return int(QDialog::Rejected);
    p->Formats[ef_Text].FileExt->setText("dat");
    p->accept();
    // Returns what accept() achieved instead of a fixed Accepted, so input refused by the
    // preferences dialog would not pass as confirmed.
    return p->result();
  };
  d.PreferencesClicked();
  EXPECT_EQ(ExportPrefs().Extension[ef_Text], "dat");
  OnModal = [&](QDialog& dlg) {
    auto* f = dynamic_cast<QFileDialog*>(&dlg);
    if (f) offeredFilter = f->nameFilters().join(";").toStdString();
    // Rejecting is enough here: the filter has been read by now and no file needs to be written.
    return int(QDialog::Rejected);
  };
  d.SaveClicked();
  EXPECT_EQ(offeredFilter, "Kelo text format (*.dat)");
}

// The preview of a long curve shows its beginning, read-only and without saving: laying out
// the whole text stopped the program, and saving a part would pass for the export.
TEST_F(ExportDialogTest, PreviewOfALongCurveShowsItsBeginning) {
  TQGraph_Curves g;
  TQGListbox list(&g);
  const int32_t n = 120000;
  TCurveDataGraph* c = g.NewCurveZL(n, false, "Long", false);
  // x runs from 0 to just under 2.5 in steps of 1/48000; the number of points, not their values,
  // is what makes the text too long for the preview.
  for (int32_t i = 0; i < n; ++i) c->AddPoint(i / 48000.0, std::sin(i * 0.01), 0.0);
  c->UpdateXRange();
  c->SetLegend("Long");
  AddCurve(g, "Short", 1);
  g.Refresh(0);
  TForm_Export d(nullptr, CurvesExportTarget(g));
  d.ViewClicked();
  const std::string shown = d.Editor->Text();
  // The limit applies to the shown text as a whole, header included. The legend is still found, so
  // the cut is made at the end.
  EXPECT_LE(shown.size(), kViewBytes);
  EXPECT_NE(shown.find("Data_Legend=Long"), std::string::npos) << shown.substr(0, 400);
  EXPECT_TRUE(d.Editor->Editor()->isReadOnly());
  EXPECT_FALSE(d.Editor->SaveAsButton()->isEnabled());
  // Without a file name and with Save As disabled, the shortened text has no way to be stored as
  // if it were the full export.
  EXPECT_TRUE(d.Editor->FileName().empty());
  EXPECT_NE(d.Editor->MessagePane()->text().indexOf("MB"), -1);

  // A short preview afterwards is whole and editable again.
  list.SetLineSelected(1, true);
  TForm_Export small(nullptr, CurvesExportTarget(g));
  small.ViewClicked();
  EXPECT_NE(small.Editor->Text().find("Data_Legend=Short"), std::string::npos);
  EXPECT_FALSE(small.Editor->Editor()->isReadOnly());
  EXPECT_TRUE(small.Editor->SaveAsButton()->isEnabled());
  d.Editor->hide();
  small.Editor->hide();
}

// Saving curve by curve writes numbered files the file dialog never asked about:
// earlier ones are replaced only when the user agrees.
TEST_F(ExportDialogTest, NumberedFilesAreReplacedOnlyWhenConfirmed) {
  TQGraph_Curves g;
  TQGListbox list(&g);
  AddCurve(g, "Curve A", 1.5);
  AddCurve(g, "Curve B", 2);
  g.Refresh(0);
  TForm_Export d(nullptr, CurvesExportTarget(g));
  // Curve-by-curve saving needs this option off, whatever state the dialog starts in.
  if (d.Check_SingleFile->isChecked()) d.Check_SingleFile->click();
  // The number goes between name and extension, has three digits and starts at 1: set.txt becomes
  // set_001.txt and set_002.txt.
  const std::string chosen = Dir + "/set.txt", first = Dir + "/set_001.txt", second = Dir + "/set_002.txt";
  OnModal = [&](QDialog& dlg) {
    auto* f = dynamic_cast<QFileDialog*>(&dlg);
    if (!f) return int(QDialog::Rejected);
    f->selectFile(QString::fromStdString(chosen));
    return int(QDialog::Accepted);
  };
  d.SaveClicked();
  EXPECT_TRUE(UI.Messages.empty());
  ASSERT_NE(ReadFile(second).find("Data_Legend='Curve B'"), std::string::npos);

  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the next save looks at it.
  std::ofstream(first) << "older export";
  // One answer is enough for both files: the single question names every file that would be
  // replaced, and No keeps them all.
  UI.Answers = {platform::mbNo};
  d.SaveClicked();
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find(first), std::string::npos) << UI.Messages[0];
  EXPECT_NE(UI.Messages[0].find(second), std::string::npos) << UI.Messages[0];
  EXPECT_EQ(ReadFile(first), "older export");

  UI.Answers = {platform::mbYes};
  d.SaveClicked();
  // The first question is still in the list, so 2 means that exactly one more was asked.
  EXPECT_EQ(UI.Messages.size(), 2u);
  EXPECT_NE(ReadFile(first).find("Data_Legend='Curve A'"), std::string::npos);
}

}  // namespace
