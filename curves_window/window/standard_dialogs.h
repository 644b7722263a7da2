#pragma once
// The calculation dialogs a curves window opens for the processing kinds of
// this folder: resampling and smoothing (6, 21, 22), Fourier (8),
// normalization (18) and the formulas (2, 3, 15).
namespace kelo {

void RegisterStandardCurvesDialogs();

}  // namespace kelo
