#pragma once
// Stream forms of the axis step and fixed-ratio records and of the axis blocks
// (base, x, contour y and value axis). The axes keep these records as plain
// fields; the blocks are written by the axis classes through these routines.
// Readers accept every older block version; the conversions of old files that
// depend on the layout style's legacy values are separate steps.
#include <array>
#include <cstdint>
#include <string>

#include "curvedata/model/vocabulary.h"
#include "graph/axes/record_streams.h"
#include "graph/range/axis_records.h"

namespace kelo {

class TQStreamer;
class TCurveDataListGraph;

using TAxisStepRecs = std::array<TAxisStepRec, DisplayTypeCount>;
using TAxisIsoRecs = std::array<TAxisIsoRec, DisplayTypeCount>;
using TAxisLogEndsList = std::array<TAxisLogEnds, DisplayTypeCount>;

// Step record (block v2): LinStep, LogStepKind, IsoBandKind, 4 reserved,
// RoundingMode, Ratio (from v2).
void WriteStepRec(const TAxisStepRec& Rec, TQStreamer& Streamer);
void ReadStepRec(TQStreamer& Streamer, TAxisStepRec& Rec);
// Iso record (block v1): 1 reserved, AnchorMode, the four ratios.
void WriteIsoRec(const TAxisIsoRec& Rec, TQStreamer& Streamer);
void ReadIsoRec(TQStreamer& Streamer, TAxisIsoRec& Rec);
// Ten iso records in Bode order (block v1).
void WriteIsoRecs(const TAxisIsoRecs& Recs, TQStreamer& Streamer);
void ReadIsoRecs(TQStreamer& Streamer, TAxisIsoRecs& Recs);
// The ten step records of a value axis: a v1 block of the linear steps, then a
// v3 block of the rounding modes (none for the two Amplitude log types), the
// log-step and iso-band kinds (from v2) and the ratios (from v3).
void WriteValueAxisRec(const TAxisStepRecs& Steps, TQStreamer& Streamer);
void ReadValueAxisRec(TQStreamer& Streamer, TAxisStepRecs& Steps);

// ---- axis blocks ----

// The base block every axis writes first (v6). The legacy fields repeat the
// layout style's legend format and grid style for older program versions.
struct TAxisBaseStoredRec {
  int32_t GraphKind = 0;
  int32_t AngleSpanMode = 0;
  int32_t ScaleType = st_Linear;
  bool ShiftRange = false;
  double LigCenter = 0.0;
  int32_t LegacyDecimals = 3;
  int32_t LegacyUnitType = 0;
  int32_t LegacyGridStyle = 0;
  std::string LegacyLegendText;
};
constexpr int32_t AxisBaseBlockVersion = 6;
void WriteAxisBaseBlock(const TAxisBaseStoredRec& Rec, TQStreamer& Streamer);
// Answers the stored version. Below 5 the scale type is taken from the old log
// flag (0 Linear, 1 Logarithmic (+)); the caller moves the legacy fields into
// the layout style (unit type and text below 5, decimals and grid style up to 2).
int32_t ReadAxisBaseBlock(TQStreamer& Streamer, TAxisBaseStoredRec& Rec);

// The range model of the x axis and of the contour y axis.
struct TXAxisStoredRec {
  TAxisStepRec Step;
  TRange LinRange;
  TRangeList10 LinHistory{};
  TAxisLogEnds LogEnds;
  TRangeList10 LogHistory{};
};
constexpr int32_t XAxisBlockVersion = 5;
void WriteXAxisBlock(const TXAxisStoredRec& Rec, TQStreamer& Streamer);
// Answers the stored version; fields a block does not hold keep their values.
int32_t ReadXAxisBlock(TQStreamer& Streamer, TXAxisStoredRec& Rec);
// After a block older than 5: a logarithmic x axis of a file whose layout
// style carried the old octave option (OldXAxisType 1..5) becomes an iso-band
// axis with the matching band kind.
void ConvertOldXAxisScale(int32_t StoredVersion, bool LegacyPresent, int32_t OldXAxisType, int32_t& ScaleType,
                          TAxisStepRec& Step);

// The contour y axis: the x axis' fields, then its iso record (from v5).
void WriteYAxisBlock(const TXAxisStoredRec& Rec, const TAxisIsoRec& Iso, TQStreamer& Streamer);
int32_t ReadYAxisBlock(TQStreamer& Streamer, TXAxisStoredRec& Rec, TAxisIsoRec& Iso);

// The range model of a value axis, one entry per display type.
struct TValueAxisStoredRec {
  int32_t DisplayType = 0;
  TAxisStepRecs Steps{};
  TRangeList10 LinRanges{};
  TRangeHistoryTable LinHistories{};
  TDisplayTypeInts AxisTypes{};
  TAxisLogEndsList LogEnds{};
  TRangeHistoryTable LogHistories{};
  TAxisIsoRecs Isos{};
};
// What an old file needs to be read right.
struct TValueAxisReadContext {
  bool Polar = false;         // the axis belongs to a polar graph
  bool LegacyPresent = false; // the layout style was read from an old block
  int32_t OldZMode = 0;
  double OldRangeValue = 0.0;
};
constexpr int32_t ValueAxisBlockVersion = 8;
void WriteValueAxisBlock(const TValueAxisStoredRec& Rec, TQStreamer& Streamer);
// Reads the block and converts what old versions stored differently.
int32_t ReadValueAxisBlock(TQStreamer& Streamer, const TValueAxisReadContext& Context, TValueAxisStoredRec& Rec);

// The left and right value axes of a curves graph: the left axis' base and
// value-axis blocks, then a v1 block holding the right axis' two blocks.
struct TValueAxisSideRec {
  TAxisBaseStoredRec Base;
  TValueAxisStoredRec Axis;
};
void WriteValueAxisPair(const TValueAxisSideRec& Left, const TValueAxisSideRec& Right, TQStreamer& Streamer);
// Each axis block is converted as ReadValueAxisBlock does.
void ReadValueAxisPair(TQStreamer& Streamer, const TValueAxisReadContext& Context, TValueAxisSideRec& Left,
                       TValueAxisSideRec& Right);

// The two curve lists of a curves graph (block v2: the left list, then the
// right one; v1 blocks hold 4 reserved bytes between them).
void WriteCurveListPair(const TCurveDataListGraph& Left, const TCurveDataListGraph& Right, TQStreamer& Streamer);
void ReadCurveListPair(TQStreamer& Streamer, bool KeepIds, TCurveDataListGraph& Left, TCurveDataListGraph& Right);

}  // namespace kelo
