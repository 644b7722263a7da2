#pragma once
// TCurveDataBase: one measured or computed curve — points (abscissa and real or
// complex values), data kind, units, display scaling, processing window,
// parameter record, identity stamps and a named user block — with its memory
// model (own or shared abscissa) and its stored block (version 13).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "curvedata/model/curve_array.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"

namespace kelo {

class TQStreamer;

inline constexpr int32_t CurveBlockVersion = 13;

// The present time for a new curve, asked once by whoever makes many at once
// (a list read from a stream): the clock takes a good part of a short curve.
struct TCurveMadeAt {
  TDateTime Now = 0.0;
};

class TCurveDataBase {
 public:
  // A new stamp, default scaling and parameters, the complex flag, then Allocate(Count).
  explicit TCurveDataBase(int32_t Count = 0, bool IsComplex = false);
  // An empty real curve made at MadeAt.Now.
  explicit TCurveDataBase(TCurveMadeAt MadeAt);
  // Releases the own blocks; a shared abscissa is left to its owner.
  virtual ~TCurveDataBase();
  TCurveDataBase(const TCurveDataBase&) = delete;
  TCurveDataBase& operator=(const TCurveDataBase&) = delete;

  // ---- fields ----
  int64_t Id = 0;        // unique in the running program
  int64_t StoredId = 0;  // the stamp the curve carried when it was stored
  int32_t Count = 0;     // valid points, 0..capacity of both arrays
  TCurveArrayRec Abscissa;  // always real; own unless Shared; whoever writes its block calls AbscissaChanged
  TRange XRange;            // cached first and last stored abscissa (UpdateXRange)
  TRange ValueRange;        // kept and stored, never computed here
  double ParamValue = 0.0;  // mirrors ExtParams.ParamValues[YParamIndex]
  TCurveArrayRec Values;    // its IsComplex / ContinuousPhase are the curve's flags
  TProcWinRec ProcessWindow;
  TCurveScalingRec Scaling;
  bool CircularCompleted = false;
  bool Aborted = false;
  int32_t XUnit = ut_SCI;
  int32_t YUnit = ut_SCI;
  int32_t ProcSlot = 0;
  int32_t Reserved2 = 0;  // stored and read back; no operation here uses them
  int32_t Reserved3 = 0;
  TCurveExtParamRec ExtParams;
  std::string LinkName;
  int32_t LegendOrder = 0;
  TCurveUserParamRec UserParam;

  // ---- virtual operations ----
  virtual void SaveToStream(TQStreamer& Streamer) const;
  // Reads a curve block of any version 0..13. The stored stamp goes to
  // StoredId, and to Id as well with KeepId. Damaged data raises the
  // file-reading error; the curve then holds no points but stays consistent.
  virtual void LoadFromStream(TQStreamer& Streamer, bool KeepId);
  virtual void ResetStoredId();
  // Copies Source through a memory stream. A shared source abscissa is copied
  // into an own one with OwnAbscissa, else shared with the source.
  virtual void Assign(const TCurveDataBase& Source, bool OwnAbscissa, bool KeepTexts);
  // The raw value: (value, 0) for a real curve. An index outside the value
  // capacity gives (0, 0).
  virtual void GetPoint(int32_t Index, TComplex& V) const;
  // True while GetPoint gives the stored values unchanged, so that bulk readers may
  // read Values directly.
  virtual bool PointsAreStored() const { return true; }
  // The stored value linearly interpolated at the (scaled) abscissa X; at or
  // beyond the last point its value; outside [GetXMin, GetXMax] zero, or with
  // Extrapolate the first / last value. Inside the range of a curve without
  // points (the empty range) IndexAt raises EYDSystem 984.
  virtual void GetValueAt(bool Extrapolate, TComplex& V, double X) const;
  // Trims both arrays to Count.
  virtual void Changed();
  // Links a shared abscissa block and gives the values its capacity, or with
  // Detach returns to an own, empty abscissa. EYDSystem 577 for a descriptor
  // whose block is missing.
  virtual void SetAbscissa(const TCurveArrayRec& Descr, bool IsComplex, bool Detach);
  // Links a shared abscissa of exactly Count points (EYDSystem 577 otherwise).
  virtual void ShareAbscissa(const TCurveArrayRec& Descr);
  // Count 0; Complex -1 keeps the flag, 0/1 sets it; NewCapacity -1 keeps the
  // capacity, >= 0 reallocates. A shared curve only clears its values.
  virtual void Init(int32_t NewCapacity, int32_t Complex);
  // Init with a capacity for a writer that fills the points itself: blocks of
  // the same size are kept, new ones are not zeroed. The writer must end with
  // ZeroTail (also when it fails), so that nothing beyond Count is left unwritten.
  virtual void InitForOverwrite(int32_t NewCapacity, bool Complex);
  // Zeroes both own arrays beyond Count.
  void ZeroTail();
  virtual void ClearValues();
  // Puts the block of Block (an own block of the values' capacity) in place of
  // the values, which keep their flags; Block comes back empty. The old block
  // is freed, a big one on the releasing thread.
  virtual void ReplaceValues(TCurveArrayRec& Block);

