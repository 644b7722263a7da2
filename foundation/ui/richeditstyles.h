#pragma once
// The style table of the rich-text editor: indexed paragraph styles and text
// (character) styles. Every paragraph of a document names one paragraph style
// by index, every run of text one text style. Paragraph style 0 and text
// style 0 are the base styles; all others are derived from them: a setting a
// derived style shares with the base follows the base when an editor style is
// applied, a setting it changed on its own stays (see ApplyEditorStyle).
//
// The table is plain data. richedit.h maps it onto QTextDocument formats.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

// Paragraph alignment, in the order the stored styles use.
enum TRVAlignment : uint8_t { rvaLeft = 0, rvaRight = 1, rvaCenter = 2, rvaJustify = 3 };

// Line spacing types; 0 is a percentage of the single line height.
enum : int32_t { rvlsPercent = 0 };

struct TRVParaStyle {
  std::string StyleName = "Paragraph Style";
  uint8_t Alignment = rvaLeft;
  // Indents in pixels; FirstIndent is relative to LeftIndent.
  int32_t LeftIndent = 0;
  int32_t RightIndent = 0;
  int32_t FirstIndent = 0;
  // Space before and after the paragraph in pixels.
  int32_t SpaceBefore = 0;
  int32_t SpaceAfter = 0;
  int32_t LineSpacingType = rvlsPercent;
  int32_t LineSpacing = 100;
  // Text style of new text typed into an empty paragraph of this style (-1: none).
  int32_t DefStyleNo = -1;
  friend bool operator==(const TRVParaStyle&, const TRVParaStyle&) = default;
};

// The largest indent and paragraph spacing in pixels that styles read from
// outside may bring (the format dialogs go up to 1000 mm and 1000): far larger
// ones from damaged data would make the text layout run away.
inline constexpr int32_t MaxRVIndent = 4000;
inline constexpr int32_t MaxRVSpacing = 1000;

// Brings the indents and spacings of P into those ranges (spacings and the
// left and right indents are not negative); true when one changed.
inline bool ClampParaStyleLengths(TRVParaStyle& P) {
  const TRVParaStyle Before = P;
  P.LeftIndent = std::clamp(P.LeftIndent, 0, MaxRVIndent);
  P.RightIndent = std::clamp(P.RightIndent, 0, MaxRVIndent);
  P.FirstIndent = std::clamp(P.FirstIndent, -MaxRVIndent, MaxRVIndent);
  P.SpaceBefore = std::clamp(P.SpaceBefore, 0, MaxRVSpacing);
  P.SpaceAfter = std::clamp(P.SpaceAfter, 0, MaxRVSpacing);
  return !(P == Before);
}

struct TRVTextStyle {
  std::string StyleName = "Text Style";
  std::string FontName = "Arial";
  int32_t Size = 10;  // points
  TFontStyles Style = 0;  // fsBold, fsItalic, fsUnderline
  TColor Color = clBlack;
  TColor BackColor = clNone;  // clNone: transparent
  friend bool operator==(const TRVTextStyle&, const TRVTextStyle&) = default;
};

// The paragraph and text styles of one document; never empty (the base
// styles always exist).
class TRVStyle {
 public:
  TRVStyle() : ParaStyles(1), TextStyles(1) { ParaStyles[0].DefStyleNo = 0; }
  std::vector<TRVParaStyle> ParaStyles;
  std::vector<TRVTextStyle> TextStyles;
  // Adds a style (a copy of the base unless given) and answers its index.
  int32_t AddParaStyle(const TRVParaStyle& Style) {
    ParaStyles.push_back(Style);
    return static_cast<int32_t>(ParaStyles.size()) - 1;
  }
  int32_t AddTextStyle(const TRVTextStyle& Style) {
    TextStyles.push_back(Style);
    return static_cast<int32_t>(TextStyles.size()) - 1;
  }
};

}  // namespace kelo
