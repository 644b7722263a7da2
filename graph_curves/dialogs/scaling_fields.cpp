/*
 * Treats the scaling record as an indexed table, so that comparing curves and copying values run
 * as loops over field numbers. One switch turns a number into a pointer to the member, and the
 * read and write helpers both go through it. A caller gets the flags of differing fields first and
 * can pass them on as the skip list, which keeps those values separate per curve. The
 * amplification functions work on plain numbers.
 */
#include "graph_curves/dialogs/scaling_fields.h"

#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "foundation/text/units.h"

namespace kelo {

namespace {

// Gives null for sf_Count and other unknown numbers, which the callers turn into a read of 0.0 or
// a write that does nothing.
double* FieldPtr(TCurveScalingRec& R, int32_t Field) {
  switch (Field) {
    case sf_LevelRef: return &R.LevelRef;
    case sf_DBLevel: return &R.Amplification.GainDB;
    case sf_Factor: return &R.Amplification.Factor;
    case sf_DCOffset: return &R.Amplification.Offset;
    case sf_PhaseT: return &R.PhaseCorrection.Delay;
    case sf_PhaseX: return &R.PhaseCorrection.Distance;
    case sf_PhasePhi: return &R.PhaseCorrection.PhaseOffset;
    case sf_XShift: return &R.XScaling.Shift;
    case sf_XStretch: return &R.XScaling.Stretch;
    default: return nullptr;
  }
}

bool PowerLike(int32_t LevelType) {
  return LevelType == dbl_Power || LevelType == dbl_SoundPower || LevelType == dbl_Impedance10 ||
         LevelType == dbl_Intensity1m;
}

}  // namespace

// The const_cast only lets reading share the switch; the record is not written.
double GetScalingField(const TCurveScalingRec& Rec, int32_t Field) {
  const double* P = FieldPtr(const_cast<TCurveScalingRec&>(Rec), Field);
  return P ? *P : 0.0;
}

void SetScalingField(TCurveScalingRec& Rec, int32_t Field, double Value) {
  if (double* P = FieldPtr(Rec, Field)) *P = Value;
}

TScalingFieldFlags DifferingScalingFields(const std::vector<const TCurveScalingRec*>& Recs) {
  TScalingFieldFlags D{};
  // Fewer than two records leave the flags all false. The comparison is exact, without a
  // tolerance.
  for (size_t i = 1; i < Recs.size(); ++i)
    for (int32_t f = 0; f < sf_Count; ++f)
      if (GetScalingField(*Recs[i], f) != GetScalingField(*Recs[0], f)) D[f] = true;
  return D;
}

void ApplyScalingFields(const std::vector<TCurveDataGraph*>& Curves, TCurveScalingRec Working,
                        const TScalingFieldFlags& Skip) {
  // Written as a negated test so that NaN is replaced too.
  if (!(Working.LevelRef > 0.0)) Working.LevelRef = 1.0;
  for (TCurveDataGraph* C : Curves) {
    for (int32_t f = 0; f < sf_Count; ++f)
      if (!Skip[f]) SetScalingField(C->Scaling, f, GetScalingField(Working, f));
    UpdateCurveLevelActive(C->Scaling);
  }
}

double TotalAmplification(int32_t LevelType, double Factor, double DBLevel) {
  // With factor 2 and 3 dB, a power type gives 2 * 10^0.3, about 4, the others 2 * 10^0.15, about
  // 2.8.
  return Factor * std::pow(10.0, DBLevel / (PowerLike(LevelType) ? 10.0 : 20.0));
}

std::string TotalAmplificationText(int32_t LevelType, double Factor, double DBLevel) {
  return "Total amplification = " + FormatValueWithUnit(3, ut_SCI, TotalAmplification(LevelType, Factor, DBLevel));
}

std::string AmplificationHint(int32_t LevelType) {
  switch (LevelType) {
    case dbl_Power:
    case dbl_SoundPower:
    case dbl_Intensity1m: return "Ampl = Factor*10^(dB_power/10), 0dB=1, 3dB=2, 6dB=4";
    case dbl_Impedance10: return "Ampl = Factor*10^(dB_impedance/10), 0dB=1, 3dB=2, 6dB=4";
    case dbl_Impedance20: return "Ampl = Factor*10^(dB_impedance/20), 0dB=1, 6dB=2, 12dB=4";
    default: return "Ampl = Factor*10^(dB_potential/20), 0dB=1, 6dB=2, 12dB=4";
  }
}

}  // namespace kelo
