#include "graph_balloon/core/sphere_predicates.h"

#include <cmath>

namespace kelo {

namespace {

// Error-free transformations (round-to-nearest double arithmetic, no contraction).
inline void TwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a;
  const double av = x - bv;
  y = (a - av) + (b - bv);
}

inline void Split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double big = c - a;
  hi = c - big;
  lo = a - hi;
}

inline void TwoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  double ahi, alo, bhi, blo;
  Split(a, ahi, alo);
  Split(b, bhi, blo);
  const double e1 = x - ahi * bhi;
  const double e2 = e1 - alo * bhi;
  const double e3 = e2 - ahi * blo;
  y = alo * blo - e3;
}

// Expansions: components of increasing magnitude, non-overlapping, zeros left out
// (an expansion of value zero holds one zero component).

// h := e + f; h has room for ne + nf components. Returns the length of h.
int ExpansionSum(int ne, const double* e, int nf, const double* f, double* h) {
  int ie = 0, jf = 0, nh = 0;
  auto takeSmaller = [&]() {
    if (ie < ne && (jf >= nf || std::fabs(e[ie]) < std::fabs(f[jf]))) return e[ie++];
    return f[jf++];
  };
  double q = takeSmaller();
  while (ie < ne || jf < nf) {
    double sum, err;
    TwoSum(q, takeSmaller(), sum, err);
    if (err != 0.0) h[nh++] = err;
    q = sum;
  }
  if (q != 0.0 || nh == 0) h[nh++] = q;
  return nh;
}

// h := e * b; h has room for 2 ne components.
int ScaleExpansion(int ne, const double* e, double b, double* h) {
  int nh = 0;
  double q, err;
  TwoProduct(e[0], b, q, err);
  if (err != 0.0) h[nh++] = err;
  for (int i = 1; i < ne; ++i) {
    double p1, p0, sum;
    TwoProduct(e[i], b, p1, p0);
    TwoSum(q, p0, sum, err);
    if (err != 0.0) h[nh++] = err;
    TwoSum(p1, sum, q, err);
    if (err != 0.0) h[nh++] = err;
  }
  if (q != 0.0 || nh == 0) h[nh++] = q;
  return nh;
}

// m := u.x v.y - v.x u.y exactly (at most 4 components).
int Minor(const T3Vector& u, const T3Vector& v, double* m) {
  double a[2], b[2];
  TwoProduct(u.X, v.Y, a[1], a[0]);
  TwoProduct(v.X, u.Y, b[1], b[0]);
  b[0] = -b[0];
  b[1] = -b[1];
  return ExpansionSum(2, a, 2, b, m);
}

int Negate(int n, double* e) {
  for (int i = 0; i < n; ++i) e[i] = -e[i];
  return n;
}

int Sum3(int n1, const double* e1, int n2, const double* e2, int n3, const double* e3, double* h) {
  double t[8];
  const int nt = ExpansionSum(n1, e1, n2, e2, t);
  return ExpansionSum(nt, t, n3, e3, h);
}

// Sign of the 4 x 4 determinant |a 1; b 1; c 1; d 1| = det[a - d; b - d; c - d].
int ExactDet4Sign(const T3Vector& a, const T3Vector& b, const T3Vector& c, const T3Vector& d) {
  double ab[4], bc[4], cd[4], da[4], ac[4], bd[4];
  const int nab = Minor(a, b, ab), nbc = Minor(b, c, bc), ncd = Minor(c, d, cd);
  const int nda = Minor(d, a, da), nac = Minor(a, c, ac), nbd = Minor(b, d, bd);
  double cda[12], dab[12], abc[12], bcd[12];
  const int ncda = Sum3(ncd, cd, nda, da, nac, ac, cda);
  const int ndab = Sum3(nda, da, nab, ab, nbd, bd, dab);
  Negate(nbd, bd);
  Negate(nac, ac);
  const int nabc = Sum3(nab, ab, nbc, bc, nac, ac, abc);
  const int nbcd = Sum3(nbc, bc, ncd, cd, nbd, bd, bcd);
  double adet[24], bdet[24], cdet[24], ddet[24];
  const int na = ScaleExpansion(nbcd, bcd, a.Z, adet);
  const int nb = ScaleExpansion(ncda, cda, -b.Z, bdet);
  const int nc = ScaleExpansion(ndab, dab, c.Z, cdet);
  const int nd = ScaleExpansion(nabc, abc, -d.Z, ddet);
  double s1[48], s2[48], det[96];
  const int n1 = ExpansionSum(na, adet, nb, bdet, s1);
  const int n2 = ExpansionSum(nc, cdet, nd, ddet, s2);
  const int n = ExpansionSum(n1, s1, n2, s2, det);
  const double top = det[n - 1];
  return top > 0 ? 1 : top < 0 ? -1 : 0;
}

constexpr double kEps = 1.1102230246251565e-16;  // 2^-53
constexpr double kOrientBound = (7.0 + 56.0 * kEps) * kEps;
constexpr double kOrientBoundB = (3.0 + 28.0 * kEps) * kEps;
constexpr double kOrientBoundC = (26.0 + 288.0 * kEps) * kEps * kEps;
constexpr double kResultBound = (3.0 + 8.0 * kEps) * kEps;

