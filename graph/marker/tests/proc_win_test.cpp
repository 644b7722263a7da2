/*
 * Checks the process window of a graph: its weights and limits, its handles and buttons under
 * mouse and keys, its stream format and its drawing. The window works only when the graph has it
 * enabled and its record is active, so most tests set both. Pixel positions are derived from the
 * record, hence UpdatePositions after SetRecord wherever handles are located. A press sets the
 * grabbed part and perhaps the selection, dragging moves the bounds, and the release settles the
 * selection or removes bounds. In the selection mask x11 is 1, x10 is 2 and x21 is 4.
 */
#include "graph/marker/proc_win.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/tests/marker_fixture.h"

using namespace kelo;
using kelo::marker_tests::MarkerGraphTest;

namespace {

using ProcWin = MarkerGraphTest;

// Builds an active record from the abscissae in their order along the axis: outer and inner lower
// bound, then inner and outer upper bound. Kind 0 uses the lower bound only, kind 1 the upper only
// and kind 2 both, so callers pass zeros or arbitrary values for a bound that the kind leaves out.
TProcWinRec window(uint8_t Kind, double X10, double X11, double X21, double X20, bool LowerHann = false,
                   bool UpperHann = false) {
  TProcWinRec w;
  w.Active = true;
  w.Kind = Kind;
  w.LowerA = X10, w.LowerB = X11, w.UpperB = X21, w.UpperA = X20;
  w.LowerSoft = LowerHann, w.UpperSoft = UpperHann;
  return w;
}

// Converts the pixel to the graph's own colour type, so that it can be compared with the results
// of ColorToRGB and RGBColor.
TColor pixelAt(const QImage& Image, int32_t X, int32_t Y) {
  const QRgb c = Image.pixel(X, Y);
  return RGBColor(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)));
}

TPoint centreOf(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

}  // namespace

TEST_F(ProcWin, NewWindowIsOffButItsButtonsAnswerOnceEnabled) {
  auto g = makeGraph();
  TGraphProcWin& w = g->ProcWin();
  EXPECT_FALSE(w.Rec.Active);
  EXPECT_EQ(w.Rec.Kind, 1);
  EXPECT_TRUE(w.OnlySelected);
  const TPoint button = centreOf(w.GetUpperButtonRect(false));
  // The button does not answer before the graph enables the window. Afterwards it does, although
  // the record is still inactive; otherwise there would be no way to create the first bound with
  // the mouse.
  EXPECT_FALSE(w.HitTest(button));
  g->SetProcessWindowActive(true);
  EXPECT_TRUE(w.HitTest(button));
  EXPECT_EQ(w.HitPart, pwh_UpperButton);
  EXPECT_EQ(w.GetCursor(), crProcWinUpper);
  EXPECT_TRUE(w.HitTest(centreOf(w.GetLowerButtonRect(false))));
  EXPECT_EQ(w.HitPart, pwh_LowerButton);
  EXPECT_EQ(w.GetCursor(), crProcWinLower);
  // An enabled window whose record is inactive must not touch the data, however far out the
  // abscissa lies.
  EXPECT_DOUBLE_EQ(w.GetWeight(-1e9), 1.0);
}

TEST_F(ProcWin, ButtonsCreateTheMissingBound) {
  auto g = makeGraph({10.0, 90.0});
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  // The upper button on a switched-off window makes an upper-only window at the range's end.
  ASSERT_TRUE(w.MouseDown(centreOf(w.GetUpperButtonRect(false)), false));
  EXPECT_EQ(w.Selection, 4);
  ASSERT_TRUE(w.CreateBoundAtButton(false));
  EXPECT_EQ(w.HitPart, pwh_X21);
  EXPECT_EQ(w.Rec.Kind, 1);
  EXPECT_TRUE(w.IsActive());
  EXPECT_EQ(w.Rec.UpperB, 90.0);
  // The lower button with Ctrl adds a raised-cosine lower bound at the range's start.
  ASSERT_TRUE(w.MouseDown(centreOf(w.GetLowerButtonRect(false)), true));
  // The upper bound is kept, so the kind goes from 1 to 2. The new edge is soft, but x10 and x11
  // both start at 10, and its transition has no width until one of them is moved.
  ASSERT_TRUE(w.CreateBoundAtButton(true));
  EXPECT_EQ(w.Rec.Kind, 2);
  EXPECT_EQ(w.Rec.LowerA, 10.0);
  EXPECT_EQ(w.Rec.LowerB, 10.0);
  EXPECT_TRUE(w.Rec.LowerSoft);
  EXPECT_FALSE(w.Rec.UpperSoft);
  // Both bounds exist: a button press creates nothing more.
  w.MouseDown(centreOf(w.GetLowerButtonRect(false)), false);
  EXPECT_FALSE(w.CreateBoundAtButton(false));
}

