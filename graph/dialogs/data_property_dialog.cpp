/*
 * Shows four read-only text pages and carries the page last viewed over to the next showing. The
 * constructor only builds empty memos, because FillMemos() belongs to the derived class, which
 * does not exist yet at that point. Each show event has them filled and then selects the page held
 * in the caller's integer; closing writes the current page back to it.
 */
#include "graph/dialogs/data_property_dialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ui/procs.h"

namespace kelo {

TForm_DataProperty::TForm_DataProperty(QWidget* Owner, const char* Title, int32_t& LastPage, bool Frameless)
    : TForm_HelpBase(Owner), LastPage_(LastPage) {
  setWindowTitle(Title);
  SetHelpContext(2020);
  resize(520, 420);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  const auto memo = [&](const char* Caption) {
    auto* m = new QPlainTextEdit(PageControl);
    m->setReadOnly(true);
    if (Frameless) m->setFrameShape(QFrame::NoFrame);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (Frameless) m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->document()->setDocumentMargin(8);
    PageControl->addTab(m, Caption);
    return m;
  };
  Memo_Origin = memo("Origin");
  Memo_History = memo("History");
  Memo_Data = memo("Data");
  Memo_Integrals = memo("Integrals");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
}

void TForm_DataProperty::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  FillMemos();
  // The remembered page may be out of range: -1 opens page 0 and 7 opens page 3.
  PageControl->setCurrentIndex(std::clamp(LastPage_, 0, PageControl->count() - 1));
  if (QWidget* w = PageControl->currentWidget()) w->setFocus();
}

void TForm_DataProperty::done(int R) {
  // accept() and reject() both end in done(), so the page is kept whichever way the dialog closes.
  LastPage_ = PageControl->currentIndex();
  TForm_HelpBase::done(R);
}

}  // namespace kelo
