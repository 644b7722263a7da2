/*
 * Fills the text viewer and locks it against editing and saving when only a part is shown.
 */
#include "transfer/ui/view_limit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/ui/dialogs.h"

namespace kelo {

bool ShowTextLimited(TForm_Edit& Edit, std::string_view Text, uint64_t TotalBytes) {
  const bool whole = Text.size() <= kViewBytes && TotalBytes <= kViewBytes;
  std::string_view shown = Text.substr(0, std::min<size_t>(Text.size(), kViewBytes));
  // Cutting after the last newline also keeps a UTF-8 character from being split; "ab\ncd" becomes
  // "ab\n". Without a newline the cut stays at the limit.
  if (!whole)
    if (const size_t end = shown.rfind('\n'); end != std::string_view::npos) shown = shown.substr(0, end + 1);
  QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  // Bytes that are not valid UTF-8 decode to this character; Latin-1 has a character for each
  // byte.
  if (text.contains(QChar::ReplacementCharacter))
    text = QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
  Edit.ShowText(text.toStdString());
  // Set in both cases, so a viewer used before for a part becomes editable again.
  Edit.Editor()->setReadOnly(!whole);
  Edit.SaveAsButton()->setEnabled(whole);
  if (!whole) {
    char note[160];
    std::snprintf(note, sizeof note, "First %.1f MB of %.1f MB shown, read-only",
                  static_cast<double>(shown.size()) / (1 << 20), static_cast<double>(TotalBytes) / (1 << 20));
    Edit.MessagePane()->setText(note);
  }
  return whole;
}

}  // namespace kelo
