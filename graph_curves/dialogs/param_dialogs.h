#pragma once
// The small dialogs of the curve parameter editor: "Parameter range" (an
// automatic range for one parameter column and its mapping to the y axis of a
// contour plot), "Changing coordinate system" and "Open parameter file".
#include <array>
#include <cstdint>
#include <string>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"
#include "graph_curves/dialogs/param_grid.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kelo {

class TYDNEdit;

class TForm_ParamRange : public TForm_HelpBase {
 public:
  explicit TForm_ParamRange(QWidget* Owner);
  void Setup(const TRange& Range, int32_t N, int32_t Index, int32_t CoordSystem, bool Mapped, bool AutoEnabled);
  // Range in its stored direction (swapped back with "Invert").
  void GetResult(TRange& Range, bool& AutoEnabled, bool& MapToYAxis);
  // Closes only with valid values and, for an angle, a span of at most 360 degrees.
  void accept() override;
  std::string LastHint() const { return Hint_; }

  QLabel* Label_Info = nullptr;
  QCheckBox* Check_AutoRange = nullptr;
  TYDNEdit* NEd_Min = nullptr;
  TYDNEdit* NEd_Max = nullptr;
  QCheckBox* Check_Invert = nullptr;
  std::array<QPushButton*, 3> Button_Range{};
  std::array<QLabel*, 3> Label_Range{};
  QLabel* Label_NumParams = nullptr;
  QCheckBox* Check_YAxis = nullptr;

 private:
  void enableRules();
  TParamRangeSetup Setup_;
  TRange Range_{};
  int32_t Index_ = 0, System_ = 0;
  std::string Hint_;
};

// 0 cancelled, 1 transform the values, 2 only change the system.
int32_t AskCoordinateTransform(QWidget* Owner, int32_t FromSystem, int32_t ToSystem);
// 0 cancelled, 1 all parameters, 2 only the marked column.
int32_t AskApplyAllParameters(QWidget* Owner);

class TForm_ParamCoord : public TForm_HelpBase {
 public:
  TForm_ParamCoord(QWidget* Owner, int32_t FromSystem, int32_t ToSystem);
  static bool& LastTransform();
  void accept() override;
  QLabel* Label_Info = nullptr;
  QRadioButton* Radio_Only = nullptr;
  QRadioButton* Radio_Transform = nullptr;
};

class TForm_OpenParameter : public TForm_HelpBase {
 public:
  explicit TForm_OpenParameter(QWidget* Owner);
  bool All = false;
  QPushButton* Button_All = nullptr;
  QPushButton* Button_Single = nullptr;
};

}  // namespace kelo