TEST_F(ProcWin, Weights) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  struct Case {
    TProcWinRec Rec;
    bool Image;
    double X, Weight;
  };
  // A Hann edge follows a raised cosine between its two abscissae. With x10 = 10 and x11 = 20, the
  // point 15 is half way and gets 0.5 * (1 - cos(pi / 2)) = 0.5.
  const Case cases[] = {
      // Heaviside lower edge: weight 1 outside image mode (the limits exclude points), half at the edge in images.
      {window(0, 20, 20, 0, 0), false, 20.0, 1.0},
      {window(0, 20, 20, 0, 0), true, 20.0, 0.5},
      {window(0, 20, 20, 0, 0), true, 10.0, 0.0},
      {window(0, 20, 20, 0, 0), true, 30.0, 1.0},
      // Hann lower edge: 1 at the inner, 0 at the outer abscissa, half way between.
      {window(0, 10, 20, 0, 0, true), false, 20.0, 1.0},
      {window(0, 10, 20, 0, 0, true), false, 10.0, 0.0},
      {window(0, 10, 20, 0, 0, true), false, 15.0, 0.5},
      {window(0, 10, 20, 0, 0, true), false, 5.0, 0.0},
      // Equal abscissae: the Hann edge acts as Heaviside.
      {window(0, 20, 20, 0, 0, true), false, 20.0, 1.0},
      // Ordered but closer than 1e-100: weight 0 inside the transition.
      {window(0, 0.0, 1e-101, 0, 0, true), false, 0.0, 0.0},
      // Upper Hann edge and both bounds.
      {window(1, 0, 0, 60, 80, false, true), false, 70.0, 0.5},
      {window(1, 0, 0, 60, 80, false, true), false, 90.0, 0.0},
      {window(2, 10, 20, 60, 80, true, true), false, 40.0, 1.0},
      {window(2, 10, 20, 60, 80, true, true), true, 40.0, 1.0},
      {window(2, 10, 20, 60, 80, true, true), true, 95.0, 0.0},
  };
  for (const Case& c : cases) {
    w.SetRecord(c.Rec);
    // The image mode belongs to the window and not to the record, so each case sets it separately.
    w.ImageMode = c.Image;
    EXPECT_NEAR(w.GetWeight(c.X), c.Weight, 1e-12) << int(c.Rec.Kind) << " " << c.X << " image " << c.Image;
  }
  // Switched off, or not enabled by the owner: 1 everywhere.
  w.ImageMode = true;
  // The point 95 had weight 0 in the last case of the table. With the window off it must be back
  // at 1, even in image mode.
  w.SetActive(false);
  EXPECT_EQ(w.GetWeight(95.0), 1.0);
  // Now the record is active again and it is the graph that has the window disabled.
  w.SetRecord(window(2, 10, 20, 60, 80));
  g->SetProcessWindowActive(false);
  EXPECT_EQ(w.GetWeight(95.0), 1.0);
}

