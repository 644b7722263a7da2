#include "curves_window/driver/dyndrv_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <Eigen/Core>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "curvedata/model/curve.h"
#include "curves_window/driver/dyndrv_estimate.h"
#include "foundation/math/complex.h"

namespace kelo {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

constexpr std::array<int32_t, DynDrvEntryCount> EntryParams{dp_fs,  dp_Qms, dp_Qes, dp_Re,     dp_ExpoRe,
                                                            dp_fre, dp_Re2, dp_Le,  dp_ExpoLe, dp_Le2};

bool isExponent(int32_t EntryId) { return EntryId == ve_ExpoRe || EntryId == ve_ExpoLe; }

// Whether a voice-coil model has the parameter of an entry at all.
bool modelUses(int32_t Model, int32_t EntryId) {
  switch (EntryId) {
    case ve_ExpoRe:
    case ve_fre:
    case ve_ExpoLe: return ModelUsesZeltor(Model);
    case ve_Re2:
    case ve_Le2: return ModelUsesKlippel(Model);
    default: return true;
  }
}

// A residual the model cannot give: large, so that the solver turns back.
constexpr double NotFiniteResidual = 1e3;

// The solver's coordinate u of a parameter in [lo, hi]: p = lo + (hi - lo) (1 + tanh u) / 2, on a
// logarithmic scale for the positive parameters. Smooth, and every u gives a value inside.
struct TMap {
  double Lo = 0.0, Hi = 1.0;
  bool Log = false;
  double ToValue(double U) const {
    const double s = 0.5 * (1.0 + std::tanh(U));
    return Log ? std::exp(Lo + (Hi - Lo) * s) : Lo + (Hi - Lo) * s;
  }
  double ToCoordinate(double P) const {
    const double v = Log ? std::log(P) : P;
    // Not quite at an end, where the map is flat.
    const double s = std::clamp((v - Lo) / (Hi - Lo), 1e-6, 1.0 - 1e-6);
    return std::atanh(2.0 * s - 1.0);
  }
};

}  // namespace

int32_t DynDrvEntryParam(int32_t EntryId) {
  return EntryId >= 0 && EntryId < DynDrvEntryCount ? EntryParams[EntryId] : -1;
}

TRange DynDrvEntryBounds(int32_t EntryId, const TRange& Band) {
  switch (EntryId) {
    case ve_fs: return Band;
    case ve_Qms:
    case ve_Qes: return TRange{0.01, 1000.0};
    case ve_Re:
    case ve_Re2: return TRange{1e-4, 1e6};
    case ve_ExpoRe:
    case ve_ExpoLe: return TRange{0.0, 3.0};
    case ve_fre: return TRange{1e-3, 1e9};
    case ve_Le:
    case ve_Le2: return TRange{1e-9, 10.0};
    default: return TRange{};
  }
}

