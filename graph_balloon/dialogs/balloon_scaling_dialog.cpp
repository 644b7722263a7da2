/*
 * Edits the scaling of a balloon through the record type used for curves. record() converts the
 * balloon's scaling into that form, single fields are addressed by their sf_ index, and store()
 * converts it back, refreshes the graph and marks it modified. Spin steps, the level type and the
 * conjugate check go through store() at once, while typed numbers wait for Apply. Filling_ keeps
 * the dialog's own loading from being stored as if the user had entered it.
 */
#include "graph_balloon/dialogs/balloon_scaling_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_curves/dialogs/scaling_dialog.h"

namespace kelo {

namespace {

QLabel* note(const char* Text, QWidget* Parent) {
  auto* l = new QLabel(Text, Parent);
  l->setWordWrap(true);
  return l;
}

}  // namespace

int32_t& TForm_BallonScaling::LastPage() {
  static int32_t page = 0;
  return page;
}

bool& TForm_BallonScaling::SiblingsState() {
  static bool state = false;
  return state;
}

TForm_BallonScaling::TForm_BallonScaling(TQGraph_Ballon& Graph, QWidget* Owner)
    : TForm_HelpBase(Owner ? Owner : &Graph), G_(Graph) {
  setWindowTitle("Balloon Scaling Data");
  SetHelpContext(1481);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  // Builds one tab with a framed grid of edits, enters each in Edits under its field index, and
  // returns the tab's layout so that the caller can add notes and controls below the frame.
  const auto page = [&](const char* Title, const char* Header, std::initializer_list<int32_t> Fields) {
    auto* tab = new QWidget(PageControl);
    auto* v = new QVBoxLayout(tab);
    auto* box = new QGroupBox(Header, tab);
    auto* g = new QGridLayout(box);
    int row = 0;
    for (int32_t f : Fields) {
      TYDNEdit* e = AddScalingEdit(f, box, g, row++);
      // f is captured by value because the callback outlives the loop. The record is read afresh
      // and only field f is changed, so numbers typed into other edits but not yet applied are not
      // stored along with a spin step.
      e->AA_OnSpinValue = [this, f](TYDNEdit*, double X) {
        if (Filling_) return;
        TCurveScalingRec rec = record();
        SetScalingField(rec, f, X);
        // Only the level reference concerns the siblings; the other fields belong to this balloon
        // alone.
        store(rec, f == sf_LevelRef);
      };
      Edits[size_t(f)] = e;
    }
    g->setColumnStretch(1, 1);
    v->addWidget(box);
    PageControl->addTab(tab, Title);
    return v;
  };

  QVBoxLayout* lv = page("Levels", "", {sf_LevelRef});
  // A reference of 0 is accepted and stored as 1.0 (the neutral reference) rather than refused.
  Edits[sf_LevelRef]->SetAA_MinLimit(0.0);
  lv->addWidget(note("The custom reference value, Ref, multiplies the already existing reference value according to "
                     "\"Level Type\". Note, the reference value is used only for dB-Level mapping and is ignored "
                     "during processings.",
                     this));
  auto* typeRow = new QHBoxLayout();
  auto* typeLabel = new QLabel("Level &type", this);
  Combo_LevelType = new QComboBox(this);
  InstallComboItemDrawer(Combo_LevelType, DrawLevelTypeComboItem);
  FillLevelTypeCombo(Combo_LevelType, true);
  typeLabel->setBuddy(Combo_LevelType);
  typeRow->addWidget(typeLabel);
  typeRow->addWidget(Combo_LevelType, 1);
  lv->addLayout(typeRow);
  lv->addWidget(note("The Level Type controls the mapping of data given in physical units to the logarithmic "
                     "dB-scale. Basically, peak-values are assumed for the physical data.",
                     this));
  lv->addStretch(1);

  QVBoxLayout* av = page("Amplitude", "", {sf_DBLevel, sf_Factor, sf_DCOffset});
  Label_AmplTot = new QLabel(this);
  Label_HintAmpl = new QLabel(this);
  av->addWidget(Label_AmplTot);
  av->addWidget(Label_HintAmpl);
  av->addWidget(note("DC offset can only applied to scalar, ie non-complex, curves", this));
  av->addStretch(1);

  QVBoxLayout* pv = page("Phase", "Phase shift = exp(j.w.t - j.k.x + j.phi)", {sf_PhaseT, sf_PhaseX, sf_PhasePhi});
  Check_Phase_Conj = new QCheckBox("Conjugate complex of original data", this);
  pv->addWidget(Check_Phase_Conj);
  pv->addWidget(note("\"Conjugate complex\" is only applied to the orginal data but not to t, x and phi.", this));
  pv->addStretch(1);

  Check_NotifyDataPropForSibling = new QCheckBox("Assign Levels to siblings as well", this);
  main->addWidget(Check_NotifyDataPropForSibling);
  auto* buttons = new QDialogButtonBox(this);
  Button_Range = buttons->addButton("&Range...", QDialogButtonBox::ActionRole);
  Button_Apply = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Close);
  buttons->addButton(QDialogButtonBox::Help);
  main->addWidget(buttons);
  // "Apply" keeps the dialog open.
  disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
  connect(Button_Apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  connect(Button_Range, &QPushButton::clicked, this, [this] {
    // The range dialog is reached through a hook that may be unset; the button then does nothing.
    if (BallonGraphDialogs().Range) BallonGraphDialogs().Range(G_, 4);
  });
  // activated fires only on a choice by the user, not when fill() selects an entry.
  connect(Combo_LevelType, &QComboBox::activated, this, [this] {
    if (Filling_) return;
    TCurveScalingRec rec = record();
    rec.LevelType = GetSelectedLevelType(Combo_LevelType);
    store(rec, true);
  });
  connect(Check_Phase_Conj, &QCheckBox::clicked, this, [this](bool On) {
    if (Filling_) return;
    TCurveScalingRec rec = record();
    rec.PhaseCorrection.InvertPhase = On;
    store(rec, false);
  });
  connect(Check_NotifyDataPropForSibling, &QCheckBox::clicked, this, [this](bool On) {
    SiblingsState() = On;
    // The call does nothing when the box has just been switched off, as siblings() tests it;
    // switched on, it sends the present levels at once.
    siblings();
  });
  for (int32_t f : {sf_DBLevel, sf_Factor})
    Edits[size_t(f)]->OnChange = [this](TYDCustomEdit*) {
      if (!Filling_) updateAmplTexts();
    };
  fill();
  PageControl->setCurrentIndex(std::clamp(LastPage(), 0, PageControl->count() - 1));
}

TCurveScalingRec TForm_BallonScaling::record() const { return AsCurveScaling(G_.Data().GetScaling()); }

void TForm_BallonScaling::fill() {
  Filling_ = true;
  const TCurveScalingRec rec = record();
  SelectLevelTypeInCombo(rec.LevelType, Combo_LevelType);
  Check_Phase_Conj->setChecked(rec.PhaseCorrection.InvertPhase);
  Edits[sf_DCOffset]->SetAA_Units(G_.Data().GetValueUnit());
  // The fields from sf_LevelRef to sf_PhasePhi must be consecutive and each have an edit, here 1 +
  // 3 + 3 = 7. A field added in between without one would mean a null pointer in this loop and in
  // Apply.
  for (int32_t f = sf_LevelRef; f <= sf_PhasePhi; ++f) Edits[size_t(f)]->SetValue(GetScalingField(rec, f));
  Button_Apply->setEnabled(G_.HasData());
  Check_NotifyDataPropForSibling->setVisible(G_.HasScalingToSiblings());
  Check_NotifyDataPropForSibling->setChecked(SiblingsState());
  updateAmplTexts();
  Filling_ = false;
}

// The scaling has to be set before siblings() and updateAmplTexts() are called, since both read it
// back through record().
void TForm_BallonScaling::store(const TCurveScalingRec& Rec, bool Siblings) {
  G_.Data().SetScaling(AsBalloonScaling(Rec));
  G_.Refresh(0);
  G_.SetModified();
  if (Siblings) siblings();
  updateAmplTexts();
}

void TForm_BallonScaling::siblings() {
  // isHidden is true here when fill() hid the box for want of siblings. isVisible would not do, as
  // it is also false while the dialog itself is not on the screen.
  if (Check_NotifyDataPropForSibling->isHidden() || !Check_NotifyDataPropForSibling->isChecked()) return;
  const TCurveScalingRec rec = record();
  // Gain, factor, DC offset and phase are not passed on.
  G_.DoScalingToSiblings(TScalingToSiblingsRec{rec.Domain, rec.LevelType, rec.LevelRef});
}

void TForm_BallonScaling::updateAmplTexts() {
  // Cleared first, so that no outdated total remains when one of the two edits cannot be read.
  // Gain and factor come from the edits, but the level type comes from the stored record.
  Label_AmplTot->clear();
  Label_HintAmpl->clear();
  double gain = 0.0, factor = 0.0;
  if (!Edits[sf_DBLevel]->TryGetValue(gain, false) || !Edits[sf_Factor]->TryGetValue(factor, false)) return;
  const int32_t type = record().LevelType;
  Label_AmplTot->setText(QString::fromStdString(TotalAmplificationText(type, factor, gain)));
  Label_HintAmpl->setText(QString::fromStdString(AmplificationHint(type)));
}

bool TForm_BallonScaling::Apply() {
  // All seven edits are read before anything is written, so one invalid value leaves the balloon
  // as it was.
  std::array<double, sf_Count> values{};
  for (int32_t f = sf_LevelRef; f <= sf_PhasePhi; ++f) {
    TYDNEdit* e = Edits[size_t(f)];
    if (!e->TryGetValue(values[size_t(f)], false)) {
      // The edit lies in the group box and the box in the tab, so the second parent is the page to
      // bring forward. Another container in between would break this.
      PageControl->setCurrentWidget(e->parentWidget()->parentWidget());
      e->setFocus();
      return false;
    }
  }
  TCurveScalingRec rec = record();
  for (int32_t f = sf_LevelRef; f <= sf_PhasePhi; ++f) SetScalingField(rec, f, values[size_t(f)]);
  // Written as a negation so that NaN is caught as well: 0 and NaN become 1.0, while 0.5 is kept.
  if (!(rec.LevelRef > 0.0)) rec.LevelRef = 1.0;
  store(rec, true);
  // Shows the reference as stored, for example 1 after a 0 was typed, without this counting as an
  // entry by the user.
  Filling_ = true;
  Edits[sf_LevelRef]->SetValue(rec.LevelRef);
  Filling_ = false;
  return true;
}

// In QDialog both accept and reject end here, so the page is remembered however the dialog is
// closed through them.
void TForm_BallonScaling::done(int R) {
  LastPage() = PageControl->currentIndex();
  TForm_HelpBase::done(R);
}

}  // namespace kelo
