#pragma once
// Routing of actions nobody in the main window claims: the focused widget and
// its parents first (platform/qt/action_router.h), then the active document
// window's graph-action hooks.
#include "platform/qt/action_router.h"

namespace kelo {

class TForm_Wek_Base;

// Walks from Focus up through its parents, then asks Active. False: nobody answered.
bool RouteActionUpdate(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active);
bool RouteActionExecute(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active);

}  // namespace kelo
