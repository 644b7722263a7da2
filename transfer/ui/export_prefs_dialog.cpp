/*
 * Shows the export preferences in a tabbed dialog and copies them between a TExportPrefRec and the
 * controls. ShowExportPreferences fills the controls from ExportPrefs(), runs the dialog, and
 * after OK writes them back and saves the record. OK passes through accept, which closes the
 * dialog only when Validate finds nothing wrong, so StoreControls can take the texts as they are.
 * While the user edits, the number example is redone by briefly putting the edited values into the
 * shared ExportPrefs() record, which the number writers read.
 */
#include "transfer/ui/export_prefs_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cctype>

#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/files/settings_check.h"
#include "foundation/text/strings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "transfer/core/export_list.h"

namespace kelo {

namespace {

// Index of the tab shown when the dialog was last destroyed. It lives as long as the program, so a
// second call opens on the same page.
int gLastExportPage = 0;

QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string S(const QString& T) { return T.toStdString(); }
std::string trimmed(const QLineEdit* E) { return TrimText(S(E->text())); }

// Numbers the buttons from 0 in the order of Items. For most groups this id is itself the stored
// setting: "Tab" is the second column separator, so choosing it stores ColSep 1. Reordering the
// items would therefore change the meaning of saved settings. The box owns both the buttons and
// the group.
QButtonGroup* radioGroup(QWidget* Parent, QLayout* Into, const char* Title, std::initializer_list<const char*> Items) {
  auto* box = new QGroupBox(Title, Parent);
  auto* l = new QVBoxLayout(box);
  auto* g = new QButtonGroup(box);
  int id = 0;
  for (const char* t : Items) {
    auto* r = new QRadioButton(t, box);
    l->addWidget(r);
    g->addButton(r, id++);
  }
  Into->addWidget(box);
  return g;
}

// An Id without a button selects the first one, so a value out of range still leaves the group
// with a choice. Checking by code does not emit idClicked, so loading runs no click handler.
void check(QButtonGroup* G, int Id) {
  if (QAbstractButton* b = G->button(Id)) b->setChecked(true);
  else if (QAbstractButton* first = G->button(0)) first->setChecked(true);
}

// Qt returns -1 when no button is checked; that counts as the first button.
int checkedId(const QButtonGroup* G) { return G->checkedId() < 0 ? 0 : G->checkedId(); }

// The page of a format and the prefix of its control names.
constexpr int32_t kFormatPage[ExportFormatCount] = {epKeloText, epKeloStream, epMatLab, epPlainText};

}  // namespace

bool IsValidFileExtension(const std::string& Ext) {
  if (Ext.empty()) return false;
  // The bytes are taken as unsigned because, with a signed char, UTF-8 bytes from 0x80 up would be
  // negative and fail the comparison with a blank. So "txt" passes, "a b" fails at the blank, and
  // letters outside ASCII pass.
  for (unsigned char c : Ext)
    if (c <= ' ' || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

// Borrows the shared record for one call of ExportTripleText and puts it back on both ways out,
// normal or by exception. The four fields replaced here are the ones in which Prefs can influence
// the example.
std::string ExportNumberExample(const TExportPrefRec& Prefs) {
  // The number writers read the program-wide values: these for a moment.
  TExportPrefRec& global = ExportPrefs();
  // The copy has to be taken before the first assignment below, as it is the sole source for
  // restoring the record.
  const TExportPrefRec saved = global;
  global.ColSep = Prefs.ColSep;
  global.NumFormat = Prefs.NumFormat;
  global.NumWidth = Prefs.NumWidth;
  global.NumPrec = Prefs.NumPrec;
  std::string line;
  try {
    // A thousand times pi, a thousandth of pi and its negative: together they show how a large
    // number, a small one and a minus sign look in the chosen format and width.
    line = ExportTripleText(3141.5926535897934, 0.0031415926535897933, -0.0031415926535897933);
  } catch (...) {
    global = saved;
    throw;
  }
  global = saved;
  return line + "\r\n" + line;
}

// Creates the controls without values; LoadControls must run before the dialog is shown. The tabs
// have to be added in the order of the ep constants, since Validate opens a page by that index.
TForm_Pref_Export::TForm_Pref_Export(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Export Preferences");
  SetHelpContext(2310);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  // ---- general
  auto* general = new QWidget(PageControl);
  auto* gl = new QVBoxLayout(general);
  Radio_ColumnSep = radioGroup(general, gl, "&Column separation", {"Blank", "Tab  (chr 9)", "Comma (,)"});
  auto* levelBox = new QGroupBox("Data_LevelType", general);
  auto* ll = new QVBoxLayout(levelBox);
  auto* hint = new QLabel("For compatibility reasons Data_LevelType can also be exported as a set of Booleans.", levelBox);
  hint->setWordWrap(true);
  ll->addWidget(hint);
  // Built by hand because the hint stands above the buttons within the box. The ids matter as in
  // radioGroup: 1 means the set of Booleans, which LoadControls and numberSettings convert to and
  // from LevelTypeAsBoolean.
  Radio_LevelType = new QButtonGroup(levelBox);
  int id = 0;
  for (const char* t : {"Data_LevelType", "Data_IsSound, Data_IsPower, Data_IsImpedance"}) {
    auto* r = new QRadioButton(t, levelBox);
    ll->addWidget(r);
    Radio_LevelType->addButton(r, id++);
  }
  gl->addWidget(levelBox);
  gl->addStretch(1);
  PageControl->addTab(general, "General");

  // ---- numbers
  auto* numbers = new QWidget(PageControl);
  auto* nl = new QVBoxLayout(numbers);
  Radio_NumFormat = radioGroup(numbers, nl, "&Number format", {"General  (123.05)", "Normalized (1.2305E+002)"});
  auto* size = new QGroupBox("Number size", numbers);
  auto* sl = new QFormLayout(size);
  Spinner_NumWidth = new QSpinBox(size);
  // A spin box limits what setValue gives it, so a stored width of 60 appears as 50 and is stored
  // as 50 on OK.
  Spinner_NumWidth->setRange(0, 50);
  Spinner_NumPrecision = new QSpinBox(size);
  Spinner_NumPrecision->setRange(1, 17);
  sl->addRow("Width", Spinner_NumWidth);
  sl->addRow("Precision", Spinner_NumPrecision);
  nl->addWidget(size);
  auto* example = new QGroupBox("Example", numbers);
  auto* el = new QVBoxLayout(example);
  Label_NumExample = new QLabel(example);
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  Label_NumExample->setFont(mono);
  Label_NumExample->setTextFormat(Qt::PlainText);
  el->addWidget(Label_NumExample);
  nl->addWidget(example);
  nl->addStretch(1);
  PageControl->addTab(numbers, "Numbers");

  // ---- one page per format
  const char* const titles[ExportFormatCount] = {"Kelo Text", "Kelo Binary", "MatLab", "Plain Text"};
  // General and Numbers take tabs 0 and 1, so format f lands on tab 2 + f, the same index that
  // kFormatPage gives for it.
  for (int32_t f = 0; f < ExportFormatCount; ++f) {
    TFormatControls& c = Formats[f];
    auto* page = new QWidget(PageControl);
    auto* pl = new QVBoxLayout(page);
    auto* extRow = new QFormLayout();
    c.FileExt = new QLineEdit(page);
    c.FileExt->setMaximumWidth(120);
    extRow->addRow("File e&xtension", c.FileExt);
    pl->addLayout(extRow);
    // The plain format gets no block controls and its pointers stay null. The methods below test
    // BlockIdent for null before they touch the other four edits.
    if (f != ef_Plain) {
      auto* box = new QGroupBox("Block identifiers", page);
      auto* bl = new QFormLayout(box);
      c.BlockIdent = new QCheckBox("&Use block identifiers", box);
      bl->addRow(c.BlockIdent);
      c.StartString_Absc = new QLineEdit(box);
      c.EndString_Absc = new QLineEdit(box);
      c.StartString_Data = new QLineEdit(box);
      c.EndString_Data = new QLineEdit(box);
      bl->addRow("Start string abscissa", c.StartString_Absc);
      bl->addRow("End string abscissa", c.EndString_Absc);
      bl->addRow("Start string data", c.StartString_Data);
      bl->addRow("End string data", c.EndString_Data);
      pl->addWidget(box);
      // The clicked signal comes from the user, not from setChecked, which is why LoadControls
      // calls UpdateEnabling itself.
      connect(c.BlockIdent, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    }
    if (f == ef_Stream) {
      auto* row = new QHBoxLayout();
      Radio_KeloStream_MatrixFormat = radioGroup(page, row, "&Stream matrix format", {"Rows", "Columns"});
      Radio_KeloStream_Precision = radioGroup(page, row, "Binary &precision", {"Single   (4 Bytes)", "Double  (8 Bytes)"});
      pl->addLayout(row);
    }
    if (f == ef_MatLab) {
      auto* row = new QFormLayout();
      Check_MatLab_DatasetDesc = new QCheckBox("Use &dataset descriptors", page);
      Ed_MatLab_DataDesc = new QLineEdit(page);
      row->addRow(Check_MatLab_DatasetDesc);
      row->addRow("Data descriptor", Ed_MatLab_DataDesc);
      pl->addLayout(row);
      connect(Check_MatLab_DatasetDesc, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    }
    if (f == ef_Plain) {
      Check_PlainText_CopyZeltorDefImport = new QCheckBox("Copy Zeltor's Def_Import to clipboard after save", page);
      pl->addWidget(Check_PlainText_CopyZeltorDefImport);
    }
    pl->addStretch(1);
    PageControl->addTab(page, titles[f]);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });

  const auto example_ = [this] { UpdateExample(); };
  for (QButtonGroup* g : {Radio_ColumnSep, Radio_LevelType, Radio_NumFormat})
    connect(g, &QButtonGroup::idClicked, this, example_);
  // The spin boxes are connected only now, after their ranges are set: setRange(1, 17) lifts the
  // initial 0 to 1, which would otherwise refresh the example during construction.
  connect(Spinner_NumWidth, &QSpinBox::valueChanged, this, example_);
  connect(Spinner_NumPrecision, &QSpinBox::valueChanged, this, example_);

  // Must follow the last addTab, because a QTabWidget ignores an index it has no page for.
  PageControl->setCurrentIndex(gLastExportPage);
  // Every page's tab in sight.
  setMinimumWidth(PageControl->tabBar()->sizeHint().width() + 40);
}

// The body runs before the base class deletes the child widgets, so PageControl can still be read.
// It also runs after Cancel, so the page is remembered either way.
TForm_Pref_Export::~TForm_Pref_Export() { gLastExportPage = PageControl->currentIndex(); }

// The record is kept first because setting the spin boxes below already triggers UpdateExample,
// which builds on FLoaded.
void TForm_Pref_Export::LoadControls(const TExportPrefRec& P) {
  FLoaded = P;
  check(Radio_ColumnSep, P.ColSep);
  check(Radio_LevelType, P.LevelTypeAsBoolean ? 1 : 0);
  check(Radio_NumFormat, P.NumFormat);
  Spinner_NumWidth->setValue(P.NumWidth);
  Spinner_NumPrecision->setValue(P.NumPrec);
  for (int32_t f = 0; f < ExportFormatCount; ++f) {
    TFormatControls& c = Formats[f];
    c.FileExt->setText(Q(P.Extension[f]));
    if (!c.BlockIdent) continue;
    c.BlockIdent->setChecked(P.HasBlockIdent[f]);
    c.StartString_Absc->setText(Q(P.AbscStartStr[f]));
    c.EndString_Absc->setText(Q(P.AbscEndStr[f]));
    c.StartString_Data->setText(Q(P.DataStartStr[f]));
    c.EndString_Data->setText(Q(P.DataEndStr[f]));
  }
  check(Radio_KeloStream_MatrixFormat, P.KeloStream_MatrixFormat);
  check(Radio_KeloStream_Precision, P.KeloStream_Precision);
  Check_MatLab_DatasetDesc->setChecked(P.MatLab_HasDatasetDesc);
  Ed_MatLab_DataDesc->setText(Q(P.MatLab_DatasetDesc));
  Check_PlainText_CopyZeltorDefImport->setChecked(P.PlainText_CopyZeltorDefImport);
  // Needed after the boxes are set by code, as that emits no clicked signal and the edits would
  // keep their former state.
  UpdateEnabling();
  UpdateExample();
}

// Only greys the edits out; their texts remain and are usable again once the box is ticked.
void TForm_Pref_Export::UpdateEnabling() {
  for (TFormatControls& c : Formats) {
    if (!c.BlockIdent) continue;
    const bool on = c.BlockIdent->isChecked();
    for (QLineEdit* e : {c.StartString_Absc, c.EndString_Absc, c.StartString_Data, c.EndString_Data}) e->setEnabled(on);
  }
  Ed_MatLab_DataDesc->setEnabled(Check_MatLab_DatasetDesc->isChecked());
}

// Works on a copy of Base, so fields without a number control pass through unchanged.
// UpdateExample uses this to try values without storing them, StoreControls to overlay them on the
// real record.
TExportPrefRec TForm_Pref_Export::numberSettings(TExportPrefRec Base) const {
  Base.ColSep = checkedId(Radio_ColumnSep);
  Base.LevelTypeAsBoolean = checkedId(Radio_LevelType) == 1;
  Base.NumFormat = checkedId(Radio_NumFormat);
  Base.NumWidth = Spinner_NumWidth->value();
  Base.NumPrec = Spinner_NumPrecision->value();
  return Base;
}

// Any std::exception from formatting is shown as "xxx" instead of leaving the signal handler; by
// then ExportNumberExample has already restored the shared record.
void TForm_Pref_Export::UpdateExample() {
  std::string text;
  try {
    text = ExportNumberExample(numberSettings(FLoaded));
  } catch (const std::exception&) {
    text = "xxx";
  }
  // The label breaks lines at LF.
  QString shown = Q(text);
  shown.replace("\r\n", "\n");
  Label_NumExample->setText(shown);
}

// Goes through the formats in index order and stops at the first failure. The lambda sees
// lastChecked by reference, so each check must set it to its edit beforehand, or the focus would
// go to an earlier one.
bool TForm_Pref_Export::Validate() {
  QLineEdit* lastChecked = nullptr;
  auto fail = [&](int32_t Format, const std::string& Message) {
    // The page is brought to the front first, so that the edit is visible when it receives the
    // focus.
    PageControl->setCurrentIndex(kFormatPage[Format]);
    ShowErrorMessage(Message);
    if (lastChecked && lastChecked->isEnabled()) {
      lastChecked->setFocus(Qt::OtherFocusReason);
      lastChecked->selectAll();
    }
    return false;
  };
  for (int32_t f = 0; f < ExportFormatCount; ++f) {
    const TFormatControls& c = Formats[f];
    lastChecked = c.FileExt;
    // Tests the trimmed text, the same form StoreControls saves: " txt " is accepted and stored as
    // "txt".
    if (!IsValidFileExtension(trimmed(c.FileExt)))
      return fail(f, "Problem with extension format " + S(c.FileExt->text()) + ".\r\nExamples: txt, m, etc.");
    // With the box unticked the strings are neither checked nor stored, so a bad text there does
    // not block OK.
    if (c.BlockIdent && c.BlockIdent->isChecked()) {
      for (QLineEdit* e : {c.StartString_Absc, c.EndString_Absc, c.StartString_Data, c.EndString_Data}) {
        lastChecked = e;
        const std::string t = trimmed(e);
        // "1abc" is refused and "x1" is accepted; an empty string passes here and is left to the
        // pair check. The cast keeps isdigit defined for bytes above 0x7F.
        if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0])))
          return fail(f, "First character of Block-Identifier should not be a number.");
      }
      const std::pair<QLineEdit*, QLineEdit*> pairs[] = {{c.StartString_Absc, c.EndString_Absc},
                                                         {c.StartString_Data, c.EndString_Data}};
      for (const auto& [start, end] : pairs) {
        lastChecked = start;
        // Only an end without a start fails. A start alone passes, and so does a pair that is
        // empty on both sides.
        if (trimmed(start).empty() && !trimmed(end).empty()) return fail(f, "Block-Identifier start-string missing");
      }
    }
    if (f == ef_MatLab && Check_MatLab_DatasetDesc->isChecked()) {
      lastChecked = Ed_MatLab_DataDesc;
      if (trimmed(Ed_MatLab_DataDesc).empty()) return fail(f, "Dataset descriptor is missing");
    }
  }
  return true;
}

