#pragma once
// A small component model: components with a name and an owner that owns and
// frees them, a registry of component classes by name, and a binary component
// stream that writes a component with its children and reads it back by class
// name (the clipboard carries such streams between program instances).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelo::platform {

// Damaged component streams, unknown classes and refused names.
class EComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TComponentWriter;
class TComponentReader;

class TComponent {
 public:
  // With an owner, the owner takes the new component over.
  explicit TComponent(TComponent* AOwner = nullptr);
  // Frees the owned components and leaves the owner's list.
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The registry name of the class (what a stream stores).
  virtual std::string ClassName() const = 0;

  const std::string& Name() const { return name_; }
  // The owner may refuse (EComponentError); by default a name that another owned
  // component carries already (ignoring ASCII case) is refused. "" is always allowed.
  void SetName(const std::string& NewName);

  TComponent* Owner() const { return owner_; }
  int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
  TComponent* Component(int32_t Index) const;  // nullptr outside 0 .. count-1
  // Ownership moves without freeing; a component owned elsewhere leaves its old owner first.
  void InsertComponent(TComponent* Child);
  void RemoveComponent(TComponent* Child);

  // The components streamed as this one's children, in order. None by default.
  virtual void GetChildren(const std::function<void(TComponent*)>& Proc) const;
  // The component's own data in a stream (none by default).
  virtual void WriteData(TComponentWriter& Writer) const;
  virtual void ReadData(TComponentReader& Reader);

 protected:
  virtual void ValidateRename(const TComponent* Child, const std::string& OldName, const std::string& NewName) const;

 private:
  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

using TComponentFactory = std::function<std::unique_ptr<TComponent>()>;
// A second registration of a name replaces the factory.
void RegisterComponentClass(const std::string& ClassName, TComponentFactory Factory);
void UnregisterComponentClass(const std::string& ClassName);
bool IsComponentClassRegistered(const std::string& ClassName);
// "Class <name> not found" (EComponentError) when not registered.
std::unique_ptr<TComponent> CreateComponentOfClass(const std::string& ClassName);

// Values of a component's own data; every read checks what remains and raises
// EComponentError ("Stream read error") past the end.
class TComponentWriter {
 public:
  void WriteInteger(int64_t V);
  void WriteString(const std::string& S);
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class TComponentReader {
 public:
  TComponentReader(const uint8_t* Data, size_t Size) : data_(Data), size_(Size) {}
  int64_t ReadInteger();
  std::string ReadString();
  size_t Remaining() const { return size_ - pos_; }
  void ReadBytes(void* Buffer, size_t Count);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Component with its children (GetChildren) as bytes.
std::vector<uint8_t> WriteComponentStream(const TComponent& Root);
// A new component of the stored class with its children inserted into it.
// Damaged data, a class that is not registered or a refused name raise
// EComponentError; nothing read so far survives.
std::unique_ptr<TComponent> ReadComponentStream(const uint8_t* Data, size_t Size);

}  // namespace kelo::platform
