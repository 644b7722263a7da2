#include "foundation/ui/forms.h"

#include <QCloseEvent>
#include <QKeyEvent>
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