// Readers of windowed curves take the values inside the unit range as they
// are: the weight there must be exactly 1, in image mode too.
TEST_F(ProcWin, UnitWeightRangeHoldsOnlyWeightOne) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  const TProcWinRec recs[] = {window(0, 20, 20, 0, 0),          window(0, 10, 20, 0, 0, true),
                              window(1, 0, 0, 60, 80, false, true), window(1, 0, 0, 60, 60),
                              window(2, 10, 20, 60, 80, true, true), window(2, 20, 20, 60, 60)};
  for (const TProcWinRec& rec : recs) {
    for (bool image : {false, true}) {
      w.SetRecord(rec);
      w.ImageMode = image;
      TRange r;
      ASSERT_TRUE(w.GetUnitWeightRange(r));
      // Each edge is tried together with the nearest double on either side, so a range that is too
      // wide by a single step is found. For a Heaviside edge at 20 in image mode the weight at 20
      // is 0.5, hence the range must begin above 20.
      for (double e : {0.0, 10.0, 15.0, 20.0, 40.0, 60.0, 70.0, 80.0, 95.0})
        for (double x : {e, std::nextafter(e, -1e300), std::nextafter(e, 1e300)}) {
          if (x >= r.Min && x <= r.Max) {
            EXPECT_EQ(w.GetWeight(x), 1.0) << int(rec.Kind) << " " << x;
          }
        }
      // The point 40 lies in the pass band of all the records. Without this check an empty range
      // would pass the test.
      EXPECT_TRUE(r.Min <= 40.0 && 40.0 <= r.Max) << int(rec.Kind);
    }
  }
  w.ImageMode = false;
  w.SetActive(false);
  TRange r;
  // An inactive window has weight 1 everywhere, so the range has to span practically all doubles.
  ASSERT_TRUE(w.GetUnitWeightRange(r));
  EXPECT_TRUE(r.Min < -1e300 && r.Max > 1e300);
}

TEST_F(ProcWin, LimitsFollowTheEdgeShape) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  // The lower edge is soft, so points down to the outer abscissa 10 still have some weight and the
  // limit lies there. The upper edge is hard and ends at the inner abscissa 60; the 80 is ignored.
  w.SetRecord(window(2, 10, 20, 60, 80, true, false));
  double x = -1.0;
  ASSERT_TRUE(w.GetLowerLimit(x));
  EXPECT_EQ(x, 10.0);
  ASSERT_TRUE(w.GetUpperLimit(x));
  EXPECT_EQ(x, 60.0);
  // An upper-only window has no lower limit, even though the record still carries values for it.
  w.SetRecord(window(1, 10, 20, 60, 80));
  EXPECT_FALSE(w.GetLowerLimit(x));
  w.SetActive(false);
  // When there is no limit, the caller's variable must keep its value, so it is preset to
  // something recognisable.
  x = -1.0;
  EXPECT_FALSE(w.GetUpperLimit(x));
  EXPECT_EQ(x, -1.0);
}

TEST_F(ProcWin, DraggingTheLowerBoundPushesTheUpperOne) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  w.SetRecord(window(2, 20, 20, 40, 45));
  w.UpdatePositions();
  const TRect p = g->Areas().Plot;
  const int32_t d = g->GetMarkerSize().X;
  // Grab x11 (its handle above the plot's top edge) and drag it beyond x21.
  const TPoint grab = centreOf(w.GetHandleRect(pwh_X11, false));
  ASSERT_TRUE(w.MouseDown(grab, false));
  ASSERT_EQ(w.HitPart, pwh_X11);
  w.BeginDrag(grab);
  int32_t target = 0;
  ASSERT_TRUE(g->XToPixel(60.0, target));
  // The handle's centre is not exactly the bound's own point. The distance between them is added
  // to the target, so that x11 itself and not the pointer lands on 60.
  w.DragTo({target + (grab.X - w.PointX11.X), grab.Y}, false, true);
  // The drag goes through whole pixels, so the value is met only to within the width of a pixel;
  // the tolerance allows for that.
  EXPECT_NEAR(w.Rec.LowerB, 60.0, 0.5);
  EXPECT_LE(w.Rec.LowerA, w.Rec.LowerB);
  // The pass band stays at least one handle wide; x20 follows x21.
  EXPECT_GE(w.PointX21.X - w.PointX11.X, d);
  EXPECT_GE(w.Rec.UpperA, w.Rec.UpperB);
  EXPECT_FALSE(w.OutOfRange);
  // Beyond the plot the pointer is out of range and the bound stays at the edge.
  w.DragTo({p.Right + 20, grab.Y}, false, true);
  EXPECT_TRUE(w.OutOfRange);
  EXPECT_EQ(w.PointX11.X, p.Right);
}

