/*
 * Turns mouse drags over the plot area into the matrix the view is drawn with. A drag runs
 * BeginDrag, Drag, EndDrag. In mode 0 each Drag derives Current from the unchanged Committed view
 * and the turn between the drag's start and present points, and EndDrag commits it. In modes 1 to
 * 3 each move adds to Angles and replaces both matrices at once. Angles therefore does not follow
 * free drags, which is why the stream carries the matrix as well as the angles.
 */
#include "graph_balloon/core/arcball.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/math/geometry.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

T3Matrix RotationOf(const T3Vector& Angles) {
  T3Matrix rx, ry, rz, m;
  RotationMatrixX(rx, Angles.X * kDegToRad);
  RotationMatrixY(ry, Angles.Y * kDegToRad);
  RotationMatrixZ(rz, Angles.Z * kDegToRad);
  MatMul3Triple(rx, ry, rz, m);
  return m;
}

// A point of the plot area on the unit sphere (the rim for points outside the disc).
TQuaternion OnSphere(TQuaternion Q) {
  // (0.6, 0) has d = 0.36 and gets Z = 0.8; (3, 4) has d = 25 and is pulled back to (0.6, 0.8, 0).
  // The branch also keeps the square root's argument from going negative.
  const double d = Q.X * Q.X + Q.Y * Q.Y;
  if (d > 1.0) {
    const double s = 1.0 / std::sqrt(d);
    Q.X *= s;
    Q.Y *= s;
    Q.Z = 0.0;
  } else {
    Q.Z = std::sqrt(1.0 - d);
  }
  return Q;
}

// An angle reduced into (-360, 360), keeping its sign.
double ReduceAngle(double A) { return std::fmod(A, 360.0); }

}  // namespace

TGLMatrix IdentityMatrix() {
  TGLMatrix m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

TGLMatrix AnglesToMatrix(const T3Vector& Angles) {
  const T3Matrix r = RotationOf(Angles);
  TGLMatrix m{};
  // The storage is by columns: r[1][0] lands in m[1] and r[0][1] in m[4]. Exchanging the two
  // indices would give the inverse rotation.
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) m[static_cast<size_t>(4 * col + row)] = static_cast<float>(r[row][col]);
  m[15] = 1.0f;
  return m;
}

void RotateVector(T3Vector& V, const T3Vector& Angles) {
  T3Vector w;
  MatVecMul3(RotationOf(Angles), V, w);
  V = w;
}

void RotateTriangle(T3Vector (&Vertices)[3], const T3Vector& Angles) {
  const T3Matrix r = RotationOf(Angles);
  for (T3Vector& v : Vertices) {
    T3Vector w;
    MatVecMul3(r, v, w);
    v = w;
  }
}

TGLMatrix QuaternionToMatrix(const TQuaternion& Q) {
  const double n = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  // Q may have any length: (0, 0, 1, 1) gives s = 1 and so m[0] = 0, m[1] = 1, m[4] = -1, a
  // quarter turn about Z.
  const double s = n > 0.0 ? 2.0 / n : 0.0;
  const double xs = Q.X * s, ys = Q.Y * s, zs = Q.Z * s;
  const double wx = Q.W * xs, wy = Q.W * ys, wz = Q.W * zs;
  const double xx = Q.X * xs, xy = Q.X * ys, xz = Q.X * zs;
  const double yy = Q.Y * ys, yz = Q.Y * zs, zz = Q.Z * zs;
  TGLMatrix m{};
  m[0] = static_cast<float>(1.0 - (yy + zz));
  m[1] = static_cast<float>(xy + wz);
  m[2] = static_cast<float>(xz - wy);
  m[4] = static_cast<float>(xy - wz);
  m[5] = static_cast<float>(1.0 - (xx + zz));
  m[6] = static_cast<float>(yz + wx);
  m[8] = static_cast<float>(xz + wy);
  m[9] = static_cast<float>(yz - wx);
  m[10] = static_cast<float>(1.0 - (xx + yy));
  m[15] = 1.0f;
  return m;
}

// For matrices in column order this is B times A in the usual notation: a vector is turned by A
// first, then by B.
TGLMatrix MatrixProduct(const TGLMatrix& A, const TGLMatrix& B) {
  TGLMatrix out{};
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = 0; j < 4; ++j) {
      double s = 0.0;
      for (size_t k = 0; k < 4; ++k) s += static_cast<double>(A[4 * i + k]) * B[4 * k + j];
      out[4 * i + j] = static_cast<float>(s);
    }
  return out;
}

TArcBall::TArcBall(int32_t AMode, const T3Vector& AAngles) : Mode(AMode) { Reset(AAngles); }

