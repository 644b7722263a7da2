#pragma once
// The nine scaling values "Scaling Data" edits on a set of curves, the
// comparison that finds values differing between curves, and writing values
// back while leaving the undetermined ones alone.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"

namespace kelo {

class TCurveDataGraph;

enum : int32_t {
  sf_LevelRef = 0,
  sf_DBLevel,
  sf_Factor,
  sf_DCOffset,
  sf_PhaseT,
  sf_PhaseX,
  sf_PhasePhi,
  sf_XShift,
  sf_XStretch,
  sf_Count
};

using TScalingFieldFlags = std::array<bool, sf_Count>;

double GetScalingField(const TCurveScalingRec& Rec, int32_t Field);
void SetScalingField(TCurveScalingRec& Rec, int32_t Field, double Value);

// Fields whose value differs from the first record in any other record.
TScalingFieldFlags DifferingScalingFields(const std::vector<const TCurveScalingRec*>& Recs);

// Every curve takes each field of Working whose Skip flag is off; the Active
// flags are recomputed. A level reference that is not > 0 becomes 1.
void ApplyScalingFields(const std::vector<TCurveDataGraph*>& Curves, TCurveScalingRec Working,
                        const TScalingFieldFlags& Skip);

// Factor * 10^(dB/10) for the power-like level types, Factor * 10^(dB/20) else.
double TotalAmplification(int32_t LevelType, double Factor, double DBLevel);
std::string TotalAmplificationText(int32_t LevelType, double Factor, double DBLevel);
std::string AmplificationHint(int32_t LevelType);

}  // namespace kelo
