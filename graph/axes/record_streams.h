#pragma once
// Stream forms of the small records that axes, curve lists, contour and balloon
// windows write through shared routines: range lists and histories, per-display-
// type tables in Bode order, flag sets, contour top rules and a few window
// records whose stored order differs from their memory order. Each routine
// writes (or reads) exactly one version block.
#include <array>
#include <cstdint>

#include "foundation/core/types.h"
#include "graph/contour/contour_levels.h"

namespace kelo {

class TQStreamer;

constexpr int32_t DisplayTypeCount = 10;
// Per-display-type tables are stored in this order of display types (Real,
// Imaginary, Amplitude, Amplitude log, Phase, Level dB, then the combined types).
constexpr std::array<int32_t, DisplayTypeCount> BodeStoreOrder{0, 4, 1, 2, 5, 3, 6, 7, 8, 9};

// Ten ranges: the history of one axis, or one range per display type.
using TRangeList10 = std::array<TRange, 10>;
// Ten histories of ten entries, indexed [display type][entry].
using TRangeHistoryTable = std::array<TRangeList10, DisplayTypeCount>;
using TDisplayTypeInts = std::array<int32_t, DisplayTypeCount>;

// Counted list (block v1): int32 count (10), then count pairs. The reader
// clears all ten, clamps the count to 0..10 and reads that many.
void WriteCountedRangeList(const TRangeList10& List, TQStreamer& Streamer);
void ReadCountedRangeList(TQStreamer& Streamer, TRangeList10& List);

// Ten pairs (block v2). A v1 block whose third pair has Min 0 and whose fifth
// pair spans more than 90 is in the old display-type order and is put right.
void WriteRangeHistory(const TRangeList10& List, TQStreamer& Streamer);
void ReadRangeHistory(TQStreamer& Streamer, TRangeList10& List);

// Block v1: int32 count (10), then count range lists, the j-th holding entry j
// of every display type. The reader clears all, clamps the count to 0..10.
void WriteRangeHistoryTable(const TRangeHistoryTable& Table, TQStreamer& Streamer);
void ReadRangeHistoryTable(TQStreamer& Streamer, TRangeHistoryTable& Table);

// The ten axis types of a value axis (block v1, int32 in Bode order).
void WriteValueAxisModes(const TDisplayTypeInts& Types, TQStreamer& Streamer);
void ReadValueAxisModes(TQStreamer& Streamer, TDisplayTypeInts& Types);

// Flag sets, bit i = flag i (block v1: int32 count, one byte per flag). The
// reader starts empty; a set stored with another count is skipped.
void WriteFlagSet(uint32_t Flags, int32_t Count, TQStreamer& Streamer);
void ReadFlagSet(TQStreamer& Streamer, int32_t Count, uint32_t& Flags);
void WriteFlagSet8(uint8_t Flags, TQStreamer& Streamer);
void ReadFlagSet8(TQStreamer& Streamer, uint8_t& Flags);
void WriteFlagSet3(uint8_t Flags, TQStreamer& Streamer);
void ReadFlagSet3(TQStreamer& Streamer, uint8_t& Flags);

// The top of the contour levels per display type (TContourTopRule).
using TContourTopRules = std::array<TContourTopRule, DisplayTypeCount>;
void WriteContourTopRules(const TContourTopRules& Rules, TQStreamer& Streamer);
void ReadContourTopRules(TQStreamer& Streamer, TContourTopRules& Rules);

// View settings of contour and balloon windows: the Rms and acoustic-power
// read-outs. Declared in their meaning's order; stored with the octave fraction
// before the constant width and the x range type after both.
struct TViewSettingsRec {
  bool YIntegration = false;     // Rms over a y range, for every x
  int32_t YRangeType = 0;        // 0 full, 1 front, 2 rear, 3 as displayed, 4 as specified
  double YRangeWidth = 30.0;     // of type 4
  bool XIntegration = false;     // Rms over an x range, for every y
  int32_t XRangeType = 1;        // 0 constant width, 1 a fraction of an octave
  double XRangeWidth = 1000.0;   // of type 0
  double XOctaveFraction = 3.0;  // n of a 1/n octave (type 1)
  bool PowerOn = false;          // acoustic power
  bool PowerAdjust = false;      // adjusted to the SPL of a point source
  friend bool operator==(const TViewSettingsRec&, const TViewSettingsRec&) = default;
};
void WriteViewSettingsRec(const TViewSettingsRec& Rec, TQStreamer& Streamer);
void ReadViewSettingsRec(TQStreamer& Streamer, TViewSettingsRec& Rec);
// The record inside an older contour-window block, read from the open window
// block (no block of its own); which fields are there depends on the content
// version the window block stores ahead of it.
void ReadOldViewSettingsRec(TQStreamer& Streamer, TViewSettingsRec& Rec, int32_t ContentVersion);

// Parameters of balloon data.
struct TBallonDataRec {
  int32_t A = 0;
  int32_t B = 0;
  double C = 0.0;
  double D = 0.0;
  bool E = false;
  double F = 0.0;
  double G = 0.0;
  double H = 0.0;
  double I = 0.0;
  double J = 0.0;
  double K = 0.0;
  friend bool operator==(const TBallonDataRec&, const TBallonDataRec&) = default;
};
void WriteBallonDataRec(const TBallonDataRec& Rec, TQStreamer& Streamer);
void ReadBallonDataRec(TQStreamer& Streamer, TBallonDataRec& Rec);

// A direction of a balloon; active when any component is not zero.
struct TBallonVectorRec {
  T3Vector V;
  bool Active = false;
  friend bool operator==(const TBallonVectorRec&, const TBallonVectorRec&) = default;
};
void WriteBallonVectorRec(const TBallonVectorRec& Rec, TQStreamer& Streamer);
void ReadBallonVectorRec(TQStreamer& Streamer, TBallonVectorRec& Rec);

struct TBallonWindowRec {
  double A = 0.0;
  double B = 0.0;
  double C = 0.0;
  int32_t D = 0;
  friend bool operator==(const TBallonWindowRec&, const TBallonWindowRec&) = default;
};
void WriteBallonWindowRec(const TBallonWindowRec& Rec, TQStreamer& Streamer);
void ReadBallonWindowRec(TQStreamer& Streamer, TBallonWindowRec& Rec);

}  // namespace kelo
