/*
 * Keeps a graph's curves together with list-wide texts, an identity and one optional block of x
 * values that several curves can point into. The list owns that block, so code that replaces it
 * must redirect the curves, which relinkShared does by comparing addresses. SaveToStream and
 * LoadFromStream define the stored form, and curves marked shared are linked to the block by
 * ApplySharedSettings after a load. Assign copies a whole list through that form, AssignInSlices
 * does it curve by curve, and TakeContents exchanges ownership without copying points. Searches,
 * questions and list-wide changes mostly hold the program-wide lock, and questions about units,
 * domain type or point count are answered from the first curve.
 */
#include "curvedata/model/curve_list.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"

namespace kelo {

namespace {

// Folds only the ASCII letters A to Z. Other bytes must be identical, so accented letters in
// different case do not match.
bool SameTextNoCase(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// An index outside 0 to 2 reads as 0 instead of failing, so a search with such an index matches
// each curve when the value sought is 0.
int32_t IntField(const TCurveDataGraph& C, int32_t FieldIndex) {
  switch (FieldIndex) {
    case 0:
      return C.ProcSlot;
    case 1:
      return C.Reserved2;
    case 2:
      return C.Reserved3;
    default:
      return 0;
  }
}

// Replaces every " \n " (any case of the letter) by CR LF.
std::string ExpandLineSeparators(const std::string& Text) {
  std::string R;
  R.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    // The length test comes first, so that Text[i + 3] stays inside the string. The match takes
    // both spaces with it: "a \n b" becomes "a", CR LF, "b". In " \n \n " only the first separator
    // is replaced, because it has used up the space the second would need in front.
    if (i + 4 <= Text.size() && Text[i] == ' ' && Text[i + 1] == '\\' && (Text[i + 2] == 'n' || Text[i + 2] == 'N') &&
        Text[i + 3] == ' ') {
      R += "\r\n";
      i += 4;
    } else {
      R += Text[i++];
    }
  }
  return R;
}

// Ends a line at CR LF, at a lone CR or at a lone LF. Empty lines in the middle are kept, but a
// break at the very end adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b". Empty text
// adds nothing.
void SplitLines(const std::string& Text, TStringVector& Strings) {
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) {
      Strings.push_back(Text.substr(Start));
      return;
    }
    Strings.push_back(Text.substr(Start, End - Start));
    // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add an
    // empty line.
    if (Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++End;
    Start = End + 1;
  }
}

}  // namespace

TCurveDataListBase::TCurveDataListBase(ICurveOwnerGraph* AOwner)
    : Created(NowDateTime()), Id(static_cast<int64_t>(NextUniqueId())), Owner(AOwner) {}

// The curves go first, because those on the shared abscissa still point into the block. Left to
// the member destructors, they would be destroyed only after this body had freed it.
TCurveDataListBase::~TCurveDataListBase() {
  Curves.Clear();
  FreeValueArray(SharedAbscissa);
}

// ---------------------------------------------------------------------------
// Virtual operations of the base list

void TCurveDataListBase::SetParamInfo(int32_t, const TStretchShiftRec&, bool) {}

// The base list has no parameter axis: it reports neutral values here and its SetParamInfo ignores
// what it is given. A derived list that overrides both gets its axis stored, loaded and copied by
// the code below.
void TCurveDataListBase::GetParamInfo(int32_t& Kind, TStretchShiftRec& YScaling, bool& Periodic) const {
  Kind = 0;
  YScaling = TStretchShiftRec{false, 0.0, 0.0};
  Periodic = false;
}

// The order of the writes is the file format, and LoadFromStream reads in the same order. A change
// here needs a matching change there and a new CurveListBlockVersion, by which the reader tells
// the layouts apart.
void TCurveDataListBase::SaveToStream(TQStreamer& S) const {
  int32_t Kind = 0;
  TStretchShiftRec YScaling;
  bool Periodic = false;
  GetParamInfo(Kind, YScaling, Periodic);
  S.WriteBlockBegin(CurveListBlockVersion);
  S.WriteStamp(static_cast<uint64_t>(Id));
  S.WriteStamp(static_cast<uint64_t>(AuxId));
  S.WriteString(Title);
  S.WriteString(History);
  S.WriteString(ExtraText);
  S.WriteString(OriginInfo);
  S.WriteDateTime(Created);
  S.WriteEnum(Kind);
  WriteCurveArray(SharedAbscissa, S);
  S.WriteDouble(YScaling.Shift);
  S.WriteDouble(YScaling.Stretch);
  S.WriteBoolean(Periodic);
  S.WriteInteger(Curves.Count());
  for (const TCurveDataGraph* C : Curves) C->SaveToStream(S);
  S.WriteString(LinkText);
  S.WriteBlockEnd();
}

