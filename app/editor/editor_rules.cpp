/*
 * Settles editor questions with free functions that keep no state: where a followed link leads,
 * how wide a graph becomes, which table style fits, how the import question reads and where text
 * lines break. The style finders walk the table in order with the look comparisons and append an
 * entry only when none matches. Link tags are tested for the command first and for an allowed
 * address second.
 */
#include "app/editor/editor_rules.h"

#include <QString>
#include <algorithm>
#include <cinttypes>
#include <cstdio>


namespace kelo {

TLinkJump ClassifyLinkJump(const std::string& Tag) {
  TLinkJump out;
  QString text = QString::fromStdString(Tag);
  // Text ahead of the command word is dropped so that the left side of the equals sign can match
  // exactly.
  if (const qsizetype at = text.indexOf(QStringLiteral("Kelo_Command")); at > 0) text = text.mid(at);
  const qsizetype eq = text.indexOf('=');
  // An address with a query also holds an equals sign; its left side differs, so it falls through
  // to the scheme test.
  if (eq >= 0) {
    const QString left = text.left(eq).trimmed();
    const QString right = text.mid(eq + 1).trimmed();
    if (left == QStringLiteral("Kelo_Command") &&
        right.compare(QStringLiteral("Skip_WelcomeScript"), Qt::CaseInsensitive) == 0) {
      out.Kind = TLinkJumpKind::SkipWelcome;
      return out;
    }
  }
  text = text.trimmed();
  if (text.isEmpty()) return out;
  // A document may name anything: only web and mail addresses leave the program.
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto")) {
    out.Kind = TLinkJumpKind::Open;
    out.Url = url;
  }
  return out;
}

int32_t GraphSizingWidth(int32_t Base, int32_t Choice, int32_t ScreenWidth) {
  int64_t w = Base;
  if (Choice == 0) w = Base / 3;
  else if (Choice == 1) w = Base / 2;
  // Base 1000 with choice 0 gives 333, cut here to 330.
  w = (w / 10) * 10;
  // The inner maximum keeps the upper bound at 20 or more, as std::clamp needs. A screen width of
  // 1024 turns 1500 into 1024, so a capped result need not be a multiple of 10.
  return static_cast<int32_t>(std::clamp<int64_t>(w, 20, std::max<int64_t>(20, ScreenWidth)));
}

bool SameTextStyleLook(const TRVTextStyle& A, const TRVTextStyle& B) {
  return A.FontName == B.FontName && A.Size == B.Size && A.Style == B.Style && A.Color == B.Color &&
         A.BackColor == B.BackColor;
}

bool SameParaStyleLook(const TRVParaStyle& A, const TRVParaStyle& B) {
  TRVParaStyle b = B;
  b.StyleName = A.StyleName;
  return A == b;
}

int32_t FindOrAddTextStyle(TRVStyle& Style, const TRVTextStyle& Wanted, const std::string& NewName) {
  for (size_t i = 0; i < Style.TextStyles.size(); ++i)
    if (SameTextStyleLook(Style.TextStyles[i], Wanted)) return static_cast<int32_t>(i);
  TRVTextStyle s = Wanted;
  // NewName counts only for an added style; a match above keeps its own name.
  if (!NewName.empty()) s.StyleName = NewName;
  return Style.AddTextStyle(s);
}

int32_t FindOrAddParaStyle(TRVStyle& Style, const TRVParaStyle& Wanted) {
  for (size_t i = 0; i < Style.ParaStyles.size(); ++i)
    if (SameParaStyleLook(Style.ParaStyles[i], Wanted)) return static_cast<int32_t>(i);
  return Style.AddParaStyle(Wanted);
}

bool ImportNeedsSizeQuestion(int64_t Size) { return Size > LargeImportBytes; }

std::string ImportSizeQuestion(int64_t Size, const std::string& FileName) {
  char head[96];
  // The shift divides by 1048576, so 20000000 bytes read as 19.
  std::snprintf(head, sizeof head, "Warning - Importing of large file (%" PRId64 " MBytes):\n", Size >> 20);
  return head + FileName + "\nAre you sure?";
}

std::string WrapTextLines(const std::string& Text, int32_t Width) {
  if (Width <= 0) return Text;
  std::string out;
  out.reserve(Text.size() + Text.size() / static_cast<size_t>(Width));
  size_t lineStart = 0;
  while (lineStart <= Text.size()) {
    size_t end = Text.find('\n', lineStart);
    if (end == std::string::npos) end = Text.size();
    std::string_view line(Text.data() + lineStart, end - lineStart);
    while (line.size() > static_cast<size_t>(Width)) {
      // Width counts bytes. A blank at index Width still leaves a full line: "hello world" at
      // width 5 is cut at 5, and the blank is dropped below.
      size_t cut = line.rfind(' ', static_cast<size_t>(Width));
      if (cut == std::string_view::npos || cut == 0) cut = static_cast<size_t>(Width);
      // Never inside a UTF-8 sequence.
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      // A cut of 0 would take nothing off the line and the loop would not end.
      if (cut == 0) cut = static_cast<size_t>(Width);
      out.append(line.substr(0, cut));
      out += '\n';
      line.remove_prefix(cut);
      if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    out.append(line);
    // Text that ends in a line break gets one last empty pass, so the break is kept and none is
    // added.
    if (end == Text.size()) break;
    out += '\n';
    lineStart = end + 1;
  }
  return out;
}

}  // namespace kelo
