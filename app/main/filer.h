#pragma once
// The project life cycle of the main window: TForm_MainBase is the frame the
// main window derives from (what a project holds comes from its virtual
// operations), TMainFiler carries New/Open/Save/Save as, the project file's
// envelope, the modified state, the reload of a file changed on disk, the
// read-only protection and the "Program" settings with the recent files.
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/forms.h"
#include "platform/main_window_sink.h"

class QAction;
class QCheckBox;
class QLabel;

namespace kelo {

class TIniFile;
class TQFileRecentMenu2;
class TForm_MainBase;

// Messages of the main window handled by the frame.
enum : uint32_t {
  CM_MainModified = 0x9801,
  CM_MainCommandLine = 0x9802,
  CM_MainStartup = 0x9803,
  CM_MainCaption = 0x9804,
  CM_MainOpenNotice = 0x980D,
  CM_MainStartupDone = 0x980E,
  CM_MainProjectRead = 0x9810,
  CM_MainFileProtection = 0x9811,
};

extern const char* const SNewerFileVersion;    // "This file cannot be read because ... Filename: %s"
extern const char* const SPartialReadError;    // "An error occured during opening the file. ..."
extern const char* const SUnableToOpen;        // "Unfortunately unable to open file "
extern const char* const SUnableToSave;        // "Unfortunately unable to save file "
extern const char* const SReloadQuestion;      // "Attention !\r\nThe file has been modified. %s ..."

// Kind of the drive a file lies on, for the reload rule.
enum class TDriveKind { Fixed, Network, Removable, Unknown };
// From the statfs file-system type.
TDriveKind DriveKindOfFsType(int64_t FsType);
TDriveKind DriveKindOfFile(const std::string& FileName);
// Modification time in nanoseconds since the epoch; 0 when the file is missing.
int64_t FileAgeOf(const std::string& FileName);
// No write permission for anyone.
bool FileIsReadOnly(const std::string& FileName);
// "%d.%d.%d" of the program version.
std::string ProgramVersionText();

class TMainFiler {
 public:
  explicit TMainFiler(TForm_MainBase* MainForm);
  ~TMainFiler();

  TForm_MainBase* MainForm;
  bool Modified = false;
  bool Loading = false;
  // A save or an open is writing or reading its file aside (the windows keep painting).
  bool FileBusy = false;
  bool Closing = false;
  // A file the user opens is being read into windows: they are made only while memory allows
  // (the project open before comes back without that check).
  bool OpeningFile = false;
  bool ReadOnly = false;
  int64_t FileAge = 0;
  std::string FileName;
  std::string InitialDir;
  bool ChildsMaximized = false;
  TQFileRecentMenu2* RecentMenu = nullptr;
  QAction* Action_File_NewProject = nullptr;
  QAction* Action_File_OpenProject = nullptr;
  QAction* Action_File_SaveProject = nullptr;
  QAction* Action_File_SaveAsProject = nullptr;
  QAction* Action_File_Exit = nullptr;
  // Command-line parameters of the program (without the program name).
  std::vector<std::string> Params;
  // What the last open noted while reading (parts kept in a simpler form), shown once.
  std::vector<std::string> OpenWarnings;

  void ContinueStartup();
  void LoadSettings();
  void SaveSettings();
  void SaveSettingsOnClose();

  void NewProject();
  bool OpenProject(const std::string& Name);
  bool OpenProjectDialog(const std::string& Suggested);
  // "Unable to open" with the reason, for a chosen file that is neither a readable project nor a form.
  void ShowUnreadable(const std::string& Name);
  void OpenFromStreamer(TQStreamer& S);
  void SaveProject(TQStreamer& S);
  // Saves to FileName (or asks for one); false when nothing was saved.
  bool SaveProjectFile();
  bool SaveProjectAs();
  // Writes the project to Name atomically; false (with the error shown) on failure.
  bool SaveProjectTo(const std::string& Name);
  void OpenStartFile();
  void ReloadIfChanged();

  void ReadProject(TQStreamer& S);
  // Reads the envelope up to the project block; EFileVersion for another kind of file.
  void OpenEnvelope(TQStreamer& S, TFileIdInfo& Info);
  void BeginLoad();
  void EndLoad();

  void SetModified();
  bool IsModified() const;
  void ClearModified(bool NoHook = false);

  void SetFileName(const std::string& Name);
  std::string GetProjectName() const;
  void ClearFileAge() { FileAge = 0; }
  void StoreFileAge() { FileAge = FileAgeOf(FileName); }

  void CheckReadOnly();
  void ShowFileProtection();
  void ReleaseProtection() { ReadOnly = false; }

