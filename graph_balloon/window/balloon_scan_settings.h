#pragma once
// The view settings of a balloon window that its scan dialog edits: where the
// polar scan line runs and where the curve views cut the balloon, and the
// comparison that tells the window what to rebuild.
#include <cstdint>

#include "graph_balloon/core/balloon_data.h"

namespace kelo {

struct TBallonScanRec {
  double Abscissa = 0.0;       // abscissa of the balloon and the polar view
  double CurveAngle = 0.0;     // polar angle on the scan line of the abscissa view
  double RotationAngle = 0.0;  // of the scan line about z (degrees); 0: through the x axis
  int32_t NumPoints = 72;      // angular positions on the scan line
  friend bool operator==(const TBallonScanRec&, const TBallonScanRec&) = default;
};

inline constexpr int32_t BallonScanMinPoints = 3;
inline constexpr int32_t BallonScanMaxPoints = 100000;

struct TBallonScanChanges {
  bool Abscissa = false, CurveAngle = false, RotationAngle = false, NumPoints = false;
};

inline TBallonScanChanges CompareScanRecords(const TBallonScanRec& Old, const TBallonScanRec& New) {
  return {Old.Abscissa != New.Abscissa, Old.CurveAngle != New.CurveAngle, Old.RotationAngle != New.RotationAngle,
          Old.NumPoints != New.NumPoints};
}

inline bool RotationChanged(const TBallonRotationRec& Old, const TBallonRotationRec& New) {
  return Old.Angles.X != New.Angles.X || Old.Angles.Y != New.Angles.Y || Old.Angles.Z != New.Angles.Z;
}

}  // namespace kelo
