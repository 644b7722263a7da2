#include "graph_curves/mapping/point_mapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <exception>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "curvedata/model/graph_curve.h"
#include "foundation/core/utils.h"
#include "foundation/math/complex.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

constexpr double MaxCoord = 32000.0;

int32_t toPixel(double P, int32_t Fallback) { return PositionToPixel(P, Fallback); }

int32_t roundClamped(double V) {
  if (!std::isfinite(V)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(V, -MaxCoord, MaxCoord)));
}

// One axis' value-to-pixel mapping with the per-range work done once; linear
// and positive log scales take the same arithmetic as ScaleValueToPos inline.
struct TAxisMapper {
  int32_t Scale, Orientation, Fallback;
  TRange Range, Pos;
  double Lig, PW = 0.0, Span = 0.0, LogSpan = 0.0;
  int32_t Mode = 0;  // 0 general, 1 linear, 2 positive log
  TAxisMapper(int32_t S, int32_t O, const TRange& R, const TRange& P, double L, int32_t F)
      : Scale(S), Orientation(O), Fallback(F), Range(R), Pos(P), Lig(L) {
    if (!IsRangeValidForScale(R, S) || !IsRangeValidForScale(P, st_Linear)) return;
    PW = P.Max - P.Min;
    if (S == st_Linear) {
      Mode = 1;
      Span = R.Max - R.Min;
    } else if (S == st_LogPos) {
      Mode = 2;
      LogSpan = std::log(R.Max / R.Min);
    }
  }
  int32_t operator()(double V) const {
    double D = 0.0;
    if (Mode == 1) {
      D = (V - Range.Min) / Span * PW;
    } else if (Mode == 2) {
      if (V > 0.0) D = std::log(V / Range.Min) / LogSpan * PW;
    } else {
      return toPixel(ScaleValueToPos(Scale, Orientation, Range, CurveLinLogStretch, Lig, Pos, V), Fallback);
    }
    return toPixel(Orientation == so_Normal ? Pos.Min + D : Pos.Max - D, Fallback);
  }
  // As operator(), and End := an abscissa below which every larger value still
  // maps to the same pixel (-inf when that is not known). Linear and positive
  // log x scales only; a margin keeps values near the boundary computed exactly.
  int32_t MapWithEnd(double V, double& End) const {
    End = -std::numeric_limits<double>::infinity();
    if (Orientation != so_Normal || (Mode != 1 && Mode != 2) || !(PW > 0.0)) return (*this)(V);
    // the position as operator() computes it, the logarithm taken once
    const double Raw = Pos.Min + (Mode == 1 ? (V - Range.Min) / Span * PW
                                             : (V > 0.0 ? std::log(V / Range.Min) / LogSpan * PW : 0.0));
    const int32_t P = toPixel(Raw, Fallback);
    if (!(std::abs(Raw) < MaxCoord) || (Mode == 2 && !(V > 0.0))) return P;
    End = columnEnd(P);
    return P;
  }

 private:
  // The end of pixel column P's abscissae (-inf when not known): every curve
  // of a rebuild ends its columns at the same abscissae, and on a log scale
  // each costs an exp. Kept per thread for the last axis asked about.
  double columnEnd(int32_t P) const {
    struct TKept {
      int32_t Mode = 0;
      double RMin = 0, Span = 0, LogSpan = 0, PMin = 0, PW = 0;
      int32_t From = 0;
      std::vector<double> Ends;  // NaN: not computed yet
    };
    thread_local TKept kept;
    if (kept.Mode != Mode || !(kept.RMin == Range.Min) || !(kept.Span == Span) || !(kept.LogSpan == LogSpan) ||
        !(kept.PMin == Pos.Min) || !(kept.PW == PW)) {
      kept.Mode = Mode, kept.RMin = Range.Min, kept.Span = Span, kept.LogSpan = LogSpan, kept.PMin = Pos.Min;
      kept.PW = PW;
      kept.From = int32_t(std::floor(Pos.Min)) - 1;
      // the columns of the plot and one beyond each side; others are computed each time
      kept.Ends.assign(PW < 65536.0 ? size_t(PW) + 4 : 0, std::numeric_limits<double>::quiet_NaN());
    }
    const int64_t k = int64_t(P) - kept.From;
    if (k >= 0 && k < int64_t(kept.Ends.size())) {
      double& E = kept.Ends[size_t(k)];
      if (std::isnan(E)) E = computeColumnEnd(P);
      return E;
    }
    return computeColumnEnd(P);
  }
  double computeColumnEnd(int32_t P) const {
    const double T = (double(P) + 0.5 - Pos.Min) / PW;
    const double B = Mode == 1 ? Range.Min + T * Span : Range.Min * std::exp(T * LogSpan);
    return std::isfinite(B) ? B - std::abs(B) * 1e-9 : -std::numeric_limits<double>::infinity();
  }
};

TAxisMapper xMapper(const TCartesianMapping& M) {
  return TAxisMapper(M.XScale, so_Normal, M.XRange, TRange{double(M.MapRect.Left), double(M.MapRect.Right)}, M.XLig,
                     M.MapRect.Left);
}

TAxisMapper zMapper(const TCartesianMapping& M) {
  return TAxisMapper(M.ZScale, so_Reversed, M.ZRange, TRange{double(M.MapRect.Top), double(M.MapRect.Bottom)},
                     M.ZLig, M.MapRect.Bottom);
}

