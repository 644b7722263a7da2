#pragma once
// "Balloon Scaling Data": the level type and reference, the amplification (gain,
// factor, DC offset) and the phase shift (t, x, phi, conjugate) of a balloon.
// The level type, the conjugate check and spin steps take effect at once;
// typed values with "Apply" (the dialog stays open).
#include <array>
#include <cstdint>

#include "foundation/ui/forms.h"
#include "graph_curves/dialogs/scaling_fields.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kelo {

class TQGraph_Ballon;
class TYDNEdit;

class TForm_BallonScaling : public TForm_HelpBase {
 public:
  explicit TForm_BallonScaling(TQGraph_Ballon& Graph, QWidget* Owner = nullptr);

  // Validates the seven edits (showing the first invalid one), then stores them.
  bool Apply();
  static int32_t& LastPage();
  static bool& SiblingsState();

  QTabWidget* PageControl = nullptr;
  QComboBox* Combo_LevelType = nullptr;
  QCheckBox* Check_Phase_Conj = nullptr;
  QCheckBox* Check_NotifyDataPropForSibling = nullptr;
  QLabel* Label_AmplTot = nullptr;
  QLabel* Label_HintAmpl = nullptr;
  QPushButton* Button_Apply = nullptr;
  QPushButton* Button_Range = nullptr;
  // By field sf_LevelRef .. sf_PhasePhi (the x-axis fields stay null).
  std::array<TYDNEdit*, sf_Count> Edits{};

 protected:
  void done(int R) override;

 private:
  void fill();
  void store(const TCurveScalingRec& Rec, bool Siblings);
  void siblings();
  void updateAmplTexts();
  TCurveScalingRec record() const;

  TQGraph_Ballon& G_;
  bool Filling_ = true;
};

}  // namespace kelo
