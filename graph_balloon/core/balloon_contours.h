#pragma once
// TBallonContours: what the balloon view draws of a meshed balloon, on the unit
// sphere: per mesh triangle its corners (with the values shown there) and the
// coloured pieces that follow the contour levels (bands), the level lines
// between bands, and the pick names that tell which triangle or point lies under
// the mouse. The drawing itself is done by the OpenGL view (graph_balloon);
// this part is plain data and arithmetic.
#include <cstdint>
#include <vector>

#include "foundation/core/objlist.h"
#include "foundation/core/numobj.h"
#include "foundation/core/types.h"
#include "graph/colour/contour_color.h"

namespace kelo {

class TBallonData;
struct TAxisRangeRec;

// Pick names: a balloon point's index + 100000, a triangle's index + 200000.
inline constexpr int32_t PickNamePointBase = 100000;
inline constexpr int32_t PickNameTriangleBase = 200000;
inline constexpr int32_t PointPickName(int32_t Index) { return Index + PickNamePointBase; }
inline constexpr int32_t TrianglePickName(int32_t Index) { return Index + PickNameTriangleBase; }

// One coloured piece of a triangle. IsoEdge: 0 the edge V0-V1 lies on a level,
// 1 the edge V1-V2, -1 none.
struct TBallonContourObject {
  TColor Color = clWhite;
  double ColorRGB[3] = {1.0, 1.0, 1.0};
  T3Vector V0, V1, V2;
  int32_t IsoEdge = -1;
};

struct TBallonContourPoint {
  int32_t Index = 0;   // the balloon point's index
  T3Vector Position;   // the vertex direction (rotated when the data rotation is on)
  double Value = 0.0;  // the value shown at the vertex
  bool Valid = false;  // Value has been set
};

struct TBallonContourTriangle {
  int32_t Index = 0;                 // the balloon triangle's index
  int32_t Corners[3] = {0, 0, 0};    // indices into TBallonContours::Points
  int32_t CornerOrder[3] = {0, 1, 2};  // which corner (0, 1, 2 as built) each slot holds, after sorting
  int32_t MeshKind = 0;              // the triangle's kind from the triangulation
  std::vector<TBallonContourObject> Objects;
};

// The levels of the value axis, ascending, with the colour of the band from each
// level upward; values below the lowest level take BelowColor.
struct TBallonLevelsRec {
  int32_t Count = 0;
  std::vector<double> Levels;
  std::vector<TColor> Colors;
  TColor BelowColor = clWhite;
};

// The colour's components as doubles in 0..1.
void ColorToRGB(TColor Color, double (&RGB)[3]);

// The pieces of all triangles as flat arrays for drawing: three floats per
// vertex, and one RGBA colour per vertex.
struct TBallonDrawArrays {
  std::vector<float> Vertices;
  std::vector<uint8_t> Colours;
};

// The triangles with valid corners as flat arrays (three floats per vertex) and
// each corner's position in a colour table of the bands: (value - L0) / step + 1
// texels, where texel 0 is below the lowest level and texel k + 1 the band from
// level k upward. Only for levels of one step (the value axes' levels are).
struct TBallonBandTexture {
  bool Usable = false;
  std::vector<float> Vertices;
  std::vector<float> TexelPositions;
  std::vector<uint8_t> Table;  // RGBA, Size texels
  int32_t Size = 0;            // a power of two, at least Count + 1
};

class TBallonContours {
 public:
  std::vector<TBallonContourTriangle> Triangles;
  std::vector<TBallonContourPoint> Points;  // three per triangle, not shared
  TContourColor ColorMap;
  bool LevelsError = false;

  TBallonContours();

  void SetColorMap(const TContourColor& Map) { ColorMap = Map; }
  void Clear();
  bool HasTriangles() const { return !Triangles.empty(); }

  // One contour triangle (with three new points) per balloon triangle, in order.
  void BuildFromData(const TBallonData& Data);
  // Every point's value: the first component of the balloon's display value.
  void SetValues(int32_t DisplayType, const TBallonData& Data);
  // The levels of a value axis (scale types 0, 10 and 11 only; at most 100) and one
  // colour per level from the colour map.
  void ComputeLevels(const TAxisRangeRec& Range, TBallonLevelsRec& Levels);
  // The bands of every triangle.
  void BuildBands(const TBallonLevelsRec& Levels);
  // Each triangle's corners scaled to Radius, as triangle objects (number -1).
  void ExportTriangles(TObjList<TTriObj>& List, double Radius) const;

  // The pieces of one triangle between the levels; its corners are sorted by value.
  void SplitIntoBands(TBallonContourTriangle& Triangle, const TBallonLevelsRec& Levels) const;
  // Level segments shared by two pieces of the same colour are no level line (the
  // split at the middle corner's value): both lose their mark.
  static void RemoveSharedIsoEdges(TBallonContourTriangle& Triangle);
  // Whether all three corners of a triangle carry values.
  bool CornersValid(const TBallonContourTriangle& Triangle) const;

  // The band pieces of the triangles whose corners carry values, and their level
  // segments (two vertices each), kept until the bands change.
  const TBallonDrawArrays& BandArrays() const;
  // The bands as a colour table over the corners' values (Usable false for levels
  // of unequal steps); the same picture as the pieces with far fewer vertices.
  const TBallonBandTexture& BandTexture() const;
  // The levels of the last BuildBands.
  TBallonLevelsRec Levels;
  const std::vector<float>& LevelSegments() const;
  // Counts the changes of triangles, values and bands (for what is kept for drawing).
  uint64_t Version = 0;

 private:
  void splitIntoBands(TBallonContourTriangle& Triangle, const TBallonLevelsRec& Levels,
                      std::vector<TBallonContourObject>& Out) const;

  mutable TBallonDrawArrays Bands_;
  mutable std::vector<float> Segments_;
  mutable TBallonBandTexture Texture_;
  mutable uint64_t TextureVersion_ = ~uint64_t(0);
  mutable uint64_t BandsVersion_ = ~uint64_t(0);
  mutable uint64_t SegmentsVersion_ = ~uint64_t(0);
};

}  // namespace kelo
