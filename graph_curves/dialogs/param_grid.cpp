/*
 * Calculates the defaults and corrections behind the parameter dialogs, without any user interface
 * or stored state. The preset function describes how a column is edited, while the vector
 * functions fill, close or continue a column of values, partly in place. The legend comparison
 * splits off trailing numbers and falls back to a plain comparison ignoring case.
 */
#include "graph_curves/dialogs/param_grid.h"

#include <cmath>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/vocabulary.h"

namespace kelo {

namespace {

// Three significant digits keep captions short: 31 data sets end at 348.387 degrees, shown as
// "348".
std::string Num3(double V) {
  char B[64];
  std::snprintf(B, sizeof B, "%.3g", V);
  return B;
}

// Where one text is the beginning of the other, the shorter sorts first.
int32_t CompareNoCase(const std::string& A, const std::string& B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t i = 0; i < N; ++i) {
    // The cast is needed because tolower is undefined for negative char values, which occur with
    // non-ASCII text.
    const int a = std::tolower(static_cast<unsigned char>(A[i])), b = std::tolower(static_cast<unsigned char>(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

std::string Trimmed(const std::string& S) {
  const size_t a = S.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return S.substr(a, S.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

TParamRangeSetup ParamRangeSetup(int32_t System, int32_t Index, int32_t N) {
  TParamRangeSetup S;
  const std::string SysName = CoordSystemText(System);
  // Indices 3 and 4 are handled first because they mean the same in every coordinate system.
  if (Index == 3) {
    S.Info = "Driving parameter of the system, such as voltage, current, etc.";
    return S;
  }
  if (Index == 4) {
    S.Info = "Omni-purpose parameter.";
    S.Presets.push_back({1, static_cast<double>(N), "Indexing 1 ... " + std::to_string(N)});
    return S;
  }
  if (System == 0) {
    S.Kind = pek_Distance;
    const char* Names[] = {"x", "y", "z"};
    S.Info = std::string(Names[std::clamp(Index, 0, 2)]) + " - component of cartesian coordinate system";
    return S;
  }
  if (Index == 0) {
    S.Kind = pek_PositiveDistance;
    S.Info = "Distance in meter of " + SysName + " coordinate system";
    return S;
  }
  if (System == 1 && Index == 1) {
    S.Kind = pek_Angle;
    S.AngleMin = -180;
    S.AngleMax = 180;
    S.Info = "Range of polar angle in degree of spherical coordinate system";
    S.Presets = {{0, 90, "0 ...  90 deg"}, {0, 180, "0 ... 180 deg"}, {-90, 90, "-90 ... 90 deg"}};
    return S;
  }
  if ((System == 1 && Index == 2) || (System == 2 && Index == 1)) {
    S.Kind = pek_Angle;
    S.AngleMin = -360;
    S.AngleMax = 360;
    S.Info = "Range of axial angle in degree of " + SysName + " coordinate system";
    // The full-circle presets stop one step early, so that the last data set does not repeat the
    // first direction. With N = 36 the step is 10 and the ranges are 0 to 350 and -180 to 170. A
    // count of zero gives step 0 and avoids the division.
    const double Step = N > 0 ? 360.0 / N : 0.0;
    S.Presets = {{0, 360 - Step, "   0 ... " + Num3(360 - Step) + " deg"},
                 {-180, 180 - Step, "-180 ... " + Num3(180 - Step) + " deg"},
                 {-90, 90, "-90 ... 90 deg"}};
    return S;
  }
  S.Kind = pek_Distance;  // cylindrical position
  S.Info = "Axisal position of cylindrical coordinate system";
  return S;
}

bool ParamAngleRangeOk(double Min, double Max) { return std::fabs(Max - Min) <= 360.0; }

std::vector<double> FillParamRange(double First, double Last, int32_t N) {
  std::vector<double> V;
  // N == 1 is split off because N - 1 would divide by zero; N of zero or less gives an empty
  // vector.
  for (int32_t i = 0; i < N; ++i) V.push_back(N == 1 ? First : First + i * (Last - First) / (N - 1));
  return V;
}

bool IsFullCircleSpan(double D) {
  D = std::fabs(D);
  // K is the decimal exponent, so Scale moves three digits before the point. For 360.4, K is 2 and
  // Scale 1, giving 360, a match; 359.9 gives 359, and 36 gives 360 against 3600.
  const int32_t K = D > 0 ? static_cast<int32_t>(std::floor(std::log10(D))) : 0;
  const double Scale = std::pow(10.0, 2 - K);
  // The small addend stops rounding errors from truncating a product just below a whole number to
  // the next lower one.
  return std::trunc(D * Scale + 1e-9) == std::trunc(360.0 * Scale + 1e-9);
}

// Only the first value and the count matter: four values starting at 10 become 10, 100, 190 and
// 280.
void CorrectFullCircle(std::vector<double>& Values) {
  if (Values.empty()) return;
  const double First = Values.front(), Step = 360.0 / static_cast<double>(Values.size());
  for (size_t i = 0; i < Values.size(); ++i) Values[i] = First + static_cast<double>(i) * Step;
}

void PerpetuateColumn(std::vector<double>& V, int32_t First, int32_t Last) {
  const int32_t N = static_cast<int32_t>(V.size());
  // An invalid selection leaves the column unchanged.
  if (First < 0 || Last >= N || First > Last) return;
  if (Last - First >= 2) {
    const double A = V[First], B = V[Last];
    // The end rows stay fixed. With 2 and 8 at the ends of four rows, the inner ones become 4 and
    // 6.
    for (int32_t i = First + 1; i < Last; ++i) V[i] = A + (B - A) * (i - First) / (Last - First);
    return;
  }
  // A single row gives S = 0 and is copied to the whole column. Rows holding 10 and 20 continue
  // with 30 below and 0 above.
  const double S = V[Last] - V[First];
  // Both loops run outward from the selection, as each row builds on the neighbour just written.
  for (int32_t i = Last + 1; i < N; ++i) V[i] = V[i - 1] + S;
  for (int32_t i = First - 1; i >= 0; --i) V[i] = V[i + 1] - S;
}

// With equal text parts the numbers decide, so "Curve 2" sorts before "curve 10".
int32_t CompareLegendsNatural(const std::string& A0, const std::string& B0) {
  const std::string A = Trimmed(A0), B = Trimmed(B0);
  std::string TA, TB;
  double NA = 0, NB = 0;
  const bool HA = SplitTrailingNumber(A, TA, NA), HB = SplitTrailingNumber(B, TB, NB);
  if (!HA || !HB) return CompareNoCase(A, B);
  // Blanks between text and number must not make otherwise equal text parts differ.
  TA = Trimmed(TA);
  TB = Trimmed(TB);
  if (EqualText(TA, TB)) return CompareDoubles(NA, NB);
  // A legend that is only a number has no text part to compare, so the whole legends are compared.
  if (TA.empty() || TB.empty()) return CompareNoCase(A, B);
  return CompareNoCase(TA, TB);
}

}  // namespace kelo
