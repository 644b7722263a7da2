/*
 * Connects the import engine to the Qt desktop and reads balloon files for their curve parameters.
 * InstallQtImportServices gives the engine an open dialog, a clipboard and two dialog callbacks,
 * which the engine calls later when a command needs them. It also registers ReadBalloonFilesByJob
 * as the balloon dialog's reader, so files chosen there go through an inline import job on the
 * calling thread. Widgets are held through QPointer, so a service that outlives its parent widget
 * sees null instead of a dangling pointer.
 */
#include "transfer/engine/qt_import_services.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "foundation/core/errors.h"
#include "platform/qt/qt_clipboard.h"
#include "transfer/thread/wek_thread.h"
#include "transfer/ui/ctrl_dialog_host.h"

namespace kelo {

namespace {

class TQtOpenDialog : public IWekOpenDialog {
 public:
  explicit TQtOpenDialog(QWidget* Parent) : FParent(Parent) {}

  bool Execute(const std::string& Title, const std::string& Filter, const std::string& InitialDir,
               TStringVector& Files) override {
    QFileDialog dialog(FParent.data(), QString::fromStdString(Title), QString::fromStdString(InitialDir));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QString::fromStdString(OpenFilterForQt(Filter)));
    if (dialog.exec() != QDialog::Accepted) return false;
    // Files is touched only after acceptance, so a cancelled dialog leaves the caller's list as it
    // was.
    Files.clear();
    for (const QString& f : dialog.selectedFiles()) Files.push_back(f.toStdString());
    return !Files.empty();
  }

 private:
  QPointer<QWidget> FParent;
};

class TQtImportClipboard : public IWekClipboard {
 public:
  bool HasFileList() const override { return !FileList().empty() || HasUriList(); }
  TStringVector FileList() const override {
    TStringVector out;
    const QMimeData* m = Mime();
    if (!m || !m->hasUrls()) return out;
    // Remote URLs are skipped and the clipboard's order is kept, so the result can be shorter than
    // the URL list, or empty.
    for (const QUrl& u : m->urls())
      if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
    return out;
  }
  bool HasStreamData() const override {
    return platform::IsClipboardFormatAvailable(platform::RegisterClipboardFormat(StreamClipboardFormatName));
  }
  TWekBytes StreamData() const override {
    TWekBytes out;
    platform::GetClipboardBytes(platform::RegisterClipboardFormat(StreamClipboardFormatName), out);
    return out;
  }
  bool HasText() const override {
    const QMimeData* m = Mime();
    // Text that is present but empty counts as no text.
    return m && m->hasText() && !m->text().isEmpty();
  }
  std::string Text() const override {
    const QMimeData* m = Mime();
    return m ? m->text().toStdString() : std::string();
  }

 private:
  static const QMimeData* Mime() {
    QClipboard* c = QApplication::clipboard();
    return c ? c->mimeData() : nullptr;
  }
  static bool HasUriList() {
    const QMimeData* m = Mime();
    return m && m->hasUrls() && !m->urls().isEmpty() && m->urls().front().isLocalFile();
  }
};

}  // namespace

std::unique_ptr<IWekOpenDialog> CreateQtOpenDialog(QWidget* Parent) { return std::make_unique<TQtOpenDialog>(Parent); }

std::shared_ptr<IWekClipboard> CreateQtImportClipboard() { return std::make_shared<TQtImportClipboard>(); }

void InstallQtImportServices(TWekMain& Engine, QWidget* Parent) {
  Engine.SetOpenDialog(CreateQtOpenDialog(Parent));
  Engine.SetClipboard(CreateQtImportClipboard());
  // The lambdas below copy this guarded pointer. If the widget is deleted before a dialog is
  // wanted, they pass null.
  QPointer<QWidget> owner(Parent);
  Engine.SetCtrlDialogFactory([owner] { return CreateQtCtrlDialog(owner.data()); });
  Engine.SetBalloonFileDialog([owner](TStringVector& Files, std::string& IcfText) {
    return ExecuteBallonFileDialog(owner.data(), Files, IcfText);
  });
  // This registration is not part of Engine and stays in force after the engine is destroyed,
  // until another call replaces it.
  SetBalloonFilesReader(ReadBalloonFilesByJob);
}

void ReadBalloonFilesByJob(const TStringVector& Files, const std::string& IcfText,
                           std::vector<TCurveExtParamObj>& Params, const TBalloonReadProgress& Progress) {
  std::unique_ptr<TWekThread> job = TWekThread::CreateInline(IcfText);
  job->AssignFiles(Files, true);
  // Capturing Progress by reference works because RunInline finishes before this function returns.
  // An empty Progress is allowed.
  if (Progress) job->SetOnProgress([&](TWekThread&, int32_t Total, int32_t Position) { Progress(Total, Position); });
  job->RunInline();
  // Thrown before the first push_back, so a failed job leaves Params unchanged.
  if (job->HasError()) throw Exception(job->FailureText);
  // The job evaluated each set's parameter formulas once already.
  for (const auto& set : job->DataSets) {
    const int32_t count = set->ParamCount();
    for (int32_t c = 0; c < count; ++c) {
      TCurveExtParamObj o;
      InitCurveParamRec(o.Params);
      int32_t angular = 0;
      set->Settings->FillCurveParams(c, o.Params, angular);
      o.FileName = set->Settings->FileName;
      // Objects are appended and Params is not cleared, so a caller that reuses the vector must
      // empty it first.
      Params.push_back(std::move(o));
    }
  }
}

}  // namespace kelo
