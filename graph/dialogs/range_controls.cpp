/*
 * Fills, labels and reads the controls with which a user edits an axis range, its step and its
 * ratio to the x axis. The scale type drives nearly every choice: captions, limits, the way an
 * edit spins and which ratio field is used. The setup functions carry values from an axis record
 * to the controls, and the readers carry them back, returning false and leaving the caller's range
 * or ratio as it was when an entry is rejected. No state is kept between calls, so a shifting
 * reader needs the previous range in R on entry.
 */
#include "graph/dialogs/range_controls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>
#include <cmath>
#include <cstdio>

#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"
#include "foundation/ui/edits.h"
#include "graph/range/range_rounding.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Span of one axis for the fixed ratio: Max - Min, or decades on log axes.
double ratioSpan(int32_t ScaleType, const TRange& R) {
  // On a log axis 1 to 1000 counts as 3, on a linear one as 999. Log ranges have to be valid
  // first, as zero has no logarithm.
  return IsLogScaleType(ScaleType) ? RangeDecades(R) : R.Max - R.Min;
}

}  // namespace

std::string RangeStepLabel(int32_t ScaleType) {
  if (IsPlainLogScaleType(ScaleType)) return "Log step";
  if (IsConstRatioScaleType(ScaleType)) return "Step ratio";
  if (IsIsoBandScaleType(ScaleType)) return "Iso band";
  return "Lin step";
}

// Run this before SetupRangeStepEdit, which looks up its entry among the items added here.
void SetupRangeStepControls(int32_t ScaleType, QLabel* Label, QComboBox* StepCombo) {
  if (StepCombo) {
    // Clearing and refilling would otherwise signal index changes as if the user had made a
    // choice.
    const QSignalBlocker block(StepCombo);
    StepCombo->clear();
    // An empty span from 0 to -1: scales whose step is typed as a number get an emptied combo box.
    int32_t first = 0, last = -1;
    if (IsPlainLogScaleType(ScaleType)) first = ask_123, last = ask_Decade;
    else if (IsIsoBandScaleType(ScaleType)) first = ask_Octave, last = ask_TwentyFourth;
    // The kind is stored as item data, so an entry is found by its kind and not by its position,
    // which differs between the two lists. The loop relies on the kinds being consecutive numbers.
    for (int32_t k = first; k <= last; ++k) StepCombo->addItem(Q(AxisStepKindName(k)), k);
  }
  if (Label) Label->setText(Q(RangeStepLabel(ScaleType)));
}

void FillRangeAnchorCombo(int32_t ScaleType, QComboBox* Combo) {
  if (!Combo) return;
  // On a negative log axis such as -1000 to -1 the minimum has the larger magnitude, so the two
  // captions change places; entry 1 names the end of larger magnitude on log axes of either sign.
  const bool negative = IsNegativeLogScale(ScaleType);
  const QSignalBlocker block(Combo);
  // Refilling falls back to the first entry, "Off", so the caller has to select the current mode
  // afterwards.
  Combo->clear();
  Combo->addItem("Off");
  Combo->addItem(negative ? "Min anchored" : "Max anchored");
  Combo->addItem(negative ? "Max anchored" : "Min anchored");
  Combo->addItem("Centered");
}

// Asks the same function as ValueRangeButtonMode does for button -1, so the caption agrees with
// the mode that the button sets. Other modes give an empty caption.
std::string FullRangeButtonCaption(int32_t ScaleType, int32_t BodeType) {
  switch (DefaultFullRangeMode(ScaleType, BodeType)) {
    case rm_FullSymmetric: return "&Sym";
    case rm_FullZeroBased: return "0..M&ax";
    case rm_FullFixedLevel:
    case rm_FullFixedDecades: return "F&ixed";
    default: return "";
  }
}

void SetEditsUnits(int32_t UnitType, const std::vector<TYDNEdit*>& Edits) {
  for (TYDNEdit* e : Edits)
    if (e) e->SetAA_Units(UnitType);
}

// Each pairing of scales has a ratio of its own, named with the value axis first: a log value axis
// over a linear x axis uses RatioLogLin. The result refers into Iso, so it can be assigned to and
// is valid only as long as Iso.
double& IsoRatioField(TAxisIsoRec& Iso, int32_t XScaleType, int32_t ValueScaleType) {
  const bool xLog = IsLogScaleType(XScaleType), vLog = IsLogScaleType(ValueScaleType);
  if (vLog) return xLog ? Iso.RatioLogLog : Iso.RatioLogLin;
  return xLog ? Iso.RatioLinLog : Iso.RatioLinLin;
}

