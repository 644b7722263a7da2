#pragma once
// Small value records, dynamic vectors and enumerations shared by every layer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelo {

struct TComplex {
  double Re = 0.0;
  double Im = 0.0;
  friend bool operator==(const TComplex&, const TComplex&) = default;
};

struct TRange {
  double Min = 0.0;
  double Max = 0.0;
  friend bool operator==(const TRange&, const TRange&) = default;
};

struct T3Vector {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
  friend bool operator==(const T3Vector&, const T3Vector&) = default;
};

struct TIntRange {
  int32_t Min = 0;
  int32_t Max = 0;
  friend bool operator==(const TIntRange&, const TIntRange&) = default;
};

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Rectangles count both edges: width = Right - Left + 1.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Colour as 0x00BBGGRR (the stored layout of colour values). Values with the
// high byte 0xFF name system colours (index in the low byte).
using TColor = uint32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindowText = clSystemColor | 8;

// Font style set (one byte).
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1 << 0;
constexpr TFontStyles fsItalic = 1 << 1;
constexpr TFontStyles fsUnderline = 1 << 2;
constexpr TFontStyles fsStrikeOut = 1 << 3;

struct TEditorFontRec {
  std::string Name = "Courier New";
  int32_t Size = 10;
  TFontStyles Style = 0;
  TColor Color = clWindowText;
  TColor BkColor = clNone;
  friend bool operator==(const TEditorFontRec&, const TEditorFontRec&) = default;
};

// Window handle of the platform layer (0 = none).
using TWindowHandle = uintptr_t;

// Domains
enum : int32_t { dom_Other = 0, dom_Time = 1, dom_Frequency = 2 };

// dB-level types
enum : int32_t {
  dbl_Peak = 0,
  dbl_Rms = 1,
  dbl_Power = 2,
  dbl_SoundPressure = 3,
  dbl_SoundPower = 4,
  dbl_Impedance10 = 5,
  dbl_Impedance20 = 6,
  dbl_Intensity1m = 7
};

struct TDataKindRec {
  int32_t Domain = dom_Other;
  int32_t DBLevelType = dbl_Peak;
  double Reference = 1.0;
  friend bool operator==(const TDataKindRec&, const TDataKindRec&) = default;
};

// Scale (axis) types
enum : int32_t {
  st_Linear = 0,
  st_LogPos = 1,
  st_ArSinh = 2,
  st_LogNeg = 3,
  st_LogConstRatioPos = 4,
  st_LogConstRatioNeg = 5,
  st_LogIsoBandsPos = 6,
  st_LogIsoBandsNeg = 7,
  st_DistortionBegin = 8,
  st_DistortionEnd = 9,
  st_LinearBinary = 10,
  st_LinearZero = 11,
  st_Date = 12
};

// Display (Bode) types
enum : int32_t {
  bt_Real = 0,
  bt_Ampl = 1,
  bt_Mag = 2,
  bt_LeveldB = 3,
  bt_Imag = 4,
  bt_Phase = 5,
  bt_Complex = 6,
  bt_Ampl_Phase = 7,
  bt_Mag_Phase = 8,
  bt_LeveldB_Phase = 9
};

// Quantity kinds (formatting and units live in foundation/text).
enum TUnitTypes : int32_t {
  ut_SCI = 0,
  ut_Eng,
  ut_Distance,
  ut_Area,
  ut_Volume,
  ut_Time,
  ut_Frequency,
  ut_Force,
  ut_Pressure,
  ut_Power,
  ut_Voltage,
  ut_Current,
  ut_Level,
  ut_Resistance,
  ut_Conductance,
  ut_Capacitance,
  ut_Inductance,
  ut_MechMass,
  ut_Prozent,
  ut_Degree,
  ut_Velocity,
  ut_Acceleration,
  ut_MechCompliance,
  ut_MechResistance,
  ut_AcouMass,
  ut_AcouCompliance,
  ut_AcouResistance,
  ut_PiezoFactor,
  ut_ForceFactor,
  ut_MassDensity,
  ut_Viscosity,
  ut_Mach,
  ut_VolVelocity,
  ut_VAPower,
  ut_Intensity,
  ut_EDensity,
  ut_BendingRigidity,
  ut_MassAreaDensity,
  ut_Temperature,
  ut_MechStiffness
};
constexpr int32_t UnitTypeCount = 40;

enum TSpinTypes : int32_t { sed_lin = 0, sed_log = 1 };

// Layout length units.
enum : int32_t { lu_Millimeter = 0, lu_Inch = 1, lu_Pixel = 2 };

// Event types. Sender is the object that fires the event.
using TNotifyBooleanEvent = std::function<void(void* Sender, bool B)>;
using TOnFileOpenEvent =
    std::function<bool(void* Sender, const std::string& OrgFilename, std::string& NewFilename)>;

// Dynamic vectors and matrices (value semantics).
using TPointerVector = std::vector<void*>;
using TIntegerVector = std::vector<int32_t>;
using TBooleanVector = std::vector<uint8_t>;
using TColorVector = std::vector<TColor>;
struct TEdgeIndexRec {
  int32_t A = 0;
  int32_t B = 0;
};
using TEdgeIndexVector = std::vector<TEdgeIndexRec>;
// A triangle of a mesh: three vertex indices into its point list (counter-
// clockwise seen from outside) and the kind the triangulation gives it.
struct TTriIndexRec {
  int32_t V0 = 0;
  int32_t V1 = 0;
  int32_t V2 = 0;
  int32_t Kind = 0;
  friend bool operator==(const TTriIndexRec&, const TTriIndexRec&) = default;
};
static_assert(sizeof(TTriIndexRec) == 16, "four int32 fields, as meshes store them");
using TTriIndexVector = std::vector<TTriIndexRec>;
using TZahlVector = std::vector<double>;
using TComplexVector = std::vector<TComplex>;
using T3VectorVector = std::vector<T3Vector>;
using TStringVector = std::vector<std::string>;
using TZahlMatrix = std::vector<TZahlVector>;
using TComplexMatrix = std::vector<TComplexVector>;
using T3VectorMatrix = std::vector<T3VectorVector>;

// Progress callback of long numeric work: the callee adds Steps to its work done
// and sets Abort to stop. An empty function means no progress and no stop.
using TProcessProgressEvent = std::function<void(int32_t Steps, bool& Abort)>;

}  // namespace kelo
