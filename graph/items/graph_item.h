#pragma once
// TGraphItemBase: the common base of everything that can be placed on, selected
// on, copied between and stored with graphs (markers, annotations, styles).
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/core/objlist.h"
#include "foundation/core/types.h"

namespace kelo {

class TQGraph_Base;
class TQStreamer;

// Item kinds.
constexpr int32_t gik_Marker = 2;
constexpr int32_t gik_Annot = 3;
constexpr int32_t gik_Style = 4;

// Bits of GetGraphKinds: bit k for graph kind k.
constexpr uint8_t gkSet_CurveGraphs = 3;    // Cartesian and polar
constexpr uint8_t gkSet_Contour = 4;
constexpr uint8_t gkSet_AllButBalloon = 7;  // Cartesian, polar and contour

class TGraphItemBase {
 public:
  // Selected false, no pending state.
  TGraphItemBase(int32_t Kind, TQGraph_Base* Owner) : FKind(Kind), FOwner(Owner) {}
  virtual ~TGraphItemBase() = default;
  TGraphItemBase(const TGraphItemBase&) = delete;
  TGraphItemBase& operator=(const TGraphItemBase&) = delete;

  int32_t Kind() const { return FKind; }
  TQGraph_Base* Owner() const { return FOwner; }
  void SetOwner(TQGraph_Base* Owner) { FOwner = Owner; }
  bool Selected() const { return FSelected; }
  // -1 pending deselect, 0 none, 1 pending select.
  int32_t PendingState = 0;

  // Selected, or a select is pending.
  virtual bool IsActive() const { return FSelected || PendingState == 1; }
  virtual void SetActive(bool Flag) { FSelected = Flag; }
  // Each item writes and reads its own version block.
  virtual void SaveToStream(TQStreamer& Streamer) const = 0;
  virtual void LoadFromStream(TQStreamer& Streamer) = 0;
  // Called by the owner after loading and by the clipboard after pasting.
  virtual void UpdateView() {}
  // A new copy of the item; null where an item kind has no copies (styles).
  virtual std::unique_ptr<TGraphItemBase> Clone() const = 0;
  // The graph kinds the item may live in, bit k for kind k.
  virtual uint8_t GetGraphKinds() const = 0;
  // Whether the item lies under Point (owner coordinates).
  virtual bool HitTest(const TPoint& Point) const {
    (void)Point;
    return false;
  }
  // The item's text (marker read-out, annotation text).
  virtual void GetText(std::string& Text) const { Text.clear(); }
  // Markers answer their stream type code.
  virtual int32_t GetTypeCode() const { return 0; }

 private:
  int32_t FKind;
  TQGraph_Base* FOwner;
  bool FSelected = false;
};

// SetActive(true) on every item of List.
template <class T>
void ActivateAllInList(const TObjList<T>& List) {
  for (int32_t i = 0; i < List.Count(); ++i) static_cast<TGraphItemBase*>(List[i])->SetActive(true);
}

// For every item, in order: with All or a pending deselect, SetActive(false);
// then the pending state is cleared (a pending select does not select).
// Answers whether any item was deselected.
template <class T>
bool CommitDeselections(const TObjList<T>& List, bool All) {
  bool Any = false;
  for (int32_t i = 0; i < List.Count(); ++i) {
    TGraphItemBase* Item = List[i];
    if (All || Item->PendingState == -1) {
      Item->SetActive(false);
      Any = true;
    }
    Item->PendingState = 0;
  }
  return Any;
}

}  // namespace kelo
