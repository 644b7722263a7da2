/*
 * Lets the user walk a folder for balloon-plot data files, read them once as a trial, and hand the
 * file list plus control text to the caller. ExecuteBallonFileDialog creates the dialog, calls
 * Init to restore settings, runs it modally and fetches the answer with GetResult. The central
 * state is FNeedsReading: an edit to folder, extension, sub-folder option or control text sets it,
 * and only a successful ReadFiles that found files clears it. While it is set, OK works on the
 * single-file page alone. Reading runs on the calling thread and keeps the window alive by
 * processing events between files, with FReading blocking accept and reject meanwhile.
 */
#include "transfer/ui/balloon_file_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/text/strings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/recent.h"
#include "foundation/ui/textfiles.h"
#include "transfer/core/ctrl_files.h"
#include "transfer/core/keywords.h"
#include "transfer/core/prefs.h"
#include "transfer/core/stream_file.h"
#include "transfer/core/text_file.h"
#include "transfer/core/vocabulary.h"
#include "transfer/ui/ctrl_editor.h"
#include "transfer/ui/ctrl_styler.h"
#include "transfer/ui/import_prefs_dialog.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Page shown when the last dialog was destroyed. Init restores it, so the choice lasts as long as
// the program runs and is not written to the settings.
int32_t GLastPage = 0;

// The error_code overload makes an unreadable or malformed path count as no folder instead of
// throwing. An empty name is rejected up front.
bool FolderExists(const std::string& Name) {
  std::error_code Ec;
  return !Name.empty() && std::filesystem::is_directory(Name, Ec);
}

// The data sets' parameters: formulas evaluated once with the file's name, one object per value set.
template <class Sets>
void AppendParams(Sets&& DataSets, const std::string& Name, std::vector<TCurveExtParamObj>& Params) {
  // DataSets is a forwarding reference, so the callers can pass the temporary list returned by the
  // readers; it lives until this call ends. InitParams has to come before ParamCount and
  // FillCurveParams, which use what it sets up.
  for (auto& Set : DataSets) {
    Set->InitParams();
    const int32_t Count = Set->ParamCount();
    for (int32_t c = 0; c < Count; ++c) {
      // A fresh record per value set, cleared before filling, so nothing carries over from the
      // previous set. A data set with three value sets adds three entries that all carry the same
      // file name.
      TCurveExtParamObj O;
      InitCurveParamRec(O.Params);
      int32_t Angular = 0;
      Set->Settings->FillCurveParams(c, O.Params, Angular);
      O.FileName = Name;
      Params.push_back(std::move(O));
    }
  }
}

// Reads the program's stream-data files and text data files in the calling thread.
void ReadOwnBalloonFiles(const TStringVector& Files, const std::string& IcfText,
                         std::vector<TCurveExtParamObj>& Params, const TBalloonReadProgress& Progress) {
  std::unique_ptr<TWekImportCtrlFiles> Ctrl;
  // With empty control text Ctrl stays null and the files are read with a null control pointer.
  // The files get only a raw pointer, so Ctrl must outlive the loop.
  if (!IcfText.empty()) Ctrl = TWekImportCtrlFiles::CreateDesktop(IcfText);
  const int64_t Total = static_cast<int64_t>(Files.size());
  for (int64_t i = 0; i < Total; ++i) {
    // Reported before the file is read, with the number already finished. Four files give 0, 1, 2
    // and 3 of 4 here, and the call after the loop gives 4 of 4. An exception thrown by the
    // callback is the way to abort: it leaves the loop, and entries already added to Params stay
    // there.
    if (Progress) Progress(Total, i);
    const std::string& Name = Files[static_cast<size_t>(i)];
    if (IsStreamDataFile(Name)) {
      TWekStreamFile File(Ctrl.get(), false);
      // File is a local of this pass and lives until AppendParams has finished with the data sets
      // made from it; the entries in Params keep only the parameter record and the file name.
      File.LoadFromFile(Name);
      AppendParams(ReadStreamDataSets(File), Name, Params);
    } else {
      TWekTextFile File(Ctrl.get(), false);
      File.LoadFromFile(Name);
      AppendParams(ReadTextDataSets(File), Name, Params);
    }
  }
  // Also reached for an empty list, where it reports 0 of 0; a callback must therefore cope with a
  // total of zero.
  if (Progress) Progress(Total, Total);
}

