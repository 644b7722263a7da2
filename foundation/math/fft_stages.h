// Private to the FFT: butterfly kernels written once over a small "ops" type that
// says how W complex values are loaded, stored and multiplied. Each translation
// unit instantiates them with its own ops type, kept in an anonymous namespace so
// that code built for a wider instruction set stays inside its own unit. No
// include guard on purpose: the unit with the wider instruction set includes it
// inside its target region.
#include <cstdint>

namespace kelo::fftk {
namespace {

// Radix-2 stage with half-length 1 on n complex values: (a, b) -> (a + b, a - b).
template <class O>
void Radix2First(double* x, int64_t n) {
  for (int64_t i = 0; i < n; i += 2) {
    const auto a = O::Load1(x + 2 * i), b = O::Load1(x + 2 * i + 2);
    O::Store1(x + 2 * i, O::Add1(a, b));
    O::Store1(x + 2 * i + 2, O::Sub1(a, b));
  }
}

// Twiddle-free radix-4 stage (quarter-length 1) on n complex values.
template <class O, bool Inv>
void Radix4First(double* x, int64_t n) {
  for (int64_t g = 0; g < n; g += 4) {
    double* p = x + 2 * g;
    const auto a0 = O::Load1(p), a1 = O::Load1(p + 2), a2 = O::Load1(p + 4), a3 = O::Load1(p + 6);
    const auto s0 = O::Add1(a0, a1), d0 = O::Sub1(a0, a1);
    const auto s1 = O::Add1(a2, a3), d1 = O::template RotQ1<Inv>(O::Sub1(a2, a3));
    O::Store1(p, O::Add1(s0, s1));
    O::Store1(p + 4, O::Sub1(s0, s1));
    O::Store1(p + 2, O::Add1(d0, d1));
    O::Store1(p + 6, O::Sub1(d0, d1));
  }
}

template <class O, bool Inv>
inline void Butterfly4(double* p, int64_t L, typename O::V w1, typename O::V w2, typename O::V w3) {
  const int64_t d = 2 * L;  // doubles between the four inputs
  const auto a0 = O::Load(p), a1 = O::Load(p + d), a2 = O::Load(p + 2 * d), a3 = O::Load(p + 3 * d);
  const auto t1 = O::Mul(a1, w2), t2 = O::Mul(a2, w1), t3 = O::Mul(a3, w3);
  const auto s0 = O::Add(a0, t1), d0 = O::Sub(a0, t1);
  const auto s1 = O::Add(t2, t3), d1 = O::template RotQ<Inv>(O::Sub(t2, t3));
  O::Store(p, O::Add(s0, s1));
  O::Store(p + 2 * d, O::Sub(s0, s1));
  O::Store(p + d, O::Add(d0, d1));
  O::Store(p + 3 * d, O::Sub(d0, d1));
}

// Radix-4 decimation-in-time stage joining four transforms of length L (L >= 2,
// a multiple of O::W) into one of 4L, over n complex values, with the forward
// twiddles w^k, w^2k, w^3k (k < L, w = e^(-2 pi j / 4L)) of three arrays.
template <class O, bool Inv>
void Radix4Stage(double* x, int64_t n, int64_t L, const double* tw) {
  const double* p1 = tw;
  const double* p2 = tw + 2 * L;
  const double* p3 = tw + 4 * L;
  for (int64_t g = 0; g < n; g += 4 * L) {
    double* b = x + 2 * g;
    for (int64_t k = 0; k < L; k += O::W) {
      Butterfly4<O, Inv>(b + 2 * k, L, O::template LoadTw<Inv>(p1 + 2 * k), O::template LoadTw<Inv>(p2 + 2 * k),
                         O::template LoadTw<Inv>(p3 + 2 * k));
    }
  }
}

// Two radix-4 stages in one pass: quarter-lengths L and 4L, twiddles tw and tw4
// laid out as for Radix4Stage. Each vector of 16 values per lane stays in
// registers between the stages (wants 32 registers); the same operations as the
// two stages, so the same results. dst may be src.
template <class O, bool Inv>
void Radix4x2Stage(double* dst, const double* src, int64_t n, int64_t L, const double* tw, const double* tw4) {
  const int64_t d = 2 * L;  // doubles between the inputs of a first-stage butterfly
  for (int64_t g = 0; g < n; g += 16 * L) {
    for (int64_t k = 0; k < L; k += O::W) {
      const double* p = src + 2 * (g + k);
      typename O::V a[16];
      for (int j = 0; j < 16; ++j) a[j] = O::Load(p + j * d);
      const auto w1 = O::template LoadTw<Inv>(tw + 2 * k), w2 = O::template LoadTw<Inv>(tw + 2 * L + 2 * k);
      const auto w3 = O::template LoadTw<Inv>(tw + 4 * L + 2 * k);
      for (int m = 0; m < 16; m += 4) {
        const auto t1 = O::Mul(a[m + 1], w2), t2 = O::Mul(a[m + 2], w1), t3 = O::Mul(a[m + 3], w3);
        const auto s0 = O::Add(a[m], t1), d0 = O::Sub(a[m], t1);
        const auto s1 = O::Add(t2, t3), d1 = O::template RotQ<Inv>(O::Sub(t2, t3));
        a[m] = O::Add(s0, s1);
        a[m + 2] = O::Sub(s0, s1);
        a[m + 1] = O::Add(d0, d1);
        a[m + 3] = O::Sub(d0, d1);
      }
      for (int m = 0; m < 4; ++m) {
        const double* q = tw4 + 2 * (k + m * L);
        const auto v1 = O::template LoadTw<Inv>(q), v2 = O::template LoadTw<Inv>(q + 8 * L);
        const auto v3 = O::template LoadTw<Inv>(q + 16 * L);
        const auto t1 = O::Mul(a[m + 4], v2), t2 = O::Mul(a[m + 8], v1), t3 = O::Mul(a[m + 12], v3);
        const auto s0 = O::Add(a[m], t1), d0 = O::Sub(a[m], t1);
        const auto s1 = O::Add(t2, t3), d1 = O::template RotQ<Inv>(O::Sub(t2, t3));
        a[m] = O::Add(s0, s1);
        a[m + 8] = O::Sub(s0, s1);
        a[m + 4] = O::Add(d0, d1);
        a[m + 12] = O::Sub(d0, d1);
      }
      double* r = dst + 2 * (g + k);
      for (int j = 0; j < 16; ++j) O::Store(r + j * d, a[j]);
    }
  }
}

// The same for long stages, whose twiddles are products of a fine and a coarse
// factor: w^(m k) = fine_m[k mod F] * coarse_m[k div F], m = 1, 2, 3. `fine`
// holds three arrays of F values, `coarse` three arrays of L / F values.
template <class O, bool Inv>
void Radix4StageSplit(double* x, int64_t n, int64_t L, const double* fine, const double* coarse, int64_t F) {
  const int64_t C = L / F;
  for (int64_t g = 0; g < n; g += 4 * L) {
    double* b = x + 2 * g;
    for (int64_t hi = 0; hi < C; ++hi) {
      const auto c1 = O::template BroadcastTw<Inv>(coarse + 2 * hi);
      const auto c2 = O::template BroadcastTw<Inv>(coarse + 2 * C + 2 * hi);
      const auto c3 = O::template BroadcastTw<Inv>(coarse + 4 * C + 2 * hi);
      double* bb = b + 2 * hi * F;
      for (int64_t lo = 0; lo < F; lo += O::W) {
        const auto w1 = O::Mul(O::template LoadTw<Inv>(fine + 2 * lo), c1);
        const auto w2 = O::Mul(O::template LoadTw<Inv>(fine + 2 * F + 2 * lo), c2);
        const auto w3 = O::Mul(O::template LoadTw<Inv>(fine + 4 * F + 2 * lo), c3);
        Butterfly4<O, Inv>(bb + 2 * lo, L, w1, w2, w3);
      }
    }
  }
}

// The first two stages in one pass, on groups of 16 values held in registers:
// the twiddle-free radix-4 stage, then the radix-4 stage with quarter-length 4
// (twiddles tw as for Radix4Stage with L = 4). The same operations in the same
// order as the two stages, so the results are identical. In place.
template <class O, bool Inv>
void Radix16First(double* x, int64_t n, const double* tw) {
  typename O::V1 w[3][4];
  for (int m = 0; m < 3; ++m)
    for (int k = 0; k < 4; ++k) w[m][k] = O::template LoadTw1<Inv>(tw + 2 * (4 * m + k));
  for (int64_t g = 0; g < n; g += 16) {
    typename O::V1 a[16];
    for (int j = 0; j < 16; ++j) a[j] = O::Load1(x + 2 * (g + j));
    for (int q = 0; q < 16; q += 4) {
      const auto s0 = O::Add1(a[q], a[q + 1]), d0 = O::Sub1(a[q], a[q + 1]);
      const auto s1 = O::Add1(a[q + 2], a[q + 3]), d1 = O::template RotQ1<Inv>(O::Sub1(a[q + 2], a[q + 3]));
      a[q] = O::Add1(s0, s1);
      a[q + 2] = O::Sub1(s0, s1);
      a[q + 1] = O::Add1(d0, d1);
      a[q + 3] = O::Sub1(d0, d1);
    }
    double* p = x + 2 * g;
    for (int k = 0; k < 4; ++k) {
      const auto t1 = O::Mul1(a[k + 4], w[1][k]), t2 = O::Mul1(a[k + 8], w[0][k]), t3 = O::Mul1(a[k + 12], w[2][k]);
      const auto s0 = O::Add1(a[k], t1), d0 = O::Sub1(a[k], t1);
      const auto s1 = O::Add1(t2, t3), d1 = O::template RotQ1<Inv>(O::Sub1(t2, t3));
      O::Store1(p + 2 * k, O::Add1(s0, s1));
      O::Store1(p + 2 * (k + 8), O::Sub1(s0, s1));
      O::Store1(p + 2 * (k + 4), O::Add1(d0, d1));
      O::Store1(p + 2 * (k + 12), O::Sub1(d0, d1));
    }
  }
}

// The same for odd lengths: the radix-2 stage, then the radix-4 stage with
// quarter-length 2, on groups of 8 values.
template <class O, bool Inv>
void Radix8First(double* x, int64_t n, const double* tw) {
  typename O::V1 w[3][2];
  for (int m = 0; m < 3; ++m)
    for (int k = 0; k < 2; ++k) w[m][k] = O::template LoadTw1<Inv>(tw + 2 * (2 * m + k));
  for (int64_t g = 0; g < n; g += 8) {
    typename O::V1 a[8];
    for (int j = 0; j < 8; ++j) a[j] = O::Load1(x + 2 * (g + j));
    for (int q = 0; q < 8; q += 2) {
      const auto s = O::Add1(a[q], a[q + 1]), d = O::Sub1(a[q], a[q + 1]);
      a[q] = s;
      a[q + 1] = d;
    }
    double* p = x + 2 * g;
    for (int k = 0; k < 2; ++k) {
      const auto t1 = O::Mul1(a[k + 2], w[1][k]), t2 = O::Mul1(a[k + 4], w[0][k]), t3 = O::Mul1(a[k + 6], w[2][k]);
      const auto s0 = O::Add1(a[k], t1), d0 = O::Sub1(a[k], t1);
      const auto s1 = O::Add1(t2, t3), d1 = O::template RotQ1<Inv>(O::Sub1(t2, t3));
      O::Store1(p + 2 * k, O::Add1(s0, s1));
      O::Store1(p + 2 * (k + 4), O::Sub1(s0, s1));
      O::Store1(p + 2 * (k + 2), O::Add1(d0, d1));
      O::Store1(p + 2 * (k + 6), O::Sub1(d0, d1));
    }
  }
}

// The two stages of FusedFirstPairs on the G values a of two groups (one per
// half of each register), stored to the groups at p0 and p1.
template <class O, bool Inv, int G>
inline void FusedPairBody(typename O::V* a, const typename O::V (*w)[G / 4], double* p0, double* p1) {
  constexpr int Q = G / 4;  // quarter-length of the second stage
  if constexpr (G == 16) {
    for (int q = 0; q < 16; q += 4) {
      const auto s0 = O::Add(a[q], a[q + 1]), d0 = O::Sub(a[q], a[q + 1]);
      const auto s1 = O::Add(a[q + 2], a[q + 3]), d1 = O::template RotQ<Inv>(O::Sub(a[q + 2], a[q + 3]));
      a[q] = O::Add(s0, s1);
      a[q + 2] = O::Sub(s0, s1);
      a[q + 1] = O::Add(d0, d1);
      a[q + 3] = O::Sub(d0, d1);
    }
  } else {
    for (int q = 0; q < G; q += 2) {
      const auto s = O::Add(a[q], a[q + 1]), d = O::Sub(a[q], a[q + 1]);
      a[q] = s;
      a[q + 1] = d;
    }
  }
  for (int k = 0; k < Q; ++k) {
    const auto t1 = O::Mul(a[k + Q], w[1][k]), t2 = O::Mul(a[k + 2 * Q], w[0][k]);
    const auto t3 = O::Mul(a[k + 3 * Q], w[2][k]);
    const auto s0 = O::Add(a[k], t1), d0 = O::Sub(a[k], t1);
    const auto s1 = O::Add(t2, t3), d1 = O::template RotQ<Inv>(O::Sub(t2, t3));
    O::StorePair(p0 + 2 * k, p1 + 2 * k, O::Add(s0, s1));
    O::StorePair(p0 + 2 * (k + 2 * Q), p1 + 2 * (k + 2 * Q), O::Sub(s0, s1));
    O::StorePair(p0 + 2 * (k + Q), p1 + 2 * (k + Q), O::Add(d0, d1));
    O::StorePair(p0 + 2 * (k + 3 * Q), p1 + 2 * (k + 3 * Q), O::Sub(d0, d1));
  }
}

// Radix16First / Radix8First on two groups at once, one per half of a wide
// register (O::W == 2): the lanes see exactly the operations of the one-group
// kernels. Group q pairs with q + 1; a last odd group goes through the
// one-group kernels. In place.
template <class O, bool Inv, int G>
void FusedFirstPairs(double* x, int64_t n, const double* tw) {
  constexpr int Q = G / 4;
  typename O::V w[3][Q];
  for (int m = 0; m < 3; ++m)
    for (int k = 0; k < Q; ++k) w[m][k] = O::template BroadcastTw<Inv>(tw + 2 * (Q * m + k));
  int64_t g = 0;
  for (; g + 2 * G <= n; g += 2 * G) {
    typename O::V a[G];
    for (int j = 0; j < G; ++j) a[j] = O::LoadPair(x + 2 * (g + j), x + 2 * (g + G + j));
    FusedPairBody<O, Inv, G>(a, w, x + 2 * g, x + 2 * (g + G));
  }
  if (g < n) {
    if constexpr (G == 16)
      Radix16First<O, Inv>(x + 2 * g, n - g, tw);
    else
      Radix8First<O, Inv>(x + 2 * g, n - g, tw);
  }
}

// ---- Self-sorting transforms: passes of radix 4, 8 or 16 that leave the values
// in natural order (no bit reversal). Each lane does the scalar operations of
// its own values, so every width gives the same bits.

constexpr double kSqrtHalf = 0.707106781186547524400844362104849039;
// e^(-j pi / 8) and e^(-3 j pi / 8)
constexpr double kW16[4] = {0.923879532511286756128183189396788933, -0.382683432365089771728459984030398866,
                            0.382683432365089771728459984030398866, -0.923879532511286756128183189396788933};
constexpr double kW16Neg[2] = {-0.923879532511286756128183189396788933, 0.382683432365089771728459984030398866};

template <class O, bool Inv>
inline void Dft4(typename O::V& a0, typename O::V& a1, typename O::V& a2, typename O::V& a3) {
  const auto s0 = O::Add(a0, a2), d0 = O::Sub(a0, a2);
  const auto s1 = O::Add(a1, a3), d1 = O::template RotQ<Inv>(O::Sub(a1, a3));
  a0 = O::Add(s0, s1);
  a2 = O::Sub(s0, s1);
  a1 = O::Add(d0, d1);
  a3 = O::Sub(d0, d1);
}

// a e^(-+ j pi / 4) and a e^(-+ 3 j pi / 4)
template <class O, bool Inv>
inline typename O::V TimesW8(typename O::V a) {
  return O::Scale(O::Add(a, O::template RotQ<Inv>(a)), kSqrtHalf);
}
template <class O, bool Inv>
inline typename O::V TimesW83(typename O::V a) {
  return O::Scale(O::Sub(O::template RotQ<Inv>(a), a), kSqrtHalf);
}

// The constant twiddles of the 16-point DFT, loaded once per pass.
template <class O, bool Inv>
struct Dft16Consts {
  typename O::V w1, w3, w9;
  Dft16Consts()
      : w1(O::template BroadcastTw<Inv>(kW16)),
        w3(O::template BroadcastTw<Inv>(kW16 + 2)),
        w9(O::template BroadcastTw<Inv>(kW16Neg)) {}
};

// In-place DFT of R = 4, 8 or 16 vectors in natural order (forward kernel
// e^(-2 pi j n k / R), the inverse with the positive exponent).
template <class O, bool Inv, int R>
inline void Dft(typename O::V* a, const Dft16Consts<O, Inv>& c) {
  using V = typename O::V;
  if constexpr (R == 4) {
    Dft4<O, Inv>(a[0], a[1], a[2], a[3]);
  } else if constexpr (R == 8) {
    Dft4<O, Inv>(a[0], a[2], a[4], a[6]);
    Dft4<O, Inv>(a[1], a[3], a[5], a[7]);
    const V e0 = a[0], e1 = a[2], e2 = a[4], e3 = a[6];
    const V o0 = a[1], o1 = TimesW8<O, Inv>(a[3]), o2 = O::template RotQ<Inv>(a[5]), o3 = TimesW83<O, Inv>(a[7]);
    a[0] = O::Add(e0, o0);
    a[4] = O::Sub(e0, o0);
    a[1] = O::Add(e1, o1);
    a[5] = O::Sub(e1, o1);
    a[2] = O::Add(e2, o2);
    a[6] = O::Sub(e2, o2);
    a[3] = O::Add(e3, o3);
    a[7] = O::Sub(e3, o3);
  } else {
    static_assert(R == 16);
    // 4 x 4: DFTs over the values r, r + 4, r + 8, r + 12 give f_r[k] at a[r + 4 k]
    for (int r = 0; r < 4; ++r) Dft4<O, Inv>(a[r], a[r + 4], a[r + 8], a[r + 12]);
    // f_r[k] times e^(-2 pi j r k / 16)
    a[5] = O::Mul(a[5], c.w1);
    a[9] = TimesW8<O, Inv>(a[9]);
    a[13] = O::Mul(a[13], c.w3);
    a[6] = TimesW8<O, Inv>(a[6]);
    a[10] = O::template RotQ<Inv>(a[10]);
    a[14] = TimesW83<O, Inv>(a[14]);
    a[7] = O::Mul(a[7], c.w3);
    a[11] = TimesW83<O, Inv>(a[11]);
    a[15] = O::Mul(a[15], c.w9);
    // DFTs over r give X[k + 4 q] at a[4 k + q]
    for (int k = 0; k < 4; ++k) Dft4<O, Inv>(a[4 * k], a[4 * k + 1], a[4 * k + 2], a[4 * k + 3]);
    V b[16];
    for (int k = 0; k < 4; ++k)
      for (int q = 0; q < 4; ++q) b[k + 4 * q] = a[4 * k + q];
    for (int i = 0; i < 16; ++i) a[i] = b[i];
  }
}

// First pass of a self-sorting transform of n values with radix R, m = n / R
// (m a multiple of O::W): for each i < m the R-point DFT over the values
// src[j m + i], j < R, its output k times w^(k i) (w = e^(-2 pi j / n), forward;
// tw holds w^(k i) at (k - 1) m + i) stored at dst[i R + k]. Then for each k the
// values k, R + k, 2R + k, ... are a transform of length m whose output lands at
// k, k + R, k + 2R, ... of the result. Lanes run over i; the vectors of W
// neighbouring k are transposed so that dst takes whole vectors.
template <class O, bool Inv, int R>
void SortFirstPass(double* dst, const double* src, int64_t n, const double* tw) {
  const int64_t m = n / R;
  const Dft16Consts<O, Inv> c;
  for (int64_t i = 0; i < m; i += O::W) {
    typename O::V a[R];
    for (int j = 0; j < R; ++j) a[j] = O::Load(src + 2 * (j * m + i));
    Dft<O, Inv, R>(a, c);
    for (int k = 1; k < R; ++k) a[k] = O::Mul(a[k], O::template LoadTw<Inv>(tw + 2 * ((k - 1) * m + i)));
    for (int k = 0; k < R; k += O::W) {
      O::Transpose(a + k);
      for (int l = 0; l < O::W; ++l) O::Store(dst + 2 * ((i + l) * R + k), a[k + l]);
    }
  }
}

// A later pass on B interleaved transforms of length n / B (element e of
// transform b at e B + b, B a multiple of O::W): the step of SortFirstPass on
// every transform, with twiddles shared by all (those of the length n / B, tw
// holding the real parts, each twice, then the imaginary parts likewise),
// giving R B interleaved transforms of length n / (B R). The last pass
// (n == B R) has no twiddles and may work in place.
template <class O, bool Inv, int R>
void SortPass(double* dst, const double* src, int64_t n, int64_t B, const double* tw) {
  const int64_t m = n / (B * R);
  const int64_t half = 2 * (R - 1) * m;
  const Dft16Consts<O, Inv> c;
  // i = 0: all twiddles are 1
  for (int64_t b = 0; b < B; b += O::W) {
    typename O::V a[R];
    for (int j = 0; j < R; ++j) a[j] = O::Load(src + 2 * (j * m * B + b));
    Dft<O, Inv, R>(a, c);
    for (int k = 0; k < R; ++k) O::Store(dst + 2 * (k * B + b), a[k]);
  }
  for (int64_t i = 1; i < m; ++i) {
    typename O::V wr[R], wi[R];
    for (int k = 1; k < R; ++k) {
      const double* p = tw + 2 * ((k - 1) * m + i);
      wr[k] = O::Broadcast2(p);
      wi[k] = O::Broadcast2(p + half);
    }
    for (int64_t b = 0; b < B; b += O::W) {
      typename O::V a[R];
      for (int j = 0; j < R; ++j) a[j] = O::Load(src + 2 * ((j * m + i) * B + b));
      Dft<O, Inv, R>(a, c);
      for (int k = 1; k < R; ++k) a[k] = O::template MulSplit<Inv>(a[k], wr[k], wi[k]);
      for (int k = 0; k < R; ++k) O::Store(dst + 2 * ((i * R + k) * B + b), a[k]);
    }
  }
}

// The separation step of the real transforms on the vector of bins from k on
// and its mirror below N - k, with the twiddles w (e^(-pi j k / N) on, forward).
template <class O, bool Inv>
inline void RealSplitAt(double* x, int64_t N, int64_t k, typename O::V w) {
  double* pa = x + 2 * k;
  double* pb = x + 2 * (N - k - (O::W - 1));
  const auto a = O::Load(pa);
  const auto b = O::Conj(O::Reverse(O::Load(pb)));
  const auto h1 = O::Half(O::Add(a, b));                          // (a + conj b) / 2
  const auto h2 = O::Half(O::template RotQ<Inv>(O::Sub(a, b)));  // -+j (a - conj b) / 2
  const auto t = O::Mul(h2, Inv ? O::Conj(w) : w);
  O::Store(pa, O::Add(h1, t));
  O::Store(pb, O::Reverse(O::Conj(O::Sub(h1, t))));
}

// The separation step for k, k + 1, ... as long as whole vectors fit below the
// middle; returns the first k left to the caller. `tw` holds e^(-pi j k / N)
// for k < N / 2.
template <class O, bool Inv>
int64_t RealSplitFrom(double* x, int64_t N, const double* tw, int64_t k) {
  for (; k + O::W - 1 < N - k - (O::W - 1); k += O::W) RealSplitAt<O, Inv>(x, N, k, O::Load(tw + 2 * k));
  return k;
}

template <class O, bool Inv>
int64_t RealSplit(double* x, int64_t N, const double* tw) {
  return RealSplitFrom<O, Inv>(x, N, tw, 1);
}

// The same for long transforms, whose twiddles are products fine[k mod F] *
// coarse[k div F], F = 2^lgF, rounded as the scalar rest rounds them. `fine`
// holds F + 4 values, so that a vector starting below a multiple of F reads on
// past it. Stops before kEnd too (the caller polls for an abort in between).
template <class O, bool Inv>
int64_t RealSplitProductFrom(double* x, int64_t N, const double* fine, const double* coarse, int lgF, int64_t k,
                             int64_t kEnd) {
  const int64_t mask = (int64_t{1} << lgF) - 1;
  for (; k < kEnd && k + O::W - 1 < N - k - (O::W - 1); k += O::W) {
    const auto w = O::Mul(O::Load(fine + 2 * (k & mask)), O::template BroadcastTw<false>(coarse + 2 * (k >> lgF)));
    RealSplitAt<O, Inv>(x, N, k, w);
  }
  return k;
}

template <class O, bool Inv>
int64_t RealSplitProduct(double* x, int64_t N, const double* fine, const double* coarse, int lgF, int64_t k,
                         int64_t kEnd) {
  return RealSplitProductFrom<O, Inv>(x, N, fine, coarse, lgF, k, kEnd);
}

}  // namespace
}  // namespace kelo::fftk
