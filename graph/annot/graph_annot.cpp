/*
 * Keeps a text box in two forms: fractions of the plot rectangle, which are saved, and whole
 * pixels in Rect, which are painted and dragged. A layout pass goes from fractions to pixels,
 * keeps the box in reach of the graph and stores the fractions back; a drag changes the pixels
 * first and then stores them the same way. Parameters and text view are a second pair: after
 * Param_ changes, the view must be loaded or laid out again. Changes set CacheDirty, and the next
 * screen paint renders the cached picture anew, while output is drawn directly, without selection
 * marks.
 */
#include "graph/annot/graph_annot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"
#include "curvedata/model/curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/ui/canvas.h"
#include "graph/annot/annot_text.h"
#include "graph/base/graph_layout.h"
#include "graph/base/qgraph_base.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/richtext/curve_links.h"

namespace kelo {

namespace {

// The cached picture is never larger than this on a side.
constexpr int64_t MaxPictureSide = 16384;

// Callers add in 64 bits and narrow here, so a far-off pointer or a huge fraction ends at the
// coordinate limit instead of overflowing.
int32_t sat(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, -kGraphCoordLimit, kGraphCoordLimit)); }
// Edges are inclusive, hence the 1: Left 10 and Right 109 give 100. An inverted rectangle gives
// zero or less, which callers test for.
int64_t widthOf(const TRect& R) { return int64_t(R.Right) - R.Left + 1; }
int64_t heightOf(const TRect& R) { return int64_t(R.Bottom) - R.Top + 1; }
// Nearest multiple of the snap step, halves away from zero.
int32_t snap(int64_t V) {
  const int64_t s = TGraphAnnot::SnapStep;
  // Integer division cuts towards zero, so negative values are mirrored first: 13 gives 15 / 4 = 3
  // and so 12, while -6 gives -(8 / 4) = -2 and so -8.
  const int64_t q = V >= 0 ? (V + s / 2) / s : -((-V + s / 2) / s);
  return sat(q * s);
}
// std::clamp hands a NaN straight through, so the finite test has to come first. An infinity also
// takes the fallback, not the nearer bound.
double clampFinite(double V, double Lo, double Hi, double Fallback) {
  return std::isfinite(V) ? std::clamp(V, Lo, Hi) : Fallback;
}

}  // namespace

// The view is filled at once, so it holds the text before any layout pass. FrameWidthPx starts
// unscaled; ApplyLayout later fits it to the graph's font size.
TGraphAnnot::TGraphAnnot(TQGraph_Base* Owner, const std::string& Name)
    : TGraphItemBase(gik_Annot, Owner), Param_(Name), View_(std::make_unique<TAnnotTextView>()) {
  FrameWidthPx = Param_.FrameWidth;
  Param_.LoadIntoView(*View_);
}

// Defined here because the header only forward-declares TAnnotTextView, and the unique_ptr needs
// the complete type to delete it.
TGraphAnnot::~TGraphAnnot() = default;

// ====================================================================== item operations

void TGraphAnnot::SetActive(bool Flag) {
  TGraphItemBase::SetActive(Flag);
  // The grips are part of the cached picture, so a change of selection makes it stale.
  CacheDirty = true;
}

// Rect is not written: the pixels follow from the fractions on the next layout pass. The order of
// the fields must stay the one LoadFromStream reads.
void TGraphAnnot::SaveToStream(TQStreamer& Streamer) const {
  Streamer.WriteBlockBegin(AnnotBlockVersion);
  Streamer.WriteDouble(PosX);
  Streamer.WriteDouble(PosY);
  Param_.SaveToStream(Streamer);
  Streamer.WriteReserved(4);
  Streamer.WriteBlockEnd();
}

