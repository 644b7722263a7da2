#pragma once
// TArcBall: turns mouse drags over the balloon view into the rotation matrix the
// view is drawn with. Mode 0 is a free quaternion arc-ball (the drag turns the
// view as if a ball under the mouse were turned); modes 1 to 3 change two of the
// three rotation angles (alpha, beta, gamma) with the drag. Matrices are 4 x 4
// singles in OpenGL's column order.
#include <array>
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

class TQStreamer;

using TGLMatrix = std::array<float, 16>;

struct TQuaternion {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
  double W = 1.0;
};

inline constexpr int32_t ArcBallBlockVersion = 1;

// The matrix whose rotation part is Rx(alpha) Ry(beta) Rz(gamma) (degrees), last element 1.
TGLMatrix AnglesToMatrix(const T3Vector& Angles);
// Each vertex v becomes Rx(alpha) Ry(beta) Rz(gamma) v (angles in degrees).
void RotateTriangle(T3Vector (&Vertices)[3], const T3Vector& Angles);
void RotateVector(T3Vector& V, const T3Vector& Angles);
// The rotation matrix of a quaternion (s = 2 / |q|^2; the identity for q = 0).
TGLMatrix QuaternionToMatrix(const TQuaternion& Q);
// out[4i + j] = sum over k of a[4i + k] b[4k + j].
TGLMatrix MatrixProduct(const TGLMatrix& A, const TGLMatrix& B);
TGLMatrix IdentityMatrix();

class TArcBall {
 public:
  // Mode 0 free, 1 (drag: beta horizontally, alpha vertically), 2 (beta, gamma),
  // 3 (gamma, alpha). Angles in degrees.
  explicit TArcBall(int32_t Mode = 0, const T3Vector& Angles = {});

  // The view of Angles; no drag in progress.
  void Reset(const T3Vector& Angles);
  // Mouse down at Point inside Rect (the plot area); with Lock only the
  // horizontal motion counts.
  void BeginDrag(const TPoint& Point, const TRect& Rect, bool Lock);
  void Drag(const TPoint& Point, const TRect& Rect, bool Lock);
  void EndDrag();
  // The matrix of the drag in progress, else the committed view.
  TGLMatrix GetMatrix() const { return Dragging ? Current : Committed; }

  int32_t GetMode() const { return Mode; }
  const T3Vector& GetAngles() const { return Angles; }
  bool IsDragging() const { return Dragging; }

  // Block version 1: 4 reserved bytes, the angles, the 16 singles of the committed matrix.
  void SaveToStream(TQStreamer& S) const;
  void LoadFromStream(TQStreamer& S);

 private:
  TQuaternion DragNow;
  TQuaternion DragStart;
  TGLMatrix Current{};
  TGLMatrix Committed{};
  T3Vector Angles;
  TPoint LastPoint;
  bool Dragging = false;
  int32_t Mode = 0;
};

}  // namespace kelo
