/*
 * Builds three parameter dialogs and moves their values between controls and parameter records. In
 * each, SetParams fills the controls from a record, GetParams reads them back, and ValidateInput
 * and SaveAsDefault check the entries through a private validate() that takes a Quiet flag.
 * PreviewParams turns the current entries into a TResamplingRec for the base class and reports
 * whether they can be used. Tab and combo indexes are stored directly as the type numbers of the
 * records, so the order in which pages and items are added is part of the data format.
 * SaveAsDefault writes into the shared ProcParamDefaults() row before saving that row.
 */
#include "proc_core/dialogs/samsmo_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "proc_core/core/proc_records.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

// Appends a page and returns it so the caller can put a layout on it. The tab index follows from
// the order of the calls, and the records store that index, so a new page belongs at the end
// unless the type numbers change too.
QWidget* page(QTabWidget* Pages, const char* Caption) {
  auto* w = new QWidget(Pages);
  Pages->addTab(w, QString::fromUtf8(Caption));
  return w;
}

// Quiet is passed straight on to the edit. Callers use true when reading for the preview or for
// GetParams, and false in ValidateInput and SaveAsDefault.
bool readDouble(TYDNEdit* E, double& V, bool Quiet) { return E->TryGetValue(V, Quiet); }
bool readInt(TYDNEdit* E, int32_t& V, bool Quiet) { return E->TryGetInteger(V, Quiet); }

// Runs the save and turns a std::exception into a message box, so that a failed write does not
// leave the dialog's handler as an exception. Anything thrown that does not derive from
// std::exception still passes through.
void saveDefault(const std::function<void()>& Save) {
  try {
    Save();
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
}

}  // namespace

// ---------------------------------------------------------------- TForm_SamSmo

TForm_SamSmo::TForm_SamSmo(TForm_Wek_Base* Window, TCalcTarget* Target)
    : TForm_PreviewCalcBase(Window, Target, pvk_SamSmo) {
  setObjectName("Form_SamSmo");
  SetTitle("Logarithmic Resampling and Smoothing");
  auto* sam = new QGroupBox("Logarithmic sampling", this);
  auto* g1 = new QGridLayout(sam);
  // Label_Info is handed to the edits but not created in this constructor, so the base constructor
  // must have set it before this point.
  NEd_Sam_NumPoints = AddNumEdit(sam, g1, 0, 0, "NEd_Sam_NumPoints", "&Number of sampling points", 2, 1000000, 0,
                                 true, false, Label_Info);
  NEd_Sam_NumPoints->SetAA_SpinLinStep(1);
  Check_Sam_Zero = new QCheckBox("Include zero", sam);
  Check_Sam_Zero->setObjectName("Check_Sam_Zero");
  g1->addWidget(Check_Sam_Zero, 1, 0);
  g1->addWidget(NoteLabel("Adds any existing zero-abscissa-value as an extra point.", sam), 1, 1);
  Check_RangeJustified = new QCheckBox("Range justified to common range", sam);
  Check_RangeJustified->setObjectName("Check_RangeJustified");
  g1->addWidget(Check_RangeJustified, 2, 0);
  g1->addWidget(NoteLabel("If checked then a set of curves with different abscissa-ranges will be sampled onto "
                          "identical grid.",
                          sam),
                2, 1);
  auto* smo = new QGroupBox("Logarithmic smoothing", this);
  auto* g2 = new QGridLayout(smo);
  NEd_Smo_Oct = AddNumEdit(smo, g2, 0, 0, "NEd_Smo_Oct", "&Parts of an octave", 0.001, 1000, 3, false, true,
                           Label_Info);
  NEd_Smo_Oct->SetAA_Spin(sed_log);
  g2->addWidget(NoteLabel("Smoothing after sampling.\rWidth of smoothing window in parts of an octave.\rTo skip "
                          "smoothing, leave blank.",
                          smo),
                1, 0, 1, 2);
  Body()->addWidget(sam);
  Body()->addWidget(smo);
  // Each control must exist before it is watched, which is why these calls follow the construction
  // of both groups.
  Watch(NEd_Sam_NumPoints);
  Watch(NEd_Smo_Oct);
  Watch(Check_Sam_Zero);
  Watch(Check_RangeJustified);
  FinishLayout(1981);
}