TDynDrvFitData PrepareDynDrvFitData(const TCurveDataBase& Curve) {
  TDynDrvFitData d;
  d.Complex = Curve.IsComplex();
  TRange r;
  if (!DynDrvCurveRange(Curve, r)) return d;
  int32_t first = 0, last = 0;
  if (!Curve.FindIndexBounds(r, first, last)) return d;
  // The curve's own points in the range, rising; a range from 0 Hz starts at the first positive abscissa.
  struct TPoint {
    double X;
    TComplex Z;
  };
  std::vector<TPoint> pts;
  for (int32_t i = std::max(first, 0); i <= last && i < Curve.Count; ++i) {
    TPoint p{Curve.GetX(i), {}};
    Curve.GetScaledValue(i, false, p.Z);
    if (p.X > 0.0 && std::isfinite(p.X) && p.X >= r.Min && p.X <= r.Max) pts.push_back(p);
  }
  std::stable_sort(pts.begin(), pts.end(), [](const TPoint& A, const TPoint& B) { return A.X < B.X; });
  if (pts.size() < 2 || !(pts.front().X < pts.back().X)) return d;
  r = TRange{pts.front().X, pts.back().X};
  d.Band = r;
  // Values interpolated between the points of a coarse grid (a 1 Hz grid at a
  // subwoofer's resonance) lie on chords below the peak and flatten it: the fit
  // takes the measured points themselves, each the one nearest to some of n
  // log-spaced frequencies and weighted by how many, evenly in log frequency.
  const int32_t n = std::min(static_cast<int32_t>(pts.size()), DynDrvMaxFitPoints);
  const double ratio = std::log(r.Max / r.Min);
  std::vector<int32_t> hits(pts.size(), 0);
  size_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double f = i == n - 1 ? r.Max : r.Min * std::exp(ratio * i / (n - 1));
    while (k + 1 < pts.size() && std::log(pts[k + 1].X / f) < std::log(f / pts[k].X)) ++k;
    ++hits[k];
  }
  int32_t used = 0;
  for (size_t j = 0; j < pts.size(); ++j) {
    const double m = ComplexAbs(pts[j].Z);
    // Points where the measurement is zero or not finite are left out with their weight.
    if (hits[j] == 0 || !(m > 0.0) || !std::isfinite(m)) continue;
    d.Omega.push_back(TwoPi * pts[j].X);
    d.Measured.push_back(pts[j].Z);
    d.InvMagnitude.push_back(1.0 / m);
    d.Weight.push_back(hits[j]);
    used += hits[j];
  }
  for (double& w : d.Weight) w /= used;
  return d;
}

namespace {

// Fills R with the relative deviations at the data's points, scaled so that
// its norm is the rms; false where the model is not finite.
bool residuals(const TDynDrvParams& P, const TDynDrvFitData& D, double* R) {
  const size_t n = D.Size();
  bool finite = true;
  for (size_t i = 0; i < n; ++i) {
    const TComplex zc = DriverImpedance(P, D.Omega[i]);
    const double scale = std::sqrt(D.Weight[i]);
    const double w = D.InvMagnitude[i] * scale;
    if (D.Complex) {
      double re = (zc.Re - D.Measured[i].Re) * w, im = (zc.Im - D.Measured[i].Im) * w;
      if (!std::isfinite(re) || !std::isfinite(im)) {
        re = im = NotFiniteResidual * scale;
        finite = false;
      }
      R[2 * i] = re;
      R[2 * i + 1] = im;
    } else {
      double m = ComplexAbs(zc) * D.InvMagnitude[i] - 1.0;
      if (!std::isfinite(m)) {
        m = NotFiniteResidual;
        finite = false;
      }
      R[i] = m * scale;
    }
  }
  return finite;
}

}  // namespace

double DynDrvRmsError(const TDynDrvParams& P, const TDynDrvFitData& D) {
  const size_t n = D.Size();
  if (n == 0) return 0.0;
  std::vector<double> r(D.Complex ? 2 * n : n);
  if (!residuals(P, D, r.data())) return std::numeric_limits<double>::infinity();
  double sum = 0.0;
  for (double x : r) sum += x * x;
  return std::sqrt(sum);
}

// ---------------------------------------------------------------- the solver

namespace {

struct TProblem : Eigen::DenseFunctor<double> {
  const TDynDrvFitData* Data = nullptr;
  TDynDrvParams Base{};
  std::vector<int32_t> Entries;  // the varied entry ids
  std::vector<TMap> Maps;

  TProblem(const TDynDrvFitData& D, const TDynDrvParams& B, std::vector<int32_t> E, std::vector<TMap> M)
      : Eigen::DenseFunctor<double>(static_cast<int>(E.size()),
                                    static_cast<int>(D.Complex ? 2 * D.Size() : D.Size())),
        Data(&D), Base(B), Entries(std::move(E)), Maps(std::move(M)) {}

  TDynDrvParams ParamsAt(const Eigen::VectorXd& U) const {
    TDynDrvParams p = Base;
    for (size_t k = 0; k < Entries.size(); ++k)
      *DynDrvParamField(p, EntryParams[Entries[k]]) = Maps[k].ToValue(U[static_cast<Eigen::Index>(k)]);
    return p;
  }

  int operator()(const Eigen::VectorXd& U, Eigen::VectorXd& R) const {
    residuals(ParamsAt(U), *Data, R.data());
    return 0;
  }