double IsoRatioValue(const TAxisIsoRec& Iso, int32_t XScaleType, int32_t ValueScaleType) {
  // IsoRatioField needs a record it may change, hence the copy of the constant one.
  TAxisIsoRec copy = Iso;
  return IsoRatioField(copy, XScaleType, ValueScaleType);
}

// Any axis index other than ai_Y is labelled z. A linear y axis over a log x axis gives
// "y-Range/x-Decades".
std::string IsoRatioCaption(int32_t AxisIndex, int32_t XScaleType, int32_t ValueScaleType) {
  const std::string v = AxisIndex == ai_Y ? "y" : "z";
  const std::string value = IsLogScaleType(ValueScaleType) ? "-Decades" : "-Range";
  const std::string x = IsLogScaleType(XScaleType) ? "/x-Decades" : "/x-Range";
  return v + value + x;
}

void SetIsoRatioCaption(int32_t AxisIndex, int32_t XScaleType, int32_t ValueScaleType, QLabel* Label) {
  if (Label) Label->setText(Q(IsoRatioCaption(AxisIndex, XScaleType, ValueScaleType)));
}

void SetupIsoRatioEdit(const TAxisRangeRec& Rec, TYDNEdit* Edit) {
  if (!Edit) return;
  // A linear value axis over a log x axis counts value units per decade.
  const bool perDecade = !IsLogScaleType(Rec.ScaleType) && IsLogScaleType(Rec.XScaleType);
  Edit->SetAA_Units(perDecade ? Rec.UnitType : ut_SCI);
  Edit->SetLimits(0.0, 1e15);
  Edit->SetValue(IsoRatioValue(Rec.Iso, Rec.XScaleType, Rec.ScaleType));
}

void SetupIsoRatioSpin(const TAxisRangeRec& Rec, TYDNEdit* Edit) {
  if (!Edit) return;
  Edit->SetAA_Spin(sed_log);
  // Stays in force when either range is invalid for its scale or the x span is zero or not finite,
  // as no ratio can be formed then.
  double logMin = 1e-12;
  if (IsRangeValidForScale(Rec.Range, Rec.ScaleType) && IsRangeValidForScale(Rec.XRange, Rec.XScaleType)) {
    const double xs = ratioSpan(Rec.XScaleType, Rec.XRange);
    // A billionth of the ratio the present ranges have: y from 0 to 10 over x from 0 to 1000, both
    // linear, gives 1e-9 * 10 / 1000 = 1e-11.
    if (xs != 0.0 && std::isfinite(xs)) logMin = 1e-9 * ratioSpan(Rec.ScaleType, Rec.Range) / xs;
  }
  Edit->SetAA_SpinLogMin(logMin);
}

void SetupRangeEdits(const TAxisRangeRec& Rec, TYDNEdit* MinEdit, TYDNEdit* MaxEdit) {
  double lo = -1e15, hi = 1e15;
  // A log axis cannot hold zero or change sign, so its edits are confined to one side and stop at
  // a magnitude of 1e-15.
  switch (ScaleLogSign(Rec.ScaleType)) {
    case -1: lo = -1e15, hi = -1e-15; break;
    case 1: lo = 1e-15, hi = 1e15; break;
    default:
      if (Rec.BodeType == 3 || Rec.BodeType == 9) lo = -800, hi = 800;
  }
  if (MinEdit) {
    MinEdit->SetLimits(lo, hi);
    MinEdit->SetValue(Rec.Range.Min);
  }
  if (MaxEdit) {
    MaxEdit->SetLimits(lo, hi);
    MaxEdit->SetValue(Rec.Range.Max);
  }
}

void SetupLevelEdit(const TAxisRangeRec& Rec, const TRenderLevelRec& LevelRec, TYDNEdit* Edit) {
  if (!Edit) return;
  // The same test and the same limits of 800 as in SetupRangeEdits, so a level can be entered
  // wherever a range end can.
  const bool level = Rec.BodeType == 3 || Rec.BodeType == 9;
  Edit->SetLimits(level ? -800.0 : -1e15, level ? 800.0 : 1e15);
  Edit->SetValue(LevelRec.Level);
}

