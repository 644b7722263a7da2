/*
 * Edits the import preferences and the folder of the global import control files in a tabbed
 * dialog. ShowImportPrefsDialog reads both, runs the dialog, and on OK stores and saves them;
 * accept keeps the dialog open until Validate agrees. ControlDateSettings turns the date controls
 * into settings for both the live preview and the final store, so the two work from the same
 * values. The preview formats the current time and parses it back, which shows at once whether a
 * chosen format can be read. A folder picker at the end serves the path button and can be called
 * on its own.
 */
#include "transfer/ui/import_prefs_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>

#include "foundation/text/strings.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "transfer/core/prefs.h"

namespace kelo {

namespace {

// Written by the destructor and read by the constructor, so the dialog reopens on the tab last
// used in this run of the program.
int gLastImportPage = 0;

QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string S(const QString& T) { return T.toStdString(); }

QCheckBox* checkIn(QLayout* L, QWidget* Parent, const char* Text) {
  auto* c = new QCheckBox(Text, Parent);
  L->addWidget(c);
  return c;
}

TYDNEdit* frequencyEdit(QWidget* Parent) {
  auto* e = new TYDNEdit(Parent);
  e->Setup(1, ut_Frequency, 20.0, -1.0e9, 1.0e9);
  return e;
}

// The page is switched before the focus is set, so the edit is visible when it gets it. Its text
// is selected so that typing replaces the rejected value.
void showPage(QTabWidget* Pages, int Page, QLineEdit* Edit) {
  Pages->setCurrentIndex(Page);
  Edit->setFocus(Qt::OtherFocusReason);
  Edit->selectAll();
}

}  // namespace

// Writes the given moment with the settings, parses the two texts with the same settings and
// returns them only if the same date and time come back. For 5 March 2024, 14:07:09, with month
// first and separators '/' and ':', the result is "03/05/2024 14:07:09". A date that does not
// exist or a text that reads back differently gives "Invalid format".
std::string DateTimePreview(const TWekDateSettings& S, int32_t Year, int32_t Month, int32_t Day, int32_t Hour,
                            int32_t Minute, int32_t Second) {
  const char d = S.DateSeparator, t = S.TimeSeparator;
  // Three ints take at most 11 characters each and the separators two more, 35 in all, so neither
  // text is cut off.
  char date[64], time[64];
  switch (S.DateFormat) {
    case dfmt_MDY: std::snprintf(date, sizeof date, "%02d%c%02d%c%04d", Month, d, Day, d, Year); break;
    case dfmt_YMD: std::snprintf(date, sizeof date, "%04d%c%02d%c%02d", Year, d, Month, d, Day); break;
    // Also takes any format value not named above, so date is filled in every case.
    default: std::snprintf(date, sizeof date, "%02d%c%02d%c%04d", Day, d, Month, d, Year); break;
  }
  std::snprintf(time, sizeof time, "%02d%c%02d%c%02d", Hour, t, Minute, t, Second);
  TDateTime expected = 0.0, readDate = 0.0, readTime = 0.0;
  // The order matters: each call fills the variable that a later comparison uses, and && stops at
  // the first failure. Dates must match exactly. Times are fractions of a day, so they are
  // compared in seconds with half a second of tolerance for rounding: 14:07:09 is 50829 seconds,
  // read back as about 50829 / 86400.
  const bool ok = EncodeDateChecked(Year, Month, Day, expected) && TryParseDate(date, S, readDate) &&
                  TryParseTime(time, S, readTime) && readDate == expected &&
                  std::abs(readTime * 86400.0 - (Hour * 3600.0 + Minute * 60.0 + Second)) < 0.5;
  return ok ? std::string(date) + " " + time : "Invalid format";
}

// Builds the pages without values; LoadControls supplies those. The order of the addTab calls has
// to agree with ipImporting and ipFormats, by which Validate opens a page. Signals are connected
// at the end, so filling the combo boxes triggers no preview.
TForm_Pref_Import::TForm_Pref_Import(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Import Preferences");
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  // ---- import control files
  auto* icf = new QWidget(PageControl);
  auto* il = new QVBoxLayout(icf);
  il->addWidget(new QLabel("Folder of the global import control files", icf));
  auto* pathRow = new QHBoxLayout();
  ButtonEdit_ICF_Path = new QLineEdit(icf);
  Button_ICF_Path = new QToolButton(icf);
  Button_ICF_Path->setText("...");
  Button_ICF_Path->setToolTip("Select folder");
  pathRow->addWidget(ButtonEdit_ICF_Path, 1);
  pathRow->addWidget(Button_ICF_Path);
  il->addLayout(pathRow);
  auto* allow = new QGroupBox("Activate ICFs for", icf);
  auto* al = new QVBoxLayout(allow);
  Check_ICF_AllowForText = checkIn(al, allow, "&Text data files");
  Check_ICF_AllowForStream = checkIn(al, allow, "&Binary-WUX and proprietary data files");
  il->addWidget(allow);
  auto* enable = new QGroupBox("Enable", icf);
  auto* el = new QVBoxLayout(enable);
  Check_Enable_ICF_Folder = checkIn(el, enable, "Folder-ICFs");
  Check_Enable_ICF_Global = checkIn(el, enable, "Global ICFs");
  il->addWidget(enable);
  il->addStretch(1);
  PageControl->addTab(icf, "Import Control Files");

  // ---- dialogs
  auto* dialogs = new QWidget(PageControl);
  auto* dl = new QVBoxLayout(dialogs);
  auto* open = new QGroupBox("On import do always open the", dialogs);
  auto* ol = new QVBoxLayout(open);
  Check_WantsParamDialogAlwaysGraph = checkIn(ol, open, "Parameter dialog of curve graphs");
  Check_WantsParamDialogAlwaysContour = checkIn(ol, open, "Parameter dialog of contour graphs");
  Check_WantsDialogAlways = checkIn(ol, open, "Import Control Dialog");
  dl->addWidget(open);
  dl->addStretch(1);
  PageControl->addTab(dialogs, "Dialogs");

  // ---- importing
  auto* importing = new QWidget(PageControl);
  auto* ml = new QVBoxLayout(importing);
  auto* view = new QGroupBox("Default abscissa view for new frequency response plots", importing);
  auto* g = new QGridLayout(view);
  Check_xEnabled = new QCheckBox("Enable", view);
  g->addWidget(Check_xEnabled, 0, 0, 1, 3);
  Label_XAxisType = new QLabel("Axis type", view);
  Combo_XAxisType = new QComboBox(view);
  // The list offers just these four axis types, so an item's position is not its type. That is why
  // the type is set and read through SelectAxisTypeInCombo and GetSelectedAxisType and not through
  // the current index.
  FillAxisTypeCombo(SmallSetOf({st_Linear, st_ArSinh, st_LogPos, st_LogIsoBandsPos}), Combo_XAxisType);
  InstallComboItemDrawer(Combo_XAxisType, DrawAxisTypeComboItem);
  Label_XAxisType->setBuddy(Combo_XAxisType);
  g->addWidget(Label_XAxisType, 1, 0);
  g->addWidget(Combo_XAxisType, 1, 1, 1, 2);
  NEd_XMin = frequencyEdit(view);
  NEd_XMax = frequencyEdit(view);
  const char* names[] = {"Minimum", "Maximum"};
  TYDNEdit* edits[] = {NEd_XMin, NEd_XMax};
  for (int i = 0; i < 2; ++i) {
    auto* label = new QLabel(names[i], view);
    auto* unit = new QLabel(view);
    edits[i]->SetAA_CaptionLabel(label);
    edits[i]->SetAA_UnitLabel(unit);
    g->addWidget(label, 2 + i, 0);
    g->addWidget(edits[i], 2 + i, 1);
    g->addWidget(unit, 2 + i, 2);
  }
  g->setColumnStretch(1, 1);
  ml->addWidget(view);
  auto* imp = new QGroupBox("Level type of impedance curves", importing);
  auto* rl = new QVBoxLayout(imp);
  // The button ids 0 and 1 are the values stored in Default_LevelImpType, so the order of the two
  // texts is fixed by the saved settings.
  Radio_LevelImpType = new QButtonGroup(imp);
  int id = 0;
  for (const char* t : {"10 log(Z/Z0)", "20 log(Z/Z0)"}) {
    auto* b = new QRadioButton(t, imp);
    Radio_LevelImpType->addButton(b, id++);
    rl->addWidget(b);
  }
  ml->addWidget(imp);
  ml->addStretch(1);
  PageControl->addTab(importing, "Importing");

  // ---- devices
  auto* devices = new QWidget(PageControl);
  auto* vl = new QVBoxLayout(devices);
  auto* v6 = new QGroupBox("Clio 6 sine files", devices);
  auto* v6l = new QGridLayout(v6);
  Combo_Clio_SinV6_NumHarmonics = new QComboBox(v6);
  // The items are the numbers 0 to 4 in order, so the index is the number of harmonics and is
  // stored directly.
  for (int i = 0; i <= 4; ++i) Combo_Clio_SinV6_NumHarmonics->addItem(QString::number(i));
  v6l->addWidget(new QLabel("Number of harmonics", v6), 0, 0);
  v6l->addWidget(Combo_Clio_SinV6_NumHarmonics, 0, 1);
  v6l->setColumnStretch(2, 1);
  vl->addWidget(v6);
  auto* v10 = new QGroupBox("Clio 10 sine files", devices);
  auto* v10l = new QGridLayout(v10);
  Combo_Clio_Sinv10_NumHarmonics = new QComboBox(v10);
  // The two entries before the ordinals make index and harmonic agree: 0 is the spectrum alone, 1
  // the THD curve, 2 the "2nd" and so on to 10 for the "10th". The index is stored as it is, and
  // LoadControls limits it to this range of 0 to 10.
  Combo_Clio_Sinv10_NumHarmonics->addItem("Spectrum only");
  Combo_Clio_Sinv10_NumHarmonics->addItem("THD curve");
  const char* ordinals[] = {"2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};
  for (const char* o : ordinals) Combo_Clio_Sinv10_NumHarmonics->addItem(QString("%1  Harmonics").arg(o));
  v10l->addWidget(new QLabel("Import", v10), 0, 0);
  v10l->addWidget(Combo_Clio_Sinv10_NumHarmonics, 0, 1);
  // The doubled ampersand shows as a single one; on its own it would mark a keyboard shortcut.
  Check_Clio_Sinv10_RubBuzz = new QCheckBox("Rub && Buzz", v10);
  v10l->addWidget(Check_Clio_Sinv10_RubBuzz, 1, 0, 1, 2);
  v10l->setColumnStretch(2, 1);
  vl->addWidget(v10);
  vl->addStretch(1);
  PageControl->addTab(devices, "Devices");

  // ---- formats
  auto* formats = new QWidget(PageControl);
  auto* fl = new QVBoxLayout(formats);
  auto* dt = new QGroupBox("Date and time in text data files", formats);
  auto* fg = new QGridLayout(dt);
  Ed_DateSep = new TYDEdit(dt);
  // A separator is a single char in the settings, so the edit accepts no more than one character.
  Ed_DateSep->setMaxLength(1);
  Ed_DateSep->setFixedWidth(40);
  Ed_TimeSep = new TYDEdit(dt);
  Ed_TimeSep->setMaxLength(1);
  Ed_TimeSep->setFixedWidth(40);
  Combo_DateFormat = new QComboBox(dt);
  // The index goes straight into DateFormat, which DateTimePreview compares with the dfmt_
  // constants, so the items must stay in the order of those values.
  Combo_DateFormat->addItems({"DMY   day - month - year", "MDY   month - day - year", "YMD   year - month - day"});
  auto* l1 = new QLabel("Date separator", dt);
  auto* l2 = new QLabel("Date format", dt);
  auto* l3 = new QLabel("Time separator", dt);
  Ed_DateSep->SetAA_CaptionLabel(l1);
  Ed_TimeSep->SetAA_CaptionLabel(l3);
  l2->setBuddy(Combo_DateFormat);
  fg->addWidget(l1, 0, 0);
  fg->addWidget(Ed_DateSep, 0, 1);
  fg->addWidget(l2, 1, 0);
  fg->addWidget(Combo_DateFormat, 1, 1, 1, 2);
  fg->addWidget(l3, 2, 0);
  fg->addWidget(Ed_TimeSep, 2, 1);
  fg->setColumnStretch(2, 1);
  fl->addWidget(dt);
  auto* preview = new QGroupBox("Present date and time in this format", formats);
  auto* pl = new QVBoxLayout(preview);
  Panel_DateTime = new QLabel(preview);
  Panel_DateTime->setFrameShape(QFrame::StyledPanel);
  Panel_DateTime->setAlignment(Qt::AlignCenter);
  Panel_DateTime->setMinimumHeight(28);
  pl->addWidget(Panel_DateTime);
  fl->addWidget(preview);
  fl->addStretch(1);
  PageControl->addTab(formats, "Formats");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });

