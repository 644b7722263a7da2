#include "graph/dialogs/layout_dialog_bar.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/forms.h"
#include "foundation/ui/procs.h"
#include "graph/style/style_manager.h"

namespace kelo {

TLayoutDialogBar AddLayoutDialogBar(TForm_HelpBase& Dialog, QVBoxLayout& Main, TLayoutDialogBarActions Actions) {
  TLayoutDialogBar b;
  b.Style = new QLabel(&Dialog);
  b.Err = new QLabel(&Dialog);
  SetAccentText(b.Err, QColor(0xa0, 0, 0));
  Main.addWidget(b.Style);
  Main.addWidget(b.Err);
  auto* bar = new QHBoxLayout();
  b.Range = new QPushButton("&Range...", &Dialog);
  b.Legends = new QPushButton("&Legends...", &Dialog);
  b.Styles = new QPushButton("&Styles...", &Dialog);
  bar->addWidget(b.Range);
  bar->addWidget(b.Legends);
  bar->addWidget(b.Styles);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, &Dialog);
  bar->addWidget(buttons, 1);
  Main.addLayout(bar);
  const bool styles = GlobalStyleManager() != nullptr;
  b.Styles->setVisible(styles);
  b.Style->setVisible(styles);
  TForm_HelpBase* d = &Dialog;
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, [d, embedded = Actions.Embedded] {
    if (embedded && embedded())
      d->hide();
    else
      d->reject();
  });
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, d, [d] { ShowHelpFor(4, d); });
  QObject::connect(b.Styles, &QPushButton::clicked, d, [f = Actions.Styles] { if (f) f(); });
  QObject::connect(b.Legends, &QPushButton::clicked, d, [f = Actions.Legends] { if (f) f(); });
  QObject::connect(b.Range, &QPushButton::clicked, d, [f = Actions.Range] { if (f) f(); });
  return b;
}

}  // namespace kelo