  // Forward differences; returns the number of evaluations, as the solver expects.
  int df(const Eigen::VectorXd& U, Eigen::MatrixXd& J) const {
    Eigen::VectorXd r0(values()), r1(values());
    (*this)(U, r0);
    Eigen::VectorXd u = U;
    for (Eigen::Index k = 0; k < U.size(); ++k) {
      const double h = 1e-7 * std::max(1.0, std::fabs(U[k]));
      u[k] = U[k] + h;
      (*this)(u, r1);
      J.col(k) = (r1 - r0) / (u[k] - U[k]);
      u[k] = U[k];
    }
    return static_cast<int>(U.size()) + 1;
  }
};

// A start value for an entry whose value is not usable (a 0 left unknown).
double neutralStart(int32_t EntryId, const TDynDrvParams& P, const TDynDrvFitData& D) {
  const double top = D.Omega.empty() ? 0.0 : D.Omega.back();
  switch (EntryId) {
    case ve_fs: return std::sqrt(D.Band.Min * D.Band.Max);
    case ve_Qms: return 5.0;
    case ve_Qes: return 0.5;
    case ve_Re:
    case ve_Re2: {
      const double re = D.Measured.empty() ? 0.0 : D.Measured.front().Re - P.Rg;
      return re > 0.0 ? re : 1.0;
    }
    case ve_ExpoRe:
    case ve_ExpoLe: return 1.0;  // Re rising linearly; a plain inductance
    case ve_fre: return D.Band.Max;
    case ve_Le:
    case ve_Le2: {
      const double le = top > 0.0 ? D.Measured.back().Im / top : 0.0;
      return le > 0.0 ? le : 1e-3;
    }
    default: return 0.0;
  }
}

}  // namespace

struct TDynDrvFitter::TImpl {
  const TDynDrvFitData Data;  // a copy: the fit outlives no caller's data
  TDynDrvParams Best{};
  double BestError = 0.0;
  int32_t Iterations = 0;
  bool Done = true;
  std::unique_ptr<TProblem> Problem;
  std::unique_ptr<Eigen::LevenbergMarquardt<TProblem>> Solver;
  Eigen::VectorXd U;

  TImpl(const TDynDrvParams& Start, uint16_t VarySet, const TDynDrvFitData& Source) : Data(Source), Best(Start) {
    const TDynDrvFitData& D = Data;
    BestError = DynDrvRmsError(Start, D);
    std::vector<int32_t> entries;
    std::vector<TMap> maps;
    TDynDrvParams base = Start;
    for (int32_t id = 0; id < DynDrvEntryCount; ++id) {
      if (!((VarySet >> id) & 1) || !modelUses(Start.VoiceCoilModel, id)) continue;
      const TRange b = DynDrvEntryBounds(id, D.Band);
      if (!(b.Min < b.Max)) continue;
      TMap m;
      m.Log = !isExponent(id);
      m.Lo = m.Log ? std::log(b.Min) : b.Min;
      m.Hi = m.Log ? std::log(b.Max) : b.Max;
      double* field = DynDrvParamField(base, EntryParams[id]);
      if (!(*field > b.Min && *field < b.Max)) *field = std::clamp(neutralStart(id, base, D), b.Min, b.Max);
      entries.push_back(id);
      maps.push_back(m);
    }
    const size_t values = D.Complex ? 2 * D.Size() : D.Size();
    if (entries.empty() || values < entries.size()) return;
    U.resize(static_cast<Eigen::Index>(entries.size()));
    for (size_t k = 0; k < entries.size(); ++k)
      U[static_cast<Eigen::Index>(k)] = maps[k].ToCoordinate(DynDrvParamValue(base, EntryParams[entries[k]]));
    Problem = std::make_unique<TProblem>(D, base, std::move(entries), std::move(maps));
    // The neutral values may already be better than the start.
    const TDynDrvParams first = Problem->ParamsAt(U);
    const double e = DynDrvRmsError(first, D);
    if (!std::isfinite(e)) return;
    if (e < BestError) {
      Best = first;
      BestError = e;
    }
    Solver = std::make_unique<Eigen::LevenbergMarquardt<TProblem>>(*Problem);
    Solver->setMaxfev(200 * (static_cast<Eigen::Index>(U.size()) + 1));
    Solver->setFtol(1e-10);
    Solver->setXtol(1e-10);
    if (Solver->minimizeInit(U) == Eigen::LevenbergMarquardtSpace::NotStarted) Done = false;
  }

