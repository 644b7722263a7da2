#pragma once
// Small building parts the dialogs share: a radio group from captions, checking
// one of its buttons, a decimals spinner, a scope that keeps a widget disabled
// while it lasts, and a context menu for a widget.
#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <initializer_list>

namespace kelo {

// Radio buttons of the captions into Layout, their ids 0, 1, ... in order.
inline QButtonGroup* RadioGroup(QWidget* Parent, QBoxLayout* Layout, std::initializer_list<const char*> Captions) {
  auto* group = new QButtonGroup(Parent);
  int id = 0;
  for (const char* c : Captions) {
    auto* r = new QRadioButton(c, Parent);
    group->addButton(r, id++);
    Layout->addWidget(r);
  }
  return group;
}

// Checks the button of Id; nothing for an id the group does not have.
inline void CheckRadio(QButtonGroup* Group, int Id) {
  if (QAbstractButton* b = Group->button(Id)) b->setChecked(true);
}

// The decimals of a legend format: 0 to 15.
inline QSpinBox* DecimalsSpinner(QWidget* Parent) {
  auto* s = new QSpinBox(Parent);
  s->setRange(0, 15);
  return s;
}

// Menu pops up on a right click into W, which takes the focus first so the
// menu's commands act on it. Nothing without a menu.
inline void AttachContextMenu(QWidget* W, QMenu* Menu) {
  if (!W || !Menu) return;
  W->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(W, &QWidget::customContextMenuRequested, Menu, [W, Menu](const QPoint& P) {
    W->setFocus(Qt::PopupFocusReason);
    Menu->popup(W->mapToGlobal(P));
  });
}

// Disables the widget while the scope lasts; the enabled state comes back, also on failure.
class TDisabledScope {
 public:
  explicit TDisabledScope(QWidget& W) : w_(W), was_(W.isEnabled()) { w_.setEnabled(false); }
  ~TDisabledScope() { w_.setEnabled(was_); }
  TDisabledScope(const TDisabledScope&) = delete;
  TDisabledScope& operator=(const TDisabledScope&) = delete;

 private:
  QWidget& w_;
  bool was_;
};

}  // namespace kelo