// A function-local static is built on first use, so a reader can be installed even during static
// initialization of another source file.
TBalloonFilesReader& Reader() {
  static TBalloonFilesReader R;
  return R;
}

}  // namespace

// An installed reader replaces the built-in one completely; there is no falling back from one to
// the other within a call. Params is appended to, not cleared, by the built-in reader.
void ReadBalloonFiles(const TStringVector& Files, const std::string& IcfText, std::vector<TCurveExtParamObj>& Params,
                      const TBalloonReadProgress& Progress) {
  if (Reader())
    Reader()(Files, IcfText, Params, Progress);
  else
    ReadOwnBalloonFiles(Files, IcfText, Params, Progress);
}

// Passing an empty function brings the built-in reader back, because ReadBalloonFiles tests the
// stored function before calling it.
void SetBalloonFilesReader(TBalloonFilesReader R) { Reader() = std::move(R); }

// The names are relative to Root: ReadFiles joins each with the root folder before loading, and
// shows them unjoined in the grid.
TStringVector FindBalloonFiles(const std::string& Root, const std::string& Ext, bool SubFolders) {
  TStringVector Names;
  if (SubFolders)
    FindFilesInSubfolders(Root, Ext, Names);
  else
    FindFilesWithExt(Root, "", Ext, Names);
  return Names;
}

// ---------------------------------------------------------------- the dialog

int32_t TForm_BallonFileDialog::LastPage() { return GLastPage; }