  // The tooltip follows the text, so a path too long for the edit can still be read in full.
  connect(ButtonEdit_ICF_Path, &QLineEdit::textChanged, this,
          [this](const QString& T) { ButtonEdit_ICF_Path->setToolTip(T); });
  connect(Button_ICF_Path, &QToolButton::clicked, this, [this] { ChooseFolder(); });
  // Reacts to the user's click only; a change by setChecked does not arrive here, so LoadControls
  // calls UpdateEnabling on its own.
  connect(Check_xEnabled, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
  connect(Check_Clio_Sinv10_RubBuzz, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
  // Takes no parameters although the signals carry a text or an index; Qt drops the surplus
  // arguments, so one lambda serves all of these connections.
  const auto preview_ = [this] { UpdatePreview(); };
  connect(Ed_DateSep, &QLineEdit::textChanged, this, preview_);
  connect(Ed_TimeSep, &QLineEdit::textChanged, this, preview_);
  connect(Combo_DateFormat, &QComboBox::currentIndexChanged, this, preview_);
  connect(Combo_Clio_SinV6_NumHarmonics, &QComboBox::currentIndexChanged, this, preview_);
  connect(Combo_Clio_Sinv10_NumHarmonics, &QComboBox::currentIndexChanged, this, preview_);

  // Has to come after the pages are added, since an index without a page has no effect.
  PageControl->setCurrentIndex(gLastImportPage);
  resize(480, 360);
}

// PageControl still exists here, because child widgets are deleted later by the base class. The
// page is kept after Cancel as well.
TForm_Pref_Import::~TForm_Pref_Import() { gLastImportPage = PageControl->currentIndex(); }

// FLoaded must be set first. Setting the date separator below already starts a preview while the
// time separator edit may still be empty, and ControlDateSettings then falls back on FLoaded.
void TForm_Pref_Import::LoadControls(const TWekImportPrefRec& P, const std::string& CtrlDir) {
  FLoaded = P;
  ButtonEdit_ICF_Path->setText(Q(CtrlDir));
  Check_ICF_AllowForText->setChecked(P.AllowCtrlFilesForText);
  Check_ICF_AllowForStream->setChecked(P.AllowCtrlFilesForStream);
  Check_Enable_ICF_Folder->setChecked(P.EnableLocalCtrlFiles);
  Check_Enable_ICF_Global->setChecked(P.EnableGlobalCtrlFiles);
  Check_WantsParamDialogAlwaysGraph->setChecked(P.WantsParamDialogAlwaysGraph);
  Check_WantsParamDialogAlwaysContour->setChecked(P.WantsParamDialogAlwaysContour);
  Check_WantsDialogAlways->setChecked(P.WantsDialogAlways);
  Check_xEnabled->setChecked(P.Default_xRange_Enabled);
  SelectAxisTypeInCombo(P.Default_xAxisType, Combo_XAxisType);
  NEd_XMin->SetValue(P.Default_xRange.Min);
  NEd_XMax->SetValue(P.Default_xRange.Max);
  // A stored value other than 1 selects the first button.
  if (QAbstractButton* b = Radio_LevelImpType->button(P.Default_LevelImpType == 1 ? 1 : 0)) b->setChecked(true);
  // The limits match the number of items. A stored 7 shows as 4 and is saved as 4 on OK; without
  // the clamp, an index outside the list would leave the box with no selection.
  Combo_Clio_SinV6_NumHarmonics->setCurrentIndex(std::clamp(P.Clio_SinV6_NumHarmonics, 0, 4));
  Combo_Clio_Sinv10_NumHarmonics->setCurrentIndex(std::clamp(P.Clio_SinV10_NumHarmonics, 0, 10));
  Check_Clio_Sinv10_RubBuzz->setChecked(P.Clio_SinV10_RubBuzz);
  Ed_DateSep->setText(QString(QChar(P.DateSeparator)));
  Ed_TimeSep->setText(QString(QChar(P.TimeSeparator)));
  Combo_DateFormat->setCurrentIndex(std::clamp(P.DateFormat, 0, 2));
  UpdateEnabling();
  // Setting a text or index to the value it already has emits no signal, so the preview is
  // refreshed explicitly once everything is loaded.
  UpdatePreview();
}

// The range edits keep their contents while disabled. Validate and StoreControls look at the same
// check box and leave them out when it is not ticked.
void TForm_Pref_Import::UpdateEnabling() {
  const bool on = Check_xEnabled->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(NEd_XMin), static_cast<QWidget*>(NEd_XMax),
                     static_cast<QWidget*>(Combo_XAxisType), static_cast<QWidget*>(Label_XAxisType)})
    w->setEnabled(on);
}

