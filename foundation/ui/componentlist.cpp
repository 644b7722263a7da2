/*
 * Carries components to and from the clipboard by way of a list that owns them. CopyToClipboard
 * streams the list with its children, and ComponentFromClipboard reads such a stream back through
 * the class registered at start-up. The receiver then takes the children out with
 * ExtractComponent, or lets go of them all with FreeOnlyList.
 */
#include "foundation/ui/componentlist.h"

#include <cstring>
#include <vector>

#include "foundation/core/utils.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

void TYDComponentList::GetChildren(const std::function<void(platform::TComponent*)>& Proc) const {
  for (int32_t i = 0; i < ComponentCount(); ++i) Proc(Component(i));
}

// Takes from the front, so repeated calls empty the list in order until nullptr ends the loop.
platform::TComponent* TYDComponentList::ExtractComponent() {
  platform::TComponent* c = Component(0);
  if (c == nullptr) return nullptr;
  RemoveComponent(c);
  c->SetName("");
  return c;
}

void TYDComponentList::FreeOnlyList() {
  while (ComponentCount() > 0) RemoveComponent(Component(0));
  // The children were detached first, so they outlive the list. No member may be touched after
  // this.
  delete this;
}

bool TYDComponentList::CopyToClipboard(uint32_t Format) const {
  // Streaming and allocating come before the clipboard is emptied, so an exception in either
  // leaves its old contents in place.
  const std::vector<uint8_t> bytes = platform::WriteComponentStream(*this);
  // The transfer block; freed again whatever the clipboard answers.
  TGlobalMemory block = AllocGlobalMemory(bytes.size(), false);
  if (!bytes.empty()) std::memcpy(block.Data.get(), bytes.data(), bytes.size());
  const bool opened = platform::OpenClipboard();
  platform::EmptyClipboard();
  const bool set = platform::SetClipboardBytes(Format, block.Data.get(), static_cast<size_t>(block.Size));
  if (opened) platform::CloseClipboard();
  return set;
}

void RegisterYDComponentList() {
  platform::RegisterComponentClass("TYDComponentList", [] { return std::make_unique<TYDComponentList>(); });
}

std::unique_ptr<platform::TComponent> ComponentFromClipboard(uint32_t Format) {
  std::vector<uint8_t> bytes;
  if (!platform::GetClipboardBytes(Format, bytes)) return nullptr;
  return platform::ReadComponentStream(bytes.data(), bytes.size());
}

}  // namespace kelo