void TCurveDataListBase::LoadFromStream(TQStreamer& S, bool KeepIds) {
  // Loading appends curves and replaces the shared block, so curves already in the list could be
  // left on a block that is gone.
  if (!Curves.Empty()) throw EYDSystem(224);
  const int32_t v = S.ReadBlockBegin(CurveListBlockVersion);
  uint64_t StoredId = static_cast<uint64_t>(Id), StoredAuxId = static_cast<uint64_t>(AuxId);
  S.ReadStamp(StoredId);
  S.ReadStamp(StoredAuxId);
  S.ReadString(Title);
  S.ReadString(History);
  S.ReadString(ExtraText);
  if (v >= 2) S.ReadString(OriginInfo);
  S.ReadDateTime(Created, 2, 0);
  int32_t Kind = 0;
  S.ReadEnum(Kind, 3, 0);

  FreeValueArray(SharedAbscissa);
  // Read into a local record, so that the list takes the block over only after the checks below
  // have passed.
  TCurveArrayRec A;
  ReadCurveArray(S, A);
  A.IsComplex = false;  // an abscissa is real whatever the flag says
  // The list's block is always its own; a stored count without elements is damage.
  if (A.Shared && A.Count > 0) {
    FreeValueArray(A);
    RaiseStreamReadError();
  }
  A.Shared = false;
  SharedAbscissa = A;

  S.SkipReserved(16, 0, 5);
  S.SkipReserved(8, 0, 4);
  TStretchShiftRec YScaling;
  S.ReadDouble(YScaling.Shift);
  S.ReadDouble(YScaling.Stretch);
  bool Periodic = false;
  S.ReadBoolean(Periodic);
  int32_t N = 0;
  S.ReadInteger(N);
  // Every curve block takes far more than one byte. Nothing is reserved ahead:
  // a damaged count must not become a huge allocation.
  if (N < 0 || N > S.Remaining()) RaiseStreamReadError();
  // Taken once before the loop, so that all curves of one load carry the same time.
  const TCurveMadeAt MadeAt{NowDateTime()};
  for (int32_t i = 0; i < N; ++i) {
    TCurveDataGraph* C = Curves.AddNew<TCurveDataGraph>(Owner, MadeAt);
    C->LoadFromStream(S, KeepIds);
    checkSharedCount(*C);  // while the curve is at hand: a pass afterwards meets each one cold
  }
  // Read even when it will not be used, since the stream has to move past it. Starting from the
  // present text gives the read a default.
  std::string StoredLinkText = LinkText;
  S.ReadString(StoredLinkText, 4, 0);
  S.ReadBlockEnd();

  // Without KeepIds the list keeps the identity it was constructed with, so a copy does not pass
  // for its source. A stored link text counts only from version 4 on.
  if (KeepIds) {
    Id = static_cast<int64_t>(StoredId);
    AuxId = static_cast<int64_t>(StoredAuxId);
    if (v >= 4) LinkText = StoredLinkText;
  }
  // Version 1 blocks carry no origin text, and their stored time is replaced by the current date:
  // floor drops the fraction that holds the time of day, so 45000.75 becomes 45000.0.
  if (v <= 1) {
    OriginInfo.clear();
    Created = std::floor(NowDateTime());
  }
  // Comes last, so that an override finds the curves already in the list.
  SetParamInfo(Kind, YScaling, Periodic);
}

// A shared curve must state exactly the block's capacity and may use no more points than that.
// With a block of 100, a curve with abscissa count 100 and 80 points passes, while 120 points or
// an abscissa count of 90 raises the error. Curves with their own abscissa are not tested.
void TCurveDataListBase::checkSharedCount(const TCurveDataGraph& C) const {
  if (C.Abscissa.Shared && (C.Abscissa.Count != SharedAbscissa.Count || C.Count > SharedAbscissa.Count))
    RaiseStreamReadError();
}

void TCurveDataListBase::checkSharedCounts() const {
  for (const TCurveDataGraph* C : Curves) checkSharedCount(*C);
}

void TCurveDataListBase::ApplySharedSettings() {
  // All curves are checked before the first one is linked, so a mismatch raises the error without
  // leaving some curves changed.
  checkSharedCounts();
  for (TCurveDataGraph* C : Curves) {
    if (C->Abscissa.Shared) {
      C->Abscissa.Data = SharedAbscissa.Data;
      C->Abscissa.Count = SharedAbscissa.Count;
    }
    // Done for each curve, whether its abscissa is shared or its own.
    C->ResetStoredId();
  }
}

void TCurveDataListBase::Clear() {
  // The curves go before the block, so relinkShared has none left to redirect. History ends as one
  // NUL character, not as an empty string, so History.empty() is false afterwards.
  Curves.Clear();
  AllocSharedAbscissa(0);
  History = std::string(1, '\0');
}

void TCurveDataListBase::CreateCurves(int32_t PointCount, int32_t CurveCount, const TDataKindRec& DataKind,
                                      bool AIsComplex, int32_t AXUnit, int32_t AYUnit) {
  // The block must exist first, because each curve is built from its descriptor. Curves are
  // appended and numbered from 0 through SetParamValue: a CurveCount of 3 gives the parameter
  // values 0, 1 and 2.
  AllocSharedAbscissa(PointCount);
  for (int32_t i = 0; i < CurveCount; ++i) {
    TCurveDataGraph* C = Curves.AddNew<TCurveDataGraph>(Owner, SharedAbscissa, AIsComplex);
    C->SetDomainLevelUnits(DataKind, AXUnit, AYUnit);
    C->SetParamValue(i);
  }
}

bool TCurveDataListBase::CheckCurves() {
  if (Curves.Empty()) return false;
  // Sorting comes before the ranges are computed, since it moves x values and the curves' values
  // along with them.
  if (HasSharedAbscissa()) SortSharedAbscissa();
  bool Any = false;
  // The call stands left of the || on purpose: the other way round, the first true result would
  // stop UpdateXRange from running for the remaining curves.
  for (TCurveDataGraph* C : Curves) Any = C->UpdateXRange() || Any;
  if (Any) UpdateParamRange();
  return Any;
}

void TCurveDataListBase::UpdateParamRange() {}

TCurveDataGraph* TCurveDataListBase::GetCurve(int32_t Index) const { return Curves.Items(Index); }

