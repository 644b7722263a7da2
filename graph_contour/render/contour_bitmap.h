#pragma once
// The contour image of a contour graph: filled level bands in the colours of a
// colour map, optionally with level outlines, plus the outlines of the level
// markers the user placed on the level legend. The image is a QImage of exactly
// the plot's pixel size.
//
// TContourBitmap is the image with its colour map and level-marker outlines;
// TContourGrid adds the value grid sampled from the data (at most one row per
// pixel row and one column per pixel column) and the steps that build it and
// render the levels. The contour graph keeps two TContourGrid buffers.
//
//   TContourGrid g(&Owner);
//   g.BuildGrid(rows, columns, bodeType, yScale, xScale, yLig, xLig, yRange, xRange);
//   TContourLevelsRec levels;
//   g.RenderLevels(renderLevel, levels);   // g.Image() now holds the picture
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"
#include "graph/colour/contour_color.h"
#include "graph/contour/contour_cell.h"
#include "graph/contour/contour_grid.h"
#include "graph/contour/contour_levels.h"
#include "graph/range/axis_records.h"

namespace kelo {

class GraphCanvas;
class TCurveDataListGraph;
class TGraphMarkerLine;
class TQStreamer;

constexpr int32_t ContourBitmapBlockVersion = 2;
// Contour types of the layout style.
enum : int32_t { ct_ColorsOnly = 0, ct_OutlinesOnly = 1, ct_ColorsOutlines = 2, ct_None = 3 };

extern const char* const STooManyContourLevels;  // "! Error: Too many contour levels !"

// A pen for contour outlines: width 1..100, kind 0 opaque (copy), 1 merge (not-xor).
struct TContourOutlineStyle {
  int32_t Width = 1;
  int32_t Kind = 0;
  TColor Colour = clBlack;
};

// What the image needs of the graph it belongs to (the contour graph implements it).
class IContourImageOwner {
 public:
  virtual ~IContourImageOwner() = default;
  // Index 0 the level outlines, 1 the level-marker outlines.
  virtual TContourOutlineStyle GetContourOutlineStyle(int32_t Index) const = 0;
  virtual int32_t GetContourType() const = 0;
  // The plot rectangle, both edges included.
  virtual TRect GetContourPlotRect() const = 0;
  // The value axis' range record (range, rounded range, step, scale type).
  virtual void GetContourRangeRec(TAxisRangeRec& Rec) = 0;
  virtual const TCurveDataListGraph* GetContourData() const = 0;
};

// The outline of one level marker: the level's line in every cell it crosses.
class TMarkerOutlineObj {
 public:
  std::vector<TContourCellSegment> Segments;
  double Level = 0.0;
  bool Selected = false;
  int32_t Seen = 0;  // 1 while an update found its marker
};

class TContourBitmap {
 public:
  explicit TContourBitmap(IContourImageOwner* Owner);
  virtual ~TContourBitmap();
  TContourBitmap(const TContourBitmap&) = delete;
  TContourBitmap& operator=(const TContourBitmap&) = delete;

  IContourImageOwner* Owner() const { return Owner_; }
  const QImage& Image() const { return Image_; }
  QImage& Image() { return Image_; }
  int32_t Width() const { return Image_.width(); }
  int32_t Height() const { return Image_.height(); }
  // Resizes the image (its contents are undefined afterwards).
  void SetSize(int32_t W, int32_t H);

  TContourColor& ColorMap() { return *ColorMap_; }
  const TContourColor& ColorMap() const { return *ColorMap_; }
  const std::vector<std::unique_ptr<TMarkerOutlineObj>>& Outlines() const { return Outlines_; }

  bool ImageValid = false;    // a rendering completed since the last clear
  bool TooManyLevels = false; // the last level computation changed the level count

  // The image invalid and every outline dropped; true when there were outlines.
  virtual bool Clear();
  bool HasImage() const { return ImageValid && Image_.width() > 0; }
  void SetColorMap(const TContourColor& Map);
  // Too-many-levels cleared, the whole image white.
  void ClearWhite();
  // Text on red at (10, 10); an empty text stands for the too-many-levels text
  // when that flag is set, else nothing is written.
  void DrawMessage(const std::string& Text);

  // Block v2: the count of colour maps (1) and the map. Reading keeps the first
  // of any number of maps.
  void SaveToStream(TQStreamer& Streamer) const;
  void LoadFromStream(TQStreamer& Streamer);

  // Places the levels from the value axis (linear kinds only), gives them the
  // colour map's colours, fills the bands and marks the image valid.
  void RenderLevelsToImage(const TAxisRangeRec& RangeRec, const TContourValueGrid& Grid,
                           const TContourTopRule& RenderLevel, TContourLevelsRec& Levels);
  // Background, bands and outlines of the layout's contour type.
  void FillLevelBands(const TContourLevelsRec& Levels, const TContourValueGrid& Grid);
  // The level-marker outlines shifted by the plot's top-left corner, onto Canvas.
  void DrawMarkerOutlines(GraphCanvas& Canvas, const TRect& PlotRect) const;
  void AddMarkerOutline(bool Selected, const TContourValueGrid& Grid, double Level);
  bool ClearMarkerOutlines();

 protected:
  std::vector<std::unique_ptr<TMarkerOutlineObj>> Outlines_;

 private:
  IContourImageOwner* Owner_;
  QImage Image_;
  std::unique_ptr<TContourColor> ColorMap_;
};

class TContourGrid : public TContourBitmap {
 public:
  explicit TContourGrid(IContourImageOwner* Owner);
  ~TContourGrid() override;

  const TContourValueGrid& Grid() const { return Grid_; }
  TContourValueGrid& Grid() { return Grid_; }

  bool Clear() override;
  bool IsGridValid() const;
  // Checks the memory the grid needs against the program's limit (an Exception
  // when exceeded), allocates it and samples the owner's data into it.
  void BuildGrid(int32_t Rows, int32_t Columns, int32_t BodeType, int32_t YScaleType, int32_t XScaleType,
                 double YLigCenter, double XLigCenter, const TRange& YRange, const TRange& XRange);
  // With a usable grid and a valid value-axis record: the image sized to the
  // plot and the levels rendered.
  void RenderLevels(const TContourTopRule& RenderLevel, TContourLevelsRec& Levels);
  // Brings the outlines in line with the owner's level markers (kind 3; another
  // kind is system error 137). Keep keeps outlines whose level is still marked.
  // True when anything changed.
  bool UpdateMarkerOutlines(const std::vector<TGraphMarkerLine*>& Markers, bool Keep);

 private:
  TContourValueGrid Grid_;
};

// The layout colour as a QImage pixel and back.
uint32_t ContourPixelOf(TColor Colour);
TColor ContourColourOfPixel(uint32_t Pixel);

}  // namespace kelo
