#pragma once
// TWekMain: the front end of every import. It loads the reader library and the
// import plug-ins, owns the "Open Data Files" dialog, turns each request (files
// chosen in the dialog, dropped files, clipboard files or data, the command
// line) into one import job running in its own TWekThread, keeps the running
// jobs, and on completion applies their data sets at once or hands them to the
// Import Control Dialog. Everything here runs on the main thread.
//
// The dialogs and the clipboard are reached through small interfaces, so that
// the program installs its Qt implementations and tests install fakes. The main
// window makes one engine with its three callbacks, sets the progress handler,
// calls InstallQtImportServices (transfer/engine/qt_import_services.h) and
// SetImportCtrlDir, sends its requests here, and calls StopAllThreads first
// when it shuts down.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "transfer/core/stream_file.h"
#include "transfer/graphs/create_graphs.h"

namespace kelo {

class TWekThread;
class TWekDataSetBase;

// What the main window does for the import.
struct TWekMainCallbacks {
  // Brings the window that shows the graph with this creation stamp to the front.
  TActivateGraphFunc OnActivateGraph;
  // Closes, without asking, every window that shows the graph with this stamp.
  TCloseGraphWindowsFunc OnCloseGraphWindows;
  // A new window with a graph of a kind (0 Cartesian, 1 polar, 2 contour, 3 balloon) and the
  // caption; returns the new graph's stamp (0 when none was made).
  TCreateGraphFunc OnCreateGraph;
};

// The Import Control Dialog as the engine uses it.
class IWekCtrlDialog {
 public:
  virtual ~IWekCtrlDialog() = default;
  // The job's target and the main window's callbacks.
  virtual void Setup(int32_t TargetMode, const TWekMainCallbacks& Callbacks, int64_t TargetStamp) = 0;
  // References only; the job keeps the data sets until Reset.
  virtual void SetDataSets(const std::vector<TWekDataSetBase*>& DataSets) = 0;
  // Applies the data sets without showing the dialog; false (reported in the dialog's status
  // line) when that failed.
  virtual bool TryApply() = 0;
  virtual void ShowModal() = 0;
  virtual bool IsVisible() const = 0;
  // The parameter dialog of the first target, when it has one.
  virtual void ShowParamDialog() = 0;
  // Drops the references to the data sets and targets, clears the status and the grid.
  virtual void Reset() = 0;
};
using TWekCtrlDialogFactory = std::function<std::unique_ptr<IWekCtrlDialog>()>;

// The "Open Data Files" dialog.
class IWekOpenDialog {
 public:
  virtual ~IWekOpenDialog() = default;
  // Multiple existing files; Filter in the "Description|patterns|..." form. True when
  // confirmed with at least one file; Files then holds the selection in the dialog's order.
  virtual bool Execute(const std::string& Title, const std::string& Filter, const std::string& InitialDir,
                       TStringVector& Files) = 0;
};

// The clipboard as the import reads it.
class IWekClipboard {
 public:
  virtual ~IWekClipboard() = default;
  // A list of files (whether the files exist or not).
  virtual bool HasFileList() const = 0;
  virtual TStringVector FileList() const = 0;
  // The private stream format "KELO_Clipboard_Data_Stream".
  virtual bool HasStreamData() const = 0;
  virtual TWekBytes StreamData() const = 0;
  virtual bool HasText() const = 0;
  virtual std::string Text() const = 0;
};

// The balloon import file dialog: the files of a balloon and its control text; 0 cancelled,
// otherwise confirmed.
using TWekBalloonFileDialog = std::function<int32_t(TStringVector& Files, std::string& IcfText)>;

// A filter of "Description|patterns|..." pairs as a Qt file dialog takes it: one
// "Description (patterns)" entry per pair, ";;" between them, "*.*" meaning every file.
std::string OpenFilterForQt(const std::string& Filter);

class TWekMain {
 public:
  // Resets the import preferences, stores the callbacks, loads the reader library and the
  // plug-ins from ProgramFolder (empty: the program's folder) and builds the Open dialog's
  // filter.
  explicit TWekMain(TWekMainCallbacks Callbacks, const std::string& ProgramFolder = std::string());
  // Stops every running job.
  ~TWekMain();
  TWekMain(const TWekMain&) = delete;
  TWekMain& operator=(const TWekMain&) = delete;

  // Progress of the running job in whole percent (0 when it ends or is aborted).
  void SetOnProgress(std::function<void(int32_t Percent)> Handler) { FOnProgress = std::move(Handler); }
  void SetImportCtrlDir(const std::string& Dir) { FImportCtrlDir = Dir; }
  const std::string& ImportCtrlDir() const { return FImportCtrlDir; }

