/*
 * Puts markers, annotations and a process window on top of the base graph and ties them to its
 * scales, grid, streams and drawing. Values become pixels and back through two local helpers that
 * report failure as false, so one unmappable position does not stop the rest. UpdateMarkers
 * refreshes positions first and then the texts in HintBox, which DrawHint paints later. A loaded
 * marker block is collected in separate objects and taken over at the end.
 */
#include "graph/marker/qgraph_marker.h"

#include "graph/style/style_manager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "graph/drawing/graph_draw.h"
#include "graph/marker/marker_readout.h"
#include "graph/marker/proc_win.h"
#include "graph/style/style_manager.h"

namespace kelo {

namespace {

// Markers map as the curves do, so that a marker sits on the curve points.
constexpr double MarkerLinLogStretch = 0.1;

// Maps a value to a pixel of the range Lo to Hi. Exceptions, results that are not finite and
// positions beyond 1e9 count as failure, and Pixel is then left untouched.
bool valueToPixel(int32_t Scale, int32_t Orientation, const TRange& Range, double Lig, int32_t Lo, int32_t Hi,
                  double V, int32_t& Pixel) {
  try {
    const double p =
        ScaleValueToPos(Scale, Orientation, Range, MarkerLinLogStretch, Lig, TRange{double(Lo), double(Hi)}, V);
    if (!std::isfinite(p) || std::fabs(p) > 1e9) return false;
    // Limited while still a double, so the cast cannot overflow; a position far off screen turns
    // into the largest allowed coordinate.
    Pixel = static_cast<int32_t>(std::clamp(std::nearbyint(p), double(-MaxPixelCoord), double(MaxPixelCoord)));
    return true;
  } catch (...) {
    return false;
  }
}

// The inverse of valueToPixel. V is written after the finite test, so a caller's previous value
// survives a failure.
bool pixelToValue(int32_t Scale, int32_t Orientation, const TRange& Range, double Lig, int32_t Lo, int32_t Hi,
                  int32_t Pixel, double& V) {
  try {
    const double v =
        ScalePosToValue(Scale, Orientation, TRange{double(Lo), double(Hi)}, MarkerLinLogStretch, Lig, Range, Pixel);
    if (!std::isfinite(v)) return false;
    V = v;
    return true;
  } catch (...) {
    return false;
  }
}

TRect inflated(const TRect& R, int32_t By) { return TRect{R.Left - By, R.Top - By, R.Right + By, R.Bottom + By}; }

}  // namespace

TQGraph_Marker::TQGraph_Marker(QWidget* Parent)
    : TQGraph_Base(Parent), ProcWin_(std::make_unique<TGraphProcWin>(*this)) {
  // Without a global style manager the name keeps its default; the constructor does not depend on
  // one being installed.
  if (const TStyleManager* manager = GlobalStyleManager()) AnnotStyleName = manager->FirstNameOfKind(gst_Annot);
}

TQGraph_Marker::~TQGraph_Marker() {
  // A border line parented to this widget is deleted by Qt together with its parent, so deleting
  // it by hand is left to the case of another parent.
  if (BorderLine_ != nullptr && BorderLine_->parent() != this) delete BorderLine_.data();
  // The items and the process window refer back to this graph, so they go while the graph is still
  // whole, before the member and base destructors run.
  Markers.Clear();
  ProcWin_.reset();
  Annotations.Clear();
}

// ====================================================================== items

TGraphMarkerLine* TQGraph_Marker::CreateMarker(int32_t TypeCode, const TMarkerPosRec& Pos) {
  // The new marker gets its position before it enters the list and goes to the front, which makes
  // index 0 the newest. Markers owns it; the returned pointer is valid as long as the marker stays
  // in the list.
  std::unique_ptr<TGraphMarkerLine> m = CreateMarkerOfType(TypeCode, this);
  m->SetPosition(Pos);
  TGraphMarkerLine* raw = m.get();
  Markers.Insert(0, std::move(m));
  return raw;
}

// The result -1 separates a graph without annotations from one where none is selected. Hidden
// annotations count as not selected, whatever their own state. CountSelectedMarkers follows the
// same scheme.
int32_t TQGraph_Marker::CountSelectedAnnotations() const {
  if (Annotations.Empty()) return -1;
  if (HideAnnots) return 0;
  return static_cast<int32_t>(std::count_if(Annotations.begin(), Annotations.end(),
                                            [](const TGraphItemBase* a) { return a->IsActive(); }));
}

int32_t TQGraph_Marker::CountSelectedMarkers() const {
  if (Markers.Empty()) return -1;
  if (HideMarkers) return 0;
  return static_cast<int32_t>(
      std::count_if(Markers.begin(), Markers.end(), [](const TGraphMarkerLine* m) { return m->IsActive(); }));
}

bool TQGraph_Marker::HasVisibleItems() const {
  return (!HideAnnots && !Annotations.Empty()) || (!HideMarkers && !Markers.Empty());
}

bool TQGraph_Marker::HasSingleSelectedMarker() const {
  return std::count_if(Markers.begin(), Markers.end(), [](const TGraphMarkerLine* m) { return m->IsActive(); }) == 1;
}

int32_t TQGraph_Marker::CountMarkersOfType(int32_t TypeCode) const {
  return static_cast<int32_t>(std::count_if(Markers.begin(), Markers.end(),
                                            [TypeCode](const TGraphMarkerLine* m) { return m->TypeCode == TypeCode; }));
}

// Prefers the one active marker and otherwise takes the sole marker of the graph, active or not.
// Two active markers, or several with none active, are ambiguous and give nullptr.
TGraphMarkerLine* TQGraph_Marker::GetSingleMarker() const {
  TGraphMarkerLine* active = nullptr;
  int32_t count = 0;
  for (TGraphMarkerLine* m : Markers)
    if (m->IsActive()) {
      active = m;
      ++count;
    }
  if (count == 1) return active;
  if (Markers.Count() == 1) return Markers[0];
  return nullptr;
}

bool TQGraph_Marker::GetSelectedMarkerPos(TMarkerPosRec& Pos) const {
  TGraphMarkerLine* m = GetSingleMarker();
  if (m == nullptr) return false;
  m->GetPosition(Pos);
  return true;
}

// Appends to List without clearing it, so a caller who wants these markers alone must pass an
// empty one.
void TQGraph_Marker::GetLevelMarkers(std::vector<TGraphMarkerLine*>& List) const {
  for (TGraphMarkerLine* m : Markers)
    if (m->TypeCode == mtc_LevelLegend) List.push_back(m);
}

// Starts from the visible x range and replaces an end for which the process window has a limit: a
// range of 0 to 10 with a lower limit of 2 becomes 2 to 10. Range is filled in even when the
// result is false, which happens if it does not suit the scale, so the result has to be tested.
bool TQGraph_Marker::GetProcessRange(TRange& Range) {
  Range = GetXRange();
  double x = 0.0;
  if (ProcWin_->GetLowerLimit(x)) Range.Min = x;
  if (ProcWin_->GetUpperLimit(x)) Range.Max = x;
  return IsRangeValidForScale(Range, GetXScaleType());
}

void TQGraph_Marker::LockProcWin() { ProcWin_->ImageMode = true; }

void TQGraph_Marker::UnlockProcWin() { ProcWin_->ImageMode = false; }

// ====================================================================== mapping

bool TQGraph_Marker::XToPixel(double V, int32_t& X) const {
  const TRect& p = Areas().Plot;
  return valueToPixel(GetXScaleType(), so_Normal, GetXRange(), GetXLigCenter(), p.Left, p.Right, V, X);
}

bool TQGraph_Marker::PixelToX(int32_t X, double& V) const {
  const TRect& p = Areas().Plot;
  return pixelToValue(GetXScaleType(), so_Normal, GetXRange(), GetXLigCenter(), p.Left, p.Right, X, V);
}

// Uses the plot rectangle and scale from the y range record, not the common plot area. The
// orientation is reversed because pixel rows count downwards while values grow upwards.
bool TQGraph_Marker::YToPixel(double V, int32_t& Y) {
  TAxisRangeRec r;
  GetYRangeRec(r);
  return valueToPixel(r.ScaleType, so_Reversed, r.Range, r.LigCenter, r.PlotRect.Top, r.PlotRect.Bottom, V, Y);
}

bool TQGraph_Marker::PixelToY(int32_t Y, double& V) {
  TAxisRangeRec r;
  GetYRangeRec(r);
  return pixelToValue(r.ScaleType, so_Reversed, r.Range, r.LigCenter, r.PlotRect.Top, r.PlotRect.Bottom, Y, V);
}

// The rows the level legend maps its value range onto: its colour bar where the
// graph's legend tells its extent, else the whole legend area. A legend that
// answers through these mappings itself is not asked again meanwhile.
static TPoint levelLegendRows(TQGraph_Marker& G) {
  // One flag per thread. It breaks the loop that would arise when LegendHit itself calls
  // LevelToPixel or PixelToLevel: the inner call takes the whole legend area.
  static thread_local bool asking = false;
  const TRect& l = G.Areas().LevelLegend;
  if (!asking) {
    // The destructor clears the flag on return and on an exception alike; a flag left set would
    // keep later calls from asking the legend again.
    struct Reset {
      ~Reset() { asking = false; }
    } reset;
    asking = true;
    TPoint ticks, bar;
    TRange values;
    if (G.LegendHit(l.Top, l.Top + 1, ticks, bar, values) && bar.X < bar.Y) return bar;
  }
  // The point serves as a pair of rows, X the upper and Y the lower one. An empty or reversed bar
  // ends up here too.
  return TPoint{l.Top, l.Bottom};
}

bool TQGraph_Marker::LevelToPixel(double V, int32_t& Y) {
  TAxisRangeRec r;
  GetValueRangeRec(r);
  const TPoint rows = levelLegendRows(*this);
  return valueToPixel(r.ScaleType, so_Reversed, r.Range, r.LigCenter, rows.X, rows.Y, V, Y);
}

// Must use the same rows as LevelToPixel; otherwise a level marker would drift when its position
// is converted back and forth.
bool TQGraph_Marker::PixelToLevel(int32_t Y, double& V) {
  TAxisRangeRec r;
  GetValueRangeRec(r);
  const TPoint rows = levelLegendRows(*this);
  return pixelToValue(r.ScaleType, so_Reversed, r.Range, r.LigCenter, rows.X, rows.Y, Y, V);
}

TRange TQGraph_Marker::GetYRange() {
  TAxisRangeRec r;
  GetYRangeRec(r);
  return r.Range;
}

TRange TQGraph_Marker::GetLevelRange() {
  TAxisRangeRec r;
  GetValueRangeRec(r);
  return r.Range;
}

// Measures in degrees from straight up, growing counterclockwise: a point above the centre gives
// 0, one to the left 90, one to the right -90. Pixel y grows downwards, hence the swapped
// difference. The remainder folds the result into -180 to 180, so -225 at the lower left becomes
// 135.
double TQGraph_Marker::PolarAngleOf(const TPoint& P) const {
  const TPolarCircleRec c = GetPolarCircle();
  const double a = std::atan2(double(c.CenterY) - P.Y, double(P.X) - c.CenterX) * 180.0 / std::numbers::pi - 90.0;
  return std::remainder(a, 360.0);
}

// The rim belongs to the circle. In span mode 1 the upper half counts and in mode 2 the lower one,
// both including the row of the centre.
bool TQGraph_Marker::InPolarCircle(const TPoint& P) const {
  const TPolarCircleRec c = GetPolarCircle();
  if (std::hypot(double(P.X) - c.CenterX, double(P.Y) - c.CenterY) > c.Radius) return false;
  switch (c.SpanMode) {
    case 1: return P.Y <= c.CenterY;
    case 2: return P.Y >= c.CenterY;
    default: return true;
  }
}

// Rounds V to a fraction of the distance between the grid lines around Pos. The lines' pixel
// distance and the plot extent go into the choice of the fraction. Without enclosing lines V stays
// as it is and the result is false, which DragTo relies on.
bool TQGraph_Marker::SnapToGridStep(int32_t Orientation, int32_t Pos, bool Coarse, double& V) const {
  std::array<int32_t, 2> p{};
  std::array<double, 2> v{};
  const bool found = Orientation == 0 ? FindVerticalBrackets(Pos, Pos + 1, MainGridLists(), p, v)
                                      : FindHorizontalBrackets(0, Pos, Pos + 1, MainGridLists(), p, v);
  if (!found) return false;
  const TRect& r = Areas().Plot;
  const int32_t extent = Orientation == 0 ? r.Right - r.Left : r.Bottom - r.Top;
  V = SnapToStep(GridSubStep(extent, p[1] - p[0], Coarse, v[1] - v[0]), V);
  return true;
}

// Directions 0 and 1 look at vertical lines, 2 and 3 at horizontal ones; the even one of each pair
// faces the smaller pixel coordinates.
bool TQGraph_Marker::GridStepAt(int32_t Direction, int32_t Pos, bool Coarse, double& Step) const {
  if (Direction < 0 || Direction > 3) return false;
  const bool vertical = Direction <= 1;
  const bool before = Direction == 0 || Direction == 2;
  // The one-pixel interval lies on the side of the move: at Pos 100, direction 0 asks for 99 to
  // 100 and direction 1 for 100 to 101. That matters on a grid line, where the spacing may differ
  // on its two sides.
  const int32_t p1 = before ? Pos - 1 : Pos, p2 = before ? Pos : Pos + 1;
  std::array<int32_t, 2> p{};
  std::array<double, 2> v{};
  const bool found = vertical ? FindVerticalBrackets(p1, p2, MainGridLists(), p, v)
                              : FindHorizontalBrackets(0, p1, p2, MainGridLists(), p, v);
  if (!found) return false;
  const TRect& r = Areas().Plot;
  Step = GridSubStep(vertical ? r.Right - r.Left : r.Bottom - r.Top, p[1] - p[0], Coarse, v[1] - v[0]);
  return true;
}

// Searches the main grid list, or all three levels unless MainOnly is set, for the nearest line
// strictly beyond Pos. With lines at 80, 100 and 140 and Pos at 100, the result is the line at 140
// to the right and the one at 80 to the left. V is unchanged if there is none.
bool TQGraph_Marker::NextGridLineX(int32_t Pos, bool Right, bool MainOnly, double& V) const {
  bool found = false;
  int32_t best = 0;
  for (int32_t level = 0; level < (MainOnly ? 1 : 3); ++level) {
    const TDrawGridList& list = GridList(level);
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TGridLine& g = list.Items(i);
      int32_t orientation = -1;
      // Skips circles, lines that carry no single value and lines that are not straight and
      // vertical, as these have no one x to step to.
      if (g.IsCircle || g.ValueCount() != 1 || !g.IsStraight(orientation) || orientation != 0) continue;
      const int32_t x = g.P1.X;
      // A line exactly at Pos is passed over; otherwise repeated steps would stay on the same
      // line.
      if (Right ? x <= Pos : x >= Pos) continue;
      if (!found || (Right ? x < best : x > best)) {
        found = true;
        best = x;
        V = g.GetValue(0);
      }
    }
  }
  return found;
}

