#pragma once
// The Import Control Dialog behind the import engine's dialog interface.
#include <memory>

#include "transfer/engine/wek_main.h"

class QWidget;

namespace kelo {

class TForm_Ctrl;

// One dialog owned by Owner (the main window); the engine creates it on first use.
std::unique_ptr<IWekCtrlDialog> CreateQtCtrlDialog(QWidget* Owner);
// The form behind an interface made by CreateQtCtrlDialog (null for others or when gone).
TForm_Ctrl* CtrlDialogForm(IWekCtrlDialog* Dialog);

}  // namespace kelo
