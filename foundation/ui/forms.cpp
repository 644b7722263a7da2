#include "foundation/ui/forms.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QWindow>
#include <atomic>

#include "foundation/core/global.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {
std::atomic<int32_t> g_windowNumber{0};
}

TForm_HelpBase::TForm_HelpBase(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

bool TForm_HelpBase::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
    ShowHelpFor(4, this);
    e->accept();
    return true;
  }
  return QDialog::event(e);
}

// The keyboard goes back to the window the dialog belongs to, unless another
// window has it. Asked of the native window: a click on the dialog may have
// given it the keyboard without the application noticing yet, and the owner
// counts itself active while a dialog of its own is. Without it a system
// with no window manager leaves no window with the keyboard.
void TForm_HelpBase::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  if (e->spontaneous() || !isWindow() || !parentWidget()) return;
  QWidget* owner = parentWidget()->window();
  QWindow* top = owner->windowHandle();
  if (!top || !owner->isVisible()) return;
  const QWindow* focus = QGuiApplication::focusWindow();
  if (focus == nullptr || focus == top || focus == windowHandle()) top->requestActivate();
}

TForm_LinkBase::TForm_LinkBase(QWidget* parent, Qt::WindowFlags flags) : TForm_HelpBase(parent, flags) {
  AssignLinkIds();
}

void TForm_LinkBase::AssignLinkIds() {
  FWindowNumber = g_windowNumber.fetch_add(1) + 1;
  FLinkId = NextUniqueId();
}

int32_t TForm_LinkBase::LastWindowNumber() { return g_windowNumber.load(); }

void TForm_LinkBase::closeEvent(QCloseEvent* e) {
  TForm_HelpBase::closeEvent(e);
  // A window closed for good (freed on close) tells its link object.
  if (e->isAccepted() && testAttribute(Qt::WA_DeleteOnClose) && FLink) {
    TLinkObject* link = FLink;
    FLink = nullptr;
    link->LinkedFormClosed(this);
  }
}

}  // namespace kelo
