#include "curves_window/driver/dyndrv_fit.h"

#include <cmath>
#include <numbers>

#include "curvedata/model/curve.h"
#include "curves_window/driver/dyndrv_estimate.h"
#include "foundation/math/complex.h"

namespace kelo {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr int32_t BandHalf = 20;

constexpr std::array<int32_t, DynDrvEntryCount> EntryParams{dp_fs,  dp_Qms, dp_Qes, dp_Re,     dp_ExpoRe,
                                                            dp_fre, dp_Re2, dp_Le,  dp_ExpoLe, dp_Le2};

void sampleBand(const TCurveDataBase& Curve, const std::vector<double>& F, TDynDrvBand& B) {
  B.Frequency = F;
  for (double f : F) {
    const TComplex z = DynDrvCurveValue(Curve, f);
    const double m = ComplexAbs(z);
    if (!(m > 0.0) || !std::isfinite(m) || !std::isfinite(f)) continue;
    B.Omega.push_back(TwoPi * f);
    B.Measured.push_back(z);
    B.InvMagnitude.push_back(1.0 / m);
  }
}

}  // namespace

int32_t DynDrvEntryParam(int32_t EntryId) {
  return EntryId >= 0 && EntryId < DynDrvEntryCount ? EntryParams[EntryId] : -1;
}

void DynDrvBandFrequencies(const TRange& Range, const TDynDrvParams& P, std::vector<double>& Band0,
                           std::vector<double>& Band1) {
  const int32_t n = BandHalf;
  const double fHi = P.fMin > 0.0 && P.fMin <= Range.Max ? P.fMin : Range.Max;
  const double fLo = P.fLow > 0.0 ? P.fLow : 0.5 * P.fs;
  Band0.assign(2 * n - 1, 0.0);
  Band1.assign(n, 0.0);
  for (int32_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / (n - 1);
    Band0[n - 1 + i] = P.fs + t * (fHi - P.fs);
    Band0[n - 1 - i] = P.fs - t * (P.fs - fLo);
    Band1[i] = fHi + t * (Range.Max - fHi);
  }
}

TDynDrvBands PrepareDynDrvBands(const TCurveDataBase& Curve, const TDynDrvParams& P) {
  TDynDrvBands b;
  b.Complex = Curve.IsComplex();
  TRange r;
  if (!DynDrvCurveRange(Curve, r)) return b;
  std::vector<double> f0, f1;
  DynDrvBandFrequencies(r, P, f0, f1);
  sampleBand(Curve, f0, b.Band[0]);
  sampleBand(Curve, f1, b.Band[1]);
  return b;
}

double DynDrvFitError(const TDynDrvParams& P, const TDynDrvBand& B, int32_t Kind, double Limit) {
  const size_t n = B.Size();
  if (n == 0) return 0.0;
  const double count = static_cast<double>(n);
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const TComplex zc = DriverImpedance(P, B.Omega[i]);
    if (!std::isfinite(zc.Re) || !std::isfinite(zc.Im)) return std::numeric_limits<double>::infinity();
    const TComplex& zm = B.Measured[i];
    const double w = B.InvMagnitude[i];
    double term = 0.0;
    switch (Kind) {
      case fe_Real: term = std::fabs(zc.Re - zm.Re) * w; break;
      case fe_Magnitude: term = std::fabs(ComplexAbs(zc) * w - 1.0); break;
      case fe_Imag: term = std::fabs(zc.Im - zm.Im) * w; break;
      case fe_Both: term = 0.5 * (std::fabs(zm.Re - zc.Re) + std::fabs(zm.Im - zc.Im)) * w; break;
      default: break;
    }
    sum += term;
    // The terms are never negative: once the mean reaches the limit it stays there.
    if (sum / count >= Limit) return sum / count;
  }
  return sum / count;
}

