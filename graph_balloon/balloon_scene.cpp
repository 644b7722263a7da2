/*
 * Draws a spherical plot (contour surface, mesh, points, axis sphere and a small axis cross) with
 * fixed-function OpenGL, and finds the item under a mouse position. RenderBallonScene sets the
 * shared GL state, draws the surface before the axes, then projects the collected labels and tests
 * them against the finished depth buffer. DrawBallonLabels later paints the visible texts with a
 * QPainter, so it needs the label list of a completed render. Picking uses no GL: it repeats the
 * same orthographic projection on the CPU, so both sides must agree on rotation, view extent and
 * width.
 */
#include "graph_balloon/balloon_scene.h"

#include <QOpenGLFunctions_1_1>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/math/geometry.h"
#include "graph/canvas/graph_canvas.h"

namespace kelo {

namespace {

constexpr double kPi = 3.14159265358979323846;

T3Vector Scaled(const T3Vector& V, double S) { return {V.X * S, V.Y * S, V.Z * S}; }

void Vertex(QOpenGLFunctions_1_1& GL, const T3Vector& V) { GL.glVertex3d(V.X, V.Y, V.Z); }

void Colour(QOpenGLFunctions_1_1& GL, const double (&RGB)[3]) { GL.glColor4d(RGB[0], RGB[1], RGB[2], 1.0); }

void Colour(QOpenGLFunctions_1_1& GL, TColor C) {
  double rgb[3];
  ColorToRGB(C, rgb);
  Colour(GL, rgb);
}

// glColor is allowed between glBegin and glEnd, so DrawBallonMesh can call this once per triangle;
// its three corners then share one colour and no gradient appears. Kinds not listed come out
// white.
void MeshKindColour(QOpenGLFunctions_1_1& GL, int32_t Kind) {
  switch (Kind) {
    case 1: GL.glColor4d(0.7, 0.5, 0.5, 1.0); break;
    case 2: GL.glColor4d(0.7, 0.7, 0.7, 1.0); break;
    case 3: GL.glColor4d(0.5, 0.5, 0.7, 1.0); break;
    case -3: GL.glColor4d(0.0, 0.0, 1.0, 1.0); break;
    case -2: GL.glColor4d(0.0, 0.0, 0.0, 1.0); break;
    case -1: GL.glColor4d(1.0, 0.0, 0.0, 1.0); break;
    default: GL.glColor4d(1.0, 1.0, 1.0, 1.0); break;
  }
}

// Stores only the anchor, text and colour. The window position, depth and visibility are worked
// out at the end of RenderBallonScene, where Cross selects the projection of the axis cross
// instead of that of the scene.
void AddLabel(std::vector<TBallonLabel>& Labels, const T3Vector& At, const std::string& Text, const double (&RGB)[3],
              bool Cross = false) {
  TBallonLabel l;
  l.At = At;
  l.Text = Text;
  std::copy(RGB, RGB + 3, l.RGB);
  l.CrossSpace = Cross;
  Labels.push_back(l);
}

std::string Degrees(double V) {
  char b[32];
  // Rounding to whole degrees hides floating-point noise from the step products: 29.9999 prints as
  // "30".
  std::snprintf(b, sizeof b, "%.0f", V);
  return b;
}

// Column-major 4 x 4 applied to a point.
void Transform(const double (&M)[16], const T3Vector& V, double (&Out)[4]) {
  // The point has an implied fourth coordinate of 1, so elements 12 to 14 act as the translation.
  for (int i = 0; i < 4; ++i) Out[i] = M[i] * V.X + M[4 + i] * V.Y + M[8 + i] * V.Z + M[12 + i];
}

// The model view of the axis cross: translated to its corner, then rotated.
void CrossModelView(const TGLMatrix& Rotation, double (&M)[16]) {
  for (int i = 0; i < 16; ++i) M[i] = Rotation[static_cast<size_t>(i)];
  // Elements 12 to 14 are the translation column, so a point is rotated first and then moved. In
  // the -1..1 projection the cross's origin lands at (1 - 0.85) / 2 = 0.075 of the width from the
  // left and 0.15 from the bottom; z = 1 in a depth range of 2 gives depth 0.25.
  M[12] = -0.85;
  M[13] = -0.7;
  M[14] = 1.0;
}

// A point of the scene in the window of a Width x Width view: x to the right, y
// upwards (OpenGL's), depth 0..1.
struct TWinPoint {
  double X, Y, Depth;
};

// Repeats on the CPU what glOrtho(-Extent, Extent, ..., -DepthExtent, DepthExtent) and a Width x
// Width viewport do. Z is negated because OpenGL looks along -z, so a larger z means a smaller
// depth. There is no divide by the fourth coordinate, as the projection is orthographic. With
// Width 400, a point at the centre maps to (200, 200) and depth 0.5.
TWinPoint Project(const double (&ModelView)[16], double Extent, double DepthExtent, int32_t Width, const T3Vector& V) {
  double e[4];
  Transform(ModelView, V, e);
  const double nx = e[0] / Extent, ny = e[1] / Extent, nz = -e[2] / DepthExtent;
  return {(nx + 1.0) * 0.5 * Width, (ny + 1.0) * 0.5 * Width, (nz + 1.0) * 0.5};
}

void RotationArray(const TGLMatrix& R, double (&M)[16]) {
  for (int i = 0; i < 16; ++i) M[i] = R[static_cast<size_t>(i)];
}

}  // namespace

// ---------------------------------------------------------------- axis

TBallonAxis::TBallonAxis() = default;

void TBallonAxis::BuildGrid() {
  static const int32_t steps[4] = {36, 72, 180, 360};
  // A resolution outside 0..3 gives an empty grid, and Draw then skips both the grid and the
  // rings. Resolution 0 gives 36 columns and 19 rows, a step of 10 degrees both ways.
  const int32_t columns = Resolution >= 0 && Resolution <= 3 ? steps[Resolution] : 0;
  const int32_t rows = columns > 0 ? columns / 2 + 1 : 0;
  GridColumns = columns;
  GridRows = rows;
  Grid.assign(static_cast<size_t>(rows), std::vector<T3Vector>(static_cast<size_t>(columns)));
  // Rows run from pole to pole, both included, hence the division by rows - 1. Columns stop one
  // step short of the full turn, so the first meridian is not repeated and the parallels need a
  // line loop to close. Angles are in radians here, while the two circle builders pass degrees.
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      SphericalToCartesian({1.0, i * kPi / (rows - 1), j * 2.0 * kPi / columns}, false,
                           Grid[static_cast<size_t>(i)][static_cast<size_t>(j)]);
}

// Shares the Circle vector with BuildScanLine, so whichever is called last decides what Draw
// shows.
void TBallonAxis::BuildCircle(double Radius) {
  Circle.resize(36);
  for (int i = 0; i < 36; ++i) SphericalToCartesian({Radius, i * 10.0 - 180.0, 1.0}, true, Circle[static_cast<size_t>(i)]);
}

void TBallonAxis::BuildScanLine(double Azimuth) {
  Circle.resize(36);
  for (int i = 0; i < 36; ++i)
    SphericalToCartesian({1.0, i * 10.0 - 180.0, Azimuth}, true, Circle[static_cast<size_t>(i)]);
}

// Sets the scale of the whole view through BallonViewExtent, so changing one of these lengths
// changes both the rendering and the picking.
double TBallonAxis::GetMaxRadius() const { return std::max({AxisLength, LabelRadius, GridRadius}); }

// Mode 1 draws grid and rings, mode 2 the grid only, mode 3 the rings only; other modes draw
// neither. The axes and the circle do not depend on the mode. Labels are appended, never cleared,
// so the caller must empty the list beforehand.
void TBallonAxis::Draw(QOpenGLFunctions_1_1& GL, int32_t AxisMode, bool ShowAxes,
                       std::vector<TBallonLabel>& Labels) const {
  GLfloat saved = 1.0f;
  GL.glGetFloatv(GL_LINE_WIDTH, &saved);
  GL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  const int32_t rows = GridRows, cols = GridColumns;
  auto grid = [&](int32_t i, int32_t j) { return Grid[static_cast<size_t>(i)][static_cast<size_t>(j)]; };
  if ((AxisMode == 1 || AxisMode == 2) && rows > 2 && cols > 0) {
    Colour(GL, GridColor);
    GL.glLineWidth(static_cast<GLfloat>(GridWidth));
    // The first and last rows are the poles, where a parallel shrinks to a point. They are left
    // out, and the meridians below also stop one row short of them.
    for (int32_t i = 1; i <= rows - 2; ++i) {
      GL.glBegin(GL_LINE_LOOP);
      for (int32_t j = 0; j < cols; ++j) Vertex(GL, Scaled(grid(i, j), GridRadius));
      GL.glEnd();
    }
    for (int32_t j = 0; j < cols; ++j) {
      GL.glBegin(GL_LINE_STRIP);
      for (int32_t i = 1; i <= rows - 2; ++i) Vertex(GL, Scaled(grid(i, j), GridRadius));
      GL.glEnd();
    }
  }
  if ((AxisMode == 1 || AxisMode == 3) && rows > 2 && cols > 0) {
    Colour(GL, GridColor);
    GL.glLineWidth(static_cast<GLfloat>(RingWidth));
    // The row counts BuildGrid produces are odd, so this is exactly the 90 degree row: 19 rows
    // give row 9.
    const int32_t equator = rows / 2;
    GL.glBegin(GL_LINE_LOOP);
    for (int32_t j = 0; j < cols; ++j) Vertex(GL, Scaled(grid(equator, j), RingRadius));
    GL.glEnd();
    GL.glBegin(GL_LINES);
    // Scale marks: short strokes from 97 % of the ring radius out to the ring, one per grid
    // column.
    for (int32_t j = 0; j < cols; ++j) {
      Vertex(GL, Scaled(grid(equator, j), 0.97 * RingRadius));
      Vertex(GL, Scaled(grid(equator, j), RingRadius));
    }
    GL.glEnd();
    GL.glBegin(GL_LINE_STRIP);
    // Column 0 only, so this ring is a half circle from pole to pole, not a full one.
    for (int32_t i = 0; i < rows; ++i) Vertex(GL, Scaled(grid(i, 0), RingRadius));
    GL.glEnd();
    GL.glBegin(GL_LINES);
    for (int32_t i = 0; i < rows; ++i) {
      Vertex(GL, Scaled(grid(i, 0), 0.97 * RingRadius));
      Vertex(GL, Scaled(grid(i, 0), RingRadius));
    }
    GL.glEnd();
    // Every third column gets a label: with 36 columns that is 0, 30, ... 330 degrees; finer grids
    // give closer labels.
    for (int32_t j = 0; j < cols; j += 3)
      AddLabel(Labels, Scaled(grid(equator, j), LabelRadius), Degrees(360.0 / cols * j), TextColor);
    // The equator row is skipped because its point in column 0 already carries the "0" of the
    // other ring, and two texts would overlap there.
    for (int32_t i = 0; i < rows; i += 3)
      if (i != equator) AddLabel(Labels, Scaled(grid(i, 0), LabelRadius), Degrees(180.0 / (rows - 1) * i), TextColor);
  }
  if (ShowAxes) {
    GL.glLineWidth(static_cast<GLfloat>(AxesWidth));
    const double L = AxisLength;
    GL.glBegin(GL_LINES);
    Colour(GL, XAxisColor);
    GL.glVertex3d(-L, 0, 0);
    GL.glVertex3d(L, 0, 0);
    Colour(GL, YAxisColor);
    GL.glVertex3d(0, -L, 0);
    GL.glVertex3d(0, L, 0);
    Colour(GL, ZAxisColor);
    GL.glVertex3d(0, 0, -L);
    GL.glVertex3d(0, 0, L);
    GL.glEnd();
    // Slightly beyond the axis ends, so that the texts do not start on the lines themselves.
    const double t = 1.01 * L;
    AddLabel(Labels, {t, 0, 0}, "+X", TextColor);
    AddLabel(Labels, {0, t, 0}, "+Y", TextColor);
    AddLabel(Labels, {0, 0, t}, "+Z", TextColor);
    AddLabel(Labels, {-t, 0, 0}, "-X", TextColor);
    AddLabel(Labels, {0, -t, 0}, "-Y", TextColor);
    AddLabel(Labels, {0, 0, -t}, "-Z", TextColor);
  }
  // An empty Circle is what switches this curve off.
  if (!Circle.empty()) {
    GL.glLineWidth(static_cast<GLfloat>(CircleWidth));
    Colour(GL, CircleColor);
    GL.glBegin(GL_LINE_STRIP);
    for (const T3Vector& c : Circle) Vertex(GL, Scaled(c, CircleRadius));
    GL.glEnd();
  }
  GL.glLineWidth(saved);
}

// ---------------------------------------------------------------- contours

void DrawBallonMesh(QOpenGLFunctions_1_1& GL, const TBallonContours& C, bool Fill, bool Wire) {
  // Both passes index Points by the triangles' corners, so those indexes must be valid; no range
  // check is made.
  if (!C.HasTriangles()) return;
  GL.glLineWidth(1.0f);
  auto corner = [&](const TBallonContourTriangle& t, int j) {
    return C.Points[static_cast<size_t>(t.Corners[j])].Position;
  };
  if (Fill) {
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Pushes the filled faces slightly back in depth, by the amount RenderBallonScene sets with
    // glPolygonOffset. Without it the wires, drawn at the same depth under GL_LESS, would fail the
    // depth test or flicker.
    GL.glEnable(GL_POLYGON_OFFSET_FILL);
    GL.glBegin(GL_TRIANGLES);
    for (const TBallonContourTriangle& t : C.Triangles) {
      MeshKindColour(GL, t.MeshKind);
      for (int j = 0; j < 3; ++j) Vertex(GL, corner(t, j));
    }
    GL.glEnd();
    GL.glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (Wire) {
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    GL.glColor4d(0.2, 0.2, 0.2, 1.0);
    GL.glBegin(GL_TRIANGLES);
    for (const TBallonContourTriangle& t : C.Triangles)
      for (int j = 0; j < 3; ++j) Vertex(GL, corner(t, j));
    GL.glEnd();
  }
}

void DrawBallonPoints(QOpenGLFunctions_1_1& GL, const TBallonContours& C, bool Large) {
  if (C.Points.empty()) return;
  GL.glPolygonMode(GL_FRONT, GL_POINT);
  // Larger points keep them visible where mesh lines meet at the same corners. PickBallon's reach
  // for points relies on the small size of 3 pixels.
  GL.glPointSize(Large ? 5.0f : 3.0f);
  GL.glColor4d(0.5, 0.0, 0.0, 1.0);
  GL.glBegin(GL_POINTS);
  for (const TBallonContourPoint& p : C.Points) Vertex(GL, p.Position);
  GL.glEnd();
}

// Mode 0 fills the bands, mode 1 draws the level lines, mode 2 does both and mode 3 draws nothing.
// The fill comes first, so that its depth hides the lines on the far side.
void DrawBallonBands(QOpenGLFunctions_1_1& GL, const TBallonContours& C, const TBallonViewSettings& S) {
  const int32_t mode = S.ContourMode;
  if (mode == 3 || !C.HasTriangles()) return;
  // Many thousand pieces: drawn from arrays, not vertex by vertex.
  const TBallonBandTexture& tex = C.BandTexture();
  if ((mode == 0 || mode == 2) && tex.Usable) {
    // Each triangle once, coloured by a table of the bands over its corners' values:
    // the picture of the pieces at a quarter of their vertices.
    GLuint name = 0;
    GL.glGenTextures(1, &name);
    GL.glBindTexture(GL_TEXTURE_1D, name);
    // Nearest filtering keeps the band edges sharp; linear filtering would mix the colours of
    // neighbouring bands.
    GL.glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GL.glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL.glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GL.glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, tex.Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex.Table.data());
    // The texel replaces the current colour, so whatever glColor was set before has no influence
    // on the bands.
    GL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    GL.glEnable(GL_TEXTURE_1D);
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GL.glEnable(GL_POLYGON_OFFSET_FILL);
    GL.glDisable(GL_BLEND);
    GL.glEnableClientState(GL_VERTEX_ARRAY);
    GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // These are pointers into the contours' own vectors, which must stay unchanged until
    // glDrawArrays returns. No vertex buffer may be bound, since GL would then read the pointers
    // as offsets into it.
    GL.glVertexPointer(3, GL_FLOAT, 0, tex.Vertices.data());
    GL.glTexCoordPointer(1, GL_FLOAT, 0, tex.TexelPositions.data());
    GL.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tex.Vertices.size() / 3));
    GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GL.glDisableClientState(GL_VERTEX_ARRAY);
    GL.glDisable(GL_POLYGON_OFFSET_FILL);
    // Blending goes back on because RenderBallonScene enables it for the smoothed lines and points
    // drawn afterwards.
    GL.glEnable(GL_BLEND);
    GL.glDisable(GL_TEXTURE_1D);
    GL.glBindTexture(GL_TEXTURE_1D, 0);
    GL.glDeleteTextures(1, &name);
  } else if (mode == 0 || mode == 2) {
    // The route without a texture: the vertices hold three floats each and the colours four bytes
    // each, in matching order.
    const TBallonDrawArrays& a = C.BandArrays();
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GL.glEnable(GL_POLYGON_OFFSET_FILL);
    GL.glDisable(GL_BLEND);  // opaque pieces: blending would only cost time
    GL.glEnableClientState(GL_VERTEX_ARRAY);
    GL.glEnableClientState(GL_COLOR_ARRAY);
    GL.glVertexPointer(3, GL_FLOAT, 0, a.Vertices.data());
    GL.glColorPointer(4, GL_UNSIGNED_BYTE, 0, a.Colours.data());
    GL.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(a.Vertices.size() / 3));
    GL.glDisableClientState(GL_COLOR_ARRAY);
    GL.glDisableClientState(GL_VERTEX_ARRAY);
    GL.glDisable(GL_POLYGON_OFFSET_FILL);
    GL.glEnable(GL_BLEND);
  }
  // With another paint type no surface is drawn in this mode, so nothing writes depth in front of
  // the level lines on the far side.
  if (mode == 1 && S.SurfacePaintType == 0) {
    // Outlines only: the surface in the layout's surface colour.
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GL.glEnable(GL_POLYGON_OFFSET_FILL);
    Colour(GL, S.SurfaceColour);
    GL.glBegin(GL_TRIANGLES);
    for (const TBallonContourTriangle& t : C.Triangles)
      for (int j = 0; j < 3; ++j) Vertex(GL, C.Points[static_cast<size_t>(t.Corners[j])].Position);
    GL.glEnd();
    GL.glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (mode == 1 || mode == 2) {
    const std::vector<float>& segments = C.LevelSegments();
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    GL.glLineWidth(static_cast<GLfloat>(std::max(1, S.LineStyle.Width)));
    Colour(GL, S.LineStyle.Colour);
    GL.glEnableClientState(GL_VERTEX_ARRAY);
    GL.glVertexPointer(3, GL_FLOAT, 0, segments.data());
    // Each segment is two vertices of three floats, so six floats make one line.
    GL.glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(segments.size() / 3));
    GL.glDisableClientState(GL_VERTEX_ARRAY);
    GL.glLineWidth(1.0f);
  }
}

