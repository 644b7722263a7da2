#pragma once
// TGraphProcWin: the process window of a marker graph, a pair of optional
// bounds on the x axis telling the processing code which abscissae to work on
// and with what weight: a pass band of weight 1 between the inner abscissae,
// weight 0 beyond the outer ones and a sharp or raised-cosine edge between.
// The class maps the bounds to handles on the plot's top edge, decides what
// presses, drags, rubber bands and key steps do to them, draws them and
// answers the processing code (IGraphProcessWindow).
//
// The record's fields as the user names them: LowerA x10 (outer) and LowerB
// x11 (inner) of the lower bound, UpperB x21 (inner) and UpperA x20 (outer) of
// the upper bound; LowerSoft / UpperSoft a raised-cosine edge.
#include <array>
#include <cstdint>
#include <string>

#include "curvedata/model/owner_graph.h"
#include "curvedata/model/unit_weight.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"
#include "foundation/math/fft.h"

namespace kelo {

class GraphCanvas;
class TQGraph_Marker;
class TQStreamer;

constexpr int32_t ProcWinBlockVersion = 3;

// Parts found by the hit test.
enum : int32_t {
  pwh_None = -1,
  pwh_X11 = 0,
  pwh_X10 = 1,
  pwh_X21 = 2,
  pwh_X20 = 3,
  pwh_LowerButton = 4,
  pwh_UpperButton = 5
};
// Cursors over the lower and the upper parts.
constexpr int32_t crProcWinLower = 1002;
constexpr int32_t crProcWinUpper = 1003;

inline bool ProcWinRecHasLower(const TProcWinRec& W) { return ProcWinRecIsActiveKind(W); }
inline bool ProcWinRecHasUpper(const TProcWinRec& W) { return ProcWinRecIsWindowKind(W); }

class TGraphProcWin : public IGraphProcessWindow, public IUnitWeightRange {
 public:
  explicit TGraphProcWin(TQGraph_Marker& Graph);

  TQGraph_Marker& Graph() const { return *Graph_; }

  // ---------------------------------------------------------------- state
  // Pointer minus the grabbed handle's point at the start of a drag.
  double DragOffsetX = 0.0, DragOffsetY = 0.0;
  TPoint PointX11{}, PointX10{}, PointX21{}, PointX20{};
  bool LowerValid = false, UpperValid = false;
  int32_t HitPart = pwh_None;
  uint8_t Selection = 0;  // bit i: handle i
  std::array<int32_t, 4> Pending{};  // per handle: -1 deselect, 0 nothing, +1 select at release
  bool OutOfRange = false;
  bool OnlySelected = true;
  TProcWinRec Rec;
  bool Enabled = false;
  bool ImageMode = false;

  // ---------------------------------------------------------------- streams
  void SaveToStream(TQStreamer& Streamer) const;
  void LoadFromStream(TQStreamer& Streamer);

  // ---------------------------------------------------------------- parameters
  bool IsActive() const { return Rec.Active && Enabled; }
  void SetActive(bool Value) { Rec.Active = Value && Enabled; }
  void SetRecord(const TProcWinRec& R);
  bool GetOnlyPhase() const { return Rec.OnlyPhase; }
  void SetOnlyPhase(bool Value);
  bool GetOnlySelected() const;
  void SetOnlySelected(bool Value) { OnlySelected = Value; }
  bool LowerIsHann() const { return Rec.LowerSoft; }
  bool UpperIsHann() const { return Rec.UpperSoft; }
  bool HasLower() const { return ProcWinRecHasLower(Rec); }
  bool HasUpper() const { return ProcWinRecHasUpper(Rec); }
  void SetLowerBounds(double X10, double X11);
  void SetUpperBounds(double X20, double X21);
  void UpdatePositions();
  bool GetLowerLimit(double& X) const;
  bool GetUpperLimit(double& X) const;
  double GetWeight(double X) const;
  std::string GetHintText() const;

  // ---------------------------------------------------------------- interaction
  bool HitTest(const TPoint& Point);
  int32_t GetCursor() const;
  bool MouseDown(const TPoint& Point, bool Ctrl);
  bool CreateBoundAtButton(bool Hann);
  void BeginDrag(const TPoint& Pointer);
  void DragTo(const TPoint& Pointer, bool SnapMode, bool NoSnap);
  bool StepToGrid(bool Right, bool Large);
  void EndDrag(int32_t X);
  bool SelectInRect(const TRect& R);
  bool ClearSelection();
  bool HasSelection() const;
  bool IsHandleSelected(int32_t Handle) const;
  bool GetHitValue(double& X) const;
  void GetHitPoint(TPoint& Point) const;

  // ---------------------------------------------------------------- drawing
  void Draw(GraphCanvas& Canvas, int32_t PenMode) const;
  void DrawToCanvas(GraphCanvas& Canvas) const;
  TRect GetLowerButtonRect(bool Inflate) const;
  TRect GetUpperButtonRect(bool Inflate) const;
  // Right and bottom edges included (hit tests exclude them).
  TRect GetHandleRect(int32_t Handle, bool ForHit) const;

  // ---------------------------------------------------------------- processing code
  double WeightAt(double X) const override { return GetWeight(X); }
  void WeightsAt(const double* X, double* W, int64_t N) const override;
  bool GetLowerEdge(double& X) const override { return GetLowerLimit(X); }
  bool GetUpperEdge(double& X) const override { return GetUpperLimit(X); }
  bool IsPhaseOnly() const override { return Rec.OnlyPhase; }
  bool GetUnitWeightRange(TRange& R) const override;

 private:
  double& valueOf(int32_t Handle);
  TBoundWindow boundWindow() const;
  // Steps 3 to 5 of a drag: the grabbed handle to X, the selected ones along.
  void moveGrabbedTo(double X);
  int32_t handleSize() const;

  TQGraph_Marker* Graph_;
};

}  // namespace kelo
