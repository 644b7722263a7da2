#pragma once
// TWekThread: one import job. The files of a job are offered to the readers in
// a fixed order (reader library, then plug-ins and stream-data files, then text
// files); a file one reader takes is never offered to a later one. Each block
// read becomes a data set. Progress is left for the main thread (in whole
// percents), completion is a synchronized call; the worker never holds the
// program-wide lock meanwhile.
//
// Engine jobs run on their own thread and free themselves when they end (after
// OnTerminated); inline threads (CreateInline) run on the caller's thread with
// RunInline or the parsing operations and are freed by the caller.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/thread.h"
#include "foundation/core/types.h"
#include "transfer/core/ctrl_files.h"
#include "transfer/core/data_set.h"
#include "transfer/core/stream_file.h"
#include "transfer/core/text_file.h"
#include "transfer/graphs/create_graphs.h"

namespace kelo {

class TWekThread : public TMyThread {
 public:
  using TProgressEvent = std::function<void(TWekThread& Sender, int32_t Total, int32_t Position)>;
  using TDoneEvent = std::function<void(TWekThread& Sender)>;

  // Engine jobs (created suspended, free themselves when they end). A desktop control text
  // that does not read raises here.
  static TWekThread* CreateForFiles(const TStringVector& Files, const std::string& IcfText,
                                    const std::string& ImportCtrlDir, int32_t TargetMode, int64_t TargetStamp,
                                    int32_t JobNo);
  static TWekThread* CreateForText(const std::string& Text, const std::string& IcfText,
                                   const std::string& ImportCtrlDir, int32_t TargetMode, int64_t TargetStamp,
                                   int32_t JobNo);
  static TWekThread* CreateForStream(const TWekBytes& Stream, const std::string& IcfText,
                                     const std::string& ImportCtrlDir, int32_t TargetMode, int64_t TargetStamp,
                                     int32_t JobNo);
  // Inline use: all job values 0; with IcfText its desktop control file applies.
  static std::unique_ptr<TWekThread> CreateInline(const std::string& IcfText);

  ~TWekThread() override;

  void AddFile(const std::string& Name, bool ParamsOnly);
  void AssignFiles(const TStringVector& List, bool ParamsOnly);
  void SetOnProgress(TProgressEvent Handler) { OnProgress = std::move(Handler); }
  void SetOnDone(TDoneEvent Handler) { OnDone = std::move(Handler); }
  // Runs on the main thread when an engine job's thread has ended, just before it frees
  // itself (not after Finish).
  std::function<void(TWekThread& Sender)> OnTerminated;

  // The job's work on the calling thread, events called directly.
  void RunInline();

  // Outside data parsed on the calling thread (no progress, no events); each takes the
  // data over. ImportStream tells stream-data blocks from text by the stream's identifier.
  void ImportStream(TWekBytes&& Stream);
  void ParseStream(TWekBytes&& Stream);
  void ParseTextStream(TWekBytes&& Stream);
  void ParseText(std::string&& Text);

  // The data sets straight into graphs (no dialog).
  void ApplyDataSets(const TCreateGraphFunc& OnCreateGraph);

  bool WantsDialog() const;
  bool HasSettingsWarnings() const;
  bool HasError() const { return !FailureText.empty(); }
  std::vector<TWekDataSetBase*> DataSetList() const;

  // Progress of the job. A new total resets the position when the old or the new total is 0.
  void SetProgressTotal(int32_t Total);
  void SetProgressPosition(int32_t Position) { ProgressPosition.store(Position); }
  int32_t Total() const { return ProgressTotal.load(); }
  int32_t Position() const { return ProgressPosition.load(); }

  // Graph type handed to plug-ins: 3 contour, 1 Cartesian, 2 polar, 0 none; worked out on
  // the main thread when the job is made (the graph registry belongs to it).
  static int32_t PreselectedGraphType(int64_t TargetStamp, int32_t TargetMode);

  TStringVector Files;
  std::string ClipboardText;
  std::unique_ptr<TWekBytes> ClipboardStream;
  std::vector<std::unique_ptr<TWekTextFile>> TextFiles;
  std::vector<std::unique_ptr<TWekStreamFile>> StreamFiles;
  std::vector<std::unique_ptr<TWekDataSetBase>> DataSets;
  std::unique_ptr<TWekImportCtrlFiles> ImportCtrlFiles;
  bool FromClipboard = false;
  std::atomic<bool> ApplyDirectly{false};
  bool ParamsOnly = false;
  std::atomic<bool> Running{false};
  int32_t JobNo = 0;
  int64_t TargetStamp = 0;
  int32_t TargetMode = 0;
  int32_t PreSelGraphTyp = 0;
  std::string FailureText;
  // Result code of the last plug-in conversion, handed to the next file of the job.
  int32_t LastFileCode = 0;
  TProgressEvent OnProgress;
  TDoneEvent OnDone;

 protected:
  void Execute() override;

 private:
  TWekThread(int32_t TargetMode, int64_t TargetStamp, int32_t JobNo, bool FreeOnEnd);
  void ChooseImportCtrlFiles(const std::string& IcfText, const std::string& ImportCtrlDir);
  void Work();
  void ReadLibrarySources();
  void ReadStreamSources();
  void LoadStreamFiles();
  void LoadClipboardStream();
  void MakeStreamDataSets();
  TWekDataSetStream& AddStreamBlock(TWekStreamFile& Src, int32_t J, bool Values);
  TWekDataSetText& AddTextBlock(TWekTextFile& Src, int32_t J, bool Values);
  void ReadTextSources();
  void LoadTextFiles();
  void LoadClipboardText();
  void MakeTextDataSets();
  void RemoveTaken(std::vector<bool>& Taken);
  bool StopRequested() const { return Terminated(); }
  void DoProgress();
  void DoDone();
  void Call(const std::function<void()>& F);

  bool FInline = false;
  int64_t FTextBytes = 0;  // text this job split into lines and tokens
  bool FFreeOnEnd = false;
  std::atomic<int32_t> ProgressTotal{0};
  std::atomic<int32_t> ProgressPosition{0};
  int32_t FLastTotal = -1, FLastPercent = -1;  // last progress reported
  // Cleared when the object goes (on the main thread), for its queued progress calls.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kelo