  // ---- allocation ----
  void AllocAbscissa(int32_t N);
  void AllocValues(int32_t N);
  void Allocate(int32_t N);
  void TrimAbscissa();
  void TrimValues();

  // ---- writing points ----
  // EYDSystem 612 outside the capacity; Im is ignored on a real curve.
  void SetPoint(int32_t Index, double X, double Re, double Im);
  void SetPointC(int32_t Index, const TComplex& V, double X) { SetPoint(Index, X, V.Re, V.Im); }
  // EYDSystem 685 outside the value capacity.
  void SetValue(int32_t Index, double Re, double Im);
  void SetValueC(int32_t Index, const TComplex& V) { SetValue(Index, V.Re, V.Im); }
  // EYDSystem 612 when full; Count is then unchanged.
  void AddPoint(double X, double Re, double Im);
  void AddComplexPoint(const TComplex& V, double X) { AddPoint(X, V.Re, V.Im); }

  // ---- kind, units, flags ----
  bool IsComplex() const { return Values.IsComplex; }
  void SetContinuousPhase(bool Flag) { Values.ContinuousPhase = Flag; }
  bool IsContinuousPhase() const { return Values.ContinuousPhase; }
  bool IsPolarComplex() const { return Values.IsComplex && Values.ContinuousPhase; }
  void SetDomainType(int32_t Domain) { Scaling.Domain = Domain; }
  int32_t GetDomainType() const { return Scaling.Domain; }
  void SetLevelType(int32_t Type) { Scaling.LevelType = Type; }
  void SetDataKind(const TDataKindRec& DK);
  void GetDataKind(TDataKindRec& DK) const { DK = ScalingDataKind(Scaling); }
  void SetDomainLevelUnits(const TDataKindRec& DK, int32_t AXUnit, int32_t AYUnit);
  bool IsPowerLevel() const;      // shown as 10 log10
  bool IsAmplitudeLevel() const;  // shown as 20 log10
  double GetLevelOffsetDB() const;
  bool HasSameKind(const TCurveDataBase& Other) const;
  // Copies the scaling out and resets it to the defaults, keeping the data kind.
  void TakeScaling(TCurveScalingRec& Rec);

  void SetParamValue(double X) { ParamValue = X; }
  double GetParamValue() const { return ParamValue; }
  void UpdateParamValue();  // ParamValue := entry YParamIndex (5: the date)
  void StoreParamValue();   // entry YParamIndex := ParamValue
  TDateTime GetParamDate() const { return ExtParams.Date; }
  uint8_t* SetUserParam(const std::string& Name, int32_t Size);
  void SetProcessWindow(const TProcWinRec& W) { ProcessWindow = W; }
  void SetProcessWindowActive(bool Flag) { ProcessWindow.Active = Flag; }

