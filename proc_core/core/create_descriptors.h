#pragma once
// Creation descriptors: what the user entered to create a curve, a contour or
// a balloon from a formula system (ranges, point counts, axis types, output
// data kind, the formula). A descriptor is stored in the created object's
// creation record ("WekCreateCurve"), so opening the creation dialog on it
// again shows the entries and a re-run replaces its values.
//
//   TWekCreateCurveObject d(curve);   // its stored entries, else the defaults
//   d.NumPoints = 200;
//   d.StoreToCurve(*curve);
#include <cstdint>
#include <string>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TQStreamer;

// The name of a creation record.
extern const char* const SWekCreateCurve;  // "WekCreateCurve"

class TWekCreateCurveObject {
 public:
  // The defaults.
  TWekCreateCurveObject() = default;
  // The descriptor stored with Curve (null or none stored: the defaults).
  explicit TWekCreateCurveObject(const TCurveDataBase* Curve);
  virtual ~TWekCreateCurveObject() = default;

  virtual void SaveToStream(TQStreamer& S) const;
  // Raises the streamer's errors; the fields read before an error stay.
  virtual void LoadFromStream(TQStreamer& S);
  virtual void Reset();

  // False when Rec holds no descriptor (another name, 4 bytes or fewer).
  // Otherwise loads it; a damaged block keeps what was read before the damage.
  bool ReadFromRecord(const TCurveUserParamRec& Rec);
  void StoreToRecord(TCurveUserParamRec& Rec) const;
  void StoreToCurve(TCurveDataBase& Curve) const;

  TRange XRange{0.0, 1.0};
  int32_t NumPoints = 5;
  int32_t XAxisType = 0;
  TDataKindRec DataKind{0, 0, 0.0};
  bool ForceReal = true;  // "Force real-valued results"
  std::string Formula = "|Example:\r\n  x^2 + x + 1";
  int32_t OrdinateSide = 0;  // 0 left, 1 right value axis

 protected:
  void resetBase();
};

class TWekCreateContourObject : public TWekCreateCurveObject {
 public:
  TWekCreateContourObject();
  // The descriptor of a contour graph's creation record (null: the defaults).
  explicit TWekCreateContourObject(const TCurveUserParamRec* Rec);
  void SaveToStream(TQStreamer& S) const override;
  void LoadFromStream(TQStreamer& S) override;
  void Reset() override;

  TRange YRange{0.0, 1.0};
  int32_t NumPointsY = 5;
  int32_t YAxisType = 0;
  bool AngularY = false;  // "Angular y-axis"
};

// The mesh of a balloon: generator kind (0 regular grid, 1 cube grid, 2
// refined octahedron, 3 refined icosahedron), resolution in degrees and the
// radius of the generated directions.
class TWekCreateBallonObject : public TWekCreateCurveObject {
 public:
  TWekCreateBallonObject();
  explicit TWekCreateBallonObject(const TCurveUserParamRec* Rec);
  void SaveToStream(TQStreamer& S) const override;
  // A contour-shaped block in the balloon's place (earlier balloon windows
  // stored the contour descriptor) gives the balloon mesh defaults.
  void LoadFromStream(TQStreamer& S) override;
  void Reset() override;

  int32_t MeshKind = 0;
  double MeshAngle = 5.0;
  double MeshFactor = 1.0;
};

// Name test with any byte count above 0 (also records too short to load).
bool IsCreatedByFormulaRecord(const TCurveUserParamRec& Rec);
bool IsCurveCreatedByFormula(const TCurveDataBase* Curve);
// "Created by formula", two line breaks, the formula.
std::string FormulaInfoText(const std::string& Formula);

}  // namespace kelo
