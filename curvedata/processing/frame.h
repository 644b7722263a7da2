#pragma once
// The common frame of the processing engines: the transform parameter record,
// the sample-count limits, progress and abort, history texts, the preparation
// of an equidistant work array from a curve (grounding, step statistics,
// sample count, sampling mode) and the three samplers.
//
// Engines come in pairs (list routine, single-curve routine) with the same
// arguments: parameter record, source, destination prepared by the caller,
// out range of the result's abscissa, progress callback.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/source_copies.h"
#include "foundation/core/abort.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListBase;

// ---------------------------------------------------------------- parameters

// Normalisation codes of TFourierParamRec::Norming.
enum : uint8_t { fn_Harmonic = 0, fn_Delta = 1, fn_Unitary = 2, fn_Natural = 3 };
// Spectrum formats: half spectrum, full "negative - 0 - positive", full "positive cyclic".
enum : int32_t { sf_Half = 0, sf_NegZeroPos = 1, sf_PosCyclic = 2 };

struct TFourierParamRec {
  bool UseSymWin = false;
  uint8_t Norming = fn_Harmonic;
  int32_t SpectrumForward = sf_Half;
  int32_t SpectrumInverse = sf_Half;
  bool ForwardDelay = false;
  bool InverseModulation = false;
  bool GndForward = false;
  bool GndInverse = false;
  bool UseDFT = false;
  uint8_t DoInverse = 0;  // 0 time -> frequency, 1 frequency -> time
  int32_t Threashold = 0;
};

bool InverseFormatAllowsGround(int32_t Format);  // formats 0 and 2
bool ForwardFormatIsFull(int32_t Format);        // formats 1 and 2
bool GroundingApplies(const TFourierParamRec& Params, double StartX);

// ---------------------------------------------------------------- sample-count limits
// Program-wide; the preferences set them at start. Each value set is passed
// through FFTSizeFor and a maximum below its minimum is swapped with it.

struct TSampleCountLimits {
  int32_t LinNmin = 512;
  int32_t LinNmax = 33554432;
  int32_t WarpedNmin = 512;
  int32_t WarpedNmax = 8192;
};
TSampleCountLimits GetSampleCountLimits();
void SetSampleCountLimits(const TSampleCountLimits& Limits);

// ---------------------------------------------------------------- progress and history

// When Callback is set and Step mod Interval = 0, reports Interval steps;
// raises "The process has been aborted" when the callback asks to stop.
void CheckProcessAborted(int32_t Step, int32_t Interval, const TProcessProgressEvent& Callback);

extern const char* const SNoValuesToProcess;      // "There are no values to process"
extern const char* const SRealTimeFunctionsOnly;  // "Transformation works only for ..."

// Sampling modes of PrepareTransform.
enum : int32_t { sm_Direct = 0, sm_Interpolated = 1, sm_Convolved = 2 };

std::string SamplingHistoryText(int32_t N, int32_t Mode);
std::string FreqRangeHistoryText(const TRange& Range);
std::string RangeHistoryText(const TRange& Range);

// ---------------------------------------------------------------- preparation

// Work-array layouts of the samplers.
enum : int32_t { wl_Complex = 0, wl_PackedHalf = 1, wl_Real = 2 };

// Everything PrepareTransform finds; Start is 0 when grounded, else Range.Min.
struct TTransformPrep {
  TRange Range;
  int32_t First = 0;
  int32_t Last = -1;
  bool Grounded = false;
  TRange Steps;  // Min: smallest, Max: largest step (both the grid's step of a printed grid)
  bool Equidistant = false;
  int32_t Mode = sm_Direct;
  int32_t OutCount = 0;  // never more than N
  int32_t N = 0;
  double Dx = 0.0;
  double Start = 0.0;
};

// First..Last: the point indices inside the processing range [Range.Min,
// Range.Max]. Raises "There are no values to process" for a range that holds
// fewer than two points, has no width or no positive step.
void PrepareTransform(const TCurveDataBase& Curve, int32_t First, int32_t Last, const TFourierParamRec& Params,
                      const TRange& Range, TTransformPrep& Prep);
// The same on bare scaled abscissae (X[First..Last]).
void PrepareTransformOnAbscissa(const double* X, int32_t First, int32_t Last, const TFourierParamRec& Params,
                                const TRange& Range, TTransformPrep& Prep);

// Processing range of a curve through its owner's processing window: false
// when it holds no point (a single point is left to PrepareTransform to refuse).
bool GetCurveProcessRange(const TCurveDataGraph& Curve, TRange& Range, int32_t& First, int32_t& Last);