// Adds nothing unless some curve in the list is valid. The lines then describe curve 0.
void TCurveDataListBase::GetInfoText(TStringVector& Strings) const {
  if (!HasValidCurve(false)) return;
  const TCurveDataGraph* C = GetCurve(0);
  C->GetInfoLines(Strings, false, false);
  Strings.push_back(" ");
  Strings.push_back("Status");
  std::string Line = "  " + CurveStatusName(C->Status);
  if (C->Status == cst_Interfaced) Line += ", " + LinkText;
  Strings.push_back(Line);
  if (C->IsCopy) Strings.push_back("  Copied");
  if (C->Aborted) Strings.push_back("  Aborted");
}

// ---------------------------------------------------------------------------
// Adding and creating

TCurveDataGraph* TCurveDataListBase::Add(std::unique_ptr<TCurveDataGraph>&& Curve) {
  // The lock covers the checks and the insertion together, so the shared block cannot be exchanged
  // between them by a thread that respects the lock.
  TGlobalLockGuard Lock;
  if (Curve == nullptr) throw EYDSystem(359);
  // Either side being shared is enough to require a match. An empty list does not count as shared,
  // yet a shared curve still has to be on this list's own block to get in.
  if (HasSharedAbscissa() || Curve->Abscissa.Shared) {
    // The same block and its whole capacity: anything else would read past the block.
    if (!Curve->IsAbscissaSharedWith(SharedAbscissa) || SharedAbscissa.Data == nullptr ||
        Curve->Abscissa.Count != SharedAbscissa.Count)
      throw EYDSystem(359);
  }
  // The raw pointer is taken before the move empties Curve. The move itself follows all checks, so
  // after a throw the caller still holds the curve.
  TCurveDataGraph* C = Curve.get();
  Curves.Add(std::move(Curve));
  return C;
}

TCurveDataGraph* TCurveDataListBase::AddCurve(ICurveOwnerGraph* AOwner, int32_t Count, bool AIsComplex,
                                              const std::string& Legend) {
  // The check under the lock too: another thread may be adding the first curve.
  TGlobalLockGuard Lock;
  // The new curve is built from a count and not from the list's block, so it cannot join curves
  // that share one.
  if (HasSharedAbscissa()) throw EYDSystem(370);
  auto C = std::make_unique<TCurveDataGraph>(AOwner, Count, AIsComplex, Legend);
  TCurveDataGraph* R = C.get();
  Curves.Add(std::move(C));
  return R;
}

void TCurveDataListBase::AllocSharedAbscissa(int32_t Count) {
  // Kept as an address to compare with, not to read from: the block behind it may be gone after
  // the reallocation.
  const double* Old = SharedAbscissa.Data;
  SharedAbscissa.Shared = false;
  SharedAbscissa.IsComplex = false;
  SharedAbscissa.Count = std::max(Count, 0);
  try {
    ReallocValueArray(SharedAbscissa);  // "Out of memory" with count 0 on failure
  } catch (...) {
    // The failed call has changed the descriptor too, so the curves must follow it before the
    // error goes on. Otherwise they would keep the old address and count.
    relinkShared(Old);
    throw;
  }
  ClearValueArray(SharedAbscissa);
  relinkShared(Old);
}

void TCurveDataListBase::relinkShared(const double* Old) {
  // Curves still on the old block follow it, so that none points to freed memory
  // or reads past the new count.
  if (Old == nullptr) return;
  for (TCurveDataGraph* C : Curves) {
    // Only curves on exactly the old block are redirected. Those with their own abscissa, or on
    // some other block, stay as they are.
    if (!C->Abscissa.Shared || C->Abscissa.Data != Old) continue;
    C->Abscissa.Data = SharedAbscissa.Data;
    C->Abscissa.Count = SharedAbscissa.Count;
    // Points beyond the new capacity are dropped: when the block goes from 100 to 60, a curve with
    // 80 points ends with 60 and one with 40 keeps 40.
    C->Count = std::min(C->Count, SharedAbscissa.Count);
    // The remembered range belonged to the old x values and is emptied with them.
    C->XRange = TRange{};
  }
}

namespace {

// A zeroed block of Count elements for a curve of the list, made before the
// program-wide lock is taken (polls while it zeroes).
TCurveArrayRec zeroedBlock(int32_t Count, bool Complex) {
  TCurveArrayRec B;
  B.Count = Count;
  B.IsComplex = Complex;
  AllocZeroedValueArray(B);
  return B;
}

// Frees the blocks a curve gave up, after the lock.
struct TBlocksToRelease {
  // Locals are destroyed in reverse order of declaration. An instance declared before the lock
  // guard therefore releases its blocks after the lock is let go, and does so on break, continue
  // and exceptions as well.
  TCurveArrayRec A, B, C;
  ~TBlocksToRelease() {
    ReleaseValueArray(A);
    ReleaseValueArray(B);
    ReleaseValueArray(C);
  }
};

// Takes an own block out of a curve's descriptor (its other fields stay).
TCurveArrayRec takeOwnBlock(TCurveArrayRec& Arr) {
  TCurveArrayRec Taken;
  // A shared block belongs to the list, so the result stays empty and the curve's descriptor is
  // untouched.
  if (Arr.Shared) return Taken;
  Taken = Arr;
  // Once copied, the block has one owner again: the caller. Leaving the address here would let the
  // curve and the caller both release it.
  Arr.Data = nullptr;
  Arr.Count = 0;
  return Taken;
}

}  // namespace

