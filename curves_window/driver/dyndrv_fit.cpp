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

// What a residual compares at a point, relative to the measured magnitude.
enum class TKind { Complex, Real, Magnitude };

// The points [First, Last) of the data compared by Kind, each weighing its
// share of their sum of weights.
struct TSubset {
  size_t First = 0, Last = 0;
  TKind Kind = TKind::Complex;
  double Scale = 1.0;  // 1 / the sum of their weights
  size_t Points() const { return Last - First; }
  size_t Values() const { return Kind == TKind::Complex ? 2 * Points() : Points(); }
};

TSubset makeSubset(const TDynDrvFitData& D, size_t First, size_t Last, TKind Kind) {
  TSubset s{First, Last, Kind, 1.0};
  double w = 0.0;
  for (size_t i = First; i < Last; ++i) w += D.Weight[i];
  if (w > 0.0) s.Scale = 1.0 / w;
  return s;
}

TSubset wholeSubset(const TDynDrvFitData& D) {
  return TSubset{0, D.Size(), D.Complex ? TKind::Complex : TKind::Magnitude, 1.0};
}

// Fills R with the relative deviations at the subset's points, scaled so that
// its norm is their rms; false where the model is not finite.
bool residuals(const TDynDrvParams& P, const TDynDrvFitData& D, const TSubset& S, double* R) {
  bool finite = true;
  size_t o = 0;
  for (size_t i = S.First; i < S.Last; ++i) {
    const TComplex zc = DriverImpedance(P, D.Omega[i]);
    const double scale = std::sqrt(D.Weight[i] * S.Scale);
    const double w = D.InvMagnitude[i] * scale;
    switch (S.Kind) {
      case TKind::Complex: {
        double re = (zc.Re - D.Measured[i].Re) * w, im = (zc.Im - D.Measured[i].Im) * w;
        if (!std::isfinite(re) || !std::isfinite(im)) {
          re = im = NotFiniteResidual * scale;
          finite = false;
        }
        R[o++] = re;
        R[o++] = im;
        break;
      }
      case TKind::Real: {
        double re = (zc.Re - D.Measured[i].Re) * w;
        if (!std::isfinite(re)) {
          re = NotFiniteResidual * scale;
          finite = false;
        }
        R[o++] = re;
        break;
      }
      case TKind::Magnitude: {
        double m = ComplexAbs(zc) * D.InvMagnitude[i] - 1.0;
        if (!std::isfinite(m)) {
          m = NotFiniteResidual;
          finite = false;
        }
        R[o++] = m * scale;
        break;
      }
    }
  }
  return finite;
}

double rmsError(const TDynDrvParams& P, const TDynDrvFitData& D, const TSubset& S) {
  if (S.Last <= S.First) return 0.0;
  std::vector<double> r(S.Values());
  if (!residuals(P, D, S, r.data())) return std::numeric_limits<double>::infinity();
  double sum = 0.0;
  for (double x : r) sum += x * x;
  return std::sqrt(sum);
}

}  // namespace

double DynDrvRmsError(const TDynDrvParams& P, const TDynDrvFitData& D) {
  return rmsError(P, D, wholeSubset(D));
}

// ---------------------------------------------------------------- the solver

namespace {

// The entries a stage varies, and on which points.
struct TProblem : Eigen::DenseFunctor<double> {
  const TDynDrvFitData* Data = nullptr;
  TDynDrvParams Base{};
  std::vector<int32_t> Entries;  // the varied entry ids
  std::vector<TMap> Maps;
  TSubset Subset;

  TProblem(const TDynDrvFitData& D, const TDynDrvParams& B, std::vector<int32_t> E, std::vector<TMap> M,
           const TSubset& S)
      : Eigen::DenseFunctor<double>(static_cast<int>(E.size()), static_cast<int>(S.Values())),
        Data(&D), Base(B), Entries(std::move(E)), Maps(std::move(M)), Subset(S) {}