// FFilling stays true until the last line, RestartTimer included, so code that tests the flag can
// tell these programmed changes from those of the user. An early return added here would have to
// reset it.
void TForm_SamSmo::SetParams(const TWekSamSmoParamRec& Rec) {
  FFilling = true;
  Label_Info->clear();
  NEd_Sam_NumPoints->SetValue(Rec.LogSamSmo_Sam_N);
  Check_Sam_Zero->setChecked(Rec.LogSamSmo_Sam_Zero);
  Check_RangeJustified->setChecked(Rec.LogSamSmo_Sam_RangeJustified);
  NEd_Smo_Oct->SetValue(Rec.LogSamSmo_Smo_Oct);
  RestartTimer(500);
  FFilling = false;
}

void TForm_SamSmo::GetParams(TWekSamSmoParamRec& Rec) {
  // The read goes through a local that starts with the record's own value and is copied back only
  // on success, so an entry that cannot be read leaves the field as the caller passed it. The
  // octave width below works the same way.
  int32_t n = Rec.LogSamSmo_Sam_N;
  if (readInt(NEd_Sam_NumPoints, n, true)) Rec.LogSamSmo_Sam_N = n;
  Rec.LogSamSmo_Sam_Zero = Check_Sam_Zero->isChecked();
  Rec.LogSamSmo_Sam_RangeJustified = Check_RangeJustified->isChecked();
  double oct = Rec.LogSamSmo_Smo_Oct;
  if (readDouble(NEd_Smo_Oct, oct, true)) Rec.LogSamSmo_Smo_Oct = oct;
}

// The && stops at the first edit that fails: with a bad number of points the octave edit is not
// read at all. The values read are thrown away, as only the verdict counts.
bool TForm_SamSmo::validate(bool Quiet) {
  int32_t n = 0;
  double oct = 0.0;
  return readInt(NEd_Sam_NumPoints, n, Quiet) && readDouble(NEd_Smo_Oct, oct, Quiet);
}

bool TForm_SamSmo::ValidateInput() { return validate(false); }

// Starts from the initial parameters and overlays the controls only when both edits are valid.
// Params and RangeJustified are therefore filled in either case, but with bad entries they
// describe the initial values, not the dialog, including its check boxes.
bool TForm_SamSmo::PreviewParams(TResamplingRec& Params, bool& RangeJustified) {
  TWekSamSmoParamRec rec;
  InitSamSmoParams(rec);
  const bool valid = validate(true);
  if (valid) GetParams(rec);
  MakeLogResampleParams(ToSamSmoRec(rec), Params);
  RangeJustified = rec.LogSamSmo_Sam_RangeJustified;
  // A point count of 0 also makes the result false, even when both edits pass.
  return valid && rec.LogSamSmo_Sam_N > 0;
}

// Validation comes first because GetParams silently skips unreadable edits, which would otherwise
// mix old and new values in the default row. GetParams changes the row in memory and saveDefault
// then stores it, so the new values stay in memory even if storing fails.
void TForm_SamSmo::SaveAsDefault() {
  if (!validate(false)) return;
  const int32_t row = DefaultRow();
  GetParams(ProcParamDefaults()[static_cast<size_t>(row)].SamSmo);
  saveDefault([row] { SaveSamSmoDefault(row); });
}

// ---------------------------------------------------------------- TForm_Smoothing

TForm_Smoothing::TForm_Smoothing(TForm_Wek_Base* Window, TCalcTarget* Target)
    : TForm_PreviewCalcBase(Window, Target, pvk_Smoothing) {
  setObjectName("Form_Smoothing");
  SetTitle("Smoothing");
  PageControl_SmoothingType = new QTabWidget(this);
  PageControl_SmoothingType->setObjectName("PageControl_SmoothingType");
  {
    // The page order gives the type numbers: 0 linear, 1 logarithmic, 2 linear-logarithmic.
    // GetParams and validate() rely on them.
    QWidget* p = page(PageControl_SmoothingType, "Linear");
    auto* g = new QGridLayout(p);
    NEd_Band_Lin =
        AddNumEdit(p, g, 0, 0, "NEd_Band_Lin", "&Width of constant window", 1e-15, 1e15, 3, false, false, Label_Info);
    // The empty row 1 takes the spare height, which keeps the edit at the top of the page.
    g->setRowStretch(1, 1);
  }
  {
    QWidget* p = page(PageControl_SmoothingType, "Logarithmic");
    auto* g = new QGridLayout(p);
    NEd_Oct_Log = AddNumEdit(p, g, 0, 0, "NEd_Oct_Log", "&Relative window width in parts of an octave", 0.001, 1000,
                             3, false, false, Label_Info);
    g->setRowStretch(1, 1);
  }
  // This page has no entries of its own, so its pointer is not kept; validate() accepts it without
  // reading an edit.
  page(PageControl_SmoothingType, "Linear-Logarithmic");
  Check_DoComplex = new QCheckBox("&No continuous phase transformation", this);
  Check_DoComplex->setObjectName("Check_DoComplex");
  Body()->addWidget(PageControl_SmoothingType);
  Body()->addWidget(Check_DoComplex);
  Body()->addWidget(NoteLabel("Prevents unwrapping the phase. The smoothing is then carried out on the real and "
                              "imaginary parts instead on amplitude and phase. Interference effects to be expected. "
                              "Usefull for noise reduction.",
                              this));
  Watch(NEd_Band_Lin);
  Watch(NEd_Oct_Log);
  Watch(Check_DoComplex);
  Watch(PageControl_SmoothingType);
  FinishLayout(1980);
}

