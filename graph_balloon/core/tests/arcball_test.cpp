// The arc-ball: matrices of angles and quaternions, the free drag, the angle
// modes and the stored block.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/geometry.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/arcball.h"

namespace kelo {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
const TRect kPlot{0, 0, 399, 299};  // 400 x 300

void ExpectMatrixNear(const TGLMatrix& A, const TGLMatrix& B, double Tol = 1e-6) {
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(A[i], B[i], Tol) << "element " << i;
}

TEST(ArcBall, AnglesToMatrixIsRxRyRzInColumnOrder) {
  const T3Vector angles{30, -45, 100};
  const TGLMatrix m = AnglesToMatrix(angles);
  T3Matrix rx, ry, rz, r;
  RotationMatrixX(rx, 30 * kDeg);
  RotationMatrixY(ry, -45 * kDeg);
  RotationMatrixZ(rz, 100 * kDeg);
  MatMul3Triple(rx, ry, rz, r);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(m[static_cast<size_t>(4 * col + row)], r[row][col], 1e-6);
  EXPECT_EQ(m[15], 1.0f);
  EXPECT_EQ(m[3], 0.0f);
  // RotateTriangle applies the same rotation.
  T3Vector v[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  RotateTriangle(v, angles);
  EXPECT_NEAR(v[1].X, r[0][1], 1e-12);
  EXPECT_NEAR(v[2].Z, r[2][2], 1e-12);
}

TEST(ArcBall, QuaternionMatrixAndProduct) {
  ExpectMatrixNear(QuaternionToMatrix({}), IdentityMatrix());
  ExpectMatrixNear(QuaternionToMatrix({0, 0, 0, 0}), IdentityMatrix());  // no division by zero
  // A quarter turn about z, in either length of the quaternion.
  const double s = std::sqrt(0.5);
  const TGLMatrix q = QuaternionToMatrix({0, 0, s, s});
  ExpectMatrixNear(q, QuaternionToMatrix({0, 0, 3 * s, 3 * s}));
  EXPECT_NEAR(q[1], 1.0, 1e-6);
  EXPECT_NEAR(q[4], -1.0, 1e-6);
  ExpectMatrixNear(MatrixProduct(q, IdentityMatrix()), q);
  const TGLMatrix half = MatrixProduct(q, q);
  EXPECT_NEAR(half[0], -1.0, 1e-6);
}

TEST(ArcBall, ClickWithoutMotionKeepsTheView) {
  TArcBall ball(0, {-60, 0, 0});
  const TGLMatrix before = ball.GetMatrix();
  ball.BeginDrag({123, 77}, kPlot, false);
  ball.Drag({123, 77}, kPlot, false);
  ball.EndDrag();
  ExpectMatrixNear(ball.GetMatrix(), before);
}

TEST(ArcBall, FreeDragRotatesAndEndDragKeepsTheLastMatrix) {
  TArcBall ball(0, {});
  ball.BeginDrag({200, 150}, kPlot, false);
  ball.Drag({260, 150}, kPlot, false);
  EXPECT_TRUE(ball.IsDragging());
  const TGLMatrix during = ball.GetMatrix();
  EXPECT_GT(std::fabs(during[0] - 1.0f), 1e-3);  // turned about the vertical axis
  EXPECT_NEAR(during[5], 1.0, 1e-6);
  ball.EndDrag();
  ExpectMatrixNear(ball.GetMatrix(), during);
  // A locked drag turns only about the vertical axis.
  TArcBall locked(0, {});
  locked.BeginDrag({200, 150}, kPlot, true);
  locked.Drag({230, 60}, kPlot, true);
  EXPECT_NEAR(locked.GetMatrix()[5], 1.0, 1e-6);
}

TEST(ArcBall, PointsOutsideTheDiscGoToItsRim) {
  // x = -(px - cx) / w: from the centre 2 widths out and 3 widths out map to the same rim point.
  TArcBall a(0, {}), b(0, {});
  a.BeginDrag({200, 150}, kPlot, false);
  a.Drag({200 + 800, 150}, kPlot, false);
  b.BeginDrag({200, 150}, kPlot, false);
  b.Drag({200 + 1200, 150}, kPlot, false);
  ExpectMatrixNear(a.GetMatrix(), b.GetMatrix());
  // The rim point is a quarter circle from the centre: the view turns by twice that.
  EXPECT_NEAR(a.GetMatrix()[0], -1.0, 1e-6);
}

TEST(ArcBall, AngleModes) {
  TArcBall m1(1, {10, 20, 30});
  m1.BeginDrag({0, 0}, kPlot, false);
  m1.Drag({400, 0}, kPlot, false);  // the full width
  EXPECT_NEAR(m1.GetAngles().Y, 110.0, 1e-12);
  EXPECT_NEAR(m1.GetAngles().X, 10.0, 1e-12);
  m1.Drag({400, 150}, kPlot, false);  // half the height: alpha + 45
  EXPECT_NEAR(m1.GetAngles().X, 55.0, 1e-12);
  ExpectMatrixNear(m1.GetMatrix(), AnglesToMatrix(m1.GetAngles()));
  m1.EndDrag();
  ExpectMatrixNear(m1.GetMatrix(), AnglesToMatrix({55, 110, 30}));

  TArcBall m2(2, {}), m3(3, {}), locked(1, {});
  m2.BeginDrag({0, 0}, kPlot, false);
  m2.Drag({100, 300}, kPlot, false);
  EXPECT_NEAR(m2.GetAngles().Y, 22.5, 1e-12);
  EXPECT_NEAR(m2.GetAngles().Z, 90.0, 1e-12);
  m3.BeginDrag({0, 0}, kPlot, false);
  m3.Drag({100, 300}, kPlot, false);
  EXPECT_NEAR(m3.GetAngles().Z, 22.5, 1e-12);
  EXPECT_NEAR(m3.GetAngles().X, 90.0, 1e-12);
  locked.BeginDrag({0, 0}, kPlot, true);
  locked.Drag({100, 300}, kPlot, true);
  EXPECT_NEAR(locked.GetAngles().X, 0.0, 1e-12);
  // A diagonal move (dx = -dy) turns the view as well; angles stay within (-360, 360).
  TArcBall diag(1, {0, 350, 0}), wrap(1, {0, 350, 0});
  wrap.BeginDrag({0, 0}, kPlot, false);
  wrap.Drag({200, 0}, kPlot, false);
  EXPECT_NEAR(wrap.GetAngles().Y, 35.0, 1e-12);
  diag.BeginDrag({100, 100}, kPlot, false);
  diag.Drag({140, 60}, kPlot, false);
  EXPECT_NEAR(diag.GetAngles().Y, 359.0, 1e-12);
  EXPECT_NEAR(diag.GetAngles().X, -12.0, 1e-12);
}

TEST(ArcBall, StoredBlockKeepsAnglesAndCommittedMatrix) {
  TArcBall ball(0, {-60, 0, 0});
  ball.BeginDrag({200, 150}, kPlot, false);
  ball.Drag({250, 110}, kPlot, false);
  ball.EndDrag();
  TQStreamer s = TQStreamer::CreateInMemory();
  ball.SaveToStream(s);
  // Block head (4 + 8), 4 reserved bytes, 3 doubles, 16 singles, trailer 4.
  EXPECT_EQ(s.GetSize(), 12 + 4 + 24 + 64 + 4);
  s.SetPosition(0);
  TArcBall back(0, {});
  back.LoadFromStream(s);
  EXPECT_EQ(back.GetAngles(), (T3Vector{-60, 0, 0}));
  ExpectMatrixNear(back.GetMatrix(), ball.GetMatrix(), 0);
  // A truncated block is the file-reading error and leaves the view alone.
  TQStreamer cut = TQStreamer::CreateInMemory(s.GetMemory(), 40);
  TArcBall same(0, {1, 2, 3});
  EXPECT_THROW(same.LoadFromStream(cut), EStreamReadError);
  ExpectMatrixNear(same.GetMatrix(), AnglesToMatrix({1, 2, 3}), 0);
}

}  // namespace
}  // namespace kelo