// Samples held in two arrays, linear interpolation (and extrapolation at the ends) between.
struct TArraySource {
  const TMapSamples& S;
  size_t N;
  explicit TArraySource(const TMapSamples& A) : S(A), N(std::min(A.X.size(), A.V.size())) {}
  int32_t Count() const { return int32_t(N); }
  const double* RawXs() const { return S.X.data(); }
  const double* RawVs() const { return S.V.data(); }
  const double* KeyValues() const { return nullptr; }
  double Key(int32_t) const { return 0.0; }
  double X(int32_t I) const { return S.X[size_t(I)]; }
  double V(int32_t I) const { return S.V[size_t(I)]; }
  double VAt(double X) const {
    if (N == 1) return S.V[0];
    auto It = std::upper_bound(S.X.begin(), S.X.begin() + ptrdiff_t(N), X);
    size_t I = It == S.X.begin() ? 1 : size_t(It - S.X.begin());
    if (I >= N) I = N - 1;
    const double X0 = S.X[I - 1], X1 = S.X[I];
    if (X1 == X0) return S.V[I];
    return S.V[I - 1] + (S.V[I] - S.V[I - 1]) * (X - X0) / (X1 - X0);
  }
  // First and last sample inside R; false when the samples and R do not overlap.
  bool Indices(const TRange& R, int32_t& Lo, int32_t& Hi) const {
    if (N == 0 || !(R.Min < R.Max)) return false;
    if (!(S.X[0] <= R.Max && S.X[N - 1] >= R.Min)) return false;
    Lo = int32_t(std::lower_bound(S.X.begin(), S.X.begin() + ptrdiff_t(N), R.Min) - S.X.begin());
    Hi = int32_t(std::upper_bound(S.X.begin(), S.X.begin() + ptrdiff_t(N), R.Max) - S.X.begin()) - 1;
    return true;
  }
};

// A curve's scaled abscissae and one part of its display values, read in place.
// A real curve shown as it is (no scaling, no window) is read straight from its arrays.
// Samples are counted in the rising order of the abscissae (RisingPoint): a
// negative x stretch shows the points backwards.
struct TCurveSource {
  const TCurveDataBase& C;
  int32_t DisplayType, Part;
  bool Falling = false;
  const double* RawX = nullptr;
  const double* RawV = nullptr;
  // Magnitude keys: a display part that grows with the magnitude (amplitude,
  // level) orders its samples by re^2 + im^2 read from the value array.
  const double* KeyData = nullptr;
  int32_t KeyStride = 1;
  TCurveSource(const TCurveDataBase& Curve, int32_t ADisplayType, int32_t APart)
      : C(Curve), DisplayType(ADisplayType), Part(APart), Falling(Curve.XDescending()) {
    if (!unscaled()) return;
    if (plainValues()) {
      RawX = C.Abscissa.Data;
      RawV = C.Values.Data;
    } else if (Part == 1 && !C.IsPolarComplex() &&
               (DisplayType == bt_Ampl || DisplayType == bt_Mag || DisplayType == bt_LeveldB ||
                DisplayType == bt_Ampl_Phase || DisplayType == bt_Mag_Phase || DisplayType == bt_LeveldB_Phase)) {
      RawX = C.Abscissa.Data;
      KeyData = C.Values.Data;
      KeyStride = C.IsComplex() ? 2 : 1;
    }
  }
  // The arrays hold what is shown: no x or value scaling, no window.
  bool unscaled() const {
    const TCurveScalingRec& S = C.Scaling;
    if (C.Count < 1 || C.Abscissa.Data == nullptr || C.Values.Data == nullptr || C.Abscissa.Count < C.Count ||
        C.Values.Count < C.Count)
      return false;
    if (S.XScaling.Active || S.ValueFactor != 1.0 || !(S.Amplification == TAmplificationRec{}) ||
        !(S.PhaseCorrection == TPhaseCorrectionRec{}) || C.ProcessWindow.Active)
      return false;
    if (const auto* G = dynamic_cast<const TCurveDataGraph*>(&C); G != nullptr && G->HasProcessWindow(false))
      return false;
    return true;
  }
  bool plainValues() const {
    if (DisplayType != bt_Real || Part != 1 || C.IsComplex()) return false;
    // The arrays must read as the display values do.
    for (int32_t I : {0, C.Count / 2, C.Count - 1}) {
      TComplex D;
      C.GetDisplayValue(DisplayType, I, false, D);
      const double V = C.Values.Data[I];
      if (!(D.Re == V || (std::isnan(D.Re) && std::isnan(V))) || C.GetX(I) != C.Abscissa.Data[I]) return false;
    }
    return true;
  }
  const double* KeyValues() const { return KeyData; }
  double Key(int32_t I) const {
    if (KeyStride == 1) return KeyData[I] * KeyData[I];
    const double A = KeyData[2 * int64_t(I)], B = KeyData[2 * int64_t(I) + 1];
    return A * A + B * B;
  }
  int32_t Count() const { return C.Count; }
  const double* RawXs() const { return RawX; }
  const double* RawVs() const { return RawV; }
  int32_t Point(int32_t I) const { return Falling ? C.Count - 1 - I : I; }
  double X(int32_t I) const { return RawX != nullptr ? RawX[I] : C.GetX(Point(I)); }
  double V(int32_t I) const { return RawV != nullptr ? RawV[I] : valueOf(Point(I)); }
  // The display part of the point at Index.
  double valueOf(int32_t Index) const {
    TComplex D;
    C.GetDisplayValue(DisplayType, Index, false, D);
    return PartValue(Part, D);
  }
  double VAt(double X) const {
    if (BodeTypePart(DisplayType, Part) == bt_Phase && X >= C.GetXMin() && X <= C.GetXMax()) {
      // Phases are drawn as the samples show them (wrapped into -180..180 unless the
      // curve keeps a continuous phase for this display): an edge between two samples
      // lies on the straight line drawn between them.
      const int32_t I = std::max(C.IndexAt(X), 0);
      if (I >= C.Count - 1) return valueOf(C.Count - 1);
      return InterpolateLinear(X, C.GetX(I), C.GetX(I + 1), valueOf(I), valueOf(I + 1));
    }
    TComplex D;
    C.GetDisplayValueAtX(DisplayType, false, X, false, D);
    return PartValue(Part, D);
  }
  bool Indices(const TRange& R, int32_t& Lo, int32_t& Hi) const {
    if (C.Count == 1) {  // a lone sample has no abscissa range of its own
      if (!(R.Min <= C.GetX(0) && C.GetX(0) <= R.Max)) return false;
      Lo = Hi = 0;
      return true;
    }
    int32_t First = -1, Last = -1, B0 = 0, B1 = 0;
    if (C.Count < 1 || !C.FindIndexRangeOf(R, First, Last, B0, B1)) return false;
    if (Falling) {
      const int32_t F = First;
      First = C.Count - 1 - Last;
      Last = C.Count - 1 - F;
    }
    // An end snapped to a sample a rounding error left of the range starts one further.
    if (First <= Last && X(First) < R.Min) ++First;
    Lo = First;
    Hi = Last;
    return true;
  }
};