  // ---- identity ----
  void NewId();
  bool IsAbscissaSharedWith(const TCurveArrayRec& Descr) const {
    return Abscissa.Shared && Abscissa.Data == Descr.Data;
  }
  // The capacity an own copy of a shared abscissa takes: that of the linked
  // block, or Count while none is linked (a loaded curve's stored capacity is
  // only a claim and is not to be allocated).
  int32_t AbscissaCopyCapacity() const { return Abscissa.Data != nullptr ? Abscissa.Count : Count; }

  // ---- abscissa and ranges ----
  // X is the stored abscissa x(i) after the x scaling: X(i) = ScaleX(x(i)).
  // Index reads outside the abscissa capacity give 0. A zero stretch counts
  // as none (the shift stays). The stored abscissa rises; under a negative
  // stretch the scaled one falls (XDescending), and every range, search and
  // interpolation below works on the scaled abscissae whichever way they run.
  int32_t GetPointCount() const { return Count; }
  int32_t GetValueCount() const { return Count; }
  bool IsValid() const { return Abscissa.Data != nullptr && Count > 1; }
  double GetRawX(int32_t Index) const;
  double ScaleX(double X) const;
  // The stored abscissa that ScaleX takes to X.
  double UnscaleX(double X) const;
  // The same shown points stored in rising order: under a negative x stretch
  // the stored abscissae are negated and turned round with the values, and the
  // stretch negated (a shared abscissa is copied first). For work that walks
  // the points in stored order, on a copy.
  void TurnXRising();
  double GetX(int32_t Index) const { return ScaleX(GetRawX(Index)); }
  bool XDescending() const { return Scaling.XScaling.Active && Scaling.XScaling.Stretch < 0.0; }
  // The point at position K of the scaled abscissae in rising order.
  int32_t RisingPoint(int32_t K) const { return XDescending() ? Count - 1 - K : K; }
  // Sorts an own abscissa, then caches its ends; false (and an empty range) when not valid.
  bool UpdateXRange();
  void GetXRange(TRange& R) const;
  double GetXMin() const { return ScaleX(XDescending() ? XRange.Max : XRange.Min); }
  double GetXMax() const { return ScaleX(XDescending() ? XRange.Min : XRange.Max); }
  bool XRangeOverlaps(const TRange& R) const;
  // The ends usable on a logarithmic (+) / (-) axis; 0 when not valid.
  double GetLogXMin() const;
  double GetLogXMax() const;
  // The x range for an axis of ScaleType; true when it is a valid linear range.
  bool GetXRangeForScale(int32_t ScaleType, TRange& R) const;

  // ---- steps and spacing ----
  double GetFirstStep() const;
  void GetStepRange(bool IgnoreZero, TRange& R) const;
  bool HasDistinctAbscissae() const;
  bool IsEquidistant() const;
  bool IsLogEquidistant() const;
  double GetPointsPerOctave() const;  // -1 when not valid or not positive

  // ---- step statistics kept for the transforms ----
  // The largest step and the smallest positive step (from the second interval
  // on) of the abscissa over points First..Last, raw or through the x stretch
  // and shift, as the transform preparation finds them. Scanning a long
  // abscissa costs as much as a good part of the transform, so a curve with an
  // own abscissa block keeps the last result until the block changes: every
  // writer of Abscissa.Data calls AbscissaChanged (the model's writers do). A
  // shared block may be written through another curve and keeps nothing.
  struct TStepStatsKey {
    int32_t First = 0;
    int32_t Last = -1;
    bool Scaled = false;
    double Stretch = 1.0;
    double Shift = 0.0;
  };
  bool FindStepStats(const TStepStatsKey& Key, double& MaxStep, double& MinStep) const;
  // Ascending: the scan found the points in order too; Ordered: it found
  // every stored X[i] >= X[i-1] over First..Last (no NaN either); OnLine: every
  // stored X[i] there on the line through X[0] and X[1] (see TAbscissaSteps).
  void KeepStepStats(const TStepStatsKey& Key, double MaxStep, double MinStep, bool Ascending = false,
                     bool Ordered = false, bool OnLine = false) const;
  // True when kept statistics of points 0..Count-1 (raw) also found them in order.
  bool KnownAscending() const;
  // True when kept statistics of points First..Last or more found them Ordered.
  bool KnownOrdered(int32_t First, int32_t Last) const;
  // True when kept statistics found the stored abscissae of points From..To on the line
  // through X[0] and X[1] (AbscissaLineOf); From and To: those points.
  bool KnownOnLine(int32_t& From, int32_t& To) const;
  void AbscissaChanged() {
    stepsValid.store(false, std::memory_order_relaxed);
    fillValid.store(false, std::memory_order_relaxed);
  }