// ---------------------------------------------------------------- the frame

double BallonViewExtent(const TBallonAxis& Axis) { return Axis.GetMaxRadius() * 1.1; }

void RenderBallonScene(QOpenGLFunctions_1_1& GL, const TBallonContours& Contours, const TBallonAxis& Axis,
                       const TGLMatrix& Rotation, const TBallonViewSettings& S, int32_t Width, int32_t Height,
                       std::vector<TBallonLabel>& Labels) {
  Labels.clear();
  double back[3];
  ColorToRGB(S.BackColour, back);
  GL.glEnable(GL_DEPTH_TEST);
  GL.glDepthFunc(GL_LESS);
  GL.glClearDepth(1.0);
  GL.glPolygonOffset(1.0f, 1.0f);
  GL.glDisable(GL_TEXTURE_2D);
  GL.glEnable(GL_BLEND);
  GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  GL.glEnable(GL_LINE_SMOOTH);
  GL.glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  GL.glEnable(GL_POINT_SMOOTH);
  GL.glClearColor(static_cast<GLfloat>(back[0]), static_cast<GLfloat>(back[1]), static_cast<GLfloat>(back[2]), 1.0f);
  GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The viewport is a square of the width, anchored at the bottom left, so the sphere stays round
  // whatever the height. With Width 400 and Height 300 the upper 100 rows of the square fall
  // outside the window.
  GL.glViewport(0, 0, Width, Width);
  const double h = BallonViewExtent(Axis);
  GL.glMatrixMode(GL_PROJECTION);
  GL.glLoadIdentity();
  GL.glOrtho(-h, h, -h, h, -h, h);
  GL.glMatrixMode(GL_MODELVIEW);
  GL.glLoadMatrixf(Rotation.data());
  GL.glLineWidth(1.0f);

  const uint8_t f = S.ViewFlags;
  if (f & bvf_Contour) DrawBallonBands(GL, Contours, S);
  // The mesh fills its faces only when the contour view is off; otherwise the fill would compete
  // with the bands at the same depth.
  if (f & bvf_Mesh) DrawBallonMesh(GL, Contours, !(f & bvf_Contour), true);
  if (f & bvf_Points) {
    // Points alone would also show those on the far side. The filled mesh is drawn first so that
    // its depth hides them.
    if (!(f & (bvf_Contour | bvf_Mesh))) DrawBallonMesh(GL, Contours, true, false);
    DrawBallonPoints(GL, Contours, (f & bvf_Mesh) != 0);
  }
  Axis.Draw(GL, S.AxisMode, S.ShowAxes, Labels);

  // The axis cross in its own projection.
  GL.glMatrixMode(GL_PROJECTION);
  // From here on the scene's matrices are replaced. The label loop below therefore projects with
  // its own copies, and its extents 1 and 2 must match this glOrtho call.
  GL.glLoadIdentity();
  GL.glOrtho(-1, 1, -1, 1, -2, 2);
  GL.glMatrixMode(GL_MODELVIEW);
  double cross[16];
  CrossModelView(Rotation, cross);
  GL.glLoadMatrixd(cross);
  GL.glLineWidth(1.0f);
  const double len = 0.1;
  GL.glBegin(GL_LINES);
  GL.glColor4d(1, 0, 0, 1);
  GL.glVertex3d(0, 0, 0);
  GL.glVertex3d(len, 0, 0);
  GL.glColor4d(0, 1, 0, 1);
  GL.glVertex3d(0, 0, 0);
  GL.glVertex3d(0, len, 0);
  GL.glColor4d(0, 0, 1, 1);
  GL.glVertex3d(0, 0, 0);
  GL.glVertex3d(0, 0, len);
  GL.glEnd();
  const double black[3] = {0, 0, 0};
  AddLabel(Labels, {1.01 * len, 0, 0}, "X", black, true);
  AddLabel(Labels, {0, 1.01 * len, 0}, "Y", black, true);
  AddLabel(Labels, {0, 0, 1.01 * len}, "Z", black, true);

  // Where each text goes, and whether something nearer hides its anchor.
  double rot[16];
  // This must run after everything is drawn, since visibility is read from the finished depth
  // buffer.
  RotationArray(Rotation, rot);
  for (TBallonLabel& l : Labels) {
    const TWinPoint w = l.CrossSpace ? Project(cross, 1.0, 2.0, Width, l.At) : Project(rot, h, h, Width, l.At);
    l.WinX = w.X;
    // The painter counts y downwards from the top of the window, OpenGL upwards from the bottom.
    // The depth read below still needs the unflipped w.Y.
    l.WinY = Height - w.Y;
    l.Depth = w.Depth;
    const int32_t px = static_cast<int32_t>(std::floor(w.X)), py = static_cast<int32_t>(std::floor(w.Y));
    l.Visible = false;
    // Anchors outside the window stay hidden and are not read, because glReadPixels gives
    // undefined values there.
    if (px < 0 || py < 0 || px >= Width || py >= Height || w.Depth < 0 || w.Depth > 1) continue;
    // Starts at the far plane, so if GL refuses the read the label counts as visible.
    GLfloat depth = 1.0f;
    GL.glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // The tolerance lets a label show although the line it belongs to was drawn at almost the same
    // depth: an anchor at 0.500 over a stored 0.499 is visible, over 0.490 it is hidden.
    l.Visible = w.Depth <= depth + 2e-3;
  }
  // Leave the fixed-function state as found for whoever draws next (Qt's painter on the view).
  GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  GL.glLineWidth(1.0f);
  GL.glPointSize(1.0f);
  GL.glDisable(GL_DEPTH_TEST);
  GL.glDisable(GL_LINE_SMOOTH);
  GL.glDisable(GL_POINT_SMOOTH);
  GL.glDisable(GL_POLYGON_OFFSET_FILL);
  GL.glMatrixMode(GL_PROJECTION);
  GL.glLoadIdentity();
  GL.glMatrixMode(GL_MODELVIEW);
  GL.glLoadIdentity();
  GL.glFlush();
}