// Builds the four pages, then the bottom row, and connects signals last. The order matters: adding
// the first tab already emits currentChanged, and its handler UpdateOkButton uses FOk and
// FProgress, which exist only after the bottom row is built. Settings are not read here but in
// Init.
TForm_BallonFileDialog::TForm_BallonFileDialog(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Balloon Import File Dialog");
  SetHelpContext(1760);
  resize(620, 500);
  auto* Top = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  Top->addWidget(FPages, 1);

  // File Walker
  auto* Walker = new QWidget;
  auto* WL = new QVBoxLayout(Walker);
  auto* Info = new QLabel(
      "Importing multiple files for balloon-plots typically involves walking through the specified folder or its "
      "sub-folders. In this process all files of given extension are loaded. \nCoordinates are assumed to be part "
      "of the data-file. \n\nIn case coordinates are part of the file- or folder-name or need to be specified "
      "externally then these can be entered on page \"Parameters\". ",
      Walker);
  Info->setWordWrap(true);
  WL->addWidget(Info);
  auto* Grid = new QGridLayout;
  auto* RootLabel = new QLabel("&Root folder", Walker);
  FRootFolder = new QLineEdit(Walker);
  // The buddy gives the label's shortcut a target: Alt+R moves the focus to the folder field.
  RootLabel->setBuddy(FRootFolder);
  FRootBrowse = new QToolButton(Walker);
  FRootBrowse->setText("...");
  Grid->addWidget(RootLabel, 0, 0);
  auto* RootRow = new QHBoxLayout;
  RootRow->addWidget(FRootFolder, 1);
  RootRow->addWidget(FRootBrowse);
  Grid->addLayout(RootRow, 0, 1, 1, 2);
  FCheckSubFolders = new QCheckBox("&Walk through sub-folders", Walker);
  Grid->addWidget(FCheckSubFolders, 1, 1, 1, 2);
  auto* ExtLabel = new QLabel("&File extension", Walker);
  FExtension = new QLineEdit(Walker);
  FExtension->setMaximumWidth(120);
  ExtLabel->setBuddy(FExtension);
  FButtonExample = new QPushButton("Get e&xample...", Walker);
  Grid->addWidget(ExtLabel, 2, 0);
  auto* ExtRow = new QHBoxLayout;
  ExtRow->addWidget(FExtension);
  ExtRow->addWidget(FButtonExample);
  ExtRow->addStretch(1);
  Grid->addLayout(ExtRow, 2, 1, 1, 2);
  Grid->setColumnStretch(1, 1);
  WL->addLayout(Grid);
  WL->addStretch(1);
  // Pages are recognised by index through the pg_ constants and GLastPage, so tabs must be added
  // in the order those constants assume.
  FPages->addTab(Walker, "File Walker");

  // Import Control
  auto* Icf = new QWidget;
  auto* IL = new QVBoxLayout(Icf);
  auto* FileGroup = new QGroupBox("Import Control File (ICF)", Icf);
  auto* FG = new QVBoxLayout(FileGroup);
  auto* NameRow = new QHBoxLayout;
  NameRow->addWidget(new QLabel("Filename:", FileGroup));
  FLabelIcfName = new QLabel(FileGroup);
  NameRow->addWidget(FLabelIcfName, 1);
  FLabelModified = new QLabel("MOD", FileGroup);
  FLabelModified->setVisible(false);
  NameRow->addWidget(FLabelModified);
  FG->addLayout(NameRow);
  auto* FileButtons = new QHBoxLayout;
  FButtonOpen = new QToolButton(FileGroup);
  FButtonOpen->setText("&Open...");
  FButtonOpen->setPopupMode(QToolButton::MenuButtonPopup);
  FPopupRecent = new QMenu(FButtonOpen);
  // With MenuButtonPopup the button itself opens the file dialog while its arrow shows this menu
  // of recent files, which FRecent fills.
  FButtonOpen->setMenu(FPopupRecent);
  FButtonSave = new QPushButton("&Save", FileGroup);
  FButtonSaveAs = new QPushButton("Save &as...", FileGroup);
  FButtonNew = new QPushButton("&New", FileGroup);
  FileButtons->addWidget(FButtonOpen);
  FileButtons->addWidget(FButtonSave);
  FileButtons->addWidget(FButtonSaveAs);
  FileButtons->addWidget(FButtonNew);
  FileButtons->addStretch(1);
  FG->addLayout(FileButtons);
  IL->addWidget(FileGroup);
  auto* ParamGroup = new QGroupBox("Parameters", Icf);
  auto* PG = new QVBoxLayout(ParamGroup);
  FEditor = new TIcfMemo(ParamGroup);
  PG->addWidget(FEditor);
  IL->addWidget(ParamGroup, 1);
  FPages->addTab(Icf, "Import Control");

  // Read Files
  auto* Read = new QWidget;
  auto* RL = new QVBoxLayout(Read);
  auto* FilesGroup = new QGroupBox("Files to import", Read);
  auto* FL = new QVBoxLayout(FilesGroup);
  FGrid = new QTableWidget(1, 3, FilesGroup);
  FGrid->setHorizontalHeaderLabels({"No.", "File", "Coordinates"});
  FGrid->verticalHeader()->setVisible(false);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The grid only displays what was read. The result comes from FFiles, so editing or sorting rows
  // would have no effect on it.
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FL->addWidget(FGrid);
  RL->addWidget(FilesGroup, 1);
  auto* StartGroup = new QGroupBox("Start Import", Read);
  auto* SL = new QHBoxLayout(StartGroup);
  FButtonRead = new QPushButton("&Read Files", StartGroup);
  FLabelEsc = new QLabel("Abort with pressing ESC-key", StartGroup);
  FLabelEsc->setVisible(false);
  SL->addWidget(FButtonRead);
  SL->addWidget(FLabelEsc);
  SL->addStretch(1);
  RL->addWidget(StartGroup);
  FPages->addTab(Read, "Read Files");

  // Balloon File
  auto* Single = new QWidget;
  auto* BL = new QVBoxLayout(Single);
  auto* SingleText = new QLabel(
      "Importing Single Balloon Files.\n\nSelecting a single file, which contains all data-sets for the balloon "
      "plot. Please refer to manual for format support.\n\nJust press OK in order to continue opening the File "
      "Dialog...",
      Single);
  SingleText->setWordWrap(true);
  BL->addWidget(SingleText);
  BL->addStretch(1);
  FPages->addTab(Single, "Balloon File");

  auto* Bottom = new QHBoxLayout;
  FProgress = new QProgressBar(this);
  FProgress->setRange(0, 100);
  FProgress->setValue(0);
  FProgress->setTextVisible(false);
  Bottom->addWidget(FProgress, 1);
  FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  FOk = FButtons->button(QDialogButtonBox::Ok);
  Bottom->addWidget(FButtons);
  Top->addLayout(Bottom);

  FRecent = new TQFileRecentMenu2(this, "Wek_BallonImport_ICFFiles");
  FRecent->NumFiles1 = 10;
  FRecent->NumFiles2 = 0;
  FRecent->SetPopupMenu(FPopupRecent);
  // The menu holds a callback capturing this; FRecent is created with the dialog as its parent.
  FRecent->OnFileOpen1 = [this](void*, const std::string& Org, std::string& New) { return OpenRecentIcf(Org, New); };

  // Wraps a slot so that an exception ends in a message box. Qt does not support exceptions
  // leaving a slot, and loading or saving a control file can throw. The inner lambda copies Fn
  // because it runs long after the constructor has returned.
  auto guarded = [](auto Fn) {
    return [Fn] {
      try {
        Fn();
      } catch (const std::exception& E) {
        ShowErrorMessage(E.what());
      }
    };
  };
  connect(FButtons, &QDialogButtonBox::accepted, this, &TForm_BallonFileDialog::accept);
  connect(FButtons, &QDialogButtonBox::rejected, this, &TForm_BallonFileDialog::reject);
  connect(FButtons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  connect(FPages, &QTabWidget::currentChanged, this, [this](int) { UpdateOkButton(); });
  connect(FRootFolder, &QLineEdit::textChanged, this, [this](const QString& T) {
    FRootFolder->setToolTip(T);
    SetNeedsReading();
  });
  connect(FExtension, &QLineEdit::textChanged, this, [this] { SetNeedsReading(); });
  connect(FCheckSubFolders, &QCheckBox::toggled, this, [this] { SetNeedsReading(); });
  // Fires for changes made by code as well as by typing, so whoever replaces the text must call
  // SetModified(false) afterwards, not before.
  connect(FEditor, &QPlainTextEdit::textChanged, this, [this] { SetModified(true); });
  connect(FRootBrowse, &QToolButton::clicked, this, guarded([this] { BrowseRootFolder(); }));
  connect(FButtonExample, &QPushButton::clicked, this, guarded([this] { GetExtensionExample(); }));
  connect(FButtonOpen, &QToolButton::clicked, this, guarded([this] {
            if (CanDiscard()) OpenIcf();
          }));
  connect(FButtonSave, &QPushButton::clicked, this, guarded([this] { SaveIcf(); }));
  connect(FButtonSaveAs, &QPushButton::clicked, this, guarded([this] { SaveIcfAs(); }));
  connect(FButtonNew, &QPushButton::clicked, this, guarded([this] {
            if (CanDiscard()) NewIcf();
          }));
  connect(FButtonRead, &QPushButton::clicked, this, [this] { ReadFiles(); });
  // A dropped file takes the same path as opening one: ask about unsaved edits first, then load,
  // and show a failure here because the callback is not wrapped by guarded.
  FEditor->OnFileDropped = [this](const std::string& Name) {
    try {
      if (CanDiscard()) LoadIcf(Name);
    } catch (const std::exception& E) {
      ShowErrorMessage(E.what());
    }
  };
}

// The body runs before the child widgets are destroyed, so FPages can still be asked for its page.
TForm_BallonFileDialog::~TForm_BallonFileDialog() { GLastPage = FPages->currentIndex(); }

// Must run once after construction and before the dialog is shown. A missing control file is
// skipped quietly, one that fails to load is reported, and the dialog opens in both cases.
// FNeedsReading is set at the end since no files have been read yet, whatever page is restored.
void TForm_BallonFileDialog::Init() {
  ReadSettings();
  try {
    FRecent->LoadFromIni(*OpenUserIniFile());
  } catch (const std::exception&) {
  }
  if (FileExists(FIcfFileName)) {
    try {
      LoadIcf(FIcfFileName);
    } catch (const std::exception& E) {
      ShowErrorMessage(E.what());
    }
  }
  FPages->setCurrentIndex(GLastPage);
  FNeedsReading = true;
  UpdateOkButton();
}

void TForm_BallonFileDialog::ReadSettings() {
  // The present field contents are passed in as starting values for ReadBallonImportSettings,
  // which may replace them.
  std::string Root = FRootFolder->text().toStdString();
  std::string Ext = FExtension->text().toStdString();
  std::string Icf = FIcfFileName;
  bool Sub = FCheckSubFolders->isChecked();
  ReadBallonImportSettings(Root, Ext, Icf, Sub);
  FRootFolder->setText(Q(Root));
  FExtension->setText(Q(Ext));
  FCheckSubFolders->setChecked(Sub);
  SetIcfFileName(Icf);
}

// Saves the trimmed folder and normalized extension, the same forms ReadFiles uses. A failure to
// store the recent list is ignored, as it should not stop an import.
void TForm_BallonFileDialog::WriteSettings() {
  WriteBallonImportSettings(TrimText(FRootFolder->text().toStdString()),
                            NormalizeExtension(FExtension->text().toStdString()), FIcfFileName,
                            FCheckSubFolders->isChecked());
  try {
    auto Ini = OpenUserIniFile();
    FRecent->SaveToIni(*Ini);
  } catch (const std::exception&) {
  }
}

// The control text comes back for both kinds of result, since the single-file import needs it too.
void TForm_BallonFileDialog::GetResult(TStringVector& Files, std::string& IcfText) const {
  // OK on the single-file page goes on to the file dialog, whatever was read before.
  Files = FPages->currentIndex() == pg_BallonFile ? TStringVector{} : FFiles;
  IcfText = BuildIcfText();
}

void TForm_BallonFileDialog::UpdateOkButton() {
  // OK is off only when reading is due and another page than the single-file page is shown.
  // Switching to that page therefore enables OK, and switching back disables it again until the
  // files are read.
  const bool Enabled = !(FNeedsReading && FPages->currentIndex() != pg_BallonFile);
  FOk->setEnabled(Enabled);
  if (!Enabled) FProgress->setValue(0);
}

void TForm_BallonFileDialog::SetNeedsReading() {
  FNeedsReading = true;
  UpdateOkButton();
}

// Takes the text from the editor, not from the file on disk, so unsaved edits apply to the trial
// reading and to the import alike.
std::string TForm_BallonFileDialog::BuildIcfText() const {
  return DesktopControlText(FIcfFileName, false, FEditor->toPlainText().toStdString());
}

// A blank editor means no control file and passes. Otherwise the problems found are thrown as one
// message, which Validate catches and shows.
void TForm_BallonFileDialog::CheckIcf() const {
  if (FEditor->toPlainText().trimmed().isEmpty()) return;
  const std::string Problems = DesktopControlTextProblems(BuildIcfText());
  if (!Problems.empty()) throw Exception(Problems);
}

// Brings the page with the faulty entry to the front before showing the message. The folder is
// checked first, so only one problem is reported at a time.
bool TForm_BallonFileDialog::Validate() {
  if (!FolderExists(TrimText(FRootFolder->text().toStdString()))) {
    FPages->setCurrentIndex(pg_FileWalker);
    ShowErrorMessage("Please, specify (root) folder of data-files");
    return false;
  }
  try {
    CheckIcf();
  } catch (const std::exception& E) {
    FPages->setCurrentIndex(pg_Icf);
    ShowErrorMessage(E.what());
    return false;
  }
  return true;
}

// Disabling pages and buttons matters because OnReadProgress processes events during reading:
// without it a click could start a second reading or change the inputs of the running one.
void TForm_BallonFileDialog::SetBusy(bool Busy) {
  FReading = Busy;
  FPages->setEnabled(!Busy);
  FButtons->setEnabled(!Busy);
  FLabelEsc->setVisible(Busy);
}

// Percent done, for example 1 of 3 files shows 33 and 2 of 3 shows 67; a total of 0 shows 0. The
// exception on Esc travels through the reader into the catch block of ReadFiles.
void TForm_BallonFileDialog::OnReadProgress(int64_t Total, int64_t Done) {
  FProgress->setValue(Total > 0 ? static_cast<int>(std::nearbyint(static_cast<double>(Done) * 100.0 /
                                                                   static_cast<double>(Total)))
                                : 0);
  QCoreApplication::processEvents();
  if (IsEscapePressed()) throw Exception(SProcessAborted);
}

void TForm_BallonFileDialog::ReadFiles() {
  // The old result is dropped before anything can fail, so an early return leaves OK disabled
  // rather than offering files from a previous reading. Settings are stored even if validation
  // then fails.
  FNeedsReading = true;
  FFiles.clear();
  WriteSettings();
  if (!Validate()) {
    UpdateOkButton();
    return;
  }
  const std::string Root = TrimText(FRootFolder->text().toStdString());
  const std::string Ext = NormalizeExtension(FExtension->text().toStdString());
  const std::string Text = BuildIcfText();
  SetBusy(true);
  // Waiting here keeps an Esc press from before the start from aborting the new reading at once.
  WaitEscapeReleased();
  BusyCursorOn();
  try {
    const TStringVector Names = FindBalloonFiles(Root, Ext, FCheckSubFolders->isChecked());
    // Filled before reading starts, because the reader needs full paths; the catch block empties
    // it again, so a failed or aborted reading leaves no partial list.
    for (const std::string& N : Names) FFiles.push_back(JoinPath(Root, N));
    std::vector<TCurveExtParamObj> Params;
    // Loops inside the import without a progress call of their own poll Esc too.
    const TProcessProgressEvent Poll = [](int32_t, bool& Abort) {
      if (IsEscapePressed()) Abort = true;
    };
    {
      // The inner block limits the Esc polling to the reading itself; it has ended before the grid
      // is filled.
      TAbortScope Scope(Poll);
      ReadBalloonFiles(FFiles, Text, Params,
                       [this](int64_t Total, int64_t Done) { OnReadProgress(Total, Done); });
    }
    FillGrid(Root, Names, Params);
    // Finding no files is not an error, but FNeedsReading stays true and OK stays disabled.
    if (!Names.empty()) FNeedsReading = false;
  } catch (const std::exception& E) {
    FFiles.clear();
    BusyCursorOff();
    // Done while FReading is still true, so reject ignores the Esc press that aborted the reading;
    // after SetBusy(false) the same key would close the dialog.
    WaitEscapeReleased();
    SetBusy(false);
    UpdateOkButton();
    ShowErrorMessage(E.what());
    return;
  }
  BusyCursorOff();
  WaitEscapeReleased();
  SetBusy(false);
  UpdateOkButton();
}

void TForm_BallonFileDialog::FillGrid(const std::string& Root, const TStringVector& Names,
                                      const std::vector<TCurveExtParamObj>& Params) {
  auto cell = [](const std::string& S) { return new QTableWidgetItem(Q(S)); };
  // Removes the cells but keeps headers and row count, so each branch below sets the row count
  // itself.
  FGrid->clearContents();
  if (!Params.empty()) {
    // One row per value set, not per file: two files with three sets each fill six rows, numbered
    // 1 to 6. The grid takes ownership of the items.
    FGrid->setRowCount(static_cast<int>(Params.size()));
    for (size_t r = 0; r < Params.size(); ++r) {
      const TCurveExtParamObj& P = Params[r];
      const std::string Coords = FormatCurveParam(0, P.Params) + ", " + FormatCurveParam(1, P.Params) + ", " +
                                 FormatCurveParam(2, P.Params);
      FGrid->setItem(static_cast<int>(r), 0, cell(std::to_string(r + 1)));
      FGrid->setItem(static_cast<int>(r), 1, cell(RelativeToFolder(Root, P.FileName)));
      FGrid->setItem(static_cast<int>(r), 2, cell(Coords));
    }
  } else if (!Names.empty()) {
    // Files were found but gave no parameters: list the names and leave the coordinates blank.
    FGrid->setRowCount(static_cast<int>(Names.size()));
    for (size_t r = 0; r < Names.size(); ++r) {
      FGrid->setItem(static_cast<int>(r), 0, cell(std::to_string(r + 1)));
      FGrid->setItem(static_cast<int>(r), 1, cell(Names[r]));
    }
  } else {
    FGrid->setRowCount(1);
  }
}

void TForm_BallonFileDialog::accept() {
  // Accepting can be triggered by other ways than a click on OK, so the button state is checked
  // again here.
  if (FReading || !FOk->isEnabled()) return;
  // Validated again because the folder may have disappeared since the reading. The single-file
  // page uses no folder and skips this.
  if (FPages->currentIndex() != pg_BallonFile && !Validate()) return;
  TForm_HelpBase::accept();
}

void TForm_BallonFileDialog::reject() {
  // While reading, Esc aborts the reading and does not close the dialog.
  if (FReading) return;
  TForm_HelpBase::reject();
}

void TForm_BallonFileDialog::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  // Fixed widths for number and file name are set again at each resize; the coordinates column
  // takes the remaining width.
  FGrid->setColumnWidth(0, 60);
  FGrid->setColumnWidth(1, 200);
  FGrid->horizontalHeader()->setStretchLastSection(true);
}