void TCurveDataListBase::AllocateAll(int32_t Count, bool AIsComplex) {
  // Zeroing the blocks of many long curves takes long, the first time in a
  // process far longer (every page is new): the blocks are made before the
  // program-wide lock is taken, which is held only to hand each one over, so
  // that nobody waits for it more than a moment. Each curve ends as Init (or,
  // on the list's abscissa, SetAbscissa) leaves it; a running job may stop
  // between two curves, those before keeping their new blocks.
  int32_t N = 0;
  bool Shared = false;
  {
    // Count and kind are read in one short locked step. The loop below works from them without
    // holding the lock and tests them again for each curve.
    TGlobalLockGuard Lock;
    N = Curves.Count();
    Shared = HasSharedAbscissa();
  }
  if (N == 0) return;
  if (Count < 0) {
    // Capacities kept (Init's meaning of a negative count): nothing to allocate.
    TGlobalLockGuard Lock;
    if (HasSharedAbscissa()) {
      AllocSharedAbscissa(Count);
      for (int32_t i = 0; i < Curves.Count(); ++i) GetCurve(i)->SetAbscissa(SharedAbscissa, AIsComplex, false);
    } else {
      for (int32_t i = 0; i < Curves.Count(); ++i) GetCurve(i)->Init(Count, AIsComplex ? 1 : 0);
    }
    return;
  }
  if (Shared) {
    TCurveArrayRec X = zeroedBlock(Count, false);
    TBlocksToRelease Old;
    TGlobalLockGuard Lock;
    // The old block moves to Old for release after the lock. Its address is still needed by
    // relinkShared to find the curves that used it.
    Old.A = SharedAbscissa;
    // The new record starts with default flags, so this setting has to be carried over by hand.
    X.ContinuousPhase = SharedAbscissa.ContinuousPhase;
    SharedAbscissa = X;
    relinkShared(Old.A.Data);
  }
  for (int32_t i = 0; i < N; ++i) {
    // Stands where no lock is held and no block is pending, so an abort here leaves whole curves
    // on both sides of the stopping point.
    PollAbort();
    TBlocksToRelease Old;  // after the lock: declared before it
    // The new blocks wait in Old until they are handed over. If the loop is left at the test
    // below, or the curve takes the Init path, Old releases them unused.
    Old.C = zeroedBlock(Count, AIsComplex);
    if (!Shared) Old.B = zeroedBlock(Count, false);
    TGlobalLockGuard Lock;
    if (i >= Curves.Count() || HasSharedAbscissa() != Shared) break;  // the list changed meanwhile
    TCurveDataGraph* C = GetCurve(i);
    if (!Shared && C->Abscissa.Shared) {
      C->Init(Count, AIsComplex ? 1 : 0);  // a curve on another block: its values cleared, as Init does
      continue;
    }
    // From here the roles change: the locals remember the new blocks, and Old takes the curve's
    // former ones for release.
    TCurveArrayRec NewValues = Old.C, NewAbscissa = Old.B;
    Old.A = takeOwnBlock(C->Abscissa);
    Old.C = takeOwnBlock(C->Values);
    // The new abscissa now belongs to the curve. Left in Old.B, it would be released at the end of
    // this pass while the curve still used it.
    Old.B = TCurveArrayRec{};
    // Init or SetAbscissa on empty blocks does all else (derived data, counts,
    // the kind of values); the blocks follow.
    if (Shared) {
      // Carries the block's address with a count of 0, so SetAbscissa links the curve without
      // having points to allocate values for. The true capacity is put back right after the call.
      TCurveArrayRec Empty = SharedAbscissa;
      Empty.Count = 0;
      C->SetAbscissa(Empty, AIsComplex, false);
      C->Abscissa.Count = SharedAbscissa.Count;
    } else {
      C->Init(0, AIsComplex ? 1 : 0);
      C->Abscissa.Data = NewAbscissa.Data;
      C->Abscissa.Count = NewAbscissa.Count;
    }
    // Only address and count are set. The other fields of the descriptor are those that Init or
    // SetAbscissa has just established.
    C->Values.Data = NewValues.Data;
    C->Values.Count = NewValues.Count;
  }
}

void TCurveDataListBase::ClearAllValues() {
  // A curve at a time under the lock: zeroing all of a big list at once kept
  // the main thread waiting for tens of milliseconds.
  for (int32_t i = 0;; ++i) {
    TGlobalLockGuard Lock;
    // The count is read again on each pass, because the list may shrink or grow while the lock is
    // free.
    if (i >= Curves.Count()) return;
    GetCurve(i)->ClearValues();
  }
}

// ---------------------------------------------------------------------------
// Reaching curves

bool TCurveDataListBase::Contains(const TCurveDataGraph* Curve) const {
  return Curve != nullptr && Curves.IndexOf(Curve) >= 0;
}

void TCurveDataListBase::AddToList(std::vector<TCurveDataGraph*>& List) const {
  for (int32_t i = 0; i < Curves.Count(); ++i) List.push_back(GetCurve(i));
}

// Compare follows the usual sign rule: a negative result puts A before B. Curves that compare
// equal keep their order. While sorting runs, Items owns the curves and the list is empty, so
// Compare must neither look into the list nor throw.
void TCurveDataListBase::Sort(const TCurveCompare& Compare) {
  if (Curves.Count() <= 1) return;
  std::vector<std::unique_ptr<TCurveDataGraph>> Items;
  Items.reserve(static_cast<size_t>(Curves.Count()));
  while (!Curves.Empty()) Items.push_back(Curves.Delete(Curves.Count() - 1));
  // The curves were taken from the end, so Items holds them backwards. Without this step the
  // stable sort would reverse curves that compare equal.
  std::reverse(Items.begin(), Items.end());
  std::stable_sort(Items.begin(), Items.end(),
                   [&](const auto& A, const auto& B) { return Compare(A.get(), B.get()) < 0; });
  for (auto& P : Items) Curves.Add(std::move(P));
}