// ====================================================================== read-outs

std::string TQGraph_Marker::FormatXReadout(double X) const {
  const TAxisUnitRec unit = GetAxisUnit(ai_X, 0);
  // The namespace is needed, because the member function of the same name hides the free one.
  return kelo::FormatXReadout(TValueFormatRec{unit.Decimals, unit.UnitType}, X);
}

std::string TQGraph_Marker::FormatXDifference(double X2, double X1) const {
  const TAxisUnitRec unit = GetAxisUnit(ai_X, 0);
  return kelo::FormatXDifference(TValueFormatRec{unit.Decimals, unit.UnitType}, X2, X1);
}

// One active marker gives its own text and two give a text about the pair. With none or more than
// two, BuildMarkerText receives two null pointers. Hidden markers clear the text without looking
// at the list.
void TQGraph_Marker::UpdateMarkerReadout() {
  if (HideMarkers) {
    HintBox.MarkerText.clear();
    return;
  }
  std::vector<TGraphMarkerLine*> active;
  for (TGraphMarkerLine* m : Markers)
    if (m->IsActive()) active.push_back(m);
  TGraphMarkerLine *a = nullptr, *b = nullptr;
  if (active.size() == 1) {
    a = active[0];
  } else if (active.size() == 2) {
    a = active[0];
    b = active[1];
    // Orders the pair by First and not by list order, so the order in which the markers were
    // created does not decide which one is passed first.
    if (b->First < a->First) std::swap(a, b);
  }
  BuildMarkerText(a, b);
}

