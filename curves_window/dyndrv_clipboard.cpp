/*
 * Puts driver parameters on the clipboard as text and private bytes, and reads the bytes back. The
 * copy functions serialise the record and write it in one open clipboard session; the readers go
 * through fromBytes, which turns damaged data into false. InstallDynDrvParamsPaste wraps the
 * rich-text editors' existing paste hooks, so private data is tried first and other content
 * reaches the earlier hooks.
 */
#include "curves_window/dyndrv_clipboard.h"

#include <QMimeData>
#include <QTextCursor>

#include "foundation/core/errors.h"
#include "foundation/ui/richedit.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

namespace {
uint32_t privateFormat() { return platform::RegisterClipboardFormat(DynDrvClipboardFormatName); }

bool fromBytes(const std::vector<uint8_t>& Bytes, TDynDrvParams& P) {
  try {
    return DynDrvParamsFromClipboardData(Bytes.data(), Bytes.size(), P);
  } catch (const Exception&) {
    return false;  // damaged: what else the clipboard offers is taken instead
  }
}
}  // namespace

QString DynDrvMimeType() { return platform::ClipboardFormatMime(privateFormat()); }

void CopyDynDrvParamsToClipboard(const TDynDrvParams& P, bool ClipboardIsOpen) {
  // The bytes are built before the clipboard is touched, so an exception here leaves its old
  // contents in place.
  const std::vector<uint8_t> data = DynDrvParamsToClipboardData(P);
  const uint32_t format = privateFormat();
  if (ClipboardIsOpen) {
    platform::SetClipboardBytes(format, data.data(), data.size());
    return;
  }
  if (!platform::OpenClipboard()) return;
  platform::EmptyClipboard();
  platform::SetClipboardBytes(format, data.data(), data.size());
  platform::CloseClipboard();
}

void CopyDynDrvParamsAndText(const TDynDrvParams& P, const TDynDrvCopySettings& S) {
  if (!platform::OpenClipboard()) return;
  platform::EmptyClipboard();
  platform::SetClipboardText(DynDrvParamsToPlainText(P, S));
  // Passing true keeps this call from emptying the clipboard again, which would drop the text just
  // set.
  CopyDynDrvParamsToClipboard(P, true);
  platform::CloseClipboard();
}

bool PasteDynDrvParamsFromClipboard(TDynDrvParams& P) {
  std::vector<uint8_t> bytes;
  if (!platform::GetClipboardBytes(privateFormat(), bytes)) return false;
  return fromBytes(bytes, P);
}

bool DynDrvParamsFromMime(const QMimeData* Data, TDynDrvParams& P) {
  const QString mime = DynDrvMimeType();
  if (!Data || !Data->hasFormat(mime)) return false;
  const QByteArray b = Data->data(mime);
  return fromBytes(std::vector<uint8_t>(b.begin(), b.end()), P);
}

void InstallDynDrvParamsPaste() {
  static bool installed = false;
  // A second installation would wrap the hooks around themselves.
  if (installed) return;
  installed = true;
  TQRichViewEdit::TClipboardHooks& h = TQRichViewEdit::ClipboardHooks();
  auto canInsert = h.CanInsert;
  auto insert = h.Insert;
  h.CanInsert = [canInsert](const TQRichViewEdit& E, const QMimeData* M) {
    if (!E.isReadOnly() && M && M->hasFormat(DynDrvMimeType())) return true;
    return canInsert && canInsert(E, M);
  };
  h.Insert = [insert](TQRichViewEdit& E, const QMimeData* M) {
    TDynDrvParams p;
    InitDynDrvParams(p, false);
    if (!E.isReadOnly() && DynDrvParamsFromMime(M, p)) {
      TDynDrvCopySettings s = DynDrvCopySettings();
      // s is a copy, so the tab does not change the program-wide separator.
      s.Separator = '\t';
      TStringVector lines;
      DynDrvParamsToText(p, s, lines);
      QString text;
      for (const std::string& l : lines) text += QString::fromStdString(l) + "\n";
      QTextCursor c = E.textCursor();
      c.insertText(text);
      // Moves the editor's caret behind the inserted lines.
      E.setTextCursor(c);
      return true;
    }
    return insert && insert(E, M);
  };
}

}  // namespace kelo