TEST_F(ProcWin, SelectedCompanionsKeepTheirRatioOnLogAxes) {
  auto g = makeGraph({10.0, 10000.0});
  // Scale and range are set before the buffer is rebuilt, and only then are handle positions read,
  // since they depend on the axis.
  g->SetXScaleType(st_LogPos);
  g->SetXRange({10.0, 10000.0});
  g->RebuildBuffer();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  w.SetRecord(window(2, 100, 100, 1000, 1000));
  w.UpdatePositions();
  w.Selection = 1 | 4;  // x11 and x21
  const TPoint grab = centreOf(w.GetHandleRect(pwh_X11, false));
  ASSERT_TRUE(w.MouseDown(grab, false));
  ASSERT_EQ(w.HitPart, pwh_X11);
  EXPECT_EQ(w.Selection, 1 | 4);  // a selected handle: the whole selection moves
  w.BeginDrag(grab);
  int32_t target = 0;
  ASSERT_TRUE(g->XToPixel(200.0, target));
  // Both selected handles are shifted by the same distance, which on a logarithmic axis is the
  // same factor: when x11 goes from 100 to about 200, x21 goes from 1000 to about 2000.
  w.DragTo({target + (grab.X - w.PointX11.X), grab.Y}, false, true);
  // The ratio was 10 from the start, so it has to be shown first that the drag moved anything at
  // all.
  ASSERT_GT(w.Rec.LowerB, 150.0);
  EXPECT_NEAR(w.Rec.UpperB / w.Rec.LowerB, 10.0, 1e-9);
}

TEST_F(ProcWin, ReleaseOutsideThePlotRemovesOrFlattensBounds) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  const TRect p = g->Areas().Plot;
  const int32_t d = g->GetMarkerSize().X;
  // The cases follow one pattern. An outer handle released beyond its own side makes that edge
  // hard; beyond the opposite side it switches the window off. An inner handle released beyond its
  // own side removes its bound, so kind 2 becomes 1 or 0, and a window with no other bound goes
  // off.
  struct Case {
    TProcWinRec Rec;
    int32_t Part;
    int32_t X;
    bool Active;
    int Kind;
    bool LowerHann, UpperHann;
  };
  const Case cases[] = {
      {window(2, 10, 20, 60, 80, true, true), pwh_X20, p.Right + d + 1, true, 2, true, false},
      {window(2, 10, 20, 60, 80, true, true), pwh_X20, p.Left - d - 1, false, 2, true, true},
      {window(2, 10, 20, 60, 80, true, true), pwh_X10, p.Left - d - 1, true, 2, false, true},
      {window(2, 10, 20, 60, 80, true, true), pwh_X10, p.Right + d + 1, false, 2, true, true},
      {window(2, 10, 20, 60, 80), pwh_X11, p.Left - d - 1, true, 1, false, false},
      {window(2, 10, 20, 60, 80), pwh_X21, p.Right + d + 1, true, 0, false, false},
      {window(0, 10, 20, 60, 80), pwh_X11, p.Left - d - 1, false, 0, false, false},
      // Released within a handle width of the plot: nothing removed.
      {window(0, 10, 20, 60, 80), pwh_X11, p.Left - d, true, 0, false, false},
  };
  for (const Case& c : cases) {
    w.SetRecord(c.Rec);
    // The grabbed part is set directly, as EndDrag needs only that and the release position. The
    // limit is one handle width: at p.Left - d nothing happens, one pixel further the bound is
    // gone.
    w.HitPart = c.Part;
    w.EndDrag(c.X);
    EXPECT_EQ(w.Rec.Active, c.Active) << c.Part << " " << c.X;
    EXPECT_EQ(w.Rec.Kind, c.Kind) << c.Part << " " << c.X;
    EXPECT_EQ(w.Rec.LowerSoft, c.LowerHann) << c.Part << " " << c.X;
    EXPECT_EQ(w.Rec.UpperSoft, c.UpperHann) << c.Part << " " << c.X;
  }
}

