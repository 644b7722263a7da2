#pragma once
// Range modes and rounding of axis ranges: how an automatic range combines with
// the range shown before, the full-range modes of the value axes, and the outward
// rounding to whole steps of a linear step, a log step pattern, a constant ratio or
// a series of standard frequency bands. Pure functions on plain records.
#include <cstdint>
#include <string>

#include "graph/range/axis_records.h"

namespace kelo {

inline constexpr TRange EmptyRange{0.0, 0.0};

std::string RangeModeName(int32_t Mode);          // "Full" .. "Full-fixed decades"; else empty
std::string AxisRoundingModeName(int32_t Mode);   // "Auto", "Headroom", "On value"; else empty
std::string AxisStepKindName(int32_t Kind);       // "1, 2, 3, ..." .. "Octave 1/24"; else empty
int32_t IsoKindToSeries(int32_t Kind);            // kinds 4..8 -> band series 0..4; others 0

// Range modes 1..8 combine Old with New; the other modes leave New as it is.
void ApplyRangeMode(int32_t Mode, int32_t ScaleType, const TRange& Old, TRange& New);
// The mode of a value axis' full button.
int32_t DefaultFullRangeMode(int32_t ScaleType, int32_t BodeType);
// Modes 9, 10, 11; nothing at all when Rec.Range is not valid.
void ApplyFullRangeMode(int32_t Mode, const TAxisRangeRec& Rec, TRange& Out, double& Step);
// Mode 12: the end far from zero stays, the other lies Decades decades away.
void ApplyFixedDecadesRange(int32_t ScaleType, TRange& R, double Decades);

// Building blocks
void ChooseLinearStep(int32_t RoundingMode, int32_t UnitType, double& Step, double FixedStep, double Span);
void ChooseNonLinearStep(int32_t ScaleType, double& Ratio, int32_t& Kind, double Decades);
void RoundRangeToStep(TRange& R, double Step);
void RoundUpToStep(double& V, double Step);
void RoundZeroBasedRange(TRange& R, double Step);
void MakeSymmetricRange(TRange& R);
// Direction +1 rounds up, -1 down; on values below zero the direction is reversed
// (the magnitude is rounded), other directions give 0.
double RoundLogValue(int32_t Kind, int32_t Direction, double V);
double RoundIsoBandValue(int32_t Kind, int32_t Direction, double V);
double RoundRatioValue(int32_t Direction, double V, double Ratio);
// Raises EYDSystem(29) when the step is not usable for the scale type.
void RoundNonLinearRangeValues(int32_t ScaleType, int32_t Kind, TRange& R, double Ratio);

void RoundLinearRange(const TAxisRangeRec& Rec, TRange& Out, double& LinStep);
// Mode rm_FullFixedDecades lets Rec.FixedDecades choose the automatic step.
void RoundNonLinearRange(const TAxisRangeRec& Rec, TRange& Out, double& Ratio, int32_t& Kind, int32_t Mode);
// Rec.RoundedRange and the chosen step (into Rec.Step) from Rec.Range.
void AutoRoundAxisRange(TAxisRangeRec& Rec);

// The scale type for automatic ranging over data in R. A logarithmic type keeps
// its sign while any value has that sign (the range is then fitted to that
// side); only data without a value of its sign turn it into its twin of the
// other sign. True when S was switched; false for other types and for a range
// that is not usable.
bool AdaptLogScaleToData(const TRange& R, int32_t& S);

// A range whose ends coincide becomes a usable one: 7 -> (0, 10), -2.2 -> (-2.5, 0),
// 0 -> (-1, 1). Other ranges stay.
void ExpandDegenerateRange(TRange& R);
// Cuts the overhang of the tick range R over the visible range L to less than two steps.
void TrimRangeToWholeSteps(const TRange& L, TRange& R, double Step);

double RangeDecadesForScale(int32_t ScaleType, const TRange& R);
double RangeOctavesForScale(int32_t ScaleType, const TRange& R);

}  // namespace kelo
