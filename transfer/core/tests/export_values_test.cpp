/*
 * Builds twenty curves, four kinds under five scaling set-ups, and exports each under seven
 * display types and eight flag combinations. Every such export reads index ranges twice, once
 * through the block calls GetAbscissas and GetValues and once through GetAbscissa and GetValue,
 * and the two results must match bit for bit. WindowGraph gives the graph curves an owner that is
 * also their process window.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/owner_graph.h"
#include "transfer/core/export_main.h"

namespace kelo {
namespace {

// A graph whose processing window weighs every point by its abscissa.
class WindowGraph : public ICurveOwnerGraph, public IGraphProcessWindow {
 public:
  int64_t GraphId() const override { return 1; }
  std::string OriginText() const override { return {}; }
  void ForgetCurve(TCurveDataGraph*) override {}
  bool IsProcessWindowBusy() const override { return true; }
  const IGraphProcessWindow* ProcessWindow() const override { return this; }
  // The weight differs from point to point (0.5 at X = 1, 1/26 at X = 25), so a value weighed with
  // a neighbour's abscissa would show up.
  double WeightAt(double X) const override { return 1.0 / (1.0 + X); }
  // The comma operator stores the edge first and then returns true.
  bool GetLowerEdge(double& X) const override { return X = 0.0, true; }
  bool GetUpperEdge(double& X) const override { return X = 100.0, true; }
  bool IsPhaseOnly() const override { return false; }
};

// Abscissas run 1, 4, ... 25. The first numbers run from -2.25 to 3.75 and pass exactly through
// zero at i = 3; the second ones run from -35 to 45 when Complex is set.
void Fill(TCurveDataBase& C, bool Complex) {
  constexpr int32_t n = 9;
  C.Init(n, Complex ? 1 : 0);
  for (int32_t i = 0; i < n; ++i) C.AddPoint(1.0 + 3.0 * i, 0.75 * (i - 3), Complex ? 10.0 * i - 35.0 : 0.0);
  C.UpdateXRange();
  C.SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_SoundPressure, 2e-5}, ut_Frequency, ut_Pressure);
}

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs of the same bit pattern count
// as equal.
bool SameBits(double A, double B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// The binary export reads its numbers many at a time, partly straight from the curve's
// arrays; every number must be the very one the point-by-point reading gives.
TEST(ExportValues, ReadInOneCallEqualsReadPointByPoint) {
  ResetExportPreferences();
  // Declared before the curves and so destroyed after them, because the graph curves are handed
  // its address.
  WindowGraph owner;
  std::vector<std::unique_ptr<TCurveDataBase>> curves;
  std::vector<std::string> names;
  for (int kind = 0; kind < 4; ++kind) {
    static const char* const kKinds[] = {"real", "complex", "polar", "windowed graph curve"};
    for (int scaling = 0; scaling < 5; ++scaling) {
      std::unique_ptr<TCurveDataBase> s;
      if (kind == 3) s = std::make_unique<TCurveDataGraph>(&owner);
      else s = std::make_unique<TCurveDataBase>();
      Fill(*s, kind != 0);
      if (kind == 2) s->SetContinuousPhase(true);  // (magnitude, phase) pairs
      switch (scaling) {
        case 1:
          s->Scaling.Amplification = {true, -2.0, 3.0, 0.5};
          s->Scaling.ValueFactor = 0.5;
          s->Scaling.PhaseCorrection.InvertPhase = true;
          break;
        case 2: s->Scaling.PhaseCorrection = {true, false, 1e-3, 0.0, 10.0}; break;
        case 3: s->Scaling.XScaling = {true, 2.0, 1.0}; break;
        case 4: s->ProcessWindow = {true, 2, 2.0, 4.0, 20.0, 16.0, true, true, false}; break;
        default: break;
      }
      curves.push_back(std::move(s));
      names.push_back(std::string(kKinds[kind]) + " scaling " + std::to_string(scaling));
    }
  }
  TExportGraphInfo graph;
  for (size_t c = 0; c < curves.size(); ++c) {
    TExportCurveData src(*curves[c], "A");
    for (int32_t bode : {bt_Complex, bt_Real, bt_Imag, bt_Ampl, bt_LeveldB, bt_Phase, bt_Mag_Phase}) {
      for (int bits = 0; bits < 8; ++bits) {
        TExport_Main e(graph, false);
        e.Settings.Format = ef_Stream;
        e.Settings.DataBodeType = bode;
        // The three low bits of the counter are the three switches: bits = 5 sets KeepScaling and
        // PhaseAsRad and leaves DataAsRms off.
        e.Settings.KeepScaling = bits & 1;
        e.Settings.DataAsRms = bits & 2;
        e.Settings.PhaseAsRad = bits & 4;
        e.Setup({&src});
        const TWekCtrlExportBase& d = e.Description(0);
        const std::string what = names[c] + " display " + std::to_string(bode) + " bits " + std::to_string(bits);
        // the whole curve, and a read running past its end
        for (auto [first, count] : {std::pair{0, 9}, std::pair{2, 5}, std::pair{6, 5}}) {
          std::vector<double> xs(static_cast<size_t>(count));
          std::vector<TComplex> vs(static_cast<size_t>(count));
          // For the range {6, 5} the last two indices, 9 and 10, lie past the final point 8. The
          // buffers still have room for them, and the block calls must fill them with what the
          // single calls return there.
          d.GetAbscissas(first, count, xs.data());
          d.GetValues(first, count, 0, vs.data());
          for (int32_t i = 0; i < count; ++i) {
            TComplex v;
            d.GetValue(first + i, 0, v);
            const auto k = static_cast<size_t>(i);
            EXPECT_TRUE(SameBits(xs[k], d.GetAbscissa(first + i))) << what << " point " << first + i;
            EXPECT_TRUE(SameBits(vs[k].Re, v.Re) && SameBits(vs[k].Im, v.Im))
                << what << " point " << first + i << ": " << vs[k].Re << "," << vs[k].Im << " against " << v.Re
                << "," << v.Im;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelo
