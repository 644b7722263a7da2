#include "graph_curves/control/pen_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelo {

namespace {

// A pixel is sampled at its centre less a hair: a pen edge falling exactly on
// centres takes the pixels right of and below the pen's middle, not those left
// of and above it, as Qt's aliased fill does.
constexpr double kSample = 0.5 - 1.0 / 1024;

// The rows Lo < y + sample < Hi of column X into Out, clipped.
inline void addColumn(int32_t X, double Lo, double Hi, int32_t Top, int32_t Bottom, std::vector<TPenRun>& Out) {
  if (!(Lo < Hi)) return;
  const double a = std::floor(Lo - kSample) + 1.0, b = std::ceil(Hi - kSample) - 1.0;
  const int32_t y0 = int32_t(std::max(a, double(Top))), y1 = int32_t(std::min(b, double(Bottom)));
  if (y0 <= y1) Out.push_back({X, y0, y1});
}

// The part of the pen's sweep along A-B (a capsule) on the vertical line
// x = Cx: an interval of y (empty when Lo >= Hi).
inline void capsuleColumn(double Ax, double Ay, double Bx, double By, double R, double R2, double Cx, double& Lo,
                          double& Hi) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  Lo = Inf, Hi = -Inf;
  const auto disc = [&](double X, double Y) {
    const double d = Cx - X, q = R2 - d * d;
    if (q > 0.0) {
      const double h = std::sqrt(q);
      Lo = std::min(Lo, Y - h), Hi = std::max(Hi, Y + h);
    }
  };
  disc(Ax, Ay);
  disc(Bx, By);
  const double dx = Bx - Ax, dy = By - Ay, L2 = dx * dx + dy * dy;
  if (!(L2 > 0.0)) return;
  // The band within R of the line, and between the perpendiculars at A and B.
  double lo = -Inf, hi = Inf;
  if (dx != 0.0) {
    const double yc = Ay + (Cx - Ax) * dy / dx, w = R * std::sqrt(L2) / std::fabs(dx);
    lo = yc - w, hi = yc + w;
  } else if (!(std::fabs(Cx - Ax) < R)) {
    return;
  }
  const double u = (Cx - Ax) * dx;  // the projection is (u + (y - Ay) dy) / L2
  if (dy != 0.0) {
    double y1 = Ay - u / dy, y2 = Ay + (L2 - u) / dy;
    if (y1 > y2) std::swap(y1, y2);
    lo = std::max(lo, y1), hi = std::min(hi, y2);
  } else if (u < 0.0 || u > L2) {
    return;
  }
  if (lo < hi) Lo = std::min(Lo, lo), Hi = std::max(Hi, hi);
}

}  // namespace

void PenColumnRuns(std::span<const TPoint> Points, TPoint Shift, double Ratio, double Radius, int32_t Left,
                   int32_t Top, int32_t Right, int32_t Bottom, std::vector<TPenRun>& Runs) {
  Runs.clear();
  if (Points.empty() || !(Radius > 0.0) || Left > Right || Top > Bottom) return;
  const double R = Radius, R2 = R * R;
  // Every segment's columns (a lone point: its disc), unordered.
  thread_local std::vector<TPenRun> raw;
  raw.clear();
  const auto at = [&](size_t I, double& X, double& Y) {
    X = (double(Points[I].X) + Shift.X) * Ratio;
    Y = (double(Points[I].Y) + Shift.Y) * Ratio;
  };
  const size_t n = Points.size();
  const auto segment = [&](double ax, double ay, double bx, double by) {
    const double x0 = std::floor(std::min(ax, bx) - R - kSample) + 1.0;
    const double x1 = std::ceil(std::max(ax, bx) + R - kSample) - 1.0;
    const int32_t c0 = int32_t(std::max(x0, double(Left))), c1 = int32_t(std::min(x1, double(Right)));
    if (ax == bx) {
      // Upright: the discs at its ends and the band between them.
      const double ylo = std::min(ay, by), yhi = std::max(ay, by);
      for (int32_t c = c0; c <= c1; ++c) {
        const double d = c + kSample - ax, q = R2 - d * d;
        if (q > 0.0) {
          const double h = std::sqrt(q);
          addColumn(c, ylo - h, yhi + h, Top, Bottom, raw);
        }
      }
      return;
    }
    for (int32_t c = c0; c <= c1; ++c) {
      double lo, hi;
      capsuleColumn(ax, ay, bx, by, R, R2, c + kSample, lo, hi);
      addColumn(c, lo, hi, Top, Bottom, raw);
    }
  };
  if (n == 1) {
    double ax, ay;
    at(0, ax, ay);
    segment(ax, ay, ax, ay);
  }
  // Points one above the other (a thinned trace has several a column) make a
  // chain along one line: the pen covers there what it covers along one
  // segment from the chain's lowest to its highest point.
  for (size_t i = 0; i + 1 < n;) {
    size_t j = i + 1;
    if (Points[j].X == Points[i].X) {
      int32_t ylo = std::min(Points[i].Y, Points[j].Y), yhi = std::max(Points[i].Y, Points[j].Y);
      while (j + 1 < n && Points[j + 1].X == Points[i].X) ++j, ylo = std::min(ylo, Points[j].Y), yhi = std::max(yhi, Points[j].Y);
      double ax, ay, bx, by;
      at(i, ax, ay);
      const double a = (double(ylo) + Shift.Y) * Ratio, b = (double(yhi) + Shift.Y) * Ratio;
      (void)ay, (void)by, (void)bx;
      segment(ax, a, ax, b);
    } else {
      double ax, ay, bx, by;
      at(i, ax, ay);
      at(j, bx, by);
      segment(ax, ay, bx, by);
    }
    i = j;
  }
  if (raw.empty()) return;
  // By column (counting), then each column's runs in order and joined.
  int32_t lo = raw.front().X, hi = lo;
  for (const TPenRun& r : raw) lo = std::min(lo, r.X), hi = std::max(hi, r.X);
  thread_local std::vector<int32_t> start;
  start.assign(size_t(hi - lo) + 2, 0);
  for (const TPenRun& r : raw) ++start[size_t(r.X - lo) + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  thread_local std::vector<TPenRun> sorted;
  sorted.resize(raw.size());
  {
    thread_local std::vector<int32_t> next;
    next.assign(start.begin(), start.end() - 1);
    for (const TPenRun& r : raw) sorted[size_t(next[size_t(r.X - lo)]++)] = r;
  }
  for (size_t k = 0; k + 1 < start.size(); ++k) {
    const auto b = sorted.begin() + start[k], e = sorted.begin() + start[k + 1];
    if (b == e) continue;
    // Few runs a column: insertion order by their first row.
    for (auto i = b + 1; i < e; ++i)
      for (auto j = i; j > b && j->Y0 < (j - 1)->Y0; --j) std::swap(*j, *(j - 1));
    TPenRun cur = *b;
    for (auto i = b + 1; i < e; ++i) {
      if (i->Y0 <= cur.Y1 + 1) {
        cur.Y1 = std::max(cur.Y1, i->Y1);
      } else {
        Runs.push_back(cur);
        cur = *i;
      }
    }
    Runs.push_back(cur);
  }
}

}  // namespace kelo