// Keeps one font and rebuilds it only when the height changes, which saves resolving the family on
// each repaint. The returned reference is to that shared object, so a later call with another
// height changes it; copy the font to keep it. The static state has no lock.
const QFont& BallonLabelFont(int32_t PixelHeight) {
  static QFont font;
  static int32_t size = -1;
  if (size != PixelHeight) {
    font = QFont(QString::fromStdString(GraphCanvas::ResolveFontFamily("Verdana")));
    font.setPixelSize(std::max(1, PixelHeight));
    size = PixelHeight;
  }
  return font;
}

// The painter must use the same pixel units as the Width and Height given to RenderBallonScene.
// Each text starts at its anchor, with the baseline on it. FontSize 12 gives a pixel height of 10.
void DrawBallonLabels(QPainter& Painter, const std::vector<TBallonLabel>& Labels, int32_t FontSize) {
  Painter.setFont(BallonLabelFont(FontSize - 2));
  for (const TBallonLabel& l : Labels) {
    if (!l.Visible) continue;
    Painter.setPen(QColor::fromRgbF(static_cast<float>(l.RGB[0]), static_cast<float>(l.RGB[1]),
                                    static_cast<float>(l.RGB[2])));
    Painter.drawText(QPointF(l.WinX, l.WinY), QString::fromStdString(l.Text));
  }
}