// The rounding error of x = a - b.
inline double DiffTail(double a, double b, double x) {
  const double bv = a - x;
  const double av = x + bv;
  return (a - av) + (bv - b);
}

// m := a * b - c * d exactly (at most 4 components).
int ProductDiff(double a, double b, double c, double d, double* m) {
  double p[2], q[2];
  TwoProduct(a, b, p[1], p[0]);
  TwoProduct(c, d, q[1], q[0]);
  q[0] = -q[0];
  q[1] = -q[1];
  return ExpansionSum(2, p, 2, q, m);
}

int SignOf(double X) { return X > 0 ? 1 : X < 0 ? -1 : 0; }

// The cases the plain evaluation cannot decide (cocircular directions of a grid): the
// determinant of the rounded differences exactly, then with the differences' rounding
// errors to first order, each with its error bound; the full exact evaluation last.
int OrientSignAdaptive(const T3Vector& A, const T3Vector& B, const T3Vector& C, const T3Vector& P, double ux,
                       double uy, double uz, double vx, double vy, double vz, double wx, double wy, double wz,
                       double Permanent) {
  double mvw[4], mwu[4], muv[4];
  const int nvw = ProductDiff(vx, wy, vy, wx, mvw);
  const int nwu = ProductDiff(wx, uy, wy, ux, mwu);
  const int nuv = ProductDiff(ux, vy, uy, vx, muv);
  double su[8], sv[8], sw[8], s1[16], det[24];
  const int nu = ScaleExpansion(nvw, mvw, uz, su);
  const int nv = ScaleExpansion(nwu, mwu, vz, sv);
  const int nw = ScaleExpansion(nuv, muv, wz, sw);
  const int n1 = ExpansionSum(nu, su, nv, sv, s1);
  const int n = ExpansionSum(n1, s1, nw, sw, det);
  double estimate = 0.0;
  for (int i = 0; i < n; ++i) estimate += det[i];
  double bound = kOrientBoundB * Permanent;
  if (estimate >= bound || -estimate >= bound) return SignOf(estimate);

  const double uxt = DiffTail(B.X, A.X, ux), uyt = DiffTail(B.Y, A.Y, uy), uzt = DiffTail(B.Z, A.Z, uz);
  const double vxt = DiffTail(C.X, A.X, vx), vyt = DiffTail(C.Y, A.Y, vy), vzt = DiffTail(C.Z, A.Z, vz);
  const double wxt = DiffTail(P.X, A.X, wx), wyt = DiffTail(P.Y, A.Y, wy), wzt = DiffTail(P.Z, A.Z, wz);
  // Exact differences: the expansion is the determinant itself.
  if (uxt == 0 && uyt == 0 && uzt == 0 && vxt == 0 && vyt == 0 && vzt == 0 && wxt == 0 && wyt == 0 && wzt == 0)
    return SignOf(det[n - 1]);

  bound = kOrientBoundC * Permanent + kResultBound * std::fabs(estimate);
  estimate += (uz * ((vx * wyt + wy * vxt) - (vy * wxt + wx * vyt)) + uzt * (vx * wy - vy * wx)) +
              (vz * ((wx * uyt + uy * wxt) - (wy * uxt + ux * wyt)) + vzt * (wx * uy - wy * ux)) +
              (wz * ((ux * vyt + vy * uxt) - (uy * vxt + vx * uyt)) + wzt * (ux * vy - uy * vx));
  if (estimate >= bound || -estimate >= bound) return SignOf(estimate);
  // The determinant with the rows A, B, C, P is the negative of the one of the differences.
  return -ExactDet4Sign(A, B, C, P);
}

}  // namespace

int OrientSign(const T3Vector& A, const T3Vector& B, const T3Vector& C, const T3Vector& P) {
  const double bx = B.X - A.X, by = B.Y - A.Y, bz = B.Z - A.Z;
  const double cx = C.X - A.X, cy = C.Y - A.Y, cz = C.Z - A.Z;
  const double px = P.X - A.X, py = P.Y - A.Y, pz = P.Z - A.Z;
  const double m1 = cy * pz, m2 = cz * py, m3 = cz * px, m4 = cx * pz, m5 = cx * py, m6 = cy * px;
  const double s = bx * (m1 - m2) + by * (m3 - m4) + bz * (m5 - m6);
  const double permanent = std::fabs(bx) * (std::fabs(m1) + std::fabs(m2)) +
                           std::fabs(by) * (std::fabs(m3) + std::fabs(m4)) +
                           std::fabs(bz) * (std::fabs(m5) + std::fabs(m6));
  const double bound = kOrientBound * permanent;
  if (s > bound) return 1;
  if (-s > bound) return -1;
  return OrientSignAdaptive(A, B, C, P, bx, by, bz, cx, cy, cz, px, py, pz, permanent);
}

int OrientSignOrigin(const T3Vector& A, const T3Vector& B, const T3Vector& P) {
  static const T3Vector Origin{0.0, 0.0, 0.0};
  return OrientSign(Origin, A, B, P);
}

}  // namespace kelo
