#include "curvedata/processing/frame.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <typeinfo>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/model/unit_weight.h"
#include "curvedata/processing/unwrap.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/math/fft.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"

namespace kelo {

const char* const SNoValuesToProcess = "There are no values to process";
const char* const SRealTimeFunctionsOnly = "Transformation works only for real valued time impulse functions.";

namespace {

constexpr double kPiF = 3.14159265358979323846;
// Steps that agree to this relative tolerance count as equal: rounding in
// abscissae built as i * step must not make them look irregular.
constexpr double kStepTolerance = 1e-6;

std::atomic<int32_t> gLinNmin{512};
std::atomic<int32_t> gLinNmax{33554432};
std::atomic<int32_t> gWarpedNmin{512};
std::atomic<int32_t> gWarpedNmax{8192};

int32_t normaliseLimit(int32_t N) {
  // A transform needs at least two samples; the largest power of two of 32 bits is the ceiling.
  const int64_t S = FFTSizeFor(std::clamp<int64_t>(N, 2, int64_t{1} << 30));
  return static_cast<int32_t>(std::min<int64_t>(S, int64_t{1} << 30));
}

bool closeTo(double A, double B, double Scale) { return std::fabs(A - B) <= kStepTolerance * std::fabs(Scale); }

// Stores sample I of value V in the given layout.
inline void storeSample(int32_t Layout, int32_t N, int32_t I, const TComplex& V, double* Work) {
  switch (Layout) {
    case wl_Real: Work[I] = V.Re; break;
    case wl_Complex:
      Work[2 * static_cast<int64_t>(I)] = V.Re;
      Work[2 * static_cast<int64_t>(I) + 1] = V.Im;
      break;
    default:  // packed half spectrum: 0 Hz and the top sample share the first pair
      if (I == 0)
        Work[0] = V.Re;
      else if (I == N)
        Work[1] = V.Re;
      else {
        Work[2 * static_cast<int64_t>(I)] = V.Re;
        Work[2 * static_cast<int64_t>(I) + 1] = V.Im;
      }
      break;
  }
}

inline int32_t sampleCount(int32_t Layout, int32_t N) { return Layout == wl_PackedHalf ? N + 1 : N; }

// Abscissa of sample I; a position that rounding moved just past an end of
// the range is put back on it, so the last sample is not lost to zero.
inline double samplePosition(const TTransformPrep& P, double I) {
  double X = P.Start + I * P.Dx;
  const double Eps = 1e-9 * P.Dx;
  if (X > P.Range.Max && X - P.Range.Max <= Eps) X = P.Range.Max;
  if (X < P.Range.Min && P.Range.Min - X <= Eps) X = P.Range.Min;
  return X;
}

// A processing window of the curve's own or of its graph weighs its points.
bool hasProcessWindow(const TCurveDataBase& C) {
  if (C.ProcessWindow.Active) return true;
  const auto* G = dynamic_cast<const TCurveDataGraph*>(&C);
  return G != nullptr && G->HasProcessWindow(false);
}

// The scaled values of a curve whose scaling reduces to one factor (no phase
// correction, no polar values), read straight from the value block with the
// same arithmetic as the curve's own scaling. With windows allowed, a curve
// with a processing window is read so too where the window weighs nothing;
// the points it weighs go through the curve.
struct DirectReader {
  bool Usable = false;
  const double* Data = nullptr;
  int32_t Count = 0;
  bool Complex = false;
  double Factor = 1.0;
  double Offset = 0.0;
  double ImSign = 1.0;
  bool Windowed = false;
  TRange Unweighted{};  // scaled abscissae read straight when Windowed
  const TCurveDataBase* Curve = nullptr;
  const double* X = nullptr;  // the stored abscissa, Abscissa.Count of them
  int32_t XCount = 0;
  bool XScaled = false;
  double St = 1.0, Sh = 0.0;

  explicit DirectReader(const TCurveDataBase& C, bool AllowWindows = false) {
    const std::type_info& T = typeid(C);
    if (T != typeid(TCurveDataGraph) && T != typeid(TCurveDataBase))
      return;  // a class of its own may read its points differently
    const bool HasWindow = hasProcessWindow(C);
    if (HasWindow && !AllowWindows) return;
    const TCurveScalingRec& S = C.Scaling;
    if (S.PhaseCorrection.Active || C.IsPolarComplex() || C.Values.Data == nullptr) return;
    Data = C.Values.Data;
    Count = C.Values.Count;
    Complex = C.Values.IsComplex;
    Factor = ApplyAmplification(S.Amplification, S, S.ValueFactor);
    Offset = Complex ? 0.0 : S.Amplification.Offset;
    ImSign = S.PhaseCorrection.InvertPhase ? -1.0 : 1.0;
    if (HasWindow) {
      Windowed = true;
      Unweighted = UnweightedRange(C);
      Curve = &C;
      X = C.Abscissa.Data;
      XCount = X != nullptr ? C.Abscissa.Count : 0;
      XScaled = S.XScaling.Active;
      St = EffectiveStretch(S.XScaling);
      Sh = S.XScaling.Shift;
    }
    Usable = true;
  }
  // The scaled abscissa of point I, as the curve's GetX gives it.
  double XAt(int32_t I) const {
    const double R = I >= 0 && I < XCount ? X[I] : 0.0;
    return XScaled ? R * St + Sh : R;
  }
  bool Straight(double XI) const { return XI >= Unweighted.Min && XI <= Unweighted.Max; }
  // Point I without the windows.
  TComplex At(int32_t I) const {
    if (I < 0 || I >= Count) return TComplex{};
    if (Complex) return TComplex{Data[2 * static_cast<int64_t>(I)] * Factor, Data[2 * static_cast<int64_t>(I) + 1] * Factor * ImSign};
    return TComplex{Data[I] * Factor + Offset, 0.0};
  }
  // The real part of point I as GetScaledValue gives it.
  double ReValue(int32_t I) const {
    if (Windowed && !Straight(XAt(I))) {
      TComplex V;
      Curve->GetScaledValue(I, false, V);
      return V.Re;
    }
    if (I < 0 || I >= Count) return 0.0;
    return Complex ? Data[2 * static_cast<int64_t>(I)] * Factor : Data[I] * Factor + Offset;
  }
  // Point I as GetScaledValue gives it.
  TComplex Value(int32_t I) const {
    if (Windowed && !Straight(XAt(I))) {
      TComplex V;
      Curve->GetScaledValue(I, false, V);
      return V;
    }
    return At(I);
  }
};

// True when every abscissa X[B..E) (times St plus Sh when Scaled, rounded as
// the curve's GetX rounds it) lies in [Lo, Hi]; a NaN does not.
bool allWithin(const double* X, int32_t B, int32_t E, double Lo, double Hi, bool Scaled, double St, double Sh) {
  int32_t i = B;
#if defined(__SSE2__)
  const __m128d L = _mm_set1_pd(Lo), H = _mm_set1_pd(Hi), S = _mm_set1_pd(St), T = _mm_set1_pd(Sh);
  __m128d In = _mm_castsi128_pd(_mm_set1_epi32(-1));
  if (Scaled) {
    for (; i + 2 <= E; i += 2) {
      const __m128d V = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(X + i), S), T);
      In = _mm_and_pd(In, _mm_and_pd(_mm_cmpge_pd(V, L), _mm_cmple_pd(V, H)));
    }
  } else {
    for (; i + 2 <= E; i += 2) {
      const __m128d V = _mm_loadu_pd(X + i);
      In = _mm_and_pd(In, _mm_and_pd(_mm_cmpge_pd(V, L), _mm_cmple_pd(V, H)));
    }
  }
  if (_mm_movemask_pd(In) != 3) return false;
#endif
  for (; i < E; ++i) {
    const double V = Scaled ? X[i] * St + Sh : X[i];
    if (!(V >= Lo && V <= Hi)) return false;
  }
  return true;
}

// Scaled values linearly interpolated at rising (or gently falling)
// abscissae: a cursor walks the points instead of searching for every
// sample. Curves that DirectReader cannot read go through the curve itself.
class Interpolator {
 public:
  // FollowTurns: complex values take the turns of the curve's continuous phase
  // between points (see findTurns).
  explicit Interpolator(const TCurveDataBase& C, bool FollowTurns = false) : curve(C), reader(C, true) {
    fast = reader.Usable && !C.Scaling.XScaling.Active && C.Abscissa.Data != nullptr && C.Count > 0 &&
           C.Count <= C.Abscissa.Count;
    if (fast) {
      x = C.Abscissa.Data;
      n = C.Count;
      xmin = C.GetXMin();
      xmax = C.GetXMax();
      if (reader.Windowed) graph = dynamic_cast<const TCurveDataGraph*>(&C);
      if (n >= 2 && C.KnownOnLine(lineFrom, lineTo)) {
        line = AbscissaLineOf(x);
        lineTo = std::min(lineTo, n - 1);
      } else {
        lineFrom = 1, lineTo = 0;
      }
    }
    if (FollowTurns && C.IsComplex() && !C.IsPolarComplex()) findTurns();
  }
  // Complex values are interpolated as phasors: a sparse level-and-phase
  // spectrum keeps its magnitude where its phase turns fast between points.
  TComplex At(double X) {
    if (!fast) return slowAt(X);
    if (X < xmin || X > xmax) return TComplex{};
    const int32_t i = pointAtOrBelow(X);
    if (i >= n - 1) return reader.Value(n - 1);
    if (reader.Complex) return phasorBetween(i, reader.Value(i), reader.Value(i + 1), X, x[i], x[i + 1]);
    return InterpolateComplexLinear(reader.Value(i), reader.Value(i + 1), X, x[i], x[i + 1]);
  }
  bool Fast() const { return fast; }
  // Real samples B .. E - 1 (positions as samplePosition gives them) into
  // Work, each as the loop of SampleInterpolated takes it (zero outside the
  // range, else ReAt, times Scale), eight at a time where the samples step
  // from point to point as the curve does.
  void ReSamples(const TTransformPrep& P, int32_t B, int32_t E, double Scale, double* Work);
  // At(X).Re of a fast one, with the same arithmetic.
  double ReAt(double X) {
    if (reader.Complex) return At(X).Re;  // interpolated as a phasor, not part by part
    if (X < xmin || X > xmax) return 0.0;
    const int32_t i = pointAtOrBelow(X);
    if (i >= n - 1) return reader.ReValue(n - 1);
    const double X1 = x[i], X2 = x[i + 1], V1 = reader.ReValue(i);
    if (X1 == X2) return V1;
    const double r = (X - X1) / (X2 - X1);
    return V1 + r * (reader.ReValue(i + 1) - V1);
  }

