#pragma once
// "Scaling Data": domain, dB level type and reference of the curves selected
// in a curves graph's legend list (of all curves of a contour graph), and the
// amplification, DC offset, phase shift and x stretch / shift that map them to
// the screen; for a contour also the y stretch / shift and the periodic
// mapping of its curve list. Typed values take effect with "Apply"; spin
// steps, the level type, the domain and the check boxes at once. "Close"
// undoes nothing.
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/forms.h"
#include "graph_curves/dialogs/scaling_fields.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kelo {

class TCurveDataListGraph;
class TQGraph_Base;
class TQGraph_Curves;
class TYDNEdit;

// What the dialog needs of a contour graph (the contour control implements it).
class IContourScalingHost {
 public:
  virtual ~IContourScalingHost() = default;
  // The contour's curve list: every curve is scaled.
  virtual TCurveDataListGraph& ScalingList() = 0;
  // The maximum of the displayed y range (the y shift spins by a hundredth of it).
  virtual double ShownYMax() = 0;
  virtual bool IsYAngular() const = 0;
  // The contour's range dialog on a page (0 x, 1 y, 4 value axis).
  virtual void ShowContourRange(int32_t Page) = 0;
  // The contour's own "Scaling Data" dialog (what the graph's "Scaling..." command opens).
  virtual void ShowContourScaling() = 0;
};

// The OK/Cancel question asked before differing properties are aligned
// (replaceable for tests).
std::function<bool(const std::string& Text)>& ScalingConfirm();

class TForm_Scaling : public TForm_HelpBase {
 public:
  TForm_Scaling(QWidget* Owner, TQGraph_Curves& Graph);
  // The contour variant: all curves of the contour, with its y page.
  TForm_Scaling(QWidget* Owner, TQGraph_Base& Graph, IContourScalingHost& Contour);
  ~TForm_Scaling() override;

  // Validates the edits, then writes the determined values into every curve.
  bool Apply();
  static int32_t& LastPage();

  QTabWidget* PageControl = nullptr;
  QButtonGroup* Radio_Domain = nullptr;
  QComboBox* Combo_LevelType = nullptr;
  QCheckBox* Check_Phase_Conj = nullptr;
  QLabel* Label_AmplTot = nullptr;
  QLabel* Label_HintAmpl = nullptr;
  QPushButton* Button_Apply = nullptr;
  QPushButton* Button_Range = nullptr;
  std::array<TYDNEdit*, sf_Count> Edits{};  // by field (sf_*)
  // The contour's y page and siblings box (null for curves graphs).
  TYDNEdit* NEd_YShift = nullptr;
  TYDNEdit* NEd_YStretch = nullptr;
  QCheckBox* Check_IsPeriodic = nullptr;
  QLabel* Label_PeriodicHint = nullptr;
  QCheckBox* Check_Siblings = nullptr;
  // The error shown when the list refuses the periodic mapping (tests replace it).
  static std::function<void(const std::string&)>& PeriodicError();
  static bool& SiblingsState();

 private:
  static constexpr int32_t AmbiguousIndex = 3;
  void build();
  void buildContourPage();
  void loadCurves();
  void loadContour();
  void ySpun();
  void periodicClicked();
  void notifySiblings();
  void updateAmplTexts();
  void refreshGraph();
  void domainClicked(int32_t Item);
  void levelTypeChosen(int32_t Index);
  void conjugateClicked();
  void spun(int32_t Field, double Value);

  TQGraph_Base& Graph_;
  TQGraph_Curves* CurvesGraph_ = nullptr;
  IContourScalingHost* Contour_ = nullptr;
  std::vector<TCurveDataGraph*> Curves_;
  bool Busy_ = false;
  bool LevelTypesDiffer_ = false;
};

// Installs the dialog as the curves graph's scaling hook.
void InstallScalingDialog();

}  // namespace kelo
