/*
 * Converts hue-saturation-lightness triples to packed and screen-colour forms, style entry records
 * and two text forms. Colour bytes stored from integers go through checkedByte, which raises
 * rather than clamps, while pen widths are clamped when entries are set up. THSLObject is filled
 * from one kind of record, edited, then written back as a record or as clipboard text. The text
 * readers collect into locals and store last, so an exception leaves the target as it was.
 */
#include "graph/colour/hsl_color.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/objlist.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"

namespace kelo {

// Twelve groups of four numbers; the first means symbol 1, hue 0, saturation 160, lightness 120.
// Both literals are joined into one, so the comma ending the first keeps 120 and 9 from being read
// as 1209.
const char* const SDefaultCurveColors =
    "1,0,160,120,4,160,160,120,2,80,80,120,3,200,80,120,5,80,0,0,7,40,240,160,6,120,240,120,8,20,240,120,"
    "9,180,240,120,10,140,240,120,11,220,240,120,0,60,240,120";

namespace {

uint8_t checkedByte(int64_t V) {
  if (V < 0 || V > 255) throw ERangeError();
  return static_cast<uint8_t>(V);
}

// Nearest integer, halves to even.
int32_t roundEven(double X) {
  // A tie goes to the even neighbour: 127.5 has F = 127, which is odd, and gives 128, while 126.5
  // gives 126.
  const double F = std::floor(X);
  const double D = X - F;
  if (D > 0.5) return static_cast<int32_t>(F) + 1;
  if (D < 0.5) return static_cast<int32_t>(F);
  const auto I = static_cast<int32_t>(F);
  return (I % 2 == 0) ? I : I + 1;
}

int32_t channelByte(double V) {
  // Clamped first, as a result outside 0..255 would spill into the neighbouring channel when
  // HSLtoColor joins the shifted bytes.
  if (V > 1.0) V = 1.0;
  if (V < 0.0) V = 0.0;
  return roundEven(V * 255.0);
}

void addNumber(std::string& S, int64_t V) {
  S += std::to_string(V);
  S += ',';
}

void addColor(std::string& S, const THSLColor& C) {
  addNumber(S, C.Hue);
  addNumber(S, C.Saturation);
  addNumber(S, C.Lightness);
}

}  // namespace

uint32_t PackHSL(uint8_t Hue, uint8_t Saturation, uint8_t Lightness) {
  return uint32_t(Hue) | (uint32_t(Saturation) << 8) | (uint32_t(Lightness) << 16);
}

THSLColor UnpackHSL(uint32_t Packed) {
  return {static_cast<uint8_t>(Packed & 0xFF), static_cast<uint8_t>((Packed >> 8) & 0xFF),
          static_cast<uint8_t>((Packed >> 16) & 0xFF)};
}

THSLColor MakeHSL(int32_t Hue, int32_t Saturation, int32_t Lightness) {
  return {checkedByte(Hue), checkedByte(Saturation), checkedByte(Lightness)};
}

TColor HSLtoColor(int32_t Hue, int32_t Saturation, int32_t Lightness) {
  const double L = Lightness / 240.0;
  const double S = Saturation / 240.0;
  // Max and Min are the strongest and weakest channel, with L halfway between them. At saturation
  // 0 both equal L, which gives a gray whatever the hue.
  const double Max = L < 0.5 ? L * (1.0 + S) : L + S - L * S;
  if (Max <= 0.0) return clBlack;
  const double Min = 2.0 * L - Max;
  // Dividing by 239 closes the circle: hue 239 gives H6 = 6 and F = 0, the same colour as hue 0.
  // For 80,240,120, H6 is 2.008, so sextant 2 has green full and blue at 0.008 * 255, rounded to
  // 2: 0x02FF00.
  const double H6 = Hue / 239.0 * 6.0;
  const int32_t Sextant = static_cast<int32_t>(H6);
  const double F = H6 - Sextant;
  const double Rising = Min + (Max - Min) * F;
  const double Falling = Max - (Max - Min) * F;
  double R, G, B;
  switch (Sextant) {
    case 1: R = Falling, G = Max, B = Min; break;
    case 2: R = Min, G = Max, B = Rising; break;
    case 3: R = Min, G = Falling, B = Max; break;
    case 4: R = Rising, G = Min, B = Max; break;
    case 5: R = Max, G = Min, B = Falling; break;
    default: R = Max, G = Rising, B = Min; break;  // 0, and 6 at hue 239 and above
  }
  return TColor(channelByte(R)) | (TColor(channelByte(G)) << 8) | (TColor(channelByte(B)) << 16);
}

void SetAreaColor(int32_t PaintType, int32_t Hue, int32_t Saturation, int32_t Lightness, TStyleAreaColorRec& Entry) {
  // MakeHSL runs before the assignment, so a colour out of range raises with Entry untouched.
  Entry = {PaintType, MakeHSL(Hue, Saturation, Lightness)};
}

void SetGridLine(int32_t LineStyle, int32_t PaintType, int32_t Hue, int32_t Saturation, int32_t Lightness,
                 TStyleGridLineRec& Entry) {
  Entry = {LineStyle, PaintType, MakeHSL(Hue, Saturation, Lightness)};
}

void SetHSL(int32_t Hue, int32_t Saturation, int32_t Lightness, THSLColor& Slot) {
  Slot = MakeHSL(Hue, Saturation, Lightness);
}

void SetPen(int32_t Width, int32_t PaintType, int32_t Hue, int32_t Saturation, int32_t Lightness,
            TContourPenRec& Entry) {
  const THSLColor C = MakeHSL(Hue, Saturation, Lightness);
  ClampInt(cMinPenWidth, cMaxPenWidth, Width);
  Entry = {Width, PaintType, C};
}

// ---------------------------------------------------------------- THSLObject

THSLObject THSLObject::CreateFromArea(const TStyleAreaColorRec& Entry) {
  // Fields that an area lacks keep their defaults, so ToPen on the result gives width 1 and paint
  // type 0. The other record conversions work the same way.
  THSLObject O = CreateFromColor(Entry.Color);
  O.AreaPaintType = Entry.PaintType;
  return O;
}

THSLObject THSLObject::CreateFromGridLine(const TStyleGridLineRec& Entry) {
  THSLObject O = CreateFromColor(Entry.Color);
  O.LineStyle = Entry.LineStyle;
  O.LinePaintType = Entry.PaintType;
  return O;
}

THSLObject THSLObject::CreateFromColor(const THSLColor& Packed) {
  THSLObject O;
  O.Hue = Packed.Hue;
  O.Saturation = Packed.Saturation;
  O.Lightness = Packed.Lightness;
  return O;
}

THSLObject THSLObject::CreateFromPen(const TContourPenRec& Entry) {
  THSLObject O = CreateFromColor(Entry.Color);
  O.Width = Entry.Width;
  // Brings the width into the range PasteFromText demands, so a copied pen can be pasted again.
  ClampInt(cMinPenWidth, cMaxPenWidth, O.Width);
  O.PenPaintType = Entry.PaintType;
  return O;
}

THSLObject THSLObject::CreateFromCurveColor(const TStyleCurveColorRec& Entry) {
  THSLObject O = CreateFromColor(Entry.Color);
  O.CurveSymbol = Entry.Symbol;
  return O;
}

std::string THSLObject::FormatHSL() const {
  char Buf[48];
  std::snprintf(Buf, sizeof Buf, "(%3d,%3d,%3d)", int(Hue), int(Saturation), int(Lightness) - 120);
  return Buf;
}

std::string THSLObject::ClipboardText() const {
  std::string S = std::string(HSLObjectClipboardHeader) + "\r\n";
  // This order is that of V[0] to V[8] in PasteFromText; change both together, or pasted values
  // land in the wrong fields.
  for (int64_t V : {int64_t(Width), int64_t(LineStyle), int64_t(LinePaintType), int64_t(AreaPaintType),
                    int64_t(PenPaintType), int64_t(CurveSymbol), int64_t(Hue), int64_t(Saturation),
                    int64_t(Lightness)})
    S += std::to_string(V) + "\r\n";
  return S;
}

bool THSLObject::PasteFromText(const std::string& Text) {
  // Lines end with CR LF, LF or CR.
  std::vector<std::string> Lines;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t E = Text.find_first_of("\r\n", Pos);
    if (E == std::string::npos) E = Text.size();
    Lines.push_back(Text.substr(Pos, E - Pos));
    // CR LF counts as one line end; otherwise each pair would add an empty line, and the first
    // number would fail to convert.
    if (E < Text.size() && Text[E] == '\r' && E + 1 < Text.size() && Text[E + 1] == '\n') ++E;
    Pos = E + 1;
  }
  if (Lines.empty() || Lines[0] != HSLObjectClipboardHeader) return false;
  int32_t V[9];
  for (int32_t I = 0; I < 9; ++I) {
    if (static_cast<size_t>(I) + 1 >= Lines.size()) throw EListError(I + 1);
    const std::string T = TrimText(Lines[static_cast<size_t>(I) + 1]);
    const char* B = T.data();
    const char* E = B + T.size();
    // from_chars accepts a minus sign but no plus, so a plus is skipped by hand. It also stops
    // quietly at a foreign character, hence the P != E test that refuses 12x.
    if (B != E && *B == '+') ++B;
    auto [P, Ec] = std::from_chars(B, E, V[I]);
    if (Ec != std::errc() || P != E || B == E) throw EConvertError("'" + T + "' is not a valid integer value");
  }
  if (V[0] < cMinPenWidth || V[0] > cMaxPenWidth) throw ERangeError();
  THSLObject O;
  O.Width = V[0];
  O.LineStyle = V[1];
  O.LinePaintType = V[2];
  O.AreaPaintType = V[3];
  O.PenPaintType = V[4];
  O.CurveSymbol = V[5];
  O.Hue = checkedByte(V[6]);
  O.Saturation = checkedByte(V[7]);
  O.Lightness = checkedByte(V[8]);
  *this = O;
  return true;
}

