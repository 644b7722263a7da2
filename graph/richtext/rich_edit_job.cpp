/*
 * Runs a slow change of an editor's text as a progress job: optional reading first, then the
 * change with the editor's painting off, which comes back on whether the change succeeds or
 * throws.
 */
#include "graph/richtext/rich_edit_job.h"

#include "foundation/core/abort.h"
#include "foundation/ui/progress_job.h"
#include "foundation/ui/richedit.h"

namespace kelo {

bool ChangeRichEditWithProgress(QWidget* Parent, TQRichViewEdit& Editor, const QString& Title, const QString& Text,
                                const std::string& Name, const std::function<void(TProgressJobControl&)>& Read,
                                const std::function<void()>& Change, const std::function<void()>& Restore) {
  return RunProgressJob(
      Parent, Title, Text, Name,
      [&](TProgressJobControl& Job) {
        if (Read) Read(Job);
      },
      [&](TProgressJobControl&) {
        // The editor is not drawn while its text changes (the dialog is served meanwhile).
        Editor.setUpdatesEnabled(false);
        try {
          Change();
        } catch (...) {
          // Without the pause, the abort that stopped Change could also stop Restore and leave the
          // text half put back.
          const TAbortPause pause;
          if (Restore) Restore();
          Editor.setUpdatesEnabled(true);
          throw;
        }
        Editor.setUpdatesEnabled(true);
      });
}

}  // namespace kelo
