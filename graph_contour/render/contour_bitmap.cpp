/*
 * Renders a sampled contour grid into an image and keeps marker outlines to be drawn over it
 * later. TContourGrid samples the owner's curves in BuildGrid, and RenderLevels then sizes the
 * image and passes the grid to TContourBitmap, which computes levels, takes colours from its map
 * and paints bands and outlines. Contour type, pen styles and plot rectangle are asked of the
 * owner at each use. Marker outlines are stored in grid pixel coordinates and moved to the plot
 * only when drawn.
 */
#include "graph_contour/render/contour_bitmap.h"

#include <QPainter>
#include <algorithm>
#include <array>

#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/marker_items.h"
#include "graph_contour/render/band_raster.h"

namespace kelo {

const char* const STooManyContourLevels = "! Error: Too many contour levels !";

// TColor holds red in the low byte, the image's 32-bit pixel holds it in the third, so the outer
// two bytes change places and alpha is set to opaque. For example 0x0000FF becomes 0xFFFF0000.
uint32_t ContourPixelOf(TColor C) {
  const TColor rgb = ColorToRGB(C);
  return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// The reverse of ContourPixelOf; the alpha byte is dropped.
TColor ContourColourOfPixel(uint32_t P) { return RGBColor(uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P)); }

namespace {

// Index 0 is asked for the level lines in the image, index 1 for the marker outlines. The width is
// limited here, so both users can rely on 1 .. 100 whatever the owner returns.
TContourOutlineStyle outlineStyle(const IContourImageOwner* Owner, int32_t Index) {
  if (Owner == nullptr) return TContourOutlineStyle{};
  TContourOutlineStyle s = Owner->GetContourOutlineStyle(Index);
  s.Width = std::clamp(s.Width, 1, 100);
  return s;
}

// An unknown type is treated as ct_ColorsOnly. The range test relies on ct_ColorsOnly and ct_None
// being the lowest and highest values.
int32_t contourType(const IContourImageOwner* Owner) {
  const int32_t t = Owner ? Owner->GetContourType() : ct_ColorsOnly;
  return t >= ct_ColorsOnly && t <= ct_None ? t : ct_ColorsOnly;
}

bool paintsColours(int32_t Type) { return Type == ct_ColorsOnly || Type == ct_ColorsOutlines; }

// Segment lines (both lines of a saddle cell) shifted by Offset.
template <typename LineFn>
void forEachSegmentLine(const TContourCellSegment& S, TPoint Offset, LineFn Line) {
  const auto at = [&](size_t i) { return TPoint{S.P[i].X + Offset.X, S.P[i].Y + Offset.Y}; };
  // A count of three draws just the first pair of points; counts below two draw nothing.
  if (S.Count == 2 || S.Count == 3) Line(at(0), at(1));
  if (S.Count == 4) {
    Line(at(0), at(1));
    Line(at(2), at(3));
  }
}

}  // namespace

// ====================================================================== TContourBitmap

TContourBitmap::TContourBitmap(IContourImageOwner* Owner)
    : Owner_(Owner), ColorMap_(TContourColor::CreateRainbow()) {}

TContourBitmap::~TContourBitmap() = default;

// An image of the same size is kept with its pixels. A new one has undefined contents until
// filled, and an empty size leaves a null image, which the drawing methods test for.
void TContourBitmap::SetSize(int32_t W, int32_t H) {
  W = std::max(W, 0);
  H = std::max(H, 0);
  if (Image_.width() == W && Image_.height() == H && !Image_.isNull()) return;
  Image_ = W > 0 && H > 0 ? QImage(W, H, QImage::Format_RGB32) : QImage();
}

// The pixels stay; only the flag marks them as outdated. The result tells whether marker outlines
// were dropped, not whether an image was valid.
bool TContourBitmap::Clear() {
  ImageValid = false;
  return ClearMarkerOutlines();
}

void TContourBitmap::SetColorMap(const TContourColor& Map) { ColorMap_->Assign(&Map); }

// Resetting the flag keeps a later DrawMessage with empty text from showing the level error on the
// blank image.
void TContourBitmap::ClearWhite() {
  TooManyLevels = false;
  if (!Image_.isNull()) Image_.fill(ContourPixelOf(clWhite));
}

// An empty Text stands for the level error if TooManyLevels is set, and otherwise draws nothing.
// In TColor's byte order the background 0x0000FF is red.
void TContourBitmap::DrawMessage(const std::string& Text) {
  if (Image_.isNull()) return;
  const std::string text = Text.empty() ? (TooManyLevels ? STooManyContourLevels : "") : Text;
  if (text.empty()) return;
  GraphCanvas canvas(Image_);
  canvas.BkMode = bk_Opaque;
  canvas.BkColor = 0x0000FF;
  canvas.Font.Color = clBlack;
  canvas.TextOut(10, 10, text);
}

// The block holds a count and then that many maps; one is written, while LoadFromStream accepts
// other counts.
void TContourBitmap::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(ContourBitmapBlockVersion);
  S.WriteInteger(1);
  ColorMap_->SaveToStream(S);
  S.WriteBlockEnd();
}