// Starts from the loaded settings so that an emptied edit still yields a usable separator while
// the user is retyping it. Validate refuses the empty edit later, when OK is pressed.
TWekDateSettings TForm_Pref_Import::ControlDateSettings() const {
  TWekDateSettings s;
  s.DateSeparator = FLoaded.DateSeparator;
  s.TimeSeparator = FLoaded.TimeSeparator;
  s.DateFormat = FLoaded.DateFormat;
  const std::string date = TrimText(S(Ed_DateSep->text())), time = TrimText(S(Ed_TimeSep->text()));
  // The text is trimmed first, so a blank counts as empty and the loaded separator stays.
  if (!date.empty()) s.DateSeparator = date[0];
  if (!time.empty()) s.TimeSeparator = time[0];
  // The index is -1 when nothing is selected; that becomes the first format.
  s.DateFormat = std::max(0, Combo_DateFormat->currentIndex());
  return s;
}

// Runs on changes of the controls, not on a timer, so the time shown is that of the last change.
void TForm_Pref_Import::UpdatePreview() {
  try {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The C library counts years from 1900 and months from 0: tm_year 124 and tm_mon 2 stand for
    // March 2024.
    Panel_DateTime->setText(Q(DateTimePreview(ControlDateSettings(), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                              t.tm_hour, t.tm_min, t.tm_sec)));
  } catch (const std::exception&) {
    Panel_DateTime->setText("Invalid format");
  }
}

