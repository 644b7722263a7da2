/*
 * Lets the user set the bounds on FFT result sizes and the options of the Fourier response in a
 * modal dialog. ShowProcPrefsDialog loads the program-wide values into the controls, runs the
 * dialog and, on OK, stores the controls back; Cancel changes nothing. Writing the user settings
 * file is a separate step taken only when the extra box is ticked; without it, only the values in
 * memory change.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/names/fourier_norm_combo.h"
#include "app/prefs/prefs_dialogs.h"
#include "app/prefs/procparams.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/files/settings_check.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

// Carries the outer page from one dialog to the next while the program runs; the inner
// forward/inverse tabs start at the first page each time.
int gLastProcPage = 0;

// Offers 17 sizes, from 1 << 9 = 512 to 1 << 25 = 33554432. selectLimit and limitOf work with
// these texts, so they must stay plain digits.
void fillPowersOfTwo(QComboBox* Combo) {
  for (int e = 9; e <= 25; ++e) Combo->addItem(QString::number(1 << e));
}

// The entry with the value's text; otherwise the first (minimum) or last (maximum) entry.
void selectLimit(QComboBox* Combo, int32_t Value, bool IsMaximum) {
  // A value of 1000 is not in the list: as a minimum it selects 512, as a maximum 33554432. OK
  // then stores the selected entry in place of 1000.
  const int i = Combo->findText(QString::number(Value));
  Combo->setCurrentIndex(i >= 0 ? i : IsMaximum ? Combo->count() - 1 : 0);
}

int32_t limitOf(const QComboBox* Combo) { return Combo->currentText().toInt(); }

// The combo boxes arrive as children of the page; adding them to the grid makes Qt reparent them
// to the box, which then owns them.
QGroupBox* limitGroup(const char* Title, QComboBox* Min, QComboBox* Max, QWidget* Parent) {
  auto* box = new QGroupBox(Title, Parent);
  auto* g = new QGridLayout(box);
  g->addWidget(new QLabel("Minimum number of points", box), 0, 0);
  g->addWidget(Min, 0, 1);
  g->addWidget(new QLabel("Maximum number of points", box), 1, 0);
  g->addWidget(Max, 1, 1);
  g->setColumnStretch(0, 1);
  return box;
}

}  // namespace

TForm_Pref_Proc::TForm_Pref_Proc(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Preferences - Processings");
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  // FFT sampling limits
  auto* limits = new QWidget(PageControl);
  auto* ll = new QVBoxLayout(limits);
  auto* note = new QLabel(
      "FFT-based calculations choose their sampling density themselves. These values bound the number "
      "of points of their results.",
      limits);
  note->setWordWrap(true);
  ll->addWidget(note);
  ComboBox_Lin_Nmin = new QComboBox(limits);
  ComboBox_Lin_Nmax = new QComboBox(limits);
  ComboBox_Warped_Nmin = new QComboBox(limits);
  ComboBox_Warped_Nmax = new QComboBox(limits);
  for (QComboBox* c : {ComboBox_Lin_Nmin, ComboBox_Lin_Nmax, ComboBox_Warped_Nmin, ComboBox_Warped_Nmax})
    fillPowersOfTwo(c);
  ll->addWidget(limitGroup("For linear abscissa", ComboBox_Lin_Nmin, ComboBox_Lin_Nmax, limits));
  ll->addWidget(limitGroup("For warped abscissa", ComboBox_Warped_Nmin, ComboBox_Warped_Nmax, limits));
  ll->addStretch(1);
  PageControl->addTab(limits, "FFT sampling limits");

  // Fourier response
  auto* response = new QWidget(PageControl);
  auto* rl = new QVBoxLayout(response);
  PageControl_FourierResponse = new QTabWidget(response);
  auto* forward = new QWidget(PageControl_FourierResponse);
  auto* fl = new QVBoxLayout(forward);
  Check_GndForward = new QCheckBox("Grounding: input data always extended to start at zero", forward);
  Check_ForwardDelay = new QCheckBox("Offset of the input data carried into the spectrum as delay", forward);
  Check_DFT = new QCheckBox("Plain DFT instead of the FFT", forward);
  fl->addWidget(Check_GndForward);
  fl->addWidget(Check_ForwardDelay);
  fl->addWidget(Check_DFT);
  fl->addStretch(1);
  auto* inverse = new QWidget(PageControl_FourierResponse);
  auto* il = new QVBoxLayout(inverse);
  Check_GndInverse = new QCheckBox("Grounding of the spectrum", inverse);
  Check_InverseModulation = new QCheckBox("Offset of the spectrum carried into the result as modulation", inverse);
  il->addWidget(Check_GndInverse);
  il->addWidget(Check_InverseModulation);
  il->addStretch(1);
  PageControl_FourierResponse->addTab(forward, "Forward, time to frequency");
  PageControl_FourierResponse->addTab(inverse, "Inverse, frequency to time");
  rl->addWidget(PageControl_FourierResponse, 1);
  auto* normRow = new QHBoxLayout();
  normRow->addWidget(new QLabel("Normalization", response));
  Combo_Norm = new QComboBox(response);
  Combo_Norm->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // the texts align in columns
  FillFourierNormCombo(Combo_Norm);
  normRow->addWidget(Combo_Norm, 1);
  rl->addLayout(normRow);
  PageControl->addTab(response, "Fourier response");
  // Stays hidden: LoadControls still fills it, but StoreControls does not read it and sets the DFT
  // choice to false.
  Check_DFT->hide();

  Check_Default = new QCheckBox("Store also in Kelo.ini as initial values for new projects", this);
  main->addWidget(Check_Default);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  Button_OK = buttons->button(QDialogButtonBox::Ok);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  // The clicked signal comes from the user's clicks and not from setChecked, which is why
  // LoadControls calls UpdateEnabling itself at its end.
  for (QCheckBox* c : {Check_GndForward, Check_ForwardDelay, Check_GndInverse, Check_InverseModulation})
    connect(c, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });

  PageControl->setCurrentIndex(gLastProcPage);
  PageControl_FourierResponse->setCurrentIndex(0);
}

TForm_Pref_Proc::~TForm_Pref_Proc() { gLastProcPage = PageControl->currentIndex(); }

void TForm_Pref_Proc::LoadControls() {
  const TSampleCountLimits lim = FFTSamplingLimits();
  selectLimit(ComboBox_Lin_Nmin, lim.LinNmin, false);
  selectLimit(ComboBox_Lin_Nmax, lim.LinNmax, true);
  selectLimit(ComboBox_Warped_Nmin, lim.WarpedNmin, false);
  selectLimit(ComboBox_Warped_Nmax, lim.WarpedNmax, true);
  const TWekFourierParamRec& p = FourierResponsePrefs();
  Check_DFT->setChecked(p.FourierUseDFT);
  Check_ForwardDelay->setChecked(p.FourierForwardDelay);
  Check_InverseModulation->setChecked(p.FourierInverseModulation);
  Check_GndForward->setChecked(p.FourierGndForward);
  Check_GndInverse->setChecked(p.FourierGndInverse);
  SelectFourierNorm(Combo_Norm, p.FourierNorming);
  UpdateEnabling();
}

void TForm_Pref_Proc::StoreControls() {
  // The dialog does not compare a minimum with its maximum, so choosing 4096 and 1024 gets as far
  // as this call.
  SetSampleCountLimits({limitOf(ComboBox_Lin_Nmin), limitOf(ComboBox_Lin_Nmax), limitOf(ComboBox_Warped_Nmin),
                        limitOf(ComboBox_Warped_Nmax)});  // each pair is put in order there
  TWekFourierParamRec& p = FourierResponsePrefs();
  // A disabled box keeps its tick, so the delay and modulation flags are stored as ticked even
  // while grounding makes them unavailable, and they can be used again once grounding is switched
  // off.
  p.FourierForwardDelay = Check_ForwardDelay->isChecked();
  p.FourierInverseModulation = Check_InverseModulation->isChecked();
  p.FourierGndForward = Check_GndForward->isChecked();
  p.FourierGndInverse = Check_GndInverse->isChecked();
  p.FourierNorming = static_cast<uint8_t>(GetFourierNorm(Combo_Norm));
  p.FourierUseDFT = false;
}

void TForm_Pref_Proc::UpdateEnabling() {
  Check_ForwardDelay->setEnabled(!Check_GndForward->isChecked());
  Check_InverseModulation->setEnabled(!Check_GndInverse->isChecked());
}

bool ShowProcPrefsDialog() {
  TForm_Pref_Proc dialog(MainForm());
  PlaceFormNextToControl(MainForm(), &dialog, 0);
  dialog.LoadControls();
  if (RunModal(dialog) != QDialog::Accepted) return false;
  dialog.StoreControls();
  // The box starts unticked in each new dialog, as LoadControls does not set it. The write takes
  // its data from the program-wide values, so StoreControls has to run first.
  if (dialog.Check_Default->isChecked()) {
    try {
      WriteFourierResponsePrefs(*OpenUserIniFile());
    } catch (const std::exception& e) {
      // A failed write is reported but not undone: the new values stay in effect and the result is
      // still true, because it tells that the user chose OK.
      ShowSettingsSaveError(e);
    }
  }
  return true;
}

}  // namespace kelo