void TForm_Smoothing::SetParams(const TWekSmoothingParamRec& Rec) {
  FFilling = true;
  Label_Info->clear();
  // The clamp brings a stored type outside the three pages to the nearest one: 7 selects page 2
  // and -1 selects page 0. GetParams then returns the clamped type.
  PageControl_SmoothingType->setCurrentIndex(std::clamp(Rec.SmoothingType, 0, 2));
  NEd_Band_Lin->SetValue(Rec.SmoothingLin_Band);
  NEd_Oct_Log->SetValue(Rec.SmoothingLog_Oct);
  Check_DoComplex->setChecked(Rec.SmoothingNoPhaseUnwrap);
  RestartTimer(500);
  FFilling = false;
}

void TForm_Smoothing::GetParams(TWekSmoothingParamRec& Rec) {
  Rec.SmoothingType = PageControl_SmoothingType->currentIndex();
  Rec.SmoothingNoPhaseUnwrap = Check_DoComplex->isChecked();
  // One local serves both reads, since at most one of the two conditions holds. For type 2 neither
  // runs and both widths stay as they were.
  double v = 0.0;
  if (Rec.SmoothingType == 0 && readDouble(NEd_Band_Lin, v, true)) Rec.SmoothingLin_Band = v;
  if (Rec.SmoothingType == 1 && readDouble(NEd_Oct_Log, v, true)) Rec.SmoothingLog_Oct = v;
}

// Checks only the edit on the visible page, so a bad entry on a hidden page does not block the
// dialog.
bool TForm_Smoothing::validate(bool Quiet) {
  double v = 0.0;
  switch (PageControl_SmoothingType->currentIndex()) {
    case 0: return readDouble(NEd_Band_Lin, v, Quiet);
    case 1: return readDouble(NEd_Oct_Log, v, Quiet);
    default: return true;
  }
}

bool TForm_Smoothing::ValidateInput() { return validate(false); }

// Smoothing has no resampling parameters to offer: the record is only initialised and the result
// is false whatever the entries are.
bool TForm_Smoothing::PreviewParams(TResamplingRec& Params, bool& RangeJustified) {
  InitResamplingRec(Params);
  RangeJustified = false;
  return false;
}

void TForm_Smoothing::SaveAsDefault() {
  if (!validate(false)) return;
  const int32_t row = DefaultRow();
  GetParams(ProcParamDefaults()[static_cast<size_t>(row)].Smoothing);
  saveDefault([row] { SaveSmoothingDefault(row); });
}

// ---------------------------------------------------------------- TForm_Resampling

