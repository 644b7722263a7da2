#pragma once
// The text viewer shows at most the beginning of a large text: laying out tens of
// megabytes stops the program for a minute.
#include <cstdint>
#include <string_view>

namespace kelo {

class TForm_Edit;

inline constexpr uint64_t kViewBytes = uint64_t{2} << 20;

// Shows Text (the first bytes of something TotalBytes long) in Edit. When Text is longer than
// kViewBytes or TotalBytes exceeds it, the whole lines of the first kViewBytes are shown,
// read-only, without Save as, and the message pane says so: a part must not be saved as the
// whole. Otherwise the viewer shows all of it and may be edited. Returns whether all is shown.
bool ShowTextLimited(TForm_Edit& Edit, std::string_view Text, uint64_t TotalBytes);

}  // namespace kelo