 private:
  // Through the curve. A curve of magnitude and continuous phase interpolates so itself.
  TComplex slowAt(double X) const {
    TComplex V;
    if (!curve.IsComplex() || curve.IsPolarComplex() || X < curve.GetXMin() || X > curve.GetXMax()) {
      curve.GetScaledValueAtX(false, false, X, V);
      return V;
    }
    const int32_t Count = curve.GetPointCount();
    const int32_t i = std::max(curve.IndexAt(X), 0);
    if (i >= Count - 1) {
      curve.GetScaledValue(Count - 1, false, V);
      return V;
    }
    TComplex A, B;
    curve.GetScaledValue(i, false, A);
    curve.GetScaledValue(i + 1, false, B);
    return phasorBetween(i, A, B, X, curve.GetX(i), curve.GetX(i + 1));
  }
  // Points I and I + 1: the shorter way round the phase, unless the curve's
  // continuous phase takes whole turns more there.
  TComplex phasorBetween(int32_t I, const TComplex& A, const TComplex& B, double X, double X1, double X2) const {
    if (turns.empty() || turns[static_cast<size_t>(I)] == 0 || X1 == X2)
      return InterpolateComplexPhasor(A, B, X, X1, X2);
    const double r = (X - X1) / (X2 - X1);
    const double M1 = std::hypot(A.Re, A.Im), M2 = std::hypot(B.Re, B.Im);
    const double M = M1 + r * (M2 - M1);
    const double Step = std::atan2(A.Re * B.Im - A.Im * B.Re, A.Re * B.Re + A.Im * B.Im) +
                        2.0 * kPiF * turns[static_cast<size_t>(I)];
    const double Phi = std::atan2(A.Im, A.Re) + r * Step;
    return {M * std::cos(Phi), M * std::sin(Phi)};
  }
  // A flight time turns the phase of a sparse log grid's top points by more
  // than half a turn from point to point; read the shorter way round, the
  // impulse smears. Where the continuous phase steps by more than half a turn,
  // the whole turns it takes beyond the shorter way are kept per interval
  // (none kept: every interval goes the shorter way, as before).
  void findTurns() {
    const int32_t Count = curve.GetPointCount();
    if (Count < 3) return;
    TZahlVector Phase;
    GetContinuousPhaseVector(curve, Phase, 0.0);
    TComplex A, B;
    curve.GetScaledValue(0, false, A);
    for (int32_t i = 0; i + 1 < Count; ++i, A = B) {
      curve.GetScaledValue(i + 1, false, B);
      const double C = Phase[static_cast<size_t>(i) + 1] - Phase[static_cast<size_t>(i)];
      // a half turn (a sign change) stays the straight line through zero
      if (!(std::fabs(C) > 180.0 + 1e-6) || std::fabs(C) > 3.6e8) continue;
      const double Q = (A.Re * A.Re + A.Im * A.Im) * (B.Re * B.Re + B.Im * B.Im);
      if (!(Q > 0.0) || !std::isfinite(Q)) continue;
      const double Short = std::atan2(A.Re * B.Im - A.Im * B.Re, A.Re * B.Re + A.Im * B.Im) * (180.0 / kPiF);
      const auto T = static_cast<int32_t>(std::nearbyint((C - Short) / 360.0));
      if (T == 0) continue;
      if (turns.empty()) turns.assign(static_cast<size_t>(Count - 1), 0);
      turns[static_cast<size_t>(i)] = T;
    }
  }
  // The last point at or below X (xmin <= X <= xmax).
  int32_t pointAtOrBelow(double X) {
    if (X <= xmin) return 0;
    if (X >= xmax) return n - 1;
    return seek(X);
  }
  // The last point at or below X (xmin < X < xmax).
  int32_t seek(double X) {
    int32_t Steps = 0;
    while (cursor + 1 < n && x[cursor + 1] <= X && ++Steps < 64) ++cursor;
    while (cursor > 0 && x[cursor] > X && ++Steps < 64) --cursor;
    if (Steps >= 64 || x[cursor] > X || (cursor + 1 < n && x[cursor + 1] <= X))
      cursor = static_cast<int32_t>(std::upper_bound(x, x + n, X) - x) - 1;
    return std::max(cursor, 0);
  }
  const TCurveDataBase& curve;
  DirectReader reader;
  std::vector<int32_t> turns;              // per interval; empty when all are 0
  const TCurveDataGraph* graph = nullptr;  // weighs the points of a window's edges at once
  std::vector<double> edge;                // their values: points edgeFrom .. edgeFrom + size - 1
  int32_t edgeFrom = 0;
  TAbscissaLine line;  // points lineFrom .. lineTo lie on it (see TInterpBlocks)
  int32_t lineFrom = 1, lineTo = 0;
  bool fast = false;
  const double* x = nullptr;
  int32_t n = 0;
  int32_t cursor = 0;
  double xmin = 0.0, xmax = 0.0;
};

}  // namespace

namespace {

#if defined(__x86_64__)
// The lanes of the widest vector kernels the processor runs: 8 with AVX-512,
// 4 with AVX2, 0 for the scalar loops alone.
int32_t widestLanes() {
  if (__builtin_cpu_supports("avx512f")) return 8;
  return __builtin_cpu_supports("avx2") ? 4 : 0;
}
std::atomic<int32_t> gSamplerLanes{widestLanes()};
inline int32_t samplerLanes() { return gSamplerLanes.load(std::memory_order_relaxed); }

// What the vector kernel needs of an interpolator and a transform.
struct TInterpBlocks {
  const double* X;  // abscissae, N of them
  int32_t N;
  double XMin, XMax, RMin, RMax, Start, Dx, Eps, Scale;
  // Values straight from the block (V[j * Stride] * Factor + Offset) where the
  // window leaves both points of an interval alone (within Lo .. Hi) ...
  const double* V;
  bool Complex, Windowed;
  double Factor, Offset, Lo, Hi;
  // ... else from Edge (points EdgeFrom .. EdgeTo - 1).
  const double* Edge;
  int32_t EdgeFrom, EdgeTo;
  // Points LineFrom .. LineTo lie on the line Start + i * Step (bit for bit):
  // their abscissae are computed, not read (none where LineFrom > LineTo).
  int32_t LineFrom, LineTo;
  double LineStart, LineStep;
};

// GCC 12 takes the placeholder some of these intrinsics pass for their unused
// masked lanes for an uninitialised value.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Blocks of eight samples from I on, while I < Stop, every lane lies in the
// interval after the previous lane's (checked: the cursor's walk of ReAt then
// takes exactly one step) and, under a window, between points it leaves
// alone. The blocks' positions need no putting back on the range's ends and
// lie inside the curve's (the caller made sure). Every operation is the one
// ReAt does for the lane.
// A[1 .. 7] and B[0]: the ends of the next intervals.
__attribute__((target("avx512f"))) inline __m512d shifted(__m512d A, __m512d B) {
  return _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(B), _mm512_castpd_si512(A), 1));
}

// Values: 0 a real curve's (times its factor plus its offset), 1 a complex
// curve's real parts (times its factor), 2 ready values (the edge's).
enum { iv_Real, iv_Complex, iv_Ready };
// Points J .. J + 7 as the lanes of interiorBlocks take them (each value as
// its own lane computes it): a block's next points are the following block's
// first, loaded and computed once.
// Unit: the factor is 1, and its product (which changes no value) is left out.
template <int Values, bool Unit>
__attribute__((target("avx512f"))) inline __m512d blockValues(const double* V, int32_t J, __m512d factor,
                                                               __m512d offset, __m512i even) {
  if constexpr (Values == iv_Ready) {
    return _mm512_loadu_pd(V + J);
  } else if constexpr (Values == iv_Complex) {
    const double* v = V + 2 * int64_t{J};
    const __m512d in = _mm512_permutex2var_pd(_mm512_loadu_pd(v), even, _mm512_loadu_pd(v + 8));
    return Unit ? in : _mm512_mul_pd(in, factor);
  } else {
    const __m512d in = _mm512_loadu_pd(V + J);
    return _mm512_add_pd(Unit ? in : _mm512_mul_pd(in, factor), offset);
  }
}

// Abscissae J .. J + 7: loaded, or computed on the line (Jv: J .. J + 7 as doubles).
template <bool Line>
__attribute__((target("avx512f"))) inline __m512d blockAbscissae(const double* X, int32_t J, __m512d Jv,
                                                                  __m512d LineStart, __m512d LineStep) {
  if constexpr (Line) return _mm512_add_pd(LineStart, _mm512_mul_pd(Jv, LineStep));
  return _mm512_loadu_pd(X + J);
}

// Unit as above; Scaled: the samples are multiplied by K.Scale; Line: the
// abscissae are the line's points (K.LineFrom .. K.LineTo), computed: the
// blocks then read half the memory.
template <int Values, bool Windowed, bool Unit, bool Scaled, bool Line>
__attribute__((target("avx512f"))) int32_t interiorLoop(const TInterpBlocks& K, int32_t I, int32_t Stop,
                                                          int32_t& Cursor, double* Work) {
  const double* X = K.X;
  const double* V = K.V;
  // the blocks' loads stay in the curve, their abscissae on the line
  const int32_t last = Line ? std::min(K.N - 16, K.LineTo - 8) : K.N - 16;
  const __m512d lineStart = _mm512_set1_pd(K.LineStart), lineStep = _mm512_set1_pd(K.LineStep);
  const __m512d dx = _mm512_set1_pd(K.Dx), start = _mm512_set1_pd(K.Start);
  const __m512d lo = _mm512_set1_pd(K.Lo), hi = _mm512_set1_pd(K.Hi);
  const __m512d factor = _mm512_set1_pd(K.Factor), offset = _mm512_set1_pd(K.Offset);
  const __m512d scale = _mm512_set1_pd(K.Scale);
  const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512d eight = _mm512_set1_pd(8.0);
  __m512d iv = _mm512_add_pd(_mm512_set1_pd(double(I)), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0));
  int32_t j = Cursor + 1;
  if (I + 8 <= Stop && j >= (Line ? K.LineFrom : 0) && j <= last) {
    __m512d jv = _mm512_add_pd(_mm512_set1_pd(double(j)), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0));
    __m512d xa = blockAbscissae<Line>(X, j, jv, lineStart, lineStep);
    __m512d va = blockValues<Values, Unit>(V, j, factor, offset, even);
    for (;;) {
      // a page ahead: the processor's own prefetch stops at every page boundary
      if constexpr (!Line) _mm_prefetch(reinterpret_cast<const char*>(X + j + 512), _MM_HINT_T0);
      if constexpr (Values == iv_Real) _mm_prefetch(reinterpret_cast<const char*>(V + j + 512), _MM_HINT_T0);
      const __m512d x = _mm512_add_pd(start, _mm512_mul_pd(iv, dx));
      jv = _mm512_add_pd(jv, eight);
      const __m512d xb = blockAbscissae<Line>(X, j + 8, jv, lineStart, lineStep);
      const __m512d x1 = xa, x2 = shifted(xa, xb);
      __mmask8 ok = _mm512_cmp_pd_mask(x1, x, _CMP_LE_OQ) & _mm512_cmp_pd_mask(x, x2, _CMP_LT_OQ);
      if constexpr (Windowed) ok &= _mm512_cmp_pd_mask(x1, lo, _CMP_GE_OQ) & _mm512_cmp_pd_mask(x2, hi, _CMP_LE_OQ);
      if (ok != 0xFF) break;
      const __m512d vb = blockValues<Values, Unit>(V, j + 8, factor, offset, even);
      const __m512d v1 = va, v2 = shifted(va, vb);
      const __m512d r = _mm512_div_pd(_mm512_sub_pd(x, x1), _mm512_sub_pd(x2, x1));
      __m512d v = _mm512_add_pd(v1, _mm512_mul_pd(r, _mm512_sub_pd(v2, v1)));
      if constexpr (Scaled) v = _mm512_mul_pd(v, scale);
      _mm512_storeu_pd(Work + I, v);
      I += 8, j += 8, iv = _mm512_add_pd(iv, eight);
      xa = xb, va = vb;
      if (!(I + 8 <= Stop && j <= last)) break;
    }
  }
  Cursor = j - 1;
  return I;
}