// The abscissae a Cartesian trace of the curve shows: the x range narrowed to
// the curve's processing window; false when nothing of the curve can show.
bool curveVisibleRange(const TCurveDataBase& C, const TRange& XRange, TRange& R) {
  R = XRange;
  if (C.Count < 1 || !(R.Min < R.Max)) return false;
  if (const auto* G = dynamic_cast<const TCurveDataGraph*>(&C)) {
    TRange W = R;
    if (G->ClipToProcessWindow(W)) R = W;
  }
  if (!(R.Min < R.Max)) return false;
  const double A = C.GetX(0), B = C.GetX(C.Count - 1);
  return C.Count == 1 || RangesOverlap(R, TRange{std::min(A, B), std::max(A, B)});
}

// The second quantity of a display type whose second quantity is the phase maps linearly.
TCartesianMapping forPart(const TCartesianMapping& M, int32_t DisplayType, int32_t Part) {
  TCartesianMapping P = M;
  if (Part == 2 && BodeTypePart(DisplayType, 2) == bt_Phase) P.ZScale = st_Linear;
  return P;
}

// Column thinning of a decimated polyline.
struct TColumnState {
  int32_t LastX = 0;
  bool Active = false;
  int32_t Lowest = 0;
  int32_t Highest = 0;
};

void closeColumn(const TRect& Clip, TColumnState& C, TClipState& S, const TPoint& P, TPointVector& Out) {
  if (C.Active) {
    const TPoint Mid{C.LastX, int32_t((int64_t(C.Lowest) + C.Highest) / 2)};
    AddClippedPoint(Clip, Mid, S, Out);
    AddColumnSpan(Clip, C.LastX, C.Lowest, C.Highest, S.Outside, Mid, Out);
  }
  AddClippedPoint(Clip, P, S, Out);
  C.Active = false;
}

}  // namespace

TPoint MapOrigin(const TRect& R, const TRange& XRange, const TRange& ZRange, double XLig, double ZLig,
                 int32_t XScale, int32_t ZScale) {
  const int32_t X = MapValueToX(XScale, XRange, R, 0.0, XLig);
  const int32_t Y = MapValueToY(ZScale, ZRange, R, 0.0, ZLig);
  return TPoint{std::clamp(X, std::min(R.Left, R.Right), std::max(R.Left, R.Right)),
                std::clamp(Y, std::min(R.Top, R.Bottom), std::max(R.Top, R.Bottom))};
}

bool IsInYBand(int32_t Y, const TRect& Clip) { return Clip.Top <= Y && Y <= Clip.Bottom; }

bool BothBeyondSameEdge(int32_t Y1, int32_t Y2, const TRect& Clip) {
  return (Y1 < Clip.Top && Y2 < Clip.Top) || (Y1 > Clip.Bottom && Y2 > Clip.Bottom);
}

TPoint IntersectWithBandEdge(const TPoint& A, const TPoint& B, const TRect& Clip) {
  const int32_t Edge = A.Y < Clip.Top ? Clip.Top : Clip.Bottom;
  if (A.X == B.X || A.Y == B.Y) return TPoint{A.X, Edge};
  // x where the line through A and B meets the edge; 64-bit free of overflow.
  const double X = double(A.X) + double(int64_t(Edge) - A.Y) * double(int64_t(B.X) - A.X) / double(int64_t(B.Y) - A.Y);
  return TPoint{roundClamped(X), Edge};
}