// Whether the edit was empty has to be noted before the new folder replaces the text. Choosing a
// first folder also ticks the global ICFs; replacing an existing one leaves that box as the user
// set it. Cancel changes nothing.
void TForm_Pref_Import::ChooseFolder() {
  const bool wasEmpty = ButtonEdit_ICF_Path->text().trimmed().isEmpty();
  std::string folder = S(ButtonEdit_ICF_Path->text());
  if (!SelectFolder(this, folder)) return;
  ButtonEdit_ICF_Path->setText(Q(folder));
  if (wasEmpty && !folder.empty()) Check_Enable_ICF_Global->setChecked(true);
}

// Checks the range first and only if it is enabled, then the separators in every case, and stops
// at the first failure with the edit concerned in focus.
bool TForm_Pref_Import::Validate() {
  if (Check_xEnabled->isChecked()) {
    double lo = 0.0, hi = 0.0;
    if (!NEd_XMin->TryGetValue(lo, false)) {
      showPage(PageControl, ipImporting, NEd_XMin);
      return false;
    }
    if (!NEd_XMax->TryGetValue(hi, false)) {
      showPage(PageControl, ipImporting, NEd_XMax);
      return false;
    }
    // Both limits must be readable before they can be judged as a pair against the axis type.
    // Range and type are local copies here, so nothing that the check adjusts reaches the
    // settings; StoreControls repeats the check for that.
    TRange range{lo, hi};
    int32_t type = GetSelectedAxisType(Combo_XAxisType);
    if (!NEd_XMin->ValidateAxisRange(range, type, false)) {
      showPage(PageControl, ipImporting, NEd_XMin);
      return false;
    }
  }
  for (TYDEdit* e : {Ed_DateSep, Ed_TimeSep}) {
    if (!TrimText(S(e->text())).empty()) continue;
    // The page is opened before the error is set, so that the edit is already visible at that
    // moment.
    PageControl->setCurrentIndex(ipFormats);
    e->SetError(3, "", false);
    showPage(PageControl, ipFormats, e);
    return false;
  }
  return true;
}