// Run(Unit, Scaled) with both as types (std::bool_constant), as K asks.
template <int Values, typename TRun>
int32_t withFactorAndScale(const TInterpBlocks& K, TRun&& Run) {
  const bool Unit = Values != iv_Ready && K.Factor == 1.0, Scaled = K.Scale != 1.0;
  if (Unit) return Scaled ? Run(std::true_type{}, std::true_type{}) : Run(std::true_type{}, std::false_type{});
  return Scaled ? Run(std::false_type{}, std::true_type{}) : Run(std::false_type{}, std::false_type{});
}

// Whether the blocks from Cursor on read abscissae of the line.
inline bool onLineFrom(const TInterpBlocks& K, int32_t Cursor) {
  return K.LineFrom <= Cursor + 1 && Cursor + 1 <= K.LineTo - 8;
}

template <int Values, bool Windowed>
int32_t interiorBlocks(const TInterpBlocks& K, int32_t I, int32_t Stop, int32_t& Cursor, double* Work) {
  const bool Line = onLineFrom(K, Cursor);
  return withFactorAndScale<Values>(K, [&](auto Unit, auto Scaled) {
    constexpr bool U = decltype(Unit)::value, S = decltype(Scaled)::value;
    return Line ? interiorLoop<Values, Windowed, U, S, true>(K, I, Stop, Cursor, Work)
                : interiorLoop<Values, Windowed, U, S, false>(K, I, Stop, Cursor, Work);
  });
}

// The same eight samples a step with AVX2, in two halves of four lanes.
// Lanes 1 .. 3 of A and lane 0 of B.
__attribute__((target("avx2"))) inline __m256d shifted(__m256d A, __m256d B) {
  return _mm256_shuffle_pd(A, _mm256_permute2f128_pd(A, B, 0x21), 0x5);
}

struct TEight {
  __m256d Lo, Hi;
};

// Unit: the factor is 1, and its product (which changes no value) is left out.
template <int Values, bool Unit = false>
__attribute__((target("avx2"))) inline __m256d fourValues(const double* V, int32_t J, __m256d factor, __m256d offset) {
  if constexpr (Values == iv_Ready) {
    return _mm256_loadu_pd(V + J);
  } else if constexpr (Values == iv_Complex) {
    const double* v = V + 2 * int64_t{J};
    const __m256d re = _mm256_unpacklo_pd(_mm256_loadu_pd(v), _mm256_loadu_pd(v + 4));  // 0 2 1 3
    const __m256d in = _mm256_permute4x64_pd(re, 0xD8);
    return Unit ? in : _mm256_mul_pd(in, factor);
  } else {
    const __m256d in = _mm256_loadu_pd(V + J);
    return _mm256_add_pd(Unit ? in : _mm256_mul_pd(in, factor), offset);
  }
}

template <int Values, bool Unit = false>
__attribute__((target("avx2"))) inline TEight eightValues(const double* V, int32_t J, __m256d factor,
                                                          __m256d offset) {
  return {fourValues<Values, Unit>(V, J, factor, offset), fourValues<Values, Unit>(V, J + 4, factor, offset)};
}

// Abscissae J .. J + 3: loaded, or computed on the line (Jv + Plus: J .. J + 3 as doubles).
template <bool Line>
__attribute__((target("avx2"))) inline __m256d fourAbscissae(const double* X, int32_t J, __m256d Jv, double Plus,
                                                             __m256d LineStart, __m256d LineStep) {
  if constexpr (Line) return _mm256_add_pd(LineStart, _mm256_mul_pd(_mm256_add_pd(Jv, _mm256_set1_pd(Plus)), LineStep));
  return _mm256_loadu_pd(X + J);
}

// Unit, Scaled and Line as above.
template <int Values, bool Windowed, bool Unit, bool Scaled, bool Line>
__attribute__((target("avx2"))) int32_t interiorLoopAvx2(const TInterpBlocks& K, int32_t I, int32_t Stop,
                                                          int32_t& Cursor, double* Work) {
  const double* X = K.X;
  const double* V = K.V;
  // the blocks' loads stay in the curve, their abscissae on the line
  const int32_t last = Line ? std::min(K.N - 16, K.LineTo - 8) : K.N - 16;
  const __m256d lineStart = _mm256_set1_pd(K.LineStart), lineStep = _mm256_set1_pd(K.LineStep);
  const __m256d dx = _mm256_set1_pd(K.Dx), start = _mm256_set1_pd(K.Start);
  const __m256d factor = _mm256_set1_pd(K.Factor), offset = _mm256_set1_pd(K.Offset);
  const __m256d hi = _mm256_set1_pd(K.Hi);
  const __m256d scale = _mm256_set1_pd(K.Scale);
  const __m256d eight = _mm256_set1_pd(8.0);
  __m256d ivLo = _mm256_add_pd(_mm256_set1_pd(double(I)), _mm256_set_pd(3, 2, 1, 0));
  __m256d ivHi = _mm256_add_pd(_mm256_set1_pd(double(I)), _mm256_set_pd(7, 6, 5, 4));
  int32_t j = Cursor + 1;
  // With every lane in its interval the points rise from block to block: the
  // first block's first point tells whether all lie at or above the window's Lo.
  if (I + 8 <= Stop && j >= (Line ? K.LineFrom : 0) && j <= last && (!Windowed || X[j] >= K.Lo)) {
    TEight va = eightValues<Values, Unit>(V, j, factor, offset);
    __m256d jv = _mm256_add_pd(_mm256_set1_pd(double(j)), _mm256_set_pd(3, 2, 1, 0));
    for (;;) {
      // a page ahead: the processor's own prefetch stops at every page boundary
      if constexpr (!Line) _mm_prefetch(reinterpret_cast<const char*>(X + j + 512), _MM_HINT_T0);
      if constexpr (Values == iv_Real) _mm_prefetch(reinterpret_cast<const char*>(V + j + 512), _MM_HINT_T0);
      const __m256d xLo = _mm256_add_pd(start, _mm256_mul_pd(ivLo, dx));
      const __m256d xHi = _mm256_add_pd(start, _mm256_mul_pd(ivHi, dx));
      const __m256d x0 = fourAbscissae<Line>(X, j, jv, 0.0, lineStart, lineStep);
      const __m256d x1 = fourAbscissae<Line>(X, j + 1, jv, 1.0, lineStart, lineStep);
      const __m256d x4 = fourAbscissae<Line>(X, j + 4, jv, 4.0, lineStart, lineStep);
      const __m256d x5 = fourAbscissae<Line>(X, j + 5, jv, 5.0, lineStart, lineStep);
      // every lane in its interval, one test for all eight
      __m256d ok = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x0, xLo, _CMP_LE_OQ), _mm256_cmp_pd(xLo, x1, _CMP_LT_OQ)),
                                 _mm256_and_pd(_mm256_cmp_pd(x4, xHi, _CMP_LE_OQ), _mm256_cmp_pd(xHi, x5, _CMP_LT_OQ)));
      // and the block's last point, X[j + 8], at or below Hi (X[j + 5 .. j + 7]
      // below it then are too)
      if constexpr (Windowed) ok = _mm256_and_pd(ok, _mm256_cmp_pd(x5, hi, _CMP_LE_OQ));
      if (_mm256_movemask_pd(ok) != 0xF) break;
      const TEight vb = eightValues<Values, Unit>(V, j + 8, factor, offset);
      const __m256d rLo = _mm256_div_pd(_mm256_sub_pd(xLo, x0), _mm256_sub_pd(x1, x0));
      const __m256d rHi = _mm256_div_pd(_mm256_sub_pd(xHi, x4), _mm256_sub_pd(x5, x4));
      const __m256d v2Lo = shifted(va.Lo, va.Hi), v2Hi = shifted(va.Hi, vb.Lo);
      __m256d vLo = _mm256_add_pd(va.Lo, _mm256_mul_pd(rLo, _mm256_sub_pd(v2Lo, va.Lo)));
      __m256d vHi = _mm256_add_pd(va.Hi, _mm256_mul_pd(rHi, _mm256_sub_pd(v2Hi, va.Hi)));
      if constexpr (Scaled) vLo = _mm256_mul_pd(vLo, scale), vHi = _mm256_mul_pd(vHi, scale);
      _mm256_storeu_pd(Work + I, vLo);
      _mm256_storeu_pd(Work + I + 4, vHi);
      I += 8, j += 8, ivLo = _mm256_add_pd(ivLo, eight), ivHi = _mm256_add_pd(ivHi, eight);
      jv = _mm256_add_pd(jv, eight);
      va = vb;
      if (!(I + 8 <= Stop && j <= last)) break;
    }
  }
  Cursor = j - 1;
  return I;
}

// Eight samples a step with AVX2, in two halves of four lanes.
template <int Values, bool Windowed>
int32_t interiorBlocksAvx2(const TInterpBlocks& K, int32_t I, int32_t Stop, int32_t& Cursor, double* Work) {
  const bool Line = onLineFrom(K, Cursor);
  return withFactorAndScale<Values>(K, [&](auto Unit, auto Scaled) {
    constexpr bool U = decltype(Unit)::value, S = decltype(Scaled)::value;
    return Line ? interiorLoopAvx2<Values, Windowed, U, S, true>(K, I, Stop, Cursor, Work)
                : interiorLoopAvx2<Values, Windowed, U, S, false>(K, I, Stop, Cursor, Work);
  });
}