void TContourBitmap::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(ContourBitmapBlockVersion);
  int32_t n = 0;
  S.ReadInteger(n);
  // Starts as a copy of the current map, so a count of zero leaves the colours as they are.
  // ColorMap_ itself changes only after the block has been read to its end, so an exception on the
  // way leaves it alone.
  TContourColor first;
  first.Assign(ColorMap_.get());
  for (int32_t i = 0; i < n; ++i) {
    // Maps after the first are not used but must be read, to bring the stream to the end of the
    // block.
    TContourColor map;
    map.LoadFromStream(S);
    if (i == 0) first.Assign(&map);
  }
  S.ReadBlockEnd();
  ColorMap_->Assign(&first);
}

void TContourBitmap::RenderLevelsToImage(const TAxisRangeRec& RangeRec, const TContourValueGrid& Grid,
                                         const TContourTopRule& RenderLevel, TContourLevelsRec& Levels) {
  TooManyLevels = false;
  std::array<double, MaxContourLevels> scratch{};
  int32_t n = 0;
  const int32_t scale = RangeRec.ScaleType;
  // For another scale type n stays 0, and the image then shows just the background.
  if (scale == st_Linear || scale == st_LinearBinary || scale == st_LinearZero) {
    bool error = false;
    ComputeContourLevelsWithTop(scale, RangeRec.Range, RangeRec.RoundedRange, scratch, error, n, RenderLevel,
                                RangeRec.Step.LinStep);
    TooManyLevels = error;
  }
  ClearContourLevels(Levels);
  if (n > 0) {
    // The map must be brought to n colours before they are copied below. Should it hold fewer, the
    // remaining levels become black.
    ColorMap_->SetNumColors(n);
    Levels.Kind = n;
    Levels.Levels.assign(scratch.begin(), scratch.begin() + n);
    Levels.Colors.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
      Levels.Colors[size_t(i)] = i < int32_t(ColorMap_->Colors.size()) ? ColorMap_->Colors[size_t(i)] : clBlack;
  } else {
    // Without levels the map is still given a fixed number of colours, while Levels keeps no
    // values.
    ColorMap_->SetNumColors(10);
    Levels.Kind = n;
  }
  FillLevelBands(Levels, Grid);
  // Has to follow FillLevelBands, which fills the whole image and would wipe the message out.
  if (TooManyLevels) DrawMessage("");
  ImageValid = true;
}

// Paints in three passes: background, bands by way of the index buffer, then outlines. It reads
// the levels but does not compute them, and it leaves ImageValid to the caller.
void TContourBitmap::FillLevelBands(const TContourLevelsRec& Levels, const TContourValueGrid& Grid) {
  if (Image_.isNull()) return;
  const int32_t type = contourType(Owner_);
  const TContourOutlineStyle pen = outlineStyle(Owner_, 0);
  const bool colours = paintsColours(type);
  // Bands get a background that goes with the lowest level's colour. Without bands it has to
  // contrast with the outline pen instead, or the lines could vanish.
  TColor back = clWhite;
  if (!colours)
    back = ContrastTextColor(pen.Colour);
  else if (!Levels.Colors.empty())
    back = SameBrightnessColor(Levels.Colors[0]);  // no level at all: white, no colour to match
  Image_.fill(ContourPixelOf(back));
  if (type == ct_None || Levels.Levels.empty()) return;

  const int32_t W = Image_.width(), H = Image_.height();
  TBandOptions options;
  options.PaintBands = colours;
  // Segments are kept only if lines will be drawn; otherwise the list stays empty and the method
  // ends after the bands.
  options.KeepSegments = type == ct_OutlinesOnly || type == ct_ColorsOutlines;
  TBandRaster raster;
  raster.Reset(W, H);
  std::vector<TContourSegmentRec> segments;
  RasterContourBands(Grid, Levels.Levels, options, raster, &segments);

  // The index buffer into colours.
  const size_t nLevels = std::min(Levels.Levels.size(), Levels.Colors.size());
  // Entry 0 is the background and entry k + 1 the colour of level k, matching the buffer's
  // indices: three levels give four entries.
  std::vector<uint32_t> table(nLevels + 1, ContourPixelOf(back));
  for (size_t k = 0; k < nLevels; ++k) table[k + 1] = ContourPixelOf(Levels.Colors[k]);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(Image_.scanLine(y));
    const uint8_t* fill = raster.Fill.data() + size_t(y) * size_t(W);
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t k = fill[x];
      // Pixels with index 0, or above the number of colours, keep the background already filled
      // in. For outlines alone the buffer is all zero and the loop changes nothing.
      if (k != 0 && k <= nLevels) row[x] = table[k];
    }
  }
  if (segments.empty()) return;

  // Outlines over the bands: thin copy lines pixel by pixel, others through the
  // painter, merged (not-xor) into the image where the style asks for it.
  const bool merge = pen.Kind == 1 && colours;
  if (pen.Width <= 1 && !merge) {
    // Lines are not clipped beforehand, so each pixel is checked against the image before it is
    // written.
    const uint32_t c = ContourPixelOf(pen.Colour);
    for (const TContourSegmentRec& s : segments)
      forEachSegmentLine(s.Segment, TPoint{}, [&](TPoint A, TPoint B) {
        ForEachLinePixel(A, B, [&](int32_t x, int32_t y) {
          if (x >= 0 && y >= 0 && x < W && y < H) reinterpret_cast<uint32_t*>(Image_.scanLine(y))[x] = c;
        });
      });
    return;
  }
  QPainter p(&Image_);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The result is NOT pen XOR image, for each channel: a white pen leaves the image as it is, a
  // black one inverts it. A pixel stroked twice with the same pen gets its old colour back.
  if (merge) p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  QPen qpen{QColor::fromRgb(ContourPixelOf(pen.Colour))};
  qpen.setWidth(pen.Width);
  // Each segment is stroked on its own, so round ends fill the notches where wide lines of
  // neighbouring cells meet at an angle.
  qpen.setCapStyle(Qt::RoundCap);
  p.setPen(qpen);
  for (const TContourSegmentRec& s : segments)
    forEachSegmentLine(s.Segment, TPoint{}, [&](TPoint A, TPoint B) { p.drawLine(A.X, A.Y, B.X, B.Y); });
}