// ---------------------------------------------------------------- control file

void TForm_BallonFileDialog::SetModified(bool Value) {
  FModified = Value;
  FLabelModified->setVisible(Value);
  // Only a change to modified makes reading due. Clearing the flag, as after a save, leaves a
  // finished reading valid because the text itself is unchanged.
  if (Value) SetNeedsReading();
}

// Updates name, label and recent list together, but neither loads the file nor touches the
// modified flag. An empty name stands for a new, unsaved text and is not added to the recent list.
void TForm_BallonFileDialog::SetIcfFileName(const std::string& Name) {
  FIcfFileName = Name;
  if (!Name.empty()) {
    FLabelIcfName->setText(Q(ShortenPath(Name)));
    FRecent->AddRecentFile1(Name, Name);
  } else {
    FLabelIcfName->setText(QString());
  }
  FLabelIcfName->setToolTip(Q(Name));
}

// To be asked before the editor text is replaced. Cancel returns false; Yes returns the result of
// SaveIcf, so cancelling the file dialog of an unnamed text also keeps the edits; No returns true
// and lets them go.
bool TForm_BallonFileDialog::CanDiscard() {
  if (!FModified) return true;
  const int R = AskSaveChangesWithTitle(FIcfFileName, windowTitle().toStdString());
  if (R == platform::mbCancel) return false;
  if (R == platform::mbYes) return SaveIcf();
  return true;
}

