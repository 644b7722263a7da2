/*
 * Adapts the import control form to the engine's dialog interface: creating the adapter creates
 * the form, and the overrides pass their calls on to it while it lives.
 */
#include "transfer/ui/ctrl_dialog_host.h"

#include <QPointer>

#include "transfer/ui/ctrl_form.h"

namespace kelo {

namespace {

class TQtCtrlDialog : public IWekCtrlDialog {
 public:
  explicit TQtCtrlDialog(QWidget* Owner) : FForm(new TForm_Ctrl(Owner)) {}
  ~TQtCtrlDialog() override { delete FForm.data(); }

  void Setup(int32_t TargetMode, const TWekMainCallbacks& Callbacks, int64_t TargetStamp) override {
    if (FForm)
      FForm->Setup(TargetMode, Callbacks.OnCreateGraph, Callbacks.OnCloseGraphWindows, Callbacks.OnActivateGraph,
                   TargetStamp);
  }
  void SetDataSets(const std::vector<TWekDataSetBase*>& DataSets) override {
    if (FForm) FForm->SetDataSets(DataSets);
  }
  bool TryApply() override { return FForm && FForm->TryApply(); }
  void ShowModal() override {
    if (FForm) FForm->ShowModal();
  }
  bool IsVisible() const override { return FForm && FForm->isVisible(); }
  void ShowParamDialog() override {
    if (FForm) FForm->ShowParamDialog();
  }
  void Reset() override {
    if (FForm) FForm->Reset();
  }
  TForm_Ctrl* Form() const { return FForm.data(); }

 private:
  // Owner can destroy the form before the adapter goes. The pointer then turns null, the calls
  // above do nothing or answer false, and the destructor deletes null, which has no effect.
  QPointer<TForm_Ctrl> FForm;
};

}  // namespace

std::unique_ptr<IWekCtrlDialog> CreateQtCtrlDialog(QWidget* Owner) { return std::make_unique<TQtCtrlDialog>(Owner); }

TForm_Ctrl* CtrlDialogForm(IWekCtrlDialog* Dialog) {
  // The cast also gives null for a null Dialog, so that case needs no test of its own.
  auto* d = dynamic_cast<TQtCtrlDialog*>(Dialog);
  return d ? d->Form() : nullptr;
}

}  // namespace kelo
