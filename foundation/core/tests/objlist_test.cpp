/*
 * Checks who owns the objects in TObjList and when they are freed. Tracked objects write their
 * number to a log on destruction, so the log shows which objects died and in which order, and an
 * empty log proves that none did. Clearing, freeing calls and move assignment must add to the log;
 * taking an object out or reordering must not. The last tests cover the number objects and the
 * memory layout of triangle records.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "foundation/core/global.h"
#include "foundation/core/numobj.h"
#include "foundation/core/objlist.h"

using namespace kelo;

namespace {
// Records its destruction in a shared log.
struct Tracked : TNumberClass {
  Tracked(int32_t n, std::vector<int32_t>* log) : TNumberClass(n), Log(log) {}
  ~Tracked() override { Log->push_back(Number); }
  // Not owned. The log must outlive the objects, which is why the tests declare it before the
  // list: locals are destroyed in reverse order.
  std::vector<int32_t>* Log;
};

// Numbers the objects 0 to n - 1, so that a logged number is also the index the object was added
// at.
void fill(TObjList<TNumberClass>& list, std::vector<int32_t>& log, int n) {
  for (int i = 0; i < n; ++i) list.Add(std::make_unique<Tracked>(i, &log));
}
}  // namespace

TEST(ObjList, DestroyAndClearFreeEachObjectOnceInOrder) {
  std::vector<int32_t> log;
  {
    TObjList<TNumberClass> list;
    fill(list, log, 3);
    EXPECT_EQ(list.Count(), 3);
  }
  EXPECT_EQ(log, (std::vector<int32_t>{0, 1, 2}));

  log.clear();
  TObjList<TNumberClass> list;
  fill(list, log, 4);
  list.Clear();
  EXPECT_EQ(log, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(list.Count(), 0);
  // Clear gives the storage back too; it does not just set the count to zero.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(ObjList, FreeAndDeleteAndRemove) {
  std::vector<int32_t> log;
  TObjList<TNumberClass> list;
  fill(list, log, 3);
  // An index out of range is ignored here, whereas Delete with a bad index raises EListError.
  list.FreeAndDelete(-1);
  list.FreeAndDelete(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(log.empty());

  list.FreeAndDelete(1);
  EXPECT_EQ(log, (std::vector<int32_t>{1}));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1]->Number, 2);

  // Lives on the stack, so the list must recognise it as foreign and leave it alone; deleting it
  // would be undefined behaviour.
  TNumberClass stranger(99);
  list.FreeAndRemove(&stranger);
  list.FreeAndRemove(nullptr);
  EXPECT_EQ(list.Count(), 2);
  list.FreeAndRemove(list[0]);
  EXPECT_EQ(log, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(list.Count(), 1);
}

TEST(ObjList, PlainOperationsHandOwnershipOver) {
  std::vector<int32_t> log;
  TObjList<TNumberClass> list;
  fill(list, log, 4);
  // The numbers 0 1 2 3 become 3 1 2 0. Move then takes the 3 out and puts it back at index 2.
  list.Exchange(0, 3);
  EXPECT_EQ(list.First()->Number, 3);
  EXPECT_EQ(list.Last()->Number, 0);
  list.Move(0, 2);  // 1 2 3 0
  EXPECT_EQ(list[2]->Number, 3);
  EXPECT_EQ(list.IndexOf(list[1]), 1);

  // Delete hands the object to the caller instead of freeing it, leaving 2 3 0. Extract does the
  // same by pointer and leaves 3 0.
  std::unique_ptr<TNumberClass> taken = list.Delete(0);
  EXPECT_EQ(taken->Number, 1);
  EXPECT_TRUE(log.empty());
  auto extracted = list.Extract(list[0]);
  EXPECT_EQ(extracted->Number, 2);
  // The object now belongs to taken and is no longer in the list, so Extract returns null and a
  // second owner cannot arise.
  EXPECT_EQ(list.Extract(taken.get()), nullptr);
  list.Insert(0, std::move(taken));
  list.Insert(list.Count(), std::move(extracted));
  ASSERT_EQ(list.Count(), 4);
  std::vector<int32_t> order;
  for (TNumberClass* item : list) order.push_back(item->Number);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_TRUE(log.empty());
}

TEST(ObjList, IndexErrorsRaiseNotCrash) {
  TObjList<TNumberClass> list;
  list.AddNew<TZahl>(1, 2.5);
  EXPECT_THROW(list.Items(1), EListError);
  EXPECT_THROW(list.Items(-1), EListError);
  EXPECT_THROW(list.Delete(5), EListError);
  EXPECT_THROW(list.Exchange(0, 1), EListError);
  // Insert accepts an index equal to the count, which appends. With one object in the list, 2 is
  // the first invalid index.
  EXPECT_THROW(list.Insert(2, std::make_unique<TNumberClass>(0)), EListError);
  try {
    list.Items(7);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (7)");
  }
  TObjList<TNumberClass> empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ObjList, MoveAssignmentFreesOldObjects) {
  std::vector<int32_t> log;
  TObjList<TNumberClass> a, b;
  fill(a, log, 2);
  b.Add(std::make_unique<Tracked>(7, &log));
  a = std::move(b);
  // 7 is missing from the log because that object changed its owner without being destroyed.
  EXPECT_EQ(log, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(a.Count(), 1);
}

TEST(NumberObjects, FieldsAndIdentifiers) {
  TObjList<TNumberClass> list;
  auto* z = list.AddNew<TZahl>(3, 1.25);
  auto* c = list.AddNew<TComplexObj>(4, 1.0, -2.0);
  const TTriVectors tri{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  auto* t = list.AddNew<TTriObj>(-1, tri);
  EXPECT_EQ(z->Number, 3);
  EXPECT_EQ(z->Value, 1.25);
  EXPECT_EQ(c->Re, 1.0);
  EXPECT_EQ(c->Im, -2.0);
  EXPECT_EQ(t->Tri[2], (T3Vector{7, 8, 9}));

  const uint64_t before = NextUniqueId();
  TELIDObj fresh(1, 0);
  // An ID of 0 asks for the next unique number, one above the number just drawn. Any other value,
  // like 5 below, is kept.
  EXPECT_EQ(fresh.ID, before + 1);
  TELIDObj kept(2, 5);
  EXPECT_EQ(kept.ID, 5u);
}

namespace kelo {
namespace {

// Triangle records keep the stored layout of meshes: four int32, kind last.
TEST(MeshVectors, TriangleRecordsHoldThreeIndicesAndAKind) {
  TTriIndexVector t(2);
  EXPECT_EQ(t[1], (TTriIndexRec{0, 0, 0, 0}));
  t[0] = {3, 1, 2, 5};
  const TTriIndexVector copy = t;
  t[0].Kind = 0;
  EXPECT_EQ(copy[0].V0, 3);
  EXPECT_EQ(copy[0].V2, 2);
  EXPECT_EQ(copy[0].Kind, 5);
  // The kind follows three indices of four bytes, hence offset 12.
  EXPECT_EQ(offsetof(TTriIndexRec, Kind), 12u);
}

}  // namespace
}  // namespace kelo