// Draws on the given canvas and leaves the stored image alone, so outlines can change without
// rendering the bands again.
void TContourBitmap::DrawMarkerOutlines(GraphCanvas& Canvas, const TRect& PlotRect) const {
  if (Outlines_.empty()) return;
  const TContourOutlineStyle pen = outlineStyle(Owner_, 1);
  // Merging combines the pen with pixels already there, so it is used only over colours and on a
  // canvas that has an image.
  const bool merge = pen.Kind == 1 && paintsColours(contourType(Owner_)) && Canvas.Image() != nullptr;
  QPainter* painter = Canvas.Painter();
  QPainter::CompositionMode before = QPainter::CompositionMode_SourceOver;
  if (merge && painter) {
    before = painter->compositionMode();
    painter->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  }
  const TPoint offset{PlotRect.Left, PlotRect.Top};
  for (const auto& o : Outlines_) {
    // A selected marker is two pixels wider, at least 3, and so takes the pen route below instead
    // of the one-pixel line.
    const int32_t width = pen.Width + (o->Selected ? 2 : 0);
    Canvas.Pen = TCanvasPen{pen.Colour, width, psSolid};
    for (const TContourCellSegment& s : o->Segments)
      forEachSegmentLine(s, offset, [&](TPoint A, TPoint B) {
        if (width <= 1 && !merge) {
          Canvas.LineInclusive(A.X, A.Y, B.X, B.Y, pen.Colour);
        } else {
          Canvas.MoveTo(A.X, A.Y);
          Canvas.LineTo(B.X, B.Y);
        }
      });
  }
  // The canvas belongs to the caller; without restoring the mode its later drawing would be merged
  // too.
  if (merge && painter) painter->setCompositionMode(before);
}

// The grid is cut once here and the segments are kept, so drawing does not need the grid. They
// match only the grid they were cut from.
void TContourBitmap::AddMarkerOutline(bool Selected, const TContourValueGrid& Grid, double Level) {
  auto o = std::make_unique<TMarkerOutlineObj>();
  o->Level = Level;
  o->Selected = Selected;
  CollectLevelSegments(Grid, Level, o->Segments);
  Outlines_.push_back(std::move(o));
}

bool TContourBitmap::ClearMarkerOutlines() {
  const bool had = !Outlines_.empty();
  Outlines_.clear();
  return had;
}

// ====================================================================== TContourGrid

TContourGrid::TContourGrid(IContourImageOwner* Owner) : TContourBitmap(Owner) {}

TContourGrid::~TContourGrid() { TContourGrid::Clear(); }

// Frees the grid as well, so IsGridValid is false until the next BuildGrid. The result still
// speaks of the outlines only.
bool TContourGrid::Clear() {
  const bool had = TContourBitmap::Clear();
  FreeContourGrid(Grid_);
  return had;
}

