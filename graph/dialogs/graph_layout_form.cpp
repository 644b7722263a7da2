/*
 * Ties the shared layout controls to the graph and delays edits of the aspect ratio. A change in
 * the ratio edit starts a single-shot timer; its timeout, Return or loss of focus leads to
 * ApplyPendingEdit, which writes the ratio into the layout and tells the graph. Updating_ mutes
 * the timer and the change handler while it is set. A derived dialog must create NEd_AspectRatio
 * before calling AddBar and ConnectAspectRatio, and PageControl before AddMiscPage.
 */
#include "graph/dialogs/graph_layout_form.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "foundation/ui/edits.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

TForm_GraphLayoutBase::TForm_GraphLayoutBase(QWidget* Owner, bool Tool, TQGraph_Base& Graph, bool QuietApply)
    : TForm_HelpBase(Owner, Tool ? Qt::Tool : Qt::Dialog), Graph_(Graph), Tool_(Tool), QuietApply_(QuietApply) {}

void TForm_GraphLayoutBase::AddBar(QVBoxLayout& Main, TLayoutDialogBarActions Actions) {
  const TLayoutDialogBar bar = AddLayoutDialogBar(*this, Main, std::move(Actions));
  Label_Style = bar.Style;
  Label_Err = bar.Err;
  Button_Range = bar.Range;
  Button_Legends = bar.Legends;
  Button_Styles = bar.Styles;
  NEd_AspectRatio->SetAA_ErrMsgPanel(Label_Err);
}

void TForm_GraphLayoutBase::ConnectAspectRatio(bool FocusOnly) {
  Timer_Edit = new QTimer(this);
  Timer_Edit->setSingleShot(true);
  connect(Timer_Edit, &QTimer::timeout, this, [this] {
    if (!Updating_) ApplyPendingEdit();
  });
  NEd_AspectRatio->AA_OnChangeEx = [this, FocusOnly](TYDNEdit* Sender, bool Spin) {
    if (Updating_ || (FocusOnly && !Sender->hasFocus())) return;
    // Set before the start, because PendingInterval reads it. Starting a running timer restarts
    // it, so a burst of keystrokes ends in one apply.
    PendingSpin_ = Spin;
    Timer_Edit->start(PendingInterval());
  };
  NEd_AspectRatio->AA_OnReturnPressed = [this](TYDCustomEdit*) { ApplyPendingEdit(); };
  NEd_AspectRatio->installEventFilter(this);
}

TLayoutMiscPage TForm_GraphLayoutBase::AddMiscPage(bool IconNote, const char* MarkersCaption) {
  const TLayoutMiscPage misc = AddLayoutMiscPage(*PageControl, IconNote, MarkersCaption);
  Check_ShowIcon = misc.ShowIcon;
  Check_ShowMarkers = misc.ShowMarkers;
  Check_ShowAnnotations = misc.ShowAnnotations;
  return misc;
}

bool TForm_GraphLayoutBase::RaiseOwningDialog() {
  if (!Tool_) return false;
  if (QWidget* owner = parentWidget()) {
    owner->raise();
    owner->activateWindow();
  }
  return true;
}

void TForm_GraphLayoutBase::ShowStyleName() {
  std::string name;
  Graph_.GetLayoutStyleName(name);
  Label_Style->setText(name.empty() ? "(No style-name assigned)" : QString::fromStdString("Style: " + name));
}

void TForm_GraphLayoutBase::StoreSizing() {
  auto& L = Graph_.Layout();
  // Any id but 1 counts as 0, also the -1 that QButtonGroup gives when nothing is checked.
  L.General.Sizing = Radio_Sizing->checkedId() == 1 ? 1 : 0;
  double ratio = 0;
  if (NEd_AspectRatio->isEnabled() && NEd_AspectRatio->TryGetValue(ratio, true)) L.General.AspectRatio = ratio;
}

void TForm_GraphLayoutBase::ApplyPendingEdit() {
  // Stopped first, so that the timer does not apply the same ratio again after Return or loss of
  // focus.
  Timer_Edit->stop();
  double ratio = 0;
  if (!NEd_AspectRatio->isEnabled() || !NEd_AspectRatio->TryGetValue(ratio, QuietApply_)) return;
  Graph_.Layout().General.AspectRatio = ratio;
  Graph_.Changed();
}

bool TForm_GraphLayoutBase::eventFilter(QObject* Watched, QEvent* E) {
  // A running timer means a change still waits; leaving an untouched edit must not trigger a
  // repaint.
  if (E->type() == QEvent::FocusOut && Watched == NEd_AspectRatio && Timer_Edit->isActive()) ApplyPendingEdit();
  return TForm_HelpBase::eventFilter(Watched, E);
}

void TForm_GraphLayoutBase::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  Reload();
}

}  // namespace kelo
