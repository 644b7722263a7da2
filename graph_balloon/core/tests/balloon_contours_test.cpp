// Contour bands of balloon triangles: the cases of the band split, the pieces
// tiling their triangle, level lines, levels and colours, pick names and the
// mesh export.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "foundation/math/geometry.h"
#include "graph/range/axis_records.h"
#include "graph_balloon/core/balloon_contours.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/core/balloon_list.h"

namespace kelo {
namespace {

const T3Vector kA{1, 0, 0}, kB{0, 1, 0}, kC{0, 0, 1};

// Contours of one triangle A, B, C with the given corner values.
TBallonContours OneTriangle(double VA, double VB, double VC) {
  TBallonContours c;
  c.Points = {{0, kA, VA, true}, {1, kB, VB, true}, {2, kC, VC, true}};
  TBallonContourTriangle t;
  t.Corners[0] = 0;
  t.Corners[1] = 1;
  t.Corners[2] = 2;
  c.Triangles.push_back(t);
  return c;
}

// Levels 0, 10, 20, ... with colours 1, 2, 3, ...
TBallonLevelsRec Levels(int32_t N, double Step = 10.0) {
  TBallonLevelsRec l;
  l.Count = N;
  for (int32_t k = 0; k < N; ++k) {
    l.Levels.push_back(k * Step);
    l.Colors.push_back(static_cast<TColor>(k + 1));
  }
  return l;
}

double Area(const T3Vector& A, const T3Vector& B, const T3Vector& C) {
  return TriangleArea(T3Triangle{{A, B, C}});
}

double PiecesArea(const TBallonContourTriangle& T) {
  double s = 0;
  for (const TBallonContourObject& o : T.Objects) s += Area(o.V0, o.V1, o.V2);
  return s;
}

TEST(BallonContours, SingleColourCases) {
  struct TCase {
    double A, B, C;
    TColor Expected;
  };
  const TBallonLevelsRec levels = Levels(5);  // 0 .. 40
  for (const TCase& c : {TCase{25, 25, 25, 3}, TCase{40, 50, 45, 5}, TCase{0, -3, -1, clWhite},
                         TCase{-5, -5, -5, clWhite}, TCase{20, 20, 20, 2}, TCase{40, 40, 40, 5}}) {
    TBallonContours bc = OneTriangle(c.A, c.B, c.C);
    bc.BuildBands(levels);
    const TBallonContourTriangle& t = bc.Triangles[0];
    ASSERT_EQ(t.Objects.size(), 1u) << c.A << " " << c.B << " " << c.C;
    EXPECT_EQ(t.Objects[0].Color, c.Expected) << c.A;
    EXPECT_EQ(t.Objects[0].IsoEdge, -1);
    EXPECT_NEAR(PiecesArea(t), Area(kA, kB, kC), 1e-12);
  }
}

TEST(BallonContours, PiecesTileTheirTriangle) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-15, 55);
  const double whole = Area(kA, kB, kC);
  for (int32_t levels : {1, 3, 7, 100}) {
    const TBallonLevelsRec l = Levels(levels, 40.0 / levels);
    for (int i = 0; i < 300; ++i) {
      TBallonContours bc = OneTriangle(u(gen), u(gen), u(gen));
      bc.BuildBands(l);
      EXPECT_NEAR(PiecesArea(bc.Triangles[0]), whole, 1e-12);
      for (const TBallonContourObject& o : bc.Triangles[0].Objects)
        for (const T3Vector& v : {o.V0, o.V1, o.V2}) EXPECT_NEAR(v.X + v.Y + v.Z, 1.0, 1e-12);  // in the plane
    }
  }
}

TEST(BallonContours, BandsFollowTheLevels) {
  // A at 35, B at 5, C at 15: levels 0, 10, 20, 30 cross it.
  TBallonContours bc = OneTriangle(35, 5, 15);
  bc.BuildBands(Levels(4));
  const TBallonContourTriangle& t = bc.Triangles[0];
  EXPECT_EQ(t.CornerOrder[0], 0);  // A largest
  EXPECT_EQ(t.CornerOrder[1], 2);
  EXPECT_EQ(t.CornerOrder[2], 1);
  std::vector<TColor> colours;
  for (const TBallonContourObject& o : t.Objects) colours.push_back(o.Color);
  // Lower part: band 10..15 (colour 2), then 5..10 (1, the apex); upper part: 30..35 (4), 20..30 (3),
  // 15..20 (2).
  EXPECT_EQ(colours, (std::vector<TColor>{2, 2, 1, 4, 3, 3, 2, 2}));
  // The split at v1 = 15 is no level line: the two pieces of colour 2 along it lose their marks.
  int32_t levelLines = 0;
  for (const TBallonContourObject& o : t.Objects) levelLines += o.IsoEdge >= 0;
  EXPECT_EQ(levelLines, 6);
  EXPECT_NEAR(PiecesArea(t), Area(kA, kB, kC), 1e-12);
  // The colour's components.
  double rgb[3];
  ColorToRGB(0x00FF8000, rgb);
  EXPECT_DOUBLE_EQ(rgb[0], 0.0);
  EXPECT_DOUBLE_EQ(rgb[1], 128.0 / 255.0);
  EXPECT_DOUBLE_EQ(rgb[2], 1.0);
}

