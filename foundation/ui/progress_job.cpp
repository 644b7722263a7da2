/*
 * Runs long work on a second thread while the calling thread stays in a local event loop, and
 * builds file saving and reading on top of that. The two threads share a job object: the work
 * writes its progress and stage there, a timer copies them into the dialog, and the dialog's
 * cancel signals set a flag that the work sees at its next poll. An optional second stage follows
 * on the calling thread, which then has to serve events from its own polls. Exceptions from either
 * stage are kept until the dialog is gone, then raised or, after a cancel, turned into a false
 * result.
 */
#include "foundation/ui/progress_job.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <memory>
#include <thread>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/thread.h"
#include "foundation/files/safesave.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {
// Shared by all jobs and held without a lock: RunProgressJob reads them on its calling thread, not
// on the worker.
int g_delay = 500;
std::function<void(QProgressDialog&, TProgressJobControl&)> g_shownHook;
std::function<void(TProgressJobControl&)> g_pollHook;

// The bar's scale: totals of bytes do not fit an int.
constexpr int kBarSteps = 1000;

// Empty parts are left out with their line break, so a job without a file name has no blank line
// in its label.
QString dialogText(const QString& Text, const std::string& FileName, const std::string& Stage) {
  QString t = Text;
  if (!FileName.empty()) t += "\n" + QString::fromStdString(FileName);
  if (!Stage.empty()) t += "\n" + QString::fromStdString(Stage);
  return t;
}
}  // namespace

// The worker may set the text while the timer reads it; a string, unlike the atomic counters,
// needs the lock for both.
void TProgressJobControl::SetStage(const std::string& Stage) {
  std::lock_guard<std::mutex> g(FStageLock);
  FStage = Stage;
}

std::string TProgressJobControl::Stage() const {
  std::lock_guard<std::mutex> g(FStageLock);
  return FStage;
}

void TProgressJobControl::Check() const {
  if (Cancelled()) RaiseProcessAborted();
}

// Negative values become 0, which shows the dialog before the worker starts.
void SetProgressJobDelay(int Milliseconds) { g_delay = Milliseconds < 0 ? 0 : Milliseconds; }

TProgressJobTestScope::TProgressJobTestScope() : FDelay(ProgressJobDelay()) {}

TProgressJobTestScope::~TProgressJobTestScope() {
  SetProgressJobDelay(FDelay);
  SetProgressJobPollHook(nullptr);
  SetProgressJobShownHook(nullptr);
  SetSaveBeforeReplaceHook(nullptr);
}
int ProgressJobDelay() { return g_delay; }
void SetProgressJobPollHook(std::function<void(TProgressJobControl&)> Hook) { g_pollHook = std::move(Hook); }
void SetProgressJobShownHook(std::function<void(QProgressDialog&, TProgressJobControl&)> Hook) {
  g_shownHook = std::move(Hook);
}

bool RunProgressJob(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                    const std::function<void(TProgressJobControl& Job)>& Work) {
  return RunProgressJob(Parent, Title, Text, FileName, Work, nullptr);
}

