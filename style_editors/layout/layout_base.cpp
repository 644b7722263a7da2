/*
 * Carries what the layout pages have in common: the pointers to the two styles, the link to the
 * host and the reset panel. LinkToHost turns events of the numeric edits into host calls: typing
 * or spinning asks for a delayed refresh, Return for an immediate one, and loss of focus flushes a
 * waiting one. Without a host the notifications do nothing. LoadPage supplies the styles from
 * which HasAncestor, GetSourceStyle and the reset panel take their answers.
 */
#include "style_editors/layout/layout_base.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/edits.h"
#include "graph/style/graph_style_layout.h"

namespace kelo {

TForm_Style_LayoutBase::TForm_Style_LayoutBase(const QString& Caption, QWidget* Parent)
    : TForm_HelpBase(Parent, Qt::Widget), FCaption(Caption) {
  // A dialog is a window of its own unless told otherwise: pages are embedded.
  setWindowFlags(Qt::Widget);
}

void TForm_Style_LayoutBase::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  FWorking = Working;
  FAncestor = Ancestor;
}

void TForm_Style_LayoutBase::ShowPageError() {
  if (FHost) FHost->BringPageToFront(this);
}

// Must run after the page has created its controls, because the search finds existing children
// only; an edit added later would stay unconnected.
void TForm_Style_LayoutBase::LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine) {
  FHost = Host;
  // The numeric edits have no meta-object of their own: findChildren would take every line edit.
  for (QLineEdit* line : findChildren<QLineEdit*>()) {
    auto* e = dynamic_cast<TYDNEdit*>(line);
    if (e == nullptr) continue;
    e->SetAA_ErrMsgPanel(ErrorLine);
    e->AA_OnChangeEx = [this](TYDNEdit* Sender, bool Spin) {
      if (FHost) FHost->DelayedRefresh(Sender, Spin);
    };
    e->AA_OnReturnPressed = [this](TYDCustomEdit* Sender) {
      if (FHost) FHost->ImmediateRefresh(Sender);
    };
    // The focus loss is caught by a filter, see eventFilter.
    e->installEventFilter(this);
  }
}

// Watches without consuming: the event goes on to the base class, so the edit still handles its
// own loss of focus.
bool TForm_Style_LayoutBase::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusOut && FHost)
    if (auto* e = dynamic_cast<TYDNEdit*>(Watched)) FHost->FlushEdit(e);
  return TForm_HelpBase::eventFilter(Watched, Event);
}

// An empty name means no ancestor, since the host passes its ancestor copy even when there is none
// and just clears the name. "Basic" and "BASIC" count as the same style.
bool TForm_Style_LayoutBase::HasAncestor() const {
  return FWorking != nullptr && FAncestor != nullptr && !FAncestor->Name.empty() &&
         QString::fromStdString(FAncestor->Name).compare(QString::fromStdString(FWorking->Name),
                                                         Qt::CaseInsensitive) != 0;
}

TGraphStyle_Layout* TForm_Style_LayoutBase::GetSourceStyle(bool FromAncestor) const {
  return FromAncestor && HasAncestor() ? FAncestor : FWorking;
}

void TForm_Style_LayoutBase::NotifyChanged() {
  if (FHost) FHost->ImmediateRefresh(this);
}

void TForm_Style_LayoutBase::NotifyGraphKind(int32_t Kind) {
  if (FHost) FHost->SelectTestGraphKind(Kind);
}

// The body is a child of the page but not yet in its layout; the caller has to place the returned
// widget.
QWidget* TForm_Style_LayoutBase::MakeTabsWithCheck(QTabWidget*& Tabs, QCheckBox*& Check, const char* CheckName,
                                                   const QString& CheckText, const QString& Note) {
  auto* content = new QWidget(this);
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(0, 0, 0, 0);
  Tabs = new QTabWidget(content);
  Tabs->setObjectName("PageControl");
  cl->addWidget(Tabs, 1);
  Check = new QCheckBox(CheckText, content);
  Check->setObjectName(CheckName);
  cl->addWidget(Check);
  cl->addWidget(new QLabel(Note, content));
  return content;
}

QWidget* TForm_Style_LayoutBase::MakeResetPanel(const char* Format) {
  FResetFormat = QString::fromUtf8(Format);
  Panel_Reset = new QWidget(this);
  Panel_Reset->setObjectName("Panel_Reset");
  auto* l = new QHBoxLayout(Panel_Reset);
  l->setContentsMargins(0, 0, 0, 0);
  Label_Reset = new QLabel(Panel_Reset);
  Label_Reset->setObjectName("Label_Reset");
  Label_Reset->setWordWrap(true);
  Button_Reset = new QPushButton("Reset", Panel_Reset);
  Button_Reset->setObjectName("Button_Reset");
  l->addWidget(Label_Reset, 1);
  l->addWidget(Button_Reset);
  connect(Button_Reset, &QPushButton::clicked, this, [this] {
    if (!HasAncestor()) return;
    {
      // The flag covers the refill, so that handlers can tell it from user input. The inner scope
      // ends before NotifyChanged, which therefore runs with the flag restored.
      TPageLoadingScope loading(FLoading);
      ResetPage();
    }
    NotifyChanged();
  });
  // Hidden until UpdateResetPanel finds an ancestor.
  Panel_Reset->setVisible(false);
  return Panel_Reset;
}

void TForm_Style_LayoutBase::UpdateResetPanel() {
  if (Panel_Reset == nullptr) return;
  const bool show = HasAncestor();
  Panel_Reset->setVisible(show);
  if (show) {
    // The two %s of the format: the page caption, then the ancestor's name.
    QString text = FResetFormat;
    // Each round replaces the first %s still left, so the order of the list matters: "Font" and
    // "Basic" give: Reset "Font" to ancestor "Basic".
    for (const QString& part : {FCaption, QString::fromStdString(FAncestor->Name)}) {
      const qsizetype at = text.indexOf("%s");
      if (at >= 0) text.replace(at, 2, part);
    }
    Label_Reset->setText(text);
  }
}

}  // namespace kelo