// Moves the level along when the range is shifted: level 10 with Delta -3 becomes 7. False tells
// the caller that nothing changed, either because Mode is not 1 or because Delta is zero.
bool ShiftLevelWithRange(TRenderLevelRec& LevelRec, TYDNEdit* Edit, double Delta) {
  if (LevelRec.Mode != 1 || Delta == 0.0) return false;
  LevelRec.Level += Delta;
  if (Edit) Edit->SetValue(LevelRec.Level);
  return true;
}

void SetupRangeEditSpins(const TAxisRangeRec& Rec, TYDNEdit* MinEdit, TYDNEdit* MaxEdit, TYDNEdit* ThirdEdit) {
  // These two Bode types spin logarithmically even when the scale itself is linear.
  const bool log = IsLogScaleType(Rec.ScaleType) || Rec.BodeType == 1 || Rec.BodeType == 7;
  for (TYDNEdit* e : {MinEdit, MaxEdit}) {
    if (!e) continue;
    if (log) {
      e->SetAA_Spin(sed_log);
      double m = GetRangeLogSpinMin(Rec.Range);
      if (IsConstRatioScaleType(Rec.ScaleType)) m += 1.0;
      e->SetAA_SpinLogMin(m);
    } else {
      e->SetAA_Spin(sed_lin);
      e->SetAA_SpinLinStep(GetRangeResolution(Rec.Range));
    }
  }
  // Copied from MaxEdit, so this must come after the loop; without a MaxEdit the third edit is
  // left alone.
  if (ThirdEdit && MaxEdit) {
    ThirdEdit->SetAA_Spin(MaxEdit->AA_Spin());
    ThirdEdit->SetAA_SpinLogMin(MaxEdit->AA_SpinLogMin());
    ThirdEdit->SetAA_SpinLinStep(MaxEdit->AA_SpinLinStep());
  }
}

void SetupRangeStepEdit(const TAxisRangeRec& Rec, TYDNEdit* StepEdit, QComboBox* StepCombo) {
  if (StepEdit) StepEdit->SetAA_Spin(sed_log);
  if (IsPlainLogScaleType(Rec.ScaleType) || IsIsoBandScaleType(Rec.ScaleType)) {
    if (!StepCombo) return;
    const int32_t kind = IsPlainLogScaleType(Rec.ScaleType) ? Rec.Step.LogStepKind : Rec.Step.IsoBandKind;
    const int index = StepCombo->findData(kind);
    const QSignalBlocker block(StepCombo);
    // A kind missing from the list selects the first entry, and an empty list selects none.
    StepCombo->setCurrentIndex(index >= 0 ? index : (StepCombo->count() > 0 ? 0 : -1));
    return;
  }
  if (!StepEdit) return;
  if (IsConstRatioScaleType(Rec.ScaleType)) {
    StepEdit->SetAA_Units(ut_SCI);
    // The ratio must exceed 1, because multiplying by 1 would not lead on to a next step; the
    // smallest spin step is raised by 1 for the same reason.
    StepEdit->SetLimits(1.0 + 1e-15, 1e15);
    StepEdit->SetAA_SpinLogMin(GetRangeLogSpinMin(Rec.RoundedRange) + 1.0);
    StepEdit->SetValue(Rec.Step.Ratio);
  } else {
    StepEdit->SetLimits(1e-15, 1e15);
    StepEdit->SetAA_SpinLogMin(GetRangeLogSpinMin(Rec.RoundedRange));
    StepEdit->SetValue(Rec.Step.LinStep);
  }
}

int32_t XRangeButtonMode(bool Shift, int32_t Button) {
  if (Button == 1) return Shift ? rm_MinShift : rm_Min;
  if (Button == 2) return Shift ? rm_MaxShift : rm_Max;
  return rm_Full;
}

int32_t ValueRangeButtonMode(int32_t ScaleType, int32_t BodeType, int32_t AnchorMode, bool Shift, int32_t Button) {
  // On an anchored axis the buttons for a single end act as if Shift were held: button 1 gives
  // rm_MinShift even without the key. The full-range buttons ignore both.
  const bool shift = Shift || AnchorMode != iam_Off;
  switch (Button) {
    case 1: return shift ? rm_MinShift : rm_Min;
    case 2: return shift ? rm_MaxShift : rm_Max;
    case -1: return DefaultFullRangeMode(ScaleType, BodeType);
    default: return rm_Full;
  }
}