// Expects controls that passed Validate. P is both input and output: whatever is skipped below
// keeps the value it came with.
void TForm_Pref_Export::StoreControls(TExportPrefRec& P) const {
  P = numberSettings(P);
  for (int32_t f = 0; f < ExportFormatCount; ++f) {
    const TFormatControls& c = Formats[f];
    P.Extension[f] = trimmed(c.FileExt);
    if (!c.BlockIdent) continue;
    P.HasBlockIdent[f] = c.BlockIdent->isChecked();
    // Unchecked: the strings stay for later.
    if (!P.HasBlockIdent[f]) continue;
    P.AbscStartStr[f] = trimmed(c.StartString_Absc);
    P.AbscEndStr[f] = trimmed(c.EndString_Absc);
    P.DataStartStr[f] = trimmed(c.StartString_Data);
    P.DataEndStr[f] = trimmed(c.EndString_Data);
  }
  P.KeloStream_MatrixFormat = checkedId(Radio_KeloStream_MatrixFormat);
  P.KeloStream_Precision = checkedId(Radio_KeloStream_Precision);
  P.MatLab_HasDatasetDesc = Check_MatLab_DatasetDesc->isChecked();
  if (P.MatLab_HasDatasetDesc) P.MatLab_DatasetDesc = trimmed(Ed_MatLab_DataDesc);
  P.PlainText_CopyZeltorDefImport = Check_PlainText_CopyZeltorDefImport->isChecked();
}

void TForm_Pref_Export::accept() {
  // Without the call to the base class the dialog stays open, with the failing edit in focus.
  if (Validate()) TForm_HelpBase::accept();
}

// Turns an exception from opening or writing the file into a message and a false result. The
// values in memory are not touched, so they stay in force for the running program.
bool SaveExportPreferences() {
  try {
    WriteExportPrefs(*OpenUserIniFile());
    return true;
  } catch (const std::exception& e) {
    ShowSettingsSaveError(e);
    return false;
  }
}

bool ShowExportPreferences() {
  TForm_Pref_Export dialog(MainForm());
  PlaceFormNextToControl(MainForm(), &dialog, 0);
  dialog.LoadControls(ExportPrefs());
  if (RunModal(dialog) != QDialog::Accepted) return false;
  dialog.StoreControls(ExportPrefs());
  // The result is not needed here: the return value reports that OK was pressed and the values
  // changed, not that the file was written.
  SaveExportPreferences();
  return true;
}

}  // namespace kelo
