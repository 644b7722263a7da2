/*
 * Provides the common frame of the style pages: a tab control starting with Info, an error line
 * and a button bar. LoadStyle copies the given styles into the page's own working and ancestor
 * objects and has the derived page show them. StoreStyle goes the other way, from controls to
 * working style to the caller's style.
 */
#include "style_editors/pages/style_page.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/procs.h"
#include "graph/style/graph_style_base.h"

namespace kelo {

QPlainTextEdit* MakeInfoMemo(QWidget* Parent) {
  auto* memo = new QPlainTextEdit(Parent);
  memo->setObjectName("Memo_Info");
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return memo;
}

// Replaces the whole text; an empty list clears the memo, and no newline follows the last line.
void SetInfoMemoLines(QPlainTextEdit* Memo, const std::vector<std::string>& Lines) {
  QStringList text;
  for (const std::string& l : Lines) text << QString::fromStdString(l);
  Memo->setPlainText(text.join('\n'));
}

QLabel* MakeErrorLine(QWidget* Parent) {
  auto* l = new QLabel(Parent);
  l->setObjectName("Label_Error");
  SetAccentText(l, QColor(0xa0, 0, 0));
  return l;
}

// The page owns both styles. Their concrete type must be the one the derived page casts to in
// ShowValues and StoreValues.
TForm_Style_Page::TForm_Style_Page(const char* Kind, std::unique_ptr<TGraphStyle_Base> Working,
                                   std::unique_ptr<TGraphStyle_Base> Ancestor, QWidget* Parent)
    : TForm_Style_Base(Parent), FKind(Kind), FWorking(std::move(Working)), FAncestor(std::move(Ancestor)) {
  auto* top = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  top->addWidget(PageControl, 1);
  auto* info = new QWidget(PageControl);
  auto* il = new QVBoxLayout(info);
  Memo_Info = MakeInfoMemo(info);
  il->addWidget(Memo_Info);
  PageControl->addTab(info, "Info");
  Label_Error = MakeErrorLine(this);
  top->addWidget(Label_Error);
  auto* bar = new QHBoxLayout;
  // Kept so that derived pages can insert buttons of their own into the bar.
  Layout_Buttons = bar;
  Button_Ancestor = new QPushButton("Reset to ancestor", this);
  Button_Ancestor->setObjectName("Button_Ancestor");
  bar->addWidget(Button_Ancestor);
  DialogButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  DialogButtons->setObjectName("DialogButtons");
  bar->addWidget(DialogButtons, 1);
  top->addLayout(bar);
  connect(Button_Ancestor, &QPushButton::clicked, this, [this] { ResetToAncestor(); });
  connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { DialogButtons_ClickOk(); });
  connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(DialogButtons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
}

// Reads the name from FWorking, so it must run after the style has been copied there.
void TForm_Style_Page::UpdateCaption() {
  setWindowTitle(QString::fromStdString(StyleEditorCaption(FKind, FWorking->Name, IsNew())));
}

void TForm_Style_Page::LoadStyle(const TGraphStyle_Base& Style, const TGraphStyle_Base* Ancestor, bool IsNew) {
  TForm_Style_Base::LoadStyle(Style, Ancestor, IsNew);
  // Raised while the controls are filled, so that derived change handlers can tell loading from
  // user edits.
  FLoading = true;
  CopyFrom(*FWorking, Style, false);
  // ResetToAncestor later shows this copy and does not need the caller's pointer. HasAncestor
  // guards each use of that pointer.
  if (HasAncestor()) CopyFrom(*FAncestor, *Ancestor, false);
  SetInfoMemoLines(Memo_Info, StyleInfoLines(FKind, FWorking->Name, IsNew, HasAncestor(),
                                             HasAncestor() ? Ancestor->Name : std::string(), FWorking->AncestorPath));
  Button_Ancestor->setEnabled(HasAncestor());
  Label_Error->clear();
  ShowValues(*FWorking);
  ShowRememberedTabs();
  UpdateCaption();
  FStored = false;
  FLoading = false;
}

void TForm_Style_Page::StoreStyle(TGraphStyle_Base& Style) {
  FStored = true;
  // Going through FWorking keeps values the controls do not supply; an annotation colour left
  // ambiguous, for instance, comes from the loaded style.
  StoreValues(*FWorking);
  CopyFrom(Style, *FWorking, false);
}

// Changes the controls only; FWorking follows at the next StoreStyle. Without an ancestor or a
// confirmation nothing happens.
void TForm_Style_Page::ResetToAncestor() {
  if (!HasAncestor() || !ConfirmResetToAncestor()) return;
  FLoading = true;
  ShowValues(*FAncestor);
  // Lowered before AfterReset, so handlers triggered from there work normally.
  FLoading = false;
  FStored = true;
  AfterReset();
}

}  // namespace kelo
