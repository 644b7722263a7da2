#pragma once
// The document editor's rules that need no window: what a followed link does,
// how wide a sized graph becomes, style matching in the style table, the
// large-import question and plain-text line breaking.
#include <QUrl>
#include <cstdint>
#include <string>

#include "foundation/ui/richeditstyles.h"

namespace kelo {

// ---- links
enum class TLinkJumpKind { Nothing, SkipWelcome, Open };
struct TLinkJump {
  TLinkJumpKind Kind = TLinkJumpKind::Nothing;
  QUrl Url;  // for Open
};
// A tag holding "Kelo_Command = Skip_WelcomeScript" (after any leading text;
// the command word in exact case, the value in any case) silences the start
// document; any other tag opens only as a web or mail address.
TLinkJump ClassifyLinkJump(const std::string& Tag);

// ---- graph sizing
// Choice 0 one third, 1 one half, 2 the whole of Base; cut down to a multiple
// of 10 and kept within [20, ScreenWidth].
int32_t GraphSizingWidth(int32_t Base, int32_t Choice, int32_t ScreenWidth);

// ---- style table
// Equal in every font property (name, size, style set, colours); names differ freely.
bool SameTextStyleLook(const TRVTextStyle& A, const TRVTextStyle& B);
// Equal in every paragraph property but the name.
bool SameParaStyleLook(const TRVParaStyle& A, const TRVParaStyle& B);
// The number of an existing style that looks like Wanted, else of a new copy
// of it (named NewName when one is given).
int32_t FindOrAddTextStyle(TRVStyle& Style, const TRVTextStyle& Wanted, const std::string& NewName = "");
int32_t FindOrAddParaStyle(TRVStyle& Style, const TRVParaStyle& Wanted);

// ---- import
constexpr int64_t LargeImportBytes = 10'000'000;
// True when a file of Size bytes needs the large-file question.
bool ImportNeedsSizeQuestion(int64_t Size);
std::string ImportSizeQuestion(int64_t Size, const std::string& FileName);
// Text for plain-text export: lines longer than Width are broken, at the
// last blank within the width where there is one.
std::string WrapTextLines(const std::string& Text, int32_t Width);

}  // namespace kelo
