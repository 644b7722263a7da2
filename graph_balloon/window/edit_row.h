#pragma once
// One labelled numeric edit row (caption, edit, spin buttons, unit) of the balloon window's dialogs.
#include <cstdint>

class QGridLayout;
class QWidget;

namespace kelo {

class TYDNEdit;

// Spin is sed_lin (step 1) or sed_log (smallest step 0.01).
TYDNEdit* AddBallonEditRow(QGridLayout* Grid, int Row, const char* Caption, int32_t Decimals, int32_t Unit, double Min,
                           double Max, int32_t Spin, QWidget* Parent);

}  // namespace kelo