void TQGraph_Marker::UpdateProcWinReadout() {
  HintBox.ProcWinText = IsProcessWindowActive() ? ProcWin_->GetHintText() : std::string();
  update();
}

std::string TQGraph_Marker::HintBoxText() const {
  std::string text;
  for (const std::string* t : {&HintBox.MarkerText, &HintBox.ProcWinText, &HintBox.PointText})
    if (!t->empty()) text += *t + ";   ";
  // Removes the separator after the last part, a semicolon and three blanks, four characters in
  // all. Two texts A and B thus give "A;   B".
  if (!text.empty()) text.resize(text.size() - 4);
  return text;
}

// Draws the joined hint text either at a point, when Width is 0, or in a box kept inside the outer
// area. OnBitmap is set by the output path and suppresses the background fill that the screen path
// needs.
void TQGraph_Marker::DrawHint(GraphCanvas& Canvas, bool OnBitmap) {
  const TColor back = GetAreaPaint(0).Colour;
  const TStyleFontGroupRec font = GetFontStyleRec(3);
  GetFontName(Canvas.Font.Name);
  Canvas.Font.Size = GetFontSize(3);
  Canvas.Font.Style = font.Style & ~fsStrikeOut;
  // A fixed colour equal to the background would make the text invisible, so it is replaced in the
  // same way as the automatic colour.
  Canvas.Font.Color = (font.AutoColor || font.Color == back) ? ContrastTextColor(back) : font.Color;
  Canvas.Font.Orientation = 0;
  const std::string text = HintBoxText();
  Canvas.BkMode = bk_Transparent;
  const TMarkerHintBoxRec& h = HintBox;
  if (h.Width == 0) {
    if (!text.empty()) TextOutAligned(Canvas, text, h.X, h.Align, h.Y);
    return;
  }
  TRect box{0, h.Y, 0, h.Y + h.FontHeight + 3};
  // With alignment 2 the anchor is the right end: X = 200 and a width of 120 give a box from 80 to
  // 200. Otherwise the box starts at X and extends to the right.
  if (h.Align == 2) {
    box.Right = h.X;
    box.Left = std::max(3, h.X - h.Width);
  } else {
    box.Left = std::max(3, h.X);
    box.Right = h.X + h.Width;
  }
  const TRect o = Areas().Outer;
  const TRect bounds{o.Left + 10, o.Top + 1, o.Right - 10, o.Bottom - 1};
  // Both ends are clamped on their own, so a box hanging over the margin becomes smaller instead
  // of moving. The inner max guards clamp against an area too small for the margins.
  box.Top = std::clamp(box.Top, bounds.Top, std::max(bounds.Top, bounds.Bottom));
  box.Bottom = std::clamp(box.Bottom, bounds.Top, std::max(bounds.Top, bounds.Bottom));
  box.Left = std::clamp(box.Left, bounds.Left, std::max(bounds.Left, bounds.Right));
  box.Right = std::clamp(box.Right, bounds.Left, std::max(bounds.Left, bounds.Right));
  if (!OnBitmap) {
    const TCanvasBrush saved = Canvas.Brush;
    Canvas.Brush = TCanvasBrush{back, bsSolid};
    // Filled even when the text is empty, which erases what an earlier hint left there.
    Canvas.FillRect(box);
    Canvas.Brush = saved;
  }
  if (!text.empty()) DrawTextAligned(Canvas, text, box, h.Align == 2 ? ta_Right : h.Align == 6 ? ta_Center : ta_Left);
}

