/*
 * Lets the user replace a picture style with one of the style manager's, or put the current
 * settings on the clipboard. Setup has to run before the other operations, since it creates the
 * working copy FCurrent and fills the list. Assigning and undoing both change FCurrent and pass it
 * to the callback at once, so the caller follows while the dialog is still open. FUndo keeps the
 * style as Setup received it.
 */
#include "style_editors/picture/picture_style_assign.h"

#include <QCoreApplication>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/base/graph_messages.h"
#include "graph/dialogs/style_assign_builder.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/style_manager.h"
#include "style_editors/picture/picture_form.h"

namespace kelo {

TFormStyleAssign_Picture::TFormStyleAssign_Picture(QWidget* Parent) : TForm_HelpBase(Parent) {
  setObjectName("FormStyleAssign_Picture");
  setWindowTitle("Assigning Copy as Picture Styles");
  SetHelpContext(2240);
  buildAssignDialog(*this,
                    {"Assign a style from the style-manager to the picture export.", "Current style-name:",
                     "&Assign", "Assign Style",
                     StyleCopyExplanation("settings of the picture export", "the picture export."),
                     "Settings to Style-Manager"},
                    [](QWidget*, QVBoxLayout*) {}, [](QWidget*, QVBoxLayout*) {});
  // Close beside OK and Help.
  if (auto* buttons = findChild<QDialogButtonBox*>()) {
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    // Close rejects the dialog but takes nothing back: styles already assigned have gone out
    // through the callback.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Help)->setText("&Help");
  }
  resize(480, 340);
}

TFormStyleAssign_Picture::~TFormStyleAssign_Picture() = default;

void TFormStyleAssign_Picture::Setup(const TGraphStyle_Picture& Style, TPictureStyleAssigned Callback) {
  FCallback = std::move(Callback);
  CopyFrom(FUndo, Style, false);
  FCurrent = std::make_unique<TGraphStyle_Picture>("Default");
  CopyFrom(*FCurrent, FUndo, false);
  Listbox_Styles->clear();
  if (const TStyleManager* m = GlobalStyleManager()) m->FillStyleList(gst_Picture, false, *Listbox_Styles);
  showName();
  selectName(FCurrent->Name);
  PageControl->setCurrentIndex(0);
  Button_Undo->setEnabled(false);
}

void TFormStyleAssign_Picture::showName() {
  Label_StyleName->setText(FCurrent->Name.empty() ? QStringLiteral("(No style-name assigned)")
                                                  : QString::fromStdString(FCurrent->Name));
}

// An empty or unlisted name selects the first row; an empty list gets no selection.
void TFormStyleAssign_Picture::selectName(const std::string& Name) {
  int row = 0;
  for (int i = 0; !Name.empty() && i < Listbox_Styles->count(); ++i)
    if (SameStyleName(Listbox_Styles->item(i)->text().toStdString(), Name)) {
      row = i;
      break;
    }
  if (Listbox_Styles->count() > 0) Listbox_Styles->setCurrentRow(row);
}

void TFormStyleAssign_Picture::AssignSelected() {
  const QListWidgetItem* item = Listbox_Styles->currentItem();
  const TStyleManager* m = GlobalStyleManager();
  if (!item || !m) return;
  // Looked up by name: the list's entries are the manager's, which may have changed meanwhile.
  const auto* s = dynamic_cast<const TGraphStyle_Picture*>(m->FindStyle(gst_Picture, item->text().toStdString()));
  // Also ends here when the style was removed or renamed since the list was filled; the current
  // style then stays as it is.
  if (!s) return;
  CopyFrom(*FCurrent, *s, false);
  if (FCallback) FCallback(*FCurrent);
  showName();
  Button_Undo->setEnabled(true);
}

// Goes back to the style given to Setup, not just one step: after assigning A and then B, a single
// undo skips both.
void TFormStyleAssign_Picture::Undo() {
  CopyFrom(*FCurrent, FUndo, false);
  if (FCallback) FCallback(*FCurrent);
  showName();
  selectName(FCurrent->Name);
  Button_Undo->setEnabled(false);
}

void TFormStyleAssign_Picture::CopyAndClose() {
  try {
    WriteStyleToClipboard(*FCurrent);
  } catch (const std::exception& E) {
    // The dialog stays open after a clipboard error, and OpenManager is left unset, so no style
    // manager opens for settings that were not copied.
    ShowErrorMessage(E.what());
    return;
  }
  OpenManager = Check_OpenManager->isChecked();
  accept();
}

void ShowAssignPictureStyleDialog(QWidget* Owner, const TGraphStyle_Picture& Style, TPictureStyleAssigned Callback) {
  if (GlobalStyleManager() == nullptr) return;
  TFormStyleAssign_Picture dialog(Owner);
  if (Owner) PlaceFormNextToControl(Owner, &dialog, 3);
  dialog.Setup(Style, std::move(Callback));
  RunModal(dialog);
  // OpenManager is set only by a successful CopyAndClose. The event must come from new, because
  // the event queue takes ownership of it and deletes it after delivery.
  if (dialog.OpenManager && Owner && Owner == PictureForm())
    QCoreApplication::postEvent(Owner, new TGraphMessageEvent(wm_OpenStyleManager, 0, 2));
}

}  // namespace kelo
