#pragma once
// Exact orientation of four points in space: the one geometric question the
// triangulation on the sphere asks. A fast floating-point evaluation answers
// whenever its error bound allows; otherwise the determinant is evaluated in
// stages of growing precision (floating-point expansions, each stage with its
// error bound) up to exactly, so that grids full of cocircular directions are
// triangulated consistently and without paying for full exactness each time.
#include "foundation/core/types.h"

namespace kelo {

// Sign (-1, 0, +1) of ((B - A) x (C - A)) . (P - A): +1 when P lies on the side
// of the plane through A, B, C into which the normal of A -> B -> C points
// (counter-clockwise seen from there), 0 when the four points are coplanar.
// Exact for all finite inputs whose products neither overflow nor underflow.
int OrientSign(const T3Vector& A, const T3Vector& B, const T3Vector& C, const T3Vector& P);

// Sign of (A x B) . P: the same question for the plane through the origin, A and B.
int OrientSignOrigin(const T3Vector& A, const T3Vector& B, const T3Vector& P);

}  // namespace kelo