// ====================================================================== zones

TRect TQGraph_Marker::GetLineZoneRect(bool Inflate) const {
  const TRect& p = Areas().Plot;
  const TPoint size = GetMarkerSize();
  const int32_t d = size.X;
  TRect r;
  if (IsPolar()) {
    const int32_t cx = PlotCentre().X;
    // A polar plot has its zone centred on the circle, above the plot or, from span mode 2 on,
    // below it.
    r = GetAngleSpanMode() >= 2 ? TRect{cx - d, p.Bottom + 1, cx + d, p.Bottom + 1 + d}
                                : TRect{cx - d, p.Top - d - 1, cx + d, p.Top - 1};
  } else {
    r = TRect{p.Left - d - 2, p.Bottom - size.Y, p.Left - 2, p.Bottom};
  }
  return Inflate ? inflated(r, 2) : r;
}

TRect TQGraph_Marker::GetCornerZoneRect(bool Inflate) const {
  // Polar graphs have no corner zone; the empty rectangle is returned before inflating, which
  // would otherwise give it an area.
  if (IsPolar()) return TRect{};
  const TRect& p = Areas().Plot;
  const TPoint size = GetMarkerSize();
  const TRect r{p.Right + 2, p.Bottom - size.Y, p.Right + 2 + size.X, p.Bottom};
  return Inflate ? inflated(r, 2) : r;
}

