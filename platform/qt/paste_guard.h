#pragma once
// Qt's text controls (QTextEdit, QPlainTextEdit) read the first of the
// clipboard's formats without asking whether there is one: pasting data that
// offers no format at all (an empty clipboard of the window system, or one
// emptied by another program) ends the program. The guard keeps such data
// away from them: a paste key or a middle-button paste into a text control
// finds nothing to paste and does nothing. Code that calls paste() itself asks
// ClipboardOffersData first.
#include <QClipboard>

namespace kelo::platform {

// True when the clipboard (or the selection) holds data of at least one format.
bool ClipboardOffersData(QClipboard::Mode Mode = QClipboard::Clipboard);

// Installs the guard on the running QApplication (idempotent).
void InstallPasteGuard();
void UninstallPasteGuard();

}  // namespace kelo::platform
