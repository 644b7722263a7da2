/*
 * Keeps components in owner trees and turns such a tree into bytes and back. Writing recurses from
 * the root: class name, name, own data with its size, then a child count and the children. Reading
 * takes the fields in the same order and asks the class registry for each object, so a class must
 * be registered before its stream is read. Streamed children come from GetChildren, while
 * ownership lives in components_; reading joins the two by inserting each child into its parent.
 * The registry is shared by the process and guarded by a mutex.
 */
#include "platform/component.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace kelo::platform {

namespace {

constexpr char kMagic[4] = {'K', 'C', 'S', '1'};
// The root is depth 0, so 33 levels pass. Writer and reader share the limit, which bounds the
// recursion on damaged input.
constexpr int kMaxDepth = 32;

// Folds only A to Z, so 'Q' (81) matches 'q' (113); bytes from 128 up must be equal.
bool sameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

struct Registry {
  std::mutex guard;
  std::map<std::string, TComponentFactory> classes;
};

// Built on first use, so static initialisers in other source files can register classes whatever
// their order.
Registry& registry() {
  static Registry r;
  return r;
}

[[noreturn]] void readError() { throw EComponentError("Stream read error"); }

// Lowest byte first on every platform: 300 becomes 2C 01 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putString(std::vector<uint8_t>& out, const std::string& s) {
  putU32(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

uint32_t getU32(TComponentReader& r) {
  uint8_t b[4];
  r.ReadBytes(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

std::string getString(TComponentReader& r) {
  const uint32_t n = getU32(r);
  // Checked before the string is allocated, so a corrupt length cannot request up to 4 GB.
  if (n > r.Remaining()) readError();
  std::string s(n, '\0');
  r.ReadBytes(s.data(), n);
  return s;
}

void writeComponent(std::vector<uint8_t>& out, const TComponent& c, int depth) {
  if (depth > kMaxDepth) throw EComponentError("Components nested too deeply");
  putString(out, c.ClassName());
  putString(out, c.Name());
  // The data goes to a buffer of its own because its size must precede it in the stream.
  TComponentWriter data;
  c.WriteData(data);
  putU32(out, static_cast<uint32_t>(data.Bytes().size()));
  out.insert(out.end(), data.Bytes().begin(), data.Bytes().end());
  std::vector<const TComponent*> children;
  c.GetChildren([&](TComponent* child) { children.push_back(child); });
  putU32(out, static_cast<uint32_t>(children.size()));
  for (const TComponent* child : children) writeComponent(out, *child, depth + 1);
}

std::unique_ptr<TComponent> readComponent(TComponentReader& r, int depth) {
  if (depth > kMaxDepth) readError();
  const std::string cls = getString(r);
  const std::string name = getString(r);
  std::unique_ptr<TComponent> c = CreateComponentOfClass(cls);
  const uint32_t dataSize = getU32(r);
  if (dataSize > r.Remaining()) readError();
  std::vector<uint8_t> data(dataSize);
  if (dataSize > 0) r.ReadBytes(data.data(), dataSize);
  // A reader limited to this block keeps ReadData out of the following fields, and the outer
  // position stays right even if it reads less than was stored.
  TComponentReader dataReader(data.data(), data.size());
  c->ReadData(dataReader);
  const uint32_t count = getU32(r);
  for (uint32_t i = 0; i < count; ++i) {
    // Each child takes at least its four length fields: a count beyond that is a lie.
    if (r.Remaining() < 16) readError();
    // Until release() the unique_ptr is the owner, so an exception frees the child and, while
    // unwinding, every parent above it.
    std::unique_ptr<TComponent> child = readComponent(r, depth + 1);
    c->InsertComponent(child.get());  // may refuse the name: child still frees itself
    (void)child.release();
  }
  // The component has no owner yet, so no name check runs here; the parent's InsertComponent makes
  // it once the name is set.
  c->SetName(name);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  if (owner_ != nullptr) owner_->RemoveComponent(this);
  // Each child is unlinked before it is deleted; otherwise its destructor would call
  // RemoveComponent on this half-destroyed owner. The last inserted goes first.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == name_) return;
  // A refusal throws before name_ changes, so the old name stays.
  if (owner_ != nullptr && !NewName.empty()) owner_->ValidateRename(this, name_, NewName);
  name_ = NewName;
}

TComponent* TComponent::Component(int32_t Index) const {
  if (Index < 0 || Index >= ComponentCount()) return nullptr;
  return components_[static_cast<size_t>(Index)];
}

void TComponent::InsertComponent(TComponent* Child) {
  if (Child == nullptr || Child->owner_ == this) return;
  // The child leaves its old owner before the name check. If the check throws, it belongs to
  // nobody and the caller must free it.
  if (Child->owner_ != nullptr) Child->owner_->RemoveComponent(Child);
  if (!Child->name_.empty()) ValidateRename(Child, "", Child->name_);
  components_.push_back(Child);
  Child->owner_ = this;
}

// Only unlinks; the caller then has to free the child. A pointer that is not in the list is
// ignored.
void TComponent::RemoveComponent(TComponent* Child) {
  const auto it = std::find(components_.begin(), components_.end(), Child);
  if (it == components_.end()) return;
  components_.erase(it);
  Child->owner_ = nullptr;
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&) const {}
void TComponent::WriteData(TComponentWriter&) const {}
void TComponent::ReadData(TComponentReader&) {}

void TComponent::ValidateRename(const TComponent* Child, const std::string&, const std::string& NewName) const {
  for (const TComponent* c : components_)
    if (c != Child && sameTextAscii(c->name_, NewName))
      throw EComponentError("A component named " + NewName + " already exists");
}

// ---------------------------------------------------------------- registry

void RegisterComponentClass(const std::string& ClassName, TComponentFactory Factory) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.guard);
  r.classes[ClassName] = std::move(Factory);
}

void UnregisterComponentClass(const std::string& ClassName) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.guard);
  r.classes.erase(ClassName);
}