TEST_F(ProcWin, PressSelectionAndRubberBand) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  w.SetRecord(window(2, 10, 20, 60, 80, true, true));
  w.UpdatePositions();
  const TPoint x11 = centreOf(w.GetHandleRect(pwh_X11, false));
  const TPoint x21 = centreOf(w.GetHandleRect(pwh_X21, false));
  // An unselected handle: it alone is selected at once.
  w.Selection = 2;
  ASSERT_TRUE(w.MouseDown(x11, false));
  EXPECT_EQ(w.Selection, 1);
  w.EndDrag(x11.X);
  EXPECT_EQ(w.Selection, 1);
  // Ctrl toggles at release.
  ASSERT_TRUE(w.MouseDown(x21, true));
  EXPECT_EQ(w.Selection, 1);
  // While the button is down the handle already counts as selected, though the mask still holds 1.
  // The mask itself changes only in EndDrag.
  EXPECT_TRUE(w.IsHandleSelected(pwh_X21));
  w.EndDrag(x21.X);
  EXPECT_EQ(w.Selection, 1 | 4);
  ASSERT_TRUE(w.MouseDown(x21, true));
  // The second click with Ctrl takes x21 out again: 1 | 4 goes back to 1.
  w.EndDrag(x21.X);
  EXPECT_EQ(w.Selection, 1);
  // A press on nothing deselects at release, unless Ctrl is held.
  const TPoint empty{(w.PointX11.X + w.PointX21.X) / 2, (g->Areas().Plot.Top + g->Areas().Plot.Bottom) / 2};
  EXPECT_FALSE(w.MouseDown(empty, true));
  w.EndDrag(empty.X);
  EXPECT_EQ(w.Selection, 1);
  EXPECT_FALSE(w.MouseDown(empty, false));
  w.EndDrag(empty.X);
  EXPECT_EQ(w.Selection, 0);
  // The rubber band takes the handles whose points it holds.
  const TRect p = g->Areas().Plot;
  // The rectangle reaches one pixel beyond x11 and five rows above and below the plot's top edge.
  // It holds the points of x10 and x11, giving 2 | 1, while x21 lies further right.
  EXPECT_TRUE(w.SelectInRect({p.Left, p.Top - 5, w.PointX11.X + 1, p.Top + 5}));
  EXPECT_EQ(w.Selection, 1 | 2);
  // The result tells whether there was anything to clear, so the second call answers false.
  EXPECT_TRUE(w.ClearSelection());
  EXPECT_FALSE(w.HasSelection());
  EXPECT_FALSE(w.ClearSelection());
}

TEST_F(ProcWin, ReadoutText) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  g->SetAxisUnitType(ai_X, 0);
  TGraphProcWin& w = g->ProcWin();
  w.SetRecord(window(1, 0, 0, 60, 80, false, true));
  EXPECT_EQ(w.GetHintText(), "");  // nothing selected
  w.Selection = 4;
  const std::string upper = w.GetHintText();
  // An upper-only window names the inner abscissa first and then the outer one. With both bounds
  // the text starts with W: and follows the axis from x10 to x21.
  EXPECT_EQ(upper.rfind("x21= ", 0), 0u) << upper;
  EXPECT_NE(upper.find(", x20= "), std::string::npos) << upper;
  // The upper edge is hard now. Its outer abscissa has no effect, so x20 must not appear although
  // the record holds 80 for it.
  w.SetRecord(window(2, 10, 20, 60, 80, true, false));
  const std::string both = w.GetHintText();
  EXPECT_EQ(both.rfind("W:  x10= ", 0), 0u) << both;
  EXPECT_NE(both.find(", x11= "), std::string::npos) << both;
  EXPECT_NE(both.find(",  x21= "), std::string::npos) << both;
  EXPECT_EQ(both.find("x20"), std::string::npos) << both;
}