TForm_Resampling::TForm_Resampling(TForm_Wek_Base* Window, TCalcTarget* Target)
    : TForm_PreviewCalcBase(Window, Target, pvk_Resampling) {
  setObjectName("Form_Resampling");
  SetTitle("Resampling");
  // Gives FRec defined values from the start, because validate() copies it and may run before
  // SetParams has been called.
  InitResamplingParams(FRec);
  PageControl_AbscType = new QTabWidget(this);
  PageControl_AbscType->setObjectName("PageControl_AbscType");
  auto specPages = [](QWidget* Parent, const char* Name) {
    auto* t = new QTabWidget(Parent);
    t->setObjectName(Name);
    return t;
  };
  {
    QWidget* p = page(PageControl_AbscType, "Linear");
    auto* v = new QVBoxLayout(p);
    PageControl_LinSpec = specPages(p, "PageControl_LinSpec");
    // page() hands its widget straight to the layout, so the edit's parent is fetched back by
    // index. widget(0) is right only because this is the first page added; the same holds for the
    // other numbered widgets below.
    auto* g1 = new QGridLayout(page(PageControl_LinSpec, "Number of points"));
    NEd_NumPoints_Lin = AddNumEdit(PageControl_LinSpec->widget(0), g1, 0, 0, "NEd_NumPoints_Lin", "Number of points",
                                   2, 1000000, 0, true, false, Label_Info);
    auto* g2 = new QGridLayout(page(PageControl_LinSpec, "Sampling interval"));
    NEd_Interval_Lin = AddNumEdit(PageControl_LinSpec->widget(1), g2, 0, 0, "NEd_Interval_Lin", "Sampling interval",
                                  1e-15, 1e15, 6, false, false, Label_Info);
    Check_Zero_Lin = new QCheckBox("Zero symmetric", p);
    Check_Zero_Lin->setObjectName("Check_Zero_Lin");
    v->addWidget(PageControl_LinSpec);
    v->addWidget(Check_Zero_Lin);
  }
  {
    QWidget* p = page(PageControl_AbscType, "Logarithmic");
    auto* v = new QVBoxLayout(p);
    PageControl_LogSpec = specPages(p, "PageControl_LogSpec");
    auto* g1 = new QGridLayout(page(PageControl_LogSpec, "Number of points"));
    NEd_NumPoints_Log = AddNumEdit(PageControl_LogSpec->widget(0), g1, 0, 0, "NEd_NumPoints_Log", "Number of points",
                                   2, 1000000, 0, true, false, Label_Info);
    auto* g2 = new QGridLayout(page(PageControl_LogSpec, "Points per octave"));
    NEd_PtsPerOct_Log = AddNumEdit(PageControl_LogSpec->widget(1), g2, 0, 0, "NEd_PtsPerOct_Log",
                                   "Points per octave", 0.001, 1000, 3, false, false, Label_Info);
    QWidget* iso = page(PageControl_LogSpec, "ISO bins");
    auto* g3 = new QGridLayout(iso);
    Combo_ISOBins = new QComboBox(iso);
    Combo_ISOBins->setObjectName("Combo_ISOBins");
    // The item index is stored as ResamplingIsoBarType, so the order is fixed: 0 is the octave, 1
    // is R10 and 4 is R80. SetParams clamps to 0..4, and a new item would need that limit raised.
    Combo_ISOBins->addItems({"Octave", "1/3    (R10)", "1/6    (R20)", "1/12  (R40)", "1/24  (R80)"});
    g3->addWidget(new QLabel("ISO bins", iso), 0, 0);
    g3->addWidget(Combo_ISOBins, 0, 1);
    Check_Zero_Log = new QCheckBox("Include zero", p);
    Check_Zero_Log->setObjectName("Check_Zero_Log");
    v->addWidget(PageControl_LogSpec);
    v->addWidget(Check_Zero_Log);
  }
  {
    QWidget* p = page(PageControl_AbscType, "ArSinh");
    auto* v = new QVBoxLayout(p);
    PageControl_LigSpec = specPages(p, "PageControl_LigSpec");
    auto* g1 = new QGridLayout(page(PageControl_LigSpec, "Number of points"));
    NEd_NumPoints_Lig = AddNumEdit(PageControl_LigSpec->widget(0), g1, 0, 0, "NEd_NumPoints_Lig", "Number of points",
                                   2, 1000000, 0, true, false, Label_Info);
    auto* g2 = new QGridLayout(page(PageControl_LigSpec, "Sampling interval"));
    NEd_Interval_Lig = AddNumEdit(PageControl_LigSpec->widget(1), g2, 0, 0, "NEd_Interval_Lig", "Sampling interval",
                                  1e-15, 1e15, 6, false, false, Label_Info);
    auto* g3 = new QGridLayout(page(PageControl_LigSpec, "Points per octave"));
    NEd_PtsPerOct_Lig = AddNumEdit(PageControl_LigSpec->widget(2), g3, 0, 0, "NEd_PtsPerOct_Lig",
                                   "Points per octave", 0.001, 1000, 3, false, false, Label_Info);
    // Only the number of points reaches the ArSinh grid.
    PageControl_LigSpec->setTabVisible(1, false);
    // Hidden pages keep their index and their edits, so SetParams can still fill those edits and
    // the pointers stay valid.
    PageControl_LigSpec->setTabVisible(2, false);
    auto* g = new QGridLayout();
    Check_Sym_Lig = new QCheckBox("S&ymmetric about shift", p);
    Check_Sym_Lig->setObjectName("Check_Sym_Lig");
    g->addWidget(Check_Sym_Lig, 0, 0, 1, 2);
    NEd_Shift_Lig = AddNumEdit(p, g, 1, 0, "NEd_Shift_Lig", "&Shift", -1e15, 1e15, 6, false, true, Label_Info);
    NEd_Stretch_Lig = AddNumEdit(p, g, 2, 0, "NEd_Stretch_Lig", "Stre&tch", 0.001, 1000, 3, false, false, Label_Info);
    Button_Lig_FromMarker = new QPushButton("Get from &marker", p);
    Button_Lig_FromMarker->setObjectName("Button_Lig_FromMarker");
    // In a QDialog push buttons are auto-default, so without this the Enter key could trigger the
    // marker button.
    Button_Lig_FromMarker->setAutoDefault(false);
    g->addWidget(Button_Lig_FromMarker, 1, 2);
    v->addWidget(PageControl_LigSpec);
    v->addLayout(g);
    // Without a marker position TargetMarkerX returns false and the shift entry keeps its value.
    connect(Button_Lig_FromMarker, &QPushButton::clicked, this, [this] {
      double x = 0.0;
      if (TargetMarkerX(*this, x)) NEd_Shift_Lig->SetValue(x);
    });
  }
  Check_RangeJustified = new QCheckBox("Range justified to common range", this);
  Check_RangeJustified->setObjectName("Check_RangeJustified");
  Body()->addWidget(PageControl_AbscType);
  Body()->addWidget(Check_RangeJustified);
  for (TYDNEdit* e : {NEd_NumPoints_Lin, NEd_Interval_Lin, NEd_NumPoints_Log, NEd_PtsPerOct_Log, NEd_NumPoints_Lig,
                      NEd_Interval_Lig, NEd_PtsPerOct_Lig, NEd_Shift_Lig, NEd_Stretch_Lig})
    Watch(e);
  for (QCheckBox* c : {Check_Zero_Lin, Check_Zero_Log, Check_Sym_Lig, Check_RangeJustified}) Watch(c);
  // The tab widgets are watched like the edits, because the chosen page decides which entries
  // read() uses.
  for (QTabWidget* t : {PageControl_AbscType, PageControl_LinSpec, PageControl_LogSpec, PageControl_LigSpec}) Watch(t);
  Watch(Combo_ISOBins);
  FinishLayout(1980);
}