// Meant for controls that passed Validate. P keeps its former value wherever a setting is skipped,
// and the folder is returned separately because it is not a field of the record.
void TForm_Pref_Import::StoreControls(TWekImportPrefRec& P, std::string& CtrlDir) {
  CtrlDir = S(ButtonEdit_ICF_Path->text());
  P.AllowCtrlFilesForText = Check_ICF_AllowForText->isChecked();
  P.AllowCtrlFilesForStream = Check_ICF_AllowForStream->isChecked();
  P.EnableLocalCtrlFiles = Check_Enable_ICF_Folder->isChecked();
  P.EnableGlobalCtrlFiles = Check_Enable_ICF_Global->isChecked();
  P.WantsParamDialogAlwaysGraph = Check_WantsParamDialogAlwaysGraph->isChecked();
  P.WantsParamDialogAlwaysContour = Check_WantsParamDialogAlwaysContour->isChecked();
  P.WantsDialogAlways = Check_WantsDialogAlways->isChecked();
  // Qt reports -1 for a group without a checked button; that is stored as 0.
  P.Default_LevelImpType = std::max(0, Radio_LevelImpType->checkedId());
  P.Default_xRange_Enabled = Check_xEnabled->isChecked();
  // With the box unticked, the stored range and axis type survive and appear again the next time
  // the dialog opens.
  if (P.Default_xRange_Enabled) {
    TRange range{NEd_XMin->GetValueOrZero(), NEd_XMax->GetValueOrZero()};
    int32_t type = GetSelectedAxisType(Combo_XAxisType);
    // May turn a logarithmic type into its twin for a negative range.
    if (NEd_XMin->ValidateAxisRange(range, type, true)) {
      // Type and range are stored together, because the type may have been adapted to this very
      // range. If the check fails, both keep their old values.
      P.Default_xAxisType = type;
      P.Default_xRange = range;
    }
  }
  // Going through the same method as the preview means that the separators and format saved are
  // the ones last tried there.
  const TWekDateSettings d = ControlDateSettings();
  P.DateSeparator = d.DateSeparator;
  P.TimeSeparator = d.TimeSeparator;
  P.DateFormat = d.DateFormat;
  P.Clio_SinV6_NumHarmonics = std::max(0, Combo_Clio_SinV6_NumHarmonics->currentIndex());
  P.Clio_SinV10_NumHarmonics = std::max(0, Combo_Clio_Sinv10_NumHarmonics->currentIndex());
  P.Clio_SinV10_RubBuzz = Check_Clio_Sinv10_RubBuzz->isChecked();
}