bool RunProgressJob(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                    const std::function<void(TProgressJobControl& Job)>& Work,
                    const std::function<void(TProgressJobControl& Job)>& Finish) {
  // Both stages run on the calling thread here, with no abort scope around them, and their
  // exceptions go straight to the caller.
  if (!QCoreApplication::instance()) {
    // No event loop to serve (tools): the work runs here.
    TProgressJobControl job;
    Work(job);
    if (Finish) Finish(job);
    return true;
  }
  TProgressJobControl job;
  std::atomic<bool> done{false};
  // Written by the worker and read after join(), so it needs no lock.
  std::exception_ptr error;
  QEventLoop loop;
  QPointer<QEventLoop> loopRef(&loop);
  std::unique_ptr<QProgressDialog> dialog;
  QTimer tick;
  std::string shownStage;
  const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;

  // Scales to thousandths: 3 GiB done of 4 GiB gives 0.75, so the bar stands at 750. More done
  // than the total is capped at 1000.
  auto update = [&] {
    if (!dialog) return;
    const int64_t total = job.Total();
    if (total <= 0) {
      dialog->setRange(0, 0);
    } else {
      if (dialog->maximum() != kBarSteps) dialog->setRange(0, kBarSteps);
      const double part = std::min(1.0, static_cast<double>(job.Done()) / static_cast<double>(total));
      dialog->setValue(static_cast<int>(part * kBarSteps));
    }
    std::string stage = job.Stage();
    // Hides the work's own stage text from the press of Cancel until the work reaches a poll and
    // stops.
    if (job.Cancelled()) stage = "Cancelling...";
    if (stage != shownStage) {
      shownStage = stage;
      dialog->setLabelText(dialogText(Text, FileName, shownStage));
    }
  };

  auto showDialog = [&] {
    if (!gui || dialog) return;
    dialog = std::make_unique<QProgressDialog>(Parent);
    dialog->setWindowTitle(Title);
    dialog->setLabelText(dialogText(Text, FileName, shownStage));
    dialog->setCancelButtonText("Cancel");
    // Without these two the dialog would reset and hide itself on reaching its maximum, although
    // the work or Finish may still be running.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setRange(0, kBarSteps);
    dialog->setValue(0);
    dialog->setMinimumWidth(420);
    if (auto* l = dialog->findChild<QLabel*>()) l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Esc rejects without a canceled() signal.
    QObject::connect(dialog.get(), &QProgressDialog::canceled, dialog.get(), [&job] { job.Cancel(); });
    QObject::connect(dialog.get(), &QDialog::rejected, dialog.get(), [&job] { job.Cancel(); });
    dialog->show();
    update();
    // Over whatever hourglass the caller set: the dialog answers.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (g_shownHook) g_shownHook(*dialog, job);
  };
  // Imports hold their changes back meanwhile.
  TDataHold hold;
  // With no delay the dialog and its hook come before the thread exists, so a hook can cancel
  // before any work is done.
  if (g_delay == 0) showDialog();
  // An exception leaving a thread's function would end the program, so it is caught here and
  // carried over to the caller.
  std::thread worker([&] {
    TProcessProgressEvent poll = [&job](int32_t, bool& Abort) { Abort = Abort || job.Cancelled(); };
    try {
      TAbortScope scope(poll);
      Work(job);
    } catch (...) {
      error = std::current_exception();
    }
    // The flag must be set before the quit is posted. The other way round, the loop could wake,
    // find the flag unset and wait again with no further quit coming. Queued delivery matters too:
    // a quit posted just before exec() starts is still handled inside it.
    done.store(true);
    QMetaObject::invokeMethod(
        &loop, [loopRef] { if (loopRef) loopRef->quit(); }, Qt::QueuedConnection);
  });

  QElapsedTimer clock;
  clock.start();
  // exec() keeps the event flags it was started with, so the loop is left once the dialog shows
  // and entered again with user input allowed. The timer also fires during Finish when its polls
  // process events, so a quick Work followed by a slow Finish still gets its dialog.
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (!dialog && clock.elapsed() >= g_delay) {
      showDialog();
      loop.quit();  // input may reach the (now modal) dialog
    }
    update();
  });
  tick.start(50);
  while (!done.load()) {
    // No input to the windows before the modal dialog holds it off.
    loop.exec(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  }
  worker.join();
  bool finishDone = false;
  // Finish gets the same job object: total, count and stage stay as Work left them until it sets
  // its own.
  if (Finish && !error && !job.Cancelled()) {
    // Here the dialog is served from the work's polls.
    QElapsedTimer served;
    served.start();
    // The hook runs at every poll, but events are served at most every 30 ms to keep frequent
    // polls cheap. The flag is read after the events, so a Cancel handled there takes effect at
    // this same poll.
    TProcessProgressEvent poll = [&](int32_t, bool& Abort) {
      if (g_pollHook) g_pollHook(job);
      if (served.elapsed() >= 30) {
        if (job.OnPoll) job.OnPoll();
        // Polls of what the events run (painting) must not raise inside Qt.
        TAbortPause pause;
        QCoreApplication::processEvents(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        served.restart();
      }
      Abort = Abort || job.Cancelled();
    };
    try {
      TAbortScope scope(poll);
      Finish(job);
      finishDone = true;
    } catch (...) {
      error = std::current_exception();
    }
  }
  tick.stop();
  // Without Finish, a Cancel that comes after the work's last poll changes nothing: the work is
  // complete and the result is true.
  const bool cancelled = job.Cancelled();
  // Pairs with the override cursor set in showDialog; without a dialog none was set.
  if (dialog) QApplication::restoreOverrideCursor();
  dialog.reset();
  if (error) {
    // After a cancel any exception is taken as the work stopping and is not raised again.
    if (cancelled) return false;
    std::rethrow_exception(error);
  }
  // Work cancelled after its last look at the flag: the stage after it never ran.
  return !Finish || finishDone;
}

namespace {
// A part small enough that Cancel is honoured within a few milliseconds.
constexpr int64_t kFilePart = int64_t{8} << 20;
}  // namespace

namespace {
// Writes a part in pieces, counting them and stopping at Cancel.
void writeInPieces(TProgressJobControl& Job, const TSaveWrite& Write, const uint8_t* P, int64_t N) {
  // With parts of 8 MiB, 20 MiB go out as 8, 8 and 4, with a look at Cancel before each. The count
  // is added to, not set, because a stream calls this once for each of its parts.
  for (int64_t at = 0; at < N;) {
    Job.Check();
    const int64_t n = std::min(kFilePart, N - at);
    Write(std::string_view(reinterpret_cast<const char*>(P + at), static_cast<size_t>(n)));
    at += n;
    Job.AddDone(n);
  }
}
}  // namespace

bool SaveFileWithProgress(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                          const void* Data, int64_t Size) {
  // Capturing by reference works because RunProgressJob joins the worker before it returns.
  return RunProgressJob(Parent, Title, Text, FileName, [&](TProgressJobControl& Job) {
    Job.SetTotal(Size);
    SaveFileSafelyFrom(FileName, [&](const TSaveWrite& Write) {
      writeInPieces(Job, Write, static_cast<const uint8_t*>(Data), Size);
      // Catches a Cancel pressed during the last piece, so the callback ends with an exception
      // instead of returning as a complete write.
      Job.Check();
    });
  });
}

bool SaveStreamWithProgress(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                            const TQStreamer& Stream) {
  return RunProgressJob(Parent, Title, Text, FileName, [&](TProgressJobControl& Job) {
    Job.SetTotal(Stream.GetSize());
    SaveFileSafelyFrom(FileName, [&](const TSaveWrite& Write) {
      Stream.ForEachPart([&](const uint8_t* P, int64_t N) { writeInPieces(Job, Write, P, N); });
      Job.Check();
    });
  });
}

// Sizes the target once, then reads straight into its memory, checking for Cancel before each
// part. A read that returns fewer bytes than asked for, as when the file shrank meanwhile, raises
// the read error.
void ReadFileInJob(TProgressJobControl& Job, const std::string& FileName, TQStreamer& Into) {
  TQStreamer file = TQStreamer::CreateForRead(FileName);
  const int64_t size = file.GetSize();
  Job.SetTotal(size);
  Into.SetSizeForOverwrite(size);
  uint8_t* to = Into.GetMemory();
  for (int64_t at = 0; at < size;) {
    Job.Check();
    const int64_t n = std::min(kFilePart, size - at);
    if (file.Stream().Read(to + at, n) != n) RaiseStreamReadError();
    at += n;
    Job.SetDone(at);
  }
}

bool ReadFileWithProgress(QWidget* Parent, const QString& Title, const QString& Text, const std::string& FileName,
                          TQStreamer& Into) {
  Into.Clear();
  const bool finished = RunProgressJob(Parent, Title, Text, FileName,
                                       [&](TProgressJobControl& Job) { ReadFileInJob(Job, FileName, Into); });
  // A cancelled read leaves the target at full size with bytes that were never filled, so it is
  // emptied.
  if (!finished) Into.Clear();
  Into.Rewind();
  return finished;
}

}  // namespace kelo
