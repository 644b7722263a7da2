#pragma once
// The fit of the driver model to a measured impedance curve: the two
// frequency bands the errors are taken on (the resonance band and the
// voice-coil band above it), the error measures, and the coordinate-wise
// random search over the ticked parameters. The measured values are sampled
// once on the curve's thread, so that the search never touches the curve.
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "curves_window/driver/dyndrv_params.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;

// Variation entries by id (= bit of the vary set).
enum : int32_t {
  ve_fs = 0, ve_Qms, ve_Qes, ve_Re, ve_ExpoRe, ve_fre, ve_Re2, ve_Le, ve_ExpoLe, ve_Le2
};
constexpr int32_t DynDrvEntryCount = 10;
// The parameter index (dp_...) an entry varies.
int32_t DynDrvEntryParam(int32_t EntryId);

// Error measures.
enum : int32_t { fe_Real = 0, fe_Magnitude = 1, fe_Imag = 4, fe_Both = 6 };

// The measured curve sampled at the frequencies of one band. Points where the
// measurement is zero (outside the curve) or not finite are left out.
struct TDynDrvBand {
  std::vector<double> Frequency;     // Hz, as laid out
  std::vector<double> Omega;         // of the kept points
  std::vector<TComplex> Measured;    // of the kept points
  std::vector<double> InvMagnitude;  // 1 / |measured|
  size_t Size() const { return Omega.size(); }
};

struct TDynDrvBands {
  TDynDrvBand Band[2];  // 0 resonance band (39 points), 1 voice-coil band (20 points)
  bool Complex = false;  // the curve holds complex values
};

// The band frequencies from the curve's processing range and the record's
// fs, fLow and fMin: 20 points from fLow (or fs/2) up to fs and 20 from fs up
// to fMin (or the range's end), fs shared; then 20 from there to the range's end.
void DynDrvBandFrequencies(const TRange& Range, const TDynDrvParams& P, std::vector<double>& Band0,
                           std::vector<double>& Band1);
// Samples the curve at the band frequencies (on the curve's thread).
TDynDrvBands PrepareDynDrvBands(const TCurveDataBase& Curve, const TDynDrvParams& P);

// The mean relative deviation of the model from the measurement over a band.
// A model that is not finite at a kept point gives infinity (such a trial can
// never be accepted). Once the running mean reaches Limit the rest is not
// summed: the result is then some value >= Limit.
double DynDrvFitError(const TDynDrvParams& P, const TDynDrvBand& B, int32_t Kind,
                      double Limit = std::numeric_limits<double>::infinity());

struct TDynDrvVarEntry {
  uint8_t Id = 0;
  double Accepted = 0.0;  // best value so far
  double Trial = 0.0;     // value under test
  TRange Range{};         // of the trials, fixed for the run
  bool Active = false;
  int32_t Vector = 0;     // band of the error
  int32_t ErrorKind = 0;
};

// One run of the coordinate-wise random search. Each step moves to the next
// active entry and draws up to 100 values uniformly from its fixed range; the
// first one that lowers that entry's error is accepted.
class TDynDrvFitter {
 public:
  static constexpr int32_t TrialsPerStep = 100;

  TDynDrvFitter(const TDynDrvParams& P, uint16_t VarySet, const TDynDrvBands& Bands, uint64_t Seed);

  bool HasActiveEntry() const;
  // Advances to the next active entry and tries it; true on an improvement,
  // after which Params() holds every accepted value.
  bool Step();
  const TDynDrvParams& Params() const { return params_; }
  int32_t EntryIndex() const { return entryIndex_; }
  const std::array<TDynDrvVarEntry, DynDrvEntryCount>& Entries() const { return entries_; }
  // The error of an entry's measure at the accepted values.
  double EntryError(int32_t EntryId) const;

 private:
  void advance();
  bool randomStep(TDynDrvVarEntry& E);

  TDynDrvParams params_;
  const TDynDrvBands& bands_;
  std::array<TDynDrvVarEntry, DynDrvEntryCount> entries_{};
  int32_t entryIndex_ = 0;
  std::mt19937_64 rng_;
};

}  // namespace kelo