void TForm_Pref_Import::accept() {
  // Leaving out the base call keeps the dialog open for a correction.
  if (Validate()) TForm_HelpBase::accept();
}

// The folder is read and saved beside the preferences record. Folder may be null, and the caller's
// string is written only on OK, so after Cancel it still holds what it held before.
bool ShowImportPrefsDialog(std::string* Folder) {
  std::string folder;
  ReadImportCtrlDir(false, folder);
  TForm_Pref_Import dialog(MainForm());
  PlaceFormNextToControl(MainForm(), &dialog, 0);
  dialog.LoadControls(ImportPrefs(), folder);
  if (RunModal(dialog) != QDialog::Accepted) return false;
  dialog.StoreControls(ImportPrefs(), folder);
  SaveImportPrefs(folder);
  if (Folder) *Folder = folder;
  return true;
}

// Folder is both the starting directory and the result; it changes only when a folder was chosen
// and the function returns true.
bool SelectFolder(QWidget* Owner, std::string& Folder) {
  QFileDialog dialog(Owner, "Select folder", Q(Folder));
  dialog.setFileMode(QFileDialog::Directory);
  // Qt's own dialog is requested, a normal widget that takes over the owner's font set below and
  // honours the filter with its hidden folders.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
  if (Owner) dialog.setFont(Owner->font());
  // The selection is tested after the dialog has run, as front() on an empty list would be
  // undefined.
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  Folder = S(dialog.selectedFiles().front());
  return true;
}

}  // namespace kelo
