/*
 * Tests the annotation box on a bare panel and on a real graph. Panel boxes get their pixels set
 * directly, which makes the geometry cases exact; dragPart runs a whole drag on them without a
 * mouse. The graph tests go through layout, streams and mouse events and look at the resulting
 * box, the painted pixels or the warnings. Painting is checked by sampling points chosen to miss
 * text and grips.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "graph/annot/annot_text.h"
#include "graph/annot/graph_annot.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/proc_win.h"
#include "graph/marker/tests/marker_fixture.h"

using namespace kelo;
using kelo::marker_tests::MarkerGraphTest;

namespace {

using GraphAnnot = MarkerGraphTest;

// A box on a 400 x 300 panel (plot and outer rectangle alike).
std::unique_ptr<TGraphAnnot> panelBox(const TRect& Box, int32_t Shape = ash_Rectangle) {
  auto a = std::make_unique<TGraphAnnot>(nullptr, "Box");
  a->SetPanelRect(TRect{0, 0, 399, 299});
  a->Param().Shape = Shape;
  // Set after construction without a layout pass, so the box has just these pixels. PosX and the
  // relative sizes do not match them until a drag stores them.
  a->Rect = Box;
  return a;
}

// A drag of a grip (or the body, part 0) from its anchor to To.
void dragPart(TGraphAnnot& A, int32_t Part, const TPoint& To) {
  // Stands in for HitTest, which would set the part from a pointer position.
  A.HitPart = Part;
  // The drag starts exactly on the anchor, so DragOffset is zero and To is where the anchor goes
  // before snapping.
  const TPoint from = Part == 0 ? TPoint{A.Rect.Left, A.Rect.Top} : EightHandlePoints(A.Rect)[size_t(Part - 1)];
  // BeginDrag has to come first, as it fixes the offset and the mode that MoveOrResize reads;
  // EndMove clears them for the next drag.
  A.BeginDrag(from, Part != 0);
  A.BeginMove();
  A.MoveOrResize(To);
  A.EndMove();
}

TColor pixel(const QImage& Image, int X, int Y) { return FromQColor(Image.pixelColor(X, Y)); }

}  // namespace

TEST_F(GraphAnnot, GeometryOfPlacingMovingAndResizing) {
  struct Case {
    const char* name;
    TRect box;
    int32_t shape;
    std::function<void(TGraphAnnot&)> act;
    TRect expected;
  };
  // Expected boxes include snapping and limits. The upward drag puts the box at -300..-251, and
  // shifting the bottom to 10 gives a top of -39. The left edge dragged to 190 snaps to 192,
  // leaving 8 pixels, so it goes to 199 - 20 = 179. The circle's right edge at 220 makes it 121
  // wide, so its bottom is 100 + 120 = 220.
  const Case cases[] = {
      {"a box far wider than the panel is cut to its width plus 10", {-20, 10, 500, 100}, ash_Rectangle,
       [](TGraphAnnot& a) { a.KeepInside(); }, {-20, 10, 389, 100}},
      {"a box dragged wholly right comes back 10 pixels over the edge", {10, 10, 109, 59}, ash_Rectangle,
       [](TGraphAnnot& a) { dragPart(a, 0, {600, 20}); }, {389, 20, 488, 69}},
      {"a box dragged wholly above comes back 10 pixels over the edge", {10, 10, 109, 59}, ash_Rectangle,
       [](TGraphAnnot& a) { dragPart(a, 0, {40, -300}); }, {40, -39, 139, 10}},
      {"moves snap to multiples of 4", {10, 10, 109, 59}, ash_Rectangle,
       [](TGraphAnnot& a) { dragPart(a, 0, {13, 30}); }, {12, 32, 111, 81}},
      {"a circle stays square while its right edge is dragged", {100, 100, 179, 179}, ash_Circle,
       [](TGraphAnnot& a) { dragPart(a, ahp_Right, {220, 139}); }, {100, 100, 220, 220}},
      {"a circle keeps its aspect on a corner drag", {100, 100, 179, 179}, ash_Circle,
       [](TGraphAnnot& a) { dragPart(a, ahp_BottomRight, {240, 200}); }, {100, 100, 240, 240}},
      {"a rectangle's corner drag sets both edges", {100, 100, 179, 139}, ash_Rectangle,
       [](TGraphAnnot& a) { dragPart(a, ahp_TopLeft, {60, 80}); }, {60, 80, 179, 139}},
      {"the left edge below 20 pixels: 20 left of the fixed right edge", {100, 100, 199, 149}, ash_Rectangle,
       [](TGraphAnnot& a) { dragPart(a, ahp_Left, {190, 124}); }, {179, 100, 199, 149}},
      {"the right edge below 20 pixels: 20 right of the fixed left edge", {100, 100, 199, 149}, ash_Rectangle,
       [](TGraphAnnot& a) { dragPart(a, ahp_Right, {90, 124}); }, {100, 100, 120, 149}},
      {"the top edge pushed past the bottom: 20 above it", {100, 100, 199, 149}, ash_Rectangle,
       [](TGraphAnnot& a) { dragPart(a, ahp_Top, {148, 200}); }, {100, 129, 199, 149}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = panelBox(c.box, c.shape);
    c.act(*a);
    EXPECT_EQ(a->Rect, c.expected);
  }
}

TEST_F(GraphAnnot, RelativePlaceSurvivesLayoutPassesAndSizesAreClamped) {
  auto a = std::make_unique<TGraphAnnot>(nullptr);
  // Odd extents, so that the fractions do not fall on whole pixels: 0.25 of 397 is 99.25, placed
  // at 99, and half of 292 is 146.
  a->SetPanelRect(TRect{3, 5, 399, 296});  // 397 x 292
  a->PosX = 0.25;
  a->PosY = 0.5;
  // Spans of 48.8 and 87.6 are cut to 48 and 87. Relayout stores 48 / 397 instead of 0.123, the
  // value the repeated passes must turn back into 48.
  a->SetRelativeSize(0.123, 0.3);
  a->Relayout();
  const TRect first = a->Rect;
  EXPECT_EQ(first.Left, 3 + 99);
  EXPECT_EQ(first.Top, 5 + 146);
  for (int i = 0; i < 5; ++i) a->Relayout();
  EXPECT_EQ(a->Rect, first);  // no creeping by a pixel per pass

  // 0.96 counts as full size from the 0.95 limit on, and 1.7 is clamped.
  a->SetRelativeSize(0.96, 1.7);
  double w = 0, h = 0;
  a->GetRelativeSize(w, h);
  EXPECT_DOUBLE_EQ(w, 1.0);
  EXPECT_DOUBLE_EQ(h, 1.0);
  a->PosX = -50.0;  // stored positions are kept within ten plot sizes
  // The box is placed far to the left, then shifted until its right edge is at 13, ten pixels over
  // the panel's left edge. The position stored back is about -0.97.
  a->Relayout();
  EXPECT_GE(a->PosX, -10.0);
  EXPECT_GE(a->Rect.Right, 3 + 10);  // still overlapping
}

TEST_F(GraphAnnot, HitTestFindsBodyAndGrips) {
  auto a = panelBox(TRect{100, 100, 199, 149});  // selection rectangle (102, 102, 195, 145)
  // The grips reach 2 pixels to either side of this rectangle's outline, so (100, 123) still hits
  // the left grip centred at x = 102, and (197, 100) the top-right one.
  const struct {
    TPoint p;
    bool hit;
    int32_t part;
  } cases[] = {
      {{150, 120}, true, ahp_Body},     {{102, 102}, true, ahp_TopLeft}, {{148, 101}, true, ahp_Top},
      {{197, 100}, true, ahp_TopRight}, {{195, 123}, true, ahp_Right},   {{193, 147}, true, ahp_BottomRight},
      {{148, 145}, true, ahp_Bottom},   {{102, 145}, true, ahp_BottomLeft}, {{100, 123}, true, ahp_Left},
      {{99, 112}, false, 0},            {{300, 300}, false, 0},           {{150, 151}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.X) + "," + std::to_string(c.p.Y));
    // A value no hit gives, so a hit that forgot to set the part would be noticed.
    a->HitPart = -1;
    EXPECT_EQ(a->HitTest(c.p), c.hit);
    if (c.hit) {
      EXPECT_EQ(a->HitPart, c.part);
    }
  }
}

TEST_F(GraphAnnot, CascadeStepsThroughThePlotAndSurvivesATinyOne) {
  auto g = makeGraph();
  const TRect p = g->Areas().Plot;
  const int32_t a = g->GetFontHeight(fg_AxisLegends);
  TGraphAnnot box(g.get());
  // Gives the box its size and place before it is stepped.
  box.Relayout();
  box.Cascade(3);
  // The same rounding as the drag's, for coordinates that are not negative: 13 becomes 12 and 14
  // becomes 16.
  const auto snapped = [](int32_t v) { return (v + 2) / 4 * 4; };
  // Holds as long as three font heights fit into the plot less two, so that the step does not wrap
  // round.
  EXPECT_EQ(box.Rect.Left, snapped(p.Left + 3 * a));
  EXPECT_EQ(box.Rect.Top, snapped(p.Top + 3 * a));

  auto tiny = std::make_unique<TGraphAnnot>(nullptr);
  tiny->SetPanelRect(TRect{0, 0, 12, 12});
  // The room is 13 - 20, which is negative, so the step is the plain 10. It snaps to 12, which
  // touches the panel's right edge, and the box is moved back to 2.
  tiny->Cascade(5);  // narrower than two font heights: no division by zero
  EXPECT_GE(tiny->Rect.Left, 0);
  EXPECT_LE(tiny->Rect.Left, 12);
}

TEST_F(GraphAnnot, CloneIsOffsetAndTakesTheSelection) {
  auto g = makeGraph();
  const TRect p = g->Areas().Plot;
  struct {
    const char* name;
    TRect box;
    TPoint offset;
  } cases[] = {
      {"inside the plot", {p.Left + 20, p.Top + 20, p.Left + 80, p.Top + 60}, {4, 4}},
      {"at the plot's right edge", {p.Right - 2, p.Top + 20, p.Right + 30, p.Top + 60}, {-4, 4}},
      {"at the plot's bottom edge", {p.Left + 20, p.Bottom - 1, p.Left + 80, p.Bottom + 20}, {4, -4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGraphAnnot a(g.get(), "Copy me");
    // The pixels are set without storing fractions, so the expected result can only come from
    // copying Rect itself. In the edge cases a step of +4 would carry the left or top edge past
    // the plot, hence the -4.
    a.Rect = c.box;
    a.SetActive(true);
    std::unique_ptr<TGraphItemBase> item = a.Clone();
    auto* copy = dynamic_cast<TGraphAnnot*>(item.get());
    // An assertion, not an expectation, as the lines below use the pointer.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Rect, (TRect{c.box.Left + c.offset.X, c.box.Top + c.offset.Y, c.box.Right + c.offset.X,
                                 c.box.Bottom + c.offset.Y}));
    EXPECT_EQ(copy->Param().Text, "Copy me");
    EXPECT_TRUE(copy->Selected());
    EXPECT_FALSE(a.Selected());
  }
  auto panel = panelBox(TRect{10, 10, 50, 50});
  EXPECT_EQ(panel->Clone(), nullptr);  // boxes without a graph have no copies
}

TEST_F(GraphAnnot, FreshBoxIsCentredTextInTheGraphColours) {
  auto g = makeGraph();
  g->Annotations.Add(std::make_unique<TGraphAnnot>(g.get()));
  g->RebuildBuffer();
  TGraphAnnot& a = *g->Annotations[0];
  const TRect p = g->Areas().Plot;
  EXPECT_EQ(a.Param().Text, "1");
  // The default size is a fifth of the plot, cut to whole pixels; the integer division here cuts
  // in the same way.
  EXPECT_EQ(a.Rect.Right - a.Rect.Left, (p.Right - p.Left + 1) / 5);
  EXPECT_EQ(a.Rect.Bottom - a.Rect.Top, (p.Bottom - p.Top + 1) / 5);

  QImage image(g->width(), g->height(), QImage::Format_RGB32);
  // A colour the box does not use, so a spot left unpainted does not pass for frame or fill.
  image.fill(Qt::green);
  {
    // The canvas ends with this scope, before the image is read.
    GraphCanvas canvas(image);
    a.PaintOnScreen(canvas, false);
  }
  const TRect& r = a.Rect;
  EXPECT_EQ(pixel(image, r.Left, r.Top + 10), g->GetLayoutColour(0));  // the frame
  // Just inside the frame near the corner, well away from the centred text.
  EXPECT_EQ(pixel(image, r.Left + 3, r.Top + 3), g->GetAreaPaint(1).Colour);
  // The text stands in the middle, dark on the light area.
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  // Counts dark pixels left and right of the middle column. Centred text gives similar numbers on
  // both sides; the margin allows for glyphs that are not symmetrical.
  int dark = 0, left = 0, right = 0;
  // Starts and ends inside the frame, which is dark itself and would be counted.
  for (int y = r.Top + 1; y < r.Bottom; ++y)
    for (int x = r.Left + 1; x < r.Right; ++x)
      if (qGray(image.pixel(x, y)) < 100) ++dark, (x < cx ? ++left : ++right);
  EXPECT_GT(dark, 5);
  EXPECT_LT(std::abs(left - right), dark / 2 + 3);
  (void)cy;
}

TEST_F(GraphAnnot, RenderingFillsFramesAndMarksTheSelection) {
  struct Case {
    const char* name;
    int32_t backMode, frameMode, shape;
    bool selected;
  };
  const Case cases[] = {
      {"own colours", abm_Own, afm_Own, ash_Rectangle, false},
      {"transparent", abm_Transparent, afm_Own, ash_Rectangle, false},
      {"transparent, selected", abm_Transparent, afm_Own, ash_Rectangle, true},
      {"no frame", abm_Own, afm_None, ash_Rectangle, false},
      {"ellipse", abm_Own, afm_Own, ash_Ellipse, false},
  };
  constexpr TColor under = 0x00FF00, back = 0xFFE0C0, frame = 0x0000C0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = panelBox(TRect{20, 20, 119, 79}, c.shape);
    // A blank leaves no glyph on the sampled pixels. UpdateView brings it into the view; the look
    // is set afterwards and takes effect through ApplyLayout.
    a->Param().Text = " ";
    a->UpdateView();
    a->Param().BackMode = c.backMode;
    a->Param().BackColor = back;
    a->Param().FrameMode = c.frameMode;
    a->Param().FrameColor = frame;
    // Without a graph the width is not scaled: the frame covers columns 20 and 21, and 21 is the
    // one sampled.
    a->Param().FrameWidth = 2;
    a->ApplyLayout();
    a->SetActive(c.selected);
    QImage image(200, 120, QImage::Format_RGB32);
    // The same green as under, so an unpainted pixel can be told from fill and frame.
    image.fill(QColor(0, 255, 0));
    {
      GraphCanvas canvas(image);
      a->PaintOnScreen(canvas, false);
    }
    // The left grip is centred near row 48 and would cover the frame at row 49, so a selected box
    // is sampled at row 40.
    const TColor inside = pixel(image, 70, 50), frameLeft = pixel(image, 21, c.selected ? 40 : 49), corner = pixel(image, 21, 21);
    EXPECT_EQ(inside, c.backMode == abm_Transparent ? under : back);
    EXPECT_EQ(frameLeft, c.frameMode == afm_None ? (c.backMode == abm_Transparent ? under : back) : frame);
    if (c.shape == ash_Ellipse) {
      EXPECT_EQ(corner, under);  // outside the ellipse nothing is drawn
    }
    const TRect s = a->SelectionRect();
    // The selection rectangle is (22, 22, 115, 75), so this is (68, 23), inside the top middle
    // grip. The frame is thinner than 3 pixels, and the grip contrasts with the fill.
    const TColor grip = pixel(image, (s.Left + s.Right) / 2, s.Top + 1);
    if (c.selected) {
      EXPECT_EQ(grip, ContrastTextColor(back));
    } else {
      EXPECT_NE(grip, ContrastTextColor(back));
    }
  }
  // Output painting leaves the selection marks out.
  auto a = panelBox(TRect{20, 20, 119, 79});
  a->Param().BackMode = abm_Own;
  a->Param().BackColor = clWhite;
  a->ApplyLayout();
  // The box is selected on purpose: output must leave out the marks even then.
  a->SetActive(true);
  QImage out(200, 120, QImage::Format_RGB32);
  out.fill(Qt::white);
  {
    GraphCanvas canvas(out);
    // Image positions are now box positions less (10, 5): the left edge at 20 is drawn in column
    // 10.
    canvas.SetWindowOrigin(10, 5);  // as pictures with an offset draw
    a->PaintForOutput(canvas);
  }
  const TRect s = a->SelectionRect();
  // Where the top grip would be, at (58, 18) in the image.
  EXPECT_EQ(pixel(out, (s.Left + s.Right) / 2 - 10, s.Top + 1 - 5), clWhite);
  // The frame mode is still the default, and without a graph that means black.
  EXPECT_EQ(pixel(out, a->Rect.Left - 10, 45), clBlack);  // the frame, shifted with the origin
}

TEST_F(GraphAnnot, GraphStreamKeepsItsAnnotations) {
  auto g = makeGraph();
  auto* a = g->Annotations.AddNew<TGraphAnnot>(g.get(), "Resonance");
  a->PosX = 0.4;
  a->PosY = 0.1;
  a->Param().Shape = ash_RoundRect;
  a->Param().StyleName = "Notes";
  // Writes the view's document back into the parameters, so that what is saved is complete and can
  // be compared below.
  a->UpdateView();
  g->Annotations.AddNew<TGraphAnnot>(g.get(), "Second");
  g->HideAnnots = true;
  TQStreamer s = TQStreamer::CreateInMemory();
  g->SaveToStream(s);
  s.Rewind();

  auto h = makeGraph();
  h->LoadFromStream(s, false);
  ASSERT_EQ(h->Annotations.Count(), 2);
  const TGraphAnnot& b = *h->Annotations[0];
  EXPECT_TRUE(b.Param().IsSame(a->Param()));
  // Reading a box fills its parameters but not its view, so the RTF, which comes from the view, is
  // asked for only after this.
  h->ResetView();
  EXPECT_EQ(b.Param().Text, "Resonance");
  const std::string rtf = b.SaveRTF();  // the rich-text form of copied boxes
  // A search limited to position 0: the text has to begin with the RTF header.
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
  EXPECT_NE(rtf.find("Resonance"), std::string::npos);
  EXPECT_DOUBLE_EQ(b.PosX, 0.4);
  EXPECT_DOUBLE_EQ(b.PosY, 0.1);
  EXPECT_EQ(h->Annotations[1]->Param().Text, "Second");
  EXPECT_TRUE(h->HideAnnots);
  EXPECT_TRUE(s.Warnings.empty());
  std::vector<void*> items;
  EXPECT_TRUE(h->GetItems(items));
  EXPECT_EQ(items.size(), 2u);

  // A count of boxes no graph holds is refused before any box is made; the graph keeps its own.
  TQStreamer big = TQStreamer::CreateInMemory();
  // The qualified call writes only the base class's part; the rest of the graph's data is put
  // together by hand below.
  g->TQGraph_Base::SaveToStream(big);
  big.WriteBlockBegin(MarkerBlockVersion);
  big.WriteInteger(0);
  g->ProcWin().SaveToStream(big);
  big.WriteInteger(MaxAnnotationsPerGraph + 1);
  // Bytes to stand behind the announced boxes, so that the refusal is due to the count and not to
  // a stream that ends early.
  big.WriteReserved((MaxAnnotationsPerGraph + 1) * 20);
  big.WriteBlockEnd();
  big.Rewind();
  EXPECT_THROW(h->LoadFromStream(big, false), Exception);
  // The two boxes loaded before must outlast the failed load.
  EXPECT_EQ(h->Annotations.Count(), 2);
}

// A stored box whose formatted text cannot be read shows its plain text, and the stream says so:
// bytes that are no document, and a good document stored under a damaged identifier.
TEST_F(GraphAnnot, UnreadableDocumentFallsBackWithAWarning) {
  // Its text differs from the boxes' plain text, so what a view shows tells which of the two was
  // used.
  TAnnotTextView formatted;
  formatted.SetPlainText("Formatted words");
  const std::vector<uint8_t> goodDocument = formatted.SaveDocument();
  struct Case {
    const char* Name;
    std::vector<uint8_t> Document;
    bool DamageIdentifier;
  } cases[] = {{"bytes that are no document", {'n', 'o', ' ', 'd', 'o', 'c'}, false},
               {"damaged identifier", goodDocument, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto g = makeGraph();
    auto* a = g->Annotations.AddNew<TGraphAnnot>(g.get(), "Plain words");
    // Set directly and without UpdateView, which would write the view's own document over these
    // bytes.
    a->Param().Document = c.Document;
    TQStreamer out = TQStreamer::CreateInMemory();
    g->SaveToStream(out);
    std::vector<uint8_t> bytes;
    // Gathers the stream's parts in one vector, so the stored bytes can be searched and changed.
    out.ForEachPart([&](const uint8_t* P, int64_t N) { bytes.insert(bytes.end(), P, P + N); });
    if (c.DamageIdentifier) {
      const std::string ident = AnnotDocumentIdent;
      auto at = std::search(bytes.begin(), bytes.end(), ident.begin(), ident.end());
      ASSERT_NE(at, bytes.end());
      // Replaces one character without changing the length, so all the rest of the stream still
      // reads normally.
      at[ident.size() - 1] = '9';  // "... 1.009"
    }
    TQStreamer s = TQStreamer::CreateInMemory(bytes);
    auto h = makeGraph();
    h->LoadFromStream(s, false);
    h->ResetView();
    ASSERT_EQ(h->Annotations.Count(), 1);
    EXPECT_EQ(h->Annotations[0]->View().PlainText(), "Plain words");
    // One warning for the box, not one per failed attempt, and it quotes the plain text so that
    // the user can find the box.
    ASSERT_EQ(s.Warnings.size(), 1u);
    EXPECT_NE(s.Warnings[0].find("Plain words"), std::string::npos) << s.Warnings[0];
  }
  // A document stored as written is read without a remark.
  auto g = makeGraph();
  g->Annotations.AddNew<TGraphAnnot>(g.get(), "Plain words")->Param().Document = goodDocument;
  TQStreamer s = TQStreamer::CreateInMemory();
  g->SaveToStream(s);
  s.Rewind();
  auto h = makeGraph();
  h->LoadFromStream(s, false);
  h->ResetView();
  // The document wins over the plain text when it can be read.
  EXPECT_EQ(h->Annotations[0]->View().PlainText(), "Formatted words");
  EXPECT_TRUE(s.Warnings.empty());
}

TEST_F(GraphAnnot, ListHelpersPutActiveBoxesFirst) {
  auto g = makeGraph();
  TObjList<TGraphAnnot> list;
  EXPECT_EQ(FirstActiveAnnotation(list), nullptr);
  TRect bounds;
  for (int i = 0; i < 4; ++i) {
    auto* a = list.AddNew<TGraphAnnot>(g.get(), std::to_string(i));
    // Neighbouring boxes overlap and each lies further right and down, so the union has a known
    // first and last corner.
    a->Rect = TRect{10 * i, 5 * i, 10 * i + 20, 5 * i + 20};
  }
  // With nothing active the last item is returned.
  EXPECT_EQ(FirstActiveAnnotation(list), list[3]);
  EXPECT_FALSE(ActiveAnnotationsBounds(list, bounds));
  list[1]->SetActive(true);
  list[3]->SetActive(true);
  EXPECT_TRUE(ActiveAnnotationsBounds(list, bounds));
  // Box 1 is (10, 5, 30, 25) and box 3 is (30, 15, 50, 35). Box 0 would pull the corner to (0, 0),
  // so this also shows that inactive boxes are left out.
  EXPECT_EQ(bounds, (TRect{10, 5, 50, 35}));
  SortActiveFirst(list);
  std::string order;
  for (TGraphAnnot* a : list) order += a->Param().Text;
  // Both groups keep their inner order: 1 before 3, then 0 before 2.
  EXPECT_EQ(order, "1302");
  std::vector<TGraphAnnot*> active;
  CollectActiveAnnotations(list, active);
  EXPECT_EQ(active.size(), 2u);
}

TEST_F(GraphAnnot, MouseMovesAndResizesBoxesOnTheGraph) {
  auto g = makeGraph();
  auto* a = g->Annotations.AddNew<TGraphAnnot>(g.get(), "Drag me");
  const TRect p = g->Areas().Plot;
  // Set before RebuildBuffer, which turns the fractions into the pixels read as start.
  a->PosX = 0.1;
  a->PosY = 0.1;
  g->RebuildBuffer();
  const TRect start = a->Rect;
  // The middle of the box, away from the grips, so that the press starts a move and not a resize.
  const TPoint body{(start.Left + start.Right) / 2, (start.Top + start.Bottom) / 2};

  // A press on the body selects the box; the drag moves it in steps of 4.
  g->MouseDown(Qt::LeftButton, false, false, body);
  EXPECT_EQ(g->MouseMode, TQGraph_Marker::mm_AnnotDrag);
  g->MouseMove(false, false, TPoint{body.X + 40, body.Y + 20});
  EXPECT_TRUE(a->Moving);
  g->EndMouseCapture(false);
  EXPECT_TRUE(a->Selected());
  EXPECT_FALSE(a->Moving);
  EXPECT_EQ(a->Rect.Right - a->Rect.Left, start.Right - start.Left);
  EXPECT_EQ(a->Rect.Left % 4, 0);
  EXPECT_EQ(a->Rect.Top % 4, 0);
  // Snapping shifts the corner by at most half a step of 4, hence the tolerance of 2.
  EXPECT_NEAR(a->Rect.Left - start.Left, 40, 2);
  EXPECT_NEAR(a->Rect.Top - start.Top, 20, 2);
  // The place is kept relative to the plot across layout passes.
  const TRect dropped = a->Rect;
  g->RebuildBuffer();
  // The snapped box must come back from its stored fractions to the very same pixels.
  EXPECT_EQ(a->Rect, dropped);

  // The selected box is resized at its bottom-right grip.
  const TRect moved = a->Rect;
  // The mouse aims at this rectangle because the grips are drawn on it, not on the box's own
  // edges.
  const TRect s = a->SelectionRect();
  g->MouseMove(false, false, TPoint{s.Right, s.Bottom});
  EXPECT_EQ(g->CursorCode, -8);
  g->MouseDown(Qt::LeftButton, false, false, TPoint{s.Right, s.Bottom});
  g->MouseMove(false, false, TPoint{s.Right + 30, s.Bottom + 10});
  g->EndMouseCapture(false);
  EXPECT_EQ(a->Rect.Left, moved.Left);
  // The pointer moved by 30 and 10; the looser limits leave room for snapping.
  EXPECT_GT(a->Rect.Right, moved.Right + 20);
  EXPECT_GT(a->Rect.Bottom, moved.Bottom + 5);

  // A click beside it deselects it; a rubber band around it selects it again.
  g->MouseDown(Qt::LeftButton, false, false, TPoint{p.Right - 2, p.Bottom - 2});
  g->EndMouseCapture(false);
  EXPECT_FALSE(a->Selected());
  // A band one pixel larger all round, so both corners of the box lie within it.
  EXPECT_TRUE(g->SelectInRect(TRect{a->Rect.Left - 1, a->Rect.Top - 1, a->Rect.Right + 1, a->Rect.Bottom + 1}));
  EXPECT_TRUE(a->Selected());
}