void AddClippedPoint(const TRect& Clip, const TPoint& N, TClipState& S, TPointVector& Out) {
  if (IsInYBand(N.Y, Clip)) {
    if (S.Outside) {
      Out.push_back(IntersectWithBandEdge(S.LastOutside, N, Clip));
      S.Outside = false;
    }
    Out.push_back(N);
    return;
  }
  const bool Same = S.Outside && BothBeyondSameEdge(S.LastOutside.Y, N.Y, Clip);
  if (Out.empty() && Same) {
    S.LastOutside = N;
    S.Outside = true;
  } else if (S.Outside) {
    if (!Same) {  // jumps from one side of the band to the other
      Out.push_back(IntersectWithBandEdge(S.LastOutside, N, Clip));
      Out.push_back(IntersectWithBandEdge(N, S.LastOutside, Clip));
    }
    S.LastOutside = N;
  } else {
    if (!Out.empty()) Out.push_back(IntersectWithBandEdge(N, Out.back(), Clip));
    S.LastOutside = N;
    S.Outside = true;
  }
}

void AddColumnSpan(const TRect& Clip, int32_t X, int32_t Lowest, int32_t Highest, bool Outside, const TPoint& Mid,
                   TPointVector& Out) {
  if (Lowest >= Highest || BothBeyondSameEdge(Lowest, Highest, Clip)) return;
  Lowest = std::clamp(Lowest, Clip.Top, std::max(Clip.Top, Clip.Bottom));
  Highest = std::clamp(Highest, Clip.Top, std::max(Clip.Top, Clip.Bottom));
  if (Outside) {
    // The midpoint lies beyond an edge: the polyline waits there, so the
    // column's part inside the band is drawn as an excursion from that edge.
    if (Mid.Y < Clip.Top) {
      Out.push_back({X, Clip.Top});
      Out.push_back({X, Highest});
      Out.push_back({X, Clip.Top});
    }
    if (Mid.Y > Clip.Bottom) {
      Out.push_back({X, Clip.Bottom});
      Out.push_back({X, Lowest});
      Out.push_back({X, Clip.Bottom});
    }
    return;
  }
  if (Highest <= Mid.Y) return;
  Out.push_back({X, Highest});
  if (Lowest < Mid.Y) Out.push_back({X, Lowest});
  Out.push_back(Mid);
}

TRange SecondPartRange(int32_t DisplayType, const TRange& AxisRange) {
  if (DisplayType >= 7 && DisplayType <= 9) return TRange{-200.0, 200.0};
  return AxisRange;
}

double PartValue(int32_t Part, const TComplex& V) { return Part == 2 ? V.Im : V.Re; }

bool UsesRealPart(int32_t DisplayType, int32_t Part) { return DisplayType == 0 || (DisplayType == 6 && Part == 1); }

namespace {

// The extreme values of a pixel column on a linear or positive log value axis,
// kept as values while their pixels are sure to keep their order.
struct TValueExtremes {
  double SafeLo = 0.0, SafeHi = -1.0;  // an empty band: nothing taken
  double Lo = 0.0, Hi = 0.0;
  bool Any = false;
  explicit TValueExtremes(const TAxisMapper& Y) {
    if (Y.Orientation != so_Reversed || !(Y.PW > 0.0)) return;
    // Values whose position lies within +-31000 pixels (a margin below the clamp).
    const double TA = (Y.Pos.Max - 31000.0) / Y.PW, TB = (Y.Pos.Max + 31000.0) / Y.PW;
    double A = 0.0, B = -1.0;
    if (Y.Mode == 1 && Y.Span > 0.0) {
      A = Y.Range.Min + TA * Y.Span;
      B = Y.Range.Min + TB * Y.Span;
    } else if (Y.Mode == 2 && Y.LogSpan > 0.0) {
      // Only positive values: zero and below sit at the bottom, apart from the rest.
      A = std::max(Y.Range.Min * std::exp(TA * Y.LogSpan), std::numeric_limits<double>::min());
      B = Y.Range.Min * std::exp(TB * Y.LogSpan);
    }
    if (!std::isnan(A) && !std::isnan(B) && A <= B) SafeLo = A, SafeHi = B;
  }
  bool InBand(double V) const { return V >= SafeLo && V <= SafeHi; }
  // False when V is not taken (outside the band, or no number).
  bool Add(double V) {
    if (!(V >= SafeLo && V <= SafeHi)) return false;
    if (!Any) Lo = Hi = V, Any = true;
    Lo = std::min(Lo, V);
    Hi = std::max(Hi, V);
    return true;
  }
  void Reset() { Any = false; }
};

// The samples J .. Stop with abscissae below End and values in [Lo, Hi] (the
// first that is not ends the run): their values' extremes into VLo and VHi.
// Returns where the run ended.
int32_t columnRunPlain(const double* X, const double* V, int32_t J, int32_t Stop, double End, double Lo, double Hi,
                       double& VLo, double& VHi) {
  for (; J <= Stop && X[J] < End; ++J) {
    const double v = V[J];
    if (!(v >= Lo && v <= Hi)) break;
    VLo = std::min(VLo, v);
    VHi = std::max(VHi, v);
  }
  return J;
}

#if defined(__x86_64__)
// The same four samples a step (a column of a long curve takes tens), the rest
// one by one; the extremes are the same values whatever the order.
__attribute__((target("avx2"))) int32_t columnRunAvx2(const double* X, const double* V, int32_t J, int32_t Stop,
                                                     double End, double Lo, double Hi, double& VLo, double& VHi) {
  const __m256d end = _mm256_set1_pd(End), lo = _mm256_set1_pd(Lo), hi = _mm256_set1_pd(Hi);
  __m256d vlo = _mm256_set1_pd(VLo), vhi = _mm256_set1_pd(VHi);
  for (; J + 3 <= Stop; J += 4) {
    const __m256d v = _mm256_loadu_pd(V + J);
    const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(X + J), end, _CMP_LT_OQ),
                                     _mm256_and_pd(_mm256_cmp_pd(v, lo, _CMP_GE_OQ), _mm256_cmp_pd(v, hi, _CMP_LE_OQ)));
    if (_mm256_movemask_pd(ok) != 0xF) break;
    vlo = _mm256_min_pd(vlo, v);
    vhi = _mm256_max_pd(vhi, v);
  }
  alignas(32) double a[4], b[4];
  _mm256_store_pd(a, vlo);
  _mm256_store_pd(b, vhi);
  VLo = std::min({a[0], a[1], a[2], a[3]});
  VHi = std::max({b[0], b[1], b[2], b[3]});
  return columnRunPlain(X, V, J, Stop, End, Lo, Hi, VLo, VHi);
}
const bool kColumnRunAvx2 = __builtin_cpu_supports("avx2") != 0;
#endif

