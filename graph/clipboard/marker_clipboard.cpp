// Copy, cut and paste of a marker graph's items through the graph-items clipboard.
#include <algorithm>
#include <cstdio>

#include "foundation/ui/procs.h"
#include "graph/annot/graph_annot.h"
#include "graph/clipboard/graph_items_clipboard.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/style_manager.h"

namespace kelo {

// Copies the active markers and annotations to the clipboard and, with Cut set, then deletes them
// from the graph. Kinds is a bit mask: 1 takes markers, 2 annotations, 3 both. With nothing active
// it returns early, so the clipboard keeps its contents and the graph is not marked modified.
void TQGraph_Marker::copyItems(int32_t Kinds, bool Cut) {
  TGraphItemsClipboardList list(this);
  std::vector<TGraphItemBase*> removed;
  auto collect = [&](auto& Items) {
    for (TGraphItemBase* it : Items)
      if (it->IsActive()) {
        list.Add(it);
        if (Cut) removed.push_back(it);
      }
  };
  if ((Kinds & 1) != 0) collect(Markers);
  if ((Kinds & 2) != 0) collect(Annotations);
  if (list.Count() == 0) return;
  list.CopyToClipboard();
  list.FreeItems();  // the graph's items stay the graph's
  if (!Cut) return;
  // Removal waits until the items are on the clipboard, and runs over a separate vector because
  // removing inside collect would disturb the container being walked.
  for (TGraphItemBase* it : removed) {
    if (it->Kind() == gik_Marker)
      Markers.FreeAndRemove(static_cast<TGraphMarkerLine*>(it));
    else
      Annotations.FreeAndRemove(static_cast<TGraphAnnot*>(it));
  }
  SetModified();
}

void TQGraph_Marker::CopySelectedItems(bool Cut) {
  if (CountSelectedMarkers() > 0 || CountSelectedAnnotations() > 0) copyItems(3, Cut);
  UpdateMarkerReadout();
  update();
}

void TQGraph_Marker::CopySelectedMarkers(bool Cut) {
  if (CountSelectedMarkers() <= 0) return;
  copyItems(1, Cut);
  if (!Cut) return;
  UpdateMarkerReadout();
  update();
}

void TQGraph_Marker::CopySelectedAnnotations(bool Cut) {
  if (CountSelectedAnnotations() <= 0) return;
  copyItems(2, Cut);
  update();
}

// Returns true when the paste was dealt with, which includes a shown error message and a refused
// layout question; false means the clipboard held nothing this graph could use.
bool TQGraph_Marker::PasteFromClipboard() {
  TGraphItemsClipboardList list(this);
  try {
    if (!list.PasteFromClipboard()) return false;
  } catch (const std::exception& E) {
    // Another program's data under our format: nothing is pasted.
    ShowErrorMessage(E.what());
    return true;
  }
  bool pasted = false;
  const TGraphStyle_Layout* layout = nullptr;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TGraphItemBase* it = list.Item(i);
    // GetGraphKinds holds one bit per graph kind: a graph of kind 2 needs bit 2, value 4, to be
    // set. Layouts must pass this test as well.
    if (it == nullptr || ((it->GetGraphKinds() >> GetGraphKind()) & 1) == 0) continue;
    if (it->Kind() == gik_Marker) {
      // Take empties the slot but keeps it in the list, so the index i stays right for the items
      // that follow.
      std::unique_ptr<TGraphItemBase> taken = list.Take(i);
      taken->SetActive(true);
      Markers.Add(std::unique_ptr<TGraphMarkerLine>(static_cast<TGraphMarkerLine*>(taken.release())));
      HideMarkers = false;
      pasted = true;
    } else if (it->Kind() == gik_Annot) {
      std::unique_ptr<TGraphItemBase> taken = list.Take(i);
      taken->SetActive(true);
      Annotations.Add(std::unique_ptr<TGraphAnnot>(static_cast<TGraphAnnot*>(taken.release())));
      HideAnnots = false;
      pasted = true;
    } else if (layout == nullptr) {
      // The first layout wins. It stays in list, so list must outlive the question and the
      // CopyFrom below.
      layout = dynamic_cast<const TGraphStyle_Layout*>(it);
    }
  }
  if (pasted) {
    // Selected annotations first, as the mouse keeps them.
    std::vector<std::unique_ptr<TGraphAnnot>> order;
    while (!Annotations.Empty()) order.push_back(Annotations.Extract(Annotations[0]));
    // The partition is stable, so the order within the selected and within the unselected
    // annotations is kept.
    std::stable_partition(order.begin(), order.end(), [](const auto& a) { return a->Selected(); });
    for (auto& a : order) Annotations.Add(std::move(a));
    RebuildBuffer();
    SetModified();
    return true;
  }
  if (layout == nullptr) return false;
  std::string question;
  if (const TStyleManager* manager = GlobalStyleManager(); manager == nullptr)
    question = "The clipboard contains a graph-layout.\r\nDo you want to assign the layout to this graph ?";
  else if (manager->IsUnchanged(*layout))
    question = "The clipboard contains a graph-layout-style \"" + layout->Name +
               "\".\r\nDo you want to assign the style to this graph ?";
  else
    question = "The clipboard contains a graph-layout based on style \"" + layout->Name +
               "\".\r\nDo you want to assign the layout to this graph ?";
  if (ConfirmOkCancel(question)) {
    TGraphStyle_Base::CopyFrom(Layout(), *layout, false);
    Layout().NewStamp();
    Changed();
  }
  return true;
}

}  // namespace kelo