TDynDrvFitter::TDynDrvFitter(const TDynDrvParams& P, uint16_t VarySet, const TDynDrvBands& Bands, uint64_t Seed)
    : params_(P), bands_(Bands), rng_(Seed) {
  struct TSetup {
    int32_t Vector, Kind;
  };
  constexpr std::array<TSetup, DynDrvEntryCount> setup{{
      {0, fe_Real},  // fs
      {0, fe_Real},  // Qms
      {0, fe_Real},  // Qes
      {0, fe_Real},  // Re
      {1, fe_Real},  // ExpoRe
      {1, fe_Real},  // fre
      {1, fe_Both},  // Re2
      {1, fe_Imag},  // Le
      {1, fe_Imag},  // ExpoLe
      {1, fe_Both},  // Le2
  }};
  for (int32_t id = 0; id < DynDrvEntryCount; ++id) {
    TDynDrvVarEntry& e = entries_[id];
    const TSetup& s = setup[id];
    e.Id = static_cast<uint8_t>(id);
    e.Active = (VarySet >> id) & 1;
    e.Accepted = e.Trial = DynDrvParamValue(params_, EntryParams[id]);
    e.Vector = s.Vector;
    e.ErrorKind = Bands.Complex ? s.Kind : fe_Magnitude;
    // The ranges stay fixed for the run; a factor range around a start value of
    // 0 collapses to 0 and that entry cannot move.
    const double a = e.Accepted;
    switch (id) {
      case ve_fs: e.Range = TRange{a / 2.0, 2.0 * a}; break;
      case ve_Re: e.Range = TRange{a / 1.5, 1.5 * a}; break;
      case ve_fre:
      case ve_Le: e.Range = TRange{a / 10.0, 10.0 * a}; break;
      case ve_Re2:
      case ve_Le2: e.Range = TRange{a / 20.0, 20.0 * a}; break;
      case ve_Qms:
      case ve_Qes: e.Range = TRange{0.05, 20.0}; break;
      default: e.Range = TRange{0.0, 3.0}; break;  // the two exponents
    }
  }
}

bool TDynDrvFitter::HasActiveEntry() const {
  for (const TDynDrvVarEntry& e : entries_)
    if (e.Active) return true;
  return false;
}

void TDynDrvFitter::advance() {
  int32_t i = entryIndex_ + 1;
  while (i < DynDrvEntryCount && !entries_[i].Active) ++i;
  if (i >= DynDrvEntryCount) {
    i = 0;
    while (i < DynDrvEntryCount && !entries_[i].Active) ++i;
    if (i >= DynDrvEntryCount) i = 0;
  }
  entryIndex_ = i;
}

bool TDynDrvFitter::Step() {
  advance();
  TDynDrvVarEntry& e = entries_[entryIndex_];
  if (!e.Active) return false;
  if (!randomStep(e)) return false;
  for (const TDynDrvVarEntry& x : entries_) *DynDrvParamField(params_, EntryParams[x.Id]) = x.Accepted;
  return true;
}

bool TDynDrvFitter::randomStep(TDynDrvVarEntry& E) {
  TDynDrvParams p = params_;
  for (const TDynDrvVarEntry& x : entries_) *DynDrvParamField(p, EntryParams[x.Id]) = x.Accepted;
  const TDynDrvBand& band = bands_.Band[E.Vector];
  const double e0 = DynDrvFitError(p, band, E.ErrorKind);
  double* field = DynDrvParamField(p, EntryParams[E.Id]);
  for (int32_t t = 0; t < TrialsPerStep; ++t) {
    // 53 random bits: uniform in [0, 1).
    const double r = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
    E.Trial = E.Range.Min + r * (E.Range.Max - E.Range.Min);
    *field = E.Trial;
    if (DynDrvFitError(p, band, E.ErrorKind, e0) < e0) {
      E.Accepted = E.Trial;
      return true;
    }
  }
  return false;
}

double TDynDrvFitter::EntryError(int32_t EntryId) const {
  if (EntryId < 0 || EntryId >= DynDrvEntryCount) return 0.0;
  const TDynDrvVarEntry& e = entries_[EntryId];
  return DynDrvFitError(params_, bands_.Band[e.Vector], e.ErrorKind);
}

}  // namespace kelo