void TGraphAnnot::LoadFromStream(TQStreamer& Streamer) {
  // Everything is read into locals and committed at the end, so an exception from the streamer
  // leaves the box as it was. A stored document is tried in a throwaway view, only to decide on
  // the warning. View_ and Rect are not touched: call UpdateView and lay the box out afterwards.
  double x = PosX, y = PosY;
  TAnnotParamClass p = Param_;
  Streamer.ReadBlockBegin(AnnotBlockVersion);
  Streamer.ReadDouble(x, 1);
  Streamer.ReadDouble(y, 1);
  bool dropped = false;
  if (Streamer.IsBlockVersionInRange(1, 0)) p.LoadFromStream(Streamer, &dropped);
  Streamer.SkipReserved(4, 2);
  Streamer.ReadBlockEnd();
  // An unreadable formatted text (or one stored under another identifier) falls
  // back to the stored plain text: say so.
  if (dropped || (!p.Document.empty() && !TAnnotTextView().LoadDocument(p.Document)))
    Streamer.AddWarning("Annotation \"" + p.Text + "\": its formatted text could not be read; the plain text is shown.");
  // The stream may hold any bit pattern; a NaN or infinity becomes 0, other values are held to the
  // range that StorePosition keeps too.
  PosX = clampFinite(x, -10.0, 10.0, 0.0);
  PosY = clampFinite(y, -10.0, 10.0, 0.0);
  Param_ = std::move(p);
  CacheDirty = true;
}

void TGraphAnnot::UpdateView() {
  Param_.LoadIntoView(*View_);
  // Curve legends in the text follow the curves, whose stamps change when a project is loaded.
  // Both value axes' curves: links to curves of the right axis are kept as well.
  if (Owner() != nullptr && Owner()->IsCurveGraph()) {
    std::vector<TCurveDataBase*> curves;
    Owner()->GetCurveList(curves);
    // Translates the identifier a curve had when it was stored into the one it has now. The first
    // curve with a matching StoredId wins; without one the callback returns nullopt.
    RebindCurveLinks(View_->Document(), [&curves](int64_t Stored) -> std::optional<int64_t> {
      for (const TCurveDataBase* c : curves)
        if (c != nullptr && c->StoredId == Stored) return c->Id;
      return std::nullopt;
    });
  }
  // The rebound document goes back into Param_, as SetParams and TakeStyleLook later reload the
  // view from there and would otherwise bring back the old links.
  Param_.SaveFromView(*View_);
  CacheDirty = true;
}

// Yields null for a box without a graph. Although const, it deselects this box, so that only the
// copy is left selected of the two.
std::unique_ptr<TGraphItemBase> TGraphAnnot::Clone() const {
  if (Owner() == nullptr) return nullptr;
  const TRect r = referenceRect();
  // The copy steps right unless its left edge would pass the plot's right edge. With the plot
  // ending at 400, Left 398 gives 400 < 402 and a step of -4, while Left 396 still gives +4. The
  // vertical step works alike.
  const int32_t dx = r.Right < int64_t(Rect.Left) + CloneOffset ? -CloneOffset : CloneOffset;
  const int32_t dy = r.Bottom < int64_t(Rect.Top) + CloneOffset ? -CloneOffset : CloneOffset;
  auto copy = std::make_unique<TGraphAnnot>(Owner());
  {
    // Copying through the stream carries over just what a saved graph would keep, so a field
    // missing from SaveToStream is missing from copies as well.
    TQStreamer s = TQStreamer::CreateInMemory();
    SaveToStream(s);
    s.Rewind();
    copy->LoadFromStream(s);
  }
  // Needed because LoadFromStream fills only the parameters, not the view.
  copy->UpdateView();
  // The stream holds no pixels, so the shifted box is set here. KeepInside may still move it; the
  // fractions are stored only after that, or the next layout pass would put the copy elsewhere.
  copy->Rect = TRect{sat(int64_t(Rect.Left) + dx), sat(int64_t(Rect.Top) + dy), sat(int64_t(Rect.Right) + dx),
                     sat(int64_t(Rect.Bottom) + dy)};
  copy->KeepInside();
  copy->StorePosition();
  copy->StoreSize();
  copy->ApplyLayout();
  // The copy takes over the selection.
  const_cast<TGraphAnnot*>(this)->SetActive(false);
  copy->SetActive(true);
  return copy;
}