TEST_F(ProcWin, StreamVersions) {
  auto g = makeGraph();
  TGraphProcWin& w = g->ProcWin();
  // Version 3 with phase only comes back with both edges raised-cosine.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(3);
  // The inner abscissa precedes the outer one in the stream, so these values mean x11=20, x10=10,
  // x21=60 and x20=80.
  for (double v : {20.0, 10.0, 60.0, 80.0}) s.WriteDouble(v);
  s.WriteInteger(0x100);  // only the low byte counts: Heaviside
  s.WriteInteger(0);
  // The kind, too, is taken from the low byte: 0x302 & 0xFF = 2.
  s.WriteInteger(0x302);  // kind 2
  s.WriteBoolean(true);
  s.WriteReserved(1);
  s.WriteBoolean(true);
  s.WriteBoolean(false);
  // The last two booleans are those added by versions 2 and 3: OnlySelected, here false, and then
  // OnlyPhase, here true.
  s.WriteBoolean(false);
  s.WriteBoolean(true);
  s.WriteBlockEnd();
  s.Rewind();
  w.LoadFromStream(s);
  EXPECT_EQ(w.Rec.Kind, 2);
  EXPECT_TRUE(w.Rec.OnlyPhase);
  // The stream names Heaviside for both edges, yet they come back soft because OnlyPhase is set.
  EXPECT_TRUE(w.Rec.LowerSoft);
  EXPECT_TRUE(w.Rec.UpperSoft);
  EXPECT_FALSE(w.OnlySelected);
  EXPECT_EQ(w.Rec.LowerB, 20.0);
  EXPECT_EQ(w.Rec.LowerA, 10.0);
  EXPECT_FALSE(w.UpperValid);

  // Version 1 leaves OnlySelected and OnlyPhase as they were.
  TQStreamer v1 = TQStreamer::CreateInMemory();
  v1.WriteBlockBegin(1);
  for (double v : {1.0, 1.0, 2.0, 2.0}) v1.WriteDouble(v);
  v1.WriteInteger(0);
  v1.WriteInteger(0);
  v1.WriteInteger(1);
  v1.WriteBoolean(false);
  v1.WriteReserved(1);
  v1.WriteBoolean(true);
  v1.WriteBoolean(true);
  v1.WriteBlockEnd();
  v1.Rewind();
  // The block is loaded into the same window as before, so the values that must survive are those
  // left by the version 3 block.
  w.LoadFromStream(v1);
  EXPECT_EQ(w.Rec.Kind, 1);
  EXPECT_FALSE(w.OnlySelected);
  EXPECT_TRUE(w.Rec.OnlyPhase);

  // Our own writing round-trips.
  TQStreamer out = TQStreamer::CreateInMemory();
  w.SetRecord(window(0, 3, 4, 5, 6, true, false));
  w.SaveToStream(out);
  out.Rewind();
  // A second window on the same graph receives the data, so whatever matches has come through the
  // stream.
  TGraphProcWin copy(*g);
  copy.LoadFromStream(out);
  EXPECT_EQ(copy.Rec, w.Rec);
}

TEST_F(ProcWin, HandlesAreDrawnRedWhileOutOfRangeAndNotAtAllWhenTransparent) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  w.SetRecord(window(2, 20, 30, 60, 70, true, true));
  w.UpdatePositions();
  const TAreaPaint handles = g->GetAreaPaint(3);
  // The pixel checks need solidly filled handles; the transparent case is set up further down by
  // changing the paint type.
  ASSERT_EQ(handles.PaintType, 0);
  QImage image(g->width(), g->height(), QImage::Format_RGB32);
  auto draw = [&] {
    image.fill(Qt::white);
    // The image is cleared before each drawing, so that no handle from the previous pass can be
    // mistaken for a new one.
    GraphCanvas canvas(image);
    w.Draw(canvas, pmCopy);
  };
  const TPoint inner = centreOf(w.GetHandleRect(pwh_X11, false));
  draw();
  EXPECT_EQ(pixelAt(image, inner.X, inner.Y), ColorToRGB(handles.Colour));
  w.OutOfRange = true;
  draw();
  EXPECT_EQ(pixelAt(image, inner.X, inner.Y), RGBColor(255, 0, 0));
  // The pass band line runs between the inner handles at their middle row.
  const TPoint passAt{(w.PointX11.X + w.PointX21.X) / 2, inner.Y};
  EXPECT_EQ(pixelAt(image, passAt.X, passAt.Y), ColorToRGB(g->GetLayoutColour(4)));

  // With transparent handles there is no pixel colour to look for, so the drawing calls are
  // recorded instead. The rectangles must be gone, while the curves of the two soft edges and the
  // lines remain.
  g->Layout().General.Areas[3].PaintType = 1;
  w.OutOfRange = false;
  RecordingCanvas rec;
  w.Draw(rec, pmCopy);
  EXPECT_TRUE(rec.CallsOf(TCanvasOp::Rectangle).empty());
  EXPECT_EQ(rec.CallsOf(TCanvasOp::PolyBezier).size(), 2u);
  EXPECT_FALSE(rec.CallsOf(TCanvasOp::LineTo).empty());
}

