#pragma once
// The stored settings of a document window: the parameter records its
// calculation dialogs edit, and the window's versioned block in project and
// form files with all its sub-blocks. Plain C++.
//
// Every reader takes a field only from the block versions that carry it and
// keeps the current value otherwise; stored codes outside their range keep the
// current value too. Damaged data raises the file-reading error.
#include <array>
#include <cstdint>
#include <string>

#include "app/prefs/procparams.h"
#include "foundation/core/types.h"

namespace kelo {

class TQStreamer;

struct TWekCombineParamRec {
  int32_t CombineMode = 0;       // 0 intersection, 1 union
  int32_t CombineReserved = 0;   // carried by the block only
  bool PhaseConstraint = false;
  int32_t MakeComplexMode = 0;   // 0 first real, second imaginary; 1 amplitude and phase in degree
  bool MakeComplexConjugate = false;
  int32_t MakeScalarMode = 0;    // same two values
  bool MakeScalarConjugate = false;
  friend bool operator==(const TWekCombineParamRec&, const TWekCombineParamRec&) = default;
};

struct TWekSplicingParamRec {
  int32_t SplicingType = 2;
  int32_t Equalizing = 1;  // amplitude and phase
  double SplicePoint = 0.0;
  friend bool operator==(const TWekSplicingParamRec&, const TWekSplicingParamRec&) = default;
};

struct TWekFormulaParamOrdiRec {
  int32_t Kind = 6;
  TDataKindRec DataKind{0, 0, 1.0};
  std::string Formula;
  friend bool operator==(const TWekFormulaParamOrdiRec&, const TWekFormulaParamOrdiRec&) = default;
};

struct TWekNormParamRec {
  int32_t Component = 6;  // a display type of values
  int32_t CalcType = 0;   // 0 normalizing, 1 weighting
  int32_t Target = 0;     // 0 .. 9
  double RefValue1 = 0.0;
  double RefValue2 = 0.0;
  int64_t RefCurveStamp = 0;
  friend bool operator==(const TWekNormParamRec&, const TWekNormParamRec&) = default;
};

// Result flags of the trend analysis.
enum : uint8_t {
  tf_MeanValue = 1 << 0,
  tf_StdDeviation = 1 << 1,
  tf_MinimumCurve = 1 << 2,
  tf_MaximumCurve = 1 << 3,
  tf_CloseToMean = 1 << 4,
};
struct TWekTrendParamRec {
  uint8_t Flags = tf_MeanValue | tf_StdDeviation | tf_MinimumCurve | tf_MaximumCurve;
  int32_t TrendReserved = 0;  // carried by the block only
  friend bool operator==(const TWekTrendParamRec&, const TWekTrendParamRec&) = default;
};

// The processing window the decay spectrum starts from (edges A1..A4 with their shapes).
struct TDecayProcessWindow {
  bool Active = false;
  uint8_t EdgeKind = 1;  // 0 lower, 1 upper, 2 both edges
  double A1 = 0.0, A2 = 0.0, A3 = 0.0, A4 = 0.0;
  uint8_t S1 = 0;
  uint8_t S2 = 1;
  bool Further = false;
  friend bool operator==(const TDecayProcessWindow&, const TDecayProcessWindow&) = default;
};

struct TWekDecayParamRec {
  TDecayProcessWindow Window;
  double RaiseTime = 0.0;
  int32_t DecayReserved = 0;  // carried by the block only
  int32_t NumCurves = 20;
  bool Smoothed = false;
  bool InvertYAxis = true;
  int32_t FreqAxisType = 1;
  TRange FreqRange{20.0, 20000.0};
  int32_t NumFrequencies = 200;
  friend bool operator==(const TWekDecayParamRec&, const TWekDecayParamRec&) = default;
};

// ---- sub-blocks

// Version 16; every older version 1 .. 16 is read.
void WriteProcParamBlock(TQStreamer& S, const TWekProcParamRec& R);
void ReadProcParamBlock(TQStreamer& S, TWekProcParamRec& R);
// Version 3; a stored combine mode 2 becomes 0.
void WriteCombineBlock(TQStreamer& S, const TWekCombineParamRec& R);
void ReadCombineBlock(TQStreamer& S, TWekCombineParamRec& R);
// Version 3. Component 3 becomes 1; in a block of version 2 or older target 1
// becomes 5 unless the window is a contour window.
void WriteNormBlock(TQStreamer& S, const TWekNormParamRec& R);
void ReadNormBlock(TQStreamer& S, TWekNormParamRec& R, bool ContourWindow);
// Version 2; a version-1 block rebuilds the dB-level type from its three flags.
void WriteFormulaBlock(TQStreamer& S, const TWekFormulaParamOrdiRec& R);
void ReadFormulaBlock(TQStreamer& S, TWekFormulaParamOrdiRec& R);
// Version 1 with a nested flag-set block; a flag count other than 5 leaves the set empty.
void WriteTrendBlock(TQStreamer& S, const TWekTrendParamRec& R);
void ReadTrendBlock(TQStreamer& S, TWekTrendParamRec& R);
void WriteSplicingBlock(TQStreamer& S, const TWekSplicingParamRec& R);
void ReadSplicingBlock(TQStreamer& S, TWekSplicingParamRec& R);
// Version 3 with a nested processing-window block.
void WriteDecayBlock(TQStreamer& S, const TWekDecayParamRec& R);
void ReadDecayBlock(TQStreamer& S, TWekDecayParamRec& R);

// ---- the window block

// What a document window stores of itself.
struct TWekWindowSettings {
  uint64_t WindowId = 0;
  bool Minimized = false;
  TRect StoredBounds{};  // Right and Bottom inclusive (Width = Right - Left + 1)
  int32_t WindowKind = 0;
  std::string Title;
  TWekProcParamRec ProcParams;
  TWekCombineParamRec CombineParams;
  TWekSplicingParamRec SplicingParams;
  TWekFormulaParamOrdiRec FormulaNToN;
  TWekFormulaParamOrdiRec FormulaNTo1;
  std::string FormulaXAxis;
  std::string FormulaYAxis;
  TWekNormParamRec NormParams;
  TWekTrendParamRec TrendParams;
  TWekDecayParamRec DecayParams;
  std::string FormFileName;
  friend bool operator==(const TWekWindowSettings&, const TWekWindowSettings&) = default;
};

constexpr int32_t WindowBlockVersion = 13;

// The settings of a new window of this kind: the record defaults and the
// processing preferences of the kind.
void InitWindowSettings(TWekWindowSettings& W, int32_t WindowKind);

void WriteWindowBlock(TQStreamer& S, const TWekWindowSettings& W);
// Reads into W (fields the stored version lacks keep their values). The window
// identifier is taken only with ApplyIds; stored bounds only when their width
// and height are both above 1. Returns the stored minimized flag.
bool ReadWindowBlock(TQStreamer& S, TWekWindowSettings& W, bool ApplyIds);

}  // namespace kelo
