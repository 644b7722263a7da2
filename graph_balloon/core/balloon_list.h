#pragma once
// TCurveDataListBallon: the owning list of a balloon's curves, one curve per
// measured direction. The direction of a curve is the position triple of its
// parameter record (x1, x2, x3 in the record's coordinate system, angles in
// degrees). Every operation that other threads may run at the same time takes
// the program-wide lock.
#include <cstdint>

#include "curvedata/model/curve_list.h"

namespace kelo {

// The Cartesian measuring position of a curve: its parameter record's position
// triple converted from the record's coordinate system (degrees).
T3Vector CurvePosition(const TCurveDataBase& Curve);

class TCurveDataListBallon : public TCurveDataListBase {
 public:
  TCurveDataListBallon() : TCurveDataListBase(nullptr) {}

  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer, bool KeepIds) override;
  void ApplySharedSettings() override;
  void Clear() override;
  void CreateCurves(int32_t PointCount, int32_t CurveCount, const TDataKindRec& DataKind, bool IsComplex,
                    int32_t XUnit, int32_t YUnit) override;
  // The base check; complex frequency data then become magnitude and continuous
  // phase (once).
  bool CheckCurves() override;

  // Curve Index and its Cartesian measuring position.
  TCurveDataGraph* GetCurveWithPosition(int32_t Index, T3Vector& Position) const;

  // Copies each source curve's parameter record into the destination curve of the
  // same index, when both lists hold the same number of curves.
  static void CopyParamRecords(TCurveDataListBase& Destination, const TCurveDataListBase& Source);
};

}  // namespace kelo
