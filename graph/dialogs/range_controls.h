#pragma once
// The controls through which the range dialogs edit one axis: min/max edits, a
// step edit or step-pattern combo, the anchor combo and ratio edit of the fixed
// axis ratio, Min/Max/Full buttons and the range information. Set-up from an axis
// range record, reading back with validation, and buttons to range modes.
#include <cstdint>
#include <string>
#include <vector>

#include "graph/range/axis_records.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;

namespace kelo {

class TYDNEdit;

// "Lin step", "Log step", "Step ratio" or "Iso band" by the scale type.
std::string RangeStepLabel(int32_t ScaleType);
// The combo gets the step kinds 1..3 (plain log) or 4..8 (iso bands), else stays empty;
// the label the step label. Either may be null.
void SetupRangeStepControls(int32_t ScaleType, QLabel* Label, QComboBox* StepCombo);
// "Off", "<end> anchored" twice, "Centered": item 1 names the end anchor mode 1 keeps.
void FillRangeAnchorCombo(int32_t ScaleType, QComboBox* Combo);
// The render level of a contour graph's range dialog; in mode 1 the level
// follows the top of the range.
struct TRenderLevelRec {
  int32_t Mode = 0;
  double Level = 0.0;
};

// "&Sym", "0..M&ax", "F&ixed" or empty by the value axis' default full mode.
std::string FullRangeButtonCaption(int32_t ScaleType, int32_t BodeType);
void SetEditsUnits(int32_t UnitType, const std::vector<TYDNEdit*>& Edits);

// The ratio field of the lin/log combination of the two scale types.
double& IsoRatioField(TAxisIsoRec& Iso, int32_t XScaleType, int32_t ValueScaleType);
double IsoRatioValue(const TAxisIsoRec& Iso, int32_t XScaleType, int32_t ValueScaleType);
// "y-Range/x-Decades" and the like ("y" on axis index 1, "z" on every other).
std::string IsoRatioCaption(int32_t AxisIndex, int32_t XScaleType, int32_t ValueScaleType);
void SetIsoRatioCaption(int32_t AxisIndex, int32_t XScaleType, int32_t ValueScaleType, QLabel* Label);
void SetupIsoRatioEdit(const TAxisRangeRec& Rec, TYDNEdit* Edit);
void SetupIsoRatioSpin(const TAxisRangeRec& Rec, TYDNEdit* Edit);

// Limits by the scale type's sign (+-800 for level axes), then the range.
void SetupRangeEdits(const TAxisRangeRec& Rec, TYDNEdit* MinEdit, TYDNEdit* MaxEdit);
// Limits as a linear min/max edit (+-800 for level axes), value the render level.
void SetupLevelEdit(const TAxisRangeRec& Rec, const TRenderLevelRec& LevelRec, TYDNEdit* Edit);
// In mode 1 the level moves by Delta (shown in Edit); returns whether it changed.
bool ShiftLevelWithRange(TRenderLevelRec& LevelRec, TYDNEdit* Edit, double Delta);
// Logarithmic spinning on log axes and amplitude displays, linear otherwise; a third
// edit copies the spin settings of MaxEdit.
void SetupRangeEditSpins(const TAxisRangeRec& Rec, TYDNEdit* MinEdit, TYDNEdit* MaxEdit, TYDNEdit* ThirdEdit);
void SetupRangeStepEdit(const TAxisRangeRec& Rec, TYDNEdit* StepEdit, QComboBox* StepCombo);

// Range mode of an x-axis button: 1 Min, 2 Max (7/8 with Shift), else 0 "Full".
int32_t XRangeButtonMode(bool Shift, int32_t Button);
// Range mode of a value-axis button; an anchored axis counts as shifting, button -1 is
// the second full button.
int32_t ValueRangeButtonMode(int32_t ScaleType, int32_t BodeType, int32_t AnchorMode, bool Shift, int32_t Button);

// "Range = ..." (date span on Date axes), or "Decades = ...\r\nOctaves = ..." on log axes.
std::string FormatRangeSpanText(const TAxisRangeRec& Rec);
// The same without the date case, the octave line only WithOctaves.
std::string FormatRangeSpanTextOpt(const TAxisRangeRec& Rec, bool WithOctaves);
// "1y, 2m, 3d, 4h, 5min, 6s" style span of a date-time range (days as double).
std::string FormatDateSpanText(const TRange& R);

// Reads both edits into R. With Shift the edit not changed follows so that the span
// (the ratio on log axes) stays; without, an invalid range is a range problem at the
// changed edit. False leaves the failing edit's message shown.
bool ReadRangeEdits(int32_t ScaleType, bool Shift, bool Quiet, const TYDNEdit* ChangedEdit, TYDNEdit* MinEdit,
                    TYDNEdit* MaxEdit, TRange& R);
// Date-time ranges (days since 1899-12-30): the date edits replace the date parts of
// R, the time edits the time parts, the rest stays. With Shift the other end keeps the
// span. A range that is not ascending shows "Please check range" and leaves R as it was.
bool ReadDateRangeEdits(bool Shift, const QDateEdit* ChangedEdit, QDateEdit* MinEdit, QDateEdit* MaxEdit,
                        QLabel* StatusPane, TRange& R);
bool ReadTimeRangeEdits(bool Shift, const QTimeEdit* ChangedEdit, QTimeEdit* MinEdit, QTimeEdit* MaxEdit,
                        QLabel* StatusPane, TRange& R);

// Reads the ratio edit into the ratio of Rec's scale combination.
bool ReadIsoRatioEdit(const TAxisRangeRec& Rec, TYDNEdit* Edit, bool Quiet, TAxisIsoRec& Iso);

}  // namespace kelo
