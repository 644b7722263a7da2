#pragma once
// Rich text on the clipboard and in drags: our stored form under a private
// MIME type (pictures and curve links intact between documents), RTF for
// other programs and plain text. Pasting takes our form, else RTF, else what
// the editor itself reads, and maps the pasted styles into the target's
// style table, adding the ones it lacks.
#include <string>

class QMimeData;

namespace kelo {

class TQRichViewEdit;
class TRichDocument;
class TCurveLinkHost;

extern const char* const SRichTextMimeType;  // "application/x-kelo-rich-text"

// The editor's selection as a document of its own (the editor's styles).
void CopySelection(const TQRichViewEdit& Editor, TRichDocument& Out);
// Our form, "text/rtf" and plain text of Doc; curve links as pictures when Host draws them.
QMimeData* RichDocumentMimeData(const TRichDocument& Doc, const TCurveLinkHost* Host);
// Inserts Source at the editor's caret in place of the selection, as one undo step.
void InsertRichDocument(TQRichViewEdit& Editor, const TRichDocument& Source);
// Makes every TQRichViewEdit copy, drag and paste these forms (idempotent).
void InstallRichTextClipboard();

}  // namespace kelo