// ====================================================================== base overrides

void TQGraph_Marker::UpdateMarkers() {
  // Positions come first and texts last. The process window keeps its pixel points between calls,
  // so after a change of scale or size its hit tests are wrong until this has run.
  if (IsProcessWindowActive()) ProcWin_->UpdatePositions();
  for (TGraphMarkerLine* m : Markers) m->UpdatePixels();
  for (TGraphAnnot* a : Annotations) a->Relayout();
  UpdateMarkerReadout();
  UpdateProcWinReadout();
}


void TQGraph_Marker::DrawHandleZones(GraphCanvas& Canvas) {
  const TAreaPaint paint = GetAreaPaint(3);
  if (paint.PaintType != 0) return;
  const TCanvasBrush saved = Canvas.Brush;
  Canvas.Brush = TCanvasBrush{paint.Colour, bsSolid};
  auto fill = [&](const TRect& r) {
    // The zones include their right and bottom edges, hence the added pixel. An entirely empty
    // rectangle is skipped, since that pixel would otherwise show as a dot.
    if (r.Right > r.Left || r.Bottom > r.Top) Canvas.FillRect(TRect{r.Left, r.Top, r.Right + 1, r.Bottom + 1});
  };
  fill(GetLineZoneRect(false));
  if (!IsPolar()) fill(GetCornerZoneRect(false));
  TRect level;
  GetLevelLegendRect(false, level);
  fill(level);
  if (IsProcessWindowActive()) {
    fill(ProcWin_->GetLowerButtonRect(false));
    fill(ProcWin_->GetUpperButtonRect(false));
  }
  Canvas.Brush = saved;
}