void TForm_BallonFileDialog::NewIcf() {
  // Clearing marks the text as modified through textChanged, hence SetModified(false) comes after
  // it.
  FEditor->clear();
  SetIcfFileName("");
  SetModified(false);
  SetNeedsReading();
}

std::string TForm_BallonFileDialog::IcfStartFolder() const {
  if (!FIcfFileName.empty()) return ExtractFilePath(FIcfFileName);
  return TrimText(FRootFolder->text().toStdString());
}

// Does not ask about unsaved edits; callers go through CanDiscard first. False means the user
// cancelled, while a load failure throws.
bool TForm_BallonFileDialog::OpenIcf() {
  std::string Name;
  if (!ExecuteFileDialog(false, IcfFilter, IcfStartFolder(), "", Name)) return false;
  LoadIcf(Name);
  return true;
}

void TForm_BallonFileDialog::LoadIcf(const std::string& FileName) {
  // Read first: a file that cannot be read leaves the editor as it was.
  FEditor->setPlainText(ReadControlFileText(FileName));
  SetIcfFileName(FileName);
  SetModified(false);
  SetNeedsReading();
}

// NewFileName tells the recent menu what becomes of the entry: unchanged keeps it, empty removes
// it. Errors are shown here and turned into false.
bool TForm_BallonFileDialog::OpenRecentIcf(const std::string& OrgFileName, std::string& NewFileName) {
  NewFileName = OrgFileName;
  // Unsaved edits are not dropped without asking.
  if (!CanDiscard()) return false;
  try {
    if (FileExists(OrgFileName)) {
      LoadIcf(OrgFileName);
      return true;
    }
    NewFileName.clear();  // the entry of a file that is gone goes
    // Offers the file dialog in place of the lost file; the result is true even if the user
    // cancels it.
    OpenIcf();
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
    return false;
  }
  return true;
}

