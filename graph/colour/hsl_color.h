#pragma once
// Hue-saturation-lightness colours of the layout styles: the triple and its
// packed 4-byte form, the conversion to a screen colour (0x00BBGGRR), the
// entry records that pair a colour with its attributes, the editing object of
// the style editors with its clipboard text, and the factory texts of colour sets.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/core/types.h"

namespace kelo {

// Hue 0..239, saturation 0..240, lightness 0..240.
struct THSLColor {
  uint8_t Hue = 0;
  uint8_t Saturation = 0;
  uint8_t Lightness = 0;
  friend bool operator==(const THSLColor&, const THSLColor&) = default;
};

// hue | saturation << 8 | lightness << 16, top byte 0.
uint32_t PackHSL(uint8_t Hue, uint8_t Saturation, uint8_t Lightness);
inline uint32_t PackHSL(const THSLColor& C) { return PackHSL(C.Hue, C.Saturation, C.Lightness); }
THSLColor UnpackHSL(uint32_t Packed);
THSLColor MakeHSL(int32_t Hue, int32_t Saturation, int32_t Lightness);  // ERangeError for a value outside 0..255

// The screen colour of an HSL triple (red + green * 256 + blue * 65536).
TColor HSLtoColor(int32_t Hue, int32_t Saturation, int32_t Lightness);
inline TColor HSLtoColor(const THSLColor& C) { return HSLtoColor(C.Hue, C.Saturation, C.Lightness); }

// ---------------------------------------------------------------- entry records

struct TStyleAreaColorRec {
  int32_t PaintType = 0;  // 0 "Opaque", 1 "Transparent"
  THSLColor Color;
  friend bool operator==(const TStyleAreaColorRec&, const TStyleAreaColorRec&) = default;
};

struct TStyleGridLineRec {
  int32_t LineStyle = 0;  // pen style: 0 solid, 2 dotted
  int32_t PaintType = 0;  // 0 "Opaque", 1 "Merge", 2 "Transparent"
  THSLColor Color;
  friend bool operator==(const TStyleGridLineRec&, const TStyleGridLineRec&) = default;
};

struct TContourPenRec {
  int32_t Width = 1;      // pixels, 1..100
  int32_t PaintType = 0;  // 0 "Opaque", 1 "Merge"
  THSLColor Color;
  friend bool operator==(const TContourPenRec&, const TContourPenRec&) = default;
};

struct TStyleCurveColorRec {
  int32_t Symbol = 0;  // curve symbol index
  THSLColor Color;
  friend bool operator==(const TStyleCurveColorRec&, const TStyleCurveColorRec&) = default;
};

inline constexpr int32_t cMinPenWidth = 1;
inline constexpr int32_t cMaxPenWidth = 100;

// Setting entries; each colour argument above 255 (or below 0) raises ERangeError.
void SetAreaColor(int32_t PaintType, int32_t Hue, int32_t Saturation, int32_t Lightness, TStyleAreaColorRec& Entry);
void SetGridLine(int32_t LineStyle, int32_t PaintType, int32_t Hue, int32_t Saturation, int32_t Lightness,
                 TStyleGridLineRec& Entry);
void SetHSL(int32_t Hue, int32_t Saturation, int32_t Lightness, THSLColor& Slot);
// The width is clamped into 1..100.
void SetPen(int32_t Width, int32_t PaintType, int32_t Hue, int32_t Saturation, int32_t Lightness,
            TContourPenRec& Entry);

inline TColor ColorOfEntry(const THSLColor& C) { return HSLtoColor(C); }
inline TColor ColorOfEntry(const TStyleAreaColorRec& E) { return HSLtoColor(E.Color); }
inline TColor ColorOfEntry(const TStyleGridLineRec& E) { return HSLtoColor(E.Color); }
inline TColor ColorOfEntry(const TContourPenRec& E) { return HSLtoColor(E.Color); }
inline TColor ColorOfEntry(const TStyleCurveColorRec& E) { return HSLtoColor(E.Color); }

// ---------------------------------------------------------------- palette of the colour chooser

inline constexpr std::array<uint8_t, 12> HSLPaletteHues = {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220};
inline constexpr std::array<uint8_t, 7> HSLPaletteSaturations = {240, 200, 160, 120, 80, 40, 0};
inline constexpr std::array<uint8_t, 13> HSLPaletteLightnesses = {240, 220, 200, 180, 160, 140, 120,
                                                                   100, 80,  60,  40,  20,  0};

// ---------------------------------------------------------------- the editing object

// First line of an HSL colour on the clipboard.
inline constexpr const char* HSLObjectClipboardHeader = "__HSLObject__";

class THSLObject {
 public:
  int32_t Width = 1;
  int32_t LineStyle = 0;
  int32_t LinePaintType = 0;
  int32_t AreaPaintType = 0;
  int32_t PenPaintType = 0;
  int32_t CurveSymbol = 0;
  uint8_t Hue = 0;
  uint8_t Saturation = 0;
  uint8_t Lightness = 0;

