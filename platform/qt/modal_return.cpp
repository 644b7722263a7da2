/*
 * Remembers, for each modal window shown, which window was active and which widget had the focus,
 * and gives both back after the modal window hides. An application-wide event filter adds an entry
 * on Show and takes it out on Hide; a zero timer then runs Return, which acts only if no other
 * window is active by then. One filter object, held in g_filter, serves the whole process.
 */
#include "platform/qt/modal_return.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace kelo::platform {

namespace {

class TModalReturnFilter : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Show && Event->type() != QEvent::Hide) return false;
    auto* w = qobject_cast<QWidget*>(Watched);
    if (!w || !w->isWindow() || !w->isModal()) return false;
    if (Event->type() == QEvent::Show) {
      // No window active yet (as at start without a window manager): the dialog's owner.
      QWidget* active = QApplication::activeWindow();
      if (!active && w->parentWidget()) active = w->parentWidget()->window();
      // A repeated Show keeps the first entry, which names the window from before the dialog.
      if (!Known(w)) Open_.push_back({w, active, QApplication::focusWidget()});
      return false;
    }
    for (auto it = Open_.begin(); it != Open_.end(); ++it)
      if (it->Dialog == w) {
        // Copied, because erase destroys the element and Return runs later.
        const TEntry e = *it;
        Open_.erase(it);
        // After the window system has done its part of the closing.
        QTimer::singleShot(0, this, [e] { Return(e); });
        break;
      }
    return false;
  }

 private:
  struct TEntry {
    // QPointer becomes null when its widget is destroyed, so Return can test for it.
    QPointer<QWidget> Dialog, Window, Focus;
  };

  bool Known(const QWidget* W) const {
    for (const TEntry& e : Open_)
      if (e.Dialog == W) return true;
    return false;
  }

  static void Return(const TEntry& E) {
    if (!E.Window || !E.Window->isVisible() || (E.Dialog && E.Dialog->isVisible())) return;
    QWidget* now = QApplication::activeWindow();
    if (now && now != E.Dialog) return;
    E.Window->activateWindow();
    QApplication::setActiveWindow(E.Window);
    if (E.Focus && E.Focus->window() == E.Window && E.Focus->isVisible() && E.Focus->isEnabled())
      E.Focus->setFocus(Qt::ActiveWindowFocusReason);
  }

  std::vector<TEntry> Open_;
};

TModalReturnFilter* g_filter = nullptr;

}  // namespace

void InstallModalReturn() {
  if (g_filter || !QCoreApplication::instance()) return;
  g_filter = new TModalReturnFilter;
  QCoreApplication::instance()->installEventFilter(g_filter);
}

void UninstallModalReturn() {
  if (!g_filter) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(g_filter);
  // Pending timers go too, as the filter is their context object.
  delete g_filter;
  g_filter = nullptr;
}

}  // namespace kelo::platform
