#pragma once
// Long file work (saving and opening projects, exports, big clipboard blocks)
// runs on a worker thread while the main thread keeps the windows painted. A
// modal progress dialog naming the file appears once the work takes longer than
// a moment, and its Cancel button (or Esc) stops the work at its next poll.
// Until the dialog shows, input to the windows waits: nothing can change the
// data the work reads.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class QProgressDialog;
class QWidget;

namespace kelo {

class TQStreamer;

// What the work sees of its job. Thread-safe.
class TProgressJobControl {
 public:
  // The amount of work (bytes, points); 0: not known (the bar runs to and fro).
  void SetTotal(int64_t Total) { FTotal.store(Total); }
  void SetDone(int64_t Done) { FDone.store(Done); }
  void AddDone(int64_t Steps) { FDone.fetch_add(Steps); }
  int64_t Total() const { return FTotal.load(); }
  int64_t Done() const { return FDone.load(); }
  // A new line under the file name ("Writing", "Reading").
  void SetStage(const std::string& Stage);
  std::string Stage() const;
  bool Cancelled() const { return FCancelled.load(); }
  void Cancel() { FCancelled.store(true); }
  // Raises "The process has been aborted" once cancelled.
  void Check() const;
  // The main-thread stage calls this at its polls (to report how far it got).
  std::function<void()> OnPoll;

 private:
  std::atomic<int64_t> FTotal{0};
  std::atomic<int64_t> FDone{0};
  std::atomic<bool> FCancelled{false};
  mutable std::mutex FStageLock;
  std::string FStage;
};

// Runs Work on a worker thread (with an abort scope, so PollAbort() in the work
// answers to Cancel) and waits, serving the main thread's events. Title is the
// dialog's caption, Text its first line (the file name goes on the second).
// True when the work ran to its end, false when it was cancelled (and stopped).
// An exception of the work is raised again here.
bool RunProgressJob(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                    const std::function<void(TProgressJobControl& Job)>& Work);
// The same, then Finish on the main thread under the same dialog (work that
// builds windows): its PollAbort() calls keep the dialog painted and answering
// (at most every 30 ms) and raise once Cancel was pressed. False when either
// stage was cancelled; Finish does not run when Work was.
bool RunProgressJob(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                    const std::function<void(TProgressJobControl& Job)>& Work,
                    const std::function<void(TProgressJobControl& Job)>& Finish);

// The safe save of Size bytes at Data as FileName, written in parts under a
// progress job: false when cancelled (the old file stays, the temporary file
// goes). Errors of the save are raised.
bool SaveFileWithProgress(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                          const void* Data, int64_t Size);
// The same with the bytes of a memory streamer, referenced blocks taken from
// where they are (the caller keeps them unchanged until this returns).
bool SaveStreamWithProgress(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                            const TQStreamer& Stream);
// Reads FileName whole into the memory streamer Into (emptied first, positioned
// at 0) under a progress job: false when cancelled (Into then is empty). The
// errors of opening and reading are raised.
bool ReadFileWithProgress(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                          TQStreamer& Into);
// The work of ReadFileWithProgress, for jobs that go on after the reading.
void ReadFileInJob(TProgressJobControl& Job, const std::string& FileName, TQStreamer& Into);

// Milliseconds before the dialog appears (500). 0 shows it before the work
// starts (tests).
void SetProgressJobDelay(int Milliseconds);
int ProgressJobDelay();
// Tests: called at every poll of a main-thread stage (nullptr removes it).
void SetProgressJobPollHook(std::function<void(TProgressJobControl& Job)> Hook);
// Tests: called on the main thread when the dialog has appeared (nullptr removes it).
void SetProgressJobShownHook(std::function<void(QProgressDialog& Dialog, TProgressJobControl& Job)> Hook);

// Tests: when it ends, the dialog's delay is as when it began and no test hook is left (the
// two above and the safe save's hook before replacing), whatever the test set meanwhile.
class TProgressJobTestScope {
 public:
  TProgressJobTestScope();
  ~TProgressJobTestScope();
  TProgressJobTestScope(const TProgressJobTestScope&) = delete;
  TProgressJobTestScope& operator=(const TProgressJobTestScope&) = delete;

 private:
  int FDelay;
};

}  // namespace kelo