  bool CanClose();
  void SetRecentMenu(TQFileRecentMenu2* Menu);
  bool RecentFileOpen(void* Sender, const std::string& Name, std::string& NewName);

  void ActionUpdate(QAction* Action, bool& Handled);
  void ActionExecute(QAction* Action, bool& Handled);

  // Whether a file is a project stream file (current or older identifier).
  bool IsProjectFile(const std::string& Name) const;

 private:
  void post(uint32_t Msg, int64_t W = 0, int64_t L = 0);
  void postOpenNotices(const TQStreamer& S);
  // After an open that failed or was cancelled once loading had begun.
  void restoreAfterFailedOpen(bool BackFromFile, TQStreamer& Snapshot, const std::string& OldName, bool OldModified,
                              int64_t OldAge, bool OldReadOnly);
  int32_t FFilterIndex = 1;
};

class TForm_MainBase : public QMainWindow {
 public:
  explicit TForm_MainBase(QWidget* Parent = nullptr);
  ~TForm_MainBase() override;
  TMainFiler& Filer() { return *FFiler; }

  // ---- virtual operations
  virtual void SaveProject(TQStreamer& S) { (void)S; }
  virtual void LoadProject(TQStreamer& S, const TFileIdInfo& Info) { (void)S; (void)Info; }
  virtual void AfterProjectRead(TQStreamer& S) { (void)S; }
  virtual void SaveSettings(TIniFile& Ini) { (void)Ini; }
  virtual void LoadSettings(const TIniFile& Ini) { (void)Ini; }
  virtual void SettingsLoaded() {}
  virtual void AfterProjectLoaded() {}
  virtual void ClearForOpen() {}
  // False when Name is no form file (a form that fails to open reports itself and counts as taken).
  virtual bool TryOpenFormFile(const std::string& Name) { (void)Name; return false; }
  virtual void SaveActiveForm(const std::string& Name) { (void)Name; }
  virtual void ClearAllModified() { FFiler->ClearModified(true); }
  virtual bool IsProjectModified() { return false; }
  virtual void ClearForNew() { PostMainMessage(CM_MainCaption, 0, 0); }
  virtual bool ConfirmDiscard() { return true; }
  virtual std::string GetProjectIdent();
  virtual std::string GetOlderProjectIdent() { return {}; }
  virtual std::string GetProjectFileExt();
  virtual std::string GetFileFilter(int32_t Kind);
  // The file information of the project; the base knows none (cleared, false).
  virtual bool GetFileInfo(TFileIdInfo& Info) { Info = {}; return false; }
  virtual std::string GetDefaultName() { return {}; }
  virtual bool CanNewOrOpen() { return true; }
  virtual bool CanExit() { return true; }
  virtual void CheckFileVersion(const std::string& FileVersion, const std::string& Name);

  // File dialogs (tests answer them). Empty: cancelled.
  virtual std::string PromptOpenFileName(const std::string& Filter, const std::string& Dir,
                                         const std::string& Suggested, int32_t& FilterIndex);
  virtual std::string PromptSaveFileName(const std::string& Filter, const std::string& Dir,
                                         const std::string& Ext);
  // The "File Protection" dialog; true when ownership was claimed.
  virtual bool RunFileProtection(const std::string& Name);

  // Messages to this window: posted ones are handled in the event loop.
  virtual void PostMainMessage(uint32_t Msg, int64_t WParam, int64_t LParam);
  // Handles the frame's messages; false for others.
  virtual bool HandleMainMessage(uint32_t Msg, int64_t WParam, int64_t LParam);

  // Every document child window in stacking order (minimized ones left out when asked).
  std::vector<QWidget*> GetChildForms(bool SkipMinimized) const;
  std::string CaptionText() const;

 protected:
  void showEvent(QShowEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  TMainFiler* FFiler;
  bool FStartupPosted = false;
};

// Routes the requests of windows and graphs (platform::MainWindowSink) to a
// main window: sent ones are handled at once, posted ones in its event loop.
class TMainFormSink : public platform::IMainWindowSink {
 public:
  explicit TMainFormSink(TForm_MainBase* Main) : FMain(Main) {}
  void SendMessage(uint32_t Msg, int64_t WParam, int64_t LParam) override;
  void PostMessage(uint32_t Msg, int64_t WParam, int64_t LParam) override;

 private:
  QPointer<TForm_MainBase> FMain;
};

// "File Protection": why a file may be read-only and whether to claim it.
class TForm_ReadOnly_Form : public TForm_HelpBase {
 public:
  TForm_ReadOnly_Form(QWidget* Parent, const std::string& FileName);
  QLabel* Label_Info;
  QLabel* Label_Filename;
  QCheckBox* Check_Claim_Ownership;
};

}  // namespace kelo