TRect TGraphAnnot::SelectionRect() const {
  // Half a grip is 2 pixels, so a box of (100, 100, 199, 149) gives (102, 102, 195, 145). render()
  // insets its marks by the same amounts; change both together, or the grips are hit beside where
  // they are drawn.
  constexpr int32_t h = GripSize / 2;
  return TRect{sat(int64_t(Rect.Left) + h), sat(int64_t(Rect.Top) + h), sat(int64_t(Rect.Right) - h - 2),
               sat(int64_t(Rect.Bottom) - h - 2)};
}

bool TGraphAnnot::HitTest(const TPoint& Point) const {
  int32_t part = 0;
  // HitPart is written only on a hit and keeps its former value on a miss. BeginDrag reads it to
  // choose the grip, so the hit test has to come first.
  if (!HitHandle(Point, SelectionRect(), GripSize, part)) return false;
  HitPart = part;
  return true;
}

// ====================================================================== placing

TRect TGraphAnnot::referenceRect() const { return Owner() != nullptr ? Owner()->Areas().Plot : PanelRect_; }

// Bounds KeepInside, whereas referenceRect() scales the fractions. On a graph the two may differ,
// on a panel they are the same rectangle.
TRect TGraphAnnot::outerRect() const { return Owner() != nullptr ? Owner()->Areas().Outer : PanelRect_; }

void TGraphAnnot::Relayout() {
  // The order matters: sizes are made valid before pixels are taken from them, and the fractions
  // are stored after KeepInside, so that they describe the corrected box and a second pass changes
  // nothing.
  ClampSize();
  PlaceFromRelative();
  KeepInside();
  StorePosition();
  StoreSize();
  ApplyLayout();
}

void TGraphAnnot::ClampSize() {
  for (double* v : {&Param_.RelWidth, &Param_.RelHeight}) {
    *v = clampFinite(*v, 0.0, 1.0, 0.2);
    // Nearly full sizes become full: 0.96 turns into 1.0, and so does 1.7 through the clamp above.
    // A NaN has become 0.2 by then.
    if (*v >= 0.95) *v = 1.0;
  }
}

void TGraphAnnot::PlaceFromRelative() {
  const TRect r = referenceRect();
  const double w = double(widthOf(r)), h = double(heightOf(r));
  // The clamp keeps the conversion to int64_t defined for extreme products. A plot starting at 3
  // and 397 wide puts PosX 0.25 at 99.25, rounded to 99, so Left is 102.
  Rect.Left = sat(int64_t(r.Left) + int64_t(std::nearbyint(std::clamp(w * PosX, -1e12, 1e12))));
  Rect.Top = sat(int64_t(r.Top) + int64_t(std::nearbyint(std::clamp(h * PosY, -1e12, 1e12))));
  // A hair over the product: a size stored from whole pixels comes back to them.
  Rect.Right = sat(int64_t(Rect.Left) + int64_t(std::floor(std::clamp(w * Param_.RelWidth, -1e12, 1e12) + 1e-9)));
  Rect.Bottom = sat(int64_t(Rect.Top) + int64_t(std::floor(std::clamp(h * Param_.RelHeight, -1e12, 1e12) + 1e-9)));
  fixEmpty();
  applySquare();
}

// Inverted edges collapse onto Left or Top, which leaves one pixel, as edges are inclusive.
void TGraphAnnot::fixEmpty() {
  if (Rect.Right < Rect.Left) Rect.Right = Rect.Left;
  if (Rect.Bottom < Rect.Top) Rect.Bottom = Rect.Top;
}

void TGraphAnnot::applySquare() {
  // The height follows the width, so a circular box ignores its own relative height when placed.
  if (Param_.IsCircular()) Rect.Bottom = sat(int64_t(Rect.Top) + Rect.Right - Rect.Left);
}