// The product is formed in 64 bits so that large counts cannot overflow.
bool TContourGrid::IsGridValid() const {
  return !Grid_.RowY.empty() && Grid_.RowCapacity > 0 && int64_t(Grid_.RowsUsed) * Grid_.ColumnsUsed > 0;
}

// Replaces the grid but touches neither the image nor the marker outlines; both still show the old
// grid until RenderLevels and UpdateMarkerOutlines are called.
void TContourGrid::BuildGrid(int32_t Rows, int32_t Columns, int32_t BodeType, int32_t YScaleType, int32_t XScaleType,
                             double YLigCenter, double XLigCenter, const TRange& YRange, const TRange& XRange) {
  FreeContourGrid(Grid_);
  const TCurveDataListGraph* list = Owner() ? Owner()->GetContourData() : nullptr;
  const TRect plot = Owner() ? Owner()->GetContourPlotRect() : TRect{};
  // One row per pixel row and one column per pixel column at most: no more is
  // allocated than the sampler can take, however long the curves are.
  int32_t needRows = 0, needColumns = 0;
  if (list) ContourGridSizeFor(plot, XRange, YRange, *list, needRows, needColumns);
  // With no owner or no data the needed sizes stay 0, so the request is clamped to an empty grid
  // and sampling is skipped. A request for 500 rows where 300 are needed gets 300.
  Rows = std::clamp(Rows, 0, needRows);
  Columns = std::clamp(Columns, 0, needColumns);
  AllocContourGrid(Grid_, Rows, Columns);
  if (list && int64_t(Rows) * Columns > 0)
    SampleContourGrid(plot, XRange, YRange, XLigCenter, YLigCenter, XScaleType, YScaleType, BodeType, *list, Grid_);
}

// The early returns leave the image, ImageValid and Levels as they were, so a caller cannot take
// Levels as newly filled after each call.
void TContourGrid::RenderLevels(const TContourTopRule& RenderLevel, TContourLevelsRec& Levels) {
  if (Owner() == nullptr) return;
  TAxisRangeRec rec;
  Owner()->GetContourRangeRec(rec);
  if (!IsGridValid() || !IsAxisRangeValid(rec)) return;
  const TRect plot = Owner()->GetContourPlotRect();
  // Both edges of the plot rectangle belong to it: Left = 10 and Right = 109 give 100 columns. The
  // lower limit of 1 covers an inverted rectangle. The rectangle should be the one BuildGrid
  // sampled for, as the grid holds pixel positions.
  SetSize(std::max(1, plot.Right - plot.Left + 1), std::max(1, plot.Bottom - plot.Top + 1));
  if (Image().isNull()) return;
  RenderLevelsToImage(rec, Grid_, RenderLevel, Levels);
}

// Brings the stored outlines in line with the markers and tells whether a redraw is needed. With
// Keep, outlines at 2 and 4 and markers at 4 and 6 keep 4, drop 2 and cut 6. Kept outlines are not
// cut again, so Keep suits only an unchanged grid.
bool TContourGrid::UpdateMarkerOutlines(const std::vector<TGraphMarkerLine*>& Markers, bool Keep) {
  if (!IsGridValid()) return ClearMarkerOutlines();
  // One entry per marker: 0 means an outline is still to be made, -1 that a kept one serves it.
  std::vector<int32_t> state(Markers.size(), 0);
  // The types are checked before anything is altered, so the exception leaves the outlines intact.
  for (const TGraphMarkerLine* m : Markers)
    if (m->TypeCode != mtc_LevelLegend) throw EYDSystem(137);
  bool changed = false;
  if (Keep) {
    for (auto& o : Outlines_)
      for (size_t i = 0; i < Markers.size(); ++i) {
        // Exact comparison works because Level was copied from a marker's First. The loop does not
        // stop at a match, so several markers at one level share the outline.
        if (Markers[i]->First != o->Level) continue;
        o->Seen = 1;
        const bool active = Markers[i]->IsActive();
        if (o->Selected != active) changed = true;
        o->Selected = active;
        state[i] = -1;
      }
    // Runs backwards so that erasing does not shift the entries still to be visited.
    for (size_t i = Outlines_.size(); i-- > 0;)
      if (Outlines_[i]->Seen == 0) {
        Outlines_.erase(Outlines_.begin() + std::ptrdiff_t(i));
        changed = true;
      }
    // The marks must be cleared for the next call, or an outline whose marker has gone would still
    // count as seen.
    for (auto& o : Outlines_) o->Seen = 0;
  } else {
    changed = ClearMarkerOutlines();
  }
  // Without Keep all states are still 0, so each marker gets a freshly cut outline.
  for (size_t i = 0; i < Markers.size(); ++i)
    if (state[i] == 0) {
      AddMarkerOutline(Markers[i]->IsActive(), Grid_, Markers[i]->First);
      changed = true;
    }
  return changed;
}

}  // namespace kelo