// Blocks of samples from I on (below E) that lie wholly inside the range and
// the curve, straight from the block or from the edge values at hand. Returns
// where it stopped; Cursor is the last sample's interval.
int32_t interpBlocks(const TInterpBlocks& K, int32_t I, int32_t E, int32_t& Cursor, double* Work) {
  // The samples' positions rise with their index: those within [Lo, Hi] are a run.
  const auto at = [&](int64_t i) { return K.Start + double(i) * K.Dx; };
  const double low = std::max(K.RMin, std::nextafter(K.XMin, std::numeric_limits<double>::infinity()));
  const double high = std::min(K.RMax, std::nextafter(K.XMax, -std::numeric_limits<double>::infinity()));
  if (!(at(I) >= low)) return I;
  // The last sample at or below high, by halving over I .. E - 1.
  int32_t a = I, b = E - 1;
  if (!(at(a) <= high)) return I;
  while (a < b) {
    const int32_t m = a + (b - a + 1) / 2;
    if (at(m) <= high)
      a = m;
    else
      b = m - 1;
  }
  const int32_t stop = a + 1;
  const bool Wide = samplerLanes() == 8;
  if (Cursor + 1 >= K.EdgeFrom && Cursor + 1 <= K.EdgeTo - 16) {
    // The edge's values, as far as they reach.
    TInterpBlocks L = K;
    L.V = K.Edge - K.EdgeFrom, L.N = K.EdgeTo;
    return Wide ? interiorBlocks<iv_Ready, false>(L, I, stop, Cursor, Work)
                : interiorBlocksAvx2<iv_Ready, false>(L, I, stop, Cursor, Work);
  }
  if (K.Complex) {
    if (Wide)
      return K.Windowed ? interiorBlocks<iv_Complex, true>(K, I, stop, Cursor, Work)
                        : interiorBlocks<iv_Complex, false>(K, I, stop, Cursor, Work);
    return K.Windowed ? interiorBlocksAvx2<iv_Complex, true>(K, I, stop, Cursor, Work)
                      : interiorBlocksAvx2<iv_Complex, false>(K, I, stop, Cursor, Work);
  }
  if (Wide)
    return K.Windowed ? interiorBlocks<iv_Real, true>(K, I, stop, Cursor, Work)
                      : interiorBlocks<iv_Real, false>(K, I, stop, Cursor, Work);
  return K.Windowed ? interiorBlocksAvx2<iv_Real, true>(K, I, stop, Cursor, Work)
                    : interiorBlocksAvx2<iv_Real, false>(K, I, stop, Cursor, Work);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void Interpolator::ReSamples(const TTransformPrep& P, int32_t B, int32_t E, double Scale, double* Work) {
  // The sample the way the loop of SampleInterpolated takes it.
  auto one = [&](int32_t i) {
    const double X = samplePosition(P, i);
    const double V = X < P.Range.Min || X > P.Range.Max ? 0.0 : ReAt(X);
    Work[i] = Scale != 1.0 ? V * Scale : V;
  };
#if defined(__x86_64__)
  // Complex values are interpolated as phasors, which the vector kernel does not do.
  if (samplerLanes() != 0 && x != nullptr && reader.Data != nullptr && !reader.Complex) {
    TInterpBlocks K{x,       n,           xmin,           xmax,   P.Range.Min,    P.Range.Max,           P.Start,
                    P.Dx,    1e-9 * P.Dx, Scale,          reader.Data, reader.Complex, reader.Windowed, reader.Factor,
                    reader.Offset, reader.Unweighted.Min, reader.Unweighted.Max, nullptr, 0, 0,
                    lineFrom,      lineTo,  line.Start,     line.Step};
    // Edge values are asked of the curve for this many points at a time.
    constexpr int32_t kEdgeRun = 4096;
    int32_t i = B;
    while (i < E) {
      K.Edge = edge.data(), K.EdgeFrom = edgeFrom, K.EdgeTo = edgeFrom + static_cast<int32_t>(edge.size());
      i = interpBlocks(K, i, E, cursor, Work);
      if (i + 8 > E) break;
      // A block that stopped at a window's edge gets the edge's values at once, then goes again.
      const int32_t j = cursor + 1;
      // Not where the blocks stopped for another reason: the cursor not yet at
      // the first sample's interval, or two samples in one interval.
      const double at = P.Start + double(i) * P.Dx;  // the block's first position, as the blocks take it
      if (graph != nullptr && j >= 0 && j + 16 <= n && !(j >= K.EdgeFrom && j <= K.EdgeTo - 16) && x[j] <= at &&
          at < x[j + 1] && (x[j] < reader.Unweighted.Min || x[j + 8] > reader.Unweighted.Max)) {
        // No further than the samples left can reach, nor, below the window's
        // unit weight, than the points it weighs (and the blocks' look-ahead
        // beyond): a hard edge weighs a point or two, and near the end of the
        // range a few samples are left, not a run's worth.
        auto firstNot = [&](int32_t a, int32_t b, auto Holds) {  // by halving, the points in order
          while (a < b) {
            const int32_t m = a + (b - a) / 2;
            if (Holds(x[m]))
              a = m + 1;
            else
              b = m;
          }
          return a;
        };
        const double reach = std::min({P.Range.Max, xmax, P.Start + double(E - 1) * P.Dx});
        const double unit = reader.Unweighted.Min;
        int32_t to = firstNot(j, std::min(n, j + kEdgeRun), [&](double X) { return X <= reach; });
        if (x[j] < unit) to = firstNot(j, to, [&](double X) { return X < unit; });
        const int32_t count = std::min({kEdgeRun, n - j, to - j + 24});
        edge.resize(static_cast<size_t>(count));
        if (graph->ScaledRealParts(j, count, edge.data())) {
          edgeFrom = j;
          const int32_t again = i;
          K.Edge = edge.data(), K.EdgeFrom = edgeFrom, K.EdgeTo = edgeFrom + count;
          i = interpBlocks(K, i, E, cursor, Work);
          if (i != again) continue;
        } else {
          edge.clear();
          graph = nullptr;  // the curve cannot weigh its points at once
        }
      }
      // Eight samples the way the loop takes them (its cursor walks on), then blocks again.
      for (const int32_t stop = std::min(E, i + 8); i < stop; ++i) one(i);
    }
    for (; i < E; ++i) one(i);
    return;
  }
#endif
  for (int32_t i = B; i < E; ++i) one(i);
}

void UseWideSamplers(bool On, int32_t MaxLanes) {
#if defined(__x86_64__)
  gSamplerLanes = On ? std::min(widestLanes(), MaxLanes) : 0;
#else
  (void)On, (void)MaxLanes;
#endif
}

// ---------------------------------------------------------------------------
// Parameters

bool InverseFormatAllowsGround(int32_t Format) { return Format == sf_Half || Format == sf_PosCyclic; }

bool ForwardFormatIsFull(int32_t Format) { return Format == sf_NegZeroPos || Format == sf_PosCyclic; }

bool GroundingApplies(const TFourierParamRec& Params, double StartX) {
  if (StartX < 0.0) return false;
  if (Params.DoInverse == 1) return Params.GndInverse && InverseFormatAllowsGround(Params.SpectrumInverse);
  return Params.GndForward;
}

TSampleCountLimits GetSampleCountLimits() {
  return TSampleCountLimits{gLinNmin.load(), gLinNmax.load(), gWarpedNmin.load(), gWarpedNmax.load()};
}

void SetSampleCountLimits(const TSampleCountLimits& Limits) {
  int32_t a = normaliseLimit(Limits.LinNmin), b = normaliseLimit(Limits.LinNmax);
  int32_t c = normaliseLimit(Limits.WarpedNmin), d = normaliseLimit(Limits.WarpedNmax);
  if (b < a) std::swap(a, b);
  if (d < c) std::swap(c, d);
  gLinNmin = a;
  gLinNmax = b;
  gWarpedNmin = c;
  gWarpedNmax = d;
}

// ---------------------------------------------------------------------------
// Progress and history

void CheckProcessAborted(int32_t Step, int32_t Interval, const TProcessProgressEvent& Callback) {
  if (!Callback || Interval == 0 || Step % Interval != 0) return;
  bool Abort = false;
  Callback(Interval, Abort);
  if (Abort) RaiseProcessAborted();
}

std::string SamplingHistoryText(int32_t N, int32_t Mode) {
  std::string S = "Sampled with N=" + std::to_string(N);
  switch (Mode) {
    case sm_Direct: S += ", directly"; break;
    case sm_Interpolated: S += ", interpolated"; break;
    case sm_Convolved: S += ", convolved"; break;
    default: break;
  }
  return S;
}

std::string FreqRangeHistoryText(const TRange& Range) {
  return " range= " + FormatValueWithUnit(3, ut_Eng, Range.Min) + " ... " +
         FormatValueWithUnit(3, ut_Frequency, Range.Max);
}

std::string RangeHistoryText(const TRange& Range) {
  return " range= " + FormatValueWithUnit(3, ut_SCI, Range.Min) + " ... " + FormatValueWithUnit(3, ut_SCI, Range.Max);
}

// ---------------------------------------------------------------------------
// Preparation

namespace {

using TStepStats = TAbscissaSteps;

// The abscissa straight from a block, with or without the stretch and shift.
struct PlainX {
  const double* X;
  double operator()(int32_t i) const { return X[i]; }
};
struct ScaledX {
  const double* X;
  double St, Sh;
  double operator()(int32_t i) const { return X[i] * St + Sh; }
};

template <typename XAt>
TStepStats stepStats(const XAt& X, int32_t First, int32_t Last) {
  return AbscissaStepsOf(X, First, Last);
}
TStepStats stepStats(const PlainX& X, int32_t First, int32_t Last, bool FindOrder = false) {
  return AbscissaSteps(X.X, First, Last, false, 1.0, 0.0, FindOrder);
}
TStepStats stepStats(const ScaledX& X, int32_t First, int32_t Last, bool FindOrder = false) {
  return AbscissaSteps(X.X, First, Last, true, X.St, X.Sh, FindOrder);
}

// Half a unit of decimal place E, 0.5 * Pow10(E), from a table: a column of a
// million printed times asks for it a million times.
double halfUnitOfPlace(int32_t E) {
  constexpr int32_t kLowest = -350, kPlaces = 700;
  static const std::vector<double> Table = [] {
    std::vector<double> T(kPlaces);
    for (int32_t i = 0; i < kPlaces; ++i) T[static_cast<size_t>(i)] = 0.5 * Pow10(i + kLowest);
    return T;
  }();
  const int64_t I = int64_t{E} - kLowest;
  return I >= 0 && I < kPlaces ? Table[static_cast<size_t>(I)] : 0.5 * Pow10(E);
}

// The digits a column of numbers was printed with, read off the numbers as
// read back: the most significant digits any of them needs, and the finest
// decimal place any reaches (fixed-point text prints all to one place).
// Rounding(V): half a unit in the last digit V was printed with; for a zero,
// half a unit of that finest place ("0.0000" of a time column printed to four
// decimals stands for anything under 0.00005; a "0" printed in the general
// form is exact, and its finest place lies far below the step). Rounding(V, D)
// takes the decimal form of V read before.
struct PrintedDigits {
  int32_t Digits = 1;
  int32_t Place = std::numeric_limits<int32_t>::max();
  PrintedDigits() = default;
  template <typename StoredAt>
  PrintedDigits(const StoredAt& Stored, int32_t First, int32_t Last) {
    for (int32_t i = First; i <= Last; ++i) {
      const double V = Stored(i);
      if (V != 0.0) Take(ShortestDecimal(V));  // zero reads back exactly in any form
    }
  }
  void Take(const TShortestDecimal& D) {
    Digits = std::max(Digits, D.Digits);
    Place = std::min(Place, D.Exponent - D.Digits + 1);
  }
  void Take(const PrintedDigits& Other) {
    Digits = std::max(Digits, Other.Digits);
    Place = std::min(Place, Other.Place);
  }
  double Rounding(double V) const { return Rounding(V, V == 0.0 ? TShortestDecimal{} : ShortestDecimal(V)); }
  double Rounding(double V, const TShortestDecimal& D) const {
    if (V == 0.0) return Place == std::numeric_limits<int32_t>::max() ? 0.0 : halfUnitOfPlace(Place);
    return halfUnitOfPlace(std::max(D.Exponent - Digits + 1, Place));
  }
};

// How far past its printed rounding a point may lie from a grid fitted to the
// points (the fit misses the grid printed by a fraction of that rounding).
constexpr double kPrintedSlack = 1.25;

// A point of a printed grid lies within its printed rounding of the grid fitted to the points; the
// fit misses the grid printed by a small part of that rounding, and never by more than a twentieth of a
// step: a point a tenth of a step off is no rounding, whatever its digits.
inline double printedAllowance(double Rounding, double Step) {
  return Rounding + std::min(0.25 * Rounding, 0.05 * Step);
}

// Steps that differ from the grid's step by more than half of it come of rounding only where the
// printed unit is as coarse as the step, and then at their own cadence all along the column (at 96 kHz
// to five decimals every 24th step is two units long). One or two of them are rows missing or put in.
constexpr int64_t kLeastRoundedJumps = 3;

// An abscissa printed to some digits and read back (a text export, another
// program's text file) is a uniform grid whose points moved by up to half a unit
// in their last printed digit: eight digits on a 0.4 s record at 48 kHz make
// steps that differ by 4e-4, far beyond kStepTolerance. Such an axis is still
// equidistant when every point lies within its rounding and the ends' of the
// line through its first and last point (which moved as much themselves), while
// that stays below a twentieth of a step. Printed coarser (five decimals of
// seconds at 48 kHz and above: a point moves by up to half a step, the ends too),
// the points are measured against the line that fits them all, weighed by their
// rounding: each within its own rounding of it (printedAllowance, and no more
// than half a step), and no row missing (kLeastRoundedJumps). Stored(i) is the
// number as it was read, Scale what the x stretch does to its rounding. The
// grid's step, or 0 when the points lie off every such grid.
template <typename XAt, typename StoredAt>
double printedGridStep(const XAt& X, const StoredAt& Stored, double Scale, int32_t First, int32_t Last) {
  const int64_t Cells = int64_t{Last} - First;
  const double X0 = X(First);
  const double Step = (X(Last) - X0) / static_cast<double>(Cells);
  if (Cells < 2 || !(Step > 0.0) || !std::isfinite(Step)) return 0.0;
  const PrintedDigits Printed(Stored, First, Last);
  auto rounding = [&](int32_t I) { return Printed.Rounding(Stored(I)) * Scale; };
  const double Ends = std::max(rounding(First), rounding(Last));
  const double Strict = kStepTolerance * Step;
  bool ThroughEnds = true;
  for (int32_t i = First + 1; i < Last && ThroughEnds; ++i) {
    PollAbortAt(i - First);
    const double Off = std::fabs(X(i) - (X0 + static_cast<double>(i - First) * Step));
    ThroughEnds = Off <= Strict || Off <= std::min(rounding(i) + Ends, 0.05 * Step) + Strict;
  }
  if (ThroughEnds) return Step;
  int64_t Jumps = 0;
  for (int32_t i = First + 1; i <= Last; ++i) {
    PollAbortAt(i - First);
    if (std::fabs(X(i) - X(i - 1) - Step) > 0.5 * Step) ++Jumps;
  }
  if (Jumps > 0 && Jumps < kLeastRoundedJumps) return 0.0;
  std::vector<double> W(static_cast<size_t>(Cells + 1));
  double Sw = 0.0, Sk = 0.0, Sx = 0.0;
  for (int32_t i = First; i <= Last; ++i) {
    PollAbortAt(i - First);
    const double r = rounding(i), w = 1.0 / (r * r), k = static_cast<double>(i - First);
    W[static_cast<size_t>(i - First)] = w;
    Sw += w, Sk += w * k, Sx += w * X(i);
  }
  const double Mk = Sk / Sw, Mx = Sx / Sw;
  double Skk = 0.0, Skx = 0.0;
  for (int32_t i = First; i <= Last; ++i) {
    const double w = W[static_cast<size_t>(i - First)], k = static_cast<double>(i - First) - Mk;
    Skk += w * k * k, Skx += w * k * (X(i) - Mx);
  }
  const double B = Skx / Skk;
  if (!(B > 0.0) || !std::isfinite(B)) return 0.0;
  for (int32_t i = First; i <= Last; ++i) {
    PollAbortAt(i - First);
    const double Off = std::fabs(X(i) - (Mx + (static_cast<double>(i - First) - Mk) * B));
    const double Rounding = 1.0 / std::sqrt(W[static_cast<size_t>(i - First)]);
    if (!(Off <= printedAllowance(std::min(Rounding, 0.5 * B), B) + Strict)) return 0.0;
  }
  return Step;
}

// StepStats: the step statistics of X over First..Last (First < Last), asked
// for only once the range has been checked; GridStep: printedGridStep on them.
template <typename XAt, typename StepsOf, typename GridOf>
void prepareOn(const XAt& X, int32_t First, int32_t Last, const TFourierParamRec& Params, const TRange& Range,
               TTransformPrep& Prep, const StepsOf& StepStats, const GridOf& GridStep) {
  Prep = TTransformPrep{};
  Prep.Range = Range;
  Prep.First = First;
  Prep.Last = Last;
  if (First < 0 || Last <= First) throw Exception(SNoValuesToProcess);

  Prep.Grounded = GroundingApplies(Params, Range.Min);
  Prep.Start = Prep.Grounded ? 0.0 : Range.Min;
  const double Width = Range.Max - Prep.Start;

  constexpr double Inf = std::numeric_limits<double>::infinity();
  const TStepStats Steps = StepStats();
  double MaxStep = Steps.Max;
  double MinStep = Steps.Min;
  if (MinStep == Inf || MinStep > MaxStep) MinStep = MaxStep;
  // Steps within a factor of three of each other may be a printed grid (the
  // quarter step each point may lie off it keeps them so).
  bool OnGrid = false;
  if (!closeTo(MaxStep, MinStep, MaxStep) && MinStep > 0.0 && MaxStep < 3.0 * MinStep) {
    const double Grid = GridStep();
    OnGrid = Grid > 0.0;
    if (OnGrid) MinStep = MaxStep = Grid;
  }
  if (Prep.Grounded && Range.Min > 0.0 && Range.Min < MinStep) MinStep = Range.Min;
  Prep.Steps = TRange{MinStep, MaxStep};
  if (!(MinStep > 0.0) || !(Width > 0.0) || !std::isfinite(Width) || !std::isfinite(MaxStep))
    throw Exception(SNoValuesToProcess);
  Prep.Equidistant = closeTo(MaxStep, MinStep, MaxStep);

  const TSampleCountLimits L = GetSampleCountLimits();
  const int32_t Lo = Prep.Equidistant ? L.LinNmin : L.WarpedNmin;
  const int32_t Hi = Prep.Equidistant ? L.LinNmax : L.WarpedNmax;

  double Cells = Width / MinStep;
  // The grid's own count of cells, which the division may miss by a rounding.
  if (OnGrid && std::fabs(Cells - std::round(Cells)) <= 1e-6) Cells = std::round(Cells);
  const double GD = std::floor(std::min(Cells + 1.0, 1073741821.5));
  int64_t G = static_cast<int64_t>(GD);
  if (G - 1 >= 2 && IsPowerOfTwo(G - 1)) --G;
  // The samples the data's own step gives: a short record interpolated up to Lo keeps its spectrum
  // below its own Nyquist frequency, as the ungrounded count of points does.
  const int64_t OwnCount = G;
  G = std::clamp<int64_t>(G, Lo, Hi);

  int64_t N = G;
  if (Params.UseDFT) {
    if (N % 2 != 0) ++N;  // the real transforms take pairs of samples
  } else {
    N = FFTSizeFor(G);
  }
  N = std::clamp<int64_t>(N, Lo, Hi);
  Prep.N = static_cast<int32_t>(N);
  Prep.Dx = std::fabs(Width) / static_cast<double>(N - 1);

  if (Prep.Equidistant) {
    if (closeTo(Prep.Dx, MinStep, MinStep))
      Prep.Mode = closeTo(X(First), Prep.Start, MinStep) && closeTo(X(Last), Range.Max, MinStep) ? sm_Direct
                                                                                                  : sm_Interpolated;
    else
      Prep.Mode = Prep.Dx < MinStep ? sm_Interpolated : sm_Convolved;
  } else {
    Prep.Mode = Prep.Dx > MinStep ? sm_Convolved : sm_Interpolated;
  }

  int64_t Out;
  if (Params.DoInverse == 0 && ForwardFormatIsFull(Params.SpectrumForward))
    Out = N;
  else if (Prep.Grounded && Prep.Equidistant)
    Out = OwnCount;
  else if (!Prep.Equidistant)
    Out = G;
  else
    Out = int64_t{Last} - First + 1;
  Out = std::min(Out, N);
  Prep.OutCount = RoundDownToEven(static_cast<int32_t>(Out));
}

}  // namespace

void PrepareTransformOnAbscissa(const double* X, int32_t First, int32_t Last, const TFourierParamRec& Params,
                                const TRange& Range, TTransformPrep& Prep) {
  const PlainX XAt{X};
  prepareOn(XAt, First, Last, Params, Range, Prep, [&] { return stepStats(XAt, First, Last); },
            [&] { return printedGridStep(XAt, XAt, 1.0, First, Last); });
}

bool PrintedGridPositions(const double* X, int32_t N, double* Grid, const TChunkRunner& Chunks) {
  if (N < 8 || !std::isfinite(X[0]) || !std::isfinite(X[N - 1]) || !(X[N - 1] > X[0])) return false;
  // A uniform grid takes every point (a time column from 0 or from before it);
  // a geometric one leaves a point at 0 Hz before it, as analysers export, where
  // it is. Tables printed on a log grid are short.
  const int32_t F = X[0] == 0.0 ? 1 : 0;
  const bool MayBeLog = N - F >= 8 && N - F <= (1 << 18) && X[F] > 0.0;
  constexpr double Inf = std::numeric_limits<double>::infinity();
  // Least squares over the index, of the values (uniform) or of their logs
  // (geometric), from point From on, each point weighed by W(i): returns the
  // worst of |X - grid| / Tol(i) and fills Grid. The sums run about their
  // means: a weight a million times the others' (an exact 0 among rounded
  // times) leaves the slope intact.
  auto fit = [&](bool Log, int32_t From, auto&& W, auto&& Tol) {
    auto y = [&](int32_t i) { return Log ? std::log(X[i]) : X[i]; };
    double Sw = 0.0, Sk = 0.0, Sy = 0.0;
    for (int32_t i = From; i < N; ++i) {
      const double w = W(i);
      Sw += w, Sk += w * static_cast<double>(i - From), Sy += w * y(i);
    }
    const double Mk = Sk / Sw, My = Sy / Sw;
    double Skk = 0.0, Sky = 0.0;
    for (int32_t i = From; i < N; ++i) {
      const double w = W(i), k = static_cast<double>(i - From) - Mk;
      Skk += w * k * k, Sky += w * k * (y(i) - My);
    }
    if (!(Skk > 0.0)) return Inf;
    const double B = Sky / Skk;
    double Worst = 0.0;
    for (int32_t i = From; i < N; ++i) {
      const double k = static_cast<double>(i - From) - Mk;
      Grid[i] = Log ? std::exp(My + B * k) : My + B * k;
      const double T = Tol(i), Off = std::fabs(X[i] - Grid[i]) / T;
      if (!(T > 0.0)) return Inf;
      if (!(Off <= Worst)) Worst = Off;  // a NaN stays
    }
    return Worst;
  };
  auto even = [](int32_t) { return 1.0; };
  // First a plain fit, measured relative to the values (geometric) or to the
  // largest of them (uniform: its points may reach 0 or lie below): a grid met
  // to the last bits needs nothing, and one off by percents was not printed
  // onto one.
  const double Largest = std::max(std::fabs(X[0]), std::fabs(X[N - 1]));
  const double Lin = fit(false, 0, even, [&](int32_t) { return Largest; });
  const double Geo = MayBeLog ? fit(true, F, even, [&](int32_t i) { return X[i]; }) : Inf;
  if (!(std::min(Lin, Geo) <= 0.06) || std::min(Lin, Geo) <= 1e-12) return false;
  // Then each point weighed by its printed rounding (read in chunks, on threads
  // where the caller has them); the fit may miss the grid printed by a fraction
  // of that rounding.
  constexpr int32_t kChunk = 1 << 15;
  const size_t Count = static_cast<size_t>((int64_t{N} + kChunk - 1) / kChunk);
  auto run = [&](const std::function<void(size_t)>& Job) {
    if (Chunks && Count > 1)
      Chunks(Count, Job);
    else
      for (size_t K = 0; K < Count; ++K) Job(K);
  };
  auto chunk = [&](size_t K, auto&& Each) {
    const int32_t To = static_cast<int32_t>(std::min<int64_t>(N, int64_t{kChunk} * static_cast<int64_t>(K + 1)));
    for (int64_t i = int64_t{kChunk} * static_cast<int64_t>(K); i < To; ++i) Each(static_cast<size_t>(i));
  };
  std::vector<TShortestDecimal> Decimal(static_cast<size_t>(N));
  std::vector<PrintedDigits> Parts(Count);
  run([&](size_t K) {
    chunk(K, [&](size_t i) {
      if (X[i] == 0.0) return;  // zero reads back exactly in any form
      Decimal[i] = ShortestDecimal(X[i]);
      Parts[K].Take(Decimal[i]);
    });
  });
  PrintedDigits Printed;
  for (const PrintedDigits& P : Parts) Printed.Take(P);
  std::vector<double> Round(static_cast<size_t>(N));
  run([&](size_t K) { chunk(K, [&](size_t i) { Round[i] = Printed.Rounding(X[i], Decimal[i]); }); });
  std::vector<TShortestDecimal>().swap(Decimal);
  auto rounding = [&](int32_t i) { return Round[static_cast<size_t>(i)]; };
  // A sampled signal has a sample at 0 (an export starts there, or a whole
  // number of samples before it): where the fitted uniform grid passes 0, the
  // point nearest to it is put on 0 and the others on whole steps from it, if
  // every point still lies within its rounding. The fit alone can miss 0 by a
  // third of a step (a few microseconds at 48 kHz: tens of degrees of phase at
  // the top of the band).
  auto throughZero = [&]() {
    const double Step = (Grid[N - 1] - Grid[0]) / static_cast<double>(N - 1);
    if (!(Step > 0.0) || !(Grid[0] <= 0.5 * Step) || !(Grid[N - 1] >= -0.5 * Step)) return;
    const double At = std::nearbyint(-Grid[0] / Step);  // the index nearest to 0
    for (int32_t i = 0; i < N; ++i)
      if (!(std::fabs(X[i] - (static_cast<double>(i) - At) * Step) <= kPrintedSlack * rounding(i))) return;
    for (int32_t i = 0; i < N; ++i) Grid[i] = (static_cast<double>(i) - At) * Step;
  };
  auto onGrid = [&](bool Log) {
    auto relative = [&](int32_t i) { return X[i] / rounding(i); };
    const double Worst =
        Log ? fit(true, F, [&](int32_t i) { return relative(i) * relative(i); }, rounding)
            : fit(false, 0, [&](int32_t i) { return 1.0 / (rounding(i) * rounding(i)); }, rounding);
    if (!(Worst <= kPrintedSlack)) return false;
    if (Log && F == 1) Grid[0] = 0.0;
    if (!Log) throughZero();
    for (int32_t i = 1; i < N; ++i)
      if (!(Grid[i] > Grid[i - 1])) return false;  // points the grid cannot tell apart either
    return true;
  };
  // The nearer kind first; a short log band is nearly straight, and the other
  // may hold where it does not.
  const bool Log = Geo < Lin;
  return onGrid(Log) || ((Log ? Lin : Geo) <= 0.06 && onGrid(!Log));
}

namespace {

// The step statistics the curve keeps, else found and kept. FindOrder: the
// scan also finds whether the points are in order (a windowed sampler then
// needs no pass of its own to find the points its window leaves alone).
template <typename XAt>
TStepStats keptStepStats(const TCurveDataBase& Curve, const TCurveDataBase::TStepStatsKey& Key, const XAt& X,
                         bool FindOrder) {
  TStepStats S{};
  if (Curve.FindStepStats(Key, S.Max, S.Min)) return S;
  S = stepStats(X, Key.First, Key.Last, FindOrder);
  Curve.KeepStepStats(Key, S.Max, S.Min, false, FindOrder && S.Ordered, FindOrder && S.OnLine);
  return S;
}

}  // namespace

void PrepareTransform(const TCurveDataBase& Curve, int32_t First, int32_t Last, const TFourierParamRec& Params,
                      const TRange& Range, TTransformPrep& Prep) {
  if (First < 0 || Last <= First || Last >= Curve.GetPointCount()) {
    Prep = TTransformPrep{};
    throw Exception(SNoValuesToProcess);
  }
  const TCurveArrayRec& A = Curve.Abscissa;
  if (A.Data != nullptr && Last < A.Count) {
    // Straight from the block: the step statistics touch every point.
    const double* X = A.Data;
    const TStretchShiftRec& XS = Curve.Scaling.XScaling;
    const double St = EffectiveStretch(XS);
    const TCurveDataBase::TStepStatsKey Key{First, Last, XS.Active, St, XS.Shift};
    const bool FindOrder = hasProcessWindow(Curve);
    const PlainX Stored{X};
    if (XS.Active) {
      const ScaledX XAt{X, St, XS.Shift};
      prepareOn(XAt, First, Last, Params, Range, Prep, [&] { return keptStepStats(Curve, Key, XAt, FindOrder); },
                [&] { return printedGridStep(XAt, Stored, std::fabs(St), First, Last); });
    } else {
      prepareOn(Stored, First, Last, Params, Range, Prep,
                [&] { return keptStepStats(Curve, Key, Stored, FindOrder); },
                [&] { return printedGridStep(Stored, Stored, 1.0, First, Last); });
    }
    return;
  }
  const auto XAt = [&Curve](int32_t i) { return Curve.GetX(i); };
  prepareOn(XAt, First, Last, Params, Range, Prep, [&] { return stepStats(XAt, First, Last); },
            [&] { return printedGridStep(XAt, XAt, 1.0, First, Last); });
}

bool GetCurveProcessRange(const TCurveDataGraph& Curve, TRange& Range, int32_t& First, int32_t& Last) {
  int32_t Lo = 0, Hi = 0;
  if (Curve.GetPointCount() <= 0) return false;
  // A range with a single point is still a range: the preparation refuses it
  // with its message instead of passing over it in silence.
  Curve.GetProcessIndexRange(Range, First, Last, Lo, Hi);
  return First >= 0 && Last >= First;
}

// ---------------------------------------------------------------------------
// Samplers

namespace {

#if defined(__x86_64__)
// Sixteen values at a time of scaledCopy; returns where it stopped. The
// product and the sum round apart as in the scalar loop (this file is built
// without contraction into fused multiply-adds).
__attribute__((target("avx512f"))) int32_t scaledCopyAvx512(const double* S, double* W, int32_t Count, double F,
                                                             double Off) {
  const __m512d f = _mm512_set1_pd(F), o = _mm512_set1_pd(Off);
  int32_t i = 0;
  for (; i + 16 <= Count; i += 16) {
    // a page ahead: the processor's own prefetch stops at every page boundary
    _mm_prefetch(reinterpret_cast<const char*>(S + i + 512), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(S + i + 520), _MM_HINT_T0);
    const __m512d a = _mm512_loadu_pd(S + i), b = _mm512_loadu_pd(S + i + 8);
    _mm512_storeu_pd(W + i, _mm512_add_pd(_mm512_mul_pd(a, f), o));
    _mm512_storeu_pd(W + i + 8, _mm512_add_pd(_mm512_mul_pd(b, f), o));
  }
  return i;
}

// The same with AVX2, eight values a step.
__attribute__((target("avx2"))) int32_t scaledCopyAvx2(const double* S, double* W, int32_t Count, double F,
                                                       double Off) {
  const __m256d f = _mm256_set1_pd(F), o = _mm256_set1_pd(Off);
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    _mm_prefetch(reinterpret_cast<const char*>(S + i + 512), _MM_HINT_T0);
    const __m256d a = _mm256_loadu_pd(S + i), b = _mm256_loadu_pd(S + i + 4);
    _mm256_storeu_pd(W + i, _mm256_add_pd(_mm256_mul_pd(a, f), o));
    _mm256_storeu_pd(W + i + 4, _mm256_add_pd(_mm256_mul_pd(b, f), o));
  }
  return i;
}
#endif

// W[i] = S[i] * F + Off for i < Count: the scaled values of a real curve. The
// compiler's own loop stays at two values per instruction.
void scaledCopy(const double* S, double* W, int32_t Count, double F, double Off) {
  int32_t i = 0;
#if defined(__x86_64__)
  const int32_t Lanes = samplerLanes();
  if (Lanes == 8)
    i = scaledCopyAvx512(S, W, Count, F, Off);
  else if (Lanes == 4)
    i = scaledCopyAvx2(S, W, Count, F, Off);
#endif
  for (; i < Count; ++i) W[i] = S[i] * F + Off;
}

}  // namespace