void TGraphAnnot::KeepInside() {
  const TRect o = outerRect();
  // Size comes first: a box may exceed the outer rectangle by 10 pixels. One from -20 to 500 is
  // 521 wide; on a width of 400 that is 111 too many, so Right becomes 389.
  const int64_t ew = widthOf(Rect) - widthOf(o) - KeepInsideMargin;
  if (ew > 0) Rect.Right = sat(Rect.Right - ew);
  const int64_t eh = heightOf(Rect) - heightOf(o) - KeepInsideMargin;
  if (eh > 0) Rect.Bottom = sat(Rect.Bottom - eh);
  auto shiftX = [&](int64_t d) { Rect.Left = sat(Rect.Left + d), Rect.Right = sat(Rect.Right + d); };
  auto shiftY = [&](int64_t d) { Rect.Top = sat(Rect.Top + d), Rect.Bottom = sat(Rect.Bottom + d); };
  // Only a box wholly outside is moved, and just far enough to overlap by 10 pixels; one that
  // sticks out partly stays where the user put it. With o.Right 399, Left 600 becomes 389.
  if (Rect.Left >= o.Right)
    shiftX(int64_t(o.Right) - KeepInsideMargin - Rect.Left);
  else if (Rect.Right <= o.Left)
    shiftX(int64_t(o.Left) + KeepInsideMargin - Rect.Right);
  if (Rect.Top >= o.Bottom)
    shiftY(int64_t(o.Bottom) - KeepInsideMargin - Rect.Top);
  else if (Rect.Bottom <= o.Top)
    shiftY(int64_t(o.Top) + KeepInsideMargin - Rect.Bottom);
  fixEmpty();
  // A cut in width changes the side of a circular box, so its height is taken again at the end.
  applySquare();
}

void TGraphAnnot::StorePosition() {
  const TRect r = referenceRect();
  const int64_t w = widthOf(r), h = heightOf(r);
  // A plot without extent would divide by zero; a fixed tenth stands in for the fraction.
  PosX = w <= 0 ? 0.1 : std::clamp(double(int64_t(Rect.Left) - r.Left) / double(w), -10.0, 10.0);
  PosY = h <= 0 ? 0.1 : std::clamp(double(int64_t(Rect.Top) - r.Top) / double(h), -10.0, 10.0);
}

// The span between the edges is stored: PlaceFromRelative adds it back to the
// left edge, so a layout pass gives the same box again rather than one pixel more.
void TGraphAnnot::StoreSize() {
  const TRect r = referenceRect();
  const int64_t w = widthOf(r), h = heightOf(r);
  // May exceed 1, as KeepInside measures against the outer rectangle plus a margin, not the plot.
  // ClampSize brings it back to 1 on the next layout pass.
  Param_.RelWidth = w <= 0 ? 0.1 : std::clamp(double(int64_t(Rect.Right) - Rect.Left) / double(w), 0.0, 10.0);
  Param_.RelHeight = h <= 0 ? 0.1 : std::clamp(double(int64_t(Rect.Bottom) - Rect.Top) / double(h), 0.0, 10.0);
}

void TGraphAnnot::updateFrameWidth() {
  // Without a frame FrameWidthPx keeps its last value.
  if (!Param_.HasFrame()) return;
  const int64_t fw = std::clamp<int64_t>(Param_.FrameWidth, 0, 1000);
  const TQGraph_Base* g = Owner();
  if (g != nullptr) {
    const int64_t nominal = g->Layout().Fonts.FontSize;
    // The frame grows with the graph's text: a width of 3 at a nominal font size of 10 becomes 6
    // pixels when the current size is 20.
    FrameWidthPx = nominal > 0 ? static_cast<int32_t>(std::nearbyint(double(g->GetFontSize(0)) * double(fw) / double(nominal)))
                               : static_cast<int32_t>(fw);
  } else {
    FrameWidthPx = static_cast<int32_t>(fw);
  }
}