// ---------------------------------------------------------------- samplers
// Fill Work with N samples (N + 1 for the packed layout; Work must hold 2N
// doubles for the complex and packed layouts, N for the real one). They poll
// for an abort every kAbortPollChunk samples. The packed
// layout takes samples 0 and N with their full real parts: the inverse real
// FFT then returns N times the samples with the 0 Hz value intact.

// Scale multiplies every sample (a transform's norming folded into the pass).
void SampleDirect(const TCurveDataBase& Curve, int32_t N, int32_t First, int32_t Last, int32_t Layout,
                  double* Work, double Scale = 1.0);
void SampleInterpolated(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, int32_t Layout,
                        double* Work, double Scale = 1.0);
void SampleConvolved(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, int32_t Layout,
                     double* Work, double Scale = 1.0);
// Off: the interpolating sampler takes its samples one by one and the direct
// one copies a real curve's values as the compiler's loop does, even where the
// processor could take eight or sixteen at a time (same results; tests compare
// the two), and DirectRealSamples refuses.
// MaxLanes 4: at most AVX2's width, where the processor has wider ones.
void UseWideSamplers(bool On, int32_t MaxLanes = 8);
// True when SampleCurve's real samples of Curve are all stored values taken
// straight (direct sampling, no window, no zeros after the last point) and the
// wide samplers are on: sample i is then Src[i] * F + Off, the product and the
// sum rounded apart, and a transform may take them in its first pass.
bool DirectRealSamples(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, double Scale,
                       const double*& Src, double& F, double& Off);
// By Prep.Mode.
void SampleCurve(const TCurveDataBase& Curve, int32_t N, const TTransformPrep& Prep, int32_t Layout, double* Work,
                 double Scale = 1.0);

// The 27 tap weights of the convolving sampler, k = -13 .. 13.
double ConvolutionTapWeight(int32_t K);

// True when the N values of X (rising, as read from text) lie, within the
// rounding of the digits they were printed with, on one uniform or geometric
// grid (a point at 0 before the geometric one allowed): a log grid printed with
// one decimal ("20.3") or as whole hertz, a time column printed with four
// decimals at 48 kHz ("0.0000" three times, from 0 or from before it). Grid then
// holds the grid's own positions, which slopes (a group delay) take where the
// printed ones make steps differ by tens of per cent. False for a grid met to
// the last bits, for any other points and for geometric grids beyond 2^18
// points (tables printed so are shorter). Chunks, where given, runs Job(0) ..
// Job(Count - 1) on several threads (reading the digits printed takes most of
// the time); else they run in a plain loop.
using TChunkRunner = std::function<void(size_t Count, const std::function<void(size_t)>& Job)>;
bool PrintedGridPositions(const double* X, int32_t N, double* Grid, const TChunkRunner& Chunks = {});

// ---------------------------------------------------------------- curve helpers

void CropCurveToRange(const TRange& Range, int32_t First, int32_t Last, int32_t Lo, int32_t Hi,
                      TCurveDataBase& Curve);
// Counted in the rising order of the scaled abscissae (RisingPoint): the last
// point that the phase and delay engines take up to X, the first at or beyond
// X (the last of all for X <= 0); -1 on a curve without points.
int32_t LastIndexUpTo(const TCurveDataBase& Curve, double X);
// Those points, from the lowest abscissa up to LastIndexUpTo, as the indices
// Lo .. Hi they hold (the end of the curve under a negative x stretch).
struct TPointSpan {
  int32_t Lo = 0;
  int32_t Hi = -1;
  int32_t Count() const { return Hi - Lo + 1; }
  bool Holds(int32_t I) const { return I >= Lo && I <= Hi; }
};
TPointSpan PointsUpTo(const TCurveDataBase& Curve, double X);
// Raises "Abscissa non-unique in "<legend>". Please, refer to help." when two
// neighbouring abscissae coincide or the curve has fewer than two points.
void CheckAbscissaUnique(const TCurveDataGraph& Curve);

