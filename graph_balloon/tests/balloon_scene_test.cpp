// The parts of the balloon view that need no OpenGL context: the axis grid and
// circle, and picking on the CPU.
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>

#include "foundation/math/geometry.h"
#include "graph_balloon/balloon_scene.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/gl_window.h"
#include "platform/gl/gl_context.h"
#include "platform/qt/tests/qt_test_app.h"

namespace kelo {
namespace {

TEST(BallonAxis, GridSizesAndCircle) {
  struct TCase {
    int32_t Resolution, Columns, Rows;
  };
  for (const TCase& c : {TCase{0, 36, 19}, TCase{1, 72, 37}, TCase{2, 180, 91}, TCase{3, 360, 181}, TCase{7, 0, 0}}) {
    TBallonAxis a;
    a.Resolution = c.Resolution;
    a.BuildGrid();
    EXPECT_EQ(a.GridColumns, c.Columns);
    EXPECT_EQ(a.GridRows, c.Rows);
    ASSERT_EQ(a.Grid.size(), static_cast<size_t>(c.Rows));
    if (c.Rows == 0) continue;
    EXPECT_NEAR(a.Grid[0][5].Z, 1.0, 1e-15);                               // the pole
    EXPECT_NEAR(a.Grid[static_cast<size_t>(c.Rows / 2)][0].X, 1.0, 1e-15);  // the equator at phi 0
  }
  TBallonAxis a;
  EXPECT_DOUBLE_EQ(a.GetMaxRadius(), 1.2);
  EXPECT_TRUE(a.Circle.empty());
  a.BuildCircle(1.0);
  ASSERT_EQ(a.Circle.size(), 36u);
  for (const T3Vector& p : a.Circle) EXPECT_NEAR(Vec3Length(p), 1.0, 1e-12);
}

// The icosahedron's contours.
TBallonContours Icosahedron(TBallonData& D) {
  D.MakeIcosahedron();
  TBallonContours c;
  c.BuildFromData(D);
  return c;
}

TEST(BallonPick, OutsideWithoutTrianglesAndTheFrontTriangle) {
  TBallonData d;
  const TBallonContours c = Icosahedron(d);
  TBallonAxis axis;
  const TGLMatrix front = AnglesToMatrix({0, 0, 0});
  EXPECT_EQ(PickBallon(c, axis, front, 200, TPoint{-1, 10}, true), -1);
  EXPECT_EQ(PickBallon(c, axis, front, 200, TPoint{10, 201}, true), -1);
  EXPECT_EQ(PickBallon(c, axis, front, 200, TPoint{2, 2}, true), -1);  // corner: beside the balloon
  EXPECT_EQ(PickBallon(TBallonContours{}, axis, front, 200, TPoint{100, 100}, true), -1);

  // Seen along -z, the view's centre shows the face the +z axis passes through;
  // turned half round about x, the face of -z.
  auto faceOf = [&](const T3Vector& Dir) {
    for (int32_t k = 0; k < d.GetTriangleCount(); ++k) {
      T3Vector v[3];
      d.GetTriangleVertices(k, v);
      T3Vector n, a, b, x;
      Vec3Sub(v[1], v[0], a);
      Vec3Sub(v[2], v[0], b);
      Vec3Cross(a, b, n);
      if (RayPlaneIntersection({0, 0, 0}, Dir, v[0], x, n) > 0 && PointInTriangle(x, T3Triangle{{v[0], v[1], v[2]}}))
        return k;
    }
    return -1;
  };
  EXPECT_EQ(PickBallon(c, axis, front, 200, TPoint{100, 100}, true), TrianglePickName(faceOf({0, 0, 1})));
  EXPECT_EQ(PickBallon(c, axis, AnglesToMatrix({180, 0, 0}), 200, TPoint{100, 100}, true),
            TrianglePickName(faceOf({0, 0, -1})));
  // A point: vertex 8 (q, 0, 1) lies up and to the right of the centre.
  T3Vector p8 = d.Points[8]->Direction;
  const double h = BallonViewExtent(axis);
  const TPoint at{static_cast<int32_t>((p8.X / h + 1) / 2 * 200), static_cast<int32_t>(200 - (p8.Y / h + 1) / 2 * 200)};
  EXPECT_EQ(PickBallon(c, axis, front, 200, at, false), PointPickName(8));
  EXPECT_EQ(PickBallon(c, axis, front, 200, TPoint{at.X + 20, at.Y}, false), -1);
}

TEST(BallonPick, WindowWithoutOpenGLAnswersNothing) {
  testing::TestApp();
  if (gl::IsAvailable()) GTEST_SKIP() << "this platform has OpenGL";
  TGLWindow w;
  TBallonData d;
  d.MakeIcosahedron();
  w.BuildFromData(d);
  QWidget host;
  w.AttachTo(&host);
  EXPECT_FALSE(w.HasView());
  EXPECT_EQ(w.Pick(true, TPoint{100, 100}, 200), -1);
  EXPECT_TRUE(w.RenderToImage(100, 100).isNull());
  w.ShowPickName(true, TPoint{100, 100});  // nothing to show it in
  EXPECT_TRUE(w.PickText().empty());
}

}  // namespace
}  // namespace kelo
