#pragma once
// Which triangle of a balloon's mesh lies in a given direction.
//
// BallonRayHitsTriangle is the one test: the ray from the centre along Dir meets
// the triangle's plane in front of the triangle's face and the meeting point lies
// inside the triangle, with the edge tolerance of PointInTriangle (an absolute
// tolerance, so small triangles accept points well outside their edges). Where
// several triangles pass, the first in mesh order wins.
//
// FindBallonTriangleLinear runs the test over every triangle. TBallonDirectionIndex
// gives the same answer quickly for many directions: every triangle gets a
// spherical cap that holds every direction the test can accept, the caps are
// filed into a latitude-longitude grid, and a query tests only the triangles
// filed in its cell (in mesh order), plus the few whose cap is too large to file.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TBallonData;

// True when the ray along Dir hits the triangle Tri; Hit: the point on its plane.
bool BallonRayHitsTriangle(const T3Vector (&Tri)[3], const T3Vector& Dir, T3Vector& Hit);

// The first triangle hit by the ray along Dir (-1: none), with its vertices and the hit point.
int32_t FindBallonTriangleLinear(const TBallonData& Data, const T3Vector& Dir, T3Vector& Hit,
                                 T3Vector (&Tri)[3]);

class TBallonDirectionIndex {
 public:
  // Indexes the triangles of Data as they are now (rotation included); rebuild
  // after the mesh or the rotation changes.
  explicit TBallonDirectionIndex(const TBallonData& Data);

  // The same answer as FindBallonTriangleLinear on the data the index was built from.
  int32_t Find(const TBallonData& Data, const T3Vector& Dir, T3Vector& Hit, T3Vector (&Tri)[3]) const;

  int32_t TriangleCount() const { return Triangles_; }
  // Triangles tested for every direction (cap too large or degenerate).
  int32_t UnfiledCount() const { return static_cast<int32_t>(Always_.size()); }

 private:
  int32_t cellOf(const T3Vector& Dir) const;
  int32_t Triangles_ = 0;
  int32_t Rows_ = 0, Cols_ = 0;
  std::vector<int32_t> Start_;  // Rows_ * Cols_ + 1 offsets into Items_
  std::vector<int32_t> Items_;  // triangle indices per cell, ascending
  std::vector<int32_t> Always_; // ascending
};

}  // namespace kelo