std::string FormatDateSpanText(const TRange& R) {
  double days = std::fabs(R.Max - R.Min);
  // The cap of 1e9 days keeps the count of seconds, at most 8.64e13, well within 64 bits.
  const int64_t totalSeconds = static_cast<int64_t>(std::llround(std::min(days, 1e9) * 86400.0));
  int64_t s = totalSeconds;
  // Years count as 365 days and months as 30, whatever the calendar says. A span of 400.5 days
  // becomes "1y, 1m, 5d, 12h", while 364 days give "12m, 4d".
  const int64_t years = s / (365 * 86400);
  s -= years * 365 * 86400;
  const int64_t months = s / (30 * 86400);
  s -= months * 30 * 86400;
  const int64_t d = s / 86400, h = s % 86400 / 3600, mi = s % 3600 / 60, se = s % 60;
  std::string t;
  char buf[32];
  auto part = [&](int64_t v, const char* unit) {
    if (v == 0) return;
    std::snprintf(buf, sizeof buf, "%lld%s, ", static_cast<long long>(v), unit);
    t += buf;
  };
  part(years, "y");
  part(months, "m");
  part(d, "d");
  part(h, "h");
  part(mi, "min");
  part(se, "s");
  if (t.empty()) return "0s";
  // Cuts the comma and blank that follow the last part; the empty case has returned above, so
  // there are two characters to remove.
  t.resize(t.size() - 2);
  return t;
}

std::string FormatRangeSpanTextOpt(const TAxisRangeRec& Rec, bool WithOctaves) {
  if (!IsLogScaleType(Rec.ScaleType))
    return "Range = " + FormatValueWithUnit(Rec.Decimals, Rec.UnitType, Rec.Range.Max - Rec.Range.Min);
  std::string t = "Decades = " + FormatValueWithUnit(3, ut_SCI, RangeDecadesForScale(Rec.ScaleType, Rec.Range));
  if (WithOctaves)
    t += "\r\nOctaves = " + FormatValueWithUnit(3, ut_SCI, RangeOctavesForScale(Rec.ScaleType, Rec.Range));
  return t;
}

std::string FormatRangeSpanText(const TAxisRangeRec& Rec) {
  // Dates are handled first, as the general text would show their span as one number with a unit.
  if (IsDateScaleType(Rec.ScaleType)) return FormatDateSpanText(Rec.Range);
  return FormatRangeSpanTextOpt(Rec, true);
}

bool ReadRangeEdits(int32_t ScaleType, bool Shift, bool Quiet, const TYDNEdit* ChangedEdit, TYDNEdit* MinEdit,
                    TYDNEdit* MaxEdit, TRange& R) {
  if (!MinEdit || !MaxEdit) return false;
  const TRange old = R;
  // Entries are read into a copy, so R keeps the previous range until all checks have passed.
  TRange n = R;
  if (!MinEdit->TryGetValue(n.Min, Quiet) || !MaxEdit->TryGetValue(n.Max, Quiet)) return false;
  if (Shift) {
    const bool log = IsLogScaleType(ScaleType);
    TYDNEdit* partner = nullptr;
    double value = 0.0;
    if (ChangedEdit == MaxEdit) {
      // Shifting keeps the ratio on log scales and the distance on others. From 10 to 1000 on a
      // log axis, a new maximum of 5000 gives 5000 / 100 = 50 as minimum; from 10 to 30 on a
      // linear one, a maximum of 50 gives 30.
      n.Min = log ? n.Max / std::fabs(old.Max / old.Min) : n.Max - (old.Max - old.Min);
      partner = MinEdit, value = n.Min;
    } else if (ChangedEdit == MinEdit) {
      n.Max = log ? std::fabs(old.Max / old.Min) * n.Min : n.Min + (old.Max - old.Min);
      partner = MaxEdit, value = n.Max;
    }
    // The partner keeps its previous text when the value lies outside its limits.
    if (partner) {
      // Finiteness is tested separately because NaN compares false with both limits and would pass
      // them.
      if (!std::isfinite(value) || value < partner->AA_MinLimit() || value > partner->AA_MaxLimit()) {
        partner->SetError(value < partner->AA_MinLimit() ? 5 : 6, "", Quiet);
        return false;
      }
      partner->SetValue(value);
    }
    R = n;
    return true;
  }
  // Tested as a linear range even for log axes; the restriction to one sign comes from the limits
  // that SetupRangeEdits gives the edits.
  if (IsRangeValidForScale(n, st_Linear)) {
    R = n;
    return true;
  }
  // The message goes to the edit the user changed, or to the maximum if neither is named.
  TYDNEdit* at = ChangedEdit == MinEdit ? MinEdit : MaxEdit;
  at->SetError(7, "", Quiet);
  return false;
}