TCurveDataGraph* TCurveDataListBase::FindByStamp(int64_t AId) const {
  TGlobalLockGuard Lock;
  for (int32_t i = 0; i < Curves.Count(); ++i)
    if (GetCurve(i)->Id == AId) return GetCurve(i);
  return nullptr;
}

TCurveDataGraph* TCurveDataListBase::FindLinked(const std::string& Name) const {
  TGlobalLockGuard Lock;
  for (TCurveDataGraph* C : Curves)
    if (C->Status == cst_Interfaced && !C->IsCopy && SameTextNoCase(C->LinkName, Name)) return C;
  return nullptr;
}

// N counts matches from 1, and 0 means the first one as well. With matches at positions 2, 5 and
// 7, N = 0 or 1 returns the curve at 2, N = 2 the one at 5, and N = 4 gives null. A negative
// FieldIndex leaves only SourceId to decide.
TCurveDataGraph* TCurveDataListBase::FindResultCurve(int32_t N, int32_t FieldIndex, int64_t SourceId,
                                                     int32_t Value) const {
  TGlobalLockGuard Lock;
  int32_t Found = 0;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TCurveDataGraph* C = GetCurve(i);
    if (C->SourceId != SourceId) continue;
    if (FieldIndex >= 0 && IntField(*C, FieldIndex) != Value) continue;
    ++Found;
    if (N == 0 || Found == N) return C;
  }
  return nullptr;
}

// A negative FieldIndex does not switch the test off as it does in FindResultCurve: the field
// reads as 0 and is compared with Value.
TCurveDataGraph* TCurveDataListBase::FindByIntField(int32_t FieldIndex, int32_t Value) const {
  TGlobalLockGuard Lock;
  for (int32_t i = 0; i < Curves.Count(); ++i)
    if (IntField(*GetCurve(i), FieldIndex) == Value) return GetCurve(i);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Questions about the whole list

bool TCurveDataListBase::IsCurveValid(int32_t Index, bool VisibleOnly) const {
  TGlobalLockGuard Lock;
  // An index out of range is simply not valid here, whereas GetCurve raises an error for it.
  if (Index < 0 || Index >= Curves.Count()) return false;
  const TCurveDataGraph* C = Curves.Items(Index);
  return C->IsValid() && !(VisibleOnly && C->IsHidden());
}

// Holds the lock while IsCurveValid takes it again, so the program-wide lock has to allow repeated
// entry by the same thread.
bool TCurveDataListBase::HasValidCurve(bool VisibleOnly) const {
  TGlobalLockGuard Lock;
  for (int32_t i = 0; i < Curves.Count(); ++i)
    if (IsCurveValid(i, VisibleOnly)) return true;
  return false;
}

bool TCurveDataListBase::AreCurvesValid(bool All) const {
  TGlobalLockGuard Lock;
  // An empty list gives false even for All, where a plain "no curve fails" rule would give true.
  if (Curves.Empty()) return false;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    const bool Valid = GetCurve(i)->IsValid();
    if (All && !Valid) return false;
    if (!All && Valid) return true;
  }
  // Getting here means that nothing decided earlier: with All no curve failed, so the answer is
  // true; without it none was valid, so it is false.
  return All;
}

bool TCurveDataListBase::CurvesOverlapRange(const TRange& Range, bool All) const {
  TGlobalLockGuard Lock;
  if (Curves.Empty()) return false;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    const TCurveDataGraph* C = GetCurve(i);
    // An invalid curve counts as not overlapping. It makes the All form false and is passed over
    // by the other.
    bool Ok = C->IsValid();
    if (Ok) {
      TRange R;
      C->GetXRange(R);
      Ok = RangesOverlap(R, Range);
    }
    if (All && !Ok) return false;
    if (!All && Ok) return true;
  }
  return All;
}

// Judged by the first curve alone, so an empty list says false even while SharedAbscissa holds a
// block. It takes no lock itself; callers that need a stable answer hold it around the call.
bool TCurveDataListBase::HasSharedAbscissa() const {
  return !Curves.Empty() && Curves.Items(0)->Abscissa.Shared;
}

bool TCurveDataListBase::IsComplex() const {
  TGlobalLockGuard Lock;
  return !Curves.Empty() && GetCurve(0)->IsComplex();
}

bool TCurveDataListBase::IsContinuousPhase() const {
  TGlobalLockGuard Lock;
  return !Curves.Empty() && GetCurve(0)->IsContinuousPhase();
}

// On a shared abscissa the first curve answers for all. An empty list is all scalar and, by the
// same rule in IsAllComplex, also all complex.
bool TCurveDataListBase::IsAllScalar() const {
  TGlobalLockGuard Lock;
  if (HasSharedAbscissa()) return !GetCurve(0)->IsComplex();
  for (const TCurveDataGraph* C : Curves)
    if (C->IsComplex()) return false;
  return true;
}

bool TCurveDataListBase::IsAllComplex() const {
  TGlobalLockGuard Lock;
  if (HasSharedAbscissa()) return GetCurve(0)->IsComplex();
  for (const TCurveDataGraph* C : Curves)
    if (!C->IsComplex()) return false;
  return true;
}

int32_t TCurveDataListBase::GetDomainType() const {
  TGlobalLockGuard Lock;
  return Curves.Empty() ? 0 : GetCurve(0)->GetDomainType();
}

int32_t TCurveDataListBase::GetXUnit() const {
  TGlobalLockGuard Lock;
  return Curves.Empty() ? 0 : GetCurve(0)->XUnit;
}

