#include "app/main/action_router.h"

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"

namespace kelo {

bool RouteActionUpdate(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active) {
  if (RouteFocusUpdate(Action, Focus, Active)) return true;
  if (Active) {
    if (auto* t = dynamic_cast<IActionTarget*>(Active); t && t->UpdateAction(Action)) return true;
    return Active->UpdateGraphAction(Action);
  }
  return false;
}

bool RouteActionExecute(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active) {
  if (RouteFocusExecute(Action, Focus, Active)) return true;
  if (Active) {
    if (auto* t = dynamic_cast<IActionTarget*>(Active); t && t->ExecuteAction(Action)) return true;
    return Active->ExecuteGraphAction(Action);
  }
  return false;
}

}  // namespace kelo