int32_t columnRun(const double* X, const double* V, int32_t J, int32_t Stop, double End, double Lo, double Hi,
                  double& VLo, double& VHi) {
#if defined(__x86_64__)
  if (kColumnRunAvx2) return columnRunAvx2(X, V, J, Stop, End, Lo, Hi, VLo, VHi);
#endif
  return columnRunPlain(X, V, J, Stop, End, Lo, Hi, VLo, VHi);
}

template <class Src>
void mapDecimated(const TCartesianMapping& M, const TRange& R, const Src& S, TPointVector& Out) {
  int32_t Lo = 0, Hi = -1;
  if (!S.Indices(R, Lo, Hi)) return;
  const int32_t Last = S.Count() - 1;
  const TAxisMapper mapX = xMapper(M), mapY = zMapper(M);
  auto map = [&](double X, double V) { return TPoint{mapX(X), mapY(V)}; };
  TClipState Clip;
  TColumnState C;
  if (Lo > Hi) {  // the visible range lies between two samples
    AddClippedPoint(M.ClipRect, map(R.Min, S.VAt(R.Min)), Clip, Out);
    AddClippedPoint(M.ClipRect, map(R.Max, S.VAt(R.Max)), Clip, Out);
    return;
  }
  if (Lo > 0) {
    const TPoint P = map(R.Min, S.VAt(R.Min));
    AddClippedPoint(M.ClipRect, P, Clip, Out);
    C.LastX = P.X;
  }
  // Samples are in abscissa order: while they stay left of the current
  // column's end they share its X. Inside a column only the extreme values
  // matter; values whose pixel lies well inside the coordinate limits keep the
  // order of their pixels, so the column tracks them as values and maps just
  // its two extremes.
  double ColumnEnd = -std::numeric_limits<double>::infinity();
  bool Dense = true;         // the last column took more than one sample
  int32_t ColumnFirst = Lo;  // the sample that opened the current column
  TValueExtremes E(mapY);
  const double* RX = S.RawXs();
  const double* RV = S.RawVs();
  const int32_t Stop = Hi == Last ? Hi - 1 : Hi;  // the last sample that may join a column
  auto accumulateY = [&C](int32_t Y) {
    if (!C.Active) C.Lowest = C.Highest = Y;
    C.Lowest = std::min(C.Lowest, Y);
    C.Highest = std::max(C.Highest, Y);
    C.Active = true;
  };
  // A run of samples ordered by magnitude keys: only the two extremes are
  // converted, unless one of them falls outside the ordered band.
  struct {
    bool Any = false;
    double Lo = 0.0, Hi = 0.0;
    int32_t ILo = 0, IHi = 0, Start = 0, End = 0;
  } K;
  auto flush = [&] {
    if (K.Any) {
      const double VHi = S.V(K.IHi), VLo = S.V(K.ILo);
      if (E.InBand(VHi) && E.InBand(VLo)) {
        accumulateY(mapY(VHi));
        accumulateY(mapY(VLo));
      } else {
        for (int32_t J = K.Start; J <= K.End; ++J) accumulateY(mapY(S.V(J)));
      }
      K.Any = false;
    }
    if (!E.Any) return;
    accumulateY(mapY(E.Hi));
    accumulateY(mapY(E.Lo));
    E.Reset();
  };
  const bool Keys = RX != nullptr && S.KeyValues() != nullptr && E.SafeLo <= E.SafeHi;
  for (int32_t I = Lo; I <= Hi; ++I) {
    const double X = S.X(I);
    const bool Closing = I == Hi && Hi == Last;
    if (X < ColumnEnd && !Closing) {
      if (RX != nullptr && RV != nullptr) {
        // The bulk of a dense curve: a tight run over the arrays.
        double VLo = E.Any ? E.Lo : std::numeric_limits<double>::infinity();
        double VHi = E.Any ? E.Hi : -std::numeric_limits<double>::infinity();
        const int32_t J = columnRun(RX, RV, I, Stop, ColumnEnd, E.SafeLo, E.SafeHi, VLo, VHi);
        if (J > I) {
          E.Lo = VLo, E.Hi = VHi, E.Any = true;
          I = J - 1;
          continue;
        }
      }
      if (Keys) {
        int32_t J = I;
        for (; J <= Stop && RX[J] < ColumnEnd; ++J) {
          const double Key = S.Key(J);
          // Keys that under- or overflowed no longer order their samples.
          if (!(Key >= 1e-300 && Key <= 1e300)) break;
          if (!K.Any) {
            K = {true, Key, Key, J, J, J, J};
          } else {
            if (Key < K.Lo) K.Lo = Key, K.ILo = J;
            if (Key > K.Hi) K.Hi = Key, K.IHi = J;
          }
          K.End = J;
        }
        if (J > I) {
          I = J - 1;
          continue;
        }
      }
      const double V = S.V(I);
      if (!E.Add(V)) accumulateY(mapY(V));
      continue;
    }
    int32_t PX = C.LastX;
    if (X >= ColumnEnd) {
      // A column's end costs an exp: worth it only where columns take several samples.
      if (Dense) {
        PX = mapX.MapWithEnd(X, ColumnEnd);
      } else {
        PX = mapX(X);
        if (PX == C.LastX) PX = mapX.MapWithEnd(X, ColumnEnd);
      }
    }
    const TPoint P{PX, mapY(S.V(I))};
    if (P.X > C.LastX || Closing) {
      Dense = I - ColumnFirst > 1;
      ColumnFirst = I;
      flush();
      closeColumn(M.ClipRect, C, Clip, P, Out);
    } else {
      accumulateY(P.Y);
    }
    C.LastX = P.X;
  }
  flush();
  if (Hi < Last) closeColumn(M.ClipRect, C, Clip, map(R.Max, S.VAt(R.Max)), Out);
}

