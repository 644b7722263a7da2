#pragma once
// The desktop import-control-file editor: a non-modal window whose text, while
// it is open and visible, controls every import started from the main window in
// place of the automatic control files of folders. It starts with a template of
// the common keys, checks its text with the control-file reader before an
// import, opens and saves desktop ("txt") and automatic ("keli") control files
// and keeps a recent list of each kind.
#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace kelo {

class TIcfMemo;
class TQFileRecentMenu2;

// What a file dialog of the editor is asked to show.
struct TIcfFileDialogRequest {
  bool Save = false;
  int32_t FilterIndex = 1;  // 1 desktop files, 2 automatic files
  std::string InitialFolder;
  std::string DefaultExt;  // save dialogs
};

// File kinds of the editor's save dialog.
enum : int32_t { icfk_Desktop = 1, icfk_AutoFolder = 2, icfk_AutoGlobal = 3 };

class TForm_ImportCtrl : public QWidget {
 public:
  static constexpr const char* Caption = "Import Control File (Desktop-ICF)";
  static constexpr const char* FileFilter = "ICFs (desktop) (*.txt)|*.txt|ICFs (automatic) (*.keli)|*.keli";
  static constexpr const char* GlobalFolderText = "Current file is from Global ICF-Folder";

  explicit TForm_ImportCtrl(QWidget* Owner = nullptr);
  ~TForm_ImportCtrl() override;

  // After the first show: recent lists, global folder, template, the last file.
  void Initialise();

  // The template lines of a new text.
  static std::vector<std::string> TemplateLines();
  void NewTemplate();
  // The text handed to the importer: file name and link-filter lines, then the memo's text trimmed.
  std::string GetControlText() const;
  // Reads the control text as a desktop control file; shows the problems when it is not usable.
  bool CheckSyntax();
  // May the text be discarded (asks to save a modified text).
  bool QuerySave();

  void LoadFile(const std::string& FileName);
  void OpenLastFile();
  bool OpenFileDialog(bool Global);
  // A recent-list entry was chosen.
  bool OpenRecentFile(const std::string& OrgFileName, std::string& NewFileName);
  bool Save();
  bool SaveDialog(int32_t Kind);
  void SaveToFile(const std::string& FileName);

  void SetFileName(const std::string& Name);
  const std::string& FileName() const { return FFileName; }
  const std::string& GlobalFolder() const { return FGlobalFolder; }
  // Reads "ImportCtrlDir" again and updates the status.
  void ReadGlobalFolder();
  bool Modified() const;
  void SetModified(bool Value);

  TIcfMemo* Editor() const { return FEditor; }
  QCheckBox* Check_WithLinkFilter() const { return FCheckLinkFilter; }
  QLabel* FieldStatus() const { return FFieldStatus; }
  QLabel* StatusPane_Text() const { return FStatusText; }
  QLabel* StatusPane_LineNo() const { return FStatusLineNo; }
  QLabel* Label_Filename_IC() const { return FLabelFileName; }
  QMenu* PopupMenu_File() const { return FPopupFile; }
  QMenu* PopupMenu_Editor() const { return FPopupEditor; }
  TQFileRecentMenu2* FileRecentMenu() const { return FRecent; }

 protected:
  // The file dialogs; tests answer them. False when cancelled.
  virtual bool ExecuteFileDialog(const TIcfFileDialogRequest& Request, std::string& FileName);
  void closeEvent(QCloseEvent* E) override;
  void showEvent(QShowEvent* E) override;

 private:
  void UpdateStatus();
  void UpdateCaret();
  void AddRecent(const std::string& FileName);
  void SaveRecentLists();
  // Runs a command; an error goes to an error box.
  template <class F>
  void Guarded(F&& Command);

  std::string FFileName;
  std::string FGlobalFolder;
  bool FInitialised = false;
  TIcfMemo* FEditor;
  QCheckBox* FCheckLinkFilter;
  QLabel* FLabelHint;
  QLabel* FLabelFileName;
  QLabel* FFieldStatus;
  QLabel* FStatusText;
  QLabel* FStatusLineNo;
  QToolButton* FButtonOpen;
  QPushButton* FButtonMenu;
  QPushButton* FButtonSave;
  QPushButton* FButtonCancel;
  QPushButton* FButtonHelp;
  QMenu* FPopupFile;
  QMenu* FPopupRecent;
  QMenu* FPopupEditor;
  TQFileRecentMenu2* FRecent;
};

// The editor while it exists (cleared by its destructor).
TForm_ImportCtrl* ImportCtrlEditor();

// Entry points of the main window.
void ShowImportCtrlEditor(QWidget* MainWindow);
// With no editor, or one that is not visible: Text empty, true. Else the text is checked:
// on success Text is the control text, on failure the problems were shown, Text is empty
// and the answer false (no import starts).
bool GetDesktopICFText(std::string& Text);
void UpdateImportCtrlEditorFolder();
// True without an editor; else restores a minimized editor and asks QuerySave.
bool QueryCloseImportCtrlEditor();
// A non-empty name with the extension "keli" (any case).
bool IsAutomaticICFFile(const std::string& FileName);

// ---- Shared by the control-text editors

// The control text handed to the import: "ICF_Filename=" with the file name ("(unknown file)"
// when none) as a control value, a blank line, "DesktopCheckWithLinkFilter=" true or false,
// then the editor's text without leading and trailing blanks and line breaks (CR LF between).
std::string DesktopControlText(const std::string& IcfFileName, bool CheckWithLinkFilter, const std::string& EditorText);
// The problems of a control text read as a desktop control file, one per line; empty when
// it is usable. Errors of the reading itself are raised.
std::string DesktopControlTextProblems(const std::string& ControlText);
// The text of a control file (UTF-8 or Windows-1252, any line ends). Raises for a file that
// cannot be read or is too large for a control file.
QString ReadControlFileText(const std::string& FileName);
// Writes the lines with CR LF through a safe save.
void SaveControlFileText(const std::string& FileName, const QString& Text);
bool FileExists(const std::string& FileName);

// The Qt form of a "Name (*.a)|*.a|..." filter.
QString QtFileFilter(const std::string& Filter);

}  // namespace kelo