bool TForm_BallonFileDialog::SaveIcf() {
  if (FIcfFileName.empty()) return SaveIcfAs();
  // If saving throws, the modified flag stays set and the edits still count as unsaved.
  SaveControlFileText(FIcfFileName, FEditor->toPlainText());
  SetModified(false);
  return true;
}

// SaveIcf and SaveIcfAs call each other, but this ends: SaveIcfAs calls back only with a name that
// is not empty.
bool TForm_BallonFileDialog::SaveIcfAs() {
  std::string Start;
  if (!FIcfFileName.empty())
    Start = ExtractFilePath(FIcfFileName);
  else
    ReadImportCtrlDir(true, Start);
  std::string Name;
  if (!ExecuteFileDialog(true, IcfFilter, Start, "keli", Name)) return false;
  // The folder part is cut off first so that a dot in a folder name does not count as an
  // extension. A name such as setup becomes setup.keli, while setup.txt stays.
  if (ExtractFileExtNoDot(ExtractFileName(Name)).empty()) Name += ".keli";
  const std::string Old = FIcfFileName;
  // SaveIcf writes to FIcfFileName, so the new name is set for the attempt and put back if it
  // fails. Label and recent list change only after the file is written.
  FIcfFileName = Name;
  try {
    SaveIcf();
  } catch (...) {
    FIcfFileName = Old;
    throw;
  }
  SetIcfFileName(Name);
  return true;
}