// ---------------------------------------------------------------- picking

namespace {

double Cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Each segment must have its ends on different sides of the other's line. A zero counts as not
// positive, so collinear segments give false even when they overlap. For (0,0)-(2,2) and
// (0,2)-(2,0) the products are -4, 4 and 4, -4, so they cross.
bool SegmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  const double d1 = Cross2(x4 - x3, y4 - y3, x1 - x3, y1 - y3), d2 = Cross2(x4 - x3, y4 - y3, x2 - x3, y2 - y3);
  const double d3 = Cross2(x2 - x1, y2 - y1, x3 - x1, y3 - y1), d4 = Cross2(x2 - x1, y2 - y1, x4 - x1, y4 - y1);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Whether the projected triangle meets the box, and its depth at the box's centre.
bool TriangleMeetsBox(const TWinPoint (&P)[3], double CX, double CY, double Half, double& Depth) {
  const double area = Cross2(P[1].X - P[0].X, P[1].Y - P[0].Y, P[2].X - P[0].X, P[2].Y - P[0].Y);
  bool hit = false;
  // A triangle seen edge-on has no usable area for the weights and goes straight to the edge test.
  if (std::fabs(area) > 1e-12) {
    // Barycentric weights of the box's centre. Dividing by the signed area makes them independent
    // of the winding, so triangles facing away count too. For (0,0), (4,0), (0,4) and centre (1,1)
    // the area term is 16 and the weights are 0.5, 0.25, 0.25.
    const double w0 = Cross2(P[1].X - CX, P[1].Y - CY, P[2].X - CX, P[2].Y - CY) / area;
    const double w1 = Cross2(P[2].X - CX, P[2].Y - CY, P[0].X - CX, P[0].Y - CY) / area;
    const double w2 = 1.0 - w0 - w1;
    if (w0 >= 0 && w1 >= 0 && w2 >= 0) {
      Depth = w0 * P[0].Depth + w1 * P[1].Depth + w2 * P[2].Depth;
      return true;
    }
  }
  // The centre lies outside, but the box may still touch the triangle: either a corner is in the
  // box or an edge crosses one of its sides.
  const double x0 = CX - Half, x1 = CX + Half, y0 = CY - Half, y1 = CY + Half;
  for (int k = 0; k < 3 && !hit; ++k) {
    const TWinPoint &a = P[k], &b = P[(k + 1) % 3];
    if (a.X >= x0 && a.X <= x1 && a.Y >= y0 && a.Y <= y1) hit = true;
    const double box[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int e = 0; e < 4 && !hit; ++e)
      hit = SegmentsCross(a.X, a.Y, b.X, b.Y, box[e][0], box[e][1], box[(e + 1) % 4][0], box[(e + 1) % 4][1]);
  }
  // Outside the triangle there is no depth at the centre to interpolate, so the nearest corner
  // stands in. On a miss Depth stays unset, so callers must test the result first.
  if (hit) Depth = std::min({P[0].Depth, P[1].Depth, P[2].Depth});
  return hit;
}

}  // namespace

