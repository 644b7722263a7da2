/*
 * Cuts the balloon's triangles into coloured bands between contour levels and prepares them as
 * arrays for drawing. BuildFromData makes the triangles and their points, SetValues gives the
 * points values, ComputeLevels finds levels and colours, and BuildBands cuts each triangle with
 * them, in that order. Methods that change the drawn state raise Version; BandArrays, BandTexture
 * and LevelSegments each keep a result with the Version it was built for and rebuild it when the
 * two differ. A new method that changes points, triangles or levels must raise Version too, or old
 * arrays would be drawn.
 */
#include "graph_balloon/core/balloon_contours.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/math/geometry.h"
#include "foundation/math/numeric.h"
#include "graph/contour/contour_levels.h"
#include "graph/range/axis_records.h"
#include "graph_balloon/core/balloon_data.h"

namespace kelo {

namespace {

T3Vector Lerp(const T3Vector& From, const T3Vector& To, double T) {
  return {From.X + T * (To.X - From.X), From.Y + T * (To.Y - From.Y), From.Z + T * (To.Z - From.Z)};
}

// The distance is compared squared, so the limit is 1e-12 in the units of the coordinates.
bool SamePoint(const T3Vector& A, const T3Vector& B) {
  const double dx = A.X - B.X, dy = A.Y - B.Y, dz = A.Z - B.Z;
  return dx * dx + dy * dy + dz * dz <= 1e-24;
}

}  // namespace

// Red is the lowest byte: 0x0000FF gives (1, 0, 0).
void ColorToRGB(TColor Color, double (&RGB)[3]) {
  RGB[0] = static_cast<double>(Color & 0xFF) / 255.0;
  RGB[1] = static_cast<double>((Color >> 8) & 0xFF) / 255.0;
  RGB[2] = static_cast<double>((Color >> 16) & 0xFF) / 255.0;
}

TBallonContours::TBallonContours() {
  if (auto rainbow = TContourColor::CreateRainbow()) ColorMap = *rainbow;
}

// Levels and ColorMap stay as they are; the new Version makes the cached arrays rebuild from the
// empty lists.
void TBallonContours::Clear() {
  ++Version;
  LevelsError = false;
  Triangles.clear();
  Points.clear();
}

void TBallonContours::BuildFromData(const TBallonData& Data) {
  ++Version;
  Triangles.clear();
  Points.clear();
  const int32_t n = Data.GetTriangleCount();
  Triangles.reserve(static_cast<size_t>(n));
  Points.reserve(3 * static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    TSphereTriangle t;
    T3Vector v[3];
    Data.GetTriangle(k, t, v);
    TBallonContourTriangle c;
    c.Index = k;
    c.MeshKind = t.Kind;
    const int32_t idx[3] = {t.V0, t.V1, t.V2};
    // Triangles do not share points: triangle 2 owns points 6, 7 and 8, even where a neighbour has
    // the same data point. Index leads back to the data for SetValues, and Valid stays false until
    // then, so a freshly built mesh yields no bands.
    for (int j = 0; j < 3; ++j) {
      c.Corners[j] = static_cast<int32_t>(Points.size());
      Points.push_back({idx[j], v[j], 0.0, false});
    }
    Triangles.push_back(std::move(c));
  }
}

// The band pieces keep the old values until BuildBands runs again, whereas BandTexture reads the
// new ones at its next call.
void TBallonContours::SetValues(int32_t DisplayType, const TBallonData& Data) {
  ++Version;
  const int32_t n = Data.GetPointCount();
  for (TBallonContourPoint& p : Points) {
    // A point whose index the data does not have keeps its earlier value and validity.
    if (p.Index < 0 || p.Index >= n) continue;
    p.Value = Data.GetDisplayValue(DisplayType, p.Index).Re;
    p.Valid = std::isfinite(p.Value);
  }
}

// The result goes only to the caller's record; it takes effect when passed to BuildBands. Scale
// types other than the three linear ones leave the count at 0, and then no triangle gets any
// pieces.
void TBallonContours::ComputeLevels(const TAxisRangeRec& Range, TBallonLevelsRec& Levels) {
  LevelsError = false;
  Levels = TBallonLevelsRec{};
  const int32_t type = Range.ScaleType;
  if (type == st_Linear || type == st_LinearBinary || type == st_LinearZero) {
    std::array<double, MaxContourLevels> work{};
    bool error = false;
    int32_t count = 0;
    ComputeContourLevels(type, Range.Range, Range.RoundedRange, work, error, count, Range.Step.LinStep);
    LevelsError = error;
    // The count is used as an offset into work, so it must stay within the array.
    count = std::clamp(count, 0, MaxContourLevels);
    ColorMap.SetNumColors(count);
    Levels.Count = count;
    Levels.Levels.assign(work.begin(), work.begin() + count);
    // Colours missing from the map become white, which keeps Colors as long as Levels.
    for (int32_t k = 0; k < count; ++k)
      Levels.Colors.push_back(k < static_cast<int32_t>(ColorMap.Colors.size()) ? ColorMap.Colors[static_cast<size_t>(k)]
                                                                                : clWhite);
  }
  Levels.BelowColor = clWhite;
}

void TBallonContours::BuildBands(const TBallonLevelsRec& ALevels) {
  ++Version;
  Levels = ALevels;
  for (TBallonContourTriangle& t : Triangles) {
    SplitIntoBands(t, ALevels);
    RemoveSharedIsoEdges(t);
  }
}

// The index test comes first because Points is read with it. One invalid corner drops the whole
// triangle from bands, texture and level lines.
bool TBallonContours::CornersValid(const TBallonContourTriangle& Triangle) const {
  for (int32_t c : Triangle.Corners)
    if (c < 0 || c >= static_cast<int32_t>(Points.size()) || !Points[static_cast<size_t>(c)].Valid) return false;
  return true;
}

void TBallonContours::SplitIntoBands(TBallonContourTriangle& T, const TBallonLevelsRec& Levels) const {
  // The pieces are gathered aside and stored with one allocation of their size: thousands
  // of triangles each growing a vector of their own cost the window's apply step dearly.
  thread_local std::vector<TBallonContourObject> pieces;
  pieces.clear();
  splitIntoBands(T, Levels, pieces);
  // An invalid triangle leaves pieces empty, so its earlier pieces are dropped here as well.
  T.Objects.assign(pieces.begin(), pieces.end());
}

// Band k runs from level k up to the next level, the last one has no upper end, and values below
// level 0 get BelowColor. Levels must ascend. IsoEdge tells which side of a piece may lie on a
// level line: 0 for V0-V1, 1 for V1-V2, -1 for none.
void TBallonContours::splitIntoBands(TBallonContourTriangle& T, const TBallonLevelsRec& Levels,
                                     std::vector<TBallonContourObject>& Out) const {
  const int32_t n = std::min<int32_t>({Levels.Count, static_cast<int32_t>(Levels.Levels.size()),
                                       static_cast<int32_t>(Levels.Colors.size())});
  // This must precede the sort: it rules out NaN values, for which the comparison is no valid
  // ordering.
  if (n <= 0 || !CornersValid(T)) return;
  const std::vector<double>& L = Levels.Levels;
  auto color = [&](int32_t k) { return Levels.Colors[static_cast<size_t>(k)]; };
  auto add = [&](const T3Vector& A, const T3Vector& B, const T3Vector& C, int32_t Iso, TColor Col) {
    TBallonContourObject o;
    o.Color = Col;
    ColorToRGB(Col, o.ColorRGB);
    o.V0 = A;
    o.V1 = B;
    o.V2 = C;
    o.IsoEdge = Iso;
    Out.push_back(o);
  };

  // Corners sorted by value, largest first; CornerOrder follows the moves.
  int32_t order[3] = {0, 1, 2};
  auto valueOf = [&](int32_t slot) { return Points[static_cast<size_t>(T.Corners[slot])].Value; };
  std::stable_sort(order, order + 3, [&](int32_t a, int32_t b) { return valueOf(a) > valueOf(b); });
  for (int j = 0; j < 3; ++j) T.CornerOrder[j] = order[j];
  const T3Vector P0 = Points[static_cast<size_t>(T.Corners[order[0]])].Position;
  const T3Vector P1 = Points[static_cast<size_t>(T.Corners[order[1]])].Position;
  const T3Vector P2 = Points[static_cast<size_t>(T.Corners[order[2]])].Position;
  const double v0 = valueOf(order[0]), v1 = valueOf(order[1]), v2 = valueOf(order[2]);

  if (v2 >= L[static_cast<size_t>(n - 1)]) {
    add(P2, P1, P0, -1, color(n - 1));
    return;
  }
  if (v0 <= L[0]) {
    add(P2, P1, P0, -1, Levels.BelowColor);
    return;
  }
  // A nearly constant triangle would divide by almost zero below. It takes the highest level
  // strictly under its value: with levels 0, 1, 2 a value of 1 gets band 0.
  if (SameValueRel(1e-12, v0, v2)) {
    int32_t k = n - 1;
    while (k > 0 && !(L[static_cast<size_t>(k)] < v0)) --k;
    add(P2, P1, P0, -1, color(k));
    return;
  }

  // M is the point of edge P2-P0 where the value equals v1. Level lines run parallel to M-P1, so
  // cutting there leaves two triangles in which each band is a strip. Values 4, 2, 0 give t = 0.5,
  // the middle of the edge.
  const double t = (v1 - v2) / (v0 - v2);
  T3Vector M = Lerp(P2, P0, t);
  bool lower = true, upper = true;
  // With v1 equal to v2 or to v0 one of the pieces has no area, and its loop would divide by zero,
  // so it is left out.
  if (t == 0.0) {
    lower = false;
    M = P2;
  } else if (t == 1.0) {
    upper = false;
    M = P0;
  }

  if (lower) {
    // The piece (M, P1, P2): v1 along M-P1, apex P2.
    T3Vector A = M, B = P1;
    bool apex = false;
    // Bands are taken from the top down, with A-B as the lower edge of the last strip. For values
    // 4, 2, 0 and levels 1, 3, level 3 is skipped; level 1 gives s = 0.5 and two triangles of
    // colour 0 down to the midpoints towards P2, and the tip then gets BelowColor.
    for (int32_t k = n - 1; k >= 0 && !apex; --k) {
      const double level = L[static_cast<size_t>(k)];
      if (!(level < v1)) continue;
      const double s = (level - v2) / (v1 - v2);
      const T3Vector a = A, b = B;
      if (s > 0) {
        A = Lerp(P2, M, s);
        B = Lerp(P2, P1, s);
        add(A, B, b, 0, color(k));
        add(b, a, A, 0, color(k));
      } else {
        // The level is at or below v2, so this band takes all that remains down to P2 and the loop
        // ends.
        add(P2, b, a, 1, color(k));
        apex = true;
      }
    }
    if (!apex) add(P2, B, A, -1, Levels.BelowColor);
  }

  if (upper) {
    // The piece (P0, P1, M): apex P0, v1 along P1-M.
    T3Vector A = P0, B = P0;
    bool first = true, bottom = false;
    // Continuing with values 4, 2, 0 and levels 1, 3: level 3 gives s = 0.5 and a tip triangle at
    // P0 in colour 1. Level 1 gives s = -0.5, so colour 0 fills the strip down to M-P1, where the
    // lower piece goes on in the same colour.
    for (int32_t k = n - 1; k >= 0 && !bottom; --k) {
      const double level = L[static_cast<size_t>(k)];
      if (!(level < v0)) continue;
      const double s = (level - v1) / (v0 - v1);
      const T3Vector a = A, b = B;
      if (s > 0) {
        A = Lerp(M, P0, s);
        B = Lerp(P1, P0, s);
      } else {
        A = M;
        B = P1;
        bottom = true;
      }
      // A and B both start at P0, so the first band is a triangle; the strips after it need two.
      if (first) {
        add(P0, B, A, 1, color(k));
        first = false;
      } else {
        add(A, B, b, 0, color(k));
        add(b, a, A, 0, color(k));
      }
    }
    // All levels lie above v1, so the strip next to M-P1 is below the lowest level.
    if (!bottom) {
      add(M, P1, B, -1, Levels.BelowColor);
      add(B, A, M, -1, Levels.BelowColor);
    }
  }
}

// The cut M-P1 is marked from both sides even if no level passes there. When a level equals v1,
// the upper piece has its colour and the lower piece the one beneath, so the differing colours
// keep the marks. When one band crosses the cut, both sides have the same colour and lose them, or
// a false contour line would appear.
void TBallonContours::RemoveSharedIsoEdges(TBallonContourTriangle& T) {
  auto segment = [](const TBallonContourObject& o, T3Vector& a, T3Vector& b) {
    if (o.IsoEdge == 0) {
      a = o.V0;
      b = o.V1;
    } else {
      a = o.V1;
      b = o.V2;
    }
  };
  const size_t n = T.Objects.size();
  for (size_t i = 0; i < n; ++i) {
    if (T.Objects[i].IsoEdge < 0) continue;
    for (size_t j = i + 1; j < n; ++j) {
      TBallonContourObject& oi = T.Objects[i];
      TBallonContourObject& oj = T.Objects[j];
      // The mark of oi is tested again because an earlier round of this inner loop may have
      // cleared it.
      if (oj.IsoEdge < 0 || oj.Color != oi.Color || oi.IsoEdge < 0) continue;
      T3Vector ai, bi, aj, bj;
      segment(oi, ai, bi);
      segment(oj, aj, bj);
      if ((SamePoint(ai, aj) && SamePoint(bi, bj)) || SamePoint(ai, bj) || SamePoint(bi, aj)) {
        oi.IsoEdge = -1;
        oj.IsoEdge = -1;
      }
    }
  }
}

// Each piece adds nine floats and twelve colour bytes, the colour repeated for its three corners.
// The reference points to the cache, whose contents change at the next rebuild.
const TBallonDrawArrays& TBallonContours::BandArrays() const {
  if (BandsVersion_ == Version) return Bands_;
  Bands_.Vertices.clear();
  Bands_.Colours.clear();
  auto put = [&](const T3Vector& V, TColor C) {
    Bands_.Vertices.insert(Bands_.Vertices.end(),
                           {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)});
    Bands_.Colours.insert(Bands_.Colours.end(), {static_cast<uint8_t>(C & 0xFF), static_cast<uint8_t>((C >> 8) & 0xFF),
                                                 static_cast<uint8_t>((C >> 16) & 0xFF), 255});
  };
  for (const TBallonContourTriangle& t : Triangles) {
    if (!CornersValid(t)) continue;
    for (const TBallonContourObject& o : t.Objects) {
      put(o.V0, o.Color);
      put(o.V1, o.Color);
      put(o.V2, o.Color);
    }
  }
  BandsVersion_ = Version;
  return Bands_;
}