void TForm_Resampling::SetParams(const TWekResamplingParamRec& R) {
  FFilling = true;
  // The whole record is kept, not just what the controls show, as the starting point for
  // validate().
  FRec = R;
  Label_Info->clear();
  PageControl_AbscType->setCurrentIndex(std::clamp(R.ResamplingAbscType, 0, 2));
  PageControl_LinSpec->setCurrentIndex(std::clamp(R.ResamplingLinSpecType, 0, 1));
  NEd_NumPoints_Lin->SetValue(R.ResamplingNumPoints_Lin);
  NEd_Interval_Lin->SetValue(R.ResamplingInterval_Lin);
  Check_Zero_Lin->setChecked(R.ResamplingZero_Lin);
  PageControl_LogSpec->setCurrentIndex(std::clamp(R.ResamplingLogSpecType, 0, 2));
  NEd_NumPoints_Log->SetValue(R.ResamplingNumPoints_Log);
  NEd_PtsPerOct_Log->SetValue(R.ResamplingPtsPerOct_Log);
  Combo_ISOBins->setCurrentIndex(std::clamp(R.ResamplingIsoBarType, 0, 4));
  Check_Zero_Log->setChecked(R.ResamplingZero_Log);
  // Page 0 is chosen whatever ResamplingLigSpecType says, since the other two pages are hidden.
  // read() writes 0 to match.
  PageControl_LigSpec->setCurrentIndex(0);
  NEd_NumPoints_Lig->SetValue(R.ResamplingNumPoints_Lig);
  NEd_Interval_Lig->SetValue(R.ResamplingInterval_Lig);
  NEd_PtsPerOct_Lig->SetValue(R.ResamplingPtsPerOct_Lig);
  Check_Sym_Lig->setChecked(R.ResamplingZero_Lig);
  NEd_Shift_Lig->SetValue(R.ResamplingShift_Lig);
  NEd_Stretch_Lig->SetValue(R.ResamplingStretch_Lig);
  Check_RangeJustified->setChecked(R.ResamplingRangeJustified);
  RestartTimer(500);
  FFilling = false;
}

