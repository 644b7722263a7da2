#pragma once
// TForm_BallonScan ("Balloon Scanning"): the non-modal dialog of a balloon window
// that edits where the scan line runs, where the curve views cut the balloon
// and the rotation of the data set. "Apply", any spin step and "Reset" hand the
// values to the window at once (through its apply callback); the edits are
// enabled only while the dialog is the active window.
#include <array>
#include <functional>
#include <string>

#include "foundation/ui/forms.h"
#include "graph_balloon/window/balloon_scan_settings.h"

class QPushButton;
class QTabWidget;

namespace kelo {

class TQGraph_Base;
class TYDNEdit;

class TForm_BallonScan : public TForm_HelpBase {
 public:
  explicit TForm_BallonScan(QWidget* Owner = nullptr);

  using TCallback = std::function<void(TForm_BallonScan&)>;
  void SetCallbacks(TCallback Apply, TCallback Closed);
  // "Balloon Scanning  [Text]".
  void SetCaption(const std::string& Text);
  // The abscissa edit's limits, unit and spin from the contour's x axis.
  void SetupAbscissaEdit(TQGraph_Base& Contour);
  void SetValues(const TBallonScanRec& Scan, const TBallonRotationRec& Rotation);
  // Reads the edits back (no messages); answers whether the rotation is active.
  bool GetValues(TBallonScanRec& Scan, TBallonRotationRec& Rotation);
  // Checks the edits in order; at the first invalid one shows its page and error.
  bool Validate();
  // "Apply": Validate, then the apply callback.
  void Apply();
  void ResetRotation();

  QTabWidget* PageControl;
  TYDNEdit* NEd_Absc;
  TYDNEdit* NEd_ProjectionArcRotAngle;
  TYDNEdit* NEd_ProjectionArcNumPoints;
  TYDNEdit* NEd_XGraphProjectionArcAngle;
  TYDNEdit* NEd_RotX;
  TYDNEdit* NEd_RotY;
  TYDNEdit* NEd_RotZ;
  QPushButton* Button_RotReset;
  QPushButton* Button_Apply;
  // The seven edits, in the order they are validated.
  std::array<TYDNEdit*, 7> Edits() const;
  void SetEditsEnabled(bool On);

 protected:
  void changeEvent(QEvent* E) override;
  void closeEvent(QCloseEvent* E) override;

 private:
  std::string Caption_;
  TCallback Apply_, Closed_;
};

}  // namespace kelo
