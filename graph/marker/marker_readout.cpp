/*
 * Builds the short text pieces that name positions and differences beside markers. The functions
 * keep no state: each joins fixed labels to numbers from FormatValueWithUnitRec, and the two local
 * helpers settle which flags and which unit type that call receives.
 */
#include "graph/marker/marker_readout.h"

namespace kelo {

namespace {

std::string fmt(const TValueFormatRec& F, bool Blank, double V) { return FormatValueWithUnitRec(F, Blank, false, V); }
std::string ratio(const TValueFormatRec& F, double V) { return fmt(TValueFormatRec{F.Digits, 0}, false, V); }

}  // namespace

std::string FormatXReadout(const TValueFormatRec& Format, double X) { return "x= " + fmt(Format, true, X); }

// With X1 = 2 and X2 = 5 the parts are a difference of 3 and a ratio of 2.5. The zero test guards
// the division, so an origin at 0 shows the difference alone.
std::string FormatXDifference(const TValueFormatRec& Format, double X2, double X1) {
  std::string text = "dx=" + fmt(Format, false, X2 - X1);
  if (X1 != 0.0) text += ", rx=" + ratio(Format, X2 / X1);
  return text;
}

std::string FormatXYReadout(double X, double Y, const TValueFormatRec& XFormat, const TValueFormatRec& YFormat) {
  return FormatXYReadout(X, XFormat, fmt(YFormat, true, Y));
}

std::string FormatXYReadout(double X, const TValueFormatRec& XFormat, const std::string& YText) {
  return "x= " + fmt(XFormat, true, X) + ",  y= " + YText;
}

std::string FormatXYDifference(double X1, double Y1, double X2, double Y2, const TValueFormatRec& XFormat,
                               const TValueFormatRec& YFormat) {
  std::string text = "dx=" + fmt(XFormat, false, X2 - X1) + ", dy=" + fmt(YFormat, false, Y2 - Y1);
  if (X1 != 0.0) text += ", rx=" + ratio(XFormat, X2 / X1);
  return text;
}

std::string FormatZReadout(const TValueFormatRec& Format, double Z) { return "z= " + fmt(Format, false, Z); }

std::string FormatZRelation(int32_t BodeType, const TValueFormatRec& Format, double Z2, double Z1) {
  switch (BodeType) {
    case 0:
    case 1:
    case 2:
    case 4:
      // Tested before dividing, so 0 / 0 also reads as oo and no NaN reaches the formatter.
      if (Z1 == 0.0) return "rz=oo";
      return "rz=" + fmt(Format, false, Z2 / Z1);
    case 3:
    case 5:
      return "rz=" + fmt(Format, false, Z2 - Z1);
    default:
      return std::string();
  }
}

}  // namespace kelo
