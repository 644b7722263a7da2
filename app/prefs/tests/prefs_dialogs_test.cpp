/*
 * Operates the processing, graph and general preferences dialogs through their own controls, then
 * checks the program-wide values, the user settings file and the notifications that result. The
 * first two are modal: their Show functions hand the dialog to the runner installed in SetUp,
 * where OnModal plays the user and returns the result code. The general window is modeless,
 * applies most changes at once and writes its keys when closed. Tests that need to look at a
 * dialog between steps construct it directly instead.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/prefs/prefs_dialogs.h"
#include "app/prefs/tests/prefs_test_support.h"
#include "foundation/files/inifile.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"
#include "foundation/ui/tests/dialogs_test_support.h"

using namespace kelo;

namespace {

// Settings folder of its own, scripted message boxes, and every modal dialog
// handed to OnModal; the main window's notifications are recorded.
class PrefsDialogTest : public kelo::testing::PrefsTest {
 protected:
  // The base class goes first here and last in TearDown. The handlers installed below capture
  // this, so TearDown has to remove them before the fixture dies. Without an OnModal a dialog is
  // rejected at once, so a test cannot hang in a modal loop.
  void SetUp() override {
    PrefsTest::SetUp();
    kelo::testing::TestApp();
    platform::SetUIServices(&UI);
    SetModalRunner([this](QDialog& d) { return OnModal ? OnModal(d) : int(QDialog::Rejected); });
    SetMainFormHandler([this](uint32_t msg, intptr_t w, intptr_t) -> intptr_t {
      if (msg == CM_MainFormNotify) Notices.push_back(w);
      return 0;
    });
  }
  void TearDown() override {
    // A test may end with the general window still open. It is deleted directly, because a
    // deferred delete would need event processing that does not happen here.
    if (TForm_Pref_Gen* g = GenPrefsDialog()) delete g;
    SetMainFormHandler(nullptr);
    SetModalRunner(nullptr);
    platform::SetUIServices(nullptr);
    PrefsTest::TearDown();
  }
  // With KELO_RENDER_DIR set, renders every page of a dialog to a picture
  // there (<Name>_<page>.png) for looking at it; the page shown is kept.
  static void Render(QWidget& W, QTabWidget* Pages, const char* Name) {
    const char* dir = getenv("KELO_RENDER_DIR");
    if (!dir) return;
    const int current = Pages->currentIndex();
    W.adjustSize();
    for (int i = 0; i < Pages->count(); ++i) {
      Pages->setCurrentIndex(i);
      // ASSERT_TRUE requires a void function and, on failure, leaves Render alone; the calling
      // test goes on.
      ASSERT_TRUE(W.grab().save(QString("%1/%2_%3.png").arg(dir, Name).arg(i)));
    }
    Pages->setCurrentIndex(current);
  }
  kelo::testing::TScriptedUI UI;
  std::function<int(QDialog&)> OnModal;
  std::vector<intptr_t> Notices;
};

// The reference form of dynamic_cast throws std::bad_cast for a different dialog class, so a wrong
// dialog shows up at once and not as a null pointer.
template <class T>
T& as(QDialog& D) {
  return dynamic_cast<T&>(D);
}

// ---------------------------------------------------------------- processing

TEST_F(PrefsDialogTest, ProcessingDialogShowsTheValuesAndTheEnablingRule) {
  SetSampleCountLimits({1 << 30, 1 << 30, 1024, 65536});  // a limit not offered: first / last entry
  FourierResponsePrefs().FourierNorming = 2;
  FourierResponsePrefs().FourierGndInverse = true;
  TForm_Pref_Proc d;
  d.LoadControls();
  // 17 entries match the doublings from 512 (2^9) to 33554432 (2^25). An unlisted minimum shows
  // the first entry, an unlisted maximum the last.
  EXPECT_EQ(d.ComboBox_Lin_Nmin->count(), 17);
  EXPECT_EQ(d.ComboBox_Lin_Nmin->currentText(), "512");
  EXPECT_EQ(d.ComboBox_Lin_Nmax->currentText(), "33554432");
  EXPECT_EQ(d.ComboBox_Warped_Nmin->currentText(), "1024");
  EXPECT_EQ(d.ComboBox_Warped_Nmax->currentText(), "65536");
  // The norming code is read from the item data, since list position and code differ: the next
  // test picks index 1 and gets code 0.
  EXPECT_EQ(d.Combo_Norm->currentData().toInt(), 2);
  EXPECT_TRUE(d.Check_DFT->isHidden());
  EXPECT_TRUE(d.Check_ForwardDelay->isEnabled());  // no grounding forward at start
  EXPECT_FALSE(d.Check_InverseModulation->isEnabled());
  // Each option depends on the grounding of its own direction and is enabled while that is off.
  // Clicking both boxes therefore swaps the two states.
  d.Check_GndForward->click();
  d.Check_GndInverse->click();
  EXPECT_FALSE(d.Check_ForwardDelay->isEnabled());
  EXPECT_TRUE(d.Check_InverseModulation->isEnabled());
  Render(d, d.PageControl, "pref_proc");
}

TEST_F(PrefsDialogTest, ProcessingOkTakesWhatItShowsAndStoresOnlyWhenAsked) {
  // The pass without storing has to come first: it expects no settings file, and the second pass
  // leaves one behind.
  for (bool store : {false, true}) {
    // Back to the start values, so the second pass cannot succeed on what the first one set.
    InitProcPreferences();
    OnModal = [store](QDialog& dlg) {
      auto& d = as<TForm_Pref_Proc>(dlg);
      d.ComboBox_Lin_Nmin->setCurrentText("65536");
      d.ComboBox_Lin_Nmax->setCurrentText("1024");  // swapped on OK
      d.ComboBox_Warped_Nmax->setCurrentText("16384");
      d.Check_ForwardDelay->setChecked(true);
      d.Check_GndInverse->setChecked(false);
      d.Combo_Norm->setCurrentIndex(1);  // harmonic
      d.Check_Default->setChecked(store);
      return int(QDialog::Accepted);
    };
    EXPECT_TRUE(ShowProcPrefsDialog());
    const TSampleCountLimits lim = FFTSamplingLimits();
    EXPECT_EQ(lim.LinNmin, 1024);
    EXPECT_EQ(lim.LinNmax, 65536);
    EXPECT_EQ(lim.WarpedNmax, 16384);
    EXPECT_TRUE(FourierResponsePrefs().FourierForwardDelay);
    EXPECT_FALSE(FourierResponsePrefs().FourierGndInverse);
    EXPECT_EQ(FourierResponsePrefs().FourierNorming, 0);
    EXPECT_EQ(std::filesystem::exists(UserIni()), store);
  }
  TIniFile ini(UserIni());
  EXPECT_EQ(ini.ReadInteger("WekProcParam_Pref", "LinNmax", 0), 65536);
  EXPECT_EQ(ini.ReadInteger("WekProcParam_Pref", "FourierResponseNorming", -1), 0);

  // Restores the built-in limits; the 512 expected after the cancel is that start value, not the
  // 1024 accepted above.
  InitProcPreferences();
  OnModal = [](QDialog& dlg) {
    as<TForm_Pref_Proc>(dlg).ComboBox_Lin_Nmin->setCurrentText("65536");
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(ShowProcPrefsDialog());
  EXPECT_EQ(FFTSamplingLimits().LinNmin, 512);
}

// The page is remembered across separate dialog objects and even after a cancel: the first run
// leaves page 1, and the second must open on it.
TEST_F(PrefsDialogTest, ProcessingDialogRemembersItsPage) {
  int seen = -1;
  OnModal = [&](QDialog& dlg) {
    auto& d = as<TForm_Pref_Proc>(dlg);
    seen = d.PageControl->currentIndex();
    d.PageControl->setCurrentIndex(1);
    return int(QDialog::Rejected);
  };
  ShowProcPrefsDialog();
  ShowProcPrefsDialog();
  EXPECT_EQ(seen, 1);
  // The remembered page outlives the dialog, so it is put back to 0 for later tests in the same
  // process.
  OnModal = [&](QDialog& dlg) {
    as<TForm_Pref_Proc>(dlg).PageControl->setCurrentIndex(0);
    return int(QDialog::Rejected);
  };
  ShowProcPrefsDialog();
}

// ---------------------------------------------------------------- graphing

TEST_F(PrefsDialogTest, GraphDialogOkWritesWhatItShows) {
  CurveDefaults().CurveSelDrawLimit = 5000;
  CurveDefaults().LegendsDrawLimit = 12;
  BalloonInitViewRot() = {-30, 10, 5};
  int redraws = 0;
  SetCurveGraphsChangedNotifier([&] { ++redraws; });
  OnModal = [](QDialog& dlg) {
    auto& d = as<TForm_Pref_Graph>(dlg);
    EXPECT_EQ(d.NEd_CurveSelDrawLimit->GetIntegerOrZero(), 5000);
    EXPECT_EQ(d.NEd_DrawLegends->GetIntegerOrZero(), 12);
    EXPECT_DOUBLE_EQ(d.NEd_RotX->GetValueOrZero(), -30);
    d.RadioGroup_CurveSelDrawType->button(1)->click();
    d.NEd_CurveSelDrawLimit->setText("");  // blank: no limit
    d.Radio_CopyCurves->button(1)->click();
    d.NEd_RotZ->setText("45");
    // The edits are checked inside accept(), which may refuse to close, so the handler calls it
    // and returns result() instead of a fixed code.
    d.accept();
    return d.result();
  };
  EXPECT_TRUE(ShowGraphPrefsDialog());
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(Notices, std::vector<intptr_t>{0});
  TIniFile ini(UserIni());
  EXPECT_EQ(ini.ReadInteger("Graphs", "CurveDrawType", -1), 1);
  EXPECT_EQ(ini.ReadInteger("Graphs", "CurveSelDrawLimit", -1), 0);
  EXPECT_EQ(ini.ReadInteger("Graphs", "LegendsDrawLimit", -1), 12);
  EXPECT_EQ(ini.ReadInteger("Graphs", "CopyCurveTextModus", -1), 1);
  // Only Z was typed; -30 and 10 are the values the dialog loaded, written back unchanged.
  EXPECT_EQ(ini.ReadString("Graphs", "BallonInitViewRot", ""), "-30, 10, 45");
  EXPECT_EQ(CurveDefaults().CurveDrawType, 1);
}

// The clipboard mode is stored like the other settings but does not alter how curves are drawn, so
// it must not trigger the redraw that the draw type causes in the test above.
TEST_F(PrefsDialogTest, GraphDialogClipboardChangeAloneDoesNotRedraw) {
  int redraws = 0;
  SetCurveGraphsChangedNotifier([&] { ++redraws; });
  OnModal = [](QDialog& dlg) {
    auto& d = as<TForm_Pref_Graph>(dlg);
    d.Radio_CopyCurves->button(1)->click();
    d.accept();
    return d.result();
  };
  EXPECT_TRUE(ShowGraphPrefsDialog());
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(TIniFile(UserIni()).ReadInteger("Graphs", "CopyCurveTextModus", -1), 1);
}

TEST_F(PrefsDialogTest, GraphDialogStaysOpenOnTheFirstBadEdit) {
  TForm_Pref_Graph d;
  // Filled by hand because the dialog is not run through ShowGraphPrefsDialog; this way accept()
  // can be tried several times on one object.
  d.LoadControls();
  d.NEd_RotY->setText("abc");
  d.NEd_DrawLegends->setText("-4");
  // Both edits are bad. The check goes in page order, not in the order of typing, so it stops at
  // the legends edit on page 0. With that corrected, the next attempt moves to the rotation on
  // page 2.
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.PageControl->currentIndex(), 0);  // the legends edit comes first
  EXPECT_TRUE(UI.Messages.empty());              // quietly
  d.NEd_DrawLegends->setText("8");
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.PageControl->currentIndex(), 2);
  // Reset replaces the unreadable "abc" along with the other angles, which is what lets the last
  // accept() succeed.
  d.Button_Reset->click();
  EXPECT_DOUBLE_EQ(d.NEd_RotX->GetValueOrZero(), -60);
  EXPECT_DOUBLE_EQ(d.NEd_RotY->GetValueOrZero(), 0);
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  Render(d, d.PageControl, "pref_graph");
}

// A click changes just the control; without OK there is no new value, no settings file and no
// notification.
TEST_F(PrefsDialogTest, GraphDialogCancelChangesNothing) {
  OnModal = [](QDialog& dlg) {
    as<TForm_Pref_Graph>(dlg).RadioGroup_CurveSelDrawType->button(1)->click();
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(ShowGraphPrefsDialog());
  EXPECT_EQ(CurveDefaults().CurveDrawType, 0);
  EXPECT_FALSE(std::filesystem::exists(UserIni()));
  EXPECT_TRUE(Notices.empty());
}

// ---------------------------------------------------------------- general

TEST_F(PrefsDialogTest, GeneralWindowIsSingleAndWritesItsKeysWhenClosed) {
  std::vector<TWekDesktopColorsRec> applied;
  SetDesktopColorsApplier([&](const TWekDesktopColorsRec& r) { applied.push_back(r); });
  ShowGenPrefsDialog();
  TForm_Pref_Gen* g = GenPrefsDialog();
  ASSERT_NE(g, nullptr);
  // A second call must reuse the open window, not create another.
  ShowGenPrefsDialog();
  EXPECT_EQ(GenPrefsDialog(), g);
  EXPECT_FALSE(g->isModal());

  g->Combo_GradientDir->setCurrentIndex(7);  // "Vertical Box", applied at once
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied.back().GradientDirection, 7);
  // The radio button chooses which of the three colours the picker edits: button 2 leads to
  // Colors[2], and Colors[0] stays clNone.
  g->Radio_Items->button(2)->click();
  g->ColorPicker->Pick(0x00FF00);
  EXPECT_EQ(applied.back().Colors[2], 0x00FF00u);
  EXPECT_EQ(applied.back().Colors[0], clNone);
  g->Check_Segmenting->click();
  EXPECT_FALSE(GeneralPrefs().SnapToGrid);
  g->Radio_Units->button(1)->click();
  EXPECT_EQ(MarginUnits(), lu_Inch);
  // Unlike the boxes and units above, the memory limit waits for Apply. The edit is in megabytes:
  // 1024 * 1048576 = 1073741824 bytes.
  g->NEd_Memory->setText("1024");
  EXPECT_TRUE(g->Button_Apply->isEnabled());
  g->Button_Apply->click();
  EXPECT_EQ(GetMemoryLimit(), 1073741824u);
  EXPECT_FALSE(g->Button_Apply->isEnabled());
  g->PageControl->setCurrentIndex(1);
  Render(*g, g->PageControl, "pref_gen");

  g->close();
  // No event loop runs in the test, so the deferred delete that follows close() is delivered by
  // hand; until then GenPrefsDialog() would still return the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(GenPrefsDialog(), nullptr);
  TIniFile ini(UserIni());
  EXPECT_EQ(ini.ReadString("Program", "MaxMemoryAlloc", ""), "1073741824");
  EXPECT_EQ(ini.ReadString("Program", "SnapToGrid", ""), "0");
  EXPECT_EQ(ini.ReadInteger("Program", "MarginUnits", -1), 1);
  TWekDesktopColorsRec back;
  ReadDesktopColors(ini, back);
  EXPECT_EQ(back, applied.back());

  // Opened again: the stored record, the page of the last time.
  ShowGenPrefsDialog();
  EXPECT_EQ(GenPrefsDialog()->Desktop(), back);
  EXPECT_EQ(GenPrefsDialog()->Combo_GradientDir->currentIndex(), 7);
  EXPECT_EQ(GenPrefsDialog()->PageControl->currentIndex(), 1);
}

TEST_F(PrefsDialogTest, GeneralFactoryResetAsksFirst) {
  std::vector<TWekDesktopColorsRec> applied;
  SetDesktopColorsApplier([&](const TWekDesktopColorsRec& r) { applied.push_back(r); });
  TForm_Pref_Gen g;
  g.ColorPicker->Pick(0x123456);
  g.Combo_GradientDir->setCurrentIndex(3);
  const TWekDesktopColorsRec before = g.Desktop();
  // The scripted answer must be set before the click, since the message box returns it
  // immediately.
  UI.Answer = platform::mbNo;
  g.Button_Factory->click();
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], "Are you sure to reset all desktop settings?");
  EXPECT_EQ(g.Desktop(), before);
  const size_t count = applied.size();
  UI.Answer = platform::mbYes;
  g.Button_Factory->click();
  EXPECT_EQ(g.Desktop(), TWekDesktopColorsRec{});
  // The reset touches colours and direction, yet the applier must run once, not once per control.
  EXPECT_EQ(applied.size(), count + 1);
  EXPECT_EQ(g.ColorPicker->Color(), clNone);
  EXPECT_EQ(g.Combo_GradientDir->currentIndex(), 0);
}

TEST_F(PrefsDialogTest, GeneralFormattingMarksReachEveryEditor) {
  // Neither editor is passed to the window, so the setting has to reach them through the program's
  // own knowledge of its live editors.
  TQRichViewEdit a, b;
  TForm_Pref_Gen g;
  g.Check_ShowFormattingMarks->click();
  EXPECT_TRUE(GeneralPrefs().ShowFormattingMarks);
  EXPECT_TRUE(a.ShowFormattingMarks());
  EXPECT_TRUE(b.ShowFormattingMarks());
  g.Check_ShowFormattingMarks->click();
  EXPECT_FALSE(a.ShowFormattingMarks());
}

TEST_F(PrefsDialogTest, GeneralWindowStartsFromInitialColoursWhenTheFileIsBad) {
  std::filesystem::create_directories(FDir + "/config/Tumlex");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // window's constructor reads it. "green" makes the colour list unreadable; the constructor must
  // not let that error out, and the valid 1 before it is dropped too.
  std::ofstream(UserIni()) << "[Desktop]\nColors=1,green\n";
  TForm_Pref_Gen g;
  EXPECT_EQ(g.Desktop(), TWekDesktopColorsRec{});
}

}  // namespace
