/*
 * Describes curves as ready table text and predicts the grid that a resampling would give them.
 * BuildResamplingPreview works in two passes: it first settles the ranges that curves share, then
 * writes one row per curve. In each row CountPointsInRange decides whether the curve's own columns
 * can be filled, and only then does predictRow add the predicted ones. The curves are only read,
 * and a value that cannot be told becomes a placeholder instead of an error.
 */
#include "proc_core/dialogs/curve_info.h"

#include <algorithm>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/resampling_params.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"

namespace kelo {

namespace {
// Marks a value that does not exist, as opposed to the empty string of a column that does not
// apply.
constexpr const char* SNone = "---";
}

// Count is 0 on every path that returns false, so a caller may use it without checking the result.
bool CountPointsInRange(const TCurveDataBase& Curve, const TRange& Range, int32_t& Count) {
  Count = 0;
  if (Curve.GetPointCount() < 1) return false;
  // The slice the resampling engines take: end points interpolated at the range's edges.
  TProcessSlice slice;
  if (!GetSliceOfRange(Curve, Range, slice)) return false;
  Count = slice.Count();
  return Count > 0;
}

// Tests the linear case before the logarithmic one, in the same order as AbscissaStepText, so that
// the two columns of a row agree.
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

// Must name the quantity that predictRow writes to NewStep for the same AbscType. Null Params
// leave a resampling without a header, while pvk_SamSmo has a fixed one.
std::string PredictedStepHeader(TPreviewKind Kind, const TResamplingRec* Params) {
  if (Kind == pvk_SamSmo) return "ppo";
  if (Kind != pvk_Resampling || !Params) return "";
  if (Params->AbscType == rat_Linear) return "dx";
  if (Params->AbscType == rat_Log) return "ppo";
  return "";
}

namespace {

// The grid a resampling gives Range, in Unit, into the row's predicted columns.
void predictRow(const TResamplingRec& Params, const TCurveDataGraph& C, const TRange& Range, double Start,
                int32_t Unit, TPreviewRow& Row) {
  try {
    TRange grid;
    double step = 0.0;
    int32_t points = 0;
    GetResampleGridInfo(Params, &C, Range, grid, step, points, Start);
    // Leaves the predicted columns as the caller set them, which is the placeholder.
    if (points <= 0) return;
    Row.NewN = std::to_string(points);
    // A logarithmic step is the difference of natural logarithms between neighbours, so an octave
    // holds ln 2 / step points: a step of 0.0693 gives about 10. A step of 0 has no such number
    // and must not reach the division.
    if (Params.AbscType == rat_Linear)
      Row.NewStep = FormatValueWithUnit(3, Unit, step);
    else if (Params.AbscType == rat_Log)
      Row.NewStep = step > 0.0 ? FormatValueWithUnit(3, ut_SCI, std::log(2.0) / step) : SNone;
    else
      Row.NewStep = FormatValueWithUnit(3, ut_SCI, step);
    Row.NewRange = FormatRangeWithUnit(grid, 3, Unit, false, false);
  } catch (...) {
    Row.NewN = Row.NewStep = Row.NewRange = SNone;
  }
}

// The frequency response a time signal becomes before it is sampled.
struct TSpectrumGrid {
  bool Ok = false;
  TRange Range{};
  double Df = 0.0;
};

}  // namespace

std::vector<TPreviewRow> BuildResamplingPreview(TPreviewKind Kind, const TResamplingRec* Params, bool Common,
                                                bool OwnFirst, bool SingleRow,
                                                const std::vector<TCurveDataGraph*>& Curves,
                                                const TFourierParamRec* TimeTransform) {
  std::vector<TPreviewRow> rows;
  if (Curves.empty()) return rows;
  const bool transforms = Kind == pvk_SamSmo && TimeTransform != nullptr;
  auto isTime = [&](const TCurveDataGraph* C) { return transforms && C->GetDomainType() == dom_Time; };
  std::vector<TCurveDataGraph*> others;
  // Runs parallel to Curves; the entries of curves that are not transformed keep Ok false and are
  // not read.
  std::vector<TSpectrumGrid> spectra(Curves.size());
  TSpectrumGrid commonSpectrum;
  bool firstTime = true;
  for (size_t i = 0; i < Curves.size(); ++i) {
    if (!isTime(Curves[i])) {
      others.push_back(Curves[i]);
      continue;
    }
    TSpectrumGrid& s = spectra[i];
    s.Ok = TimeToFreqResultRange(*TimeTransform, *Curves[i], s.Range, s.Df) && s.Range.Max > s.Range.Min;
    // The common range of the time signals' responses: the first one's, or where they all reach.
    if (firstTime || !OwnFirst) {
      // The first response seeds the common range and each later one can only narrow it: 0 to 1000
      // and 20 to 500 leave 20 to 500. With OwnFirst the later ones are not merged at all.
      if (firstTime) {
        commonSpectrum = s;
      } else {
        commonSpectrum.Ok = commonSpectrum.Ok && s.Ok;
        commonSpectrum.Range.Min = std::max(commonSpectrum.Range.Min, s.Range.Min);
        commonSpectrum.Range.Max = std::min(commonSpectrum.Range.Max, s.Range.Max);
        // The largest Df is kept because it serves as the logarithmic start, which then lies no
        // lower than the spacing of each merged response.
        commonSpectrum.Df = std::max(commonSpectrum.Df, s.Df);
      }
      // Once false, Ok stays false, so a later response cannot revive an empty intersection.
      commonSpectrum.Ok = commonSpectrum.Ok && commonSpectrum.Range.Max > commonSpectrum.Range.Min;
    }
    firstTime = false;
  }
  TRange common{};
  double commonStart = 0.0;
  bool commonOk = false;
  // Time signals stay out of this range, since their abscissa cannot be intersected with that of
  // the other curves.
  if (Common && !others.empty()) {
    commonOk = GetListProcessRange(!OwnFirst, false, others, common) && common.Max > common.Min;
    GetListLogStart(!OwnFirst, false, others, commonStart);
  }
  // Limits the rows only; the passes above still let every curve shape the common range.
  const size_t n = SingleRow ? 1 : Curves.size();
  for (size_t i = 0; i < n; ++i) {
    const TCurveDataGraph& c = *Curves[i];
    const bool time = isTime(&c);
    TPreviewRow row;
    row.Curve = c.GetLegend();
    row.Name = c.Identifier;
    TRange range = common;
    double start = commonStart;
    bool ok = commonOk;
    // A time signal's own columns describe the signal before its transform, so they use its own
    // process range even when Common is set.
    if (!Common || time) {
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
      if (time) {
        // The prediction runs over the response, in frequency units, and Df stands in for the
        // lowest positive abscissa that other curves pass as start.
        const TSpectrumGrid& s = Common ? commonSpectrum : spectra[i];
        if (ok && Params && s.Ok) predictRow(*Params, c, s.Range, s.Df, ut_Frequency, row);
      } else if (ok && Params) {
        predictRow(*Params, c, range, start, c.XUnit, row);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kelo
