#pragma once
// The balloon scene in OpenGL 1.1 immediate mode: contour bands, mesh and points
// of TBallonContours, the spherical angle grid with its ring, labels and axes
// (TBallonAxis), and the small axis cross, all seen through the arc-ball's
// rotation with an orthographic projection. Texts are not drawn by OpenGL: the
// scene hands back their anchors projected to the window, each with whether the
// depth buffer shows something nearer there, and the caller writes the visible
// ones with QPainter. Picking is done on the CPU with the same projection.
#include <QColor>
#include <QFont>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph_balloon/core/arcball.h"
#include "graph_balloon/core/balloon_contours.h"

class QOpenGLFunctions_1_1;
class QPainter;

namespace kelo {

// View flags: bit 0 contour bands, bit 1 mesh, bit 2 points.
enum : uint8_t { bvf_Contour = 1, bvf_Mesh = 2, bvf_Points = 4 };

// Grid modes: 1 grid with ring and labels, 2 grid only, 3 ring and labels only, 0 neither.
struct TBallonLineStyle {
  int32_t Width = 1;
  int32_t PenStyle = 0;
  TColor Colour = clBlack;
};

// What the graph hands to the view for drawing.
struct TBallonViewSettings {
  int32_t FontSize = 12;  // pixels; labels are FontSize - 2 high
  int32_t BackPaintType = 0;
  TColor BackColour = clWhite;
  int32_t SurfacePaintType = 0;  // 0: the surface of outlines-only views is filled with SurfaceColour
  TColor SurfaceColour = 0xC0C0C0;
  TBallonLineStyle LineStyle;
  int32_t ContourMode = 0;  // 0 colours, 1 outlines, 2 colours and outlines, 3 nothing
  int32_t AxisMode = 1;
  bool ShowAxes = true;
  uint8_t ViewFlags = bvf_Contour;
};

// A text of the scene at a point in space, then in the window (top-left origin).
struct TBallonLabel {
  T3Vector At;
  std::string Text;
  double RGB[3] = {0, 0, 0};
  bool CrossSpace = false;  // placed in the axis cross's own projection
  double WinX = 0, WinY = 0, Depth = 0;
  bool Visible = false;
};

class TBallonAxis {
 public:
  TBallonAxis();

  // The unit-sphere grid: GridRows x GridColumns points.
  std::vector<std::vector<T3Vector>> Grid;
  std::vector<T3Vector> Circle;
  int32_t GridColumns = 0;
  int32_t GridRows = 0;
  int32_t Resolution = 0;  // 0, 1, 2, 3: 36, 72, 180, 360 azimuth steps
  double AxisLength = 1.2;
  double RingRadius = 1.14;
  double CircleRadius = 1.05;
  double LabelRadius = 1.14;
  double GridRadius = 1.005;
  double GridColor[3] = {0.7, 0.7, 0.7};
  double CircleColor[3] = {0.3, 0.3, 0.3};
  double XAxisColor[3] = {0, 0, 1};
  double YAxisColor[3] = {0, 1, 0};
  double ZAxisColor[3] = {1, 0, 0};
  double TextColor[3] = {0, 0, 0};
  double GridWidth = 1.0;
  double CircleWidth = 2.0;
  double RingWidth = 1.0;
  double AxesWidth = 1.0;

  void BuildGrid();
  void BuildCircle(double Radius);
  // The great circle through both poles at azimuth Azimuth (degrees): a scan line.
  void BuildScanLine(double Azimuth);
  double GetMaxRadius() const;
  // Lines with OpenGL; the texts go into Labels.
  void Draw(QOpenGLFunctions_1_1& GL, int32_t AxisMode, bool ShowAxes, std::vector<TBallonLabel>& Labels) const;
};

// Immediate-mode drawing of the contours (Part of the view's scene).
void DrawBallonMesh(QOpenGLFunctions_1_1& GL, const TBallonContours& C, bool Fill, bool Wire);
void DrawBallonPoints(QOpenGLFunctions_1_1& GL, const TBallonContours& C, bool Large);
void DrawBallonBands(QOpenGLFunctions_1_1& GL, const TBallonContours& C, const TBallonViewSettings& S);

// The half width of the orthographic box the scene is seen through.
double BallonViewExtent(const TBallonAxis& Axis);

// Everything of one frame into the current framebuffer: the viewport is the
// square (0, 0, Width, Width) as the view is; Height is the framebuffer's height.
// Labels come back projected, with their visibility from the depth buffer.
void RenderBallonScene(QOpenGLFunctions_1_1& GL, const TBallonContours& Contours, const TBallonAxis& Axis,
                       const TGLMatrix& Rotation, const TBallonViewSettings& Settings, int32_t Width, int32_t Height,
                       std::vector<TBallonLabel>& Labels);

// The label font of a size (cached: the same object while the size stays).
const QFont& BallonLabelFont(int32_t PixelHeight);
// The visible labels with QPainter.
void DrawBallonLabels(QPainter& Painter, const std::vector<TBallonLabel>& Labels, int32_t FontSize);

// The pick name under a window point (top-left origin, in a view of Width x
// Width): Triangles picks mesh triangles, else points; the nearest hit within a
// 5 x 5 box; -1 when nothing is hit.
int32_t PickBallon(const TBallonContours& Contours, const TBallonAxis& Axis, const TGLMatrix& Rotation,
                   int32_t Width, const TPoint& Point, bool Triangles);

}  // namespace kelo