  // ---- an abscissa written as k * Step ----
  // A transform writes its result's abscissae as k * Step for k < Count. The
  // next one into the same block with the same step and count need not write
  // them again (a spectrum recomputed while its window moves). Kept like the
  // step statistics: dropped by AbscissaChanged, tied to the block and its
  // capacity, with three abscissae as a last guard.
  void KeepEquidistantFill(int32_t Count, double Step);
  bool HoldsEquidistantFill(int32_t Count, double Step) const;

  // ---- index search (scaled abscissae) ----
  // EYDSystem 984 on a curve without points. The index i of the interval
  // [X(i), X(i+1)] that holds X: on rising abscissae X at or below GetXMin
  // gives 0, at or above GetXMax Count-1, else the index of an equal abscissa
  // or the largest one below X. On falling ones the same in the order of the
  // points: X at or above GetXMax gives 0, at or below GetXMin Count-1, else
  // an equal abscissa or the last one above X.
  int32_t IndexAt(double X) const;
  // Binary searches: the last index whose abscissa is X or lies before X in
  // the direction of the abscissae; -1 when X lies before the first point.
  int32_t FindIndexScaled(double X) const;
  int32_t FindIndexRaw(double X) const;
  // Clips R to the curve and snaps its ends to the lowest and highest point
  // inside, First and Last being the lower and higher index of those two.
  // False (First = Last = -1) when R does not overlap the curve. First > Last
  // when R lies between two neighbouring points. Lo, Hi: 0 and Count-1.
  bool FindIndexRange(TRange& R, int32_t& First, int32_t& Last, int32_t& Lo, int32_t& Hi) const;
  bool FindIndexRangeOf(const TRange& R, int32_t& First, int32_t& Last, int32_t& Lo, int32_t& Hi) const;
  bool FindIndexBounds(const TRange& R, int32_t& First, int32_t& Last) const;
  bool ClipRangeToPositive(TRange& R, int32_t& First) const;
  bool ClipRangeToNegative(TRange& R, int32_t& Last) const;

  // ---- value layers ----
  // Raw (GetPoint) -> scaled (Scaling, own processing window) -> display quantity.
  double ProcessWindowWeight(double X, double Factor) const;
  void ScaleComplexValue(int32_t Index, const TComplex& Raw, TComplex& V) const;
  // Raw = (magnitude, phase in degrees); V likewise.
  void ScalePolarValue(int32_t Index, const TComplex& Raw, TComplex& V) const;
  double CorrectPhaseDeg(int32_t Index, double PhaseDeg) const;
  // The exact inverse of CorrectPhaseDeg at the (scaled) abscissa Frequency.
  double UncorrectPhaseDeg(double PhaseDeg, double Frequency) const;
  void GetScaledValue(int32_t Index, bool KeepPolar, TComplex& V) const;
  // |raw| times the amplification of ValueFactor; no window, offset or phase.
  double GetScaledMagnitude(int32_t Index) const;
  void GetRawDisplayValue(int32_t Quantity, int32_t Index, bool KeepContinuous, TComplex& V) const;
  void GetDisplayValue(int32_t Quantity, int32_t Index, bool KeepContinuous, TComplex& V) const;

