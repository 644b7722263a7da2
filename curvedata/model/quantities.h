#pragma once
// Conversion of one stored curve value into a display quantity, and the name
// tables of the processing routines.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Quantity: the display types bt_Real .. bt_LeveldB_Phase (0..9). Levels are
// 20 log10 (10 log10 for power levels) minus LevelOffset; -400 dB (-200 for
// power levels) stands for no level. For a real value only V.Re is used.
void ValueToQuantity(bool IsComplex, bool IsPowerLevel, int32_t Quantity, double LevelOffset,
                     const TComplex& V, TComplex& R);
// For values held as (magnitude, phase in degrees). With IsPolar false V is a real value.
void PolarValueToQuantity(bool IsPolar, bool IsPowerLevel, int32_t Quantity, double LevelOffset,
                          bool KeepContinuous, const TComplex& V, TComplex& R);

inline constexpr int32_t ProcessingNameCount = 10;
inline constexpr int32_t SmoothingTypeNameCount = 4;
inline constexpr int32_t StatisticNameCount = 5;
inline constexpr int32_t TestFunctionNameCount = 11;

inline constexpr const char* ProcessingNames[ProcessingNameCount] = {
    "Fourier",          "ETC",           "Hilbert",        "Decay Spectrum", "Group delay",
    "Continuous phase", "Windowed part", "Combine points", "Resampling",     "Smoothing"};
inline constexpr const char* SmoothingTypeNames[SmoothingTypeNameCount] = {"linear", "logarithmic",
                                                                           "ArSinh", "polynomial"};
inline constexpr const char* StatisticNames[StatisticNameCount] = {
    "Mean value", "Std deviation", "Minimum", "Maximum", "Close to mean"};
inline constexpr const char* TestFunctionNames[TestFunctionNameCount] = {
    "LP   Kupfmueller", "LP   2nd order",   "HP  2nd order", "AP   2nd order",
    "Time rect",        "Time sin(wo*t)",   "Time cos(wo*t)", "Time  exp(-t*wo)",
    "Rad piston",       "Rad piston2",      "Time rect sym"};

}  // namespace kelo