void TQGraph_Marker::DrawMarkerOverlay(GraphCanvas& Canvas, bool Skip) {
  if (Skip) return;
  // Drawn first and therefore beneath the markers and the hint; the drag feedback comes last and
  // stays on top.
  if (IsProcessWindowActive()) ProcWin_->Draw(Canvas, pmCopy);
  DrawMarkersAndHint(Canvas);
  DrawDragFeedback(Canvas);
}

void TQGraph_Marker::DrawMarkersAndHint(GraphCanvas& Canvas) {
  if (!HideMarkers)
    for (TGraphMarkerLine* m : Markers) m->Draw(Canvas, pmCopy);
  DrawHint(Canvas, false);
}

void TQGraph_Marker::DrawAnnotationOverlay(GraphCanvas& Canvas, bool Skip) {
  if (Skip) return;
  // Goes backwards so that the annotation at index 0 is painted last and lies on top. HideAnnots
  // is passed on instead of ending the loop, so the items are called even when hidden.
  // DrawAnnotations keeps the same order for output.
  for (int32_t i = Annotations.Count() - 1; i >= 0; --i) Annotations[i]->PaintOnScreen(Canvas, HideAnnots);
}

void TQGraph_Marker::DrawAnnotations(GraphCanvas& Canvas) {
  if (HideAnnots) return;
  for (int32_t i = Annotations.Count() - 1; i >= 0; --i) Annotations[i]->PaintForOutput(Canvas);
}