template <class Src>
void mapPlain(const TCartesianMapping& M, const TRange& R, const Src& S, TPointVector& Out) {
  int32_t Lo = 0, Hi = -1;
  if (!S.Indices(R, Lo, Hi)) return;
  const TAxisMapper mapX = xMapper(M), mapY = zMapper(M);
  int32_t LastX = 0;
  const int32_t Top = M.ClipRect.Top, Bottom = std::max(M.ClipRect.Top, M.ClipRect.Bottom);
  for (int32_t I = Lo; I <= Hi; ++I) {
    TPoint P{mapX(S.X(I)), mapY(S.V(I))};
    if (P.X < M.MapRect.Left || P.X > M.MapRect.Right) continue;
    if (I == Lo || I == Hi || P.X > LastX) {
      P.Y = std::clamp(P.Y, Top, Bottom);
      Out.push_back(P);
      LastX = P.X;
    }
  }
}

// Runs a curve mapper; a failure leaves nothing mapped.
template <class F>
void guarded(TPointVector& Out, F&& Map) {
  const size_t Start = Out.size();
  try {
    Map();
  } catch (const std::exception&) {
    Out.resize(Start);
  }
}

}  // namespace

void MapSamplesDecimated(const TCartesianMapping& M, const TMapSamples& S, TPointVector& Out) {
  mapDecimated(M, M.XRange, TArraySource(S), Out);
}

void MapSamplesPlain(const TCartesianMapping& M, const TMapSamples& S, TPointVector& Out) {
  mapPlain(M, M.XRange, TArraySource(S), Out);
}

void MapCurveDecimated(const TCartesianMapping& M, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                       TPointVector& Out) {
  guarded(Out, [&] {
    TRange R;
    if (!curveVisibleRange(Curve, M.XRange, R)) return;
    mapDecimated(forPart(M, DisplayType, Part), R, TCurveSource{Curve, DisplayType, Part}, Out);
  });
}

void MapCurvePlain(const TCartesianMapping& M, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                   TPointVector& Out) {
  guarded(Out, [&] {
    TRange R;
    if (!curveVisibleRange(Curve, M.XRange, R)) return;
    mapPlain(forPart(M, DisplayType, Part), R, TCurveSource{Curve, DisplayType, Part}, Out);
  });
}

int32_t PhaseSteps(double Phase1, double Phase2, int32_t Minimum) {
  const double D = std::abs(Phase2 - Phase1) / 45.0;
  // No number: one straight step. Beyond 125 turns between two samples the
  // trace fills its band anyway; more steps would only stall the drawing.
  const int32_t N = std::isnan(D) ? 1 : int32_t(std::min(std::nearbyint(D), double(MaxPhaseSteps)));
  return std::max(N, std::max(Minimum, 1));
}