int32_t TGraphAnnot::viewMargin() const {
  // The text keeps clear of the grips even on a frameless box, and of a frame wider than a grip.
  return Param_.HasFrame() ? std::max(GripSize, FrameWidthPx) : GripSize;
}

// Refreshes frame width and view but leaves Rect alone; new relative sizes need PlaceFromRelative
// or Relayout before it.
void TGraphAnnot::ApplyLayout() {
  CacheDirty = true;
  updateFrameWidth();
  Param_.ApplyToView(*View_, Owner(), false);
}

void TGraphAnnot::SetRelativeSize(double Width, double Height) {
  Param_.RelWidth = Width;
  Param_.RelHeight = Height;
  // Neither KeepInside nor StoreSize runs here, so GetRelativeSize returns the clamped request
  // itself, not a value rounded to pixels.
  ClampSize();
  PlaceFromRelative();
  ApplyLayout();
}

void TGraphAnnot::GetRelativeSize(double& Width, double& Height) const {
  Width = Param_.RelWidth;
  Height = Param_.RelHeight;
}

void TGraphAnnot::Cascade(int32_t N) {
  const TRect r = referenceRect();
  const int64_t w = widthOf(r), h = heightOf(r);
  const int64_t a = Owner() != nullptr ? std::max<int64_t>(1, Owner()->GetFontHeight(fg_AxisLegends)) : 10;
  // A plot narrower than two font heights has no room to step through: the first place is taken.
  auto step = [&](int64_t extent) {
    const int64_t room = extent - 2 * a;
    // The steps wrap round before the far edge: with an extent of 400 and a step of 10 the room is
    // 380, so N = 3 gives 30, N = 40 gives 20, and N = 38 gives 0, raised to 10.
    return room > 0 ? std::max(a, (int64_t(std::max(N, 0)) * a) % room) : a;
  };
  // MoveOrResize reads both; leftovers of an earlier drag would shift the place or resize the box.
  DragOffset = TPoint{};
  DragMode = 0;
  // A move keeps the box's current size: a fresh box has none yet, so it takes its stored one first.
  ClampSize();
  PlaceFromRelative();
  MoveOrResize(TPoint{sat(int64_t(r.Left) + step(w)), sat(int64_t(r.Top) + step(h))});
}

// ====================================================================== dragging

void TGraphAnnot::BeginDrag(const TPoint& Pointer, bool Resize) {
  // The distance from the pointer to the dragged point is kept throughout the drag, so the box
  // does not jump to the pointer. A move measures from the top-left corner.
  if (HitPart == ahp_Body || !Resize) {
    DragOffset = TPoint{sat(int64_t(Pointer.X) - Rect.Left), sat(int64_t(Pointer.Y) - Rect.Top)};
    DragMode = 0;
    return;
  }
  // The anchors lie on Rect, while the grips are drawn a little further in; DragOffset takes up
  // the difference.
  const auto anchors = EightHandlePoints(Rect);
  // Guards the array index: a HitPart outside 1..8 is forced to the nearest grip.
  const int32_t part = std::clamp(HitPart, 1, 8);
  const TPoint anchor = anchors[static_cast<size_t>(part - 1)];
  DragOffset = TPoint{sat(int64_t(Pointer.X) - anchor.X), sat(int64_t(Pointer.Y) - anchor.Y)};
  DragMode = part;
}

void TGraphAnnot::BeginMove() {
  Moving = true;
  ApplyLayout();
}

void TGraphAnnot::EndMove() {
  // The drag state is cleared even if BeginMove was never called; the picture is marked stale only
  // after a real move.
  DragOffset = TPoint{};
  DragMode = 0;
  if (Moving) {
    CacheDirty = true;
    Moving = false;
  }
}

