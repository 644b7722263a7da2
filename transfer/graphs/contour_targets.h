#pragma once
// Import targets that turn all curves of their data sets into one two-dimensional
// data set: the data grid of a contour graph, or the curve list of a balloon window
// reached through its projection contour graph. The contour graph and the balloon
// window reach the import only through the two small interfaces below.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/types.h"
#include "transfer/graphs/import_targets.h"

namespace kelo {

class TCurveDataListBase;
class TCurveDataListGraph;
struct TDataKindRec;

// What an import needs of a contour graph (a TQGraph_Base that also implements this).
class IContourImportGraph {
 public:
  virtual ~IContourImportGraph() = default;
  // The graph's data list (M curves on one abscissa, ordered by parameter value).
  virtual TCurveDataListGraph& ContourData() = 0;
  // Empties the data list and the level legend (with the draw lists).
  virtual void ClearContour() = 0;
  // Replaces the data by Curves empty curves of Points points on one abscissa.
  virtual TCurveDataListGraph& CreateDataGrid(int32_t Points, int32_t Curves, bool IsComplex,
                                              const TDataKindRec& DataKind) = 0;
  virtual void SetYAxisType(int32_t ScaleType) = 0;
  virtual void SetYRange(const TRange& Range) = 0;
  virtual void AutoYRange() = 0;
  virtual void SetZBodeType(int32_t BodeType) = 0;
  virtual int32_t GetZBodeType() const = 0;
  virtual void SetZAxisType(int32_t ScaleType) = 0;
  virtual void SetZRange(const TRange& Range) = 0;
  // The data-changed notice: the window updates its cross sections.
  virtual void DoDataChanged() = 0;
};

// What an import needs of a balloon window (the host its projection contour names).
class IBalloonImportWindow {
 public:
  virtual ~IBalloonImportWindow() = default;
  virtual TCurveDataListBase& BalloonData() = 0;
  // Empties the balloon list, the projection contour's list and the auxiliary curves.
  virtual void ClearData() = 0;
  // Rebuilds the views after new balloon data.
  virtual void DataChanged() = 0;
  // Refreshes both graphs, recomputing the ranges flagged in PendingRanges (1 x, 2 y, 16 value).
  virtual void NotifyGraphsChanged() = 0;
  int32_t PendingRanges = 0;
};

// What an import sets on a balloon graph's value axis (a TQGraph_Base that also implements this).
class IBalloonImportGraph {
 public:
  virtual ~IBalloonImportGraph() = default;
  virtual void SetDisplayType(int32_t Type) = 0;
  virtual int32_t GetDisplayType() const = 0;
  virtual void SetScaleType(int32_t Type) = 0;
};

// Empties a contour graph's data; nothing for another graph.
void ClearContourData(TQGraph_Base& Graph);

// Fills the data grid of a contour graph: every curve of every data set becomes one row at its
// parameter value. The data the graph held before are kept for Revert.
class TWekContour : public TWekGraphBase {
 public:
  TWekContour(bool ApplySettings, int64_t Stamp);
  ~TWekContour() override;

  void ApplyXAxis(TQGraph_Base& Graph) override;
  void Revert(bool Refresh) override;
  void Finish() override;
  void Refresh() override;
  void Fill() override;
  void ShowParamDialog() override;
  bool IsContour() const override { return true; }

 private:
  IContourImportGraph* FindContour() const;
  std::unique_ptr<TCurveDataListGraph> FBefore;
};

// Fills the balloon curve list of a balloon window, reached through the window's projection
// contour graph (the target stamp). The list the window held before is kept for Revert.
class TWekBallon : public TWekGraphBase {
 public:
  TWekBallon(bool ApplySettings, int64_t Stamp);
  ~TWekBallon() override;

  void ApplyXAxis(TQGraph_Base& Graph) override;
  void Revert(bool Refresh) override;
  void Finish() override;
  void Refresh() override;
  void Fill() override;
  bool IsBalloon() const override { return true; }

  IBalloonImportWindow* GetBalloonWindow() const;

 private:
  std::unique_ptr<TCurveDataListBase> FBefore;
};

// The ordinates (curves of all data sets) for a contour or balloon: the sets must share their
// abscissae and give at least two curves, else the error names the set or the plot kind.
int32_t CheckOrdinates(const std::vector<TWekDataSetBase*>& DataSets, bool Balloon, int32_t& Points);

// A directivity series of one file per angle split into its planes where the names tell them
// apart and each plane's angles are its own ("hor 10.frd" and "ver 10.frd", "H10" and "V10",
// "Spk_H30_V0" and "Spk_H0_V30"); else the sets as they are, in one group.
std::vector<std::vector<TWekDataSetBase*>> SeriesPlanes(const std::vector<TWekDataSetBase*>& DataSets);

// The history and information texts of a contour or balloon list.
void SetListTexts(const std::vector<TWekDataSetBase*>& DataSets, TCurveDataListBase& List);

}  // namespace kelo