void MapCurvePhaseInterpolated(const TCartesianMapping& M0, int32_t DisplayType, int32_t Part,
                               const TCurveDataBase& Curve, TPointVector& Out) {
  guarded(Out, [&] {
    TRange R;
    if (!curveVisibleRange(Curve, M0.XRange, R)) return;
    int32_t Lo = 0, Hi = -1;
    if (!TCurveSource{Curve, DisplayType, Part}.Indices(R, Lo, Hi)) return;
    const TCartesianMapping M = forPart(M0, DisplayType, Part);
    const TAxisMapper mapX = xMapper(M), mapY = zMapper(M);
    const bool Real = UsesRealPart(DisplayType, Part);
    const int32_t Last = Curve.Count - 1;
    // The interval ends: (abscissa, magnitude, phase in degrees).
    struct TEnd {
      double X;
      TComplex P;
    };
    std::vector<TEnd> Ends;
    auto at = [&](double X) {
      TComplex V;
      Curve.GetScaledValueAtX(true, false, X, V);
      return TEnd{X, V};
    };
    auto sample = [&](int32_t I) {  // counted from the lowest abscissa
      TComplex V;
      Curve.GetScaledValue(Curve.RisingPoint(I), true, V);
      return TEnd{Curve.GetX(Curve.RisingPoint(I)), V};
    };
    if (Lo > Hi) {
      Ends = {at(R.Min), at(R.Max)};
    } else {
      if (Lo > 0) Ends.push_back(at(R.Min));
      for (int32_t I = Lo; I <= Hi; ++I) Ends.push_back(sample(I));
      if (Hi < Last) Ends.push_back(at(R.Max));
    }
    TClipState Clip;
    TColumnState C;
    bool First = true;
    auto add = [&](const TEnd& A, const TEnd& B, double X, bool Closing) {
      const TComplex V = PolarDegToComplex(InterpolateComplexLinear(A.P, B.P, X, A.X, B.X));
      const TPoint P{mapX(X), mapY(Real ? V.Re : V.Im)};
      if (First || P.X > C.LastX || Closing) {
        closeColumn(M.ClipRect, C, Clip, P, Out);
      } else {
        if (!C.Active) C.Lowest = C.Highest = P.Y;
        C.Lowest = std::min(C.Lowest, P.Y);
        C.Highest = std::max(C.Highest, P.Y);
        C.Active = true;
      }
      C.LastX = P.X;
      First = false;
    };
    // Each interval adds its start and inner sub-points, the last one also its end.
    for (size_t K = 0; K + 1 < Ends.size(); ++K) {
      const TEnd& A = Ends[K];
      const TEnd& B = Ends[K + 1];
      const int32_t N = PhaseSteps(A.P.Im, B.P.Im, Lo > Hi ? 2 : 1);
      for (int32_t J = 0; J < N; ++J) {
        const double X = J == 0 ? A.X : ScaleSampleValue(M.XScale, J, N + 1, CurveLinLogStretch, M.XLig, A.X, B.X);
        add(A, B, X, false);
      }
      if (K + 2 == Ends.size()) add(A, B, B.X, true);
    }
  });
}

