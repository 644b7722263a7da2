#pragma once
// Drawing routines shared by every graph. They draw on a GraphCanvas or, where
// named ...32, on the off-screen bitmap (TBitmap32: the canvas on the graph's
// image and its line colour). Rectangles are inclusive TRects unless said
// otherwise; nothing is drawn for an empty one.
// Angles of circles: 0 degrees at the left end of the horizontal diameter,
// 90 at the top: a point at angle a lies at (cx - r cos a, cy - r sin a).
#include <QImage>
#include <QPicture>
#include <cstdint>
#include <string>
#include <vector>

#include "curvedata/model/axis_mapping.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"
#include "graph/canvas/graph_canvas.h"

namespace kelo {

// ---------------------------------------------------------------- symbols and samples

// Symbols 0 (none) to 11; see the .cpp for the outline of each. The canvas
// brush fills the polygons, its pen outlines them (drawn solid).
void DrawPointSymbol(GraphCanvas& Canvas, int32_t Symbol, const TPoint& P, int32_t Size);

struct TCurveSampleStyle {
  int32_t Symbol = 0;
  TColor Color = 0;
};
// The line (or bar) sample of a curve legend in Rect; returns its right end.
// FontWidth > 0 makes the sample twice that long, else it spans the rectangle.
// The canvas pen and brush are restored.
int32_t DrawCurveLegendSample(GraphCanvas& Canvas, const TRect& Rect, const TCurveSampleStyle& Style,
                              bool MeasureOnly, bool Bar, int32_t FontWidth, bool WithSymbol);
// A circle centred in Rect outlined in the contrasting colour of Colour.
void DrawCircleSwatch(GraphCanvas& Canvas, const TRect& Rect, TColor Colour);
// A filled triangle spanning Rect pointing left (0), right (1), up (2) or down (3).
void DrawArrowTriangle(GraphCanvas& Canvas, const TRect& Rect, int32_t Direction);

// ---------------------------------------------------------------- frames

// Style 0 plain outline with the canvas pen in Colour; 2 sunken, 3 raised,
// 4 and 5 framed 3-D (one-pixel edges); 1 and >5 none.
void DrawFrame(GraphCanvas& Canvas, const TRect& Rect, int32_t Style, TColor Colour);
void DrawRectOutline(GraphCanvas& Canvas, const TRect& Rect);
// Sets the pen colour (it stays set) and draws the outline.
void DrawRectOutlineColor(GraphCanvas& Canvas, const TRect& Rect, TColor Colour);
void FillRectInclusive(GraphCanvas& Canvas, const TRect& Rect);

// The angular step of arcs of radius R: round(degrees(5 / R)) limited to 4..10.
int32_t ArcStepDegrees(int32_t Radius);
// The vertices DrawArc32 joins (angles modulo 360; a start not below the end
// moves back by 360; the last step is shortened to end at EndAngle).
std::vector<TPoint> ArcPolyline(const TCircleRec& Circle, double StartAngle, double EndAngle);
void DrawArc32(TBitmap32& Bitmap, const TCircleRec& Circle, double StartAngle, bool Closing, double EndAngle);
// The outline for the circle's half mode; Closing adds the diameter of a half.
void DrawPolarFrame32(TBitmap32& Bitmap, const TCircleRec& Circle, bool Closing);
void DrawPolarFrame(GraphCanvas& Canvas, const TCircleRec& Circle, bool Closing);
// Style 1 nothing, 0 plain outline, 2 to 5 two 3-D arcs at r and r + 1.
void DrawPolarFrameStyled32(TBitmap32& Bitmap, const TCircleRec& Circle, int32_t Style, TColor Colour);
void DrawPolarFrameStyled(GraphCanvas& Canvas, const TCircleRec& Circle, int32_t Style, TColor Colour);
// On Bitmap when given, else on the canvas.
void DrawPolarFrameOn(GraphCanvas& Canvas, TBitmap32* Bitmap, const TCircleRec& Circle, TColor Colour,
                      int32_t Style);

// ---------------------------------------------------------------- text

// Text at (X, Y) with the alignment code Align (ta_Left, ta_Center, ta_Right,
// or-ed with a vertical code; y at the text's top by default).
void TextOutAligned(GraphCanvas& Canvas, const std::string& Text, int32_t X, int32_t Align, int32_t Y);
// Text at the top of Rect, at its left edge, centre or right edge (Align
// ta_Left, ta_Center or ta_Right), clipped to Rect.
void DrawTextAligned(GraphCanvas& Canvas, const std::string& Text, const TRect& Rect, int32_t Align);
// A font size for Size: 30 average characters across the width, or 20 lines
// down the height (the smaller side counts); limited to 2..the canvas font size.
int32_t AutoFontSize(const GraphCanvas& Canvas, const TGraphSize& Size);

// ---------------------------------------------------------------- user icons

// A user icon picture: a raster image, or a vector picture (the metafile kind).
struct TUserIconPicture {
  QImage Raster;
  QPicture Metafile;
  bool IsMetafile() const { return !Metafile.isNull(); }
  bool HasGraphic() const { return IsMetafile() || !Raster.isNull(); }
  QSize GraphicSize() const { return IsMetafile() ? Metafile.boundingRect().size() : Raster.size(); }
};
// Places the icon in PlotRect: HAlign 0 left, 1 centre, 2 right; VAlign 0 top,
// 1 middle, 2 bottom; the margins keep it off the edges. Answers the area
// drawn (empty when nothing). Failures draw nothing.
TRect DrawUserIcon(GraphCanvas& Canvas, int32_t HAlign, int32_t VAlign, int32_t MarginX, int32_t MarginY,
                   const TUserIconPicture& Main, const TUserIconPicture& Alternative, const TGraphUserIconsRec& Icons,
                   const TRect& PlotRect);

}  // namespace kelo
