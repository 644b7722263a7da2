#include "platform/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelo::platform {
namespace {

// A component with data of its own that streams its owned components as children.
class TItem : public TComponent {
 public:
  using TComponent::TComponent;
  std::string ClassName() const override { return "TItem"; }
  void GetChildren(const std::function<void(TComponent*)>& Proc) const override {
    for (int32_t i = 0; i < ComponentCount(); ++i) Proc(Component(i));
  }
  void WriteData(TComponentWriter& W) const override {
    W.WriteInteger(Value);
    W.WriteString(Text);
  }
  void ReadData(TComponentReader& R) override {
    Value = R.ReadInteger();
    Text = R.ReadString();
  }
  int64_t Value = 0;
  std::string Text;
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterComponentClass("TItem", [] { return std::make_unique<TItem>(); }); }
  void TearDown() override { UnregisterComponentClass("TItem"); }
};

std::unique_ptr<TItem> Tree() {
  auto root = std::make_unique<TItem>();
  root->SetName("Root");
  root->Value = -7;
  for (int i = 0; i < 3; ++i) {
    auto* c = new TItem(root.get());
    c->SetName("Child" + std::to_string(i));
    c->Value = int64_t{1} << (20 * i);
    c->Text = std::string(static_cast<size_t>(i), 'x') + "\xC3\xA4";
  }
  (new TItem(static_cast<TItem*>(root->Component(1))))->SetName("Grandchild");
  return root;
}

TEST_F(ComponentTest, OwnershipNamesAndFreeing) {
  auto root = Tree();
  ASSERT_EQ(root->ComponentCount(), 3);
  EXPECT_EQ(root->Component(3), nullptr);
  EXPECT_EQ(root->Component(-1), nullptr);
  // A name another owned component carries is refused, ignoring case; "" never.
  EXPECT_THROW(root->Component(0)->SetName("child1"), EComponentError);
  EXPECT_EQ(root->Component(0)->Name(), "Child0");
  root->Component(0)->SetName("");
  root->Component(2)->SetName("");
  // Moving a component to another owner removes it from the old one.
  TItem other;
  TComponent* moved = root->Component(0);
  other.InsertComponent(moved);
  EXPECT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(moved->Owner(), &other);
  // Freeing an owned component takes it out of its owner's list.
  delete root->Component(0);
  EXPECT_EQ(root->ComponentCount(), 1);
}

TEST_F(ComponentTest, StreamRoundTripAndClassRegistry) {
  const auto root = Tree();
  const std::vector<uint8_t> bytes = WriteComponentStream(*root);
  const std::unique_ptr<TComponent> back = ReadComponentStream(bytes.data(), bytes.size());
  auto* r = dynamic_cast<TItem*>(back.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Name(), "Root");
  EXPECT_EQ(r->Value, -7);
  ASSERT_EQ(r->ComponentCount(), 3);
  for (int i = 0; i < 3; ++i) {
    auto* c = static_cast<TItem*>(r->Component(i));
    EXPECT_EQ(c->Name(), "Child" + std::to_string(i));
    EXPECT_EQ(c->Value, int64_t{1} << (20 * i));
    EXPECT_EQ(c->Text, std::string(static_cast<size_t>(i), 'x') + "\xC3\xA4");
    EXPECT_EQ(c->Owner(), r);
  }
  ASSERT_EQ(r->Component(1)->ComponentCount(), 1);
  EXPECT_EQ(r->Component(1)->Component(0)->Name(), "Grandchild");
  EXPECT_EQ(WriteComponentStream(*r), bytes);

  UnregisterComponentClass("TItem");
  EXPECT_FALSE(IsComponentClassRegistered("TItem"));
  try {
    ReadComponentStream(bytes.data(), bytes.size());
    ADD_FAILURE() << "an unregistered class was read";
  } catch (const EComponentError& e) {
    EXPECT_STREQ(e.what(), "Class TItem not found");
  }
}

TEST_F(ComponentTest, DamagedStreamsRaiseTheReadError) {
  const std::vector<uint8_t> good = WriteComponentStream(*Tree());
  // Every truncation, and every byte set to a large value.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_THROW(ReadComponentStream(good.data(), n), EComponentError) << n;
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> b = good;
    b[at] = 0xFF;
    try {
      ReadComponentStream(b.data(), b.size());
    } catch (const EComponentError&) {
    }
  }
  EXPECT_THROW(ReadComponentStream(nullptr, 0), EComponentError);
  // Two children whose names differ only in case: refused, and nothing leaks
  // (the sanitizer build sees leaks).
  std::vector<uint8_t> twice{'K', 'C', 'S', '1'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) twice.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto str = [&](const std::string& t) {
    u32(static_cast<uint32_t>(t.size()));
    twice.insert(twice.end(), t.begin(), t.end());
  };
  auto item = [&](const std::string& name, uint32_t children) {
    str("TItem");
    str(name);
    u32(12);  // data: an integer and an empty string
    twice.insert(twice.end(), 12, 0);
    u32(children);
  };
  item("Root", 2);
  item("A", 0);
  const size_t oneChild = twice.size();
  item("a", 0);
  EXPECT_THROW(ReadComponentStream(twice.data(), twice.size()), EComponentError);
  twice[twice.size() - 4 - 12 - 4 - 1] = 'B';  // the second name "a" becomes "B"
  const auto ok = ReadComponentStream(twice.data(), twice.size());
  EXPECT_EQ(ok->Component(1)->Name(), "B");
  // A child count beyond the bytes that follow.
  twice.resize(oneChild);
  EXPECT_THROW(ReadComponentStream(twice.data(), twice.size()), EComponentError);
}

}  // namespace
}  // namespace kelo::platform