// Colours the bands through a table instead of cut triangles: each corner gets a position in the
// table that is linear in its value, which only works for evenly spaced levels. Usable is set at
// the very end, so each early return hands back a result not marked for use.
const TBallonBandTexture& TBallonContours::BandTexture() const {
  if (TextureVersion_ == Version) return Texture_;
  TBallonBandTexture& t = Texture_;
  t = TBallonBandTexture{};
  // Stamped before the checks, so unsuitable levels are not examined again until Version changes.
  TextureVersion_ = Version;
  const int32_t n = std::min<int32_t>({Levels.Count, static_cast<int32_t>(Levels.Levels.size()),
                                       static_cast<int32_t>(Levels.Colors.size())});
  if (n < 1) return t;
  const double L0 = Levels.Levels[0];
  const double step = n > 1 ? (Levels.Levels[static_cast<size_t>(n - 1)] - L0) / (n - 1) : 1.0;
  if (!(step > 0) || !std::isfinite(step)) return t;
  for (int32_t k = 1; k < n; ++k)
    if (std::fabs(Levels.Levels[static_cast<size_t>(k)] - (L0 + k * step)) > 1e-9 * std::max(1.0, std::fabs(step) * n))
      return t;
  // The size is a power of two, as OpenGL 1.1 requires for textures, with room for the colour
  // below the levels: 3 levels need 4 texels, 4 levels need 8.
  t.Size = 1;
  while (t.Size < n + 1) t.Size *= 2;
  t.Table.resize(static_cast<size_t>(4 * t.Size));
  auto texel = [&](int32_t i, TColor C) {
    t.Table[static_cast<size_t>(4 * i)] = static_cast<uint8_t>(C & 0xFF);
    t.Table[static_cast<size_t>(4 * i + 1)] = static_cast<uint8_t>((C >> 8) & 0xFF);
    t.Table[static_cast<size_t>(4 * i + 2)] = static_cast<uint8_t>((C >> 16) & 0xFF);
    t.Table[static_cast<size_t>(4 * i + 3)] = 255;
  };
  // Texel 0 is the colour below the levels and texel i is band i - 1, the last band filling the
  // rest. With levels 0, 1, 2 a value of 1.5 gives u = 2.5, which falls in texel 2, band 1, and is
  // stored as 2.5 / 4 = 0.625.
  texel(0, Levels.BelowColor);
  for (int32_t i = 1; i < t.Size; ++i) texel(i, Levels.Colors[static_cast<size_t>(std::min(i, n) - 1)]);
  for (const TBallonContourTriangle& tri : Triangles) {
    if (!CornersValid(tri)) continue;
    for (int32_t c : tri.Corners) {
      const TBallonContourPoint& p = Points[static_cast<size_t>(c)];
      t.Vertices.insert(t.Vertices.end(), {static_cast<float>(p.Position.X), static_cast<float>(p.Position.Y),
                                           static_cast<float>(p.Position.Z)});
      // Kept within a few texels beyond the table: the edge texels take the rest.
      const double u = std::clamp((p.Value - L0) / step + 1.0, -1.0, static_cast<double>(t.Size) + 1.0);
      t.TexelPositions.push_back(static_cast<float>(u / t.Size));
    }
  }
  t.Usable = true;
  return t;
}

