#pragma once
// RTF of rich-text documents for the clipboard and for export: fonts, colours,
// the paragraph styles as a style sheet, paragraph settings, runs with their
// text style, line breaks, links (tags) as HYPERLINK fields, pictures as PNG.
// Curve links become pictures of the curve's legend sample when a host can
// draw the curve, else the text "_____".
#include <string>

class QTextDocument;

namespace kelo {

class TRVStyle;
class TCurveLinkHost;

std::string SaveRichDocumentAsRTF(const QTextDocument& Doc, const TRVStyle& Style,
                                  const TCurveLinkHost* Host = nullptr);

// Text for RTF: \, { and } escaped, characters beyond ASCII as \uN? (UTF-16).
std::string RtfEscape(const std::string& Utf8Text);

}  // namespace kelo
