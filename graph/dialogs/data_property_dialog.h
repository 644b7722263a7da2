#pragma once
// "... Data Properties" of a contour or balloon graph: read-only texts about the
// data on four pages (Origin, History, Data, Integrals) and a Close button. The
// derived dialog fills the texts each time it is shown; the page shown last
// opens again.
#include <cstdint>

#include "foundation/ui/forms.h"

class QPlainTextEdit;
class QTabWidget;

namespace kelo {

class TForm_DataProperty : public TForm_HelpBase {
 public:
  QTabWidget* PageControl = nullptr;
  QPlainTextEdit* Memo_Origin = nullptr;
  QPlainTextEdit* Memo_History = nullptr;
  QPlainTextEdit* Memo_Data = nullptr;
  QPlainTextEdit* Memo_Integrals = nullptr;

 protected:
  // LastPage outlives the dialog; Frameless: the texts without a frame and
  // with their vertical scroll bar always shown.
  TForm_DataProperty(QWidget* Owner, const char* Title, int32_t& LastPage, bool Frameless);
  virtual void FillMemos() = 0;
  void showEvent(QShowEvent* E) override;
  void done(int R) override;

 private:
  int32_t& LastPage_;
};

}  // namespace kelo
