/*
 * Builds one row of a dialog grid: caption, edit, spin control and unit in columns 0 to 3, with
 * Parent owning the widgets.
 */
#include "graph_balloon/window/edit_row.h"

#include <QGridLayout>
#include <QLabel>

#include "foundation/ui/edits.h"

namespace kelo {

TYDNEdit* AddBallonEditRow(QGridLayout* Grid, int Row, const char* Caption, int32_t Decimals, int32_t Unit, double Min,
                           double Max, int32_t Spin, QWidget* Parent) {
  auto* e = new TYDNEdit(Parent);
  e->Setup(Decimals, Unit, 0.0, Min, Max);
  e->SetAA_Spin(Spin);
  if (Spin == sed_log)
    e->SetAA_SpinLogMin(0.01);
  else
    e->SetAA_SpinLinStep(1.0);
  e->SetAA_Show_Buttons(true);
  auto* cap = new QLabel(Caption, Parent);
  auto* unit = new QLabel(Parent);
  e->SetAA_CaptionLabel(cap);
  e->SetAA_UnitLabel(unit);
  Grid->addWidget(cap, Row, 0);
  Grid->addWidget(e, Row, 1);
  // Without a spin control column 2 stays empty, and the unit keeps column 3 so that rows line up.
  if (QWidget* s = e->SpinControl()) Grid->addWidget(s, Row, 2);
  Grid->addWidget(unit, Row, 3);
  return e;
}

}  // namespace kelo
