/*
 * Runs the desktop control-file editor and the text helpers it shares with other control-text
 * editors. One window at a time is registered in GEditor; the main window's entry points reach it
 * through that pointer. The first show fills the text from the template or the last file, and from
 * then on menu, buttons, drops and recent entries load or save through LoadFile and SaveToFile,
 * which keep text, name and modified flag in step. Commands that replace the text must ask
 * QuerySave first, because the loading methods themselves do not. When an import starts,
 * GetDesktopICFText checks the current text, saved or not, and hands it over.
 */
#include "transfer/ui/ctrl_editor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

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
#include "transfer/core/vocabulary.h"
#include "transfer/ui/ctrl_styler.h"

namespace kelo {

namespace {

// Set by the constructor and cleared when a close is accepted or the editor is destroyed. Whoever
// clears it first checks that it still points to itself, since a newer editor may have taken the
// place.
TForm_ImportCtrl* GEditor = nullptr;

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Brings folder names to one form for comparing and storing: "C:\Data\" becomes "C:/Data". The
// size test keeps a lone "/" as the root folder instead of emptying it.
std::string FolderWithoutDelimiter(std::string Folder) {
  Folder = BackslashesToSlashes(Folder);
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Folder;
}

bool SameTextAscii(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  // std::tolower is undefined for negative values, so each byte goes through unsigned char first.
  for (size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

// Trims blanks and line breaks at both ends.
std::string TrimBlanksAndBreaks(const std::string& S) {
  // Everything up to the space character counts as blank, which includes tabs, CR and LF. The
  // unsigned comparison keeps UTF-8 bytes from 0x80 up, which would be negative in a signed char
  // and be trimmed. A text of blanks alone ends with b equal to e and gives an empty string.
  size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

// Key is the number GetImportCtrlKeyword turns into the written keyword; Value is the plain
// default, which TemplateLines quotes when it is not empty.
struct TTemplateKey {
  int32_t Key;
  const char* Value;
};
struct TTemplateSection {
  const char* Name;
  std::vector<TTemplateKey> Keys;
};

// The order of sections and keys here is the order of the lines in a new text. The table is built
// on the first call and shared afterwards, so the returned reference stays valid for the program
// run.
const std::vector<TTemplateSection>& TemplateSections() {
  static const std::vector<TTemplateSection> S = {
      {"Annotation", {{wk_SourceDesc, "KELO_ImportControlFile"}, {wk_Author, ""}, {wk_Comment1, ""}, {wk_Comment2, ""}}},
      {"ICF Specific",
       {{wk_Extension, "*"}, {wk_Specifier, ""}, {wk_Line, "1"}, {wk_StartLine, ""}, {wk_LastLine, ""},
        {wk_LastLineModus, ""}}},
      {"General Control",
       {{wk_StartString_Absc, ""}, {wk_EndString_Absc, ""}, {wk_StartString_Data, ""}, {wk_EndString_Data, ""},
        {wk_SkipFirstRow, "false"}, {wk_SkipFirstColumn, "false"}, {wk_SingleColDataType, ""},
        {wk_MatLab_DatasetDesc, ""}, {wk_WantsDialog, "false"}, {wk_WantsParameterDialog, "false"}}},
      {"Pre-Scaling",
       {{wk_Data_xScale, ""}, {wk_Data_xShift, ""}, {wk_Data_vScale, ""}, {wk_Data_vShift, ""}, {wk_Data_Phase_t, ""},
        {wk_Data_Phase_x, ""}, {wk_Data_Phase_Angle, ""}, {wk_Data_Conjugate, "false"}}},
      {"Data Conversion",
       {{wk_Data_Format, ""}, {wk_Data_LevelType, "Peak"}, {wk_Data_LevelRef, ""}, {wk_Data_Domain, "Other"},
        {wk_Data_IsContPhase, "false"}, {wk_Data_Phase_AngularFormat, "degree"}, {wk_Data_AbscUnit, ""},
        {wk_Data_BaseUnit, ""}, {wk_Data_Legend, ""}}},
      {"Processing", {{wk_Proc_Formula, ""}}},
      {"Post-Scaling",
       {{wk_Scaling_x, ""}, {wk_Scaling_xShift, ""}, {wk_Scaling_y, ""}, {wk_Scaling_yShift, ""}, {wk_Scaling_v, ""},
        {wk_Scaling_vdB, ""}, {wk_Scaling_vShift, ""}, {wk_Scaling_Phase_t, ""}, {wk_Scaling_Phase_x, ""},
        {wk_Scaling_Phase_Angle, ""}, {wk_Scaling_Conjugate, "false"}}},
      {"Parameters",
       {{wk_Param_Coord_x1, ""}, {wk_Param_Coord_x2, ""}, {wk_Param_Coord_x3, ""}, {wk_Param_Drv, ""},
        {wk_Param_Param, ""}, {wk_Param_Coord_Type, "Cartesian"}, {wk_Param_Coord_Top, ""},
        {wk_Param_Coord_Front, ""}, {wk_Param_Coord_AngularFormat, "degree"}, {wk_Param_DrvIsRms, "false"}}},
      {"Graph View",
       {{wk_Graph_Type, "Cartesian"}, {wk_Graph_Caption, ""}, {wk_Graph_Info, ""}, {wk_Graph_xAxis_Units, ""},
        {wk_Graph_xAxis_Legend, ""}, {wk_Graph_xAxis_Range, ""}, {wk_Graph_xAxis_Type, "Linear"},
        {wk_Graph_yAxis_Units, ""}, {wk_Graph_yAxis_Legend, ""}, {wk_Graph_yAxis_Range, ""},
        {wk_Graph_yAxis_Type, "Linear"}, {wk_Graph_zAxis_Units, ""}, {wk_Graph_zAxis_Legend, ""},
        {wk_Graph_zAxis_Range, ""}, {wk_Graph_zAxis_Type, "Linear"}, {wk_Graph_BodeType, "Real"},
        {wk_Graph_Param_AsYAxis, "x1"}}},
  };
  return S;
}

}  // namespace

bool FileExists(const std::string& FileName) {
  // With an error code the test answers false for a path that cannot be examined instead of
  // raising. A folder is not a regular file and gives false too.
  std::error_code Ec;
  return !FileName.empty() && std::filesystem::is_regular_file(FileName, Ec);
}

std::string DesktopControlText(const std::string& IcfFileName, bool CheckWithLinkFilter, const std::string& EditorText) {
  // For no file name, an unchecked filter and the text "\n A=1 \n", the result is the quoted
  // "(unknown file)" line, a blank line, the filter line with false, and "A=1". Line breaks inside
  // EditorText stay as they were passed.
  const std::string Name = IcfFileName.empty() ? "(unknown file)" : IcfFileName;
  return GetImportCtrlKeyword(wk_ICF_Filename) + "=" + QuoteValueText(Name, 0) + "\r\n\r\n" +
         GetImportCtrlKeyword(wk_DesktopCheckWithLinkFilter) + "=" + (CheckWithLinkFilter ? "true" : "false") +
         "\r\n" + TrimBlanksAndBreaks(EditorText);
}

std::string DesktopControlTextProblems(const std::string& ControlText) {
  // Messages of a usable collection are dropped, so callers can take an empty result as the sign
  // that the text is usable.
  const auto Files = TWekImportCtrlFiles::CreateDesktop(ControlText);
  std::string Msg;
  if (!Files->IsUsable())
    for (const std::string& M : Files->Messages) AppendWithSeparator(Msg, M, "\n");
  // A collection that is not usable always says why.
  if (!Files->IsUsable() && Msg.empty()) Msg = "The import control text is not valid.";
  return Msg;
}

QString ReadControlFileText(const std::string& FileName) {
  // The size is tested before loading so that a huge file is never pulled into memory. If the size
  // cannot be found, the test is skipped and the load below has to deal with the file.
  std::error_code Ec;
  const auto Size = std::filesystem::file_size(FileName, Ec);
  if (!Ec && Size > static_cast<uintmax_t>(MaxCtrlFileSize))
    throw Exception("The file is too large for an import control file: " + FileName);
  // The scratch memo keeps the visible editor untouched until the whole text is there, and gives
  // back plain "\n" line breaks. Being a widget, it ties this function to the GUI thread.
  QPlainTextEdit Scratch;
  LoadMemoFromFile(&Scratch, FileName);
  return Scratch.toPlainText();
}

void SaveControlFileText(const std::string& FileName, const QString& Text) {
  std::string Bytes;
  // The text uses "\n" between lines, and the last line gets its CR LF as well: "A\nB" is written
  // as "A\r\nB\r\n". The bytes are UTF-8.
  for (const QString& Line : Text.split('\n')) {
    Bytes += Line.toStdString();
    Bytes += "\r\n";
  }
  SaveFileSafely(FileName, Bytes);
}

QString QtFileFilter(const std::string& Filter) {
  // "Name (*.a)|*.a|Other (*.b)|*.b": the names carry their patterns already.
  const TStringVector Parts = [&] {
    TStringVector P;
    size_t s = 0;
    // The loop runs one step past the last character so that the part after the final bar is
    // stored too.
    for (size_t i = 0; i <= Filter.size(); ++i)
      if (i == Filter.size() || Filter[i] == '|') {
        P.push_back(Filter.substr(s, i - s));
        s = i + 1;
      }
    return P;
  }();
  QStringList Names;
  // Even parts are names and odd parts are patterns. "ICFs (*.keli)|*.keli|ICFs (*.txt)|*.txt"
  // becomes "ICFs (*.keli);;ICFs (*.txt)", as Qt reads the pattern from the parentheses.
  for (size_t i = 0; i < Parts.size(); i += 2) Names << Q(Parts[i]);
  return Names.join(";;");
}

TForm_ImportCtrl* ImportCtrlEditor() { return GEditor; }

// Qt::Window gives the editor a window of its own although Owner is its parent and destroys it.
// Only the controls and their connections are made here; recent lists, template and last file wait
// for the first show.
TForm_ImportCtrl::TForm_ImportCtrl(QWidget* Owner) : QWidget(Owner, Qt::Window) {
  GEditor = this;
  setWindowTitle(Caption);
  // Showing the editor must not take the keyboard focus from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(640, 620);

  auto* Top = new QVBoxLayout(this);
  FLabelHint = new QLabel(
      "While this editor is open, its text controls every data import started from the main window; "
      "the automatic ICFs of folders are not used.",
      this);
  FLabelHint->setWordWrap(true);
  Top->addWidget(FLabelHint);

  auto* NameRow = new QHBoxLayout;
  NameRow->addWidget(new QLabel("File:", this));
  FLabelFileName = new QLabel(this);
  NameRow->addWidget(FLabelFileName, 1);
  Top->addLayout(NameRow);

  auto* Buttons = new QHBoxLayout;
  FButtonOpen = new QToolButton(this);
  FButtonOpen->setText("&Open...");
  FButtonOpen->setPopupMode(QToolButton::MenuButtonPopup);
  FButtonOpen->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FPopupRecent = new QMenu(FButtonOpen);
  FButtonOpen->setMenu(FPopupRecent);
  FButtonMenu = new QPushButton("&Menu", this);
  FButtonSave = new QPushButton("Save", this);
  FCheckLinkFilter = new QCheckBox("Check &with Link-Filter", this);
  FCheckLinkFilter->setChecked(false);
  Buttons->addWidget(FButtonOpen);
  Buttons->addWidget(FButtonMenu);
  Buttons->addWidget(FButtonSave);
  Buttons->addSpacing(12);
  Buttons->addWidget(FCheckLinkFilter);
  Buttons->addStretch(1);
  Top->addLayout(Buttons);

  FEditor = new TIcfMemo(this);
  Top->addWidget(FEditor, 1);

  auto* Bottom = new QHBoxLayout;
  auto* Status = new QStatusBar(this);
  Status->setSizeGripEnabled(false);
  FFieldStatus = new QLabel(this);
  FFieldStatus->setMinimumWidth(40);
  FStatusLineNo = new QLabel(this);
  FStatusLineNo->setMinimumWidth(70);
  FStatusText = new QLabel(this);
  Status->addWidget(FFieldStatus);
  Status->addWidget(FStatusLineNo);
  Status->addWidget(FStatusText, 1);
  Bottom->addWidget(Status, 1);
  FButtonCancel = new QPushButton("Cancel", this);
  FButtonHelp = new QPushButton("&Help", this);
  Bottom->addWidget(FButtonCancel);
  Bottom->addWidget(FButtonHelp);
  Top->addLayout(Bottom);

  FPopupFile = new QMenu(this);
  FPopupFile->addAction("&New", this, [this] {
    Guarded([this] {
      if (!QuerySave()) return;
      // Filling the template marks the document as modified, so the flag is reset last. Clearing
      // the name makes the next Save ask for a file.
      NewTemplate();
      SetFileName("");
      SetModified(false);
    });
  });
  FPopupFile->addAction("&Open...", this, [this] { Guarded([this] { if (QuerySave()) OpenFileDialog(false); }); });
  FPopupFile->addAction("Open (Auto G&lobal ICF)", this,
                        [this] { Guarded([this] { if (QuerySave()) OpenFileDialog(true); }); });
  FPopupFile->addSeparator();
  FPopupFile->addAction("&Save", this, [this] { Guarded([this] { Save(); }); });
  FPopupFile->addAction("Save &as (Desktop ICF)...", this, [this] { Guarded([this] { SaveDialog(icfk_Desktop); }); });
  FPopupFile->addAction("Save as (Auto &Folder ICF)", this,
                        [this] { Guarded([this] { SaveDialog(icfk_AutoFolder); }); });
  FPopupFile->addAction("Save as (Auto &Global ICF)", this,
                        [this] { Guarded([this] { SaveDialog(icfk_AutoGlobal); }); });

  // The memo's own menu, with the keys of the other clipboard shortcuts as separate entries.
  FPopupEditor = new QMenu(this);
  // An entry with Keys is also added to the memo itself, since its shortcut is bound to the widget
  // that holds the action. Entries without Keys are plain menu commands.
  auto editAction = [this](const char* Caption, QKeySequence Keys, auto Slot) {
    QAction* A = FPopupEditor->addAction(Caption, FEditor, Slot);
    if (!Keys.isEmpty()) {
      A->setShortcut(Keys);
      A->setShortcutContext(Qt::WidgetShortcut);
      FEditor->addAction(A);
    }
    return A;
  };
  QAction* Undo = editAction("&Undo", QKeySequence(), &QPlainTextEdit::undo);
  FPopupEditor->addSeparator();
  QAction* Copy = editAction("&Copy", QKeySequence(), &QPlainTextEdit::copy);
  QAction* Copy2 = editAction("Copy(Ctrl+Ins)", QKeySequence(Qt::CTRL | Qt::Key_Insert), &QPlainTextEdit::copy);
  QAction* Cut = editAction("Cu&t", QKeySequence(), &QPlainTextEdit::cut);
  QAction* Cut2 = editAction("Cut (Ctrl+Del)", QKeySequence(Qt::CTRL | Qt::Key_Delete), &QPlainTextEdit::cut);
  editAction("&Paste", QKeySequence(), &QPlainTextEdit::paste);
  editAction("Paste (Shift+Ins)", QKeySequence(Qt::SHIFT | Qt::Key_Insert), &QPlainTextEdit::paste);
  // textCursor() returns a copy, but removing through it changes the shared document, so the
  // cursor need not be set back.
  QAction* Del = FPopupEditor->addAction("&Delete", FEditor, [this] { FEditor->textCursor().removeSelectedText(); });
  FPopupEditor->addSeparator();
  editAction("Select al&l", QKeySequence(), &QPlainTextEdit::selectAll);
  // Replaces the memo's built-in context menu: Qt now emits the request signal handled below.
  FEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FEditor, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& P) {
    const bool Sel = FEditor->textCursor().hasSelection();
    // The states are worked out just before the menu opens. The position of a scroll area's
    // request is in viewport coordinates, hence the mapping through the viewport.
    Undo->setEnabled(FEditor->document()->isUndoAvailable());
    for (QAction* A : {Copy, Copy2, Cut, Cut2, Del}) A->setEnabled(Sel);
    FPopupEditor->popup(FEditor->viewport()->mapToGlobal(P));
  });

  FRecent = new TQFileRecentMenu2(this, "Wek_ICFFiles");
  FRecent->SetPopupMenu(FPopupRecent);
  // Both recent lists share one handler, because OpenRecentFile works from the file name alone and
  // need not know the list.
  FRecent->OnFileOpen1 = [this](void*, const std::string& Org, std::string& New) { return OpenRecentFile(Org, New); };
  FRecent->OnFileOpen2 = FRecent->OnFileOpen1;

  connect(FButtonOpen, &QToolButton::clicked, this, [this] { Guarded([this] { if (QuerySave()) OpenFileDialog(false); }); });
  connect(FButtonMenu, &QPushButton::clicked, this,
          [this] { FPopupFile->popup(FButtonMenu->mapToGlobal(QPoint(0, FButtonMenu->height()))); });
  connect(FButtonSave, &QPushButton::clicked, this, [this] { Guarded([this] { Save(); }); });
  connect(FButtonCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(FButtonHelp, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  connect(FEditor->document(), &QTextDocument::modificationChanged, this,
          [this](bool M) { FFieldStatus->setText(M ? "MOD" : ""); });
  connect(FEditor, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateCaret(); });
  // A dropped file joins the recent list, but its name is not stored as the one OpenLastFile loads
  // at the next start.
  FEditor->OnFileDropped = [this](const std::string& Name) {
    Guarded([&] {
      if (!QuerySave()) return;
      LoadFile(Name);
      AddRecent(Name);
    });
  };
  FEditor->setFocus();
  // The cursor signal comes only when the caret moves, so the first "1 : 1" has to be written by
  // hand.
  UpdateCaret();
}

TForm_ImportCtrl::~TForm_ImportCtrl() {
  // A closed editor is destroyed later, when a new one may already be registered; that one must
  // stay.
  if (GEditor == this) GEditor = nullptr;
}

// Exceptions must not travel through Qt's signal and event code, so commands connected to buttons
// and menus end here. The command's own result is dropped, which lets the lambdas ignore a
// cancelled dialog.
template <class F>
void TForm_ImportCtrl::Guarded(F&& Command) {
  try {
    Command();
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
  }
}

void TForm_ImportCtrl::showEvent(QShowEvent* E) {
  QWidget::showEvent(E);
  // Later shows, such as after hiding, must not run this again, as the template would replace the
  // user's text.
  if (!FInitialised) {
    FInitialised = true;
    Initialise();
  }
}

void TForm_ImportCtrl::Initialise() {
  // Set here too, so that a direct call before the first show keeps showEvent from initialising a
  // second time.
  FInitialised = true;
  try {
    FRecent->LoadFromIni(*OpenUserIniFile());
    ReadGlobalFolder();
    // The template goes in first, so it remains when there is no last file or that file cannot be
    // read.
    NewTemplate();
    OpenLastFile();
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
  }
  // Stands after the try block so that the template does not count as a user's change even when a
  // step failed.
  SetModified(false);
}

void TForm_ImportCtrl::ReadGlobalFolder() {
  ReadImportCtrlDir(false, FGlobalFolder);
  // The status text depends on the folder just read, so it must be worked out again.
  UpdateStatus();
}

std::vector<std::string> TForm_ImportCtrl::TemplateLines() {
  const std::string Stars = "; " + std::string(59, '*');
  std::vector<std::string> L = {Stars, "; *", "; * Tumlex - Import Control File", "; *", Stars, " "};
  const auto& Sections = TemplateSections();
  for (size_t s = 0; s < Sections.size(); ++s) {
    L.push_back(std::string("; ") + Sections[s].Name);
    for (const TTemplateKey& K : Sections[s].Keys) {
      const std::string V = K.Value;
      // A key without a default is written as the bare keyword and "=", not as a quoted empty
      // value.
      L.push_back(GetImportCtrlKeyword(K.Key) + "=" + (V.empty() ? V : QuoteValueText(V, 0)));
    }
    L.push_back(" ");
  }
  L.push_back(" ");
  return L;
}

void TForm_ImportCtrl::NewTemplate() {
  std::string Text;
  for (const std::string& Line : TemplateLines()) {
    if (!Text.empty()) Text += '\n';
    Text += Line;
  }
  // One change for the whole template (one undo step).
  QTextCursor C(FEditor->document());
  // The selection makes the insertion replace the old text. The document counts as modified
  // afterwards, and the callers reset the flag when the text is to be a fresh start.
  C.beginEditBlock();
  C.select(QTextCursor::Document);
  C.insertText(Q(Text));
  C.endEditBlock();
}

std::string TForm_ImportCtrl::GetControlText() const {
  return DesktopControlText(FFileName, FCheckLinkFilter->isChecked(), FEditor->toPlainText().toStdString());
}

bool TForm_ImportCtrl::CheckSyntax() {
  if (FEditor->document()->isEmpty()) return false;
  // Reading the text can raise as well as report problems. Both end in an error box and false, so
  // callers need no handling of their own.
  try {
    const std::string Problems = DesktopControlTextProblems(GetControlText());
    if (!Problems.empty()) {
      ShowErrorMessage(Problems);
      return false;
    }
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
    return false;
  }
  return true;
}

bool TForm_ImportCtrl::QuerySave() {
  if (!Modified()) return true;
  const int R = AskSaveChangesWithTitle(FFileName, Caption);
  if (R == platform::mbYes) {
    try {
      // Save answers false when its file dialog is cancelled, so that also stops the action that
      // would have dropped the text. A failed save does the same below.
      return Save();
    } catch (const std::exception& E) {
      ShowErrorMessage(E.what());
      return false;
    }
  }
  // Any answer other than Yes or No means the text has to stay.
  return R == platform::mbNo;
}

void TForm_ImportCtrl::LoadFile(const std::string& FileName) {
  // Read first: a file that cannot be read leaves text and name as they were.
  const QString Text = ReadControlFileText(FileName);
  // The template is an edit step of its own, so undoing the load first brings the template back.
  NewTemplate();
  QTextCursor C(FEditor->document());
  C.beginEditBlock();
  C.select(QTextCursor::Document);
  C.insertText(Text);
  C.endEditBlock();
  SetFileName(FileName);
  // Has to follow the insertions above, which mark the document as modified.
  SetModified(false);
}

void TForm_ImportCtrl::OpenLastFile() {
  std::string Name;
  ReadImportCtrlFilename(Name);
  // A stored file that no longer exists is passed over without a message, and the text stays as it
  // is.
  if (!Name.empty() && FileExists(Name)) LoadFile(Name);
}

bool TForm_ImportCtrl::ExecuteFileDialog(const TIcfFileDialogRequest& Request, std::string& FileName) {
  QFileDialog D(this);
  D.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  D.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList Filters = QtFileFilter(FileFilter).split(";;");
  D.setNameFilters(Filters);
  // FilterIndex counts from 1, as in the request: 2 selects Filters[1], the automatic files. An
  // index outside the list leaves the dialog's own choice.
  if (Request.FilterIndex >= 1 && Request.FilterIndex <= Filters.size()) D.selectNameFilter(Filters[Request.FilterIndex - 1]);
  if (!Request.InitialFolder.empty()) D.setDirectory(Q(Request.InitialFolder));
  if (!Request.DefaultExt.empty()) D.setDefaultSuffix(Q(Request.DefaultExt));
  if (RunModal(D) != QDialog::Accepted) return false;
  const QStringList Files = D.selectedFiles();
  if (Files.isEmpty() || Files.first().isEmpty()) return false;
  FileName = Files.first().toStdString();
  return true;
}

void TForm_ImportCtrl::AddRecent(const std::string& FileName) {
  // The first list holds automatic files, the second all others.
  if (IsAutomaticICFFile(FileName))
    FRecent->AddRecentFile1(FileName, FileName);
  else
    FRecent->AddRecentFile2(FileName, FileName);
}

bool TForm_ImportCtrl::OpenFileDialog(bool Global) {
  TIcfFileDialogRequest R;
  if (Global) {
    R.FilterIndex = 2;
    ReadImportCtrlDir(true, R.InitialFolder);
  } else {
    // Offers the kind of the file now open: with "Front.keli" loaded the automatic filter is
    // preselected, with no file the desktop one.
    R.FilterIndex = IsAutomaticICFFile(FFileName) ? 2 : 1;
    ReadImportCtrlDirRecent(R.InitialFolder);
  }
  std::string Name;
  if (!ExecuteFileDialog(R, Name)) return false;
  // Loading comes first because it raises for an unreadable file; neither the recent list nor the
  // settings then take up its name.
  LoadFile(Name);
  AddRecent(Name);
  WriteImportCtrlFilename(Name);
  // Visits to the global folder are not remembered, so the ordinary dialogs keep starting in the
  // user's last folder.
  if (!Global) WriteImportCtrlDirRecent(FolderWithoutDelimiter(ExtractFilePath(Name)));
  return true;
}

bool TForm_ImportCtrl::OpenRecentFile(const std::string& OrgFileName, std::string& NewFileName) {
  // The text in the editor is not dropped without asking.
  if (!QuerySave()) {
    NewFileName = OrgFileName;
    return false;
  }
  // Errors are handled here because the recent menu calls this method without going through
  // Guarded. NewFileName tells the menu what becomes of the entry: the same name keeps it.
  try {
    if (FileExists(OrgFileName)) {
      LoadFile(OrgFileName);
      NewFileName = OrgFileName;
      WriteImportCtrlFilename(OrgFileName);
      return true;
    }
    // A file that is gone: its entry goes; the dialog offers another (and lists it itself).
    NewFileName.clear();
    OpenFileDialog(false);
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
    // Undoes the clearing above when the load from the dialog failed, so the entry is kept.
    NewFileName = OrgFileName;
    return false;
  }
  return true;
}

bool TForm_ImportCtrl::Save() {
  // Without a name the text is saved as a desktop file. False means that the dialog was cancelled;
  // a failed write raises instead.
  if (FFileName.empty()) return SaveDialog(icfk_Desktop);
  SaveToFile(FFileName);
  return true;
}

bool TForm_ImportCtrl::SaveDialog(int32_t Kind) {
  TIcfFileDialogRequest R;
  R.Save = true;
  // The two automatic kinds share filter and extension. They differ in the start folder and in
  // whether the chosen folder is remembered afterwards.
  if (Kind == icfk_AutoGlobal)
    ReadImportCtrlDir(true, R.InitialFolder);
  else
    ReadImportCtrlDirRecent(R.InitialFolder);
  R.FilterIndex = Kind == icfk_Desktop ? 1 : 2;
  R.DefaultExt = Kind == icfk_Desktop ? "txt" : "keli";
  std::string Name;
  if (!ExecuteFileDialog(R, Name)) return false;
  // Covers a name that comes back without an extension: "Front" becomes "Front.txt" for a desktop
  // file and "Front.keli" for an automatic one, while "Front.dat" stays.
  if (ExtractFileExtNoDot(ExtractFileName(Name)).empty()) Name += "." + R.DefaultExt;
  SaveToFile(Name);
  WriteImportCtrlFilename(Name);
  if (Kind != icfk_AutoGlobal) WriteImportCtrlDirRecent(FolderWithoutDelimiter(ExtractFilePath(Name)));
  return true;
}

void TForm_ImportCtrl::SaveToFile(const std::string& FileName) {
  // Writing comes first: if it raises, name, recent list and modified flag stay as they were and
  // the text still counts as unsaved.
  SaveControlFileText(FileName, FEditor->toPlainText());
  SetFileName(FileName);
  AddRecent(FileName);
  SetModified(false);
}

void TForm_ImportCtrl::SetFileName(const std::string& Name) {
  FFileName = Name;
  FLabelFileName->setText(Name.empty() ? QString() : Q(ShortenPath(Name)));
  FLabelFileName->setToolTip(Q(Name));
  UpdateStatus();
}

bool TForm_ImportCtrl::Modified() const { return FEditor->document()->isModified(); }

void TForm_ImportCtrl::SetModified(bool Value) {
  FEditor->document()->setModified(Value);
  // Written directly as well, since Qt signals a modification change only when the flag really
  // changes.
  FFieldStatus->setText(Value ? "MOD" : "");
}

void TForm_ImportCtrl::UpdateStatus() {
  // Only files directly in the global folder count. "C:\Icf\a.keli" matches the folder "c:/icf/",
  // because both sides lose slash style, trailing slash and letter case before comparing.
  const bool InGlobal = !FFileName.empty() && !FGlobalFolder.empty() &&
                        SameTextAscii(FolderWithoutDelimiter(ExtractFilePath(BackslashesToSlashes(FFileName))),
                                      FolderWithoutDelimiter(FGlobalFolder));
  FStatusText->setText(InGlobal ? GlobalFolderText : "");
}

void TForm_ImportCtrl::UpdateCaret() {
  const QTextCursor C = FEditor->textCursor();
  // Qt counts from 0, the display from 1. Blocks are the text's own lines, so a line wrapped on
  // screen counts once.
  FStatusLineNo->setText(QString::asprintf("%d : %d", C.blockNumber() + 1, C.positionInBlock() + 1));
}

void TForm_ImportCtrl::SaveRecentLists() {
  // Errors are swallowed because this runs while closing, and a recent list that cannot be written
  // must not keep the window open.
  try {
    auto Ini = OpenUserIniFile();
    FRecent->SaveToIni(*Ini);
  } catch (const std::exception&) {
  }
}

void TForm_ImportCtrl::closeEvent(QCloseEvent* E) {
  if (!QuerySave()) {
    E->ignore();
    return;
  }
  SaveRecentLists();
  E->accept();
  // Freed on close: the next show creates a fresh editor.
  setAttribute(Qt::WA_DeleteOnClose);
  // Deletion comes only after this event. Clearing the pointer now keeps ShowImportCtrlEditor from
  // raising a window that is about to go.
  if (GEditor == this) GEditor = nullptr;
}

// ---------------------------------------------------------------- entry points

void ShowImportCtrlEditor(QWidget* MainWindow) {
  // There is one editor at most; a second call brings the existing one to the front with its text
  // unchanged.
  if (TForm_ImportCtrl* E = GEditor) {
    if (E->isMinimized())
      E->showNormal();
    else
      E->show();
    E->raise();
    return;
  }
  auto* E = new TForm_ImportCtrl(MainWindow);
  // Over the main window's middle, kept on the screen (else it opens where the window system
  // puts it, the screen's corner without one).
  if (MainWindow) {
    const QPoint c = MainWindow->frameGeometry().center();
    // Not yet shown, the window may still grow to its layout's hint, so the larger size is used.
    // With the centre at (800, 500) and 640 by 620 pixels, the corner is (480, 190).
    const QSize s = E->size().expandedTo(E->sizeHint());
    PlaceFormAtPoint({c.x() - s.width() / 2, c.y() - s.height() / 2}, E, true);
  }
  E->show();
}

bool GetDesktopICFText(std::string& Text) {
  // Cleared before any test, so that no early return leaves an older text with the caller.
  Text.clear();
  TForm_ImportCtrl* E = GEditor;
  // Qt treats a minimized window as visible, so its text still controls imports.
  if (!E || !E->isVisible()) return true;
  if (!E->CheckSyntax()) return false;
  Text = E->GetControlText();
  return true;
}

void UpdateImportCtrlEditorFolder() {
  if (GEditor) GEditor->ReadGlobalFolder();
}

bool QueryCloseImportCtrlEditor() {
  TForm_ImportCtrl* E = GEditor;
  if (!E) return true;
  // Restored before the question so that the user can see the text being asked about. Nothing is
  // closed here; false tells the caller to stay open.
  if (E->isMinimized()) E->showNormal();
  return E->QuerySave();
}

bool IsAutomaticICFFile(const std::string& FileName) {
  // The extension alone decides, not the folder: "Front.KELI" is automatic anywhere, and
  // "Front.txt" is not, even in the global folder.
  return !FileName.empty() && SameTextAscii(ExtractFileExtNoDot(FileName), "keli");
}

}  // namespace kelo
