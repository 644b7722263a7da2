/*
 * Turns import requests into worker jobs and brings their results back to the main window. A
 * request is reduced to a file list, a stream or a text, a TWekThread is made from it, and
 * StartJob wires its events and enters it in FThreads. The done event leads through ThreadDone to
 * CompleteJob, which applies the data sets directly or through the control dialog; the terminated
 * event takes the job off the list. FThreads is touched only under the global lock, and no modal
 * dialog or wait for a job runs inside that lock. FCtrlDialogBusy marks the shared dialog as
 * taken.
 */
#include "transfer/engine/wek_main.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <strings.h>

#include "foundation/core/global.h"
#include "platform/ui_services.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/prefs.h"
#include "transfer/core/reader_lib.h"
#include "transfer/core/vocabulary.h"
#include "transfer/thread/wek_thread.h"

namespace kelo {

namespace {

void ShowError(const std::string& Text) {
  platform::UIServices().MessageDlg(Text, platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
}

// Strips blanks only, so tabs stay; a text of nothing but blanks gives an empty one.
std::string Trim(const std::string& S) {
  const size_t b = S.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return S.substr(b, S.find_last_not_of(' ') - b + 1);
}

// Empty fields are kept, because the caller pairs fields by position: "A|*.a|" gives "A", "*.a"
// and "".
TStringVector SplitBars(const std::string& S) {
  TStringVector out;
  size_t at = 0;
  for (;;) {
    const size_t bar = S.find('|', at);
    out.push_back(S.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return out;
}

}  // namespace

// Walks the fields two at a time; a last field without a partner is ignored. "Text
// (*.txt)|*.txt;*.dat|All|*.*" becomes "Text (*.txt *.dat);;All (*)". A pair with an empty
// description or no patterns is left out.
std::string OpenFilterForQt(const std::string& Filter) {
  const TStringVector parts = SplitBars(Filter);
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string desc = Trim(parts[i]);
    if (desc.empty()) continue;
    // The description often repeats its patterns in brackets; Qt takes them from there.
    if (desc.back() == ')') {
      const size_t open = desc.rfind('(');
      if (open != std::string::npos) desc = Trim(desc.substr(0, open));
    }
    std::string patterns;
    size_t at = 0;
    const std::string& list = parts[i + 1];
    // The bound includes size(): after a trailing ";" one empty piece is read and skipped, and
    // after the last pattern at becomes size() + 1, which ends the loop.
    while (at <= list.size()) {
      size_t semi = list.find(';', at);
      if (semi == std::string::npos) semi = list.size();
      std::string p = Trim(list.substr(at, semi - at));
      if (p == "*.*") p = "*";
      if (!p.empty()) patterns += (patterns.empty() ? "" : " ") + p;
      at = semi + 1;
    }
    if (patterns.empty()) continue;
    if (!out.empty()) out += ";;";
    out += desc + " (" + patterns + ")";
  }
  return out;
}

TWekMain::TWekMain(TWekMainCallbacks Callbacks, const std::string& ProgramFolder) : FCallbacks(std::move(Callbacks)) {
  ResetImportPreferences();
  if (ProgramFolder.empty())
    LoadReaderLibrary();
  else
    LoadReaderLibraryFrom(ProgramFolder);
  CreatePluginHost(ProgramFolder);
  // Comes after both loads, so that the filter can take in what they brought.
  FFilter = PluginFilters(ReaderFilter(TextImportFilter()));
  ReadImportDirectory(FInitialDir);
}

TWekMain::~TWekMain() { StopAllThreads(); }

// Compares character by character, so "mic10" sorts before "mic9". Names that differ only in case
// count as equal, and the stable sort leaves those in their incoming order.
bool TWekMain::CompareFileNames(const std::string& A, const std::string& B) {
  return strcasecmp(A.c_str(), B.c_str()) < 0;
}

void TWekMain::SortFileNames(TStringVector& List) { std::stable_sort(List.begin(), List.end(), CompareFileNames); }

int32_t TWekMain::ProgressPercent(int32_t Total, int32_t Position) {
  if (Total < 1) return 0;
  // The product is formed in double, so large positions cannot overflow. Under the default
  // rounding mode halves go to the even number: 1 of 8 (12.5) gives 12, 3 of 8 (37.5) gives 38. A
  // Position beyond Total gives more than 100.
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(Position) * 100.0 / Total));
}

void TWekMain::Progress(int32_t Total, int32_t Position) {
  if (FOnProgress) FOnProgress(ProgressPercent(Total, Position));
}

// ---------------------------------------------------------------- Open dialog

bool TWekMain::ExecuteOpenDialog() {
  if (!FOpenDialog) return false;
  // A local list, so that a cancelled dialog leaves the previous selection untouched.
  TStringVector files;
  if (!FOpenDialog->Execute("Open Data Files", FFilter, FInitialDir, files) || files.empty()) return false;
  FSelected = std::move(files);
  return true;
}

void TWekMain::AfterOpenDialog() {
  const std::string name = GetOpenFileName();
  if (name.empty()) return;
  FInitialDir = std::filesystem::path(name).parent_path().string();
  WriteImportDirectory(FInitialDir);
  // Cuts the selection down to its first file, which is why ImportFiles has to run before this.
  FSelected = {name};
}

bool TWekMain::OpenAndImportFiles(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp) {
  if (!ExecuteOpenDialog()) return false;
  // A job that cannot be started is reported inside this call, so the folder is still remembered
  // and the result is still true.
  ImportFiles(TargetMode, IcfText, TargetStamp);
  AfterOpenDialog();
  return true;
}

// ---------------------------------------------------------------- jobs

bool TWekMain::IsImporting() const {
  TGlobalLockGuard lock;
  return !FThreads.empty();
}

int32_t TWekMain::JobCount() const {
  TGlobalLockGuard lock;
  return static_cast<int32_t>(FThreads.size());
}

std::vector<int32_t> TWekMain::JobNumbers() const {
  TGlobalLockGuard lock;
  std::vector<int32_t> out;
  for (const TWekThread* t : FThreads) out.push_back(t->JobNo);
  return out;
}

void TWekMain::StartJob(TWekThread* Thread) {
  // All handlers are set and the job is listed before Start. A job that ended quickly could
  // otherwise terminate before it was listed, and its entry would then stay in FThreads.
  Thread->SetOnProgress([this](TWekThread&, int32_t Total, int32_t Position) { Progress(Total, Position); });
  Thread->SetOnDone([this](TWekThread& T) { ThreadDone(T); });
  Thread->OnTerminated = [this](TWekThread& T) { ThreadTerminated(T); };
  {
    TGlobalLockGuard lock;
    FThreads.push_back(Thread);
  }
  Thread->Start();
}

void TWekMain::ImportFileList(const TStringVector& Files, int32_t TargetMode, const std::string& IcfText,
                              int64_t TargetStamp) {
  if (Files.empty()) return;
  try {
    // The job number is the count of listed jobs plus one, so it starts again at 1 when none is
    // running.
    StartJob(TWekThread::CreateForFiles(Files, IcfText, FImportCtrlDir, TargetMode, TargetStamp, JobCount() + 1));
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TWekMain::ImportFiles(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp) {
  ImportFileList(FSelected, TargetMode, IcfText, TargetStamp);
}

int32_t TWekMain::ImportBalloonFiles(int32_t TargetMode, int64_t TargetStamp) {
  if (!FBalloonDialog) return 0;
  TStringVector files;
  std::string icf;
  if (FBalloonDialog(files, icf) == 0) return 0;
  if (files.empty()) return 1;
  // Keeps the order the dialog gave, without sorting by name.
  ImportFileList(files, TargetMode, icf, TargetStamp);
  return 2;
}

bool TWekMain::PasteFiles(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp) {
  if (!FClipboard || !FClipboard->HasFileList()) return false;
  ImportDroppedFiles(FClipboard->FileList(), TargetMode, IcfText, TargetStamp);
  return true;
}

bool TWekMain::PasteData(int32_t TargetMode, const std::string& IcfText, int64_t TargetStamp) {
  if (!FClipboard) return false;
  try {
    if (FClipboard->HasStreamData()) {
      StartJob(TWekThread::CreateForStream(FClipboard->StreamData(), IcfText, FImportCtrlDir, TargetMode,
                                           TargetStamp, JobCount() + 1));
      return true;
    }
    if (FClipboard->HasText()) {
      StartJob(TWekThread::CreateForText(FClipboard->Text(), IcfText, FImportCtrlDir, TargetMode, TargetStamp,
                                         JobCount() + 1));
      return true;
    }
  } catch (const std::exception& e) {
    ShowError(e.what());
    // The error has been shown, so the request counts as handled; false is left for a clipboard
    // with nothing to import.
    return true;
  }
  return false;
}

void TWekMain::ImportDroppedFiles(const TStringVector& Files, int32_t TargetMode, const std::string& IcfText,
                                  int64_t TargetStamp) {
  TStringVector existing;
  for (const std::string& f : Files) {
    std::error_code ec;
    // The error_code forms do not throw: a path that cannot be examined counts as missing and is
    // skipped.
    if (!f.empty() && std::filesystem::exists(f, ec) && !std::filesystem::is_directory(f, ec)) existing.push_back(f);
  }
  SortFileNames(existing);
  ImportFileList(existing, TargetMode, IcfText, TargetStamp);
}

void TWekMain::ImportCommandLine(const TStringVector& Params, int64_t TargetStamp) {
  // Switches are no files.
  TStringVector files;
  for (const std::string& p : Params)
    if (!p.empty() && p[0] != '-') files.push_back(p);
  SortFileNames(files);
  // Names are passed on without a check that they exist, unlike dropped files.
  ImportFileList(files, 0, std::string(), TargetStamp);
}

// ---------------------------------------------------------------- completion

void TWekMain::ThreadDone(TWekThread& Thread) {
  if (Thread.HasError()) {
    ShowError(Thread.FailureText);
    return;
  }
  // Errors of applying the data sets are shown here: the job itself has ended well.
  try {
    CompleteJob(Thread);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TWekMain::CompleteJob(TWekThread& Thread) {
  // The lock is held only while the data sets are handed over and applied without a
  // dialog: a modal dialog under it would block every other thread that needs it.
  std::unique_ptr<IWekCtrlDialog> extra;
  IWekCtrlDialog* dialog = nullptr;
  {
    TGlobalLockGuard lock;
    // The direct way needs no dialog, so the whole step can stay under the lock.
    if (Thread.ApplyDirectly || !FDialogFactory) {
      Thread.ApplyDataSets(FCallbacks.OnCreateGraph);
      return;
    }
    if (FCtrlDialogBusy) {
      // Another job's dialog is open (this completion came through its event loop).
      extra = FDialogFactory();
      dialog = extra.get();
    } else {
      // Made on first use and kept for later jobs.
      if (!FCtrlDialog) FCtrlDialog = FDialogFactory();
      dialog = FCtrlDialog.get();
    }
  }
  if (!dialog) return;
  // The dialog lets go of the data sets before the job frees them, whatever happens.
  struct TRelease {
    TWekMain& Self;
    IWekCtrlDialog* Dialog;
    bool Own;
    // Runs on every way out, exceptions included. As release is declared after extra, it is
    // destroyed first, so Reset still finds a living dialog. Exceptions are swallowed because one
    // leaving a destructor would end the program.
    ~TRelease() {
      try {
        Dialog->Reset();
      } catch (...) {
      }
      // Only the job that took the shared dialog frees it; a nested job with its own dialog must
      // not clear the flag while the outer one is still at work.
      if (Own) Self.FCtrlDialogBusy = false;
    }
  } release{*this, dialog, extra == nullptr};
  // Set once release exists, so that a later exception cannot leave the flag standing.
  if (!extra) FCtrlDialogBusy = true;
  bool show = false;
  {
    TGlobalLockGuard lock;
    dialog->Setup(Thread.TargetMode, FCallbacks, Thread.TargetStamp);
    dialog->SetDataSets(Thread.DataSetList());
    show = Thread.HasSettingsWarnings() || Thread.WantsDialog() || ImportPrefs().WantsDialogAlways;
    // A warning that the graphs made (angles replaced by default values) is shown too.
    if (!show) show = !dialog->TryApply() || Thread.HasSettingsWarnings();
  }
  if (show) dialog->ShowModal();
  // Also runs when the control dialog was not shown. It has to come before release resets the
  // dialog, since Reset drops the targets.
  dialog->ShowParamDialog();
}

void TWekMain::ThreadTerminated(TWekThread& Thread) {
  TGlobalLockGuard lock;
  // Removes the pointer without deleting the job, and does nothing when StopAllThreads has already
  // taken the list.
  FThreads.erase(std::remove(FThreads.begin(), FThreads.end(), &Thread), FThreads.end());
}

void TWekMain::StopAllThreads() {
  std::vector<TWekThread*> threads;
  {
    TGlobalLockGuard lock;
    // Taking the whole list empties FThreads at once, so a termination event served during the
    // wait cannot change the vector being walked, and a second call finds nothing to stop.
    threads.swap(FThreads);
  }
  // Waiting happens outside the lock; the wait keeps serving the threads' main-thread calls.
  // Every job first stops raising events: waiting for one serves the others' calls.
  for (TWekThread* t : threads) {
    t->Finish();
    t->Terminate();
  }
  for (TWekThread* t : threads) delete t;
}

void TWekMain::AbortImport() {
  // Stopping deletes the jobs, and an open dialog still refers to their data sets. The flag also
  // covers the time when the dialog is in use but not visible.
  if (FCtrlDialogBusy || (FCtrlDialog && FCtrlDialog->IsVisible())) return;
  StopAllThreads();
  if (FOnProgress) FOnProgress(0);
}

// ---------------------------------------------------------------- immediate imports

void TWekMain::ImportStreamDirect(TWekBytes Stream) {
  // An inline job is not entered in FThreads and raises none of this object's events. Parsing
  // happens before the lock is taken, which then covers only the applying.
  std::unique_ptr<TWekThread> t = TWekThread::CreateInline(std::string());
  t->ImportStream(std::move(Stream));
  TGlobalLockGuard lock;
  t->ApplyDataSets(FCallbacks.OnCreateGraph);
}

void TWekMain::ImportTextDirect(std::string Text) {
  std::unique_ptr<TWekThread> t = TWekThread::CreateInline(std::string());
  t->ParseText(std::move(Text));
  TGlobalLockGuard lock;
  t->ApplyDataSets(FCallbacks.OnCreateGraph);
}

}  // namespace kelo
