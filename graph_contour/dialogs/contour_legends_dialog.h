#pragma once
// "Edit Legends" of a contour graph (the graph caption and the legends of the x,
// y and value axes, each with its unit) and "Contour Data Properties" (read-only
// texts about the data: origin, history, data and integrals).
#include <array>
#include <cstdint>

#include "graph/dialogs/axis_legends_dialog.h"
#include "graph/dialogs/data_property_dialog.h"

namespace kelo {

class TQGraph_Contour;

class TForm_ContourLegends : public TForm_AxisLegends {
 public:
  enum : int32_t { tab_X = 1, tab_Y = 2, tab_Z = 3 };
  // Page: 0 the tab used last, 1 x axis, 2 y axis, 5 value axis.
  TForm_ContourLegends(QWidget* Owner, TQGraph_Contour& Graph, int32_t Page);

  // The graph's caption and legend formats into the controls.
  void Load();
  // The controls back into the graph (after OK).
  void Store() { StoreLegends(); }
  static int32_t& LastTab();

 private:
  TQGraph_Contour& G_;
};

class TForm_ContourProperty : public TForm_DataProperty {
 public:
  explicit TForm_ContourProperty(TQGraph_Contour& Graph);
  static int32_t& LastTab();

 protected:
  void FillMemos() override;

 private:
  TQGraph_Contour& G_;
};

void InstallContourLegendsDialog();
void InstallContourPropertiesDialog();

}  // namespace kelo