void TGraphAnnot::MoveOrResize(const TPoint& Pointer) {
  // The dragged point is snapped, not the distance moved, so edges land on multiples of 4 wherever
  // the box started.
  const int64_t px = snap(int64_t(Pointer.X) - DragOffset.X), py = snap(int64_t(Pointer.Y) - DragOffset.Y);
  const TRect old = Rect;
  const int64_t oldW = std::max<int64_t>(1, widthOf(old)), oldH = std::max<int64_t>(1, heightOf(old));
  if (DragMode == 0) {
    // Both edges come from the snapped corner and the old size, so a move never changes the size:
    // 10..109 moved to 13 becomes 12..111.
    Rect = TRect{sat(px), sat(py), sat(px + oldW - 1), sat(py + oldH - 1)};
  } else {
    const int32_t part = DragMode;
    const int32_t x = sat(px), y = sat(py);
    switch (part) {
      case ahp_TopLeft: Rect.Left = x, Rect.Top = y; break;
      case ahp_Top: Rect.Top = y; break;
      case ahp_TopRight: Rect.Right = x, Rect.Top = y; break;
      case ahp_Right: Rect.Right = x; break;
      case ahp_BottomRight: Rect.Right = x, Rect.Bottom = y; break;
      case ahp_Bottom: Rect.Bottom = y; break;
      case ahp_BottomLeft: Rect.Left = x, Rect.Bottom = y; break;
      case ahp_Left: Rect.Left = x; break;
      default: break;
    }
    if (Param_.IsCircular()) {
      if (part == ahp_Top || part == ahp_Bottom) {
        // A side grip sets one dimension, and the other follows it with the left or top edge held.
        Rect.Right = sat(int64_t(Rect.Left) + heightOf(Rect) - 1);
      } else if (part == ahp_Right || part == ahp_Left) {
        Rect.Bottom = sat(int64_t(Rect.Top) + widthOf(Rect) - 1);
      } else {
        // Corners keep the aspect: the coordinate that moved less follows the other.
        const double aspect = double(oldH) / double(oldW);
        const int64_t w2 = widthOf(Rect), h2 = heightOf(Rect);
        if (w2 > 0 && h2 > 0) {
          // Compares the new proportions with the old to see which side leads. An 80 x 80 box
          // pulled to 141 x 101 has 0.72 < 1, so the width leads and the height becomes 141.
          const bool byHeight = double(h2) / double(w2) > aspect;
          const int64_t nw = int64_t(std::nearbyint(double(h2) / aspect));
          const int64_t nh = int64_t(std::nearbyint(double(w2) * aspect));
          // The corner opposite the grip stays put; only an edge that meets the grip is adjusted.
          switch (part) {
            case ahp_TopLeft:
              byHeight ? void(Rect.Left = sat(Rect.Right - nw + 1)) : void(Rect.Top = sat(Rect.Bottom - nh + 1));
              break;
            case ahp_TopRight:
              byHeight ? void(Rect.Right = sat(Rect.Left + nw - 1)) : void(Rect.Top = sat(Rect.Bottom - nh + 1));
              break;
            case ahp_BottomRight:
              byHeight ? void(Rect.Right = sat(Rect.Left + nw - 1)) : void(Rect.Bottom = sat(Rect.Top + nh - 1));
              break;
            case ahp_BottomLeft:
              byHeight ? void(Rect.Left = sat(Rect.Right - nw + 1)) : void(Rect.Bottom = sat(Rect.Top + nh - 1));
              break;
            default: break;
          }
        }
      }
    }
    // Also catches edges dragged past each other, where the width is negative. The limit is set
    // from the old box's opposite edge: with Left 100, a right edge pulled to 92 ends at 120.
    if (widthOf(Rect) < MinSide) {
      if (part == ahp_TopRight || part == ahp_Right || part == ahp_BottomRight)
        Rect.Right = sat(int64_t(old.Left) + MinSide);
      else
        Rect.Left = sat(int64_t(old.Right) - MinSide);
    }
    if (heightOf(Rect) < MinSide) {
      if (part == ahp_BottomRight || part == ahp_Bottom || part == ahp_BottomLeft)
        Rect.Bottom = sat(int64_t(old.Top) + MinSide);
      else
        Rect.Top = sat(int64_t(old.Bottom) - MinSide);
    }
  }
  // Fractions are stored after the box is back in reach, otherwise the next layout pass would undo
  // the correction.
  KeepInside();
  StorePosition();
  StoreSize();
  ApplyLayout();
}

