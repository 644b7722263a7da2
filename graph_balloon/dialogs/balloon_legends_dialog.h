#pragma once
// "Edit Legends" of a balloon graph (the graph caption, the legends of the
// angular grid and of the values, each with its unit) and "Balloon Data
// Properties" (read-only texts about the balloon: origin, history, data and the
// integral over the sphere).
#include <array>
#include <cstdint>
#include <string>

#include "foundation/ui/forms.h"
#include "graph/dialogs/axis_legends_dialog.h"
#include "graph/dialogs/data_property_dialog.h"


namespace kelo {

class TQGraph_Ballon;

class TForm_BallonLegends : public TForm_AxisLegends {
 public:
  enum : int32_t { tab_Axis = 1, tab_Values = 2 };
  // Page: 0 the page used last, 1 the angular grid, 5 the values.
  TForm_BallonLegends(QWidget* Owner, int32_t Page, TQGraph_Ballon& Graph);

  // The graph's caption and legend formats into the controls.
  void Fill();
  // The controls back into the graph (after OK), shown at once.
  void Apply();
  static int32_t& LastPage();

 private:
  TQGraph_Ballon& G_;
};

// The four texts of the properties dialog.
struct TBallonPropertyTexts {
  std::string Origin, History, Data, Integrals;
};
TBallonPropertyTexts BallonPropertyTexts(TQGraph_Ballon& Graph);

class TForm_BallonProperty : public TForm_DataProperty {
 public:
  explicit TForm_BallonProperty(TQGraph_Ballon& Graph);
  static int32_t& LastPage();

 protected:
  void FillMemos() override;

 private:
  TQGraph_Ballon& G_;
};

}  // namespace kelo