TEST_F(ProcWin, KeyStepsGoToTheNextGridLine) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  w.SetRecord(window(1, 0, 0, 50, 50));
  w.UpdatePositions();
  // Keys move the part that is currently grabbed. It is set directly here, which saves a mouse
  // press.
  w.HitPart = pwh_X21;
  ASSERT_TRUE(w.StepToGrid(true, false));
  EXPECT_GT(w.Rec.UpperB, 50.0);
  const double next = w.Rec.UpperB;
  double v = 0.0;
  // Searching upwards from one pixel to the left must find the very line the bound was moved to,
  // which shows that it stands on a grid line and not just somewhere beyond 50.
  ASSERT_TRUE(g->NextGridLineX(w.PointX21.X - 1, true, false, v));  // the line it stands on
  EXPECT_DOUBLE_EQ(v, next);
  ASSERT_TRUE(w.StepToGrid(false, true));  // main lines only
  EXPECT_LT(w.Rec.UpperB, next);
  EXPECT_GE(w.Rec.UpperA, w.Rec.UpperB);
  // Not grabbed: nothing happens.
  w.HitPart = pwh_None;
  EXPECT_FALSE(w.StepToGrid(true, false));
}

TEST_F(ProcWin, ButtonsAreFilledWhileTheWindowIsShown) {
  auto g = makeGraph();
  const TColor handles = ColorToRGB(g->GetAreaPaint(3).Colour);
  const TColor back = ColorToRGB(g->GetAreaPaint(0).Colour);
  // If handles and background had the same colour, the comparisons below would prove nothing.
  ASSERT_NE(handles, back);
  const TPoint button = centreOf(g->ProcWin().GetLowerButtonRect(false));
  EXPECT_EQ(pixelAt(g->Bitmap(), button.X, button.Y), back);
  g->SetProcessWindowActive(true);
  // The bitmap is sampled again only after a rebuild, so that it shows the enabled state.
  g->RebuildBuffer();
  EXPECT_EQ(pixelAt(g->Bitmap(), button.X, button.Y), handles);
}

TEST_F(ProcWin, DragRedrawShowsGuidesOfTheSelectedHandles) {
  auto g = makeGraph();
  g->SetProcessWindowActive(true);
  TGraphProcWin& w = g->ProcWin();
  w.SetRecord(window(2, 20, 20, 60, 60));
  w.UpdatePositions();
  w.Selection = 4;
  const TColor yellow = RGBColor(255, 255, 0);
  auto guides = [&](int32_t PenMode) {
    RecordingCanvas rec;
    // The pen mode tells a normal drawing from the redraw during a drag: guides belong to pmNotXor
    // only. They are picked out of the recorded lines by their yellow pen.
    w.Draw(rec, PenMode);
    std::vector<TCanvasCall> out;
    for (const TCanvasCall& call : rec.CallsOf(TCanvasOp::LineTo))
      if (call.Pen.Color == yellow) out.push_back(call);
    return out;
  };
  EXPECT_TRUE(guides(pmCopy).empty());
  const auto lines = guides(pmNotXor);
  // Kind 2 has bounds at both ends, but only x21 is selected. So there is exactly one guide, which
  // starts at the column of x21 and ends at the plot's bottom edge.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Points[0].X, w.PointX21.X);
  EXPECT_EQ(lines[0].Points[1].Y, g->Areas().Plot.Bottom);
}
