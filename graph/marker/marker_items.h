#pragma once
// The markers of a marker graph: a vertical line at an x value (a radial line
// at an angle on polar graphs), a cross at an (x, y) point of a contour graph
// and a horizontal line across the colour level legend at a level value.
// Each marker keeps its position in values and derives its pixels from the
// owner's axes on every layout pass.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/core/types.h"
#include "graph/items/graph_item.h"

namespace kelo {

class GraphCanvas;
class TQGraph_Marker;

// Stream type codes of the markers.
constexpr int32_t mtc_Line = 0;
constexpr int32_t mtc_Cross = 1;
constexpr int32_t mtc_LevelLegend = 3;

// Pen modes of marker drawing: the final picture, and the interactive redraw of
// an item being dragged (drawn in its current state, with the drag's colours).
constexpr int32_t pmCopy = 4;
constexpr int32_t pmNotXor = 15;

// Cursor shown over a marker.
constexpr int32_t crMarker = 1001;

struct TMarkerPosRec {
  double First = 0.0;
  double Second = 0.0;
  friend bool operator==(const TMarkerPosRec&, const TMarkerPosRec&) = default;
};

// A triangle inside a box, pointing to one of its sides: the three vertices.
enum class TTriangleDir { Left, Right, Up, Down };
void TriangleInBox(const TRect& Box, TTriangleDir Dir, TPoint (&Points)[3]);

// The value step markers snap to inside a grid interval of Pixels pixels and
// value width Width within an extent of Extent pixels.
double GridSubStep(int32_t Extent, int32_t Pixels, bool Coarse, double Width);
// V rounded half away from zero to a multiple of Step (V itself for tiny steps).
double SnapToStep(double Step, double V);
// The next multiple of Step beyond V: down for directions 0 and 3, up for 1 and 2.
double StepBeyondMultiple(int32_t Direction, double Step, double V);
// The position of a copy: one per cent of the range further (back when that
// leaves the range); by the factor (Max / Min)^0.01 on logarithmic scale types.
double OffsetForCopy(const TRange& Range, int32_t ScaleType, double X);

class TGraphMarkerLine : public TGraphItemBase {
 public:
  explicit TGraphMarkerLine(TQGraph_Marker* Owner);

  int32_t TypeCode = mtc_Line;
  double First = 0.0;
  double Second = 0.0;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  double GrabX = 0.0, GrabY = 0.0;
  int32_t Cursor = crMarker;
  // Set while the marker is dragged outside its area; the release deletes it.
  bool DeleteFlag = false;

  TQGraph_Marker* Graph() const { return Graph_; }

  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer) override;
  std::unique_ptr<TGraphItemBase> Clone() const override;
  uint8_t GetGraphKinds() const override { return gkSet_CurveGraphs; }
  bool HitTest(const TPoint& Point) const override;
  void GetText(std::string& Text) const override;
  int32_t GetTypeCode() const override { return TypeCode; }

  virtual void SetPosition(const TMarkerPosRec& Pos);
  virtual void GetPosition(TMarkerPosRec& Pos) const;
  virtual void GetAnchorPixel(TPoint& Point) const { Point = TPoint{X1, Y1}; }
  virtual void BeginDrag(const TPoint& Point);
  virtual void UpdatePixels();
  // Draws on the owner's canvas, or on Canvas when given (output drawing).
  virtual void Draw(GraphCanvas& Canvas, int32_t PenMode) const;
  // Moves the marker to the pointer; true when it moved inside its area.
  virtual bool DragTo(const TPoint& Point, bool Coarse, bool NoSnap);
  // Directions: 0 left, 1 right, 2 up, 3 down.
  virtual bool StepToGrid(int32_t Direction, bool Coarse);

  // Both ends of the line (the vertical arm of a cross) lie in Rect, right and bottom excluded.
  bool IsInRect(const TRect& Rect) const;
  void DrawOnCanvas(GraphCanvas& Canvas) const { Draw(Canvas, pmCopy); }
  void ClearDragOffset() { GrabX = GrabY = 0.0; }

 protected:
  TGraphMarkerLine(TQGraph_Marker* Owner, int32_t Code);
  // Handle half size g (= h) of the selected marker.
  int32_t HandleHalf() const;
  TColor MarkerColour() const;
  TQGraph_Marker* Graph_;
};

class TGraphMarkerCross : public TGraphMarkerLine {
 public:
  explicit TGraphMarkerCross(TQGraph_Marker* Owner);

  int32_t HX1 = 0, HY1 = 0, HX2 = 0, HY2 = 0;
  int32_t CX = 0, CY = 0;

  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer) override;
  std::unique_ptr<TGraphItemBase> Clone() const override;
  uint8_t GetGraphKinds() const override { return gkSet_Contour; }
  bool HitTest(const TPoint& Point) const override;
  void SetPosition(const TMarkerPosRec& Pos) override;
  void GetPosition(TMarkerPosRec& Pos) const override { Pos = TMarkerPosRec{First, Second}; }
  void GetAnchorPixel(TPoint& Point) const override { Point = TPoint{CX, CY}; }
  void BeginDrag(const TPoint& Point) override;
  void UpdatePixels() override { SetPosition(TMarkerPosRec{First, Second}); }
  void Draw(GraphCanvas& Canvas, int32_t PenMode) const override;
  bool DragTo(const TPoint& Point, bool Coarse, bool NoSnap) override;
  bool StepToGrid(int32_t Direction, bool Coarse) override;
  // Half length of the arms.
  int32_t ArmLength() const { return Arm_; }

 private:
  int32_t Arm_ = 0;
};

class TGraphMarkerLevelLegend : public TGraphMarkerLine {
 public:
  explicit TGraphMarkerLevelLegend(TQGraph_Marker* Owner);

  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer) override;
  std::unique_ptr<TGraphItemBase> Clone() const override;
  uint8_t GetGraphKinds() const override { return gkSet_Contour; }
  bool HitTest(const TPoint& Point) const override;
  void SetPosition(const TMarkerPosRec& Pos) override;
  void GetPosition(TMarkerPosRec& Pos) const override { Pos = TMarkerPosRec{First, Second}; }
  void BeginDrag(const TPoint& Point) override;
  void UpdatePixels() override { SetPosition(TMarkerPosRec{First, Second}); }
  void Draw(GraphCanvas& Canvas, int32_t PenMode) const override;
  bool DragTo(const TPoint& Point, bool Coarse, bool NoSnap) override;
  bool StepToGrid(int32_t Direction, bool Coarse) override;

  bool IsLegendShown() const;
  TRect GetLegendRect() const;
  double GetValue() const { return First; }
};

// A new marker of the class the type code names (1 cross, 3 level legend, any other a line).
std::unique_ptr<TGraphMarkerLine> CreateMarkerOfType(int32_t TypeCode, TQGraph_Marker* Owner);

}  // namespace kelo
