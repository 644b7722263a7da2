// The driver fit's random search beside GSL's nonlinear least squares
// (Levenberg-Marquardt with a finite-difference Jacobian) from the same start
// values on the same synthetic impedance curves: the default driver and a
// second one on the Zeltor+Klippel model, 1000 log-spaced points from 10 Hz to
// 20 kHz, clean and with 1 % complex noise of a fixed seed. GSL is a yardstick
// here only; the program does not use it.
//
// Both are judged by one measure over the two fitting bands: the rms of
// |Zmodel - Zmeasured| / |Zmeasured|. GSL_* entries report GSL's time to
// convergence and the error it reaches; Search_* entries the time the random
// search needs to come within 1 % of that error (plus 1e-4 absolute, because
// on a clean curve GSL ends at rounding noise), over three seeds; a search
// that has not got there after 5 s of CPU time counts as not reached.
//   bench_driver_fit
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <numbers>
#include <vector>

#include "curves_window/driver/dyndrv_estimate.h"
#include "curves_window/driver/dyndrv_fit.h"
#include "curves_window/driver/tests/synthetic_curve.h"

#ifdef KELO_HAVE_GSL
#include <gsl/gsl_blas.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>
#endif

namespace {

using namespace kelo;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct TCase {
  TDynDrvParams Truth;
  std::unique_ptr<TCurveDataBase> Curve;
  TDynDrvParams Start;
  uint16_t Vary = 0;
  TDynDrvBands Bands;
  std::vector<int32_t> Entries;  // the varied entries
};

// Case 0/1: default driver clean/noisy; 2/3: second driver clean/noisy.
TCase& getCase(int64_t Index) {
  static std::map<int64_t, TCase> cases;
  auto it = cases.find(Index);
  if (it != cases.end()) return it->second;
  TCase& c = cases[Index];
  if (Index < 2) {
    InitDynDrvParams(c.Truth, true);
  } else {
    c.Truth = test::SecondDriver();
  }
  c.Curve = test::MakeDriverCurve(c.Truth, 1000, 10.0, 20000.0, true, Index % 2 ? 0.01 : 0.0, 17);
  InitDynDrvParams(c.Start, false);
  c.Start.ExpoRe = 0.0;
  c.Start.ExpoLe = 0.0;
  c.Start.Rg = c.Truth.Rg;
  c.Start.VoiceCoilModel = c.Truth.VoiceCoilModel;
  EstimateDynDrvStartValues(*c.Curve, c.Start);
  c.Entries = {ve_fs, ve_Qms, ve_Qes, ve_Re, ve_Le, ve_ExpoLe};
  if (ModelUsesZeltor(c.Truth.VoiceCoilModel)) c.Entries.insert(c.Entries.end(), {ve_ExpoRe, ve_fre});
  if (ModelUsesKlippel(c.Truth.VoiceCoilModel)) c.Entries.insert(c.Entries.end(), {ve_Re2, ve_Le2});
  // An entry whose start value is 0 cannot move; the Zeltor exponent starts at 1.
  if (c.Start.ExpoRe == 0.0) c.Start.ExpoRe = 1.0;
  if (c.Start.fre == 0.0) c.Start.fre = 10000.0;
  if (c.Start.Re2 == 0.0) c.Start.Re2 = c.Start.Re;
  if (c.Start.Le2 == 0.0) c.Start.Le2 = c.Start.Le;
  for (int32_t e : c.Entries) c.Vary |= static_cast<uint16_t>(1u << e);
  c.Bands = PrepareDynDrvBands(*c.Curve, c.Start);
  return c;
}

// rms relative deviation over both bands.
double rmsError(const TDynDrvParams& P, const TDynDrvBands& B) {
  double sum = 0.0;
  size_t n = 0;
  for (const TDynDrvBand& b : B.Band)
    for (size_t i = 0; i < b.Size(); ++i) {
      const TComplex z = DriverImpedance(P, b.Omega[i]);
      const double dr = (z.Re - b.Measured[i].Re) * b.InvMagnitude[i];
      const double di = (z.Im - b.Measured[i].Im) * b.InvMagnitude[i];
      sum += dr * dr + di * di;
      ++n;
    }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

struct TGslResult {
  double Error = 0.0;
  double Seconds = 0.0;
  int32_t Iterations = 0;
  bool Valid = false;
};

#ifdef KELO_HAVE_GSL
struct TGslData {
  const TCase* Case;
};

TDynDrvParams fromVector(const TCase& C, const gsl_vector* X) {
  TDynDrvParams p = C.Start;
  for (size_t i = 0; i < C.Entries.size(); ++i) *DynDrvParamField(p, DynDrvEntryParam(C.Entries[i])) = gsl_vector_get(X, i);
  return p;
}

int residuals(const gsl_vector* X, void* Data, gsl_vector* F) {
  const TCase& c = *static_cast<TGslData*>(Data)->Case;
  const TDynDrvParams p = fromVector(c, X);
  size_t k = 0;
  for (const TDynDrvBand& b : c.Bands.Band)
    for (size_t i = 0; i < b.Size(); ++i) {
      const TComplex z = DriverImpedance(p, b.Omega[i]);
      double dr = (z.Re - b.Measured[i].Re) * b.InvMagnitude[i];
      double di = (z.Im - b.Measured[i].Im) * b.InvMagnitude[i];
      if (!std::isfinite(dr) || !std::isfinite(di)) dr = di = 1e6;
      gsl_vector_set(F, k++, dr);
      gsl_vector_set(F, k++, di);
    }
  return GSL_SUCCESS;
}

TGslResult runGsl(const TCase& C) {
  TGslResult r;
  const size_t n = 2 * (C.Bands.Band[0].Size() + C.Bands.Band[1].Size());
  const size_t p = C.Entries.size();
  TGslData data{&C};
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = residuals;
  fdf.df = nullptr;  // finite differences
  fdf.n = n;
  fdf.p = p;
  fdf.params = &data;
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  gsl_vector* x = gsl_vector_alloc(p);
  for (size_t i = 0; i < p; ++i) gsl_vector_set(x, i, DynDrvParamValue(C.Start, DynDrvEntryParam(C.Entries[i])));
  const double t0 = threadSeconds();
  gsl_multifit_nlinear_workspace* w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p);
  gsl_multifit_nlinear_init(x, &fdf, w);
  int info = 0;
  gsl_multifit_nlinear_driver(500, 1e-12, 1e-12, 0.0, nullptr, nullptr, &info, w);
  r.Seconds = threadSeconds() - t0;
  r.Iterations = static_cast<int32_t>(gsl_multifit_nlinear_niter(w));
  r.Error = rmsError(fromVector(C, gsl_multifit_nlinear_position(w)), C.Bands);
  r.Valid = true;
  gsl_multifit_nlinear_free(w);
  gsl_vector_free(x);
  return r;
}
#endif

const TGslResult& gslResult(int64_t Index) {
  static std::map<int64_t, TGslResult> results;
  auto it = results.find(Index);
  if (it != results.end()) return it->second;
  TGslResult r;
#ifdef KELO_HAVE_GSL
  r = runGsl(getCase(Index));
#endif
  return results[Index] = r;
}

void BM_GSL(benchmark::State& state) {
  const TCase& c = getCase(state.range(0));
  TGslResult r;
  for (auto _ : state) {
#ifdef KELO_HAVE_GSL
    r = runGsl(c);
    state.SetIterationTime(r.Seconds);
#else
    state.SkipWithError("built without GSL");
    break;
#endif
  }
  state.counters["rms_error"] = r.Error;
  state.counters["start_error"] = rmsError(c.Start, c.Bands);
  state.counters["iterations"] = r.Iterations;
}

void BM_Search(benchmark::State& state) {
  const TCase& c = getCase(state.range(0));
  const TGslResult& g = gslResult(state.range(0));
  const double target = g.Valid ? 1.01 * g.Error + 1e-4 : 0.0;
  uint64_t seed = 1;
  double steps = 0, reached = 0, runs = 0, seconds = 0, error = 0;
  for (auto _ : state) {
    TDynDrvFitter fit(c.Start, c.Vary, c.Bands, seed++);
    const double t0 = threadSeconds();
    double e = rmsError(fit.Params(), c.Bands);
    int64_t n = 0;
    while (e > target && threadSeconds() - t0 < 5.0) {
      if (fit.Step()) e = rmsError(fit.Params(), c.Bands);
      ++n;
    }
    const double t = threadSeconds() - t0;
    state.SetIterationTime(t);
    seconds += t;
    steps += static_cast<double>(n);
    reached += e <= target ? 1 : 0;
    error += e;
    ++runs;
  }
  state.counters["steps"] = steps / runs;
  state.counters["reached"] = reached / runs;
  state.counters["rms_error"] = error / runs;
  state.counters["target"] = target;
  if (g.Valid && g.Seconds > 0) state.counters["x_gsl_time"] = seconds / runs / g.Seconds;
}

}  // namespace

BENCHMARK(BM_GSL)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Search)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
