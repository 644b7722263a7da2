/*
 * Asks for the value axis, and for one curve its colour, when the pasted curves all come from one
 * side. The caller runs Setup before showing the dialog and reads GetSide and GetColorNumber after
 * it was accepted. The radio buttons and the colour list hold the answer themselves, with no copy
 * kept elsewhere.
 */
#include "graph_curves/clipboard/paste_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/ui/procs.h"
#include "graph_curves/colours/colour_select.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

TForm_PasteCurves::TForm_PasteCurves(TQGraph_Curves* Graph) : TForm_HelpBase(Graph, Qt::Tool) {
  setWindowTitle("Paste Curves");
  SetHelpContext(1440);
  List_ = new TCurveColourListBox(*Graph, this);
  auto* group = new QGroupBox("Assign curve to ", this);
  Left_ = new QRadioButton("Left axis", group);
  Right_ = new QRadioButton("Right axis", group);
  Left_->setChecked(true);
  auto* radios = new QHBoxLayout(group);
  radios->addWidget(Left_);
  radios->addWidget(Right_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  buttons->addButton("&Help", QDialogButtonBox::HelpRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] {
    // Several curves disable the list, and a double click there must not accept the dialog.
    if (List_->isEnabled()) accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List_, 0, Qt::AlignHCenter);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

void TForm_PasteCurves::Setup(TQGraph_Curves& Graph, int32_t Count, int32_t Side) {
  (Side == 1 ? Right_ : Left_)->setChecked(true);
  List_->SetShowSymbols(Graph.GetShowCurveSymbols());
  if (Count == 1) {
    List_->SetMessage("");
    List_->setEnabled(true);
    // The remainder keeps its sign in C++, so max turns a negative number into the first colour:
    // -1 gives 0, while 14 wraps to 2.
    List_->SelectIndex(std::max(0, Graph.NextColorNumber() % 12));
  } else {
    List_->SetMessage("   Pasting multiple curves...");
    List_->setEnabled(false);
  }
}

int32_t TForm_PasteCurves::GetColorNumber() const { return List_->SelectedIndex(); }

int32_t TForm_PasteCurves::GetSide() const { return Right_->isChecked() ? 1 : 0; }

}  // namespace kelo
