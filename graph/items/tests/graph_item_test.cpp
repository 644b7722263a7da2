/*
 * Exercises the selection and pending state of graph items through a minimal subclass that counts
 * SetActive calls. MakeList builds owned lists from pairs of selected flag and pending state, and
 * the list functions are then run on them. The counters show whether a function reached an item
 * through the virtual call, which the selected flag alone cannot tell.
 */
#include "graph/items/graph_item.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kelo;

namespace {

class TestItem : public TGraphItemBase {
 public:
  TestItem() : TGraphItemBase(gik_Marker, nullptr) {}
  void SaveToStream(TQStreamer&) const override {}
  void LoadFromStream(TQStreamer&) override {}
  std::unique_ptr<TGraphItemBase> Clone() const override { return std::make_unique<TestItem>(); }
  uint8_t GetGraphKinds() const override { return gkSet_CurveGraphs; }
  // The base call keeps Selected() truthful, and the counter sits on top of it.
  void SetActive(bool Flag) override {
    TGraphItemBase::SetActive(Flag);
    ++SetActiveCalls;
  }
  int SetActiveCalls = 0;
};

struct ItemState {
  bool Selected;
  int32_t Pending;
};

TObjList<TestItem> MakeList(std::initializer_list<ItemState> States) {
  TObjList<TestItem> L;
  for (const ItemState& s : States) {
    auto* it = L.AddNew<TestItem>();
    if (s.Selected) it->SetActive(true);
    it->PendingState = s.Pending;
    // Selecting an item during setup already counted as a call, so the counter restarts here and
    // tests see only what the function under test did.
    it->SetActiveCalls = 0;
  }
  return L;
}

}  // namespace

TEST(GraphItemBase, CreationAndBaseAnswers) {
  TestItem it;
  EXPECT_EQ(it.Kind(), gik_Marker);
  EXPECT_EQ(it.Owner(), nullptr);
  EXPECT_FALSE(it.Selected());
  EXPECT_EQ(it.PendingState, 0);
  EXPECT_FALSE(it.HitTest(TPoint{1, 1}));
  // The string starts non-empty so that the clearing done by the base class is visible.
  std::string t = "x";
  it.GetText(t);
  EXPECT_EQ(t, "");
  EXPECT_EQ(it.GetTypeCode(), 0);
}

TEST(GraphItemBase, ActiveMeansSelectedOrPendingSelect) {
  TestItem it;
  it.PendingState = 1;
  EXPECT_TRUE(it.IsActive());  // pending select, not selected
  it.PendingState = -1;
  EXPECT_FALSE(it.IsActive());
  it.SetActive(true);
  EXPECT_TRUE(it.IsActive());  // selected with a pending deselect still counts
}

TEST(GraphItemBase, CommitDeselections) {
  // Only pending deselects go; every pending state is cleared, a pending select does not select.
  auto L = MakeList({{true, -1}, {true, 0}, {false, 1}, {true, 1}});
  EXPECT_TRUE(CommitDeselections(L, false));
  EXPECT_FALSE(L[0]->Selected());
  EXPECT_TRUE(L[1]->Selected());
  EXPECT_FALSE(L[2]->Selected());
  EXPECT_TRUE(L[3]->Selected());
  for (int i = 0; i < L.Count(); ++i) EXPECT_EQ(L[i]->PendingState, 0) << i;
  // Items without a pending deselect must not receive SetActive at all, not even with an unchanged
  // value.
  EXPECT_EQ(L[1]->SetActiveCalls + L[2]->SetActiveCalls + L[3]->SetActiveCalls, 0);

  // Nothing pending: false, nothing touched.
  auto Quiet = MakeList({{true, 0}, {false, 1}});
  EXPECT_FALSE(CommitDeselections(Quiet, false));
  EXPECT_TRUE(Quiet[0]->Selected());

  // All: every item is deselected (through SetActive, so subclasses see it).
  auto Every = MakeList({{true, 0}, {false, 1}});
  EXPECT_TRUE(CommitDeselections(Every, true));
  EXPECT_FALSE(Every[0]->Selected());
  EXPECT_EQ(Every[0]->SetActiveCalls, 1);
  // This item was never selected, yet All still calls SetActive(false) on it, and it would count
  // towards the true result.
  EXPECT_EQ(Every[1]->SetActiveCalls, 1);
  EXPECT_EQ(Every[1]->PendingState, 0);

  TObjList<TestItem> Empty;
  // With no items there is nothing to deselect, so even All answers false.
  EXPECT_FALSE(CommitDeselections(Empty, true));
}

TEST(GraphItemBase, ActivateAllInList) {
  auto L = MakeList({{false, 0}, {true, -1}});
  ActivateAllInList(L);
  EXPECT_TRUE(L[0]->Selected());
  EXPECT_TRUE(L[1]->Selected());
  // Activation leaves the pending deselect standing, so a later commit would deselect this item
  // again.
  EXPECT_EQ(L[1]->PendingState, -1);
}
