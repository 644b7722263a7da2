// Component streams as the clipboard brings them from another program instance.
#include <cstdint>
#include <memory>

#include "platform/component.h"

using namespace kelo::platform;

namespace {

// A container that keeps any child names and carries a little data of its own.
class TFuzzList : public TComponent {
 public:
  std::string ClassName() const override { return "TYDComponentList"; }
  void GetChildren(const std::function<void(TComponent*)>& Proc) const override {
    for (int32_t i = 0; i < ComponentCount(); ++i) Proc(Component(i));
  }
  void ReadData(TComponentReader& R) override {
    if (R.Remaining() > 0) R.ReadString();
  }

 protected:
  void ValidateRename(const TComponent*, const std::string&, const std::string&) const override {}
};

class TFuzzItem : public TComponent {
 public:
  std::string ClassName() const override { return "TItem"; }
  void ReadData(TComponentReader& R) override {
    R.ReadInteger();
    R.ReadString();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterComponentClass("TYDComponentList", [] { return std::make_unique<TFuzzList>(); });
    RegisterComponentClass("TItem", [] { return std::make_unique<TFuzzItem>(); });
    return true;
  }();
  (void)registered;
  if (size > 65536) return 0;
  try {
    const std::unique_ptr<TComponent> c = ReadComponentStream(data, size);
    WriteComponentStream(*c);
  } catch (const EComponentError&) {
  }
  return 0;
}
