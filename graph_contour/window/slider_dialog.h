#pragma once
// TForm_ContourGraphSlider ("Slider parameter"): the cut positions of a
// contour form typed as numbers. Only the edit of the cut the form's view
// shows is enabled: the y of the x cut in views 1 and 3, the x of the y cut in
// views 2 and 4. "Apply" and every spin step hand the enabled values to the
// form; the dialog is not modal.
#include <functional>
#include <string>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"

class QLabel;
class QPushButton;

namespace kelo {

class TQGraph_Contour;
class TYDNEdit;

class TForm_ContourGraphSlider : public TForm_HelpBase {
 public:
  explicit TForm_ContourGraphSlider(QWidget* Owner);

  // Limits and units from the contour's displayed ranges and axis units.
  void SetUp(TQGraph_Contour& Contour);
  // The cut positions and the view type; CanFocus: the form can take the focus.
  void SetValues(double X, double Y, int32_t ViewType, bool CanFocus);
  // Reads the enabled edits into X and Y (the others NaN); false when one is not valid.
  bool ReadValues(double& X, double& Y);
  void Apply();

  // The form's callbacks: Apply with the enabled edits' values (NaN where not
  // enabled), and the dialog closed.
  std::function<void(double X, double Y)> OnApply;
  std::function<void()> OnClosed;

  TYDNEdit* NEd_y;
  TYDNEdit* NEd_x;
  QLabel* Label_y;
  QLabel* Label_x;
  QLabel* Unit_y;
  QLabel* Unit_x;
  QPushButton* Button_Apply;
  QPushButton* Button_Close;
  QPushButton* Button_Help;

 protected:
  void changeEvent(QEvent* E) override;
  void closeEvent(QCloseEvent* E) override;

 private:
  bool Filling_ = false;
  int32_t ViewType_ = 0;
  bool CanFocus_ = true;
};

}  // namespace kelo
