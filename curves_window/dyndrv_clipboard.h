#pragma once
// Driver parameters on the clipboard: the text of a chosen layout and the
// private format ("Tumlex_DynDrvParameters", a MIME type of its own) offered
// together, and the paste of driver parameters into rich-text documents.
#include <QString>

#include "curves_window/driver/dyndrv_formats.h"

class QMimeData;

namespace kelo {

// The MIME type of the private format.
QString DynDrvMimeType();
// Puts the text (CR LF lines) and the private data on the clipboard in one go.
void CopyDynDrvParamsAndText(const TDynDrvParams& P, const TDynDrvCopySettings& S);
// Puts only the private data on the clipboard; with ClipboardIsOpen the caller
// has opened the clipboard session and closes it.
void CopyDynDrvParamsToClipboard(const TDynDrvParams& P, bool ClipboardIsOpen);
// Whether the clipboard holds the private format and it was read into P
// (false, P unchanged, for another header or identifier and for damaged data).
bool PasteDynDrvParamsFromClipboard(TDynDrvParams& P);
bool DynDrvParamsFromMime(const QMimeData* Data, TDynDrvParams& P);
// Rich-text editors paste driver parameters as lines of name, tab and value
// in the program-wide layout (installed once at start).
void InstallDynDrvParamsPaste();

}  // namespace kelo