bool TGraphAnnot::IsInRect(const TRect& R) const {
  // Two opposite corners are enough, as both rectangles are parallel to the axes.
  return PointInRect(R, TPoint{Rect.Left, Rect.Top}) && PointInRect(R, TPoint{Rect.Right, Rect.Bottom});
}

// ====================================================================== painting

TColor TGraphAnnot::FrameColour() const {
  if (Param_.FrameMode == afm_Own) return Param_.FrameColor;
  return Owner() != nullptr ? Owner()->GetLayoutColour(0) : clBlack;
}

// Rect is not recomputed: when the relative size differs, a layout pass must follow.
void TGraphAnnot::SetParams(const TAnnotParamClass& Params) {
  Param_.Assign(Params);
  Param_.LoadIntoView(*View_);
  ApplyLayout();
}

void TGraphAnnot::TakeStyleLook(const TAnnotParamClass& Style, const std::string& StyleName) {
  TAnnotParamClass P;
  P.Assign(Style);
  P.Text = Param_.Text;
  P.Document = Param_.Document;
  P.RelWidth = Param_.RelWidth;
  P.RelHeight = Param_.RelHeight;
  P.StyleName = StyleName;
  SetParams(P);
}

std::string TGraphAnnot::SaveRTF() const { return View_->SaveRTF(); }

void TGraphAnnot::render(QPainter& Painter, bool Selection) {
  const int64_t w = std::min(widthOf(Rect), MaxPictureSide), h = std::min(heightOf(Rect), MaxPictureSide);
  if (w <= 0 || h <= 0) return;
  const TRect local{0, 0, static_cast<int32_t>(w - 1), static_cast<int32_t>(h - 1)};
  // A pen is centred on its line, so the outline is moved in by half its width to stay within the
  // picture: width 2 on a box of 100 runs from 1 to 98.
  const int32_t d = std::clamp(FrameWidthPx, 0, 1000) / 2;
  const TRect frame{d, d, static_cast<int32_t>(w - 1 - d), static_cast<int32_t>(h - 1 - d)};
  const TColor back = BackgroundColour();
  // A frame wider than the box leaves no interior, and the fill is skipped.
  if (!Param_.IsTransparent() && frame.Right >= frame.Left && frame.Bottom >= frame.Top)
    FillShape(Painter, back, frame, Param_.Shape);
  // Curve legends in the text are drawn by the graph that shows the box.
  const TCurveLinkHost* host = Owner() != nullptr ? Owner()->GetCurveLinkHost() : nullptr;
  if (CurveLinkHost(View_->Document()) != host) SetCurveLinkHost(View_->Document(), host);
  View_->Paint(Painter, local, viewMargin());
  if (Param_.HasFrame() && FrameWidthPx > 0) {
    Painter.save();
    QPen pen(ToQColor(FrameColour()));
    pen.setWidth(FrameWidthPx);
    pen.setJoinStyle(Qt::MiterJoin);
    Painter.setPen(pen);
    DrawOutlineShape(Painter, frame, Param_.Shape);
    Painter.restore();
  }
  if (!Selection || !IsActive()) return;
  const TRect s{GripSize / 2, GripSize / 2, static_cast<int32_t>(w - 1 - GripSize / 2 - 2),
                static_cast<int32_t>(h - 1 - GripSize / 2 - 2)};
  // A rectangular frame of 3 pixels or more lies under the grips, so their colour has to contrast
  // with the frame and not with the fill.
  const bool wideRectFrame = Param_.HasFrame() && Param_.Shape == ash_Rectangle && FrameWidthPx >= 3;
  const TColor mark = ContrastTextColor(wideRectFrame ? FrameColour() : back);
  DrawEightHandles(Painter, s, GripSize, mark);
  Painter.save();
  Painter.setPen(QPen(ToQColor(mark), 0));
  Painter.setBrush(Qt::NoBrush);
  // drawRect with a pen reaches one pixel further right and down than the QRect; the adjustment
  // brings the line back onto s.
  Painter.drawRect(QRect(s.Left, s.Top, s.Right - s.Left + 1, s.Bottom - s.Top + 1).adjusted(0, 0, -1, -1));
  Painter.restore();
}