TEST(BallonContours, MiddleValueEdgeCases) {
  const TBallonLevelsRec l = Levels(4);
  // v1 = v2 (t = 0): only the upper part, two levels above the low edge.
  TBallonContours low = OneTriangle(35, 15, 15);
  low.BuildBands(l);
  EXPECT_EQ(low.Triangles[0].Objects.size(), 5u);  // 30..35, 20..30 (2), 15..20 (2)
  EXPECT_NEAR(PiecesArea(low.Triangles[0]), Area(kA, kB, kC), 1e-12);
  // v1 = v0 (t = 1): only the lower part.
  TBallonContours high = OneTriangle(25, 25, 5);
  high.BuildBands(l);
  EXPECT_EQ(high.Triangles[0].Objects.size(), 5u);  // 20..25 (2), 10..20 (2), the apex 5..10
  EXPECT_NEAR(PiecesArea(high.Triangles[0]), Area(kA, kB, kC), 1e-12);
  // A level equal to v1: the split line separates two colours and stays a level line.
  TBallonContours at = OneTriangle(35, 5, 20);
  at.BuildBands(l);
  bool splitKept = false;
  for (const TBallonContourObject& o : at.Triangles[0].Objects) {
    T3Vector a = o.IsoEdge == 0 ? o.V0 : o.V1, b = o.IsoEdge == 0 ? o.V1 : o.V2;
    if (o.IsoEdge >= 0 && (Vec3Distance(a, kC) < 1e-12 || Vec3Distance(b, kC) < 1e-12)) splitKept = true;
  }
  EXPECT_TRUE(splitKept);
  // No levels: no pieces; a corner without a value: no pieces.
  TBallonContours none = OneTriangle(1, 2, 3);
  none.BuildBands(TBallonLevelsRec{});
  EXPECT_TRUE(none.Triangles[0].Objects.empty());
  TBallonContours invalid = OneTriangle(1, 2, 3);
  invalid.Points[1].Valid = false;
  invalid.BuildBands(l);
  EXPECT_TRUE(invalid.Triangles[0].Objects.empty());
}

TEST(BallonContours, LevelsOfTheValueAxis) {
  TBallonContours bc;
  TAxisRangeRec r;
  r.ScaleType = st_Linear;
  r.Range = {0, 50};
  r.RoundedRange = {0, 50};
  r.Step.LinStep = 10;
  TBallonLevelsRec l;
  bc.ComputeLevels(r, l);
  ASSERT_GT(l.Count, 0);
  EXPECT_EQ(l.Levels.size(), static_cast<size_t>(l.Count));
  EXPECT_EQ(l.Colors.size(), static_cast<size_t>(l.Count));
  EXPECT_TRUE(std::is_sorted(l.Levels.begin(), l.Levels.end()));
  EXPECT_EQ(l.BelowColor, clWhite);
  EXPECT_FALSE(bc.LevelsError);
  r.Step.LinStep = 0.01;  // 5000 levels: limited
  bc.ComputeLevels(r, l);
  EXPECT_LE(l.Count, 100);
  EXPECT_TRUE(bc.LevelsError);
  r.ScaleType = st_LogPos;  // no levels for other scale types
  bc.ComputeLevels(r, l);
  EXPECT_EQ(l.Count, 0);
}

TEST(BallonContours, FromBalloonDataWithPickNamesAndExport) {
  TBallonData d;
  d.MakeIcosahedron();
  TBallonContours bc;
  bc.BuildFromData(d);
  ASSERT_EQ(bc.Triangles.size(), 20u);
  EXPECT_EQ(bc.Points.size(), 60u);
  EXPECT_EQ(bc.Triangles[3].Index, 3);
  EXPECT_EQ(PointPickName(3), 100003);
  EXPECT_EQ(TrianglePickName(bc.Triangles[3].Index), 200003);
  bc.SetValues(bt_Real, d);
  for (const TBallonContourPoint& p : bc.Points) EXPECT_TRUE(p.Valid);
  TObjList<TTriObj> list;
  bc.ExportTriangles(list, 30.0);
  ASSERT_EQ(list.Count(), 20);
  for (const TTriObj* t : list) {
    EXPECT_EQ(t->Number, -1);
    for (const T3Vector& v : t->Tri) EXPECT_NEAR(Vec3Length(v), 30.0, 1e-12);
  }
  bc.Clear();
  EXPECT_FALSE(bc.HasTriangles());
}

}  // namespace
}  // namespace kelo