  // Installed by the program (tests install fakes). Without a dialog factory every job is
  // applied directly; without an open dialog or clipboard those requests do nothing.
  void SetCtrlDialogFactory(TWekCtrlDialogFactory Factory) { FDialogFactory = std::move(Factory); }
  void SetOpenDialog(std::unique_ptr<IWekOpenDialog> Dialog) { FOpenDialog = std::move(Dialog); }
  void SetClipboard(std::shared_ptr<IWekClipboard> Clipboard) { FClipboard = std::move(Clipboard); }
  void SetBalloonFileDialog(TWekBalloonFileDialog Dialog) { FBalloonDialog = std::move(Dialog); }

  // The Open dialog's filter: the text formats, then the reader library's, then the plug-ins'.
  const std::string& OpenDialogFilter() const { return FFilter; }
  bool ExecuteOpenDialog();
  // The first selected file of the last confirmed dialog (ImportFiles takes them all; call
  // AfterOpenDialog after it).
  std::string GetOpenFileName() const { return FSelected.empty() ? std::string() : FSelected.front(); }
  // The folder of the chosen file becomes the next initial folder (and is saved).
  void AfterOpenDialog();
  const std::string& OpenDialogFolder() const { return FInitialDir; }
  // The whole Open command: the dialog, a job for the chosen files, the folder remembered.
  // False when the dialog was cancelled.
  bool OpenAndImportFiles(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp);

  bool IsImporting() const;
  int32_t JobCount() const;
  // The numbers of the running jobs, in start order.
  std::vector<int32_t> JobNumbers() const;
  // Stops every job (unless the Import Control Dialog is showing) and resets the progress.
  void AbortImport();
  // Stops every job without a word (shut-down: before the document windows go). Pending
  // main-thread calls of the jobs are served while it waits, so nothing hangs.
  void StopAllThreads();

  // Jobs. TargetMode: 0 no import into the target graph, 1 its left, 2 its right value axis.
  // IcfText: a desktop control file's text, or empty.
  void ImportFiles(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp);
  // 0 cancelled, 1 confirmed without files, 2 job started.
  int32_t ImportBalloonFiles(int32_t TargetMode, int64_t TargetStamp);
  // True when the clipboard held a file list (also when none of its files exists).
  bool PasteFiles(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp);
  // Stream data (preferred) or text on the clipboard; false when neither.
  bool PasteData(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp);
  // The existing files among Files, in name order.
  void ImportDroppedFiles(const TStringVector& Files, int32_t TargetMode, const std::string& IcfText,
                          int64_t TargetStamp);
  // The program's parameters (without the program's own name and the "-" switches), in name
  // order.
  void ImportCommandLine(const TStringVector& Params, int64_t TargetStamp);
  // A job for a list of files in the given order (the other requests end here).
  void ImportFileList(const TStringVector& Files, int32_t TargetMode, const std::string& IcfText,
                      int64_t TargetStamp);

  // Outside data parsed here and put straight into graphs; errors pass to the caller.
  void ImportStreamDirect(TWekBytes Stream);
  void ImportTextDirect(std::string Text);

  // Case-blind name order of file lists.
  static bool CompareFileNames(const std::string& A, const std::string& B);
  static void SortFileNames(TStringVector& List);
  // Whole percent of Position of Total (0 when Total < 1).
  static int32_t ProgressPercent(int32_t Total, int32_t Position);

 private:
  void StartJob(TWekThread* Thread);
  void ThreadDone(TWekThread& Thread);
  void CompleteJob(TWekThread& Thread);
  void ThreadTerminated(TWekThread& Thread);
  void Progress(int32_t Total, int32_t Position);

  TWekMainCallbacks FCallbacks;
  std::function<void(int32_t)> FOnProgress;
  std::string FImportCtrlDir;
  std::string FFilter;
  std::string FInitialDir;
  TStringVector FSelected;
  std::vector<TWekThread*> FThreads;  // guarded by the program-wide lock
  TWekCtrlDialogFactory FDialogFactory;
  std::unique_ptr<IWekCtrlDialog> FCtrlDialog;
  bool FCtrlDialogBusy = false;
  std::unique_ptr<IWekOpenDialog> FOpenDialog;
  std::shared_ptr<IWekClipboard> FClipboard;
  TWekBalloonFileDialog FBalloonDialog;
};

}  // namespace kelo