void SampleDirect(const TCurveDataBase& Curve, int32_t N, int32_t First, int32_t Last, int32_t Layout,
                  double* Work, double Scale) {
  const int32_t Count = sampleCount(Layout, N);
  const DirectReader Reader(Curve, true);
  // The point as the curve gives it, times Scale.
  auto slowSample = [&](int32_t P) {
    TComplex V;
    Curve.GetScaledValue(P, false, V);
    return Scale != 1.0 ? TComplex{V.Re * Scale, V.Im * Scale} : V;
  };
  if (Reader.Usable && Layout == wl_Real && First >= 0) {
    // Points First .. Last that the value block holds, then zeros.
    const int64_t Avail = std::min<int64_t>(int64_t{Last} + 1, Reader.Count) - First;
    const int32_t Filled = static_cast<int32_t>(std::clamp<int64_t>(Avail, 0, Count));
    const double F = Reader.Factor * Scale, Off = Reader.Offset * Scale;
    // A window: every point is read straight, then a chunk that holds points
    // the window weighs has those read anew through the curve (the window's
    // edges: few chunks, and the chunk is still in the cache).
    const bool Windowed = Reader.Windowed;
    const bool XInBlock = Windowed && int64_t{First} + Filled <= Reader.XCount;
    const double* XS = XInBlock ? Reader.X + First : nullptr;
    const double Lo = Reader.Unweighted.Min, Hi = Reader.Unweighted.Max, St = Reader.St, Sh = Reader.Sh;
    // Points known in order (and rising through a finite, positive stretch):
    // those the window leaves alone are one run of indices RunB .. RunE - 1,
    // found by halving instead of a pass over the abscissae.
    const bool Ordered = XInBlock && Filled > 0 &&
                         (!Reader.XScaled || (St > 0.0 && std::isfinite(St) && std::isfinite(Sh))) &&
                         Curve.KnownOrdered(First, First + Filled - 1);
    const auto* Graph = Windowed ? dynamic_cast<const TCurveDataGraph*>(&Curve) : nullptr;
    int32_t RunB = 0, RunE = 0;
    if (Ordered) {
      // The first index in 0 .. Filled for which Below is false.
      auto firstNotBelow = [&](auto Below) {
        int32_t L = 0, H = Filled;
        while (L < H) {
          const int32_t M = L + (H - L) / 2;
          if (Below(Reader.XAt(First + M)))
            L = M + 1;
          else
            H = M;
        }
        return L;
      };
      RunB = firstNotBelow([&](double X) { return X < Lo; });
      RunE = firstNotBelow([&](double X) { return X <= Hi; });
    }
    for (int32_t B = 0; B < Count; B += static_cast<int32_t>(std::min<int64_t>(kAbortPollChunk, Count - B))) {
      PollAbort();
      const int32_t E = static_cast<int32_t>(std::min<int64_t>(int64_t{B} + kAbortPollChunk, Count));
      const int32_t FE = std::min(E, Filled);
      // Read straight: the points of the chunk, or with the points known in
      // order those the window leaves alone (the others are weighed below).
      int32_t CB = B, CE = FE;
      if (Windowed && Ordered) CB = std::clamp(RunB, B, FE), CE = std::clamp(RunE, CB, FE);
      if (Reader.Complex) {
        const double* Src = Reader.Data + 2 * static_cast<int64_t>(First);
        for (int32_t i = CB; i < CE; ++i) Work[i] = Src[2 * static_cast<int64_t>(i)] * F;
      } else {
        if (CE > CB) scaledCopy(Reader.Data + First + CB, Work + CB, CE - CB, F, Off);
      }
      const bool Straight = Ordered ? RunB <= B && FE <= RunE
                                    : XInBlock && allWithin(XS, B, FE, Lo, Hi, Reader.XScaled, St, Sh);
      if (Windowed && !Straight) {
        // The points the window weighs, run by run: many at once straight into
        // the work block where the curve can weigh them so, else one by one
        // through the curve.
        auto weigh = [&](int32_t i, int32_t e) {
          if (i >= e) return;
          if (Graph == nullptr || !Graph->ScaledRealParts(First + i, e - i, Work + i, Scale))
            for (int32_t k = i; k < e; ++k) Work[k] = slowSample(First + k).Re;
        };
        if (Ordered) {
          // the runs before and after the one the window leaves alone
          weigh(B, std::min(FE, RunB));
          weigh(std::max(B, RunE), FE);
        } else {
          for (int32_t i = B; i < FE;) {
            if (Reader.Straight(Reader.XAt(First + i))) {
              ++i;
              continue;
            }
            int32_t e = i + 1;
            while (e < FE && !Reader.Straight(Reader.XAt(First + e))) ++e;
            weigh(i, e);
            i = e;
          }
        }
      }
      if (E > FE) std::fill(Work + std::max(B, FE), Work + E, 0.0);
    }
    return;
  }
  TComplex V;
  for (int32_t i = 0; i < Count; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    const int64_t P = int64_t{First} + i;
    if (P > Last) {
      V = TComplex{};
    } else if (Reader.Usable) {
      V = Reader.Value(static_cast<int32_t>(P));
      if (Scale != 1.0) V = TComplex{V.Re * Scale, V.Im * Scale};
    } else {
      V = slowSample(static_cast<int32_t>(P));
    }
    storeSample(Layout, N, i, V, Work);
  }
}