  bool Step() {
    if (Done) return false;
    const Eigen::LevenbergMarquardtSpace::Status s = Solver->minimizeOneStep(U);
    ++Iterations;
    const TDynDrvParams p = Problem->ParamsAt(U);
    const double e = DynDrvRmsError(p, Data);
    const bool better = e < BestError;
    if (better) {
      Best = p;
      BestError = e;
    }
    if (s != Eigen::LevenbergMarquardtSpace::Running && !restart()) Done = true;
    return better;
  }

  // Whether the best resonance lies at the band's lower end, where the fit's bound holds it.
  bool AtLowerBandEnd() const {
    return Problem != nullptr && varied(ve_fs) && Best.fs < Data.Band.Min * (1.0 + 1e-3);
  }

 private:
  bool varied(int32_t EntryId) const {
    return std::find(Problem->Entries.begin(), Problem->Entries.end(), EntryId) != Problem->Entries.end();
  }
  // On a grid whose first points lie about the resonance (an analyser's bins 23 Hz apart, a woofer
  // at 25 Hz) a fit can run into the band's lower end and stay there, the resonance's few points
  // explained by a low Qms. Then a few more runs start from resonances just above the first point
  // and both ends of the usual Qms; the best of all runs is kept. Other fits are left as they are.
  bool restart() {
    if (Restarts < 0) {
      Restarts = 0;
      if (!AtLowerBandEnd() || !varied(ve_Qms)) return false;
      const double ratio = Best.Qes / Best.Qms;
      for (double f : {1.1, 1.3, 1.6})
        for (double q : {3.0, 10.0}) {
          TDynDrvParams p = Best;
          p.fs = Data.Band.Min * f;
          p.Qms = q;
          if (std::isfinite(ratio) && ratio > 0.0) p.Qes = q * ratio;
          Starts.push_back(p);
        }
    }
    while (static_cast<size_t>(Restarts) < Starts.size()) {
      const TDynDrvParams& p = Starts[static_cast<size_t>(Restarts++)];
      for (size_t k = 0; k < Problem->Entries.size(); ++k) {
        const double v = DynDrvParamValue(p, EntryParams[Problem->Entries[k]]);
        U[static_cast<Eigen::Index>(k)] = Problem->Maps[k].ToCoordinate(v);
      }
      Solver = std::make_unique<Eigen::LevenbergMarquardt<TProblem>>(*Problem);
      Solver->setMaxfev(200 * (static_cast<Eigen::Index>(U.size()) + 1));
      Solver->setFtol(1e-10);
      Solver->setXtol(1e-10);
      if (Solver->minimizeInit(U) == Eigen::LevenbergMarquardtSpace::NotStarted) return true;
    }
    return false;
  }
  int32_t Restarts = -1;  // the restarts begun; -1 before the first run ended
  std::vector<TDynDrvParams> Starts;
};

TDynDrvFitter::TDynDrvFitter(const TDynDrvParams& Start, uint16_t VarySet, const TDynDrvFitData& Data)
    : impl_(std::make_unique<TImpl>(Start, VarySet, Data)) {}

TDynDrvFitter::~TDynDrvFitter() = default;

bool TDynDrvFitter::HasActiveEntry() const { return impl_->Problem != nullptr; }
bool TDynDrvFitter::Step() { return impl_->Step(); }
bool TDynDrvFitter::Done() const { return impl_->Done; }
const TDynDrvParams& TDynDrvFitter::Params() const { return impl_->Best; }
double TDynDrvFitter::Error() const { return impl_->BestError; }
int32_t TDynDrvFitter::Iterations() const { return impl_->Iterations; }
bool TDynDrvFitter::ResonanceAtLowerBandEnd() const { return impl_->AtLowerBandEnd(); }

}  // namespace kelo
