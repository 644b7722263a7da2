#pragma once
// TForm_GraphLayoutBase: what the layout dialogs of curve and contour graphs
// share. Both edit the graph's layout style live: every change goes into the
// style at once and the graph repaints. The typed aspect ratio is applied after
// a pause (half a second after a spin, a second after typing), on Return and on
// leaving the edit. The derived dialog builds its pages, then adds the bar with
// AddBar and ties the ratio edit with ConnectAspectRatio.
#include <cstdint>

#include "foundation/ui/forms.h"
#include "graph/dialogs/layout_dialog_bar.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace kelo {

class TQGraph_Base;
class TYDNEdit;

class TForm_GraphLayoutBase : public TForm_HelpBase {
 public:
  // Children send toggles while they are deleted; those change nothing any more.
  ~TForm_GraphLayoutBase() override { Updating_ = true; }

  // Fills every control from the graph's layout.
  virtual void Reload() = 0;
  // Applies the typed aspect ratio (what the timer, Return and leaving the edit do).
  void ApplyPendingEdit();
  int32_t PendingInterval() const { return PendingSpin_ ? 500 : 1000; }

  QTabWidget* PageControl = nullptr;
  QLabel* Label_Style = nullptr;
  QLabel* Label_Err = nullptr;
  QPushButton* Button_Range = nullptr;
  QPushButton* Button_Legends = nullptr;
  QPushButton* Button_Styles = nullptr;
  QTimer* Timer_Edit = nullptr;
  QComboBox* Combo_GridStyle = nullptr;
  QButtonGroup* Radio_Sizing = nullptr;
  TYDNEdit* NEd_AspectRatio = nullptr;
  QCheckBox* Check_LogDynAbscissa = nullptr;
  QComboBox* Combo_UnitBrackets = nullptr;
  QCheckBox* Check_ShowBodeType = nullptr;
  QButtonGroup* Radio_LegendLayout = nullptr;
  QButtonGroup* Radio_HeaderAlign = nullptr;
  QSpinBox* Spinner_xDecimals = nullptr;
  QCheckBox* Check_ShowIcon = nullptr;
  QCheckBox* Check_ShowMarkers = nullptr;
  QCheckBox* Check_ShowAnnotations = nullptr;

 protected:
  // Tool: the dialog belongs to a range dialog (a tool window). QuietApply: the
  // pending ratio is applied without an error message for a bad one.
  TForm_GraphLayoutBase(QWidget* Owner, bool Tool, TQGraph_Base& Graph, bool QuietApply);
  // The bar under the pages (see AddLayoutDialogBar); the ratio edit reports into its error line.
  void AddBar(QVBoxLayout& Main, TLayoutDialogBarActions Actions);
  // The pause timer and the ratio edit's events; FocusOnly: only changes typed
  // into the focused edit count.
  void ConnectAspectRatio(bool FocusOnly);
  // The "Misc" page (see AddLayoutMiscPage) with its icon, markers and annotations checks.
  TLayoutMiscPage AddMiscPage(bool IconNote, const char* MarkersCaption);
  // A dialog that belongs to a range dialog brings that one up: true then.
  bool RaiseOwningDialog();
  // "Style: <name>" of the graph's layout style.
  void ShowStyleName();
  // The sizing radios and (where enabled and valid) the typed ratio into the layout.
  void StoreSizing();
  void showEvent(QShowEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

  bool Updating_ = true;
  bool PendingSpin_ = false;

 private:
  TQGraph_Base& Graph_;
  bool Tool_ = false;
  bool QuietApply_ = true;
};

}  // namespace kelo