int32_t TCurveDataListBase::GetYUnit() const {
  TGlobalLockGuard Lock;
  return Curves.Empty() ? 0 : GetCurve(0)->YUnit;
}

int32_t TCurveDataListBase::GetPointCount() const {
  TGlobalLockGuard Lock;
  return Curves.Empty() ? 0 : GetCurve(0)->GetPointCount();
}

void TCurveDataListBase::GetDomainLevel(TDataKindRec& DataKind) const {
  TGlobalLockGuard Lock;
  if (HasValidCurve(false))
    GetCurve(0)->GetDataKind(DataKind);
  else
    DataKind = TDataKindRec{0, 0, 0.0};
}

void TCurveDataListBase::GetScalingInfo(TCurveScalingInfoRec& Info) const {
  TGlobalLockGuard Lock;
  // An empty list yields a neutral record here, while GetScaling raises an error in the same case.
  if (Curves.Empty()) {
    Info = TCurveScalingInfoRec{};
    Info.Scaling = TCurveScalingRec{0, 0, 0.0, 0.0, {}, {false, 0.0, 0.0, 0.0}, {false, 0.0, 0.0}};
    return;
  }
  GetCurve(0)->GetScalingInfo(Info);
}

void TCurveDataListBase::GetScaling(TCurveScalingRec& Scaling) const {
  TGlobalLockGuard Lock;
  if (Curves.Empty()) throw EYDSystem(1766);
  Scaling = GetCurve(0)->Scaling;
}

bool TCurveDataListBase::IsLinkedTo(const std::string& Name) const {
  TGlobalLockGuard Lock;
  return !LinkText.empty() && SameTextNoCase(LinkText, Name);
}

double TCurveDataListBase::GetFirstRawX(int32_t Index) const {
  TGlobalLockGuard Lock;
  return Curves.Empty() ? 0.0 : GetCurve(0)->GetRawX(Index);
}

double TCurveDataListBase::GetFirstX(int32_t Index) const {
  TGlobalLockGuard Lock;
  return Curves.Empty() ? 0.0 : GetCurve(0)->GetX(Index);
}

bool TCurveDataListBase::HasProcessWindow(bool ForRange) const {
  TGlobalLockGuard Lock;
  if (Curves.Empty()) return false;
  return GetCurve(0)->HasProcessWindow(ForRange);
}

bool TCurveDataListBase::HasPointsInProcessWindow() const {
  TGlobalLockGuard Lock;
  if (Curves.Empty()) return false;
  return GetCurve(0)->HasPointsInProcessWindow();
}

bool TCurveDataListBase::GetProcessIndexBounds(int32_t& AFirst, int32_t& ALast) const {
  // Set before anything else, so that an empty list returns false with both bounds at 0 and not
  // undefined.
  AFirst = 0;
  ALast = 0;
  TGlobalLockGuard Lock;
  if (Curves.Empty()) return false;
  return GetCurve(0)->GetProcessIndexBounds(AFirst, ALast);
}

// ---------------------------------------------------------------------------
// Changing all curves

void TCurveDataListBase::SetContinuousPhase(bool Flag) {
  TGlobalLockGuard Lock;
  for (int32_t i = 0; i < Curves.Count(); ++i) GetCurve(i)->SetContinuousPhase(Flag);
}

void TCurveDataListBase::SetDomainLevel(const TDataKindRec& DataKind) {
  TGlobalLockGuard Lock;
  for (int32_t i = 0; i < Curves.Count(); ++i) GetCurve(i)->SetDataKind(DataKind);
}

void TCurveDataListBase::SetScaling(const TCurveScalingRec& Scaling) {
  TGlobalLockGuard Lock;
  for (int32_t i = 0; i < Curves.Count(); ++i) GetCurve(i)->Scaling = Scaling;
}

void TCurveDataListBase::TakeScaling(TCurveScalingRec& Scaling) {
  TGlobalLockGuard Lock;
  if (Curves.Empty()) throw EYDSystem(1779);
  // Copied before the loop, because TakeScaling is called on the first curve too. What the curves
  // hand out goes into Discarded, so the caller receives the first curve's scaling only.
  Scaling = GetCurve(0)->Scaling;
  TCurveScalingRec Discarded;
  for (int32_t i = 0; i < Curves.Count(); ++i) GetCurve(i)->TakeScaling(Discarded);
}

void TCurveDataListBase::EndProcessAll() {
  TGlobalLockGuard Lock;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TCurveDataGraph* C = GetCurve(i);
    // Cleared first, so that EndProcess already finds the curve without the abort mark.
    C->Aborted = false;
    C->EndProcess();
  }
}

void TCurveDataListBase::ResetLinkStatus() {
  TGlobalLockGuard Lock;
  for (TCurveDataGraph* C : Curves) {
    // Curves in another status keep both status and LinkName. The list's own LinkText is cleared
    // in any case.
    if (C->Status == cst_System || C->Status == cst_Interfaced) {
      C->Status = cst_None;
      C->LinkName.clear();
    }
  }
  LinkText.clear();
}

// ---------------------------------------------------------------------------
// Ranges

void TCurveDataListBase::GetXRange(TRange& Range) const {
  Range = TRange{};
  TGlobalLockGuard Lock;
  const bool Shared = HasSharedAbscissa();
  bool Have = false;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    TRange R;
    if (!GetCurve(i)->GetProcessRange(R)) continue;
    // The first range found replaces the empty start value and is not merged with it, so the
    // default bounds never enter the minimum and maximum. Ranges 1 to 5 and 3 to 9 give 1 to 9.
    if (!Have) {
      Range = R;
      Have = true;
      // Curves on one abscissa have the same x values, so the first curve that yields a range
      // settles the answer.
      if (Shared) break;
    } else {
      Range.Min = std::min(Range.Min, R.Min);
      Range.Max = std::max(Range.Max, R.Max);
    }
  }
}