// Tells whether the process window is available, not whether a bound is in force.
// IsProcessWindowBusy asks for that as well. A polar graph has no process window, even if Enabled
// is still set.
bool TQGraph_Marker::IsProcessWindowActive() { return ProcWin_->Enabled && !IsPolar(); }

// Enabled is set first because SetActive and IsActive depend on it. Switching off also drops the
// active state, so switching on again does not bring old bounds back into force.
void TQGraph_Marker::SetProcessWindowActive(bool Flag) {
  ProcWin_->Enabled = Flag && !IsPolar();
  if (!Flag) ProcWin_->SetActive(false);
}

bool TQGraph_Marker::IsProcessWindowBusy() { return IsProcessWindowActive() && ProcWin_->IsActive(); }

void TQGraph_Marker::SetProcessMode(int32_t Mode) {
  ProcWin_->SetActive(IsProcessWindowActive() ? Mode != 0 : false);
}

void TQGraph_Marker::SaveToStream(TQStreamer& Streamer) {
  TQGraph_Base::SaveToStream(Streamer);
  SaveMarkerBlock(Streamer);
}

void TQGraph_Marker::LoadFromStream(TQStreamer& Streamer, bool KeepStamp) {
  TQGraph_Base::LoadFromStream(Streamer, KeepStamp);
  LoadMarkerBlock(Streamer);
}

// Writes the newest layout: the markers with their count, one process window, the annotations with
// their count, the hide flags and the style name. LoadMarkerBlock reads in this order, so a new
// field belongs at the end together with a higher block version.
void TQGraph_Marker::SaveMarkerBlock(TQStreamer& Streamer) {
  Streamer.WriteBlockBegin(MarkerBlockVersion);
  Streamer.WriteInteger(Markers.Count());
  for (const TGraphMarkerLine* m : Markers) {
    Streamer.WriteInteger(m->GetTypeCode());
    m->SaveToStream(Streamer);
  }
  ProcWin_->SaveToStream(Streamer);
  Streamer.WriteInteger(Annotations.Count());
  for (const TGraphAnnot* a : Annotations) {
    Streamer.WriteInteger(a->TypeCode);
    a->SaveToStream(Streamer);
  }
  Streamer.WriteBoolean(HideMarkers);
  Streamer.WriteBoolean(HideAnnots);
  Streamer.WriteString(AnnotStyleName);
  Streamer.WriteBlockEnd();
}

void TQGraph_Marker::LoadMarkerBlock(TQStreamer& Streamer) {
  // Read into fresh objects; the graph takes them only when the whole block was read.
  TObjList<TGraphMarkerLine> markers;
  TObjList<TGraphAnnot> annotations;
  // Copied from the current window so that what the stream does not carry, such as Enabled and the
  // pointer to this graph, survives the assignment at the end.
  TGraphProcWin procWin = *ProcWin_;
  bool hideMarkers = HideMarkers, hideAnnots = HideAnnots;
  std::string styleName = AnnotStyleName;
  bool annotationsRead = false;

  const int32_t version = Streamer.ReadBlockBegin(MarkerBlockVersion);
  int32_t count = 0;
  Streamer.ReadInteger(count);
  // Every marker takes at least its type code and a block header.
  if (count < 0) RaiseStreamReadError();
  // The product is formed in 64 bits, since a damaged count near the 32-bit limit would overflow.
  // Ten markers must have at least 160 bytes left in the stream.
  Streamer.CheckReadable(int64_t(count) * 16);
  for (int32_t i = 0; i < count; ++i) {
    int32_t type = 0;
    Streamer.ReadInteger(type);
    std::unique_ptr<TGraphMarkerLine> m = CreateMarkerOfType(type, this);
    m->LoadFromStream(Streamer);
    markers.Add(std::move(m));
    // The first block version kept a process window after every marker; the last one counts.
    if (version == 1) procWin.LoadFromStream(Streamer);
  }
  // From version 2 on the window is stored once, after the markers, so it is present even when
  // there are none.
  if (version >= 2) procWin.LoadFromStream(Streamer);
  if (version >= 3) {
    annotationsRead = true;
    int32_t m = 0;
    Streamer.ReadInteger(m);
    // Each box carries a text document: a count no graph holds is damage, not a reason to allocate.
    if (m < 0 || m > MaxAnnotationsPerGraph) RaiseStreamReadError();
    Streamer.CheckReadable(int64_t(m) * 16);
    for (int32_t i = 0; i < m; ++i) {
      int32_t kind = 0;
      Streamer.ReadInteger(kind);  // always 0: every stored annotation is a box
      auto a = std::make_unique<TGraphAnnot>(this);
      a->LoadFromStream(Streamer);
      annotations.Add(std::move(a));
    }
  }
  if (version >= 4) {
    Streamer.ReadBoolean(hideMarkers);
    Streamer.ReadBoolean(hideAnnots);
  }
  if (version >= 5) Streamer.ReadString(styleName);
  Streamer.ReadBlockEnd();

  // From here on nothing more is read, so an exception from the stream has left the graph
  // unchanged. Blocks before version 3 say nothing about annotations, and the present ones are
  // kept.
  Markers = std::move(markers);
  if (annotationsRead) Annotations = std::move(annotations);
  *ProcWin_ = procWin;
  HideMarkers = hideMarkers;
  HideAnnots = hideAnnots;
  AnnotStyleName = std::move(styleName);
}