void TArcBall::Reset(const T3Vector& AAngles) {
  DragNow = DragStart = TQuaternion{};
  Committed = AnglesToMatrix(AAngles);
  Current = Committed;
  Angles = AAngles;
  Dragging = false;
}

void TArcBall::BeginDrag(const TPoint& Point, const TRect& Rect, bool Lock) {
  LastPoint = Point;
  if (Mode == 0) {
    // Drag is called here only to get DragNow. The Current it computes still refers to the
    // previous DragStart, so Dragging is cleared below to keep GetMatrix and EndDrag from using
    // it.
    Drag(Point, Rect, Lock);
    DragStart = DragNow;
  }
  Dragging = false;
}

void TArcBall::Drag(const TPoint& Point, const TRect& Rect, bool Lock) {
  const int32_t w = RectWidth(Rect), h = RectHeight(Rect);
  if (Mode == 0) {
    const double wc = std::max(w, 10), hc = std::max(h, 10);
    const double cx = Rect.Left + w / 2.0, cy = Rect.Top + h / 2.0;
    DragNow = TQuaternion{-(Point.X - cx) / wc, (Point.Y - cy) / hc, 0.0, 1.0};
    // With Y zero in the start point too, the cross product below has only a Y part, so the view
    // turns about the vertical axis alone. This needs the same Lock in BeginDrag.
    if (Lock) DragNow.Y = 0.0;
    DragStart = OnSphere(DragStart);
    DragNow = OnSphere(DragNow);
    // The rotation from start to now: (start x now, start . now), conjugated.
    const TQuaternion& a = DragStart;
    const TQuaternion& b = DragNow;
    // The view turns by twice the angle between a and b: from the centre to a point w / 2 beside
    // it, X is -0.5, the angle is 30 degrees and the turn 60.
    const TQuaternion q{-(a.Y * b.Z - a.Z * b.Y), -(a.Z * b.X - a.X * b.Z), -(a.X * b.Y - a.Y * b.X),
                        a.X * b.X + a.Y * b.Y + a.Z * b.Z};
    // Each move starts again from Committed, so moves do not add up and returning to the start
    // point restores the view.
    Current = MatrixProduct(Committed, QuaternionToMatrix(q));
    Dragging = true;
    return;
  }
  if (Mode < 1 || Mode > 3) return;
  const int32_t dx = Point.X - LastPoint.X, dy = Point.Y - LastPoint.Y;
  // Any motion counts (a diagonal move with dx = -dy as well).
  Dragging = dx != 0 || dy != 0;
  if (!Dragging) return;
  // A drag across the whole width is 90 degrees: 100 pixels of 400 give 22.5.
  const double a = static_cast<double>(dx) / std::max(w, 1) * 90.0;
  const double b = Lock ? 0.0 : static_cast<double>(dy) / std::max(h, 1) * 90.0;
  switch (Mode) {
    case 1:
      Angles.Y = ReduceAngle(Angles.Y + a);
      Angles.X = ReduceAngle(Angles.X + b);
      break;
    case 2:
      Angles.Y = ReduceAngle(Angles.Y + a);
      Angles.Z = ReduceAngle(Angles.Z + b);
      break;
    default:
      Angles.Z = ReduceAngle(Angles.Z + a);
      Angles.X = ReduceAngle(Angles.X + b);
      break;
  }
  Current = Committed = AnglesToMatrix(Angles);
  LastPoint = Point;
}

void TArcBall::EndDrag() {
  // In modes 1 to 3 a last call without motion clears Dragging, but nothing is lost, since the
  // moves before it are already in Committed.
  if (Dragging) {
    DragStart = DragNow;
    Committed = Current;
  }
  Dragging = false;
}

void TArcBall::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(ArcBallBlockVersion);
  S.WriteReserved(4);
  S.WriteVector3(Angles);
  for (float f : Committed) S.WriteSingle(f);
  S.WriteBlockEnd();
}

// Everything is read into locals up to the block's end before it is judged, so rejected values
// leave the object unchanged and the stream still stands after the block.
void TArcBall::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(ArcBallBlockVersion);
  S.SkipReserved(4);
  T3Vector a = Angles;
  S.ReadVector3(a);
  TGLMatrix m = Committed;
  for (float& f : m) S.ReadSingle(f);
  S.ReadBlockEnd();
  // A damaged matrix would draw nothing: such a view falls back to its angles.
  bool finite = std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(a.Z);
  for (float f : m) finite = finite && std::isfinite(f);
  if (!finite) return;
  Angles = a;
  Committed = Current = m;
  DragNow = DragStart = TQuaternion{};
  Dragging = false;
}

}  // namespace kelo