bool TCurveDataListBase::GetXRangeForAxis(int32_t ScaleType, TRange& Range) const {
  Range = TRange{};
  TGlobalLockGuard Lock;
  const bool Shared = HasSharedAbscissa();
  bool Have = false;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    const TCurveDataGraph* C = GetCurve(i);
    if (!C->IsValid()) continue;
    TRange R;
    // A curve with no part on this scale (all x <= 0 on a logarithmic (+) axis) adds nothing.
    if (!C->GetXRangeForScale(ScaleType, R)) continue;
    if (!Have) {
      Range = R;
      Have = true;
      if (Shared) break;
    } else {
      RangeIncludeRange(R, Range);
    }
  }
  // Also catches the case where no curve contributed. The caller then gets false and an empty
  // range, never one that the scale cannot show.
  if (IsRangeValidForScale(Range, ScaleType)) return true;
  Range = TRange{};
  return false;
}

bool TCurveDataListBase::GetValueRange(int32_t Quantity, bool Flag, TRange& Range) const {
  Range = TRange{};
  TGlobalLockGuard Lock;
  bool Have = false;
  for (int32_t i = 0; i < Curves.Count(); ++i) {
    const TCurveDataGraph* C = GetCurve(i);
    // Hidden curves are left out, unlike in the x ranges above. There is no early stop for a
    // shared abscissa either, since the values differ from curve to curve.
    if (C->IsHidden() || !C->IsValid()) continue;
    TRange R, XAt;
    C->GetValueRange(Quantity, Flag, R, XAt);
    if (!Have) {
      Range = R;
      Have = true;
    } else {
      RangeIncludeRange(R, Range);
    }
  }
  return Have;
}

// ---------------------------------------------------------------------------
// Per-curve accessors

void TCurveDataListBase::GetItemPoint(int32_t PointIndex, int32_t CurveIndex, TComplex& V) const {
  // This and the following accessors take no lock, and an index out of range raises the error of
  // GetCurve.
  GetCurve(CurveIndex)->GetPoint(PointIndex, V);
}

void TCurveDataListBase::GetItemRawDisplayValue(int32_t Quantity, int32_t PointIndex, int32_t CurveIndex,
                                                bool KeepContinuous, TComplex& V) const {
  GetCurve(CurveIndex)->GetRawDisplayValue(Quantity, PointIndex, KeepContinuous, V);
}

void TCurveDataListBase::GetItemScaledValue(int32_t PointIndex, int32_t CurveIndex, bool KeepPolar,
                                            TComplex& V) const {
  GetCurve(CurveIndex)->GetScaledValue(PointIndex, KeepPolar, V);
}

void TCurveDataListBase::GetItemDisplayValue(int32_t Quantity, int32_t PointIndex, int32_t CurveIndex,
                                             bool KeepContinuous, TComplex& V) const {
  GetCurve(CurveIndex)->GetDisplayValue(Quantity, PointIndex, KeepContinuous, V);
}

double TCurveDataListBase::GetItemScaledMagnitude(int32_t PointIndex, int32_t CurveIndex) const {
  return GetCurve(CurveIndex)->GetScaledMagnitude(PointIndex);
}

double TCurveDataListBase::GetItemMagnitudeAtX(int32_t CurveIndex, double X) const {
  return GetCurve(CurveIndex)->GetMagnitudeAtX(false, X);
}

// ---------------------------------------------------------------------------
// Title, history and texts

void TCurveDataListBase::SetTitleDefault(const std::string& Text) {
  // A trailing line break marks a title set through SetTitle, which adds one where needed. Such a
  // title is not overwritten by a default.
  if (!EndsWithLineBreak(Title)) Title = Text;
}

void TCurveDataListBase::SetTitle(const std::string& Text) { Title = EnsureTrailingLineBreak(Text); }

std::string TCurveDataListBase::GetTitle() const {
  std::string T = Title;
  // Drops the end mark first, so that it is not taken for a break between lines. Only the first
  // remaining break becomes "; ": "A\r\nB\r\n" reads "A; B", while a third line would keep its
  // break.
  if (T.size() >= 2 && T.compare(T.size() - 2, 2, "\r\n") == 0) T.resize(T.size() - 2);
  const size_t p = T.find("\r\n");
  if (p != std::string::npos) T.replace(p, 2, "; ");
  return T;
}

void TCurveDataListBase::GetOriginInfo(TStringVector& Strings) const {
  Strings.push_back("Info of origin");
  Strings.push_back(" ");
  Strings.push_back(" ");
  Strings.push_back("Data stamp = " + DateTimeText(Created));
  // With an owner, the graph's number is shown in place of the list's own Id.
  const int64_t ShownId = Owner != nullptr ? Owner->GraphId() : Id;
  Strings.push_back("ID = " + std::to_string(ShownId));
  if (!OriginInfo.empty()) SplitLines(OriginInfo, Strings);
  if (Owner != nullptr) {
    const std::string Origin = Owner->OriginText();
    // The owner's text may hold written-out separators, which have to become real line breaks
    // before it can be split. OriginInfo above is split as it is.
    if (!Origin.empty()) SplitLines(ExpandLineSeparators(Origin), Strings);
  }
}