// A work array of the engines: every entry is written before it is read, so
// it is not cleared. Blocks are handed back to a small per-thread pool when
// the array goes: a processing thread that transforms one curve after the
// other then reuses its memory instead of faulting in fresh pages each time.
// The pool keeps up to four blocks of at most 256 MB and lives as long as its thread.
// Blocks come from AllocForWriting: cache-line aligned for the FFT's wide loads.
class TWorkArray {
 public:
  TWorkArray() = default;
  ~TWorkArray();
  TWorkArray(const TWorkArray&) = delete;
  TWorkArray& operator=(const TWorkArray&) = delete;
  void Allocate(int64_t Count);
  double* Data() { return data.get(); }
  double& operator[](int64_t I) { return data.get()[static_cast<size_t>(I)]; }
  int64_t Size() const { return size; }
  // Doubles the block holds: at least Size(), more when a pooled block served.
  int64_t Capacity() const { return capacity; }
  struct FreeBlock {
    void operator()(double* P) const { std::free(P); }
  };
  using Block = std::unique_ptr<double, FreeBlock>;

 private:
  Block data;
  int64_t size = 0;
  int64_t capacity = 0;
};

// Appends up to Count points to a sized curve: the capacity is checked once
// (EYDSystem 612 as with AddPoint), the points go straight into the blocks.
// Every kAbortPollChunk points Add polls for an abort (see TAbortScope).
class TResultWriter {
 public:
  TResultWriter(TCurveDataBase& Curve, int32_t Count);
  void Add(double X, double Re, double Im) {
    const int32_t I = *count;
    if (I >= end) return;
    if ((I & (kAbortPollChunk - 1)) == 0) PollAbort();
    x[I] = X;
    if (complex) {
      v[2 * static_cast<int64_t>(I)] = Re;
      v[2 * static_cast<int64_t>(I) + 1] = Im;
    } else {
      v[I] = Re;
    }
    *count = I + 1;
  }
  // Bulk writing: the blocks from the present count on, then Commit(n).
  bool Complex() const { return complex; }
  int32_t Room() const { return end - *count; }
  double* XAt() const { return x + *count; }
  double* VAt() const { return v + (complex ? 2 : 1) * static_cast<int64_t>(*count); }
  void Commit(int32_t N) { *count += std::min(N, end - *count); }

 private:
  int32_t* count;  // the curve's point count
  double* x = nullptr;
  double* v = nullptr;
  bool complex = false;
  int32_t end = 0;
};

// Sets the cached abscissa range of a result whose points were written in
// ascending order (every engine writes them so); other curves go through
// UpdateXRange and its sort.
void UpdateResultRange(TCurveDataBase& Curve);

// ---------------------------------------------------------------- engine driver
// A transform engine: the list and single-curve routines run one through the
// common course (processing range, preparation, memory check, sizing of the
// destinations, per-curve sampling and transform, progress, history, ranges).

class TTransformEngine {
 public:
  virtual ~TTransformEngine() = default;
  uint8_t Direction = 0;        // DoInverse for the preparation: 0 time data, 1 spectrum
  bool RealSourceList = false;  // the list form refuses a complex first curve
  bool RealSourceCurve = false; // the single-curve form does too
  bool FftCallbackCurve = false;  // the single-curve form hands its callback to the FFT
  // Filled by Setup.
  int32_t ResultCount = 0;
  // Points of room Process may use beyond ResultCount (as the place where it
  // transforms). The result keeps that capacity, zeroed beyond its points: a
  // block trimmed and grown again at every run would come anew each time.
  int32_t ResultRoom = 0;
  bool ResultComplex = true;
  bool ResultPolar = false;
  // Set by Setup where Process writes the result's abscissae as k * Step
  // (k < ResultCount). The single-curve form then sets AbscissaKept when
  // the result's block holds them from the run before, and Process leaves
  // them as they are.
  double AbscissaStep = 0.0;
  bool AbscissaKept = false;
  int64_t MemoryPoints = 0;  // checked before anything is allocated
  TRange OutRange;

  // Sizes from the preparation; may raise for data it cannot take.
  virtual void Setup(const TTransformPrep& P, const TFourierParamRec& Params, int32_t NumCurves) = 0;
  virtual void AllocateWork() = 0;
  // Samples Src, transforms, adds ResultCount points to the sized Dst.
  virtual void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& FftCallback) = 0;
  virtual std::string HistoryText(bool ListForm) const = 0;

 protected:
  TTransformPrep Prep;
  TFourierParamRec Params;
};

void RunEngineOnList(TTransformEngine& Engine, const TFourierParamRec& Params, const TCurveDataListBase& Source,
                     TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
// Returns without touching Dest when the processing window holds no point.
void RunEngineOnCurve(TTransformEngine& Engine, const TFourierParamRec& Params, const TCurveDataGraph& Source,
                      TCurveDataGraph& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);

}  // namespace kelo
