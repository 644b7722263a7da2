/*
 * Opens, saves, reloads and closes the project of the main window and keeps the state around it:
 * file name, file time and the modified, read-only, loading and closing flags. TMainFiler runs the
 * sequences and calls TForm_MainBase for the content, while the window passes its events and
 * messages back to the filer. A load goes through BeginLoad, ReadProject and EndLoad in that
 * order; when OpenProject fails after BeginLoad, the former project is loaded again the same way.
 * Captions, notices and the protection dialog are posted, so they run from the event loop and not
 * inside the load. The first show of the window posts the startup message, which loads the
 * settings and then opens the start file.
 */
#include "app/main/filer.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <filesystem>

#include "app/docwin/calcbase.h"
#include "graph/style/style_manager.h"
#include "foundation/core/abort.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/files/settings_check.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/progress_job.h"
#include "foundation/ui/recent.h"
#include "kelo_version.h"
#include "platform/ui_services.h"
#include "transfer/engine/wek_main.h"

namespace kelo {

const char* const SNewerFileVersion =
    "This file cannot be read because it has been created by a newer version of this application. "
    "\r\n\r\nVersion of file: %s\r\nVersion of application: %s\r\nFilename: %s";
const char* const SPartialReadError =
    "An error occured during opening the file. However, the data could be read partially. Some information may be "
    "lost.";
const char* const SUnableToOpen = "Unfortunately unable to open file ";
const char* const SUnableToSave = "Unfortunately unable to save file ";
const char* const SReloadQuestion =
    "Attention !\r\nThe file has been modified. %s\r\n\r\n  OK:     Reload project file (current data are lost).\r\n"
    "  CANCEL: Keep project (save later under different filename)";

namespace {
using platform::UIServices;

// "/a/b.x" gives "/a/" and "/b.x" gives "/" without a second slash; a bare "b.x" gives an empty
// string.
std::string folderOf(const std::string& Name) {
  const std::filesystem::path p(Name);
  std::string dir = p.parent_path().string();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

void showError(const std::string& Text) {
  UIServices().MessageDlg(Text, platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
}

// Only the first "%s" is replaced, so repeated calls fill several places from left to right. Text
// without one comes back unchanged.
std::string replaceFirst(std::string Text, const std::string& Value) {
  const size_t p = Text.find("%s");
  if (p != std::string::npos) Text.replace(p, 2, Value);
  return Text;
}

// Restores the hourglass cursor on every path out.
struct TWaitCursor {
  // Qt stacks override cursors, so each one set needs its own restore. Without an application, or
  // with a plain QCoreApplication, both steps are left out by the same test.
  TWaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
  }
};

// While a file is written or read aside, nothing else saves, opens or reloads.
struct TFileBusy {
  bool& Flag;
  // The destructor sets false and not the former value, so these guards must not be nested;
  // OpenProject and SaveProjectTo test the flag before they make one.
  explicit TFileBusy(bool& F) : Flag(F) { Flag = true; }
  ~TFileBusy() { Flag = false; }
};

std::vector<uint8_t> readWholeFile(const std::string& Name) {
  TQStreamer f = TQStreamer::CreateForRead(Name);
  const int64_t size = f.GetSize();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // An empty file skips the read and gives an empty vector; a short read throws, so no caller gets
  // a partly filled buffer.
  if (size > 0 && f.Stream().Read(bytes.data(), size) != size) RaiseStreamReadError();
  return bytes;
}
}  // namespace

TDriveKind DriveKindOfFsType(int64_t FsType) {
  // The cut to 32 bits makes high values match even when f_type was sign-extended:
  // 0xFFFFFFFFFF534D42 becomes 0xFF534D42 and is found as CIFS.
  switch (static_cast<uint32_t>(FsType)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x564C:       // NCP
    case 0x73757245u:  // Coda
    case 0x5346414Fu:  // AFS
    case 0x6B414653u:  // kAFS
    case 0x01021997u:  // 9P
    case 0x19830326u:  // FhGFS
    case 0x47504653u:  // GPFS
    case 0x00C36400u:  // Ceph
      return TDriveKind::Network;
    case 0x9660u:      // ISO 9660 (CD)
    case 0x15013346u:  // UDF (DVD)
      return TDriveKind::Removable;
    default:
      // An unlisted file system counts as fixed, so ReloadIfChanged still watches files on it.
      return TDriveKind::Fixed;
  }
}

TDriveKind DriveKindOfFile(const std::string& FileName) {
  struct statfs s {};
  // Unknown is kept apart from Fixed, because ReloadIfChanged asks nothing for a file it cannot
  // place.
  if (statfs(FileName.c_str(), &s) != 0) return TDriveKind::Unknown;
  return DriveKindOfFsType(static_cast<int64_t>(s.f_type));
}

// Modification time in nanoseconds: 5 s and 20 ns give 5000000020. A missing file or an empty name
// gives 0, which the callers take as no known time.
int64_t FileAgeOf(const std::string& FileName) {
  struct stat st {};
  if (FileName.empty() || stat(FileName.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool FileIsReadOnly(const std::string& FileName) {
  struct stat st {};
  if (stat(FileName.c_str(), &st) != 0) return false;
  // Goes by the permission bits alone: mode 0444 is read-only, while 0644 is not, whoever asks.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string ProgramVersionText() {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d.%d.%d", KELO_VERSION_MAJOR, KELO_VERSION_MINOR, KELO_VERSION_PATCH);
  return buf;
}

// ---------------------------------------------------------------- TMainFiler

TMainFiler::TMainFiler(TForm_MainBase* Main) : MainForm(Main) {}

TMainFiler::~TMainFiler() {
  ClearFileAge();
  ReleaseProtection();
}

void TMainFiler::post(uint32_t Msg, int64_t W, int64_t L) { MainForm->PostMainMessage(Msg, W, L); }

// The order matters: the settings supply InitialDir for the dialogs, and NewProject would wipe a
// start file opened before it.
void TMainFiler::ContinueStartup() {
  LoadSettings();
  MainForm->SettingsLoaded();
  NewProject();
  OpenStartFile();
}

void TMainFiler::LoadSettings() {
  // A damaged file is said once, at the start, before anything writes over it.
  try {
    const std::string name = OpenUserIniFile()->FileName();
    const TIniRescue rescue = RescueDamagedIniFile(name);
    if (!rescue.Damage.empty())
      UIServices().MessageDlg(DamagedIniMessage(name, rescue), platform::TMsgDlgType::Warning, platform::mbOK,
                              platform::mbOK);
  } catch (...) {
  }
  // A try block of its own, so trouble in the damage check does not keep the settings from being
  // read. If this one fails, the values not yet read stay as they were.
  try {
    std::unique_ptr<TIniFile> ini = OpenUserIniFile();
    const std::string version = ProgramVersionText();
    const std::string stored = ini->ReadString("Program", "PrgVersion", "");
    // The stored version is renewed only by writeSettings, so after an update this section is
    // erased at each start until the settings have been saved once.
    if (QString::compare(QString::fromStdString(stored), QString::fromStdString(version), Qt::CaseInsensitive) != 0)
      ini->EraseSection("Hint Forms");
    InitialDir = ini->ReadString("Program", "InitialDir", SettingsDocumentsFolder());
    if (RecentMenu) RecentMenu->LoadFromIni(*ini);
    ChildsMaximized = ini->ReadBool("Program", "ChildsMaximized", ChildsMaximized);
    MainForm->LoadSettings(*ini);
  } catch (...) {
  }
}

namespace {

// The reason when the settings could not be written, else empty.
std::string writeSettings(TMainFiler& F) {
  try {
    std::unique_ptr<TIniFile> ini = OpenUserIniFile();
    // One change as a whole: another copy saves before or after it, not in between.
    TIniFileLock lock(*ini);
    ini->WriteString("Program", "InitialDir", F.InitialDir);
    ini->WriteBool("Program", "ChildsMaximized", F.ChildsMaximized);
    ini->WriteString("Program", "PrgVersion", ProgramVersionText());
    if (F.RecentMenu) F.RecentMenu->SaveToIni(*ini);
    F.MainForm->SaveSettings(*ini);
  } catch (const ESettingsAbort&) {
    return "The folder of " + GetIniFileName() + " cannot be made.";
  } catch (const std::exception& E) {
    // An empty result means success, so an exception without text needs words of its own or the
    // failure would go unnoticed.
    return *E.what() ? std::string(E.what()) : std::string("Unknown error.");
  } catch (...) {
    return "Unknown error.";
  }
  return {};
}

}  // namespace

// The reason for a failure is dropped here; SaveSettingsOnClose is the call that shows it.
void TMainFiler::SaveSettings() { (void)writeSettings(*this); }

void TMainFiler::SaveSettingsOnClose() {
  // Set before anything is written: from now on ReloadIfChanged returns at once, the file actions
  // are disabled, and another close event does not ask again.
  Closing = true;
  // The last chance to say so: otherwise recent files and window places vanish unnoticed.
  const std::string error = writeSettings(*this);
  if (!error.empty())
    showError("Unfortunately unable to save the settings; recent files and window places of this session are lost.\n\n" +
              error);
}

void TMainFiler::SetModified() {
  // Windows that are being built report changes too; while a project loads these are not edits by
  // the user.
  if (!Loading) Modified = true;
}

bool TMainFiler::IsModified() const { return Modified || MainForm->IsProjectModified(); }

// With NoHook only the filer's own flag is cleared, so IsModified can still be true through the
// main form.
void TMainFiler::ClearModified(bool NoHook) {
  if (!NoHook) MainForm->ClearAllModified();
  Modified = false;
}

void TMainFiler::SetFileName(const std::string& Name) {
  FileName = Name;
  // An empty name only marks the project as unnamed; the folder, the caption and the recent files
  // stay as they are.
  if (Name.empty()) return;
  InitialDir = folderOf(Name);
  post(CM_MainCaption);
  if (RecentMenu) RecentMenu->AddRecentFile1(Name, Name);
}

std::string TMainFiler::GetProjectName() const {
  if (FileName.empty()) return "(new)";
  // Only the last extension goes: "/a/run.v2.x" shows as "run.v2".
  return std::filesystem::path(FileName).stem().string();
}

// Also the last resort after a failed load, which is why Loading is reset first. ClearModified
// comes last, so changes signalled while the windows are cleared do not mark the empty project as
// modified.
void TMainFiler::NewProject() {
  Loading = false;
  ClearFileAge();
  ReleaseProtection();
  FileName.clear();
  MainForm->ClearForNew();
  ClearModified();
}

void TMainFiler::BeginLoad() {
  // Set before the windows are cleared, so SetModified ignores what the clearing sets off. A
  // caller that needs the old file name has to copy it before this call.
  Loading = true;
  ClearFileAge();
  ReleaseProtection();
  FileName.clear();
  MainForm->ClearForOpen();
}

void TMainFiler::EndLoad() {
  MainForm->AfterProjectLoaded();
  // Cleared while Loading is still true and after the AfterProjectLoaded hook, so the hook's own
  // changes leave no modified mark behind.
  ClearModified();
  Loading = false;
  post(CM_MainProjectRead);
}

// Accepts three layouts: a header with the project's identifier, a foreign stream followed by such
// a header, and the older identifier without a header. On return the stream stands inside an open
// block, which the caller has to end, as ReadProject does. Anything else throws EFileVersion.
void TMainFiler::OpenEnvelope(TQStreamer& S, TFileIdInfo& Info) {
  const std::string ident = MainForm->GetProjectIdent();
  if (S.CheckFileHeader(true)) {
    S.ReadBlockBegin(1);
    if (S.ReadVersionAndMatchIdentifier(ident, Info)) return;
    // A foreign stream may come first; the project follows as a stream of its own.
    S.ReadBlockEnd();
    S.MarkBasePosition();
    if (S.AtEnd() || !S.CheckFileHeader(false)) throw EFileVersion();
    S.ReadBlockBegin(1);
    if (!S.ReadVersionAndMatchIdentifier(ident, Info)) throw EFileVersion();
    return;
  }
  const std::string older = MainForm->GetOlderProjectIdent();
  // A program without an older identifier returns an empty one, and the old layout is then refused
  // without a look at the bytes.
  if (older.empty() || !S.CheckIdentifier(older, true)) throw EFileVersion();
  // The writer's version text is read only when the block reports 2 or more; with a lower number
  // the project data follow directly.
  if (S.ReadBlockBegin(2) >= 2) S.ReadString(S.WriterVersion, 0, 0, 1000);
}

void TMainFiler::ReadProject(TQStreamer& S) {
  TFileIdInfo info;
  OpenEnvelope(S, info);
  MainForm->LoadProject(S, info);
  // Ends the block that OpenEnvelope left open, so AfterProjectRead starts behind the project
  // data.
  S.ReadBlockEnd();
  MainForm->AfterProjectRead(S);
}

// Writes the first of the layouts OpenEnvelope accepts; header, block and identifier have to stay
// in step with it.
void TMainFiler::SaveProject(TQStreamer& S) {
  S.WriteFileHeader();
  S.WriteBlockBegin(1);
  S.WriteVersionAndIdentifier(MainForm->GetProjectIdent());
  MainForm->SaveProject(S);
  S.WriteBlockEnd();
}

// Numbers 1 to 3 select the text in HandleMainMessage. The warnings are copied to OpenWarnings,
// since the stream may be gone when the posted message runs.
void TMainFiler::postOpenNotices(const TQStreamer& S) {
  if (S.NewerData) post(CM_MainOpenNotice, 1);
  if (S.ReadFailed) post(CM_MainOpenNotice, 2);
  if (!S.Warnings.empty()) {
    OpenWarnings.assign(S.Warnings.begin(), S.Warnings.end());
    post(CM_MainOpenNotice, 3);
  }
}

bool TMainFiler::OpenProject(const std::string& Name) {
  if (FileBusy) return false;
  TWaitCursor wait;
  TFileBusy busy(FileBusy);
  // The file is checked before the current project is touched, and the current
  // project is kept as a snapshot: a file that cannot be read changes nothing.
  // Reading the file and building its windows run under one progress dialog;
  // Cancel at either stage leaves the project as it was.
  const bool backFromFile = !IsModified() && !FileName.empty() && FileAge > 0 && FileAgeOf(FileName) == FileAge;
  // BeginLoad empties FileName and calls ClearFileAge and ReleaseProtection, so what a way back
  // needs is copied now.
  const std::string oldName = FileName;
  const bool oldModified = Modified;
  const int64_t oldAge = FileAge;
  const bool oldReadOnly = ReadOnly;
  TQStreamer S = TQStreamer::CreateInMemory();
  // The bytes around the curves are written here; the curves' blocks are
  // copied in aside while the file is read. A project as it was saved comes
  // back from its file: no copy of its curves in memory.
  TQStreamer refs = TQStreamer::CreateInMemory();
  refs.WriteByReference = true;
  // The file serves as the way back only if the project has a name, is unmodified and the time on
  // disk equals the one stored. In all other cases the project is written here.
  if (!backFromFile) SaveProject(refs);
  TQStreamer snapshot = TQStreamer::CreateInMemory();
  // begun separates a failure that left the windows alone from one that needs a restore; finished
  // stays false when the user cancels.
  bool begun = false, finished = false;
  try {
    finished = RunProgressJob(
        MainForm, "Opening project", "Reading the project file", Name,
        [&](TProgressJobControl& Job) {
          // First stage: only S and the snapshot are filled here, so an exception or a cancel
          // needs no restoring.
          ReadFileInJob(Job, Name, S);
          S.FileName = Name;
          TFileIdInfo info;
          OpenEnvelope(S, info);
          // The same bytes are read again from the start, as a stream of their own.
          S.Rewind();
          S.MarkBasePosition();
          // The trial run through the envelope may have left remarks, and the real reading would
          // add them a second time.
          S.Warnings.clear();
          if (!backFromFile) {
            // Must happen before BeginLoad, because refs points into curve data that goes with the
            // windows. The size is known, so the memory is taken once and the parts are laid end
            // to end: parts of 100, 4000 and 20 bytes start at 0, 100 and 4100.
            snapshot.SetSizeForOverwrite(refs.GetSize());
            uint8_t* to = snapshot.GetMemory();
            refs.ForEachPart([&](const uint8_t* P, int64_t N) {
              Job.Check();
              std::memcpy(to, P, static_cast<size_t>(N));
              to += N;
            });
          }
        },
        [&](TProgressJobControl& Job) {
          refs = TQStreamer::CreateInMemory();  // its references go with the windows
          Job.SetStage("Building the windows");
          Job.SetTotal(S.GetSize());
          // Progress is measured in bytes consumed from S, out of the total set above.
          Job.OnPoll = [&] { Job.SetDone(S.GetPosition()); };
          // Set before BeginLoad and not after it, since an exception inside BeginLoad already
          // leaves a partly cleared project.
          begun = true;
          BeginLoad();
          OpeningFile = true;
          try {
            ReadProject(S);
          } catch (...) {
            // Both ways out reset the flag; the exception goes on so that the outer handling can
            // restore the old project.
            OpeningFile = false;
            throw;
          }
          OpeningFile = false;
          Job.OnPoll = nullptr;
          // Read whole: from here on the project is opened.
          TAbortPause pause;
          EndLoad();
        });
  } catch (const std::exception& E) {
    if (!begun) {
      // The open dialog starts in this folder next time, although the file could not be opened.
      if (!Name.empty()) InitialDir = folderOf(Name);
      showError(SUnableToOpen + Name + "\n\n" + E.what());
      return false;
    }
    // Restored before the message is shown, so the error dialog does not stand over a half-built
    // project.
    restoreAfterFailedOpen(backFromFile, snapshot, oldName, oldModified, oldAge, oldReadOnly);
    if (!Name.empty()) InitialDir = folderOf(Name);
    showError(SUnableToOpen + Name + "\n\n" + E.what());
    return false;
  }
  if (!finished) {
    // A cancel gets no error message; the old project is loaded again only if its windows had been
    // touched.
    if (begun) restoreAfterFailedOpen(backFromFile, snapshot, oldName, oldModified, oldAge, oldReadOnly);
    return false;
  }
  SetFileName(Name);
  StoreFileAge();
  // CheckReadOnly looks at FileName, so it has to follow SetFileName.
  CheckReadOnly();
  postOpenNotices(S);
  return true;
}

void TMainFiler::restoreAfterFailedOpen(bool BackFromFile, TQStreamer& Snapshot, const std::string& OldName,
                                        bool OldModified, int64_t OldAge, bool OldReadOnly) {
  Loading = false;
  // Back to the project as it was.
  try {
    // Read completely before BeginLoad clears the windows; OpenProject made no snapshot in this
    // case.
    if (BackFromFile) Snapshot = TQStreamer::CreateInMemory(readWholeFile(OldName));
    BeginLoad();
    Snapshot.Rewind();
    ReadProject(Snapshot);
    EndLoad();
    // Put back after EndLoad, because BeginLoad empties the name and EndLoad clears Modified. The
    // fields are set directly: SetFileName would also change InitialDir and the recent files, and
    // CheckReadOnly could bring up the protection dialog again.
    FileName = OldName;
    Modified = OldModified;
    FileAge = OldAge;
    ReadOnly = OldReadOnly;
    post(CM_MainCaption);
  } catch (...) {
    // If the way back fails too, an empty project is better than a partly loaded one.
    NewProject();
  }
  Loading = false;
}

// Keeps no snapshot, unlike OpenProject: a failure leaves an empty new project, and the exception
// goes on to the caller.
void TMainFiler::OpenFromStreamer(TQStreamer& S) {
  try {
    BeginLoad();
    const std::string name = FileName;
    ReadProject(S);
    EndLoad();
    SetFileName(name);
    StoreFileAge();
    CheckReadOnly();
    postOpenNotices(S);
  } catch (...) {
    Loading = false;
    NewProject();
    throw;
  }
}

bool TMainFiler::IsProjectFile(const std::string& Name) const {
  return IsStreamFileOfKind(Name, MainForm->GetProjectIdent(), MainForm->GetOlderProjectIdent());
}

// The result tells that the user chose a file, not that it could be opened.
bool TMainFiler::OpenProjectDialog(const std::string& Suggested) {
  int32_t index = FFilterIndex;
  const std::string name = MainForm->PromptOpenFileName(MainForm->GetFileFilter(3), InitialDir, Suggested, index);
  if (name.empty()) return false;
  // Stored only after a choice, so a cancelled dialog keeps the former filter.
  FFilterIndex = index;
  if (IsProjectFile(name)) {
    // Only a project replaces the current one, so only then is the user asked about unsaved
    // changes; a form file is opened beside it.
    if (CanClose()) OpenProject(name);
  } else if (!MainForm->TryOpenFormFile(name)) {
    ShowUnreadable(name);
  }
  return true;
}

void TMainFiler::ShowUnreadable(const std::string& Name) {
  // A damaged project fails the same check as a foreign file: the envelope reader names the fault.
  std::string reason = "The file is neither a project nor a form.";
  try {
    const std::vector<uint8_t> bytes = readWholeFile(Name);
    TQStreamer probe = TQStreamer::CreateInMemory(bytes);
    TFileIdInfo info;
    // Read only for the text of its exception. If the envelope turns out readable, the general
    // reason above stands.
    OpenEnvelope(probe, info);
  } catch (const std::exception& E) {
    reason = E.what();
  }
  InitialDir = folderOf(Name);
  showError(SUnableToOpen + Name + "\n\n" + reason);
}

bool TMainFiler::SaveProjectTo(const std::string& Name) {
  if (FileBusy) return false;
  TFileBusy busy(FileBusy);
  TWaitCursor wait;
  try {
    // The bytes are made here, so nothing changes under the writing; the
    // writing runs aside and may be cancelled (the old file stays).
    // Curve samples are taken by reference, not copied: the modal progress dialog
    // and the held-back imports keep them unchanged until the file is written.
    TQStreamer S = TQStreamer::CreateInMemory();
    S.WriteByReference = true;
    SaveProject(S);
    // False means cancelled: no message, and name, file time and modified state stay as they were.
    if (!SaveStreamWithProgress(MainForm, "Saving project", "Saving the project", Name, S)) return false;
  } catch (const std::exception& E) {
    showError(SUnableToSave + Name + "\n" + E.what());
    return false;
  }
  // Reached only after the file is written, so a failed save under a new name keeps the old one.
  // The file time is stored after the writing; otherwise ReloadIfChanged would take this save for
  // a change from outside.
  SetFileName(Name);
  StoreFileAge();
  ReleaseProtection();
  ClearModified();
  return true;
}

bool TMainFiler::SaveProjectFile() {
  // A protected file is not overwritten: the project goes under another name.
  if (FileName.empty() || ReadOnly) return SaveProjectAs();
  return SaveProjectTo(FileName);
}

bool TMainFiler::SaveProjectAs() {
  std::string name = MainForm->PromptSaveFileName(MainForm->GetFileFilter(4), InitialDir, MainForm->GetProjectFileExt());
  if (name.empty()) return false;
  // GetProjectFileExt gives the extension without its dot. If it is "abc", "run" becomes
  // "run.abc", while "run.x" stays as typed.
  if (std::filesystem::path(name).extension().empty()) name += "." + MainForm->GetProjectFileExt();
  return SaveProjectTo(name);
}

void TMainFiler::OpenStartFile() {
  if (Params.empty()) {
    const std::string name = MainForm->GetDefaultName();
    if (!name.empty() && std::filesystem::exists(name)) {
      // OpenProject moves InitialDir to the folder of the file, whether it succeeds or fails; a
      // start file should not change the folder from the settings.
      const std::string dir = InitialDir;
      OpenProject(name);
      InitialDir = dir;
    }
    return;
  }
  for (const std::string& p : Params) {
    QString up = QString::fromStdString(p).toUpper();
    // One leading sign is dropped and case is ignored, so "-automation" and "/Automation" both
    // match. A path loses its slash only in this copy. One such switch anywhere in the list means
    // that no file is opened.
    if (up.startsWith('-') || up.startsWith('/')) up.remove(0, 1);
    if (up == "AUTOMATION" || up == "EMBEDDING" || up == "REGSERVER" || up == "UNREGSERVER") return;
  }
  if (IsProjectFile(Params.front())) {
    const std::string dir = InitialDir;
    OpenProject(Params.front());
    InitialDir = dir;
    // The files after the project are opened too, by the main window.
    if (Params.size() > 1) post(CM_MainCommandLine, 1);
  } else {
    post(CM_MainCommandLine);
  }
}

void TMainFiler::ReloadIfChanged() {
  if (FileName.empty() || FileAge <= 0 || Loading || Closing || FileBusy) return;
  const int64_t age = FileAgeOf(FileName);
  // Only a later time counts. A deleted or unreachable file gives 0 and so raises no question.
  if (age <= FileAge) return;
  const TDriveKind kind = DriveKindOfFile(FileName);
  if (kind != TDriveKind::Fixed && kind != TDriveKind::Network) return;
  // Asked once per change: the question itself re-activates the program.
  FileAge = age;
  const std::string why = kind == TDriveKind::Network ? "Possibly by another user on the network."
                                                      : "Possibly by another instance of the application.";
  const int answer = UIServices().MessageDlg(replaceFirst(SReloadQuestion, why), platform::TMsgDlgType::Warning,
                                             platform::mbOK | platform::mbCancel, platform::mbCancel);
  if (answer == platform::mbOK) OpenProject(FileName);
}

void TMainFiler::CheckReadOnly() {
  ReadOnly = !FileName.empty() && FileIsReadOnly(FileName);
  // Posted, so the protection dialog comes from the event loop and does not interrupt the opening.
  if (ReadOnly) post(CM_MainFileProtection);
}

void TMainFiler::ShowFileProtection() {
  // The protection is lifted only when the user claims the file; otherwise ReadOnly stays and
  // SaveProjectFile asks for another name.
  if (MainForm->RunFileProtection(FileName)) ReleaseProtection();
}

// True means that the current project may be dropped. It is asked before a new project, before
// opening another and on closing; a refusal at the style prompt stops these as well.
bool TMainFiler::CanClose() {
  // Styles changed in the manager may go into the style file first.
  if (!PromptSaveStyleFile(MainForm)) return false;
  if (!IsModified()) return true;
  return MainForm->ConfirmDiscard();
}

void TMainFiler::SetRecentMenu(TQFileRecentMenu2* Menu) {
  RecentMenu = Menu;
  if (Menu)
    Menu->OnFileOpen1 = [this](void* Sender, const std::string& Name, std::string& NewName) {
      return RecentFileOpen(Sender, Name, NewName);
    };
}

bool TMainFiler::RecentFileOpen(void*, const std::string& Name, std::string& NewName) {
  // An empty name stands for no particular entry and leads to the normal open dialog.
  if (Name.empty()) {
    const bool ok = OpenProjectDialog({});
    NewName = ok ? FileName : std::string();
    return ok;
  }
  if (!std::filesystem::exists(Name)) {
    // Said as such: a file on a share that is out of reach now keeps its entry unless the user drops it.
    const TMissingRecentChoice choice = AskMissingRecentFile(Name);
    if (choice == TMissingRecentChoice::Remove) {
      NewName.clear();
      return true;
    }
    // If the user breaks off the search for the file, control falls through to the lines below,
    // and the entry keeps its name.
    if (choice == TMissingRecentChoice::Locate && OpenProjectDialog(std::filesystem::path(Name).filename().string())) {
      NewName = FileName;
      return true;
    }
    NewName = Name;
    return false;
  }
  NewName = Name;
  if (!IsProjectFile(Name)) {
    if (!MainForm->TryOpenFormFile(Name)) ShowUnreadable(Name);
    return true;
  }
  if (!CanClose()) return false;
  // A project that could not be opened gives the same result as the Remove choice above: true with
  // an empty name.
  if (!OpenProject(Name)) NewName.clear();
  return true;
}

void TMainFiler::ActionUpdate(QAction* Action, bool& Handled) {
  Handled = false;
  // Also keeps a null Action from matching an Action_File_ member that has not been set.
  if (!Action) return;
  const bool known = Action == Action_File_NewProject || Action == Action_File_OpenProject ||
                     Action == Action_File_SaveProject || Action == Action_File_SaveAsProject ||
                     Action == Action_File_Exit;
  // Handled stays false for foreign actions, so that another handler can take them.
  if (!known) return;
  Handled = true;
  if (Closing) {
    Action->setEnabled(false);
  } else if (Action == Action_File_NewProject || Action == Action_File_OpenProject) {
    Action->setEnabled(MainForm->CanNewOrOpen());
  } else if (Action == Action_File_Exit) {
    Action->setEnabled(MainForm->CanExit());
  } else {
    Action->setEnabled(true);
  }
}

void TMainFiler::ActionExecute(QAction* Action, bool& Handled) {
  Handled = false;
  if (!Action) return;
  const bool known = Action == Action_File_NewProject || Action == Action_File_OpenProject ||
                     Action == Action_File_SaveProject || Action == Action_File_SaveAsProject ||
                     Action == Action_File_Exit;
  if (!known) return;
  Handled = true;
  // Handled is already true, so nobody else takes up a file action while the program closes.
  if (Closing) return;
  if (Action == Action_File_NewProject) {
    // CanNewOrOpen is tested again, since an action may be triggered without a fresh ActionUpdate.
    // CanClose comes second, so the user is not asked for nothing.
    if (MainForm->CanNewOrOpen() && CanClose()) NewProject();
  } else if (Action == Action_File_OpenProject) {
    if (MainForm->CanNewOrOpen()) OpenProjectDialog({});
  } else if (Action == Action_File_SaveProject) {
    SaveProjectFile();
  } else if (Action == Action_File_SaveAsProject) {
    SaveProjectAs();
  } else if (Action == Action_File_Exit) {
    // Goes through closeEvent, which asks about unsaved changes and saves the settings.
    MainForm->close();
  }
}

// ---------------------------------------------------------------- TForm_MainBase

TForm_MainBase::TForm_MainBase(QWidget* Parent) : QMainWindow(Parent), FFiler(new TMainFiler(this)) {
  // Qt sends ApplicationActivate to the application object, so the filter has to sit there and not
  // on the window.
  if (QCoreApplication::instance()) qApp->installEventFilter(this);
}

TForm_MainBase::~TForm_MainBase() {
  // Removed before the filer is deleted, because eventFilter uses FFiler.
  if (QCoreApplication::instance()) qApp->removeEventFilter(this);
  delete FFiler;
}

bool TForm_MainBase::eventFilter(QObject* Watched, QEvent* E) {
  // Put off to the event loop, so the reload question does not open inside the delivery of the
  // event. With this window as context, Qt drops the call if the window goes first.
  if (Watched == qApp && E->type() == QEvent::ApplicationActivate)
    QTimer::singleShot(0, this, [this] { FFiler->ReloadIfChanged(); });
  return QMainWindow::eventFilter(Watched, E);
}

// The base has no project kind of its own: these three throw until a derived window supplies
// identifier, extension and filters.
std::string TForm_MainBase::GetProjectIdent() { throw EYDSystem(763); }
std::string TForm_MainBase::GetProjectFileExt() { throw EYDSystem(773); }
std::string TForm_MainBase::GetFileFilter(int32_t) { throw EYDSystem(778); }

void TForm_MainBase::CheckFileVersion(const std::string& FileVersion, const std::string& Name) {
  char app[64];
  std::snprintf(app, sizeof app, "%s b%d", ProgramVersionText().c_str(), KELO_VERSION_BUILD);
  std::string text = SNewerFileVersion;
  // The three calls fill the places in reading order: version of the file, version of the
  // application, file name.
  text = replaceFirst(text, FileVersion);
  text = replaceFirst(text, app);
  text = replaceFirst(text, Name);
  showError(text);
}

namespace {
// "Name (*.a;*.b)|*.a;*.b|..." as Qt filters: Qt separates patterns by blanks and
// would take "*.a;*.b" as one pattern that matches no file.
QStringList qtFilters(const std::string& Filter) {
  return QString::fromStdString(OpenFilterForQt(Filter)).split(";;", Qt::SkipEmptyParts);
}
}  // namespace

std::string TForm_MainBase::PromptOpenFileName(const std::string& Filter, const std::string& Dir,
                                               const std::string& Suggested, int32_t& FilterIndex) {
  QFileDialog d(this, "Open project", QString::fromStdString(Dir));
  d.setFileMode(QFileDialog::ExistingFile);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  const QStringList filters = qtFilters(Filter);
  d.setNameFilters(filters);
  // FilterIndex counts from 1; 0 or a number beyond the list leaves the dialog's own choice.
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) d.selectNameFilter(filters[FilterIndex - 1]);
  if (!Suggested.empty()) d.selectFile(QString::fromStdString(Suggested));
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  // Back to counting from 1: the second filter has index 1 and gives 2. A filter not found has -1
  // and gives 0, which selects nothing next time.
  FilterIndex = static_cast<int32_t>(filters.indexOf(d.selectedNameFilter())) + 1;
  return d.selectedFiles().front().toStdString();
}

std::string TForm_MainBase::PromptSaveFileName(const std::string& Filter, const std::string& Dir,
                                               const std::string& Ext) {
  QFileDialog d(this, "Save project as", QString::fromStdString(Dir));
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setNameFilters(qtFilters(Filter));
  d.setDefaultSuffix(QString::fromStdString(Ext));
  if (!Filer().FileName.empty()) d.selectFile(QString::fromStdString(Filer().FileName));
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
  return d.selectedFiles().front().toStdString();
}

bool TForm_MainBase::RunFileProtection(const std::string& Name) {
  TForm_ReadOnly_Form d(this, Name);
  // Closing the dialog without OK counts as no claim, even with the box checked.
  return RunModal(d) == QDialog::Accepted && d.Check_Claim_Ownership->isChecked();
}

void TForm_MainBase::PostMainMessage(uint32_t Msg, int64_t WParam, int64_t LParam) {
  // The values are captured by copy, and a message still waiting when the window is destroyed is
  // dropped by Qt.
  QTimer::singleShot(0, this, [this, Msg, WParam, LParam] { HandleMainMessage(Msg, WParam, LParam); });
}

std::string TForm_MainBase::CaptionText() const {
  std::string title = QCoreApplication::applicationName().toStdString();
  // Without an application name an unsaved project shows as "Kelo - (new)".
  if (title.empty()) title = "Kelo";
  return title + " - " + FFiler->GetProjectName();
}

// False tells a caller that the message has no case here, as with CM_MainProjectRead and
// CM_MainCommandLine.
bool TForm_MainBase::HandleMainMessage(uint32_t Msg, int64_t WParam, int64_t) {
  switch (Msg) {
    case CM_MainModified:
      if (WParam < 0)
        ClearAllModified();
      else
        FFiler->SetModified();
      return true;
    case CM_MainStartup:
      FFiler->ContinueStartup();
      // Posted, so it is handled only after ContinueStartup has returned.
      PostMainMessage(CM_MainStartupDone, 0, 0);
      return true;
    case CM_MainCaption:
      setWindowTitle(QString::fromStdString(CaptionText()));
      return true;
    case CM_MainOpenNotice:
      if (WParam == 1)
        UIServices().MessageDlg(GetNewerVersionNotice(), platform::TMsgDlgType::Information, platform::mbOK,
                                platform::mbOK);
      else if (WParam == 2)
        showError(SPartialReadError);
      else if (WParam == 3 && !FFiler->OpenWarnings.empty()) {
        std::string text = "The file was read with these remarks:";
        for (const std::string& w : FFiler->OpenWarnings) text += "\r\n" + w;
        // Emptied before the dialog opens, so a further notice handled meanwhile does not show the
        // same remarks again.
        FFiler->OpenWarnings.clear();
        UIServices().MessageDlg(text, platform::TMsgDlgType::Warning, platform::mbOK, platform::mbOK);
      }
      return true;
    case CM_MainFileProtection:
      FFiler->ShowFileProtection();
      return true;
    default:
      return false;
  }
}

std::vector<QWidget*> TForm_MainBase::GetChildForms(bool SkipMinimized) const {
  std::vector<QWidget*> out;
  auto* area = qobject_cast<QMdiArea*>(centralWidget());
  // If the central widget is no MDI area, one is searched among the children; without any the list
  // is empty.
  if (!area) area = findChild<QMdiArea*>();
  if (!area) return out;
  // Stacking order puts the topmost window last.
  for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder)) {
    if (SkipMinimized && s->isMinimized()) continue;
    if (s->widget()) out.push_back(s->widget());
  }
  return out;
}

void TForm_MainBase::showEvent(QShowEvent* E) {
  // A window gets a show event each time it reappears, but the startup may run only once.
  if (!FStartupPosted) {
    FStartupPosted = true;
    PostMainMessage(CM_MainStartup, 0, 0);
  }
  QMainWindow::showEvent(E);
}

void TForm_MainBase::closeEvent(QCloseEvent* E) {
  if (FFiler->Closing || FFiler->CanClose()) {
    // Only after CanClose has agreed, because this call sets Closing; had the user refused, the
    // file actions would stay disabled.
    FFiler->SaveSettingsOnClose();
    E->accept();
    QMainWindow::closeEvent(E);
  } else {
    E->ignore();
  }
}

// Runs the handler before it returns, while PostMessage leaves it to the event loop. Without a
// main window both drop the message.
void TMainFormSink::SendMessage(uint32_t Msg, int64_t WParam, int64_t LParam) {
  if (FMain) FMain->HandleMainMessage(Msg, WParam, LParam);
}

void TMainFormSink::PostMessage(uint32_t Msg, int64_t WParam, int64_t LParam) {
  if (FMain) FMain->PostMainMessage(Msg, WParam, LParam);
}

// ---------------------------------------------------------------- File Protection

TForm_ReadOnly_Form::TForm_ReadOnly_Form(QWidget* Parent, const std::string& FileName) : TForm_HelpBase(Parent) {
  setWindowTitle("File Protection");
  auto* lay = new QVBoxLayout(this);
  Label_Info = new QLabel(
      "File is in use by another instance of Kelo - possibly over the network.\n"
      "The Read Only attribute has been set to prevent over-writing.\n"
      "The file was copied from a CD-ROM.\n"
      "The Read Only attribute may have been set manually\n"
      "(see File Manager > Properties).",
      this);
  Label_Filename = new QLabel(QString::fromStdString(FileName), this);
  // Lets the user copy the path out of the dialog.
  Label_Filename->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Check_Claim_Ownership = new QCheckBox("Claim ownership of this file (see comments in help).", this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
  lay->addWidget(Label_Info);
  lay->addWidget(Label_Filename);
  lay->addWidget(Check_Claim_Ownership);
  lay->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // The Help button acts like the F1 key, so both take the same way to the help. Qt's event queue
  // takes over the event and deletes it, which is why it is made with new.
  connect(buttons, &QDialogButtonBox::helpRequested, this,
          [this] { QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, {})); });
}

}  // namespace kelo
