#pragma once
// Shared vocabulary of curves and graphs: graph kinds, status and rounding names,
// the curve-parameter vocabulary, the records that curves, graphs and contours
// embed (with their initialisers), level arithmetic, processing-window edges,
// axis-step and polar-angle helpers, contour grids and a few text rules.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/math/geometry.h"  // coordinate systems cs_*
#include "foundation/text/vocabulary.h"  // RoundingModeName

namespace kelo {

using TDateTime = double;  // days since 30 December 1899, fraction = time of day

// ---------------------------------------------------------------------------
// Graph kinds, curve status, rounding modes

enum TGraphKind : int32_t { gk_Cartesian = 0, gk_Polar = 1, gk_Contour = 2, gk_Balloon = 3 };
constexpr int32_t GraphKindCount = 4;

std::string GraphKindName(int32_t Kind);  // empty outside 0..3
// Unknown names give 0, or with RaiseOnError "Formatting error Graph type".
int32_t GraphKindOfName(const std::string& Name, bool RaiseOnError);
inline bool IsCartesianGraphKind(int32_t Kind) { return Kind == gk_Cartesian; }
inline bool IsPolarGraphKind(int32_t Kind) { return Kind == gk_Polar; }
inline bool IsContourGraphKind(int32_t Kind) { return Kind == gk_Contour; }
inline bool IsBalloonGraphKind(int32_t Kind) { return Kind == gk_Balloon; }
inline bool IsCurveGraphKind(int32_t Kind) { return Kind < gk_Contour; }

std::string CurveStatusName(int32_t Status);   // 0 and unknown codes: empty

// ---------------------------------------------------------------------------
// Curve parameters

constexpr int32_t CurveParamCount = 6;  // x1, x2, x3, Drv, Param, Date
constexpr int32_t CurveParamDateIndex = 5;

struct TCurveExtParamRec {
  int32_t CoordSystem = cs_Spherical;
  T3Vector FrontDirection{1.0, 90.0, 0.0};
  T3Vector TopDirection{1.0, 0.0, 0.0};
  bool DrvIsRms = false;
  int32_t YParamIndex = 2;
  std::array<double, 5> ParamValues{1.0, 90.0, 0.0, 0.0, 0.0};
  TDateTime Date = 0.0;  // set to the present time by InitCurveParamRec
  friend bool operator==(const TCurveExtParamRec&, const TCurveExtParamRec&) = default;
};
using TCurveExtParamVector = std::vector<TCurveExtParamRec>;

void InitCurveParamRec(TCurveExtParamRec& Rec);

std::string GetCurveParamKeyword(int32_t Index);
int32_t CurveParamIndexOfKeyword(const std::string& Key, bool RaiseOnError);
std::string GetCurveParamName(int32_t Index, int32_t CoordSystem, bool WithDate);
int32_t GetCurveParamUnitType(int32_t Index, int32_t CoordSystem);
bool IsCurveParamAngle(int32_t Index, int32_t CoordSystem);
bool IsCurveYParamAngle(const TCurveExtParamRec& Rec);
inline bool IsCurveParamDate(int32_t Index) { return Index == CurveParamDateIndex; }
inline bool IsCurveYParamDate(const TCurveExtParamRec& Rec) {
  return Rec.YParamIndex == CurveParamDateIndex;
}
// "name=value": the date as text for index 5, else the value with its unit.
std::string FormatCurveParam(int32_t Index, const TCurveExtParamRec& Rec);
std::string FormatFrontDirection(const TCurveExtParamRec& Rec);
std::string FormatTopDirection(const TCurveExtParamRec& Rec);

// The present local date and time as a TDateTime.
TDateTime NowDateTime();
// "yyyy-mm-dd hh:nn:ss" of a TDateTime.
std::string DateTimeText(TDateTime D);
// "Jan" .. "Dec" for Month 1 .. 12, as date axes label months.
const char* MonthAbbreviation(unsigned Month);
// A date in the words of a date axis: "7 Mar 2024", with its time of day when it has one
// ("7 Mar 2024 10:30", seconds when not 0); empty outside the years 1 to 9999.
std::string DateLabelText(TDateTime D);

// ---------------------------------------------------------------------------
// Scaling records

struct TPhaseCorrectionRec {
  bool Active = false;
  bool InvertPhase = false;
  double Delay = 0.0;        // s
  double Distance = 0.0;     // m
  double PhaseOffset = 0.0;  // degrees
  friend bool operator==(const TPhaseCorrectionRec&, const TPhaseCorrectionRec&) = default;
};

struct TAmplificationRec {
  bool Active = false;
  double Factor = 1.0;
  double GainDB = 0.0;
  double Offset = 0.0;
  friend bool operator==(const TAmplificationRec&, const TAmplificationRec&) = default;
};

struct TStretchShiftRec {
  bool Active = false;
  double Stretch = 1.0;
  double Shift = 0.0;
  friend bool operator==(const TStretchShiftRec&, const TStretchShiftRec&) = default;
};

// The factor an x or y scaling stretches by: a zero stretch counts as none.
inline double EffectiveStretch(const TStretchShiftRec& R) { return R.Stretch != 0.0 ? R.Stretch : 1.0; }

struct TCurveScalingRec {
  int32_t Domain = dom_Other;
  int32_t LevelType = dbl_Peak;
  double LevelRef = 1.0;
  double ValueFactor = 1.0;
  TPhaseCorrectionRec PhaseCorrection;
  TAmplificationRec Amplification;
  TStretchShiftRec XScaling;
  friend bool operator==(const TCurveScalingRec&, const TCurveScalingRec&) = default;
};

// The balloon form: no x scaling.
struct TBalloonScalingRec {
  int32_t Domain = dom_Other;
  int32_t LevelType = dbl_Peak;
  double LevelRef = 1.0;
  double ValueFactor = 1.0;
  TPhaseCorrectionRec PhaseCorrection;
  TAmplificationRec Amplification;
  friend bool operator==(const TBalloonScalingRec&, const TBalloonScalingRec&) = default;
};

inline TDataKindRec ScalingDataKind(const TCurveScalingRec& S) {
  return TDataKindRec{S.Domain, S.LevelType, S.LevelRef};
}

void InitStretchShift(TStretchShiftRec& Rec);
void InitAmplification(TAmplificationRec& Rec);
void InitCurveLevelRec(TCurveScalingRec& Rec);
void ResetCurveScaling(TCurveScalingRec& Rec);  // keeps the data kind
void InitBalloonScalingRec(TBalloonScalingRec& Rec);

// Level arithmetic
double AmplificationFactor(const TAmplificationRec& Amp, const TDataKindRec& DK);
// Power types square X (Factor * X^2); that is intended.
double ApplyAmplification(const TAmplificationRec& Amp, const TCurveScalingRec& Scaling, double X);
double CalcPhaseCorrection(const TPhaseCorrectionRec& Phase, double F);  // radians

bool UpdateStretchShiftActive(TStretchShiftRec& Rec);
bool UpdateAmplificationActive(TAmplificationRec& Rec);
bool UpdatePhaseCorrectionActive(TPhaseCorrectionRec& Rec);
bool UpdateTripleActive(bool& Active, const T3Vector& V);
bool UpdateCurveLevelActive(TCurveScalingRec& Rec);        // returns the x-scaling flag
bool UpdateBalloonScalingActive(TBalloonScalingRec& Rec);  // returns the amplification flag

// ---------------------------------------------------------------------------
// Other records

// The format of one axis legend.
struct TGraphLegendFormatRec {
  int32_t Decimals = 0;
  int32_t UnitType = ut_SCI;
  std::string LegendText;
  bool ShowAlways = false;  // "Show axis always" (value axes)
  friend bool operator==(const TGraphLegendFormatRec&, const TGraphLegendFormatRec&) = default;
};
void InitGraphLegendFormat(TGraphLegendFormatRec& Rec, int32_t UnitType);

struct TContourLevelsRec {
  int32_t Kind = 0;
  TZahlVector Levels;
  TColorVector Colors;
};
void InitContourLevels(TContourLevelsRec& Rec);
void ClearContourLevels(TContourLevelsRec& Rec);

// A named block of bytes that a curve owns.
struct TCurveUserParamRec {
  std::string Name;
  int32_t Size = 0;
  std::vector<uint8_t> Data;  // Size bytes
  friend bool operator==(const TCurveUserParamRec&, const TCurveUserParamRec&) = default;
};
// Releases the old block, sets the name; for Size > 0 allocates Size zeroed bytes
// and returns them (nullptr otherwise). On failure the record is emptied and
// "Out of memory" is raised.
uint8_t* AllocCurveUserParam(const std::string& Name, int32_t Size, TCurveUserParamRec& Rec);

// Picture kinds of a user icon.
enum : int32_t { uik_None = 0, uik_Bitmap = 1, uik_Icon = 2, uik_JPEG = 3, uik_Metafile = 4, uik_PNG = 5 };

// The two user icons of a layout style; each holds the bytes of its picture file.
struct TGraphUserIconsRec {
  bool ShowIcon = false;          // "Show icon"
  bool Transparent = false;       // "Transparent": a metafile icon gets no white background
  int32_t Corner = 0;             // 0 "Top left", 1 "Top right", 2 "Bottom right", 3 "Bottom left"
  int32_t Kind1 = uik_None;
  int32_t Kind2 = uik_None;
  std::vector<uint8_t> Data1;     // empty: no picture
  std::vector<uint8_t> Data2;
  std::string FileName1;
  std::string FileName2;
};
bool IsUserIconAssigned(const TGraphUserIconsRec& Icons, int32_t Which);
bool SameUserIcon(const TGraphUserIconsRec& A, const TGraphUserIconsRec& B, int32_t Which);

struct TGraphMarkerLegendRec {
  std::string Text1;
  std::string Text2;
  std::string Text3;
};

enum TGraphGridLevelTypes : int32_t { glt_Main = 0, glt_Sub1 = 1, glt_Sub2 = 2 };

// Step settings of one axis.
struct TAxisStepRec {
  double LinStep = 0.0;      // linear-like scale types
  double Ratio = 0.0;        // constant-ratio scale types
  int32_t LogStepKind = 0;   // plain logarithmic types: 1..3
  int32_t IsoBandKind = 0;   // iso-band types: 4..8
  int32_t RoundingMode = 0;  // 0 "Auto", 1 "Headroom", 2 "On value"
  friend bool operator==(const TAxisStepRec&, const TAxisStepRec&) = default;
};

struct TCurveDefaultsRec {
  std::string CurveNameStub = "G";
  int32_t CurveDrawType = 0;
  int32_t CurveSelDrawLimit = 0;
  int32_t LegendsDrawLimit = 32;
  int32_t CopyCurveTextModus = 0;
};
TCurveDefaultsRec& CurveDefaults();  // the one global instance ("Graphs" section)
void InitCurveDefaults();
T3Vector& BalloonInitViewRot();      // the settings' BalloonInitViewRotation() ("BallonInitViewRot")
void InitBalloonViewRotation();

// Processing window: Kind 0 lower edge only, 1 upper edge only, 2 both.
struct TProcWinRec {
  bool Active = false;
  uint8_t Kind = 0;
  double LowerA = 0.0;
  double LowerB = 0.0;
  double UpperA = 0.0;
  double UpperB = 0.0;
  bool LowerSoft = false;
  bool UpperSoft = false;
  bool OnlyPhase = false;  // only the phase is windowed; both edges are then soft
  friend bool operator==(const TProcWinRec&, const TProcWinRec&) = default;
};
inline bool ProcWinRecIsActiveKind(const TProcWinRec& W) { return W.Kind == 0 || W.Kind == 2; }
inline bool ProcWinRecIsWindowKind(const TProcWinRec& W) { return W.Kind == 1 || W.Kind == 2; }
bool ProcWinLowerEdge(const TProcWinRec& W, double& X);
bool ProcWinUpperEdge(const TProcWinRec& W, double& X);

// Links an import data set to an existing graph.
class TGraphLinkIDClass {
 public:
  std::string LinkName;
  int64_t Stamp = 0;    // stamp of the found curve list or curve
  int64_t GraphId = 0;  // identifier of the graph holding it
  int64_t Handle = 0;   // that graph's control
};

// ---------------------------------------------------------------------------
// Axes

inline int32_t GetYAxisIndex(int32_t Side) { return Side == 1 ? 3 : 2; }
int32_t GetBodeTypeUnitType(int32_t BodeType, int32_t UnitType);
int32_t ReduceLinearAxisType(int32_t AxisType);

void SetAxisStepKind(int32_t AxisType, int32_t Kind, TAxisStepRec& Step);
int32_t GetAxisStepKind(int32_t AxisType, const TAxisStepRec& Step);
void SetAxisStep(int32_t AxisType, int32_t Kind, TAxisStepRec& Step, double LinStep, double Ratio);
void SetAxisStepValue(int32_t AxisType, TAxisStepRec& Step, double Value);
double GetAxisStepValue(int32_t AxisType, const TAxisStepRec& Step);
bool IsAxisStepDefined(int32_t AxisType, bool KindSet, double Ratio);
bool IsAxisStepSet(int32_t AxisType, const TAxisStepRec& Step);
bool IsAxisRangeValid(int32_t AxisType, const TRange& Range, const TAxisStepRec& Step);

// Polar angle ranges (degrees)
void InitAngleAxisRange(int32_t Kind, TRange& R);
void PolarHalfAngleRange(int32_t Mode, TRange& R);
int32_t ClassifyAngleRange(const TRange& R);
bool LimitAngleForKind(int32_t Kind, double& A);

struct TSideLimitRec {
  int32_t Mode = 0;  // 1: below Value, 2: above Value, other: no limit
  double Value = 0.0;
};
bool SelectAndTestSide(bool UseFirst, const TSideLimitRec& Limit, double A, double& Chosen, double B);

inline int32_t AdjustFrameStyle(bool AllowStyle3, int32_t Style) {
  return (Style == 3 && !AllowStyle3) ? 2 : Style;
}
int32_t AxisKindAnchor(int32_t AxisKind);

// ---------------------------------------------------------------------------
// Contour grid

struct TContourGridRec {
  std::vector<TZahlVector> Rows;  // Rows rows of Columns doubles
  int32_t RowCount = 0;
  TIntegerVector ColumnData;  // one entry per column
  TIntegerVector RowData;     // one entry per row
};
void ZeroContourGrid(TContourGridRec& G);
void AllocContourGrid(int32_t Rows, int32_t Columns, TContourGridRec& G);
// 8*Columns*Rows + 8*Rows + 4*Columns, checked: raises EIntOverflow.
int64_t ContourGridBytes(int64_t Columns, int64_t Rows);

// ---------------------------------------------------------------------------
// Text rules (CR LF line ends)

std::string EnsureTrailingLineBreak(const std::string& Text);
bool EndsWithLineBreak(const std::string& Text);
std::string RemoveTrailingLineBreak(const std::string& Text);
std::string OneLineText(const std::string& Text, const std::string& Default);
// A Line starting with chr(0) replaces Text with the rest of Line.
void AppendTextLine(const std::string& Line, std::string& Text);
std::string MakeIdentifier(const std::string& Text);

}  // namespace kelo
