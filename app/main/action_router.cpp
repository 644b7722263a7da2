#include "app/main/action_router.h"

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

namespace {

// When the focus is gone (a closed dialog took it along) or sits outside the active window, the
// window's active graph stands for it: commands of the window keep working without a click.
QWidget* standIn(QWidget* Focus, TForm_Wek_Base* Active) {
  if (!Active || (Focus && Active->isAncestorOf(Focus))) return nullptr;
  QWidget* graph = Active->GetActiveGraph();
  return graph && graph != Focus ? graph : nullptr;
}

}  // namespace

bool RouteActionUpdate(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active) {
  if (RouteFocusUpdate(Action, Focus, Active)) return true;
  if (QWidget* g = standIn(Focus, Active); g && RouteFocusUpdate(Action, g, Active)) return true;
  if (Active) {
    if (auto* t = dynamic_cast<IActionTarget*>(Active); t && t->UpdateAction(Action)) return true;
    return Active->UpdateGraphAction(Action);
  }
  return false;
}

bool RouteActionExecute(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active) {
  if (RouteFocusExecute(Action, Focus, Active)) return true;
  if (QWidget* g = standIn(Focus, Active); g && RouteFocusExecute(Action, g, Active)) return true;
  if (Active) {
    if (auto* t = dynamic_cast<IActionTarget*>(Active); t && t->ExecuteAction(Action)) return true;
    return Active->ExecuteGraphAction(Action);
  }
  return false;
}

}  // namespace kelo
