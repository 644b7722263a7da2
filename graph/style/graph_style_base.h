#pragma once
// TGraphStyle_Base: a named, reusable set of settings of one kind (layout,
// picture, annotation, editor) with its identity, copying through the stream,
// and the ancestor machinery by which a style follows the changes of the
// style it inherits from.
#include <cstdint>
#include <memory>
#include <string>

#include "graph/items/graph_item.h"

namespace kelo {

enum TGraphStyleTypes : int32_t {
  gst_Layout = 0,
  gst_Picture = 1,
  gst_Annot = 2,
  gst_Editor = 3,
  gst_Settings = 4  // a group name only; no style has this kind
};

constexpr int32_t StyleBaseBlockVersion = 2;

class TGraphStyle_Base : public TGraphItemBase {
 public:
  // Item kind 4 and no graph; a fresh stamp.
  TGraphStyle_Base(TGraphStyleTypes StyleKind, std::string Name);
  ~TGraphStyle_Base() override;

  // ---- identity (streamed with the base block) ----
  uint64_t Stamp = 0;
  std::string Name;
  std::string AncestorPath;  // display text of the ancestor chain (manager dialog)
  std::string AncestorName;  // empty: inherits from nothing
  std::string AppliedName;   // the name under which the style was last applied
  std::string PreviousName;  // the name before a rename was processed
  int32_t TreePlaced = 0;    // transient mark of the manager dialog; never streamed

  TGraphStyleTypes StyleKind() const { return FStyleKind; }
  const TGraphStyle_Base* AncestorSnapshot() const { return FSnapshot.get(); }
  // True only while the style is written or read for a content-only copy.
  bool CopyMode() const { return FCopyMode; }

  // ---- style operations ----
  // Each kind resets its content; the base has none.
  virtual void Reset() {}
  // Takes over the changes of the ancestor (New: its content now, Old: its
  // content at the last merge). Without Partial the names follow New as well.
  virtual void MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial);
  // The base compares the kinds; the layout style all its settings.
  virtual bool IsSameAs(const TGraphStyle_Base& Other) const;
  // Replaces the snapshot by a full copy of Style; none clears the ancestor link.
  virtual void SetAncestorSnapshot(const TGraphStyle_Base* Style);
  // Lets the style follow the rename of another style (editor styles follow layouts).
  virtual void FollowRename(const TGraphStyle_Base& Style) { (void)Style; }
  // A new, unnamed style of the same class, in its reset state.
  virtual std::unique_ptr<TGraphStyle_Base> CreateEmpty() const = 0;

  void UpdateAncestorSnapshot(const TGraphStyle_Base* Style);
  // Merges with the ancestor's changes (or copies its whole content the first
  // time) and remembers the ancestor; an ancestor of another kind clears the link.
  void InheritFrom(const TGraphStyle_Base& Ancestor);
  void NewStamp();
  bool HasAncestor() const { return !AncestorName.empty() && FSnapshot != nullptr; }
  void ClearAncestor();
  void MarkPreviousName() { PreviousName = Name; }
  void MarkAppliedName() { AppliedName = Name; }

  // ---- graph-item operations ----
  // The base block (empty in copy mode); each kind appends its own block.
  void SaveToStream(TQStreamer& Streamer) const override;
  // Reads the base block; a block of another style kind is the file-reading error.
  void LoadFromStream(TQStreamer& Streamer) override;
  std::unique_ptr<TGraphItemBase> Clone() const override { return nullptr; }
  uint8_t GetGraphKinds() const override { return FStyleKind == gst_Layout ? gkSet_AllButBalloon : 0; }

  // Copies Src into Dst through an in-memory stream. With ContentOnly Dst
  // keeps its identity, otherwise it becomes Src's twin (stamp included).
  static void CopyFrom(TGraphStyle_Base& Dst, const TGraphStyle_Base& Src, bool ContentOnly);

 protected:
  // The streamed identity, kept by the kinds' readers so that a damaged stream
  // leaves the style as it was.
  struct TIdentity {
    uint64_t Stamp;
    std::string Name, AncestorPath, AncestorName, AppliedName, PreviousName;
  };
  TIdentity GetIdentity() const;
  void SetIdentity(const TIdentity& Id);

 private:
  TGraphStyleTypes FStyleKind;
  std::unique_ptr<TGraphStyle_Base> FSnapshot;
  mutable bool FCopyMode = false;
};

// The same as a free function, for code written over any style class.
inline void CopyFrom(TGraphStyle_Base& Dst, const TGraphStyle_Base& Src, bool ContentOnly) {
  TGraphStyle_Base::CopyFrom(Dst, Src, ContentOnly);
}

}  // namespace kelo
