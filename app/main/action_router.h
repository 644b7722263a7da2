#pragma once
// Routing of actions nobody in the main window claims: the focused widget and
// its parents first (any that implements IActionTarget), then the active
// document window's graph-action hooks. Graph windows and their panels reuse it.
#include <QAction>
#include <QWidget>

namespace kelo {

class TForm_Wek_Base;

class IActionTarget {
 public:
  virtual ~IActionTarget() = default;
  // True when the target decides the action's state (it sets enabled itself).
  virtual bool UpdateAction(QAction* Action) = 0;
  // True when the target carried the action out.
  virtual bool ExecuteAction(QAction* Action) = 0;
};

// Walks from Focus up through its parents, then asks Active. False: nobody answered.
bool RouteActionUpdate(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active);
bool RouteActionExecute(QAction* Action, QWidget* Focus, TForm_Wek_Base* Active);

}  // namespace kelo
