/*
 * Checks single markers (lines, crosses, level legend and polar lines) for their pixel geometry,
 * hit areas, dragging, key steps, copies and drawing, and the numeric helpers for steps, offsets
 * and triangles. Each graph is really laid out, and expected pixels come from its own plot, legend
 * or circle rather than from fixed numbers. Setting a position updates the pixel coordinates at
 * once. A drag starts with BeginDrag, which notes where the marker was grabbed, and DragTo then
 * moves it or sets DeleteFlag.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/marker_items.h"
#include "graph/marker/tests/marker_fixture.h"

using namespace kelo;
using kelo::marker_tests::MarkerGraphTest;

namespace {

using MarkerItems = MarkerGraphTest;

// Rebuilds the pixel as a TColor from its three channels, so that it compares directly with
// constants such as clWhite; alpha is dropped. The position must lie inside the image.
TColor pixelAt(const QImage& Image, int32_t X, int32_t Y) {
  const QRgb c = Image.pixel(X, Y);
  return RGBColor(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)));
}

}  // namespace

TEST(MarkerHelpers, GridSubStepSnapAndSteps) {
  struct Case {
    int32_t Extent, Pixels;
    bool Coarse;
    double Width, Step;
  };
  // With an extent of 400, 100 pixels give a thousandth of the width 10, which is 0.01; one pixel
  // fewer gives a hundredth, 0.1. Coarse makes either ten times larger. A negative width still
  // gives a positive step, and an extent of 0 gives step 0 instead of a division by zero.
  const Case cases[] = {
      {0, 10, false, 10.0, 0.0},     {400, 100, false, 10.0, 0.01}, {400, 100, true, 10.0, 0.1},
      {400, 99, false, -10.0, 0.1}, {400, 99, true, 10.0, 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(GridSubStep(c.Extent, c.Pixels, c.Coarse, c.Width), c.Step) << c.Pixels;
  // 1.25 / 0.5 is 2.5, which rounds to 3 steps, so 1.5. A step of 0 in the third check means no
  // grid and returns the value unchanged.
  EXPECT_DOUBLE_EQ(SnapToStep(0.5, 1.25), 1.5);   // halves away from zero
  EXPECT_DOUBLE_EQ(SnapToStep(0.5, -1.25), -1.5);
  EXPECT_DOUBLE_EQ(SnapToStep(0.0, 1.234), 1.234);
  EXPECT_DOUBLE_EQ(StepBeyondMultiple(0, 0.5, 1.5), 1.0);  // on a multiple: one step
  EXPECT_DOUBLE_EQ(StepBeyondMultiple(1, 0.5, 1.5), 2.0);
  // Directions 0 and 3 go down, 1 and 2 go up. Between multiples the step counts from the
  // neighbour on that side: 1.6 going down passes 1.5 and lands on 1.0, going up it passes 2.0 and
  // lands on 2.5.
  EXPECT_DOUBLE_EQ(StepBeyondMultiple(3, 0.5, 1.6), 1.0);
  EXPECT_DOUBLE_EQ(StepBeyondMultiple(2, 0.5, 1.6), 2.5);
}

TEST(MarkerHelpers, CopyOffsets) {
  // Linear: one per cent on, back at the end; logarithmic scales by a factor.
  EXPECT_DOUBLE_EQ(OffsetForCopy({0.0, 100.0}, st_Linear, 50.0), 51.0);
  // 99.5 + 1 would leave the range, so the copy goes to the other side, 98.5. An empty range has
  // no width to take a per cent of and returns the value itself.
  EXPECT_DOUBLE_EQ(OffsetForCopy({0.0, 100.0}, st_Linear, 99.5), 98.5);
  EXPECT_DOUBLE_EQ(OffsetForCopy({0.0, 100.0}, st_Linear, 100.0), 99.0);
  EXPECT_DOUBLE_EQ(OffsetForCopy({5.0, 5.0}, st_Linear, 5.0), 5.0);
  // One per cent of the way on a logarithmic axis: 1000 / 10 is 100, and 100 to the power 0.01 is
  // about 1.047. So 100 goes to about 104.7, while 1000 at the end goes back to about 955.
  const double f = std::pow(100.0, 0.01);
  EXPECT_DOUBLE_EQ(OffsetForCopy({10.0, 1000.0}, st_LogPos, 100.0), 100.0 * f);
  EXPECT_DOUBLE_EQ(OffsetForCopy({10.0, 1000.0}, st_LogPos, 1000.0), 1000.0 / f);
}

TEST(MarkerHelpers, TrianglesPointToTheirSide) {
  // Each check looks at the tip, which sits in the middle of one side of the box. Its index in the
  // array depends on the direction: 0 for left and up, 1 for right, 2 for down.
  TPoint p[3];
  TriangleInBox({0, 0, 10, 6}, TTriangleDir::Left, p);
  EXPECT_EQ(p[0], (TPoint{0, 3}));
  TriangleInBox({0, 0, 10, 6}, TTriangleDir::Down, p);
  EXPECT_EQ(p[2], (TPoint{5, 6}));
  TriangleInBox({0, 0, 10, 6}, TTriangleDir::Up, p);
  EXPECT_EQ(p[0], (TPoint{5, 0}));
  TriangleInBox({0, 0, 10, 6}, TTriangleDir::Right, p);
  EXPECT_EQ(p[1], (TPoint{10, 3}));
}

TEST_F(MarkerItems, LineGeometryAndHitTest) {
  auto g = makeGraph();
  const TRect p = g->Areas().Plot;
  ASSERT_GT(p.Right - p.Left, 100);
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {50.0, 0.0});
  const int32_t mid = (p.Left + p.Right) / 2;
  // Halving the plot and converting the value both round to whole pixels, so one pixel of
  // difference is allowed.
  EXPECT_LE(std::abs(m->X1 - mid), 1);
  EXPECT_EQ(m->X1, m->X2);
  // The line runs from bottom to top: Y2 is the upper end, where the handle is drawn.
  EXPECT_EQ(m->Y1, p.Bottom);
  EXPECT_EQ(m->Y2, p.Top);
  // Values beyond the range stay at the plot's edge.
  m->SetPosition({-50.0, 0.0});
  EXPECT_EQ(m->X1, p.Left);
  m->SetPosition({500.0, 0.0});
  EXPECT_EQ(m->X1, p.Right);

  m->SetPosition({50.0, 0.0});
  const int32_t x = m->X1;
  struct Hit {
    int32_t DX, Y;
    bool Expected;
  };
  const int32_t ym = (p.Top + p.Bottom) / 2;
  // The line can be hit up to two pixels to either side and up to two pixels beyond each end; the
  // third pixel misses.
  const Hit hits[] = {{0, ym, true},           {2, ym, true},           {-2, ym, true},
                      {3, ym, false},          {-3, ym, false},         {0, p.Top - 2, true},
                      {0, p.Bottom + 2, true}, {0, p.Top - 3, false},   {1, p.Bottom + 3, false}};
  for (const Hit& h : hits) EXPECT_EQ(m->HitTest({x + h.DX, h.Y}), h.Expected) << h.DX << "," << h.Y;
  // The whole line must lie in the rectangle. Its lower end is at p.Bottom itself, so the
  // rectangle has to reach one pixel further.
  EXPECT_TRUE(m->IsInRect({x - 1, p.Top, x + 1, p.Bottom + 1}));
  EXPECT_FALSE(m->IsInRect({x - 1, p.Top, x + 1, p.Bottom}));  // bottom edge excluded
}

TEST_F(MarkerItems, PolarLineAtNinetyDegreesPointsLeft) {
  auto g = makeGraph({-180.0, 180.0}, gk_Polar);
  const TPolarCircleRec c = g->GetPolarCircle();
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {90.0, 0.0});
  // A polar line runs from the centre to the circle. 0 degrees points straight up and angles grow
  // anticlockwise, so 90 degrees ends on the left.
  EXPECT_EQ(m->X1, c.CenterX);
  EXPECT_EQ(m->Y1, c.CenterY);
  EXPECT_EQ(m->X2, c.CenterX - c.Radius);
  EXPECT_EQ(m->Y2, c.CenterY);
  EXPECT_TRUE(m->HitTest({c.CenterX - c.Radius / 2, c.CenterY + 1}));
  m->SetPosition({0.0, 0.0});
  EXPECT_EQ(m->X2, c.CenterX);
  EXPECT_LT(m->Y2, c.CenterY);
  // The angle of a pointer straight left of the centre is 90 degrees.
  EXPECT_NEAR(g->PolarAngleOf({c.CenterX - 10, c.CenterY}), 90.0, 1e-9);
  // Key steps do nothing on polar graphs.
  m->SetPosition({30.0, 0.0});
  EXPECT_FALSE(m->StepToGrid(1, false));
  EXPECT_EQ(m->First, 30.0);
}

TEST_F(MarkerItems, CrossGeometryAndHitTest) {
  auto g = makeGraph<kelo::marker_tests::TYGraph>();
  const TRect p = g->Areas().Plot;
  // This cross belongs to the test and not to the graph's list. The graph only serves as owner for
  // the layout, so it must outlive the cross.
  TGraphMarkerCross cross(g.get());
  cross.SetPosition({50.0, 0.5});
  EXPECT_LE(std::abs(cross.CY - (p.Top + p.Bottom) / 2), 1);
  // An arm is a 25th of the plot's shorter side, in whole pixels.
  EXPECT_EQ(cross.ArmLength(), std::min(p.Right - p.Left, p.Bottom - p.Top) / 25);
  const int32_t l = cross.ArmLength();
  // The hit cases below need arms longer than this, or offsets such as 3 and l - 1 would no longer
  // lie where they are meant to.
  ASSERT_GT(l, 3);
  const int32_t cx = cross.CX, cy = cross.CY;
  EXPECT_EQ(cross.X1, cx);
  EXPECT_EQ(cross.Y1, cy + l);
  EXPECT_EQ(cross.Y2, cy - l);
  EXPECT_EQ(cross.HX1, cx - l);
  EXPECT_EQ(cross.HX2, cx + l);
  struct Hit {
    int32_t DX, DY;
    bool Expected;
  };
  // Each arm can be hit one pixel to either side, and its end pixel no longer counts: l - 1 hits,
  // l misses. The point 2, 3 is too far from both arms.
  const Hit hits[] = {{0, 0, true},      {1, l - 1, true},  {-1, -(l - 1), true}, {2, 3, false},
                      {0, l, false},     {0, -l, false},    {l - 1, 1, true},      {-l, 0, false},
                      {l - 1, 2, false}};
  for (const Hit& h : hits) EXPECT_EQ(cross.HitTest({cx + h.DX, cy + h.DY}), h.Expected) << h.DX << "," << h.DY;
}

TEST_F(MarkerItems, ClonesAreOffsetAndUnselected) {
  auto g = makeGraph();
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {99.5, 0.0});
  m->SetActive(true);
  auto copy = m->Clone();
  auto* line = dynamic_cast<TGraphMarkerLine*>(copy.get());
  ASSERT_NE(line, nullptr);
  // The original stands at 99.5 on a range of 0 to 100, so the copy is moved back by one instead
  // of on.
  EXPECT_DOUBLE_EQ(line->First, 98.5);
  EXPECT_FALSE(line->IsActive());
  EXPECT_EQ(line->Owner(), g.get());
  // Clone does not enter the copy into the graph; the caller owns it and has to add it.
  EXPECT_EQ(g->Markers.Count(), 1);
  m->SetPosition({20.0, 0.0});
  EXPECT_DOUBLE_EQ(dynamic_cast<TGraphMarkerLine&>(*m->Clone()).First, 21.0);
  TGraphMarkerCross cross(g.get());
  cross.SetPosition({20.0, 3.0});
  auto cc = cross.Clone();
  ASSERT_NE(dynamic_cast<TGraphMarkerCross*>(cc.get()), nullptr);
  EXPECT_DOUBLE_EQ(dynamic_cast<TGraphMarkerCross&>(*cc).First, 21.0);
  // Only the x value of a cross is offset, the second value is copied as it is.
  EXPECT_DOUBLE_EQ(dynamic_cast<TGraphMarkerCross&>(*cc).Second, 3.0);
}

TEST_F(MarkerItems, DraggingSnapsToTheGridAndFlagsDeletion) {
  auto g = makeGraph();
  const TRect p = g->Areas().Plot;
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {50.0, 0.0});
  m->SetActive(true);
  m->BeginDrag({m->X2 + 1, p.Top + 10});
  // The pointer took the line one pixel to its right. DragTo subtracts this, so a pointer at
  // p.Left + 101 puts the line at p.Left + 100 and it does not jump when grabbed.
  EXPECT_EQ(m->GrabX, 1.0);
  // Without snapping the marker follows the pointer pixel by pixel.
  ASSERT_TRUE(m->DragTo({p.Left + 101, p.Top + 10}, false, true));
  EXPECT_EQ(m->X1, p.Left + 100);
  double v = 0.0;
  ASSERT_TRUE(g->PixelToX(p.Left + 100, v));
  EXPECT_DOUBLE_EQ(m->First, v);
  // With snapping the value is a multiple of the grid sub-step.
  ASSERT_TRUE(m->DragTo({p.Left + 101, p.Top + 10}, false, false));
  double step = 0.0;
  ASSERT_TRUE(g->GridStepAt(1, p.Left + 100, false, step));
  ASSERT_GT(step, 0.0);
  // remainder measures the distance to the nearest multiple, so a value a rounding error below a
  // multiple passes as well.
  EXPECT_NEAR(std::remainder(m->First, step), 0.0, 1e-9);
  EXPECT_NEAR(m->First, v, step);
  // Four pixels left of the plot: marked for deletion, not moved; back inside clears it.
  const double before = m->First;
  EXPECT_FALSE(m->DragTo({p.Left - 4, p.Top + 10}, false, false));
  EXPECT_TRUE(m->DeleteFlag);
  EXPECT_EQ(m->First, before);
  // Two pixels outside is still within the margin, so the mark is cleared, but the marker does not
  // move and the result is false again. The result alone cannot tell the two cases apart;
  // DeleteFlag can.
  EXPECT_FALSE(m->DragTo({p.Left - 2, p.Top + 10}, false, false));
  EXPECT_FALSE(m->DeleteFlag);
}

TEST_F(MarkerItems, KeyStepsMoveToTheNextSubStep) {
  auto g = makeGraph();
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {50.0, 0.0});
  double step = 0.0;
  // The step is read with the same coarse setting as the key steps below, or the expected
  // distances would not match.
  ASSERT_TRUE(g->GridStepAt(1, m->X1, true, step));
  EXPECT_TRUE(m->StepToGrid(1, true));
  EXPECT_NEAR(m->First, 50.0 + step, 1e-9);
  EXPECT_TRUE(m->StepToGrid(0, true));
  EXPECT_TRUE(m->StepToGrid(0, true));
  // Two steps down from 50 + step pass through 50 and end at 50 - step, so each press moves by
  // exactly one step while the marker is on the grid.
  EXPECT_NEAR(m->First, 50.0 - step, 1e-9);
  // At the end of the range a step outward keeps the marker in place.
  m->SetPosition({100.0, 0.0});
  m->StepToGrid(1, true);
  EXPECT_LE(m->First, 100.0);
}

TEST_F(MarkerItems, SelectedLineHandleIsRedWhileMarkedForDeletion) {
  auto g = makeGraph();
  const TRect p = g->Areas().Plot;
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {50.0, 0.0});
  const TColor colour = g->GetLayoutColour(1);
  QImage image(g->width(), g->height(), QImage::Format_RGB32);
  // Clears the image before each drawing, so that a handle from the call before cannot be mistaken
  // for a new one.
  auto probe = [&](bool Selected, bool Delete) {
    image.fill(Qt::white);
    GraphCanvas canvas(image);
    m->SetActive(Selected);
    m->DeleteFlag = Delete;
    m->Draw(canvas, pmCopy);
    return pixelAt(image, m->X1, p.Top - 3);  // inside the triangle above the plot
  };
  EXPECT_EQ(probe(false, false), clWhite);
  EXPECT_EQ(probe(true, false), colour);
  EXPECT_EQ(probe(true, true), RGBColor(255, 0, 0));
  // The line itself in the marker colour across the plot.
  EXPECT_EQ(pixelAt(image, m->X1, (p.Top + p.Bottom) / 2), colour);

  // The marker is still selected from the last probe, so its handle is drawn and recorded as the
  // one polygon.
  RecordingCanvas rec;
  m->DeleteFlag = false;
  m->Draw(rec, pmCopy);
  const auto polys = rec.CallsOf(TCanvasOp::Polygon);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].Points[0], (TPoint{m->X1, m->Y2}));  // the tip on the line's upper end
}

TEST_F(MarkerItems, CrossTakesAContrastColourFromTheImageUnderIt) {
  auto g = makeGraph<kelo::marker_tests::TYGraph>();
  TGraphMarkerCross cross(g.get());
  cross.SetPosition({50.0, 0.5});
  QImage image(g->width(), g->height(), QImage::Format_RGB32);
  // The cross picks its colour from what is already in the image, so the background must be filled
  // before drawing: black gives white, white gives black.
  for (const auto& [back, expected] : {std::pair{Qt::black, clWhite}, std::pair{Qt::white, clBlack}}) {
    image.fill(back);
    GraphCanvas canvas(image);
    cross.Draw(canvas, pmCopy);
    // Two pixels from the centre, one probe on the vertical arm and one on the horizontal arm.
    EXPECT_EQ(pixelAt(image, cross.CX, cross.CY - 2), expected);
    EXPECT_EQ(pixelAt(image, cross.CX - 2, cross.CY), expected);
  }
}

TEST_F(MarkerItems, CrossDragSnapsBothValuesUnlessShiftIsHeld) {
  auto g = makeGraph<kelo::marker_tests::TYGraph>();
  const TRect p = g->Areas().Plot;
  TGraphMarkerCross cross(g.get());
  cross.SetPosition({50.0, 0.5});
  // Grabbed one pixel right of and above the centre. The drags below add the same offset to the
  // target, so the cross must land exactly on it.
  cross.BeginDrag({cross.CX + 1, cross.CY - 1});
  const TPoint to{p.Left + 77, p.Top + 41};
  ASSERT_TRUE(cross.DragTo({to.X + 1, to.Y - 1}, false, true));
  EXPECT_EQ(cross.CX, to.X);
  EXPECT_EQ(cross.CY, to.Y);
  // Same pointer, now coarse and with snapping, so the x value moves to a multiple of the coarse
  // step at that pixel.
  ASSERT_TRUE(cross.DragTo({to.X + 1, to.Y - 1}, true, false));
  double xs = 0.0, ys = 0.0;
  ASSERT_TRUE(g->GridStepAt(1, to.X, true, xs));
  EXPECT_NEAR(std::remainder(cross.First, xs), 0.0, 1e-9);
  // Without horizontal grid lines on this graph the y value is not snapped.
  EXPECT_FALSE(g->GridStepAt(2, to.Y, true, ys));
  // Outside the plot the cross stays where it was.
  EXPECT_FALSE(cross.DragTo({p.Right + 10, to.Y}, false, false));
  // Unlike a line, a cross dragged out of the plot is not marked for deletion.
  EXPECT_FALSE(cross.DeleteFlag);
}

TEST_F(MarkerItems, LevelLegendMarker) {
  auto g = makeGraph<kelo::marker_tests::TLevelGraph>({0.0, 100.0}, gk_Contour);
  const TRect l = g->Areas().LevelLegend;
  ASSERT_GT(l.Bottom - l.Top, 50);
  TGraphMarkerLine* m = g->CreateMarker(mtc_LevelLegend, {-20.0, 0.0});
  EXPECT_EQ(m->X1, l.Left);
  EXPECT_EQ(m->X2, l.Right);
  // The legend covers -40 to 0, so -20 lies halfway up, within a pixel of rounding.
  EXPECT_LE(std::abs(m->Y1 - (l.Top + l.Bottom) / 2), 1);
  EXPECT_TRUE(m->HitTest({l.Left - 2, m->Y1 + 2}));
  EXPECT_FALSE(m->HitTest({l.Left - 3, m->Y1}));
  EXPECT_FALSE(m->HitTest({l.Left, m->Y1 + 3}));
  // Key steps move by the tick interval's sub-step (a per cent of 10 when coarse).
  EXPECT_TRUE(m->StepToGrid(2, true));
  // Direction 2 goes up: -20 + 0.1 is -19.9.
  EXPECT_NEAR(m->First, -19.9, 1e-9);
  EXPECT_TRUE(m->StepToGrid(3, false));
  // Direction 3 goes down, and the fine step is ten times smaller: -19.9 - 0.01 is -19.91.
  EXPECT_NEAR(m->First, -19.91, 1e-9);
  // Dragging snaps to the sub-step and flags deletion beyond the legend.
  m->BeginDrag({l.Left + 2, m->Y2});
  // The pointer starts on the line's own row, so there is no vertical grab offset, and the drag
  // follows the pointer's height only.
  ASSERT_TRUE(m->DragTo({l.Left + 2, l.Top + 10}, true, false));
  EXPECT_NEAR(std::remainder(m->First, 0.1), 0.0, 1e-9);
  EXPECT_FALSE(m->DragTo({l.Left + 2, l.Bottom + 4}, false, false));
  EXPECT_TRUE(m->DeleteFlag);
  // Copies go one per cent of the legend's range up.
  m->SetPosition({-20.0, 0.0});
  // One per cent of the 40 units from -40 to 0 is 0.4, so -20 becomes -19.6.
  EXPECT_DOUBLE_EQ(dynamic_cast<TGraphMarkerLine&>(*m->Clone()).First, -19.6);
}

TEST_F(MarkerItems, PolarLineDragSnapsAnglesAndFlagsDeletionOutsideTheCircle) {
  auto g = makeGraph({-180.0, 180.0}, gk_Polar);
  const TPolarCircleRec c = g->GetPolarCircle();
  TGraphMarkerLine* m = g->CreateMarker(mtc_Line, {0.0, 0.0});
  m->BeginDrag({c.CenterX, c.CenterY - c.Radius / 2});  // straight up: no grab offset
  EXPECT_NEAR(m->GrabX, 0.0, 1e-9);
  const TPoint left{c.CenterX - c.Radius / 2, c.CenterY - c.Radius / 7};  // a little above horizontal left
  const double angle = g->PolarAngleOf(left);
  // On a polar graph DragTo returns false even though the marker moves, so the new angle is read
  // from First. The pointer stands at roughly 74 degrees, which snaps to a tenth of a degree here
  // and to a whole degree with coarse below.
  EXPECT_FALSE(m->DragTo(left, false, false));
  EXPECT_NEAR(m->First, std::round(angle * 10.0) / 10.0, 1e-9);
  EXPECT_FALSE(m->DeleteFlag);
  EXPECT_FALSE(m->DragTo(left, true, false));
  EXPECT_EQ(m->First, std::round(angle));
  m->DragTo(left, true, true);
  // The last argument switches snapping off and wins over coarse, so the exact pointer angle is
  // taken.
  EXPECT_DOUBLE_EQ(m->First, angle);
  m->DragTo({c.CenterX + c.Radius + 5, c.CenterY}, false, false);
  // Five pixels beyond the circle is far enough out to mark the line for deletion.
  EXPECT_TRUE(m->DeleteFlag);
}
