/*
 * Copies the processing records of the windows field by field into the records of the curve
 * engines, and turns the name lookup for reference modes into a function that returns its text. No
 * values are converted or checked here, so a new engine field stays at its default until a line
 * for it is added.
 */
#include "proc_core/core/proc_records.h"

#include "app/names/names.h"

namespace kelo {

TResamplingRec ToResamplingRec(const TWekResamplingParamRec& R) {
  TResamplingRec r;
  r.AbscType = R.ResamplingAbscType;
  r.LinSpecType = R.ResamplingLinSpecType;
  r.NumPoints_Lin = R.ResamplingNumPoints_Lin;
  r.Interval_Lin = R.ResamplingInterval_Lin;
  r.Zero_Lin = R.ResamplingZero_Lin;
  r.LogSpecType = R.ResamplingLogSpecType;
  r.NumPoints_Log = R.ResamplingNumPoints_Log;
  r.PtsPerOct_Log = R.ResamplingPtsPerOct_Log;
  r.IsoBarType = R.ResamplingIsoBarType;
  r.Zero_Log = R.ResamplingZero_Log;
  r.LigSpecType = R.ResamplingLigSpecType;
  r.NumPoints_Lig = R.ResamplingNumPoints_Lig;
  r.Interval_Lig = R.ResamplingInterval_Lig;
  r.PtsPerOct_Lig = R.ResamplingPtsPerOct_Lig;
  r.Zero_Lig = R.ResamplingZero_Lig;
  r.Shift_Lig = R.ResamplingShift_Lig;
  r.Stretch_Lig = R.ResamplingStretch_Lig;
  r.RangeJustified = R.ResamplingRangeJustified;
  return r;
}

TSmoothingRec ToSmoothingRec(const TWekSmoothingParamRec& R) {
  TSmoothingRec r;
  r.SmoothingType = R.SmoothingType;
  r.Lin_Band = R.SmoothingLin_Band;
  r.Log_Oct = R.SmoothingLog_Oct;
  // Not a plain copy of a like-named field: smoothing without phase unwrapping is what the engine
  // takes as complex smoothing.
  r.DoComplex = R.SmoothingNoPhaseUnwrap;
  return r;
}

TSamSmoRec ToSamSmoRec(const TWekSamSmoParamRec& R) {
  TSamSmoRec r;
  r.Sam_N = R.LogSamSmo_Sam_N;
  r.Sam_Zero = R.LogSamSmo_Sam_Zero;
  r.Smo_Oct = R.LogSamSmo_Smo_Oct;
  r.Sam_RangeJustified = R.LogSamSmo_Sam_RangeJustified;
  return r;
}

// The lookup writes into a string that starts empty, so a mode for which it writes nothing gives
// "".
std::string GetNormRefModeName(int32_t Mode) {
  std::string text;
  GetNormTargetName(Mode, text);
  return text;
}

}  // namespace kelo
