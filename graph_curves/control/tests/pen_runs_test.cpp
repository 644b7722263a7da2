// The pixels a round pen covers along a trace, found by arithmetic: exactly the
// pixels whose sample point lies closer than the radius to the polyline, and
// apart from pixels on the pen's edge the pixels Qt's aliased stroke covers.
#include "graph_curves/control/pen_runs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/qt/tests/qt_test_app.h"

namespace kelo {
namespace {

double SegmentDistance(double Px, double Py, double Ax, double Ay, double Bx, double By) {
  const double dx = Bx - Ax, dy = By - Ay, L2 = dx * dx + dy * dy;
  const double t = L2 > 0 ? std::clamp(((Px - Ax) * dx + (Py - Ay) * dy) / L2, 0.0, 1.0) : 0.0;
  return std::hypot(Px - (Ax + t * dx), Py - (Ay + t * dy));
}

// The distance of device pixel (x, y)'s sample point to the trace's polyline.
double Distance(const std::vector<TPoint>& P, TPoint Shift, double Ratio, int32_t X, int32_t Y) {
  const double px = X + 0.5 - 1.0 / 1024, py = Y + 0.5 - 1.0 / 1024;
  double d = 1e300;
  for (size_t i = 0; i < P.size(); ++i) {
    const size_t j = std::min(i + 1, P.size() - 1);
    d = std::min(d, SegmentDistance(px, py, (P[i].X + Shift.X) * Ratio, (P[i].Y + Shift.Y) * Ratio,
                                    (P[j].X + Shift.X) * Ratio, (P[j].Y + Shift.Y) * Ratio));
  }
  return d;
}

std::vector<uint8_t> Covered(const std::vector<TPenRun>& Runs, int32_t W, int32_t H) {
  std::vector<uint8_t> c(size_t(W) * H);
  for (const TPenRun& r : Runs)
    for (int32_t y = r.Y0; y <= r.Y1; ++y) c[size_t(y) * W + r.X] = 1;
  return c;
}

// Traces of the kinds graphs draw: a noisy response running right, a zigzag
// up and down a few columns, a closed polar-like loop, a lone point, two points.
std::vector<std::vector<TPoint>> Traces() {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> noise(-12, 12);
  std::vector<std::vector<TPoint>> t(5);
  for (int32_t x = 5; x < 115; x += (x % 3 == 0 ? 1 : 0) + (rng() % 2)) t[0].push_back({x, 40 + noise(rng)});
  for (int32_t k = 0; k < 40; ++k) t[1].push_back({20 + k / 4, k % 2 == 0 ? 10 : 70});
  for (int32_t k = 0; k <= 60; ++k)
    t[2].push_back({int32_t(std::lround(60 + 30 * std::cos(k * 0.105))), int32_t(std::lround(40 + 25 * std::sin(k * 0.105)))});
  t[3] = {{50, 50}};
  t[4] = {{7, 3}, {90, 77}};
  return t;
}

TEST(PenColumnRuns, ExactlyThePixelsWithinThePen) {
  for (const double ratio : {1.0, 1.5, 2.0})
    for (const double width : {1.0, 3.0, 5.0}) {
      const double radius = 0.5 * width * ratio;
      const TPoint shift{3, -2};
      const int32_t W = int32_t(130 * ratio), H = int32_t(90 * ratio);
      for (const auto& trace : Traces()) {
        SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " width " << width << " points " << trace.size());
        std::vector<TPenRun> runs;
        // clipped to a part of the device: nothing outside it
        PenColumnRuns(trace, shift, ratio, radius, 4, 6, W - 9, H - 5, runs);
        for (size_t i = 1; i < runs.size(); ++i)
          ASSERT_TRUE(runs[i - 1].X < runs[i].X || runs[i - 1].Y1 + 1 < runs[i].Y0) << i;
        const auto c = Covered(runs, W, H);
        for (int32_t y = 0; y < H; ++y)
          for (int32_t x = 0; x < W; ++x) {
            const bool inside = x >= 4 && x <= W - 9 && y >= 6 && y <= H - 5;
            const double d = Distance(trace, shift, ratio, x, y);
            if (std::fabs(d - radius) < 1e-9) continue;  // a tie the two computations may break apart
            ASSERT_EQ(c[size_t(y) * W + x] != 0, inside && d < radius) << x << " " << y << " d " << d;
          }
      }
    }
}

// Qt's aliased stroke of a round pen of the same width covers the same pixels
// but for a few whose sample point lies on the pen's edge (Qt rounds the ends
// and joins with curves flattened to polygons).
TEST(PenColumnRuns, WhereQtsStrokeIsButAtTheEdge) {
  kelo::testing::TestApp();
  for (const double ratio : {1.0, 2.0})
    for (const int width : {1, 2, 3, 4, 5}) {
      if (ratio == 1.0 && width == 1) continue;  // one-pixel lines at ratio 1 are drawn pixel by pixel
      const double radius = 0.5 * width * ratio;
      const int32_t W = int32_t(130 * ratio), H = int32_t(90 * ratio);
      for (const auto& trace : Traces()) {
        if (trace.size() < 2) continue;
        SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " width " << width << " points " << trace.size());
        QImage img(W, H, QImage::Format_RGB32);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::black);
        {
          QPainter p(&img);
          p.setRenderHint(QPainter::Antialiasing, false);
          QPen pen(Qt::white);
          pen.setWidth(width);
          pen.setCapStyle(Qt::RoundCap);
          pen.setJoinStyle(Qt::RoundJoin);
          p.setPen(pen);
          QPolygon poly;
          for (const TPoint& q : trace) poly << QPoint(q.X, q.Y);
          p.drawPolyline(poly);
        }
        std::vector<TPenRun> runs;
        PenColumnRuns(trace, TPoint{0, 0}, ratio, radius, 0, 0, W - 1, H - 1, runs);
        const auto c = Covered(runs, W, H);
        int32_t covered = 0, differing = 0;
        for (int32_t y = 0; y < H; ++y)
          for (int32_t x = 0; x < W; ++x) {
            const bool qt = (img.pixel(x, y) & 0xFFFFFF) != 0, ours = c[size_t(y) * W + x] != 0;
            covered += ours;
            if (qt == ours) continue;
            ++differing;
            EXPECT_LT(std::fabs(Distance(trace, TPoint{0, 0}, ratio, x, y) - radius), 1.0) << x << " " << y;
          }
        EXPECT_LE(differing, covered / 100) << covered;
      }
    }
}

}  // namespace
}  // namespace kelo