// ---------------------------------------------------------------- texts of colour sets

bool ParseCurveColorText(const std::string& Text, std::span<TStyleCurveColorRec, 12> Entries) {
  const std::string T = TrimText(Text);
  std::vector<int64_t> Numbers;
  size_t I = 0;
  while (I < T.size()) {
    // A minus sign or decimal point separates too: -5 reads as 5, and 1.5 as the numbers 1 and 5.
    if (T[I] < '0' || T[I] > '9') {
      ++I;
      continue;
    }
    int64_t N = 0;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') {
      // Growth stops once N exceeds INT32_MAX, so N stays at most 21474836479, which fits 64 bits
      // yet still fails the range checks below.
      if (N <= INT32_MAX) N = N * 10 + (T[I] - '0');  // larger numbers only need to stay out of range
      ++I;
    }
    Numbers.push_back(N);
  }
  if (Numbers.size() < 48) return false;
  std::array<TStyleCurveColorRec, 12> R;
  for (size_t E = 0; E < 12; ++E) {
    const int64_t Symbol = Numbers[4 * E];
    if (Symbol > INT32_MAX) throw ERangeError();
    R[E].Symbol = static_cast<int32_t>(Symbol);
    R[E].Color = {checkedByte(Numbers[4 * E + 1]), checkedByte(Numbers[4 * E + 2]), checkedByte(Numbers[4 * E + 3])};
  }
  std::copy(R.begin(), R.end(), Entries.begin());
  return true;
}