// Returns the pick name of the nearest hit, or -1 for none. Point counts from the top left of the
// Width x Width square, and Rotation and Axis must be those of the picture on screen. Every item
// is projected on each call, so the cost grows with the size of the contours.
int32_t PickBallon(const TBallonContours& C, const TBallonAxis& Axis, const TGLMatrix& Rotation, int32_t Width,
                   const TPoint& Point, bool Triangles) {
  if (!C.HasTriangles() || Width <= 0 || Point.X < 0 || Point.Y < 0 || Point.X > Width || Point.Y > Width) return -1;
  const double h = BallonViewExtent(Axis);
  double rot[16];
  RotationArray(Rotation, rot);
  // The box's centre in OpenGL's window coordinates (y upwards), at the pixel's centre.
  const double cx = Point.X + 0.5, cy = Width - Point.Y - 0.5, half = 2.5;
  int32_t best = -1;
  // Beyond the depth range 0..1 of the view, so the first hit is taken. The strict comparison
  // keeps the earlier item when two depths are equal.
  double bestDepth = 2.0;
  if (Triangles) {
    for (const TBallonContourTriangle& t : C.Triangles) {
      TWinPoint p[3];
      for (int j = 0; j < 3; ++j)
        p[j] = Project(rot, h, h, Width, C.Points[static_cast<size_t>(t.Corners[j])].Position);
      double depth;
      if (TriangleMeetsBox(p, cx, cy, half, depth) && depth < bestDepth) {
        bestDepth = depth;
        best = TrianglePickName(t.Index);
      }
    }
  } else {
    const double reach = half + 1.5;  // the small points are 3 pixels wide
    // Points compete only with each other here; the surface takes no part in the depth comparison.
    for (const TBallonContourPoint& q : C.Points) {
      const TWinPoint w = Project(rot, h, h, Width, q.Position);
      if (std::fabs(w.X - cx) <= reach && std::fabs(w.Y - cy) <= reach && w.Depth < bestDepth) {
        bestDepth = w.Depth;
        best = PointPickName(q.Index);
      }
    }
  }
  return best;
}

}  // namespace kelo
