#pragma once
// TThreadCreateContour and TThreadCreateBallon: a contour or a balloon made
// from the formula system of its creation descriptor.
//
// The window stores the descriptor in the target's creation record and starts
// the thread; the thread reads it back, checks ranges, memory and formula on
// the main thread before it touches anything (a refused run leaves the target
// as it was), then replaces the target's data by a fresh list of empty curves
// and fills it in the worker one row (contour) or direction (balloon) at a
// time, each handed over under the program-wide lock. A failed or stopped run
// still shows what was computed: the remaining curves stay empty.
//
//   auto t = std::make_unique<TThreadCreateContour>(&window, std::move(target));
//   window.StartProcThread(std::move(t));
#include <cstdint>
#include <memory>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "proc_core/core/create_descriptors.h"
#include "proc_core/core/create_thread_base.h"

namespace kelo {

class TCurveDataListBase;
class TCurveDataListGraph;
class TNumParser;

// The object a descriptor lives in: its creation record ("WekCreateCurve").
class ICreationRecordHolder {
 public:
  virtual ~ICreationRecordHolder() = default;
  virtual const TCurveUserParamRec& CreationRecord() const = 0;
  virtual void SetCreationRecord(const TCurveUserParamRec& Rec) = 0;
};

// What the contour creation needs of a contour window's contour graph. Every
// call comes on the main thread.
class IContourCreateTarget : public ICreationRecordHolder {
 public:
  virtual TCurveDataListGraph& ContourData() = 0;
  // Empties the contour and gives a fresh list of Curves curves of Points
  // points on one abscissa, in the graph's units.
  virtual TCurveDataListGraph& NewGrid(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) = 0;
  // The data-changed notice and the contour refreshed with its range flags.
  virtual void ContourCreated() = 0;
};

// What the balloon creation needs of a balloon window. Every call comes on
// the main thread.
class IBallonCreateTarget : public ICreationRecordHolder {
 public:
  virtual TCurveDataListBase& BallonData() = 0;
  // Replaces the balloon list by Curves empty curves of Points points.
  virtual TCurveDataListBase& NewCurves(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) = 0;
  // The views rebuilt from the new balloon data.
  virtual void BallonCreated() = 0;
};

// The text of the history line of created data.
extern const char* const SCreatedByFormula;  // "Created by formula"
// The variables of a balloon formula: the abscissa (under both of its names,
// the example formula uses "x"), the radius and the two angles in degrees.
extern const char* const BallonVariableNames;  // "Absc, x, r, theta, phi"

// The parameter record of the curves of a new contour: that of the first
// curve when the list holds data, else the defaults with the y axis on the
// polar angle (AngularY) or on the fifth parameter.
TCurveExtParamRec BuildParamRecord(const TCurveDataListGraph& List, bool HasData, bool AngularY);

class TThreadCreateContour : public TThreadCreateBase {
 public:
  TThreadCreateContour(IProcThreadHost* Owner, std::unique_ptr<IContourCreateTarget> Target);
  ~TThreadCreateContour() override;

 protected:
  void PrepareOperation(int32_t Op) override;
  void Compute() override;
  void ApplyOperation(int32_t Op) override;
  void DiscardResults(int32_t Op) override;

 private:
  std::unique_ptr<IContourCreateTarget> FTarget;
  TWekCreateContourObject FDesc;
  std::unique_ptr<TNumParser> FParser;
  TCurveDataListGraph* FList = nullptr;  // the target's fresh list, once made
  int32_t FXScale = 0, FYScale = 0;
  bool FHadData = false;
  TCurveScalingRec FScaling;
};

class TThreadCreateBallon : public TThreadCreateBase {
 public:
  TThreadCreateBallon(IProcThreadHost* Owner, std::unique_ptr<IBallonCreateTarget> Target);
  ~TThreadCreateBallon() override;

 protected:
  void PrepareOperation(int32_t Op) override;
  void Compute() override;
  void ApplyOperation(int32_t Op) override;
  void DiscardResults(int32_t Op) override;

 private:
  struct TDirection {
    double R, Theta, Phi;  // degrees
  };
  std::unique_ptr<IBallonCreateTarget> FTarget;
  TWekCreateBallonObject FDesc;
  std::unique_ptr<TNumParser> FParser;
  TCurveDataListBase* FList = nullptr;
  std::vector<TDirection> FDirections;
  int32_t FXScale = 0;
  bool FHadData = false;
  TCurveScalingRec FScaling;
};

}  // namespace kelo
