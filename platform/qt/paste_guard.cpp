/*
 * Swallows a paste key or a middle-button paste before a Qt text control gets it, when the
 * clipboard has no format to offer. The application-wide filter checks the gesture, the control
 * and the clipboard, and returns true to stop the event; other events pass through. One filter
 * object is kept in g_guard between install and uninstall.
 */
#include "platform/qt/paste_guard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kelo::platform {

namespace {

bool isTextControl(const QObject* O) {
  return qobject_cast<const QTextEdit*>(O) != nullptr || qobject_cast<const QPlainTextEdit*>(O) != nullptr;
}

class TPasteGuard : public QObject {
 public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
        // The key goes to the control itself.
        return isTextControl(Watched) && static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Paste) &&
               !ClipboardOffersData(QClipboard::Clipboard);
      case QEvent::MouseButtonRelease:
        // The middle button pastes the selection where it is released, on the control's viewport.
        return static_cast<QMouseEvent*>(Event)->button() == Qt::MiddleButton && Watched->parent() &&
               isTextControl(Watched->parent()) && QGuiApplication::clipboard()->supportsSelection() &&
               !ClipboardOffersData(QClipboard::Selection);
      default:
        return false;
    }
  }
};

TPasteGuard* g_guard = nullptr;

}  // namespace

bool ClipboardOffersData(QClipboard::Mode Mode) {
  // Qt's clipboard needs a GUI application; without one, nothing is offered.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(Mode);
  return data != nullptr && !data->formats().isEmpty();
}

void InstallPasteGuard() {
  if (g_guard || !QCoreApplication::instance()) return;
  g_guard = new TPasteGuard;
  QCoreApplication::instance()->installEventFilter(g_guard);
}

void UninstallPasteGuard() {
  if (!g_guard) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(g_guard);
  delete g_guard;
  g_guard = nullptr;
}

}  // namespace kelo::platform