void TGraphAnnot::renderPicture() {
  const int64_t w = std::min(widthOf(Rect), MaxPictureSide), h = std::min(heightOf(Rect), MaxPictureSide);
  if (w <= 0 || h <= 0) {
    // An empty box drops the old picture, and PaintOnScreen then draws nothing.
    Picture_ = QImage();
    return;
  }
  Picture_ = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
  // What the shape leaves uncovered, such as the corners round an ellipse, must let the graph show
  // through.
  Picture_.fill(Qt::transparent);
  QPainter p(&Picture_);
  render(p, true);
}

void TGraphAnnot::PaintOnScreen(GraphCanvas& Canvas, bool Hidden) {
  // Returns before the cache is touched, so a change made while hidden is still rendered once the
  // box is shown.
  if (Hidden) return;
  if (Moving || CacheDirty) {
    renderPicture();
    // While the box is dragged every paint renders it afresh.
    CacheDirty = Moving;
  }
  if (!Picture_.isNull()) Canvas.Draw(Rect.Left, Rect.Top, Picture_);
}

void TGraphAnnot::PaintForOutput(GraphCanvas& Canvas) {
  if (QPainter* p = Canvas.Painter()) {
    // Drawn straight on the output (whose painter already maps the canvas'
    // origin), so that vector pictures keep the text as text.
    p->save();
    p->translate(Rect.Left, Rect.Top);
    render(*p, false);
    p->restore();
  }
  // Screen and output share one view, so the next screen paint renders the box afresh.
  CacheDirty = true;
}

// ====================================================================== lists

TGraphAnnot* FirstActiveAnnotation(const TObjList<TGraphAnnot>& List) {
  for (TGraphAnnot* a : List)
    if (a->IsActive()) return a;
  return List.Empty() ? nullptr : List.Last();
}

void CollectActiveAnnotations(const TObjList<TGraphAnnot>& List, std::vector<TGraphAnnot*>& Out) {
  // Appends to Out without clearing it.
  for (TGraphAnnot* a : List)
    if (a->IsActive()) Out.push_back(a);
}

bool ActiveAnnotationsBounds(const TObjList<TGraphAnnot>& List, TRect& Bounds) {
  bool any = false;
  for (const TGraphAnnot* a : List) {
    if (!a->IsActive()) continue;
    // The first active box replaces whatever the caller passed in; with none active, Bounds stays
    // untouched.
    if (!any) {
      Bounds = a->Rect;
    } else {
      Bounds.Left = std::min(Bounds.Left, a->Rect.Left);
      Bounds.Top = std::min(Bounds.Top, a->Rect.Top);
      Bounds.Right = std::max(Bounds.Right, a->Rect.Right);
      Bounds.Bottom = std::max(Bounds.Bottom, a->Rect.Bottom);
    }
    any = true;
  }
  return any;
}

void SortActiveFirst(TObjList<TGraphAnnot>& List) {
  if (List.Count() < 2) return;
  // next never exceeds i, so an active item only moves forward and the inactive ones shift back by
  // one. With 1 and 3 active, 0123 becomes 1023 and then 1302.
  int32_t next = 0;
  for (int32_t i = 0; i < List.Count(); ++i)
    if (List[i]->IsActive()) List.Move(i, next++);
}

}  // namespace kelo