// Fills the fields of the chosen abscissa type and does not stop at a failed edit: the check boxes
// and the range flag are written even when the result is false. Fields of the other types are left
// as the caller passed them, so R must be initialised beforehand. For example, type 1 with the
// sampling choice 2 reads no edit at all, takes the bin index from the combo and returns true.
bool TForm_Resampling::read(TWekResamplingParamRec& R, bool Quiet) {
  R.ResamplingAbscType = PageControl_AbscType->currentIndex();
  bool ok = true;
  switch (R.ResamplingAbscType) {
    case 0:
      R.ResamplingLinSpecType = PageControl_LinSpec->currentIndex();
      if (R.ResamplingLinSpecType == 0)
        ok = readInt(NEd_NumPoints_Lin, R.ResamplingNumPoints_Lin, Quiet);
      else
        ok = readDouble(NEd_Interval_Lin, R.ResamplingInterval_Lin, Quiet);
      R.ResamplingZero_Lin = Check_Zero_Lin->isChecked();
      break;
    case 1:
      R.ResamplingLogSpecType = PageControl_LogSpec->currentIndex();
      if (R.ResamplingLogSpecType == 0)
        ok = readInt(NEd_NumPoints_Log, R.ResamplingNumPoints_Log, Quiet);
      else if (R.ResamplingLogSpecType == 1)
        ok = readDouble(NEd_PtsPerOct_Log, R.ResamplingPtsPerOct_Log, Quiet);
      else
        R.ResamplingIsoBarType = std::max(0, Combo_ISOBins->currentIndex());
      // Stored for ISO bins as well, although TimerFired disables the box for that choice.
      R.ResamplingZero_Log = Check_Zero_Log->isChecked();
      break;
    default:
      R.ResamplingLigSpecType = 0;
      ok = readInt(NEd_NumPoints_Lig, R.ResamplingNumPoints_Lig, Quiet);
      R.ResamplingZero_Lig = Check_Sym_Lig->isChecked();
      // Shift and stretch must hold values, whatever else is chosen.
      ok = readDouble(NEd_Shift_Lig, R.ResamplingShift_Lig, Quiet) && ok;
      // The read stands to the left of && so that it runs even when ok is already false. Written
      // the other way round, a bad number of points would leave the stretch unread.
      ok = readDouble(NEd_Stretch_Lig, R.ResamplingStretch_Lig, Quiet) && ok;
      break;
  }
  R.ResamplingRangeJustified = Check_RangeJustified->isChecked();
  return ok;
}

// The verdict of read() is dropped, so a caller that needs valid values has to validate first, as
// SaveAsDefault does.
void TForm_Resampling::GetParams(TWekResamplingParamRec& Rec) { read(Rec, true); }

bool TForm_Resampling::validate(bool Quiet) {
  // Reading into a copy keeps FRec unchanged by a mere check.
  TWekResamplingParamRec r = FRec;
  return read(r, Quiet);
}

bool TForm_Resampling::ValidateInput() { return validate(false); }

bool TForm_Resampling::PreviewParams(TResamplingRec& Params, bool& RangeJustified) {
  TWekResamplingParamRec r;
  // The preview starts from the initial parameters, not from FRec, so fields of the abscissa types
  // not chosen hold their initial values. Params is converted even when an edit is bad; the return
  // value tells the caller.
  InitResamplingParams(r);
  const bool valid = read(r, true);
  Params = ToResamplingRec(r);
  RangeJustified = r.ResamplingRangeJustified;
  return valid;
}

// "Include zero" can be changed only while the logarithmic page is in front and its choice is not
// ISO bins (index 2). Disabling the box does not clear it, so its state is back when the user
// returns to another choice.
void TForm_Resampling::TimerFired() {
  Check_Zero_Log->setEnabled(PageControl_AbscType->currentIndex() == 1 && PageControl_LogSpec->currentIndex() != 2);
}

void TForm_Resampling::SaveAsDefault() {
  if (!validate(false)) return;
  const int32_t row = DefaultRow();
  GetParams(ProcParamDefaults()[static_cast<size_t>(row)].Resampling);
  saveDefault([row] { SaveResamplingDefault(row); });
}

}  // namespace kelo