namespace {

// The pixel of one sample: R the radius (clamped below), Angle in radians.
TPoint polarPixel(const TRect& Plot, const TPolarGeometry& G, double R, double Angle, double& DX, double& DY) {
  DX = std::clamp(R * std::cos(Angle), -MaxCoord, MaxCoord);
  DY = std::clamp(R * std::sin(Angle), -MaxCoord, MaxCoord);
  TPoint P{int32_t(std::clamp<int64_t>(int64_t(G.CX) + int64_t(std::nearbyint(DX)), INT32_MIN, INT32_MAX)),
           int32_t(std::clamp<int64_t>(int64_t(G.CY) - int64_t(std::nearbyint(DY)), INT32_MIN, INT32_MAX))};
  if (G.Kind == 2)
    P.Y = std::max(P.Y, Plot.Top);
  else
    P.Y = std::min(P.Y, Plot.Bottom);
  return P;
}

template <class Src>
void mapPolar(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig, int32_t ZScale,
              const Src& S, TPointVector& Out) {
  const int32_t N = S.Count();
  const double Radius = G.Radius;
  const TRange RadiusRange{0.02 * Radius, Radius};
  for (int32_t I = 0; I < N; ++I) {
    double R = ScaleValueToPos(ZScale, so_Normal, ZRange, CurveLinLogStretch, ZLig, RadiusRange, S.V(I));
    const double Angle = S.X(I) * std::numbers::pi / 180.0 + std::numbers::pi / 2.0;
    if (!std::isfinite(R) || !std::isfinite(Angle)) return;  // stops; the points so far stay
    R = std::clamp(R, 0.0, std::max(0.0, Radius));
    double DX, DY;
    Out.push_back(polarPixel(Plot, G, R, Angle, DX, DY));
  }
}

// As mapPolar, without the points that repeat the one before. A long curve puts
// thousands of samples on one pixel: a sample is mapped exactly only when it may
// leave the pixel of the last one mapped. Moving from (R0, A0) to (R, A) shifts
// R cos A and R sin A by at most |R - R0| + R0 |A - A0|; while that stays below
// the distance of the last pixel's unrounded offsets from their rounding
// boundaries, the sample rounds to the same pixel.
template <class Src>
void mapPolarDistinct(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig, int32_t ZScale,
                      const Src& S, TPointVector& Out) {
  const int32_t N = S.Count();
  const double Radius = G.Radius;
  const double MaxR = std::max(0.0, Radius);
  const TRange RadiusRange{0.02 * Radius, Radius};
  // A linear axis: the radius as ScaleValueToPos computes it, inline.
  const bool Linear = ZScale == st_Linear && IsRangeValidForScale(ZRange, st_Linear) &&
                      IsRangeValidForScale(RadiusRange, st_Linear);
  // Near values only (no divisions): the exact mapping decides wherever the margin is thin.
  const double ZMin = ZRange.Min, PerValue = (RadiusRange.Max - RadiusRange.Min) / (ZRange.Max - ZRange.Min);
  auto radius = [&](double V) {
    return Linear ? RadiusRange.Min + (V - ZMin) * PerValue
                  : ScaleValueToPos(ZScale, so_Normal, ZRange, CurveLinLogStretch, ZLig, RadiusRange, V);
  };
  constexpr double PerDegree = std::numbers::pi / 180.0;
  constexpr double Inf = std::numeric_limits<double>::infinity();
  // Rounding and the radius computed inline err far below this.
  const double Slack = 1e-7 * (1.0 + MaxR);
  double R0 = 0.0, A0 = 0.0, Margin = -1.0;  // no sample mapped yet
  const double* RX = S.RawXs();
  const double* RV = S.RawVs();
  // Arrays on a linear axis: the margin split between value and angle gives a
  // box around the last sample mapped; the samples inside it are passed over
  // by a tight run. NaN fails both tests.
  const bool Boxed = Linear && RX != nullptr && RV != nullptr && PerValue > 0.0;
  double X0 = 0.0, V0 = 0.0, BoxX = -1.0, BoxV = -1.0;
  for (int32_t I = 0; I < N; ++I) {
    if (Boxed) {
      while (I < N && std::abs(RX[I] - X0) < BoxX && std::abs(RV[I] - V0) < BoxV) ++I;
      if (I == N) break;
    }
    const double V = RV != nullptr ? RV[I] : S.V(I);
    const double X = RX != nullptr ? RX[I] : S.X(I);
    const double Near = radius(V), NearAngle = X * PerDegree + std::numbers::pi / 2.0;
    if (std::isfinite(Near)) {
      const double R = std::clamp(Near, 0.0, MaxR);
      if (std::abs(R - R0) + R0 * std::abs(NearAngle - A0) < Margin) continue;  // the same pixel
    }
    const double Angle = X * std::numbers::pi / 180.0 + std::numbers::pi / 2.0;
    double R = ScaleValueToPos(ZScale, so_Normal, ZRange, CurveLinLogStretch, ZLig, RadiusRange, V);
    if (!std::isfinite(R) || !std::isfinite(Angle)) return;  // stops; the points so far stay
    R = std::clamp(R, 0.0, MaxR);
    double DX, DY;
    const TPoint P = polarPixel(Plot, G, R, Angle, DX, DY);
    if (Out.empty() || Out.back() != P) Out.push_back(P);
    R0 = R;
    A0 = Angle;
    Margin = std::min(0.5 - std::abs(DX - std::nearbyint(DX)), 0.5 - std::abs(DY - std::nearbyint(DY))) - Slack;
    if (Boxed) {
      X0 = X;
      V0 = V;
      BoxV = Margin > 0.0 ? 0.25 * Margin / PerValue : -1.0;
      BoxX = Margin > 0.0 ? (R0 > 0.0 ? 0.75 * Margin / (R0 * PerDegree) : Inf) : -1.0;
    }
  }
}

}  // namespace

void MapSamplesPolar(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig, int32_t ZScale,
                     const TMapSamples& S, TPointVector& Out) {
  mapPolar(Plot, G, ZRange, ZLig, ZScale, TArraySource(S), Out);
}

void MapCurvePolar(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig, int32_t ZScale,
                   int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve, TPointVector& Out) {
  if (Part == 2 && BodeTypePart(DisplayType, 2) == bt_Phase) ZScale = st_Linear;
  try {
    mapPolar(Plot, G, ZRange, ZLig, ZScale, TCurveSource{Curve, DisplayType, Part}, Out);
  } catch (const std::exception&) {
    // stops; the points mapped so far stay
  }
}

void MapCurvePolarDistinct(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig,
                           int32_t ZScale, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                           TPointVector& Out) {
  if (Part == 2 && BodeTypePart(DisplayType, 2) == bt_Phase) ZScale = st_Linear;
  try {
    mapPolarDistinct(Plot, G, ZRange, ZLig, ZScale, TCurveSource{Curve, DisplayType, Part}, Out);
  } catch (const std::exception&) {
    // stops; the points mapped so far stay
  }
}

void MapSamplesPolarDistinct(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig,
                             int32_t ZScale, const TMapSamples& S, TPointVector& Out) {
  mapPolarDistinct(Plot, G, ZRange, ZLig, ZScale, TArraySource(S), Out);
}

void MapCurveHandles(const TCartesianMapping& M0, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                     TPointVector& Out) {
  if (!IsRangeValidForScale(M0.XRange, st_Linear)) return;
  const TCartesianMapping M = forPart(M0, DisplayType, Part);
  const TAxisMapper mapX = xMapper(M), mapY = zMapper(M);
  const TCurveSource S{Curve, DisplayType, Part};
  try {
    Out.reserve(Out.size() + size_t(std::max(0, Curve.Count)));
    for (int32_t I = 0; I < Curve.Count; ++I) Out.push_back(TPoint{mapX(S.X(I)), mapY(S.V(I))});
  } catch (const std::exception&) {
    // stops at the failure
  }
}

}  // namespace kelo