void TQGraph_Marker::ResetView() {
  TQGraph_Base::ResetView();
  for (TGraphMarkerLine* m : Markers) m->UpdateView();
  for (TGraphAnnot* a : Annotations) a->UpdateView();
}

void TQGraph_Marker::Clear() {
  TQGraph_Base::Clear();
  // Takes the window out of force but leaves its abscissae and its Enabled flag in place.
  ProcWin_->SetActive(false);
  Annotations.Clear();
  Markers.Clear();
}

// Takes over the process window and the annotation style name; markers and annotations stay as
// they are. A source that is not a marker graph contributes its base part alone.
void TQGraph_Marker::AssignGraph(TQGraph_Base& Source) {
  TQGraph_Base::AssignGraph(Source);
  auto* other = dynamic_cast<TQGraph_Marker*>(&Source);
  if (other == nullptr) return;
  TGlobalLockGuard lock;
  // The window goes through a stream because a plain assignment would also copy its graph pointer
  // and tie this window to the source graph. The selection and a drag in progress are not carried
  // over either.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  other->ProcWin_->SaveToStream(s);
  s.WriteBlockEnd();
  s.Rewind();
  s.ReadBlockBegin(1);
  ProcWin_->LoadFromStream(s);
  s.ReadBlockEnd();
  AnnotStyleName = other->AnnotStyleName;
}

// The pointers refer to data inside the annotations and become invalid once those are removed. The
// result reports on the whole list, so entries that were there before the call also make it true.
bool TQGraph_Marker::GetItems(std::vector<void*>& List) {
  for (TGraphAnnot* a : Annotations) List.push_back(&a->Param());
  return !List.empty();
}

void TQGraph_Marker::DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) {
  TQGraph_Base::DrawGraph(Canvas, Bitmap, Mode, Flags);
  DrawItemsForOutput(Canvas, Flags);
}

void TQGraph_Marker::DrawItemsForOutput(GraphCanvas& Canvas, uint16_t Flags) {
  // Bit 4 of the flags asks for the process window. It is drawn first, so that markers, hint and
  // annotations lie above it.
  if ((Flags & 4) != 0 && IsProcessWindowActive()) ProcWin_->DrawToCanvas(Canvas);
  if (!HideMarkers)
    for (TGraphMarkerLine* m : Markers) m->DrawOnCanvas(Canvas);
  DrawHint(Canvas, true);
  DrawAnnotations(Canvas);
}

void TQGraph_Marker::Changed() {
  // Done before the base reacts, so that whatever it triggers finds the new marker text.
  UpdateMarkerReadout();
  TQGraph_Base::Changed();
}

void TQGraph_Marker::SetHintPlace(int32_t X, int32_t Y, int32_t Anchor, int32_t Width) {
  HintBox.X = X;
  HintBox.Y = Y;
  HintBox.Align = Anchor;
  HintBox.Width = Width;
  // Stored together with the place, because DrawHint derives the height of the box from it; after
  // a font change this method has to be called again.
  HintBox.FontHeight = GetFontHeight(3);
}

}  // namespace kelo
