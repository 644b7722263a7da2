#pragma once
// The fit of the driver model to a measured impedance curve: bounded
// Levenberg-Marquardt least-squares refinements of the ticked parameters from
// their start values, in three stages:
//  1. every ticked entry over the whole band: the model's deviation relative to
//     the measurement at points spread evenly in log frequency over the curve's
//     processing range (complex curves: the complex difference; magnitude-only
//     ones: the magnitude ratio less 1);
//  2. on complex curves, the resonance entries (fs, Qms, Qes, Re) on the
//     resonance band alone, from two octaves below the resonance to the
//     impedance minimum above it: its real parts, and where the voice coil's
//     rise is fitted, with a rise of the band's own, so that the voice coil,
//     which the model may not follow at high frequencies, does not pull the
//     resonance;
//  3. then the voice-coil entries over the whole band once more, the
//     resonance kept.
// Every parameter stays inside physical bounds: the solver works on a smooth
// map of each one into its interval. The same data and start give the same
// result every time.
//
// The measured values are sampled once on the curve's thread, so that the
// fit never touches the curve.
#include <cstdint>
#include <memory>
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

// More points than this in the processing range are thinned to this many.
constexpr int32_t DynDrvMaxFitPoints = 1000;

// The measured curve's own points over the processing range, weighted evenly
// in log frequency: of as many log-spaced frequencies as the curve has points
// there (at most DynDrvMaxFitPoints), each takes its nearest point, which
// weighs as many shares as it was taken. Points where the measurement is zero
// or not finite are left out.
struct TDynDrvFitData {
  std::vector<double> Omega;         // rad/s, rising
  std::vector<TComplex> Measured;
  std::vector<double> InvMagnitude;  // 1 / |measured|
  std::vector<double> Weight;        // the point's share; the shares sum to 1
  bool Complex = false;              // the curve holds complex values
  TRange Band{};                     // Hz, the processing range's positive part
  size_t Size() const { return Omega.size(); }
};

// Samples the curve (on the curve's thread).
TDynDrvFitData PrepareDynDrvFitData(const TCurveDataBase& Curve);
// The rms of the relative deviation over the fit's points; infinity where
// the model is not finite at one of them, 0 without points.
double DynDrvRmsError(const TDynDrvParams& P, const TDynDrvFitData& D);

// The interval an entry's parameter is kept in over a band: the resonance
// inside the band, the exponents in 0..3 (as the grid allows), resistances,
// inductances, Q factors and the corner frequency positive and finite.
TRange DynDrvEntryBounds(int32_t EntryId, const TRange& Band);

// One fit (on its own copy of the data). The entries of the vary set that
// the voice-coil model uses are varied; a start value outside its bounds (a 0
// not estimated) is replaced by a neutral one first.
class TDynDrvFitter {
 public:
  TDynDrvFitter(const TDynDrvParams& Start, uint16_t VarySet, const TDynDrvFitData& Data);
  ~TDynDrvFitter();
  TDynDrvFitter(const TDynDrvFitter&) = delete;
  TDynDrvFitter& operator=(const TDynDrvFitter&) = delete;

  bool HasActiveEntry() const;
  // One iteration, or the move to the next stage; true when the iteration
  // lowered the stage's error, after which Params() holds the better values
  // (they change at no other step). Nothing once Done().
  bool Step();
  // Converged (or nothing to vary, or no usable data).
  bool Done() const;
  // The best values so far: the start until the first improvement.
  const TDynDrvParams& Params() const;
  // DynDrvRmsError of Params(): the whole band's.
  double Error() const;
  // The stage in hand (0 whole band, 1 resonance band, 2 voice coil, 3 ended)
  // and its error of the values it holds, which each improvement lowers.
  int32_t Stage() const;
  double StageError() const;
  int32_t Iterations() const;
  // The best resonance lies at the lowest frequency of the data, held there by the fit's bound: the
  // data do not show the resonance (it lies below their first point, or between too few points), so
  // fs and the Q values are no measurement.
  bool ResonanceAtLowerBandEnd() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace kelo
