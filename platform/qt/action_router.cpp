/*
 * Offers an action to the focused widget and then to its parents in turn until one answers. Each
 * widget is asked through IActionTarget first and then through the registered resolvers, in order
 * of registration.
 */
#include "platform/qt/action_router.h"

#include <vector>

namespace kelo {

namespace {
TActionSender& sender() {
  static TActionSender s;
  return s;
}

std::vector<TActionResolver>& resolvers() {
  static std::vector<TActionResolver> r;
  return r;
}

bool ask(QWidget* W, QAction* Action, bool Execute) {
  if (auto* t = dynamic_cast<IActionTarget*>(W))
    if (Execute ? t->ExecuteAction(Action) : t->UpdateAction(Action)) return true;
  for (const auto& r : resolvers()) {
    bool answered = false;
    // A resolver must both return true and set answered; otherwise the next one is asked.
    if (r(W, Action, Execute, answered) && answered) return true;
  }
  return false;
}

bool walk(QAction* Action, QWidget* Focus, const QWidget* Stop, bool Execute) {
  if (!Action) return false;
  for (QWidget* w = Focus; w; w = w->parentWidget()) {
    // Stop itself is not asked, nor are its parents.
    if (w == Stop) break;
    if (ask(w, Action, Execute)) return true;
  }
  return false;
}
}  // namespace

const TActionSender& CurrentActionSender() { return sender(); }

// Saves the previous sender, so nested scopes give the outer one back when they end.
TActionSenderScope::TActionSenderScope(const TActionSender& Sender) : Saved_(sender()) { sender() = Sender; }
TActionSenderScope::~TActionSenderScope() { sender() = Saved_; }

void RegisterActionResolver(TActionResolver Resolver) { resolvers().push_back(std::move(Resolver)); }

bool RouteFocusUpdate(QAction* Action, QWidget* Focus, const QWidget* Stop) {
  return walk(Action, Focus, Stop, false);
}
bool RouteFocusExecute(QAction* Action, QWidget* Focus, const QWidget* Stop) {
  return walk(Action, Focus, Stop, true);
}

}  // namespace kelo
