#pragma once
// The tick engine of the graph axes: which values of an axis get a grid line or a
// tick mark, at which pixel, on which grid level, and whether they carry a label.
// Collectors fill caller-owned arrays; a full array stops the pass and raises the
// grid error. Pure functions apart from the log mantissa table.
#include <array>
#include <cstdint>
#include <vector>

#include "graph/range/axis_records.h"

namespace kelo {

constexpr int32_t TickCapacity = 210;  // ticks per axis and pass
constexpr int32_t MaxTickMultiplier = 10000;

// Tick arrays of one pass. Values sets the capacity; every other array is filled
// only when it holds at least as many entries (leave it empty when not needed).
// Levels take grid levels, or the mantissa classes of log ticks; Indices the
// mantissa indexes of log ticks.
struct TTickArrays {
  TZahlVector Values;
  TIntegerVector Pixels;
  TZahlVector Offsets;  // pixel offset from the start of the axis, before rounding
  TIntegerVector Levels;
  TIntegerVector Indices;
  static TTickArrays Make(int32_t Capacity, bool WithPixels = true, bool WithOffsets = true,
                          bool WithLevels = true, bool WithIndices = true);
};

// Log mantissas 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, 10 with their classes:
// 0 decades, 1 the values 2 and 5, 2 the other whole mantissas, 3 the half values.
struct TLogMantissa {
  double Mantissa;
  double Log10;
  int32_t Class;
};
constexpr int32_t LogMantissaCount = 14;
const std::array<TLogMantissa, LogMantissaCount>& LogMantissaTable();

// Orientation 0 counts the offset from Lo, 1 from Hi; (-) log scales the other way
// round. True when the pixel lies in [Lo, Hi]; other orientations leave Pixel as it is.
bool TickPixel(int32_t ScaleType, int32_t Orientation, double Lo, double Hi, double Offset, int32_t& Pixel);

// Scale types 0, 8, 9, 10, 11 (and the candidates of type 2); fills Values, Pixels, Offsets.
void CollectLinearTicks(int32_t ScaleType, const TRange& Range, const TRange& TickRange, double Step, double Lo,
                        double Hi, int32_t Orientation, TTickArrays& A, int32_t& Count, bool& GridError);
// Scale types 4, 5; fills Values, Pixels, Offsets.
void CollectRatioTicks(int32_t ScaleType, const TRange& Range, const TRange& TickRange, double Ratio, double Lo,
                       double Hi, int32_t Orientation, TTickArrays& A, int32_t& Count, bool& GridError);
// Scale type 12 (day numbers); fills Values, Pixels, Levels (grid levels).
void CollectDateTicks(const TRange& Range, int32_t Orientation, double Lo, double Hi, TTickArrays& A,
                      int32_t& Count, bool& GridError);

// Scales a range close to zero so that its end nearer to zero has a magnitude of at least 1.
void NormalizeLogRange(const TRange& Range, TRange& Scaled, double& Scale);
void PrepareLogRange(int32_t ScaleType, const TRange& Range, TRange& LogRange, int32_t& Decades, double& Scale);
// Scale types 1, 3; fills Values, Pixels, Levels (classes), Indices, Offsets.
void CollectLogTicks(int32_t ScaleType, int32_t LogStepKind, const TRange& LogRange, int32_t Decades, double Lo,
                     double Hi, int32_t Orientation, TTickArrays& A, int32_t& Count, bool& GridError);
int32_t ChooseLogDensity(bool Dynamic, const TRange& LogRange, double PixelSpan, double LabelSize, int32_t Decades);
void LogTickVisibility(int32_t Density, int32_t Class, int32_t MantissaIndex, bool& ShowLabel, bool& ShowTick,
                       int32_t Decades);
bool IsMantissaIncluded(int32_t LogStepKind, int32_t MantissaIndex);
int32_t MantissaClassToGridLevel(int32_t Class);

// Every second step (the even multiples) is a main line.
int32_t LinearTickLevel(double Value, double Step);
// Every second power of the ratio (1, Ratio^2, Ratio^-2, ...) is a main line.
int32_t RatioTickLevel(double Value, double Ratio);

// The value of a second axis at a pixel offset of the first (value-axis pairs).
struct TAxisOffsetMapping {
  int32_t ScaleType = st_Linear;
  TRange Range;
  TRange LogRange;           // natural logarithms of the normalised ends (log types)
  double Scale = 1.0;        // normalisation of log ranges
  double PixelsPerUnit = 0;  // pixels per measured unit of the second axis
  double PixelSpan = 0;
  double A = 0, Factor = 1, LigCenter = 0;  // ArSinh
  bool FlipOffset = false;   // exactly one of the two axes is a (-) log type
  bool Valid = false;
};
void PrepareAxisMapping(int32_t FirstScaleType, int32_t ScaleType, const TRange& Range, double PixelSpan,
                        double LigCenter, double LinLogWidth, TAxisOffsetMapping& Map);
double AxisValueAtOffset(const TAxisOffsetMapping& Map, double Offset);

int32_t TwoThirds(int32_t N);          // MulDiv(2, N, 3)
bool IsTickGridStyle(int32_t GridStyle);  // 1 "Outside + ticks", 3 "Inside + ticks"

// One tick of an axis pass, for the graph's grid adders.
struct TAxisTick {
  int32_t Pixel = 0;
  double Value = 0;
  int32_t Level = glt_Main;
  bool Label = false;
  bool TextOnly = false;   // a free label on the labels row, no grid line (iso bands)
  int32_t Decimals = -1;   // label decimals for this tick; -1: those of the range record
};

// The tick pass of one axis: the family of Rec.ScaleType chooses the collector.
// Lo, Hi and Orientation as for TickPixel. Nothing when Rec.Range is not valid for
// its scale type. LinLogWidth is the lin-log width of the ArSinh scale (<= 0: 1).
void BuildAxisTicks(const TAxisRangeRec& Rec, double Lo, double Hi, int32_t Orientation, double LinLogWidth,
                    std::vector<TAxisTick>& Ticks, bool& GridError, int32_t Capacity = TickCapacity);

}  // namespace kelo
