#pragma once
// A component that owns other components and streams them as its children:
// the container in which components travel over the clipboard.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/component.h"

namespace kelo {

class TYDComponentList : public platform::TComponent {
 public:
  using platform::TComponent::TComponent;

  std::string ClassName() const override { return "TYDComponentList"; }
  // Every owned component, in order.
  void GetChildren(const std::function<void(platform::TComponent*)>& Proc) const override;

  // The first owned component, no longer owned and with an empty name; nullptr when none.
  platform::TComponent* ExtractComponent();
  // Releases every owned component without freeing it, then frees the list
  // (which must have been made with new).
  void FreeOnlyList();
  // Writes the list with its children as a component stream and puts it on the
  // clipboard under Format, replacing what was there. EYDSystem 1560 when the
  // memory cannot be had; false when the clipboard refused the data.
  bool CopyToClipboard(uint32_t Format) const;

 protected:
  // Children keep whatever names they bring.
  void ValidateRename(const platform::TComponent*, const std::string&, const std::string&) const override {}
};

// Registers TYDComponentList with the component class registry (done at start-up).
void RegisterYDComponentList();
// The component stream of Format on the clipboard, read back; nullptr when the
// clipboard holds none. Damaged data raises platform::EComponentError.
std::unique_ptr<platform::TComponent> ComponentFromClipboard(uint32_t Format);

}  // namespace kelo