bool DirectRealSamples(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, double Scale,
                       const double*& Src, double& F, double& Off) {
  if (samplerLanes() == 0 || Prep.Mode != sm_Direct || Prep.First < 0 || N <= 0)
    return false;
  const DirectReader Reader(Curve);  // no reader for a curve under a window
  if (!Reader.Usable || Reader.Complex) return false;
  // as SampleDirect fills: every one of the N samples from a stored point
  const int64_t Avail = std::min<int64_t>(int64_t{Prep.Last} + 1, Reader.Count) - Prep.First;
  if (Avail < sampleCount(wl_Real, N)) return false;
  Src = Reader.Data + Prep.First;
  F = Reader.Factor * Scale;
  Off = Reader.Offset * Scale;
  return true;
}

namespace {

// Only where an interval between points holds more than a sample or two does
// the way round the phase between them show: data sampled at about their own
// step are spared the unwrapping.
bool followTurns(const TTransformPrep& P) { return P.Steps.Max > 2.0 * P.Dx; }

}  // namespace

void SampleInterpolated(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, int32_t Layout,
                        double* Work, double Scale) {
  const int32_t Count = sampleCount(Layout, N);
  Interpolator Interp(Curve, followTurns(Prep));
  if (Layout == wl_Real && Interp.Fast()) {
    // Real samples: the real parts alone.
    for (int32_t B = 0; B < Count; B += static_cast<int32_t>(std::min<int64_t>(kAbortPollChunk, Count - B))) {
      PollAbort();
      Interp.ReSamples(Prep, B, static_cast<int32_t>(std::min<int64_t>(int64_t{B} + kAbortPollChunk, Count)), Scale,
                       Work);
    }
    return;
  }
  TComplex V;
  for (int32_t i = 0; i < Count; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    const double X = samplePosition(Prep, i);
    if (X < Prep.Range.Min || X > Prep.Range.Max)
      V = TComplex{};
    else
      V = Interp.At(X);
    if (Scale != 1.0) V = TComplex{V.Re * Scale, V.Im * Scale};
    storeSample(Layout, N, i, V, Work);
  }
}