void LoadDefaultCurveColors(std::span<TStyleCurveColorRec, 12> Entries) {
  // The result can be dropped because the built-in text holds exactly 48 numbers, all in range.
  ParseCurveColorText(SDefaultCurveColors, Entries);
}

std::string AreaColorsText(std::span<const TStyleAreaColorRec> Entries) {
  std::string S;
  for (const auto& E : Entries) {
    addNumber(S, E.PaintType);
    addColor(S, E.Color);
  }
  return TrimSeparators(S);
}

std::string GridLinesText(std::span<const TStyleGridLineRec> Entries) {
  std::string S;
  for (const auto& E : Entries) {
    addNumber(S, E.LineStyle);
    addNumber(S, E.PaintType);
    addColor(S, E.Color);
  }
  return TrimSeparators(S);
}

std::string LayoutColorsText(std::span<const THSLColor> Entries) {
  std::string S;
  for (const auto& E : Entries) addColor(S, E);
  return TrimSeparators(S);
}

std::string ContourPensText(std::span<const TContourPenRec> Entries) {
  std::string S;
  for (const auto& E : Entries) {
    addNumber(S, E.Width);
    addNumber(S, E.PaintType);
    addColor(S, E.Color);
  }
  return TrimSeparators(S);
}

std::string CurveColorsText(std::span<const TStyleCurveColorRec> Entries) {
  std::string S;
  for (const auto& E : Entries) {
    // With symbols of 0 or more, the text of twelve entries reads back through
    // ParseCurveColorText, which expects this order.
    addNumber(S, E.Symbol);
    addColor(S, E.Color);
  }
  return TrimSeparators(S);
}

}  // namespace kelo