void TForm_BallonFileDialog::BrowseRootFolder() {
  std::string Folder = TrimText(FRootFolder->text().toStdString());
  if (!ExecuteFolderDialog(Folder)) return;
  // Set before the control file is offered, so the folder stays chosen even if the user declines
  // or cancels below. The change itself makes reading due.
  FRootFolder->setText(Q(Folder));
  TStringVector Found;
  FindFilesWithExt(Folder, "", "keli", Found);
  // The offer is made only when the folder holds exactly one control file; with none or several
  // there is no clear choice.
  if (Found.size() != 1) return;
  const std::string Name = JoinPath(Folder, Found.front());
  if (!ConfirmOkCancel("Do you want to load found ICF-file as well?\r\n  " + Name)) return;
  if (!CanDiscard()) return;
  LoadIcf(Name);
}

void TForm_BallonFileDialog::GetExtensionExample() {
  std::string Start = TrimText(FRootFolder->text().toStdString());
  if (Start.empty()) Start = GetMyDocumentsPath();
  std::string Name;
  if (!ExecuteFileDialog(false, "Any files (*.*)|*", Start, "", Name)) return;
  // Only the extension of the chosen file is used: picking run1.dat enters dat. The folder field
  // is left alone.
  FExtension->setText(Q(ExtractFileExtNoDot(Name)));
}