bool IsComponentClassRegistered(const std::string& ClassName) {
  Registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.guard);
  return r.classes.count(ClassName) != 0;
}

std::unique_ptr<TComponent> CreateComponentOfClass(const std::string& ClassName) {
  TComponentFactory factory;
  {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.guard);
    const auto it = r.classes.find(ClassName);
    // The factory is copied under the lock but called after it is released, so it may use the
    // registry itself without deadlock.
    if (it != r.classes.end()) factory = it->second;
  }
  std::unique_ptr<TComponent> c = factory ? factory() : nullptr;
  if (!c) throw EComponentError("Class " + ClassName + " not found");
  return c;
}

// ---------------------------------------------------------------- data

void TComponentWriter::WriteInteger(int64_t V) {
  // Shifting the unsigned form keeps the bit pattern of negative values: -1 is stored as eight FF
  // bytes.
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint64_t>(V) >> (8 * i)));
}

void TComponentWriter::WriteString(const std::string& S) { putString(bytes_, S); }

void TComponentReader::ReadBytes(void* Buffer, size_t Count) {
  // Keeps pos_ at or below the size, so Remaining() cannot wrap around. A failed read leaves the
  // position unchanged.
  if (Count > Remaining()) readError();
  if (Count > 0) std::memcpy(Buffer, data_ + pos_, Count);
  pos_ += Count;
}

int64_t TComponentReader::ReadInteger() {
  uint8_t b[8];
  ReadBytes(b, 8);
  uint64_t v = 0;
  // Starts at the highest byte because the writer stored the lowest one first.
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return static_cast<int64_t>(v);
}

std::string TComponentReader::ReadString() { return getString(*this); }

// ---------------------------------------------------------------- streams

std::vector<uint8_t> WriteComponentStream(const TComponent& Root) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  writeComponent(out, Root, 0);
  return out;
}

std::unique_ptr<TComponent> ReadComponentStream(const uint8_t* Data, size_t Size) {
  // The size is tested before memcmp, which would otherwise read past a buffer shorter than the
  // four marker bytes.
  if (Data == nullptr || Size < 4 || std::memcmp(Data, kMagic, 4) != 0) readError();
  TComponentReader r(Data + 4, Size - 4);
  return readComponent(r, 0);
}

}  // namespace kelo::platform
