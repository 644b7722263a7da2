#include "transfer/thread/wek_thread.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "graph/base/graph_server.h"
#include "graph/base/qgraph_base.h"
#include "transfer/core/plugin_host.h"
#include "transfer/core/reader_lib.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

namespace {

bool EqualTextAscii(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

// The first length-prefixed string of a stream when it has at most 25 characters, else "".
std::string LeadingIdentifier(const TWekBytes& S) {
  if (S.size() < 4) return {};
  uint32_t n = 0;
  std::memcpy(&n, S.data(), 4);
  if (n > 25) n = __builtin_bswap32(n);
  if (n > 25 || S.size() - 4 < n) return {};
  return std::string(reinterpret_cast<const char*>(S.data()) + 4, n);
}

// A text job splits its file into lines and tokens, many small blocks; freed, they
// stay in the C library's heaps (a job of 10^6 lines left the program 110 MB
// larger, one of 10^7 lines about 1 GB). They go back to the system on the job's
// own thread (a second or more at 10^7 lines) once they are freed. A smaller job
// leaves a few MB, which the heap keeps for the next one as it keeps any freed
// block: handed back, every page of them is faulted in again by the next job
// (a stream-data job of 2000 blocks took 2.4-4 times its inline time so).
constexpr int64_t kTrimAfterTextBytes = int64_t{8} << 20;

void releaseFreedMemory(int64_t TextBytes) {
  if (TextBytes < kTrimAfterTextBytes) return;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

TWekThread::TWekThread(int32_t TargetMode, int64_t TargetStamp, int32_t JobNo, bool FreeOnEnd)
    : JobNo(JobNo), TargetStamp(TargetStamp), TargetMode(TargetMode), FFreeOnEnd(FreeOnEnd) {
  PreSelGraphTyp = PreselectedGraphType(TargetStamp, TargetMode);
  OnTerminate = [](TMyThread& T) {
    auto& self = static_cast<TWekThread&>(T);
    if (self.OnTerminated) self.OnTerminated(self);
    if (self.FFreeOnEnd) delete &self;
  };
}

TWekThread::~TWekThread() {
  Terminate();
  WaitFor();
  // Progress calls still waiting for the main thread find the job gone.
  *FAlive = false;
}

TWekThread* TWekThread::CreateForFiles(const TStringVector& Files, const std::string& IcfText,
                                       const std::string& ImportCtrlDir, int32_t TargetMode, int64_t TargetStamp,
                                       int32_t JobNo) {
  std::unique_ptr<TWekThread> t(new TWekThread(TargetMode, TargetStamp, JobNo, true));
  t->Files = Files;
  t->ChooseImportCtrlFiles(IcfText, ImportCtrlDir);
  return t.release();
}

TWekThread* TWekThread::CreateForText(const std::string& Text, const std::string& IcfText,
                                      const std::string& ImportCtrlDir, int32_t TargetMode, int64_t TargetStamp,
                                      int32_t JobNo) {
  std::unique_ptr<TWekThread> t(new TWekThread(TargetMode, TargetStamp, JobNo, true));
  t->FromClipboard = true;
  t->ClipboardText = Text;
  t->ChooseImportCtrlFiles(IcfText, ImportCtrlDir);
  return t.release();
}

TWekThread* TWekThread::CreateForStream(const TWekBytes& Stream, const std::string& IcfText,
                                        const std::string& ImportCtrlDir, int32_t TargetMode, int64_t TargetStamp,
                                        int32_t JobNo) {
  std::unique_ptr<TWekThread> t(new TWekThread(TargetMode, TargetStamp, JobNo, true));
  t->FromClipboard = true;
  t->ClipboardStream = std::make_unique<TWekBytes>(Stream);
  t->ChooseImportCtrlFiles(IcfText, ImportCtrlDir);
  return t.release();
}

std::unique_ptr<TWekThread> TWekThread::CreateInline(const std::string& IcfText) {
  std::unique_ptr<TWekThread> t(new TWekThread(0, 0, 0, false));
  t->FInline = true;
  if (!IcfText.empty()) t->ImportCtrlFiles = TWekImportCtrlFiles::CreateDesktop(IcfText);
  return t;
}

void TWekThread::ChooseImportCtrlFiles(const std::string& IcfText, const std::string& ImportCtrlDir) {
  // Clipboard jobs read no control files: there is no file name to choose one by.
  if (Files.empty()) return;
  if (!IcfText.empty()) {
    ImportCtrlFiles = TWekImportCtrlFiles::CreateDesktop(IcfText);
    return;
  }
  const TWekImportPrefRec& p = ImportPrefs();
  const bool allowed = p.AllowCtrlFilesForText || p.AllowCtrlFilesForStream;
  const std::string global = allowed && p.EnableGlobalCtrlFiles ? ImportCtrlDir : std::string();
  const std::string local = allowed && p.EnableLocalCtrlFiles && !FromClipboard
                                ? std::filesystem::path(Files.front()).parent_path().string()
                                : std::string();
  ImportCtrlFiles = TWekImportCtrlFiles::Create(global, local);
}

void TWekThread::AddFile(const std::string& Name, bool AParamsOnly) {
  Files.push_back(Name);
  ParamsOnly = AParamsOnly;
}

void TWekThread::AssignFiles(const TStringVector& List, bool AParamsOnly) {
  Files = List;
  ParamsOnly = AParamsOnly;
}

int32_t TWekThread::PreselectedGraphType(int64_t TargetStamp, int32_t TargetMode) {
  if (TargetStamp > 0) {
    if (const TQGraph_Base* g = GraphServer().FindByStamp(static_cast<uint64_t>(TargetStamp))) {
      if (g->IsContour() || g->CanImportContour()) return 3;
      if (g->IsCartesian()) return 1;
      if (g->IsPolar()) return 2;
      return 0;
    }
  }
  return TargetMode == 1 || TargetMode == 2 ? 1 : 0;
}

void TWekThread::SetProgressTotal(int32_t Total) {
  const int32_t old = ProgressTotal.exchange(Total);
  if (old == 0 || Total == 0) ProgressPosition.store(0);
}

void TWekThread::Call(const std::function<void()>& F) {
  if (FInline)
    F();
  else
    SynchronizeDataChange(F);  // not while a project is being written from the curves
}

void TWekThread::DoProgress() {
  // A step that moves no whole percent is not worth a round trip to the main thread;
  // thousands of small blocks would otherwise wait for it each time.
  const int32_t total = Total(), position = Position();
  const int32_t percent = total < 1 ? -1 : static_cast<int32_t>(int64_t{position} * 100 / total);
  if (total == FLastTotal && percent == FLastPercent && total != 0) return;
  FLastTotal = total;
  FLastPercent = percent;
  if (FInline) {
    if (OnProgress) OnProgress(*this, total, position);
    return;
  }
  // Progress is left for the main thread rather than waited for: a busy user interface
  // does not hold up the reading. Such calls run in order, before the done event.
  Queue([this, alive = FAlive, total, position] {
    if (*alive && OnProgress && !Finished()) OnProgress(*this, total, position);
  });
}

void TWekThread::DoDone() {
  Call([this] {
    if (OnDone && !Finished()) OnDone(*this);
  });
}

void TWekThread::RemoveTaken(std::vector<bool>& Taken) {
  TStringVector rest;
  for (size_t i = 0; i < Files.size(); ++i)
    if (!Taken[i]) rest.push_back(Files[i]);
  Files = std::move(rest);
}

void TWekThread::Work() {
  ReadLibrarySources();
  ReadStreamSources();
  ReadTextSources();
  // The files of one job read their levels alike (a directivity series of one file per angle).
  GuessLevelsAlike(DataSetList());
  if (Files.empty()) return;
  // An empty file (a measurement that was never written) is named as such, not as a format.
  std::error_code ec;
  if (std::filesystem::file_size(Files.front(), ec) == 0 && !ec) throw Exception("The file is empty: " + Files.front());
  throw Exception("Some files with unknown format: " + Files.front());
}

void TWekThread::Execute() {
  if (Terminated()) return;
  FailureText.clear();
  Running = true;
  // Long reads poll this, so that an abort ends them early.
  const TProcessProgressEvent abortCheck = [this](int32_t, bool& Abort) { Abort = Abort || Terminated(); };
  bool failed = false;
  try {
    TAbortScope scope(abortCheck);
    Work();
  } catch (const std::exception& e) {
    FailureText = e.what();
    failed = true;
  } catch (...) {
    FailureText = "Unknown error";
    failed = true;
  }
  Running = false;
  // The files' texts and tokens are gone by now; the data sets stay.
  releaseFreedMemory(FTextBytes);
  SetProgressTotal(0);
  try {
    DoProgress();
    if (failed || !Terminated()) {
      Lock();
      try {
        DoDone();
      } catch (...) {
        Unlock();
        throw;
      }
      Unlock();
    }
  } catch (...) {
    // An error of a main-thread handler does not concern the ended job.
  }
}

void TWekThread::RunInline() {
  FailureText.clear();
  Running = true;
  bool failed = false;
  try {
    Work();
  } catch (const std::exception& e) {
    FailureText = e.what();
    failed = true;
  }
  Running = false;
  SetProgressTotal(0);
  DoProgress();
  if (failed || !Terminated()) DoDone();
}

// ---------------------------------------------------------------- reader library

void TWekThread::ReadLibrarySources() {
  if (!IsReaderLibraryLoaded()) return;
  SetProgressTotal(static_cast<int32_t>(Files.size()));
  std::vector<bool> taken(Files.size(), false);
  for (size_t i = 0; i < Files.size(); ++i) {
    const int32_t code = ReaderCheckFile(Files[i]);
    if (code == 0 || code == 1) continue;
    SetProgressPosition(static_cast<int32_t>(i + 1));
    DoProgress();
    auto ds = std::make_unique<TWekDataSetOldBin>(ImportCtrlFiles.get(), Files[i]);
    TWekDataSetOldBin& d = *ds;
    DataSets.push_back(std::move(ds));
    if (d.Settings->UsesIcfForStream()) d.Settings->ApplyControlFile("");
    d.InitParams();
    if (!ParamsOnly) {
      d.ReadFromLibrary();
      d.Finish();
      d.Convert();
    }
    taken[i] = true;
  }
  RemoveTaken(taken);
}

// ---------------------------------------------------------------- stream data

void TWekThread::ReadStreamSources() {
  if (FromClipboard)
    LoadClipboardStream();
  else
    LoadStreamFiles();
  MakeStreamDataSets();
}

void TWekThread::LoadStreamFiles() {
  SetProgressTotal(static_cast<int32_t>(Files.size()));
  LastFileCode = 0;
  std::vector<bool> taken(Files.size(), false);
  try {
    for (size_t i = 0; i < Files.size(); ++i) {
      SetProgressPosition(static_cast<int32_t>(i + 1));
      DoProgress();
      const int32_t plugin = PluginCount() > 0 ? FindPlugin(Files[i]) : -1;
      if (plugin < 0 && !IsStreamDataFile(Files[i])) continue;
      StreamFiles.push_back(std::make_unique<TWekStreamFile>(ImportCtrlFiles.get(), ParamsOnly));
      TWekStreamFile& sf = *StreamFiles.back();
      if (plugin >= 0)
        sf.LoadFromBuffer(Files[i], PluginConvert(plugin, Files[i], PreSelGraphTyp, LastFileCode));
      else
        sf.LoadFromFile(Files[i]);
      taken[i] = true;
    }
  } catch (...) {
    StreamFiles.clear();
    throw;
  }
  RemoveTaken(taken);
}

void TWekThread::LoadClipboardStream() {
  if (!ClipboardStream || ClipboardStream->empty()) return;
  StreamFiles.clear();
  std::unique_ptr<TWekBytes> s = std::move(ClipboardStream);
  StreamFiles.push_back(std::make_unique<TWekStreamFile>(nullptr, ParamsOnly));
  StreamFiles.back()->LoadFromClipboard(std::move(*s));
}

TWekDataSetStream& TWekThread::AddStreamBlock(TWekStreamFile& Src, int32_t J, bool Values) {
  auto owned = std::make_unique<TWekDataSetStream>(ImportCtrlFiles.get(), J);
  TWekDataSetStream& d = *owned;
  DataSets.push_back(std::move(owned));
  d.Settings->Assign(*Src.Settings, true);
  d.ParseSettings(Src.BlockText(J));
  d.InitParams();
  if (Values && !Src.Settings->IsResetCommandOnly()) {
    d.DecodeAbscissa(Src.AbscissaStream(J), Src.BigEndian);
    d.DecodeData(Src.DataStream(J), Src.BigEndian);
    d.Finish();
    d.Convert();
  }
  // The next block starts from these settings.
  if (!Src.Settings->IsNoInheritance()) Src.Settings->Assign(*d.Settings, false);
  return d;
}

void TWekThread::MakeStreamDataSets() {
  int32_t total = 0;
  for (const auto& s : StreamFiles) total += s->BlockCount;
  SetProgressTotal(total);
  int32_t counter = 0;
  for (const auto& src : StreamFiles) {
    for (int32_t j = 0; j < src->BlockCount; ++j) {
      SetProgressPosition(++counter);
      DoProgress();
      if (AddStreamBlock(*src, j, !ParamsOnly).Settings->IsInterface) ApplyDirectly = true;
      if (StopRequested()) break;
    }
  }
  StreamFiles.clear();
}

// ---------------------------------------------------------------- text

void TWekThread::ReadTextSources() {
  if (FromClipboard)
    LoadClipboardText();
  else
    LoadTextFiles();
  MakeTextDataSets();
}

void TWekThread::LoadTextFiles() {
  SetProgressTotal(static_cast<int32_t>(Files.size()));
  std::vector<bool> taken(Files.size(), false);
  try {
    for (size_t i = 0; i < Files.size(); ++i) {
      SetProgressPosition(static_cast<int32_t>(i + 1));
      DoProgress();
      if (!IsTextFile(Files[i], false) && !IsUtf16TextFile(Files[i])) continue;
      TextFiles.push_back(std::make_unique<TWekTextFile>(ImportCtrlFiles.get(), ParamsOnly));
      TextFiles.back()->LoadFromFile(Files[i]);
      std::error_code ec;
      const uintmax_t bytes = std::filesystem::file_size(Files[i], ec);
      if (!ec) FTextBytes += static_cast<int64_t>(bytes);
      taken[i] = true;
    }
  } catch (...) {
    TextFiles.clear();
    throw;
  }
  RemoveTaken(taken);
}

void TWekThread::LoadClipboardText() {
  if (ClipboardText.empty()) return;
  TextFiles.clear();
  std::string text = std::move(ClipboardText);
  ClipboardText.clear();
  TextFiles.push_back(std::make_unique<TWekTextFile>(nullptr, ParamsOnly));
  TextFiles.back()->LoadFromText(text);
  FTextBytes += static_cast<int64_t>(text.size());
}

TWekDataSetText& TWekThread::AddTextBlock(TWekTextFile& Src, int32_t J, bool Values) {
  auto owned = std::make_unique<TWekDataSetText>(ImportCtrlFiles.get(), J);
  TWekDataSetText& d = *owned;
  DataSets.push_back(std::move(owned));
  d.Settings->Assign(*Src.Settings, true);
  d.Settings->HeadKind = Src.Settings->HeadKind;
  Src.TakeBlock(J, d);
  d.ParseSettings();
  d.InitParams();
  if (Values && !Src.Settings->IsResetCommandOnly()) {
    d.ReadTextData();
    d.Finish();
    d.Convert();
    // groups of columns with abscissae of their own, as data sets after it
    for (auto& more : d.SplitOff) {
      more->Finish();
      more->Convert();
      DataSets.push_back(std::move(more));
    }
    d.SplitOff.clear();
  }
  if (!Src.Settings->IsNoInheritance()) Src.Settings->Assign(*d.Settings, false);
  return d;
}

void TWekThread::MakeTextDataSets() {
  int32_t total = 0;
  for (const auto& s : TextFiles) total += s->BlockCount;
  SetProgressTotal(total);
  int32_t counter = 0;
  for (const auto& src : TextFiles) {
    for (int32_t j = 0; j < src->BlockCount; ++j) {
      SetProgressPosition(++counter);
      DoProgress();
      if (AddTextBlock(*src, j, !ParamsOnly).Settings->IsInterface) ApplyDirectly = true;
      if (StopRequested()) break;
    }
  }
  TextFiles.clear();
}

// ---------------------------------------------------------------- outside data

void TWekThread::ImportStream(TWekBytes&& Stream) {
  const std::string id = LeadingIdentifier(Stream);
  if (EqualTextAscii(id, StreamDataIdentLE) || EqualTextAscii(id, StreamDataIdentBE))
    ParseStream(std::move(Stream));
  else
    ParseTextStream(std::move(Stream));
}

namespace {

// Settings warnings of outside data end the parsing: the caller has no dialog to show them.
// The block's own warnings count as well as the source's.
void RaiseOnWarnings(const TWekCtrlBase& Source, const TWekCtrlBase& Block) {
  const TWekCtrlBase& Settings = Block.HasWarnings() ? Block : Source;
  if (!Settings.HasWarnings()) return;
  std::string text;
  for (const TWekMessage& m : Settings.Messages()) {
    if (!text.empty()) text += "\r\n";
    text += m.Text;
  }
  throw Exception(text);
}

struct TRunningFlag {
  explicit TRunningFlag(std::atomic<bool>& F) : Flag(F) { Flag = true; }
  ~TRunningFlag() { Flag = false; }
  std::atomic<bool>& Flag;
};

}  // namespace

void TWekThread::ParseStream(TWekBytes&& Stream) {
  TRunningFlag running(Running);
  TWekStreamFile src(nullptr, false);
  src.LoadFromStream(std::move(Stream));
  for (int32_t j = 0; j < src.BlockCount; ++j) {
    const TWekDataSetStream& d = AddStreamBlock(src, j, true);
    RaiseOnWarnings(*src.Settings, *d.Settings);
  }
}

void TWekThread::ParseTextStream(TWekBytes&& Stream) {
  const TWekBytes s = std::move(Stream);
  if (!IsTextBuffer(s.data(), s.size(), false)) throw Exception("Stream is of unknown format.");
  const auto zero = std::find(s.begin(), s.end(), uint8_t{0});
  ParseText(std::string(s.begin(), zero));
}

void TWekThread::ParseText(std::string&& Text) {
  TRunningFlag running(Running);
  TWekTextFile src(nullptr, false);
  src.LoadFromString(std::move(Text));
  for (int32_t j = 0; j < src.BlockCount; ++j) {
    const TWekDataSetText& d = AddTextBlock(src, j, true);
    RaiseOnWarnings(*src.Settings, *d.Settings);
  }
}

// ---------------------------------------------------------------- results

std::vector<TWekDataSetBase*> TWekThread::DataSetList() const {
  std::vector<TWekDataSetBase*> out;
  out.reserve(DataSets.size());
  for (const auto& d : DataSets) out.push_back(d.get());
  return out;
}

void TWekThread::ApplyDataSets(const TCreateGraphFunc& OnCreateGraph) {
  CreateGraphsFromDataSets(DataSetList(), OnCreateGraph);
}

bool TWekThread::WantsDialog() const {
  for (const auto& d : DataSets)
    if (d->Settings->WantsDialog) return true;
  return false;
}

bool TWekThread::HasSettingsWarnings() const {
  for (const auto& d : DataSets)
    if (d->Settings->HasWarnings()) return true;
  return false;
}

}  // namespace kelo
