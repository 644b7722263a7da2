#pragma once
// The processing records of the document windows as the curve engines take
// them, and the few record helpers the windows and threads share.
#include <cstdint>
#include <string>

#include "app/docwin/winblock.h"
#include "curvedata/processing/resampling_params.h"

namespace kelo {

TResamplingRec ToResamplingRec(const TWekResamplingParamRec& Rec);
TSmoothingRec ToSmoothingRec(const TWekSmoothingParamRec& Rec);
TSamSmoRec ToSamSmoRec(const TWekSamSmoParamRec& Rec);

// "To x-axis" .. "To global mean value" (reference modes 0 .. 9); "" outside.
std::string GetNormRefModeName(int32_t Mode);

}  // namespace kelo
