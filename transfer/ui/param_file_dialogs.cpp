/*
 * Asks for the name of a curve parameter file, then writes or reads that file. Both dialogs share
 * one setup and one way of taking the choice, so Folder and FileName change only after a confirmed
 * selection. Loading has two routes: the old layout is read directly, while other files run as an
 * import job on the calling thread, whose data sets then supply the parameters. A failed write is
 * shown to the user; a failed job reaches the caller as an exception.
 */
#include "transfer/ui/param_file_dialogs.h"

#include <QFileDialog>

#include "foundation/files/paths.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "foundation/core/errors.h"
#include "transfer/core/param_file.h"
#include "transfer/thread/wek_thread.h"

namespace kelo {

const char* const CurveParamFileFilter = "Text files (*.txt);;Any files (*)";

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

void SetupDialog(QFileDialog& Dialog, const std::string& Folder) {
  Dialog.setNameFilter(CurveParamFileFilter);
  Dialog.setDefaultSuffix("txt");
  Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  Dialog.setDirectory(Q(Folder));
}

bool TakeChoice(QFileDialog& Dialog, std::string& Folder, std::string& FileName) {
  if (RunModal(Dialog) != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
  FileName = Dialog.selectedFiles().front().toStdString();
  Folder = ExtractFilePath(FileName);
  return true;
}

// The file as a parameters-only job on this thread, through every reader.
std::unique_ptr<TWekThread> RunParamsJob(const std::string& FileName) {
  auto job = TWekThread::CreateInline(std::string());
  job->AddFile(FileName, true);
  job->RunInline();
  // The job records its failure, so it is raised here; without this the callers would go on with
  // the data sets of a failed run.
  if (job->HasError()) throw Exception(job->FailureText);
  return job;
}

}  // namespace

bool SaveCurveParamsDialog(std::span<const TCurveExtParamRec> Params, std::string& Folder, std::string& FileName,
                           QWidget* Owner) {
  QFileDialog dialog(Owner ? Owner : MainForm(), "Save parameters");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A given FileName outranks Folder: with "/a/p.txt" and "/b" the dialog starts in "/a".
  SetupDialog(dialog, FileName.empty() ? Folder : ExtractFilePath(FileName));
  if (!FileName.empty()) dialog.selectFile(Q(FileName));
  if (!TakeChoice(dialog, Folder, FileName)) return false;
  try {
    WriteCurveParamFile(FileName, Params);
  } catch (const std::exception&) {
    ShowSaveFileError(FileName);
  }
  return true;
}

bool OpenCurveParamsDialog(QFileDialog& Dialog, std::string& Folder, std::string& FileName) {
  Dialog.setAcceptMode(QFileDialog::AcceptOpen);
  Dialog.setFileMode(QFileDialog::ExistingFile);
  SetupDialog(Dialog, Folder);
  return TakeChoice(Dialog, Folder, FileName);
}

void LoadCurveParams(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem) {
  // The temporary job lives until the end of the whole call expression, so its data sets stay
  // valid while the parameters are taken from them.
  if (IsOldCurveParamFile(FileName))
    ReadOldCurveParamFile(FileName, Params, CoordSystem);
  else
    ReadCurveParamsOf(RunParamsJob(FileName)->DataSetList(), FileName, Params, CoordSystem);
}

void LoadCurveParamColumn(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t Column) {
  if (IsOldCurveParamFile(FileName))
    ReadOldCurveParamColumn(FileName, Params, Column);
  else
    ReadCurveParamColumnOf(RunParamsJob(FileName)->DataSetList(), Params, Column);
}

}  // namespace kelo
