#include "proc_core/dialogs/curve_info.h"

#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/resampling_params.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"

namespace kelo {

namespace {
constexpr const char* SNone = "---";
}

bool CountPointsInRange(const TCurveDataBase& Curve, const TRange& Range, int32_t& Count) {
  Count = 0;
  if (Curve.GetPointCount() < 1) return false;
  // The slice the resampling engines take: end points interpolated at the range's edges.
  TProcessSlice slice;
  if (!GetSliceOfRange(Curve, Range, slice)) return false;
  Count = slice.Count();
  return Count > 0;
}

std::string AbscissaSpacingText(const TCurveDataBase& Curve) {
  if (Curve.IsEquidistant()) return "linear";
  if (Curve.IsLogEquidistant()) return "log";
  return "warped";
}

std::string AbscissaStepText(const TCurveDataBase& Curve) {
  if (Curve.IsEquidistant()) return FormatValueWithUnit(3, Curve.XUnit, Curve.GetFirstStep());
  // Points per octave, as the column is headed and as the predicted grid beside it is given.
  if (Curve.IsLogEquidistant() && Curve.GetPointCount() > 1 && Curve.GetXMax() > Curve.GetXMin())
    return FormatValueWithUnit(3, ut_SCI, Curve.GetPointsPerOctave());
  TRange r;
  Curve.GetXRange(r);
  return FormatRangeWithUnit(r, 3, Curve.XUnit, false, false);
}

std::string PredictedStepHeader(TPreviewKind Kind, const TResamplingRec* Params) {
  if (Kind == pvk_SamSmo) return "ppo";
  if (Kind != pvk_Resampling || !Params) return "";
  if (Params->AbscType == rat_Linear) return "dx";
  if (Params->AbscType == rat_Log) return "ppo";
  return "";
}

std::vector<TPreviewRow> BuildResamplingPreview(TPreviewKind Kind, const TResamplingRec* Params, bool Common,
                                                bool OwnFirst, bool SingleRow,
                                                const std::vector<TCurveDataGraph*>& Curves) {
  std::vector<TPreviewRow> rows;
  if (Curves.empty()) return rows;
  TRange common{};
  double commonStart = 0.0;
  bool commonOk = false;
  if (Common) {
    commonOk = GetListProcessRange(!OwnFirst, false, Curves, common) && common.Max > common.Min;
    GetListLogStart(!OwnFirst, false, Curves, commonStart);
  }
  const size_t n = SingleRow ? 1 : Curves.size();
  for (size_t i = 0; i < n; ++i) {
    const TCurveDataGraph& c = *Curves[i];
    TPreviewRow row;
    row.Curve = c.GetLegend();
    row.Name = c.Identifier;
    TRange range = common;
    double start = commonStart;
    bool ok = commonOk;
    if (!Common) {
      ok = c.GetProcessRange(range) && range.Max > range.Min;
      start = c.GetLowestPositiveAbscissa();
    }
    int32_t count = 0;
    if (ok && CountPointsInRange(c, range, count)) {
      row.Absc = AbscissaSpacingText(c);
      row.N = std::to_string(count);
      row.Step = AbscissaStepText(c);
      row.Range = FormatRangeWithUnit(range, 3, c.XUnit, false, false);
    } else {
      ok = false;
      row.Absc = row.N = row.Step = row.Range = SNone;
    }
    if (Kind != pvk_Smoothing) {
      row.NewN = row.NewStep = row.NewRange = SNone;
      if (ok && Params) {
        try {
          TRange grid;
          double step = 0.0;
          int32_t points = 0;
          GetResampleGridInfo(*Params, &c, range, grid, step, points, start);
          if (points > 0) {
            row.NewN = std::to_string(points);
            if (Params->AbscType == rat_Linear)
              row.NewStep = FormatValueWithUnit(3, c.XUnit, step);
            else if (Params->AbscType == rat_Log)
              row.NewStep = step > 0.0 ? FormatValueWithUnit(3, ut_SCI, std::log(2.0) / step) : SNone;
            else
              row.NewStep = FormatValueWithUnit(3, ut_SCI, step);
            row.NewRange = FormatRangeWithUnit(grid, 3, c.XUnit, false, false);
          }
        } catch (...) {
          row.NewN = row.NewStep = row.NewRange = SNone;
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kelo
