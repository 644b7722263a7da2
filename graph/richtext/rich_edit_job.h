#pragma once
// Long changes of an editor's text, a document opened or a long text pasted, run as long file
// work does (progress_job.h): a progress dialog with Cancel once the change takes longer than a
// moment, the editor not drawn meanwhile and put back as it was when the change stops.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace kelo {

class TProgressJobControl;
class TQRichViewEdit;

// Read (when given) on a worker thread, then Change on the main thread under the same dialog
// (Parent's, with Title, Text and Name), the editor not drawn: the polls for an abort in Change
// keep the dialog answering and stop the change once Cancel was pressed. Stopped or failed,
// Restore (when given) puts the editor back, no abort cutting it short, before the error
// passes on. False when cancelled.
bool ChangeRichEditWithProgress(QWidget* Parent, TQRichViewEdit& Editor, const QString& Title, const QString& Text,
                                const std::string& Name, const std::function<void(TProgressJobControl&)>& Read,
                                const std::function<void()>& Change, const std::function<void()>& Restore);

}  // namespace kelo
