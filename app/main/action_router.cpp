#include "app/main/action_router.h"

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"

namespace kelo {

namespace {
template <typename F>
bool walk(QWidget* Focus, TForm_Wek_Base* Active, F Ask) {
  for (QWidget* w = Focus; w; w = w->parentWidget()) {
    if (auto* t = dynamic_cast<IActionTarget*>(w))
      if (Ask(t)) return true;
    // The active window is asked once below, through its own hooks.
    if (w == Active) break;
  }
  return false;
}
}  // namespace

bool RouteActionUpdate(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active) {
  if (walk(Focus, Active, [Action](IActionTarget* T) { return T->UpdateAction(Action); })) return true;
  if (Active) {
    if (auto* t = dynamic_cast<IActionTarget*>(Active); t && t->UpdateAction(Action)) return true;
    return Active->UpdateGraphAction(Action);
  }
  return false;
}

bool RouteActionExecute(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active) {
  if (walk(Focus, Active, [Action](IActionTarget* T) { return T->ExecuteAction(Action); })) return true;
  if (Active) {
    if (auto* t = dynamic_cast<IActionTarget*>(Active); t && t->ExecuteAction(Action)) return true;
    return Active->ExecuteGraphAction(Action);
  }
  return false;
}

}  // namespace kelo