  // ---- interpolation at a scaled abscissa ----
  // Outside [GetXMin, GetXMax]: the zero value, or with Clamp the end point.
  void GetScaledValueAtX(bool KeepPolar, bool Clamp, double X, TComplex& V) const;
  void GetDisplayValueAtX(int32_t Quantity, bool KeepContinuous, double X, bool Clamp, TComplex& V) const;
  double GetMagnitudeAtX(bool Clamp, double X) const;
  // A caller's array of one entry per point; ERangeError when it is shorter than Count.
  double InterpolateArrayAtX(const TZahlVector& A, double X) const;

  // ---- extremes of a display quantity (Mode 0 minimum, 1 maximum) ----
  bool FindExtremum(int32_t From, int32_t To, int32_t& Index, int32_t Mode, int32_t Quantity) const;
  bool FindExtremumAll(int32_t Quantity, int32_t Mode, int32_t& Index) const;
  void GetValueRangeOf(int32_t Quantity, int32_t From, TRange& ValueRange, TRange& XAt,
                       bool KeepContinuous, int32_t To) const;
  void GetValueRange(int32_t Quantity, bool KeepContinuous, TRange& ValueRange, TRange& XAt) const;

  // ---- own processing window ----
  bool GetProcessWindowIndexRange(TRange& R, int32_t& First, int32_t& Last, int32_t& Lo, int32_t& Hi) const;

  // ---- writing in a display quantity ----
  // Stores at Index the abscissa X and the raw value that shows Value in
  // Quantity (Part 1 or 2 of a two-part quantity) under the present scaling
  // (without window weights). Phases are written only into polar curves, real
  // and imaginary parts only into the others; Part 2 of quantities 7 to 9 is
  // the phase. Nothing is written while the amplification factor is zero.
  // EYDSystem 612 for an index outside the capacity.
  void SetDisplayValue(int32_t Quantity, int32_t Part, int32_t Index, double X, double Value);

 protected:
  // The scaled abscissae in rising order (RisingPoint), and sortedAtOrBelow(X)
  // the position IndexAt gives on rising abscissae.
  double sortedX(int32_t K) const { return GetX(RisingPoint(K)); }
  int32_t sortedAtOrBelow(double X) const;
  // Assign through a memory stream; with BaseBlockOnly only the curve block is
  // copied (a graph curve taking a plain curve).
  void assignThroughStream(const TCurveDataBase& Source, bool OwnAbscissa, bool BaseBlockOnly);
  // The stored value, whatever a derived class adds in GetPoint.
  void storedPoint(int32_t Index, TComplex& V) const { TCurveDataBase::GetPoint(Index, V); }

 private:
  TComplex scaleAt(double X, double F, const TComplex& Raw) const;
  TComplex unscaleAt(double X, double F, const TComplex& S) const;
  double correctPhaseAt(double X, double PhaseDeg) const;
  bool outsideRange(double X) const;
  void releaseOwnArrays();
  void readBlock(TQStreamer& S, bool KeepId);

  // The kept step statistics with what they were found on: the block and its
  // capacity, and three abscissae as a last guard against a writer that
  // forgot AbscissaChanged.
  struct TStepStatsEntry {
    TStepStatsKey Key;
    const double* Data = nullptr;
    int32_t Capacity = 0;
    double XFirst = 0.0, XMid = 0.0, XLast = 0.0;
    double MaxStep = 0.0, MinStep = 0.0;
    bool Ascending = false;  // the points were found in order as well
    bool Ordered = false;    // and without a NaN
    bool OnLine = false;     // and on the line through X[0] and X[1]
  };
  bool stepsMatch(const TStepStatsKey& Key) const;
  mutable std::mutex stepsLock;  // two threads may prepare transforms of one curve
  mutable std::atomic<bool> stepsValid{false};
  mutable TStepStatsEntry steps;
  struct TFillEntry {
    const double* Data = nullptr;
    int32_t Capacity = 0, Count = 0;
    double Step = 0.0;
  };
  std::atomic<bool> fillValid{false};
  TFillEntry fill;
};

}  // namespace kelo