double ConvolutionTapWeight(int32_t K) {
  if (K < -13 || K > 13) return 0.0;
  const double W = Sinc(kPiF * K * 5.0 / 13.0);
  return (K == -13 || K == 13) ? W / 2.0 : W;
}

void SampleConvolved(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, int32_t Layout,
                     double* Work, double Scale) {
  double Weights[27];
  for (int32_t k = -13; k <= 13; ++k) Weights[k + 13] = ConvolutionTapWeight(k);
  const int32_t Count = sampleCount(Layout, N);
  Interpolator Interp(Curve, followTurns(Prep));
  TComplex V, T;
  for (int32_t i = 0; i < Count; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    // Taps beyond the data's range are left out and the weights renormalised, near the ends too.
    double SumW = 0.0;
    V = TComplex{};
    for (int32_t k = -13; k <= 13; ++k) {
      const double X = samplePosition(Prep, i + k * 5.0 / 13.0);
      if (X < Prep.Range.Min || X > Prep.Range.Max) continue;
      T = Interp.At(X);
      const double W = Weights[k + 13];
      V.Re += W * T.Re;
      V.Im += W * T.Im;
      SumW += W;
    }
    if (SumW != 0.0) {
      V.Re /= SumW;
      V.Im /= SumW;
    } else {
      V = TComplex{};
    }
    if (Scale != 1.0) V = TComplex{V.Re * Scale, V.Im * Scale};
    storeSample(Layout, N, i, V, Work);
  }
}

void SampleCurve(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, int32_t Layout, double* Work,
                 double Scale) {
  switch (Prep.Mode) {
    case sm_Direct: SampleDirect(Curve, N, Prep.First, Prep.Last, Layout, Work, Scale); return;
    case sm_Interpolated: SampleInterpolated(Curve, N, Prep, Layout, Work, Scale); return;
    default: SampleConvolved(Curve, N, Prep, Layout, Work, Scale); return;
  }
}

// ---------------------------------------------------------------------------
// Curve helpers

void CropCurveToRange(const TRange& Range, int32_t First, int32_t Last, int32_t Lo, int32_t Hi,
                      TCurveDataBase& Curve) {
  const int32_t Complex = Curve.IsComplex() ? 1 : 0;
  if (First < 0 || Last < 0) {
    Curve.Init(0, Complex);
    Curve.UpdateXRange();
    return;
  }
  struct Pt {
    double X;
    TComplex V;
  };
  std::vector<Pt> Pts;
  Pts.reserve(static_cast<size_t>(std::max(0, Last - First + 1)) + 2);
  TComplex V;
  // The stored points, not the shown ones: the curve keeps its scaling (x stretch and shift, the
  // values' factor, phase correction), which would apply twice to points already scaled. The ends
  // are the stored values interpolated there, at the stored abscissae of the range's ends.
  // From the lowest shown abscissa up: under a negative x stretch Last holds the lowest.
  const bool Falling = Curve.XDescending();
  const int32_t Lowest = Falling ? Last : First, Highest = Falling ? First : Last;
  const bool Below = Falling ? Lowest < Hi : Lowest > Lo, Above = Falling ? Highest > Lo : Highest < Hi;
  if (Below && !SameValueRel(1e-12, Curve.GetX(Lowest), Range.Min)) {
    Curve.GetValueAt(true, V, Range.Min);
    Pts.push_back({Curve.UnscaleX(Range.Min), V});
  }
  for (int32_t k = 0; k <= Last - First; ++k) {
    const int32_t i = Falling ? Last - k : First + k;
    Curve.GetPoint(i, V);
    Pts.push_back({Curve.GetRawX(i), V});
  }
  if (Above && !SameValueRel(1e-12, Curve.GetX(Highest), Range.Max)) {
    Curve.GetValueAt(true, V, Range.Max);
    Pts.push_back({Curve.UnscaleX(Range.Max), V});
  }
  // stored in the order of their stored abscissae, as before the cut
  if (Falling) std::reverse(Pts.begin(), Pts.end());
  Curve.Init(static_cast<int32_t>(Pts.size()), Complex);
  for (const Pt& P : Pts) Curve.AddComplexPoint(P.V, P.X);
  Curve.UpdateXRange();
}