std::string TCurveDataListBase::GetOriginInfoText() const {
  TStringVector Lines;
  GetOriginInfo(Lines);
  std::string R;
  for (const std::string& L : Lines) R += L + "\r\n";
  return R;
}

// ---------------------------------------------------------------------------
// Copying and maintenance

void TCurveDataListBase::Assign(const TCurveDataListBase& Source) {
  // LoadFromStream refuses a list that has curves, so this one is emptied first. Source must
  // therefore be another list.
  Clear();
  TQStreamer S = TQStreamer::CreateInMemory();
  Source.SaveToStream(S);
  S.Rewind();
  // Passing false keeps this list's Id, AuxId and LinkText.
  LoadFromStream(S, false);
  ApplySharedSettings();
}

namespace {

// The list fields that Assign takes (not the identity: Id, AuxId, LinkText, Owner).
void takeListFields(const TCurveDataListBase& From, TCurveDataListBase& To) {
  To.Title = From.Title;
  To.History = From.History;
  To.ExtraText = From.ExtraText;
  To.OriginInfo = From.OriginInfo;
  To.Created = From.Created;
  int32_t Kind = 0;
  TStretchShiftRec YScaling;
  bool Periodic = false;
  // The parameter axis travels through the virtual pair, so lists of different derived types can
  // exchange it.
  From.GetParamInfo(Kind, YScaling, Periodic);
  To.SetParamInfo(Kind, YScaling, Periodic);
}

}  // namespace

void TCurveDataListBase::TakeContents(TCurveDataListBase& Source) {
  if (&Source == this) return;
  TGlobalLockGuard Lock;
  // With Former as the third place the two sets of curves change sides, and no curve is destroyed
  // under the lock.
  TObjList<TCurveDataGraph> Former = std::move(Curves);
  Curves = std::move(Source.Curves);
  Source.Curves = std::move(Former);
  // The curves on a shared abscissa point at the block itself, which moves along.
  std::swap(SharedAbscissa, Source.SharedAbscissa);
  for (TCurveDataGraph* C : Curves) C->Owner = Owner;
  for (TCurveDataGraph* C : Source.Curves) C->Owner = Source.Owner;
  // The texts and the parameter axis go one way only: Source keeps its own, although it now holds
  // this list's former curves.
  takeListFields(Source, *this);
  // Both lists have different curves now, so each has to bring what it derives from them up to
  // date.
  ContentsTaken();
  Source.ContentsTaken();
}

bool TCurveDataListBase::AssignInSlices(const TCurveDataListBase& Source) {
  Clear();
  // Remembers which curves the copy started with. The addresses are compared with Source's present
  // ones before they are followed, as a curve may be gone by then.
  std::vector<const TCurveDataGraph*> Taken;
  const double* SourceBlock = nullptr;
  {
    TGlobalLockGuard Lock;
    takeListFields(Source, *this);
    SourceBlock = Source.SharedAbscissa.Data;
    if (Source.SharedAbscissa.Count > 0) {
      AllocSharedAbscissa(Source.SharedAbscissa.Count);
      // Copied in the same locked step that notes the block's address, so the x values and the
      // list of curves belong to one state of Source.
      std::copy(SourceBlock, SourceBlock + Source.SharedAbscissa.Count, SharedAbscissa.Data);
    }
    for (const TCurveDataGraph* C : Source.Curves) Taken.push_back(C);
  }
  for (size_t i = 0; i < Taken.size(); ++i) {
    PollAbort();
    // As Assign reads each curve: through its stored block. Only the writing
    // of it reads the source and needs the lock; the new curve's blocks are
    // made and filled after it.
    TQStreamer S = TQStreamer::CreateInMemory();
    {
      TGlobalLockGuard Lock;
      // The number of curves, the curve at this position and the block must all be those noted at
      // the start. The test compares addresses, not values. On a mismatch the curves copied so far
      // stay in this list.
      if (static_cast<size_t>(Source.GetCount()) != Taken.size() ||
          Source.Curves[static_cast<int32_t>(i)] != Taken[i] || Source.SharedAbscissa.Data != SourceBlock)
        return false;
      Taken[i]->SaveToStream(S);
    }
    S.Rewind();
    // The curve stays outside the list until it has loaded completely, so a failed load destroys
    // it and adds nothing.
    auto C = std::make_unique<TCurveDataGraph>(Owner);
    C->LoadFromStream(S, false);
    TGlobalLockGuard Lock;
    Curves.Add(std::move(C));
  }
  // The loaded curves are only marked as shared. This links them to the copy of the block made
  // above, after checking that their counts fit it.
  ApplySharedSettings();
  ContentsTaken();
  return true;
}

// Orders the x values and applies each exchange to all curves' values, so every point keeps its x.
// All curves must therefore be real or all complex, as the first one is.
void TCurveDataListBase::SortSharedAbscissa() {
  if (Curves.Empty()) return;
  const bool Complex = GetCurve(0)->IsComplex();
  const int32_t Code = Complex ? 1910 : 1877;
  // The descriptors are gathered and checked in full before sorting starts, so a curve of the
  // other kind raises the error while no value has moved yet.
  std::vector<TCurveArrayRec*> Arrays;
  Arrays.reserve(static_cast<size_t>(Curves.Count()));
  for (TCurveDataGraph* C : Curves) {
    // Elements of another width would be exchanged past the end of their block.
    if (C->IsComplex() != Complex) throw EYDSystem(Code);
    Arrays.push_back(&C->Values);
  }
  if (Complex)
    SortSharedAbscissaComplex(SharedAbscissa, Arrays);
  else
    SortSharedAbscissaReal(SharedAbscissa, Arrays);
}

}  // namespace kelo