namespace {

// Day 0 of the date values: whole days count from here and the fraction is the time of day, so
// 1.25 is 31 December 1899, 06:00.
const QDate DateEpoch(1899, 12, 30);

// Floor, not truncation, keeps the time of day positive before day 0: -0.25 splits into day -1 and
// 0.75, which is 18:00 of the day before.
double datePart(double V) { return std::floor(V); }
double timePart(double V) { return V - std::floor(V); }
QDate toDate(double V) { return DateEpoch.addDays(static_cast<qint64>(datePart(V))); }
QTime toTime(double V) {
  // A time within half a millisecond of midnight rounds to 86400000; the remainder turns that into
  // 00:00, a valid time.
  return QTime(0, 0).addMSecs(static_cast<int>(std::llround(timePart(V) * 86400000.0) % 86400000));
}

// Shared steps of the date and time readers; Compose puts an edit's part into a value.
template <class Edit, class Compose, class Show>
bool readDateTimeRange(bool Shift, const Edit* Changed, Edit* MinEdit, Edit* MaxEdit, QLabel* StatusPane, TRange& R,
                       Compose compose, Show show) {
  const TRange old = R;
  auto fail = [&] {
    if (StatusPane) StatusPane->setText("Please check range");
    R = old;
    return false;
  };
  if (!MinEdit || !MaxEdit) return fail();
  double lo = 0, hi = 0;
  if (!compose(MinEdit, old.Min, lo) || !compose(MaxEdit, old.Max, hi)) return fail();
  TRange n{lo, hi};
  // Dates and times are both plain day counts here, so the span is kept by subtraction alone,
  // without a log case.
  if (Shift) {
    const double span = old.Max - old.Min;
    if (Changed == MaxEdit) {
      n.Min = n.Max - span;
      show(MinEdit, n.Min);
    } else if (Changed == MinEdit) {
      n.Max = n.Min + span;
      show(MaxEdit, n.Max);
    }
  }
  if (!IsRangeValidForScale(n, st_Date)) return fail();
  R = n;
  return true;
}

}  // namespace

bool ReadDateRangeEdits(bool Shift, const QDateEdit* ChangedEdit, QDateEdit* MinEdit, QDateEdit* MaxEdit,
                        QLabel* StatusPane, TRange& R) {
  // Only the day is replaced; the time of day of the old value stays. Picking day 45010 for an old
  // 45000.25 gives 45010.25.
  return readDateTimeRange(
      Shift, ChangedEdit, MinEdit, MaxEdit, StatusPane, R,
      [](QDateEdit* E, double Old, double& Out) {
        if (!E->date().isValid()) return false;
        Out = static_cast<double>(DateEpoch.daysTo(E->date())) + timePart(Old);
        return true;
      },
      [](QDateEdit* E, double V) {
        // Without the blocker, setting the partner would signal a change and start another read
        // from inside this one.
        const QSignalBlocker block(E);
        E->setDate(toDate(V));
      });
}

bool ReadTimeRangeEdits(bool Shift, const QTimeEdit* ChangedEdit, QTimeEdit* MinEdit, QTimeEdit* MaxEdit,
                        QLabel* StatusPane, TRange& R) {
  // Each end keeps its own day, but a shift may cross midnight: with 1.25 to 1.75, setting the
  // maximum to 06:00 gives 1.25 and moves the minimum to 0.75, which is 18:00 of the day before.
  return readDateTimeRange(
      Shift, ChangedEdit, MinEdit, MaxEdit, StatusPane, R,
      [](QTimeEdit* E, double Old, double& Out) {
        if (!E->time().isValid()) return false;
        Out = datePart(Old) + E->time().msecsSinceStartOfDay() / 86400000.0;
        return true;
      },
      [](QTimeEdit* E, double V) {
        const QSignalBlocker block(E);
        E->setTime(toTime(V));
      });
}

bool ReadIsoRatioEdit(const TAxisRangeRec& Rec, TYDNEdit* Edit, bool Quiet, TAxisIsoRec& Iso) {
  if (!Edit) return false;
  double v = 0.0;
  if (!Edit->TryGetValue(v, Quiet)) return false;
  // Writes only the ratio that belongs to the current pair of scales; the other three keep their
  // values for when the scales are switched.
  IsoRatioField(Iso, Rec.XScaleType, Rec.ScaleType) = v;
  return true;
}

}  // namespace kelo
