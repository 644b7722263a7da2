/*
 * Builds three small modal dialogs for working with styles: where to save modified ones, which
 * kind to create, and what to do when pasted names already exist. Each dialog keeps the answer in
 * its own controls or fields, and it is read after the dialog has closed. Two free functions wrap
 * this for their dialogs: they build the form on the stack, run it and hand back the answer, so
 * the form must not be used afterwards. The dialog for modified styles is run by its caller, who
 * needs both the result code and the check boxes.
 */
#include "style_editors/manager/style_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {
constexpr int32_t StyleHelpContext = 2200;
}

// ====================================================================== Modified

TForm_Modified::TForm_Modified(QWidget* Parent) : TForm_HelpBase(Parent) {
  setObjectName("Form_Modified");
  setWindowTitle("Modified");
  SetHelpContext(StyleHelpContext);
  auto* L = new QVBoxLayout(this);
  Label_Project = new QLabel("Project styles have been modified. ", this);
  Check_SaveProject = new QCheckBox("Apply to project?", this);
  // Applying to the project is preset, while saving to the style file, which affects new projects,
  // has to be ticked by the user.
  Check_SaveProject->setChecked(true);
  Label_Template = new QLabel("Save also to current style-file, which will be applied to any new project?", this);
  Label_Template->setWordWrap(true);
  Check_SaveTemplate = new QCheckBox("Save to style-file?", this);
  L->addWidget(Label_Project);
  L->addWidget(Check_SaveProject);
  L->addSpacing(8);
  L->addWidget(Label_Template);
  L->addWidget(Check_SaveTemplate);
  auto* Buttons = new QHBoxLayout;
  Button_Yes = new QPushButton("Yes", this);
  Button_No = new QPushButton("No", this);
  Button_Cancel = new QPushButton("Cancel", this);
  Button_Help = new QPushButton("&Help", this);
  Button_Yes->setDefault(true);
  Buttons->addStretch();
  for (QPushButton* b : {Button_Yes, Button_No, Button_Cancel, Button_Help}) Buttons->addWidget(b);
  L->addLayout(Buttons);
  connect(Button_Yes, &QPushButton::clicked, this, &QDialog::accept);
  // No closes with a code of its own, so the caller can tell it from Cancel, which goes through
  // reject().
  connect(Button_No, &QPushButton::clicked, this, [this] { done(ModifiedNo); });
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button_Help, &QPushButton::clicked, this, [] { ShowHelp(4); });
}

// Shows the name without its folder: "styles/base.sty" gives "Save to base.sty".
void TForm_Modified::SetFileName(const std::string& FileName) {
  Check_SaveTemplate->setText("Save to " + QFileInfo(QString::fromStdString(FileName)).fileName());
}

// Reports the check boxes whichever button closed the dialog, so the caller has to look at the
// result code first.
void TForm_Modified::GetChoices(bool& Apply, bool& Save) const {
  Apply = Check_SaveProject->isChecked();
  Save = Check_SaveTemplate->isChecked();
}

// ====================================================================== New style

TForm_NewStyle::TForm_NewStyle(QWidget* Parent) : TForm_HelpBase(Parent) {
  setObjectName("Form_NewStyle");
  setWindowTitle("New style");
  SetHelpContext(StyleHelpContext);
  auto* L = new QVBoxLayout(this);
  auto* Group = new QGroupBox("Type of style", this);
  Group->setObjectName("Radio_Style");
  auto* G = new QVBoxLayout(Group);
  // The position in this list is the kind number that Kind() returns and SetKind() takes, from 0
  // for Layout to 3 for Editor. Reordering it changes what callers receive.
  const char* Items[4] = {"Layout", "Picture", "Annotation", "Editor"};
  for (int i = 0; i < 4; ++i) {
    Radio_Style[i] = new QRadioButton(Items[i], Group);
    // Radio buttons have no double-click signal, so the dialog watches their events in
    // eventFilter().
    Radio_Style[i]->installEventFilter(this);
    G->addWidget(Radio_Style[i]);
  }
  Radio_Style[0]->setChecked(true);
  L->addWidget(Group);
  auto* Box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  Box->button(QDialogButtonBox::Help)->setText("&Help");
  L->addWidget(Box);
  connect(Box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Box, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(0, this); });
}

int32_t TForm_NewStyle::Kind() const {
  for (int i = 0; i < 4; ++i)
    if (Radio_Style[i]->isChecked()) return i;
  return 0;
}

void TForm_NewStyle::SetKind(int32_t Kind) {
  // A number outside 0 to 3 is ignored and the present choice stays.
  if (Kind >= 0 && Kind < 4) Radio_Style[Kind]->setChecked(true);
}

bool TForm_NewStyle::eventFilter(QObject* Watched, QEvent* E) {
  // A double-click on a kind chooses it and ends the dialog.
  if (E->type() == QEvent::MouseButtonDblClick)
    for (int i = 0; i < 4; ++i)
      if (Watched == Radio_Style[i]) {
        Radio_Style[i]->setChecked(true);
        accept();
        // True ends the event here, so the button does not handle a double-click on a dialog that
        // is already closing.
        return true;
      }
  return TForm_HelpBase::eventFilter(Watched, E);
}

bool ShowNewStyleDialog(QWidget* Tree, int32_t& Kind) {
  TForm_NewStyle Form(Tree ? Tree->window() : nullptr);
  if (Tree) PlaceFormNextToControl(Tree, &Form, 0);
  // Kind is written only after OK; on Cancel the caller's value is left alone.
  if (RunModal(Form) != QDialog::Accepted) return false;
  Kind = Form.Kind();
  return true;
}

// ====================================================================== Paste styles

TForm_StylePaste::TForm_StylePaste(QWidget* Parent) : TForm_HelpBase(Parent) {
  setObjectName("Form_StylePaste");
  setWindowTitle("Paste styles");
  SetHelpContext(StyleHelpContext);
  auto* L = new QGridLayout(this);
  L->addWidget(new QLabel("If stylenames are identical then", this), 0, 0, 1, 2);
  Button_Override = new QPushButton("&Over-write", this);
  Button_New = new QPushButton("&New", this);
  Button_Cancel = new QPushButton("Cancel", this);
  L->addWidget(Button_Override, 1, 0);
  L->addWidget(new QLabel("Assign values of in-coming styles to existing styles", this), 1, 1);
  L->addWidget(Button_New, 2, 0);
  L->addWidget(new QLabel("Add in-coming styles and create new stylename", this), 2, 1);
  L->addWidget(Button_Cancel, 3, 0);
  // Choice is set before the dialog closes, so it is ready when RunModal returns. The lambda is
  // local to the constructor, hence the connections below keep copies of it.
  auto choose = [this](int32_t C) {
    Choice = C;
    C == 2 ? reject() : accept();
  };
  connect(Button_Override, &QPushButton::clicked, this, [choose] { choose(0); });
  connect(Button_New, &QPushButton::clicked, this, [choose] { choose(1); });
  connect(Button_Cancel, &QPushButton::clicked, this, [choose] { choose(2); });
}

int32_t ShowPasteStylesDialog() {
  // Centred on the style manager, which is the active modal window.
  QWidget* Owner = QApplication::activeModalWidget();
  TForm_StylePaste Form(Owner ? Owner : MainForm());
  RunModal(Form);
  return Form.Choice;
}

}  // namespace kelo