// Each segment is six floats. A line between two bands of different colours comes out once from
// each side.
const std::vector<float>& TBallonContours::LevelSegments() const {
  if (SegmentsVersion_ == Version) return Segments_;
  Segments_.clear();
  auto put = [&](const T3Vector& V) {
    Segments_.insert(Segments_.end(), {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)});
  };
  for (const TBallonContourTriangle& t : Triangles) {
    if (!CornersValid(t)) continue;
    for (const TBallonContourObject& o : t.Objects) {
      if (o.IsoEdge == 0) {
        put(o.V0);
        put(o.V1);
      } else if (o.IsoEdge == 1) {
        put(o.V1);
        put(o.V2);
      }
    }
  }
  SegmentsVersion_ = Version;
  return Segments_;
}

// Corners are moved to distance Radius from the origin, so the list receives the sphere mesh and
// not the balloon's shape. Points without a valid value are exported too. A corner index out of
// range ends the export, and the triangles added before it stay in the list.
void TBallonContours::ExportTriangles(TObjList<TTriObj>& List, double Radius) const {
  for (const TBallonContourTriangle& t : Triangles) {
    TTriVectors v;
    for (int j = 0; j < 3; ++j) {
      const int32_t c = t.Corners[j];
      if (c < 0 || c >= static_cast<int32_t>(Points.size())) return;
      Vec3ScaleToLength(Points[static_cast<size_t>(c)].Position, v[static_cast<size_t>(j)], Radius);
    }
    List.Add(std::make_unique<TTriObj>(-1, v));
  }
}

}  // namespace kelo