  TDynDrvParams ParamsAt(const Eigen::VectorXd& U) const {
    TDynDrvParams p = Base;
    for (size_t k = 0; k < Entries.size(); ++k)
      *DynDrvParamField(p, EntryParams[Entries[k]]) = Maps[k].ToValue(U[static_cast<Eigen::Index>(k)]);
    return p;
  }
  double ErrorAt(const Eigen::VectorXd& U) const { return rmsError(ParamsAt(U), *Data, Subset); }

  int operator()(const Eigen::VectorXd& U, Eigen::VectorXd& R) const {
    residuals(ParamsAt(U), *Data, Subset, R.data());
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

TMap mapOf(int32_t EntryId, const TRange& Bounds) {
  TMap m;
  m.Log = !isExponent(EntryId);
  m.Lo = m.Log ? std::log(Bounds.Min) : Bounds.Min;
  m.Hi = m.Log ? std::log(Bounds.Max) : Bounds.Max;
  return m;
}

bool isResonanceEntry(int32_t EntryId) { return EntryId <= ve_Re; }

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

// The resonance band: from two octaves below the resonance, where the motional
// part has fallen off and the voice coil's real part is about Re, up to the
// impedance minimum above it.
constexpr double ResonanceBandBelow = 4.0;
// With fewer points in it the resonance stays as the whole band gives it.
constexpr size_t ResonanceBandMinPoints = 12;

struct TDynDrvFitter::TImpl {
  // The stages of a fit, in this order; one with nothing to vary is skipped.
  // The whole band puts the voice-coil pair into its valley and gives the start
  // of the others. Where the model cannot follow the voice coil at high
  // frequencies, the misfit there drags the resonance of that fit (Qms, Qes and
  // Re 5 % off and more on a strongly semi-inductive coil): the resonance
  // entries are then fitted on the resonance band alone, and the voice-coil
  // entries once more over the whole band, the resonance kept.
  enum TStage : int32_t { st_Whole, st_Resonance, st_VoiceCoil, st_End };

  const TDynDrvFitData Data;  // a copy: the fit outlives no caller's data
  const TDynDrvParams Start;
  TDynDrvParams Best{};
  double BestError = 0.0;  // DynDrvRmsError of Best
  double Measure = 0.0;    // the stage's error, which an improvement lowers
  int32_t Iterations = 0;
  bool Done = true;
  int32_t Stage = st_Whole;
  bool Ended = false;  // the stage in hand has ended; the next step moves on
  std::vector<int32_t> Active;
  std::array<TMap, DynDrvEntryCount> Maps{};
  std::unique_ptr<TProblem> Problem;
  std::unique_ptr<Eigen::LevenbergMarquardt<TProblem>> Solver;
  Eigen::VectorXd U;
  // Entries the stage in hand varies for its band alone, and the record's values of them.
  std::vector<int32_t> BandOnly;
  TDynDrvParams Held{};

  TImpl(const TDynDrvParams& S, uint16_t VarySet, const TDynDrvFitData& Source) : Data(Source), Start(S), Best(S) {
    const TDynDrvFitData& D = Data;
    BestError = DynDrvRmsError(Start, D);
    TDynDrvParams base = Start;
    for (int32_t id = 0; id < DynDrvEntryCount; ++id) {
      if (!((VarySet >> id) & 1) || !modelUses(Start.VoiceCoilModel, id)) continue;
      const TRange b = DynDrvEntryBounds(id, D.Band);
      if (!(b.Min < b.Max)) continue;
      double* field = DynDrvParamField(base, EntryParams[id]);
      if (!(*field > b.Min && *field < b.Max)) *field = std::clamp(neutralStart(id, base, D), b.Min, b.Max);
      Active.push_back(id);
      Maps[static_cast<size_t>(id)] = mapOf(id, b);
    }
    if (!begin(Active, wholeSubset(D), base)) return;
    // The neutral values may already be better than the start.
    const TDynDrvParams first = Problem->ParamsAt(U);
    const double e = DynDrvRmsError(first, D);
    if (!std::isfinite(e)) return;
    if (e < BestError) {
      Best = first;
      BestError = e;
    }
    Measure = BestError;
    Done = false;
  }

  bool Step() {
    if (Done) return false;
    if (Ended) {
      Ended = false;
      if (!nextStage()) Done = true;
      return false;
    }
    const Eigen::LevenbergMarquardtSpace::Status s = Solver->minimizeOneStep(U);
    ++Iterations;
    const double e = Problem->ErrorAt(U);
    const bool better = e < Measure;
    if (better) {
      Best = Problem->ParamsAt(U);
      for (int32_t id : BandOnly) *DynDrvParamField(Best, EntryParams[id]) = DynDrvParamValue(Held, EntryParams[id]);
      Measure = e;
      BestError = DynDrvRmsError(Best, Data);
    }
    if (s != Eigen::LevenbergMarquardtSpace::Running && !(Stage == st_Whole ? restart() : resonanceAgain()))
      Ended = true;
    return better;
  }

  // Whether the best resonance lies at the band's lower end, where the fit's bound holds it.
  bool AtLowerBandEnd() const {
    return Problem != nullptr && varied(ve_fs) && Best.fs < Data.Band.Min * (1.0 + 1e-3);
  }

 private:
  bool varied(int32_t EntryId) const { return std::find(Active.begin(), Active.end(), EntryId) != Active.end(); }

  // Starts the solver on Entries from From over S, in the entries' own maps unless given; false
  // when it cannot start.
  bool begin(const std::vector<int32_t>& Entries, const TSubset& S, const TDynDrvParams& From,
             std::vector<TMap> Given = {}) {
    if (Entries.empty() || S.Values() < Entries.size()) return false;
    if (Given.empty())
      for (int32_t id : Entries) Given.push_back(Maps[static_cast<size_t>(id)]);
    U.resize(static_cast<Eigen::Index>(Entries.size()));
    for (size_t k = 0; k < Entries.size(); ++k)
      U[static_cast<Eigen::Index>(k)] = Given[k].ToCoordinate(DynDrvParamValue(From, EntryParams[Entries[k]]));
    Problem = std::make_unique<TProblem>(Data, From, Entries, std::move(Given), S);
    Solver = std::make_unique<Eigen::LevenbergMarquardt<TProblem>>(*Problem);
    Solver->setMaxfev(200 * (static_cast<Eigen::Index>(U.size()) + 1));
    Solver->setFtol(1e-10);
    Solver->setXtol(1e-10);
    return Solver->minimizeInit(U) == Eigen::LevenbergMarquardtSpace::NotStarted;
  }

  // Moves to the next stage that can start; false at the end. Magnitudes alone do not tell the
  // voice coil's part near the resonance from the motional one: there the whole band's fit stands,
  // and so it does where the resonance band cannot be fitted.
  bool nextStage() {
    BandOnly.clear();
    while (++Stage < st_End) {
      std::vector<int32_t> entries;
      for (int32_t id : Active)
        if (isResonanceEntry(id) == (Stage == st_Resonance)) entries.push_back(id);
      if (entries.empty() || !Data.Complex) continue;
      if (Stage == st_Resonance) {
        ResonanceEntries = entries;
        if (!resonanceBand() || !resonanceFrom(Best)) continue;
        ResonanceFitted = true;
      } else if (!ResonanceFitted || !begin(entries, wholeSubset(Data), Best)) {
        continue;
      }
      Measure = Problem->ErrorAt(U);
      return true;
    }
    return false;
  }
  bool ResonanceFitted = false;

  // The resonance band around the whole band's resonance, up to the impedance minimum the
  // estimate found above it (or the last point). False where the resonance lies at the band's
  // lower end or the band holds too few points.
  bool resonanceBand() {
    if (AtLowerBandEnd() || !(Best.fs > 0.0)) return false;
    const double lo = Best.fs / ResonanceBandBelow;
    const double hi = Start.fMin > Best.fs && Start.fMin <= Data.Band.Max ? Start.fMin : Data.Band.Max;
    size_t first = 0;
    while (first < Data.Size() && Data.Omega[first] < TwoPi * lo) ++first;
    size_t last = first;
    while (last < Data.Size() && Data.Omega[last] <= TwoPi * hi) ++last;
    if (last - first < ResonanceBandMinPoints) return false;
    // Real parts, as the reactance there is much the voice coil's.
    Band = makeSubset(Data, first, last, TKind::Real);
    return true;
  }
  TSubset Band;

  // The resonance entries on the resonance band from From. Where the fit varies the voice
  // coil's rise Re (1 + f/fre)^ExpoRe, the band takes its own: the whole band's follows the
  // top end, and where the model cannot follow the voice coil there it misses the real part
  // near the resonance by a few per cent, which would pass into Re and Qes. The band's starts
  // as a line of the whole band's slope at 0 Hz, with fre at least half the band's top; the
  // record keeps the whole band's.
  bool resonanceFrom(const TDynDrvParams& From) {
    std::vector<int32_t> entries = ResonanceEntries;
    std::vector<TMap> maps;
    for (int32_t id : entries) maps.push_back(Maps[static_cast<size_t>(id)]);
    TDynDrvParams from = From;
    BandOnly.clear();
    if (ModelUsesZeltor(From.VoiceCoilModel) && (varied(ve_fre) || varied(ve_ExpoRe))) {
      const double top = Data.Omega[Band.Last - 1] / TwoPi;
      const TRange fre{0.5 * top, 1e9};
      const double slope = From.fre > 0.0 && From.ExpoRe > 0.0 ? From.ExpoRe / From.fre : 0.1 / top;
      from.fre = std::clamp(1.0 / slope, 1.01 * fre.Min, 1e8);
      from.ExpoRe = 1.0;
      entries.insert(entries.end(), {ve_fre, ve_ExpoRe});
      maps.push_back(mapOf(ve_fre, fre));
      maps.push_back(mapOf(ve_ExpoRe, DynDrvEntryBounds(ve_ExpoRe, Data.Band)));
      BandOnly = {ve_fre, ve_ExpoRe};
    }
    Held = From;
    return begin(entries, Band, from, std::move(maps));
  }

  // Where the whole band's misfit has pulled the resonance far (Re by half), the band's
  // fit from there can end in a valley of its own: it runs once more from the estimate's
  // resonance, and the better of both is kept.
  bool resonanceAgain() {
    if (Stage != st_Resonance || RanFromEstimate) return false;
    RanFromEstimate = true;
    TDynDrvParams from = Best;
    bool differs = false;
    for (int32_t id : ResonanceEntries) {
      const double v = DynDrvParamValue(Start, EntryParams[id]);
      const TRange b = DynDrvEntryBounds(id, Data.Band);
      if (!(v > b.Min && v < b.Max) || v == DynDrvParamValue(Best, EntryParams[id])) continue;
      *DynDrvParamField(from, EntryParams[id]) = v;
      differs = true;
    }
    return differs && resonanceFrom(from);
  }
  std::vector<int32_t> ResonanceEntries;
  bool RanFromEstimate = false;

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
    while (static_cast<size_t>(Restarts) < Starts.size())
      if (begin(Active, wholeSubset(Data), Starts[static_cast<size_t>(Restarts++)])) return true;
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
int32_t TDynDrvFitter::Stage() const { return impl_->Stage; }
double TDynDrvFitter::StageError() const { return impl_->Measure; }
int32_t TDynDrvFitter::Iterations() const { return impl_->Iterations; }
bool TDynDrvFitter::ResonanceAtLowerBandEnd() const { return impl_->AtLowerBandEnd(); }

}  // namespace kelo
