#pragma once
// Adapting the axes, data kinds and curve lists of a result graph after a
// processing operation (called by the processing threads on the main thread,
// once the result page or window exists). The routines reach the graphs only
// through the small interfaces below, which the graph controls implement.
//
// Kind: the processing kind (names.h). Domain flags: the domains of the source
// curves, 2 time data present, 4 frequency data present (1 other). Request:
// the axes to rescale afterwards, 1 x, 2 y, 4 and 8 left and right value axes,
// 16 the contour's value axis.
#include <cstdint>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;
class TCurveDataListGraph;

// Axis numbers: 0 x, 1 y, 2 left value axis, 3 right value axis, 4 contour value axis.
enum : int32_t { ra_X = 0, ra_Y = 1, ra_ZLeft = 2, ra_ZRight = 3, ra_Z = 4 };
enum : int32_t { rr_X = 1, rr_Y = 2, rr_ZLeft = 4, rr_ZRight = 8, rr_Z = 16 };

// What the adaptation needs of every graph; setters mark the graph modified.
class IResultGraph {
 public:
  virtual ~IResultGraph() = default;
  virtual void GetXStep(TAxisStepRec& Step) const = 0;
  virtual void SetXStep(const TAxisStepRec& Step) = 0;
  virtual void SetXScaleType(int32_t ScaleType) = 0;
  virtual void GetXRange(TRange& Range) const = 0;
  virtual void SetXRange(const TRange& Range) = 0;
  virtual int32_t GetAxisUnitType(int32_t Axis) const = 0;
  virtual void SetAxisUnitType(int32_t Axis, int32_t UnitType) = 0;
  virtual void SetAxisLegendText(int32_t Axis, const std::string& Text) = 0;
  virtual void GetLegendFormat(int32_t Axis, TGraphLegendFormatRec& Format) const = 0;
  virtual void SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Format) = 0;
};

// A Cartesian or polar curves graph with its left (0) and right (1) value axes.
class IResultCurvesGraph : public IResultGraph {
 public:
  virtual int32_t GetZBodeType(int32_t Side) const = 0;
  virtual void SetZBodeType(int32_t Side, int32_t BodeType) = 0;
  // The value axis' range settings applied again with their stored limits cleared.
  virtual void ResetZRangeLimits(int32_t Side) = 0;
  // The curve with that stamp, left list first; null when none.
  virtual TCurveDataGraph* FindCurveByStamp(int64_t Stamp) const = 0;
};

// A contour graph with its y axis and its value (level) axis.
class IResultContour : public IResultGraph {
 public:
  virtual void GetYRange(TRange& Range) const = 0;
  virtual void SetYRange(const TRange& Range) = 0;
  virtual void SetYAxisType(int32_t ScaleType) = 0;
  virtual int32_t GetZBodeType() const = 0;
  virtual void SetZBodeType(int32_t BodeType) = 0;
  // Clears the stored level ranges of the value axis.
  virtual void ResetLevelRanges() = 0;
};

void AdaptResultXAxis(int32_t Kind, int32_t DomainFlags, const IResultGraph& Source, int32_t& Request,
                      IResultGraph& Result);
void AdaptResultContourYAxis(int32_t Kind, const IResultContour& Source, IResultContour& Result, int32_t& Request);
void AdaptResultYAxisTime(int32_t Kind, IResultContour& Result, int32_t& Request);
// The value axis' legend after "Normalization" (a quotient): "Ratio", read with the level as a relative level.
extern const char* const NormalizedAxisLegend;
// TrendFlags: the trend analysis' result flags (bit 1 standard deviation).
void AdaptResultCurvesZAxes(int32_t Kind, int32_t DomainFlags, int32_t CalcType, int32_t& Request,
                            IResultCurvesGraph& Result, const IResultCurvesGraph& Source, int32_t TrendFlags);
void AdaptResultContourZAxis(int32_t Kind, int32_t SourceDomain, int32_t CalcType, int32_t& Request,
                             IResultContour& Result, const IResultContour& Source);
void AdaptResultLevelLegend(int32_t Kind, int32_t SourceDomain, const IResultCurvesGraph& Source,
                            IResultContour& Result);
void AdaptResultCurvesCopy(int32_t Kind, const TCurveDataListGraph& Source, TCurveDataListGraph& Result);

// The first curve of the graph whose stamp is one of Stamps, in list order; null when none.
TCurveDataGraph* FindFirstCurveByStamp(const std::vector<int64_t>& Stamps, const IResultCurvesGraph& Graph);

}  // namespace kelo
