#pragma once
// Context-sensitive actions: the widget with the keyboard focus and its parents
// decide, one after another, whether an action applies to them. A widget takes
// part by implementing IActionTarget itself, or through a resolver that a
// library registers for widget classes it knows (graphs, legend lists, edits).
#include <QAction>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace kelo {

class IActionTarget {
 public:
  virtual ~IActionTarget() = default;
  // True when the target decides the action's state (it sets enabled itself).
  virtual bool UpdateAction(QAction* Action) = 0;
  // True when the target carried the action out.
  virtual bool ExecuteAction(QAction* Action) = 0;
};

// The menu item or button that fired the running action: its tag, and for
// pop-up menu items the screen point the menu opened at.
struct TActionSender {
  int32_t Tag = 0;
  bool InPopup = false;
  QPoint PopupPos;
};
const TActionSender& CurrentActionSender();

// Sets the sender for the lifetime of the scope (nests).
class TActionSenderScope {
 public:
  explicit TActionSenderScope(const TActionSender& Sender);
  ~TActionSenderScope();
  TActionSenderScope(const TActionSenderScope&) = delete;
  TActionSenderScope& operator=(const TActionSenderScope&) = delete;

 private:
  TActionSender Saved_;
};

// Asks a resolver for each widget of the focus chain that is no IActionTarget
// itself. The resolver fills Update/Execute and returns true when it knows the widget.
using TActionResolver = std::function<bool(QWidget* Widget, QAction* Action, bool Execute, bool& Answered)>;
void RegisterActionResolver(TActionResolver Resolver);

// Walks from Focus up through its parents, stopping after Stop (not asked when
// Stop itself is reached: the caller asks it through its own hooks). False: nobody answered.
bool RouteFocusUpdate(QAction* Action, QWidget* Focus, const QWidget* Stop = nullptr);
bool RouteFocusExecute(QAction* Action, QWidget* Focus, const QWidget* Stop = nullptr);

}  // namespace kelo