int32_t LastIndexUpTo(const TCurveDataBase& Curve, double X) {
  const int32_t LastIndex = Curve.GetPointCount() - 1;
  if (X <= 0.0 || LastIndex < 0) return LastIndex;
  if (!Curve.XDescending()) return std::min(LastIndex, Curve.FindIndexScaled(X) + 1);
  // X itself or the last point above it; the point at or below X follows it
  const int32_t i = Curve.FindIndexScaled(X);
  const int32_t AtOrBelow = i >= 0 && Curve.GetX(i) == X ? i : i + 1;
  return std::min(LastIndex, LastIndex - AtOrBelow + 1);
}

TPointSpan PointsUpTo(const TCurveDataBase& Curve, double X) {
  const int32_t K = LastIndexUpTo(Curve, X);
  if (K < 0) return TPointSpan{};
  const int32_t A = Curve.RisingPoint(0), B = Curve.RisingPoint(K);
  return TPointSpan{std::min(A, B), std::max(A, B)};
}

void CheckAbscissaUnique(const TCurveDataGraph& Curve) {
  double MinStep = 0.0;
  const int32_t C = Curve.GetPointCount();
  if (C >= 2) {
    MinStep = std::fabs(Curve.GetX(1) - Curve.GetX(0));
    for (int32_t i = 2; i < C; ++i) {
      PollAbortAt(i);  // a long curve takes a while: a running job may stop meanwhile
      MinStep = std::min(MinStep, std::fabs(Curve.GetX(i) - Curve.GetX(i - 1)));
    }
  }
  if (SameValueRel(1e-12, MinStep, 0.0))
    throw Exception("Abscissa non-unique in \"" + Curve.GetLegend() + "\". Please, refer to help.");
}

// ---------------------------------------------------------------------------
// Work arrays

namespace {

struct PooledBlock {
  TWorkArray::Block Data;
  int64_t Capacity = 0;
};
constexpr size_t kPoolSize = 4;
constexpr int64_t kPoolMaxBlock = int64_t{1} << 25;  // doubles
thread_local PooledBlock tPool[kPoolSize];

}  // namespace

void TWorkArray::Allocate(int64_t Count) {
  size = Count;
  if (capacity >= Count && data) return;
  // The smallest pooled block that is large enough.
  PooledBlock* Best = nullptr;
  for (PooledBlock& B : tPool)
    if (B.Data && B.Capacity >= Count && (Best == nullptr || B.Capacity < Best->Capacity)) Best = &B;
  if (Best != nullptr) {
    std::swap(data, Best->Data);
    std::swap(capacity, Best->Capacity);
    return;
  }
  data.reset();
  capacity = 0;
  data.reset(static_cast<double*>(AllocForWriting(static_cast<size_t>(std::max<int64_t>(Count, 1)) * sizeof(double))));
  if (!data) throw std::bad_alloc();
  capacity = Count;
}

TWorkArray::~TWorkArray() {
  // Blocks beyond 256 MB go back to the system: a thread should not sit on them.
  if (!data || capacity > kPoolMaxBlock) return;
  // Keep the largest blocks: an empty slot, else the smallest one if it is smaller.
  PooledBlock* Slot = nullptr;
  for (PooledBlock& B : tPool) {
    if (!B.Data) {
      Slot = &B;
      break;
    }
    if (Slot == nullptr || B.Capacity < Slot->Capacity) Slot = &B;
  }
  if (Slot != nullptr && (!Slot->Data || Slot->Capacity < capacity)) {
    Slot->Data = std::move(data);
    Slot->Capacity = capacity;
  }
}

// ---------------------------------------------------------------------------
// Engine driver

TResultWriter::TResultWriter(TCurveDataBase& Curve, int32_t ACount) : count(&Curve.Count) {
  const int64_t End = int64_t{Curve.Count} + std::max(ACount, 0);
  if (End > Curve.Abscissa.Count || End > Curve.Values.Count || Curve.Abscissa.Data == nullptr ||
      Curve.Values.Data == nullptr)
    throw EYDSystem(612);
  Curve.AbscissaChanged();
  x = Curve.Abscissa.Data;
  v = Curve.Values.Data;
  complex = Curve.Values.IsComplex;
  end = static_cast<int32_t>(End);
}

void UpdateResultRange(TCurveDataBase& Curve) {
  const double* X = Curve.Abscissa.Data;
  // The engines write their points in ascending order; a look at the ends and
  // the first step is enough to know that the sort would change nothing.
  if (!Curve.Abscissa.Shared && Curve.IsValid() && X[0] < X[1] && X[Curve.Count - 2] < X[Curve.Count - 1]) {
    Curve.XRange = TRange{X[0], X[Curve.Count - 1]};
    return;
  }
  Curve.UpdateXRange();
}

namespace {

bool anyFalling(const TCurveDataListBase& L) {
  for (int32_t i = 0; i < L.GetCount(); ++i)
    if (L.GetCurve(i)->XDescending()) return true;
  return false;
}

// The list with every curve's points in rising order. Curves sharing the
// first one's abscissa copy it before the first turns its own.
std::unique_ptr<TCurveDataListBase> risingCopy(const TCurveDataListBase& Source) {
  auto Copy = CopyOfList(Source);
  for (int32_t i = Copy->GetCount(); i-- > 0;) Copy->GetCurve(i)->TurnXRising();
  return Copy;
}

void prepareEngine(TTransformEngine& Engine, const TFourierParamRec& Params, const TCurveDataGraph& Ref,
                   const TRange& Range, int32_t First, int32_t Last, int32_t NumCurves) {
  TFourierParamRec P = Params;
  P.DoInverse = Engine.Direction;
  TTransformPrep Prep;
  PrepareTransform(Ref, First, Last, P, Range, Prep);
  Engine.Setup(Prep, P, NumCurves);
  CheckMemoryForPoints(Engine.MemoryPoints);
}

}  // namespace

void RunEngineOnList(TTransformEngine& Engine, const TFourierParamRec& Params, const TCurveDataListBase& Source,
                     TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  if (&Source == &Dest) {
    RunEngineOnList(Engine, Params, *CopyOfList(Source), Dest, OutRange, Callback);
    return;
  }
  if (Source.GetCount() <= 0) throw Exception(SNoValuesToProcess);
  if (anyFalling(Source)) {
    RunEngineOnList(Engine, Params, *risingCopy(Source), Dest, OutRange, Callback);
    return;
  }
  const TAbortScope Scope(Callback);
  const TCurveDataGraph* Ref = Source.GetCurve(0);
  if (Engine.RealSourceList && Ref->IsComplex()) throw Exception(SRealTimeFunctionsOnly);
  TRange Range;
  int32_t First = -1, Last = -1;
  if (!GetCurveProcessRange(*Ref, Range, First, Last)) throw Exception(SNoValuesToProcess);
  const int32_t Count = std::min(Source.GetCount(), Dest.GetCount());
  prepareEngine(Engine, Params, *Ref, Range, First, Last, Count);
  Engine.ResultRoom = 0;  // the list's curves are sized for their points alone
  Engine.AbscissaKept = false;

  Dest.AllocateAll(Engine.ResultCount, Engine.ResultComplex);
  Dest.SetContinuousPhase(Engine.ResultPolar);
  try {
    Engine.AllocateWork();
    for (int32_t i = 0; i < Count; ++i) {
      Engine.Process(*Source.GetCurve(i), *Dest.GetCurve(i), Callback);
      CheckProcessAborted(i, 1, Callback);
    }
  } catch (...) {
    OutRange = Engine.OutRange;
    Dest.CheckCurves();
    throw;
  }
  Dest.AddHistory(Engine.HistoryText(true));
  OutRange = Engine.OutRange;
  Dest.CheckCurves();
}

void RunEngineOnCurve(TTransformEngine& Engine, const TFourierParamRec& Params, const TCurveDataGraph& Source,
                      TCurveDataGraph& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  if (Engine.RealSourceCurve && Source.IsComplex()) throw Exception(SRealTimeFunctionsOnly);
  if (&Source == &Dest || Source.XDescending()) {
    // the samplers read the points in stored order: a negative x stretch turns them round on a copy
    auto Copy = CopyOfCurve(Source);
    Copy->TurnXRising();
    RunEngineOnCurve(Engine, Params, *Copy, Dest, OutRange, Callback);
    return;
  }
  TRange Range;
  int32_t First = -1, Last = -1;
  if (!GetCurveProcessRange(Source, Range, First, Last)) return;
  const TAbortScope Scope(Callback);
  prepareEngine(Engine, Params, Source, Range, First, Last, 1);
  Engine.AllocateWork();
  // The engines write every point: no zeroing of blocks that are overwritten
  // anyway; whatever stays unwritten is zeroed afterwards.
  const bool Equidistant = Engine.AbscissaStep > 0.0;
  const bool Held = Equidistant && Dest.HoldsEquidistantFill(Engine.ResultCount, Engine.AbscissaStep);
  const double* HeldBlock = Dest.Abscissa.Data;
  const int32_t HeldCapacity = Dest.Abscissa.Count;
  Dest.InitForOverwrite(std::max(Engine.ResultCount, Engine.ResultRoom), Engine.ResultComplex);
  // the block survives a run of the same size untouched
  Engine.AbscissaKept = Held && Dest.Abscissa.Data == HeldBlock && Dest.Abscissa.Count == HeldCapacity;
  Dest.SetContinuousPhase(Engine.ResultPolar);
  // The forms that report no progress still stop on an abort: the FFT asks
  // the callback without reporting steps.
  TProcessProgressEvent AbortOnly;
  if (Callback) AbortOnly = [&Callback](int32_t, bool& Abort) { Callback(0, Abort); };
  try {
    Engine.Process(Source, Dest, Engine.FftCallbackCurve ? Callback : AbortOnly);
  } catch (const Exception& E) {
    // An aborted run keeps none of its points: clearing the memory it did not
    // write (fresh pages, hundreds of megabytes) would hold the abort up.
    // Its blocks go to the releasing thread: handing back hundreds of megabytes takes a while too.
    if (E.Message == SProcessAborted) {
      TValueArrayBatch Batch;
      ReleaseCurveArrays(Dest, Batch);
      Batch.Release();
      Dest.Init(0, -1);
    } else
      Dest.ZeroTail();
    throw;
  } catch (...) {
    Dest.ZeroTail();
    throw;
  }
  Dest.ZeroTail();
  if (Equidistant && Dest.GetPointCount() == Engine.ResultCount)
    Dest.KeepEquidistantFill(Engine.ResultCount, Engine.AbscissaStep);
  Dest.AddHistory(Engine.HistoryText(false));
  OutRange = Engine.OutRange;
  UpdateResultRange(Dest);
}

}  // namespace kelo
