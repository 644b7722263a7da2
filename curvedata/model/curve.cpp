/*
 * Holds a curve as two blocks, an abscissa and real or complex values, and covers their
 * allocation, filling, sorting, copying and storage in a versioned stream. Blocks are sized first,
 * points are then written up to that capacity, and UpdateXRange finally sorts an own abscissa and
 * takes the range from its ends. The abscissa may instead be a link to another owner's block,
 * which is not resized, sorted or freed here. Step statistics and order of an own abscissa are
 * cached, so code that changes x values has to call AbscissaChanged. Assign copies by saving the
 * source to memory and loading it back.
 */
#include "curvedata/model/curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/acoustics.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

int32_t ClampCapacity(int32_t N) { return N < 0 ? 0 : N; }

// Sorts the own abscissa of a valid curve. A long one is checked for order in
// the same pass that finds its step statistics, which are kept for the
// transforms when the points are in order: the first transform of a curve
// then needs no pass of its own over the abscissa.
void sortOwnAbscissa(TCurveDataBase& C) {
  // Shorter curves skip the scan and the cache and go straight to SortCurvePoints.
  constexpr int32_t kKeepStepsFrom = 4096;
  const int32_t N = C.Count;
  if (N >= kKeepStepsFrom && N <= C.Abscissa.Count && N <= C.Values.Count && C.Values.Data != nullptr) {
    // Found in order before, and the block unchanged since: nothing to scan
    // (work on the values alone, such as smoothing, ends here).
    if (C.KnownAscending()) return;
    const TAbscissaSteps S = AbscissaSteps(C.Abscissa.Data, 0, N - 1, false, 1.0, 0.0, true);
    if (!S.Descending) {
      // The key has to equal the one KnownAscending asks for, the unscaled range 0 to N - 1, or
      // the early return above would not be taken next time.
      C.KeepStepStats(TCurveDataBase::TStepStatsKey{0, N - 1, false, 1.0, 0.0}, S.Max, S.Min, true, S.Ordered,
                      S.OnLine);
      return;
    }
  }
  // Reached by short curves and by long ones with a descending step. The kept facts are dropped
  // when the sort reports true and stay when it reports false.
  if (SortCurvePoints(N, C.Abscissa, C.Values)) C.AbscissaChanged();
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TCurveDataBase::TCurveDataBase(int32_t ACount, bool AIsComplex) : TCurveDataBase(TCurveMadeAt{NowDateTime()}) {
  // The complex flag has to be set before Allocate, since a complex point takes two doubles. The
  // delegated constructor has already completed the object, so the destructor still runs if
  // Allocate throws.
  Values.IsComplex = AIsComplex;
  Allocate(ACount);
}

TCurveDataBase::TCurveDataBase(TCurveMadeAt MadeAt) {
  NewId();
  ExtParams.Date = MadeAt.Now;
}

TCurveDataBase::~TCurveDataBase() { releaseOwnArrays(); }

void TCurveDataBase::releaseOwnArrays() {
  // The cached facts refer to the block about to be freed, so they go first.
  AbscissaChanged();
  Count = 0;
  FreeValueArray(Abscissa);
  // Both flags are carried across the free, so an emptied curve keeps its kind whatever
  // FreeValueArray does to the record.
  bool Complex = Values.IsComplex, Continuous = Values.ContinuousPhase;
  FreeValueArray(Values);
  Values.IsComplex = Complex;
  Values.ContinuousPhase = Continuous;
}

void TCurveDataBase::NewId() {
  // A new curve starts with both ids equal. They part when a block is loaded without KeepId:
  // StoredId then takes the id from the stream while Id stays.
  Id = static_cast<int64_t>(NextUniqueId());
  StoredId = Id;
}

void TCurveDataBase::ResetStoredId() { StoredId = Id; }

// ---------------------------------------------------------------------------
// Allocation

void TCurveDataBase::AllocAbscissa(int32_t N) {
  AbscissaChanged();
  XRange = TRange{};
  // A linked block keeps its owner's length; the call then just drops the cached facts and the
  // range.
  if (Abscissa.Shared) return;
  Abscissa.Count = ClampCapacity(N);
  AllocZeroedValueArray(Abscissa);
}

void TCurveDataBase::AllocValues(int32_t N) {
  Values.Count = ClampCapacity(N);
  AllocZeroedValueArray(Values);
}

// Starts an empty curve with room for N points; earlier points are lost. With a linked abscissa
// the value block alone is replaced, so N should match the link's length.
void TCurveDataBase::Allocate(int32_t N) {
  Count = 0;
  AllocAbscissa(N);
  AllocValues(N);
}

void TCurveDataBase::TrimAbscissa() {
  AbscissaChanged();
  XRange = TRange{};
  if (Abscissa.Shared) return;
  // Cuts the capacity down to the points in use.
  Abscissa.Count = Count;
  ReallocValueArray(Abscissa);
}

void TCurveDataBase::TrimValues() {
  Values.Count = Count;
  ReallocValueArray(Values);
}

// Ends a filling phase: with room for 1000 and Count 640 both own blocks shrink to 640. AddPoint
// then throws until new room is allocated, and XRange is empty until UpdateXRange runs.
void TCurveDataBase::Changed() {
  TrimAbscissa();
  TrimValues();
}

void TCurveDataBase::ClearValues() { ClearValueArray(Values); }

// Takes over the block and empties the caller's record, so that one owner remains. The complex and
// phase flags stay as they are, so the block must fit the present kind. It must not be the curve's
// current block, because the old data is released at the end.
void TCurveDataBase::ReplaceValues(TCurveArrayRec& Block) {
  TCurveArrayRec Old = Values;
  Values.Data = Block.Data;
  Values.Count = Block.Count;
  Values.Shared = false;
  Block = TCurveArrayRec{};
  ReleaseValueArray(Old);
}

void TCurveDataBase::Init(int32_t NewCapacity, int32_t Complex) {
  AbscissaChanged();
  Count = 0;
  XRange = TRange{};
  // With a linked abscissa both arguments are ignored and the values are cleared in place.
  if (!Abscissa.Shared) {
    if (Complex >= 0) {
      bool NewComplex = Complex > 0;
      // A change of kind needs a value block of another size, so a negative capacity is replaced
      // by the current one: 512 real points with Init(-1, 1) become 512 complex ones. A negative
      // Complex leaves the kind alone.
      if (NewCapacity == -1 || (NewCapacity < 0 && NewComplex != Values.IsComplex))
        NewCapacity = Values.Count;
      Values.IsComplex = NewComplex;
    }
    if (NewCapacity >= 0) {
      Allocate(NewCapacity);  // fresh zeroed blocks
      return;
    }
    // Here the capacity is negative and the kind has not changed, so the blocks are zeroed without
    // a new allocation.
    ClearValueArray(Abscissa);
  }
  ClearValueArray(Values);
}

// Like Init but without zeroing: the blocks may hold leftovers, so the caller has to write the
// points and call ZeroTail for the rest.
void TCurveDataBase::InitForOverwrite(int32_t NewCapacity, bool Complex) {
  if (Abscissa.Shared) {
    Init(NewCapacity, Complex ? 1 : 0);
    return;
  }
  AbscissaChanged();
  Count = 0;
  XRange = TRange{};
  // The old sizes must be read while the records still describe the old blocks; the flag and
  // counts change next.
  const int64_t OldX = Abscissa.ByteSize(), OldV = Values.ByteSize();
  Values.IsComplex = Complex;
  Abscissa.Count = ClampCapacity(NewCapacity);
  Values.Count = ClampCapacity(NewCapacity);
  try {
    AllocValueArrayForOverwrite(Abscissa, OldX);
    AllocValueArrayForOverwrite(Values, OldV);
  } catch (...) {
    // The counts already promise the new size while a block may be missing. Going back to zero
    // length keeps later index checks truthful.
    Allocate(0);
    throw;
  }
}

// Works from Count upwards, so Count must be set before the call or written points are wiped.
void TCurveDataBase::ZeroTail() {
  ZeroValueArrayFrom(Abscissa, Count);
  ZeroValueArrayFrom(Values, Count);
}

// ---------------------------------------------------------------------------
// Sharing the abscissa

void TCurveDataBase::SetAbscissa(const TCurveArrayRec& Descr, bool AIsComplex, bool Detach) {
  AbscissaChanged();
  // Detaching ignores Descr and leaves an own abscissa with no capacity.
  if (Detach) {
    FreeValueArray(Abscissa);  // frees only an own block
    Abscissa = TCurveArrayRec{};
    Allocate(0);
    return;
  }
  // Tested before the present abscissa is touched, so a refused descriptor leaves it in place.
  if (Descr.Count < 0 || (Descr.Count > 0 && Descr.Data == nullptr)) throw EYDSystem(577);
  // Without the pointer test, linking the block already in use would free the data about to be
  // linked.
  if (Abscissa.Data != Descr.Data) FreeValueArray(Abscissa);
  Abscissa = Descr;
  // Marks the block as foreign: this curve will not free or resize it, and its owner must keep it
  // alive as long as the link lasts.
  Abscissa.Shared = true;
  Abscissa.IsComplex = false;
  Values.IsComplex = AIsComplex;
  // Shared is already set, so this leaves the link alone and gives zeroed values to match, with
  // Count 0.
  Allocate(Descr.Count);
}

void TCurveDataBase::ShareAbscissa(const TCurveArrayRec& Descr) {
  AbscissaChanged();
  // Unlike SetAbscissa this keeps the points, so the new abscissa must have exactly one x for each
  // of them.
  if (Count != Descr.Count || (Descr.Count > 0 && Descr.Data == nullptr)) throw EYDSystem(577);
  if (Abscissa.Data != Descr.Data) FreeValueArray(Abscissa);
  Abscissa = Descr;
  Abscissa.Shared = true;
  Abscissa.IsComplex = false;
  // Trims the values to Count; the link itself is left as it is. XRange is cleared and has to be
  // refreshed.
  Changed();
}

// ---------------------------------------------------------------------------
// Writing points

void TCurveDataBase::SetPoint(int32_t Index, double X, double Re, double Im) {
  // The value block must hold the point as well; a shorter one is the same fault.
  if (Index < 0 || Index >= Abscissa.Count || Index >= Values.Count || Abscissa.Data == nullptr ||
      Values.Data == nullptr)
    throw EYDSystem(612);
  // Kept steps and order no longer hold once an x is rewritten. The index was checked against the
  // capacity, not Count, and Count does not change here.
  AbscissaChanged();
  Abscissa.Data[Index] = X;
  if (Values.IsComplex) {
    // Real and imaginary parts alternate, so point 3 uses slots 6 and 7. The 64-bit product keeps
    // a large index from overflowing.
    Values.Data[2 * static_cast<int64_t>(Index)] = Re;
    Values.Data[2 * static_cast<int64_t>(Index) + 1] = Im;
  } else {
    Values.Data[Index] = Re;
  }
}

// Leaves x alone, so the cached abscissa facts stay valid and need no reset.
void TCurveDataBase::SetValue(int32_t Index, double Re, double Im) {
  if (Index < 0 || Index >= Values.Count || Values.Data == nullptr) throw EYDSystem(685);
  if (Values.IsComplex) {
    Values.Data[2 * static_cast<int64_t>(Index)] = Re;
    Values.Data[2 * static_cast<int64_t>(Index) + 1] = Im;
  } else {
    Values.Data[Index] = Re;
  }
}

void TCurveDataBase::AddPoint(double X, double Re, double Im) {
  // Blocks do not grow on demand; a full curve throws.
  if (Count >= Abscissa.Count) throw EYDSystem(612);
  SetPoint(Count, X, Re, Im);
  // Raised last, so a point refused by SetPoint is not counted.
  ++Count;
}

// ---------------------------------------------------------------------------
// Kept step statistics

bool TCurveDataBase::stepsMatch(const TStepStatsKey& Key) const {
  // Called with stepsLock held. An entry counts if block, capacity and key agree and three probed
  // x values are unchanged.
  const TStepStatsEntry& E = steps;
  const TStepStatsKey& K = E.Key;
  if (Abscissa.Shared || Abscissa.Data == nullptr || E.Data != Abscissa.Data || E.Capacity != Abscissa.Count ||
      Key.First < 0 || Key.Last >= Abscissa.Count || K.First != Key.First || K.Last != Key.Last ||
      K.Scaled != Key.Scaled)
    return false;
  // Stretch and shift matter for scaled statistics alone, so an unscaled request ignores them.
  if (Key.Scaled && !(K.Stretch == Key.Stretch && K.Shift == Key.Shift)) return false;
  const double* X = Abscissa.Data;
  // For points 0 to 9 the probes are 0, 4 and 9. A direct write elsewhere goes unnoticed, so
  // writers still have to call AbscissaChanged. NaN compares unequal and simply gives no match.
  return X[Key.First] == E.XFirst && X[Key.First + (Key.Last - Key.First) / 2] == E.XMid && X[Key.Last] == E.XLast;
}

bool TCurveDataBase::FindStepStats(const TStepStatsKey& Key, double& MaxStep, double& MinStep) const {
  const std::lock_guard<std::mutex> Lock(stepsLock);
  // On a miss the outputs are left untouched, so the caller must look at the result.
  if (!stepsValid.load(std::memory_order_relaxed) || !stepsMatch(Key)) return false;
  MaxStep = steps.MaxStep;
  MinStep = steps.MinStep;
  return true;
}

bool TCurveDataBase::KnownAscending() const {
  // Fewer than two points are never reported as ascending, and the key below cannot get a last
  // index of -1.
  if (Count < 2) return false;
  const std::lock_guard<std::mutex> Lock(stepsLock);
  return stepsValid.load(std::memory_order_relaxed) && steps.Ascending &&
         stepsMatch(TStepStatsKey{0, Count - 1, false, 1.0, 0.0});
}

bool TCurveDataBase::KnownOrdered(int32_t First, int32_t Last) const {
  const std::lock_guard<std::mutex> Lock(stepsLock);
  // Order over a range holds for any part of it, so an entry for 0 to 9999 also answers for 100 to
  // 200. Passing the entry's own key leaves just the block and the probes to verify.
  return stepsValid.load(std::memory_order_relaxed) && steps.Ordered && steps.Key.First <= First &&
         Last <= steps.Key.Last && stepsMatch(steps.Key);
}

bool TCurveDataBase::KnownOnLine(int32_t& From, int32_t& To) const {
  const std::lock_guard<std::mutex> Lock(stepsLock);
  if (!stepsValid.load(std::memory_order_relaxed) || !steps.OnLine || steps.Key.Scaled || !stepsMatch(steps.Key))
    return false;
  // Reports the index range the kept fact covers, which may differ from the whole curve.
  From = steps.Key.First, To = steps.Key.Last;
  return true;
}

void TCurveDataBase::KeepStepStats(const TStepStatsKey& Key, double MaxStep, double MinStep, bool Ascending,
                                   bool Ordered, bool OnLine) const {
  // Nothing is kept for a linked abscissa: its owner could change it without this curve being
  // told.
  if (Abscissa.Shared || Abscissa.Data == nullptr || Key.First < 0 || Key.Last < Key.First ||
      Key.Last >= Abscissa.Count)
    return;
  const std::lock_guard<std::mutex> Lock(stepsLock);
  const double* X = Abscissa.Data;
  // There is one entry, so new statistics replace the old ones. The three x values stored with it
  // are those stepsMatch compares later.
  steps = TStepStatsEntry{Key,         X,       Abscissa.Count, X[Key.First], X[Key.First + (Key.Last - Key.First) / 2],
                          X[Key.Last], MaxStep, MinStep, Ascending, Ordered, OnLine && !Key.Scaled};
  stepsValid.store(true, std::memory_order_relaxed);
}

void TCurveDataBase::KeepEquidistantFill(int32_t FillCount, double Step) {
  // Invalidated first, so a refused fill cannot leave an older entry in force.
  fillValid.store(false, std::memory_order_relaxed);
  if (Abscissa.Shared || Abscissa.Data == nullptr || FillCount < 1 || FillCount > Abscissa.Count) return;
  fill = TFillEntry{Abscissa.Data, Abscissa.Count, FillCount, Step};
  fillValid.store(true, std::memory_order_relaxed);
}

bool TCurveDataBase::HoldsEquidistantFill(int32_t FillCount, double Step) const {
  if (!fillValid.load(std::memory_order_relaxed) || Abscissa.Shared || fill.Data != Abscissa.Data ||
      fill.Capacity != Abscissa.Count || fill.Count != FillCount || !(fill.Step == Step))
    return false;
  const double* X = Abscissa.Data;
  const int32_t Mid = FillCount / 2, Last = FillCount - 1;
  // With 9 points and step 0.5 this expects 2.0 at index 4 and 4.0 at index 8. The comparison is
  // exact, so the fill has to compute index * Step; a running sum could differ in the last bits.
  return X[0] == 0.0 && X[Mid] == Mid * Step && X[Last] == Last * Step;
}

// ---------------------------------------------------------------------------
// Kind, units, flags

void TCurveDataBase::SetDataKind(const TDataKindRec& DK) {
  Scaling.Domain = DK.Domain;
  Scaling.LevelType = DK.DBLevelType;
  Scaling.LevelRef = DK.Reference;
}

void TCurveDataBase::SetDomainLevelUnits(const TDataKindRec& DK, int32_t AXUnit, int32_t AYUnit) {
  SetDataKind(DK);
  XUnit = AXUnit;
  YUnit = AYUnit;
}

bool TCurveDataBase::IsPowerLevel() const { return IsDBLevelType10Log(Scaling.LevelType); }
bool TCurveDataBase::IsAmplitudeLevel() const { return IsDBLevelType20Log(Scaling.LevelType); }

double TCurveDataBase::GetLevelOffsetDB() const {
  return DataKindLevelOffset(ScalingDataKind(Scaling));
}

// The level reference is compared exactly. Factors, gain and x scaling are not part of the kind.
bool TCurveDataBase::HasSameKind(const TCurveDataBase& Other) const {
  return Values.IsComplex == Other.Values.IsComplex &&
         Values.ContinuousPhase == Other.Values.ContinuousPhase &&
         Scaling.Domain == Other.Scaling.Domain && Scaling.LevelType == Other.Scaling.LevelType &&
         Scaling.LevelRef == Other.Scaling.LevelRef && XUnit == Other.XUnit && YUnit == Other.YUnit;
}

// Moves the scaling out: the caller holds it and the curve is reset, so it cannot be applied
// twice.
void TCurveDataBase::TakeScaling(TCurveScalingRec& Rec) {
  Rec = Scaling;
  ResetCurveScaling(Scaling);
}

void TCurveDataBase::UpdateParamValue() {
  int32_t i = ExtParams.YParamIndex;
  // Indices 0 to 4 pick a stored parameter and the date index picks the date; with another index
  // ParamValue keeps its value. StoreParamValue is the reverse.
  if (i >= 0 && i < 5)
    ParamValue = ExtParams.ParamValues[static_cast<size_t>(i)];
  else if (i == CurveParamDateIndex)
    ParamValue = ExtParams.Date;
}

void TCurveDataBase::StoreParamValue() {
  int32_t i = ExtParams.YParamIndex;
  if (i >= 0 && i < 5)
    ExtParams.ParamValues[static_cast<size_t>(i)] = ParamValue;
  else if (i == CurveParamDateIndex)
    ExtParams.Date = ParamValue;
}

uint8_t* TCurveDataBase::SetUserParam(const std::string& Name, int32_t Size) {
  return AllocCurveUserParam(Name, Size, UserParam);
}

// ---------------------------------------------------------------------------
// Read-out basics

double TCurveDataBase::GetRawX(int32_t Index) const {
  // The limit is the capacity, so slots beyond Count can be read too. An index outside gives 0.0
  // rather than an exception.
  if (Index < 0 || Index >= Abscissa.Count || Abscissa.Data == nullptr) return 0.0;
  return Abscissa.Data[Index];
}

double TCurveDataBase::ScaleX(double X) const {
  const TStretchShiftRec& S = Scaling.XScaling;
  // With an effective stretch of 2 and a shift of 1, x = 3 gives 7, and UnscaleX takes 7 back to
  // 3.
  return S.Active ? X * EffectiveStretch(S) + S.Shift : X;
}

double TCurveDataBase::UnscaleX(double X) const {
  const TStretchShiftRec& S = Scaling.XScaling;
  return S.Active ? (X - S.Shift) / EffectiveStretch(S) : X;
}

void TCurveDataBase::TurnXRising() {
  if (!XDescending()) return;
  // The reversal below works in place and would alter the owner's block, so a linked abscissa is
  // copied first.
  if (Abscissa.Shared) {
    const TCurveArrayRec Linked = Abscissa;
    // Clearing the record also clears Shared; otherwise AllocAbscissa would return without
    // allocating.
    Abscissa = TCurveArrayRec{};
    AllocAbscissa(Linked.Count);
    if (Linked.Data != nullptr && Linked.Count > 0)
      std::memcpy(Abscissa.Data, Linked.Data, static_cast<size_t>(Linked.Count) * sizeof(double));
  }
  if (Values.Shared || Abscissa.Data == nullptr || Values.Data == nullptr) return;
  const int32_t N = std::min({Count, Abscissa.Count, Values.Count});
  AbscissaChanged();
  std::reverse(Abscissa.Data, Abscissa.Data + N);
  // Negating both the stored x and the stretch leaves the scaled values the same: x 1, 2, 3 with
  // stretch -2 shows -2, -4, -6, and afterwards -3, -2, -1 with stretch 2 shows -6, -4, -2. The
  // shift needs no change.
  for (int32_t i = 0; i < N; ++i) Abscissa.Data[i] = -Abscissa.Data[i];
  if (Values.IsComplex) {
    // Moves whole pairs; reversing single doubles would swap real and imaginary parts.
    auto* Pairs = reinterpret_cast<TComplex*>(Values.Data);
    std::reverse(Pairs, Pairs + N);
  } else {
    std::reverse(Values.Data, Values.Data + N);
  }
  Scaling.XScaling.Stretch = -Scaling.XScaling.Stretch;
  UpdateXRange();
}

bool TCurveDataBase::UpdateXRange() {
  if (!IsValid()) {
    XRange = TRange{};
    return false;
  }
  // A linked abscissa cannot be reordered here, so it has to be in order already for its ends to
  // be the range.
  if (!Abscissa.Shared) sortOwnAbscissa(*this);
  XRange = TRange{Abscissa.Data[0], Abscissa.Data[Count - 1]};
  return true;
}

void TCurveDataBase::GetXRange(TRange& R) const { R = TRange{GetXMin(), GetXMax()}; }

void TCurveDataBase::GetPoint(int32_t Index, TComplex& V) const {
  // Zeroed first, so a bad index gives 0 and a real curve gives an imaginary part of 0.
  V = TComplex{};
  if (Index < 0 || Index >= Values.Count || Values.Data == nullptr) return;
  if (Values.IsComplex) {
    V.Re = Values.Data[2 * static_cast<int64_t>(Index)];
    V.Im = Values.Data[2 * static_cast<int64_t>(Index) + 1];
  } else {
    V.Re = Values.Data[Index];
  }
}

// ---------------------------------------------------------------------------
// Copying

void TCurveDataBase::Assign(const TCurveDataBase& Source, bool OwnAbscissa, bool /*KeepTexts*/) {
  assignThroughStream(Source, OwnAbscissa, false);
}

void TCurveDataBase::assignThroughStream(const TCurveDataBase& Source, bool OwnAbscissa,
                                         bool BaseBlockOnly) {
  // Needed because the steps below empty this curve before the source is read.
  if (&Source == this) return;
  AbscissaChanged();
  Allocate(0);
  SetUserParam("", 0);
  TQStreamer S = TQStreamer::CreateInMemory();
  if (BaseBlockOnly) {
    // The qualified calls bypass overrides, so the block of this class alone is copied. The other
    // branch lets a derived class save and load its own part too.
    Source.TCurveDataBase::SaveToStream(S);
    S.Rewind();
    TCurveDataBase::LoadFromStream(S, false);
  } else {
    Source.SaveToStream(S);
    S.Rewind();
    // Passing false keeps this curve's own Id, while StoredId takes the source's.
    LoadFromStream(S, false);
  }
  // An own abscissa came complete with the stream. A linked one is still flagged as shared here
  // and gets either a private copy or the source's pointer.
  if (!Abscissa.Shared) return;
  if (OwnAbscissa) {
    Abscissa = TCurveArrayRec{};
    AllocAbscissa(Source.AbscissaCopyCapacity());
    // The copy's capacity may differ from the source's count, so the smaller of the two limits the
    // copy.
    int32_t n = std::min(Abscissa.Count, Source.Abscissa.Count);
    if (n > 0 && Source.Abscissa.Data != nullptr)
      std::memcpy(Abscissa.Data, Source.Abscissa.Data, static_cast<size_t>(n) * sizeof(double));
  } else {
    // Both curves now use the same block, whose owner must outlive them.
    Abscissa.Data = Source.Abscissa.Data;
    Abscissa.Count = Source.Abscissa.Count;
  }
}

// ---------------------------------------------------------------------------
// The stored block

void TCurveDataBase::SaveToStream(TQStreamer& S) const {
  const int32_t LT = Scaling.LevelType;
  // The order of writes is the storage format, and readBlock reads in the same order. A new field
  // belongs just before WriteBlockEnd, with a higher CurveBlockVersion and a version condition in
  // readBlock.
  S.WriteBlockBegin(CurveBlockVersion);
  S.WriteStamp(static_cast<uint64_t>(Id));
  S.WriteInteger(Count);
  S.WriteBoolean(CircularCompleted);
  S.WriteBoolean(Aborted);
  S.WriteEnum(Scaling.Domain);
  bool Acoustic = false, Power = false, Impedance = false;
  // These flags repeat what LevelType says further down; readBlock falls back on them for blocks
  // before version 13.
  DBLevelTypeFlags(LT, Acoustic, Power, Impedance);
  S.WriteBoolean(Power);
  S.WriteBoolean(Impedance);
  S.WriteBoolean(Acoustic);
  S.WriteBoolean(Scaling.LevelRef == 1.0);
  S.WriteDouble(Scaling.ValueFactor);
  S.WriteDouble(Scaling.PhaseCorrection.Delay);
  S.WriteDouble(Scaling.PhaseCorrection.Distance);
  S.WriteDouble(Scaling.PhaseCorrection.PhaseOffset);
  S.WriteBoolean(Scaling.PhaseCorrection.InvertPhase);
  S.WriteDouble(Scaling.Amplification.GainDB);
  S.WriteDouble(Scaling.Amplification.Factor);
  S.WriteDouble(Scaling.XScaling.Shift);
  S.WriteDouble(Scaling.XScaling.Stretch);
  S.WriteEnum(XUnit);
  S.WriteDouble(XRange.Min);
  S.WriteDouble(XRange.Max);
  S.WriteDouble(ValueRange.Min);
  S.WriteDouble(ValueRange.Max);
  WriteCurveArray(Abscissa, S);
  S.WriteDouble(ParamValue);
  S.WriteEnum(YUnit);
  WriteCurveArray(Values, S);
  S.WriteInteger(ProcSlot);
  S.WriteInteger(Reserved2);
  S.WriteInteger(Reserved3);
  S.WriteInteger(LegendOrder);
  S.WriteEnum(ExtParams.CoordSystem);
  // Limited to 4 in this place; the full index follows near the end, where readBlock expects it
  // from version 12 on.
  S.WriteEnum(std::min(ExtParams.YParamIndex, 4));
  for (double P : ExtParams.ParamValues) S.WriteDouble(P);
  S.WriteBoolean(ExtParams.DrvIsRms);
  S.WriteReserved(1);
  S.WriteVector3(ExtParams.FrontDirection);
  S.WriteVector3(ExtParams.TopDirection);
  S.WriteString(LinkName);
  const int32_t UserSize = UserParam.Size > 0 ? UserParam.Size : 0;
  S.WriteInteger(UserSize);
  S.WriteString(UserParam.Name);
  if (UserSize > 0) {
    // The stream must hold exactly UserSize bytes, so shorter data is padded: 10 bytes with Size
    // 16 are followed by 6 zeros.
    if (static_cast<int64_t>(UserParam.Data.size()) >= UserSize) {
      S.WriteBuffer(UserParam.Data.data(), UserSize);
    } else {
      std::vector<uint8_t> Block(static_cast<size_t>(UserSize), 0);
      std::copy(UserParam.Data.begin(), UserParam.Data.end(), Block.begin());
      S.WriteBuffer(Block.data(), UserSize);
    }
  }
  S.WriteDouble(Scaling.Amplification.Offset);
  S.WriteDouble(Scaling.LevelRef);
  S.WriteEnum(ExtParams.YParamIndex);
  S.WriteDateTime(ExtParams.Date);
  S.WriteEnum(Scaling.LevelType);
  S.WriteBlockEnd();
}

void TCurveDataBase::LoadFromStream(TQStreamer& S, bool KeepId) {
  // Loading replaces the blocks: drop what the curve holds (a shared abscissa
  // is only unlinked). Count stays 0 until the stored one has been checked.
  releaseOwnArrays();
  // Drops the link as well, so the stored array is not mistaken for a shared one.
  Abscissa = TCurveArrayRec{};
  XRange = TRange{};
  AbscissaChanged();
  try {
    readBlock(S, KeepId);
  } catch (...) {
    // Damaged data: leave an empty curve with own (no) blocks.
    AbscissaChanged();
    releaseOwnArrays();
    Abscissa = TCurveArrayRec{};
    XRange = TRange{};
    // Blocks, Count and range are reset, but scaling and parameters read before the failure stay
    // changed.
    throw;
  }
}

void TCurveDataBase::readBlock(TQStreamer& S, bool KeepId) {
  const int32_t v = S.ReadBlockBegin(CurveBlockVersion);
  uint64_t Stamp = static_cast<uint64_t>(StoredId);
  int32_t StoredCount = 0;
  bool OldPower = false, OldImpedance = false, OldAcoustic = false, OldRefIsOne = false;
  TRange StoredXRange;
  // The first number after a field agrees with the version tests further down: Domain is read from
  // version 4 on and rebuilt from XUnit for older blocks.
  ReadFieldRun(S, v, [&](auto& R) {
    R.Read(Stamp);
    R.Read(StoredCount);
    R.Read(CircularCompleted);
    R.Read(Aborted);
    R.Read(Scaling.Domain, 4, 0);
    R.Read(OldPower);
    R.Read(OldImpedance);
    R.Read(OldAcoustic);
    R.Read(OldRefIsOne);
    R.Read(Scaling.ValueFactor);
    R.Read(Scaling.PhaseCorrection.Delay);
    R.Read(Scaling.PhaseCorrection.Distance);
    R.Read(Scaling.PhaseCorrection.PhaseOffset);
    R.Read(Scaling.PhaseCorrection.InvertPhase);
    R.Read(Scaling.Amplification.GainDB);
    R.Read(Scaling.Amplification.Factor);
    R.Read(Scaling.XScaling.Shift);
    R.Read(Scaling.XScaling.Stretch);
    R.Read(XUnit);
    R.Read(StoredXRange.Min);
    R.Read(StoredXRange.Max);
    R.Skip(8, 0, 8);
    R.Read(ValueRange.Min);
    R.Read(ValueRange.Max);
  });
  StoredId = static_cast<int64_t>(Stamp);
  if (KeepId) Id = StoredId;

  TCurveArrayRec A;
  ReadCurveArray(S, A);
  // Handed to the member at once, so LoadFromStream can free the block if a later read throws.
  Abscissa = A;
  Abscissa.IsComplex = false;  // the abscissa is real whatever the flag says
  ReadFieldRun(S, v, [&](auto& R) {
    R.Skip(4, 0, 1);
    R.Read(ParamValue);
    R.Read(YUnit);
  });
  TCurveArrayRec V;
  ReadCurveArray(S, V);
  Values = V;
  if (Values.Shared) RaiseStreamReadError();  // values always belong to their curve

  // Count may not exceed what either array holds.
  if (StoredCount < 0 || StoredCount > Values.Count || StoredCount > Abscissa.Count)
    RaiseStreamReadError();
  Count = StoredCount;
  // Held back in a local until the arrays and the count have passed their checks.
  XRange = StoredXRange;

  // The limited index goes to a local, because blocks from version 12 on carry the full one later.
  int32_t LimitedYIndex = ExtParams.YParamIndex;
  ReadFieldRun(S, v, [&](auto& R) {
    R.Read(ProcSlot);
    R.Read(Reserved2);
    R.Read(Reserved3);
    R.Read(LegendOrder, 7, 0);
    R.Read(ExtParams.CoordSystem, 3, 0);
    R.Read(LimitedYIndex, 3, 0);
    for (double& P : ExtParams.ParamValues) R.Read(P, 3, 0);
    R.Read(ExtParams.DrvIsRms, 3, 0);
    R.Skip(1, 3, 0);
    R.Read(ExtParams.FrontDirection, 5, 0);
    R.Read(ExtParams.TopDirection, 5, 0);
  });
  if (v >= 8) S.ReadString(LinkName);

  int32_t UserSize = 0;
  S.ReadInteger(UserSize);
  std::string UserName = UserParam.Name;
  if (v >= 6) S.ReadString(UserName);
  if (UserSize < 0) RaiseStreamReadError();
  // Asks whether the bytes are there before allocating, so a damaged size fails here and not in a
  // huge allocation.
  if (UserSize > 0) S.CheckReadable(UserSize);
  uint8_t* Block = AllocCurveUserParam(UserName, UserSize, UserParam);
  if (Block != nullptr) S.ReadBuffer(Block, UserSize);

  ReadFieldRun(S, v, [&](auto& R) {
    R.Read(Scaling.Amplification.Offset, 10, 0);
    R.Read(Scaling.LevelRef, 11, 0);
    R.Read(ExtParams.YParamIndex, 12, 0);
    R.Read(ExtParams.Date, 12, 0);
    R.Read(Scaling.LevelType, 13, 0);
  });
  S.ReadBlockEnd();

  // Conversions of older blocks, in this order.
  if (Scaling.LevelRef == 0.0) Scaling.LevelRef = 1.0;
  // Blocks before version 3 have no ParamValues, so the single ParamValue goes into the slot
  // YParamIndex selects.
  if (v < 3) StoreParamValue();
  if (v < 4)
    Scaling.Domain = XUnit == ut_Time ? dom_Time : (XUnit == ut_Frequency ? dom_Frequency : dom_Other);
  if (v < 12) ExtParams.YParamIndex = LimitedYIndex;
  // Blocks up to version 10 have no LevelRef field; the old flag is what tells that the reference
  // was 1.
  if (v <= 10 && OldRefIsOne) Scaling.LevelRef = 1.0;
  if (v < 13) {
    // Has to come before the reference conversion, which depends on the level type.
    Scaling.LevelType = DBLevelTypeFromFlags(OldPower, OldImpedance, OldAcoustic, dbl_Peak);
    const double Ref = Scaling.LevelRef;
    if (!OldRefIsOne && Ref > 0.0 && Ref != 1.0) {
      // Old files stored absolute references; they are relative now.
      if (Scaling.LevelType == dbl_SoundPressure)
        Scaling.LevelRef = Ref / (std::sqrt(2.0) * 2e-5);
      else if (Scaling.LevelType == dbl_SoundPower)
        Scaling.LevelRef = Ref / 1e-12;
    }
  }
  // Runs last, so it sees the scaling after the conversions.
  UpdateCurveLevelActive(Scaling);
}

}  // namespace kelo