  static THSLObject CreateFromArea(const TStyleAreaColorRec& Entry);
  static THSLObject CreateFromGridLine(const TStyleGridLineRec& Entry);
  static THSLObject CreateFromColor(const THSLColor& Packed);
  static THSLObject CreateFromPen(const TContourPenRec& Entry);
  static THSLObject CreateFromCurveColor(const TStyleCurveColorRec& Entry);

  THSLColor Color() const { return {Hue, Saturation, Lightness}; }
  TStyleAreaColorRec ToArea() const { return {AreaPaintType, Color()}; }
  TStyleGridLineRec ToGridLine() const { return {LineStyle, LinePaintType, Color()}; }
  THSLColor ToColor() const { return Color(); }
  TContourPenRec ToPen() const { return {Width, PenPaintType, Color()}; }
  TStyleCurveColorRec ToCurveColor() const { return {CurveSymbol, Color()}; }

  TColor GetColor() const { return HSLtoColor(Hue, Saturation, Lightness); }
  // "(%3d,%3d,%3d)": hue, saturation, lightness - 120.
  std::string FormatHSL() const;

  // The ten clipboard lines, each ended by CR LF: the header, then width,
  // lineStyle, linePaintType, areaPaintType, penPaintType, curveSymbol, hue,
  // saturation and lightness in decimal.
  std::string ClipboardText() const;
  // False (nothing changed) unless the first line is the header exactly.
  // A line that is no integer raises EConvertError, missing lines EListError,
  // a colour byte above 255 or a width outside 1..100 ERangeError; the object
  // changes only when every line was good.
  bool PasteFromText(const std::string& Text);

  friend bool operator==(const THSLObject&, const THSLObject&) = default;
};

// ---------------------------------------------------------------- default curve colours and factory texts

// The default curve colours: symbol, hue, saturation, lightness per entry.
extern const char* const SDefaultCurveColors;

// Every character but a decimal digit becomes a separator. Fewer than 48
// numbers: false, the entries keep what they held. A colour number above 255
// raises ERangeError (nothing is changed then either).
bool ParseCurveColorText(const std::string& Text, std::span<TStyleCurveColorRec, 12> Entries);
void LoadDefaultCurveColors(std::span<TStyleCurveColorRec, 12> Entries);

// Comma-separated numbers of each entry in turn, without a trailing separator.
std::string AreaColorsText(std::span<const TStyleAreaColorRec> Entries);        // paintType,h,s,l
std::string GridLinesText(std::span<const TStyleGridLineRec> Entries);          // lineStyle,paintType,h,s,l
std::string LayoutColorsText(std::span<const THSLColor> Entries);               // h,s,l
std::string ContourPensText(std::span<const TContourPenRec> Entries);           // width,paintType,h,s,l
std::string CurveColorsText(std::span<const TStyleCurveColorRec> Entries);      // symbol,h,s,l

}  // namespace kelo
