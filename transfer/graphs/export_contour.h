#pragma once
// Data export of a contour graph: its data list as the export's source (one column per
// curve, each a row of the contour at its parameter value, all on the list's one
// abscissa), the axes the export describes, and an export engine over the graph.
#include <cstdint>
#include <string>

#include "transfer/core/export_main.h"

namespace kelo {

class TCurveDataListGraph;
class IContourImportGraph;

class TExportContourData : public TExportSource {
 public:
  // List must outlive the source.
  explicit TExportContourData(const TCurveDataListGraph& List);
  bool IsComplex() const override;
  bool IsContPhase() const override;
  std::string Legend() const override;
  std::vector<std::string> ColumnLegends() const override;
  int32_t XUnit() const override;
  int32_t YUnit() const override;
  TDataKindRec DataKind() const override;
  TCurveScalingRec Scaling() const override;
  bool YScaling(TStretchShiftRec& Rec) const override;
  int32_t ColumnCount() const override;
  // The curve's parameters, its row position (the parameter value) included.
  TCurveExtParamRec Params(int32_t Column) const override;
  int32_t PointCount() const override;
  bool ProcessWindowRange(int32_t& First, int32_t& Last) const override;
  double Abscissa(int32_t Index, bool Unscaled) const override;
  TComplex Value(int32_t Index, int32_t Column, int32_t DisplayType, bool Unscaled, bool Continuous) const override;
  void Abscissas(int32_t First, int32_t Count, bool Unscaled, double* Out) const override;
  void Values(int32_t First, int32_t Count, int32_t Column, int32_t DisplayType, bool Unscaled, bool Continuous,
              TComplex* Out) const override;

 private:
  const TCurveDataListGraph& FList;
};

// What the list tells of the graph's axes: x and value units and ranges, the parameter
// axis (unit, shown range, which parameter), the value axis showing ZBodeType. Axis
// legends and scale types the graph itself knows better are left at their defaults.
TExportGraphInfo ContourExportInfo(const TCurveDataListGraph& List, int32_t ZBodeType);

// An export engine over a contour graph's data.
class TContourGraphExport {
 public:
  explicit TContourGraphExport(IContourImportGraph& Graph);
  // Takes the graph's present data and axes.
  void Setup();
  TExport_Main& Engine() { return FEngine; }

 private:
  IContourImportGraph& FGraph;
  TExportGraphInfo FInfo;
  TExportContourData FSource;
  TExport_Main FEngine;
};

}  // namespace kelo
