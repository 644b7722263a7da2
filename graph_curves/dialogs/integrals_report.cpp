/*
 * Builds a text report of a curve's means, extremes and deviations, one string per line. The x
 * scale picks one of four integration grids, and the integral divided by its width gives the mean.
 * That mean then feeds the ratios and deviations of the amplitude, level, real and imaginary
 * sections. Too few points, an empty range or a zero integral end the report early with a short
 * note.
 */
#include "graph_curves/dialogs/integrals_report.h"

#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/statistics.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"

namespace kelo {

namespace {

// Bound for the x tests of the logarithmic grids: an x within this distance of zero counts as
// zero.
constexpr double Tiny = 1e-30;

std::string Val(int32_t Unit, double V) { return FormatValueWithUnit(3, Unit, V); }
std::string Rng(int32_t Unit, double A, double B) { return FormatRangeWithUnit(TRange{A, B}, 3, Unit, false, true); }

// The offset comes off after the halving for power levels: 20 dB with an offset of 3 gives 20 *
// 0.5 - 3 = 7 on a power curve, 17 otherwise.
double LevelOfCurve(const TCurveDataGraph& C, double V) {
  double L = AmplitudeToDB(V);
  if (C.IsPowerLevel()) L *= 0.5;
  return L - C.GetLevelOffsetDB();
}

// Single-valued quantities, bt_Imag included, are read from V.Re; Imag is set only together with
// bt_Complex.
double DisplayPart(const TCurveDataGraph& C, int32_t Quantity, int32_t Index, bool Imag) {
  TComplex V;
  C.GetDisplayValue(Quantity, Index, false, V);
  return Imag ? V.Im : V.Re;
}

// Sample deviation (n - 1) around Mean, points unweighted.
double SampleStdDev(const TCurveDataGraph& C, int32_t First, int32_t Last, int32_t Quantity, bool Imag,
                    double Mean) {
  // Both ends count. Mean is the caller's integral mean, which may differ from the plain average
  // of the points. Values 1, 2, 3 around 2 give sqrt(2 / 2) = 1.
  const int32_t N = Last - First + 1;
  if (N < 2) return 0.0;
  double S = 0.0;
  for (int32_t i = First; i <= Last; ++i) {
    const double D = Mean - DisplayPart(C, Quantity, i, Imag);
    S += D * D;
  }
  return std::sqrt(S / (N - 1));
}

struct TExtremes {
  double Min = 0, Max = 0, XMin = 0, XMax = 0;
};

// Ties go to the later point.
TExtremes FindExtremes(const TCurveDataGraph& C, int32_t First, int32_t Last, int32_t Quantity) {
  // Needs First <= Last, since the first point seeds both extremes.
  TExtremes E;
  E.Min = E.Max = DisplayPart(C, Quantity, First, false);
  E.XMin = E.XMax = C.GetX(First);
  for (int32_t i = First + 1; i <= Last; ++i) {
    const double V = DisplayPart(C, Quantity, i, false);
    if (V <= E.Min) {
      E.Min = V;
      E.XMin = C.GetX(i);
    }
    if (V >= E.Max) {
      E.Max = V;
      E.XMax = C.GetX(i);
    }
  }
  return E;
}

// Divides by Mean, so callers check first that there is something to report.
void AddSection(TStringVector& L, const TExtremes& E, double Mean, double StdDev, int32_t XUnit, int32_t YUnit,
                const std::string& GridName) {
  L.push_back("   Min, Max at x = " + Val(XUnit, E.XMin) + ", " + Val(XUnit, E.XMax));
  L.push_back("   Min, Max      = " + Rng(YUnit, E.Min, E.Max));
  L.push_back("   Mean value    = " + Val(YUnit, Mean) + "  on " + GridName + " grid");
  L.push_back("     Min/Mean    = " + Val(ut_SCI, E.Min / Mean));
  L.push_back("     Max/Mean    = " + Val(ut_SCI, E.Max / Mean));
  L.push_back("     Std dev     = " + Val(ut_SCI, StdDev));
}

// Grid is a code from IntegralsGridOfScale. IntegrateComplex must map the codes the same way, or
// the sections of one report would use different grids.
void IntegrateMagnitude(int32_t Grid, const TCurveDataGraph& C, const TRange& R, double& Sum, double& Width) {
  switch (Grid) {
    case 1: IntegrateCurveMagnitudeLog(C, R, Sum, Width); break;
    case 2: IntegrateCurveMagnitudeArSinh(C, R, Sum, Width); break;
    case 3: IntegrateCurveMagnitudeNegLog(C, R, Sum, Width); break;
    default: IntegrateCurveMagnitude(C, R, Sum, Width); break;
  }
}

void IntegrateComplex(int32_t Grid, const TCurveDataGraph& C, const TRange& R, TComplex& Sum, double& Width) {
  switch (Grid) {
    case 1: IntegrateCurveComplexLog(C, R, false, Sum, Width); break;
    case 2: IntegrateCurveComplexArSinh(C, R, false, Sum, Width); break;
    case 3: IntegrateCurveComplexNegLog(C, R, false, Sum, Width); break;
    default: IntegrateCurveComplex(C, R, false, Sum, Width); break;
  }
}

}  // namespace

// The sign decides first, so ArSinh is reached only by scales whose log sign is zero; anything
// else left integrates on grid 0.
int32_t IntegralsGridOfScale(int32_t ScaleType) {
  const int32_t Sign = ScaleLogSign(ScaleType);
  if (Sign < 0) return 3;
  if (Sign > 0) return 1;
  return ScaleType == st_ArSinh ? 2 : 0;
}

TStringVector BuildIntegralsReport(const TCurveDataGraph& C, int32_t XScaleType) {
  TStringVector L{"Integrals", " "};
  const int32_t XU = C.XUnit, YU = C.YUnit;
  const int32_t N = C.GetPointCount();
  // An integral needs two points; a lone point is listed with its plain values instead.
  if (N < 2) {
    if (N == 1 && C.Abscissa.Data != nullptr) {
      TComplex V;
      C.GetPoint(0, V);
      L.push_back("  Single point");
      L.push_back("   x = " + Val(XU, C.GetX(0)));
      L.push_back("   Real = " + Val(YU, V.Re));
      L.push_back("   Imag = " + Val(YU, V.Im));
    } else {
      L.push_back("  (no valid data present)");
    }
    return L;
  }

  TRange R;
  // Last starts below First, so untouched indices read as an empty range.
  int32_t First = 0, Last = -1, Lo = 0, Hi = 0;
  const bool Any = C.GetProcessIndexRange(R, First, Last, Lo, Hi);
  if (!Any || First < 0 || Last < First) {
    L.push_back("  (Range is zero)");
    return L;
  }
  // The range may arrive reversed, while the zero tests below need lo <= hi.
  double lo = std::min(R.Min, R.Max), hi = std::max(R.Min, R.Max);

  const int32_t Grid = IntegralsGridOfScale(XScaleType);
  std::string Note;
  // A logarithmic grid cannot include zero. With x = 0, 1, 10 First moves to the second point and
  // lo becomes 1; grid 3 mirrors this by pulling Last and hi down below zero.
  if (Grid == 1 && lo <= Tiny && Tiny < hi) {
    while (First <= Last && C.GetX(First) <= Tiny) ++First;
    // lo moves only if a point remains; otherwise the First > Last check below ends the report.
    if (First <= Last) lo = C.GetX(First);
    Note = "Corrected to first non-zero data-point.";
  } else if (Grid == 3 && lo < -Tiny && -Tiny <= hi) {
    while (Last >= First && C.GetX(Last) >= -Tiny) --Last;
    if (Last >= First) hi = C.GetX(Last);
    Note = "Corrected to first non-zero data-point.";
  }
  if (First > Last) {  // no point left on the grid's side of zero
    L.push_back("  (Range is zero)");
    return L;
  }
  const std::string GridName = ScaleTypeText(Grid);
  L.push_back(" x-axis used for integration");
  L.push_back("  Axis type = " + GridName);
  L.push_back("  Range     = " + Rng(XU, lo, hi) + "  " + Note);

  const TRange Used{lo, hi};
  double I = 0.0, W = 0.0;
  IntegrateMagnitude(Grid, C, Used, I, W);
  // Written as a negation so that a NaN integral also stops here.
  if (!(I > 0.0)) {
    L.push_back(" ");
    L.push_back(" (all values zero)");
    return L;
  }
  const double M = W > 0.0 ? I / W : 0.0;
  // The level of the mean amplitude, not the mean of the levels; SL below is taken around this
  // value.
  const double LMean = LevelOfCurve(C, M);
  const double SA = SampleStdDev(C, First, Last, bt_Ampl, false, M);
  const double SL = SampleStdDev(C, First, Last, bt_LeveldB, false, LMean);
  const TExtremes EA = FindExtremes(C, First, Last, bt_Ampl);

  L.push_back(" ");
  L.push_back(" Amplitude");
  AddSection(L, EA, M, SA, XU, YU, GridName);

  L.push_back(" ");
  L.push_back(C.IsPowerLevel() ? " Level  (power)" : " Level");
  // Converting the amplitude extremes is enough, as the level rises with amplitude, so their x
  // positions hold here too.
  const double LMin = LevelOfCurve(C, EA.Min), LMax = LevelOfCurve(C, EA.Max);
  L.push_back("   Min, Max at x = " + Val(XU, EA.XMin) + ", " + Val(XU, EA.XMax));
  L.push_back("   Min, Max      = " + Rng(ut_Level, LMin, LMax));
  L.push_back("   Mean value    = " + Val(ut_Level, LMean) + "  on " + GridName + " grid");
  // Ratios become differences in dB: a minimum of -10 against a mean of -4 shows -6.
  L.push_back("     Min/Mean    = " + Val(ut_Level, LMin - LMean));
  L.push_back("     Max/Mean    = " + Val(ut_Level, LMax - LMean));
  L.push_back("     Std dev     = " + Val(ut_SCI, SL));

  TComplex K{};
  double WC = 0.0;
  IntegrateComplex(Grid, C, Used, K, WC);
  // A zero width leaves K at zero, which leads to the zero lines below instead of a division.
  K = WC > 0.0 ? TComplex{K.Re / WC, K.Im / WC} : TComplex{};
  const double SR = SampleStdDev(C, First, Last, bt_Complex, false, K.Re);
  const double SI = SampleStdDev(C, First, Last, bt_Complex, true, K.Im);

  L.push_back(" ");
  // The test also keeps AddSection from dividing by a zero mean.
  if (K.Re != 0.0) {
    L.push_back(C.IsComplex() ? " Real part of complex" : " Real");
    AddSection(L, FindExtremes(C, First, Last, bt_Real), K.Re, SR, XU, YU, GridName);
  } else {
    L.push_back(" Real part zero");
  }
  if (C.IsComplex()) {
    L.push_back(" ");
    if (K.Im != 0.0) {
      L.push_back(" Imaginary part of complex");
      AddSection(L, FindExtremes(C, First, Last, bt_Imag), K.Im, SI, XU, YU, GridName);
    } else {
      L.push_back(" Imaginary part zero");
    }
  }
  return L;
}

}  // namespace kelo
