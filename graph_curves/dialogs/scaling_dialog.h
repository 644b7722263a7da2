#pragma once
// "Scaling Data": domain, dB level type and reference of the curves selected
// in a curves graph's legend list, and the amplification, DC offset, phase
// shift and x stretch / shift that map them to the screen. Typed values take
// effect with "Apply"; spin steps, the level type, the domain and the
// conjugate box at once. "Close" undoes nothing.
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

class TQGraph_Curves;
class TYDNEdit;

// The OK/Cancel question asked before differing properties are aligned
// (replaceable for tests).
std::function<bool(const std::string& Text)>& ScalingConfirm();

class TForm_Scaling : public TForm_HelpBase {
 public:
  TForm_Scaling(QWidget* Owner, TQGraph_Curves& Graph);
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

 private:
  static constexpr int32_t AmbiguousIndex = 3;
  void loadCurves();
  void updateAmplTexts();
  void refreshGraph();
  void domainClicked(int32_t Item);
  void levelTypeChosen(int32_t Index);
  void conjugateClicked();
  void spun(int32_t Field, double Value);

  TQGraph_Curves& Graph_;
  std::vector<TCurveDataGraph*> Curves_;
  bool Busy_ = false;
  bool LevelTypesDiffer_ = false;
};

// Installs the dialog as the curves graph's scaling hook.
void InstallScalingDialog();

}  // namespace kelo