// Returns false on cancel or an empty selection and leaves FileName untouched then. Opening
// demands an existing file, saving accepts a new name. The filter arrives in the form
// description|pattern and is converted to Qt's list.
bool TForm_BallonFileDialog::ExecuteFileDialog(bool Save, const std::string& Filter, const std::string& InitialFolder,
                                               const std::string& DefaultExt, std::string& FileName) {
  QFileDialog D(this);
  D.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  D.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  D.setNameFilters(QtFileFilter(Filter).split(";;"));
  if (!InitialFolder.empty()) D.setDirectory(Q(InitialFolder));
  if (!DefaultExt.empty()) D.setDefaultSuffix(Q(DefaultExt));
  if (RunModal(D) != QDialog::Accepted) return false;
  const QStringList Files = D.selectedFiles();
  if (Files.isEmpty() || Files.first().isEmpty()) return false;
  FileName = Files.first().toStdString();
  return true;
}

bool TForm_BallonFileDialog::ExecuteFolderDialog(std::string& Folder) { return SelectFolder(this, Folder); }

// Returns 0 if cancelled, 1 if accepted on the single-file page, where Files is empty and the
// caller goes on to a file dialog, and 2 if Files holds the files read. Both outputs are cleared
// first, so after a cancel they are empty.
int32_t ExecuteBallonFileDialog(QWidget* Owner, TStringVector& Files, std::string& IcfText) {
  Files.clear();
  IcfText.clear();
  TForm_BallonFileDialog D(Owner);
  D.Init();
  if (RunModal(D) != QDialog::Accepted) return 0;
  D.GetResult(Files, IcfText);
  return Files.empty() ? 1 : 2;
}

}  // namespace kelo
