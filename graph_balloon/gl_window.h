#pragma once
// TGLWindow: the balloon graph's OpenGL view. It keeps what the scene shows (the
// contour bands, the axis grid, the arc-ball's rotation and the drawing
// settings), renders the scene on screen in a QOpenGLWidget laid over the
// graph's plot area (mouse input passes through to the graph), renders the same
// scene off screen into an image for pictures, printing and tests, and answers
// picks. Without OpenGL (no display, no driver) it shows nothing and picks
// nothing; the graph carries on without the 3-D view.
#include <QImage>
#include <QPointer>
#include <string>
#include <vector>

#include "foundation/core/objlist.h"
#include "foundation/core/numobj.h"
#include "graph_balloon/balloon_scene.h"
#include "graph_balloon/core/arcball.h"
#include "graph_balloon/core/balloon_contours.h"

class QWidget;

namespace kelo {

class TBallonData;
class TGLView;
struct TAxisRangeRec;

class TGLWindow {
 public:
  TGLWindow();
  ~TGLWindow();
  TGLWindow(const TGLWindow&) = delete;
  TGLWindow& operator=(const TGLWindow&) = delete;

  TBallonContours Contours;
  TBallonAxis Axis;
  TArcBall ArcBall;
  TBallonViewSettings Settings;

  // The on-screen view as a child of Parent (only where OpenGL works); Bounds in
  // the parent's coordinates. Without a view the window still renders images.
  void AttachTo(QWidget* Parent);
  void SetBounds(const TRect& Bounds);
  void SetVisible(bool Flag);
  bool HasView() const;
  QWidget* View() const;
  // Repaints the on-screen view (its scene drawn anew).
  void RenderView();

  // Setters of the graph.
  void ResetView();  // view flags: contour only; the axis grid built
  void SetColorMap(const TContourColor& Map) { Contours.SetColorMap(Map); }
  void ClearContours() { Contours.Clear(); }
  bool LevelsError() const { return Contours.LevelsError; }
  void SetAxisMode(int32_t Mode, bool ShowAxes);
  void SetFontSize(int32_t Size) { Settings.FontSize = Size; }
  void SetViewFlags(uint8_t Flags) { Settings.ViewFlags = Flags; }
  void SetValues(const TBallonData& Data, int32_t DisplayType) { Contours.SetValues(DisplayType, Data); }
  // Contours rebuilt from the data's triangles; the axis grid rebuilt.
  void BuildFromData(const TBallonData& Data);
  void BuildCircle(double Radius) { Axis.BuildCircle(Radius); }
  // Levels of the value range, then the bands.
  void SetLevels(const TAxisRangeRec& Range, TBallonLevelsRec& Levels);
  void ExportTriangles(TObjList<TTriObj>& List, double Radius) const { Contours.ExportTriangles(List, Radius); }

  // The scene as an image of Width x Height (the viewport the square of the width,
  // as on screen); a null image without OpenGL.
  QImage RenderToImage(int32_t Width, int32_t Height);

  // The pick name under Point (window coordinates of a view Width wide): -1
  // outside the square of the width or without triangles.
  int32_t Pick(bool Triangles, const TPoint& Point, int32_t Width) const;
  // The pick read-out ("Pickname:   %d     ") shown in the view's corner, only
  // with the mesh or the points shown; Point in the view's coordinates.
  void ShowPickName(bool Triangles, const TPoint& Point);
  const std::string& PickText() const { return PickText_; }

 private:
  friend class TGLView;
  QPointer<TGLView> View_;
  std::string PickText_;
};

}  // namespace kelo
