#pragma once
// RTF reader for what our writer produces and what common word processors
// put on the clipboard: fonts, colours, paragraph alignment, indents and
// spacing, bold/italic/underline/strike-out, sizes, colours and backgrounds,
// line breaks and tabs, Unicode escapes, HYPERLINK fields (as tags), PNG and
// JPEG pictures, and curve links ("_____" followed by hidden "CDID=<stamp>").
// Other destinations are skipped. The input is untrusted: group depth,
// picture sizes and \bin runs are bounded; nothing outside is loaded.
#include <cstdint>
#include <string>

#include "graph/richtext/rich_document.h"

namespace kelo {

constexpr int32_t MaxRtfGroupDepth = 200;
constexpr int64_t MaxRtfInputBytes = 256LL << 20;

// True when Data starts like RTF ("{\rtf").
bool LooksLikeRTF(const std::string& Data);
// Replaces Out's document by the RTF text; its style table gets the styles
// the text needs (text style 0 and paragraph style 0 stay). False (Out
// unchanged) for data that is not RTF; what cannot be read is skipped and
// reported through Warnings. The time grows with the text's length; the
// reading polls for an abort (PollAbort), which it passes on with Out emptied.
bool LoadRichDocumentFromRTF(const std::string& Data, TRichDocument& Out, TRVReadWarnings& Warnings);
// The same for a document and its style table.
bool LoadRichDocumentFromRTF(const std::string& Data, QTextDocument& Doc, TRVStyle& Style, TRVReadWarnings& Warnings);
// The same straight into an editor, from the style table Style: a long text is built once, not
// read and then copied. The editor gets the text and the table, not as a step to undo; false
// (editor unchanged) for data that is not RTF; stopped by an abort, the editor is left empty.
bool LoadRichEditFromRTF(const std::string& Data, TQRichViewEdit& Editor, TRVStyle Style, TRVReadWarnings& Warnings);

}  // namespace kelo
