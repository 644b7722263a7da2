/*
 * Holds the identity of a style and copies styles by writing one to a memory stream and reading it
 * into another, so the streaming methods of each kind decide what a copy contains. An inheriting
 * style keeps a snapshot of its ancestor; InheritFrom merges what has changed since that snapshot
 * and then renews it. FCopyMode is set on both styles during a content-only copy and makes the
 * base block empty, which leaves the identity of the target alone.
 */
#include "graph/style/graph_style_base.h"

#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"

namespace kelo {

TGraphStyle_Base::TGraphStyle_Base(TGraphStyleTypes StyleKind, std::string AName)
    : TGraphItemBase(gik_Style, nullptr), Stamp(NextUniqueId()), Name(std::move(AName)), FStyleKind(StyleKind) {}

TGraphStyle_Base::~TGraphStyle_Base() = default;

void TGraphStyle_Base::MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) {
  (void)Old;
  if (Partial) return;
  Name = New.Name;
  AncestorPath = New.AncestorPath;
  AncestorName = New.AncestorName;
  // Name is already the new one here, so no rename is left pending.
  PreviousName = Name;
  AppliedName = Name;
}

bool TGraphStyle_Base::IsSameAs(const TGraphStyle_Base& Other) const { return FStyleKind == Other.FStyleKind; }

void TGraphStyle_Base::SetAncestorSnapshot(const TGraphStyle_Base* Style) {
  if (Style == nullptr) {
    ClearAncestor();
    return;
  }
  // Copied before the old snapshot goes: Style may be that snapshot.
  std::unique_ptr<TGraphStyle_Base> Snap = CreateEmpty();
  CopyFrom(*Snap, *Style, false);
  FSnapshot = std::move(Snap);
}

void TGraphStyle_Base::UpdateAncestorSnapshot(const TGraphStyle_Base* Style) {
  if (Style == nullptr)
    ClearAncestor();
  else if (FSnapshot == nullptr)
    SetAncestorSnapshot(Style);
  else
    CopyFrom(*FSnapshot, *Style, false);
}

void TGraphStyle_Base::InheritFrom(const TGraphStyle_Base& Ancestor) {
  if (Ancestor.FStyleKind != FStyleKind) {
    ClearAncestor();
    return;
  }
  // The merge needs the ancestor's old content, so the snapshot may be renewed only after it.
  if (HasAncestor())
    MergeFromAncestor(Ancestor, *FSnapshot, true);
  else
    CopyFrom(*this, Ancestor, true);
  UpdateAncestorSnapshot(&Ancestor);
  // HasAncestor asks for both name and snapshot; without the name the next call would copy
  // everything again and lose the style's own changes.
  AncestorName = Ancestor.Name;
}

void TGraphStyle_Base::NewStamp() { Stamp = NextUniqueId(); }

void TGraphStyle_Base::ClearAncestor() {
  AncestorName.clear();
  FSnapshot.reset();
}

TGraphStyle_Base::TIdentity TGraphStyle_Base::GetIdentity() const {
  return TIdentity{Stamp, Name, AncestorPath, AncestorName, AppliedName, PreviousName};
}

void TGraphStyle_Base::SetIdentity(const TIdentity& Id) {
  Stamp = Id.Stamp;
  Name = Id.Name;
  AncestorPath = Id.AncestorPath;
  AncestorName = Id.AncestorName;
  AppliedName = Id.AppliedName;
  PreviousName = Id.PreviousName;
}

void TGraphStyle_Base::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(StyleBaseBlockVersion);
  if (!FCopyMode) {
    S.WriteStamp(Stamp);
    S.WriteInteger(FStyleKind);
    S.WriteReserved(4);
    S.WriteString(Name);
    S.WriteString(AncestorName);
    S.WriteString(PreviousName);
    S.WriteString(AncestorPath);
    S.WriteString(AppliedName);
  }
  S.WriteBlockEnd();
}

void TGraphStyle_Base::LoadFromStream(TQStreamer& S) {
  const int32_t v = S.ReadBlockBegin(StyleBaseBlockVersion);
  if (!FCopyMode) {
    // The stamp is overwritten before the kind is checked, which is why the readers of the kinds
    // restore the identity on an error.
    S.ReadStamp(Stamp);
    int32_t Kind = FStyleKind;
    S.ReadInteger(Kind);
    // The kind's own block follows: another kind's would be misread.
    if (Kind != FStyleKind) RaiseStreamReadError();
    S.SkipReserved(4);
    S.ReadString(Name);
    S.ReadString(AncestorName);
    S.ReadString(PreviousName);
    S.ReadString(AncestorPath);
    S.ReadString(AppliedName, 2);
  }
  S.ReadBlockEnd();
  // Version 1 has no applied name, so the style's own name stands in.
  if (!FCopyMode && v == 1) AppliedName = Name;
}

void TGraphStyle_Base::CopyFrom(TGraphStyle_Base& Dst, const TGraphStyle_Base& Src, bool ContentOnly) {
  // One kind's content read as another's would be garbage.
  if (Dst.FStyleKind != Src.FStyleKind) RaiseStreamReadError();
  // Clears both flags even when reading throws; a flag left on would make the next ordinary save
  // write an empty base block. The flag is mutable because the source is const.
  struct CopyModeGuard {
    TGraphStyle_Base& D;
    const TGraphStyle_Base& S;
    CopyModeGuard(TGraphStyle_Base& d, const TGraphStyle_Base& s, bool On) : D(d), S(s) {
      D.FCopyMode = On;
      S.FCopyMode = On;
    }
    ~CopyModeGuard() {
      D.FCopyMode = false;
      S.FCopyMode = false;
    }
  } Guard(Dst, Src, ContentOnly);
  TQStreamer Streamer = TQStreamer::CreateInMemory();
  Streamer.WriteBlockBegin(1);
  Src.SaveToStream(Streamer);
  Streamer.WriteBlockEnd();
  Streamer.Rewind();
  Streamer.ReadBlockBegin(1);
  Dst.LoadFromStream(Streamer);
  Streamer.ReadBlockEnd();
}

}  // namespace kelo
